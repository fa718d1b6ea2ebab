// fileinfoclass: the record of one open document of the editor (a tab's document, the browser's
// source, or a whole-document undo snapshot).
//
// It owns the edit document (KyEditDocument, whose Tag points back here) and knows where the text
// came from (a file, a web address, the browser), the code page and byte-order mark it was read
// with, its kind (a parser-table file type), the engine result of its last validation, its tab
// colour and its chain of undo snapshots (at most three).
//
// Loading, saving, encodings and the file-time watch are in fileinfoclassFiles.cpp: a save writes a
// temporary file beside the target and renames it over the target (a link stays a link; devices and
// pipes are written in place), so a failed save raises Exception and leaves the old file whole and
// the document modified. Copies for outside programs and the preview are created exclusively.
//
// Messages and results (fileinfoclassMessages.cpp, fileinfoclassResults.cpp, fileinfoclassGoTo.cpp):
// attaching a validation result only clears the message array's filled mark; every reader calls
// update_msginfoarray, which builds the messages, their 23 counters and the categories once per
// result and places one mark per message line. The results views are the main window's
// (KyResultsViews, registered by it); each view's "Tag" property names the record it shows, and a
// refresh answers 0 filled, 1 no result (the prompt panel shows), 2 already showing, -1 no view.
//
// Links (fileinfoclassLinks.cpp): the list of the document's links is built from the result once
// per result (its counter 0 says so) by update2, the Links view and the exports; the records,
// locations and pools are EditorLinkStore.h's. The exports write text or CSV into another
// document; SortLinks orders the Links list (a QTreeWidget: the order as caption, then link,
// absolute address, status, type, bytes, content type and comment; the status image as RoleImage).
//
// User-interface thread; the Batch Wizard's work thread may read a record (name, kind, job
// settings, text) while the user-interface thread leaves it alone.
#pragma once

#include "KyRecoveryCopies.h"

#include <cstdint>
#include <memory>

#include "KyClock.h"
#include "KyCodePage.h"
#include "EditorLinkStore.h"
#include "KyServices.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"
#include "msginfoclass.h"

#include <vector>

class FileStore;
class KyEditDocument;
class KyLinkCheckJob;
class KyEditView;
class KyMessageCategory;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class StringArrayStore;
class fileinfoextraclass;
class msginfoclass;
class parserclass;

class fileinfoclass {
public:
    // State bits (state).
    static constexpr uint32_t FIS_UNTITLED_PLACEHOLDER = 0x1;
    static constexpr uint32_t FIS_BROWSER_SOURCE = 0x2;
    static constexpr uint32_t FIS_BROWSER_COPY = 0x8;
    static constexpr uint32_t FIS_REDETECT_CODE_PAGE = 0x10;
    static constexpr uint32_t FIS_JUMP_PENDING = 0x20;
    static constexpr uint32_t FIS_ENCODING_CHECK_FAILED = 0x40;
    static constexpr uint32_t FIS_ENCODING_CHECKED = 0x80;
    static constexpr uint32_t FIS_BASEHREF_STICKY = 0x100;
    static constexpr uint32_t FIS_WEB_JOB_FLAG = 0x200;
    static constexpr uint32_t FIS_SELECTION_IN_JOB = 0x400;
    static constexpr uint32_t FIS_COUNT_IS_FINDS = 0x800;
    static constexpr uint32_t FIS_CHANGED_SINCE_RESULTS = 0x1000;
    // The user chose the code page to open in: it is not given up for what the file claims.
    static constexpr uint32_t FIS_CODE_PAGE_CHOSEN = 0x2000;
    // docFlags.
    static constexpr uint32_t DOC_XHTML = 0x1;
    static constexpr uint32_t DOC_RESULT_LOADED = 0x2;
    // Kinds the code tests by value.
    static constexpr int KindUnknown = -1;
    static constexpr int KindHTML = 1;
    static constexpr int KindText = 8;
    static constexpr int KindXML = 22;
    static constexpr int KindCSV = 40;
    static constexpr int KindNoExtension = 10;
    static constexpr int KindCSS = 11;
    static constexpr int KindJavaScript = 13;
    static constexpr int KindPHP = 33;
    static constexpr int KindJSON = 38;
    static constexpr int KindSVG = 41;
    static constexpr int KindJSONLines = 42;
    static constexpr int KindNDJSON = 43;
    // Save flags of saveToFileEx.
    static constexpr unsigned int SaveTempCopy = 0x1;
    static constexpr unsigned int SaveCopyTo = 0x2;
    static constexpr unsigned int SavePreviewCopy = 0x4;
    // Default tab colour (the button face), 0x00BBGGRR.
    static constexpr int32_t DefaultTabColor = 0x00F0F0F0;
    static constexpr int32_t BrowserSourceTabColor = 0x00FFE5CC;
    // Milliseconds between two disk checks of one file.
    static constexpr int64_t FileCheckInterval = 500;
    // Undo snapshots kept behind the current record.
    static constexpr int MaxUndoSnapshots = 3;

