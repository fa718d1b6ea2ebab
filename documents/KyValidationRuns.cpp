// Validation and tool runs, loading a tool's output, and memory sources of jobs.
#include "KyValidationRuns.h"

#include <QWidget>

#include <string>
#include <cstring>
#include <string_view>
#include <vector>

#include "FileStore.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyMainWindowStatus.h"
#include "KyMainWindowTabs.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "UniCodeRangeClass.h"
#include "WindowControl.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "tabinfoclass.h"
#include "toolsclass.h"

namespace {

// Status-bar colours.
constexpr unsigned int StatusError = 2;
constexpr unsigned int StatusGreen = 4;

// Does nothing when there is no main window, so the runs below can report their progress without
// checking for one.
void status(const std::u16string& text, unsigned int flags)
{
    if (KyMainWindowStatus* window = KyGetMainWindowStatus()) window->setStatusBarText(text.c_str(), flags);
}

// Gives -1 when prg is not set; both runs hand the value to runJob as it is.
int64_t editorConfiguration() { return prg ? prg->runtime.getEditorConfiguration() : -1; }

// The window a job's run is owned by: the given widget's native window, else the main window, else
// 0. winId() creates the native window if the widget has none yet.
QXEOwner ownerWindow(QWidget* owner)
{
    if (owner) return static_cast<QXEOwner>(owner->winId());
    const KyMainWindowStatus* window = KyGetMainWindowStatus();
    return window ? window->applicationWindow() : 0;
}

// Only the kinds listed get a job type of their own; everything else, HTML included, is run as
// QXEJobTypeValidate. runValidation passes KindHTML when it has no document, so an outside file
// takes that default too.
int32_t jobTypeOfKind(int kind)
{
    switch (kind) {
    case fileinfoclass::KindCSS: return QXEJobTypeCss;
    case fileinfoclass::KindJavaScript: return QXEJobTypeJavaScript;
    case fileinfoclass::KindJSON: return QXEJobTypeJson;
    case 39: return QXEJobTypeJsonVariant;
    case fileinfoclass::KindJSONLines: return QXEJobTypeJsonLines;
    case fileinfoclass::KindNDJSON: return QXEJobTypeNdjson;
    default: return QXEJobTypeValidate;
    }
}

// Turns null into an empty string, since building a std::u16string from a null pointer is
// undefined behaviour.
std::u16string text16(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// Points into the live tool settings, so callers both read and write the remembered name through
// it. Null as long as there are no settings; every caller checks for that.
StrStore* lastFile(bool tool)
{
    if (!prg || !prg->toolSettings) return nullptr;
    return tool ? &prg->toolSettings->lastToolFile : &prg->toolSettings->lastValidateToolFile;
}

// The first line end of a text, "\r\n" when it has none.
std::u16string lineEndOf(const std::u16string& text)
{
    // Only the first break counts: "a\rb\n" gives "\r", because the character after that '\r' is
    // 'b'. The bound is tested before text[at + 1] is read, so a '\r' at the very end also gives
    // "\r".
    const size_t at = text.find_first_of(u"\r\n");
    if (at == std::u16string::npos) return u"\r\n";
    if (text[at] == u'\r') return at + 1 < text.size() && text[at + 1] == u'\n' ? u"\r\n" : u"\r";
    return u"\n";
}

bool isTool(int id, std::initializer_list<int> ids)
{
    for (int i : ids)
        if (i == id) return true;
    return false;
}

}  // namespace

// ---- validation ----

int runValidation(fileinfoclass* document, int mode, unsigned int flags)
{
    using namespace KyValidate;
    // A document is needed only when the text comes from the editor; with OutsideFile the name in
    // the run-time state takes its place.
    if (!document && !(flags & OutsideFile)) return -7;
    const StrStore outside(prg ? prg->runtime.outsideFileName.c_str() : u"");
    StrStore name;
    if (flags & OutsideFile)
        name.setString(outside.c_str());
    else
        document->getFilename(name, fileinfoclass::NamePath | fileinfoclass::NameAddress);
    status(u"Validating " + text16(name.c_str()) + u"...", StatusGreen);
    WindowControl guard(1, nullptr);
    guard.setCursor(WindowControl::Hourglass);

    const int64_t job = getNewHandle(QXEKindJob);
    if (job < 0) return -1;
    // For an outside file the document is dropped here. The later steps then find null and leave
    // it alone: its kind does not choose the job type, no mode is stored in it, and neither
    // results nor an update reach it.
    if (document && !(flags & OutsideFile)) document->setQXEJobStuff(job);
    else if (document) document = nullptr;

    int result = 0;
    const int32_t type = mode == ModeLinksOnly ? QXEJobTypeLinksOnly
                                               : jobTypeOfKind(document ? document->getFileType() : fileinfoclass::KindHTML);
    // StoreMode stores the mode as the caller passed it, because this comes before ModeStored is
    // replaced by a real mode below.
    if (setInteger(job, QXEJobIntType, type) < 0)
        result = -2;
    else if ((flags & StoreMode) && document)
        document->set_jobsubtype(mode);
    // With ModeStored (-1) a document holding mode 3 gives 3; one holding a negative mode falls
    // back to the default from the interface record. Without that record the mode stays -1 and the
    // test below sets none. ModeLinksOnly (-2) passes both tests untouched, since its job type
    // alone says what to do.
    if (mode == ModeStored) {
        mode = document && document->get_jobsubtype() >= 0
                   ? document->get_jobsubtype()
                   : (prg && prg->interfaceRecord ? prg->interfaceRecord->getDefaultJobSubtype_AsInt() : -1);
    }
    if (mode >= 0 && setInteger(job, QXEJobIntMode, mode) < 0) result = -2;

    // One failed setting does not stop the others; the failure is only noted and becomes -6 before
    // the run. A negative result takes precedence over it, so a failed type or mode is returned as
    // -2.
    bool otherFailed = false;
    auto flag = [&](int32_t word, int32_t bit, int32_t on) {
        if (setFlag(job, word, bit, on) < 0) otherFailed = true;
    };
    if (result == 0) {
        if (flags & ReportFlag) flag(QXEJobWordReport, QXEJobReportCallerFlag, 1);
        if (flags & OptionsOff) flag(QXEJobWordOptions, QXEJobOptEditorOption, 0);
        if (document && (document->state & fileinfoclass::FIS_BROWSER_SOURCE))
            flag(QXEJobWordReport, QXEJobReportBrowserSource, 1);
        flag(QXEJobWordOptions, QXEJobOptEditorRun, 1);
        flag(QXEJobWordOptions, QXEJobOptEditorResults, 1);
        if (flags & OutsideFile) {
            if (setString(job, QXEJobTextFile, outside.c_str()) < 0) otherFailed = true;
            flag(QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
            flag(QXEJobWordOptions, QXEJobOptFileTool, 1);
            flag(QXEJobWordOptions, QXEJobOptWriteResults, 1);
        } else {
            const bool selection =
                prg && prg->interfaceRecord && (prg->interfaceRecord->flags5 & interfaceclass::Flags5ValidateSelection);
            // The document decides whether a selection really went into the job and says so in
            // FIS_SELECTION_IN_JOB, so that state is read after this call and not the user's
            // option. For a selection, the type chosen earlier from the document's kind is
            // replaced by QXEJobTypeValidate.
            document->saveEditToJob(job, selection ? 1 : 0);
            if (document->state & fileinfoclass::FIS_SELECTION_IN_JOB) {
                if (setInteger(job, QXEJobIntType, QXEJobTypeValidate) < 0) result = -2;
                flag(QXEJobWordReport, QXEJobReportSelection, 1);
            }
            flag(QXEJobWordOptions, QXEJobOptEditorLines, 1);
            StrStore label;
            // NameNoUntitled can leave the label empty; the job then gets a fixed text in place of
            // a file name.
            document->getFilename(label,
                                  fileinfoclass::NamePath | fileinfoclass::NameAddress | fileinfoclass::NameNoUntitled);
            if (setString(job, QXEJobTextFile, label.getLength() ? label.c_str() : u"Not Available") < 0)
                otherFailed = true;
        }
        if (flags & CallerOption) flag(QXEJobWordOptions, QXEJobOptCallerOption, 1);
    }
    // Nothing has run yet, so the job is the only handle to free.
    if (result < 0 || otherFailed) {
        freeHandle(job, 0);
        return result < 0 ? result : -6;
    }

    const int64_t results = runJob(ownerWindow(nullptr), editorConfiguration(), job, 0);
    if (results < 0) {
        status(u"Validation failed.", StatusError);
        freeHandle(job, 0);
        return -3;
    }
    // The results handle has two possible ends. An outside file has no document to hold it, so it
    // is freed here; otherwise it is handed to the document and must not be freed in this
    // function. The name remembered in either branch is the one KyRevalidateLastDocument reads; a
    // document that is not a local file leaves the earlier name in place.
    if (flags & OutsideFile) {
        if (StrStore* last = lastFile(false)) last->setString(outside.c_str());
        freeHandle(results, 0);
    } else {
        if (document->localFile)
            if (StrStore* last = lastFile(false)) last->setString(document->path.c_str());
        document->setHandle_ValResults(results, 0);
    }
    freeHandle(job, 0);
    // This replaces the "Validating" text set at the start; with NoStatusRefresh that text stays
    // for the caller to deal with.
    if (!(flags & NoStatusRefresh))
        if (KyMainWindowStatus* window = KyGetMainWindowStatus()) window->updateStatusBarText();
    if (document) document->update();
    return 0;
}

int KyRevalidateLastDocument(QObject* sender)
{
    (void)sender;
    // lastFile gives a pointer only when prg exists, so prg is used below without a further check.
    StrStore* last = lastFile(false);
    if (last && last->getLength()) {
        // runValidation takes an outside file's name from the run-time state and not from a
        // parameter, so the remembered name has to be put there first. The result of the run is
        // not passed on: 0 means only that there was a file to try.
        prg->runtime.outsideFileName.setString(last->c_str());
        runValidation(nullptr, 0, KyValidate::OutsideFile);
        return 0;
    }
    if (KyMainWindowStatus* window = KyGetMainWindowStatus())
        window->displayMessage(u"There is no previous document to validate. Please validate a document first.",
                               u"Quillmark: No Previous Document", KyMainWindowStatus::MessageInformation,
                               u"Validate a document first.", nullptr);
    return 1;
}

// ---- tools ----

namespace {

// Makes the new version of a document from a tool's output; the new record, in place of the old.
bool endsWithLineBreak(const std::u16string& text)
{
    return !text.empty() && (text.back() == u'\n' || text.back() == u'\r');
}

// The line ends of a text, in order.
std::vector<std::u16string> lineEndsOf(const std::u16string& text)
{
    // A "\r\n" pair counts as one break, which is why the index skips its second half:
    // "a\r\nb\rc\n" gives "\r\n", "\r", "\n". The entry at index n is thus the break that ends
    // line n, counted from 0, as keepLineEnds expects.
    std::vector<std::u16string> ends;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ends.emplace_back(u"\n");
        } else if (text[i] == u'\r') {
            const bool pair = i + 1 < text.size() && text[i + 1] == u'\n';
            ends.emplace_back(pair ? u"\r\n" : u"\r");
            if (pair) ++i;
        }
    }
    return ends;
}

// The engine's lines say nothing of line ends: the new version keeps the old one's, line by line
// (a tool that keeps the lines keeps mixed ends too; further lines take the first end), and the
// final line break the old had, or its lack.
void keepLineEnds(const KyEditDocument* old, KyEditDocument* fresh)
{
    if (!old || !fresh) return;
    // Both texts are copied before anything changes. With "a\r\nb\n" as the old text and "x\ny\nz"
    // as the new, x gets "\r\n", y gets "\n", and z gets the final "\n" because the old text ended
    // with one: "x\r\ny\nz\n".
    const std::u16string before = old->text();
    const std::u16string after = fresh->text();
    const std::vector<std::u16string> ends = lineEndsOf(before);
    const std::u16string first = lineEndOf(before);
    std::u16string text;
    text.reserve(after.size());
    size_t line = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        const char16_t c = after[i];
        if (c != u'\n' && c != u'\r') {
            text.push_back(c);
            continue;
        }
        // Steps over the '\n' of a pair, so that the pair takes one entry of ends and the test for
        // the last character below sees the end of the whole break.
        if (c == u'\r' && i + 1 < after.size() && after[i + 1] == u'\n') ++i;
        if (i + 1 == after.size()) break;   // the final break is the old text's to give
        text += line < ends.size() ? ends[line] : first;
        ++line;
    }
    // An empty new text gets no break, even if the old text ended with one.
    if (endsWithLineBreak(before) && !text.empty()) text += ends.empty() ? first : ends.back();
    // When nothing differs, the fresh document is left as loaded.
    if (text == after) return;
    fresh->beginUpdate();
    fresh->setText(text);   // one change, no undo history
    fresh->endUpdate();
}

