/*
 * Pins down, with GoogleTest, how StrStore and two helper groups handle HTML white space,
 * attribute values, tags, XML names, source excerpts, Unicode normalisation and regular
 * expressions. Most tests walk a table: a row's UTF-16 text goes into a new StrStore, one
 * operation runs on it, and the result is turned into UTF-8 by show so that GoogleTest can compare
 * and print it. Several tests also compare buffer pointers and capacities, because reusing or
 * rebuilding the buffer is part of the expected behaviour. The tests share no state, but inside
 * the tag tests a cursor or state object passes from call to call, so the order of those steps
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KyHtmlText.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

// Takes exactly length units instead of stopping at a terminator, so a wrong length shows up in
// the compared text.
std::string show(const KyStuff::StringBase& s)
{
    return KyWide::toUtf8(std::u16string(s.c_str(), s.length));
}

// Reads up to the terminator, which also lets a test print what is left of a text behind a moving
// cursor.
std::string show(const char16_t* s)
{
    return KyWide::toUtf8(s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// white space

TEST(HtmlWhiteSpace, NormalizeTextTrimsAndCollapses)
{
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a\tb", u"a b"},
        {u"a \t\r\n\f b", u"a b"},
        {u"  lead and trail \n", u"lead and trail"},
        {u"\t \r\n", u""},
        {u"", u""},
        {u"a  b\nc", u"a b c"},
        {u"\t\va", u"a"},              // once a TAB starts the text, a U+000B after it goes too
        {u"a\v\t", u"a"},
        {u"a\t\v", u"a \v"},        // the last character is not HTML white space: no trimming
        {u"\va", u"\va"},              // U+000B alone is not HTML white space
        {u"a\vb", u"a\vb"},
        {u"a\x00A0 b", u"a\x00A0 b"},  // nor is the no-break space
    };
    for (const Case& c : cases) {
        // The call works in place, so each row needs its own copy.
        StrStore s(c.text);
        EXPECT_EQ(show(s.normalizeText_HTML5()), show(c.expected)) << show(c.text);
        // The line above looks at the returned string; this one proves that s itself was changed.
        EXPECT_EQ(s.length, KyWide::len(c.expected));
    }
}

// Text that already has only single spaces must keep its buffer, while any real change builds a
// new one.
TEST(HtmlWhiteSpace, NormalizeTextKeepsBufferOfSingleSpaces)
{
    StrStore s(u"one two three");
    const char16_t* before = s.buffer;
    const size_t capacity = s.capacity;
    s.normalizeText_HTML5();
    EXPECT_EQ(s.buffer, before);
    EXPECT_EQ(s.capacity, capacity);

    // Swapping the tab for a space leaves the length at 7, so only the capacity of 7 + 1 = 8
    // reveals that the buffer was rebuilt.
    StrStore t(u"one\ttwo");
    t.normalizeText_HTML5();
    EXPECT_EQ(t.capacity, 8u);   // rebuilt with old length + 1
    EXPECT_EQ(show(t), "one two");

    // The run of space, tab, space in the middle becomes one space, and the single spaces at both
    // ends stay.
    StrStore aux(u" a \t b ");
    EXPECT_EQ(show(aux.normalizeTextAux_HTML5()), " a b ");   // collapsing alone does not trim
}

TEST(HtmlWhiteSpace, ChopSpacesTypesAndBuffers)
{
    // The field removed is the expected return value: true only if something was cut. Rows that
    // begin with U+000B return false because that character is not HTML white space and stops the
    // scan at once.
    struct Case {
        const char16_t* text;
        StrStore::ChopType type;
        bool removed;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"  a b \t", StrStore::ChopBoth, true, u"a b"},
        {u"  a b \t", StrStore::ChopStart, true, u"a b \t"},   // type 1 leaves the end
        {u"a b \r\n", StrStore::ChopStart, false, u"a b \r\n"},
        {u"a b \r\n", StrStore::ChopBoth, true, u"a b"},
        {u"\va", StrStore::ChopBoth, false, u"\va"},
        {u"\va", StrStore::ChopStart, false, u"\va"},
        {u" \f\t", StrStore::ChopBoth, true, u""},
        {u" \f\t", StrStore::ChopStart, true, u""},
        {u"", StrStore::ChopBoth, false, u""},
        {u"ab", StrStore::ChopBoth, false, u"ab"},
    };
    for (const Case& c : cases) {
        StrStore s(c.text);
        EXPECT_EQ(s.chopSpaces_HTML5(c.type), c.removed) << show(c.text) << " type " << c.type;
        EXPECT_EQ(show(s), show(c.expected)) << show(c.text) << " type " << c.type;
    }

    // Only trailing white space: cut in place. Leading white space: a new buffer of the same capacity.
    StrStore tail(200, u"abc   ");
    const char16_t* buffer = tail.buffer;
    EXPECT_TRUE(tail.chopSpaces_HTML5());
    EXPECT_EQ(tail.buffer, buffer);
    // The first constructor argument is the capacity. It is far larger than the text so that a new
    // buffer sized to the text would be noticed.
    StrStore lead(200, u"   abc");
    EXPECT_TRUE(lead.chopSpaces_HTML5());
    EXPECT_EQ(lead.capacity, 200u);
    EXPECT_EQ(show(lead), "abc");
    // Text made up only of white space is cut in place although it also starts with white space:
    // the buffer stays and the length drops to 0.
    StrStore blank(200, u"   ");
    buffer = blank.buffer;
    EXPECT_TRUE(blank.chopSpaces_HTML5());
    EXPECT_EQ(blank.buffer, buffer);
    EXPECT_EQ(blank.length, 0u);
}

// The helper only reports the range to keep, through two pointers. In the text of 7 units, 'a' is
// at index 2 and U+000B at index 5; last points at the final kept character, not behind it.
TEST(HtmlWhiteSpace, ChopSpacesAuxChangesNothing)
{
    StrStore s(u"\t ab \v\n");
    const char16_t* first = nullptr;
    const char16_t* last = nullptr;
    EXPECT_TRUE(s.chopSpaces_HTML5Aux(StrStore::ChopBoth, first, last));
    EXPECT_EQ(first, s.buffer + 2);
    EXPECT_EQ(last, s.buffer + 5);   // the U+000B is kept
    EXPECT_EQ(s.length, 7u);
    StrStore plain(u"ab");
    EXPECT_FALSE(plain.chopSpaces_HTML5Aux(StrStore::ChopBoth, first, last));
}

TEST(HtmlWhiteSpace, RtrimAndContains)
{
    StrStore s(u"a \t\n");
    EXPECT_TRUE(s.rtrim_HTML5());
    EXPECT_EQ(show(s), "a");
    // A second call has nothing left to cut and says so by returning false.
    EXPECT_FALSE(s.rtrim_HTML5());
    // Trimming looks from the end and stops at the first character that is not HTML white space,
    // so the space before U+000B stays.
    StrStore v(u"a \v");
    EXPECT_FALSE(v.rtrim_HTML5());

    EXPECT_TRUE(StrStore(u"a\fb").containsSpace_HTML5());
    EXPECT_FALSE(StrStore(u"a\vb").containsSpace_HTML5());

    // The type selects the question. 1 asks for white space at the start, 2 at the end, 3 for a
    // real space character (a tab does not count), 4 accepts a tab as well, and 5 looks only
    // between the first and last other characters, so "  ab  " gives false and " a\nb " true. The
    // values 0 and 6 give false even for "a b".
    struct Case {
        const char16_t* text;
        int type;
        bool expected;
    };
    const Case cases[] = {
        {u" a", 1, true},   {u"a ", 1, false},   {u"a\r", 2, true},   {u"\ra", 2, false},
        {u"a\tb", 3, false}, {u"a b", 3, true},  {u"a\tb", 4, true},  {u"ab", 4, false},
        {u"  ab  ", 5, false}, {u"\t ab", 5, false}, {u" a\nb ", 5, true}, {u"a b", 5, true},
        {u"a", 5, false},   {u"", 1, false},     {u"", 5, false},     {u"a b", 6, false},
        {u"a b", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrStore(c.text).containsSpaces_HTML5(c.type), c.expected) << show(c.text) << " type " << c.type;
}

// ---------------------------------------------------------------------------------------------
// HTML values

TEST(HtmlValues, GetIntStatusBits)
{
    // The status bits add up: 0x1 for a plus sign, 0x2 for characters left after the digits, 0x4
    // for a minus sign. So "  -42px" gives 0x4 | 0x2. A trailing space counts as left over too,
    // and a sign is reported even when no digit follows it and the call fails, as in "- 1".
    struct Case {
        const char16_t* text;
        bool ok;
        long value;
        unsigned status;
    };
    // Large numbers stop at 2147483647 and the sign is applied afterwards, which is why the lowest
    // result here is -2147483647 and not one less.
    const Case cases[] = {
        {u"  -42px", true, -42, 0x4 | 0x2},
        {u"+7", true, 7, 0x1},
        {u"- 1", false, 0, 0x4},
        {u"\t\n\f\r 12", true, 12, 0},
        {u"12 ", true, 12, 0x2},
        {u"007", true, 7, 0},
        {u"99999999999", true, 2147483647, 0},
        {u"-99999999999", true, -2147483647, 0x4},   // saturated before the sign
        {u"\v5", false, 0, 0},                        // U+000B is not skipped
        {u"", false, 0, 0},
        {u"   ", false, 0, 0},
        {u"x1", false, 0, 0},
        {u"+-1", false, 0, 0x1},
    };
    for (const Case& c : cases) {
        // These start values cannot be mistaken for results: value must still be -1 after a
        // failure, while status must be overwritten in every case.
        long value = -1;
        unsigned status = 0xFF;
        EXPECT_EQ(StrStore::getInt_HTML5(&value, c.text, &status), c.ok) << show(c.text);
        if (c.ok)
            EXPECT_EQ(value, c.value) << show(c.text);
        else
            EXPECT_EQ(value, -1) << show(c.text);
        EXPECT_EQ(status, c.status) << show(c.text);
        // Both output pointers are optional, and leaving them out must not change the verdict.
        EXPECT_EQ(StrStore::getInt_HTML5(nullptr, c.text, nullptr), c.ok) << show(c.text);
    }
    unsigned status = 0xFF;
    // A null text fails like an empty one and still resets the status to 0.
    EXPECT_FALSE(StrStore::getInt_HTML5(nullptr, nullptr, &status));
    EXPECT_EQ(status, 0u);
}

// Here the outputs a caller asks for decide how strict the parse is. Without status and next,
// trailing text makes the call fail; with either of them it succeeds and the caller learns about
// the rest.
TEST(HtmlValues, GetIntNonNegative)
{
    int64_t value = -1;
    unsigned status = 0xFF;
    const char16_t* next = nullptr;

    EXPECT_TRUE(KyStuff::getInt_NonNegative_HTML5(&value, u"12", nullptr, nullptr, 0));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(KyStuff::getInt_NonNegative_HTML5(&value, u"12px", nullptr, nullptr, 0));
    EXPECT_TRUE(KyStuff::getInt_NonNegative_HTML5(&value, u"12px", &status, nullptr, 0));
    EXPECT_EQ(status, 0x2u);
    // Flag 0x1 forgives trailing white space, so the leftover bit 0x2 stays clear. It does not
    // forgive other text behind that space, as the "12 x" call shows.
    EXPECT_TRUE(KyStuff::getInt_NonNegative_HTML5(&value, u"12  ", &status, nullptr, 0x1));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(KyStuff::getInt_NonNegative_HTML5(&value, u"12  ", &status, nullptr, 0));
    EXPECT_EQ(status, 0x2u);
    EXPECT_TRUE(KyStuff::getInt_NonNegative_HTML5(&value, u"12 x", &status, nullptr, 0x1));
    EXPECT_EQ(status, 0x2u);
    EXPECT_FALSE(KyStuff::getInt_NonNegative_HTML5(&value, u"+1", nullptr, nullptr, 0));
    // Asking for next does not make a plus sign acceptable; only a status pointer does, because
    // the sign is then reported as 0x1.
    EXPECT_FALSE(KyStuff::getInt_NonNegative_HTML5(&value, u"+1", nullptr, &next, 0));
    EXPECT_TRUE(KyStuff::getInt_NonNegative_HTML5(&value, u" +1", &status, nullptr, 0));
    EXPECT_EQ(status, 0x1u);
    EXPECT_EQ(value, 1);
    // A minus sign fails even with a status pointer.
    EXPECT_FALSE(KyStuff::getInt_NonNegative_HTML5(&value, u"-1", &status, nullptr, 0));
    EXPECT_FALSE(KyStuff::getInt_NonNegative_HTML5(&value, u"", &status, nullptr, 0));
    EXPECT_FALSE(KyStuff::getInt_NonNegative_HTML5(&value, nullptr, &status, nullptr, 0));

    // Two spaces and three digits take up indexes 0 to 4, so next must point at the comma, index
    // 5.
    const char16_t* text = u"  345,6";
    EXPECT_TRUE(KyStuff::getInt_NonNegative_HTML5(&value, text, nullptr, &next, 0));   // next given: true
    EXPECT_EQ(value, 345);
    EXPECT_EQ(next, text + 5);

    // Twenty nines do not fit into 64 bits. The result is held at INT64_MAX and the call still
    // returns true, so a caller cannot tell overflow from the return value.
    EXPECT_TRUE(KyStuff::getInt_NonNegative_HTML5(&value, u"99999999999999999999", nullptr, nullptr, 0));
    EXPECT_EQ(value, INT64_MAX);
}

TEST(HtmlValues, NoQuoteNeeded)
{
    // An empty value always needs quotes. With flag 0x1 a value of two characters needs them too,
    // while a single letter does not.
    struct Case {
        const char16_t* text;
        unsigned flags;
        bool expected;
    };
    // The literal with the control character is split in two because a hex escape takes in every
    // hex digit that follows, and 'b' is one.
    const Case cases[] = {
        {u"abc", 0, true},   {u"a=b", 0, false}, {u"a b", 0, false}, {u"", 0, false},
        {u"ab", 0x1, false}, {u"a", 0x1, true},  {u"a`b", 0, false}, {u"a'b", 0, false},
        {u"a\"", 0, false},  {u"<", 0, false},   {u">", 0, false},   {u"a\tb", 0, false},
        {u"a\x0001" u"b", 0, true},                                  // other controls are allowed
        {u"a\vb", 0, true},
        {u"/path?x&y", 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrStore::isNoQuoteNeededString_HTML5(c.text, c.flags), c.expected) << show(c.text);
    EXPECT_FALSE(StrStore::isNoQuoteNeededString_HTML5(nullptr, 0));
}

// ---------------------------------------------------------------------------------------------
// tags and attributes

TEST(HtmlTags, GetTagWalksMarkup)
{
    // The markup holds the awkward cases: a tag inside a comment, a space before '>' and after
    // '<', and a character reference inside a name. The comment is one step with result 1 and an
    // empty name, so its <b> is not reported.
    const StrStore markup(u"  text <p class=\"x\">Hi <!-- <b> --> </P >tail<a&#x42;>< br/>");
    const char16_t* cursor = markup.c_str();
    StrStore name;
    struct Step {
        int result;
        const char* name;
    };
    // Names keep their case and their slash ("/P", "br/"), and &#x42; is decoded to 'B', which
    // gives "aB". The final 2 means that no further tag follows.
    const Step steps[] = {{0, "p"}, {1, ""}, {0, "/P"}, {0, "aB"}, {0, "br/"}, {2, ""}};
    for (const Step& step : steps) {
        EXPECT_EQ(markup.getTag(&cursor, name, 0), step.result) << step.name;
        EXPECT_EQ(show(name), step.name);
    }
    EXPECT_EQ(cursor, markup.c_str() + markup.length);
}

TEST(HtmlTags, GetTagResultCodes)
{
    // Starts with old content so that the first failing call has to prove that it empties the
    // name.
    StrStore name(u"old");
    const StrStore plain(u"no tags here");
    const char16_t* cursor = plain.c_str();
    EXPECT_EQ(plain.getTag(&cursor, name, 0), -1);
    EXPECT_EQ(name.length, 0u);

    // Here there is a '<' but only white space behind it, hence -2 and not the -1 for text without
    // any tag.
    const StrStore open(u"text <  ");
    cursor = open.c_str();
    EXPECT_EQ(open.getTag(&cursor, name, 0), -2);

    // An unclosed comment is still reported as a comment and takes up the rest of the text, so the
    // <b> inside it is not found.
    const StrStore comment(u"<!-- never closed <b>");
    cursor = comment.c_str();
    EXPECT_EQ(comment.getTag(&cursor, name, 0), 1);
    EXPECT_EQ(cursor, comment.c_str() + comment.length);

    const StrStore blank(u" \t\n");
    cursor = blank.c_str();
    EXPECT_EQ(blank.getTag(&cursor, name, 0), 2);

    const StrStore tag(u"<em>");
    // A missing cursor gives -3, and a cursor that points into some other string gives -10.
    EXPECT_EQ(tag.getTag(nullptr, name, 0), -3);
    const char16_t* elsewhere = plain.c_str();
    EXPECT_EQ(tag.getTag(&elsewhere, name, 0), -10);
    cursor = tag.c_str() + tag.length;   // at the end: allowed, nothing left
    EXPECT_EQ(tag.getTag(&cursor, name, 0), 2);

    // Flag 0x2 starts at the beginning whatever the cursor says.
    EXPECT_EQ(tag.getTag(&elsewhere, name, 0x2), 0);
    EXPECT_EQ(show(name), "em");
    // With flag 0x2 the cursor is not needed as a starting point, so even null is accepted.
    EXPECT_EQ(tag.getTag(nullptr, name, 0x2), 0);

    // The name ends at the text's end without passing it.
    const StrStore cut(u"<div");
    cursor = cut.c_str();
    EXPECT_EQ(cut.getTag(&cursor, name, 0), 0);
    EXPECT_EQ(show(name), "div");
    EXPECT_EQ(cursor, cut.c_str() + 4);
}

TEST(HtmlTags, GetAttValueReadsQuotedAttributes)
{
    const StrStore markup(u"<a href = \"x&amp;y\" title='it&apos;s \"q\"'\n data-x=\"\" >rest");
    const char16_t* cursor = markup.c_str();
    StrStore tag;
    StrStore name;
    StrStore value;
    // getTag has to run first: it leaves the cursor behind the tag name, where getAttValue starts.
    // ASSERT ends the test here, since the attribute checks would mean nothing without it.
    ASSERT_EQ(markup.getTag(&cursor, tag, 0), 0);
    // Spaces around '=' are accepted and character references in the value are decoded, so x&amp;y
    // arrives as x&y.
    EXPECT_EQ(markup.getAttValue(&cursor, name, value), 0);
    EXPECT_EQ(show(name), "href");
    EXPECT_EQ(show(value), "x&y");
    EXPECT_EQ(markup.getAttValue(&cursor, name, value), 0);
    EXPECT_EQ(show(name), "title");
    EXPECT_EQ(show(value), "it's \"q\"");
    EXPECT_EQ(markup.getAttValue(&cursor, name, value), 0);
    EXPECT_EQ(show(name), "data-x");
    EXPECT_EQ(show(value), "");
    // 1 means that the tag has no more attributes. The cursor stays on the '>' and does not pass
    // it.
    EXPECT_EQ(markup.getAttValue(&cursor, name, value), 1);
    EXPECT_EQ(*cursor, u'>');
}

TEST(HtmlTags, GetAttValueResultCodes)
{
    // The negative codes tell how far the parse got: -2 the text ended within the name, -3 white
    // space but no '=' came after it, -4 no quote followed the '=', -5 the quote was never closed.
    // Attributes without a value or without quotes are therefore errors here.
    struct Case {
        const char16_t* text;
        int result;
    };
    const Case cases[] = {
        {u"   ", 1},         {u" />", 1},        {u">", 1},
        {u" name", -2},      {u"name ", -3},     {u"name x=\"1\"", -3},
        {u"name=", -4},      {u"name= value", -4}, {u"name = 'open", -5},
        {u"name=\"v\"", 0},
    };
    StrStore name(u"n");
    StrStore value(u"v");
    for (const Case& c : cases) {
        const StrStore text(c.text);
        const char16_t* cursor = text.c_str();
        EXPECT_EQ(text.getAttValue(&cursor, name, value), c.result) << show(c.text);
        if (c.result < 0) {
            EXPECT_EQ(cursor, text.c_str()) << show(c.text);   // a failure leaves the cursor alone
            EXPECT_EQ(name.length + value.length, 0u);
        }
    }
    const StrStore text(u"a='1'");
    // A null cursor gives -10 in this method, whereas getTag answers -3.
    EXPECT_EQ(text.getAttValue(nullptr, name, value), -10);
    // The characters are the same but lie in other storage, so the check must compare addresses
    // and not content.
    const char16_t* outside = u"a='1'";
    EXPECT_EQ(text.getAttValue(&outside, name, value), -10);
}

// Unlike getAttValue, this function works on a bare pointer, accepts an attribute without a value
// ("c"), leaves &amp; undecoded and steps past the closing '>'. A '>' inside quotes does not end
// the tag.
TEST(HtmlTags, GetAttributeNameAndValue)
{
    const char16_t* text = u" a=\"1\" b = '2' c\td=\"x>y\" e=\"&amp;\">rest";
    const char16_t* cursor = text;
    StrStore name;
    StrStore value;
    // 7 is neither of the expected results, so the first call has to write the flag itself.
    unsigned endOfTag = 7;
    struct Step {
        bool ok;
        const char* name;
        const char* value;
    };
    const Step steps[] = {{true, "a", "1"}, {true, "b", "2"}, {true, "c", ""}, {true, "d", "x>y"}, {true, "e", "&amp;"}};
    for (const Step& step : steps) {
        EXPECT_EQ(StrStore::getAttributeNameAndValue(cursor, name, value, endOfTag), step.ok) << step.name;
        EXPECT_EQ(show(name), step.name);
        EXPECT_EQ(show(value), step.value);
        EXPECT_EQ(endOfTag, 0u);
    }
    // False together with endOfTag 1 is the normal end of the loop, and the cursor is then on the
    // text after the tag.
    EXPECT_FALSE(StrStore::getAttributeNameAndValue(cursor, name, value, endOfTag));
    EXPECT_EQ(endOfTag, 1u);
    EXPECT_EQ(show(cursor), "rest");

    const char16_t* bad = u"f=g>";
    cursor = bad;
    EXPECT_FALSE(StrStore::getAttributeNameAndValue(cursor, name, value, endOfTag));
    EXPECT_EQ(cursor, bad + 2);   // on the unquoted value
    // With no closing quote the cursor runs to the terminator, unlike the unquoted value above,
    // where it stops on the offending character.
    const char16_t* open = u"g=\"h";
    cursor = open;
    EXPECT_FALSE(StrStore::getAttributeNameAndValue(cursor, name, value, endOfTag));
    EXPECT_EQ(*cursor, 0);
    // A name that runs into the end of the text fails, although "c" followed by a tab was
    // accepted.
    const char16_t* tail = u"  abc";
    cursor = tail;
    EXPECT_FALSE(StrStore::getAttributeNameAndValue(cursor, name, value, endOfTag));
    // Also false, but endOfTag is 0: the text ran out before any '>'. Callers need the flag to
    // tell the two endings apart.
    const char16_t* ws = u" \t ";
    cursor = ws;
    EXPECT_FALSE(StrStore::getAttributeNameAndValue(cursor, name, value, endOfTag));
    EXPECT_EQ(endOfTag, 0u);
    EXPECT_EQ(*cursor, 0);
}

TEST(HtmlTags, RemoveTags)
{
    // The count is the number of tags removed. A tag that never closes counts as one and takes the
    // rest of the text with it. A quote character of the other kind inside a quoted value is
    // ordinary text, so 'a"b' ends at the second apostrophe.
    struct Case {
        const char16_t* text;
        const char16_t* expected;
        long long count;
    };
    const Case cases[] = {
        {u"a <b title=\"x>y\">bold</b> c", u"a bold c", 2},
        {u"<p class='a\"b'>x</p>", u"x", 2},
        {u"x <!-- a > b --> y", u"x  b --> y", 1},   // a comment ends at its first unquoted ">"
        {u"text <unclosed", u"text ", 1},
        {u"<a \"unclosed quote>", u"", 1},
        {u"no tags", u"no tags", 0},
        {u"", u"", 0},
        {u"a > b", u"a > b", 0},
    };
    for (const Case& c : cases) {
        StrStore s(c.text);
        EXPECT_EQ(s.removeTags(), c.count) << show(c.text);
        EXPECT_EQ(show(s), show(c.expected)) << show(c.text);
    }
    // 8 characters go in and 1 comes out, yet the capacity is 8 + 1 = 9: the new buffer is sized
    // before the result is known to be shorter.
    StrStore s(u"<i>x</i>");
    s.removeTags();
    EXPECT_EQ(s.capacity, 9u);   // old length + 1
}

// One state object follows the text over several lines, so a tag, quote or comment opened on one
// line can close on a later one. Unlike removeTags, comments end only at "-->": the line "y > z"
// vanishes completely and "w -->e" leaves "e".
TEST(HtmlTags, RemoveTags2CarriesStateAcrossLines)
{
    // The last two lines check that a '<' inside an open tag starts no second one, and that quotes
    // outside tags are plain text.
    const std::vector<std::u16string> lines = {
        u"a<b", u"c>d<!-- x", u"y > z", u"w -->e", u"f<i title='>", u"'>g", u"<a <b>h", u"k \"not a quote\" <br>",
    };
    const std::vector<std::string> expected = {"a", "d", "", "e", "f", "g", "h", "k \"not a quote\" "};
    StrStoreWRemoveTags2Class state;
    std::vector<std::string> got;
    for (const std::u16string& line : lines) {
        StrStore s(line);
        // Each line is a new StrStore that is gone after its round, so position must be set again
        // before every call; the old pointer would refer to a destroyed buffer.
        state.position = s.c_str();
        s.removeTags2(state);
        got.push_back(show(s));
        if (line == u"f<i title='>") {
            // The '>' lies inside the open quote and does not end the tag, so the quote character
            // and the tag start must survive until the next line.
            EXPECT_TRUE(state.inQuote);
            EXPECT_EQ(state.quoteChar, u'\'');
            EXPECT_NE(state.tagStart, nullptr);
        }
        if (line == u"c>d<!-- x") {
            EXPECT_TRUE(state.inComment);
            EXPECT_TRUE(state.changed);
        }
    }
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(state.inQuote);
    EXPECT_FALSE(state.inComment);
    // 'x' is what quoteChar holds while no quote is open, so it has to be read together with
    // inQuote.
    EXPECT_EQ(state.quoteChar, u'x');
    EXPECT_EQ(state.tagStart, nullptr);

    // A fresh state sets nothing on text without tags.
    StrStoreWRemoveTags2Class fresh;
    StrStore plain(u"plain");
    fresh.position = plain.c_str();
    plain.removeTags2(fresh);
    EXPECT_FALSE(fresh.changed);
    EXPECT_EQ(show(plain), "plain");

    // An empty line inside a pending tag leaves the tag pending.
    StrStoreWRemoveTags2Class pending;
    for (const char16_t* line : {u"x<p", u"", u"q>y"}) {
        StrStore s(line);
        pending.position = s.c_str();
        s.removeTags2(pending);
        got.push_back(show(s));
    }
    // If the empty line had dropped the pending tag, the last line would come back as "q>y".
    EXPECT_EQ(got.back(), "y");

    // A position that is not inside the text starts at the beginning.
    StrStoreWRemoveTags2Class stray;
    StrStore other(u"elsewhere");
    StrStore s(u"a<b>c");
    stray.position = other.c_str();
    s.removeTags2(stray);
    EXPECT_EQ(show(s), "ac");
    EXPECT_EQ(show(other), "elsewhere");
}

// ---------------------------------------------------------------------------------------------
// XML

TEST(XmlText, NameCharacters)
{
    // Includes characters that may continue a name but not start one, such as '-', the digits,
    // U+00B7 and U+0300.
    for (char16_t c : {u':', u'_', u'A', u'z', u'-', u'.', u'0', u'9', char16_t(0xB7), char16_t(0xC0),
                       char16_t(0x0300), char16_t(0x203F), char16_t(0x3001), char16_t(0xFFFD)})
        EXPECT_TRUE(StrStore::isXML_NameChar(c)) << int(c);
    // U+00D7 and U+00F7 are gaps inside the range of accented letters. U+D800 fails because the
    // test sees a single UTF-16 unit, and half of a surrogate pair is no character.
    for (char16_t c : {u' ', u'/', u'<', u'>', u'=', u'?', char16_t(0xD7), char16_t(0xF7), char16_t(0x037E),
                       char16_t(0x2000), char16_t(0xD800), char16_t(0xFFFE)})
        EXPECT_FALSE(StrStore::isXML_NameChar(c)) << int(c);
    EXPECT_FALSE(StrStore::isXML_NameStartCharAux(u'a'));   // ASCII is the caller's part
    EXPECT_FALSE(StrStore::isXML_NameStartCharAux(char16_t(0xB7)));
    EXPECT_FALSE(StrStore::isXML_NameStartCharAux(char16_t(0x0300)));
    EXPECT_TRUE(StrStore::isXML_NameStartCharAux(char16_t(0x00F8)));
    // U+200D and U+200E sit on both sides of a range end, which catches an off-by-one there.
    EXPECT_TRUE(StrStore::isXML_NameStartCharAux(char16_t(0x200D)));
    EXPECT_FALSE(StrStore::isXML_NameStartCharAux(char16_t(0x200E)));
}

TEST(XmlText, LooksLikeProcessingInstruction)
{
    // A match needs a valid first name character and, after the name, white space as XML defines
    // it. "xml" and "xml?>" fail because no white space follows, "xml\fx" because a form feed is
    // not XML white space.
    struct Case {
        const char16_t* text;
        bool expected;
    };
    const Case cases[] = {
        {u"xml version=\"1.0\"", true}, {u"xml", false},        {u"1xml ", false},
        {u"xml-stylesheet\thref", true}, {u"xml\fx", false},    {u"xml?>", false},
        {u"-x ", false},                {u"\u00E9l\r\n", true}, {u"", false},
        {u" xml ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrStore::looksLikeXML_PI(c.text), c.expected) << show(c.text);
    EXPECT_FALSE(StrStore::looksLikeXML_PI(nullptr));
}

// '&', '<', '>' and the double quote each make a text not ready, while an apostrophe and an empty
// text pass.
TEST(XmlText, IsXmlReady)
{
    EXPECT_FALSE(StrStore(u"fish & chips").isXMLReady());
    EXPECT_TRUE(StrStore(u"plain words").isXMLReady());
    EXPECT_TRUE(StrStore(u"it's").isXMLReady());
    EXPECT_FALSE(StrStore(u"say \"hi\"").isXMLReady());
    EXPECT_FALSE(StrStore(u"a<b").isXMLReady());
    EXPECT_FALSE(StrStore(u"a>b").isXMLReady());
    EXPECT_TRUE(StrStore(u"").isXMLReady());
}

// ---------------------------------------------------------------------------------------------
// excerpts and clean-up

TEST(SourceExcerpt, CompileSourceString)
{
    std::u16string text;
    for (int i = 0; i < 100; ++i)
        text.push_back(char16_t(u'A' + i % 26));
    const StrStore s(text);
    StrStore out;
    s.compileSourceString(out, 10, 3);
    EXPECT_EQ(show(out), "ABCDEFGHIJ [[[ KLM ]]] " + KyWide::toUtf8(text.substr(13, 40)));
    // The letters repeat every 26: 50 % 26 = 24 is 'Y'. The context before starts at 50 - 40 = 10,
    // and the one after starts at 50 + 2 = 52.
    s.compileSourceString(out, 50, 2);
    EXPECT_EQ(show(out), KyWide::toUtf8(text.substr(10, 40)) + " [[[ YZ ]]] " + KyWide::toUtf8(text.substr(52, 40)));
    // Only 2 of the 10 requested characters exist at position 98, so the marked part is cut short
    // and nothing follows it.
    s.compileSourceString(out, 98, 10);
    EXPECT_EQ(show(out), KyWide::toUtf8(text.substr(58, 40)) + " [[[ UV ]]] ");
    // A position behind the end gives empty brackets and no context.
    s.compileSourceString(out, 500, 1);
    EXPECT_EQ(show(out), " [[[  ]]] ");

    // Line breaks become spaces; tabs and other unprintable characters go.
    const StrStore lines(u"ab\r\ncd\te\x0001" u"fgh\nij");
    lines.compileSourceString(out, 8, 2);
    EXPECT_EQ(show(out), "ab cde [[[ f ]]] gh ij");

    // out may be the string itself.
    StrStore self(u"0123456789");
    self.compileSourceString(self, 4, 2);
    EXPECT_EQ(show(self), "0123 [[[ 45 ]]] 6789");
}

// The two numbers are the first and the last index, both included. 1 to 4 covers b, c, tab and d,
// and the tab is dropped. A last index beyond the text, such as -1 as unsigned, means up to the
// end; a first index behind the last gives an empty result.
TEST(SourceExcerpt, CompileSourceString2)
{
    const StrStore s(u"abc\tdef");
    StrStore out(u"old");
    s.compileSourceString2(out, 1, 4);
    EXPECT_EQ(show(out), "bcd");
    s.compileSourceString2(out, 2, static_cast<unsigned long long>(-1));
    EXPECT_EQ(show(out), "cdef");
    s.compileSourceString2(out, 5, 100);
    EXPECT_EQ(show(out), "ef");
    s.compileSourceString2(out, 7, 9);
    EXPECT_EQ(show(out), "");
    s.compileSourceString2(out, 4, 2);
    EXPECT_EQ(show(out), "");
}

TEST(SourceExcerpt, RemoveNonprintable)
{
    // Line breaks are removed here without leaving a space, unlike in compileSourceString. The
    // lone surrogate goes too, while the no-break space stays. Twelve units go in, which explains
    // the capacity of 13.
    StrStore s(u"a\tb\r\nc\x0001\x007F" u"d\xD800" u"e\x00A0");
    s.removeNonprintable();
    EXPECT_EQ(show(s), show(u"abcde\x00A0"));
    EXPECT_EQ(s.capacity, 13u);   // old length + 1
}

// ---------------------------------------------------------------------------------------------
// normalisation

TEST(Normalize, FormsThroughThePlatform)
{
    // The compatibility forms KC and KD replace the ligature U+FB01 by "fi", while C leaves it
    // alone. The KD row also checks the order of the marks: the dot below must come before the dot
    // above. U+1D15E stays decomposed even in form C, and needs surrogate pairs on both sides.
    struct Case {
        const char16_t* text;
        StrStore::NORM_FORM form;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"e\u0301", StrStore::NormalizationC, u"\u00E9"},
        {u"\u00E9", StrStore::NormalizationD, u"e\u0301"},
        {u"\uFB01", StrStore::NormalizationKC, u"fi"},
        {u"\uFB01", StrStore::NormalizationC, u"\uFB01"},
        {u"\u1E9B\u0323", StrStore::NormalizationKD, u"s\u0323\u0307"},
        {u"\u212B", StrStore::NormalizationC, u"\u00C5"},   // Angstrom sign
        {u"\U0001D15E", StrStore::NormalizationC, u"\U0001D157\U0001D165"},
        {u"", StrStore::NormalizationC, u""},
    };
    for (const Case& c : cases) {
        // The old content must be replaced in every row, including the one with the empty source.
        StrStore out(u"old");
        EXPECT_TRUE(StrStore::normalizeUnicode(out, StrStore(c.text), c.form)) << show(c.text);
        EXPECT_EQ(show(out), show(c.expected)) << show(c.text);
    }
}

TEST(Normalize, FailuresLeaveOutEmpty)
{
    StrStore out(u"old");
    EXPECT_FALSE(StrStore::normalizeUnicode(out, StrStore(u"abc"), StrStore::NormalizationOther));
    EXPECT_EQ(out.length, 0u);
    // The failure above emptied out, so it needs new content before the lone surrogate is tried.
    out.setString(u"old");
    EXPECT_FALSE(StrStore::normalizeUnicode(out, StrStore(u"a\xD800" u"b"), StrStore::NormalizationC));
    EXPECT_EQ(out.length, 0u);

    // The same string as source and target: normalised in place, or kept on failure.
    StrStore same(u"A\u030A");
    EXPECT_TRUE(StrStore::normalizeUnicode(same, same, StrStore::NormalizationC));
    EXPECT_EQ(show(same), show(u"\u00C5"));
    // The exception to the rule that a failure empties the target: here that would destroy the
    // source, so both units must remain.
    StrStore bad(u"x\xDC00");
    EXPECT_FALSE(StrStore::normalizeUnicode(bad, bad, StrStore::NormalizationC));
    EXPECT_EQ(bad.length, 2u);
}

// ---------------------------------------------------------------------------------------------
// regular expressions

TEST(RegEx, MatchWithOptions)
{
    // The line break between the words separates the options: '^' matches before "World" only with
    // roMultiLine, and '.' crosses the break only with roSingleLine.
    const StrStore text(u"Hello\nWorld");
    EXPECT_TRUE(text.matchRegEx(StrStore(u"o\\nW")));
    EXPECT_FALSE(text.matchRegEx(StrStore(u"world")));
    EXPECT_TRUE(text.matchRegEx(StrStore(u"world"), roIgnoreCase));
    EXPECT_FALSE(text.matchRegEx(StrStore(u"^World")));
    EXPECT_TRUE(text.matchRegEx(StrStore(u"^World"), TRegExOptions{roMultiLine, roCompiled}));
    EXPECT_TRUE(text.matchRegEx(StrStore(u"o.W"), roSingleLine));
    EXPECT_TRUE(text.matchRegEx(StrStore(u"H e l l o"), roIgnorePatternSpace));
    // There is no 'z' in the text, so "z*" can only match the empty string, which roNotEmpty
    // refuses.
    EXPECT_FALSE(text.matchRegEx(StrStore(u"z*"), roNotEmpty));
    EXPECT_TRUE(text.matchRegEx(StrStore(u"z*"), roNone));
    EXPECT_FALSE(text.matchRegEx(StrStore(u"(unclosed")));   // a bad pattern is simply no match
    EXPECT_FALSE(text.matchRegEx(StrStore(u"[z-a]"), roIgnoreCase));

    // roNone adds nothing to the set, so contains denies it and the set is empty once the other
    // option is removed.
    TRegExOptions options{roNone, roIgnoreCase};
    EXPECT_TRUE(options.contains(roIgnoreCase));
    EXPECT_FALSE(options.contains(roNone));
    options.exclude(roIgnoreCase);
    EXPECT_TRUE(options.empty());
}

// A replacement can name groups as $3, \1 or ${letter}, and $$ stands for one dollar sign.
TEST(RegEx, ReplaceUsesGroupsAndBuffer)
{
    StrStore s(200, u"2024-05-17 and 1999-12-31");
    const char16_t* buffer = s.buffer;
    s.replaceRegEx(StrStore(u"(\\d+)-(\\d+)-(\\d+)"), StrStore(u"$3.$2.\\1"), TRegExOptions{});
    EXPECT_EQ(show(s), "17.05.2024 and 31.12.1999");
    EXPECT_EQ(s.buffer, buffer);   // fits: the buffer stays
    EXPECT_EQ(s.capacity, 200u);

    // The exact capacity of 3 + 1 leaves no room for the 12 characters of the result, which forces
    // the resize.
    StrStore grow(u"abc", StrStore::FlagExactCapacity);
    ASSERT_EQ(grow.capacity, 4u);
    grow.replaceRegEx(StrStore(u"(?<letter>[a-z])"), StrStore(u"[${letter}$$]"), TRegExOptions{});
    EXPECT_EQ(show(grow), "[a$][b$][c$]");
    EXPECT_EQ(grow.capacity, grow.length + 1);   // resized exactly

    StrStore caseless(u"One one ONE");
    caseless.replaceRegEx(StrStore(u"one"), StrStore(u"1"), roIgnoreCase);
    EXPECT_EQ(show(caseless), "1 1 1");

    // The end anchor matches before each \r\n and once more at the very end, hence three
    // semicolons. The pair counts as one line break, so nothing is inserted between \r and \n.
    StrStore lines(u"a\r\nb\r\n");
    lines.replaceRegEx(StrStore(u"$"), StrStore(u";"), roMultiLine);
    EXPECT_EQ(show(lines), "a;\r\nb;\r\n;");

    // An empty text still has one position where '^' matches, so the replacement is made once.
    StrStore empty(0, 0, 0);
    empty.replaceRegEx(StrStore(u"^"), StrStore(u"x"), TRegExOptions{});
    EXPECT_EQ(show(empty), "x");
}

// matchRegEx treats a bad pattern as no match, but replacing reports it by an exception, and the
// text must be as it was before the call.
TEST(RegEx, ReplaceWithBadPatternThrowsAndKeepsText)
{
    StrStore s(u"keep me");
    try {
        s.replaceRegEx(StrStore(u"a(b"), StrStore(u"x"), TRegExOptions{});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(show(e.ClassName()), "ERegularExpressionError");
        // rfind with start 0 can only match at the beginning, so this is a prefix test. Offset 3
        // is the end of "a(b", where the missing bracket is noticed; the wording after the colon
        // is left open.
        EXPECT_EQ(show(e.ToString().c_str()).rfind("Error in regular expression at offset 3: ", 0), 0u)
            << show(e.ToString().c_str());
    }
    EXPECT_EQ(show(s), "keep me");
}
