#include "KyFormFeatureCommands.h"

#include "KyBrowserFeature.h"
#include "DashXStuff.h"
#include "KyControlHelpers.h"
#include "KyDialogLaunchers.h"
#include "KyHelpFeature.h"
#include "KyOptionsFeature.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>

namespace {

// Room left to the other panels of the browser's dock area.
constexpr int SqueezedPanel = 0;

}  // namespace

KyFormFeatureCommands::KyFormFeatureCommands(KyFormContext context) : KyLinksFeatureCommands(context), form(context) {}

void KyFormFeatureCommands::formStateStuff(unsigned int flags)
{
    if (flags & FormToFront) FormStateStuff(&form.frame.mainWindow(), FormStateAll);
}

void* KyFormFeatureCommands::foregroundWindow() const
{
    remembered = QApplication::activeWindow();
    return remembered.data();
}

void KyFormFeatureCommands::setForegroundWindow(void* window)
{
    // Only the window remembered, and only while it lives: a pointer from elsewhere may be gone.
    if (!window || window != remembered.data()) return;
    remembered->raise();
    remembered->activateWindow();
}

void KyFormFeatureCommands::optionsHTMLConfigurationEditorClick()
{
    if (form.features.options) form.features.options->OptionsHTMLConfigurationEditorClick();
}

void KyFormFeatureCommands::optionsOfflineModeClick()
{
    if (form.features.options) form.features.options->OptionsOfflineModeClick();
}

bool KyFormFeatureCommands::offlineMode() const
{
    return form.features.options && form.features.options->offlineMode();
}

void KyFormFeatureCommands::helpAboutClick(void* owner)
{
    if (form.features.help) form.features.help->showAbout(static_cast<QWidget*>(owner));
}

void KyFormFeatureCommands::optionsEditorOptionsClickWork(int page)
{
    if (!form.features.options) return;
    form.features.options->OptionsEditorOptionsClickWork(page == EditorOptionsFileTypesPage ? KyOptionsFeature::OpenFileTypesPage
                                                                                            : 0u);
}

void KyFormFeatureCommands::maximizeWebBrowserPanel()
{
    QMainWindow& window = form.frame.mainWindow();
    QDockWidget* panel = form.parts.WebBrowserPanelSPX;
    if (!panel || !panel->isVisible() || panel->isFloating()) return;
    const Qt::DockWidgetArea area = window.dockWidgetArea(panel);
    // Panels of a side area stand one above the other; those of the top or bottom side by side.
    const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    QList<QDockWidget*> docks{panel};
    QList<int> sizes{side ? window.height() : window.width()};
    for (QDockWidget* other : window.findChildren<QDockWidget*>()) {
        if (other == panel || !other->isVisible() || other->isFloating() || window.dockWidgetArea(other) != area) continue;
        docks.append(other);
        sizes.append(SqueezedPanel);
    }
    panel->raise();
    window.resizeDocks(docks, sizes, side ? Qt::Vertical : Qt::Horizontal);
}

void KyFormFeatureCommands::viewWebBrowserClick()
{
    if (form.features.browser) form.features.browser->WBClickWork(0);
}

void KyFormFeatureCommands::wbClickWork(unsigned int flags)
{
    if (form.features.browser) form.features.browser->WBClickWork(flags);
}

void KyFormFeatureCommands::deleteAssociationsFromRegistry()
{
    DashXStuff::deleteAssociationsFromRegistry(&form.frame.mainWindow(), false);
}
