/*
 * Works on UTF-16 text one unit at a time: comparing, searching, case, character classes, number
 * parsing, printf-style formatting and conversion to and from UTF-8. ASCII, and in some classes
 * Latin-1, is decided by plain range tests; other characters go to ICU through kyIcu(), and each
 * caller has an answer for when that gives null. The integer parsers share scanInteger() and
 * saturate through parseSaturated(), while the formatting functions all end in vformat(). Number
 * text is read and printed in one shared "C" locale, so the user's locale does not change it.
 */
#include "KyWide.h"

#include "KyIcu.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <type_traits>

namespace KyWide {

// ---------------------------------------------------------------- length, compare

size_t len(const char16_t* s)
{
    // A null pointer counts as empty text here, unlike in the compare and search functions below,
    // which read through their pointers at once.
    if (!s) return 0;
    const char16_t* p = s;
    while (*p) ++p;
    return static_cast<size_t>(p - s);
}

// Orders by the value of the units, not by code point: a surrogate pair sorts before U+FF00,
// because 0xD800 is less than 0xFF00.
int cmp(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}

// Compares at most n units and stops early at a common terminator, so n may be larger than either
// text. With n = 0 the texts are equal.
int ncmp(const char16_t* a, const char16_t* b, size_t n)
{
    for (; n; --n, ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
    return 0;
}

int icmp(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b) {
        // Equal units need no case mapping: long common prefixes (paths in sorted lists) go fast.
        if (*a == *b) {
            if (!*a) return 0;
            continue;
        }
        // Order is decided by the lower-case forms, so "_" (0x5F) sorts before "A", which is
        // compared as "a" (0x61).
        char16_t ca = toLower(*a), cb = toLower(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

int nicmp(const char16_t* a, const char16_t* b, size_t n)
{
    for (; n; --n, ++a, ++b) {
        char16_t ca = toLower(*a), cb = toLower(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
    return 0;
}

const char16_t* chr(const char16_t* s, char16_t c)
{
    // The match is tested before the terminator, so searching for 0 finds the end of the text
    // instead of giving null.
    for (;; ++s) {
        if (*s == c) return s;
        if (!*s) return nullptr;
    }
}

const char16_t* rchr(const char16_t* s, char16_t c)
{
    const char16_t* found = nullptr;
    for (;; ++s) {
        // As in chr(), the terminator itself can be found, since it is compared before the loop
        // returns.
        if (*s == c) found = s;
        if (!*s) return found;
    }
}

const char16_t* str(const char16_t* s, const char16_t* what)
{
    // An empty search text matches at the start, even when s is empty too.
    if (!*what) return s;
    size_t n = len(what);
    // ncmp() stops at the first difference, and the terminator of s is one, so a match attempt
    // near the end does not read past it.
    for (; *s; ++s)
        if (*s == *what && ncmp(s, what, n) == 0) return s;
    return nullptr;
}

// cap counts the terminator: "abcdef" with cap 4 stores "abc" and returns 3. A null src stores an
// empty text, and with cap 0 dest is not touched.
size_t copy(char16_t* dest, size_t cap, const char16_t* src)
{
    if (!cap) return 0;
    size_t i = 0;
    if (src)
        for (; i + 1 < cap && src[i]; ++i) dest[i] = src[i];
    dest[i] = 0;
    return i;
}

namespace {
// Bytes from 0x80 up stay as they are, so the bytes of UTF-8 sequences are compared exactly.
inline unsigned char asciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}  // namespace

int icmpA(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        unsigned char ca = asciiLower(static_cast<unsigned char>(*a));
        unsigned char cb = asciiLower(static_cast<unsigned char>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

int nicmpA(const char* a, const char* b, size_t n)
{
    for (; n; --n, ++a, ++b) {
        unsigned char ca = asciiLower(static_cast<unsigned char>(*a));
        unsigned char cb = asciiLower(static_cast<unsigned char>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
    return 0;
}

// ---------------------------------------------------------------- case

char16_t toUpper(char16_t c)
{
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    // Half of a surrogate pair has no case of its own, so characters beyond U+FFFF pass through
    // unchanged.
    if (isHighSurrogate(c) || isLowSurrogate(c)) return c;
    const KyIcu* icu = kyIcu();
    UChar32 u = icu ? icu->toUpper(c) : c;
    // The result has to fit in one unit; a mapping above U+FFFF is dropped and the character kept.
    // Without ICU, u is c itself.
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

char16_t toLower(char16_t c)
{
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (isHighSurrogate(c) || isLowSurrogate(c)) return c;
    const KyIcu* icu = kyIcu();
    UChar32 u = icu ? icu->toLower(c) : c;
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

void upperInPlace(char16_t* s, size_t n)
{
    // The counted form also maps what follows a zero unit, while the form without a length stops
    // there.
    for (size_t i = 0; i < n; ++i) s[i] = toUpper(s[i]);
}

void lowerInPlace(char16_t* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) s[i] = toLower(s[i]);
}

void upperInPlace(char16_t* s)
{
    if (s)
        for (; *s; ++s) *s = toUpper(*s);
}

void lowerInPlace(char16_t* s)
{
    if (s)
        for (; *s; ++s) *s = toLower(*s);
}

// ---------------------------------------------------------------- classes

bool isAlpha(char16_t c)
{
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // Decides Latin-1 without ICU: the letters are U+00AA, U+00B5, U+00BA and everything from
    // U+00C0 on, except the multiplication sign U+00D7 and the division sign U+00F7.
    if (c <= 0xFF) return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    const KyIcu* icu = kyIcu();
    return icu && icu->isAlpha(c);
}

bool isAlnum(char16_t c)
{
    if (isAlpha(c) || isDigit(c)) return true;
    // ICU is asked only above U+00FF, where it adds the digits of other scripts.
    const KyIcu* icu = c > 0xFF ? kyIcu() : nullptr;
    return icu && icu->isDigit(c);
}

bool isUpper(char16_t c)
{
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    const KyIcu* icu = kyIcu();
    // Without ICU no character outside ASCII counts as upper case; isLower() behaves the same way.
    return icu && icu->isUppercase(c);
}

bool isLower(char16_t c)
{
    if (c < 0x80) return c >= 'a' && c <= 'z';
    const KyIcu* icu = kyIcu();
    return icu && icu->isLowercase(c);
}

bool isSpace(char16_t c)
{
    // Tab to carriage return (9 to 13) and the blank. The rest of Latin-1 is no white space,
    // including U+0085 and U+00A0.
    if (c <= 0xFF) return (c >= 9 && c <= 13) || c == 32;
    // As iswspace: the no-break spaces (U+00A0 above, U+2007, U+202F) are no white space.
    if (c == 0x2007 || c == 0x202F) return false;
    const KyIcu* icu = kyIcu();
    return icu && icu->isWhiteSpace(c);
}

// The result points into the caller's text, so it is valid only as long as that text is. Text of
// white space alone gives an empty view.
std::u16string_view trimmed(std::u16string_view text)
{
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool sameNoCase(std::u16string_view a, std::u16string_view b)
{
    // Different lengths can never match, because toLower() maps one unit to exactly one unit.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && toLower(a[i]) != toLower(b[i])) return false;
    return true;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    // The size test has to come first: it keeps a longer prefix from being compared with a shorter
    // text. In endsWithNoCase() it also keeps the subtraction from wrapping around.
    return text.size() >= prefix.size() && sameNoCase(text.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::u16string_view text, std::u16string_view suffix)
{
    return text.size() >= suffix.size() && sameNoCase(text.substr(text.size() - suffix.size()), suffix);
}

namespace {
char lowerAsciiByte(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

bool sameAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAsciiByte(a[i]) != lowerAsciiByte(b[i])) return false;
    return true;
}

std::string lowerAsciiCopy(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = lowerAsciiByte(c);
    return out;
}

bool isCntrl(char16_t c)
{
    // In Latin-1 the controls are 0x00 to 0x1F and 0x7F to 0x9F.
    if (c <= 0xFF) return c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const KyIcu* icu = kyIcu();
    return icu && icu->isControl(c);
}

bool isPrint(char16_t c)
{
    if (c <= 0xFF) return !isCntrl(c);
    const KyIcu* icu = kyIcu();
    // Without ICU each character above U+00FF is treated as unassigned and so as not printable.
    int8_t t = icu ? icu->charType(c) : static_cast<int8_t>(U_UNASSIGNED);
    return t != U_UNASSIGNED && t != U_SURROGATE && t != U_CONTROL_CHAR;
}

// ---------------------------------------------------------------- numbers

namespace {

// Numbers read and print in the "C" locale, whatever the process locale is (Qt sets the user's).
locale_t cLocale()
{
    // Made once, on first use, and kept until the process ends; initialization of a static local
    // is thread-safe.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

int digitValue(char16_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is above any base that scanInteger() accepts, so a character that is no digit ends the
    // number by the same test as a digit too large for the base.
    return 99;
}

// Shared scanner of the integer parsers: reads sign, prefix and digits, accumulating the
// magnitude with overflow detection against `limit`.
struct IntScan {
    bool negative = false;
    // Once set, value is no longer meaningful and the caller has to saturate.
    bool overflow = false;
    // Tells a number that is 0 from text with no digits at all.
    bool any = false;
    uint64_t value = 0;
    const char16_t* end = nullptr;
};

// Leaves end at s until a digit has been read, so a null text, a bare sign or a base outside 2 to
// 36 consumes nothing. The sign is only recorded; value holds the magnitude.
IntScan scanInteger(const char16_t* s, int base, uint64_t limit)
{
    IntScan r;
    r.end = s;
    if (!s) return r;
    const char16_t* p = s;
    while (isSpace(*p)) ++p;
    if (*p == '+' || *p == '-') {
        r.negative = *p == '-';
        ++p;
    }
    if (base == 0) {
        // A digit must follow the x. "0x1F" reads as 31, but "0xg" falls through to base 8, reads
        // the 0 and ends at the x.
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isXDigit(p[2])) {
            base = 16;
            p += 2;
        } else if (p[0] == '0') {
            // The leading 0 is not skipped, as it is a digit itself: a lone "0" has to count as a
            // number. "017" gives 15.
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isXDigit(p[2])) {
        p += 2;
    }
    if (base < 2 || base > 36) return r;
    for (;; ++p) {
        int d = digitValue(*p);
        if (d >= base) break;
        r.any = true;
        // After an overflow the remaining digits are still walked over, so that end lands behind
        // the whole number.
        if (!r.overflow) {
            // Tests value * base + d > limit without computing it, as that could wrap. With the
            // 64-bit limit and base 10, 1844674407370955161 may still take a 5, where the quotient
            // is the same number, but not a 6, where the quotient is one less.
            if (r.value > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
                r.overflow = true;
            else
                r.value = r.value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        }
    }
    if (r.any) r.end = p;
    return r;
}

// The integer at s saturated at T's limits, as strtol and its kin read it: an unsigned T takes a
// negative number modulo its range.
template <class T>
T parseSaturated(const char16_t* s, const char16_t** end, int base)
{
    const IntScan r = scanInteger(s, base, UINT64_MAX);
    if (end) *end = r.end;
    if (!r.any) return 0;
    constexpr uint64_t max = static_cast<uint64_t>(std::numeric_limits<T>::max());
    if constexpr (std::is_signed_v<T>) {
        if (r.negative) {
            // The negative side reaches one further than the positive. For 32 bits max + 1 is
            // 2147483648, so "-2147483648" is still exact and "-2147483649" saturates.
            if (r.overflow || r.value > max + 1) return std::numeric_limits<T>::min();
            return static_cast<T>(0 - r.value);
        }
        if (r.overflow || r.value > max) return std::numeric_limits<T>::max();
        return static_cast<T>(r.value);
    } else {
        // The range is tested on the magnitude, before the sign is applied: for 32 bits "-1" gives
        // 4294967295, and "-4294967296" saturates to that same value.
        if (r.overflow || r.value > max) return std::numeric_limits<T>::max();
        const T v = static_cast<T>(r.value);
        return r.negative ? static_cast<T>(0 - v) : v;
    }
}

}  // namespace

// The result has 32 bits whatever the size of long on the platform, so "3000000000" saturates to
// 2147483647.
int32_t toLong(const char16_t* s, const char16_t** end, int base)
{
    return parseSaturated<int32_t>(s, end, base);
}

uint32_t toULong(const char16_t* s, const char16_t** end, int base)
{
    return parseSaturated<uint32_t>(s, end, base);
}

int64_t toLongLong(const char16_t* s, const char16_t** end, int base)
{
    return parseSaturated<int64_t>(s, end, base);
}

uint64_t toULongLong(const char16_t* s, const char16_t** end, int base)
{
    return parseSaturated<uint64_t>(s, end, base);
}

double toDouble(const char16_t* s, const char16_t** end)
{
    if (end) *end = s;
    if (!s) return 0.0;
    const char16_t* p = s;
    while (isSpace(*p)) ++p;
    // strtod in the "C" locale reads the number whatever the process locale; it only sees the
    // ASCII run that can belong to a number, however long.
    std::string ascii;
    for (const char16_t* q = p; *q && *q < 0x80; ++q) {
        char c = static_cast<char>(*q);
        // Letters are let through for exponents, hexadecimal numbers, "inf" and "nan". strtod
        // decides how much of the run is a number.
        if ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || (c >= 'a' && c <= 'z') ||
            (c >= 'A' && c <= 'Z'))
            ascii.push_back(c);
        else
            break;
    }
    char* stop = nullptr;
    double v = strtod_l(ascii.c_str(), &stop, cLocale());
    // Nothing was read as a number: end still points at s, before any white space that was
    // skipped.
    if (stop == ascii.c_str()) return 0.0;
    // Each byte of ascii stands for one unit from p on, so the offset carries over: for "1.5kg"
    // strtod stops after 3 bytes and end is p + 3.
    if (end) *end = p + (stop - ascii.c_str());
    return v;
}

// ---------------------------------------------------------------- formatting

namespace {

template <typename T>
void appendNumber(std::u16string& out, const std::string& spec, T value)
{
    // uselocale changes only the calling thread. Each way out of this function must put the old
    // locale back, or the thread would stay in the "C" locale.
    locale_t old = uselocale(cLocale());
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0) {
        uselocale(old);
        return;
    }
    // n does not count the terminator, so 127 characters still fit in small, while 128 need the
    // larger buffer.
    if (static_cast<size_t>(n) < sizeof small) {
        uselocale(old);
        for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(small[i]));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    uselocale(old);
    for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(big[static_cast<size_t>(i)]));
}

// Pads with blanks only; the 0 flag has no effect on text. A width of -1, meaning none given, adds
// nothing.
void appendPadded(std::u16string& out, const char16_t* text, size_t n, bool left, long width)
{
    size_t pad = width > 0 && static_cast<size_t>(width) > n ? static_cast<size_t>(width) - n : 0;
    if (!left) out.append(pad, u' ');
    out.append(text, n);
    if (left) out.append(pad, u' ');
}

// The length prefix of a conversion. It decides which type vformat() takes from the argument list,
// so a wrong choice here would also misread the arguments after it.
enum class Len { None, hh, h, l, ll, I64, I32, z, j, t, L, w };

}  // namespace

std::u16string vformat(const char16_t* fmt, va_list apIn)
{
    std::u16string out;
    if (!fmt) return out;
    va_list ap;
    // Reads from a copy, which leaves the caller's list where it was.
    va_copy(ap, apIn);
    const char16_t* p = fmt;
    while (*p) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        const char16_t* start = p++;
        if (*p == '%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        // Rebuilds the conversion as narrow text for snprintf: the flags, width and precision are
        // carried over, while the length prefix is replaced by one that fits the widened value.
        std::string spec = "%";
        bool left = false;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') {
            if (*p == '-') left = true;
            spec.push_back(static_cast<char>(*p++));
        }
        long width = -1, precision = -1;
        if (*p == '*') {
            width = va_arg(ap, int);
            // A negative width from an argument means left alignment: -8 becomes the flag "-" and
            // width 8.
            if (width < 0) {
                left = true;
                width = -width;
                spec.push_back('-');
            }
            spec += std::to_string(width);
            ++p;
        } else if (isDigit(*p)) {
            width = 0;
            while (isDigit(*p)) {
                // Digits beyond this bound are read but no longer added, which keeps width from
                // overflowing; it cannot exceed 999999.
                if (width < 100000) width = width * 10 + (*p - '0');
                ++p;
            }
            spec += std::to_string(width);
        }
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                // A negative precision from an argument counts as none given, so it is not written
                // into spec.
                precision = va_arg(ap, int);
                ++p;
            } else {
                while (isDigit(*p)) {
                    if (precision < 100000) precision = precision * 10 + (*p - '0');
                    ++p;
                }
            }
            if (precision >= 0) spec += "." + std::to_string(precision);
        }
        Len lm = Len::None;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') { lm = Len::I64; p += 3; }
        else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') { lm = Len::I32; p += 3; }
        else if (p[0] == 'I') { lm = Len::z; p += 1; }
        else if (p[0] == 'h' && p[1] == 'h') { lm = Len::hh; p += 2; }
        else if (p[0] == 'h') { lm = Len::h; p += 1; }
        else if (p[0] == 'l' && p[1] == 'l') { lm = Len::ll; p += 2; }
        else if (p[0] == 'l') { lm = Len::l; p += 1; }
        else if (p[0] == 'z') { lm = Len::z; p += 1; }
        else if (p[0] == 'j') { lm = Len::j; p += 1; }
        else if (p[0] == 't') { lm = Len::t; p += 1; }
        else if (p[0] == 'L') { lm = Len::L; p += 1; }
        else if (p[0] == 'w') { lm = Len::w; p += 1; }
        char16_t conv = *p;
        // The format ended inside a conversion: what there is of it is copied as text, so "50%"
        // gives "50%".
        if (!conv) {
            out.append(start, static_cast<size_t>(p - start));
            break;
        }
        ++p;
        switch (conv) {
        case 'd': case 'i': {
            // Values are widened to long long, so one spec serves all sizes. The h and hh cases
            // cut the value first: 300 printed with %hhd gives 44.
            spec += "lld";
            long long v;
            if (lm == Len::ll || lm == Len::I64 || lm == Len::j) v = va_arg(ap, long long);
            else if (lm == Len::z || lm == Len::t) v = static_cast<long long>(va_arg(ap, ptrdiff_t));
            else if (lm == Len::h) v = static_cast<short>(va_arg(ap, int));
            else if (lm == Len::hh) v = static_cast<signed char>(va_arg(ap, int));
            else v = va_arg(ap, int);  // "l" is 32 bits, as on Windows
            appendNumber(out, spec, v);
            break;
        }
        case 'u': case 'x': case 'X': case 'o': {
            spec += "ll";
            spec.push_back(static_cast<char>(conv));
            unsigned long long v;
            if (lm == Len::ll || lm == Len::I64 || lm == Len::j) v = va_arg(ap, unsigned long long);
            else if (lm == Len::z || lm == Len::t) v = va_arg(ap, size_t);
            else if (lm == Len::h) v = static_cast<unsigned short>(va_arg(ap, unsigned int));
            else if (lm == Len::hh) v = static_cast<unsigned char>(va_arg(ap, unsigned int));
            else v = va_arg(ap, unsigned int);
            appendNumber(out, spec, v);
            break;
        }
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
            spec.push_back(static_cast<char>(conv));
            // A long double is narrowed to double, because spec is written without the L.
            double v = lm == Len::L ? static_cast<double>(va_arg(ap, long double)) : va_arg(ap, double);
            appendNumber(out, spec, v);
            break;
        }
        case 'p': {
            void* v = va_arg(ap, void*);
            // Pointers have a fixed form of 16 upper-case hexadecimal digits; flags, width and
            // precision are not used. The address 0x1234 prints as 0000000000001234.
            appendNumber(out, std::string("%016llX"), static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
            break;
        }
        case 'c': case 'C': {
            int v = va_arg(ap, int);
            // %c takes a UTF-16 unit; %C, %hc and %hhc take a single byte and widen it as Latin-1.
            char16_t ch = (conv == 'C' || lm == Len::h || lm == Len::hh)
                              ? static_cast<char16_t>(static_cast<unsigned char>(v))
                              : static_cast<char16_t>(v);
            appendPadded(out, &ch, 1, left, width);
            break;
        }
        case 's': case 'S': {
            // %s means UTF-16 text here; %S, %hs and %hhs mean narrow text.
            bool narrow = conv == 'S' || lm == Len::h || lm == Len::hh;
            if (narrow) {
                const char* s = va_arg(ap, const char*);
                if (!s) s = "(null)";
                size_t n = std::strlen(s);
                if (precision >= 0 && static_cast<size_t>(precision) < n) n = static_cast<size_t>(precision);
                // Latin-1 turns each byte into one unit, so a precision counted in bytes is also
                // the number of units printed.
                std::u16string w = fromLatin1(std::string_view(s, n));
                appendPadded(out, w.data(), w.size(), left, width);
            } else {
                const char16_t* s = va_arg(ap, const char16_t*);
                if (!s) s = u"(null)";
                size_t n = 0;
                while (s[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
                appendPadded(out, s, n, left, width);
            }
            break;
        }
        default:
            // Unknown conversions, %n among them, are copied as text and consume nothing.
            out.append(start, static_cast<size_t>(p - start));
            break;
        }
    }
    va_end(ap);
    return out;
}

std::u16string decimal(long long n)
{
    const std::string digits = std::to_string(n);
    // The digits and the minus sign are ASCII, so each byte can be copied into a unit as it is.
    return std::u16string(digits.begin(), digits.end());
}

std::u16string format(const char16_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::u16string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

// Returns the full length, not the length stored, so a result of cap or more means the text was
// cut: "hello" with cap 4 stores "hel" and returns 5. With cap 0 nothing is written and the call
// only measures.
size_t vformatTo(char16_t* buf, size_t cap, const char16_t* fmt, va_list ap)
{
    std::u16string s = vformat(fmt, ap);
    if (cap) {
        size_t n = s.size() < cap ? s.size() : cap - 1;
        std::memcpy(buf, s.data(), n * sizeof(char16_t));
        buf[n] = 0;
    }
    return s.size();
}

size_t formatTo(char16_t* buf, size_t cap, const char16_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    size_t n = vformatTo(buf, cap, fmt, ap);
    va_end(ap);
    return n;
}

// ---------------------------------------------------------------- UTF-8

std::u16string fromUtf8(std::string_view s)
{
    std::u16string out;
    // Enough for any input, since no sequence gives more units than it has bytes: four bytes
    // become two units, shorter ones a single unit.
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* e = p + s.size();
    while (p < e) {
        // Runs of ASCII, most of any text, are widened as they are.
        if (*p < 0x80) {
            const auto* run = p;
            while (p < e && *p < 0x80) ++p;
            const size_t at = out.size();
            out.resize(at + size_t(p - run));
            char16_t* to = out.data() + at;
            for (; run < p; ++run) *to++ = *run;
            continue;
        }
        char32_t cp;
        size_t subpart;
        const size_t n = utf8Sequence(p, e, cp, subpart);
        // An ill-formed sequence becomes one U+FFFD, and reading goes on behind its subpart. The
        // loop relies on subpart being at least 1 to move forward.
        if (n == 0) {
            out.push_back(0xFFFD);
            p += subpart;
            continue;
        }
        appendUtf16(out, cp);
        p += n;
    }
    return out;
}

std::string toUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] < 0x80) {
            // Runs of ASCII are narrowed as they are.
            size_t end = i;
            while (end < s.size() && s[end] < 0x80) ++end;
            const size_t at = out.size();
            out.resize(at + (end - i));
            char* to = out.data() + at;
            for (; i < end; ++i) *to++ = static_cast<char>(s[i]);
            // The text ended with the ASCII run, so there is no s[i] left to read below. Otherwise
            // i is now at the first unit outside ASCII.
            if (i == s.size()) break;
        }
        char32_t cp = s[i];
        if (isHighSurrogate(s[i]) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
            // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(s[i]) || isLowSurrogate(s[i])) {
            // A surrogate without its partner has no UTF-8 form, so the replacement character is
            // written instead.
            cp = 0xFFFD;
        }
        unsigned char bytes[4];
        out.append(reinterpret_cast<const char*>(bytes), codePointToUtf8(cp, bytes));
    }
    return out;
}

std::string toUtf8(const char16_t* s)
{
    return s ? toUtf8(std::u16string_view(s, len(s))) : std::string();
}

std::u16string fromLatin1(std::string_view s)
{
    std::u16string out(s.size(), u'\0');
    // Goes through unsigned char, as a signed char would turn the byte 0xE9 into 0xFFE9 instead of
    // 0x00E9.
    for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<unsigned char>(s[i]);
    return out;
}

}  // namespace KyWide
