// Byte-level encoders shared by the StrStore members of "JSON, URLs, base64 and the scrambler":
// base64 (RFC 4648 alphabet, "=" padding, no line breaks), the URL-safe byte set and the byte
// transform of the stored-value scrambler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Buffers come from malloc; the caller frees them with free(). Both give null when the
// allocation fails.
// Exactly 4 x ceil(length / 3) characters; a NUL follows them but is not counted.
char* base64_encode(const unsigned char* data, uint64_t length, uint64_t* outLength);
// Null when length is not a multiple of 4 (outLength then stays as it was). A final "=" (and one
// before it) shortens the result by one byte each; characters outside the alphabet read as 0.
unsigned char* base64_decode(const char* text, uint64_t length, uint64_t* outLength);
// The decoding table is built on first use and kept until base64_cleanup().
void build_decoding_table();
void base64_cleanup();

namespace KyStuff {

// A-Z, a-z, 0-9, '-', '.', '_' and '~'.
inline bool isURLSafeByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

inline bool isBase64AlphabetChar(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+'
        || c == u'/';
}

// The stored-value scrambler's fixed values. Changing any of them makes every stored value
// unreadable (it then reads back unchanged, as a plain value would).
namespace Scrambler {
constexpr uint32_t CheckInitValue = 0x5EC7A11Du;
constexpr unsigned RotationKey = 5;          // 3 bits
constexpr unsigned char XorKey = 0xA7;
constexpr unsigned char InitialPrevious = 0x3C;
// A random filler byte follows the plain byte at every fifth position, the first included.
constexpr bool hasFillerAfter(size_t plainIndex) { return plainIndex % 5 == 0; }
}  // namespace Scrambler

// The scrambled stream of a plain block; nextRandom() gives the filler bytes.
template <class RandomByte>
std::vector<unsigned char> scrambleTransform(const unsigned char* plain, size_t count, RandomByte nextRandom)
{
    std::vector<unsigned char> stream;
    stream.reserve(count + count / 5 + 1);
    unsigned char previous = Scrambler::InitialPrevious;
    for (size_t i = 0; i < count; ++i) {
        const unsigned rotation = (previous & 7u) ^ Scrambler::RotationKey;
        const unsigned b = plain[i];
        const auto rotated = static_cast<unsigned char>(((b << rotation) | (b >> ((8 - rotation) & 7))) & 0xFF);
        previous = static_cast<unsigned char>(rotated ^ Scrambler::XorKey);
        stream.push_back(previous);
        if (Scrambler::hasFillerAfter(i)) {
            previous = static_cast<unsigned char>(nextRandom());
            stream.push_back(previous);
        }
    }
    return stream;
}

// The plain block of a scrambled stream (filler bytes skipped).
std::vector<unsigned char> unscrambleTransform(const unsigned char* stream, size_t count);

}  // namespace KyStuff
