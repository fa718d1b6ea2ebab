// Saving one document: Save, Save As, Save Copy/Backup and Save with Encoding (saveFileTab and its
// branches), the save dialog, the tab caption after a save and the question before an outside
// program gets a document. Save All is in KyFileSaveAll.cpp.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "FileStore.h"
#include "KyEditDocument.h"
#include "KyEditSetup.h"
#include "KyException.h"
#include "KyPath.h"
#include "KyServices.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "KyWindowHelpers.h"
#include "QXEWrappers.h"
#include "StrStore.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"
#include "tabinfoclass.h"

#include "KyBrowserFeature.h"
#include "KyFileFeature.h"
#include "KyFormCaption.h"
#include "KyQtText.h"
#include "KySaveDialog.h"
#include "KyStatusBar.h"
#include "TFileEncodingDlg.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>

#include <algorithm>
#include <string>

namespace {

// Copies by the stored length, not up to the first null character.
std::u16string storeText(const StrStore& s)
{
    return std::u16string(s.c_str(), s.getLength());
}

// The folder of a path ("/" for a file at the root, empty without a folder).
std::u16string saveFolderOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos) return {};
    // A slash at index 0 needs its own answer: "/a.html" would otherwise give an empty folder,
    // which joinPath takes as no folder at all. "/docs/a.html" gives "/docs".
    return slash ? path.substr(0, slash) : std::u16string(u"/");
}

// Adds a slash only where one is missing: "/" and "a.txt" give "/a.txt", "/docs" and "a.txt" give
// "/docs/a.txt". Without a folder the name comes back alone.
std::u16string joinPath(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty()) return name;
    return folder.back() == u'/' ? folder + name : folder + u"/" + name;
}

// The extension a name without one gets: the document kind's, else the configured one.
std::u16string defaultExtension(const fileinfoclass* document)
{
    switch (document->getFileType()) {
    case fileinfoclass::KindHTML: return u"html";
    case fileinfoclass::KindText: return u"txt";
    case fileinfoclass::KindCSS: return u"css";
    case fileinfoclass::KindJavaScript: return u"js";
    case fileinfoclass::KindPHP: return u"php";
    case fileinfoclass::KindJSON: return u"json";
    case fileinfoclass::KindSVG: return u"svg";
    case fileinfoclass::KindJSONLines: return u"jsonl";
    case fileinfoclass::KindNDJSON: return u"ndjson";
    default: break;
    }
    // Reached only for kinds not listed above. The last fallback keeps the result from being empty
    // when no extension is configured.
    if (prg && prg->configRecord && prg->configRecord->defaultFileExtension.getLength())
        return storeText(prg->configRecord->defaultFileExtension);
    return u"html";
}

// A document without an editor counts as unmodified. The pointer itself must not be null.
bool isModified(const fileinfoclass* document)
{
    return document->editDoc && document->editDoc->isModified();
}

