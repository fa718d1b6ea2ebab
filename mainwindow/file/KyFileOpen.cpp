// The main window's open pipeline: addNewFileTab and its steps from the tab control to the
// validation, the lookups of open documents and the count check after many opens. The checks before a document exists are in KyFileOpenChecks.cpp, the web branch and its
// completion in KyFileOpenWeb.cpp.
#include "FileStore.h"
#include "KyException.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QXEWrappers.h"
#include "StrStore.h"
#include "StringArrayStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyResultsViews.h"
#include "fileinfoclass.h"
#include "fileinfoextraclass.h"
#include "tabinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyStatusBar.h"
#include "KyValidateFeature.h"
#include "KyViewLayout.h"
#include "KyWindowTips.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTabBar>
#include <QTreeWidget>

namespace {

using Args = AddNewFileTabArgsClass;

// Past this many documents the Open Documents window is the better way to switch.
constexpr size_t ManyDocuments = 50;

// A null name compares as the empty string, so cmp is handed two real strings.
bool samePath(const StrStore& path, const char16_t* name)
{
    return KyWide::cmp(path.c_str(), name ? name : u"") == 0;
}

// Whether the request's document is validated once it is open.
bool validatesWhenOpened(const AddNewFileTabArgsClass& request, fileinfoclass* document)
{
    // The same test is used twice in one open: addNewFileTab asks whether the selection may wait
    // for the end of a run, and addNewFileTab_Validate asks whether to validate. The two answers
    // have to agree, because a validation needs its document shown. Either of these two flags
    // rules validation out, whatever the settings say.
    if (!document || (request.flags & (Args::FlagNoValidation | Args::FlagBrowserSource))) return false;
    // Either the user's setting or bit 0x1 of the request is enough to ask; the document itself
    // still has the last word through canValidate.
    const bool asked =
        (prg && prg->interfaceRecord && (prg->interfaceRecord->flags2 & interfaceclass::Flags2ValidateWhenOpened))
        || (request.validateflags & 0x1);
    return asked && document->canValidate();
}

// A tab without a document (the pane's start-up stand-in, always its first tab) makes way for the
// first real one.
void dropStandInTabs(PointerArrayManagerT<tabinfoclass>* entries)
{
    if (!entries) return;
    for (size_t i = 0; i < entries->size(); ++i) {
        tabinfoclass* entry = entries->at(i);
        if (!entry || !entry->tabControl) continue;
        // Index 0 is tested again after each removal, so the loop ends at the first tab that has a
        // document or when the bar is empty. A tab without a document that stands behind a real
        // one is left alone.
        while (entry->tabControl->count() > 0 && !tabinfoclass::getFileInfoClassPtr(entry->tabControl, 0))
            entry->tabControl->removeTab(0);
    }
}

}  // namespace

// ---- the pipeline ----

