// The head's metadata and the page's scripts, as the HTML standard defines them: which attribute
// makes a meta element what it is, the pragmas http-equiv may name and the content each takes
// (refresh's exact syntax among them), the names given once per page, the one character encoding
// declaration; the link attributes that mean something only with a link type; the kinds of script
// (classic, module, import map, speculation rules, data block), the attributes each kind must not
// have, and the JSON an import map holds.
#include "QxeConformanceRules.h"

#include "QxeCss.h"
#include "qxeapi.h"
#include "QxeJson.h"
#include "QxeNameLists.h"
#include "QxeText.h"
#include "QxeUrlParser.h"

#include <algorithm>
#include <optional>

namespace qxe {

namespace {

// ---- meta ------------------------------------------------------------------------------------

// The attributes that each make a meta element one kind of metadata: a page's meta has exactly
// one of them. `content`: whether the kind takes a content attribute (charset does not).
struct MetaKind {
    const char* attribute;
    bool content;
};
constexpr MetaKind MetaKinds[] = {
    {"name", true},
    {"http-equiv", true},
    {"charset", false},
    {"itemprop", true},
};

// The pragmas of http-equiv (lower case) and what their content must be.
enum class PragmaContent {
    Any,           // a policy or a style sheet set's name
    Refresh,       // seconds, or seconds "; URL=" and a URL
    ContentType,   // "text/html; charset=utf-8"
    IeEdge,        // "IE=edge"
    NotConforming, // the pragma itself is an error: `why` says so
};
struct Pragma {
    const char* value;
    PragmaContent content;
    const char* why;
};
constexpr Pragma Pragmas[] = {
    {"content-language", PragmaContent::NotConforming,
     "Using the \"meta\" element to specify the document-wide default language is obsolete. Consider specifying "
     "the language on the root element instead."},
    {"content-security-policy", PragmaContent::Any, nullptr},
    {"content-type", PragmaContent::ContentType, nullptr},
    {"default-style", PragmaContent::Any, nullptr},
    {"refresh", PragmaContent::Refresh, nullptr},
    {"set-cookie", PragmaContent::NotConforming,
     "Bad value \"set-cookie\" for attribute \"http-equiv\" on element \"meta\": cookies are set by HTTP "
     "headers, the pragma is no longer conforming."},
    {"x-ua-compatible", PragmaContent::IeEdge, nullptr},
};

// Metadata names (lower case) with rules of their own.
struct MetaName {
    const char* name;
    bool once;             // at most one per page
    const char* values;    // the only values content may have (space separated; null: any)
};
constexpr MetaName MetaNames[] = {
    {"description", true, nullptr},
    {"color-scheme", true, nullptr},
    {"referrer", false,
     "no-referrer no-referrer-when-downgrade same-origin origin strict-origin origin-when-cross-origin "
     "strict-origin-when-cross-origin unsafe-url"},
};

// A CSS colour, as the style checker reads a colour property's value (a CSS-wide keyword or a
// second declaration is none).
bool cssColour(std::string_view v)
{
    const std::string value = lowerAsciiCopy(trim(v));
    if (value.empty() || value.find_first_of(";{}!") != std::string::npos ||
        inWordList("inherit initial unset revert revert-layer", value))
        return false;
    return css::checkStyleAttribute("color: " + value).empty();
}

// Why a refresh's target is no valid URL, as the URL standard's parser reads it.
std::string headUrlFault(std::string_view url)
{
    return urlValueFault(url);
}

std::string sawOrEnd(std::string_view v, size_t i)
{
    return i < v.size() ? std::string("saw \"") + v[i] + "\" instead." : std::string("the value ended.");
}

// A refresh's content: a valid non-negative integer, alone or followed by ";", one or more
// spaces, "URL=" in any case and a URL that does not start with a quote.
std::string refreshFault(std::string_view v)
{
    size_t i = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9')
        ++i;
    if (i == 0)
        return "Expected a digit, but " + sawOrEnd(v, 0);
    if (i == v.size())
        return std::string();
    if (v[i] != ';')
        return "Expected a digit or a semicolon, but " + sawOrEnd(v, i);
    ++i;
    if (i >= v.size() || !isHtmlSpace(v[i]))
        return "Expected a space character, but " + sawOrEnd(v, i);
    while (i < v.size() && isHtmlSpace(v[i]))
        ++i;
    if (lowerAsciiCopy(v.substr(i, 4)) != "url=")
        return "Expected \"URL=\", but " + sawOrEnd(v, i);
    i += 4;
    if (i < v.size() && (v[i] == '\'' || v[i] == '"'))
        return "Expected an unquoted URL, but " + sawOrEnd(v, i);
    return headUrlFault(v.substr(i));
}

// A content-type pragma's content: "text/html;", spaces, "charset=" and the encoding (which the
// encoding checks judge).
std::string contentTypeFault(std::string_view v)
{
    const std::string lower = lowerAsciiCopy(v);
    if (!lower.starts_with("text/html;"))
        return "The legacy encoding declaration did not start with \"text/html;\".";
    const std::string_view rest = trim(std::string_view(lower).substr(10));
    if (!rest.starts_with("charset=") || rest.size() == 8)
        return "\"text/html;\" must be followed by \"charset=\" and the encoding.";
    return std::string();
}

// ---- link ------------------------------------------------------------------------------------

// Attributes of link that mean something only with one of these link types in its rel.
struct LinkNeeds {
    const char* attribute;
    const char* rel;
};
constexpr LinkNeeds LinkAttributeNeeds[] = {
    {"sizes", "icon apple-touch-icon apple-touch-icon-precomposed"},
    {"as", "preload modulepreload"},
    {"imagesrcset", "preload"},
    {"integrity", "stylesheet preload modulepreload"},
    {"blocking", "stylesheet expect"},
    {"disabled", "stylesheet"},
};

// The destinations a preload may name in as (lower case, as written), and those of a module
// preload.
constexpr const char* PreloadDestinations =
    "audio audioworklet document embed fetch font image json manifest object paintworklet report script "
    "serviceworker sharedworker style track video webidentity worker xslt";
constexpr const char* ModuleDestinations = "audioworklet json paintworklet script serviceworker sharedworker style worker";

// ---- script ----------------------------------------------------------------------------------

enum class ScriptKind { Classic, Module, ImportMap, SpeculationRules, DataBlock };

// The essences of the JavaScript MIME types.
constexpr const char* JavaScriptTypes =
    "application/ecmascript application/javascript application/x-ecmascript application/x-javascript "
    "text/ecmascript text/javascript text/javascript1.0 text/javascript1.1 text/javascript1.2 text/javascript1.3 "
    "text/javascript1.4 text/javascript1.5 text/jscript text/livescript text/x-ecmascript text/x-javascript";

// Attributes a kind of script must not have (`inlineOnly`: when it has no src).
struct ScriptRule {
    ScriptKind kind;
    bool inlineOnly;
    names::AttributeSet attributes;
    const char* what;   // the kind of script, for the message
};
constexpr const char* NotFetched = "src async defer nomodule blocking crossorigin integrity referrerpolicy fetchpriority";
constexpr ScriptRule ScriptRules[] = {
    {ScriptKind::Classic, true, "async defer integrity",
     "An inline classic \"script\" element (no \"src\" attribute, a JavaScript type or none)"},
    {ScriptKind::Module, false, "defer", "A \"script\" element with \"type=module\""},
    {ScriptKind::Module, true, "integrity", "An inline \"script\" element with \"type=module\""},
    {ScriptKind::ImportMap, false, NotFetched, "A \"script\" element with \"type=importmap\""},
    {ScriptKind::SpeculationRules, false, NotFetched, "A \"script\" element with \"type=speculationrules\""},
    {ScriptKind::DataBlock, false, NotFetched,
     "A \"script\" element whose \"type\" is neither a JavaScript MIME type, \"module\", \"importmap\" nor "
     "\"speculationrules\" (a data block)"},
};

// Why a type is no valid MIME type ("type/subtype" and parameters); empty when it is one. Only
// its form is judged; `essence` gets the type and subtype, lower case.
std::string scriptMimeFault(std::string_view v, std::string& essence)
{
    auto tokenChar = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
    };
    size_t i = 0;
    while (i < v.size() && tokenChar(v[i]))
        ++i;
    if (i == 0)
        return "Expected a MIME type.";
    if (i == v.size() || v[i] != '/')
        return "Subtype missing.";
    size_t k = i + 1;
    while (k < v.size() && tokenChar(v[k]))
        ++k;
    if (k == i + 1)
        return "Subtype missing.";
    essence = lowerAsciiCopy(v.substr(0, k));
    const std::string_view rest = trim(v.substr(k));
    if (!rest.empty() && rest[0] != ';')
        return "Expected \";\" after the subtype.";
    return std::string();
}

// Comments and spaces only: what a script with a src may hold.
std::string scriptDocumentationFault(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        if (isHtmlSpace(s[i])) {
            ++i;
        } else if (s.substr(i, 2) == "/*") {
            const size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos)
                return "A \"/*\" comment is not closed by \"*/\".";
            i = end + 2;
        } else if (s.substr(i, 2) == "//") {
            const size_t end = s.find('\n', i);
            if (end == std::string_view::npos)
                return "A line starting with \"//\" must end with a newline.";
            i = end + 1;
        } else {
            return std::string("Expected space, tab, newline, or slash but found \"") + s[i] + "\" instead.";
        }
    }
    return std::string();
}

