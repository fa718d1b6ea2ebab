/*
 * Searches, compares and cuts UTF-16 texts, with a few narrow-character twins. The free functions
 * work on NUL-terminated texts and report a missing match as -1, false or null; the list functions
 * walk entries in order, so the earliest matching entry decides. The StringBase members are mostly
 * thin layers over them that use the stored length where it saves work and read an absent buffer
 * as the empty text. Nothing is remembered between calls; the substring methods write to a
 * StrStore, and expand1 and expand2 hand out new arrays.
 */
#include "StringBase.h"

#include <cstring>
#include <string>

#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyWide.h"
#include "StrStore.h"

namespace KyStuff {

namespace {

bool isEmptyText(const char16_t* text)
{
    return !text || !*text;
}

// Changes only a to z, so any other byte, including those of multi-byte characters, passes through
// as it is.
char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Lower-case forms equal: the cheap first-character test before a full comparison.
bool sameLower(char16_t a, char16_t b)
{
    return a == b || KyWide::toLower(a) == KyWide::toLower(b);
}

}  // namespace

// =============================================================================================
// free search functions

long long getStringStartIndex(const char16_t* text, const char16_t* what, unsigned int flags)
{
    if (!text || !what)
        return -1;
    const size_t whatLength = KyWide::len(what);
    // Bit 2 tests one position only, the tail of text. An empty what matches there and yields the
    // text's length: 3 for "abc". Without this bit an empty what gives -1.
    if (flags & 2) {
        const size_t textLength = KyWide::len(text);
        if (whatLength > textLength)
            return -1;
        const char16_t* tail = text + textLength - whatLength;
        const bool found = (flags & 4) ? KyWide::icmp(tail, what) == 0 : KyWide::cmp(tail, what) == 0;
        return found ? static_cast<long long>(textLength - whatLength) : -1;
    }
    if (whatLength == 0)
        return -1;
    if (flags & 4) {
        for (size_t i = 0; text[i]; ++i) {
            if (sameLower(text[i], what[0]) && KyWide::nicmp(text + i, what, whatLength) == 0)
                return static_cast<long long>(i);
        }
        return -1;
    }
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] == what[0] && KyWide::ncmp(text + i, what, whatLength) == 0)
            return static_cast<long long>(i);
    }
    return -1;
}

// Here bit 2 asks for an exact comparison, while in getStringStartIndex the same bit means "only
// at the end"; flags must not be passed on from one to the other.
long long getStringStartIndexEx(const char16_t* text, const char16_t* what, unsigned int flags)
{
    if (isEmptyText(text) || isEmptyText(what))
        return -1;
    const size_t textLength = KyWide::len(text);
    const size_t whatLength = KyWide::len(what);
    if (whatLength > textLength)
        return -1;
    // Counts down from the last position where what still fits. For "abcab" and "ab" the first i
    // tried is 5 - 2 = 3, which matches. Testing before the decrement lets the unsigned i reach 0
    // without wrapping.
    for (size_t i = textLength - whatLength + 1; i-- > 0;) {
        const bool found = (flags & 2) ? KyWide::ncmp(text + i, what, whatLength) == 0
                                       : KyWide::nicmp(text + i, what, whatLength) == 0;
        if (found)
            return static_cast<long long>(i);
    }
    return -1;
}

long long getStringStartIndexCase(const char16_t* text, const char16_t* what, size_t start, size_t count)
{
    if (!text || isEmptyText(what))
        return -1;
    const size_t textLength = KyWide::len(text);
    // Keeps the loop below from starting behind the terminating NUL, where text[i] would read
    // foreign memory.
    if (start >= textLength)
        return -1;
    // A nonzero count replaces the length of what, so a smaller one compares just its first
    // characters: what "abc" with count 2 finds "ab".
    if (count == 0)
        count = KyWide::len(what);
    for (size_t i = start; text[i]; ++i) {
        if (text[i] == what[0] && KyWide::ncmp(text + i, what, count) == 0)
            return static_cast<long long>(i);
    }
    return -1;
}

