/*
 * Keeps one process-wide maker of browser controls and hands each request to it, or returns null
 * with a reason while none is installed.
 */
#include "KyWebView.h"

namespace {

KyWebViewMaker& installedMaker()
{
    static KyWebViewMaker maker;
    return maker;
}

}  // namespace

void KySetWebViewMaker(KyWebViewMaker maker)
{
    installedMaker() = std::move(maker);
}

std::unique_ptr<KyWebView> KyMakeWebView(QWidget* parent, QString& error)
{
    if (!installedMaker()) {
        error = QStringLiteral("this program was built without a web engine");
        return nullptr;
    }
    return installedMaker()(parent, error);
}
