// Reading and replacing an edit view's selection for the line tools; sorting the selected lines.
#include "KyEditSelection.h"

#include <algorithm>
#include <string_view>

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyLineTools.h"
#include "KyMainWindowStatus.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

constexpr std::u16string_view CrLf = u"\r\n";

}  // namespace

std::u16string KyLineBreakOf(KyEditView* view)
{
    if (!view) return std::u16string(CrLf);
    if (const KyEditDocument* document = view->editDocument(); document && document->lineCount() > 0) {
        // Up to two characters after the first line's text are looked at: "\r\n" is taken whole,
        // while "\nx" gives only "\n". The minimum keeps the range inside the document.
        const int64_t end = document->lineStart(0) + document->lineLength(0);
        const std::u16string next = document->textRange(end, std::min(end + 2, document->length()));
        // Nothing follows when the document is one line without a break; the view's own mode
        // decides then.
        if (!next.empty()) return next.starts_with(CrLf) ? std::u16string(CrLf) : next.substr(0, 1);
    }
    switch (view->eolMode()) {
    case QsciScintilla::EolWindows: return std::u16string(CrLf);
    case QsciScintilla::EolMac: return u"\r";
    default: return u"\n";
    }
}

std::u16string KySelectedLines(KyEditView* view)
{
    if (!view) return {};
    const std::u16string text = view->selectedText16();
    std::u16string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines += CrLf;
            // The LF of a pair is skipped, or one CR LF would come out as two breaks.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            lines += c;
        }
    }
    return lines;
}

bool KyIsEditable(KyEditView* view)
{
    return view && view->editDocument() && !view->isReadOnly() && !view->editDocument()->isReadOnly();
}

bool KyReplaceSelectedText(KyEditView* view, const std::u16string& text)
{
    if (!KyIsEditable(view)) return false;
    // The control counts in UTF-8 bytes, so the length passed below is that of the converted text.
    const std::string bytes = KyWide::toUtf8(text);
    view->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    view->SendScintilla(QsciScintillaBase::SCI_TARGETFROMSELECTION);
    // By length: the text may hold NULs.
    view->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.data());
    // After the replacement the target spans the new text, whose length can differ from the old,
    // so its ends are asked for only now.
    const long start = view->SendScintilla(QsciScintillaBase::SCI_GETTARGETSTART);
    const long end = view->SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
    view->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    // The start becomes the anchor and the end the caret, which leaves a forward selection.
    view->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), end);
    return true;
}

bool KyReplaceSelectedLines(KyEditView* view, const std::u16string& text)
{
    const std::u16string lineBreak = KyLineBreakOf(view);
    if (lineBreak == CrLf) return KyReplaceSelectedText(view, text);
    std::u16string written;
    written.reserve(text.size());
    size_t start = 0;
    // For "a\r\nb" and the break "\n", at is 1: "a" and "\n" are written and start moves to 3. The
    // "b" after the last break is appended below the loop.
    for (size_t at = text.find(CrLf); at != std::u16string::npos; at = text.find(CrLf, start)) {
        written.append(text, start, at - start);
        written += lineBreak;
        start = at + CrLf.size();
    }
    written.append(text, start, std::u16string::npos);
    return KyReplaceSelectedText(view, written);
}

bool KySortEditLines(KyEditView* view, unsigned int flags)
{
    // Tested before sorting, so that a view that cannot be changed costs no work and shows no
    // status text.
    if (!view || !view->hasSelection() || !KyIsEditable(view)) return false;
    const std::u16string lines = KySelectedLines(view);
    StrStore selection;
    // The length travels with the text here and again when the sorted result is read from the same
    // object, so NULs inside a line do not cut it short.
    selection.setStringAndStringLength_NoTerminatingNull(lines.data(), lines.size());
    const KyLineToolResult result = KySortLines(selection, flags);
    if (!KyReplaceSelectedLines(view, std::u16string(selection.c_str(), selection.length))) return false;
    if (KyMainWindowStatus* status = KyGetMainWindowStatus())
        status->setStatusBarText(result.status.c_str(), KyMainWindowStatus::StatusGreen);
    return true;
}

bool KyLMDNormalizeSelection(KyEditView* view)
{
    if (!view) return false;
    const long anchor = view->SendScintilla(QsciScintillaBase::SCI_GETANCHOR);
    const long caret = view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    // An empty selection has both ends equal and also gives false.
    if (caret >= anchor) return false;
    // An anchor at 9 with the caret at 4 becomes anchor 4 and caret 9; the same text stays
    // selected.
    view->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(caret), anchor);
    return true;
}