int KyFileFeature::addNewFileTab(AddNewFileTabArgsClass& request)
{
    // Each exit from here on also leaves its code in request.result, so a caller can read the
    // outcome from the request as well as from the return value.
    if (isShuttingDown()) return request.result = -10;
    const unsigned int flags = request.flags;
    request.result = 0;
    // FlagQuiet is passed on with its own bit, while the other two are translated into the
    // KyFormTabs flags that selectTab takes.
    request.selectflags = (flags & Args::FlagQuiet) | ((flags & Args::FlagNoPreview) ? KyFormTabs::SelectNoPreview : 0u)
                          | ((flags & Args::FlagBrowserSource) ? KyFormTabs::SelectNoActivate : 0u);
    // A download job is described by its record, not by a name. With the name null, the steps
    // below that need a path are skipped.
    if (flags & Args::FlagDownloadJob) {
        request.downloadfiec = request.fiecptr;
        request.name = nullptr;
    } else {
        request.downloadfiec = nullptr;
        request.name = request.filename ? request.filename->c_str() : nullptr;
    }
    // This is a member because addNewFileTab_FileAlreadyOpen reads it too; every open sets it anew
    // before either reader runs.
    focusAfterOpen = (flags & Args::FlagKeepFocus) ? 0 : 1;
    const char16_t* name = request.name;

    if (name && !addNewFileTab_CheckForTempFile(request)) return request.result;

    // A web address is fetched only with FlagFetchWeb; without it the name goes on as a file name.
    // Two comparisons are needed because "https:" differs from "http:" at the fifth character.
    const bool web = ((flags & Args::FlagDownloadJob) && request.downloadfiec)
                     || ((flags & Args::FlagFetchWeb) && name
                         && (KyWide::nicmp(name, u"http:", 5) == 0 || KyWide::nicmp(name, u"https:", 6) == 0));
    if (web) return request.result = addNewFileTab_HTTP(request);

    // The lookup comes before any record is made, so a path that is already open gets its existing
    // tab instead of a second document.
    if (name && *name) {
        QTabBar* shownIn = nullptr;
        if (fileinfoclass* open = getFileInfoClassForFileName(StrStore(name), &shownIn))
            return request.result = addNewFileTab_FileAlreadyOpen(request, open, shownIn);
    }

    // These checks run while there is no document yet, so a refusal can return at once with
    // nothing to clean up.
    if (name && *name && !addNewFileTab_CheckReadable(request)) return request.result;
    if (name && *name && !(flags & Args::FlagContentOnly)) addNewFileTab_CheckSaveLeftovers(request);
    if (!addNewFileTab_CheckFileType(request)) return request.result;

    QTabBar* tabs = request.tabcontrol ? request.tabcontrol : context.tabs.getCurrentTabControl();
    if (!tabs) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        request.tabcontrol = nullptr;
        return request.result = QXEError(-8, u"AddNewFileTab", u"cannot get TabControl");
    }
    // Written back because addNewFileTab_RemoveTab_Untitled later takes the tab bar from the
    // request, also when the caller named none.
    request.tabcontrol = tabs;
    tabinfoclass* entry = window.tabEntryOf(tabs);
    if (!entry) return request.result = QXEError(-7, u"AddNewFileTab", u"tabinfo is nullptr");

    auto* document = new fileinfoclass(entry->documents);  // the list owns it once the load adds it
    document->codePage = document->sourceCodePage = request.codepage;
    // A negative code page does not count as a choice, even when codepageChosen is set.
    if (request.codepageChosen && request.codepage >= 0) document->state |= fileinfoclass::FIS_CODE_PAGE_CHOSEN;
    document->saveFilterIndex = request.filterindex;
    if (request.basehref) document->set_basehref(request.basehref->c_str(), true);
    // newfic is what the steps work on, and addedficPtr is the result kept for the caller.
    // addNewFileTab_DiscardDocument clears both when the open fails.
    request.newfic = request.addedficPtr = document;

    // Ownership of the record moves from the request to the document. The request's pointer is
    // cleared so that only one of them holds it; a failed load hands it back in
    // addNewFileTab_DiscardDocument.
    if (flags & Args::FlagTakeWebOrigin) {
        delete document->webOrigin;
        document->webOrigin = request.fiecptr;
        request.fiecptr = nullptr;
    }
    if (flags & Args::FlagBrowserSource) document->setWBSource(true);
    if (flags & Args::FlagPlaceholder) document->state |= fileinfoclass::FIS_UNTITLED_PLACEHOLDER;

    if (KyResultsViews* views = KyGetResultsViews()) {
        document->resultsView = views->resultsList;
        document->lineResultsView = views->lineList;
        document->tagCountView = views->tagCountList;
        document->linksView = views->linksList;
    }

    // The HTML flag wins over the JavaScript flag, and both win over filetype, where 0 means that
    // none was given.
    if (flags & Args::FlagKindHTML)
        document->forcedKind = fileinfoclass::KindHTML;
    else if (flags & Args::FlagKindJavaScript)
        document->forcedKind = fileinfoclass::KindJavaScript;
    else if (request.filetype != 0)
        document->forcedKind = request.filetype;
    // The web origin has the last word unless it answers -1. For example, a request with
    // FlagKindHTML whose origin reports KindJavaScript ends up as KindJavaScript.
    if (document->webOrigin) {
        const int kind = document->webOrigin->getFileType();
        if (kind != -1) document->forcedKind = kind;
    }

    // After false the document has already been deleted and request.result is set, so the local
    // pointer must not be used again.
    if (!addNewFileTab_LocalFile(request, entry)) return request.result;

    // This waits until the load has succeeded, so that a failed open leaves the start-up tab in
    // place, and it comes before the new tab is added, so that the new one can become the first.
    dropStandInTabs(window.tabRecords());
    hideOpenRunTabs();
    if (tabinfoclass::addNewTabNew(window.tabRecords(), entry->documents, document) < 0)
        return request.result = QXEError(-11, u"AddNewFileTab", u"tabinfoclass::AddNewTabNew() failed");
    parkOpenRunTabs(document);
    // Its row in the Open Documents window (added when missing, the list sorted again).
    if (inOpenRun())
        openRun.newRows.push_back(document);
    else
        fileinfoclass::updateOpenDocuments(document, 12);

    if (!(flags & Args::FlagNoSelect)) {
        // In a run only the last document selected shows: a validation needs its document shown.
        const bool later = inOpenRun() && !validatesWhenOpened(request, document);
        // Each document of a run overwrites the one kept before it: when A, B and C are opened and
        // none is validated, only C is left to select. If C is to be validated, the kept selection
        // is cleared and C is selected at once, just as outside a run.
        openRun.selectIn = later ? tabs : nullptr;
        openRun.select = later ? document : nullptr;
        openRun.selectFlags = later ? request.selectflags : 0;
        if (!later) unparkOpenRunTabs();
        // At this point the document is in its list and has its tab, so it is not discarded: -3
        // reports only that the selection failed.
        if (!later && context.tabs.selectTab(tabs, document, request.selectflags, nullptr) < 0)
            return request.result = -3;
    }

    // This has to follow the adding of the new tab, because it recognises the start-up case by a
    // count of exactly two tabs.
    addNewFileTab_RemoveTab_Untitled(request, entry);
    // The Open Documents window's caption counts the documents anew.
    window.updateView2(KyViewLayout::View2OpenCaption);
    if (inOpenRun())
        openRun.captionDue = true;
    else
        context.frame.updateCaption();
    addNewFileTab_Validate(request);

    // While the program is still starting, the window is neither shown nor activated from here.
    if (context.frame.isStartupComplete() && focusAfterOpen) {
        context.frame.mainWindow().show();
        context.frame.mainWindow().activateWindow();
    }
    return request.result = 0;
}

