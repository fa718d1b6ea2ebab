// The main window's commands: the actions of the menus, toolbars and popup menus, made from one
// table of the action registry, and the routing of their keys. Commands whose work comes with later
// parts of the window do nothing yet; the editing commands act on the focused pane view (else the
// active pane's).
#include "KyException.h"
#include "prgclass.h"

#include "KyEditView.h"

#include "KyEditorPane.h"
#include "TQMVQEForm.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QToolBar>

#include <string>

namespace {

// The key of a key event as a shortcut names it: Shift+Tab arrives as Shift+Backtab.
QKeySequence keyOf(const QKeyEvent* event)
{
    int key = event->key();
    Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

// Typed text and lone modifiers are never a command's key.
bool canBeCommandKey(const QKeyEvent* event)
{
    const int key = event->key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return modifiers != Qt::NoModifier || key >= Qt::Key_Escape;
}

// The keys of the window's commands reach them from every widget of the window, the edit views
// included, whose key map would otherwise take some of them (Ctrl+Tab) and type others (Alt+1); a
// command's key whose command is disabled types nothing either, nor does any Alt+character.
// A command's key also wins over a menu title's Alt+letter (Close Complete's Alt+W over "Vie&w"):
// Qt calls the two ambiguous and runs neither, so whichever of them hears the key runs the command.
class KyCommandKeys : public QObject {
public:
    explicit KyCommandKeys(QMainWindow* window) : QObject(window), window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut: {
            auto* shortcut = static_cast<QShortcutEvent*>(event);
            if (!shortcut->isAmbiguous() || !isOwn(watched)) return false;
            QAction* command = commandKey(shortcut->key());
            if (command) command->trigger();
            return command != nullptr;
        }
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!watched->isWidgetType() || !canBeCommandKey(key) || !inWindow(static_cast<QWidget*>(watched)))
                return false;
            bool any = false;
            QAction* command = commandKey(keyOf(key), &any);
            if (!any) {
                // Alt with a character is a key for menus and commands, never text (AltGr is no Alt).
                if (event->type() != QEvent::KeyPress || !typesWithAlt(key)) return false;
                key->accept();
                return true;
            }
            if (event->type() == QEvent::ShortcutOverride) {
                // Not the widget's while its command can run: the window's shortcuts get the key.
                if (!command) return false;
                key->ignore();
                return true;
            }
            // A key press of a command's key is one no shortcut took: the widget took it (its
            // command runs all the same), or the command is disabled (the widget may act on the key,
            // as an edit view undoes on Ctrl+Z, but never types it).
            if (command) {
                command->trigger();
            } else if (!typesText(key)) {
                return false;
            }
            key->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // The enabled command of a key, or null; any says whether the key is a command's at all.
    QAction* commandKey(const QKeySequence& sequence, bool* any = nullptr) const
    {
        QAction* command = nullptr;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (!action->shortcuts().contains(sequence)) continue;
            if (any) *any = true;
            if (!command && action->isEnabled()) command = action;
        }
        return command;
    }
    // A key that a widget would type (a Ctrl key never is text).
    static bool typesText(const QKeyEvent* key)
    {
        return !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !key->text().isEmpty()
               && key->text().at(0).isPrint();
    }
    static bool typesWithAlt(const QKeyEvent* key)
    {
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        return modifiers == Qt::AltModifier && !key->text().isEmpty() && key->text().at(0).isPrint();
    }
    // The window's menu bar or one of its actions.
    bool isOwn(const QObject* object) const
    {
        if (object != window->menuBar() && !qobject_cast<const QAction*>(object))
            return false;
        for (const QObject* o = object; o; o = o->parent())
            if (o == window) return true;
        return false;
    }
    // A widget of the window or of one of its floating docks.
    bool inWindow(const QWidget* widget) const
    {
        const QWidget* top = widget->window();
        if (const auto* dock = qobject_cast<const QDockWidget*>(top); dock && dock->parentWidget())
            top = dock->parentWidget()->window();
        return top == window;
    }

    QMainWindow* window;
};

}  // namespace

