// The link-check phase of a run: the wait for the link checker after the passes, and its results
// read into the master link list and every target's counts. Control thread, after the work thread
// has ended (so the master list and the targets' lists are no longer changed).
#include "BatchLinkChecker.h"
#include "BatchLinkList.h"
#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "EditorLinkStore.h"
#include "KyBatchWizardWindow.h"
#include "KyScriptClock.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "batchwizclass2.h"
#include "fileinfoclass.h"

namespace {

constexpr unsigned int WaitSliceMs = 300;
// Within a slice the checker's threads are looked at this often, so that the phase ends soon after
// the last link instead of sitting out the rest of the slice (the engine sends no signal).
constexpr unsigned int ThreadsLookMs = 15;
constexpr uint64_t ReadIntervalMs = 600;
constexpr uint64_t RestartAfterMs = 60000;
// The engine's configuration integer that the checker's progress option sets.
constexpr int32_t ConfigLinkCheckProgress = 4004;
constexpr int64_t LinkCheckProgressValue = 10;
// progress_SetSecond mode: dropped when the progress is busy.
constexpr uint32_t SecondTryLock = 0x40;

}  // namespace

void BatchWizardJobClass::go_LinkCheckAux(bool force)
{
    KyScriptClock& clock = KyScriptClock::current();
    if (!force && (stateFlags.load() & StateLinkCheckerStarted) && clock.now() - linkCheckStartTick < RestartAfterMs)
        return;
    if (verbose())
        progress_AddLine(KindVerbose, u"Starting (or restarting) the link checker...", LinePlain | LineHandOver);
    linkCheckStartTick = clock.now();
    stateFlags.fetch_or(StateLinkCheckerStarted);
    // The engine's checker needs no window of its own here: it is started from the calling thread.
    KyBatchLinkChecker& checker = KyBatchLinkCheckerCurrent();
    checker.start(runConfiguration());
    const std::vector<std::u16string> notes = checker.startNotes();
    if (!notes.empty() && !(stateFlags.fetch_or(StateLinkCheckerNotesShown) & StateLinkCheckerNotesShown))
        for (const std::u16string& note : notes) progress_AddLine(KindAlways, note.c_str(), LinePlain | LineError);
}

bool BatchWizardJobClass::linksUnchecked()
{
    return linkChecking() && !(stateFlags.load() & StateLinksRead);
}

bool BatchWizardJobClass::hasCheckableLinks(const BatchWizTargetClass& target)
{
    return (target.flags2 & BatchWizTargetClass::Flag2CheckableLinks) != 0;
}

bool BatchWizardJobClass::linksOpen(const BatchWizTargetClass& target)
{
    if (!linkChecking()) return false;
    return linksUnchecked() ? hasCheckableLinks(target) : target.linksUnanswered > 0;
}

void BatchWizardJobClass::linkCheck_NoteTimeLimit(BatchLinkRecord& link)
{
    // The checker's verdict stands whichever way the page was reached: a link to a page this run
    // downloaded (with its longer URL time limit) is judged as in a folder run and in the editor.
    const bool timedOut = link.statusType == BatchLinkRecord::StatusBad && link.statusText.length
                          && KyWide::cmp(link.statusText.c_str(), u"Timed out") == 0;
    if (!timedOut) return;
    StrStore comment(link.comment);
    if (comment.length) comment << u" ";
    comment << u"That is the link checker's time limit (Validator Engine Options); the run waits up to "
            << StrStore(options().urlDownloadTimeout) << u" s only for the URL targets it downloads.";
    link.comment = comment;
}

void BatchWizardJobClass::linkCheck_MediaType(BatchLinkRecord& link)
{
    if ((link.statusType != BatchLinkRecord::StatusOK && link.statusType != BatchLinkRecord::StatusWarning)
        || link.contentType.length == 0)
        return;
    const std::u16string problem =
        fileinfoclass::linkMediaTypeProblem(fileinfoclass::linkKindFlags(link.flags), nullptr, link.contentType.c_str());
    if (problem.empty()) return;
    link.statusType = BatchLinkRecord::StatusBad;
    link.statusText.setString(EditorLinkStore_Main::StatusCheckMediaType);
    link.comment.setString(problem.c_str());
}

