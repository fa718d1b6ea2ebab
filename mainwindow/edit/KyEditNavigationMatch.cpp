// The navigation commands: Find Matching Tag, with its brackets and quotes.
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFindTagClass.h"
#include "KyMatchTag.h"
#include "KyStatusBar.h"
#include "KyWide.h"

#include "KyEditNavigation.h"

#include <string>

namespace {

// The edit document's lines for the tag scanner.
class KyEditDocumentLines : public KyTextLines {
public:
    // Keeps a reference, so the document must outlive the adapter; the command below makes it as a
    // temporary that lives for the one kyFindMatch call.
    explicit KyEditDocumentLines(const KyEditDocument& document) : document(document) {}
    int64_t lineCount() const override { return document.lineCount(); }
    std::u16string lineText(int64_t index) const override { return document.line(index); }

private:
    const KyEditDocument& document;
};

constexpr unsigned int Refusal = KyStatusBar::Red | KyStatusBar::Beep;

int64_t offsetOf(const KyEditDocument& document, int64_t line, int64_t column)
{
    return document.lineStart(line) + column;
}

std::u16string number(int value)
{
    return KyWide::fromUtf8(std::to_string(value));
}

}  // namespace

// Works on the focused view, not on activeView(). The scan's result is sorted out in steps:
// nothing at the caret, then brackets and quotes, which go to SearchFind_MatchingTagAux, then
// tags. For tags each refusal returns before any highlight or caret move.
void KyEditNavigation::SearchFindMatchingTagClick()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    KyEditView* view = context.frame.focusedEditView();
    KyEditDocument* document = view ? view->editDocument() : nullptr;
    if (!document) return;
    const int64_t caret = view->cursorOffset();
    const int64_t line = document->lineFromOffset(caret);
    const int64_t lineStart = document->lineStart(line);
    // Subtracting a negative line start would give a column beyond the caret's offset, so column 0
    // is used instead.
    const int64_t column = lineStart < 0 ? 0 : caret - lineStart;
    const KyTagMatch match = kyFindMatch(KyEditDocumentLines(*document), static_cast<uint32_t>(line), column);

    using Outcome = KyTagMatch::Outcome;
    using Kind = KyTagMatch::Kind;
    if (match.outcome == Outcome::NothingAtCaret) {
        context.frame.setStatusBarText(u"Can't find tag (or character) to search for. Check cursor location.", Refusal);
        return;
    }
    // Has to come before the switch, whose texts are worded for tags and use match.name.
    if (match.kind != Kind::StartTag && match.kind != Kind::EndTag) {
        SearchFind_MatchingTagAux(view, match);
        return;
    }
    const std::u16string& name = match.name;
    const bool fromEnd = match.kind == Kind::EndTag;
    switch (match.outcome) {
    case Outcome::NoTagEnd:
        context.frame.setStatusBarText(u"Can't find end of tag to search for - reached end of document.", Refusal);
        return;
    case Outcome::SelfClosing:
        context.frame.setStatusBarText((u"This tag has no end tag. It is in the form <" + name + u" ... />").c_str(),
                                       Refusal);
        return;
    case Outcome::NotFound:
        context.frame.setStatusBarText(
            (fromEnd ? u"Can't find matching <" + name + u"> start tag - reached top of document."
                     : u"Can't find matching </" + name + u"> end tag - reached end of document.")
                .c_str(),
            Refusal);
        return;
    // Found leaves the switch here, so the code below can rely on a partner's position.
    default:
        break;
    }
    std::u16string text = fromEnd ? u"Found possible matching start tag - <" + name + u">"
                                  : u"Found possible matching end tag - </" + name + u">";
    // The count goes into the text with its plural: for the name li, 1 ends it in skipped 1
    // contained "li" element. and 2 in skipped 2 contained "li" elements.
    if (match.skipped > 0)
        text += u" - skipped " + number(match.skipped) + u" contained \"" + name + u"\" element"
                + (match.skipped == 1 ? u"" : u"s") + u".";
    context.frame.setStatusBarText(text.c_str(), KyStatusBar::Green);
    // Each name with the "/" of an end tag.
    const int64_t length = static_cast<int64_t>(name.size());
    const int64_t caretName = offsetOf(*document, match.caretLine, match.caretColumn);
    const int64_t matchName = offsetOf(*document, match.matchLine, match.matchColumn);
    // The columns point at the first letter of the name, so an end tag's slash is one before. For
    // the name div the end tag's highlight starts at its column - 1 and is 4 long, the start tag's
    // starts at its column and is 3 long. fromEnd tells which of the two places is the end tag.
    if (fromEnd) {
        view->addHighlightOffsets(caretName - 1, length + 1);
        view->addHighlightOffsets(matchName, length);
    } else {
        view->addHighlightOffsets(caretName, length);
        view->addHighlightOffsets(matchName - 1, length + 1);
    }
    KyEdit::setCursorOffset(view, matchName, KyEdit::OffsetFlash | KyEdit::OffsetCancelSelection);
    view->ensureCursorVisible();
}

// The caller has already made sure that the view has a document. The character at the caret is
// highlighted first, even when no partner is found, which shows the character that was tried; the
// caret moves only on success.
void KyEditNavigation::SearchFind_MatchingTagAux(KyEditView* view, const KyTagMatch& match)
{
    const KyEditDocument& document = *view->editDocument();
    view->addHighlightOffsets(offsetOf(document, match.caretLine, match.caretColumn), 1);
    const std::u16string character(1, match.character);
    if (match.outcome != KyTagMatch::Outcome::Found) {
        std::u16string text;
        // A self-matching character looks for another of its own, so its text says so; an opening
        // bracket looks for a different character. The remaining case gets a text that names no
        // end of the document.
        if (match.kind == KyTagMatch::Kind::SelfMatching)
            text = u"Can't find another '" + character + u"' character - reached end of document.";
        else if (match.kind == KyTagMatch::Kind::OpeningBracket)
            text = u"Can't find matching character for '" + character + u"' - reached end of document.";
        else
            text = u"Can't find matching character for '" + character + u"'.";
        context.frame.setStatusBarText(text.c_str(), Refusal);
        return;
    }
    context.frame.setStatusBarText(match.kind == KyTagMatch::Kind::SelfMatching ? u"Found matching character."
                                                                                : u"Found possible matching character.",
                                   KyStatusBar::Green);
    const int64_t partner = offsetOf(document, match.matchLine, match.matchColumn);
    view->addHighlightOffsets(partner, 1);
    // Unlike the move to a tag, this one passes no OffsetFlash; the partner is marked by its
    // one-character highlight.
    KyEdit::setCursorOffset(view, partner, KyEdit::OffsetCancelSelection);
    view->ensureCursorVisible();
}