    class LoadArgsClass {
    public:
        KyEditDocument* doc = nullptr;
        codepage_t codePage = -1;
        // codePage is only what the editor remembers of the file: the file's own claim wins.
        bool codePageRemembered = false;
        StrStore* errorText = nullptr;
        fileinfoclass* record = nullptr;
        const char16_t* fileName = nullptr;
        const std::string* stream = nullptr;   // bytes to load when no file is named
    };

    explicit fileinfoclass(PointerArrayManagerT<fileinfoclass>* openList);
    ~fileinfoclass();
    fileinfoclass(const fileinfoclass&) = delete;
    fileinfoclass& operator=(const fileinfoclass&) = delete;

    void setReadOnly(bool readOnly);

    // ---- names ----
    // getFilename composes a name by these bits, each step overwriting the last.
    static constexpr unsigned int NameFilePart = 0x1;
    static constexpr unsigned int NamePath = 0x2;            // "[Untitled]" for none unless NameNoUntitled
    static constexpr unsigned int NameAddress = 0x8;         // a web document's address
    static constexpr unsigned int NameTabCaption = 0x10;     // "**" appended while modified
    static constexpr unsigned int NameRedirected = 0x20;     // with NameAddress: the redirect location
    static constexpr unsigned int NameLocalPath = 0x40;      // the path, else a temporary-folder name
    static constexpr unsigned int NameExtension = 0x80;
    static constexpr unsigned int NameNoModifiedMark = 0x100;
    static constexpr unsigned int NamePathOrAddress = 0x200; // the other bits but NameFolder count as 0xA
    static constexpr unsigned int NameNoUntitled = 0x400;
    static constexpr unsigned int NameFolder = 0x800;
    const StrStore& getFilename(StrStore& out, unsigned int flags) const;
    void getFilename2(StrStore& out, unsigned int flags) const;
    StrStore getFullTarget() const;
    bool isURL() const;

    // ---- kinds ----
    int getFileType() const;
    int getFileType(unsigned int flags);
    // The kind of a file name from the parser table in use (its built-in entries where none is):
    // KindHTML, KindCSS, ...; -1 unknown.
    static constexpr unsigned int TypeConfiguredWithoutExtension = 0x1;   // else KindNoExtension
    static constexpr unsigned int TypeOfURL = 0x2;                        // the name is an address
    static int getFileType(const char16_t* name, parserclass** parser, unsigned int flags);
    // True when a file name (without its folder) is one of the editor's copies of a document
    // ("~qmv_" and "~qmv_wb" names, made beside the document for tools and the preview).
    static bool isCopyFileName(const char16_t* name);
    // Deletes the copies made for outside programs and the preview.
    void deleteCopies();
    void update();
    bool canValidate() const;
    bool canTidy() const;
    bool canReload() const;
    bool canSave() const;
    bool canWBPreview() const;

    // ---- queries ----
    int64_t getInteger(int code);
    const char16_t* get_basehref();
    void set_basehref(const char16_t* text, bool sticky);
    int32_t get_jobsubtype() const { return jobsubtype; }
    void set_jobsubtype(int32_t value) { jobsubtype = value; }
    int32_t getTabColor() const;
    int getEOLType() const { return 3; }

