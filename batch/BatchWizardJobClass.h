// BatchWizardJobClass: one Batch Wizard run, and the target-adding step that the window's own list
// uses without a job.
//
// A run: the control thread (TBatchJobThread) makes the job with its window, runs the phases
// process_InitializePart1, process_InitializePart2, process_MainStart and process_Finalize, then its
// end steps, and releases the job once the engine work thread (TBatchJobThreadForDLLWork) has ended.
// The main phase feeds the work queue; the work thread takes one target at a time and runs the
// installed per-target step (KyBatchTargetStep.h). Progress lines and values are cached here and
// handed to the window in batches (BatchWizardJobProgress.cpp).
//
// Threads and locks: the phases, the passes and the back-pressure run on the control thread; the
// takes, the pause of the work thread and the per-target step on the work thread; setStopDLLProcessing
// and progress_AddLine on either (never on the user-interface thread). workQueueMutex guards the
// queue and its byte count; jobVarsMutex the job variables and every user-function call;
// progressMutex (timed) the progress cache and the pending values; the only nesting is jobVarsMutex
// before progressMutex, and a thread holding progressMutex takes no other lock of the job.
// controlWord (the window's), jobFlags and stateFlags change bit by bit with one atomic operation.
//
// addTarget request bits:
//   0x1 list-view refresh mode 1 instead of 9; 0x2 kind by probing (folder when one exists, else a
//   file); 0x4 data is a web origin (fileinfoextraclass, taken over); 0x8 file; 0x10 folder;
//   0x20 URL text; 0x40 with 0x10 include subfolders; 0x100 no window work; 0x200 apply the option
//   that sets the subfolder flag on added folders; 0x400 a box when the target exists; 0x800 with
//   0x4 the window's properties of the new target first (a cancel drops it); 0x1000 with 0x8, 0x10
//   or 0x20 no duplicate check.
// Two targets are duplicates when they sort equal (their texts equal exactly; URLs also agent,
// credentials and POST data). User-interface thread, or any thread with 0x100.
//
// Where the members are defined (the sections below name their files too):
//   BatchWizardJobStart.cpp        construction, the first two phases, the job variables and user
//                                  functions they need, the options, the small services
//   BatchWizardJobMain.cpp         the main phase, its passes, the move of followed targets
//   BatchWizardJobQueue.cpp        the work queue, the engine work thread, stop and pause
//   BatchWizardJobProcess.cpp      one target on the work thread (with BatchWizTargetClass's
//                                  go_Validate and go_Tool), page variables, run totals
//   BatchWizardJobEnd.cpp          the last phase and the end steps
//   BatchWizardJobClass.cpp        addTarget
//   BatchWizardJobTargets.cpp      the add rule, folder expansion, results back into the window's list
//   BatchWizardJobHooks.cpp        the hooks, the interpreter's host side, job variables on given
//                                  arrays
//   BatchWizardJobProgress.cpp     progress lines, the progress cache, the pending values
//   BatchWizardJobMessageText.cpp  message texts as HTML
//   BatchHttpClientPool.cpp        URL downloads: the client pool, the initiation pass, the waits
//                                  and aborts, a downloaded document handed to the engine
//   BatchHttpEvents.cpp            cookies and credentials of URL targets
//   BatchFollowLinks.cpp           following links, the master link list, what goes to the checker
//   BatchLinkCheck.cpp             the link-check phase
//   BatchLinkReport.cpp            a target's link table; BatchLinkReportMaster.cpp the master
//                                  link report
//   BatchReportFiles.cpp           report files and names, the report steps of the first phase
//   BatchReportPages.cpp           report pages and the compile driver
//   BatchReportFrame.cpp           the frame of every report file
//   BatchReportSummary.cpp         the grand totals and the summary
//   BatchReportFurther.cpp         which further reports are on, and where they are written
//   BatchReportByMessage.cpp       the by-message report
//   BatchReportDuplicates.cpp      the duplicate page titles and meta descriptions reports
//   BatchReportImportant.cpp       the important progress lines and their report
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BatchDocumentSnapshot.h"
#include "BatchLinkList.h"
#include "BatchMessageTableWriter.h"
#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "ErrorStore2.h"
#include "InterpreterW.h"
#include "KyDirectoryList.h"
#include "KyScriptClock.h"
#include "KyScriptHost.h"
#include "StrStore.h"
#include "StringArrayStore.h"
#include "VarStore.h"

class BatchHttpRun;
class BatchRobotsTxt;
struct BatchRobotsSite;
class FileStore;
class KyAuthStoreWithPath;
class KyBatchWizardWindow;
class KyHttpArrayClass;
class fileinfoextraclass;
class TBatchJobThread;
class TBatchJobThreadForDLLWork;
class fileinfoclass;

// One cached progress line.
class ProgressCacheClass {
public:
    StrStore text;
    uint32_t kind = 0;
    uint32_t flags = 0;
};

// Progress values waiting for the window (BatchWizardJobClass::progress_TakePending).
struct KyBatchPendingProgress {
    bool overall = false;
    uint32_t overallMode = 0;  // 1 reset, 2 add, 4 set, 8 full
    int32_t overallValue = 0;
    bool second = false;
    int32_t secondValue = 0, secondCount = 0, secondTotal = 0;
    uint32_t secondMode = 0;
    bool status = false;
    uint32_t statusValue = 0;
};

class BatchWizardJobClass : public KyScriptHost {
public:
    // A target's page title and meta description for the duplicate reports (each absent or owned).
    class PageVariableClass {
    public:
        std::unique_ptr<StrStore> metaDescription;
        std::unique_ptr<StrStore> pageTitle;
        BatchWizTargetClass* target = nullptr;  // not owned
    };

    static constexpr unsigned int AddRefreshMode1 = 0x1;
    static constexpr unsigned int AddNoWindow = 0x100;
    static constexpr unsigned int AddApplySubfolderOption = 0x200;
    static constexpr unsigned int AddShowExists = 0x400;
    static constexpr unsigned int AddAskProperties = 0x800;
    static constexpr unsigned int AddNoDuplicateCheck = 0x1000;