int KyFileFeature::addNewFileTab(const StrStore& name)
{
    // An empty string ends as -5 in the overload called here.
    return addNewFileTab(name.c_str());
}

int KyFileFeature::addNewFileTab(const char16_t* name)
{
    // Refused here because the pipeline would accept a request without a name and make a new,
    // empty document of it.
    if (!name || !*name) return -5;
    AddNewFileTabArgsClass request;
    request.set_filename(name);
    return addNewFileTab(request);
}

int KyFileFeature::addNewFileTab(const char16_t* file, unsigned int optionValue)
{
    if (!file || !*file) return -5;
    AddNewFileTabArgsClass request;
    request.set_filename(file);
    // The value replaces the request's flags as a whole; it is not added to any defaults.
    request.flags = optionValue;
    return addNewFileTab(request);
}

// ---- steps ----

int KyFileFeature::addNewFileTab_FileAlreadyOpen(AddNewFileTabArgsClass& request, fileinfoclass* document,
                                              QTabBar* tabControl)
{
    // With FlagNoSelect the current tab and a selection kept for the end of a run both stay as
    // they are.
    if (!(request.flags & Args::FlagNoSelect)) {
        // Selected now, after any selection a run keeps for its end.
        openRun.selectIn = nullptr;
        openRun.select = nullptr;
        unparkOpenRunTabs();
        if (context.tabs.selectTab(tabControl, document, request.selectflags | KyFormTabs::SelectPageOnlyWhenSelected,
                                   nullptr)
            < 0)
            return -3;
    }
    if (focusAfterOpen && context.parts.activeEdit) context.parts.activeEdit->setFocus();
    if (!(request.flags & Args::FlagQuiet)) {
        StrStore text(u"Already opened: ");
        StrStore part;
        document->getFilename2(part, 1);
        text.append(part.c_str());
        document->getSourceCodePageString(text, 11);
        context.frame.setStatusBarText(text.c_str(), KyStatusBar::Green);
    }
    // An open document counts as a success, though no new record was made.
    return 0;
}

