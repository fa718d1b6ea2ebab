// The places a link's fragment can name in an HTML page: the element with that id, else an "a"
// element with that name. Found by a light scan of the page's tags, as the link checker reads
// pages that may not parse.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace qxe {

// The fragment of an address as the page's ids are written (percent-decoded UTF-8); nothing when
// it names no place to look for: no fragment, an empty one, "top", a text fragment (":~:"), or an
// application's route ("#!..." or "#/...").
std::optional<std::string> fragmentToFind(std::u16string_view address);

// Every place of the page a fragment can name (ids, names of "a" elements), decoded: one scan
// serves all the fragments of links to the page.
std::unordered_set<std::string> pageAnchors(std::string_view page);

// Whether a media type ("text/html; charset=utf-8") is one whose fragments name ids of HTML.
bool isHtmlType(std::string_view mediaType);

}  // namespace qxe
