// The File commands bound to their items, and File > New.
#include "prgclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"

void KyFileFeature::registerCommands(KyFormCommands& commands)
{
    commands.handle(u"FileNewClick", [this](QAction* sender) { FileNewClick(sender); });
    commands.handle(u"FileSaveClick", [this](QAction* sender) { FileSaveClick(sender); });
    commands.handle(u"FileSaveAsClick", [this](QAction*) { FileSaveAsClick(); });
    commands.handle(u"FileSaveCopyClick", [this](QAction*) { FileSaveCopyClick(); });
    commands.handle(u"FileSaveAllClick", [this](QAction*) { FileSaveAllClick(); });
    commands.handle(u"FileCloseClick", [this](QAction*) { FileCloseClick(); });
    commands.handle(u"FileCloseCompleteClick", [this](QAction*) { FileCloseCompleteClick(); });
    commands.handle(u"FileCloseAllClick", [this](QAction*) { FileCloseAllClick(); });
    commands.handle(u"FileExitClick", [this](QAction*) { window.fileExitClick(); });
    commands.handle(u"FileOpenFromTheWebClick", [this](QAction*) { FileOpenFromTheWebClick(); });
}

void KyFileFeature::FileNewClick(QObject* sender)
{
    (void)sender;
    if (isShuttingDown() || !prg->runtime.startupComplete) return;
    AddNewFileTabArgsClass request;
    request.codepage = -1;
    addNewFileTab(request);
}
