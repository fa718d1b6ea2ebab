// Editing members of StrStore that change the text in place: trimming, cutting, quotes, character
// removal, replacing, collapsing white space and inserting. Where a result is built in a new buffer,
// the capacity it gets is part of the contract (later appends depend on it).
#include "StrStore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KyWide.h"

namespace {

const char16_t* const SizedBufferMessage = u"StrStore::StrStore(int, size_t)";
const char16_t* const TextCopyMessage = u"StrStore::StrStore(const wchar_t *)";
const char16_t* const RangeCopyMessage = u"StrStore::StrStore(const wchar_t *start, const wchar_t *end, flags_t)";

// Gives `target` an empty buffer of exactly `capacity` characters (target must hold none).
void allocateEmpty(StrStore& target, size_t capacity, const char16_t* message)
{
    // Zero would leave no room for the terminator written below, and a count above the limit would
    // wrap in the multiplication and yield a buffer that is too small.
    if (capacity == 0 || capacity > SIZE_MAX / sizeof(char16_t))
        throw EOutOfMemoryError(message);
    auto* p = static_cast<char16_t*>(std::malloc(capacity * sizeof(char16_t)));
    if (!p)
        throw EOutOfMemoryError(message);
    p[0] = 0;
    target.buffer = p;
    target.length = 0;
    target.capacity = capacity;
}

// A new buffer of `capacity` characters holding the `count` characters at `text`; NULs inside
// them are kept as they are.
StrStore copyInto(const char16_t* text, size_t count, size_t capacity, const char16_t* message)
{
    // The capacity must be at least count + 1, since the terminator goes to index count. The
    // characters are copied before the caller assigns the result, so text may point into the very
    // object that is about to be replaced.
    StrStore out(0, 0, 0);
    allocateEmpty(out, capacity, message);
    if (count)
        std::memcpy(out.buffer, text, count * sizeof(char16_t));
    out.buffer[count] = 0;
    out.length = count;
    return out;
}

// Gives short results the default capacity; longer ones get just what they need.
size_t atLeastDefault(size_t need)
{
    return need > StrStore::DefaultCapacity ? need : StrStore::DefaultCapacity;
}

bool isSpaceOrTab(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isQuote(char16_t c)
{
    return c == u'"' || c == u'\'';
}

bool inLatinLetterRange(char16_t c)
{
    return c >= 0x00C0 && c <= 0x017F;
}

// Case-insensitive test of `n` characters; the first character is compared through upper case
// first, which rejects most positions cheaply.
bool matchesNoCaseAt(const char16_t* at, const char16_t* what, size_t n)
{
    return KyWide::toUpper(*at) == KyWide::toUpper(*what) && KyWide::nicmp(at, what, n) == 0;
}

bool sameUnitsAt(const char16_t* at, const char16_t* what, size_t n, bool caseSensitive)
{
    // The caller must make sure that n characters remain at this position. The first unit is
    // checked before memcmp, which settles most positions without a call.
    if (caseSensitive)
        return *at == *what && std::memcmp(at, what, n * sizeof(char16_t)) == 0;
    return KyWide::nicmp(at, what, n) == 0;
}

// Appends `count` characters, also when they begin with an embedded NUL (which append() skips).
void appendRaw(StrStore& out, const char16_t* text, size_t count)
{
    if (count == 0)
        return;
    if (*text) {
        out.append(text, static_cast<long long>(count));
        return;
    }
    // Rare: place the characters by hand after making room through append().
    const size_t at = out.length;
    // The blanks are placeholders: appendChars grows the buffer and moves the length, and the copy
    // below then overwrites them with the real characters.
    out.appendChars(u' ', static_cast<int>(count > INT32_MAX ? INT32_MAX : count));
    std::memcpy(out.buffer + at, text, (out.length - at) * sizeof(char16_t));
}

// Shared body of replaceString and replaceStringEx.
long long replaceFrom(StrStore& s, const char16_t* find, size_t findLength, const char16_t* replacement,
                      size_t replacementLength, bool caseSensitive, size_t startIndex, unsigned int flags)
{
    // The test of findLength against the length must come before the subtraction below, which
    // would otherwise wrap around.
    if (findLength == 0 || s.length == 0 || startIndex >= s.length || findLength > s.length)
        return 0;
    const char16_t* text = s.buffer;
    const size_t last = s.length - findLength;   // last position where find can start
    StrStore result(0, 0, 0);
    size_t copiedUpTo = 0;
    long long count = 0;
    size_t i = startIndex;
    while (i <= last) {
        if (!sameUnitsAt(text + i, find, findLength, caseSensitive)) {
            ++i;
            continue;
        }
        if (count == 0) {
            // The first buffer has room for exactly one replacement. Changing "abc" to "xy" in
            // "abcabc" gives 6 - 3 + 2 + 1 = 6 characters; further replacements that need more
            // grow it through append. Flag 0x04 keeps it from being smaller than the present
            // buffer. Without a match nothing is allocated.
            size_t room = addChecked(s.length - findLength, replacementLength, SizedBufferMessage);
            room = addChecked(room, 1, SizedBufferMessage);
            if ((flags & 0x04) && room < s.capacity)
                room = s.capacity;
            allocateEmpty(result, room, SizedBufferMessage);
        }
        appendRaw(result, text + copiedUpTo, i - copiedUpTo);
        appendRaw(result, replacement, replacementLength);
        // Going on behind the match keeps matches from overlapping: "aa" is found once in "aaa",
        // and the last "a" is copied with the tail. Inserted text is not searched, because the
        // scan runs over the old buffer.
        i += findLength;
        copiedUpTo = i;
        ++count;
        // Flag 0x01 stops after the first replacement, flag 0x02 after the second.
        if ((flags & 0x01) || ((flags & 0x02) && count == 2))
            break;
    }
    if (count == 0)
        return 0;
    appendRaw(result, text + copiedUpTo, s.length - copiedUpTo);
    // The old buffer has to live until this point, since text points into it.
    s = std::move(result);
    return count;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// trimming

bool KyStuff::StringBase::chopAux(ChopType type, const char16_t*& first, const char16_t*& last,
                                  bool (*isWhite)(char16_t)) const
{
    // For an empty text both pointers stand on the terminator, so a caller must check the result
    // before using last as an inclusive end.
    first = last = c_str();
    if (length == 0)
        return false;
    const char16_t* const end = buffer + length;
    first = buffer;
    while (first < end && isWhite(*first))
        ++first;
    last = end - 1;
    // The start has been skipped already, whatever the type; each type other than ChopStart trims
    // the end as well. In "  ab " first moves to index 2, while last stays at 4 for ChopStart and
    // otherwise moves back to 3.
    if (type == ChopStart) {
        if (first == buffer)
            return false;
    } else {
        // With white space only, first stands on the terminator and last stays where it is.
        while (last > first && isWhite(*last))
            --last;
    }
    // True means that at least one end has moved.
    return !(first == buffer && last == end - 1);
}

bool KyStuff::StringBase::chopSpacesAux(ChopType type, const char16_t*& first, const char16_t*& last) const
{
    return chopAux(type, first, last, KyWide::isSpace);
}

void StrStore::rtrim()
{
    size_t n = length;
    while (n > 0 && KyWide::isSpace(buffer[n - 1]))
        --n;
    // Skipping the call when nothing changes also keeps endAt away from an empty text, which may
    // have no buffer.
    if (n != length)
        endAt(n);
}

void StrStore::chopSpaces(ChopType type)
{
    const char16_t* first;
    const char16_t* last;
    if (!chopSpacesAux(type, first, last))
        return;
    // With white space only, first is on the terminator. Cutting in place keeps the existing
    // buffer instead of building a new one for nothing.
    if (first == buffer + length) {   // white space only
        endAt(0);
        return;
    }
    // last is the final character kept, hence the + 1. A cut at the end alone is done in place; a
    // cut at the start copies into a new buffer of the same capacity as before.
    const size_t count = static_cast<size_t>(last - first) + 1;
    if (first == buffer) {
        endAt(count);
        return;
    }
    *this = copyInto(first, count, capacity, SizedBufferMessage);
}

bool StrStore::trim_SpacesAndTabs(ChopType type)
{
    if (length == 0)
        return false;
    size_t start = 0;
    while (start < length && isSpaceOrTab(buffer[start]))
        ++start;
    size_t end = length;
    if (type != ChopStart) {
        // Stopping at start keeps end from passing it when the text is blank throughout; count is
        // then 0.
        while (end > start && isSpaceOrTab(buffer[end - 1]))
            --end;
    }
    if (start == 0 && end == length)
        return false;
    if (start == 0) {
        endAt(end);
        return true;
    }
    // Unlike chopSpaces, the new buffer holds just the result and its terminator: a tab followed
    // by "ab " gives start 1, end 3, count 2 and capacity 3.
    const size_t count = end - start;
    *this = copyInto(buffer + start, count, addChecked(count, 1, RangeCopyMessage), RangeCopyMessage);
    return true;
}

void StrStore::rtrim_SpacesAndTabs()
{
    size_t n = length;
    while (n > 0 && isSpaceOrTab(buffer[n - 1]))
        --n;
    if (n != length)
        endAt(n);
}

// ---------------------------------------------------------------------------------------------
// cutting

int StrStore::chopIfExists(char16_t c)
{
    // At most one character is cut, so "50%%" becomes "50%". The return value is the number of
    // characters removed.
    if (length == 0 || buffer[length - 1] != c)
        return 0;
    endAt(length - 1);
    return 1;
}

unsigned long long StrStore::chopIfExists(const char16_t* suffix)
{
    return static_cast<unsigned long long>(chopIfExists_WithLength(suffix, KyWide::len(suffix)));
}

long long StrStore::chopIfExists(const KyStuff::StringBase& suffix)
{
    return chopIfExists_WithLength(suffix.c_str(), suffix.length);
}

long long StrStore::chopIfExists_WithLength(const char16_t* suffix, unsigned long long suffixLength)
{
    if (!suffix || suffixLength == 0 || suffixLength > length)
        return 0;
    const size_t at = length - static_cast<size_t>(suffixLength);
    // The comparison ignores case and runs to the terminators, so suffixLength must be the
    // suffix's full length. For "Report.TXT" and ".txt" the tail starts at 10 - 4 = 6, leaving
    // "Report" and returning 4.
    if (KyWide::icmp(buffer + at, suffix) != 0)
        return 0;
    endAt(at);
    return static_cast<long long>(suffixLength);
}

long long StrStore::chopFromBeginning(const char16_t* prefix, long long prefixLength)
{
    if (!prefix || !*prefix)
        return 0;
    // A negative length asks for the prefix to be measured; zero cuts nothing.
    if (prefixLength < 0)
        prefixLength = static_cast<long long>(KyWide::len(prefix));
    if (prefixLength == 0 || static_cast<unsigned long long>(prefixLength) > length)
        return 0;
    if (KyWide::nicmp(buffer, prefix, static_cast<size_t>(prefixLength)) != 0)
        return 0;
    // The cut itself is left to chopCharacters, so its capacity rule applies, and a text equal to
    // the prefix ends up empty.
    return chopCharacters(prefixLength, StrStore::ChopFromStart);
}

long long StrStore::chopAfterChar(char16_t c)
{
    if (!buffer)
        return -1;
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] == c) {
            // The character found goes as well: cutting "a=b" at '=' leaves "a" and returns 1,
            // which is also the new length. Not found gives -1, so 0 means that the text is now
            // empty.
            endAt(i);
            return static_cast<long long>(i);
        }
    }
    return -1;
}

