// Fetching a 5 MB page from a server on 127.0.0.1 and reading the fetched file, through the HTTP
// client and through the curl program (the same reading after it); without curl the second
// benchmark is skipped.
#include "HttpExchange.h"
#include "KyHttpClient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "HttpTestServer.h"
#include "KyPath.h"

namespace {

namespace fs = std::filesystem;

// Both benchmarks fetch the same page from one server, write it to the same per-process file and
// read that back whole, so the difference lies in who does the fetching. The server starts on the
// first call and stays for the rest of the process; before that a QCoreApplication is made if
// there is none, since the event loop in exchange() needs one. Each benchmark calls server() ahead
// of its timed loop, which keeps the start out of the figures.
httptest::Server& server()
{
    // QCoreApplication keeps a reference to argc, so these must live as long as it does.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    static const QByteArray page = [] {
        QByteArray text;
        const QByteArray line = "<p>Line of a large page with <a href=\"/x\">a link</a> and some text.</p>\n";
        while (text.size() < 5 * 1024 * 1024) text += line;
        return text;
    }();
    // The handler runs on the server's thread; page is complete before that thread starts and does
    // not change afterwards.
    static httptest::Server running([](const httptest::Request&) { return httptest::Answer{200, "OK", {}, page}; });
    return running;
}

fs::path bodyPath()
{
    return fs::temp_directory_path() / ("qm-bench-http-" + std::to_string(::getpid()) + ".html");
}

size_t readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str().size();
}

void FetchAndOpen(benchmark::State& state)
{
    const fs::path body = bodyPath();
    KyHttp::Request request;
    request.url = server().url("/page.html");
    request.bodyFile = KyPath::fromBytes(body.string());
    for (auto _ : state) {
        const KyHttp::Response answer = httptest::exchange(request);
        if (answer.status != 200) state.SkipWithError("fetch failed");
        benchmark::DoNotOptimize(readAll(body));
    }
    fs::remove(body);
}
// Wall-clock time, because the server works in another thread and this thread's CPU time would
// leave out the waiting.
BENCHMARK(FetchAndOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void CurlAndOpen(benchmark::State& state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("no curl program");
        return;
    }
    const fs::path body = bodyPath();
    const QString url = QString::fromStdU16String(server().url("/page.html"));
    for (auto _ : state) {
        // A new process for each round, so starting curl is part of what is measured.
        QProcess process;
        process.start(curl, {QStringLiteral("-s"), QStringLiteral("-o"), QString::fromStdString(body.string()), url});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) state.SkipWithError("curl failed");
        benchmark::DoNotOptimize(readAll(body));
    }
    fs::remove(body);
}
BENCHMARK(CurlAndOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
