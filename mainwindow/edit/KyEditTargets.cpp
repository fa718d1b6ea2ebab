// The Edit commands' targets and the read-only guard.
#include "KyEditTargets.h"

#include "KyEditView.h"
#include "KyStatusBar.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

// Finds the edit control a command acts on by climbing from a widget through its parents, and
// decides whether that control may be changed. The guard works on the caller's own pointer and may
// put the active view there, even when it then refuses, so a caller must go on with the pointer as
// it stands after the call.
QWidget* KyEditControlOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (dynamic_cast<KyEditView*>(w) || dynamic_cast<QPlainTextEdit*>(w)) return w;
        // A combo box's own line edit stands for the combo box.
        if (auto* combo = dynamic_cast<QComboBox*>(w)) return combo;
        if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
            auto* combo = dynamic_cast<QComboBox*>(edit->parentWidget());
            // The climb meets the line edit before its combo box, so the swap happens here.
            return combo && combo->lineEdit() == edit ? static_cast<QWidget*>(combo) : edit;
        }
    }
    return nullptr;
}

QWidget* KyFocusedEditControl()
{
    return KyEditControlOf(QApplication::focusWidget());
}

bool KyIsViewOrMemo(const QObject* control)
{
    return dynamic_cast<const KyEditView*>(control) || dynamic_cast<const QPlainTextEdit*>(control);
}

bool KyIsEditReadOnly(const QObject* control)
{
    if (auto* view = dynamic_cast<const KyEditView*>(control)) return view->isReadOnly();
    if (auto* memo = dynamic_cast<const QPlainTextEdit*>(control)) return memo->isReadOnly();
    if (auto* edit = dynamic_cast<const QLineEdit*>(control)) return edit->isReadOnly();
    if (auto* combo = dynamic_cast<const QComboBox*>(control)) return !combo->isEditable();
    return false;
}

bool checkEditNotReadOnly2(KyFormContext& context, QObject*& control, unsigned int flags)
{
    if (!control) return false;
    KyEditView* active = context.parts.activeEdit;
    if (KyIsEditReadOnly(control) && control != active) {
        control = active;
        if (active && !(flags & CheckKeepFocus)) active->setFocus();
        // With no active pane the control is now null; KyIsEditReadOnly(null) is false, so without
        // this test the next line would report a null control as editable.
        if (!KyIsViewOrMemo(control)) return false;
    }
    if (!KyIsEditReadOnly(control)) return true;
    context.frame.setStatusBarText(ReadOnlyRefusal, KyStatusBar::Red | KyStatusBar::Beep);
    return false;
}

bool checkEditNotReadOnly(KyFormContext& context, QObject*& control, unsigned int flags)
{
    // The kind is tested before any replacement, so a read-only line edit is refused silently
    // instead of being redirected to the active view.
    return KyIsViewOrMemo(control) && checkEditNotReadOnly2(context, control, flags);
}
