/*
 * Converts hex text, HSL, HWB and channel fractions to colour values, measures brightness,
 * difference and contrast, and writes colours back as CSS text. The HSL conversion also serves
 * HWB, which takes the pure hue from it and then mixes in white and black. Channel fractions
 * become a packed integer through pack, which limits each channel to one byte. The text writer
 * picks a form from its flags and calls itself with a separate argument object when several forms
 * are wanted.
 */
#include "KyColor.h"

#include <cmath>
#include <string>

#include "KyWide.h"
#include "StringArrayStore.h"

namespace {

int redOf(int color) { return (color >> 16) & 0xFF; }
int greenOf(int color) { return (color >> 8) & 0xFF; }
int blueOf(int color) { return color & 0xFF; }

// A channel fraction as 0-255. Below 0 and NaN are caller errors: they give 0 rather than a
// negative number that would spill into the neighbouring channel.
int channelToByte(double x)
{
    // Adding 0.5 makes the later truncation round to nearest: 0.5 gives 128.0 and so 128.
    const double v = x * 255.0 + 0.5;
    // Negated because comparisons with NaN are false; testing v < 0.0 instead would let NaN reach
    // the int cast, which is undefined.
    if (!(v >= 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<int>(v);
}

int pack(double red, double green, double blue)
{
    return (channelToByte(red) << 16) | (channelToByte(green) << 8) | channelToByte(blue);
}

// A non-finite value would leave the channels undefined.
double finiteOr0(double x) { return std::isfinite(x) ? x : 0.0; }

double clamp01(double x)
{
    if (!(x >= 0.0)) return 0.0;   // NaN too
    return x > 1.0 ? 1.0 : x;
}

// The alpha byte of the long hex form.
int alphaByte(double alpha) { return channelToByte(clamp01(alpha)); }

// Both hex digits of every channel equal.
bool hasShortForm(int color)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c = (color >> shift) & 0xFF;
        if ((c >> 4) != (c & 0x0F)) return false;
    }
    return true;
}

int shortValue(int color)
{
    // Keeps the high digit of each channel, so 0xAABBCC becomes 0xABC. The low digits are lost, so
    // callers check hasShortForm first.
    return ((redOf(color) >> 4) << 8) | ((greenOf(color) >> 4) << 4) | (blueOf(color) >> 4);
}

// Rounds halves away from zero, limited to the int range.
int roundToInt(double x)
{
    if (!(x == x)) return 0;
    const double r = std::round(x);
    // The limits are tested before the cast, since casting a double outside the int range is
    // undefined.
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(r);
}

void appendText(StrStore& out, const std::u16string& text)
{
    out.append(text.data(), static_cast<long long>(text.size()));
}

}  // namespace

int KyColor::getHexCharIntValue(char16_t c)
{
    return KyWide::hexValue(c);
}

bool KyColor::getColorComponentsFromHexString(const char16_t* hex, unsigned long long length, int& red,
                                              int& green, int& blue, double& alpha)
{
    if (!hex) return false;
    int* channels[3] = {&red, &green, &blue};
    if (length == 3 || length == 4) {
        for (unsigned long long i = 0; i < length; ++i) {
            const int d = getHexCharIntValue(hex[i]);
            if (d < 0) return false;
            // Multiplying by 17 repeats the digit: 'A' gives 10 * 17 = 170, which is 0xAA. A
            // fourth digit of 8 gives an alpha of 136 / 255, about 0.53.
            if (i < 3)
                *channels[i] = d * 17;
            else
                alpha = (d * 17) / 255.0;
        }
    } else if (length == 6 || length == 8) {
        for (unsigned long long i = 0; i < length; i += 2) {
            const int hi = getHexCharIntValue(hex[i]);
            if (hi < 0) return false;
            const int lo = getHexCharIntValue(hex[i + 1]);
            if (lo < 0) return false;
            const int value = hi * 16 + lo;
            if (i < 6)
                *channels[i / 2] = value;
            else
                alpha = value / 255.0;
        }
    } else {
        return false;
    }
    // Forms without alpha digits are opaque. Alpha is written only once every digit has been read,
    // so a failed call leaves the caller's alpha as it was.
    if (length == 3 || length == 6) alpha = 1.0;
    return true;
}

