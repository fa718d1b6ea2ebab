// Static and const tests of StrStore on the value forms of attributes, names and command lines.
#include "StrStore.h"

#include <cstddef>
#include <cstdint>

#include "KyTextPredicates.h"
#include "KyWide.h"

// The empty text closes each unit list: findNoCase stops there, so an added unit has to stand
// before it.
const char16_t* const StrStore::css2rellengthunits[4] = {u"em", u"ex", u"px", u""};
const char16_t* const StrStore::css2abslengthunits[6] = {u"in", u"cm", u"mm", u"pt", u"pc", u""};

using KyStuff::isBlank;
using KyStuff::skipBlanks;

namespace {

const char16_t* skipDigits(const char16_t* p)
{
    while (KyWide::isDigit(*p))
        ++p;
    return p;
}

bool isAsciiNameChar(char16_t c)
{
    return KyWide::isAsciiAlnum(c) || c == u'-';
}

// The entry of an empty-text-terminated list that equals text without regard to case, or null.
const char16_t* findNoCase(const char16_t* text, const char16_t* const* list)
{
    for (; **list; ++list) {
        if (KyWide::icmp(text, *list) == 0)
            return *list;
    }
    return nullptr;
}

}  // namespace

bool StrStore::isAlphaNum(const char16_t* text, unsigned int flags)
{
    if (!text || !*text)
        return false;
    // Flag 1 accepts a single character only, so "a" passes and "ab" fails.
    if ((flags & 1) && text[1])
        return false;
    for (; *text; ++text) {
        const char16_t c = *text;
        if (!KyWide::isDigit(c) && !KyWide::isAlpha(c) && c != u'-' && c != u'.' && c != u':' && c != u'_')
            return false;
    }
    return true;
}

bool StrStore::isASCII_0x20to0x7E() const
{
    // The empty text passes, because the loop finds nothing to reject.
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] < 0x20 || buffer[i] > 0x7E)
            return false;
    }
    return true;
}

bool StrStore::isCFVar(const char16_t* text)
{
    const size_t n = KyWide::len(text);
    // At least one character must stand between the two hash signs, and only the first of them has
    // to be a letter: "#a#" passes, "##" and "#1#" fail.
    return n >= 3 && text[0] == u'#' && KyWide::isAlpha(text[1]) && text[n - 1] == u'#';
}

bool StrStore::isFunction_AppearsToBe(const char16_t* name, unsigned long long nameLength) const
{
    if (!name)
        return false;
    // A length of 0 means that the name is measured up to its terminator.
    const size_t n = nameLength ? static_cast<size_t>(nameLength) : KyWide::len(name);
    if (n == 0)
        return false;
    const char16_t* p = skipBlanks(c_str());
    // Compared one by one so that a name length beyond the text never reads past its end.
    for (size_t i = 0; i < n; ++i) {
        if (!p[i] || p[i] != name[i])
            return false;
    }
    // The loop has matched n characters before any terminator, so p + n is still inside the text.
    // Blanks between the name and the parenthesis are allowed.
    return *skipBlanks(p + n) == u'(';
}

bool StrStore::isIntOffset(const char16_t* text, unsigned int flags)
{
    if (!text || (*text != u'+' && *text != u'-'))
        return false;
    const char16_t* p = text + 1;
    // Digits must follow the sign and reach the end of the text, so "+" and "+3px" both fail.
    if (!KyWide::isDigit(*p) || *skipDigits(p))
        return false;
    while (*p == u'0')
        ++p;
    if (!*p)   // zero
        return false;
    // With leading zeros gone, flag 1 leaves room for one digit from 1 to 6: "+06" passes, "-7"
    // and "+12" fail.
    if (flags & 1)
        return !p[1] && *p < u'7';
    return true;
}

bool StrStore::isPosInteger(const char16_t* text, int* status, unsigned int flags, StrStore* unit)
{
    if (status)
        *status = 0;
    if (unit)
        unit->reset();
    if (!text)
        return false;
    // Collects the status bits: 1 for leading zeros, 2 for a value from 1 to 7. They reach the
    // caller only when the whole text is digits and not zero; the earlier returns leave status at
    // 0, or at 4 for a number with a unit.
    int state = 0;
    const char16_t* p = text;
    while (*p == u'0') {
        state |= 1;
        ++p;
    }
    if (!*p || KyStuff::isZero(p, KyStuff::ZeroAnyForm)) return false;
    const char16_t* const digits = p;
    p = skipDigits(p);
    if (*p) {
        // A number followed by a CSS length unit is reported, but is not a plain integer.
        if ((flags & 4) && p != text) {
            // For "12PX" with flag 4, unit receives "PX" as written and status becomes 4, yet the
            // result is still false. Callers that accept lengths must therefore look at status.
            if (findNoCase(p, css2rellengthunits) || findNoCase(p, css2abslengthunits)) {
                if (unit)
                    unit->setString(p);
                if (status)
                    *status = 4;
            }
        }
        return false;
    }
    bool result = true;
    if (flags & 1) {
        const int value = KyWide::toLong(digits, nullptr, 10);
        if (value >= 1 && value <= 7)
            state |= 2;
        else
            result = false;
    }
    if ((flags & 2) && (state & 1))
        result = false;
    // Status is stored even when a flag has turned the result down: "05" with flags 3 returns
    // false with status 3.
    if (status)
        *status = state;
    return result;
}

