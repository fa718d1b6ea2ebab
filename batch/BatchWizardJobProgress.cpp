// BatchWizardJobClass: progress lines, the progress cache and the pending progress values.
#include "BatchWizardJobClass.h"

#include "BatchWizClass.h"
#include "GlobalConfigClass.h"
#include "KyBatchWizardWindow.h"
#include "KyWide.h"

namespace {

// Filters progress lines by verbosity, stores the visible ones in a reusable cache, and holds the
// latest progress values until they are taken. Text enters through progress_AddLine, which logs,
// filters and caches it under progressMutex and may then have the window's thread empty the cache.
// The value setters merely try that mutex and drop the update when it is busy, so a thread
// reporting progress does not wait for it.
bool containsPercentComplete(const StrStore& text)
{
    static const char16_t needle[] = u"% complete";
    const size_t n = KyWide::len(needle);
    if (!text.buffer || text.length < n) return false;
    for (size_t i = 0; i + n <= text.length; ++i)
        if (KyWide::nicmp(text.buffer + i, needle, n) == 0) return true;
    return false;
}

}  // namespace

bool BatchWizardJobClass::displayProgressLineVerbosity(uint32_t kind) const
{
    switch (kind) {
        case KindAlways: return true;
        case KindNotQuiet: return !quiet();
        case KindVerbose: return verbose();
        default: return false;
    }
}

// fetch_or returns the flags as they were before the call, so of two threads racing here one sees
// the bit clear and adds the line.
void BatchWizardJobClass::progress_AddAbortLine()
{
    // Once per run, whichever thread sees the stop first.
    if (stateFlags.fetch_or(StateAbortLineGiven) & StateAbortLineGiven) return;
    progress_AddLine(KindAlways, AbortLine, LineError);
}

void BatchWizardJobClass::progress_AddLine(uint32_t kind, const char16_t* text, uint32_t flags)
{
    if (flags & LineAbort) {
        progress_AddAbortLine();
        return;
    }
    if (!text) return;
    std::lock_guard lock(progressMutex);
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger(); log && (kind == KindAlways || (flags & DebugLogMask))) {
        StrStore line(u"progress_AddLine(): ");
        line << StrStore(kind) << u", " << StrStore(flags) << u": " << text;
        log->DebugLog(line);
    }
    // LineNotShown is tested after the logging above, so such a line can still reach the debug
    // log.
    if ((flags & LineNotShown) || !displayProgressLineVerbosity(kind)) return;
    cacheLine(kind, text, flags);
    const int32_t count = cachedLineCount.load();
    // Without LineHandOver, lines gather until HandOverCount are cached, which saves a switch to
    // the window's thread for each. With no controlThread they stay in the cache.
    if (((flags & LineHandOver) || count >= HandOverCount) && count != 0 && controlThread)
        KyRunOnWindowThread([this] { window.progress_DumpCache_SyncMe(*this); });
}

void BatchWizardJobClass::cacheLine(uint32_t kind, const char16_t* text, uint32_t flags)
{
    int32_t count = cachedLineCount.load();
    // A new percentage overwrites the previous one: with "45% complete" as the last of 3 lines,
    // the count drops to 2, slot 2 is refilled and the count returns to 3.
    if ((flags & LinePercentage) && count > 0) {
        const ProgressCacheClass* last = progressCache.at(count - 1);
        if (last && (last->flags & LinePercentage) && containsPercentComplete(last->text)) {
            cachedLineCount.fetch_sub(1);
            --count;
        }
    }
    // Slots past the count keep their entry objects, so a new one is made just when the cache has
    // none at this index.
    ProgressCacheClass* entry = progressCache.at(count);
    if (!entry) {
        auto made = std::make_unique<ProgressCacheClass>();
        progressCache.add(made.get());
        entry = made.release();
    }
    entry->text.setString(text);
    entry->kind = kind;
    entry->flags = flags;
    cachedLineCount.fetch_add(1);
}

// With lock false the mutex is not taken here, so the caller must already hold it.
void BatchWizardJobClass::progress_DumpCacheAux2(bool lock)
{
    std::unique_lock guard(progressMutex, std::defer_lock);
    if (lock) guard.lock();
    KyRunOnWindowThread([this] { window.progress_DumpCache_SyncMe(*this); });
}

void BatchWizardJobClass::printError_InUserFunction(const char16_t* name, const ErrorStore2* error)
{
    StrStore line(u"An error occurred in the ");
    line << name << u"() user function: " << (error ? *error : functionError);
    progress_AddLine(KindAlways, line.c_str(), LineError);
}

void BatchWizardJobClass::progress_AddExceptionLine(int number, const std::u16string& message)
{
    StrStore line{StrStore(number)};
    line << u": " << message.c_str();
    progress_AddLine(KindAlways, line.c_str(), LinePlain | LineError | LineHandOver);
}

void BatchWizardJobClass::progress_SetOverall(int32_t value, uint32_t mode)
{
    std::unique_lock lock(progressMutex, std::try_to_lock);
    if (!lock) return;
    pending.overall = true;
    pending.overallValue = value;
    pending.overallMode = mode;
}

void BatchWizardJobClass::progress_SetSecond(int32_t value, int32_t count, int32_t total, uint32_t mode)
{
    std::unique_lock lock(progressMutex, std::try_to_lock);
    if (!lock) return;
    pending.second = true;
    pending.secondValue = value;
    pending.secondCount = count;
    pending.secondTotal = total;
    pending.secondMode = mode;
}

void BatchWizardJobClass::progress_SetStatus(uint32_t value)
{
    std::unique_lock lock(progressMutex, std::try_to_lock);
    if (!lock) return;
    pending.status = true;
    pending.statusValue = value;
}

// Resetting pending clears its flags, so a value is handed out once. No lock is taken here, while
// the setters write under progressMutex: the caller must hold it.
KyBatchPendingProgress BatchWizardJobClass::progress_TakePending()
{
    const KyBatchPendingProgress taken = pending;
    pending = KyBatchPendingProgress();
    return taken;
}
