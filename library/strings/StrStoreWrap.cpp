// StrStore: taking wrapped lines off a text, shortening with an ellipsis, backslash escapes.
#include <cstring>
#include <string>

#include "KyWide.h"
#include "StrStore.h"

namespace {

// The measure used when a caller passes none: one per character.
int countCharacters(void*, const char16_t* text)
{
    const size_t n = KyWide::len(text);
    // Clamped because the measure has to return an int.
    return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(n);
}

// Appends the taken characters to line (which may hold the indent), drops trailing white space
// and, with flag bit 0, removes the taken characters from source.
void finishLine(StrStore& line, StrStore& source, size_t take, unsigned int flags)
{
    line.append(source.buffer, static_cast<long long>(take));
    // The indent is part of line by now, so a line that took nothing but white space ends up
    // empty, indent included.
    while (line.length > 0 && KyWide::isSpace(line.buffer[line.length - 1]))
        --line.length;
    if (line.buffer)
        line.buffer[line.length] = 0;
    if ((flags & 1) && take > 0) {
        if (take >= source.length) {
            source.reset();
        } else {
            std::memmove(source.buffer, source.buffer + take, (source.length - take + 1) * sizeof(char16_t));
            source.length -= take;
        }
    }
}

}  // namespace

// Takes the next line off the text by cutting behind the last white space that fits. For hello
// world foo and width 10 the search runs down from g = 9 to the space at 5, so take is 6, the line
// is hello and, with flag 0x1, world foo remains in source. When the indent uses up the width, 10
// characters are allowed.
StrStore StrStore::wrapLine(StrStore& source, int width, int indent, unsigned int flags)
{
    StrStore line;
    const size_t len = source.length;
    if (width <= 0 || len == 0)
        return line;
    const int spaces = indent > 0 ? indent : 0;
    const size_t available = width - spaces > 0 ? static_cast<size_t>(width - spaces) : 10;

    const char16_t* s = source.buffer;
    size_t take = len < available ? len : available;   // a hard cut when there is no break
    // Decrementing inside the condition lets the unsigned index reach 0 and still end the loop.
    for (size_t g = (len < available ? len : available - 1) + 1; g-- > 0;) {
        if (g == len) {
            take = len;
            break;
        }
        if (KyWide::isSpace(s[g])) {
            take = g + 1;
            break;
        }
    }
    if (spaces > 0) {
        const char16_t space = u' ';
        line.setStringLength(static_cast<size_t>(spaces) + 1, &space);
    }
    finishLine(line, source, take, flags);
    return line;
}

// Works like wrapLine, but width is in the units of measure, which gets a zero-terminated text and
// the caller's context. The indent is measured as well, and when it uses up the width, 100 units
// are allowed.
StrStore StrStore::wrapLine2(StrStore& source, int width, int indent,
                             int (*measure)(void* context, const char16_t* text), void* context,
                             unsigned int flags)
{
    StrStore line;
    const size_t len = source.length;
    if (width <= 0 || len == 0)
        return line;
    if (!measure)
        measure = countCharacters;

    long long available = width;
    if (indent > 0) {
        const char16_t space = u' ';
        line.setStringLength(static_cast<size_t>(indent) + 1, &space);
        const long long rest = static_cast<long long>(width) - measure(context, line.c_str());
        available = rest > 0 ? rest : 100;
    }

    // The text before each candidate, longest first: cutting a private copy shorter each time.
    std::u16string work(source.buffer, len);
    size_t take = len < static_cast<unsigned long long>(available) ? len : static_cast<size_t>(available);
    for (size_t g = len + 1; g-- > 0;) {
        if (g != len && !KyWide::isSpace(work[g]))
            continue;
        // The candidates get shorter, so a zero written here lies behind those still to come, and
        // the first one that fits is the longest.
        work[g] = 0;
        if (measure(context, work.c_str()) <= available) {
            take = g == len ? len : g + 1;
            break;
        }
    }
    finishLine(line, source, take, flags);
    return line;
}

// The sign picks the end that is kept: from abcdefgh a limit of 5 makes ab... and -5 makes ...gh.
// From -3 to 3 there is no room for text beside the dots, so the first characters are kept without
// them. A text that already fits is unchanged.
StrStore& StrStore::limitText(long long limit)
{
    const size_t len = length;
    // Negating in unsigned arithmetic avoids the overflow that the smallest long long would cause.
    const unsigned long long keep = limit < 0 ? 0ULL - static_cast<unsigned long long>(limit)
                                              : static_cast<unsigned long long>(limit);
    if (keep >= len)
        return *this;
    if (limit >= 4) {
        for (size_t i = keep - 3; i < keep; ++i)
            buffer[i] = u'.';
        length = keep;
        buffer[length] = 0;
    } else if (limit >= -3) {
        length = keep;
        buffer[length] = 0;
    } else {
        StrStore text(0, static_cast<size_t>(keep) + 1);
        text.append(u"...", 3);
        text.append(buffer + len - (keep - 3), static_cast<long long>(keep - 3));
        *this = std::move(text);
    }
    return *this;
}

// Mode 0 uses translateEscapeChar, other modes the shorter table of translateEscapeChar2. A pair
// without a translation stays as it is, and so does a single backslash at the end. A text in which
// nothing is replaced is not rebuilt.
void StrStore::convertEscaped(int mode)
{
    if (!buffer || length < 2)
        return;
    StrStore converted(0, 0, 0);
    bool any = false;
    size_t copied = 0;   // characters of the old text already in converted
    size_t i = 0;
    while (i + 1 < length) {
        if (buffer[i] != u'\\') {
            ++i;
            continue;
        }
        const char16_t c = buffer[i + 1];
        const char16_t to = mode == 0 ? translateEscapeChar(c) : translateEscapeChar2(c);
        if (to) {
            if (!any) {
                converted = StrStore(0, length + 1);
                any = true;
            }
            converted.append(buffer + copied, static_cast<long long>(i - copied));
            converted << to;
            copied = i + 2;
        }
        i += 2;   // a kept pair is passed over whole, so "\\\\n" is one backslash and n
    }
    if (!any)
        return;
    converted.append(buffer + copied, static_cast<long long>(length - copied));
    *this = std::move(converted);
}

// 0 means that c forms no escape; convertEscaped then keeps the backslash and c.
char16_t StrStore::translateEscapeChar(char16_t c)
{
    switch (c) {
    case u'"': return u'"';
    case u'\'': return u'\'';
    case u'\\': return u'\\';
    case u'a': return 0x07;
    case u'b': return 0x08;
    case u'f': return 0x0C;
    case u'n': return 0x0A;
    case u'r': return 0x0D;
    case u't': return 0x09;
    default: return 0;
    }
}

char16_t StrStore::translateEscapeChar2(char16_t c)
{
    return c == u'\\' || c == u'\'' ? c : 0;
}
