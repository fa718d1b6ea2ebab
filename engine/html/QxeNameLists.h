// The names of HTML as the engine reads them: the lists of qxehtmlnames.h as sorted arrays, and
// the compile-time checks that hold every table of the standard to them (a row of a name the
// list lacks, or a list out of order, does not compile).
#pragma once

#include "qxehtmlnames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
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
inline constexpr std::string_view SvgElements[] = {QXE_SVG_ELEMENTS(QXE_NAME)};
inline constexpr std::string_view MathElements[] = {QXE_MATHML_ELEMENTS(QXE_NAME)};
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
                  strictlySorted<std::string_view>(AriaAttributes) && strictlySorted<std::string_view>(AriaRoles) &&
                  strictlySorted<std::string_view>(SvgElements) && strictlySorted<std::string_view>(MathElements),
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
constexpr bool elementsAll(std::string_view words)
{
    return eachWord(words, [](std::string_view w) { return anElement(w); });
}

// Every attribute name of the lists above once, sorted: the key of an attribute in a row.
namespace detail {
inline constexpr size_t AttributeListsSize = std::size(Attributes) + std::size(GlobalAttributes) +
                                             std::size(EventHandlers) + std::size(WindowEventHandlers) +
                                             std::size(ObsoleteAttributes) + std::size(AriaAttributes);
consteval std::array<std::string_view, AttributeListsSize> attributeListsSorted()
{
    std::array<std::string_view, AttributeListsSize> all{};
    auto out = all.begin();
    for (std::span<const std::string_view> list :
         {std::span<const std::string_view>(Attributes), std::span<const std::string_view>(GlobalAttributes),
          std::span<const std::string_view>(EventHandlers), std::span<const std::string_view>(WindowEventHandlers),
          std::span<const std::string_view>(ObsoleteAttributes), std::span<const std::string_view>(AriaAttributes)})
        out = std::copy(list.begin(), list.end(), out);
    std::sort(all.begin(), all.end());
    return all;
}
consteval size_t attributeNameCount()
{
    auto all = attributeListsSorted();
    return size_t(std::unique(all.begin(), all.end()) - all.begin());
}
consteval std::array<std::string_view, attributeNameCount()> attributeNames()
{
    const auto all = attributeListsSorted();
    std::array<std::string_view, attributeNameCount()> names{};
    std::unique_copy(all.begin(), all.end(), names.begin());
    return names;
}
}  // namespace detail
inline constexpr auto AttributeNames = detail::attributeNames();
static_assert(strictlySorted<std::string_view>(AttributeNames), "attribute names are looked up by binary search");

// The number of `name` in `list` (its place in qxehtmlnames.h's order), -1 when the list lacks it.
template <typename List>
constexpr int numberOf(const List& list, std::string_view name)
{
    const auto* begin = std::data(list);
    const auto* end = begin + std::size(list);
    const auto* it = std::lower_bound(begin, end, name, [](const auto& a, std::string_view n) { return nameOf(a) < n; });
    return it != end && nameOf(*it) == name ? int(it - begin) : -1;
}

// A set of the names of one list, made when compiling from the words of a row ("a area link"):
// a bit for each name by its number in the list. A word the list lacks is no constant expression,
// so a misspelt name in a row stops the build. "*" (any name) is kept apart, as is the text, which
// messages and tests read in the row's own order.
template <const auto& List>
class NameSet {
public:
    static constexpr size_t Size = std::size(List);

    consteval NameSet(const char* words) : text_(words)
    {
        const std::string_view all = words ? words : "";
        for (size_t at = 0; at < all.size();) {
            const size_t end = std::min(all.find(' ', at), all.size());
            const std::string_view w = all.substr(at, end - at);
            at = end + 1;
            if (w.empty())
                continue;
            if (w == "*") {
                any_ = true;
                continue;
            }
            const int n = numberOf(List, w);
            if (n < 0)
                throw "a name that qxehtmlnames.h lacks";
            bits_[size_t(n) / 64] |= uint64_t(1) << (size_t(n) % 64);
        }
    }

    // Whether the row gave the set at all (a null text: no set).
    constexpr bool given() const { return text_ != nullptr; }
    // Whether the row said "*".
    constexpr bool any() const { return any_; }
    constexpr bool empty() const
    {
        return std::all_of(std::begin(bits_), std::end(bits_), [](uint64_t b) { return b == 0; });
    }
    // Whether the name numbered `n` is in the set ("*" aside).
    constexpr bool has(int n) const
    {
        return n >= 0 && size_t(n) < Size && (bits_[size_t(n) / 64] >> (size_t(n) % 64) & 1);
    }
    // Whether `name` is in the set ("*" aside: callers ask any() where "*" counts).
    constexpr bool has(std::string_view name) const { return has(numberOf(List, name)); }
    // Whether every name of this set is in `other` too ("*" aside).
    constexpr bool within(const NameSet& other) const
    {
        for (size_t i = 0; i < std::size(bits_); ++i)
            if (bits_[i] & ~other.bits_[i])
                return false;
        return true;
    }
    // The row's words, in its order: for messages.
    constexpr const char* text() const { return text_; }

private:
    uint64_t bits_[(Size + 63) / 64]{};
    bool any_ = false;
    const char* text_;
};

using ElementSet = NameSet<Elements>;
using AttributeSet = NameSet<AttributeNames>;
using RoleSet = NameSet<AriaRoles>;
using InputTypeSet = NameSet<InputTypes>;

// The numbers of an element's and an attribute's name, looked up once where a check asks many rows.
inline int elementNumber(std::string_view name)
{
    return numberOf(Elements, name);
}
inline int attributeNumber(std::string_view name)
{
    return numberOf(AttributeNames, name);
}

}  // namespace qxe::names
