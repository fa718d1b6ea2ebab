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
// The window is the core's KyMainWindowLink while it exists, and QMVQEForm points to it.
//
// The caption, the status bar texts and the message boxes go through the three forwarding members
// marked below; they are the places where the caption, status-bar and message components plug in.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "KyActionRegistry.h"
#include "KyMainWindowLink.h"
#include "KySuspendGuard.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"

class KyEditDocument;
class KyEditView;
class KyEditorPane;
class KyStatusBar;
class QDockWidget;
class QLabel;
class QSplitter;
class QTabBar;
class QTabWidget;
class QToolBar;
class TResultsWindow;
class AddNewFileTabArgsClass;
class fileinfoclass;
class tabinfoclass;
struct KyEnablingState;

class TQMVQEForm : public QMainWindow, public KyMainWindowLink {
public:
    // ---- bits of formFlags ----
    static constexpr uint32_t FormFlagLiveSpellingPaused = 0x40;
    static constexpr uint32_t FormFlagStage5Passed = 0x200;
    static constexpr uint32_t FormFlagToolbarsLoaded = 0x400;
    static constexpr uint32_t FormFlagToolbarMoved = 0x800;

    // Run-time bit: run the queued commands once and exit, without any start-up stage.
    static constexpr uint32_t RuntimeFlagRunQueueAndExit = 0x100;
    // Interface bits the frame applies.
    static constexpr uint32_t Flags40ResultsWindow = 0x400;
    static constexpr uint32_t Flags40Maximized = 0x4000;
    static constexpr uint32_t Flags3MessageWindow = 0x20;
    static constexpr uint32_t Flags3MessageWindowAlways = 0x800;
    static constexpr uint32_t Flags4ToolbarsLocked = 0x4;
    // Editor option: automatic update checks.
    static constexpr uint32_t OptionUpdateChecks = 0x8000000;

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
    int loadDLL();
    // How loadDLL asks the run-time state for the engine (null: volatileclass::loadDLL). A seam for
    // tests of the load's failures.
    static std::function<int(QWidget* owner)> engineLoader;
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
    // Loads the positions once (formFlags bit 0x400).
    void loadToolbarPositions();

    // ---- views ----
    // Applies the frame's layout bits: the results window (Flags40 0x400) and the Message Window
    // (Flags3 0x20 or 0x800).
    void updateView(unsigned int flags);
    // 0x200000 results tabs font and colours, 0x100000 status-bar colours; 0 when run, 2 while
    // shutting down.
    int updateView2(unsigned int flags);

    // The close query: the program's shut-down decides.
    bool FormCloseQuery();
    void FileExitClick();
    void fileExitClick() override { FileExitClick(); }

    // ---- forwarding members: caption, status bar and messages ----
    // The caption of the current state ("Quillmark Orvane 2022" with nothing open).
    StrStore getCaptionEx();
    void updateCaption();
    void setStatusBarText(const char16_t* text, unsigned int flags) override;
    int displayMessage(const char16_t* text, const char16_t* caption, unsigned int flags,
                       const char16_t* mainInstruction, KyTDInfo* info) override;

    // ---- KyMainWindowLink ----
    bool isActiveForm() const override;
    QWidget* activeForm() const override;
    bool isStartupComplete() const override;
    int busyCount() const override { return busyCounter1 + busyCounter2; }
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
    int addNewFileTab(const char16_t* file, unsigned int optionValue) override;
    int mainTabIndex() const override;

    // ---- documents: the open pipeline (documents/TQMVQEFormOpen.cpp) ----
    // The one way a document reaches a tab; the result codes of AddNewFileTabArgsClass's callers.
    int addNewFileTab(AddNewFileTabArgsClass& request);
    // -5 for an empty name; otherwise a default request for it.
    int addNewFileTab(const StrStore& name);
    int addNewFileTab(const char16_t* name);
    // Adds an opened or saved file to the recent lists (the list half; menus come later).
    void updateAllReopenLists(const char16_t* path, int codePage, int flag);
    uint8_t focusAfterOpen = 1;

