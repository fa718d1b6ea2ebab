// Integer arithmetic and one-character string appends in a loop: the interpreter against the same
// program in python3 and lua5.4, measured in the same run. The last entry, Summary, reports the
// ratios: script time over python3's (goal: at most 2) and over lua5.4's, and the time of 10^5
// iterations over that of 10^6 (goal: at most 1/8, so appends stay linear).
#include <benchmark/benchmark.h>

#include <chrono>

#include "ScriptBenchSupport.h"
#include "ScriptTestSupport.h"

using namespace scriptbench;
using namespace scripttest;

namespace {

const char* const ScriptSource = R"(
function loop()
{
    $s = '';
    $n = 0;
    for ($i = 0; $i < $count; $i++) {
        $n = $n + $i * 2 - 1;
        $s += 'x';
    }
    $length = $s.stringLength();
}
)";

// Each prints the seconds its loop took.
const char* const PythonSource = R"(import sys, time
def loop(count):
    s = ''
    n = 0
    for i in range(count):
        n = n + i * 2 - 1
        s += 'x'
    return len(s)
start = time.perf_counter()
assert loop(int(sys.argv[1])) == int(sys.argv[1])
print(time.perf_counter() - start)
)";

// Lua strings are immutable and ".." copies; its linear append is a table of pieces.
const char* const LuaSource = R"(local function loop(count)
  local parts = {}
  local n = 0
  for i = 0, count - 1 do
    n = n + i * 2 - 1
    parts[#parts + 1] = 'x'
  end
  return #table.concat(parts)
end
local start = os.clock()
assert(loop(tonumber(arg[1])) == tonumber(arg[1]))
print(os.clock() - start)
)";

void Script(benchmark::State& state)
{
    static TempDir dir;
    InterpreterW interpreter;
    if (loadScript(interpreter, dir, ScriptSource).hasError()) {
        state.SkipWithError("the script did not load");
        return;
    }
    const long long count = state.range(0);
    for (auto _ : state) {
        interpreter.globals.getVar_WithCreate(u"count")->setValueInt(count);
        ErrorStore2 err;
        const auto start = std::chrono::steady_clock::now();
        call(interpreter, err, u"loop");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (err.hasError() || global(interpreter, u"length") != std::to_string(count)) {
            state.SkipWithError("the script failed");
            return;
        }
        state.SetIterationTime(seconds);
        remember("script" + std::to_string(count), seconds);
    }
}

void External(benchmark::State& state, const char* program, const char* source, const char* name)
{
    if (!program) {
        state.SkipWithError("not installed");
        return;
    }
    static TempDir dir;
    const std::string file = dir.write(std::string(name) + ".src", source);
    const long long count = state.range(0);
    for (auto _ : state) {
        const Outcome outcome = run(dir.path(), program, {file, std::to_string(count)});
        if (outcome.status != 0) {
            state.SkipWithError(outcome.err.c_str());
            return;
        }
        const double seconds = std::stod(outcome.out);
        state.SetIterationTime(seconds);
        remember(std::string(name) + std::to_string(count), seconds);
    }
}

void Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    state.counters["script/python"] = ratio("script1000000", "python1000000");
    state.counters["script/lua"] = ratio("script1000000", "lua1000000");
    state.counters["script1e5/1e6"] = ratio("script100000", "script1000000");
}

// Interleaved, so that the load of a shared machine falls on all of them alike.
BENCHMARK(Script)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(External, python, Python, PythonSource, "python")
    ->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(External, lua, Lua, LuaSource, "lua")
    ->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Summary)->Iterations(1);

}  // namespace
