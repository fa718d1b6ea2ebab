// Text contrast from the page's styles: the rules of its <style> sheets and of the local sheets it
// links (and they import) whose selectors the tree decides, and style attributes, cascaded by importance, specificity and order; colours inherited,
// backgrounds painted over the ones below. Layout (positioning, overlap) is not known: text is taken
// to lie on its ancestors' backgrounds. Each pair of colours that fails is said once, at its first
// text, with how many more texts have it.
#include "QxeA11yContrast.h"

#include "QxeA11yColours.h"
#include "QxeA11yDom.h"
#include "QxeA11yRules.h"
#include "QxeA11yStyles.h"
#include "QxeFileCache.h"
#include "QxeFiles.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>

namespace qxe {

namespace {

constexpr double DefaultFontPx = 16;
constexpr size_t MaxImportDepth = 8;
constexpr uintmax_t MaxSheetBytes = 8u << 20;

struct KeptRule {
    Selector selector;
    std::vector<StyleDeclaration> declarations;
    unsigned order;
    std::vector<uint64_t> ancestors;  // a feature of each compound before the subject (none: any)
};

// Features of elements (a tag, an id, a class) as keys: a rule whose compounds before its subject
// ask for a feature no element around the one painted has cannot match it, which is known without
// walking up the tree for each rule (the sheets of manuals nest most of their selectors).
enum class Feature : uint64_t { Tag = 1, Id = 2, Class = 3 };
uint64_t featureKey(Feature kind, std::string_view name)
{
    return std::hash<std::string_view>{}(name) * 4 + uint64_t(kind);
}
uint64_t featureKey(GumboTag tag)
{
    return (uint64_t(tag) << 2) ^ 0x9e3779b97f4a7c15ull;
}

// The one feature a compound asks for that says most (none for any element).
std::optional<uint64_t> compoundFeature(const Selector::Compound& c)
{
    if (!c.ids.empty())
        return featureKey(Feature::Id, c.ids.front());
    if (!c.classes.empty())
        return featureKey(Feature::Class, c.classes.front());
    if (!c.type.empty() && c.tag != GUMBO_TAG_UNKNOWN)
        return featureKey(c.tag);
    return std::nullopt;
}

// What an element's text is drawn with.
struct Paint {
    std::optional<Colour> colour;      // none: not known
    std::optional<Colour> background;  // opaque; none: not known (an image, var())
    double fontPx = DefaultFontPx;
    bool bold = false;
    bool ownColours = false;           // colour and background both set by the element's style attribute
    bool undecided = false;            // a rule the tree does not decide may set its colours
    bool shown = true;                 // false: display none or visibility hidden
};

struct Failing {
    size_t at;
    unsigned count;
    double ratio, needed;
};

class ContrastCheck {
public:
    ContrastCheck(std::string_view text, std::string_view pageFile, std::vector<ConformanceFinding>& out)
        : text(text), pageFile(pageFile), out(out)
    {
    }
    void run(const GumboNode& document);

private:
    bool gather(const GumboNode& document);
    void readSheet(std::string_view sheet, const std::filesystem::path& folder, size_t at, size_t depth);
    void useSheet(const StyleSheet& read, const std::filesystem::path& folder, size_t at, size_t depth);
    void readLinked(std::string_view href, const std::filesystem::path& folder, size_t at, size_t depth);
    std::filesystem::path pageFolder() const;
    void keep(const StyleRule& rule, unsigned order, size_t at);
    Paint paint(const GumboNode& n, const Paint& parent);
    void cascade(const GumboNode& n, std::vector<const StyleDeclaration*>& winners) const;
    void apply(const StyleDeclaration& d, const Paint& parent, Paint& p, size_t at);
    void judge(const GumboNode& n, const Paint& p);
    void enter(const GumboNode& n);
    void leave(size_t keysBefore);
    bool ancestorsMayMatch(const KeptRule& rule) const;
    void undecided(size_t at, const char* why)
    {
        if (!undecidedWhy)
            undecidedAt = at, undecidedWhy = why;
    }

