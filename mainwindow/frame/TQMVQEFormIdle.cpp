// The main window's idle processing: the start-up stages, the command queue, command enabling and
// the periodic work.
#include "CommandArgumentStuff.h"
#include "KyCommandWord.h"
#include "KyWide.h"
#include "GlobalConfigClass.h"
#include "QMVEditorLinks.h"
#include "QMVStartup.h"
#include "StrStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyBrowserFeature.h"
#include "KyClockService.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyServices.h"
#include "TResultsWindow.h"
#include "TSplashForm.h"
#include "fileinfoclass.h"
#include "tabinfoclass.h"

#include "KyCommandEnabling.h"
#include "KyEditorPane.h"
#include "KyHelpFeature.h"
#include "KyLinksFeature.h"
#include "KyOptionsSettings.h"
#include "KyOutsideProgramsFeature.h"
#include "KyViewLayout.h"
#include "KySearchFeature.h"
#include "KySpellFeature.h"
#include "KyStatusBar.h"
#include "KyUpdateFeature.h"
#include "TQMVQEForm.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QDockWidget>
#include <QTabBar>
#include <QToolBar>

namespace {

void debugLog(const char16_t* text)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) log->DebugLog(text);
}

// Periodic work: the caret every 5th, the inserters every 50th, the clean-up every 100th pass.
constexpr uint64_t CaretEvery = 5;
constexpr uint64_t InsertersEvery = 50;
constexpr uint64_t CleanUpEvery = 100;

constexpr const char16_t* FinishingUp = u"Finishing up...";

}  // namespace

void TQMVQEForm::ApplicationEvents1Idle()
{
    if (isShuttingDown()) return;
    // A command or a close that shows a dialog runs a nested loop, which idles again; so does a
    // message shown while the window is being made (the engine load), before start-up is done.
    if (inIdle || closeAgreed) return;
    if (prg->runtime.flags & volatileclass::FlagMainFormUnderConstruction) return;
    const QScopedValueRollback<bool> idle(inIdle, true);

    // Before anything can fill them; a run that only closes never needs them.
    if (!resultsWindow->viewsComplete() && !quitIsNext()) resultsWindow->completeViews();
    if (prg->runtime.flags & volatileclass::FlagQuitRequested) {
        closeIfQuitRequested();
        return;
    }
    if (!prg->runtime.startupComplete) {
        if (prg->runtime.flags & RuntimeFlagRunQueueAndExit) {
            QMVGetEditorLinks().processCommands();
            close();
            return;
        }
        goFirstTimeIdleStuff();
    }

    const uint64_t n = idleCount++;
    switch (n) {
    case 1: goSecondTimeIdleStuff(); break;
    case 2: goThirdTimeIdleStuff(); break;
    case 4: go5TimeIdleStuff(); break;
    case 9: go10TimeIdleStuff(); break;
    case 49: debugLog(u"go50TimeIdleStuff()"); break;
    default: break;
    }
    if (startupStatusShown) settleStartupStatus();
    // A caret that moved faster than the panel refreshes is caught up every fifth pass.
    if ((n + 1) % CaretEvery == 0) HTMLStatusBar->catchUpCaretLocation();

    const size_t queued = prg->runtime.commandCount();
    if (queued > 0 && busyCount() == 0) {
        QMVGetEditorLinks().processCommands();
        if (isShuttingDown() || closeAgreed) return;
        // A command ends this pass so that the next one sees fresh state; a busy lock lets it go on.
        if (prg->runtime.commandCount() < queued) return;
    }
    if (prg->runtime.flags & volatileclass::FlagQuitRequested) {
        closeIfQuitRequested();
        return;
    }

    applyEnabling(enablingState());
    // The automatic link check of a new result.
    if (features.links) features.links->idleRefresh();

    // Line-count refresh of the results and the long-lines tip wait for the results commands.
    const uint64_t c = idleCount;
    if (c % InsertersEvery == 0) prg->runtime.updateInserters(2);
    if (c % InsertersEvery == 0 && features.spell) features.spell->resumeLiveSpellingWhenIdle();
    if (c % CleanUpEvery == 0) cleanUp();
}

bool TQMVQEForm::quitIsNext() const
{
    if (prg->runtime.flags & volatileclass::FlagQuitRequested) return true;
    const std::vector<std::u16string> queued = prg->runtime.queuedCommands();
    if (queued.empty()) return false;
    std::u16string rest = queued.front();
    std::u16string word;
    if (!KyCommandWord::next(rest, word)) return false;
    // As the command processor matches it.
    return word.size() >= 5 && KyWide::nicmp(word.c_str(), u"-Quit", 5) == 0;
}

