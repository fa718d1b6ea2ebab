// The document record: construction, names, kinds, queries, tab colour and undo snapshots.
#include "fileinfoclass.h"

#include <QCoreApplication>

#include "FileStore.h"
#include "KyDocumentDeferral.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditSetup.h"
#include "KyEditView.h"
#include "KyFileName.h"
#include "KyFileOps.h"
#include "KyMainWindowTabs.h"
#include "KyResultsViews.h"
#include "KyTaskDialogMBW.h"
#include "KyURL.h"
#include "KyWide.h"
#include "PathProcessorW.h"
#include "QXEBinding.h"
#include "QXEWrappers.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"
#include "parserclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"
#include "tabinfoclass.h"

KyEditView* fileinfoclass::activeView = nullptr;

namespace {

int styleNumber() { return prg ? prg->styleInUse : 0; }

int32_t systemColor(int32_t color) { return prg ? prg->getSystemColor(color) : color; }

// clWindow as a class-library system colour value.
constexpr int32_t clWindow = static_cast<int32_t>(0xFF000005u);

// Gives -1 both without a result and without the library, so callers that test for more than 0
// treat the two as nothing found.
int64_t resultInteger(int64_t results, int32_t id)
{
    if (results < 0 || !QXEIsBound()) return -1;
    return QXEGetIntegerEZ(results, id);
}

// The last "/" component of a path removed (the folder).
std::u16string folderOf(const char16_t* path)
{
    // "/a/b.html" gives "/a"; "/b.html" and a name without a slash both give an empty string, as
    // does null.
    std::u16string p(path ? path : u"");
    const size_t slash = p.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : p.substr(0, slash);
}

std::u16string filePartOf(const char16_t* path)
{
    // "/a/b.html" gives "b.html", a name without a slash is returned whole, and a path ending in a
    // slash gives an empty string.
    std::u16string p(path ? path : u"");
    const size_t slash = p.find_last_of(u'/');
    return slash == std::u16string::npos ? p : p.substr(slash + 1);
}

}  // namespace

// ---- construction ----

fileinfoclass::fileinfoclass(PointerArrayManagerT<fileinfoclass>* list) : openList(list)
{
    messages.setSaved(false);
    if (prg && prg->interfaceRecord && (prg->interfaceRecord->flags2 & interfaceclass::Flags2SortMessages))
        messageSort = 7;
    tabColor = systemColor(DefaultTabColor);
    editDoc = new KyEditDocument();
    KyInitializeEditDoc(editDoc, InitRecordDocument);
    editDoc->Tag = this;
    editDoc->onModifiedChanged = [this](KyEditDocument&, bool) { updateForFileSavedStatusChange(); };
    // Only noted here: the control is still telling its views about the change. A burst of keys
    // makes one call.
    editDoc->onChanged = [this](KyEditDocument&) {
        // Counts every change, even when the checks below find nothing to queue.
        ++textChanges;
        // Nothing is queued while a call is pending, without a result or messages to move, or
        // before an application object exists to receive the call.
        if (followQueued || results < 0 || !messages.size() || !QCoreApplication::instance()) return;
        followQueued = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [live = std::weak_ptr<fileinfoclass*>(liveToken)] {
                // Runs later from the event loop, when the record may be gone. The token has then
                // expired, lock() gives null and nothing is touched.
                if (const std::shared_ptr<fileinfoclass*> record = live.lock()) (*record)->messagesFollowEdits();
            },
            Qt::QueuedConnection);
    };
}

// The order matters: reset_Handles works on editDoc and resultDoc, so both must still exist when
// it runs. Deleting the documents comes after.
fileinfoclass::~fileinfoclass()
{
    deleteSnapshotChain();
    reset_Handles(HandlesDetach);
    deleteWordLists(3);
    deleteEditDoc(resultDoc);
    if (editDoc) {
        // The document can outlive this record when its deletion is deferred, and both callbacks
        // capture this, so they are cut before it is handed over.
        editDoc->onModifiedChanged = nullptr;
        editDoc->onChanged = nullptr;
        editDoc->Tag = nullptr;
    }
    deleteEditDoc(editDoc);
    delete links;
    delete linkSupport;
    delete webOrigin;
    deleteCopies();
}

