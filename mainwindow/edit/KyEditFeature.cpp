// The Edit commands.
#include "prgclass.h"

#include "KyFormCommands.h"
#include "KyEditFeature.h"

#include <QMainWindow>

#include <utility>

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
    for (const auto& [name, command] : {std::pair{u"EditUndoClick", sedUndo}, {u"EditRedoClick", sedRedo},
                                        {u"EditCutClick", sedCut}, {u"EditCopyClick", sedCopy},
                                        {u"EditPasteClick", sedPaste}, {u"EditSelectAllClick", sedSelectAll},
                                        {u"IndentBtnClick", sedIndent}, {u"UnindentBtnClick", sedUnIndent}})
        commands.handle(name, [run = editorCommand(command)](QAction*) { run(); });
    caret.registerCommands(commands);
}