// JSON text (RFC 8259) read one value at a time over a stack of the arrays and objects open
// (iterative: nesting costs memory only); for an import map, each value's place in its shape.
class JsonReader {
public:
    JsonReader(std::string_view s, bool importMap) : s(s), importMap(importMap) {}
    // Why the text is no JSON or no import map; empty when it is.
    std::string fault()
    {
        bool wantValue = true;
        for (;;) {
            space();
            if (std::optional<std::string> end = wantValue ? value(wantValue) : afterValue(wantValue))
                return *end;
        }
    }

private:
    enum Kind { Object, Array, String, Other };
    struct Frame {
        bool object;
        std::string_view key;   // the member being read
    };
    static constexpr const char* Invalid = "The content must be valid JSON.";

    void space()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i;
    }
    bool string(std::string_view* out)
    {
        const size_t from = ++i;
        while (i < s.size() && s[i] != '"') {
            if (static_cast<unsigned char>(s[i]) < 0x20)
                return false;
            if (s[i] == '\\' && !escape())
                return false;
            ++i;
        }
        if (i >= s.size())
            return false;
        if (out)
            *out = s.substr(from, i - from);
        ++i;
        return true;
    }
    // At a backslash: \uXXXX or one of the single-character escapes.
    bool escape()
    {
        ++i;
        if (i >= s.size())
            return false;
        if (s[i] == 'u') {
            for (int k = 1; k <= 4; ++k)
                if (i + k >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + k])))
                    return false;
            i += 4;
            return true;
        }
        return std::string_view("\"\\/bfnrt").find(s[i]) != std::string_view::npos;
    }
    // A number: the standard's floating-point number, without leading zeros.
    bool number()
    {
        const size_t from = i;
        while (i < s.size() && std::string_view("+-.eE0123456789").find(s[i]) != std::string_view::npos)
            ++i;
        const std::string_view n = s.substr(from, i - from);
        const std::string_view whole = n.substr(n.starts_with('-') ? 1 : 0);
        return validFloatingPoint(n) && !(whole.size() > 1 && whole[0] == '0' && whole[1] >= '0' && whole[1] <= '9');
    }
    // One word only: "truefalse" is no value.
    bool literal()
    {
        for (const std::string_view word : {"true", "false", "null"})
            if (s.substr(i, word.size()) == word) {
                i += word.size();
                return true;
            }
        return false;
    }
    // A member's name and its colon.
    bool memberName(std::string_view& key)
    {
        if (i >= s.size() || s[i] != '"' || !string(&key))
            return false;
        space();
        if (i >= s.size() || s[i] != ':')
            return false;
        ++i;
        return true;
    }
    std::string shape(Kind kind) const;
    std::optional<std::string> value(bool& wantValue);
    std::optional<std::string> open(Kind kind, bool& wantValue);
    std::optional<std::string> afterValue(bool& wantValue);

    std::string_view s;
    bool importMap;
    std::vector<Frame> frames;
    size_t i = 0;
};