long long StrStore::chopCharacters(long long count, unsigned int flags)
{
    // Flag 0x02 takes precedence and ignores count. It drops leading blanks and bars, so "| ab"
    // becomes "ab" and returns 2, but a text made only of them stays unchanged and returns 0.
    if (flags & 0x02) {
        size_t skip = 0;
        while (skip < length && (buffer[skip] == u' ' || buffer[skip] == u'|'))
            ++skip;
        if (skip == length)   // nothing else there (or the text is empty)
            return 0;
        const size_t rest = length - skip;
        *this = copyInto(buffer + skip, rest, atLeastDefault(rest + 1), TextCopyMessage);
        return static_cast<long long>(skip);
    }
    if (!(flags & (0x04 | 0x01)) || count < 1)
        return 0;
    // The cast is sound because count is at least 1 here. A count that covers the text empties it
    // and returns the old length, not the count asked for.
    if (static_cast<unsigned long long>(count) >= length) {
        const size_t old = length;
        if (buffer)
            endAt(0);
        return static_cast<long long>(old);
    }
    // When both direction flags are set, the cut is made at the start.
    if (flags & 0x04) {   // from the start
        const size_t rest = length - static_cast<size_t>(count);
        *this = copyInto(buffer + count, rest, atLeastDefault(rest + 1), TextCopyMessage);
    } else {              // from the end
        endAt(length - static_cast<size_t>(count));
    }
    return count;
}

