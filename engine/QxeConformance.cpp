// The page as browsers build it, and what the HTML standard says of that tree: gumbo runs the
// standard's tokenizer and tree construction (implied end tags, the adoption agency, foster
// parenting, foreign content) and records each parse error with its place; the tree it builds is
// then checked against tables of the standard's content models, required attributes and
// attribute value syntax. Every finding is at the offending element's start tag.
#include "QxeConformance.h"

#include "QxeEngine.h"
#include "QxeText.h"
#include "QxeTidyArena.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace qxe {

namespace {

// The memory of one parse is a TidyArena, as libtidy's documents have: gumbo frees as it goes
// (vectors and buffers grow by copy), and the whole tree goes with the arena at once (gumbo's own
// release of a tree recurses once per level of nesting; this needs none). gumbo copies the open
// elements into every parse error and looks through them at every tag: markup whose formatting
// elements browsers reopen line after line (each "<p><b>x</p>" nests one level deeper) would cost
// it time and memory by the square of its length. A parse that has been given more than its
// budget is given up (a jump out of gumbo, whose frames hold nothing but arena memory).
struct ParseMemory {
    explicit ParseMemory(size_t textBytes)
        : arena(textBytes > (size_t(1) << 20)), budget(64 * textBytes + (size_t(64) << 20)) {}
    TidyArena arena;   // a large page takes its memory straight from the C library, as libtidy's do
    size_t given = 0;
    size_t budget;
    std::jmp_buf exit;
};

void* arenaAllocate(void* memory, size_t size)
{
    auto* m = static_cast<ParseMemory*>(memory);
    m->given += size;
    void* block = m->given > m->budget ? nullptr : m->arena.allocate(size);
    if (!block)
        std::longjmp(m->exit, 1);
    return block;
}

void arenaRelease(void* memory, void* block)
{
    static_cast<ParseMemory*>(memory)->arena.release(block);
}

// gumbo's parse, or null when it was given up. Nothing here needs destroying on the way out.
GumboOutput* parseWithin(ParseMemory& memory, const GumboOptions& options, std::string_view utf8)
{
    if (setjmp(memory.exit) != 0)
        return nullptr;
    return gumbo_parse_with_options(&options, utf8.data(), utf8.size());
}

// gumbo's record of a parse error (its error.h, which the library does not install): the kind, the
// place, the text there and, for an error of tree construction, the token, the insertion mode
// and the open elements.
enum GumboErrorKind : int {
    ErrUtf8Invalid = 0,
    ErrUtf8Null = 2,
    ErrNumericNoDigits = 3,
    ErrNumericWithoutSemicolon = 4,
    ErrNumericInvalid = 5,
    ErrNamedWithoutSemicolon = 6,
    ErrNamedInvalid = 7,
    ErrTagStartsWithQuestion = 8,
    ErrTagEof = 9,
    ErrTagInvalid = 10,
    ErrCloseTagEmpty = 11,
    ErrCloseTagEof = 12,
    ErrCloseTagInvalid = 13,
    ErrScriptEof = 14,
    ErrAttrNameEof = 15,
    ErrAttrNameInvalid = 16,
    ErrAttrDoubleQuoteEof = 17,
    ErrAttrSingleQuoteEof = 18,
    ErrAttrUnquotedEof = 19,
    ErrAttrUnquotedEquals = 21,
    ErrAttrAfterEof = 22,
    ErrDuplicateAttr = 24,
    ErrSolidusEof = 25,
    ErrSolidusInvalid = 26,
    ErrDashesOrDoctype = 27,
    ErrCommentEof = 28,
    ErrCommentInvalid = 29,
    ErrCommentEndBangEof = 33,
    ErrDoctypeEof = 34,
    ErrParser = 40,
    ErrSelfClosingNonVoid = 41,
};
enum GumboTokenKind : int { TokDoctype, TokStartTag, TokEndTag, TokComment, TokWhitespace, TokCharacter, TokCdata, TokNull, TokEof };
enum GumboMode : int {
    ModeInitial = 0, ModeBeforeHtml = 1, ModeInHead = 3, ModeInHeadNoscript = 4, ModeAfterHead = 5, ModeInBody = 6,
    ModeInTable = 8, ModeInTableText = 9,
    ModeInColumnGroup = 11, ModeInTableBody = 12, ModeInRow = 13, ModeInSelect = 15, ModeInSelectInTable = 16,
    ModeAfterBody = 18, ModeInFrameset = 19, ModeAfterFrameset = 20, ModeAfterAfterBody = 21, ModeAfterAfterFrameset = 22,
};
struct GumboParserErrorRecord {
    int inputType;
    GumboTag inputTag;
    int parserState;
    GumboVector tagStack;
};
struct GumboErrorRecord {
    int type;
    GumboSourcePosition position;
    const char* originalText;
    union {
        uint64_t codepoint;
        GumboParserErrorRecord parser;
    } v;
};

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view trimmed(std::string_view v)
{
    while (!v.empty() && isBlank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && isBlank(v.back()))
        v.remove_suffix(1);
    return v;
}

// The name of a tag as written ("<Foo-Bar x>" or "</foo>"), lower case.
std::string tagNameAt(const char* text, size_t length)
{
    std::string_view t(text ? text : "", text ? length : 0);
    size_t i = 0;
    while (i < t.size() && (t[i] == '<' || t[i] == '/'))
        ++i;
    size_t k = i;
    while (k < t.size() && !isBlank(t[k]) && t[k] != '>' && t[k] != '/')
        ++k;
    return lower(t.substr(i, k - i));
}

std::string nameOf(const GumboElement& e)
{
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(e.tag);
    return tagNameAt(e.original_tag.data, e.original_tag.length);
}

const char* attribute(const GumboElement& e, const char* name)
{
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
    return a ? a->value : nullptr;
}

bool quoted(std::string& out, std::string_view s)
{
    out += '"';
    out += s;
    out += '"';
    return true;
}

// ---- Tables of the standard -------------------------------------------------------------------

// Elements whose content is phrasing content (or phrasing and headings: legend, summary), and the
// elements that are flow content but not phrasing content. A flow-only element whose nearest
// ancestor that is not transparent takes phrasing content only is misplaced.
constexpr const char* PhrasingParents =
    "p pre h1 h2 h3 h4 h5 h6 span em strong small s cite q dfn abbr ruby rt rp data time code var samp kbd sub "
    "sup i b u mark bdi bdo label button output legend summary";
constexpr const char* FlowOnly =
    "address article aside blockquote details dialog div dl fieldset figure footer form h1 h2 h3 h4 h5 h6 "
    "header hgroup hr main menu nav ol p pre search section table ul";
// Start tags that close an open paragraph.
constexpr const char* ClosingParagraph =
    "address article aside blockquote center details dialog dir div dl fieldset figcaption figure footer form "
    "h1 h2 h3 h4 h5 h6 header hgroup hr listing main menu nav ol p pre search section summary table ul xmp "
    "plaintext li dd dt";
// Elements that never have content: "/>" may end their start tags.
constexpr const char* VoidElements =
    "area base basefont bgsound br col embed frame hr img input keygen link meta param source track wbr";
constexpr const char* Transparent = "a ins del map object video audio canvas noscript slot";
constexpr const char* Headings = "h1 h2 h3 h4 h5 h6 hgroup";

// What the checks ask of an element's name, looked up once per element (the walk visits every
// element; a word list is read word by word).
enum NameFlag : uint32_t {
    PhrasingParent = 1u << 0,   // PhrasingParents
    FlowOnlyElement = 1u << 1,  // FlowOnly
    TransparentElement = 1u << 2,
    Heading = 1u << 3,          // Headings
    ListParent = 1u << 4,       // holds li
    ListChild = 1u << 5,        // may be a child of a list
    DlChild = 1u << 6,          // may be a child of dl
    NoText = 1u << 7,           // text not allowed as a child
    RawText = 1u << 8,          // its content is text, not markup
    NoMainInside = 1u << 9,     // main may not be a descendant
    VoidElement = 1u << 10,     // naiveDepth's Void
    NaiveRawText = 1u << 11,    // naiveDepth's Raw
    SiblingElement = 1u << 12,  // naiveDepth's Sibling
};

constexpr const char* Void = "area base br col embed hr img input link meta param source track wbr";
constexpr const char* Raw = "script style textarea title xmp iframe noembed noframes plaintext";
constexpr const char* Sibling = "a p li dt dd option optgroup tr td th nobr button form h1 h2 h3 h4 h5 h6";

uint32_t nameFlags(std::string_view name)
{
    static const std::unordered_map<std::string_view, uint32_t> table = [] {
        const std::pair<std::string_view, uint32_t> lists[] = {
            {PhrasingParents, PhrasingParent},
            {FlowOnly, FlowOnlyElement},
            {Transparent, TransparentElement},
            {Headings, Heading},
            {"ul ol menu", ListParent},
            {"li script template", ListChild},
            {"dt dd div script template", DlChild},
            {"ul ol menu dl", NoText},
            {"script style textarea title xmp iframe noembed noframes noscript", RawText},
            {"article aside footer header nav", NoMainInside},
            {Void, VoidElement},
            {Raw, NaiveRawText},
            {Sibling, SiblingElement},
        };
        std::unordered_map<std::string_view, uint32_t> t;
        for (auto [list, flag] : lists)
            for (size_t at = 0; at < list.size();) {
                const size_t blank = std::min(list.find(' ', at), list.size());
                t[list.substr(at, blank - at)] |= flag;
                at = blank + 1;
            }
        return t;
    }();
    const auto it = table.find(name);
    return it == table.end() ? 0 : it->second;
}

// Interactive content, which may not be a descendant of a or button.
bool interactive(const std::string& name, const GumboElement& e)
{
    if (inWordList("a button details embed iframe label select textarea", name))
        return true;
    if (name == "input") {
        const char* type = attribute(e, "type");
        return !type || lower(type) != "hidden";
    }
    if ((name == "audio" || name == "video") && attribute(e, "controls"))
        return true;
    if ((name == "img" || name == "object") && attribute(e, "usemap"))
        return true;
    return attribute(e, "tabindex") != nullptr;
}

struct Required {
    const char* element;
    const char* attribute;
};
constexpr Required RequiredAttributes[] = {
    {"optgroup", "label"}, {"track", "src"}, {"bdo", "dir"}, {"map", "name"},
};

enum class Syntax {
    PositiveInteger,      // colspan, span, size, rows, cols
    NonNegativeInteger,   // width, height, maxlength, minlength, rowspan
    Integer,              // tabindex, start, value of li
    DateTime,             // datetime of time
    DateOrGlobalDateTime, // datetime of ins and del
    Url,                  // may be empty
    NonEmptyUrl,
    Enumerated,
};
struct ValueRule {
    const char* elements;   // "*": any
    const char* attribute;
    Syntax syntax;
    const char* values;     // Enumerated: the keywords (ASCII case ignored); "" allows the empty value
    long long maximum;      // 0: none
};
constexpr ValueRule ValueRules[] = {
    {"td th", "colspan", Syntax::PositiveInteger, nullptr, 1000},
    {"td th", "rowspan", Syntax::NonNegativeInteger, nullptr, 65534},
    {"col colgroup", "span", Syntax::PositiveInteger, nullptr, 1000},
    {"img canvas video iframe embed object input source", "width", Syntax::NonNegativeInteger, nullptr, 0},
    {"img canvas video iframe embed object input source", "height", Syntax::NonNegativeInteger, nullptr, 0},
    {"input textarea", "maxlength", Syntax::NonNegativeInteger, nullptr, 0},
    {"input textarea", "minlength", Syntax::NonNegativeInteger, nullptr, 0},
    {"input select", "size", Syntax::PositiveInteger, nullptr, 0},
    {"textarea", "rows", Syntax::PositiveInteger, nullptr, 0},
    {"textarea", "cols", Syntax::PositiveInteger, nullptr, 0},
    {"*", "tabindex", Syntax::Integer, nullptr, 0},
    {"ol", "start", Syntax::Integer, nullptr, 0},
    {"li", "value", Syntax::Integer, nullptr, 0},
    {"time", "datetime", Syntax::DateTime, nullptr, 0},
    {"ins del", "datetime", Syntax::DateOrGlobalDateTime, nullptr, 0},
    {"a area link base", "href", Syntax::Url, nullptr, 0},
    {"blockquote q ins del", "cite", Syntax::Url, nullptr, 0},
    {"img script iframe embed audio video track input source", "src", Syntax::NonEmptyUrl, nullptr, 0},
    {"form", "action", Syntax::NonEmptyUrl, nullptr, 0},
    {"object", "data", Syntax::NonEmptyUrl, nullptr, 0},
    {"video", "poster", Syntax::NonEmptyUrl, nullptr, 0},
    {"img iframe", "loading", Syntax::Enumerated, "lazy eager", 0},
    {"img", "decoding", Syntax::Enumerated, "sync async auto", 0},
    {"audio video", "preload", Syntax::Enumerated, " none metadata auto", 0},
    {"img audio video script link", "crossorigin", Syntax::Enumerated, " anonymous use-credentials", 0},
    {"th", "scope", Syntax::Enumerated, "row col rowgroup colgroup", 0},
    {"track", "kind", Syntax::Enumerated, "subtitles captions descriptions chapters metadata", 0},
    {"*", "draggable", Syntax::Enumerated, "true false", 0},
    {"*", "spellcheck", Syntax::Enumerated, " true false", 0},
    {"*", "translate", Syntax::Enumerated, " yes no", 0},
    {"*", "contenteditable", Syntax::Enumerated, " true false plaintext-only", 0},
    {"*", "hidden", Syntax::Enumerated, " hidden until-found", 0},
    // WAI-ARIA 1.2 states and properties with token values.
    {"*", "aria-atomic", Syntax::Enumerated, "true false", 0},
    {"*", "aria-busy", Syntax::Enumerated, "true false", 0},
    {"*", "aria-disabled", Syntax::Enumerated, "true false", 0},
    {"*", "aria-modal", Syntax::Enumerated, "true false", 0},
    {"*", "aria-multiline", Syntax::Enumerated, "true false", 0},
    {"*", "aria-multiselectable", Syntax::Enumerated, "true false", 0},
    {"*", "aria-readonly", Syntax::Enumerated, "true false", 0},
    {"*", "aria-required", Syntax::Enumerated, "true false", 0},
    {"*", "aria-expanded", Syntax::Enumerated, "true false undefined", 0},
    {"*", "aria-hidden", Syntax::Enumerated, "true false undefined", 0},
    {"*", "aria-selected", Syntax::Enumerated, "true false undefined", 0},
    {"*", "aria-grabbed", Syntax::Enumerated, "true false undefined", 0},
    {"*", "aria-checked", Syntax::Enumerated, "true false mixed undefined", 0},
    {"*", "aria-pressed", Syntax::Enumerated, "true false mixed undefined", 0},
    {"*", "aria-current", Syntax::Enumerated, "page step location date time true false", 0},
    {"*", "aria-live", Syntax::Enumerated, "off polite assertive", 0},
    {"*", "aria-haspopup", Syntax::Enumerated, "false true menu listbox tree grid dialog", 0},
    {"*", "aria-invalid", Syntax::Enumerated, "grammar false spelling true", 0},
    {"*", "aria-orientation", Syntax::Enumerated, "horizontal vertical undefined", 0},
    {"*", "aria-sort", Syntax::Enumerated, "ascending descending none other", 0},
    {"*", "aria-autocomplete", Syntax::Enumerated, "inline list both none", 0},
};

// Attributes that name ids of the page: one id, or a list of them.
struct IdReference {
    const char* elements;   // "*": any
    const char* attribute;
    bool list;
    const char* target;     // the element the id must be of ("": any)
};
constexpr IdReference IdReferences[] = {
    {"label", "for", false, ""},
    {"input", "list", false, "datalist"},
    {"button input object output select textarea fieldset img", "form", false, "form"},
    {"*", "aria-activedescendant", false, ""},
    {"td th", "headers", true, "th"},
    {"button input", "popovertarget", false, ""},
};

// The value rules and id references of an attribute name, in the tables' order (most attributes
// have none).
struct AttributeRules {
    std::vector<const ValueRule*> values;
    std::vector<const IdReference*> references;
};

const AttributeRules& rulesFor(std::string_view attribute)
{
    static const std::unordered_map<std::string_view, AttributeRules> table = [] {
        std::unordered_map<std::string_view, AttributeRules> t;
        for (const ValueRule& r : ValueRules)
            t[r.attribute].values.push_back(&r);
        for (const IdReference& r : IdReferences)
            t[r.attribute].references.push_back(&r);
        return t;
    }();
    static const AttributeRules none;
    const auto it = table.find(attribute);
    return it == table.end() ? none : it->second;
}

// ---- Attribute value syntax -------------------------------------------------------------------

bool digits(std::string_view s, size_t at, size_t n)
{
    if (at + n > s.size())
        return false;
    for (size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

int num(std::string_view s, size_t at, size_t n)
{
    int v = 0;
    for (size_t i = at; i < at + n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

int daysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

// Each reads its syntax at `at` and moves past it; false when it does not match.
bool year(std::string_view s, size_t& at, int& y)
{
    size_t k = at;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9')
        ++k;
    if (k - at < 4)
        return false;
    y = num(s, at, std::min<size_t>(k - at, 9));
    at = k;
    return y > 0;
}

bool month(std::string_view s, size_t& at, int& y, int& m)
{
    if (!year(s, at, y) || at >= s.size() || s[at] != '-' || !digits(s, at + 1, 2))
        return false;
    m = num(s, at + 1, 2);
    at += 3;
    return m >= 1 && m <= 12;
}

bool date(std::string_view s, size_t& at)
{
    int y = 0, m = 0;
    if (!month(s, at, y, m) || at >= s.size() || s[at] != '-' || !digits(s, at + 1, 2))
        return false;
    const int d = num(s, at + 1, 2);
    at += 3;
    return d >= 1 && d <= daysIn(y, m);
}

bool time(std::string_view s, size_t& at)
{
    if (!digits(s, at, 2) || at + 2 >= s.size() || s[at + 2] != ':' || !digits(s, at + 3, 2))
        return false;
    if (num(s, at, 2) > 23 || num(s, at + 3, 2) > 59)
        return false;
    at += 5;
    if (at < s.size() && s[at] == ':') {
        if (!digits(s, at + 1, 2) || num(s, at + 1, 2) > 59)
            return false;
        at += 3;
        if (at < s.size() && s[at] == '.') {
            size_t k = at + 1;
            while (k < s.size() && s[k] >= '0' && s[k] <= '9' && k - at <= 3)
                ++k;
            if (k == at + 1)
                return false;
            at = k;
        }
    }
    return true;
}

bool zone(std::string_view s, size_t& at)
{
    if (at < s.size() && s[at] == 'Z') {
        ++at;
        return true;
    }
    if (at >= s.size() || (s[at] != '+' && s[at] != '-') || !digits(s, at + 1, 2))
        return false;
    size_t k = at + 3;
    if (k < s.size() && s[k] == ':')
        ++k;
    if (!digits(s, k, 2) || num(s, at + 1, 2) > 23 || num(s, k, 2) > 59)
        return false;
    at = k + 2;
    return true;
}

// A valid duration string: "PT4H18M3S" (ISO 8601 without years and months) or "4h 18m 3s".
bool duration(std::string_view s)
{
    if (!s.empty() && s[0] == 'P') {
        size_t i = 1;
        bool any = false, inTime = false;
        std::string units = "D";
        while (i < s.size()) {
            if (s[i] == 'T' && !inTime) {
                inTime = true;
                units = "HMS";
                ++i;
                continue;
            }
            size_t k = i;
            while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || (inTime && s[k] == '.')))
                ++k;
            if (k == i || k >= s.size())
                return false;
            const size_t u = units.find(s[k]);
            if (u == std::string::npos)
                return false;
            units.erase(0, u + 1);
            any = true;
            i = k + 1;
        }
        return any;
    }
    bool any = false;
    size_t i = 0;
    std::string units = "wdhms";
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i]))
            ++i;
        if (i == s.size())
            break;
        size_t k = i;
        while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == '.'))
            ++k;
        while (k < s.size() && isBlank(s[k]))
            ++k;
        if (k == i || k >= s.size())
            return false;
        const char unit = char(s[k] | 0x20);
        const size_t u = units.find(unit);
        if (u == std::string::npos)
            return false;
        units.erase(0, u + 1);
        any = true;
        i = k + 1;
    }
    return any;
}

