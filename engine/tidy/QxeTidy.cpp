// HTML and XHTML checks and the HTML Tidy tool, both through libtidy.
#include "QxeEngine.h"

#include "QxeA11y.h"
#include "QxeConformance.h"
#include "QxeCrowdedTags.h"
#include "QxeCssLinks.h"
#include "QxeDepthGuard.h"
#include "QxeHtmlAttributes.h"
#include "QxeHtmlObsolete.h"
#include "QxeText.h"
#include "QxeTidyStack.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qxe {

namespace {

// libtidy sets the process locale from the environment when it creates its first document unless
// a language was chosen: choose English once, before any document exists. No document is made
// here: libtidy's first one keeps nothing of its allocator's past its release, so it may as well
// be the first guarded one.
void initTidy()
{
    static std::once_flag once;
    std::call_once(once, [] { tidySetLanguage("en"); });
}

// libtidy 5.6 keeps one tag table for all documents and changes it while it parses (per the
// document type), so two documents must never be worked on at once: everything between
// tidyCreate and tidyRelease runs under this lock.
std::mutex& tidyMutex()
{
    static std::mutex m;
    return m;
}

// Distinct texts, each kept once: libtidy says the same few things many times over in a large
// document, so its messages keep the number of their text instead of a copy of it.
class TextTable {
public:
    uint32_t intern(std::string_view text);
    std::string_view text(uint32_t id) const
    {
        return std::string_view(bytes_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    size_t size() const { return starts_.size() - 1; }

private:
    void place(uint32_t id);

    std::string bytes_;                           // the texts back to back
    std::vector<size_t> starts_{0};               // where each text starts, and the end
    std::vector<uint32_t> slots_ = std::vector<uint32_t>(256, 0);  // open addressing: id + 1, 0 free
};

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

// What libtidy reported, in its order.
struct Reported {
    int line;
    int column;
    uint32_t code;
    uint32_t text;             // in Collected::texts
    TidyReportLevel level;
    bool crowded = false;      // about an attribute of a crowded tag the built tree was not given
};

struct Collected {
    std::vector<Reported> list;
    TextTable texts;
    bool customElements = false;  // libtidy met an autonomous custom element
    // libtidy put in a title the document lacks: the repaired tree's empty title is not the page's.
    bool titleInserted = false;
};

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
        collected->list.push_back(Reported{line, tidyGetMessageColumn(message), tidyGetMessageCode(message),
                                           collected->texts.intern(text ? text : ""), tidyGetMessageLevel(message)});
    }
    return no;  // nothing goes to libtidy's own output
}

// libtidy counts columns from 1 with tabs expanded to 8, one column per character; the engine
// reports characters as UTF-16 units from 1. The cursor walks a line's UTF-8 bytes and goes on
// from where it stopped when the next column on the same line lies further on, so a long line (a
// whole document on one line) is walked once per pass of libtidy rather than once per message.
class ColumnCursor {
public:
    explicit ColumnCursor(const Source& src) : src_(src) {}
    // The character of the column (0 for a column below 1; a column past the line's end means the
    // end of the line); `at` receives the byte offset of that character in bytes().
    int32_t character(int64_t line, int column, size_t& at)
    {
        if (line != line_) {
            line_ = line;
            bytes_ = src_.lineBytes(line);
            restart();
        }
        at = 0;
        if (column <= 0)
            return 0;
        if (column < lastColumn_)
            restart();
        lastColumn_ = column;
        while (i_ < bytes_.size() && col_ < column) {
            const auto b = static_cast<unsigned char>(bytes_[i_]);
            col_ = b == '\t' ? ((col_ - 1) / 8 + 1) * 8 + 1 : col_ + 1;
            const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            units_ += n == 4 ? 2 : 1;
            i_ += n;
        }
        at = i_;
        return units_ + 1;
    }
    // The bytes of the line of the last call, without its line break.
    std::string_view bytes() const { return bytes_; }

private:
    void restart()
    {
        lastColumn_ = 0;
        col_ = 1;
        units_ = 0;
        i_ = 0;
    }

