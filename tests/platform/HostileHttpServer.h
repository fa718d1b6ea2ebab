// Hostile HTTP servers for tests, on 127.0.0.1 only: an endless body, a huge announced body, a
// drip of one byte at a time, no answer at all, a redirect loop, a gzip bomb and a canned answer
// sent as it is (broken chunk sizes, binary types, cookies, odd status lines). Plain sockets on
// threads of their own, so that they serve while the test's thread turns its event loop. Every
// loop is bounded in time and ends when the client goes or the server is destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hostile {

enum class Mode {
    EndlessChunked,  // 200, chunked, 64 KB chunks without end
    Huge,            // 200, Content-Length 2 GB, then zeros
    Drip,            // 200, Content-Length 100000, one byte every 100 ms
    Silent,          // reads the request and never answers
    RedirectLoop,    // 302 to itself, every time
    GzipBomb,        // 200, Content-Encoding gzip: 1 MB that unpacks to 1 GB of zeros
    Canned,          // the answer given to the server, byte for byte, then the connection closes
    ConnectProxy,    // an HTTP proxy that tunnels CONNECT host:port to 127.0.0.1:port (nothing else)
    Socks5Proxy,     // a SOCKS5 proxy (no authentication) that connects to 127.0.0.1 at the port asked for
};

// The bytes deflated with zlib's window bits: 15 the zlib form, -15 the bare data, 15 + 16 gzip.
inline std::string packed(const std::string& bytes, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// The bytes packed by gzip (one member).
inline std::string gzipped(const std::string& bytes)
{
    return packed(bytes, 15 + 16);
}

// A chunked 200 whose second chunk size is size (after a first chunk that is a page of its own).
inline std::string brokenChunkAnswer(const std::string& size)
{
    const std::string first = "<!DOCTYPE html>\n<title>t</title><p>first chunk</p>\n";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%zx", first.size());
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n"
           + std::string(hex) + "\r\n" + first + "\r\n" + size + "\r\n<p>the rest</p>\r\n0\r\n\r\n";
}
// Chunk sizes that are no size: not hexadecimal, past 63 bits, negative.
inline const char* const BrokenChunkSizes[] = {"ZZ", "FFFFFFFFFFFFFFFF", "-5"};

// Chunked 200s broken otherwise, and what the failure's reason says: a chunk's data not followed
// by CR LF, and bodies cut before their last chunk (the connection closes).
struct BrokenChunking {
    const char* what;
    std::string answer;
    const char* says;
};
inline std::vector<BrokenChunking> brokenChunkings()
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n";
    return {
        {"no CR LF after the data", head + "5\r\n<p>ab<p>cd\r\n0\r\n\r\n", "not followed by a line end"},
        {"cut before the end chunk", head + "5\r\n<p>ab\r\n", "cut short"},
        {"cut inside a chunk", head + "40\r\n<p>only a part", "cut short"},
        {"cut after the end chunk's size", head + "5\r\n<p>ab\r\n0\r\n", "cut short"},
    };
}

