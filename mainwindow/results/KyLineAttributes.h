// KyLineAttributes: the colours an editor view paints on message lines and on its flash line.
//
// The edit control asks nobody while it paints, so the colours are state of the view: for each line
// style, the background marker (SC_MARK_BACKGROUND) and the text-colour indicator (INDIC_TEXTFORE)
// that the document puts on the style's lines (KyEditDocument::lineStyleMarker, lineStyleIndicator),
// and the document's flash marker and indicator, which a view shows only while it flashes itself.
// The functions change a view's definitions only where they differ from what the view has, so the
// window may push them before every paint without causing another. Colours are 0x00BBGGRR
// (KyEditView::toQColor makes them QColors). User-interface thread only.
#pragma once

#include <cstdint>

class KyEditView;

struct KyLineColors {
    int32_t background = -1;  // -1: none
    int32_t text = -1;
};

namespace KyLineAttributes {

// Style 2 (warning line) black on yellow, 0x00D7D7 under a dark style; 3 (message line) white on
// navy; any other style above 0 (error line) white on maroon; none for 0 or less.
KyLineColors styleColors(int style, bool darkStyle);
// Shows or hides the document's line styles in the view, in the colours of the style in force.
void showLineStyles(KyEditView* view, bool shown, bool darkStyle);
// Shows the document's flash marker and indicator in the view in these colours; a background of -1
// hides them.
void showFlash(KyEditView* view, KyLineColors colors);

}  // namespace KyLineAttributes
