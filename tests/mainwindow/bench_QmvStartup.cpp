// Start-up to exit of `qmv -quietstart -Quit` against a bare Qt program that shows one QMainWindow
// and quits on its first idle. Both run offscreen in one sandbox, alternately, so that both see the
// same machine load; the counters give each one's mean and the ratio (goal: at most 1.5).
#include "QmvProgramSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

double secondsOf(const std::string& program, const std::vector<std::string>& arguments)
{
    const auto start = std::chrono::steady_clock::now();
    const int code = qmvtest::ProgramSandbox::run(program, arguments);
    const auto end = std::chrono::steady_clock::now();
    if (code != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

void BM_QmvQuietStartQuitAgainstBareQt(benchmark::State& state)
{
    qmvtest::ProgramSandbox sandbox;
    // A first run makes the settings and warms the caches for both.
    secondsOf(QMV_PROGRAM, {"-quietstart", "-Quit"});
    secondsOf(QM_BARE_MAINWINDOW, {});
    double qmv = 0;
    double bare = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double q = secondsOf(QMV_PROGRAM, {"-quietstart", "-Quit"});
        const double b = secondsOf(QM_BARE_MAINWINDOW, {});
        if (q < 0 || b < 0) {
            state.SkipWithError("a program failed");
            break;
        }
        state.SetIterationTime(q);
        qmv += q;
        bare += b;
        ++runs;
    }
    if (runs == 0) return;
    state.counters["qmv_ms"] = 1000 * qmv / static_cast<double>(runs);
    state.counters["bare_qt_ms"] = 1000 * bare / static_cast<double>(runs);
    state.counters["ratio"] = qmv / bare;
}
BENCHMARK(BM_QmvQuietStartQuitAgainstBareQt)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
