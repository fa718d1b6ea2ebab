// The clock the script built-ins wait by: sleep() and the pauses between the link-cache resets of
// resetLinkCache(). A wait goes in short slices and ends early when the host asks the running
// script to stop, so a script that sleeps never holds a run that is being stopped.
//
// The programs use the system clock; tests install a fake whose sleep only moves its time on.
// The installed clock is process-wide and must outlive every script that runs while it is in place.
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
