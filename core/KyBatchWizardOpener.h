// Showing the Batch Wizard window from the editor (the queued commands, the main window's Batch
// Wizard commands). The main window registers a KyBatchWizardMakerOpener, which shows the window
// through the maker the program installed (qmv installs the Batch Wizard window's); without a
// maker (qmvcmd, window tests) there is no Batch Wizard window to show and those commands do nothing.
#pragma once

class KyBatchWizardLink;
class QWidget;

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

// Shows the Batch Wizard window (owner: the main window), making it on first use; the window, or
// null. User-interface thread.
using KyBatchWizardMaker = KyBatchWizardLink* (*)(QWidget* owner, unsigned int flags);
// Installs the maker (null: none); the program that links the window calls it before its window.
void KySetBatchWizardMaker(KyBatchWizardMaker maker);
KyBatchWizardMaker KyGetBatchWizardMaker();

// The main window's opener: the installed maker with the main window as owner.
class KyBatchWizardMakerOpener : public KyBatchWizardOpener {
public:
    explicit KyBatchWizardMakerOpener(QWidget* owner) : owner(owner) {}
    KyBatchWizardLink* showBatchWizard(unsigned int flags) override
    {
        const KyBatchWizardMaker maker = KyGetBatchWizardMaker();
        return maker ? maker(owner, flags) : nullptr;
    }

private:
    QWidget* owner;  // not owned
};
