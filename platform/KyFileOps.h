// File operations of the platform layer: copy, delete, attributes and last-write times.
//
// Paths are UTF-16 texts; the file system sees them as KyPath::toBytes makes them. Failures leave
// the reason in errno (KyConsole::lastError).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KyClock.h"

namespace KyFileOps {

// Attribute bits in the form the rest of the system tests them.
constexpr unsigned long AttributeReadOnly = 0x1;
constexpr unsigned long AttributeHidden = 0x2;
constexpr unsigned long AttributeDirectory = 0x10;
constexpr unsigned long AttributeNormal = 0x80;
constexpr unsigned long InvalidAttributes = 0xFFFFFFFFUL;

// Copies a regular file: contents, permission bits and last-write time. The copy is written to a
// temporary file beside the target and renamed over it, so a failed copy leaves an existing target
// as it was. failIfExists: an existing target (of any kind) makes the copy fail and stays untouched.
bool copyFile(const char16_t* existing, const char16_t* target, bool failIfExists);

// Removes a file (not a folder).
bool deleteFile(const char16_t* path);

// Creates an empty file (mode 0666 less the umask) only when nothing, not even a link, has the
// name yet, and closes it again: the name is then the caller's. False otherwise, EEXIST in errno
// when the name is taken.
bool createNewFile(const char16_t* path);

// True when something (file, folder, anything) exists under the path; links are followed.
bool exists(const char16_t* path);

// Directory, read-only (no write permission for anyone), hidden (name starting with "."), or
// normal; InvalidAttributes when the path does not exist.
unsigned long getFileAttributes(const char16_t* path);

// The last-write time of a file opened for reading (existing files, not folders). sizeHigh (when
// given) receives the high 32 bits of the file's size. False when it cannot be opened.
bool getLastWriteTime(const char16_t* path, FILETIME& time, unsigned long* sizeHigh);
// The last-write time of an open file descriptor.
bool getLastWriteTime(int fd, FILETIME& time);

// Writes all size bytes to fd, going on after interrupted and partial writes. False when a write
// fails (the reason in errno) or takes nothing.
bool writeAll(int fd, const void* data, size_t size);
// Reads exactly size bytes from fd, going on after interrupted and partial reads. False when a
// read fails or the file ends first.
bool readAll(int fd, void* data, size_t size);

// Creates the folder and the folders above it that are missing, each new one readable only by its
// owner (mode 0700); true when the folder exists afterwards.
bool createPrivateFolders(const char16_t* folder);

// The names of the regular files in folder (links and other kinds left out), in no set order;
// empty when the folder cannot be read.
std::vector<std::u16string> listRegularFiles(const char16_t* folder);

// Lock files: the mark of a live process, which the system takes away when the process ends in any
// way (a crash and kill -9 included). holdNewLockFile makes a new file in folder, named prefix and
// six characters, and holds its lock: the descriptor (kept open for as long as the mark should
// stand; closeLockFile ends it and removes the file) and its name in `name`, or -1 (errno set).
int holdNewLockFile(const char16_t* folder, const char16_t* prefix, std::u16string& name);
void closeLockFile(int fd, const char16_t* path);
// Whether a process holds the lock of the file (false when it does not exist).
bool lockFileHeld(const char16_t* path);
// Removes a lock file (or a file a writer locks while it writes it) no process holds that has been
// there for at least minimumAgeSeconds (a newer one may belong to a process that has made it but not
// locked it yet); true when removed.
bool removeFreeLockFile(const char16_t* path, long minimumAgeSeconds);

}  // namespace KyFileOps
