// Wrapped lines, length limits with an ellipsis, and backslash escapes.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "KyWide.h"
#include "StrStore.h"

namespace {

std::u16string str(const StrStore& s)
{
    return std::u16string(s.c_str(), s.length);
}

struct WrapCase {
    const char16_t* source;
    int width;
    int indent;
    const char16_t* line;
    const char16_t* rest;   // the source after a call with flag bit 0
};

const WrapCase WrapCases[] = {
    {u"hello world", 10, 0, u"hello", u"world"},
    {u"hello worl", 10, 0, u"hello", u"worl"},            // a break is taken although it would all fit
    {u"abcdefghijkl", 10, 0, u"abcdefghij", u"kl"},       // hard cut
    {u"ab cd", 10, 2, u"  ab cd", u""},                   // shorter than the room: all of it
    {u"abc def ghi jkl", 5, 8, u"        abc def", u"ghi jkl"},   // 5 - 8 leaves the default 10
    {u"ab\tcd ef", 4, 0, u"ab", u"cd ef"},                // a tab is a break too
    {u"    ", 10, 3, u"", u""},                           // only white space: even the indent goes
    {u"a", 1, 0, u"a", u""},
};

// Counts characters, and records what it was asked to measure.
struct Recorder {
    std::vector<std::u16string> asked;
};

int measureRecorded(void* context, const char16_t* text)
{
    static_cast<Recorder*>(context)->asked.emplace_back(text);
    return static_cast<int>(KyWide::len(text));
}

// Two units for every character: a text twice as wide as it is long.
int measureDouble(void*, const char16_t* text)
{
    return 2 * static_cast<int>(KyWide::len(text));
}

}  // namespace

TEST(WrapLine, TableWithAndWithoutRemoving)
{
    for (const auto& c : WrapCases) {
        SCOPED_TRACE(KyWide::toUtf8(c.source));
        StrStore kept(c.source);
        EXPECT_EQ(str(StrStore::wrapLine(kept, c.width, c.indent, 0)), c.line);
        EXPECT_EQ(str(kept), c.source);

        StrStore taken(c.source);
        EXPECT_EQ(str(StrStore::wrapLine(taken, c.width, c.indent, StrStore::WrapTake)), c.line);
        EXPECT_EQ(str(taken), c.rest);
    }
}

TEST(WrapLine, NothingForNoWidthOrNoText)
{
    StrStore source(u"hello");
    EXPECT_EQ(StrStore::wrapLine(source, 0, 0, StrStore::WrapTake).length, 0u);
    EXPECT_EQ(StrStore::wrapLine(source, -5, 0, StrStore::WrapTake).length, 0u);
    EXPECT_EQ(str(source), u"hello");
    StrStore empty(0, 0, 0);
    EXPECT_EQ(StrStore::wrapLine(empty, 10, 2, StrStore::WrapTake).length, 0u);
}

TEST(WrapLine, RepeatedCallsConsumeTheWholeText)
{
    StrStore source(u"the quick brown fox jumps over the lazy dog");
    std::vector<std::u16string> lines;
    for (int guard = 0; source.length > 0 && guard < 20; ++guard)
        lines.push_back(str(StrStore::wrapLine(source, 12, 0, StrStore::WrapTake)));
    // "the lazy dog" is exactly 12 characters: a text as long as the room still breaks.
    const std::vector<std::u16string> expected = {u"the quick", u"brown fox", u"jumps over", u"the lazy", u"dog"};
    EXPECT_EQ(lines, expected);
}

TEST(WrapLine2, CharacterMeasureTakesAFullLine)
{
    Recorder r;
    StrStore source(u"hello worl");
    EXPECT_EQ(str(StrStore::wrapLine2(source, 10, 0, measureRecorded, &r, 1)), u"hello worl");
    EXPECT_EQ(source.length, 0u);
    ASSERT_EQ(r.asked.size(), 1u);   // the whole text fitted at once
    EXPECT_EQ(r.asked[0], u"hello worl");
}

TEST(WrapLine2, CandidatesLongestFirstAndIndentMeasured)
{
    Recorder r;
    StrStore source(u"ab cd ef");
    // Width 6 less the measured indent of 1 leaves 5.
    EXPECT_EQ(str(StrStore::wrapLine2(source, 6, 1, measureRecorded, &r, 1)), u" ab cd");
    EXPECT_EQ(str(source), u"ef");
    const std::vector<std::u16string> expected = {u" ", u"ab cd ef", u"ab cd"};
    EXPECT_EQ(r.asked, expected);
}