// Deletes the files on disk, then empties each path so that a second call, or the destructor after
// copyFrom, does not delete again. The document's own file in path is not touched.
void fileinfoclass::deleteCopies()
{
    for (StrStore* copy : {&tempCopyPath, &previewCopyPath}) {
        if (copy->getLength()) KyFileOps::deleteFile(copy->c_str());
        copy->setString(u"");
    }
}

// Each snapshot is a full record whose destructor calls this again, so deleting the two heads
// frees everything hanging from them.
void fileinfoclass::deleteSnapshotChain()
{
    delete majorUndo;
    majorUndo = nullptr;
    delete majorRedo;
    majorRedo = nullptr;
}

// The caller's pointer is cleared before anything is freed, so the record no longer leads to a
// dying document. If there is no deferral window, or it declines, the document is deleted at once.
void fileinfoclass::deleteEditDoc(KyEditDocument*& document)
{
    if (!document) return;
    KyEditDocument* gone = document;
    document = nullptr;
    KyDocumentDeferral* window = KyGetDocumentDeferral();
    if (!window || !window->deferDeletion(gone, [gone] { delete gone; })) delete gone;
}

void fileinfoclass::setReadOnly(bool readOnly)
{
    if (editDoc) editDoc->setReadOnly(readOnly);
}

// ---- names ----

const StrStore& fileinfoclass::getFilename(StrStore& out, unsigned int flags) const
{
    // The bits are tested in a fixed order and a later one overwrites what an earlier one wrote,
    // so that order decides when several are set.
    out.setString(u"");
    if (flags & 0x800) out.setString(folderOf(path.c_str()).c_str());
    // Replaces the whole set with 0x2 and 0x8: path or address first, then the base address for
    // browser source. Other bits, 0x100 and 0x400 among them, are lost, and so is the folder just
    // written.
    if (flags & 0x200) flags = 0xA;
    if (flags & 0x80) {
        StrStore ext;
        KyStuff::getFilenameExtension2(ext, path, KyStuff::ExtensionStopAtSeparator);
        out.setString(ext.c_str());
    }
    if (flags & 0x40) {
        if (localFile) {
            out.setString(path.c_str());
        } else {
            // Only a name is formed here, no file is made. The record's own memory address serves
            // as the number, so two records alive together never share one.
            std::u16string temp = prg ? std::u16string(prg->runtime.tempFolder.c_str()) : u"/tmp";
            temp += KyWide::format(u"/%I64d.html", static_cast<long long>(reinterpret_cast<intptr_t>(this)));
            out.setString(temp.c_str());
        }
    }
    if (flags & 0x1) {
        // A web document is named by its address, a file by its path.
        StrStore whole;
        getFilename(whole, (flags & NameNoUntitled) | NamePath);
        out.setString(filePartOf(whole.c_str()).c_str());
        // Otherwise the base address of a browser source would replace the file part further down.
        flags &= ~0x8u;
    }
    if (flags & 0x2) {
        // With 0x400 an empty path is returned empty, so a caller can tell that there is no file.
        // Without it the web address and then "[Untitled]" step in.
        if (path.getLength() || (flags & 0x400))
            out.setString(path.c_str());
        else if (webOrigin && webOrigin->url.getLength())
            out.setString(webOrigin->url.c_str());
        else
            out.setString(u"[Untitled]");
    }
    if ((flags & 0x8) && !localFile && (state & FIS_BROWSER_SOURCE)) out.setString(basehref.c_str());
    if (flags & 0x10) {
        if (state & FIS_BROWSER_SOURCE) {
            out.setString(u"WB Source");
        } else {
            StrStore name;
            getFilename(name, NameFilePart);
            // The file part is empty when an address ends in a slash, hence the second fallback.
            out.setString(name.getLength() ? name.c_str() : u"[Untitled]");
        }
        // Unsaved changes show as "page.html**"; 0x100 gives the bare name.
        if (editDoc && editDoc->isModified() && !(flags & 0x100)) out.append(u"**");
    }
    return out;
}

