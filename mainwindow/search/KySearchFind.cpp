// Find, find next and previous, the move to the next document, and the search of message
// navigation.
#include "KySearchFeature.h"

#include "KyEditView.h"
#include "KyFindReplaceDialog.h"
#include "KyFormMessages.h"
#include "KySearchSettings.h"
#include "KyStatusBar.h"
#include "KyTaskDialogMBW.h"
#include "KyTextSearch.h"
#include "KyViewFeature.h"
#include "KyWindowTips.h"
#include "QXEWrappers.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTabBar>

namespace {

// Runs a search in one view and decides what follows a hit or a miss. SearchFindClick fills the
// view's KyViewSearch from the dialog, SearchFindNextClick repeats it, and both reach the text
// through searchView, whose 1, 0 or -1 steers them. A miss ends in a message or in
// SearchFind_GoToNextDocument, which selects a tab, sets continueFromEnds and queues a command
// that comes back to SearchFindNextClick with no sender. A non-null findAllStartDocument marks a
// run over all open documents, and endFindAll must clear it when the run ends.
constexpr const char16_t* FindAllTip =
    u"The 'Find in All Open Documents' command will go to the first open document and begin the search. It will "
    u"proceed through the open documents to the last document and then stop searching. Search will also stop if a "
    u"match is found. You can then use F3 to continue the search and find the next match.\n\nAfter the last document "
    u"is searched, the document that was originally active will be selected so you end up back in the same document "
    u"from where you started.";
// The queued command that carries a search on in the next document.
constexpr const char16_t* SearchNextCommand = u"-SearchNext";
// A one-time tip without a tip bit: the feature shows it once per run itself.
constexpr unsigned int TipWithoutBit = 0;

// A null sender, as the command queue passes, matches no name, so a queued command is not taken
// for Find in All or for Find Previous.
bool isNamed(const QObject* sender, const char16_t* name)
{
    return sender && sender->objectName() == QString::fromUtf16(name);
}

}  // namespace

// ---- Find ----

void KySearchFeature::SearchFindClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // The editor is taken now: a tip or dialog below may move the focus.
    const KyFindTarget target = findTarget();
    if (!target.view()) return;
    KyEditView* view = target.view();
    const bool all = isNamed(sender, u"SearchFindAllOpen") || isNamed(sender, u"SearchFindAllOpenBtn");
    QString title = QStringLiteral("Find Text");
    if (all) {
        fileinfoclass::reset_ResultsAux(&context.frame.openDocuments());
        if (!(formFlags & FindAllTipShown)) {
            formFlags |= FindAllTipShown;
            if (KyWindowTips* tips = KyGetWindowTips()) tips->showTipOnForm(FindAllTip, TipWithoutBit);
        }
        // Read before ViewFirstDocumentClick changes the tab, because this is the document to
        // select again when the run is over.
        fileinfoclass* active = context.tabs.getActiveFileInfoClassPtr();
        if (active != findAllStartDocument) findAllMatchCount = 0;
        findAllStartDocument = active;
        if (context.features.view) context.features.view->ViewFirstDocumentClick(nullptr);
        searchDlgOptions.Direction = sdForward;
        searchDlgOptions.Start = ssTextStartEnd;
        title = QStringLiteral("Find in All Open Documents");
    } else {
        // An ordinary Find ends a run still under way; otherwise its next miss would move on to
        // another tab.
        endFindAll();
    }
    KySearchArgs args;
    // The view's own search is untouched up to here, so after Cancel F3 still repeats the former
    // one.
    if (showDialog(target, title, false, args) == KyFindReplaceDialog::Cancelled) {
        endFindAll();
        return;
    }
    KyViewSearch& own = viewSearch(view);
    own.args = args;
    own.state = stInSearch;
    // The first document's view may show another document now: the target follows the view.
    const int found = runNewSearch(KyFindTarget(view), !findAllStartDocument);
    if (found < 0) {
        endFindAll();
        return;
    }
    fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    if (found == 0) {
        if (findAllStartDocument) {
            if (document) document->setNumFinds_Done();
            syncSearchArgs(view);
            SearchFind_GoToNextDocument(nullptr);
            return;
        }
        LMDDisplayMessage(view, MessageNotFound);
    } else if (findAllStartDocument) {
        countFind(document);
    }
    syncSearchArgs(view);
}

// ---- Next and Previous ----