fileinfoclass* makeToolVersion(fileinfoclass* old, int toolId, int64_t results, const std::u16string& toolName)
{
    // For these tools the cursor and the scroll position are carried over to the new version; for
    // the others they are not.
    const bool keepsPlace = isTool(toolId, {QXEJobTypeLowercase, QXEJobTypeUppercase, QXEJobTypeTemplate, QXEJobTypeQuote});
    KyEditView* view = fileinfoclass::activeView;
    // The active view may be showing another document; it is then left out of everything below.
    if (view && view->editDocument() != old->editDoc) view = nullptr;
    int top = 0;
    int64_t caret = 0;
    if (view) {
        if (keepsPlace) {
            top = view->firstVisibleLine();
            caret = view->cursorOffset();
        }
        // Painting stays off while the documents are exchanged, so no half-finished state is
        // drawn. It must be turned on again at the end, so an early return added in between would
        // leave the view frozen.
        view->setUpdatesEnabled(false);
    }
    PointerArrayManagerT<fileinfoclass>* list = old->openList;
    auto* fresh = new fileinfoclass(list);
    fresh->copyFrom(old, keepsPlace ? 7 : 15);
    // The order matters: the output has to be loaded before keepLineEnds can compare it, and the
    // old record must still hold its text at that point.
    fresh->loadEditFromResult(results, fileinfoclass::LoadMarkModified);
    keepLineEnds(old->editDoc, fresh->editDoc);
    fresh->setMajorUndo(old, toolName.c_str());
    fresh->setSaved(false);
    if (isTool(toolId, {QXEJobTypeTidyAsk, QXEJobTypeTidy})) fresh->state |= fileinfoclass::FIS_REDETECT_CODE_PAGE;
    KyMainWindowTabs* window = KyGetMainWindowTabs();
    if (list) tabinfoclass::updateForFileInfoChange(window ? window->tabRecords() : nullptr, fresh, old, list,
                                                    tabinfoclass::ChangeInList | tabinfoclass::ChangeRefreshTab | tabinfoclass::ChangeNoSelect);
    fileinfoclass::updateOpenDocuments(old, fresh, fileinfoclass::OpenRowsAdd);
    // The test is repeated because the tab and list updates above have run since the first one;
    // the view is switched only if it still shows the old document.
    if (view && view->editDocument() == old->editDoc) view->showDocument(fresh->editDoc);
    if (KyMainWindowTabs* window = KyGetMainWindowTabs()) window->selectTab(nullptr, fresh, 0);
    if (view) {
        if (keepsPlace) {
            // The new text may be shorter, so the offset is held to its length: 120 in a text of
            // 100 becomes 100. The top line is set after the cursor, so that it has the last word
            // on the scroll position.
            KyEdit::setCursorOffset(view, std::min<int64_t>(caret, fresh->editDoc->length()), 0);
            view->setFirstVisibleLine(top);
        }
        view->setUpdatesEnabled(true);
    }
    return fresh;
}

}  // namespace

