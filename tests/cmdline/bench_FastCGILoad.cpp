// Load on the FastCGI responder: 10,000 requests from 8 clients at once on 127.0.0.1, each request on
// a connection of its own as nginx sends them; every 500th request carries a 480 KB document, the
// others a small one. Current: qmvcmd as built. Baseline: the qmvcmd named by QMVCMD_BASELINE (built
// from an earlier commit in a build folder of its own; skipped when unset). Each reports requests
// per second, wrong replies (none expected: every reply must end with status 0, carry no error text
// and match the reply its document got before the load) and the memory of all the responder's
// processes (their proportional set sizes), sampled every 250 ms (the series goes to standard
// error).
//
//   QMVCMD_BASELINE=/path/to/old/qmvcmd build/tests/cmdline/cmdline_bench_FastCGILoad
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "FastCGITestSupport.h"

using namespace fcgitest;

namespace {

constexpr int Requests = 10000;
constexpr int Clients = 8;
constexpr int LargeEvery = 500;

std::string withMark(const std::string& utf8)
{
    return "\xEF\xBB\xBF" + utf8;
}

// Settings and engine configuration of the responders in fresh folders.
struct Folders {
    Folders()
    {
        std::random_device rd;
        root = fs::temp_directory_path() / ("qmv-fcgi-load-" + std::to_string(rd()));
        fs::create_directories(root);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("QXE_CONFIG_DIR", (root / "engine").c_str(), 1);
    }
    ~Folders()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

void runLoad(benchmark::State& state, const char* name, const std::string& program)
{
    const std::string spawnFcgi = findTool("spawn-fcgi");
    if (spawnFcgi.empty() || access(program.c_str(), X_OK) != 0) {
        state.SkipWithError(("needs spawn-fcgi and " + program).c_str());
        return;
    }
    Folders folders;
    const uint16_t port = freePort();
    std::unique_ptr<Child> responder = startResponder(spawnFcgi, program, port);
    if (!responder) {
        state.SkipWithError("the responder does not listen");
        return;
    }
    std::string large = "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n";
    for (int i = 0; i < 40000; ++i)
        large += "<p><b>x</p>\n";
    const std::string documents[2] = {
        request(1, {}, withMark("<!DOCTYPE html>\n<html><head><title>t</title></head><body><p><b>x</p></body></html>\n")),
        request(1, {}, withMark(large + "</body></html>\n"))};
    // What each document gets when the responder has nothing else to do.
    std::string expected[2];
    for (int d = 0; d < 2; ++d) {
        Reply reply = serveOnce(port, documents[d]);
        expected[d] = reply.out[1];
        if (expected[d].size() <= std::char_traits<char>::length(CgiHeader)) {
            state.SkipWithError("the responder gives no messages");
            return;
        }
    }

    std::atomic<int> next{0}, wrong{0};
    std::atomic<bool> running{true};
    std::vector<std::pair<double, double>> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::thread sampler([&] {
            while (running) {
                samples.emplace_back(secondsSince(start), treeMegabytes(responder->pid));
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        });
        std::vector<std::thread> clients;
        for (int c = 0; c < Clients; ++c) {
            clients.emplace_back([&] {
                for (int i; (i = next++) < Requests;) {
                    const int d = i % LargeEvery == LargeEvery - 1 ? 1 : 0;
                    Reply reply = serveOnce(port, documents[d]);
                    const bool right = reply.wellFormed && reply.ends == std::vector<std::pair<int, int>>{{1, 0}} &&
                                       reply.err.count(1) == 0 && reply.out[1] == expected[d];
                    wrong += right ? 0 : 1;
                }
            });
        }
        for (std::thread& client : clients)
            client.join();
        const double seconds = secondsSince(start);
        // Memory a moment after the load: what the responder keeps.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        running = false;
        sampler.join();
        state.SetIterationTime(seconds);
        state.counters["requests_per_s"] = Requests / seconds;
        state.counters["wrong"] = wrong.load();
    }
    double peak = 0;
    std::string series;
    for (size_t i = 0; i < samples.size(); ++i) {
        peak = std::max(peak, samples[i].second);
        if (i % 4 == 0 || i + 1 == samples.size()) {
            char item[48];
            std::snprintf(item, sizeof item, " %.1fs:%.0f", samples[i].first, samples[i].second);
            series += item;
        }
    }
    std::fprintf(stderr, "%s: memory (PSS, MB) over time (seconds:MB):%s\n", name, series.c_str());
    state.counters["pss_peak_MB"] = peak;
    state.counters["pss_after_MB"] = samples.empty() ? 0 : samples.back().second;
}

void Current(benchmark::State& state)
{
    runLoad(state, "Current", qmvcmdProgram());
}

void Baseline(benchmark::State& state)
{
    const char* program = std::getenv("QMVCMD_BASELINE");
    if (!program || !*program) {
        state.SkipWithError("QMVCMD_BASELINE names no qmvcmd to compare with");
        return;
    }
    runLoad(state, "Baseline", program);
}

BENCHMARK(Baseline)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(Current)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