    // ---- state ----
    void setSaved(bool saved);
    void updateForFileSavedStatusChange();
    void setDocChanged2();
    void setWBSource(bool on);
    static constexpr unsigned int Update2Links = 0x1;
    static constexpr unsigned int Update2LinkChecker = 0x2;   // build the links again for the link checker
    static constexpr unsigned int Update2Messages = 0x8;
    static constexpr unsigned int Update2KeepLinks = 0x10;    // with Update2Links: not when already built
    static constexpr unsigned int Update2LinkResults = 0x20;  // with Update2Links: read the check results
    static constexpr unsigned int Update2XHTML = 0x40;        // DOC_XHTML from the document
    int update2(unsigned int flags);
    static constexpr unsigned int HandlesDetach = 0x1;
    static constexpr unsigned int HandlesRefresh = 0x2;       // refresh the results views
    static constexpr unsigned int HandlesKeepHandle = 0x8;    // with HandlesDetach: the handle moved on
    static constexpr unsigned int HandlesOnlyShown = 0x10;    // refresh only the record the views show
    int reset_Handles(unsigned int flags);
    // Between these two, a result attached to the document leaves the last result's marks, line
    // styles and structure text in place for the caller, who rebuilds them from the new result before the end:
    // what stays the same is not made again (a validation mostly repeats the last one). The end
    // takes away what was not rebuilt. They do not nest.
    void beginResultRefresh() { refreshingResult = true; }
    void endResultRefresh();
    void copyFrom(fileinfoclass* source, unsigned int flags);
    void setMajorUndo(fileinfoclass* snapshot, const char16_t* caption = nullptr);
    void setMajorRedo(fileinfoclass* snapshot);
    // Hands an edit document to the main window's deferred-deletion list (or frees it) and nulls it.
    static void deleteEditDoc(KyEditDocument*& document);

    // ---- loading, saving, watching (fileinfoclassFiles.cpp) ----
    int load(LoadArgsClass& args);
    static int load2(LoadArgsClass& args);
    int reload();
    // A web document fetched again and loaded, waiting for the fetch: 2, or 0 without an address,
    // -2 when the fetch or the load failed (the document keeps its text).
    int reloadFromWeb();
    // The file's time and size as the text was read or saved: both what the change check compares
    // with and what a save compares with.
    void setFileTime(const char16_t* fileName);
    // A change on disk the user chose not to reload: the check stops reporting it, while a save
    // still sees that the file is no longer the one its text came from.
    void takeOverFileTime(const char16_t* fileName);
    // Whether the file on disk differs in time or size from the one the text was read from or last
    // saved to; false when there is no such file or no time was taken.
    bool changedSinceRead() const;
    // Flags of hasFileTimeChangedEx: a missing file clears the record's file time and marks it
    // modified; the disk is read even within FileCheckInterval of the last check (saving must not
    // miss a change made just after a check).
    static constexpr unsigned int FileCheckMissingClears = 0x1;
    static constexpr unsigned int FileCheckNow = 0x2;
    int hasFileTimeChangedEx(unsigned int flags);
    bool guessCodePage(codepage_t& out);
    void setCodePage(codepage_t cp, bool force);
    void setCodePageEx(codepage_t cp, bool byteOrderMark, unsigned int flags);
    // The display name of the source code page; nothing for a code page without a name.
    static constexpr unsigned int CodePageBracketed = 0x1;   // as " [name]"
    static constexpr unsigned int CodePageAppend = 0x2;      // appended to out
    static constexpr unsigned int CodePageCurrent = 0x4;     // the current code page
    static constexpr unsigned int CodePageFullStop = 0x8;    // "." added
    void getSourceCodePageString(StrStore& out, unsigned int flags) const;
    // The display name of a code page (the encoding table's first entry), or null.
    static const char16_t* codePageName(codepage_t cp);
    // Preselects the save dialog's file type: saveFilterIndex, else the one for the kind and path.
    void setSaveDialog_Filter(KyDialogs::FileRequest* request) const;
    int saveToFileNormal();
    int saveToFileEx(const char16_t* fileName, codepage_t cp, bool byteOrderMark, unsigned int flags);
    // JobSelection: the active view's selection when it has one; JobWholeText: the whole text, no view.
    static constexpr unsigned int JobSelection = 0x1;
    static constexpr unsigned int JobWholeText = 0x2;
    void saveEditToJob(int64_t job, unsigned int flags);
    void setQXEJobStuff(int64_t job);
    bool hasLongLines(bool& counted, int64_t& longest, int64_t& line);
    static bool isXHTML(KyEditDocument* document);

