// The colours of message lines and flash lines, pushed to the views.
#include "KyLineAttributes.h"

#include "KyEditView.h"

#include <QVariant>

namespace {

// What was pushed last: 0 styles hidden, 1 in the light colours, 2 in the dark ones. The marker's
// background cannot be read back from the control.
const char* const StylesPushed = "KyLineStylesPushed";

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
    // The view defines its flash only when the colours change.
    if (view) view->setFlashColor(colors.background, colors.text);
}

}  // namespace KyLineAttributes
