#include "QxeFiles.h"

#include "QxeText.h"

#include <dlfcn.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qxe {

namespace {

const char* const SettingsHeader = "# Validator engine settings 1";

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

std::u16string unescape(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n);
        } else {
            out.push_back(s[i]);
        }
    }
    return fromUtf8(out);
}

bool keyNumber(std::string_view key, std::string_view prefix, int64_t& id)
{
    return key.size() > prefix.size() && key.substr(0, prefix.size()) == prefix &&
           parseInt64(key.substr(prefix.size()), id);
}

// The descriptor that a name of an open descriptor stands for, or -1.
int descriptorNamed(const std::string& path)
{
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (path.size() <= prefix.size() || path.size() > prefix.size() + 9 || path.compare(0, prefix.size(), prefix) != 0)
            continue;
        int fd = 0;
        for (size_t i = prefix.size(); i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9')
                return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

bool writeBytes(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// openInPlace's answer for a file that is to be replaced (a regular file, or none yet).
constexpr int ToBeReplaced = -2;

// A descriptor to write in place: for a name of an open descriptor and for an existing file that is
// not a regular file (a device, a pipe); ToBeReplaced, or -1 when it can be neither (a folder).
int openInPlace(const std::string& path)
{
    const int named = descriptorNamed(path);
    if (named >= 0) {
        const int status = ::fcntl(named, F_GETFL);
        if (status >= 0 && (status & O_ACCMODE) != O_RDONLY)
            return ::fcntl(named, F_DUPFD_CLOEXEC, 0);
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return ToBeReplaced;
    if (S_ISDIR(st.st_mode))
        return -1;
    return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// The file a link names, so that the link stays; the path itself for no link or a dangling one.
std::string linkTarget(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out(real);
    std::free(real);
    return out;
}

// A regular file that its permission bits keep from being written: no write bit at all (which
// holds for root too), or none for this user. Replacing it would override the owner's protection.
bool writeProtected(const std::string& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Puts the complete new content (the temporary file, open as from) into target itself, so that
// every hard link to it keeps showing one content. The room is taken first where the file system
// allows it, so that a full disk leaves the old content as it was.
bool copyInto(int from, const std::string& target)
{
    struct stat st;
    if (::fstat(from, &st) != 0)
        return false;
    const int to = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (to < 0)
        return false;
    const off_t size = st.st_size;
    const int room = size > 0 ? ::posix_fallocate(to, 0, size) : 0;
    bool ok = room == 0 || room == EOPNOTSUPP || room == EINVAL;
    int error = ok ? 0 : room;
    char buffer[65536];
    for (off_t at = 0; ok && at < size;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || ::pwrite(to, buffer, static_cast<size_t>(n), at) != n) {
            ok = false;
            error = n == 0 ? EIO : errno;
            break;
        }
        at += n;
    }
    if (ok && (::ftruncate(to, size) != 0 || ::fsync(to) != 0)) {
        ok = false;
        error = errno;
    }
    if (::close(to) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        errno = error;
    return ok;
}

}  // namespace

// Plain reads rather than streams: the engine's first file (its configuration) would otherwise
// set up the stream and locale machinery in every run.
namespace {

FileIdentity identityOf(const struct stat& st)
{
    return FileIdentity{true,
                        static_cast<uint64_t>(st.st_dev),
                        static_cast<uint64_t>(st.st_ino),
                        static_cast<int64_t>(st.st_size),
                        static_cast<int64_t>(st.st_mtim.tv_sec),
                        static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

FileIdentity fileIdentity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return identityOf(st);
}

bool readFileBytes(const std::string& path, std::string& bytes, FileIdentity* identity)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    const size_t expected = statted && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    if (identity) *identity = statted ? identityOf(st) : FileIdentity{};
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
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(have);
    return ok;
}

std::string engineLibraryFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&engineLibraryFolder), &info) || !info.dli_fname)
        return ".";
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ReplacingFile::~ReplacingFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        if (!inPlace_)
            ::unlink(temp_.c_str());
    }
}

void makePrivateFoldersAbove(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        (void)::mkdir(path.substr(0, slash).c_str(), 0700);
}

bool ReplacingFile::open(const std::string& path, ReplacedFile kind)
{
    const bool settingsFile = kind == ReplacedFile::Settings;
    sync_ = kind != ReplacedFile::Results;
    if (settingsFile) {
        // Missing folders of the path are made private.
        makePrivateFoldersAbove(path);
    }
    // Files the user names are written as the programs write them: a device, a pipe or an open
    // descriptor (/dev/stdout) in place; a regular file through the links to it, replaced once the
    // new content is complete.
    const int inPlace = openInPlace(path);
    if (inPlace >= 0) {
        fd_ = inPlace;
        inPlace_ = true;
        return true;
    }
    if (inPlace != ToBeReplaced)
        return false;
    target_ = linkTarget(path);
    struct stat existing;
    if (::stat(target_.c_str(), &existing) == 0) {
        if (writeProtected(target_, existing)) {
            errno = EACCES;
            return false;
        }
        linked_ = existing.st_nlink > 1;
    }
    // A short name of its own beside the target: the target's name with more after it may not fit
    // where the target's name just does (the longest name of a folder, a path near PATH_MAX).
    const size_t slash = target_.rfind('/');
    temp_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + ".qxXXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0)
        return false;
    // Settings can hold proxy user names: only their owner reads them. Another file keeps the
    // permissions of the one it replaces.
    struct stat st;
    if (settingsFile) {
        (void)::fchmod(fd_, 0600);
    } else if (::stat(target_.c_str(), &st) == 0) {
        (void)::fchmod(fd_, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd_, 0666 & ~mask);
    }
    return true;
}

bool ReplacingFile::write(std::string_view bytes)
{
    return fd_ >= 0 && writeBytes(fd_, bytes);
}

bool ReplacingFile::commit()
{
    if (fd_ < 0)
        return false;
    bool ok = inPlace_ || !sync_ || ::fsync(fd_) == 0;
    // Checked last, just before the new content takes the old one's place.
    if (ok && !inPlace_ && expected_.known) {
        struct stat now {};
        if (::stat(target_.c_str(), &now) != 0) {
            replaced_ = Replaced::Deleted;
            ok = false;
            errno = ENOENT;
        } else if (!(identityOf(now) == expected_)) {
            replaced_ = Replaced::Changed;
            ok = false;
            errno = EBUSY;
        }
    }
    // A file with other hard links gets the new content in place: a rename would part it from them.
    if (ok && linked_)
        ok = copyInto(fd_, target_);
    const int error = errno;
    if (::close(fd_) != 0)
        ok = false;
    fd_ = -1;
    if (inPlace_)
        return ok;
    if (ok && !linked_ && ::rename(temp_.c_str(), target_.c_str()) != 0)
        ok = false;
    if (!ok || linked_)
        ::unlink(temp_.c_str());
    if (!ok)
        errno = error;
    return ok;
}

bool writeFileReplacing(const std::string& path, std::string_view bytes, ReplacedFile kind)
{
    ReplacingFile file;
    return file.open(path, kind) && file.write(bytes) && file.commit();
}

std::string settingsFolder()
{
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

namespace {

// Says once per process why the settings folder is not used.
void refuseOnce(const std::string& why)
{
    static std::once_flag said;
    std::call_once(said, [&why] {
        const std::string text = "Quillmark: the validator engine's settings cannot be kept: " + why +
                                 ". Its files there are neither read nor written; the defaults are used.\n";
        (void)writeBytes(2, text);
    });
}

}  // namespace

bool settingsFolderUsable()
{
    // The configuration decides what the programs run, so a folder another user owns or may
    // write to is not used (a missing one is made private when first written).
    const std::string folder = settingsFolder();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) {
        refuseOnce("the settings folder " + folder + " is not a folder");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        refuseOnce("the settings folder " + folder + " belongs to another user");
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        refuseOnce("the settings folder " + folder + " can be written by other users");
        return false;
    }
    return true;
}

bool settingsFileUsable(const std::string& path)
{
    const std::string folder = settingsFolder() + "/";
    return path.compare(0, folder.size(), folder) != 0 || settingsFolderUsable();
}

std::string registryFile(std::u16string_view configName)
{
    return settingsFolder() + "/" + safeName(configName) + ".settings";
}

std::string settingsEscape(std::u16string_view text)
{
    return settingsEscape(std::string_view(toUtf8(text)));
}

std::string defaultConfigFile(std::u16string_view configName)
{
    return settingsFolder() + "/" + safeName(configName) + ".qxecfg";
}

bool parseSettings(std::string_view text, Settings& s, std::u16string& error, bool strict)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.remove_prefix(3);
    std::string_view rest(text);
    bool first = true;
    int64_t lineNumber = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            first = false;
            if (line != SettingsHeader) {
                error = u"The first line is not \"" + fromUtf8(SettingsHeader) + u"\".";
                return false;
            }
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        auto bad = [&](std::u16string_view why) {
            error = u"Line " + fromUtf8(std::to_string(lineNumber)) + u": " + std::u16string(why) + u" (\"" +
                    fromUtf8(line) + u"\").";
            return false;
        };
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            if (strict)
                return bad(u"not a setting: a name, \"=\" and a value are expected");
            continue;
        }
        const std::string_view key(line.data(), eq);
        const std::string_view value(line.data() + eq + 1, line.size() - eq - 1);
        int64_t id = 0, v = 0;
        const bool number = parseInt64(value, v);
        if (keyNumber(key, "flag.", id)) {
            if (number)
                s.flags[int32_t(id)] = uint32_t(v);
        } else if (keyNumber(key, "int.", id)) {
            if (number)
                s.ints[int32_t(id)] = v;
        } else if (keyNumber(key, "text.", id)) {
            s.texts[int32_t(id)] = unescape(value);
            continue;
        } else if (keyNumber(key, "type.", id)) {
            if (number)
                s.typeOverride[int32_t(id)] = int32_t(v);
        } else if (keyNumber(key, "enabled.", id)) {
            if (number)
                s.idEnabled[int32_t(id)] = int32_t(v);
        } else if (key == "version") {
            if (number)
                s.storedVersion = int32_t(v);
        } else if (key == "disabledtext") {
            s.disabledTexts.insert(lowerAsciiCopy(unescape(value)));
            continue;
        } else {
            if (strict)
                return bad(u"unknown setting name");
            continue;
        }
        if (!number && strict)
            return bad(u"the value is not a whole number");
    }
    if (first) {
        error = u"The configuration is empty.";
        return false;
    }
    return true;
}

