// Which code points a document may hold, and the UTF-16 tests built on that.
//
// `ranges` lists the code points assigned in Unicode 13.0, less the controls other than TAB, LF,
// FF and CR and less planes 15 and 16 (surrogates and the BMP private-use area are in,
// noncharacters are out), as maximal runs in ascending order, ending with {0, 0}. The table is
// generated (scripts/gen_unicode_ranges.py). All three tables are built at compile time, so they
// are valid from the first call in any program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class StrStore;

class UniCodeRangeClass {
public:
    struct Range {
        uint32_t first;
        uint32_t last;
    };

    static constexpr size_t RangeCount = 678;
    static constexpr size_t MapSize = 0x800;
    static constexpr size_t MapDisallowedSize = 0xA0;

    // RangeCount runs and the terminating {0, 0}.
    static const std::array<Range, RangeCount + 1> ranges;
    // 1 for each code point below U+0800 that lies in a run of `ranges`.
    static const std::array<unsigned char, MapSize> map;
    // 1 for the controls a numeric character reference must not produce: U+0000 to U+001F
    // except TAB, LF and FF, and U+007F to U+009F.
    static const std::array<unsigned char, MapDisallowedSize> map_disallowed;

    // Kept for start-up code: the maps are constant data and need no filling.
    static void initialize() {}
    // True when cp lies in a run of `ranges`. Callers test code points below U+0800 in `map`.
    static bool isValidCodePointAux(char32_t cp);
};

namespace KyUnicode {

// The 66 noncharacters: U+FDD0 to U+FDEF and the last two code points of each plane.
bool isNoncharacter(char32_t cp);
// True when one of the first min(count, 1,024) units is 0x0020 in machine order.
bool looksLikeLittleEndian(const char16_t* text, uint64_t count);
// Overwrites every unit that is not valid UTF-16 of a valid code point with "?" (lone
// surrogates, BMP noncharacters, controls other than TAB, LF, FF and CR, unassigned BMP code
// points); replaced (when given) receives the number overwritten. A text without buffer is left
// alone, and so is replaced.
void convertToValidUTF16(StrStore& text, uint64_t* replaced);

}  // namespace KyUnicode
