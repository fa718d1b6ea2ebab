/*
 * Exercises the editing operations of StrStore: trimming, cutting, stripping quotes and marked
 * sections, removing character classes, replacing and inserting. Results are judged by text and
 * return value, and in many tests also by the buffer pointer and the capacity, because whether an
 * edit happens in place or in a new buffer of a given size is part of the expected behaviour. The
 * tests share no state, but inside a test later calls often work on the text that earlier calls
 * left, so their order matters. Table-driven tests build a fresh object for each row.
 */
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestText.h"
#include "StrStore.h"

namespace {

using librarytest::text;

// A text with the given capacity (at least its length + 1).
StrStore withCapacity(const char16_t* t, size_t capacity)
{
    StrStore s(0, capacity);
    s.setString(t);
    return s;
}

}  // namespace

// ---- trimming ----

TEST(StrStoreTrim, ChopSpacesBothEndsOrStart)
{
    StrStore both(u"\t a b \n");
    // Read before the trim, because removing leading characters swaps the buffer. The text shrinks
    // from 7 characters to 3 while the capacity has to stay the same.
    const size_t capacity = both.capacity;
    both.chopSpaces(StrStore::ChopBoth);
    EXPECT_EQ(text(both), u"a b");
    EXPECT_EQ(both.capacity, capacity);   // new buffer of the same capacity

    StrStore start(u"\t a b \n");
    start.chopSpaces(StrStore::ChopStart);
    EXPECT_EQ(text(start), u"a b \n");

    // With nothing but spaces both modes leave an empty text. The pointer comparison shows that
    // this case is handled by shortening the existing buffer and not by making a new one.
    for (auto type : {StrStore::ChopBoth, StrStore::ChopStart}) {
        StrStore spaces(u"   ");
        char16_t* before = spaces.buffer;
        spaces.chopSpaces(type);
        EXPECT_EQ(text(spaces), u"");
        EXPECT_EQ(spaces.buffer, before);   // emptied in place
    }
}

// When the first character is already kept, nothing has to move, so the text is only shortened and
// the buffer pointer stays valid.
TEST(StrStoreTrim, TrailingOnlyIsCutInPlace)
{
    StrStore s(u"ab  \r\n");
    char16_t* before = s.buffer;
    s.chopSpaces(StrStore::ChopBoth);
    EXPECT_EQ(text(s), u"ab");
    EXPECT_EQ(s.buffer, before);
}

// U+00A0 survives both chopSpaces and rtrim. The second object shows that rtrim does work, taking
// off a space, a tab and a newline in one call.
TEST(StrStoreTrim, NoBreakSpaceIsNotWhiteSpace)
{
    StrStore a(u"\u00A0x\u00A0");
    a.chopSpaces(StrStore::ChopBoth);
    EXPECT_EQ(text(a), u"\u00A0x\u00A0");
    a.rtrim();
    EXPECT_EQ(text(a), u"\u00A0x\u00A0");
    StrStore b(u"x \t\n");
    b.rtrim();
    EXPECT_EQ(text(b), u"x");
}

// chopSpacesAux only reports: it tells whether there is something to trim and sets two pointers
// into the object's own buffer. Both bounds are inclusive, so for " ab " they are buffer + 1 ('a')
// and buffer + 2 ('b').
TEST(StrStoreTrim, ChopSpacesAux)
{
    // Left uninitialised on purpose of the checks below: the pointers are read only after calls
    // that are expected to return true.
    const char16_t* first;
    const char16_t* last;
    StrStore plain(u"ab");
    EXPECT_FALSE(plain.chopSpacesAux(StrStore::ChopBoth, first, last));
    StrStore s(u" ab ");
    EXPECT_TRUE(s.chopSpacesAux(StrStore::ChopBoth, first, last));
    EXPECT_EQ(first, s.buffer + 1);
    EXPECT_EQ(last, s.buffer + 2);
    // The text is unchanged by the call before, so it can be measured again. With ChopStart the
    // trailing space belongs to the kept range and last moves to buffer + 3.
    EXPECT_TRUE(s.chopSpacesAux(StrStore::ChopStart, first, last));
    EXPECT_EQ(last, s.buffer + 3);
    StrStore tail(u"ab ");
    EXPECT_FALSE(tail.chopSpacesAux(StrStore::ChopStart, first, last));
    StrStore empty(0, 0, 0);
    EXPECT_FALSE(empty.chopSpacesAux(StrStore::ChopBoth, first, last));
    // For a blank text first lands on the terminator at buffer + 2, behind both spaces, and the
    // text itself stays untouched.
    StrStore blank(u"  ");
    EXPECT_TRUE(blank.chopSpacesAux(StrStore::ChopBoth, first, last));
    EXPECT_EQ(first, blank.buffer + 2);
    EXPECT_EQ(text(blank), u"  ");
}

