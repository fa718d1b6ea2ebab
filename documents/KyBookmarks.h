// The ten numbered bookmarks of an edit document ("0" to "9").
//
// Bookmark n is marker number BookmarkMarker + n of the control: it lives in the document, so both
// views of a document share it, and the control moves it with its line. Each view shows bookmark n
// as the digit n wherever its gutter shows these markers (KyDefineBookmarkMarkers; the views'
// gutter set-up decides where). A bookmark is set at an offset: the column within the line is
// remembered with it and restored, cut to the line's length, when the caret goes to it.
// A null document or view does nothing (false, -1). User-interface thread only.
#pragma once

#include <cstdint>

class KyEditDocument;
class KyEditView;

constexpr int BookmarkMarker = 0;   // the marker of bookmark 0; bookmark n is BookmarkMarker + n
constexpr int BookmarkCount = 10;
// The markers of all ten bookmarks, for a gutter bar's marker mask.
constexpr unsigned int BookmarkMarkerMask = ((1u << BookmarkCount) - 1u) << BookmarkMarker;

// Gives the view's bookmark markers their symbols (the digits).
void KyDefineBookmarkMarkers(KyEditView* view);

// Whether bookmark n (0 .. 9) exists; its offset, -1 when it does not (or n is out of range).
bool KyHasBookmark(const KyEditDocument* document, int n);
int64_t KyBookmarkOffset(const KyEditDocument* document, int n);
// Sets bookmark n at the line and column of offset (a previous bookmark n goes first); false for
// an offset outside 0 .. length or n out of range.
bool KySetBookmark(KyEditDocument* document, int n, int64_t offset);
// Deletes bookmark n; false when there was none.
bool KyDeleteBookmark(KyEditDocument* document, int n);
// Moves the view's caret to bookmark n and scrolls it into view; false when there is none.
bool KyGoToBookmark(KyEditView* view, int n);
