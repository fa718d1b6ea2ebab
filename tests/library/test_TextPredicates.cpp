/*
 * Pins down how the library's text helpers classify UTF-16 strings: numbers, zeros, percentages,
 * offsets, widths, variable and function syntax, blanks and argument words, plus the integer
 * reader getInt. Where one function has many cases, a local Case table pairs each input and its
 * flag bits with the expected result, and a loop runs through it. The flag bits are given as plain
 * numbers, so the tables also show what each bit changes. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "KyTextPredicates.h"
#include "StrStore.h"

using KyStuff::getInt;
using KyStuff::isNumberEx;
using KyStuff::isZero;

TEST(TextPredicates, IsNumberExCodes)
{
    struct Case {
        const char16_t* text;
        unsigned int flags;
        // The meaning depends on bit 0x100. Without it, 1 is a number and 0 is not. With it, 0 is
        // success, negative codes tell why the text failed, and 1 reports a percentage over 100 if
        // 0x200 is also set. So -1.5 gives 1 under 0x034 but 0 under 0x134.
        int result;
    };
    // Neighbouring rows differ in one bit or one character. For example, 12abc fails with -7 under
    // 0x104, but adding 0x400 accepts the leading 12. Both an empty text and a lone minus give -8,
    // because no digit was found, while null has its own code, -9.
    const Case cases[] = {
        {u"-1.5", 0x034, 1},
        {u"-1.5", 0x134, 0},
        {u"1", 0x134, -5},
        {u"1.2.3", 0x134, -3},
        {u"1-", 0x134, -2},
        {u"--1", 0x104, -2},
        {u"12abc", 0x104, -7},
        {u"12abc", 0x504, 0},
        {u"150%", 0x3c0, 1},
        {u"50%", 0x3c0, 0},
        {u"100%", 0x3c0, 0},
        {u"50", 0x3c0, -6},
        {u"150%", 0x1c0, 0},     // the over-100 test needs 0x200
        {u"", 0x100, -8},
        {nullptr, 0x100, -9},
        {nullptr, 0, 0},
        {u"-", 0x104, -8},
        {u"abc", 0x100, -7},
        {u"5", 0x108, -4},
        {u"-5", 0x108, 0},
        {u"+5", 0x900, 0},
        {u"5+", 0x900, -10},
        {u"-+5", 0x90c, -10},
        {u"+5", 0x100, -7},        // "+" not allowed: it ends the scan
        {u".5", 0x110, 0},
        {u"5.", 0x110, 0},
        {u"1.5", 0x100, -7},
        {u"\t5", 0x001, 1},
        {u"\v5", 0x001, 0},        // a vertical tab is not a blank
        {u"5 \r\n", 0x002, 1},
        {u"5 ", 0x000, 0},
        {u"5% ", 0x042, 1},
        {u"5%", 0x000, 0},
        {u" 1e5", 0x101, -7},
    };
    for (const Case& c : cases) {
        // The message guards against null before measuring the text, as the table contains null
        // rows.
        EXPECT_EQ(isNumberEx(c.text, c.flags, nullptr), c.result)
            << (c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "null") << " "
            << std::hex << c.flags;
    }
}

TEST(TextPredicates, IsNumberExEnd)
{
    const char16_t* text = u"12abc";
    const char16_t* end = text;
    EXPECT_EQ(isNumberEx(text, 0x504, &end), 0);
    // With 0x400 the scan may stop at foreign text, and the end pointer shows where: behind 12, at
    // the a.
    EXPECT_EQ(end, text + 2);
    EXPECT_EQ(isNumberEx(text, 0x104, &end), -7);
    // A failure sets the pointer to null, so the position from the previous call does not survive.
    EXPECT_EQ(end, nullptr);
    const char16_t* pct = u" 5% x";
    EXPECT_EQ(isNumberEx(pct, 0x443, &end), 1);
    EXPECT_EQ(end, pct + 4);   // behind the percent sign and the skipped blank
}

// With no flags only the exact text 0 passes. Each low bit permits one variation, and 0x10 alone
// accepts them together, as in the row with blanks, sign, fraction and exponent.
TEST(TextPredicates, IsZero)
{
    struct Case {
        const char16_t* text;
        unsigned int flags;
        bool result;
    };
    // 0.0 needs 0x01 besides 0x08 because it has more than one zero, while "0." and ".0" have one
    // and pass with 0x08 alone. A lone point has no zero and fails.
    const Case cases[] = {
        {u"0", 0, true},
        {u"00", 0, false},
        {u"+0", 0, false},
        {u" 0", 0, false},
        {u"1", 0, false},
        {u"", 0x10, false},
        {nullptr, 0x10, false},
        {u"  -0.00e5 ", 0x10, true},
        {u"00", 0x01, true},
        {u"+0", 0x02, true},
        {u"\t0\n", 0x04, true},
        {u"\v0", 0x04, false},
        {u"0.0", 0x08, false},
        {u"0.0", 0x09, true},
        {u"0.", 0x08, true},
        {u".0", 0x08, true},
        {u".", 0x08, false},
        {u"0E12", 0x20, true},
        {u"0e-1", 0x20, false},   // no sign in the exponent
        {u"0 x", 0x10, false},
        {u"0.01", 0x10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isZero(c.text, c.flags), c.result) << std::hex << c.flags;
}

TEST(TextPredicates, DigitsAlphaNumAndAscii)
{
    // Empty text passes here but fails isAlphaNum below, so callers that need at least one digit
    // must check for that themselves.
    EXPECT_TRUE(KyStuff::isOnlyDigits(u""));
    EXPECT_TRUE(KyStuff::isOnlyDigits(u"0123"));
    EXPECT_FALSE(KyStuff::isOnlyDigits(u"12a"));
    EXPECT_FALSE(KyStuff::isOnlyDigits(u"\uFF11"));   // a full-width digit is not a digit
    EXPECT_FALSE(KyStuff::isOnlyDigits(nullptr));

    EXPECT_TRUE(StrStore::isAlphaNum(u"a-b.c:d_e"));
    EXPECT_FALSE(StrStore::isAlphaNum(u"a b"));
    EXPECT_FALSE(StrStore::isAlphaNum(u""));
    EXPECT_FALSE(StrStore::isAlphaNum(nullptr));
    EXPECT_TRUE(StrStore::isAlphaNum(u"x", 1));
    // The number limits the length allowed; it does not cut the text, or xy would pass as x.
    EXPECT_FALSE(StrStore::isAlphaNum(u"xy", 1));

    // Blank and tilde are the two ends of the accepted range, 0x20 and 0x7E; tab and 0x7F lie just
    // outside it.
    EXPECT_TRUE(StrStore(u" ~az").isASCII_0x20to0x7E());
    EXPECT_TRUE(StrStore(0, 0, 0).isASCII_0x20to0x7E());
    EXPECT_FALSE(StrStore(u"a\tb").isASCII_0x20to0x7E());
    EXPECT_FALSE(StrStore(u"a\u007Fb").isASCII_0x20to0x7E());

    EXPECT_TRUE(StrStore::isCFVar(u"#a#"));
    EXPECT_TRUE(StrStore::isCFVar(u"#name1#"));
    // At least one character must stand between the marks, and the first may not be a digit.
    EXPECT_FALSE(StrStore::isCFVar(u"##"));
    EXPECT_FALSE(StrStore::isCFVar(u"#1a#"));
    EXPECT_FALSE(StrStore::isCFVar(u"#ab"));
    EXPECT_FALSE(StrStore::isCFVar(nullptr));
}

TEST(TextPredicates, IsFunctionAppearsToBe)
{
    StrStore s(u" \tcount \n( x )");
    // Blanks, tabs and line ends are skipped before the name and between the name and the
    // parenthesis. The name itself is matched case-sensitively.
    EXPECT_TRUE(s.isFunction_AppearsToBe(u"count"));
    EXPECT_TRUE(s.isFunction_AppearsToBe(u"countXYZ", 5));
    EXPECT_FALSE(s.isFunction_AppearsToBe(u"Count"));
    EXPECT_FALSE(s.isFunction_AppearsToBe(u"coun"));   // "t" follows, not "("
    EXPECT_FALSE(s.isFunction_AppearsToBe(nullptr));
    StrStore shortText(u"ab");
    // The length 40 exceeds both strings, so it must be rejected before comparing, or the
    // comparison would read past their ends.
    EXPECT_FALSE(shortText.isFunction_AppearsToBe(u"ab", 40));
}

TEST(TextPredicates, IntOffsetAndRelativeWidth)
{
    EXPECT_TRUE(StrStore::isIntOffset(u"+3"));
    EXPECT_TRUE(StrStore::isIntOffset(u"-007"));
    // Twenty digits exceed a signed 64-bit integer, yet the text is accepted, so its validity must
    // not hinge on a conversion that overflows.
    EXPECT_TRUE(StrStore::isIntOffset(u"+12345678901234567890"));
    EXPECT_FALSE(StrStore::isIntOffset(u"3"));
    EXPECT_FALSE(StrStore::isIntOffset(u"+0"));
    EXPECT_FALSE(StrStore::isIntOffset(u"+"));
    EXPECT_FALSE(StrStore::isIntOffset(u"+3a"));
    // The extra argument 1 narrows the range: 6 passes and 7 does not. Leading zeros are ignored,
    // so -06 passes too, while +16 fails on its value and not on its last digit.
    EXPECT_FALSE(StrStore::isIntOffset(u"+7", 1));
    EXPECT_TRUE(StrStore::isIntOffset(u"+6", 1));
    EXPECT_TRUE(StrStore::isIntOffset(u"-06", 1));
    EXPECT_FALSE(StrStore::isIntOffset(u"+16", 1));

    EXPECT_TRUE(StrStore::isRelativeWidth(u"*"));
    EXPECT_TRUE(StrStore::isRelativeWidth(u"3*"));
    EXPECT_TRUE(StrStore::isRelativeWidth(u"03*"));
    // The number before the star is optional, but if present it must not be zero.
    EXPECT_FALSE(StrStore::isRelativeWidth(u"0*"));
    EXPECT_FALSE(StrStore::isRelativeWidth(u"3"));
    EXPECT_FALSE(StrStore::isRelativeWidth(u"a*"));
    EXPECT_FALSE(StrStore::isRelativeWidth(nullptr));
}

TEST(TextPredicates, IsPosIntegerWithStatusAndUnits)
{
    struct Case {
        const char16_t* text;
        unsigned int flags;
        bool result;
        // The status combines bits: 1 for leading zeros, 2 for passing the range check of flag 1,
        // 4 for a unit. Thus 007 with flags 3 reports 3 but fails, because flag 2 refuses leading
        // zeros.
        int status;
        const char16_t* unit;
    };
    // A number with a known unit still returns false; status 4 and the unit text carry the
    // finding, with the unit's case kept. The eleven-digit row must not wrap round to a small
    // value that would pass.
    const Case cases[] = {
        {u"7", 1, true, 2, u""},
        {u"8", 1, false, 0, u""},
        {u"007", 3, false, 3, u""},
        {u"007", 1, true, 3, u""},
        {u"007", 2, false, 1, u""},
        {u"12", 0, true, 0, u""},
        {u"0", 0, false, 0, u""},
        {u"000", 0, false, 0, u""},
        {u"00.0", 0, false, 0, u""},
        {u"", 0, false, 0, u""},
        {u"12px", 4, false, 4, u"px"},
        {u"12PT", 4, false, 4, u"PT"},
        {u"012em", 4, false, 4, u"em"},
        {u"12px", 0, false, 0, u""},
        {u"12pxx", 4, false, 0, u""},
        {u"12%", 4, false, 0, u""},
        {u"px", 4, false, 0, u""},
        {u"99999999999", 1, false, 0, u""},
    };
    for (const Case& c : cases) {
        int status = -1;
        // Starts with old text to show that the unit is emptied when none is found.
        StrStore unit(u"old");
        EXPECT_EQ(StrStore::isPosInteger(c.text, &status, c.flags, &unit), c.result) << c.flags;
        EXPECT_EQ(status, c.status) << c.flags;
        EXPECT_EQ(std::u16string(unit.c_str()), c.unit) << c.flags;
    }
    EXPECT_FALSE(StrStore::isPosInteger(nullptr));
    EXPECT_TRUE(StrStore::isPosInteger(u"5"));
}

TEST(TextPredicates, IsPercent)
{
    struct Case {
        const char16_t* text;
        unsigned int flags;
        bool result;
        unsigned int status;
    };
    // Status 1 marks a fraction and is set even when the missing flag 1 makes the call fail.
    // Status 2 goes by value and not by digit count: 1000% gets it, 0001% does not.
    const Case cases[] = {
        {u"50%", 0, true, 0},   {u"1000%", 0, true, 2},  {u"0001%", 0, true, 0}, {u"000%", 0, true, 0},
        {u"12.5%", 0, false, 1}, {u"12.5%", 1, true, 1},  {u"-5%", 0, false, 0},  {u"+5%", 0, false, 0},
        {u"%", 0, false, 0},    {u"50", 0, false, 0},    {u" 5%", 0, false, 0},  {u"1e2%", 0, false, 0},
        {u".%", 1, false, 0},
    };
    for (const Case& c : cases) {
        unsigned int status = 99;
        EXPECT_EQ(StrStore::isPercent(c.text, &status, c.flags), c.result) << c.flags;
        EXPECT_EQ(status, c.status) << c.flags;
    }
    EXPECT_FALSE(StrStore::isPercent(nullptr));
}

TEST(TextPredicates, ContainsCheck)
{
    struct Case {
        const char16_t* text;
        int type;
        bool result;
    };
    // The sense of the result changes with the type. Type 2 returns true if the text is all
    // digits, or empty, while types 1, 3 and 4 return true if it breaks their rule, as 1abc does
    // by starting with a digit. Types 0 and 5 give false.
    const Case cases[] = {
        {u"123", 2, true},      {u"12a", 2, false},    {u"", 2, true},
        {u"abc-1", 1, false},   {u"1abc", 1, true},    {u"ab c", 1, true},   {u"ab_c", 1, true},
        {u"ab c", 3, false},    {u" abc", 3, true},
        {u"ab c-d", 4, false},  {u"ab  c", 4, false},  {u"ab c ", 4, true},  {u"ab 1c", 4, true},
        {u"ab", 4, false},      {u"", 4, true},
        {u"abc", 5, false},     {u"abc", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrStore::containsCheck(c.text, c.type), c.result) << c.type;
    EXPECT_FALSE(StrStore::containsCheck(nullptr, 1));
}

// Bit 1 looks at the start, 2 at the end, 4 for a plain blank and 8 for wider white space, which
// includes the vertical tab but not the no-break space. One matching bit is enough, so "a b"
// passes with 1 and 4 combined.
TEST(TextPredicates, ContainsSpaces)
{
    EXPECT_TRUE(StrStore(u" a").containsSpaces(1));
    EXPECT_FALSE(StrStore(u"\va").containsSpaces(1));
    EXPECT_TRUE(StrStore(u"a\n").containsSpaces(2));
    EXPECT_FALSE(StrStore(u"a\tb").containsSpaces(4));
    EXPECT_TRUE(StrStore(u"a b").containsSpaces(4));
    EXPECT_TRUE(StrStore(u"a\vb").containsSpaces(8));
    EXPECT_FALSE(StrStore(u"a\u00A0b").containsSpaces(8));
    EXPECT_TRUE(StrStore(u"a b").containsSpaces(1 | 4));
    EXPECT_FALSE(StrStore(u"").containsSpaces(15));
}

TEST(TextPredicates, ContainsArgumentNoCase)
{
    struct Case {
        const char16_t* text;
        const char16_t* word;
        bool result;
    };
    // The word must stand alone, so x-debug and -debugx do not count. Quoted occurrences are
    // searched separately from unquoted ones, which is why the same word after x-debug is found in
    // quotes but not without them.
    const Case cases[] = {
        {u"x -DEBUG y", u"-debug", true},
        {u"x-debug y", u"-debug", false},
        {u"\"-debug\"", u"-debug", true},
        {u"-debug", u"-debug", true},
        {u"a -debugx", u"-debug", false},
        {u"x-debug \"-debug\"", u"-debug", true},   // a later quoted occurrence
        {u"x-debug -debug", u"-debug", false},      // only the first counts when unquoted
        {u"x-debug", u"-debug", false},
        {u"", u"-debug", false},
        {u"x", u"", false},
        {nullptr, u"-debug", false},
        {u"x", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrStore::containsArgumentNoCase(c.text, c.word), c.result);
}

TEST(TextPredicates, GetIntSaturatesAt32Bits)
{
    const char16_t* text = u"\t-42x";
    const char16_t* end = nullptr;
    EXPECT_EQ(getInt(text, &end), -42);
    // The tab, the minus and two digits take four units, so the end pointer stands on the x.
    EXPECT_EQ(end, text + 4);
    EXPECT_EQ(getInt(u"2147483647"), INT_MAX);
    EXPECT_EQ(getInt(u"2147483648"), INT_MAX);
    // Twenty digits overflow even 64 bits, so the value has to be capped while the digits are read
    // and not afterwards.
    EXPECT_EQ(getInt(u"99999999999999999999"), INT_MAX);
    EXPECT_EQ(getInt(u"-2147483648"), INT_MIN);
    EXPECT_EQ(getInt(u"-2147483649"), INT_MIN);
    EXPECT_EQ(getInt(u" +17"), 17);
    // Text without digits returns 0, just like a real zero, so the value alone cannot tell the two
    // apart.
    EXPECT_EQ(getInt(u"abc", &end), 0);
    EXPECT_EQ(getInt(nullptr, &end), 0);
    EXPECT_EQ(end, nullptr);
}