    // ---- messages (fileinfoclassMessages.cpp) ----
    // Message counters (the message array's options).
    static constexpr int CounterMessages = 0;
    static constexpr int CounterMainFirst = 1;         // 1-4 main list: error, warning, message, comment
    static constexpr int CounterGroupedFirst = 5;      // 5-8
    static constexpr int CounterStyleFirst = 9;        // 9-12
    static constexpr int CounterAccessFirst = 13;      // 13-16
    static constexpr int CounterMainSum = 17;          // 17-20 the sums of the four groups
    static constexpr int CounterErrors = 21;
    static constexpr int CounterWarnings = 22;
    static constexpr int CounterCount = 23;
    // Marks made at most (mark0 .. mark10000).
    static constexpr int MaxMessageMarks = 10001;

    // The "Too many bookmarks." warning was shown in this run.
    static bool bookmarksWarningShown;
    // Attaches a results handle (owned from now on); flag 2 keeps a valid result and frees handle.
    void setHandle_ValResults(int64_t handle, uint32_t flags);
    void update_msginfoarray();
    void updateMessageBookmarks();
    // Message lines to their marks (and the engine told); true when one moved.
    bool updateMessagesFromBookmarks();
    // Once an edit added or removed lines: the message lines follow their marks, and the lists and
    // the Message Window showing them say the new lines. Runs from the event loop after the edit.
    void messagesFollowEdits();
    // Counter n; throws Exception "int &IntStoreW::operator[]: bad index" beyond the counters.
    int messageCounter(int n) const;
    // Flags: 2 XML, 0x20 CSV, 8 the current message only, else text. Into the target's edit
    // document, or to the clipboard (CR LF between lines) without a target.
    static constexpr uint32_t ExportXml = 0x2;
    static constexpr uint32_t ExportCurrentOnly = 0x8;
    static constexpr uint32_t ExportCsv = 0x20;
    static constexpr uint32_t ExportToDocument = 0x40;   // the caller's mark: into a new document
    void exportMessages(fileinfoclass* target, uint32_t flags);
    bool exportMessagesWork(FileStore& out, uint32_t flags);
    static void exportMessagesAux(const msginfoclass* message, StrStore& out, int64_t index);
    // Form 1 XML, 2 CSV lines of a result: 0, -2 negative handle, -1 no store.
    static int loadFileStoreFromResult(FileStore* out, int64_t handle, int form);
    // Flags: LoadKeepText leaves the text alone (else loads it from the result), LoadMarkModified,
    // LoadStructure builds resultDoc from the structure lines. 0, -2 no line count, -1 a missing line.
    static constexpr uint32_t LoadMarkModified = 0x1;
    static constexpr uint32_t LoadStructure = 0x2;
    static constexpr uint32_t LoadKeepText = 0x4;
    int loadEditFromResult(int64_t handle, uint32_t flags);
    // Sorts a messages list: flag 1 with a column (0 type, 1 line, 2 text) is a column click. The
    // Line list is a QTreeWidget; the Main, Errors and Warnings lists are views over a
    // KyMessageListModel, sorted with the same compare.
    void SortMessages(QTreeWidget* view, int column, uint32_t flags);
    void SortMessages(QTreeView* view, int column, uint32_t flags);
    // Compare of two rows (caption, line text, text) by a sort state; 0 when equal.
    static int SortMessages2(const std::u16string (&a)[3], const std::u16string (&b)[3], uint32_t state);
    static int SortMessages3(const char16_t* typeName);
    // Steps the sort state for a column click (flag 1), as both lists' sorts do; false when the
    // list is not to be sorted.
    bool stepMessageSort(int column, uint32_t flags);

