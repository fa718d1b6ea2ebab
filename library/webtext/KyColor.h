// CSS colours: hex colour texts, HSL/HWB/percentage RGB to packed colours, the W3C brightness and
// colour-difference measures, WCAG 2.0 luminance and contrast, and colours written back as CSS text.
//
// A colour is 0xRRGGBB (red in bits 16-23, green 8-15, blue 0-7). Alpha is a double from 0.0
// (transparent) to 1.0 (opaque); 1.0 means no alpha in every output form.
#pragma once

#include <cstdint>

#include "StrStore.h"

class KyColor {
public:
    // Output forms of getStringColorFromInt, tested in the order 0x08, 0x10, 0x80, 0x20, hex.
    static constexpr unsigned int FlagLowerCase = 0x01;   // lower-case hex digits wherever hex is written
    static constexpr unsigned int FlagShortHex = 0x02;    // hex form: "#abc" when every channel allows it
    static constexpr unsigned int FlagShortAndLong = 0x04; // with 0x02: "#abc or #aabbcc"
    static constexpr unsigned int FlagAllForms = 0x08;    // every form as a list ("x, y, or z")
    static constexpr unsigned int FlagRGB = 0x10;         // rgb(r,g,b) / rgba(r,g,b,a)
    static constexpr unsigned int FlagShortHexOnly = 0x20; // "#ABC" or nothing
    static constexpr unsigned int FlagAllWithHSL = 0x40;  // with 0x08: hsl() in the list as well
    static constexpr unsigned int FlagHSL = 0x80;         // hsl(h,s%,l%) when hasHSL is set

    class GetStringColorArgsClass {
    public:
        unsigned int flags = 0;
        int32_t color = 0;
        StrStore output;          // emptied at the start of every call
        double hue = 0;           // degrees
        double saturation = 0;    // percent
        double lightness = 0;     // percent
        bool hasHSL = false;      // hue, saturation and lightness are set
        double alpha = 1.0;
    };

    // Reads exactly length hex digits (3, 4, 6 or 8) of a colour without the "#". False for a null
    // text, another length or a character that is no hex digit (channels read so far keep their
    // values).
    static bool getColorComponentsFromHexString(const char16_t* hex, unsigned long long length, int& red,
                                                int& green, int& blue, double& alpha);
    // 0-15 for a hex digit, -1 otherwise.
    static int getHexCharIntValue(char16_t c);

    // W3C brightness (299 R + 587 G + 114 B) / 1000, 0 to 255.
    static float getColorBrightness(int color);
    // Sum of the channel differences, 0 to 765.
    static int getColorDifference(int color1, int color2);
    // WCAG 2.0 relative luminance, 0 to 1, and contrast ratio, 1 to 21.
    static float getColorLuminance(int color);
    static float getColorContrastRatioWCAG20(int color1, int color2);

    // HSL (saturation and lightness as fractions) to channel fractions 0-1. Returns the hue as a
    // fraction of the circle (nothing relies on it).
    static double getColorRGBfromHSL(double& red, double& green, double& blue, double hue, double saturation,
                                     double lightness);
    static double getColorHueToRGB(double p, double q, double t);
    static int getColorRGBfromHSL(double hue, double saturation, double lightness);
    // Whiteness and blackness as fractions; a sum above 1 is scaled down to 1.
    static int getColorRGBfromHWB(double hue, double whiteness, double blackness);
    static int getColorRGBfromRGBPercents(double red, double green, double blue);

    // The colour as CSS text in args.output; returns args.output.
    static StrStore& getStringColorFromInt(GetStringColorArgsClass& args);
    // "#" and six upper-case hex digits.
    static void getStringColorFromInt2(StrStore& out, unsigned int color);
};