// The date and time strings of the standard (the datetime of time and of ins and del).
bool validDateTime(std::string_view s, bool onlyDateOrGlobal)
{
    auto whole = [&](auto&& read) {
        size_t at = 0;
        return read(at) && at == s.size();
    };
    auto localDateTime = [&](size_t& at) {
        if (!date(s, at) || at >= s.size() || (s[at] != 'T' && s[at] != ' '))
            return false;
        ++at;
        return time(s, at);
    };
    auto global = [&](size_t& at) { return localDateTime(at) && zone(s, at); };
    if (whole([&](size_t& at) { return date(s, at); }) || whole(global))
        return true;
    if (onlyDateOrGlobal)
        return false;
    int y = 0, m = 0;
    if (whole([&](size_t& at) { return month(s, at, y, m); }) || whole([&](size_t& at) { return year(s, at, y); }) ||
        whole([&](size_t& at) { return time(s, at); }) || whole(localDateTime) ||
        whole([&](size_t& at) { return zone(s, at); }))
        return true;
    // A yearless date ("--12-25" or "12-25"), a week ("2026-W51").
    {
        size_t at = s.starts_with("--") ? 2 : 0;
        if (digits(s, at, 2) && at + 2 < s.size() && s[at + 2] == '-' && digits(s, at + 3, 2) && at + 5 == s.size()) {
            const int mm = num(s, at, 2), dd = num(s, at + 3, 2);
            if (mm >= 1 && mm <= 12 && dd >= 1 && dd <= daysIn(2000, mm))
                return true;
        }
    }
    {
        size_t at = 0;
        if (year(s, at, y) && s.substr(at, 2) == "-W" && digits(s, at + 2, 2) && at + 4 == s.size()) {
            const int w = num(s, at + 2, 2);
            if (w >= 1 && w <= 53)
                return true;
        }
    }
    return duration(s);
}

