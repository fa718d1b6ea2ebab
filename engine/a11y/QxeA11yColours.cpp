// Colours as CSS writes them and the contrast between two, as WCAG 2.2 measures it (relative
// luminance of sRGB).
#include "QxeA11yColours.h"

#include "QxeText.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qxe {

namespace {

// Turns the text of a CSS colour into channel values and measures the contrast of two colours.
// parseColour normalises the text and hands it to the hex reader, the function reader or the name
// table, and an empty result means the value gives no colour by itself. Channels stay doubles on a
// 0 to 255 scale with alpha from 0 to 1, and are rounded to whole steps only for luminance and for
// printing. Luminance ignores alpha, so a translucent colour has to be painted with over() onto
// its background before contrastRatio is asked. The tables are constants, so nothing needs setting
// up first.
struct NamedColour {
    const char* name;
    uint32_t rgb;
};

// CSS Color 4's named colours, sorted by name.
constexpr NamedColour NamedColours[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc}, {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b}, {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff}, {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080},
    {"green", 0x008000}, {"greenyellow", 0xadff2f}, {"grey", 0x808080}, {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c}, {"indigo", 0x4b0082}, {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa}, {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6}, {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3}, {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead},
    {"navy", 0x000080}, {"oldlace", 0xfdf5e6}, {"olive", 0x808000}, {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500}, {"orangered", 0xff4500}, {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f}, {"pink", 0xffc0cb},
    {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399},
    {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa}, {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080}, {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3},
    {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32},
};

// Evaluated by the compiler. Because the comparison is >=, a name entered twice fails the build
// just as one out of order does.
constexpr bool sortedByName()
{
    for (size_t i = 1; i < std::size(NamedColours); ++i)
        if (std::string_view(NamedColours[i - 1].name) >= std::string_view(NamedColours[i].name))
            return false;
    return true;
}
static_assert(sortedByName(), "named colours sorted for the binary search");

// Splits 0xRRGGBB into channels: 0xffa500 gives 255, 165, 0 with alpha 1.
Colour opaque(uint32_t rgb)
{
    return Colour{double((rgb >> 16) & 0xff), double((rgb >> 8) & 0xff), double(rgb & 0xff), 1.0};
}

std::optional<Colour> hexColour(std::string_view v)
{
    // Only the forms #rgb, #rgba, #rrggbb and #rrggbbaa exist; the caller has already removed the
    // '#'.
    if (v.size() != 3 && v.size() != 4 && v.size() != 6 && v.size() != 8)
        return std::nullopt;
    int d[8] = {};
    for (size_t i = 0; i < v.size(); ++i)
        if ((d[i] = hexDigit(v[i])) < 0)
            return std::nullopt;
    const bool shortForm = v.size() <= 4;
    // A short digit stands for itself doubled, and d * 17 equals d * 16 + d: "8" becomes 0x88,
    // 136. In the long form channel i takes digits 2i and 2i + 1.
    const auto channel = [&](size_t i) { return shortForm ? d[i] * 17 : d[2 * i] * 16 + d[2 * i + 1]; };
    const bool alpha = v.size() == 4 || v.size() == 8;
    // Channel 3 is read only when alpha digits were given; otherwise the colour is opaque.
    return Colour{double(channel(0)), double(channel(1)), double(channel(2)), alpha ? channel(3) / 255.0 : 1.0};
}

// The numbers of "rgb(1 2 3 / 50%)", "rgba(1, 2, 3, .5)", "hsl(...)": each scaled to `scale` when
// a percentage; false when there are not three or four.
bool functionArguments(std::string_view args, double out[4], size_t& count, const double scale[4])
{
    count = 0;
    std::string s(args);
    // Commas and the slash become spaces, so the old and new syntaxes are read by the same loop;
    // the separators themselves are not checked.
    std::replace_if(s.begin(), s.end(), [](char c) { return c == ',' || c == '/'; }, ' ');
    const char* p = s.c_str();
    // Runs on to a fifth number so that too many arguments can be told from four; the count of 5
    // then fails the final test.
    while (*p && count < 5) {
        while (*p == ' ' || isHtmlSpace(*p))
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        double v = std::strtod(p, &end);
        // No number here, as with "none" or a unit left over from the argument before, rejects the
        // whole colour.
        if (end == p)
            return false;
        if (*end == '%') {
            // With a scale of 255, 50% becomes 127.5; with a scale of 1 it becomes 0.5. A fifth
            // argument borrows the last scale, which keeps the index inside the array.
            v = v * scale[count < 4 ? count : 3] / 100.0;
            ++end;
        } else if (std::string_view(end).starts_with("deg")) {
            end += 3;
        }
        // `out` has four places, so a fifth number is counted but not stored.
        if (count < 4)
            out[count] = v;
        ++count;
        p = end;
    }
    return count == 3 || count == 4;
}