TEST(StrStoreTrim, SpacesAndTabsOnly)
{
    // Carriage return and newline are not trimmed here, unlike in chopSpaces. Three characters
    // remain, so the new buffer has a capacity of 4 and does not keep the old size.
    StrStore s(u" x\r\n");
    s.trim_SpacesAndTabs(StrStore::ChopBoth);
    EXPECT_EQ(text(s), u"x\r\n");
    EXPECT_EQ(s.capacity, 4u);   // exactly the rest + 1

    StrStore t(u"x \t");
    char16_t* before = t.buffer;
    t.trim_SpacesAndTabs(StrStore::ChopBoth);
    EXPECT_EQ(text(t), u"x");
    EXPECT_EQ(t.buffer, before);

    StrStore u(u"\tx \t");
    u.trim_SpacesAndTabs(StrStore::ChopStart);
    EXPECT_EQ(text(u), u"x \t");
    u.rtrim_SpacesAndTabs();
    EXPECT_EQ(text(u), u"x");
    // The trailing space goes, then the newline stops the scan, although it is white space to
    // rtrim.
    StrStore v(u"x\n ");
    v.rtrim_SpacesAndTabs();
    EXPECT_EQ(text(v), u"x\n");
}

// ---- cutting ----

TEST(StrStoreTrim, ChopIfExists)
{
    // The string form ignores case, so ".htm" matches ".HTM" and its length, 4, is returned.
    StrStore s(u"A.HTM");
    EXPECT_EQ(s.chopIfExists(u".htm"), 4u);
    EXPECT_EQ(text(s), u"A");
    EXPECT_EQ(s.chopIfExists(u""), 0u);
    EXPECT_EQ(s.chopIfExists(static_cast<const char16_t*>(nullptr)), 0u);
    EXPECT_EQ(s.chopIfExists(u"xA"), 0u);   // longer than the text
    // The single-character form does compare case: 'a' leaves "A" alone, 'A' removes it and
    // empties the text.
    EXPECT_EQ(s.chopIfExists(u'a'), 0);
    EXPECT_EQ(s.chopIfExists(u'A'), 1);
    EXPECT_EQ(text(s), u"");

    StrStore t(u"name.txt");
    StrStore suffix(u".TXT");
    EXPECT_EQ(t.chopIfExists(suffix), 4);
    EXPECT_EQ(text(t), u"name");
    EXPECT_EQ(t.chopIfExists_WithLength(u"me", 2), 2);
    EXPECT_EQ(text(t), u"na");
}

TEST(StrStoreTrim, ChopFromBeginning)
{
    StrStore s(u"ABC:x");
    // A length of -1 means the whole prefix up to its terminator. The comparison ignores case, and
    // the short rest gets a buffer of at least 32.
    EXPECT_EQ(s.chopFromBeginning(u"abc:", -1), 4);
    EXPECT_EQ(text(s), u"x");
    EXPECT_EQ(s.capacity, 32u);
    EXPECT_EQ(s.chopFromBeginning(nullptr, -1), 0);
    EXPECT_EQ(s.chopFromBeginning(u"y", -1), 0);
    StrStore t(u"abcdef");
    EXPECT_EQ(t.chopFromBeginning(u"ABCzz", 3), 3);   // only the given length is compared
    EXPECT_EQ(text(t), u"def");
}

TEST(StrStoreTrim, ChopAfterChar)
{
    // The result is the index of the first match, and the text is cut at that index, so the
    // character itself goes too. Here index 1 leaves the one character "a"; -1 means nothing was
    // found.
    StrStore s(u"a?b?c");
    EXPECT_EQ(s.chopAfterChar(u'?'), 1);
    EXPECT_EQ(text(s), u"a");
    StrStore t(u"abc");
    EXPECT_EQ(t.chopAfterChar(u'?'), -1);
    EXPECT_EQ(text(t), u"abc");
    StrStore none(0, 0, 0);
    EXPECT_EQ(none.chopAfterChar(u'?'), -1);
}

