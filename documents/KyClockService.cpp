// The clock service: the system clock unless another is installed.
#include "KyClockService.h"

#include <utility>

namespace {

// One pointer decides which clock callers read; while it is null they get this stateless one,
// which forwards to KyClock.
class SystemClock : public KyClockService {
public:
    int64_t milliseconds() const override { return static_cast<int64_t>(KyClock::tickCount64()); }
    SYSTEMTIME localTime() const override
    {
        SYSTEMTIME out;
        KyClock::getLocalTime(out);
        return out;
    }
};

SystemClock systemClock;
KyClockService* installed = nullptr;

}  // namespace

KyClockService& KyClockService::current() { return installed ? *installed : systemClock; }

// Passing the returned pointer to a later call puts the previous clock back, null included.
KyClockService* KyClockService::install(KyClockService* clock) { return std::exchange(installed, clock); }
