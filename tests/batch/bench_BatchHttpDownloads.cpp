// Fetching 200 pages of 50 KB (each answer taking 20 ms or more) from a server on 127.0.0.1, 10 at
// once: a whole Batch Wizard run over them as URL targets (with a step that drops the documents, so
// that only the downloads and the run's hand-over count), against `curl --parallel --parallel-max 10`
// and against 10 `wget -i` processes of 20 addresses each, all in each iteration. The time is the
// run's until its step has had every page; "vs_curl" and "vs_wget" the medians of the run's time
// over each program's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/HttpTestServer.h"
#include "BatchBenchEngine.h"
#include "BatchWizardJobClass.h"
#include "KyBatchTargetStep.h"
#include "KyBatchWizardWindow.h"
#include "KyWide.h"
#include "BatchBenchRun.h"
#include "prgclass.h"

#include "../cmdline/ProcessorBenchSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int Pages = 200;
constexpr int AtOnce = 10;

QCoreApplication& application()
{
    return batchbench::coreApplication("batch-http-bench");
}

httptest::Server& server()
{
    application();
    static const QByteArray page = [] {
        QByteArray text = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body>\n";
        while (text.size() < 50 * 1024) text += "<p>Some text of a page, with <a href=\"/x\">a link</a>.</p>\n";
        return text + "</body></html>\n";
    }();
    static httptest::Server running([](const httptest::Request&) {
        httptest::Answer answer{200, "OK", {}, page};
        answer.pieces = 2;
        answer.pieceDelayMs = 20;
        return answer;
    });
    return running;
}

std::vector<std::string> addresses()
{
    std::vector<std::string> out;
    for (int i = 0; i < Pages; ++i) out.push_back(KyWide::toUtf8(server().url("/page" + std::to_string(i) + ".html")));
    return out;
}

const std::string& workFolder()
{
    static const std::string folder = qmvbench::makeWorkFolder("/tmp/batch-http-bench-XXXXXX");
    return folder;
}

qmvbench::BatchBenchEngine& program()
{
    static qmvbench::BatchBenchEngine made(workFolder());
    static const bool set = [] {
        BatchWizClass::of(made.program.program->batchOptions)->maxConcurrentHTTPRequests = AtOnce;
        BatchWizClass::of(made.program.program->batchOptions)->tool = BatchWizClass::ToolValidate;
        return true;
    }();
    (void)set;
    return made;
}

using BenchWindow = batchbench::RunWindow;

// Counts the documents and drops them.
class CountingStep : public KyBatchTargetStep {
public:
    void process(BatchWizardJobClass& job, BatchWizTargetClass& target) override
    {
        bytes.fetch_add(BatchWizardJobClass::downloadSize(target));
        target.flags |= BatchWizTargetClass::FlagStarted;
        job.targetsStarted.fetch_add(1);
        if (seen.fetch_add(1) + 1 == Pages) last = std::chrono::steady_clock::now();
    }
    std::atomic<int> seen{0};
    std::atomic<uint64_t> bytes{0};
    std::chrono::steady_clock::time_point last;
};

// The run's seconds until its step had every page; negative when a page was missing.
double batchRun()
{
    program();
    BenchWindow window;
    for (const std::string& url : addresses())
        BatchWizardJobClass::addTarget(nullptr, &window.targets, KyWide::fromUtf8(url).c_str(),
                                       0x20 | BatchWizardJobClass::AddNoWindow);
    CountingStep step;
    KySetBatchTargetStep(&step);
    const auto start = batchbench::runToEnd(window);
    KySetBatchTargetStep(nullptr);
    if (step.seen.load() != Pages || step.bytes.load() < uint64_t(Pages) * 50 * 1024) return -1;
    return std::chrono::duration<double>(step.last - start).count();
}

// Runs the programs (each with its arguments) side by side; their seconds, negative on a failure.
double programs(const std::vector<QStringList>& runs, const QString& program)
{
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) return -1;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& arguments : runs) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setWorkingDirectory(QString::fromStdString(workFolder()));
        processes.back()->start(found, arguments);
    }
    bool ok = true;
    for (auto& process : processes)
        ok = process->waitForFinished(60000) && process->exitCode() == 0 && ok;
    const double seconds = batchbench::secondsSince(start);
    return ok ? seconds : -1;
}

double curlRun()
{
    QStringList arguments{"--parallel", "--parallel-max", QString::number(AtOnce), "-s", "--fail"};
    int i = 0;
    for (const std::string& url : addresses())
        arguments << "-o" << QString::fromStdString(workFolder() + "/curl-" + std::to_string(i++) + ".html")
                  << QString::fromStdString(url);
    return programs({arguments}, "curl");
}

double wgetRun()
{
    std::vector<QStringList> runs;
    const std::vector<std::string> all = addresses();
    for (int p = 0; p < AtOnce; ++p) {
        const std::string list = workFolder() + "/wget-" + std::to_string(p) + ".txt";
        std::ofstream out(list);
        for (size_t i = p; i < all.size(); i += AtOnce) out << all[i] << "\n";
        runs.push_back({"-q", "-P", QString::fromStdString(workFolder() + "/wget-" + std::to_string(p)), "-i",
                        QString::fromStdString(list)});
    }
    return programs(runs, "wget");
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BatchRunAgainstCurlAndWget(benchmark::State& state)
{
    server();
    std::vector<double> toCurl, toWget, curlTimes, wgetTimes;
    for (auto _ : state) {
        const double batch = batchRun();
        const double curl = curlRun();
        const double wget = wgetRun();
        if (batch <= 0) {
            state.SkipWithError("the run missed pages");
            return;
        }
        state.SetIterationTime(batch);
        if (curl > 0) {
            toCurl.push_back(batch / curl);
            curlTimes.push_back(curl);
        }
        if (wget > 0) {
            toWget.push_back(batch / wget);
            wgetTimes.push_back(wget);
        }
    }
    state.counters["vs_curl"] = median(toCurl);
    state.counters["vs_wget"] = median(toWget);
    state.counters["curl_ms"] = median(curlTimes) * 1000;
    state.counters["wget_ms"] = median(wgetTimes) * 1000;
}
BENCHMARK(BatchRunAgainstCurlAndWget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
