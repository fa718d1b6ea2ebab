// What qmvcmd costs on large documents with many messages, and what one run costs to start.
//
// ManyMessages/<MB>: generated HTML documents of 1, 4 and 16 MB in which every block draws eight
// messages (about 45 bytes of document per message line), validated by `qmvcmd -R2 -E(stdout)`
// with standard output going to a file, against the baseline program qm_tidy_message_lines, which
// calls libtidy directly and writes libtidy's own line of each message to a file. FewMessages/16:
// the same size with one messy block in a thousand, the others clean. OneLine/<MB>: the many-message
// documents with every line break taken out, as minified pages come. Each iteration starts both programs one
// after the other (in alternating order) and takes the child's wall time, its CPU time and its
// peak resident size from wait4. The benchmark's time is qmvcmd's wall time; the counters give
// both programs' figures and the ratios.
//
// Startup: a small document, 1,000 times each: qmvcmd -R2, the tidy program (tidy -e -q) and
// /bin/true.
//
// QMVCMD_BENCH_PROGRAM names another qmvcmd to measure (one built earlier, with its engine beside
// it), for figures before and after a change.
//
// After the runs, qmvcmd's and the baseline's wall times on the many-message documents are fitted
// to a line (least squares): the slope in ms per MB and the largest relative distance of a
// point from the line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ProcessorBenchSupport.h"

extern char** environ;

#ifndef QMVCMD_TIDY_PROGRAM
#define QMVCMD_TIDY_PROGRAM "/usr/bin/tidy"
#endif

namespace {

// A private folder for the settings, the engine's configuration, the documents and the outputs.
const std::string& workFolder()
{
    static const std::string folder = qmvbench::makeWorkFolder("/tmp/qmvcmd-large-XXXXXX");
    return folder;
}

std::string qmvcmdProgram()
{
    const char* other = std::getenv("QMVCMD_BENCH_PROGRAM");
    return other && *other ? other : QMVCMD_PROGRAM;
}

struct ChildRun {
    bool ok = false;
    int status = -1;
    double wallMs = 0;
    double cpuMs = 0;
    double maxRssMB = 0;
};

// Starts the program with standard input from /dev/null, standard output into the file (or
// /dev/null) and standard error thrown away, and waits for it.
ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments, const std::string& output)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.maxRssMB = usage.ru_maxrss / 1024.0;  // kilobytes
    return run;
}

// A document of about `megabytes` MB of repeated blocks. A messy block draws eight messages from
// three phases of libtidy (parsing, clean-up, diagnosis), so they arrive out of line order; its
// text holds non-ASCII characters and a tab. A clean block draws none. Without `messy`, one block
// in a thousand is messy.
std::string generateDocument(int megabytes, bool messy)
{
    const size_t size = static_cast<size_t>(megabytes) << 20;
    std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Generated</title>\n"
                    "</head>\n<body>\n";
    const char* plain =
        "<p>Plain sentence of ordinary text that draws no message at all, as most of a page does.</p>\n";
    s.reserve(size + 1024);
    for (size_t i = 0; s.size() < size; ++i) {
        const std::string n = std::to_string(i);
        s += "<div class=\"row\" id=\"r" + n + "\">\n";
        if (messy || i % 1000 == 0) {
            s += "\t<p>Entry " + n + ": caf\xC3\xA9 \xE2\x82\xAC" "12 \xE6\x97\xA5\xE6\x9C\xAC with <b>bold <i>text</b></i> "
                 "and <img src=\"p" + n + ".png\"> here.</p>\n";
            s += plain;
            s += "<ul><li>one<li>two</ul><p align=\"left\">x &copy y <blink>z</blink></p>\n";
        } else {
            s += "\t<p>Entry " + n + ": caf\xC3\xA9 \xE2\x82\xAC" "12 \xE6\x97\xA5\xE6\x9C\xAC with <b>bold <i>text</i></b> "
                 "and <img src=\"p" + n + ".png\" alt=\"p\"> here.</p>\n";
            s += plain;
            s += "<ul><li>one</li><li>two</li></ul><p>x &copy; y <em>z</em></p>\n";
        }
        s += plain;
        s += "</div>\n";
    }
    s += "</body>\n</html>\n";
    return s;
}

size_t linesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    size_t n = 0;
    std::string line;
    while (std::getline(in, line))
        ++n;
    return n;
}

enum class Kind { Many, Few, OneLine };

std::string documentFile(int megabytes, Kind kind)
{
    static const char* const names[] = {"many-", "few-", "oneline-"};
    const std::string path = workFolder() + "/" + names[static_cast<int>(kind)] + std::to_string(megabytes) + "MB.html";
    if (!std::filesystem::exists(path)) {
        std::string text = generateDocument(megabytes, kind != Kind::Few);
        if (kind == Kind::OneLine)
            std::erase(text, '\n');
        std::ofstream(path, std::ios::binary) << text;
    }
    return path;
}

// Mean wall times by document size, for the fit at the end.
std::map<int, double> qmvcmdWallMs, baselineWallMs;

