// The colours of message lines and flash lines, pushed to the views.
#include "KyLineAttributes.h"

#include "KyEditDocument.h"
#include "KyEditView.h"

#include <QVariant>

namespace {

// What was pushed last: 0 styles hidden, 1 in the light colours, 2 in the dark ones; the flash's
// background. The marker's background cannot be read back from the control.
const char* const StylesPushed = "KyLineStylesPushed";
const char* const FlashPushed = "KyFlashPushed";

long send(KyEditView* view, unsigned int message, unsigned long wParam, long lParam = 0)
{
    return view->SendScintilla(message, wParam, lParam);
}

}  // namespace

namespace KyLineAttributes {

KyLineColors styleColors(int style, bool darkStyle)
{
    if (style <= 0) return {};
    if (style > 3) style = 1;
    return {KyEditView::lineStyleColor(style, false, darkStyle), KyEditView::lineStyleColor(style, true, darkStyle)};
}

void showLineStyles(KyEditView* view, bool shown, bool darkStyle)
{
    if (!view) return;
    const int wanted = shown ? (darkStyle ? 2 : 1) : 0;
    const QVariant pushed = view->property(StylesPushed);
    if (pushed.isValid() && pushed.toInt() == wanted && view->showsLineStyles() == shown) return;
    view->setLineStylesShown(shown, darkStyle);
    view->setProperty(StylesPushed, wanted);
}

void showFlash(KyEditView* view, KyLineColors colors)
{
    if (!view) return;
    const auto marker = static_cast<unsigned long>(KyEditDocument::FlashMarker);
    const auto indicator = static_cast<unsigned long>(KyEditDocument::FlashIndicator);
    const long symbol = send(view, QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, marker);
    if (colors.background < 0) {
        if (symbol != QsciScintillaBase::SC_MARK_EMPTY
            || send(view, QsciScintillaBase::SCI_INDICGETSTYLE, indicator) != QsciScintillaBase::INDIC_HIDDEN)
            view->setFlashColor(-1);
        if (view->property(FlashPushed).isValid()) view->setProperty(FlashPushed, QVariant());
        return;
    }
    const QVariant pushed = view->property(FlashPushed);
    if (symbol == QsciScintillaBase::SC_MARK_BACKGROUND
        && send(view, QsciScintillaBase::SCI_INDICGETSTYLE, indicator) == QsciScintillaBase::INDIC_TEXTFORE
        && send(view, QsciScintillaBase::SCI_INDICGETFORE, indicator) == colors.text && pushed.isValid()
        && pushed.toInt() == colors.background)
        return;
    view->setFlashColor(colors.background, colors.text);
    view->setProperty(FlashPushed, colors.background);
}

}  // namespace KyLineAttributes
