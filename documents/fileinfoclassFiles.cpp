// The document record's files: loading with code-page choice and the encoding check, saving in
// the document's code page, copies, engine jobs and the file-time watch.
#include <algorithm>
#include <cerrno>

#include "FileStore.h"
#include "KyClockService.h"
#include "KyConsole.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditSetup.h"
#include "KyEditView.h"
#include "KyException.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyMainWindowStatus.h"
#include "KyMemoryStream.h"
#include "KyTempFiles.h"
#include "KyUtf8Check.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "fileinfoclass.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"
#include "prgclass.h"

namespace {

// Where a case-insensitive ASCII tag start (such as "<head") begins in bytes, from at: followed by
// a blank, "/" or ">"; npos when none.
size_t findTag(const std::string& bytes, std::string_view tag, size_t at = 0)
{
    for (; at + tag.size() <= bytes.size(); ++at) {
        if (KyWide::nicmpA(bytes.data() + at, tag.data(), tag.size()) != 0) continue;
        const char next = at + tag.size() < bytes.size() ? bytes[at + tag.size()] : '\0';
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f')
            return at;
    }
    return std::string::npos;
}

// The preview copy of a page fetched from the web is read by the browser from a temporary folder:
// a <base href> of the page's own address makes its relative style sheets, images and links
// resolve where the page came from, as they do in the Links sheet. A page with a <base> of its own
// keeps it; a copy in an encoding that is not ASCII-compatible is left as it is.
void addWebBase(const std::u16string& copy, const std::u16string& address, codepage_t cp)
{
    if (FileStore::isUnicodeCodePage(cp) && cp != KyCodePage::CP_UTF8) return;  // UTF-16, UTF-32, UTF-7
    if (KyWide::nicmp(address.c_str(), u"http://", 7) != 0 && KyWide::nicmp(address.c_str(), u"https://", 8) != 0)
        return;
    std::string bytes;
    if (!KyFile::readPrefix(copy.c_str(), u"rb", 256u << 20, bytes)) return;
    if (findTag(bytes, "<base") != std::string::npos) return;
    std::string href;
    for (char c : KyWide::toUtf8(address)) {
        if (c == '&') href += "&amp;";
        else if (c == '"') href += "&quot;";
        else if (c == '<') href += "&lt;";
        else if (c == '>') href += "&gt;";
        else href += c;
    }
    size_t at = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    for (std::string_view tag : {"<head", "<html"}) {
        const size_t start = findTag(bytes, tag);
        if (start == std::string::npos) continue;
        const size_t end = bytes.find('>', start);
        if (end != std::string::npos) at = end + 1;
        break;
    }
    if (at <= 3) {
        const size_t doctype = findTag(bytes, "<!doctype");
        const size_t end = doctype == std::string::npos ? std::string::npos : bytes.find('>', doctype);
        if (end != std::string::npos) at = end + 1;
    }
    bytes.insert(at, "<base href=\"" + href + "\">");
    std::FILE* out = KyFile::open(copy.c_str(), u"wb");
    if (!out) return;
    KyFile::write(out, bytes.data(), bytes.size());
    KyFile::close(out);
}

// The declaration search of the guessers reads the bytes as HTML.
constexpr int GuessAsHtml = 1;

bool isUnicode(codepage_t cp) { return FileStore::isUnicodeCodePage(cp); }

// Whether the bytes are acceptable text in the code page, as the load's check sees them.
bool readsAs(const char* data, size_t size, codepage_t cp)
{
    KyUnicode::CheckEncodingArgsClass check;
    check.data = data;
    check.dataSize = size;
    check.codePage = KyCodePageOfMark(data, size, cp, nullptr);
    return check.checkEncodingWork();
}

// The code page a file is read in when the editor only remembers one (the last session, the recent
// list, the document's last load): the file may have been converted since. A mark or a declaration
// its bytes satisfy wins; so does UTF-8 over a single-byte page that would turn its characters into
// mojibake; a remembered page the bytes do not satisfy gives way to the file's own detection.
codepage_t rememberedOrOwn(const char* data, size_t size, codepage_t remembered, codepage_t detected)
{
    const codepage_t claimed = FileStore::claimedCodePage(data, size, nullptr);
    if (claimed >= 0 && readsAs(data, size, claimed)) return claimed;
    const bool wide = isUnicode(remembered) && remembered != KyCodePage::CP_UTF8;
    if (claimed < 0 && detected == KyCodePage::CP_UTF8 && remembered != KyCodePage::CP_UTF8 && !wide
        && std::any_of(data, data + size, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return KyCodePage::CP_UTF8;
    return readsAs(data, size, remembered) ? remembered : detected;
}

// The start of the names of the editor's copies of a document.
constexpr const char16_t* CopyPrefix = u"~qmv_";

// Top line and caret of the views showing a document, kept across a reload of its text. The caret
// keeps its line and column (a column past the line's new end goes to that end), so that a line
// grown or shrunk above it does not move it to another line.
struct ViewPlaces {
    struct Place {
        KyEditView* view;
        long topLine;
        long line;
        int64_t column;   // UTF-16 units from the line's start
    };
    std::vector<Place> places;
    KyEditDocument* document;
    explicit ViewPlaces(KyEditDocument* document) : document(document)
    {
        if (!document) return;
        for (KyEditView* view : document->views()) {
            const long position = view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
            const long line = view->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
            const long start = view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
            places.push_back({view, view->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), line,
                              document->offsetFromPosition(position) - document->offsetFromPosition(start)});
            view->setUpdatesEnabled(false);
        }
    }
    ~ViewPlaces()
    {
        for (const Place& p : places) {
            const long lines = p.view->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
            const long line = std::clamp(p.line, 0L, std::max(lines - 1, 0L));
            const int64_t start =
                document->offsetFromPosition(p.view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
            const int64_t end = document->offsetFromPosition(
                p.view->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
            p.view->setCursorOffsetRaw(std::min(start + p.column, end));
            p.view->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, p.topLine);
            p.view->setUpdatesEnabled(true);
        }
    }
};

void statusError(const char16_t* text)
{
    using Status = KyMainWindowStatus;
    if (Status* window = KyGetMainWindowStatus())
        window->displayMessage(text, u"", Status::MessageError | Status::MessageNoDialog, nullptr, nullptr);
}

void appendLoadError(StrStore* errorText, const char16_t* text)
{
    if (!errorText || !text) return;
    if (errorText->getLength()) errorText->append(u", ");
    errorText->append(text);
}

bool readFileTime(const char16_t* path, FILETIME& time, uint32_t& size)
{
    unsigned long high = 0;
    if (!KyFileOps::getLastWriteTime(path, time, &high)) return false;
    uint64_t whole = 0;
    if (!KyFile::getFileSize(path, whole)) return false;
    size = static_cast<uint32_t>(whole);
    return true;
}

}  // namespace

// ---- loading ----

int fileinfoclass::load2(LoadArgsClass& args)
{
    if (!args.doc) return -2;
    const bool named = args.fileName && *args.fileName;
    if (named && !KyFileOps::exists(args.fileName)) return -3;
    fileinfoclass* record = args.record;
    if (!named && !record) return 0;   // without a record a stream is not loaded
    // The views keep their caret and top line whatever comes of the load.
    ViewPlaces places(args.doc);

    // One read: the guess, the check and the load see the same bytes.
    KyMemoryStream bytes;
    if (named) {
        try {
            bytes.LoadFromFile(args.fileName);
        } catch (const Exception& e) {
            appendLoadError(args.errorText, e.ToString().c_str());
            return -4;
        }
    } else if (args.stream) {
        bytes.Write(args.stream->data(), args.stream->size());
    }
    const size_t size = static_cast<size_t>(bytes.Size());

    unsigned int found = 0;
    const codepage_t detected = FileStore::documentCodePage(bytes.Memory(), size, &found);
    if (record) record->bomFlags = found == FileStore::BomNone ? 0 : found;
    // The web charset's preference for UTF-16 comes with web fetch; it never applies here yet.
    codepage_t cp = args.codePage >= 0 ? args.codePage : detected;
    if (args.codePage >= 0 && args.codePageRemembered)
        cp = rememberedOrOwn(bytes.Memory(), size, args.codePage, detected);

    if (record) {
        record->state &= ~FIS_ENCODING_CHECK_FAILED;
        KyUnicode::CheckEncodingArgsClass check;
        check.stream = &bytes;
        // A byte-order mark decides the check's code page as it decides the load's.
        check.codePage = KyCodePageOfMark(bytes.Memory(), size, cp, nullptr);
        if (!check.checkEncoding()) {
            record->state |= FIS_ENCODING_CHECK_FAILED;
            if (check.errors && check.errors->hasError() && check.errors->text)
                appendLoadError(args.errorText, check.errors->text->c_str());
            return -4;
        }
        record->state |= FIS_ENCODING_CHECKED;
    }
    if (!KyLoadEditDocument(args.doc, bytes.Memory(), size, cp)) {
        appendLoadError(args.errorText, u"The text cannot be read in its code page.");
        return -4;
    }
    return 0;
}

int fileinfoclass::load(LoadArgsClass& args)
{
    loadError.setString(u"");
    if (state & FIS_REDETECT_CODE_PAGE) {
        args.codePage = -1;
        state &= ~FIS_REDETECT_CODE_PAGE;
    } else {
        args.codePage = sourceCodePage;
        args.codePageRemembered = localFile && !(state & FIS_CODE_PAGE_CHOSEN);
    }
    args.errorText = &loadError;
    args.doc = editDoc;
    args.record = this;
    if (load2(args) < 0) return -1;
    sourceCodePage = codePage = editDoc->codePage;
    sourceBom = bom = editDoc->preamble;
    editDoc->setModified(false);
    updateForFileSavedStatusChange();
    if (args.fileName && *args.fileName) setFileTime(args.fileName);
    longLines = -1;
    if (state & FIS_BROWSER_SOURCE) reset_Handles(HandlesDetach | HandlesRefresh | HandlesOnlyShown);
    return 0;
}

int fileinfoclass::reload()
{
    if (!localFile) return reloadFromWeb();
    int result = 1;
    try {
        LoadArgsClass args;
        args.fileName = path.c_str();
        if (load(args) < 0) return -1;
    } catch (const Exception&) {
        return -1;
    }
    reset_Handles(HandlesDetach | HandlesRefresh);
    return result;
}

int fileinfoclass::reloadFromWeb()
{
    if (!webOrigin || !webOrigin->url.getLength()) return 0;
    // A private file of its own, as every fetch has.
    const std::u16string body = KyTempFiles::createUniqueFile(u"QMVReloadFromWeb-", u".txt");
    if (body.empty()) return -2;
    webOrigin->bodyFile.setString(body.c_str());
    webOrigin->state = fileinfoextraclass::StateModeWait;
    int result = 2;
    try {
        // A failed or refused fetch leaves the document as it was: loading the empty body would
        // throw its text away.
        if (webOrigin->openFromWeb() < 0 || (webOrigin->state & fileinfoextraclass::StateBinaryRefused)) {
            result = -2;
        } else {
            sourceCodePage = webOrigin->getCodePage(sourceCodePage);
            if (sourceCodePage >= 0 && codePage < 0) {
                codePage = sourceCodePage;
                bom = sourceBom;
            }
            LoadArgsClass args;
            args.fileName = body.c_str();
            load(args);
        }
    } catch (const Exception&) {
        result = -2;
    } catch (const std::exception&) {
        result = -2;
    }
    KyFileOps::deleteFile(body.c_str());
    webOrigin->bodyFile.setString(u"");
    if (result > 0) reset_Handles(HandlesDetach | HandlesRefresh);
    return result;
}

void fileinfoclass::setFileTime(const char16_t* fileName)
{
    if (!fileName) return;
    takeOverFileTime(fileName);
    readTime = fileTime;
    readSize = fileSize;
    hasReadTime = hasFileTime;
}

void fileinfoclass::takeOverFileTime(const char16_t* fileName)
{
    if (!fileName) return;
    if (readFileTime(fileName, fileTime, fileSize)) {
        hasFileTime = true;
        return;
    }
    statusError(u"fileinfoclass::setFileTime() failed");
    fileTime = FILETIME();
    fileSize = 0;
    hasFileTime = false;
}

bool fileinfoclass::changedSinceRead() const
{
    if (!localFile || !hasReadTime) return false;
    FILETIME time;
    uint32_t size = 0;
    if (!readFileTime(path.c_str(), time, size)) return false;
    return time.dwLowDateTime != readTime.dwLowDateTime || time.dwHighDateTime != readTime.dwHighDateTime
           || size != readSize;
}

int fileinfoclass::hasFileTimeChangedEx(unsigned int flags)
{
    if (!localFile) return 0;
    const int64_t now = KyClockService::current().milliseconds();
    if (!(flags & FileCheckNow) && lastFileCheck + FileCheckInterval >= now) return 0;
    const bool exists = KyFileOps::exists(path.c_str());
    if (exists) {
        if (!hasFileTime) return -1;
        FILETIME time;
        uint32_t size = 0;
        if (!readFileTime(path.c_str(), time, size)) return -1;
        lastFileCheck = now;
        return time.dwLowDateTime != fileTime.dwLowDateTime || time.dwHighDateTime != fileTime.dwHighDateTime
                       || size != fileSize
                   ? 1
                   : 0;
    }
    if (!hasFileTime && !(flags & FileCheckMissingClears)) return -1;
    if (!(flags & FileCheckMissingClears)) return 2;
    if (!hasFileTime && fileSize == 0) return 0;
    fileTime = FILETIME();
    hasFileTime = false;
    fileSize = 0;
    if (editDoc) editDoc->setModified(true);
    updateForFileSavedStatusChange();
    return 2;
}

// ---- code pages ----

bool fileinfoclass::guessCodePage(codepage_t& out)
{
    if ((state & FIS_ENCODING_CHECKED) || sourceCodePage >= 0 || !editDoc) return false;
    std::string joined;
    for (int64_t i = 0; i < editDoc->lineCount() && joined.size() <= 2048; ++i) joined += KyWide::toUtf8(editDoc->line(i));
    joined.push_back(0);
    const codepage_t cp = FileStore::guessCodePageFromStream(joined.data(), joined.size() - 1, GuessAsHtml);
    if (cp < 0) return false;
    out = cp;
    return true;
}

void fileinfoclass::setCodePage(codepage_t cp, bool force)
{
    if (!editDoc) return;
    if (force) {
        editDoc->codePage = codePage = sourceCodePage = cp;
    } else if (codePage == -1 && editDoc->codePage == 0) {
        editDoc->codePage = codePage = cp;
        if (sourceCodePage == -1) sourceCodePage = cp;
    }
}

void fileinfoclass::setCodePageEx(codepage_t cp, bool byteOrderMark, unsigned int flags)
{
    if (flags & 1) {
        codePage = cp;
        bom = byteOrderMark;
    } else {
        sourceCodePage = cp;
        sourceBom = byteOrderMark;
    }
}

namespace {

// The encodings the editor names, in the order of its encoding list.
const struct {
    codepage_t codePage;
    const char16_t* name;
} encodingNames[] = {
    {65001, u"Unicode (UTF-8)"},
    {1200, u"Unicode (UTF-16 little-endian)"},
    {1201, u"Unicode (UTF-16 big-endian)"},
    {12000, u"Unicode (UTF-32 little-endian)"},
    {12001, u"Unicode (UTF-32 big-endian)"},
    {65000, u"Unicode (UTF-7)"},
    {0, u"Western European (Windows)"},
    {1252, u"Western European (Windows)"},
    {28591, u"Western European (ISO)"},
    {28605, u"Latin 9 (ISO)"},
    {1250, u"Central European (Windows)"},
    {28592, u"Central European (ISO)"},
    {1251, u"Cyrillic (Windows)"},
    {20866, u"Cyrillic (KOI8-R)"},
    {1253, u"Greek (Windows)"},
    {1254, u"Turkish (Windows)"},
    {1255, u"Hebrew (Windows)"},
    {1256, u"Arabic (Windows)"},
    {1257, u"Baltic (Windows)"},
    {1258, u"Vietnamese (Windows)"},
    {874, u"Thai (Windows)"},
    {932, u"Japanese (Shift-JIS)"},
    {50220, u"Japanese (JIS)"},
    {51932, u"Japanese (EUC)"},
    {936, u"Chinese Simplified (GB2312)"},
    {54936, u"Chinese Simplified (GB18030)"},
    {950, u"Chinese Traditional (Big5)"},
    {949, u"Korean"},
    {437, u"OEM United States"},
    {20127, u"US-ASCII"},
};

}  // namespace

const char16_t* fileinfoclass::codePageName(codepage_t cp)
{
    for (const auto& entry : encodingNames)
        if (entry.codePage == cp) return entry.name;
    return nullptr;
}

void fileinfoclass::getSourceCodePageString(StrStore& out, unsigned int flags) const
{
    if (!(flags & 2)) out.setString(u"");
    const char16_t* name = codePageName((flags & 4) ? codePage : sourceCodePage);
    if (name) {
        if (flags & 1) out.append(u" [");
        out.append(name);
        if (flags & 1) out.append(u"]");
    }
    if (flags & 8) out.append(u".");
}

void fileinfoclass::setSaveDialog_Filter(KyDialogs::FileRequest* request) const
{
    if (!request) return;
    if (saveFilterIndex != 0)
        request->filterIndex = saveFilterIndex;
    else if (prg && prg->interfaceRecord)
        request->filterIndex = prg->interfaceRecord->getDialogFilterIndex(getFileType(), path);
}

// ---- saving ----

int fileinfoclass::saveToFileNormal()
{
    const int result = saveToFileEx(path.c_str(), sourceCodePage, sourceBom, 0);
    if (result == 0 && sourceCodePage >= 0 && codePage < 0) {
        codePage = sourceCodePage;
        bom = sourceBom;
    }
    return result;
}

bool fileinfoclass::deleteCopyFile(StrStore& copyField, bool preview)
{
    if (!copyField.getLength()) return true;
    if (!KyFileOps::deleteFile(copyField.c_str()) && errno != ENOENT && preview) return false;
    copyField.setString(u"");
    return true;
}

bool fileinfoclass::isCopyFileName(const char16_t* name)
{
    // Any name the editor's copies begin with; a name a user gives such a start is refused by the
    // editor's open as well.
    return name && KyWide::nicmp(name, CopyPrefix, std::char_traits<char16_t>::length(CopyPrefix)) == 0;
}

std::u16string fileinfoclass::createCopyName(bool preview)
{
    StrStore base;
    getFilename(base, NameLocalPath);
    const std::u16string whole(base.c_str());
    const size_t slash = whole.find_last_of(u'/');
    const std::u16string folder = slash == std::u16string::npos ? u"." : whole.substr(0, slash);
    const std::u16string file = slash == std::u16string::npos ? whole : whole.substr(slash + 1);
    // Created exclusively: a name that another writer takes between test and write is skipped.
    for (unsigned long long n = 0; n < 100000; ++n) {
        std::u16string name = folder + u"/" + CopyPrefix + (preview ? u"wb" : u"");
        if (n) name += KyWide::format(u"%I64u", n);
        name += u"_" + file;
        if (KyFileOps::createNewFile(name.c_str())) return name;
        if (errno != EEXIST) return {};
    }
    return {};
}

int fileinfoclass::saveToFileEx(const char16_t* fileName, codepage_t cp, bool byteOrderMark, unsigned int flags)
{
    if (!editDoc) return -2;
    loadError.setString(u"");
    if (cp == -1) {
        codepage_t guessed = -1;
        if (guessCodePage(guessed)) {
            cp = guessed;
            if (codePage == -1 && editDoc->codePage == 0) {
                editDoc->codePage = codePage = guessed;
                if (sourceCodePage == -1) sourceCodePage = guessed;
            }
        } else if (sourceCodePage < 0 && codePage < 0 && !(flags & (SaveTempCopy | SaveCopyTo | SavePreviewCopy))) {
            // Text never read from a file (a new document, a restored Untitled one) has no code page
            // of its own: it is UTF-8 unless the user chose another, and stays so on later saves.
            cp = KyCodePage::CP_UTF8;
            byteOrderMark = false;
            editDoc->codePage = codePage = sourceCodePage = cp;
            bom = sourceBom = false;
        }
    }
    if (flags & (SaveTempCopy | SaveCopyTo | SavePreviewCopy)) {
        std::u16string target;
        if (flags & (SaveTempCopy | SavePreviewCopy)) {
            const bool preview = (flags & SavePreviewCopy) != 0;
            StrStore& field = preview ? previewCopyPath : tempCopyPath;
            if (!deleteCopyFile(field, preview)) return 1;
            target = fileName && *fileName ? std::u16string(fileName) : createCopyName(preview);
            if (target.empty()) throw Exception(u"Cannot create a copy beside \"" + std::u16string(path.c_str()) + u"\".");
            field.setString(target.c_str());
        } else {
            if (!fileName || !*fileName) return -3;
            target = fileName;
        }
        // The copy is written from the document's own text; the record's state stays.
        if (cp >= 0)
            KySaveToFile(editDoc, target.c_str(), cp, byteOrderMark, nullptr);
        else
            KySaveToFile(editDoc, target.c_str(), KyCodePage::CP_UTF8, true, nullptr);
        if ((flags & SavePreviewCopy) && webOrigin) {
            const bool redirected =
                (webOrigin->flags & fileinfoextraclass::FlagRedirected) && webOrigin->redirectLocation.getLength() > 0;
            addWebBase(target, redirected ? webOrigin->redirectLocation.c_str() : webOrigin->url.c_str(), cp);
        }
        return 0;
    }
    if (cp >= 0) {
        uint32_t written = 0;
        KySaveToFile(editDoc, fileName, cp, byteOrderMark, &written);
        bomFlags = written;
    } else {
        KySaveToFile(editDoc, fileName, -1, false, nullptr);
    }
    editDoc->setModified(false);
    updateForFileSavedStatusChange();
    if (state & FIS_BROWSER_SOURCE) {
        state &= ~FIS_BROWSER_SOURCE;
        if (getTabColor() == BrowserSourceTabColor) tabColor = DefaultTabColor;
        update();
    }
    state &= ~FIS_BROWSER_COPY;
    if (fileName && *fileName) setFileTime(fileName);
    return 0;
}

// ---- engine jobs ----

void fileinfoclass::saveEditToJob(int64_t job, unsigned int flags)
{
    if (flags & 2) {
        KyEdit::saveDocToJob(editDoc, nullptr, job, this, flags);
        return;
    }
    jobView = nullptr;
    if ((flags & 1) && activeView && activeView->editDocument() == editDoc) jobView = activeView;
    KyEdit::saveDocToJob(editDoc, jobView, job, this, flags);
    if (jobView && jobView->hasSelection())
        state |= FIS_SELECTION_IN_JOB;
    else
        state &= ~FIS_SELECTION_IN_JOB;
}

void fileinfoclass::setQXEJobStuff(int64_t job)
{
    if (job < 0 || !QXEIsBound()) return;
    setQXEJobStuff_SourceCodePage(job, sourceCodePage);
    const bool unicode = editDoc && isUnicode(editDoc->codePage);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptUnicodeSource, unicode ? 1 : 0);
    if (bomFlags) QXESetInteger(job, QXEJobIntByteOrderMark, static_cast<int32_t>(bomFlags));
    if (state & FIS_WEB_JOB_FLAG) QXESetFlag(job, QXEJobWordByteOrderMark, QXEMarkWebRequestFlag, 1);
}

// ---- text tests ----

bool fileinfoclass::hasLongLines(bool& counted, int64_t& longest, int64_t& line)
{
    longest = 0;
    line = 0;
    if (longLines >= 0) {
        counted = false;
        return longLines == 1;
    }
    counted = true;
    const int64_t limit =
        prg && prg->interfaceRecord ? static_cast<int64_t>(prg->interfaceRecord->maxLineLengthToParse) : KyEditDocument::DefaultParseLimit;
    bool found = false;
    if (editDoc) {
        for (int64_t i = 0; i < editDoc->lineCount(); ++i) {
            const int64_t n = editDoc->lineLength(i);
            if (n > longest) {
                longest = n;
                line = i + 1;
            }
            if (n > limit) found = true;
        }
    }
    longLines = found ? 1 : 0;
    return found;
}

bool fileinfoclass::isXHTML(KyEditDocument* document)
{
    if (!document) return false;
    for (int64_t i = 0; i < 2 && i < document->lineCount(); ++i) {
        std::u16string text = document->line(i);
        if (text.size() < 9 || KyWide::nicmp(text.c_str(), u"<!doctype", 9) != 0) continue;
        KyWide::lowerInPlace(text.data(), text.size());
        if (text.find(u"xhtml") != std::u16string::npos) return true;
    }
    return false;
}