    // ---- line styles and message marks (fileinfoclassResults.cpp) ----
    int getLineStyle(int64_t line) const;
    void setLineStyle(int64_t line, int style);
    // The 1-based line of message mark n, -1 when it does not exist.
    int64_t getMarkLineNumber(KyEditDocument* document, int n) const;
    void deleteMarkLineNumber(KyEditDocument* document, int n);
    void updateLineHighlighting();

    // ---- results views (fileinfoclassResults.cpp) ----
    // Flags of updateResults and the fill functions.
    static constexpr uint32_t ResultsMoveToMarks = 0x1;    // message lines to their marks first
    static constexpr uint32_t ResultsForce = 0x2;          // refresh a view that shows this record
    static constexpr uint32_t ResultsLinks = 0x8;          // the links too
    static constexpr uint32_t ResultsReselect = 0x10;      // status bar and the selected message again
    static constexpr uint32_t ResultsRecountLinks = 0x20;
    static constexpr uint32_t ResultsLineOnly = 0x80;      // only the Line sheet, when active
    static constexpr uint32_t ResultsErrorsOnly = 0x100;   // updateMessageResults: the Errors list
    static constexpr uint32_t ResultsWarningsOnly = 0x200; // updateMessageResults: the Warnings list
    void updateResults(uint32_t flags);
    // view: the Main, Errors or Warnings list (a KyMessageListModel's view); -1 for another.
    int updateMessageResults(QTreeView* view, uint32_t flags);
    int updateLineResults(uint32_t flags);
    // The views showing this record's messages say their lines again (messagesFollowEdits).
    void showMovedMessageLines();
    int updateTreeViewNewResults(int which, uint32_t flags);
    static void updateTreeViewNewResults_GetColoredSquare(StrStore& out, int imageIndex);
    // The structure text in the structure views; the tag counts only while the Structure sheet is active.
    int updateStructureResults(uint32_t flags);
    int updateProgressResults(uint32_t flags);
    // The document came from the web and its fetch logged at least one line.
    bool hasProgressLog() const;
    void updateResults_WindowTabCaptions();
    void updateMessagePanel(QWidget* view);
    StrStore& getOpenDocs_Results(StrStore& out);
    void setNumFinds_Done();
    static void reset_ResultsAux(PointerArrayManagerT<fileinfoclass>* list);
    // column -1: none. Flag 1: a column click.
    static void sortOpenedFiles(int column, uint32_t flags);
    // Rows for many records at once, the list sorted again (as adding each and sorting would).
    static void addOpenedRows(const std::vector<fileinfoclass*>& records);
    void sortTagCount(int column, uint32_t flags);
    // The open-documents rows: add, remove, refresh (a missing row is added unless
    // OpenRowsExistingOnly), sort. With two records OpenRowsAdd refreshes the new record's rows.
    static constexpr uint32_t OpenRowsAdd = 0x1;
    static constexpr uint32_t OpenRowsRemove = 0x2;
    static constexpr uint32_t OpenRowsRefresh = 0x4;
    static constexpr uint32_t OpenRowsSort = 0x8;
    static void updateOpenDocuments(fileinfoclass* record, uint32_t flags);
    static constexpr uint32_t OpenRowsExistingOnly = 0x10;
    static void updateOpenDocuments(fileinfoclass* oldRecord, fileinfoclass* newRecord, uint32_t flags);
    // OpenRowsSort: the row goes where a stable sort would put it (else at the end).
    void updateOpenedFiles_Add(uint32_t flags);
    // The row's image: the desktop's small icon for text files (the views' textFileIcon), the same
    // for every document; none (image -1) when the desktop gives none.
    void updateOpenedFilesImageIndex(QTreeWidgetItem* row) const;
    // Flag of updateResource: rebuild the list even while the Open Documents window is hidden.
    static constexpr uint32_t ResourceAlways = 0x1;
    static void updateResource(uint32_t flags);
    static fileinfoclass* getFileInfoClassPtr(PointerArrayManagerT<fileinfoclass>* list, const KyEditDocument* document);
    // "JSON Lines", "NDJSON", the parser's name, "JSON" or "Unknown".
    StrStore getTypeName() const;
    void jumpToFirstErrorOrWarning_Prepare();
    void jumpToFirstErrorOrWarning(QObject* sender, uint32_t flags);

