// BatchWizardJobClass: one Batch Wizard run. This holds its target-adding step, which the window's
// own list uses without a job; the run itself (threads, phases, add rules, reports) builds on it.
//
// addTarget request bits:
//   0x1 list-view refresh mode 1 instead of 9; 0x2 kind by probing (folder when one exists, else a
//   file); 0x4 data is a web origin (fileinfoextraclass, taken over); 0x8 file; 0x10 folder;
//   0x20 URL text; 0x40 with 0x10 include subfolders; 0x100 no window work; 0x200 apply the option
//   that sets the subfolder flag on added folders; 0x400 a box when the target exists; 0x1000 with
//   0x8, 0x10 or 0x20 no duplicate check.
// Two targets are duplicates when they sort equal (their texts equal exactly; URLs also agent,
// credentials and POST data). User-interface thread, or any thread with 0x100.
#pragma once

#include "BatchWizTargetClass.h"

class BatchWizardJobClass {
public:
    static constexpr unsigned int AddRefreshMode1 = 0x1;
    static constexpr unsigned int AddNoWindow = 0x100;
    static constexpr unsigned int AddApplySubfolderOption = 0x200;
    static constexpr unsigned int AddShowExists = 0x400;
    static constexpr unsigned int AddNoDuplicateCheck = 0x1000;

    // Makes a target from data and inserts it at its sorted place; the new target, or null when
    // nothing was added (no list or data, a duplicate, a kind it cannot make). A target without a
    // kind bit is returned without being inserted (the caller owns it).
    static BatchWizTargetClass* addTarget(BatchWizardJobClass* job, BatchWizTargetList* list, const void* data,
                                          unsigned int flags);
};
