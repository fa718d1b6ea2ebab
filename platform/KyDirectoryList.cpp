// KyDirectoryList: a folder's entries through opendir and lstat/stat.
#include "KyDirectoryList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "KyPath.h"

struct KyDirectoryList::State {
    DIR* dir = nullptr;
    std::string folder;  // file-system bytes, ending with "/"
};

// The state exists from construction on, so the other methods need to test only its dir pointer.
KyDirectoryList::KyDirectoryList() : state(std::make_unique<State>()) {}

KyDirectoryList::~KyDirectoryList()
{
    close();
}

void KyDirectoryList::close()
{
    if (state->dir) closedir(state->dir);
    // Clearing the pointer keeps a later close() or the destructor from closing the folder twice,
    // and makes next() answer false.
    state->dir = nullptr;
}

bool KyDirectoryList::open(const char16_t* folder)
{
    close();
    state->folder = KyPath::toBytes(folder);
    // Without this test an empty path would become "/" below and list the root folder.
    if (state->folder.empty()) return false;
    // next() appends entry names directly, so "/tmp" and "/tmp/" must both end up as "/tmp/".
    if (state->folder.back() != '/') state->folder += '/';
    state->dir = opendir(state->folder.c_str());
    return state->dir != nullptr;
}

bool KyDirectoryList::next(Entry& out)
{
    if (!state->dir) return false;
    while (const dirent* entry = readdir(state->dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const std::string full = state->folder + entry->d_name;
        struct stat linkStat;
        if (lstat(full.c_str(), &linkStat) != 0) continue;
        out.isSymbolicLink = S_ISLNK(linkStat.st_mode);
        // For anything but a link the lstat record is already the answer, and the && below then
        // spares the second system call.
        struct stat st = linkStat;
        // A dangling link keeps its own record: a file that is a link.
        if (out.isSymbolicLink && stat(full.c_str(), &st) != 0) st = linkStat;
        out.isDirectory = S_ISDIR(st.st_mode);
        out.lastWriteTime = KyClock::fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        out.name = KyPath::fromBytes(entry->d_name);
        return true;
    }
    return false;
}
