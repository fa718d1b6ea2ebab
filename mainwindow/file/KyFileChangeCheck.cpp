// The file-change check: the open documents compared with their files on disk when the window is
// activated, a tab is selected, a document closes or the watch heard a change. A changed file is
// reloaded, kept or asked about (the DocChangeAction option); a file that has gone is reported.
#include "KyTaskDialogMBW.h"
#include "QXEWrappers.h"
#include "StrStore.h"
#include "StringArrayStore.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

#include "KyEditDocument.h"
#include "fileinfoclass.h"

#include "KyFileFeature.h"
#include "KyFileWatch.h"

#include <QMainWindow>
#include <QScopedValueRollback>

#include <string>

namespace {

// DocChangeAction.
constexpr int32_t DocChangeAsk = 1;
constexpr int32_t DocChangeReload = 2;
// Selection flags: the tab of a changed document comes forward for the question (report-only check,
// no preview, inside another selection), and the previous one goes back.
constexpr unsigned int SelectForQuestion = 0x8005;
constexpr unsigned int SelectBack = 0x8001;
// The question's own buttons answer from 100 in the order added.
constexpr int AnswerYes = 100;
constexpr int AnswerNo = 101;

enum class Choice { Reload, Keep, Cancel };

std::u16string nameOf(const fileinfoclass* document)
{
    StrStore name;
    document->getFilename2(name, 1);
    return name.c_str();
}

void warnGone(QWidget* owner, const fileinfoclass* document)
{
    const std::u16string text = u"Document " + nameOf(document)
                                + u" is no longer accessible.\n\nIt may have been deleted, renamed, or moved, or "
                                  u"the drive may have disconnected.";
    KyTaskDialogMBW(owner, text.c_str(), u"Quillmark: Warning", MB_ICONWARNING, u"Warning! Document inaccessible.");
}

// Whether the record is still one of the window's documents: a box runs an event loop, in which a
// queued command or the close may free documents.
bool stillOpen(PointerArrayManagerT<fileinfoclass>* documents, const fileinfoclass* document)
{
    if (!documents || !document) return false;
    for (size_t i = 0; i < documents->size(); ++i)
        if (documents->at(i) == document) return true;
    return false;
}

}  // namespace

void KyFileFeature::syncFileWatch()
{
    watch->sync();
}

