// The integrated browser's control on Qt WebEngine, built as a module of its own (qmv_webengine.so)
// that the program loads when it makes its first control (KyWebEngineView.h): linking the engine
// into the program would load and initialise it, with an OpenGL context and its libraries, at every
// start. The module links Qt alone; the rules it applies come from the program (KyWebEngineHooks).
#include "KyWebEngineModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

const KyWebEngineHooks* hooks = nullptr;

// A page that can keep script dialogs quiet (silent mode).
class Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    bool silent = false;

protected:
    void javaScriptAlert(const QUrl& origin, const QString& text) override
    {
        if (!silent) QWebEnginePage::javaScriptAlert(origin, text);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override
    {
        return silent ? false : QWebEnginePage::javaScriptConfirm(origin, text);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value, QString* result) override
    {
        return silent ? false : QWebEnginePage::javaScriptPrompt(origin, text, value, result);
    }
};

// A local page loads local files only from its own folder and below: its scripts, frames and
// images cannot reach the user's other files. Opening a local page itself is a navigation and free.
class FolderInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
        if (!hooks->pageMayLoad(info.firstPartyUrl(), info.requestUrl())) info.block(true);
    }
};

class View final : public KyWebView {
public:
    explicit View(QWidget* parent) : web(new QWebEngineView(parent))
    {
        web->setObjectName(QStringLiteral("edgeBrowser"));
        page = new Page(web);
        web->setPage(page);
        // As a browser treats a local page: its style sheets, fonts and links on the web load. The
        // engine's switch for local files would keep a local page from its own style sheets and
        // images too, so it stays on and the page's requests are held to the page's folder instead.
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        page->setUrlRequestInterceptor(new FolderInterceptor(page));
        QObject::connect(web, &QWebEngineView::loadStarted, [this] {
            loading = true;
            if (onNavigationStarting) onNavigationStarting();
        });
        QObject::connect(web, &QWebEngineView::loadFinished, [this](bool ok) {
            loading = false;
            if (onHistoryChanged) onHistoryChanged();
            if (onNavigationCompleted) onNavigationCompleted(ok);
        });
        QObject::connect(web, &QWebEngineView::titleChanged, [this](const QString& title) {
            if (onTitleChanged) onTitleChanged(title);
        });
        QObject::connect(page, &QWebEnginePage::newWindowRequested, [this](QWebEngineNewWindowRequest& request) {
            const NewWindow choice = onNewWindowRequested ? onNewWindowRequested() : NewWindow::Cancel;
            if (choice == NewWindow::Here) {
                web->load(request.requestedUrl());
            } else if (choice == NewWindow::Popup) {
                // A window of its own that goes when closed.
                auto* popup = new QWebEngineView(page->profile());
                popup->setAttribute(Qt::WA_DeleteOnClose);
                request.openIn(popup->page());
                popup->resize(request.requestedGeometry().size().expandedTo(QSize(400, 300)));
                popup->show();
            }
        });
        QObject::connect(page, &QWebEnginePage::linkHovered, [this](const QString& link) {
            if (statusShown) web->setToolTip(link);
        });
    }
    // The widget may have gone with its parent already.
    ~View() override { delete web.data(); }

    QWidget* widget() override { return web; }
    bool isReady() const override { return web != nullptr; }
    void navigate(const QUrl& url) override
    {
        loading = true;
        web->load(url);
    }
    QUrl location() const override { return web->url(); }
    void refresh() override { web->reload(); }
    void stop() override { web->stop(); }
    void goBack() override { web->back(); }
    void goForward() override { web->forward(); }
    bool canGoBack() const override { return web->history()->canGoBack(); }
    bool canGoForward() const override { return web->history()->canGoForward(); }
    void executeScript(const QString& script, ScriptAnswer answer) override
    {
        QPointer<QWebEngineView> alive = web;
        page->runJavaScript(hooks->wrapScript(script), [alive, answer](const QVariant& result) {
            if (!alive) return;
            const auto [code, json] = hooks->unwrapScriptAnswer(result.toString());
            answer(code, json);
        });
    }
    void setSilentMode(bool on) override { page->silent = on; }
    void setStatusBarShown(bool on) override { statusShown = on; }
    void waitIdle(int timeoutMs) override
    {
        QElapsedTimer waited;
        waited.start();
        while (loading && waited.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

private:
    QPointer<QWebEngineView> web;
    Page* page = nullptr;
    bool loading = false;
    bool statusShown = false;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) KyWebView* qmvMakeWebEngineView(QWidget* parent,
                                                                                const KyWebEngineHooks* given)
{
    hooks = given;
    return new View(parent);
}
