// checkStringEx's check 74 (is the text a well-formed regular expression?) on long texts, against its
// baseline, compiling the same text as a pattern, in the same run. Goal: every text of up to 100,000
// characters is checked within a second, the texts that make the syntax pattern backtrack without
// end included (the match limits stop them).
#include <benchmark/benchmark.h>

#include <string>

#include "KyRegex.h"
#include "KyStringChecks.h"

namespace {

std::u16string repeat(const std::u16string& piece, size_t times)
{
    std::u16string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The texts by the benchmarks' argument.
std::u16string text(int64_t kind)
{
    switch (kind) {
    case 0: return std::u16string(100000, u'a');                 // longer than PCRE2 compiles
    case 1: return repeat(u"\\d", 50000);                        // 100,000 characters that pass
    case 2: return std::u16string(30000, u'a') + u"{";           // backtracks until the match limit
    case 3: return repeat(u"(?:b|c)+|", 4000) + u"[^x]{2,}";      // 36,008 characters that pass
    default: return u"^[a-z]+$";
    }
}

void checkLabel(benchmark::State& state, const std::u16string& t)
{
    state.SetLabel(std::to_string(t.size()) + " characters");
}

void BM_Check74(benchmark::State& state)
{
    const StrStore t(text(state.range(0)));
    SymbolValueStoreW globals;
    KyRegexSyntaxCheck syntax;
    int result = 0;
    for (auto _ : state) benchmark::DoNotOptimize(result = KyStringChecks::checkStringExRP(globals, syntax, 0, 74, t));
    state.counters["result"] = result;
    checkLabel(state, text(state.range(0)));
}

// Baseline: only the compile of the text that check 74 begins with.
void BM_CompileOnly(benchmark::State& state)
{
    const std::u16string t = text(state.range(0));
    for (auto _ : state) {
        KyRegex::Regex regex;
        KyRegex::Error error;
        benchmark::DoNotOptimize(regex.compile(t, 0, error));
    }
    checkLabel(state, t);
}

BENCHMARK(BM_Check74)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileOnly)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
