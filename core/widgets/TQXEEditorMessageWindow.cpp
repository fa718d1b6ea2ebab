// The editor's message window: receiving command lines on the user-interface thread.
#include "CommandArgumentStuff.h"
#include "GlobalConfigClass.h"
#include "KyWide.h"
#include "QMVEditorLinks.h"
#include "QMVStartup.h"
#include "StrStore.h"
#include "prgclass.h"

#include "TQXEEditorMessageWindow.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <memory>

// Points at the first window constructed while no other is registered. A later window leaves it
// alone.
TQXEEditorMessageWindow* QXEEditorMessageWindow = nullptr;

namespace {

void debugLog(const std::u16string& text)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) log->DebugLog(text.c_str());
}

bool onlySpaces(const StrStore& text)
{
    // An empty text also gives true, so OnCommandMessage drops empty lines and blank ones alike.
    for (size_t i = 0; i < text.getLength(); ++i)
        if (!KyWide::isSpace(text.c_str()[i])) return false;
    return true;
}

}  // namespace

TQXEEditorMessageWindow::TQXEEditorMessageWindow(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("QXEEditorMessageWindow"));
    const StrStore* name = prg ? prg->runtime.messageWindowName : nullptr;
    if (socket.listen(name ? name->c_str() : nullptr)) {
        // Exists only once listening succeeded, since it needs a valid descriptor. It calls
        // onReadable from the event loop of the thread this object lives in.
        notifier = new QSocketNotifier(static_cast<qintptr>(socket.fd()), QSocketNotifier::Read, this);
        QObject::connect(notifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    } else {
        debugLog(u"TQXEEditorMessageWindow: no message window: " + KyWide::fromUtf8(std::strerror(errno)));
    }
    if (!QXEEditorMessageWindow) QXEEditorMessageWindow = this;
}

TQXEEditorMessageWindow::~TQXEEditorMessageWindow()
{
    if (QXEEditorMessageWindow == this) QXEEditorMessageWindow = nullptr;
    // The notifier goes before the socket is closed, so Qt never watches a closed descriptor whose
    // number the system may already have given to another file. Leaving it to the parent-child
    // cleanup would be too late, because that runs after this destructor's body.
    delete notifier;
    notifier = nullptr;
    socket.close();
}

void TQXEEditorMessageWindow::onReadable()
{
    std::u16string text;
    // One activation may stand for several waiting connections, so this reads until Nothing. A
    // refused connection is logged and the loop goes on to those behind it.
    for (;;) {
        const KyMessageWindow::Received r = socket.receive(text);
        if (r == KyMessageWindow::Received::Nothing) break;
        if (r == KyMessageWindow::Received::Message)
            OnCommandMessage(text);
        else if (r == KyMessageWindow::Received::Refused)
            debugLog(u"TQXEEditorMessageWindow: a connection of another user was refused");
    }
}

void TQXEEditorMessageWindow::OnCommandMessage(const std::u16string& text)
{
    // Lines that arrive before the program object exists or during exit are dropped, not queued.
    if (!prg || prg->runtime.exiting) return;
    StrStore line(text.c_str());
    processCommandLineArguments_debuglog(line);
    // Tests the line as the call above left it, not the text as received.
    if (onlySpaces(line)) return;
    prg->runtime.addCommand(line.c_str(), 0);
}

void TQXEEditorMessageWindow::installEditorLinks()
{
    QMVEditorLinks& links = QMVGetEditorLinks();
    // The window a lookup found: its socket path, kept for the post that follows.
    auto found = std::make_shared<std::u16string>();
    // The returned handle points into the shared string, which the lambda keeps alive; the caller
    // must not free it. The next lookup overwrites the string, so an older handle then names the
    // newer result.
    links.findEditorWindow = [found](const StrStore* name) -> void* {
        *found = KyMessageWindow::find(name ? name->c_str() : nullptr);
        return found->empty() ? nullptr : found.get();
    };
    links.postToEditor = [](void* window, const char16_t* text) {
        return window && text && KyMessageWindow::post(*static_cast<const std::u16string*>(window), text);
    };
    // Ownership passes to the main form, which deletes the window as its Qt child.
    links.createMessageWindow = [](QWidget* mainForm) { new TQXEEditorMessageWindow(mainForm); };
    links.processCommands = CommandArgumentStuff::process;
}
