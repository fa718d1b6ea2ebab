// The JSON blocks of a page's tree: script elements whose type is a JSON MIME type (JSON,
// JSON-LD ...), an import map or speculation rules. Called for each script element of the walk
// over the tree gumbo built from `text`.
#pragma once

#include "QxeConformance.h"

#include <string_view>
#include <vector>

struct GumboInternalNode;

namespace qxe {

// Whether a script's type attribute (null: none) makes its text JSON.
bool jsonScriptType(const char* type);
void collectJsonBlock(const GumboInternalNode& script, std::string_view text, std::vector<PageJsonBlock>& out);

}  // namespace qxe