    std::string_view text;
    std::string_view pageFile;  // where the page was read from; empty or an address: none
    std::vector<ConformanceFinding>& out;
    std::vector<KeptRule> rules;
    unsigned order = 0;
    std::set<std::filesystem::path> sheetsRead;
    std::string unreadSheet;  // the first sheet that could not be read
    std::unordered_map<std::string, std::vector<size_t>> byId, byClass;
    std::unordered_map<int, std::vector<size_t>> byType;  // by gumbo's tag
    std::vector<size_t> anyElement;
    std::vector<Selector> undecidedSubjects;  // of rules setting colours where the tree cannot tell
    bool linkedSheets = false, ownStyles = false;
    size_t undecidedAt = 0, linkAt = 0;
    const char* undecidedWhy = nullptr;
    std::map<std::pair<std::string, std::string>, Failing> failing;
    std::unordered_map<uint64_t, unsigned> ancestorKeys;  // the features of the elements open around the one painted
    std::vector<uint64_t> openKeys;                       // the same, in the order they were opened
};

// A linked sheet as read: the pages of a site mostly link the same sheets, which are read once
// while each file stays as it was.
std::shared_ptr<const StyleSheet> linkedSheet(const std::string& path)
{
    static FileProducts<StyleSheet> kept(64, 32 << 20);
    return kept.get(path, "", MaxSheetBytes, [](const std::string& bytes) { return readStyleSheet(bytes); });
}

bool noLetters(std::string_view t)
{
    return std::none_of(t.begin(), t.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
    });
}

bool relevant(std::string_view style)
{
    const std::string s = lowerAsciiCopy(style);
    return s.find("color") != std::string::npos || s.find("background") != std::string::npos;
}

// The sheets of <style> elements and whether any element has a style attribute that matters.
bool ContrastCheck::gather(const GumboNode& document)
{
    std::vector<const GumboNode*> todo{&document};
    const std::filesystem::path folder = pageFolder();
    while (!todo.empty()) {
        const GumboNode& n = *todo.back();
        todo.pop_back();
        const GumboVector& c = n.type == GUMBO_NODE_DOCUMENT ? n.v.document.children : n.v.element.children;
        for (unsigned i = c.length; i-- > 0;)
            if (isElement(*static_cast<const GumboNode*>(c.data[i])) && static_cast<const GumboNode*>(c.data[i])->type != GUMBO_NODE_TEMPLATE)
                todo.push_back(static_cast<const GumboNode*>(c.data[i]));
        if (n.type == GUMBO_NODE_DOCUMENT)
            continue;
        if (const char* s = attr(n, "style"); s && relevant(s))
            ownStyles = true;
        const char* media = attr(n, "media");
        if (media && !mediaMayBeScreen(media))
            continue;
        if (isHtmlElement(n, GUMBO_TAG_LINK) && attr(n, "rel") && inWordList(lowerAsciiCopy(attr(n, "rel")), "stylesheet") &&
            attr(n, "href"))
            readLinked(attr(n, "href"), folder, qxe::tagOffset(n, text), 0);
        if (!isHtmlElement(n, GUMBO_TAG_STYLE) || !n.v.element.children.length)
            continue;
        const auto& t = *static_cast<const GumboNode*>(n.v.element.children.data[0]);
        if (t.type == GUMBO_NODE_TEXT)
            readSheet(t.v.text.text, folder, qxe::tagOffset(n, text), 0);
    }
    return ownStyles || !rules.empty() || linkedSheets || undecidedWhy;
}

// The folder relative addresses of the page lead from: none for a page from the web or memory.
std::filesystem::path ContrastCheck::pageFolder() const
{
    std::error_code failed;
    const std::filesystem::path page{std::string(pageFile)};
    if (pageFile.empty() || pageFile.find("://") != std::string_view::npos || !std::filesystem::is_regular_file(page, failed))
        return {};
    return page.has_parent_path() ? page.parent_path() : std::filesystem::path(".");
}

void ContrastCheck::readSheet(std::string_view sheet, const std::filesystem::path& folder, size_t at, size_t depth)
{
    useSheet(readStyleSheet(sheet), folder, at, depth);
}

void ContrastCheck::useSheet(const StyleSheet& read, const std::filesystem::path& folder, size_t at, size_t depth)
{
    for (const std::string& url : read.imports)
        readLinked(url, folder, at, depth + 1);
    for (const StyleRule& rule : read.rules)
        keep(rule, order++, at);
}

// A linked or imported sheet: a local file is read (once, however often it is named); one from the
// web, or one that cannot be read, leaves the colours it may set unknown, which is said once.
void ContrastCheck::readLinked(std::string_view href, const std::filesystem::path& folder, size_t at, size_t depth)
{
    std::string ref(trim(href));
    ref = ref.substr(0, ref.find_first_of("?#"));
    std::filesystem::path file;
    if (ref.starts_with("file://"))
        file = percentDecoded(ref.substr(ref.find('/', 7) == std::string::npos ? ref.size() : ref.find('/', 7)));
    else if (!ref.empty() && ref.find(':') == std::string::npos && ref[0] != '/' && !folder.empty())
        file = folder / percentDecoded(ref);
    std::error_code failed;
    if (!file.empty())
        file = std::filesystem::weakly_canonical(file, failed);
    const bool readable = !file.empty() && !failed && depth < MaxImportDepth;
    if (readable && !sheetsRead.insert(file).second)
        return;
    const auto sheet = readable ? linkedSheet(file.string()) : nullptr;
    if (!sheet) {
        if (!linkedSheets)
            linkAt = at, unreadSheet = std::string(trim(href)).substr(0, 200);
        linkedSheets = true;
        return;
    }
    useSheet(*sheet, file.parent_path(), at, depth);
}

void ContrastCheck::keep(const StyleRule& rule, unsigned order, size_t at)
{
    const Selector selector = parseSelector(rule.selector);
    if (selector.state)
        return;  // a user's action changes these colours; the resting state is judged
    const bool colours = std::any_of(rule.declarations.begin(), rule.declarations.end(), [](const StyleDeclaration& d) {
        return inWordList("color background-color background background-image", d.property);
    });
    if (!selector.decided || rule.conditional) {
        Selector subject = selector.decided ? selector : looseSubject(rule.selector);
        if (colours && subject.decided) {
            undecided(at, rule.conditional ? "colours that depend on the screen (@media)"
                                            : "colours set by selectors the tree alone does not decide");
            undecidedSubjects.push_back(std::move(subject));
        }
        return;
    }
    const size_t index = rules.size();
    rules.push_back({selector, rule.declarations, order, {}});
    for (size_t k = 0; k + 1 < selector.compounds.size(); ++k)
        if (const auto feature = compoundFeature(selector.compounds[k]))
            rules.back().ancestors.push_back(*feature);
    const Selector::Compound& subject = selector.compounds.back();
    if (!subject.ids.empty())
        byId[subject.ids.front()].push_back(index);
    else if (!subject.classes.empty())
        byClass[subject.classes.front()].push_back(index);
    else if (!subject.type.empty() && gumbo_tag_enum(subject.type.c_str()) != GUMBO_TAG_UNKNOWN)
        byType[int(gumbo_tag_enum(subject.type.c_str()))].push_back(index);
    else if (!subject.type.empty())
        return;  // an element gumbo does not know by name: none of the page's elements is judged by it
    else
        anyElement.push_back(index);
}


// The declaration that wins for each property: !important first, then a style attribute, then
// specificity, then the later rule.
void ContrastCheck::enter(const GumboNode& n)
{
    const auto add = [this](uint64_t key) {
        openKeys.push_back(key);
        ++ancestorKeys[key];
    };
    add(featureKey(n.v.element.tag));
    if (const char* id = attr(n, "id"))
        add(featureKey(Feature::Id, id));
    if (const char* cls = attr(n, "class"))
        eachHtmlToken(cls, [&](std::string_view name) { add(featureKey(Feature::Class, name)); });
}

void ContrastCheck::leave(size_t keysBefore)
{
    for (; openKeys.size() > keysBefore; openKeys.pop_back())
        if (const auto it = ancestorKeys.find(openKeys.back()); it != ancestorKeys.end() && --it->second == 0)
            ancestorKeys.erase(it);
}

bool ContrastCheck::ancestorsMayMatch(const KeptRule& rule) const
{
    return std::all_of(rule.ancestors.begin(), rule.ancestors.end(),
                       [this](uint64_t key) { return ancestorKeys.count(key) != 0; });
}

void ContrastCheck::cascade(const GumboNode& n, std::vector<const StyleDeclaration*>& winners) const
{
    struct Candidate {
        const StyleDeclaration* d;
        unsigned rank[4];  // important, inline, specificity, order
    };
    std::vector<Candidate> all;
    const auto fromRules = [&](const std::vector<size_t>& list) {
        for (const size_t i : list)
            if (ancestorsMayMatch(rules[i]) && selectorMatches(rules[i].selector, n))
                for (const StyleDeclaration& d : rules[i].declarations)
                    all.push_back({&d, {d.important, 0, rules[i].selector.specificity, rules[i].order}});
    };
    if (!rules.empty()) {
        if (const char* id = attr(n, "id"); id && !byId.empty())
            if (const auto it = byId.find(id); it != byId.end())
                fromRules(it->second);
        if (const char* cls = attr(n, "class"); cls && !byClass.empty()) {
            eachHtmlToken(cls, [&](std::string_view name) {
                if (const auto it = byClass.find(std::string(name)); it != byClass.end())
                    fromRules(it->second);
            });
        }
        if (n.v.element.tag != GUMBO_TAG_UNKNOWN && !byType.empty())
            if (const auto it = byType.find(int(n.v.element.tag)); it != byType.end())
                fromRules(it->second);
        fromRules(anyElement);
    }
    std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
        return std::lexicographical_compare(a.rank, a.rank + 4, b.rank, b.rank + 4);
    });
    winners.clear();
    for (const Candidate& c : all)
        winners.push_back(c.d);
}

