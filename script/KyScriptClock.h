// The one clock that scripts and Batch Wizard runs read and wait by: the script built-ins' sleep()
// and the pauses of resetLinkCache(), and every tick a run reads and every wait it makes (the work
// thread's idle and pause waits, the control thread's back-pressure and end waits). A script's wait
// goes in short slices and ends early when the host asks the running script to stop, so a script
// that sleeps never holds a run that is being stopped.
//
// The programs use the system's steady clock; tests install a fake whose sleep only moves its time
// on (or records the waits). Any thread. The installed clock is process-wide, installing is safe
// while others use the clock, and it must outlive every script and run that uses it.
//
// A wait that only waits for a condition (the work thread has ended, the queue has drained) takes a
// KyClockSignal: the system's clock ends it as soon as the condition holds after a notify, so a run
// does not idle out its fixed waits; a test clock may just sleep.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

// Wakes the waits under way on it (any thread); notify after changing what their conditions read.
class KyClockSignal {
public:
    void notify()
    {
        // Taking the lock orders the change before a waiter's test of it.
        mutex.lock();
        mutex.unlock();
        changed.notify_all();
    }

private:
    friend class KyScriptClock;
    std::mutex mutex;
    std::condition_variable changed;
};

class KyScriptClock {
public:
    virtual ~KyScriptClock() = default;
    // Milliseconds on a clock that never goes back.
    virtual unsigned long long now() = 0;
    // Suspends the calling thread for about that many milliseconds.
    virtual void sleep(unsigned int milliseconds) = 0;
    // Waits about that many milliseconds, or less once done() holds (asked at the start and after
    // each notify of signal). This one sleeps the whole time; the system's clock wakes early.
    virtual void sleepUntil(unsigned int milliseconds, KyClockSignal& signal, const std::function<bool()>& done)
    {
        (void)signal;
        (void)done;
        sleep(milliseconds);
    }

    // The clock in use; null installs the system clock again. Returns the previous one (null for
    // the system clock).
    static KyScriptClock* install(KyScriptClock* clock);
    static KyScriptClock& current();

protected:
    static void waitOn(KyClockSignal& signal, unsigned int milliseconds, const std::function<bool()>& done);
};
