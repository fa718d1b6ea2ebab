// SIGINT and SIGTERM as a stop flag.
#include "KyStopSignals.h"

#include <csignal>

namespace KyStopSignals {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may store only lock-free atomics");

std::atomic<std::atomic<bool>*> target{nullptr};

void onStopSignal(int)
{
    if (std::atomic<bool>* flag = target.load(std::memory_order_relaxed)) flag->store(true, std::memory_order_relaxed);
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
    return installed;
}

}  // namespace KyStopSignals