// Fills the new document and puts it into the tab record's list. There are three cases: no name
// (an empty document or the request's text), FlagContentOnly (a file's text without its name) and
// an ordinary file. True means that the list now owns the document; false means that it was
// deleted and request.result holds -2, -6 or 5.
bool KyFileFeature::addNewFileTab_LocalFile(AddNewFileTabArgsClass& request, tabinfoclass* entry)
{
    fileinfoclass* document = request.newfic;
    const unsigned int flags = request.flags;
    const bool contentOnly = (flags & Args::FlagContentOnly) != 0;
    const char16_t* name = request.name;

    // If the list throws, it has not taken the document over, so the document is deleted here and
    // the exception becomes a result code.
    auto addToList = [&]() {
        try {
            entry->documents->add(document);
            return true;
        } catch (const Exception&) {
            addNewFileTab_DiscardDocument(request);
            request.result = QXEError(-2, u"AddNewFileTab", u"addPointerEx() failed");
            return false;
        }
    };

    if (!name) {
        if (request.text) {
            FileStore store;
            store.loadString(*request.text);
            KyEditDocumentRef target(document->editDoc);
            KyEdit::set(&target, store, 0);
        }
        document->update();
        if (!addToList()) return false;
        // Called after the text is in place, so that text supplied by the caller belongs to the
        // saved state and is not an edit.
        setFileSaved(document);
        return true;
    }

    // The flag lives in the request because addNewFileTab_LoadFailed decides about it: it leaves 1
    // for another attempt and sets 0 to give up.
    request.retry = 1;
    if (!contentOnly) {
        document->path.setString(name);
        document->localFile = *name != 0;
    }
    bool loaded = false;
    // If the first load fails and the user chooses Try Again, retry is still 1 and the same
    // document is loaded once more. A good load or any other answer sets it to 0 and ends the
    // loop.
    while (request.retry) {
        request.statustext.setString(u"");
        fileinfoclass::LoadArgsClass args;
        args.fileName = name;
        if (document->load(args) == 0) {
            request.retry = 0;
            loaded = true;
            // Only a document whose load succeeded enters the list, so a failed file never has to
            // be taken out of it.
            if (!addToList()) return false;
            StrStore part;
            if (!contentOnly) {
                // (The load took the file's time from the same name.)
                document->localFile = true;
                setFileSaved(document);
                document->update();
                if (!(flags & Args::FlagNoRecent)) updateAllReopenLists(name, document->codePage, 0);
                document->getFilename2(part, 1);
                request.statustext.setString(u"Opened ");
                request.statustext.append(part.c_str());
            } else {
                // The text only: no name, no file time, no recent entry.
                document->localFile = false;
                document->hasFileTime = false;
                document->update();
                // The text has no file of its own behind it, so it starts as changed unless the
                // caller asks otherwise.
                if (flags & Args::FlagMarkSaved)
                    setFileSaved(document);
                else
                    setFileChanged(document);
                request.statustext.setString(u"Opened");
            }
            document->getSourceCodePageString(request.statustext, 11);
        } else {
            // This may delete the document. The loop then ends, and the code after it reads only
            // the request and the local flags.
            addNewFileTab_LoadFailed(request);
        }
    }
    if (!(flags & Args::FlagQuiet) && request.statustext.getLength()) {
        // The colour follows from the text itself: "Error opening ..." shows red, while "Opened
        // ..." and "Canceled opening all documents." show green.
        const bool error = KyWide::nicmp(request.statustext.c_str(), u"error", 5) == 0;
        context.frame.setStatusBarText(request.statustext.c_str(), error ? KyStatusBar::Red : KyStatusBar::Green);
    }
    if (loaded) return true;
    // 5 means that the user cancelled all remaining documents, and it must get through to the
    // caller; every other failed load becomes -6.
    if (request.result != 5) request.result = -6;
    return false;
}

