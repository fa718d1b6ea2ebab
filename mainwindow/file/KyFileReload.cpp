// Reloading: File > Reload and Reload All, and the file-change check's reloads. A document's text
// is replaced by what its file (or web address) holds now, after asking when that would lose
// changes; a document that had results is validated again when the option says so.
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QXEWrappers.h"
#include "StrStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyEditDocument.h"
#include "fileinfoclass.h"

#include "KyFileFeature.h"
#include "KyStatusBar.h"
#include "KyValidateFeature.h"

#include <QMainWindow>

#include <string>

namespace {

// Selections: the document comes forward for the question (report-only check, already selected
// counts, no preview, inside another selection).
constexpr unsigned int SelectForQuestion = 0x8007;
// Reload All: report-only check, already selected counts, no preview; or, asking for each changed
// document, its check with Cancel and "Reload All (No Prompts)" (selection bits 0x200000, 0x400000).
constexpr unsigned int SelectEachReport = 0x7;
constexpr unsigned int SelectEachAsking = 0x608006;
constexpr unsigned int SelectBackAfterAll = 0x8006;
// fileinfoclass::reload: 0 nothing to reload from, -2 the web fetch failed.
constexpr int ReloadFromWebFailed = -2;
// getSourceCodePageString: " [name]." appended.
constexpr unsigned int CodePageSuffix = fileinfoclass::CodePageBracketed | fileinfoclass::CodePageAppend
                                        | fileinfoclass::CodePageFullStop;
// Task-dialog answers of the question.
constexpr int AnswerReload = 100;
constexpr int AnswerDontReload = 101;

std::u16string nameOf(const fileinfoclass* document)
{
    StrStore name;
    document->getFilename2(name, 1);
    return name.c_str();
}

}  // namespace

int KyFileFeature::reloadFile(fileinfoclass* document, unsigned int flags)
{
    if (!document) return ReloadNoDocument;
    QMainWindow& owner = context.frame.mainWindow();
    if (!document->canReload()) {
        KyTaskDialogMBW(&owner, u"This document cannot be reloaded.", u"Quillmark: Can't Reload",
                        MB_ICONWARNING | MB_SETFOREGROUND, u"Can't reload document.");
        return ReloadImpossible;
    }
    if (document->state & fileinfoclass::FIS_BROWSER_SOURCE) {
        // The integrated browser reads its page again once it exists; the text stays until then.
        context.frame.setStatusBarText(u"Updating source from the integrated web browser (via the live DOM).", 0);
        return ReloadFromBrowser;
    }
    if (document->editDoc && document->editDoc->isModified()) {
        context.tabs.selectTab(nullptr, document, SelectForQuestion, nullptr);
        KyTDInfo info;
        info.flags = KyTDInfo::LinksActive | KyTDInfo::ReloadButtons;
        if (!(flags & ReloadOfferCancel)) info.flags |= KyTDInfo::NoCancel;
        info.setFooterWarning(u"The changes will be lost if the document is reloaded.", 0);
        // Enter keeps the edits: losing them takes a deliberate choice.
        info.defaultButton = AnswerDontReload;
        const std::u16string text = u"Lose changes and reload " + nameOf(document) + u"?";
        const int answer = KyTaskDialogMBW(&owner, text.c_str(), u"Quillmark: Reload Document?",
                                           MB_ICONQUESTION | MB_SETFOREGROUND, u"Reload document?", &info);
        if (answer == IDCANCEL && (flags & ReloadOfferCancel)) return ReloadCancelled;
        if (answer != AnswerReload) return ReloadDeclined;
    }

    const bool hadResults = document->results >= 0;
    const int outcome = document->reload();
    forgetFileIdentities();
    if (outcome <= 0) {
        std::u16string text = u"Error reloading " + nameOf(document) + u".";
        text += outcome == ReloadFromWebFailed || outcome == 0
                    ? u" Could not reload from the web."
                    : u" The document may have been renamed, deleted, or moved.";
        context.frame.displayMessage(text.c_str(), u"Quillmark: Error", 1, u"Can't reload document.", nullptr);
        context.frame.updateCaption();
        return ReloadDone;
    }
    if (document == context.tabs.getActiveFileInfoClassPtr()) showSavedState(document, 0);
    StrStore status(u"Reloaded ");
    status.append(nameOf(document).c_str());
    document->getSourceCodePageString(status, CodePageSuffix);
    context.frame.setStatusBarText(status.c_str(), KyStatusBar::Green);
    if (hadResults && ui() && (ui()->flags2 & interfaceclass::Flags2RevalidateReloaded))
        context.features.validate->ValidateIt(nullptr, document, -1,
                                              KyValidateFeature::ValidateGiven
                                                  | ((flags & ReloadValidateSelected) ? KyValidateFeature::ValidateSilently
                                                                                      : 0u));
    context.frame.updateCaption();
    return ReloadDone;
}

void KyFileFeature::FileReloadClick()
{
    if (isShuttingDown() || !context.frame.isStartupComplete()) return;
    QTabBar* tabs = context.tabs.getCurrentTabControl();
    if (!tabs) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        return;
    }
    reloadFile(context.tabs.getActiveFileInfoClassPtr(), ReloadOfferCancel);
}

void KyFileFeature::FileReloadAllWork(unsigned int flags)
{
    if (isShuttingDown() || !context.frame.isStartupComplete()) return;
    fileinfoclass* previous = context.tabs.getActiveFileInfoClassPtr();
    KyValidateFeature& validate = *context.features.validate;
    validate.reloadAllActive = 1;
    unsigned int selectFlags =
        ((flags & ReloadAllChangedOnly) && (flags & ReloadAllAskEach)) ? SelectEachAsking : SelectEachReport;
    unsigned long long count = 0;
    bool cancelled = false;
    PointerArrayManagerT<fileinfoclass>* documents = window.documentRecords();
    for (size_t i = 0; documents && i < documents->size() && !cancelled && !isShuttingDown(); ++i) {
        fileinfoclass* document = documents->at(i);
        if (!document || !document->canReload()) continue;
        if (flags & ReloadAllChangedOnly) {
            // The question's own look must see the change too, however recently it was looked at.
            document->lastFileCheck = 0;
            if (document->hasFileTimeChangedEx(0) != 1) continue;
            document->lastFileCheck = 0;
        }
        unsigned int word = 0;
        context.tabs.selectTab(nullptr, document, selectFlags, &word);
        if (selectFlags & KyFormTabs::SelectCheckFileTime) {
            const int outcome = reloadFile(document, ReloadOfferCancel);
            if (outcome == ReloadDone) ++count;
            if (outcome == ReloadCancelled) cancelled = true;
        } else {
            if (word & CheckIoCancelled) cancelled = true;
            if (word & CheckIoNoPrompts) selectFlags |= KyFormTabs::SelectCheckFileTime;
            if (word & CheckIoReloaded) ++count;
        }
    }
    validate.reloadAllActive = 0;
    if (!(flags & ReloadAllNoReselect) && previous && !isShuttingDown())
        context.tabs.selectTab(nullptr, previous, SelectBackAfterAll, nullptr);
    if (flags & ReloadAllCountOneMore) ++count;
    std::u16string status = KyWide::format(u"%I64u", count) + (count == 1 ? u" document" : u" documents")
                            + u" reloaded.";
    if (cancelled) status += u" Operation canceled by user.";
    context.frame.setStatusBarText(status.c_str(), KyStatusBar::Green);
}