int runTool(QWidget* owner, int toolId, unsigned int flags)
{
    const std::u16string toolName = text16(QXEIsBound() ? QXEGetString6W(QXEToolNames, toolId) : nullptr);
    status(u"Processing...", StatusGreen);
    KyMainWindowTabs* window = KyGetMainWindowTabs();
    fileinfoclass* document = window ? window->getActiveFileInfoClassPtr() : nullptr;
    const bool outside = (flags & 4) != 0;
    // A file run needs no open document.
    if (!document && !outside) return -5;
    // Asked before any job exists, so declining leaves nothing to free. Testing outside first also
    // keeps document, which may be null for a file run, from being used.
    if (isTool(toolId, {QXEJobTypeTidyAsk, QXEJobTypeTidy}) && !outside && !document->canTidy()
        && QXEDisplayMessage(0, QXEDialogAskTidy, 0) != 1) {
        status(u"Processing not done.", StatusError);
        return 1;
    }
    WindowControl guard(1, nullptr);
    guard.setCursor(WindowControl::Hourglass);
    const int64_t job = getNewHandle(QXEKindJob);
    if (job < 0) return -1;
    if (setInteger(job, QXEJobIntType, toolId) < 0) {
        freeHandle(job, 0);
        return -2;
    }
    const StrStore outsideName(prg ? prg->runtime.outsideFileName.c_str() : u"");
    // An open document hands over its edited text and gives a path only when it is a local file. A
    // file run gives just the name and lets the job read the file.
    if (!outside) {
        document->setQXEJobStuff(job);
        document->saveEditToJob(job, 0);
        if (document->localFile) {
            StrStore path;
            document->getFilename(path, fileinfoclass::NamePath | fileinfoclass::NameNoUntitled);
            setString(job, QXEJobTextFile, path.c_str());
        }
    } else {
        bool failed = setString(job, QXEJobTextFile, outsideName.c_str()) < 0;
        // The file is read in the code page the editor opens it in.
        const codepage_t codePage = FileStore::documentCodePageOfFile(outsideName.c_str());
        // A negative code page means none was found, and the job is then given none. The call
        // stands before "|| failed" here and in the loop so that it is made even after an earlier
        // failure, while that failure is still kept.
        if (codePage >= 0) failed = setInteger(job, QXEJobIntCodePage, codePage) < 0 || failed;
        for (int32_t bit : {QXEJobOptSourceIsFile, QXEJobOptFileTool, QXEJobOptWriteResults})
            failed = setFlag(job, QXEJobWordOptions, bit, 1) < 0 || failed;
        if (failed) {
            freeHandle(job, 0);
            return -6;
        }
    }
    const int64_t results = runJob(ownerWindow(owner), editorConfiguration(), job, 0);
    if (results < 0) {
        status(u"Processing not done.", StatusError);
        freeHandle(job, 0);
        return -3;
    }
    // Only a conversion of an outside file is remembered, in the tool's own setting and not the
    // one used for validation.
    if (toolId == QXEJobTypeConvert && outside)
        if (StrStore* last = lastFile(true)) last->setString(outsideName.c_str());
    fileinfoclass* fresh = nullptr;
    if ((flags & 1) && !outside) {
        // A negative word means the flags could not be read. In that case, and when the tool gave
        // no output or changed nothing, no new version is made and the open document stays as it
        // is.
        const int32_t word = getFlag(results, QXEResultWordTool, 0);
        if (word >= 0 && !(word & (QXEResultNoOutput | QXEResultUnchanged)))
            fresh = makeToolVersion(document, toolId, results, toolName);
    }

    int result = 0;
    std::u16string text;
    unsigned int color = StatusGreen;
    // The test is for anything but 0, so a negative answer, from flags that could not be read, is
    // reported as a failure too.
    if (getFlag(results, QXEResultWordStatus, QXEResultFailed) != 0) {
        result = -7;
        text = toolName + u" processing encountered an error.";
        // The engine's reason, when it gives one.
        if (const char16_t* why = QXEGetStringW(job, QXEJobTextLastError); why && *why)
            text += u" " + std::u16string(why);
        color = StatusError;
    } else if (getFlag(results, QXEResultWordTool, QXEResultUnchanged) != 0) {
        text = toolName + u" did not change anything.";
    } else if (toolId == QXEJobTypeQuote) {
        // The count goes into the text twice, as a number and to choose between the singular and
        // plural of "value".
        const int64_t n = QXEGetInteger2EZ(results, QXEResultChangedValues, 0);
        text = KyWide::format(u"%I64d", static_cast<long long>(n)) + u" attribute "
               + text16(StrStore::pluralize(u"value", n).c_str()) + u" quoted or changed.";
    } else {
        // Of the result's messages only number 1 is shown, and it is asked for only when there is
        // at least one.
        text = toolName + u" processing completed successfully.";
        // How the tool read the document, when it says.
        if (QXEGetIntegerEZ(results, QXEResultIntMessages) > 0)
            if (const char16_t* note = QXEGetString2W(results, QXEMessageText, 1); note && *note) text += u" " + std::u16string(note);
        if (fresh) fresh->reset_Handles(fileinfoclass::HandlesDetach | fileinfoclass::HandlesRefresh);
    }
    status(text, color);
    // The engine's reason and note are read from these handles, so they are freed only after the
    // text has been put together. Each early return above frees the job itself, as there are no
    // results to free by then.
    freeHandle(job, 0);
    freeHandle(results, 0);
    return result;
}

