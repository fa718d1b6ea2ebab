// TQMVQEForm: the editor's main window. A QMainWindow whose parts carry their form names as object
// names: the menu bar EditorMainMenuSPX and the toolbars MainToolbarSPX, FileToolbarSPX and
// EditorToolbarSPX; the splitter EditorResultsSplitter between MainPanel (the tab row
// MainTabControl over the page control MainPageControl, whose LMDEditorsSheet holds the two
// editor panes LMDTabControl1/LMDEdit1 and LMDTabControl2/LMDEdit2 split by LMDEditsSplitter) and
// ResultsPanel (the results window, ResultsPageControl); one QDockWidget per dockable window
// (MessagePanelSPX, OpenDockablePanelSPX, StructureDockablePanelSPX, Shell1DockablePanelSPX,
// Shell2DockablePanelSPX, WebBrowserPanelSPX); the status bar HTMLStatusBar; the timers Timer1 and
// FiveMinuteTimer. Both views start on the empty MasterEditDocument.
//
// Files: TQMVQEForm.cpp construction, destruction, engine, styles and the links the core asks;
// TQMVQEFormIdle.cpp idle processing and the start-up stages; TQMVQEFormTimers.cpp the timers and
// the toolbar and dock positions; TQMVQEFormActions.cpp the commands (KyActionRegistry) and their
// enabling.
//
// Guards: a handler does nothing while isShuttingDown(); a command does nothing before the first
// idle stage (the program object's ready flag, runtime.startupComplete).
//
// Idle processing runs whenever the event loop is about to wait (QAbstractEventDispatcher::
// aboutToBlock), one pass per wait, never re-entered and never while the window is being made.
// The window carries the core's roles (KyMainWindowRoles.h) while it exists, and QMVQEForm points to it.
//
// The caption, the status bar texts and the message boxes go through the three forwarding members
// marked below; they are the places where the caption, status-bar and message components plug in.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyFormContext.h"
#include "KyFormFeature.h"
#include "KyMainWindowRoles.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"
#include "StringArrayStore.h"

class KyEditDocument;
class KyEditView;
class KyEditorPane;
class KyDocumentTabBar;
class KyStatusBar;
class KyViewLayout;
class KyWindowMessages;
class KyLinksFeatureCommands;
class KyBatchWebTargets;
class QDockWidget;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QTabBar;
class QTabWidget;
class QToolBar;
class TResultsWindow;
class FlashLineClass;
class QAbstractItemView;
class QModelIndex;
class msginfoclass;
class fileinfoclass;
class fileinfoextraclass;
class tabinfoclass;
struct KyEnablingState;

