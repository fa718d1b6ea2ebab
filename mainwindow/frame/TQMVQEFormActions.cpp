// The main window's commands: the actions of the menus, toolbars and popup menus, made from one
// table of the action registry. Commands whose work comes with later parts of the window do
// nothing yet; the editing commands act on the focused pane view (else the active pane's).
#include "KyException.h"
#include "prgclass.h"

#include "KyEditView.h"

#include "KyEditorPane.h"
#include "TQMVQEForm.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <string>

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
    const std::vector<KyActionRegistry::Row> rows{
        // File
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
        {u"TagsMenu", u"T&ags", "", later},
        {u"HiddenUnindent2Item", u"Hiddent Unindent 2", "Shift+Tab", edit(sedUnIndent)},
        // Toolbar buttons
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

    auto item = [this](const char16_t* name) { return actions.find(name); };
    auto menu = [this, &item](const char* name, const char* caption, std::initializer_list<const char16_t*> items) {
        QMenu* m = menuBar()->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        for (const char16_t* i : items) m->addAction(item(i));
        return m;
    };
    menu("MainFileSubmenu", "&File",
         {u"FileReload", u"FileSave", u"FileSaveAs", u"FileSaveCopy", u"FileSaveWithEncoding", u"FileSaveAll",
          u"FilePrint"})
        ->addSeparator();
    menuBar()->findChild<QMenu*>(QStringLiteral("MainFileSubmenu"))->addAction(item(u"FileExit"));
    menu("Edit1", "&Edit", {u"EditUndo", u"EditRedo", u"EditCut", u"EditCopy", u"EditPaste", u"EditSelectAll"});
    menu("Search1", "&Search", {u"SearchFind", u"SearchFindNext", u"SearchReplace", u"SearchFindMatchingTag"});
    menu("MainViewSubmenu", "Vie&w", {u"ViewExternalViewer"});
    auto* tags = new QMenu(this);
    tags->setObjectName(QStringLiteral("TagsMenuItems"));
    item(u"TagsMenu")->setMenu(tags);
    menuBar()->addAction(item(u"TagsMenu"));

    for (const char16_t* i : {u"FileSaveBtn", u"FileSaveAllBtn", u"FilePrintBtn"}) FileToolbarSPX->addAction(item(i));
    for (const char16_t* i : {u"EditUndoBtn", u"EditRedoBtn", u"EditCutBtn", u"EditCopyBtn", u"EditPasteBtn",
                              u"SearchFindBtn", u"SearchReplaceBtn", u"ValidateBigBtn", u"TidyBtn",
                              u"SpellCheckBtnItem", u"ViewExternalBtn"})
        MainToolbarSPX->addAction(item(i));
    for (const char16_t* i : {u"ValidateBtn", u"IndentBtn", u"UnindentBtn", u"SpellCheckSmallBtn"})
        EditorToolbarSPX->addAction(item(i));

    auto* editorPopup = new QMenu(this);
    editorPopup->setObjectName(QStringLiteral("EditorPopupMenu"));
    for (const char16_t* i : {u"EditorPopupCut", u"EditorPopupCopy", u"EditorPopupSelection", u"EditorPopupReload"})
        editorPopup->addAction(item(i));
    auto* resultsPopup = new QMenu(this);
    resultsPopup->setObjectName(QStringLiteral("ResultsPopupMenu"));
    resultsPopup->addAction(item(u"ResultsPopupValidateHTML"));
    // A hidden item exists for its key.
    addAction(item(u"HiddenUnindent2Item"));
}
