/*
 * Checks whether a document's bytes fit its code page, and converts UTF-16 text into byte buffers
 * that callers keep and reuse. checkEncoding drives the check: checkEncodingWork picks a test by
 * code page (well-formed UTF-8, well-formed UTF-16 or UTF-32, or no zero bytes) and leaves its
 * finding in errors. A UTF-8 failure may then be mended by repairUtf8 into repairedStream;
 * otherwise one final message is set. The bytes come from data, else stream, else a file loaded
 * once into loadedStream.
 */
#include "KyUtf8Check.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ErrorStore2.h"
#include "KyCodePage.h"
#include "KyException.h"
#include "KyMemoryStream.h"
#include "KyWide.h"
#include "StrStore.h"

namespace KyStuff {

bool containsNull(const unsigned char* data, unsigned long long length)
{
    // Null data or a zero length counts as holding no zero byte, and memchr is not called for it.
    if (!data || length == 0) return false;
    return std::memchr(data, 0, length) != nullptr;
}

bool containsNull(const KyMemoryStream* stream)
{
    return stream && containsNull(reinterpret_cast<const unsigned char*>(stream->Memory()), stream->Size());
}

}  // namespace KyStuff

namespace KyUnicode {

namespace {

// One row per kind of lead byte: the sequence length, the allowed ranges of the following
// bytes and the message of each fault kind (index 0 for kind 1).
struct Utf8Lead {
    // Both ends are included.
    unsigned char low, high;
    int length;
    // next[k - 1] bounds the byte k places after the lead. A sequence of length n uses the first n
    // - 1 entries.
    unsigned char next[3][2];
    // messages[0] is for a sequence cut short by the end of the data, messages[k] for a bad byte k
    // places after the lead.
    const char16_t* messages[4];
};

// The narrower second-byte ranges keep out what the lead byte alone cannot: after E0 and F0 they
// bar overlong forms, after ED the surrogates D800 to DFFF, and after F4 values above 10FFFF. C0,
// C1, F5 to FF and the bare following bytes 80 to BF have no row, so findLead gives null for them.
constexpr Utf8Lead Leads[] = {
    {0xC2, 0xDF, 2, {{0x80, 0xBF}},
     {u"After a first byte between C2 and DF, expecting a 2nd byte.",
      u"After a first byte between C2 and DF, expecting a 2nd byte between 80 and BF"}},
    {0xE0, 0xE0, 3, {{0xA0, 0xBF}, {0x80, 0xBF}},
     {u"After a first byte of E0, expecting two following bytes.",
      u"After a first byte of E0, expecting a 2nd byte between A0 and BF.",
      u"After a first byte of E0, expecting a 3nd byte between 80 and BF."}},
    {0xE1, 0xEC, 3, {{0x80, 0xBF}, {0x80, 0xBF}},
     {u"After a first byte between E1 and EC, expecting two following bytes.",
      u"After a first byte between E1 and EC, expecting the 2nd byte between 80 and BF.",
      u"After a first byte between E1 and EC, expecting the 3rd byte between 80 and BF."}},
    {0xED, 0xED, 3, {{0x80, 0x9F}, {0x80, 0xBF}},
     {u"After a first byte of ED, expecting two following bytes.",
      u"After a first byte of ED, expecting 2nd byte between 80 and 9F.",
      u"After a first byte of ED, expecting 3rd byte between 80 and BF."}},
    {0xEE, 0xEF, 3, {{0x80, 0xBF}, {0x80, 0xBF}},
     {u"After a first byte between EE and EF, two following bytes.",
      u"After a first byte between EE and EF, expecting 2nd byte between 80 and BF.",
      u"After a first byte between EE and EF, expecting 3rd byte between 80 and BF."}},
    {0xF0, 0xF0, 4, {{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}},
     {u"After a first byte of F0, expecting three following bytes.",
      u"After a first byte of F0, expecting 2nd byte between 90 and BF.",
      u"After a first byte of F0, expecting 3rd byte between 80 and BF.",
      u"After a first byte of F0, expecting 4th byte between 80 and BF."}},
    {0xF1, 0xF3, 4, {{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}},
     {u"After a first byte of F1, F2, or F3, expecting three following bytes.",
      u"After a first byte of F1, F2, or F3, expecting a 2nd byte between 80 and BF.",
      u"After a first byte of F1, F2, or F3, expecting a 3rd byte between 80 and BF.",
      u"After a first byte of F1, F2, or F3, expecting a 4th byte between 80 and BF."}},
    {0xF4, 0xF4, 4, {{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}},
     {u"After a first byte of F4, expecting three following bytes.",
      u"After a first byte of F4, expecting 2nd byte between 80 and 8F.",
      u"After a first byte of F4, expecting 3rd byte between 80 and BF.",
      u"After a first byte of F4, expecting 4th byte between 80 and BF."}},
};

constexpr const char16_t* BadLeadMessage = u"Expecting bytes in the following ranges: 00..7F C2..F4.";

constexpr const char16_t* NullBytesMessage = u"The document contains one or more NULL bytes.";
constexpr const char16_t* EncodingProblem = u"There appears to be a problem with this document's encoding.";
constexpr const char16_t* Gzipped = u" It looks like this document is gzipped (is it gzipped twice?).";

const Utf8Lead* findLead(unsigned char b)
{
    for (const Utf8Lead& lead : Leads)
        if (b >= lead.low && b <= lead.high) return &lead;
    return nullptr;
}

// For these code pages a zero byte is the one fault looked for.
bool isNulTestCodePage(int32_t cp)
{
    return cp == 0 || (cp >= 1251 && cp <= 1258) || cp == 20127 || (cp >= 28591 && cp <= 28606 && cp != 28602);
}

bool isWideCodePage(int32_t cp)
{
    return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001;
}

// The fault of UTF-16 or UTF-32 bytes (a mark of the code page's own order skipped): a last
// character cut short, an unpaired surrogate, or a UTF-32 value that is no character. Empty when
// the bytes are well-formed. These faults cannot be kept through the editor's text, so a load must
// refuse them rather than change them silently.
std::u16string wideFault(const unsigned char* b, uint64_t size, int32_t cp)
{
    const bool big = cp == 1201 || cp == 12001;
    const uint64_t width = cp == 1200 || cp == 1201 ? 2 : 4;
    const char16_t* leadIn = width == 2 ? u"UTF-16" : u"UTF-32";
    uint64_t start = 0;
    if (width == 2 && size >= 2 && b[0] == (big ? 0xFE : 0xFF) && b[1] == (big ? 0xFF : 0xFE)) start = 2;
    // Only the mark in the code page's own order is skipped. FF FE 00 00 read as 12001 becomes
    // 0xFFFE0000 and is reported as a fault at position 0.
    if (width == 4 && size >= 4
        && (big ? (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
                : (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)))
        start = 4;
    // Reads one code unit of width bytes. The bytes 3D D8 give 0xD83D in little-endian order
    // (shifts 0 and 8) and 0x3DD8 in big-endian order (shifts 8 and 0). The caller must keep at +
    // width within size.
    auto unit = [&](uint64_t at) -> uint32_t {
        uint32_t value = 0;
        for (uint64_t i = 0; i < width; ++i) {
            const uint64_t shift = big ? (width - 1 - i) * 8 : i * 8;
            value |= static_cast<uint32_t>(b[at + i]) << shift;
        }
        return value;
    };
    // The end of the last complete unit. With size 7, width 2 and a mark, it is 2 + 5 / 2 * 2 = 6,
    // which leaves one byte over.
    const uint64_t whole = start + (size - start) / width * width;
    for (uint64_t at = start; at < whole; at += width) {
        const uint32_t u = unit(at);
        if (width == 4) {
            if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
                return KyWide::format(u"Found the value 0x%08X, which is no Unicode character, at position %I64u (0x%llX).",
                                      u, at, at);
            continue;
        }
        // A high surrogate followed by a low one is a sound pair. The extra step of 2 passes the
        // low half, which would otherwise be met alone and reported as unpaired.
        if (u >= 0xD800 && u <= 0xDBFF && at + 2 < whole && unit(at + 2) >= 0xDC00 && unit(at + 2) <= 0xDFFF) {
            at += 2;
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            return KyWide::format(u"Found an unpaired surrogate %04X at position %I64u (0x%llX).", u, at, at);
    }
    // Leftover bytes are reported last, so a bad unit earlier in the data takes precedence.
    if (whole != size)
        return KyWide::format(u"The document ends inside a character: %I64u byte(s) at position %I64u (0x%llX) make "
                              u"no whole %s code unit.",
                              size - whole, whole, whole, leadIn);
    return {};
}

[[noreturn]] void throwSizeFailure(const char16_t* message) { throw Exception(message); }

// Replaces buffer by one of size bytes unless it holds at least needed bytes already.
void ensureBuffer(char*& buffer, int* capacity, size_t needed, size_t size, const char16_t* message)
{
    // needed decides whether the old buffer will do, while size is what a new one gets. Old
    // contents are not carried over.
    if (buffer && *capacity >= 0 && static_cast<size_t>(*capacity) >= needed) return;
    // Tested before the old buffer is released, so a request too large for an int capacity throws
    // with the caller's buffer intact.
    if (size > static_cast<size_t>(INT_MAX)) throwSizeFailure(message);
    // A negative capacity marks a pointer that must not be deleted, such as one not yet set.
    if (*capacity >= 0) delete[] buffer;
    // Cleared before the allocation: if that fails, the caller holds null and -1 instead of a
    // freed pointer that a later call would delete again.
    buffer = nullptr;
    *capacity = -1;
    char* fresh = new (std::nothrow) char[size];
    if (!fresh) throwSizeFailure(message);
    buffer = fresh;
    *capacity = static_cast<int>(size);
}

// UTF-8 of count units into out (room for 3 bytes a unit); lone surrogates become U+FFFD.
size_t encodeUtf8(const char16_t* text, size_t count, char* out)
{
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i consumes the low
            // half here.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        o += KyWide::codePointToUtf8(c, o);
    }
    return static_cast<size_t>(o - reinterpret_cast<unsigned char*>(out));
}

}  // namespace

// Walks the bytes sequence by sequence and stops at the first fault, returning the position of its
// lead byte. The result 0 means either no fault or a fault at position 0, so a caller must look at
// kind, which is 0 only when nothing was found.
uint64_t is_utf8(const unsigned char* bytes, uint64_t length, const char16_t** message, int* kind)
{
    if (message) *message = nullptr;
    if (kind) *kind = 0;
    if (!bytes) return 0;
    auto fault = [&](uint64_t at, int k, const char16_t* text) {
        if (message) *message = text;
        if (kind) *kind = k;
        return at;
    };
    uint64_t i = 0;
    while (i < length) {
        unsigned char b = bytes[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        const Utf8Lead* lead = findLead(b);
        if (!lead) return fault(i, 1, BadLeadMessage);
        uint64_t n = static_cast<uint64_t>(lead->length);
        // Comes before the loop below so that bytes[i + k] stays within length. E2 82 at the very
        // end has 2 bytes left where 3 are needed and gives kind 1.
        if (length - i < n) return fault(i, 1, lead->messages[0]);
        for (uint64_t k = 1; k < n; ++k) {
            unsigned char c = bytes[i + k];
            // ED A0 80 fails here at k = 1, since A0 is above 9F: kind 2 with messages[1], at the
            // position of the ED.
            if (c < lead->next[k - 1][0] || c > lead->next[k - 1][1])
                return fault(i, static_cast<int>(k + 1), lead->messages[k]);
        }
        i += n;
    }
    return 0;
}

// ---------------------------------------------------------------- buffer conversions

int convertUnicodeToUtf8_NewAlloc(const char16_t* text, char*& buffer, int* capacity, int length, uint32_t flags)
{
    static constexpr const char16_t* failure = u"StrStore::convertUnicodeToUtf8(): new char[] failed";
    if (!text || !capacity) return -1;
    size_t units = length < 0 ? KyWide::len(text) : static_cast<size_t>(length);
    // Sizes in size_t: length x 4 + 1,025 overflows an int long before the text is too long.
    if (units > (SIZE_MAX - 1025) / 4) throwSizeFailure(failure);
    size_t needed = units * 4 + 1;
    // Ten units need 41 bytes and get 1,065, so that slightly longer texts can reuse the buffer.
    // Flag 0x1 drops the spare 1,024.
    ensureBuffer(buffer, capacity, needed, (flags & 0x1) ? needed : needed + 1024, failure);
    size_t written = encodeUtf8(text, units, buffer);
    buffer[written] = '\0';
    // The count includes the terminating null, so an empty text gives 1.
    return static_cast<int>(written + 1);
}

int convertToUtf8_NewAlloc(const KyStuff::StringBase& text, char*& buffer, int* capacity, uint32_t flags)
{
    // A larger length would not survive the cast to int, and a negative one would be taken as a
    // request to measure up to the null.
    if (text.length > static_cast<size_t>(INT_MAX))
        throwSizeFailure(u"StrStore::convertUnicodeToUtf8(): new char[] failed");
    return convertUnicodeToUtf8_NewAlloc(text.c_str(), buffer, capacity, static_cast<int>(text.length), flags);
}

long long convertWideCharToMultiByte_NewAlloc(const char16_t* text, char*& buffer, int codePage, int* capacity,
                                              int length, uint32_t flags)
{
    static constexpr const char16_t* failure = u"StrStore::convertWideCharToMultiByte(): new char[] failed";
    if (codePage < 0) return -4;
    if (!text || !capacity) return -1;
    size_t units = length < 0 ? KyWide::len(text) : static_cast<size_t>(length);
    // This first call has no output buffer and only measures; the conversion itself follows once
    // the buffer is large enough.
    size_t n = KyCodePage::wideCharToMultiByte(codePage, 0, text, static_cast<long long>(units), nullptr, 0);
    if (n > SIZE_MAX - 1026) throwSizeFailure(failure);
    ensureBuffer(buffer, capacity, n + 2, (flags & 0x1) ? n + 2 : n + 1026, failure);
    if (n == 0) return 0;
    return static_cast<long long>(KyCodePage::wideCharToMultiByte(
        codePage, 0, text, static_cast<long long>(units), buffer, static_cast<size_t>(*capacity)));
}

// ---------------------------------------------------------------- encoding check

CheckEncodingArgsClass::~CheckEncodingArgsClass()
{
    // These three are owned here; data, stream and fileName are not released.
    delete errors;
    delete loadedStream;
    delete repairedStream;
}

void CheckEncodingArgsClass::addError(const char16_t* text)
{
    ErrorStore2::add(&errors, text);
}

KyMemoryStream* CheckEncodingArgsClass::getStreamToCheck()
{
    // Null here means that the bytes are in data, not that there are none. getDataToCheck_Pointer
    // and getDataToCheck_Size therefore test data first.
    if (data) return nullptr;
    if (stream) return stream;
    // The file is read once; later calls return the same stream.
    if (loadedStream || !fileName) return loadedStream;
    auto* loaded = new KyMemoryStream;
    try {
        loaded->LoadFromFile(fileName);
    } catch (...) {
        // No half-loaded stream stays behind to pass as an empty document next time.
        delete loaded;
        throw;
    }
    loadedStream = loaded;
    return loadedStream;
}

const char* CheckEncodingArgsClass::getDataToCheck_Pointer()
{
    if (data) return data;
    KyMemoryStream* s = getStreamToCheck();
    return s ? s->Memory() : nullptr;
}

uint64_t CheckEncodingArgsClass::getDataToCheck_Size()
{
    if (data) return dataSize;
    KyMemoryStream* s = getStreamToCheck();
    return s ? s->Size() : 0;
}

KyMemoryStream* CheckEncodingArgsClass::getStreamToLoad()
{
    // A repaired stream takes precedence over the bytes as loaded and is rewound for reading. The
    // result is null when there is neither a repair nor a loaded file, as when the bytes came from
    // data or stream.
    if (repairedStream) {
        repairedStream->Seek(0);
        return repairedStream;
    }
    return loadedStream;
}

bool CheckEncodingArgsClass::checkEncodingWork()
{
    // Flags and errors from an earlier call are dropped, so the object can be checked again.
    resultFlags = 0;
    delete errors;
    errors = nullptr;

    bool nulTest = isNulTestCodePage(codePage);
    const bool wide = isWideCodePage(codePage);
    // Code pages outside the three groups are accepted without their bytes being read.
    if (!nulTest && !wide && codePage != KyCodePage::CP_UTF8) return true;

    const unsigned char* bytes;
    uint64_t size;
    // Asking for the pointer may load the file, which can throw.
    try {
        bytes = reinterpret_cast<const unsigned char*>(getDataToCheck_Pointer());
        size = getDataToCheck_Size();
    } catch (const Exception& e) {
        // Bytes that cannot be read are not acceptable bytes.
        addError(e.ToString().empty() ? EncodingProblem : e.ToString().c_str());
        return false;
    }
    // With no bytes the document counts as empty, and that passes each of the tests below.
    if (!bytes) size = 0;

    if (wide) {
        const std::u16string fault = bytes ? wideFault(bytes, size, codePage) : std::u16string();
        if (fault.empty()) return true;
        StrStore text;
        if (!(flags & FlagNoLeadIn))
            text << (codePage == 1200 || codePage == 1201 ? u"UTF-16" : u"UTF-32") << u" encoding problem found. ";
        text << fault.c_str();
        ErrorStore2::add(&errors, text);
        return false;
    }

    if (nulTest) {
        if (!KyStuff::containsNull(bytes, size)) return true;
        addError(NullBytesMessage);
        resultFlags |= ResultHasNull;
        return false;
    }

    const char16_t* fault = nullptr;
    int kind = 0;
    uint64_t offset = is_utf8(bytes, size, &fault, &kind);
    // Tested on kind, since offset is 0 both for sound data and for a fault in the first byte.
    if (kind == 0) return true;

    StrStore text(0, static_cast<size_t>(256));
    if (!(flags & FlagNoLeadIn)) text << u"UTF-8 encoding problem found. ";
    text << KyWide::format(u"Found bad byte(s) at position %I64u (0x%llX).", offset, offset).c_str();
    text.append_WithSpace(fault);
    if (offset >= 1 && offset - 1 < size) {
        uint64_t start = offset - 1;
        // At most ten bytes, fewer near the end: size 12 and start 8 give 4.
        uint64_t count = size - start < 10 ? size - start : 10;
        text << KyWide::format(u" 10 bytes starting at position %I64u:", offset).c_str();
        for (uint64_t i = 0; i < count; ++i)
            text << KyWide::format(u" %02llX", static_cast<unsigned long long>(bytes[start + i])).c_str();
        text << u" (";
        for (uint64_t i = 0; i < count; ++i) {
            unsigned char b = bytes[start + i];
            // Bytes outside printable ASCII appear as a dot, which keeps control characters out of
            // the message.
            text << ((b >= 0x20 && b <= 0x7E) ? static_cast<char16_t>(b) : u'.');
        }
        text << u").";
    }
    ErrorStore2::add(&errors, text);
    return false;
}

// Decodes the bytes to UTF-16 and encodes them again, so the repaired text holds whatever the
// decoder puts in place of bad bytes. Each direction runs twice, first to measure and then to
// convert. Exceptions of the two caught kinds become false, which lets checkEncoding go on to its
// error message.
bool CheckEncodingArgsClass::repairUtf8()
{
    try {
        const char* bytes = getDataToCheck_Pointer();
        uint64_t size = getDataToCheck_Size();
        // The converter takes a signed length, so a size beyond LLONG_MAX cannot be passed on.
        if (!bytes || size == 0 || size > static_cast<uint64_t>(LLONG_MAX)) return false;
        size_t units = KyCodePage::multiByteToWideChar(KyCodePage::CP_UTF8, 0, bytes,
                                                       static_cast<long long>(size), nullptr, 0);
        if (units == 0) return false;
        std::u16string wide(units, u'\0');
        if (KyCodePage::multiByteToWideChar(KyCodePage::CP_UTF8, 0, bytes, static_cast<long long>(size),
                                            wide.data(), units) == 0)
            return false;
        size_t measured = KyCodePage::wideCharToMultiByte(KyCodePage::CP_UTF8, 0, wide.data(),
                                                          static_cast<long long>(units), nullptr, 0);
        // A repair from an earlier call is dropped before the new one is built.
        delete repairedStream;
        repairedStream = nullptr;
        if (measured == 0) return false;
        // Held by the unique_ptr until the conversion has succeeded, so repairedStream never
        // points to a half-filled stream.
        auto repaired = std::make_unique<KyMemoryStream>();
        repaired->SetSize(measured);
        if (KyCodePage::wideCharToMultiByte(KyCodePage::CP_UTF8, 0, wide.data(), static_cast<long long>(units),
                                            repaired->Memory(), measured) == 0)
            return false;
        repairedStream = repaired.release();
        return true;
    } catch (const Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Returns true for acceptable bytes and also after a successful repair; in the second case
// getStreamToLoad gives the repaired bytes, not the original ones. On failure a single text is
// chosen: the gzip hint first, then the fault already recorded, then a general sentence.
bool CheckEncodingArgsClass::checkEncoding()
{
    if (checkEncodingWork()) return true;
    // The UTF-8 message stays in errors as information about the repair.
    if (codePage == KyCodePage::CP_UTF8 && (flags & FlagRepairUtf8) && repairUtf8()) return true;

    bool gzipped = false;
    // Reading can fail again here for the same reason as in checkEncodingWork. That failure is
    // already recorded, so this one is ignored and the gzip hint left out.
    try {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(getDataToCheck_Pointer());
        // 1F 8B are the two bytes that open a gzip file. The size is tested before either is read.
        gzipped = bytes && getDataToCheck_Size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
    } catch (const Exception&) {
    }
    StrStore message;
    if (gzipped) {
        message << EncodingProblem << Gzipped;
    } else if (errors && errors->hasError()) {
        // The text is copied out before errors is written again below.
        errors->getError(message);
    } else {
        message << EncodingProblem;
    }
    if (!errors) errors = new ErrorStore2;
    errors->setError(ErrorStore2::TextOnly, message);
    return false;
}

}  // namespace KyUnicode
