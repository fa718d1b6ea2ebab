// Going to a message: the Message Window, the caret on the message's mark with its span, and the
// word search of messages without a place.
#include "fileinfoclass.h"

#include "FileStore.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyEditorSearch.h"
#include "KyMainWindowStatus.h"
#include "KyMessageNavigation.h"
#include "KyResultsViews.h"
#include "KyWide.h"
#include "StringArrayStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

namespace {

// Message ids whose quoted words are searched.
constexpr int32_t WordListIds[2][2] = {{2004012800, 2021120200}, {2010101800, 2021120201}};
// The prefix is 17 characters long with its final blank; goToMessage_Aux compares exactly that
// many, so the two must change together.
constexpr const char16_t* KeywordDensity = u"Keyword density: ";

// Without a program object or its interface record, each option reads as off.
uint32_t flags2() { return prg && prg->interfaceRecord ? prg->interfaceRecord->flags2 : 0; }
uint32_t flags5() { return prg && prg->interfaceRecord ? prg->interfaceRecord->flags5 : 0; }

// Each UTF-16 unit above 0x7F counts as a word character, so accented letters get a boundary too,
// and so does non-ASCII punctuation.
bool isWordChar(char16_t c) { return KyWide::isAsciiAlnum(c) || c == u'_' || c > 0x7F; }

// A word as a literal part of a regular expression.
std::u16string escapeForPattern(const std::u16string& word)
{
    // Each character with a meaning in a pattern gets a backslash: "c++" becomes "c\+\+".
    std::u16string out;
    for (char16_t c : word) {
        if (std::u16string_view(u"\\^$.|?*+()[]{}").find(c) != std::u16string_view::npos) out += u'\\';
        out += c;
    }
    return out;
}

// "\b" + word + "\b", with a boundary only next to a word character (so "c++" still matches).
std::u16string wholeWord(const std::u16string& word)
{
    // front() and back() below need at least one character.
    if (word.empty()) return word;
    // "c++" gives "\bc\+\+": the closing boundary is left out because "+" is no word character,
    // and "\b" after it would demand a letter right behind.
    return (isWordChar(word.front()) ? u"\\b" : u"") + escapeForPattern(word) + (isWordChar(word.back()) ? u"\\b" : u"");
}

// The Message Window names the record whose message it shows: that record's edits and its close
// reach it (KyResultsViews::forgetRecord).
void setMessageWindowLines(FileStore& lines, const fileinfoclass* record)
{
    KyResultsViews* views = KyGetResultsViews();
    if (!views || !views->messageEdit) return;
    KyEdit::set(views->messageEdit, lines, KyEdit::SetScrollToTop);
    KyEdit::setCursor(views->messageEdit, 0, 0, KyEdit::CursorNoFocus);
    // The tag is a bare pointer to the record, null for text that belongs to none.
    KyResultsViews::setViewTag(views->messageEdit, const_cast<fileinfoclass*>(record));
}

}  // namespace