// Before a save whose bytes would contradict the document's own declaration of its encoding (a page
// in windows-1251 whose meta now says utf-8): the user chooses the declared encoding (offered only
// when it can hold the whole text), the current one, or no save. False: no save.
bool agreeOnDeclaredEncoding(fileinfoclass* document, QWidget* owner)
{
    // A negative code page means there is no encoding to compare the declaration with, so the save
    // goes on without a question.
    if (!document->editDoc || document->sourceCodePage < 0) return true;
    const KyDeclarationCheck check =
        KyCheckDeclaration(document->editDoc, document->sourceCodePage, document->sourceBom);
    if (!check.contradicts) return true;
    auto nameOf = [](codepage_t cp) {
        const char16_t* name = StrStore::getCodePageName(cp);
        return name ? std::u16string(name) : u"code page " + KyWide::format(u"%d", cp);
    };
    const std::u16string declared = nameOf(check.declared), current = nameOf(document->sourceCodePage);
    StrStore name;
    document->getFilename2(name, 1);
    const std::u16string message =
        storeText(name) + u" declares its encoding as \"" + declared + u"\" but would be saved as \"" + current
        + u"\".\n\nOpened again, it would be read as \"" + declared + u"\", and its text would not come back as it is.";
    KyTDInfo info;
    // No links: the name is the file's, shown as it is.
    info.flags = KyTDInfo::CommandLinks | KyTDInfo::AddCancel | KyTDInfo::RemoveOK;
    // Custom buttons answer with 100, 101 and so on in the order they are added, so the numbers
    // depend on which ones are offered. With all three, reopening is 100, the declared encoding
    // 101 and keeping 102; with neither of the first two, keeping is 100. A -1 marks a choice that
    // is not offered. A new button has to take its number from nextButton at the point where it is
    // added.
    int answerDeclared = -1, answerReread = -1;
    int nextButton = 100;
    if (check.misread) {
        // The file's bytes are already in the declared encoding: read in it, the text keeps every
        // byte, while a conversion would encode it a second time.
        const std::u16string caption = u"Reopen in the declared encoding (\"" + declared + u"\")\nIts bytes are valid \""
                                       + declared + u"\" and stay as they are.";
        info.addButton_Custom(caption.c_str());
        answerReread = nextButton++;
    }
    if (check.declaredFits) {
        const std::u16string caption = u"Save in the declared encoding (\"" + declared + u"\")";
        info.addButton_Custom(caption.c_str());
        answerDeclared = nextButton++;
    } else {
        const std::u16string why = u"\"" + declared
                                   + u"\" cannot hold every character of the text; to save in it, "
                                     u"first replace those characters or change the declaration.";
        info.setFooterWarning(why.c_str(), 0);
    }
    const std::u16string keep = u"Keep the current encoding (\"" + current + u"\")";
    info.addButton_Custom(keep.c_str());
    const int answerKeep = nextButton;
    // Enter never changes the file's bytes behind the user's back: a misread text is read again,
    // else the declared encoding converts a text it can hold.
    info.defaultButton = answerReread >= 0 ? answerReread : answerDeclared >= 0 ? answerDeclared : answerKeep;
    const int answer =
        KyTaskDialogMBW(owner, message.c_str(), u"Quillmark: Encoding Declaration", MB_ICONWARNING | MB_SETFOREGROUND,
                        u"Save in the encoding the document declares?", &info);
    if (answer == answerReread) {
        // One undo step: Undo shows the text as it was read before.
        KyEditDocument* edit = document->editDoc;
        edit->beginCompound();
        edit->deleteRange(0, edit->length());
        edit->insertText(0, check.declaredText);
        edit->endCompound();
        // A byte order mark is carried over only into a Unicode encoding. A marked document that
        // goes to utf-8 keeps its mark; one that goes to windows-1251 loses it, as that encoding
        // has none.
        const bool mark = document->sourceBom && FileStore::isUnicodeCodePage(check.declared);
        document->setCodePageEx(check.declared, mark, 0);
        return true;
    }
    if (answer == answerDeclared) {
        const bool mark = document->sourceBom && FileStore::isUnicodeCodePage(check.declared);
        document->setCodePageEx(check.declared, mark, 0);
        return true;
    }
    // Cancel, or closing the box, gives false, and saveFileTab_Normal then returns before it
    // writes anything.
    return answer == answerKeep;
}

}  // namespace

// ---- saveFileTab ----

