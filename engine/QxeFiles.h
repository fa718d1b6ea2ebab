// Files of the engine: reading documents, writing reports and the configuration files.
#pragma once

#include "QxeObjects.h"

#include <string>
#include <string_view>

namespace qxe {

bool readFileBytes(const std::string& path, std::string& bytes);

// A file written piece by piece into a temporary file in the target's folder, which is flushed
// and renamed over the target on commit; without a commit it is removed. A symbolic link is
// followed, so the link stays and its target gets the bytes; a character device, a pipe or a
// socket (/dev/stdout) is written in place. A settings file is made with mode 0600, and the
// missing folders of its path with mode 0700.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open(const std::string& path, bool settingsFile = false);
    bool write(std::string_view bytes);
    bool commit();

private:
    int fd_ = -1;
    bool inPlace_ = false;
    std::string target_;
    std::string temp_;
};

// The whole file at once, as ReplacingFile writes it.
bool writeFileReplacing(const std::string& path, std::string_view bytes, bool settingsFile = false);
bool fileExists(const std::string& path);

// Folder of the engine's settings: $QXE_CONFIG_DIR, else $XDG_CONFIG_HOME (or ~/.config)
// + "/Brightfold/Quillmark/Validator".
std::string settingsFolder();
// File of the stored settings ("registry") of a configuration with the given name.
std::string registryFile(std::u16string_view configName);
// Default configuration file of a configuration with the given name.
std::string defaultConfigFile(std::u16string_view configName);

enum class SettingsPart { Registry, Configuration };
// Reads a settings file into `s` (values found replace those present). False with a reason when
// the file cannot be read or is not a settings file.
bool readSettings(const std::string& path, Settings& s, std::u16string& error);
bool writeSettings(const std::string& path, const Settings& s, SettingsPart part);

}  // namespace qxe
