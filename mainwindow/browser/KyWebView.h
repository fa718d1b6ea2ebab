// KyWebView: the browser control the integrated browser drives, as the window sees it. The window
// never names the web engine: the program installs a maker (KySetWebViewMaker) that builds the real
// control (KyWebEngineView.h: Qt WebEngine, from a module loaded at the first control); without a
// maker, or when the engine cannot run on this machine, no control is made and the browser panel
// says why. Tests install a fake.
// User-interface thread only; every event arrives on that thread.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

class KyWebView {
public:
    // Answers of the new-window question handed back to the control.
    enum class NewWindow { Here, Popup, Cancel, Untouched };

    virtual ~KyWebView() = default;
    // The widget that shows the page (owned by the view object).
    virtual QWidget* widget() = 0;
    // True once the page engine is up and takes navigations.
    virtual bool isReady() const = 0;
    virtual void navigate(const QUrl& url) = 0;
    virtual QUrl location() const = 0;
    virtual void refresh() = 0;
    virtual void stop() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // Runs a script in the page. The answer is (error code, JSON text of the script's last value):
    // code 0 and the JSON on success, a non-zero code and the error's text on failure.
    using ScriptAnswer = std::function<void(int errorCode, const QString& resultJson)>;
    virtual void executeScript(const QString& script, ScriptAnswer answer) = 0;
    // Silent mode: no script dialogs (alert, confirm, prompt) from pages.
    virtual void setSilentMode(bool on) = 0;
    // The control's own status line (the address under the mouse).
    virtual void setStatusBarShown(bool on) = 0;
    // Waits (processing events) until the current load ends or the time passes.
    virtual void waitIdle(int timeoutMs) = 0;

    // Events, set by the window.
    std::function<void()> onNavigationStarting;
    std::function<void(bool success)> onNavigationCompleted;
    std::function<void(const QString& title)> onTitleChanged;
    std::function<void()> onHistoryChanged;
    // A page asks for a new window; the answer says where it opens.
    std::function<NewWindow()> onNewWindowRequested;
};

// Builds the control into the parent; null with the reason in error when it cannot be made.
using KyWebViewMaker = std::function<std::unique_ptr<KyWebView>(QWidget* parent, QString& error)>;
void KySetWebViewMaker(KyWebViewMaker maker);
std::unique_ptr<KyWebView> KyMakeWebView(QWidget* parent, QString& error);
