// The symbol table: buckets, the look-up cache, handles and whole-table operations.
#include <gtest/gtest.h>

#include <string>

#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyWide.h"
#include "SymbolValueStoreW.h"

namespace {

// Reads exactly length units, so the result doesn't depend on a terminator. A null entry becomes
// "(null)", so a failed look-up shows as a readable mismatch instead of a crash.
std::u16string nameOf(const VariableStoreWithName* v)
{
    return v ? std::u16string(v->name.c_str(), v->name.length) : u"(null)";
}

// Same idea for string values: a missing text gives "(null)", which keeps it distinct from an
// existing but empty text.
std::u16string textOf(const StrStore* s)
{
    return s ? std::u16string(s->c_str(), s->length) : u"(null)";
}

// A generated name that is not `avoid` and falls in `slot` of the cache.
std::u16string nameInSlot(size_t slot, const std::u16string& avoid)
{
    // The loop has no upper bound. It ends when one of v0, v1, v2 and so on lands in the wanted
    // slot, so a change to getCacheSlot that never yields that slot for such names would hang the
    // tests.
    for (int i = 0;; ++i) {
        std::u16string name = u"v" + KyWide::fromAscii(std::to_string(i).c_str());
        if (name != avoid && SymbolValueStoreW::getCacheSlot(name.c_str(), name.size()) == slot) return name;
    }
}

}  // namespace

// Only ASCII letters choose their own bucket, whatever their case. Digits, underscore, accented
// letters and the empty name share bucket 25 with the names in z.
TEST(SymbolValueStoreW, NamesGoToTheBucketOfTheirFirstLetter)
{
    struct Case {
        const char16_t* name;
        long long bucket;
    };
    const Case cases[] = {{u"Apple", 0}, {u"apple", 0}, {u"_x", 25}, {u"zeta", 25}, {u"Zed", 25},
                          {u"7up", 25},  {u"", 25},     {u"b", 1},   {u"\u00e9t\u00e9", 25}};
    SymbolValueStoreW table;
    // All names go in before any look-up, so the counts at the end cover the complete table.
    for (const Case& c : cases)
        table.getVar_WithCreate(c.name);
    for (const Case& c : cases) {
        long long bucket = -1, index = -1;
        EXPECT_TRUE(table.getSymbolNameIndex(c.name, bucket, index)) << KyWide::toUtf8(c.name);
        EXPECT_EQ(bucket, c.bucket) << KyWide::toUtf8(c.name);
    }
    // The six are _x, zeta, Zed, 7up, the empty name and the accented one. Bucket 0 holds Apple
    // and apple as two entries.
    EXPECT_EQ(table.buckets[25].inarray, 6u);
    EXPECT_EQ(table.buckets[0].inarray, 2u);
}

TEST(SymbolValueStoreW, BucketsStaySortedByCodeUnit)
{
    SymbolValueStoreW table;
    for (const char16_t* name : {u"beta", u"b", u"Bob", u"bat", u"count", u"Count"})
        table.getVar_WithCreate(name);
    // Bucket 1 takes the four names in b; count and Count go to bucket 2.
    const auto& bucket = table.buckets[1];
    ASSERT_EQ(bucket.inarray, 4u);
    // Upper case sorts first because B is 0x42 and b is 0x62. A name that is a prefix of another
    // comes before it, so b precedes bat and beta.
    EXPECT_EQ(nameOf(bucket.at(0)), u"Bob");
    EXPECT_EQ(nameOf(bucket.at(1)), u"b");
    EXPECT_EQ(nameOf(bucket.at(2)), u"bat");
    EXPECT_EQ(nameOf(bucket.at(3)), u"beta");

    // Names are case-sensitive: two variables.
    VariableStoreWithName* upper = table.getVar(u"Count");
    VariableStoreWithName* lower = table.getVar(u"count");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, lower);
    // COUNT falls in the same bucket as the two stored spellings, so the null result comes from
    // comparing the name, not from an empty bucket.
    EXPECT_EQ(table.getVar(u"COUNT"), nullptr);
}