TEST(StrStoreTrim, ChopCharactersTable)
{
    // Flag 0x01 cuts from the end, 0x04 from the start, and 0x02 removes leading spaces and bars
    // without regard to the count. From the start, a count of 5 on "abc" is reduced to 3 and a
    // negative count removes nothing. A text made up only of spaces and bars is kept as it is.
    struct Case {
        const char16_t* in;
        long long count;
        unsigned int flags;
        const char16_t* out;
        long long result;
    };
    const Case cases[] = {
        {u"abc", 2, 0x01, u"a", 2},
        {u"abc", 3, 0x01, u"", 3},
        {u"abc", 0, 0x01, u"abc", 0},
        {u"abc", 5, 0x04, u"", 3},
        {u"abc", 1, 0x04, u"bc", 1},
        {u"abc", -1, 0x04, u"abc", 0},
        {u" | x", 0, 0x02, u"x", 3},
        {u"x", 0, 0x02, u"x", 0},
        {u" || ", 0, 0x02, u" || ", 0},
        {u"abc", 2, 0, u"abc", 0},
        // 0x02 is tested first, then 0x04, then 0x01.
        {u" |xyz", 1, 0x07, u"xyz", 2},
        {u"abc", 1, 0x05, u"bc", 1},
    };
    for (const Case& c : cases) {
        StrStore s(c.in);
        EXPECT_EQ(s.chopCharacters(c.count, c.flags), c.result) << c.flags;
        EXPECT_EQ(text(s), c.out) << c.flags;
    }
}

TEST(StrStoreTrim, ChopCharactersCapacity)
{
    // Cutting one of 40 characters leaves 39, so the new capacity is 40, just above the minimum of
    // 32.
    const std::u16string forty(40, u'a');
    StrStore s(forty.c_str());
    EXPECT_EQ(s.chopCharacters(1, StrStore::ChopFromStart), 1);
    EXPECT_EQ(s.capacity, 40u);   // rest + 1 when above 32
    // The large reserve is given up by the cut: two remaining characters would need 3, and the
    // minimum of 32 applies.
    StrStore t(u"abc");
    t.reserve(100);
    EXPECT_EQ(t.chopCharacters(1, StrStore::ChopFromStart), 1);
    EXPECT_EQ(t.capacity, 32u);
    StrStore u(u"  x");
    u.reserve(100);
    EXPECT_EQ(u.chopCharacters(0, StrStore::ChopLeadingSpacesAndBars), 2);
    EXPECT_EQ(u.capacity, 32u);
}

TEST(StrStoreTrim, ChopSectionTable)
{
    // The start is inclusive and the end exclusive, so 1 to 3 removes "bc" from "abcde". An end of
    // -1 or beyond the text means up to its end. A start equal to the length is accepted and cuts
    // nothing, while a start past it, a negative start or an end before the start fails and
    // changes nothing.
    struct Case {
        long long start, end;
        bool result;
        const char16_t* out;
    };
    const Case cases[] = {
        {1, 3, true, u"ade"},  {2, -1, true, u"ab"}, {0, 99, true, u""},    {5, 7, true, u"abcde"},
        {6, 7, false, u"abcde"}, {-1, 2, false, u"abcde"}, {3, 2, false, u"abcde"}, {2, 2, true, u"abcde"},
        {0, 1, true, u"bcde"},
    };
    for (const Case& c : cases) {
        StrStore s(u"abcde");
        EXPECT_EQ(s.chopSection(c.start, c.end), c.result) << c.start << "," << c.end;
        EXPECT_EQ(text(s), c.out) << c.start << "," << c.end;
    }
    // The middle cut copies with the copy constructor's rule: a capacity above twice the length goes.
    StrStore big = withCapacity(u"abcde", 100);
    // Capacity 100 is more than twice the length 5, so the copy gets 5 + 1 = 6. It is sized before
    // "b" is removed, which is why four remaining characters still show 6.
    big.chopSection(1, 2);
    EXPECT_EQ(text(big), u"acde");
    EXPECT_EQ(big.capacity, 6u);
}

