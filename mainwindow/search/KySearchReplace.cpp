// Replace, replace next, and replace in all open documents with its report.
#include "KySearchFeature.h"

#include "KyEditDocument.h"
#include "KyEditTargets.h"
#include "KyEditView.h"
#include "KyFindReplaceDialog.h"
#include "KyFormMessages.h"
#include "KySearchSettings.h"
#include "KyStatusBar.h"
#include "KySuspendGuard.h"
#include "KyTaskDialogMBW.h"
#include "KyTextSearch.h"
#include "KyWide.h"
#include "QXEWrappers.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "tabinfoclass.h"

#include <QMainWindow>
#include <QTabBar>

namespace {

// The selection of each document of Replace in All Open Documents: the editor page only when it
// is selected already, no browser preview, the file-change check offering Reload All.
constexpr unsigned int ReplaceAllSelect = KySelectTabFlags::SelectPageOnlyWhenSelected
                                          | KySelectTabFlags::SelectNoPreview
                                          | KySelectTabFlags::SelectOfferReloadAll;
// Same as ReplaceAllSelect without the Reload All offer, which belongs to the pass over many
// documents and not to the return to one.
constexpr unsigned int RememberedSelect = KySelectTabFlags::SelectPageOnlyWhenSelected | KySelectTabFlags::SelectNoPreview;

// The rest is appended as it is, so it brings its own leading space: 2 with "replacement" and "
// made." gives "2 replacements made."
std::u16string searchCounted(long long n, const char16_t* noun, const char16_t* rest = u"")
{
    return KyWide::fromUtf8(std::to_string(n)) + u" " + StrStore::pluralize(noun, n).c_str() + rest;
}

}  // namespace

// ---- Replace ----

void KySearchFeature::SearchReplaceClick(QObject* sender)
{
    (void)sender;
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    const KyFindTarget target = findTarget();
    KyEditView* view = target.view();
    if (!view) return;
    // Refused before the dialog, so that the user does not fill it in for nothing; replaceAll and
    // replaceNext can still report ReadOnly themselves.
    if (target.isReadOnly()) {
        context.frame.setStatusBarText(ReadOnlyRefusal, KyStatusBar::Red | KyStatusBar::Beep);
        return;
    }
    KySearchArgs args;
    const int answer = showDialog(target, QStringLiteral("Replace Text"), true, args);
    if (answer == KyFindReplaceDialog::Cancelled) {
        context.frame.setStatusBarText(u"Replace canceled.", KyStatusBar::Green);
        return;
    }
    KyViewSearch& own = viewSearch(view);
    own.args = args;
    int64_t n = 0;
    if (answer == KyFindReplaceDialog::ReplaceAllChosen) {
        // After Replace All, F3 only finds; after a single replace the state is stInReplace and F3
        // goes through replaceNext again.
        own.state = stInSearch;
        std::u16string error;
        n = target.replaceAll(args, searchDlgOptions.ReplaceAllBounds == rbSelection, error);
        // replaceAll returns its error codes in place of the count, so both are taken out before n
        // is stored or shown.
        if (n == KyTextSearch::BadPattern) {
            reportBadPattern(error);
            return;
        }
        if (n == KyTextSearch::ReadOnly) {
            context.frame.setStatusBarText(ReadOnlyRefusal, KyStatusBar::Red | KyStatusBar::Beep);
            return;
        }
    } else {
        own.state = stInReplace;
        // Here n is 1, 0 or -1, and replaceNext has already shown the reason for a -1.
        n = replaceNext(target, args.start == ssTextStartEnd);
        if (n < 0) return;
    }
    own.lastReplacements = static_cast<int>(n);
    searchDlgOptions.LastNumberOfReplacements = static_cast<int>(n);
    syncSearchArgs(view);
    // Replace finds nothing to replace; Replace All reports its count, a zero in the status bar only.
    if (n == 0 && answer != KyFindReplaceDialog::ReplaceAllChosen) {
        LMDDisplayMessage(view, MessageNotFound);
        return;
    }
    const std::u16string text = searchCounted(n, u"replacement", u" made.");
    if (n == 0)
        context.frame.setStatusBarText(text.c_str(), KyStatusBar::Green);
    else
        context.frame.displayMessage(text.c_str(), u"Quillmark: Replace Results", KyMessageFlags::Information,
                                     u"Replace results.", nullptr);
}

