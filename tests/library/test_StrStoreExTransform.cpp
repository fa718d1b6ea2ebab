/*
 * Tests operations that turn a located text into another form: cutting out marked regions,
 * decoding character references, writing and reading integer lists, joining texts into a phrase,
 * and ordering texts with qsort callbacks. The first two groups also check that surviving
 * characters still report the line and column they had in the source, which they read through the
 * helper at. The list tests check the written form and the reader against each other, including
 * input that breaks off. Calls that hand back an array or take raw pointers leave some of the
 * cleanup to the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "IntStoreW.h"
#include "KyCharRef.h"
#include "KyWide.h"
#include "StrStoreEx.h"
#include "StrStoreExTestText.h"
#include "StrStoreEx_WithIntOptions.h"

namespace {

using Mode = StrStoreEx::SpecificLocationLengthMode;

// Asks for the position only. A length other than -1 in the result therefore comes from the record
// itself, as with decoded references.
SpecificLocation at(const StrStoreEx& text, size_t index)
{
    SpecificLocation loc;
    text.getLocation(loc, index, StrStoreEx::LocationOnly);
    return loc;
}

// Copies the values into a vector so that two lists can be compared and printed element by
// element.
std::vector<int> valuesOf(const IntStoreW& v) { return std::vector<int>(v.values, v.values + v.count); }

}  // namespace

// ---- removing marked regions ----

TEST(StrStoreExStrip, CommentRemovedAndFollowingTextKeepsItsPlace)
{
    // The region covers indexes 1 to 8, so "c" stood at index 9. It moves to index 1 in the result
    // but must still report column 10.
    StrStoreEx text = fromLines({u"a<!--b-->c"});
    EXPECT_EQ(text.stripStringWithLoc(u"<!--", 4, u"-->", 3, u"", 0, 0), 1);
    EXPECT_EQ(u8(text), "ac");
    EXPECT_EQ(at(text, 0), SpecificLocation(-1, 1, 1));
    EXPECT_EQ(at(text, 1), SpecificLocation(-1, 1, 10));
}

TEST(StrStoreExStrip, RegionAcrossLinesWithReplacement)
{
    StrStoreEx text = fromLines({u"x<!--a\n", u"b-->yz\n", u"w"});
    text.setStringOption(0, u"kept");
    text.cursor = 1;
    EXPECT_EQ(text.stripStringWithLoc(u"<!--", 4, u"-->", 3, u"R", 1, 0), 1);
    EXPECT_EQ(u8(text), "xRyz\nw");
    EXPECT_EQ(at(text, 1), SpecificLocation(-1, 1, 2));   // where the region began
    EXPECT_EQ(at(text, 2), SpecificLocation(-1, 2, 5));
    EXPECT_EQ(at(text, 5), SpecificLocation(-1, 3, 1));
    EXPECT_EQ(u8(text.getStringOption_NoNull(0)), "kept");
    EXPECT_EQ(text.cursor, 1u);
}

TEST(StrStoreExStrip, LongerReplacementHasNoLocationsInside)
{
    // Only the first replacement character gets a place, the column where the region began. The
    // others match nothing in the source, so index 2 reports -1 rather than a column counted on
    // from 2. Normal positions resume with "c" at column 7.
    StrStoreEx text = fromLines({u"a[[b]]c[[d]]"});
    EXPECT_EQ(text.stripStringWithLoc(u"[[", 2, u"]]", 2, u"XYZ", 3, 0), 2);
    EXPECT_EQ(u8(text), "aXYZcXYZ");
    EXPECT_EQ(at(text, 1), SpecificLocation(-1, 1, 2));
    EXPECT_EQ(at(text, 2), SpecificLocation(-1, -1, -1));
    EXPECT_EQ(at(text, 4), SpecificLocation(-1, 1, 7));
    EXPECT_EQ(at(text, 5), SpecificLocation(-1, 1, 8));
}

TEST(StrStoreExStrip, FlagsAndMissingEnd)
{
    // Bit 2 keeps regions with nothing between the marks, and bit 4 keeps the "<?xml" one. With
    // bit 8 the region that has blanks around its content stays, while the two compact ones go. A
    // start mark without an end mark is left in place with all that follows it and is not counted.
    struct Case {
        const char16_t* text;
        const char16_t* startMark;
        const char16_t* endMark;
        unsigned int flags;
        long long count;
        const char* result;
    } cases[] = {
        {u"<!---->x<!--y-->", u"<!--", u"-->", 2, 1, "<!---->x"},
        {u"<!---->x<!--y-->", u"<!--", u"-->", 0, 2, "x"},
        {u"<?xml v?><?pi?>", u"<?", u"?>", 4, 1, "<?xml v?>"},
        {u"<% x %><%fn(1)%><%a.b_2#%>", u"<%", u"%>", 8, 2, "<% x %>"},
        {u"a<!--b", u"<!--", u"-->", 0, 0, "a<!--b"},
        {u"a<!--b-->c<!--d", u"<!--", u"-->", 0, 1, "ac<!--d"},
        {u"<!--all-->", u"<!--", u"-->", 0, 1, ""},
    };
    for (const auto& c : cases) {
        StrStoreEx text = fromLines({c.text});
        EXPECT_EQ(text.stripStringWithLoc(c.startMark, KyWide::len(c.startMark), c.endMark, KyWide::len(c.endMark), u"",
                                          0, c.flags),
                  c.count)
            << u8(c.text);
        EXPECT_EQ(u8(text), c.result) << u8(c.text) << " flags " << c.flags;
    }
}

TEST(StrStoreExStrip, RefusedArgumentsAndTextWithoutLocations)
{
    StrStoreEx text(u"a<!--b-->c");
    EXPECT_EQ(text.stripStringWithLoc(nullptr, 4, u"-->", 3, u"", 0, 0), 0);
    EXPECT_EQ(text.stripStringWithLoc(u"<!--", 0, u"-->", 3, u"", 0, 0), 0);
    // A null replacement is refused even with length 0. To remove a region without putting
    // anything in its place, pass an empty string. Refused calls return 0 and leave the text
    // alone, as the successful call below still finds the comment.
    EXPECT_EQ(text.stripStringWithLoc(u"<!--", 4, u"-->", 3, nullptr, 0, 0), 0);
    EXPECT_EQ(text.stripStringWithLoc(u"<!--", 4, u"-->", 3, u" ", 1, 0), 1);
    EXPECT_EQ(u8(text), "a c");
    EXPECT_FALSE(text.hasLocationData());
    EXPECT_EQ(StrStoreEx().stripStringWithLoc(u"<", 1, u">", 1, u"", 0, 0), 0);
}

// ---- character references ----

TEST(StrStoreExCharRefs, TextWithoutReferencesIsCopied)
{
    // An ampersand followed by a blank does not start a reference, so nothing is decoded here.
    StrStoreEx src = fromLines({u"a & b\n", u"c"});
    src.setStringOption(0, u"o");
    for (unsigned int flags : {0u, 0x02u, 0x10u}) {
        StrStoreEx out(u"old");
        // The result depends on the flags. Without flags, 1 means that nothing was replaced. With
        // 0x02 it is the number of unresolved references and with 0x10 the number of decoded ones,
        // both 0 here.
        EXPECT_EQ(StrStoreEx::replaceCharacterReferencesEx(src, out, nullptr, flags), flags ? 0 : 1);
        EXPECT_EQ(u8(out), "a & b\nc");
        EXPECT_EQ(at(out, 6), SpecificLocation(-1, 2, 1));
        EXPECT_EQ(u8(out.getStringOption_NoNull(0)), "o");
        StrStore plain(u"old");
        EXPECT_EQ(StrStoreEx::replaceCharacterReferencesEx(src, plain, nullptr, flags), flags ? 0 : 1);
        EXPECT_EQ(u8(plain), "a & b\nc");
    }
}

TEST(StrStoreExCharRefs, DecodedWithLocations)
{
    const StrStoreEx src = fromLines({u"a&amp;b\n", u"&lt;c"});
    StrStoreEx out;
    EXPECT_EQ(StrStoreEx::replaceCharacterReferencesEx(src, out, nullptr, 0x10), 2);
    EXPECT_EQ(u8(out), "a&b\n<c");
    EXPECT_EQ(at(out, 0), SpecificLocation(-1, 1, 1));
    // The decoded character takes the column of the '&' and a length of 4 for "amp;". The next
    // character is not derived from this record: "b" has its own at column 7, since five source
    // characters became one.
    EXPECT_EQ(at(out, 1), SpecificLocation(4, 1, 2));   // length of the reference after the '&'
    EXPECT_EQ(at(out, 2), SpecificLocation(-1, 1, 7));
    EXPECT_EQ(at(out, 4), SpecificLocation(3, 2, 1));
    EXPECT_EQ(at(out, 5), SpecificLocation(-1, 2, 5));

    StrStore plain;
    // Without flags, 0 says that something was replaced, the opposite of the copy case above.
    EXPECT_EQ(StrStoreEx::replaceCharacterReferencesEx(src, plain, nullptr, 0), 0);
    EXPECT_EQ(u8(plain), "a&b\n<c");
}

TEST(StrStoreExCharRefs, PlainTextAcrossLinesKeepsLineStarts)
{
    // The newline lies in the plain text between two references. Its line start moves from source
    // index 7 to 3, as "&amp;" shrank by four characters, and has to be recorded again at the new
    // index.
    const StrStoreEx src = fromLines({u"&amp;x\n", u"yz &#65;"});
    StrStoreEx out;
    StrStoreEx::replaceCharacterReferencesEx(src, out, nullptr, 0);
    EXPECT_EQ(u8(out), "&x\nyz A");
    EXPECT_EQ(at(out, 3), SpecificLocation(-1, 2, 1));
    EXPECT_EQ(at(out, 6), SpecificLocation(4, 2, 4));
}

TEST(StrStoreExCharRefs, UnresolvedReferencesAreRecorded)
{
    const StrStoreEx src = fromLines({u"x &bogus; &amp; y"});
    // The array is created by the call only when flag 0x04 is set and an unresolved reference
    // turns up. The caller owns it and must delete it.
    PointerArrayManagerT<SpecificLocationExW>* unresolved = nullptr;
    StrStoreEx out;
    // Without flag 0x04 no array is created.
    EXPECT_EQ(StrStoreEx::replaceCharacterReferencesEx(src, out, &unresolved, 0x02), 1);
    EXPECT_EQ(unresolved, nullptr);
    EXPECT_EQ(StrStoreEx::replaceCharacterReferencesEx(src, out, &unresolved, 0x06), 1);
    EXPECT_EQ(u8(out), "x &bogus; & y");
    ASSERT_NE(unresolved, nullptr);
    ASSERT_EQ(unresolved->size(), 1u);
    const SpecificLocationExW* record = unresolved->at(0);
    // The length covers the whole "&bogus;", ampersand included, which makes 7. Locations of
    // decoded characters leave the ampersand out.
    EXPECT_EQ(record->location, SpecificLocation(7, 1, 3));
    EXPECT_EQ(u8(record->referenceText), "&bogus;");
    delete unresolved;

    // A source without locations still gets its record, with the reference's length.
    const StrStoreEx bare(u"&bogus;");
    // The old array has just been deleted. Setting the pointer back to null lets the next call
    // create a new one.
    unresolved = nullptr;
    StrStore plain;
    EXPECT_EQ(StrStoreEx::replaceCharacterReferencesEx(bare, plain, &unresolved, 0x06), 1);
    EXPECT_EQ(u8(plain), "&bogus;");
    ASSERT_NE(unresolved, nullptr);
    ASSERT_EQ(unresolved->size(), 1u);
    EXPECT_EQ(unresolved->at(0)->location, SpecificLocation(7, -1, -1));
    delete unresolved;
}

TEST(StrStoreExCharRefs, OutMayBeTheSource)
{
    // Decoding writes over the text it reads, so the source has to stay intact until the result is
    // complete. The second reference starts at column 6, and "gt;" gives the length 3.
    StrStoreEx text = fromLines({u"&lt;p&gt;"});
    EXPECT_EQ(StrStoreEx::replaceCharacterReferencesEx(text, text, nullptr, 0x10), 2);
    EXPECT_EQ(u8(text), "<p>");
    EXPECT_EQ(at(text, 2), SpecificLocation(3, 1, 6));
}

// ---- integer lists ----

TEST(StrStoreExIntList, WriteForm)
{
    // Locations and options are set first to show that writing a list clears both. Assigning a
    // plain text, by contrast, keeps the options.
    StrStoreEx text = fromLines({u"old"});
    text.setStringOption(0, u"o");
    IntStoreW values;
    EXPECT_TRUE(text.setString(values));
    // The form is a leading 1, the number of values and then the values, each followed by a comma.
    // An empty list is therefore not an empty text.
    EXPECT_EQ(u8(text), "1,0,");
    values.push_back(5);
    values.push_back(-3);
    EXPECT_TRUE(text.setString(values));
    EXPECT_EQ(u8(text), "1,2,5,-3,");
    EXPECT_FALSE(text.hasLocationData());
    EXPECT_EQ(text.getStringOption(0), nullptr);
}

TEST(StrStoreExIntList, ReadForm)
{
    // The result is the number of values, or -1 when the text does not fit the form exactly.
    // Values read before the error stay in the list: "1,2,5," announces two values but has one, so
    // the result is -1 with 5 stored. A last value without its comma is not taken.
    struct Case {
        const char16_t* text;
        long long result;
        std::vector<int> values;
    } cases[] = {
        {u"1,2,5,-3,", 2, {5, -3}},
        {u"1,0,", 0, {}},
        {u" 1, 2, 5, -3,", 2, {5, -3}},
        {u"1,6,1,2,3,4,5,6,", 6, {1, 2, 3, 4, 5, 6}},
        {u"", -1, {}},
        {u"1,2,5,", -1, {5}},
        {u"1,2,5,-3,x", -1, {5, -3}},
        {u"1,2,5,-3", -1, {5}},
        {u"2,0,", -1, {}},
        {u"1,1,,", -1, {}},
        {u"1,-1,", -1, {}},
        {u"1,2,5,-3,,", -1, {5, -3}},
    };
    for (const auto& c : cases) {
        StrStoreEx text(c.text);
        IntStoreW values;
        // A value left in the list beforehand proves that reading clears it first, even when the
        // text is then rejected.
        values.push_back(99);
        EXPECT_EQ(text.setIntStoreFromString(values), c.result) << u8(c.text);
        EXPECT_EQ(valuesOf(values), c.values) << u8(c.text);
    }
}

TEST(StrStoreExIntList, RoundTrip)
{
    IntStoreW values;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. A plain
    // literal would have a wider type, and the braced list needs one type for all its elements.
    for (int v : {0, -2147483647 - 1, 2147483647, 150, -1}) values.push_back(v);
    StrStoreEx text;
    text.setString(values);
    IntStoreW back;
    EXPECT_EQ(text.setIntStoreFromString(back), 5);
    EXPECT_EQ(valuesOf(back), valuesOf(values));
}

// ---- lists of texts ----

TEST(StrStoreExList, GenerateList)
{
    // Bit 2 selects "and" instead of "or", and bit 1 makes the call return the number of items
    // instead of 0. Two items are joined without a comma, while from three on there is one before
    // the last word as well.
    struct Case {
        std::vector<const char16_t*> items;
        unsigned int flags;
        const char* text;
        long long result;
    } cases[] = {
        {{u"a", u"b", u"c"}, 0, "a, b, or c", 0},
        {{u"a", u"b", u"c"}, 2, "a, b, and c", 0},
        {{u"a", u"b", u"c", u"d"}, 3, "a, b, c, and d", 4},
        {{u"a", u"b"}, 0, "a or b", 0},
        {{u"a", u"b"}, 2, "a and b", 0},
        {{u"a"}, 1, "a", 1},
        {{}, 1, "", 0},
    };
    for (const auto& c : cases) {
        PointerArrayManagerT<StrStore> array(true);
        for (const char16_t* s : c.items) StrStoreEx::addStringToArray(array, s, 0);
        StrStore out(u"old");
        EXPECT_EQ(StrStoreEx::generateList(array, out, c.flags), c.result);
        EXPECT_EQ(u8(out), c.text);
    }
}

TEST(StrStoreExList, EmptySlotsKeepTheirSeparators)
{
    PointerArrayManagerT<StrStore> array(true);
    // Slot 1 is left out on purpose. It still counts as an item, so the result is 3 and its
    // separators stay in the text.
    array.setPointerNew(new StrStore(u"a"), 0, true, 0);
    array.setPointerNew(new StrStore(u"c"), 2, true, 0);
    StrStore out;
    EXPECT_EQ(StrStoreEx::generateList(array, out, 1), 3);
    EXPECT_EQ(u8(out), "a, , or c");
}

TEST(StrStoreExList, TextListsAreQuoted)
{
    // A raw list ends at an empty string or at a null pointer, so the fourth entry is not reached.
    // This overload puts quotes around each text.
    const char16_t* list[] = {u"a", u"b", u"", u"never"};
    StrStore out;
    StrStoreEx::generateList(list, out, 0);
    EXPECT_EQ(u8(out), "\"a\" or \"b\"");

    PointerArrayManagerT<StrStore> array(true);
    const char16_t* nullEnded[] = {u"x", nullptr};
    StrStoreEx::addStringsToArray(array, nullEnded, 1);
    // A null text is not added, which is why the array ends up with two entries. The last argument
    // decides about the quotes: 1 adds them, 0 does not.
    StrStoreEx::addStringToArray(array, nullptr, 1);
    StrStoreEx::addStringToArray(array, u"y", 0);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(u8(*array.at(0)), "\"x\"");
    EXPECT_EQ(u8(*array.at(1)), "y");
}

// ---- sort callbacks ----

TEST(StrStoreExSort, Option0ThenTextIgnoringCase)
{
    struct Item {
        int option;
        const char16_t* text;
    } items[] = {{2, u"b"}, {1, u"z"}, {2, u"A"}, {1, u"a"}};
    // The tag argument only carries the type and is null at each call, so it must not be
    // dereferenced. The two classes store options differently: one has slots ready to assign, the
    // other needs the value appended. qsort moves pointers, not objects, so each object is deleted
    // by hand after its text has been read.
    auto sorted = [&](auto compare, auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        std::vector<T*> v;
        for (const auto& i : items) {
            auto* p = new T(i.text);
            if constexpr (std::is_same_v<T, StrStoreEx_WithIntOptions>)
                p->intOptions[0] = i.option;
            else
                p->intOptions.push_back(i.option);
            v.push_back(p);
        }
        std::qsort(v.data(), v.size(), sizeof(T*), compare);
        std::string order;
        for (T* p : v) {
            order += u8(*p);
            delete p;
        }
        return order;
    };
    using A = StrStoreEx_WithIntOptions;
    using U = StrStoreEx_WithIntOptions_Unlimited;
    // Option 1 comes first with "a" and "z", then option 2 with "A" and "b". The descending
    // callback reverses only the order of the options; within one option the texts still ascend,
    // which gives "Abaz".
    EXPECT_EQ(sorted(&A::sortFunctionExOption0Qsort, static_cast<A*>(nullptr)), "azAb");
    EXPECT_EQ(sorted(&A::sortFunctionExOption0DescendingQsort, static_cast<A*>(nullptr)), "Abaz");
    EXPECT_EQ(sorted(&U::sortFunctionExOption0Qsort, static_cast<U*>(nullptr)), "azAb");
    EXPECT_EQ(sorted(&U::sortFunctionExOption0DescendingQsort, static_cast<U*>(nullptr)), "Abaz");
}

TEST(StrStoreExSort, UnlimitedWithoutOptionsFails)
{
    // The first text has no options at all, so reading its option 0 goes through the bounds check
    // of IntStoreW and throws. The callback does not treat a missing option as 0.
    StrStoreEx_WithIntOptions_Unlimited a(u"a"), b(u"b");
    b.intOptions.push_back(1);
    // qsort passes the address of each array element, and the elements are pointers. Calling the
    // callback directly therefore takes the address of a pointer.
    const StrStoreEx_WithIntOptions_Unlimited* pa = &a;
    const StrStoreEx_WithIntOptions_Unlimited* pb = &b;
    try {
        StrStoreEx_WithIntOptions_Unlimited::sortFunctionExOption0Qsort(&pa, &pb);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(u8(e.ToString().c_str()), "int &IntStoreW::operator[]: bad index");
    }
}
