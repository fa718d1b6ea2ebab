// BatchWizardJobClass: the main phase: its preparation, the passes that feed the work queue (with
// the engine work thread started and awaited) and the move of followed targets between passes.
#include "BatchWizardJobClass.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "BatchLinkChecker.h"
#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "FileStore.h"
#include "KyBatchWizardWindow.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyScriptClock.h"
#include "QXEBinding.h"

namespace {

constexpr unsigned int EndWaitMs = 500;
constexpr unsigned int AfterPassesWaitMs = 250;
constexpr unsigned int BetweenPassesWaitMs = 1000;
constexpr uint64_t BusyQueueSlots = 20;

std::atomic<std::shared_ptr<const BatchWizardJobClass::FollowedMoveSeam>> followedMoveSeam;

}  // namespace

void BatchWizardJobClass::process_MainStart()
{
    if (stopRequested()) return;
    try {
        jobFlags.fetch_or(JobMainPhase);
        mainProgressSpan = !isReportTool(tool) && !(runFlags & RunDocuments) ? 85.0 : 80.0;
        readyForMainProcessing();
        if (stopRequested()) return;

        startDLLWorkThread();
        while (!stopRequested()) {
            if (!process_Pass()) break;
        }

        KyScriptClock& clock = KyScriptClock::current();
        const auto ended = [this] { return !workThread.load(); };
        clock.sleepUntil(AfterPassesWaitMs, *workSignal, ended);
        if (workThread.load()) {
            progress_AddLine(KindAlways, u"Waiting for DLL thread to finish...", LinePlain | LineHandOver);
            while (workThread.load())
                clock.sleepUntil(EndWaitMs, *workSignal, ended);
        }
        processUserFunction_CS(u"onFinishedMainProcessing", -1, nullptr, UserFunctionAnnounce);
        if (tool == BatchWizClass::ToolValidate) {
            const uint64_t validated = targetsValidated.load();
            // Pages written during the run are numbered only as the targets before them end, and
            // the others only when the report is compiled: the count is of the targets with a
            // report section, whether or not its page is numbered yet.
            int32_t reports = 0, failed = 0;
            {
                std::lock_guard lock(reportMutex);
                for (size_t i = 0; i < targets.size(); ++i) {
                    const BatchWizTargetClass* target = targets.at(i);
                    if (!target) continue;
                    if (target->reportPage >= 0 || target->reportPage == PageWaiting) ++reports;
                    if ((target->flags2 & BatchWizTargetClass::Flag2StepFailed)
                        && !(target->flags & BatchWizTargetClass::FlagFolder))
                        ++failed;
                }
            }
            StrStore line;
            line << StrStore(static_cast<unsigned long long>(validated))
                 << StrStore::pluralize(u" target", static_cast<long long>(validated)) << u" validated, ";
            if (failed > 0) line << StrStore(failed) << u" not processed, ";
            line << StrStore(reports) << u" target " << StrStore::pluralize(u"report", reports) << u" generated.";
            progress_AddLine(KindAlways, line.c_str(), LinePlain | LineHandOver);
        }
        if (linkCheckOn.load()) {
            if ((optionFlags2 & BatchWizClass::Flag2MasterLinkReport) && !masterLinkReportData) {
                masterLinkReportData = std::make_unique<MasterLinkReportData>();
                masterLinkReportData->badLinkRows = std::make_unique<FileStore>();
                masterLinkReportData->warningLinkRows = std::make_unique<FileStore>();
            }
            ProcessArrayLinkCheck();
        }
        if (QXEIsBound()) QXESetInteger3(QXEGlobalIntAllValidated, 1);
    } catch (const Exception& e) {
        progress_AddExceptionLine(KyErr::BatchMainPhaseFailed, e.Message);
        throw;
    }
}

void BatchWizardJobClass::readyForMainProcessing()
{
    progress_AddLine(KindAlways, u"Processing targets...", LinePlain);
    for (size_t i = 0; i < targets.size(); ++i)
        if (BatchWizTargetClass* target = targets.at(i))
            target->reset(BatchWizTargetClass::ResetCounters | BatchWizTargetClass::ResetNotStarted);
    bool linkChecking = false;
    {
        std::lock_guard lock(jobVarsMutex);
        if (!isReportTool(tool)) {
            setJobVarInt_WithKey(0, u"linkcheck");
        } else {
            // A user function may have decided already.
            const VarStore* value = getJobVarValue(u"linkcheck");
            if (!value || value->getDataType() == VarStore::DATATYPE_UNDEFINED)
                setJobVarInt_WithKey((optionFlags & BatchWizClass::FlagLinkChecking) ? 1 : 0, u"linkcheck");
            linkChecking = isJobVarTrue(u"linkcheck");
        }
    }
    linkCheckOn.store(linkChecking);
    {
        // The window's tool line shows what this run does.
        BatchWizClass shown(options());
        shown.tool = tool;
        StrStore toolText;
        shown.getToolAsText(toolText, 0x1);
        const std::u16string text(toolText.c_str());
        const int links = isReportTool(tool) ? (linkChecking ? 1 : 0) : -1;
        KyRunOnWindowThread([this, &text, links] { window.showRunOptions(text, links); });
    }
    // The answers of an earlier run (or of the editor's checks) may be out of date: a run reports
    // only what it asked itself.
    if (linkChecking && !KyBatchLinkCheckerCurrent().forget())
        progress_AddLine(KindAlways,
                         u"The link cache could not be cleared because a link check is running: links it has already "
                         u"checked are not checked again.",
                         LinePlain | LineImportant);
    followsLinks = false;
    for (size_t i = 0; i < targets.size() && !followsLinks; ++i)
        if (const BatchWizTargetClass* target = targets.at(i))
            followsLinks = target->flags & BatchWizTargetClass::FlagFollowLinks;
    if (tool == BatchWizClass::ToolValidate && (optionFlags2 & BatchWizClass::Flag2ByMessage) && !byMsgData)
        byMsgData = std::make_unique<ByMsgDataClass>(this);
    reports_PlanEarlyPages();
}

