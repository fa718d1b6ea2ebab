// Regular expression patterns by the ES2025 pattern grammar: the `u` and `v` (Unicode sets) modes
// with their stricter rules, the web's legacy forms outside them, named groups (a name given twice
// only in different alternatives), back references, modifiers `(?i-m:...)`, quantifiers and
// character classes with their ranges. Bounded nesting; linear in the pattern.
// Any thread; no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxe::js {

struct RegExpFault {
    bool found = false;
    uint32_t at = 0;   // UTF-16 offset in the pattern
    std::string text;  // UTF-8
};

// The pattern's first fault; `flags` are the literal's or constructor's (checked elsewhere).
RegExpFault checkRegExpPattern(std::u16string_view pattern, std::u16string_view flags);

}  // namespace qxe::js
