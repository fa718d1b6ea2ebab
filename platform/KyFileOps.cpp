/*
 * Turns UTF-16 paths into bytes and runs POSIX calls on them, with the cause of a failed call left
 * in errno. A copy goes from the source descriptor through copyContents and writeAll into a
 * temporary file made by KyFileTarget, which takes the target's name in one last step once it is
 * flushed. Lock files rest on flock: holdNewLockFile returns an open descriptor, closeLockFile
 * ends it, and lockFileHeld and removeFreeLockFile test the lock through takeLock. Nothing is kept
 * in memory between calls; the state lives in the file system and in descriptors the caller holds.
 */
#include "KyFileOps.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <ctime>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KyFileTarget.h"
#include "KyPath.h"
#include "KyWide.h"

namespace KyFileOps {

namespace {

std::string pathBytes(const char16_t* path)
{
    return KyPath::toBytes(path);
}

// Reads until read reports the end of the file. A short read is no problem, since each round
// writes exactly the n bytes it got.
bool copyContents(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(to, buffer, static_cast<size_t>(n)))
            return false;
    }
}

}  // namespace

// Counts in done what was taken and asks again for the rest: if write takes 4 of 10 bytes, the
// next call starts at p + 4 with 6 left. A size of 0 returns true without touching fd.
bool writeAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as a failure too, as going on could loop without progress.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, size_t size)
{
    auto* p = static_cast<unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // Here 0 means that the file ended before size bytes came; read sets no errno for that.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool copyFile(const char16_t* existing, const char16_t* target, bool failIfExists)
{
    if (!existing || !*existing || !target || !*target) {
        errno = EINVAL;
        return false;
    }
    const std::string from = pathBytes(existing);
    const std::string to = pathBytes(target);
    // O_NONBLOCK so that a FIFO given as the source is refused instead of waited on.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    // Opening a folder read-only succeeds, so the kind has to be tested. Asking the descriptor
    // rather than the name makes sure that the file tested is the file read.
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    struct stat targetStat;
    // stat follows links, so a dangling link looks like a missing target here; with failIfExists,
    // link() further down still refuses its name.
    if (::stat(to.c_str(), &targetStat) == 0) {
        if (failIfExists || S_ISDIR(targetStat.st_mode)) {
            errno = failIfExists ? EEXIST : EISDIR;
            ::close(in);
            return false;
        }
    }
    std::string temporary;
    // The temporary file shares the target's folder because link and rename cannot cross file
    // systems.
    const int out = KyFileTarget::createTemporaryBeside(to, temporary);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    bool ok = copyContents(in, out);
    // Replaces the permission bits the temporary file got when it was made. The mask drops the
    // file type: 0100644 becomes 0644.
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // Must follow the contents, as writing them moves the last-write time.
    ok = ok && ::futimens(out, times) == 0;
    ok = ok && ::fsync(out) == 0;
    int saved = errno;
    // close comes first in the expression so that it runs even when ok is already false.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (ok) {
        // link() refuses an existing name, so a target that appeared meanwhile is not replaced.
        if (failIfExists)
            ok = ::link(temporary.c_str(), to.c_str()) == 0;
        else
            ok = ::rename(temporary.c_str(), to.c_str()) == 0;
        saved = errno;
    }
    // link gives the finished file a second name, so the temporary one has to go after a success
    // too; a successful rename has already used it up.
    if (!ok || failIfExists)
        ::unlink(temporary.c_str());
    errno = ok ? 0 : saved;
    return ok;
}

bool deleteFile(const char16_t* path)
{
    if (!path || !*path) {
        errno = EINVAL;
        return false;
    }
    return ::unlink(pathBytes(path).c_str()) == 0;
}