// The shape of an import map, at each value as it starts: an object whose members are "imports"
// and "integrity" (objects of strings) and "scopes" (an object of objects of strings).
std::string JsonReader::shape(Kind kind) const
{
    if (!importMap)
        return std::string();
    const size_t depth = frames.size();
    const std::string_view top = depth > 0 ? frames[0].key : std::string_view();
    if (depth == 0 && kind != Object)
        return "The content of an import map must be a JSON object.";
    if (depth == 1) {
        if (top != "imports" && top != "scopes" && top != "integrity")
            return "An import map must be a JSON object with no properties other than \"imports\", \"scopes\", and "
                   "\"integrity\".";
        if (kind != Object)
            return "The value of the \"" + std::string(top) + "\" property of an import map must be a JSON object.";
    }
    if (depth == 2 && top != "scopes" && kind != String)
        return "A specifier map (\"" + std::string(top) + "\") of an import map must only contain string values.";
    if (depth == 2 && top == "scopes" && kind != Object)
        return "The value of the \"scopes\" property of an import map must be a JSON object whose values are also "
               "JSON objects.";
    if (depth == 3 && kind != String)
        return "A specifier map in the \"scopes\" of an import map must only contain string values.";
    return std::string();
}

// A value starts: the reading's end (its fault) or nothing to go on.
std::optional<std::string> JsonReader::value(bool& wantValue)
{
    if (i >= s.size())
        return Invalid;
    const char c = s[i];
    const Kind kind = c == '{' ? Object : c == '[' ? Array : c == '"' ? String : Other;
    if (kind == Object || kind == Array)
        return open(kind, wantValue);
    const bool ok = kind == String ? string(nullptr) : (c == '-' || (c >= '0' && c <= '9')) ? number() : literal();
    if (!ok)
        return Invalid;
    if (std::string fault = shape(kind); !fault.empty())
        return fault;
    wantValue = false;
    return std::nullopt;
}

