// What the main window's View and Options commands, the Editor Options dialog, the drop window and
// the outside programs read and change of the program object: its settings records, the style
// numbers, the editor's engine configuration and the settings writing. Without a program object
// the records are null and the answers are the defaults named beside each function.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

class interfaceclass;
class prgconfigclass;
class toolsclass;
class QWidget;

namespace KyOptionsSettings {

// The records (null without a program object).
interfaceclass* interfaceRecord();
prgconfigclass* configRecord();
toolsclass* toolSettings();
// The style in force (0 without a program object) and the one chosen for the next start (-1 none).
int styleInUse();
int styleChosen();
void setStyleChosen(int style);
// The editor's engine configuration, loaded when missing; negative when there is none.
int64_t editorConfiguration();
// The same for a caller that has the engine bound already (the link checker's hand-over), whether
// or not the program loaded the library itself.
int64_t boundEditorConfiguration();
// Stores every setting; false without a program object or when a value failed.
bool writeAll();
// Deletes the stored web passwords (kept user names stay); false when any deletion failed.
bool deleteStoredPasswords(QWidget* owner);
// The installation folder (empty without a program object).
const char16_t* installFolder();
// The file the next validation or tool run of an outside file works on (a dropped file).
void setOutsideFile(const std::u16string& path);

}  // namespace KyOptionsSettings
