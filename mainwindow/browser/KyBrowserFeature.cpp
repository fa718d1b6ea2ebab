// The browser control's life: creation on first need, showing and hiding, View > Web Browser, the
// mode's button hints, and the control's events.
#include "KyBrowserFeature.h"
#include "KyStatusBar.h"

#include "KyMessageBox.h"
#include "KyTaskDialogMBW.h"
#include "QXEBinding.h"
#include "interfaceclass.h"
#include "KyBrowserSettings.h"

#include "KyBrowserPanel.h"
#include "KyEditView.h"
#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyHelpPages.h"
#include "KyStatusBar.h"
#include "KyWindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace {

// The status bar's message panel.
constexpr int MainTextPanel = 3;
// A docked browser narrower or lower than this (96 DPI) shows no page one can use.
constexpr int UsableWidth = 320;
constexpr int UsableHeight = 200;
// The share of the window's width a browser placed beside the editors takes.
constexpr double BesideWidthShare = 0.45;

// Enter in the address box runs Go and is consumed.
class AddressKeyFilter : public QObject {
public:
    AddressKeyFilter(QObject* parent, std::function<void()> go) : QObject(parent), go(std::move(go)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                go();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> go;
};

}  // namespace

KyBrowserFeature::KyBrowserFeature(KyFormContext context) : context(context)
{
    static QElapsedTimer sinceStart;
    if (!sinceStart.isValid()) sinceStart.start();
    clock = [] { return static_cast<int64_t>(sinceStart.elapsed()); };
    applicationActive = [this] {
        return QApplication::applicationState() == Qt::ApplicationActive
               && QApplication::activeWindow() == &this->context.frame.mainWindow();
    };
    mapPath = [](const QString& path) {
        if (!QXEIsBound() || !QXEGetString5W) return QString();
        const std::u16string wide = path.toStdU16String();
        const char16_t* mapped = QXEGetString5W(QXEPathToUrl, wide.c_str());
        return mapped ? QString::fromStdU16String(mapped) : QString();
    };
    KySetHelpPageShower(
        [this](const std::u16string& address) { return showHelpPage(QString::fromStdU16String(address)); });
    browserPanel = std::make_unique<KyBrowserPanel>(context.parts.WebBrowserPanelSPX);
    QObject::connect(browserPanel->WBGoButton, &QPushButton::clicked, [this] { WBGoButtonClick(); });
    browserPanel->WBOpenCombo->installEventFilter(
        new AddressKeyFilter(browserPanel->WBOpenCombo, [this] { WBGoButtonClick(); }));
    QDockWidget* dock = context.parts.WebBrowserPanelSPX;
    QObject::connect(dock, &QDockWidget::visibilityChanged, listener.get(), [this, dock](bool visible) {
        if (visible || this->context.frame.shuttingDown() || !isShown()) return;
        // Floating or docking again hides the panel for a moment and shows it at once: only a
        // panel still hidden once those events are done was closed by the user.
        QTimer::singleShot(0, listener.get(), [this, dock] {
            if (this->context.frame.shuttingDown() || !isShown()) return;
            if (!dock->isHidden()) return;   // only tabbed away, or back on screen
            settings()->flags40 &= ~interfaceclass::Flags40WebBrowser;
            WBUpdateView(0);
        });
    });
}

KyBrowserFeature::~KyBrowserFeature()
{
    listener.reset();
    KySetHelpPageShower(nullptr);
    // The control goes before the panel that holds its widget.
    view.reset();
}

interfaceclass* KyBrowserFeature::settings() const
{
    return KyBrowserSettings::interfaceRecord();
}

bool KyBrowserFeature::isShown() const
{
    return settings() && (settings()->flags40 & interfaceclass::Flags40WebBrowser);
}

bool KyBrowserFeature::isPreviewMode() const
{
    return settings() && (settings()->flags2 & interfaceclass::Flags2PreviewMode);
}

void KyBrowserFeature::status(const char16_t* text, unsigned int flags)
{
    context.frame.setStatusBarText(text, flags);
}

