#include "KyBatchWizardLink.h"
#include "KyClipboardClassifier.h"
#include "KyWindowMessageSettings.h"
#include "StrStoreEx.h"
#include "StringArrayStore.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "volatileclass.h"

#include "KyResultsViews.h"
#include "KyServices.h"
#include "KyWindowHelpers.h"
#include "fileinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyFileFeature.h"
#include "KyResultsFeature.h"
#include "KyWindowMessages.h"
#include "TResultsWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QWindow>

#include <memory>

namespace {

// The request's validation field: always 2, plus 1 to validate.
constexpr int ClipboardValidationField = 0x2;
constexpr int ClipboardValidate = 0x1;
constexpr int KindHTML = 1;

}  // namespace

KyWindowMessages::KyWindowMessages(const KyFormContext& context) : context(context), window(&context.frame.mainWindow())
{
    moveSettled.setSingleShot(true);
    moveSettled.setInterval(MoveSettleMs);
    QObject::connect(&moveSettled, &QTimer::timeout, this, [this] { saveFormPosition(); });
    // Activation of the application as a whole (a window of another program gave way to one of ours).
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) OnActivateApp();
    });
    qApp->installEventFilter(this);
    updateChain();
}

KyWindowMessages::~KyWindowMessages()
{
    removeFromChain();
    if (qApp) qApp->removeEventFilter(this);
}

// ---- deferred steps ----

void KyWindowMessages::postMessage(WindowMessage message)
{
    QMetaObject::invokeMethod(
        this, [this, message] { WndProc(message); }, Qt::QueuedConnection);
}

void KyWindowMessages::WndProc(WindowMessage message)
{
    if (context.frame.shuttingDown() || !browserNavigate) return;
    switch (message) {
    case WindowMessage::BrowserBack: browserNavigate(-1); break;
    case WindowMessage::BrowserForward: browserNavigate(1); break;
    }
}

// ---- events ----

bool KyWindowMessages::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The press reaches the filter once for its window and once for each widget it climbs to;
        // the widgets' turns decide, and a press that acts goes no further.
        if (!watched->isWidgetType()) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::BackButton && mouse->button() != Qt::ForwardButton) return false;
        return AppMessage(mouse);
    }
    case QEvent::Show:
        if (watched == window) FormShow();
        return false;
    case QEvent::Resize:
        if (watched != window) return false;
        FormResize();
        moveSettled.start();
        return false;
    case QEvent::Move:
        if (watched == window) moveSettled.start();
        return false;
    case QEvent::WindowActivate:
        if (watched == window) FormActivate();
        return false;
    case QEvent::StatusTip:
        // The window's status bar shows hints its own way.
        if (watched != window) return false;
        OnHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    default: return false;
    }
}

bool KyWindowMessages::isReady() const
{
    return context.frame.isStartupComplete();
}

bool KyWindowMessages::inEditingArea() const
{
    QWidget* editors = context.parts.MainPageControl ? context.parts.MainPageControl->widget(0) : nullptr;
    QWidget* results = context.parts.resultsWindow ? context.parts.resultsWindow->views.pageControl : nullptr;
    return ContainsFocus(editors) || ContainsFocus(results);
}

bool KyWindowMessages::AppMessage(QMouseEvent* event)
{
    if (context.frame.shuttingDown()) return false;
    const bool first = event->button() == Qt::BackButton;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    if (inEditingArea()) {
        if (ctrl) {
            if (isReady()) stepTab(first ? -1 : 1);
        } else if (first) {
            if (isReady()) context.features.results->ViewNextMessageAux(static_cast<QObject*>(nullptr), 0x1);
        } else {
            context.features.results->ViewPreviousMessageClick(nullptr);
        }
        return true;
    }
    if (first && shellTreeGoUp) {
        for (QDockWidget* shell : {context.parts.Shell1DockablePanelSPX, context.parts.Shell2DockablePanelSPX})
            if (shell && ContainsFocus(shell) && shellTreeGoUp(shell)) return true;
    }
    return postBrowserStep(first ? WindowMessage::BrowserBack : WindowMessage::BrowserForward);
}

