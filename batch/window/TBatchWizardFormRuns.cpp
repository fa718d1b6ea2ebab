// TBatchWizardForm: the start of a run with its confirmation, pause, resume and stop through the
// control word, the switch of the commands between editing and processing, the idle refresh and the
// end of a run.
#include "TBatchWizardForm.h"

#include "BatchDocumentSnapshot.h"
#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "GlobalConfigClass.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyQtText.h"
#include "KyScriptClock.h"
#include "KyServices.h"
#include "KyTaskDialogMBW.h"
#include "QXEBinding.h"
#include "TBatchJobThread.h"
#include "KyBatchWizardProgram.h"

#include "KyBatchProgressView.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QToolBar>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>
#include <QItemSelectionModel>
#include <QTreeView>

#include <mutex>
#include <unordered_set>

namespace {

using Job = BatchWizardJobClass;

// Answers of the confirmation dialog.
constexpr int ConfirmStart = 100;
// The four answers follow the order of the addButton_Custom calls in goProcessWork: start, job,
// wizard options, engine options. Moving a button there means changing these values as well.
constexpr int ConfirmChangeTool = 101;
constexpr int ConfirmWizardOptions = 102;
constexpr int ConfirmEngineOptions = 103;
// Has to stay above the 5000 ms between link queries, so that a new run's first query is due at
// once.
constexpr uint64_t LinkQueryBackDateMs = 11000;

void debugLog(const char16_t* step)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger())
        log->DebugLog((std::u16string(u"Batch Wizard: goProcess(): ") + step).c_str());
}

}  // namespace

// ---- starting a run ----

std::u16string TBatchWizardForm::confirmJobText()
{
    // Without current options the dialog gets an empty text. The text is built anew on each call,
    // so it shows what the user has just changed.
    const BatchWizClass* current = BatchWizClass::current();
    if (!current) return {};
    StrStore tool;
    current->getToolAsText(tool, 0);
    std::u16string text = u"Job: " + std::u16string(tool.c_str());
    if (current->tool == BatchWizClass::ToolValidate) text += u" (" + std::u16string(current->jobSubtype.c_str()) + u")";
    const bool reports = Job::isReportTool(current->tool);
    if (reports)
        text += std::u16string(u"\nLink checking: ")
                + ((current->flags40 & BatchWizClass::FlagLinkChecking) ? u"Enabled" : u"Disabled");
    else
        text += u"\nLink checking: (not relevant)";
    text += u"\nReport format: ";
    if (reports)
        text += std::u16string(u"HTML")
                + ((current->flags40 & BatchWizClass::FlagMultiplePages) ? u", multi-page" : u", single-page");
    else
        text += u"(no report generated for this job type)";
    return text;
}