void KyBrowserFeature::status(const QString& text, unsigned int flags)
{
    const std::u16string wide = text.toStdU16String();
    context.frame.setStatusBarText(wide.c_str(), flags);
}

void KyBrowserFeature::registerCommands(KyFormCommands& commands)
{
    formCommands = &commands;
    webBrowserItem = commands.find(u"ViewWebBrowser");
    browserButton = commands.find(u"ViewBrowserBtn");
    commands.handle(u"ViewWebBrowserClick", [this](QAction*) { WBClickWork(0); });
    commands.handle(u"WBBackBtnClick", [this](QAction*) { WBBackBtnClick(true); });
    commands.handle(u"WBForwardBtnClick", [this](QAction*) { WBForwardBtnClick(true); });
    commands.handle(u"WBStopButtonClick", [this](QAction*) {
        if (view) view->stop();
    });
    commands.handle(u"WBRefreshBtnClick", [this](QAction*) { WBRefreshBtnClick(); });
    commands.handle(u"ViewWBSourceBtnClick", [this](QAction*) {
        if (!this->context.frame.isStartupComplete()) return;
        fileinfoclass* source = this->context.features.file ? this->context.features.file->getFileInfoClassPtr(1) : nullptr;
        if (source) this->context.tabs.selectTab(nullptr, source, 0, nullptr);
    });
    registerOptions(commands);
    commands.afterLayOut([this] {
        browserPanel->fill(context.frame.mainWindow().findChild<QToolBar*>(QStringLiteral("WBToolbar"),
                                                                           Qt::FindDirectChildrenOnly));
    });
}

// ---- creation ----

bool KyBrowserFeature::UpdateView3()
{
    if (view) {
        WBUpdateForPreviewMode();
        return true;
    }
    status(LoadingText, KyStatusBar::Blue);
    QString reason;
    view = KyMakeWebView(browserPanel->WBMainPanel, reason);
    if (!view) {
        failedToCreate(reason);
        WBUpdateForPreviewMode();
        return false;
    }
    wbHasNavigated = false;
    wbCreateResultText = QStringLiteral("WebView2 create result: 0x0");
    browserPanel->WBUnavailableLabel->hide();
    browserPanel->WBMainPanel->layout()->addWidget(view->widget());
    view->widget()->show();
    connectView();
    view->setSilentMode(settings() && (settings()->flags5 & interfaceclass::Flags5SilentMode));
    view->setStatusBarShown(settings() && (settings()->flags5 & interfaceclass::Flags5BrowserStatusBar));
    for (const char16_t* name : {u"WBBackBtn", u"WBForwardBtn", u"WBStopBtn"})
        if (formCommands && formCommands->find(name)) formCommands->find(name)->setEnabled(false);
    loadHistory();
    fillAddressBox();
    if (!wbRefreshTimer) {
        wbRefreshTimer = new QTimer(&context.frame.mainWindow());
        wbRefreshTimer->setObjectName(QStringLiteral("wbRefreshTimer"));
        wbRefreshTimer->setInterval(RefreshIntervalMs);
        QObject::connect(wbRefreshTimer, &QTimer::timeout, [this] { WBTimerTimer(); });
    }
    wbRefreshTimer->start();
    WBAdjustStuff();
    WBUpdateForPreviewMode();
    return true;
}

void KyBrowserFeature::failedToCreate(const QString& reason)
{
    // The panel keeps its place and says why; the commands stay, so that a later try (another
    // display, the engine installed) can succeed.
    wbCreateResultText = QStringLiteral("WebView2 create result: ") + reason;
    browserPanel->WBUnavailableLabel->setText(QStringLiteral("The integrated web browser cannot run here: %1.").arg(reason));
    browserPanel->WBUnavailableLabel->show();
    status(CannotCreateText, KyStatusBar::Red);
}

