// An array with text keys: qmvscript fills one with a million keys and reads every key back,
// against the same program with a python3 dict, each a whole run of its program (start, load and
// output included), measured in the same run. The last entry, Summary, reports qmvscript's time
// over python3's (goal: at most 3) and the time of 10^5 keys over that of 10^6 (about 1/10 while
// a key costs the same however many there are).
#include <benchmark/benchmark.h>

#include <chrono>

#include "ScriptBenchSupport.h"
#include "ScriptTestSupport.h"

using namespace scriptbench;
using namespace scripttest;

namespace {

const char* const ScriptSource = R"(
function fill()
{
    $a = 0;
    $a.resetArray();
    for ($i = 0; $i < $count; $i++) {
        $a['k' + $i] = $i;
    }
    $sum = 0;
    for ($i = 0; $i < $count; $i++) {
        $sum = $sum + $a['k' + $i];
    }
    $keys = $a.arrayLength();
    unset($a);
}
)";

const char* const PythonSource = R"(import sys
count = int(sys.argv[1])
a = {}
for i in range(count):
    a['k' + str(i)] = i
s = 0
for i in range(count):
    s = s + a['k' + str(i)]
assert len(a) == count
print(s)
)";

// The sum of 0 .. count - 1, which both programs print.
std::string expectedSum(long long count)
{
    return std::to_string(count * (count - 1) / 2);
}

void Script(benchmark::State& state)
{
    static TempDir dir;
    const std::string file = dir.write("keys.qms", ScriptSource);
    const long long count = state.range(0);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome =
            run(dir.path(), QMVSCRIPT_PROGRAM, {"--set", "count=" + std::to_string(count), file, "fill"});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (outcome.status != 0 || outcome.out.find("\"sum\":" + expectedSum(count)) == std::string::npos) {
            state.SkipWithError(("qmvscript failed: " + outcome.out.substr(0, 300)).c_str());
            return;
        }
        state.SetIterationTime(seconds);
        remember("script" + std::to_string(count), seconds);
    }
}

void PythonDict(benchmark::State& state)
{
    if (!Python) {
        state.SkipWithError("not installed");
        return;
    }
    static TempDir dir;
    const std::string file = dir.write("keys.py", PythonSource);
    const long long count = state.range(0);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = run(dir.path(), Python, {file, std::to_string(count)});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (outcome.status != 0 || outcome.out.find(expectedSum(count)) == std::string::npos) {
            state.SkipWithError(outcome.err.c_str());
            return;
        }
        state.SetIterationTime(seconds);
        remember("python" + std::to_string(count), seconds);
    }
}

void Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    state.counters["script/python"] = ratio("script1000000", "python1000000");
    state.counters["script1e5/1e6"] = ratio("script100000", "script1000000");
}

// Interleaved, so that the load of a shared machine falls on both alike.
BENCHMARK(Script)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(PythonDict)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Summary)->Iterations(1);

}  // namespace
