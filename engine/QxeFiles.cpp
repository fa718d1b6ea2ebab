/*
 * Reads whole files, writes them through a temporary that is renamed over the target, and keeps
 * the engine's settings as lines of key=value text. The settings functions sit on the file
 * functions: readSettings takes its bytes from readFileBytes, and writeSettings builds the full
 * text in memory before it hands it to writeFileReplacing. That drives one ReplacingFile through
 * open, write and commit, in that order, and the destructor clears up when a step fails. Escaping
 * on the way out and unescaping on the way in keep a stored text on a single line.
 */
#include "QxeFiles.h"

#include "QxeText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qxe {

namespace {

// writeSettings puts this on the first line and readSettings compares that line with it exactly,
// so changing a character here makes files written before unreadable.
const char* const kSettingsHeader = "# Validator engine settings 1";

// Neither a slash nor a dot survives, so the result is a single path component and cannot climb
// out of the settings folder. "My site.1" becomes "My_site_1".
std::string safeName(std::u16string_view name)
{
    std::string out;
    for (char16_t c : name) {
        if (isAsciiAlpha(c) || isAsciiDigit(c) || c == u'-' || c == u'_')
            out.push_back(char(c));
        else
            out.push_back('_');
    }
    return out.empty() ? std::string("Default") : out;
}

// A settings entry ends at its newline, so a line break inside a text must not reach the file as
// such. The backslash is doubled as well, or a text that really holds a backslash and an n would
// come back as a line break.
std::string escape(std::u16string_view text)
{
    std::string out;
    for (char c : toUtf8(text)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out.push_back(c);
    }
    return out;
}

std::u16string unescape(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The character after a backslash is consumed with it, so a doubled backslash followed by
        // n gives one backslash and an n. A lone backslash at the very end has no partner and is
        // kept.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n);
        } else {
            out.push_back(s[i]);
        }
    }
    return fromUtf8(out);
}

// The key must be longer than the prefix: "int.12" with prefix "int." gives 12, while a bare
// "int." is no match.
bool keyNumber(std::string_view key, std::string_view prefix, int64_t& id)
{
    return key.size() > prefix.size() && key.substr(0, prefix.size()) == prefix &&
           parseInt64(key.substr(prefix.size()), id);
}

}  // namespace

// Plain reads rather than streams: the engine's first file (its configuration) would otherwise
// set up the stream and locale machinery in every run.
bool readFileBytes(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only a regular file has a size worth trusting as a first guess; for anything else the buffer
    // starts at one byte and doubles as data arrives.
    const size_t expected = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    // One byte more than expected, so that the read that finds the end needs no more room.
    bytes.resize(expected + 1);
    size_t have = 0;
    bool ok = true;
    for (;;) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2);  // a file that grew meanwhile, or of no known size
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and counts as success; a negative result other than an
        // interruption ends the loop as a failure.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    // Cuts off the spare room. After a failed read the bytes got so far stay in the buffer, so
    // callers must look at the result.
    bytes.resize(have);
    return ok;
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// The file a path names once symbolic links are followed (a link to a link too), so that writing
// it keeps the links. A dangling link gives the path its last link points to.
std::string followLinks(const std::string& path)
{
    std::filesystem::path current(path);
    // The limit ends the walk when links form a circle.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec)))
            break;
        const std::filesystem::path to = std::filesystem::read_symlink(current, ec);
        if (ec)
            break;
        // A relative link counts from the folder that holds the link: /a/l pointing to b/f leads
        // to /a/b/f.
        current = to.is_absolute() ? to : current.parent_path() / to;
    }
    return current.string();
}

}  // namespace

ReplacingFile::~ReplacingFile()
{
    // A descriptor still open here means commit was not reached, so the half-written temporary
    // goes and the target keeps its old contents.
    if (fd_ >= 0) {
        ::close(fd_);
        if (!inPlace_)
            ::unlink(temp_.c_str());
    }
}

bool ReplacingFile::open(const std::string& path, bool settingsFile)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        // A device or a pipe (/dev/stdout, /dev/null) is written in place, never replaced.
        inPlace_ = true;
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return fd_ >= 0;
    }
    target_ = followLinks(path);
    // The search starts at 1 to pass over the root slash: /a/b/c makes /a and then /a/b. The
    // result of mkdir is ignored because most folders exist already; a real failure shows up when
    // the temporary is opened.
    if (settingsFile) {
        // Missing folders of the path are made private.
        for (size_t slash = target_.find('/', 1); slash != std::string::npos; slash = target_.find('/', slash + 1))
            (void)::mkdir(target_.substr(0, slash).c_str(), 0700);
    }
    // A fresh name that nobody else made: an existing file or link of that name is never opened.
    std::random_device rd;
    // Only a name already taken is worth another try. Other errors, such as a missing folder,
    // would come back with every name.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = target_ + ".tmp" + std::to_string(rd() % 1000000);
        // Settings can hold proxy user names: only their owner reads them.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, settingsFile ? 0600 : 0644);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    return fd_ >= 0;
}