std::optional<double> fontSize(std::string_view v, double parent)
{
    const std::string s = lowerAsciiCopy(trim(v));
    static const std::pair<const char*, double> Keywords[] = {
        {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16}, {"large", 18}, {"x-large", 24}, {"xx-large", 32}};
    for (const auto& [k, px] : Keywords)
        if (s == k)
            return px;
    if (s == "smaller")
        return parent / 1.2;
    if (s == "larger")
        return parent * 1.2;
    char* end = nullptr;
    const double x = std::strtod(s.c_str(), &end);
    const std::string_view unit = end;
    if (end == s.c_str())
        return std::nullopt;
    if (unit == "px")
        return x;
    if (unit == "pt")
        return x * 4 / 3;
    if (unit == "em")
        return x * parent;
    if (unit == "rem")
        return x * DefaultFontPx;
    if (unit == "%")
        return x * parent / 100;
    return std::nullopt;
}

// The colour in a background shorthand, `background` unknown when it paints an image.
void backgroundValue(std::string_view v, std::optional<Colour>& colour, bool& image)
{
    const std::string s = lowerAsciiCopy(v);
    image = s.find("url(") != std::string::npos || s.find("gradient(") != std::string::npos;
    colour.reset();
    int parens = 0;
    size_t from = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        const char c = i < s.size() ? s[i] : ' ';
        parens += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (parens == 0 && (isHtmlSpace(c) || c == ',' || c == '/')) {
            if (i > from)
                if (const auto parsed = parseColour(std::string_view(s).substr(from, i - from)))
                    colour = parsed;
            from = i + 1;
        }
    }
}

