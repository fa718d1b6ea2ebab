// The mobile group: what makes a page work on a phone's screen: a viewport that follows the
// device's width, text large enough to read and nothing wider than a small screen as the page's
// own style sheets decide (read by the style rules' reader on the CSS room's tokenizer, no
// layout), and no plug-ins.
#include "QxeA11yDom.h"
#include "QxeA11yLayout.h"
#include "QxeA11yRules.h"
#include "QxeA11yStyles.h"
#include "QxeCssTokens.h"
#include "QxeGroupRules.h"
#include "QxeText.h"
#include "qxeapi.h"

#include <optional>
#include <string>
#include <vector>

namespace qxe {

namespace {

constexpr double SmallestTextPx = 12;
constexpr double NarrowScreenPx = 360;

struct LengthUnit {
    const char* unit;
    double px;
};
constexpr LengthUnit Units[] = {
    {"px", 1}, {"pt", 4.0 / 3}, {"pc", 16}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
    {"q", 96 / 101.6}, {"em", RootFontPx}, {"rem", RootFontPx},
};
struct SizeKeyword {
    const char* word;
    double px;
};
constexpr SizeKeyword FontSizeKeywords[] = {{"xx-small", 9}, {"x-small", 10}};

// A length token in CSS pixels; none for a percentage, a relative unit of the viewport, or a
// keyword.
std::optional<double> pixels(const css::Token& t)
{
    if (t.type == css::TokenType::Number && t.number == 0)
        return 0.0;
    if (t.type != css::TokenType::Dimension)
        return std::nullopt;
    const std::string unit = lowerAsciiCopy(t.value);
    for (const LengthUnit& u : Units)
        if (unit == u.unit)
            return t.number * u.px;
    return std::nullopt;
}


// A declaration the checks judge: its property (lower case) and the tokens of its value.
struct Declaration {
    std::string property;
    std::vector<css::Token> value;
    size_t offset;  // of its name, in the sheet
};

Declaration judged(const StyleDeclaration& d)
{
    Declaration out{d.property, {}, d.offset};
    css::Tokenizer tokens(d.value);
    for (css::Token t = tokens.next(); t.type != css::TokenType::Eof; t = tokens.next())
        if (t.type != css::TokenType::Whitespace)
            out.value.push_back(std::move(t));
    return out;
}

// Whether a rule's selector list matches an element of the page, as far as the tree decides (a
// selector it cannot decide applies).
bool selectorApplies(const GroupPage& page, std::string_view list)
{
    bool decided = false;
    for (size_t from = 0;;) {
        const size_t comma = list.find(',', from);
        const std::string_view one = list.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        // The whole selector where the tree decides it; else its subject's type, ids and classes.
        Selector subject = parseSelector(one);
        if (!subject.decided || subject.state)
            subject = looseSubject(one);
        decided = decided || subject.decided;
        for (const GumboNode* n : page.elements)
            if (selectorMatches(subject, *n))
                return true;
        if (comma == std::string_view::npos)
            return !decided;
        from = comma + 1;
    }
}

// Media a small screen may show: what a screen may show, unless it asks for a wide one.
bool mediaMayBeSmallScreen(std::string_view media)
{
    const std::string query = lowerAsciiCopy(media);
    return mediaMayBeScreen(media) && query.find("min-width") == std::string::npos &&
           query.find("width >") == std::string::npos && query.find("width>") == std::string::npos;
}

// Calls `f` for each declaration of `properties` (a word list) in `sheet` that applies to the page,
// read by the style rules' reader on the CSS room's tokenizer: in a style attribute (`inline_`)
// all; in a sheet those in rules whose selector list matches an element of the page, outside media
// no small screen shows and at-rules of other kinds (@font-face, @keyframes ...).
template <typename F>
void eachDeclaration(const GroupPage& page, std::string_view sheet, bool inline_, std::string_view properties, F&& f)
{
    if (inline_) {
        for (const StyleDeclaration& d : readDeclarations(sheet, properties))
            f(judged(d));
        return;
    }
    const std::vector<StyleRule> rules = readStyleSheet(sheet, properties, mediaMayBeSmallScreen).rules;
    // The reader gives a rule for each selector of a list, one after another with the same
    // declarations: the list is judged whole, as the rule stands in the sheet.
    for (size_t i = 0; i < rules.size();) {
        const size_t at = rules[i].declarations.front().offset;
        std::string list = rules[i].selector;
        size_t next = i + 1;
        for (; next < rules.size() && rules[next].declarations.front().offset == at; ++next)
            list += "," + rules[next].selector;
        if (selectorApplies(page, list))
            for (const StyleDeclaration& d : rules[i].declarations)
                f(judged(d));
        i = next;
    }
}

template <typename F>
void eachPageDeclaration(const GroupPage& page, std::string_view properties, F&& f)
{
    for (const PageStyle& style : page.styles)
        eachDeclaration(page, style.text, style.attribute, properties, [&](const Declaration& d) {
            f(d, std::min(style.offset + d.offset, page.text.size()));
        });
}

const GumboNode* viewport(const GroupPage& page)
{
    for (const GumboNode* n : page.elements)
        if (n->v.element.tag == GUMBO_TAG_META && attrIs(*n, "name", "viewport"))
            return n;
    return nullptr;
}

void viewportMissing(GroupPage& page, const GroupRule& row)
{
    if (!viewport(page))
        page.add(row, page.head ? page.at(*page.head) : page.html ? page.at(*page.html) : 0);
}

void viewportFixed(GroupPage& page, const GroupRule& row)
{
    const GumboNode* meta = viewport(page);
    const char* content = meta ? attr(*meta, "content") : nullptr;
    if (!meta)
        return;
    std::string list = lowerAsciiCopy(content ? content : "");
    for (char& c : list)
        if (c == ',' || c == ';')
            c = ' ';
    bool deviceWidth = false;
    std::string width;
    eachHtmlToken(list, [&](std::string_view item) {
        if (item.rfind("width=", 0) == 0)
            width = item.substr(6);
    });
    deviceWidth = width == "device-width";
    if (!deviceWidth)
        page.add(row, page.at(*meta), content ? content : "");
}

void fontSize(GroupPage& page, const GroupRule& row)
{
    eachPageDeclaration(page, "font-size font", [&](const Declaration& d, size_t at) {
        if (d.value.empty())
            return;
        std::optional<double> px;
        for (const css::Token& t : d.value) {
            if (t.type == css::TokenType::Ident)
                for (const SizeKeyword& k : FontSizeKeywords)
                    if (iequals(t.value, k.word))
                        px = k.px;
            if (!px && t.type == css::TokenType::Percentage && d.property == "font-size")
                px = t.number * RootFontPx / 100;
            if (!px)
                px = pixels(t);
            if (px || d.property == "font-size")
                break;
        }
        if (px && *px > 0 && *px < SmallestTextPx)
            page.add(row, at, pxText(*px) + "px");
    });
}

void fixedWidth(GroupPage& page, const GroupRule& row)
{
    eachPageDeclaration(page, "width min-width", [&](const Declaration& d, size_t at) {
        if (d.value.empty())
            return;
        const std::optional<double> px = pixels(d.value.front());
        if (px && *px > NarrowScreenPx)
            page.add(row, at, (d.property == "width" ? "width of " : "minimum width of ") + pxText(*px) + "px");
    });
}

// Content for a plug-in (Flash, Java, Silverlight ...), which phones do not run.
void plugin(GroupPage& page, const GroupRule& row)
{
    for (const GumboNode* n : page.elements) {
        const GumboTag tag = n->v.element.tag;
        if (tag != GUMBO_TAG_OBJECT && tag != GUMBO_TAG_EMBED && tag != GUMBO_TAG_APPLET)
            continue;
        const char* typeAttr = attr(*n, "type");
        const char* sourceAttr = attr(*n, tag == GUMBO_TAG_OBJECT ? "data" : "src");
        const std::string type = lowerAsciiCopy(trim(typeAttr ? typeAttr : ""));
        std::string path = lowerAsciiCopy(trim(sourceAttr ? sourceAttr : ""));
        path = path.substr(0, path.find_first_of("?#"));
        bool plugged = tag == GUMBO_TAG_APPLET || hasAttr(*n, "classid") || type.rfind("application/x-", 0) == 0 ||
                       type.find("java") != std::string::npos;
        for (const char* extension : {".swf", ".xap", ".class", ".jar"})
            plugged = plugged || path.ends_with(extension);
        const size_t at = page.at(*n);
        if (plugged && !page.reported(at, {QXEMessageIdObsolete, QXEMessageIdUnknownElement}))
            page.add(row, at, elementName(*n));
    }
}

// Targets too small for a finger, as WCAG's target size decides them: where the accessibility
// checks said it, their message names the mobile group too (one message for one fault).
void tapTargets(GroupPage& page, const GroupRule& row)
{
    if (!page.html)
        return;
    const int32_t sameFault = a11yRuleRow(A11yRule::TargetSize).id;
    for (const SmallTarget& t : smallTargets(*page.html)) {
        const size_t at = page.at(*t.node);
        if (ConformanceFinding* said = page.earlierFinding(at, sameFault))
            said->text += " [Mobile: tap target]";
        else
            page.add(row, at, t.detail);
    }
}

constexpr int32_t MobileId = QXEMessageIdMobileFirst;

constexpr GroupRule MobileRows[] = {
    {"mobile.viewport", MobileId + 0, QXETypeError,
     "The page has no viewport: add <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"> so "
     "that phones show it at their own width.", viewportMissing},
    {"mobile.viewport", MobileId + 1, QXETypeWarning,
     "The viewport \"%s\" does not follow the device's width: give it width=device-width.", viewportFixed},
    {"mobile.font-size", MobileId + 2, QXETypeWarning,
     "Text of %s is too small to read on a phone: use 12px or more.", fontSize},
    {"mobile.fixed-width", MobileId + 3, QXETypeWarning,
     "A fixed %s is wider than a small phone's 360px screen: use max-width, a percentage or a media query.",
     fixedWidth},
    {"mobile.plugin", MobileId + 4, QXETypeError,
     "This %s needs a plug-in, which phones and current browsers do not run: use HTML video, audio or images.",
     plugin},
    {"mobile.tap-target", MobileId + 5, QXETypeWarning,
     "The %s, too small to tap beside the targets near it: make it at least 24 by 24 CSS pixels (min-width, "
     "min-height or padding), or keep 24px between it and the next target.", tapTargets},
};

constexpr GroupTable MobileTable{"mobile", "Mobile", MobileRows};

}  // namespace

const GroupTable& mobileRules()
{
    return MobileTable;
}

}  // namespace qxe
