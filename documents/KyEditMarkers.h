// The numbers of the edit views' margins (gutter bars), bookmark markers and highlight
// indicators, in one place so that the set-up of the views and the commands that use them agree.
//
// Markers and indicators of the control: bookmarks 0 to 9 are markers BookmarkMarker(0) ..
// BookmarkMarker(9), shown in the bookmark bar as their digit; the message marks, line styles and
// flash are KyEditDocument's (20 to 24), the fold markers the control's own (25 to 31). Indicators:
// KyEditView::HighlightIndicator (8) and HighlightTextIndicator, the line styles (9 to 11) and the
// flash (12).
#pragma once

namespace KyEditMarkers {

// Margins of an edit view, left to right.
inline constexpr int LineNumberMargin = 0;
inline constexpr int BookmarkMargin = 1;
inline constexpr int FoldMargin = 2;
// Further margins of the control, always hidden (breakpoint, wrap and custom bars).
inline constexpr int FirstHiddenMargin = 3;
inline constexpr int MarginCount = 5;

inline constexpr int BookmarkCount = 10;
inline constexpr int FirstBookmarkMarker = 0;
inline constexpr int BookmarkMarker(int number) { return FirstBookmarkMarker + number; }
// The marker mask of the bookmark bar: bookmarks 0 to 9.
inline constexpr unsigned int BookmarkMarginMask = ((1u << BookmarkCount) - 1u) << FirstBookmarkMarker;

// The indicator that paints a highlight's text (the highlight box is HighlightIndicator).
inline constexpr int HighlightTextIndicator = 13;

}  // namespace KyEditMarkers
