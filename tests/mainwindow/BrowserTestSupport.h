// A browser control that records what the window asks of it, for the integrated browser's tests:
// navigations, refreshes, the scripts run and their answers (set by the test), and events the test
// fires (a completed navigation, a page's new-window request).
#pragma once

#include "KyWebView.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mwtest {

class FakeWebView final : public KyWebView {
public:
    explicit FakeWebView(QWidget* parent) : page(new QLabel(parent)) { page->setObjectName(QStringLiteral("edgeBrowser")); }
    ~FakeWebView() override { delete page.data(); }

    QWidget* widget() override { return page; }
    bool isReady() const override { return true; }
    void navigate(const QUrl& url) override
    {
        navigations.push_back(url);
        shown = url;
    }
    QUrl location() const override { return shown; }
    void refresh() override { ++refreshes; }
    void stop() override {}
    void goBack() override {}
    void goForward() override {}
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    void executeScript(const QString& script, ScriptAnswer answer) override
    {
        scripts.push_back(script);
        answer(answerCode, answerJson);
    }
    void setSilentMode(bool on) override { silent = on; }
    void setStatusBarShown(bool) override {}
    void waitIdle(int) override {}

    // The page at url starts loading, and has loaded.
    void start()
    {
        if (onNavigationStarting) onNavigationStarting();
    }
    void finish(const QUrl& url, bool success = true)
    {
        shown = url;
        if (onNavigationCompleted) onNavigationCompleted(success);
    }

    QPointer<QLabel> page;
    std::vector<QUrl> navigations;
    std::vector<QString> scripts;
    QUrl shown;
    int refreshes = 0;
    bool silent = false;
    int answerCode = 0;
    QString answerJson;
};

// Installs a maker of fake views for the test's life; the last view made is at hand.
class FakeWebViews {
public:
    FakeWebViews()
    {
        KySetWebViewMaker([this](QWidget* parent, QString&) {
            auto view = std::make_unique<FakeWebView>(parent);
            last = view.get();
            return view;
        });
    }
    ~FakeWebViews() { KySetWebViewMaker(nullptr); }
    FakeWebView* last = nullptr;
};

}  // namespace mwtest