// Why a value is no valid integer of the kind asked (empty: it is valid).
std::string integerFault(std::string_view v, Syntax syntax, long long maximum)
{
    if (v.empty())
        return "The empty string is not a valid integer.";
    size_t i = 0;
    if (syntax == Syntax::Integer && v[0] == '-')
        i = 1;
    if (i == v.size())
        return "Expected a digit but saw the end of the value.";
    for (size_t k = i; k < v.size(); ++k)
        if (v[k] < '0' || v[k] > '9')
            return std::string("Expected a digit but saw \"") + v[k] + "\" instead.";
    if (syntax == Syntax::PositiveInteger && v.find_first_not_of('0') == std::string_view::npos)
        return "Zero is not a positive integer.";
    if (maximum > 0 && (v.size() - i > 18 || std::atoll(std::string(v).c_str()) > maximum))
        return "The value must be at most " + std::to_string(maximum) + ".";
    return std::string();
}

// Why a URL is not valid (empty: it is); the characters a URL may not hold as they are.
std::string urlFault(std::string_view raw, bool nonEmpty)
{
    const std::string_view v = trimmed(raw);
    if (v.empty())
        return nonEmpty ? "Must be non-empty." : std::string();
    if (lower(v.substr(0, 11)) == "javascript:")
        return std::string();
    bool fragment = false;
    for (size_t i = 0; i < v.size(); ++i) {
        const auto c = static_cast<unsigned char>(v[i]);
        if (c == ' ')
            return "Illegal character in URL: space is not allowed.";
        if (c == '\t' || c == '\n' || c == '\r')
            return "Tab, new line or carriage return found.";
        if (c < 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' || c == '^' ||
            c == '|')
            return std::string("Illegal character in URL: \"") + char(c) + "\" is not allowed.";
        if (c == '%' && !(i + 2 < v.size() && std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
                          std::isxdigit(static_cast<unsigned char>(v[i + 2]))))
            return "Percentage (\"%\") is not followed by two hexadecimal digits.";
        if (c == '#') {
            if (fragment)
                return "Illegal character in fragment: \"#\" is not allowed.";
            fragment = true;
        }
    }
    return std::string();
}

