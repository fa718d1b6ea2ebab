// Files of the engine beside its configuration: the Tidy profiles (libtidy configuration files),
// the link checker's configuration and the validation log.
#pragma once

#include "QxeLinkCheck.h"
#include "QxeObjects.h"

#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct TidyProfile {
    std::u16string name;   // the file's name without ".cfg"
    std::u16string hint;   // its first comment line
    std::string path;
};
// The profiles of the settings folder's "profiles" folder, seeded on first use with the profiles
// shipped beside the engine (where the settings folder is refused: the shipped ones), by name.
// Read once and kept until reloadTidyProfiles.
std::vector<TidyProfile> tidyProfiles();
void reloadTidyProfiles();
// Copies a libtidy configuration file into the profiles folder as a profile of its name, once
// libtidy reads it without complaint; the profiles are read again.
bool importTidyProfile(const std::string& path);
// The file of the profile of that name (ASCII case ignored); empty when there is none.
std::string tidyProfileFile(std::u16string_view name);
// The file that configuration text 7080 names when it was not set: the current profile's, else
// the first profile's.
std::string tidyProfilesFileFor(std::u16string_view currentProfile);

// The link checker's configuration file and the addresses it skips: QxeLinkCheck.h.

// The validation log's default file.
std::string defaultLogFile();
// One line for a validation in the log, when the settings say that the engine logs.
void logValidation(const Settings& s, const Result& r);

}  // namespace qxe
