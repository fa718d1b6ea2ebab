// Rules of the HTML standard and of ARIA in HTML that look at more than one attribute or element:
// the head's metadata (meta names, pragmas, refresh, charset declarations), scripts and import
// maps, ARIA roles and aria-* attributes, and conditions between elements (a label's control, an
// image map's ancestor link, default tracks, a meter's range, area coordinates, microdata).
// Each is a table read by the gumbo tree's walk: one call per HTML element, one after the walk.
#pragma once

#include "QxeConformance.h"
#include "QxeHtmlRules.h"
#include "QxeConformanceValues.h"

#include <gumbo.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qxe {

namespace treecheck {
class Checker;
}

// The value of an attribute of `e`, null when it has none.
inline const char* ruleAttribute(const GumboElement& e, const char* name)
{
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
    return a ? a->value : nullptr;
}


// The role ARIA in HTML gives an HTML element of itself (null: none, or an SVG or MathML element).
const char* implicitAriaRole(const GumboNode& node);

class ConformanceRules {
public:
    ConformanceRules(std::string_view text, std::vector<ConformanceFinding>& out) : text(text), out(out) {}
    // An HTML element the author wrote; `name` lower case, `at` its start tag: its head, script and
    // ARIA rules; then its own rules of the walk's table, some of them this class's (friend); then
    // afterOwnRules.
    void element(const GumboNode& node, const std::string& name, size_t at);
    void afterOwnRules(const GumboNode& node, const std::string& name, size_t at);
    // An SVG or MathML element the author wrote: its role and aria-* attributes.
    void foreignElement(const GumboNode& node, size_t at);
    // What needs the whole page: ids named before they are given, declarations made twice.
    void finish();

private:
    friend class treecheck::Checker;
    struct Pending {
        size_t at;
        std::string value;
    };
    void add(size_t at, int32_t id, std::string message) { out.push_back({at, id, findingText(std::move(message), nullptr, id)}); }
    // A finding of a rule that later checks read by its rule id and the fields it names.
    void add(size_t at, int32_t id, const char* rule, std::string message, const FindingAbout& about)
    {
        out.push_back(ruleFinding(at, id, rule, std::move(message), about));
    }
    void add(size_t at, HtmlRule rule, const FindingAbout& about, std::string_view why = {})
    {
        out.push_back(htmlFinding(rule, at, about, why));
    }
    void meta(const GumboElement& e, size_t at);
    void metaName(const char* name, const char* content, size_t at);
    void metaPragma(const char* equiv, const char* content, size_t at);
    void script(const GumboElement& e, size_t at);
    void link(const GumboElement& e, size_t at);
    void aria(const GumboNode& node, const std::string& name, size_t at);
    std::string checkRole(const GumboNode& node, const std::string& name, const char* roleValue, size_t at);
    void checkAriaAttribute(const GumboNode& node, const std::string& name, const GumboAttribute& attr,
                            const std::string& role, std::string_view effectiveRole, size_t at);
    void checkNativeConflicts(const GumboElement& e, const std::string& name, std::string_view attrName, size_t at);
    void checkRedundantRole(const GumboNode& node, const std::string& name, const std::string& role, size_t at);
    void checkRequiredStates(const GumboNode& node, const std::string& name, const std::string& role, size_t at);
    void checkRequiredContext(const GumboNode& node, const std::string& role, size_t at);
    // The rules of single elements (rows of the walk's table of element rules) and those any control
    // or link may meet.
    void checkAreaShape(const GumboNode& node, const std::string& name, size_t at);
    void checkControlInLabelFor(const GumboNode& node, const std::string& name, size_t at);
    void checkDefaultTracks(const GumboNode& node, const std::string& name, size_t at);
    void checkDialogTabindex(const GumboNode& node, const std::string& name, size_t at);
    void checkInputValue(const GumboNode& node, const std::string& name, size_t at);
    void checkIsmapInLink(const GumboNode& node, const std::string& name, size_t at);
    void checkLabelFor(const GumboNode& node, const std::string& name, size_t at);
    void checkLengths(const GumboNode& node, const std::string& name, size_t at);
    void checkLinkOnlyAttributes(const GumboNode& node, const std::string& name, size_t at);
    void checkMeterOrder(const GumboNode& node, const std::string& name, size_t at);
    void checkOneSelectedOption(const GumboNode& node, const std::string& name, size_t at);
    void checkProgressMax(const GumboNode& node, const std::string& name, size_t at);
    void checkSubmitOnlyAttributes(const GumboNode& node, const std::string& name, size_t at);
    void checkTableModel(const GumboNode& node, const std::string& name, size_t at);
    void checkTrackLanguage(const GumboNode& node, const std::string& name, size_t at);
    void microdata(const GumboNode& node, const std::string& name, size_t at);
    void finishCrossElement();
    void tableModel(const GumboElement& table);

    std::string_view text;
    std::vector<ConformanceFinding>& out;
    // The head: the first charset declaration, content-type pragmas, names given once per page.
    size_t charsetMeta = std::string_view::npos;
    std::vector<size_t> contentTypeMetas;
    std::unordered_set<std::string> onceNames;
    bool urlBeforeBase = false;   // an element with a URL attribute seen (a base with href must come first)
    // Elements seen so far that a later element may sit in: the walks up the tree that look for
    // them are taken only when there is one.
    int labelsWithFor = 0, linksWithHref = 0, itemScopes = 0, templates = 0;
    // Every id of the page (the first element that has it): whether a label may name it.
    std::unordered_map<std::string, bool> idLabelable;
    std::vector<Pending> labelFors;
    // Microdata: properties outside every item (an itemref may yet claim them), itemref values.
    std::vector<std::pair<size_t, const GumboNode*>> looseProperties;
    std::unordered_set<std::string> itemrefIds;
    std::vector<Pending> itemrefs;
};

}  // namespace qxe