// An object or an array opens: empty, or its first member's name read.
std::optional<std::string> JsonReader::open(Kind kind, bool& wantValue)
{
    if (std::string fault = shape(kind); !fault.empty())
        return fault;
    frames.push_back({kind == Object, std::string_view()});
    ++i;
    space();
    const char close = kind == Object ? '}' : ']';
    if (i < s.size() && s[i] == close) {
        frames.pop_back();
        ++i;
        wantValue = false;
        return std::nullopt;
    }
    if (kind == Object && !memberName(frames.back().key))
        return Invalid;
    return std::nullopt;
}

// After a value: the text's end, the open object's or array's end, or a comma and the next.
std::optional<std::string> JsonReader::afterValue(bool& wantValue)
{
    if (frames.empty())
        return i == s.size() ? std::string() : std::string(Invalid);
    if (i >= s.size())
        return Invalid;
    Frame& f = frames.back();
    if (s[i] == (f.object ? '}' : ']')) {
        frames.pop_back();
        ++i;
        return std::nullopt;
    }
    if (s[i] != ',')
        return Invalid;
    ++i;
    if (f.object) {
        space();
        if (!memberName(f.key))
            return Invalid;
    }
    wantValue = true;
    return std::nullopt;
}

// Why a script's text is no JSON or, for an import map, not of an import map's shape; empty when
// it is.
std::string jsonFault(std::string_view s, bool importMap)
{
    return JsonReader(s, importMap).fault();
}

// A script element's text.
std::string_view scriptText(const GumboElement& e)
{
    for (unsigned i = 0; i < e.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
        if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE)
            return c->v.text.text;
    }
    return std::string_view();
}

}  // namespace

void ConformanceRules::meta(const GumboElement& e, size_t at)
{
    // The kind: the first of the attributes that make one; each further one is not allowed.
    const MetaKind* kind = nullptr;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const std::string_view attr = static_cast<const GumboAttribute*>(e.attributes.data[i])->name;
        for (const MetaKind& k : MetaKinds)
            if (attr == k.attribute) {
                if (kind)
                    add(at, HtmlRule::ContentModel, {},
                        "Attribute \"" + std::string(attr) + "\" not allowed on element \"meta\" at this point: it "
                        "already has \"" + kind->attribute + "\".");
                else
                    kind = &k;
            }
    }
    const char* content = ruleAttribute(e, "content");
    if (!kind) {
        if (!ruleAttribute(e, "property"))  // RDFa's metadata
            add(at, QXEMessageIdMissingAttribute,
                content ? "Element \"meta\" is missing one or more of the following attributes: \"http-equiv\", "
                          "\"itemprop\", \"name\", \"property\"."
                        : "Element \"meta\" is missing one or more of the following attributes: \"charset\", "
                          "\"content\", \"http-equiv\", \"itemprop\", \"name\", \"property\".");
        return;
    }
    const std::string_view kindName = kind->attribute;
    if (!kind->content && content)
        add(at, HtmlRule::ContentModel, {}, "Attribute \"content\" not allowed on element \"meta\" with \"charset\".");
    if (kindName == "itemprop" && !content)
        add(at, HtmlRule::AttributeMissing, {"meta", "content", {}, {}}, ".");
    if (kindName == "charset" && charsetMeta == std::string_view::npos)
        charsetMeta = at;
    const char* name = ruleAttribute(e, "name");
    if (ruleAttribute(e, "media") && !(kindName == "name" && lowerAsciiCopy(trim(name)) == "theme-color"))
        add(at, HtmlRule::ContentModel, {},
            "A \"meta\" element with a \"media\" attribute must have a \"name\" attribute whose value is "
            "\"theme-color\".");
    if (kindName == "name")
        metaName(name, content, at);
    if (kindName == "http-equiv")
        metaPragma(ruleAttribute(e, "http-equiv"), content, at);
}

