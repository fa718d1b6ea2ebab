// Server pages (PHP, and the server blocks of ASP and JSP pages): their blocks are server code, not
// markup, and the markup around them is checked as if each block were text; with the PHP group on,
// a PHP page's code is checked by `php -l`.
#pragma once

#include "QxeRecords.h"
#include "QxeSourceText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qxe {

enum class ServerPage { None, Php, Blocks };

// What a page of that file name is: PHP by its extension (.php, .phtml ...), server blocks of ASP
// and JSP pages, or neither (a page from an http or https address is what its server made of it).
ServerPage serverPageOf(std::u16string_view name);

// `utf8` of the same length, each server block as text (letters where an element's text or an
// attribute's value stands, blanks elsewhere), its line breaks kept.
std::string serverBlocksAsText(std::string_view utf8, ServerPage kind);

// The syntax errors `php -l` finds in the page's code, as messages at their lines, added to r's in
// line order. Without a php program, says so once in the process and marks the result
// (QXEResultPhpSyntax).
void checkPhpSyntax(const Settings& s, int32_t mode, std::string_view code, Result& r);

}  // namespace qxe
