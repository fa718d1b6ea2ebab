// KyScriptClock: the system's steady clock, and the installed one.
#include "KyScriptClock.h"

#include <atomic>
#include <chrono>

#include "KyClock.h"
#include "KyFile.h"

namespace {

class SystemClock : public KyScriptClock {
public:
    unsigned long long now() override { return KyClock::tickCount64(); }
    void sleep(unsigned int milliseconds) override { KyFile::sleepMilliseconds(milliseconds); }
    void sleepUntil(unsigned int milliseconds, KyClockSignal& signal, const std::function<bool()>& done) override
    {
        waitOn(signal, milliseconds, done);
    }
};

// Null stands for the system clock. The pointer is not owned.
std::atomic<KyScriptClock*> installedClock{nullptr};

}  // namespace

void KyScriptClock::waitOn(KyClockSignal& signal, unsigned int milliseconds, const std::function<bool()>& done)
{
    std::unique_lock lock(signal.mutex);
    // done is called with the signal's mutex held, so it must not call notify() on the same
    // signal. A wake-up while done() is false does not end the wait.
    signal.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
}

KyScriptClock* KyScriptClock::install(KyScriptClock* clock)
{
    return installedClock.exchange(clock);
}

KyScriptClock& KyScriptClock::current()
{
    static SystemClock system;
    // Loaded once, so that the null test and the returned reference concern the same clock even if
    // another thread installs one meanwhile.
    KyScriptClock* clock = installedClock.load();
    return clock ? *clock : system;
}
