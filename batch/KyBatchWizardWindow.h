// What a Batch Wizard run asks of its window: the words it shares with the window (controlWord,
// windowFlags), the slot through which the window reaches the current job, the open target list and
// its options, the engine configuration of the editor, the progress hand-over and the console copy.
// The Batch Wizard window implements it; tests use a fake (tests/batch/BatchRunSupport.h).
//
// Threads: controlWord and windowFlags are atomic words that the window and both job threads read
// and change bit-wise (fetch_or, fetch_and). The job slot holds the job by shared ownership and is
// loaded and stored atomically: the window's progress timer takes a reference (job()) for as long as
// it reads the job, so the control thread's release never frees a job under it. The virtual
// functions are called on the user-interface thread (the control thread reaches them through
// KyRunOnWindowThread), except listOptions and listTargets, which the control thread reads at the
// start of a run while the window keeps the list unchanged (its editing commands are disabled).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BatchWizTargetClass.h"

class BatchWizardJobClass;
class batchwizclass2;

class KyBatchWizardWindow {
public:
    // controlWord bits.
    static constexpr uint32_t ControlStop = 0x1;
    static constexpr uint32_t ControlAbort = 0x2;  // no reports
    static constexpr uint32_t ControlListUpdated = 0x4;
    static constexpr uint32_t ControlPause = 0x8;
    static constexpr uint32_t ControlLinkCheckPhase = 0x10;
    // windowFlags bits used by a run.
    static constexpr uint32_t WindowProcessing = 0x1;

    virtual ~KyBatchWizardWindow() = default;

    // The current job, or null; the reference keeps it alive.
    std::shared_ptr<BatchWizardJobClass> job() const { return jobSlot.load(); }
    void setJob(std::shared_ptr<BatchWizardJobClass> job) { jobSlot.store(std::move(job)); }

    // The open target list's options (null when none exist) and its targets (null when no list).
    virtual batchwizclass2* listOptions() = 0;
    virtual BatchWizTargetList* listTargets() = 0;
    // The editor's engine configuration handle (-1: none); asked on the user-interface thread when
    // a run is created.
    virtual int64_t editorConfiguration() { return -1; }
    // Moves the job's pending progress values and cached lines into the window (the caller holds
    // the job's progressMutex).
    virtual void progress_DumpCache_SyncMe(BatchWizardJobClass& job) = 0;
    // Opens the files in the editor, in order. The paths are names of files as a user function gave
    // them (never command text); the editor refuses what it cannot open.
    virtual void openInEditor(const std::vector<std::u16string>& paths) { (void)paths; }
    // The tool line of the run's options once the run has settled them (a BWO file's, the forced
    // tool of a run over documents, the link checking a user function decided): the tool's text
    // with its validation mode, and link checking 1 on, 0 off, -1 not relevant for the tool.
    virtual void showRunOptions(const std::u16string& tool, int linkChecking)
    {
        (void)tool;
        (void)linkChecking;
    }
    // Writes one line to the process's console output (flag 1: no time stamp).
    virtual void addProgressLine_stdout(const char16_t* text, unsigned int flags)
    {
        (void)text;
        (void)flags;
    }

    std::atomic<uint32_t> controlWord{0};
    std::atomic<uint32_t> windowFlags{0};

private:
    std::atomic<std::shared_ptr<BatchWizardJobClass>> jobSlot;
};

// Runs call on the user-interface thread and returns when it has run (a blocking queued call);
// called there, or without an application object, it runs at once.
void KyRunOnWindowThread(const std::function<void()>& call);
// Queues call for the user-interface thread and returns at once; queued calls run in their order,
// before the calls and events queued after them. Called there, or without an application object,
// it runs at once. What call throws is dropped: nothing waits for it.
void KyPostToWindowThread(std::function<void()> call);