// Starts a run in a fixed order: confirm, show the progress page, reset lines, bar and link
// counters, copy the documents, then start the control thread and the timer. Until the
// confirmation is over nothing of the window's progress state is touched, so a cancelled start
// leaves the last run's lines in view.
void TBatchWizardForm::goProcessWork(QObject* sender, PointerArrayManagerT<fileinfoclass>* documents,
                                     unsigned int flags)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger())
        log->DebugLog((u"Batch Wizard: goProcess(): enter, flags: " + std::u16string(StrStore(flags).c_str())).c_str());
    debugLog(u"before if 1");
    // Refuses a document run without its list, which also makes the loop over documents below
    // valid, and a second run while one is active.
    if (((flags & ProcessDocuments) && !documents) || runActive()) return;
    BatchWizClass::processBWOfile();
    if (!(flags & ProcessDocuments)) {
        debugLog(u"if 1 point 1");
        // Only the menu command and the play button can bring up the dialog; a start from
        // elsewhere goes ahead without asking.
        const bool fromCommand = sender != action("FileStartProcessing") && sender != PlayBtn;
        // Holding Shift brings the dialog up even when the user has switched it off, which is the
        // way to get it back.
        if (KyBatchWizardProgram::confirmJob() || KyKeyState::current().isShiftDown()) {
            debugLog(u"if 1 point 2");
            debugLog(u"if 1 enter loop 1");
            // Visiting an options dialog returns here, and the question is asked again with the
            // new settings. The loop ends with a start or, on any other answer, with leaving the
            // method.
            while (!fromCommand) {
                debugLog(u"if 1 loop 1 point 1");
                KyTDInfo info;
                info.addButton_Custom(u"&Start processing now");
                info.addButton_Custom(u"Change &job or link checking setting");
                info.addButton_Custom(u"Check or change &Batch Wizard Options");
                info.addButton_Custom(u"Check or change &Validator Engine Options");
                // Starting is the first custom button: an OK beside it would say the same.
                info.flags |= KyTDInfo::AddCancel | KyTDInfo::RemoveOK;
                info.setVerificationText(u"S&how this dialog");
                // The box shows the stored setting, so a dialog forced by Shift opens unticked and
                // stays switched off unless the user ticks it.
                if (KyBatchWizardProgram::confirmJob()) info.flags |= KyTDInfo::VerificationChecked;
                const std::u16string text = confirmJobText();
                const int answer = KyTaskDialogMBW(this, text.c_str(), u"Quillmark: Confirm Job", MB_ICONQUESTION,
                                                   u"Please confirm this job.", &info);
                // The tick is stored whatever the answer was, cancel included.
                KyBatchWizardProgram::setConfirmJob(info.resultBits & KyTDInfo::ResultVerified);
                if (answer == ConfirmStart) break;
                if (answer == ConfirmChangeTool || answer == ConfirmWizardOptions) {
                    optionsWizardClick();
                } else if (answer == ConfirmEngineOptions) {
                    OptionsValidatorEngineOptionsClick(EngineOptionsPlain);
                } else {
                    return;
                }
            }
            if (fromCommand) debugLog(u"if 1 loop 1 point 2");
        }
    }
    debugLog(u"KySelectTab()");
    KySelectTab(PageProgress);
    // Set before the thread and the timer start, because Progress_DumpTimer ignores its ticks
    // without this flag.
    windowFlags.fetch_or(WindowProcessing);
    debugLog(u"LMDEditDoc");
    LMDBatchProgressEdit->clearLines();
    // The note has to come after clearLines, which would wipe it, and is emptied so that it shows
    // up in one run only.
    if (!leftOutNote.empty()) {
        addProgressLine2(leftOutNote.c_str(), Job::LinePlain | Job::LineHighlighted);
        leftOutNote.clear();
    }
    debugLog(u"Clear()");
    debugLog(u"updateStatusBar()");
    updateStatusBar(StatusRunStarts);
    debugLog(u"updateProgressBar()");
    // BarZero without BarNoCaption also sets the caption to "Overall: 0% Complete".
    updateProgressBar(0, BarZero);
    enableForProcessing(true);
    // A total of 0 keeps the last run's link figures out of the caption until the engine reports
    // new ones.
    linksChecked = 0;
    linksTotal = 0;
    const uint64_t now = KyScriptClock::current().now();
    // At a clock of 60000 the last query counts as made at 49000, so the 5000 ms are already over.
    // A clock below 11000 would wrap around when subtracted, so it is taken as it is and the first
    // query waits its normal time.
    lastLinkQueryTick = now >= LinkQueryBackDateMs ? now - LinkQueryBackDateMs : now;
    // The run reads the documents as they are now, on this thread: the user edits on meanwhile.
    BatchDocumentSnapshots snapshots;
    // Null entries in the list are skipped, so there may be fewer snapshots than documents.
    if (flags & ProcessDocuments)
        for (size_t i = 0; i < documents->size(); ++i)
            if (const fileinfoclass* document = documents->at(i)) snapshots.push_back(BatchDocumentSnapshot::take(*document));
    debugLog(u"Start()");
    // The snapshots are moved into the thread and must not be used here afterwards.
    auto* thread =
        new TBatchJobThread(*this, std::move(snapshots), (flags & ProcessDocuments) ? Job::RunDocuments : 0);
    thread->start();
    // The timer reads only a job the control thread has made and put into the slot.
    progressTimer.start();
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) log->DebugLog(u"Batch Wizard: goProcess(): exit");
}

