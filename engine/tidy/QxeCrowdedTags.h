// Start tags with very many attributes, checked in linear time. libtidy keeps an element's
// attributes in a list it walks to its end for each attribute it adds, and compares every
// attribute with every later one for repeats: a tag of n attributes costs it n * n (10,000
// attributes half a second, a million hours). The engine hands libtidy such a tag with its first
// AttributesAtOnce attributes only, the rest blanked (places kept), and lets libtidy check the rest
// a slice at a time, each slice in a small document of its own with the page's document type;
// repeats across slices are found here, with a hash of the names.
#pragma once

#include <tidy/tidy.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qxe {

struct Source;

// How many attributes of one tag libtidy gets at once.
constexpr size_t AttributesAtOnce = 256;

struct CrowdedTag {
    struct Attribute {
        size_t begin;      // byte of its name
        size_t nameEnd;
        size_t end;        // past its value
        size_t valueBegin;  // its value without quotes (valueBegin == valueEnd: none)
        size_t valueEnd;
        bool repeatedEarlier;  // its name came in an earlier slice: libtidy does not get it
    };
    size_t open = 0;  // byte of its "<"
    size_t nameEnd = 0;
    std::vector<Attribute> attributes;
};

// What libtidy (or the repeat check) says about the attributes of one crowded tag, at the tag.
struct CrowdedReport {
    size_t tag;  // in the list of crowded tags
    uint32_t code;
    TidyReportLevel level;
    std::string text;
    std::string named;  // what it names (namedBy)
};

// The start tags of html (UTF-8) with more than AttributesAtOnce attributes, in their order;
// comments and the raw text of script, style, textarea, title and xmp are skipped. Linear.
std::vector<CrowdedTag> findCrowdedTags(const std::string& html);

// html with the attributes of the crowded tags that libtidy is not to see in the document blanked
// (a blank per character, line breaks kept): those past the first AttributesAtOnce, and those
// repeated in a later slice.
std::string withCrowdedAttributesBlanked(const std::string& html, const std::vector<CrowdedTag>& tags);

// html with the attributes of the crowded tags past the first AttributesAtOnce blanked a byte at a
// time (line breaks and tabs kept), so that every byte keeps its offset, or empty when there are
// none: for the parser of the built tree, which compares each attribute of a tag with all the
// tag's earlier ones. The first of a repeated name is the one browsers keep, and it is kept.
std::string withCrowdedAttributesBlankedInPlace(const std::string& html, const std::vector<CrowdedTag>& tags);

// libtidy's messages about the blanked attributes, each slice checked in a document of its own set
// up by `configure` (the options of the document's own check), and the repeats across slices. Runs
// libtidy: the caller holds libtidy's lock.
std::vector<CrowdedReport> checkCrowdedAttributes(const std::string& html, const std::vector<CrowdedTag>& tags,
                                                  const std::function<void(TidyDoc)>& configure);

// libtidy's line and column of each crowded tag's "<" in src (columns from 1, tabs to 8).
std::vector<std::pair<int, int>> crowdedTagPlaces(const Source& src, const std::vector<CrowdedTag>& tags);

}  // namespace qxe
