// KyInsertHTMLTextEx: the one routine through which the main window inserts text into the document
// being edited (the Tags commands, inserter items, automatic end tags, date, time and colour
// insertion, enclosing).
//
// It puts a start text and an end text at the caret of the focused editor view, wrapping them
// around the selection when there is one (the selection may also be rewritten line by line by an
// inserter item's per-line texts), and leaves the caret where the author types next: between the
// two texts, or at the side of the wrapped selection the caret was on (the wrapped text selected
// again). A line break that ends the selection stays outside an end text that starts a line of its
// own. The whole change is one undo step. Unless InsertAsIs, the upper-case option writes both
// texts in capitals. The view is the window's command editor (KyFormFrame::commandEditor), or the
// one a command took before its dialog opened; with none nothing happens; a read-only document
// is refused with a message ("Document is read only. Cannot insert text.") and nothing changes.
// User-interface thread only.
#pragma once

#include <string>

#include "KyFormContext.h"

class KyEditView;
class ticlass;

// Flags of KyInsertHTMLTextEx.
inline constexpr unsigned int InsertNewLine = 0x1;         // then the editor's new-line command at the caret
inline constexpr unsigned int InsertAsIs = 0x2;            // never change the texts' case
inline constexpr unsigned int InsertBackspaceAfter = 0x4;  // then backspace-or-unindent (after InsertNewLine)
inline constexpr unsigned int InsertSpaceBefore = 0x80;    // a blank first after a character that is not white
                                                           // space; not while a selection is wrapped

// start and end may be null (empty); item (may be null) lends its per-line texts.
void KyInsertHTMLTextEx(KyFormContext& context, const char16_t* start, const char16_t* end, const ticlass* item,
                        unsigned int flags);
// The same into the view given (null: nothing happens).
void KyInsertHTMLTextEx(KyFormContext& context, KyEditView* view, const char16_t* start, const char16_t* end,
                        const ticlass* item, unsigned int flags);

// Puts the cut-out selection text back at the view's caret: line by line between the item's
// per-line texts when it has any (the lines trimmed, blank lines kept blank, a final line break
// kept only as a new line), else as it is. outFlags (may be null) gets AuxPerLine when the per-line
// form was used.
inline constexpr unsigned int AuxPerLine = 0x1;
void KyInsertHTMLTextEx_Aux(KyEditView* view, const std::u16string& text, const ticlass* item, unsigned int* outFlags);

// Whether the current document is XHTML: one of its first two lines begins with "<!doctype" and
// holds "xhtml" (both in any case).
bool KyIsActiveDocXHTML(KyFormContext& context);