// ---- pause, resume, stop ----

void TBatchWizardForm::FileStartProcessingClick(QObject* sender)
{
    // One command serves three cases: with no run it starts one, with a run going it pauses, and
    // with a paused run it resumes. The play button relies on this when its text changes in
    // OnIdle.
    if (!runRunning()) {
        goProcess(sender, nullptr, 0);
        return;
    }
    if (!(controlWord.load() & ControlPause)) {
        FilePauseProcessingClick();
        return;
    }
    paused = false;
    BatchProgressBar->setStyleSheet(QString());
    // The line is added before the pause bit is cleared, so it stands ahead of what the resumed
    // work reports.
    addProgressLine2(u"Resuming...", Job::LineStatusBar | Job::LineHandOver);
    controlWord.fetch_and(~ControlPause);
}

// Only sets the pause bit in the control word and shows it in the window; the threads are not
// stopped from here. A second pause, or one during a link check, changes nothing but the message.
void TBatchWizardForm::FilePauseProcessingClick()
{
    if (!runRunning()) return;
    const uint32_t control = controlWord.load();
    if (control & ControlPause) {
        updateStatusBarMain(u"Already paused. Start processing to resume.");
    } else if (control & ControlLinkCheckPhase) {
        addProgressLine2(u"Sorry, can't pause a link check.", Job::LineStatusBar | Job::LineHandOver);
    } else {
        controlWord.fetch_or(ControlPause);
        updateStatusBarMain(u"Pausing...");
        paused = true;
        // The bar's paused state: the colour of a warning.
        BatchProgressBar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: #d4a000; }"));
    }
}

void TBatchWizardForm::FileStopProcessingClick()
{
    if (!runActive()) return;
    // The question is about this run; the job is held only weakly, so that a run ending meanwhile
    // goes as it would.
    const std::weak_ptr<BatchWizardJobClass> asked = job();
    // Tells a run that had no job yet when the question came up from one whose job has gone since.
    // The first can still be stopped, as there is nothing to compare; the second is left alone
    // below.
    const bool askedWithJob = !asked.expired();
    // Enter lets the run go on: ending it takes a deliberate Yes.
    KyTDInfo keepRunning;
    keepRunning.defaultButton = IDNO;
    const int answer = KyTaskDialogMBW(this, nullptr, u"Quillmark Batch Wizard: Stop Processing?",
                                       MB_YESNO | MB_ICONQUESTION, u"Are you sure you want to stop processing?",
                                       &keepRunning);
    if (answer != IDYES) return;
    // A run that ended (or began its end steps) while the question was open is left as it ended:
    // the answer changes nothing, the status keeps what the run said last.
    if (!runActive()) return;
    if (askedWithJob) {
        const std::shared_ptr<BatchWizardJobClass> current = job();
        if (!current || current != asked.lock() || (current->jobFlags.load() & Job::JobEnding)) return;
    }
    // Stop is set and pause cleared in one exchange, so no thread can see the pause lifted without
    // the stop. If another thread changes the word meanwhile, the exchange fails, reloads control
    // and tries again, which keeps that thread's bits.
    uint32_t control = controlWord.load();
    while (!controlWord.compare_exchange_weak(control, (control & ~(ControlStop | ControlPause)) | ControlStop)) {
    }
    paused = false;
    BatchProgressBar->setStyleSheet(QString());
    updateStatusBar(StatusAborting);
    // Early in a run there may be no job yet; the stop bit in the control word is then all that is
    // set.
    if (const std::shared_ptr<BatchWizardJobClass> held = job(); held && (windowFlags.load() & WindowProcessing)) {
        held->setStopDLLProcessing();
        // The engine is told to stop only when the links are with its checker and the library is
        // bound.
        if ((held->jobFlags.load() & Job::JobLinksHandedToChecker) && QXEIsBound())
            QXESetFlag2(QXEGlobalWordControl, QXEControlStopLinks, 1);
    }
}

