// Recovery copies: the text of changed documents kept in the user's data folder when the editor is
// stopped by a signal (SIGTERM, SIGHUP, SIGINT), which cannot ask whether to save, and offered at
// the next start.
//
// A copy is two files in the folder: "<n>.text", the document's text in UTF-8, and "<n>.info",
// what restoring needs (the document's path, hex-encoded bytes, none for an Untitled document; its
// code page and byte-order mark). Both are written to a temporary file and renamed into place, the
// text first: an info file names a whole copy, and an empty one (reserved, never written) names
// none. Nothing here touches the documents' own files. User-interface thread only.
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
};

// The copies' folder below the application-data folder.
std::u16string folderIn(const std::u16string& appDataFolder);

// Writes a copy of the document's text into the folder (made, mode 0700, when missing); false
// (errno set) when it could not be written whole, and then nothing of it is left.
bool write(const std::u16string& folder, KyEditDocument* document, const std::u16string& original, codepage_t codePage,
           bool byteOrderMark);

// The whole copies in the folder, oldest first; empty when there are none or it cannot be read.
std::vector<Copy> list(const std::u16string& folder);
// The copy's text (UTF-8); false when it cannot be read.
bool readText(const Copy& copy, std::string& utf8);
// Deletes both files of the copy.
void discard(const Copy& copy);

}  // namespace KyRecoveryCopies