void KyFileFeature::addNewFileTab_LoadFailed(AddNewFileTabArgsClass& request)
{
    fileinfoclass* document = request.newfic;
    const unsigned int flags = request.flags;
    const char16_t* name = request.name ? request.name : u"";
    // The status text, whether a dialog shows it or not.
    StrStore& text = request.statustext;
    text.setString(u"Error opening \"");
    // A line break in the name is shown as the two characters \n, so that the quoted name stays on
    // one line of the message.
    for (const char16_t* p = name; *p; ++p) {
        if (*p == u'\n')
            text.append(u"\\n");
        else
            text.append(p, 1);
    }
    text.append(u"\".");
    if (document && document->loadError.getLength()) {
        text.append(u"\n\nMore info: ");
        text.append(document->loadError.c_str());
    }
    // In a quiet start one of many documents fails without a dialog; the code goes straight to
    // giving up, and the status text is still set.
    const bool silent = prg && (prg->runtime.flags & volatileclass::FlagQuietStart) && (flags & Args::FlagOneOfMany);
    if (!silent) {
        KyTDInfo info;
        unsigned int boxFlags = MB_OK;
        // A button that is not offered keeps -1. The others are numbered from 100 in the order
        // they are added, so next must advance with each button whose answer is tested. With all
        // of them offered, Try Again is 100, Remove from List 101 and Cancel Opening All 102;
        // after an encoding failure outside the recent list, Cancel Opening All is 100.
        int tryAgain = -1, removeFromList = -1, cancelAll = -1;
        int next = 100;
        if (document && (document->state & fileinfoclass::FIS_ENCODING_CHECK_FAILED)) {
            info.setFooterInfo(u"Because an encoding problem was found, this document cannot be safely opened.", 0);
            boxFlags |= MB_ICONERROR;
        } else {
            info.addButton_Custom(u"&Try Again");
            tryAgain = next++;
            info.setFooterInfo(
                u"The document may not exist or it may have been renamed, deleted, moved, or temporarily "
                u"locked by another program.",
                0);
            info.flags |= KyTDInfo::AddCancel | KyTDInfo::RemoveOK;
            boxFlags |= MB_ICONQUESTION;
        }
        StringArrayStore* recent = prg && prg->interfaceRecord ? &prg->interfaceRecord->recentFiles : nullptr;
        // Offered only when the request came from the recent list and the name is still in it.
        if ((flags & Args::FlagFromRecentList) && recent && recent->isStringInArray(name, 0x1)) {
            info.addButton_Custom(u"&Remove from List");
            removeFromList = next++;
        }
        if (flags & Args::FlagOneOfMany) {
            info.addButton_Custom(u"Cancel Opening &All");
            cancelAll = next++;
            info.addButton_Custom(u"&Cancel Opening This");
            // "Cancel Opening This" takes the place of the plain Cancel button. Its number is not
            // kept, because it needs no action beyond giving up below.
            info.flags &= ~KyTDInfo::AddCancel;
        }
        const char16_t* instruction =
            removeFromList > 0 ? u"Can't open document from the recent files list." : u"Can't open this document.";
        showOpenRunTabs();
        const int answer = KyTaskDialogMBW(&context.frame.mainWindow(), text.c_str(), u"Quillmark: Error Opening File",
                                           boxFlags, instruction, &info);
        // The early return skips the clean-up below: retry stays 1 and the document stays alive
        // for the next attempt.
        if (answer == tryAgain) return;  // load again into the same document
        if (answer == cancelAll) {
            request.statustext.setString(u"Canceled opening all documents.");
            request.result = 5;
        } else if (answer == removeFromList && recent) {
            // Runs backwards because a removal moves the later entries down. With matches at 1 and
            // 2, going forwards would remove 1, move the second match into its place and step over
            // it.
            for (long long i = static_cast<long long>(recent->getCount()) - 1; i >= 0; --i) {
                const StrStore* entry = recent->getStrStorePtr(i);
                if (entry && samePath(*entry, name)) recent->removePointerAtIndex(static_cast<size_t>(i));
            }
        }
    }
    // Every outcome except Try Again arrives here, including the silent one and the removal from
    // the recent list.
    request.retry = 0;
    addNewFileTab_DiscardDocument(request);
    if (context.parts.activeEdit) context.parts.activeEdit->setFocus();
}