bool StrStore::isPercent(const char16_t* text, unsigned int* status, unsigned int flags)
{
    if (status)
        *status = 0;
    const size_t n = KyWide::len(text);
    if (n == 0 || text[n - 1] != u'%')
        return false;
    StrStore number(text);
    number.chopIfExists(u'%');
    const char16_t* p = number.c_str();
    if (*p && KyStuff::isOnlyDigits(p)) {
        while (*p == u'0')
            ++p;
        // Bit 2 marks more than three digits after the leading zeros: "1000%" sets it, "0100%"
        // does not. The result is true either way.
        if (status && KyWide::len(p) > 3)
            *status |= 2;
        return true;
    }
    // A decimal percentage sets bit 1 whether or not it is accepted; only flag 1 makes the result
    // true.
    if (KyStuff::isNumberEx(p, KyStuff::NumPointRequired)) {
        if (status)
            *status |= 1;
        return flags & 1;
    }
    return false;
}

bool StrStore::isRelativeWidth(const char16_t* text)
{
    const size_t n = KyWide::len(text);
    if (n == 0 || text[n - 1] != u'*')
        return false;
    // A lone star needs no number in front of it.
    if (n == 1)
        return true;
    bool nonZero = false;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (!KyWide::isDigit(text[i]))
            return false;
        nonZero = nonZero || text[i] != u'0';
    }
    // A written number must not be zero: "03*" passes, "0*" fails.
    return nonZero;
}

bool StrStore::containsCheck(const char16_t* text, int type)
{
    if (!text)
        return false;
    // The meaning of true depends on the type. For 1, 3 and 4 it reports that the text breaks the
    // name rules; type 2 hands back the digit test as it is, and unknown types give false.
    switch (type) {
    case 1:
    case 3: {
        if (!KyWide::isAlpha(*text))
            return true;
        for (const char16_t* p = text; *p; ++p) {
            // Type 3 also lets blanks through after the first character, which type 1 rejects.
            if (!isAsciiNameChar(*p) && !(type == 3 && p != text && isBlank(*p)))
                return true;
        }
        return false;
    }
    case 2:
        return KyStuff::isOnlyDigits(text);
    case 4: {
        const char16_t* p = text;
        // Each round takes one name and the blanks behind it. "ab c-1" ends inside a name and
        // gives false; "ab 1c" gives true, because the second name starts with a digit.
        while (*p) {
            if (!KyWide::isAlpha(*p))
                return true;
            while (isAsciiNameChar(*p))
                ++p;
            if (!*p)
                return false;
            if (!isBlank(*p))
                return true;
            p = skipBlanks(p);
            if (!*p)   // blanks at the end
                return true;
        }
        return true;   // the empty text
    }
    default:
        return false;
    }
}

bool StrStore::containsSpaces(unsigned int flags) const
{
    // Besides giving the answer for an empty text, this keeps length - 1 below from wrapping
    // around.
    if (length == 0)
        return false;
    if ((flags & 1) && isBlank(buffer[0]))
        return true;
    if ((flags & 2) && isBlank(buffer[length - 1]))
        return true;
    if (flags & 4) {
        for (size_t i = 0; i < length; ++i) {
            if (buffer[i] == u' ')
                return true;
        }
    }
    if (flags & 8) {
        for (size_t i = 0; i < length; ++i) {
            if (KyWide::isSpace(buffer[i]))
                return true;
        }
    }
    return false;
}

bool StrStore::containsArgumentNoCase(const char16_t* text, const char16_t* word)
{
    if (!text || !word || !*text || !*word)
        return false;
    const size_t textLength = KyWide::len(text);
    const size_t wordLength = KyWide::len(word);
    const char16_t first = KyWide::toUpper(*word);
    auto find = [&](size_t from) -> size_t {
        // Adding wordLength to i, instead of subtracting it from textLength, avoids a wrap when
        // the word is longer than the text.
        for (size_t i = from; i + wordLength <= textLength; ++i) {
            if (KyWide::toUpper(text[i]) == first && KyWide::nicmp(text + i, word, wordLength) == 0)
                return i;
        }
        return SIZE_MAX;
    };

    size_t at = find(0);
    if (at == SIZE_MAX)
        return false;
    // Only the first occurrence counts as a white-space delimited argument.
    const size_t firstEnd = at + wordLength;
    if ((at == 0 || KyWide::isSpace(text[at - 1])) && (firstEnd == textLength || KyWide::isSpace(text[firstEnd])))
        return true;
    // Otherwise look for a quoted one: "word".
    while (at != SIZE_MAX) {
        const size_t end = at + wordLength;
        // Either edge of the text can stand in for a quote, so a match at the very start needs
        // only the closing one.
        if ((end == textLength || text[end] == u'"') && (at == 0 || text[at - 1] == u'"'))
            return true;
        if (end >= textLength)
            return false;
        // The search goes on behind the whole match, so overlapping occurrences are not tried.
        at = find(end);
    }
    return false;
}
