// SIGINT, SIGTERM and SIGHUP as a stop flag.
#include "KyStopSignals.h"

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace KyStopSignals {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may store only lock-free atomics");

std::atomic<std::atomic<bool>*> target{nullptr};
// The write end of the notifying pipe, -1 for none.
std::atomic<int> notifyWrite{-1};
std::atomic<int> lastSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may store only lock-free atomics");

void onStopSignal(int signal)
{
    lastSignal.store(signal, std::memory_order_relaxed);
    if (std::atomic<bool>* flag = target.load(std::memory_order_relaxed)) flag->store(true, std::memory_order_relaxed);
    const int fd = notifyWrite.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        // write is async-signal-safe; a full pipe already says enough.
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
}

}  // namespace

bool install(std::atomic<bool>* flag)
{
    target.store(flag);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a stop request must not turn a read in progress into a failure.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    bool installed = true;
    for (int signal : {SIGINT, SIGTERM})
        installed = sigaction(signal, &action, nullptr) == 0 && installed;
    // A hang-up (the terminal closed) stops as the others do, unless the starter chose to ignore it
    // (nohup): that choice stands.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        installed = sigaction(SIGHUP, &action, nullptr) == 0 && installed;
    return installed;
}

int installNotifying(std::atomic<bool>* flag)
{
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    notifyWrite.store(ends[1]);
    if (!install(flag)) return -1;
    return ends[0];
}

void drain(int descriptor)
{
    char bytes[64];
    while (read(descriptor, bytes, sizeof bytes) > 0) {
    }
}

int received()
{
    return lastSignal.load(std::memory_order_relaxed);
}

void endProcess(int signal)
{
    _exit(128 + signal);
}

}  // namespace KyStopSignals
