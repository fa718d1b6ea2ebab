// The check of the tree the standard's parsing algorithm builds: the walk's state and the
// helpers its parts share (the parse errors, elements and their content, attributes and values).
#pragma once

#include "QxeConformance.h"
#include "QxeHtmlRules.h"
#include "QxeConformanceRules.h"
#include "QxeHtmlElements.h"

#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qxe {
struct AttributeRules;
}

namespace qxe::treecheck {

// The name of a tag as written ("<Foo-Bar x>" or "</foo>"), lower case.
std::string tagNameAt(const char* text, size_t length);
// An element's name, lower case (as written for one gumbo does not know).
std::string nameOf(const GumboElement& e);
// The value of an attribute, null when the element has none.
const char* attribute(const GumboElement& e, const char* name);
// Appends s in double quotes.
bool quoted(std::string& out, std::string_view s);

// Start tags that close an open paragraph.
constexpr names::ElementSet ClosingParagraph =
    "address article aside blockquote center details dialog dir div dl fieldset figcaption figure footer form "
    "h1 h2 h3 h4 h5 h6 header hgroup hr listing main menu nav ol p pre search section summary table ul xmp "
    "plaintext li dd dt";
// Elements whose content forbids some descendants at any depth (ForbiddenDescendants).
constexpr names::ElementSet Restricting = "header footer address dfn progress meter label caption th";

class Checker {
public:
    Checker(std::string_view text, std::vector<ConformanceFinding>& out,
            std::vector<std::pair<size_t, std::string>>& foreignTags)
        : text(text), out(out), foreignTags(foreignTags), ruleTables(text, out)
    {
    }

    void parseErrors(const GumboOutput& output);
    bool repeatedAttributes = false;  // a start tag names an attribute twice (said with libtidy's words)
    // Walks the tree; false when it nests deeper than `limit` (tooDeepAt is then set).
    bool walk(GumboNode* root, int32_t limit, size_t& tooDeepAt);
    void references();
    // End tags of formatting elements that close nothing ("<p>two</b></p>"): the parser ignores
    // them, and gumbo does not record that as an error.
    void strayFormattingEndTags();
    std::vector<PageStyle>* styles = nullptr;  // where the page's style sheets go
    std::vector<PageJsonBlock>* jsonBlocks = nullptr;  // where the page's JSON blocks go
    std::vector<PageScript>* scripts = nullptr;  // where the page's scripts go

private:
    struct Pending {
        size_t offset;
        std::string element, attribute, value, target;
    };
    struct Open {
        GumboNode* node;
        std::string name;
        size_t next;    // the next child to visit
        uint32_t flags; // htmlElementFlags(name)
    };

    size_t offsetOf(const GumboElement& e) const
    {
        return e.original_tag.data ? size_t(e.original_tag.data - text.data()) : size_t(e.start_pos.offset);
    }
    void add(size_t offset, int32_t id, std::string message)
    {
        out.push_back({offset, id, findingText(std::move(message), nullptr, id)});
    }
    void add(size_t offset, int32_t id, const char* rule, std::string message, const FindingAbout& about)
    {
        out.push_back(ruleFinding(offset, id, rule, std::move(message), about));
    }
    void add(size_t offset, HtmlRule rule, const FindingAbout& about, std::string_view why = {})
    {
        out.push_back(htmlFinding(rule, offset, about, why));
    }
    void element(GumboNode* node, const std::string& name);
    // The walk's steps: an element entered (an SVG or MathML one), text or a comment met, an
    // element left.
    void enter(GumboNode* child);
    void enterForeign(GumboNode* child);
    void textOrComment(const Open& top, const GumboNode& child);
    void leave(const Open& top);