// ---- The checks -------------------------------------------------------------------------------

class Checker {
public:
    Checker(std::string_view text, std::vector<ConformanceFinding>& out) : text(text), out(out) {}

    void parseErrors(const GumboOutput& output);
    // Walks the tree; false when it nests deeper than `limit` (tooDeepAt is then set).
    bool walk(GumboNode* root, int32_t limit, size_t& tooDeepAt);
    void references();
    // End tags of formatting elements that close nothing ("<p>two</b></p>"): the parser ignores
    // them, and gumbo does not record that as an error.
    void strayFormattingEndTags();

private:
    struct Pending {
        size_t offset;
        std::string element, attribute, value, target;
    };
    struct Open {
        GumboNode* node;
        std::string name;
        size_t next;    // the next child to visit
        uint32_t flags; // nameFlags(name)
    };

    size_t offsetOf(const GumboElement& e) const
    {
        return e.original_tag.data ? size_t(e.original_tag.data - text.data()) : size_t(e.start_pos.offset);
    }
    void add(size_t offset, int32_t id, std::string message) { out.push_back({offset, id, std::move(message)}); }
    void element(GumboNode* node, const std::string& name);
    void attributes(const GumboElement& e, const std::string& name, size_t at);
    bool inForeign(const GumboElement& e) const { return e.tag_namespace != GUMBO_NAMESPACE_HTML; }
    const Open* ancestor(size_t up) const { return up < stack.size() ? &stack[stack.size() - 1 - up] : nullptr; }

    std::string_view text;
    std::vector<ConformanceFinding>& out;
    std::vector<Open> stack;        // the open elements of the walk, the root first
    std::unordered_map<std::string, std::string> ids;   // id -> the element it is on
    std::unordered_set<std::string> mapNames;
    std::vector<Pending> pending;
    std::vector<std::pair<size_t, std::string>> usemaps;
    std::vector<size_t> endTags;    // where the end tags the parser matched or reported start (sorted before use)
    std::vector<std::pair<size_t, size_t>> skipped;  // comments, raw text, attribute values holding "</"
    int interactiveA = 0, interactiveButton = 0;
    int visibleMain = 0;
};