    const Source& src_;
    int64_t line_ = -1;
    std::string_view bytes_;
    int lastColumn_ = 0;
    int col_ = 1;
    int32_t units_ = 0;
    size_t i_ = 0;
};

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

bool conformanceError(uint32_t code)
{
    for (const ConformanceError& e : ConformanceErrors)
        if (e.code == code)
            return true;
    return false;
}

// Names of the current HTML standard that libtidy 5.6 does not know: elements it is told of, and
// attributes whose "proprietary attribute" finding is dropped. An attribute listed for "*" is a
// global one.
constexpr const char* ModernBlockElements = "search";
constexpr const char* ModernInlineElements = "data slot";
struct ModernAttributes {
    const char* elements;
    const char* names;
};
constexpr ModernAttributes ModernAttributeList[] = {
    {"*", "autocapitalize autocorrect enterkeyhint exportparts inert inputmode is itemid itemprop itemref "
          "itemscope itemtype nonce part popover slot virtualkeyboardpolicy writingsuggestions"},
    {"input", "alpha colorspace dirname list minlength popovertarget popovertargetaction"},
    {"textarea", "autocomplete dirname minlength"},
    {"select", "autocomplete"},
    {"source", "height sizes width"},
    {"button", "command commandfor popovertarget popovertargetaction"},
    {"a area", "ping referrerpolicy"},
    {"img", "decoding fetchpriority loading referrerpolicy"},
    {"iframe", "allow loading referrerpolicy"},
    {"video", "disablepictureinpicture disableremoteplayback muted playsinline"},
    {"audio", "disableremoteplayback muted"},
    {"template", "shadowrootclonable shadowrootdelegatesfocus shadowrootmode shadowrootserializable"},
    {"script", "blocking fetchpriority integrity nomodule referrerpolicy"},
    {"link", "as blocking color fetchpriority imagesizes imagesrcset integrity referrerpolicy"},
    {"style", "blocking"},
    {"details", "name"},
    {"dialog", "closedby"},
    {"form", "rel"},
    {"slot", "name"},
    {"data", "value"},
};

// The element of a finding's text ("<input> proprietary attribute ..."), lower case.
std::string elementOf(std::string_view text)
{
    if (text.empty() || text[0] != '<')
        return std::string();
    const size_t end = text.find('>');
    return end == std::string_view::npos ? std::string() : lowerAsciiCopy(text.substr(1, end - 1));
}

// The n-th quoted name of a finding's text (from 0), lower case.
std::string quotedOf(std::string_view text, int n)
{
    size_t at = 0;
    for (int k = 0;; ++k) {
        const size_t open = text.find('"', at);
        if (open == std::string_view::npos)
            return std::string();
        const size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos)
            return std::string();
        if (k == n)
            return lowerAsciiCopy(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
}

// libtidy asks for attributes older HTML versions required (on a page with their doctype) that the
// current standard does not: a table's summary, which it makes obsolete, and the type of script
// and style, which "should be omitted" for JavaScript and CSS. Such advice is not given.
bool requiredOnlyByOlderHtml(uint32_t code, std::string_view text)
{
    if (code != MISSING_ATTRIBUTE)
        return false;
    const std::string attribute = quotedOf(text, 0);
    return attribute == "summary" || attribute == "type";
}

// Whether a finding of libtidy's is about valid HTML it does not know, or about work of its own
// that changes nothing in the page: such findings are not reported.
bool validModernHtml(uint32_t code, std::string_view text, bool customElements)
{
    switch (code) {
    case PROPRIETARY_ATTRIBUTE: {
        const std::string element = elementOf(text), attribute = quotedOf(text, 0);
        if (attribute.starts_with("aria-") || attribute.starts_with("data-"))
            return true;
        for (const ModernAttributes& m : ModernAttributeList)
            if ((std::string_view(m.elements) == "*" || inWordList(m.elements, element)) && inWordList(m.names, attribute))
                return true;
        return false;
    }
    case BAD_ATTRIBUTE_VALUE: {
        // Dialog forms.
        const std::string element = elementOf(text), attribute = quotedOf(text, 0), value = quotedOf(text, 1);
        return value == "dialog" && ((element == "form" && attribute == "method") ||
                                     ((element == "button" || element == "input") && attribute == "formmethod"));
    }
    case PROPRIETARY_ELEMENT: {
        // The elements libtidy is told of, which it then calls its own.
        const std::string element = elementOf(text);
        return inWordList(ModernBlockElements, element) || inWordList(ModernInlineElements, element);
    }
    case MISSING_ATTRIBUTE:
        return requiredOnlyByOlderHtml(code, text);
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
        if (code == TRIM_EMPTY_ELEMENT && text.ends_with("<template>"))
            return true;
        // Around custom elements libtidy takes for blocks, it splits and trims paragraphs that
        // browsers keep whole.
        return customElements && elementOf(text.substr(text.find('<') == std::string_view::npos ? 0 : text.find('<'))) == "p";
    case ATTRIBUTE_VALUE_REPLACED:
        // libtidy's own output would be UTF-8; the page is not rewritten, nothing is replaced.
        return elementOf(text) == "meta";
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
bool judgedOnTheBuiltTree(uint32_t code, std::string_view text)
{
    switch (code) {
    case MISSING_ENDTAG_FOR:
    case MISSING_ENDTAG_BEFORE:
    case MISSING_STARTTAG:
    case NON_MATCHING_ENDTAG:
    case COERCE_TO_ENDTAG:
    case DISCARDING_UNEXPECTED:
    case UNEXPECTED_ENDTAG:
    case UNEXPECTED_ENDTAG_IN:
    case UNEXPECTED_ENDTAG_ERR:
    case USING_BR_INPLACE_OF:
    case REPLACING_UNEX_ELEMENT:
    case ILLEGAL_NESTING:
    case CANT_BE_NESTED:
    case TAG_NOT_ALLOWED_IN:
    case INSERTING_TAG:
    case ELEMENT_NOT_EMPTY:
    case CONTENT_AFTER_BODY:
    case UNEXPECTED_END_OF_FILE:
    case MISSING_SEMICOLON:
    case MISSING_SEMICOLON_NCR:
    case INVALID_NCR:
    case UNKNOWN_ENTITY:
    case REPLACING_ELEMENT:   // "</p>" as "<br>" where libtidy takes a p for inline content (in a dt)
    case XML_DECLARATION_DETECTED:  // the parser's own error says it at the same place
    case BAD_CDATA_CONTENT:   // "</a>" in a script's string: only "</script" ends its text
    case ANCHOR_NOT_UNIQUE:   // libtidy's repairs can copy an element, and its id with it
        return true;
    // Which elements and attributes exist, are obsolete, are required and are allowed where they
    // are: the standard's tables (QxeHtmlElements.cpp, QxeHtmlObsolete.cpp) under every doctype,
    // not libtidy's, which predate the current standard and follow an older doctype.
    case MISSING_ATTRIBUTE:
    case PROPRIETARY_ATTRIBUTE:
    case MISMATCHED_ATTRIBUTE_ERROR:
    case MISMATCHED_ATTRIBUTE_WARN:
    case ATTRIBUTE_IS_NOT_ALLOWED:
    case REMOVED_HTML5:
    case BAD_SUMMARY_HTML5:
    case OBSOLETE_ELEMENT:
    case ELEMENT_VERS_MISMATCH_ERROR:
    case ELEMENT_VERS_MISMATCH_WARN:
    case UNKNOWN_ELEMENT:
    case UNKNOWN_ELEMENT_LOOKS_CUSTOM:
    case PROPRIETARY_ELEMENT:
    case FOUND_STYLE_IN_BODY:   // where style may stand: its row's parents
    case MOVED_STYLE_TO_HEAD:
    case MISSING_IMAGEMAP:      // the tree follows usemap to its map; ismap alone is allowed
        return true;
    case ID_NAME_MISMATCH:
        // The standard asks it of a and map only; a form's name is its own.
        return elementOf(text) != "a" && elementOf(text) != "map";
    case BAD_ATTRIBUTE_VALUE:
        // The tree's checks of ids are the standard's (no whitespace, not empty), not an older
        // HTML's, and say each fault once; an obsolete attribute is an error whatever its value.
        return elementOf(text) == "svg" || elementOf(text) == "math" || quotedOf(text, 0) == "id" ||
               (elementOf(text) == "area" && quotedOf(text, 0) == "shape") ||
               obsoleteAttributeAdvice(elementOf(text), quotedOf(text, 0)) != nullptr ||
               valueHasRule(elementOf(text), quotedOf(text, 0));
    case MISSING_ATTR_VALUE:
        return inWordList("href alt value title class style content placeholder lang id", quotedOf(text, 0)) ||
               valueHasRule(elementOf(text), quotedOf(text, 0));
    case NEWLINE_IN_URI:
    case ILLEGAL_URI_REFERENCE:
    case ESCAPED_ILLEGAL_URI:
    case ILLEGAL_URI_CODEPOINT:
    case WHITE_IN_URI:
        // The tree's check of the URL says what is wrong with it, once; characters outside ASCII
        // and "&copy=" in a query are valid.
        return inWordList("a area link base img script iframe embed audio video track input source form object "
                          "blockquote q ins del",
                          elementOf(text));
    default:
        return false;
    }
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
bool aboutACopy(const Reported& rep, std::string_view text, ColumnCursor& cursor)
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
    const std::string element = elementOf(text);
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
bool onForeignElement(const Conformance& tree, const Source& src, int64_t line, std::string_view text)
{
    if (tree.foreignTags.empty() || line < 1 || size_t(line) > src.lineStarts.size() ||
        text.find('<') == std::string_view::npos)
        return false;
    const std::string element = elementOf(text.substr(text.find('<')));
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

// messageType's answer for a level that is not reported.
constexpr int32_t NotReported = 0;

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

bool sameName(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        if (x != *b)
            return false;
    }
    return *a == *b;
}

// The value of an attribute (name in lower case), or null when the element has none.
const char* attrValue(TidyNode node, const char* name)
{
    for (TidyAttr a = tidyAttrFirst(node); a; a = tidyAttrNext(a)) {
        const char* n = tidyAttrName(a);
        if (n && sameName(n, name)) {
            const char* v = tidyAttrValue(a);
            return v ? v : "";
        }
    }
    return nullptr;
}

std::u16string attr(TidyNode node, const char* name)
{
    const char* v = attrValue(node, name);
    return v ? fromUtf8(v) : std::u16string();
}

std::u16string textContent(TidyDoc doc, TidyNode node)
{
    std::string out;
    TidyBuffer buf;
    tidyBufInit(&buf);
    for (TidyNode c = tidyGetChild(node); c; c = tidyGetNext(c)) {
        if (tidyNodeGetType(c) != TidyNode_Text)
            continue;
        tidyBufClear(&buf);
        if (tidyNodeGetValue(doc, c, &buf) && buf.bp)
            out.append(reinterpret_cast<const char*>(buf.bp), buf.size);
    }
    tidyBufFree(&buf);
    return collapseSpaces(fromUtf8(out));
}

// The element's text as written (a style element's sheet), its lines kept.
std::u16string rawText(TidyDoc doc, TidyNode node)
{
    std::string out;
    TidyBuffer buf;
    tidyBufInit(&buf);
    for (TidyNode c = tidyGetChild(node); c; c = tidyGetNext(c)) {
        if (tidyNodeGetType(c) != TidyNode_Text && tidyNodeGetType(c) != TidyNode_CDATA)
            continue;
        tidyBufClear(&buf);
        if (tidyNodeGetValue(doc, c, &buf) && buf.bp)
            out.append(reinterpret_cast<const char*>(buf.bp), buf.size);
    }
    tidyBufFree(&buf);
    return fromUtf8(out);
}

bool noAbsoluteAddress(std::u16string_view link)
{
    const std::u16string_view t = trim(link);
    for (const char16_t* scheme : {u"mailto:", u"javascript:", u"tel:", u"data:", u"about:"})
        if (istartsWith(t, scheme))
            return true;
    return false;
}

// rel is a list of tokens ("external nofollow"), compared without regard to ASCII case.
bool relHasNofollow(std::u16string_view rel)
{
    const std::u16string tokens = u" " + lowerAsciiCopy(collapseSpaces(rel)) + u" ";
    return tokens.find(u" nofollow ") != std::u16string::npos;
}

struct Links {
    Variable links{u"links", false, {}, {}};
    Variable types{u"linkstypes", false, {}, {}};
    Variable lines{u"links_line", true, {}, {}};
    Variable chars{u"links_char", true, {}, {}};
    Variable flags{u"links_flags", true, {}, {}};
    Variable media{u"links_expmediatype", false, {}, {}};

    void add(std::u16string value, std::u16string type, int64_t line, int64_t character, uint32_t f,
             std::u16string mediaType)
    {
        if (noAbsoluteAddress(value))
            f |= QXELinkNoAddress;
        links.texts.push_back(std::move(value));
        types.texts.push_back(std::move(type));
        lines.ints.push_back(line);
        chars.ints.push_back(character);
        flags.ints.push_back(f);
        media.texts.push_back(std::move(mediaType));
    }
};

struct Walk {
    Walk(TidyDoc doc, const Source& src, Result& r) : doc(doc), src(src), r(r) {}

    TidyDoc doc;
    const Source& src;
    Result& r;
    Links links;
    ColumnCursor cursor{src};
    std::u16string baseHref, title, description;
    bool haveBase = false, haveTitle = false, haveDescription = false;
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
    void conformance(TidyNode node, TidyTagId id, const char* name)
    {
        if (id >= TidyTag_H1 && id <= TidyTag_H6) {
            const int level = int(id - TidyTag_H1) + 1;
            if (previousHeading && level > previousHeading + 1) {
                const std::string skipped = std::to_string(level - previousHeading - 1);
                findings.push_back({QXEMessageIdHeadingSkipsLevel, startTagPlace(node, name),
                                    "The heading <h" + std::to_string(level) + "> follows the heading <h" +
                                        std::to_string(previousHeading) + ">, skipping " + skipped +
                                        (skipped == "1" ? " heading level." : " heading levels.")});
            }
            previousHeading = level;
        }
    }

    // The place of the element's start tag, when the source has one there.
    Result::Place startTagPlace(TidyNode node, const char* name)
    {
        const uint32_t line = tidyNodeLine(node);
        size_t at = 0;
        const int32_t character = cursor.character(line, static_cast<int>(tidyNodeColumn(node)), at);
        const std::string_view bytes = cursor.bytes();
        const size_t length = std::strlen(name);
        if (character <= 0 || at >= bytes.size() || bytes[at] != '<' ||
            lowerAsciiCopy(bytes.substr(at + 1, length)) != lowerAsciiCopy(std::string_view(name, length)))
            return {0, 0};
        return {line, character};
    }

    void element(TidyNode node, TidyTagId id, const char* name, TidyTagId parent, int depth)
    {
        conformance(node, id, name);
        if (id != TidyTag_UNKNOWN) {
            ++uses[id];
            useNames[id] = name;
        } else {
            ++r.tagUses[lowerAsciiCopy(std::string_view(name))];
        }

        // One pass over the attributes for the outline's id and class.
        const char* idValue = nullptr;
        const char* classValue = nullptr;
        for (TidyAttr a = tidyAttrFirst(node); a; a = tidyAttrNext(a)) {
            const char* n = tidyAttrName(a);
            if (!n)
                continue;
            if (!idValue && sameName(n, "id"))
                idValue = tidyAttrValue(a);
            else if (!classValue && sameName(n, "class"))
                classValue = tidyAttrValue(a);
        }
        std::string& outline = r.outlineTags;
        outline += '<';
        outline += name;
        if (idValue && *idValue)
            (outline += " id=\"") += idValue, outline += '"';
        if (classValue && *classValue)
            (outline += " class=\"") += classValue, outline += '"';
        outline += '>';
        outline.push_back('\0');
        r.outlineDepths.push_back(depth);
        r.outlinePlaces.push_back(startTagPlace(node, name));

        auto link = [&](const char* attribute, const char16_t* type, uint32_t flags) {
            const char* v = attrValue(node, attribute);
            if (!v)
                return;
            const uint32_t line = tidyNodeLine(node);
            size_t at = 0;
            const int64_t character = cursor.character(line, static_cast<int>(tidyNodeColumn(node)), at);
            links.add(fromUtf8(v), type ? std::u16string(type) : fromUtf8(name), line, character, flags,
                      attr(node, "type"));
        };

        // A style sheet's references go as the page's own: those of a style attribute at its
        // element, those of a style element at their lines.
        const auto styleLinks = [&](std::u16string_view css, int64_t firstLine) {
            for (const CssReference& ref : cssReferences(css))
                links.add(ref.url, ref.import ? u"@import" : u"url()", lineAt(css, ref.offset, firstLine), 0,
                          ref.import ? uint32_t(QXELinkStyleSheet) : 0, {});
        };
        if (const char* style = attrValue(node, "style"))
            styleLinks(fromUtf8(style), tidyNodeLine(node));
        if (id == TidyTag_STYLE) {
            // The sheet's lines count from where its text starts.
            const TidyNode text = tidyGetChild(node);
            styleLinks(rawText(doc, node), text ? tidyNodeLine(text) : tidyNodeLine(node));
        }

        switch (id) {
        case TidyTag_A:
        case TidyTag_AREA:
            link("href", nullptr, relHasNofollow(attr(node, "rel")) ? uint32_t(QXELinkMarked) : 0);
            break;
        case TidyTag_LINK: {
            const std::u16string rel = lowerAsciiCopy(collapseSpaces(attr(node, "rel")));
            const bool css = (u" " + rel + u" ").find(u" stylesheet ") != std::u16string::npos;
            link("href", rel.empty() ? u"link" : rel.c_str(), css ? uint32_t(QXELinkStyleSheet) : 0);
            break;
        }
        case TidyTag_IMG:
            link("src", nullptr, QXELinkImage);
            break;
        case TidyTag_SCRIPT:
            link("src", nullptr, QXELinkScript);
            break;
        case TidyTag_AUDIO:
            link("src", nullptr, QXELinkAudio);
            break;
        case TidyTag_VIDEO:
            link("src", nullptr, QXELinkVideo);
            link("poster", u"poster", QXELinkImage);
            break;
        case TidyTag_SOURCE:
            link("src", nullptr,
                 parent == TidyTag_AUDIO   ? uint32_t(QXELinkAudio)
                 : parent == TidyTag_VIDEO ? uint32_t(QXELinkVideo)
                                           : 0);
            break;
        case TidyTag_IFRAME:
        case TidyTag_FRAME:
        case TidyTag_EMBED:
        case TidyTag_TRACK:
            link("src", nullptr, 0);
            break;
        case TidyTag_OBJECT:
            link("data", nullptr, 0);
            break;
        case TidyTag_FORM:
            link("action", nullptr, relHasNofollow(attr(node, "rel")) ? uint32_t(QXELinkMarked) : 0);
            break;
        case TidyTag_INPUT:
            if (iequals(attr(node, "type"), u"image"))
                link("src", nullptr, QXELinkImage);
            break;
        case TidyTag_BASE:
            if (!haveBase && attrValue(node, "href")) {
                haveBase = true;
                baseHref = attr(node, "href");
            }
            break;
        case TidyTag_TITLE:
            if (!haveTitle) {
                haveTitle = true;
                title = textContent(doc, node);
            }
            break;
        case TidyTag_META:
            if (!haveDescription && iequals(trim(attr(node, "name")), u"description")) {
                haveDescription = true;
                description = collapseSpaces(attr(node, "content"));
            }
            break;
        default:
            break;
        }
    }

    // Iterative: deeply nested documents must not exhaust the stack.
    void run()
    {
        struct Item {
            TidyNode node;
            int depth;
            TidyTagId parent;
        };
        std::vector<Item> stack;
        std::vector<TidyNode> children;
        auto pushChildren = [&](TidyNode node, int depth, TidyTagId parent) {
            children.clear();
            for (TidyNode c = tidyGetChild(node); c; c = tidyGetNext(c))
                children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(Item{*it, depth, parent});
        };
        pushChildren(tidyGetRoot(doc), 0, TidyTag_UNKNOWN);
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            const TidyNodeType t = tidyNodeGetType(item.node);
            if (t != TidyNode_Start && t != TidyNode_StartEnd)
                continue;
            const char* name = tidyNodeGetName(item.node);
            if (!name || !*name)
                continue;
            const TidyTagId id = tidyNodeGetId(item.node);
            element(item.node, id, name, item.parent, item.depth);
            pushChildren(item.node, item.depth + 1, id);
        }
        for (int i = 0; i < N_TIDY_TAGS; ++i)
            if (uses[size_t(i)])
                r.tagUses[useNames[size_t(i)]] += uses[size_t(i)];
    }

    void store()
    {
        r.variables.push_back(std::move(links.links));
        r.variables.push_back(std::move(links.types));
        r.variables.push_back(std::move(links.lines));
        r.variables.push_back(std::move(links.chars));
        r.variables.push_back(std::move(links.flags));
        r.variables.push_back(std::move(links.media));
        if (haveBase)
            r.variables.push_back(Variable{u"basehref", false, {baseHref}, {}});
        if (haveTitle)
            r.variables.push_back(Variable{u"documenttitletext", false, {title}, {}});
        if (haveDescription)
            r.variables.push_back(Variable{u"metadesctext", false, {description}, {}});
    }
};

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
        merged.push_back(
            Reported{line, column, reports[r].code, collected.texts.intern(reports[r].text), reports[r].level, true});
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

int parseDocument(TidyDoc doc, const std::string& utf8)
{
    if (utf8.empty())
        return tidyParseString(doc, "");
    TidyBuffer in;
    tidyBufInit(&in);
    tidyBufAttach(&in, reinterpret_cast<byte*>(const_cast<char*>(utf8.data())), uint(utf8.size()));
    const int rc = tidyParseBuffer(doc, &in);
    tidyBufDetach(&in);
    return rc;
}

// The result's messages from what libtidy reported, and the engine's own (extras) after them. In
// libtidy's order: the limit of errors, the mode and the configuration's message options; then
// line order, keeping that order otherwise. Each message is made once, in its place; a text is
// converted once however many messages say it. libtidy's findings the built tree judges are left out
// when it was built (tree).
void makeMessages(const Settings& s, int32_t mode, const Source& src, const Collected& collected,
                  std::vector<Message> extras, const Conformance* tree, Result& r)
{
    // Texts from here on stand for the engine's own messages, after libtidy's.
    const auto extraText = static_cast<uint32_t>(collected.texts.size());
    struct Kept {
        int64_t line;
        int32_t character;
        int32_t span;
        int32_t type;
        uint32_t flags;
        int32_t id;
        uint32_t text;
    };
    const int64_t maxErrors = std::max<int64_t>(0, s.integer(QXEConfigIntMaxErrors, DefaultMaxErrors));
    int64_t errors = 0;
    std::vector<int8_t> disabled(s.disabledTexts.empty() ? 0 : collected.texts.size(), -1);  // -1 not known yet
    // The message groups: libtidy's accessibility checks, and its other messages.
    const bool tidyOn = s.flag(QXEConfigWordTidyMessages) & QXEConfigTidyMessagesOn;
    const bool accessibilityOn = s.flag(QXEConfigWordAccessibility) & QXEConfigAccessibilityOn;
    ColumnCursor cursor(src);
    std::vector<Kept> kept;
    kept.reserve(collected.list.size() + 1);
    // What the tree said of attribute names: of a crowded tag's repeated attribute libtidy says it
    // again where the repeat stands.
    std::unordered_set<std::u16string> treeSaid;
    for (const Message& m : extras)
        if (m.id == QXEMessageIdUnknownAttribute)
            treeSaid.insert(m.text);
    int64_t spanLine = -1;
    size_t spanByte = 0;
    int32_t span = 0;
    for (const Reported& rep : collected.list) {
        Kept k{rep.line, 0, 0, 0, 0, static_cast<int32_t>(rep.code), rep.text};
        if (validModernHtml(rep.code, collected.texts.text(rep.text), collected.customElements) ||
            (tree && ((judgedOnTheBuiltTree(rep.code, collected.texts.text(rep.text)) &&
                       !(rep.crowded && aboutAnAttributesName(rep.code))) ||
                      onForeignElement(*tree, src, rep.line, collected.texts.text(rep.text)))))
            continue;
        k.type = messageType(rep.level, k.flags);
        if (k.type == NotReported)
            continue;
        if (tree && aboutACopy(rep, collected.texts.text(rep.text), cursor))
            continue;
        if (rep.crowded && rep.code == PROPRIETARY_ATTRIBUTE && !treeSaid.empty() &&
            treeSaid.count(fromUtf8(collected.texts.text(rep.text))))
            continue;
        if (!(k.flags & QXEMessageAccessibility) && conformanceError(rep.code))
            k.type = QXETypeError;
        if (!((k.flags & QXEMessageAccessibility) ? accessibilityOn : tidyOn))
            continue;
        if (k.type == QXETypeError && ++errors > maxErrors)
            continue;
        if ((mode == QXEModeErrorsOnly && k.type != QXETypeError) ||
            (mode == QXEModeErrorsWarnings && k.type > QXETypeWarning))
            continue;
        if (auto it = s.idEnabled.find(k.id); it != s.idEnabled.end() && it->second == 0)
            continue;
        if (auto it = s.typeOverride.find(k.id);
            it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
            k.type = it->second;
        if (!disabled.empty()) {
            int8_t& off = disabled[rep.text];
            if (off < 0)
                off = s.disabledTexts.count(lowerAsciiCopy(fromUtf8(collected.texts.text(rep.text)))) ? 1 : 0;
            if (off)
                continue;
        }
        size_t at = 0;
        k.character = cursor.character(rep.line, rep.column, at);
        // Many messages at one tag (one per attribute) measure it once.
        if (rep.line != spanLine || at != spanByte) {
            spanLine = rep.line;
            spanByte = at;
            span = spanAt(cursor.bytes(), at);
        }
        k.span = span;
        kept.push_back(k);
    }
    for (size_t i = 0; i < extras.size(); ++i) {
        const Message& m = extras[i];
        // The engine's own texts are disabled as libtidy's are (they keep libtidy's wording where
        // they say what it said: "<foo> is not recognized!").
        if (!s.disabledTexts.empty() && s.disabledTexts.count(lowerAsciiCopy(m.text)))
            continue;
        kept.push_back(Kept{m.line, m.character, m.span, m.type, m.flags, m.id, extraText + static_cast<uint32_t>(i)});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& x, const Kept& y) {
        return x.line != y.line ? x.line < y.line : x.character < y.character;
    });

    std::vector<std::u16string> texts(collected.texts.size());
    std::vector<bool> converted(texts.size(), false);
    r.messages.reserve(r.messages.size() + kept.size());
    for (const Kept& k : kept) {
        if (k.text >= extraText) {
            r.messages.push_back(std::move(extras[k.text - extraText]));
            continue;
        }
        Message m;
        m.type = k.type;
        m.line = k.line;
        m.character = k.character;
        m.span = k.span;
        m.flags = k.flags;
        m.id = k.id;
        if (!converted[k.text]) {
            texts[k.text] = fromUtf8(collected.texts.text(k.text));
            converted[k.text] = true;
        }
        m.text = texts[k.text];
        if (k.flags & QXEMessageAccessibility)
            m.category = u"Accessibility";
        r.messages.push_back(std::move(m));
    }
}

// The message refusing a document nested deeper than libtidy can take, at the start tag (byte
// offset `at`) that nests too deep (npos: where libtidy was stopped is not known).
Message tooDeepMessage(const Source& src, size_t at)
{
    Message m;
    m.type = QXETypeError;
    m.text = u"The document is nested more than " + number(MaxNesting) + u" elements deep and was not checked.";
    const auto next = std::upper_bound(src.lineStarts.begin(), src.lineStarts.end(), at);
    if (at != std::string_view::npos && next != src.lineStarts.begin()) {
        m.line = int64_t(next - src.lineStarts.begin());
        const std::string_view line = src.lineBytes(m.line);
        const size_t offset = at - *(next - 1);
        int32_t units = 0;
        for (size_t i = 0; i < offset && i < line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            if ((b & 0xC0) != 0x80)
                units += b >= 0xF0 ? 2 : 1;
        }
        m.character = units + 1;
        m.span = spanAt(line, offset);
    }
    return m;
}

std::u16string tooDeepForTidy()
{
    return u"HTML Tidy did not change the document because it is nested more than " + number(MaxNesting) +
           u" elements deep.";
}

std::u16string hexBytes(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::u16string out;
    for (const char b : bytes) {
        const auto v = static_cast<unsigned char>(b);
        out += (out.empty() ? u"0x" : u" 0x");
        out += char16_t(digits[v >> 4]);
        out += char16_t(digits[v & 15]);
    }
    return out;
}

// One of the engine's own findings as a message: an error unless a message option retypes it,
// left out when disabled or when the mode drops its type.
void addOwnMessage(const Settings& s, int32_t mode, int32_t id, int64_t line, int32_t character, int32_t span,
                   std::u16string text, std::vector<Message>& out, int32_t type = 0)
{
    if (auto it = s.idEnabled.find(id); it != s.idEnabled.end() && it->second == 0)
        return;
    Message m;
    m.type = type ? type : id == QXEMessageIdRedundantRole ? QXETypeWarning : QXETypeError;  // allowed, only not needed
    if (auto it = s.typeOverride.find(id);
        it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
        m.type = it->second;
    if ((mode == QXEModeErrorsOnly && m.type != QXETypeError) || (mode == QXEModeErrorsWarnings && m.type > QXETypeWarning))
        return;
    m.id = id;
    m.line = line;
    m.character = character;
    m.span = span;
    m.text = std::move(text);
    out.push_back(std::move(m));
}

// The engine's own findings about how the page is encoded: bytes that are no character of its
// encoding, a declaration its mark or bytes contradict or no browser knows, an encoding other
// than UTF-8, NUL characters. Each makes the document non-conforming: errors, unless a message
// option retypes them.
void encodingMessages(const Settings& s, int32_t mode, const Source& src, std::vector<Message>& out)
{
    auto add = [&](int32_t id, int64_t line, int32_t character, std::u16string text) {
        if (auto it = s.idEnabled.find(id); it != s.idEnabled.end() && it->second == 0)
            return;
        Message m;
        m.type = QXETypeError;
        if (auto it = s.typeOverride.find(id);
            it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
            m.type = it->second;
        if ((mode == QXEModeErrorsOnly && m.type != QXETypeError) ||
            (mode == QXEModeErrorsWarnings && m.type > QXETypeWarning))
            return;
        m.id = id;
        m.line = line;
        m.character = character;
        m.text = std::move(text);
        out.push_back(std::move(m));
    };
    auto places = [&](int32_t id, const std::vector<Source::NotUtf8>& list, size_t total, auto&& text,
                      const std::u16string& more) {
        for (const Source::NotUtf8& place : list)
            add(id, place.line, place.character, text(place));
        if (total > list.size() && !list.empty()) {
            const Source::NotUtf8& last = list.back();
            add(id, last.line, last.character + 1, number(int64_t(total - list.size())) + more);
        }
    };
    const std::u16string readAs = fromAscii(src.readAs);
    if (src.declaredUtf8Line > 0 && src.notUtf8Runs > 0)
        add(QXEMessageIdDeclaredUtf8, src.declaredUtf8Line, 0,
            u"The page declares its encoding as UTF-8, but " + number(int64_t(src.notUtf8Runs)) +
                (src.notUtf8Runs == 1 ? u" place holds bytes" : u" places hold bytes") +
                u" that are not UTF-8; the page was read as Windows-1252.");
    places(QXEMessageIdBytesNotUtf8, src.notUtf8, src.notUtf8Runs,
           [](const Source::NotUtf8& p) {
               return u"Bytes that are not UTF-8 (" + hexBytes(p.bytes) + u"), read as \"" + from1252(p.bytes) + u"\".";
           },
           u" more places hold bytes that are not UTF-8.");
    places(QXEMessageIdUndecodable, src.undecodable, src.undecodableRuns,
           [&](const Source::NotUtf8& p) {
               return u"Bytes that are not " + readAs + u" (" + hexBytes(p.bytes) + u"), read as U+FFFD.";
           },
           u" more places hold bytes that are not " + readAs + u".");
    const DeclaredEncoding& declared = src.declared;
    const bool byMark = declared.from == DeclaredEncoding::From::ByteOrderMark;
    const DeclaredEncoding& contradicted = src.contradicted;
    if (contradicted.from != DeclaredEncoding::From::None) {
        const std::u16string label = fromUtf8(contradicted.label);
        add(QXEMessageIdContradicted, contradicted.line, contradicted.character,
            byMark ? u"The byte-order mark says the page is " + readAs + u", but the page declares \"" + label + u"\"."
                   : u"The page declares its encoding as \"" + label + u"\", but its bytes are " + readAs +
                         u"; the page was read as " + readAs + u".");
    }
    if (src.unknownDeclared)
        add(QXEMessageIdUnknownEncoding, declared.line, declared.character,
            u"The page declares the encoding \"" + fromUtf8(declared.label) +
                u"\", which browsers do not know; the page was read as " + readAs + u".");
    // The meta element that names the encoding, the byte-order mark aside.
    const DeclaredEncoding& meta = byMark ? contradicted : declared;
    if ((meta.from == DeclaredEncoding::From::MetaCharset || meta.from == DeclaredEncoding::From::HttpEquiv) &&
        meta.encoding.codePage >= 0 && meta.encoding.codePage != CodePageUtf8)
        add(QXEMessageIdLegacyEncoding, meta.line, meta.character,
            u"The page declares the encoding \"" + fromUtf8(meta.label) + u"\"; HTML documents must be encoded in UTF-8.");
    places(QXEMessageIdNulCharacter, src.nulPlaces, src.nulCount,
           [](const Source::NotUtf8&) {
               return std::u16string(u"A NUL character (U+0000), which HTML documents must not hold.");
           },
           u" more NUL characters.");
}

// Where `tag` ("<template" or "</template", lower case) next starts in the text, ASCII case
// ignored; npos when nowhere.
size_t findTag(const std::string& text, std::string_view tag, size_t from)
{
    for (size_t at = text.find('<', from); at != std::string::npos; at = text.find('<', at + 1)) {
        if (text.size() - at < tag.size())
            return std::string::npos;
        size_t k = 1;
        while (k < tag.size() && char(std::tolower(static_cast<unsigned char>(text[at + k]))) == tag[k])
            ++k;
        if (k == tag.size())
            return at;
    }
    return std::string::npos;
}

// The text with each template element's contents blanked (a blank per character, line breaks
// kept, so that places stay), or empty when it has no template.
std::string withoutTemplateContents(const std::string& utf8)
{
    size_t at = findTag(utf8, "<template", 0);
    if (at == std::string::npos)
        return std::string();
    std::string out;
    out.reserve(utf8.size());
    size_t copied = 0;
    while (at != std::string::npos) {
        const size_t open = utf8.find('>', at);
        if (open == std::string::npos)
            break;
        // Nested templates end with the outermost one.
        size_t depth = 1, k = open + 1, close = std::string::npos;
        while (depth > 0) {
            const size_t nextOpen = findTag(utf8, "<template", k), nextClose = findTag(utf8, "</template", k);
            if (nextClose == std::string::npos)
                break;
            if (nextOpen != std::string::npos && nextOpen < nextClose) {
                ++depth;
                k = nextOpen + 9;
            } else {
                --depth;
                close = nextClose;
                k = nextClose + 10;
            }
        }
        if (close == std::string::npos)
            break;
        out.append(utf8, copied, open + 1 - copied);
        for (size_t i = open + 1; i < close; ++i) {
            const char c = utf8[i];
            if (c == '\n' || c == '\r')
                out.push_back(c);
            else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                out.push_back(' ');
        }
        copied = close;
        at = findTag(utf8, "<template", k);
    }
    out.append(utf8, copied, std::string::npos);
    return out;
}

// The text with each comment the standard's tokenizer closes at once ("<!-->", "<!--->") blanked,
// or empty when it has none: libtidy would read on to the next "-->" (or the end of the page).
// The built tree says that such a comment is an error.
std::string withAbruptCommentsBlanked(const std::string& utf8)
{
    std::string out;
    for (size_t at = utf8.find("<!--"); at != std::string::npos;) {
        const size_t end = utf8.find("-->", at + 2);
        if (end == std::string::npos)
            break;
        if (end <= at + 3) {
            if (out.empty())
                out = utf8;
            out.replace(at, end + 3 - at, end + 3 - at, ' ');
        }
        at = utf8.find("<!--", end + 3);
    }
    return out;
}

// Syntax errors of start tags that libtidy reads past without a word: an attribute straight after a
// quoted value ("class="x"href=..."). Comments and the raw text of script, style, textarea and
// title are skipped.
void tagSyntaxMessages(const Settings& s, int32_t mode, const Source& src, std::vector<Message>& out)
{
    const std::string& t = src.utf8;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    // Where the end tag of a raw text element starts, from `from` on (npos: none).
    auto endTag = [&](size_t from, const std::string& name) {
        for (size_t at = t.find("</", from); at != std::string::npos; at = t.find("</", at + 2))
            if (lowerAsciiCopy(std::string_view(t).substr(at + 2, name.size())) == name)
                return at;
        return std::string::npos;
    };
    size_t i = 0;
    while ((i = t.find('<', i)) != std::string::npos) {
        if (t.compare(i, 4, "<!--") == 0) {
            const size_t end = t.find("-->", i + 2);
            if (end == std::string::npos)
                return;
            i = end + 3;
            continue;
        }
        if (i + 2 < t.size() && t[i + 1] == '/' && std::isalpha(static_cast<unsigned char>(t[i + 2]))) {
            size_t k = i + 2;
            while (k < t.size() && !isBlank(t[k]) && t[k] != '>' && t[k] != '/')
                ++k;
            i = k;
            continue;
        }
        if (i + 1 >= t.size() || !std::isalpha(static_cast<unsigned char>(t[i + 1]))) {
            ++i;
            continue;
        }
        size_t k = i + 1;
        while (k < t.size() && !isBlank(t[k]) && t[k] != '>' && t[k] != '/')
            ++k;
        const std::string name = lowerAsciiCopy(std::string_view(t).substr(i + 1, k - i - 1));
        while (k < t.size() && t[k] != '>') {
            if (isBlank(t[k]) || t[k] == '/') {
                ++k;
                continue;
            }
            while (k < t.size() && !isBlank(t[k]) && t[k] != '=' && t[k] != '>' && t[k] != '/')
                ++k;  // the name
            size_t v = k;
            while (v < t.size() && isBlank(t[v]))
                ++v;
            if (v >= t.size() || t[v] != '=')
                continue;
            k = v + 1;
            while (k < t.size() && isBlank(t[k]))
                ++k;
            if (k < t.size() && (t[k] == '"' || t[k] == '\'')) {
                const size_t close = t.find(t[k], k + 1);
                if (close == std::string::npos)
                    return;
                k = close + 1;
                if (k < t.size() && !isBlank(t[k]) && t[k] != '>' && t[k] != '/') {
                    const auto next = std::upper_bound(src.lineStarts.begin(), src.lineStarts.end(), k);
                    const int64_t line = int64_t(next - src.lineStarts.begin());
                    int32_t units = 0;
                    for (size_t x = line > 0 ? *(next - 1) : 0; x < k; ++x)
                        if ((static_cast<unsigned char>(t[x]) & 0xC0) != 0x80)
                            units += static_cast<unsigned char>(t[x]) >= 0xF0 ? 2 : 1;
                    addOwnMessage(s, mode, QXEMessageIdNoSpaceBetweenAttributes, line, units + 1, 0,
                                  u"No space between attributes.", out);
                }
            } else {
                while (k < t.size() && !isBlank(t[k]) && t[k] != '>')
                    ++k;
            }
        }
        i = k;
        if (name == "script" || name == "style" || name == "textarea" || name == "title") {
            i = endTag(k, name);
            if (i == std::string::npos)
                return;
        }
    }
}

// An error for a document type declaration other than the standard's "<!DOCTYPE html>" (or its
// "about:legacy-compat" form): libtidy takes older ones as the document's version.
void doctypeMessage(const Settings& s, int32_t mode, const Source& src, std::vector<Message>& out)
{
    const std::string_view text = src.utf8;
    size_t at = 0;
    // Blanks, comments and an XML declaration may come first.
    for (;;) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
                                    text[at] == '\f'))
            ++at;
        if (text.substr(at, 4) == "<!--") {
            const size_t end = text.find("-->", at + 2);
            if (end == std::string_view::npos)
                return;
            at = end + 3;
        } else if (text.substr(at, 2) == "<?") {
            const size_t end = text.find('>', at);
            if (end == std::string_view::npos)
                return;
            at = end + 1;
        } else {
            break;
        }
    }
    if (lowerAsciiCopy(text.substr(at, 9)) != "<!doctype")
        return;  // none: libtidy says so
    const size_t end = text.find('>', at);
    if (end == std::string_view::npos)
        return;
    std::string words;
    for (const char c : lowerAsciiCopy(text.substr(at + 9, end - at - 9))) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (blank && (words.empty() || words.back() == ' '))
            continue;
        words.push_back(blank ? ' ' : c == '\'' ? '"' : c);
    }
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    if (words == "html" || words == "html system \"about:legacy-compat\"")
        return;
    const auto next = std::upper_bound(src.lineStarts.begin(), src.lineStarts.end(), at);
    const int64_t line = int64_t(next - src.lineStarts.begin());
    int32_t character = 1;
    int32_t span = 0;
    if (line > 0) {
        const size_t start = *(next - 1);
        int32_t units = 0;
        for (size_t i = start; i < at; ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                units += static_cast<unsigned char>(text[i]) >= 0xF0 ? 2 : 1;
        character = units + 1;
        span = spanAt(src.lineBytes(line), at - start);
    }
    addOwnMessage(s, mode, QXEMessageIdObsoleteDoctype, line, character, span,
                  u"Obsolete document type declaration: an HTML document starts with <!DOCTYPE html>.", out);
}

// The findings on the tree the standard's parsing algorithm builds, as the engine's own messages at
// their places. The places are measured in the order of their offsets, each going on from the one
// before on its line: a page on one line with many findings is walked once, not once per finding.
void treeMessages(const Settings& s, int32_t mode, const Source& src, const Conformance& tree, std::vector<Message>& out)
{
    const size_t n = tree.findings.size();
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = uint32_t(i);
    std::stable_sort(order.begin(), order.end(),
                     [&tree](uint32_t a, uint32_t b) { return tree.findings[a].offset < tree.findings[b].offset; });
    struct Place {
        int64_t line;
        int32_t units;
        int32_t span;
    };
    std::vector<Place> places(n);
    int64_t walkedLine = -1;
    size_t walked = 0;  // the byte the units below were counted to
    int32_t units = 0;
    for (const uint32_t i : order) {
        const size_t at = std::min(tree.findings[i].offset, src.utf8.size());
        const auto next = std::upper_bound(src.lineStarts.begin(), src.lineStarts.end(), at);
        const int64_t line = int64_t(next - src.lineStarts.begin());
        Place& p = places[i];
        p = Place{line, 0, 0};
        if (line <= 0)
            continue;
        const size_t start = *(next - 1);
        if (line != walkedLine) {
            walkedLine = line;
            walked = start;
            units = 0;
        }
        for (; walked < at; ++walked)
            if ((static_cast<unsigned char>(src.utf8[walked]) & 0xC0) != 0x80)
                units += static_cast<unsigned char>(src.utf8[walked]) >= 0xF0 ? 2 : 1;
        p.units = units;
        p.span = spanAt(src.lineBytes(line), at - start);
    }
    for (size_t i = 0; i < n; ++i) {
        const ConformanceFinding& f = tree.findings[i];
        const size_t before = out.size();
        addOwnMessage(s, mode, f.id, places[i].line, places[i].units + 1, places[i].span, fromUtf8(f.text), out, f.type);
        if (out.size() > before && f.flags) {
            out.back().flags = f.flags;
            out.back().category = fromUtf8(f.category);
        }
    }
}

// The byte of each walk finding's character, for the tag's span; measured in the order of the
// places, each going on from the one before on its line.
std::vector<size_t> findingBytes(const Source& src, const std::vector<Walk::Finding>& findings)
{
    const size_t n = findings.size();
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = uint32_t(i);
    std::stable_sort(order.begin(), order.end(), [&findings](uint32_t a, uint32_t b) {
        const Result::Place& x = findings[a].place;
        const Result::Place& y = findings[b].place;
        return x.line != y.line ? x.line < y.line : x.character < y.character;
    });
    std::vector<size_t> bytes(n, 0);
    int64_t walkedLine = -1;
    std::string_view line;
    size_t at = 0;
    int32_t units = 0;
    for (const uint32_t i : order) {
        const Result::Place& place = findings[i].place;
        if (place.line <= 0)
            continue;
        if (place.line != walkedLine) {
            walkedLine = place.line;
            line = src.lineBytes(place.line);
            at = 0;
            units = 0;
        }
        while (at < line.size() && units + 1 < place.character) {
            const auto b = static_cast<unsigned char>(line[at]);
            units += b >= 0xF0 ? 2 : 1;
            at += b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        }
        bytes[i] = at;
    }
    return bytes;
}

// The tree the standard's parsing algorithm builds, made beside libtidy's work on a thread kept
// from the pages before (runBeside), or on one of its own when none can be had (null where no
// messages are made or where the markup nests too deep to be built).
class BuiltTree {
public:
    BuiltTree(const Source& src, bool wanted, bool accessibility)
    {
        if (!wanted)
            return;
        wanted_ = true;
        auto promise = std::make_shared<std::promise<Conformance>>();
        std::function<void()> work = [promise, &src, accessibility] {
            try {
                promise->set_value(check(src, accessibility));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        };
        pending_ = promise->get_future();
        if (runBeside(work))
            return;
        try {
            pending_ = std::async(std::launch::async, [&src, accessibility] { return check(src, accessibility); });
        } catch (const std::system_error&) {
            pending_ = std::future<Conformance>();
            tree_ = check(src, accessibility);  // no thread to be had
            ready_ = true;
        }
    }
    ~BuiltTree()
    {
        if (pending_.valid())
            pending_.wait();
    }
    BuiltTree(const BuiltTree&) = delete;
    BuiltTree& operator=(const BuiltTree&) = delete;
    const Conformance* get()
    {
        if (!wanted_)
            return nullptr;
        if (!ready_) {
            tree_ = pending_.get();
            ready_ = true;
        }
        return tree_.parsed ? &tree_ : nullptr;
    }

private:
    // The parser compares each attribute of a tag with the tag's earlier ones: it gets crowded
    // tags with their first attributes only, as libtidy does, every byte in its place.
    static Conformance check(const Source& src, bool accessibility)
    {
        const std::string uncrowded = withCrowdedAttributesBlankedInPlace(src.utf8, findCrowdedTags(src.utf8));
        return checkConformance(uncrowded.empty() ? src.utf8 : uncrowded, MaxNesting, accessibility);
    }

    std::future<Conformance> pending_;
    Conformance tree_;
    bool wanted_ = false, ready_ = false;
};

void checkHtml(const Settings& s, const JobData& job, const Source& src, BuiltTree& built, Result& r,
               bool withMessages)
{
    initTidy();
    const int32_t mode = int32_t(job.integer(QXEJobIntMode, QXEModeFull));
    Collected collected;
    // A template's contents are a fragment of their own (table rows, list items ...), which
    // libtidy would parse as the template's children: it gets blanks in their place.
    const std::string inert = withoutTemplateContents(src.utf8);
    const std::string closed = withAbruptCommentsBlanked(inert.empty() ? src.utf8 : inert);
    const std::string& markup = !closed.empty() ? closed : inert.empty() ? src.utf8 : inert;
    // Tags with more attributes than libtidy takes in linear time: it gets their first ones here,
    // the rest after the page, a slice at a time.
    const std::vector<CrowdedTag> crowded = findCrowdedTags(markup);
    const std::string uncrowded = crowded.empty() ? std::string() : withCrowdedAttributesBlanked(markup, crowded);
    const auto configure = [mode](TidyDoc doc) {
        tidySetInCharEncoding(doc, "utf8");
        tidySetOutCharEncoding(doc, "utf8");
        tidyOptSetBool(doc, TidyMark, no);  // no generator element in the structure
        // Elements of the current standard libtidy does not know, and custom elements, which may
        // hold blocks.
        tidyOptSetValue(doc, TidyBlockTags, ModernBlockElements);
        tidyOptSetValue(doc, TidyInlineTags, ModernInlineElements);
        tidyOptSetInt(doc, TidyUseCustomTags, TidyCustomBlocklevel);
        // Empty elements are valid (an icon's <span></span>); a check trims nothing.
        tidyOptSetBool(doc, TidyDropEmptyElems, no);
    };
    std::unique_lock<std::mutex> lock(tidyMutex());
    TidyStackGuard guard(src.utf8.size());
    TidyDoc doc = tidyCreateWithAllocator(guard.allocator());
    tidySetAppData(doc, &collected);
    tidySetMessageCallback(doc, collectMessage);
    configure(doc);

    struct Steps {
        TidyDoc doc;
        const std::string& utf8;
        int rc;
    } steps{doc, crowded.empty() ? markup : uncrowded, 0};
    const bool finished = guard.run(
        +[](void* context) {
            Steps& st = *static_cast<Steps*>(context);
            st.rc = parseDocument(st.doc, st.utf8);
            if (st.rc >= 0)
                st.rc = tidyCleanAndRepair(st.doc);
            if (st.rc >= 0)
                st.rc = tidyRunDiagnostics(st.doc);
        },
        &steps);
    const int rc = steps.rc;
    Walk walk(doc, src, r);
    if (finished && rc >= 0)
        walk.run();
    if (collected.titleInserted)
        walk.haveTitle = false;
    if (finished)
        tidyRelease(doc);
    else
        collected.list.clear();  // libtidy nested deeper than its stack allows and was stopped
    if (finished && rc >= 0 && withMessages && !crowded.empty())
        addCrowdedReports(checkCrowdedAttributes(markup, crowded, configure), crowdedTagPlaces(src, crowded),
                          collected);
    lock.unlock();
    walk.store();

    if (withMessages) {
        const Conformance* tree = built.get();
        std::vector<Message> extras;
        if (tree && tree->tooDeepAt != std::string_view::npos) {
            // The tree browsers build nests deeper than the limit: refused as libtidy's would be.
            r.messages.push_back(tooDeepMessage(src, tree->tooDeepAt));
            return;
        }
        if (rc < 0) {
            Message m;
            m.type = QXETypeError;
            m.text = u"The document could not be read as HTML.";
            extras.push_back(std::move(m));
        }
        if (!finished)
            extras.push_back(tooDeepMessage(src, std::string_view::npos));
        encodingMessages(s, mode, src, extras);
        if (finished && rc >= 0) {
            doctypeMessage(s, mode, src, extras);
            tagSyntaxMessages(s, mode, src, extras);
            if (tree)
                treeMessages(s, mode, src, *tree, extras);
            const std::vector<size_t> bytes = findingBytes(src, walk.findings);
            for (size_t i = 0; i < walk.findings.size(); ++i) {
                const Walk::Finding& f = walk.findings[i];
                const int32_t span = f.place.line > 0 ? spanAt(src.lineBytes(f.place.line), bytes[i]) : 0;
                addOwnMessage(s, mode, f.id, f.place.line, int32_t(f.place.character), span, fromUtf8(f.text), extras);
            }
        }
        makeMessages(s, mode, src, collected, std::move(extras), tree, r);
    }
}

bool tidyNow(const Source& src, const std::string& profile, std::vector<std::u16string>& out, std::u16string& error)
{
    initTidy();
    std::lock_guard<std::mutex> lock(tidyMutex());
    TidyStackGuard guard(src.utf8.size());
    TidyDoc doc = tidyCreateWithAllocator(guard.allocator());
    TidyBuffer errors, output;
    tidyBufInit(&errors);
    tidyBufInit(&output);
    tidySetErrorBuffer(doc, &errors);
    if (!profile.empty()) {
        // A profile is libtidy's own configuration file. Where libtidy reads and writes stays
        // the engine's: a profile names no files and writes nothing back.
        if (tidyLoadConfig(doc, profile.c_str()) < 0 || tidyConfigErrorCount(doc) > 0) {
            error = u"HTML Tidy did not change the document because its profile \"" + pathFromBytes(profile) +
                    u"\" cannot be read or has options HTML Tidy does not know.";
            tidyBufFree(&errors);
            tidyBufFree(&output);
            tidyRelease(doc);
            return false;
        }
        for (const TidyOptionId id : {TidyWriteBack, TidyOutFile, TidyErrFile, TidyShowErrors, TidyQuiet})
            tidyOptResetToDefault(doc, id);
    }
    tidySetInCharEncoding(doc, "utf8");
    tidySetOutCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyMark, no);
    struct Steps {
        TidyDoc doc;
        const std::string& utf8;
        TidyBuffer* output;
        bool ok;
    } steps{doc, src.utf8, &output, false};
    const bool finished = guard.run(
        +[](void* context) {
            Steps& st = *static_cast<Steps*>(context);
            int rc = parseDocument(st.doc, st.utf8);
            if (rc >= 0)
                rc = tidyCleanAndRepair(st.doc);
            st.ok = rc >= 0 && tidyErrorCount(st.doc) == 0;
            if (st.ok)
                st.ok = tidySaveBuffer(st.doc, st.output) >= 0;
        },
        &steps);
    const bool ok = finished && steps.ok;
    if (ok) {
        const std::string bytes = output.bp ? std::string(reinterpret_cast<const char*>(output.bp), output.size) : "";
        appendLines(fromUtf8(bytes), out);
    } else if (finished) {
        const uint32_t n = tidyErrorCount(doc);
        error = u"HTML Tidy did not change the document because it has " + number(n) +
                (n == 1 ? u" error" : u" errors") + u" that must be fixed first.";
    } else {
        error = tooDeepForTidy();
    }
    tidyBufFree(&errors);
    tidyBufFree(&output);
    if (finished)
        tidyRelease(doc);
    return ok;
}

}  // namespace

// The page is judged on the tree the standard's parsing algorithm builds, and libtidy recurses
// once per level of its own tree: a page whose built tree nests deeper than MaxNesting is refused;
// one libtidy would nest deeper than it can take (a forgotten </a> on every line, which browsers
// close at the next <a>) is judged on the built tree alone; the others by both, libtidy on a
// stack sized for its depth.
void validateHtml(const Settings& s, const JobData& job, const Source& src, Result& r, bool withMessages)
{
    const int32_t mode = int32_t(job.integer(QXEJobIntMode, QXEModeFull));
    BuiltTree built(src, withMessages,
                    withMessages && accessibilityChecked(mode, s.flag(QXEConfigWordAccessibility) & QXEConfigAccessibilityOn));
    const size_t at = runTidyWork(src.utf8, [&] { checkHtml(s, job, src, built, r, withMessages); });
    if (at != std::string_view::npos) {
        Walk(nullptr, src, r).store();  // the named variables, empty
        const Conformance* tree = built.get();
        if (withMessages && (!tree || tree->tooDeepAt != std::string_view::npos)) {
            r.messages.push_back(tooDeepMessage(src, tree ? tree->tooDeepAt : at));
        } else if (withMessages) {
            std::vector<Message> extras;
            encodingMessages(s, mode, src, extras);
            doctypeMessage(s, mode, src, extras);
            tagSyntaxMessages(s, mode, src, extras);
            treeMessages(s, mode, src, *tree, extras);
            makeMessages(s, mode, src, Collected(), std::move(extras), tree, r);
        }
    }
}

bool tidyDocument(const Source& src, const std::string& profile, std::vector<std::u16string>& out, std::u16string& error)
{
    bool ok = false;
    if (runTidyWork(src.utf8, [&] { ok = tidyNow(src, profile, out, error); }) != std::string_view::npos)
        error = tooDeepForTidy();
    return ok;
}

}  // namespace qxe
