// JavaScript libraries with published vulnerabilities, recognised by a script's address, its file
// name or the banner at the top of its text, from the table scripts/gen_vulnerable_libraries.py
// makes of a published vulnerability repository.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qxe {

struct VulnerableUse {
    std::string library;     // as the repository names it ("jquery")
    std::string version;     // as found
    std::string advisories;  // the advisories' names, comma-separated (the first few, then how many more)
    std::string fixedIn;     // the lowest version none of them affects
};

// A script loaded from `url` (its file name included); none when no known vulnerable version.
std::optional<VulnerableUse> vulnerableLibraryAt(std::string_view url);
// A script whose text is `text`: its banner, or the version the library's text states further on.
std::optional<VulnerableUse> vulnerableLibraryIn(std::string_view text);

// -1, 0 or 1 as version a is below, the same as or above b ("1.12.4" < "3.5.0" < "3.5.1"; a
// pre-release such as "3.0.0-beta1" below its release).
int compareVersions(std::string_view a, std::string_view b);

}  // namespace qxe