class TQMVQEForm : public QMainWindow,
                   public KyFormParts,
                   public KyFormFrame,
                   public KyFormTabs,
                   public KyMainWindowStatus,
                   public KyMainWindowShutdown,
                   public KyMainWindowTabs,
                   public KyMessageNavigation,
                   public KyDocumentDeferral,
                   public KyMainWindowCommands,
                   public KyEditorSearch,
                   public KyFileWindow {
public:
    // Run-time bit: run the queued commands once and exit, without any start-up stage.
    static constexpr uint32_t RuntimeFlagRunQueueAndExit = 0x100;

    static constexpr int Timer1IntervalMs = 2000;
    static constexpr int FiveMinuteTimerIntervalMs = 300000;
    // The five-minute tick that may ask for an update check (one hour), and the one that saves the
    // positions even when nothing moved (four hours).
    static constexpr uint64_t UpdateCheckTick = 12;
    static constexpr uint64_t PositionsSaveTicks = 48;

    // Where the toolbar and dock positions live (one value under HKEY_CURRENT_USER).
    static constexpr const char16_t* InterfaceKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface";
    static constexpr const char16_t* PositionsValue = u"ToolbarAndDockPositions";

    explicit TQMVQEForm(QWidget* parent = nullptr);
    ~TQMVQEForm() override;

    // True without a program object, once it is exiting, or while the application ends.
    static bool isShuttingDown();

    // Loads the engine when none is loaded and hands it the application window. A failure the
    // run-time state reported (it queued the quit) returns its negative result; an engine still
    // missing without such a report throws Exception "Cannot continue - cannot load required DLL -
    // please try reinstalling".
    int loadDLL() override;
    // How loadDLL asks the run-time state for the engine (null: volatileclass::loadDLL). A seam for
    // tests of the load's failures.
    static std::function<int(QWidget* owner)> engineLoader;
    // The editor's own start sets it: the results window leaves the views of its hidden sheets
    // until a sheet shows or the first idle pass of a run that does not end at once (a start
    // that only closes never pays for them). Off, every view exists once the window is made.
    static inline bool deferResultsSheets = false;
    // The editor's own start sets it: an agreed close ends the program (every event loop, a modal
    // dialog's too), whatever tips or dialogs are still open. Tests close windows and go on.
    static inline bool quitWithWindow = false;
    // A stop signal (SIGTERM, SIGINT, SIGHUP) readable on the descriptor quits as "-Quit" does: the close
    // query, the shut-down and its clean-up run as for any exit. -1 watches nothing.
    void quitOnStopSignals(int descriptor);
    // Flag 1: the lists and editors keep their look; flag 2: no restart check.
    void updateStyles(unsigned int flags);
    // Applies the look settings to the lists, views, tab rows and page controls; flag 1 also to the
    // scratch pads.
    void KyInitializeStuff(unsigned int flags);

    // ---- idle processing (TQMVQEFormIdle.cpp) ----
    void ApplicationEvents1Idle();
    void goFirstTimeIdleStuff();
    void goSecondTimeIdleStuff();
    void goThirdTimeIdleStuff();
    void go5TimeIdleStuff();
    void go10TimeIdleStuff();
    void cleanUp() override;
    // The enabling state of the moment (what the idle pass applies).
    KyEnablingState enablingState();

    // ---- timers (TQMVQEFormTimers.cpp) ----
    void FiveMinuteTimerTimer();
    void Timer1Timer();
    void saveToolbarPositions(int flags) override;
    // Loads the positions once (formFlags bit 0x400), again with ToolbarPositionsReload.
    void loadToolbarPositions(unsigned int flags = 0) override;

    // ---- views (view/KyViewLayout.h: the flags, the bits, full screen, split view, docks) ----
    void updateView(unsigned int flags) override;
    // 0 when run, 2 while shutting down; View2Clipboard also renews the clipboard watch.
    static constexpr unsigned int UpdateView2Clipboard = 0x10000000;
    int updateView2(unsigned int flags);
    KyViewLayout& layout() { return *viewLayout; }

    // The close query: the program's shut-down decides.
    bool FormCloseQuery();
    void FileExitClick();
    void fileExitClick() override { FileExitClick(); }

    // ---- forwarding members: caption, status bar and messages ----
    // The caption of the current state ("Quillmark Orvane 2022" with nothing open).
    StrStore getCaptionEx();
    void updateCaption() override;
    void setStatusBarText(const char16_t* text, unsigned int flags) override;
    int displayMessage(const char16_t* text, const char16_t* caption, unsigned int flags,
                       const char16_t* mainInstruction, KyTDInfo* info) override;

    // ---- the core's roles ----
    bool isActiveForm() const override;
    QWidget* activeForm() const override;
    bool isStartupComplete() const override;
    int busyCount() const { return busyCounter1 + busyCounter2; }
    int currentDPI() const override;
    int fontPointSize() const override;
    void addToBusyCounters(int delta) override;
    void setBusyCounters(int value) override;
    void hideMainWindow() override { hide(); }
    uintptr_t applicationWindow() const override;
    void waitForInput(int ms) override;
    bool isMaximized() const override { return QMainWindow::isMaximized(); }
    bool currentPlacement(StrStoreEx& placement) override;
    bool deferDeletion(void* document, std::function<void()> dispose) override;
    bool resultsPanelHeight(int& height) const override;
    fileinfoclass* getActiveFileInfoClassPtr() const override;
    bool isEditorsSheetActive() const override;
    // A name from the command queue (optionValue 0x10): a default request for it.
    int addNewFileTab(const char16_t* name, unsigned int optionValue) override
    {
        return file().addNewFileTab(name, optionValue);
    }
    int mainTabIndex() const override;

    // ---- the text search of message navigation and the queued search (search/KySearchFeature.h) ----
    void search(StrStore& lastPattern, const char16_t* pattern, unsigned int flags) override;
    void repeatSearch() override;

    // ---- documents: what other layers ask of the file feature (file/KyFileFeature.h) ----
    void beginOpenRun() override { file().beginOpenRun(); }
    void endOpenRun() override { file().endOpenRun(); }
    int closeAllFiles(unsigned int flags) override { return file().closeAllFiles(flags); }
    void saveLastOpenFiles(unsigned int flags) override { file().saveLastOpenFiles(flags); }
    void checkForFileTimeChange(int flags) override
    {
        file().checkForFileTimeChange(static_cast<unsigned int>(flags), nullptr);
    }
    void updateCheck(unsigned int flags) override;

    // ---- KyFileWindow: what the file feature needs of the window ----
    PointerArrayManagerT<fileinfoclass>* documentRecords() const override { return documentList.get(); }
    PointerArrayManagerT<tabinfoclass>* tabRecords() const override { return tabList.get(); }
    tabinfoclass* tabEntryOf(const QTabBar* tabControl) const override { return tabRecordOf(tabControl); }
    uint64_t fiveMinuteTickCount() const override { return fiveMinuteTicks; }

    // ---- documents: tabs and selection (TQMVQEFormTabs.cpp) ----
    // Makes the document the selected tab of the tab control (null: the current one) and the
    // document its pane shows.
    int selectTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags,
                  unsigned int* io = nullptr) override;
    int selectTabWithIndex(QTabBar* tabControl, int index, unsigned int flags, unsigned int* io = nullptr) override;
    int selectTab(QObject* tabControl, fileinfoclass* record, unsigned int flags) override;
    int selectTabWithIndex(QObject* tabControl, int index, unsigned int flags) override;
    // Gives every pane without a tab a placeholder Untitled document.
    void updateTabControls() override;
    // Removes the designed "Untitled" tabs, which name no document (before the first documents come).
    void removeTabsWithoutDocument() override;
    int selectTabWork(QTabBar* tabControl, fileinfoclass* document, unsigned int flags, unsigned int* io);
    // The entry's view shows the document (nothing when either is null).
    void setEditDocument(tabinfoclass* entry, fileinfoclass* document) override;
    // The first open document whose edit document the view shows; null for none.
    fileinfoclass* getFileInfoClassForEdit(QWidget* view) const override;
    // FirstTabBtn and LastTabBtn for a tab row (null: the current one).
    void UpdateFirstLastTabButtons(QTabBar* tabControl);
    int getFirstVisibleTabIndex(QTabBar* tabControl) const override;
    int getLastVisibleTabIndex(QTabBar* tabControl) const override;
    // Binds both tab rows' change event and mouse press, the views' modified-state change to
    // LMDDocChanged and their focus to EditEnter (the constructor, once the tab records exist).
    void connectTabControls();
    // A pane view (or a widget inside it) got the focus: it becomes activeEdit, so that its tab row
    // and document are the current ones of every command; a change of pane refreshes the caption,
    // the counts, the results views and the CHANGED panel.
    void EditEnter(KyEditView* view);
    // A dialog or tip of the program has closed: once no modal dialog is left and no other window
    // of the program is active, the window asks to be active again and the control of it that last
    // had the focus (a pane, else the active pane) has it again, whatever the window manager does.
    void returnFocusAfterDialog();
    // The window's control that last had the focus; the one that had it when a dialog opened.
    QPointer<QWidget> lastFocus;
    QPointer<QWidget> focusBeforeDialog;
    // The tab rows' change event and mouse press (a middle press on a tab closes its document).
    void TabControlChange(QTabBar* tabControl);
    void RzTabControl1MouseDown(QTabBar* tabControl, Qt::MouseButton button, const QPoint& position);
    bool setTabChangeHandling(bool on) override;
    bool setTabSelectionHandling(bool on) override;
    // While 0 every selection is refused (6); tab deletion clears it while it removes tabs.
    uint8_t tabSelectEnabled = 1;
    // Bit 0: a document tab is being selected.
    int tabSelectFlags = 0;
    // While false the tab rows' change event does nothing.
    bool tabChangeEnabled = true;

    // ---- validate commands, results window and message navigation (validate/, results/) ----
    // What other layers call; the work is the features'.
    void updateStatusBarText() override;
    void updateForSelectedMessage(const msginfoclass* message, unsigned int flags) override;
    void ViewNextMessageAux(QObject* sender, unsigned int flags) override;
    void setLastSearchedMessage(const msginfoclass* message) override;
    // True when this run is ending: the quit was asked or it is the next queued command.
    bool quitIsNext() const;

    // The tab row of the active pane (each view's "TabControl" property names it), else pane 1's.
    QTabBar* getCurrentTabControl() const override;
    tabinfoclass* currentTabRecord() const override;
    // The tab entry a tab row carries in its "Tag" property (null for no row).
    static tabinfoclass* tabRecordOf(const QTabBar* control);

    QTimer Timer1;
    QTimer FiveMinuteTimer;
    uint64_t fiveMinuteTicks = 0;
    int64_t startupTick = 0;

    // ---- features ----
    KyFormFeatures features;
    KyFormCommands& commands() { return *formCommands; }
    KyFileFeature& file() { return *features.file; }
    KyEditFeature& edit() { return *features.edit; }
    KySearchFeature& search() { return *features.search; }
    KyViewFeature& view() { return *features.view; }
    KyToolsFeature& tools() { return *features.tools; }
    KyValidateFeature& validate() { return *features.validate; }
    KyResultsFeature& results() { return *features.results; }
    // Form events, side buttons, the clipboard watch and the steps deferred to the event loop.
    std::unique_ptr<KyWindowMessages> windowMessages;
    std::unique_ptr<KyLinksFeatureCommands> linkCommands;   // the queued commands' link calls
    std::unique_ptr<KyBatchWebTargets> batchWebTargets;     // the Batch Wizard's URL targets
    KyBatchWizardMakerOpener batchWizardOpening{this};

    // ---- KyFormFrame ----
    QMainWindow& mainWindow() override { return *this; }
    // The registry, not QWidget::actions().
    using KyFormParts::actions;
    bool shuttingDown() const override { return isShuttingDown(); }
    KyEditView* focusedEditView() const override;
    KyEditView* commandEditor() const override;
    PointerArrayManagerT<fileinfoclass>& openDocuments() override { return *documentList; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    // Takes the window off every global that names it (link, lists, master document, QMVQEForm).
    void releaseRegistrations();
    // The menus, the features and their commands (TQMVQEFormActions.cpp).
    void buildActions();
    std::unique_ptr<KyFormCommands> formCommands;
    std::unique_ptr<KyViewLayout> viewLayout;
    std::vector<std::unique_ptr<KyFormFeature>> ownedFeatures;
    void applyEnabling(const KyEnablingState& state);
    // A pane's view shows the document of its selected tab (the master document without one).
    void showSelectedTab(KyEditorPane* pane);
    // Closes the window while a quit is requested (once the close has been agreed, no more).
    void closeIfQuitRequested();
    // The main tab row's change (TQMVQEFormMainTabs.cpp): the split views dock the browser window.
    void MainTabControlChange(int index);
    // Shows the web browser window: false when it shows already or views may not be updated.
    static constexpr unsigned int WBShowPreview = 0x1;      // also selects preview mode
    static constexpr unsigned int WBShowReportMode = 0x2;   // says the mode in the status bar
    bool WBShow(unsigned int flags);
    void restoreRightDocks(bool browserLeft);
    // The first stage's last progress text gives way to the current document's status once its
    // hold has passed, unless another message replaced it first (TQMVQEFormIdle.cpp).
    void settleStartupStatus();

    // The documents and tab records the run-time state lists (owned here).
    std::unique_ptr<PointerArrayManagerT<fileinfoclass>> documentList;
    std::unique_ptr<PointerArrayManagerT<tabinfoclass>> tabList;
    std::vector<std::pair<void*, std::function<void()>>> editDocsToDelete;
    QMetaObject::Connection idleConnection;
    bool inIdle = false;
    bool startupStatusShown = false;   // the first stage's "Finishing up..." may still show
    int previousMainTabIndex = 0;
    int rightDocksWidth = 0;   // the docks beside the editors before "Vertical Split" joined them
    bool closeAgreed = false;
    bool inCloseQuery = false;
};

extern TQMVQEForm* QMVQEForm;