void KyBrowserFeature::connectView()
{
    view->onNavigationStarting = [this] {
        if (QAction* stop = formCommands ? formCommands->find(u"WBStopBtn") : nullptr) stop->setEnabled(true);
    };
    view->onNavigationCompleted = [this](bool success) {
        if (QAction* stop = formCommands ? formCommands->find(u"WBStopBtn") : nullptr) stop->setEnabled(false);
        clearLoadingNotice();
        if (!success) return;
        QPointer<QWidget> focused = QApplication::focusWidget();
        WBDocumentComplete(DocCompleteNavigated);
        if (focused) focused->setFocus(Qt::OtherFocusReason);
        if (firstNavigationPending) {
            firstNavigationPending = false;
            // Shown by a click before the control existed: shown for good once its page is in.
            QTimer::singleShot(0, &context.frame.mainWindow(), [this] { WBClickWork(ClickShow); });
        }
    };
    view->onTitleChanged = [this](const QString& title) { EdgeBrowserDocumentTitleChanged(title); };
    view->onHistoryChanged = [this] {
        if (isPreviewMode() || !view || !formCommands) return;
        if (QAction* back = formCommands->find(u"WBBackBtn")) back->setEnabled(view->canGoBack());
        if (QAction* forward = formCommands->find(u"WBForwardBtn")) forward->setEnabled(view->canGoForward());
    };
    view->onNewWindowRequested = [this] { return EdgeBrowser1NewWindowRequested(); };
}

void KyBrowserFeature::clearLoadingNotice()
{
    // The page is in: the loading notice goes, unless another message took its place since.
    auto* bar = context.frame.mainWindow().findChild<KyStatusBar*>();
    if (!bar || !bar->panelText(MainTextPanel).contains(QString::fromStdU16String(LoadingText))) return;
    // Blue lets the clear through the hold of the notice's own colour.
    status(u"", KyStatusBar::Clear | KyStatusBar::Blue);
}

void KyBrowserFeature::waitForBrowser(int timeoutMs)
{
    if (view) view->waitIdle(timeoutMs);
}

// ---- showing and hiding ----

void KyBrowserFeature::WBUpdateView(unsigned int flags)
{
    interfaceclass* s = settings();
    if (!s) return;
    QDockWidget* dock = context.parts.WebBrowserPanelSPX;
    // The panel is a dock of the window (beside, below or floating), never a page of the main tabs,
    // so nothing holds back its creation at start-up.
    if (s->flags40 & interfaceclass::Flags40WebBrowser) {
        // Without a control the panel still shows, saying why, and the editor goes on.
        const bool made = UpdateView3();
        if (made && !shownOnce) {
            shownOnce = true;
            KyBrowserSettings::queueCommand(u"-PAUSE", 0);
            KyBrowserSettings::queueCommand(u"-PAUSE", 0);
            KyBrowserSettings::queueCommand(u"-IFACETIPFLAGINTEGRATEDBROWSER", 0);
        }
        const bool wasHidden = dock->isHidden();
        if (wasHidden) {
            dock->show();
            if (!placedOnce) placeFirstShown();
            context.frame.updateView2(0x100);
        }
        if (made && !(flags & ViewNoFirstNavigation) && ((wasHidden && isPreviewMode()) || !wbHasNavigated)) {
            wbHasNavigated = true;
            WBNavigate(QString(), NavByMode);
        }
    }
    if (!(s->flags40 & interfaceclass::Flags40WebBrowser)) {
        // Off, the panel waits among the window's docks: a sheet holds only a shown browser.
        leaveSheet(false);
        if (!dock->isHidden()) {
            waitForBrowser(1000);
            dock->hide();
            KyEditView* edit = context.parts.activeEdit;
            if (edit && edit->isVisible()) edit->setFocus(Qt::OtherFocusReason);
        }
        QTabBar* mainTabs = context.parts.MainTabControl;
        QTabWidget* pages = context.parts.MainPageControl;
        if (mainTabs && pages
            && (mainTabs->currentIndex() >= KyFormTabs::MainTabVerticalSplit
                || pages->currentIndex() == KyFormTabs::MainTabPreview
                || pages->currentIndex() == KyFormTabs::MainTabBrowser))
            mainTabs->setCurrentIndex(KyFormTabs::MainTabEditor);
    }
    if (s->flags4 & interfaceclass::Flags4HideSourceTab)
        WBViewSourceAux(SourceIfNotCurrent | SourceExistingOnly | SourceNoActivate);
    UpdateWBMenuItems();
    WBAdjustStuff();
}

