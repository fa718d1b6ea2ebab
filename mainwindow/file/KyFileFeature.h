// KyFileFeature: the File commands and the documents' life in the main window: the open pipeline
// (addNewFileTab and its steps, downloads, runs of many opens), the recent lists and the reopening
// of the last run's documents, the change marks, saving, closing, and the list of open documents
// kept for the next start. The tab rows themselves are the window's (KyFormTabs).
//
// Files: KyFileFeature.cpp the commands and File > New; KyFileOpen.cpp the pipeline and its
// lookups, KyFileOpenChecks.cpp its checks before a document exists, KyFileOpenWeb.cpp its web side,
// KyFileOpenRun.cpp runs of many opens; KyFileReopen.cpp the recent lists and reopening;
// KyFileLastOpen.cpp the list of open documents for the next start; KyFileChangeMarks.cpp the
// change marks; KyFileChangeCheck.cpp the file-change check and KyFileWatch.h the watch that starts
// it; KyFileReload.cpp reloading; KyFileSave.cpp and KyFileSaveAll.cpp saving; KyFileClose.cpp
// closing; KyFileOpenCommands.cpp File > Open and dropped files; KyFilePaths.cpp which names
// name one file; KyFileRecent.cpp the recent lists and their menus; KyFileTemplates.cpp File > New
// from Template; KyOpenDocumentsWindow.h the Open Documents window's commands; KyShellPanels.h
// the two file-browser panels.
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KyCodePage.h"
#include "KyRecoveryCopies.h"
#include "KyFileWindow.h"
#include "KyFormContext.h"
#include "KyFormFeature.h"
#include "KyMainWindowShutdown.h"
#include "StringArrayStore.h"

class AddNewFileTabArgsClass;
class KyFileWatch;
class KyOpenDocumentsWindow;
class KyShellPanels;
class KyRecoveryWriter;
class QTimer;
class QAction;
class QMenu;
class KyDocumentTabBar;
class KyEditDocument;
class KySaveDialog;
class QObject;
class QTabBar;
class StrStore;
class TFileEncodingDlg;
class fileinfoclass;
class interfaceclass;
class prgconfigclass;
class volatileclass;
class fileinfoextraclass;
class tabinfoclass;

class KyFileFeature : public KyFormFeature {
public:
    KyFileFeature(KyFormContext context, KyFileWindow& window);
    ~KyFileFeature() override;
    void registerCommands(KyFormCommands& commands) override;

    // The program's settings records and run-time state (null without a program object): the
    // feature reaches the program object for them here only.
    static interfaceclass* ui();
    static prgconfigclass* options();
    static volatileclass* runtimeState();

    // File > New: an Untitled document.
    void FileNewClick(QObject* sender);

    // ---- the open pipeline (KyFileOpen.cpp) ----
    // The one way a document reaches a tab; the result codes of AddNewFileTabArgsClass's callers.
    int addNewFileTab(AddNewFileTabArgsClass& request);
    // -5 for an empty name; otherwise a default request for it.
    int addNewFileTab(const StrStore& name);
    int addNewFileTab(const char16_t* name);
    // A name from the command queue (optionValue 0x10): a default request for it.
    int addNewFileTab(const char16_t* file, unsigned int optionValue);
    // Adds an opened or saved file to the recent lists (the list half; menus come later).
    void updateAllReopenLists(const char16_t* path, int codePage, int flag);
    // A save records the code page it wrote in the file's recent entry, where it has one.
    void recordRecentCodePage(const char16_t* path, int codePage);
    uint8_t focusAfterOpen = 1;
    // The open document of that file (findOpenDocument); tabControl, when given, is cleared
    // and receives the active pane's tab row when one is found. Null while shutting down.
    fileinfoclass* getFileInfoClassForFileName(const StrStore& name, QTabBar** tabControl);
    // The browser-source document: flags 0 null; otherwise the open one, else null with flag 2,
    // else (flag 1) a new one.
    fileinfoclass* getFileInfoClassPtr(unsigned int flags);
    // Downloads origin's URL into a new file named after filename in the per-user temporary folder
    // and opens it when done. Flag 2 works on a copy; without it the download takes origin over. A
    // download that cannot start deletes the record it worked on.
    static constexpr unsigned int OpenUsingCopy = 0x2;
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
    // File > Open from the Web: the dialog, then the fetch of its request into a new tab.
    void FileOpenFromTheWebClick();
    // Starts a download through webFetcher, with the completion back to this window.
    int startDownload(fileinfoextraclass* origin);
    // The steps of the pipeline (KyFileOpen*.cpp); each that can end the request says so.
    bool addNewFileTab_CheckForTempFile(AddNewFileTabArgsClass& request);
    int addNewFileTab_HTTP(AddNewFileTabArgsClass& request);
    int addNewFileTab_FileAlreadyOpen(AddNewFileTabArgsClass& request, fileinfoclass* document, QTabBar* tabControl);
    bool addNewFileTab_CheckReadable(AddNewFileTabArgsClass& request);
    bool addNewFileTab_CheckFileType(AddNewFileTabArgsClass& request);
    // A save of this document that did not finish: its whole newer copy offered, stale ones removed.
    void addNewFileTab_CheckSaveLeftovers(AddNewFileTabArgsClass& request);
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

