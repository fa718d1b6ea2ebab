/*
 * Checks how a source position made of offset, line and column is compared, printed, moved back
 * and copied. Negative values mean "unset", and the printing and moving cases show how each part
 * behaves when it is missing. Two small helpers turn the output into strings, so that tables of
 * cases can be compared directly. The last test copies an array of locations through a callback.
 */
#include <gtest/gtest.h>

#include <string>

#include "PointerArrayManagerT.h"
#include "SpecificLocation.h"
#include "StrStore.h"

namespace {

std::u16string appended(const SpecificLocation& loc, unsigned int flags)
{
    // Starting from "x" shows that appendTo adds to the text and doesn't replace it.
    StrStore out(u"x");
    loc.appendTo(out, flags);
    return out.c_str();
}

std::u16string streamed(const SpecificLocation& loc)
{
    StrStore out;
    out << loc;
    return out.c_str();
}

}  // namespace

TEST(SpecificLocation, FreshLocationIsUnset)
{
    SpecificLocation loc;
    EXPECT_EQ(loc, SpecificLocation(-1, -1, -1));
    loc = SpecificLocation(1, 2, 3);
    loc.reset();
    EXPECT_EQ(loc, SpecificLocation());
    EXPECT_NE(SpecificLocation(1, 2, 3), SpecificLocation(1, 2, 4));
}

TEST(SpecificLocation, AppendToWords)
{
    struct Case {
        long long line, column;
        unsigned int flags;
        const char16_t* expected;
    };
    // Only the lowest flag bit counts: 1 and 3 give "at", while 0 and 0xFFFFFFFE give "on". A
    // negative line suppresses everything, even with a column set.
    const Case cases[] = {
        {12, 5, 0, u"x on line 12, column 5"},
        {12, -1, 0, u"x on line 12"},
        {0, 0, 0, u"x on line 0"},
        {-1, 5, 0, u"x"},
        {12, 5, 1, u"x at line 12, column 5"},
        {12, 5, 0xFFFFFFFE, u"x on line 12, column 5"},
        {12, 5, 3, u"x at line 12, column 5"},
        {9000000000LL, 1, 0, u"x on line 9000000000, column 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appended(SpecificLocation(-1, c.line, c.column), c.flags), c.expected)
            << c.line << "," << c.column << " flags " << c.flags;
    }
}

TEST(SpecificLocation, StreamPrintsLineColonColumn)
{
    // The offset, 3 here, is never printed, and unset parts appear as -1.
    EXPECT_EQ(streamed(SpecificLocation(3, 7, -1)), u"7:-1");
    EXPECT_EQ(streamed(SpecificLocation()), u"-1:-1");
    EXPECT_EQ(streamed(SpecificLocation(0, 12, 40)), u"12:40");
}

TEST(SpecificLocation, IncludePreviousCharacter)
{
    struct Case {
        SpecificLocation before;
        unsigned long long n;
        SpecificLocation after;
    };
    // A move by n adds n to the offset and takes it from the column: offset 4, column 5 and n 2
    // give 6 and 3. It happens only if the column stays at least 1, so the huge n changes nothing.
    const Case cases[] = {
        {{4, 1, 5}, 2, {6, 1, 3}},
        {{4, 1, 2}, 2, {4, 1, 2}},     // would reach column 0
        {{-1, 1, 5}, 2, {-1, 1, 3}},   // an unset offset stays unset
        {{0, 3, 5}, 4, {4, 3, 1}},
        {{4, 1, -1}, 0, {4, 1, -1}},   // unset column: n 0 is not below it
        {{4, 1, 5}, ~0ULL, {4, 1, 5}},
    };
    for (const Case& c : cases) {
        SpecificLocation loc = c.before;
        loc.includePreviousCharacter(c.n);
        EXPECT_EQ(loc, c.after) << c.before.offsetOrLength << "," << c.before.line << "," << c.before.column
                                << " n " << c.n;
    }
}

TEST(SpecificLocation, ArraysOfLocationsCopyThroughTheCallback)
{
    PointerArrayManagerT<SpecificLocation> a(true);
    a.add(new SpecificLocation(1, 2, 3));
    a.add(nullptr);
    a.add(new SpecificLocation(4, 5, 6));
    PointerArrayManagerT<SpecificLocation> b(true);
    // The callback makes a new object for each entry, and a null entry stays null in its place.
    b.setTo(a, SpecificLocation::copySpecificLocationW);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_NE(b.at(0), a.at(0));
    EXPECT_EQ(*b.at(2), SpecificLocation(4, 5, 6));
    EXPECT_EQ(b.at(1), nullptr);
    EXPECT_EQ(SpecificLocation::copySpecificLocationW(nullptr), nullptr);
}