// Works from the args stored for the view, so the caller must have put them there first. Errors
// are shown here, and the -1 tells callers to add no message of their own.
int KySearchFeature::replaceNext(const KyFindTarget& target, bool fromEnds)
{
    std::u16string error;
    const int r = target.replaceNext(viewSearch(target.view()).args, fromEnds, error);
    if (r == KyTextSearch::ReadOnly) {
        context.frame.setStatusBarText(ReadOnlyRefusal, KyStatusBar::Red | KyStatusBar::Beep);
        return -1;
    }
    if (r == KyTextSearch::BadPattern) {
        reportBadPattern(error);
        return -1;
    }
    return r == 1 ? 1 : 0;
}

// ---- Replace in all open documents ----

void KySearchFeature::SearchReplaceAllOpenClick(QObject* sender)
{
    (void)sender;
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // The dialog offers the active pane's selection; each document is replaced through a target
    // of its own.
    const KyFindTarget target(context.parts.activeEdit);
    if (!target.view()) return;
    // Held until the method returns, so it spans the dialogs, the tab changes and the return to
    // the starting document, early returns included.
    const KySuspendGuard suspended(context.parts.suspendCounters);
    context.frame.setStatusBarText(u"Note: Replacing in all open documents.", KyStatusBar::Green);
    fileinfoclass::reset_ResultsAux(&context.frame.openDocuments());
    QTabBar* tabs = context.tabs.getCurrentTabControl();
    if (!tabs) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        return;
    }
    const int n = tabs->count();
    // Taken before the loop selects one tab after another; the end of the method goes back to it,
    // after a cancel too.
    fileinfoclass* remembered = context.tabs.getActiveFileInfoClassPtr();
    const bool excludeBrowserSource =
        KySearchSettings::isSet(KySearchSettings::InterfaceFlags4, interfaceclass::Flags4ExcludeBrowserSource);
    QMainWindow* owner = &context.frame.mainWindow();

    // visited leaves out the skipped documents and includes the changed ones; changed counts
    // documents, while total counts replacements.
    long long visited = 0, changed = 0, total = 0, readOnly = 0;
    bool dialogShown = false, cancelled = false;
    bool askNoMore = false;   // "Yes to All": the rest of this run goes on without asking
    // The answer expected from the custom button below. addButton_Custom is given no number, so
    // this must agree with the one the task dialog assigns.
    constexpr int YesToAll = 100;
    KySearchArgs args;
    for (int i = 0; i < n; ++i) {
        context.tabs.selectTabWithIndex(tabs, i, ReplaceAllSelect, nullptr);
        fileinfoclass* document = tabinfoclass::getFileInfoClassPtr(tabs, i);
        if (!document || !document->editDoc) continue;
        // A tab skipped here is still part of n and so of the report's open documents.
        if (excludeBrowserSource && (document->state & fileinfoclass::FIS_BROWSER_SOURCE)) continue;
        searchDlgOptions.Direction = sdForward;
        searchDlgOptions.Start = ssTextStartEnd;
        searchDlgOptions.ReplaceAllBounds = rbAllText;
        // The dialog comes with the first document taken, skipped ones before it aside.
        if (!dialogShown) {
            dialogShown = true;
            cancelled = showDialog(target, QStringLiteral("Replace in All Open Documents"), true, args)
                        == KyFindReplaceDialog::Cancelled;
            // The dialog may hand back another direction or start; a pass over whole documents
            // needs to go forwards from the top, whatever was chosen.
            args.direction = sdForward;
            args.start = ssTextStartEnd;
        }
        int64_t m = 0;
        StrStore name;
        document->getFilename(name, fileinfoclass::NameTabCaption | fileinfoclass::NameNoModifiedMark);
        std::u16string line;
        if (!cancelled) {
            std::u16string error;
            // The target is made from the document and not from a view, so the replacement does
            // not depend on which pane shows it; false means the whole text and not the selection.
            m = KyFindTarget(document->editDoc).replaceAll(args, false, error);
            if (m == KyTextSearch::BadPattern) {
                reportBadPattern(error);
                // The same pattern would fail in the next documents too, so the run ends as if
                // cancelled. Setting m back to 0 keeps the error code out of the count stored
                // below.
                cancelled = true;
                m = 0;
            }
        }
        if (m == KyTextSearch::ReadOnly) {
            // The control would refuse every change silently: the document is left out and counted.
            ++readOnly;
            line = u"Skipped the read-only document \"" + std::u16string(name.c_str()) + u"\".";
            context.frame.setStatusBarText(line.c_str(), KyStatusBar::Blue);
        } else {
            // replaceCount may hold finds from Find in All; clearing the flag marks the new value
            // as replacements.
            document->state &= ~fileinfoclass::FIS_COUNT_IS_FINDS;
            document->replaceCount = static_cast<int32_t>(m);
            fileinfoclass::updateOpenDocuments(document, fileinfoclass::OpenRowsRefresh);
            if (m > 0) {
                document->setDocChanged2();
                ++changed;
            }
            line = searchCounted(m, u"replacement", u" made in \"") + name.c_str() + u"\".";
            context.frame.setStatusBarText(line.c_str(), KyStatusBar::Green);
            total += m;
            ++visited;
        }
        if (cancelled) {
            context.frame.setStatusBarText(u"Replace in all open documents canceled.", KyStatusBar::Green);
            break;
        }
        // Only a document that was changed is worth a stop: the others are in the report.
        if (m <= 0 || askNoMore
            || !KySearchSettings::isSet(KySearchSettings::InterfaceFlags3, interfaceclass::Flags3ContinueMessages))
            continue;
        KyTDInfo info;
        info.setVerificationText(u"Show these continue/result messages");
        // The box starts checked. Clearing it turns the setting off for later runs too, and the
        // test above reads it again for the next document, while askNoMore lasts for this run
        // only.
        info.flags |= KyTDInfo::VerificationChecked;
        // The last tab has nothing to continue to, so its dialog leaves this Yes as it is. With
        // three tabs, 0 and 1 ask and 2 only shows its result.
        int answer = IDYES;
        if (i < n - 1) {
            info.addButton_Custom(u"Yes to &All");
            const std::u16string text = line + u"\n\nContinue to next document?";
            answer = KyTaskDialogMBW(owner, text.c_str(), u"Quillmark: Continue to Next Document?",
                                     MB_ICONQUESTION | MB_YESNO, u"Continue to next document?", &info);
            if (answer == YesToAll) {
                askNoMore = true;
                answer = IDYES;
            }
        } else {
            KyTaskDialogMBW(owner, line.c_str(), u"Quillmark: Last Document Replace Results", MB_ICONINFORMATION,
                            u"Last document replace results...", &info);
        }
        if (!(info.flags & KyTDInfo::VerificationChecked))
            KySearchSettings::set(KySearchSettings::InterfaceFlags3, interfaceclass::Flags3ContinueMessages, false);
        // A No ends the loop without setting cancelled, so the report still comes for what has
        // been done.
        if (answer != IDYES) break;
    }
    fileinfoclass::updateResource(0);

    // Example: five tabs, one browser source skipped, one read-only and two of the other three
    // changed give 5 open, 3 visited, 1 read-only skipped, 2 with replacements and 3 without,
    // since the last figure is n minus changed.
    if (!cancelled) {
        std::u16string visitedLine = searchCounted(visited, u"visited document");
        if (readOnly > 0) visitedLine += u", " + searchCounted(readOnly, u"read-only document", u" skipped");
        const std::u16string report = searchCounted(n, u"open document") + u"\n" + visitedLine + u"\n"
                                      + searchCounted(changed, u"document", u" with replacements") + u"\n"
                                      + searchCounted(n - changed, u"document", u" with no replacements") + u"\n"
                                      + searchCounted(total, u"total replacement");
        // Kept after the dialog closes; a cancelled run leaves the former report in place.
        replaceAllOpenResults.setString(report.c_str());
        KyTDInfo info;
        const char16_t* check = openDocumentsCheckText(u"View 'Open Documents' window with replacement counts");
        if (check) info.setVerificationText(check);
        KyTaskDialogMBW(owner, report.c_str(), u"Quillmark: Replace Results", MB_ICONINFORMATION,
                        u"The replace results are...", &info);
        if (check && (info.flags & KyTDInfo::VerificationChecked)) showOpenDocumentsWindow();
    }
    // The remembered pointer is only compared until it is found in the list, because its document
    // may have gone while dialogs were open.
    PointerArrayManagerT<fileinfoclass>& open = context.frame.openDocuments();
    for (size_t i = 0; i < open.size(); ++i)
        if (open.at(i) == remembered) context.tabs.selectTab(nullptr, remembered, RememberedSelect, nullptr);
}