TEST(StrStoreTrim, Quotes)
{
    // stripQuotes keeps what lies between the opening quote and the next one and drops the rest,
    // here "cd". Without a closing quote it returns false and leaves the text alone.
    StrStore s(u"\"ab\"cd");
    EXPECT_TRUE(s.stripQuotes());
    EXPECT_EQ(text(s), u"ab");
    StrStore open(u"\"ab");
    EXPECT_FALSE(open.stripQuotes());
    EXPECT_EQ(text(open), u"\"ab");
    StrStore one(u"\"");
    EXPECT_FALSE(one.stripQuotes());

    // Two equal objects, because chopQuotes changes its text. It treats the two ends separately
    // and accepts different quote characters; chopQuotes_IfMatch requires the same one at both
    // ends.
    StrStore mixed(u"'abc\"");
    StrStore mixed2(u"'abc\"");
    EXPECT_TRUE(mixed.chopQuotes());
    EXPECT_EQ(text(mixed), u"abc");
    EXPECT_EQ(mixed.capacity, 4u);
    EXPECT_FALSE(mixed2.chopQuotes_IfMatch());
    EXPECT_EQ(text(mixed2), u"'abc\"");

    StrStore lead(u"\"ab");
    EXPECT_TRUE(lead.chopQuotes());
    EXPECT_EQ(text(lead), u"ab");
    // A single quote character is first and last at once and must be removed only once.
    StrStore lone(u"'");
    EXPECT_TRUE(lone.chopQuotes());
    EXPECT_EQ(text(lone), u"");
    StrStore plain(u"ab");
    EXPECT_FALSE(plain.chopQuotes());

    StrStore match(u"'x y'");
    EXPECT_TRUE(match.chopQuotes_IfMatch());
    EXPECT_EQ(text(match), u"x y");
    EXPECT_EQ(match.capacity, 4u);
    StrStore pair(u"\"\"");
    EXPECT_TRUE(pair.chopQuotes_IfMatch());
    EXPECT_EQ(text(pair), u"");
}

TEST(StrStoreTrim, StripString)
{
    // Both markers and everything between them are replaced by the third argument, for each pair
    // found.
    StrStore s(u"a<!--x-->b<!--y-->c");
    s.stripString(u"<!--", u"-->", u"");
    EXPECT_EQ(text(s), u"abc");

    StrStore r(u"a[1]b[2]");
    r.stripString(u"[", u"]", u"#");
    EXPECT_EQ(text(r), u"a#b#");

    // A replacement that holds both markers is not replaced again.
    StrStore loop(u"a[x]b");
    loop.stripString(u"[", u"]", u"[]");
    EXPECT_EQ(text(loop), u"a[]b");

    // An opening marker without a closing one is left in place together with the text after it.
    StrStore open(u"a[x]b[y");
    open.stripString(u"[", u"]", u"");
    EXPECT_EQ(text(open), u"ab[y");

    // A null or empty marker and a null replacement make the call do nothing. An empty replacement
    // is different: it deletes the sections.
    StrStore same(u"a[x]");
    same.stripString(nullptr, u"]", u"");
    same.stripString(u"[", u"", u"");
    same.stripString(u"[", u"]", nullptr);
    EXPECT_EQ(text(same), u"a[x]");
}

// ---- removing characters ----

TEST(StrStoreTrim, RemoveClasses)
{
    // The capacity of 6 comes from the original 5 characters plus the terminator, not from the 3
    // that are kept.
    StrStore a(u"\u00E9-1a\u00D7");
    a.removeNonAlpha();
    EXPECT_EQ(text(a), u"\u00E9a\u00D7");   // U+00D7 lies in the kept range
    EXPECT_EQ(a.capacity, 6u);

    // The argument decides about U+00D7: 0 removes it, 1 keeps it as removeNonAlpha does. The
    // digit goes in both cases.
    StrStore b(u"x\u00D7y2");
    b.removeNonAlphaEx(0);
    EXPECT_EQ(text(b), u"xy");
    StrStore c(u"x\u00D7y2");
    c.removeNonAlphaEx(1);
    EXPECT_EQ(text(c), u"x\u00D7y");

    StrStore d(u"a-1 b");
    d.removeNonAlphaDigit();
    EXPECT_EQ(text(d), u"a1b");

    StrStore e(u"1a2-3");
    e.removeNonDigit();
    EXPECT_EQ(text(e), u"123");
    EXPECT_EQ(e.capacity, 6u);
    StrStore f(u"123");
    char16_t* before = f.buffer;
    f.removeNonDigit();
    EXPECT_EQ(f.buffer, before);   // all digits: left alone

    StrStore empty(0, 0, 0);
    empty.removeNonAlphaDigit();
    EXPECT_EQ(empty.buffer, nullptr);
}

// ---- replacing and inserting ----

