// What the main window's help commands, its dynamic help and its results popup read and change of
// the program object: the interface record, the editor's engine configuration, the run-time flags
// of the start, and what the program information shows. Without a program object the record is
// null and the answers are the defaults named beside each function. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

class interfaceclass;

namespace KyHelpSettings {

// The interface record (null without a program object).
interfaceclass* interfaceRecord();
// The editor's engine configuration, loaded when missing; negative when there is none.
int64_t editorConfiguration();
// Whether the engine library is loaded (false without a program object).
bool engineLoaded();
// The run-time flags of this start: quiet (no dialogs at start-up) and a first run after installation.
bool quietStart();
bool newInstall();
// The style in force (0: none).
int styleInUse();

// What the program information shows of the program object (empty without one).
struct ProgramFolders {
    std::u16string appData;
    std::u16string documentation;
    std::u16string install;
    std::u16string temporary;
    std::u16string messageWindowName;   // the default name when none is set
    std::u16string osVersion;
    std::u16string updateFile;          // the downloaded update waiting to be installed; empty: none
    std::u16string updateFolder;        // where automatic updates download to
};
ProgramFolders programFolders();

}  // namespace KyHelpSettings
