// File-system paths of the platform layer: full paths, the program search, existence tests, and
// the conversion of file names between UTF-16 and the file system's bytes.
//
// Paths are UTF-16 texts; the file system sees them as UTF-8 through toBytes/fromBytes. A full
// path is made lexically, as the system's full-path call does: "." and ".." segments and doubled
// "/" are collapsed without asking the file system (the path need not exist and links are not
// followed).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "KyFileTarget.h"

namespace KyPath {

// File names (and the program's arguments and environment, which hold them) are bytes that need
// not be UTF-8: a name made on a Latin-1 system holds 0xE9 for "é". fromBytes reads UTF-8 and turns
// each byte that is not part of a valid UTF-8 sequence into the lone surrogate U+DC00 + byte
// (U+DC80..U+DCFF, which valid text never holds); toBytes turns those back into the same bytes. So
// every name survives the trip to UTF-16 and back, and fromBytes(toBytes(name)) == name for every
// name fromBytes made. Any other lone surrogate has no byte form and becomes U+FFFD.
//
// Text that is not a file name (documents, messages) keeps the UTF-8 rules of KyWide::fromUtf8 and
// toUtf8: a message that names such a file shows each escaped byte as U+FFFD, so what reaches a
// terminal or a results file is valid UTF-8.
std::u16string fromBytes(std::string_view bytes);
std::string toBytes(std::u16string_view path);
std::string toBytes(const char16_t* path);   // null gives ""

// The byte an escaped unit of fromBytes stands for, or -1 for any other unit.
inline int escapedByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF ? unit - 0xDC00 : -1;
}
inline char16_t escapeByte(unsigned char byte)
{
    return static_cast<char16_t>(0xDC00 + byte);
}
// True when the name holds a byte that is not part of UTF-8 (an escaped unit).
bool hasEscapedBytes(std::u16string_view path);

// Collapses the segments of a path that has a root of rootLength characters (1 for "/", 3 for
// "C:\"): doubled separators, "." and ".." (which stops at the root). A trailing separator stays.
std::u16string collapseSegments(const std::u16string& path, char16_t separator, size_t rootLength);

// The full path of `path`: an absolute POSIX path is collapsed, a relative one is taken against the
// current folder first. False for an empty path, an unknown current folder, or a result of
// maxChars characters or more (the caller's buffer size, NUL included).
bool getFullPathName(const char16_t* path, std::u16string& out, size_t maxChars = 4096);

// Looks a file up as the default program search does: an absolute path is taken as it is, any other
// name is tried in the running program's folder, the current folder, then each folder of PATH.
// `out` receives the full path of the first existing file (not a folder).
bool searchPath(const char16_t* name, std::u16string& out, size_t maxChars = 4096);

// True when the path names an existing file that is not a folder (links followed).
bool fileExists(const char16_t* path);
// True when the path names an existing file that is not a folder and that this process may read.
bool fileReadable(const char16_t* path);
// True when the path names an existing folder (links followed).
bool directoryExists(const char16_t* path);
// What the path names (links followed), found without opening it: a pipe without a writer does not
// block. Missing for an empty or null path.
KyFileTarget::Kind fileKind(const char16_t* path);
// Which file the path names (links followed), found without opening it; false when it cannot be
// examined.
bool fileIdentity(const char16_t* path, KyFileTarget::Identity& out);

// The current folder, or the empty text when it cannot be read.
std::u16string currentDirectory();
// The folder of the running program, or the empty text when it cannot be read.
std::u16string programDirectory();

}  // namespace KyPath
