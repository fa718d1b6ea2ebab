// The File commands: their rows in the File menu, the file toolbar and the editor's popup menu, and
// File > New.
#include "prgclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"

void KyFileFeature::registerCommands(KyFormCommands& commands)
{
    const std::function<void()> later;   // the command's work is not part of the window yet
    KyActionRegistry& actions = context.parts.actions;
    commands.add({
        {u"FileNew", u"&New", "Ctrl+N", [this, &actions] { FileNewClick(actions.find(u"FileNew")); }},
        {u"FileReload", u"&Reload", "Ctrl+Shift+R", later},
        {u"FileSave", u"&Save", "Ctrl+S", [this, &actions] { FileSaveClick(actions.find(u"FileSave")); }},
        {u"FileSaveAs", u"Save &As...", "Ctrl+Shift+S", [this] { FileSaveAsClick(); }},
        {u"FileSaveCopy", u"Save Cop&y/Backup...", "", [this] { FileSaveCopyClick(); }},
        {u"FileSaveWithEncoding", u"Save with Encoding...", "",
         [this, &actions] { FileSaveClick(actions.find(u"FileSaveWithEncoding")); }},
        {u"FileSaveAll", u"Sa&ve All", "", [this] { FileSaveAllClick(); }},
        {u"FileSaveBtn", u"Save", "", [this, &actions] { FileSaveClick(actions.find(u"FileSaveBtn")); }},
        {u"FileSaveAllBtn", u"Save All", "", [this] { FileSaveAllClick(); }},
        {u"FileClose", u"&Close", "Ctrl+W", [this] { FileCloseClick(); }},
        {u"FileCloseComplete", u"Close Co&mplete", "Alt+W", [this] { FileCloseCompleteClick(); }},
        {u"FileCloseAll", u"C&lose All", "Ctrl+Shift+W", [this] { FileCloseAllClick(); }},
        {u"FilePrint", u"&Print...", "Ctrl+P", later},
        {u"FileExit", u"E&xit", "Alt+F4", [this] { window.fileExitClick(); }},
        {u"FileNewBtn", u"New", "", [this, &actions] { FileNewClick(actions.find(u"FileNewBtn")); }},
        {u"FilePrintBtn", u"&Print...", "", later},
        {u"EditorPopupReload", u"&Reload", "", later},
    });
    commands.place("MainFileSubmenu", 10,
                   {u"FileNew", u"FileReload", u"FileSave", u"FileSaveAs", u"FileSaveCopy", u"FileSaveWithEncoding",
                    u"FileSaveAll", u"FileClose", u"FileCloseComplete", u"FileCloseAll", u"FilePrint",
                    KyFormCommands::Separator, u"FileExit"});
    commands.place("FileToolbarSPX", 10, {u"FileNewBtn", u"FileSaveBtn", u"FileSaveAllBtn", u"FilePrintBtn"});
    commands.place("EditorPopupMenu", 20, {u"EditorPopupReload"});
}

void KyFileFeature::FileNewClick(QObject* sender)
{
    (void)sender;
    if (isShuttingDown() || !prg->runtime.startupComplete) return;
    AddNewFileTabArgsClass request;
    request.codepage = -1;
    addNewFileTab(request);
}
