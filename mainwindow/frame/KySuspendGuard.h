// The main window's two suspension counters (browser auto refresh, dynamic help) and the one way to
// change them: a KySuspendGuard raises both for its life and lowers both when it goes, so that an
// exception or an early return cannot leave them raised. The counters are signed, so that a fault
// that lowered one too often shows as a negative value instead of a huge one; "suspended" means
// above zero. User-interface thread only.
#pragma once

#include <cstdint>

class KySuspendGuard;

class KySuspendCounters {
public:
    int64_t wbRefreshSuspend() const { return wbRefresh; }
    int64_t dynamicHelpSuspend() const { return dynamicHelp; }
    bool isWBRefreshSuspended() const { return wbRefresh > 0; }
    bool isDynamicHelpSuspended() const { return dynamicHelp > 0; }

private:
    friend class KySuspendGuard;
    int64_t wbRefresh = 0;
    int64_t dynamicHelp = 0;
};

class KySuspendGuard {
public:
    explicit KySuspendGuard(KySuspendCounters& counters) : counters(counters)
    {
        ++counters.wbRefresh;
        ++counters.dynamicHelp;
    }
    ~KySuspendGuard()
    {
        --counters.wbRefresh;
        --counters.dynamicHelp;
    }
    KySuspendGuard(const KySuspendGuard&) = delete;
    KySuspendGuard& operator=(const KySuspendGuard&) = delete;

private:
    KySuspendCounters& counters;
};
