/*
 * GoogleTest cases that pin down the free search functions, the members of StringBase and the
 * String class, which keeps short text inside the object and longer text on the heap. The search
 * and matching tests mostly run tables of input and expected result, with StrStore giving a
 * literal the object form the members need. Results are compared through text(), or through length
 * and capacity where storage matters. Many String tests carry one object through a chain of calls,
 * so each expectation depends on the statements before it. The load tests write records to a
 * temporary file, rewind it and read them back in the same order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "LibraryTestText.h"
#include "TempBinaryFile.h"
#include "KyWide.h"
#include "StrStore.h"
#include "StringBase.h"

using namespace KyStuff;

namespace {

using librarytest::text;

// Used only to build failure messages. Tables that contain null pointers substitute "(null)"
// before calling it.
std::string utf8(const char16_t* s)
{
    return KyWide::toUtf8(s);
}

// ---------------------------------------------------------------------------------------------
// wildcard matching

struct WildcardCase {
    const char16_t* text;
    const char16_t* pattern;
    // 0 takes the whole pattern; another value cuts it to that many characters, so "abz" with 2 is
    // matched as "ab".
    size_t patternLength;
    // Bit 1 makes the comparison case sensitive. Bit 2 makes a pattern without outer asterisks
    // cover the whole text instead of being found inside it, so "abc" no longer matches "xabcx".
    unsigned int flags;
    bool expected;
};

// Only an asterisk at the start or end of the pattern is a wildcard. Without one the pattern may
// sit anywhere in the text, yet an empty or null pattern matches empty text only.
TEST(StringBaseMembers, WildcardMatch)
{
    const WildcardCase cases[] = {
        {u"station", u"*tion", 0, 0, true},
        {u"STATION", u"*tion", 0, 0, true},
        {u"STATION", u"*tion", 0, 1, false},
        {u"abab", u"ab*", 0, 0, true},
        {u"ABab", u"ab*", 0, 1, false},
        {u"abc", u"*b*", 0, 0, true},
        {u"abc", u"*B*", 0, 1, false},
        {u"xa", u"*x", 0, 0, false},
        {u"abc", u"*b", 0, 0, false},
        {u"bab", u"b*", 0, 0, true},
        {u"xabcx", u"abc", 0, 0, true},
        {u"xABCx", u"abc", 0, 0, true},
        {u"xABCx", u"abc", 0, 1, false},
        {u"xabcx", u"abc", 0, 2, false},
        {u"ABC", u"abc", 0, 2, true},
        {u"ABC", u"abc", 0, 3, false},
        {u"xabqx", u"abz", 2, 0, true},    // only the first patternLength characters
        {u"ab", u"abz", 2, 2, true},
        {u"a*b", u"a*b", 0, 0, true},      // inner asterisks are plain characters
        {u"axb", u"a*b", 0, 0, false},
        {u"", u"", 0, 0, true},
        {u"a", u"", 0, 0, false},
        {u"", nullptr, 0, 0, true},
        {u"a", nullptr, 0, 0, false},
        {u"anything", u"**", 0, 0, true},
        {u"", u"**", 0, 0, true},
        {u"", u"*", 0, 0, true},
        {u"", u"*a*", 0, 0, false},
        {u"", u"a", 0, 0, false},
    };
    for (const WildcardCase& c : cases) {
        StrStore s(c.text);
        EXPECT_EQ(s.matchWW_WithLength(c.pattern, c.patternLength, c.flags), c.expected)
            << utf8(c.text) << " ~ " << (c.pattern ? utf8(c.pattern) : "(null)") << " flags " << c.flags;
    }
}

// ---------------------------------------------------------------------------------------------
// free search functions

TEST(StringSearch, StartIndex)
{
    struct Case {
        const char16_t* text;
        const char16_t* what;
        // 4 ignores case, beyond ASCII too. 2 does not search backwards: it only tests whether the
        // text ends with the string, so "b" in "abcB" gives -1 although there is a "b" at 1. With
        // 6 the final "B" is accepted and the result is 3.
        unsigned int flags;
        // An empty search string is found only by the end test, where its index is the text
        // length, 4 for "abcb". Without flag 2 it gives -1.
        long long expected;
    } cases[] = {
        {u"abcb", u"b", 0, 1},   {u"abcb", u"b", 2, 3},  {u"ABCB", u"b", 4, 1},  {u"abcB", u"b", 6, 3},
        {u"abcB", u"b", 2, -1},  {u"abcb", u"", 2, 4},   {u"abcb", u"", 0, -1},  {u"abcb", u"B", 0, -1},
        {u"ab", u"abc", 0, -1},  {u"ab", u"abc", 2, -1}, {nullptr, u"a", 0, -1}, {u"a", nullptr, 0, -1},
        {u"x\u00C9T\u00E9", u"\u00E9t", 4, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getStringStartIndex(c.text, c.what, c.flags), c.expected)
            << (c.text ? utf8(c.text) : "(null)") << " / " << (c.what ? utf8(c.what) : "(null)") << " " << c.flags;
    }
    StrStore s(u"abcb");
    EXPECT_EQ(s.getStringStartIndex(u"b", KyStuff::StringBase::IndexAtEnd), 3);
    // A store built from zeros behaves as empty text here, so the empty string ends it at index 0.
    StrStore none(0, 0, 0);
    EXPECT_EQ(none.getStringStartIndex(u"", KyStuff::StringBase::IndexAtEnd), 0);
}

// The flags differ from those of getStringStartIndex: here 0 ignores case and 2 respects it. That
// is why "b" in "abcB" is found at 3 with 0 but at 1 with 2.
TEST(StringSearch, LastOccurrence)
{
    EXPECT_EQ(getStringStartIndexEx(u"abcb", u"b", 0), 3);
    EXPECT_EQ(getStringStartIndexEx(u"abcB", u"b", 0), 3);
    EXPECT_EQ(getStringStartIndexEx(u"abcB", u"b", 2), 1);
    EXPECT_EQ(getStringStartIndexEx(u"abab", u"ab", 2), 2);
    EXPECT_EQ(getStringStartIndexEx(u"ab", u"abc", 0), -1);
    EXPECT_EQ(getStringStartIndexEx(u"", u"a", 0), -1);
    EXPECT_EQ(getStringStartIndexEx(u"a", u"", 0), -1);
}

TEST(StringSearch, CaseAndNoCaseForms)
{
    // The third argument is the start index and the fourth limits how much of the search string is
    // compared, 0 meaning all of it. Starting at 2 skips the "bc" at 1 and finds the one at 4.
    EXPECT_EQ(getStringStartIndexCase(u"abcabc", u"bc", 2, 0), 4);
    // Only the "b" of "bx" is compared, hence a match at 1.
    EXPECT_EQ(getStringStartIndexCase(u"abcabc", u"bx", 0, 1), 1);
    // A start equal to the text length, or far beyond it, must give -1 rather than read past the
    // end.
    EXPECT_EQ(getStringStartIndexCase(u"abc", u"a", 3, 0), -1);
    EXPECT_EQ(getStringStartIndexCase(u"abc", u"a", 30, 0), -1);
    EXPECT_EQ(getStringStartIndexCase("abcabc", "bc", 2, 0), 4);
    EXPECT_EQ(getStringStartIndexCase("abcabc", "BC", 0, 0), -1);

    EXPECT_EQ(getStringStartIndexNoCase(u"xABc", u"bC"), 2);
    EXPECT_EQ(getStringStartIndexNoCase(u"bxABc", u"B", 1, 0), 3);
    EXPECT_EQ(getStringStartIndexNoCase(u"xABc", u"aBz", 0, 2), 1);
    EXPECT_EQ(getStringStartIndexNoCase(u"xABc", u"bd"), -1);
    EXPECT_EQ(getStringStartIndexNoCase(u"xABc", u""), -1);
    EXPECT_EQ(getStringStartIndexNoCase(u"x\u00C9", u"\u00E9"), 1);
    EXPECT_EQ(getStringStartIndexNoCase(u"xABc", StrStore(u"c"), 0), 3);
    EXPECT_EQ(getStringStartIndexNoCase(u"xABc", StrStore(0, 0, 0), 0), -1);
    EXPECT_EQ(getStringStartIndexNoCase("xABc", "bc"), 2);
    EXPECT_EQ(getStringStartIndexNoCase("xABc", "bd"), -1);

    // Only the search string is folded to upper case; the text is compared as it stands, so a
    // lower case letter in it cannot match.
    EXPECT_EQ(getStringStartIndexNoCaseS1UPPER(u"XABC", u"bc"), 2);
    EXPECT_EQ(getStringStartIndexNoCaseS1UPPER(u"XAbC", u"bc"), -1);   // the text must be upper case
}

TEST(StringSearch, BeginsAndEnds)
{
    // The empty entry ends the list. Entries are tried in order and the first hit wins: "hel" at 1
    // is reported although "he" would match as well.
    const char16_t* list[] = {u"x", u"hel", u"he", u""};
    // An arbitrary start value that shows whether a call wrote to the index.
    long long index = 7;
    EXPECT_TRUE(beginsWithCase(u"hello", list, &index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(beginsWithCase(u"HELLO", list, &index));
    // A failed beginsWithCase resets the index to -1, unlike endsWithNoCase below, which leaves it
    // alone.
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(beginsWithNoCase(u"HELLO", list, &index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(beginsWithNoCase(nullptr, list, &index));

    EXPECT_TRUE(endsWithCase(u"hello", u"llo"));
    EXPECT_TRUE(endsWithCase(u"hello", u""));
    EXPECT_FALSE(endsWithCase(u"hello", u"LLO"));
    EXPECT_FALSE(endsWithCase(u"lo", u"llo"));
    EXPECT_TRUE(endsWithNoCase(u"hello", u"LLO"));
    EXPECT_FALSE(endsWithNoCase(nullptr, u"a"));

    const char16_t* ends[] = {u".htm", u".HTML", u""};
    index = 7;
    EXPECT_FALSE(endsWithNoCase(u"a.txt", ends, &index));
    EXPECT_EQ(index, 7);   // untouched without a match
    EXPECT_TRUE(endsWithNoCase(u"a.html", ends, &index));
    EXPECT_EQ(index, 1);

    EXPECT_TRUE(endsWithCharCase(u"ab", u'b'));
    EXPECT_FALSE(endsWithCharCase(u"ab", u'B'));
    // Empty text has no last character, and its terminator does not count as one.
    EXPECT_FALSE(endsWithCharCase(u"", u'\0'));
}

TEST(StringSearch, Characters)
{
    const char16_t* t = u"abcabc";
    EXPECT_EQ(getCharIndex(t, u'b', 0), 1);
    EXPECT_EQ(getCharIndex(t, u'b', 2), 4);
    // The search runs from the given index to the end and does not wrap round: the last "b" is at
    // 4, so starting at 5 finds nothing.
    EXPECT_EQ(getCharIndex(t, u'b', 5), -1);
    EXPECT_EQ(getCharIndex(t, u'z', 0), -1);
    EXPECT_EQ(getCharPointer(t, u'c'), t + 2);
    EXPECT_EQ(getCharPointer(t, u'z'), nullptr);
    EXPECT_EQ(getCharPointer_FromEnd(t, u'c'), t + 5);
    // The backward search includes the terminator, so looking for NUL returns the end of the text.
    EXPECT_EQ(getCharPointer_FromEnd(t, u'\0'), t + 6);
    EXPECT_EQ(getCharPointer_FromEnd(static_cast<const char16_t*>(nullptr), u'a'), nullptr);
    EXPECT_EQ(getCharCount(t, u'a'), 2u);
    EXPECT_EQ(getCharCount(nullptr, u'a'), 0u);
    // Letters outside ASCII count here, whereas containsDigits accepts ASCII digits only.
    EXPECT_TRUE(containsAlpha(u"12\u00E93"));
    EXPECT_FALSE(containsAlpha(u"12 3!"));
    EXPECT_TRUE(containsDigits(u"ab3"));
    EXPECT_FALSE(containsDigits(u"ab\u0663"));   // ASCII digits only
    EXPECT_FALSE(containsDigits(nullptr));
}

TEST(StringSearch, Lists)
{
    const char16_t* list[] = {u"Alpha", u"beta", u"Gamma", u""};
    EXPECT_TRUE(matchCase(u"beta", list));
    EXPECT_FALSE(matchCase(u"BETA", list));
    EXPECT_TRUE(isStringInArrayNoCase(u"BETA", list));
    EXPECT_FALSE(isStringInArrayNoCase(u"", list));   // the empty entry ends the list
    const char16_t* matched = u"x";
    EXPECT_TRUE(isStringInArrayNoCase(u"gamma", list, matched));
    // The pointers are compared, not the text: the caller receives the list's own entry, spelled
    // as in the list. A failed search sets the pointer to null.
    EXPECT_EQ(matched, list[2]);
    EXPECT_FALSE(isStringInArrayNoCase(u"delta", list, matched));
    EXPECT_EQ(matched, nullptr);
    EXPECT_TRUE(isStringInArrayNoCase(StrStore(u"ALPHA"), list));
    EXPECT_FALSE(isStringInArrayNoCase(StrStore(0, 0, 0), list));

    size_t index = 99;
    EXPECT_TRUE(isStringInArrayNoCase(index, u"GAMMA", list));
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(isStringInArrayNoCase(index, u"delta", list));
    EXPECT_EQ(index, 3u);   // the number of entries

    // The Ex form ends at a null pointer instead of an empty string. An empty string is therefore
    // an ordinary entry, and "b" after it is still reached.
    const char16_t* nullEnded[] = {u"a", u"", u"b", nullptr};
    EXPECT_TRUE(isStringInArrayNoCaseEx(u"B", nullEnded));
    EXPECT_TRUE(isStringInArrayNoCaseEx(u"", nullEnded));
    EXPECT_FALSE(isStringInArrayNoCaseEx(u"c", nullEnded));

    EXPECT_EQ(getArrayIndexOfStringCase(u"Gamma", list), 2);
    EXPECT_EQ(getArrayIndexOfStringCase(u"gamma", list), -1);
    EXPECT_EQ(getArrayIndexOfStringNoCase(u"gamma", list), 2);
    EXPECT_EQ(getArrayIndexOfStringNoCase(nullptr, list), -1);
}

// The result is a character offset into the list text, not an entry number: "b" in "a,b,c" is 2
// and "c" is 4. With flags 1 case is ignored, and an item holding a comma may span entries, so
// "a,b" is found at 0. With flags 0 even the present "b" gives -1.
TEST(StringSearch, StringListIndex)
{
    const StrStore list(u"a,b,c");
    struct Case {
        const char16_t* item;
        unsigned int flags;
        long long expected;
    } cases[] = {{u"b", 1, 2}, {u"d", 1, -1}, {u"b", 0, -1}, {u"A", 1, 0}, {u"c", 1, 4}, {u"", 1, -1},
                 {u"a,b", 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(getStringListIndex(StrStore(c.item), list, c.flags), c.expected) << utf8(c.item);
    EXPECT_EQ(getStringListIndex(StrStore(u"b"), StrStore(u"ab,c"), KyStuff::ListIndexSearch),
              -1);  // whole entries only
}

TEST(StringSearch, Expand)
{
    // Both functions return an array that the caller must release with delete[]. For expand2 this
    // holds for null input too, which yields an allocated empty string.
    char16_t* a = expand1(u"abc", 5);
    EXPECT_EQ(std::u16string(a), u"abc");
    delete[] a;
    // The text is cut to three characters and terminated.
    char16_t* b = expand2(u"abcdef", 3);
    EXPECT_EQ(std::u16string(b), u"abc");
    delete[] b;
    char16_t* c = expand2(nullptr, 2);
    EXPECT_EQ(std::u16string(c), u"");
    delete[] c;
}

// ---------------------------------------------------------------------------------------------
// StringBase members

TEST(StringBaseMembers, MatchNoCase)
{
    const StrStore abc(u"abc");
    const StrStore upper(u"ABC");
    const StrStore longer(u"ABCD");
    const StrStore empty(u"");
    const StrStore none(0, 0, 0);
    EXPECT_TRUE(abc.matchNoCase(&upper));
    EXPECT_FALSE(abc.matchNoCase(&longer));
    // The casts choose between the pointer, reference and character overloads, which a bare null
    // could not do.
    EXPECT_FALSE(abc.matchNoCase(static_cast<const StringBase*>(nullptr)));
    // Text built from zeros equals an empty string.
    EXPECT_TRUE(empty.matchNoCase(&none));
    EXPECT_TRUE(abc.matchNoCase(static_cast<const StringBase&>(upper)));
    EXPECT_FALSE(abc.matchNoCase(static_cast<const StringBase&>(longer)));
    EXPECT_TRUE(abc.matchNoCase(u"aBc"));
    EXPECT_FALSE(abc.matchNoCase(static_cast<const char16_t*>(nullptr)));
    const char16_t* list[] = {u"x", u"ABC", u""};
    EXPECT_TRUE(abc.matchNoCase(list));
    // The trim also removes the ideographic space U+3000, but only at the ends; the inner space in
    // the next case prevents a match.
    EXPECT_TRUE(StrStore(u" \tAbc\u3000").matchNoCase_WithTrim(u"abc"));
    EXPECT_FALSE(StrStore(u"a bc").matchNoCase_WithTrim(u"abc"));

    const char16_t* matched = nullptr;
    EXPECT_FALSE(abc.match(u"ABC", true, &matched));
    EXPECT_EQ(matched, nullptr);
    // Kept in a variable because the test compares addresses, and two equal literals need not
    // share one. On success the output is the very pointer passed in.
    const char16_t* other = u"ABC";
    EXPECT_TRUE(abc.match(other, false, &matched));
    EXPECT_EQ(matched, other);
    EXPECT_FALSE(abc.match(nullptr, false));
}

TEST(StringBaseMembers, Contains)
{
    const StrStore s(u"hello World");
    EXPECT_TRUE(s.containsChar(u'W'));
    EXPECT_FALSE(s.containsChar(u'w'));
    EXPECT_FALSE(StrStore(0, 0, 0).containsChar(u'a'));
    // One of the two characters is enough: "q" is absent, "o" is present.
    EXPECT_TRUE(s.containsCharCase(u'q', u'o'));
    EXPECT_FALSE(s.containsCharCase(u'q', u'z'));
    EXPECT_TRUE(s.containsUpper());
    EXPECT_FALSE(StrStore(u"\u00C9t\u00E9").containsUpper());   // ASCII only
    const char16_t* list[] = {u"xyz", u"WORLD", u""};
    EXPECT_TRUE(s.containsNoCase(list));
    const char16_t* none[] = {u"xyz", u""};
    EXPECT_FALSE(s.containsNoCase(none));
    EXPECT_TRUE(s.endsWithCase(u"World"));
    EXPECT_FALSE(s.endsWithCase(u"WORLD"));
    EXPECT_TRUE(s.endsWithNoCase(u"WORLD"));
    EXPECT_TRUE(s.endsWithCase(u""));
    EXPECT_FALSE(s.endsWithCase(nullptr));
    EXPECT_EQ(s.getCharIndex_FromEnd(u'o'), 7);
    EXPECT_EQ(s.getCharIndex_FromEnd(u'z'), -1);
}

TEST(StringBaseMembers, FirstOfListFromStart)
{
    const StrStore s(u"one Two three two");
    const char16_t* list[] = {u"three", u"two", u""};
    // List order beats text position: "three" at 8 is returned although "Two" already stands at 4.
    // From 9 on "three" is gone, so "two" at 14 is found.
    EXPECT_EQ(s.getStringStartIndexNoCase(list, 0), 8);    // entries are taken in order
    EXPECT_EQ(s.getStringStartIndexNoCase(list, 9), 14);
    EXPECT_EQ(s.getStringStartIndexNoCase(list, 20), -1);
    // The leading empty entry ends the list at once, so "two" is never tried and the array needs
    // no terminator after it.
    const char16_t* empty[] = {u"", u"two"};
    EXPECT_EQ(s.getStringStartIndexNoCase(empty, 0), -1);
    EXPECT_EQ(StrStore(0, 0, 0).getStringStartIndexNoCase(list, 0), -1);
}

// Both http and https are accepted, but the comparison respects case and the slash after the host
// is required.
TEST(StringBaseMembers, SchemaOrg)
{
    EXPECT_TRUE(StrStore(u"https://schema.org/Person").isSchemaOrg());
    EXPECT_TRUE(StrStore(u"http://schema.org/").isSchemaOrg());
    EXPECT_FALSE(StrStore(u"HTTP://schema.org/Person").isSchemaOrg());
    EXPECT_FALSE(StrStore(u"http://schema.org").isSchemaOrg());
    EXPECT_FALSE(StrStore(0, 0, 0).isSchemaOrg());
}

TEST(StringBaseMembers, MidString)
{
    const StrStore s(u"abcdef");
    StrStore out(u"old");
    s.getMidString(out, 1, 3);
    EXPECT_EQ(text(out), u"bcd");
    s.getMidString(out, 2, -1);
    EXPECT_EQ(text(out), u"cdef");
    StrStore self(u"abcdef");
    // Source and target are the same object, so the cut must work while its own text is being
    // replaced.
    self.getMidString(self, 1, 2);
    EXPECT_EQ(text(self), u"bc");
    const char16_t withNuls[] = {u'a', u'b', 0, 0};
    StrStore n(0, 0, 0);
    n.setStringAndStringLength(withNuls, 4);
    n.getMidString(out, 0, 3);
    // Three characters are requested from a source of length 4, but the resulting length stops at
    // the first NUL.
    EXPECT_EQ(out.length, 2u);
}

TEST(StringBaseMembers, MidStringWithLength)
{
    struct Case {
        const char16_t* text;
        // A negative start uses up part of the count: from -2 with 5 only 3 characters remain,
        // "abc", and from -7 none do. A count of -1 means up to the end.
        long long start, count;
        // 0 keeps line ends, 1 removes them and 2 turns each into one space. CR LF counts as a
        // single line end, so "\r\r\n" becomes two spaces, not three.
        int lineEnds;
        std::u16string expected;
    } cases[] = {
        {u"abcdef", -2, 5, 0, u"abc"}, {u"abcdef", -7, 5, 0, u""},      {u"abcdef", 2, -1, 0, u"cdef"},
        {u"abcdef", 2, 100, 0, u"cdef"}, {u"abcdef", 6, 1, 0, u""},     {u"abcdef", 1, 2, 0, u"bc"},
        {u"abcdef", -1, -1, 0, u"abcdef"}, {u"abcdef", 0, 0, 0, u""},
        {u"a\r\nb\rc\nd", 0, -1, 2, u"a b c d"}, {u"a\r\nb\rc\nd", 0, -1, 1, u"abcd"},
        {u"a\r\nb\rc\nd", 0, -1, 0, u"a\r\nb\rc\nd"}, {u"a\r\r\nb", 0, -1, 2, u"a  b"},
    };
    for (const Case& c : cases) {
        const StrStore s(c.text);
        StrStore out(u"old");
        s.getMidString_WithLength(out, c.start, c.count, c.lineEnds);
        EXPECT_EQ(text(out), c.expected) << utf8(c.text) << " " << c.start << " " << c.count;
    }
    StrStore self(u"a\r\nbcd");
    self.getMidString_WithLength(self, 0, 3, 2);   // start 0 in place: cut only
    EXPECT_EQ(text(self), u"a\r\n");
    StrStore self2(u"xa\r\nbcd");
    // The count refers to source characters before conversion: "a", CR, LF and "b" are the four,
    // and they shrink to "a b".
    self2.getMidString_WithLength(self2, 1, 4, 2);
    EXPECT_EQ(text(self2), u"a b");
}

// ---------------------------------------------------------------------------------------------
// KyStuff::String

TEST(InlineString, MovesToHeapOnTheSixteenthCharacter)
{
    String s;
    EXPECT_TRUE(s.isInline());
    // Fifteen characters are the most that fit inside the object.
    for (int i = 0; i < 15; ++i)
        s << static_cast<char16_t>(u'a' + i);
    EXPECT_TRUE(s.isInline());
    EXPECT_EQ(text(s), u"abcdefghijklmno");
    s << u'p';
    EXPECT_FALSE(s.isInline());
    EXPECT_EQ(s.getCapacity(), 31u);
    // Capacity includes the terminator: 31 less 16 characters less 1 leaves 14 free. The buffer is
    // thus full at 30 characters, and the next one doubles it.
    EXPECT_EQ(s.getCapacity() - s.length - 1, 14u);   // spare
    EXPECT_EQ(text(s), u"abcdefghijklmnop");
    while (s.length < 30)
        s << u'-';
    EXPECT_EQ(s.getCapacity(), 31u);
    s << u'!';   // a full heap buffer doubles
    EXPECT_EQ(s.getCapacity(), 62u);
    EXPECT_EQ(s.length, 31u);
    EXPECT_EQ(s.c_str()[31], 0);
}

TEST(InlineString, ShrinkBackInline)
{
    String s;
    s.append(u"0123456789abcdefghij", 20);
    EXPECT_FALSE(s.isInline());
    // The found character is cut as well: "a" stands at 10, leaving the ten digits.
    s.chopAfterChar(u'a');
    EXPECT_EQ(s.length, 10u);
    // Cutting alone leaves the text on the heap; shrinking moves it back once it fits in fifteen
    // characters. Longer text keeps a heap buffer of its length plus 1, as t shows with 21.
    s.shrink_to_fit2();
    EXPECT_TRUE(s.isInline());
    EXPECT_EQ(text(s), u"0123456789");

    String t;
    t.reset_WithReserve(100);
    t.append(u"0123456789abcdefghij", 20);
    EXPECT_EQ(t.getCapacity(), 101u);
    t.shrink_to_fit2();
    EXPECT_FALSE(t.isInline());
    EXPECT_EQ(t.getCapacity(), 21u);
    EXPECT_EQ(text(t), u"0123456789abcdefghij");
}

// Unlike the << operator, which leaves room to grow, append allocates just what is needed: 20
// characters give 21, and one more gives 22.
TEST(InlineString, AppendGrowsExactly)
{
    String s;
    s.append(u"0123456789", 10);
    EXPECT_TRUE(s.isInline());
    s.append(u"", 0);
    s.append(u"abcdefghij", 10);
    EXPECT_EQ(s.getCapacity(), 21u);
    s.append(u"x", 1);
    EXPECT_EQ(s.getCapacity(), 22u);
    EXPECT_EQ(text(s), u"0123456789abcdefghijx");
    s.append(s.c_str(), 5);   // from the own buffer while it is replaced
    EXPECT_EQ(text(s), u"0123456789abcdefghijx01234");
    s.appendChars(u'=', 3);
    s.appendChars(u'=', 0);
    EXPECT_EQ(text(s), u"0123456789abcdefghijx01234===");
}

TEST(InlineString, CopyAndMove)
{
    String small;
    small.setString(u"short");
    String heap;
    heap.reset_WithReserve(50);
    heap.setString(u"a text longer than fifteen");

    String a(small);
    EXPECT_TRUE(a.isInline());
    EXPECT_EQ(text(a), u"short");
    String b(heap);
    EXPECT_FALSE(b.isInline());
    // The copy takes its size from the text and not from the room the source had reserved.
    EXPECT_EQ(b.getCapacity(), heap.length + 1);   // exact, spare 0
    EXPECT_EQ(text(b), text(heap));
    b = small;
    EXPECT_TRUE(b.isInline());
    EXPECT_EQ(text(b), u"short");
    b = b;
    EXPECT_EQ(text(b), u"short");

    // Remembered to prove that moving hands over the buffer itself, first from heap to c and later
    // from c to d.
    const char16_t* heapBuffer = heap.c_str();
    String c(std::move(heap));
    EXPECT_EQ(c.c_str(), heapBuffer);
    // A moved-from String must be a usable, empty inline string.
    EXPECT_TRUE(heap.isInline());
    EXPECT_EQ(heap.length, 0u);
    EXPECT_EQ(text(heap), u"");
    String d;
    // Inline text has no heap buffer to hand over, so d ends up with the text in its own storage.
    d = std::move(small);
    EXPECT_TRUE(d.isInline());
    EXPECT_EQ(text(d), u"short");
    d.move(c);
    EXPECT_EQ(d.c_str(), heapBuffer);
    EXPECT_EQ(text(d), u"a text longer than fifteen");

    EXPECT_EQ(text(String(-42)), u"-42");
    EXPECT_EQ(text(String(4000000000u)), u"4000000000");
    // The lowest int is written as a subtraction because 2147483648 does not fit in an int. Its
    // text has 11 characters and so stays inline.
    EXPECT_TRUE(String(-2147483647 - 1).isInline());
}

TEST(InlineString, Setters)
{
    String s;
    s.setString(u"a text longer than fifteen");
    const size_t capacity = s.getCapacity();
    s.set_Fast(u"tiny", 4);
    // Four characters would fit inline, but a setter keeps the heap buffer it has. Setting null
    // also only empties the text.
    EXPECT_FALSE(s.isInline());
    EXPECT_EQ(s.getCapacity(), capacity);   // present buffer, spare adjusted
    EXPECT_EQ(text(s), u"tiny");
    s.setString(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(text(s), u"");
    EXPECT_EQ(s.getCapacity(), capacity);
    s.setStringAndStringLength(u"abcdef", 3);
    EXPECT_EQ(text(s), u"abc");
    s.setStringAndStringLength(u"abcdef", -1);
    EXPECT_EQ(text(s), u"abcdef");

    const char16_t withNul[] = u"ab\0cd";
    String r;
    // The second pointer names the last character and is not one past it, so withNul to withNul +
    // 4 is five characters. An end before the start gives empty text.
    r.setString(withNul, withNul + 4);
    EXPECT_EQ(r.length, 5u);   // the length counts them all ...
    EXPECT_EQ(std::u16string(r.c_str()), u"ab");   // ... the visible text ends at the NUL
    r.setString(withNul + 1, withNul);
    EXPECT_EQ(r.length, 0u);

    String q;
    q.reset_WithReserve(10);
    EXPECT_TRUE(q.isInline());
    q.reset_WithReserve(100);
    EXPECT_EQ(q.getCapacity(), 101u);
    // A smaller reserve keeps the larger buffer while the request exceeds the inline limit; 15
    // fits inline, so the heap buffer is given up.
    q.reset_WithReserve(50);
    EXPECT_EQ(q.getCapacity(), 101u);
    q.reset_WithReserve(15);
    EXPECT_TRUE(q.isInline());
}

TEST(InlineString, Separators)
{
    String a;
    // No separator is written before the first item; later ones get the character and a space.
    a.append_WithChar(u';', StrStore(u"x"));
    EXPECT_EQ(text(a), u"x");
    a.append_WithChar(u';', StrStore(u"y"));
    EXPECT_EQ(text(a), u"x; y");
    String n;
    n.setString(u"a");
    n.append_WithChar(u'\0', StrStore(u"b"));
    // The explicit length is needed because the comparison string would otherwise end at its NUL.
    EXPECT_EQ(text(n), std::u16string(u"a\0 b", 4));   // a NUL separator is kept

    String c;
    c.setString(u"a, ");
    // The text already ends in a comma and a space, so no second separator is added. The next call
    // appends the string to itself.
    c.append_WithComma(StrStore(u"b"));
    c.append_WithComma(c);
    EXPECT_EQ(text(c), u"a, b, a, b");

    String s;
    s.append_WithSpace(u"a");
    s.append_WithSpace(u" b");   // the argument's first character is not looked at
    s.append_WithSpace(StrStore(u"c"));
    // Appending nothing must not leave a trailing space.
    s.append_WithSpace(u"");
    EXPECT_EQ(text(s), u"a  b c");
}

TEST(InlineString, Trimming)
{
    struct Case {
        const char16_t* text;
        // The sets of characters differ: chopSpaces removes U+3000 and the vertical tab, while the
        // HTML5 form and rtrim keep them in the second row. The no-break space U+00A0 survives all
        // four calls.
        std::u16string both, start, html5, right;
    } cases[] = {
        {u"  ab c \t", u"ab c", u"ab c \t", u"ab c", u"  ab c"},
        {u"\u3000\vab\u00A0", u"ab\u00A0", u"ab\u00A0", u"\u3000\vab\u00A0", u"\u3000\vab\u00A0"},
        {u" \r\n ", u"", u"", u"", u""},
        {u"x", u"x", u"x", u"x", u"x"},
    };
    for (const Case& c : cases) {
        // Four copies, since each call changes its string in place.
        String a, b, h, r;
        a.setString(c.text);
        b.setString(c.text);
        h.setString(c.text);
        r.setString(c.text);
        a.chopSpaces(StringBase::ChopBoth);
        b.chopSpaces(StringBase::ChopStart);
        h.chopSpaces_HTML5(StringBase::ChopBoth);
        r.rtrim();
        EXPECT_EQ(text(a), c.both) << utf8(c.text);
        EXPECT_EQ(text(b), c.start) << utf8(c.text);
        EXPECT_EQ(text(h), c.html5) << utf8(c.text);
        EXPECT_EQ(text(r), c.right) << utf8(c.text);
    }
    String s;
    s.setString(u"   a text longer than fifteen   ");
    const size_t capacity = s.getCapacity();
    s.chopSpaces();
    EXPECT_EQ(text(s), u"a text longer than fifteen");
    EXPECT_EQ(s.getCapacity(), capacity);   // spare grew by what was cut
    // Returns the index of the character where the cut was made, or -1 with the text unchanged.
    EXPECT_EQ(s.chopAfterChar(u'l'), 7);
    EXPECT_EQ(text(s), u"a text ");
    EXPECT_EQ(s.chopAfterChar(u'z'), -1);
    // Removes at most one trailing character per call; the second call meets the "t" of "text" and
    // does nothing.
    EXPECT_TRUE(s.chopIfExists(u' '));
    EXPECT_FALSE(s.chopIfExists(u' '));
    EXPECT_EQ(text(s), u"a text");
    EXPECT_EQ(s.getCapacity(), capacity);
}

using InlineStringLoad = TempBinaryFile;

// Each record is a version, a character count and the wide characters, and successive loads
// continue where the last one stopped. The fixture alias above gives these tests a suite name of
// their own.
TEST_F(InlineStringLoad, WideFormOnly)
{
    put32(2);
    put32(3);
    putWide(u"abc");
    put32(2);
    put32(20);
    putWide(u"0123456789abcdefghij");
    put32(2);
    put32(0);
    put32(1);
    rewind();
    String s;
    ASSERT_TRUE(s.load(file, true, true));
    EXPECT_EQ(text(s), u"abc");
    EXPECT_TRUE(s.isInline());
    ASSERT_TRUE(s.load(file, true, true));
    EXPECT_EQ(text(s), u"0123456789abcdefghij");
    // A count of 0 must clear the text left by the previous load.
    ASSERT_TRUE(s.load(file, true, true));
    EXPECT_EQ(text(s), u"");
    EXPECT_FALSE(s.load(file, true, true));   // version 1 is refused
}

// With the last argument false no version precedes the count. An excessive count is refused before
// the string is touched, so "keep" survives. The next record promises 5 characters but holds 2; by
// then the old text is given up, and the failed load leaves the string empty.
TEST_F(InlineStringLoad, LimitAndShortRead)
{
    put32(500001);
    put32(5);
    putWide(u"ab");
    rewind();
    String s;
    s.setString(u"keep");
    EXPECT_FALSE(s.load(file, true, false));
    EXPECT_EQ(text(s), u"keep");
    EXPECT_FALSE(s.load(file, true, false));
    EXPECT_EQ(text(s), u"");
}

}  // namespace
