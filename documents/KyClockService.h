// The clock the documents layer reads: signed milliseconds of a steady clock and the local date.
//
// KyClockService::current() is the system's clock unless a test installed another (the fake clock
// of tests/documents/KyFakeServices.h installs itself for its life). Code that waits, throttles or
// stamps reads the time only here, so that a test can move time without sleeping. User-interface
// thread only.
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
    // Installs a clock (null: the system clock again) and returns the one installed before. The
    // caller keeps ownership.
    static KyClockService* install(KyClockService* clock);
};