long long getStringStartIndexCase(const char* text, const char* what, size_t start, size_t count)
{
    if (!text || !what || !*what)
        return -1;
    const size_t textLength = std::strlen(text);
    if (start >= textLength)
        return -1;
    if (count == 0)
        count = std::strlen(what);
    for (size_t i = start; text[i]; ++i) {
        // strncmp stops at the first difference, the NUL of text included, so a what that is
        // longer than the rest of text needs no bounds check.
        if (text[i] == what[0] && std::strncmp(text + i, what, count) == 0)
            return static_cast<long long>(i);
    }
    return -1;
}

long long getStringStartIndexNoCase(const char16_t* text, const char16_t* what)
{
    return getStringStartIndexNoCase(text, what, 0, 0);
}

long long getStringStartIndexNoCase(const char16_t* text, const char16_t* what, size_t start, size_t count)
{
    if (!text || isEmptyText(what))
        return -1;
    // With start 0 the length is not measured: the loop condition handles an empty text by itself.
    // A later start has to be checked against the end first.
    if (start > 0 && start >= KyWide::len(text))
        return -1;
    if (count == 0)
        count = KyWide::len(what);
    // Folding the first character of what once, outside the loop, makes most positions cost a
    // single character test before the full comparison.
    const char16_t first = KyWide::toUpper(what[0]);
    for (size_t i = start; text[i]; ++i) {
        if (KyWide::toUpper(text[i]) == first && KyWide::nicmp(text + i, what, count) == 0)
            return static_cast<long long>(i);
    }
    return -1;
}

long long getStringStartIndexNoCase(const char16_t* text, const StringBase& what, size_t start)
{
    // Has to stop a zero length here, since the function called below would take count 0 as
    // "measure what yourself".
    if (!what.buffer || what.length == 0)
        return -1;
    return getStringStartIndexNoCase(text, what.buffer, start, what.length);
}

long long getStringStartIndexNoCase(const char* text, const char* what)
{
    if (!text || !what || !*what)
        return -1;
    const size_t whatLength = std::strlen(what);
    const char first = asciiUpper(what[0]);
    for (size_t i = 0; text[i]; ++i) {
        if (asciiUpper(text[i]) == first && KyWide::nicmpA(text + i, what, whatLength) == 0)
            return static_cast<long long>(i);
    }
    return -1;
}

// Only what is folded for the first-character test; text is compared as it stands. "XAB" searched
// for "ab" gives 1, but in "xab" the lower-case a is passed over and the result is -1.
long long getStringStartIndexNoCaseS1UPPER(const char16_t* text, const char16_t* what)
{
    if (!text || isEmptyText(what))
        return -1;
    const size_t whatLength = KyWide::len(what);
    const char16_t first = KyWide::toUpper(what[0]);
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] == first && KyWide::nicmp(text + i, what, whatLength) == 0)
            return static_cast<long long>(i);
    }
    return -1;
}

namespace {
// Shared loop of beginsWithCase and beginsWithNoCase, which differ only in the comparison passed
// in. Unlike the list form of endsWithNoCase, it sets *index to -1 before anything else, so the
// caller reads a defined value after a failure too.
template <typename Compare>
bool beginsWith(const char16_t* text, const char16_t** list, long long* index, Compare compare)
{
    if (index)
        *index = -1;
    if (!text || !list)
        return false;
    for (size_t i = 0; list[i] && list[i][0]; ++i) {
        // Comparing just the entry's length is what makes this a prefix test. The first fitting
        // entry wins, so with "ab" listed before "abc" the text "abcd" reports "ab".
        if (compare(text, list[i], KyWide::len(list[i])) == 0) {
            if (index)
                *index = static_cast<long long>(i);
            return true;
        }
    }
    return false;
}
}  // namespace