// A meta name: not empty, some given once a page, some with values of their own.
void ConformanceRules::metaName(const char* name, const char* content, size_t at)
{
    const std::string lower = lowerAsciiCopy(name);
    if (lower.empty())
        add(at, QXEMessageIdBadAttributeValue, badValueText(name, "name", "meta", "Must not be empty."));
    for (const MetaName& n : MetaNames) {
        if (lower != n.name)
            continue;
        if (n.once && !onceNames.insert(lower).second)
            add(at, HtmlRule::ContentModel, {},
                "A document must not include more than one \"meta\" element with its \"name\" attribute set to "
                "the value \"" + lower + "\".");
        if (n.values && content && !inWordList(n.values, lowerAsciiCopy(trim(content))))
            add(at, QXEMessageIdBadAttributeValue,
                badValueText(content, "content", "meta", "The value must be one of: " + std::string(n.values) + "."));
    }
    if (lower == "theme-color" && content && !cssColour(content))
        add(at, QXEMessageIdBadAttributeValue,
            badValueText(content, "content", "meta", "A theme colour must be a CSS colour, such as \"#336699\"."));
}

// An http-equiv pragma: one of the standard's, its content of the pragma's syntax.
void ConformanceRules::metaPragma(const char* equiv, const char* content, size_t at)
{
    const std::string pragma = lowerAsciiCopy(trim(equiv));
    const auto* p = std::find_if(std::begin(Pragmas), std::end(Pragmas),
                                 [&](const Pragma& r) { return pragma == r.value; });
    if (p == std::end(Pragmas)) {
        add(at, QXEMessageIdBadAttributeValue, badValueText(equiv, "http-equiv", "meta", ""));
        return;
    }
    std::string fault;
    switch (p->content) {
    case PragmaContent::NotConforming:
        add(at, QXEMessageIdBadAttributeValue, p->why);
        return;
    case PragmaContent::Refresh:
        if (content)
            fault = refreshFault(content);
        break;
    case PragmaContent::ContentType:
        contentTypeMetas.push_back(at);
        if (content)
            fault = contentTypeFault(content);
        break;
    case PragmaContent::IeEdge:
        if (content && lowerAsciiCopy(content) != "ie=edge")
            add(at, QXEMessageIdBadAttributeValue,
                "A \"meta\" element with an \"http-equiv\" attribute whose value is \"X-UA-Compatible\" must have a "
                "\"content\" attribute with the value \"IE=edge\".");
        break;
    case PragmaContent::Any:
        break;
    }
    if (!fault.empty())
        add(at, QXEMessageIdBadAttributeValue, badValueText(content, "content", "meta", fault));
}

void ConformanceRules::link(const GumboElement& e, size_t at)
{
    std::vector<std::string> rel;
    if (const char* r = ruleAttribute(e, "rel"))
        eachHtmlToken(r, [&](std::string_view t) { rel.push_back(lowerAsciiCopy(t)); });
    auto hasRel = [&](const char* words) {
        return std::any_of(rel.begin(), rel.end(), [&](const std::string& w) { return inWordList(words, w); });
    };
    for (const LinkNeeds& n : LinkAttributeNeeds)
        if (ruleAttribute(e, n.attribute) && !hasRel(n.rel))
            add(at, HtmlRule::ContentModel, {},
                "A \"link\" element with " + std::string(std::string_view("aeiou").find(n.attribute[0]) != std::string_view::npos ? "an" : "a") +
                    " \"" + n.attribute + "\" attribute must have a \"rel\" attribute that contains one of: " + n.rel + ".");
    const char* as = ruleAttribute(e, "as");
    if (as && hasRel("preload") && !inWordList(PreloadDestinations, as))
        add(at, QXEMessageIdBadAttributeValue,
            badValueText(as, "as", "link", "A preload's destination is one of: " + std::string(PreloadDestinations) + "."));
    else if (as && hasRel("modulepreload") && !hasRel("preload") && !inWordList(ModuleDestinations, as))
        add(at, QXEMessageIdBadAttributeValue,
            badValueText(as, "as", "link",
                         "A module preload's destination is one of: " + std::string(ModuleDestinations) + "."));
    if (ruleAttribute(e, "imagesrcset") && hasRel("preload") && !(as && std::string_view(as) == "image"))
        add(at, HtmlRule::ContentModel, {},
            "A \"link\" element with an \"imagesrcset\" attribute must have an \"as\" attribute with value \"image\".");
    if (ruleAttribute(e, "imagesizes") && !ruleAttribute(e, "imagesrcset"))
        add(at, HtmlRule::ContentModel, {},
            "The \"imagesizes\" attribute must only be specified if the \"imagesrcset\" attribute is also specified.");
}