bool ReplacingFile::write(std::string_view bytes)
{
    if (fd_ < 0)
        return false;
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (fd_ < 0)
        return false;
    // The data must be on disk before the rename, or a crash could leave the target's name on a
    // file without its contents. Pipes and devices do not support fsync in general, so it is left
    // out for them.
    bool ok = inPlace_ || ::fsync(fd_) == 0;
    if (::close(fd_) != 0)
        ok = false;
    // Set whatever close returned, so that the destructor neither closes the number again nor
    // removes a file already renamed.
    fd_ = -1;
    if (inPlace_)
        return ok;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temp_.c_str());
    return ok;
}

bool writeFileReplacing(const std::string& path, std::string_view bytes, bool settingsFile)
{
    ReplacingFile file;
    // The first failing step stops the chain, and the destructor of the local object then removes
    // the temporary.
    return file.open(path, settingsFile) && file.write(bytes) && file.commit();
}

std::string settingsFolder()
{
    // A variable that is set but empty counts as not set, here and below.
    if (const char* dir = std::getenv("QXE_CONFIG_DIR"); dir && *dir)
        return dir;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return base + "/Brightfold/Quillmark/Validator";
}

std::string registryFile(std::u16string_view configName)
{
    return settingsFolder() + "/" + safeName(configName) + ".settings";
}

std::string defaultConfigFile(std::u16string_view configName)
{
    return settingsFolder() + "/" + safeName(configName) + ".qxecfg";
}

bool readSettings(const std::string& path, Settings& s, std::u16string& error)
{
    std::string bytes;
    if (!readFileBytes(path, bytes)) {
        error = u"Cannot open the configuration file \"" + fromUtf8(path) + u"\".";
        return false;
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::string_view rest(bytes);
    bool first = true;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The header is checked before anything is stored, so a failed call leaves the settings as
        // they were.
        if (first) {
            first = false;
            if (line != kSettingsHeader) {
                error = u"\"" + fromUtf8(path) + u"\" is not a validator configuration file.";
                return false;
            }
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key(line.data(), eq);
        // Only the first '=' divides the line: "text.5=a=b" has the value "a=b".
        const std::string_view value(line.data() + eq + 1, line.size() - eq - 1);
        int64_t id = 0, v = 0;
        if (keyNumber(key, "flag.", id)) {
            if (parseInt64(value, v))
                s.flags[int32_t(id)] = uint32_t(v);
        } else if (keyNumber(key, "int.", id)) {
            if (parseInt64(value, v))
                s.ints[int32_t(id)] = v;
        } else if (keyNumber(key, "text.", id)) {
            s.texts[int32_t(id)] = unescape(value);
        } else if (keyNumber(key, "type.", id)) {
            if (parseInt64(value, v))
                s.typeOverride[int32_t(id)] = int32_t(v);
        } else if (keyNumber(key, "enabled.", id)) {
            if (parseInt64(value, v))
                s.idEnabled[int32_t(id)] = int32_t(v);
        } else if (key == "disabledtext") {
            s.disabledTexts.insert(lowerAsciiCopy(unescape(value)));
        }
    }
    // Still true only if there was no line at all, as in a file of zero bytes or one with just a
    // byte order mark.
    if (first) {
        error = u"\"" + fromUtf8(path) + u"\" is empty.";
        return false;
    }
    return true;
}

bool writeSettings(const std::string& path, const Settings& s, SettingsPart part)
{
    std::string out = std::string(kSettingsHeader) + "\n";
    // The configuration's name and options file go into neither part: the last condition keeps
    // them out of the configuration, and the registry takes a single id.
    auto inPart = [part](int32_t textId) {
        // The registry keeps where the configuration lives; the configuration keeps the rest.
        const bool registryText = textId == QXEConfigTextFile;
        return part == SettingsPart::Registry
                   ? registryText
                   : (!registryText && textId != QXEConfigTextName && textId != QXEConfigTextOptionsFile);
    };
    if (part == SettingsPart::Configuration) {
        for (const auto& [id, v] : s.flags)
            out += "flag." + std::to_string(id) + "=" + std::to_string(v) + "\n";
        for (const auto& [id, v] : s.ints)
            out += "int." + std::to_string(id) + "=" + std::to_string(v) + "\n";
        for (const auto& [id, v] : s.typeOverride)
            out += "type." + std::to_string(id) + "=" + std::to_string(v) + "\n";
        for (const auto& [id, v] : s.idEnabled)
            out += "enabled." + std::to_string(id) + "=" + std::to_string(v) + "\n";
        for (const auto& t : s.disabledTexts)
            out += "disabledtext=" + escape(t) + "\n";
    }
    for (const auto& [id, v] : s.texts)
        if (inPart(id))
            out += "text." + std::to_string(id) + "=" + escape(v) + "\n";
    return writeFileReplacing(path, out, true);
}

}  // namespace qxe
