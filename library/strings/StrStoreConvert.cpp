// StrStore: byte text and code pages, number output, case, prepending, sort callbacks and the
// helpers over lists of texts.
#include "StrStore.h"
#include "StrStore_WithCounter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "KyCharset.h"
#include "KyCodePage.h"
#include "KyWide.h"
#include "KyWords.h"
#include "StringBase.h"

namespace {

// Length modifier of a checked number format.
enum class Width { Int32, Int64, Size, LongDouble };

// True when format holds exactly one conversion and it is numeric of the wanted kind (d i u o x X,
// or f F e E g G), with flags, width and precision as plain digits: a format from outside must not
// read more arguments than the one value, nor write through %n or read text through %s.
// reason (when given) receives why a format is refused.
bool checkNumberFormat(const char16_t* format, bool floating, Width& width, const char16_t** reason = nullptr)
{
    const auto refuse = [reason](const char16_t* why) {
        if (reason) *reason = why;
        return false;
    };
    if (!format) return refuse(u"no format");
    int conversions = 0;
    for (const char16_t* p = format; *p;) {
        if (*p++ != u'%') continue;
        // A doubled percent sign takes no argument, so it does not count as a conversion.
        if (*p == u'%') {
            ++p;
            continue;
        }
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') ++p;
        while (KyWide::isDigit(*p)) ++p;
        // Width and precision are read as digits alone. A '*' stops the scan and is refused below
        // as the conversion letter, because it would take an int argument of its own; "%08.3f"
        // passes.
        if (*p == u'.') {
            ++p;
            while (KyWide::isDigit(*p)) ++p;
        }
        // Longer modifiers are tested before their prefixes. Were bare 'I' tried before I64,
        // "%I64d" would be read as a size modifier followed by the letter '6' and refused.
        Width w = Width::Int32;
        bool plainOrL = true;   // floating point takes no modifier, 'l' or 'L'
        if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            w = Width::Int64;
            plainOrL = false;
            p += 3;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            plainOrL = false;
            p += 3;
        } else if (p[0] == u'I' || p[0] == u'z' || p[0] == u't') {
            w = Width::Size;
            plainOrL = false;
            ++p;
        } else if ((p[0] == u'l' && p[1] == u'l') || (p[0] == u'h' && p[1] == u'h')) {
            w = p[0] == u'l' ? Width::Int64 : Width::Int32;
            plainOrL = false;
            p += 2;
        } else if (p[0] == u'j') {
            w = Width::Int64;
            plainOrL = false;
            ++p;
        } else if (p[0] == u'h') {
            plainOrL = false;
            ++p;
        } else if (p[0] == u'l') {
            ++p;
        } else if (p[0] == u'L') {
            w = Width::LongDouble;
            ++p;
        }
        // A format that ends after the percent sign or a modifier gives c = 0 here, which matches
        // no letter, so the scan stops before it could step past the terminator.
        const char16_t c = *p;
        bool ok;
        if (floating)
            ok = plainOrL && (c == u'f' || c == u'F' || c == u'e' || c == u'E' || c == u'g' || c == u'G');
        else
            ok = w != Width::LongDouble &&
                 (c == u'd' || c == u'i' || c == u'u' || c == u'o' || c == u'x' || c == u'X');
        if (!ok)
            return refuse(floating ? u"a conversion other than one floating-point number (e, E, f, F, g, G)"
                                   : u"a conversion other than one integer (d, i, u, o, x, X)");
        width = w;
        if (++conversions > 1) return refuse(u"more than one conversion");
        ++p;
    }
    return conversions == 1 || refuse(u"no conversion");
}

