// Start-up to exit of `qmv -quietstart -Quit` against a bare Qt program that shows one QMainWindow
// and quits on its first idle. Both run offscreen in one sandbox, alternately, so that both see the
// same machine load; the counters give each one's median and the ratio of the medians (goal: at most
// 1.5), and the ratio of the means. QMV_BENCH_PROGRAM names another qmv to measure (one built
// earlier, with its engine beside it), for figures before and after a change.
#include "QmvProgramSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>

namespace {

using qmvtest::ProcessSandbox;

double secondsOf(const std::string& program, const std::vector<std::string>& arguments)
{
    return ProcessSandbox::secondsOf(program, arguments);
}

std::string qmvProgram()
{
    const char* other = std::getenv("QMV_BENCH_PROGRAM");
    return other && *other ? other : QMV_PROGRAM;
}

void BM_QmvQuietStartQuitAgainstBareQt(benchmark::State& state)
{
    qmvtest::ProcessSandbox sandbox;
    // A first run makes the settings and warms the caches for both.
    secondsOf(qmvProgram(), {"-quietstart", "-Quit"});
    secondsOf(QM_BARE_MAINWINDOW, {});
    std::vector<double> qmv;
    std::vector<double> bare;
    for (auto _ : state) {
        const double q = secondsOf(qmvProgram(), {"-quietstart", "-Quit"});
        const double b = secondsOf(QM_BARE_MAINWINDOW, {});
        if (q < 0 || b < 0) {
            state.SkipWithError("a program failed");
            break;
        }
        state.SetIterationTime(q);
        qmv.push_back(q);
        bare.push_back(b);
    }
    if (qmv.empty()) return;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
    state.counters["qmv_ms"] = 1000 * median(qmv);
    state.counters["bare_qt_ms"] = 1000 * median(bare);
    state.counters["ratio"] = median(qmv) / median(bare);
    state.counters["ratio_of_means"] = sum(qmv) / sum(bare);
}
BENCHMARK(BM_QmvQuietStartQuitAgainstBareQt)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