void Checker::parseErrors(const GumboOutput& output)
{
    size_t lastOffset = std::string_view::npos;
    int lastType = -1;
    for (unsigned i = 0; i < output.errors.length; ++i) {
        const auto* e = static_cast<const GumboErrorRecord*>(output.errors.data[i]);
        const size_t at = e->originalText && e->originalText >= text.data() && e->originalText <= text.data() + text.size()
                              ? size_t(e->originalText - text.data())
                              : size_t(e->position.offset);
        if (at == lastOffset && e->type == lastType)
            continue;  // the adoption agency says one misnested tag twice
        lastOffset = at;
        lastType = e->type;
        std::string m;
        switch (e->type) {
        case ErrNumericNoDigits:
            m = "\"&#\" did not start a character reference. (\"&\" probably should have been escaped as \"&amp;\".)";
            break;
        case ErrNumericWithoutSemicolon:
            m = "Character reference was not terminated by a semicolon.";
            break;
        case ErrNumericInvalid:
            m = e->v.codepoint == 0 ? "Character reference expands to zero."
                                    : "Character reference expands to a code point that is not allowed.";
            break;
        case ErrNamedWithoutSemicolon:
            m = "Named character reference was not terminated by a semicolon. (Or \"&\" should have been escaped as "
                "\"&amp;\".)";
            break;
        case ErrNamedInvalid:
            m = "\"&\" did not start a character reference. (\"&\" probably should have been escaped as \"&amp;\".)";
            break;
        case ErrTagStartsWithQuestion:
            m = "Saw \"<?\". Probably a comment or an XML processing instruction.";
            break;
        case ErrTagInvalid:
            m = "Bad character after \"<\". Probably an unescaped \"<\". Try escaping it as \"&lt;\".";
            break;
        case ErrCloseTagEmpty:
            m = "Saw \"</>\". Probably a typo.";
            break;
        case ErrCloseTagInvalid:
            m = "Garbage after \"</\".";
            break;
        case ErrTagEof:
        case ErrCloseTagEof:
        case ErrAttrNameEof:
        case ErrAttrDoubleQuoteEof:
        case ErrAttrSingleQuoteEof:
        case ErrAttrUnquotedEof:
        case ErrAttrAfterEof:
        case ErrSolidusEof:
            m = "End of file seen inside a tag.";
            break;
        case ErrScriptEof:
            m = "End of file seen inside script text.";
            break;
        case ErrCommentEof:
        case ErrCommentEndBangEof:
            m = "End of file inside comment.";
            break;
        case ErrAttrNameInvalid:
            m = "Quote or \"<\" in attribute name. Probably a missing space or quote.";
            break;
        case ErrAttrUnquotedEquals:
            m = "\"=\", \"<\", a quote or a backquote in an unquoted attribute value. Probably a missing quote.";
            break;
        case ErrSolidusInvalid:
            m = "A slash was not immediately followed by \">\".";
            break;
        case ErrDashesOrDoctype:
            m = "Bogus comment.";
            break;
        case ErrCommentInvalid:
            m = "Malformed comment.";
            break;
        case ErrSelfClosingNonVoid:
            // gumbo also says it of a void element whose tag it reprocesses in another insertion
            // mode ("<table><col/>" goes through an implied colgroup), where "/>" is allowed.
            if (inWordList(VoidElements, tagNameAt(e->originalText, text.size() - std::min(at, text.size()))))
                break;
            m = "Self-closing syntax (\"/>\") used on a non-void HTML element. Ignoring the slash and treating as a "
                "start tag.";
            break;
        case ErrParser: {
            const GumboParserErrorRecord& p = e->v.parser;
            if (p.parserState == ModeInitial)
                break;  // the document type declaration is judged on its own
            auto open = [&](GumboTag tag) {
                for (unsigned k = 0; k < p.tagStack.length; ++k)
                    if (GumboTag(reinterpret_cast<intptr_t>(p.tagStack.data[k])) == tag)
                        return true;
                return false;
            };
            const std::string name = p.inputTag != GUMBO_TAG_UNKNOWN
                                         ? std::string(gumbo_normalized_tagname(p.inputTag))
                                         : tagNameAt(e->originalText, text.size() - std::min(at, text.size()));
            if (p.inputType == TokEndTag) {
                endTags.push_back(at);  // said here: strayFormattingEndTags must not say it again
                if (p.inputTag == GUMBO_TAG_P && !open(GUMBO_TAG_P)) {
                    add(at, QXEMessageIdStrayParagraphEnd, "No <p> element is open, but a </p> end tag is seen.");
                    continue;
                }
                const bool headingOpen = open(GUMBO_TAG_H1) || open(GUMBO_TAG_H2) || open(GUMBO_TAG_H3) ||
                                         open(GUMBO_TAG_H4) || open(GUMBO_TAG_H5) || open(GUMBO_TAG_H6);
                if (p.inputTag == GUMBO_TAG_BR)
                    m = "End tag \"br\".";
                else if ((p.inputTag != GUMBO_TAG_UNKNOWN && open(p.inputTag)) ||
                         (inWordList(Headings, name) && headingOpen))
                    m = "End tag \"" + name + "\" seen, but there were open elements.";
                else
                    m = "Stray end tag \"" + name + "\".";
            } else if (p.inputType == TokStartTag) {
                if (p.inputTag == GUMBO_TAG_HTML || p.inputTag == GUMBO_TAG_BODY || p.inputTag == GUMBO_TAG_HEAD ||
                    p.inputTag == GUMBO_TAG_FRAMESET)
                    m = "Stray start tag \"" + name + "\".";
                else if (((p.inputTag == GUMBO_TAG_A || p.inputTag == GUMBO_TAG_NOBR || p.inputTag == GUMBO_TAG_FORM ||
                           p.inputTag == GUMBO_TAG_BUTTON) && open(p.inputTag)) ||
                         // an a that an end tag of another element closed stays among the
                         // formatting elements, to be closed at the next a
                         (p.inputTag == GUMBO_TAG_A && p.parserState == ModeInBody))
                    m = "An \"" + name + "\" start tag seen but an element of the same type was already open.";
                else if (inWordList(Headings, name) && p.tagStack.length > 0 &&
                         inWordList(Headings, gumbo_normalized_tagname(GumboTag(reinterpret_cast<intptr_t>(
                                               p.tagStack.data[p.tagStack.length - 1])))))
                    m = "Heading cannot be a child of another heading.";
                else if (p.parserState == ModeInBody && open(GUMBO_TAG_P) && inWordList(ClosingParagraph, name))
                    m = "End tag \"p\" implied, but there were open elements.";
                else if (p.parserState == ModeInHead || p.parserState == ModeInHeadNoscript ||
                         p.parserState == ModeAfterHead)
                    m = "Bad start tag \"" + name + "\" in \"head\".";
                else if (p.parserState >= ModeInTable && p.parserState <= ModeInRow)
                    m = "Start tag \"" + name + "\" seen in \"table\".";
                else if (p.parserState == ModeInSelect || p.parserState == ModeInSelectInTable)
                    m = "Start tag \"" + name + "\" seen in \"select\".";
                else if (p.parserState >= ModeAfterBody)
                    m = "Stray start tag \"" + name + "\".";
                else
                    m = "Start tag \"" + name + "\" seen where it is not allowed.";
            } else if (p.inputType == TokEof) {
                m = "End of file seen and there were open elements.";
            } else if (p.inputType == TokCharacter || p.inputType == TokWhitespace) {
                if (p.parserState >= ModeInTable && p.parserState <= ModeInRow)
                    m = "Misplaced non-space characters inside a table.";
                else if (p.parserState >= ModeAfterBody)
                    m = "Non-space character after body.";
                else
                    m = "Text seen where it is not allowed.";
            } else if (p.inputType == TokDoctype && p.parserState > ModeBeforeHtml) {
                m = "Stray doctype.";  // the first one is judged on its own
            }
            break;
        }
        default:
            break;  // bytes and NUL characters, duplicate attributes, doctypes: judged elsewhere
        }
        if (!m.empty())
            add(at, QXEMessageIdParseError, std::move(m));
    }
}

