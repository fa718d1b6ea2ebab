// Which control an Edit command acts on, and the read-only guard of the editing commands.
//
// Edit controls are the editor views (KyEditView), memos (QPlainTextEdit), single-line edits
// (QLineEdit) and editable combo boxes; a focused child (a view's viewport, a combo box's line edit)
// stands for the control that holds it. The guard refuses a read-only control with the red status
// text ReadOnlyRefusal and a beep; other commands (Replace, the line tools) use it too.
// User-interface thread only.
#pragma once

#include "KyFormContext.h"

class QObject;
class QWidget;

// The edit control that holds a widget (itself, or the nearest parent of an edit kind within its
// window); null when it is inside none.
QWidget* KyEditControlOf(QWidget* widget);
// The edit control holding the application's focus widget, or null.
QWidget* KyFocusedEditControl();
// An editor view or a memo.
bool KyIsViewOrMemo(const QObject* control);
// Whether an edit control refuses changes (a combo box that cannot be edited does); false for null.
bool KyIsEditReadOnly(const QObject* control);

inline constexpr const char16_t* ReadOnlyRefusal = u"Cannot do this with a read-only document or view.";

// True when the control may be edited. A read-only control other than the active pane's view is
// replaced by that view (which gets the focus unless CheckKeepFocus) and checked again; a
// replacement that is not a view or memo gives false. A read-only result reports ReadOnlyRefusal
// and gives false; so does a null control (without the report).
constexpr unsigned int CheckKeepFocus = 0x1;
bool checkEditNotReadOnly2(KyFormContext& context, QObject*& control, unsigned int flags);
// False unless the control is an editor view or a memo; else checkEditNotReadOnly2.
bool checkEditNotReadOnly(KyFormContext& context, QObject*& control, unsigned int flags);
