// What libtidy reports while it parses and checks a page, and which of its findings the engine
// keeps: the ones the tree built by the standard's parsing algorithm judges, the ones about valid
// HTML libtidy does not know, and the ones about copies of elements libtidy made itself are left out.
#include "QxeTidyReports.h"

#include "QxeHtmlAttributes.h"
#include "QxeHtmlElements.h"
#include "QxeHtmlObsolete.h"
#include "QxeNameLists.h"
#include "QxeText.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qxe::tidyrun {

uint32_t TextTable::intern(std::string_view text)
{
    const size_t mask = slots_.size() - 1;
    for (size_t i = std::hash<std::string_view>{}(text) & mask; slots_[i]; i = (i + 1) & mask)
        if (this->text(slots_[i] - 1) == text)
            return slots_[i] - 1;
    const auto id = static_cast<uint32_t>(size());
    bytes_.append(text);
    starts_.push_back(bytes_.size());
    if (size() * 2 > slots_.size()) {
        slots_.assign(slots_.size() * 2, 0);
        for (uint32_t k = 0; k < size(); ++k)
            place(k);
    } else {
        place(id);
    }
    return id;
}

void TextTable::place(uint32_t id)
{
    const size_t mask = slots_.size() - 1;
    size_t i = std::hash<std::string_view>{}(text(id)) & mask;
    while (slots_[i])
        i = (i + 1) & mask;
    slots_[i] = id + 1;
}

Bool TIDY_CALL collectMessage(TidyMessage message)
{
    auto* collected = static_cast<Collected*>(tidyGetAppData(tidyGetMessageDoc(message)));
    const int line = tidyGetMessageLine(message);
    if (collected && tidyGetMessageCode(message) == MISSING_TITLE_ELEMENT) collected->titleInserted = true;
    // Line-0 lines are libtidy's summaries and notes about the whole run.
    if (collected && tidyGetMessageCode(message) == CUSTOM_TAG_DETECTED)
        collected->customElements = true;
    if (collected && line > 0) {
        const char* text = tidyGetMessageDefault(message);
        std::string rule;
        if (templatesReworded()) {
            const char* key = tidyErrorCodeAsKey(uint(tidyGetMessageCode(message)));
            rule = std::string("tidy.") + (key ? key : "");
            text = rule.c_str();
        }
        collected->list.push_back(Reported{line, tidyGetMessageColumn(message), tidyGetMessageCode(message),
                                           collected->texts.intern(text ? text : ""), tidyGetMessageLevel(message)});
        collected->list.back().named = collected->texts.intern(namedBy(message));
    }
    return no;  // nothing goes to libtidy's own output
}

std::string namedText(std::string_view element, std::string_view first, std::string_view second)
{
    std::string out = lowerAsciiCopy(element);
    out += '\x1f';
    out += lowerAsciiCopy(first);
    out += '\x1f';
    out += lowerAsciiCopy(second);
    return out;
}

std::string namedBy(TidyMessage message)
{
    std::string_view element;
    std::string_view quoted[2];
    int n = 0;
    TidyIterator it = tidyGetMessageArguments(message);
    for (bool first = true; it; first = false) {
        TidyMessageArgument arg = tidyGetNextMessageArgument(message, &it);
        if (tidyGetArgType(message, &arg) != tidyFormatType_STRING)
            continue;
        const char* v = tidyGetArgValueString(message, &arg);
        const std::string_view value = v ? v : "";
        if (first && value.size() > 2 && value.front() == '<' && value.back() == '>')
            element = value.substr(1, value.size() - 2);
        else if (n < 2)
            quoted[n++] = value;
    }
    return namedText(element, quoted[0], quoted[1]);
}

Named namedIn(std::string_view packed)
{
    Named n;
    const size_t a = packed.find('\x1f');
    if (a == std::string_view::npos)
        return n;
    const size_t b = packed.find('\x1f', a + 1);
    n.element = packed.substr(0, a);
    n.first = packed.substr(a + 1, b - a - 1);
    n.second = b == std::string_view::npos ? std::string_view() : packed.substr(b + 1);
    return n;
}

