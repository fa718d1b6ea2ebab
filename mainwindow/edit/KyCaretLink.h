// What the text around the caret says as a link or a colour page: the link run of a line, how far a
// picked link may be opened without asking, and the colour page's address. Pure functions of texts,
// without widgets or settings, so that every rule can be checked on its own; the editor commands
// (KyCaretCommands.h) fetch the caret's line and apply them. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace KyCaretLink {

// ASCII letters and digits, "%", "#" and the URL code points (KyURL::isURLcodepointAux) except the
// apostrophe, which quotes attribute values.
bool isLinkCharacter(char16_t c);

// Flags of getLinkInLine.
constexpr unsigned int KeepReferences = 0x1;   // character references stay as typed (CSS, plain text)

// The link around `column` of `line` (a column past the line's end: nothing): the run of link
// characters reaching left and right from the caret, without a "(", "url(" or an unquoted
// attribute's "name=" in front of an address. A run starting "//" gets "https:" in front;
// one starting with neither "//", "http:" nor "https:" comes back as it is. An address not followed
// by a quotation mark loses one final "." and then one final ")", the end of a sentence around it;
// its character references are then decoded unless KeepReferences.
std::u16string getLinkInLine(const std::u16string& line, int64_t column, unsigned int flags);
// Whether that run is an "http:" or "https:" address, or a "//" one that is an attribute's value
// (quoted, or right after "="): what the popups offer to copy and open.
bool isLinkAt(const std::u16string& line, int64_t column);

// How a picked link may be opened.
enum class Target {
    Web,     // "http:", "https:" or "mailto:" (any case): opens at once
    Local,   // "file:" or a path without a scheme: opens only after the user agreed, never as a program
    Other,   // any other scheme ("javascript:", "ftp:" ...): never opened
};
Target classify(const std::u16string& link);

// The template's placeholder and the default page's path and query (after the maker's web site).
inline constexpr const char16_t* ColorPlaceholder = u"%color_hex%";
inline constexpr const char16_t* DefaultColorPage = u"/color.php?c=%color_hex%";
// The colour page for a colour: the template (empty: the maker's colour page) with every
// placeholder replaced by the colour without its "#" (a colour's own hexadecimal form or the
// engine's value of a colour name; empty when there is none).
std::u16string colorPageAddress(const std::u16string& pageTemplate, const std::u16string& color);

}  // namespace KyCaretLink
