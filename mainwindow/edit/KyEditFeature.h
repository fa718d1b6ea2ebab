// The Edit commands: undo and redo with the major-change fallback (KyEditUndo), the clipboard and
// select all (KyEditClipboard), in the Edit menu, the toolbars and the context menus, and block
// indenting, which acts on the focused pane view, else the active pane's. None does anything
// before the window is ready. The feature also sets up the window's edit views by their roles
// (KyInitializeEdit): the panes, the structure and message views, the progress log; views of
// other roles get the generic edit popup.
#pragma once

#include "KyCaretCommands.h"
#include "KyEditClipboard.h"
#include "KyEditLineCommands.h"
#include "KyEditUndo.h"
#include "KyEditView.h"
#include "KyFormContext.h"
#include "KyFormFeature.h"

#include <functional>
#include <set>

class KyEditFeature : public KyFormFeature {
public:
    explicit KyEditFeature(KyFormContext context) : lines(context), context(context), undo(context), clipboard(context) {}
    ~KyEditFeature() override;
    void registerCommands(KyFormCommands& commands) override;
    // Sets up the results window's views that exist and are not set up yet (some come later).
    void setUpResultsViews();
    KyEditLineCommands lines;   // the line and selection tools

private:
    KyFormContext context;
    KyCaretCommands caret{context};
    std::set<const KyEditView*> viewsSetUp;
    void setUp(KyEditView* view, unsigned int role);

public:
    KyEditUndo undo;
    KyEditClipboard clipboard;
};
