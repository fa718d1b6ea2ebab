// What the main window's find and replace read of the program object and hand to it: the option
// words their menu items toggle (the editor options' Flags40, the interface's Flags3 and Flags4),
// the find dialog's stored option values and the command queue. Without a program object (or its
// records) every read answers 0 or empty and every hand-over does nothing. User-interface thread
// only.
#pragma once

#include <cstdint>
#include <string>

namespace KySearchSettings {

// The option words by their settings names.
enum Word { EditorFlags40, InterfaceFlags3, InterfaceFlags4 };

bool isSet(Word word, uint32_t bit);
// Sets or clears the bit (on), or flips it (toggle).
void set(Word word, uint32_t bit, bool on);
void toggle(Word word, uint32_t bit);
// The value "EditorSearchDlgOptions": the find dialog's option values as a comma list.
std::u16string dialogOptions();
void setDialogOptions(const std::u16string& values);
// volatileclass::addCommand.
void queueCommand(const char16_t* command, unsigned int flags);

}  // namespace KySearchSettings
