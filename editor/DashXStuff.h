// Removing the file associations this program added for the user, the "-x" command's work. On
// Linux an association is a desktop entry of ours in $XDG_DATA_HOME/applications (its Exec line
// opening or validating the file) and its lines in the user's mimeapps.list files
// ($XDG_CONFIG_HOME/mimeapps.list and the older $XDG_DATA_HOME/applications/mimeapps.list).
// Only those are touched: nothing system-wide, and no other program's entries. A list file that
// changes is written to a temporary file and renamed over the old one.
//
// (The browser's view-source editor the program could become elsewhere has no counterpart on
// Linux.) User-interface thread only.
#pragma once

#include <string>

class QWidget;

namespace DashXStuff {

// The desktop entries of ours: the edit verb, then the validate verb.
constexpr const char16_t* EditEntry = u"brightfold-quillmark-edit.desktop";
constexpr const char16_t* ValidateEntry = u"brightfold-quillmark-validate.desktop";

// Removes our entries from the text of a mimeapps.list: each "type=a;b;" line loses our ids, and a
// line left without ids goes. changed tells whether anything was removed.
std::string removeEntriesFromMimeApps(const std::string& text, bool& changed);

// Deletes our desktop entries and their mimeapps.list lines. True when both entries existed and
// every removal succeeded (an entry already gone reports "Not all associations removed."). With
// showResult, the outcome is shown in a box owned by window.
bool deleteAssociationsFromRegistry(QWidget* window, bool showResult);

}  // namespace DashXStuff
