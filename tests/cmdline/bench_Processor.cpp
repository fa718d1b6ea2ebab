// What qmvcmd costs beyond the checking itself.
//
// CommandFile: one qmvcmd process validating a few hundred HTML documents of the installed
// packages' manuals (/usr/share/doc) listed in a command file, against LibtidyDirect: libtidy
// called directly in this process on the same files (read, parse, clean, diagnose, collect the
// messages, write nothing). SeparateRuns: one qmvcmd process per small document, against
// SpawnOnly: starting and waiting for /bin/true, the cost of any process.
// ResultsFiles: a command file whose every line validates one document into its own results file
// (-outputfile), against ResultsToStdout: the same lines writing the messages to standard output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <tidy/tidy.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KyProcess.h"
#include "KyWide.h"
#include "ProcessorBenchSupport.h"

namespace {

constexpr size_t MaxDocuments = 400;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<std::string>& manualFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> found;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it("/usr/share/doc", ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().extension() == ".html")
                found.push_back(it->path().string());
        }
        std::sort(found.begin(), found.end());
        if (found.size() > MaxDocuments)
            found.resize(MaxDocuments);
        return found;
    }();
    return files;
}

// A private folder for the settings, the engine's configuration and the command file.
const std::string& workFolder()
{
    static const std::string folder = qmvbench::makeWorkFolder("/tmp/qmvcmd-bench-XXXXXX");
    return folder;
}

// Starts a program with no input and its output thrown away; its exit status.
int startQuietly(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::u16string> argv{KyWide::fromUtf8(program)};
    for (const std::string& a : arguments)
        argv.push_back(KyWide::fromUtf8(a));
    const int savedIn = dup(0), savedOut = dup(1), savedErr = dup(2);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    long pid = 0;
    const bool started = KyProcess::spawn(KyWide::fromUtf8(program), argv, &pid);
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    for (int fd : {null, savedIn, savedOut, savedErr})
        close(fd);
    return started ? KyProcess::wait(pid) : -1;
}

// CPU time (user and system) used so far by the children that have ended, in milliseconds.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

Bool TIDY_CALL collect(TidyMessage m)
{
    auto* list = static_cast<std::vector<std::string>*>(tidyGetAppData(tidyGetMessageDoc(m)));
    if (tidyGetMessageLine(m) > 0)
        list->push_back(tidyGetMessageDefault(m));
    return no;
}

void LibtidyDirect(benchmark::State& state)
{
    tidySetLanguage("en");
    size_t messages = 0;
    for (auto _ : state) {
        messages = 0;
        for (const std::string& path : manualFiles()) {
            const std::string bytes = readFile(path);
            std::vector<std::string> list;
            benchmark::DoNotOptimize(qmvbench::runLibtidy(bytes, &list, collect));
            messages += list.size();
        }
    }
    state.counters["documents"] = double(manualFiles().size());
    state.counters["messages"] = double(messages);
}

void CommandFile(benchmark::State& state)
{
    std::string lines;
    for (const std::string& path : manualFiles())
        lines += "\"" + path + "\"\n";
    const std::string file = workFolder() + "/manuals.txt";
    std::ofstream(file, std::ios::binary) << lines;
    const double cpuBefore = childrenCpuMs();
    for (auto _ : state) {
        // Flags 3: no questions, go on after a failing line.
        const int status = startQuietly(QMVCMD_PROGRAM, {"-R2", "-F3", file});
        if (status < 0)
            state.SkipWithError("qmvcmd did not start");
    }
    state.counters["documents"] = double(manualFiles().size());
    state.counters["qmvcmd_cpu_ms"] = (childrenCpuMs() - cpuBefore) / double(state.iterations());
}

// A command file of one line per document: into a results file each, or to standard output.
void commandFileOfLines(benchmark::State& state, bool resultsFiles)
{
    const std::string results = workFolder() + "/results";
    std::filesystem::create_directories(results);
    std::string lines;
    size_t n = 0;
    for (const std::string& path : manualFiles()) {
        if (resultsFiles)
            lines += "-outputfile \"" + results + "/" + std::to_string(n++) + ".txt\" \"" + path + "\"\n";
        else
            lines += "-E(stdout) \"" + path + "\"\n";
    }
    const std::string file = workFolder() + (resultsFiles ? "/results-files.txt" : "/results-stdout.txt");
    std::ofstream(file, std::ios::binary) << lines;
    const double cpuBefore = childrenCpuMs();
    for (auto _ : state) {
        if (startQuietly(QMVCMD_PROGRAM, {"-R2", "-F3", file}) < 0)
            state.SkipWithError("qmvcmd did not start");
    }
    state.counters["documents"] = double(manualFiles().size());
    state.counters["qmvcmd_cpu_ms"] = (childrenCpuMs() - cpuBefore) / double(state.iterations());
}

void ResultsFiles(benchmark::State& state) { commandFileOfLines(state, true); }
void ResultsToStdout(benchmark::State& state) { commandFileOfLines(state, false); }

void SeparateRuns(benchmark::State& state)
{
    const std::string document = workFolder() + "/small.html";
    std::ofstream(document, std::ios::binary)
        << "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Small</title></head>\n<body><p>One <b>paragraph.</p>\n"
           "</body></html>\n";
    const double cpuBefore = childrenCpuMs();
    for (auto _ : state) {
        if (startQuietly(QMVCMD_PROGRAM, {"-R2", document}) < 0)
            state.SkipWithError("qmvcmd did not start");
    }
    state.counters["qmvcmd_cpu_ms"] = (childrenCpuMs() - cpuBefore) / double(state.iterations());
}

void SpawnOnly(benchmark::State& state)
{
    const double cpuBefore = childrenCpuMs();
    for (auto _ : state)
        startQuietly("/bin/true", {});
    state.counters["child_cpu_ms"] = (childrenCpuMs() - cpuBefore) / double(state.iterations());
}

}  // namespace

BENCHMARK(LibtidyDirect)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(CommandFile)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(ResultsFiles)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(ResultsToStdout)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(SeparateRuns)->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK(SpawnOnly)->Unit(benchmark::kMillisecond)->Iterations(1000);