    // ---- documents: tabs and selection (documents/TQMVQEFormTabs.cpp) ----
    // Makes the document the selected tab of the tab control (null: the current one) and the
    // document its pane shows.
    int selectTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags, unsigned int* io = nullptr);
    int selectTabWithIndex(QTabBar* tabControl, int index, unsigned int flags, unsigned int* io = nullptr);
    int selectTab(QObject* tabControl, fileinfoclass* record, unsigned int flags) override;
    int selectTabWithIndex(QObject* tabControl, int index, unsigned int flags) override;
    // Gives every pane without a tab a placeholder Untitled document.
    void updateTabControls();
    // ---- documents: change marks (documents/TQMVQEFormChangeMarks.cpp) ----
    void setFileSaved(fileinfoclass* document);
    void setFileChanged(fileinfoclass* document);
    // Flag 0x1: report only (1 when the document changed on disk); other modes answer 0 for now.
    int checkForFileTimeChange(unsigned int flags, unsigned int* io);
    void checkForFileTimeChange(int flags) override { checkForFileTimeChange(static_cast<unsigned int>(flags), nullptr); }

    // ---- documents: saving (documents/TQMVQEFormSave.cpp, TQMVQEFormSaveAll.cpp) ----
    // Bits of saveFileTab's flags.
    static constexpr unsigned int SaveAsk = 0x1;          // Save As: always ask for a name
    static constexpr unsigned int SaveIfNeeded = 0x2;     // an unchanged document with a file is skipped
    static constexpr unsigned int SaveNoDiskCheck = 0x4;  // no "changed on disk" question
    static constexpr unsigned int SaveSkipReadOnly = 0x8;
    static constexpr unsigned int SaveCopy = 0x10;       // ask for a name and write a copy there
    static constexpr unsigned int SaveWriteCopy = 0x20;  // write the copy to the document's copy path now
    static constexpr unsigned int SaveEncoding = 0x40;   // ask for name and encoding
    static constexpr unsigned int SaveNoRefresh = 0x80;  // the silent re-save under a chosen name
    static constexpr unsigned int SaveAllOneEncoding = 0x100;
    // Saves one document (null tab control, null document: the current ones); folder (may be null)
    // is proposed in the dialog and remembered. 0 saved, skipped or a chosen name's save started;
    // 1 cancelled; -1 no document; -2 saved but the tab caption failed; -3 no tab control; -4 no
    // tab entry; -5 shutting down; -6 the write failed (the old file stays, the document stays
    // modified); -7 the document has no tab there. The two suspension counters are raised for the
    // whole call and lowered on every way out.
    int saveFileTab(QTabBar* tabControl, fileinfoclass* document, const char16_t* folder, unsigned int flags);
    // The document at a tab index (negative: the selected tab) of a tab control (null: the current).
    int saveFileTabWithIndex(QTabBar* tabControl, int index, const char16_t* folder, unsigned int flags);
    // The window's one save dialog, made on first use; each user sets its title, filters and names.
    class KySaveDialog* getSaveDialogEx();
    // Refreshes the document's tab caption in every pane: 0, -3 no tab entry, -2 the refresh failed.
    int updateTab(QTabBar* tabControl, fileinfoclass* document);
    // File > Save All: every document that needs it, each once; with Shift all in one encoding.
    void saveALLFiles();
    // Saves the documents of one tab control as Save All does: 0, 1 cancelled, -3 a save failed,
    // -4 shutting down, -1 no tab entry.
    int saveAllTabFiles(QTabBar* tabControl, unsigned int flags);
    // Asks to save a modified or unsaved document before an outside program gets it (reason is
    // appended after "must be saved").
    void SaveBeforeQuery(QObject* sender, fileinfoclass* document, const char16_t* reason);
    // sender: the action (FileSaveWithEncoding asks for the encoding).
    void FileSaveClick(QObject* sender);
    void FileSaveAsClick();
    void FileSaveCopyClick();
    void FileSaveAllClick() { saveALLFiles(); }
    // A Save All with one encoding run in progress: what every save of the run writes with.
    struct SaveAllEncodingRecord {
        int32_t codePage = -1;
        uint8_t byteOrderMark = 0;
    };
    std::unique_ptr<SaveAllEncodingRecord> saveAllEncoding;
    // While Save All runs: the documents whose tabs it refreshes once at its end (else null).
    std::vector<fileinfoclass*>* tabsToRefresh = nullptr;
    void refreshTabsAfterSaving(const std::vector<fileinfoclass*>& documents);
    class KySaveDialog* saveDialog = nullptr;           // owned by the window through Qt
    class TFileEncodingDlg* fileEncodingDlg = nullptr;  // owned by the window through Qt

