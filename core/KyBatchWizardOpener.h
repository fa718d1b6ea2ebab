// Showing the Batch Wizard window from the editor (the queued commands, the main window's Batch
// Wizard commands). No window registers this role yet (tests do); without it there is no Batch
// Wizard window to show and those commands do nothing.
#pragma once

class KyBatchWizardLink;

class KyBatchWizardOpener {
public:
    // Flag of showBatchWizard: a target list will be loaded.
    static constexpr unsigned int BatchWizardForList = 0x1;

    virtual ~KyBatchWizardOpener() = default;

    // Shows the Batch Wizard window, making it when needed; the window afterwards, or null.
    virtual KyBatchWizardLink* showBatchWizard(unsigned int flags) = 0;
};

// The registered opener when the caller runs on the registering thread, else null.
KyBatchWizardOpener* KyGetBatchWizardOpener();