void ContrastCheck::apply(const StyleDeclaration& d, const Paint& parent, Paint& p, size_t at)
{
    const std::string value = lowerAsciiCopy(d.value);
    if (value == "inherit" || value == "unset" || value == "initial" || value == "revert") {
        if (d.property == "color")
            p.colour = value == "initial" ? Colour{0, 0, 0, 1} : parent.colour;
        return;
    }
    const bool variable = value.find("var(") != std::string::npos;
    if (d.property == "color") {
        p.colour = value == "currentcolor" ? parent.colour : parseColour(value);
        if (!p.colour && variable)
            undecided(at, "colours given by custom properties (var())");
    } else if (d.property == "background-color" || d.property == "background") {
        std::optional<Colour> c;
        bool image = false;
        if (d.property == "background")
            backgroundValue(value, c, image);
        else
            c = value == "currentcolor" ? p.colour : parseColour(value);
        if (image || (!c && variable)) {
            undecided(at, image ? "text over background images" : "colours given by custom properties (var())");
            p.background.reset();
        } else if (c) {
            p.background = parent.background ? std::optional<Colour>(over(*c, *parent.background)) : std::nullopt;
        } else if (value != "none") {
            p.background.reset();  // a system colour or a value not read
        }
    } else if (d.property == "background-image") {
        if (value != "none") {
            undecided(at, "text over background images");
            p.background.reset();
        }
    } else if (d.property == "font-size") {
        if (const auto px = fontSize(value, parent.fontPx))
            p.fontPx = *px;
    } else if (d.property == "font-weight") {
        p.bold = value == "bold" || value == "bolder" || std::strtol(value.c_str(), nullptr, 10) >= 700;
    } else if (d.property == "display" || d.property == "visibility") {
        p.shown = value != "none" && value != "hidden" && value != "collapse";
    }
}