    // ---- going to a message (fileinfoclassGoTo.cpp) ----
    // Flag 1: only the Message Window and the sheet, the caret stays.
    void goToMessage(const msginfoclass* message, uint32_t flags);
    void setMessageWindowText(const msginfoclass* message) const;
    // The Message Window shows text (when not empty) and "---".
    static void setMessageWindowText(const char16_t* text, uint32_t flags);
    void goToMessage_Aux(const msginfoclass& message);
    static StrStore* getNextWord(const msginfoclass& message, StringArrayStore*& list, uint64_t& cursor);
    void goToMessage_AuxAux(const msginfoclass& message, StrStore& shown, const StrStore& pattern, uint32_t flags);

    // ---- links (fileinfoclassLinks.cpp) ----
    // Results of createLinkArray.
    static constexpr int LinksBuilt = 0;
    static constexpr int LinksNoResult = 1;        // the given list emptied
    static constexpr int LinksAlreadyBuilt = 2;    // for this result: the list stays as it is
    // A new empty list with six zero counters in place of the old one (deleted with its elements);
    // support is made when missing. Returns counter 0.
    static int* createNewLinkArray(EditorLinkList*& list, EditorLinkStoreSupport*& support);
    static int* createNewLinkArray(EditorLinkMainList*& list, EditorLinkStoreSupport*& support);
    // Builds one of the two lists (Exception when both are given) from a result; webOrigin and
    // count may be null. baseHref resolves relative links (a local path is taken as its file URL).
    static int createLinkArray(int64_t results, EditorLinkList** locList, EditorLinkMainList** mainList,
                               EditorLinkStoreSupport*& support, const fileinfoextraclass* webOrigin, uint64_t* count,
                               const char16_t* baseHref);
    // basehref from get_basehref(), then createLinkArray for this record's result.
    int buildLinkArray();
    uint64_t getNumLinks() const { return numLinks; }
    // Counter n of the link list, the list filled first when it is not built; -1 without result,
    // list or counter.
    int64_t linkCounter(size_t n);
    // Flags of exportLinks: ExportLinksOn must be set.
    static constexpr uint32_t ExportLinksOn = 0x1;
    static constexpr uint32_t ExportLinksBadOnly = 0x2;
    static constexpr uint32_t ExportLinksCSV = 0x20;
    // Appends the links to the target's edit document as text (absolute, then as written) or CSV;
    // the target's undo history is cleared.
    void exportLinks(fileinfoclass* target, uint32_t flags);
    void exportLinks_CSV(fileinfoclass* target, uint32_t flags);
    // Sort state bits of the Links list (linkSort): one key and the direction.
    static constexpr uint32_t LinkSortAscending = 0x1;
    static constexpr uint32_t LinkSortOrder = 0x2;
    static constexpr uint32_t LinkSortType = 0x4;
    static constexpr uint32_t LinkSortLink = 0x8;
    static constexpr uint32_t LinkSortAbsolute = 0x10;
    static constexpr uint32_t LinkSortStatus = 0x20;
    static constexpr uint32_t LinkSortComment = 0x40;
    static constexpr uint32_t LinkSortBytes = 0x80;
    static constexpr uint32_t LinkSortContentType = 0x100;
    // SortLinks flag: a click on column (0-7).
    static constexpr uint32_t SortLinksColumnClick = 0x1;
    // 0 sorted; -1 no Links list, or a click without a column (-1).
    int SortLinks(int column, uint32_t flags);
    // A row of the Links list as the compare reads it: the caption and the seven sub-items, and
    // the status image (0 bad, 1 warning, 2 not checked, 3 good).
    struct LinkRow {
        std::u16string texts[8];
        int image = -1;
    };
    static int SortLinks2(const LinkRow* a, const LinkRow* b, uint32_t state);
    static int SortLinks3(const LinkRow* row);
    // Applies a click on column to the sort state (unknown columns change nothing).
    static void stepLinkSort(uint32_t& state, int column);
    static void SortLinks(QTreeWidget* view, uint32_t state);

