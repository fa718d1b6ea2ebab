/*
 * Checks a list of texts, StringArrayStore, from insertion through splitting, lookup and output to
 * its stored form, and then the shared pool StringArrayStoreEx. Entries are StringArrayStoreObject
 * items, a text plus optional integer options, and both have to survive saving and reading. Most
 * tests fill a list, run one operation and compare the texts as a vector. The registry tests run
 * in a temporary settings folder and look at the stored values directly as well as through the
 * list's own reader. The last test has several threads use one pool and checks that equal texts
 * give the same pointer.
 */
#include "StringArrayStore.h"
#include "StringArrayStoreEx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "KyErrorNumbers.h"
#include "KyRegistryExW.h"
#include "KySecrets.h"
#include "KyWide.h"

namespace {

using Texts = std::vector<std::u16string>;

// Compares texts and their order only. Options and version are left out, so tests that care about
// them use the list's operator== or read them separately.
Texts textsOf(const StringArrayStore& list)
{
    Texts out;
    list.saveTo(out);
    return out;
}

// The limit is set after filling, so a starting list may already be at or above its limit and the
// operation under test is the first to apply it.
StringArrayStore listOf(const Texts& texts, long long limit = -1)
{
    StringArrayStore list;
    list.setArray(texts);
    list.listLimit = limit;
    return list;
}

// The brackets make empty texts and outer spaces visible in a failure message.
std::string show(const Texts& texts)
{
    std::string out;
    for (const auto& t : texts) out += "[" + KyWide::toUtf8(t) + "]";
    return out;
}

// Built from the stored length, so characters after an embedded NUL take part in comparisons.
std::u16string str(const StrStore& s)
{
    return std::u16string(s.c_str(), s.length);
}

// ---- inserting ----

struct InsertCase {
    Texts before;
    long long limit;
    const char16_t* text;
    unsigned flags;
    int result;
    // Where the text stands once duplicates are removed and the limit is applied, or -1 if the
    // call leaves no such entry. The result can still be 1 then, as when a text is appended to a
    // full list and cut off again.
    long long index;
    Texts after;
};

TEST(StringArrayStoreInsert, FlagCombinations)
{
    // The flag bits combine. 0x2 removes equal entries, 0x4 makes that comparison case-sensitive,
    // 0x20 adds at the end and 0x40 skips the cut to the limit. With 0x26 the list x, b, y, b
    // loses both old "b" entries before the new one is appended, so its index is 2 and not 4.
    const InsertCase cases[] = {
        // Front and end, with and without the cut to the limit.
        {{u"a"}, -1, u"b", 0x0, 1, 0, {u"b", u"a"}},
        {{u"a"}, -1, u"b", 0x20, 1, 1, {u"a", u"b"}},
        {{u"a", u"b"}, 2, u"c", 0x0, 1, 0, {u"c", u"a"}},
        {{u"a", u"b"}, 2, u"c", 0x40, 1, 0, {u"c", u"a", u"b"}},
        {{u"a", u"b"}, 2, u"c", 0x20, 1, -1, {u"a", u"b"}},   // appended, then cut off again
        {{u"a", u"b"}, 0, u"c", 0x0, 1, -1, {}},
        // Most-recent-first: an existing text moves to the front.
        {{u"a", u"b"}, -1, u"b", 0x7, 1, 0, {u"b", u"a"}},
        {{u"a", u"B"}, -1, u"b", 0x7, 1, 0, {u"b", u"a", u"B"}},
        {{u"a", u"B"}, -1, u"b", 0x3, 1, 0, {u"b", u"a"}},
        {{u"x", u"b", u"y", u"b"}, -1, u"b", 0x26, 1, 2, {u"x", u"y", u"b"}},
        // Prefix comparison up to "(".
        {{u"page (1)", u"pages", u"Page (9)"}, -1, u"page (2)", 0xA, 1, 0, {u"page (2)", u"pages"}},
        {{u"page (1)", u"pages", u"Page (9)"}, -1, u"page (2)", 0xE, 1, 0, {u"page (2)", u"pages", u"Page (9)"}},
        {{u"(1)"}, -1, u"(2)", 0xA, 1, 0, {u"(2)", u"(1)"}},   // "(" at 0 compares whole texts
        // The stored form of the text is kept.
        {{u"x", u"Hello"}, -1, u"HELLO", 0x12, 1, 0, {u"Hello", u"x"}},
        {{u"x", u"Hello"}, -1, u"HELLO", 0x2, 1, 0, {u"HELLO", u"x"}},
        // Only when absent.
        {{u"a", u"b"}, -1, u"B", 0x80, 0, -1, {u"a", u"b"}},
        {{u"a", u"b"}, -1, u"B", 0x84, 1, 0, {u"B", u"a", u"b"}},
        // Empty texts.
        {{u"a"}, -1, u"", 0x0, 0, -1, {u"a"}},
        {{u"a"}, -1, u"", 0x100, 1, -1, {u"a"}},
        {{u"a"}, -1, u"", 0x220, 1, 1, {u"a", u""}},
        // Trimming and collapsing white space.
        {{}, -1, u"  two  words ", 0x400, 1, 0, {u"two  words"}},
        {{}, -1, u"  two  words ", 0x1400, 1, 0, {u"two words"}},
        {{u"two words"}, -1, u" two words ", 0x1406, 1, 0, {u"two words"}},
    };
    for (const InsertCase& c : cases) {
        StringArrayStore list = listOf(c.before, c.limit);
        // No case expects 99, so a call that forgets to write the index is noticed, also where
        // nothing is added.
        long long index = 99;
        EXPECT_EQ(list.addStringEx2(c.text, 1, &index, c.flags), c.result)
            << KyWide::toUtf8(c.text) << " flags " << c.flags;
        EXPECT_EQ(index, c.index) << KyWide::toUtf8(c.text) << " flags " << c.flags;
        EXPECT_EQ(textsOf(list), c.after) << KyWide::toUtf8(c.text) << " flags " << c.flags << " got "
                                          << show(textsOf(list));
    }
}

TEST(StringArrayStoreInsert, MostRecentFirstWithLimit)
{
    StringArrayStore list;
    // The third call finds "b" at index 1 and moves it to the front instead of adding a second
    // one, giving b, a.
    for (const char16_t* t : {u"b", u"a", u"b"})
        list.addStringEx2(t, 1, nullptr, StringArrayStore::AddMostRecentFirst);
    EXPECT_EQ(textsOf(list), (Texts{u"b", u"a"}));
    // Setting the limit alone removes nothing here; the next insertion applies it. "c" goes to the
    // front of b, a, and the last of the three entries is cut.
    list.listLimit = 2;
    list.addStringEx2(u"c", 1, nullptr, StringArrayStore::AddMostRecentFirst);
    EXPECT_EQ(textsOf(list), (Texts{u"c", u"b"}));
}

TEST(StringArrayStoreInsert, TypesAndBufferTakeOver)
{
    StringArrayStore list;
    EXPECT_EQ(list.addStringEx2(nullptr, 1, nullptr, 0), 0);
    try {
        // The second argument tells what the pointer refers to: 1 is a character string, 2 a
        // StrStore. Another number such as 3 must throw before the pointer is used as the wrong
        // type.
        list.addStringEx2(u"x", 3, nullptr, 0);
        // FAIL returns from the test function, so the checks below do not run if nothing was
        // thrown.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), KyErr::text(KyErr::StringListBadType));
        EXPECT_STREQ(KyWide::toUtf8(e.ClassName()).c_str(), "Exception");
    }

    // Without AddTakeBuffer the list makes its own copy and the source keeps its text.
    StrStore copied(u"copied");
    EXPECT_EQ(list.addStringEx2(&copied, 2, nullptr, StringArrayStore::AddAtEnd), 1);
    EXPECT_EQ(str(copied), u"copied");

    // With AddTakeBuffer the buffer itself changes owner. The entry holds the very same pointer,
    // and the source is left with a null buffer and length 0, so the two objects never share it.
    StrStore taken(u"taken over");
    const char16_t* buffer = taken.buffer;
    EXPECT_EQ(list.addStringEx2(&taken, 2, nullptr, StringArrayStore::AddAtEnd | StringArrayStore::AddTakeBuffer), 1);
    EXPECT_EQ(taken.length, 0u);
    EXPECT_EQ(taken.buffer, nullptr);
    EXPECT_EQ(list.at(1)->buffer, buffer);
    EXPECT_EQ(textsOf(list), (Texts{u"copied", u"taken over"}));

    // A type-2 text keeps characters after an embedded NUL.
    StrStore withNul(u"a?b");
    // A literal would end at the NUL, so it is written into the finished object. The stored length
    // stays 3, and the list must go by that length.
    withNul.buffer[1] = 0;
    list.addStringEx2(&withNul, 2, nullptr, StringArrayStore::AddAtEnd);
    EXPECT_EQ(list.at(2)->length, 3u);
}

TEST(StringArrayStoreBuild, AppendingOtherLists)
{
    StringArrayStore a = listOf({u"x", u"y"});
    StringArrayStore b = listOf({u"z"});
    // Appending copies the entries in order and leaves the source intact; it is used again for the
    // prefix test.
    b << a;
    EXPECT_EQ(textsOf(b), (Texts{u"z", u"x", u"y"}));
    StringArrayStore c;
    c.append_WithPrefix(a, StrStore(u"pre-"));
    EXPECT_EQ(textsOf(c), (Texts{u"pre-x", u"pre-y"}));

    StringArrayStore d;
    d.listLimit = 2;
    d.setTo(Texts{u"1", u"2", u"3"});
    EXPECT_EQ(textsOf(d), (Texts{u"1", u"2"}));

    // The empty string ends the array, so four words are read.
    const char16_t* words[] = {u"zero", u"one", u"two", u"three", u""};
    StringArrayStore e;
    e.setArrayFromArray(words);
    EXPECT_EQ(e.size(), 4u);
    StringArrayStore f;
    // The index list ends at -1. Being one-based, 3 picks words[2], "two", and 1 picks words[0],
    // "zero".
    const int oneBased[] = {3, 1, 9, -1};   // 9 lies past the list and is passed over
    f.setArrayFromArray(words, oneBased, StringArrayStore::ArrayOneBased);
    EXPECT_EQ(textsOf(f), (Texts{u"two", u"zero"}));
    // By default the empty string is the end, so only "a" is read. ArrayToNull moves the end to
    // the null pointer, and ArraySkipEmpty then passes over the hole so that "b" is reached.
    const char16_t* withHoles[] = {u"a", u"", u"b", nullptr};
    StringArrayStore g, h;
    g.setArrayFromArrayEx(withHoles, 0, StringArrayStore::ArrayToNull | StringArrayStore::ArraySkipEmpty);
    EXPECT_EQ(textsOf(g), (Texts{u"a", u"b"}));
    h.setArrayFromArrayEx(withHoles, 0, 0);
    EXPECT_EQ(textsOf(h), (Texts{u"a"}));
    EXPECT_EQ(StringArrayStore::getArraySize(withHoles), 1u);
    EXPECT_EQ(StringArrayStore::getArraySize(nullptr), 0u);
}

// ---- splitting ----

struct SplitCase {
    const char16_t* text;
    char16_t separator;
    unsigned flags;
    Texts pieces;
};

TEST(StringArrayStoreSplit, SeparatorsAndFlags)
{
    // 0x2 drops empty pieces except the one after the last separator, and 0x1 drops that one, so
    // "a;;b;" needs 0x3 to give just a and b. 0x4 trims each piece. 0x8 splits at HTML white
    // space; without it a separator of 0 means no splitting.
    const SplitCase cases[] = {
        {u"a;;b;", u';', 0x0, {u"a", u"", u"b", u""}},
        {u"a;;b;", u';', 0x3, {u"a", u"b"}},
        {u"a;;b;", u';', 0x2, {u"a", u"b", u""}},
        {u";;a", u';', 0x2, {u"a"}},
        {u"", u';', 0x0, {u""}},
        {u"", u';', 0x1, {}},
        {u" a ; b ;", u';', 0x5, {u"a", u"b"}},
        {u"one, two,three", u',', 0x7, {u"one", u"two", u"three"}},
        {u"x y  z", u' ', 0x3, {u"x", u"y", u"z"}},
        {u"a.b", 0, 0x0, {u"a.b"}},
        {u"a\tb\n\nc", 0, 0x8, {u"a", u"b", u"", u"c"}},
        {u"a\tb\n\nc ", 0, 0xB, {u"a", u"b", u"c"}},
        {u"a\x0B" u"b", 0, 0x8, {u"a\x0B" u"b"}},   // VT is not HTML white space
    };
    for (const SplitCase& c : cases) {
        StringArrayStore list;
        list.listLimit = 1;   // pieces are never cut
        list.setArrayFromString_Append(c.text, c.separator, c.flags);
        EXPECT_EQ(textsOf(list), c.pieces) << KyWide::toUtf8(c.text) << " flags " << c.flags << " got "
                                           << show(textsOf(list));
    }

    StringArrayStore list = listOf({u"old"});
    list.setArrayFromString_Append(u"new", u';', StringArrayStore::SplitClearFirst);
    EXPECT_EQ(textsOf(list), (Texts{u"new"}));
    // A null text adds nothing, but the clearing still happens first, so the list ends up empty.
    list.setArrayFromString_Append(nullptr, u';', StringArrayStore::SplitClearFirst);
    EXPECT_TRUE(textsOf(list).empty());
}

TEST(StringArrayStoreSplit, HtmlWhiteSpaceQuotesAndStatic)
{
    StringArrayStore html;
    // A run of mixed white space counts as one separator, and white space at the ends produces no
    // empty pieces.
    html.setArrayFromString_HTML5(u" \t a  b\r\n\fc  ");
    EXPECT_EQ(textsOf(html), (Texts{u"a", u"b", u"c"}));
    StringArrayStore blank;
    blank.setArrayFromString_HTML5(u" \n ");
    EXPECT_EQ(blank.size(), 0u);

    StringArrayStore quoted;
    // Separators inside quotes do not split, the quotes are removed, and blanks around the pieces
    // are dropped.
    quoted.setArrayFromStringWithQuotes(u"\"a,b\", 'c,d' ,e,, ", u',', StringArrayStore::QuotedDropEmpty);
    EXPECT_EQ(textsOf(quoted), (Texts{u"a,b", u"c,d", u"e"}));
    StringArrayStore noSingle;
    // With QuotedDoubleOnly an apostrophe is an ordinary character, so the comma splits and both
    // apostrophes stay.
    noSingle.setArrayFromStringWithQuotes(u"'c,d'", u',', StringArrayStore::QuotedDoubleOnly);
    EXPECT_EQ(textsOf(noSingle), (Texts{u"'c", u"d'"}));

    // The pointer is passed by reference: the call creates a list when it is null, replaces the
    // pieces on a later call, and sets the pointer back to null for an empty text.
    StringArrayStore* list = nullptr;
    StringArrayStore::setArrayFromStringStatic(list, StrStore(u"a;b"), u';', 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(textsOf(*list), (Texts{u"a", u"b"}));
    StringArrayStore::setArrayFromStringStatic(list, StrStore(u"c"), u';', 0);
    EXPECT_EQ(textsOf(*list), (Texts{u"c"}));
    StringArrayStore::setArrayFromStringStatic(list, StrStore(u""), u';', 0);
    EXPECT_EQ(list, nullptr);
}

// ---- lookup, output, removing, options ----

TEST(StringArrayStoreLookup, FlagsAndHelpers)
{
    StringArrayStore list = listOf({u"Alpha", u"beta", u"ALPHA", u"*.html"});
    struct Case {
        const char16_t* text;
        unsigned flags;
        // With 0x4 the answer is an index, or -1 if absent; without it, 1 or 0. 0x1 makes the
        // comparison case-sensitive, which is why "ALPHA" with 0x5 gives 2 and not the "Alpha" at
        // 0. 0x2 asks whether the given text contains an entry, as "xbetay" contains "beta".
        long long expect;
    } cases[] = {
        {u"alpha", 0x0, 1},   {u"alpha", 0x1, 0},        {u"ALPHA", 0x5, 2},
        {u"gamma", 0x4, -1},  {u"xbetay", 0x2, 1},       {u"xBETAy", 0x3, 0},
        {u"xbetay", 0x6, 1},  {nullptr, 0x4, -1},        {nullptr, 0x0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.isStringInArray(c.text, c.flags), c.expect) << KyWide::toUtf8(c.text) << c.flags;

    EXPECT_EQ(list.getCount(u"alpha"), 2);
    // The lookup returns the entry itself and compares case, so it skips "Alpha" at 0 and reaches
    // index 2.
    EXPECT_EQ(list.getStringStrStorePtrCase(u"ALPHA"), list.at(2));
    EXPECT_EQ(list.getStringStrStorePtrCase(StrStore(u"alpha")), nullptr);
    // The empty string ends the probe array. One match, here "BETA" with "beta", is enough.
    const char16_t* probe[] = {u"x", u"BETA", u""};
    EXPECT_TRUE(list.isStringInArrayNoCaseEx(probe));
    unsigned long long index = 0;
    // The entries act as the patterns and the argument as the text to test, ignoring case. The
    // index pointer may be null when only the answer matters.
    EXPECT_TRUE(list.isMatchWW(StrStore(u"index.HTML"), &index));
    EXPECT_EQ(index, 3u);
    EXPECT_FALSE(list.isMatchWW(StrStore(u"index.php"), nullptr));

    // Equality includes the options: equal texts stop being equal once one side has an option, and
    // match again when the other side gets the same value.
    StringArrayStore copy(list);
    EXPECT_TRUE(copy == list);
    copy.setIntOption(1, 0, 5);
    EXPECT_FALSE(copy == list);
    list.setIntOption(1, 0, 5);
    EXPECT_TRUE(copy == list);
}

TEST(StringArrayStoreOutput, HumanReadableLists)
{
    struct Case {
        Texts entries;
        // 0x1 leaves out the quotes, 0x2 uses angle brackets, 0x4 joins the last entry with "and"
        // and 0x10 with "or". 0x40 passes over the first entry, and 0x20 leaves texts with a space
        // unquoted. The comma before "and" appears with three entries but not with two.
        unsigned flags;
        const char16_t* expect;
    } cases[] = {
        {{u"a", u"b", u"c"}, 0x4, u"\"a\", \"b\", and \"c\""},
        {{u"a", u"b", u"c"}, 0x5, u"a, b, and c"},
        {{u"a", u"b"}, 0x5, u"a and b"},
        {{u"a", u"b"}, 0x11, u"a or b"},
        {{u"a", u"b"}, 0x0, u"\"a\", \"b\""},
        {{u"skip", u"a", u"b"}, 0x40 | 0x2 | 0x10, u"<a> or <b>"},
        {{u"a b", u"c"}, 0x20, u"a b, \"c\""},
        {{u"a"}, 0x4, u"\"a\""},
    };
    for (const Case& c : cases) {
        StringArrayStore list = listOf(c.entries);
        // Starts with a text to show that the output is replaced unless ListAppend is given.
        StrStore out(u"old");
        list.getArrayAsList(out, c.flags);
        EXPECT_EQ(str(out), c.expect) << c.flags;
    }
    StringArrayStore list = listOf({u"a", u"b"});
    StrStore out(u"x: ");
    list.getArrayAsList(out, StringArrayStore::ListNoQuotes | StringArrayStore::ListAppend);
    EXPECT_EQ(str(out), u"x: a, b");
    list.getArrayAsList_WithCharSep(out, u'|');
    EXPECT_EQ(str(out), u"a|b");
    // Changes the stored entries themselves, not just the output.
    list.addQuotes();
    EXPECT_EQ(textsOf(list), (Texts{u"\"a\"", u"\"b\""}));
}

TEST(StringArrayStoreRemove, DuplicatesAndOtherLists)
{
    StringArrayStore list = listOf({u"a", u"A", u"b", u"a", u"B", u"c"});
    StringArrayStore dups;
    // Each repeated text is reported once, however often it occurs: "a" appears three times when
    // case is ignored. The output list is cleared first, as the second call shows.
    list.getDuplicates(dups, false);
    EXPECT_EQ(textsOf(dups), (Texts{u"b", u"a"}));
    list.getDuplicates(dups, true);
    EXPECT_EQ(textsOf(dups), (Texts{u"a"}));

    // Works on a copy, because the list is still needed with its duplicates. Only the second "a"
    // is an exact repeat, so one entry goes.
    StringArrayStore exact(list);
    EXPECT_EQ(exact.removeDuplicates(true), 1);
    EXPECT_EQ(textsOf(exact), (Texts{u"a", u"A", u"b", u"B", u"c"}));
    // Ignoring case, "A", the second "a" and "B" are removed. The first spelling of each text
    // stays, in the original order.
    EXPECT_EQ(list.removeDuplicates(false), 3);
    EXPECT_EQ(textsOf(list), (Texts{u"a", u"b", u"c"}));
    list.removeStringsNoCase(listOf({u"B", u"C"}));
    EXPECT_EQ(textsOf(list), (Texts{u"a"}));
}

TEST(StringArrayStoreOptions, GrowAndReadBack)
{
    StringArrayStore list = listOf({u"a"});
    EXPECT_EQ(list.getIntOption(0, 0), -1);
    // Setting option 2 on an entry without options creates three slots and fills 0 and 1 with -1,
    // the same value that reading an unset option gives. Room is made for six.
    list.setIntOption(0, 2, 7);
    EXPECT_EQ(list.getIntOption(0, 0), -1);
    EXPECT_EQ(list.getIntOption(0, 2), 7);
    EXPECT_EQ(list.getIntOption(0, 3), -1);
    EXPECT_EQ(list.at(0)->intOptions->count, 3u);
    EXPECT_EQ(list.at(0)->intOptions->capacity, 6u);
    list.setIntOption(5, 0, 1);   // no such entry
    EXPECT_EQ(list.getIntOption(5, 0), -1);
}

// ---- saved values ----

TEST(StringArrayStoreSaved, OptionPrefixes)
{
    // The saved form is "::", the number of options, the options after commas, "::" and then the
    // text. Options 3 and -1 on "text" give "::2,3,-1::text", while an entry without options is
    // saved as its bare text.
    StringArrayStore list = listOf({u"text", u"plain", u"unset", u"::iterator"});
    list.setIntOption(0, 0, 3);
    list.setIntOption(0, 1, -1);
    // An unset option reads as -1 anyway, so a list holding nothing else carries no information.
    // Saving writes no prefix for it and also removes the option list from the entry.
    list.setIntOption(2, 1, -1);
    StrStore out;
    EXPECT_EQ(list.getSaveValue(nullptr, out, 0, 0), 1);
    EXPECT_EQ(str(out), u"::2,3,-1::text");
    EXPECT_EQ(list.getSaveValue(nullptr, out, 1, 0), 1);
    EXPECT_EQ(str(out), u"plain");
    EXPECT_EQ(list.getSaveValue(nullptr, out, 2, 0), 1);
    EXPECT_EQ(str(out), u"unset");
    EXPECT_EQ(list.at(2)->intOptions, nullptr);   // all -1: dropped
    // An index past the list returns 0 and empties the output, so no earlier value is left in it.
    EXPECT_EQ(list.getSaveValue(nullptr, out, 9, 0), 0);
    EXPECT_EQ(str(out), u"");

    // A text beginning with "::" gets an empty prefix, so it reads back whole.
    EXPECT_EQ(list.getSaveValue(nullptr, out, 3, 0), 1);
    StringArrayStoreObject back;
    EXPECT_EQ(back.setString(nullptr, out.c_str(), 0), 1);
    EXPECT_EQ(str(back), u"::iterator");
    EXPECT_EQ(back.intOptions, nullptr);

    // Scrambled saved value.
    EXPECT_EQ(list.getSaveValue(nullptr, out, 0, StringArrayStore::RegistrySecrets), 1);
    EXPECT_EQ(KyWide::ncmp(out.c_str(), u"tE8", 3), 0);
    // Read with 0x4, the scrambled value has to give back both the text and the options, which the
    // comparison with entry 0 covers.
    EXPECT_EQ(back.setString(nullptr, out.c_str(), 0x4), 1);
    EXPECT_TRUE(back == *list.at(0));
}

TEST(StringArrayStoreSaved, ParsingWellFormedAndMalformed)
{
    // A malformed prefix gives 0, but the entry is still filled with the text behind it and the
    // options read so far: "::2,5::x" keeps x and the 5. The first closing "::" ends the prefix,
    // so "::1,42::a::b" has the text "a::b".
    struct Case {
        const char16_t* value;
        int result;
        const char16_t* text;
        std::vector<int> options;
    } cases[] = {
        {u"plain", 1, u"plain", {}},
        {u"::2,3,-1::text", 1, u"text", {3, -1}},
        {u"::1,42::a::b", 1, u"a::b", {42}},
        {u"::3,1,2,3::", 1, u"", {1, 2, 3}},
        {u"::2,5::x", 0, u"x", {5}},           // two announced, one given
        {u"::0,::x", 0, u"x", {}},             // count below 1
        {u"::2;5,6::x", 0, u"x", {}},          // no "," after the count
        {u"::1,5", 0, u"1,5", {5}},            // no closing "::"
        {u"::iterator", 0, u"iterator", {}},   // what older versions wrote for such a text
        {u"", 1, u"", {}},
    };
    for (const Case& c : cases) {
        StringArrayStoreObject entry;
        // Gives the entry options beforehand, so values left over from an earlier state would show
        // up in the comparison.
        entry.setOption(4, 9);   // replaced by what the value holds
        EXPECT_EQ(entry.setString(nullptr, c.value, 0), c.result) << KyWide::toUtf8(c.value);
        EXPECT_EQ(str(entry), c.text) << KyWide::toUtf8(c.value);
        std::vector<int> options;
        // The option pointer is null when there are none, and the empty vector then stands for
        // that.
        if (entry.intOptions) options.assign(entry.intOptions->values, entry.intOptions->values + entry.intOptions->count);
        EXPECT_EQ(options, c.options) << KyWide::toUtf8(c.value);
    }
    StringArrayStoreObject entry;
    EXPECT_EQ(entry.setString(nullptr, nullptr, 0), 1);
    EXPECT_EQ(entry.length, 0u);
}

TEST(StringArrayStoreSaved, EntryCopiesAndEquality)
{
    // Copying and assigning duplicate the option list. Two entries must not point to the same one,
    // which is why the pointers are compared as well as the values.
    StringArrayStoreObject a(u"text");
    StringArrayStoreObject b(a);
    EXPECT_TRUE(a == b);
    a.intOptions = new IntStoreW();   // an empty option list equals none
    EXPECT_TRUE(a == b);
    a.setOption(0, 1);
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    ASSERT_NE(b.intOptions, a.intOptions);
    // Assigning an entry without options has to clear the old ones, not just replace the text.
    b = StringArrayStoreObject(u"text");
    EXPECT_EQ(b.intOptions, nullptr);
    // The copy is a new object that belongs to the caller; a null argument gives null.
    std::unique_ptr<StringArrayStoreObject> copy(StringArrayStoreObject::copyStringArrayStoreObject(&a));
    EXPECT_TRUE(*copy == a);
    EXPECT_EQ(StringArrayStoreObject::copyStringArrayStoreObject(nullptr), nullptr);

    StringArrayStore list = listOf({u"b", u"C", u"a"});
    // Sorts the item array directly and over size() elements, since more may be allocated than
    // used. By character code "C" would come first, so its place at the end shows that case is
    // ignored.
    std::qsort(list.items, list.size(), sizeof(*list.items), StringArrayStoreObject::sortFunction1NoCaseQsort);
    EXPECT_EQ(textsOf(list), (Texts{u"a", u"b", u"C"}));
}

// ---- registry form ----

const char16_t* const ListKey = u"Software\\Brightfold\\Quillmark v4\\Recent";

// Gives each test its own settings folder. Lists are written and read through the registry
// wrapper, while the store member reads the same settings without it, so the stored form can be
// checked independently of the code under test.
class StringArrayRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/qm-strlists-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        // Opened after XDG_CONFIG_HOME is set, so it works on the temporary folder and not on the
        // user's real settings.
        store = KySettingsStore::forUser();
        // Secrets stay in the settings folder, out of the desktop's keyring.
        KySecrets::setSecretServiceAllowed(false);
        // Made only now: the wrapper binds to the settings folder when it is created.
        wrapper = std::make_unique<KyRegistryExW>(1);
        registry = wrapper.get();
    }
    void TearDown() override
    {
        // The wrapper and the store are released before their folder is deleted. The secret
        // service setting applies beyond this object and is switched back on for later tests.
        wrapper.reset();
        store.reset();
        KySecrets::setSecretServiceAllowed(true);
        std::filesystem::remove_all(folder);
    }

    bool stored(const char16_t* name, KySettingsValue& out)
    {
        return store->readValue(HKEY_CURRENT_USER, ListKey, name, out);
    }
    void storeText(const char16_t* name, const std::u16string& text)
    {
        ASSERT_TRUE(store->createKey(HKEY_CURRENT_USER, ListKey));
        KySettingsValue v;
        v.type = KySettingsType::Text;
        v.text = text;
        ASSERT_TRUE(store->writeValue(HKEY_CURRENT_USER, ListKey, name, v));
    }
    // Whether the database files hold text in the clear, as UTF-8 or as UTF-16.
    bool inDatabase(const std::string& text)
    {
        // An ASCII character in little-endian UTF-16 is its byte followed by a zero byte, so the
        // search text has to be ASCII.
        std::string wide;
        for (char c : text) {
            wide.push_back(c);
            wide.push_back('\0');
        }
        const std::string all = databaseBytes();
        return all.find(text) != std::string::npos || all.find(wide) != std::string::npos;
    }
    std::string databaseBytes()
    {
        std::string all;
        // Reads each regular file in the folder, so text in a side file of the database is found
        // too.
        for (const auto& f : std::filesystem::recursive_directory_iterator(folder)) {
            if (!f.is_regular_file()) continue;
            std::ifstream in(f.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }

    std::string folder;
    std::shared_ptr<KySettingsStore> store;
    std::unique_ptr<KyRegistryExW> wrapper;
    // A plain view of the object owned by wrapper, valid until TearDown.
    KyRegistryExW* registry = nullptr;
};

TEST_F(StringArrayRegistryTest, WrittenFormAndReadBack)
{
    StringArrayStore list = listOf({u"first", u"second", u"third"});
    list.version = 7;
    list.setIntOption(1, 0, 4);
    // The count -2 also stores the number of entries as "NumberOfStrings", and a reader given -2
    // takes its count from there.
    ASSERT_TRUE(list.writeToRegistry(registry, HKEY_CURRENT_USER, ListKey, -2, 0));

    KySettingsValue v;
    ASSERT_TRUE(stored(u"NumberOfStrings", v));
    EXPECT_EQ(v.type, KySettingsType::Integer);
    EXPECT_EQ(v.number, 3);
    ASSERT_TRUE(stored(u"Version", v));
    EXPECT_EQ(v.number, 7);
    ASSERT_TRUE(stored(u"FormatVersion", v));
    EXPECT_EQ(v.number, 1);
    const char16_t* expected[] = {u"first", u"::1,4::second", u"third"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(stored(KyWide::format(u"String%d", i).c_str(), v));
        EXPECT_EQ(v.type, KySettingsType::Text);
        EXPECT_EQ(v.text, expected[i]);
    }
    EXPECT_FALSE(stored(u"String3", v));

    // Not cut to the reader's limit: the count came from "NumberOfStrings".
    StringArrayStore back = listOf({u"stale"}, 1);
    EXPECT_EQ(back.readFromRegistry(registry, HKEY_CURRENT_USER, ListKey, -2, 0), 1);
    // Equality covers texts and options, so the version is checked on its own.
    EXPECT_TRUE(back == list) << show(textsOf(back));
    EXPECT_EQ(back.version, 7);

    // An explicit count is cut to the limit.
    EXPECT_EQ(back.readFromRegistry(registry, HKEY_CURRENT_USER, ListKey, 3, 0), 1);
    EXPECT_EQ(textsOf(back), (Texts{u"first"}));
}

TEST_F(StringArrayRegistryTest, CountsMissingAndEmptyValues)
{
    StringArrayStore list = listOf({u"a", u"b", u"c"}, 10);
    // With -1 no "NumberOfStrings" is written, so a reader has to know the count itself.
    ASSERT_TRUE(list.writeToRegistry(registry, HKEY_CURRENT_USER, ListKey, -1, 0));
    KySettingsValue v;
    EXPECT_FALSE(stored(u"NumberOfStrings", v));

    StringArrayStore back;
    // The count is higher than the number of stored values. The result 0 reports the failed reads,
    // yet the three texts that were found are kept.
    EXPECT_EQ(back.readFromRegistry(registry, HKEY_CURRENT_USER, ListKey, 10, 0), 0);   // 7 reads failed
    EXPECT_EQ(textsOf(back), (Texts{u"a", u"b", u"c"}));

    // A shorter list deletes its old values up to the count.
    StringArrayStore shorter = listOf({u"z"});
    // Count 3 with a single entry writes String0 and deletes String1 and String2. Without this a
    // later read would mix old texts into the shorter list.
    ASSERT_TRUE(shorter.writeToRegistry(registry, HKEY_CURRENT_USER, ListKey, 3, 0));
    EXPECT_FALSE(stored(u"String1", v));
    EXPECT_FALSE(stored(u"String2", v));

    // Empty values are passed over; the loop gives up after 100 missing values.
    storeText(u"String1", u"");
    storeText(u"String2", u"kept");
    storeText(u"String150", u"too far");
    // Without a limit, only the rule about missing values can end the loop. String0 to String2
    // exist, so the 100th missing value is String102 and String150 is never reached.
    back.listLimit = -1;
    EXPECT_EQ(back.readFromRegistry(registry, HKEY_CURRENT_USER, ListKey, 200, 0), 0);
    EXPECT_EQ(textsOf(back), (Texts{u"z", u"kept"}));

    // -1 reads listLimit values; with no limit and no "NumberOfStrings" nothing is read.
    back.listLimit = 2;
    // Two values are read, "z" and the empty String1. An empty value adds no entry but is not a
    // failed read, so the result is 1.
    EXPECT_EQ(back.readFromRegistry(registry, HKEY_CURRENT_USER, ListKey, -1, 0), 1);
    EXPECT_EQ(textsOf(back), (Texts{u"z"}));
    back.listLimit = -1;
    EXPECT_EQ(back.readFromRegistry(registry, HKEY_CURRENT_USER, ListKey, -2, 0), 1);
    EXPECT_EQ(back.size(), 0u);

    EXPECT_FALSE(list.writeToRegistry(nullptr, HKEY_CURRENT_USER, ListKey, -2, 0));
    EXPECT_EQ(back.readFromRegistry(nullptr, HKEY_CURRENT_USER, ListKey, -2, 0), 0);
}

TEST_F(StringArrayRegistryTest, LongEntriesRoundTripWhole)
{
    // Long addresses and long scrambled values are read whole, not through a fixed buffer.
    std::u16string longText = u"https://example.org/search?q=";
    while (longText.size() < 5000) longText += u"abcdefghij\u00e9\u4e2d";
    // The loop adds 12 characters at a time and overshoots, so the text is cut to exactly 5000.
    // Its characters each take one UTF-16 unit, so the cut cannot split one.
    longText.resize(5000);

    // Runs once in plain form and once scrambled. The option adds a prefix, so the stored value is
    // longer than the text itself.
    for (unsigned flags : {0x0u, 0x4u}) {
        StringArrayStore list;
        list.setArray({longText, u"short"});
        list.setIntOption(0, 0, 12);
        ASSERT_TRUE(list.writeToRegistry(registry, HKEY_CURRENT_USER, ListKey, -2, flags)) << flags;
        StringArrayStore back;
        EXPECT_EQ(back.readFromRegistry(registry, HKEY_CURRENT_USER, ListKey, -2, flags), 1) << flags;
        // Ends the test on a wrong size, because the entry is accessed by index below.
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back.at(0)->length, 5000u) << flags;
        EXPECT_TRUE(back == list) << flags;
    }
}

TEST_F(StringArrayRegistryTest, SecretListsAreNotStoredInTheClear)
{
    // The search below would find a clear text.
    StringArrayStore visible = listOf({u"visible-user"});
    ASSERT_TRUE(visible.writeToRegistry(registry, HKEY_CURRENT_USER, u"Software\\Other", -2, 0));
    ASSERT_TRUE(inDatabase("visible-user"));

    StringArrayStore users = listOf({u"alice.secret-user", u"bob.secret-user"});
    ASSERT_TRUE(users.writeToRegistry(registry, HKEY_CURRENT_USER, ListKey, -2, StringArrayStore::RegistrySecrets));
    KySettingsValue v;
    ASSERT_TRUE(stored(u"String0", v));
    EXPECT_EQ(v.text.substr(0, 3), u"tE8");
    EXPECT_EQ(v.text.back(), u'y');
    // Both names contain this part, so one search covers the two entries.
    EXPECT_FALSE(inDatabase("secret-user"));

    StringArrayStore back;
    EXPECT_EQ(back.readFromRegistry(registry, HKEY_CURRENT_USER, ListKey, -2, StringArrayStore::RegistrySecrets), 1);
    EXPECT_TRUE(back == users);

    // A value of the older scrambler and a plain value both still read as their texts.
    StrStore legacy;
    // The option prefix is inside the scrambled text, so it can only be parsed after unscrambling;
    // the option value 3 checked below proves that order.
    StrStore(u"::1,3::legacy-user").scramble(legacy);
    storeText(u"String0", str(legacy));
    storeText(u"String1", u"plain-user");
    // The count of 2 still comes from the list written above; only the two string values were
    // replaced.
    EXPECT_EQ(back.readFromRegistry(registry, HKEY_CURRENT_USER, ListKey, -2, StringArrayStore::RegistrySecrets), 1);
    EXPECT_EQ(textsOf(back), (Texts{u"legacy-user", u"plain-user"}));
    EXPECT_EQ(back.getIntOption(0, 0), 3);
}

TEST_F(StringArrayRegistryTest, ReadsTheDefaultProfileWhenTheUserHasNone)
{
    // A second store on the same file, because only a store with writable defaults can fill the
    // default profile. The list key is never created for the user, so the read has to fall back.
    KySettingsStore seed(store->file());
    seed.setDefaultsWritable(true);
    const std::u16string key = std::u16string(u".DEFAULT\\") + ListKey;
    ASSERT_TRUE(seed.createKey(HKEY_USERS, key));
    KySettingsValue v;
    v.type = KySettingsType::Text;
    v.text = u"from default";
    ASSERT_TRUE(seed.writeValue(HKEY_USERS, key, u"String0", v));

    StringArrayStore back;
    EXPECT_EQ(back.readFromRegistry(registry, HKEY_CURRENT_USER, ListKey, 1, 0), 1);
    EXPECT_EQ(textsOf(back), (Texts{u"from default"}));
}

TEST_F(StringArrayRegistryTest, KeyLeftOpenWithFlag2)
{
    StringArrayStore list = listOf({u"a"});
    ASSERT_TRUE(list.writeToRegistry(registry, HKEY_CURRENT_USER, ListKey, -2, StringArrayStore::RegistryKeepOpen));
    // This call names no key. It writes into the one that writeToRegistry left open, and the value
    // is then found under the list's key.
    EXPECT_TRUE(registry->WriteString(u"Extra", u"same key", 0));
    KySettingsValue v;
    EXPECT_TRUE(stored(u"Extra", v));
}

// ---- shared pool ----

TEST(StringArrayStoreEx, PoolBasics)
{
    StringArrayStoreEx pool;
    // getOrAdd returns a pointer to the pooled entry, so equal texts can be recognised by
    // comparing pointers. Case counts: "HTTP" gets an entry of its own.
    StrStore* first = pool.getOrAdd(u"http");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool.getOrAdd(u"http"), first);
    EXPECT_EQ(pool.getOrAdd(StrStore(u"http")), first);
    EXPECT_NE(pool.getOrAdd(u"HTTP"), first);
    EXPECT_EQ(pool.getOrAdd(static_cast<const char16_t*>(nullptr)), nullptr);
    // An empty text is a valid entry, while a null pointer adds nothing and gives null.
    StrStore* empty = pool.getOrAdd(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0u);

    // Adds without looking for an existing entry, so the pool may hold a text twice. Lookups still
    // return the first one, and the size becomes 4: "http", "HTTP", the empty text and the second
    // "http".
    StrStore* second = pool.addStringToEndStrStorePtr(u"http");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(pool.getStringStrStorePtrCase(u"http"), first);
    EXPECT_EQ(pool.size(), 4u);

    // Gives up the item array as well as the entries; the pool can be filled again afterwards.
    pool.reset_Full();
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.items, nullptr);
    EXPECT_EQ(pool.allocated, 0u);
    EXPECT_NE(pool.getOrAdd(u"again"), nullptr);
}