TEST(StrStoreTrim, ReplaceStringFlags)
{
    // Flag 0x01 stops after one replacement and 0x02 after two; with both set, one is the limit.
    // "AaA" has three matches when case is ignored, so 0, 0x02 and 0x01 give 3, 2 and 1. An empty
    // replacement deletes the match, but a null one makes the call do nothing.
    struct Case {
        const char16_t* in;
        const char16_t* find;
        const char16_t* replacement;
        bool caseSensitive;
        unsigned int flags;
        const char16_t* out;
        long long result;
    };
    const Case cases[] = {
        {u"AaA", u"a", u"bb", false, 0, u"bbbbbb", 3},
        {u"AaA", u"a", u"bb", false, 0x02, u"bbbbA", 2},
        {u"AaA", u"a", u"bb", false, 0x03, u"bbaA", 1},
        {u"AaA", u"a", u"bb", false, 0x01, u"bbaA", 1},
        {u"AaA", u"a", u"bb", true, 0, u"AbbA", 1},
        {u"aaaa", u"aa", u"b", true, 0, u"bb", 2},   // no overlap
        {u"abc", u"x", u"y", false, 0, u"abc", 0},
        {u"abc", u"abcd", u"y", false, 0, u"abc", 0},
        {u"abc", u"b", u"", true, 0, u"ac", 1},
        {u"abc", u"", u"y", true, 0, u"abc", 0},
        {u"abc", nullptr, u"y", true, 0, u"abc", 0},
        {u"abc", u"b", nullptr, true, 0, u"abc", 0},
    };
    for (const Case& c : cases) {
        StrStore s(c.in);
        EXPECT_EQ(s.replaceString(c.find, c.replacement, c.caseSensitive, c.flags), c.result) << c.flags;
        EXPECT_EQ(text(s), c.out) << c.flags;
    }
}

TEST(StrStoreTrim, ReplaceStringCapacity)
{
    // Room for one replacement, then the growth rule of append (6 + 65).
    StrStore s(u"AaA");
    s.replaceString(u"a", u"bb", false, 0);
    EXPECT_EQ(s.capacity, 71u);
    // One replacement turns 3 characters into 4, and with the terminator the first buffer of 5 is
    // enough, so no growth happens.
    StrStore one(u"AaA");
    one.replaceString(u"a", u"bb", false, 1);
    EXPECT_EQ(one.capacity, 5u);
    StrStore keep(u"AaA");
    keep.replaceString(u"a", u"bb", false, 0x05);
    EXPECT_EQ(keep.capacity, 32u);   // at least the old capacity
    StrStore untouched(u"abc");
    char16_t* before = untouched.buffer;
    untouched.replaceString(u"x", u"y", true, 0);
    EXPECT_EQ(untouched.buffer, before);
}

TEST(StrStoreTrim, ReplaceStringExAndCase)
{
    // The fourth argument is the index where the search starts. Starting at 1 skips the first "a"
    // of "a-a-A" and replaces the other two.
    StrStore s(u"a-a-A");
    EXPECT_EQ(s.replaceStringEx(StrStore(u"a"), StrStore(u"X"), false, 1, 0), 2);
    EXPECT_EQ(text(s), u"a-X-X");
    EXPECT_EQ(s.replaceStringEx(StrStore(u"X"), StrStore(u"y"), true, 5, 0), 0);
    EXPECT_EQ(s.replaceStringEx(StrStore(u""), StrStore(u"y"), true, 0, 0), 0);
    // A replacement object without a buffer deletes the match, and 0x01 limits this to the first
    // "-".
    EXPECT_EQ(s.replaceStringEx(StrStore(u"-"), StrStore(0, 0, 0), true, 0, 0x01), 1);
    EXPECT_EQ(text(s), u"aX-X");

    StrStore c(u"aAaA");
    EXPECT_EQ(c.replaceStringCase(u"A", u"b"), 2);
    EXPECT_EQ(text(c), u"abab");
    EXPECT_EQ(c.capacity, 5u);
    EXPECT_EQ(c.replaceStringCase(u"", u"b"), 0);
    EXPECT_EQ(c.replaceStringCase(u"a", nullptr), 0);
}

