// Files of the engine: reading documents, writing reports and the configuration files.
#pragma once

#include "QxeRecords.h"
#include "QxeSettingsText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qxe {

// Which file a read found: its device, inode, size and time of last change. Whether a file is
// still the one read is told by all four.
struct FileIdentity {
    bool known = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The whole file; `identity`, when given, says which file was read.
bool readFileBytes(const std::string& path, std::string& bytes, FileIdentity* identity = nullptr);
// The identity of the regular file at path as it is now; not known for any other.
FileIdentity fileIdentity(const std::string& path);

// Files written as the programs write the files the user names: a device, a pipe or a name of an
// open descriptor (/dev/stdout, /dev/fd/N) in place; otherwise through a link to the file it names,
// into a temporary file beside it that is renamed over it on commit, so that the link stays and a
// failed write leaves the old content (without a commit the temporary file is removed). A regular
// file that its permission bits keep from this user (no write bit at all keeps it from root too)
// is refused (EACCES), and one with other hard links gets its new content in place once it is
// complete, so that the links keep one content. A failure leaves errno set. A settings file is
// made with mode 0600, and the missing folders of its path with mode 0700. Documents and settings
// are flushed to disk before the rename; a results report is not, since it is written again from
// its document at any time and the rename alone never leaves it half written.
// ReplacingFile takes the bytes piece by piece; writeFileReplacing all at once.
enum class ReplacedFile { Document, Settings, Results };

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open(const std::string& path, ReplacedFile kind = ReplacedFile::Document);
    // The file replaced must still be the one read (a tool's output is made from what it read):
    // commit then checks, just before the new content takes its place, that the target is still
    // there and still that file, and otherwise fails with replaced() saying why (nothing written,
    // a deleted file not made again). Devices and pipes written in place are not checked.
    void expect(const FileIdentity& read) { expected_ = read; }
    enum class Replaced { Written, Changed, Deleted };
    Replaced replaced() const { return replaced_; }
    bool write(std::string_view bytes);
    bool commit();

private:
    int fd_ = -1;
    bool inPlace_ = false;
    bool sync_ = true;
    bool linked_ = false;   // the target has other hard links: the content is copied into it
    std::string target_;
    std::string temp_;
    FileIdentity expected_;
    Replaced replaced_ = Replaced::Written;
};

bool writeFileReplacing(const std::string& path, std::string_view bytes,
                        ReplacedFile kind = ReplacedFile::Document);
bool fileExists(const std::string& path);
// Makes the missing folders above a file, each readable only by its owner (mode 0700); the
// engine's one folder maker (a failure shows when the file is opened).
void makePrivateFoldersAbove(const std::string& path);
// The folder of the engine library's own file ("." when it cannot be told).
std::string engineLibraryFolder();

// Folder of the engine's settings: $QXE_CONFIG_DIR, else $XDG_CONFIG_HOME (or ~/.config)
// + "/Brightfold/Quillmark/Validator".
std::string settingsFolder();
// Whether the settings folder may be used: missing, or a folder of this user that no one else
// may write to. A refused folder is said once on standard error.
bool settingsFolderUsable();
// False for a file inside a refused settings folder.
bool settingsFileUsable(const std::string& path);
// File of the stored settings ("registry") of a configuration with the given name.
std::string registryFile(std::u16string_view configName);
// Default configuration file of a configuration with the given name.
std::string defaultConfigFile(std::u16string_view configName);

enum class SettingsPart { Registry, Configuration };
// Reads a settings file into `s` (values found replace those present). False with a reason when
// the file cannot be read or is not a settings file.
bool readSettings(const std::string& path, Settings& s, std::u16string& error);
bool writeSettings(const std::string& path, const Settings& s, SettingsPart part);
// Settings from the text of a settings file; strict refuses lines that are no setting. False with
// a reason (the line and what is wrong with it).
bool parseSettings(std::string_view text, Settings& s, std::u16string& error, bool strict);
// A text as a settings line's value holds it (QxeSettingsText.h has the form for UTF-8).
std::string settingsEscape(std::u16string_view text);
std::string settingsText(const Settings& s, SettingsPart part);

}  // namespace qxe
