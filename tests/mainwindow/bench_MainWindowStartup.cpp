// main() to the first painted frame, and the peak resident memory, of qmv with empty settings
// against a bare QMainWindow with two QsciScintilla views, docks and a status bar. Each program
// runs in a fresh sandbox (so qmv starts with empty settings every time), offscreen, alternately,
// ending itself at its first painted frame (KyFirstPaintProbe); the wall time is taken from the
// start of the process to its end, the memory from the child's resource usage. The counters give
// each one's median and the ratios (goal: at most 2). A second case starts qmv on the settings an
// earlier run left (the usual start), which shows what the first run's settings creation costs.
#include "QmvProgramSupport.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

struct RunFigures {
    double seconds = -1;
    double peakMegabytes = 0;
};

// Runs the program in the sandbox (null: a fresh one).
RunFigures runToFirstPaint(const std::string& program, qmvtest::ProcessSandbox* kept = nullptr)
{
    std::unique_ptr<qmvtest::ProcessSandbox> fresh;
    if (!kept) fresh = std::make_unique<qmvtest::ProcessSandbox>();
    qmvtest::ProcessSandbox& sandbox = kept ? *kept : *fresh;
    sandbox.sandbox.env.set("QM_EXIT_AFTER_FIRST_PAINT", "1");
    RunFigures figures;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) return figures;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return figures;
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return figures;
    figures.seconds = std::chrono::duration<double>(end - start).count();
    figures.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return figures;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void firstPaintAgainstBare(benchmark::State& state, bool keepSettings)
{
    std::unique_ptr<qmvtest::ProcessSandbox> kept;
    if (keepSettings) kept = std::make_unique<qmvtest::ProcessSandbox>();
    // A first run of each warms the caches (and leaves the kept settings).
    runToFirstPaint(QMV_PROGRAM, kept.get());
    runToFirstPaint(QM_BARE_EDITOR_WINDOW);
    std::vector<double> qmvTimes, bareTimes, qmvMemory, bareMemory;
    for (auto _ : state) {
        const RunFigures q = runToFirstPaint(QMV_PROGRAM, kept.get());
        const RunFigures b = runToFirstPaint(QM_BARE_EDITOR_WINDOW);
        if (q.seconds < 0 || b.seconds < 0) {
            state.SkipWithError("a program did not reach its first frame");
            break;
        }
        state.SetIterationTime(q.seconds);
        qmvTimes.push_back(q.seconds);
        bareTimes.push_back(b.seconds);
        qmvMemory.push_back(q.peakMegabytes);
        bareMemory.push_back(b.peakMegabytes);
    }
    if (qmvTimes.empty()) return;
    state.counters["qmv_ms"] = 1000 * median(qmvTimes);
    state.counters["bare_ms"] = 1000 * median(bareTimes);
    state.counters["time_ratio"] = median(qmvTimes) / median(bareTimes);
    state.counters["qmv_peak_MB"] = median(qmvMemory);
    state.counters["bare_peak_MB"] = median(bareMemory);
    state.counters["memory_ratio"] = median(qmvMemory) / median(bareMemory);
}

void BM_QmvFirstPaintEmptySettingsAgainstBareEditorWindow(benchmark::State& state)
{
    firstPaintAgainstBare(state, false);
}
BENCHMARK(BM_QmvFirstPaintEmptySettingsAgainstBareEditorWindow)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_QmvFirstPaintKeptSettingsAgainstBareEditorWindow(benchmark::State& state)
{
    firstPaintAgainstBare(state, true);
}
BENCHMARK(BM_QmvFirstPaintKeptSettingsAgainstBareEditorWindow)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