void Checker::attributes(const GumboElement& e, const std::string& name, size_t at)
{
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        const std::string_view attr = a->name;
        if (attr == "id") {
            const std::string_view v = a->value;
            if (v.empty())
                add(at, QXEMessageIdBadAttributeValue,
                    "Bad value \"\" for attribute \"id\" on element \"" + name + "\": An ID must not be the empty string.");
            else if (std::find_if(v.begin(), v.end(), isBlank) != v.end())
                add(at, QXEMessageIdBadAttributeValue,
                    "Bad value \"" + std::string(v) + "\" for attribute \"id\" on element \"" + name +
                        "\": An ID must not contain whitespace.");
            else if (!ids.emplace(v, name).second)
                add(at, QXEMessageIdDuplicateId, "Duplicate ID \"" + std::string(v) + "\".");
        }
        const AttributeRules& rules = rulesFor(attr);
        for (const ValueRule* rule : rules.values) {
            const ValueRule& r = *rule;
            if (std::string_view(r.elements) != "*" && !inWordList(r.elements, name))
                continue;
            const std::string_view v = a->value;
            std::string fault;
            switch (r.syntax) {
            case Syntax::PositiveInteger:
            case Syntax::NonNegativeInteger:
            case Syntax::Integer:
                fault = trimmed(v) != v ? std::string("Whitespace is not allowed in a number.")
                                        : integerFault(v, r.syntax, r.maximum);
                break;
            case Syntax::DateTime:
            case Syntax::DateOrGlobalDateTime:
                if (!validDateTime(v, r.syntax == Syntax::DateOrGlobalDateTime))
                    fault = "The value is not a valid date, time or duration.";
                break;
            case Syntax::Url:
            case Syntax::NonEmptyUrl:
                fault = urlFault(v, r.syntax == Syntax::NonEmptyUrl);
                break;
            case Syntax::Enumerated: {
                const std::string word = lower(v);
                const bool emptyAllowed = r.values[0] == ' ';
                if (!(word.empty() ? emptyAllowed : (word.find(' ') == std::string::npos && inWordList(r.values, word))))
                    fault = "The value must be one of: " + std::string(trimmed(r.values)) + ".";
                break;
            }
            }
            if (!fault.empty()) {
                // A line break of the value is shown as one character: the message stays one line.
                std::string shown;
                for (size_t k = 0; k < v.size(); ++k)
                    if (v[k] == '\n' || v[k] == '\r') {
                        shown += "\u21A9";
                        if (v[k] == '\r' && k + 1 < v.size() && v[k + 1] == '\n')
                            ++k;
                    } else {
                        shown += v[k];
                    }
                std::string m = "Bad value ";
                quoted(m, shown);
                m += " for attribute ";
                quoted(m, attr);
                m += " on element ";
                quoted(m, name);
                add(at, QXEMessageIdBadAttributeValue, m + ": " + fault);
            }
        }
        for (const IdReference* reference : rules.references) {
            const IdReference& r = *reference;
            if (std::string_view(r.elements) != "*" && !inWordList(r.elements, name))
                continue;
            std::string_view v = a->value;
            while (!v.empty()) {
                v = trimmed(v);
                size_t end = 0;
                while (end < v.size() && !isBlank(v[end]))
                    ++end;
                if (end > 0)
                    pending.push_back({at, name, std::string(attr), std::string(v.substr(0, end)), r.target});
                if (!r.list)
                    break;
                v.remove_prefix(end);
            }
        }
        if (attr == "usemap")
            usemaps.emplace_back(at, a->value);
    }
}

