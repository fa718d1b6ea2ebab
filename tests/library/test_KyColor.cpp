/*
 * Checks colour arithmetic and colour text against fixed values: hex parsing, brightness and
 * contrast, conversion from HSL, HWB and fractions to packed 0xRRGGBB, and the written forms.
 * Parsing and output walk tables of cases, while the rest call the functions directly. Parsing
 * hands its results back through reference arguments. Output works on one argument object that
 * holds the colour, the flags and the store receiving the text, and the last test reuses that
 * object, so a call must not depend on what an earlier one left there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "LibraryTestText.h"
#include "KyColor.h"

namespace {

using librarytest::text;

struct HexCase {
    const char16_t* hex;
    unsigned long long length;
    bool ok;
    int red, green, blue;
    double alpha;
};

// With 3 or 4 digits each digit is doubled: f becomes 0xff = 255, c becomes 0xcc = 204, and the
// alpha digit 8 becomes 0x88 = 136, divided by 255. Without alpha digits the alpha comes back as
// 1.0.
TEST(KyColor, ReadsHexColoursOfEveryLength)
{
    const HexCase cases[] = {
        {u"fc0", 3, true, 255, 204, 0, 1.0},
        {u"FC08", 4, true, 255, 204, 0, 136 / 255.0},
        {u"a1B2c3", 6, true, 0xa1, 0xb2, 0xc3, 1.0},
        {u"a1B2c380", 8, true, 0xa1, 0xb2, 0xc3, 128 / 255.0},
        {u"000", 3, true, 0, 0, 0, 1.0},
        // length counts, not the terminator: the first three digits of a longer text
        {u"abcdef", 3, true, 0xaa, 0xbb, 0xcc, 1.0},
    };
    for (const HexCase& c : cases) {
        // No valid component is negative, so a -1 that survives shows an output the parser did not
        // write.
        int r = -1, g = -1, b = -1;
        double a = -1;
        ASSERT_EQ(KyColor::getColorComponentsFromHexString(c.hex, c.length, r, g, b, a), c.ok);
        EXPECT_EQ(r, c.red);
        EXPECT_EQ(g, c.green);
        EXPECT_EQ(b, c.blue);
        EXPECT_DOUBLE_EQ(a, c.alpha);
    }
}

// A wrong length or a null text is refused before any output is written. A bad digit is met only
// while reading, so the pairs before it have already been stored: callers must look at the result,
// not at the components.
TEST(KyColor, RefusesBadHexColoursKeepingWhatWasRead)
{
    int r = -1, g = -1, b = -1;
    double a = -1;
    EXPECT_FALSE(KyColor::getColorComponentsFromHexString(u"12345", 5, r, g, b, a));
    EXPECT_FALSE(KyColor::getColorComponentsFromHexString(u"1234567", 7, r, g, b, a));
    EXPECT_FALSE(KyColor::getColorComponentsFromHexString(u"", 0, r, g, b, a));
    EXPECT_FALSE(KyColor::getColorComponentsFromHexString(nullptr, 3, r, g, b, a));
    // Covers the four refusals above together, since none of them may touch red.
    EXPECT_EQ(r, -1);
    // The pairs ff and 00 are stored as 255 and 0, then gg fails, so blue and alpha keep their -1.
    EXPECT_FALSE(KyColor::getColorComponentsFromHexString(u"ff00gg", 6, r, g, b, a));
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, -1);
    EXPECT_DOUBLE_EQ(a, -1);
}

TEST(KyColor, HexDigitValues)
{
    EXPECT_EQ(KyColor::getHexCharIntValue(u'0'), 0);
    EXPECT_EQ(KyColor::getHexCharIntValue(u'9'), 9);
    EXPECT_EQ(KyColor::getHexCharIntValue(u'a'), 10);
    EXPECT_EQ(KyColor::getHexCharIntValue(u'F'), 15);
    EXPECT_EQ(KyColor::getHexCharIntValue(u'g'), -1);
    EXPECT_EQ(KyColor::getHexCharIntValue(u'\xFF10'), -1);   // full-width digit
}

TEST(KyColor, BrightnessDifferenceLuminanceAndContrast)
{
    EXPECT_FLOAT_EQ(KyColor::getColorBrightness(0xffffff), 255.0f);
    // Red weighs 0.299 in the brightness: 0.299 * 255 = 76.245.
    EXPECT_FLOAT_EQ(KyColor::getColorBrightness(0xff0000), 76.245f);
    EXPECT_EQ(KyColor::getColorDifference(0x000000, 0xffffff), 765);
    // The distances per channel are added as absolute values. Signed ones would cancel here: 0x20
    // up in red and 0x20 down in blue would give 0 instead of 64.
    EXPECT_EQ(KyColor::getColorDifference(0x102030, 0x302010), 0x20 + 0 + 0x20);

    EXPECT_FLOAT_EQ(KyColor::getColorLuminance(0xffffff), 1.0f);
    EXPECT_FLOAT_EQ(KyColor::getColorLuminance(0x000000), 0.0f);
    // a channel at or below 0.03928 is on the linear segment: 10/255/12.92
    EXPECT_NEAR(KyColor::getColorLuminance(0x0a0a0a), 10 / 255.0 / 12.92, 1e-7);

    // The ratio is (lighter + 0.05) / (darker + 0.05), here 1.05 / 0.05 = 21. The next line swaps
    // the arguments to show that their order does not matter.
    EXPECT_FLOAT_EQ(KyColor::getColorContrastRatioWCAG20(0x000000, 0xffffff), 21.0f);
    EXPECT_FLOAT_EQ(KyColor::getColorContrastRatioWCAG20(0xffffff, 0x000000), 21.0f);
    EXPECT_FLOAT_EQ(KyColor::getColorContrastRatioWCAG20(0x336699, 0x336699), 1.0f);
    // #767676 is the lightest grey that passes AA (4.5:1) on white.
    const float grey = KyColor::getColorContrastRatioWCAG20(0x767676, 0xffffff);
    EXPECT_NEAR(grey, 4.54f, 0.005f);
    EXPECT_GT(grey, 4.5f);
    // One step lighter than #767676 falls to about 4.48, so the pair of checks pins the 4.5 limit
    // from both sides.
    EXPECT_LT(KyColor::getColorContrastRatioWCAG20(0x777777, 0xffffff), 4.5f);
}

TEST(KyColor, HslHwbAndPercentsToPackedColours)
{
    EXPECT_EQ(KyColor::getColorRGBfromHSL(120, 1.0, 0.5), 0x00ff00);
    // Hues wrap round the circle: -240 + 360 and 480 - 360 are both 120, which is green.
    EXPECT_EQ(KyColor::getColorRGBfromHSL(-240, 1.0, 0.5), 0x00ff00);
    EXPECT_EQ(KyColor::getColorRGBfromHSL(480, 1.0, 0.5), 0x00ff00);
    EXPECT_EQ(KyColor::getColorRGBfromHSL(0, 0, 0.5), 0x808080);
    EXPECT_EQ(KyColor::getColorRGBfromHSL(0, 1.0, 0.5), 0xff0000);
    EXPECT_EQ(KyColor::getColorRGBfromHSL(240, 1.0, 0.5), 0x0000ff);
    // Green is 0.5 here, and 0.5 * 255 = 127.5 is rounded up to 128 = 0x80; cutting it off would
    // give 0x7f.
    EXPECT_EQ(KyColor::getColorRGBfromHSL(30, 1.0, 0.5), 0xff8000);
    // The chroma is (1 - |2 * 0.75 - 1|) * 0.5 = 0.25, so the channels lie between 0.625 and
    // 0.875: 0x9f for red, 0xdf for blue, and 0.75 = 0xbf for green.
    EXPECT_EQ(KyColor::getColorRGBfromHSL(210, 0.5, 0.75), 0x9fbfdf);   // lightness above 0.5
    EXPECT_EQ(KyColor::getColorRGBfromHSL(0, 0, 1.0), 0xffffff);
    // a huge or infinite hue ends (the hue is reduced at once, not 360 at a time)
    EXPECT_EQ(KyColor::getColorRGBfromHSL(360.0 * 1e12 + 120, 1.0, 0.5), 0x00ff00);
    // With no saturation the hue has no influence, so even an infinite one must give plain grey.
    EXPECT_EQ(KyColor::getColorRGBfromHSL(INFINITY, 0, 0.5), 0x808080);

    // This overload gives the channels as fractions from 0 to 1, unrounded, through its first
    // three arguments.
    double r = -1, g = -1, b = -1;
    KyColor::getColorRGBfromHSL(r, g, b, 60, 1.0, 0.5);
    EXPECT_DOUBLE_EQ(r, 1.0);
    EXPECT_DOUBLE_EQ(g, 1.0);
    EXPECT_DOUBLE_EQ(b, 0.0);

    // White and black add up to 1.2, more than 1, so the hue drops out and the grey is 0.6 / 1.2 =
    // 0.5, or 0x80.
    EXPECT_EQ(KyColor::getColorRGBfromHWB(0, 0.6, 0.6), 0x808080);
    EXPECT_EQ(KyColor::getColorRGBfromHWB(0, 0, 0), 0xff0000);
    // White sets the lowest channel, 0.2 * 255 = 51 = 0x33, and black the highest, (1 - 0.4) * 255
    // = 153 = 0x99.
    EXPECT_EQ(KyColor::getColorRGBfromHWB(120, 0.2, 0.4), 0x339933);   // hwb(120 20% 40%)
    EXPECT_EQ(KyColor::getColorRGBfromHWB(0, 1.5, -1), 0xffffff);   // limited to 0-1

    EXPECT_EQ(KyColor::getColorRGBfromRGBPercents(1.0, 0.5, 0.0), 0xff8000);
    EXPECT_EQ(KyColor::getColorRGBfromRGBPercents(2.0, 0, 0), 0xff0000);    // limited at the top
    EXPECT_EQ(KyColor::getColorRGBfromRGBPercents(-1.0, 0, 1), 0x0000ff);   // never spills into red
}

struct FormCase {
    int color;
    unsigned int flags;
    double alpha;
    const char16_t* expected;
};

// The rows fix both the meaning of the flags and their precedence. A short form exists only when
// both digits of each channel are equal, as in aabbcc; for 0x123456 flag 0x20 gives an empty text,
// while 0x02 falls back to the long form. Alpha 0.5 is written as 0.50 in rgba() and as 80 in hex,
// from 127.5 rounded up to 128.
TEST(KyColor, OutputForms)
{
    const FormCase cases[] = {
        {0xaabbcc, 0x00, 1.0, u"#AABBCC"},
        {0xaabbcc, 0x01, 1.0, u"#aabbcc"},
        {0xaabbcc, 0x02, 1.0, u"#ABC"},
        {0xaabbcc, 0x03, 1.0, u"#abc"},
        {0xaabbcc, 0x07, 1.0, u"#abc or #aabbcc"},
        {0xaabbcc, 0x10, 1.0, u"rgb(170,187,204)"},
        {0xaabbcc, 0x11, 1.0, u"rgb(170,187,204)"},
        {0xaabbcc, 0x20, 1.0, u"#ABC"},
        {0xaabbcc, 0x21, 1.0, u"#abc"},
        {0xaabbcc, 0x10, 0.5, u"rgba(170,187,204,0.50)"},
        {0xaabbcc, 0x00, 0.5, u"#AABBCC80"},
        {0xaabbcc, 0x01, 0.5, u"#aabbcc80"},
        {0xaabbcc, 0x20, 0.5, u""},
        // the short form cannot carry alpha: a transparent colour keeps its long form
        {0xaabbcc, 0x02, 0.5, u"#AABBCC80"},
        {0xaabbcc, 0x08, 1.0, u"rgb(170,187,204), #AABBCC, or #ABC"},
        {0xaabbcc, 0x09, 1.0, u"rgb(170,187,204), #AABBCC, or #ABC"},   // the list is upper case
        {0xaabbcc, 0x08, 0.5, u"rgba(170,187,204,0.50) or #AABBCC80"},
        {0x123456, 0x20, 1.0, u""},
        {0x123456, 0x02, 1.0, u"#123456"},
        {0x123456, 0x06, 1.0, u"#123456"},
        {0x123456, 0x08, 1.0, u"rgb(18,52,86) or #123456"},
        {0x000000, 0x00, 1.0, u"#000000"},
        {0x000000, 0x20, 1.0, u"#000"},
        {0x7f000001, 0x00, 1.0, u"#000001"},   // bits above the colour are not part of it
        {0xaabbcc, 0x18, 1.0, u"rgb(170,187,204), #AABBCC, or #ABC"},   // 0x08 is tested first
        {0xaabbcc, 0xA0, 1.0, u""},   // 0x80 before 0x20, and without HSL nothing
    };
    for (const FormCase& c : cases) {
        KyColor::GetStringColorArgsClass args;
        args.color = c.color;
        args.flags = c.flags;
        args.alpha = c.alpha;
        StrStore& out = KyColor::getStringColorFromInt(args);
        // The returned reference is the store inside args, so it is valid only as long as args is.
        EXPECT_EQ(&out, &args.output);
        EXPECT_EQ(text(out), std::u16string(c.expected)) << std::hex << c.color << " flags " << c.flags;
    }
}

TEST(KyColor, HslFormAndOutputEmptiedOnEveryCall)
{
    KyColor::GetStringColorArgsClass args;
    args.color = 0x336699;
    args.flags = 0x80;
    args.output.setString(u"left over text that must go");
    KyColor::getStringColorFromInt(args);
    EXPECT_EQ(text(args.output), u"");
    // The store has room for at least 32 characters even when the call wrote nothing.
    EXPECT_GE(args.output.getCapacity(), 32u);

    args.hasHSL = true;
    args.hue = 210.5;        // halves round away from zero
    args.saturation = 49.4;
    args.lightness = 39.5;
    KyColor::getStringColorFromInt(args);
    EXPECT_EQ(text(args.output), u"hsl(211,49%,40%)");
    // The hue is rounded but not wrapped into 0 to 359, so a negative one is printed as it is.
    args.hue = -0.5;
    KyColor::getStringColorFromInt(args);
    EXPECT_EQ(text(args.output), u"hsl(-1,49%,40%)");

    args.hue = 210;
    // 0x48 is the list flag 0x08 with 0x40, which puts hsl() in front. Its numbers come from the
    // hue, saturation and lightness fields, not from the colour: 0x336699 itself has a saturation
    // of 50%, yet 49% is printed.
    args.flags = 0x48;
    KyColor::getStringColorFromInt(args);
    EXPECT_EQ(text(args.output), u"hsl(210,49%,40%), rgb(51,102,153), #336699, or #369");
    args.flags = 0x08;   // without 0x40 the list has no hsl()
    KyColor::getStringColorFromInt(args);
    EXPECT_EQ(text(args.output), u"rgb(51,102,153), #336699, or #369");
    // 0x40 has no effect without hasHSL, even though the three fields still hold values.
    args.hasHSL = false;
    args.flags = 0x48;
    KyColor::getStringColorFromInt(args);
    EXPECT_EQ(text(args.output), u"rgb(51,102,153), #336699, or #369");

    // This form writes into the caller's store, replacing the old text, and gives the long
    // upper-case hex.
    StrStore out(u"old");
    KyColor::getStringColorFromInt2(out, 0xaabbcc);
    EXPECT_EQ(text(out), u"#AABBCC");
}

}  // namespace
