/*
 * Encodes and decodes base64 and undoes the byte transform of stored values. Decoding looks
 * characters up in one table shared by the whole process, which is built on first use and again
 * after a cleanup. base64_cleanup must not run while another thread decodes, because the decoder
 * keeps a plain pointer to that table. unscrambleTransform mirrors scrambleTransform and depends
 * on the same constants and filler positions.
 */
#include "KyEncode.h"

#include <atomic>
#include <cstdlib>

namespace {

constexpr char EncodingTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Process-wide; an atomic pointer so that two first decodes racing each other still end up
// with one table and no leak.
std::atomic<unsigned char*> decodingTable{nullptr};

unsigned char* decodingTableOrBuild()
{
    unsigned char* table = decodingTable.load(std::memory_order_acquire);
    if (!table) {
        build_decoding_table();
        // Read again because another thread's table may have been the one stored; it is still null
        // if the allocation failed.
        table = decodingTable.load(std::memory_order_acquire);
    }
    return table;
}

}  // namespace

void build_decoding_table()
{
    if (decodingTable.load(std::memory_order_acquire)) return;
    auto* table = static_cast<unsigned char*>(std::calloc(256, 1));
    if (!table) return;
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(EncodingTable[i])] = i;
    // The table is stored only if the pointer is still null; the thread that loses the race frees
    // its own copy.
    unsigned char* expected = nullptr;
    if (!decodingTable.compare_exchange_strong(expected, table, std::memory_order_acq_rel)) std::free(table);
}

void base64_cleanup()
{
    std::free(decodingTable.exchange(nullptr, std::memory_order_acq_rel));
}

char* base64_encode(const unsigned char* data, uint64_t length, uint64_t* outLength)
{
    if (!data) length = 0;
    // Keeps the size computation below, including the extra byte for the NUL, from overflowing 64
    // bits.
    if (length > (UINT64_MAX / 4 - 1) * 3) return nullptr;
    const uint64_t size = 4 * ((length + 2) / 3);
    if (size + 1 > SIZE_MAX) return nullptr;
    auto* out = static_cast<char*>(std::malloc(static_cast<size_t>(size + 1)));
    if (!out) return nullptr;

    uint64_t i = 0;
    size_t j = 0;
    while (i < length) {
        const uint32_t a = data[i++];
        // Missing bytes count as 0 and show as '='. The single byte 0x4D gives the indices 19 and
        // 16, so "TQ==".
        const bool hasB = i < length;
        const uint32_t b = hasB ? data[i++] : 0;
        const bool hasC = i < length;
        const uint32_t c = hasC ? data[i++] : 0;
        const uint32_t triple = (a << 16) | (b << 8) | c;
        out[j++] = EncodingTable[(triple >> 18) & 0x3F];
        out[j++] = EncodingTable[(triple >> 12) & 0x3F];
        out[j++] = hasB ? EncodingTable[(triple >> 6) & 0x3F] : '=';
        out[j++] = hasC ? EncodingTable[triple & 0x3F] : '=';
    }
    out[j] = 0;
    if (outLength) *outLength = size;
    return out;
}

unsigned char* base64_decode(const char* text, uint64_t length, uint64_t* outLength)
{
    if (!text) length = 0;
    if (length % 4 != 0) return nullptr;
    const unsigned char* table = decodingTableOrBuild();
    if (!table) return nullptr;

    uint64_t size = length / 4 * 3;
    // The padding checks need at least one group: an empty text has nothing before its end.
    if (length >= 4) {
        if (text[length - 1] == '=') {
            --size;
            if (text[length - 2] == '=') --size;
        }
    }
    // malloc(0) may return null, which would look like a failed allocation, so an empty result
    // still asks for one byte.
    auto* out = static_cast<unsigned char*>(std::malloc(size ? static_cast<size_t>(size) : 1));
    if (!out) return nullptr;

    uint64_t j = 0;
    for (uint64_t i = 0; i < length; i += 4) {
        uint32_t triple = 0;
        for (int k = 0; k < 4; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            triple = (triple << 6) | (c == '=' ? 0u : table[c]);
        }
        // size already excludes the padding, so these checks drop the filler zeros: "TQ==" writes
        // one byte.
        if (j < size) out[j++] = static_cast<unsigned char>((triple >> 16) & 0xFF);
        if (j < size) out[j++] = static_cast<unsigned char>((triple >> 8) & 0xFF);
        if (j < size) out[j++] = static_cast<unsigned char>(triple & 0xFF);
    }
    if (outLength) *outLength = size;
    return out;
}

namespace KyStuff {

std::vector<unsigned char> unscrambleTransform(const unsigned char* stream, size_t count)
{
    std::vector<unsigned char> plain;
    plain.reserve(count);
    unsigned char previous = Scrambler::InitialPrevious;
    size_t at = 0;
    // i counts plain bytes while at walks the stream, which keeps the filler positions in step
    // with the scrambler.
    for (size_t i = 0; at < count; ++i) {
        const unsigned char s = stream[at++];
        const unsigned rotation = (previous & 7u) ^ Scrambler::RotationKey;
        const unsigned b = static_cast<unsigned char>(s ^ Scrambler::XorKey);
        // Rotates right to undo the scrambler's left rotation; the & 7 turns a shift of 8 into 0.
        // A first stream byte of 0x25 has rotation 4 ^ 5 = 1, becomes 0x82 after the XOR and ends
        // as 0x41.
        plain.push_back(static_cast<unsigned char>(((b >> rotation) | (b << ((8 - rotation) & 7))) & 0xFF));
        previous = s;
        // The filler is no output, but it sets the next rotation, so it must replace previous.
        if (Scrambler::hasFillerAfter(i) && at < count) previous = stream[at++];
    }
    return plain;
}

}  // namespace KyStuff
