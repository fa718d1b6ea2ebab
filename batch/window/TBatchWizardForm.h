// TBatchWizardForm: the Batch Wizard's window inside the editor. One per editor process, made on
// first use for the main window (showBatchWizard, the maker qmv installs), hidden rather than
// closed, destroyed by the shut-down (destroyWindow) or when the main window goes. It is a window
// of its own, not a Qt child of the main window: it has its own task-bar entry, and disabling the
// main window during a run leaves it enabled.
//
// It is the window of the runs (KyBatchWizardWindow: the words shared with the job, the job slot,
// the progress hand-over), the core's Batch Wizard link (KyBatchWizardLink: the editor's commands,
// the shut-down), the target list's view (KyBatchTargetListView: a QTreeView over KyBatchTargetModel)
// and asks for files through the desktop's dialogs (KyBatchFileChoice). Its parts carry the form's names as object names (BatchWizardPageControl,
// TargetListView, LMDBatchProgressEdit, BatchProgressBar, ToolHTMLabel, BatchWizardStatusBar,
// WiardToolBar) and its commands are actions named after their menu items (FileStartProcessing ...).
//
// Files: TBatchWizardForm.cpp the frame (parts, menus, toolbar, captions, show, hide, close, the
// editor's entry points); TBatchWizardFormProgress.cpp the progress lines, the hand-over, the bars
// and the status bar; TBatchWizardFormRuns.cpp the start of a run, pause, resume, stop, the command
// state and the idle refresh; TBatchWizardFormTargets.cpp the target list view and the target
// commands (add, drop, delete, flags, properties, open, sort, column widths);
// TBatchWizardFormListOptions.cpp the three list-option pages; TBatchWizardFormListFiles.cpp the
// list file commands (new, open, save, close, recent lists, the last report, the options dialog).
//
// Threads: everything here runs on the user-interface thread. The job threads reach the window only
// through KyBatchWizardWindow's words and job slot and through calls they run on this thread; the
// window reads a job only through a reference it holds (job()), never after the control thread let
// go of it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "KyBatchTargetListView.h"
#include "KyBatchWizardLink.h"
#include "KyBatchWizardWindow.h"
#include "StringArrayStore.h"

class KyBatchProgressView;
class KyBatchTargetModel;
class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class TKyListEditorForm;
class TWizOptForm;
class TWizardPropertiesForm;

