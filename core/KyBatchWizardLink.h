// What the application core asks of the Batch Wizard window. The window implements this and
// registers itself while it exists; without one (no window yet, qmvcmd, tests without a fake) the
// core sees no Batch Wizard: nothing runs, nothing waits, nothing is unsaved.
//
// The window is also the command queue's diversion (KyCommandDiversion.h): while it processes,
// queued commands wait in its list. That list is guarded by the run-time state's command lock
// (volatileclass::commandLock), which every reader and writer of it holds: the Batch Wizard's
// control thread queues commands while the user-interface thread reads them.
#pragma once

#include "KyCommandDiversion.h"

class QObject;
class fileinfoclass;
template <typename T>
class PointerArrayManagerT;

class KyBatchWizardLink : public KyCommandDiversion {
public:
    virtual ~KyBatchWizardLink() = default;

    // The window has a current job (a run is set up or going).
    virtual bool hasCurrentJob() const = 0;
    // The window's running flag (bit 0 of its state flags).
    virtual bool isRunning() const = 0;
    // Commands that arrived during a run; the window moves them back into the command queue after
    // the run (volatileclass::moveWaitingCommandsBack).
    StringArrayStore& waitingCommands() override = 0;
    // The window processes while it has a current job or runs, and as long as commands wait (they
    // keep their order behind those already waiting). The caller holds the command lock.
    bool divertsCommands() override;
    // A target list is loaded, and whether it is saved.
    virtual bool hasTargetList() const = 0;
    virtual bool isTargetListSaved() const = 0;
    // The open target list's own options changed (batchwizclass2::setStringEx): the list counts as
    // unsaved. Nothing without a list.
    virtual void markTargetListChanged() {}

    // ---- shut-down (ShutdownFunction.h) ----
    virtual void showWindow() {}
    // Asks to save unsaved Batch Wizard data; 1 means cancel.
    virtual int checkSaved() { return 0; }
    // The window's Exit command (closes the window).
    virtual void FileExitClick() {}
    virtual void disableWindow() {}
    // The window and its properties window store their settings.
    virtual void exiting() {}
    // Stores what the window keeps between runs of the program (its recent lists) now: the main
    // window's periodic save, so that a crash does not lose them.
    virtual void saveRecentLists() {}
    // Deletes the window, which unregisters itself.
    virtual void destroyWindow() {}

    // ---- what the queued commands ask of the window (CommandArgumentStuff) ----
    // Defaults do nothing (openFileAux answers -1: nothing loaded).

    // FormStateStuff(window, flags): FormShowAndRaise shows and raises it.
    static constexpr unsigned int FormShowAndRaise = 0x81;
    virtual void formStateStuff(unsigned int flags) { (void)flags; }
    virtual void optionsWizardClick() {}
    virtual void fileStartProcessingClick() {}
    // Loads a target list (mode OpenTargetList); 0 on success.
    static constexpr int OpenTargetList = 4;
    virtual int openFileAux(const char16_t* file, int mode)
    {
        (void)file;
        (void)mode;
        return -1;
    }
    // goProcess(sender, list, ProcessWithoutQuestion): starts a run on the editor's open documents of
    // the list (not owned) without the start question;
    // nothing when no list is given or a run is going on.
    static constexpr unsigned int ProcessWithoutQuestion = 0x1;
    virtual void goProcess(QObject* sender, PointerArrayManagerT<fileinfoclass>* list, unsigned int flags)
    {
        (void)sender;
        (void)list;
        (void)flags;
    }
    // A line the next run's progress starts with: which open documents the editor left out of the
    // run, and why.
    virtual void noteLeftOut(const char16_t* text) { (void)text; }
    // The window's status bar: StatusClear with a null text clears it, StatusHint shows a hint.
    static constexpr unsigned int StatusClear = 0x1;
    static constexpr unsigned int StatusHint = 0x2;
    virtual void updateStatusBar2(const char16_t* text, unsigned int flags)
    {
        (void)text;
        (void)flags;
    }
};

// Registers the Batch Wizard window (null when it goes).
void KySetBatchWizardLink(KyBatchWizardLink* link);
// The Batch Wizard window, or null when none exists.
KyBatchWizardLink* KyGetBatchWizardLink();
