// What lies under the cursor in a line of text: a colour, a link or a word (KyWindowHelpers.h,
// "text-position tests"), for the editor's context menus.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "KyColor.h"
#include "KyURL.h"
#include "KyWide.h"
#include "StrStore.h"

#include "KyWindowHelpers.h"

#include <QPoint>

namespace KyStuff {

// Each of the three tests takes the column from position.x(), rejects one outside the line, and
// then looks at the run of characters around it. The colour and word tests widen the run to both
// sides and can hand it back through out, which may be null when only the answer matters. The link
// test walks only to the left, since the start of the run decides. The tests share no state and
// can be called in any order.
bool isCursorUnderColor(const QPoint& position, const StrStore& line, KyStuff::String* out)
{
    const long long x = position.x();
    if (x < 0 || static_cast<size_t>(x) >= line.length) return false;
    const char16_t* s = line.c_str();
    // The column must be on a digit: with "#12ab", column 0 (the "#") gives false and columns 1 to
    // 4 give true.
    if (!KyWide::isXDigit(s[x])) return false;
    size_t first = static_cast<size_t>(x);
    while (first > 0 && KyWide::isXDigit(s[first - 1])) --first;
    // The test for 0 comes first, so that a run at the start of the line never reads s[-1].
    if (first == 0 || s[first - 1] != u'#') return false;
    size_t end = static_cast<size_t>(x);
    while (end < line.length && KyWide::isXDigit(s[end])) ++end;
    const size_t digits = end - first;
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return false;
    if (!out) return true;
    // Only the first three digits are passed on, so the fourth digit of "#f80c" is left out.
    if (digits <= 4) {
        int red = 0, green = 0, blue = 0;
        double alpha = 1.0;
        if (!KyColor::getColorComponentsFromHexString(s + first, 3, red, green, blue, alpha)) return false;
        KyColor::GetStringColorArgsClass args;
        // Packed with red highest: 0xFF, 0x88 and 0 become 0xFF8800.
        args.color = (red << 16) | (green << 8) | blue;
        KyColor::getStringColorFromInt(args);
        out->setStringAndStringLength(args.output.c_str(), static_cast<long long>(args.output.length));
    } else {
        // With its "#", without the alpha of the eight-digit form.
        out->setStringAndStringLength(s + first - 1, 7);
    }
    return true;
}

bool isCursorUnderLink(const QPoint& position, const StrStore& line)
{
    const long long x = position.x();
    if (x < 0 || static_cast<size_t>(x) >= line.length) return false;
    const char16_t* s = line.c_str();
    // The apostrophe is a URL code point but is kept out here, so that the walk stops at the quote
    // the last test looks for.
    const auto inLink = [](char16_t c) {
        if (c < 128 && KyWide::isAlnum(c)) return true;
        if (c == u'%' || c == u'#') return true;
        return c != u'\'' && KyURL::isURLcodepointAux(c);
    };
    // Signed, because the walk ends at -1 when the run begins the line.
    long long start = x;
    while (start >= 0 && inLink(s[start])) --start;
    ++start;
    // When the character under the column is no link character, the walk does not move and start
    // is x + 1.
    if (start > x) return false;
    const char16_t* run = s + start;
    const size_t left = line.length - static_cast<size_t>(start);
    // The scheme must open the run, so "xhttp:" does not count; left keeps the comparison inside
    // the line.
    if ((left >= 5 && KyWide::nicmp(run, u"http:", 5) == 0) || (left >= 6 && KyWide::nicmp(run, u"https:", 6) == 0))
        return true;
    // For src="//host/a" the run starts at the first slash and the quote stands just before it.
    return left >= 2 && run[0] == u'/' && run[1] == u'/' && start > 0 && (s[start - 1] == u'"' || s[start - 1] == u'\'');
}

bool isCursorUnderToken(const QPoint& position, const StrStore& line, KyStuff::String* out)
{
    const long long x = position.x();
    if (x < 0 || static_cast<size_t>(x) >= line.length) return false;
    const char16_t* s = line.c_str();
    // Digits and underscores end a word: column 0 of "h1" gives "h".
    const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letter(s[x])) return false;
    if (out) {
        size_t first = static_cast<size_t>(x), end = static_cast<size_t>(x);
        while (first > 0 && letter(s[first - 1])) --first;
        while (end < line.length && letter(s[end])) ++end;
        out->setStringAndStringLength(s + first, static_cast<long long>(end - first));
    }
    return true;
}

}  // namespace KyStuff