bool KyLoadDocFromResult(KyEditDocument* document, fileinfoclass* record, int64_t results)
{
    if (!document) return false;
    const std::u16string before = document->text();
    // The line end and the final break must be taken before clear(), which removes the only text
    // that shows them.
    const std::u16string lineEnd = lineEndOf(before);
    // The engine's lines say nothing of a final line break: the document keeps the one it had.
    const bool finalBreak = endsWithLineBreak(before);
    document->clear();
    if (results < 0 || !QXEIsBound()) return false;
    const int64_t n = QXEGetIntegerEZ(results, QXEResultIntLines);
    if (n < 0) return false;
    const int64_t codePage = QXEGetIntegerEZ(results, QXEResultIntCodePage);
    // A negative value means that the result names no code page; the code page and the byte-order
    // mark then stay as they were. With a record the code page is set through it, and the mark
    // goes to both the record and its edit document.
    if (codePage >= 0) {
        const bool mark = QXEGetIntegerEZ(results, QXEResultIntByteOrderMark) != 0;
        if (record) {
            record->setCodePage(static_cast<codepage_t>(codePage), true);
            record->bom = mark;
            if (record->editDoc) record->editDoc->preamble = mark;
        } else {
            document->codePage = static_cast<codepage_t>(codePage);
            document->preamble = mark;
        }
    }
    std::u16string text;
    // Line ends go between lines, so n lines get n - 1 of them. A line that comes back null still
    // counts as an empty one: "a", null, "c" with "\r\n" gives "a\r\n\r\nc", and the line numbers
    // still match the engine's.
    for (int64_t i = 0; i < n; ++i) {
        if (i) text += lineEnd;
        const char16_t* line = QXEGetString2W(results, QXEResultLineOutput, i);
        if (line) text += line;
    }
    // If the last output line is empty, the text already ends with a break, and a second one would
    // add a line.
    if (finalBreak && !text.empty() && !endsWithLineBreak(text)) text += lineEnd;
    document->beginUpdate();
    document->setText(text);   // one change, no undo history
    document->endUpdate();
    return true;
}

