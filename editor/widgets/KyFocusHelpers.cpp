// Enabling the windows together, focus, activation and window state in a fit state, and the small
// texts of the windows (KyControlHelpers.h, "enabling, focus and window state" and "texts").
#include "KyException.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "StrStore.h"
#include "prgclass.h"

#include "KyControlHelpers.h"
#include "KyWindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>

namespace {

constexpr int ListItemSecondSubItem = 2;  // the column of sub-item 1
// KyPrinterException compares an exception's message with this text, so the two wordings must stay
// the same for the footer hint to appear.
constexpr const char16_t* NoPrinter = u"Invalid (or not set) default system printer";

// Finds the form by its object name among the top-level widgets, hidden ones included; null while
// there is none.
QWidget* batchWizardForm()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("BatchWizardForm")) return widget;
    return nullptr;
}

// A missing program object counts as shutting down. Callers rely on this: once it returns false,
// prg can be dereferenced.
bool shuttingDown()
{
    return !prg || prg->runtime.exiting;
}

}  // namespace

// Sets the state outright and keeps no count, so one call with true undoes several with false.
void KyEnableForms(bool enable)
{
    if (QWidget* main = KyStuff::getMainForm()) main->setEnabled(enable);
    if (QWidget* wizard = batchWizardForm()) wizard->setEnabled(enable);
}

// The order matters: shuttingDown() also rules out a null prg before its flags are read.
bool KyFocusRefused()
{
    return shuttingDown() || (prg->runtime.flags & volatileclass::FlagMainFormUnderConstruction);
}

void KySetFocus(QWidget* control)
{
    if (!control || KyFocusRefused()) return;
    KySetFocus_Pure(control);
}

// True means that the focus was asked for, not that the control has it already. A control that is
// hidden, disabled or without a focus policy is turned down.
bool KySetActiveControl(QWidget* form, QWidget* control)
{
    if (!form || !control || KyFocusRefused() || QCoreApplication::closingDown()) return false;
    if (!control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus) return false;
    // The form's focus widget: it takes the focus now when the form is active, else when it next is.
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

// Replaces the combined flag by the single steps it stands for. FormStateAll gives show, focus,
// foreground, unminimize and restore of the main form; adding FormStateNoRestoreApp leaves out the
// last. Both of these flags are removed from the result, so FormStateStuff tests single steps
// only.
unsigned int KyFormStateSteps(unsigned int flags)
{
    if (flags & FormStateAll) {
        flags |= FormStateShow | FormStateFocus | FormStateForeground | FormStateUnminimize;
        if (!(flags & FormStateNoRestoreApp)) flags |= FormStateRestoreApp;
    }
    return flags & ~(FormStateAll | FormStateNoRestoreApp);
}

// Carries out the steps in a fixed order, whatever the flags: main form restored, form
// unminimized, shown, raised and at last activated.
void FormStateStuff(QWidget* form, unsigned int flags)
{
    if (!form) return;
    const unsigned int steps = KyFormStateSteps(flags);
    if (steps & FormStateRestoreApp) {
        QWidget* main = KyStuff::getMainForm();
        // Only a minimized main form is restored, because showNormal() would also undo a maximized
        // one.
        if (main && main->isMinimized()) main->showNormal();
    }
    if ((steps & FormStateUnminimize) && form->isMinimized() && !shuttingDown())
        KyStuff::setWindowState(form, Qt::WindowNoState);
    if (steps & FormStateShow) form->show();
    if (steps & FormStateForeground) form->raise();
    // A form takes the focus by becoming the active window, whose focus widget then has it.
    if ((steps & (FormStateForeground | FormStateFocus | FormStateActivate)) && !KyFocusRefused()
        && !QCoreApplication::closingDown())
        form->activateWindow();
}

// Refused during shutdown only. Unlike the focus calls, it also works while the main form is under
// construction.
void KyWindowState(QWidget* form, Qt::WindowState state)
{
    if (!form || shuttingDown()) return;
    KyStuff::setWindowState(form, state);
}

// ---- texts ----

void KyPanelControl(QWidget* panel, unsigned int flags)
{
    // With PanelOfMessages the argument is replaced by the main form's own panel, so callers may
    // pass null.
    if (flags & PanelOfMessages) {
        QWidget* main = KyStuff::getMainForm();
        panel = main ? main->findChild<QWidget*>(QStringLiteral("MessagesPanel")) : nullptr;
    }
    if (!panel) return;
    // Set by property name, so the panel's class need not be known here.
    panel->setProperty("text", (flags & PanelProblem) ? QStringLiteral("A problem occurred.")
                                                      : QStringLiteral("Validating..."));
    // Paints at once instead of waiting for the event loop, so the text appears even when long
    // work follows directly.
    panel->repaint();
}

// Adds the error to the text. The result is false only for the missing default printer, where the
// footer gives the advice; an empty message adds nothing and gives true.
bool KyPrinterException(const Exception& error, StrStore& text, KyTDInfo& info)
{
    if (error.Message.empty()) return true;
    text << u"\n\nError: " << error.Message.c_str();
    if (KyWide::icmp(error.Message.c_str(), NoPrinter) != 0) return true;
    info.setFooterInfo(u"Please make sure that at least one printer has been added (installed) and that a default "
                       u"printer has been set.",
                       0);
    return false;
}

// Leaves out unchanged without the second-column flag or without an item.
void KyGetFromListItem(StrStore& out, const QTreeWidgetItem* item, unsigned int flags)
{
    if (!(flags & ListItemSecondColumn) || !item) return;
    const QString text = item->text(ListItemSecondSubItem);
    out.setString(
        std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())).c_str());
}

void UpdateForAux(QAction* item)
{
    if (!item) return;
    // Disabled as well as hidden, so that a shortcut cannot trigger it either.
    item->setEnabled(false);
    item->setVisible(false);
}