float KyColor::getColorBrightness(int color)
{
    return static_cast<float>((299 * redOf(color) + 587 * greenOf(color) + 114 * blueOf(color)) / 1000.0);
}

int KyColor::getColorDifference(int color1, int color2)
{
    return std::abs(redOf(color1) - redOf(color2)) + std::abs(greenOf(color1) - greenOf(color2)) +
           std::abs(blueOf(color1) - blueOf(color2));
}

float KyColor::getColorLuminance(int color)
{
    // Undoes the sRGB gamma of one channel. Values up to 10 (10 / 255 = 0.0392) take the straight
    // part, 11 and above the power curve.
    auto linear = [](int value) -> float {
        const float c = static_cast<float>(value / 255.0);
        if (c <= 0.03928) return static_cast<float>(c / 12.92);
        return static_cast<float>(std::pow((c + 0.055) / 1.055, 2.4));
    };
    return static_cast<float>(0.2126 * linear(redOf(color)) + 0.7152 * linear(greenOf(color)) +
                              0.0722 * linear(blueOf(color)));
}

float KyColor::getColorContrastRatioWCAG20(int color1, int color2)
{
    float l1 = getColorLuminance(color1);
    float l2 = getColorLuminance(color2);
    // The lighter colour goes on top, so the argument order does not matter and the ratio is at
    // least 1. Black against white gives 1.05 / 0.05 = 21.
    if (l2 > l1) std::swap(l1, l2);
    return static_cast<float>((l1 + 0.05) / (l2 + 0.05));
}

// One channel as a function of its position t on the hue circle: it climbs from p to q over the
// first sixth, stays at q up to one half, falls back to p by two thirds and stays there. A single
// wrap by 1 is enough because the caller passes a hue fraction from 0 to 1, shifted by at most a
// third.
double KyColor::getColorHueToRGB(double p, double q, double t)
{
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (6 * t < 1) return p + (q - p) * 6 * t;
    if (2 * t < 1) return q;
    if (3 * t < 2) return p + (q - p) * (2.0 / 3.0 - t) * 6;
    return p;
}

double KyColor::getColorRGBfromHSL(double& red, double& green, double& blue, double hue, double saturation,
                                   double lightness)
{
    // fmod instead of repeated steps of 360: a huge hue would take for ever, an infinite one never end.
    hue = std::fmod(finiteOr0(hue), 360.0);
    // fmod keeps the sign of the hue, so -30 stays -30 here and becomes 330.
    if (hue < 0) hue += 360.0;
    saturation = finiteOr0(saturation);
    lightness = finiteOr0(lightness);
    // q and p are the highest and lowest channel values. Saturation 1 at lightness 0.5 gives 1 and
    // 0; saturation 0 makes both equal to the lightness, which is a grey.
    const double q = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    const double h = hue / 360.0;
    red = getColorHueToRGB(p, q, h + 1.0 / 3.0);
    green = getColorHueToRGB(p, q, h);
    blue = getColorHueToRGB(p, q, h - 1.0 / 3.0);
    return h;
}

int KyColor::getColorRGBfromHSL(double hue, double saturation, double lightness)
{
    double red = 0, green = 0, blue = 0;
    getColorRGBfromHSL(red, green, blue, hue, saturation, lightness);
    return pack(red, green, blue);
}

int KyColor::getColorRGBfromHWB(double hue, double whiteness, double blackness)
{
    double red = 0, green = 0, blue = 0;
    getColorRGBfromHSL(red, green, blue, hue, 1.0, 0.5);
    double w = clamp01(whiteness);
    double b = clamp01(blackness);
    // Scaling keeps the ratio of white to black and leaves no share for the hue: 0.8 and 0.8
    // become 0.5 each, so every channel ends at 128.
    if (w + b > 1) {
        const double sum = w + b;
        w /= sum;
        b /= sum;
    }
    // The hue gets the share left over by white and black, and white lifts every channel. Pure red
    // with 0.2 of each gives 0.8, 0.2, 0.2, packed as 0xCC3333.
    auto mix = [w, b](double channel) { return channel * (1 - w - b) + w; };
    return pack(mix(red), mix(green), mix(blue));
}

int KyColor::getColorRGBfromRGBPercents(double red, double green, double blue)
{
    // The arguments are fractions, not 0 to 100: 0.5 gives 128, while 50 would be limited to 255.
    return pack(red, green, blue);
}