// Length in UTF-16 units of the tag that starts at byte `at`, or 0 when no tag starts there.
int32_t spanAt(std::string_view line, size_t at)
{
    if (at >= line.size() || line[at] != '<')
        return 0;
    const size_t close = line.find('>', at);
    if (close == std::string_view::npos)
        return 0;
    int32_t units = 0;
    for (size_t i = at; i <= close; ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

namespace {

// libtidy's findings that make a document non-conforming to the HTML standard: these are errors,
// whatever level libtidy gives them. Everything else keeps libtidy's level (its advice, such as
// "trimming empty" or "inserting implicit" where the result conforms, stays a warning; the
// accessibility checks stay in their group).
struct ConformanceError {
    uint32_t code;
    const char* why;
};
constexpr ConformanceError ConformanceErrors[] = {
    // Removed and obsolete elements and attributes.
    {REMOVED_HTML5, "the element or attribute is obsolete in HTML"},
    {BAD_SUMMARY_HTML5, "table summary is an obsolete attribute"},
    {OBSOLETE_ELEMENT, "xmp, listing and plaintext are obsolete elements"},
    {ELEMENT_VERS_MISMATCH_ERROR, "the element is not part of the document's HTML"},
    {ELEMENT_VERS_MISMATCH_WARN, "the element is not part of the document's HTML"},
    {MISMATCHED_ATTRIBUTE_ERROR, "the attribute is not allowed on the element in HTML"},
    {MISMATCHED_ATTRIBUTE_WARN, "the attribute is not allowed on the element in HTML"},
    {ATTRIBUTE_IS_NOT_ALLOWED, "the attribute is not allowed on the element"},
    {ID_NAME_MISMATCH, "a's name attribute is obsolete, and must equal the id where both are given"},
    // Missing required elements and attributes.
    {MISSING_TITLE_ELEMENT, "a document needs a title element"},
    {MISSING_ATTRIBUTE, "a required attribute is missing (img alt, the src of script ...)"},
    {MISSING_ATTR_VALUE, "the attribute's value may not be empty"},
    {MISSING_IMAGEMAP, "a usemap must name a map of the document"},
    // Duplicate ids and attributes.
    {REPEATED_ATTRIBUTE, "an attribute may appear once in a start tag"},
    {JOINING_ATTRIBUTE, "an attribute may appear once in a start tag"},
    // Unclosed, misnested and stray tags; content where it may not be.
    {MISSING_ENDTAG_FOR, "an element that needs its end tag was left open"},
    {MISSING_ENDTAG_BEFORE, "an element that needs its end tag was left open"},
    {MISSING_STARTTAG, "an end tag without its element"},
    {NON_MATCHING_ENDTAG, "misnested tags"},
    {COERCE_TO_ENDTAG, "a start tag where its end tag was meant leaves the element open"},
    {DISCARDING_UNEXPECTED, "a stray tag the parser ignores"},
    {UNEXPECTED_ENDTAG, "a stray end tag"},
    {UNEXPECTED_ENDTAG_IN, "a stray end tag"},
    {UNEXPECTED_ENDTAG_ERR, "a stray end tag"},
    {USING_BR_INPLACE_OF, "a stray end tag the parser turns into an element"},
    {REPLACING_UNEX_ELEMENT, "a stray tag the parser replaces"},
    {REPLACING_ELEMENT, "a tag the parser replaces by another"},
    {ILLEGAL_NESTING, "the element may not be nested in this one"},
    {CANT_BE_NESTED, "the element may not be nested in itself"},
    {TAG_NOT_ALLOWED_IN, "the element is not allowed in this element"},
    {TOO_MANY_ELEMENTS, "the element may appear once"},
    {TOO_MANY_ELEMENTS_IN, "the element may appear once here"},
    {DUPLICATE_FRAMESET, "a document has one frameset"},
    {CONTENT_AFTER_BODY, "content after the body's end"},
    {FOUND_STYLE_IN_BODY, "style belongs in the head"},
    {MOVED_STYLE_TO_HEAD, "style belongs in the head"},
    {ELEMENT_NOT_EMPTY, "the element was not closed"},
    {UNEXPECTED_END_OF_FILE, "the document ends inside a tag or an element"},
    {UNEXPECTED_END_OF_FILE_ATTR, "the document ends inside an attribute"},
    {MALFORMED_COMMENT_EOS, "the document ends inside a comment"},
    {MALFORMED_COMMENT_DROPPING, "a malformed comment"},
    // Unknown elements and attributes, invalid attribute values.
    {UNKNOWN_ELEMENT, "the element is not an element of HTML"},
    {UNKNOWN_ELEMENT_LOOKS_CUSTOM, "a custom element's name must start with a lower-case letter and hold a hyphen"},
    {PROPRIETARY_ELEMENT, "the element is not an element of HTML"},
    {PROPRIETARY_ATTRIBUTE, "the attribute is not an attribute of the element"},
    {PROPRIETARY_ATTR_VALUE, "the attribute's value is not one the attribute takes"},
    {BAD_ATTRIBUTE_VALUE, "the attribute's value is not one the attribute takes"},
    {BAD_ATTRIBUTE_VALUE_REPLACED, "the attribute's value is not one the attribute takes"},
    {INVALID_ATTRIBUTE, "the attribute's name is not a valid name"},
    {UNEXPECTED_EQUALSIGN, "an attribute without a name"},
    {UNEXPECTED_GT, "a tag without its closing >"},
    {UNEXPECTED_QUOTEMARK, "a quote mark inside an attribute's name"},
    {MISSING_QUOTEMARK, "an attribute value without its closing quote"},
    {SUSPECTED_MISSING_QUOTE, "an attribute value without its closing quote"},
    {BACKSLASH_IN_URI, "a backslash is not allowed in a URL"},
    {FIXED_BACKSLASH, "a backslash is not allowed in a URL"},
    {NEWLINE_IN_URI, "a line break inside a URL"},
    // Document type.
    {MISSING_DOCTYPE, "a document starts with <!DOCTYPE html>"},
    {MALFORMED_DOCTYPE, "the document type declaration is malformed"},
    {DOCTYPE_AFTER_TAGS, "the document type declaration must come first"},
    {XML_DECLARATION_DETECTED, "an XML declaration is not allowed in an HTML document"},
    // Character references and characters.
    {INVALID_NCR, "the numeric character reference names no allowed character"},
    {MISSING_SEMICOLON, "a named character reference must end with a semicolon"},
    {MISSING_SEMICOLON_NCR, "a numeric character reference must end with a semicolon"},
    {INVALID_SGML_CHARS, "a control character is not allowed in a document"},
    {VENDOR_SPECIFIC_CHARS, "a control character is not allowed in a document"},
    {INVALID_UTF8, "bytes that are not the declared encoding"},
    {INVALID_UTF16, "bytes that are not the declared encoding"},
    {BAD_SURROGATE_PAIR, "a lone surrogate is not a character"},
    {BAD_SURROGATE_LEAD, "a lone surrogate is not a character"},
    {BAD_SURROGATE_TAIL, "a lone surrogate is not a character"},
    {ENCODING_MISMATCH, "bytes that are not the declared encoding"},
};

}  // namespace

bool conformanceError(uint32_t code)
{
    for (const ConformanceError& e : ConformanceErrors)
        if (e.code == code)
            return true;
    return false;
}

namespace {

// The elements libtidy is told of are HTML's; its "proprietary attribute" findings are dropped for
// every attribute the standard's tables give the element (elementTakes): the built tree judges
// attributes itself.
static_assert(names::elementsAll(ModernBlockElements) && names::elementsAll(ModernInlineElements),
              "libtidy is told only of HTML's elements");

// libtidy asks for attributes older HTML versions required (on a page with their doctype) that the
// current standard does not: a table's summary, which it makes obsolete, and the type of script
// and style, which "should be omitted" for JavaScript and CSS. Such advice is not given.
bool requiredOnlyByOlderHtml(uint32_t code, const Named& n)
{
    return code == MISSING_ATTRIBUTE && (n.first == "summary" || n.first == "type");
}

}  // namespace

// Whether a finding of libtidy's is about valid HTML it does not know, or about work of its own
// that changes nothing in the page: such findings are not reported.
bool validModernHtml(uint32_t code, const Named& n, bool customElements)
{
    switch (code) {
    case PROPRIETARY_ATTRIBUTE:
        if (n.first.starts_with("aria-") || n.first.starts_with("data-"))
            return true;
        return elementTakes(std::string(n.element), std::string(n.first));
    case BAD_ATTRIBUTE_VALUE:
        // Dialog forms.
        return n.second == "dialog" && ((n.element == "form" && n.first == "method") ||
                                        ((n.element == "button" || n.element == "input") && n.first == "formmethod"));
    case PROPRIETARY_ELEMENT:
        // The elements libtidy is told of, which it then calls its own.
        return inWordList(ModernBlockElements, n.element) || inWordList(ModernInlineElements, n.element);
    case MISSING_ATTRIBUTE:
        return requiredOnlyByOlderHtml(code, n);
    case CUSTOM_TAG_DETECTED:
        return true;  // an autonomous custom element, as the standard allows
    case UNESCAPED_AMPERSAND:
        return true;  // a bare "&" that starts no reference is allowed
    case MISSING_QUOTEMARK_OPEN:
        return true;  // an unquoted attribute value is allowed
    case MISSING_ENDTAG_OPTIONAL:
        return true;  // so is leaving out an optional end tag (</li>, </p> ...)
    case INSERTING_TAG:
    case TRIM_EMPTY_ELEMENT:
        // A template's contents are blanked for libtidy, which then finds it empty.
        if (code == TRIM_EMPTY_ELEMENT && n.element == "template")
            return true;
        // Around custom elements libtidy takes for blocks, it splits and trims paragraphs that
        // browsers keep whole.
        return customElements && n.element == "p";
    case ATTRIBUTE_VALUE_REPLACED:
        // libtidy's own output would be UTF-8; the page is not rewritten, nothing is replaced.
        return n.element == "meta";
    default:
        return false;
    }
}

// libtidy's findings the tree judges whatever they say.
constexpr uint32_t JudgedOnTheTree[] = {
    MISSING_DOCTYPE,  // said with the doctypes (doctypeMessage)
    MISSING_ENDTAG_FOR,
    MISSING_ENDTAG_BEFORE,
    MISSING_STARTTAG,
    NON_MATCHING_ENDTAG,
    COERCE_TO_ENDTAG,
    DISCARDING_UNEXPECTED,
    UNEXPECTED_ENDTAG,
    UNEXPECTED_ENDTAG_IN,
    UNEXPECTED_ENDTAG_ERR,
    USING_BR_INPLACE_OF,
    REPLACING_UNEX_ELEMENT,
    ILLEGAL_NESTING,
    CANT_BE_NESTED,
    TAG_NOT_ALLOWED_IN,
    INSERTING_TAG,
    ELEMENT_NOT_EMPTY,
    CONTENT_AFTER_BODY,
    UNEXPECTED_END_OF_FILE,
    MISSING_SEMICOLON,
    MISSING_SEMICOLON_NCR,
    INVALID_NCR,
    BAD_SURROGATE_PAIR,  // "&#xD800;": a character reference to a surrogate, the tree's error
    BAD_SURROGATE_LEAD,
    BAD_SURROGATE_TAIL,
    UNKNOWN_ENTITY,
    REPLACING_ELEMENT,  // "</p>" as "<br>" where libtidy takes a p for inline content (in a dt)
    XML_DECLARATION_DETECTED,  // the parser's own error says it at the same place
    BAD_CDATA_CONTENT,  // "</a>" in a script's string: only "</script" ends its text
    ANCHOR_NOT_UNIQUE,  // libtidy's repairs can copy an element, and its id with it
    MALFORMED_COMMENT_EOS,  // "--!>" closes a comment, which libtidy reads on to the end
    MISSING_TITLE_ELEMENT,  // said where the head ends, not at its start
    // Which elements and attributes exist, are obsolete, are required and are allowed where they
    // are: the standard's tables (QxeHtmlElements.cpp, QxeHtmlObsolete.cpp) under every doctype,
    // not libtidy's, which predate the current standard and follow an older doctype.
    MISSING_ATTRIBUTE,
    PROPRIETARY_ATTRIBUTE,
    MISMATCHED_ATTRIBUTE_ERROR,
    MISMATCHED_ATTRIBUTE_WARN,
    ATTRIBUTE_IS_NOT_ALLOWED,
    REMOVED_HTML5,
    BAD_SUMMARY_HTML5,
    OBSOLETE_ELEMENT,
    ELEMENT_VERS_MISMATCH_ERROR,
    ELEMENT_VERS_MISMATCH_WARN,
    UNKNOWN_ELEMENT,
    UNKNOWN_ELEMENT_LOOKS_CUSTOM,
    PROPRIETARY_ELEMENT,
    FOUND_STYLE_IN_BODY,  // where style may stand: its row's parents
    MOVED_STYLE_TO_HEAD,
    MISSING_IMAGEMAP,  // the tree follows usemap to its map; ismap alone is allowed
};

// libtidy's findings the tree judges when they are about the elements and attributes named.
bool judgedOnTheTreeHere(uint32_t code, const Named& n)
{
    const std::string element(n.element), attribute(n.first);
    switch (code) {
    case ID_NAME_MISMATCH:
        // The standard asks it of a and map only; a form's name is its own.
        return element != "a" && element != "map";
    case BAD_ATTRIBUTE_VALUE:
        // The tree's checks of ids are the standard's (no whitespace, not empty), not an older
        // HTML's, and say each fault once; an obsolete attribute is an error whatever its value.
        return element == "svg" || element == "math" || attribute == "id" || (element == "area" && attribute == "shape") ||
               obsoleteAttributeAdvice(element, attribute) != nullptr || valueHasRule(element, attribute);
    case MISSING_ATTR_VALUE:
        // A slot's name is any string, the empty one included.
        return inWordList("href alt value title class style content placeholder lang id", attribute) ||
               (element == "slot" && attribute == "name") || valueHasRule(element, attribute);
    case INVALID_ATTRIBUTE:
        // A quote, "<" or "=" in an attribute's name is the parser's error, said once by the tree.
        return attribute.find_first_of("\"'<=") != std::string::npos;
    case TOO_MANY_ELEMENTS:
    case TOO_MANY_ELEMENTS_IN:
        // A second title or base: the tree says it at its own tag, libtidy at the head's.
        return attribute == "title" || attribute == "base" || element == "title" || element == "base";
    case UNEXPECTED_EQUALSIGN:  // "<p =a>": the parser's error too
        return true;
    case INVALID_UTF8: {
        // U+FFFE and U+FFFF (and their kin in the other planes) are well-formed UTF-8 that
        // libtidy calls bytes: the tree says them as the noncharacters they are.
        const std::string_view code = n.second.empty() ? n.first : n.second;
        return code.ends_with("fffe") || code.ends_with("ffff");
    }
    case NEWLINE_IN_URI:
    case BACKSLASH_IN_URI:
    case FIXED_BACKSLASH:
    case ILLEGAL_URI_REFERENCE:
    case ESCAPED_ILLEGAL_URI:
    case ILLEGAL_URI_CODEPOINT:
    case WHITE_IN_URI:
        // The tree's check of the URL says what is wrong with it, once; characters outside ASCII
        // and "&copy=" in a query are valid.
        return inWordList("a area link base img script iframe embed audio video track input source form object "
                          "blockquote q ins del",
                          element);
    default:
        return false;
    }
}

// libtidy's findings that the tree built by the standard's parsing algorithm judges instead
// (QxeConformance.cpp): how tags nest and close, duplicate ids (libtidy's older parser closes a paragraph at a
// button, makes a list of a menu's items, nests a forgotten </a> deeper and deeper), character
// references (in an attribute value "&copy=" is no reference at all), an img's alt (a figure's
// caption may describe it) and src (srcset may stand for it), SVG and MathML, which keep their own attribute sets, and empty values
// the standard allows (an empty URL is a link to the page itself).
bool judgedOnTheBuiltTree(uint32_t code, const Named& named)
{
    return std::find(std::begin(JudgedOnTheTree), std::end(JudgedOnTheTree), code) != std::end(JudgedOnTheTree) ||
           judgedOnTheTreeHere(code, named);
}

// libtidy's findings about whether an attribute exists or is allowed on its element: the built
// tree says them, but of a crowded tag only for the attributes it was given.
bool aboutAnAttributesName(uint32_t code)
{
    return code == PROPRIETARY_ATTRIBUTE || code == MISMATCHED_ATTRIBUTE_ERROR || code == MISMATCHED_ATTRIBUTE_WARN ||
           code == ATTRIBUTE_IS_NOT_ALLOWED;
}

// Whether a finding of libtidy's is about an element it made itself: it copies an inline element
// into each block it holds ("<font><p>a</p><p>b</p></font>" gets a font in each p) and says of
// each copy what it says of the element, at a place where the page has no such tag. The built
// tree has the element once, and so do the messages: a finding about an element (or one of its
// attributes) is kept where its start tag is.
bool aboutACopy(const Reported& rep, const Named& named, ColumnCursor& cursor)
{
    switch (rep.code) {
    case REMOVED_HTML5:
    case PROPRIETARY_ELEMENT:
    case UNKNOWN_ELEMENT:
    case ELEMENT_VERS_MISMATCH_ERROR:
    case ELEMENT_VERS_MISMATCH_WARN:
    case PROPRIETARY_ATTRIBUTE:
    case MISMATCHED_ATTRIBUTE_ERROR:
    case MISMATCHED_ATTRIBUTE_WARN:
    case ATTRIBUTE_IS_NOT_ALLOWED:
    case BAD_ATTRIBUTE_VALUE:
    case PROPRIETARY_ATTR_VALUE:
        break;
    default:
        return false;
    }
    const std::string_view element = named.element;
    if (element.empty())
        return false;
    size_t at = 0;
    cursor.character(rep.line, rep.column, at);
    const std::string_view line = cursor.bytes();
    return at >= line.size() || line[at] != '<' || lowerAsciiCopy(line.substr(at + 1, element.size())) != element;
}

// libtidy's findings on an SVG or MathML element, which it takes for an HTML one of the same name
// or judges by older lists: the built tree judges those by their own languages. Such a finding
// names (first) an element of which an SVG or MathML start tag is on the finding's line ("<title>
// proprietary attribute ...", "moved <style> tag to <head>!").
bool onForeignElement(const Conformance& tree, const Source& src, int64_t line, const Named& named)
{
    if (tree.foreignTags.empty() || line < 1 || size_t(line) > src.lineStarts.size())
        return false;
    const std::string_view element = named.element;
    if (element.empty())
        return false;
    const size_t from = src.lineStarts[size_t(line) - 1];
    const size_t to = size_t(line) < src.lineStarts.size() ? src.lineStarts[size_t(line)] : src.utf8.size();
    auto it = std::lower_bound(tree.foreignTags.begin(), tree.foreignTags.end(), from,
                               [](const auto& tag, size_t at) { return tag.first < at; });
    for (; it != tree.foreignTags.end() && it->first < to; ++it)
        if (it->second == element)
            return true;
    return false;
}

// The engine's type of a libtidy level; accessibility checks get their flag (and their category).
int32_t messageType(TidyReportLevel level, uint32_t& flags)
{
    switch (level) {
    case TidyInfo: return QXETypeComment;
    case TidyWarning: return QXETypeWarning;
    case TidyConfig: return QXETypeMessage;
    case TidyAccess:
        flags |= QXEMessageAccessibility;
        return QXETypeWarning;
    case TidyError:
    case TidyBadDocument:
    case TidyFatal:
        return QXETypeError;
    default:
        return NotReported;
    }
}

// What libtidy said of the attributes of crowded tags it checked apart, each tag's after what it said
// up to the tag in the page.
void addCrowdedReports(std::vector<CrowdedReport> reports, const std::vector<std::pair<int, int>>& places,
                       Collected& collected)
{
    std::vector<Reported> merged;
    merged.reserve(collected.list.size() + reports.size());
    size_t next = 0;
    for (size_t r = 0; r < reports.size(); ++r) {
        const auto [line, column] = places[reports[r].tag];
        if (r == 0 || reports[r].tag != reports[r - 1].tag)
            while (next < collected.list.size() &&
                   std::pair(collected.list[next].line, collected.list[next].column) <= std::pair(line, column))
                merged.push_back(collected.list[next++]);
        merged.push_back(Reported{line, column, reports[r].code, collected.texts.intern(reports[r].text), reports[r].level,
                                  true, collected.texts.intern(reports[r].named)});
    }
    merged.insert(merged.end(), collected.list.begin() + ptrdiff_t(next), collected.list.end());
    // At each tag, as libtidy says them of one tag: the repeats first.
    for (size_t i = 0; i < merged.size();) {
        size_t end = i + 1;
        while (end < merged.size() && merged[end].line == merged[i].line && merged[end].column == merged[i].column)
            ++end;
        if (end - i > 1)
            std::stable_partition(merged.begin() + ptrdiff_t(i), merged.begin() + ptrdiff_t(end), [](const Reported& r) {
                return r.code == REPEATED_ATTRIBUTE || r.code == JOINING_ATTRIBUTE;
            });
        i = end;
    }
    collected.list = std::move(merged);
}

}  // namespace qxe::tidyrun
