// Selectors the tree decides without layout, read and matched right to left: compounds of a type,
// ids, classes and attributes, joined by descendant and child combinators.
#include "QxeA11yDom.h"
#include "QxeA11yStyles.h"
#include "QxeText.h"

namespace qxe {

namespace {

// These are accepted without being tested: compoundAt sets sel.state and selectorMatches never
// looks at it, so "a:hover" matches an "a" as if it were hovered. A caller that cares must read
// the flag itself.
constexpr std::string_view StatePseudoClasses =
    "hover focus active visited focus-visible focus-within link any-link target checked";

// Bytes from 0x80 up count, so UTF-8 names stay whole. A backslash does not, so an escape in a
// type, class or id leaves the selector undecided.
bool nameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Returns an empty string and leaves i in place when no name starts there.
std::string nameAt(std::string_view s, size_t& i)
{
    const size_t from = i;
    while (i < s.size() && nameChar(s[i]))
        ++i;
    return std::string(s.substr(from, i - from));
}

// "[name]", "[name=value]", "[name="value"]" from just past the "[" to just past the "]".
bool attributeAt(std::string_view s, size_t& i, Selector::Compound& c)
{
    const size_t close = s.find(']', i);
    if (close == std::string_view::npos)
        return false;
    const std::string_view inside = trim(s.substr(i, close - i));
    i = close + 1;
    const size_t eq = inside.find('=');
    if (eq == std::string_view::npos) {
        // "\x01" marks a test for presence alone, which keeps "[alt]" apart from "[alt=""]", where
        // the value must be empty.
        c.attributes.emplace_back(lowerAsciiCopy(inside), "\x01");
        return nameChar(inside.empty() ? ' ' : inside[0]);
    }
    if (eq == 0 || !nameChar(inside[eq - 1]))
        return false;  // ~=, |=, ^= ... are left undecided
    std::string value(trim(inside.substr(eq + 1)));
    // The size test keeps a single quote character from being taken as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    c.attributes.emplace_back(lowerAsciiCopy(trim(inside.substr(0, eq))), value);
    return true;
}

// One compound from `i`; false when it holds something not decided on the tree.
bool compoundAt(std::string_view s, size_t& i, Selector& sel, Selector::Compound& c)
{
    if (i < s.size() && s[i] == '*')
        ++i;
    else if (i < s.size() && nameChar(s[i]))
        c.type = lowerAsciiCopy(nameAt(s, i)), c.tag = gumbo_tag_enum(c.type.c_str()), sel.specificity += 1;
    // Stops at the end, a space or ">", which parseSelector reads as combinators. A comma, "+" or
    // "~" reaches the last branch and leaves the whole selector undecided.
    while (i < s.size() && !isHtmlSpace(s[i]) && s[i] != '>') {
        const char k = s[i++];
        if (k == '#' || k == '.') {
            std::string n = nameAt(s, i);
            if (n.empty())
                return false;
            (k == '#' ? c.ids : c.classes).push_back(std::move(n));
            // Ids, classes and types are packed into one number, so plain comparison ranks them:
            // "ul#nav li.on" gives 65536 + 256 + 2 = 65794.
            sel.specificity += k == '#' ? 65536 : 256;
        } else if (k == '[') {
            if (!attributeAt(s, i, c))
                return false;
            sel.specificity += 256;
        } else if (k == ':') {
            if (i < s.size() && s[i] == ':')
                return false;  // pseudo-elements: generated or user-agent text
            const std::string pseudo = lowerAsciiCopy(nameAt(s, i));
            if (pseudo == "root")
                c.root = true;
            else if (inWordList(StatePseudoClasses, pseudo))
                sel.state = true;
            else
                return false;
            sel.specificity += 256;
        } else {
            return false;
        }
    }
    return true;
}

// Every part present must hold, so a compound with no parts matches any HTML element; looseSubject
// relies on that.
bool compoundMatches(const Selector::Compound& c, const GumboNode& n)
{
    if (!isElement(n) || n.v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return false;
    // Gumbo gives all unrecognised names the same tag, so comparing tags would let one custom
    // element match another's selector. Such types match nothing here.
    if (!c.type.empty() && (n.v.element.tag == GUMBO_TAG_UNKNOWN || c.tag != n.v.element.tag))
        return false;
    if (c.root && n.v.element.tag != GUMBO_TAG_HTML)
        return false;
    for (const std::string& id : c.ids)
        if (const char* v = attr(n, "id"); !v || id != v)
            return false;
    if (!c.classes.empty()) {
        const char* v = attr(n, "class");
        if (!v)
            return false;
        for (const std::string& k : c.classes)
            if (!inWordList(v, k))
                return false;
    }
    for (const auto& [name, value] : c.attributes) {
        const char* v = attr(n, name.c_str());
        if (!v || (value != "\x01" && value != v))
            return false;
    }
    return true;
}

}  // namespace

Selector parseSelector(std::string_view text)
{
    Selector sel;
    const std::string_view s = trim(text);
    size_t i = 0;
    bool child = false;
    while (i < s.size()) {
        Selector::Compound c;
        c.child = child;
        if (!compoundAt(s, i, sel, c))
            return Selector{};
        sel.compounds.push_back(std::move(c));
        while (i < s.size() && isHtmlSpace(s[i]))
            ++i;
        // The flag is stored on the compound to the right of the ">", so in "ul > li a" only "li"
        // carries it.
        child = i < s.size() && s[i] == '>';
        if (child) {
            ++i;
            while (i < s.size() && isHtmlSpace(s[i]))
                ++i;
        }
    }
    sel.decided = !sel.compounds.empty();
    return sel;
}

// Keeps the type, ids and classes of the rightmost compound: "nav > a.btn:not(.x)[href]" becomes
// "a.btn".
Selector looseSubject(std::string_view text)
{
    const std::string_view s = trim(text);
    size_t from = 0;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Depth keeps combinator characters inside brackets, as in ":is(a > b)" or "[rel~=x]",
        // from splitting the selector.
        depth += (c == '(' || c == '[') ? 1 : (c == ')' || c == ']') ? -1 : 0;
        if (depth == 0 && (isHtmlSpace(c) || c == '>' || c == '+' || c == '~'))
            from = i + 1;
    }
    const std::string_view subject = s.substr(from);
    if (subject.find("::") != std::string_view::npos)
        return Selector{};
    std::string kept;
    depth = 0;
    bool pseudo = false;
    for (const char c : subject) {
        if (c == '[' || c == '(')
            ++depth;
        else if (c == ']' || c == ')')
            --depth;
        else if (depth == 0 && c == ':')
            pseudo = true;
        else if (depth == 0 && (c == '.' || c == '#'))
            pseudo = false;
        if (depth == 0 && !pseudo && c != ']' && c != ')' && c != ':')
            kept += c;
    }
    Selector loose = parseSelector(kept);
    // With nothing kept, as for ":hover" or "[href]", parseSelector gives no compounds, so an
    // empty one is added to match any HTML element.
    if (kept.empty())
        loose.compounds.emplace_back(), loose.decided = true;
    return loose;
}

// False also covers an undecided selector, so check decided where the difference matters.
bool selectorMatches(const Selector& s, const GumboNode& element)
{
    if (!s.decided || !compoundMatches(s.compounds.back(), element))
        return false;
    const GumboNode* at = &element;
    // Starts at the compound left of the subject; a single compound skips the loop.
    for (size_t k = s.compounds.size() - 1; k-- > 0;) {
        const bool child = s.compounds[k + 1].child;
        const GumboNode* p = at->parent;
        while (p && isElement(*p) && !compoundMatches(s.compounds[k], *p)) {
            if (child)
                return false;
            p = p->parent;
        }
        // The walk ran past the root element with this compound still unmatched.
        if (!p || !isElement(*p))
            return false;
        at = p;
    }
    return true;
}

}  // namespace qxe
