// The page as browsers build it, and what the HTML standard says of that tree: gumbo runs the
// standard's tokenizer and tree construction (implied end tags, the adoption agency, foster
// parenting, foreign content) and records each parse error with its place; the tree it builds is
// then checked against tables of the standard's content models, required attributes and
// attribute value syntax. Every finding is at the offending element's start tag.
#include "QxeConformance.h"
#include "QxeA11y.h"
#include "QxeConformanceForeign.h"
#include "QxeConformanceRules.h"
#include "QxeConformanceValues.h"
#include "QxeHtmlAttributes.h"
#include "QxeHtmlElements.h"
#include "QxeHtmlObsolete.h"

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
    explicit ParseMemory(size_t textBytes) : arena(textBytes), budget(64 * textBytes + (size_t(64) << 20)) {}
    TidyArena arena;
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
    ErrCommentBangAfterDoubleDash = 30,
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

// The name of a tag as written ("<Foo-Bar x>" or "</foo>"), lower case.
std::string tagNameAt(const char* text, size_t length)
{
    std::string_view t(text ? text : "", text ? length : 0);
    size_t i = 0;
    while (i < t.size() && (t[i] == '<' || t[i] == '/'))
        ++i;
    size_t k = i;
    while (k < t.size() && !isHtmlSpace(t[k]) && t[k] != '>' && t[k] != '/')
        ++k;
    return lowerAsciiCopy(t.substr(i, k - i));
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

// "Bad value "v" for attribute "a" on element "e": why."
std::string badValueMessage(std::string_view value, std::string_view attr, std::string_view element,
                            const std::string& fault)
{
    std::string m = "Bad value ";
    quoted(m, value);
    m += " for attribute ";
    quoted(m, attr);
    m += " on element ";
    quoted(m, element);
    return m + ": " + fault;
}

// ---- Tables of the standard -------------------------------------------------------------------

// Start tags that close an open paragraph.
constexpr const char* ClosingParagraph =
    "address article aside blockquote center details dialog dir div dl fieldset figcaption figure footer form "
    "h1 h2 h3 h4 h5 h6 header hgroup hr listing main menu nav ol p pre search section summary table ul xmp "
    "plaintext li dd dt";
// Elements whose content forbids some descendants at any depth, and those descendants.
constexpr const char* Restricting = "header footer address dfn progress meter label caption th";
struct Forbidden {
    const char* elements;
    const char* ancestors;
};
constexpr Forbidden ForbiddenDescendants[] = {
    {"header footer", "header footer address th"},
    {"h1 h2 h3 h4 h5 h6 hgroup article aside nav section", "address th"},
    {"address", "address"},
    {"dfn", "dfn"},
    {"progress", "progress"},
    {"meter", "meter"},
    {"label", "label"},
    {"table", "caption"},
};
// A valid custom element name: a lower-case ASCII letter first, a hyphen, and none of the names
// SVG and MathML took before custom elements existed.
bool customElementName(std::string_view n)
{
    if (n.empty() || n[0] < 'a' || n[0] > 'z' || n.find('-') == std::string_view::npos)
        return false;
    return !inWordList("annotation-xml color-profile font-face font-face-src font-face-uri font-face-format "
                       "font-face-name missing-glyph",
                       n);
}

// Interactive content, which may not be a descendant of a or button.
bool interactive(const std::string& name, const GumboElement& e)
{
    if (inWordList("a button details embed iframe label select textarea", name))
        return true;
    if (name == "input") {
        const char* type = attribute(e, "type");
        return !type || lowerAsciiCopy(type) != "hidden";
    }
    if ((name == "audio" || name == "video") && attribute(e, "controls"))
        return true;
    if ((name == "img" || name == "object") && attribute(e, "usemap"))
        return true;
    return attribute(e, "tabindex") != nullptr;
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
        while (i < s.size() && isHtmlSpace(s[i]))
            ++i;
        if (i == s.size())
            break;
        size_t k = i;
        while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == '.'))
            ++k;
        while (k < s.size() && isHtmlSpace(s[k]))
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

// Why a value is no well-formed BCP 47 language tag (empty: it is, or it is empty). The primary
// language subtag has two or three letters (none of four to eight letters is registered), or the
// tag is private use ("x-...") or one of the irregular "i-..." tags.
std::string languageTagFault(std::string_view v)
{
    if (v.empty())
        return std::string();
    std::vector<std::string_view> subtags;
    for (size_t from = 0;;) {
        const size_t dash = v.find('-', from);
        subtags.push_back(v.substr(from, dash == std::string_view::npos ? std::string_view::npos : dash - from));
        if (dash == std::string_view::npos)
            break;
        from = dash + 1;
    }
    for (std::string_view t : subtags) {
        if (t.empty() || t.size() > 8)
            return "A language subtag has one to eight letters or digits.";
        for (char c : t)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                return std::string("The character \"") + c + "\" is not allowed in a language tag.";
    }
    const std::string first = lowerAsciiCopy(subtags[0]);
    if ((first == "x" || first == "i") && subtags.size() > 1)
        return std::string();
    if (first.size() < 2 || first.size() > 3 ||
        std::any_of(first.begin(), first.end(), [](char c) { return c < 'a' || c > 'z'; }))
        return "The language subtag \"" + first + "\" is not a valid language subtag.";
    return std::string();
}

std::string urlFault(std::string_view raw, bool nonEmpty);

