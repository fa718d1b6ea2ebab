// The browser panel's own commands: whether the browser is offered at all, the Options menu
// (modes, automatic refresh and validation, path mapping, quick docking, silent mode, status bars,
// history, help), showing, hiding and the queries other parts of the window use.
#include "KyBrowserFeature.h"
#include "KyStatusBar.h"

#include "KyMessageBox.h"
#include "KyRegistryExW.h"
#include "KyTaskDialogMBW.h"
#include "QXEBinding.h"
#include "StringArrayStore.h"
#include "interfaceclass.h"
#include "KyBrowserSettings.h"

#include "KyBrowserPanel.h"
#include "KyDialogLaunchers.h"
#include "KyFormCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QLayout>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

namespace {

constexpr int SavedHistoryEntries = 30;
constexpr unsigned int StringArrayStoreAppend = 0x20;   // addStringEx2: at the end
constexpr double QuickDockWidthShare = 0.45;
constexpr double QuickDockHeightShare = 0.5;

void check(KyFormCommands* commands, const char16_t* name, bool on)
{
    if (QAction* action = commands ? commands->find(name) : nullptr) {
        action->setCheckable(true);
        action->setChecked(on);
    }
}

}  // namespace

void KyBrowserFeature::applicationActivated(bool active)
{
    QDockWidget* dock = context.parts.WebBrowserPanelSPX;
    if (!dock) return;
    if (active) {
        if (hiddenWhileInactive) dock->show();
        hiddenWhileInactive = false;
        return;
    }
    if (!settings() || !(settings()->flags3 & interfaceclass::Flags3BrowserHidesInactive)) return;
    if (!dock->isFloating() || !dock->isVisible()) return;
    hiddenWhileInactive = true;
    dock->hide();
}

