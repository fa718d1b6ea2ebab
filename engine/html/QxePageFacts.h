// What a page says of itself, gathered from the tree the standard's parsing algorithm builds: its
// links and style-sheet references, its outline, the uses of each tag, its base, title,
// description and robots words, and the headings that skip a level.
#pragma once

#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qxe {

struct Result;
struct Source;

struct PageFacts {
    // A link: the address as the attribute holds it (references resolved), what names it (an
    // element's name, a rel, "srcset", "poster", "@import", "url()"), the element's type
    // attribute, and where: at the element's start tag, or (a style sheet's reference, sheetLines
    // >= 0) on the line that many lines after the one of `offset`, with no character.
    struct Link {
        std::string value, type, mediaType;
        size_t offset;
        uint32_t flags;
        int64_t sheetLines = -1;
    };
    std::vector<Link> links;
    // The elements in the order of the page: "<name id=.. class=..>" ended by a NUL byte, the depth,
    // and the offset of the author's start tag (npos: the parser supplied the element).
    std::string outlineTags;
    std::vector<int32_t> outlineDepths;
    std::vector<size_t> outlineOffsets;
    std::unordered_map<std::string, int64_t> tagUses;  // elements by name (lower case)
    std::string baseHref, title, description, robots;
    bool haveBase = false, haveTitle = false, haveDescription = false, haveRobots = false;
    struct Heading {
        size_t offset;
        int level, previous;
    };
    std::vector<Heading> skippedLevels;  // headings more than one level below the one before
};

// The facts of the tree under `document`; `text` is what was parsed. Uses no recursion.
void gatherPageFacts(const GumboNode& document, std::string_view text, PageFacts& out);

// The facts into the result: the named link variables and the head's, the outline with its places
// and the tag uses. No facts (a page not parsed) still gives the link variables, empty. The outline
// and the tag uses are moved, not copied (a large page has a great many elements).
void storePageFacts(const Source& src, PageFacts& facts, Result& r);

}  // namespace qxe
