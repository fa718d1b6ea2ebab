// Fuzzes what the HTTP client makes of an answer: a server on 127.0.0.1 answers every connection
// with the input's bytes as they stand (status line, headers, body, or anything else) and closes
// it; the client fetches from it without following redirects and reports its lines and cookies.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "HttpExchange.h"
#include "KyHttpClient.h"

namespace {

std::mutex answerLock;
std::string answer;
int listener = -1;
uint16_t port = 0;

void serve()
{
    for (;;) {
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0) continue;
        // The request is read up to its blank line (or a second of silence), then answered.
        timeval wait{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string request;
        char piece[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(peer, piece, sizeof piece, 0);
            if (n <= 0) break;
            request.append(piece, static_cast<size_t>(n));
        }
        std::string bytes;
        {
            std::lock_guard<std::mutex> hold(answerLock);
            bytes = answer;
        }
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(peer, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(peer, SHUT_WR);
        while (::recv(peer, piece, sizeof piece, 0) > 0) {
        }
        ::close(peer);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Only the local server is asked: no proxy of the environment.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    static QCoreApplication application(*argc, *argv);
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    port = ntohs(address.sin_port);
    std::thread(serve).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::lock_guard<std::mutex> hold(answerLock);
        answer.assign(reinterpret_cast<const char*>(data), size);
    }
    KyHttp::Request request;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/page.html";
    request.url = std::u16string(url.begin(), url.end());
    request.maxRedirects = 0;
    request.timeoutMs = 5000;
    request.idleTimeoutMs = 2000;
    size_t lines = 0;
    KyHttp::Events events;
    events.responseLine = [&lines](const std::string& line) {
        ++lines;
        (void)KyHttp::redactedHeaderLine(line);
    };
    events.cookie = [](const std::string& setCookie, const std::u16string& from) {
        if (setCookie.find('\n') != std::string::npos || from.empty()) std::abort();
    };
    const KyHttp::Response response = httptest::exchange(request, events);
    if (response.error == KyHttp::Error::None && (response.status < 100 || response.status > 599)) std::abort();
    for (const KyHttp::Header& header : response.headers) (void)KyHttp::redactedHeaderLine(header.name + ": " + header.value);
    return 0;
}