void BatchWizardJobClass::ProcessArrayLinkCheck()
{
    KyScriptClock& clock = KyScriptClock::current();
    KyBatchLinkChecker& checker = KyBatchLinkCheckerCurrent();
    const uint64_t start = clock.now();
    robotsResolveHeldLinks();
    if (stopRequested()) {
        if (checker.activeThreads() > 0) {
            checker.stop();
            progress_AddLine(KindAlways, u"Waiting for the link checker to abort...", LinePlain);
        }
    } else {
        progress_AddLine(KindAlways, u"Waiting for the link checker to finish (this could take awhile)...",
                         LinePlain);
        if (checker.activeThreads() == 0) go_LinkCheckAux(true);
    }
    controlWord.fetch_or(KyBatchWizardWindow::ControlLinkCheckPhase);
    if (checker.activeThreads() > 0) {
        if ((optionFlags & BatchWizClass::FlagShowProgressBar) && QXEIsBound())
            QXESetInteger(runConfiguration(), ConfigLinkCheckProgress, LinkCheckProgressValue);
        double shown = -1.0;
        uint64_t lastRead = clock.now();
        while (checker.activeThreads() >= 1 && !stopRequested()) {
            for (unsigned int waited = 0; waited < WaitSliceMs && !stopRequested() && checker.activeThreads() >= 1;
                 waited += ThreadsLookMs)
                clock.sleepUntil(ThreadsLookMs, *workSignal, [this] { return stopRequested(); });
            drainMessages();
            if (clock.now() - lastRead < ReadIntervalMs) continue;
            lastRead = clock.now();
            const int32_t total = checker.linksToCheck();
            const int32_t checked = checker.linksChecked();
            if (total < 1 || checked < 0) continue;
            const double p = static_cast<double>(checked) / static_cast<double>(total) * 100.0;
            if (p == shown) continue;
            shown = p;
            progress_AddLine(KindAlways,
                             KyWide::format(u"Link checking %.1f%% complete [%d<>%d]...", p, checked, total).c_str(),
                             LinePlain | LinePercentage | LineCarried);
            progress_SetSecond(-1, -1, -1, SecondTryLock);
        }
        if (stopRequested()) {
            progress_AddAbortLine();
            checker.stop();
        }
    }
    // A stopped run reads what the checker answered until then: each page's report says which of
    // its links were checked, and the summary's counts are those of its sections.
    const bool stopped = stopRequested();
    const batchwizclass2* list = window.listOptions();
    const bool mediaTypes = !(list && list->hasOption(batchwizclass2::NoMediaTypeCheck));
    if (masterLinks)
        for (auto& record : masterLinks->records) {
            if (record->flags & (BatchLinkRecord::FlagUnresolved | BatchLinkRecord::FlagRobotsExcluded)) continue;
            checker.read(*record);
            linkCheck_NoteTimeLimit(*record);
            const bool answered = record->statusType != 0
                                  && !(record->statusType == BatchLinkRecord::StatusNotChecked
                                       && record->statusText.length == 0);
            if (!answered && (record->flags & BatchLinkRecord::FlagToChecker)) {
                record->flags |= BatchLinkRecord::FlagUnanswered;
                if (stopped) record->comment.setString(u"The run was stopped before the link checker answered.");
            }
            // A link the checker never saw counts as not checked.
            if (record->statusType == 0) record->statusType = BatchLinkRecord::StatusNotChecked;
            if (mediaTypes) linkCheck_MediaType(*record);
        }
    for (size_t i = 0; i < targets.size(); ++i) {
        BatchWizTargetClass* target = targets.at(i);
        if (!target || !target->links) continue;
        target->links->count();
        const std::vector<int64_t>& counts = target->links->intOptions;
        target->badLinkCount = std::max<int64_t>(counts[BatchLinkList::OptionBad], 0);
        target->linkWarningCount = std::max<int64_t>(counts[BatchLinkList::OptionWarnings], 0);
        target->linksUnanswered = 0;
        for (const BatchLinkLocation& at : target->links->entries)
            if (at.link && (at.link->flags & BatchLinkRecord::FlagUnanswered)) ++target->linksUnanswered;
        if (target->badLinkCount > 0) {
            badLinkTotal += target->badLinkCount;
            ++docsWithBadLinks;
        }
    }
    stateFlags.fetch_or(StateLinksRead);
    if (!stopped) {
        const double seconds = static_cast<double>(clock.now() - start) / 1000.0;
        progress_AddLine(KindAlways, KyWide::format(u"Finished link checking in %.2f seconds.", seconds).c_str(),
                         LinePlain);
    }
    controlWord.fetch_and(~KyBatchWizardWindow::ControlLinkCheckPhase);
}