    // One element as its own rules see it.
    struct ElementAt {
        GumboNode* node;
        const GumboElement& e;
        const std::string& name;
        size_t at;
        const Open* parent;
        const std::string& parentName;
        bool parentIsTemplate;
    };
    // Where among the checks every element gets an element's own rule runs: the findings at one
    // start tag come in this order. Cross: a condition between elements, kept by the rule tables
    // (ConformanceRules), after their head, script and ARIA rules. Values: the values whose syntax
    // is more than a word or a number, and the attributes they ask for.
    enum class Step { Cross, AfterAttributes, Values, AfterValues, AfterRequired, AfterPlace, Counted, Content, Context };
    // A row names one check: the walk's (check) or the rule tables' (cross).
    struct ElementRule {
        const char* element;
        Step step;
        void (Checker::*check)(const ElementAt&) = nullptr;
        void (ConformanceRules::*cross)(const GumboNode& node, const std::string& name, size_t at) = nullptr;
    };
    static constexpr bool oneRowForEachCheck(std::span<const ElementRule> rows);
    // The rules of the element's own, from the table of them keyed by element name.
    static std::span<const ElementRule> elementRules(std::string_view name);
    void runRules(std::span<const ElementRule> rules, Step step, const ElementAt& x);
    void notAllowed(const ElementAt& x, const std::string& inside);
    void checkPlace(const ElementAt& x, const HtmlElement* row, uint32_t flags, uint32_t parentFlags);
    void checkRequiredAttributes(const ElementAt& x);
    void checkForbiddenDescendants(const ElementAt& x);
    void checkLabelControls(const ElementAt& x);
    void checkRequiredChildren(const ElementAt& x);
    void checkInteractiveDescendant(const ElementAt& x);
    void checkArea(const ElementAt& x);
    void checkAutocomplete(const ElementAt& x);
    void checkBaseOnce(const ElementAt& x);
    void checkCol(const ElementAt& x);
    void checkDl(const ElementAt& x);
    void checkFigcaption(const ElementAt& x);
    void checkImgAlt(const ElementAt& x);
    void checkInputImage(const ElementAt& x);
    void checkInputTypeAttributes(const ElementAt& x);
    void checkInputValues(const ElementAt& x);
    void checkLinkInBody(const ElementAt& x);
    void checkLinkTypeAttributes(const ElementAt& x);
    void checkMain(const ElementAt& x);
    void checkMapName(const ElementAt& x);
    void checkMetaContent(const ElementAt& x);
    void checkMetaCharsetOnce(const ElementAt& x);
    void checkMimeType(const ElementAt& x);
    void checkOptionLabel(const ElementAt& x);
    void checkPicture(const ElementAt& x);
    void checkProgressValue(const ElementAt& x);
    void checkRel(const ElementAt& x);
    void checkSelectPlaceholder(const ElementAt& x);
    void checkSource(const ElementAt& x);
    void checkSrcsetAndSizes(const ElementAt& x);
    void checkTable(const ElementAt& x);
    void checkTextareaWrap(const ElementAt& x);
    void checkTimeText(const ElementAt& x);
    void checkTitleText(const ElementAt& x);
    void checkTitleOnce(const ElementAt& x);
    void fosterParented(const GumboVector& siblings, unsigned table);
    void definitionList(const GumboElement& dl);
    void tableParts(const GumboElement& table);
    void addBadValue(const ElementAt& x, const char* attr, const char* value, const std::string& fault);
    void attributes(const GumboElement& e, const std::string& name, const HtmlElement* row, size_t at);
    void checkId(const std::string& name, std::string_view v, size_t at);
    void checkValueSyntax(const AttributeRules& rules, const std::string& name, std::string_view attr,
                          std::string_view v, size_t at);
    void collectIdReferences(const AttributeRules& rules, const std::string& name, std::string_view attr,
                             std::string_view value, size_t at);
    bool inForeign(const GumboElement& e) const { return e.tag_namespace != GUMBO_NAMESPACE_HTML; }
    const Open* ancestor(size_t up) const { return up < stack.size() ? &stack[stack.size() - 1 - up] : nullptr; }

    std::string_view text;
    std::vector<ConformanceFinding>& out;
    std::vector<std::pair<size_t, std::string>>& foreignTags;
    ConformanceRules ruleTables;        // the head, scripts, ARIA and conditions between elements
    std::vector<Open> stack;        // the open elements of the walk, the root first
    std::unordered_map<std::string, std::string> ids;   // id -> the element it is on
    std::unordered_set<std::string> mapNames;
    std::vector<Pending> pending;
    std::vector<std::pair<size_t, std::string>> usemaps;
    std::vector<size_t> endTags;    // where the end tags the parser matched or reported start (sorted before use)
    std::vector<std::pair<size_t, size_t>> skipped;  // comments, raw text, attribute values holding "</"
    int interactiveA = 0, interactiveButton = 0;
    std::unordered_map<std::string, int> restrictingOpen;   // open elements whose content forbids some descendants
    int labelControls = 0;      // controls in the open label
    int charsets = 0, bases = 0, titles = 0;
    int visibleMain = 0;
};

}  // namespace qxe::treecheck