void KyBrowserFeature::registerOptions(KyFormCommands& commands)
{
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &context.frame.mainWindow(),
                     [this](Qt::ApplicationState state) { applicationActivated(state == Qt::ApplicationActive); });
    auto toggle = [this](uint32_t interfaceclass::*word, uint32_t bit, bool relayout) {
        return [this, word, bit, relayout](QAction*) {
            if (!settings()) return;
            settings()->*word ^= bit;
            if (relayout) context.frame.updateView2(0x100);
        };
    };
    commands.handlePopup(u"WBOptionsPopup", [this](QMenu* menu) { checkOptions(menu); });
    // On the Browser or Preview sheet the mode is the sheet's: the other mode is the other tab.
    commands.handle(u"WBOptionsPreviewClick", [this](QAction*) {
        if (!context.frame.isStartupComplete() || !settings()) return;
        if (isOnSheet(KyFormTabs::MainTabBrowser)) {
            context.parts.MainTabControl->setCurrentIndex(KyFormTabs::MainTabPreview);
            return;
        }
        settings()->flags2 |= interfaceclass::Flags2PreviewMode;
        WBUpdateForPreviewMode();
        WBNavigate(QString(), NavPreview);
    });
    commands.handle(u"WBOptionsBrowseClick", [this](QAction*) {
        if (!context.frame.isStartupComplete() || !settings()) return;
        if (isOnSheet(KyFormTabs::MainTabPreview)) {
            context.parts.MainTabControl->setCurrentIndex(KyFormTabs::MainTabBrowser);
            return;
        }
        settings()->flags2 &= ~interfaceclass::Flags2PreviewMode;
        WBUpdateForPreviewMode();
    });
    commands.handle(u"WBOptionsAutoRefreshClick",
                    toggle(&interfaceclass::flags2, interfaceclass::Flags2AutoRefresh, false));
    commands.handle(u"WBOptionsAutoValidateClick",
                    toggle(&interfaceclass::flags2, interfaceclass::Flags2AutoValidate, false));
    commands.handle(u"WBOptionsHideWhenInactiveClick",
                    toggle(&interfaceclass::flags3, interfaceclass::Flags3BrowserHidesInactive, true));
    commands.handle(u"WBOptionsUndockedStatusBarClick", [this](QAction*) {
        if (!settings()) return;
        settings()->flags3 ^= interfaceclass::Flags3UndockedStatusBar;
        browserPanel->WBStatusBar->setVisible(context.parts.WebBrowserPanelSPX->isFloating()
                                              && (settings()->flags3 & interfaceclass::Flags3UndockedStatusBar));
        context.frame.updateView2(0x100);
    });
    commands.handle(u"WBOptionsSilentModeClick", [this](QAction*) {
        if (!settings()) return;
        settings()->flags5 ^= interfaceclass::Flags5SilentMode;
        if (view) view->setSilentMode(settings()->flags5 & interfaceclass::Flags5SilentMode);
    });
    commands.handle(u"WBOptionsStatusBarClick", [this](QAction*) {
        if (!settings()) return;
        settings()->flags5 ^= interfaceclass::Flags5BrowserStatusBar;
        if (view) view->setStatusBarShown(settings()->flags5 & interfaceclass::Flags5BrowserStatusBar);
    });
    // Neither has a page command of its own here; the items stay hidden.
    commands.handle(u"WBOptionsFindClick", [](QAction*) {});
    commands.handle(u"WBOptionsPrintClick", [](QAction*) {});
    commands.handle(u"WBOptionsClearHistoryClick", [this](QAction*) { WBOptionsClearHistoryClick(); });
    commands.handle(u"WBHelpBtnClick", [this](QAction*) {
        if (QXEIsBound() && QXEDisplayHelpW)
            QXEDisplayHelpW(static_cast<QXEOwner>(context.frame.mainWindow().winId()), QXEHelpTopic,
                            u"integrated_web_browser.htm", 0);
    });
    commands.handle(u"WBOptionsQuickHelpClick", [this](QAction*) {
        KyTDInfo info;
        info.ownerWindow = context.parts.WebBrowserPanelSPX;
        KyTaskDialogMBW(
            context.parts.WebBrowserPanelSPX,
            u"Browse Mode: When in browse mode, you can use the integrated web browser as a normal browser, and the "
            u"HTML source (from the DOM) is shown in a \"WB Source\" tab in the editor. This lets you easily validate "
            u"HTML as you browse the web and is great for checking the HTML output of dynamic pages made with "
            u"languages like ASP and PHP.\n\n"
            u"Preview Mode: When in preview mode, the browser will change to show the currently selected document "
            u"being edited. This allows you see how your documents look in a browser while you work on them.\n\n"
            u"Auto Refresh in Preview Mode: Check this option to automatically refresh the browser view every few "
            u"seconds when in preview mode. This allows you to see the effect of your changes as you edit the source "
            u"document in the editor. The web browser must be in preview mode for this option to have an effect.\n\n"
            u"Auto Validate in Browse Mode: Check this option to automatically validate the page source as you "
            u"browse the web in the integrated web browser. The web browser must be in browse mode for this option "
            u"to have an effect.",
            u"Quillmark: Web Browser Quick Help", MB_ICONINFORMATION, u"Web Browser Quick Help", &info);
    });
    // Path mapping.
    commands.handlePopup(u"WBOptionsPathMappingSubmenuPopup", [this](QMenu*) {
        const uint32_t word = settings() ? settings()->flags5 : 0;
        check(formCommands, u"WBOptionsPathMappingEnable", word & interfaceclass::Flags5PathMapping);
        check(formCommands, u"WBOptionsPathMappingInternalLinks", !(word & interfaceclass::Flags5MapNavigatedUrl));
        check(formCommands, u"WBOptionsPathMappingNavUrl", word & interfaceclass::Flags5MapNavigatedUrl);
    });
    commands.handle(u"WBOptionsPathMappingEnableClick", [this](QAction*) {
        if (!settings()) return;
        settings()->flags5 ^= interfaceclass::Flags5PathMapping;
        WBRefreshBtnClick();
    });
    auto mapping = [this](bool navigatedOnly) {
        return [this, navigatedOnly](QAction*) {
            if (!settings()) return;
            if (navigatedOnly)
                settings()->flags5 |= interfaceclass::Flags5MapNavigatedUrl;
            else
                settings()->flags5 &= ~interfaceclass::Flags5MapNavigatedUrl;
            if (settings()->flags5 & interfaceclass::Flags5PathMapping) WBRefreshBtnClick();
        };
    };
    commands.handle(u"WBOptionsPathMappingInternalLinksClick", mapping(false));
    commands.handle(u"WBOptionsPathMappingNavUrlClick", mapping(true));
    commands.handle(u"WBOptionsPathMappingOptionsClick", [this](QAction*) {
        if (context.frame.isStartupComplete())
            KyDialogLaunchers::ShowValidatorOptions(&context.frame.mainWindow(), QXEOptionsPathMappingPage);
    });
    // Quick docking.
    commands.handlePopup(u"WBOptionsQuickDockSubmenuPopup", [this](QMenu*) {
        QDockWidget* dock = context.parts.WebBrowserPanelSPX;
        const bool floating = dock->isFloating();
        const Qt::DockWidgetArea area = context.frame.mainWindow().dockWidgetArea(dock);
        const bool inTab = isWBDockedInTab();
        check(formCommands, u"WBOptionsQuickDockBottom", !floating && area == Qt::BottomDockWidgetArea);
        check(formCommands, u"WBOptionsQuickDockLeft", !floating && area == Qt::LeftDockWidgetArea);
        check(formCommands, u"WBOptionsQuickDockRight", !floating && area == Qt::RightDockWidgetArea);
        check(formCommands, u"WBOptionsQuickDockTab", inTab);
        check(formCommands, u"WBOptionsQuickDockUndock", floating);
    });
    commands.handle(u"WBOptionsQuickDockBottomClick", [this](QAction*) { quickDock(Qt::BottomDockWidgetArea); });
    commands.handle(u"WBOptionsQuickDockLeftClick", [this](QAction*) { quickDock(Qt::LeftDockWidgetArea); });
    commands.handle(u"WBOptionsQuickDockRightClick", [this](QAction*) { quickDock(Qt::RightDockWidgetArea); });
    // "Tab" shows the panel on the main tab row's page of the mode ("Preview" or "Browser").
    commands.handle(u"WBOptionsQuickDockTabClick", [this](QAction*) {
        if (QTabBar* tabs = context.parts.MainTabControl)
            tabs->setCurrentIndex(isPreviewMode() ? KyFormTabs::MainTabPreview : KyFormTabs::MainTabBrowser);
    });
    commands.handle(u"WBOptionsQuickDockUndockClick", [this](QAction*) {
        leaveSheet(true);
        bringEditorsBack();
        context.parts.WebBrowserPanelSPX->setFloating(true);
        browserPanel->WBStatusBar->setVisible(settings()
                                              && (settings()->flags3 & interfaceclass::Flags3UndockedStatusBar));
    });
    commands.handle(u"ViewOtherWBControlsClick", [this](QAction*) {
        if (!settings()) return;
        settings()->flags5 ^= interfaceclass::Flags5BrowserControls;
        WBUpdateView_Enabled(true);
    });
}

