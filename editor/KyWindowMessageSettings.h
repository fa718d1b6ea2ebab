// What the main window's message handling (its form events, the side buttons and the clipboard
// watch) reads of the program object and hands to it: the editor's option word and watched start
// tags, the interface's first flag word, the command queue, the inserters and the remembered
// window placement. Without a program object (or its records) every read answers 0 or false and
// every hand-over does nothing. User-interface thread only.
#pragma once

#include <cstdint>

class StrStore;
class StrStoreEx;

namespace KyWindowMessageSettings {

// prgconfigclass::flags40, the editor's option word.
uint32_t editorOptions();
// interfaceclass::flags40.
uint32_t interfaceFlags40();
// prgconfigclass::isInClipboardWatchArray.
bool isClipboardWatchTag(const StrStore& tag);
// volatileclass::addCommand.
void queueCommand(const char16_t* command, unsigned int flags);
// volatileclass::updateInserters.
void updateInserters(unsigned int flags);
// The last normal placement of the main window, which shut-down stores when the window ends
// maximised or in full screen.
void rememberMainFormPlacement(const StrStoreEx& placement);

}  // namespace KyWindowMessageSettings