bool KyWindowMessages::postBrowserStep(WindowMessage message)
{
    if (!browserNavigate || !(KyWindowMessageSettings::interfaceFlags40() & interfaceclass::Flags40WebBrowser))
        return false;
    // After the press has been dispatched.
    postMessage(message);
    return true;
}

void KyWindowMessages::stepTab(int step)
{
    QTabBar* tabs = context.tabs.getCurrentTabControl();  // reports a missing row itself
    if (!tabs || tabs->count() == 0) return;
    const int current = tabs->currentIndex();
    int index;
    if (step < 0)
        index = current <= 0 ? tabs->count() - 1 : current - 1;
    else
        index = current + 1 < tabs->count() ? current + 1 : 0;
    context.tabs.selectTabWithIndex(tabs, index, KyFormTabs::SelectPageOnlyWhenSelected, nullptr);
}

void KyWindowMessages::OnHint(const QString& hint)
{
    if (context.frame.shuttingDown()) return;
    const std::u16string text(reinterpret_cast<const char16_t*>(hint.utf16()), static_cast<size_t>(hint.size()));
    lastHintText.setString(text.c_str());
    if (KyBatchWizardLink* wizard = KyGetBatchWizardLink())
        wizard->updateStatusBar2(text.c_str(), KyBatchWizardLink::StatusHint);
    // The browser's own status bar comes with the integrated browser.
    context.frame.setStatusBarText(text.c_str(), 0);
}

void KyWindowMessages::OnActivateApp()
{
    if (context.frame.shuttingDown()) return;
    KyWindowMessageSettings::updateInserters(volatileclass::InsertersShow);
    if (QApplication::activeWindow() == window) queueFileTimeCheck();
}

void KyWindowMessages::FormActivate()
{
    if (context.frame.shuttingDown()) return;
    KyWindowMessageSettings::updateInserters(volatileclass::InsertersShow);
    queueFileTimeCheck();
}

void KyWindowMessages::queueFileTimeCheck()
{
    // Before the window is ready its documents are being opened now, and documents without a file
    // on disk have no time to compare: then there is nothing to check.
    if (!isReady()) return;
    PointerArrayManagerT<fileinfoclass>& documents = context.frame.openDocuments();
    bool onDisk = false;
    for (size_t i = 0; i < documents.size() && !onDisk; ++i)
        onDisk = documents.at(i) && documents.at(i)->localFile;
    if (onDisk) KyWindowMessageSettings::queueCommand(u"-CheckForFileTimeChange", StringArrayStore::AddRemoveEqual);
}

void KyWindowMessages::FormShow()
{
    if (context.frame.shuttingDown()) return;
    if (!shownOnce) {
        shownOnce = true;
        watchScreen();
        update_DPI();
        if (context.parts.MainTabControl) context.parts.MainTabControl->setCurrentIndex(0);
    }
    TResultsWindow* results = context.parts.resultsWindow;
    if (!results) return;
    KyResultsViews& views = results->views;
    views.setActiveSheet(KyResultsViews::MainSheet);
    QWidget* sheet = views.sheets[KyResultsViews::MainSheet];
    // The prompt covers the list, which stays where a result shows it.
    if (QWidget* prompt = views.messagesPanel; prompt && sheet) {
        prompt->setParent(sheet);
        if (prompt->property("text").toString().isEmpty())
            prompt->setProperty("text", QString::fromUtf16(volatileclass::getString2(1)));
        prompt->setGeometry(sheet->rect());
        prompt->raise();
        prompt->show();
    }
}

void KyWindowMessages::FormResize()
{
    if (context.frame.shuttingDown()) return;
    if (context.features.results) context.features.results->updateResultsView(-1, 1);
    QDockWidget* panel = context.parts.MessagePanelSPX;
    QMainWindow& main = context.frame.mainWindow();
    if (!panel || panel->isFloating() || !panel->isVisible() || !panel->parentWidget()) return;
    const int client = panel->parentWidget()->width();
    if (panel->width() > MessageWindowMostWidth * client)
        main.resizeDocks({panel}, {static_cast<int>(MessageWindowCutWidth * client)}, Qt::Horizontal);
}