TEST(SymbolValueStoreW, LookUpsByLengthAndByStringObject)
{
    SymbolValueStoreW table;
    // The length cuts the name: only the first 5 units of countdown are stored, so the full word
    // is not found later.
    VariableStoreWithName* count = table.getVar_WithCreate(u"countdown", 5);
    EXPECT_EQ(nameOf(count), u"count");
    EXPECT_EQ(table.getVar(u"count"), count);
    // The text goes on behind the name, so the look-up must stop at the given length and not at
    // the terminator. This lets a name be looked up in place within a longer text.
    EXPECT_EQ(table.getVar(u"count = 1", 5), count);
    EXPECT_EQ(table.getVar(u"countdown"), nullptr);

    KyStuff::String name;
    name.setString(u"a_rather_long_variable_name");   // beyond the inline area
    VariableStoreWithName* longName = table.getVar_WithCreate(name);
    EXPECT_EQ(nameOf(longName), u"a_rather_long_variable_name");
    EXPECT_EQ(table.getVar(&name), longName);
    // The casts pick the overload, since a bare nullptr would fit more than one. A null name finds
    // nothing and does not throw.
    EXPECT_EQ(table.getVar(static_cast<const KyStuff::StringBase*>(nullptr)), nullptr);
    EXPECT_EQ(table.getVar(static_cast<const char16_t*>(nullptr)), nullptr);
}

TEST(SymbolValueStoreW, EmptyNameIsAValidName)
{
    SymbolValueStoreW table;
    // An empty name is a real key, unlike a null one: it gets an entry of its own in bucket 25.
    VariableStoreWithName* empty = table.getVar_WithCreate(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->name.length, 0u);
    EXPECT_EQ(table.buckets[25].inarray, 1u);
    EXPECT_EQ(table.getVar(u""), empty);
    // A String that was never assigned acts as the empty name in both the look-up and the create
    // call, and the latter returns the existing entry instead of adding a second.
    KyStuff::String none;
    EXPECT_EQ(table.getVar(&none), empty);
    EXPECT_EQ(table.getVar_WithCreate(none), empty);
}

TEST(SymbolValueStoreW, NullNameThrowsOnlyWhenCreating)
{
    SymbolValueStoreW table;
    try {
        table.getVar_WithCreate(static_cast<const char16_t*>(nullptr));
        // Reached only if the call above returns normally; without it a missing exception would
        // let the test pass.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), KyErr::text(KyErr::SymbolNullName));
    }
    long long bucket = 0, index = 0;
    EXPECT_FALSE(table.getSymbolNameIndex(nullptr, bucket, index));
    // The one-argument form has no flag to return, so -1 stands for "not found".
    EXPECT_EQ(table.getSymbolNameIndex(nullptr), -1);
    EXPECT_TRUE(table.hasNoValue(static_cast<const char16_t*>(nullptr)));
    // There is no result to check here: the test passes as long as the call returns without
    // throwing.
    table.deleteSymbol(nullptr);
}

// A cache slot holds one entry, so two names with the same slot keep displacing each other. A hit
// must therefore compare the name and, if it differs, go on to the bucket search.
TEST(SymbolValueStoreW, NamesSharingACacheSlotAreBothFound)
{
    SymbolValueStoreW table;
    const std::u16string first = u"v0";
    const size_t slot = SymbolValueStoreW::getCacheSlot(first.c_str(), first.size());
    const std::u16string second = nameInSlot(slot, first);
    VariableStoreWithName* a = table.getVar_WithCreate(first.c_str());
    VariableStoreWithName* b = table.getVar_WithCreate(second.c_str());
    ASSERT_NE(a, b);
    // Alternating the names makes the look-ups after the first find the other entry in the slot.
    // Each must return its own variable and leave it in the slot.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(table.getVar(first.c_str()), a);
        EXPECT_EQ(table.cache[slot], a);
        EXPECT_EQ(table.getVar(second.c_str()), b);
        EXPECT_EQ(table.cache[slot], b);
    }
}

