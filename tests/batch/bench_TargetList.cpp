// Reading and writing a target list of 10,000 targets (files in 100 folders, every tenth a URL with
// a web origin, follow-links texts shared through the pools), against the baseline of loading the
// same file into the XML tree alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BenchTargetListFile.h"
#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "ErrorStore2.h"
#include "KyNodeClass.h"
#include "KyWide.h"
#include "batchwizclass2.h"

namespace {

using batchbench::TargetCount;
using batchbench::listFile;

void ParseTreeOnly(benchmark::State& state)
{
    const std::u16string path = KyWide::fromUtf8(listFile());
    for (auto _ : state) {
        KyNodeClass tree;
        benchmark::DoNotOptimize(
            tree.loadNodeTree(path.c_str(), KyNodeClass::ReadSkipDeclaration | KyNodeClass::ReadAllAsChildren));
    }
    state.SetItemsProcessed(state.iterations() * TargetCount);
}
BENCHMARK(ParseTreeOnly)->Unit(benchmark::kMillisecond);

void LoadTargetList(benchmark::State& state)
{
    const StrStore path(KyWide::fromUtf8(listFile()));
    for (auto _ : state) {
        BatchWizTargetList list(true);
        ErrorStore2 errors;
        if (BatchWizTargetClass::loadArrayAux(list, path, nullptr, errors) != 0) state.SkipWithError("not read");
        benchmark::DoNotOptimize(list.inarray);
    }
    state.SetItemsProcessed(state.iterations() * TargetCount);
}
BENCHMARK(LoadTargetList)->Unit(benchmark::kMillisecond);

void SaveTargetList(benchmark::State& state)
{
    BatchWizTargetList list(true);
    ErrorStore2 errors;
    if (BatchWizTargetClass::loadArrayAux(list, StrStore(KyWide::fromUtf8(listFile())), nullptr, errors) != 0) {
        state.SkipWithError("not read");
        return;
    }
    StrStore out(KyWide::fromUtf8((std::filesystem::temp_directory_path() / "qm-bench-saved.lst").string()));
    for (auto _ : state)
        benchmark::DoNotOptimize(BatchWizTargetClass::saveArray(list, out, BatchWizTargetClass::ListWriteXML));
    state.SetItemsProcessed(state.iterations() * TargetCount);
}
BENCHMARK(SaveTargetList)->Unit(benchmark::kMillisecond);

}  // namespace
