// BatchWizTargetClass: one Batch Wizard target (a file, a folder, a URL or an open document) with
// its flags, follow-links limits, web origin, results and the binding to its row in the window's
// list view; and the static operations on target lists: making targets, sorting, and reading and
// writing target list files (".lst", BatchWizTargetList.cpp).
//
// Paths are POSIX paths (a text starting with "/" is a path like a drive path "C:\..."); folder
// parts and default limit-to texts end with the separator. Sorting compares without case, but two
// targets are equal (duplicates) only when their texts are equal exactly.
//
// The four follow-links texts live in shared pools (one copy per text, any thread); the record has
// no lock of its own: a run hands a target to one thread at a time. List operations run on the
// user-interface thread.
//
// Target list files are outside input: a list that cannot be read is reported and changes nothing
// (the list in memory and its options stay as they were); saving writes a temporary file that is
// renamed over the list only when complete. Credentials of URL targets are written in the
// protected-secret form only.
//
// Where the members are defined (the sections below name their files too):
//   BatchWizTargetClass.cpp            flags, accessors, names, making, copying and order
//   BatchWizTargetList.cpp             target list files, their dialogs' file types, emptying a list
//   BatchWizardJobProcess.cpp          processing through the engine (go_Validate, go_Tool and
//                                      their halves)
//   BatchWizTargetReport.cpp           the report section's heading and the release of its data
//   BatchWizTargetMessageTable.cpp     the message table of the report section
//   BatchLinkReport.cpp                the link-check table and the rows of the master link report
//   BatchFollowLinks.cpp               following links
//   BatchHttpEvents.cpp                the events of the target's download
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KyBatchTargetListView.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"
#include "StringArrayStoreEx.h"

class BatchDocumentSnapshot;
class BatchLinkList;
class BatchLinkRecord;
class BatchWizardJobClass;
struct BatchEngineRun;
class ErrorStore2;
class FileStore;
class KyHttpArrayClass;
class KyNodeClass;
namespace KyHttp {
struct Response;
}
class batchwizclass2;
class fileinfoclass;
class fileinfoextraclass;

class BatchWizTargetClass;
using BatchWizTargetList = PointerArrayManagerExT<BatchWizTargetClass>;

// The binding of a target to its list row, and the XML element the target was read from.
class batchwiztargetextraclass {
public:
    explicit batchwiztargetextraclass(BatchWizTargetClass* owner) : owner(owner) {}
    // Deletes the owner's row when it has one and the program is not exiting; deletes node.
    ~batchwiztargetextraclass();
    batchwiztargetextraclass(const batchwiztargetextraclass&) = delete;
    // Copies imageIndex and imageIndexKnown only.
    batchwiztargetextraclass& operator=(const batchwiztargetextraclass& other);

    // The icon index (asked of the view once), -1 without one.
    int getImageIndex();

    void* item = nullptr;                   // the row, the view's own handle; null: no row
    KyBatchTargetListView* view = nullptr;  // not owned
    BatchWizTargetClass* owner;
    KyNodeClass* node = nullptr;  // owned; the "target" element read, kept for what we do not know
    uint32_t givenKind = 0;       // kind bits given at read time from the text, not read: never written
    int imageIndex = -1;
    bool imageIndexKnown = false;
};

class BatchWizTargetClass {
public:
    // ---- flags ----
    static constexpr uint32_t FlagFile = 0x1;
    static constexpr uint32_t FlagFolder = 0x2;
    static constexpr uint32_t FlagURL = 0x4;
    static constexpr uint32_t FlagSubfolders = 0x8;  // "I"
    static constexpr uint32_t FlagProcess = 0x10;
    static constexpr uint32_t FlagStarted = 0x20;
    static constexpr uint32_t FlagNeverValidate = 0x40;  // "N"
    static constexpr uint32_t FlagFollowLinks = 0x80;    // "L"
    static constexpr uint32_t FlagDownloadStarted = 0x100;
    static constexpr uint32_t FlagKeepWebOrigin = 0x400;
    static constexpr uint32_t FlagSkipSpecialFolders = 0x400000;  // "_..." and "cvs" subfolders
    static constexpr uint32_t DefaultFlags = 0x3fc00010;
    static constexpr uint32_t KindBits = FlagFile | FlagFolder | FlagURL;
    // flags2 bits used here.
    static constexpr uint32_t Flag2ValidateAsCSS = 0x1;
    static constexpr uint32_t Flag2ValidateAsJavaScript = 0x2;
    static constexpr uint32_t Flag2WebOriginReleased = 0x8;
    static constexpr uint32_t Flag2ReportOpen = 0x10;  // the target's report section was opened
    static constexpr uint32_t Flag2HandledByDownload = 0x200;  // left out of the reports and their totals
    static constexpr uint32_t Flag2StepFailed = 0x400;
    static constexpr uint32_t Flag2NoDuplicateTitle = 0x2000;
    static constexpr uint32_t Flag2NoDuplicateDescription = 0x4000;
    // The target's links include some the link check would ask about (kept after its links go).
    static constexpr uint32_t Flag2CheckableLinks = 0x100000;
    // getNewTarget kinds.
    static constexpr unsigned int KindProbe = 0x2;      // data: a path; folder when one exists
    static constexpr unsigned int KindWebOrigin = 0x4;  // data: a fileinfoextraclass taken over
    static constexpr unsigned int KindFile = 0x8;
    static constexpr unsigned int KindFolder = 0x10;
    static constexpr unsigned int KindURL = 0x20;
    static constexpr unsigned int KindSubfolders = 0x40;  // with KindFolder
    static constexpr unsigned int KindLink = 0x80;        // data: a link text found in parent
    static constexpr unsigned int KindNoRow = 0x100;
    static constexpr unsigned int KindDefaultLimitTo = 0x200;
    static constexpr const char16_t* DefaultText = u"(default)";

