// The one clock that scripts and Batch Wizard runs read and wait by: the script built-ins' sleep()
// and the pauses of resetLinkCache(), and every tick a run reads and every wait it makes (the work
// thread's idle and pause waits, the control thread's back-pressure and end waits). A script's wait
// goes in short slices and ends early when the host asks the running script to stop, so a script
// that sleeps never holds a run that is being stopped.
//
// The programs use the system's steady clock; tests install a fake whose sleep only moves its time
// on (or records the waits). Any thread. The installed clock is process-wide, installing is safe
// while others use the clock, and it must outlive every script and run that uses it.
#pragma once

class KyScriptClock {
public:
    virtual ~KyScriptClock() = default;
    // Milliseconds on a clock that never goes back.
    virtual unsigned long long now() = 0;
    // Suspends the calling thread for about that many milliseconds.
    virtual void sleep(unsigned int milliseconds) = 0;

    // The clock in use; null installs the system clock again. Returns the previous one (null for
    // the system clock).
    static KyScriptClock* install(KyScriptClock* clock);
    static KyScriptClock& current();
};
