// StrStore members for JSON strings, percent-encoding, links, base64 and the stored-value scrambler.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ErrorStore2.h"
#include "KyCharRef.h"
#include "KyEncode.h"
#include "KyHash.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

// The text of the out-of-memory exception that scramble() throws when the base64 step returns no
// buffer.
const char16_t* const NoMemory = u"StrStore::StrStore(int, size_t)";

// Zero counts as a control character too, and JSON_get_string depends on that: the terminating NUL
// of an unclosed string ends its scan here.
bool isJSONControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

void appendUtf8(std::string& bytes, char32_t cp)
{
    unsigned char b[4];
    bytes.append(reinterpret_cast<const char*>(b), KyWide::codePointToUtf8(cp, b));
}

// With bit 0x8 percentDecode_utf8 accepts only bytes that can occur in base64 text, '=' included;
// bit 0x10 adds HTML5 whitespace and has no effect without 0x8.
bool isDecodedByteAllowed(unsigned char c, unsigned int flags)
{
    if (!(flags & 0x8)) return true;
    if (KyStuff::isBase64AlphabetChar(c) || c == '=') return true;
    return (flags & 0x10) && KyWide::isSpaceHTML5(c);
}

// Finds the quoted argument after the first "(" at or after from; null when any piece is missing.
bool getQuotedArgument(const char16_t* from, const char16_t*& first, const char16_t*& last)
{
    const char16_t* paren = KyWide::chr(from, u'(');
    if (!paren) return false;
    const char16_t* quote = paren + 1;
    // Anything between the parenthesis and the first quote of either kind is skipped.
    while (*quote && *quote != u'\'' && *quote != u'"')
        ++quote;
    if (!*quote) return false;
    // The closing quote must be the same character as the opening one, so ('a"b') yields a"b. last
    // points at the closing quote, which makes last - first the length.
    const char16_t* close = KyWide::chr(quote + 1, *quote);
    if (!close) return false;
    first = quote + 1;
    last = close;
    return true;
}

