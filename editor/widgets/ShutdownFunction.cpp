// The editor's shut-down sequence.
#include "ShutdownFunction.h"

#include <exception>
#include <mutex>

#include "GlobalConfigClass.h"
#include "KyBatchWizardLink.h"
#include "KyClock.h"
#include "KyException.h"
#include "KyFont.h"
#include "KyMainWindowShutdown.h"
#include "KyMainWindowStatus.h"
#include "KyMessageBox.h"
#include "KyRegistryExW.h"
#include "KyShutdownWindowParts.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "KyWindowPlacement.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "StringArrayStore.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

namespace {

// Held only while waitClock is copied or replaced, and not while the clock runs.
std::mutex clockMutex;
std::function<unsigned long long()> waitClock;

constexpr const char16_t* ReopenKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Reopen";
constexpr const char16_t* ReopenFoldersKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\ReopenFolders";

// Both busy counters go to 101 once the close is decided, so that idle stages and timers stay
// away from a window that is going.
constexpr int BusyWhileClosing = 101;

unsigned long long nowMs()
{
    // The clock is copied under the lock and called after it is released, so a clock that itself
    // calls ShutdownSetClock does not deadlock. An empty function falls back to the system tick
    // count.
    std::function<unsigned long long()> clock;
    {
        std::lock_guard<std::mutex> hold(clockMutex);
        clock = waitClock;
    }
    return clock ? clock() : KyClock::tickCount64();
}

void shutdownDebugLog(const char16_t* text)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) log->DebugLog(text);
}

// The null test on prg comes first because the other two rest on it. A true result therefore also
// tells callers that prg may be dereferenced, which ShutdownFunctionAux relies on.
bool engineBound()
{
    return prg && prg->runtime.isEngineLoaded() && QXEIsBound();
}

// An unbound engine counts as zero threads, so a wait on this number ends by itself when the
// engine goes away.
int linkCheckThreads()
{
    return engineBound() ? QXEGetInteger3EZ(QXEGlobalIntLinkThreads) : 0;
}

// Without a registered wizard link the answer is false, and nothing holds the exit up.
bool batchWizardBusy()
{
    const KyBatchWizardLink* wizard = KyGetBatchWizardLink();
    return wizard && (wizard->hasCurrentJob() || wizard->isRunning());
}

void status(const char16_t* text, unsigned int flags)
{
    if (KyMainWindowStatus* window = KyGetMainWindowStatus()) window->setStatusBarText(text, flags);
}

// Raises the main window's busy counters for its life, lowering them again however it ends.
class BusyWhile {
public:
    // A null window is allowed: the guard then does nothing at either end.
    explicit BusyWhile(KyMainWindowShutdown* window) : window(window)
    {
        if (window) window->addToBusyCounters(1);
    }
    ~BusyWhile()
    {
        if (window) window->addToBusyCounters(-1);
    }
    // A copy would lower the counters a second time for a single raise.
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    KyMainWindowShutdown* window;
};

