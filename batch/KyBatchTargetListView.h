// What the Batch Wizard's target code asks of the window: the list view that shows the targets
// (one row per target of the window's list) and a few window steps around reading and saving a
// list. The window implements these and registers its view while it exists; without one (tests
// without a fake, runs off the user-interface thread) targets have no rows and a list command asks
// for no file. The file dialogs themselves are the desktop's (KyBatchFileChoice.h).
//
// All of it is called on the user-interface thread.
#pragma once

#include <vector>

#include "StrStore.h"

class BatchWizTargetClass;
class QWidget;

class KyBatchTargetListView {
public:
    // Mode bits of updateListView.
    static constexpr unsigned int ShowAdded = 0x1;  // a new row, columns refreshed
    static constexpr unsigned int RemoveRow = 0x2;
    static constexpr unsigned int RefreshRow = 0x4;    // all columns; a target without a row gets one
    static constexpr unsigned int SortAfter = 0x8;
    static constexpr unsigned int RefreshProcColumn = 0x10;
    static constexpr unsigned int RefreshFlags = 0x20;
    static constexpr unsigned int NoSortOnCreate = 0x80;  // with RefreshRow
    static constexpr unsigned int RefreshResults = 0x100;
    static constexpr unsigned int ShowInserted = ShowAdded | SortAfter;
    static constexpr unsigned int RefreshProcess = 0x50;

    virtual ~KyBatchTargetListView() = default;
    // Makes, refreshes or (RemoveRow) deletes the target's row.
    virtual void updateListView(BatchWizTargetClass& target, unsigned int mode) = 0;
    // The icon index of the target's row, -1 when none.
    virtual int imageIndex(const BatchWizTargetClass& target) = 0;
    // Around removing or adding many rows at once.
    virtual void beginUpdate() {}
    virtual void endUpdate() {}
    // The list now holds exactly one target.
    virtual void autoSizeColumns() {}
    // Sorts the rows again by the options' sort word.
    virtual void sortListView() {}
    // The properties of a new URL target before it is added (not yet in the list); false when the
    // user cancelled.
    virtual bool askNewURLTarget(BatchWizTargetClass& target)
    {
        (void)target;
        return true;
    }
    // The owner of a list command's file dialog.
    virtual QWidget* dialogOwner() { return nullptr; }
    // Copies the window's option controls into BatchWizClass::batch2 before a save.
    virtual void updateOptions() {}
};

// File types of a file dialog, as setFileTypeItems describes them for the window's dialog.
struct KyFileTypeItems {
    StrStore defaultExtension;
    StrStore names[2];
    StrStore masks[2];
    int count = 0;
    int selected = 0;
};

// The window's target list view (null when none exists).
void KySetBatchTargetListView(KyBatchTargetListView* view);
KyBatchTargetListView* KyGetBatchTargetListView();
