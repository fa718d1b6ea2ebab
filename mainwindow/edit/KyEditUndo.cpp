// Undo and Redo with the major-change fallback, the record swap and the Edit menu's popup.
#include "KyEditUndo.h"

#include "KyEditTargets.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"

#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyMessageBox.h"
#include "KyTaskDialogMBW.h"
#include "QXEWrappers.h"
#include "fileinfoclass.h"
#include "KyMainWindowTabs.h"
#include "tabinfoclass.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>

#include <string>

namespace {

constexpr const char16_t* UndoFunction = u"TQMVQEForm::EditUndoLastMajorChangeClick()";
constexpr const char16_t* RedoFunction = u"TQMVQEForm::EditRedoLastMajorChangeClick()";

std::u16string text(const StrStore& s)
{
    return std::u16string(s.c_str(), s.getLength());
}

// The focused widget when it belongs to the window or one of its floating docks.
QWidget* focusedInWindow(QMainWindow& window)
{
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (w == &window) return focus;
    return nullptr;
}

}  // namespace

void KyEditUndo::registerCommands(KyFormCommands& commands)
{
    commands.handle(u"EditUndoClick", [this](QAction*) { EditUndoClick(); });
    commands.handle(u"EditRedoClick", [this](QAction*) { EditRedoClick(); });
    commands.handle(u"EditUndoLastMajorChangeClick", [this](QAction*) { EditUndoLastMajorChangeClick(); });
    commands.handle(u"EditRedoLastMajorChangeClick", [this](QAction*) { EditRedoLastMajorChangeClick(); });
    commands.handlePopup(u"Edit1Popup", [this](QMenu* menu) { Edit1Popup(menu); });
}

void KyEditUndo::EditUndoClick()
{
    undoOrRedo(false);
}

void KyEditUndo::EditRedoClick()
{
    undoOrRedo(true);
}

void KyEditUndo::undoOrRedo(bool redo)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // Without a focused edit control the command acts on the active pane, as its enabling rule says.
    QWidget* control = KyFocusedEditControl();
    if (!control) control = context.parts.activeEdit;
    if (!control) return;
    if (auto* combo = dynamic_cast<QComboBox*>(control)) {
        if (!redo && combo->lineEdit()) combo->lineEdit()->undo();
        return;
    }
    if (auto* edit = dynamic_cast<QLineEdit*>(control)) {
        redo ? edit->redo() : edit->undo();
        return;
    }
    if (!KyIsViewOrMemo(control) || KyIsEditReadOnly(control)) return;
    if (redo ? KyEdit::canRedo(control) : KyEdit::canUndo(control)) {
        redo ? KyEdit::redo(control) : KyEdit::undo(control);
        return;
    }
    fileinfoclass* current = context.tabs.getActiveFileInfoClassPtr();
    fileinfoclass* snapshot = current ? (redo ? current->majorRedo : current->majorUndo) : nullptr;
    if (!snapshot) return;
    const std::u16string caption = text(snapshot->undoCaption);
    const std::u16string verb = redo ? u"redo " : u"undo ";
    const std::u16string what = caption.empty() ? (redo ? u"the major change or tool?" : u"the last major change or tool?")
                                                : u"\"" + caption + u"\"?";
    const std::u16string question = u"Are you sure you want to " + verb + what;
    const int answer = KyTaskDialogMBW(&context.frame.mainWindow(), question.c_str(),
                                       redo ? u"Quillmark: Redo?" : u"Quillmark: Undo?", MB_YESNO | MB_ICONQUESTION,
                                       redo ? u"Redo the major change or tool?" : u"Undo the last major change or tool?");
    if (answer != IDYES) return;
    // Nothing of this version is left to undo in the control: no edit of the user's would be lost,
    // and the one question has been answered.
    swapMajorChange(redo, true);
}

void KyEditUndo::EditUndoLastMajorChangeClick()
{
    swapMajorChange(false, false);
}

void KyEditUndo::EditRedoLastMajorChangeClick()
{
    swapMajorChange(true, false);
}

int KyEditUndo::replaceInList(fileinfoclass* current, fileinfoclass* snapshot, const char16_t* function)
{
    PointerArrayManagerT<fileinfoclass>* list = current->openList;
    long long index = -1;
    for (size_t i = 0; list && i < list->size() && index < 0; ++i)
        if (list->at(i) == current) index = static_cast<long long>(i);
    if (index < 0) return QXEError(-1, function, u"could not get ficindex");
    if (static_cast<size_t>(index) >= list->allocated) return QXEError(-2, function, u"ficptr->filearray->setPointer() failed");
    // The slot changes hands; the list must not free the current record, which lives on as the
    // snapshot's snapshot.
    list->items[index] = snapshot;
    return 0;
}

