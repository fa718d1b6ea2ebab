// What the integrated browser reads of the program object and hands to it: the interface record
// whose option words hold the browser's bits, the preview extensions and the page-source script
// file of the program configuration, the view-update and quiet-start flags, and the command queue.
// Without a program object (or its records) every read answers null, empty or false and the
// hand-over does nothing. User-interface thread only.
#pragma once

#include <string>

class interfaceclass;

namespace KyBrowserSettings {

interfaceclass* interfaceRecord();
// "BrowserPreviewExtensions"; the default list without a configuration.
std::u16string previewExtensions();
// "BrowserScriptGetSourceFile" (empty: the default script).
std::u16string sourceScriptFile();
bool viewUpdatesReady();
bool quietStart();
// volatileclass::addCommand.
void queueCommand(const char16_t* command, unsigned int flags);

}  // namespace KyBrowserSettings
