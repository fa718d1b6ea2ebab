// The main tab row: the editor, preview and browser sheets (the last two show the web browser window
// on their page), and the two split views, which dock the web browser window beside the editors
// ("Vertical Split") or below them ("Horizontal Split").
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyBrowserFeature.h"
#include "KyEditView.h"

#include "KyViewLayout.h"
#include "TQMVQEForm.h"

#include <QDockWidget>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Shares of the window the browser window takes in a split view.
constexpr double VerticalSplitWidth = 0.45;
constexpr double HorizontalSplitHeight = 0.5;

}  // namespace

void TQMVQEForm::MainTabControlChange(int index)
{
    const int previous = previousMainTabIndex;
    previousMainTabIndex = index;
    // The split views show the editors' sheet.
    MainPageControl->setCurrentIndex(index >= MainTabEditor && index <= MainTabBrowser ? index : MainTabEditor);
    if (isShuttingDown() || !isStartupComplete() || !prg->interfaceRecord) return;
    // Whichever way the change ends, the Web Browser item and button say where the browser is.
    const auto marks = qScopeGuard([this] { layout().updateCheckedMenuItems(); });

    // "Preview" and "Browser" show the browser on their page; a split view takes it off the page.
    // "Editor" leaves it there, out of sight, for View > Web Browser to come back to.
    if (features.browser) {
        if (index == MainTabPreview || index == MainTabBrowser) {
            features.browser->showInSheet(index);
            return;
        }
        if (index != MainTabEditor) features.browser->leaveSheet(true);
    }
    const bool wasBeside = WebBrowserPanelSPX->isVisible() && !WebBrowserPanelSPX->isFloating()
                           && dockWidgetArea(WebBrowserPanelSPX) == Qt::RightDockWidgetArea;
    if (index == MainTabVerticalSplit || index == MainTabHorizontalSplit) {
        const bool beside = index == MainTabVerticalSplit;
        if (beside && !wasBeside) rightDocksWidth = OpenDockablePanelSPX->width();
        addDockWidget(beside ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea, WebBrowserPanelSPX,
                      beside ? Qt::Horizontal : Qt::Vertical);
        WebBrowserPanelSPX->setFloating(false);
        prg->runtime.addCommand(u"-MaximizeWebBrowserPanelSPX", 0);
        WBShow(WBShowPreview | WBShowReportMode);
        // A shown dock takes its size.
        if (beside) {
            resizeDocks({WebBrowserPanelSPX}, {static_cast<int>(width() * VerticalSplitWidth)}, Qt::Horizontal);
        } else {
            const int results = ResultsPanel && ResultsPanel->isVisible() ? ResultsPanel->height() : 0;
            resizeDocks({WebBrowserPanelSPX}, {static_cast<int>((height() - results) * HorizontalSplitHeight)},
                        Qt::Vertical);
            restoreRightDocks(wasBeside);
        }
        if (activeEdit) activeEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (index == MainTabEditor) {
        // Leaving a split view takes its browser window away again.
        const Qt::DockWidgetArea area = dockWidgetArea(WebBrowserPanelSPX);
        const bool fromSplit = (previous == MainTabVerticalSplit && area == Qt::RightDockWidgetArea)
                               || (previous == MainTabHorizontalSplit && area == Qt::BottomDockWidgetArea);
        if (fromSplit && WebBrowserPanelSPX->isVisible() && !WebBrowserPanelSPX->isFloating()) {
            prg->interfaceRecord->flags40 &= ~interfaceclass::Flags40WebBrowser;
            WebBrowserPanelSPX->hide();
            restoreRightDocks(wasBeside);
        }
        if (activeEdit) activeEdit->setFocus(Qt::OtherFocusReason);
    }
}

void TQMVQEForm::restoreRightDocks(bool browserLeft)
{
    // The browser window's column goes with it: the docks beside the editors get their width back.
    if (browserLeft && rightDocksWidth > 0 && OpenDockablePanelSPX->isVisible() && !OpenDockablePanelSPX->isFloating())
        resizeDocks({OpenDockablePanelSPX}, {rightDocksWidth}, Qt::Horizontal);
}

bool TQMVQEForm::WBShow(unsigned int flags)
{
    if (isShuttingDown() || !prg->runtime.viewUpdatesReady || !prg->interfaceRecord) return false;
    if (WebBrowserPanelSPX->isVisible()) return false;
    if (features.browser) return features.browser->WBShow(flags);
    interfaceclass& settings = *prg->interfaceRecord;
    if (flags & WBShowPreview) settings.flags2 |= interfaceclass::Flags2PreviewMode;
    settings.flags40 |= interfaceclass::Flags40WebBrowser;
    WebBrowserPanelSPX->show();
    return true;
}