void KyEditUndo::swapMajorChange(bool redo, bool confirmed)
{
    if (context.frame.shuttingDown()) return;
    fileinfoclass* current = context.tabs.getActiveFileInfoClassPtr();
    fileinfoclass* snapshot = current ? (redo ? current->majorRedo : current->majorUndo) : nullptr;
    if (!snapshot) return;
    const char16_t* function = redo ? RedoFunction : UndoFunction;
    // Changes to lose are the user's edits since this version came in, which its control can
    // undo; a tool's output is unsaved without any.
    if (!confirmed && current->editDoc && current->editDoc->canUndo()) {
        KyTDInfo info;
        info.setFooterWarning(redo ? u"You will lose your changes if you redo." : u"You will lose your changes if you undo.", 0);
        const int answer = KyTaskDialogMBW(
            &context.frame.mainWindow(),
            redo ? u"You will lose your changes if you redo. Do you still want to redo?"
                 : u"You will lose your changes if you undo. Do you still want to undo?",
            redo ? u"Quillmark: Redo?" : u"Quillmark: Undo?", MB_YESNO | MB_ICONWARNING,
            redo ? u"Redo and lose changes?" : u"Undo and lose changes?", &info);
        if (answer != IDYES) return;
    }
    PointerArrayManagerT<fileinfoclass>* list = current->openList;
    if (replaceInList(current, snapshot, function) < 0) return;
    // The current record becomes the snapshot's way back; the list and the caption move along.
    if (redo)
        snapshot->setMajorUndo(current);
    else
        snapshot->setMajorRedo(current);
    snapshot->setSaved(false);

    KyMainWindowTabs* window = KyGetMainWindowTabs();
    PointerArrayManagerT<tabinfoclass>* tabs = window ? window->tabRecords() : nullptr;
    if (tabinfoclass::updateForFileInfoChange(tabs, snapshot, current, list,
                                              tabinfoclass::ChangeOpenRows | tabinfoclass::ChangeNoSelect) < 0)
        QXEError(-3, function, u"tabinfoclass::UpdateForFileInfoChange() failed");
    context.tabs.selectTabWithIndex(nullptr, -1, 0, nullptr);
    fileinfoclass::updateOpenDocuments(snapshot, fileinfoclass::OpenRowsRefresh | fileinfoclass::OpenRowsSort);
    snapshot->update();
    snapshot->updateResults(fileinfoclass::ResultsForce);
    // The status bar counts the messages of the version now shown, as its list does.
    context.frame.updateStatusBarText();
    // The swapped-in version is unsaved: the status bar says so as its tab does.
    if (context.features.file) context.features.file->setActiveFileChanged();
}

void KyEditUndo::Edit1Popup(QMenu*)
{
    if (context.frame.shuttingDown()) return;
    KyActionRegistry& actions = context.parts.actions;
    fileinfoclass* current = nullptr;
    if (!context.tabs.getCurrentTabControl())
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
    else
        current = context.tabs.getActiveFileInfoClassPtr();
    const struct {
        const char16_t* item;
        fileinfoclass* snapshot;
        const char16_t* verb;
        const char16_t* unnamed;
    } majorItems[] = {
        {u"EditUndoLastMajorChange", current ? current->majorUndo : nullptr, u"Undo ", u"Undo Major Change Or Tool"},
        {u"EditRedoLastMajorChange", current ? current->majorRedo : nullptr, u"Redo ", u"Redo Major Change Or Tool"},
    };
    for (const auto& major : majorItems) {
        QAction* action = actions.find(major.item);
        if (!action) continue;
        action->setEnabled(major.snapshot != nullptr);
        const std::u16string caption = major.snapshot ? text(major.snapshot->undoCaption) : std::u16string();
        action->setText(QString::fromStdU16String(caption.empty() ? major.unnamed : major.verb + caption));
    }

    QWidget* focus = focusedInWindow(context.frame.mainWindow());
    if (!focus) return;
    KyEditView* active = context.parts.activeEdit;
    auto* focusedView = dynamic_cast<KyEditView*>(KyEditControlOf(focus));
    fileinfoclass* shown = context.tabs.getActiveFileInfoClassPtr();
    const bool hasText = shown && shown->editDoc && shown->editDoc->length() > 0;
    if (QAction* fold = actions.find(u"FoldSubmenu")) fold->setEnabled(hasText && (!focusedView || focusedView == active));
    if (QAction* selection = actions.find(u"EditSelection")) selection->setEnabled(active && active->hasSelection());
}