TEST(SymbolValueStoreW, MissDoesNotDisturbTheCache)
{
    SymbolValueStoreW table;
    const std::u16string present = u"v0";
    const size_t slot = SymbolValueStoreW::getCacheSlot(present.c_str(), present.size());
    VariableStoreWithName* entry = table.getVar_WithCreate(present.c_str());
    // The missing name is picked to share the slot of v0, so the look-up meets a cached entry with
    // the wrong name.
    const std::u16string missing = nameInSlot(slot, present);
    EXPECT_EQ(table.getVar(missing.c_str()), nullptr);
    // Creating v0 put it in the slot, and a failed search must neither clear nor replace it.
    EXPECT_EQ(table.cache[slot], entry);
}

TEST(SymbolValueStoreW, DeleteAndReset)
{
    SymbolValueStoreW table;
    table.getVar_WithCreate(u"alpha")->setValueInt(1);
    table.getVar_WithCreate(u"apple")->setValueInt(2);
    table.getVar_WithCreate(u"axe")->setValueInt(3);
    const size_t slot = SymbolValueStoreW::getCacheSlot(u"apple", 5);
    // Confirms that creation filled the slot; otherwise the null check after the deletion would
    // prove nothing.
    ASSERT_NE(table.cache[slot], nullptr);

    table.deleteSymbol(u"apple");
    // The slot must be emptied along with the bucket entry, or the next look-up would still hand
    // out the deleted variable.
    EXPECT_EQ(table.cache[slot], nullptr);
    EXPECT_EQ(table.getVar(u"apple"), nullptr);
    EXPECT_EQ(table.buckets[0].inarray, 2u);
    // The bucket held alpha, apple and axe at 0 to 2. Removing apple closes the gap, so axe is now
    // at 1 and position 2 reads as null.
    EXPECT_EQ(table.buckets[0].at(2), nullptr);
    EXPECT_EQ(table.getVar(u"axe")->payload.i64, 3);
    table.deleteSymbol(u"apple");   // gone already: nothing happens
    EXPECT_EQ(table.buckets[0].inarray, 2u);

    // A name created again after deletion starts undefined; the earlier value 2 must not come
    // back.
    VariableStoreWithName* fresh = table.getVar_WithCreate(u"apple");
    EXPECT_EQ(fresh->type, VarStore::DATATYPE_UNDEFINED);

    table.reset();
    for (const char16_t* name : {u"alpha", u"apple", u"axe"})
        EXPECT_EQ(table.getVar(name), nullptr);
    // Reset has to clear the whole cache as well as the buckets, since a leftover pointer would
    // outlive its entry.
    for (VariableStoreWithName* cached : table.cache)
        EXPECT_EQ(cached, nullptr);
    VariableStoreWithName* again = table.getVar_WithCreate(u"alpha");
    EXPECT_EQ(again->type, VarStore::DATATYPE_UNDEFINED);
}