void fileinfoclass::getFilename2(StrStore& out, unsigned int flags) const
{
    out.setString(u"");
    if (!(flags & 1)) return;
    StrStore name;
    getFilename(name, NameFilePart);
    out.append(u"\"");
    out.append(name.c_str());
    out.append(u"\"");
}

StrStore fileinfoclass::getFullTarget() const { return StrStore(path.c_str()); }

bool fileinfoclass::isURL() const { return false; }

// ---- kinds ----

int fileinfoclass::getFileType() const
{
    // The forced kind counts only while the kind is unknown (-1); a recognised kind wins over it.
    if (kind == -1 && forcedKind != 0) return forcedKind;
    return kind;
}

// Bit 1 detects again when the kind is 0, bit 2 when it is -1. Detection goes through update(), so
// asking with these bits can also set the document's parser anew.
int fileinfoclass::getFileType(unsigned int flags)
{
    if (((flags & 1) && kind == 0) || ((flags & 2) && kind == -1)) update();
    return getFileType();
}

// Gives -1 for an empty name or an unknown extension. Without an extension it gives
// KindNoExtension, or with bit 1 the kind set in the configuration. The parser is filled in only
// by a match in the table and is null otherwise.
int fileinfoclass::getFileType(const char16_t* name, parserclass** parser, unsigned int flags)
{
    if (parser) *parser = nullptr;
    if (!name || !*name) return -1;
    StrStore ext;
    KyStuff::getFilenameExtension2(ext, StrStore(name), (flags & 2) ? 14 : 10);
    parserclass::Table* table = parserclass::table();
    if (!table) table = parserclass::builtInTable();
    if (!ext.getLength()) {
        if (!(flags & 1)) return KindNoExtension;
        const char16_t* id = prg && prg->configRecord ? prg->configRecord->noExtensionFileTypeID.c_str() : u"";
        parserclass* entry = parserclass::getParserClassPointer(table, 1, 0, id);
        return entry ? entry->kind : -1;
    }
    if (!table) return -1;
    for (size_t i = 0; i < table->size(); ++i) {
        parserclass* entry = table->at(i);
        // The first visible entry that has the extension wins, so the order of the table matters.
        if (!entry || (entry->flags & parserclass::FlagHidden) || !entry->hasExtension(ext.c_str())) continue;
        if (parser) *parser = entry;
        // The extension can refine the entry's kind: "jsonl" on a JSON entry gives KindJSONLines,
        // "json" on a text entry gives KindJSON. The parser handed out stays the table's entry, so
        // its kind may differ from the one returned.
        int result = entry->kind;
        const char16_t* e = ext.c_str();
        if (result == KindJSON) {
            if (KyWide::icmp(e, u"jsonl") == 0) result = KindJSONLines;
            else if (KyWide::icmp(e, u"ndjson") == 0) result = KindNDJSON;
        } else if (result == KindText) {
            if (KyWide::icmp(e, u"json") == 0) result = KindJSON;
            else if (KyWide::icmp(e, u"jsonl") == 0) result = KindJSONLines;
            else if (KyWide::icmp(e, u"ndjson") == 0) result = KindNDJSON;
        }
        return result;
    }
    // The JSON family is known even where the table lists only ".json" (Lines and NDJSON).
    if (KyWide::icmp(ext.c_str(), u"jsonl") == 0) return KindJSONLines;
    if (KyWide::icmp(ext.c_str(), u"ndjson") == 0) return KindNDJSON;
    return -1;
}