    // runFlags bits.
    static constexpr uint32_t RunDocuments = 0x1;
    // jobFlags bits.
    static constexpr uint32_t JobLinksHandedToChecker = 0x1;
    static constexpr uint32_t JobRetryDownload = 0x2;
    static constexpr uint32_t JobMainPhase = 0x4;
    static constexpr uint32_t JobStopWork = 0x8;
    static constexpr uint32_t JobQueueEmpty = 0x10;
    static constexpr uint32_t JobWorkPaused = 0x20;
    static constexpr uint32_t JobCompilingReports = 0x40;
    // The run's end steps have begun (its reports are written): a stop asked now comes too late.
    static constexpr uint32_t JobEnding = 0x80;
    // stateFlags bits.
    static constexpr uint32_t StateExternalStyleSheet = 0x1;
    static constexpr uint32_t StateAllCaseInsensitive = 0x2;
    static constexpr uint32_t StateNoneCaseInsensitive = 0x4;
    static constexpr uint32_t StateAbortLineGiven = 0x10;
    // Target flags2 bit: the target has entered the work queue (never cleared in a run).
    static constexpr uint32_t Flag2Queued = 0x20;

    // Progress kinds and line flags: KyScriptHost's (KindAlways, LineError ...).
    static constexpr uint32_t DebugLogMask = LineError | LineAbort | LineImportant | LineUserFunction | LineDebugLog;
    // Modes of the overall progress bar (progress_SetOverall).
    static constexpr uint32_t OverallReset = 0x1;
    static constexpr uint32_t OverallAdd = 0x2;
    static constexpr uint32_t OverallSet = 0x4;
    static constexpr uint32_t OverallFull = 0x8;   // set to 100
    static constexpr int HandOverCount = 30;
    static constexpr const char16_t* AbortLine = u"*** Processing aborted due to problem or by user request. ***";

    // Back-pressure limits of the work queue.
    static constexpr uint64_t QueueByteLimit = 25000000;
    static constexpr int32_t QueueCountLimit = 300;
    static constexpr int32_t QueueCountResume = 275;
    static constexpr int32_t QueueCountRelaxed = 100;  // no break at or below

    // Builds an empty job bound to the window (its controlWord and list) and to the editor's engine
    // configuration (-1: none).
    BatchWizardJobClass(KyBatchWizardWindow& window, int64_t editorConfiguration);
    ~BatchWizardJobClass() override;
    BatchWizardJobClass(const BatchWizardJobClass&) = delete;
    BatchWizardJobClass& operator=(const BatchWizardJobClass&) = delete;

    // Makes a target from data and inserts it at its sorted place; the new target, or null when
    // nothing was added (no list or data, a duplicate, a kind it cannot make). A target without a
    // kind bit is returned without being inserted (the caller owns it).
    static BatchWizTargetClass* addTarget(BatchWizardJobClass* job, BatchWizTargetList* list, const void* data,
                                          unsigned int flags);

    // ---- phases (BatchWizardJobStart.cpp, BatchWizardJobMain.cpp) ----
    // documents: the editor documents of a document run, else null. Returns controlWord.
    uint32_t process_InitializePart1(const BatchDocumentSnapshots* documents, uint32_t runFlags);
    // The temporary list of a run over open documents: one target per document, in their order.
    void makeDocumentList(const BatchDocumentSnapshots* documents);
    void process_InitializePart2(uint32_t runFlags);
    // The passes that feed the work queue, with the work thread started and awaited.
    void process_MainStart();
    // One pass over targets; false when the passes must end (control thread).
    bool process_Pass();
    void process_Finalize(uint32_t runFlags);
    void process_AfterProcessingComplete();
    void process_AfterProcessingComplete2();

    // ---- small services (BatchWizardJobStart.cpp) ----
    // 1 exclude, 2 case-insensitive, 3 exclude-link, 4 check-only-link, 5 process-only strings.
    void setString(int which, const char16_t* text);
    bool isTargetCI(const StrStore& target) const;
    bool isLowMem() const { return false; }
    // The memory message once per run; every call stops the work thread and empties its queue.
    void MemoryLimitReached();
    // Writes a report file (WriteFileAppend: appends). A failure gives an error line.
    static constexpr uint32_t WriteFileAppend = 0x1;
    void writeFileStore_Work(const StrStore& name, FileStore* store, uint32_t flags);
    // The console interval (job variable stdout_interval; 0 when it does not exist), advancing
    // nextStdoutCount past count when count has reached it. User-interface thread.
    int64_t update_stdout_next_interval(uint64_t count);

    // ---- work queue and threads (BatchWizardJobQueue.cpp) ----
    void startDLLWorkThread();
    bool process_ReadyForDLLPreCheck(BatchWizTargetClass* target);
    void process_ReadyForDLL(BatchWizTargetClass* target, bool slowDown);
    BatchWizTargetClass* getTargetReadyForDLLProcessing();
    // The next waiting target without waiting: null when none waits or a pause or stop is asked.
    // The work thread takes the next targets with it while the engine still works on earlier ones.
    BatchWizTargetClass* getTargetReadyIfWaiting();
    // The run's engine jobs run ahead of the work thread (BatchEngineRunAhead): a validation of
    // files with the engine's step.
    bool runsEngineAhead() const;
    uint64_t getNumTargetsReadyForDLLProcessing_CS();
    void setStopDLLProcessing();
    void checkForPause_Pause();
    void Pause_DLLThread();
    void slowDownControlThread();
    // Runs the calling thread's waiting events (the HTTP clients' events on the control thread).
    static void drainMessages();
    // Ends the work thread and waits until it has let go of the job (every way out of a run).
    void stopAndAwaitWorkThread();
    // The window asked the run to stop (its Stop).
    bool stopRequested() const;
    // The work thread's step for one target: the installed KyBatchTargetStep (by default
    // process_SingleTarget).
    void runTargetStep(BatchWizTargetClass& target);
    // Bytes of a target's downloaded document waiting for the engine (0 without a download).
    static uint64_t downloadSize(const BatchWizTargetClass& target);

    // ---- processing one target (BatchWizardJobProcess.cpp; work thread) ----
    // Applies the run's tool through the engine, writes the problem and timing lines and adds the
    // target's counts to the run totals. Exceptions of the tool are reported here.
    // With run, the target's engine job was set up and run ahead (BatchEngineRunAhead).
    void process_SingleTarget(BatchWizTargetClass* target, const BatchEngineRun* run = nullptr);
    // "*** A problem occurred processing the target ..." with the target's error details.
    void progress_AddProblemLine(BatchWizTargetClass& target);
    // The lines of a message table that failed on the table writer, as the target's step gives
    // them for a failure while it reads the results; work thread.
    void process_TableFailed(BatchWizTargetClass& target, BatchMessageTableWriter::Failure failure,
                             const std::u16string& message);
    // A new record with both texts absent, appended to pageVariables.
    PageVariableClass* addPageVariableClass(BatchWizTargetClass* target);
    // The engine configuration of the run's engine jobs: the run's own, else the editor's.
    int64_t runConfiguration() const { return configHandle >= 0 ? configHandle : editorConfigHandle; }

