/*
 * Judges by wall-clock age whether a file's identity can vouch for its content.
 */
#include "QxeFileCache.h"

#include <ctime>

namespace qxe {

bool settledFile(const FileIdentity& identity)
{
    constexpr int64_t SettledSeconds = 2;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Changed at second 100: false at 101, true at 102; a future time gives false.
    return identity.known && int64_t(now.tv_sec) - identity.modifiedSeconds >= SettledSeconds;
}

}  // namespace qxe
