/*
 * Decides how a path is to be written and manages the temporary files of saves. openInPlace either
 * yields a descriptor to write to or answers Replace; for the latter, createTemporaryBeside makes
 * a file to fill, and markWhole renames it once its content is complete. Progress is recorded on
 * disk alone, in the file's name and in the lock on its descriptor, which is how saveLeftovers can
 * later sort out what an ended save left. restoreLeftover then finishes such a save, by rename or
 * through copyContentInto.
 */
#include "KyFileTarget.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/file.h>
#include <cstdlib>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KyFileTarget {

namespace {

// The descriptor a name of an open descriptor stands for, or -1.
int descriptorOf(const std::string& path)
{
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    std::string_view number;
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
            number = std::string_view(path).substr(prefix.size());
    }
    // Nine digits at most keep the sum below within an int. A prefix with nothing after it leaves
    // number empty and is refused here as well.
    if (number.empty() || number.size() > 9) return -1;
    int fd = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return -1;
        // For "/dev/fd/12" fd goes from 0 to 1 to 12.
        fd = fd * 10 + (c - '0');
    }
    return fd;
}

// The marks in the name of a save's temporary file while it is written and once it is whole; both
// of one length, so that one turns into the other in place.
constexpr const char* PartMark = ".qmpart-";
constexpr const char* WholeMark = ".qmsave-";

}  // namespace

Kind kindOf(const std::string& path)
{
    struct stat st;
    if (path.empty()) {
        errno = ENOENT;
        return Kind::Missing;
    }
    // Any failure of stat ends up here, a folder that may not be searched included; errno tells
    // them apart.
    if (::stat(path.c_str(), &st) != 0) return Kind::Missing;
    if (S_ISREG(st.st_mode)) return Kind::Regular;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    if (S_ISFIFO(st.st_mode)) return Kind::Pipe;
    if (S_ISCHR(st.st_mode)) return Kind::CharacterDevice;
    if (S_ISBLK(st.st_mode)) return Kind::BlockDevice;
    if (S_ISSOCK(st.st_mode)) return Kind::Socket;
    return Kind::Other;
}

bool identityOf(const std::string& path, Identity& out)
{
    struct stat st;
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (::stat(path.c_str(), &st) != 0) return false;
    // An inode number is unique within one file system only, so the device belongs to the
    // identity.
    out.device = static_cast<unsigned long long>(st.st_dev);
    out.inode = static_cast<unsigned long long>(st.st_ino);
    return true;
}

const char* describe(Kind kind)
{
    switch (kind) {
    case Kind::Folder: return "a folder";
    case Kind::Pipe: return "a named pipe";
    case Kind::CharacterDevice: return "a character device";
    case Kind::BlockDevice: return "a block device";
    case Kind::Socket: return "a socket";
    case Kind::Other: return "a special file";
    default: return "";
    }
}

std::string followLink(const std::string& path)
{
    struct stat st;
    // lstat looks at the last part of the path alone: links among the folders above it do not
    // count, and such a path comes back as it was given.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Resolves a whole chain of links; given a null buffer it allocates the result, which is freed
    // below.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;   // a dangling link is replaced like a missing file
    std::string out(real);
    std::free(real);
    return out;
}

int openInPlace(const std::string& path)
{
    const int named = descriptorOf(path);
    if (named >= 0) {
        const int status = ::fcntl(named, F_GETFL);
        // The caller gets a duplicate, so closing it leaves the process's own descriptor open,
        // while both share one file position.
        if (status >= 0 && (status & O_ACCMODE) != O_RDONLY) return ::fcntl(named, F_DUPFD_CLOEXEC, 0);
        // Not open for writing in this process: the name is looked at as any other.
    }
    switch (kindOf(path)) {
    // Missing also stands for a path that could not be examined; the error then shows up when the
    // replacement is made.
    case Kind::Missing:
    case Kind::Regular:
        return Replace;
    case Kind::Folder:
        errno = EISDIR;
        return -1;
    default:
        // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
        return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
}

bool writeProtected(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Tested before faccessat, which would let root through whatever the bits say.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    // Other errors, such as a read-only file system, are not taken as protection by permission
    // bits.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

unsigned long long linkCount(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_nlink) : 0;
}

bool copyContentInto(int from, const std::string& target)
{
    struct stat st;
    if (::fstat(from, &st) != 0) return false;
    // Opened without O_TRUNC, so the old bytes are not thrown away before the room for the new
    // ones is taken.
    const int to = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (to < 0) return false;
    const off_t size = st.st_size;
    // posix_fallocate returns its error instead of setting errno, and refuses a length of 0, hence
    // the test of size.
    const int room = size > 0 ? ::posix_fallocate(to, 0, size) : 0;
    // These two errors are taken to mean that room cannot be reserved here; the copy goes on
    // without it.
    bool ok = room == 0 || room == EOPNOTSUPP || room == EINVAL;
    int error = ok ? 0 : room;
    char buffer[65536];
    for (off_t at = 0; ok && at < size;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || ::pwrite(to, buffer, static_cast<size_t>(n), at) != n) {
            ok = false;
            // pread returning 0 means the source became shorter than the size read at the start;
            // no errno exists for that, so EIO stands in.
            error = n == 0 ? EIO : errno;
            break;
        }
        at += n;
    }
    // Cuts off what is left of a longer old content: 40 new bytes over 100 old ones leave 60 to
    // drop.
    if (ok && (::ftruncate(to, size) != 0 || ::fsync(to) != 0)) {
        ok = false;
        error = errno;
    }
    // A failing close counts as a failure of the copy, but does not cover up an earlier error.
    if (::close(to) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) errno = error;
    return ok;
}

