// The Edit commands: undo and redo, the clipboard, select all and block indenting, in the Edit
// menu, the toolbars and the editor's popup menu. Each acts on the focused pane view, else the
// active pane's, and does nothing before the window is ready.
#pragma once

#include "KyCaretCommands.h"
#include "KyEditView.h"
#include "KyFormContext.h"
#include "KyFormFeature.h"

#include <functional>

class KyEditFeature : public KyFormFeature {
public:
    explicit KyEditFeature(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;
    // The handler of an editor command.
    std::function<void()> editorCommand(EditorCommand command);

private:
    KyFormContext context;
    KyCaretCommands caret{context};
};