    // ---- end of a run (BatchWizardJobEnd.cpp; control thread) ----
    // Clears the process flag of the window's targets that were checked clean; on the window's
    // thread.
    void setProcessFlag();

    // ---- URL downloads (BatchHttpClientPool.cpp, BatchHttpEvents.cpp); control thread, except
    // http_SetJobSource (the thread that sets a target's engine job up) ----
    class initiateHTTPDownloads_ArgsClass;
    KyHttpArrayClass* getAvailableHttpCli(int32_t limit);
    void initiateHTTPDownloads_GetHttpCli(initiateHTTPDownloads_ArgsClass& args);
    void initiateHTTPDownloads_Https(initiateHTTPDownloads_ArgsClass& args);
    // Whether the site's robots.txt lets the run download a followed target (asking for the file
    // first); an excluded target is marked failed with the rule that excludes it.
    static constexpr int RobotsAllowed = 0, RobotsPending = 1, RobotsExcluded = 2;
    int robotsVerdict(BatchWizTargetClass& target);
    // A site's robots.txt (by origin), asked for with agent when the run has not asked yet.
    BatchRobotsSite& robotsSite(const std::u16string& origin, const StrStore& agent);
    // Whether a link of a downloaded page may be asked for, by the robots.txt files come so far
    // (any thread): RobotsPending when its site's file has not come; an excluded link is marked.
    int robotsLinkVerdict(BatchLinkRecord& link);
    // The links held for their sites' robots.txt: asked for, then handed to the checker or marked
    // excluded (the link-check phase, once the work thread has ended).
    void robotsResolveHeldLinks();
    static void markRobotsExcluded(BatchLinkRecord& link, const std::string& rule);
    void initiateHTTPDownloads();
    void waitForHTTPDownloads_Work();
    // AbortHttpCli modes.
    static constexpr unsigned int AbortTimedOut = 0x1;
    static constexpr unsigned int AbortAll = 0x2;
    void AbortHttpCli(unsigned int mode);
    int32_t activeHttpRequests() const;
    // The Cookie header of the record's current location (the engine's store, onCookieSending).
    std::string HttpCli_SetCookies(KyHttpArrayClass& record, BatchWizTargetClass* target);
    void addUsernamePasswordPath(BatchWizTargetClass* target);
    void addUsernamePasswordPath(const char16_t* userName, const char16_t* password, BatchWizTargetClass* target);
    void setUsernameAndPassword(fileinfoextraclass* origin, BatchWizTargetClass* target);
    const KyAuthStoreWithPath* getAuthInfoForLink(const StrStore& link);
    // Aborts every request, unbinds the clients from their targets and frees them (control thread,
    // before the job goes, whichever way the run ends).
    void releaseHttpClients();
    // A downloaded target's document as the memory source of its engine job; false without one.
    bool http_SetJobSource(BatchWizTargetClass& target, int64_t handle);
    // A downloaded document that holds a NUL byte (which no text passes) as a file source: the
    // engine reads its bytes as it reads a file target's; false when it cannot be written.
    bool http_SetFileSource(BatchWizTargetClass& target, int64_t handle, const std::string& bytes);
    // maxconcurrentrequests, at least 1.
    int32_t maxConcurrentRequests() const;
    // The report's style sheet: the external CSS file copied beside the report as {base}.css, or
    // the internal one (BatchReportFiles.cpp).
    void process_InitializePart1_StyleSheet();
    // Expands the folder targets of targets into file and sub-folder targets (control thread;
    // BatchWizardJobTargets.cpp).
    void expandDirectories();
    // Moves the targets found by following links into targets (anotherPass is set when any were
    // waiting); true when any were waiting (BatchWizardJobMain.cpp).
    bool process_MoveFollowedLinksToMainArray();
    // Runs on the control thread each time the move above looks at the targets found by following
    // links (found: how many), under followedTargetsMutex and before it looks for a stop: a stop
    // requested there leaves them all found and not reached. Every run reaches it, unlike a wait,
    // which a loaded machine may skip; tests stop runs there. None by default; empty removes it.
    using FollowedMoveSeam = std::function<void(BatchWizardJobClass& job, size_t found)>;
    static void setFollowedMoveSeam(FollowedMoveSeam seam);
    // ---- links (BatchFollowLinks.cpp, BatchLinkCheck.cpp) ----
    // The link-check phase after the passes: waits for the checker, then reads its results into
    // the master link list and every target's counts (control thread).
    void ProcessArrayLinkCheck();
    // Starts the checker unless it was started less than a minute ago (force: regardless).
    void go_LinkCheckAux(bool force);
    // Merges the target's links into the master link list (work thread).
    void MergeLinkArrayWithMaster(BatchWizTargetClass* target);
    // Whether the link goes to the checker (check-only and exclude patterns, onLinkCanLinkCheck);
    // marks it so.
    bool canLinkCheck(BatchLinkRecord& link);
    // The target's links after its results were read: built, followed, merged and handed to the
    // checker as the run asks (work thread).
    void process_TargetLinks(BatchWizTargetClass& target, int64_t results);
    // What the page's relative links are made absolute against: its base element's address (a
    // relative one resolved against the page's own address), else the page's address.
    static StrStore baseForLinks(int64_t results, const StrStore& address);
    // A downloaded page's address (its final one, without its fragment): true when no other target
    // of the run has it, which it then keeps; false when the page is another target's.
    bool claimPageAddress(const BatchWizTargetClass& target, const StrStore& address);
    // Whether a page of the run was validated at that address (a redirect's end).
    bool isClaimedPageAddress(const StrStore& address);
    // The page's robots meta (in its results) says "nofollow" or "none".
    static bool robotsSayNoFollow(int64_t results);
    // An Untitled document's relative links: listed as not checked with the reason, never checked.
    static constexpr const char16_t* UnresolvedLinkReason =
        u"A relative link of an Untitled document cannot be checked: the document has no file to resolve it against.";
    void markUnresolvedLinks(BatchWizTargetClass& target);
    // A link that timed out in the checker says which time limit it hit (link-check phase, control
    // thread).
    void linkCheck_NoteTimeLimit(BatchLinkRecord& link);
    // Link checking is on for the run (a snapshot of _JOB linkcheck taken when the main phase
    // decided it; the window reads this, never the variable).
    std::atomic<bool> linkCheckOn{false};
    // A target of the run follows links (the run's list grows while it runs).
    bool followsLinks = false;
    // How many targets wait in followedTargets, for the window (which must not touch the list
    // while the work thread adds to it).
    std::atomic<uint64_t> followedCount{0};
    std::unique_ptr<BatchMasterLinks> masterLinks;
    // The master link report's rows ("status\r\nlink\r\npage\r\ncount"), made at the end of the
    // main phase when link checking and the report are on.
    struct MasterLinkReportData {
        std::unique_ptr<FileStore> badLinkRows, warningLinkRows;
        int64_t badLinkOccurrences = 0, warningLinkOccurrences = 0;
        std::unordered_set<std::u16string> badRowsSeen, warningRowsSeen;
    };
    // The extra attributes of the link reports' links: report variable link_extra_atts, else the
    // options' new-tab choice.
    StrStore linkExtraAtts();
    std::unique_ptr<MasterLinkReportData> masterLinkReportData;
    int64_t badLinkTotal = 0, docsWithBadLinks = 0;
    // stateFlags bit: the link checker was started in this run.
    static constexpr uint32_t StateLinkCheckerStarted = 0x40;
    // stateFlags bit: the link-check phase read the checker's answers (all of them, or those it had
    // when the run was stopped).
    static constexpr uint32_t StateLinksRead = 0x80;
    // stateFlags bit: what the link checker said of the configuration at its start was shown (once
    // a run, however often the checker is started again).
    static constexpr uint32_t StateLinkCheckerNotesShown = 0x100;
    // Link checking was on but the run ended before its link-check phase read any answer.
    bool linksUnchecked();
    // The target has links the link-check phase asks about.
    static bool hasCheckableLinks(const BatchWizTargetClass& target);
    // Some of the target's links were asked about and got no answer (the run was stopped first), or
    // none was read at all: its links cannot be called good.
    bool linksOpen(const BatchWizTargetClass& target);
    // A good or warning link whose answer's media type is not what its kind asks for (an image
    // answered with a page) becomes bad, with why.
    static void linkCheck_MediaType(BatchLinkRecord& link);
    // The master link report (BatchLinkReportMaster.cpp).
    void reports_CompileMasterLinkReport_HTML();
    // The summary's "Other Reports" list of the further reports this run writes.
    static constexpr uint32_t MasterRowsBad = 1;
    static constexpr uint32_t MasterRowsWarning = 2;
    void reports_CompileMasterLinkReport_Aux_Work(uint32_t kind, uint32_t html);
    static constexpr size_t MasterRowsPerChunk = 200;

