// What the main window's commands on the text under the caret read and change of the program
// object: the colour page's template and the message-line colours option. Without a program
// object (or its configuration record) the template is empty and the option stays off.
// User-interface thread only.
#pragma once

#include <string>

namespace KyCaretSettings {

// prgconfigclass::openColorURL: the colour page's address with "%color_hex%"; empty: the default.
std::u16string colorPageTemplate();
// Flips prgconfigclass::Flags40LineHighlighting in the editor's option word; the new state.
bool toggleLineHighlighting();

}  // namespace KyCaretSettings