// ---- editing and processing ----

void TBatchWizardForm::applyProcessingState(bool on, bool hasTargets, bool changed)
{
    // Sets the menu action and the toolbar button of that name, whichever exist. A name with
    // neither is passed over without an error, so a misspelt one goes unnoticed.
    const auto enable = [this](const char* name, bool value) {
        if (QAction* item = action(name)) item->setEnabled(value);
        if (auto* button = WiardToolBar->findChild<QToolButton*>(QString::fromLatin1(name))) button->setEnabled(value);
    };
    // No page but the progress page can be chosen during a run.
    for (int i = 0; i < BatchWizardPageControl->count(); ++i)
        if (BatchWizardPageControl->widget(i) != BatchProgressSheet) BatchWizardPageControl->setTabEnabled(i, !on);
    for (const char* name : {"FileNew", "FileSaveAs", "FileClose", "FileOpen", "FileRecentLists", "FileExit"})
        enable(name, !on);
    for (const char* menu : {"Target", "Options"})
        if (QMenu* item = findChild<QMenu*>(QString::fromLatin1(menu))) item->setEnabled(!on);
    enable("FileSave", !on && changed);
    enable("FileSaveBtn", !on && changed);
    // Off for the whole run as far as this method goes; OnIdle turns it on again while the run is
    // paused, since it then resumes.
    enable("FileStartProcessing", !on && hasTargets);
    for (const char* name : {"FilePauseProcessing", "FileStopProcessing", "StopBtn"}) enable(name, on);
    for (const char* name : {"FileNewBtn", "FileOpenBtn", "FileCloseBtn", "OptionsBtn", "TargetPropertiesBtn",
                             "TargetAddBtn", "TargetDeleteBtn"})
        enable(name, !on);
    // The play button stays usable during a run because it pauses and resumes it, even if the list
    // is empty.
    enable("PlayBtn", on || hasTargets);
    if (owner) owner->setEnabled(!on);
}

// Called with true from goProcessWork and with false from OnIdle once the run is over. The second
// call also does the end work: options put back, tool line and timer reset, list refreshed,
// waiting commands released.
void TBatchWizardForm::enableForProcessing(bool on)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) log->DebugLog(u"Batch Wizard: enableForProcessing()");
    const bool hasTargets = targets && targets->size() > 0;
    const bool changed = targets && !targets->isSaved();
    applyProcessingState(on, hasTargets, changed);
    BatchWizClass* current = BatchWizClass::current();
    if (on) {
        if (current) current->state |= BatchWizClass::StateInUse;
        KySelectTab(PageProgress);
        return;
    }
    if (current) current->state &= ~BatchWizClass::StateInUse;
    BatchWizClass::processBWOfile();
    KyBatchWizardProgram::restoreKeptOptions();
    // The run's options leave the tool line with it.
    updateStatusBar2(nullptr, StatusClear);
    progressTimer.stop();
    // The list view is filled again only if the control word says the list was updated.
    if (controlWord.load() & ControlListUpdated) fillListView();
    std::recursive_mutex* lock = KyBatchWizardProgram::commandLock();
    // Without a lock the waiting commands are left as they are, neither thinned out nor moved
    // back.
    if (!lock) return;
    // Each command that waited runs once, in the order it first came.
    std::lock_guard<std::recursive_mutex> hold(*lock);
    std::unordered_set<std::u16string> seen;
    // Removing an entry brings the next one to the same index, so i moves on only when an entry
    // stays. Waiting commands A, B, A become A, B.
    for (size_t i = 0; i < pendingCommands.getCount();) {
        const StrStore* entry = pendingCommands.getStrStorePtr(static_cast<long long>(i));
        if (entry && !seen.insert(std::u16string(entry->c_str(), entry->getLength())).second)
            pendingCommands.removePointerAtIndex(i);
        else
            ++i;
    }
    KyBatchWizardProgram::moveWaitingCommandsBack();
}

