// The editor's own values that it hands the validator engine; the engine's ids themselves are
// named in qxeapi.h.
#pragma once

#include <cstdint>

#include "qxeapi.h"

inline constexpr int64_t QXEEditorIdentityValue = 0x514D5645; // "QMVE": the editor's identity (QXEGlobalIntCallerId)
