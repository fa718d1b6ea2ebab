// Loading a list of 10,000 targets into the Batch Wizard window and showing it (the rows made and
// sorted, the view painted offscreen), against reading the same list file alone. Each iteration
// does both, in an order that turns; the benchmark's time is the window's, "paired_ratio" the median
// of each iteration's window time over its reading time (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "BenchTargetListFile.h"
#include "ErrorStore2.h"
#include "KyWide.h"
#include "TBatchWizardForm.h"

#include <QApplication>
#include <QTreeView>

namespace {

using batchbench::TargetCount;
using batchbench::listFile;

QApplication& application()
{
    // Kept to the end of the process: the window's widgets outlive the benchmark functions.
    static QApplication* app = coretest::makeBenchApplication().release();
    return *app;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double readAlone(const StrStore& path)
{
    const auto start = std::chrono::steady_clock::now();
    BatchWizTargetList list(true);
    ErrorStore2 errors;
    const int result = BatchWizTargetClass::loadArrayAux(list, path, nullptr, errors);
    if (result != 0) return -1;
    const double took = seconds(start);
    return list.inarray == TargetCount ? took : -1;
}

double loadAndShow(TBatchWizardForm& form, const std::u16string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const int result = form.openFileAux(nullptr, path.c_str(), TBatchWizardForm::OpenGiven);
    form.TargetListView->viewport()->repaint();
    QCoreApplication::processEvents();
    const double took = seconds(start);
    return result == 0 && form.listTargets()->size() == TargetCount ? took : -1;
}

void LoadAndShowAgainstReadingAlone(benchmark::State& state)
{
    application();
    // The list is written once, outside the sandbox, whose folders go with each run of this function.
    const std::u16string path = KyWide::fromUtf8(listFile());
    coretest::ProgramSandbox sandbox;
    BatchWizClass::install();
    sandbox.make();
    TBatchWizardForm form(nullptr);
    form.resize(900, 700);
    form.show();
    QCoreApplication::processEvents();
    const StrStore pathText(path.c_str());
    std::vector<double> ratios;
    bool windowFirst = false;
    for (auto _ : state) {
        windowFirst = !windowFirst;
        // Each load starts from an empty window: freeing the last one's targets is New's work.
        state.PauseTiming();
        form.FileNewClick();
        state.ResumeTiming();
        double read = 0, shown = 0;
        if (windowFirst) {
            shown = loadAndShow(form, path);
            state.PauseTiming();
            read = readAlone(pathText);
        } else {
            state.PauseTiming();
            read = readAlone(pathText);
            state.ResumeTiming();
            shown = loadAndShow(form, path);
            state.PauseTiming();
        }
        if (read <= 0 || shown <= 0) {
            state.SkipWithError(read <= 0 ? "the list was not read" : "the list was not shown");
            break;
        }
        ratios.push_back(shown / read);
        state.ResumeTiming();
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) state.counters["paired_ratio"] = ratios[ratios.size() / 2];
    state.SetItemsProcessed(state.iterations() * TargetCount);
}
BENCHMARK(LoadAndShowAgainstReadingAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