    // ---- change marks (KyFileChangeMarks.cpp) ----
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

    // ---- the file-change check (KyFileChangeCheck.cpp) ----
    // Check flags of checkForFileTimeChange.
    static constexpr unsigned int CheckReportOnly = 0x1;
    static constexpr unsigned int CheckOfferReloadAll = 0x2;
    static constexpr unsigned int CheckGoOnWithOthers = 0x4;   // also offers "Reload &All"
    static constexpr unsigned int CheckOfferCancel = 0x10;
    static constexpr unsigned int CheckOfferNoPrompts = 0x20;
    static constexpr unsigned int CheckAllDocuments = 0x40;    // also offers Cancel
    // The in-out word: in, reload or keep without asking; out, what was chosen and done.
    static constexpr unsigned int CheckIoReloadAll = 0x1;
    static constexpr unsigned int CheckIoKeep = 0x2;
    static constexpr unsigned int CheckIoCancelled = 0x4;
    static constexpr unsigned int CheckIoReloaded = 0x8;
    static constexpr unsigned int CheckIoNoPrompts = 0x10;
    // Results.
    static constexpr int CheckNothing = 0;
    static constexpr int CheckChanged = 1;
    static constexpr int CheckReloadedIt = 2;
    static constexpr int CheckShuttingDown = 3;
    // Above this many open documents only the current one is checked.
    static constexpr size_t CheckAllDocumentsLimit = 30;
    // Compares the current document (or, with the option, all) with its file on disk; a changed
    // one is reloaded, kept or asked about by the DocChangeAction option.
    int checkForFileTimeChange(unsigned int flags, unsigned int* io);
    // Starts and keeps the watch of the open documents' files (the idle pass calls it).
    void syncFileWatch();
    KyFileWatch* fileWatch() const { return watch.get(); }

    // ---- reloading (KyFileReload.cpp) ----
    static constexpr unsigned int ReloadOfferCancel = 0x1;
    static constexpr unsigned int ReloadValidateSelected = 0x8;   // the validation's run flag 8
    static constexpr int ReloadDone = 0;
    static constexpr int ReloadNoDocument = 1;
    static constexpr int ReloadImpossible = 2;
    static constexpr int ReloadDeclined = 3;
    static constexpr int ReloadCancelled = 4;
    static constexpr int ReloadFromBrowser = 5;
    // Flags of FileReloadAllWork.
    static constexpr unsigned int ReloadAllChangedOnly = 0x1;
    static constexpr unsigned int ReloadAllCountOneMore = 0x2;
    static constexpr unsigned int ReloadAllAskEach = 0x4;
    static constexpr unsigned int ReloadAllNoReselect = 0x8;
    int reloadFile(fileinfoclass* document, unsigned int flags);
    void FileReloadAllWork(unsigned int flags);
    void FileReloadClick();
    void FileReloadAllClick() { FileReloadAllWork(0); }