void KySearchFeature::SearchFindNextClick(QObject* sender)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    KyEditView* active = context.parts.activeEdit;
    if (active) active->setFocus();
    KyEditView* focused = context.frame.focusedEditView();
    // A queued continuation may run while another program has the focus: the active pane then.
    const KyFindTarget target(focused ? focused : active);
    KyEditView* view = target.view();
    if (!view) return;
    // Only a queued call, which has no sender, may use continueFromEnds. The flag is cleared for
    // items too, so it cannot send a later search to the text's start by surprise.
    const bool continuing = sender == nullptr && continueFromEnds;
    continueFromEnds = false;
    // Adding an entry to a std::map does not move the others, so this reference still holds when
    // the other pane's search is made.
    KyViewSearch& own = viewSearch(view);
    const bool previous = isNamed(sender, u"SearchFindPrevious");
    bool fresh = own.state == stNothing;
    const char16_t* reversing = nullptr;
    // A continuation keeps its direction; only the items turn it.
    if (sender && previous == (own.args.direction == sdForward)) {
        // Example: Find Previous on a forward search compares true with true and turns it; Find
        // Next compares false with true and leaves it. The turned search starts at the caret to
        // keep the user's place.
        own.args.direction = previous ? sdBackward : sdForward;
        own.args.start = ssCursor;
        reversing = previous ? u"Reversing direction; now going backwards."
                             : u"Reversing direction; now going forwards.";
        context.frame.setStatusBarText(reversing, KyStatusBar::Blue);
        // A turned search counts as fresh, which also takes a view in stInReplace back to plain
        // finding, so that turning round does not replace anything.
        fresh = true;
    }
    if (fresh && own.args.text.empty()) {
        SearchFindClick(sender);
        return;
    }
    // Going on to other documents and wrapping inside this one exclude each other: with goOn set,
    // wrap is false, or a document holding one match would be searched round and round.
    const bool goOn = findAllStartDocument || searchContinues();
    int found = 0;
    if (own.state == stInReplace && !fresh) {
        found = replaceNext(target, continuing);
    } else {
        if (fresh) own.state = stInSearch;
        // The start option counts for the first search only; repeats run from the caret, or they
        // would find the same first match again.
        const bool fromEnds = continuing || (fresh && own.args.start == ssTextStartEnd);
        found = searchView(target, fromEnds, !goOn, reversing);
    }
    syncSearchArgs(view);
    if (found < 0) return;
    fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    if (found > 0) {
        if (findAllStartDocument && own.state == stInSearch) countFind(document);
        return;
    }
    if (findAllStartDocument && document && own.state == stInSearch) document->setNumFinds_Done();
    if (goOn)
        SearchFind_GoToNextDocument(nullptr);
    else
        LMDDisplayMessage(view, MessageNotFound);
}

// ---- the next document ----

void KySearchFeature::SearchFind_GoToNextDocument(QObject* sender)
{
    (void)sender;
    if (context.frame.shuttingDown()) return;
    QTabBar* tabs = context.tabs.getCurrentTabControl();
    if (!tabs) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        return;
    }
    const int index = tabs->currentIndex();
    // With three visible tabs and the first one current, index is 0 and the last is 2, so tab 1 is
    // selected. The flag makes the queued search begin at that text's start, or at its end when
    // going backwards, and not at the caret left there.
    if (index < context.tabs.getLastVisibleTabIndex(tabs)) {
        context.tabs.selectTabWithIndex(tabs, index + 1, KySelectTabFlags::SelectPageOnlyWhenSelected, nullptr);
        continueFromEnds = true;
        KySearchSettings::queueCommand(SearchNextCommand, 0);
        return;
    }
    if (findAllStartDocument) {
        fileinfoclass::updateResource(0);
        if (findAllMatchCount > 0) {
            KyTDInfo info;
            const char16_t* check = openDocumentsCheckText(u"View 'Open Documents' window with find counts");
            if (check) info.setVerificationText(check);
            KyTaskDialogMBW(&context.frame.mainWindow(), nullptr, u"Quillmark: Find in All", MB_ICONINFORMATION,
                            u"Find in all open documents is complete (the last document was searched).", &info);
            if (check && (info.flags & KyTDInfo::VerificationChecked)) showOpenDocumentsWindow();
        } else {
            context.frame.displayMessage(nullptr, u"Quillmark: Find in All", KyMessageFlags::Information,
                                         u"Search string not found in any document.", nullptr);
        }
        // endFindAll clears the member, so the pointer is kept here. The loop only compares it,
        // and passes it on once it is found among the open documents.
        fileinfoclass* start = findAllStartDocument;
        endFindAll();
        // The document it began in may have been closed meanwhile.
        PointerArrayManagerT<fileinfoclass>& open = context.frame.openDocuments();
        for (size_t i = 0; i < open.size(); ++i)
            if (open.at(i) == start)
                context.tabs.selectTab(nullptr, start, KySelectTabFlags::SelectPageOnlyWhenSelected, nullptr);
        return;
    }
    // When the last visible tab is also the first, there is no other document to go on in.
    if (!searchContinues() || index == context.tabs.getFirstVisibleTabIndex(tabs)) return;
    if (KyTaskDialogMBW(&context.frame.mainWindow(), u"Go to first document and continue searching?",
                        u"Quillmark: Continue Searching?", MB_ICONQUESTION | MB_YESNO,
                        u"Go to first document and continue searching?")
        != IDYES)
        return;
    if (context.features.view) context.features.view->ViewFirstDocumentClick(nullptr);
    continueFromEnds = true;
    KySearchSettings::queueCommand(SearchNextCommand, 0);
}