void fileinfoclass::update()
{
    if (!editDoc) return;
    const int limit =
        prg && prg->interfaceRecord ? static_cast<int>(prg->interfaceRecord->maxLineLengthToParse) : KyEditDocument::DefaultParseLimit;
    editDoc->maxLineLengthToParse = limit;
    parserclass::Table* table = parserclass::table();
    const char16_t* noExtensionId = prg && prg->configRecord ? prg->configRecord->noExtensionFileTypeID.c_str() : u"";
    // Browser source is HTML whatever else is known. A local file goes by its extension, any other
    // document by its forced kind, and only then is the text itself looked at.
    if (state & FIS_BROWSER_SOURCE) {
        kind = KindHTML;
    } else if (localFile && path.getLength()) {
        kind = getFileType(path.c_str(), nullptr, 0);
        if (kind == KindNoExtension || kind == -1) {
            // An unknown extension is treated like a missing one: the configured kind is tried
            // first, and the forced kind only if that leaves the kind open.
            if (*noExtensionId)
                if (parserclass* entry = parserclass::getParserClassPointer(table, 1, 0, noExtensionId)) kind = entry->kind;
            if ((kind == KindNoExtension || kind == -1) && forcedKind > 0) kind = forcedKind;
        }
    } else if (forcedKind > 0) {
        kind = forcedKind;
    } else {
        FileStore store;
        KyEdit::setFileStoreFromEditArgsClass args;
        args.document = editDoc;
        args.target = &store;
        // A sample from the top is enough for the guess and keeps the cost small for a long
        // document.
        args.flags = KyEdit::setFileStoreFromEditArgsClass::First25Lines;
        KyEdit::setFileStoreFromEdit(args);
        const int guessed = store.getLooksLikeFileType();
        kind = guessed >= 0 ? guessed : -1;
    }
    unsigned int options = prg && prg->isDarkStyle() ? parserclass::SetDark : 0;
    if (prg && prg->configRecord && (prg->configRecord->flags40 & prgconfigclass::Flags40SyntaxHighlighting) == 0)
        options |= parserclass::SetNoHighlighting;
    parserclass::set(parserclass::getParserClassPointer(table, 2, kind, nullptr), editDoc, options);
    // Set a second time so that the limit from the settings holds whatever parserclass::set leaves
    // there.
    editDoc->maxLineLengthToParse = limit;
}

// A document that already has a result qualifies whatever its kind, so a change of kind does not
// shut it out.
bool fileinfoclass::canValidate() const
{
    const int k = getFileType();
    if (k == KindHTML || k == KindCSS || k == KindPHP) return true;
    if (results >= 0) return true;
    return k == KindJavaScript || k == KindJSON || k == KindSVG || k == KindJSONLines || k == KindNDJSON;
}

// An unknown kind (-1) is accepted here, while canValidate wants a known kind or an existing
// result.
bool fileinfoclass::canTidy() const
{
    const int k = getFileType();
    return k == -1 || k == KindHTML || k == KindPHP;
}

bool fileinfoclass::canReload() const
{
    // The order decides: browser source can be reloaded even without a file or address, and a
    // browser copy cannot, even when it is a local file.
    if (state & FIS_BROWSER_SOURCE) return true;
    if (state & FIS_BROWSER_COPY) return false;
    return localFile || (webOrigin && webOrigin->url.getLength() > 0);
}

bool fileinfoclass::canSave() const { return editDoc && !editDoc->isReadOnly(); }

bool fileinfoclass::canWBPreview() const
{
    return !(state & FIS_BROWSER_SOURCE) && editDoc && editDoc->lineCount() >= 1;
}

// ---- queries ----