// The message text is shown first, then the caret goes to the message's mark, or, for a message
// without one, a word search starts. Each early return leaves whatever was done up to there in
// place.
void fileinfoclass::goToMessage(const msginfoclass* message, uint32_t flags)
{
    if (!message) return;
    KyEditView* view = activeView;
    if (view) {
        // The old selection collapses to the caret and old highlights go before any return below,
        // so no earlier message's span stays visible.
        view->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        view->clearHighlights();
    }
    currentMessage = const_cast<msginfoclass*>(message);
    setMessageWindowText(message);
    // With bit 1 only the Message Window and currentMessage change; the caret stays.
    if (flags & 1) return;
    if (message->markNumber < 0) {
        goToMessage_Aux(*message);
        return;
    }
    if (!view || !view->editDocument() || !editDoc) return;
    KyEditDocument* shown = view->editDocument();
    const int mark = message->markNumber;
    // The line comes from the document's marker, not from message->line; a negative result means
    // the mark is gone, and the caret stays.
    const int64_t markLine = shown->markerLine(KyEditDocument::MarkerSetMessages, mark);
    if (markLine < 0) return;
    // The marker's data is the column, cut to the line's present length: column 12 on a line now 5
    // long gives the line's end.
    const int64_t start =
        shown->lineStart(markLine)
        + std::min<int64_t>(shown->markerData(KyEditDocument::MarkerSetMessages, mark), shown->lineLength(markLine));
    KyEdit::setCursorOffset(view, start, KyEdit::OffsetFlash | KyEdit::OffsetCancelSelection);
    if (message->character <= 0) return;
    const int32_t span = message->spanOf();
    if (span <= 0) return;
    const int64_t line = shown->lineFromOffset(start);
    // The span never leaves its line: start 100, span 30 and a line ending at 110 highlight 100 to
    // 110.
    const int64_t end = std::min<int64_t>(start + span, shown->lineStart(line) + shown->lineLength(line));
    // The mark sits at the line's end, so there is nothing to highlight.
    if (end <= start) {
        view->setCursorOffsetRaw(start);
        return;
    }
    // Unless lines wrap at words, the span can lie off to the side. Its end is scrolled into view
    // first and its start last, so the start wins when both do not fit.
    if (view->wrapMode() != QsciScintilla::WrapWord) {
        view->setCursorOffsetRaw(end);
        view->ensureCursorVisible();
        view->setCursorOffsetRaw(start);
        view->ensureCursorVisible();
    }
    if (flags2() & interfaceclass::Flags2SelectText) {
        view->setSelectionOffsets(start, end);
    } else {
        view->setCursorOffsetRaw(start);
        // The second argument is a length, unlike the end offset setSelectionOffsets takes.
        view->addHighlightOffsets(start, end - start);
    }
}

void fileinfoclass::setMessageWindowText(const msginfoclass* message) const
{
    if (!message) return;
    FileStore lines;
    lines.addLine_Raw(StrStore(message->text.c_str()));
    lines.addLine_Raw(StrStore(u"---"));
    if ((flags5() & interfaceclass::Flags5MsgWindowShowsAll) && message->line > 0 && messages.size()) {
        uint64_t count = 1;
        for (size_t i = 0; i < messages.size(); ++i) {
            const msginfoclass* other = messages.at(i);
            if (!other || other == message || other->line != message->line) continue;
            // The style flag is tested first, so a message with both flags is labelled "(Styles)".
            StrStore text((other->flags & msginfoclass::FlagStyle)           ? u"(Styles) "
                          : (other->flags & msginfoclass::FlagAccessibility) ? u"(Accessibility) "
                                                                             : u"");
            text.append(other->text.c_str());
            lines.addLine_Raw(text);
            lines.addLine_Raw(StrStore(u"---"));
            ++count;
        }
        const std::u16string summary = KyWide::decimal(static_cast<long long>(count)) + u" message" + (count == 1 ? u"" : u"s")
                                       + u" for line " + KyWide::decimal(message->line);
        lines.addLine_Raw(StrStore(summary.c_str()));
    }
    setMessageWindowLines(lines, this);
}

void fileinfoclass::setMessageWindowText(const char16_t* text, uint32_t flags)
{
    (void)flags;
    FileStore lines;
    if (text && *text) lines.addLine_Raw(StrStore(text));
    lines.addLine_Raw(StrStore(u"---"));
    setMessageWindowLines(lines, nullptr);
}

