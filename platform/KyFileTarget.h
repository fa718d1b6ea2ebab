// Files the user names: what a path stands for, and how a file the user named is written.
//
// Paths are the file system's bytes (KyPath::toBytes); callers above the platform layer ask through
// KyPath::fileKind and write through KyFile::SaveFile, which follow these rules:
// - a name of an open descriptor (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) is written
//   through that descriptor, where and how the process's starter set it up;
// - an existing file that is not a regular file (a character device, a pipe, a socket) is written
//   in place: it cannot be replaced, and a reader may be waiting on it;
// - otherwise a symbolic link is followed, so that the link stays and the file it names gets the new
//   content, which goes to a temporary file beside it, is flushed and renamed over it: until then
//   the old content stays, and a failed write leaves it; a file with other hard links gets the
//   complete new content copied into it instead, so that its links keep one content;
// - a regular file whose permission bits protect it (writeProtected) is refused (EACCES);
// - a folder is refused (EISDIR).
// The validator engine, a separate product, writes its results files and tool output by the same
// rules with code of its own (engine/text/QxeFiles.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace KyFileTarget {

enum class Kind { Missing, Regular, Folder, Pipe, CharacterDevice, BlockDevice, Socket, Other };

// What the path names, links followed; Missing (errno set) when it cannot be examined. Never
// opens the file, so a pipe without a writer does not block.
Kind kindOf(const std::string& path);
// How a message names a kind: "a folder", "a named pipe", "a character device", "a block device",
// "a socket", "a special file"; empty for Regular and Missing.
const char* describe(Kind kind);

// Which file a path names (links followed): two paths name one file when their identities are equal.
struct Identity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const Identity&) const = default;
};
// False (errno set) when the path cannot be examined. Never opens the file.
bool identityOf(const std::string& path, Identity& out);

// The file a symbolic link names; the path itself when it is no link or the link dangles.
std::string followLink(const std::string& path);

// A regular file that its permission bits keep from being written: no write bit at all (root
// included: a save honours the owner's read-only mark, as it does where a file system enforces it)
// or none that lets this user write. A save refuses such a file (EACCES) instead of replacing it.
bool writeProtected(const std::string& path);
// How many names (hard links) the file at path has, links followed; 0 when it cannot be examined.
unsigned long long linkCount(const std::string& path);
// Puts the whole content of the open file from into target itself (no new file), so that every hard
// link to target shows it: the room is taken first where the file system allows, then the bytes
// are written, the file cut to their length and synced. False (errno set) on a failure; a full disk
// found while taking the room leaves target as it was.
bool copyContentInto(int from, const std::string& target);

// openInPlace's answer for a file that is to be replaced (a regular file, or none yet).
constexpr int Replace = -2;
// A descriptor open for writing when the path must be written in place (see above), Replace when
// it is to be replaced, -1 (errno set) when it can be neither (a folder: EISDIR).
int openInPlace(const std::string& path);

// A new empty file beside target, to be renamed over it, with target's permission bits when it
// exists (else 0666 less the umask); its descriptor, with its name in temporary, or -1 (errno set).
// The name tells whose it is and how far it got: "." and the target's name, then ".qmpart-" and
// six characters while it is written (locked while its descriptor is open, so that a writer that
// is still at work can be told from one that died); markWhole turns ".qmpart-" into ".qmsave-"
// once its content is complete and synced. Where the target's name leaves no room for that, the
// name is ".qm" and six characters, which nothing recognises later.
int createTemporaryBeside(const std::string& target, std::string& temporary);
// Renames a temporary file of createTemporaryBeside to its whole form, updating temporary. False
// (errno set, the name unchanged) when it has no such form or the rename failed.
bool markWhole(std::string& temporary);

// A temporary file of a save of target that was left behind: the save was ended before the rename
// (a crash, a kill, a power cut).
struct Leftover {
    std::string path;
    bool whole = false;          // its content is complete: the version the save was writing
    bool newer = false;          // whole and written after target's last change (or target is gone)
    long long modified = 0;      // its last-write time, nanoseconds since the epoch
};
// The leftovers of target (links followed) in its folder that belong to this user, newest first.
// A part that a live writer still holds (a save at work in another process) is not listed.
std::vector<Leftover> saveLeftovers(const std::string& target);
// Puts a whole leftover in place of target (links followed), as its save would have: renamed over
// it, or its content copied in when target has other hard links. False (errno set) on a failure.
bool restoreLeftover(const Leftover& leftover, const std::string& target);

}  // namespace KyFileTarget
