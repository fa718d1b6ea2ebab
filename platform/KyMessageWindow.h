// KyMessageWindow: the editor's message window, a local stream socket through which other
// processes of the same user (a second editor, qmvcmd, the engine's link checker) hand the running
// editor one command line at a time. Used by both programs; no Qt.
//
// Where: one folder per user, $XDG_RUNTIME_DIR/quillmark, else "quillmark" in the per-user
// temporary folder (KyTempFiles). It is made with mode 0700 and refused (no window can be made or
// found) when it is a link, is not a folder, belongs to another user or others may enter it. Each
// window name has one socket in it; its file name is the name with every byte other than a letter,
// a digit, "-", "_" and "." written as %XX, or, when that would not fit a socket address, "h-" and
// the name's MD5 in hex.
//
// Protocol: connect, one message (a 4-byte length in network byte order, then that many bytes of
// UTF-8, file-name bytes kept as KyPath keeps them), close. No reply. A message is at most
// MaxMessageBytes bytes; a longer one is never sent.
//
// Receiving (Listener): a connection is accepted only from a peer of the expected user (SO_PEERCRED;
// others are closed unread); its message must arrive whole within ReadTimeoutMs, else it is dropped
// unread. A connection closed without a message (a lookup probing the socket) is dropped quietly.
// A thread that runs an event loop takes connections with accept and reads each one (Incoming) as
// its bytes arrive, so that a silent peer holds nobody; receive waits for one peer and is for
// callers without an event loop.
//
// Failures return false or an empty text with errno set (EMSGSIZE for a text that is too long,
// EPERM for a refused folder, EADDRINUSE when another editor owns the name). Any thread may call the
// free functions; a Listener belongs to the thread that uses it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>

namespace KyMessageWindow {

// The name of a window when none is given.
constexpr const char16_t* DefaultName = u"QMV Editor Message Window";
constexpr size_t MaxMessageBytes = 64 * 1024;
constexpr int ReadTimeoutMs = 2000;

// The per-user folder of the sockets, made when missing; empty (errno set) when refused.
std::u16string folder();
// The socket path of the window name (null or empty: the default name); empty when no folder.
std::u16string socketPath(const char16_t* name);

// The socket of the running editor of that name (null: any editor, the default name first), or
// empty when none answers. A socket that refuses connections belongs to no editor: it is removed.
std::u16string find(const char16_t* name);
std::u16string find();

// Sends one command line to the window at path: false (errno set) when the text is too long, the
// window cannot be reached, or not all of the message could be written.
bool post(const std::u16string& path, const std::u16string& text);

// What receive found.
enum class Received {
    Message,    // text holds one command line
    Nothing,    // no connection was waiting
    Dropped,    // a connection gave no whole message in time, or one that was too long or empty
    Refused,    // a peer of another user (closed unread)
    Pending,    // a connection was taken (accept) or its message is not whole yet (Incoming::read)
};

// One accepted connection whose message is read without waiting. Move-only; closes its socket.
class Incoming {
public:
    Incoming() = default;
    ~Incoming() { close(); }
    Incoming(Incoming&& other) noexcept { *this = std::move(other); }
    Incoming& operator=(Incoming&& other) noexcept;
    Incoming(const Incoming&) = delete;
    Incoming& operator=(const Incoming&) = delete;

    // The connection's descriptor (non-blocking) for the caller's event loop; -1 when closed.
    int fd() const { return sock; }
    // When the whole message must have arrived; the caller drops the connection after it.
    std::chrono::steady_clock::time_point deadline() const { return until; }
    // Reads what has arrived, never waiting: Message (text holds the command line), Pending (more is
    // to come), Dropped (the peer closed early, or announced an empty message or one over the bound).
    // The connection is closed unless the result is Pending.
    Received read(std::u16string& text);
    void close();

private:
    friend class Listener;
    int sock = -1;
    std::chrono::steady_clock::time_point until{};
    unsigned char header[4] = {};
    size_t headerRead = 0;
    std::string body;
    size_t bodyRead = 0;
};

class Listener {
public:
    Listener() = default;
    ~Listener() { close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Makes the window of that name (null or empty: the default name). A stale socket of the name is
    // replaced; false (errno EADDRINUSE) when a live one is there, or false on any other failure.
    bool listen(const char16_t* name);
    // The listening descriptor (non-blocking), for the caller's event loop; -1 when not listening.
    int fd() const { return listenFd; }
    const std::u16string& path() const { return socketFile; }

    // Takes one waiting connection, if any, without reading from it: Pending (connection holds it,
    // with its deadline set), Nothing or Refused.
    Received accept(Incoming& connection);
    // Takes one waiting connection, if any, and reads its message, waiting up to ReadTimeoutMs for a
    // slow peer: not for a thread whose event loop others wait on (use accept and Incoming there).
    Received receive(std::u16string& text);
    // Closes the socket and removes its file (when it is still this listener's).
    void close();

    // The user whose connections are accepted (the process's effective user by default).
    void setExpectedUid(uid_t uid) { expectedUid = uid; }

private:
    int listenFd = -1;
    std::u16string socketFile;
    dev_t socketDevice = 0;
    ino_t socketInode = 0;
    uid_t expectedUid = static_cast<uid_t>(-1);
};

}  // namespace KyMessageWindow