    explicit BatchWizTargetClass(BatchWizardJobClass* job);
    ~BatchWizTargetClass();
    BatchWizTargetClass(const BatchWizTargetClass&) = delete;
    BatchWizTargetClass& operator=(const BatchWizTargetClass&) = delete;

    // ---- numbered accessors ----
    // out is cleared, then filled by the first set bit: 0x1 file part, 0x4 short flags, 0x8 result
    // summary, 0x10/0x40 full target, 0x20 folder, 0x80 agent, 0x100 user name, 0x200 password,
    // 0x800 limit-to text, 0x1000 throws Exception "2012091000", 0x2000 debug text (never
    // credentials), 0x4000 Accept-Language, 0x2 "Yes"/"No" of the process flag.
    StrStore& getStringAux(StrStore& out, unsigned int bit) const;
    // 0x1 image index, 0x2 errors > 0, 0x4 warnings > 0, 0x8 both <= 0, 0x10 -1, 0x20 bad links > 0,
    // 0x40 clean, 0x80 credentials flag, 0x100 flDepthLimit; otherwise -1.
    long long getInteger(unsigned int bit);
    // 0x1 target, 0x2 agent, 0x4 user name, 0x8 password, 0x10 limit-to (null clears), 0x20 throws
    // Exception "2012091001", 0x40 an error (number 2008052802), 0x80 Accept-Language. A null text
    // does nothing except for 0x10 and 0x20.
    static constexpr unsigned int StringTarget = 0x1;        // setString's bits
    static constexpr unsigned int StringAgent = 0x2;
    static constexpr unsigned int StringUserName = 0x4;
    static constexpr unsigned int StringPassword = 0x8;
    static constexpr unsigned int StringLimitTo = 0x10;
    static constexpr unsigned int StringThrow = 0x20;
    static constexpr unsigned int StringError = 0x40;
    static constexpr unsigned int StringAcceptLanguage = 0x80;
    void setString(const char16_t* text, unsigned int bit);
    // IntegerFlags (list's saved flag cleared on change), IntegerCredentials the credentials flag,
    // IntegerDepthLimit flDepthLimit (at least -1).
    static constexpr unsigned int IntegerFlags = 0x1;
    static constexpr unsigned int IntegerCredentials = 0x2;
    static constexpr unsigned int IntegerDepthLimit = 0x4;
    void setInteger(BatchWizTargetList* list, long long value, unsigned int bit);
    // Returns whether any of bits was set before. Turning on exactly FlagFollowLinks with
    // TargetFlagDefaultLimitTo gives an empty limit-to text the default one.
    static constexpr unsigned int TargetFlagDefaultLimitTo = 0x1;
    bool setTargetFlag(uint32_t bits, bool on, unsigned int options);
    void setFLLimitTo(const char16_t* text);

    // ---- names ----
    StrStore& getFullTarget(StrStore& out) const;
    const StrStore& getFullTarget_WithRedirect() const;
    // The folder part of target, ending with its separator (computed once).
    StrStore& getFileFolder(StrStore& out) const;
    // Long form "File", "Folder + Subfolders", "URL, POST, Password, Follow Links, Never Validate";
    // short form "F", "DI", "UOPLN".
    StrStore& getFlagsString(StrStore& out, bool longForm) const;
    void appendParentInfo(StrStore& out) const;
    // The default limit-to text for following links from text (null: target): a URL's folder with
    // its http or https scheme as "*", a file's folder, a folder itself; each ending with "/".
    StrStore& getDefaultLimitToText(StrStore& out, const char16_t* text) const;

