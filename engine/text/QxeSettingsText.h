// A text as a settings line's value holds it: backslashes, line ends and carriage returns escaped.
// Header-only, so that the dialogs' library, which writes the lines the engine reads and links
// nothing of the engine, escapes them as the engine's own settings writer does.
#pragma once

#include <string>
#include <string_view>

namespace qxe {

inline std::string settingsEscape(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace qxe