// Replaces s's buffer by text, an optional space, and the old text, in a buffer of
// length(text) + old length + 32 characters.
void prependText(StrStore& s, const char16_t* text, bool space)
{
    const size_t add = KyWide::len(text);
    const size_t old = s.length;
    const size_t limit = SIZE_MAX / sizeof(char16_t);
    // limit is the largest number of characters whose byte size fits size_t. The tests run in this
    // order so that add + old cannot wrap before it is compared; past them, the multiplication in
    // malloc cannot overflow.
    if (add > limit || old > limit - add || add + old > limit - 33)
        throw EOutOfMemoryError(u"StrStore::StrStore(int, size_t)");
    // The 32 extra characters cover the optional space and the terminator, which leaves at least
    // 30 for later growth: "ab" before "cde" with a space gives capacity 37 and length 6.
    const size_t capacity = add + old + 32;
    auto* p = static_cast<char16_t*>(std::malloc(capacity * sizeof(char16_t)));
    if (!p) throw EOutOfMemoryError(u"StrStore::StrStore(int, size_t)");
    // text may lie inside the old buffer: copy everything before freeing it.
    if (add) std::memcpy(p, text, add * sizeof(char16_t));
    size_t n = add;
    if (space) p[n++] = u' ';
    if (old) std::memcpy(p + n, s.buffer, old * sizeof(char16_t));
    n += old;
    p[n] = 0;
    // The old buffer is released with free, so a StrStore buffer has to come from malloc or
    // realloc.
    std::free(s.buffer);
    s.buffer = p;
    s.length = n;
    s.capacity = capacity;
}