TEST(StringArrayStoreEx, ManyThreadsShareOnePool)
{
    StringArrayStoreEx pool;
    constexpr int Threads = 8, TextCount = 200, Rounds = 20;
    // Sized before the threads start, and each thread writes only its own row, so this table needs
    // no lock.
    std::vector<std::vector<StrStore*>> seen(Threads, std::vector<StrStore*>(TextCount, nullptr));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        workers.emplace_back([&, t] {
            for (int round = 0; round < Rounds; ++round) {
                for (int k = 0; k < TextCount; ++k) {
                    // 7 and 200 have no common factor, so each round visits each of the 200 texts
                    // once. The offset shifts the start: thread 1 begins at 13, thread 2 at 26.
                    const int i = (k * 7 + t * 13) % TextCount;   // every thread in its own order
                    const std::u16string text = KyWide::format(u"scheme%d", i);
                    // Alternates between the two overloads, which must lead to the same entry.
                    StrStore* p = (k % 2) ? pool.getOrAdd(text.c_str()) : pool.getOrAdd(StrStore(text));
                    if (!seen[t][i]) seen[t][i] = p;
                    if (seen[t][i] != p) ++mismatches;
                }
                // Appending without a lookup makes the list grow while other threads search it.
                // Pointers handed out earlier have to stay valid through this.
                pool.addStringToEndStrStorePtr(u"extra");
            }
        });
    }
    // The results are read only after the threads have finished.
    for (auto& w : workers) w.join();

    EXPECT_EQ(mismatches.load(), 0);
    // 200 distinct texts plus 8 * 20 = 160 appended ones give 360. A text added twice by two
    // racing threads would raise this number.
    EXPECT_EQ(pool.size(), static_cast<size_t>(TextCount + Threads * Rounds));
    for (int i = 0; i < TextCount; ++i) {
        const std::u16string text = KyWide::format(u"scheme%d", i);
        StrStore* stored = pool.getStringStrStorePtrCase(text.c_str());
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(str(*stored), text);
        // Each thread must have received the very entry that a lookup finds now, not merely an
        // equal text.
        for (int t = 0; t < Threads; ++t) EXPECT_EQ(seen[t][i], stored) << "thread " << t << " text " << i;
    }
}

}  // namespace
