// BatchWizardJobClass: the work queue between the control thread and the engine work thread, its
// back-pressure, and the stop and pause signals of the two threads.
#include "BatchWizardJobClass.h"

#include "BatchWizClass.h"
#include "KyBatchTargetStep.h"
#include "KyBatchWizardWindow.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyScriptClock.h"
#include "KyWindowHelpers.h"
#include "QXEBinding.h"
#include "TBatchJobThread.h"

#include <QCoreApplication>

namespace {

// Hands targets from the control thread to the engine work thread through a queue, and stops,
// pauses or slows down both threads. process_ReadyForDLL adds a target and wakes workSignal;
// getTargetReadyForDLLProcessing waits for one and returns null once the run stops. workQueueMutex
// guards the slots and their search hints, while the counts are atomics that waiting threads can
// poll without the lock. startDLLWorkThread has to come before the waiting calls, which give up
// when there is no work thread.
constexpr unsigned int IdleWaitMs = 250;
constexpr unsigned int PauseWaitMs = 500;

}  // namespace

void BatchWizardJobClass::drainMessages()
{
    if (QCoreApplication::instance()) KyProcessMessages();
}

void BatchWizardJobClass::startDLLWorkThread()
{
    if (isReportTool(tool) && !(runFlags & RunDocuments) && !tableWriter)
        tableWriter = std::make_unique<BatchMessageTableWriter>(*this);
    auto* thread = new TBatchJobThreadForDLLWork(*this);
    // Stored before start(): getTargetReadyForDLLProcessing gives up on an empty queue when
    // workThread is null, so a thread that got there first would end at once.
    workThread.store(thread);
    thread->start();
}

// True marks a candidate for the queue and changes nothing on it. A folder, or a target not set to
// be processed, is instead marked and counted as started, and the FlagStarted test keeps it from
// being counted twice.
bool BatchWizardJobClass::process_ReadyForDLLPreCheck(BatchWizTargetClass* target)
{
    if (!target || queuedTargets.contains(target)) return false;
    if (target->flags & BatchWizTargetClass::FlagStarted) return false;
    // A URL is turned down without a mark until its download has started, so a later call can
    // still accept it.
    if ((target->flags & BatchWizTargetClass::FlagURL) && !(target->flags & BatchWizTargetClass::FlagDownloadStarted))
        return false;
    if ((target->flags & BatchWizTargetClass::FlagProcess) && !(target->flags & BatchWizTargetClass::FlagFolder))
        return true;
    target->flags |= BatchWizTargetClass::FlagStarted;
    targetsStarted.fetch_add(1);
    return false;
}

void BatchWizardJobClass::process_ReadyForDLL(BatchWizTargetClass* target, bool slowDown)
{
    if (!target) return;
    {
        std::lock_guard lock(workQueueMutex);
        // A target enters the queue once in a run, whoever offers it.
        if (!queuedTargets.insert(target).second) return;
        jobFlags.fetch_and(~JobQueueEmpty);
        target->flags2 |= Flag2Queued;
        // Once targets have been taken, holes are refilled before the vector grows, so the order
        // is not that of arrival. With A, B, C queued and A taken, slot 0 is free and the head is
        // 1; D goes into slot 0, the head moves back to 0, and D is taken before B.
        if (workQueueSparse) {
            size_t i = workQueueFree;
            while (i < workQueue.size() && workQueue[i]) ++i;
            if (i == workQueue.size())
                workQueue.push_back(target);
            else
                workQueue[i] = target;
            workQueueFree = i + 1;
            if (i < workQueueHead) workQueueHead = i;
        } else {
            workQueue.push_back(target);
        }
        // Changed under the same lock as the slots, because Pause_DLLThread compares the two and
        // throws when they differ.
        queuedCount.fetch_add(1);
        queuedBytes.fetch_add(downloadSize(*target));
    }
    workSignal->notify();
    if (slowDown) slowDownControlThread();
}