    // ---- reports (BatchReportFiles.cpp, BatchReportPages.cpp, BatchReportFrame.cpp,
    // BatchReportSummary.cpp); control thread, except assignReportPage (the thread that prepares a
    // target's section) ----
    // Report pages: 1 .. reportNumPages - 1 the target pages, and these.
    static constexpr int64_t PageSummary = 0;
    static constexpr int64_t PageOneFile = -1;
    static constexpr int64_t PageMasterLinks = -2;
    static constexpr int64_t PageImportantMessages = -3;
    static constexpr int64_t PageDupTitles = -4;
    static constexpr int64_t PageDupDescriptions = -5;
    static constexpr int64_t PageByMessage = -6;
    // A target's reportPage while its page waits to be numbered in list order.
    static constexpr int64_t PageWaiting = INT64_MIN;
    // Settles the report file name at the start of a run (stops the run when it cannot be written).
    void process_InitializePart1_ReportFilename();
    bool process_InitializePart1_CheckReportFile(const StrStore& name);
    void setReportFilename(const StrStore& name);
    // Mode 1 deletes the earlier report's files that this program wrote and this run did not
    // write (reportFilesWritten); a run calls it once its new report is in place.
    void process_InitializePart1_DeleteOldReportFiles_Work(const StrStore& name, uint32_t mode);
    // Whether the full path is a name of this report's files: {base}.{ext}, {base}-{n}.{ext}, the
    // further reports' {base}{suffix}.{ext}, and with styleSheet the style sheet copy {base}.css.
    bool isReportFileName(const std::u16string& full, bool styleSheet) const;
    // The files a report would replace that this program did not write: the report file and the
    // existing files of its pages' names, each not empty and without the mark every report page
    // carries.
    std::vector<std::u16string> reports_FilesNotOurs();
    // Asks before the report replaces those files (a task dialog; its default, taken when no one
    // can answer, is No). True to replace them.
    bool reports_ConfirmReplacing(const std::vector<std::u16string>& files);
    void process_InitializePart1_GetFooter();
    // Gives the target a page when it has none (takes reportMutex).
    void assignReportPage(BatchWizTargetClass& target);
    // A page's file name; withExt 1 appends the extension.
    static constexpr uint32_t PageNameOnly = 0x1;
    static constexpr uint32_t PageDeletionPattern = 0x2;
    static constexpr uint32_t PageOneFileAnchors = 0x4;   // anchors of a one-file report
    StrStore& getReportPage_Work(StrStore& out, int64_t page, uint32_t withExt, uint32_t flags);
    std::vector<BatchWizTargetClass*> getTargetsForPage(int64_t page);
    int64_t updateNumpages();
    // Target sections per page (the option, at least 1).
    int64_t reportsPerPage() const;
    void reports_Compile_All();
    void reports_Compile2_All();
    // Pages written while the run goes on. In a validation run over files, a full page (and the last
    // one, once the reports the run expects are all there) is written as soon as its last section
    // is, with the page count the run expects; the end writes it again only when its navigation bar
    // or its targets come out otherwise (the run had fewer reports than expected, or more).
    // reports_PlanEarlyPages (control thread, before the work thread starts) decides whether the
    // run does so; reports_TargetDone (work thread, after each target) hands a page that became
    // full to the table writer, whose thread writes it (reports_CompileEarly).
    void reports_PlanEarlyPages();
    void reports_TargetDone(const BatchWizTargetClass& target);
    void reports_CompileEarly(int64_t page, int64_t pages);
    // The end's compile of a page written early: true when the page stands as written (its
    // targets are counted).
    bool reports_KeepEarlyPage(int64_t page);
    // A run that ends without a report drops the pages it wrote early, before they were put in
    // place (the end of a run that failed before its report does so too).
    void reports_DropEarlyPages();
    // Numbers the report pages in the order of the temporary list, whatever order the targets were
    // done in (control thread, once the work thread has ended).
    void reports_OrderPages();
    bool shouldAddReport(const BatchWizTargetClass* target) const;
    void reports_OpenReport();
    // The further reports of this run (BatchReportFurther.cpp): whether the report of a page -2 ..
    // -6 is on, how many are, the body of a further report's own file, and the order in which a
    // multiple page report (before and after its target pages) and a one-file report write them.
    bool reports_FurtherOn(int64_t page);
    int64_t reports_FurtherCount();
    void reports_CompileFurther(int64_t page);
    void reports_Compile_PreMainLoop();
    void reports_Compile_PostMainLoop();
    void reports_CompileFurther_OneFile();
    // The summary's list of the further reports of the run, when any is on.
    void reports_CompileOtherReports(FileStore& lines);
    // The summary's SEO section of a run that downloads, with the SEO group on: the pages that
    // answered a 4xx or 5xx status.
    void reports_CompileErrorStatusPages(FileStore& lines);
    // A target's section link from the page being written: "#" and its id, with its page's file
    // name in front when the section is in another file.
    StrStore& reports_TargetLink(StrStore& out, const BatchWizTargetClass& target);