// A 200 of that media type with a few bytes of body.
inline std::string typedAnswer(const std::string& type)
{
    const std::string body("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}
// Answers the editor refuses to open as text.
inline const char* const BinaryTypes[] = {"application/octet-stream", "image/png"};

// A 200 page that sets these cookies, one Set-Cookie header each, between two other headers.
inline std::string cookieAnswer(const std::vector<std::string>& cookies)
{
    const std::string body = "<!DOCTYPE html>\n<title>t</title><p>cookies</p>\n";
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n";
    for (const std::string& c : cookies) head += "Set-Cookie: " + c + "\r\n";
    return head + "X-After-Cookies: yes\r\nContent-Length: " + std::to_string(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}
// Set-Cookie values as a server on 127.0.0.1 sends them, and whether a client may keep them: a
// Domain attribute the host does not domain-match is refused, and an IP address matches only itself.
struct CookieCase {
    const char* setCookie;
    bool kept;
};
inline const CookieCase CookieTable[] = {
    {"tld=1; Domain=com", false},       {"suffix=2; Domain=co.uk", false},
    {"other=3; Domain=127.0.0.2", false}, {"name=4; Domain=localhost", false},
    {"dotted=5; Domain=.0.0.1", false},  {"self=6; Domain=127.0.0.1", true},
    {"plain=7", true},
};

// The resident and peak memory of this process in kB (VmRSS, VmHWM of /proc/self/status).
inline long memoryKb(const char* field = "VmRSS:")
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == field) {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return -1;
}

class Server {
public:
    explicit Server(Mode mode, std::chrono::seconds limit = std::chrono::seconds(30)) : mode(mode), limit(limit)
    {
        open();
    }
    // Serves answer, as it is, to every request.
    explicit Server(std::string answer, std::chrono::seconds limit = std::chrono::seconds(30))
        : mode(Mode::Canned), limit(limit), canned(std::move(answer))
    {
        open();
    }
    ~Server()
    {
        stopping = true;
        acceptor.join();
        std::lock_guard<std::mutex> hold(lock);
        for (std::thread& t : connections) t.join();
        ::close(listener);
    }

    std::u16string url(const std::string& path = "/") const
    {
        const std::string text = "http://127.0.0.1:" + std::to_string(boundPort) + path;
        return std::u16string(text.begin(), text.end());
    }
    int requests() const { return seen.load(); }
    // Body bytes written to clients so far.
    uint64_t sent() const { return sentBytes.load(); }
    // The heads of the requests received (request line and headers), in order.
    std::vector<std::string> heads() const
    {
        std::lock_guard<std::mutex> hold(headLock);
        return received;
    }
    // The value of header name (case-insensitive, "" when missing) in the request head.
    static std::string headerOf(const std::string& head, const std::string& name)
    {
        size_t at = head.find("\r\n");
        while (at != std::string::npos && at + 2 < head.size()) {
            const size_t end = head.find("\r\n", at + 2);
            const std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
            const size_t colon = line.find(':');
            if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0) {
                size_t v = colon + 1;
                while (v < line.size() && line[v] == ' ') ++v;
                return line.substr(v);
            }
            at = end;
        }
        return {};
    }
    // Connections of this process to the server that are still open on the client's side
    // (ESTABLISHED in /proc/net/tcp with the server's port as their remote port).
    int openFromClients() const
    {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);
        int open = 0;
        while (std::getline(table, line)) {
            unsigned remotePort = 0, state = 0;
            char local[64], remote[64];
            if (std::sscanf(line.c_str(), " %*d: %63s %63s %x", local, remote, &state) != 3) continue;
            const char* colon = std::strchr(remote, ':');
            if (!colon || std::sscanf(colon + 1, "%x", &remotePort) != 1) continue;
            if (remotePort == boundPort && state == 1) ++open;
        }
        return open;
    }
    static bool hasHeader(const std::string& head, const std::string& name)
    {
        return strcasestr(head.c_str(), ("\r\n" + name + ":").c_str()) != nullptr;
    }

private:
    void open()
    {
        if (mode == Mode::GzipBomb) bomb = gzipOfZeros(1024u << 20);
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 16);
        socklen_t size = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        boundPort = ntohs(address.sin_port);
        acceptor = std::thread([this] { acceptLoop(); });
    }

    static std::string gzipOfZeros(uint64_t size)
    {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 16);
        std::string packed;
        for (uint64_t done = 0; done < size; done += zeros.size()) {
            z.next_in = zeros.data();
            z.avail_in = static_cast<uInt>(zeros.size());
            const int flush = done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, flush);
                packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        return packed;
    }

    bool expired(std::chrono::steady_clock::time_point start) const
    {
        return stopping || std::chrono::steady_clock::now() - start > limit;
    }

    void acceptLoop()
    {
        const auto start = std::chrono::steady_clock::now();
        while (!expired(start)) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> hold(lock);
            connections.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    // False when the client has gone or time is up.
    bool send(int fd, const char* data, size_t size, std::chrono::steady_clock::time_point start, bool body = true)
    {
        while (size > 0) {
            if (expired(start)) return false;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            if (body) sentBytes += static_cast<uint64_t>(n);
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    bool send(int fd, const std::string& text, std::chrono::steady_clock::time_point start, bool body = false)
    {
        return send(fd, text.data(), text.size(), start, body);
    }

    void serve(int fd)
    {
        const auto start = std::chrono::steady_clock::now();
        if (mode == Mode::Socks5Proxy) return socks(fd, start);
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (expired(start)) return;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> hold(headLock);
            received.push_back(head.substr(0, head.find("\r\n\r\n")));
        }
        ++seen;
        const std::string zeros(64 * 1024, '0');
        switch (mode) {
        case Mode::EndlessChunked: {
            if (!send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n", start)) return;
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", zeros.size());
            const std::string chunk = size + zeros + "\r\n";
            while (send(fd, chunk.data(), chunk.size(), start)) {}
            return;
        }
        case Mode::Huge:
            if (!send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2147483648\r\n\r\n", start)) return;
            while (send(fd, zeros.data(), zeros.size(), start)) {}
            return;
        case Mode::Drip:
            if (!send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n", start)) return;
            for (int i = 0; i < 100000 && send(fd, "x", 1, start, true); ++i) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 100) > 0 && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) == 0) return;
            }
            return;
        case Mode::Silent:
            while (!expired(start)) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
            }
            return;
        case Mode::RedirectLoop:
            send(fd, "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", start);
            return;
        case Mode::GzipBomb:
            if (!send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\nContent-Length: "
                              + std::to_string(bomb.size()) + "\r\n\r\n",
                      start))
                return;
            send(fd, bomb.data(), bomb.size(), start);
            return;
        case Mode::ConnectProxy:
            tunnel(fd, head, start);
            return;
        case Mode::Socks5Proxy:  // served before any head is read
            return;
        case Mode::Canned:
            send(fd, canned, start);
            ::shutdown(fd, SHUT_WR);
            // Read on until the client goes, so that the close is never a reset that beats the answer.
            while (!expired(start)) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
            }
            return;
        }
    }

    // A connection to 127.0.0.1 at port; -1 when refused.
    static int connectLocal(unsigned port)
    {
        const int out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(out, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return out;
        ::close(out);
        return -1;
    }

    // The bytes each way between the client and out until either side closes.
    void relay(int fd, int out, std::chrono::steady_clock::time_point start)
    {
        char buffer[16384];
        while (!expired(start)) {
            pollfd p[2] = {{fd, POLLIN, 0}, {out, POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0) continue;
            bool closed = false;
            for (int i = 0; i < 2 && !closed; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
                closed = n <= 0 || !send(i == 0 ? out : fd, buffer, static_cast<size_t>(n), start, false);
            }
            if (closed) break;
        }
        ::close(out);
    }

    // CONNECT 127.0.0.1:port: a connection there, "200 Connection established", then the relay.
    void tunnel(int fd, const std::string& head, std::chrono::steady_clock::time_point start)
    {
        unsigned port = 0;
        if (std::sscanf(head.c_str(), "CONNECT 127.0.0.1:%u ", &port) != 1) {
            send(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", start);
            return;
        }
        const int out = connectLocal(port);
        if (out < 0) {
            send(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", start);
            return;
        }
        if (send(fd, "HTTP/1.1 200 Connection established\r\n\r\n", start)) relay(fd, out, start);
        else ::close(out);
    }

    // Exactly size bytes from the client; false when it goes or time is up.
    bool receive(int fd, unsigned char* data, size_t size, std::chrono::steady_clock::time_point start)
    {
        while (size > 0) {
            if (expired(start)) return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, data, size, 0);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // SOCKS5 (RFC 1928) without authentication: CONNECT to an IPv4 address or a name, answered by
    // a connection to 127.0.0.1 at the port asked for; the target ("name:port") is logged as a head.
    void socks(int fd, std::chrono::steady_clock::time_point start)
    {
        unsigned char greeting[2], methods[255], request[4], length = 0, port[2];
        if (!receive(fd, greeting, 2, start) || greeting[0] != 5 || !receive(fd, methods, greeting[1], start)) return;
        if (!send(fd, std::string("\x05\x00", 2), start)) return;
        if (!receive(fd, request, 4, start) || request[0] != 5 || request[1] != 1) return;
        std::string host;
        if (request[3] == 1) {
            unsigned char ip[4];
            if (!receive(fd, ip, 4, start)) return;
            host = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." + std::to_string(ip[3]);
        } else if (request[3] == 3) {
            unsigned char name[255];
            if (!receive(fd, &length, 1, start) || !receive(fd, name, length, start)) return;
            host.assign(reinterpret_cast<char*>(name), length);
        } else {
            return;
        }
        if (!receive(fd, port, 2, start)) return;
        const unsigned number = port[0] * 256u + port[1];
        {
            std::lock_guard<std::mutex> hold(headLock);
            received.push_back(host + ":" + std::to_string(number));
        }
        ++seen;
        const int out = connectLocal(number);
        const std::string reply = out < 0 ? std::string("\x05\x05\x00\x01\0\0\0\0\0\0", 10) : std::string("\x05\x00\x00\x01\0\0\0\0\0\0", 10);
        if (out < 0) {
            send(fd, reply, start);
            return;
        }
        if (send(fd, reply, start)) relay(fd, out, start);
        else ::close(out);
    }

    Mode mode;
    std::chrono::seconds limit;
    std::string bomb;
    std::string canned;
    int listener = -1;
    uint16_t boundPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> seen{0};
    std::atomic<uint64_t> sentBytes{0};
    std::mutex lock;
    mutable std::mutex headLock;
    std::vector<std::string> received;
    std::vector<std::thread> connections;
    std::thread acceptor;
};

}  // namespace hostile