// Hands out the message's words one per call, in a circle. The list is built on the first call and
// kept through the caller's reference; while it is non-null the message text is not read again.
// The returned word belongs to the list.
StrStore* fileinfoclass::getNextWord(const msginfoclass& message, StringArrayStore*& list, uint64_t& cursor)
{
    if (!list) {
        list = new StringArrayStore();
        cursor = 0;
        const std::u16string text(message.text.c_str());
        const size_t colon = text.find(u": ");
        // The words lie between the first ": " and the next ". "; the blank keeps a number such as
        // 3.5 from ending them. Without both marks the list stays empty.
        const size_t stop = colon == std::u16string::npos ? colon : text.find(u". ", colon + 2);
        if (stop != std::u16string::npos) {
            const std::u16string part = text.substr(colon + 2, stop - colon - 2);
            list->setArrayFromString_Append(part.c_str(), u',',
                                            StringArrayStore::SplitDropEmpty | StringArrayStore::SplitSkipSeparatorRuns
                                                | StringArrayStore::SplitTrim);
            for (size_t i = 0; i < list->size(); ++i) {
                StrStore* word = list->at(i);
                const std::u16string w(word->c_str());
                // Only the part before the first blank is searched: "alpha 3%, beta 2%" leaves
                // "alpha" and "beta".
                const size_t blank = w.find(u' ');
                if (blank != std::u16string::npos) word->setString(w.substr(0, blank).c_str());
            }
        }
    }
    // As the cursor wraps below, this is reached with an empty list.
    if (cursor >= list->size()) {
        cursor = 0;
        return nullptr;
    }
    StrStore* word = list->at(cursor);
    // Three words give 0, 1, 2, then 0 again, so repeated visits keep cycling.
    cursor = cursor + 1 >= list->size() ? 0 : cursor + 1;
    return word;
}

void fileinfoclass::goToMessage_Aux(const msginfoclass& message)
{
    // The kind, 0 to 2, also indexes wordLists and wordCursors, so each kind keeps its own list
    // and position. Messages of no kind start no search.
    int kind = -1;
    const int32_t id = message.idOf();
    for (int k = 0; k < 2 && kind < 0; ++k)
        if (id == WordListIds[k][0] || id == WordListIds[k][1]) kind = k;
    if (kind < 0 && id == -1 && KyWide::ncmp(message.text.c_str(), KeywordDensity, 17) == 0) kind = 2;
    if (kind < 0) return;
    StrStore* word = getNextWord(message, wordLists[kind], wordCursors[kind]);
    if (!word) return;
    const std::u16string w(word->c_str());
    StrStore pattern;
    StrStore shown;
    if (kind == 1) {
        // Kind 1 looks for the word twice in a row, parted by any white space; the status bar
        // shows it with a single blank.
        pattern.setString((escapeForPattern(w) + u"\\s+" + escapeForPattern(w)).c_str());
        shown.setString((w + u" " + w).c_str());
    } else {
        pattern.setString(wholeWord(w).c_str());
        shown.setString(w.c_str());
    }
    constexpr uint32_t wordSearch = KyEditorSearch::SearchNew | KyEditorSearch::SearchRegularExpression;
    // Kind 0 alone is case-sensitive.
    goToMessage_AuxAux(message, shown, pattern, kind == 0 ? wordSearch : wordSearch | KyEditorSearch::SearchIgnoreCase);
}

void fileinfoclass::goToMessage_AuxAux(const msginfoclass& message, StrStore& shown, const StrStore& pattern, uint32_t flags)
{
    // Control characters and the 40-character limit affect only the status text; the search gets
    // the full pattern.
    std::u16string printable;
    for (const char16_t* p = shown.c_str(); *p; ++p)
        if (*p >= 0x20 && *p != 0x7F) printable += *p;
    shown.setString(printable.c_str());
    shown.limitText(40);
    const std::u16string text = u"Searching for \"" + std::u16string(shown.c_str()) + u"\". Press F3 to find the next match (if any).";
    if (KyMainWindowStatus* window = KyGetMainWindowStatus())
        window->setStatusBarText(text.c_str(), KyMainWindowStatus::StatusBlue);
    if (KyMessageNavigation* navigation = KyGetMessageNavigation()) navigation->setLastSearchedMessage(&message);
    if (KyEditorSearch* search = KyGetEditorSearch()) search->search(searchPattern, pattern.c_str(), flags);
}