TEST(WrapLine2, WideMeasureAndHardCut)
{
    StrStore source(u"abcd efgh");
    EXPECT_EQ(str(StrStore::wrapLine2(source, 10, 0, measureDouble, nullptr, 0)), u"abcd");
    StrStore solid(u"abcdefghij");
    // No candidate fits: the available measure is taken as a character count.
    EXPECT_EQ(str(StrStore::wrapLine2(solid, 4, 0, measureDouble, nullptr, 1)), u"abcd");
    EXPECT_EQ(str(solid), u"efghij");
    // An indent as wide as the width leaves the default room of 100.
    StrStore shortText(u"xy");
    EXPECT_EQ(str(StrStore::wrapLine2(shortText, 4, 2, measureDouble, nullptr, 0)), u"  xy");
}

TEST(LimitText, Table)
{
    struct Case {
        long long limit;
        const char16_t* result;
    } cases[] = {
        {8, u"abcde..."}, {-8, u"...fghij"}, {-2, u"ab"}, {10, u"abcdefghij"}, {-10, u"abcdefghij"},
        {4, u"a..."},     {-4, u"...j"},     {3, u"abc"}, {0, u""},            {-3, u"abc"},
        {11, u"abcdefghij"}, {LLONG_MIN, u"abcdefghij"}, {LLONG_MAX, u"abcdefghij"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        StrStore s(u"abcdefghij");
        EXPECT_EQ(&s.limitText(c.limit), &s);
        EXPECT_EQ(str(s), c.result);
        EXPECT_EQ(s.length, KyWide::len(c.result));
    }
}

TEST(LimitText, TailGetsAnExactBuffer)
{
    StrStore s(u"a fairly long file name that will not fit.txt");
    s.limitText(-12);
    EXPECT_EQ(str(s), u"...t fit.txt");
    EXPECT_EQ(s.capacity, 13u);
    StrStore none(0, 0, 0);
    none.limitText(5);
    EXPECT_EQ(none.length, 0u);
}

TEST(ConvertEscaped, Modes)
{
    struct Case {
        const char16_t* text;
        int mode;
        const char16_t* result;
    } cases[] = {
        {u"a\\tb\\q", 0, u"a\tb\\q"},
        {u"a\\tb\\q", 1, u"a\\tb\\q"},
        {u"\\\"\\'\\\\\\a\\b\\f\\n\\r\\t", 0, u"\"'\\\a\b\f\n\r\t"},
        {u"\\\\n", 0, u"\\n"},          // two backslashes and n: one backslash and n
        {u"\\\\n", 1, u"\\n"},
        {u"it\\'s \\\"x\\\"", 1, u"it's \\\"x\\\""},
        {u"end\\", 0, u"end\\"},        // a final single backslash stays
        {u"\\x\\", 0, u"\\x\\"},
        {u"\\\\\\", 0, u"\\\\"},
        {u"", 0, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KyWide::toUtf8(c.text));
        StrStore s(c.text);
        s.convertEscaped(c.mode);
        EXPECT_EQ(str(s), c.result);
    }
}

TEST(ConvertEscaped, UnchangedTextKeepsItsBuffer)
{
    StrStore s(u"no \\escape here");
    const char16_t* before = s.buffer;
    s.convertEscaped(0);
    EXPECT_EQ(s.buffer, before);
    s.convertEscaped(1);
    EXPECT_EQ(s.buffer, before);

    StrStore t(u"x\\ny");
    t.convertEscaped(0);
    EXPECT_EQ(str(t), u"x\ny");
    EXPECT_EQ(t.capacity, 5u);   // the old length + 1
}

TEST(TranslateEscapeChar, Tables)
{
    const char16_t from[] = u"\"'\\abfnrt";
    const char16_t to[] = {u'"', u'\'', u'\\', 7, 8, 12, 10, 13, 9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(StrStore::translateEscapeChar(from[i]), to[i]);
    for (char16_t c : {u'q', u'x', u'0', u'N', u'\0'})
        EXPECT_EQ(StrStore::translateEscapeChar(c), 0);
    EXPECT_EQ(StrStore::translateEscapeChar2(u'\\'), u'\\');
    EXPECT_EQ(StrStore::translateEscapeChar2(u'\''), u'\'');
    for (char16_t c : {u'"', u'n', u't'})
        EXPECT_EQ(StrStore::translateEscapeChar2(c), 0);
}
