// The Edit commands.
#include "KyFormCommands.h"
#include "KyEditFeature.h"
#include "KyEditNavigation.h"

#include "KyEditViewSetup.h"
#include "KyResultsViews.h"
#include "TResultsWindow.h"

#include <QMainWindow>
#include <QMenu>

#include <utility>

// Sets up the window's edit views by role and passes command registration on to the undo,
// clipboard, line, navigation and caret parts. registerCommands installs the KyEditRoleApplied
// hook before it sets up a view, so that the hook is there when roles are applied.
// setUpResultsViews may be called again as views appear. The destructor clears the hook, which
// holds a pointer to the generic popup.
KyEditFeature::~KyEditFeature()
{
    // The hook names this window's menus.
    KyEditRoleApplied = nullptr;
}

void KyEditFeature::setUp(KyEditView* view, unsigned int role)
{
    // The insert fails for a view already in the set, so each is initialized once. A null view is
    // not recorded, which leaves a later call free to set it up.
    if (view && viewsSetUp.insert(view).second) KyInitializeEdit(view, role);
}

void KyEditFeature::setUpResultsViews()
{
    if (!context.parts.resultsWindow) return;
    KyResultsViews& views = context.parts.resultsWindow->views;
    for (KyEditView* view : {views.structureEdit, views.structureEdit2, views.messageEdit}) setUp(view, EditRoleStructure);
    setUp(views.progressEdit, EditRoleProgressLog);
}

void KyEditFeature::registerCommands(KyFormCommands& commands)
{
    QMenu* generic = commands.menu(u"GenericEditPopup");
    // The frame gives the panes their own popup and events.
    KyEditRoleApplied = [generic](QWidget* control, unsigned int role) {
        if (role != EditRoleMain) KyFormCommands::attachContextMenu(control, generic);
    };
    for (KyEditView* pane : {context.parts.LMDEdit1, context.parts.LMDEdit2}) setUp(pane, EditRoleMain);
    setUpResultsViews();
    undo.registerCommands(commands);
    clipboard.registerCommands(commands);
    lines.registerCommands(commands);
    registerEditNavigation(commands, context);
    caret.registerCommands(commands);
}