uint32_t readLE32(const unsigned char* p)
{
    // Each byte is widened to 32 bits before the shift, since moving a byte of 0x80 or more up by
    // 24 would overflow a signed int. The result does not depend on the byte order of the machine.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// ---- JSON ----

void StrStore::JSON_encode_chars(unsigned int options)
{
    if (!buffer || length == 0) return;
    // One pass notes which characters occur, so that a replacement runs only where there is
    // something to replace.
    bool backslash = false, bs = false, ff = false, lf = false, cr = false, tab = false, bell = false,
         quote = false, slash = false;
    for (size_t i = 0; i < length; ++i) {
        switch (buffer[i]) {
        case u'\\': backslash = true; break;
        case 0x08: bs = true; break;
        case 0x0C: ff = true; break;
        case 0x0A: lf = true; break;
        case 0x0D: cr = true; break;
        case 0x09: tab = true; break;
        case 0x07: bell = true; break;
        case u'"': quote = true; break;
        case u'/': slash = true; break;
        default: break;
        }
    }
    // The backslash first, so that the backslashes of the later escapes are not doubled.
    if (backslash) replaceStringCase(u"\\", u"\\\\");
    if (bs) replaceStringCase(u"\b", u"\\b");
    if (ff) replaceStringCase(u"\f", u"\\f");
    if (lf) replaceStringCase(u"\n", u"\\n");
    if (cr) replaceStringCase(u"\r", u"\\r");
    if (tab) replaceStringCase(u"\t", u"\\t");
    // Bit 0x1 selects another set of escapes: the bell is written as \a, while quotes and slashes
    // stay as they are.
    if (options & 0x1) {
        if (bell) replaceStringCase(u"\a", u"\\a");
    } else {
        if (quote) replaceStringCase(u"\"", u"\\\"");
        if (slash) replaceStringCase(u"/", u"\\/");
    }
}

// Reads one quoted JSON string after optional whitespace and decodes it into out, which may be
// null to check only. On success *end is just past the closing quote; on a fault it is the
// offending position, with status 0x1 for a control character or missing end and 0x2 for a bad
// escape. If no opening quote is found, *end is null and status 0. text must not lie in out's
// buffer, which is reset before reading.
bool StrStore::JSON_get_string(StrStore* out, const char16_t* text, const char16_t** end, unsigned int* status,
                               unsigned int flags)
{
    const char16_t* endLocal = nullptr;
    unsigned int statusLocal = 0;
    if (!end) end = &endLocal;
    if (!status) status = &statusLocal;
    if (out) out->reset();
    *end = nullptr;
    *status = 0;
    if (!text) return false;

    const char16_t* p = text;
    while (KyWide::isSpace(*p))
        ++p;
    if (*p != u'"') return false;
    ++p;

    // Ordinary characters are copied in runs: flush() writes what lies between run and the given
    // position, and every branch that handles an escape moves run past what it consumed.
    const char16_t* run = p;   // start of the characters not yet copied
    auto flush = [&](const char16_t* upTo) {
        if (out && upTo > run) out->append(run, upTo - run);
    };
    for (;;) {
        const char16_t c = *p;
        if (c == u'"') {
            flush(p);
            *end = p + 1;
            return true;
        }
        if (isJSONControl(c)) {
            *end = p;
            *status |= 0x1;
            return false;
        }
        if (c != u'\\') {
            ++p;
            continue;
        }
        flush(p);
        if (p[1] == u'u') {
            unsigned long long digits = 0;
            KyStuff::isHexString(p + 2, &digits, nullptr, KyStuff::HexNoLetterO);
            if (digits < 4) {
                *end = p;
                *status |= 0x2;
                return false;
            }
            const char16_t unit = static_cast<char16_t>(KyWide::hexValue(p[2]) << 12 | KyWide::hexValue(p[3]) << 8
                                                        | KyWide::hexValue(p[4]) << 4 | KyWide::hexValue(p[5]));
            // An escaped zero is accepted but not stored. Other units are added one at a time, so
            // a surrogate pair written as two escapes comes together in out.
            if (out && unit != 0) *out << unit;
            p += 6;
            run = p;
            continue;
        }
        const char16_t decoded = JSON_escaped_char(p[1]);
        if (!decoded) {
            // An unknown escape is a fault in strict mode (bit 0x1), and also when there is no out
            // to keep the backslash in.
            if ((flags & 0x1) || !out) {
                *end = p;
                *status |= 0x2;
                return false;
            }
            // Lenient: the backslash stays and what follows is read as ordinary text.
            *out << u'\\';
            ++p;
            run = p;
            continue;
        }
        if (out) *out << decoded;
        p += 2;
        run = p;
    }
}

// Maps the letter after a backslash to its character; 0 means that there is no such escape. 'u' is
// missing here because JSON_get_string handles it before calling.
char16_t StrStore::JSON_escaped_char(char16_t letter)
{
    switch (letter) {
    case u'"': return u'"';
    case u'/': return u'/';
    case u'\\': return u'\\';
    case u'b': return 0x08;
    case u'f': return 0x0C;
    case u'n': return 0x0A;
    case u'r': return 0x0D;
    case u't': return 0x09;
    default: return 0;
    }
}

// Tells whether c may stand unescaped in a JSON string under the rules used here, which also
// exclude 0x7F to 0x9F. The slash is allowed.
bool StrStore::JSON_is_char(unsigned int c)
{
    return c >= 0x20 && c != u'"' && c != u'\\' && !(c >= 0x7F && c <= 0x9F);
}

// ---- URLs ----

StrStore& StrStore::encodeURL(const char16_t* text, unsigned int flags)
{
    // Converted first: text may be this string's own buffer.
    const std::string bytes = KyWide::toUtf8(text);
    if (bytes.empty()) {
        reset();
        return *this;
    }
    static const char16_t hex[] = u"0123456789ABCDEF";
    std::u16string encoded;
    // A byte grows to at most three characters, so the buffer is not reallocated.
    encoded.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // A space becomes '+' unless bit 0x1 is set; then it goes through the same test as any
        // other byte.
        if (b == ' ' && !(flags & 0x1)) {
            encoded.push_back(u'+');
        } else if (KyStuff::isURLSafeByte(b)) {
            encoded.push_back(b);
        } else {
            encoded.push_back(u'%');
            // High digit first: the byte 0xE9 is written as "%E9".
            encoded.push_back(hex[b >> 4]);
            encoded.push_back(hex[b & 0xF]);
        }
    }
    setStringAndStringLength(encoded.c_str(), static_cast<long long>(encoded.size()));
    return *this;
}

// Decodes the '+' or "%XX" at the given position to a byte value. skip is the number of characters
// to pass beyond the current one: 0 for '+', 2 for an escape. When nothing can be decoded the
// result is 0 and skip is not written, so a caller that sets it to 0 first can tell "%00" from a
// failure.
int StrStore::percentDecode_utf8Aux(const char16_t* at, unsigned long long& skip)
{
    if (!at) return 0;
    if (*at == u'+') {
        skip = 0;
        return 32;
    }
    // at[2] is read only after at[1] has proved to be a digit, so an escape cut off by the NUL is
    // not read past its end.
    if (*at == u'%' && KyWide::isXDigit(at[1]) && KyWide::isXDigit(at[2])) {
        skip = 2;
        return KyWide::hexValue(at[1]) << 4 | KyWide::hexValue(at[2]);
    }
    return 0;
}