bool StrStore::chopSection(long long start, long long end)
{
    // The section runs from start up to, but not including, end. A start at the very end succeeds
    // without a change, while one beyond it or below zero fails.
    if (start < 0 || static_cast<unsigned long long>(start) > length)
        return false;
    if (static_cast<unsigned long long>(start) == length)
        return true;
    // An end that is negative or too large means the end of the text.
    if (end < 0 || static_cast<unsigned long long>(end) > length)
        end = static_cast<long long>(length);
    if (end < start)
        return false;
    if (end == start)
        return true;
    const size_t from = static_cast<size_t>(start);
    const size_t to = static_cast<size_t>(end);
    if (to == length) {
        endAt(from);
        return true;
    }
    StrStore copy(*this);   // the copy constructor's capacity rule
    // The tail is read from the unchanged original and written into the copy. For "abcdef" with 2
    // and 4, "ef" lands at index 2 and the new length is 2 + (6 - 4) = 4, giving "abef".
    std::memmove(copy.buffer + from, buffer + to, (length - to) * sizeof(char16_t));
    copy.endAt(from + (length - to));
    *this = std::move(copy);
    return true;
}

bool StrStore::stripQuotes()
{
    if (length < 2 || buffer[0] != u'"')
        return false;
    size_t close = 1;
    while (close < length && buffer[close] != u'"')
        ++close;
    if (close == length)
        return false;
    // The text ends at the first closing quote, so whatever follows it is lost too: "ab" in quotes
    // followed by cd leaves only ab.
    const size_t count = close - 1;
    // Source and target overlap by all but one character, which memmove allows and memcpy does
    // not.
    std::memmove(buffer, buffer + 1, count * sizeof(char16_t));
    endAt(count);
    return true;
}

