/*
 * Checks how a VarStore behaves once it holds an array or a set: creating elements by index or
 * key, copying, inserting, merging, searching, splitting, trimming and listing. The two helpers
 * build inputs from short literals, and results are read back through the printed form, the text
 * objects or the array and set data directly. Several checks compare pointers, because which
 * object owns a text or an element is part of what is being fixed. Each test builds its own
 * values, so the tests can run in any order, but steps within one test often build on earlier
 * ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KyErrorNumbers.h"
#include "KyWide.h"
#include "VarStore.h"
#include "VarStoreTestText.h"

namespace {

// An array from a compact description: "s:text", "i:5", "f:1.5", "-" for an empty slot, "u" undefined.
VarStore arrayOf(const std::vector<std::u16string>& items)
{
    VarStore v;
    // Set before the loop so that an empty item list still gives an array and not an undefined
    // value.
    v.setDataTypeAux(VarStore::DATATYPE_ARRAY);
    long long i = 0;
    for (const std::u16string& item : items) {
        // An empty slot only advances the index. The next real item creates the gap: "s:a", "-",
        // "s:b" fills 0 and 2 and leaves 1 null. A trailing "-" therefore adds no slot.
        if (item == u"-") {
            ++i;
            continue;
        }
        // The element exists before its prefix is looked at, so "u", or any other unknown item,
        // stays an undefined element, which differs from a null slot. The number parsers throw if
        // no number follows "i:" or "f:".
        VarStore* e = v.getVarAtIndex_WithCreate(i++);
        if (item.rfind(u"s:", 0) == 0) *e << item.substr(2).c_str();
        else if (item.rfind(u"i:", 0) == 0) e->setValueInt(std::stoll(KyWide::toUtf8(item.substr(2))));
        else if (item.rfind(u"f:", 0) == 0) e->setValueFloat(std::stod(KyWide::toUtf8(item.substr(2))));
    }
    return v;
}

VarStore setOf(bool noCase, std::initializer_list<const char16_t*> members)
{
    VarStore v;
    v.setDataTypeAux(noCase ? VarStore::DATATYPE_SET_NOCASE : VarStore::DATATYPE_SET_CASE);
    // Members go through insert, so duplicates under the chosen comparison and empty strings are
    // dropped; the set can be smaller than the list.
    for (const char16_t* m : members) v.insert(StrStore(m));
    return v;
}

}  // namespace

// ---- elements by index and key ----

TEST(VarStoreArrays, IndexCreatesEmptySlotsBelow)
{
    VarStore v;
    EXPECT_EQ(v.getVarAtIndex_WithCreate(-1), nullptr);
    EXPECT_EQ(v.type, VarStore::DATATYPE_UNDEFINED);   // a negative index changes nothing
    // Asking for index 5 turns the undefined value into an array with nextIndex 5 + 1 = 6. Slots 0
    // to 4 stay null and get no elements of their own.
    VarStore* e = v.getVarAtIndex_WithCreate(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, VarStore::DATATYPE_UNDEFINED);
    ASSERT_TRUE(v.isArray());
    EXPECT_EQ(v.getArray()->nextIndex, 6u);
    for (long long i = 0; i < 5; ++i) EXPECT_EQ(v.getVarAtIndex(i), nullptr) << i;
    EXPECT_EQ(v.getVarAtIndex(5), e);
    EXPECT_EQ(v.getVarAtIndex_WithCreate(5), e);   // an existing element is returned
    EXPECT_EQ(v.getVarAtIndex_WithCreate(2)->type, VarStore::DATATYPE_UNDEFINED);
    EXPECT_EQ(v.getArray()->nextIndex, 6u);        // never lowered
    // Null slots and undefined elements both print as nothing, so six slots show as five commas.
    // The printed form alone cannot tell the two apart.
    EXPECT_EQ(P(v), u"array(, , , , , )");

    // A string value becomes an array; its text object stays.
    VarStore s;
    s << u"text";
    StrStore* t = s.text;
    s.getVarAtIndex_WithCreate(0);
    EXPECT_TRUE(s.isArray());
    EXPECT_EQ(s.text, t);
}

// Each append returns the index it used, which ties the return value to nextIndex through every
// growth of the storage. The second argument of countStringsAux is a start index, so counting from
// 4990 leaves 5000 - 4990 = 10 elements, here in a copy.
TEST(VarStoreArrays, AppendsGrowWithoutLosingElements)
{
    VarStore v;
    StrStore item(u"x");
    for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(v.appendValueToArray(item), i);
    EXPECT_EQ(v.getArray()->nextIndex, 5000u);
    EXPECT_EQ(v.countStringsAux(item, 0, true), 5000u);
    VarStore copy = v;
    EXPECT_EQ(copy.countStringsAux(item, 4990, true), 10u);
}

TEST(VarStoreArrays, KeysShareTheIndexSequence)
{
    VarStore v;
    // The return value is the element's text object. A length of 0 means the key runs to its
    // terminator.
    StrStore* tb = v.setValue_WithKey(u"B", u"b", 0);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(txt(tb), u"B");
    v.setValue_WithKey(u"A", u"a", 0);
    VarStore::ArrayData& a = *v.getArray();
    // Starts at a value that no look-up here can give, so the checks below prove that the index
    // was really written.
    size_t index = 99;
    ASSERT_TRUE(a.getArrayIndex(&index, u"b", 0));
    EXPECT_EQ(index, 0u);
    ASSERT_TRUE(a.getArrayIndex(&index, StrStore(u"a")));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(a.getArrayIndex(&index, u"A", 0));   // keys are case-sensitive
    EXPECT_FALSE(a.getArrayIndex(nullptr, u"ab", 0));
    EXPECT_TRUE(a.getArrayIndex(nullptr, u"ab", 1));  // a length takes the first characters

    EXPECT_EQ(v.appendValueToArray(StrStore(u"C")), 2u);
    EXPECT_EQ(txt(a.getArrayKey(0)), u"b");
    EXPECT_EQ(txt(a.getArrayKey(1)), u"a");
    EXPECT_EQ(a.getArrayKey(2), nullptr);             // appended: no key
    // keys->at takes a position in the key list, while counter holds the index of the element that
    // the key belongs to. They agree here only because both keys were made before any plain
    // element.
    EXPECT_EQ(a.keys->at(0)->counter, 0u);
    EXPECT_EQ(a.keys->at(1)->counter, 1u);

    // An existing key keeps its element; a new key takes nextIndex.
    v.setValue_WithKey(u"B2", u"b", 0);
    EXPECT_EQ(P(v), u"array(\"B2\", \"A\", \"C\")");
    // Indexes 0 to 2 are taken by "b", "a" and the appended "C", so the new key gets 3. Its
    // element exists at once but stays undefined until a value is set.
    EXPECT_EQ(a.getArrayIndex_WithCreate(u"new", 0), 3u);
    EXPECT_EQ(v.getVarAtIndex(3)->type, VarStore::DATATYPE_UNDEFINED);
    EXPECT_EQ(a.nextIndex, 4u);
    EXPECT_EQ(v.getVarWithKey(u"a"), v.getVarAtIndex(1));
    EXPECT_EQ(v.getVarWithKey(u"zz"), nullptr);

    // A null key is reported by an exception and not by a return value. FAIL leaves the test if
    // the call returns normally.
    try {
        a.getArrayIndex_WithCreate(nullptr, 0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), KyErr::text(KyErr::ValueArrayNullKey));
    }
}

// The two ways in differ on empty keys: setValue_WithKey takes one as it is, while
// getVarAtIndex_WithCreate_WithKey returns null unless KeyEmptyAllowed is passed.
TEST(VarStoreArrays, EmptyKeys)
{
    VarStore v;
    ASSERT_NE(v.setValue_WithKey(u"e", u"", 0), nullptr);   // valid here
    size_t index = 9;
    EXPECT_TRUE(v.getArray()->getArrayIndex(&index, u"", 0));
    EXPECT_EQ(index, 0u);

    VarStore empty;
    empty << u"";
    VarStore w;
    EXPECT_EQ(w.getVarAtIndex_WithCreate_WithKey(empty, 0), nullptr);
    // The refusal comes before any change: the target has not become an array.
    EXPECT_EQ(w.type, VarStore::DATATYPE_UNDEFINED);
    VarStore* e = w.getVarAtIndex_WithCreate_WithKey(empty, VarStore::KeyEmptyAllowed);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(w.getVarAtIndex_WithCreate_WithKey(empty, VarStore::KeyEmptyAllowed), e);

    VarStore number;
    number.setValueInt(1);
    EXPECT_EQ(w.getVarAtIndex_WithCreate_WithKey(number, VarStore::KeyEmptyAllowed), nullptr);  // keys are strings

    VarStore key;
    key << u"k";
    VarStore* k1 = w.getVarAtIndex_WithCreate_WithKey(key, 0);
    // The empty key already holds index 0, so "k" lands at 1.
    EXPECT_EQ(w.getVarAtIndex(1), k1);
    // A value used as its own key: it becomes the array and keeps the key text.
    key.getVarAtIndex_WithCreate_WithKey(key, 0)->setValueInt(7);
    EXPECT_EQ(txt(key.getArray()->getArrayKey(0)), u"k");
}

TEST(VarStoreArrays, DeepCopyKeepsSlotsKeysAndCounters)
{
    VarStore v;
    v.setValue_WithKey(u"1", u"one", 0);
    // Index 0 belongs to the key "one", so creating index 4 leaves 1 to 3 null and moves nextIndex
    // to 5. The copy must reproduce those gaps as well as the elements.
    v.getVarAtIndex_WithCreate(4)->setValueInt(4);
    VarStore::ArrayData copy;
    copy = *v.getArray();
    EXPECT_EQ(copy.nextIndex, 5u);
    EXPECT_EQ(copy.values.at(2), nullptr);
    ASSERT_NE(copy.keys, nullptr);
    EXPECT_EQ(txt(copy.getArrayKey(0)), u"one");
    // Different addresses show that the element itself was duplicated; sharing it would let a
    // change in one array reach the other.
    EXPECT_NE(copy.values.at(0), v.getVarAtIndex(0));
    // The copy's keys are replaced on a second copy, not added.
    VarStore plain;
    plain.getVarAtIndex_WithCreate(0);
    copy = *plain.getArray();
    EXPECT_EQ(copy.keys, nullptr);
    EXPECT_EQ(copy.nextIndex, 1u);
}

// Past a few keys look-ups go through a hash index: every key is still found by its exact text,
// in copies too, the keys keep the order they were made in, and keys and plain indexes still share
// one sequence.
TEST(VarStoreArrays, ManyKeysAreFoundByTheirExactTextInCopiesToo)
{
    const auto keyText = [](int i) { return u"key" + KyWide::fromUtf8(std::to_string(i)); };
    const auto valueText = [](const VarStore* e) { return e ? txt(e->text) : u"<absent>"; };
    constexpr int Keys = 3000;
    VarStore v;
    std::vector<size_t> indexOf;
    // Key i ends up at index i + i / 10 + 1: plain 0, key0 at 1, key9 at 10, plain 11, key10 at
    // 12. A look-up that mixed up key position and element index would fail from the first key on.
    for (int i = 0; i < Keys; ++i) {
        // Every tenth index is a plain one, so the keys' indexes have gaps.
        if (i % 10 == 0) v.getVarAtIndex_WithCreate(static_cast<long long>(v.isArray() ? v.getArray()->nextIndex : 0));
        const std::u16string k = keyText(i);
        v.setValue_WithKey(k.c_str(), k.c_str(), 0);
        // A new key takes nextIndex and raises it by one, so the index just given is one less than
        // the present value.
        indexOf.push_back(static_cast<size_t>(v.getArray()->nextIndex - 1));
    }
    // Keys that differ only in case, by their length, or are empty are keys of their own.
    v.setValue_WithKey(u"upper", u"KEY7", 0);
    v.setValue_WithKey(u"empty", u"", 0);
    // The explicit length is needed to carry the embedded null character; with 0 the key would end
    // at "k".
    v.setValue_WithKey(u"nul", u"k\0y", 3);

    // The copy is made before either side gets its last key, so both hold 3000 + 3 + 1 keys and
    // neither may see the other's addition.
    VarStore copy = v;
    copy.setValue_WithKey(u"copy only", u"extra", 0);
    v.setValue_WithKey(u"first only", u"mine", 0);

    for (const VarStore* array : {&v, &copy}) {
        const VarStore::ArrayData& a = *array->getArray();
        ASSERT_EQ(a.keys->size(), static_cast<size_t>(Keys + 4));
        for (int i = 0; i < Keys; ++i) {
            const std::u16string k = keyText(i);
            size_t index = 0;
            ASSERT_TRUE(a.getArrayIndex(&index, k.c_str(), 0)) << i;
            EXPECT_EQ(index, indexOf[static_cast<size_t>(i)]);
            EXPECT_EQ(valueText(array->getVarAtIndex(static_cast<long long>(index))), k);
            EXPECT_EQ(txt(a.getArrayKey(index)), k);
            EXPECT_EQ(txt(a.keys->at(static_cast<size_t>(i))), k);   // the order they were made in
        }
        EXPECT_EQ(valueText(array->getVarWithKey(u"KEY7")), u"upper");
        EXPECT_EQ(valueText(array->getVarWithKey(u"key7")), u"key7");
        EXPECT_EQ(array->getVarWithKey(u"Key7"), nullptr);
        EXPECT_EQ(array->getVarWithKey(u"key"), nullptr);
        // Longer than an existing key by one digit: key3000 is not there either, but key300 and
        // key30 are, so a match on a prefix would show up here.
        EXPECT_EQ(array->getVarWithKey(u"key30000"), nullptr);
        size_t index = 0;
        ASSERT_TRUE(a.getArrayIndex(&index, u"", 0));
        EXPECT_EQ(valueText(array->getVarAtIndex(static_cast<long long>(index))), u"empty");
        EXPECT_EQ(valueText(array->getVarWithKey(u"k\0y", 3)), u"nul");
        EXPECT_EQ(array->getVarWithKey(u"k\0z", 3), nullptr);
        EXPECT_TRUE(a.getArrayIndex(nullptr, u"key12", 4));   // the first four characters: key1
        // Plain indexes have no key.
        EXPECT_EQ(a.getArrayKey(0), nullptr);
        // nextIndex is one past the last element, and asking for its key gives null.
        EXPECT_EQ(a.getArrayKey(static_cast<size_t>(a.nextIndex)), nullptr);
    }
    EXPECT_EQ(valueText(copy.getVarWithKey(u"extra")), u"copy only");
    EXPECT_EQ(copy.getVarWithKey(u"mine"), nullptr);
    EXPECT_EQ(valueText(v.getVarWithKey(u"mine")), u"first only");
    EXPECT_EQ(v.getVarWithKey(u"extra"), nullptr);

    // An existing key keeps its element however many keys there are.
    const size_t before = static_cast<size_t>(v.getArray()->nextIndex);
    // The WithCreate form finds the key first and must leave nextIndex alone; creating a second
    // element would return 3303 or so instead of the recorded index.
    EXPECT_EQ(v.getArray()->getArrayIndex_WithCreate(u"key2999", 0), indexOf.back());
    EXPECT_EQ(v.getArray()->nextIndex, before);
    // A copy over an array with many keys replaces its keys.
    copy = arrayOf({u"s:x"});
    EXPECT_EQ(copy.getArray()->keys, nullptr);
    EXPECT_EQ(copy.getVarWithKey(u"key7"), nullptr);
}

// ---- sets ----

TEST(VarStoreArrays, SetMembership)
{
    VarStore no = setOf(true, {u"Abc"});
    no.insert(StrStore(u"ABC"));
    EXPECT_EQ(no.payload.set->size(), 1u);
    VarStore cs = setOf(false, {u"Abc"});
    cs.insert(StrStore(u"ABC"));
    EXPECT_EQ(cs.payload.set->size(), 2u);
    cs.insert(StrStore(u""));
    // An empty string is never a member, so the size stays at 2.
    EXPECT_EQ(cs.payload.set->size(), 2u);

    // Case folding beyond ASCII.
    VarStore uni = setOf(true, {u"\u00C4rger"});
    EXPECT_TRUE(uni.hasValueAux(u"\u00E4RGER"));
    uni.insert(StrStore(u"\u00E4rger"));
    EXPECT_EQ(uni.payload.set->size(), 1u);

    EXPECT_TRUE(no.hasValueAux(u"aBC"));
    EXPECT_FALSE(cs.hasValueAux(u"aBC"));
    EXPECT_FALSE(cs.hasValueAux(nullptr));
    EXPECT_FALSE(cs.hasValueAux(u""));

    // Order: ordinal, folded for the case-insensitive kind.
    VarStore order = setOf(false, {u"b", u"a", u"B", u"c"});
    // Ordinal order puts "B" (0x42) before "a" (0x61). The folded set below compares letters
    // without case, so "C" comes after "b" yet keeps its own spelling.
    EXPECT_EQ(P(order), u"set_case(\"B\", \"a\", \"b\", \"c\")");
    VarStore folded = setOf(true, {u"b", u"a", u"C"});
    EXPECT_EQ(P(folded), u"set_nocase(\"a\", \"b\", \"C\")");

    // insert does nothing on other values.
    VarStore s;
    s << u"x";
    s.insert(StrStore(u"y"));
    EXPECT_EQ(txt(s.text), u"x");
}

// insert_Move hands over the text object only when the set accepts it. On a duplicate, an empty
// string or a target that is not a set, the source keeps both its type and its text, so the caller
// still owns it.
TEST(VarStoreArrays, InsertMove)
{
    VarStore set = setOf(true, {u"Dup"});
    VarStore dup;
    dup << u"DUP";
    set.insert_Move(dup);
    EXPECT_EQ(txt(dup.text), u"DUP");   // untouched
    EXPECT_TRUE(dup.isString());

    VarStore fresh;
    fresh << u"new";
    StrStore* t = fresh.text;
    set.insert_Move(fresh);
    EXPECT_EQ(fresh.type, VarStore::DATATYPE_UNDEFINED);
    EXPECT_EQ(fresh.text, nullptr);
    // "new" sorts after "Dup", so it is the last member; comparing pointers shows that no copy was
    // made.
    EXPECT_EQ(*set.payload.set->members.rbegin(), t);   // the text object itself became the member

    VarStore empty;
    empty << u"";
    set.insert_Move(empty);
    EXPECT_TRUE(empty.isString());
    VarStore notSet;
    VarStore s;
    s << u"x";
    notSet.insert_Move(s);
    EXPECT_TRUE(s.isString());
}

TEST(VarStoreArrays, Merging)
{
    VarStore u;
    VarStore five;
    five.setValueInt(5);
    // An undefined left side becomes a string and takes the number's text form.
    u << five;
    EXPECT_TRUE(u.isString());
    EXPECT_EQ(txt(u.text), u"5");
    VarStore f;
    f.setValueFloat(0.5);
    u << f;
    // Text is joined, not added: "5" followed by "0.500000", a float's form with six decimals.
    EXPECT_EQ(txt(u.text), u"50.500000");
    u << arrayOf({u"s:x"});   // no text form: nothing
    EXPECT_EQ(txt(u.text), u"50.500000");
    // Source and target are the same text object here, and the result must be the old text exactly
    // twice.
    u << u;
    EXPECT_EQ(txt(u.text), u"50.50000050.500000");

    // An undefined value with an old text starts from an empty string.
    VarStore old;
    old.setValueInt(99);
    // Asking for the string form leaves a text behind that outlives reset. If it were kept as a
    // prefix, the result would be "99y".
    old.getValueString2();
    old.reset();
    VarStore y;
    y << u"y";
    old << y;
    EXPECT_EQ(txt(old.text), u"y");

    VarStore undefinedLeft;
    undefinedLeft << arrayOf({u"s:x"});
    EXPECT_EQ(undefinedLeft.type, VarStore::DATATYPE_UNDEFINED);
    VarStore takesKind;
    takesKind << setOf(true, {u"m"});
    EXPECT_EQ(takesKind.type, VarStore::DATATYPE_SET_NOCASE);
    EXPECT_EQ(takesKind.payload.set->size(), 0u);   // a set adds nothing

    VarStore set = setOf(false, {u"a"});
    // Only non-empty string elements are merged. "a" is already there, "b" and "c" go in, the
    // integer, the empty string and the empty slot are passed over, and the second "b" is a
    // duplicate.
    set << arrayOf({u"s:a", u"s:b", u"i:3", u"s:", u"-", u"s:c", u"s:b"});
    EXPECT_EQ(P(set), u"set_case(\"a\", \"b\", \"c\")");
    set << setOf(false, {u"z"});
    EXPECT_EQ(set.payload.set->size(), 3u);

    VarStore arr = arrayOf({u"s:a"});
    arr << y;
    // A string merged into an array is not appended.
    EXPECT_EQ(P(arr), u"array(\"a\")");
}

// ---- searching and counting ----

TEST(VarStoreArrays, SearchingAndCounting)
{
    // Indexes: "Apple" 0, 5 at 1, 1.5 at 2, an empty slot at 3, "apple" 4, "pear" 5. The set put
    // at 6 is an element with no text to match, so searches must step over it as well as over the
    // null slot.
    VarStore v = arrayOf({u"s:Apple", u"i:5", u"f:1.5", u"-", u"s:apple", u"s:pear"});
    v.getVarAtIndex_WithCreate(6)->setDataTypeAux(VarStore::DATATYPE_SET_CASE);
    const StrStore apple(u"apple");
    EXPECT_EQ(v.getIndexOf_WithStartIndex(apple, 0, true), 4);
    EXPECT_EQ(v.getIndexOf_WithStartIndex(apple, 0, false), 0);
    EXPECT_EQ(v.getIndexOf_WithStartIndex(apple, 1, false), 4);
    EXPECT_EQ(v.getIndexOf_WithStartIndex(apple, 5, false), -1);
    EXPECT_EQ(v.getIndexOf_WithStartIndex(u"APPLE", 0, false), 0);
    EXPECT_EQ(v.getIndexOf_WithStartIndex(u"APPLE", 0, true), -1);
    EXPECT_EQ(v.getIndexOf_WithStartIndex(u"5", 0, true), 1);          // an integer's text form
    EXPECT_EQ(v.getIndexOf_WithStartIndex(u"1.500000", 0, true), 2);   // a float's
    EXPECT_EQ(v.getIndexOf_WithStartIndex(u"1.5", 0, true), -1);
    EXPECT_EQ(v.getIndexOf_WithStartIndex(static_cast<const char16_t*>(nullptr), 0, true), -1);
    EXPECT_EQ(v.getIndexOf_WithStartIndex(u"", 0, true), -1);
    EXPECT_EQ(v.countStringsAux(apple, 0, false), 2u);
    EXPECT_EQ(v.countStringsAux(apple, 0, true), 1u);
    EXPECT_EQ(v.countStringsNoCase(apple), 2u);

    EXPECT_TRUE(v.hasValue(&apple, true));
    const StrStore upper(u"APPLE");
    EXPECT_FALSE(v.hasValue(&upper, true));
    EXPECT_TRUE(v.hasValue(&upper, false));
    // The cast selects the single-string overload; a bare nullptr would fit the list overload too.
    EXPECT_FALSE(v.hasValue(static_cast<const StrStore*>(nullptr), true));
    // A list is a plain pointer with no count, so the empty string at its end is what stops the
    // search. Leaving it out would read past the array.
    const char16_t* list[] = {u"kiwi", u"PEAR", u""};
    EXPECT_TRUE(v.hasValue(list, false));
    EXPECT_FALSE(v.hasValue(list, true));
    const char16_t* stopsAtEmpty[] = {u"kiwi", u"", u"pear", u""};
    EXPECT_FALSE(v.hasValue(stopsAtEmpty, true));

    // A string value contains nothing, even its own text.
    VarStore s;
    s << u"apple";
    EXPECT_FALSE(s.hasValue(&apple, true));
    EXPECT_FALSE(s.hasValue(list, false));
    EXPECT_EQ(s.getIndexOf_WithStartIndex(apple, 0, true), -1);
    // Counting differs from hasValue here: a string value counts its own text as one match.
    EXPECT_EQ(s.countStringsNoCase(upper), 1u);

    // Sets answer by their own comparison, whatever the flag says.
    VarStore cs = setOf(false, {u"apple"});
    EXPECT_FALSE(cs.hasValue(&upper, false));
    EXPECT_TRUE(setOf(true, {u"apple"}).hasValue(&upper, true));
    EXPECT_EQ(cs.countStringsNoCase(upper), 0u);
    EXPECT_EQ(setOf(true, {u"apple"}).countStringsNoCase(upper), 1u);
    const StrStore empty(u"");
    EXPECT_FALSE(cs.hasValue(&empty, true));
    const char16_t* setList[] = {u"x", u"apple", u""};
    EXPECT_TRUE(cs.hasValue(setList, true));
}

// ---- splitting ----

TEST(VarStoreArrays, Split)
{
    struct Case {
        const char16_t* text;
        const char16_t* separator;
        const char16_t* printed;
    };
    // A text with n occurrences of the separator gives n + 1 elements, so empty pieces are kept.
    // "a--b----c" has separators at 1, 4 and 6 and gives four elements. In "aaa" the match at 0
    // uses up two characters and the search goes on at 2, leaving "a". An empty separator gives an
    // array with no elements.
    const Case cases[] = {
        {u"a,b", u",", u"array(\"a\", \"b\")"},
        {u"a,b,", u",", u"array(\"a\", \"b\", \"\")"},
        {u",a", u",", u"array(\"\", \"a\")"},
        {u"", u",", u"array(\"\")"},
        {u"abc", u",", u"array(\"abc\")"},
        {u"a--b----c", u"--", u"array(\"a\", \"b\", \"\", \"c\")"},
        {u"aaa", u"aa", u"array(\"\", \"a\")"},   // occurrences do not overlap
        {u"aXbxc", u"x", u"array(\"aXb\", \"c\")"},   // case-sensitive
        {u"a,b", u"", u"array()"},
    };
    for (const Case& c : cases) {
        VarStore out;
        // Begins as an integer so that split has to replace the old type.
        out.setValueInt(3);
        VarStore::split(out, StrStore(c.text), StrStore(c.separator));
        ASSERT_TRUE(out.isArray());
        EXPECT_EQ(out.getArray()->keys, nullptr);
        EXPECT_EQ(P(out), c.printed) << testing::PrintToString(std::u16string(c.text));
    }
    // A value split into itself: its own text is the input.
    VarStore self;
    self << u"x;y";
    // The input belongs to the value being overwritten, so it must still be readable while the
    // array is built.
    VarStore::split(self, *self.text, StrStore(u";"));
    EXPECT_EQ(P(self), u"array(\"x\", \"y\")");
    VarStore keyed;
    keyed.setValue_WithKey(u"v", u"k", 0);
    VarStore::split(keyed, StrStore(u"1 2"), StrStore(u" "));
    EXPECT_EQ(keyed.getArray()->keys, nullptr);
    // Old elements are dropped along with their keys and numbering restarts at 0; otherwise
    // nextIndex would be 3.
    EXPECT_EQ(keyed.getArray()->nextIndex, 2u);
}

// ---- trimming ----

TEST(VarStoreArrays, TrimAndArrayOp)
{
    VarStore v = arrayOf({u"s: \t a \n", u"s:\v b\v", u"i:1"});
    // Index 3 becomes an array inside the array, to show that trimming goes down into nested
    // arrays. The integer at 2 must come through unchanged.
    VarStore* inner = v.getVarAtIndex_WithCreate(3);
    *inner->getVarAtIndex_WithCreate(0) << u"  c  ";
    VarStore html = v;
    html.arrayOp(2);   // HTML white space only: U+000B stays
    EXPECT_EQ(P(html), u"array(\"a\", \"\v b\v\", 1, array(\"c\"))");
    VarStore plain = v;
    plain.arrayOp(1);
    EXPECT_EQ(P(plain), u"array(\"a\", \"b\", 1, array(\"c\"))");
    VarStore other = v;
    other.arrayOp(3);
    // An operation number other than 1 or 2 leaves the array as it was.
    EXPECT_EQ(P(other), P(v));
    VarStore s;
    s << u"  x  ";
    s.arrayOp(2);
    EXPECT_EQ(txt(s.text), u"  x  ");   // not an array
    s.trim();
    EXPECT_EQ(txt(s.text), u"x");
}

// ---- listing ----

TEST(VarStoreArrays, GetAsList)
{
    struct Case {
        std::vector<std::u16string> items;
        unsigned flags;
        const char16_t* expected;
    };
    // As the cases show, the flags combine bits: 0x01 drops the quotes, 0x02 skips the first item,
    // 0x04 puts "and" and 0x10 "or" before the last, and 0x20 escapes. The comma before "and"
    // appears from three items on. An integer is not listed but its place still counts: x, 5, y
    // gives "x, and y", and with the integer last the text ends after a separator.
    const Case cases[] = {
        {{u"s:a", u"s:b", u"s:c"}, 0x05, u"a, b, and c"},
        {{u"s:a", u"s:b"}, 0x05, u"a and b"},
        {{u"s:a"}, 0x05, u"a"},
        {{u"s:a", u"s:b", u"s:c"}, 0x11, u"a, b, or c"},
        {{u"s:a", u"s:b"}, 0x11, u"a or b"},
        {{u"s:a", u"s:b"}, 0x15, u"a and b"},   // "and" wins
        {{u"s:a", u"s:b"}, 0x00, u"\"a\", \"b\""},
        {{u"s:a", u"s:b"}, 0x04, u"\"a\" and \"b\""},
        {{u"s:x", u"i:5", u"s:y"}, 0x05, u"x, and y"},
        {{u"s:x", u"s:y", u"i:5"}, 0x05, u"x, y, "},
        {{u"s:skip", u"s:a", u"s:b"}, 0x07, u"a and b"},
        {{u"s:skip"}, 0x07, u""},
        {{u"-", u"s:a"}, 0x01, u"a"},
        {{u"s:q\"t\tb\\"}, 0x20, u"\"q\\\"t\\tb\\\\\""},
        {{u"s:q\"t"}, 0x01, u"q\"t"},
        {{}, 0x05, u""},
    };
    for (const Case& c : cases) {
        const VarStore v = arrayOf(c.items);
        // Existing text shows the difference between the two modes: it must vanish here and stay
        // in front once 0x08 is added below.
        StrStore out(u"old");
        v.getAsList(out, c.flags);
        EXPECT_EQ(txt(&out), c.expected) << "flags " << c.flags << " items " << c.items.size();
        StrStore appended(u"old:");
        v.getAsList(appended, c.flags | 0x08);
        EXPECT_EQ(txt(&appended), u"old:" + std::u16string(c.expected));
    }
    StrStore out(u"old");
    setOf(true, {u"b", u"A", u"c"}).getAsList(out, VarStore::ListNoQuotes | VarStore::ListAndBeforeLast);
    EXPECT_EQ(txt(&out), u"A, b, and c");
    VarStore s;
    s << u"x";
    s.getAsList(out, 0);
    // A value that is neither array nor set yields an empty list, and the text from the call
    // before is cleared.
    EXPECT_EQ(txt(&out), u"");

    // The list written into one of its own items.
    VarStore v = arrayOf({u"s:a", u"s:b"});
    // The output is item 0's own text, "a". The list "a, b" has to be formed from the items as
    // they were before the append, giving "a" + "a, b".
    v.getAsList(*v.getVarAtIndex(0)->text, VarStore::ListNoQuotes | VarStore::ListAppend);
    EXPECT_EQ(txt(v.getVarAtIndex(0)->text), u"aa, b");
}
