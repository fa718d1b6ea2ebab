// The registered target list view and list dialogs of the Batch Wizard window.
#include "KyBatchTargetListView.h"

#include <atomic>

namespace {
std::atomic<KyBatchTargetListView*> listView{nullptr};
std::atomic<KyBatchListDialogs*> listDialogs{nullptr};
}  // namespace

void KySetBatchTargetListView(KyBatchTargetListView* view)
{
    listView.store(view);
}

KyBatchTargetListView* KyGetBatchTargetListView()
{
    return listView.load();
}

void KySetBatchListDialogs(KyBatchListDialogs* dialogs)
{
    listDialogs.store(dialogs);
}

KyBatchListDialogs* KyGetBatchListDialogs()
{
    return listDialogs.load();
}