// The element's defaults as browsers draw them, then its cascaded declarations.
Paint ContrastCheck::paint(const GumboNode& n, const Paint& parent)
{
    Paint p = parent;
    p.ownColours = false;
    for (size_t i = 0; i < undecidedSubjects.size() && !p.undecided; ++i)
        p.undecided = selectorMatches(undecidedSubjects[i], n);
    const GumboTag tag = n.v.element.tag;
    static constexpr double HeadingEm[] = {2, 1.5, 1.17, 1, 0.83, 0.67};
    if (tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6) {
        p.fontPx = parent.fontPx * HeadingEm[tag - GUMBO_TAG_H1];
        p.bold = true;
    } else if (tag == GUMBO_TAG_B || tag == GUMBO_TAG_STRONG || tag == GUMBO_TAG_TH) {
        p.bold = true;
    } else if (tag == GUMBO_TAG_SMALL) {
        p.fontPx = parent.fontPx / 1.2;
    } else if (tag == GUMBO_TAG_A && hasAttr(n, "href")) {
        p.colour = Colour{0, 0, 0xee, 1};
    } else if (tag == GUMBO_TAG_BUTTON || tag == GUMBO_TAG_INPUT || tag == GUMBO_TAG_SELECT || tag == GUMBO_TAG_TEXTAREA) {
        p.colour = Colour{0, 0, 0, 1};
        p.background = tag == GUMBO_TAG_BUTTON ? Colour{0xef, 0xef, 0xef, 1} : Colour{0xff, 0xff, 0xff, 1};
        p.fontPx = 13.33;
    }
    std::vector<const StyleDeclaration*> winners;
    cascade(n, winners);
    const size_t at = qxe::tagOffset(n, text);
    const auto applyAll = [&](const std::vector<StyleDeclaration>* inlineDecls, bool important) {
        for (const StyleDeclaration* d : winners)
            if (d->important == important)
                apply(*d, parent, p, at);
        if (inlineDecls)
            for (const StyleDeclaration& d : *inlineDecls)
                if (d.important == important)
                    apply(d, parent, p, at);
    };
    std::vector<StyleDeclaration> inlineDecls;
    if (const char* style = attr(n, "style"))
        inlineDecls = readDeclarations(style);
    applyAll(&inlineDecls, false);
    applyAll(&inlineDecls, true);
    const auto sets = [&](const char* property) {
        return std::any_of(inlineDecls.begin(), inlineDecls.end(), [&](const StyleDeclaration& d) { return d.property == property; });
    };
    p.ownColours = sets("color") && (sets("background-color") || sets("background")) && p.colour && p.background;
    return p;
}

