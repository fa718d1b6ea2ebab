/*
 * Provides file access by UTF-16 path, size-limited reads and the output file of a save, with
 * errno carrying the reason for failures. SaveFile::open() chooses between writing in place,
 * appending, and filling a temporary file that is later renamed or copied over the target; the
 * mode flags record that choice for the other methods. commit() finishes the save directly or
 * after close(), while abandon() takes back unfinished work and also runs on destruction and
 * before a reopen. Data passed to write() draws on a test budget shared by the whole process.
 */
#include "KyFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <new>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "KyFileTarget.h"
#include "KyPath.h"
#include "KyWide.h"

namespace KyFile {

namespace {

// Bytes that may still be written before the test hook fails; a negative value means the hook is
// off.
std::atomic<long long> writeBudget{-1};
std::atomic<int> writeBudgetError{ENOSPC};

// Takes count bytes from the test budget; false when the hook says this write fails.
bool spendWriteBudget(size_t count)
{
    long long budget = writeBudget.load();
    while (budget >= 0) {
        // With a budget of 100, a write of 60 leaves 40, and a following write of 50 is refused
        // whole and sets the budget to 0, so later non-empty writes fail too.
        if (static_cast<unsigned long long>(budget) < count) {
            writeBudget.store(0);
            errno = writeBudgetError.load();
            return false;
        }
        // When another thread changed the budget first, the exchange reloads budget and the loop
        // checks the new value.
        if (writeBudget.compare_exchange_weak(budget, budget - static_cast<long long>(count))) return true;
    }
    return true;
}

}  // namespace

std::FILE* open(const char16_t* path, const char16_t* mode)
{
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string name = KyPath::toBytes(path);
    const std::string how = KyWide::toUtf8(mode);
    std::FILE* file = std::fopen(name.c_str(), how.c_str());
    if (!file) return nullptr;
    struct stat st;
    // On Linux fopen accepts a folder for reading, so the check is made on the opened file. errno
    // is set after fclose, which may change it.
    if (::fstat(::fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

bool close(std::FILE* file)
{
    if (!file) return false;
    return std::fclose(file) == 0;
}

bool seek(std::FILE* file, int64_t offset, int whence)
{
    return file && ::fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

int64_t tell(std::FILE* file)
{
    if (!file) return -1;
    return static_cast<int64_t>(::ftello(file));
}

size_t read(std::FILE* file, void* data, size_t count)
{
    if (!file || !data || count == 0) return 0;
    return std::fread(data, 1, count, file);
}

bool readPrefix(const char16_t* path, const char16_t* mode, size_t limit, std::string& bytes)
{
    bytes.clear();
    std::FILE* file = open(path, mode);
    if (!file) return false;
    // Grown as the bytes arrive: a limit far beyond the file (SIZE_MAX for "all of it") must not
    // be allocated up front.
    struct stat st;
    size_t chunk = 64u << 10;
    // The extra byte makes the first read come up short at the end of the file: for 100,000 bytes
    // it asks for 100,001, gets 100,000 and the loop ends without another round.
    if (::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        chunk = std::max<size_t>(chunk, static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    while (got < limit) {
        const size_t want = std::min(chunk, limit - got);
        bytes.resize(got + want);
        const size_t n = read(file, bytes.data() + got, want);
        got += n;
        if (n < want) break;
        chunk = std::max(chunk, got);  // doubles the buffer for a file that grew or is no regular one
    }
    const bool ok = !std::ferror(file);
    std::fclose(file);
    // Cuts off the unused tail. After a read error the bytes that did arrive stay in the buffer,
    // although the result is false.
    bytes.resize(got);
    return ok;
}

bool readRegularFile(const char16_t* path, uint64_t limit, std::vector<unsigned char>& bytes, KyFileTarget::Kind& kind)
{
    bytes.clear();
    kind = KyFileTarget::Kind::Missing;
    const std::string name = KyPath::toBytes(path);
    // A device is never opened: opening some of them acts (a tape rewinds, a terminal attaches).
    kind = KyFileTarget::kindOf(name);
    // Missing passes through, so that the open below supplies the precise errno, such as ENOENT or
    // EACCES.
    if (kind != KyFileTarget::Kind::Regular && kind != KyFileTarget::Kind::Missing) {
        errno = kind == KyFileTarget::Kind::Folder ? EISDIR : EINVAL;
        return false;
    }
    // From here a failed open reports Missing together with its own errno, which is how
    // refusalReason() comes to say "Permission denied" for EACCES.
    kind = KyFileTarget::Kind::Missing;
    // Without O_NONBLOCK the open of a pipe waits for a writer; the kind is then read from the
    // open file itself, so that a name swapped after a check cannot slip a device in.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Opening a socket by name fails with ENXIO, so the kind has to be looked up by path. If
        // that lookup now says Regular, Other is reported instead, since the open was refused.
        if (errno == ENXIO || errno == EWOULDBLOCK) kind = KyFileTarget::kindOf(name);
        if (kind == KyFileTarget::Kind::Regular) kind = KyFileTarget::Kind::Other;
        if (kind != KyFileTarget::Kind::Missing) errno = kind == KyFileTarget::Kind::Folder ? EISDIR : EINVAL;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // close() may overwrite errno, so the reason is saved around it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    kind = S_ISREG(st.st_mode)    ? KyFileTarget::Kind::Regular
           : S_ISDIR(st.st_mode)  ? KyFileTarget::Kind::Folder
           : S_ISFIFO(st.st_mode) ? KyFileTarget::Kind::Pipe
           : S_ISCHR(st.st_mode)  ? KyFileTarget::Kind::CharacterDevice
           : S_ISBLK(st.st_mode)  ? KyFileTarget::Kind::BlockDevice
           : S_ISSOCK(st.st_mode) ? KyFileTarget::Kind::Socket
                                  : KyFileTarget::Kind::Other;
    if (kind != KyFileTarget::Kind::Regular) {
        ::close(fd);
        errno = kind == KyFileTarget::Kind::Folder ? EISDIR : EINVAL;
        return false;
    }
    // Refuses an oversized file before reading it. A file that reports size 0 passes here and is
    // held to the limit in the loop.
    if (static_cast<uint64_t>(st.st_size) > limit) {
        ::close(fd);
        errno = EFBIG;
        return false;
    }
    // The size is a hint only: files of /proc report none, and a file may grow while read.
    try {
        bytes.reserve(static_cast<size_t>(st.st_size));
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0) {
                // A signal interrupted the read before any data arrived, so it is simply repeated.
                if (errno == EINTR) continue;
                const int error = errno;
                ::close(fd);
                bytes.clear();
                errno = error;
                return false;
            }
            if (got == 0) break;
            // Tested before the bytes are added, so the buffer never exceeds the limit: with a
            // limit of 100,000, 65,536 bytes held and 40,000 arriving are refused.
            if (bytes.size() + static_cast<uint64_t>(got) > limit) {
                ::close(fd);
                bytes.clear();
                // clear() alone keeps the capacity; this asks for the memory to be given back.
                bytes.shrink_to_fit();
                errno = EFBIG;
                return false;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    } catch (const std::bad_alloc&) {
        ::close(fd);
        bytes.clear();
        bytes.shrink_to_fit();
        errno = ENOMEM;
        return false;
    }
    ::close(fd);
    return true;
}

std::u16string refusalReason(KyFileTarget::Kind kind, int error, uint64_t limit)
{
    using Kind = KyFileTarget::Kind;
    if (kind == Kind::Folder || error == EISDIR) return u"it is a folder";
    if (kind != Kind::Regular && kind != Kind::Missing)
        return u"it is not a regular file but " + KyWide::fromUtf8(KyFileTarget::describe(kind));
    if (error == EACCES || error == EPERM) return u"Permission denied";
    // A limit of 0, the default, means there is no size to name, and the reason stays empty.
    if (error == EFBIG && limit) {
        const std::string plain = std::to_string(limit);
        std::string digits;
        for (size_t i = 0; i < plain.size(); ++i) {
            // A comma goes wherever the digits left are a multiple of three: 1073741824 has ten
            // digits, so commas fall with 9, 6 and 3 left, giving 1,073,741,824. The test i > 0
            // prevents a leading comma in 100.
            if (i > 0 && (plain.size() - i) % 3 == 0) digits += ',';
            digits += plain[i];
        }
        return u"it is larger than " + KyWide::fromUtf8(digits) + u" bytes";
    }
    return u"";
}

std::u16string refusalReasonFor(const char16_t* path)
{
    const std::string name = KyPath::toBytes(path);
    const KyFileTarget::Kind kind = KyFileTarget::kindOf(name);
    // Relies on the errno that kindOf() leaves: a path that may not be searched gets a reason,
    // while other missing files give an empty text.
    if (kind == KyFileTarget::Kind::Missing) return errno == EACCES ? refusalReason(kind, EACCES) : u"";
    if (kind == KyFileTarget::Kind::Regular) return ::access(name.c_str(), R_OK) == 0 ? u"" : refusalReason(kind, errno);
    return refusalReason(kind, 0);
}

bool write(std::FILE* file, const void* data, size_t count)
{
    if (!file) {
        errno = EBADF;
        return false;
    }
    // An empty write succeeds even when the test budget is used up.
    if (count == 0) return true;
    if (!spendWriteBudget(count)) return false;
    return std::fwrite(data, 1, count, file) == count;
}

bool flush(std::FILE* file)
{
    return file && std::fflush(file) == 0 && !std::ferror(file);
}

bool getFileSize(const char16_t* path, uint64_t& size)
{
    size = 0;
    if (!path) return false;
    struct stat st;
    if (::stat(KyPath::toBytes(path).c_str(), &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

void sleepMilliseconds(unsigned int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void setWriteFailureAfter(long long bytes, int error)
{
    writeBudgetError.store(error);
    // Stored after the error number, so a writer that sees the new budget also finds the error
    // that belongs to it.
    writeBudget.store(bytes < 0 ? -1 : bytes);
}

// ---------------------------------------------------------------- SaveFile

SaveFile::~SaveFile()
{
    abandon();
}

bool SaveFile::open(const char16_t* path, bool append)
{
    // Drops a save still in progress, so the object can be reused and its flags start out clear.
    abandon();
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    const std::string named = KyPath::toBytes(path);
    if (!append) {
        // A result of 0 or more is an open descriptor, Replace means the normal route through a
        // temporary file, and any other value is a failure.
        const int inPlace = KyFileTarget::openInPlace(named);
        if (inPlace >= 0) {
            target = named;
            stream = ::fdopen(inPlace, "wb");
            // fdopen takes over the descriptor only when it succeeds, so it must be closed here
            // otherwise.
            if (!stream) ::close(inPlace);
            return stream != nullptr;
        }
        if (inPlace != KyFileTarget::Replace) return false;
    }
    target = KyFileTarget::followLink(named);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // Renaming over a file needs write permission on its folder, not on the file, so protection
    // has to be checked explicitly.
    if (exists && KyFileTarget::writeProtected(target)) {
        errno = EACCES;
        return false;
    }
    if (append) {
        stream = std::fopen(target.c_str(), "ab");
        if (!stream) return false;
        createdByAppend = !exists;
        struct stat now;
        originalSize = ::fstat(::fileno(stream), &now) == 0 ? static_cast<int64_t>(now.st_size) : 0;
        appendMode = true;
        return true;
    }
    if (!atomic.open(KyPath::fromBytes(target).c_str())) return false;
    stream = atomic.file();
    atomicMode = true;
    // With two names for one file, a rename would give only this name the new content and leave
    // the other with the old.
    linkedMode = exists && st.st_nlink > 1;
    return true;
}

bool SaveFile::copyIntoLinkedTarget()
{
    // The flags and stream are cleared first, so a later abandon() finds nothing left to do.
    linkedMode = false;
    atomicMode = false;
    std::FILE* file = stream;
    stream = nullptr;
    // The copy works on the descriptor, so bytes still in the stdio buffer must be flushed first
    // or they would be left out.
    bool ok = std::fflush(file) == 0 && !std::ferror(file) && KyFileTarget::copyContentInto(::fileno(file), target);
    const int error = errno;
    // The temporary file is dropped after success as well, since its content now lives in the
    // target.
    atomic.abandon();
    if (!ok) errno = error;
    return ok;
}

bool SaveFile::close()
{
    if (!stream) {
        errno = EBADF;
        return false;
    }
    if (!atomicMode) {
        // commit() does all the work for these modes; the closed flag then only lets the caller's
        // later commit() answer true.
        closed = commit();
        return closed;
    }
    if (linkedMode) {
        closed = copyIntoLinkedTarget();
        return closed;
    }
    // The stream belongs to atomic, which closes it. On success atomicMode stays set, telling
    // commit() and abandon() that a temporary file is still waiting.
    stream = nullptr;
    closed = atomic.close();
    if (!closed) atomicMode = false;
    return closed;
}

bool SaveFile::commit()
{
    if (closed) {
        // Cleared so that the outcome is handed out once; another commit() finds no stream and
        // fails with EBADF.
        closed = false;
        if (!atomicMode) return true;
        atomicMode = false;
        return atomic.commit();
    }
    if (!stream) {
        errno = EBADF;
        return false;
    }
    if (linkedMode) return copyIntoLinkedTarget();
    std::FILE* file = stream;
    stream = nullptr;
    if (atomicMode) {
        atomicMode = false;
        return atomic.commit();
    }
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    int error = ok ? 0 : errno;
    // Only an append is synced here: an in-place target may be a pipe or terminal, for which fsync
    // reports an error.
    if (ok && appendMode && ::fsync(::fileno(file)) != 0) {
        ok = false;
        error = errno;
    }
    // Runs even after an earlier failure, to release the stream, but the first error is the one
    // kept.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Must follow fclose, which can still write buffered bytes that the cut has to remove.
    if (!ok && appendMode) undoAppend();
    appendMode = false;
    if (!ok) errno = error;
    return ok;
}

void SaveFile::undoAppend()
{
    if (createdByAppend)
        (void)::unlink(target.c_str());
    else
        (void)::truncate(target.c_str(), static_cast<off_t>(originalSize));
}

void SaveFile::abandon()
{
    // Keeps the caller's errno intact, since cleanup often follows a failure that is yet to be
    // reported.
    const int error = errno;
    closed = false;
    linkedMode = false;
    if (atomicMode) {
        // atomic owns this stream, so closing it here with fclose as well would close it twice.
        atomic.abandon();
        atomicMode = false;
        stream = nullptr;
    } else if (stream) {
        // Closed before the undo, because closing flushes the buffer and would lengthen a file
        // already cut back.
        std::fclose(stream);
        stream = nullptr;
        if (appendMode) undoAppend();
    }
    appendMode = false;
    errno = error;
}

}  // namespace KyFile