    // ---- open commands (KyFileOpenCommands.cpp) ----
    // Flags of FileOpenClickAuxEx.
    static constexpr unsigned int OpenAskEncoding = 0x1;
    static constexpr unsigned int OpenClearShiftTip = 0x2;
    static constexpr unsigned int OpenFromRecentList = 0x4;
    // sender: the item (FileOpenWithEncoding asks for the encoding, as Shift does).
    void FileOpenClick(QObject* sender);
    // folder: where the dialog starts; filename: the file it proposes; codepage: -1 detect.
    void FileOpenClickAuxEx(QObject* sender, const char16_t* folder, const char16_t* filename, codepage_t codepage,
                            unsigned int flags);
    // Files dropped on the window, in order (folders are skipped); past DropAskAbove the user is
    // asked first.
    static constexpr size_t DropAskAbove = 50;
    void OnDragDrop(const std::vector<std::u16string>& names);
    // The main window takes dropped files (registerCommands).
    void installDropTarget();
    // The open dialog's file type between uses (1-based); 0 until one is chosen: the web files.
    int openFilterIndex = 0;
    // While several files open at once (RefusalsTogether), the files the pipeline refuses, each
    // with its reason: said in one message at the end instead of one box each.
    std::vector<std::u16string>* refusedFiles = nullptr;
    class RefusalsTogether {
    public:
        RefusalsTogether(KyFileFeature& feature, bool several);
        ~RefusalsTogether();   // says what was refused
        RefusalsTogether(const RefusalsTogether&) = delete;
        RefusalsTogether& operator=(const RefusalsTogether&) = delete;

    private:
        KyFileFeature& feature;
        std::vector<std::u16string> names;
        bool installed = false;
    };
    // A file the pipeline does not open, with the reason: true when it went into refusedFiles, so
    // that the caller shows no box of its own.
    bool collectRefusal(const char16_t* name, const std::u16string& reason);
    // While set, saving tells about holding Shift to choose an encoding; choosing one clears it.
    static inline bool displayshiftencodingtip = true;

    // ---- which names name one file (KyFilePaths.cpp) ----
    // The same text (case counts), else both name one existing file (links followed), else the
    // same text once "." and ".." are taken out.
    static bool sameFile(const char16_t* a, const char16_t* b);
    // The open document whose file the name names, by text first, then through links.
    fileinfoclass* findOpenDocument(const StrStore& name);
    // Forgets what is known of the documents' files (their files were replaced).
    void forgetFileIdentities() { identities.clear(); }

    // ---- recent lists and their menus (KyFileRecent.cpp) ----
    // Rebuilds the recent-files items of the File menu and the Open button.
    void updateReopenMenu(StringArrayStore& list);
    void updateOpenFromFolderMenu();
    void updateSaveAsToFolderMenu();
    void FileReopenClickAW(QAction* sender);
    void FileReopenClearRecentFilesList();
    void FileReopenFromFolderClickAW(QAction* sender);
    void FileSaveToFolderClickAW(QAction* sender);
    void FileRecentFolderClearList();
    void MainFileSubmenuPopup();

    void CopyPathToClipboard(fileinfoclass* document);
    void openFileLocation(fileinfoclass* document);

    // ---- templates (KyFileTemplates.cpp) ----
    static constexpr int TemplateAllUsers = 0;
    static constexpr int TemplateCurrentUser = 1;
    static constexpr int TemplateMore = 2;
    static constexpr unsigned int TemplatesCurrentUser = 0x1;
    static constexpr unsigned int TemplatesMore = 0x2;
    void UpdateView_NewTemplates();
    void AddTemplatesToFileNewFromTemplate(QMenu* submenu, const std::vector<std::u16string>& names,
                                           unsigned int flags);
    // The template names of a folder: the ".txt" files without their extension, sorted without
    // regard to case.
    static std::vector<std::u16string> loadTemplateNames(const std::u16string& folder);
    void FileNewWithTemplate(QAction* sender);
    void FileNewTemplateRefresh();
    void FileNewTemplateQuickHelp();
    bool templatesBuilt = false;

