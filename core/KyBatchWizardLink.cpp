/*
 * Two atomic pointers hold the registered window and the installed maker; the single window
 * pointer is handed out both as link and as command diversion, so storing null ends both roles at
 * once.
 */
#include "KyBatchWizardLink.h"
#include "KyBatchWizardOpener.h"
#include "StringArrayStore.h"

#include <atomic>

namespace {
// Not owned: storing another link never deletes the previous one.
std::atomic<KyBatchWizardLink*> batchWizard{nullptr};
std::atomic<KyBatchWizardMaker> batchWizardMaker{nullptr};
}

void KySetBatchWizardLink(KyBatchWizardLink* link)
{
    batchWizard.store(link);
}

KyBatchWizardLink* KyGetBatchWizardLink()
{
    return batchWizard.load();
}

bool KyBatchWizardLink::divertsCommands()
{
    return hasCurrentJob() || isRunning() || waitingCommands().getCount() > 0;
}

KyCommandDiversion* KyGetCommandDiversion()
{
    return batchWizard.load();
}

void KySetBatchWizardMaker(KyBatchWizardMaker maker)
{
    batchWizardMaker.store(maker);
}

KyBatchWizardMaker KyGetBatchWizardMaker()
{
    return batchWizardMaker.load();
}