void ConformanceRules::script(const GumboElement& e, size_t at)
{
    const char* typeValue = ruleAttribute(e, "type");
    const std::string type = typeValue ? lowerAsciiCopy(trim(typeValue)) : std::string();
    ScriptKind kind = ScriptKind::DataBlock;
    if (type.empty() || inWordList(JavaScriptTypes, type))
        kind = ScriptKind::Classic;
    else if (type == "module")
        kind = ScriptKind::Module;
    else if (type == "importmap")
        kind = ScriptKind::ImportMap;
    else if (type == "speculationrules")
        kind = ScriptKind::SpeculationRules;
    else {
        std::string essence;
        std::string fault = scriptMimeFault(type, essence);
        if (fault.empty() && inWordList(JavaScriptTypes, essence)) {
            fault = "A JavaScript MIME type must not contain any characters after the subtype.";
            kind = ScriptKind::Classic;
        }
        if (!fault.empty())
            add(at, QXEMessageIdBadAttributeValue, badValueText(typeValue, "type", "script", fault));
    }
    const bool external = ruleAttribute(e, "src") != nullptr;
    for (const ScriptRule& r : ScriptRules) {
        if (r.kind != kind || (r.inlineOnly && external))
            continue;
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            const std::string_view attr = static_cast<const GumboAttribute*>(e.attributes.data[i])->name;
            if (r.attributes.has(attr))
                add(at, HtmlRule::ContentModel, {},
                    std::string(r.what) + " must not have " + (std::string_view("aeiou").find(attr[0]) != std::string_view::npos ? "an" : "a") +
                        " \"" + std::string(attr) + "\" attribute.");
        }
    }
    if (kind == ScriptKind::Module && ruleAttribute(e, "nomodule"))
        add(at, HtmlRule::ContentModel, {},
            "A \"script\" element with a \"nomodule\" attribute must not have a \"type\" attribute with the value "
            "\"module\".");
    if (const char* charset = ruleAttribute(e, "charset")) {
        if (!external)
            add(at, HtmlRule::ContentModel, {},
                "Element \"script\" must not have attribute \"charset\" unless attribute \"src\" is also specified.");
        else if (lowerAsciiCopy(trim(charset)) != "utf-8")
            add(at, QXEMessageIdBadAttributeValue,
                "The only allowed value for the \"charset\" attribute for the \"script\" element is \"utf-8\". (But "
                "the attribute is not needed and should be omitted altogether.)");
    }
    const std::string_view body = scriptText(e);
    std::string fault;
    if (kind == ScriptKind::ImportMap) {
        // Text that is no JSON is the JSON checker's to say, at the fault's place; here only the
        // shape of JSON that is.
        if (json::isJson(body))
            fault = jsonFault(body, true);
    } else if (external && (kind == ScriptKind::Classic || kind == ScriptKind::Module))
        fault = scriptDocumentationFault(body);
    if (!fault.empty())
        add(at, HtmlRule::ContentModel, {}, "The text content of element \"script\" was not in the required format: " + fault);
}

void ConformanceRules::finish()
{
    for (size_t i = 0; i < contentTypeMetas.size(); ++i) {
        if (i > 0)
            add(contentTypeMetas[i], HtmlRule::ContentModel, {},
                "A document must not include more than one \"meta\" element with a \"http-equiv\" attribute whose "
                "value is \"content-type\".");
        if (charsetMeta != std::string_view::npos)
            add(contentTypeMetas[i], HtmlRule::ContentModel, {},
                "A document must not include both a \"meta\" element with an \"http-equiv\" attribute whose value is "
                "\"content-type\", and a \"meta\" element with a \"charset\" attribute.");
    }
    finishCrossElement();
}

}  // namespace qxe