    // ---- message table (BatchWizTargetMessageTable.cpp) ----
    // Appends the table of the engine's messages in results to reportText (nothing without one):
    // one line per table piece, every engine text HTML-escaped; source excerpts from the lines of
    // jobhandle, by the job's options and source spread. Needs a bound engine and the job; the
    // engine work thread, with the target in its hands.
    void report_AddMessageTable(int64_t results) { report_AddMessageTable(results, jobhandle); }
    // The same with source lines from sourceHandle (the table writer's thread, which holds the
    // handles; the target's other fields are the work thread's meanwhile).
    void report_AddMessageTable(int64_t results, int64_t sourceHandle);

    // ---- making and copying ----
    // A new target of job from data (see the kinds; KindLink needs parent), or null.
    static BatchWizTargetClass* getNewTarget(BatchWizardJobClass* job, const void* data, BatchWizTargetClass* parent,
                                             unsigned int kind);
    // Bits of the copies: CopyTarget (copyFrom: nothing without it), CopyLimits, CopyFollowLinks (the
    // follow-links and subfolder flags), CopyNoListBinding, CopyNormalizeURL (a URL normalised).
    static constexpr unsigned int CopyTarget = 0x1;
    static constexpr unsigned int CopyLimits = 0x2;
    static constexpr unsigned int CopyFollowLinks = 0x4;
    static constexpr unsigned int CopyNoListBinding = 0x10;
    static constexpr unsigned int CopyNormalizeURL = 0x20;
    // A copy of source (target, flags, limits, counters, web origin) derived from it.
    static BatchWizTargetClass* newTargetFrom(BatchWizTargetClass* source, unsigned int bits);
    void copyFrom2(const BatchWizTargetClass& source, unsigned int bits);
    // Moves the result counters into dest; true when anything moved.
    bool moveTo(BatchWizTargetClass& dest);
    // ResetCounters or ResetRun the counters; ResetRun also the run flags.
    static constexpr unsigned int ResetCounters = 0x1;
    static constexpr unsigned int ResetRun = 0x2;
    static constexpr unsigned int ResetProcess = 0x4;      // sets the process flag
    static constexpr unsigned int ResetNotStarted = 0x8;   // clears Started
    void reset(unsigned int bits);
    void shrink_to_fit();
    // The window's list binding, made when missing (no row yet).
    batchwiztargetextraclass& getExtra();
    void setWebOrigin(fileinfoextraclass* origin);  // owned from now on; null deletes it

    // ---- processing through the engine (BatchWizardJobProcess.cpp; the run's work thread) ----
    // Results of go_Validate and go_Tool; 0 is done.
    static constexpr int GoNoJobHandle = -1;
    static constexpr int GoSetupOption = -2;
    static constexpr int GoRunFailed = -3;
    static constexpr int GoSetupOther = -6;
    static constexpr int GoToolError = -7;
    static constexpr int GoNoFileName = -8;
    static constexpr int GoNoWebOrigin = -9;
    static constexpr int GoNoBody = -10;
    static constexpr int GoNoJob = -11;
    static constexpr int GoCannotOpen = -12;  // a file target that cannot be read
    // Runs the job's checking tool (Validate, Link check, Spell check) and reads its results.
    int go_Validate();
    // go_Validate in two halves, for a run whose engine job runs on another thread between them:
    // the setup (0: jobhandle is ready to run, else go_Validate's result) ...
    int validate_Setup();
    // ... and go_Validate's result from the engine run that validate_Setup readied (its failures
    // give go_Validate's lines).
    int go_Validate(const BatchEngineRun& run);
    // go_Validate's part after the engine run.
    int validate_Complete(int64_t results);
    // Runs an editing tool of engine job type jobType on the target's file; changed (may be null)
    // gets bit 0 when the engine reports that nothing changed.
    int go_Tool(int jobType, unsigned* changed);
    // Reads the results into the counts, page variables and report section, then frees the handles.
    // Throws Exception without handles or job.
    void processValResults();
    // Sets FlagStarted and counts the target with its job, once per run.
    void markStarted();
    // The target could not be processed: Flag2StepFailed, and why (the first reason given stays),
    // which the summary lists it with.
    void markFailed(const std::u16string& reason);
    // Returns the handles of a run readied by validate_Setup that is not to be processed, and puts
    // the flags back.
    void validate_Discard(const BatchEngineRun& run);

