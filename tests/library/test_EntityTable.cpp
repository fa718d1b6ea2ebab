/*
 * Checks the HTML entity table row by row, then the lookups from name to characters and back. The
 * rows are sorted by code unit, and that order also decides which name is returned when several
 * rows share the same characters. The helpers scan the table directly, so they can judge the order
 * and contents without relying on the lookups under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "KyEntityTable.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

using KyUnicode::htmlentityarray;
using KyUnicode::HtmlEntityCount;

// Building a string from a null pointer is undefined, so a missing result becomes visible text and
// fails as an ordinary mismatch.
std::u16string text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// Counts the units that are not low surrogates, so a pair counts once: U+1D504 is stored as two
// units and gives 1.
size_t codePointCount(const char16_t* s)
{
    size_t n = 0;
    for (; *s; ++s)
        if (!KyWide::isLowSurrogate(*s)) ++n;
    return n;
}

// A linear search that works even if the table is out of order; -1 means the name is absent.
long long rowIndex(const char16_t* name)
{
    for (size_t i = 0; i < HtmlEntityCount; ++i)
        if (KyWide::cmp(htmlentityarray[i].name(), name) == 0) return static_cast<long long>(i);
    return -1;
}

TEST(EntityTable, HasAllRowsInCodeUnitOrderAndEndsWithNullRow)
{
    for (size_t i = 0; i < HtmlEntityCount; ++i) {
        ASSERT_NE(htmlentityarray[i].name(), nullptr) << i;
        ASSERT_NE(htmlentityarray[i].chars(), nullptr) << i;
        // The first row has no predecessor. Strictly less also rules out duplicate names.
        if (i) {
            ASSERT_LT(KyWide::cmp(htmlentityarray[i - 1].name(), htmlentityarray[i].name()), 0) << i;
        }
    }
    // The null row lies at index HtmlEntityCount, so the array holds one element more than the
    // count.
    EXPECT_EQ(htmlentityarray[HtmlEntityCount].name(), nullptr);
    EXPECT_EQ(htmlentityarray[HtmlEntityCount].chars(), nullptr);

    // AMP precedes Aacute because M is 0x4D and a is 0x61; an order that ignores case would
    // reverse them.
    EXPECT_EQ(text(htmlentityarray[0].name()), u"AElig");
    EXPECT_EQ(text(htmlentityarray[1].name()), u"AMP");
    EXPECT_EQ(text(htmlentityarray[2].name()), u"Aacute");
    EXPECT_EQ(text(htmlentityarray[HtmlEntityCount - 2].name()), u"zwj");
    EXPECT_EQ(text(htmlentityarray[HtmlEntityCount - 1].name()), u"zwnj");
    // Every upper-case initial sorts before every lower-case one.
    EXPECT_LT(rowIndex(u"AMP"), rowIndex(u"amp"));
    EXPECT_LT(rowIndex(u"Zscr"), rowIndex(u"aacute"));
}

TEST(EntityTable, RowsHoldNamesWithoutSemicolonAndOneOrTwoCodePoints)
{
    size_t twoCodePoints = 0;
    for (size_t i = 0; i < HtmlEntityCount; ++i) {
        const HTMLEntityClass& row = htmlentityarray[i];
        EXPECT_EQ(KyWide::chr(row.name(), u';'), nullptr) << KyWide::toUtf8(row.name());
        size_t n = codePointCount(row.chars());
        ASSERT_TRUE(n == 1 || n == 2) << KyWide::toUtf8(row.name());
        if (n == 2) ++twoCodePoints;
    }
    // Pins the table's contents: adding or removing a two-code-point row means changing this
    // number.
    EXPECT_EQ(twoCodePoints, 93u);
}

TEST(EntityTable, EveryRowIsFoundByItsName)
{
    // Compares pointers, not text: the lookup must return the row's own string.
    for (size_t i = 0; i < HtmlEntityCount; ++i)
        ASSERT_EQ(HTMLEntityClass::getHTMLEntityChars(htmlentityarray[i].name()), htmlentityarray[i].chars())
            << KyWide::toUtf8(htmlentityarray[i].name());
}

TEST(EntityTable, CharsByName)
{
    // Names match whole and by case: neither a trailing semicolon, a cut-off name such as AEli nor
    // a longer one such as zwnjx is accepted.
    struct Case {
        const char16_t* name;
        const char16_t* chars;   // null: not found
    };
    const Case cases[] = {
        {u"amp", u"&"},
        {u"AMP", u"&"},
        {u"amp;", nullptr},
        {u"Amp", nullptr},
        {u"", nullptr},
        {u"lt", u"<"},
        {u"nbsp", u"\u00A0"},                  // a legacy name, present in its ";" form
        {u"NotEqualTilde", u"\u2242\u0338"},   // two code points
        {u"fjlig", u"fj"},
        {u"Afr", u"\U0001D504"},               // a surrogate pair
        {u"AElig", u"\u00C6"},
        {u"zwnj", u"\u200C"},
        {u"zwnjx", nullptr},
        {u"AEli", nullptr},
    };
    for (const Case& c : cases) {
        const char16_t* got = HTMLEntityClass::getHTMLEntityChars(c.name);
        if (!c.chars)
            EXPECT_EQ(got, nullptr) << KyWide::toUtf8(c.name);
        else
            EXPECT_EQ(text(got), c.chars) << KyWide::toUtf8(c.name);
    }
    EXPECT_EQ(HTMLEntityClass::getHTMLEntityChars(nullptr), nullptr);
}

TEST(EntityTable, NameByCharsTakesTheFirstRowInTableOrder)
{
    EXPECT_EQ(text(HTMLEntityClass::getHTMLEntityName(u"&")), u"AMP");
    EXPECT_EQ(text(HTMLEntityClass::getHTMLEntityName(u"<")), u"LT");
    EXPECT_EQ(text(HTMLEntityClass::getHTMLEntityName(u"\u2242\u0338")), u"NotEqualTilde");
    EXPECT_EQ(text(HTMLEntityClass::getHTMLEntityName(u"\U0001D504")), u"Afr");
    // The characters must match as a whole: U+2242 alone gives EqualTilde, although
    // NotEqualTilde's characters begin with it.
    EXPECT_EQ(text(HTMLEntityClass::getHTMLEntityName(u"\u2242")), u"EqualTilde");
    EXPECT_EQ(HTMLEntityClass::getHTMLEntityName(u"x"), nullptr);
    EXPECT_EQ(HTMLEntityClass::getHTMLEntityName(u"&&"), nullptr);
    EXPECT_EQ(HTMLEntityClass::getHTMLEntityName(nullptr), nullptr);
}

TEST(EntityTable, NamesByCharsListsEveryRowQuoted)
{
    // The leftover text must be replaced, not appended to; the return value is the number of names
    // listed.
    StrStore out(u"left over");
    EXPECT_EQ(HTMLEntityClass::getHTMLEntityNames(out, u"&"), 2);
    EXPECT_EQ(std::u16string(out.c_str()), u"\"&AMP;\", \"&amp;\"");

    EXPECT_EQ(HTMLEntityClass::getHTMLEntityNames(out, u"\u00A0"), 2);
    EXPECT_EQ(std::u16string(out.c_str()), u"\"&NonBreakingSpace;\", \"&nbsp;\"");

    EXPECT_EQ(HTMLEntityClass::getHTMLEntityNames(out, u"x"), 0);
    EXPECT_EQ(out.length, 0u);
    EXPECT_EQ(std::u16string(out.c_str()), u"");

    // Refills the store, since it is already empty here and the null call could otherwise not be
    // seen to clear it.
    out << u"again";
    EXPECT_EQ(HTMLEntityClass::getHTMLEntityNames(out, nullptr), 0);
    EXPECT_EQ(out.length, 0u);
}

}  // namespace