KyEditView* TQMVQEForm::focusedEditView() const
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* view = dynamic_cast<KyEditView*>(w)) return window() == view->window() ? view : nullptr;
    return nullptr;
}

KyEditView* TQMVQEForm::commandEditor() const
{
    if (KyEditView* focused = focusedEditView()) return focused;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return activeEdit;
    // A control of the window or of one of its floating docks: not an editor, so no target.
    const QWidget* top = focus->window();
    if (top == window() || (qobject_cast<const QDockWidget*>(top) && top->parentWidget() == this)) return nullptr;
    return activeEdit;
}

KyEnablingState TQMVQEForm::enablingState()
{
    KyEnablingState s;
    KyEditView* focused = focusedEditView();
    KyEditView* view = focused ? focused : activeEdit;
    s.unfocused = focused == nullptr;
    s.viewIsActiveEdit = view == activeEdit;
    s.focusedIsPaneView = focused && (focused == LMDEdit1 || focused == LMDEdit2);
    KyEditDocument* shown = view ? view->editDocument() : nullptr;
    s.selection = view && view->hasSelection();
    s.notEmpty = shown && shown->length() > 0;
    s.writable = shown && !shown->isReadOnly();

    fileinfoclass* current = getActiveFileInfoClassPtr();
    s.documentExists = current != nullptr;
    s.browserExists = features.browser && features.browser->edgeBrowser();
    s.documentHasText = current && current->editDoc && current->editDoc->length() > 0;
    if (current) {
        s.documentCanReload = current->canReload();
        s.documentCanSave = current->canSave();
    }
    // A view that is not the active pane's undoes only what it shows and only when writable.
    if (view == activeEdit) {
        // The current document's major-change snapshots take over once the view's history is spent.
        s.undoAvailable = (shown && shown->canUndo()) || (current && current->majorUndo);
        s.redoAvailable = (shown && shown->canRedo()) || (current && current->majorRedo);
    } else {
        s.undoAvailable = s.writable && shown->canUndo();
        s.redoAvailable = s.writable && shown->canRedo();
    }
    KyEditView* spellView = focused && (focused == activeEdit || s.writable) ? focused : activeEdit;
    KyEditDocument* spellDocument = spellView ? spellView->editDocument() : nullptr;
    s.spellViewWritableWithText = spellDocument && !spellDocument->isReadOnly() && spellDocument->length() > 0;
    s.activeViewToolable = activeEdit && activeEdit->editDocument() && !activeEdit->isReadOnly() && !KyEdit::isEmpty(activeEdit);

    if (PointerArrayManagerT<fileinfoclass>* list = documentList.get()) {
        for (size_t i = 0; i < list->size(); ++i) {
            fileinfoclass* record = list->at(i);
            if (record && record->editDoc && record->editDoc->isModified()) s.allDocumentsSaved = false;
        }
    }
    s.shiftDown = (KyKeyState::current().modifiers() & Qt::ShiftModifier) != 0;
    std::u16string clip;
    // Reading the clipboard matters only where the paste tip no longer enables Paste.
    s.clipboardHasText = !s.unfocused && s.writable && pasteTipCount >= PasteTipShownLimit
                         && KyClipboard::current().getText(clip) && !clip.empty();
    s.pasteTipCount = pasteTipCount;
    const interfaceclass* options = KyOptionsSettings::interfaceRecord();
    s.splitView = options && (options->flags40 & interfaceclass::Flags40SplitView);
    return s;
}

void TQMVQEForm::applyEnabling(const KyEnablingState& state)
{
    for (const auto& [name, on] : KyCommandEnabling(state))
        if (QAction* action = actions.find(name)) action->setEnabled(on);
    if (formCommands) formCommands->applyRules(state);
}

void TQMVQEForm::cleanUp()
{
    if (editDocsToDelete.empty()) return;
    // Views that still show a document about to go show the master document instead.
    std::vector<std::pair<void*, std::function<void()>>> gone;
    gone.swap(editDocsToDelete);
    for (auto& [document, dispose] : gone) {
        if (document == MasterEditDocument.get()) continue;
        for (KyEditView* view : {LMDEdit1, LMDEdit2}) {
            if (view && view->editDocument() == document) {
                view->clearHighlights();
                view->showDocument(MasterEditDocument.get());
            }
        }
        dispose();
    }
}

