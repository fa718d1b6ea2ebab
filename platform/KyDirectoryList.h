// KyDirectoryList: the entries of one folder, read one at a time, each with its name, its kind, its
// last-write time and whether it is a symbolic link.
//
// "." and ".." are never given. The kind and the time are those of what a symbolic link points at
// (a link to a folder is a folder that is also a link; a dangling link is a file that is a link),
// so a caller that must not follow links into folders tests isSymbolicLink. Entries come in the
// file system's order. A folder that cannot be opened gives no entries (open returns false); an
// entry that vanishes between the listing and its test is skipped.
//
// One object belongs to one thread at a time; it closes its folder when destroyed or reopened.
#pragma once

#include <memory>
#include <string>

#include "KyClock.h"

class KyDirectoryList {
public:
    struct Entry {
        std::u16string name;
        bool isDirectory = false;
        bool isSymbolicLink = false;
        FILETIME lastWriteTime;  // UTC
    };

    KyDirectoryList();
    ~KyDirectoryList();
    KyDirectoryList(const KyDirectoryList&) = delete;
    KyDirectoryList& operator=(const KyDirectoryList&) = delete;

    // Opens the folder (with or without a trailing "/"); false when it cannot be listed.
    bool open(const char16_t* folder);
    // The next entry; false when there are no more (or no folder is open).
    bool next(Entry& out);
    void close();

private:
    struct State;
    std::unique_ptr<State> state;
};