    // ---- shell panels (KyShellPanels.h) ----
    KyShellPanels& shellPanels() { return *shells; }

    // ---- reopening at start (KyFileReopen.cpp) ----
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
    static std::function<int(KyFileFeature& file, AddNewFileTabArgsClass& request)> reopenOpener;

    // ---- runs of many opens (KyFileOpenRun.cpp) ----
    // While a run is open (runs nest), each open leaves what the whole window shows to the end of
    // the outermost run: the tab rows are hidden (a hidden row lays out once, when it shows again),
    // the caption is set once, the new documents' Open Documents rows are added and sorted once,
    // status messages wait for the event loop, and of the documents the opens would select, without
    // validating them, only the last is selected. A dialog shows the tab rows first. Reopening and
    // the start-up file list open through a run (KyOpenRunGuard).
    void beginOpenRun();
    void endOpenRun();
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

    // ---- saving (KyFileSave.cpp, KyFileSaveAll.cpp) ----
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
    // The window's one save dialog, made on first use; each user sets its title, filters and names.
    KySaveDialog* getSaveDialogEx();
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
    KySaveDialog* saveDialog = nullptr;           // owned by the window through Qt
    TFileEncodingDlg* fileEncodingDlg = nullptr;  // owned by the window through Qt

    // ---- closing (KyFileClose.cpp) ----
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
    // Bits of closeAllFiles' flags: those the shut-down passes.
    static constexpr unsigned int CloseAllWithoutAsking = KyMainWindowShutdown::CloseAllWithoutAsking;
    static constexpr unsigned int CloseAllNoRefill = KyMainWindowShutdown::CloseAllNoRefill;
    static constexpr unsigned int CloseAllAskOnly = KyMainWindowShutdown::CloseAllAskOnly;
    // Loop flags of closeAllTabFiles.
    static constexpr unsigned int CloseLoopNoRefill = 0x1;
    static constexpr unsigned int CloseLoopWithoutAsking = 0x4;
    static constexpr unsigned int CloseLoopAskOnly = 0x10;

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
    // Closes the tab control's documents from the last tab to the first (the CloseLoop flags).
    // 0 done, 1 cancelled, -3 a close failed, 2 shutting down.
    int closeAllTabFiles(QTabBar* tabControl, unsigned int loopFlags);
    // Every open document (both panes list the same): 0 handled, 1 cancelled, a save failed or an
    // exception (shown in red), 2 shutting down, -1 no tab records. The suspend counters are raised
    // throughout.
    int closeAllFiles(unsigned int flags);
    void FileCloseClick();
    void FileCloseAllClick();
    // Closes the validated documents without errors or warnings and reports the counts.
    void FileCloseCompleteClick();
    // How closing saves a document (null: saveFileTab(tab control, document, null, 0)). A seam for
    // tests of the save answers.
    static std::function<int(QTabBar* tabControl, fileinfoclass* document)> closeSaver;

    // ---- the open documents for the next start (KyFileLastOpen.cpp) ----
    // A StringArrayStore under LastOpenFilesKey of HKEY_CURRENT_USER in its registry form
    // ("NumberOfStrings", "Version", "FormatVersion", "String0" ...), read and written with the
    // count LastOpenFilesCount: the paths of the documents with local files in the tab order of
    // LMDTabControl1, int option LastOpenFilesCodePageOption of an entry the code page when above 0.
    // Only with the editor option to reopen them.
    static constexpr const char16_t* LastOpenFilesKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\LastOpenFiles";
    static constexpr long long LastOpenFilesCount = -2;
    static constexpr long long LastOpenFilesCodePageOption = 0;
    // saveLastOpenFiles' flag: the settings key stays open for further writes.
    static constexpr unsigned int LastOpenFilesKeepKeyOpen = 0x2;
    // Writes the list when it differs from the one last written.
    void saveLastOpenFiles(unsigned int flags);
    std::unique_ptr<StringArrayStore> lastOpenFilesSaved;

