/*
 * Exercises IntStoreW, a growable array of int, through its public values, count and capacity, so
 * that buffer sizes are checked as well as contents. Lists are built with listOf and compared
 * through contents. The ordered calls take a comparison such as ascending and need a list already
 * sorted by it; without one, the search and delete calls tested here also work on unsorted data.
 * The file tests write several lists to one stream, read them back in the same order, and pin down
 * what a failed load leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "IntStoreW.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

// The searched value comes first, the list element second. Comparing instead of subtracting avoids
// overflow for values far apart.
int ascending(int v, int element)
{
    return v < element ? -1 : (v > element ? 1 : 0);
}

// Built by push_back, so the capacity grows in steps of 4: one to four values give 4. Later
// capacity checks rely on this.
IntStoreW listOf(std::initializer_list<int> values)
{
    IntStoreW list;
    for (int v : values) list.push_back(v);
    return list;
}

// An empty list has a null buffer and a count of 0, which gives an empty range and so an empty
// vector.
std::vector<int> contents(const IntStoreW& list)
{
    return std::vector<int>(list.values, list.values + list.count);
}

std::string intListFixture(const char* name)
{
    return std::string(QM_TEST_DATA) + "/fixtures/intlist-file/" + name;
}

// Rewinding first allows a call straight after writing, since C requires repositioning between
// writes and reads. The stream is left at its end, so it must be rewound before the next reader.
std::vector<unsigned char> fileBytes(FILE* f)
{
    std::rewind(f);
    std::vector<unsigned char> bytes;
    // An int, because EOF has to stay distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

// Gives the message of an Exception, or a marker text if nothing was thrown. Other exception types
// are not caught and fail the test.
std::u16string thrownText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.ToString();
    }
    return u"(nothing thrown)";
}

}  // namespace

TEST(IntStoreW, ConstructionAndCapacities)
{
    // Zero and negative sizes both give a list without a buffer.
    for (long long n : {0LL, -2LL}) {
        IntStoreW empty(n, 5);
        EXPECT_EQ(empty.values, nullptr) << n;
        EXPECT_EQ(empty.count, 0u);
    }
    // Two elements of value 5 in a buffer with room to spare, which lets the copy below show that
    // only the used part is carried over.
    IntStoreW two(2, 5);
    EXPECT_EQ(contents(two), (std::vector<int>{5, 5}));
    EXPECT_EQ(two.capacity, 5u);

    IntStoreW copy(two);
    EXPECT_EQ(copy.capacity, 2u);   // exactly the source's count
    EXPECT_TRUE(copy == two);
    // Braces are needed: with parentheses this line would declare a function.
    IntStoreW emptyCopy{IntStoreW()};
    EXPECT_EQ(emptyCopy.values, nullptr);

    IntStoreW moved(std::move(copy));
    // Reading the moved-from list is intended; it must be empty, with its buffer handed over.
    EXPECT_EQ(copy.values, nullptr);
    EXPECT_EQ(copy.count, 0u);
    EXPECT_EQ(contents(moved), (std::vector<int>{5, 5}));

    IntStoreW target;
    target.move(moved);
    EXPECT_EQ(moved.values, nullptr);
    EXPECT_EQ(contents(target), (std::vector<int>{5, 5}));
    // Moving a list onto itself must not drop its elements.
    target.move(target);
    EXPECT_EQ(target.count, 2u);
}

TEST(IntStoreW, GrowthIsExact)
{
    IntStoreW list;
    list.push_back(1);
    EXPECT_EQ(list.capacity, 4u);   // count + 4 when full
    for (int i = 2; i <= 4; ++i) list.push_back(i);
    EXPECT_EQ(list.capacity, 4u);
    list.push_back(5);
    EXPECT_EQ(list.capacity, 8u);

    // operator<< to the new count + 3, and with itself as the source.
    list << list;
    // 5 + 5 = 10 elements, and 10 + 3 = 13 places. The old buffer held 8, so it had to grow while
    // it was also the source of the copy.
    EXPECT_EQ(list.count, 10u);
    EXPECT_EQ(list.capacity, 13u);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));

    list.shrink_to_fit();
    EXPECT_EQ(list.capacity, 10u);

    // Assignment raises the capacity to the source's when smaller.
    IntStoreW small;
    small.push_back(9);
    small = list;
    EXPECT_EQ(small.capacity, 10u);
    EXPECT_TRUE(small == list);
    // A size of 0 releases the buffer. The count is then set by hand to agree with it.
    list.kyrealloc_exact_aux(0);
    list.count = 0;
    EXPECT_EQ(list.values, nullptr);
}

TEST(IntStoreW, OrderedInsertAndSearch)
{
    IntStoreW list = listOf({1, 3, 5});
    struct Case {
        int v;
        size_t pos;
    };
    // The result is the index of a match or else the place to insert: in {1, 3, 5} the value 4
    // gives 2, before the 5, and 9 gives 3, the count. The index alone does not tell whether the
    // value was found.
    for (Case c : {Case{4, 2}, Case{3, 1}, Case{0, 0}, Case{9, 3}, Case{1, 0}, Case{5, 2}, Case{2, 1}})
        EXPECT_EQ(list.kybsearch(c.v, ascending), c.pos) << c.v;
    // Without a comparison the absent 4 gives the count, 3, instead of an insertion place.
    EXPECT_EQ(list.kybsearch(4, nullptr), 3u);
    EXPECT_EQ(IntStoreW().kybsearch(4, ascending), 0u);

    list.addInt(4, ascending);
    list.addInt(0, ascending);
    list.addInt(9, ascending);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 3, 4, 5, 9}));
    // Puts 2 behind 9, so this list is no longer sorted and must not be used with the ordered
    // calls.
    list.addInt(2);   // without comparison: appended
    EXPECT_EQ(list[6], 2);

    // Random insertions with repeats stay sorted, and every value is found.
    std::mt19937 rng(7);
    IntStoreW sorted;
    std::vector<int> expected;
    for (int i = 0; i < 300; ++i) {
        // The cast comes before the subtraction because rng() is unsigned and would wrap below
        // zero. The values run from -25 to 24, so 300 draws are bound to repeat some.
        const int v = static_cast<int>(rng() % 50) - 25;
        sorted.addInt(v, ascending);
        expected.push_back(v);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents(sorted), expected);
    // The range reaches past both ends of the possible values, so misses before the first and
    // after the last element are covered.
    for (int v = -30; v < 30; ++v) {
        const bool present = std::binary_search(expected.begin(), expected.end(), v);
        EXPECT_EQ(sorted.isIntInArray(v, ascending), present) << v;
        EXPECT_EQ(sorted.isIntInArray(v, nullptr), present) << v;
    }
}

TEST(IntStoreW, LinearSearchAndRemoval)
{
    IntStoreW list = listOf({2, 1, 2, 2, 3});
    // Not found is reported as the count. For an empty list that is 0, so the result has to be
    // compared with the count and not with 0.
    EXPECT_EQ(list.kylsearch(7), list.count);
    EXPECT_EQ(IntStoreW().kylsearch(7), 0u);
    EXPECT_EQ(list.kylsearch(2), 0u);

    IntStoreW all = list;
    // Returns how many elements went. It works on a copy, as the calls below need the repeated 2s.
    EXPECT_EQ(all.removeInt_All(2), 3u);
    EXPECT_EQ(contents(all), (std::vector<int>{1, 3}));

    EXPECT_TRUE(list.removeInt_First(2));
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 2, 3}));
    EXPECT_FALSE(list.removeInt_First(8));
    EXPECT_TRUE(list.replaceInt_First(2, 6));
    EXPECT_EQ(contents(list), (std::vector<int>{1, 6, 2, 3}));
    EXPECT_FALSE(list.replaceInt_First(8, 0));

    // An index equal to the count is refused with false, not with an exception as in operator[].
    EXPECT_FALSE(list.deleteIntIndex(list.count));
    EXPECT_EQ(list.count, 4u);
    EXPECT_TRUE(list.deleteIntIndex(0));
    EXPECT_EQ(contents(list), (std::vector<int>{6, 2, 3}));

    IntStoreW sorted = listOf({1, 3, 5, 7});
    // The ordered search for 4 ends at index 2, where 5 stands, so the element must be compared
    // again before it is removed.
    EXPECT_FALSE(sorted.deleteInt(4, ascending));
    EXPECT_TRUE(sorted.deleteInt(5, ascending));
    EXPECT_EQ(contents(sorted), (std::vector<int>{1, 3, 7}));
    EXPECT_TRUE(sorted.deleteInt(1));
    EXPECT_EQ(contents(sorted), (std::vector<int>{3, 7}));
}

TEST(IntStoreW, AddIfDoesntExistAndEquality)
{
    IntStoreW list = listOf({1, 2});
    // Each value is checked against the list as it grows: the first 3 is added, and the second is
    // then already present.
    list.add_IfDoesntExist(listOf({2, 3, 3, 4, 1}));
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3, 4}));
    list.add_IfDoesntExist(list);
    EXPECT_EQ(list.count, 4u);

    EXPECT_TRUE(listOf({}) == IntStoreW());
    EXPECT_FALSE(listOf({1, 2}) == listOf({2, 1}));
    EXPECT_FALSE(listOf({1}) == listOf({1, 1}));

    // An empty list counts as not equal, although a single element is enough for true.
    EXPECT_FALSE(IntStoreW().areAllValuesEqual());
    EXPECT_TRUE(listOf({4}).areAllValuesEqual());
    EXPECT_TRUE(listOf({4, 4, 4}).areAllValuesEqual());
    EXPECT_FALSE(listOf({4, 4, 5}).areAllValuesEqual());
}

TEST(IntStoreW, BadIndexThrows)
{
    IntStoreW list = listOf({1});
    EXPECT_EQ(list[0], 1);
    // The buffer has four places, but the index is checked against the count of 1.
    EXPECT_EQ(thrownText([&] { (void)list[1]; }), u"int &IntStoreW::operator[]: bad index");
    const IntStoreW& constant = list;
    EXPECT_EQ(thrownText([&] { (void)constant[5]; }), u"int &IntStoreW::operator[]: bad index");
    EXPECT_EQ(thrownText([&] { list.kyrealloc_exact_aux(SIZE_MAX); }),
              u"IntStoreW::kyrealloc_exact_aux(): can't allocate memory");
    EXPECT_EQ(list.capacity, 4u);   // the failed reallocation kept the buffer
    EXPECT_EQ(list[0], 1);
}

TEST(IntStoreW, PlainArrayHelpers)
{
    const int list[] = {3, 0, 7, -1};
    // Plain arrays end at -1, so the terminator itself is not found as a value, and a null array
    // holds nothing.
    EXPECT_TRUE(IntStoreW::isIntInArray(7, list));
    EXPECT_FALSE(IntStoreW::isIntInArray(-1, list));
    EXPECT_FALSE(IntStoreW::isIntInArray(3, static_cast<const int*>(nullptr)));

    int values[5] = {1, 2, -1, 4, 5};
    // With 0 as the last argument filling stops at the first -1, so 4 and 5 survive. With 1 the
    // whole length is overwritten, even though the array now begins with -1.
    IntStoreW::initializeIntArray(values, 5, 0);
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{-1, -1, -1, 4, 5}));
    IntStoreW::initializeIntArray(values, 5, 1);
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{-1, -1, -1, -1, -1}));

    const int some[] = {4, 5, 4, 6};
    EXPECT_EQ(IntStoreW::getIndexOfEntry(some, 4, 4), 0);
    EXPECT_EQ(IntStoreW::getIndexOfEntry(some, 4, 6), 3);
    // Only three elements are searched, so the 6 at index 3 is out of reach.
    EXPECT_EQ(IntStoreW::getIndexOfEntry(some, 3, 6), -1);
    EXPECT_EQ(IntStoreW::getIntCount(some, 4, 4), 2u);
    EXPECT_EQ(IntStoreW::getIntCount(some, 4, 9), 0u);
}

TEST(IntStoreW, PrintsIntoString)
{
    StrStore out(u"v=");
    // Appends to the existing text, with a comma after each value including the last. An empty
    // list adds nothing.
    out << listOf({1, -2, 30});
    EXPECT_EQ(std::u16string(out.c_str()), u"v=1,-2,30,");
    out << IntStoreW();
    EXPECT_EQ(std::u16string(out.c_str()), u"v=1,-2,30,");
}

TEST(IntStoreW, FileRoundTripSeveralListsInOneFile)
{
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const IntStoreW a = listOf({7, -1, 65536});
    const IntStoreW b;
    const IntStoreW c = listOf({INT32_MIN, INT32_MAX});
    EXPECT_TRUE(a.saveArray(f));
    EXPECT_TRUE(b.saveArray(f));
    EXPECT_TRUE(c.saveArray(f));

    const std::vector<unsigned char> bytes = fileBytes(f);
    // Each list takes 4 bytes of version, 4 of count and 4 per value: 8 + 12, 8 + 0 and 8 + 8. The
    // assertion also guards the slice of 20 bytes below.
    ASSERT_EQ(bytes.size(), 20u + 8u + 16u);
    // The first list is byte for byte the stored sample.
    FILE* sample = std::fopen(intListFixture("three-values.bin").c_str(), "rb");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 20), fileBytes(sample));
    std::fclose(sample);

    std::rewind(f);
    // The old values 99 and 98 must be replaced, not added to. Each load has to stop exactly at
    // the end of its list, or the next one starts on the wrong byte.
    IntStoreW ra = listOf({99}), rb = listOf({98}), rc;
    EXPECT_TRUE(ra.loadArray(f));
    EXPECT_TRUE(rb.loadArray(f));
    EXPECT_TRUE(rc.loadArray(f));
    EXPECT_TRUE(ra == a);
    EXPECT_EQ(ra.capacity, 4u);   // a larger buffer is kept
    EXPECT_EQ(rb.count, 0u);
    EXPECT_TRUE(rc == c);
    EXPECT_EQ(rc.capacity, 2u);   // exactly the count read
    std::fclose(f);
}

TEST(IntStoreW, BadFilesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;   // empty: use the fixture file of that name
        bool ok;
        std::vector<int> after;
    };
    const std::vector<int> old = {42, 43};
    // The last column shows when old contents are lost: a failure in version or count leaves the
    // list as it was, while a failure among the values leaves it empty. The huge count must end in
    // false, not in an exception.
    const Case cases[] = {
        {"empty list", {1, 0, 0, 0, 0, 0, 0, 0}, true, {}},
        {"version-two.bin", {}, false, old},
        {"promises-three-holds-two.bin", {}, false, {}},
        {"short version", {1, 0, 0}, false, old},
        {"short count", {1, 0, 0, 0, 2, 0}, false, old},
        {"no file content", {0xFF}, false, old},
        {"huge count, one element", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        FILE* f = nullptr;
        if (c.bytes.empty()) {
            f = std::fopen(intListFixture(c.name).c_str(), "rb");
        } else {
            f = std::tmpfile();
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::rewind(f);
        }
        ASSERT_NE(f, nullptr) << c.name;
        IntStoreW list = listOf({42, 43});
        EXPECT_EQ(list.loadArray(f), c.ok) << c.name;
        EXPECT_EQ(contents(list), c.after) << c.name;
        std::fclose(f);
    }
}

TEST(IntStoreW, FailedWriteIsReported)
{
    FILE* f = std::fopen(intListFixture("three-values.bin").c_str(), "rb");   // read-only stream
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(listOf({1, 2}).saveArray(f));
    // Even an empty list has its version and count to write, so the failure shows here too.
    EXPECT_FALSE(IntStoreW().saveArray(f));
    std::fclose(f);
}
