// The scripts of a page's tree: the text of each script element whose type is JavaScript or
// "module" (other types, such as JSON or templates, are data: left alone; a classic script's src
// is kept for the names its file declares), each event handler attribute's value (on...), and
// the script of each javascript: URL in href, src, action and formaction, with where it begins in
// the page's text.
// Called for each element of the walk over the tree gumbo built from `text`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct GumboInternalNode;

namespace qxe {

// A script inside the page: a script element's text (classic or module), an event handler
// attribute's value (a function's body) or a javascript: URL's script, and the byte offset where
// it begins in the text parsed. A script element with src is a Source: its text is the src value,
// read only for the names it declares.
struct PageScript {
    enum Kind { Classic, Module, Handler, Url, Source };
    size_t offset;
    std::string text;
    Kind kind;
};

void collectPageScripts(const GumboInternalNode& element, const std::string& name, std::string_view text,
                        std::vector<PageScript>& out);

}  // namespace qxe