// Decodes escapes in place. With bit 0x2 the result is the number decoded, otherwise 1 for
// success. Under bit 0x4 a malformed escape or unpaired surrogate gives 0, and so does a byte that
// isDecodedByteAllowed refuses. The string is assigned only at the end, so a refusal leaves it
// unchanged.
long long StrStore::percentDecode_utf8(unsigned int flags)
{
    const bool plusDecodes = !(flags & 0x1);
    const long long nothing = (flags & 0x2) ? 0 : 1;
    if (!buffer || length == 0) return nothing;
    bool hasEscape = false;
    for (size_t i = 0; i < length && !hasEscape; ++i)
        hasEscape = buffer[i] == u'%' || (plusDecodes && buffer[i] == u'+');
    if (!hasEscape) return nothing;

    // The text goes to UTF-8 as it stands and the escapes are decoded on those bytes, so that
    // characters outside Latin-1 survive and U+0080..U+00FF are not read as raw bytes.
    std::string bytes;
    bytes.reserve(length + 8);
    long long count = 0;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = buffer[i];
        if (c == u'%' || (c == u'+' && plusDecodes)) {
            unsigned long long skip = 0;
            const int value = percentDecode_utf8Aux(buffer + i, skip);
            // The zero byte is the one escape whose value alone does not say it was decoded.
            if (value > 0 || (value == 0 && skip == 2 && (flags & PercentDecodeZeroByte))) {
                if (!isDecodedByteAllowed(static_cast<unsigned char>(value), flags)) return 0;
                bytes.push_back(static_cast<char>(value));
                ++count;
                i += static_cast<size_t>(skip);
                continue;
            }
            if (flags & 0x4) return 0;
            // Only a '%' can arrive here, because a '+' that counts as an escape always decodes to
            // 32. The characters after it are then read as ordinary text.
            bytes.push_back('%');
            continue;
        }
        if (KyWide::isHighSurrogate(c) && i + 1 < length && KyWide::isLowSurrogate(buffer[i + 1])) {
            // Joins the pair into one code point before encoding: 0xD83D and 0xDE00 give 0x10000 +
            // 0xF400 + 0x200 = 0x1F600.
            appendUtf8(bytes, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (buffer[i + 1] - 0xDC00));
            ++i;
            continue;
        }
        if (KyWide::isHighSurrogate(c) || KyWide::isLowSurrogate(c)) {
            // An unpaired surrogate has no UTF-8 form, so it becomes U+FFFD unless strict mode
            // refuses the text.
            if (flags & 0x4) return 0;
            appendUtf8(bytes, 0xFFFD);
            continue;
        }
        appendUtf8(bytes, c);
    }
    // If nothing was decoded the string is left alone, and a U+FFFD put into bytes above never
    // reaches it.
    if (count > 0) {
        // Flag 2: a decoded byte-order mark is text here, not a mark to drop.
        StrStore decoded(0, 0, 0);
        decoded.setStringFromCodePage(bytes.data(), static_cast<long long>(bytes.size()), 65001,
                                      StrStore::CodePageBomHandled);
        *this = std::move(decoded);
    }
    return (flags & 0x2) ? count : 1;
}

// Counts the '%' characters not followed by two hex digits and changes nothing: "100%" and "%4"
// give 1, "%41" gives 0.
long long StrStore::percentDecodeCheck() const
{
    long long bad = 0;
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] != u'%') continue;
        // The buffer ends in a NUL, which is no digit.
        if (KyWide::isXDigit(buffer[i + 1]) && KyWide::isXDigit(buffer[i + 2])) continue;
        ++bad;
    }
    return bad;
}

// ---- links ----

const char16_t* const StrStore::linkstartwithstrings[9] = {u"http:",  u"https:",  u"mailto:", u"ftp:", u"mms:",
                                                           u"rtsp:",  u"telnet:", u"gopher:", u""};