BatchWizTargetClass* BatchWizardJobClass::getTargetReadyForDLLProcessing()
{
    KyScriptClock& clock = KyScriptClock::current();
    const auto stopped = [this] {
        return (controlWord.load() & KyBatchWizardWindow::ControlStop) || (jobFlags.load() & JobStopWork);
    };
    if (controlWord.load() & KyBatchWizardWindow::ControlPause) {
        Pause_DLLThread();
        // A run stopped during the pause starts no further target.
        if (stopped()) return nullptr;
    }
    for (;;) {
        if (BatchWizTargetClass* target = takeQueuedTarget(true)) return target;
        workSignal->notify();
        if (stopped() || !workThread.load()) return nullptr;
        // The condition does not look at workThread, so the wait is limited to IdleWaitMs and the
        // loop then tests it again.
        clock.sleepUntil(IdleWaitMs, *workSignal, [&] {
            return queuedCount.load() > 0 || stopped() || (controlWord.load() & KyBatchWizardWindow::ControlPause);
        });
        if (controlWord.load() & KyBatchWizardWindow::ControlPause) {
            Pause_DLLThread();
            if (stopped()) return nullptr;
        }
    }
}

BatchWizTargetClass* BatchWizardJobClass::takeQueuedTarget(bool markEmpty)
{
    std::lock_guard lock(workQueueMutex);
    // From now on slots can be null, so process_ReadyForDLL must look for a hole instead of
    // appending.
    workQueueSparse = true;
    size_t i = workQueueHead;
    while (i < workQueue.size() && !workQueue[i]) ++i;
    if (i < workQueue.size()) {
        BatchWizTargetClass* target = workQueue[i];
        workQueue[i] = nullptr;
        workQueueHead = i + 1;
        if (i < workQueueFree) workQueueFree = i;
        queuedCount.fetch_sub(1);
        // Takes off what process_ReadyForDLL added, which keeps the sum right as long as the
        // download size of a queued target does not change.
        queuedBytes.fetch_sub(downloadSize(*target));
        workSignal->notify();
        return target;
    }
    workQueueHead = workQueue.size();
    if (markEmpty) jobFlags.fetch_or(JobQueueEmpty);
    return nullptr;
}

// The counterpart that does not wait: it returns null during a pause or stop, and leaves
// JobQueueEmpty alone when it finds nothing.
BatchWizTargetClass* BatchWizardJobClass::getTargetReadyIfWaiting()
{
    if (controlWord.load() & (KyBatchWizardWindow::ControlStop | KyBatchWizardWindow::ControlPause)) return nullptr;
    if (jobFlags.load() & JobStopWork) return nullptr;
    return takeQueuedTarget(false);
}

bool BatchWizardJobClass::runsEngineAhead() const
{
    // Only the engine's own validation of files: its engine jobs have no effect outside their
    // results, and nothing of a target's step before the engine run depends on an earlier target.
    return tool == BatchWizClass::ToolValidate && !(runFlags & RunDocuments) && QXEIsBound()
           && KyGetBatchTargetStep() == &KyBatchEngineTargetStep();
}

// Counts slots, including those already emptied by a take, so the result can be higher than
// queuedCount.
uint64_t BatchWizardJobClass::getNumTargetsReadyForDLLProcessing_CS()
{
    std::lock_guard lock(workQueueMutex);
    return workQueue.size();
}

void BatchWizardJobClass::setStopDLLProcessing()
{
    // Set before the queue is emptied, so a work thread that finds no target also finds the reason
    // to leave. queuedTargets is kept, and a target dropped here is not accepted again.
    jobFlags.fetch_or(JobStopWork);
    {
        std::lock_guard lock(workQueueMutex);
        workQueue.clear();
        workQueueSparse = false;
        workQueueFree = workQueueHead = 0;
        queuedCount.store(0);
        queuedBytes.store(0);
    }
    workSignal->notify();
}

void BatchWizardJobClass::checkForPause_Pause()
{
    StrStore line(u"Control thread paused.");
    if (QXEIsBound() && QXEGetInteger3EZ(QXEGlobalIntLinkThreads) != 0)
        line << u" Note: The link checker cannot be paused and will continue in the background.";
    progress_AddLine(KindAlways, line.c_str(), LinePlain | LineHandOver | LineStatusBar);
    KyScriptClock& clock = KyScriptClock::current();
    while (controlWord.load() & KyBatchWizardWindow::ControlPause) clock.sleep(PauseWaitMs);
}