class TBatchWizardForm : public QMainWindow,
                         public KyBatchWizardWindow,
                         public KyBatchWizardLink,
                         public KyBatchTargetListView {
public:
    // The run's state word, not QWidget's window flags.
    using KyBatchWizardWindow::windowFlags;
    // windowFlags bits besides WindowProcessing.
    static constexpr uint32_t WindowListReopened = 0x4;
    static constexpr uint32_t WindowAutoScroll = 0x10;  // on at construction
    static constexpr uint32_t WindowNoFirstSteps = 0x20;
    static constexpr uint32_t WindowForceToolbar = 0x40;

    static constexpr const char16_t* CaptionBase = u"Batch Wizard - Quillmark Orvane";
    // Pages of KySelectTab.
    static constexpr int PageTargets = 1;
    static constexpr int PageProgress = 2;
    // updateCaption flags.
    static constexpr unsigned int CaptionNoFileName = 0x2;
    static constexpr unsigned int CaptionToConsole = 0x4;
    // updateStuff flags (StuffAll stands for the others together).
    static constexpr unsigned int StuffAll = 0x1;
    static constexpr unsigned int StuffWordWrap = 0x2;
    static constexpr unsigned int StuffToolbar = 0x8;
    // updateProgressBar(2) flags.
    static constexpr uint32_t BarZero = 0x1;
    static constexpr uint32_t BarAdd = 0x2;
    static constexpr uint32_t BarSet = 0x4;
    static constexpr uint32_t BarFull = 0x8;
    static constexpr uint32_t BarNoCaption = 0x10;
    static constexpr uint32_t BarCounts = 0x20;
    static constexpr uint32_t BarNoOverall = 0x40;
    static constexpr uint32_t BarReportPages = 0x80;
    // updateStatusBar flags (the first set one wins).
    static constexpr uint32_t StatusTargetCount = 0x1;
    static constexpr uint32_t StatusRunStarts = 0x2;
    static constexpr uint32_t StatusRunComplete = 0x4;
    static constexpr uint32_t StatusListSaved = 0x8;
    static constexpr uint32_t StatusAborting = 0x10;
    // goProcess flag: run over the given documents (KyBatchWizardLink::ProcessWithoutQuestion).
    static constexpr unsigned int ProcessDocuments = KyBatchWizardLink::ProcessWithoutQuestion;
    // updateListViewFromArray flags.
    static constexpr unsigned int ArrayRebuild = 0x1;
    static constexpr unsigned int ArrayResults = 0x2;
    // sortListView flag: a click on the column's header.
    static constexpr unsigned int SortColumnClick = 0x1;
    // OptionsValidatorEngineOptionsClick flag (else the engine's QXEOptions... flags): none.
    static constexpr unsigned int EngineOptionsPlain = 0x0;
    // WizardPopupShow modes and results.
    static constexpr unsigned int ShowNewTarget = 0x1;
    static constexpr unsigned int ShowNewURLTarget = 0x3;  // asks whether to follow its links first
    static constexpr int ShowDone = 0;
    static constexpr int ShowCancelled = 1;
    // WizardPopupAutoSizeClickAux flags.
    static constexpr unsigned int WidthsAutoSize = 0x1;
    static constexpr unsigned int WidthsAfterLoad = 0x2;
    static constexpr unsigned int WidthsRemember = 0x4;
    static constexpr unsigned int WidthsRestore = 0x8;
    static constexpr unsigned int WidthsMinimum = 0x10;
    // Dropping more files than this asks first.
    static constexpr int DropQuestionAbove = 1000;
    // updateOptions flags (0 fills the pages from the list options).
    static constexpr unsigned int OptionsToPages = 0x0;
    static constexpr unsigned int OptionsNew = 0x1;
    static constexpr unsigned int OptionsFromPages = 0x2;
    // openFileAux flags and results.
    static constexpr unsigned int OpenAsk = 0x1;
    static constexpr unsigned int OpenReopenLast = 0x2;
    static constexpr unsigned int OpenGiven = 0x4;
    static constexpr int OpenDone = 0;
    static constexpr int OpenNothing = 1;
    static constexpr int OpenFailed = -1;
    static constexpr int OpenAlreadyReopened = -2;
    static constexpr int OpenRunActive = -3;
    // saveList flags (BatchWizTargetClass::saveArray's).
    static constexpr unsigned int SaveAskWhenNoName = 0x5;
    static constexpr unsigned int SaveAlwaysAsk = 0x6;
    // The recent-lists menus show at most this many entries.
    static constexpr long long RecentListsShown = 15;
    static constexpr const char16_t* RecentListsKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\BatchWizard\\Reopen";
    // Options bits (BatchWizClass::flags40) of the list view.
    static constexpr int ProgressTimerMs = 750;
    static constexpr int SelectionRefreshMs = 750;

    explicit TBatchWizardForm(QWidget* owner);
    ~TBatchWizardForm() override;
    TBatchWizardForm(const TBatchWizardForm&) = delete;
    TBatchWizardForm& operator=(const TBatchWizardForm&) = delete;

    // The maker qmv installs (KySetBatchWizardMaker): makes the window once, shows and restores it.
    // BatchWizardForList: no first-steps dialog, the last list is not reopened.
    static KyBatchWizardLink* showBatchWizard(QWidget* owner, unsigned int flags);
    // The window, or null before its first use.
    static TBatchWizardForm* current();

    // ---- run state ----
    // Active: a job is held or a run is starting; running: both.
    bool runActive() const;
    bool runRunning() const;

    // ---- KyBatchWizardWindow ----
    batchwizclass2* listOptions() override;
    BatchWizTargetList* listTargets() override { return targets.get(); }
    int64_t editorConfiguration() override;
    void progress_DumpCache_SyncMe(BatchWizardJobClass& job) override;
    void openInEditor(const std::vector<std::u16string>& paths) override;
    void addProgressLine_stdout(const char16_t* text, unsigned int flags) override;
    void showRunOptions(const std::u16string& tool, int linkChecking) override;

    // ---- KyBatchWizardLink ----
    bool hasCurrentJob() const override { return job() != nullptr; }
    bool isRunning() const override { return windowFlags.load() & WindowProcessing; }
    StringArrayStore& waitingCommands() override { return pendingCommands; }
    bool hasTargetList() const override { return targets != nullptr; }
    bool isTargetListSaved() const override;
    void markTargetListChanged() override;
    void showWindow() override;
    int checkSaved() override;
    void FileExitClick() override { hide(); }
    void disableWindow() override { setEnabled(false); }
    void exiting() override;
    void saveRecentLists() override { writeRecentLists(); }
    void destroyWindow() override;
    void formStateStuff(unsigned int flags) override;
    void optionsWizardClick() override { OptionsWizardClick(nullptr); }
    void fileStartProcessingClick() override { FileStartProcessingClick(nullptr); }
    int openFileAux(const char16_t* file, int mode) override;
    int openFileAux(QObject* sender, const char16_t* file, unsigned int flags);
    void goProcess(QObject* sender, PointerArrayManagerT<fileinfoclass>* list, unsigned int flags) override;
    void noteLeftOut(const char16_t* text) override { leftOutNote = text ? text : u""; }
    void updateStatusBar2(const char16_t* text, unsigned int flags) override;
    // The line under the list: the tool with its validation mode and link checking (1 on, 0 off,
    // -1 not relevant).
    void showToolLine(const std::u16string& tool, int linkChecking);
    // Options > Offline Mode checked as the main window's engine flag is.
    void updateOfflineModeItem();

    // ---- KyBatchTargetListView (TBatchWizardFormTargets.cpp) ----
    void updateListView(BatchWizTargetClass& target, unsigned int mode) override;
    int imageIndex(const BatchWizTargetClass& target) override;
    void beginUpdate() override;
    void endUpdate() override;
    void autoSizeColumns() override { WizardPopupAutoSizeClickAux(WidthsAutoSize); }
    void sortListView() override { sortListView(-1, 0); }
    QWidget* dialogOwner() override { return this; }
    void updateOptions() override { updateOptions(OptionsFromPages); }
    // Rebuilds every row from the list and sorts once.
    void fillListView() { updateListViewFromArray(ArrayRebuild); }


    // ---- the target list and its commands (TBatchWizardFormTargets.cpp) ----
    void updateListViewFromArray(unsigned int flags);
    // Column -1 re-sorts with the current sort word.
    void sortListView(int column, unsigned int flags);
    void TargetListViewColumnClick(int column);
    void showSortIndicator();
    void TargetAddBtnClick(QObject* sender);
    void TargetAddFileClick();
    void TargetAddFolderClick();
    // A URL target: the editor's Open from the Web dialog when the main window is there, else an
    // address box.
    void TargetAddURLClick();
    bool askNewURLTarget(BatchWizTargetClass& target) override;
    // Dropped files and folders (OnDragDrop); a single ".lst" file is opened as a list.
    void addDroppedFiles(const QStringList& paths);
    // The paths of a drop: its URLs (local files as paths), else its text's lines.
    static QStringList droppedPaths(const QMimeData& data);
    void TargetDeleteClick();
    // The selection commands: the process flag, the I flag (folders only), the N flag.
    void WizardPopupProcessClick(bool on);
    void WizardPopupSetIFlagClick(bool on);
    void WizardPopupSetNFlagClick(bool on);
    void TargetAllProcessClick(bool on);
    // File targets open in editor tabs, URL targets through the editor's web download.
    void WizardPopupOpenInEditorClick();
    void WizardPopupPropertiesClick();
    int WizardPopupShow(QObject* sender, BatchWizTargetClass* target, unsigned int mode);
    void TargetListViewDblClick();
    void TargetSelectAllClick(QObject* sender);
    // The engine's validator options through the main window (nothing without one).
    void OptionsValidatorEngineOptionsClick(unsigned int engineFlags);
    void WizardPopupAutoSizeClickAux(unsigned int flags);
    // The selected targets in view order.
    std::vector<BatchWizTargetClass*> selectedTargets() const;
    // The list changed (Save is enabled, the caption shows it).
    void markListChanged();

    // ---- list options pages (TBatchWizardFormListOptions.cpp) ----
    void updateOptions(unsigned int flags);
    void editList(QLineEdit* edit, int mode, const char16_t* prompt);
    void CIAllButtonClick();
    void browseListFile(QLineEdit* edit);

    // ---- list files (TBatchWizardFormListFiles.cpp) ----
    void FileNewClick();
    void FileCloseClick() { FileNewClick(); }
    void FileOpenClick(QObject* sender) { openFileAux(sender, nullptr, OpenAsk); }
    void FileSaveClick() { saveList(SaveAskWhenNoName); }
    void FileSaveAsClick() { saveList(SaveAlwaysAsk); }
    // saveArray's result (0 saved).
    int saveList(unsigned int flags);
    void updateReopenMenu();
    void FileReopenClickKy(long long index);
    void FileRecentListsClear();
    void OptionsWizardClick(QObject* sender);
    // Makes the program's data folder when the report file is the default one inside it.
    void ensureReportFolder();
    void readRecentLists();
    void writeRecentLists();

    // ---- frame (TBatchWizardForm.cpp) ----
    void updateCaption(unsigned int flags);
    void updateCaption(const std::u16string& text, unsigned int flags);
    void updateStuff(unsigned int flags);
    // The list columns' minimum widths at dpi (-1: the window's).
    static std::array<int, 5> columnMinimumWidths(int dpi);
    void update_DPI(int dpi);
    void KySelectTab(int page);
    void FileReopenLastReportClick();
    bool closeAllowed();

    // ---- progress (TBatchWizardFormProgress.cpp) ----
    void addProgressLine2(const char16_t* text, uint32_t flags);
    void Progress_DumpTimer();
    void updateProgressBar(int32_t value, uint32_t flags);
    void updateProgressBar2(BatchWizardJobClass* job, int32_t value, int32_t count, int32_t total, uint32_t flags);
    void updateStatusBar(uint32_t flags);
    void updateStatusBarMain(const std::u16string& text);

    // ---- runs (TBatchWizardFormRuns.cpp) ----
    void goProcessWork(QObject* sender, PointerArrayManagerT<fileinfoclass>* documents, unsigned int flags);
    std::u16string leftOutNote;  // noteLeftOut's line, shown when the next run starts
    void FileStartProcessingClick(QObject* sender);
    void FilePauseProcessingClick();
    void FileStopProcessingClick();
    void enableForProcessing(bool on);
    void OnIdle();
    // The confirmation dialog's text for the current options.
    static std::u16string confirmJobText();

    // An action of the menus by its item name (FileStartProcessing ...), or null.
    QAction* action(const char* name) const;

    // ---- parts ----
    QTabWidget* BatchWizardPageControl = nullptr;
    QWidget* TargetSheet = nullptr;
    QWidget* BatchProgressSheet = nullptr;
    QTreeView* TargetListView = nullptr;
    KyBatchTargetModel* targetModel = nullptr;
    QMenu* WizardPopup = nullptr;
    QMenu* RecentListsPopupMenu = nullptr;
    QWidget* TargetOptionsSheet = nullptr;
    QWidget* ExclusionsSheet = nullptr;
    QWidget* AdvancedSheet = nullptr;
    // The list-option pages' edits, in the order of updateOptions.
    QLineEdit* HTMLReportFilenameEdit = nullptr;
    QLineEdit* HTMLReportScriptsEdit = nullptr;
    QLineEdit* HTMLReportCSSFilenameEdit = nullptr;
    QLineEdit* FunctionsFilenameEdit = nullptr;
    QLineEdit* BWOFilenameEdit = nullptr;
    QLineEdit* HTMLReportFooterFilenameEdit = nullptr;
    QLineEdit* VEOFilenameEdit = nullptr;
    QLineEdit* CITargetStringsEdit = nullptr;
    QLineEdit* ProcessOnlyTargetsEdit = nullptr;
    QLineEdit* CheckOnlyLinkStringsEdit = nullptr;
    QLineEdit* ExcludeStringsEdit = nullptr;
    QLineEdit* ExcludeLinkStringsEdit = nullptr;
    QCheckBox* DisableLinkMediaTypeChecking = nullptr;
    QCheckBox* IgnoreQueryStringsWhenFollowingLinks = nullptr;
    QCheckBox* DontCrawlNoFollow = nullptr;
    QCheckBox* DontCrawlRobotsNoFollow = nullptr;
    TWizOptForm* optionsDialog = nullptr;               // a child: goes with the window
    TWizardPropertiesForm* propertiesDialog = nullptr;  // a child: goes with the window
    TKyListEditorForm* listEditor = nullptr;            // a child: goes with the window
    std::vector<int> columnWidths;
    KyBatchProgressView* LMDBatchProgressEdit = nullptr;
    QProgressBar* BatchProgressBar = nullptr;
    QLabel* ToolHTMLabel = nullptr;
    QPushButton* ChangeToolButton = nullptr;
    QStatusBar* BatchWizardStatusBar = nullptr;
    QToolBar* WiardToolBar = nullptr;
    QToolButton* PlayBtn = nullptr;
    QToolButton* StopBtn = nullptr;
    QTimer progressTimer;

    // ---- fields ----
    std::u16string captionText;
    std::u16string progressCaption;
    StringArrayStore pendingCommands;
    int64_t linksChecked = 0;
    int64_t linksTotal = 0;
    uint64_t lastLinkQueryTick = 0;
    uint64_t lastSelectionRefreshTick = 0;
    bool wasProcessing = false;
    bool firstIdleDone = false;
    bool paused = false;  // the progress bar shows the paused state

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildParts();
    void buildMenus();
    void buildToolbar();
    void buildTargetCommands();
    void buildListOptionPages();
    void bindListFileCommands();
    // Enables every command of the editing state (false) or the processing state (true).
    void applyProcessingState(bool on, bool hasTargets, bool changed);

    QPointer<QWidget> owner;  // the editor's main window
    // The menu items by name: the idle refresh looks them up on every pass.
    std::unordered_map<std::string, QAction*> actionsByName;
    // The program's target array (the run-time state points to it while the window lives).
    std::unique_ptr<BatchWizTargetList> targets;
    QMetaObject::Connection idleConnection;
    bool listViewFilled = false;
    bool pagesFilling = false;  // the program sets the edits: no change of the list
    unsigned int appliedIdleState = ~0u;  // the inputs the idle refresh applied last
};
