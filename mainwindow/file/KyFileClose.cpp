// The main window's closing of documents: one document with its save question, the loop over a
// tab row, all documents (also for the shut-down passes) and the File menu's close commands.
#include "KyException.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "QXEWrappers.h"
#include "StrStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyResultsViews.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "tabinfoclass.h"

#include "KyEditorPane.h"
#include "KyFileFeature.h"
#include "KyResultsFeature.h"
#include "KyStatusBar.h"
#include "KyViewLayout.h"

#include <QMainWindow>
#include <QTabBar>

#include <algorithm>
#include <exception>
#include <string>

// Closes documents, asking first about unsaved changes. The commands and the loops all end in
// closeFileTab, which asks and saves, and then hands over to closeFileTab_Finish, which deletes
// the record and repairs the selection, panes and caption. closeAllTabFiles walks one tab row and
// turns a "Save All" or "Save None" answer into flags for the documents that follow. A cancelled
// or failed save leaves its document open and stops that loop. After closeFileTab_Finish the
// record is gone, so callers may at most compare the old pointer.
std::function<int(QTabBar* tabControl, fileinfoclass* document)> KyFileFeature::closeSaver;

namespace {

// Answers of the save question: the task dialog's two save buttons, then the two added ones.
constexpr int AnswerSave = 100;
constexpr int AnswerDontSave = 101;
// This answer and the next exist only when CloseOfferSaveAll adds their buttons. Their numbers
// follow the order of the two addButton_Custom calls, so swapping those calls would swap the
// meanings.
constexpr int AnswerSaveAll = 102;
constexpr int AnswerSaveNone = 103;

constexpr const char16_t* ChangedOnDisk =
    u"This file has also changed on disk. If you save, then the changes on disk will be lost.";

// "1 document", "2 documents".
std::u16string countOf(unsigned long long count, const char16_t* noun)
{
    // Zero takes the plural as well: "0 documents".
    return KyWide::fromUtf8(std::to_string(count)) + u" " + noun + (count == 1 ? u"" : u"s");
}

}  // namespace

// ---- one document ----

