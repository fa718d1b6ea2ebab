/*
 * Finds or makes a private folder for the user and creates files in it under random names.
 * createUniqueFile() goes through createUnique(), which asks userTempFolder() for the folder and
 * createExclusive() for the file. Folders are checked through an open descriptor, so what was
 * checked is also what gets its mode changed. The fallback folders are remembered for the process
 * under folderLock, while the random generator has a lock of its own. AppendFile stands apart: it
 * opens whatever path it is given.
 */
#include "KyTempFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "KyFileOps.h"
#include "KyPath.h"

namespace KyTempFiles {

namespace {

// Guards fallbackFolders. userTempFolder() holds it during the whole search, so two threads do not
// each make a fallback folder.
std::mutex folderLock;
std::map<std::string, std::string> fallbackFolders;   // base folder -> folder made this run

std::string baseFolder()
{
    // A relative TMPDIR is ignored, as its meaning would change with the working directory.
    // "/var/tmp//" becomes "/var/tmp", but a lone "/" stays.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

// The folder must be a real folder (not a link) of this user; access for others is taken away.
bool isOwnFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // 077 covers the group and other bits: mode 0755 leaves 055, so the folder is set to 0700. If
    // that fails, the folder is not used.
    if (ok && (st.st_mode & 077)) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

// Tries the fixed name, then the fallback already made for this base, then a new one. Empty means
// that nothing could be made there.
std::string folderIn(const std::string& base)
{
    const std::string fixed = base + "/quillmark-" + std::to_string(::geteuid());
    if (::mkdir(fixed.c_str(), 0700) == 0 || errno == EEXIST) {
        if (isOwnFolder(fixed)) return fixed;
    } else {
        return {};   // the base folder itself is missing or closed
    }
    // The fixed name is held by someone else: a folder of our own for this run.
    auto found = fallbackFolders.find(base);
    // Checked again on each use, since the folder may have been removed or replaced since it was
    // made.
    if (found != fallbackFolders.end() && isOwnFolder(found->second)) return found->second;
    std::string pattern = fixed + "-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place, so pattern holds the real
    // path afterwards.
    if (!::mkdtemp(pattern.data())) return {};
    fallbackFolders[base] = pattern;
    return pattern;
}

std::u16string randomPart()
{
    static const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mutex lock;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard<std::mutex> hold(lock);
    std::u16string out;
    for (int i = 0; i < 10; ++i) out += letters[engine() % 62];
    return out;
}

}  // namespace

std::u16string userTempFolder()
{
    std::lock_guard<std::mutex> hold(folderLock);
    const std::string base = baseFolder();
    std::string folder = folderIn(base);
    // An unusable TMPDIR falls back to /tmp, unless that was the base just tried.
    if (folder.empty() && base != "/tmp") folder = folderIn("/tmp");
    return KyPath::fromBytes(folder);
}

int createExclusive(const std::u16string& path)
{
    if (path.empty()) {
        // No system call runs on this path, so errno is set by hand to keep the promise of the
        // header.
        errno = ENOENT;
        return -1;
    }
    return ::open(KyPath::toBytes(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int createUnique(const std::u16string& prefix, const std::u16string& suffix, std::u16string& pathOut)
{
    pathOut.clear();
    const std::u16string folder = userTempFolder();
    if (folder.empty()) return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string path = folder + u"/" + prefix + randomPart() + suffix;
        const int fd = createExclusive(path);
        if (fd >= 0) {
            pathOut = path;
            return fd;
        }
        // Only a name already taken is worth another try; any other error would come back with
        // each new name.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

std::u16string createUniqueFile(const std::u16string& prefix, const std::u16string& suffix)
{
    std::u16string path;
    const int fd = createUnique(prefix, suffix, path);
    if (fd < 0) return std::u16string();
    ::close(fd);
    return path;
}

bool AppendFile::open(const std::u16string& path)
{
    close();
    if (path.empty()) return false;
    // O_NONBLOCK: opening a planted pipe must not hang; it is refused below anyway.
    const int f = ::open(KyPath::toBytes(path).c_str(),
                         O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (f < 0) return false;
    struct stat st;
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(f);
        return false;
    }
    fd = f;
    return true;
}

bool AppendFile::write(const void* data, size_t size)
{
    if (fd < 0) return false;
    return KyFileOps::writeAll(fd, data, size);
}

bool AppendFile::close()
{
    // Closing when nothing is open counts as success, which lets open() and the destructor call
    // this freely. fd is reset even when close fails, so the number is not closed twice.
    if (fd < 0) return true;
    const int rc = ::close(fd);
    fd = -1;
    return rc == 0;
}

}  // namespace KyTempFiles
