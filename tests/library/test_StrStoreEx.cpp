/*
 * Tests a UTF-16 text class whose buffer travels with line and column records, numbered options, a
 * cursor and a token state. Many tests build a text from whole lines with fromLines, which
 * supplies the line records, run an operation, then read positions through locationOf or error
 * text through thrownText. Positions are compared as length, line and column, counted from 1, with
 * -1 where a part is not given. Texts made straight from a literal have no records and reach the
 * branches without location data. Statement order matters inside a test, because cursor,
 * checkpoints and options carry over between calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "IntStoreW.h"
#include "KyErrorNumbers.h"
#include "KyWide.h"
#include "StrStoreEx.h"
#include "StrStoreExTestText.h"

namespace {

using Mode = StrStoreEx::SpecificLocationLengthMode;

// Wraps the out-parameter call so that a position can be compared in one expression. An exception
// from getLocation passes through, so failing lookups go through thrownText instead.
SpecificLocation locationOf(const StrStoreEx& text, size_t index, Mode mode)
{
    SpecificLocation loc;
    text.getLocation(loc, index, mode);
    return loc;
}

// Runs the callable and returns the UTF-8 text of the Exception it throws. The marker returned
// when nothing is thrown matches no expected message, so a missing error shows up as a readable
// difference. Exceptions of unrelated types are not caught and fail the test by themselves.
std::string thrownText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return KyWide::toUtf8(e.ToString());
    }
    return "<nothing thrown>";
}

}  // namespace

TEST(StrStoreEx, DefaultIsEmptyWithoutAnything)
{
    StrStoreEx text;
    EXPECT_EQ(text.buffer, nullptr);
    EXPECT_EQ(text.length, 0u);
    EXPECT_EQ(text.capacity, 0u);
    EXPECT_FALSE(text.hasLocationData());
    EXPECT_EQ(text.extraStuff, nullptr);
    EXPECT_EQ(text.cursor, 0u);
    EXPECT_EQ(text.tokenState, 0u);
    EXPECT_EQ(text.getStringOption(0), nullptr);
    EXPECT_EQ(u8(text.getStringOption_NoNull(0)), "");
}

TEST(StrStoreEx, LocationsDerivedFromLineStarts)
{
    const StrStoreEx text = fromLines({u"ab\n", u"cd"});
    // LocationOnly leaves the length at -1. From index 0, LengthToLineEnd counts the newline and
    // gives 3, while the trimmed mode stops before it and gives 2. At the terminator, index 5, no
    // characters remain, so the length stays -1 even when one is asked for.
    struct Case {
        size_t index;
        Mode mode;
        SpecificLocation expected;
    } cases[] = {
        {1, StrStoreEx::LocationOnly, {-1, 1, 2}},
        {3, StrStoreEx::LocationOnly, {-1, 2, 1}},
        {4, StrStoreEx::LocationOnly, {-1, 2, 2}},
        {0, StrStoreEx::LengthToLineEnd, {3, 1, 1}},
        {0, StrStoreEx::LengthToLineEndTrimmed, {2, 1, 1}},
        {3, StrStoreEx::LengthToLineEnd, {2, 2, 1}},
        {0, StrStoreEx::LengthOfText, {3, 1, 1}},   // last character is on line 2: as mode 2
        {5, StrStoreEx::LocationOnly, {-1, 2, 3}},  // the terminator is accepted
        {5, StrStoreEx::LengthToLineEnd, {-1, 2, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(locationOf(text, c.index, c.mode), c.expected) << "index " << c.index << " mode " << c.mode;
}

TEST(StrStoreEx, LengthOfTextOnOneLineAndSkipWhitespace)
{
    // Seven characters on one line. LengthOfText from index 2 runs to the end of the text,
    // trailing blanks included: 7 - 2 = 5. SkipWhitespace from index 0 first moves to index 2 and
    // so reports the same place and length.
    const StrStoreEx text = fromLines({u"  abc  "});
    EXPECT_EQ(locationOf(text, 2, StrStoreEx::LengthOfText), SpecificLocation(5, 1, 3));
    EXPECT_EQ(locationOf(text, 0, StrStoreEx::SkipWhitespace), SpecificLocation(5, 1, 3));
    // Only white space after the index: the given index is kept.
    EXPECT_EQ(locationOf(text, 6, StrStoreEx::SkipWhitespace), SpecificLocation(1, 1, 7));
}

TEST(StrStoreEx, LongLineRecordsCheckpoints)
{
    // The line is long enough for a lookup far from its start to leave a record behind. The record
    // is null before the lookup at 500 and present after it, although locationOf takes the text by
    // const reference: a lookup on a const text can still add records.
    const std::u16string line(600, u'x');
    StrStoreEx text = fromLines({line});
    EXPECT_EQ(text.getRecordedLocation(500), nullptr);
    EXPECT_EQ(locationOf(text, 500, StrStoreEx::LocationOnly), SpecificLocation(-1, 1, 501));
    ASSERT_NE(text.getRecordedLocation(500), nullptr);
    EXPECT_EQ(*text.getRecordedLocation(500), SpecificLocation(-1, 1, 501));
    // A short distance from the checkpoint records nothing new.
    EXPECT_EQ(locationOf(text, 520, StrStoreEx::LocationOnly), SpecificLocation(-1, 1, 521));
    // Index 520 is only 20 characters past the record at 500, so its column is derived from there
    // as 501 + 20 = 521 without storing another.
    EXPECT_EQ(text.getRecordedLocation(520), nullptr);
    // Copies carry the checkpoint; the span of the line still runs to its end.
    const StrStoreEx copy(text);
    ASSERT_NE(copy.getRecordedLocation(500), nullptr);
    EXPECT_EQ(copy.getRecordedLocation(500)->column, 501);
    EXPECT_EQ(locationOf(copy, 0, StrStoreEx::LengthToLineEnd), SpecificLocation(600, 1, 1));
}

TEST(StrStoreEx, GetLocationIndexAndPointerErrors)
{
    const StrStoreEx text = fromLines({u"ab"});
    // An index equal to the length names the terminator and is accepted. Index 3 is the first one
    // refused.
    EXPECT_EQ(locationOf(text, 2, StrStoreEx::LocationOnly), SpecificLocation(-1, 1, 3));
    SpecificLocation loc(5, 5, 5);
    EXPECT_EQ(thrownText([&] { text.getLocation(loc, size_t{3}, StrStoreEx::LocationOnly); }),
              std::to_string(KyErr::LocatedTextIndexOutside) +
                  ": StrStoreEx::getLocation(): (index<0) || (index>=size()), string is ab, index is 3");
    // The output location is cleared before the index is checked, so after the exception the 5, 5,
    // 5 set above is gone and a caller finds the default value.
    EXPECT_EQ(loc, SpecificLocation());

    EXPECT_EQ(thrownText([&] { text.getLocation(loc, static_cast<const char16_t*>(nullptr), StrStoreEx::LocationOnly); }),
              std::to_string(KyErr::LocatedTextNullPointer) + ": StrStoreEx::getLocation(const wchar_t *): ptr is NULL");
    const std::string outside = thrownText([&] { text.getLocation(loc, text.buffer + 3, StrStoreEx::LocationOnly); });
    // The message contains a memory address that differs from run to run. Only the part before it
    // is compared, by asking rfind to match at position 0, and the part after it is searched for
    // separately.
    EXPECT_EQ(outside.rfind(std::to_string(KyErr::LocatedTextPointerOutside) +
                                ": StrStoreEx::getLocation(const wchar_t *): (ptr<string) || "
                                "(ptr>(string+size()-1)), ptr is ptr:",
                            0),
              0u)
        << outside;
    EXPECT_NE(outside.find(", string is ab, stringlength is 2"), std::string::npos) << outside;
    text.getLocation(loc, text.buffer + 1, StrStoreEx::LocationOnly);
    EXPECT_EQ(loc, SpecificLocation(-1, 1, 2));
}

TEST(StrStoreEx, WithoutLocationData)
{
    // Without records getLocation gives back a default location and does not throw, whereas
    // getLocation2 and getStringWithLoc treat the missing records as an error, each with its own
    // number.
    const StrStoreEx text(u" ab ");
    SpecificLocation loc(1, 1, 1);
    text.getLocation(loc, size_t{9}, StrStoreEx::LengthToLineEnd);   // no data: no index check either
    EXPECT_EQ(loc, SpecificLocation());
    EXPECT_EQ(thrownText([&] { text.getLocation2(loc); }),
              std::to_string(KyErr::LocatedTextNoLocations) + ": StrStoreEx::getLocation(): no loc data, string is  ab ");
    // The old content is there to show that a failed call still empties the output. Code that
    // wants to keep the previous text must not pass it as the target.
    StrStoreEx out(u"old");
    EXPECT_EQ(thrownText([&] { text.getStringWithLoc(out, text.buffer + 1, text.buffer + 2, 0); }),
              std::to_string(KyErr::LocatedTextNoLocationsAt) +
                  ": StrStoreEx::getStringWithLoc(): no loc data, start is ab , string is  ab , stringlength is 4");
    EXPECT_EQ(out.length, 0u);   // a separate out is reset before the checks
}

TEST(StrStoreEx, GetLocation2SpansTrimmedText)
{
    // The first non-blank character is at index 2, hence column 3, and "abc" gives the length 3
    // once the blank and the newline are left out.
    const StrStoreEx text = fromLines({u"  abc \n", u"x"});
    SpecificLocation loc;
    text.getLocation2(loc);
    // Two lines: the span of the first non-blank character to its line end, trailing blanks left out.
    EXPECT_EQ(loc, SpecificLocation(3, 1, 3));
    // With nothing but blanks there is no text to move to, so the span covers all three blanks
    // from column 1 rather than becoming empty.
    const StrStoreEx blank = fromLines({u"   "});
    blank.getLocation2(loc);
    EXPECT_EQ(loc, SpecificLocation(3, 1, 1));
    const StrStoreEx one = fromLines({u" word  "});
    one.getLocation2(loc);
    EXPECT_EQ(loc, SpecificLocation(4, 1, 2));
}

TEST(StrStoreEx, GetStringWithLocTrims)
{
    // The cursor is set to a non-zero value so that the test can tell a copied cursor from a fresh
    // one. Trimming moves the start to index 2, which becomes column 3 in the result.
    StrStoreEx text = fromLines({u"  a b  "});
    text.cursor = 1;
    StrStoreEx out;
    // Null for both pointers selects the whole text, from its first to its last character. The
    // flags then trim that range.
    text.getStringWithLoc(out, nullptr, nullptr, StrStoreEx::TrimEnd | StrStoreEx::TrimStart);
    EXPECT_EQ(u8(out), "a b");
    EXPECT_EQ(locationOf(out, 0, StrStoreEx::LocationOnly), SpecificLocation(-1, 1, 3));
    EXPECT_EQ(out.cursor, 0u);   // start was not the first character

    StrStoreEx vt = fromLines({u"\va b\v"});
    vt.getStringWithLoc(out, nullptr, nullptr, StrStoreEx::TrimEnd | StrStoreEx::TrimStart | StrStoreEx::TrimHtmlWhite);
    EXPECT_EQ(u8(out), "\va b\v");   // HTML white space leaves VT alone
    vt.getStringWithLoc(out, nullptr, nullptr, StrStoreEx::TrimEnd | StrStoreEx::TrimStart);
    EXPECT_EQ(u8(out), "a b");

    // Whole text from the first character: the cursor comes along.
    text.getStringWithLoc(out, nullptr, nullptr, 0);
    EXPECT_EQ(u8(out), "  a b  ");
    EXPECT_EQ(out.cursor, 1u);
}

TEST(StrStoreEx, GetStringWithLocCopiesRecordedLocations)
{
    // The joined text is "ab\ncd\nef". The range is inclusive at both ends, so indexes 1 to 6 give
    // six characters. Records move down by the start index: the line start at source index 3 is
    // found at 2 in the result, and the one at 6 is found at 5.
    const StrStoreEx text = fromLines({u"ab\n", u"cd\n", u"ef"});
    StrStoreEx out;
    text.getStringWithLoc(out, text.buffer + 1, text.buffer + 6, 0);
    EXPECT_EQ(u8(out), "b\ncd\ne");
    EXPECT_EQ(locationOf(out, 0, StrStoreEx::LocationOnly), SpecificLocation(-1, 1, 2));
    EXPECT_EQ(locationOf(out, 2, StrStoreEx::LocationOnly), SpecificLocation(-1, 2, 1));
    EXPECT_EQ(locationOf(out, 5, StrStoreEx::LocationOnly), SpecificLocation(-1, 3, 1));
    // End at the terminator counts as the last character.
    text.getStringWithLoc(out, text.buffer + 6, text.buffer + text.length, 0);
    EXPECT_EQ(u8(out), "ef");
    EXPECT_EQ(locationOf(out, 1, StrStoreEx::LocationOnly), SpecificLocation(-1, 3, 2));
}

TEST(StrStoreEx, GetStringWithLocEmptyRangeKeepsStartLocation)
{
    const StrStoreEx text = fromLines({u"ab\n", u"cd"});
    StrStoreEx out;
    // An end exactly one before the start is the accepted way to ask for an empty range.
    text.getStringWithLoc(out, text.buffer + 4, text.buffer + 3, 0);
    EXPECT_EQ(out.length, 0u);
    ASSERT_TRUE(out.hasStartLocation());
    EXPECT_EQ(out.startLocation, SpecificLocation(-1, 2, 1));
    // All white space trimmed away: empty, located at the end.
    const StrStoreEx blank = fromLines({u"   "});
    // Both trims together consume the whole range. The result is still given a start location, so
    // an empty text can be traced back to its source.
    blank.getStringWithLoc(out, nullptr, nullptr, StrStoreEx::TrimEnd | StrStoreEx::TrimStart);
    EXPECT_EQ(out.length, 0u);
    EXPECT_TRUE(out.hasStartLocation());
}

TEST(StrStoreEx, GetStringWithLocRangeErrors)
{
    const StrStoreEx text = fromLines({u"abc"});
    StrStoreEx out;
    // With start at 2 the smallest valid end is 1, the empty range. End 0 lies one further back
    // and is refused.
    EXPECT_EQ(thrownText([&] { text.getStringWithLoc(out, text.buffer + 2, text.buffer, 0); }),
              std::to_string(KyErr::LocatedTextEndBeforeStart) + ": StrStoreEx::getStringWithLoc(): end<(start-1)");
    const std::string before = thrownText([&] { text.getStringWithLoc(out, text.buffer - 1, text.buffer + 1, 0); });
    EXPECT_EQ(before.rfind(std::to_string(KyErr::LocatedTextStartOutside) +
                               ": StrStoreEx::getStringWithLoc(): start not in string, start is ptr:",
                           0),
              0u)
        << before;
    EXPECT_NE(before.find(", string is abc, stringlength is 3"), std::string::npos);
    // The terminator at index 3 would still be accepted as an end. Index 4 is the first pointer
    // beyond it.
    const std::string after = thrownText([&] { text.getStringWithLoc(out, text.buffer, text.buffer + 4, 0); });
    EXPECT_EQ(after.rfind(std::to_string(KyErr::LocatedTextEndOutside) + ": StrStoreEx::getStringWithLoc(): end (ptr:",
                          0),
              0u)
        << after;
    EXPECT_NE(after.find(") not in string, start is abc, string is abc, stringlength is 3"), std::string::npos) << after;
}

TEST(StrStoreEx, GetStringWithLocInPlace)
{
    // Source and target are the same object from here on, so the operation must not clear the
    // target before it has read the range.
    StrStoreEx text = fromLines({u"ab\n", u"cd\n", u"ef"});
    text.setStringOption(1, u"opt");
    // From the first character: only shortened, locations from the new length on go.
    text.getStringWithLoc(text, nullptr, text.buffer + 3, 0);
    EXPECT_EQ(u8(text), "ab\nc");
    // The line start of "ef" was recorded at index 6. The text now has four characters, so that
    // record has to go, while the one at index 3 stays valid.
    EXPECT_EQ(text.getRecordedLocation(6), nullptr);
    EXPECT_EQ(locationOf(text, 3, StrStoreEx::LocationOnly), SpecificLocation(-1, 2, 1));
    // From a later character: rebuilt, options kept.
    text.getStringWithLoc(text, text.buffer + 1, nullptr, 0);
    EXPECT_EQ(u8(text), "b\nc");
    EXPECT_EQ(locationOf(text, 0, StrStoreEx::LocationOnly), SpecificLocation(-1, 1, 2));
    // The rebuilt text starts one character later, so the line start that was at index 3 is now
    // found at index 2 with its line and column unchanged.
    EXPECT_EQ(locationOf(text, 2, StrStoreEx::LocationOnly), SpecificLocation(-1, 2, 1));
    EXPECT_EQ(u8(text.getStringOption_NoNull(1)), "opt");
}

TEST(StrStoreEx, CopyAssignMoveKeepEverything)
{
    // Sets every kind of state the text carries, so that a copy which forgets one of them fails in
    // check below.
    StrStoreEx text = fromLines({u"ab\n", u"cd"});
    text.setStringOption(0, u"zero");
    text.setStringOption(2, u"two");   // slot 1 stays empty
    text.setStringExOption(1, fromLines({u"x"}));
    text.cursor = 2;
    text.tokenState = 5;

    // SCOPED_TRACE adds the label to each failure, which tells the calls apart. The ASSERT leaves
    // only this lambda when it fails, so the test goes on with the next way of copying.
    auto check = [](const StrStoreEx& t, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(u8(t), "ab\ncd");
        EXPECT_EQ(u8(t.getStringOption_NoNull(0)), "zero");
        EXPECT_EQ(t.getStringOption(1), nullptr);
        EXPECT_EQ(u8(t.getStringOption_NoNull(2)), "two");
        ASSERT_NE(t.getStringExOption(1), nullptr);
        EXPECT_EQ(locationOf(*t.getStringExOption(1), 0, StrStoreEx::LocationOnly), SpecificLocation(-1, 1, 1));
        EXPECT_EQ(t.cursor, 2u);
        EXPECT_EQ(t.tokenState, 5u);
        EXPECT_EQ(locationOf(t, 4, StrStoreEx::LocationOnly), SpecificLocation(-1, 2, 2));
    };
    const StrStoreEx copy(text);
    check(copy, "copy");
    const StrStoreEx exact(text, 1);
    check(exact, "copy with flags");
    // The flagged copy allocates just enough: five characters and the terminator give a capacity
    // of 6.
    EXPECT_EQ(exact.capacity, exact.length + 1);

    StrStoreEx assigned = fromLines({u"other"});
    // Slot 7 has no counterpart in the source. Assignment must replace the options as a whole,
    // since merging them slot by slot would leave this one behind.
    assigned.setStringOption(7, u"gone");
    assigned = text;
    check(assigned, "assigned");
    EXPECT_EQ(assigned.getStringOption(7), nullptr);
    // Self-assignment must not release the buffer or the options before copying from them.
    assigned = assigned;
    check(assigned, "self-assigned");

    StrStoreEx moved;
    // A move hands over the contents and leaves the source like a default-constructed text, with
    // no buffer, options or records.
    moved.move(assigned);
    check(moved, "moved");
    EXPECT_EQ(assigned.buffer, nullptr);
    EXPECT_EQ(assigned.capacity, 0u);
    EXPECT_EQ(assigned.extraStuff, nullptr);
    EXPECT_FALSE(assigned.hasLocationData());

    // Assigning from a source without options removes the option block.
    StrStoreEx plain(u"p");
    moved = plain;
    EXPECT_EQ(moved.extraStuff, nullptr);
    EXPECT_FALSE(moved.hasLocationData());
}

TEST(StrStoreEx, AssignTextDropsLocationsOnly)
{
    // Assigning plain text replaces the characters and drops the records, which described the old
    // ones. Options and cursor stay, unlike assignment from another StrStoreEx, which brings over
    // those of the source.
    StrStoreEx text = fromLines({u"abc"});
    text.setStringOption(0, u"o");
    text.cursor = 2;
    text = std::u16string(u"xy");
    EXPECT_EQ(u8(text), "xy");
    EXPECT_FALSE(text.hasLocationData());
    EXPECT_EQ(text.cursor, 2u);
    EXPECT_EQ(u8(text.getStringOption_NoNull(0)), "o");
    text = std::u16string(40, u'z');   // beyond the capacity
    EXPECT_EQ(text.length, 40u);
}

TEST(StrStoreEx, ResetAndShrink)
{
    StrStoreEx text = fromLines({u"abc"});
    text.setStringOption(0, u"o");
    text.cursor = 2;
    text.tokenState = 1;
    // The address is kept to prove that reset empties the text but holds on to its memory for
    // reuse.
    const char16_t* buffer = text.buffer;
    text.reset(false);
    EXPECT_EQ(text.length, 0u);
    EXPECT_EQ(text.buffer, buffer);
    EXPECT_FALSE(text.hasLocationData());
    EXPECT_EQ(text.cursor, 0u);
    EXPECT_EQ(text.tokenState, 0u);
    // reset(false) spares the options, and the reset(true) that follows removes them too.
    EXPECT_EQ(u8(text.getStringOption_NoNull(0)), "o");
    text.reset(true);
    EXPECT_EQ(text.getStringOption(0), nullptr);
    text.reset_WithReserve(100, true);
    EXPECT_GE(text.capacity, 100u);
    text.setString(u"ab");
    text.setStringOption(0, u"o");
    text.shrink_to_fit();
    // Two characters plus the terminator. For an empty text shrinking goes further and frees the
    // buffer altogether.
    EXPECT_EQ(text.capacity, 3u);
    text.reset(false);
    text.shrink_to_fit();
    EXPECT_EQ(text.buffer, nullptr);
}

TEST(StrStoreEx, OptionsAreCopiesAndNullWhenMissing)
{
    StrStoreEx text;
    // The value is changed after it has been stored, which shows that the slot holds its own copy
    // and does not follow the caller's object.
    StrStore value(u"v");
    text.setStringOption(3, value);
    value.setString(u"changed");
    EXPECT_EQ(u8(text.getStringOption_NoNull(3)), "v");
    EXPECT_EQ(text.getStringOption(2), nullptr);
    EXPECT_EQ(text.getStringOption(99), nullptr);
    text.setStringOption(3, u"w");   // replaces
    EXPECT_EQ(u8(text.getStringOption_NoNull(3)), "w");
    text.setStringOption(4, StrStore(0, 0, 0));   // an option without a buffer reads as null
    EXPECT_EQ(text.getStringOption(4), nullptr);
    EXPECT_FALSE(text.setStringExOption(-1, text));
    // The text is stored as an option of itself. This works because the slot receives a copy,
    // including the plain options set so far, so no object ends up owning itself.
    EXPECT_TRUE(text.setStringExOption(0, text));
    EXPECT_EQ(u8(text.getStringExOption(0)->getStringOption_NoNull(3)), "w");
}

TEST(StrStoreEx, AppendLocatedText)
{
    StrStoreEx text = fromLines({u"ab\n"});
    const StrStoreEx more = fromLines({u"x\n", u"yz"});
    text << more;
    EXPECT_EQ(u8(text), "ab\nx\nyz");
    EXPECT_EQ(locationOf(text, 3, StrStoreEx::LocationOnly), SpecificLocation(-1, 1, 1));
    EXPECT_EQ(locationOf(text, 6, StrStoreEx::LocationOnly), SpecificLocation(-1, 2, 2));
    text << StrStoreEx();   // empty: nothing
    EXPECT_EQ(text.length, 7u);
    // Source and target share one buffer here. An append that released the old buffer before
    // reading from it, or read the length after changing it, would go wrong. Seven characters
    // become fourteen, and the second half starts at index 7 with the location of the first
    // character.
    text << text;           // itself
    EXPECT_EQ(u8(text), "ab\nx\nyzab\nx\nyz");
    EXPECT_EQ(locationOf(text, 7, StrStoreEx::LocationOnly), SpecificLocation(-1, 1, 1));

    // Into an empty text: the start location.
    StrStoreEx empty;
    empty << more;
    EXPECT_TRUE(empty.hasStartLocation());
    // A text without locations drops them.
    text << StrStoreEx(u"plain");
    EXPECT_FALSE(text.hasLocationData());
}

TEST(StrStoreEx, AppendWithStartLoc)
{
    StrStoreEx text;
    const char16_t* s = u"hello";
    // The range is inclusive, so s to s + 1 appends "he". The location goes with the first
    // appended character and becomes the start location, as the text was empty.
    text.appendStringWithStartLoc(s, s + 1, SpecificLocation(0, 4, 7));
    text.appendStringWithStartLoc(s + 2, s + 1, SpecificLocation(0, 9, 9));   // last < first: nothing
    text.appendStringWithStartLoc(nullptr, s, SpecificLocation(0, 9, 9));
    text.appendStringWithStartLoc(u"", s, SpecificLocation(0, 9, 9));
    EXPECT_EQ(u8(text), "he");
    EXPECT_EQ(text.startLocation, SpecificLocation(0, 4, 7));
    // The text takes over the location object passed by pointer, so the caller must not delete it.
    // A null location makes the call append nothing.
    text.appendStringWithStartLoc2(s + 2, s + 4, new SpecificLocation(0, 5, 1));
    text.appendStringWithStartLoc2(s + 2, s + 1, new SpecificLocation(0, 6, 1));   // refused, deleted
    text.appendStringWithStartLoc2(s, s, nullptr);
    EXPECT_EQ(u8(text), "hello");
    // The record sits at index 2 with column 1, so index 4 gives column 1 + 2 = 3. The length 0
    // comes from that record and is passed on instead of -1.
    EXPECT_EQ(locationOf(text, 4, StrStoreEx::LocationOnly), SpecificLocation(0, 5, 3));
}

TEST(StrStoreEx, PlainAppendsDropLocations)
{
    StrStoreEx text = fromLines({u"a"});
    text << 42;
    EXPECT_EQ(u8(text), "a42");
    EXPECT_FALSE(text.hasLocationData());

    text = fromLines({u"a"});
    // A zero character adds nothing to the text, so the records still fit and are kept. The real
    // character after it drops them.
    text << char16_t(0);
    EXPECT_TRUE(text.hasLocationData());
    text << u'b';
    EXPECT_EQ(u8(text), "ab");
    EXPECT_FALSE(text.hasLocationData());

    IntStoreW values;
    values.push_back(5);
    values.push_back(-3);
    text = fromLines({u"v="});
    text << values;
    EXPECT_EQ(u8(text), "v=5, -3");
    EXPECT_FALSE(text.hasLocationData());
}

TEST(StrStoreEx, CursorCharacterTests)
{
    // Bit 1 of the flags forbids skipping white space before the character, and bit 2 forbids
    // skipping it after a match. In "  = x" the match is at index 2: without flags the cursor
    // passes the following blank and ends at 4, with bit 2 it stops at 3.
    struct Case {
        const char16_t* text;
        uint64_t cursor;
        char16_t c;
        unsigned int flags;   // for isNextCharAdvanceEx
        bool expected;
        uint64_t cursorAfter;
    } cases[] = {
        {u"  = x", 0, u'=', 0, true, 4},
        {u"  = x", 0, u'=', 2, true, 3},
        {u"  = x", 0, u'=', 1, false, 0},
        {u"  x", 0, u'=', 0, false, 2},   // white space passed even on failure
        {u"=", 1, u'=', 0, false, 1},
        {u"", 0, u'=', 0, false, 0},
    };
    for (const auto& c : cases) {
        StrStoreEx text(c.text);
        text.cursor = c.cursor;
        const bool peek = text.isNextChar(c.c);
        // isNextChar takes no flags and always skips leading white space, so its answer is
        // comparable only where bit 1 is clear. It must leave the cursor where it was in every
        // case.
        if (!(c.flags & 1)) {
            EXPECT_EQ(peek, c.expected) << u8(c.text);
        }
        EXPECT_EQ(text.cursor, c.cursor);
        EXPECT_EQ(text.isNextCharAdvanceEx(c.c, c.flags), c.expected) << u8(c.text);
        EXPECT_EQ(text.cursor, c.cursorAfter) << u8(c.text) << " flags " << c.flags;
    }
}

TEST(StrStoreEx, CursorAdvanceReportsPositionAndLocation)
{
    StrStoreEx text = fromLines({u"a\n", u"  (b"});
    text.cursor = 1;
    size_t index = 0;
    EXPECT_TRUE(text.isNextCharAdvance(u'(', index));
    EXPECT_EQ(index, 4u);
    EXPECT_EQ(text.cursor, 5u);

    text.cursor = 1;
    SpecificLocation loc;
    EXPECT_TRUE(text.isNextCharAdvance(u'(', loc));
    EXPECT_EQ(loc, SpecificLocation(1, 2, 3));

    text.cursor = 1;
    // On a mismatch this variant puts the cursor back, whereas isNextCharAdvanceEx leaves it
    // behind the white space it has passed.
    EXPECT_FALSE(text.isNextCharAdvanceWithNoPostWhitespaceAdvance(u'b', loc));
    EXPECT_EQ(text.cursor, 1u);
    EXPECT_TRUE(text.isNextCharAdvanceWithNoPostWhitespaceAdvance(u'(', loc));
    EXPECT_EQ(text.cursor, 5u);
    EXPECT_EQ(loc, SpecificLocation(1, 2, 3));
}

TEST(StrStoreEx, CursorWhiteSpaceOperations)
{
    // Form feed, blank and tab all count as white space here, so one call moves the cursor to
    // index 3. A call that finds none to pass returns false.
    StrStoreEx text(u"\f \tx\f");
    EXPECT_TRUE(text.isNextCharSpaceAdvance());
    EXPECT_EQ(text.cursor, 3u);
    EXPECT_FALSE(text.isNextCharSpaceAdvance());
    text.cursor = 4;
    EXPECT_TRUE(text.isOnlyWhitespaceLeft());
    EXPECT_TRUE(text.isOnlyWhitespaceLeft_CSS3_Selectors());
    StrStoreEx vt(u"x\v");
    vt.cursor = 1;
    EXPECT_TRUE(vt.isOnlyWhitespaceLeft());
    // Vertical tab is white space for the general test but not for the CSS one. The form feed
    // above counts for both.
    EXPECT_FALSE(vt.isOnlyWhitespaceLeft_CSS3_Selectors());

    // advanceToNonWhitespaceWithChar leaves FF alone.
    StrStoreEx a(u" \r\n\ty\f");
    EXPECT_EQ(a.advanceToNonWhitespaceWithChar(), u'y');
    EXPECT_EQ(a.cursor, 5u);
    EXPECT_EQ(a.advanceToNonWhitespaceWithChar(), u'\f');
    // Zero means that no character is left. A cursor beyond the end and a text without a buffer
    // give the same answer.
    EXPECT_EQ(a.advanceToNonWhitespaceWithChar(), 0);
    EXPECT_EQ(a.cursor, a.length);
    a.cursor = 99;
    EXPECT_EQ(a.advanceToNonWhitespaceWithChar(), 0);
    EXPECT_EQ(StrStoreEx().advanceToNonWhitespaceWithChar(), 0);
}

TEST(StrStoreEx, AdvanceToNextLine)
{
    const std::u16string longLine(300, u'x');
    StrStoreEx text = fromLines({longLine + u"\n", u"b\n", u"c"});
    // A checkpoint on the same line is passed over.
    locationOf(text, 299, StrStoreEx::LocationOnly);
    text.cursor = 10;
    EXPECT_TRUE(text.advanceToNextLine());
    EXPECT_EQ(text.cursor, 301u);
    EXPECT_TRUE(text.advanceToNextLine());
    EXPECT_EQ(text.cursor, 303u);
    // On the last line there is no next start to go to. The cursor moves to the end of the text
    // and the call still reports success.
    EXPECT_TRUE(text.advanceToNextLine());
    EXPECT_EQ(text.cursor, text.length);

    // Lines are found through the records and not by looking for newline characters, so this text
    // cannot be advanced although it contains one.
    StrStoreEx plain(u"a\nb");
    EXPECT_FALSE(plain.advanceToNextLine());
    EXPECT_EQ(plain.cursor, 0u);
}

TEST(StrStoreEx, ParseToChar)
{
    // The first '>' is at index 4, between quotes, and is passed over. The match is the one at
    // index 7, and the cursor ends just behind it.
    StrStoreEx text(u"a='x>y'>");
    unsigned int quotes = 0;
    EXPECT_EQ(text.parseToChar(u'>', quotes), 7);
    EXPECT_EQ(quotes, 0u);
    EXPECT_EQ(text.cursor, 8u);
    EXPECT_EQ(text.parseToChar(u'>', quotes), -1);

    // The quote never closes, so the search uses up the text and leaves its state in quotes. The
    // next text therefore starts inside the quote: its '>' at index 1 is ignored and the one at 3
    // is found.
    StrStoreEx open(u"a='x>");
    EXPECT_EQ(open.parseToChar(u'>', quotes), -1);
    EXPECT_EQ(open.cursor, open.length);
    EXPECT_EQ(quotes, 1u);
    // The quote state carries into the next text.
    StrStoreEx next(u"b>'>");
    EXPECT_EQ(next.parseToChar(u'>', quotes), 3);
    EXPECT_EQ(quotes, 0u);

    StrStoreEx dq(u"\"a>b\" >");
    quotes = 0;
    EXPECT_EQ(dq.parseToChar(u'>', quotes), 6);
    EXPECT_EQ(StrStoreEx().parseToChar(u'>', quotes), -1);
}

TEST(StrStoreEx, GetNextLine)
{
    StrStoreEx text(u"x\r\ny\rz");
    StrStore line;
    StrStore::EOLType kind = 0;
    // CR LF is reported as 3 and a lone CR as 1. The last line has no line end and is reported as
    // 1 too, so that value alone does not prove that a CR was there.
    struct Step {
        const char* line;
        int kind;
    } steps[] = {{"x", 3}, {"y", 1}, {"z", 1}};
    for (const auto& s : steps) {
        ASSERT_TRUE(text.getNextLine(line, &kind));
        EXPECT_EQ(u8(line), s.line);
        EXPECT_EQ(kind, s.kind);
    }
    EXPECT_FALSE(text.getNextLine(line, &kind));
    EXPECT_EQ(line.length, 0u);

    // Empty lines between newlines are returned, but the newline at the very end does not open
    // another one. The kind pointer may be null.
    StrStoreEx lf(u"\n\nq\n");
    std::vector<std::string> lines;
    while (lf.getNextLine(line, nullptr)) lines.push_back(u8(line));
    EXPECT_EQ(lines, (std::vector<std::string>{"", "", "q"}));
}
