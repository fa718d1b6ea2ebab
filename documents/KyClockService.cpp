// The clock service and its fake.
#include "KyClockService.h"

namespace {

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

void KyClockService::install(KyClockService* clock) { installed = clock; }

KyFakeClock::KyFakeClock(int64_t start) : now(start), previous(installed)
{
    date.wYear = 2026;
    date.wMonth = 1;
    date.wDay = 1;
    date.wDayOfWeek = static_cast<uint16_t>(KyClock::dayOfWeek(2026, 1, 1));
    install(this);
}

KyFakeClock::~KyFakeClock() { install(previous); }