// Waits while the engine's link-check threads run: a forced stop is offered after 5 s and again
// after 60 s; after 600 s without a question in the same pass the wait gives up.
void waitForLinkChecks(KyMainWindowShutdown* window)
{
    if (linkCheckThreads() <= 0) return;
    status(u"<blink><b>Stopping link check</b> before exiting...</blink>",
           KyMainWindowStatus::StatusBlue | KyMainWindowStatus::StatusStripMarkup);
    // Elapsed time runs from here and includes the time a question stays open, since the clock is
    // not paused for the dialog.
    const unsigned long long start = nowMs();
    int questions = 0;
    while (linkCheckThreads() > 0) {
        if (window) window->waitForInput(LinkCheckWaitStepMs);
        const unsigned long long elapsed = nowMs() - start;
        // The limits are exclusive and each question comes at most once. If the first one is left
        // open until 70 s and answered No, the next pass asks the second straight away, because
        // questions is 1 and 70 s is past 60 s.
        const bool ask = (questions == 0 && elapsed > LinkCheckFirstQuestionMs)
                         || (questions == 1 && elapsed > LinkCheckSecondQuestionMs);
        if (ask) {
            ++questions;
            KyTDInfo info;
            info.setFooterInfo(u"In most cases, it should be OK to force a shutdown while link checker threads are "
                               u"still active.",
                               0);
            const int answer = KyTaskDialogMBW(
                nullptr,
                u"Some link checker threads are still active.\n\nDo you want to force a shutdown anyway? If 'No', then "
                u"Quillmark will continue waiting for up to 10 minutes.",
                u"Quillmark: Force Shutdown?", MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO,
                u"Do you want to force a shutdown?", &info);
            if (answer == IDYES) {
                // The question may have been open for long, so the engine is tested again before
                // it is called. Either way a Yes ends the wait without looking at the thread count
                // again.
                if (engineBound()) QXESetFlag2(QXEGlobalWordControl, QXEControlForcedStop, 1);
                return;
            }
            // A No skips the give-up test for this pass. With 700 s elapsed and both questions
            // answered, it is the next pass that gives up.
            continue;
        }
        if (elapsed > LinkCheckGiveUpMs) {
            shutdownDebugLog(u"ShutdownFunction_NoEscapeNow(): link checks still running after 600 s; not waiting longer");
            return;
        }
    }
}

}  // namespace

// Passing an empty function restores the system tick count. A wait already running picks up the
// new clock at its next reading.
void ShutdownSetClock(std::function<unsigned long long()> clock)
{
    std::lock_guard<std::mutex> hold(clockMutex);
    waitClock = std::move(clock);
}

bool ShutdownFunction()
{
    KyMainWindowShutdown* window = KyGetMainWindowShutdown();
    // Constructed before the checks, so that the counters are raised while questions are open and
    // lowered on a refusal or an exception as well.
    const BusyWhile busy(window);
    const bool allowed = ShutdownFunctionAux();
    if (allowed && window) {
        // This replaces the raised value. The guard then takes one off on return, so the counters
        // settle at 100 and still count as busy.
        window->setBusyCounters(BusyWhileClosing);
        window->hideMainWindow();
    }
    return allowed;
}

// The order matters: the checks that can refuse come first, and ShutdownFunction_NoEscapeNow is
// reached only when none of them has. Each false return leaves the program running.
bool ShutdownFunctionAux()
{
    // Only a bound engine had anything set up; an unbound one counts as not loaded.
    if (!engineBound()) return true;

    volatileclass& state = prg->runtime;
    // A requested quit must get through without anybody at the screen, so it reports in the status
    // bar where the interactive path opens dialogs.
    const bool interactive = !(state.flags & volatileclass::FlagQuitRequested);
    if (!interactive) {
        if (batchWizardBusy()) {
            status(u"Quit signal received--waiting for Batch Wizard to finish before exiting...",
                   KyMainWindowStatus::StatusBlue);
            return false;
        }
        status(u"Quit signal received--exiting--unsaved changes will be lost.", KyMainWindowStatus::StatusError);
    }

    // A requested quit has normally returned above when the wizard is busy, so this dialog is
    // meant for the interactive close. The wizard's window is shown first, so that the user can
    // stop the job there.
    if (batchWizardBusy()) {
        if (KyBatchWizardLink* wizard = KyGetBatchWizardLink()) wizard->showWindow();
        KyTaskDialogMBW(nullptr,
                        u"The Batch Wizard is processing. Before exiting, the Batch Wizard must finish.\n\nPlease stop "
                        u"the Batch Wizard processing if you still want to exit.",
                        u"Quillmark: Batch Wizard is Processing.", MB_SETFOREGROUND | MB_ICONINFORMATION,
                        u"Quillmark: The Batch Wizard is still processing.");
        return false;
    }

    // The link checks are told to stop before the questions, which gives the threads time to end
    // before waitForLinkChecks looks at them.
    QXESetFlag2(QXEGlobalWordControl, QXEControlStopLinks, 1);

    if (interactive) {
        const KyMainWindowStatus* window = KyGetMainWindowStatus();
        // Zero stands for no owner when the status role is not registered.
        const QXEOwner owner = window ? window->applicationWindow() : 0;
        const int64_t configuration = state.getEditorConfiguration();
        if (QXEIsBound() && QXEConfigurationFolderUsable()
            && QXEHTMLConfiguration(owner, configuration, QXEConfigOpExitCheck) == 1)
            return false;
        // The wizard is told to exit only after its own check for unsaved work has let the close
        // through; a result of 1 refuses it.
        if (KyBatchWizardLink* wizard = KyGetBatchWizardLink()) {
            if (wizard->checkSaved() == 1) return false;
            wizard->FileExitClick();
        }
    }

    const KyShutdownWindowParts* parts = KyGetShutdownWindowParts();
    if (parts && prg->configRecord) {
        KyFont font;
        if (parts->lastFocusedViewFont(font)) prg->configRecord->setMemoFont(nullptr, &font, 0);
    }

    if (KyMainWindowShutdown* window = KyGetMainWindowShutdown()) {
        using Close = KyMainWindowShutdown;
        // The interactive close makes two passes over the documents: this one asks, and the later
        // one closes without asking. A requested quit makes only this pass, with the questions
        // switched off.
        constexpr unsigned int askFirst = Close::CloseAllAskOnly | Close::CloseAllNoRefill;
        const unsigned int first = interactive ? askFirst : askFirst | Close::CloseAllWithoutAsking;
        if (window->closeAllFiles(first) == Close::CloseCancelled) return false;
        if (interactive) {
            // The list of open files has to be saved between the two passes, while the documents
            // are still open; after the closing pass there would be nothing to list.
            window->saveLastOpenFiles(0);
            constexpr unsigned int closeAll =
                Close::CloseAllFinalPass | Close::CloseAllWithoutAsking | Close::CloseAllNoRefill;
            if (window->closeAllFiles(closeAll) == Close::CloseCancelled) return false;
        }
    }

    ShutdownFunction_NoEscapeNow();
    return true;
}

