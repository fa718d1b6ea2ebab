// Reading and writing a target list of 10,000 targets (files in 100 folders, every tenth a URL with
// a web origin, follow-links texts shared through the pools), against the baseline of loading the
// same file into the XML tree alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "ErrorStore2.h"
#include "KyNodeClass.h"
#include "KyWide.h"
#include "batchwizclass2.h"

namespace {

constexpr int TargetCount = 10000;

const std::string& listFile()
{
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "qm-bench-targets.lst").string();
        std::ofstream out(file, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qxebatchwizardtargetlist version=\"8\">\n <options />\n";
        for (int i = 0; i < TargetCount; ++i) {
            if (i % 10 == 0)
                out << " <target flags=\"1069547668\" target=\"https://example.com/s" << i
                    << "/\" fllimitto=\"*://example.com/\">"
                    << "<fiec flags=\"64\" url=\"https://example.com/s" << i << "/\" /></target>\n";
            else
                out << " <target flags=\"1069547665\" target=\"/srv/site/d" << i % 100 << "/page" << i
                    << ".html\" flextensions=\"htm,html,php\" fldepthlimit=\"2\" />\n";
        }
        out << "</qxebatchwizardtargetlist>\n";
        return file;
    }();
    return path;
}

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
