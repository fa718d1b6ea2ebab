// Handing command lines to the running editor.
//
// BM_HandOverAgainstBareSocket: 1,000 lines posted to the editor's message window (a sender
// thread; the window's socket notifier in this thread's event loop, peer check, bounded read,
// -debuglog check, queueing), timed until all 1,000 are queued, against 1,000 bare
// connect/write/close of the same bytes to a minimal listener that accepts and reads them, in the
// same run. Goal: ratio at most 1.5.
//
// BM_SecondQmvWallTime: the wall time of `qmv page.html` while an editor runs (it hands the line
// over and exits 7), and of `qmvcmd -O page.html`, beside the full `qmv -quietstart -Quit`.
#include "KyMessageWindow.h"
#include "KyPath.h"
#include "StrStore.h"
#include "prgclass.h"

#include "QmvProgramSupport.h"
#include "TQXEEditorMessageWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

// The sender loop, the queue wait and the listener's accept loop all count to this number, so both
// sides handle the same number of messages.
constexpr int Lines = 1000;
const std::u16string Line = u"\"/home/someone/web site/pages/page number one.html\"";

using Clock = std::chrono::steady_clock;

// Takes a copy, so the caller's order stays as it was. An even count averages the two middle
// values: 40 runs give the mean of v[19] and v[20], 15 runs give v[7]. The vector must not be
// empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The message as post() writes it: length in network order, then the bytes.
std::string wireMessage()
{
    const std::string bytes = KyPath::toBytes(Line);
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    // Each cast keeps the low eight bits of the shifted length: 300 bytes would give the prefix 0,
    // 0, 1, 44.
    std::string out = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
    return out + bytes;
}

// Returns a listening descriptor that the caller closes, or -1. A socket file left at the path
// would make bind fail, hence the unlink first. The path must be shorter than sun_path, so that
// the zeroed rest ends it.
int bareListener(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0) return -1;
    return fd;
}

// Opens one connection per message. MSG_NOSIGNAL turns a vanished reader into a failed send
// instead of a SIGPIPE that would end the benchmark, and a partial send counts as failure.
bool bareSend(const std::string& path, const std::string& message)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
              && ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
    ::close(fd);
    return ok;
}

void BM_HandOverAgainstBareSocket(benchmark::State& state)
{
    qmvtest::ProcessSandbox sandbox;
    prgclass program;
    TQXEEditorMessageWindow window(nullptr);
    if (!window.isListening()) {
        state.SkipWithError("no message window");
        return;
    }
    const std::u16string address = window.address();
    const std::string barePath = KyWide::toUtf8(KyMessageWindow::folder()) + "/bare";
    const int bareFd = bareListener(barePath);
    const std::string message = wireMessage();
    std::vector<double> handOver, bare;

    auto runHandOver = [&] {
        // The wait below compares the total queue length, so the 1,000 commands of the previous
        // run would end it at once.
        program.runtime.clearCommands();
        const auto start = Clock::now();
        std::thread sender([&] {
            for (int i = 0; i < Lines; ++i) KyMessageWindow::post(address, Line);
        });
        while (program.runtime.commandCount() < static_cast<size_t>(Lines))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The clock is read before the join, because the run ends when the last line is queued,
        // not when the sender thread has finished.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        sender.join();
        return seconds;
    };
    // The roles are swapped here: the listener has its own thread and this one sends. The join
    // comes before the clock is read, since the run ends with the listener's last read.
    auto runBare = [&] {
        const auto start = Clock::now();
        std::thread listener([&] {
            char buffer[4096];
            for (int i = 0; i < Lines; ++i) {
                const int c = ::accept4(bareFd, nullptr, nullptr, SOCK_CLOEXEC);
                // The read returns 0 once the sender has closed its end, so each message is taken
                // whole before the next accept.
                while (::read(c, buffer, sizeof buffer) > 0) {}
                ::close(c);
            }
        });
        for (int i = 0; i < Lines; ++i) bareSend(barePath, message);
        listener.join();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };

    // The two alternate which goes first, so that neither always meets a warmer machine.
    bool handOverFirst = true;
    for (auto _ : state) {
        double h, b;
        if (handOverFirst) {
            h = runHandOver();
            b = runBare();
        } else {
            b = runBare();
            h = runHandOver();
        }
        handOverFirst = !handOverFirst;
        // Only the hand-over time becomes the benchmark's own figure; the bare time shows up in
        // the counters alone.
        state.SetIterationTime(h);
        handOver.push_back(h);
        bare.push_back(b);
    }
    ::close(bareFd);
    ::unlink(barePath.c_str());
    state.counters["handover_ms_per_1000"] = 1000 * median(handOver);
    state.counters["bare_ms_per_1000"] = 1000 * median(bare);
    state.counters["ratio"] = median(handOver) / median(bare);
}
// The even number of iterations lets each side go first 20 times.
BENCHMARK(BM_HandOverAgainstBareSocket)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

using qmvtest::ProcessSandbox;

void BM_SecondQmvWallTime(benchmark::State& state)
{
    qmvtest::ProcessSandbox sandbox;
    const std::string page = sandbox.sandbox.path("home") + "/page.html";
    std::ofstream(page) << "<p>x\n";
    ProcessSandbox::secondsOf(QMV_PROGRAM, {"-quietstart", "-Quit"}, 0);   // settings made, caches warm
    std::vector<double> full;
    // Full starts are timed before the editor is spawned, while the loop further down needs it
    // running.
    for (int i = 0; i < 5; ++i) full.push_back(ProcessSandbox::secondsOf(QMV_PROGRAM, {"-quietstart", "-Quit"}, 0));

    long editor = 0;
    const std::vector<std::u16string> argv{KyWide::fromUtf8(QMV_PROGRAM), u"-quietstart"};
    if (!KyProcess::spawn(argv[0], argv, &editor)) {
        state.SkipWithError("qmv did not start");
        return;
    }
    // Polls for the editor's message window for up to 500 times 20 ms, about 10 seconds.
    for (int i = 0; i < 500 && KyMessageWindow::find().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::vector<double> second, qmvcmd;
    for (auto _ : state) {
        const double s = ProcessSandbox::secondsOf(QMV_PROGRAM, {page}, 7);
        const double c = ProcessSandbox::secondsOf(QMVCMD_PROGRAM, {"-O", page}, 0);
        // A negative time marks a failed run. Breaking out, rather than returning, still lets the
        // editor be ended below.
        if (s < 0 || c < 0) {
            state.SkipWithError("a hand-over failed");
            break;
        }
        state.SetIterationTime(s);
        second.push_back(s);
        qmvcmd.push_back(c);
    }
    ProcessSandbox::secondsOf(QMVCMD_PROGRAM, {"-Q"}, 0);
    int code = 0;
    // An editor that has not ended in time is killed and then waited for, so it does not outlive
    // the benchmark.
    if (!KyProcess::waitFor(editor, 5000, code)) {
        ::kill(static_cast<pid_t>(editor), SIGKILL);
        KyProcess::wait(editor);
    }
    // median() needs at least one value, and there is none if the first hand-over failed.
    if (second.empty()) return;
    state.counters["second_qmv_ms"] = 1000 * median(second);
    state.counters["qmvcmd_O_ms"] = 1000 * median(qmvcmd);
    state.counters["full_qmv_start_quit_ms"] = 1000 * median(full);
}
BENCHMARK(BM_SecondQmvWallTime)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when constructed. A platform
    // already set by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to these, so they must live as long as it does. The real
    // arguments go to the benchmark library alone.
    static int qtArgc = 1;
    static char name[] = "bench";
    static char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