int KyFileFeature::saveFileTab(QTabBar* tabControl, fileinfoclass* document, const char16_t* folder, unsigned int flags)
{
    // Picks the document, decides whether a save is needed, asks about changes on disk, then hands
    // over to one of three branches: write a copy, ask for a name, or write to the document's own
    // file. The dialog branch calls back into this method once a name is chosen, so a Save As runs
    // through here twice. Of the results, 0 also covers a save that was not needed, 1 is a cancel,
    // -6 a failed write and -2 a failed tab update.
    if (isShuttingDown()) return -5;
    QTabBar* control = tabControl ? tabControl : context.tabs.getCurrentTabControl();
    if (!control) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        return QXEError(-3, u"saveFileTab", u"cannot get TabControl");
    }
    if (!document) {
        if (QTabBar* current = context.tabs.getCurrentTabControl()) {
            // A tab row may have tabs but none selected; the first is selected so that the lookup
            // below has a current tab to read.
            if (current->currentIndex() < 0 && current->count() > 0) current->setCurrentIndex(0);
            document = tabinfoclass::getFileInfoClassPtr(current, -1);
        } else {
            QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        }
        if (!document) return QXEError(-1, u"saveFileTab", u"ficptr is nullptr, bad index?");
    }

    // Browser refresh and dynamic help wait while a save (and its dialogs) runs; every way out
    // below lowers the counters again.
    KySuspendGuard suspended(context.parts.suspendCounters);

    // The silent re-saves under a chosen name never ask: a Shift still held would open the dialog
    // again and again.
    bool withEncoding;
    // In a run that puts all documents into one encoding, only the first shows the encoding
    // dialog. Its answer is kept in saveAllEncoding, and from then on this gives false and the
    // later documents use that record.
    if (flags & SaveAllOneEncoding)
        withEncoding = !saveAllEncoding;
    else
        withEncoding = (flags & SaveEncoding)
                       || (!(flags & (SaveWriteCopy | SaveNoRefresh)) && KyKeyState::current().isShiftDown());
    if (withEncoding) {
        // The encoding dialog is shown by the dialog branch, so SaveAsk is needed to get there
        // even for a document that already has a file. It also turns off the changed-on-disk
        // question below.
        flags |= SaveAsk;
        if (!fileEncodingDlg) fileEncodingDlg = new TFileEncodingDlg(&context.frame.mainWindow());
        fileEncodingDlg->edPath->setReadOnly(false);
        fileEncodingDlg->setWindowTitle((flags & SaveCopy) ? QStringLiteral("Save Copy/Backup with Encoding")
                                                           : QStringLiteral("Save File with Encoding"));
    }

    if (prg && prg->interfaceRecord && folder) prg->interfaceRecord->lastSaveFileFolder.setString(folder);

    // Both lookups come before any question or write, so a document that does not belong to this
    // tab row is turned away with its file untouched.
    if (tabinfoclass::getFileInfoClassIndex(control, document) < 0) return QXEError(-7, u"saveFileTab", u"tabindex<0");
    if (!window.tabEntryOf(control)) return QXEError(-4, u"saveFileTab", u"tabinfo is nullptr");

    bool needed = true;
    // Only a document with a file of its own can be up to date; an Untitled one keeps needed at
    // true. In a one-encoding run an unmodified document is written as well, because its bytes
    // change even though its text does not.
    if ((flags & SaveIfNeeded) && document->localFile)
        needed = isModified(document) || (flags & SaveAllOneEncoding) || saveAllEncoding;
    bool skip = !needed;
    if ((flags & SaveSkipReadOnly) && document->editDoc && document->editDoc->isReadOnly()) skip = true;

    int result = 0;
    if (!skip) {
        // Not asked when a name is about to be chosen or a copy made, since the document's present
        // file is not what gets written then. The nested calls from the dialog branch pass
        // SaveNoDiskCheck for the same reason: the user has just settled the target.
        if (!(flags & (SaveAsk | SaveNoDiskCheck | SaveCopy)) && document->localFile
            && KyPath::fileExists(document->path.c_str())
            // A change kept by "No" at the reload question is still on disk only: asked again here.
            && (document->hasFileTimeChangedEx(fileinfoclass::FileCheckNow) == 1 || document->changedSinceRead())) {
            StrStore name;
            document->getFilename2(name, 1);
            const std::u16string question = storeText(name)
                                            + u" has changed on disk. Are you sure that you want to save this file and "
                                              u"overwrite the changes on disk?";
            KyTDInfo info;
            info.flags = KyTDInfo::LinksActive | KyTDInfo::SaveButtons | KyTDInfo::NoCancel;
            // Enter keeps the file on disk: overwriting it is the choice that loses work.
            info.defaultButton = 101;
            const int answer =
                KyTaskDialogMBW(&context.frame.mainWindow(), question.c_str(), u"Quillmark: Overwrite Changes?",
                                MB_ICONWARNING | MB_SETFOREGROUND, u"Overwrite changes on disk?", &info);
            // Only the Save button, 100, goes on. This return also passes over the end steps, so
            // neither the tab nor the browser is refreshed.
            if (answer != 100) return 1;
        }
        // The order matters. SaveWriteCopy comes first because its target is already in copyPath.
        // SaveCopy still has to ask for a name, and so does a document without a file, whatever
        // its flags.
        if (flags & SaveWriteCopy)
            result = saveFileTab_Copy(document);
        else if ((flags & (SaveAsk | SaveCopy)) || !document->localFile)
            result = saveFileTab_Dialog(control, document, folder, flags, withEncoding);
        else
            result = saveFileTab_Normal(document);
    }

    // A skipped save arrives here with 0 as well and refreshes the browser too. The nested call of
    // a Save As carries SaveNoRefresh, so the browser is refreshed once, by the outer call.
    if (result == 0 && !(flags & (SaveCopy | SaveWriteCopy | SaveNoRefresh)) && context.features.browser)
        context.features.browser->refreshAfterSave(document);
    if (!(flags & (SaveCopy | SaveWriteCopy))) {
        // While a list is set, tabs are gathered in it instead of being updated one at a time. The
        // search keeps each document in it once: a Save As gets here from the nested call and
        // again from the outer one.
        if (!tabsToRefresh) {
            if (updateTab(control, document) < 0) result = -2;
        } else if (std::find(tabsToRefresh->begin(), tabsToRefresh->end(), document) == tabsToRefresh->end()) {
            tabsToRefresh->push_back(document);
        }
    }
    if (result == 1) context.frame.setStatusBarText(u"Save canceled.", KyStatusBar::Green);
    return result;
}

