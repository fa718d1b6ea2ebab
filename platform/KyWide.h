// Wide-text primitives of the platform layer.
//
// All text of the system is UTF-16 in char16_t. These functions stand in for the C library's wide
// functions and the Windows character functions, with one fixed behaviour that never depends on the
// process locale:
//  - character classes are ASCII-exact below U+0080, Latin-1 as Windows classifies it up to U+00FF,
//    and Unicode data (ICU) above; U+0085 and U+00A0 are not white space;
//  - case mapping is the simple (one unit to one unit) Unicode mapping;
//  - number parsing is 32-bit with saturation, as the Windows run-time library does;
//  - the formatter understands the Windows format strings the code uses (%I64d, wide %s) and never
//    writes past the end of a buffer.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace KyWide {

// ---- length, compare, copy ----
size_t len(const char16_t* s);                                   // wcslen; null gives 0
int cmp(const char16_t* a, const char16_t* b);                   // wcscmp (code-unit order)
int ncmp(const char16_t* a, const char16_t* b, size_t n);        // wcsncmp
int icmp(const char16_t* a, const char16_t* b);                  // _wcsicmp (compares lower-case forms)
int nicmp(const char16_t* a, const char16_t* b, size_t n);       // _wcsnicmp
const char16_t* chr(const char16_t* s, char16_t c);              // wcschr (c = 0 finds the terminator)
const char16_t* rchr(const char16_t* s, char16_t c);             // wcsrchr
const char16_t* str(const char16_t* s, const char16_t* what);    // wcsstr
// Copies at most cap-1 units and always terminates (cap 0 writes nothing). Returns units copied.
size_t copy(char16_t* dest, size_t cap, const char16_t* src);

// Byte-text counterparts where the code compares ASCII/ANSI bytes.
int icmpA(const char* a, const char* b);                          // _stricmp (ASCII folding)
int nicmpA(const char* a, const char* b, size_t n);               // _strnicmp

// ---- case ----
char16_t toUpper(char16_t c);    // CharUpperW on one character
char16_t toLower(char16_t c);    // CharLowerW on one character, _ltolower, towlower
void upperInPlace(char16_t* s, size_t n);
void lowerInPlace(char16_t* s, size_t n);
void upperInPlace(char16_t* s);  // up to the NUL
void lowerInPlace(char16_t* s);

// ---- character classes ----
bool isAlpha(char16_t c);        // IsCharAlphaW
bool isAlnum(char16_t c);        // IsCharAlphaNumericW
bool isUpper(char16_t c);        // IsCharUpperW
bool isLower(char16_t c);        // IsCharLowerW
bool isSpace(char16_t c);        // iswspace: 9-13, 32, and Unicode white space above U+00FF but no no-break space
inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }   // iswdigit: '0'..'9' only
// iswxdigit: 0-9, a-f, A-F
inline bool isXDigit(char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isPrint(char16_t c);        // iswprint: not a control, not unassigned, not a surrogate
bool isCntrl(char16_t c);        // iswcntrl
inline bool isSpaceHTML5(char16_t c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// The text without white space (isSpace) at its ends.
std::u16string_view trimmed(std::u16string_view text);
// Equal but for case: of the same length, unit by unit equal in their lower-case forms (toLower).
bool sameNoCase(std::u16string_view a, std::u16string_view b);
// Starts or ends with the other text but for case, as sameNoCase compares. With sameNoCase, the
// platform's and the layers' above only such comparisons (scripts/check-helper-copies).
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix);
bool endsWithNoCase(std::u16string_view text, std::u16string_view suffix);
// The same for bytes, ASCII letters only (protocol texts: HTTP header names, proxies' host names).
bool sameAsciiNoCase(std::string_view a, std::string_view b);
std::string lowerAsciiCopy(std::string_view text);
// ASCII letters and digits only, for syntaxes that define them so (URLs, references, JSON, words).
inline bool isAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool isAsciiAlnum(char16_t c) { return isAsciiAlpha(c) || isDigit(c); }
// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
inline int hexValue(char16_t c)
{
    if (isDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// ---- numbers ----
// wcstol with base 0 or 2..36: leading white space, sign, 0x/0 prefixes for base 0 and 16;
// saturates at INT32_MIN / INT32_MAX. *end (when given) points behind the digits, or at s when
// no digits were read.
int32_t toLong(const char16_t* s, const char16_t** end = nullptr, int base = 10);
uint32_t toULong(const char16_t* s, const char16_t** end = nullptr, int base = 10);
int64_t toLongLong(const char16_t* s, const char16_t** end = nullptr, int base = 10);   // _wcstoi64
uint64_t toULongLong(const char16_t* s, const char16_t** end = nullptr, int base = 10);
double toDouble(const char16_t* s, const char16_t** end = nullptr);   // wcstod, "C" locale
inline double wtof(const char16_t* s) { return toDouble(s); }         // _wtof

// ---- formatting ----
// printf-style formatting with the Windows conventions: in a wide format, %s and %c take
// char16_t text, %S / %hs / %hc take byte text (read as Latin-1), %ls takes char16_t text;
// %I64d/%I64u/%I64x, %lld, %llu, %zu, %d, %i, %u, %x, %X, %o, %c, %f, %lf, %e, %g (any case),
// %p, %% with flags, width, precision and '*'. %n is never honoured (written as text).
std::u16string vformat(const char16_t* fmt, va_list ap);
std::u16string format(const char16_t* fmt, ...);
// n in decimal, as format(u"%I64d", n) but without the formatter (for hot loops).
std::u16string decimal(long long n);
// Bounded forms: write at most cap-1 units and a NUL. Return the full length the result needed
// (as snprintf does), so a return >= cap means it was cut.
size_t vformatTo(char16_t* buf, size_t cap, const char16_t* fmt, va_list ap);
size_t formatTo(char16_t* buf, size_t cap, const char16_t* fmt, ...);

// ---- UTF-8 and byte text ----
// Invalid UTF-8 becomes U+FFFD per maximal subpart; lone surrogates become U+FFFD in UTF-8.
std::u16string fromUtf8(std::string_view s);
std::string toUtf8(std::u16string_view s);
std::string toUtf8(const char16_t* s);  // null gives ""
// Latin-1 widening and ASCII narrowing for diagnostics and fixed texts.
std::u16string fromLatin1(std::string_view s);
// The ASCII literal form: u16 from a plain ASCII string (for tests and fixed texts).
inline std::u16string fromAscii(const char* s) { return fromLatin1(s ? s : ""); }

// Code-unit helpers.
inline bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Writes the UTF-8 form of cp (at most U+10FFFF) to out; gives its byte count, 1 to 4.
inline size_t codePointToUtf8(char32_t cp, unsigned char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}
// Reads the UTF-8 sequence at p (p < end): its length, 1 to 4, with its code point in cp; or 0
// when the bytes there are no well-formed sequence (overlong, a surrogate, above U+10FFFF, cut
// short), and then subpart receives the length of its maximal subpart (at least 1).
inline size_t utf8Sequence(const unsigned char* p, const unsigned char* end, char32_t& cp, size_t& subpart)
{
    const unsigned char c = *p;
    cp = c;
    subpart = 1;
    if (c < 0x80) return 1;
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t i = 1; i <= need; ++i, ++subpart) {
        if (p + i >= end || p[i] < lo || p[i] > hi) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return need + 1;
}
// Appends the UTF-16 form of cp (a surrogate pair above U+FFFF).
inline void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

}  // namespace KyWide
