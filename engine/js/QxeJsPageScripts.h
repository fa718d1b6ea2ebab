// The scripts of a page's tree: the text of each script element whose type is JavaScript or
// "module" (other types, such as JSON or templates, are data: left alone; a classic script's src
// is kept for the names its file declares), each event handler attribute's value (on...), and
// the script of each javascript: URL in href, src, action and formaction, with where it begins in
// the page's text.
// Called for each element of the walk over the tree gumbo built from `text`.
#pragma once

#include "QxeConformance.h"

#include <string>
#include <string_view>
#include <vector>

struct GumboInternalNode;

namespace qxe {

void collectPageScripts(const GumboInternalNode& element, const std::string& name, std::string_view text,
                        std::vector<PageScript>& out);

}  // namespace qxe
