// The File commands bound to their items, and File > New.
#include "prgclass.h"

#include "fileinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyRecoveryWriter.h"
#include "KyFileWatch.h"
#include "KyFormCommands.h"
#include "KyOpenDocumentsWindow.h"
#include "KyShellPanels.h"

#include <QMenu>

// Sets up the File commands and holds the objects behind them: the file watch, the Open Documents
// window's commands and the shell panels. The constructor only builds these. registerCommands then
// ties each command name to a method, lets two of the helpers add their own commands, and starts
// the watch and file dropping. The static accessors give the feature's code its way to the
// program's records.
KyFileFeature::KyFileFeature(KyFormContext context, KyFileWindow& window)
    : context(context), window(window), watch(std::make_unique<KyFileWatch>(*this, context)),
      openDocs(std::make_unique<KyOpenDocumentsWindow>(*this, context)),
      shells(std::make_unique<KyShellPanels>(*this, context))
{
}

// Defined here because the header only forward-declares the classes its unique_ptr members own,
// and deleting them needs the full types.
KyFileFeature::~KyFileFeature() = default;

// Can be null even with a program object, when the record itself is not set, so callers test the
// result.
interfaceclass* KyFileFeature::ui()
{
    return prg ? prg->interfaceRecord : nullptr;
}

prgconfigclass* KyFileFeature::options()
{
    return prg ? prg->configRecord : nullptr;
}

// The run-time state is a part of the program object, so this is null only when that object is.
volatileclass* KyFileFeature::runtimeState()
{
    return prg ? &prg->runtime : nullptr;
}

void KyFileFeature::registerCommands(KyFormCommands& commands)
{
    // The parameter hides the member of the same name, hence this->. Only the address is kept, so
    // the command table must outlive its use here.
    this->commands = &commands;
    // The handlers capture this, so they must not be called once the feature is destroyed.
    commands.handle(u"FileNewClick", [this](QAction* sender) { FileNewClick(sender); });
    commands.handle(u"FileOpenClick", [this](QAction* sender) { FileOpenClick(sender); });
    commands.handle(u"FileReloadClick", [this](QAction*) { FileReloadClick(); });
    commands.handle(u"FileReloadAllClick", [this](QAction*) { FileReloadAllClick(); });
    commands.handle(u"FileSaveClick", [this](QAction* sender) { FileSaveClick(sender); });
    commands.handle(u"FileSaveAsClick", [this](QAction*) { FileSaveAsClick(); });
    commands.handle(u"FileSaveCopyClick", [this](QAction*) { FileSaveCopyClick(); });
    commands.handle(u"FileSaveAllClick", [this](QAction*) { FileSaveAllClick(); });
    commands.handle(u"FileCloseClick", [this](QAction*) { FileCloseClick(); });
    commands.handle(u"FileCloseCompleteClick", [this](QAction*) { FileCloseCompleteClick(); });
    commands.handle(u"FileCloseAllClick", [this](QAction*) { FileCloseAllClick(); });
    commands.handle(u"FileExitClick", [this](QAction*) { window.fileExitClick(); });
    commands.handle(u"FileOpenFromTheWebClick", [this](QAction*) { FileOpenFromTheWebClick(); });
    // The document is looked up when the command runs, not now, so it is the one active at that
    // moment.
    commands.handle(u"FileCopyPathToClipboardClick",
                    [this](QAction*) { CopyPathToClipboard(context.tabs.getActiveFileInfoClassPtr()); });
    commands.handle(u"FileOpenFileLocationClick",
                    [this](QAction*) { openFileLocation(context.tabs.getActiveFileInfoClassPtr()); });
    commands.handlePopup(u"MainFileSubmenuPopup", [this](QMenu*) { MainFileSubmenuPopup(); });
    commands.handlePopup(u"FileOpenFromRecentFolderPopup", [this](QMenu*) { updateOpenFromFolderMenu(); });
    commands.handlePopup(u"FileSaveAsToRecentFolderPopup", [this](QMenu*) { updateSaveAsToFolderMenu(); });
    // Built at its first opening, again after Refresh.
    commands.handlePopup(u"FileNewFromTemplatePopup", [this](QMenu*) { UpdateView_NewTemplates(); });
    openDocs->registerCommands(commands);
    shells->registerCommands(commands);
    watch->start();
    installDropTarget();
}

void KyFileFeature::FileNewClick(QObject* sender)
{
    (void)sender;
    // Ignored until start-up is complete, as the close commands are.
    if (isShuttingDown() || !runtimeState()->startupComplete) return;
    AddNewFileTabArgsClass request;
    // No name is set, which makes this an Untitled document, and -1 stands for no chosen code
    // page.
    request.codepage = -1;
    addNewFileTab(request);
}
