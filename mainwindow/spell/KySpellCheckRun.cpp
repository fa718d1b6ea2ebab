// The interactive spell check of a document, of the selected text, and of every document of a pane.
#include "KySpellFeature.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTabBar>

#include <map>

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFormMessages.h"
#include "KySpellCheckDialog.h"
#include "KySpellChecker.h"
#include "KySpellWordWalk.h"
#include "KyStatusBar.h"
#include "KyTaskDialogMBW.h"
#include "QXEWrappers.h"

namespace {

// The checker's options for the length of a check, put back on every way out.
class OptionsGuard {
public:
    explicit OptionsGuard(KySpellChecker& checker) : checker(checker), saved(checker.options()) {}
    ~OptionsGuard() { checker.setOptions(saved); }
    OptionsGuard(const OptionsGuard&) = delete;
    OptionsGuard& operator=(const OptionsGuard&) = delete;

private:
    KySpellChecker& checker;
    uint32_t saved;
};

// Only a count of one keeps the bare noun: 1 gives "1 word", 0 gives "0 words".
std::u16string counted(int64_t n, const char16_t* noun)
{
    std::u16string text = KyWide::fromUtf8(std::to_string(n)) + u" " + noun;
    if (n != 1) text += u"s";
    return text;
}

}  // namespace

// The focused view wins if it is the active one or shows a writable document; a focused read-only
// view that is not active gives way to the active edit. The result may be null, which
// KySpellCheckAux2 accepts.
KyEditView* KySpellFeature::KySpellCheckAux() const
{
    KyEditView* active = context.parts.activeEdit;
    KyEditView* focused = context.frame.focusedEditView();
    if (focused && (focused == active || (focused->editDocument() && !focused->editDocument()->isReadOnly())))
        return focused;
    return active;
}

// The tests run from no document to empty to read-only, so an empty read-only document reports
// ReasonEmpty. On success reason still holds ReasonNoDocument; callers must go by the returned
// bool.
bool KySpellFeature::KySpellCheckAux2(KyEditView* view, unsigned int, int& reason) const
{
    KyEditDocument* document = view ? view->editDocument() : nullptr;
    reason = ReasonNoDocument;
    if (!document) return false;
    if (document->length() == 0) {
        reason = ReasonEmpty;
        return false;
    }
    if (document->isReadOnly()) {
        reason = ReasonReadOnly;
        return false;
    }
    return true;
}

// Does nothing during startup and shutdown. The all-documents loop comes back through here for
// each tab, so these states are tested again before every document. The work part's result code is
// dropped.
void KySpellFeature::KySpellCheckInForm(QAction* sender, unsigned int flags)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // Auto-correction has no dictionary of its own here, so there is none to take out of the check.
    KySpellCheckInFormWork(sender, flags);
}

// Serves both modes: with CheckAllDocuments it selects each tab in turn and re-enters through
// KySpellCheckInForm with CheckDocument, which reaches the lower half. CheckAllDocuments wins if
// both flags are set. A document that cannot be checked gets a message and still answers 0.
int KySpellFeature::KySpellCheckInFormWork(QAction* sender, unsigned int flags)
{
    // Made before the bit is cleared, so the saved value still has the user's OptionDualCaps. In
    // an all-documents check the nested calls save and restore the already reduced options, and
    // this outermost guard puts the user's own back.
    OptionsGuard restore(*spellChecker);
    spellChecker->setOptions(spellChecker->options() & ~KySpellChecker::OptionDualCaps);

    if (flags & CheckAllDocuments) {
        QTabBar* tabs = context.tabs.getCurrentTabControl();
        if (!tabs) return -3;
        if (!context.tabs.currentTabRecord()) return QXEError(-1, u"KySpellCheckInForm", u"tabinfo is nullptr");
        const int count = tabs->count();
        for (int i = 0; i < count; ++i) {
            context.tabs.selectTabWithIndex(tabs, i, KySelectTabFlags::SelectPageOnlyWhenSelected, nullptr);
            // Only the last tab is checked without CheckNoEndMessage: with three tabs, the first
            // two finish silently and the third may show the end message.
            const bool last = i == count - 1;
            KySpellCheckInForm(sender, last ? CheckDocument : CheckDocument | CheckNoEndMessage);
            // The nested check left its outcome in cancelled. After the last tab nothing remains
            // to cancel, so the question is skipped; any answer but yes goes on with the next tab.
            if (cancelled && !last) {
                const int answer = context.frame.displayMessage(
                    u"Cancel all remaining spell checks?", u"Quillmark: Cancel Remaining Spell Checks?",
                    KyMessageFlags::Question, u"Cancel spell checks?", nullptr);
                if (answer == IDYES) break;
            }
        }
        return 0;
    }
    if (!(flags & CheckDocument)) return 0;

    // Cleared before the early return below, so that a document that cannot be checked does not
    // pass on the cancellation of the one before it.
    cancelled = false;
    KyEditView* view = KySpellCheckAux();
    int reason = ReasonNoDocument;
    if (!KySpellCheckAux2(view, flags, reason)) {
        const char16_t* instruction = reason == ReasonEmpty      ? u"Can't spell check an empty document."
                                      : reason == ReasonReadOnly ? u"Can't spell check a read only document."
                                                                 : u"Can't spell check this document.";
        context.frame.displayMessage(u"", u"Quillmark: Cannot Spell Check", KyMessageFlags::Error, instruction, nullptr);
        return 0;
    }
    KyEditDocument* document = view->editDocument();
    // The whole document is the default range; for a selection check selectionOffsets overwrites
    // both ends.
    int64_t from = 0;
    int64_t to = document->length();
    if (flags & CheckSelection) {
        context.frame.setStatusBarText(u"Beginning spell check for selected text only...", 0);
        view->selectionOffsets(from, to);
    } else {
        context.frame.setStatusBarText(u"Beginning smart spell check...", 0);
    }
    checkRange(view, from, to);
    if (!(flags & CheckNoEndMessage)) showEndMessage();
    return 0;
}