// The null start document tells the other methods that no run is under way; the count goes with it
// so that the next run starts from zero.
void KySearchFeature::endFindAll()
{
    findAllStartDocument = nullptr;
    findAllMatchCount = 0;
}

// The run's total rises even without a document. replaceCount holds finds here and replacements in
// SearchReplaceAllOpenClick, which is why that method clears FIS_COUNT_IS_FINDS.
void KySearchFeature::countFind(fileinfoclass* document)
{
    ++findAllMatchCount;
    if (!document) return;
    document->setNumFinds_Done();
    ++document->replaceCount;
    fileinfoclass::updateOpenDocuments(document, fileinfoclass::OpenRowsRefresh);
}

// The null result serves twice: callers leave the box out and also skip reading its answer.
const char16_t* KySearchFeature::openDocumentsCheckText(const char16_t* text) const
{
    return KySearchSettings::isSet(KySearchSettings::InterfaceFlags3, interfaceclass::Flags3OpenDocumentsWindow)
               ? nullptr
               : text;
}

// Setting the flag as well as showing the panel makes openDocumentsCheckText return null next
// time, so the box is not offered again while the setting is on.
void KySearchFeature::showOpenDocumentsWindow()
{
    fileinfoclass::updateResource(fileinfoclass::ResourceAlways);
    KySearchSettings::set(KySearchSettings::InterfaceFlags3, interfaceclass::Flags3OpenDocumentsWindow, true);
    if (context.parts.OpenDockablePanelSPX) context.parts.OpenDockablePanelSPX->show();
}

// ---- the searches ----

int KySearchFeature::runNewSearch(const KyFindTarget& target, bool wrap)
{
    const KyViewSearch& own = viewSearch(target.view());
    return searchView(target, own.args.start == ssTextStartEnd, wrap);
}

int KySearchFeature::searchView(const KyFindTarget& target, bool fromEnds, bool wrap, const char16_t* before)
{
    bool wrapped = false;
    std::u16string error;
    KyViewSearch& own = viewSearch(target.view());
    const int r = target.find(own.args, fromEnds, wrap, wrapped, error);
    if (r == KyTextSearch::BadPattern) {
        // stNothing makes the next F3 a fresh search, which follows the start option again.
        own.state = stNothing;
        reportBadPattern(error);
        return -1;
    }
    if (wrapped) {
        // A blue message replaces the one before at once: both are said in one.
        std::u16string text = before ? std::u16string(before) + u" " : std::u16string();
        text += own.args.direction == sdBackward ? u"Passed the start of the document; went on from its end."
                                                 : u"Passed the end of the document; went on from its start.";
        context.frame.setStatusBarText(text.c_str(), KyStatusBar::Blue);
    }
    return r == 1 ? 1 : 0;
}

// Goes on from the caret only when the caller's last text, the view's current text and the wanted
// one agree and SearchNew is off; a Find for another text in between therefore restarts at the
// text's start. A repeat does not look at the other flags but keeps the options already set.
void KySearchFeature::search(StrStore& last, const char16_t* text, unsigned int flags)
{
    const KyFindTarget target(context.parts.activeEdit);
    KyEditView* view = target.view();
    if (!view || !text) return;
    const std::u16string wanted(text);
    KyViewSearch& own = viewSearch(view);
    const bool same = !wanted.empty() && wanted == std::u16string(last.c_str(), last.getLength());
    if (!(flags & SearchNew) && same && own.state == stInSearch && own.args.text == wanted) {
        searchView(target, false, false);
        return;
    }
    last.setString(text);
    own.args = KySearchArgs{};
    own.args.text = wanted;
    own.args.direction = sdForward;
    own.args.start = ssTextStartEnd;
    // SearchIgnoreCase is the reverse of soCaseSensitive: flags 0x5 (new, ignore case) leave the
    // option off, flags 0x1 set it.
    if (!(flags & SearchIgnoreCase)) own.args.options |= soCaseSensitive;
    if (flags & SearchRegularExpression) own.args.options |= soRegexp;
    own.state = stInSearch;
    // Message navigation asks quietly: a text it does not find leaves the caret where it is.
    bool wrapped = false;
    std::u16string error;
    target.find(own.args, true, false, wrapped, error);
}