void Checker::element(GumboNode* node, const std::string& name)
{
    const GumboElement& e = node->v.element;
    const size_t at = offsetOf(e);
    const Open* parent = ancestor(1);
    static const std::string none;
    const std::string& parentName = parent ? parent->name : none;
    const uint32_t flags = stack.back().flags;
    const uint32_t parentFlags = parent ? parent->flags : 0;
    const bool parentIsTemplate = parentName == "template";
    auto notAllowed = [&](const std::string& inside) {
        add(at, QXEMessageIdContentModel,
            "Element \"" + name + "\" not allowed as child of element \"" + inside + "\" in this context.");
    };

    attributes(e, name, at);
    if (name == "map") {
        if (const char* n = attribute(e, "name"))
            mapNames.insert(n);
    }
    for (const Required& r : RequiredAttributes)
        if (name == r.element && !attribute(e, r.attribute))
            add(at, QXEMessageIdMissingAttribute,
                "Element \"" + name + "\" is missing required attribute \"" + r.attribute + "\".");
    if (name == "meta" && (attribute(e, "name") || attribute(e, "http-equiv")) && !attribute(e, "content"))
        add(at, QXEMessageIdMissingAttribute, "Element \"meta\" is missing required attribute \"content\".");
    if (name == "meta" && (attribute(e, "charset") ||
                           (attribute(e, "http-equiv") && lower(attribute(e, "http-equiv")) == "content-type")) &&
        at + e.original_tag.length > 1024)
        add(at, QXEMessageIdContentModel,
            "The character encoding was declared after the first 1024 bytes of the document.");
    if (name == "source" && !parentIsTemplate) {
        if (parentName == "picture" && !attribute(e, "srcset"))
            add(at, QXEMessageIdMissingAttribute, "Element \"source\" is missing required attribute \"srcset\".");
        if ((parentName == "audio" || parentName == "video") && !attribute(e, "src"))
            add(at, QXEMessageIdMissingAttribute, "Element \"source\" is missing required attribute \"src\".");
    }
    if (name == "img" && !attribute(e, "src") && !attribute(e, "srcset"))
        add(at, QXEMessageIdMissingAttribute,
            "Element \"img\" is missing one or more of the following attributes: \"src\", \"srcset\".");
    if (name == "img" && !attribute(e, "alt")) {
        // Allowed without alt: an image a figure's caption describes, or one with a title.
        bool captioned = false;
        if (parentName == "figure")
            for (unsigned i = 0; i < parent->node->v.element.children.length; ++i) {
                const auto* c = static_cast<const GumboNode*>(parent->node->v.element.children.data[i]);
                captioned = captioned || (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_FIGCAPTION &&
                                          c->v.element.children.length > 0);
            }
        const char* title = attribute(e, "title");
        if (!captioned && !(title && *title))
            add(at, QXEMessageIdMissingAttribute, "<img> lacks \"alt\" attribute");
    }
    if (name == "title") {
        bool text = false;
        for (unsigned i = 0; i < e.children.length; ++i)
            text = text || static_cast<const GumboNode*>(e.children.data[i])->type == GUMBO_NODE_TEXT;
        if (!text)
            add(at, QXEMessageIdContentModel, "Element \"title\" must not be empty.");
    }

    // Where the element may be.
    if (!parentIsTemplate && parent && !parentName.empty()) {
        if (name == "li" && !(parentFlags & ListParent))
            notAllowed(parentName);
        else if ((name == "dd" || name == "dt") &&
                 !(parentName == "dl" || (parentName == "div" && ancestor(2) && ancestor(2)->name == "dl")))
            notAllowed(parentName);
        else if (name == "summary" && parentName != "details")
            notAllowed(parentName);
        else if (name == "figcaption" && parentName != "figure")
            notAllowed(parentName);
        else if ((parentFlags & ListParent) && !(flags & ListChild))
            notAllowed(parentName);
        else if (parentName == "dl" && !(flags & DlChild))
            notAllowed(parentName);
        else if (flags & FlowOnlyElement) {
            // The nearest ancestor that is not transparent decides.
            for (size_t up = 1; const Open* a = ancestor(up); ++up) {
                if (a->flags & TransparentElement)
                    continue;
                const bool headingAllowed = (a->name == "legend" || a->name == "summary") && (flags & Heading);
                if ((a->flags & PhrasingParent) && !headingAllowed &&
                    !((flags & Heading) && (a->flags & Heading)))  // the parser's error
                    notAllowed(parentName);
                break;
            }
        }
    }
    if (name == "summary" && parentName == "details") {
        for (unsigned i = 0; i < parent->node->v.element.children.length; ++i) {
            const auto* c = static_cast<const GumboNode*>(parent->node->v.element.children.data[i]);
            if (c->type != GUMBO_NODE_ELEMENT && c->type != GUMBO_NODE_TEMPLATE)
                continue;
            if (c != node)
                notAllowed("details");
            break;
        }
    }
    if (name == "figcaption" && parentName == "figure") {
        bool before = false, after = false, seen = false;
        for (unsigned i = 0; i < parent->node->v.element.children.length; ++i) {
            const auto* c = static_cast<const GumboNode*>(parent->node->v.element.children.data[i]);
            if (c == node)
                seen = true;
            else if (c->type == GUMBO_NODE_ELEMENT || c->type == GUMBO_NODE_TEMPLATE ||
                     (c->type == GUMBO_NODE_TEXT))
                (seen ? after : before) = true;
        }
        if (before && after)
            notAllowed("figure");
    }
    if (name == "main") {
        if (!attribute(e, "hidden") && ++visibleMain > 1)
            add(at, QXEMessageIdContentModel, "A document must not include more than one visible \"main\" element.");
        for (size_t up = 1; const Open* a = ancestor(up); ++up)
            if (a->flags & NoMainInside) {
                add(at, QXEMessageIdContentModel,
                    "The \"main\" element must not appear as a descendant of the \"" + a->name + "\" element.");
                break;
            }
    }
    if ((interactiveA > 0 || interactiveButton > 0) && interactive(name, e)) {
        // The nearest a or button (the parser's own error covers an a in an a and a button in a button).
        for (size_t up = 1; const Open* a = ancestor(up); ++up)
            if (a->name == "a" || a->name == "button") {
                if (a->name != name)
                    add(at, QXEMessageIdContentModel,
                        "The element \"" + name + "\" must not appear as a descendant of the \"" + a->name +
                            "\" element.");
                break;
            }
    }
}

bool Checker::walk(GumboNode* root, int32_t limit, size_t& tooDeepAt)
{
    stack.push_back({root, std::string(), 0, 0});
    while (!stack.empty()) {
        Open& top = stack.back();
        const GumboVector* children = top.node->type == GUMBO_NODE_DOCUMENT ? &top.node->v.document.children
                                                                             : &top.node->v.element.children;
        if (top.next >= children->length) {
            if (top.name == "a")
                --interactiveA;
            else if (top.name == "button")
                --interactiveButton;
            stack.pop_back();
            continue;
        }
        auto* child = static_cast<GumboNode*>(children->data[top.next++]);
        if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE) {
            if (child->type == GUMBO_NODE_COMMENT && child->v.text.original_text.data) {
                const size_t from = size_t(child->v.text.original_text.data - text.data());
                skipped.emplace_back(from, from + child->v.text.original_text.length);
            }
            if (child->type == GUMBO_NODE_TEXT && top.node->type != GUMBO_NODE_DOCUMENT &&
                !inForeign(top.node->v.element) && (top.flags & NoText))
                add(size_t(child->v.text.original_text.data - text.data()), QXEMessageIdContentModel,
                    "Text not allowed in element \"" + top.name + "\" in this context.");
            if (child->type == GUMBO_NODE_TEXT && child->v.text.original_text.data) {
                // Text written inside a table goes before it ("foster parenting"): a parse error
                // gumbo does not record. Such text is followed by a table that starts before it.
                const size_t at = size_t(child->v.text.original_text.data - text.data());
                for (size_t k = top.next; k < children->length; ++k) {
                    const auto* next = static_cast<const GumboNode*>(children->data[k]);
                    if (next->type != GUMBO_NODE_ELEMENT && next->type != GUMBO_NODE_TEMPLATE)
                        continue;
                    if (next->v.element.tag == GUMBO_TAG_TABLE && next->v.element.original_tag.data &&
                        size_t(next->v.element.original_tag.data - text.data()) < at)
                        add(at, QXEMessageIdParseError, "Misplaced non-space characters inside a table.");
                    break;
                }
            }
            continue;
        }
        if (int32_t(stack.size()) > limit) {
            tooDeepAt = offsetOf(child->v.element);
            return false;
        }
        const GumboElement& e = child->v.element;
        if (e.original_end_tag.length > 0)
            endTags.push_back(size_t(e.original_end_tag.data - text.data()));
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
            if (a->original_value.data && std::string_view(a->original_value.data, a->original_value.length).find("</") !=
                                              std::string_view::npos) {
                const size_t from = size_t(a->original_value.data - text.data());
                skipped.emplace_back(from, from + a->original_value.length);
            }
        }
        std::string tagName = nameOf(e);
        const uint32_t flags = nameFlags(tagName);
        if (e.original_tag.length > 0 && e.end_pos.offset > e.start_pos.offset && (flags & RawText))
            skipped.emplace_back(e.start_pos.offset, e.end_pos.offset);
        if (inForeign(e))
            tagName.clear();
        stack.push_back({child, std::move(tagName), 0, inForeign(e) ? 0 : flags});
        const std::string& name = stack.back().name;
        if (name.empty())
            continue;  // SVG and MathML keep their own content models and attributes
        // The parser's copies of formatting elements (reopened after a block, or split by a
        // misnested end tag) have the author's tag, which is checked once, where it is.
        if (e.original_tag.length > 0 && !(child->parse_flags & (GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT |
                                                                 GUMBO_INSERTION_ADOPTION_AGENCY_CLONED)))
            element(child, name);
        if (name == "a")
            ++interactiveA;
        else if (name == "button")
            ++interactiveButton;
    }
    return true;
}

