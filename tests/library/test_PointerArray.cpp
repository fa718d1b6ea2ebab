/*
 * Tests the pointer array template and the two classes built on it: growth, ownership, copying,
 * sorted search, removal and the texts of wrapped exceptions. Two numbers matter throughout:
 * inarray counts the densely used front, allocated counts the slots, and size() reports the slots
 * once the array is sparse. Elements of type Counted log their destruction in a static map that
 * the fixture clears before each test. Many tests therefore close an inner scope first and then
 * check the map, so that the array's destructor is covered as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "LibraryTestText.h"
#include "KyErrorNumbers.h"
#include "KyWide.h"
#include "PointerArrayManagerT.h"

namespace {

// An element that records how often each id was destroyed, so every test can tell that an owning
// array deletes each of its elements exactly once and a non-owning one never does.
struct Counted {
    // Keyed by id, so a test needs distinct ids for the objects it wants to tell apart.
    static inline std::map<int, int> destroyed;
    static inline int copies = 0;
    static inline int throwOnCopyAt = -1;   // copy number that throws, -1 never

    int id;
    explicit Counted(int i) : id(i) {}
    // A copy gets the id of its source plus 1000: 1001 is a copy of 1, which separates deep copies
    // from shared elements.
    Counted(const Counted& o) : id(o.id + 1000)
    {
        // The number is compared before it is increased, so a value of 2 makes the third copy
        // fail. The object is then never complete and its destructor does not run, so the failed
        // copy leaves no entry in the map.
        if (copies++ == throwOnCopyAt) throw Exception(u"copy failed");
    }
    ~Counted() { ++destroyed[id]; }

    static void reset()
    {
        destroyed.clear();
        copies = 0;
        throwOnCopyAt = -1;
    }
    // Uses find because operator[] would insert an entry with count 0, which could upset the tests
    // that scan the map or expect it to be empty.
    static int timesDestroyed(int id)
    {
        auto it = destroyed.find(id);
        return it == destroyed.end() ? 0 : it->second;
    }
};

class PointerArray : public ::testing::Test {
protected:
    // The counters are static and outlive a test, so they must be cleared before the next one.
    void SetUp() override { Counted::reset(); }
};

// The key comes first and the element second, and the element is the stored pointer itself, not
// the address of its slot as with qsort. Comparing instead of subtracting avoids overflow.
int compareInt(const void* key, const void* element)
{
    const int k = *static_cast<const int*>(key);
    const int e = *static_cast<const int*>(element);
    return k < e ? -1 : (k > e ? 1 : 0);
}

int compareThrows(const void*, const void*)
{
    throw Exception(u"boom");
}

using librarytest::utf8;

// Runs the callable and returns the class name and the text of the exception, joined by "|". If
// nothing is thrown, the marker text makes the caller's comparison fail. Exceptions of other types
// pass through.
template <typename F>
std::string thrownText(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return utf8(std::u16string(e.ClassName()) + u"|" + e.ToString());
    }
    return "(nothing thrown)";
}

}  // namespace

TEST_F(PointerArray, AddGrowsBySteps)
{
    PointerArrayManagerT<int> a(false);
    int x = 0;
    // The slot count after each add that had to grow.
    const std::vector<std::pair<size_t, size_t>> steps = {{1, 16}, {16, 16}, {17, 40}, {40, 40},
                                                          {41, 76}, {77, 130}, {131, 211}};
    // Carries over between steps, so each step adds only the difference to its count.
    size_t added = 0;
    for (auto [count, slots] : steps) {
        while (added < count) {
            a.add(&x);
            ++added;
        }
        EXPECT_EQ(a.allocated, slots) << "after " << count << " adds";
        EXPECT_EQ(a.inarray, count);
        EXPECT_EQ(a.size(), count);
    }
}

TEST_F(PointerArray, AtChecksRangeAtFastDoesNot)
{
    PointerArrayManagerT<int> a(false);
    int v[3] = {1, 2, 3};
    for (int& x : v) a.add(&x);
    EXPECT_EQ(a.at(size_t{1}), &v[1]);
    EXPECT_EQ(a.at(2LL), &v[2]);
    // The signed argument matters: a negative index gives null instead of turning into a huge
    // unsigned one.
    EXPECT_EQ(a.at(-1LL), nullptr);
    EXPECT_EQ(a.at(3), nullptr);        // within the slots but past inarray: null
    EXPECT_EQ(a.at(size_t{16}), nullptr);   // past the slots
    EXPECT_EQ(a.at_Fast(0), &v[0]);
}

TEST_F(PointerArray, SetPointerNewSparseAndDense)
{
    PointerArrayManagerT<int> a(false);
    int x = 5;
    // The third argument allows growth. With flags 0, writing past the dense count makes the array
    // sparse: inarray stays 0 and size() reports all 11 slots.
    ASSERT_TRUE(a.setPointerNew(&x, 10, true, 0));
    EXPECT_EQ(a.allocated, 11u);   // exactly what was needed
    EXPECT_TRUE(a.sparse);
    EXPECT_EQ(a.inarray, 0u);
    EXPECT_EQ(a.size(), 11u);
    EXPECT_EQ(a.at(10), &x);

    PointerArrayManagerT<int> b(false);
    // With SetInUsedRange the array stays dense, so the slot is filled but size() still reports 0.
    ASSERT_TRUE(b.setPointerNew(&x, 10, true, b.SetInUsedRange));
    EXPECT_FALSE(b.sparse);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.allocated, 11u);

    PointerArrayManagerT<int> c(false);
    // Growth is forbidden and there are no slots, so the call returns false and allocates nothing.
    EXPECT_FALSE(c.setPointerNew(&x, 0, false, c.SetInUsedRange));
    EXPECT_EQ(c.allocated, 0u);
}

TEST_F(PointerArray, OwningArrayDeletesEachElementOnce)
{
    {
        PointerArrayManagerT<Counted> a(true);
        for (int i = 0; i < 5; ++i) a.add(new Counted(i));
        a.clear();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Counted::timesDestroyed(i), 1) << i;
        EXPECT_EQ(a.inarray, 0u);
        EXPECT_EQ(a.allocated, 16u);   // clear keeps the slots
        // The ids 10, 11 and 12 now take slots 0, 1 and 2, which the checks below rely on.
        for (int i = 10; i < 13; ++i) a.add(new Counted(i));

        // Replacing a slot deletes the element it held; storing the same pointer again keeps it.
        a.setPointerNew(new Counted(20), 1, false, a.SetInUsedRange);
        EXPECT_EQ(Counted::timesDestroyed(11), 1);
        // Deleting the old element first would destroy the very object being stored.
        a.setPointerNew(a.at(1), 1, false, a.SetInUsedRange);
        EXPECT_EQ(Counted::timesDestroyed(20), 0);

        // Removal without deletion hands the element back.
        Counted* kept = a.at(0);
        // The elements behind the removed one move down, so id 20 goes from slot 1 to slot 0. That
        // is why index 0 is removed further below.
        EXPECT_TRUE(a.removePointer_NoDelete(kept));
        EXPECT_EQ(Counted::timesDestroyed(10), 0);
        delete kept;

        EXPECT_TRUE(a.removePointerAtIndex(0));   // id 20
        EXPECT_EQ(Counted::timesDestroyed(20), 1);
        EXPECT_EQ(a.inarray, 1u);
    }
    // Destruction deleted the last one (12); nothing was deleted twice.
    for (auto [id, times] : Counted::destroyed) EXPECT_EQ(times, 1) << "id " << id;
    EXPECT_EQ(Counted::timesDestroyed(12), 1);
}

TEST_F(PointerArray, SparseOwningArrayClearVisitsAllSlots)
{
    PointerArrayManagerT<Counted> a(true);
    a.add(new Counted(1));
    // Slot 20 is past the 16 slots made by the first add, so the array grows to exactly 21 and
    // becomes sparse. inarray stays at 1, and a clear that stopped there would leak the elements 2
    // and 3.
    a.setPointerNew(new Counted(2), 20, true, 0);
    a.setPointerNew(new Counted(3), 3, true, 0);
    EXPECT_EQ(a.size(), 21u);
    a.clear();
    EXPECT_FALSE(a.sparse);
    EXPECT_EQ(a.size(), 0u);
    for (int id : {1, 2, 3}) EXPECT_EQ(Counted::timesDestroyed(id), 1) << id;
    for (size_t i = 0; i < a.allocated; ++i) EXPECT_EQ(a.at(i), nullptr);
}

TEST_F(PointerArray, SparseOwningArrayDestructionAndResetAfter)
{
    {
        PointerArrayManagerT<Counted> a(true);
        for (int i = 0; i < 6; ++i) a.setPointerNew(new Counted(i), static_cast<size_t>(i), true, 0);
        // The index itself is included: slots 4 and 5 are deleted and set to null, slot 3 stays.
        // The nulls keep the destructor from deleting those two again.
        a.reset_After(4);
        EXPECT_EQ(Counted::timesDestroyed(4), 1);
        EXPECT_EQ(Counted::timesDestroyed(5), 1);
        EXPECT_EQ(Counted::timesDestroyed(3), 0);
        EXPECT_EQ(a.size(), 6u);   // counts stay
        EXPECT_EQ(a.at(5), nullptr);
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Counted::timesDestroyed(i), 1) << i;
}

TEST_F(PointerArray, NonOwningArrayNeverDeletes)
{
    // These live on the stack, so a single delete by the array would be undefined behaviour. Each
    // is built in place without a temporary, which leaves the map empty at the start.
    Counted e[3] = {Counted(0), Counted(1), Counted(2)};
    {
        PointerArrayManagerT<Counted> a(false);
        for (auto& c : e) a.add(&c);
        // Slot 0 now repeats the third element, so the array holds the same pointer twice while
        // the removals below run.
        a.setPointerNew(&e[2], 0, false, a.SetInUsedRange);
        EXPECT_TRUE(a.removePointerAtIndex(1));
        EXPECT_TRUE(a.remove(&e[2]));
        a.clear();
        a.add(&e[0]);
    }
    // Checked while the elements still exist; their own destructors would fill the map.
    EXPECT_TRUE(Counted::destroyed.empty());
}

TEST_F(PointerArray, CopyIsDeepForOwningAndSharedOtherwise)
{
    {
        PointerArrayManagerT<Counted> a(true);
        a.add(new Counted(1));
        // A null element must be copied as null and not passed to the copy constructor.
        a.add(nullptr);
        a.add(new Counted(2));
        PointerArrayManagerT<Counted> b(a);
        ASSERT_EQ(b.size(), 3u);
        EXPECT_NE(b.at(0), a.at(0));
        EXPECT_EQ(b.at(0)->id, 1001);
        EXPECT_EQ(b.at(1), nullptr);
        EXPECT_EQ(b.at(2)->id, 1002);
        EXPECT_EQ(b.allocated, 3u);   // exactly the source's visited range
    }
    for (int id : {1, 2, 1001, 1002}) EXPECT_EQ(Counted::timesDestroyed(id), 1) << id;

    Counted shared(7);
    PointerArrayManagerT<Counted> c(false);
    c.add(&shared);
    // The source does not own its element, so the copy takes over the pointer and neither array
    // deletes it.
    PointerArrayManagerT<Counted> d(c);
    EXPECT_EQ(d.at(0), &shared);
}

TEST_F(PointerArray, FailedElementCopyIsWrappedAndLeavesNothingBehind)
{
    PointerArrayManagerT<Counted> a(true);
    for (int i = 0; i < 4; ++i) a.add(new Counted(i));
    Counted::throwOnCopyAt = 2;
    // The destructor of b does not run when its constructor throws, so the constructor has to
    // delete the copies it already made. Copies 0 and 1 have the ids 1000 and 1001; copy 2 fails.
    EXPECT_EQ(thrownText([&] { PointerArrayManagerT<Counted> b(a); }),
              "Exception|" + std::to_string(KyErr::PointerArrayCopy) + ": Exception: copy failed");
    // The two copies made before the failure were deleted again.
    EXPECT_EQ(Counted::timesDestroyed(1000), 1);
    EXPECT_EQ(Counted::timesDestroyed(1001), 1);
    EXPECT_EQ(Counted::timesDestroyed(0), 0);
}

TEST_F(PointerArray, MoveAssignmentTakesOverAndClearsItsOwn)
{
    {
        PointerArrayManagerT<Counted> a(true);
        a.add(new Counted(1));
        PointerArrayManagerT<Counted> b(true);
        b.add(new Counted(2));
        b.setPointerNew(new Counted(3), 20, true, 0);
        // The element that a held is deleted first; then the slots, counts and sparse state of b
        // move over without copying any element.
        a = std::move(b);
        EXPECT_EQ(Counted::timesDestroyed(1), 1);
        EXPECT_EQ(a.size(), 21u);
        EXPECT_TRUE(a.sparse);
        EXPECT_EQ(b.items, nullptr);
        EXPECT_EQ(b.allocated, 0u);
        EXPECT_EQ(b.inarray, 0u);
        EXPECT_FALSE(b.sparse);
        // The emptied array keeps its ownership setting, so elements added to it later would still
        // be deleted.
        EXPECT_TRUE(b.ownsItems);
        EXPECT_EQ(Counted::timesDestroyed(2), 0);
    }
    for (int id : {1, 2, 3}) EXPECT_EQ(Counted::timesDestroyed(id), 1) << id;
}

TEST_F(PointerArray, SearchBinaryInsertionPoints)
{
    int v[3] = {10, 20, 30};
    PointerArrayManagerT<int> a(false);
    for (int& x : v) a.add(&x);
    struct Case {
        int key;
        long long pos;
        long long pos2;
    };
    // For an absent key, pos is the place to insert it: 25 belongs between 20 at index 1 and 30 at
    // index 2, so 2. A caller therefore cannot tell from searchBinary alone whether the key was
    // found; searchBinary2 returns -1000000001 instead.
    const Case cases[] = {{25, 2, -1000000001}, {5, 0, -1000000001}, {35, 3, -1000000001},
                          {20, 1, 1}, {10, 0, 0}, {30, 2, 2}, {15, 1, -1000000001}};
    for (const Case& c : cases) {
        EXPECT_EQ(a.searchBinary(&c.key, compareInt), c.pos) << c.key;
        EXPECT_EQ(a.searchBinary2(&c.key, compareInt), c.pos2) << c.key;
    }
    // A null key has its own result here, distinct from the insertion points, which start at 0.
    EXPECT_EQ(a.searchBinary(nullptr, compareInt), -1);
    EXPECT_EQ(a.searchBinary2(nullptr, compareInt), PointerArrayManagerT<int>::NotFound);

    PointerArrayManagerT<int> empty(false);
    const int k = 1;
    EXPECT_EQ(empty.searchBinary(&k, compareInt), 0);
    EXPECT_EQ(empty.searchBinary2(&k, compareInt), -1000000001);
}

TEST_F(PointerArray, SearchBinaryKeepsOrderForEverySizeAndKey)
{
    // Every sorted array of up to 40 elements (with runs of equal values) and every key around it:
    // a found index holds an equal element; otherwise inserting there keeps the order.
    std::mt19937 rng(12345);
    for (int n = 0; n <= 40; ++n) {
        for (int round = 0; round < 5; ++round) {
            std::vector<int> vals(n);
            // Only even values from 0 to 58 occur, so each odd key is absent, -1 lies below all
            // values and 61 above them.
            for (int& x : vals) x = static_cast<int>(rng() % 30) * 2;
            std::sort(vals.begin(), vals.end());
            PointerArrayManagerT<int> a(false);
            for (int& x : vals) a.add(&x);
            for (int key = -1; key <= 61; ++key) {
                const long long pos = a.searchBinary(&key, compareInt);
                // These must stop the test, since pos is used as an index into vals further down.
                ASSERT_GE(pos, 0);
                ASSERT_LE(pos, n);
                const bool present = std::binary_search(vals.begin(), vals.end(), key);
                if (present) {
                    ASSERT_LT(pos, n);
                    // In a run of equal values any index of the run is accepted, but searchBinary2
                    // has to return the same one.
                    EXPECT_EQ(vals[pos], key) << "n " << n << " key " << key;
                    EXPECT_EQ(a.searchBinary2(&key, compareInt), pos);
                } else {
                    // The test for 0 comes first so that vals[pos - 1] is never read in front of
                    // the array.
                    EXPECT_TRUE(pos == 0 || vals[pos - 1] < key) << "n " << n << " key " << key;
                    EXPECT_TRUE(pos == n || vals[pos] > key) << "n " << n << " key " << key;
                    EXPECT_EQ(a.searchBinary2(&key, compareInt), -1000000001);
                }
            }
        }
    }
}

TEST_F(PointerArray, RemoveAndResize)
{
    PointerArrayManagerT<Counted> a(true);
    for (int i = 0; i < 5; ++i) a.add(new Counted(i));
    Counted stranger(99);
    EXPECT_TRUE(a.remove(&stranger));   // absent: counts as removed, nothing changes
    EXPECT_EQ(a.size(), 5u);
    EXPECT_FALSE(a.removePointerAtIndex(5));

    // The return value is the number of elements removed: 5 down to 2 gives 3. Asking for more
    // than there are removes none and gives 0.
    EXPECT_EQ(a.resize(2), 3);
    EXPECT_EQ(a.size(), 2u);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(Counted::timesDestroyed(i), 1);
    EXPECT_EQ(a.resize(7), 0);

    // An element found beyond the used range cannot be removed.
    Counted* far = new Counted(50);
    a.setPointerNew(far, 9, true, 0);
    // The refused element still belongs to the array, so the test must not delete it.
    EXPECT_FALSE(a.remove(far));
    EXPECT_EQ(a.resize(3), -1);   // the last slot is beyond inarray
}

TEST_F(PointerArray, RemoveWithCompareUsesSortedSearch)
{
    int v[4] = {1, 3, 5, 7};
    PointerArrayManagerT<int> a(false);
    for (int& x : v) a.add(&x);
    int key = 5;
    // The key is a separate variable, so the match goes by value through the comparison and relies
    // on the sorted order. Removing 5 from slot 2 moves 7 into its place.
    EXPECT_TRUE(a.remove(&key, compareInt));
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(*a.at(2), 7);
    key = 4;
    // No element equals 4; as with the plain remove, an absent key counts as success.
    EXPECT_TRUE(a.removePointer_NoDelete(&key, compareInt));
    EXPECT_EQ(a.size(), 3u);
}

TEST_F(PointerArray, ShrinkArrayLength)
{
    int x = 0;
    PointerArrayManagerT<int> a(false);
    for (int i = 0; i < 3; ++i) a.add(&x);
    EXPECT_TRUE(a.shrinkArrayLength());
    EXPECT_EQ(a.allocated, 3u);
    EXPECT_FALSE(a.shrinkArrayLength());

    PointerArrayManagerT<int> b(false);
    b.add(&x);
    b.clear();
    // With no elements in use the slots are freed altogether, leaving a null pointer.
    EXPECT_TRUE(b.shrinkArrayLength());
    EXPECT_EQ(b.allocated, 0u);
    EXPECT_EQ(b.items, nullptr);

    PointerArrayManagerT<int> c(false);
    c.setPointerNew(&x, 4, true, 0);
    // The only element sits in slot 4 while inarray is 0, so trimming to the dense count would
    // lose it.
    EXPECT_FALSE(c.shrinkArrayLength());

    PointerArrayManagerT<int> d(false);
    d.reserve(2);
    d.inarray = 3;   // a broken invariant must be reported, not trimmed
    EXPECT_EQ(thrownText([&] { d.shrinkArrayLength(); }),
              "Exception|PointerArrayManagerT<T>::shrinkArrayLength(): allocated<inarray");
    // Puts the count back within the slots before the destructor runs.
    d.inarray = 0;
}

TEST_F(PointerArray, SetToCutBelowDenseCountStaysInBounds)
{
    PointerArrayManagerT<Counted> src(true);
    for (int i = 0; i < 5; ++i) src.add(new Counted(i));
    {
        PointerArrayManagerT<Counted> dst(true);
        // The third argument limits the copy to the first two of five elements.
        dst.setTo(src, PointerArrayManagerT<Counted>::copyPointer, 2);
        EXPECT_EQ(dst.allocated, 2u);
        EXPECT_EQ(dst.inarray, 2u);   // not the source's 5
        EXPECT_EQ(dst.at(1)->id, 1001);
        // Adding after a cut copy grows the array instead of writing past its end.
        dst.add(new Counted(200));
        dst.add(new Counted(201));
        ASSERT_EQ(dst.size(), 4u);
        EXPECT_GE(dst.allocated, 4u);
        EXPECT_EQ(dst.at(3)->id, 201);

        // A second setTo deletes what the array held first.
        dst.setTo(src, PointerArrayManagerT<Counted>::copyPointer, 1);
        for (int id : {1000, 1001, 200, 201}) EXPECT_EQ(Counted::timesDestroyed(id), 1) << id;
        EXPECT_EQ(dst.inarray, 1u);
        EXPECT_EQ(dst.allocated, 19u);   // (2 + 11) * 1.5 from the add; kept, all set
        // The slots behind the new count must be null, since they held elements before this copy.
        EXPECT_EQ(dst.at(1), nullptr);
    }
    EXPECT_EQ(Counted::timesDestroyed(1000), 2);   // the first copy and the second copy of id 0
    EXPECT_EQ(Counted::timesDestroyed(0), 0);
}

TEST_F(PointerArray, SetToWholeSparseAndShared)
{
    PointerArrayManagerT<Counted> src(true);
    src.add(new Counted(1));
    src.setPointerNew(new Counted(2), 5, true, 0);
    ASSERT_EQ(src.size(), 16u);
    {
        PointerArrayManagerT<Counted> dst(false);
        dst.reserve(20);
        // The target starts as non-owning but takes over the ownership and the sparse state of the
        // source, and its elements keep their slots.
        dst.setTo(src, PointerArrayManagerT<Counted>::copyPointer);
        EXPECT_TRUE(dst.ownsItems);
        EXPECT_TRUE(dst.sparse);
        EXPECT_EQ(dst.inarray, 1u);
        EXPECT_EQ(dst.size(), 20u);   // the larger own slots stay
        EXPECT_EQ(dst.at(0)->id, 1001);
        EXPECT_EQ(dst.at(5)->id, 1002);
        for (size_t i : {1u, 6u, 19u}) EXPECT_EQ(dst.at(i), nullptr);
    }
    EXPECT_EQ(Counted::timesDestroyed(1001), 1);
    EXPECT_EQ(Counted::timesDestroyed(1002), 1);

    PointerArrayManagerT<Counted> view(false);
    view.setTo(src, nullptr);
    // Without a copy function the pointers are shared, while setTo has made the view an owner.
    // Unless this is changed before the view ends, both arrays would delete the same elements.
    view.ownsItems = false;   // shared elements: the caller makes the copy non-owning
    EXPECT_EQ(view.at(0), src.at(0));
    EXPECT_EQ(view.at(5), src.at(5));

    // Emptying the target first would destroy the source here, so this call must leave everything
    // alone.
    src.setTo(src, PointerArrayManagerT<Counted>::copyPointer);   // onto itself: unchanged
    EXPECT_EQ(src.at(5)->id, 2);
    EXPECT_EQ(Counted::timesDestroyed(2), 0);
}

TEST_F(PointerArray, WrappedExceptionTexts)
{
    const std::string reserveText =
        "EOutOfMemoryError: PointerArrayManagerT<T>::reserve(): failed to allocate memory, expandto: " +
        std::to_string(SIZE_MAX);
    PointerArrayManagerT<Counted> a(true);
    // One element is needed so that the throwing comparison is called at all.
    a.add(new Counted(1));
    const std::string reserve = std::to_string(KyErr::PointerArrayReserve) + ": ";
    const std::string set = std::to_string(KyErr::PointerArraySet) + ": ";
    const std::string search = std::to_string(KyErr::PointerArraySearch) + ": ";
    // Each layer puts its number in front and names the exception it caught, so the text reads
    // from the outermost call to the innermost.
    EXPECT_EQ(thrownText([&] { a.reserve(SIZE_MAX); }), "Exception|" + reserve + reserveText);
    // The failed growth lost nothing.
    EXPECT_EQ(a.allocated, 16u);
    EXPECT_EQ(a.at(0)->id, 1);

    EXPECT_EQ(thrownText([&] { a.setPointerNew(nullptr, SIZE_MAX - 1, true, a.SetInUsedRange); }),
              "Exception|" + set + "Exception: " + reserve + reserveText);
    // Index SIZE_MAX plus 1 would wrap to 0 slots. The expected text still names SIZE_MAX, so the
    // size needed must not wrap.
    EXPECT_EQ(thrownText([&] { a.setPointerNew(nullptr, SIZE_MAX, true, a.SetInUsedRange); }),
              "Exception|" + set + "Exception: " + reserve + reserveText);

    const int key = 1;
    EXPECT_EQ(thrownText([&] { a.searchBinary(&key, compareThrows); }),
              "Exception|" + search + "Exception: boom");
    // searchBinary2 goes through searchBinary, so its message carries two numbers.
    EXPECT_EQ(thrownText([&] { a.searchBinary2(&key, compareThrows); }),
              "Exception|" + std::to_string(KyErr::PointerArraySearchExact) + ": Exception: " + search +
                  "Exception: boom");

    Counted::throwOnCopyAt = 0;
    PointerArrayManagerT<Counted> b(true);
    EXPECT_EQ(thrownText([&] { b.setTo(a, PointerArrayManagerT<Counted>::copyPointer); }),
              "Exception|" + std::to_string(KyErr::PointerArraySetTo) + ": Exception: copy failed");
}

TEST_F(PointerArray, ExtendedArrayOptionsAndSavedFlag)
{
    {
        PointerArrayManagerExT<Counted> a(true);
        EXPECT_TRUE(a.isSaved());
        // No option store has been set yet, so the query has to answer false.
        EXPECT_FALSE(a.hasOption(0));
        a.options = new IntStoreW(2, 7);
        a.options->values[1] = 9;
        EXPECT_TRUE(a.hasOption(1));
        EXPECT_FALSE(a.hasOption(2));
        EXPECT_EQ(a.getOptionFast(1), 9);
        a.add(new Counted(1));

        PointerArrayManagerExT<Counted> b(a);
        // The copy has an option store of its own, so a later change in one array does not show in
        // the other.
        EXPECT_NE(b.options, a.options);
        EXPECT_EQ(b.getOptionFast(0), 7);
        EXPECT_EQ(b.at(0)->id, 1001);
    }
    EXPECT_EQ(Counted::timesDestroyed(1), 1);
    EXPECT_EQ(Counted::timesDestroyed(1001), 1);
}

TEST_F(PointerArray, StackDestroysItsArray)
{
    {
        KyStackClassT<Counted> s;
        EXPECT_TRUE(s.array.ownsItems);
        s.array.add(new Counted(1));
        s.array.add(new Counted(2));
        // The elements went straight into the inner array, so the stack's own counters are set by
        // hand to match.
        s.top = 2;
        s.created = 2;
    }
    EXPECT_EQ(Counted::timesDestroyed(1), 1);
    EXPECT_EQ(Counted::timesDestroyed(2), 1);
}
