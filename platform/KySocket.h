// Stream sockets for the FastCGI connection of qmvcmd: telling what the process's input descriptor
// is, accepting connections on a listening socket, waiting for and reading bytes, and writing whole
// blocks. Writes never raise SIGPIPE: a peer that has gone away makes them fail instead.
//
// Also the few calls tests need to play the web server: a connected pair, a listening socket on
// 127.0.0.1 and a connection to it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KySocket {

// What a descriptor refers to.
enum class Kind {
    Closed,       // not an open descriptor
    NotSocket,    // a file, pipe or terminal
    Listening,    // a stream socket that accepts connections
    Connected,    // a stream socket with a peer
    OtherSocket,  // a datagram socket, or a stream socket neither listening nor connected
};
Kind kindOf(int fd);

// Waits for the next connection on a listening socket: its descriptor, or -1 (errno set) when the
// socket cannot accept any more. Interrupted calls and connections that went away before they were
// accepted are retried.
int acceptConnection(int listenFd);
// Takes a connection waiting on a listening socket without waiting for one: its descriptor, or -1
// with errno EAGAIN when none is waiting (another process sharing the socket may have taken it),
// another errno when the socket cannot accept any more. The listening socket becomes non-blocking,
// for every process that shares it.
int acceptWaiting(int listenFd);

// Waits at most timeoutMs milliseconds (negative: without limit) until the descriptor has bytes to
// read or its peer has hung up; true when so.
bool waitReadable(int fd, int timeoutMs);
// The same for several descriptors at once (negative ones are not watched; any descriptor poll
// takes, also a process's exit handle): how many are ready, and ready[i] for each; 0 when the time
// ran out.
size_t waitReadableAny(const int* fds, bool* ready, size_t count, int timeoutMs);

// Whether bytes are waiting, without reading or waiting. alive is false when the connection is
// closed by the peer (and nothing is left to read) or broken; the result is alive and at least one
// byte waiting.
bool hasBytesAvailable(int fd, bool& alive);

// Reads up to size bytes: the count read, 0 at the end of the stream, -1 (errno set) on failure.
// An interrupted call is retried.
long long readSome(int fd, void* buffer, size_t size);

// Writes the first block and then the second (either may be empty) in full, retrying short and
// interrupted writes. Returns the bytes written; fewer than na + nb means a failure, with its errno
// in *error (when given; 0 when the descriptor accepted no more bytes without an error).
size_t writeAll(int fd, const void* a, size_t na, const void* b = nullptr, size_t nb = 0, int* error = nullptr);

// A write that can hand no byte to the peer for this long fails (errno EAGAIN) instead of waiting
// for ever on a peer that does not read; 0 waits without limit.
bool setSendTimeout(int fd, int timeoutMs);

// Ends the sending direction (the peer reads the end of the stream); reading goes on.
void shutdownWrite(int fd);
void closeSocket(int fd);

// A connected pair of stream sockets (local); false with errno set.
bool makePair(int fds[2]);
// A listening stream socket on 127.0.0.1; port 0 lets the system choose, and port receives the one
// it listens on. -1 (errno set) on failure.
int listenLoopback(uint16_t& port);
// A connection to 127.0.0.1:port; -1 (errno set) on failure.
int connectLoopback(uint16_t port);

}  // namespace KySocket