void KyBrowserFeature::placeFirstShown()
{
    QMainWindow& window = context.frame.mainWindow();
    QDockWidget* dock = context.parts.WebBrowserPanelSPX;
    if (!window.isVisible()) return;
    placedOnce = true;
    if (dock->isFloating()) return;
    // The sizes the layout gives now, not on its next event.
    window.layout()->activate();
    if (dock->width() >= KyDPI::scale(&window, UsableWidth) && dock->height() >= KyDPI::scale(&window, UsableHeight))
        return;
    // A new profile keeps the panel's first slot (beside the message window, a few lines high): the
    // page goes beside the editors instead, as wide as a page wants.
    window.addDockWidget(Qt::RightDockWidgetArea, dock, Qt::Horizontal);
    window.resizeDocks({dock}, {static_cast<int>(window.width() * BesideWidthShare)}, Qt::Horizontal);
}

void KyBrowserFeature::WBClickWork(unsigned int flags)
{
    if (!context.frame.isStartupComplete() || !settings()) return;
    // On a sheet of the main pages the browser stays there: the command goes to it or back to the
    // editors, as the tab row does.
    if (!(flags & ClickShow) && isShown() && isWBDockedInTab()) {
        switchSheetAndEditors();
        return;
    }
    if (!view && !(context.parts.formFlags & 0x1000)) {
        context.parts.formFlags |= 0x1000;
        firstNavigationPending = true;
    }
    if (context.frame.shuttingDown() || !KyBrowserSettings::viewUpdatesReady()) return;
    if (flags & ClickShow)
        settings()->flags40 |= interfaceclass::Flags40WebBrowser;
    else
        settings()->flags40 ^= interfaceclass::Flags40WebBrowser;
    WBUpdateView(0);
}

void KyBrowserFeature::WBUpdateForPreviewMode()
{
    if (!formCommands) return;
    QAction* back = formCommands->find(u"WBBackBtn");
    QAction* forward = formCommands->find(u"WBForwardBtn");
    if (!back || !forward) return;
    if (isPreviewMode()) {
        back->setToolTip(QStringLiteral("Preview Previous Document"));
        forward->setToolTip(QStringLiteral("Preview Next Document"));
        back->setEnabled(true);
        forward->setEnabled(true);
    } else {
        back->setToolTip(QStringLiteral("Back"));
        forward->setToolTip(QStringLiteral("Forward"));
        back->setEnabled(view && view->canGoBack());
        forward->setEnabled(view && view->canGoForward());
    }
}

void KyBrowserFeature::WBAdjustStuff()
{
    if (!context.parts.WebBrowserPanelSPX->isVisible()) return;
    browserPanel->WBOpenCombo->setMinimumHeight(browserPanel->WBGoButton->sizeHint().height());
}

KyWebView::NewWindow KyBrowserFeature::EdgeBrowser1NewWindowRequested()
{
    const int answer = KyTaskDialogMBW(
        &context.frame.mainWindow(),
        u"Select 'Yes' to open the new window in the integrated web browser.\n\nSelect 'No' to open a new "
        u"pop-up window.\n\nSelect 'Cancel' to cancel and not open a new window.",
        u"Quillmark: How To Open the New Window?", MB_ICONQUESTION | MB_YESNOCANCEL | MB_SETFOREGROUND,
        u"The browser is trying to open a new window.");
    return KyBrowserRules::newWindowChoice(answer);
}

void KyBrowserFeature::EdgeBrowserDocumentTitleChanged(const QString& title)
{
    if (context.frame.shuttingDown() || !isShown()) return;
    context.parts.WebBrowserPanelSPX->setWindowTitle(KyBrowserRules::panelCaption(title, view ? view->location() : QUrl()));
}

fileinfoclass* KyBrowserFeature::previewedDocument() const
{
    return static_cast<fileinfoclass*>(browserPanel->WBMainPanel->property("Tag").value<void*>());
}