void TQMVQEForm::buildActions()
{
    // Guard 2: a command does nothing before the window is ready.
    auto edit = [this](EditorCommand command) {
        return [this, command] {
            if (isShuttingDown() || !prg->runtime.startupComplete) return;
            KyEditView* focused = focusedEditView();
            KyEditView* view = focused ? focused : activeEdit;
            if (view) view->executeCommand(command);
        };
    };
    const std::function<void()> later;   // the command's work is not part of the window yet
    auto item = [this](const char16_t* name) { return actions.find(name); };
    const std::vector<KyActionRegistry::Row> rows{
        // File
        {u"FileNew", u"&New", "Ctrl+N", [this] { FileNewClick(actions.find(u"FileNew")); }},
        {u"FileReload", u"&Reload", "Ctrl+Shift+R", later},
        // File: saving
        {u"FileSave", u"&Save", "Ctrl+S", [this] { FileSaveClick(actions.find(u"FileSave")); }},
        {u"FileSaveAs", u"Save &As...", "Ctrl+Shift+S", [this] { FileSaveAsClick(); }},
        {u"FileSaveCopy", u"Save Cop&y/Backup...", "", [this] { FileSaveCopyClick(); }},
        {u"FileSaveWithEncoding", u"Save with Encoding...", "",
         [this] { FileSaveClick(actions.find(u"FileSaveWithEncoding")); }},
        {u"FileSaveAll", u"Sa&ve All", "", [this] { FileSaveAllClick(); }},
        {u"FileSaveBtn", u"Save", "", [this] { FileSaveClick(actions.find(u"FileSaveBtn")); }},
        {u"FileSaveAllBtn", u"Save All", "", [this] { FileSaveAllClick(); }},
        {u"FileClose", u"&Close", "Ctrl+W", [this] { FileCloseClick(); }},
        {u"FileCloseComplete", u"Close Co&mplete", "Alt+W", [this] { FileCloseCompleteClick(); }},
        {u"FileCloseAll", u"C&lose All", "Ctrl+Shift+W", [this] { FileCloseAllClick(); }},
        {u"FilePrint", u"&Print...", "Ctrl+P", later},
        {u"FileExit", u"E&xit", "Alt+F4", [this] { FileExitClick(); }},
        // Edit
        {u"EditUndo", u"&Undo", "Ctrl+Z", edit(sedUndo)},
        {u"EditRedo", u"&Redo", "Ctrl+Y", edit(sedRedo)},
        {u"EditCut", u"Cu&t (Ctrl+X)", "", edit(sedCut)},
        {u"EditCopy", u"&Copy (Ctrl+C)", "", edit(sedCopy)},
        {u"EditPaste", u"&Paste (Ctrl+V)", "", edit(sedPaste)},
        {u"EditSelectAll", u"Se&lect All", "Ctrl+A", edit(sedSelectAll)},
        // Search
        {u"SearchFind", u"&Find...", "Ctrl+F", later},
        {u"SearchFindNext", u"&Next", "F3", later},
        {u"SearchReplace", u"&Replace...", "Ctrl+H", later},
        {u"SearchFindMatchingTag", u"Find &Matching Tag", "Ctrl+M", later},
        // View, Tags
        {u"ViewExternalViewer", u"View with Browser/Extern&al Viewer", "Alt+F8", later},
        // View: message navigation (results/TQMVQEFormNavigation.cpp)
        {u"ViewNextMessage", u"&Next Message", "Alt+Down",
         [this] { ViewNextMessageClick(actions.find(u"ViewNextMessage")); }},
        {u"ViewPreviousMessage", u"Previ&ous Message", "Alt+Up",
         [this] { ViewPreviousMessageClick(actions.find(u"ViewPreviousMessage")); }},
        {u"ViewNextResultsPage", u"Next Results Window Tab", "Alt+Right", [this] { ViewNextResultsPageClick(); }},
        {u"ViewPreviousResultsPage", u"Previous Results Window Tab", "Alt+Left",
         [this] { ViewPreviousResultsPageClick(); }},
        {u"ViewPreviousDocument", u"&Previous Document", "Ctrl+Shift+Tab",
         [this] { ViewPreviousDocumentClick(actions.find(u"ViewPreviousDocument")); }},
        {u"ViewNextDocument", u"Ne&xt Document", "Ctrl+Tab",
         [this] { ViewNextDocumentClick(actions.find(u"ViewNextDocument")); }},
        {u"ViewFirstDocument", u"Fi&rst Document", "", [this] { ViewFirstDocumentClick(actions.find(u"ViewFirstDocument")); }},
        {u"ViewLastDocument", u"&Last Document", "", [this] { LastTabBtnClick(actions.find(u"ViewLastDocument")); }},
        {u"TagsMenu", u"T&ags", "", later},
        {u"HiddenUnindent2Item", u"Hiddent Unindent 2", "Shift+Tab", edit(sedUnIndent)},
        // Validate commands and the results window (results/)
        {u"validateCurrentItem", u"Validate &Current Document", "F6",
         [this] { ToolsValidateClick(actions.find(u"validateCurrentItem")); }},
        {u"ToolsValidateAll", u"Validate &All Open Documents", "Alt+F6",
         [this] { ToolsValidateAllClick(actions.find(u"ToolsValidateAll")); }},
        {u"validateWithBatchItem", u"Validate with Batch &Wizard", "Shift+F2",
         [this] { ToolsValidateWithBatchWizardClick(actions.find(u"validateWithBatchItem")); }},
        {u"validateAllWithBatchItem", u"Validate All with Batch Wi&zard", "Alt+F2",
         [this] { ToolsValidateAllWithBatchWizardClick(actions.find(u"validateAllWithBatchItem")); }},
        {u"ToolsBatchWizard", u"&Batch Wizard", "F2",
         [this] { ToolsBatchWizardClick(actions.find(u"ToolsBatchWizard")); }},
        {u"RevalidateLastDocument1", u"&Revalidate Last Document", "F12",
         [this] { RevalidateLastDocument1Click(actions.find(u"RevalidateLastDocument1")); }},
        {u"ViewResults", u"Re&sults", "F9", [this] { ViewWindowsResultsClick(); }},
        {u"ViewFocusResultsWindow", u"Results (w/&Keyboard Focus)", "Shift+F9",
         [this] { ViewFocusResultsWindowClick(); }},
        {u"ViewMessage", u"&Message", "", [this] { ViewMessageClick(); }},
        {u"ViewResultsPagesWarnings", u"&Warnings", "", [this] { ViewResultsPagesWarningsClick(); }},
        {u"ViewResultsPagesLine", u"&Line", "", [this] { ViewResultsPagesClick(u"ViewResultsPagesLine"); }},
        {u"ViewResultsPagesGrouped", u"&Grouped", "", [this] { ViewResultsPagesClick(u"ViewResultsPagesGrouped"); }},
        {u"ViewResultsPagesAccessibility", u"&Accessibility", "",
         [this] { ViewResultsPagesClick(u"ViewResultsPagesAccessibility"); }},
        {u"ViewResultsPagesStyles", u"C&SS", "", [this] { ViewResultsPagesClick(u"ViewResultsPagesStyles"); }},
        {u"ViewResultsPagesLinks", u"Li&nks", "", [this] { ViewResultsPagesClick(u"ViewResultsPagesLinks"); }},
        {u"ViewResultsPagesStructure", u"St&ructure", "",
         [this] { ViewResultsPagesClick(u"ViewResultsPagesStructure"); }},
        {u"ViewResultsPagesScratch", u"S&cratch", "", [this] { ViewResultsPagesClick(u"ViewResultsPagesScratch"); }},
        {u"ViewResultsTabsAll", u"All &Tabs", "", [this] { ViewResultsTabsAllClick(); }},
        {u"ResultsTabPopupHideResultsWindow", u"&Hide Results Window", "",
         [this] { ResultsTabPopupHideResultsWindowClick(); }},
        {u"ResultsPopupOptionsAlwaysShowMsgWindow", u"Always Show Message Window (Lock)", "",
         [this] { ResultsPopupOptionsAlwaysShowMsgWindowClick(); }},
        {u"ValidateDisplayResultsMessage", u"&Display 'Validate All' Results Message", "",
         [this] { ToolsValidateShowValidateAllMessageClick(); }},
        // Toolbar buttons
        {u"FileNewBtn", u"New", "", [this] { FileNewClick(actions.find(u"FileNewBtn")); }},
        {u"FilePrintBtn", u"&Print...", "", later},
        {u"EditUndoBtn", u"Undo", "", edit(sedUndo)},
        {u"EditRedoBtn", u"Redo", "", edit(sedRedo)},
        {u"EditCutBtn", u"Cut", "", edit(sedCut)},
        {u"EditCopyBtn", u"Copy", "", edit(sedCopy)},
        {u"EditPasteBtn", u"Paste", "", edit(sedPaste)},
        {u"SearchFindBtn", u"Find", "", later},
        {u"SearchReplaceBtn", u"Replace", "", later},
        {u"ValidateBigBtn", u"Validate", "", later},
        {u"TidyBtn", u"Pretty Print and Fix", "", later},
        {u"SpellCheckBtnItem", u"Spell Check...", "", later},
        {u"ViewExternalBtn", u"View with Browser/External Viewer (Alt+F8)", "", later},
        {u"ValidateBtn", u"Validate Document/Check Syntax (F6)", "", later},
        {u"IndentBtn", u"Indent Block", "", edit(sedIndent)},
        {u"UnindentBtn", u"Unindent Block", "", edit(sedUnIndent)},
        {u"SpellCheckSmallBtn", u"Spell Check (F7)", "", later},
        {u"WBStopBtn", u"Stop", "", later},
        {u"FirstTabBtn", u"First Document", "", [this] { ViewFirstDocumentClick(actions.find(u"FirstTabBtn")); }},
        {u"LastTabBtn", u"Last Document", "", [this] { LastTabBtnClick(actions.find(u"LastTabBtn")); }},
        // Popup menus (their keys are the menu items')
        {u"EditorPopupCut", u"Cut", "", edit(sedCut)},
        {u"EditorPopupCopy", u"Copy", "", edit(sedCopy)},
        {u"EditorPopupSelection", u"Selection", "", later},
        {u"EditorPopupReload", u"&Reload", "", later},
        {u"ResultsPopupValidateHTML", u"&Validate", "", later},
    };
    std::u16string error;
    // The table is fixed: a repeated name or key is a fault of this file, caught by the tests.
    if (!actions.add(rows, &error)) throw Exception(u"The main window's commands: " + error);

    auto menu = [this, &item](const char* name, const char* caption, std::initializer_list<const char16_t*> items) {
        QMenu* m = menuBar()->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        for (const char16_t* i : items) m->addAction(item(i));
        return m;
    };
    QMenu* fileMenu = menu("MainFileSubmenu", "&File",
                           {u"FileNew", u"FileReload", u"FileSave", u"FileSaveAs", u"FileSaveCopy",
                            u"FileSaveWithEncoding", u"FileSaveAll", u"FileClose", u"FileCloseComplete",
                            u"FileCloseAll", u"FilePrint"});
    fileMenu->addSeparator();
    fileMenu->addAction(item(u"FileExit"));
    menu("Edit1", "&Edit", {u"EditUndo", u"EditRedo", u"EditCut", u"EditCopy", u"EditPaste", u"EditSelectAll"});
    menu("Search1", "&Search", {u"SearchFind", u"SearchFindNext", u"SearchReplace", u"SearchFindMatchingTag"});
    QMenu* viewMenu = menu("MainViewSubmenu", "Vie&w", {u"ViewExternalViewer", u"ViewPreviousDocument",
                                                         u"ViewNextDocument", u"ViewFirstDocument", u"ViewLastDocument"});
    viewMenu->addSeparator();
    for (const char16_t* i :
         {u"ViewNextMessage", u"ViewPreviousMessage", u"ViewNextResultsPage", u"ViewPreviousResultsPage"})
        viewMenu->addAction(item(i));
    auto* tags = new QMenu(this);
    tags->setObjectName(QStringLiteral("TagsMenuItems"));
    item(u"TagsMenu")->setMenu(tags);
    menuBar()->addAction(item(u"TagsMenu"));

    for (const char16_t* i : {u"FileNewBtn", u"FileSaveBtn", u"FileSaveAllBtn", u"FilePrintBtn"})
        FileToolbarSPX->addAction(item(i));
    for (const char16_t* i : {u"EditUndoBtn", u"EditRedoBtn", u"EditCutBtn", u"EditCopyBtn", u"EditPasteBtn",
                              u"SearchFindBtn", u"SearchReplaceBtn", u"ValidateBigBtn", u"TidyBtn",
                              u"SpellCheckBtnItem", u"ViewExternalBtn"})
        MainToolbarSPX->addAction(item(i));
    for (const char16_t* i : {u"ValidateBtn", u"IndentBtn", u"UnindentBtn", u"SpellCheckSmallBtn"})
        EditorToolbarSPX->addAction(item(i));
    for (const char16_t* i : {u"ViewPreviousMessage", u"ViewNextMessage"})
        EditorToolbarSPX->addAction(item(i));
    // FirstTabBtn and LastTabBtn are hidden buttons: their actions keep command and state, on no bar
    // (a hidden action could not be enabled).

    auto* editorPopup = new QMenu(this);
    editorPopup->setObjectName(QStringLiteral("EditorPopupMenu"));
    for (const char16_t* i : {u"EditorPopupCut", u"EditorPopupCopy", u"EditorPopupSelection", u"EditorPopupReload"})
        editorPopup->addAction(item(i));
    auto* resultsPopup = new QMenu(this);
    resultsPopup->setObjectName(QStringLiteral("ResultsPopupMenu"));
    resultsPopup->addAction(item(u"ResultsPopupValidateHTML"));
    // A hidden item exists for its key.
    addAction(item(u"HiddenUnindent2Item"));
    buildResultsCommands();

    // It hears the key events of every widget and the shortcuts of every action, also of those made
    // later (the results sheets, the mode items).
    qApp->installEventFilter(new KyCommandKeys(this));
}