StrStore& KyColor::getStringColorFromInt(GetStringColorArgsClass& args)
{
    StrStore& out = args.output;
    out.reset_WithReserve(StrStore::DefaultCapacity);
    const unsigned int flags = args.flags;
    // Without the mask, bits above the red channel would make the hex form longer than six digits.
    const int color = args.color & 0xFFFFFF;
    const bool lower = (flags & FlagLowerCase) != 0;
    // Only exactly 1.0 is opaque: 0.999 still writes an alpha, as FF in hex or 1.00 in rgba().
    const bool opaque = args.alpha == 1.0;

    if (flags & FlagAllForms) {
        StringArrayStore forms;
        GetStringColorArgsClass sub;
        sub.color = args.color;
        sub.hue = args.hue;
        sub.saturation = args.saturation;
        sub.lightness = args.lightness;
        sub.hasHSL = args.hasHSL;
        sub.alpha = args.alpha;
        // The flags passed here leave out FlagAllForms, so the recursion ends after one level. A
        // form that does not apply comes back empty and is left out of the list.
        auto add = [&](unsigned int subFlags) {
            sub.flags = subFlags;
            getStringColorFromInt(sub);
            // at the end, duplicates kept, no list limit
            if (sub.output.length)
                forms.addStringEx2(sub.output.c_str(), 1, nullptr,
                                   StringArrayStore::AddAtEnd | StringArrayStore::AddNoLimit);
        };
        // The order of these calls is the order of the list. Opaque 0xAABBCC gives
        // rgb(170,187,204), #AABBCC and #ABC; 0x123456 has no short form and ends at the long one.
        if ((flags & FlagAllWithHSL) && args.hasHSL) add(FlagHSL);
        add(FlagRGB);
        add(0);
        add(FlagShortHexOnly);
        forms.getArrayAsList(out, StringArrayStore::ListNoQuotes
                                      | StringArrayStore::ListOrBeforeLast);  // unquoted, "or " before the last
        return out;
    }
    if (flags & FlagRGB) {
        if (opaque)
            appendText(out, KyWide::format(u"rgb(%d,%d,%d)", redOf(color), greenOf(color), blueOf(color)));
        else
            appendText(out, KyWide::format(u"rgba(%d,%d,%d,%.2f)", redOf(color), greenOf(color), blueOf(color),
                                           args.alpha));
        return out;
    }
    if (flags & FlagHSL) {
        // HSL is never worked out from the colour here; without hasHSL the output stays empty.
        if (args.hasHSL)
            appendText(out, KyWide::format(u"hsl(%d,%d%%,%d%%)", roundToInt(args.hue), roundToInt(args.saturation),
                                           roundToInt(args.lightness)));
        return out;
    }
    if (flags & FlagShortHexOnly) {
        if (opaque && hasShortForm(color))
            appendText(out, KyWide::format(lower ? u"#%03x" : u"#%03X", shortValue(color)));
        return out;
    }
    // The short form cannot hold alpha: a transparent colour takes the long form, so that the
    // text still names the colour it was given.
    if ((flags & FlagShortHex) && opaque && hasShortForm(color)) {
        appendText(out, KyWide::format(lower ? u"#%03x" : u"#%03X", shortValue(color)));
        if (flags & FlagShortAndLong) {
            GetStringColorArgsClass sub;
            // Clearing both flags sends the inner call to the long form, while the lower-case flag
            // carries over so that both texts match. It needs its own output, because each call
            // empties the one it is given.
            sub.flags = flags & ~(FlagShortHex | FlagShortAndLong);
            sub.color = args.color;
            sub.alpha = args.alpha;
            getStringColorFromInt(sub);
            out << u" or " << sub.output;
        }
        return out;
    }
    if (opaque)
        appendText(out, KyWide::format(lower ? u"#%06x" : u"#%06X", color));
    else
        appendText(out, KyWide::format(lower ? u"#%06x%02x" : u"#%06X%02X", color, alphaByte(args.alpha)));
    return out;
}

void KyColor::getStringColorFromInt2(StrStore& out, unsigned int color)
{
    GetStringColorArgsClass args;
    // The default flags and alpha select the long upper-case form; a set top byte is dropped, so
    // 0xFF112233 gives "#112233".
    args.color = static_cast<int32_t>(color);
    getStringColorFromInt(args);
    out = args.output;
}