int64_t fileinfoclass::getInteger(int code)
{
    // What a missing result gives depends on the code: -1 for the message counts, but 0 for the
    // number of links. Callers must not read one like the other.
    switch (code) {
    case 1:
        return resultInteger(results, QXEResultIntErrors);
    case 2:
        return resultInteger(results, QXEResultIntWarnings);
    case 4: {
        if (results < 0 || !QXEIsBound()) return 0;
        // Two steps: the position of the "links" variable in the result, then its length. A result
        // without that variable counts as 0 links.
        const int64_t index = QXEGetInteger4EZW(results, QXEVariableIndex, u"links");
        return index < 0 ? 0 : QXEGetInteger2EZ(results, QXEVariableLength, index);
    }
    case 8:
    case 24:
        return resultInteger(results, QXEResultIntMessages);
    case 256:
        return resultInteger(results, QXEResultIntComments);
    case 512:
        return linkCheckStopped ? 1 : 0;
    case 2048:
        return resultInteger(results, QXEResultIntTypeMessages);
    case 4096: {
        // Checked before adding, because two missing counts would make -1 + -1 = -2 instead of -1.
        if (results < 0 || !QXEIsBound()) return -1;
        return resultInteger(results, QXEResultIntErrors) + resultInteger(results, QXEResultIntWarnings);
    }
    case 0x8000:
        return prg && prg->interfaceRecord && (prg->interfaceRecord->flags2 & interfaceclass::Flags2SortMessages) ? 7
                                                                                                                  : 0;
    case 32:
        return linkCounter(EditorLinkCounter::Good);
    case 64:
        return linkCounter(EditorLinkCounter::Bad);
    case 128:
        return linkCounter(EditorLinkCounter::NotChecked);
    case 1024:
        return linkCounter(EditorLinkCounter::Warning);
    // Message counters come with the message array.
    case 9: case 10: case 11: case 12: case 8192:
    case 0x4000: case 0x10000: case 0x20000:
        return results < 0 ? -1 : 0;
    default: {
        const std::u16string text =
            u"Error in call to fileinfoclass::getInteger(); bad getwhat value " + KyWide::format(u"%d", code) + u".";
        // An unknown code is a mistake in the calling code, so it is shown to the user as well as
        // answered with -1.
        KyTaskDialogMBW(nullptr, text.c_str(), u"Quillmark: Error", MB_ICONERROR | MB_SETFOREGROUND, u"Error!");
        return -1;
    }
    }
}

// The order is: a sticky base, the base found in the result, the stored base of a browser source,
// then the document's own address. That last one can be null. The pointer leads into the record's
// strings, and a later call may overwrite it, so copy the text to keep it.
const char16_t* fileinfoclass::get_basehref()
{
    if (state & FIS_BASEHREF_STICKY) return basehref.c_str();
    // The document's own address: where its text came from on the web (after redirects), or its file.
    const char16_t* address = localFile ? path.c_str() : nullptr;
    // A web origin goes before the local path, and after a redirect the final location goes before
    // the address first asked for, since relative links are read against where the page really
    // came from.
    if (webOrigin) {
        if ((webOrigin->flags & fileinfoextraclass::FlagRedirected) && webOrigin->redirectLocation.getLength() > 0)
            address = webOrigin->redirectLocation.c_str();
        else if (webOrigin->url.getLength() > 0)
            address = webOrigin->url.c_str();
    }
    if (results >= 0 && QXEIsBound()) {
        const int64_t index = QXEGetInteger4EZW(results, QXEVariableIndex, u"basehref");
        if (index >= 0) {
            const char16_t* value = QXEGetString4W(results, QXEVariableText, index, 0);
            stringResult.setString(value ? value : u"");
            // References are decoded and spaces cut before the test for an absolute address, which
            // would otherwise judge the raw attribute text.
            stringResult.replaceCharacterReferences(0);
            stringResult.chopSpaces();
            // A relative <base href> is read against the page's own web address.
            if (webOrigin && address && !KyURL::isAbsolute(stringResult)) {
                KyURL page, resolved;
                StrStore absolute;
                // For a page at /docs/a.html, a base of "img/" becomes /docs/img/ on the same
                // host. If either address cannot be parsed, the relative text is returned as it
                // is.
                if (page.parse(address, nullptr) && resolved.parse(stringResult.c_str(), &page)) {
                    resolved.serialize(absolute, 0, nullptr);
                    stringResult.setString(absolute.c_str());
                }
            }
            return stringResult.c_str();
        }
    }
    if (state & FIS_BROWSER_SOURCE) return basehref.c_str();
    return address;
}