bool createNewFile(const char16_t* path)
{
    if (!path || !*path) {
        errno = EINVAL;
        return false;
    }
    const int fd = ::open(pathBytes(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool createPrivateFolders(const char16_t* folder)
{
    if (!folder || !*folder) {
        errno = EINVAL;
        return false;
    }
    const std::string whole = pathBytes(folder);
    // Searching from 1 skips the root's slash: "/a/b" gives "/a" and then, with no slash left, the
    // whole path, which ends the loop.
    for (size_t slash = whole.find('/', 1);; slash = whole.find('/', slash + 1)) {
        const std::string partial = slash == std::string::npos ? whole : whole.substr(0, slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    // EEXIST was accepted above even for a name that is not a folder, so this test decides the
    // result.
    return ::stat(whole.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const char16_t* path)
{
    if (!path || !*path)
        return false;
    struct stat st;
    return ::stat(pathBytes(path).c_str(), &st) == 0;
}

unsigned long getFileAttributes(const char16_t* path)
{
    if (!path || !*path)
        return InvalidAttributes;
    struct stat st;
    if (::stat(pathBytes(path).c_str(), &st) != 0)
        return InvalidAttributes;
    unsigned long attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= AttributeDirectory;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= AttributeReadOnly;
    const char16_t* name = KyWide::rchr(path, u'/');
    name = name ? name + 1 : path;
    // ".git" is hidden, "." and ".." are not. An empty name, as after a trailing slash, fails the
    // first test, so nothing past the terminator is read.
    if (name[0] == u'.' && name[1] != 0 && !(name[1] == u'.' && name[2] == 0))
        attributes |= AttributeHidden;
    // Normal is given when no other bit is set; a hidden folder gives 0x10 + 0x2 = 0x12.
    return attributes ? attributes : AttributeNormal;
}

bool getLastWriteTime(int fd, FILETIME& time)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    time = KyClock::fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

bool getLastWriteTime(const char16_t* path, FILETIME& time, unsigned long* sizeHigh)
{
    if (!path || !*path) {
        errno = EINVAL;
        return false;
    }
    const int fd = ::open(pathBytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        ok = false;
    }
    if (ok) {
        time = KyClock::fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        // A file of 5 GiB gives 1, one below 4 GiB gives 0.
        if (sizeHigh)
            *sizeHigh = static_cast<unsigned long>(static_cast<uint64_t>(st.st_size) >> 32);
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

std::vector<std::u16string> listRegularFiles(const char16_t* folder)
{
    std::vector<std::u16string> names;
    if (!folder || !*folder) return names;
    const std::string bytes = pathBytes(folder);
    DIR* d = ::opendir(bytes.c_str());
    if (!d) return names;
    while (const dirent* entry = ::readdir(d)) {
        struct stat st;
        // The name is looked up relative to the open folder, so no path has to be built. "." and
        // ".." drop out here as folders.
        if (::fstatat(::dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            names.push_back(KyPath::fromBytes(entry->d_name));
    }
    ::closedir(d);
    return names;
}

int holdNewLockFile(const char16_t* folder, const char16_t* prefix, std::u16string& name)
{
    if (!folder || !*folder || !prefix) {
        errno = EINVAL;
        return -1;
    }
    std::string pattern = pathBytes(folder);
    if (pattern.back() != '/') pattern += '/';
    pattern += KyPath::toBytes(prefix) + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::unlink(pattern.c_str());
        ::close(fd);
        errno = error;
        return -1;
    }
    // The caller gets the path with the folder in front, which is the form closeLockFile takes.
    name = KyPath::fromBytes(pattern);
    return fd;
}

void closeLockFile(int fd, const char16_t* path)
{
    // The name goes before the lock does, so the file is not left there unlocked in between.
    if (path && *path) ::unlink(pathBytes(path).c_str());
    if (fd >= 0) ::close(fd);
}

namespace {

// A descriptor of the file holding its lock, or -1 when it cannot be opened or (held set) another
// process holds it.
int takeLock(const std::string& path, bool& held)
{
    held = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Other flock errors leave held false: they do not show that someone has the lock.
        held = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool lockFileHeld(const char16_t* path)
{
    if (!path || !*path) return false;
    const std::string bytes = pathBytes(path);
    struct stat st;
    if (::lstat(bytes.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    bool held = false;
    const int fd = takeLock(bytes, held);
    if (fd >= 0) ::close(fd);
    return held;
}

bool removeFreeLockFile(const char16_t* path, long minimumAgeSeconds)
{
    if (!path || !*path) return false;
    const std::string bytes = pathBytes(path);
    struct stat st;
    if (::lstat(bytes.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // With a minimum of 60, a file last written 59 seconds ago stays and one of 60 seconds may go.
    if (std::time(nullptr) - st.st_mtime < minimumAgeSeconds) return false;
    bool held = false;
    const int fd = takeLock(bytes, held);
    if (fd < 0) return false;
    // Removed while this call holds the lock, so no other process can hold it at that moment.
    const bool removed = ::unlink(bytes.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace KyFileOps