void KyBrowserFeature::checkOptions(QMenu*)
{
    const interfaceclass* s = settings();
    if (!s) return;
    check(formCommands, u"WBOptionsPreview", s->flags2 & interfaceclass::Flags2PreviewMode);
    check(formCommands, u"WBOptionsBrowse", !(s->flags2 & interfaceclass::Flags2PreviewMode));
    check(formCommands, u"WBOptionsAutoRefresh", s->flags2 & interfaceclass::Flags2AutoRefresh);
    check(formCommands, u"WBOptionsAutoValidate", s->flags2 & interfaceclass::Flags2AutoValidate);
    check(formCommands, u"WBOptionsHideWhenInactive", s->flags3 & interfaceclass::Flags3BrowserHidesInactive);
    check(formCommands, u"WBOptionsUndockedStatusBar", s->flags3 & interfaceclass::Flags3UndockedStatusBar);
    check(formCommands, u"WBOptionsStatusBar", s->flags5 & interfaceclass::Flags5BrowserStatusBar);
    check(formCommands, u"WBOptionsSilentMode", s->flags5 & interfaceclass::Flags5SilentMode);
}

void KyBrowserFeature::bringEditorsBack()
{
    // The panel left the Preview or Browser sheet: the editors' page comes back, a split view stays.
    QTabBar* tabs = context.parts.MainTabControl;
    if (tabs && (tabs->currentIndex() == KyFormTabs::MainTabPreview || tabs->currentIndex() == KyFormTabs::MainTabBrowser))
        tabs->setCurrentIndex(KyFormTabs::MainTabEditor);
}