int KyFileFeature::closeFileTab(QTabBar* tabControl, fileinfoclass* document, unsigned int flags)
{
    if (isShuttingDown()) return 2;
    if (!tabControl) tabControl = context.tabs.getCurrentTabControl();
    if (!tabControl) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        return QXEError(-1, u"closeFileTab", 1);
    }
    if (!document) return QXEError(-2, u"closeFileTab", u"ficptr is nullptr");

    closeFileTabParmsClass parms;
    // Points at this call's own parameter, so parms must not outlive closeFileTab.
    parms.closeFlags = &flags;
    if (flags & CloseNoActivate) parms.finishFlags |= KyFormTabs::SelectNoActivate;
    if (flags & CloseQuiet) parms.finishFlags |= KyFormTabs::SelectQuiet;
    if (flags & CloseNoPreview) parms.finishFlags |= KyFormTabs::SelectNoPreview;

    int index = tabinfoclass::getFileInfoClassIndex(tabControl, document);
    if (index < 0) index = tabControl->currentIndex();
    // tabIndex stays -1 when a background tab is closed, and closeFileTab_Finish then selects no
    // neighbour and leaves the user's tab in front.
    if (index >= 0 && index == tabControl->currentIndex()) parms.tabIndex = index;
    if (index < 0) return QXEError(-7, u"closeFileTab", u"tabindextoclose<0");

    int result = 0;
    if (document->editDoc && document->editDoc->isModified() && !(flags & CloseWithoutAsking)) {
        // Reduces the saver's many codes to the three this method needs: 1 cancelled, -3 for any
        // negative code (a failed write's -6, for example), otherwise 0. Each caller returns at
        // once on a nonzero value, before the record can be deleted.
        const auto save = [&]() {
            const int saved =
                closeSaver ? closeSaver(tabControl, document) : saveFileTab(tabControl, document, nullptr, 0);
            return saved == 1 ? 1 : saved < 0 ? -3 : 0;
        };
        // Set by closeAllTabFiles after an earlier "Save All" answer, so this document is saved
        // without a question.
        if (flags & CloseSaveUnasked) {
            if (const int saved = save()) return saved;
        } else {
            // Brings the document forward so that the user sees what the question is about, and
            // has its file time checked on the way. Outside a loop one more selection flag is
            // passed.
            const int selected = context.tabs.selectTab(
                tabControl, document,
                ((flags & CloseInLoop) ? KyFormTabs::SelectCheckFileTime
                                       : KyFormTabs::SelectCheckFileTime | KyFormTabs::SelectPageOnlyWhenSelected)
                    | parms.finishFlags,
                nullptr);
            KyTDInfo info;
            // Without CloseOfferCancel the box gets NoCancel; the switch below still treats an
            // unexpected answer as a cancel.
            info.flags =
                KyTDInfo::LinksActive | KyTDInfo::SaveButtons | ((flags & CloseOfferCancel) ? 0 : KyTDInfo::NoCancel);
            if (flags & CloseOfferSaveAll) {
                info.addButton_Custom(u"Save &All");
                info.addButton_Custom(u"Save N&one");
            }
            std::u16string instruction = u"Save changes?";
            // The selection may already have found the file changed (1). On 2 the check is made
            // here: flag 1 is CheckReportOnly, so it neither asks nor reloads, and a result of 1
            // is CheckChanged. Without the report-only flag a reload question could come up in
            // front of this one.
            if (selected == 1 || (selected == 2 && checkForFileTimeChange(1u, nullptr) == 1)) {
                instruction += u"\n\n";
                instruction += ChangedOnDisk;
                info.setFooterWarning(ChangedOnDisk, 0);
            }
            StrStore name;
            document->getFilename2(name, 1);
            const std::u16string text = u"Save changes to " + std::u16string(name.c_str()) + u"?";
            const int answer =
                KyTaskDialogMBW(&context.frame.mainWindow(), text.c_str(), u"Quillmark: Save Changes?",
                                MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST, instruction.c_str(), &info);
            switch (answer) {
            case AnswerSave:
            case AnswerSaveAll:
                // A cancelled or failed save returns before the closing step, so the text stays in
                // its tab.
                if (const int saved = save()) return saved;
                // CloseSavedAll tells the loop to save the remaining documents unasked; a plain
                // Save answers 0 and the next document is asked about again.
                result = answer == AnswerSaveAll ? CloseSavedAll : 0;
                break;
            case AnswerDontSave: break;
            case AnswerSaveNone: {
                KyTDInfo confirm;
                confirm.setFooterWarning(u"Changes to all unsaved files will be lost.", 0);
                // Enter keeps the changes: losing every document's takes a deliberate Yes.
                confirm.defaultButton = IDNO;
                // Anything but Yes returns 1, which also ends a loop over the other tabs.
                if (KyTaskDialogMBW(&context.frame.mainWindow(),
                                    u"Are you sure you want to lose all unsaved changes made to every open file?",
                                    u"Quillmark: Abandon All Changes?", MB_ICONQUESTION | MB_YESNO | MB_SETFOREGROUND,
                                    u"Save no documents and lose all changes?", &confirm)
                    != IDYES)
                    return 1;
                // The loop reads this as leave to close the rest without asking.
                result = CloseSavedNone;
                break;
            }
            default:
                // Cancel, and a box closed any other way: the text must not be lost unasked.
                return 1;
            }
        }
    }
    // With CloseAskOnly the answer is still returned but nothing is deleted. After Don't Save the
    // document therefore stays open and modified, with result 0.
    if (!(flags & CloseAskOnly)) closeFileTab_Finish(tabControl, document, parms);
    return result;
}

// Everything that needs the record comes before deleteTab, everything that shows the new state
// after it. The neighbour is chosen by the old index, limited to the new last tab: with tabs 0, 1
// and 2, closing 1 selects 1 again (the former 2), while closing 2 selects min(2, 1) = 1.
void KyFileFeature::closeFileTab_Finish(QTabBar* tabControl, fileinfoclass* document, closeFileTabParmsClass& parms)
{
    const unsigned int flags = parms.closeFlags ? *parms.closeFlags : 0;
    // The name is copied into the message now, because the record no longer exists when the status
    // bar shows it.
    StrStore name;
    document->getFilename(name, 1);
    const std::u16string closed = u"Closed \"" + std::u16string(name.c_str()) + u"\".";

    // deleteTab has bits of its own, so the close flags are translated rather than passed on:
    // CloseInLoop with CloseNoPreview gives 0x1 + 0x2 + 0x4 = 0x7.
    unsigned int deleteFlags = 0x1;
    if (flags & CloseInLoop) deleteFlags |= 0x2;
    if (flags & CloseNoPreview) deleteFlags |= 0x4;
    if (flags & CloseQuiet) deleteFlags |= 0x1000;
    // Needs the record, so it must run before deleteTab.
    discardRecoveryCopy(document);
    // The Open Documents window's row goes with its record (sorting it reads every row's record).
    fileinfoclass::updateOpenDocuments(document, 2);
    tabinfoclass::deleteTab(window.tabRecords(), document,
                            document->openList ? document->openList : window.documentRecords(), deleteFlags);
    // Cleared so that no later line can reach the deleted record.
    document = nullptr;

    // The neighbour to the right takes the closed tab's place, or the new last tab.
    if (!(flags & CloseInLoop) && parms.tabIndex >= 0 && tabControl->count() > 0)
        context.tabs.selectTabWithIndex(tabControl, std::min(parms.tabIndex, tabControl->count() - 1),
                                        parms.finishFlags | KyFormTabs::SelectCountAsChange, nullptr);
    // Both panes are brought up to date, since both list the same documents and the closed one may
    // have been showing in either.
    for (KyEditorPane* pane : {context.parts.pane1, context.parts.pane2})
        window.showSelectedTab(pane);

    if (!(flags & (CloseNoStatus | CloseQuiet))) context.frame.setStatusBarText(closed.c_str(), KyStatusBar::Green);
    // Counted before updateTabControls, which can put a placeholder into the empty row; afterwards
    // the count would no longer tell that the row had been emptied.
    const bool emptied = tabControl->count() == 0;
    if (!(flags & CloseNoRefill)) context.tabs.updateTabControls();
    window.updateView2(KyViewLayout::View2OpenCaption);
    context.frame.updateCaption();
    // The placeholder of an emptied row is selected as it is added, with no change of tab: nothing
    // of the closed document may stay in the views of the current one.
    if (fileinfoclass* current = emptied ? context.tabs.getActiveFileInfoClassPtr() : nullptr) {
        showSavedState(current, 0);
        context.features.results->updateResults(current, 0, 0);
        context.parts.HTMLStatusBar->updateStatusBarText();
    }
}