// Why a value is not of the syntax an input of `type` takes for its value, min and max (empty: it
// is, or the type asks for none checked here).
std::string inputValueFault(std::string_view v, const std::string& type)
{
    auto whole = [&](auto&& read) {
        size_t at = 0;
        return read(at) && at == v.size();
    };
    int y = 0, m = 0;
    if (type == "number" || type == "range")
        return validFloatingPoint(v) ? std::string() : "Expected a valid floating-point number.";
    if (type == "date")
        return whole([&](size_t& at) { return date(v, at); }) ? std::string() : "Expected a valid date (2026-12-17).";
    if (type == "month")
        return whole([&](size_t& at) { return month(v, at, y, m); }) ? std::string() : "Expected a valid month (2026-12).";
    if (type == "time")
        return whole([&](size_t& at) { return time(v, at); }) ? std::string() : "Expected a valid time (08:30).";
    if (type == "datetime-local")
        return whole([&](size_t& at) {
                   return date(v, at) && at < v.size() && (v[at] == 'T' || v[at] == ' ') && (++at, time(v, at));
               })
                   ? std::string()
                   : "Expected a valid local date and time (2026-12-17T08:30).";
    if (type == "week") {
        size_t at = 0;
        if (year(v, at, y) && v.substr(at, 2) == "-W" && digits(v, at + 2, 2) && at + 4 == v.size() &&
            num(v, at + 2, 2) >= 1 && num(v, at + 2, 2) <= 53)
            return std::string();
        return "Expected a valid week (2026-W51).";
    }
    // url and email values: the input rules (QxeConformanceRules.cpp), which tell one address from a list.
    if (type == "color") {
        if (v.size() == 7 && v[0] == '#' && std::all_of(v.begin() + 1, v.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            }))
            return std::string();
        return "Expected a simple colour (\"#\" and six hexadecimal digits).";
    }
    return std::string();
}

// Why a value is no valid MIME type ("text/html; charset=utf-8"), empty when it is one.
std::string mimeTypeFault(std::string_view v)
{
    auto tokenChar = [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F &&
               std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
    };
    size_t i = 0;
    auto token = [&] {
        const size_t from = i;
        while (i < v.size() && tokenChar(v[i]))
            ++i;
        return i > from;
    };
    if (!token() || i >= v.size() || v[i] != '/' || (++i, !token()))
        return "Expected a MIME type (a type, \"/\" and a subtype).";
    while (i < v.size()) {
        while (i < v.size() && isHtmlSpace(v[i]))
            ++i;
        if (i >= v.size() || v[i] != ';')
            return "Expected \";\" before a parameter of the MIME type.";
        ++i;
        while (i < v.size() && isHtmlSpace(v[i]))
            ++i;
        if (!token() || i >= v.size() || v[i] != '=')
            return "Expected a parameter (name=value) of the MIME type.";
        ++i;
        if (i < v.size() && v[i] == '"') {
            const size_t close = v.find('"', i + 1);
            if (close == std::string_view::npos)
                return "A quoted parameter value of the MIME type is not closed.";
            i = close + 1;
        } else if (!token()) {
            return "Expected a parameter value of the MIME type.";
        }
    }
    return std::string();
}

// Why a value is not a navigable's name (or, `keywords`, one of "_blank", "_self", "_parent",
// "_top"); empty when it is.
std::string navigableFault(std::string_view v, bool keywords)
{
    if (v.empty())
        return "A navigable's name must be at least one character long.";
    if (v[0] != '_')
        return std::string();
    if (keywords && inWordList("_blank _self _parent _top", lowerAsciiCopy(v)))
        return std::string();
    return "A navigable's name must not start with \"_\"" + std::string(keywords ? " (but for _blank, _self, _parent and _top)." : ".");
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
    const std::string_view v = trim(raw);
    if (v.empty())
        return nonEmpty ? "Must be non-empty." : std::string();
    if (lowerAsciiCopy(v.substr(0, 11)) == "javascript:")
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
    // A host in brackets is an IPv6 address: hexadecimal digits, colons and dots, closed.
    if (const size_t slashes = v.find("://"); slashes != std::string_view::npos && v.substr(slashes + 3, 1) == "[") {
        const size_t close = v.find(']', slashes + 4);
        if (close == std::string_view::npos ||
            !std::all_of(v.begin() + ptrdiff_t(slashes + 4), v.begin() + ptrdiff_t(close),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; }))
            return "Invalid host: an IPv6 address in brackets is expected.";
    }
    return std::string();
}

// ---- The checks -------------------------------------------------------------------------------