int KyFileFeature::saveFileTab_Normal(fileinfoclass* document)
{
    // The encoding of a one-encoding run is set before the declaration is checked, so that the
    // question is about the encoding the file would really get. The answer can change the encoding
    // again, so both steps have to stay ahead of the write.
    if (saveAllEncoding) document->setCodePageEx(saveAllEncoding->codePage, saveAllEncoding->byteOrderMark != 0, 0);
    if (!agreeOnDeclaredEncoding(document, &context.frame.mainWindow())) return 1;
    int written;
    bool unwritableText = false;
    try {
        written = document->saveToFileNormal();
    } catch (const Exception& e) {
        // The write failed before the rename: the old file is whole and the document modified.
        document->loadError.setString(e.Message.c_str());
        unwritableText = dynamic_cast<const EEncodingError*>(&e) != nullptr;
        written = -1;
    }
    StrStore name;
    if (written < 0) {
        // The dialog branch marks the document as saved before its nested save reaches this point.
        // A failed write has to take that back, or the unsaved text would look saved and could be
        // closed without a question.
        setFileChanged(document);
        if (document->editDoc && !document->editDoc->isModified()) document->setSaved(false);
        document->getFilename2(name, 1);
        StrStore message;
        KyTDInfo info;
        KySetSaveErrorMessage(message, name.c_str(), info, nullptr);
        // Text its encoding cannot hold is no file or disk problem: the access footer would mislead.
        if (unwritableText) info.footerText.reset();
        if (document->loadError.getLength()) message << u"\n\nMore info: " << document->loadError.c_str();
        context.frame.displayMessage(message.c_str(), u"Quillmark: Error", 0x1, u"Can't save document.", &info);
        return -6;
    }
    setFileSaved(document);
    if (isModified(document)) document->setSaved(true);
    recordRecentCodePage(document->path.c_str(), document->sourceCodePage);
    // Only after the write has succeeded: until then the recovery copy may be the one place on
    // disk that holds these changes.
    discardRecoveryCopy(document);
    document->state &= ~fileinfoclass::FIS_UNTITLED_PLACEHOLDER;
    document->getFilename(name, 1);
    StrStore status(u"Saved \"");
    status << name.c_str() << u"\"";
    document->getSourceCodePageString(status, 11);
    context.frame.setStatusBarText(status.c_str(), 0x4);
    // The caption changes only when the saved document is the current one.
    const std::optional<std::u16string> caption =
        ::getCaptionEx(KyCaptionStateFor(context.tabs.getCurrentTabControl(), document,
                                         static_cast<int64_t>(window.fiveMinuteTickCount()), isShuttingDown()));
    // An empty result means the window title stays as it is.
    if (caption) {
        context.frame.mainWindow().setWindowTitle(KyWindowTitleText(QString::fromStdU16String(*caption)));
    }
    return 0;
}