bool beginsWithCase(const char16_t* text, const char16_t** list, long long* index)
{
    return beginsWith(text, list, index, KyWide::ncmp);
}

bool beginsWithNoCase(const char16_t* text, const char16_t** list, long long* index)
{
    return beginsWith(text, list, index, KyWide::nicmp);
}

bool endsWithCase(const char16_t* text, const char16_t* end)
{
    if (!text || !end)
        return false;
    const size_t textLength = KyWide::len(text);
    const size_t endLength = KyWide::len(end);
    // The length test must come first: with a longer end the subtraction would wrap and point
    // outside text.
    return endLength <= textLength && KyWide::cmp(text + textLength - endLength, end) == 0;
}

bool endsWithNoCase(const char16_t* text, const char16_t* end)
{
    if (!text || !end)
        return false;
    const size_t textLength = KyWide::len(text);
    const size_t endLength = KyWide::len(end);
    return endLength <= textLength && KyWide::icmp(text + textLength - endLength, end) == 0;
}

bool endsWithNoCase(const char16_t* text, const char16_t** list, long long* index)
{
    if (!text || !list)
        return false;
    for (size_t i = 0; list[i] && list[i][0]; ++i) {
        if (endsWithNoCase(text, list[i])) {
            if (index)
                *index = static_cast<long long>(i);
            return true;
        }
    }
    return false;
}

bool endsWithCharCase(const char16_t* text, char16_t c)
{
    if (isEmptyText(text))
        return false;
    return text[KyWide::len(text) - 1] == c;
}

long long getCharIndex(const char16_t* text, char16_t c, size_t start)
{
    if (!text || c == 0)
        return -1;
    // Walks from the beginning instead of jumping to start, so a start beyond the end simply finds
    // nothing and never reads behind the NUL.
    for (size_t i = 0; text[i]; ++i) {
        if (i >= start && text[i] == c)
            return static_cast<long long>(i);
    }
    return -1;
}

const char16_t* getCharPointer(const char16_t* text, char16_t c)
{
    return text ? KyWide::chr(text, c) : nullptr;
}

char16_t* getCharPointer(char16_t* text, char16_t c)
{
    // The cast only gives back the write access the caller's own pointer already had.
    return const_cast<char16_t*>(getCharPointer(static_cast<const char16_t*>(text), c));
}

const char16_t* getCharPointer_FromEnd(const char16_t* text, char16_t c)
{
    return text ? KyWide::rchr(text, c) : nullptr;
}

char16_t* getCharPointer_FromEnd(char16_t* text, char16_t c)
{
    return const_cast<char16_t*>(getCharPointer_FromEnd(static_cast<const char16_t*>(text), c));
}

size_t getCharCount(const char16_t* text, char16_t c)
{
    size_t count = 0;
    if (text && c) {
        // Adds 1 for each equal character, since a true comparison counts as 1. Looking for NUL
        // yields 0 because of the test above.
        for (; *text; ++text)
            count += *text == c;
    }
    return count;
}

// =============================================================================================
// lists of texts

bool matchCase(const char16_t* text, const char16_t** list)
{
    return getArrayIndexOfStringCase(text, list) >= 0;
}

bool isStringInArrayNoCase(const char16_t* text, const char16_t** list)
{
    return getArrayIndexOfStringNoCase(text, list) >= 0;
}

bool isStringInArrayNoCase(const char16_t* text, const char16_t** list, const char16_t*& matched)
{
    const long long i = getArrayIndexOfStringNoCase(text, list);
    // matched is written in both outcomes; on success it is the list's own pointer, not a copy,
    // and lives as long as the list does.
    matched = i >= 0 ? list[i] : nullptr;
    return i >= 0;
}

bool isStringInArrayNoCase(const StringBase& text, const char16_t** list)
{
    return text.buffer && isStringInArrayNoCase(text.buffer, list);
}