    // ---- link checking and status (fileinfoclassLinkCheck.cpp), the Links view (fileinfoclassLinksView.cpp) ----
    // Hands the links not handed over yet to the engine's link checker; job is null for editor
    // documents (which send the configuration's link integer first).
    static void loadLinkArrayIntoValidator(const EditorLinkList* list, const KyLinkCheckJob* job = nullptr);
    // Flags of go_LinkCheck.
    static constexpr unsigned int GoLinkCheckFlag8 = 0x8;     // job option 0x80000
    static constexpr unsigned int GoLinkCheckNoWait = 0x10;   // run flag 1 not given
    static constexpr unsigned int GoLinkCheckFlag20 = 0x20;   // job option 0x10000
    // Starts a link-check job unless one runs (then the number of running threads); the job handle
    // is freed on every way out.
    static int64_t go_LinkCheck(unsigned int flags);
    // Flags of updateLinkArray.
    static constexpr unsigned int LinkArrayReadAndCount = 0x1;
    static constexpr unsigned int LinkArrayForce = 0x2;       // also a list not built or counted already
    static constexpr unsigned int LinkArrayCountOnly = 0x8;   // nothing read from the engine
    static constexpr unsigned int LinkArrayUnsettled = 0x10;  // only links without an outcome are read
    static void updateLinkArray(EditorLinkList* list, unsigned int flags, const KyLinkCheckJob* job = nullptr);
    static void updateLinkArrayFromDLL(EditorLinkList* list, const KyLinkCheckJob* job = nullptr, bool unsettledOnly = false);
    static void updateLinkArrayFromDLL_Aux(EditorLinkStore_Main* link, const KyLinkCheckJob* job = nullptr);
    static void updateLinkArrayFromDLL_CheckMediaType(EditorLinkStore_Main* link, const char16_t* contentType);
    // Why a link answered with contentType is not what its kind (the record's kind flags) or its
    // declared type (expected, may be null) asks for: the comment of a "Check Media Type" link;
    // empty when it is. The Batch Wizard judges its links by it too.
    static std::u16string linkMediaTypeProblem(uint32_t flags, const char16_t* expected,
                                               const std::u16string& contentType);
    // The record's kind flag of a link from the engine's link flags: the first kind the link has.
    static uint32_t linkKindFlags(uint32_t engineFlags);
    static void updateLinkArrayFromDLL_CheckMediaType_Bad(EditorLinkStore_Main* link, const StrStore& message);
    // Clears the handed-over marks, so that the next hand-over gives the links again.
    static void reset_ForLinkCacheReset(PointerArrayManagerT<fileinfoclass>* documents);
    void reset_ForLinkCacheReset();
    // Flags 0: update() of every document; UpdateAllLineHighlighting: their line highlighting (the
    // caller refreshes the window's view).
    static constexpr unsigned int UpdateAllLineHighlighting = 0x2;
    // Images of the link rows and of the Links sheet.
    static constexpr int LinkImageBad = 0;
    static constexpr int LinkImageWarning = 1;
    static constexpr int LinkImageNotChecked = 2;
    static constexpr int LinkImageGood = 3;
    static constexpr int LinkImageNone = 4;
    static int linkImage(int category);
    static constexpr unsigned int SheetImageRecount = 0x2;
    static constexpr unsigned int SheetImageSoFar = 0x4;   // with SheetImageRecount: LinkArrayUnsettled
    void updateResults_LinksSheetImageIndex(unsigned int flags);
    // Fills the Links list: 0 filled, 1 no result, 2 already showing this document, -3 no link
    // list, -1 no list view.
    static constexpr uint32_t LinksForce = 0x2;
    int updateLinksResults(uint32_t flags);
    void updateStatusBar_Links() const;
    static constexpr uint64_t LinksOnlyBadAbove = 500;
    static constexpr size_t LinksShownAtMost = 2500;
    // The once-per-run tip about long link lists was shown.
    static bool linksTipShown;

    // The view that the main window shows as active, when it shows this record (for jobs and for
    // keeping caret and top line across a load); the main window sets it.
    static KyEditView* activeView;

