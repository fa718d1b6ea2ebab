/*
 * Decides which code points are valid and overwrites invalid units of UTF-16 text in place. One
 * generated run table feeds both a compile-time byte map below U+0800 and a binary search above
 * it. The conversion tries the map first, judges surrogates by their pairing alone, and asks the
 * search about the rest.
 */
#include "UniCodeRangeClass.h"

#include <algorithm>

#include "StrStore.h"

namespace {

using Range = UniCodeRangeClass::Range;

constexpr Range RangeTable[] = {
#include "UniCodeRanges.inc"
    {0, 0},
};
static_assert(std::size(RangeTable) == UniCodeRangeClass::RangeCount + 1);

constexpr std::array<unsigned char, UniCodeRangeClass::MapSize> buildMap()
{
    std::array<unsigned char, UniCodeRangeClass::MapSize> map{};
    for (size_t i = 0; i < UniCodeRangeClass::RangeCount; ++i) {
        const Range& r = RangeTable[i];
        if (r.first >= UniCodeRangeClass::MapSize) break;
        for (uint32_t cp = r.first; cp <= r.last && cp < UniCodeRangeClass::MapSize; ++cp) map[cp] = 1;
    }
    return map;
}

constexpr std::array<unsigned char, UniCodeRangeClass::MapDisallowedSize> buildMapDisallowed()
{
    std::array<unsigned char, UniCodeRangeClass::MapDisallowedSize> map{};
    for (size_t cp = 0; cp < map.size(); ++cp)
        map[cp] = (cp < 0x20 && cp != 0x09 && cp != 0x0A && cp != 0x0C) || cp >= 0x7F;
    return map;
}

}  // namespace

constinit const std::array<Range, UniCodeRangeClass::RangeCount + 1> UniCodeRangeClass::ranges =
    std::to_array(RangeTable);
constinit const std::array<unsigned char, UniCodeRangeClass::MapSize> UniCodeRangeClass::map = buildMap();
constinit const std::array<unsigned char, UniCodeRangeClass::MapDisallowedSize>
    UniCodeRangeClass::map_disallowed = buildMapDisallowed();

bool UniCodeRangeClass::isValidCodePointAux(char32_t cp)
{
    // The first run whose last code point reaches cp decides (runs are ascending and disjoint).
    auto end = ranges.begin() + RangeCount;
    // The closing {0, 0} stays out of the search, as it would break the ascending order. With runs
    // 0x20-0x7E and 0xA0-0x377, 0x80 lands on the second, which starts too late, so the result is
    // false.
    auto it = std::lower_bound(ranges.begin(), end, cp,
                               [](const Range& r, char32_t c) { return r.last < c; });
    return it != end && it->first <= cp;
}

namespace KyUnicode {

bool isNoncharacter(char32_t cp)
{
    // The mask ignores the plane and the lowest bit: 0x1FFFF & 0xFFFE gives 0xFFFE, so both
    // closing code points of a plane match.
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || ((cp & 0xFFFE) == 0xFFFE && cp <= 0x10FFFF);
}

bool looksLikeLittleEndian(const char16_t* text, uint64_t count)
{
    if (!text) return false;
    uint64_t n = std::min<uint64_t>(count, 1024);
    // A space stored in the other byte order reads as 0x2000 and does not count.
    for (uint64_t i = 0; i < n; ++i)
        if (text[i] == 0x0020) return true;
    return false;
}

namespace {

// One pass; returns the number of units overwritten.
uint64_t replaceInvalidUnits(char16_t* s, size_t length)
{
    uint64_t count = 0;
    for (size_t i = 0; i < length; ++i) {
        char16_t u = s[i];
        bool keep;
        if (u < UniCodeRangeClass::MapSize) {
            keep = UniCodeRangeClass::map[u] != 0;
        } else if (u < 0xD800) {
            keep = UniCodeRangeClass::isValidCodePointAux(u);
        } else if (u <= 0xDBFF) {
            keep = i + 1 < length && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
            if (keep) ++i;   // the pair stands as a whole
        } else if (u <= 0xDFFF) {
            // A low surrogate gets here only without a high one before it. The table contains
            // surrogates, so it could not reject this one.
            keep = false;
        } else if (u >= 0xFDD0 && u <= 0xFDEF) {
            keep = false;
        } else {
            keep = u <= 0xFFFD && UniCodeRangeClass::isValidCodePointAux(u);
        }
        if (!keep) {
            s[i] = u'?';
            ++count;
        }
    }
    return count;
}

}  // namespace

void convertToValidUTF16(StrStore& text, uint64_t* replaced)
{
    if (!text.buffer) return;
    uint64_t total = 0;
    for (;;) {
        // Ends because "?" is itself kept: once everything invalid is overwritten, a pass finds
        // nothing.
        uint64_t n = replaceInvalidUnits(text.buffer, text.length);
        total += n;
        if (n == 0) break;
    }
    if (replaced) *replaced = total;
}

}  // namespace KyUnicode