    // ---- important messages (BatchReportImportant.cpp) ----
    // The progress lines the window marked important, in the order it showed them. The window adds
    // under lock, waiting at most ImportantWaitMs (a line it cannot add then is not kept); the
    // control thread reads under it. Nobody holds lock while handing progress to the window.
    class ipmclass {
    public:
        StringArrayStore lines;
        uint64_t errorCount = 0;  // how many of lines are error lines (importantErrorCount)
        std::timed_mutex lock;
    };
    static constexpr int ImportantWaitMs = 250;
    // The window's copy of a line it shows: kept when flags have LineImportant or LineError and
    // not LineNotImportant; an error line is counted. User-interface thread.
    void progress_KeepImportantLine(const char16_t* text, uint32_t flags);
    // A copy of the important lines and their error count, once the waiting progress lines have
    // reached the window (so that none is missing). Control thread.
    std::vector<std::u16string> importantLines(uint64_t* errors);
    // The end-of-run repeat of the important lines in the progress view.
    void progress_OutputImportantMessages();
    void reports_CompileImportantMessages_HTML();

    // ---- the by-message report (BatchReportByMessage.cpp) ----
    // One distinct error or warning with the documents that got it (at most ByMsgTargetLimit listed,
    // the rest counted once each).
    class ByMsgClass {
    public:
        ByMsgClass(BatchWizardJobClass* owner, int32_t id, int32_t messageType, const char16_t* messageText)
            : type(messageType), msgId(id), text(messageText ? messageText : u""), job(owner)
        {}
        int32_t type;   // 1 error, 2 warning
        int32_t msgId;  // negative: none
        StrStore text;  // as first met
        PointerArrayManagerT<BatchWizTargetClass> targets{false};
        BatchWizardJobClass* job;
        BatchWizTargetClass* lastCountedTarget = nullptr;
        int64_t overflowCount = 0;
    };
    static constexpr size_t ByMsgTargetLimit = 100;
    // The groups in the order they were first met. Filled by the thread that writes the targets'
    // message tables, one table at a time; read by the report once that has ended.
    class ByMsgDataClass {
    public:
        explicit ByMsgDataClass(BatchWizardJobClass* owner) : job(owner) {}
        // The first group with msgId (when 0 or more), or with type and exactly text (when given);
        // else a new group appended.
        ByMsgClass* getMsg(int32_t msgId, int32_t type, const char16_t* text);
        // Adds target to the group of the message.
        void addTarget(BatchWizTargetClass& target, int32_t msgId, int32_t type, const char16_t* text);
        PointerArrayManagerT<ByMsgClass> groups{true};
        BatchWizardJobClass* job;
    };
    class CompileByMsgArgsClass {
    public:
        uint32_t kind = 1;       // 1 errors, 2 warnings
        uint32_t textFlags = 0;  // getMessageText_HTML flags
        FileStore* lines = nullptr;
    };
    void reports_CompileByMsg();
    // Writes the groups of args.kind; the number written.
    uint64_t reports_CompileByMsg_Aux(CompileByMsgArgsClass& args);
    uint64_t byMsgGroupCount() const;

    // ---- duplicate page titles and meta descriptions (BatchReportDuplicates.cpp) ----
    static constexpr uint32_t DupTitles = 1;
    static constexpr uint32_t DupDescriptions = 2;
    void reports_CompileDup_Work(uint32_t mode);
    // Keeps one page record per target.
    void reports_CompileDup_RemoveDupTargets();
    // Writes the group of count records from start of the sorted records.
    void reports_CompileDup_Aux(uint32_t mode, FileStore& lines, uint64_t start, uint64_t count);
    // The page frame.
    void reports_Compile2_Prepare();
    void reports_Compile_GetReportHead_HTML(StrStore& out);
    void reports_CompileNavBar_HTML(StrStore& out, int64_t page);
    // links: 1 master link report, 2 important messages, 4 by-message report.
    void report_AddFooter_HTML(FileStore& store, uint32_t links);
    void reports_Compile_GetReportFoot_HTML();
    const StrStore& getHTMLReportScripts_HTML_Aux();
    // The listed documents with a warning link and no bad one (no link table of their own unless
    // every document gets one).
    long long documentsWithWarningLinksOnly();
    void report_CompileGrandTotal_HTML(StrStore& out, int64_t page);
    void reports_CompileSummary_HTML();
    // The summary's list of the targets that could not be processed, each with its reason.
    void reports_CompileFailedTargets(FileStore& lines);
    // Writes the page's out to its file: WriteCreate starts the file, WriteAppend adds to it,
    // WriteFinish adds the rest and puts the file in place (through the page's committer, when it
    // has one); a failure gives the error line.
    static constexpr int WriteCreate = 0;
    static constexpr int WriteAppend = 1;
    static constexpr int WriteFinish = 2;
    void reports_WriteOut(int step);
    // "*** Error writing report file ..." with the reason.
    void reports_WriteError(const StrStore& fileName, const StrStore& error);
    // Link checking is on (_JOB linkcheck true; takes jobVarsMutex).
    bool linkChecking();

