// Temporary files of the programs: one folder per user, files created exclusively.
//
// A fixed file name in a shared folder such as /tmp lets another user plant a file or a link under
// that name before the program opens it. So every temporary file lives in the user's own folder
// ($TMPDIR, else /tmp, + "/quillmark-<uid>", mode 0700, owned by the user), new files are created
// with O_EXCL, and files that are appended to are opened without following links.
#pragma once

#include <cstddef>
#include <string>

namespace KyTempFiles {

// The per-user temporary folder without a trailing "/", made on first use. When the fixed name is
// taken by something the user does not own (or by a link), a fresh folder of a random name is made
// instead and kept for the rest of the run. Empty when no folder can be made.
std::u16string userTempFolder();

// Creates the file exclusively (it must not exist, a link is not followed) with mode 0600 and opens
// it for writing: the file descriptor, or -1 with errno set.
int createExclusive(const std::u16string& path);

// Creates a new file of a name not used yet in the per-user temporary folder: prefix, random
// characters, suffix. pathOut receives its full path; the result is the open file descriptor (write
// only), or -1 when no file could be made.
int createUnique(const std::u16string& prefix, const std::u16string& suffix, std::u16string& pathOut);
// As createUnique, with the file closed again (it stays, empty): its full path, or the empty text
// when no file could be made. For a file another part writes later under the name it reserves.
std::u16string createUniqueFile(const std::u16string& prefix, const std::u16string& suffix);

// A file opened for appending, created with mode 0600 when missing. The open fails for a link, a
// folder, a pipe or any other non-regular file, so a planted link cannot redirect what is written.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool open(const std::u16string& path);
    bool isOpen() const { return fd >= 0; }
    // Writes all bytes with one append, so lines of several writers never mix; false on failure.
    bool write(const void* data, size_t size);
    bool close();

private:
    int fd = -1;
};

}  // namespace KyTempFiles