bool isStringInArrayNoCase(size_t& index, const char16_t* text, const char16_t** list)
{
    index = 0;
    if (!list)
        return false;
    // A null text still walks to the end, so index holds the number of entries in that case as
    // well; a null list gives 0.
    for (; list[index] && list[index][0]; ++index) {
        if (text && KyWide::icmp(text, list[index]) == 0)
            return true;
    }
    return false;
}

bool isStringInArrayNoCaseEx(const char16_t* text, const char16_t** list)
{
    if (!text || !list)
        return false;
    // An empty entry does not end this list, so an empty text can match one. The lists that end
    // with an empty text can never match it.
    for (size_t i = 0; list[i]; ++i) {
        if (KyWide::icmp(text, list[i]) == 0)
            return true;
    }
    return false;
}

long long getArrayIndexOfStringCase(const char16_t* text, const char16_t** list)
{
    if (!text || !list)
        return -1;
    for (size_t i = 0; list[i] && list[i][0]; ++i) {
        if (KyWide::cmp(text, list[i]) == 0)
            return static_cast<long long>(i);
    }
    return -1;
}

long long getArrayIndexOfStringNoCase(const char16_t* text, const char16_t** list)
{
    if (!text || !list)
        return -1;
    // The end test precedes the comparison, so an empty text yields -1 even though the closing
    // entry equals it.
    for (size_t i = 0; list[i] && list[i][0]; ++i) {
        if (KyWide::icmp(text, list[i]) == 0)
            return static_cast<long long>(i);
    }
    return -1;
}

long long getStringListIndex(const StrStore& item, const StrStore& list, unsigned int flags)
{
    if (!(flags & 1) || item.length == 0)
        return -1;
    // Framing both with commas makes only whole entries match.
    StrStore framedList(0, list.length + 3);
    framedList << u',' << list << u',';
    StrStore framedItem(0, item.length + 3);
    framedItem << u',' << item << u',';
    // The offset of the leading comma in the framed list equals the offset of the item in the
    // plain list. For item "cd" in "ab,cd" the search finds ",cd," in ",ab,cd," at 3, which is
    // where "cd" starts in "ab,cd". A blank after a comma belongs to the entry and prevents a
    // match.
    return getStringStartIndexNoCase(framedList.c_str(), framedItem.c_str());
}

char16_t* expand1(const char16_t* text, size_t size)
{
    // size + 1 would wrap to 0 here and leave no room even for the NUL.
    if (size == SIZE_MAX)
        throw EOutOfMemoryError(u"KyStuff::expand1()");
    // The trailing parentheses zero the array, so a null text gives an empty, terminated result.
    char16_t* out = new char16_t[size + 1]();
    if (text)
        KyWide::copy(out, size + 1, text);
    return out;
}

char16_t* expand2(const char16_t* text, size_t count)
{
    if (count == SIZE_MAX)
        throw EOutOfMemoryError(u"KyStuff::expand2()");
    char16_t* out = new char16_t[count + 1]();
    // Testing i against count before reading text[i] allows a text without a NUL, as long as count
    // characters can be read. The zeroed array supplies the terminator wherever the copy stops.
    for (size_t i = 0; text && i < count && text[i]; ++i)
        out[i] = text[i];
    return out;
}

bool containsAlpha(const char16_t* text)
{
    for (; text && *text; ++text) {
        if (KyWide::isAlpha(*text))
            return true;
    }
    return false;
}

bool containsDigits(const char16_t* text)
{
    for (; text && *text; ++text) {
        if (*text >= u'0' && *text <= u'9')
            return true;
    }
    return false;
}

// =============================================================================================
// StringBase members

