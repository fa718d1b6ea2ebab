// What the main window's Tools, insertion and print commands read and change of the program object:
// the editor's engine configuration, the file a conversion runs on, the default extension and the
// file-dialog filters, the print options word and the upper-case insertion option. Without a
// program object (or its records) reads answer the defaults below and writes do nothing.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

class StringArrayStore;

namespace KyToolsProgram {

// The editor's engine configuration handle (made on first use); -1 without a bound engine.
int64_t engineConfiguration();
// The file the last conversion ran on (toolsclass::lastToolFile).
std::u16string lastToolFile();
// Makes name the run-time state's outside file, the file a tool run with ToolOutsideFile works on.
void setToolFile(const std::u16string& name);
// The editor option DefaultFileExtension ("html").
std::u16string defaultFileExtension();
// The file dialogs' filter list of the interface record; null without one.
const StringArrayStore* fileFilters();
// The editor option word PrintFlags (0x0000FFFF by default).
uint32_t printFlags();
void setPrintFlags(uint32_t flags);

}  // namespace KyToolsProgram
