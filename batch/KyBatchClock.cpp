// The Batch Wizard's clock: the system's steady clock and sleep, replaceable by tests.
#include "KyBatchClock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "KyClock.h"

namespace {

class SystemClock : public KyBatchClock {
public:
    uint64_t tickCount() override { return KyClock::tickCount64(); }
    void sleep(unsigned int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock systemClock;
std::atomic<KyBatchClock*> installed{nullptr};

}  // namespace

KyBatchClock& KyBatchClockCurrent()
{
    KyBatchClock* clock = installed.load();
    return clock ? *clock : systemClock;
}

void KyBatchSetClock(KyBatchClock* clock)
{
    installed.store(clock);
}