bool StringBase::matchNoCase(const StringBase* other) const
{
    try {
        // Different lengths settle the answer without looking at the characters.
        if (!other || other->length != length)
            return false;
        if (length == 0)
            return true;
        return KyWide::icmp(c_str(), other->c_str()) == 0;
    } catch (const Exception& e) {
        // This call must not return: after it the function would run off its end without a value.
        // The same holds for the other matchNoCase handlers.
        kyRethrowWrapped(KyErr::MatchNoCasePointer, e);
    }
}

bool StringBase::matchNoCase(const StringBase& other) const
{
    try {
        if (other.length != length)
            return false;
        if (length == 0)
            return true;
        return KyWide::icmp(c_str(), other.c_str()) == 0;
    } catch (const Exception& e) {
        kyRethrowWrapped(KyErr::MatchNoCaseString, e);
    }
}

bool StringBase::matchNoCase(const char16_t* text) const
{
    try {
        return text && KyWide::icmp(c_str(), text) == 0;
    } catch (const Exception& e) {
        kyRethrowWrapped(KyErr::MatchNoCaseText, e);
    }
}

bool StringBase::matchNoCase(const char16_t** list) const
{
    try {
        return isStringInArrayNoCase(c_str(), list);
    } catch (const Exception& e) {
        kyRethrowWrapped(KyErr::MatchNoCaseList, e);
    }
}

// Trims this text only, not the argument, and leaves the object unchanged. For "  ab " first
// becomes 2 and last 4, so "ab" is compared. A text of white space alone shrinks to the empty text
// and matches only "".
bool StringBase::matchNoCase_WithTrim(const char16_t* text) const
{
    if (!text)
        return false;
    const char16_t* s = c_str();
    size_t first = 0;
    size_t last = length;
    while (first < last && KyWide::isSpace(s[first]))
        ++first;
    while (last > first && KyWide::isSpace(s[last - 1]))
        --last;
    // A copy is needed because icmp wants a terminated text, and the kept part may be followed by
    // white space instead of a NUL.
    const std::u16string trimmed(s + first, last - first);
    return KyWide::icmp(trimmed.c_str(), text) == 0;
}

bool StringBase::match(const char16_t* text, bool caseSensitive, const char16_t** matched) const
{
    if (!text)
        return false;
    const bool equal = caseSensitive ? KyWide::cmp(c_str(), text) == 0 : KyWide::icmp(c_str(), text) == 0;
    // *matched keeps its old value on a mismatch, so a caller can try several texts in a row with
    // one variable.
    if (equal && matched)
        *matched = text;
    return equal;
}

// Only a '*' at the first or last place is a wildcard; one in between is compared as an ordinary
// character. Without such a star the pattern is looked for anywhere in the text, unless bit 2
// demands the whole text.
bool StringBase::matchWW_WithLength(const char16_t* pattern, size_t patternLength, unsigned int flags) const
{
    const bool exact = (flags & 1) != 0;
    if (pattern && patternLength == 0)
        patternLength = KyWide::len(pattern);
    // A null or empty pattern matches the empty text only.
    if (!pattern || patternLength == 0)
        return length == 0;
    if (patternLength == 1 && pattern[0] == u'*')
        return true;

    const bool starStart = pattern[0] == u'*';
    const bool starEnd = pattern[patternLength - 1] == u'*';
    if (starStart || starEnd) {
        const size_t from = starStart ? 1 : 0;
        const size_t to = starEnd ? patternLength - 1 : patternLength;
        // Nothing is left between the stars, as in "**" where from and to are both 1, so any text
        // fits.
        if (to <= from)
            return true;
        const std::u16string middle(pattern + from, to - from);
        // The last occurrence is what a leading star needs: "*ab" on "abab" finds 2, and 2 + 2
        // equals the length 4. The first occurrence, 0, would wrongly miss the match.
        const long long last = getStringStartIndexEx(c_str(), middle.c_str(), exact ? 2 : 0);
        if (last < 0)
            return false;
        if (starStart && starEnd)
            return true;
        if (starStart)
            return static_cast<size_t>(last) + middle.size() == length;
        // Begins with the middle.
        return exact ? KyWide::ncmp(c_str(), middle.c_str(), middle.size()) == 0
                     : KyWide::nicmp(c_str(), middle.c_str(), middle.size()) == 0;
    }

    if (flags & 2) {
        if (length != patternLength)
            return false;
        return exact ? KyWide::ncmp(c_str(), pattern, patternLength) == 0
                     : KyWide::nicmp(c_str(), pattern, patternLength) == 0;
    }
    if (!buffer)
        return false;
    return exact ? getStringStartIndexCase(buffer, pattern, 0, patternLength) >= 0
                 : KyStuff::getStringStartIndexNoCase(buffer, pattern, 0, patternLength) >= 0;
}

