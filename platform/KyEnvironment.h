// The process environment as UTF-16 text.
//
// Values are converted as file names are (KyPath::fromBytes and toBytes), since many of them name
// folders: bytes that are not UTF-8 survive the trip. The environment is process-wide state: set
// and unset belong on one thread while no other thread reads it (start-up, tests).
#pragma once

#include <optional>
#include <string>

namespace KyEnvironment {

// The value of a variable, or nothing when it is not set. A null or empty name is never set.
std::optional<std::u16string> get(const char16_t* name);
// Sets (replacing) or removes a variable; false when the name is empty or holds "=".
bool set(const char16_t* name, const char16_t* value);
bool unset(const char16_t* name);

}  // namespace KyEnvironment
