// What the Batch Wizard window costs a run: a validation run over a real HTML manual started from the
// window (its progress page, bar, captions, timer and idle refresh all working, offscreen), against
// the same run with a window that drops the progress (the run of bench_BatchValidateManual).
//
// The documents: every .html file of one folder (BATCH_BENCH_FOLDER, else the libsecret manual of
// the system's documentation, 275 files). Each iteration runs both, in an order that turns; the
// benchmark's time is the window's run, "paired_ratio" the median of each iteration's window run
// over its run without a window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../cmdline/ProcessorBenchSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "BatchBenchEngine.h"
#include "BatchBenchRun.h"
#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "KyBatchProgressView.h"
#include "KyBatchWizardWindow.h"
#include "KyWide.h"
#include "TBatchJobThread.h"
#include "TBatchWizardForm.h"
#include "prgclass.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

const std::string& workFolder()
{
    static const std::string folder = qmvbench::makeWorkFolder("/tmp/batch-window-bench-XXXXXX");
    return folder;
}

const std::vector<std::string>& documents()
{
    return qmvbench::batchBenchDocuments();
}

QApplication& application()
{
    static int argc = 1;
    static char name[] = "batch-window-bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

using BenchWindow = batchbench::RunWindow;

using Engine = qmvbench::BatchBenchEngine;

Engine& engine()
{
    static Engine bound(workFolder());
    return bound;
}

void addDocuments(BatchWizTargetList& list)
{
    for (const std::string& file : documents())
        BatchWizardJobClass::addTarget(nullptr, &list, KyWide::fromUtf8(file).c_str(),
                                       0x8 | BatchWizardJobClass::AddNoWindow | BatchWizardJobClass::AddNoDuplicateCheck);
}

template <class Done>
void runEvents(Done&& done)
{
    QTimer tick;
    tick.start(1);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The run without a window; its wall time in seconds.
double runWithoutWindow()
{
    BenchWindow window;
    window.configuration = engine().configuration;
    addDocuments(window.targets);
    window.windowFlags.fetch_or(KyBatchWizardWindow::WindowProcessing);
    const auto start = std::chrono::steady_clock::now();
    auto* thread = new TBatchJobThread(window, {}, 0);
    thread->start();
    runEvents([] { return TBatchJobThread::liveThreads() == 0; });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same run started from the Batch Wizard window (as a command starts it: no dialog), until the
// window is back in its editing state; its wall time in seconds, and the lines its page holds.
double runFromWindow(TBatchWizardForm& form, int& lines)
{
    BatchWizTargetList& list = *form.listTargets();
    BatchWizTargetClass::resetArray(list, nullptr);
    addDocuments(list);
    const auto start = std::chrono::steady_clock::now();
    form.FileStartProcessingClick(nullptr);
    runEvents([&] { return TBatchJobThread::liveThreads() == 0 && !form.runActive() && !form.wasProcessing; });
    lines = form.LMDBatchProgressEdit->lineCount();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BatchWizardWindowAgainstNoWindow(benchmark::State& state)
{
    application();
    if (engine().configuration < 0 || documents().empty()) {
        state.SkipWithError("no engine or no documents");
        return;
    }
    TBatchWizardForm form(nullptr);
    form.resize(800, 600);
    form.show();
    std::vector<double> windowed, bare, ratios;
    int lines = 0;
    int turn = 0;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (turn++ % 2 == 0) {
            a = runFromWindow(form, lines);
            b = runWithoutWindow();
        } else {
            b = runWithoutWindow();
            a = runFromWindow(form, lines);
        }
        windowed.push_back(a);
        bare.push_back(b);
        ratios.push_back(a / b);
        state.SetIterationTime(a);
    }
    state.counters["documents"] = static_cast<double>(documents().size());
    state.counters["progress_lines"] = lines;
    state.counters["window_ms"] = median(windowed) * 1000;
    state.counters["no_window_ms"] = median(bare) * 1000;
    state.counters["paired_ratio"] = median(ratios);
}

int iterations()
{
    const char* given = std::getenv("QM_BENCH_ITERATIONS");
    const int n = given ? std::atoi(given) : 0;
    return n > 0 ? n : 9;
}

}  // namespace

BENCHMARK(BatchWizardWindowAgainstNoWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations());