int KyFileFeature::closeFileTabWithIndex(QTabBar* tabControl, int index, unsigned int flags)
{
    if (!tabControl) tabControl = context.tabs.getCurrentTabControl();
    if (!tabControl) QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
    fileinfoclass* document = nullptr;
    if (tabControl) {
        // A negative index means the selected tab. If no tab is selected the document stays null,
        // and closeFileTab reports that as -2.
        if (index < 0) index = tabControl->currentIndex();
        if (index >= 0) document = tabinfoclass::getFileInfoClassPtr(tabControl, index);
    }
    return closeFileTab(tabControl, document, flags);
}

// ---- many documents ----

int KyFileFeature::closeAllTabFiles(QTabBar* tabControl, unsigned int loopFlags)
{
    if (isShuttingDown()) return 2;
    tabinfoclass* entry = window.tabEntryOf(tabControl);
    if (!entry) return QXEError(-1, u"closeAllTabFiles", u"tabinfo is nullptr");
    if (!entry->documents) return QXEError(-2, u"closeAllTabFiles", u"filearray is nullptr");

    // These are the flags for a question that may be followed by others. CloseInLoop also keeps
    // each closing from selecting a neighbour.
    unsigned int flags = CloseOfferSaveAll | CloseInLoop | CloseOfferCancel;
    if (loopFlags & CloseLoopNoRefill) flags |= CloseNoRefill;
    if (loopFlags & CloseLoopWithoutAsking) flags |= CloseWithoutAsking;
    if (loopFlags & CloseLoopAskOnly) flags |= CloseAskOnly;
    // "Save &All" and "Save N&one" only where more than one question can come: one modified
    // document among many gets the question of a single one.
    size_t modified = 0;
    for (size_t i = 0; i < entry->documents->size(); ++i)
        if (const fileinfoclass* document = entry->documents->at(i))
            if (document->editDoc && document->editDoc->isModified()) ++modified;
    // The mask drops CloseOfferSaveAll (0x8000) and keeps the other flags set above: 0x8011
    // becomes 0x11, which is CloseInLoop with CloseOfferCancel. A new loop flag must be added to
    // the mask, or it is lost whenever at most one document is modified.
    if (modified <= 1) flags &= 0x1005B;

    int result = 0;
    // From the last tab to the first, because closing a tab moves those to its right down by one.
    // The indexes still to be visited stay valid, also when CloseAskOnly closes nothing.
    for (int index = tabControl->count() - 1; index >= 0; --index) {
        // The tab of an empty pane has no document: nothing to ask or close.
        if (!tabinfoclass::getFileInfoClassPtr(tabControl, index)) continue;
        const int closed = closeFileTabWithIndex(tabControl, index, flags);
        // Tabs handled before the cancel stay closed; only the rest is spared.
        if (closed == 1) {
            result = 1;
            break;
        }
        if (closed < 0) {
            result = -3;
            break;
        }
        // The answer is carried in flags from here on, so the documents to the left are no longer
        // asked about.
        if (closed == CloseSavedNone) flags |= CloseWithoutAsking;
        if (closed == CloseSavedAll) flags |= CloseSaveUnasked;
    }
    if (!(loopFlags & CloseLoopNoRefill)) context.tabs.updateTabControls();
    return result;
}