// Takes the first quoted argument out of a script link and stores it in out. Bit 0x1 looks for a
// "javascript" link that contains "openwindow", bit 0x2 for one that starts with "linkpage"; 0x1
// wins if both are set. Returns out, or null with out unchanged when the link does not have that
// form.
StrStore* StrStore::processLink(const char16_t* text, StrStore* out, unsigned int flags)
{
    if (!text || !out || !(flags & 0x3)) return nullptr;
    const char16_t* p = text;
    while (KyWide::isSpace(*p))
        ++p;
    const char16_t* after = nullptr;
    if (flags & 0x1) {
        if (KyWide::nicmp(p, u"javascript", 10) != 0) return nullptr;
        const long long at = KyStuff::getStringStartIndexNoCase(p, u"openwindow");
        if (at < 0) return nullptr;
        // Moves past the 10 letters of "openwindow", so that an earlier parenthesis in the link is
        // not taken for the start of the argument.
        after = p + at + 10;
    } else {
        if (KyWide::nicmp(p, u"linkpage", 8) != 0) return nullptr;
        after = p + 8;
    }
    const char16_t* first = nullptr;
    const char16_t* last = nullptr;
    if (!getQuotedArgument(after, first, last)) return nullptr;
    // An argument of fewer than two characters counts as empty, yet the call still succeeds.
    if (last - first >= 2)
        out->setStringAndStringLength(first, last - first);
    else
        out->reset();
    return out;
}

void StrStore::convertToFileProtocol()
{
    StrStore result(0, length + 9);
    // A POSIX path brings its own leading "/".
    result << ((length != 0 && buffer[0] == u'/') ? u"file://" : u"file:///");
    result << *this;
    result.replaceChar(u'\\', u'/');
    *this = std::move(result);
}

// Looks only at how the text begins, without regard to case. Without bit 0x1 nothing but "http:"
// counts, so "https:" is refused; with it any prefix in linkstartwithstrings will do.
bool StrStore::isURL_Old(const char16_t* text, unsigned int flags)
{
    if (!text) return false;
    if (!(flags & 0x1)) return KyWide::nicmp(text, u"http:", 5) == 0;
    // The empty last entry ends the loop, so new prefixes must go before it.
    for (const char16_t* const* s = linkstartwithstrings; **s; ++s)
        if (KyWide::nicmp(text, *s, KyWide::len(*s)) == 0) return true;
    return false;
}

// ---- base64 ----

void StrStore::exiting()
{
    base64_cleanup();
}

bool StrStore::isValidBase64(ErrorStore2* errors, unsigned int flags) const
{
    // With bit 0x1 whitespace is ignored: a compacted copy is tested and this string stays as it
    // is. The added 0x2 only makes the length message say that whitespace was not counted.
    if ((flags & 0x1) && containsSpace_HTML5()) {
        StrStore compact(*this);
        compact.replaceSpaces(StrStore::SpacesDrop);
        return compact.isValidBase64Aux(errors, flags | 0x2);
    }
    return isValidBase64Aux(errors, flags);
}

// Needs a length divisible by 4, at most two '=' at the end and alphabet characters before them.
// "QQ==" has a body of 2 and padding of 2; "A===" fails with padding of 3. An empty string is
// valid. errors may be null.
bool StrStore::isValidBase64Aux(ErrorStore2* errors, unsigned int flags) const
{
    if (length % 4 != 0) {
        if (errors) {
            StrStore message((flags & 0x2) ? u"base64 string length (excluding whitespace)" : u"base64 string length");
            message << u" is " << static_cast<unsigned long long>(length) << u" but it must be a multiple of 4";
            errors->add(ErrorStore2::TextOnly, message.c_str());
        }
        return false;
    }
    size_t body = length;
    size_t padding = 0;
    while (body > 0 && buffer[body - 1] == u'=') {
        --body;
        ++padding;
    }
    bool valid = padding <= 2;
    for (size_t i = 0; valid && i < body; ++i)
        valid = KyStuff::isBase64AlphabetChar(buffer[i]);
    if (!valid && errors) errors->add(ErrorStore2::TextOnly, u"invalid base64 string");
    return valid;
}

// ---- the stored-value scrambler ----