// Writes the text to copyPath, which the dialog branch has set just before. It uses codePage and
// bom, not the sourceCodePage and sourceBom of a normal save. It marks nothing as saved and keeps
// the recovery copy, because the document's own file still lacks the changes. A failure shows in
// the status bar, without a message box.
int KyFileFeature::saveFileTab_Copy(fileinfoclass* document)
{
    if (saveAllEncoding) document->setCodePageEx(saveAllEncoding->codePage, saveAllEncoding->byteOrderMark != 0, 1);
    int written;
    try {
        written = document->saveToFileEx(document->copyPath.c_str(), document->codePage, document->bom,
                                         fileinfoclass::SaveCopyTo);
    } catch (const Exception& e) {
        document->loadError.setString(e.Message.c_str());
        written = -1;
    }
    StrStore status;
    if (written < 0) {
        status << u"Error saving copy to \"" << document->copyPath.c_str() << u"\".";
        context.frame.setStatusBarText(status.c_str(), 0x2);
        return -6;
    }
    status << u"Saved copy to \"" << document->copyPath.c_str() << u"\"";
    document->getSourceCodePageString(status, 15);
    context.frame.setStatusBarText(status.c_str(), 0x4);
    return 0;
}

// Asks until a usable name is chosen or the user cancels, then stores the name in the document and
// lets a nested saveFileTab do the writing. A copy only gets its copyPath set; any other save
// moves the document to the new path and moves it back if the write fails. With withEncoding set,
// fileEncodingDlg must already exist; saveFileTab creates it.
int KyFileFeature::saveFileTab_Dialog(QTabBar* control, fileinfoclass* document, const char16_t* folder,
                                   unsigned int flags, bool withEncoding)
{
    KySaveDialog* dialog = getSaveDialogEx();
    context.tabs.selectTab(control, document, KyFormTabs::SelectPageOnlyWhenSelected, nullptr);
    const bool copy = (flags & SaveCopy) != 0;
    interfaceclass* ui = prg ? prg->interfaceRecord : nullptr;

    if (ui) dialog->setFilters(ui->fileFilters);
    // The filter index goes into the request and is read back, so setSaveDialog_Filter can replace
    // it to suit the document; otherwise the dialog's last choice stands.
    KyDialogs::FileRequest type;
    type.filterIndex = dialog->FilterIndex;
    document->setSaveDialog_Filter(&type);
    dialog->FilterIndex = type.filterIndex;

    // Each later source outranks the one before: UTF-8, then a guess from the document, then the
    // encoding it already has. With a guess of 1251 and a source code page of 1252, 1252 is
    // proposed; with a source of -1, it is 1251.
    codepage_t proposedCodePage = KyCodePage::CP_UTF8;
    codepage_t guessed = -1;
    if (document->guessCodePage(guessed)) proposedCodePage = guessed;
    bool proposedMark;
    if (copy) {
        dialog->Title = u"Save Copy/Backup As";
        if (document->codePage != -1) proposedCodePage = document->codePage;
        proposedMark = document->bom;
    } else {
        dialog->Title = u"Save As";
        if (document->sourceCodePage != -1) proposedCodePage = document->sourceCodePage;
        proposedMark = document->sourceBom;
    }

    const std::u16string given = folder ? std::u16string(folder) : std::u16string();
    std::u16string shownPath;
    if (document->localFile) {
        StrStore name;
        document->getFilename(name, 1);
        dialog->FileName = storeText(name);
        // A folder given by the caller wins over the folder the document is in; only the file name
        // is kept then.
        if (!given.empty()) {
            dialog->InitialDir = given;
            shownPath = joinPath(given, dialog->FileName);
        } else {
            dialog->InitialDir = saveFolderOf(storeText(document->path));
            shownPath = storeText(document->path);
        }
    } else {
        // An untitled document may carry a bare name to propose (a message export's).
        const std::u16string proposed = storeText(document->path);
        // Only a bare name is proposed. A path or a web address contains a slash or a colon, and
        // the name field stays empty for it.
        dialog->FileName = proposed.find_first_of(u"/:") == std::u16string::npos ? proposed : std::u16string();
        dialog->InitialDir = ui ? storeText(ui->lastSaveFileFolder) : std::u16string();
        shownPath = dialog->InitialDir;
    }
    if (withEncoding) fileEncodingDlg->edPath->setText(QString::fromStdU16String(shownPath));

    // Each "continue" below brings the dialog up again for another name, and each round starts
    // from the proposed encoding, not from the one chosen the round before.
    for (;;) {
        codepage_t chosenCodePage = proposedCodePage;
        bool chosenMark = proposedMark;
        const bool accepted = withEncoding ? fileEncodingDlg->ExecuteSave(dialog, chosenCodePage, chosenMark)
                                           : dialog->Execute(&context.frame.mainWindow());
        if (!accepted) return 1;

        // Asked once for the whole run: after OK the record exists, so a second round for another
        // name skips this. Anything but OK leaves no record and returns as a cancel.
        if (withEncoding && (flags & SaveAllOneEncoding) && !saveAllEncoding) {
            KyTDInfo info;
            info.setFooterInfo(u"It is highly recommended that you make backups of your documents before proceeding.",
                               0);
            std::u16string confirm;
            if (const char16_t* cpName = StrStore::getCodePageName(chosenCodePage))
                confirm =
                    u"ALL opened documents will now be resaved using \"" + std::u16string(cpName) + u"\" encoding.";
            else
                confirm = u"ALL opened documents will now be resaved using the previously selected encoding.";
            const int answer =
                KyTaskDialogMBW(&context.frame.mainWindow(), confirm.c_str(), u"Quillmark: Final Confirmation",
                                MB_ICONQUESTION | MB_OKCANCEL | MB_SETFOREGROUND,
                                u"(Final Confirmation) Are you sure you want to continue?", &info);
            if (answer != IDOK) return 1;
            saveAllEncoding = std::make_unique<SaveAllEncodingRecord>();
            saveAllEncoding->codePage = chosenCodePage;
            saveAllEncoding->byteOrderMark = chosenMark ? 1 : 0;
        }
        if (withEncoding) document->setCodePageEx(chosenCodePage, chosenMark, copy ? 1 : 0);

        // The encoding dialog has a path field of its own, so the name is read from there and not
        // from the save dialog.
        std::u16string name = withEncoding ? fileEncodingDlg->edPath->text().toStdU16String() : dialog->FileName;
        document->saveFilterIndex = dialog->FilterIndex;
        if (name.empty()) continue;
        // The extension is added before the checks below, so they test the name that will really
        // be written. For a CSS document "main" becomes "main.css", and it is "main.css" that may
        // be open or exist already.
        name = storeText(StrStore::appendDefaultFileExtension(name.c_str(), defaultExtension(document).c_str(), 1));

        // A name another open document holds (or, for a copy, the document's own) is refused.
        if (prg && !prg->runtime.exiting) {
            fileinfoclass* holder = getFileInfoClassForFileName(StrStore(name.c_str()), nullptr);
            // The document itself as holder is fine for a plain Save As, which then writes to its
            // own file. A copy there would overwrite the original it is meant to stand beside.
            if (holder && (holder != document || copy)) {
                std::u16string message = u"Cannot save";
                if (copy) message += u" copy/backup";
                message += u" as \"" + name + u"\" because that document is open in the editor.";
                KyTDInfo info;
                info.flags = KyTDInfo::LinksActive | KyTDInfo::AddCancel;
                info.setFooterInfo(u"Please choose another filename or first close the open document with the same "
                                   u"filename.",
                                   0);
                if (context.frame.displayMessage(message.c_str(), u"Quillmark: Cannot Save", 0x401,
                                                 u"Can't save document.", &info)
                    == IDCANCEL)
                    return 1;
                continue;
            }
        }

        // Choosing the document's own file again is an ordinary save, so the overwrite question is
        // left out.
        const bool ownFile = document->localFile && storeText(document->path) == name;
        if (!ownFile && KyPath::fileExists(name.c_str())) {
            const std::u16string message = u"Document \"" + name + u"\" already exists.\n\nOverwrite it?";
            KyTDInfo info;
            info.flags = KyTDInfo::LinksActive | KyTDInfo::AddCancel;
            info.setFooterWarning(u"If overwritten, then the contents of the overwritten file will be lost.", 0);
            const int answer = context.frame.displayMessage(message.c_str(), u"Quillmark: Document Already Exists",
                                                            0x40C, u"Overwrite document?", &info);
            if (answer == IDNO) continue;
            // Only Yes overwrites: a box closed any other way keeps the file.
            if (answer != IDYES) return 1;
        }

        if (copy) {
            document->copyPath.setString(name.c_str());
            // SaveCopy is traded for SaveWriteCopy, which sends the nested call straight to
            // saveFileTab_Copy. With SaveCopy or SaveAsk alone it would end up in this dialog
            // again.
            saveFileTab(control, document, nullptr,
                        (flags & ~(SaveAsk | SaveNoDiskCheck | SaveCopy | SaveWriteCopy | SaveEncoding))
                            | SaveNoDiskCheck | SaveWriteCopy);
            return 0;
        }

        // Kept for the way back if the write fails. The new path and localFile have to be set
        // before the nested save, which takes the normal branch only for a document with a file.
        const StrStore formerPath = document->path;
        const bool formerLocalFile = document->localFile;
        const int64_t formerFileCheck = document->lastFileCheck;
        document->lastFileCheck = 0;
        document->path.setString(name.c_str());
        document->localFile = true;
        setFileSaved(document);
        if (isModified(document)) document->setSaved(true);
        if (ui) ui->lastSaveFileFolder.setString(saveFolderOf(name).c_str());
        const int inner =
            saveFileTab(control, document, nullptr,
                        (flags & ~(SaveAsk | SaveIfNeeded | SaveNoDiskCheck | SaveEncoding | SaveNoRefresh))
                            | SaveNoDiskCheck | SaveNoRefresh);
        // -2: written, only the tab caption failed (the end steps below refresh it again).
        const bool written = inner >= 0 || inner == -2;
        if (written) {
            updateAllReopenLists(document->path.c_str(), document->sourceCodePage, false);
            discardRecoveryCopy(document);
        } else {
            // Nothing was written under the new name: the document keeps its old one (an Untitled
            // one stays Untitled) and the failure goes to the caller, so that a close stops.
            document->path = formerPath;
            document->localFile = formerLocalFile;
            document->lastFileCheck = formerFileCheck;
        }
        // Runs after a failure too, so that the views show the restored name and not the one that
        // was tried.
        document->update();
        fileinfoclass::updateOpenDocuments(document, 4 | 8 | fileinfoclass::OpenRowsExistingOnly);
        return written ? 0 : inner;
    }
}