bool StringBase::containsChar(char16_t c) const
{
    return c != 0 && getCharIndex(buffer, c, 0) >= 0;
}

bool StringBase::containsCharCase(char16_t c1, char16_t c2) const
{
    for (const char16_t* p = c_str(); *p; ++p) {
        if (*p == c1 || *p == c2)
            return true;
    }
    return false;
}

bool StringBase::containsUpper() const
{
    // Only A to Z count; upper-case letters outside ASCII are not noticed.
    for (const char16_t* p = c_str(); *p; ++p) {
        if (*p >= u'A' && *p <= u'Z')
            return true;
    }
    return false;
}

bool StringBase::containsNoCase(const char16_t** list) const
{
    if (!list || !buffer)
        return false;
    for (size_t i = 0; list[i] && list[i][0]; ++i) {
        if (KyStuff::getStringStartIndex(buffer, list[i], KyStuff::StringBase::IndexIgnoreCase) >= 0) return true;
    }
    return false;
}

bool StringBase::endsWithCase(const char16_t* text) const
{
    if (!text)
        return false;
    const size_t n = KyWide::len(text);
    // The n == 0 test keeps an absent buffer out of the pointer arithmetic; with n above 0 and not
    // beyond length there are characters to compare.
    return n <= length && (n == 0 || KyWide::ncmp(buffer + length - n, text, n) == 0);
}

bool StringBase::endsWithNoCase(const char16_t* text) const
{
    if (!text)
        return false;
    const size_t n = KyWide::len(text);
    return n <= length && (n == 0 || KyWide::nicmp(buffer + length - n, text, n) == 0);
}

long long StringBase::getCharIndex_FromEnd(char16_t c) const
{
    // Goes by length, so an empty string never touches its possibly null buffer.
    for (size_t i = length; i-- > 0;) {
        if (buffer[i] == c)
            return static_cast<long long>(i);
    }
    return -1;
}

long long StringBase::getStringStartIndex(const char16_t* what, unsigned int flags) const
{
    return KyStuff::getStringStartIndex(c_str(), what, flags);
}

long long StringBase::getStringStartIndexNoCase(const char16_t** list, size_t start) const
{
    if (!buffer || !list || isEmptyText(list[0]) || start > length)
        return -1;
    // The order of the list decides, not the position in the text: for "b a" with the entries "a"
    // and "b" the result is 2, not 0.
    for (size_t i = 0; list[i] && list[i][0]; ++i) {
        const long long found = KyStuff::getStringStartIndexNoCase(buffer, list[i], start, 0);
        if (found >= 0)
            return found;
    }
    return -1;
}

bool StringBase::isSchemaOrg() const
{
    static const char16_t* const bases[] = {u"http://schema.org/", u"https://schema.org/", u""};
    // Compares case-sensitively, so a prefix written with capitals is not recognised. The cast
    // only satisfies the parameter type; beginsWith does not write to the list.
    return buffer && beginsWithCase(buffer, const_cast<const char16_t**>(bases), nullptr);
}

