#include "KyBatchWizardLink.h"

#include <atomic>

namespace {
std::atomic<KyBatchWizardLink*> batchWizard{nullptr};
}

void KySetBatchWizardLink(KyBatchWizardLink* link)
{
    batchWizard.store(link);
}

KyBatchWizardLink* KyGetBatchWizardLink()
{
    return batchWizard.load();
}