// Converts the text into a new array of the byte size with the NUL (plus extra bytes); the last
// byte of that size is NUL. size receives the byte size.
char* encodeForCache(const char16_t* text, size_t length, unsigned int codePage, size_t extra, size_t& size)
{
    const auto cp = static_cast<codepage_t>(codePage);
    // Asked for length + 1 characters, this call measures the text with its terminator, so
    // text[length] must be the NUL.
    size = KyCodePage::wideCharToMultiByte(cp, 0, text, static_cast<long long>(length) + 1, nullptr, 0);
    if (size == 0) throw Exception(u"StrStore::getStringA(): WideCharToMultiByte() failed");
    if (size > SIZE_MAX - extra) throw EOutOfMemoryError(u"StrStore::getStringA(): can't allocate memory");
    char* bytes = new (std::nothrow) char[size + extra];
    if (!bytes) throw EOutOfMemoryError(u"StrStore::getStringA(): can't allocate memory");
    // Converts without the terminator, so "abc" in a single-byte code page gives size 4 and got 3.
    // length must be above 0, since a result of 0 counts as failure; both callers answer empty
    // text beforehand.
    const size_t got = KyCodePage::wideCharToMultiByte(cp, 0, text, static_cast<long long>(length), bytes, size + extra);
    if (got == 0) {
        delete[] bytes;
        throw Exception(u"StrStore::getStringA(): WideCharToMultiByte() failed");
    }
    bytes[size - 1] = 0;
    if (got < size) bytes[got] = 0;
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------- byte text

StrStore& StrStore::operator<<(const char* text)
{
    appendStringA(text, -1);
    return *this;
}

// end is the last byte of the text, not one past it: end = start + 2 gives three bytes. Without
// end, finding the length is left to appendStringA.
void StrStore::setStringA(const char* start, const char* end)
{
    reset();
    if (!start || !*start) return;
    if (!end) {
        appendStringA(start, -1);
        return;
    }
    if (end < start) {
        unAllocate(0);
        return;
    }
    const size_t count = static_cast<size_t>(end - start) + 1;
    if (count <= 126) unAllocate(count);
    appendStringA(start, static_cast<long long>(count));
}

// Replaces the text by the converted bytes, or appends them with flag 1; flag 2 keeps a leading
// byte-order mark. A negative count means NUL-terminated input. Returns the length of the whole
// text afterwards, 0 for empty input, and -1 when the conversion failed and the bytes were stored
// unconverted by code page.
long long StrStore::setStringFromCodePage(const char* bytes, long long count, codepage_t codePage,
                                          unsigned int flags)
{
    if (bytes && count < 0) count = static_cast<long long>(std::strlen(bytes));
    // A UTF-8 byte-order mark goes whatever the code page.
    if (!(flags & 2) && bytes && count >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
        bytes += 3;
        count -= 3;
        flags |= 2;
    }
    if (!bytes || count == 0) {
        reset();
        return 0;
    }
    const auto mbFlags = static_cast<uint32_t>(KyStuff::get_dwFlags(codePage, KyCodePage::MB_PRECOMPOSED));
    const auto n = static_cast<size_t>(count);
    const char16_t* const noMemory = u"StrStore::setStringFromCodePage()";

    // No code page gives more characters than bytes: one conversion into a buffer of that size
    // (with the slack the fast readers store whole blocks into), the exact size asked only if not.
    if (n > SIZE_MAX / sizeof(char16_t) - 17) throw EOutOfMemoryError(noMemory);
    // Ten bytes give room 26 and a block of 27 characters; the one beyond room is kept for the
    // terminator, which is why the check above subtracts 17.
    size_t room = n + 16;
    auto* wide = static_cast<char16_t*>(std::malloc((room + 1) * sizeof(char16_t)));
    if (!wide) throw EOutOfMemoryError(noMemory);
    size_t got = KyCodePage::multiByteToWideChar(codePage, mbFlags, bytes, count, wide, room);
    // A buffer that was too small earns a second try; other errors go on to the fallback below.
    if (got == 0 && KyCodePage::lastError() == KyCodePage::ErrorInsufficientBuffer) {
        const size_t needed = KyCodePage::multiByteToWideChar(codePage, mbFlags, bytes, count, nullptr, 0);
        if (needed != 0) {
            if (needed > SIZE_MAX / sizeof(char16_t) - 1) {
                std::free(wide);
                throw EOutOfMemoryError(noMemory);
            }
            // The result goes to a variable of its own because a failed realloc returns null and
            // leaves the old block allocated, which must then still be freed.
            auto* bigger = static_cast<char16_t*>(std::realloc(wide, (needed + 1) * sizeof(char16_t)));
            if (!bigger) {
                std::free(wide);
                throw EOutOfMemoryError(noMemory);
            }
            wide = bigger;
            room = needed;
            got = KyCodePage::multiByteToWideChar(codePage, mbFlags, bytes, count, wide, room);
        }
    }
    if (got == 0) {
        // Unsupported code page or bytes that do not convert: keep the bytes, read as ANSI.
        std::free(wide);
        setStringAndStringLength(bytes, count);
        return -1;
    }
    wide[got] = 0;
    if (flags & 1) {
        // append copies the characters, so the block is freed here; the other branch hands the
        // block itself over and must not free it.
        append(wide, static_cast<long long>(got));
        std::free(wide);
    } else {
        if (room > got) {
            // Give back the slack; the larger block stays valid when that fails.
            if (auto* exact = static_cast<char16_t*>(std::realloc(wide, (got + 1) * sizeof(char16_t)))) wide = exact;
        }
        setString3_WithMallocString(wide, static_cast<long long>(got));
    }
    return static_cast<long long>(length);
}

// The result points into cache, or to a literal for empty text, which leaves cache as it was. It
// stays valid until a later call with the same cache replaces the array or the cache is destroyed.
const char* StrStore::getStringA(std::unique_ptr<char[]>& cache, unsigned int codePage) const
{
    if (!buffer || length == 0) return "";
    size_t size = 0;
    std::unique_ptr<char[]> fresh(encodeForCache(buffer, length, codePage, 1, size));
    // With unchanged bytes the old array is kept, so pointers handed out earlier remain usable.
    if (cache && std::strcmp(cache.get(), fresh.get()) == 0) return cache.get();
    cache = std::move(fresh);
    return cache.get();
}

// Same scheme with a raw pointer: cache must be null or an array from new[], because it is
// released with delete[] here, and the caller has to delete[] the last one.
const char* StrStore::getStringA_Old(const char*& cache, unsigned int codePage) const
{
    if (!buffer || length == 0) return "";
    size_t size = 0;
    char* fresh = encodeForCache(buffer, length, codePage, 0, size);
    if (cache && std::strcmp(cache, fresh) == 0) {
        delete[] fresh;
        return cache;
    }
    delete[] cache;
    cache = fresh;
    return cache;
}

codepage_t StrStore::getCodePageFromString(const char16_t* name)
{
    return KyCharset::getCodePageFromString(name);
}

const char16_t* StrStore::getCodePageName(codepage_t codePage)
{
    return KyCharset::getCodePageName(codePage);
}

// Takes the value after "charset=" in text: "text/html; charset=utf-8; a=b" leaves "utf-8" in this
// object. Without the key or a value, the text is emptied.
void StrStore::getCharset(const char16_t* text)
{
    const long long at = text ? KyStuff::getStringStartIndexNoCase(text, u"charset=") : -1;
    if (at < 0) {
        reset();
        return;
    }
    const char16_t* start = text + at + 8;
    const char16_t* end = start;
    while (*end && (KyWide::isAlpha(*end) || KyWide::isDigit(*end) || *end == u'-')) ++end;
    if (end == start) {
        reset();
        return;
    }
    // text may be this object's own text: the copy handles that.
    setStringAndStringLength_NoTerminatingNull(start, static_cast<size_t>(end - start));
}

void StrStore::swapBytes(char16_t* text, size_t count)
{
    if (!text) return;
    // 0x1234 gives 0x12 | 0x123400 after promotion to int, and the cast drops what lies above 16
    // bits, leaving 0x3412. A second call restores the text.
    for (size_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>((text[i] >> 8) | (text[i] << 8));
}

// ---------------------------------------------------------------- numbers

void StrStore::appendHex(unsigned int value)
{
    char16_t text[16];
    // Pads to at least four digits: 0x1F gives 001F, while 0x12345 gives 12345.
    const size_t n = KyWide::formatTo(text, 16, u"%04X", value);
    append(text, static_cast<long long>(n < 16 ? n : 15));
}

bool StrStore::appendHexEx(unsigned long long value, const char16_t* format)
{
    Width width = Width::Int32;
    if (!checkNumberFormat(format, false, width)) return false;
    char16_t text[128];
    size_t n;
    // A variadic call must pass the type the format reads, so the value is narrowed to match the
    // modifier: with "%X", 0x100000005 is printed as 5.
    switch (width) {
    case Width::Int64: n = KyWide::formatTo(text, 128, format, value); break;
    case Width::Size: n = KyWide::formatTo(text, 128, format, static_cast<size_t>(value)); break;
    default: n = KyWide::formatTo(text, 128, format, static_cast<unsigned int>(value)); break;
    }
    append(text, static_cast<long long>(n < 128 ? n : 127));
    return true;
}

// Keeps at most 63 characters, while the overload with reason stores the whole string from
// KyWide::format: under "%f", 1e100 has 108 characters. A refused format leaves the text unchanged
// in both.
bool StrStore::setStringToFloat(double value, const char16_t* format)
{
    Width width = Width::Int32;
    if (!checkNumberFormat(format, true, width)) return false;
    char16_t text[64];
    const size_t n = width == Width::LongDouble
                         ? KyWide::formatTo(text, 64, format, static_cast<long double>(value))
                         : KyWide::formatTo(text, 64, format, value);
    setStringAndStringLength(text, static_cast<long long>(n < 64 ? n : 63));
    return true;
}

bool StrStore::setStringToFloat(double value, const char16_t* format, StrStore& reason)
{
    Width width = Width::Int32;
    const char16_t* why = nullptr;
    if (!checkNumberFormat(format, true, width, &why)) {
        reason.setString(why);
        return false;
    }
    const std::u16string text = width == Width::LongDouble ? KyWide::format(format, static_cast<long double>(value))
                                                           : KyWide::format(format, value);
    setStringAndStringLength(text.data(), static_cast<long long>(text.size()));
    return true;
}

// ---------------------------------------------------------------- case

long long StrStore::convertToUpperEx()
{
    if (!buffer || length == 0) return 0;
    // The count is taken first, because upperInPlace overwrites the characters it is based on.
    long long count = 0;
    for (size_t i = 0; i < length; ++i)
        if (KyWide::isLower(buffer[i])) ++count;
    KyWide::upperInPlace(buffer, length);
    return count;
}

long long StrStore::convertToLowerEx()
{
    if (!buffer || length == 0) return 0;
    long long count = 0;
    for (size_t i = 0; i < length; ++i)
        if (KyWide::isUpper(buffer[i])) ++count;
    KyWide::lowerInPlace(buffer, length);
    return count;
}

// Returns how many characters changed value; "aB1" becomes "Ab1" and gives 2.
long long StrStore::convertToInvertedEx()
{
    if (!buffer || length == 0) return 0;
    long long count = 0;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = buffer[i];
        char16_t swapped = c;
        if (KyWide::isUpper(c)) swapped = KyWide::toLower(c);
        else if (KyWide::isLower(c)) swapped = KyWide::toUpper(c);
        if (swapped != c) {
            buffer[i] = swapped;
            ++count;
        }
    }
    return count;
}

StrStore& StrStore::capitalize(unsigned int flags)
{
    if (!buffer || length == 0) return *this;
    // With flag 1 just the first character is considered, so "(abc" stays as it is; without it the
    // first letter anywhere is raised, giving "(Abc".
    if (flags & 1) {
        if (KyWide::isAlpha(buffer[0])) buffer[0] = KyWide::toUpper(buffer[0]);
        return *this;
    }
    for (size_t i = 0; i < length; ++i) {
        if (KyWide::isAlpha(buffer[i])) {
            buffer[i] = KyWide::toUpper(buffer[i]);
            break;
        }
    }
    return *this;
}

StrStore& StrStore::capitalizeEachWord()
{
    if (!buffer || length == 0) return *this;
    size_t i = 0;
    while (i < length) {
        while (i < length && KyWide::isSpace(buffer[i])) ++i;
        if (i >= length) break;
        // A word that does not begin with a letter is left entirely alone: "hELLO 3Com" becomes
        // "Hello 3Com", the capital in "Com" surviving because letterFirst is false.
        const bool letterFirst = KyWide::isAlpha(buffer[i]);
        if (letterFirst) buffer[i] = KyWide::toUpper(buffer[i]);
        for (++i; i < length && !KyWide::isSpace(buffer[i]); ++i)
            if (letterFirst && KyWide::isAlpha(buffer[i])) buffer[i] = KyWide::toLower(buffer[i]);
    }
    return *this;
}

// ---------------------------------------------------------------- prepending

void StrStore::prepend(const char16_t* text)
{
    if (!text) return;
    prependText(*this, text, false);
}

void StrStore::prepend_WithSpace(const char16_t* text)
{
    if (!text) return;
    const size_t add = KyWide::len(text);
    // The space goes in when old text exists that does not begin with whitespace and text does not
    // end with it. An empty text still brings the space: "" before "abc" gives " abc".
    const bool space = length != 0 && buffer && !KyWide::isSpaceHTML5(buffer[0]) &&
                       (add == 0 || !KyWide::isSpaceHTML5(text[add - 1]));
    prependText(*this, text, space);
}

// ---------------------------------------------------------------- sorting

int StrStore::sortFunction1NoCase(const void* a, const void* b)
{
    // a and b point at the StrStore objects themselves, unlike in the two Qsort comparers below,
    // which get pointers to array slots. A null sorts as empty text.
    const char16_t* x = a ? static_cast<const StrStore*>(a)->c_str() : u"";
    const char16_t* y = b ? static_cast<const StrStore*>(b)->c_str() : u"";
    return KyWide::icmp(x, y);
}

namespace {

// The array holds pointers, so qsort passes pointers to pointers. The two wrappers below exist
// because a qsort callback cannot take the direction as an extra argument.
int compareCounted(const void* a, const void* b, bool descending)
{
    const StrStore_WithCounter* x = *static_cast<StrStore_WithCounter* const*>(a);
    const StrStore_WithCounter* y = *static_cast<StrStore_WithCounter* const*>(b);
    // Null entries come first in both directions, and two nulls are equal.
    if (!x || !y) return x == y ? 0 : (!x ? -1 : 1);
    if (x->counter != y->counter) {
        const bool less = x->counter < y->counter;
        // For counters 2 and 5, less is true: ascending gives -1, descending 1.
        return (less != descending) ? -1 : 1;
    }
    // Equal counters fall back to the text, which runs upward without regard to case in both
    // directions.
    return KyWide::icmp(x->c_str(), y->c_str());
}

}  // namespace

int StrStore_WithCounter::sortFunctionCountQsort(const void* a, const void* b)
{
    return compareCounted(a, b, false);
}

int StrStore_WithCounter::sortFunctionCountDescendingQsort(const void* a, const void* b)
{
    return compareCounted(a, b, true);
}

// ---------------------------------------------------------------- lists of texts

const char16_t* StrStore::getStringInArrayNoCase(const char16_t* text, const char16_t** list)
{
    // The list ends at a null pointer or at an empty string, so entries behind an empty one are
    // not looked at. The result is the list's own pointer, not text.
    if (!text || !list) return nullptr;
    for (size_t i = 0; list[i] && *list[i]; ++i)
        if (KyWide::icmp(list[i], text) == 0) return list[i];
    return nullptr;
}

bool StrStore::isArrayStringStartWithStringNoCase(const char16_t* text, const char16_t** list)
{
    if (!text || !list) return false;
    for (size_t i = 0; list[i] && *list[i]; ++i)
        if (KyWide::nicmp(text, list[i], KyWide::len(list[i])) == 0) return true;
    return false;
}

long long StrStore::isArrayStringContainedInString(const char16_t* text, const char16_t** list, unsigned int flags)
{
    // Flag 2 asks for a position: the index of the first entry found in text, -1 for none and -2
    // for a missing list. Otherwise the answer is 1 or 0.
    const bool position = (flags & 2) != 0;
    if (!list) return position ? -2 : 0;
    if (text) {
        const unsigned int searchFlags = (flags & 1) ? 2 : 0;
        for (size_t i = 0; list[i] && *list[i]; ++i)
            if (KyStuff::getStringStartIndexEx(text, list[i], searchFlags) >= 0)
                return position ? static_cast<long long>(i) : 1;
    }
    return position ? -1 : 0;
}

// Finds item as a whole entry of a delimited text and returns its character index, or -1. Spaces
// next to the delimiter are not skipped: "b" is not found in "a, b".
long long StrStore::getStringIndexWithDelimNoCase(const char16_t* text, const char16_t* item, char16_t delimiter,
                                                  unsigned int flags)
{
    if (!text || !item || !*item) return -1;
    const size_t textLength = KyWide::len(text);
    const size_t itemLength = KyWide::len(item);
    size_t from = 0;
    while (from < textLength) {
        const long long found = (flags & 1) ? KyStuff::getStringStartIndexNoCaseS1UPPER(text + from, item)
                                            : KyStuff::getStringStartIndexNoCase(text + from, item);
        if (found < 0) return -1;
        // The hit is turned back into an index of the whole text, so the character before it is
        // judged there and not in the remaining part. In "abc,b" the "b" at 1 is rejected, from
        // becomes 3, and the next hit at offset 1 gives 4.
        const size_t at = from + static_cast<size_t>(found);
        const char16_t after = text[at + itemLength];
        if ((after == delimiter || after == 0) && (at == 0 || text[at - 1] == delimiter))
            return static_cast<long long>(at);
        // Go on behind the rejected occurrence and the character after it.
        from = at + itemLength + 1;
    }
    return -1;
}
