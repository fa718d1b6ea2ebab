// The two threads of a Batch Wizard run.
//
// TBatchJobThread, the control thread: the window creates it (on the user-interface thread) with
// itself, the documents of a document run and the run flags, and starts it. It makes the job, puts
// it into the window's job slot, runs the phases and the end steps (Execute_Finally), and releases
// the job. Its message queue is its Qt event queue (KyProcessMessages drains it in every wait).
//
// TBatchJobThreadForDLLWork, the engine work thread: the job starts it at the beginning of the main
// phase; it takes one target at a time from the job's work queue and runs the per-target step. Its
// last access to the job is clearing the job's workThread, and the control thread releases the job
// only after that.
//
// Both free themselves once they have finished (deleted on the application's thread; without an
// application object the owner deletes them). liveThreads counts the objects not yet freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "BatchDocumentSnapshot.h"
#include "PointerArrayManagerT.h"

#include <QThread>

class BatchEngineRunAhead;
class BatchWizardJobClass;
class BatchWizTargetClass;
class KyBatchWizardWindow;
class fileinfoclass;

class TBatchJobThread : public QThread {
public:
    TBatchJobThread(KyBatchWizardWindow& window, BatchDocumentSnapshots documents, uint32_t runFlags);
    ~TBatchJobThread() override;

    // The end steps of a run: last progress, the hook, the end line, the last hand-over; then, in
    // every case, the work thread is ended and awaited, the window leaves the processing state and
    // the job is released.
    void Execute_Finally(std::shared_ptr<BatchWizardJobClass>& job);

    static int liveThreads() { return live.load(); }

    // The message box of an exception that ends a phase or a thread (caption and number given).
    static void showJobException(int number, const std::u16string& message, const char16_t* caption);

protected:
    void run() override;

private:
    KyBatchWizardWindow& window;
    BatchDocumentSnapshots documents;  // a run over open documents: each as it was at the start
    uint32_t runFlags;
    int64_t editorConfiguration;
    friend class TBatchJobThreadForDLLWork;
    static std::atomic<int> live;
};

class TBatchJobThreadForDLLWork : public QThread {
public:
    explicit TBatchJobThreadForDLLWork(BatchWizardJobClass& job);
    ~TBatchJobThreadForDLLWork() override;

protected:
    void run() override;

private:
    // A stop, the job's end of work or an interruption.
    bool mustEnd();
    // Runs step; its exceptions become the target's lines (false) and the thread goes on. The
    // target *failed names when it is set (after the step) is marked failed with the exception.
    bool stepCaught(const std::function<void()>& step, BatchWizTargetClass* const* failed = nullptr);
    // The targets one at a time through the installed step.
    void runOneByOne();
    // The targets' engine runs on a thread of their own, ahead of their processing in their order
    // (BatchEngineRunAhead).
    void runAhead(BatchEngineRunAhead& engine);

    BatchWizardJobClass& job;
};
