// One-line descriptions of the names web authors write, for the editor's dynamic help and the
// inserters' hints (QXEGetInteger4EZW 21006 to 21012, QXEGetString5W 24008 to 24014).
#pragma once

#include <cstddef>
#include <string_view>

namespace qxe {

enum class HelpKind {
    Element,
    Attribute,
    CssProperty,
    CssFunction,
    PseudoClass,
    PseudoElement,
    MediaFeature,
    AriaRole,
    AriaAttribute
};

struct HelpEntry {
    std::u16string_view name;   // lower case
    const char16_t* text;
};

// The description of a name of that kind (ASCII case ignored), null when the name is unknown.
const char16_t* helpDescription(HelpKind kind, std::u16string_view name);

}  // namespace qxe