void ContrastCheck::judge(const GumboNode& n, const Paint& p)
{
    if (!p.colour || !p.background || ((linkedSheets || p.undecided) && !p.ownColours))
        return;
    const GumboVector& c = n.v.element.children;
    bool texted = false;
    for (unsigned i = 0; i < c.length && !texted; ++i) {
        const auto& t = *static_cast<const GumboNode*>(c.data[i]);
        texted = t.type == GUMBO_NODE_TEXT && !noLetters(t.v.text.text);
    }
    if (!texted)
        return;
    const Colour fg = over(*p.colour, *p.background);
    const double ratio = contrastRatio(fg, *p.background);
    const bool large = p.fontPx >= 24 || (p.bold && p.fontPx >= 18.66);
    const double needed = large ? 3.0 : 4.5;
    if (ratio + 1e-9 >= needed)
        return;
    const auto key = std::make_pair(colourText(fg), colourText(*p.background) + (large ? "L" : ""));
    auto [it, fresh] = failing.try_emplace(key, Failing{qxe::tagOffset(n, text), 0, ratio, needed});
    ++it->second.count;
}

void ContrastCheck::run(const GumboNode& document)
{
    if (!gather(document))
        return;
    struct Open {
        const GumboNode* node;
        unsigned next;
        Paint paint;
        bool skip;
        size_t keysBefore;
    };
    Paint root;
    root.colour = Colour{0, 0, 0, 1};
    root.background = Colour{255, 255, 255, 1};
    std::vector<Open> stack{{&document, 0, root, false, 0}};
    while (!stack.empty()) {
        Open& top = stack.back();
        const GumboVector& c = top.node->type == GUMBO_NODE_DOCUMENT ? top.node->v.document.children : top.node->v.element.children;
        if (top.next >= c.length) {
            leave(top.keysBefore);
            stack.pop_back();
            continue;
        }
        const auto& child = *static_cast<const GumboNode*>(c.data[top.next++]);
        if (!isElement(child) || child.v.element.tag_namespace != GUMBO_NAMESPACE_HTML || hiddenElement(child))
            continue;
        const GumboTag tag = child.v.element.tag;
        if (tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_SELECT || tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_TEXTAREA)
            continue;
        const bool skip = top.skip || hasAttr(child, "disabled");  // inactive controls need no contrast
        Paint p = paint(child, top.paint);
        if (!p.shown)
            continue;  // a style rule takes it out of the rendering
        if (!skip)
            judge(child, p);
        const size_t keysBefore = openKeys.size();
        enter(child);
        stack.push_back({&child, 0, std::move(p), skip, keysBefore});
    }
    std::vector<std::pair<size_t, std::string>> said;
    for (const auto& [colours, f] : failing) {
        char ratio[64];
        std::snprintf(ratio, sizeof ratio, "%.2f:1 (%s on %s), below %.1f:1", double(long(f.ratio * 100)) / 100,
                      colours.first.c_str(), colours.second.substr(0, 7).c_str(), f.needed);
        std::string detail = ratio;
        if (f.count > 1)
            detail += "; " + std::to_string(f.count - 1) + (f.count == 2 ? " more text has" : " more texts have") + " these colours";
        said.emplace_back(f.at, detail);
    }
    std::sort(said.begin(), said.end());
    for (const auto& [at, detail] : said)
        out.push_back(a11yFinding(A11yRule::LowContrast, at, detail));
    // Text whose colours a sheet not read may set is judged only where its style attributes decide,
    // and the page is told once that the rest was not checked.
    if (undecidedWhy)
        out.push_back(a11yFinding(A11yRule::ContrastUndecided, undecidedAt, undecidedWhy));
    else if (linkedSheets)
        out.push_back(a11yFinding(A11yRule::ContrastUndecided, linkAt,
                                  "the style sheet \"" + unreadSheet +
                                      "\" (and any other from the web or not found) could not be read; check its colours in a browser"));
}

}  // namespace

void checkContrast(const GumboNode& document, std::string_view text, std::string_view pageFile,
                   std::vector<ConformanceFinding>& out)
{
    ContrastCheck(text, pageFile, out).run(document);
}

}  // namespace qxe
