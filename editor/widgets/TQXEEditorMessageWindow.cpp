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
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Set by the first window constructed and cleared only in that same window's destructor, so a
// further instance neither replaces the pointer nor clears it.
TQXEEditorMessageWindow* QXEEditorMessageWindow = nullptr;

namespace {

void debugLog(const std::u16string& text)
{
    if (GlobalConfigClass* log = GlobalConfigClass::debugLogger()) log->DebugLog(text.c_str());
}

// Also true for empty text, so a line from which everything has been removed counts as blank.
bool onlySpaces(const StrStore& text)
{
    for (size_t i = 0; i < text.getLength(); ++i)
        if (!KyWide::isSpace(text.c_str()[i])) return false;
    return true;
}

// One accepted connection while its message arrives; it deletes itself once read, dropped or
// past its deadline, and hands a whole message to done.
class KyIncomingMessage : public QObject {
public:
    // Takes over the connection and starts reading when its descriptor becomes readable. The timer
    // gets only what is left until the connection's own deadline: if 300 ms of a 2000 ms limit
    // have gone, it runs for 1700 ms. A deadline already past gives 0, which ends the connection
    // on the next pass of the event loop.
    KyIncomingMessage(KyMessageWindow::Incoming taken, QObject* owner,
                      std::function<void(const std::u16string&)> done)
        : QObject(owner), connection(std::move(taken)), onMessage(std::move(done))
    {
        // incomingOf finds these objects by this name and casts them unchecked, so no other direct
        // child of the window may carry it.
        setObjectName(QStringLiteral("KyIncomingMessage"));
        notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(connection.fd()), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, this, [this] { readSome(); });
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(connection.deadline()
                                                                                - std::chrono::steady_clock::now());
        expiry.setSingleShot(true);
        QObject::connect(&expiry, &QTimer::timeout, this, [this] { finish(); });
        expiry.start(static_cast<int>(std::max<int64_t>(0, left.count())));
    }
    ~KyIncomingMessage() override
    {
        notifier.reset();   // before its descriptor closes
    }
    // Reads what is there: the bytes of a sender that writes its message at once are often there.
    void readSome()
    {
        // After finish the object lives on until the event loop deletes it, so an activation may
        // still arrive; the closed descriptor turns it away.
        if (connection.fd() < 0) return;
        std::u16string text;
        const KyMessageWindow::Received r = connection.read(text);
        // An incomplete message leaves everything in place, and the notifier calls again when more
        // bytes come. Any other result ends the connection, but only a whole message reaches
        // onMessage.
        if (r == KyMessageWindow::Received::Pending) return;
        if (r == KyMessageWindow::Received::Message && onMessage) onMessage(text);
        finish();
    }
    // Still waiting for its message.
    bool waiting() const { return connection.fd() >= 0; }
    // Runs from the notifier's or the timer's own signal, so deletion is deferred: deleting here
    // would destroy the sender while it is still emitting. The notifier is switched off before the
    // descriptor closes, because it must not watch a closed one.
    void finish()
    {
        expiry.stop();
        if (notifier) notifier->setEnabled(false);
        connection.close();
        deleteLater();
    }

private:
    KyMessageWindow::Incoming connection;
    std::function<void(const std::u16string&)> onMessage;
    QTimer expiry;
    std::unique_ptr<QSocketNotifier> notifier;
};

// The connections being read, oldest first (the class has no meta-object: found by name).
std::vector<KyIncomingMessage*> incomingOf(const QObject* window)
{
    std::vector<KyIncomingMessage*> out;
    const QString name = QStringLiteral("KyIncomingMessage");
    // Direct children are listed in the order they were added, hence oldest first. Finished
    // connections stay listed until their deferred deletion, so callers test waiting().
    for (QObject* child : window->findChildren<QObject*>(name, Qt::FindDirectChildrenOnly))
        out.push_back(static_cast<KyIncomingMessage*>(child));
    return out;
}

}  // namespace

