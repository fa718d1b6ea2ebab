// The selection of an edit view as the line and selection tools read and replace it, the sorting
// of the selected lines, and the turning of a backwards selection forwards.
//
// The tools take CR LF as the line break of the selected text whatever the document uses:
// KySelectedLines hands them the selection with its breaks as CR LF, and KyReplaceSelectedLines
// writes their CR LF back as the document's own break. A replacement is one undo step and leaves
// the new text selected, so that another tool can follow. A read-only document is never changed
// (the control would refuse the change silently): the replacing functions answer false then, and
// the callers tell the user. User-interface thread only.
#pragma once

#include <string>

class KyEditView;

// The document's line break: the end of its first line, else the one the view types.
std::u16string KyLineBreakOf(KyEditView* view);
// The selected text with every line break (CR LF, CR, LF) as CR LF; empty without a view.
std::u16string KySelectedLines(KyEditView* view);
// Whether the view shows a document that may be changed.
bool KyIsEditable(KyEditView* view);
// Replaces the selection by text (NULs included) as one undo step and selects the new text. False,
// with nothing changed, without a view or document or when the document is read-only.
bool KyReplaceSelectedText(KyEditView* view, const std::u16string& text);
// KyReplaceSelectedText with the text's CR LF written as the document's line break.
bool KyReplaceSelectedLines(KyEditView* view, const std::u16string& text);

// Sorts the selected lines (flags: KySortCaseSensitive, KySortDescending of KyLineTools.h), keeps a
// final line break, replaces the selection and shows the number of lines + " line(s) sorted." in
// the main window's status bar, green. False, with nothing done, without a view, with an empty
// selection or a read-only document.
bool KySortEditLines(KyEditView* view, unsigned int flags);

// A selection whose caret lies before its anchor is selected again from the smaller to the larger
// offset. The control's caret is always one end of its selection, so the caret ends at the larger
// offset. True when the selection was turned.
bool KyLMDNormalizeSelection(KyEditView* view);
