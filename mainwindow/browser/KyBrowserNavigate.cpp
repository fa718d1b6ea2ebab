// Navigating and previewing, the Refresh button, the automatic refresh, Back and Forward, Go.
#include "KyBrowserFeature.h"
#include "KyStatusBar.h"

#include "KyMessageBox.h"
#include "QXEBinding.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "KyBrowserSettings.h"

#include "KyBrowserPanel.h"
#include "KyFormCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

constexpr int WaitForBrowserMs = 2000;
// The save of a preview copy: 1 when the previous copy is still in use and was kept.
constexpr int CopyKept = 1;

QString previewExtensions()
{
    return QString::fromStdU16String(KyBrowserSettings::previewExtensions());
}

}  // namespace

bool KyBrowserFeature::WBCanPreview(const fileinfoclass* document, const QString* path, unsigned int flags) const
{
    bool result = false;
    if ((flags & CanPreviewDocument) && document) {
        StrStore extension;
        document->getFilename(extension, fileinfoclass::NameExtension);
        result = KyBrowserRules::canPreviewDocument(previewExtensions(),
                                                    QString::fromStdU16String(extension.c_str()), document->localFile);
        if (result && (flags & CanPreviewRecordState)) result = document->canWBPreview();
    }
    if (flags & CanPreviewPath) result = path && KyBrowserRules::canPreviewTarget(previewExtensions(), *path);
    return result;
}

bool KyBrowserFeature::showHelpPage(const QString& address)
{
    interfaceclass* s = settings();
    if (context.frame.shuttingDown() || !s || !KyBrowserSettings::viewUpdatesReady()) return false;
    // The control first, without showing the panel: where none can be made the desktop's browser
    // shows the page and the panel stays as it was.
    if (!view && !UpdateView3()) {
        status(u"The help page opens in the desktop's browser: the integrated browser cannot run here.", KyStatusBar::Blue);
        return false;
    }
    if (!view->isReady()) waitForBrowser(WaitForBrowserMs);
    if (!view || !view->isReady()) return false;
    // A help page is browsed, not previewed: the preview would replace it.
    s->flags2 &= ~interfaceclass::Flags2PreviewMode;
    WBUpdateForPreviewMode();
    if (!isShown()) {
        s->flags40 |= interfaceclass::Flags40WebBrowser;
        WBUpdateView(ViewNoFirstNavigation);
    }
    wbHasNavigated = true;
    wbNavigateTarget = address;
    view->navigate(QUrl(address));
    WBSetOpenComboText(address);
    return true;
}