int createTemporaryBeside(const std::string& target, std::string& temporary)
{
    temporary.clear();
    if (target.empty() || target.back() == '/') {
        errno = EISDIR;
        return -1;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = target.substr(folder.size());
    int fd = -1;
    std::string pattern;
    // The 7 are the leading dot and the six random characters. With a NAME_MAX of 255 the target's
    // name may have 255 - 8 - 7 = 240 bytes.
    if (base.size() + std::string_view(PartMark).size() + 7 <= NAME_MAX) {
        pattern = folder + "." + base + PartMark + "XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        // The name fits, yet the whole path may still be too long; that case alone goes on to the
        // short name.
        if (fd < 0 && errno != ENAMETOOLONG) return -1;
    }
    if (fd < 0) {
        // The target's name or path is as long as the system takes: a short name of its own.
        pattern = folder + ".qmXXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return -1;
    }
    // Held until the descriptor closes, also when the process dies: the mark of a live writer.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    // Keep the target's permissions when it exists; mkstemp makes the file 0600.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        (void)::fchmod(fd, st.st_mode & 07777);
    } else {
        // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd, 0666 & ~mask);
    }
    temporary = pattern;
    return fd;
}

bool markWhole(std::string& temporary)
{
    const size_t slash = temporary.rfind('/');
    // The last mark counts, as the target's own name may contain one.
    const size_t at = temporary.rfind(PartMark);
    // Refuses a mark that belongs to a folder's name and a wrong length. ".a.txt.qmpart-Ab12Cd"
    // has its mark at 6, and 6 + 8 + 6 = 20 is its size.
    if (at == std::string::npos || (slash != std::string::npos && at < slash)
        || temporary.size() != at + std::string_view(PartMark).size() + 6) {
        errno = EINVAL;
        return false;
    }
    std::string whole = temporary;
    whole.replace(at, std::string_view(PartMark).size(), WholeMark);
    if (::rename(temporary.c_str(), whole.c_str()) != 0) return false;
    temporary = whole;
    return true;
}

std::vector<Leftover> saveLeftovers(const std::string& target)
{
    std::vector<Leftover> found;
    // Temporary files lie beside the file itself, which may be in another folder than the link.
    const std::string file = followLink(target);
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const std::string base = file.substr(folder.size());
    if (base.empty()) return found;
    struct stat targetStat;
    const bool targetExists = ::stat(file.c_str(), &targetStat) == 0;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    const std::string head = "." + base;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        // The exact length keeps out leftovers of targets whose names merely begin alike: for "a",
        // ".a.b.qmpart-Ab12Cd" is too long.
        if (name.size() != head.size() + std::string_view(PartMark).size() + 6 || name.substr(0, head.size()) != head)
            continue;
        const std::string_view mark = name.substr(head.size(), std::string_view(PartMark).size());
        const bool whole = mark == WholeMark;
        if (!whole && mark != PartMark) continue;
        struct stat st;
        const std::string path = folder + std::string(name);
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (!whole) {
            // A part whose writer still holds its lock is a save at work: not ours to touch.
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) continue;
            // A lock obtained by this test ends with the close that follows.
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            if (held) continue;
        }
        Leftover leftover;
        leftover.path = path;
        leftover.whole = whole;
        leftover.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        const long long targetModified =
            targetExists ? static_cast<long long>(targetStat.st_mtim.tv_sec) * 1000000000LL + targetStat.st_mtim.tv_nsec
                         : 0;
        // Equal times do not count as newer, and a part never does.
        leftover.newer = whole && (!targetExists || leftover.modified > targetModified);
        found.push_back(leftover);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const Leftover& a, const Leftover& b) { return a.modified > b.modified; });
    return found;
}

bool restoreLeftover(const Leftover& leftover, const std::string& target)
{
    if (!leftover.whole) {
        errno = EINVAL;
        return false;
    }
    const std::string file = followLink(target);
    struct stat st;
    // A rename would give this one name a new file and leave the other hard links with the old
    // content, so the content is copied in.
    if (::stat(file.c_str(), &st) == 0 && st.st_nlink > 1) {
        const int from = ::open(leftover.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (from < 0) return false;
        const bool ok = copyContentInto(from, file);
        const int error = errno;
        ::close(from);
        if (!ok) {
            errno = error;
            return false;
        }
        // The content is already in place, so a leftover that has vanished meanwhile is no
        // failure.
        return ::unlink(leftover.path.c_str()) == 0 || errno == ENOENT;
    }
    return ::rename(leftover.path.c_str(), file.c_str()) == 0;
}

}  // namespace KyFileTarget
