// Files of the platform layer: opening by UTF-16 path, whole-file reads, sizes, checked writes and
// the output file of a save.
//
// Paths are UTF-16 texts; the file system sees them as KyPath::toBytes makes them. Failures leave
// the system's error number in errno (KyConsole::lastError) so that callers can report it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "KyConsole.h"
#include "KyFileTarget.h"

namespace KyFile {

// Opens path with a C run-time mode ("rb", "r", "wb", "ab", ...). A folder is refused with EISDIR,
// so that reading it fails at the open and not half-way through.
std::FILE* open(const char16_t* path, const char16_t* mode);
// Closes the file; false when the close reported an error (a null file is not closed: false).
bool close(std::FILE* file);

// Positioning with 64-bit offsets (whence: SEEK_SET, SEEK_CUR, SEEK_END).
bool seek(std::FILE* file, int64_t offset, int whence);
// The position, or -1.
int64_t tell(std::FILE* file);
// Reads up to count bytes; returns the bytes read.
size_t read(std::FILE* file, void* data, size_t count);
// Reads up to limit bytes of the file at path into bytes; false when it cannot be opened or read.
bool readPrefix(const char16_t* path, const char16_t* mode, size_t limit, std::string& bytes);
// Reads the whole regular file at path (links followed) into bytes, at most limit bytes. Never
// blocks on a pipe and never reads a device: false, with errno set, when the path is missing
// (ENOENT), a folder (EISDIR), not a regular file (kind says which; errno EINVAL), unreadable
// (EACCES), larger than limit (EFBIG) or when a read fails.
bool readRegularFile(const char16_t* path, uint64_t limit, std::vector<unsigned char>& bytes, KyFileTarget::Kind& kind);
// Why a file cannot be read as a document, as the clause after "Cannot open \"NAME\": " ("it is a
// folder", "it is not a regular file but a named pipe", "Permission denied", "it is larger than
// 1,073,741,824 bytes"), from readRegularFile's kind and errno; empty when the file is missing or
// the reason is none of these.
std::u16string refusalReason(KyFileTarget::Kind kind, int error, uint64_t limit = 0);
// The reason for the path as it is now, found without opening it: empty for a regular file this
// user may read and for a missing one (which has messages of its own).
std::u16string refusalReasonFor(const char16_t* path);

// Writes all count bytes; false (errno set) when any of them could not be written.
bool write(std::FILE* file, const void* data, size_t count);
bool flush(std::FILE* file);

// The size of the file at path (links followed). False, with size 0, when it cannot be read.
bool getFileSize(const char16_t* path, uint64_t& size);

void sleepMilliseconds(unsigned int milliseconds);

// Test hook: after `bytes` more bytes have gone through write(), every further write fails with
// `error` (ENOSPC stands for a full file system). A negative count turns the hook off.
void setWriteFailureAfter(long long bytes, int error);

// The output file of a save. A new content is written into a temporary file beside the target and
// renamed over it on commit; an append goes to the end of the file itself and is cut off again on
// failure. Either way, until commit() succeeds the old file keeps its content, and a file that is
// never committed leaves the target as it was.
//
// A link is followed, so the link stays and the file it names gets the new content. A target that
// exists and is not a regular file (a device, a pipe), and a name of an open descriptor
// (/dev/stdout), cannot be replaced: a new content is written in place (KyFileTarget.h). A file
// with other hard links gets the complete new content copied into it on commit, so that its links
// keep one content; a file whose permission bits protect it is refused (EACCES), as a read-only
// file is.
class SaveFile {
public:
    SaveFile() = default;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    ~SaveFile();

    // False, with errno set, when the file cannot be created or opened.
    bool open(const char16_t* path, bool append);
    std::FILE* file() const { return stream; }
    // Flushes and syncs the data to disk and puts it in place; false (errno set) when any step
    // failed, and then the old content stays.
    bool commit();
    // Flushes, syncs and closes the file without putting a new content in place yet, so that many
    // files can wait without holding descriptors: commit() then only renames it, abandon() drops
    // it. A file written in place or appended to is complete now (commit() answers true). False
    // (errno set, the file dropped) when a step failed.
    bool close();
    // Drops what was written; the old content stays.
    void abandon();

private:
    KyConsole::AtomicFile atomic;
    std::FILE* stream = nullptr;
    bool atomicMode = false;
    bool linkedMode = false;    // atomicMode into a file with other hard links: copied, not renamed
    bool appendMode = false;
    bool closed = false;        // close() succeeded; commit() finishes it
    std::string target;         // the path written, links resolved
    int64_t originalSize = 0;   // append: the length to cut back to
    bool createdByAppend = false;

    // Copies the complete temporary file into the linked target and drops it; false (errno set)
    // when that failed.
    bool copyIntoLinkedTarget();
    // Takes an unfinished append back: the file is cut to its old length, or removed when the
    // append created it.
    void undoAppend();
};

}  // namespace KyFile