int KyFileFeature::checkForFileTimeChange(unsigned int flags, unsigned int* io)
{
    if (isShuttingDown()) return CheckShuttingDown;
    // A box runs an event loop, and in it the editor's focus, the window's activation and the
    // watch start checks of their own: they would ask about the same change in a box over the first
    // one (or reload under it). The check that asks covers them; only reports are answered.
    if (checkAsking && !(flags & CheckReportOnly)) return CheckNothing;
    unsigned int ownIo = 0;
    unsigned int& word = io ? *io : ownIo;
    QMainWindow& owner = context.frame.mainWindow();
    fileinfoclass* current = context.tabs.getActiveFileInfoClassPtr();
    PointerArrayManagerT<fileinfoclass>* documents = window.documentRecords();

    const bool everyDocument = (flags & CheckAllDocuments) && ui()
                               && (ui()->flags5 & interfaceclass::Flags5CheckAllDocuments) && documents
                               && documents->size() <= CheckAllDocumentsLimit;
    // A report is asked for right before a question to the user: it reads the disk now, however
    // recently the watch looked.
    const unsigned int readFlags =
        fileinfoclass::FileCheckMissingClears | ((flags & CheckReportOnly) ? fileinfoclass::FileCheckNow : 0);
    fileinfoclass* changed = nullptr;
    if (everyDocument) {
        for (size_t i = 0; i < documents->size() && !changed; ++i) {
            fileinfoclass* document = documents->at(i);
            if (!document) continue;
            const int state = document->hasFileTimeChangedEx(readFlags);
            if (state == 1) changed = document;
            // A loss is told once: the document forgets its file time and counts as modified.
            if (state == 2) {
                warnGone(&owner, document);
                // The list as it is after the box.
                if (isShuttingDown()) return CheckShuttingDown;
                documents = window.documentRecords();
                if (!documents) return CheckNothing;
            }
        }
        if (!changed) return CheckNothing;
    } else {
        flags &= ~CheckAllDocuments;
        if (!current || !current->localFile) return CheckNothing;
        const int state = current->hasFileTimeChangedEx(readFlags);
        if (state == 2) warnGone(&owner, current);
        if (state != 1) return CheckNothing;
        changed = current;
    }
    if (!stillOpen(window.documentRecords(), current)) current = nullptr;
    if (flags & CheckReportOnly) return CheckChanged;

    QScopedValueRollback<bool> holdOff(checkAsking, true);
    Choice choice = Choice::Keep;
    bool reloadAll = false;
    bool noPrompts = false;
    bool selectedFirst = false;
    if (word & CheckIoReloadAll) {
        choice = Choice::Reload;
    } else if (word & CheckIoKeep) {
        choice = Choice::Keep;
    } else {
        const int32_t action = options() ? options()->docChangeAction : DocChangeAsk;
        if (action == DocChangeReload) {
            choice = Choice::Reload;
        } else if (action == DocChangeAsk) {
            if (changed != current) {
                context.tabs.selectTab(nullptr, changed, SelectForQuestion, nullptr);
                selectedFirst = true;
            }
            KyTDInfo info;
            info.flags = KyTDInfo::LinksActive | KyTDInfo::RemoveOK;
            if (flags & (CheckOfferCancel | CheckAllDocuments)) info.flags |= KyTDInfo::AddCancel;
            info.addButton_Custom(u"&Yes");
            info.addButton_Custom(u"&No");
            int nextButton = AnswerNo + 1;
            int allButton = -1, noPromptsButton = -1;
            if ((flags & (CheckOfferReloadAll | CheckGoOnWithOthers)) && !(flags & CheckAllDocuments)) {
                info.addButton_Custom(u"Reload &All");
                allButton = nextButton++;
            }
            if (flags & CheckOfferNoPrompts) {
                info.addButton_Custom(u"Reload All (No &Prompts)");
                noPromptsButton = nextButton++;
            }
            // Reloading drops unsaved edits: then the box says so, and Enter keeps them.
            if (changed->editDoc && changed->editDoc->isModified()) {
                info.setFooterWarning(u"The changes will be lost if the document is reloaded.", 0);
                info.defaultButton = AnswerNo;
            }
            const std::u16string text = u"Document " + nameOf(changed) + u" has changed on disk. Reload?";
            const int answer = KyTaskDialogMBW(&owner, text.c_str(), u"Quillmark: Reload Document?", MB_ICONQUESTION,
                                               u"Reload document?", &info);
            // The answer is for a document that is still there.
            if (isShuttingDown()) return CheckShuttingDown;
            if (!stillOpen(window.documentRecords(), current)) current = nullptr;
            if (!stillOpen(window.documentRecords(), changed)) return CheckNothing;
            if (answer == AnswerYes) {
                choice = Choice::Reload;
            } else if (answer == AnswerNo) {
                choice = Choice::Keep;
            } else if (answer == allButton) {
                choice = Choice::Reload;
                reloadAll = true;
                word |= CheckIoReloadAll;
            } else if (answer == noPromptsButton) {
                choice = Choice::Reload;
                reloadAll = noPrompts = true;
                word |= CheckIoReloadAll | CheckIoNoPrompts;
            } else {
                // Nothing changes: the same change is reported again next time.
                choice = Choice::Cancel;
                word |= CheckIoCancelled;
            }
        }
    }

    int result = CheckNothing;
    bool reloaded = false;
    if (choice == Choice::Keep) {
        // The file's new time is taken over, so that the same change is not reported again.
        changed->takeOverFileTime(changed->path.c_str());
    } else if (choice == Choice::Reload) {
        word |= CheckIoReloaded;
        const int outcome = reloadFile(changed, selectedFirst ? ReloadValidateSelected : 0u);
        // "Don't Reload" of a modified document keeps its text; this change is not asked about again.
        if (outcome == ReloadDeclined) changed->takeOverFileTime(changed->path.c_str());
        reloaded = outcome == ReloadDone;
        result = CheckReloadedIt;
    }

    // Going on with the others asks a check of its own for each.
    checkAsking = false;
    if (choice != Choice::Cancel && (everyDocument || (reloadAll && (flags & CheckGoOnWithOthers)))) {
        FileReloadAllWork(ReloadAllChangedOnly | (reloaded ? ReloadAllCountOneMore : 0u)
                          | (noPrompts ? 0u : ReloadAllAskEach) | (selectedFirst ? ReloadAllNoReselect : 0u));
    }
    if (selectedFirst && current && !isShuttingDown()) context.tabs.selectTab(nullptr, current, SelectBack, nullptr);
    return result;
}