void KyFileFeature::addNewFileTab_DiscardDocument(AddNewFileTabArgsClass& request)
{
    fileinfoclass* document = request.newfic;
    // The record goes back to the request before the delete, so that after a failed open the
    // caller holds it again.
    if (document && (request.flags & Args::FlagTakeWebOrigin) && document->webOrigin) {
        request.fiecptr = document->webOrigin;
        document->webOrigin = nullptr;
    }
    // Both pointers are cleared so that nobody reaches the deleted document through the request.
    if (request.addedficPtr == document) request.addedficPtr = nullptr;
    request.newfic = nullptr;
    // A row must not outlive its record: sorting the list reads every row's record.
    if (document) fileinfoclass::updateOpenDocuments(document, 2);
    delete document;
}

void KyFileFeature::addNewFileTab_RemoveTab_Untitled(AddNewFileTabArgsClass& request, tabinfoclass* entry)
{
    QTabBar* tabs = request.tabcontrol;
    // Exactly two tabs means the start-up document and the one just opened. With a third tab
    // nothing is closed.
    if (!tabs || tabs->count() != 2 || !entry->documents || entry->documents->size() == 0) return;
    fileinfoclass* first = entry->documents->at(0);
    // The new document may itself carry the placeholder mark, from FlagPlaceholder, and must not
    // close itself.
    if (!first || first == request.addedficPtr || !(first->state & fileinfoclass::FIS_UNTITLED_PLACEHOLDER)) return;
    if (first->editDoc && first->editDoc->isModified()) {
        // Typed into: an ordinary document from now on.
        first->state &= ~fileinfoclass::FIS_UNTITLED_PLACEHOLDER;
        return;
    }
    // The row chooses the next tab among its shown ones.
    unparkOpenRunTabs();
    closeFileTab(tabs, first,
                 CloseNoStatus | (request.flags & Args::FlagQuiet)
                     | ((request.flags & Args::FlagNoPreview) ? CloseNoPreview : 0u));
}

void KyFileFeature::addNewFileTab_Validate(AddNewFileTabArgsClass& request)
{
    fileinfoclass* document = request.addedficPtr;
    if (!validatesWhenOpened(request, document)) return;
    showOpenRunTabs();
    QMainWindow& shown = context.frame.mainWindow();
    // Qt's repaint draws at once instead of queueing an update, so the document is on screen
    // before the validation starts.
    if (shown.isVisible()) shown.repaint();
    context.features.validate->ValidateIt(nullptr, document, -1, KyValidateFeature::ValidateGiven);
}

// ---- lookups ----

fileinfoclass* KyFileFeature::getFileInfoClassForFileName(const StrStore& name, QTabBar** tabControl)
{
    // Cleared first, so that every return without a match leaves the caller a null tab bar.
    if (tabControl) *tabControl = nullptr;
    if (isShuttingDown() || name.getLength() == 0) return nullptr;
    fileinfoclass* open = findOpenDocument(name);
    if (open && tabControl) *tabControl = context.tabs.getCurrentTabControl();
    return open;
}

