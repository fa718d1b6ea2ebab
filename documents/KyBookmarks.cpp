// The numbered bookmarks of edit documents.
#include "KyBookmarks.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyQsci.h"

namespace {

// The column each bookmark was set at, by document. Read only while the bookmark's marker exists,
// and every marker is set through KySetBookmark, which writes its column: an entry left by a
// document that is gone is never read for another one at the same address.
std::unordered_map<const KyEditDocument*, std::array<int64_t, BookmarkCount>>& columns()
{
    static std::unordered_map<const KyEditDocument*, std::array<int64_t, BookmarkCount>> table;
    return table;
}

bool inRange(int n) { return n >= 0 && n < BookmarkCount; }

// The line holding bookmark n, -1 for none.
int64_t markedLine(const KyEditDocument* document, int n)
{
    if (!document || !inRange(n)) return -1;
    return document->send(QsciScintillaBase::SCI_MARKERNEXT, 0, static_cast<long>(1u << (BookmarkMarker + n)));
}

}  // namespace

void KyDefineBookmarkMarkers(KyEditView* view)
{
    if (!view) return;
    for (int n = 0; n < BookmarkCount; ++n)
        view->SendScintilla(QsciScintillaBase::SCI_MARKERDEFINE, static_cast<unsigned long>(BookmarkMarker + n),
                            static_cast<long>(QsciScintillaBase::SC_MARK_CHARACTER + '0' + n));
}

bool KyHasBookmark(const KyEditDocument* document, int n)
{
    return markedLine(document, n) >= 0;
}

int64_t KyBookmarkOffset(const KyEditDocument* document, int n)
{
    const int64_t line = markedLine(document, n);
    if (line < 0) return -1;
    const auto found = columns().find(document);
    const int64_t column = found == columns().end() ? 0 : found->second[static_cast<size_t>(n)];
    const int64_t start = document->lineStart(line);
    if (start < 0) return document->length();
    return start + std::min(column, document->lineLength(line));
}

bool KySetBookmark(KyEditDocument* document, int n, int64_t offset)
{
    if (!document || !inRange(n) || offset < 0 || offset > document->length()) return false;
    KyDeleteBookmark(document, n);
    const int64_t line = document->lineFromOffset(offset);
    const int64_t start = document->lineStart(line);
    document->send(QsciScintillaBase::SCI_MARKERADD, static_cast<unsigned long>(line), BookmarkMarker + n);
    columns()[document][static_cast<size_t>(n)] = start < 0 ? 0 : offset - start;
    return true;
}

bool KyDeleteBookmark(KyEditDocument* document, int n)
{
    if (!KyHasBookmark(document, n)) return false;
    document->send(QsciScintillaBase::SCI_MARKERDELETEALL, static_cast<unsigned long>(BookmarkMarker + n));
    return true;
}

bool KyGoToBookmark(KyEditView* view, int n)
{
    if (!view) return false;
    const int64_t offset = KyBookmarkOffset(view->editDocument(), n);
    if (offset < 0) return false;
    return KyEdit::setCursorOffset(view, offset, KyEdit::OffsetCancelSelection);
}