// ---- memory sources ----

void saveMemoryStreamToJobBuffer(const std::string* bytes, int64_t job, const char16_t* charset, int flags)
{
    if (!bytes || job < 0 || !QXEIsBound()) return;
    QXESetInteger(job, QXEJobIntSource, QXESourceMemory);
    QXESetInteger(job, QXEJobIntSourceOption, 0);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes->data());
    const size_t size = bytes->size();
    // -1 stands for an encoding not yet known; it is kept to the end if neither the mark, the name
    // nor the guess settles it.
    codepage_t cp = -1;
    size_t skip = 0;
    int32_t mark = QXEMarkNone;
    if (size > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        mark = QXEMarkUtf8;
        cp = 65001;
        skip = 3;
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        mark = QXEMarkUtf16BigEndian;
        cp = 1201;
        skip = 2;
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        mark = QXEMarkUtf16LittleEndian;
        cp = 1200;
        skip = 2;
    }
    QXESetFlag(job, QXEJobWordByteOrderMark, mark, 1);
    // The mark is left out of what is decoded, so it cannot turn up as a character at the start of
    // the first line.
    const char* body = bytes->data() + skip;
    const size_t count = size - skip;
    if (charset && *charset) {
        if (KyWide::icmp(charset, u"utf-16") == 0) {
            // A mark already found decides the encoding, even a UTF-8 one under the name utf-16.
            // Without a mark the byte order is judged from the units themselves. They are copied
            // with memcpy because the bytes need not be aligned for char16_t, and count / 2 leaves
            // out an odd last byte.
            if (mark != QXEMarkUtf16BigEndian && mark != QXEMarkUtf16LittleEndian && mark != QXEMarkUtf8) {
                std::u16string units(count / 2, u'\0');
                std::memcpy(units.data(), body, units.size() * 2);
                cp = KyUnicode::looksLikeLittleEndian(units.c_str(), units.size()) ? 1200 : 1201;
            }
        } else if (KyWide::icmp(charset, u"utf-8") == 0) {
            cp = 65001;
        } else {
            // A name that is not recognised leaves cp as the mark set it, or at -1.
            const codepage_t named = StrStore::getCodePageFromString(charset);
            if (named > 0) cp = named;
        }
    } else if (mark == QXEMarkNone) {
        // Guessing is the last resort, with neither a name nor a mark. Values below -1 are brought
        // to -1, the one value the branches below take as unknown.
        cp = FileStore::guessCodePageFromStream(body, count, flags);
        if (cp < -1) cp = -1;
    }

    std::u16string text;
    if (cp == 65001) {
        text = KyWide::fromUtf8(std::string_view(body, count));
    } else if (cp == 1200 || cp == 1201) {
        // The bytes are swapped once, here, for big-endian; an odd last byte is no character.
        text.resize(count / 2);
        // The bytes 41 00 under 1200 and 00 41 under 1201 both give 0x0041. Building each unit by
        // shifts makes the result independent of the machine's own byte order.
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char a = static_cast<unsigned char>(body[2 * i]);
            const unsigned char b = static_cast<unsigned char>(body[2 * i + 1]);
            text[i] = cp == 1200 ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
        }
        if (count % 2) text += u'\uFFFD';
    } else if (cp == -1) {
        // With no known encoding each byte becomes the character of the same number, so E9 gives
        // U+00E9. The cast to unsigned char is needed: a signed char would be extended to U+FFE9.
        text.reserve(count);
        for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(static_cast<unsigned char>(body[i]));
    } else {
        // The mark was skipped above, hence CodePageBomHandled. The decoded length is passed
        // along, so the text is not cut at a null character.
        StrStore decoded;
        decoded.setStringFromCodePage(body, static_cast<long long>(count), cp, StrStore::CodePageBomHandled);
        text.assign(decoded.c_str(), static_cast<size_t>(decoded.getLength()));
    }
    // For an unknown encoding the job is told no code page.
    if (cp != -1) QXESetInteger(job, QXEJobIntCodePage, cp);
    size_t start = 0;
    // Sends one line per break, with "\r\n" taken as one: "a\r\n\r\nb" sends "a", "" and "b". A
    // final break adds no empty line, since for "a\n" start becomes 2, the size of the text, and
    // the loop ends. An empty text sends nothing.
    while (start < text.size()) {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) end = text.size();
        QXESetStringW(job, QXEJobTextAppendLines, text.substr(start, end - start).c_str());
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
}