void fileinfoclass::set_basehref(const char16_t* text, bool sticky)
{
    // Once a sticky base is set, later calls change nothing; the call that makes it sticky still
    // stores its own text.
    if (state & FIS_BASEHREF_STICKY) return;
    if (sticky) state |= FIS_BASEHREF_STICKY;
    const char16_t* t = text ? text : u"";
    if (KyWide::nicmp(t, u"res:", 4) == 0) {
        basehref.setString(u"");
    } else if (KyWide::nicmp(t, u"file:///", 8) == 0) {
        // A POSIX file address keeps its leading "/".
        basehref.setString(t + 7);
    } else {
        basehref.setString(t);
    }
}

// Result colours apply only when the option is on and the text has not changed since the result;
// otherwise the tab falls back to its own colour, or to the window colour under a style.
int32_t fileinfoclass::getTabColor() const
{
    const int style = styleNumber();
    const bool resultColours = prg && prg->interfaceRecord
                               && (prg->interfaceRecord->flags5 & interfaceclass::Flags5ResultTabColors)
                               && !(state & FIS_CHANGED_SINCE_RESULTS);
    if (resultColours) {
        const bool dark = prg && prg->isDarkStyle();
        // A style that is not dark keeps the window colour, so result colours show only without a
        // style or with a dark one.
        if (style && !dark) return systemColor(clWindow);
        if (results >= 0) {
            // Errors are tested before warnings: 2 errors and 5 warnings give the error colour.
            if (resultInteger(results, QXEResultIntErrors) > 0) return dark ? 0x000060 : 0xA6A6FF;
            if (resultInteger(results, QXEResultIntWarnings) > 0) return dark ? 0x006060 : 0xA6FFFF;
            return dark ? 0x006000 : 0xA6FFA6;
        }
        return dark ? systemColor(clWindow) : tabColor;
    }
    return style ? systemColor(clWindow) : tabColor;
}

// ---- state ----

void fileinfoclass::setSaved(bool saved)
{
    if (editDoc) editDoc->setModified(!saved);
    // setModified may already have led here through onModifiedChanged. This call covers a record
    // without a document, and savedShown makes the repeat return at once.
    updateForFileSavedStatusChange();
}

void fileinfoclass::updateForFileSavedStatusChange()
{
    // A record without a document counts as not saved.
    const int now = editDoc && !editDoc->isModified() ? 1 : 0;
    if (savedShown == now) return;
    savedShown = now;
    // Only an open document has a tab and a row: not an undo snapshot, nor a record still loading.
    KyMainWindowTabs* window = KyGetMainWindowTabs();
    PointerArrayManagerT<tabinfoclass>* tabs = window ? window->tabRecords() : nullptr;
    if (!openList || !tabs) return;
    bool open = false;
    for (size_t i = 0; i < openList->size() && !open; ++i) open = openList->at(i) == this;
    if (!open) return;
    tabinfoclass::updateTab(tabs, this, openList, 0);
    updateOpenDocuments(this, OpenRowsRefresh);
}

// The result stays attached; from now on getTabColor no longer colours the tab by it.
void fileinfoclass::setDocChanged2() { state |= FIS_CHANGED_SINCE_RESULTS; }

void fileinfoclass::setWBSource(bool on)
{
    if (on && !(state & FIS_BROWSER_SOURCE)) {
        state |= FIS_BROWSER_SOURCE;
        // Changed only while the tab still shows the default colour, so a colour given to it
        // otherwise survives. Switching off reverses this under the matching test.
        if (!styleNumber() && getTabColor() == systemColor(DefaultTabColor)) tabColor = BrowserSourceTabColor;
        if (editDoc) editDoc->setReadOnly(false);
    } else if (!on && (state & FIS_BROWSER_SOURCE)) {
        state &= ~FIS_BROWSER_SOURCE;
        if (getTabColor() == BrowserSourceTabColor) tabColor = systemColor(DefaultTabColor);
        // While the flag was on, update() took the document for HTML, so the kind has to be worked
        // out again without it.
        update();
    }
}