    // ---- progress (BatchWizardJobProgress.cpp) ----
    void progress_AddLine(uint32_t kind, const char16_t* text, uint32_t flags);
    void progress_AddLine(int kind, const StrStore& text, unsigned flags) override
    {
        progress_AddLine(static_cast<uint32_t>(kind), text.c_str(), flags);
    }
    bool displayProgressLineVerbosity(uint32_t kind) const;
    bool displayProgressLineVerbosity(int kind) const override
    {
        return displayProgressLineVerbosity(static_cast<uint32_t>(kind));
    }
    // The abort line, once per run.
    void progress_AddAbortLine();
    // Hands the cache to the window now; lock: take progressMutex around it.
    void progress_DumpCacheAux2(bool lock);
    void printError_InUserFunction(const char16_t* name, const ErrorStore2* error);
    // "{number}: {message}" (kind 1, flags 0x83): an exception a step caught.
    void progress_AddExceptionLine(int number, const std::u16string& message);
    // Pending values; each is dropped when progressMutex is busy.
    void progress_SetOverall(int32_t value, uint32_t mode);
    void progress_SetSecond(int32_t value, int32_t count, int32_t total, uint32_t mode);
    void progress_SetStatus(uint32_t value);
    // For the window, holding progressMutex: the waiting lines in order (then none wait), and the
    // pending values (then none are pending).
    template <class Visit>
    void progress_DrainCache(Visit&& visit)
    {
        const int32_t count = cachedLineCount.load();
        for (int32_t i = 0; i < count; ++i)
            if (const ProgressCacheClass* line = progressCache.at(i)) visit(*line);
        cachedLineCount.store(0);
    }
    KyBatchPendingProgress progress_TakePending();

    // ---- job variables and user functions (BatchWizardJobStart.cpp; on given arrays
    // BatchWizardJobHooks.cpp) ----
    // _JOB[key] as text (numbers in their text form), null when absent or of another type.
    // Caller holds jobVarsMutex.
    StrStore* getJobVar(const char16_t* key) const;
    VarStore* getJobVarValue(const char16_t* key) const;
    // _JOB[key] (or report[key] with report true) becomes a text / an integer. Caller holds
    // jobVarsMutex.
    void setJobVar_WithKey(const char16_t* text, const char16_t* key, bool report = false);
    void setJobVarInt_WithKey(long long value, const char16_t* key, bool report = false);
    // A copy of _JOB[key] when it is a non-empty text (takes jobVarsMutex).
    bool getJobVarText(const char16_t* key, StrStore& out);
    // Whether _JOB[key] is true: a text whose leading decimal number is not 0, a number not 0.
    // Caller holds jobVarsMutex.
    bool isJobVarTrue(const char16_t* key) const;
    // Runs a user function under jobVarsMutex; false when user functions are off or it failed
    // (the error line given). UserFunctionAnnounce: the verbose "Executing user function" line.
    static constexpr uint32_t UserFunctionAnnounce = 0x10;
    bool processUserFunction_CS(const char16_t* name, int64_t startIndex, BatchWizTargetClass* target,
                                uint32_t flags);
    bool processUserFunction_NoCS(const char16_t* name, int64_t startIndex, BatchWizTargetClass* target,
                                  uint32_t flags);
    // Forms on a given array (_JOB or an array inside it; null: _JOB). keyLength 0: measured.
    // Caller holds jobVarsMutex; a returned text lives until the variable changes or goes.
    StrStore* getJobVar(VarStore* array, const char16_t* key, uint64_t keyLength) const;
    // array[key] as a number: a text's leading decimal integer (32-bit), a real truncated; else 0.
    int64_t getJobVarInt(VarStore* array, const char16_t* key, uint64_t keyLength) const;
    // Makes array an array when it is not one and array[key] a copy of value; returns its text.
    StrStore* setJobVar_WithKey(VarStore* array, const StrStore& value, const char16_t* key);
    void setJobVar_WithKey(VarStore* array, long long value, const char16_t* key);
    // These take jobVarsMutex themselves and hand out copies, never pointers into _JOB.
    int64_t getJobVarInt(const char16_t* key);
    // A copy of _JOB[key]'s text form (numbers too); false when absent or of another type.
    bool getJobVarCopy(const char16_t* key, StrStore& out);
    // Appends _JOB[key]'s text with the HTML special characters escaped; nothing when it has none.
    void getJobVar_Append_XML(const char16_t* key, StrStore& out);
    // The truth rule of the system's yes-or-no variables (a text's leading number, a number, not 0;
    // every other type false).
    static bool isTrue(const VarStore* value);
    // The value, or null when it is absent or a script left it undefined (unset, unDefine).
    static const VarStore* definedValue(const VarStore* value);

    // ---- the hooks (BatchWizardJobHooks.cpp): each sets its variables, calls the user function
    // and reads them back under jobVarsMutex; without the function the caller's decision stands.
    // Slots of hookStartIndexes.
    enum HookSlot {
        HookTargetCanAdd,
        HookTargetExpandFolder,
        HookCookieSending,
        HookCookieReceived,
        HookLinkCanLinkCheck,
        HookTargetProcessed,
        HookReportPrepare,
        HookLinkReportAdding,
    };
    // The cached start index of a hook (-1: not defined). Caller holds jobVarsMutex.
    int64_t hookStartIndex(HookSlot slot, const char16_t* name);
    // add: the system's decision; returns the decision to use.
    bool hook_TargetCanAdd(const StrStore& text, bool add, bool nofollow);
    // folder: changed by the hook (emptied when it leaves no text).
    void hook_TargetExpandFolder(BatchWizTargetClass* target, StrStore& folder);
    // data: the engine's cookie header (null: none), replaced by the hook's; false: send none.
    bool hook_CookieSending(BatchWizTargetClass* target, const StrStore& url, StrStore* data, bool& hasData);
    // data and url as the hook leaves them; false: drop the cookie.
    bool hook_CookieReceived(BatchWizTargetClass* target, StrStore& data, StrStore& url);
    // check: the system's decision; returns the decision to use. With the link's record, a check
    // that stays on takes the hook's olclc array as the link's settings for its check (else none).
    bool hook_LinkCanLinkCheck(const StrStore& link, bool check, BatchLinkRecord* record = nullptr);
    void hook_TargetProcessed(BatchWizTargetClass* target);
    // html: the section's extra HTML (empty when the hook gives none).
    void hook_ReportPrepare(BatchWizTargetClass* target, const StrStore& fullName, StrStore& html);
    // Null texts are not set; false: the row is left out.
    bool hook_LinkReportAdding(BatchWizTargetClass* target, const StrStore& link, const StrStore* comment,
                               const StrStore* linkType, const StrStore* status);
    // open: the option; returns whether the report opens.
    bool hook_BeforeReportOpen(bool open);
    // _JOB's ConsoleFlags as onFunctionsLoad left it (0: none).
    uint32_t consoleFlags = 0;

