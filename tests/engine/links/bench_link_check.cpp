// Checking the 1,000 links of one page on a server on 127.0.0.1 that answers every request after
// 100 ms: the engine's link checker (links taken from the page by a links-only job, made absolute,
// handed over, checked), against the `linkchecker` program on the same page (-r1: the page and its
// links). Each run counts the server's requests for the links: a link asked for twice shows.
// linkchecker waits 0.1 to 0.6 s before each request to one host by default (its per-host rate
// limit); the RateLifted runs lift that wait (the server's "LinkChecker" header and a configuration
// of 1000 requests a second) with 2 threads (our connections to one host) and with its default 10.
// QM_BENCH_LINKS sets the number of links.
// OneHost: the links of one host of the user's, a tenth of them answered after a second
// (QM_BENCH_SLOW_MS), checked with the connections to that host set to the argument, against
// `xargs -P<argument> curl -I` over the same addresses.
#include "LinkTestServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>

using namespace enginetest;

namespace {

constexpr int DelayMs = 100;

int linkCount()
{
    const char* n = std::getenv("QM_BENCH_LINKS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 1000;
}

// The page as the server gives it.
std::string page(int links)
{
    std::string body;
    for (int i = 0; i < links; ++i)
        body += "<a href=\"/good/" + std::to_string(i) + "\">" + std::to_string(i) + "</a>\n";
    return "<!DOCTYPE html><html><head><title>links</title></head><body>\n" + body + "</body></html>";
}

// Requests for the links (/good/...) and the most any one link had.
void countRequests(benchmark::State& state, const LinkTestServer& server)
{
    std::map<std::string, int> perLink;
    for (const auto& r : server.requests()) {
        const size_t path = r.find(" /good/");
        if (path != std::string::npos)
            ++perLink[r.substr(path + 1, r.find(' ', path + 1) - path - 1)];
    }
    int most = 0, all = 0;
    for (const auto& [link, n] : perLink) {
        most = std::max(most, n);
        all += n;
    }
    state.counters["links_asked"] = double(perLink.size());
    state.counters["requests"] = double(all);
    state.counters["most_per_link"] = double(most);
}

void BM_EngineLinkCheck(benchmark::State& state)
{
    const int links = linkCount();
    for (auto _ : state) {
        state.PauseTiming();
        ConfigFolder folder;
        BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
        LinkTestServer server(DelayMs);
        const int64_t configuration = QXEGetNewHandle(QXEKindCommandLineConfiguration);
        QXESetInteger3(QXEGlobalIntLinksToCheck, 0);
        const std::u16string address = server.url("/page-" + std::to_string(links) + ".html");
        state.ResumeTiming();

        const int64_t job = QXEGetNewHandle(QXEKindJob);
        QXESetInteger(job, QXEJobIntType, QXEJobTypeLinksOnly);
        QXESetStringW(job, QXEJobTextAddress, address.c_str());
        QXESetStringW(job, QXEJobTextAppendLines, u16(page(links)).c_str());
        const int64_t results = QXERunJob(0, configuration, job, 0);
        const int64_t variable = QXEGetInteger4EZW(results, QXEVariableIndex, u"links");
        const int64_t n = QXEGetInteger2EZ(results, QXEVariableLength, variable);
        for (int64_t i = 0; i < n; ++i) {
            const std::u16string href = u16(QXEGetString4W(results, QXEVariableText, variable, i));
            handOver(u16(QXEGetString8W(results, QXEAbsoluteLink, href.c_str())));
        }
        startLinkCheck(configuration);
        waitForLinkThreads(std::chrono::minutes(30));

        state.PauseTiming();
        countRequests(state, server);
        int good = 0;
        for (int i = 0; i < links; ++i)
            good += linkStatus(server.url("/good/" + std::to_string(i))).category == QXELinkGood;
        state.counters["good"] = good;
        state.ResumeTiming();
    }
}

void BM_Linkchecker(benchmark::State& state)
{
    if (std::system("linkchecker --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("linkchecker is not installed (apt-get install linkchecker)");
        return;
    }
    const int links = linkCount();
    for (auto _ : state) {
        state.PauseTiming();
        LinkTestServer server(DelayMs);
        const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/page-" +
                                    std::to_string(links) + ".html";
        state.ResumeTiming();
        const int rc = std::system(("cd /tmp && linkchecker -r1 --no-status -o none '" + address + "' > /dev/null 2>&1").c_str());
        state.PauseTiming();
        if (rc == -1)
            state.SkipWithError("linkchecker did not run");
        countRequests(state, server);
        state.ResumeTiming();
    }
}

void BM_LinkcheckerRateLifted(benchmark::State& state)
{
    if (std::system("linkchecker --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("linkchecker is not installed (apt-get install linkchecker)");
        return;
    }
    const int links = linkCount();
    const std::string rc = "/tmp/qm_bench_linkcheckerrc";
    std::ofstream(rc) << "[checking]\nmaxrequestspersecond=1000\n";
    for (auto _ : state) {
        state.PauseTiming();
        LinkTestServer server(DelayMs);
        const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/page-" +
                                    std::to_string(links) + ".html";
        state.ResumeTiming();
        const int code = std::system(("cd /tmp && linkchecker -f " + rc + " --threads " + std::to_string(state.range(0)) +
                                     " -r1 --no-status -o none '" + address + "' > /dev/null 2>&1")
                                        .c_str());
        state.PauseTiming();
        if (code == -1)
            state.SkipWithError("linkchecker did not run");
        countRequests(state, server);
        state.ResumeTiming();
    }
}

int slowMs()
{
    const char* n = std::getenv("QM_BENCH_SLOW_MS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 1000;
}

// Every tenth address answers after slowMs(), the others at once.
std::vector<std::u16string> oneHostLinks(const LinkTestServer& server)
{
    std::vector<std::u16string> links;
    for (int i = 0; i < linkCount(); ++i)
        links.push_back(server.url(i % 10 == 0 ? "/slow/" + std::to_string(slowMs()) + "/" + std::to_string(i)
                                               : "/good/" + std::to_string(i)));
    return links;
}

void BM_EngineLinkCheckOneHost(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ConfigFolder folder;
        BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
        LinkTestServer server;
        const int64_t configuration = QXEGetNewHandle(QXEKindCommandLineConfiguration);
        QXESetStringW(configuration, QXEConfigTextLinkHostConnections,
                      u16("127.0.0.1 " + std::to_string(state.range(0))).c_str());
        QXESetInteger3(QXEGlobalIntLinksToCheck, 0);
        const std::vector<std::u16string> links = oneHostLinks(server);
        state.ResumeTiming();
        for (const auto& l : links)
            handOver(l);
        startLinkCheck(configuration);
        waitForLinkThreads(std::chrono::minutes(30));
        state.PauseTiming();
        int good = 0;
        for (const auto& l : links)
            good += linkStatus(l).category == QXELinkGood;
        state.counters["good"] = good;
        state.counters["requests"] = double(server.requests().size());
        state.counters["at_once"] = server.peak();
        state.ResumeTiming();
    }
}

void BM_XargsCurlOneHost(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        LinkTestServer server;
        TempDir dir;
        std::string list;
        for (const auto& l : oneHostLinks(server))
            list += u8(l.c_str()) + "\n";
        const std::string file = dir.write("links.txt", list);
        state.ResumeTiming();
        const int rc = std::system(("xargs -P" + std::to_string(state.range(0)) + " -n1 curl -s -I < '" + file + "' > '" +
                                    dir.file("headers.txt") + "'")
                                       .c_str());
        state.PauseTiming();
        if (rc != 0)
            state.SkipWithError("xargs or curl failed (is curl installed?)");
        state.counters["requests"] = double(server.requests().size());
        state.counters["at_once"] = server.peak();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_EngineLinkCheckOneHost)->Arg(2)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XargsCurlOneHost)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineLinkCheck)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Linkchecker)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinkcheckerRateLifted)->Arg(2)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
