// What the editor's spell checking reads of the program object and hands to it: the Live Spelling
// option (interface Flags3 bit 0x80), the folders of the dictionaries and the user's word list, and
// the callbacks the engine is given when it is loaded. Without a program object (or its records)
// reads answer false or nothing and writes do nothing. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KySpellSettings {

bool liveSpellingOption();
void setLiveSpellingOption(bool on);
// The application-data folder + "/Dictionary", then the installation folder + "/Dictionary"
// unless it is the same folder, then the system's dictionary folders.
std::vector<std::u16string> dictionaryFolders();
// The user's word list, "UserWords.txt" in the application-data folder's "Dictionary" folder;
// empty without an application-data folder.
std::u16string userWordListPath();
// Has the engine given the spell-check callbacks when it is loaded.
void registerEngineCallbacks();

}  // namespace KySpellSettings