KySaveDialog* KyFileFeature::getSaveDialogEx()
{
    // Created on first use and then kept, so its FilterIndex carries over from one save to the
    // next. The main window is its parent.
    if (!saveDialog) saveDialog = new KySaveDialog(&context.frame.mainWindow());
    return saveDialog;
}

// Refreshes the document's caption in the given tab row. saveFileTab turns any negative result
// from here into its own -2.
int KyFileFeature::updateTab(QTabBar* tabControl, fileinfoclass* document)
{
    tabinfoclass* entry = window.tabEntryOf(tabControl);
    if (!entry) return QXEError(-3, u"updateTab", u"tabinfo is nullptr");
    if (tabinfoclass::updateTab(window.tabRecords(), document, entry->documents, 0) < 0)
        return QXEError(-2, u"updateTab", u"UpdateTabName() failed");
    return 0;
}

// ---- before an outside program ----

void KyFileFeature::SaveBeforeQuery(QObject* sender, fileinfoclass* document, const char16_t* reason)
{
    if (!document) return;
    // An Untitled document is asked about even when unmodified, because an outside program needs a
    // file to open.
    if (document->localFile && !isModified(document)) return;
    if (prg && prg->configRecord && (prg->configRecord->flags40 & prgconfigclass::Flags40SaveBeforeViewing)) {
        // FileSaveClick saves the document of the current tab and is not told which one is meant
        // here, so the caller has to pass the current document. Nothing is returned either:
        // whether the save took place shows only in the document's state afterwards.
        FileSaveClick(sender);
        return;
    }
    StrStore name;
    document->getFilename2(name, 1);
    std::u16string question = storeText(name) + u" must be saved";
    if (reason) question += reason;
    question += u".\n\nDo you want to save this document now?";
    KyTDInfo info;
    info.flags = KyTDInfo::LinksActive | KyTDInfo::SaveButtons;
    info.setFooterInfo(u"Automatic saving can be enabled in the Editor Options so that this question is not asked.", 0);
    if (KyTaskDialogMBW(&context.frame.mainWindow(), question.c_str(), u"Quillmark: Save Document Now?",
                        MB_ICONQUESTION | MB_SETFOREGROUND, u"Save document now?", &info)
        == 100)
        FileSaveClick(sender);
}

