// BatchWizardJobClass: adding a target to a target list.
#include "BatchWizardJobClass.h"

#include <memory>

#include "BatchWizClass.h"
#include "KyTaskDialogMBW.h"

namespace {

using Target = BatchWizTargetClass;
// The kind bits of a request, handed to the new target as they are.
constexpr unsigned int KindBits = Target::KindProbe | Target::KindWebOrigin | Target::KindFile | Target::KindFolder
                                  | Target::KindURL | Target::KindSubfolders;
// Kinds that put the target into the list; the first two are checked for duplicates always.
constexpr unsigned int ListedKinds = Target::KindProbe | Target::KindWebOrigin | Target::KindFile | Target::KindFolder
                                     | Target::KindURL;
constexpr unsigned int AlwaysCheckedKinds = Target::KindProbe | Target::KindWebOrigin;

// Does nothing for a target without a list view, so callers need not test for one.
void refresh(BatchWizTargetClass& target, unsigned int mode)
{
    if (target.extra && target.extra->view) target.extra->view->updateListView(target, mode);
}

}  // namespace

// Until the insertion, the new target belongs to made, so every early return deletes it. Inserting
// hands it to the list, and the returned pointer is then only a reference to the list's object.
BatchWizTargetClass* BatchWizardJobClass::addTarget(BatchWizardJobClass* job, BatchWizTargetList* list,
                                                    const void* data, unsigned int flags)
{
    if (!list || !data) return nullptr;
    // The kind bits pass through unchanged, while AddNoWindow is translated into KindNoRow: a
    // request of 0x108 gives the file kind, the default limit and no row.
    std::unique_ptr<BatchWizTargetClass> made(
        BatchWizTargetClass::getNewTarget(job, data, nullptr,
                                          (flags & KindBits) | BatchWizTargetClass::KindDefaultLimitTo
                                              | ((flags & AddNoWindow) ? BatchWizTargetClass::KindNoRow : 0)));
    if (!made) return nullptr;
    BatchWizTargetClass& target = *made;
    const bool window = !(flags & AddNoWindow);
    bool exists = false;
    bool inserted = false;
    if (flags & ListedKinds) {
        // AddNoDuplicateCheck counts only for file, folder and URL requests: 0x1008 skips the
        // search, but 0x1002 is a probe and is still checked.
        const bool check = (flags & AlwaysCheckedKinds) || !(flags & AddNoDuplicateCheck);
        // The binary search relies on the list being ordered by this same sortFunction; an index
        // of 0 or more means an equal target is already there.
        exists = check && list->searchBinary2(&target, BatchWizTargetClass::sortFunction) >= 0;
        // A new request from the web dialog goes through its properties first; a cancel drops it.
        if (!exists && window && (flags & AddAskProperties) && (target.flags & BatchWizTargetClass::FlagURL))
            if (KyBatchTargetListView* view = target.extra ? target.extra->view : nullptr)
                if (!view->askNewURLTarget(target)) return nullptr;
        if (!exists) {
            // made gives up ownership here, but target still refers to the same object, so the
            // steps below may go on using it.
            BatchWizTargetClass::insertSorted(*list, made.release());
            inserted = true;
            if (window)
                refresh(target, (flags & AddRefreshMode1) ? KyBatchTargetListView::ShowAdded
                                                          : KyBatchTargetListView::ShowInserted);
        }
    }
    // A job goes by its run's options; the window's own list, which has no job, goes by the
    // program's current ones.
    const uint32_t options = (job ? job->options() : programOptions()).flags40;
    // Tests the flag of the target made, not the request's kind bit, so a probed path that turned
    // out to be a folder gets its subfolders too.
    if ((flags & AddApplySubfolderOption) && (target.flags & BatchWizTargetClass::FlagFolder)
        && (options & BatchWizClass::FlagSubfoldersOnAdd)) {
        target.flags |= BatchWizTargetClass::FlagSubfolders;
        if (window) refresh(target, KyBatchTargetListView::RefreshFlags);
    }
    if (options & BatchWizClass::FlagFollowLinksOnAdd) {
        target.setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true, BatchWizTargetClass::TargetFlagDefaultLimitTo);
        if (window) refresh(target, KyBatchTargetListView::RefreshFlags);
    }
    // Reported only now, while made still owns the refused target and its text can be shown.
    if (exists) {
        if (flags & AddShowExists) {
            StrStore text(u"Can't add the target \"");
            text << target.target << u"\" because it already exists.";
            KyTaskDialogMBW(nullptr, text.c_str(), u"Quillmark: Target Already Exists", MB_ICONERROR | MB_SETFOREGROUND,
                            u"Target already exists.");
        }
        return nullptr;  // made deletes the refused target
    }
    // Columns are sized only while the list holds a single target, not again for each one added
    // later.
    if (window && list->inarray == 1)
        if (KyBatchTargetListView* view = target.extra ? target.extra->view : nullptr) view->autoSizeColumns();
    // A target that was not inserted has no list to own it, so release passes it to the caller,
    // who must delete it.
    return inserted ? &target : made.release();
}
