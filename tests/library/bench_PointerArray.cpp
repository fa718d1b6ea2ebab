// The pointer array against std::vector at 10^6 elements: appending, and sorted search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "PointerArrayManagerT.h"

namespace {

// Times filling an array with a million pointers and finding values in it, once with
// PointerArrayManagerT and once with std::vector. The four benchmarks share one static vector of
// ints and the containers hold only pointers into it, so a comparison has to follow a pointer.
// Data and search keys are prepared before the timed loops start.
constexpr size_t Elements = 1000000;
constexpr size_t KeysPerRound = 1000;

// The key comes first and the element second, both as pointers to int. Comparing instead of
// subtracting cannot overflow: 3 against 8 gives -1.
int compareInt(const void* key, const void* element)
{
    const int k = *static_cast<const int*>(key);
    const int e = *static_cast<const int*>(element);
    return k < e ? -1 : (k > e ? 1 : 0);
}

const std::vector<int>& sortedValues()
{
    // Built on the first call and not changed afterwards, so pointers taken into it stay valid for
    // all benchmarks.
    static const std::vector<int> values = [] {
        std::vector<int> v(Elements);
        for (size_t i = 0; i < Elements; ++i) v[i] = static_cast<int>(i * 2);   // even numbers
        return v;
    }();
    return values;
}

std::vector<int> searchKeys()
{
    // The fixed seed gives both searches the same keys. An odd key such as 7 falls between the
    // elements 6 and 8 and is never present.
    std::mt19937 rng(42);
    std::vector<int> keys(KeysPerRound);
    for (int& k : keys) k = static_cast<int>(rng() % (Elements * 2));   // half present, half absent
    return keys;
}

void BM_PointerArrayAdd(benchmark::State& state)
{
    const std::vector<int>& values = sortedValues();
    for (auto _ : state) {
        // Created inside the loop, so growing and freeing the array count towards the time; the
        // vector version likewise reserves nothing.
        PointerArrayManagerT<int> a(false);
        for (size_t i = 0; i < Elements; ++i) a.add(&values[i]);
        benchmark::DoNotOptimize(a.items);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Elements));
}

void BM_VectorPushBack(benchmark::State& state)
{
    const std::vector<int>& values = sortedValues();
    for (auto _ : state) {
        std::vector<const int*> v;
        for (size_t i = 0; i < Elements; ++i) v.push_back(&values[i]);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Elements));
}

void BM_PointerArraySearchBinary(benchmark::State& state)
{
    const std::vector<int>& values = sortedValues();
    PointerArrayManagerT<int> a(false);
    for (const int& v : values) a.add(&v);
    const std::vector<int> keys = searchKeys();
    for (auto _ : state) {
        for (const int& k : keys) benchmark::DoNotOptimize(a.searchBinary(&k, compareInt));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * KeysPerRound));
}

void BM_VectorLowerBound(benchmark::State& state)
{
    const std::vector<int>& values = sortedValues();
    std::vector<const int*> v;
    for (const int& x : values) v.push_back(&x);
    const std::vector<int> keys = searchKeys();
    for (auto _ : state) {
        for (int k : keys) {
            // For an absent key this yields the next larger element, or end() for 1999999, so the
            // iterator must not be dereferenced unchecked.
            auto it = std::lower_bound(v.begin(), v.end(), k, [](const int* e, int key) { return *e < key; });
            benchmark::DoNotOptimize(it);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * KeysPerRound));
}

}  // namespace

BENCHMARK(BM_PointerArrayAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorPushBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointerArraySearchBinary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorLowerBound)->Unit(benchmark::kMicrosecond);
