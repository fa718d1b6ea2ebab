// A link-checking run over the 40-page site of link_site.py on 127.0.0.1 (every answer 20 ms late,
// so that the clients wait on the server, not on the CPU): a whole Batch Wizard run from the first
// page with link following and the engine's link checker (pages validated, reports written),
// against `linkchecker` over the same site and the same links, in each iteration.
//
// Parallelism: the run fetches at most 2 pages at once and its link checker opens at most
// QXELinkConnectionsPerHost (2) connections to the host, so at most 4 requests reach the server at
// once; linkchecker runs with --threads 4, --check-extern (so that it checks the links out of /site/
// as the run does, without following them) and its per-host rate limit lifted (the server sends the
// "LinkChecker" header, its configuration allows 1000 requests a second). The engine's link cache
// is emptied before each run. "ratio" is linkchecker's time over the run's; linkchecker's start-up
// alone (--version) is measured too, and "ratio_without_startup" leaves it out of linkchecker's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BatchBenchEngine.h"
#include "BatchLinkChecker.h"
#include "BatchWizardJobClass.h"
#include "KyBatchWizardWindow.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "BatchBenchRun.h"
#include "prgclass.h"

#include "../cmdline/ProcessorBenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int DelayMs = 20;
constexpr int Downloads = 2;  // pages fetched at once by the run
constexpr int LinkCheckerThreads = Downloads + QXELinkConnectionsPerHost;
constexpr int Pages = 40;

QCoreApplication& application()
{
    return batchbench::coreApplication("batch-linkcheck-bench");
}

const std::string& workFolder()
{
    static const std::string folder = qmvbench::makeWorkFolder("/tmp/batch-linkcheck-bench-XXXXXX");
    return folder;
}

// The site's server, started once; its log names every request.
class SiteServer {
public:
    SiteServer()
    {
        log = workFolder() + "/requests.log";
        const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        process.start(python, {QString(QM_TEST_DATA) + "/link_site.py", "--log", QString::fromStdString(log),
                               "--delay-ms", QString::number(DelayMs)});
        if (process.waitForStarted(10000) && process.waitForReadyRead(10000))
            port = process.readLine().trimmed().toInt();
    }
    ~SiteServer()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // The requests logged so far, and those of them that begin with prefix; clear() starts again.
    size_t requests(const std::string& prefix = {}) const
    {
        std::ifstream in(log);
        size_t n = 0;
        for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    void clear() const { std::ofstream(log, std::ios::trunc); }

    QProcess process;
    std::string log;
    int port = 0;
};

SiteServer& server()
{
    application();
    static SiteServer running;
    return running;
}

qmvbench::BatchBenchEngine& program()
{
    static qmvbench::BatchBenchEngine made(workFolder());
    static const bool set = [] {
        BatchWizClass& o = *BatchWizClass::of(made.program.program->batchOptions);
        o.maxConcurrentHTTPRequests = Downloads;
        o.tool = BatchWizClass::ToolValidate;
        o.flags40 |= BatchWizClass::FlagLinkChecking | BatchWizClass::FlagMultiplePages;
        o.flags2 |= BatchWizClass::Flag2MasterLinkReport;
        return true;
    }();
    (void)set;
    return made;
}

class BenchWindow : public batchbench::RunWindow {
public:
    // QM_BENCH_LINES: each progress line with its time since the run began, to see where it waits.
    void onLine(const ProgressCacheClass& line) override
    {
        if (showLines)
            std::printf("%6.0f ms  %s\n",
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count(),
                        KyWide::toUtf8(line.text.c_str()).c_str());
    }
    const bool showLines = std::getenv("QM_BENCH_LINES") != nullptr;
    const std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
};

// The run's seconds from its start to the end of its last thread; negative when it missed pages.
double batchRun(size_t& requests)
{
    program();
    KySetBatchLinkChecker(nullptr);
    QXESetInteger3(QXEGlobalIntLinksToCheck, 0);  // empties the engine's link cache
    server().clear();
    BenchWindow window;
    window.configuration = program().configuration;
    BatchWizTargetClass* first = BatchWizardJobClass::addTarget(
        nullptr, &window.targets, KyWide::fromUtf8(server().url("/site/p01.html")).c_str(),
        0x20 | BatchWizardJobClass::AddNoWindow);
    if (!first) return -1;
    first->setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true, BatchWizTargetClass::TargetFlagDefaultLimitTo);
    const auto start = batchbench::runToEnd(window);
    const double seconds = batchbench::secondsSince(start);
    requests = server().requests();
    if (window.showLines) {
        std::ifstream in(server().log);
        for (std::string line; std::getline(in, line);) std::printf("server: %s\n", line.c_str());
    }
    // Every page fetched to be validated.
    if (server().requests("GET /site/") != Pages) return -1;
    return seconds;
}

// linkchecker's seconds with the arguments; negative when it did not run.
double linkchecker(const QStringList& arguments, size_t& requests)
{
    const QString found = QStandardPaths::findExecutable("linkchecker");
    if (found.isEmpty()) return -1;
    server().clear();
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(workFolder()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    const auto start = std::chrono::steady_clock::now();
    process.start(found, arguments);
    // Exit status 1 means bad links were found, which they are.
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() <= 1;
    const double seconds = batchbench::secondsSince(start);
    requests = server().requests();
    return ok ? seconds : -1;
}

double linkcheckerRun(size_t& requests)
{
    const std::string rc = workFolder() + "/linkcheckerrc";
    std::ofstream(rc) << "[checking]\nmaxrequestspersecond=1000\n";
    return linkchecker({"-f", QString::fromStdString(rc), "--threads", QString::number(LinkCheckerThreads),
                        "--check-extern", "--no-status", "-o", "none",
                        QString::fromStdString(server().url("/site/p01.html"))},
                       requests);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void LinkCheckRunAgainstLinkchecker(benchmark::State& state)
{
    if (server().port <= 0) {
        state.SkipWithError("the site's server did not start");
        return;
    }
    std::vector<double> ours, theirs, startup, ratios, ratiosWithoutStartup;
    size_t ourRequests = 0, theirRequests = 0, none = 0;
    for (auto _ : state) {
        const double batch = batchRun(ourRequests);
        const double other = linkcheckerRun(theirRequests);
        const double started = linkchecker({"--version"}, none);
        if (batch <= 0) {
            state.SkipWithError("the run missed pages");
            return;
        }
        state.SetIterationTime(batch);
        ours.push_back(batch);
        if (other > 0) {
            theirs.push_back(other);
            ratios.push_back(other / batch);
            if (started > 0) {
                startup.push_back(started);
                ratiosWithoutStartup.push_back((other - started) / batch);
            }
        }
    }
    state.counters["ours_ms"] = median(ours) * 1000;
    state.counters["linkchecker_ms"] = median(theirs) * 1000;
    state.counters["linkchecker_startup_ms"] = median(startup) * 1000;
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_without_startup"] = median(ratiosWithoutStartup);
    state.counters["our_requests"] = static_cast<double>(ourRequests);
    state.counters["linkchecker_requests"] = static_cast<double>(theirRequests);
    state.SetLabel("at most " + std::to_string(LinkCheckerThreads) + " requests at once each (run: " +
                   std::to_string(Downloads) + " downloads + " + std::to_string(QXELinkConnectionsPerHost) +
                   " checks; linkchecker --threads " + std::to_string(LinkCheckerThreads) + "), answers " +
                   std::to_string(DelayMs) + " ms late");
}
BENCHMARK(LinkCheckRunAgainstLinkchecker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
