// The walk of libtidy's repaired tree: the page's links and style-sheet references, its outline,
// the uses of each tag, its base, title and description, and the headings that skip a level.
#pragma once

#include "QxeTidyReports.h"

#include <tidy/tidy.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qxe::tidyrun {

// The named variables of a page's links, one entry per link.
struct Links {
    Variable links{u"links", false, {}, {}};
    Variable types{u"linkstypes", false, {}, {}};
    Variable lines{u"links_line", true, {}, {}};
    Variable chars{u"links_char", true, {}, {}};
    Variable flags{u"links_flags", true, {}, {}};
    Variable media{u"links_expmediatype", false, {}, {}};

    void add(std::u16string value, std::u16string type, int64_t line, int64_t character, uint32_t f,
             std::u16string mediaType);
};

struct Walk {
    Walk(TidyDoc doc, const Source& src, Result& r) : doc(doc), src(src), r(r) {}

    TidyDoc doc;
    const Source& src;
    Result& r;
    Links links;
    ColumnCursor cursor{src};
    std::u16string baseHref, title, description, robots;
    bool haveBase = false, haveTitle = false, haveDescription = false, haveRobots = false;
    std::vector<int64_t> uses = std::vector<int64_t>(N_TIDY_TAGS, 0);  // known elements by tag id
    std::vector<const char*> useNames = std::vector<const char*>(N_TIDY_TAGS, nullptr);
    // What the walk finds that libtidy does not say (ids, places and texts, UTF-8).
    struct Finding {
        int32_t id;
        Result::Place place;
        std::string text;
    };
    std::vector<Finding> findings;
    int previousHeading = 0;

    // Headings go down one level at a time (roles are judged on the tree browsers build).
    void conformance(TidyNode node, TidyTagId id, const char* name);

    // The place of the element's start tag, when the source has one there.
    Result::Place startTagPlace(TidyNode node, const char* name);

    void element(TidyNode node, TidyTagId id, const char* name, TidyTagId parent, int depth);
    void outline(TidyNode node, const char* name, int depth);
    void link(TidyNode node, const char* name, const char* attribute, const char16_t* type, uint32_t flags);
    void linkValue(TidyNode node, std::u16string value, std::u16string type, uint32_t flags);
    void srcsetLinks(TidyNode node);
    void styleSheetLinks(TidyNode node, TidyTagId id);
    void elementLinks(TidyNode node, TidyTagId id, const char* name, TidyTagId parent);
    void headFacts(TidyNode node, TidyTagId id);

    // Iterative: deeply nested documents must not exhaust the stack.
    void run();

    void store();
};

}  // namespace qxe::tidyrun
