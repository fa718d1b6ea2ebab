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

constexpr int32_t Black = 0x000000;
constexpr int32_t White = 0xFFFFFF;
constexpr int32_t Yellow = 0x00FFFF;
constexpr int32_t DarkYellow = 0x00D7D7;
constexpr int32_t Navy = 0x800000;
constexpr int32_t Maroon = 0x000080;

long send(KyEditView* view, unsigned int message, unsigned long wParam, long lParam = 0)
{
    return view->SendScintilla(message, wParam, lParam);
}

}  // namespace

namespace KyLineAttributes {

KyLineColors styleColors(int style, bool darkStyle)
{
    if (style <= 0) return {};
    if (style == 2) return {darkStyle ? DarkYellow : Yellow, Black};
    if (style == 3) return {Navy, White};
    return {Maroon, White};
}

void showLineStyles(KyEditView* view, bool shown, bool darkStyle)
{
    if (!view) return;
    const int wanted = shown ? (darkStyle ? 2 : 1) : 0;
    const bool defined = send(view, QsciScintillaBase::SCI_MARKERSYMBOLDEFINED,
                              static_cast<unsigned long>(KyEditDocument::lineStyleMarker(1)))
                         == QsciScintillaBase::SC_MARK_BACKGROUND;
    const QVariant pushed = view->property(StylesPushed);
    if (pushed.isValid() && pushed.toInt() == wanted && defined == shown) return;
    for (int style = 1; style <= 3; ++style) {
        const KyLineColors colors = styleColors(style, darkStyle);
        const auto marker = static_cast<unsigned long>(KyEditDocument::lineStyleMarker(style));
        const auto indicator = static_cast<unsigned long>(KyEditDocument::lineStyleIndicator(style));
        view->SendScintilla(QsciScintillaBase::SCI_MARKERDEFINE, marker,
                            shown ? QsciScintillaBase::SC_MARK_BACKGROUND : QsciScintillaBase::SC_MARK_EMPTY);
        view->SendScintilla(QsciScintillaBase::SCI_MARKERSETBACK, marker, KyEditView::toQColor(colors.background));
        view->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, indicator,
                            shown ? QsciScintillaBase::INDIC_TEXTFORE : QsciScintillaBase::INDIC_HIDDEN);
        view->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, indicator, KyEditView::toQColor(colors.text));
    }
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