TEST(StrStoreTrim, ReplaceStringFromEndOnce)
{
    // The search runs from the end and ignores case, so the "AB" at index 3 is replaced and not
    // the "ab" at 0. Return values differ: 0 means not found, -1 means a null or empty search
    // text.
    StrStore s(u"abcAB");
    EXPECT_EQ(s.replaceStringFromEndOnce(u"ab", u"X"), 1);
    EXPECT_EQ(text(s), u"abcX");
    EXPECT_EQ(s.capacity, 5u);
    EXPECT_EQ(s.replaceStringFromEndOnce(u"zz", u"X"), 0);
    EXPECT_EQ(s.replaceStringFromEndOnce(u"", u"X"), -1);
    EXPECT_EQ(s.replaceStringFromEndOnce(nullptr, u"X"), -1);
    // Here a null replacement deletes the match, unlike in replaceString.
    EXPECT_EQ(s.replaceStringFromEndOnce(u"X", nullptr), 1);
    EXPECT_EQ(text(s), u"abc");
    EXPECT_EQ(s.replaceStringFromEndOnce(u"ABC", u"q"), 1);   // match at the first character
    EXPECT_EQ(text(s), u"q");
    // The empty text is tested before the search text, so the result is 0 and not -1.
    StrStore empty(u"");
    EXPECT_EQ(empty.replaceStringFromEndOnce(nullptr, u"X"), 0);
}

TEST(StrStoreTrim, ReplaceChar)
{
    StrStore s(u"a\\b\\c");
    EXPECT_EQ(s.replaceChar(u'\\', u'/'), 2);
    EXPECT_EQ(text(s), u"a/b/c");
}

TEST(StrStoreTrim, ReplaceSpacesTable)
{
    // Without flags each run of white space becomes one space, also at the ends, which are not
    // trimmed. Flag 0x02 removes the runs, and 0x01 leaves quoted stretches untouched.
    struct Case {
        const char16_t* in;
        unsigned int flags;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"  a \t b  ", 0, u" a b "},
        {u"  a \t b  ", 0x02, u"ab"},
        {u"a  \"  \"", 0x01, u"a \"  \""},
        {u"a  \"  \"", 0, u"a \" \""},
        {u"x 'a  b'  \"c  d\"", 0x01, u"x 'a  b' \"c  d\""},
        {u"x 'a  b", 0x01, u"x 'a  b"},          // unterminated: quoted to the end
        {u"x\"a  b\"", 0x03, u"x\"a  b\""},
        {u"a\r\nb", 0, u"a b"},
        {u"ab", 0, u"ab"},
    };
    for (const Case& c : cases) {
        StrStore s(c.in);
        s.replaceSpaces(c.flags);
        EXPECT_EQ(text(s), c.out) << c.flags;
    }
    StrStore s(u"a  b");
    s.replaceSpaces(0);
    EXPECT_EQ(s.capacity, 5u);
}

TEST(StrStoreTrim, Insert)
{
    StrStore s(u"abc");
    // Index 4 lies past the end of a 3-character text and is ignored, whereas index 3 equals the
    // length and appends.
    s.insertStringAtIndex(u"X", 4);
    EXPECT_EQ(text(s), u"abc");
    s.insertStringAtIndex(u"X", 3);
    EXPECT_EQ(text(s), u"abcX");
    EXPECT_EQ(s.capacity, 5u);
    s.insertStringAtIndex(u"12", 0);
    EXPECT_EQ(text(s), u"12abcX");

    StrStore h(u"<html><HEAD></head>");
    h.insertStringAfterStringNoCase(u"<meta>", u"<head>");
    EXPECT_EQ(text(h), u"<html><HEAD><meta></head>");
    h.insertStringAfterStringNoCase(u"x", u"<body>");
    h.insertStringAfterStringNoCase(u"x", nullptr);
    EXPECT_EQ(text(h), u"<html><HEAD><meta></head>");
    StrStore none(0, 0, 0);
    none.insertStringAfterStringNoCase(u"x", u"a");
    EXPECT_EQ(none.buffer, nullptr);
}

TEST(StrStoreTrim, ReplaceKeepsEmbeddedNul)
{
    StrStore s(0, 0, 0);
    // Four characters with a NUL at index 1. The length is passed explicitly because reading up to
    // a terminator would stop after "a".
    const char16_t raw[] = {u'a', 0, u'b', u'a', 0};
    s.setStringAndStringLength_NoTerminatingNull(raw, 4);
    EXPECT_EQ(s.replaceString(u"a", u"xy", true, 0), 2);
    // The expected string also needs its length, 2 + 1 + 1 + 2 = 6, or it would end at the
    // embedded NUL.
    EXPECT_EQ(text(s), std::u16string(u"xy\0bxy", 6));
}