void TQMVQEForm::settleStartupStatus()
{
    if (!HTMLStatusBar->panelText(3).contains(QString::fromUtf16(FinishingUp))) {
        startupStatusShown = false;
        return;
    }
    // Held for its 2 s like any green message; Timer1's ticks bring the idle passes that end it.
    if (KyClockService::current().milliseconds() - startupTick <= KyStatusBar::HoldMs) return;
    if (HTMLStatusBar->setStatusBarText(nullptr, KyStatusBar::Clear) == 2) return;
    startupStatusShown = false;
    HTMLStatusBar->updateStatusBarText();
}

// ---- the stages ----

void TQMVQEForm::goFirstTimeIdleStuff()
{
    CloseSplashForm();
    if (prg->styleInUse != 0) KyInitializeStuff(1);
    const interfaceclass* settings = prg->interfaceRecord;
    if (settings && (settings->flags40 & interfaceclass::Flags40Maximized)) showMaximized();
    // The bookmark items and the menu bar's dynamic-help and Ask Question items.
    if (formCommands) formCommands->addStartupItems(settings && (settings->flags5 & interfaceclass::Flags5DynamicHelp));
    debugLog(u"goFirstTimeIdleStuff()");
    prg->runtime.startupComplete = 1;
    startupTick = KyClockService::current().milliseconds();
    search().loadSearchReplaceStrings();
    file().reopenLastDocuments();
    // What a stop signal kept of the last run, offered once the window is up; a queued call, so
    // that the question waits in no idle or timer callback and a window gone meanwhile drops it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isShuttingDown() && !closeAgreed && !quitIsNext()) file().offerRecoveryCopies();
        },
        Qt::QueuedConnection);
    updateTabControls();
    if (features.outside) features.outside->UpdateDragView();
    setSplashStatus(FinishingUp, 0);
    startupStatusShown = true;
    if (LMDEdit1) LMDEdit1->setFocus();
    if (const fileinfoclass* current = getActiveFileInfoClassPtr())
        file().showSavedState(current, KyStatusBar::RefreshInsertMode | KyStatusBar::RefreshCaret);
    updateCaption();
    FiveMinuteTimer.start();
    // The dynamic help's caption and timer, and the program information in the debug log.
    if (features.help) features.help->startupStage1();
    startupTick = KyClockService::current().milliseconds();
}

void TQMVQEForm::goSecondTimeIdleStuff()
{
    debugLog(u"goSecondTimeIdleStuff()");
    if (prg->interfaceRecord) currentPlacement(prg->interfaceRecord->mainFormPosition);
    Timer1.setInterval(Timer1IntervalMs);
    Timer1.start();
    if (!(prg->runtime.flags & volatileclass::FlagNewInstall)) prg->runtime.addCommand(u"-ShowStartupTips", 2);
    if (features.spell) features.spell->updateAddictControls();
    if (prg->runtime.configurationHandle < 0 && prg->runtime.isEngineLoaded()) {
        setStatusBarText(u"Loading configuration...", 0);
        prg->runtime.loadDLLConfig();
    }
    updateView2(32);
    if (features.browser) features.browser->startupNavigate();
    if (prg->runtime.flags & volatileclass::FlagMinimizedStart) showMinimized();
}

void TQMVQEForm::goThirdTimeIdleStuff()
{
    debugLog(u"goThirdTimeIdleStuff()");
    if (features.help) features.help->startGettingStartedTimer();
    if (MessagePanelSPX->isVisible() && !MessagePanelSPX->isFloating()) {
        const int limit = width() * 9 / 10;
        if (MessagePanelSPX->width() > limit) resizeDocks({MessagePanelSPX}, {width() * 3 / 4}, Qt::Horizontal);
    }
}

void TQMVQEForm::go5TimeIdleStuff()
{
    debugLog(u"go5TimeIdleStuff()");
    formFlags |= FormFlagStage5Passed;
    const bool locked = prg->interfaceRecord && (prg->interfaceRecord->flags4 & interfaceclass::Flags4ToolbarsLocked);
    for (QToolBar* bar : {MainToolbarSPX, FileToolbarSPX, EditorToolbarSPX}) bar->setMovable(!locked);
    if (prg->styleInUse != 0) KyInitializeStuff(1);
}

void TQMVQEForm::go10TimeIdleStuff()
{
    debugLog(u"go10TimeIdleStuff()");
    if (features.update) features.update->goQuickUpdateCheck(0);
}

void TQMVQEForm::updateCheck(unsigned int flags)
{
    if (features.update) features.update->updateCheck(flags);
}
