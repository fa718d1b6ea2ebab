// The one clock of a Batch Wizard run: every tick a run reads and every wait it makes (the work
// thread's idle and pause waits, the control thread's back-pressure and end waits) go through the
// installed clock, so that tests replace it and see the waits without sleeping.
//
// Any thread. Installing is safe while runs use the clock; an installed clock must outlive every run
// that may use it.
//
// A wait that only waits for a condition (the work thread has ended, the queue has drained) takes
// a KyBatchSignal: the system's clock ends it as soon as the condition holds after a notify, so a
// run does not idle out its fixed waits; a test clock may just sleep.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Wakes the waits under way on it (any thread); notify after changing what their conditions read.
class KyBatchSignal {
public:
    void notify()
    {
        // Taking the lock orders the change before a waiter's test of it.
        mutex.lock();
        mutex.unlock();
        changed.notify_all();
    }

private:
    friend class KyBatchClock;
    std::mutex mutex;
    std::condition_variable changed;
};

class KyBatchClock {
public:
    virtual ~KyBatchClock() = default;
    // Milliseconds of a steady clock.
    virtual uint64_t tickCount() = 0;
    // Waits about ms milliseconds on the calling thread.
    virtual void sleep(unsigned int ms) = 0;
    // Waits about ms milliseconds, or less once done() holds (asked at the start and after each
    // notify of signal). This one sleeps the whole time; the system's clock wakes early.
    virtual void sleepUntil(unsigned int ms, KyBatchSignal& signal, const std::function<bool()>& done)
    {
        (void)signal;
        (void)done;
        sleep(ms);
    }

protected:
    static void waitOn(KyBatchSignal& signal, unsigned int ms, const std::function<bool()>& done);
};

// The installed clock, else the system's.
KyBatchClock& KyBatchClockCurrent();
// Null puts the system's clock back.
void KyBatchSetClock(KyBatchClock* clock);