int KyFileFeature::closeAllFiles(unsigned int flags)
{
    if (isShuttingDown()) return 2;
    // No browser refresh and no dynamic help while save questions are open, however this ends.
    const KySuspendGuard suspended(context.parts.suspendCounters);
    if (prg->interfaceRecord && (prg->interfaceRecord->flags40 & interfaceclass::Flags40ResultsWindow))
        context.parts.resultsWindow->views.setActiveSheet(KyResultsViews::MainSheet);
    if (!window.tabRecords()) return QXEError(-1, u"closeAllFiles", u"tabinfoarray is nullptr");

    int result = 0;
    if (window.tabRecords()->size() > 0) {
        unsigned int loopFlags = 0;
        if (flags & CloseAllAskOnly) loopFlags |= CloseLoopAskOnly;
        if (flags & CloseAllWithoutAsking) loopFlags |= CloseLoopWithoutAsking;
        if (flags & CloseAllNoRefill) loopFlags |= CloseLoopNoRefill;
        try {
            // One row is enough: both panes list the same documents.
            tabinfoclass* first = window.tabRecords()->at(0);
            const int closed = closeAllTabFiles(first ? first->getTabControl() : nullptr, loopFlags);
            // A cancel (1) and a failure (-3) both become 1, so a caller learns only that
            // documents may still be open.
            result = closed == 1 || closed < 0 ? 1 : 0;
        } catch (const Exception& e) {
            // An exception ends here as a red status text, and the result 1 keeps the caller from
            // taking the documents as closed.
            context.frame.setStatusBarText((u"2021061200: " + e.Message).c_str(), KyStatusBar::Red);
            result = 1;
        } catch (const std::exception& e) {
            context.frame.setStatusBarText((u"2021061200: " + KyWide::fromUtf8(e.what())).c_str(), KyStatusBar::Red);
            result = 1;
        }
    }
    if (!(flags & CloseAllNoRefill)) context.tabs.updateTabControls();
    return result;
}

// ---- commands ----

void KyFileFeature::FileCloseClick()
{
    if (isShuttingDown() || !prg->runtime.startupComplete || !context.parts.activeEdit) return;
    // The view's Tag property holds its tab row as a plain pointer. The cast is unchecked, so
    // whatever sets Tag must store a QTabBar.
    QTabBar* tabs = static_cast<QTabBar*>(context.parts.activeEdit->property("Tag").value<void*>());
    // An empty pane's tab has nothing to close.
    if (tabs && !tabinfoclass::getFileInfoClassPtr(tabs, -1)) return;
    closeFileTabWithIndex(tabs, -1, CloseOfferCancel);
}

void KyFileFeature::FileCloseAllClick()
{
    if (isShuttingDown() || !prg->runtime.startupComplete) return;
    // closeAllFiles raises the same counters again for its own duration; being counters, they
    // nest.
    const KySuspendGuard suspended(context.parts.suspendCounters);
    closeAllFiles(0);
}

void KyFileFeature::FileCloseCompleteClick()
{
    if (isShuttingDown() || !prg->runtime.startupComplete) return;
    if (!context.tabs.getCurrentTabControl()) QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
    // Kept so that the user's tab can come back after the loop has selected others for its
    // questions.
    fileinfoclass* remembered = context.tabs.getActiveFileInfoClassPtr();

    unsigned long long validated = 0;
    unsigned long long closed = 0;
    bool cancelled = false;
    // Backwards, since each closed document leaves the list and would shift the entries after it.
    for (long long i = static_cast<long long>(window.documentRecords()->size()) - 1; i >= 0 && !cancelled; --i) {
        fileinfoclass* document = window.documentRecords()->at(i);
        // Negative results mean the document has not been validated; it is neither closed nor
        // counted.
        if (!document || document->results < 0) continue;
        ++validated;
        // A document with something to report stays open but is already in the validated count.
        if (document->getInteger(0x1000) != 0) continue;
        // By the record, not its list index: the tab row need not list the documents in that order.
        const int result = closeFileTab(context.parts.pane1->tabs, document, CloseInLoop | CloseOfferCancel);
        if (result == 1) {
            cancelled = true;
        } else if (result == 0) {
            // A save that failed keeps the document: only a closed one counts.
            ++closed;
            // The record has been deleted by now, so the pointer is only compared, and forgotten
            // if it was the remembered one.
            if (document == remembered) remembered = nullptr;
        }
    }
    // If the remembered document was closed, the first tab is selected in its place.
    if (remembered)
        context.tabs.selectTab(nullptr, remembered, 0, nullptr);
    else
        context.tabs.selectTabWithIndex(nullptr, 0, 0, nullptr);

    std::u16string text = countOf(closed, u"document") + u" closed.";
    // After a cancel the validated count covers only part of the list, so it is left out. A full
    // run reads, for example, "1 document closed. 3 documents validated."
    if (cancelled)
        text += u" Operation canceled by user.";
    else
        text += u" " + countOf(validated, u"document") + u" validated.";
    context.frame.setStatusBarText(text.c_str(), KyStatusBar::Green);
}
