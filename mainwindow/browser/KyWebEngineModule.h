// What the program and its web engine module (browser/webengine/, qmv_webengine.so) share: the one
// entry point the module exports, which makes a control, and the program's rules the control applies
// (the module links Qt and nothing of the program's own libraries).
#pragma once

#include "KyWebView.h"

#include <QString>
#include <QUrl>

#include <utility>

struct KyWebEngineHooks {
    // Whether a local page may load a request (KyBrowserRules::pageMayLoad).
    bool (*pageMayLoad)(const QUrl& pageUrl, const QUrl& requestUrl) = nullptr;
    // A script wrapped to report its value or its error, and that report taken apart
    // (KyBrowserRules::wrapScript, unwrapScriptAnswer).
    QString (*wrapScript)(const QString& script) = nullptr;
    std::pair<int, QString> (*unwrapScriptAnswer)(const QString& answer) = nullptr;
};

// The module's entry point: a new control in the parent; the hooks outlive every control.
using KyWebEngineMakeView = KyWebView* (*)(QWidget* parent, const KyWebEngineHooks* hooks);
inline constexpr const char* KyWebEngineMakeViewName = "qmvMakeWebEngineView";
// The module's file name; qmv looks for it in its own folder.
inline constexpr const char* KyWebEngineModuleName = "qmv_webengine.so";
