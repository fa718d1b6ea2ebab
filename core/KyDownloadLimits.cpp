// KyDownloadLimits: read from the settings store once, on first use.
#include "KyDownloadLimits.h"

#include "KyRegistryExW.h"

#include <atomic>
#include <mutex>

namespace KyDownloadLimits {

namespace {

struct Limits {
    uint64_t webPage = 50ull << 20;
    uint64_t updateCheck = 2048ull << 10;
    uint64_t openWithoutAsking = 10ull << 20;
};

std::mutex lock;
// Guarded by lock, like current.
bool loaded = false;
Limits current;  // the limits as read (guarded by lock)

Limits read()
{
    Limits limits;
    KyRegistryExW settings(0);
    if (settings.OpenKeyReadOnly(KyRegFunctions::ProductKey)) {
        // Leaves bytes at its default unless the value exists, reads as an integer and lies above
        // 0 and below 2^(63 - shift). With shift 20 the largest accepted number is 2^43 - 1, so
        // the shifted result stays below 2^63.
        auto value = [&settings](const char16_t* name, uint64_t& bytes, unsigned int shift) {
            long long given = 0;
            if (settings.ValueExists(name) && settings.ReadInteger(name, given, 0) && given > 0
                && given < (1ll << (63 - shift)))
                bytes = static_cast<uint64_t>(given) << shift;
        };
        value(u"WebDownloadMaxSizeMB", limits.webPage, 20);
        value(u"UpdateCheckMaxSizeKB", limits.updateCheck, 10);
        value(u"OpenWithoutAskingMaxSizeMB", limits.openWithoutAsking, 20);
    }
    settings.CloseKey();
    return limits;
}

const Limits& limits()
{
    // Held during the first read too, so callers arriving meanwhile wait for it instead of reading
    // again.
    std::lock_guard<std::mutex> hold(lock);
    if (!loaded) {
        current = read();
        loaded = true;
    }
    return current;
}

}  // namespace

uint64_t webPageBytes()
{
    return limits().webPage;
}

uint64_t updateCheckBytes()
{
    return limits().updateCheck;
}

uint64_t openWithoutAskingBytes()
{
    return limits().openWithoutAsking;
}

void reload()
{
    std::lock_guard<std::mutex> hold(lock);
    // Leaves current alone; the next read starts from a fresh Limits, so a value removed since
    // then falls back to its default.
    loaded = false;
}

}  // namespace KyDownloadLimits