bool readSettings(const std::string& path, Settings& s, std::u16string& error)
{
    std::string bytes;
    if (!settingsFileUsable(path) || !readFileBytes(path, bytes)) {
        error = u"Cannot open the configuration file \"" + fromUtf8(path) + u"\".";
        return false;
    }
    if (!parseSettings(bytes, s, error, false)) {
        error = u"\"" + fromUtf8(path) + u"\" is not a validator configuration file: " + error;
        return false;
    }
    return true;
}

std::string settingsText(const Settings& s, SettingsPart part)
{
    std::string out = std::string(SettingsHeader) + "\n";
    auto inPart = [part](int32_t textId) {
        // The registry keeps where the configuration lives; the configuration keeps the rest.
        const bool registryText = textId == QXEConfigTextFile;
        return part == SettingsPart::Registry
                   ? registryText
                   : (!registryText && textId != QXEConfigTextName && textId != QXEConfigTextOptionsFile);
    };
    if (part == SettingsPart::Configuration) {
        // A line of its own rather than the first line's number: earlier builds skip it and still read the file.
        out += "version=" + std::to_string(SettingsVersion) + "\n";
        for (const auto& [id, v] : s.flags)
            out += "flag." + std::to_string(id) + "=" + std::to_string(v) + "\n";
        for (const auto& [id, v] : s.ints)
            out += "int." + std::to_string(id) + "=" + std::to_string(v) + "\n";
        for (const auto& [id, v] : s.typeOverride)
            out += "type." + std::to_string(id) + "=" + std::to_string(v) + "\n";
        for (const auto& [id, v] : s.idEnabled)
            out += "enabled." + std::to_string(id) + "=" + std::to_string(v) + "\n";
        for (const auto& t : s.disabledTexts)
            out += "disabledtext=" + settingsEscape(t) + "\n";
    }
    for (const auto& [id, v] : s.texts)
        if (inPart(id))
            out += "text." + std::to_string(id) + "=" + settingsEscape(v) + "\n";
    return out;
}

bool writeSettings(const std::string& path, const Settings& s, SettingsPart part)
{
    return settingsFileUsable(path) && writeFileReplacing(path, settingsText(s, part), ReplacedFile::Settings);
}

}  // namespace qxe
