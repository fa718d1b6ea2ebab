// Window state, focus and menu items (KyWindowHelpers.h, both "windows and focus" sections).
#include "KyWindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace KyStuff {

void setWindowState(QWidget* form, Qt::WindowState state)
{
    if (!form) return;
    if (state == Qt::WindowNoState) {
        // showNormal also shows a hidden form, so it is called only when there is a minimized or
        // maximized state to leave.
        if (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) form->showNormal();
    } else if (state == Qt::WindowMinimized) {
        form->showMinimized();
    } else {
        form->setWindowState(state);
    }
}

QAction* CloneMenuItem(QAction* item)
{
    if (!item) return nullptr;
    // The clone is a child of the item it copies and is deleted along with it.
    auto* clone = new QAction(item);
    KyCopySpTBXItem(item, clone);
    clone->setShortcuts(item->shortcuts());
    clone->setCheckable(item->isCheckable());
    clone->setChecked(item->isChecked());
    clone->setEnabled(item->isEnabled());
    clone->setWhatsThis(item->whatsThis());
    clone->setSeparator(item->isSeparator());
    if (QMenu* sub = item->menu()) {
        auto* menu = new QMenu(sub->title());
        menu->setIcon(sub->icon());
        // Submenus are cloned by recursion. Each child's clone belongs to the child it copies,
        // since addAction does not take ownership.
        for (QAction* child : sub->actions()) menu->addAction(CloneMenuItem(child));
        clone->setMenu(menu);
        // setMenu does not take ownership either and the new menu has no parent, so it is deleted
        // when the clone goes.
        QObject::connect(clone, &QObject::destroyed, menu, &QObject::deleteLater);
    }
    return clone;
}

}  // namespace KyStuff

void KyFormShow_NoFocus(QWidget* form)
{
    if (!form) return;
    form->setAttribute(Qt::WA_ShowWithoutActivating, true);
    form->show();
}

void KySetFocus_Pure(QWidget* control)
{
    if (!control || QCoreApplication::closingDown()) return;
    if (control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
}

bool ContainsFocus(const QWidget* control)
{
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself, hence the separate comparison; it also stops at
    // the window's edge, so focus in a child dialog does not count.
    return control && focus && (focus == control || control->isAncestorOf(focus));
}

QWidget* KyGetActiveControl_Application()
{
    // An active window without a focus widget gives null here; the second lookup serves only when
    // no window is active.
    if (QWidget* active = QApplication::activeWindow()) return active->focusWidget();
    return QApplication::focusWidget();
}

void KyProcessMessages()
{
    // AllEvents includes user input, so other handlers can run before this returns, and callers
    // must expect changed state.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void KyCopySpTBXItem(const QAction* source, QAction* target)
{
    if (!source || !target) return;
    target->setText(source->text());
    target->setToolTip(source->toolTip());
    target->setStatusTip(source->statusTip());
    target->setIcon(source->icon());
    // The handlers stay the source's: triggering the copy triggers them.
    QObject::connect(target, &QAction::triggered, source, &QAction::triggered);
}