    // ---- adding targets and folder expansion (BatchWizardJobTargets.cpp) ----
    // The state of one folder expansion; the counts cover the whole expansion.
    class EDAParmsClass {
    public:
        BatchWizTargetList* list = nullptr;
        BatchWizTargetClass* folderTarget = nullptr;  // not owned
        StrStore folder;                              // ending with the separator
        KyDirectoryList::Entry entry;
        int64_t added = 0;
        int64_t excluded = 0;
        size_t documents = 0;  // targets of the list that are not folders
        bool full = false;     // the target limit stopped the expansion
    };
    // Inserts target (made by the caller) at its sorted place; false when the list refuses it (the
    // caller still owns it then).
    static bool addTarget_WithFunctionRun(BatchWizardJobClass* job, BatchWizTargetList* list,
                                          BatchWizTargetClass* target);
    // The add rule for a target of the run: the process-only and exclude patterns, the list's
    // option against rel="nofollow" targets, then onTargetCanAdd. linkFlags: the flags of the link
    // the text was found through (null: none). The control thread, or the work thread holding
    // followedTargetsMutex; takes jobVarsMutex.
    bool canAdd(const StrStore& text, BatchWizTargetClass* target, const uint32_t* linkFlags = nullptr);
    bool canAdd(BatchWizTargetClass* target);
    void expandDirectoriesAux(EDAParmsClass& parms);
    // The target limit line, once per run (none when the memory limit came first).
    void setTargetListLimitReached();
    // The targets of the run's list that are documents (folders do not count against maxTargets).
    size_t documentTargets() const;
    // Moves the run's results into the window's list: resets its processed targets, then moves each
    // run target's counts into its parent until nothing moves. Control thread.
    void updateArrayFromArray(BatchWizTargetList& runList, BatchWizTargetList& windowList);
    // flags2 bit: the target was found through a rel="nofollow" link.
    static constexpr uint32_t Flag2FoundThroughNoFollow = 0x8000;
    // Link flags bit: the link carries rel="nofollow".
    static constexpr uint32_t LinkNoFollow = 0x40000;

    // ---- the interpreter's host (BatchWizardJobHooks.cpp) ----
    bool hasCurrentTarget() const override { return currentTarget != nullptr; }
    int64_t currentTargetResultsHandle() const override;
    int64_t currentTargetJobHandle() const override;
    void currentTargetFullName(StrStore& out) const override;
    void currentTargetWithRedirect(StrStore& out) const override;
    int64_t lastResultsHandle() const override { return lastValResults.load(); }
    // The results handle of the job's most recent validation (-1: none); set by the validation step.
    std::atomic<int64_t> lastValResults{-1};

    // ---- options (BatchWizardJobStart.cpp) ----
    // Validate, Link check and Spell check: the tools that write reports and may check links.
    static bool isReportTool(int32_t tool)
    {
        return tool == BatchWizClass::ToolValidate || tool == BatchWizClass::ToolLinkCheck
               || tool == BatchWizClass::ToolSpellCheck;
    }
    // The options the run goes by: a copy of the program's, taken on the window's thread when the
    // run starts (process_InitializePart1; a BWO file's options then replace it); before that the
    // program's current ones. Threads of the run read only the copy, never the program's.
    const BatchWizClass& options() const { return runOptions ? *runOptions : programOptions(); }
    // The program's current Batch Wizard options (defaults without a program object).
    static const BatchWizClass& programOptions();
    bool verbose() const;
    bool quiet() const;

    // ---- message texts (BatchWizardJobMessageText.cpp) ----
    // getMessageText_HTML flag: append " [MSGID:<id>]", or " [MSGID:NONE]" for a negative id.
    static constexpr uint32_t MessageTextAppendId = 0x2;
    // out = the plain message text as HTML: escaped (quotes included), its web addresses made
    // links that open in a new window, the id appended by flags, every unit valid UTF-16. A null
    // text counts as empty. Any thread.
    static StrStore& getMessageText_HTML(StrStore& out, const KyStuff::StringBase& text, int32_t msgId, uint32_t flags);
    static StrStore& getMessageText_HTML(StrStore& out, const char16_t* text, int32_t msgId, uint32_t flags);