// The steps run from reading the live windows, through clean-up and the link-check wait, to the
// writing of the settings. Values taken from windows must reach the interface record before
// writeToRegistry, or they are not saved.
void ShutdownFunction_NoEscapeNow()
{
    if (!prg) return;
    KyMainWindowShutdown* window = KyGetMainWindowShutdown();
    KyShutdownWindowParts* parts = KyGetShutdownWindowParts();
    const KyMainWindowStatus* screen = KyGetMainWindowStatus();
    volatileclass& state = prg->runtime;
    interfaceclass* ui = prg->interfaceRecord;

    if (parts) parts->saveFormPosition();
    if (window) {
        // With link checks still running the window stays visible, so that the status message and
        // the wait have something to show.
        if (linkCheckThreads() == 0) window->hideMainWindow();
        window->saveToolbarPositions(KyMainWindowShutdown::ToolbarsForExit);
    }
    if (parts && ui) parts->saveSearchDialogOptions(ui->editorSearchDlgOptions);

    // Set before any clean-up, so that code called from the following steps can already see that
    // the program is going.
    state.exiting = 1;
    if (window) window->cleanUp();
    state.cleanUp();
    state.onBeforeShutdown();

    // The windows are disabled before the wait, because the wait pumps events and the user could
    // otherwise start new work.
    if (parts) parts->disableForShutdown();
    KyBatchWizardLink* wizard = KyGetBatchWizardLink();
    if (wizard) wizard->disableWindow();

    waitForLinkChecks(window);

    if (parts && ui) {
        parts->shellListColumnWidths(1, ui->shellList1ColumnWidths);
        parts->shellListColumnWidths(2, ui->shellList2ColumnWidths);
    }
    int height = 0;
    // The height is stored in 96-DPI units, so that it fits a screen with another scale: 300
    // pixels at 144 DPI are kept as 200.
    if (window && ui && window->resultsPanelHeight(height))
        ui->horzSplit1Position = KyDPI::scaleTo96(height, screen ? screen->currentDPI() : KyDPI::NormalDPI);

    if (ui && (ui->flags3 & interfaceclass::Flags3DontStorePasswords))
        prg->DeleteRegistryInfo(screen ? screen->activeForm() : nullptr, 2, 0);

    // A full-screen or maximized window has no useful normal placement of its own, so the one
    // remembered in the run-time state is taken, and only if it changed. Otherwise the stored
    // placement stays.
    if (ui && window) {
        if ((ui->flags40 & interfaceclass::Flags40FullScreen) || window->isMaximized()) {
            if (state.placementChanged) ui->mainFormPosition = state.mainFormPlacement;
        } else {
            window->currentPlacement(ui->mainFormPosition);
        }
    }

    // Fetched again because the wait has pumped events, during which the wizard's registration may
    // have changed.
    wizard = KyGetBatchWizardLink();
    if (wizard) {
        wizard->exiting();
        wizard->destroyWindow();
    }

    // Kept apart from the placement: the bit records the maximized state, while mainFormPosition
    // keeps the normal one.
    if (ui && window) {
        if (window->isMaximized())
            ui->flags40 |= interfaceclass::Flags40Maximized;
        else
            ui->flags40 &= ~interfaceclass::Flags40Maximized;
    }
    if (ui && parts) parts->selectedFolders(ui->selectedFolder, ui->selectedFolder2);

    // What follows is written in one commit.
    std::unique_ptr<KySettingsStore::Batch> batch = prg->settingsBatch();
    if (ui && prg->registry) {
        ui->recentFiles.writeToRegistry(prg->registry, HKEY_CURRENT_USER, ReopenKey, -1,
                                        StringArrayStore::RegistryPaths | StringArrayStore::RegistryKeepOpen);
        ui->recentFolders.writeToRegistry(prg->registry, HKEY_CURRENT_USER, ReopenFoldersKey, -1,
                                          StringArrayStore::RegistryPaths | StringArrayStore::RegistryKeepOpen);
        prg->registry->done();
    }

    if (ui && parts) {
        // Both start from the stored values, and the record is changed only when the call reports
        // success.
        int structure = ui->structureSplitPosition, scratchPad = ui->scratchPadSplitPosition;
        if (parts->splitterPositions(structure, scratchPad)) {
            ui->structureSplitPosition = structure;
            ui->scratchPadSplitPosition = scratchPad;
        }
    }

    // A failed write is logged and the exit goes on, since the close can no longer be refused
    // here.
    if (!prg->writeToRegistry()) shutdownDebugLog(u"ShutdownFunction_NoEscapeNow(): writeToRegistry() failed");
    // Ends the settings batch before the engine writes its own configuration, which is not part of
    // it.
    batch.reset();

    if (engineBound() && state.configurationHandle >= 0 && QXEConfigurationFolderUsable())
        QXEWriteToRegistry(screen ? screen->applicationWindow() : 0, state.configurationHandle, 0);
}

// Only the placement is refreshed from the windows; there is no clean-up and no question. A
// maximized window keeps the placement recorded earlier.
bool ShutdownKeepSettings()
{
    if (!prg) return false;
    interfaceclass* ui = prg->interfaceRecord;
    KyMainWindowShutdown* window = KyGetMainWindowShutdown();
    if (ui && window && !window->isMaximized()) window->currentPlacement(ui->mainFormPosition);
    // Lives until the function returns, so the whole write falls inside the batch.
    std::unique_ptr<KySettingsStore::Batch> batch = prg->settingsBatch();
    return prg->writeToRegistry();
}

bool QMVShutdown()
{
    // By the time a handler runs, the guard in ShutdownFunction has been unwound and the busy
    // counters are lowered. Exceptions of other types pass through to the caller.
    try {
        return ShutdownFunction();
    } catch (const Exception& e) {
        KyMessageBox(nullptr, e.ToString().c_str(), u"Quillmark", MB_ICONERROR | MB_SETFOREGROUND);
    } catch (const std::exception& e) {
        KyMessageBox(nullptr, KyWide::fromUtf8(e.what()).c_str(), u"Quillmark", MB_ICONERROR | MB_SETFOREGROUND);
    }
    return false;
}
