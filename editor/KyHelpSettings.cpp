// The program object's settings of the main window's help, dynamic help and results popup.
#include "KyHelpSettings.h"

#include "UpdateCheckControl.h"
#include "prgclass.h"
#include "prgconfigclass.h"

namespace {

std::u16string text(const StrStore& value)
{
    // Copies by the stored length, so a NUL inside the text is kept, and the result owns its
    // characters instead of pointing into the program object.
    return std::u16string(value.c_str(), value.length);
}

}  // namespace

namespace KyHelpSettings {

interfaceclass* interfaceRecord()
{
    return prg ? prg->interfaceRecord : nullptr;
}

int64_t editorConfiguration()
{
    return prg ? prg->runtime.getEditorConfiguration() : -1;
}

bool engineLoaded()
{
    return prg && prg->runtime.isEngineLoaded();
}

bool quietStart()
{
    // The test of prg comes first, so the flags are not read without a program object and the
    // answer is then false.
    return prg && (prg->runtime.flags & volatileclass::FlagQuietStart);
}

bool newInstall()
{
    return prg && (prg->runtime.flags & volatileclass::FlagNewInstall);
}

int styleInUse()
{
    return prg ? prg->styleInUse : 0;
}

ProgramFolders programFolders()
{
    ProgramFolders folders;
    // Set before the early return, so the default name is there even without a program object.
    folders.messageWindowName = volatileclass::DefaultMessageWindowName;
    if (!prg) return folders;
    folders.appData = text(prg->appDataFolder);
    folders.documentation = text(prg->runtime.documentationFolder);
    folders.install = text(prg->installFolder);
    folders.temporary = text(prg->runtime.tempFolder);
    // A null pointer keeps the default name from above; a name that exists but is empty replaces
    // it.
    if (prg->runtime.messageWindowName) folders.messageWindowName = text(*prg->runtime.messageWindowName);
    StrStore version;
    prg->getOSVersion(version);
    folders.osVersion = text(version);
    if (prg->updateControl) folders.updateFile = text(prg->updateControl->updateFile);
    if (prg->configRecord) folders.updateFolder = text(prg->configRecord->autoUpdateFolder);
    return folders;
}

}  // namespace KyHelpSettings
