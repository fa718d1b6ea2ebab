// Conditions on one attribute beyond its value's syntax: the standard's obsolete but conforming
// features (warnings), xml:lang and lang, xmlns, integrity metadata.
#include "QxeAttributeConditions.h"

#include "QxeConformanceRules.h"
#include "QxeText.h"
#include "qxeapi.h"

#include <cctype>

namespace qxe {

namespace attrcond {

// The standard's list of obsolete but conforming features, each with the one value (ASCII case
// ignored) it is conforming with; null: any non-empty value. A script's language is one only
// without another type than JavaScript's.
struct Vestige {
    // Element and attribute are compared exactly with the caller's lower case names, so a row
    // written in capitals would never match.
    const char* element;
    const char* attribute;
    // Must be lower case and without outer spaces, because the page's value is trimmed and lowered
    // before it is compared.
    const char* value;
    const char* warning;
};
constexpr Vestige Vestiges[] = {
    {"a", "name", nullptr,
     "The \"name\" attribute is obsolete. Consider putting an \"id\" attribute on the nearest container instead."},
    {"img", "border", "0", "The \"border\" attribute is obsolete. Consider specifying \"img { border: 0; }\" in CSS instead."},
    {"script", "charset", "utf-8", "The \"charset\" attribute on the \"script\" element is obsolete."},
    {"script", "language", "javascript",
     "The \"language\" attribute on the \"script\" element is obsolete. You can safely omit it."},
    {"script", "type", "text/javascript", "The \"type\" attribute is unnecessary for JavaScript resources."},
    {"style", "type", "text/css", "The \"type\" attribute for the \"style\" element is not needed and should be omitted."},
};

// Null means the attribute is absent, while an empty one gives "". The pointer is into gumbo's
// tree and lives no longer than it.
const char* attributeOf(const GumboElement& e, const char* name)
{
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
    return a ? a->value : nullptr;
}

// Takes the letters of both the plain and the URL-safe base64 alphabet, then up to two "=". For
// "ab==" letters is 2 and k ends at 4, the whole size, so it passes; "ab=c" stops at 3 and fails.
bool base64Value(std::string_view v)
{
    size_t k = 0;
    // The cast matters: isalnum is undefined for a negative char, which a UTF-8 byte can be.
    while (k < v.size() && (std::isalnum(static_cast<unsigned char>(v[k])) || v[k] == '+' || v[k] == '/' ||
                            v[k] == '-' || v[k] == '_'))
        ++k;
    const size_t letters = k;
    while (k < v.size() && v[k] == '=')
        ++k;
    // An empty hash or one of "=" alone has no letters and fails here.
    return letters > 0 && k - letters <= 2 && k == v.size();
}

// Why a value is no integrity metadata: hash expressions "sha256-", "sha384-" or "sha512-" and a
// base64 value, each maybe with options after "?", separated by spaces (empty: it is).
std::string integrityFault(std::string_view v)
{
    std::string fault;
    std::string_view rest = v;
    // Stops at the first bad token, so one value yields at most one fault. A value that is empty
    // or all spaces yields none.
    while (fault.empty() && !(rest = trim(rest)).empty()) {
        size_t end = 0;
        while (end < rest.size() && !isHtmlSpace(rest[end]))
            ++end;
        std::string_view token = rest.substr(0, end);
        rest.remove_prefix(end);
        // Without a "?" find gives npos, and substr then keeps the whole token.
        token = token.substr(0, token.find('?'));
        const size_t dash = token.find('-');
        const std::string algorithm = lowerAsciiCopy(token.substr(0, dash));
        // The npos test is needed: for a bare "sha256" the substr above takes the whole token,
        // which would pass as a known algorithm.
        if (dash == std::string_view::npos || !inWordList("sha256 sha384 sha512", algorithm))
            fault = "Expected a hash algorithm (\"sha256\", \"sha384\" or \"sha512\") and \"-\" at \"" + std::string(token) + "\".";
        else if (!base64Value(token.substr(dash + 1)))
            fault = "Expected a base64-encoded hash after \"" + std::string(token.substr(0, dash + 1)) + "\".";
    }
    return fault;
}

}  // namespace attrcond

// Compares whole tokens, so "nofollow" does not hold "follow". Only the list is lowered; a word
// with capitals is never found.
bool containsToken(std::string_view list, std::string_view word)
{
    // Trimming before each round keeps the loop moving: with a leading space left in place, end
    // would be 0 and nothing would be removed.
    for (std::string_view rest = trim(list); !rest.empty(); rest = trim(rest)) {
        size_t end = 0;
        while (end < rest.size() && !isHtmlSpace(rest[end]))
            ++end;
        if (lowerAsciiCopy(rest.substr(0, end)) == word)
            return true;
        rest.remove_prefix(end);
    }
    return false;
}

std::vector<AttributeFinding> attributeConditions(const GumboElement& e, std::string_view element,
                                                  std::string_view attribute, std::string_view value)
{
    std::vector<AttributeFinding> out;
    // The scan goes on after a match, so a script with language="JavaScript" and
    // type="text/javascript" gets two warnings, one for each attribute as it is passed in.
    for (const attrcond::Vestige& v : attrcond::Vestiges) {
        if (element != v.element || attribute != v.attribute)
            continue;
        // A row with a value needs that value, so border="1" gives no finding here; a row without
        // one skips only the empty value, as in name="".
        if (v.value ? lowerAsciiCopy(trim(value)) != v.value : value.empty())
            continue;
        // The type is looked up only for language. When it is absent or JavaScript's, the row's
        // plain warning stands; type="text/vbscript", or an empty type, gives the finding with the
        // Obsolete rule.
        const char* type = attribute == "language" ? attrcond::attributeOf(e, "type") : nullptr;
        if (type && lowerAsciiCopy(trim(type)) != "text/javascript")
            out.push_back({QXEMessageIdObsolete, "The \"language\" attribute on the \"script\" element is obsolete, and "
                                                 "with another \"type\" than JavaScript's it is not allowed.",
                           HtmlRule::Obsolete});
        else
            out.push_back({QXEMessageIdObsoleteButConforming, v.warning});
    }
    if (attribute == "xml:lang") {
        const char* lang = attrcond::attributeOf(e, "lang");
        // Case is ignored but spaces are not trimmed: "en" agrees with "EN", not with " en". A
        // missing lang is reported whatever the value.
        if (!lang || lowerAsciiCopy(lang) != lowerAsciiCopy(value))
            out.push_back({QXEMessageIdBadAttributeValue,
                           "When the attribute \"xml:lang\" in no namespace is specified, the element must also have the "
                           "attribute \"lang\" present with the same value."});
    } else if (attribute == "xmlns" && value != "http://www.w3.org/1999/xhtml") {
        // The namespace is compared exactly, so a difference in case or an outer space is reported
        // too.
        out.push_back({QXEMessageIdBadAttributeValue,
                       badValueText(value, "xmlns", element, "Only \"http://www.w3.org/1999/xhtml\" is permitted here.")});
    } else if (attribute == "integrity" && (element == "script" || element == "link")) {
        // The fault text becomes the reason within the bad value message; an empty one means that
        // every hash expression passed.
        if (const std::string fault = attrcond::integrityFault(value); !fault.empty())
            out.push_back({QXEMessageIdBadAttributeValue, badValueText(value, attribute, element, fault)});
    }
    return out;
}

}  // namespace qxe
