#include "KyFileTarget.h"

#include <cerrno>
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
    if (number.empty() || number.size() > 9) return -1;
    int fd = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return -1;
        fd = fd * 10 + (c - '0');
    }
    return fd;
}

}  // namespace

Kind kindOf(const std::string& path)
{
    struct stat st;
    if (path.empty()) {
        errno = ENOENT;
        return Kind::Missing;
    }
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
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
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
        if (status >= 0 && (status & O_ACCMODE) != O_RDONLY) return ::fcntl(named, F_DUPFD_CLOEXEC, 0);
        // Not open for writing in this process: the name is looked at as any other.
    }
    switch (kindOf(path)) {
    case Kind::Missing:
    case Kind::Regular:
        return Replace;
    case Kind::Folder:
        errno = EISDIR;
        return -1;
    default:
        return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
}

bool writeProtected(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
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
    const int to = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (to < 0) return false;
    const off_t size = st.st_size;
    const int room = size > 0 ? ::posix_fallocate(to, 0, size) : 0;
    bool ok = room == 0 || room == EOPNOTSUPP || room == EINVAL;
    int error = ok ? 0 : room;
    char buffer[65536];
    for (off_t at = 0; ok && at < size;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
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
    // A short name of its own, not the target's name with more after it: the target's name may be
    // as long as its folder takes, or its path as long as the system takes.
    const size_t slash = target.rfind('/');
    std::string pattern = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".qmXXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Keep the target's permissions when it exists; mkstemp makes the file 0600.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        (void)::fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd, 0666 & ~mask);
    }
    temporary = pattern;
    return fd;
}

}  // namespace KyFileTarget
