// StrStore append against std::u16string: single characters and short texts, up to 10^6 characters.
#include <benchmark/benchmark.h>

#include <string>

#include "StrStore.h"

namespace {

// Times building a string up to a target length with StrStore and, by the same steps, with
// std::u16string. The three pairs differ in how the text arrives: one character at a time, as a
// NUL-terminated text whose length has to be found, or with its length given. Each round starts
// with a new string, so buffer growth is part of the time.
constexpr const char16_t* ShortText = u"word, ";   // 6 characters
// Must equal the length of ShortText: the counted appends pass it as the number of characters, and
// the item counts divide by it.
constexpr size_t ShortLength = 6;

void StrStore_AppendChar(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        StrStore s;
        // Cycles through the 16 letters a to p. The sum is a size_t, and the cast makes it a
        // single character to append.
        for (size_t i = 0; i < n; ++i)
            s << static_cast<char16_t>(u'a' + (i & 15));
        benchmark::DoNotOptimize(s.buffer);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void U16String_AppendChar(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        std::u16string s;
        for (size_t i = 0; i < n; ++i)
            s += static_cast<char16_t>(u'a' + (i & 15));
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void StrStore_AppendShortText(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        StrStore s;
        // Stops at the first length that reaches n: for 1000, 167 appends leave 1002 characters,
        // while the item count rounds 1000 / 6 down to 166.
        while (s.length < n)
            s << ShortText;
        benchmark::DoNotOptimize(s.buffer);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n / ShortLength));
}

void U16String_AppendShortText(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        std::u16string s;
        while (s.size() < n)
            s += ShortText;
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n / ShortLength));
}

// The general append with a count, as text functions call it.
void StrStore_AppendCounted(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        StrStore s;
        while (s.length < n)
            s.append(ShortText, ShortLength, false);
        benchmark::DoNotOptimize(s.buffer);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n / ShortLength));
}

void U16String_AppendCounted(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        std::u16string s;
        while (s.size() < n)
            s.append(ShortText, ShortLength);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n / ShortLength));
}

}  // namespace

// Runs at 1000, 10000, 100000 and 1000000 characters, the same sizes for both strings of a pair,
// so their rows compare directly.
BENCHMARK(StrStore_AppendChar)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(U16String_AppendChar)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(StrStore_AppendShortText)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(U16String_AppendShortText)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(StrStore_AppendCounted)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(U16String_AppendCounted)->RangeMultiplier(10)->Range(1000, 1000000);
