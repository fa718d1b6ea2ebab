// The one clock of a Batch Wizard run: every tick a run reads and every wait it makes (the work
// thread's idle and pause waits, the control thread's back-pressure and end waits) go through the
// installed clock, so that tests replace it and see the waits without sleeping.
//
// Any thread. Installing is safe while runs use the clock; an installed clock must outlive every run
// that may use it.
#pragma once

#include <cstdint>

class KyBatchClock {
public:
    virtual ~KyBatchClock() = default;
    // Milliseconds of a steady clock.
    virtual uint64_t tickCount() = 0;
    // Waits about ms milliseconds on the calling thread.
    virtual void sleep(unsigned int ms) = 0;
};

// The installed clock, else the system's.
KyBatchClock& KyBatchClockCurrent();
// Null puts the system's clock back.
void KyBatchSetClock(KyBatchClock* clock);