TQXEEditorMessageWindow::TQXEEditorMessageWindow(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("QXEEditorMessageWindow"));
    const StrStore* name = prg ? prg->runtime.messageWindowName : nullptr;
    if (socket.listen(name ? name->c_str() : nullptr)) {
        notifier = new QSocketNotifier(static_cast<qintptr>(socket.fd()), QSocketNotifier::Read, this);
        QObject::connect(notifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    } else {
        // The reason comes from errno, so no call that could change it may be put between listen
        // and this line.
        debugLog(u"TQXEEditorMessageWindow: no message window: " + KyWide::fromUtf8(std::strerror(errno)));
    }
    if (!QXEEditorMessageWindow) QXEEditorMessageWindow = this;
}

TQXEEditorMessageWindow::~TQXEEditorMessageWindow()
{
    if (QXEEditorMessageWindow == this) QXEEditorMessageWindow = nullptr;
    // Deleted by hand although it is a child: QObject would delete it only after this body had
    // run, when the socket is already closed.
    delete notifier;
    notifier = nullptr;
    socket.close();
}

void TQXEEditorMessageWindow::onReadable()
{
    // One activation may stand for several connections, so accept is repeated until nothing is
    // left. A refused peer is skipped without holding up those behind it.
    for (;;) {
        KyMessageWindow::Incoming connection;
        const KyMessageWindow::Received r = socket.accept(connection);
        if (r == KyMessageWindow::Received::Nothing) break;
        if (r == KyMessageWindow::Received::Refused) {
            debugLog(u"TQXEEditorMessageWindow: a connection of another user was refused");
            continue;
        }
        // A flood of silent peers costs descriptors: the oldest goes.
        int open = waitingConnections();
        // Makes room before the new connection is added: with 32 waiting, the oldest is finished,
        // 31 remain and the new one is the 32nd. The list is a copy and finish defers deletion, so
        // the pointers stay valid throughout the loop.
        for (KyIncomingMessage* w : incomingOf(this)) {
            if (open < MaxWaitingConnections) break;
            if (!w->waiting()) continue;
            w->finish();
            --open;
        }
        auto* incoming = new KyIncomingMessage(std::move(connection), this,
                                               [this](const std::u16string& text) { OnCommandMessage(text); });
        incoming->readSome();
    }
}

int TQXEEditorMessageWindow::waitingConnections() const
{
    int open = 0;
    for (const KyIncomingMessage* w : incomingOf(this))
        if (w->waiting()) ++open;
    return open;
}

void TQXEEditorMessageWindow::OnCommandMessage(const std::u16string& text)
{
    if (!prg || prg->runtime.exiting) return;
    StrStore line(text.c_str());
    // Comes before the test for blanks, so a message holding nothing but the debug-log word takes
    // effect and queues no empty command.
    processCommandLineArguments_debuglog(line);
    if (onlySpaces(line)) return;
    prg->runtime.addCommand(line.c_str(), 0);
}

void TQXEEditorMessageWindow::installEditorLinks()
{
    QMVEditorLinks& links = QMVGetEditorLinks();
    // The window a lookup found: its socket path, kept for the post that follows.
    auto found = std::make_shared<std::u16string>();
    // The handle returned is the address of the shared string, which this function keeps alive.
    // Each lookup overwrites it, so an earlier handle then refers to the latest result; post
    // before looking up again.
    links.findEditorWindow = [found](const StrStore* name) -> void* {
        *found = KyMessageWindow::find(name ? name->c_str() : nullptr);
        return found->empty() ? nullptr : found.get();
    };
    // The handle is cast back unchecked, so it must be one that findEditorWindow returned.
    links.postToEditor = [](void* window, const char16_t* text) {
        return window && text && KyMessageWindow::post(*static_cast<const std::u16string*>(window), text);
    };
    // The result needs no keeping: mainForm owns the window, and its constructor sets
    // QXEEditorMessageWindow.
    links.createMessageWindow = [](QWidget* mainForm) { new TQXEEditorMessageWindow(mainForm); };
    links.processCommands = CommandArgumentStuff::process;
}
