// The HTML standard's index of attributes, as the checks of the built tree read it: the syntax
// of each attribute's value on the elements it has that syntax on, the attributes that name ids
// of the page, and the attributes an element must have.
#pragma once

#include "QxeNameLists.h"

#include <span>
#include <string_view>
#include <vector>

namespace qxe {

enum class Syntax {
    PositiveInteger,      // colspan, span, size, rows, cols
    NonNegativeInteger,   // width, height, maxlength, minlength, rowspan
    Integer,              // tabindex, start, value of li
    DateTime,             // datetime of time
    DateOrGlobalDateTime, // datetime of ins and del
    Url,                  // may be empty
    NonEmptyUrl,
    UrlList,              // non-empty URLs separated by spaces
    Enumerated,
    Boolean,              // empty, or the attribute's own name
    Float,                // a valid floating-point number
    Tokens,               // Enumerated, as a set of space-separated tokens
    Language,             // a BCP 47 language tag, or empty
    IconSizes,            // "any" or sizes such as "16x16 32x32"
    AcceptList,           // file extensions and MIME types, separated by commas
    NavigableTarget,      // a navigable's name, or _blank, _self, _parent, _top
    NavigableName,        // a navigable's name: not empty, not starting with "_"
    NonEmpty,             // any text but the empty string
    KeyLabels,            // characters separated by spaces (accesskey)
    MediaQuery,           // a media query list (its brackets balanced)
    CustomElementName,    // a valid custom element name (is)
};
struct ValueRule {
    names::ElementSet elements;   // "*": any
    const char* attribute;
    Syntax syntax;
    const char* values;     // Enumerated: the keywords (ASCII case ignored); "" allows the empty value
    long long maximum;      // 0: none
};
// Attributes that name ids of the page: one id, or a list of them.
struct IdReference {
    names::ElementSet elements;   // "*": any
    const char* attribute;
    bool list;
    const char* target;     // the element the id must be of ("": any)
};
// The value rules and id references of an attribute name, in the tables' order (most attributes
// have none).
struct AttributeRules {
    std::vector<const ValueRule*> values;
    std::vector<const IdReference*> references;
};

// An element that must have at least one of `attributes`.
struct RequiredAttribute {
    const char* element;
    names::AttributeSet attributes;
};

// The rules of an attribute name, in the tables' order.
const AttributeRules& attributeRules(std::string_view attribute);
// Whether the value of `attribute` on `element` has a syntax the tables check.
bool valueHasRule(std::string_view element, std::string_view attribute);
std::span<const RequiredAttribute> requiredAttributes();
// The rows of the element `element` (lower case), in the order of their messages.
std::span<const RequiredAttribute> requiredAttributes(std::string_view element);

}  // namespace qxe