    // ---- fields, in the order of the record ----
    StrStore basehref;
    StrStore tempCopyPath;
    StrStore stringResult;
    StrStore copyPath;
    codepage_t codePage = -1;
    bool bom = false;
    bool localFile = false;
    QWidget* resultsView = nullptr;        // not owned
    KyEditDocument* resultDoc = nullptr;   // owned; emptied, not freed, when the result goes
    QWidget* tagCountView = nullptr;       // not owned
    QWidget* linksView = nullptr;          // not owned
    QWidget* lineResultsView = nullptr;    // not owned
    int32_t lineResultsLine = -1;
    int32_t kind = 0;
    uint32_t docFlags = 0;
    bool refreshingResult = false;
    uint32_t state = 0;
    PointerArrayManagerT<fileinfoclass>* openList = nullptr;   // not owned
    int32_t forcedKind = 0;
    uint32_t messageSort = 0;
    uint32_t tagCountSort = 3;
    uint32_t linkSort = LinkSortStatus | LinkSortAscending;
    fileinfoclass* majorUndo = nullptr;    // owned
    fileinfoclass* majorRedo = nullptr;    // owned
    StrStore undoCaption;
    int64_t resultsLineCount = -1;
    uint32_t resultFlags = 0;
    codepage_t sourceCodePage = -1;
    bool sourceBom = false;
    uint32_t bomFlags = 0;
    msginfoclass* currentMessage = nullptr;   // not owned
    int64_t linesAtMarks = -1;                // the text's lines when the message lines last matched the marks
    bool followQueued = false;
    std::shared_ptr<fileinfoclass*> liveToken = std::make_shared<fileinfoclass*>(this);   // a queued call's check
    StrStore loadError;
    // The recovery copy of the text (KyRecoveryCopies.h): restored from at the start or written
    // while the text is changed and unsaved; it goes when the document is saved or closed.
    std::shared_ptr<KyRecoveryCopies::Slot> recoverySlot;
    uint64_t textChanges = 0;      // changes of the text so far
    uint64_t copiedChanges = 0;    // of them, those in the copy last handed to the writer
    bool copyWriting = false;      // a copy of it waits or is being written
    int64_t copyNotBefore = 0;     // the clock's milliseconds: no copy taken before

    KyEditView* jobView = nullptr;          // not owned
    StrStore previewCopyPath;
    int32_t replaceCount = -1;
    uint64_t numLinks = 0;
    EditorLinkList* links = nullptr;                 // owned, with its counters
    EditorLinkStoreSupport* linkSupport = nullptr;   // owned; kept across rebuilds of links
    int64_t results = -1;                   // engine handle, owned
    fileinfoextraclass* webOrigin = nullptr;   // owned (web fetch)
    FILETIME fileTime;
    bool hasFileTime = false;
    uint32_t fileSize = 0;
    FILETIME readTime;               // as read or saved (setFileTime)
    bool hasReadTime = false;
    uint32_t readSize = 0;
    int32_t jobsubtype = -1;
    bool linkCheckStopped = true;
    int32_t savedShown = -1;
    int32_t saveFilterIndex = 0;
    StrStore path;
    int32_t longLines = -1;
    int32_t tabColor = DefaultTabColor;
    KyEditDocument* editDoc = nullptr;      // owned
    int64_t lastFileCheck = 0;
    StrStore searchPattern;
    PointerArrayManagerExT<msginfoclass> messages{false};   // its saved flag is the filled mark
    std::unique_ptr<msginfoclass[]> messageBlock;           // the messages (one block per result)
    KyMessageTextPool messageTexts;                         // their texts
    std::vector<KyMessageCategory> categories;              // sorted by name, case ignored
    StringArrayStore* wordLists[3] = {nullptr, nullptr, nullptr};   // owned
    uint64_t wordCursors[3] = {0, 0, 0};

private:
    // Deletes the messages (and their marks), the counters and the categories.
    void clearMessages();
    void deleteWordLists(int count);
    // Deletes the previous copy file of a kind; false when a preview copy is still in use.
    bool deleteCopyFile(StrStore& copyField, bool preview);
    // Creates the copy file beside the document exclusively; its path, or empty on failure.
    std::u16string createCopyName(bool preview);
    void deleteSnapshotChain();
};
