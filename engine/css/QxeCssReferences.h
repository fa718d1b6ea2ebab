// The references of a style sheet: url() values and @import rules, as a browser fetches them,
// read with the style sheet checker's tokenizer; for the page's facts and the link checker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct CssReference {
    std::u16string url;    // unescaped, white space trimmed
    size_t offset = 0;     // where the reference starts in the sheet
    bool import = false;   // an @import rule: a style sheet
};

// Every reference of the sheet in order; comments are skipped, and an empty url() or a data: one
// names nothing to fetch.
std::vector<CssReference> cssReferences(std::u16string_view css);

// The line (1-based) of offset in text, counting from firstLine.
int64_t lineAt(std::u16string_view text, size_t offset, int64_t firstLine);

}  // namespace qxe
