// Stream sockets on POSIX.
#include "KySocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <vector>

namespace KySocket {

// Each test narrows the one before it: a descriptor, then a socket, then a stream socket. A stream
// socket that neither listens nor has a peer fails getpeername and ends as OtherSocket.
Kind kindOf(int fd)
{
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0)
        return Kind::Closed;
    if (!S_ISSOCK(st.st_mode))
        return Kind::NotSocket;
    int type = 0;
    socklen_t size = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
        return Kind::OtherSocket;
    int listening = 0;
    // getsockopt overwrites the size with the length it stored, so it is set again for each call.
    size = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening)
        return Kind::Listening;
    sockaddr_storage peer {};
    socklen_t peerSize = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0)
        return Kind::Connected;
    return Kind::OtherSocket;
}

namespace {

// One accept4, past signals and connections reset before they were taken: a descriptor, or -1
// with errno.
int acceptNext(int listenFd)
{
    for (;;) {
        // Close-on-exec is set in the same call, so a program started by another thread at that
        // moment cannot inherit the connection.
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 || (errno != EINTR && errno != ECONNABORTED && errno != EPROTO))
            return fd;
    }
}

// Reads errno, so it has to be asked directly after the failed call, before another call can
// change it.
bool outOfResources() { return errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM; }

}  // namespace

int acceptConnection(int listenFd)
{
    for (;;) {
        const int fd = acceptNext(listenFd);
        if (fd >= 0)
            return fd;
        // Out of descriptors or memory for a moment: wait instead of giving up the socket.
        if (!outOfResources())
            return -1;
        // With no descriptors poll is a plain sleep of 100 ms. Without it the loop would spin,
        // since the connection stays queued and the next accept would fail at once for the same
        // reason.
        poll(nullptr, 0, 100);
    }
}

int acceptWaiting(int listenFd)
{
    // F_SETFL replaces the whole set of status flags, so the present ones are read first and kept.
    // When the socket is non-blocking already the second call is skipped.
    const int flags = fcntl(listenFd, F_GETFL);
    if (flags < 0 || (!(flags & O_NONBLOCK) && fcntl(listenFd, F_SETFL, flags | O_NONBLOCK) != 0))
        return -1;
    const int fd = acceptNext(listenFd);
    // A shortage of descriptors or memory is passed on as "none waiting", so the caller can come
    // back later instead of giving up a socket that still works.
    if (fd < 0 && (errno == EWOULDBLOCK || outOfResources()))
        errno = EAGAIN;
    return fd;
}

bool waitReadable(int fd, int timeoutMs)
{
    pollfd p {fd, POLLIN, 0};
    for (;;) {
        const int n = poll(&p, 1, timeoutMs);
        // revents is not looked at: poll also reports hang-ups and errors that were not asked for,
        // and a read returns at once for those too.
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true;   // the following read reports the failure
    }
}

size_t waitReadableAny(const int* fds, bool* ready, size_t count, int timeoutMs)
{
    std::vector<pollfd> p(count);
    // Negative descriptors keep their place in the array. poll skips them and leaves their revents
    // 0, so index i means the same descriptor in fds, p and ready.
    for (size_t i = 0; i < count; ++i)
        p[i] = {fds[i], POLLIN, 0};
    int n;
    do
        n = poll(p.data(), p.size(), timeoutMs);
    while (n < 0 && errno == EINTR);
    for (size_t i = 0; i < count; ++i)
        // A failed wait reports every watched descriptor: the reads that follow tell what is wrong.
        ready[i] = n < 0 ? fds[i] >= 0 : p[i].revents != 0;
    return n < 0 ? count : static_cast<size_t>(n);
}

bool hasBytesAvailable(int fd, bool& alive)
{
    pollfd p {fd, POLLIN, 0};
    int n;
    do
        n = poll(&p, 1, 0);
    while (n < 0 && errno == EINTR);
    // POLLHUP is left out on purpose of this test: a peer that has hung up may have left bytes to
    // read, and the byte count below decides that case.
    if (n < 0 || (p.revents & (POLLERR | POLLNVAL))) {
        alive = false;
        return false;
    }
    if (n == 0) {
        alive = true;
        return false;
    }
    int waiting = 0;
    // If the peer sent 5 bytes and closed, waiting is 5 and the connection still counts as alive.
    // Once they are read, poll still reports it readable, waiting is 0 and alive becomes false.
    if (ioctl(fd, FIONREAD, &waiting) != 0) {
        alive = false;
        return false;
    }
    // Readable with nothing to read is the end of the stream.
    alive = waiting > 0;
    return alive;
}

long long readSome(int fd, void* buffer, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        // A short count is handed back as it is, with no attempt to fill the buffer.
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}

size_t writeAll(int fd, const void* a, size_t na, const void* b, size_t nb, int* error)
{
    if (error)
        *error = 0;
    // Both blocks go into one list, so a single call can send them together. From here on part is
    // the first unfinished block and count the number left; the const_casts serve the iovec type,
    // and the data is only read.
    iovec parts[2] = {{const_cast<void*>(a), na}, {const_cast<void*>(b), nb}};
    iovec* part = parts;
    int count = 2;
    // Empty blocks at the front are dropped, so with both empty no call is made and the result is
    // 0.
    while (count > 0 && part->iov_len == 0) {
        ++part;
        --count;
    }
    size_t written = 0;
    bool socket = true;
    while (count > 0) {
        ssize_t n;
        if (socket) {
            msghdr message {};
            message.msg_iov = part;
            message.msg_iovlen = static_cast<size_t>(count);
            n = sendmsg(fd, &message, MSG_NOSIGNAL);
            // ENOTSOCK means that nothing was sent, so the same blocks are tried again with
            // writev, which serves the rest of this call.
            if (n < 0 && errno == ENOTSOCK) {
                socket = false;
                continue;
            }
        } else {
            n = writev(fd, part, count);
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = errno;
            break;
        }
        // Trying again after a count of 0 could loop for ever; *error stays 0 here.
        if (n == 0)
            break;
        written += static_cast<size_t>(n);
        size_t done = static_cast<size_t>(n);
        // With blocks of 8 and 100 bytes and 20 written, the first is finished, done falls to 12,
        // and the second goes on at offset 12 with 88 bytes left. An empty second block is passed
        // over here too.
        while (count > 0 && done >= part->iov_len) {
            done -= part->iov_len;
            ++part;
            --count;
        }
        if (count > 0) {
            part->iov_base = static_cast<char*>(part->iov_base) + done;
            part->iov_len -= done;
        }
    }
    return written;
}

bool setSendTimeout(int fd, int timeoutMs)
{
    timeval t {};
    // 1500 ms becomes 1 s and 500000 µs. Zero and negative values leave the time at zero, which
    // means no limit.
    if (timeoutMs > 0) {
        t.tv_sec = timeoutMs / 1000;
        t.tv_usec = (timeoutMs % 1000) * 1000;
    }
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t) == 0;
}

void shutdownWrite(int fd)
{
    shutdown(fd, SHUT_WR);
}

void closeSocket(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

bool makePair(int fds[2])
{
    return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0;
}

int listenLoopback(uint16_t& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    // Lets a port be bound again while old connections on it are still in their closing wait. The
    // result is ignored, as bind reports what matters.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    // getsockname replaces the address with the bound one, which is how a port chosen by the
    // system becomes known.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // close may change errno, so the cause of the failure is kept across it.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

int connectLoopback(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    int result;
    do
        result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

}  // namespace KySocket