// Zero numbers, empty text, undefined variables and empty arrays count as having no value. The
// text "0", a single blank and a set without members do count as values.
TEST(SymbolValueStoreW, HasNoValue)
{
    SymbolValueStoreW table;
    table.getVar_WithCreate(u"undef");
    table.getVar_WithCreate(u"zero")->setValueInt(0);
    table.getVar_WithCreate(u"five")->setValueInt(5);
    table.getVar_WithCreate(u"fzero")->setValueFloat(0.0);
    table.getVar_WithCreate(u"empty")->makeAndGetString2();
    table.addValue(u"space", u" ");
    table.addValue(u"digit0", u"0");
    table.getVar_WithCreate(u"arr")->setDataTypeAux(VarStore::DATATYPE_ARRAY);
    // Creates element 0 but assigns nothing to it. The element's existence is enough to make the
    // array count as having a value.
    table.getVar_WithCreate(u"filled")->getVarAtIndex_WithCreate(0);
    table.getVar_WithCreate(u"set")->setDataTypeAux(VarStore::DATATYPE_SET_NOCASE);

    struct Case {
        const char16_t* name;
        bool none;
    };
    const Case cases[] = {{u"missing", true}, {u"undef", true},  {u"zero", true},   {u"fzero", true},
                          {u"empty", true},   {u"arr", true},    {u"five", false},  {u"space", false},
                          {u"digit0", false}, {u"filled", false}, {u"set", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(table.hasNoValue(c.name), c.none) << KyWide::toUtf8(c.name);
        // The StrStore overload must give the same answer as the one taking a plain pointer.
        EXPECT_EQ(table.hasNoValue(StrStore(c.name)), c.none) << KyWide::toUtf8(c.name);
    }
}

TEST(SymbolValueStoreW, AddVarAssignsOrInsertsWithoutCaching)
{
    SymbolValueStoreW table;
    table.getVar_WithCreate(u"x")->setValueInt(1);

    VariableStoreWithName x(u"x");
    x.setValueInt(9);
    // The name exists already, so its value is overwritten: 1 becomes 9.
    table.addVar(x);
    EXPECT_EQ(table.getVar(u"x")->payload.i64, 9);

    VariableStoreWithName y(u"y");
    y.makeAndGetString2()->setString(u"text");
    table.addVar(y);
    // This check must come before the look-up of y, which would fill the slot. It also depends on
    // x using a different slot.
    EXPECT_EQ(table.cache[SymbolValueStoreW::getCacheSlot(u"y", 1)], nullptr);
    VariableStoreWithName* stored = table.getVar(u"y");
    ASSERT_NE(stored, nullptr);
    // The table keeps its own copy, so the local y can go out of scope without affecting the
    // stored entry.
    EXPECT_NE(stored, &y);
    EXPECT_EQ(textOf(stored->text), u"text");

    table.addValue(u"y", u"replaced");
    EXPECT_EQ(textOf(table.getVar(u"y")->text), u"replaced");
    // Assigning empty text leaves a string of length zero; it does not turn the variable back to
    // undefined.
    table.addValue(u"y", u"");
    EXPECT_EQ(table.getVar(u"y")->type, VarStore::DATATYPE_STRING);
    EXPECT_EQ(textOf(table.getVar(u"y")->text), u"");
}

TEST(SymbolValueStoreW, AssignmentCopiesDeeplyAndMergeAddsEntries)
{
    SymbolValueStoreW original;
    original.getVar_WithCreate(u"n")->setValueInt(1);
    original.getVar_WithCreate(u"list")->appendValueToArray(StrStore(u"a"));
    original.addValue(u"s", u"text");

    SymbolValueStoreW copy;
    copy.getVar_WithCreate(u"other");
    // Assignment replaces the whole content, so the entry "other" disappears instead of being
    // merged.
    copy = original;
    EXPECT_EQ(copy.getVar(u"other"), nullptr);
    EXPECT_NE(copy.getVar(u"n"), original.getVar(u"n"));
    copy.getVar(u"n")->setValueInt(2);
    // Appending to the copy's list must leave the original with one element, which shows that
    // arrays are duplicated and not shared.
    copy.getVar(u"list")->appendValueToArray(StrStore(u"b"));
    EXPECT_EQ(original.getVar(u"n")->payload.i64, 1);
    EXPECT_EQ(original.getVar(u"list")->getArray()->nextIndex, 1u);
    EXPECT_EQ(textOf(copy.getVar(u"s")->text), u"text");

    SymbolValueStoreW merged;
    merged.getVar_WithCreate(u"n")->setValueInt(7);
    merged.getVar_WithCreate(u"keep")->setValueInt(3);
    // Merging overwrites entries of the same name, here n from 7 to 2, adds new ones and keeps
    // those found only in the target.
    merged << copy;
    EXPECT_EQ(merged.getVar(u"n")->payload.i64, 2);
    EXPECT_EQ(merged.getVar(u"keep")->payload.i64, 3);
    EXPECT_EQ(merged.getVar(u"list")->getArray()->nextIndex, 2u);
    // Source and target are the same table here, so the merge must not destroy values before
    // reading them.
    merged << merged;
    EXPECT_EQ(merged.getVar(u"n")->payload.i64, 2);

    const SymbolValueStoreW constructed(merged);
    EXPECT_EQ(constructed.getVar(u"keep")->payload.i64, 3);
}

TEST(SymbolValueStoreW, HandlesAddressEntriesAndElements)
{
    SymbolValueStoreW table;
    VariableStoreWithName* arr = table.getVar_WithCreate(u"arr");
    arr->appendValueToArray(StrStore(u"12abc"));
    arr->getVarAtIndex_WithCreate(1)->setValueFloat(-2.7);
    arr->appendValueToArray(StrStore(u"3000000000"));
    // The appended text took slot 2, right behind the highest used slot. Creating slot 4 directly
    // leaves a gap at 3 and raises the array size to 5.
    arr->getVarAtIndex_WithCreate(4)->setValueInt(42);   // slot 3 stays empty
    table.getVar_WithCreate(u"num")->setValueInt(-5);
    table.getVar_WithCreate(u"nothing");

    const long long h = table.getSymbolNameIndex(u"arr");
    // A handle is the bucket shifted left by 24 bits, plus the position in that bucket. For num
    // this is bucket 13, position 1, because nothing sorts before it.
    EXPECT_EQ(h, 0LL << 24 | 0);
    const long long num = table.getSymbolNameIndex(u"num");
    EXPECT_EQ(num, 13LL << 24 | 1);
    const long long nothing = table.getSymbolNameIndex(u"nothing");
    EXPECT_EQ(nothing, 13LL << 24 | 0);
    EXPECT_EQ(table.getSymbolNameIndex(u"none"), -1);

    EXPECT_EQ(table.size(h), 5);
    EXPECT_EQ(table.size(num), 0);
    // 0x1A is 26, one past bucket 25, so the handle is refused with -1. A valid variable that is
    // no array gives 0.
    EXPECT_EQ(table.size(0x1A000000), -1);

    struct Case {
        long long handle;
        unsigned long long element;
        bool ok;
        long long value;
    };
    // Text yields its leading digits (12abc gives 12) and saturates at 32 bits although the output
    // is wider; -2.7 is cut towards zero to -2. A plain variable answers as element 0 only. Empty
    // slots, undefined variables and positions past the end fail.
    const Case cases[] = {
        {h, 0, true, 12},          {h, 1, true, -2},  {h, 2, true, 2147483647}, {h, 3, false, 0},
        {h, 4, true, 42},          {h, 99, false, 0}, {num, 0, true, -5},       {num, 1, false, 0},
        {nothing, 0, false, 0},    {0x1A000000, 0, false, 0},                   {13LL << 24 | 7, 0, false, 0},
        {h | 1LL << 40, 4, true, 42},   // only the low 32 bits are looked at
    };
    for (const Case& c : cases) {
        // A value that no case expects, so the check below proves that a failed read leaves the
        // output untouched.
        long long out = -999;
        EXPECT_EQ(table.getValueInt_WithIndex(out, static_cast<unsigned long long>(c.handle), c.element), c.ok)
            << std::hex << c.handle << " " << c.element;
        EXPECT_EQ(out, c.ok ? c.value : -999) << std::hex << c.handle << " " << c.element;
    }
    int old = 0;
    EXPECT_TRUE(table.getValueInt_WithIndex_Old(old, static_cast<unsigned long long>(h), 4));
    EXPECT_EQ(old, 42);

    EXPECT_EQ(textOf(table.getValue_StringPtr_WithIndex(h, 0)), u"12abc");
    // As text, the float keeps its fraction with six decimals, unlike the integer read, which
    // gives -2.
    EXPECT_EQ(textOf(table.getValue_StringPtr_WithIndex(h, 1)), u"-2.700000");
    EXPECT_EQ(textOf(table.getValue_StringPtr_WithIndex(h, 4)), u"42");
    EXPECT_EQ(table.getValue_StringPtr_WithIndex(h, 3), nullptr);
    EXPECT_EQ(textOf(table.getValue_StringPtr_WithIndex(num, 0)), u"-5");
    EXPECT_EQ(table.getValue_StringPtr_WithIndex(num, 1), nullptr);
    EXPECT_EQ(table.getValue_StringPtr_WithIndex(nothing, 0), nullptr);
    EXPECT_EQ(table.getValue_StringPtr_WithIndex(0x1A000000, 0), nullptr);
}

TEST(SymbolValueStoreW, SetValueWithIndexMakesAnArray)
{
    SymbolValueStoreW table;
    table.addValue(u"s", u"text");
    const long long h = table.getSymbolNameIndex(u"s");
    // Writing an element to a string variable turns it into an array. Setting element 3 makes
    // nextIndex 4, and the variable keeps its place, so the handle stays good.
    table.setValue_WithIndex(h, 3, 7);
    VariableStoreWithName* s = table.getVar(u"s");
    ASSERT_EQ(s->type, VarStore::DATATYPE_ARRAY);
    EXPECT_EQ(s->getArray()->nextIndex, 4u);
    long long out = 0;
    EXPECT_TRUE(table.getValueInt_WithIndex(out, static_cast<unsigned long long>(h), 3));
    EXPECT_EQ(out, 7);
    // Filling a gap below the highest element must not change nextIndex.
    table.setValue_WithIndex(h, 1, 8);
    EXPECT_EQ(s->getArray()->nextIndex, 4u);

    // Converted to unsigned, -1 becomes the largest 64-bit value. It has to be ignored, not taken
    // as a size to grow to.
    table.setValue_WithIndex(h, static_cast<unsigned long long>(-1), 9);   // a negative element
    table.setValue_WithIndex(0x1A000000, 0, 9);
    EXPECT_EQ(s->getArray()->nextIndex, 4u);
}

// A handle stores a position and no name, so inserting a name that sorts earlier in the same
// bucket silently redirects it. Code that holds handles has to fetch them again after such
// changes.
TEST(SymbolValueStoreW, HandleFollowsPositionNotName)
{
    SymbolValueStoreW table;
    table.getVar_WithCreate(u"m")->setValueInt(1);
    const long long h = table.getSymbolNameIndex(u"m");
    table.getVar_WithCreate(u"a")->setValueInt(2);   // another bucket: the handle holds
    long long out = 0;
    ASSERT_TRUE(table.getValueInt_WithIndex(out, static_cast<unsigned long long>(h), 0));
    EXPECT_EQ(out, 1);
    table.getVar_WithCreate(u"ma")->setValueInt(3);   // after "m": the handle holds
    table.getVar_WithCreate(u"M")->setValueInt(4);    // before "m": the handle now addresses "M"
    ASSERT_TRUE(table.getValueInt_WithIndex(out, static_cast<unsigned long long>(h), 0));
    EXPECT_EQ(out, 4);
}

TEST(SymbolValueStoreW, ShrinkToFitReleasesSpareRoom)
{
    SymbolValueStoreW table;
    for (int i = 0; i < 20; ++i)
        table.getVar_WithCreate(KyWide::fromAscii(("k" + std::to_string(i)).c_str()).c_str());
    // The pointer is used again after the shrink, so the entry itself has to stay at its address
    // while its buffers are reallocated.
    VariableStoreWithName* v = table.getVar(u"k1");
    v->makeAndGetString2()->reserve(500);
    v->text->setString(u"abc");
    table.getVar(u"k2")->makeAndGetString2();   // a buffer with no characters
    table.shrink_to_fit();
    // Three characters plus the terminator; the 500 reserved before are given back.
    EXPECT_EQ(v->text->capacity, 4u);
    EXPECT_EQ(textOf(v->text), u"abc");
    EXPECT_LE(table.getVar(u"k2")->text->capacity, 1u);
    EXPECT_EQ(table.buckets[10].allocated, table.buckets[10].inarray);
    EXPECT_EQ(table.getVar(u"k19")->name.length, 3u);
}

// Copying a set variable keeps its name and its set type but not its members, so the copy starts
// as an empty set.
TEST(SymbolValueStoreW, VariableCopiesKeepNameAndValueButNotSets)
{
    VariableStoreWithName original(u"named_variable_beyond_inline");
    original.setDataTypeAux(VarStore::DATATYPE_SET_CASE);
    original.insert(StrStore(u"member"));
    VariableStoreWithName* copy = VariableStoreWithName::copyVariableStoreWithName(&original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(nameOf(copy), u"named_variable_beyond_inline");
    EXPECT_EQ(copy->type, VarStore::DATATYPE_SET_CASE);
    EXPECT_FALSE(copy->hasValueAux(u"member"));
    // The copy is allocated for the caller, who has to delete it.
    delete copy;
    EXPECT_EQ(VariableStoreWithName::copyVariableStoreWithName(nullptr), nullptr);

    // The constructor turns a null name into an empty one, whereas creating a table entry with a
    // null name throws.
    const VariableStoreWithName fromNull(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(fromNull.name.length, 0u);
}