void Checker::references()
{
    for (const Pending& p : pending) {
        const auto it = ids.find(p.value);
        if (it != ids.end() && (p.target.empty() || it->second == p.target))
            continue;
        std::string m;
        if (p.attribute == "for")
            m = "The value of the \"for\" attribute of the \"label\" element must be the ID of a form control.";
        else if (p.attribute == "list")
            m = "The \"list\" attribute of the \"input\" element must refer to a \"datalist\" element.";
        else if (p.attribute == "form")
            m = "The \"form\" attribute must refer to a \"form\" element.";
        else if (p.attribute == "headers")
            m = "The \"headers\" attribute on the element \"" + p.element +
                "\" refers to the ID \"" + p.value + "\", but there is no \"th\" element with that ID in the same table.";
        else
            m = "The \"" + p.attribute + "\" attribute must point to an element in the same document.";
        add(p.offset, QXEMessageIdIdReference, m);
    }
    for (const auto& [at, value] : usemaps) {
        const std::string_view v = value;
        if (v.size() < 2 || v[0] != '#') {
            add(at, QXEMessageIdBadAttributeValue,
                "Bad value \"" + value + "\" for attribute \"usemap\": A hash-name reference must start with \"#\".");
            continue;
        }
        const std::string target(v.substr(1));
        if (!mapNames.count(target) && !ids.count(target))
            add(at, QXEMessageIdIdReference, "The \"usemap\" attribute must point to a \"map\" element.");
    }
}

void Checker::strayFormattingEndTags()
{
    std::sort(skipped.begin(), skipped.end());
    std::sort(endTags.begin(), endTags.end());
    size_t skip = 0;
    for (size_t at = text.find("</"); at != std::string_view::npos; at = text.find("</", at + 2)) {
        while (skip < skipped.size() && skipped[skip].second <= at)
            ++skip;
        if (skip < skipped.size() && skipped[skip].first <= at)
            continue;  // the end of a comment, raw text or an attribute value is no tag
        const std::string name = tagNameAt(text.data() + at, std::min<size_t>(text.size() - at, 16));
        if (!inWordList("a b big code em font i nobr s small strike strong tt u", name) || std::binary_search(endTags.begin(), endTags.end(), at))
            continue;
        const size_t after = at + 2 + name.size();
        if (after < text.size() && !isBlank(text[after]) && text[after] != '>' && text[after] != '/')
            continue;
        add(at, QXEMessageIdParseError, "Stray end tag \"" + name + "\".");
    }
}

// How deep the markup nests when every start tag of an element with an end tag opens one and every
// end tag closes the last open one, but a start tag of an element browsers close at the next of
// its kind (a, p, li, options, cells, headings ...) adds no level while one is open. Comments and
// raw text are skipped. gumbo's tree construction looks through the open elements at each tag and
// copies them into each parse error, so it is given only markup this count keeps within the
// limit. Linear; the deepest count, or limit + 1 once it is passed.
size_t naiveDepth(std::string_view t, size_t limit)
{
    size_t deepest = 0;
    std::vector<std::string> open;  // the names of elements browsers close at the next of their kind, others ""
    std::unordered_map<std::string, int> openByName;  // of those
    for (size_t i = t.find('<'); i != std::string_view::npos; i = t.find('<', i + 1)) {
        if (t.substr(i, 4) == "<!--") {
            const size_t end = t.find("-->", i + 4);
            if (end == std::string_view::npos)
                break;
            i = end + 2;
            continue;
        }
        const bool endTag = i + 1 < t.size() && t[i + 1] == '/';
        const size_t from = i + (endTag ? 2 : 1);
        if (from >= t.size() || !std::isalpha(static_cast<unsigned char>(t[from])))
            continue;
        const std::string name = tagNameAt(t.data() + i, std::min<size_t>(t.size() - i, 64));
        const size_t close = t.find('>', from);
        if (close == std::string_view::npos)
            break;
        const uint32_t flags = nameFlags(name);
        if (endTag) {
            if (!open.empty()) {
                if (!open.back().empty())
                    --openByName[open.back()];
                open.pop_back();
            }
        } else if (!(flags & VoidElement) && t[close - 1] != '/') {
            if (flags & NaiveRawText) {
                const size_t end = t.find("</", close);
                i = end == std::string_view::npos ? t.size() : end;
                while (i < t.size() && lower(t.substr(i + 2, name.size())) != name) {
                    const size_t next = t.find("</", i + 2);
                    i = next == std::string_view::npos ? t.size() : next;
                }
                if (i >= t.size())
                    break;
                continue;
            }
            const bool sibling = flags & SiblingElement;
            if (!(sibling && openByName[name] > 0)) {
                if (sibling)
                    ++openByName[name];
                open.push_back(sibling ? name : std::string());
                deepest = std::max(deepest, open.size());
                if (deepest > limit)
                    return deepest;
            }
        }
        i = close;
    }
    return deepest;
}

}  // namespace

Conformance checkConformance(std::string_view utf8, int32_t depthLimit)
{
    Conformance c;
    const size_t depth = naiveDepth(utf8, size_t(depthLimit));
    if (depth > size_t(depthLimit)) {
        c.parsed = false;
        return c;
    }
    ParseMemory memory(utf8.size());
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = arenaAllocate;
    options.deallocator = arenaRelease;
    options.userdata = &memory;
    GumboOutput* output = parseWithin(memory, options, utf8);
    if (!output) {
        c.parsed = false;
        return c;
    }
    Checker checker(utf8, c.findings);
    if (!checker.walk(output->document, depthLimit, c.tooDeepAt)) {
        c.findings.clear();
        return c;
    }
    checker.parseErrors(*output);
    checker.strayFormattingEndTags();
    checker.references();
    return c;  // the arena frees the tree
}

}  // namespace qxe