    // ---- report section (BatchWizTargetReport.cpp) ----
    // Writes the section heading into reportText once per run (with the onReportPrepare hook's
    // HTML) and gives the target its report page.
    void report_Prepare();
    // Releases the report data (reportText, the link list, the web origin).
    void report_Done();
    // The link-check table of the section (BatchLinkReport.cpp): written when link checking is on
    // and the target has bad links or the options always ask for it.
    void report_Link();
    void report_Link_HTML();
    // Adds the target's bad and warning links to the run's master link report.
    void report_Link_Master();
    // One row of the master link report while a target is reported: a link and how often the
    // target's list uses it.
    class MLRInfoClass {
    public:
        const BatchLinkRecord* link = nullptr;  // not owned
        uint64_t count = 0;
        static MLRInfoClass* getPointerWithEditorLinkStore(std::vector<MLRInfoClass>& array,
                                                           const BatchLinkRecord* link);
    };

    // ---- following links (BatchFollowLinks.cpp; work thread) ----
    // AuxByMediaType: the new target's media type decides when it is fetched.
    static constexpr unsigned int AuxByMediaType = 0x1;
    // AuxStyleSheet: a style sheet the page uses, taken whatever the lists of extensions and media
    // types to follow say (its contents are checked with the page).
    static constexpr unsigned int AuxStyleSheet = 0x2;
    // Whether the link is followed from this target; flags gets AuxByMediaType.
    bool addFLLinksAux(const BatchLinkRecord* link, unsigned& flags);
    // Adds the links to follow as new targets to the job's followedTargets.
    void addFLLinks();
    // flags2 bit: decide by media type when fetched.
    static constexpr uint32_t Flag2DecideByMediaType = 0x40;
    // flags2 bits: the fetched media type is not one to follow; it is one to follow.
    static constexpr uint32_t Flag2MediaTypeRefused = 0x80;
    static constexpr uint32_t Flag2MediaTypeFollowed = 0x100;

    // ---- the events of the target's download (BatchHttpEvents.cpp; control thread) ----
    void HttpCli_RequestHeaderBegin(KyHttpArrayClass& record);
    void HttpCliOnCookie(KyHttpArrayClass& record, const StrStore& data);
    void HttpCliLocationChange(KyHttpArrayClass& record, const StrStore& location);
    void HttpCliRequestDone(KyHttpArrayClass& record, const KyHttp::Response& answer);
    // The end of the last answer's head (the client's event, inside the exchange: it only decides):
    // a target to be decided by its media type keeps its request only for a media type to follow
    // (its own list, else the options'); false when the answer is to be refused (the request's end
    // then reports it, and the target is done and left out of the reports). An error status is
    // not judged: the request's end reports the error.
    bool HttpCliOnHeaderEnd(KyHttpArrayClass& record, int status, const std::string& contentType);
    // A request refused by its media type ends: the progress line, and the target is done.
    void HttpCliMediaTypeRefused();
    // A downloaded page is validated once a run, by its final address: false when another
    // target has that page (this one is then done, without a report).
    bool HttpCliClaimPage(KyHttpArrayClass& record);
    void HttpCliRequestDone_RetryCheck(KyHttpArrayClass& record, const KyHttp::Response& answer, StrStore& message);

    // ---- order ----
    // The kind's place in the target order: other 0, URL 1, folder 2, file 3.
    static int kindRank(uint32_t flags);
    // The kind bit a target text names: FlagURL for a web address, FlagFolder for an existing
    // folder, else FlagFile.
    static uint32_t kindOfText(const char16_t* text);
    // The target as lines and reports show it: getFullTarget, with a URL's percent escapes of
    // UTF-8 decoded (as a folder run shows its paths); the link itself stays as it is. A URL that
    // redirected to a page the run validated is shown as the redirects' last address.
    StrStore& getShownTarget(StrStore& out) const;
    // Targets without a kind first, then URLs, folders, files; files and folders by folder and
    // text without case; URLs by text (flag 1: without case), then agent, credentials, POST data.
    // Exactly equal texts only compare equal.
    static int sortFunctionAux(const BatchWizTargetClass* a, const BatchWizTargetClass* b, unsigned int flags);
    static int sortFunction(const void* a, const void* b);
    // Inserts target at its sorted place (before an equal one) and clears the list's saved flag.
    static void insertSorted(BatchWizTargetList& list, BatchWizTargetClass* target);