void KyBrowserFeature::quickDock(Qt::DockWidgetArea area)
{
    QMainWindow& window = context.frame.mainWindow();
    QDockWidget* dock = context.parts.WebBrowserPanelSPX;
    const Qt::Orientation orientation = area == Qt::BottomDockWidgetArea ? Qt::Vertical : Qt::Horizontal;
    leaveSheet(true);
    bringEditorsBack();
    dock->setFloating(false);
    window.addDockWidget(area, dock, orientation);
    browserPanel->WBStatusBar->hide();
    int size = static_cast<int>(window.width() * QuickDockWidthShare);
    if (area == Qt::BottomDockWidgetArea) {
        const QWidget* results = context.parts.ResultsPanel;
        size = static_cast<int>((window.height() - (results && results->isVisible() ? results->height() : 0))
                                * QuickDockHeightShare);
    }
    if (dock->isVisible()) window.resizeDocks({dock}, {size}, orientation);
    KyBrowserSettings::queueCommand(u"-MaximizeWebBrowserPanelSPX", 0);
}

// ---- offering the browser ----

void KyBrowserFeature::WBUpdateView_Enabled(bool force)
{
    interfaceclass* s = settings();
    if (!s) return;
    const bool bit = (s->flags5 & interfaceclass::Flags5BrowserControls) != 0;
    if (!force && webBrowserItem && webBrowserItem->isEnabled() == bit) return;
    if (!bit && isShown() && view) {
        s->flags5 |= interfaceclass::Flags5BrowserControls;
        if (force) status(u"Web browser currently being used; browser controls enabled.", KyStatusBar::Blue);
        return;
    }
    if (webBrowserItem) {
        webBrowserItem->setEnabled(bit);
        webBrowserItem->setVisible(bit);
    }
    if (browserButton) browserButton->setVisible(bit);
    if (context.parts.MainTabControl) context.parts.MainTabControl->setVisible(bit);
}

bool KyBrowserFeature::WBShow(unsigned int flags)
{
    if (context.frame.shuttingDown() || !KyBrowserSettings::viewUpdatesReady() || !settings() || isShown()) return false;
    if (flags & 0x1) settings()->flags2 |= interfaceclass::Flags2PreviewMode;
    settings()->flags40 |= interfaceclass::Flags40WebBrowser;
    WBUpdateView(0);
    if ((flags & 0x2) && view)
        status(isPreviewMode() ? u"The browser is in preview mode; change to browse mode to browse the Internet while "
                                 u"checking the source."
                               : u"The browser is in browse mode; change to preview mode to preview the current document.",
               KyStatusBar::Blue);
    return true;
}

bool KyBrowserFeature::isWBVisible() const
{
    QDockWidget* dock = context.parts.WebBrowserPanelSPX;
    // On a sheet it shows only while its sheet is the current page.
    return isShown() && (isWBDockedInTab() ? dock->isVisible() : !dock->isHidden());
}

bool KyBrowserFeature::isWBDockedInTab() const
{
    QTabWidget* pages = context.parts.MainPageControl;
    QWidget* holder = context.parts.WebBrowserPanelSPX->parentWidget();
    return pages && holder && pages->indexOf(holder) >= 0;
}

bool KyBrowserFeature::isOnSheet(int sheet) const
{
    QTabWidget* pages = context.parts.MainPageControl;
    return isShown() && pages && context.parts.MainTabControl && pages->widget(sheet)
           && context.parts.WebBrowserPanelSPX->parentWidget() == pages->widget(sheet);
}

void KyBrowserFeature::switchSheetAndEditors()
{
    QTabBar* tabs = context.parts.MainTabControl;
    QTabWidget* pages = context.parts.MainPageControl;
    if (!tabs || !pages) return;
    const int page = pages->currentIndex();
    if (page == KyFormTabs::MainTabPreview || page == KyFormTabs::MainTabBrowser) {
        // A split view keeps its tab.
        if (tabs->currentIndex() < KyFormTabs::MainTabVerticalSplit) tabs->setCurrentIndex(KyFormTabs::MainTabEditor);
        return;
    }
    tabs->setCurrentIndex(isPreviewMode() ? KyFormTabs::MainTabPreview : KyFormTabs::MainTabBrowser);
}