    // ---- recovery copies (KyFileRecovery.cpp) ----
    // The text of every changed document (Untitled ones too) is kept in a recovery copy in the
    // application-data folder's "Recovery" folder (KyRecoveryCopies.h): in the background, within
    // RecoveryTickMs of an edit (writeRecoveryCopiesInBackground, on the feature's timer), and at
    // once on a stop signal, which cannot ask whether to save (writeRecoveryCopies: the number
    // written). The documents and their files stay as they are.
    static constexpr int RecoveryTickMs = 5000;
    int writeRecoveryCopies();
    // Starts a copy of each changed document whose copy is behind: its text is taken a slice per
    // turn of the event loop (never all of a large text between two keys), then handed to the
    // writer's thread; the number started. A failed write says so once in the status bar, until
    // one succeeds again.
    int writeRecoveryCopiesInBackground();
    // Returns once the copies started are taken, written and their reports heard.
    void waitForRecoveryCopies();
    // At the start: each copy left by an editor that ended unsaved is offered (restore into its
    // document, discard, or keep for later). A restored copy replaces the text of its reopened file
    // (or of a new Untitled document) as one undoable edit, so that the document is changed and
    // unsaved: its file is never written unasked. The copy becomes the document's own.
    void offerRecoveryCopies();
    // The copies' folder; empty without an application-data folder.
    static std::u16string recoveryFolder();
    // A document's copy goes when it is saved or the user closes it. Not while a stop signal ends
    // the editor: its copies are what the next start offers.
    void discardRecoveryCopy(fileinfoclass* document);

private:
    // A copy being taken: the document, its slot, its text so far and the change count it is of.
    struct RecoveryCopyRun {
        std::weak_ptr<fileinfoclass*> live;
        std::shared_ptr<KyRecoveryCopies::Slot> slot;
        std::shared_ptr<KyRecoveryCopies::Snapshot> snapshot;
        uint64_t changes = 0;
    };
    // Bytes of a document's text copied on one turn of the event loop.
    static constexpr size_t RecoverySliceBytes = size_t{1} << 20;
    void copyRecoverySlice(const std::shared_ptr<RecoveryCopyRun>& run);
    void startRecoveryCopies();
    std::unique_ptr<KyRecoveryCopies::Session> recoverySession;
    std::unique_ptr<KyRecoveryWriter> recoveryWriter;
    QPointer<QTimer> recoveryTimer;
    bool recoveryFailureShown = false;
    int recoveryWritesPending = 0;

private:
    int saveFileTab_Normal(fileinfoclass* document);
    bool stoppedBySignal = false;   // the copies were written for a stop signal
    int saveFileTab_Copy(fileinfoclass* document);
    int saveFileTab_Dialog(QTabBar* tabControl, fileinfoclass* document, const char16_t* folder, unsigned int flags,
                           bool withEncoding);
    // The first tab control that shows the document (the current one first), or null.
    QTabBar* tabControlShowing(const fileinfoclass* document) const;
    void saveCurrentDocument(unsigned int flags);
    bool isShuttingDown() const { return context.frame.shuttingDown(); }

    // What is known of each open document's file: its path then and the file it named.
    struct FileIdentity {
        StrStore path;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        bool known = false;
    };
    bool identityOf(fileinfoclass* document, FileIdentity*& out);
    std::vector<std::pair<fileinfoclass*, FileIdentity>> identities;
    QMenu* recentMenu(const char16_t* name) const;
    void rebuildFolderMenu(QMenu* menu, bool save);
    bool clearListAsked(const char16_t* text);

    KyFormContext context;
    KyFileWindow& window;
    KyFormCommands* commands = nullptr;
    std::unique_ptr<KyFileWatch> watch;
    bool checkAsking = false;   // a check's question, or the reload it chose, is under way
    std::unique_ptr<KyOpenDocumentsWindow> openDocs;
    std::unique_ptr<KyShellPanels> shells;
};