bool StrStore::chopQuotes()
{
    if (length == 0)
        return false;
    // Each end is tested by itself, so the quotes may differ in kind or stand at one end only.
    const bool leading = isQuote(buffer[0]);
    const bool trailing = isQuote(buffer[length - 1]);
    if (!leading && !trailing)
        return false;
    // A lone quote is both ends at once.
    const size_t start = leading ? 1 : 0;
    // For a lone quote start is 1 and this gives 0; raising end to start below makes the count 0
    // instead of letting it wrap.
    size_t end = trailing ? length - 1 : length;
    if (end < start)
        end = start;
    const size_t count = end - start;
    *this = copyInto(buffer + start, count, count + 1, RangeCopyMessage);
    return true;
}

bool StrStore::chopQuotes_IfMatch()
{
    // Needing two characters keeps a lone quote from matching itself and length - 2 from wrapping.
    if (length < 2 || !isQuote(buffer[0]) || buffer[length - 1] != buffer[0])
        return false;
    const size_t count = length - 2;
    *this = copyInto(buffer + 1, count, count + 1, RangeCopyMessage);
    return true;
}

void StrStore::stripString(const char16_t* start, const char16_t* end, const char16_t* replacement)
{
    if (!start || !end || !replacement || !*start || !*end)
        return;
    const size_t startLength = KyWide::len(start);
    const size_t endLength = KyWide::len(end);
    const size_t replacementLength = KyWide::len(replacement);
    size_t i = 0;
    while (i + startLength <= length) {
        if (std::memcmp(buffer + i, start, startLength * sizeof(char16_t)) != 0) {
            ++i;
            continue;
        }
        const char16_t* close = nullptr;
        // The search for the end marker begins behind the start marker, so the two cannot share
        // characters even when they are the same text.
        for (size_t j = i + startLength; j + endLength <= length; ++j) {
            if (std::memcmp(buffer + j, end, endLength * sizeof(char16_t)) == 0) {
                close = buffer + j;
                break;
            }
        }
        // A start marker without an end marker stops the work; regions replaced before it stay
        // replaced.
        if (!close)
            return;
        // Kept as an index, because the buffer that close points into is given up when the result
        // is assigned.
        const size_t after = static_cast<size_t>(close - buffer) + endLength;
        StrStore result;   // default room; the appends grow it
        appendRaw(result, buffer, i);
        appendRaw(result, replacement, replacementLength);
        appendRaw(result, buffer + after, length - after);
        *this = std::move(result);
        // Resume behind the replacement, so that one holding both markers cannot loop for ever.
        i += replacementLength;
    }
}

