// TQXEEditorMessageWindow: the running editor's message window, through which a second editor,
// qmvcmd and the engine's link checker hand it command lines. It listens on the socket of the
// run-time state's message-window name (KyMessageWindow.h: a private per-user folder, peers of this
// user only, one message of at most 64 KiB within 2 s per connection) and wraps it and each
// connection in a QSocketNotifier, so that OnCommandMessage runs on the user-interface thread and a
// message is read as its bytes arrive: a peer that connects and stays silent holds neither the
// thread nor the peers after it (it is dropped after the 2 s, or when MaxWaitingConnections others
// wait after it).
//
// initializeQMVQE makes it with the main window as owner (installEditorLinks installs that); it
// goes with the main window, and its socket file with it. One per editor run, reached through
// QXEEditorMessageWindow (null before and after).
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QObject>

#include <string>

#include "KyMessageWindow.h"

class QSocketNotifier;

class TQXEEditorMessageWindow : public QObject {
public:
    // Connections read at once at most; a newer one drops the oldest.
    static constexpr int MaxWaitingConnections = 32;

    // Listens under the run-time state's message-window name (the default name when none is set).
    // A window that cannot be made (another editor of that name answers, the folder is refused)
    // is said in the debug log; the editor then runs without one.
    explicit TQXEEditorMessageWindow(QObject* owner);
    ~TQXEEditorMessageWindow() override;
    TQXEEditorMessageWindow(const TQXEEditorMessageWindow&) = delete;
    TQXEEditorMessageWindow& operator=(const TQXEEditorMessageWindow&) = delete;

    bool isListening() const { return socket.fd() >= 0; }
    // Where senders reach this window (the socket's path; a link-check job's first source line).
    const std::u16string& address() const { return socket.path(); }

    // One command line received: dropped once the program is exiting (or gone); "-debuglog" among
    // its words switches debug logging on and is removed; what remains is queued at the end.
    void OnCommandMessage(const std::u16string& text);

    // The socket, for tests (the expected peer user).
    KyMessageWindow::Listener& listener() { return socket; }
    // Connections whose message has not arrived whole yet.
    int waitingConnections() const;

    // Installs the editor links that use the message window: finding a running editor and posting
    // to it (KyMessageWindow), making this window in initializeQMVQE, and the queued-command
    // processor (CommandArgumentStuff::process).
    static void installEditorLinks();

private:
    void onReadable();

    KyMessageWindow::Listener socket;
    QSocketNotifier* notifier = nullptr;   // a child of this object
};

extern TQXEEditorMessageWindow* QXEEditorMessageWindow;