// ---- menu handlers ----

// Saves the current document with the given flags; a tab row without a document saves nothing. A
// command's exception ends the command and shows in red in the status bar.
void KyFileFeature::saveCurrentDocument(unsigned int flags)
{
    if (isShuttingDown() || !prg->runtime.startupComplete) return;
    try {
        QTabBar* control = context.tabs.getCurrentTabControl();
        if (!control) QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        fileinfoclass* document = control ? tabinfoclass::getFileInfoClassPtr(control, -1) : nullptr;
        // Only an empty tab row ends quietly here. Without any tab control the call goes on, and
        // saveFileTab reports the error and returns -3.
        if (control && !document) return;
        saveFileTab(control, document, nullptr, flags);
    } catch (const Exception& e) {
        context.frame.setStatusBarText(e.Message.c_str(), KyStatusBar::Red);
    }
}

void KyFileFeature::FileSaveClick(QObject* sender)
{
    // One handler serves two commands, told apart by the sender's object name. A null sender or
    // any other name means a plain save, as when SaveBeforeQuery passes its own sender on.
    const bool withEncoding = sender && sender->objectName() == QStringLiteral("FileSaveWithEncoding");
    saveCurrentDocument(withEncoding ? SaveEncoding : 0);
}

void KyFileFeature::FileSaveAsClick()
{
    // SaveAsk brings up the dialog even for a document that already has a file.
    saveCurrentDocument(SaveAsk);
}

void KyFileFeature::FileSaveCopyClick()
{
    // Starts in the dialog branch, which comes back with SaveWriteCopy; the document keeps its own
    // path.
    saveCurrentDocument(SaveCopy);
}