StrStore& StrStore::scramble(StrStore& out) const
{
    namespace S = KyStuff::Scrambler;
    // Reseeded at every call; the counter keeps two calls within one clock tick apart.
    static std::atomic<uint64_t> calls{0};
    // Both halves of the clock value and the low 32 bits of the call counter go into the seed.
    const auto now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const uint64_t call = calls.fetch_add(1, std::memory_order_relaxed);
    std::seed_seq seed{static_cast<uint32_t>(now), static_cast<uint32_t>(now >> 32), static_cast<uint32_t>(call)};
    std::mt19937 generator(seed);
    // The distribution is over int because the standard does not allow character types there;
    // nextRandom narrows the result to a byte.
    std::uniform_int_distribution<int> randomByte(0, 255);
    auto nextRandom = [&] { return static_cast<unsigned char>(randomByte(generator)); };

    const size_t n = length;
    // The layout is two random bytes, the text as two bytes per unit with the low byte first, four
    // check bytes and two random bytes. For two units that makes 12 bytes: text at 2 to 5, check
    // at 6 to 9. unscramble() counts on these positions.
    std::vector<unsigned char> plain(2 * n + 8);
    plain[0] = nextRandom();
    plain[1] = nextRandom();
    for (size_t i = 0; i < n; ++i) {
        plain[2 + 2 * i] = static_cast<unsigned char>(buffer[i] & 0xFF);
        plain[3 + 2 * i] = static_cast<unsigned char>(buffer[i] >> 8);
    }
    // The check covers the two leading random bytes and the text, but not the two bytes at the
    // end. It is stored low byte first, as readLE32 reads it back.
    const uint32_t check = KyStuff::Kyhashlittle(plain.data(), 2 * n + 2, S::CheckInitValue);
    for (int k = 0; k < 4; ++k)
        plain[2 * n + 2 + k] = static_cast<unsigned char>(check >> (8 * k));
    plain[2 * n + 6] = nextRandom();
    plain[2 * n + 7] = nextRandom();

    const std::vector<unsigned char> stream = KyStuff::scrambleTransform(plain.data(), plain.size(), nextRandom);
    uint64_t encodedLength = 0;
    // The buffer is released with free, not delete, hence the explicit deleter; it also covers an
    // exception thrown while the result is built.
    std::unique_ptr<char, decltype(&std::free)> encoded(base64_encode(stream.data(), stream.size(), &encodedLength),
                                                        &std::free);
    if (!encoded) throw EOutOfMemoryError(NoMemory);

    // Five extra places hold the "tE8" in front, the "y" at the end and a NUL.
    StrStore result(0, static_cast<size_t>(encodedLength) + 5);
    result << u"tE8";
    result.appendStringA(encoded.get(), static_cast<long long>(encodedLength));
    result << u"y";
    // out is assigned last, when this string is no longer read, so both may be the same object.
    out = std::move(result);
    return out;
}

// Reverses scramble(). Text without the markers or with a check value that does not match is
// handed on unchanged with status bit 0x1, so plain stored values pass through. out may be this
// string.
void StrStore::unscramble(StrStore& out, unsigned int* status) const
{
    namespace S = KyStuff::Scrambler;
    if (status) *status = 0;
    auto passThrough = [&] {
        if (&out != this) out = *this;
        if (status) *status |= 0x1;
    };
    // The length test comes first: it protects the reads of the markers, and 4 is the room they
    // need with nothing between them.
    if (length < 4 || KyWide::ncmp(buffer, u"tE8", 3) != 0 || buffer[length - 1] != u'y') {
        passThrough();
        return;
    }

    std::string text;
    text.reserve(length - 4);
    // Takes what lies between the markers. A unit of 0x80 or more becomes byte 1 instead of being
    // cut to its low byte, since U+0141 would otherwise turn into 'A'.
    for (size_t i = 3; i + 1 < length; ++i)
        text.push_back(buffer[i] < 0x80 ? static_cast<char>(buffer[i]) : '\x01');
    uint64_t streamLength = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> stream(
        base64_decode(text.data(), text.size(), &streamLength), &std::free);
    // A failed decode is treated as an empty stream, which then ends in the pass-through below.
    if (!stream) streamLength = 0;

    const std::vector<unsigned char> plain =
        KyStuff::unscrambleTransform(stream.get(), static_cast<size_t>(streamLength));
    const size_t m = plain.size();
    // The size test must come first, or m - 6 could wrap around. The check value starts six bytes
    // from the end, before the two random ones: with 12 bytes it is read at 6 and compared with
    // the hash of bytes 0 to 5.
    if (m < 8 || readLE32(plain.data() + m - 6) != KyStuff::Kyhashlittle(plain.data(), m - 6, S::CheckInitValue)) {
        passThrough();
        return;
    }

    StrStore result;
    // Once the check has matched, an odd size or a zero unit in the text gives an empty string
    // with status 0, not the pass-through.
    if (m % 2 == 0) {
        // The eight bytes around the text make up four units: 12 bytes leave 2 units and 8 bytes
        // leave none.
        const size_t units = m / 2 - 4;
        std::u16string textUnits(units, u'\0');
        bool hasNul = false;
        for (size_t i = 0; i < units && !hasNul; ++i) {
            textUnits[i] = static_cast<char16_t>(plain[2 + 2 * i] | plain[3 + 2 * i] << 8);
            hasNul = textUnits[i] == 0;
        }
        if (!hasNul) result.setStringAndStringLength(textUnits.c_str(), static_cast<long long>(units));
    }
    out = std::move(result);
}