void KyWindowMessages::watchScreen()
{
    QWindow* handle = window->windowHandle();
    if (!handle || watchedScreenWindow == handle) return;
    watchedScreenWindow = handle;
    auto follow = [this](QScreen* screen) {
        QObject::disconnect(screenDensityConnection);
        if (screen)
            screenDensityConnection =
                QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { update_DPI(); });
    };
    follow(handle->screen());
    QObject::connect(handle, &QWindow::screenChanged, this, [this, follow](QScreen* screen) {
        follow(screen);
        update_DPI();
    });
}

void KyWindowMessages::update_DPI()
{
    if (context.frame.shuttingDown()) return;
    // Window drawing needs no lock around this: Qt paints after the event has been handled.
    // The dock areas' separators (the right dock's splitter) scale with the style.
    for (QDockWidget* shell : {context.parts.Shell1DockablePanelSPX, context.parts.Shell2DockablePanelSPX}) {
        if (!shell) continue;
        // Shell panels get their splitter when they are first shown; their trees size their rows
        // from the font, which follows the density.
        if (auto* splitter = shell->findChild<QSplitter*>())
            splitter->setHandleWidth(KyDPI::scale(shell, ShellSplitterWidth));
    }
}

void KyWindowMessages::saveFormPosition()
{
    if (QCoreApplication::closingDown() || context.frame.shuttingDown() || !isReady() || !window->isVisible()) return;
    // A maximised, minimised or full-screen window keeps its last normal placement.
    if (window->windowState() != Qt::WindowNoState) return;
    StrStoreEx placement;
    if (KyStuff::saveFormStuff(placement, window, 0)) KyWindowMessageSettings::rememberMainFormPlacement(placement);
}

// ---- clipboard watch ----

void KyWindowMessages::updateChain()
{
    const bool wanted = (KyWindowMessageSettings::editorOptions() & prgconfigclass::Flags40WatchClipboard) != 0;
    if (wanted && !clipboardWatched) {
        clipboardConnection =
            QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { OnDrawClipboard(); });
        clipboardWatched = true;
    } else if (!wanted) {
        removeFromChain();
    }
}

void KyWindowMessages::removeFromChain()
{
    if (!clipboardWatched) return;
    QObject::disconnect(clipboardConnection);
    clipboardWatched = false;
}

void KyWindowMessages::OnDrawClipboard()
{
    const uint32_t options = KyWindowMessageSettings::editorOptions();
    if (context.frame.shuttingDown() || !(options & prgconfigclass::Flags40WatchClipboard) || !window->isEnabled())
        return;
    // A copy made in the editor itself: one of its windows is the active one.
    if (QApplication::activeWindow()) return;
    std::u16string text;
    if (!KyClipboard::current().getText(text)) return;
    const KyClipboardClassification found = KyClassifyClipboardText(
        text, options, [](const StrStore& tag) { return KyWindowMessageSettings::isClipboardWatchTag(tag); });
    if (!found.status.empty()) context.frame.setStatusBarText(found.status.c_str(), 0);
    if (found.action == KyClipboardClassification::Action::Open) openFromClipboard(found);
}

void KyWindowMessages::openFromClipboard(const KyClipboardClassification& found)
{
    const uint32_t options = KyWindowMessageSettings::editorOptions();
    AddNewFileTabArgsClass request;
    request.codepage = -1;
    request.filetype = KindHTML;
    request.validateflags = ClipboardValidationField
                            | ((options & prgconfigclass::Flags40ValidateClipboardDocuments) ? ClipboardValidate : 0);
    request.text = std::make_unique<StrStore>(found.documentText.c_str());
    if (!found.baseAddress.empty()) request.basehref = std::make_unique<StrStore>(found.baseAddress.c_str());
    context.features.file->addNewFileTab(request);
    if (options & prgconfigclass::Flags40ClipboardToForeground) {
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
    }
}