std::vector<std::u16string> BatchWizardJobClass::targetsFoundNotReached()
{
    std::lock_guard lock(followedTargetsMutex);
    std::vector<std::u16string> out = foundNotReached;
    StrStore shown;
    for (size_t i = 0; followedTargets && i < followedTargets->size(); ++i)
        if (const BatchWizTargetClass* target = followedTargets->at(i))
            out.emplace_back(target->getShownTarget(shown).c_str());
    return out;
}

void BatchWizardJobClass::setFollowedMoveSeam(FollowedMoveSeam seam)
{
    followedMoveSeam.store(seam ? std::make_shared<const FollowedMoveSeam>(std::move(seam)) : nullptr);
}

bool BatchWizardJobClass::process_MoveFollowedLinksToMainArray()
{
    unsigned long long moved = 0;
    bool movedAny = false;
    size_t n = 0;
    {
        std::lock_guard lock(followedTargetsMutex);
        n = followedTargets->size();
        if (const auto seam = followedMoveSeam.load()) (*seam)(*this, n);
        if (n > 0) anotherPass = true;
        if ((controlWord.load() & KyBatchWizardWindow::ControlStop) || (jobFlags.load() & JobStopWork)
            || !workThread.load()) {
            anotherPass = false;
            // Found but never reached: the report names them with the run's other unreached targets.
            StrStore shown;
            for (size_t i = 0; i < n; ++i)
                if (const BatchWizTargetClass* target = followedTargets->at(i))
                    foundNotReached.emplace_back(target->getShownTarget(shown).c_str());
        } else if (anotherPass && !memoryLimitReached && n > 0) {
            movedAny = true;
            size_t documents = documentTargets();
            for (size_t i = 0; i < n; ++i) {
                if (isReportTool(tool) && maxTargets && documents >= maxTargets) {
                    setTargetListLimitReached();
                    break;
                }
                BatchWizTargetClass* target = followedTargets->at(i);
                if (!target) continue;
                followedTargets->items[i] = nullptr;
                target->reset(BatchWizTargetClass::ResetRun | BatchWizTargetClass::ResetProcess);
                BatchWizTargetClass::insertSorted(targets, target);
                ++documents;
                ++moved;
            }
        }
        // What could not be moved (the limit, the memory state, a stop) goes.
        followedTargets->clear();
        followedCount.store(0);
    }
    if (movedAny && !quiet()) {
        StrStore line(u"Following ");
        line << StrStore(moved) << u" of " << StrStore(static_cast<unsigned long long>(n))
             << StrStore::pluralize(u" new target", static_cast<long long>(n)) << u" from last pass.";
        progress_AddLine(KindNotQuiet, line.c_str(), LinePlain);
    }
    return n > 0;
}

bool BatchWizardJobClass::process_Pass()
{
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
        if (stopRequested()) {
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
    if (stopRequested() || workEnded()) return false;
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
            progress_AddLine(KindNotQuiet, u"Making another pass to validate the remaining and followed links...",
                             LinePlain);
        return prepareNextPass();
    }
    // The work thread has finished every target queued so far and found nothing more (queueing
    // clears the bit). Targets it followed from its last target may have arrived after the move
    // above: the run ends only when none came and no download is under way.
    const auto workIdle = [&] { return (jobFlags.load() & JobQueueEmpty) != 0; };
    const auto endOrPassAgain = [&] {
        if (process_MoveFollowedLinksToMainArray() || activeHttpRequests() > 0) return prepareNextPass();
        setStopDLLProcessing();
        return false;
    };
    if (workIdle()) return endOrPassAgain();
    // The queue's size counts the slots the work thread has emptied: once its queued targets are
    // few, a pass that queued nothing waits below as well rather than follow at once, over and over.
    const auto fewQueued = [&] { return queuedCount.load() <= static_cast<int32_t>(BusyQueueSlots); };
    if (getNumTargetsReadyForDLLProcessing_CS() > BusyQueueSlots && (queuedAny || !fewQueued()))
        KyScriptClock::current().sleepUntil(BetweenPassesWaitMs, *workSignal,
                                         [&] { return fewQueued() || workEnded(); });
    else if (!queuedAny)
        // Nothing new while the engine still works: wait (until it has emptied the queue) instead
        // of spinning over the list.
        KyScriptClock::current().sleepUntil(AfterPassesWaitMs, *workSignal,
                                         [&] { return (jobFlags.load() & JobQueueEmpty) || workEnded(); });
    // Idle now, and this pass found nothing to queue: another pass over the list would find
    // nothing either (only moved targets and downloads started between passes make new work).
    if (!queuedAny && workIdle() && !workEnded() && !pauseWanted() && !(jobFlags.load() & JobRetryDownload))
        return endOrPassAgain();
    process_MoveFollowedLinksToMainArray();
    return prepareNextPass();
}
