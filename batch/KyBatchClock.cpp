// The Batch Wizard's clock: the system's steady clock and sleep, replaceable by tests.
#include "KyBatchClock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "KyClock.h"

namespace {

// Supplies the clock a run reads and waits on: KyBatchClockCurrent() returns the installed one, or
// the static system clock while the atomic pointer is null. The pointer doesn't own what it refers
// to.
class SystemClock : public KyBatchClock {
public:
    uint64_t tickCount() override { return KyClock::tickCount64(); }
    void sleep(unsigned int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void sleepUntil(unsigned int ms, KyBatchSignal& signal, const std::function<bool()>& done) override
    {
        waitOn(signal, ms, done);
    }
};

SystemClock systemClock;
std::atomic<KyBatchClock*> installed{nullptr};

}  // namespace

void KyBatchClock::waitOn(KyBatchSignal& signal, unsigned int ms, const std::function<bool()>& done)
{
    std::unique_lock lock(signal.mutex);
    // The condition runs with signal.mutex held, so it must not call notify() on the same signal,
    // which takes that mutex too.
    signal.changed.wait_for(lock, std::chrono::milliseconds(ms), done);
}

KyBatchClock& KyBatchClockCurrent()
{
    KyBatchClock* clock = installed.load();
    return clock ? *clock : systemClock;
}

void KyBatchSetClock(KyBatchClock* clock)
{
    installed.store(clock);
}