int KyBrowserFeature::WBNavigate(const QString& given, unsigned int flags)
{
    if (flags & NavByMode) return WBNavigate(QString(), isPreviewMode() ? NavPreview : NavBrowse);
    interfaceclass* s = settings();
    if (!(flags & NavNoShow) && s && !(s->flags40 & interfaceclass::Flags40WebBrowser) && !context.frame.shuttingDown()
        && KyBrowserSettings::viewUpdatesReady()) {
        s->flags40 |= interfaceclass::Flags40WebBrowser;
        WBUpdateView(ViewNoFirstNavigation);
    }
    QString target = given;
    int result = NavDone;
    bool navigate = true;
    if (flags & NavPreviewDocument) {
        QTabBar* tabs = context.tabs.getCurrentTabControl();
        if (tabs && tabs->currentIndex() < 0 && tabs->count() > 0)
            context.tabs.selectTabWithIndex(tabs, 0, 0, nullptr);
        fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
        if (document) {
            if (!document->canWBPreview()) return NavCannotPreview;
            const int saved = document->saveToFileEx(nullptr, document->codePage, document->bom,
                                                     fileinfoclass::SavePreviewCopy);
            if (saved < 0) {
                target.clear();
                document = nullptr;
            } else {
                target = QString::fromStdU16String(document->previewCopyPath.c_str());
                // The engine's mapping of the copy's path to an address, when it knows one: an
                // unmapped folder keeps its path (and so still gets its preview).
                if (s
                    && (s->flags5 & (interfaceclass::Flags5PathMapping | interfaceclass::Flags5MapNavigatedUrl))
                           == (interfaceclass::Flags5PathMapping | interfaceclass::Flags5MapNavigatedUrl)) {
                    const QString mapped = mapPath ? mapPath(target) : QString();
                    if (!mapped.isEmpty()) target = mapped;
                }
                if (flags & NavIfChanged) {
                    if (saved == CopyKept || (view && KyBrowserRules::locationShowsTarget(view->location(), target))) {
                        result = NavUnchanged;
                        navigate = false;
                    }
                }
            }
        }
        browserPanel->WBMainPanel->setProperty("Tag", QVariant::fromValue<void*>(document));
    }
    if (flags & NavFromAddressBox) target = browserPanel->WBOpenCombo->currentText();
    if (target.isEmpty()) return NavNoTarget;
    if (!WBCanPreview(nullptr, &target, CanPreviewPath)) return result;
    if (view) {
        if (!(flags & NavNoWait)) {
            waitForBrowser(WaitForBrowserMs);
            if (!view) return result;
        }
        if (!view->isReady()) {
            waitForBrowser(WaitForBrowserMs);
            if (!view) return NavVanished;
        }
        if (view->isReady() && navigate) {
            wbNavigateTarget = target;
            view->navigate(KyBrowserRules::targetUrl(target));
        }
    }
    wbHasNavigated = true;
    if (flags & NavSetAddress) WBSetOpenComboText(KyBrowserRules::addressText(target));
    if ((flags & NavRestartTimer) && wbRefreshTimer && wbRefreshTimer->isActive()) wbRefreshTimer->start();
    return result;
}

void KyBrowserFeature::WBRefreshBtnClick()
{
    if (!wbHasNavigated) return;
    QPointer<QWidget> focused = QApplication::focusWidget();
    fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    if (isPreviewMode() && document && !(document->state & fileinfoclass::FIS_BROWSER_SOURCE)
        && WBCanPreview(document, nullptr, CanPreviewDocument | CanPreviewRecordState)) {
        if (WBNavigate(QString(), NavPreview | NavIfChanged) != NavUnchanged) return;
    }
    waitForBrowser(WaitForBrowserMs);
    if (view) view->refresh();
    if (focused) focused->setFocus(Qt::OtherFocusReason);
    interfaceclass* s = settings();
    if (wbRefreshTimer && s
        && (s->flags2 & (interfaceclass::Flags2PreviewMode | interfaceclass::Flags2AutoRefresh))
               == (interfaceclass::Flags2PreviewMode | interfaceclass::Flags2AutoRefresh))
        wbRefreshTimer->start();
}

void KyBrowserFeature::WBTimerTimer()
{
    if (context.frame.shuttingDown() || context.parts.suspendCounters.isWBRefreshSuspended()) return;
    WBReload(0);
}

void KyBrowserFeature::WBReload(unsigned int flags)
{
    if (!wbHasNavigated) return;
    if (context.parts.suspendCounters.isWBRefreshSuspended()) {
        status(u"[INTERNAL ERROR]: 2021110200", 0x2);
        return;
    }
    if (skipNextReload) {
        skipNextReload = false;
        return;
    }
    fileinfoclass* document = context.tabs.getActiveFileInfoClassPtr();
    if (!document || (document->state & fileinfoclass::FIS_BROWSER_SOURCE)) return;
    interfaceclass* s = settings();
    if (!s || !isShown() || !isPreviewMode()
        || (!(s->flags2 & interfaceclass::Flags2AutoRefresh) && !(flags & ReloadAsked))
        || !WBCanPreview(document, nullptr, CanPreviewDocument | CanPreviewRecordState))
        return;
    if (!(flags & ReloadAsked) && applicationActive && !applicationActive()) return;
    if (!(flags & ReloadAsked) && !isWBVisible()) return;
    if (!reloadThrottle.start(clock())) return;
    WBRefreshBtnClick();
}

