// The Edit commands.
#include "prgclass.h"

#include "KyFormCommands.h"
#include "KyEditFeature.h"

#include <QMainWindow>

std::function<void()> KyEditFeature::editorCommand(EditorCommand command)
{
    return [this, command] {
        if (context.frame.shuttingDown() || !prg->runtime.startupComplete) return;
        KyEditView* focused = context.frame.focusedEditView();
        KyEditView* view = focused ? focused : context.parts.activeEdit;
        if (view) view->executeCommand(command);
    };
}

void KyEditFeature::registerCommands(KyFormCommands& commands)
{
    const std::function<void()> later;   // the command's work is not part of the window yet
    commands.add({
        {u"EditUndo", u"&Undo", "Ctrl+Z", editorCommand(sedUndo)},
        {u"EditRedo", u"&Redo", "Ctrl+Y", editorCommand(sedRedo)},
        {u"EditCut", u"Cu&t (Ctrl+X)", "", editorCommand(sedCut)},
        {u"EditCopy", u"&Copy (Ctrl+C)", "", editorCommand(sedCopy)},
        {u"EditPaste", u"&Paste (Ctrl+V)", "", editorCommand(sedPaste)},
        {u"EditSelectAll", u"Se&lect All", "Ctrl+A", editorCommand(sedSelectAll)},
        {u"HiddenUnindent2Item", u"Hiddent Unindent 2", "Shift+Tab", editorCommand(sedUnIndent)},
        {u"EditUndoBtn", u"Undo", "", editorCommand(sedUndo)},
        {u"EditRedoBtn", u"Redo", "", editorCommand(sedRedo)},
        {u"EditCutBtn", u"Cut", "", editorCommand(sedCut)},
        {u"EditCopyBtn", u"Copy", "", editorCommand(sedCopy)},
        {u"EditPasteBtn", u"Paste", "", editorCommand(sedPaste)},
        {u"IndentBtn", u"Indent Block", "", editorCommand(sedIndent)},
        {u"UnindentBtn", u"Unindent Block", "", editorCommand(sedUnIndent)},
        {u"EditorPopupCut", u"Cut", "", editorCommand(sedCut)},
        {u"EditorPopupCopy", u"Copy", "", editorCommand(sedCopy)},
        {u"EditorPopupSelection", u"Selection", "", later},
    });
    commands.place("Edit1", 10, {u"EditUndo", u"EditRedo", u"EditCut", u"EditCopy", u"EditPaste", u"EditSelectAll"});
    commands.place("MainToolbarSPX", 10, {u"EditUndoBtn", u"EditRedoBtn", u"EditCutBtn", u"EditCopyBtn", u"EditPasteBtn"});
    commands.place("EditorToolbarSPX", 20, {u"IndentBtn", u"UnindentBtn"});
    commands.place("EditorPopupMenu", 10, {u"EditorPopupCut", u"EditorPopupCopy", u"EditorPopupSelection"});
    // A hidden item exists for its key.
    commands.mainWindow().addAction(commands.find(u"HiddenUnindent2Item"));
}
