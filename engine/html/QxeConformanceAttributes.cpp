// Attributes on an element of the tree: allowed, required, obsolete, and the syntax of their values.
#include "QxeTreeCheck.h"

#include "QxeAttributeConditions.h"
#include "QxeConformanceForeign.h"
#include "QxeConformanceValues.h"
#include "QxeHtmlAttributes.h"
#include "QxeHtmlObsolete.h"
#include "QxeLanguageTag.h"
#include "QxeValueSyntaxes.h"

#include "QxeEngine.h"
#include "QxeText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace qxe::treecheck {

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
        for (AttributeFinding& f : attributeConditions(e, name, attr, a->value))
            add(at, f.id, std::move(f.text));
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
                    // A set of unique tokens.
                    if (containsToken(rest, word)) {
                        fault = "Duplicate keyword \"" + word + "\".";
                        break;
                    }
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
                if ((fault = languageTagFault(v)).empty())
                    fault = languageSubtagFault(v);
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
        if (!inputType(type))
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

}  // namespace qxe::treecheck
