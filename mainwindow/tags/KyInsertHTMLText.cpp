// The main window's text insertion.
#include "KyInsertHTMLText.h"

#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFormMessages.h"
#include "KyStatusBar.h"
#include "KyTagSettings.h"
#include "KyWide.h"
#include "fileinfoclass.h"
#include "ticlass.h"

namespace {

// A null store reads as empty text, so callers need no check of their own before using an item's
// optional texts.
std::u16string textOf(const StrStore* store)
{
    return store ? std::u16string(store->c_str(), store->getLength()) : std::u16string();
}

// The length of the line break that ends the text (CR LF, LF or CR), 0 for none.
size_t trailingBreak(const std::u16string& text)
{
    // The pair is tested before the single characters; otherwise a text ending in CR LF would
    // report 1 and its CR would be left behind in the range.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) return 2;
    if (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) return 1;
    return 0;
}

// Inserts at the caret and moves the caret behind the new text, so successive calls append in
// order. The caller must already know that the view has a document.
void insertPlain(KyEditView* view, const std::u16string& text)
{
    if (text.empty()) return;
    const int64_t at = view->cursorOffset();
    view->editDocument()->insertText(at, text);
    view->setCursorOffsetRaw(at + static_cast<int64_t>(text.size()));
}

}  // namespace

void KyInsertHTMLTextEx_Aux(KyEditView* view, const std::u16string& text, const ticlass* item, unsigned int* outFlags)
{
    // Cleared before the early returns, so the caller reads a defined value even when nothing is
    // inserted.
    if (outFlags) *outFlags = 0;
    if (!view || !view->editDocument()) return;
    if (!item || !item->hasEachLineTexts() || text.empty()) {
        insertPlain(view, text);
        return;
    }
    if (outFlags) *outFlags |= AuxPerLine;
    std::u16string all;
    // Brings the three kinds of line break down to LF: a CR followed by LF is dropped and a lone
    // CR becomes LF, so the split below looks for one character.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        all += text[i] == u'\r' ? u'\n' : text[i];
    }
    // The final break is taken off before splitting, so "a" plus a break yields the single line
    // "a" and not "a" followed by an empty line.
    const bool endsWithBreak = !all.empty() && all.back() == u'\n';
    if (endsWithBreak) all.pop_back();
    std::vector<std::u16string> lines;
    size_t from = 0;
    for (;;) {
        const size_t at = all.find(u'\n', from);
        // Trimming drops each line's own indentation, and a line holding nothing but blanks
        // becomes empty and is treated as a blank line below.
        lines.emplace_back(KyWide::trimmed(std::u16string_view(all).substr(from, at == std::u16string::npos ? std::u16string::npos : at - from)));
        if (at == std::u16string::npos) break;
        from = at + 1;
    }
    const std::u16string prefix = textOf(item->prependEachLine());
    const std::u16string suffix = textOf(item->appendEachLine());
    // Blank lines get neither prefix nor suffix. The others are built at the moving caret: prefix,
    // line, suffix, then a new line unless it is the last.
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        if (!lines[i].empty()) {
            KyEdit::insertText_Basic(view, prefix.c_str(), 0);
            insertPlain(view, lines[i]);
            KyEdit::insertText_Basic(view, suffix.c_str(), 0);
            if (!last) view->executeCommand(sedNewLine);
        } else if (!last || endsWithBreak) {
            view->executeCommand(sedNewLine);
        }
    }
}

void KyInsertHTMLTextEx(KyFormContext& context, const char16_t* start, const char16_t* end, const ticlass* item,
                        unsigned int flags)
{
    // The command editor may be null; the overload called here returns without doing anything in
    // that case.
    KyInsertHTMLTextEx(context, context.frame.commandEditor(), start, end, item, flags);
}

