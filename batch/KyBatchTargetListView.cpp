// The registered target list view of the Batch Wizard window.
#include "KyBatchTargetListView.h"

#include <atomic>

namespace {
std::atomic<KyBatchTargetListView*> listView{nullptr};
}  // namespace

void KySetBatchTargetListView(KyBatchTargetListView* view)
{
    listView.store(view);
}

KyBatchTargetListView* KyGetBatchTargetListView()
{
    return listView.load();
}