void compareOn(benchmark::State& state, Kind kind)
{
    const int megabytes = static_cast<int>(state.range(0));
    const std::string document = documentFile(megabytes, kind);
    const std::string qmvcmdOut = workFolder() + "/qmvcmd.txt";
    const std::string baselineOut = workFolder() + "/baseline.txt";
    ChildRun q, b, sumQ, sumB;
    bool qmvcmdFirst = true;
    for (auto _ : state) {
        auto runQmvcmd = [&] { q = runChild(qmvcmdProgram(), {"-R2", "-E(stdout)", document}, qmvcmdOut); };
        auto runBaseline = [&] { b = runChild(QM_TIDY_MESSAGE_LINES, {document, baselineOut}, ""); };
        if (qmvcmdFirst) {
            runQmvcmd();
            runBaseline();
        } else {
            runBaseline();
            runQmvcmd();
        }
        qmvcmdFirst = !qmvcmdFirst;
        if (!q.ok || !b.ok || b.status != 0) {
            state.SkipWithError("a program did not run");
            return;
        }
        state.SetIterationTime(q.wallMs / 1e3);
        for (auto [sum, one] : {std::pair{&sumQ, &q}, std::pair{&sumB, &b}}) {
            sum->wallMs += one->wallMs;
            sum->cpuMs += one->cpuMs;
            sum->maxRssMB = std::max(sum->maxRssMB, one->maxRssMB);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["qmvcmd_ms"] = sumQ.wallMs / n;
    state.counters["baseline_ms"] = sumB.wallMs / n;
    state.counters["time_ratio"] = sumQ.wallMs / sumB.wallMs;
    state.counters["qmvcmd_cpu_ms"] = sumQ.cpuMs / n;
    state.counters["baseline_cpu_ms"] = sumB.cpuMs / n;
    state.counters["cpu_ratio"] = sumQ.cpuMs / sumB.cpuMs;
    state.counters["qmvcmd_MB"] = sumQ.maxRssMB;
    state.counters["baseline_MB"] = sumB.maxRssMB;
    state.counters["rss_ratio"] = sumQ.maxRssMB / sumB.maxRssMB;
    state.counters["lines"] = static_cast<double>(linesOf(qmvcmdOut));
    state.counters["exit"] = q.status;
    if (kind == Kind::Many) {
        qmvcmdWallMs[megabytes] = sumQ.wallMs / n;
        baselineWallMs[megabytes] = sumB.wallMs / n;
    }
}

void ManyMessages(benchmark::State& state)
{
    compareOn(state, Kind::Many);
}

void FewMessages(benchmark::State& state)
{
    compareOn(state, Kind::Few);
}

void OneLine(benchmark::State& state)
{
    compareOn(state, Kind::OneLine);
}

void Startup(benchmark::State& state)
{
    const std::string document = workFolder() + "/small.html";
    std::ofstream(document, std::ios::binary)
        << "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Small</title></head>\n<body><p>One <b>paragraph.</p>\n"
           "</body></html>\n";
    double qmvcmd = 0, tidy = 0, none = 0, qmvcmdCpu = 0, tidyCpu = 0;
    for (auto _ : state) {
        const ChildRun q = runChild(qmvcmdProgram(), {"-R2", document}, "");
        const ChildRun t = runChild(QMVCMD_TIDY_PROGRAM, {"-e", "-q", document}, "");
        const ChildRun n = runChild("/bin/true", {}, "");
        if (!q.ok || !t.ok || !n.ok) {
            state.SkipWithError("a program did not run");
            return;
        }
        state.SetIterationTime(q.wallMs / 1e3);
        qmvcmd += q.wallMs;
        tidy += t.wallMs;
        none += n.wallMs;
        qmvcmdCpu += q.cpuMs;
        tidyCpu += t.cpuMs;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["qmvcmd_ms"] = qmvcmd / n;
    state.counters["tidy_ms"] = tidy / n;
    state.counters["true_ms"] = none / n;
    state.counters["qmvcmd_cpu_ms"] = qmvcmdCpu / n;
    state.counters["tidy_cpu_ms"] = tidyCpu / n;
    state.counters["ratio_to_tidy"] = qmvcmd / tidy;
}

// Least-squares line through (MB, ms): slope, intercept and the largest relative distance of a
// point from the line.
void printFit(const char* name, const std::map<int, double>& points)
{
    if (points.size() < 2)
        return;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto [x, y] : points) {
        sx += x;
        sy += y;
        sxx += static_cast<double>(x) * x;
        sxy += x * y;
    }
    const double n = static_cast<double>(points.size());
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    double worst = 0;
    for (auto [x, y] : points)
        worst = std::max(worst, std::fabs(y - (slope * x + intercept)) / y);
    std::printf("%s: %.1f ms per MB, %.1f ms at 0 MB, largest distance from the line %.1f%%\n", name, slope,
                intercept, worst * 100);
}

}  // namespace

BENCHMARK(ManyMessages)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5);
BENCHMARK(FewMessages)->Arg(16)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5);
BENCHMARK(OneLine)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5);
BENCHMARK(Startup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1000);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFit("qmvcmd", qmvcmdWallMs);
    printFit("baseline", baselineWallMs);
    std::error_code ec;
    std::filesystem::remove_all(workFolder(), ec);
    return 0;
}