class Checker {
public:
    Checker(std::string_view text, std::vector<ConformanceFinding>& out,
            std::vector<std::pair<size_t, std::string>>& foreignTags)
        : text(text), out(out), foreignTags(foreignTags), ruleTables(text, out)
    {
    }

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
        uint32_t flags; // htmlElementFlags(name)
    };

    size_t offsetOf(const GumboElement& e) const
    {
        return e.original_tag.data ? size_t(e.original_tag.data - text.data()) : size_t(e.start_pos.offset);
    }
    void add(size_t offset, int32_t id, std::string message) { out.push_back({offset, id, std::move(message)}); }
    void element(GumboNode* node, const std::string& name);
    void fosterParented(const GumboVector& siblings, unsigned table);
    void definitionList(const GumboElement& dl);
    void tableParts(const GumboElement& table);
    void syntaxOfValues(const GumboElement& e, const std::string& name, size_t at);
    void attributes(const GumboElement& e, const std::string& name, const HtmlElement* row, size_t at);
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
            // gumbo follows the older tokenizer, which refused "--" inside a comment; the standard
            // now allows it ("<!-- a -- b -->") and refuses only a comment closed at once by
            // "<!-->" or "<!--->" (abrupt-closing-of-empty-comment).
            if (at < text.size() && text[at] == '>')
                m = "Premature end of comment. Use \"-->\" to end a comment properly.";
            break;
        case ErrCommentBangAfterDoubleDash:
            // "--!>" ends the comment, an incorrectly-closed-comment parse error; "--!" followed
            // by anything else is part of the comment.
            if (text.substr(at, 2) == "!>")
                m = "Comment closed by \"--!>\". Use \"-->\" to end a comment properly.";
            break;
        case ErrSelfClosingNonVoid:
            // gumbo also says it of a void element whose tag it reprocesses in another insertion
            // mode ("<table><col/>" goes through an implied colgroup), where "/>" is allowed.
            if (htmlElementFlags(tagNameAt(e->originalText, text.size() - std::min(at, text.size()))) & VoidElement)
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
                         ((htmlElementFlags(name) & Heading) && headingOpen))
                    m = "End tag \"" + name + "\" seen, but there were open elements.";
                else
                    m = "Stray end tag \"" + name + "\".";
            } else if (p.inputType == TokStartTag) {
                if (p.inputTag == GUMBO_TAG_ISINDEX) {
                    // The parser turns it into a form of its own making; it is an obsolete element.
                    add(at, QXEMessageIdObsolete,
                        std::string("The \"isindex\" element is obsolete. ") + obsoleteElementAdvice("isindex"));
                    continue;
                }
                if (p.inputTag == GUMBO_TAG_HTML || p.inputTag == GUMBO_TAG_BODY || p.inputTag == GUMBO_TAG_HEAD ||
                    p.inputTag == GUMBO_TAG_FRAMESET)
                    m = "Stray start tag \"" + name + "\".";
                else if (((p.inputTag == GUMBO_TAG_A || p.inputTag == GUMBO_TAG_NOBR || p.inputTag == GUMBO_TAG_FORM ||
                           p.inputTag == GUMBO_TAG_BUTTON) && open(p.inputTag)) ||
                         // an a that an end tag of another element closed stays among the
                         // formatting elements, to be closed at the next a
                         (p.inputTag == GUMBO_TAG_A && p.parserState == ModeInBody))
                    m = "An \"" + name + "\" start tag seen but an element of the same type was already open.";
                else if ((htmlElementFlags(name) & Heading) && p.tagStack.length > 0 &&
                         (htmlElementFlags(gumbo_normalized_tagname(GumboTag(reinterpret_cast<intptr_t>(
                              p.tagStack.data[p.tagStack.length - 1])))) & Heading))
                    m = "Heading cannot be a child of another heading.";
                else if (p.parserState == ModeInBody && open(GUMBO_TAG_P) && inWordList(ClosingParagraph, name))
                    m = "End tag \"p\" implied, but there were open elements.";
                else if (p.parserState == ModeInHead || p.parserState == ModeInHeadNoscript ||
                         p.parserState == ModeAfterHead)
                    m = "Bad start tag \"" + name + "\" in \"head\".";
                else if (p.parserState >= ModeInTable && p.parserState <= ModeInRow)
                    m = "Start tag \"" + name + "\" seen in \"table\".";
                else if (p.parserState == ModeInSelect || p.parserState == ModeInSelectInTable) {
                    if (p.inputTag != GUMBO_TAG_HR)   // a separator between options, as the standard now allows
                        m = "Start tag \"" + name + "\" seen in \"select\".";
                }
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

void Checker::attributes(const GumboElement& e, const std::string& name, const HtmlElement* row, size_t at)
{
    const bool judged = row && std::string_view(row->attributes) != "*";
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        const std::string_view attr = a->name;
        if (const char* advice = obsoleteAttributeAdvice(name, attr, a->value)) {
            add(at, QXEMessageIdObsolete,
                "The \"" + std::string(attr) + "\" attribute on the \"" + name + "\" element is obsolete. " + advice);
            continue;
        }
        if (judged && !globalAttribute(attr) && !inWordList(row->attributes, attr))
            add(at, QXEMessageIdUnknownAttribute, "<" + name + "> proprietary attribute \"" + std::string(attr) + "\"");
        if (attr == "id") {
            const std::string_view v = a->value;
            if (v.empty())
                add(at, QXEMessageIdBadAttributeValue,
                    "Bad value \"\" for attribute \"id\" on element \"" + name + "\": An ID must not be the empty string.");
            else if (std::find_if(v.begin(), v.end(), [](char c) { return isHtmlSpace(c); }) != v.end())
                add(at, QXEMessageIdBadAttributeValue,
                    "Bad value \"" + std::string(v) + "\" for attribute \"id\" on element \"" + name +
                        "\": An ID must not contain whitespace.");
            else if (!ids.emplace(v, name).second)
                add(at, QXEMessageIdDuplicateId, "Duplicate ID \"" + std::string(v) + "\".");
        }
        const AttributeRules& rules = attributeRules(attr);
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
                fault = trim(v) != v ? std::string("Whitespace is not allowed in a number.")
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
                const std::string word = lowerAsciiCopy(v);
                const bool emptyAllowed = r.values[0] == ' ';
                if (!(word.empty() ? emptyAllowed : (word.find(' ') == std::string::npos && inWordList(r.values, word))))
                    fault = "The value must be one of: " + std::string(trim(r.values)) + ".";
                break;
            }
            case Syntax::Tokens: {
                std::string_view rest = v;
                while (!(rest = trim(rest)).empty()) {
                    const size_t end = std::min(rest.size(), size_t(std::find_if(rest.begin(), rest.end(), [](char c) { return isHtmlSpace(c); }) -
                                                                    rest.begin()));
                    const std::string word = lowerAsciiCopy(rest.substr(0, end));
                    if (!inWordList(r.values, word)) {
                        fault = "The string \"" + word + "\" is not a valid keyword.";
                        break;
                    }
                    rest.remove_prefix(end);
                }
                break;
            }
            case Syntax::Boolean:
                if (!v.empty() && lowerAsciiCopy(v) != attr)
                    fault = "A boolean attribute's value is empty or the attribute's own name.";
                break;
            case Syntax::Float:
                if (!validFloatingPoint(v))
                    fault = "Expected a valid floating-point number.";
                break;
            case Syntax::Language:
                fault = languageTagFault(v);
                break;
            case Syntax::IconSizes:
                fault = iconSizesFault(v);
                break;
            case Syntax::AcceptList:
                fault = acceptFault(v);
                break;
            case Syntax::NavigableTarget:
            case Syntax::NavigableName:
                fault = navigableFault(v, r.syntax == Syntax::NavigableTarget);
                break;
            case Syntax::KeyLabels:
                for (std::string_view rest = trim(v); !rest.empty(); rest = trim(rest)) {
                    size_t end = 0;
                    while (end < rest.size() && !isHtmlSpace(rest[end]))
                        ++end;
                    const std::string_view key = rest.substr(0, end);
                    const size_t lead = static_cast<unsigned char>(key[0]);
                    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
                    if (key.size() != length) {
                        fault = "Each key label is one character, the labels separated by spaces.";
                        break;
                    }
                    rest.remove_prefix(end);
                }
                if (fault.empty() && trim(v).empty())
                    fault = "Must not be empty.";
                break;
            case Syntax::UrlList:
                for (std::string_view rest = trim(v); !rest.empty() && fault.empty(); rest = trim(rest)) {
                    size_t end = 0;
                    while (end < rest.size() && !isHtmlSpace(rest[end]))
                        ++end;
                    fault = urlFault(rest.substr(0, end), true);
                    rest.remove_prefix(end);
                }
                break;
            case Syntax::NonEmpty:
                if (v.empty())
                    fault = "Must not be empty.";
                break;
            case Syntax::MediaQuery: {
                int depth = 0;
                for (const char c : v)
                    if ((depth += c == '(' ? 1 : c == ')' ? -1 : 0) < 0)
                        break;
                if (depth != 0)
                    fault = "The brackets of the media query list are not balanced.";
                break;
            }
            }
            if (!fault.empty())
                add(at, QXEMessageIdBadAttributeValue, ruleBadValue(v, attr, name, fault));
        }
        for (const IdReference* reference : rules.references) {
            const IdReference& r = *reference;
            if (std::string_view(r.elements) != "*" && !inWordList(r.elements, name))
                continue;
            std::string_view v = a->value;
            while (!v.empty()) {
                v = trim(v);
                size_t end = 0;
                while (end < v.size() && !isHtmlSpace(v[end]))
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

// Values whose syntax is more than a word or a number (QxeConformanceValues.cpp), and the
// attributes they ask for.
void Checker::syntaxOfValues(const GumboElement& e, const std::string& name, size_t at)
{
    auto bad = [&](const char* attr, const char* value, const std::string& fault) {
        if (fault.empty())
            return;
        add(at, QXEMessageIdBadAttributeValue, badValueMessage(value, attr, name, fault));
    };
    if (name == "img" || name == "source") {
        const char* srcset = attribute(e, "srcset");
        const char* sizes = attribute(e, "sizes");
        bool widths = false;
        if (srcset)
            bad("srcset", srcset, srcsetFault(srcset, sizes != nullptr, widths));
        if (srcset && widths && !sizes)
            add(at, QXEMessageIdMissingAttribute,
                "When the \"srcset\" attribute has any image candidate string with a width descriptor, the \"sizes\" "
                "attribute must also be specified.");
        if (sizes && !srcset)
            add(at, QXEMessageIdContentModel,
                "The \"sizes\" attribute must only be specified if the \"srcset\" attribute is also specified.");
        if (sizes) {
            const char* loading = attribute(e, "loading");
            bad("sizes", sizes, sizesFault(sizes, name == "img" && loading && lowerAsciiCopy(loading) == "lazy"));
        }
    }
    if (name == "input") {
        // The attributes each type of input takes.
        const char* typeValue = attribute(e, "type");
        std::string type = typeValue ? lowerAsciiCopy(trim(typeValue)) : std::string("text");
        static constexpr const char* InputTypes =
            "hidden text search url tel email password date month week time datetime-local number range color "
            "checkbox radio file submit image reset button";
        if (!inWordList(InputTypes, type))
            type = "text";  // an unknown type is reported as such and is a text field
        static constexpr struct {
            const char* attributes;
            const char* types;
        } ByType[] = {
            {"placeholder", "text search url tel email password number"},
            {"min max step", "date month week time datetime-local number range"},
            {"maxlength minlength pattern size", "text search url tel email password"},
            {"multiple", "email file"},
            {"accept", "file"},
            {"alt src", "image"},
            {"checked", "checkbox radio"},
            {"formaction formenctype formmethod formnovalidate formtarget", "submit image"},
            {"list", "text search url tel email date month week time datetime-local number range color"},
            {"readonly", "text search url tel email password date month week time datetime-local number"},
            {"required", "text search url tel email password date month week time datetime-local number checkbox radio "
                         "file"},
            {"dirname", "text search hidden email tel url"},
            {"value", "hidden text search url tel email password date month week time datetime-local number range "
                      "color checkbox radio submit image reset button"},
            {"width height", "image"},
            {"popovertarget popovertargetaction", "submit image reset button"},
            {"autocomplete", "hidden text search url tel email password date month week time datetime-local number "
                             "range color"},
        };
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            const std::string attr = static_cast<const GumboAttribute*>(e.attributes.data[i])->name;
            for (const auto& b : ByType)
                if (inWordList(b.attributes, attr) && !inWordList(b.types, type))
                    add(at, QXEMessageIdContentModel,
                        "Attribute \"" + attr + "\" not allowed on element \"input\" of the type \"" + type + "\".");
        }
        for (const char* attr : {"value", "min", "max"})
            if (const char* v = attribute(e, attr); v && (*v || std::string_view(attr) != "value" || type == "range")) {
                const std::string fault = inputValueFault(v, type);
                if (!fault.empty())
                    add(at, QXEMessageIdBadAttributeValue,
                        "Bad value \"" + std::string(v) + "\" for attribute \"" + attr +
                            "\" on element \"input\": " + fault);
            }
        if (const char* step = attribute(e, "step"); step && lowerAsciiCopy(step) != "any" &&
                                                      inWordList("date month week time datetime-local number range", type) &&
                                                      (!validFloatingPoint(step) || std::strtod(step, nullptr) <= 0))
            add(at, QXEMessageIdBadAttributeValue,
                "Bad value \"" + std::string(step) + "\" for attribute \"step\" on element \"input\": Expected a "
                "positive number or \"any\".");
        if (type == "image" && !attribute(e, "alt"))
            add(at, QXEMessageIdMissingAttribute, "Element \"input\" is missing required attribute \"alt\".");
        if (type == "image" && !attribute(e, "src"))
            add(at, QXEMessageIdMissingAttribute, "Element \"input\" is missing required attribute \"src\".");
    }
    if (name == "textarea" && attribute(e, "wrap") && lowerAsciiCopy(attribute(e, "wrap")) == "hard" && !attribute(e, "cols"))
        add(at, QXEMessageIdMissingAttribute, "Element \"textarea\" is missing required attribute \"cols\".");
    if (name == "progress" && attribute(e, "value") && validFloatingPoint(attribute(e, "value"))) {
        const char* max = attribute(e, "max");
        const double limit = max && validFloatingPoint(max) ? std::strtod(max, nullptr) : 1.0;
        const double value = std::strtod(attribute(e, "value"), nullptr);
        if (value < 0 || value > limit)
            add(at, QXEMessageIdBadAttributeValue,
                "The value of the \"value\" attribute must be between zero and the value of the \"max\" attribute.");
    }
    if (inWordList("a link source embed object", name))
        if (const char* type = attribute(e, "type"))
            if (const std::string fault = mimeTypeFault(trim(type)); !fault.empty())
                add(at, QXEMessageIdBadAttributeValue, badValueMessage(type, "type", name, fault));
    if (name == "select" && attribute(e, "required") && !attribute(e, "multiple") &&
        (!attribute(e, "size") || std::atoll(attribute(e, "size")) <= 1)) {
        // Its first option is a placeholder: a child of the select whose value is empty.
        const GumboElement* first = nullptr;
        bool child = false;
        for (unsigned i = 0; i < e.children.length && !first; ++i) {
            const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
            if (c->type != GUMBO_NODE_ELEMENT)
                continue;
            if (c->v.element.tag == GUMBO_TAG_OPTION) {
                first = &c->v.element;
                child = true;
            } else if (c->v.element.tag == GUMBO_TAG_OPTGROUP) {
                for (unsigned k = 0; k < c->v.element.children.length && !first; ++k) {
                    const auto* o = static_cast<const GumboNode*>(c->v.element.children.data[k]);
                    if (o->type == GUMBO_NODE_ELEMENT && o->v.element.tag == GUMBO_TAG_OPTION)
                        first = &o->v.element;
                }
            }
        }
        if (first) {
            std::string value;
            if (const char* v = attribute(*first, "value"))
                value = v;
            else
                for (unsigned i = 0; i < first->children.length; ++i) {
                    const auto* c = static_cast<const GumboNode*>(first->children.data[i]);
                    if (c->type == GUMBO_NODE_TEXT)
                        value += trim(c->v.text.text);
                }
            if (!child || !value.empty())
                add(offsetOf(*first), QXEMessageIdContentModel,
                    "The first \"option\" element in a \"select\" element with a \"required\" attribute, and without a "
                    "\"multiple\" attribute, and without a \"size\" attribute whose value is greater than \"1\", must have "
                    "either an empty \"value\" attribute, or must have no text content.");
        }
    }
    if (name == "option" && !attribute(e, "label")) {
        // Without a label an option's text is its label (in a datalist it may have none).
        bool inDatalist = false, text = false, elements = false;
        for (size_t k = 1; const Open* a = ancestor(k); ++k) {
            if (a->name == "datalist")
                inDatalist = true;
            if (a->name == "select" || a->name == "datalist" || a->name.empty())
                break;
        }
        for (unsigned i = 0; i < e.children.length; ++i) {
            const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
            text = text || (c->type == GUMBO_NODE_TEXT && !trim(c->v.text.text).empty());
            elements = elements || c->type == GUMBO_NODE_ELEMENT;
        }
        if (!inDatalist && !text && !elements)
            add(at, QXEMessageIdContentModel, "Element \"option\" without attribute \"label\" must not be empty.");
    }
    if (name == "time" && !attribute(e, "datetime")) {
        std::string content;
        bool elements = false;
        for (unsigned i = 0; i < e.children.length; ++i) {
            const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
            if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE)
                content += c->v.text.text;
            else if (c->type == GUMBO_NODE_ELEMENT)
                elements = true;
        }
        if (!elements && !validDateTime(trim(content), false))
            add(at, QXEMessageIdBadAttributeValue,
                "The text content of element \"time\" was not in the required format (a date, a time or a "
                "duration), and it has no \"datetime\" attribute.");
    }
    if (inWordList("form input select textarea", name)) {
        if (const char* autocomplete = attribute(e, "autocomplete")) {
            const char* type = attribute(e, "type");
            bad("autocomplete", autocomplete,
                autocompleteFault(autocomplete, name, name == "input" && type ? lowerAsciiCopy(trim(type)) : std::string()));
        }
    }
    if (inWordList("link a area form", name)) {
        if (const char* rel = attribute(e, "rel")) {
            bad("rel", rel, relFault(rel, name));
            const std::string words = " " + lowerAsciiCopy(rel) + " ";
            auto has = [&](const char* w) {
                for (size_t k = words.find(w); k != std::string::npos; k = words.find(w, k + 1))
                    if (isHtmlSpace(words[k - 1]) && isHtmlSpace(words[k + std::strlen(w)]))
                        return true;
                return false;
            };
            if (name == "link" && has("preload") && !attribute(e, "as"))
                add(at, QXEMessageIdMissingAttribute,
                    "A \"link\" element with a \"rel\" attribute that contains the value \"preload\" must have an "
                    "\"as\" attribute.");
            const char* title = attribute(e, "title");
            if (name == "link" && has("alternate") && has("stylesheet") && !(title && !trim(title).empty()))
                add(at, QXEMessageIdMissingAttribute,
                    "A \"link\" element with a \"rel\" attribute that contains both the values \"alternate\" and "
                    "\"stylesheet\" must have a \"title\" attribute with a non-empty value.");
        }
    }
}