// Walks a copy of the range's text taken at the start, so replacements made in the document never
// disturb the walk; shift translates positions in the copy to positions in the edited document.
// The counters restart here and describe this one range.
void KySpellFeature::checkRange(KyEditView* view, int64_t from, int64_t to)
{
    KyEditDocument* document = view->editDocument();
    cancelled = false;
    wordsChecked = 0;
    wordsChanged = 0;
    // The language comes from the start of the document even when only a selection is checked,
    // since the html element stands there. The read is capped at 65,536 units, so a lang attribute
    // beyond that is not seen.
    const std::u16string head = document->textRange(0, std::min<int64_t>(document->length(), 65536));
    const std::u16string dictionary = spellChecker->dictionaryForLanguage(KySpellWordWalk::pageLanguage(head));
    const std::u16string text = document->textRange(from, to);
    const uint32_t walkOptions = (spellChecker->options() & KySpellChecker::OptionInternetAddresses)
                                     ? KySpellWordWalk::SkipInternetAddresses : 0;
    KySpellWordWalk walk(text, walkOptions);
    KySpellCheckDialog dialog(&context.frame.mainWindow());
    // Lives for this call only, so Change All does not reach into the next document. Words are
    // matched exactly: "Teh" and "teh" are separate entries.
    std::map<std::u16string, std::u16string> changeAll;
    int64_t shift = 0;   // what the changes so far added to the offsets after them
    size_t offset = 0, length = 0;
    while (walk.next(offset, length)) {
        ++wordsChecked;
        const std::u16string word = text.substr(offset, length);
        if (spellChecker->wordAcceptable(word, dictionary)) continue;
        // With from 100, a word at offset 20 of the copy and an earlier change of "teh" to "their"
        // (shift 2), the word now stands at 100 + 20 + 2 = 122.
        const int64_t at = from + static_cast<int64_t>(offset) + shift;
        std::u16string replacement;
        // Starts as ChangeAll so that a word with a remembered replacement skips the dialog and
        // still takes the replacing path below; storing the same pair again changes nothing.
        KySpellCheckDialog::Answer answer = KySpellCheckDialog::ChangeAll;
        if (auto found = changeAll.find(word); found != changeAll.end()) {
            replacement = found->second;
        } else {
            // Selected and scrolled into view before the modal dialog opens, so that the user sees
            // the word in its context.
            view->setSelectionOffsets(at, at + static_cast<int64_t>(length));
            view->ensureCursorVisible();
            answer = dialog.ask(word, spellChecker->suggestions(word, dictionary), replacement);
        }
        switch (answer) {
            // Leaves at once. Changes already made stay in the document, and the counters keep
            // what was done so far for the end message.
            case KySpellCheckDialog::Cancel: cancelled = true; return;
            case KySpellCheckDialog::Ignore: break;
            case KySpellCheckDialog::IgnoreAll: spellChecker->ignoreAll(word); break;
            case KySpellCheckDialog::Add:
                if (!spellChecker->addToUserList(word))
                    context.frame.setStatusBarText(u"The word could not be saved in your word list.",
                                                   KyStatusBar::Red | KyStatusBar::Beep);
                break;
            case KySpellCheckDialog::ChangeAll: changeAll[word] = replacement; [[fallthrough]];
            case KySpellCheckDialog::Change:
                // Deletion and insertion are bracketed as one compound edit. The insertion uses
                // the same offset, because the deletion has closed the gap there.
                document->beginCompound();
                document->deleteRange(at, static_cast<int64_t>(length));
                document->insertText(at, replacement);
                document->endCompound();
                // Negative when the text gets shorter: "alot" to "lot" adds 3 - 4 = -1. It must
                // follow the edit, since at was computed with the old shift.
                shift += static_cast<int64_t>(replacement.size()) - static_cast<int64_t>(length);
                ++wordsChanged;
                view->setSelectionOffsets(at + static_cast<int64_t>(replacement.size()), at + static_cast<int64_t>(replacement.size()));
                break;
        }
    }
}

void KySpellFeature::showEndMessage()
{
    const std::u16string text = counted(wordsChecked, u"word") + u" checked, " + counted(wordsChanged, u"word") + u" changed.";
    context.frame.displayMessage(text.c_str(), u"Quillmark: Spell Check", KyMessageFlags::Information,
                                 cancelled ? u"The spell check was canceled." : u"The spell check is complete.", nullptr);
}
