// Recovery copies: the text of changed documents kept in the user's data folder, written in the
// background while the editor runs (KyRecoveryWriter.h) and at once when it is stopped by a signal
// (SIGTERM, SIGHUP, SIGINT), which cannot ask whether to save; offered at the next start after the
// editor ended without its documents saved or closed (a signal, a crash, kill -9, a power cut).
//
// A copy is two files in the folder: "<n>.text", the document's text in UTF-8, and "<n>.info",
// what restoring needs (the document's path, hex-encoded bytes, none for an Untitled document; its
// code page and byte-order mark; the session of the editor that keeps it up to date). Both are
// written to a temporary file and renamed into place, the text first: an info file names a whole
// copy, and an empty one (reserved, never written) names none. A session is a lock file in the
// folder that its editor holds while it runs: the copies of a running editor are not offered to
// another. Nothing here touches the documents' own files.
#pragma once

#include <string>
#include <vector>

#include "KyCodePage.h"

class KyEditDocument;

namespace KyRecoveryCopies {

struct Copy {
    std::u16string textFile;  // the copy's text, UTF-8
    std::u16string infoFile;
    std::u16string original;  // the document's path; empty for an Untitled document
    codepage_t codePage = -1;
    bool byteOrderMark = false;
    std::u16string session;   // the lock file's name in the folder; empty for none
};

// One document's copy as its editor keeps it up to date (KyRecoveryWriter.h). Its fields belong to
// the writer, which guards them.
struct Slot {
    std::u16string stem;     // the folder's path and the number; empty until the first write took one
    bool busy = false;       // a write of it waits or runs
    bool discardAfter = false;
};

// What a copy is made of, taken from the document on its thread and written on any other.
struct Snapshot {
    std::string text;  // UTF-8
    std::string info;
};
// A null document gives the description alone (its text is then taken a piece at a time).
Snapshot snapshot(KyEditDocument* document, const std::u16string& original, codepage_t codePage, bool byteOrderMark,
                  const std::u16string& session);

// The running editor's mark in the folder (made, mode 0700, when missing); lock files of editors
// that ended without removing theirs go. Ended (the file removed) when destroyed.
class Session {
public:
    explicit Session(const std::u16string& folder);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    bool held() const { return fd >= 0; }
    // The lock file's name in the folder; empty when none could be made.
    const std::u16string& name() const { return lockName; }

private:
    int fd = -1;
    std::u16string lockPath, lockName;
};

// Writes the snapshot into the copy of that stem (the folder's path and its number), replacing it
// whole: the text first, then the description. An empty stem first takes a new number. False (errno
// set) when it could not be written whole: a new copy then leaves nothing, an earlier one of the
// stem stays as it was.
bool writeInto(const std::u16string& folder, std::u16string& stem, const Snapshot& snapshot);
// The stem of a listed copy.
std::u16string stemOf(const Copy& copy);
// Deletes both files of the copy of that stem.
void discardStem(const std::u16string& stem);
// Writes the copy's description again, naming the session as its keeper; false (errno set) when
// it could not.
bool adopt(Copy& copy, const std::u16string& session);

// The copies' folder below the application-data folder.
std::u16string folderIn(const std::u16string& appDataFolder);

// Writes a copy of the document's text into the folder (made, mode 0700, when missing); false
// (errno set) when it could not be written whole, and then nothing of it is left.
bool write(const std::u16string& folder, KyEditDocument* document, const std::u16string& original, codepage_t codePage,
           bool byteOrderMark);

// The whole copies in the folder, oldest first; empty when there are none or it cannot be read.
// OnlyLeft: without those a running editor (its session's lock held) keeps up to date.
enum class Which { All, OnlyLeft };
std::vector<Copy> list(const std::u16string& folder, Which which = Which::All);
// The copy's text (UTF-8); false when it cannot be read.
bool readText(const Copy& copy, std::string& utf8);
// Deletes both files of the copy.
void discard(const Copy& copy);

}  // namespace KyRecoveryCopies