fileinfoclass* KyFileFeature::getFileInfoClassPtr(unsigned int flags)
{
    // Bit 0x1 finds the browser source document or makes one, and bit 0x2 only finds it. With both
    // set, 0x2 wins and nothing is created; with neither, nothing is even searched.
    if (!(flags & 0x3)) return nullptr;
    for (size_t i = 0; i < window.documentRecords()->size(); ++i) {
        fileinfoclass* open = window.documentRecords()->at(i);
        if (open && (open->state & fileinfoclass::FIS_BROWSER_SOURCE)) return open;
    }
    if (flags & 0x2) return nullptr;
    AddNewFileTabArgsClass request;
    // A request without a name makes an empty document, which this flag marks so that the loop
    // above finds it next time. The flag also keeps the document from being validated, and in
    // preview mode it is not selected either.
    request.flags = Args::FlagBrowserSource;
    if (prg && prg->interfaceRecord && (prg->interfaceRecord->flags2 & interfaceclass::Flags2PreviewMode))
        request.flags |= Args::FlagNoSelect;
    addNewFileTab(request);
    // The browser's refresh (Flags40 0x100000) comes with the integrated browser.
    return request.addedfic();
}

// ---- many documents ----

void KyFileFeature::checkNumDocumentsOpen()
{
    if (isShuttingDown() || !prg->interfaceRecord) return;
    // Tab rows stay single-row here, so there is no multi-row layout to re-initialise first.
    interfaceclass& settings = *prg->interfaceRecord;
    const size_t n = window.documentRecords()->size();
    const size_t limit = settings.maxDocsWithMultilineTabs;
    // The mark is set at the first crossing, at 51 documents and not at 50, so a user who closes
    // the window later does not get it back from here.
    if (n > ManyDocuments && !openDocumentsWindowChecked) {
        openDocumentsWindowChecked = true;
        if (!(settings.flags3 & interfaceclass::Flags3OpenDocumentsWindow) && context.frame.isStartupComplete()) {
            settings.flags3 |= interfaceclass::Flags3OpenDocumentsWindow;
            context.parts.OpenDockablePanelSPX->show();
        }
    }
    // The tip has a second threshold from the settings. With a limit of 20 it can appear at 21
    // documents, while the window above waits for 51.
    if ((n > ManyDocuments || n > limit) && !manyDocumentsTipChecked) {
        manyDocumentsTipChecked = true;
        // This must follow the block above, which may just have switched the window flag on. With
        // single-row tabs and 51 documents the tip is then left out, as the window already helps.
        if ((settings.flags5 & interfaceclass::Flags5MultiLineTabs)
            || !(settings.flags3 & interfaceclass::Flags3OpenDocumentsWindow)) {
            // The casts give each %I64u the 64-bit argument it reads, whatever the width of
            // size_t.
            const std::u16string tip = KyWide::format(
                u"There are %I64u documents open. If you encounter difficulties with many documents opened at the same "
                u"time, then consider unchecking the 'Use multi-line tabs' option in the 'Editor > Document Tabs' page "
                u"of the Editor Options, and/or use the 'Open Documents' window (View > Windows > Open Documents) to "
                u"more easily switch documents.\n\nNote that the 'Use multi-line tabs' option may be automatically "
                u"disabled when there are more than %I64u documents open. This will cause only a single row of "
                u"document tabs to be displayed (so as not to take up too much room). Also, the 'Open Documents' "
                u"window may be automatically shown when there are over 50 documents open.",
                static_cast<unsigned long long>(n), static_cast<unsigned long long>(limit));
            if (KyWindowTips* tips = KyGetWindowTips())
                tips->showTipOnForm(tip.c_str(), interfaceclass::TipFlagsManyDocuments);
        }
    }
}
