// KyDownloadLimits: the most the programs take from the web in one answer, from the settings store
// (values of the product key, read once; a missing or non-positive value gives the default):
//   "WebDownloadMaxSizeMB"        a page opened from the web, a Batch Wizard URL target (50)
//   "UpdateCheckMaxSizeKB"        the update check's answer (2048)
//   "OpenWithoutAskingMaxSizeMB"  a downloaded document the editor opens without asking (10)
#pragma once

#include <cstdint>

namespace KyDownloadLimits {

uint64_t webPageBytes();
uint64_t updateCheckBytes();
uint64_t openWithoutAskingBytes();

// Reads the settings again on the next call (after they changed; tests).
void reload();

}  // namespace KyDownloadLimits