int fileinfoclass::update2(unsigned int flags)
{
    int result = 0;
    if (flags & Update2Links) {
        // A list without counters is taken as built. reset_Handles keeps the list but zeroes its
        // Built counter, so even Update2KeepLinks rebuilds it after the result has gone.
        const bool built = links && (!links->options || EditorLinkCounter::read(links, EditorLinkCounter::Built) != 0);
        if (!(flags & Update2KeepLinks) || !built) {
            result = buildLinkArray();
            if (flags & Update2LinkResults) updateLinkArray(links, LinkArrayReadAndCount);
        }
    }
    if (flags & Update2LinkChecker) {
        // The link checker works on a result. Without one this leaves with 1 at once, and the
        // XHTML step below does not run.
        if (results < 0) return 1;
        // A list built for this result already stays as it is, with its hand-over marks.
        if (buildLinkArray() < 0 || !links)
            result = -2;
        else
            loadLinkArrayIntoValidator(links, nullptr);
    }
    if (flags & 0x40) {
        if (isXHTML(editDoc))
            docFlags |= DOC_XHTML;
        else
            docFlags &= ~DOC_XHTML;
    }
    return result;
}

// Does its work only with bit 1 and returns 0 in every case. Bit 8 leaves the result handle open,
// for when another record has taken it over.
int fileinfoclass::reset_Handles(unsigned int flags)
{
    int result = 0;
    if (flags & 1) {
        linkCheckStopped = true;
        numLinks = 0;
        if (links && links->hasOption(EditorLinkCounter::Built)) (*links->options)[EditorLinkCounter::Built] = 0;
        if (editDoc) {
            // During a refresh the old line styles are only retired, and endResultRefresh drops
            // them once the new result is in place.
            if (refreshingResult)
                editDoc->retireLineStyles();
            else
                editDoc->clearMarkers(KyEditDocument::MarkerSetLineStyles);
        }
        if (editDoc)
            for (KyEditView* view : editDoc->views()) view->clearHighlights();
        // The handle has to be freed before results is set to -1, which would lose it.
        if (!(flags & 8)) freeHandle(results, 0);
        results = -1;
        clearMessages();
        if (KyResultsViews* views = KyGetResultsViews()) views->forgetRecord(this);
        docFlags &= ~DOC_RESULT_LOADED;
        // Kept for the next result's structure (loadEditFromResult), without the old one.
        if (resultDoc && !refreshingResult) resultDoc->clear();
    }
    return result;
}

// Ends what reset_Handles put off while refreshingResult was set. Without a refresh under way it
// does nothing, so an extra call does no harm.
void fileinfoclass::endResultRefresh()
{
    if (!refreshingResult) return;
    refreshingResult = false;
    if (editDoc) {
        editDoc->dropRetiredMarks();
        editDoc->dropRetiredLineStyles();
    }
    // If no new result was loaded, the old structure that reset_Handles left standing is emptied
    // now.
    if (resultDoc && !(docFlags & DOC_RESULT_LOADED)) resultDoc->clear();
}

