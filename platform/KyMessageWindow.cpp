// The editor's message window: the per-user socket folder, lookup, sending and receiving.
#include "KyMessageWindow.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "KyMd5.h"
#include "KyPath.h"
#include "KyTempFiles.h"

namespace KyMessageWindow {

namespace {

constexpr const char* FolderName = "quillmark";

// A folder only this user may enter: made 0700 when missing; not a link, owned by us, closed to
// group and others.
bool privateFolder(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)) return false;
        if (::lstat(path.c_str(), &st) != 0) return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        errno = EPERM;
        return false;
    }
    return true;
}

std::string folderBytes()
{
    std::string base;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        base = runtime;
    } else {
        base = KyPath::toBytes(KyTempFiles::userTempFolder());
        if (base.empty()) return {};
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string path = base + "/" + FolderName;
    return privateFolder(path) ? path : std::string();
}

bool plainByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
           || c == '.';
}

std::string fileNameOf(const std::string& name, size_t room)
{
    static const char hex[] = "0123456789abcdef";
    std::string encoded;
    for (unsigned char c : name) {
        if (plainByte(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    // A name that could be taken for a hash ("h-...") or would hide its file (".") is hashed too.
    if (!encoded.empty() && encoded.size() <= room && encoded[0] != '.' && encoded.compare(0, 2, "h-") != 0)
        return encoded;
    unsigned char digest[16];
    KyMd5::digest(name.data(), name.size(), digest);
    std::string hashed = "h-";
    for (unsigned char c : digest) {
        hashed += hex[c >> 4];
        hashed += hex[c & 15];
    }
    return hashed;
}

// The socket of that name (the default one for null) in the folder dir.
std::string socketBytesIn(const std::string& dir, const char16_t* name)
{
    if (dir.empty()) return {};
    const std::u16string given = name && *name ? std::u16string(name) : std::u16string(DefaultName);
    const size_t room = sizeof(sockaddr_un{}.sun_path) - 1;
    if (dir.size() + 1 >= room) {
        errno = ENAMETOOLONG;
        return {};
    }
    const std::string path = dir + "/" + fileNameOf(KyPath::toBytes(given), room - dir.size() - 1);
    if (path.size() > room) {
        errno = ENAMETOOLONG;
        return {};
    }
    return path;
}

std::string socketBytes(const char16_t* name)
{
    return socketBytesIn(folderBytes(), name);
}

bool addressOf(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// A connected socket to path, or -1 (errno set; ECONNREFUSED: nobody listens there).
int connectTo(const std::string& path)
{
    sockaddr_un address;
    if (!addressOf(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
        if (errno != EINTR) break;
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

// A name of its own in the folder of path for a file nobody looks up (lookups skip "." files).
std::string hiddenBeside(const std::string& path, const char* what)
{
    static std::atomic<unsigned> made{0};
    const std::string name = std::string(".") + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
    return path.substr(0, path.rfind('/') + 1) + name;
}

// Removes the socket file at path that refused a connection. An editor may have put its live socket
// there since: the file is moved aside and asked again, and put back when it answers.
void removeStale(const std::string& path)
{
    const std::string aside = hiddenBeside(path, "stale");
    if (::rename(path.c_str(), aside.c_str()) != 0) return;
    const int fd = connectTo(aside);
    if (fd >= 0) {
        ::close(fd);
        const int kept = ::link(aside.c_str(), path.c_str());
        (void)kept;
    }
    ::unlink(aside.c_str());
}

// Whether an editor answers at path; a socket file nobody listens on is removed.
bool answers(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    const int fd = connectTo(path);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == ECONNREFUSED) removeStale(path);
    return false;
}

bool writeFully(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads what is there of the size bytes at data, without waiting: the count read so far grows.
// Pending while bytes are missing; Dropped when the peer closed or failed.
Received readSome(int fd, char* data, size_t size, size_t& done)
{
    while (done < size) {
        const ssize_t n = ::recv(fd, data + done, size - done, MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Received::Pending;
        return Received::Dropped;
    }
    return Received::Message;
}

}  // namespace

std::u16string folder()
{
    return KyPath::fromBytes(folderBytes());
}

std::u16string socketPath(const char16_t* name)
{
    return KyPath::fromBytes(socketBytes(name));
}

std::u16string find(const char16_t* name)
{
    // The folder is made and checked once per lookup.
    const std::string dir = folderBytes();
    if (name) {
        const std::string path = socketBytesIn(dir, name);
        return !path.empty() && answers(path) ? KyPath::fromBytes(path) : std::u16string();
    }
    const std::string preferred = socketBytesIn(dir, nullptr);
    if (preferred.empty()) return {};
    if (answers(preferred)) return KyPath::fromBytes(preferred);
    std::vector<std::string> others;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            const std::string file = dir + "/" + entry->d_name;
            if (entry->d_name[0] != '.' && file != preferred) others.push_back(file);
        }
        ::closedir(d);
    }
    for (const std::string& file : others)
        if (answers(file)) return KyPath::fromBytes(file);
    return {};
}

std::u16string find()
{
    return find(nullptr);
}

bool post(const std::u16string& path, const std::u16string& text)
{
    const std::string bytes = KyPath::toBytes(text);
    if (bytes.size() > MaxMessageBytes) {
        errno = EMSGSIZE;
        return false;
    }
    const int fd = connectTo(KyPath::toBytes(path));
    if (fd < 0) return false;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    const char header[4] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                            static_cast<char>(size)};
    std::string message(header, sizeof header);
    message += bytes;
    const bool ok = writeFully(fd, message.data(), message.size());
    const int saved = errno;
    ::close(fd);
    if (!ok) errno = saved;
    return ok;
}

// ---- receiving ----

bool Listener::listen(const char16_t* name)
{
    close();
    const std::string path = socketBytes(name);
    if (path.empty()) return false;
    if (answers(path)) {
        errno = EADDRINUSE;
        return false;
    }
    // The socket listens under a hidden name before it takes the window's name: a lookup must
    // never meet it bound but not yet listening, take it for stale and remove it.
    const std::string hidden = hiddenBeside(path, "new");
    sockaddr_un address;
    if (!addressOf(hidden, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    ::unlink(hidden.c_str());  // a dead process's leftover: the name holds our process id
    struct stat st;
    bool named = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 128) == 0
                 && ::lstat(hidden.c_str(), &st) == 0;
    if (named) {
        // link() never replaces: of two editors starting with one name, one gets it.
        named = ::link(hidden.c_str(), path.c_str()) == 0;
        if (!named && errno == EEXIST) {
            if (answers(path)) {
                errno = EADDRINUSE;
            } else {
                // A stale socket is gone by now; anything else of that name is not ours to keep.
                struct stat there;
                if (::lstat(path.c_str(), &there) == 0 && !S_ISSOCK(there.st_mode)) ::unlink(path.c_str());
                named = ::link(hidden.c_str(), path.c_str()) == 0;
            }
        }
    }
    const int saved = errno;
    ::unlink(hidden.c_str());
    if (!named) {
        ::close(fd);
        errno = saved;
        return false;
    }
    socketDevice = st.st_dev;
    socketInode = st.st_ino;
    listenFd = fd;
    socketFile = KyPath::fromBytes(path);
    return true;
}

Received Listener::accept(Incoming& connection)
{
    connection.close();
    if (listenFd < 0) return Received::Nothing;
    int fd;
    for (;;) {
        fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0 || errno != EINTR) break;
    }
    if (fd < 0) return Received::Nothing;

    const uid_t wanted = expectedUid == static_cast<uid_t>(-1) ? ::geteuid() : expectedUid;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != wanted) {
        ::close(fd);
        return Received::Refused;
    }
    connection.sock = fd;
    connection.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadTimeoutMs);
    return Received::Pending;
}

Received Listener::receive(std::u16string& text)
{
    text.clear();
    Incoming connection;
    const Received taken = accept(connection);
    if (taken != Received::Pending) return taken;
    for (;;) {
        const Received r = connection.read(text);
        if (r != Received::Pending) return r;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(connection.deadline()
                                                                                - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Received::Dropped;
        pollfd p{connection.fd(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return Received::Dropped;
    }
}

// ---- a connection being read ----

Incoming& Incoming::operator=(Incoming&& other) noexcept
{
    if (this == &other) return *this;
    close();
    sock = std::exchange(other.sock, -1);
    until = other.until;
    std::memcpy(header, other.header, sizeof header);
    headerRead = std::exchange(other.headerRead, 0);
    body = std::move(other.body);
    bodyRead = std::exchange(other.bodyRead, 0);
    return *this;
}

Received Incoming::read(std::u16string& text)
{
    text.clear();
    if (sock < 0) return Received::Dropped;
    Received r = Received::Message;
    if (headerRead < sizeof header) {
        r = readSome(sock, reinterpret_cast<char*>(header), sizeof header, headerRead);
        if (r == Received::Pending) return r;
        if (r == Received::Message) {
            const uint32_t size = (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16)
                                  | (uint32_t{header[2]} << 8) | uint32_t{header[3]};
            // An empty or oversized message is dropped unread.
            if (size > 0 && size <= MaxMessageBytes)
                body.assign(size, '\0');
            else
                r = Received::Dropped;
        }
    }
    if (r == Received::Message) {
        r = readSome(sock, body.data(), body.size(), bodyRead);
        if (r == Received::Pending) return r;
        if (r == Received::Message) text = KyPath::fromBytes(body);
    }
    close();
    return r;
}

void Incoming::close()
{
    if (sock >= 0) ::close(sock);
    sock = -1;
    headerRead = 0;
    body.clear();
    bodyRead = 0;
}

void Listener::close()
{
    if (listenFd < 0) return;
    // The file goes first, while the socket still listens, so that nobody finds it refusing. Another
    // editor may have taken the name over since: only our own socket file goes.
    const std::string path = KyPath::toBytes(socketFile);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && st.st_dev == socketDevice && st.st_ino == socketInode)
        ::unlink(path.c_str());
    ::close(listenFd);
    listenFd = -1;
    socketFile.clear();
}

}  // namespace KyMessageWindow
