// Colours as CSS writes them (names, #hex, rgb(), hsl()) and WCAG's contrast ratio of two.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qxe {

struct Colour {
    double red, green, blue;  // 0..255
    double alpha;             // 0..1
};

// The colour a CSS value names; none for a value that is no colour or depends on more than itself
// (currentcolor, var(), system colours).
std::optional<Colour> parseColour(std::string_view value);
// A colour name of CSS Color 4 (lower case), as the one table of them gives it; nothing for any other.
std::optional<Colour> namedColour(std::string_view name);

// `top` painted over the opaque `below`.
Colour over(const Colour& top, const Colour& below);

double relativeLuminance(const Colour& c);
// From 1 (the same luminance) to 21 (black on white).
double contrastRatio(const Colour& a, const Colour& b);
// "#rrggbb".
std::string colourText(const Colour& c);

}  // namespace qxe