void TBatchWizardForm::OnIdle()
{
    // A hidden window skips the pass before wasProcessing is updated, so a run that ends meanwhile
    // gets its end work at the first pass after the window is shown again.
    if (KyBatchWizardProgram::exiting() || QCoreApplication::closingDown() || !isVisible()) return;
    try {
        const bool hasTargets = targets && targets->size() > 0;
        const bool active = runActive();
        const bool unchanged = !targets || targets->isSaved();
        const bool isPaused = active && (controlWord.load() & ControlPause);
        // True only on the first pass after a run has ended, so the end work is done once and on
        // the window's thread. The start needs nothing here, as goProcessWork has already switched
        // the commands.
        if (active != wasProcessing && !active) {
            enableForProcessing(false);
            updateCaption(0);
        }
        wasProcessing = active;
        // A fill that is still due waits until no run is active.
        if (!listViewFilled && !active) fillListView();
        const BatchWizClass* current = BatchWizClass::current();
        const bool reportExists = current && (current->state & BatchWizClass::StateLastReportExists);
        const uint64_t now = KyScriptClock::current().now();
        const bool selectionDue = now - lastSelectionRefreshTick > static_cast<uint64_t>(SelectionRefreshMs);
        // Idle passes come at a high rate during a run: the commands change only with these.
        const unsigned int state = hasTargets | active << 1 | unchanged << 2 | isPaused << 3 | reportExists << 4;
        // The caption's changed mark follows the list, whatever changed it.
        if (!active && ((state ^ appliedIdleState) & 0x4)) updateCaption(0);
        // The state packs five answers into bits: a saved list with targets and no run is 1 + 4 =
        // 5, a run makes it 7 and a pause 15, with 16 more if a last report exists. An equal state
        // ends the pass early unless the selection commands are due, as the selection is not part
        // of the state.
        if (state == appliedIdleState && !selectionDue) return;
        appliedIdleState = state;
        action("FileReopenLastReport")->setEnabled(reportExists);
        PlayBtn->setEnabled(hasTargets || active);
        if (isPaused) {
            PlayBtn->setText(QStringLiteral("Resume"));
            PlayBtn->setToolTip(QStringLiteral("Resume processing."));
        } else if (active) {
            PlayBtn->setText(QStringLiteral("Pause"));
            PlayBtn->setToolTip(action("FilePauseProcessing")->statusTip());
        } else {
            PlayBtn->setText(QStringLiteral("Start"));
            PlayBtn->setToolTip(action("FileStartProcessing")->statusTip());
        }
        // While paused this command means resume, so it is on even with an empty list; in a run
        // that is not paused it is off.
        action("FileStartProcessing")->setEnabled(isPaused || (hasTargets && !active));
        action("OptionsWizard")->setEnabled(!active);
        for (const char* name : {"FilePauseProcessing", "FileStopProcessing"}) action(name)->setEnabled(active);
        StopBtn->setEnabled(active);
        action("FileSave")->setEnabled(!unchanged && !active);
        WiardToolBar->findChild<QToolButton*>(QStringLiteral("FileSaveBtn"))->setEnabled(!unchanged && !active);
        if (selectionDue) {
            lastSelectionRefreshTick = now;
            // The target commands need the target page in front, no run and at least one selected
            // row. They follow a change of selection with a delay of up to about
            // SelectionRefreshMs.
            const bool selection = BatchWizardPageControl->currentWidget() == TargetSheet && !active
                                   && TargetListView->selectionModel()->hasSelection();
            for (const char* name : {"TargetSelection", "TargetDelete", "TargetProperties"})
                action(name)->setEnabled(selection);
        }
        // Reached only by a pass that went through all the updates above; an early return or an
        // exception leaves it unset.
        firstIdleDone = true;
    } catch (const Exception& e) {
        // The idle pass runs from the event loop, which no exception may cross: it goes to the log.
        if (GlobalConfigClass* log = GlobalConfigClass::debugLogger())
            log->DebugLog((u"2018011506: " + std::u16string(e.Message)).c_str());
    }
}