// ---------------------------------------------------------------------------------------------
// removing classes of characters

namespace {

template <typename Keep>
void keepOnly(StrStore& s, Keep keep)
{
    if (s.length == 0)
        return;
    StrStore result(0, 0, 0);
    // Filtering cannot lengthen the text, so length + 1 is enough for the result and its
    // terminator, and the loop needs no bounds check.
    allocateEmpty(result, addChecked(s.length, 1, SizedBufferMessage), SizedBufferMessage);
    size_t n = 0;
    for (size_t i = 0; i < s.length; ++i) {
        if (keep(s.buffer[i]))
            result.buffer[n++] = s.buffer[i];
    }
    result.endAt(n);
    s = std::move(result);
}

}  // namespace

void StrStore::removeNonAlpha()
{
    keepOnly(*this, [](char16_t c) { return KyWide::isAlpha(c) || inLatinLetterRange(c); });
}

void StrStore::removeNonAlphaEx(unsigned int flags)
{
    const bool latin = flags & 1;
    // With flag 1 this keeps the same characters as removeNonAlpha; without it the extra range
    // from 0x00C0 to 0x017F is not consulted.
    keepOnly(*this, [latin](char16_t c) { return KyWide::isAlpha(c) || (latin && inLatinLetterRange(c)); });
}

void StrStore::removeNonAlphaDigit()
{
    keepOnly(*this, [](char16_t c) { return KyWide::isAlpha(c) || KyWide::isDigit(c) || inLatinLetterRange(c); });
}

void StrStore::removeNonDigit()
{
    // A text that is all digits, or empty, keeps its buffer and capacity; only a real removal
    // builds a new one.
    bool allDigits = true;
    for (size_t i = 0; i < length && allDigits; ++i)
        allDigits = KyWide::isDigit(buffer[i]);
    if (allDigits)
        return;
    keepOnly(*this, [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// ---------------------------------------------------------------------------------------------
// replacing and inserting

long long StrStore::replaceString(const char16_t* find, const char16_t* replacement, bool caseSensitive,
                                  unsigned int flags)
{
    if (!find || !*find || !replacement || length == 0)
        return 0;
    return replaceFrom(*this, find, KyWide::len(find), replacement, KyWide::len(replacement), caseSensitive, 0,
                       flags);
}

long long StrStore::replaceStringEx(const StrStore& find, const StrStore& replacement, bool caseSensitive,
                                    unsigned long long startIndex, unsigned int flags)
{
    // An empty pattern would match everywhere: it replaces nothing.
    if (find.length == 0 || startIndex >= length)
        return 0;
    // The lengths come from the objects, not from terminators. find is known to hold text, so its
    // buffer is used directly, while the replacement may be empty and goes through c_str().
    return replaceFrom(*this, find.buffer, find.length, replacement.c_str(), replacement.length, caseSensitive,
                       static_cast<size_t>(startIndex), flags);
}

long long StrStore::replaceStringCase(const char16_t* find, const char16_t* replacement)
{
    return replaceString(find, replacement, true, 0);
}

int StrStore::replaceStringFromEndOnce(const char16_t* find, const char16_t* replacement)
{
    if (length == 0)
        return 0;
    // A missing pattern gives -1 and a pattern not found gives 0; an empty text gives 0 before the
    // pattern is looked at.
    if (!find || !*find)
        return -1;
    const size_t findLength = KyWide::len(find);
    if (findLength > length)
        return 0;
    // Starts one past the last possible position, because the loop steps back before testing. This
    // way position 0 is tried without the unsigned index wrapping. For "abc" in "abcabc" i starts
    // at 4 and the first test is at 3.
    size_t i = length - findLength + 1;
    do {
        --i;
        if (matchesNoCaseAt(buffer + i, find, findLength)) {
            const size_t replacementLength = KyWide::len(replacement);
            const size_t newLength = addChecked(length - findLength, replacementLength, SizedBufferMessage);
            StrStore result(0, 0, 0);
            allocateEmpty(result, addChecked(newLength, 1, SizedBufferMessage), SizedBufferMessage);
            std::memcpy(result.buffer, buffer, i * sizeof(char16_t));
            if (replacementLength)
                std::memcpy(result.buffer + i, replacement, replacementLength * sizeof(char16_t));
            const size_t after = i + findLength;
            std::memcpy(result.buffer + i + replacementLength, buffer + after, (length - after) * sizeof(char16_t));
            result.endAt(newLength);
            *this = std::move(result);
            return 1;
        }
    } while (i > 0);
    return 0;
}

long long StrStore::replaceChar(char16_t from, char16_t to)
{
    long long count = 0;
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] == from) {
            buffer[i] = to;
            ++count;
        }
    }
    return count;
}

