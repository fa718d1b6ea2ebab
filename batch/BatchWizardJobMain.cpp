// BatchWizardJobClass: the main phase (the passes that feed the work queue, with the engine work
// thread started and awaited), the last phase and the end steps.
#include "BatchWizardJobClass.h"

#include "BatchWizClass.h"
#include "KyBatchWizardWindow.h"
#include "KyScriptClock.h"

namespace {

constexpr unsigned int EndWaitMs = 500;
constexpr unsigned int AfterPassesWaitMs = 250;
constexpr unsigned int BetweenPassesWaitMs = 1000;
constexpr uint64_t BusyQueueSlots = 20;

}  // namespace

void BatchWizardJobClass::process_MainStart()
{
    const auto stopped = [this] { return (controlWord.load() & KyBatchWizardWindow::ControlStop) != 0; };
    if (stopped()) return;
    jobFlags.fetch_or(JobMainPhase);
    mainProgressSpan = !isReportTool(tool) && !(runFlags & RunDocuments) ? 85.0 : 80.0;
    progress_AddLine(KindAlways, u"Processing targets...", 1);
    for (size_t i = 0; i < targets.size(); ++i)
        if (BatchWizTargetClass* target = targets.at(i)) target->reset(9);
    if (stopped()) return;

    startDLLWorkThread();
    while (!stopped()) {
        if (!process_Pass()) break;
    }

    KyScriptClock& clock = KyScriptClock::current();
    clock.sleep(AfterPassesWaitMs);
    if (workThread.load()) {
        progress_AddLine(KindAlways, u"Waiting for DLL thread to finish...", 0x81);
        while (workThread.load()) clock.sleep(EndWaitMs);
    }
    processUserFunction_CS(u"onFinishedMainProcessing", -1, nullptr, 0x10);
    bool linkChecking = false;
    {
        std::lock_guard lock(jobVarsMutex);
        linkChecking = isJobVarTrue(u"linkcheck");
    }
    if (linkChecking) ProcessArrayLinkCheck();
}

bool BatchWizardJobClass::process_Pass()
{
    const auto stopped = [this] { return (controlWord.load() & KyBatchWizardWindow::ControlStop) != 0; };
    const auto workEnded = [this] { return (jobFlags.load() & JobStopWork) || !workThread.load(); };
    const auto pauseWanted = [this] { return (controlWord.load() & KyBatchWizardWindow::ControlPause) != 0; };
    const auto workPaused = [this] { return (jobFlags.load() & JobWorkPaused) != 0; };
    if (workEnded() || !anotherPass) return false;
    anotherPass = false;
    if (pauseWanted() && workPaused()) checkForPause_Pause();

    const size_t count = targets.size();
    bool queuedAny = false;
    for (size_t i = 0; i < count; ++i) {
        drainMessages();
        if (stopped()) {
            progress_AddAbortLine();
            setStopDLLProcessing();
            break;
        }
        if (workEnded()) break;
        BatchWizTargetClass* target = targets.at(i);
        if (process_ReadyForDLLPreCheck(target)) {
            process_ReadyForDLL(target, true);
            queuedAny = true;
        }
    }

    if (process_MoveFollowedLinksToMainArray()) anotherPass = true;
    if (stopped() || workEnded()) return false;
    // Between passes: pause when the work thread has paused or ended, start downloads, let the
    // engine catch up.
    const auto prepareNextPass = [&] {
        if (pauseWanted() && (workPaused() || !workThread.load())) checkForPause_Pause();
        initiateHTTPDownloads();
        waitForHTTPDownloads_Work();
        slowDownControlThread();
        anotherPass = true;
        return true;
    };
    if (anotherPass || (jobFlags.load() & JobRetryDownload)) {
        if (!quiet())
            progress_AddLine(KindNotQuiet, u"Making another pass to validate the remaining and followed links...", 1);
        return prepareNextPass();
    }
    if (jobFlags.load() & JobQueueEmpty) {
        // The work thread found nothing to do and this pass queued nothing: it may end.
        setStopDLLProcessing();
        return false;
    }
    if (getNumTargetsReadyForDLLProcessing_CS() > BusyQueueSlots)
        KyScriptClock::current().sleep(BetweenPassesWaitMs);
    else if (!queuedAny)
        // Nothing new while the engine still works: wait instead of spinning over the list.
        KyScriptClock::current().sleep(AfterPassesWaitMs);
    process_MoveFollowedLinksToMainArray();
    return prepareNextPass();
}

void BatchWizardJobClass::process_Finalize(uint32_t)
{
    if (!(controlWord.load() & KyBatchWizardWindow::ControlAbort)) reports_Compile_All();
    if (controlWord.load() & KyBatchWizardWindow::ControlStop) progress_AddAbortLine();
}

void BatchWizardJobClass::process_AfterProcessingComplete()
{
    // The files a user function named for the editor are opened with the document records.
}

void BatchWizardJobClass::process_AfterProcessingComplete2()
{
    // A console of the process is never freed: its standard output is the console here.
}
