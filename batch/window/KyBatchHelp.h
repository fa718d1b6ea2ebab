// The Batch Wizard's help topics, opened through the engine's help entry (nothing when the engine
// is not bound). User-interface thread.
#pragma once

#include "QXEBinding.h"

inline void KyBatchShowHelpTopic(const char16_t* topic)
{
    if (QXEIsBound() && QXEDisplayHelpW) QXEDisplayHelpW(0, QXEHelpTopic, topic, 0);
}
