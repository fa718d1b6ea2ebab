// The names of HTML as the engine reads them: the lists of qxehtmlnames.h as sorted arrays, and
// the compile-time checks that hold every table of the standard to them (a row of a name the
// list lacks, or a list out of order, does not compile).
#pragma once

#include "qxehtmlnames.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace qxe::names {

// Current: of the standard's index; Former: of HTML 4.01 or HTML5, now obsolete; Obsolete: only
// in the standard's list of obsolete elements.
enum class Status { Current, Former, Obsolete };
struct Element {
    std::string_view name;
    Status status;
};

#define QXE_NAME(name) std::string_view(name),
#define QXE_ELEMENT(name, status) Element{name, Status::status},
inline constexpr Element Elements[] = {QXE_HTML_ELEMENTS(QXE_ELEMENT)};
inline constexpr std::string_view Attributes[] = {QXE_HTML_ATTRIBUTES(QXE_NAME)};
inline constexpr std::string_view GlobalAttributes[] = {QXE_HTML_GLOBAL_ATTRIBUTES(QXE_NAME)};
inline constexpr std::string_view EventHandlers[] = {QXE_HTML_EVENT_HANDLERS(QXE_NAME)};
inline constexpr std::string_view WindowEventHandlers[] = {QXE_HTML_WINDOW_EVENT_HANDLERS(QXE_NAME)};
inline constexpr std::string_view ObsoleteAttributes[] = {QXE_HTML_OBSOLETE_ATTRIBUTES(QXE_NAME)};
inline constexpr std::string_view InputTypes[] = {QXE_HTML_INPUT_TYPES(QXE_NAME)};
inline constexpr std::string_view LabelableElements[] = {QXE_HTML_LABELABLE_ELEMENTS(QXE_NAME)};
inline constexpr std::string_view AriaAttributes[] = {QXE_ARIA_ATTRIBUTES(QXE_NAME)};
inline constexpr std::string_view AriaRoles[] = {QXE_ARIA_ROLES(QXE_NAME)};
#undef QXE_ELEMENT
#undef QXE_NAME

constexpr std::string_view nameOf(std::string_view n) { return n; }
constexpr std::string_view nameOf(const Element& e) { return e.name; }

// Whether a list is sorted without repeats (looked up by binary search).
template <typename T>
constexpr bool strictlySorted(std::span<const T> list)
{
    return std::adjacent_find(list.begin(), list.end(),
                              [](const T& a, const T& b) { return !(nameOf(a) < nameOf(b)); }) == list.end();
}
static_assert(strictlySorted<Element>(Elements) && strictlySorted<std::string_view>(Attributes) &&
                  strictlySorted<std::string_view>(GlobalAttributes) && strictlySorted<std::string_view>(EventHandlers) &&
                  strictlySorted<std::string_view>(WindowEventHandlers) &&
                  strictlySorted<std::string_view>(ObsoleteAttributes) && strictlySorted<std::string_view>(InputTypes) &&
                  strictlySorted<std::string_view>(LabelableElements) &&
                  strictlySorted<std::string_view>(AriaAttributes) && strictlySorted<std::string_view>(AriaRoles),
              "the names are looked up by binary search");

template <typename T>
constexpr const T* find(std::span<const T> list, std::string_view name)
{
    const auto* it = std::lower_bound(list.data(), list.data() + list.size(), name,
                                      [](const T& a, std::string_view n) { return nameOf(a) < n; });
    return it != list.data() + list.size() && nameOf(*it) == name ? it : nullptr;
}
constexpr bool in(std::span<const std::string_view> list, std::string_view name)
{
    return find(list, name) != nullptr;
}
constexpr bool anElement(std::string_view name)
{
    return find<Element>(Elements, name) != nullptr;
}
constexpr const Element* element(std::string_view name)
{
    return find<Element>(Elements, name);
}

// Whether every word of a list separated by spaces passes `test` ("*" and the empty list do).
template <typename Test>
constexpr bool eachWord(std::string_view words, Test test)
{
    for (size_t at = 0; at < words.size();) {
        const size_t end = std::min(words.find(' ', at), words.size());
        const std::string_view w = words.substr(at, end - at);
        if (!w.empty() && w != "*" && !test(w))
            return false;
        at = end + 1;
    }
    return true;
}
constexpr bool hasWord(std::string_view words, std::string_view word)
{
    return !eachWord(words, [&](std::string_view w) { return w != word; });
}
constexpr bool elementsAll(std::string_view words)
{
    return eachWord(words, [](std::string_view w) { return anElement(w); });
}
// An attribute name of HTML: an element's, a global one, an event handler, an obsolete one.
constexpr bool anAttribute(std::string_view w)
{
    return in(Attributes, w) || in(GlobalAttributes, w) || in(EventHandlers, w) || in(WindowEventHandlers, w) ||
           in(ObsoleteAttributes, w) || in(AriaAttributes, w);
}
constexpr bool attributesAll(std::string_view words)
{
    return eachWord(words, [](std::string_view w) { return anAttribute(w); });
}

}  // namespace qxe::names