    // ---- fields ----
    KyBatchWizardWindow& window;
    std::unique_ptr<BatchWizTargetList> followedTargets;
    // The targets a stopped run had found by following links but not yet taken up (as shown):
    // those a stop dropped from followedTargets, and those still there.
    std::vector<std::u16string> foundNotReached;
    std::vector<std::u16string> targetsFoundNotReached();
    int32_t tool = 1;
    int32_t numReportAssigned = 0;
    uint32_t optionFlags = 0;
    uint32_t optionFlags2 = 0;
    uint32_t runFlags = 0;
    bool anotherPass = true;
    bool memoryLimitReached = false;
    std::atomic<uint32_t> jobFlags{0};
    BatchWizTargetList targets{true};
    BatchWizTargetList* listTargets = nullptr;  // the window's; not owned
    int32_t jobsubtypeindex = -1;
    StrStore cssFilename;
    std::atomic<uint32_t> stateFlags{0};
    StringArrayStore excludeStrings;
    PointerArrayManagerT<StrStore> ciStrings{true};
    StringArrayStore excludeLinkStrings, checkOnlyLinkStrings, processOnlyStrings;
    uint64_t startTick = 0, endTick = 0, linkCheckStartTick = 0;
    int64_t hookStartIndexes[9] = {-2, -2, -2, -2, -2, -2, -2, -2, -2};
    std::atomic<int32_t> targetsStarted{0};
    std::atomic<uint64_t> targetsValidated{0};
    // Run totals of the processed targets (written by the work thread only).
    int64_t docsWithErrors = 0, errorTotal = 0, docsWithWarnings = 0, warningTotal = 0;
    int64_t docsWithoutErrorsOrWarnings = 0;
    PointerArrayManagerT<PageVariableClass> pageVariables{true};
    std::atomic<uint32_t>& controlWord;  // the window's
    std::atomic<uint64_t> queuedBytes{0};
    std::atomic<int32_t> cachedLineCount{0};
    PointerArrayManagerT<ProgressCacheClass> progressCache{true};
    TBatchJobThread* controlThread = nullptr;  // not owned
    std::atomic<TBatchJobThreadForDLLWork*> workThread{nullptr};  // not owned; null once ended
    KyBatchPendingProgress pending;
    int32_t sourcespread = 150;
    uint64_t maxTargets = 0;
    StrStore lineBuffer{512, u""};
    StrStore workLineBuffer{512, u""};
    std::mutex workQueueMutex;
    // Slots of waiting targets (not owned); sparse after the first take: a taken slot becomes null
    // and a new target fills the first null slot.
    std::vector<BatchWizTargetClass*> workQueue;
    bool workQueueSparse = false;
    std::atomic<int32_t> queuedCount{0};
    // Notified when the queue, the stop bits or workThread change, so that waits for them end
    // early; shared so that the work thread can notify after its last access to the job.
    std::shared_ptr<KyClockSignal> workSignal = std::make_shared<KyClockSignal>();
    // The run's options (see options()); set on the control thread before other threads start.
    std::shared_ptr<const BatchWizClass> runOptions;
    // The report sections' message tables while the work thread runs (reports of files only); made
    // before the work thread starts and drained before it ends.
    std::unique_ptr<BatchMessageTableWriter> tableWriter;
    StrStore listFileName, listFileNameHTML;
    int64_t editorConfigHandle = -1;
    int64_t configHandle = -1;  // the run's own configuration from a VEO file; owned
    InterpreterW interpreter;
    bool userFunctionsOn = false;
    ErrorStore2 functionError;
    VarStore functionResult;
    BatchWizTargetClass* currentTarget = nullptr;  // not owned
    std::timed_mutex progressMutex;
    std::mutex followedTargetsMutex;
    // The addresses of the pages this run validates (after their redirects, without fragments): a
    // page reached again through another address is not validated twice.
    std::mutex pageAddressesMutex;
    std::unordered_set<std::u16string> pageAddresses;
    // The sites' robots.txt rules as each came (by origin; a site without one allows everything):
    // the control thread adds them, the work thread judges a downloaded page's links by them.
    std::mutex robotsKnownMutex;
    std::unordered_map<std::u16string, std::shared_ptr<const BatchRobotsTxt>> robotsKnown;
    std::mutex jobVarsMutex;
    double mainProgressSpan = 80.0;
    // Report state.
    int64_t currentReportPage = 0;
    int64_t reportNumPages = 1;
    int64_t numTargetsReported = 0;
    // reportBase: the report file path without its extension; expansion skips the report's own
    // file names (reports of earlier runs, isReportFileName).
    StrStore reportBase, reportBaseName, reportExt;
    ReportPageClass reportPageBuilder;
    // The report's files this run wrote (or tried to), by the thread that compiles pages.
    std::unordered_set<std::u16string> reportFilesWritten;
    // The report is in place: its root file (the summary page, or the one file) was put there.
    bool reportWritten = false;
    bool pagePrepared = false;
    bool useExternalCSS = false;
    std::mutex reportMutex;  // numReportAssigned and pageMap
    std::unordered_map<int64_t, std::vector<BatchWizTargetClass*>> pageMap;  // targets not owned
    std::unique_ptr<StrStore> reportScriptsHTML;
    // Early pages (see reports_PlanEarlyPages). The table writer's thread uses these while the work
    // thread runs, the control thread after it.
    struct EarlyPage {
        int64_t pages = 0;     // the page count its navigation bar shows
        bool sections = false;                      // the page had sections (a file)
        std::vector<BatchWizTargetClass*> targets;  // the page's targets then
        int64_t reported = 0;  // targets the page counted
        bool failed = false;   // its compile failed
    };
    bool earlyPagesOn = false;
    int64_t expectedReports = 0;         // reports the run expects at its start
    int64_t targetsWithoutReport = 0;    // work thread: targets done that had no report
    int64_t lastEarlyPage = 0;           // work thread: the last page handed to be written
    std::unordered_map<int64_t, EarlyPage> earlyPages;
    // The sections of the targets on early pages, as text (KyBatchReportHtml::appendLinesAsText):
    // a page written again takes them from here.
    std::unordered_map<const BatchWizTargetClass*, StrStore> earlySectionTexts;
    // The targets the run expects reports of, in the order of the temporary list: the work thread
    // numbers their pages in this order as the targets before them are done.
    std::vector<BatchWizTargetClass*> reportOrder;
    std::unordered_map<const BatchWizTargetClass*, size_t> reportOrderIndex;
    std::vector<char> reportOrderDone;                        // work thread
    size_t reportOrderNext = 0;                               // work thread: the first target of reportOrder not done
    std::unique_ptr<KyBatchReportCommitter> reportCommitter;  // the run's; made by the first page
    int64_t navPageCount = 0;            // while an early page is compiled: the count it shows
    bool compilingEarly = false;         // an early page is being compiled
    uint64_t reportStartTicks = 0;
    ipmclass importantMessages;
    std::unique_ptr<ByMsgDataClass> byMsgData;  // made when a Validate run starts with its report on
    bool pageVariablesDeduplicated = false;
    int64_t dupTitleGroups = -1, dupDescGroups = -1;  // -1 until their report has run
    uint64_t dupReportStartTicks = 0;
    std::atomic<uint64_t> nextStdoutCount{0};
    std::unique_ptr<BatchHttpRun> http;  // the run's downloads; made on first use

private:
    // The main phase's preparation: targets reset, link checking decided.
    void readyForMainProcessing();
    void process_InitializePart1_BWO();
    void process_InitializePart1_UserFunctions();
    void process_InitializePart2_VEO();
    void makeTemporaryList();
    // The line that says how many targets the temporary list starts with.
    void progress_TemporaryListMade();
    VarStore* jobArray() const;
    VarStore* reportArray() const;
    // The first waiting line's slot for a new line, reused when one exists.
    void cacheLine(uint32_t kind, const char16_t* text, uint32_t flags);
    // The first waiting target, taken; else null, and with markEmpty the queue is marked empty.
    BatchWizTargetClass* takeQueuedTarget(bool markEmpty);
    // The targets that entered the queue, for the control thread's tests (the targets' own flag
    // words are being changed by the work thread meanwhile).
    std::unordered_set<const BatchWizTargetClass*> queuedTargets;
    size_t workQueueFree = 0;  // no null slot below this index
    size_t workQueueHead = 0;  // no target below this index
};