void BatchWizardJobClass::Pause_DLLThread()
{
    int32_t count = 0;
    uint64_t bytes = 0;
    {
        std::lock_guard lock(workQueueMutex);
        size_t slots = 0;
        for (const BatchWizTargetClass* target : workQueue)
            if (target) ++slots;
        bytes = queuedBytes.load();
        jobFlags.fetch_and(~JobQueueEmpty);
        count = queuedCount.load();
        if (static_cast<int64_t>(slots) != count) {
            StrStore text{StrStore(KyErr::BatchQueueCountMismatch)};
            text << u": readyforDLL_q_count mismatch";
            throw Exception(text.c_str());
        }
    }
    // The work thread builds its text in workLineBuffer and the control thread in lineBuffer, so
    // neither overwrites the other's line.
    workLineBuffer.setString(u"DLL work thread paused with ");
    workLineBuffer << StrStore(count) << u' ' << StrStore::pluralize(u"job", count) << u" (with "
                   << StrStore(static_cast<unsigned long long>(bytes)) << u" bytes) waiting in the work queue.";
    progress_AddLine(KindAlways, workLineBuffer.c_str(), LinePlain | LineHandOver);
    jobFlags.fetch_or(JobWorkPaused);
    KyScriptClock& clock = KyScriptClock::current();
    while (controlWord.load() & KyBatchWizardWindow::ControlPause) clock.sleep(PauseWaitMs);
    jobFlags.fetch_and(~JobWorkPaused);
}

void BatchWizardJobClass::slowDownControlThread()
{
    const auto mustLeave = [this] {
        return (controlWord.load() & KyBatchWizardWindow::ControlStop) || (jobFlags.load() & JobStopWork)
               || !workThread.load();
    };
    if (mustLeave()) return;
    KyScriptClock& clock = KyScriptClock::current();
    if (queuedBytes.load() > QueueByteLimit) {
        lineBuffer.setString(u"Taking a break because over 25,000,000 bytes (");
        lineBuffer << StrStore(static_cast<unsigned long long>(queuedBytes.load()))
                   << u") to work on in the job queue.";
        progress_AddLine(KindNotQuiet, lineBuffer.c_str(), LinePlain | LineHandOver);
        // An empty queue ends the break too, since no further take could then lower the byte sum.
        while (queuedBytes.load() > QueueByteLimit && queuedCount.load() > 0) {
            if (mustLeave()) return;
            clock.sleepUntil(PauseWaitMs, *workSignal,
                             [&] { return queuedBytes.load() <= QueueByteLimit || mustLeave(); });
            drainMessages();
        }
        return;
    }
    const int32_t count = queuedCount.load();
    if (count <= QueueCountRelaxed) return;
    // The break ends early once the engine has worked the queue down.
    const auto drained = [&] { return queuedCount.load() <= QueueCountRelaxed || mustLeave(); };
    // The break grows with the backlog: up to 200 jobs cost at most 1000 ms, from 201 to
    // QueueCountLimit at most 3000 ms, and beyond that the control thread stays until the queue is
    // down to QueueCountResume.
    if (count <= 200) {
        clock.sleepUntil(1000, *workSignal, drained);
        return;
    }
    if (count <= QueueCountLimit) {
        clock.sleepUntil(3000, *workSignal, drained);
        return;
    }
    lineBuffer.setString(u"Taking a break because over 300 jobs (");
    lineBuffer << StrStore(count) << u") to work on in the job queue.";
    progress_AddLine(KindNotQuiet, lineBuffer.c_str(), LinePlain | LineHandOver);
    while (queuedCount.load() > QueueCountResume) {
        if (mustLeave()) return;
        clock.sleepUntil(PauseWaitMs, *workSignal,
                         [&] { return queuedCount.load() <= QueueCountResume || mustLeave(); });
        drainMessages();
    }
}

void BatchWizardJobClass::stopAndAwaitWorkThread()
{
    // Must precede the wait, because JobStopWork is what makes the work thread's search for a
    // target return null. The loop below ends only when workThread has become null.
    setStopDLLProcessing();
    AbortHttpCli(AbortAll);
    KyScriptClock& clock = KyScriptClock::current();
    while (workThread.load()) {
        clock.sleepUntil(PauseWaitMs, *workSignal, [this] { return !workThread.load(); });
        drainMessages();
    }
    // Every way out of a run passes here on the control thread: no client outlives the targets.
    releaseHttpClients();
}

void BatchWizardJobClass::runTargetStep(BatchWizTargetClass& target)
{
    KyGetBatchTargetStep()->process(*this, target);
}
