// What a Batch Wizard validation run costs over a real HTML manual, against qmvcmd validating the
// same files from a command file.
//
// The documents: every .html file of one folder (BATCH_BENCH_FOLDER, else the libsecret manual of
// the system's documentation, 275 files and 3.3 MB). Each iteration runs, one after the other:
// - the Batch Wizard: a whole run of the Batch Wizard (control thread, work thread, the engine step)
//   over a target list of the files, with a window that takes the progress lines and drops them;
// - qmvcmd: `qmvcmd -F list.txt`, one "-E(stdout) <file>" line per document, standard
//   output to /dev/null (the program starts, loads the engine and its configuration once);
// - libtidy alone: libtidy called directly on each document's bytes in this process, the bound of
//   both: the engine parses under one process-wide libtidy lock, so neither can parse documents in
//   parallel, and no run can be faster than the parses one after the other.
// The benchmark's time is the Batch Wizard run's; "documents" says how many it validated;
// "paired_ratio" is the median of each iteration's Batch Wizard run over its qmvcmd run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../cmdline/ProcessorBenchSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "BatchBenchEngine.h"
#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "KyBatchWizardWindow.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "BatchBenchRun.h"

#include <QCoreApplication>

extern char** environ;

namespace {

const std::string& workFolder()
{
    static const std::string folder = qmvbench::makeWorkFolder("/tmp/batch-bench-XXXXXX");
    return folder;
}

const std::vector<std::string>& documents()
{
    return qmvbench::batchBenchDocuments();
}

QCoreApplication& application()
{
    return batchbench::coreApplication("batch-bench");
}

// The window of a run, counting the validated targets.
class BenchWindow : public batchbench::RunWindow {
public:
    void onProgress(BatchWizardJobClass& job) override { validated = job.targetsValidated.load(); }
    uint64_t validated = 0;
};

using Engine = qmvbench::BatchBenchEngine;

Engine& engine()
{
    static Engine bound(workFolder());
    return bound;
}

// One Batch Wizard run over the documents; its wall time in seconds, and the validated count.
double batchWizardRun(uint64_t& validated)
{
    BenchWindow window;
    window.configuration = engine().configuration;
    for (const std::string& file : documents())
        BatchWizardJobClass::addTarget(nullptr, &window.targets, KyWide::fromUtf8(file).c_str(),
                                       0x8 | BatchWizardJobClass::AddNoWindow
                                           | BatchWizardJobClass::AddNoDuplicateCheck);
    const auto start = batchbench::runToEnd(window);
    validated = window.validated;
    return batchbench::secondsSince(start);
}

// qmvcmd -F over a command file of the documents; its wall time in seconds, negative on failure.
double qmvcmdCommandFile()
{
    static const std::string list = [] {
        const std::string name = workFolder() + "/list.txt";
        std::ofstream out(name);
        for (const std::string& file : documents())
            out << "-E(stdout) " << file << "\n";
        return name;
    }();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = QMVCMD_PROGRAM, flag = "-F", file = list;
    char* argv[] = {program.data(), flag.data(), file.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = batchbench::secondsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) < 250 ? seconds : -1;
}

// libtidy on every document's bytes, one after the other, in this process.
double libtidyAlone()
{
    static const std::vector<std::string> bytes = [] {
        std::vector<std::string> out;
        for (const std::string& file : documents()) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            out.push_back(all.str());
        }
        return out;
    }();
    const auto start = std::chrono::steady_clock::now();
    unsigned messages = 0;
    for (const std::string& document : bytes)
        messages += qmvbench::runLibtidy(document, nullptr, [](TidyMessage) -> Bool { return no; });
    benchmark::DoNotOptimize(messages);
    return batchbench::secondsSince(start);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Each iteration runs the three, in an order that turns with the iteration, so that a change of
// the machine's load falls on all of them alike. The time is the Batch Wizard run's.
void BatchWizardAgainstQmvcmd(benchmark::State& state)
{
    application();
    if (engine().configuration < 0 || documents().empty()) {
        state.SkipWithError("no engine or no documents");
        return;
    }
    std::vector<double> batch, qmvcmd, tidy, ratios;
    uint64_t validated = 0;
    int turn = 0;
    for (auto _ : state) {
        double b = 0, q = 0;
        for (int k = 0; k < 3; ++k) {
            switch ((turn + k) % 3) {
            case 0: b = batchWizardRun(validated); break;
            case 1: q = qmvcmdCommandFile(); break;
            default: tidy.push_back(libtidyAlone()); break;
            }
        }
        ++turn;
        if (q < 0) {
            state.SkipWithError("qmvcmd failed");
            break;
        }
        batch.push_back(b);
        qmvcmd.push_back(q);
        ratios.push_back(b / q);
        state.SetIterationTime(b);
    }
    state.counters["documents"] = static_cast<double>(validated);
    state.counters["batch_ms"] = median(batch) * 1000;
    state.counters["qmvcmd_ms"] = median(qmvcmd) * 1000;
    state.counters["libtidy_ms"] = median(tidy) * 1000;
    state.counters["batch/qmvcmd"] = median(qmvcmd) > 0 ? median(batch) / median(qmvcmd) : 0;
    // The two of one iteration ran back to back: their ratio is steadier on a machine whose speed
    // drifts than the ratio of the medians.
    state.counters["paired_ratio"] = median(ratios);
    const auto fastest = [](const std::vector<double>& runs) {
        return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end()) * 1000;
    };
    state.counters["batch_min_ms"] = fastest(batch);
    state.counters["qmvcmd_min_ms"] = fastest(qmvcmd);
}

// QM_BENCH_ITERATIONS sets the iterations (1 for a profiler run; default 9).
int iterations()
{
    const char* given = std::getenv("QM_BENCH_ITERATIONS");
    const int n = given ? std::atoi(given) : 0;
    return n > 0 ? n : 9;
}

}  // namespace

BENCHMARK(BatchWizardAgainstQmvcmd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations());
