// The clock the documents layer reads: signed milliseconds of a steady clock and the local date.
//
// KyClockService::current() is the system's clock unless a test installed another (KyFakeClock
// installs itself for its life). Code that waits, throttles or stamps reads the time only here, so
// that a test can move time without sleeping. User-interface thread only.
#pragma once

#include <cstdint>

#include "KyClock.h"

class KyClockService {
public:
    virtual ~KyClockService() = default;
    // Milliseconds of a clock that never goes back (the system's since its start).
    virtual int64_t milliseconds() const = 0;
    // Today's date and the time of day, local time.
    virtual SYSTEMTIME localTime() const = 0;

    // The installed clock; the system clock when none is installed.
    static KyClockService& current();
    // Installs a clock (null: the system clock again). The caller keeps ownership.
    static void install(KyClockService* clock);
};

// A clock that stands still until told to move. Installs itself while it lives.
class KyFakeClock : public KyClockService {
public:
    explicit KyFakeClock(int64_t start = 1000000);
    ~KyFakeClock() override;
    KyFakeClock(const KyFakeClock&) = delete;
    KyFakeClock& operator=(const KyFakeClock&) = delete;

    int64_t milliseconds() const override { return now; }
    SYSTEMTIME localTime() const override { return date; }
    void advance(int64_t ms) { now += ms; }

    int64_t now;
    SYSTEMTIME date;   // 1 January 2026, midnight, unless a test sets it
private:
    KyClockService* previous;
};