// Copies the settings and state but not the text: of the editor document only colours and
// separators are taken. The result handle is moved, not shared, unless bit 2 asks for a record
// without a result.
void fileinfoclass::copyFrom(fileinfoclass* source, unsigned int flags)
{
    if (!source) return;
    // The lists belong to this record's former content and are not copied, so they are dropped and
    // can be built again when needed.
    delete links;
    links = nullptr;
    delete linkSupport;
    linkSupport = nullptr;
    forcedKind = source->forcedKind;
    basehref.setString(source->basehref.c_str());
    codePage = source->codePage;
    bom = source->bom;
    copyPath.setString(source->copyPath.c_str());
    localFile = source->localFile;
    fileTime = source->fileTime;
    hasFileTime = source->hasFileTime;
    kind = source->kind;
    docFlags = source->docFlags;
    state = source->state;
    longLines = source->longLines;
    jobsubtype = source->jobsubtype;
    lastFileCheck = source->lastFileCheck;
    resultsLineCount = source->resultsLineCount;
    fileSize = source->fileSize;
    readTime = source->readTime;
    hasReadTime = source->hasReadTime;
    readSize = source->readSize;
    lineResultsView = source->lineResultsView;
    linksView = source->linksView;
    linkSort = source->linkSort;
    resultsView = source->resultsView;
    messageSort = source->messageSort;
    replaceCount = source->replaceCount;
    jobView = source->jobView;
    bomFlags = source->bomFlags;
    sourceCodePage = source->sourceCodePage;
    sourceBom = source->sourceBom;
    resultFlags = source->resultFlags;
    tabColor = source->tabColor;
    tagCountView = source->tagCountView;
    tagCountSort = source->tagCountSort;
    path.setString(source->path.c_str());
    clearMessages();
    majorUndo = nullptr;
    majorRedo = nullptr;
    if (editDoc && source->editDoc) {
        editDoc->schemes = source->editDoc->schemes;
        editDoc->separators = source->editDoc->separators;
        editDoc->setSchemes(source->editDoc->colorScheme(), source->editDoc->syntaxScheme());
    }
    // The temporary files were made for this record's former content; the source keeps its own.
    deleteCopies();
    // With bit 4 the record belongs to no open list, so updateForFileSavedStatusChange leaves tabs
    // and rows alone for it.
    openList = (flags & 4) ? nullptr : source->openList;
    if (flags & 2) {
        reset_Handles(HandlesDetach);
    } else {
        results = source->results;
        jobsubtype = source->jobsubtype;
        linkCheckStopped = source->linkCheckStopped;
        // The source lets go of the handle without freeing it, so exactly one record remains to
        // free it.
        source->reset_Handles(HandlesDetach | HandlesKeepHandle);
    }
}

// Takes ownership of the snapshot; null just drops the present one. The old snapshot is freed
// first with its whole chain, so the new one must not be part of that chain.
void fileinfoclass::setMajorUndo(fileinfoclass* snapshot, const char16_t* caption)
{
    delete majorUndo;
    majorUndo = snapshot;
    if (!snapshot) return;
    // The place in the open list passes to this record, so the snapshot no longer counts as an
    // open document.
    openList = snapshot->openList;
    snapshot->openList = nullptr;
    // A snapshot that pointed back here as its redo would delete this record from its own
    // destructor.
    if (snapshot->majorRedo == this) snapshot->majorRedo = nullptr;
    // A given caption wins; otherwise the snapshot inherits this record's. Either way this record
    // ends up without one.
    if (caption)
        snapshot->undoCaption.setString(caption);
    else if (undoCaption.getLength())
        snapshot->undoCaption.setString(undoCaption.c_str());
    undoCaption.setString(u"");
    // Keep three snapshots: the fourth goes, with the third's redo.
    fileinfoclass* third = snapshot;
    // With a limit of three the loop takes two steps, from the first snapshot to the third. A
    // shorter chain ends in null and nothing is cut.
    for (int i = 1; i < MaxUndoSnapshots && third; ++i) third = third->majorUndo;
    if (third) {
        delete third->majorUndo;
        third->majorUndo = nullptr;
        delete third->majorRedo;
        third->majorRedo = nullptr;
    }
}

// The counterpart of setMajorUndo, with the same ownership rule, but without a caption argument or
// a limit on the length of the chain.
void fileinfoclass::setMajorRedo(fileinfoclass* snapshot)
{
    delete majorRedo;
    majorRedo = snapshot;
    if (!snapshot) return;
    // Here a snapshot without an open list leaves this record's own in place.
    openList = snapshot->openList ? snapshot->openList : openList;
    snapshot->openList = nullptr;
    // Breaks the circle as in setMajorUndo, so that no record is reachable from its own snapshot
    // and deleted through it.
    if (snapshot->majorUndo == this) snapshot->majorUndo = nullptr;
    // Without a caption here, the snapshot keeps the one it has.
    if (undoCaption.getLength()) {
        snapshot->undoCaption.setString(undoCaption.c_str());
        undoCaption.setString(u"");
    }
}
