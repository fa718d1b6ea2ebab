#include "KyBatchOptions.h"

namespace {
// Set at start-up before any thread runs; read afterwards only.
KyBatchOptionsHooks installedHooks;
}  // namespace

void KySetBatchOptionsHooks(KyBatchOptionsHooks hooks)
{
    installedHooks = hooks;
}

KyBatchOptionsHooks KyGetBatchOptionsHooks()
{
    return installedHooks;
}