void StrStore::replaceSpaces(unsigned int flags)
{
    if (length == 0)
        return;
    const bool quoted = flags & 0x01;
    const bool drop = flags & 0x02;
    StrStore result(0, 0, 0);
    // Each run of white space becomes one blank or nothing and all else is copied one for one, so
    // the output fits into length + 1.
    allocateEmpty(result, addChecked(length, 1, SizedBufferMessage), SizedBufferMessage);
    char16_t* out = result.buffer;
    size_t i = 0;
    while (i < length) {
        const char16_t c = buffer[i];
        // With flag 0x01 a quoted part is copied unchanged up to the same kind of quote, or to the
        // end of the text if none follows. White space inside it survives even when flag 0x02
        // drops the runs outside.
        if (quoted && isQuote(c)) {
            *out++ = buffer[i++];
            while (i < length && buffer[i] != c)
                *out++ = buffer[i++];
            if (i < length)
                *out++ = buffer[i++];
        } else if (KyWide::isSpace(c)) {
            while (i < length && KyWide::isSpace(buffer[i]))
                ++i;
            if (!drop)
                *out++ = u' ';
        } else {
            // The first character has failed both tests above, so this loop takes at least one and
            // the outer loop moves on.
            while (i < length && !KyWide::isSpace(buffer[i]) && !(quoted && isQuote(buffer[i])))
                *out++ = buffer[i++];
        }
    }
    result.endAt(static_cast<size_t>(out - result.buffer));
    *this = std::move(result);
}

void StrStore::insertStringAtIndex(const char16_t* text, unsigned long long index)
{
    // An index equal to the length is valid and appends; a larger one changes nothing.
    if (!text || !*text || index > length)
        return;
    const size_t at = static_cast<size_t>(index);
    const size_t insertLength = KyWide::len(text);
    const size_t newLength = addChecked(length, insertLength, SizedBufferMessage);
    StrStore result(0, 0, 0);
    allocateEmpty(result, addChecked(newLength, 1, SizedBufferMessage), SizedBufferMessage);
    // An index of 0 has nothing to copy, and an empty text may have no buffer to copy from.
    if (at)
        std::memcpy(result.buffer, buffer, at * sizeof(char16_t));
    // The old buffer is still intact here, so text may point into this object's own characters.
    std::memcpy(result.buffer + at, text, insertLength * sizeof(char16_t));
    if (length > at)
        std::memcpy(result.buffer + at + insertLength, buffer + at, (length - at) * sizeof(char16_t));
    result.endAt(newLength);
    *this = std::move(result);
}

void StrStore::insertStringAfterStringNoCase(const char16_t* text, const char16_t* after)
{
    if (!after || !*after || !buffer)
        return;
    const size_t afterLength = KyWide::len(after);
    for (size_t i = 0; i + afterLength <= length; ++i) {
        if (matchesNoCaseAt(buffer + i, after, afterLength)) {
            // Only the first match counts, and its case is ignored: inserting "x" after "b" in
            // "aBc" finds index 1 and inserts at 2, giving "aBxc". A null or empty text is turned
            // away by the called method.
            insertStringAtIndex(text, i + afterLength);
            return;
        }
    }
}