void KyBrowserFeature::startupNavigate()
{
    // A page the user opened before this late start-up stage (F8 and an address, a help page)
    // stays: the start location would replace it, or end its load half-way.
    if (!isShown() || wbHasNavigated) return;
    // A panel restored at start shows no tip: a window opening by itself would take keys the user
    // types into the editor. The tip comes with the user's own first F8 of a later run.
    shownOnce = true;
    // A quiet start too shows the panel it restores: it gets its control and its page (the show
    // steps), only without the status text.
    if (KyBrowserSettings::quietStart()) {
        WBUpdateView(0);
        return;
    }
    status(u"Navigating to location with web browser...", 0);
    WBUpdateView(ViewNoFirstNavigation);
    WBNavigate(QString(), NavByMode);
}

void KyBrowserFeature::previewSelected(fileinfoclass* document)
{
    if (!document || !view || !isShown() || !isPreviewMode() || document == previewedDocument()) return;
    if (WBCanPreview(document, nullptr, CanPreviewDocument | CanPreviewRecordState))
        WBNavigate(QString(), NavPreview | NavNoWait);
}

void KyBrowserFeature::refreshAfterSave(fileinfoclass* document)
{
    interfaceclass* s = settings();
    if (!s || !document || document != previewedDocument() || !isPreviewMode() || !isShown()
        || !(s->flags2 & interfaceclass::Flags2RefreshWhenSaved)
        || (document->state & fileinfoclass::FIS_BROWSER_SOURCE))
        return;
    if (WBNavigate(QString(), NavPreview | NavIfChanged) == NavUnchanged && isWBVisible()) {
        waitForBrowser(WaitForBrowserMs);
        if (view) view->refresh();
    }
}

// ---- Back, Forward, Go ----

void KyBrowserFeature::WBBackBtnClick(bool fromButton)
{
    if (!isPreviewMode()) {
        if (view) view->goBack();
        return;
    }
    if (!context.frame.isStartupComplete()) return;
    QTabBar* tabs = context.tabs.getCurrentTabControl();
    if (!tabs || tabs->count() == 0) return;
    const int selected = tabs->currentIndex();
    const int index = selected <= 0 ? tabs->count() - 1 : selected - 1;
    context.tabs.selectTabWithIndex(tabs, index, fromButton ? KyFormTabs::SelectNoActivate : KyFormTabs::SelectPageOnlyWhenSelected, nullptr);
}

void KyBrowserFeature::WBForwardBtnClick(bool fromButton)
{
    if (!isPreviewMode()) {
        if (view) view->goForward();
        return;
    }
    if (!context.frame.isStartupComplete()) return;
    QTabBar* tabs = context.tabs.getCurrentTabControl();
    if (!tabs || tabs->count() == 0) return;
    const int selected = tabs->currentIndex();
    const int index = selected < 0 || selected >= tabs->count() - 1 ? 0 : selected + 1;
    context.tabs.selectTabWithIndex(tabs, index, fromButton ? KyFormTabs::SelectNoActivate : KyFormTabs::SelectPageOnlyWhenSelected, nullptr);
}

void KyBrowserFeature::WBGoButtonClick()
{
    const QString text = browserPanel->WBOpenCombo->currentText().trimmed();
    if (text.isEmpty()) return;
    addressHistory.removeAll(text);
    addressHistory.prepend(text);
    while (addressHistory.size() > 30) addressHistory.removeLast();
    saveHistory();
    fillAddressBox();
    WBSetOpenComboText(text);
    status(QStringLiteral("Navigating to: ") + text, KyStatusBar::Blue);
    WBNavigate(text, 0);
}

void KyBrowserFeature::WBSetOpenComboText(const QString& text)
{
    if (text.isNull()) return;
    browserPanel->WBOpenCombo->setEditText(text);
}

void KyBrowserFeature::fillAddressBox()
{
    QComboBox* box = browserPanel->WBOpenCombo;
    const QString current = box->currentText();
    box->clear();
    box->addItems(addressHistory);
    box->setEditText(current.isEmpty() && !addressHistory.isEmpty() ? addressHistory.first() : current);
}