void KyInsertHTMLTextEx(KyFormContext& context, KyEditView* view, const char16_t* start, const char16_t* end,
                        const ticlass* item, unsigned int flags)
{
    // Working copies, because the upper-case option changes them in place and the caller's strings
    // must stay as they are.
    std::u16string startText = start ? start : u"";
    std::u16string endText = end ? end : u"";
    if (!(flags & InsertAsIs) && KyTagSettings::insertUppercase()) {
        KyWide::upperInPlace(startText.data(), startText.size());
        KyWide::upperInPlace(endText.data(), endText.size());
    }
    if (!view || !view->editDocument()) return;
    KyEditDocument* document = view->editDocument();
    if (document->isReadOnly() || view->isReadOnly()) {
        context.frame.displayMessage(u"Document is read only. Cannot insert text.", u"Quillmark: Read Only",
                                     KyMessageFlags::Error | KyMessageFlags::NoStatus, nullptr, nullptr);
        context.frame.setStatusBarText(u"Can't insert text.", KyStatusBar::Red);
        return;
    }
    const bool perLine = item && item->hasEachLineTexts();
    const bool autoIndent = view->autoIndentOn;
    // From here to endCompound there is no early return; one added in between would leave the undo
    // group open.
    document->beginCompound();
    // Without an end text there is nothing to wrap, so the selection is deleted and the start text
    // takes its place. Per-line texts need the selected lines, so then it is kept.
    if (endText.empty() && view->hasSelection() && !perLine) {
        int64_t from = 0, to = 0;
        view->selectionOffsets(from, to);
        document->deleteRange(from, to - from);
        view->setCursorOffsetRaw(from);
    }
    std::u16string selText;
    bool caretAtEnd = true;
    int64_t selFrom = 0, selTo = 0;
    if (view->hasSelection()) {
        const int64_t caret = view->cursorOffset();
        view->selectionOffsets(selFrom, selTo);
        // The caret sits on one end of the selection. For 10 to 14, a caret at 14 gives true and a
        // caret at 10 gives false; this decides the side it returns to.
        caretAtEnd = selFrom < caret;
        selText = view->selectedText16();
        // A closing line break stays outside an end tag that begins a line of its own.
        if (endText.find(u'\r') != std::u16string::npos) selTo -= static_cast<int64_t>(trailingBreak(selText));
        // When the start text holds a CR, the selection's leading white space stays in the
        // document ahead of it: with "  ab" at 10, wrapping begins at 12. The limit to selTo keeps
        // an all-blank selection from giving a negative length.
        if (startText.find(u'\r') != std::u16string::npos) {
            int64_t blanks = 0;
            while (blanks < static_cast<int64_t>(selText.size())
                   && KyWide::isSpace(selText[static_cast<size_t>(blanks)]))
                ++blanks;
            selFrom = std::min(selFrom + blanks, selTo);
        }
        // Read again because either end may have moved; the result can now be empty, and then
        // there is nothing left to wrap.
        selText = document->textRange(selFrom, selTo);
    }
    const bool wrap = (!selText.empty() && !endText.empty()) || perLine;
    if (wrap) {
        document->deleteRange(selFrom, selTo - selFrom);
        view->setCursorOffsetRaw(selFrom);
    } else if (view->hasSelection()) {
        view->setCursorOffsetRaw(view->cursorOffset());
    }
    KyEdit::insertText_Basic(view, startText.c_str(),
                             (flags & InsertSpaceBefore) && !wrap ? KyEdit::InsertSpaceFirst : 0);
    // The place between the two texts. The end text is inserted behind it, then the caret returns
    // here so that the new-line and backspace commands act between them.
    const int64_t afterStart = view->cursorOffset();
    int64_t wrappedFrom = -1, wrappedTo = -1, finalCaret = -1;
    unsigned int auxFlags = 0;
    if (wrap) {
        // With "<b>" put before "word" at 10, the wrapped text runs from 13 to 17. A caret that
        // was at the end comes back at 17, otherwise at 13.
        wrappedFrom = view->cursorOffset();
        if (!caretAtEnd) finalCaret = wrappedFrom;
        KyInsertHTMLTextEx_Aux(view, selText, item, &auxFlags);
        wrappedTo = view->cursorOffset();
        if (caretAtEnd) finalCaret = wrappedTo;
    }
    KyEdit::insertText_Basic(view, endText.c_str(), 0);
    view->setCursorOffsetRaw(afterStart);
    if (flags & InsertNewLine) view->executeCommand(sedNewLine);
    if (flags & InsertBackspaceAfter) view->executeCommand(sedBackspaceOrUnindent);
    if (finalCaret >= 0) {
        // The anchor is the side opposite the caret, which restores the selection's direction.
        // After the per-line form only the caret is placed.
        if (!(auxFlags & AuxPerLine))
            view->setSelectionOffsets(finalCaret == wrappedTo ? wrappedFrom : wrappedTo, finalCaret);
        else
            view->setCursorOffsetRaw(finalCaret);
    }
    // The setting read before the change is put back, whatever the editor commands in between did
    // to it.
    view->autoIndentOn = autoIndent;
    document->endCompound();
}

// Answers false when there is no tab control, no active document record, or a record without an
// editor document.
bool KyIsActiveDocXHTML(KyFormContext& context)
{
    if (!context.tabs.getCurrentTabControl()) return false;
    fileinfoclass* record = context.tabs.getActiveFileInfoClassPtr();
    return record && record->editDoc && fileinfoclass::isXHTML(record->editDoc);
}