private:
    int saveFileTab_Normal(fileinfoclass* document);
    int saveFileTab_Copy(fileinfoclass* document);
    int saveFileTab_Dialog(QTabBar* tabControl, fileinfoclass* document, const char16_t* folder, unsigned int flags,
                           bool withEncoding);
    // The first tab control that shows the document (the current one first), or null.
    QTabBar* tabControlShowing(const fileinfoclass* document) const;

public:

    // ---- documents: closing (documents/TQMVQEFormClose.cpp) ----
    int closeFileTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags);
    int closeAllFiles(unsigned int flags) override;
    void saveLastOpenFiles(unsigned int flags) override;

    // ---- results: validate commands and results window (results/) ----
    int ValidateIt(QObject* sender, fileinfoclass* document, int mode, unsigned int flags);
    // Refreshes the results views of a document (null: the active one).
    void updateResults(fileinfoclass* document, unsigned int flags, unsigned int jumpFlags);

    // The tab row of the active pane (each view's "TabControl" property names it), else pane 1's.
    QTabBar* getCurrentTabControl() const;
    tabinfoclass* currentTabRecord() const;

    // ---- the parts (owned by the window through Qt) ----
    QToolBar* MainToolbarSPX = nullptr;
    QToolBar* FileToolbarSPX = nullptr;
    QToolBar* EditorToolbarSPX = nullptr;
    QSplitter* EditorResultsSplitter = nullptr;
    QWidget* MainPanel = nullptr;
    QWidget* ResultsPanel = nullptr;
    QTabBar* MainTabControl = nullptr;
    QTabWidget* MainPageControl = nullptr;
    QSplitter* LMDEditsSplitter = nullptr;
    KyEditorPane* pane1 = nullptr;
    KyEditorPane* pane2 = nullptr;
    KyEditView* LMDEdit1 = nullptr;
    KyEditView* LMDEdit2 = nullptr;
    TResultsWindow* resultsWindow = nullptr;
    QDockWidget* MessagePanelSPX = nullptr;
    QDockWidget* OpenDockablePanelSPX = nullptr;
    QDockWidget* StructureDockablePanelSPX = nullptr;
    QDockWidget* Shell1DockablePanelSPX = nullptr;
    QDockWidget* Shell2DockablePanelSPX = nullptr;
    QDockWidget* WebBrowserPanelSPX = nullptr;
    KyStatusBar* HTMLStatusBar = nullptr;
    QTimer Timer1;
    QTimer FiveMinuteTimer;
    KyActionRegistry actions;

    // ---- private state the parts of the window share ----
    KyEditView* activeEdit = nullptr;
    std::unique_ptr<KyEditDocument> MasterEditDocument;
    std::unique_ptr<KyEditDocument> structureEditDocument;
    uint32_t formFlags = 0;
    uint64_t idleCount = 0;
    uint64_t fiveMinuteTicks = 0;
    int64_t startupTick = 0;
    int pasteTipCount = 0;
    KySuspendCounters suspendCounters;
    int busyCounter1 = 0;
    int busyCounter2 = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    // Takes the window off every global that names it (link, lists, master document, QMVQEForm).
    void releaseRegistrations();
    void buildActions();   // TQMVQEFormActions.cpp
    void applyEnabling(const KyEnablingState& state);
    // A pane's view shows the document of its selected tab (the master document without one).
    void showSelectedTab(KyEditorPane* pane);
    // Closes the window while a quit is requested (once the close has been agreed, no more).
    void closeIfQuitRequested();
    // The edit view of the focused control, or null.
    KyEditView* focusedEditView() const;

    // The documents and tab records the run-time state lists (owned here).
    std::unique_ptr<PointerArrayManagerT<fileinfoclass>> documentList;
    std::unique_ptr<PointerArrayManagerT<tabinfoclass>> tabList;
    std::vector<std::pair<void*, std::function<void()>>> editDocsToDelete;
    QMetaObject::Connection idleConnection;
    bool inIdle = false;
    bool closeAgreed = false;
    bool inCloseQuery = false;
};

extern TQMVQEForm* QMVQEForm;
