// The accessibility checks of one page's tree: the walk, and the rules of language, images, forms,
// names, the head's metadata, focus, structure and media.
#include "QxeA11y.h"
#include "QxeA11yChecker.h"
#include "QxeA11yContrast.h"
#include "QxeA11yDom.h"
#include "QxeA11yLayout.h"
#include "QxeConformanceValues.h"

#include "qxeapi.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string_view>

namespace qxe {

namespace {

// Roles of widgets that must be named, beyond those of the elements checked on their own.
constexpr std::string_view NamedWidgetRoles =
    "checkbox combobox listbox menuitem menuitemcheckbox menuitemradio meter option progressbar radio "
    "scrollbar searchbox slider spinbutton switch tab textbox tooltip tree treegrid treeitem";

constexpr std::string_view ImageExtensions = "apng avif bmp gif ico jpeg jpg png svg tif tiff webp";

// A language tag's primary subtag is two or three letters (private "x-" and grandfathered "i-" aside).
bool languageTag(std::string_view v)
{
    v = trim(v);
    const size_t dash = std::min(v.find('-'), v.size());
    const std::string primary = lowerAsciiCopy(v.substr(0, dash));
    if ((primary == "x" || primary == "i") && dash < v.size())
        return true;
    return (primary.size() == 2 || primary.size() == 3) &&
           std::all_of(primary.begin(), primary.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// "photo_01.JPG", "images/logo.png": an alt text that is the image's file name.
bool fileName(std::string_view alt)
{
    alt = trim(alt);
    const size_t dot = alt.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || alt.find(' ') != std::string_view::npos)
        return false;
    return inWordList(ImageExtensions, lowerAsciiCopy(alt.substr(dot + 1)));
}

// Words that stand where a description should: what an editor or a template leaves in an alt
// text or a title, compared without case or surrounding space.
constexpr std::string_view PlaceholderAlts[] = {
    "image", "img", "picture", "pic", "photo", "photograph", "graphic", "spacer", "placeholder", "alt", "alt text",
    "alternative text", "image description", "insert alt text here", "blank", "untitled",
};
constexpr std::string_view PlaceholderTitles[] = {
    "untitled", "untitled document", "untitled page", "untitled-1", "new page", "new page 1", "new document",
    "document", "title", "page title", "insert title here", "your title here", "title here", "no title",
};

bool inPlaceholders(std::span<const std::string_view> words, std::string_view text)
{
    const std::string lower = lowerAsciiCopy(trim(text));
    return std::find(words.begin(), words.end(), lower) != words.end();
}

bool placeholderAlt(std::string_view alt) { return inPlaceholders(PlaceholderAlts, alt); }

// A label as speech input matches it: lower case, letters and digits, one space between words.
std::string spokenForm(std::string_view text)
{
    std::string out;
    const std::string lower = lowerAsciiCopy(text);
    for (size_t i = 0; i < lower.size();) {
        const unsigned char c = static_cast<unsigned char>(lower[i]);
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const std::string_view one = std::string_view(lower).substr(i, length);
        i += length;
        // Letters of other scripts are words; Latin-1's signs (U+00A0..U+00BF, U+00D7, U+00F7),
        // punctuation, arrows and symbols (U+2000..U+2FFF, U+E000..U+EFFF private use and the planes beyond the first) are not.
        const bool sign = (length == 2 && (c == 0xC2 || one == "\xC3\x97" || one == "\xC3\xB7")) ||
                          (length == 3 && (c == 0xE2 || c == 0xEE)) || length == 4;
        const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 0x80 && !sign);
        if (word)
            out += one;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}
bool placeholderTitle(std::string_view title) { return inPlaceholders(PlaceholderTitles, title); }

}  // namespace

// A group that is on reports in every mode; the mode's severities filter its messages.
bool accessibilityChecked(int32_t mode, bool groupOn)
{
    return mode == QXEModeAccessibility || groupOn;
}

void checkAccessibility(const GumboNode& document, std::string_view text, std::vector<ConformanceFinding>& out,
                        std::string_view pageFile)
{
    const size_t markup = out.size();
    A11yChecker(text, out).run(document);
    checkContrast(document, text, pageFile, out);
    checkLayout(document, text, out);
    ariaFromMarkup(markup, out);
}

size_t A11yChecker::tagOffset(const GumboNode& n) const
{
    return qxe::tagOffset(n, text);
}

void A11yChecker::run(const GumboNode& document)
{
    page.collect(document);
    duplicates = std::any_of(page.idCounts.begin(), page.idCounts.end(), [](const auto& c) { return c.second > 1; });
    struct Open {
        const GumboNode* node;
        unsigned next;
        bool ariaHidden, hidden;
    };
    std::vector<Open> stack{{&document, 0, false, false}};
    while (!stack.empty()) {
        Open& top = stack.back();
        const GumboNode& n = *top.node;
        const GumboVector& children = n.type == GUMBO_NODE_DOCUMENT ? n.v.document.children : n.v.element.children;
        if (top.next >= children.length) {
            ariaHidden -= top.ariaHidden;
            hidden -= top.hidden;
            stack.pop_back();
            continue;
        }
        const auto& child = *static_cast<const GumboNode*>(children.data[top.next++]);
        if (!isElement(child))
            continue;
        const bool childAriaHidden = attrIs(child, "aria-hidden", "true");
        const bool childHidden = hiddenElement(child) && !childAriaHidden;
        ariaHidden += childAriaHidden;
        hidden += childHidden;
        if (child.v.element.tag_namespace == GUMBO_NAMESPACE_HTML)
            element(child);
        else
            foreign(child);
        stack.push_back({&child, 0, childAriaHidden, childHidden});
    }
    finish(document);
}

void A11yChecker::element(const GumboNode& n)
{
    const GumboTag tag = n.v.element.tag;
    const std::string role = explicitRole(n);
    language(n, tag);
    meta(n);
    focus(n);
    references(n);
    if (!hidden && !ariaHidden)
        scripts(n, tag);
    if (tag == GUMBO_TAG_STYLE && !attrIs(n, "media", "print"))
        focusStyles(n);
    if (tag == GUMBO_TAG_HEAD)
        head = &n;
    else if (tag == GUMBO_TAG_BODY) {
        body = &n;
        if (attrIs(n, "aria-hidden", "true"))
            add(A11yRule::AriaHiddenBody, n);
    } else if (tag == GUMBO_TAG_TITLE && !titled) {
        title = title ? title : &n;
        const GumboVector& c = n.v.element.children;
        for (unsigned i = 0; i < c.length && !titled; ++i) {
            const auto& t = *static_cast<const GumboNode*>(c.data[i]);
            titled = t.type == GUMBO_NODE_TEXT && !trim(t.v.text.text).empty();
            if (titled && placeholderTitle(t.v.text.text))
                add(A11yRule::TitlePlaceholder, n, trim(t.v.text.text));
        }
    }
    if (hidden || ariaHidden)
        return;  // what nobody perceives needs no name
    images(n, tag);
    forms(n, tag);
    names(n, tag, role);
    structure(n, tag, role);
    aria(n, tag, role);
    spacing(n);
    media(n, tag);
}

// SVG and MathML: an SVG image's name, and focus inside hidden content.
void A11yChecker::foreign(const GumboNode& n)
{
    focus(n);
    references(n);
    if (hidden || ariaHidden)
        return;
    if (n.v.element.tag_namespace == GUMBO_NAMESPACE_SVG && n.v.element.tag == GUMBO_TAG_SVG &&
        explicitRole(n) == "img" && empty(n))
        add(A11yRule::SvgImageName, n);
}

void A11yChecker::language(const GumboNode& n, GumboTag tag)
{
    const char* lang = attr(n, "lang");
    if (!lang)
        lang = attr(n, "xml:lang");
    if (tag == GUMBO_TAG_HTML) {
        if (!lang || trim(lang).empty())
            out.push_back(a11yFinding(A11yRule::HtmlLangMissing, n.v.element.original_tag.data ? tagOffset(n) : 0));
        else if (!languageTag(lang))
            add(A11yRule::HtmlLangInvalid, n, trim(lang));
    } else if (lang && !trim(lang).empty() && !languageTag(lang)) {
        add(A11yRule::ElementLangInvalid, n, trim(lang));
    }
}

void A11yChecker::images(const GumboNode& n, GumboTag tag)
{
    if (tag == GUMBO_TAG_IMG) {
        const char* alt = attr(n, "alt");
        const std::string role = explicitRole(n);
        if (!alt && role != "presentation" && role != "none" && empty(n))
            add(A11yRule::ImageAlt, n);
        else if (alt && fileName(alt))
            add(A11yRule::ImageAltFileName, n, trim(alt));
        else if (alt && placeholderAlt(alt))
            add(A11yRule::ImageAltPlaceholder, n, trim(alt));
        if (hasAttr(n, "ismap"))
            add(A11yRule::ServerSideImageMap, n);
    } else if (tag == GUMBO_TAG_INPUT && attrIs(n, "type", "image") && empty(n)) {
        add(A11yRule::InputImageAlt, n);
    } else if (tag == GUMBO_TAG_AREA && hasAttr(n, "href") && empty(n)) {
        add(A11yRule::AreaAlt, n);
    } else if (tag == GUMBO_TAG_OBJECT && empty(n)) {
        std::string fallback;
        const GumboVector& c = n.v.element.children;
        for (unsigned i = 0; i < c.length && fallback.empty(); ++i)
            if (static_cast<const GumboNode*>(c.data[i])->type == GUMBO_NODE_TEXT ||
                isElement(*static_cast<const GumboNode*>(c.data[i])))
                fallback = "x";
        if (fallback.empty())
            add(A11yRule::ObjectAlt, n);
    } else if (tag != GUMBO_TAG_SVG && explicitRole(n) == "img" && empty(n)) {
        add(A11yRule::RoleImageName, n);
    }
    if (tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_INPUT)
        if (const char* alt = attr(n, "alt"); alt && tag == GUMBO_TAG_INPUT && fileName(alt))
            add(A11yRule::ImageAltFileName, n, trim(alt));
}

// Input types that collect one kind of data, and the autofill purposes that kind can be.
struct TypedPurpose {
    std::string_view type;
    std::string_view purposes;
};
constexpr TypedPurpose TypedPurposes[] = {
    {"email", "email username"},
    {"tel", "tel tel-country-code tel-national tel-area-code tel-local tel-local-prefix tel-local-suffix tel-extension"},
    {"url", "url photo impp"},
    {"date", "bday cc-exp"},
};

// The purpose an autocomplete value names: its last token before "webauthn"; empty for on, off or none.
std::string autofillPurpose(const char* value)
{
    std::vector<std::string> tokens;
    eachHtmlToken(value ? value : "", [&](std::string_view t) { tokens.push_back(lowerAsciiCopy(t)); });
    if (!tokens.empty() && tokens.back() == "webauthn")
        tokens.pop_back();
    return tokens.empty() || tokens.back() == "on" || tokens.back() == "off" ? std::string() : tokens.back();
}

void A11yChecker::forms(const GumboNode& n, GumboTag tag)
{
    if (tag == GUMBO_TAG_INPUT) {
        const std::string type = lowerAsciiCopy(trim(attr(n, "type") ? attr(n, "type") : "text"));
        const std::string purpose = autofillPurpose(attr(n, "autocomplete"));
        // A value that is no autofill field name is the markup check's fault (one message).
        const bool named = attr(n, "autocomplete") && autocompleteFault(attr(n, "autocomplete"), "input", type).empty();
        for (const TypedPurpose& t : TypedPurposes)
            if (named && t.type == type && !purpose.empty() && !inWordList(t.purposes, purpose))
                add(A11yRule::AutocompleteTypeMismatch, n, "type=\"" + type + "\", autocomplete \"" + purpose + "\"");
    }
    std::string kind;
    if (tag == GUMBO_TAG_INPUT) {
        const char* type = attr(n, "type");
        kind = lowerAsciiCopy(trim(type ? type : "text"));
        if (inWordList("button submit reset image hidden", kind))
            return;
        kind = "input type=\"" + kind + "\"";
    } else if (tag == GUMBO_TAG_TEXTAREA) {
        kind = "textarea";
    } else if (tag != GUMBO_TAG_SELECT) {
        return;
    }
    const A11yName name = accessibleName(n, page);
    if (name.text.empty())
        add(tag == GUMBO_TAG_SELECT ? A11yRule::SelectName : A11yRule::FormLabel, n, kind);
    else if (name.from == NameFrom::Placeholder)
        add(A11yRule::PlaceholderOnlyLabel, n, kind);
}

void A11yChecker::names(const GumboNode& n, GumboTag tag, const std::string& role)
{
    const bool inputButton = tag == GUMBO_TAG_INPUT && inWordList("button submit reset", lowerAsciiCopy(trim(attr(n, "type") ? attr(n, "type") : "")));
    if ((tag == GUMBO_TAG_BUTTON && (role.empty() || role == "button")) || inputButton || role == "button") {
        if (empty(n))
            add(A11yRule::ButtonName, n);
    } else if ((tag == GUMBO_TAG_A && hasAttr(n, "href") && role.empty()) || role == "link") {
        if (empty(n))
            add(A11yRule::LinkName, n);
    } else if (tag == GUMBO_TAG_SUMMARY && role.empty()) {
        if (empty(n))
            add(A11yRule::SummaryName, n);
    } else if (inWordList(NamedWidgetRoles, role) && !inWordList("input select textarea", elementName(n))) {
        if (empty(n))
            add(A11yRule::WidgetName, n, role);
    }
    if (tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_FRAME) {
        if (role != "presentation" && role != "none" && empty(n))
            add(A11yRule::FrameTitle, n, tag == GUMBO_TAG_IFRAME ? "iframe" : "frame");
    } else if ((tag == GUMBO_TAG_UNKNOWN && role.empty() && elementName(n) == "dialog") || role == "dialog" || role == "alertdialog") {
        if (empty(n))
            add(A11yRule::DialogName, n);
    }
    labelInName(n);
}

// A control named from its contents whose aria-label or aria-labelledby gives a name that does not
// hold the text it shows.
void A11yChecker::labelInName(const GumboNode& n)
{
    if (!hasAttr(n, "aria-label") && !hasAttr(n, "aria-labelledby"))
        return;
    const std::string role = roleOf(n);
    if (role.empty() || !namedFromContents(role) || inWordList("heading cell columnheader rowheader row tooltip caption", role))
        return;
    const A11yName name = accessibleName(n, page);
    if (name.from != NameFrom::AriaLabel && name.from != NameFrom::LabelledBy)
        return;
    const std::string shown = spokenForm(visibleText(n)), said = spokenForm(name.text);
    // A visible text of numbers alone (a footnote's counter beside an arrow) is no label to speak.
    const bool words = std::any_of(shown.begin(), shown.end(), [](char c) { return c != ' ' && (c < '0' || c > '9'); });
    if (shown.size() < 2 || !words || said.empty() || (" " + said + " ").find(" " + shown + " ") != std::string::npos)
        return;
    add(A11yRule::LabelInName, n, "\"" + std::string(trim(visibleText(n))).substr(0, 60) + "\" is not in \"" + name.text.substr(0, 60) + "\"");
}

void A11yChecker::meta(const GumboNode& n)
{
    if (n.v.element.tag != GUMBO_TAG_META || !attr(n, "content"))
        return;
    const std::string content = lowerAsciiCopy(attr(n, "content"));
    if (attrIs(n, "name", "viewport")) {
        const auto value = [&content](std::string_view key) -> std::string {
            const size_t at = content.find(key);
            if (at == std::string::npos)
                return "-";
            size_t from = content.find_first_not_of(" =", at + key.size());
            const size_t to = content.find_first_of(" ,;", from);
            return from == std::string::npos ? std::string() : content.substr(from, to == std::string::npos ? to : to - from);
        };
        const std::string scalable = value("user-scalable"), maximum = value("maximum-scale");
        if (scalable == "no" || scalable == "0")
            add(A11yRule::ViewportNoZoom, n, "user-scalable=" + scalable);
        else if (maximum != "-" && !maximum.empty() && std::strtod(maximum.c_str(), nullptr) < 2.0)
            add(A11yRule::ViewportNoZoom, n, "maximum-scale=" + maximum);
    } else if (attrIs(n, "http-equiv", "refresh")) {
        const std::string_view c = trim(content);
        size_t digits = 0;
        while (digits < c.size() && c[digits] >= '0' && c[digits] <= '9')
            ++digits;
        const long delay = digits ? std::strtol(std::string(c.substr(0, digits)).c_str(), nullptr, 10) : 0;
        if (delay <= 0 || delay > 72000)  // longer than 20 hours is no time limit (2.2.1's exception)
            return;
        const size_t separator = c.find_first_of(";,", digits);
        const bool redirect = separator != std::string_view::npos && !trim(c.substr(separator + 1)).empty();
        add(redirect ? A11yRule::MetaRefreshRedirect : A11yRule::MetaRefreshReload, n, std::to_string(delay));
    }
}

void A11yChecker::focus(const GumboNode& n)
{
    constexpr long NoIndex = -1;
    if (const long tabindex = tabindexOf(n, NoIndex); tabindex > 0)
        add(A11yRule::PositiveTabindex, n, std::to_string(tabindex));
    if (ariaHidden && n.v.element.tag != GUMBO_TAG_BODY && !hidden && inFocusOrder(n))
        add(A11yRule::AriaHiddenFocus, n, elementName(n) + " element");
}

// Elements that are no control of themselves: scripts on them need the focus and keys given too.
constexpr std::string_view PlainElements =
    "div span a img li td th tr p i b em strong small h1 h2 h3 h4 h5 h6 section article header footer nav aside main "
    "figure svg";
constexpr std::string_view PointerEvents = "onmousedown onmouseup ondblclick";  // hover effects are not functions
constexpr std::string_view KeyEvents = "onclick onkeydown onkeyup onkeypress onfocus onblur";
// What a select's change handler does when it leaves the page or sends its form.
constexpr std::string_view Navigating[] = {"location", ".submit(", "window.open(", "navigate("};

bool anyAttribute(const GumboNode& n, std::string_view names)
{
    bool found = false;
    eachHtmlToken(names, [&](std::string_view a) { found = found || hasAttr(n, std::string(a).c_str()); });
    return found;
}

// What a focus rule may show in place of the outline it removes.
constexpr std::string_view FocusIndicators[] = {"border", "box-shadow", "background", "text-decoration", "color", "filter"};

// Whether a rule's declarations remove the outline ("outline: none", "outline: 0", "outline-style:
// none") and show nothing else.
bool outlineRemovedAlone(std::string_view block)
{
    const std::string b = lowerAsciiCopy(block);
    bool removed = false;
    for (size_t at = b.find("outline"); at != std::string::npos; at = b.find("outline", at + 7)) {
        const size_t colon = b.find(':', at), end = std::min(b.find(';', at), b.size());
        if (colon == std::string::npos || colon > end)
            continue;
        const std::string_view property = trim(std::string_view(b).substr(at, colon - at));
        const std::string_view value = trim(std::string_view(b).substr(colon + 1, end - colon - 1));
        removed = removed || ((property == "outline" || property == "outline-style") &&
                              (value.starts_with("none") || value.starts_with("0")));
    }
    return removed && std::none_of(std::begin(FocusIndicators), std::end(FocusIndicators),
                                   [&](std::string_view p) { return b.find(p) != std::string::npos; });
}

// Focus rules of the page's style sheets that take the focus indicator away. A rule that leaves
// it to :focus-visible, which browsers show for the keyboard, is not one.
void A11yChecker::focusStyles(const GumboNode& n)
{
    if (!n.v.element.children.length)
        return;
    const auto& t = *static_cast<const GumboNode*>(n.v.element.children.data[0]);
    if (t.type != GUMBO_NODE_TEXT)
        return;
    const std::string_view sheet = t.v.text.text;
    size_t ruleStart = 0;
    for (size_t open = sheet.find('{'); open != std::string_view::npos; open = sheet.find('{', open + 1)) {
        const size_t close = sheet.find('}', open);
        const size_t nested = sheet.find('{', open + 1);
        const std::string_view prelude = trim(sheet.substr(ruleStart, open - ruleStart));
        ruleStart = open + 1;
        if (close == std::string_view::npos || (nested != std::string_view::npos && nested < close))
            continue;  // an at-rule's block: its rules follow
        ruleStart = close + 1;
        const std::string lower = lowerAsciiCopy(prelude);
        if (lower.find(":focus") != std::string::npos && lower.find("focus-visible") == std::string::npos &&
            lower.find("focus-within") == std::string::npos && outlineRemovedAlone(sheet.substr(open + 1, close - open - 1))) {
            add(A11yRule::FocusOutlineRemoved, n, prelude.substr(0, 80));
            return;  // once a sheet
        }
    }
}

// Scripts only a pointer can run, and a select that moves on while its choice is changing.
void A11yChecker::scripts(const GumboNode& n, GumboTag tag)
{
    if (n.v.element.attributes.length == 0)
        return;  // no handler: most elements of a page, which need not be named
    const std::string name = elementName(n);
    if (inWordList(PlainElements, name) && explicitRole(n).empty() && !inFocusOrder(n) && !hasAttr(n, "tabindex")) {
        if (hasAttr(n, "onclick"))
            add(A11yRule::ClickWithoutKeyboard, n, name);
        else if (anyAttribute(n, PointerEvents) && !anyAttribute(n, KeyEvents))
            add(A11yRule::PointerOnlyEvents, n, name);
    }
    if (tag == GUMBO_TAG_SELECT)
        if (const char* change = attr(n, "onchange"))
            for (std::string_view what : Navigating)
                if (std::string_view(change).find(what) != std::string_view::npos) {
                    add(A11yRule::SelectChangeNavigates, n);
                    break;
                }
}

void A11yChecker::media(const GumboNode& n, GumboTag tag)
{
    if (tag == GUMBO_TAG_MARQUEE || tag == GUMBO_TAG_BLINK) {
        add(A11yRule::MovingText, n, elementName(n));
        return;
    }
    if (tag != GUMBO_TAG_VIDEO || hasAttr(n, "muted"))
        return;
    const GumboVector& c = n.v.element.children;
    for (unsigned i = 0; i < c.length; ++i) {
        const auto& track = *static_cast<const GumboNode*>(c.data[i]);
        if (isHtmlElement(track, GUMBO_TAG_TRACK) && attrIs(track, "kind", "captions"))
            return;
    }
    add(A11yRule::VideoCaptions, n);
}

// Ids named by labels and ARIA attributes, and the second element of each id given twice.
void A11yChecker::references(const GumboNode& n)
{
    if (const char* id = attr(n, "id"); id && *id) {
        const auto count = page.idCounts.find(id);
        if (count != page.idCounts.end() && count->second > 1 && page.ids.at(id) != &n)
            repeated.emplace(id, &n);
    }
    if (!duplicates)
        return;
    for (const char* name : {"aria-labelledby", "aria-describedby", "aria-controls", "aria-owns",
                             "aria-activedescendant", "aria-errormessage", "aria-details", "for"}) {
        const char* v = attr(n, name);
        if (!v || (name[0] == 'f' && !isHtmlElement(n, GUMBO_TAG_LABEL)))
            continue;
        const std::string_view list = v;
        for (size_t i = 0; i < list.size();) {
            while (i < list.size() && isHtmlSpace(list[i]))
                ++i;
            size_t k = i;
            while (k < list.size() && !isHtmlSpace(list[k]))
                ++k;
            if (k > i)
                referenced.insert(list.substr(i, k - i));
            i = k;
        }
    }
}

void A11yChecker::finish(const GumboNode& document)
{
    if (!titled)
        out.push_back(a11yFinding(A11yRule::DocumentTitle, title && title->v.element.original_tag.data ? tagOffset(*title)
                                                           : head && head->v.element.original_tag.data ? tagOffset(*head)
                                                                                                       : 0));
    for (const auto& [id, second] : repeated)
        if (referenced.count(id))
            add(A11yRule::DuplicateIdReferenced, *second, id);
    // A page that marks its header, navigation or footer as landmarks leads to everything but its
    // main content (a page of no landmarks at all is read from the top).
    if (body && body->v.element.original_tag.data && mains.empty() && landmarks > 0)
        add(A11yRule::NoMainLandmark, *body);
    if (mains.size() > 1)
        add(A11yRule::MainLandmarkTwice, *mains[1]);
    (void)document;
}

}  // namespace qxe
