// The engine's process-wide state: the global flag words, integers and texts, the spell-check
// callbacks, the version tests report; read by the link checker and the spelling check too.
#pragma once

#include "qxeapi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace qxe {

struct Globals {
    std::mutex m;
    std::map<int32_t, uint32_t> flags;          // QXEGroupGlobalWords
    std::map<int32_t, int64_t> ints;            // QXEGroupGlobalIntegers (settable ones)
    std::map<int32_t, std::u16string> texts;    // QXEGroupGlobalTexts
    std::atomic<QXESpellCheckCallbackW> spell{nullptr};
    std::atomic<QXESpellCheck3CallbackW> spell3{nullptr};
    std::atomic<int32_t> versionOverride{0};    // test variants report another version

    uint32_t flag(int32_t word);
};
Globals& globals();

}  // namespace qxe