// A table's parts in their order: a caption, column groups, a head, bodies or rows, a foot.
void Checker::tableParts(const GumboElement& table)
{
    int stage = 0;  // 1 caption, 2 colgroup, 3 thead, 4 tbody or tr, 5 tfoot
    for (unsigned i = 0; i < table.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(table.children.data[i]);
        if (c->type != GUMBO_NODE_ELEMENT || inForeign(c->v.element))
            continue;
        const GumboTag tag = c->v.element.tag;
        const int part = tag == GUMBO_TAG_CAPTION ? 1 : tag == GUMBO_TAG_COLGROUP ? 2 : tag == GUMBO_TAG_THEAD ? 3
                         : tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_TR ? 4 : tag == GUMBO_TAG_TFOOT ? 5 : 0;
        if (part == 0)
            continue;
        const bool repeatable = part == 2 || part == 4;
        if ((part < stage || (part == stage && !repeatable)) && c->v.element.original_tag.data)
            add(offsetOf(c->v.element), QXEMessageIdContentModel,
                "Element \"" + std::string(gumbo_normalized_tagname(tag)) +
                    "\" not allowed as child of element \"table\" in this context.");
        stage = std::max(stage, part);
    }
}

// A dl holds name-value groups either as they are (dt and dd) or each wrapped in a div, not both;
// a div group is one or more dt followed by one or more dd.
void Checker::definitionList(const GumboElement& dl)
{
    bool pairs = false, groups = false;
    const GumboElement* lastTerm = nullptr;   // the last dt, and the last dd after it
    const GumboElement* lastValue = nullptr;
    auto notAllowed = [&](const GumboElement& c, const std::string& name, const char* inside) {
        add(offsetOf(c), QXEMessageIdContentModel,
            "Element \"" + name + "\" not allowed as child of element \"" + inside + "\" in this context.");
    };
    for (unsigned i = 0; i < dl.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(dl.children.data[i]);
        if (c->type != GUMBO_NODE_ELEMENT || !c->v.element.original_tag.data || inForeign(c->v.element))
            continue;
        const std::string name = nameOf(c->v.element);
        if (name == "dt" || name == "dd") {
            // A group is one or more dt followed by one or more dd.
            if (groups || (name == "dd" && !lastTerm && !lastValue))
                notAllowed(c->v.element, name, "dl");
            pairs = true;
            (name == "dt" ? lastTerm : lastValue) = &c->v.element;
            if (name == "dt")
                lastValue = nullptr;
            continue;
        }
        if (name != "div")
            continue;
        if (pairs)
            notAllowed(c->v.element, name, "dl");
        groups = true;
        bool dt = false, dd = false;
        for (unsigned k = 0; k < c->v.element.children.length; ++k) {
            const auto* g = static_cast<const GumboNode*>(c->v.element.children.data[k]);
            if (g->type != GUMBO_NODE_ELEMENT || !g->v.element.original_tag.data)
                continue;
            const std::string inner = nameOf(g->v.element);
            if (inner == "dt" && dd)
                notAllowed(g->v.element, inner, "div");
            else if (!inWordList("dt dd script template", inner))
                notAllowed(g->v.element, inner, "div");
            dt = dt || inner == "dt";
            dd = dd || inner == "dd";
        }
        for (const char* missing : {dt ? nullptr : "dt", dd ? nullptr : "dd"})
            if (missing)
                add(offsetOf(c->v.element), QXEMessageIdContentModel,
                    std::string("Element \"div\" is missing a required instance of child element \"") + missing + "\".");
    }
    if (lastTerm && !lastValue)   // said where the list ends, its end tag if it has one
        add(dl.original_end_tag.length > 0 ? size_t(dl.original_end_tag.data - text.data()) : offsetOf(*lastTerm),
            QXEMessageIdContentModel, "Element \"dl\" is missing a required instance of child element \"dd\".");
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

    const HtmlElement* row = htmlElement(name);
    if (!row || !(row->flags & KnownElement)) {
        if (const char* advice = obsoleteElementAdvice(name))
            add(at, QXEMessageIdObsolete, "The \"" + name + "\" element is obsolete. " + advice);
        else if (!customElementName(name))
            add(at, QXEMessageIdUnknownElement, "<" + name + "> is not recognized!");
    }
    attributes(e, name, row, at);
    ruleTables.element(*node, name, at);
    if (name == "dl")
        definitionList(e);
    syntaxOfValues(e, name, at);
    if (name == "map") {
        if (const char* n = attribute(e, "name"))
            mapNames.insert(n);
    }
    for (const RequiredAttribute& r : requiredAttributes()) {
        if (name != r.element)
            continue;
        std::string listed;
        bool any = false;
        for (std::string_view rest = r.attributes; !rest.empty();) {
            const size_t blank = std::min(rest.find(' '), rest.size());
            const std::string one(rest.substr(0, blank));
            any = any || attribute(e, one.c_str());
            listed += (listed.empty() ? "\"" : ", \"") + one + "\"";
            rest.remove_prefix(std::min(blank + 1, rest.size()));
        }
        if (!any)
            add(at, QXEMessageIdMissingAttribute,
                listed.find(',') == std::string::npos
                    ? "Element \"" + name + "\" is missing required attribute " + listed + "."
                    : "Element \"" + name + "\" is missing one or more of the following attributes: " + listed + ".");
    }
    if (name == "meta" && (attribute(e, "name") || attribute(e, "http-equiv")) && !attribute(e, "content"))
        add(at, QXEMessageIdMissingAttribute, "Element \"meta\" is missing required attribute \"content\".");
    if (name == "meta" && (attribute(e, "charset") ||
                           (attribute(e, "http-equiv") && lowerAsciiCopy(attribute(e, "http-equiv")) == "content-type")) &&
        at + e.original_tag.length > 1024)
        add(at, QXEMessageIdContentModel,
            "The character encoding was declared after the first 1024 bytes of the document.");
    if (name == "source" && !parentIsTemplate) {
        if (parentName == "picture" && !attribute(e, "srcset"))
            add(at, QXEMessageIdMissingAttribute, "Element \"source\" is missing required attribute \"srcset\".");
        if ((parentName == "audio" || parentName == "video") && !attribute(e, "src"))
            add(at, QXEMessageIdMissingAttribute, "Element \"source\" is missing required attribute \"src\".");
    }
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

    // Where the element may be: its row's parents (a div only as a group of a dl), list and dl
    // children, flow content where the nearest ancestor that is not transparent takes phrasing.
    if (!parentIsTemplate && parent && !parentName.empty()) {
        // Microdata's meta may stand anywhere.
        if (row && row->parents && !(name == "meta" && attribute(e, "itemprop")) &&
            (!inWordList(row->parents, parentName) ||
             (parentName == "div" && !(ancestor(2) && ancestor(2)->name == "dl"))))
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
        if (flags & FirstChild)
            for (unsigned i = 0; i < parent->node->v.element.children.length; ++i) {
                const auto* c = static_cast<const GumboNode*>(parent->node->v.element.children.data[i]);
                if (c->type != GUMBO_NODE_ELEMENT && c->type != GUMBO_NODE_TEMPLATE)
                    continue;
                if (c != node)
                    notAllowed(parentName);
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
        else
            for (unsigned i = 0; i < parent->node->v.element.children.length; ++i) {
                const auto* c = static_cast<const GumboNode*>(parent->node->v.element.children.data[i]);
                if (c == node)
                    break;
                if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_FIGCAPTION) {
                    notAllowed("figure");   // a second caption
                    break;
                }
            }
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
    for (const Forbidden& f : ForbiddenDescendants) {
        if (!inWordList(f.elements, name))
            continue;
        for (const auto& [open, count] : restrictingOpen)
            if (count > 0 && inWordList(f.ancestors, open)) {
                add(at, QXEMessageIdContentModel,
                    "The element \"" + name + "\" must not appear as a descendant of the \"" + open + "\" element.");
                break;
            }
    }
    if (restrictingOpen["label"] > 0 && inWordList("button meter output progress select textarea input", name) &&
        !(name == "input" && attribute(e, "type") && lowerAsciiCopy(trim(attribute(e, "type"))) == "hidden") &&
        ++labelControls > 1)
        add(at, QXEMessageIdContentModel,
            "The \"label\" element may contain at most one \"button\", \"input\", \"meter\", \"output\", \"progress\", "
            "\"select\", or \"textarea\" descendant.");
    if ((name == "meta" && attribute(e, "charset") && ++charsets > 1) || (name == "base" && ++bases > 1) ||
        (name == "title" && parentName == "head" && ++titles > 1))
        add(at, QXEMessageIdContentModel,
            name == "meta" ? std::string("A document must not include more than one \"meta\" element with a \"charset\" "
                                         "attribute.")
                           : "Element \"" + name + "\" not allowed as child of element \"head\" in this context: a "
                                                    "document has one.");
    if (name == "table")
        tableParts(e);
    if (name == "picture") {
        bool img = false;
        for (unsigned i = 0; i < e.children.length; ++i) {
            const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
            if (c->type != GUMBO_NODE_ELEMENT || !c->v.element.original_tag.data)
                continue;
            const std::string child = nameOf(c->v.element);
            if (img && child != "script" && child != "template")
                add(offsetOf(c->v.element), QXEMessageIdContentModel,
                    "Element \"" + child + "\" not allowed as child of element \"picture\" in this context.");
            img = img || child == "img";
        }
        if (!img)
            add(at, QXEMessageIdContentModel, "Element \"picture\" is missing a required instance of child element \"img\".");
    }
    if (const char* needed = requiredChildren(name)) {
        bool found = false;
        for (unsigned i = 0; i < e.children.length && !found; ++i) {
            const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
            found = c->type == GUMBO_NODE_ELEMENT && !inForeign(c->v.element) && inWordList(needed, nameOf(c->v.element));
        }
        if (!found)
            add(at, QXEMessageIdContentModel,
                "Element \"" + name + "\" is missing a required instance of child element \"" +
                    std::string(needed).substr(0, std::string_view(needed).find(' ')) + "\".");
    }
    if (name == "link" && !parentIsTemplate && parentName != "head" && !attribute(e, "itemprop") &&
        !(parentName == "noscript" && ancestor(2) && ancestor(2)->name == "head")) {
        // In the body only as a link the body may hold: each of its types one of those.
        const char* rel = attribute(e, "rel");
        bool bodyOk = rel != nullptr;
        for (std::string_view rest = rel ? trim(rel) : std::string_view(); !rest.empty() && bodyOk; rest = trim(rest)) {
            size_t end = 0;
            while (end < rest.size() && !isHtmlSpace(rest[end]))
                ++end;
            bodyOk = inWordList("dns-prefetch modulepreload pingback preconnect prefetch preload stylesheet",
                                lowerAsciiCopy(rest.substr(0, end)));
            rest.remove_prefix(end);
        }
        if (!bodyOk && rel)
            notAllowed(parentName);
    }
    if (name == "area") {
        bool inMap = false;
        for (size_t up = 1; const Open* a = ancestor(up); ++up)
            inMap = inMap || a->name == "map" || a->name == "template";
        if (!inMap)
            add(at, QXEMessageIdContentModel, "The \"area\" element must have a \"map\" ancestor.");
    }
    if (name == "col" && parentName == "colgroup" && attribute(parent->node->v.element, "span"))
        notAllowed("colgroup");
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

// Text written inside a table goes before it ("foster parenting"): a parse error gumbo does not
// record (it records those of elements). What the parser put before the table from inside it
// starts after the table's start tag; the walk back stops at the first sibling that does not, so
// each sibling is looked at for one table at most.
void Checker::fosterParented(const GumboVector& siblings, unsigned table)
{
    const auto* t = static_cast<const GumboNode*>(siblings.data[table]);
    const char* tableStart = t->v.element.original_tag.data;
    for (unsigned k = table; k-- > 0;) {
        const auto* n = static_cast<const GumboNode*>(siblings.data[k]);
        const char* start = n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE
                                ? n->v.element.original_tag.data
                                : n->v.text.original_text.data;
        if (!start)
            continue;   // an element the parser made
        if (start < tableStart)
            break;
        if (n->type != GUMBO_NODE_TEXT)
            continue;
        const std::string_view v(start, n->v.text.original_text.length);
        const auto first = std::find_if_not(v.begin(), v.end(), [](char c) { return isHtmlSpace(c); });
        if (first != v.end())
            add(size_t(start - text.data()) + size_t(first - v.begin()), QXEMessageIdParseError,
                "Misplaced non-space characters inside a table.");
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
            if (inWordList(Restricting, top.name))
                --restrictingOpen[top.name];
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
                !inForeign(top.node->v.element) && (top.flags & NoText)) {
                // At the text itself, not at the line break before it.
                const std::string_view t(child->v.text.original_text.data, child->v.text.original_text.length);
                const size_t first = std::min(t.size(), size_t(std::find_if_not(t.begin(), t.end(), [](char c) {
                                                                   return isHtmlSpace(c);
                                                               }) - t.begin()));
                add(size_t(t.data() - text.data()) + first, QXEMessageIdContentModel,
                    "Text not allowed in element \"" + top.name + "\" in this context.");
            }
            if (child->type == GUMBO_NODE_COMMENT && child->v.text.original_text.data) {
                // "<!--" inside a comment (nested-comment), unless it ends the comment as "<!-->".
                const std::string_view c(child->v.text.original_text.data, child->v.text.original_text.length);
                for (size_t k = c.starts_with("<!--") ? c.find("<!--", 4) : std::string_view::npos;
                     k != std::string_view::npos; k = c.find("<!--", k + 4))
                    if (k + 4 < c.size() && c[k + 4] != '>')
                        add(size_t(c.data() - text.data()) + k, QXEMessageIdParseError,
                            "Saw \"<!--\" within a comment. Probable cause: Nested comment (not allowed).");
            }
            continue;
        }
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_TABLE &&
            child->v.element.original_tag.data)
            fosterParented(*children, top.next - 1);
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
        const uint32_t flags = htmlElementFlags(tagName);
        if (e.original_tag.length > 0 && e.end_pos.offset > e.start_pos.offset && (flags & RawText))
            skipped.emplace_back(e.start_pos.offset, e.end_pos.offset);
        if (inForeign(e))
            tagName.clear();
        stack.push_back({child, std::move(tagName), 0, inForeign(e) ? 0 : flags});
        const std::string& name = stack.back().name;
        if (name.empty()) {
            // SVG and MathML keep their own attributes and content models.
            if (e.original_tag.length > 0) {
                checkForeignElement(*child, text, offsetOf(e), out);
                ruleTables.foreignElement(*child, offsetOf(e));
                foreignTags.emplace_back(offsetOf(e), lowerAsciiCopy(tagNameAt(e.original_tag.data, e.original_tag.length)));
                const char* id = attribute(e, "id");   // ids are the document's, whatever the namespace
                if (id && *id && !ids.emplace(id, std::string()).second)
                    add(offsetOf(e), QXEMessageIdDuplicateId, "Duplicate ID \"" + std::string(id) + "\".");
            }
            continue;
        }
        // The parser's copies of formatting elements (reopened after a block, or split by a
        // misnested end tag) have the author's tag, which is checked once, where it is.
        if (e.original_tag.length > 0 && !(child->parse_flags & (GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT |
                                                                 GUMBO_INSERTION_ADOPTION_AGENCY_CLONED)))
            element(child, name);
        if (name == "a")
            ++interactiveA;
        else if (name == "button")
            ++interactiveButton;
        if (inWordList(Restricting, name)) {
            ++restrictingOpen[name];
            if (name == "label")
                labelControls = 0;
        }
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
        if (p.attribute == "for" && p.element == "label")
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
    ruleTables.finish();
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
        if (after < text.size() && !isHtmlSpace(text[after]) && text[after] != '>' && text[after] != '/')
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
            const size_t end = t.find("-->", i + 2);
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
        const uint32_t flags = htmlElementFlags(name);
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
                while (i < t.size() && lowerAsciiCopy(t.substr(i + 2, name.size())) != name) {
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

Conformance checkConformance(std::string_view utf8, int32_t depthLimit, bool accessibility)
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
    Checker checker(utf8, c.findings, c.foreignTags);
    if (!checker.walk(output->document, depthLimit, c.tooDeepAt)) {
        c.findings.clear();
        c.foreignTags.clear();
        return c;
    }
    checker.parseErrors(*output);
    checker.strayFormattingEndTags();
    checker.references();
    if (accessibility)
        checkAccessibility(*output->document, utf8, c.findings);
    return c;  // the arena frees the tree
}

}  // namespace qxe