// Both ends are inclusive: 1 to 3 of "abcdef" gives "bcd". A negative or too large end means the
// last character, and a negative start means 0. An empty text makes end -1, which falls into the
// start > end case and empties out.
void StringBase::getMidString(StrStore& out, long long start, long long end) const
{
    if (end < 0 || end >= static_cast<long long>(length))
        end = static_cast<long long>(length) - 1;
    if (start < 0)
        start = 0;
    if (!buffer || start > end) {
        out.reset();
        return;
    }
    size_t count = static_cast<size_t>(end - start) + 1;
    const char16_t* from = buffer + start;
    // Drops NULs at the end of the cut, so the stored length does not count terminators as text.
    while (count > 0 && from[count - 1] == 0)
        --count;
    if (&out == this) {
        // Source and target overlap in the same buffer, hence memmove. The result is never longer
        // than the present text, so it fits along with its NUL.
        std::memmove(out.buffer, from, count * sizeof(char16_t));
        out.buffer[count] = 0;
        out.length = count;
        return;
    }
    out.setStringAndStringLength(from, static_cast<long long>(count));
}

namespace {
// lineEnds 2: CRLF, CR and LF each become one space; 1: CR and LF are removed.
void applyLineEnds(StrStore& s, int lineEnds)
{
    if ((lineEnds != 1 && lineEnds != 2) || !s.buffer)
        return;
    // Reads at r and writes at w in the same buffer. Since w never passes r, no unread character
    // is overwritten. With lineEnds 2, "a", CR, LF, "b" becomes "a b" and the length falls from 4
    // to 3; with 1 it becomes "ab".
    size_t w = 0;
    for (size_t r = 0; r < s.length; ++r) {
        const char16_t c = s.buffer[r];
        if (c == u'\r' || c == u'\n') {
            if (lineEnds == 2) {
                // Skips the LF of a pair, which would otherwise produce a second space. LF
                // followed by CR is not a pair and gives two.
                if (c == u'\r' && r + 1 < s.length && s.buffer[r + 1] == u'\n')
                    ++r;
                s.buffer[w++] = u' ';
            }
            continue;
        }
        s.buffer[w++] = c;
    }
    s.length = w;
    s.buffer[w] = 0;
}
}  // namespace

void StringBase::getMidString_WithLength(StrStore& out, long long start, long long count, int lineEnds) const
{
    if (&out == this) {
        // The steps below empty out before reading buffer, which would destroy the source when
        // both are one object. The part is therefore built in a separate store and moved in; the
        // inner call sees a different out and does not recurse again.
        if (start != 0) {
            StrStore result(0, 0, 0);
            getMidString_WithLength(result, start, count, lineEnds);
            out = std::move(result);
        } else if (count >= 0 && static_cast<size_t>(count) < length) {
            out.length = static_cast<size_t>(count);
            out.buffer[out.length] = 0;
        }
        return;
    }
    // Emptying first means that each early return below leaves an empty result.
    out.reset();
    if (start < 0) {
        // A negative start uses up part of count: start -2 with count 5 leaves 3 characters from
        // 0. A negative count means "to the end" and must not be reduced.
        if (count >= 0) {
            count += start;
            // Start -5 with count 3 gives -2; going on with it would be read as "to the end" and
            // return the whole text.
            if (count < 0)
                return;
        }
        start = 0;
    }
    if (!buffer || static_cast<size_t>(start) >= length)
        return;
    const size_t remain = length - static_cast<size_t>(start);
    // The sign is tested before the cast, as a negative count turned into size_t would be a huge
    // number. Counts beyond the remaining characters are cut to them.
    size_t n = (count < 0 || static_cast<size_t>(count) > remain) ? remain : static_cast<size_t>(count);
    const char16_t* from = buffer + start;
    while (n > 0 && from[n - 1] == 0)
        --n;
    out.append(from, static_cast<long long>(n), false);
    // Runs after the cut, so count refers to source characters: a CRLF uses up two of them even
    // when it ends as one space.
    applyLineEnds(out, lineEnds);
}

}  // namespace KyStuff
