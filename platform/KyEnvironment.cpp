/*
 * Reads and changes environment variables, checking each converted name before it reaches the C
 * library.
 */
#include "KyEnvironment.h"

#include <cstdlib>

#include "KyPath.h"
#include "KyWide.h"

namespace KyEnvironment {

namespace {

// The environment stores entries as "name=value", so a name containing "=" could not be told apart
// from the start of a value.
bool validName(const std::string& name) { return !name.empty() && name.find('=') == std::string::npos; }

}  // namespace

std::optional<std::u16string> get(const char16_t* name)
{
    const std::string key = KyWide::toUtf8(name);
    if (!validName(key)) return std::nullopt;
    const char* value = std::getenv(key.c_str());
    if (!value) return std::nullopt;
    return KyPath::fromBytes(value);
}

bool set(const char16_t* name, const char16_t* value)
{
    const std::string key = KyWide::toUtf8(name);
    if (!validName(key)) return false;
    // The final 1 replaces an existing value; with 0, setenv would keep the old one and still
    // report success.
    return ::setenv(key.c_str(), KyPath::toBytes(value).c_str(), 1) == 0;
}

bool unset(const char16_t* name)
{
    const std::string key = KyWide::toUtf8(name);
    if (!validName(key)) return false;
    return ::unsetenv(key.c_str()) == 0;
}

}  // namespace KyEnvironment
