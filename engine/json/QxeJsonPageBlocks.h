// The JSON blocks of a page's tree: script elements whose type is a JSON MIME type (JSON,
// JSON-LD ...), an import map or speculation rules. Called for each script element of the walk
// over the tree gumbo built from `text`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct GumboInternalNode;

namespace qxe {

// A JSON block of the page: a script element whose type is JSON, an import map or speculation
// rules; its text as written and the byte offset where it begins in the text parsed.
struct PageJsonBlock {
    size_t offset;
    std::string text;
};

// Whether a script's type attribute (null: none) makes its text JSON.
bool jsonScriptType(const char* type);
void collectJsonBlock(const GumboInternalNode& script, std::string_view text, std::vector<PageJsonBlock>& out);

}  // namespace qxe