// One channel of an HSL colour: p is the lowest value, q the highest, and t the position on the
// hue circle in turns. The channel rises from p to q over the first sixth, stays at q until a
// half, falls back by two thirds and then rests at p.
double hueChannel(double p, double q, double t)
{
    // One step either way is enough, since the callers pass a hue from 0 to 1 shifted by at most a
    // third.
    t = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

std::optional<Colour> functionColour(std::string_view name, std::string_view args)
{
    // Alpha starts at 1, and the readers below replace it only when a fourth argument was counted.
    double v[4] = {0, 0, 0, 1};
    size_t count = 0;
    if (name == "rgb" || name == "rgba") {
        constexpr double scale[4] = {255, 255, 255, 1};
        if (!functionArguments(args, v, count, scale))
            return std::nullopt;
        const auto clamp = [](double x, double hi) { return std::clamp(x, 0.0, hi); };
        return Colour{clamp(v[0], 255), clamp(v[1], 255), clamp(v[2], 255), count == 4 ? clamp(v[3], 1) : 1.0};
    }
    if (name == "hsl" || name == "hsla") {
        constexpr double scale[4] = {360, 1, 1, 1};
        if (!functionArguments(args, v, count, scale))
            return std::nullopt;
        const double turns = v[0] / 360;
        // Subtracts the floor of the turns, since the cast to long truncates towards zero: -90
        // degrees is -0.25 turns, the floor is -1, and h is 0.75.
        const double h = turns - double(long(turns) - (turns < double(long(turns)) ? 1 : 0)), s = std::clamp(v[1], 0.0, 1.0),
                     l = std::clamp(v[2], 0.0, 1.0);
        // For hsl(120, 100%, 50%), q is 1 and p is 0; green is then looked up at t = 1/3 and gets
        // 255, while red and blue come out at 0.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
        return Colour{255 * hueChannel(p, q, h + 1.0 / 3), 255 * hueChannel(p, q, h), 255 * hueChannel(p, q, h - 1.0 / 3),
                      count == 4 ? std::clamp(v[3], 0.0, 1.0) : 1.0};
    }
    return std::nullopt;
}

// x^0.4 by Newton's method on y^5 = x^2 (the engine takes nothing from the maths library).
constexpr double twoFifths(double x)
{
    // Starts at or above the root for any positive x, so the steps descend to it and y never
    // reaches zero, by which the loop divides.
    double y = x < 1 ? 1 : x;
    for (int i = 0; i < 60; ++i)
        y -= (y * y * y * y * y - x * x) / (5 * y * y * y * y);
    return y;
}

// sRGB's channels 0..255 made linear, as WCAG's relative luminance takes them.
constexpr std::array<double, 256> LinearChannels = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        const double s = (c + 0.055) / 1.055;
        // The curve's exponent 2.4 is split into s squared times s^0.4. Channels up to 10 take the
        // straight part, as 10 / 255 is about 0.039; 11 is the first on the curve.
        t[size_t(i)] = c <= 0.04045 ? c / 12.92 : s * s * twoFifths(s);
    }
    return t;
}();

int rounded(double channel)
{
    // Clamping first keeps the result within 0..255, which makes it a valid index for the table of
    // linear channels; 127.5 rounds up to 128.
    return int(std::clamp(channel, 0.0, 255.0) + 0.5);
}

double linear(double channel)
{
    return LinearChannels[size_t(rounded(channel))];
}

}  // namespace

std::optional<Colour> parseColour(std::string_view value)
{
    // `t` is a view into this copy, so the copy has to live until the return; the colour itself is
    // returned by value.
    const std::string v = lowerAsciiCopy(value);
    std::string_view t = v;
    while (!t.empty() && isHtmlSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isHtmlSpace(t.back()))
        t.remove_suffix(1);
    if (t.starts_with('#'))
        return hexColour(t.substr(1));
    if (t == "transparent")
        return Colour{0, 0, 0, 0};
    // For "rgb(1 2 3)" the bracket is at 3 and the size is 10, so five characters, "1 2 3", are
    // passed on.
    if (const size_t open = t.find('('); open != std::string_view::npos && t.ends_with(')'))
        return functionColour(t.substr(0, open), t.substr(open + 1, t.size() - open - 2));
    return namedColour(t);
}

std::optional<Colour> namedColour(std::string_view name)
{
    const auto it = std::lower_bound(std::begin(NamedColours), std::end(NamedColours), name,
                                     [](const NamedColour& c, std::string_view n) { return std::string_view(c.name) < n; });
    // lower_bound gives the first name not less than the one sought, which may be a different name
    // or the end, hence both tests.
    if (it != std::end(NamedColours) && name == it->name)
        return opaque(it->rgb);
    return std::nullopt;
}

Colour over(const Colour& top, const Colour& below)
{
    // `below` counts as opaque whatever its alpha says, and the result is opaque: black at alpha
    // 0.5 over white gives 127.5 in each channel.
    const double a = top.alpha;
    return Colour{top.red * a + below.red * (1 - a), top.green * a + below.green * (1 - a),
                  top.blue * a + below.blue * (1 - a), 1.0};
}

double relativeLuminance(const Colour& c)
{
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double contrastRatio(const Colour& a, const Colour& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant. The 0.05
    // also keeps the divisor above zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string colourText(const Colour& c)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string s = "#";
    for (const double channel : {c.red, c.green, c.blue}) {
        // Uses the same rounding as the luminance, so the printed colour is the one measured;
        // alpha is not written.
        const int v = rounded(channel);
        s += Digits[v >> 4];
        s += Digits[v & 15];
    }
    return s;
}

}  // namespace qxe
