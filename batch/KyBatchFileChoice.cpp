// The Batch Wizard's file and folder choices through the desktop's dialogs.
#include "KyBatchFileChoice.h"

#include "KyBatchTargetListView.h"
#include "KyServices.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// When a dialog closes the window manager may hand the activation to the main window, which then
// covers the Batch Wizard: its window comes back in front, as it was before the dialog. The window
// manager's choice arrives after the dialog has gone, so the first change of the active window
// that soon after is undone too.
constexpr int WindowManagerAnswerMs = 500;

void bringToFront(QWidget* window)
{
    if (!window || !window->isVisible()) return;
    window->raise();
    window->activateWindow();
}

// Whether the window is the owner's dialog (or a dialog of one of them).
bool ownedBy(const QWindow* window, const QWindow* owner)
{
    for (const QWindow* w = window ? window->transientParent() : nullptr; w && owner; w = w->transientParent())
        if (w == owner) return true;
    return false;
}

class FrontAgain {
public:
    explicit FrontAgain(QWidget* owner) : window(owner ? owner->window() : nullptr) {}
    ~FrontAgain()
    {
        if (!window || !window->isVisible()) return;
        bringToFront(window);
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app) return;
        QPointer<QWidget> kept(window);
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(app, &QGuiApplication::focusWindowChanged, window, [kept, connection](QWindow* now) {
            // The window's own activation is what is wanted; another window's is undone once.
            if (kept && (!now || now == kept->windowHandle())) return;
            QObject::disconnect(*connection);
            // A dialog of the window's own (the next one the user opened at once) keeps the keys.
            if (kept && ownedBy(now, kept->windowHandle())) return;
            bringToFront(kept);
        });
        QTimer::singleShot(WindowManagerAnswerMs, window, [connection] { QObject::disconnect(*connection); });
    }
    FrontAgain(const FrontAgain&) = delete;
    FrontAgain& operator=(const FrontAgain&) = delete;

private:
    QWidget* window;
};

std::u16string textOf(const StrStore& text) { return std::u16string(text.c_str(), text.length); }

KyDialogs::FileRequest requestOf(const char16_t* title, const KyFileTypeItems& types, const StrStore& start)
{
    KyDialogs::FileRequest request;
    request.title = title ? title : u"";
    // A file as the start is selected in its folder.
    request.folder = textOf(start);
    for (int i = 0; i < types.count && i < 2; ++i) {
        std::u16string masks = textOf(types.masks[i]);
        for (char16_t& c : masks)
            if (c == u';') c = u' ';
        request.filters.push_back(textOf(types.names[i]) + u" (" + masks + u")");
    }
    return request;
}

}  // namespace

namespace KyBatchFileChoice {

bool chooseFile(QWidget* owner, bool save, const char16_t* title, const KyFileTypeItems& types,
                const StrStore& initialFile, const StrStore& defaultFolder, StrStore& name)
{
    FrontAgain front(owner);
    KyDialogs::FileRequest request = requestOf(title, types, initialFile.length > 0 ? initialFile : defaultFolder);
    if (save) {
        request.confirmOverwrite = false;
        std::u16string chosen;
        if (!KyDialogs::current().saveFile(owner, request, chosen) || chosen.empty()) return false;
        name.setString(chosen.c_str());
        return true;
    }
    std::vector<std::u16string> chosen;
    if (!KyDialogs::current().openFile(owner, request, chosen) || chosen.empty()) return false;
    name.setString(chosen.front().c_str());
    return true;
}

bool chooseFiles(QWidget* owner, const char16_t* title, const KyFileTypeItems& types, const StrStore& defaultFolder,
                 std::vector<StrStore>& names)
{
    FrontAgain front(owner);
    KyDialogs::FileRequest request = requestOf(title, types, defaultFolder);
    request.multiple = true;
    std::vector<std::u16string> chosen;
    if (!KyDialogs::current().openFile(owner, request, chosen)) return false;
    for (const std::u16string& file : chosen) names.emplace_back(file.c_str());
    return !chosen.empty();
}

bool chooseFolder(QWidget* owner, const char16_t* title, const StrStore& start, StrStore& name)
{
    FrontAgain front(owner);
    std::u16string folder = textOf(start);
    if (!KyDialogs::current().chooseFolder(owner, title ? title : u"", folder) || folder.empty()) return false;
    name.setString(folder.c_str());
    return true;
}

}  // namespace KyBatchFileChoice
