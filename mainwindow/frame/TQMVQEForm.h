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
class AddNewFileTabArgsClass;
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
                   public KyMainWindowCommands {
public:
    // Run-time bit: run the queued commands once and exit, without any start-up stage.
    static constexpr uint32_t RuntimeFlagRunQueueAndExit = 0x100;
    // Interface bits the frame applies.
    static constexpr uint32_t Flags40Maximized = 0x4000;
    static constexpr uint32_t Flags40WebBrowser = 0x100000;   // the web browser window is shown
    static constexpr uint32_t Flags2V45PreviewMode = 0x40000; // the browser previews the document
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
    int loadDLL() override;
    // How loadDLL asks the run-time state for the engine (null: volatileclass::loadDLL). A seam for
    // tests of the load's failures.
    static std::function<int(QWidget* owner)> engineLoader;
    // The editor's own start sets it: the results window leaves the views of its hidden sheets
    // until a sheet shows or the first idle pass of a run that does not end at once (a start
    // that only closes never pays for them). Off, every view exists once the window is made.
    static inline bool deferResultsSheets = false;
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
    void updateView(unsigned int flags) override;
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
    // The open document of that path (paths compare exactly); tabControl, when given, is cleared
    // and receives the active pane's tab row when one is found. Null while shutting down.
    fileinfoclass* getFileInfoClassForFileName(const StrStore& name, QTabBar** tabControl);
    // The browser-source document: flags 0 null; otherwise the open one, else null with flag 2,
    // else (flag 1) a new one.
    fileinfoclass* getFileInfoClassPtr(unsigned int flags);
    // Downloads origin's URL into a new file named after filename in the per-user temporary folder
    // and opens it when done. Flag 2 works on a copy; without it the download takes origin over. A
    // download that cannot start deletes the record it worked on.
    void openUsingFIEC(fileinfoextraclass* origin, const char16_t* filename, unsigned int flags);
    // The end of a download of mode 1 (open) or 2 (complete the pending request). The caller keeps
    // origin unless a document took it (its webOrigin is origin then).
    void openUsingFIEComplete(fileinfoextraclass* origin);
    // After many documents were opened: the Open Documents window past 50 (once per run), the tip
    // about many documents (once per run).
    void checkNumDocumentsOpen();
    // How a download starts (fileinfoextraclass::openFromWeb once web fetch exists): 0 started,
    // negative when it cannot start. Null: downloads cannot start (-9 for the request).
    static std::function<int(fileinfoextraclass* origin)> webFetcher;
    // The steps of the pipeline (TQMVQEFormOpen*.cpp); each that can end the request says so.
    bool addNewFileTab_CheckForTempFile(AddNewFileTabArgsClass& request);
    int addNewFileTab_HTTP(AddNewFileTabArgsClass& request);
    int addNewFileTab_FileAlreadyOpen(AddNewFileTabArgsClass& request, fileinfoclass* document, QTabBar* tabControl);
    bool addNewFileTab_CheckFileType(AddNewFileTabArgsClass& request);
    bool addNewFileTab_LocalFile(AddNewFileTabArgsClass& request, tabinfoclass* entry);
    void addNewFileTab_LoadFailed(AddNewFileTabArgsClass& request);
    void addNewFileTab_RemoveTab_Untitled(AddNewFileTabArgsClass& request, tabinfoclass* entry);
    void addNewFileTab_Validate(AddNewFileTabArgsClass& request);
    // Deletes the request's new document (never listed): a web origin it took goes back to the
    // request, newfic and addedfic are cleared.
    void addNewFileTab_DiscardDocument(AddNewFileTabArgsClass& request);
    // The once-per-run switches of checkNumDocumentsOpen.
    bool openDocumentsWindowChecked = false;
    bool manyDocumentsTipChecked = false;

    // ---- documents: tabs and selection (documents/TQMVQEFormTabs.cpp) ----
    // Makes the document the selected tab of the tab control (null: the current one) and the
    // document its pane shows.
    int selectTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags, unsigned int* io = nullptr) override;
    int selectTabWithIndex(QTabBar* tabControl, int index, unsigned int flags, unsigned int* io = nullptr) override;
    int selectTab(QObject* tabControl, fileinfoclass* record, unsigned int flags) override;
    int selectTabWithIndex(QObject* tabControl, int index, unsigned int flags) override;
    // Gives every pane without a tab a placeholder Untitled document.
    void updateTabControls() override;
    // Removes the designed "Untitled" tabs, which name no document (before the first documents come).
    void removeTabsWithoutDocument();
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
    // The tab rows' change event and mouse press (a middle press on a tab closes its document).
    void TabControlChange(QTabBar* tabControl);
    void RzTabControl1MouseDown(QTabBar* tabControl, Qt::MouseButton button, const QPoint& position);
    // File > New: an Untitled document.
    void FileNewClick(QObject* sender);
    bool setTabChangeHandling(bool on) override;
    bool setTabSelectionHandling(bool on) override;
    // While 0 every selection is refused (6); tab deletion clears it while it removes tabs.
    uint8_t tabSelectEnabled = 1;
    // Bit 0: a document tab is being selected.
    int tabSelectFlags = 0;
    // While false the tab rows' change event does nothing.
    bool tabChangeEnabled = true;

    // ---- documents: change marks (documents/TQMVQEFormChangeMarks.cpp) ----
    // The status change that LMDDocChanged acts on.
    static constexpr unsigned int DocModifiedPropertyChanged = 0x1;
    // Null: the current document; without one they throw Exception.
    void setFileSaved(fileinfoclass* document);
    void setFileChanged(fileinfoclass* document);
    void setFileSaved(QTabBar* tabControl, long long index);
    void setFileChanged(QTabBar* tabControl, long long index);
    // 1 the current document is unmodified, 0 modified, -1 none.
    int setActiveFileChanged();
    // Shows the document's changed and read-only state in the status bar, with the bar's further
    // refresh flags; answers whether it is unmodified.
    bool showSavedState(const fileinfoclass* document, unsigned int refreshFlags);
    // Marks the document a pane view shows as edited since its last validation.
    void setDocChanged(QObject* view);
    void LMDDocChanged(KyEditDocument* document, unsigned int changes);
    // Flag 0x1: report only (1 when the document changed on disk); other modes answer 0 for now.
    int checkForFileTimeChange(unsigned int flags, unsigned int* io);
    void checkForFileTimeChange(int flags) override { checkForFileTimeChange(static_cast<unsigned int>(flags), nullptr); }

    // ---- documents: reopening at start (documents/TQMVQEFormReopen.cpp) ----
    static constexpr const char16_t* EditorKey = u"Software\\Brightfold\\Quillmark v4\\Editor";
    static constexpr const char16_t* ReopeningLastDocsValue = u"ReopeningLastDocs";
    // The request flags of each reopened document; above this many documents the hourglass shows.
    static constexpr unsigned int ReopenRequestFlags = 0x10748;
    static constexpr int ReopenHourglassAbove = 5;
    // The recent files' and folders' length, read and kept.
    static constexpr long long RecentListLimit = 15;
    // Reads the recent files and folders from the settings (the constructor's part of the lists).
    void readReopenLists();
    // The first stage's reopening of the last run's documents, with its crash guard.
    void reopenLastDocuments();
    // How reopening hands each request on (null: addNewFileTab). A seam for tests.
    static std::function<int(TQMVQEForm& form, AddNewFileTabArgsClass& request)> reopenOpener;

    // ---- documents: runs of many opens (documents/TQMVQEFormOpenRun.cpp) ----
    // While a run is open (runs nest), each open leaves what the whole window shows to the end of
    // the outermost run: the tab rows are hidden (a hidden row lays out once, when it shows again),
    // the caption is set once, the new documents' Open Documents rows are added and sorted once,
    // status messages wait for the event loop, and of the documents the opens would select, without
    // validating them, only the last is selected. A dialog shows the tab rows first. Reopening and
    // the start-up file list open through a run (KyOpenRunGuard).
    void beginOpenRun() override;
    void endOpenRun() override;
    bool inOpenRun() const { return openRun.depth > 0; }
    // In a run, hides the shown tab rows (before a tab is added); shows them again (before a dialog
    // or a validation; the next open hides them again).
    void hideOpenRunTabs();
    void showOpenRunTabs();
    // A tab made in a run is hidden unless selected (a row lays out its shown tabs alone, and it
    // lays out at every new tab) until the tabs are shown again: before a selection, a dialog, a
    // validation, a close and at the end of the run.
    void parkOpenRunTabs(fileinfoclass* document);
    void unparkOpenRunTabs();
    struct OpenRunState {
        int depth = 0;
        std::vector<QPointer<KyDocumentTabBar>> hiddenTabs;  // hidden rows take their tabs' sizes unchecked
        std::vector<std::pair<QPointer<QTabBar>, fileinfoclass*>> parkedTabs;
        std::vector<fileinfoclass*> newRows;  // documents whose Open Documents rows wait
        bool captionDue = false;
        bool statusHeldBefore = false;
        QTabBar* selectIn = nullptr;  // the selection that waits for the end
        fileinfoclass* select = nullptr;
        unsigned int selectFlags = 0;
    } openRun;
    void refreshAfterOpenRun(const OpenRunState& run);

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
    // modified; after Save As it keeps its former name); -7 the document has no tab there. A copy's
    // failure shows in the status bar only. The two suspension counters are raised for the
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

    // ---- documents: closing (documents/TQMVQEFormClose.cpp, TQMVQEFormOpenList.cpp) ----
    // Bits of closeFileTab's flags.
    static constexpr unsigned int CloseOfferCancel = 0x1;
    static constexpr unsigned int CloseWithoutAsking = 0x2;  // a modified document closes unsaved
    static constexpr unsigned int CloseNoStatus = 0x4;       // no "Closed" text
    static constexpr unsigned int CloseInLoop = 0x10;        // check-only selection, no re-selection
    static constexpr unsigned int CloseNoPreview = 0x20;     // the selections show no browser preview
    static constexpr unsigned int CloseNoRefill = 0x40;      // empty panes stay empty
    static constexpr unsigned int CloseQuiet = 0x1000;
    static constexpr unsigned int CloseNoActivate = 0x2000;  // the re-selection leaves the focus
    static constexpr unsigned int CloseSaveUnasked = 0x4000;
    static constexpr unsigned int CloseOfferSaveAll = 0x8000;  // "Save &All" and "Save N&one" too
    static constexpr unsigned int CloseAskOnly = 0x10000;      // ask and save; the document stays open
    // Results of closeFileTab beyond 0 closed, 1 cancelled, 2 shutting down.
    static constexpr int CloseSavedAll = 3;
    static constexpr int CloseSavedNone = 4;
    // Bits of closeAllFiles' flags (those the shut-down passes).
    static constexpr unsigned int CloseAllWithoutAsking = 0x2;
    static constexpr unsigned int CloseAllNoRefill = 0x8;
    static constexpr unsigned int CloseAllAskOnly = 0x10;

    // What closeFileTab hands its finishing step.
    class closeFileTabParmsClass {
    public:
        int tabIndex = -1;                   // the closed document's tab when it was the selected one
        unsigned int* closeFlags = nullptr;  // closeFileTab's flags
        unsigned int finishFlags = 0;        // selection flags of the re-selection
    };

    // Asks about a modified document (Save, Don't Save, Cancel as the flags offer) and closes it:
    // 0 closed (or asked only), 1 cancelled, 2 shutting down, 3 "Save &All", 4 "Save N&one", -1 no
    // tab control, -2 no document, -3 the save failed (the document stays), -7 not in the tab control.
    // Any answer but the five offered counts as Cancel. A null tab control is the current one.
    int closeFileTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags);
    // Deletes the tab and the record, selects the neighbour and reports "Closed "name".".
    void closeFileTab_Finish(QTabBar* tabControl, fileinfoclass* document, closeFileTabParmsClass& parms);
    // The document at index (negative: the selected tab) of the tab control (null: the current one).
    int closeFileTabWithIndex(QTabBar* tabControl, int index, unsigned int flags);
    // Closes the tab control's documents from the last tab to the first. Loop flags: 0x1 no refill,
    // 0x4 no questions, 0x10 ask only. 0 done, 1 cancelled, -3 a close failed, 2 shutting down.
    int closeAllTabFiles(QTabBar* tabControl, unsigned int loopFlags);
    // Every open document (both panes list the same): 0 handled, 1 cancelled, a save failed or an
    // exception (shown in red), 2 shutting down, -1 no tab records. The suspend counters are raised
    // throughout.
    int closeAllFiles(unsigned int flags) override;
    void FileCloseClick();
    void FileCloseAllClick();
    // Closes the validated documents without errors or warnings and reports the counts.
    void FileCloseCompleteClick();
    // How closing saves a document (null: saveFileTab(tab control, document, null, 0)). A seam for
    // tests of the save answers.
    static std::function<int(QTabBar* tabControl, fileinfoclass* document)> closeSaver;

    // The open-documents list for the next start: a StringArrayStore under LastOpenFilesKey of
    // HKEY_CURRENT_USER in its registry form ("NumberOfStrings", "Version", "FormatVersion",
    // "String0" ...), read and written with the count LastOpenFilesCount: the paths of the documents
    // with local files in the tab order of LMDTabControl1, int option LastOpenFilesCodePageOption
    // of an entry the code page when above 0. Only with the editor option to reopen them.
    static constexpr const char16_t* LastOpenFilesKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\LastOpenFiles";
    static constexpr long long LastOpenFilesCount = -2;
    static constexpr long long LastOpenFilesCodePageOption = 0;
    // Writes the list when it differs from the one last written; flag 0x2 keeps the settings key
    // open for further writes.
    void saveLastOpenFiles(unsigned int flags) override;
    std::unique_ptr<StringArrayStore> lastOpenFilesSaved;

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
    KyEditFeature& edit() { return *features.edit; }
    KySearchFeature& search() { return *features.search; }
    KyViewFeature& view() { return *features.view; }
    KyToolsFeature& tools() { return *features.tools; }
    KyValidateFeature& validate() { return *features.validate; }
    KyResultsFeature& results() { return *features.results; }

    // ---- KyFormFrame ----
    QMainWindow& mainWindow() override { return *this; }
    // The registry, not QWidget::actions().
    using KyFormParts::actions;
    bool shuttingDown() const override { return isShuttingDown(); }
    KyEditView* focusedEditView() const override;
    PointerArrayManagerT<fileinfoclass>& openDocuments() override { return *documentList; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    // Takes the window off every global that names it (link, lists, master document, QMVQEForm).
    void releaseRegistrations();
    // The menus, the features and their commands (TQMVQEFormActions.cpp).
    void buildActions();
    void registerFileCommands(KyFormCommands& commands);
    std::unique_ptr<KyFormCommands> formCommands;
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
