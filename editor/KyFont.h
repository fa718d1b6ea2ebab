// KyFont: a font as the settings records keep it (name, point size, style set, colour), without
// any window system; the editor's windows turn it into their own font objects.
#pragma once

#include <cstdint>

#include "StrStore.h"

struct KyFont {
    // Style bits.
    static constexpr uint32_t Bold = 0x1;
    static constexpr uint32_t Italic = 0x2;
    static constexpr uint32_t Underline = 0x4;
    static constexpr uint32_t StrikeOut = 0x8;
    // The system colour value of window text (a class-library system colour, not 0x00BBGGRR).
    static constexpr int32_t WindowTextColor = static_cast<int32_t>(0x80000008u);

    StrStore name{u"Sans Serif"};
    int32_t size = 10;
    uint32_t style = 0;
    int32_t color = WindowTextColor;

    // Name, size, style and colour, as the class library's font assignment copies them.
    void assign(const KyFont& other)
    {
        name = other.name;
        size = other.size;
        style = other.style;
        color = other.color;
    }
};