void KyBrowserFeature::showInSheet(int sheet)
{
    interfaceclass* s = settings();
    QTabWidget* pages = context.parts.MainPageControl;
    QWidget* page = pages ? pages->widget(sheet) : nullptr;
    if (!s || !page || context.frame.shuttingDown() || !KyBrowserSettings::viewUpdatesReady()) return;
    QMainWindow& window = context.frame.mainWindow();
    QDockWidget* dock = context.parts.WebBrowserPanelSPX;
    if (dock->parentWidget() != page) {
        if (QWidget* other = dock->parentWidget(); isWBDockedInTab()) {
            other->layout()->removeWidget(dock);
        } else {
            if (!dock->isFloating() && window.dockWidgetArea(dock) != Qt::NoDockWidgetArea)
                homeArea = window.dockWidgetArea(dock);
            homeFeatures = dock->features();
            dock->setFloating(false);
            window.removeDockWidget(dock);
            // A page of the window has no title bar to drag, float or close the panel by.
            dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
            dock->setTitleBarWidget(new QWidget(dock));
        }
        page->layout()->addWidget(dock);
    }
    const bool preview = sheet == KyFormTabs::MainTabPreview;
    if (preview)
        s->flags2 |= interfaceclass::Flags2PreviewMode;
    else
        s->flags2 &= ~interfaceclass::Flags2PreviewMode;
    WBUpdateForPreviewMode();
    const bool navigated = wbHasNavigated && view;
    s->flags40 |= interfaceclass::Flags40WebBrowser;
    dock->show();
    WBUpdateView(0);
    // A browser already in use: the preview follows the current document; browsing keeps its page.
    if (navigated && preview) WBNavigate(QString(), NavPreview);
}

void KyBrowserFeature::leaveSheet(bool keepShown)
{
    if (!isWBDockedInTab()) return;
    QMainWindow& window = context.frame.mainWindow();
    QDockWidget* dock = context.parts.WebBrowserPanelSPX;
    dock->parentWidget()->layout()->removeWidget(dock);
    QWidget* titleBar = dock->titleBarWidget();
    dock->setTitleBarWidget(nullptr);
    delete titleBar;
    dock->setFeatures(homeFeatures);
    window.addDockWidget(homeArea, dock);
    if (keepShown && isShown()) {
        dock->show();
        if (homeArea == Qt::LeftDockWidgetArea || homeArea == Qt::RightDockWidgetArea)
            window.resizeDocks({dock}, {static_cast<int>(window.width() * QuickDockWidthShare)}, Qt::Horizontal);
    } else {
        if (settings()) settings()->flags40 &= ~interfaceclass::Flags40WebBrowser;
        dock->hide();
    }
    UpdateWBMenuItems();
}

void KyBrowserFeature::UpdateWBMenuItems()
{
    const bool visible = isWBVisible();
    for (QAction* action : {webBrowserItem.data(), browserButton.data()}) {
        if (!action) continue;
        action->setCheckable(true);
        action->setChecked(visible);
    }
}

// ---- address history ----

void KyBrowserFeature::loadHistory()
{
    StringArrayStore stored;
    KyRegistryExW registry;
    stored.readFromRegistry(&registry, HKEY_CURRENT_USER, HistoryKey, -2, 0);
    addressHistory.clear();
    for (size_t i = 0; i < stored.getCount(); ++i)
        if (const StrStore* entry = stored.getStrStorePtr(static_cast<long long>(i)))
            addressHistory.append(QString::fromStdU16String(entry->c_str()));
    if (addressHistory.isEmpty()) addressHistory.append(QString::fromStdU16String(HomePage));
}

void KyBrowserFeature::saveHistory()
{
    StringArrayStore stored;
    for (int i = 0; i < addressHistory.size() && i < SavedHistoryEntries; ++i) {
        const std::u16string text = addressHistory.at(i).toStdU16String();
        long long at = -1;
        stored.addStringEx2(text.c_str(), 1, &at, StringArrayStoreAppend);
    }
    KyRegistryExW registry;
    stored.writeToRegistry(&registry, HKEY_CURRENT_USER, HistoryKey, -2, 0);
}

void KyBrowserFeature::WBOptionsClearHistoryClick()
{
    addressHistory.clear();
    saveHistory();
    browserPanel->WBOpenCombo->clear();
    status(u"Cleared integrated web browser history.", KyStatusBar::Green);
}