    // ---- target list files (BatchWizTargetList.cpp) ----
    // Results of loadArrayAux.
    static constexpr int ListRead = 0;
    static constexpr int ListUnreadable = -2;
    static constexpr int ListNoMarker = -3;
    static constexpr int ListNoEndMarker = -4;
    static constexpr int ListSectionOpen = -5;
    static constexpr int ListBadWebOrigin = -6;
    static constexpr int ListBadOldLine = -7;
    static constexpr int ListBadXML = -8;
    // Bits of loadArray and saveArray.
    static constexpr unsigned int ListAskWhenEmpty = 0x1;
    static constexpr unsigned int ListAsk = 0x2;
    static constexpr unsigned int ListWriteXML = 0x4;

    // 1 nothing opened, 0 read (fileName = the file, lastopendirectory its folder), or the negative
    // result of loadArrayAux after its error box (list and fileName unchanged).
    static int loadArray(BatchWizTargetList& list, StrStore& fileName, KyBatchTargetListView* listView,
                         unsigned int bits);
    // Reads fileName into list (replaced only on success) and BatchWizClass::batch2; see the results.
    static int loadArrayAux(BatchWizTargetList& list, const StrStore& fileName, KyBatchTargetListView* listView,
                            ErrorStore2& errors);
    // The XML form: -1 not parsed (errors copied), -3 no root element; else 0 with version.
    static int loadArrayAuxXML(BatchWizTargetList& list, FileStore& store, KyBatchTargetListView* listView,
                               int& version, batchwizclass2& options, ErrorStore2& errors);
    // 1 cancelled or not overwritten, -1 no name, -2 not written (the old file unchanged), 0 written.
    static int saveArray(BatchWizTargetList& list, StrStore& fileName, unsigned int bits);
    // Deletes every target of the list (and its options), in one update of the view.
    static void resetArray(BatchWizTargetList& list, KyBatchTargetListView* listView);
    static void setFileTypeItems(KyFileTypeItems& dialog);
    // Removes the rows of the list's targets from their view and forgets the view (the targets
    // stay); the window calls it before its view goes.
    static void clearStuffStatic(BatchWizTargetList& list);

    // ---- shared pools ----
    static StringArrayStoreEx mfllimitto;
    static StringArrayStoreEx mflextensions;
    static StringArrayStoreEx mflextensions_nofollow;
    static StringArrayStoreEx mflmimetypes;
    static const StrStore empty_str;
    // Frees the pools' storage (at program exit).
    static void exiting();

    // ---- fields, in order ----
    StrStore target;
    StrStore targetId;                               // "p" + a counter; a run numbers its own in list order
    BatchWizardJobClass* job;                        // owning run; null for the window's list
    BatchWizTargetClass* parent = nullptr;           // not owned
    FileStore* reportText = nullptr;                 // owned
    batchwiztargetextraclass* extra = nullptr;       // owned
    fileinfoextraclass* fiecptr = nullptr;           // owned; web origin of a URL target
    BatchLinkList* links = nullptr;                  // owned; its records the run's master list's once merged
    ErrorStore2* errors = nullptr;                   // owned
    mutable StrStore* folderCache = nullptr;         // owned
    // The open document the target stands for in a run over open documents, as it was when the run started.
    std::shared_ptr<const BatchDocumentSnapshot> document;
    const StrStore* flLimitTo = nullptr;             // pooled
    const StrStore* flExtensions = nullptr;          // pooled; null: the options' default
    const StrStore* flExtensionsNoFollow = nullptr;  // pooled; null: the options' default
    const StrStore* flMimeTypes = nullptr;           // pooled; null: the options' default
    std::u16string refusedMediaType;                 // the media type its answer was refused for
    std::u16string failure;                          // why it could not be processed (markFailed)
    long long reportPage = -1;
    long long errorCount = -1;
    long long warningCount = -1;
    long long badLinkCount = 0;
    long long linkWarningCount = 0;
    long long linksUnanswered = 0;  // links asked about that got no answer (a stopped run)
    long httpStatus = 0;            // the status of its download's last answer (0: none came)
    std::u16string httpReason;      // that answer's reason phrase
    long long misspellingCount = -1;
    long long repeatedMisspellingCount = -1;
    long long flDepthLimit = -1;
    bool foundByLink = false;  // made from a link of another target (a crawl's target, not a listed one)
    uint32_t flags = DefaultFlags;
    uint32_t flags2 = 0;
    int64_t valresults = -1;
    int64_t jobhandle = -1;
    double daysLimit = 0;
    uint8_t tryCount = 0;

private:
    void copyLimits(const BatchWizTargetClass& source);
    // The folder part of target (folderCache, made on first use).
    const StrStore& folderPart() const;
    bool isDocument() const { return document != nullptr; }

public:
    // An open document without a file or an address: nothing for a report to link to.
    bool isUntitled() const { return isDocument() && target.length == 0; }
};
