// KyHttp: the programs' one HTTP and HTTPS client, on libcurl (loaded on first use) through its
// multi interface, driven by the owning thread's Qt event loop (socket notifiers and a timer).
// Each hop is a transfer of its own; the request goes out exactly as logged (Events::requestLine,
// from libcurl's debug callback, so the log shows what went out).
//
// TLS: TLS 1.2 or later, the peer's certificate checked against the system's certificate store
// and the host name; a failure is never overridden, it ends the request with Error::Tls and the
// reason in tlsErrors. Proxies are the system's (http_proxy, https_proxy, all_proxy, no_proxy):
// plain http goes to an HTTP proxy with the full address, https through its CONNECT tunnel, and a
// socks4, socks5 or socks5h proxy carries either.
//
// The body is taken as it arrives, so an endless or huge answer costs no memory beyond the limit
// of Request::maxBytes, and abort() or the cancel flag end it at once. A compressed body (gzip or
// deflate, also a chain of them such as "gzip, gzip", unpacked in order) is unpacked by the client;
// one that unpacks to far more than it packs, or an encoding it cannot unpack, ends with
// Error::Content. A failed exchange has closed its connections by the time done runs. An answer
// with a status outside 100-599, a broken chunked framing or a head past the bounds ends with
// Error::Protocol; a body cut short before its Content-Length or its last chunk ends with
// Error::Content. With both Transfer-Encoding: chunked and a Content-Length, the chunks count.
//
// Redirects are followed by the client itself (up to maxRedirects), so that every hop is seen:
// each Location goes to Events::redirect, the body file starts again, the headers and cookies of
// each hop are reported, and only the last answer's headers and body are kept. A redirect to
// another scheme than http or https, or from https to http, is refused.
//
// Credentials are offered only when the server asks (401) and only to the origin (scheme, host
// and port) of the request's url, never after a redirect to another origin, with the strongest
// scheme the server offers among Negotiate, NTLM, Digest and Basic. Over plain http they go only
// when Events::allowPlainCredentials answers yes: the exchange waits, its clocks stopped, until
// then, and the question is put from the event loop, never from inside a transfer's callback. No
// cookie is stored or sent by the client: the caller gives each hop's Cookie header
// (Request::cookies) and stores what Events::cookie reports.
//
// Threads: a Transfer lives on the thread that makes it and needs that thread's event loop; its
// callbacks arrive there, each from the event loop, none from inside libcurl (but the two hooks
// headEnd and data, which only decide).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace KyHttp {

struct Header {
    std::string name;
    std::string value;  // bytes as sent or received (Latin-1 or UTF-8)
};

struct Request {
    std::string method = "GET";  // "GET", "POST", "HEAD"
    std::u16string url;          // http or https; an anchor is not sent
    // Sent on every hop as given (Host and Content-Length are the client's); a header with an empty
    // value is not sent, so that without a User-Agent none goes out. Line breaks in a value go out
    // as blanks. The client adds Accept-Encoding (gzip, deflate) and Connection (close) unless given.
    std::vector<Header> headers;
    std::string body;            // the POST body (also when empty)
    std::string contentType = "application/x-www-form-urlencoded";  // of a POST body
    // Not empty: the last answer's body goes into this file (opened without following a link,
    // created with mode 0600 when missing, emptied at each hop); else into Response::body.
    std::u16string bodyFile;
    // Without bodyFile: a body that grows past this many bytes moves into a private temporary file
    // (KyTempFiles, mode 0600, a fresh name) named in Response::bodyFile, which the caller then
    // owns and deletes. 0: always in memory.
    uint64_t memoryLimit = 0;
    // The most body bytes (as unpacked) taken; an answer that announces or sends more ends with
    // Error::TooLarge and nothing of it is kept. 0: no limit.
    uint64_t maxBytes = 0;
    int timeoutMs = 120000;     // the whole exchange; 0: none
    int idleTimeoutMs = 30000;  // no byte moved for this long; 0: none
    bool sendCredentials = false;
    std::u16string username;
    std::u16string password;
    int maxRedirects = 10;
    bool http10 = false;  // an HTTP/1.0 request line (else HTTP/1.1)
    // The Cookie header of each hop (its url); empty or null: none.
    std::function<std::string(const std::u16string& url)> cookies;
};

enum class Error {
    None,        // an HTTP answer arrived (whatever its status)
    Aborted,     // abort()
    Timeout,
    Tls,         // handshake or certificate refused: see tlsErrors
    HostNotFound,
    Connection,  // refused, reset, closed early, proxy trouble
    Redirect,    // a redirect the client refuses to follow, or too many of them
    TooLarge,    // the body is larger than Request::maxBytes
    Content,     // the body was cut short or could not be unpacked (the answer's status stays)
    File,        // the body file could not be opened or written
    BadUrl,
    Protocol,    // a malformed answer (a status outside 100-599)
    Refused,     // Events::headEnd or Events::data refused the answer (errorText: their reason)
};

struct Response {
    int status = 0;  // of the last answer; 0 when none arrived
    std::string reason;
    std::string version;  // "1.1" or "1.0", from the status line
    std::vector<Header> headers;  // the last answer's, in order
    std::u16string finalUrl;
    std::vector<std::u16string> redirects;  // every Location followed, resolved, in order
    std::string body;                       // without a body file
    std::u16string bodyFile;                // the temporary file of a body past Request::memoryLimit
    uint64_t bodyBytes = 0;
    Error error = Error::None;
    std::u16string errorText;  // empty without error
    std::u16string tlsErrors;  // the TLS faults, one per line
    uint64_t milliseconds = 0;
    // libcurl's result (a CURLcode) of the last hop: 0 (CURLE_OK) when an answer was read whole;
    // CURLE_OPERATION_TIMEDOUT for the client's own time limits, CURLE_ABORTED_BY_CALLBACK for
    // abort(), the cancel flag and answers the client refused. resultText is libcurl's text of it.
    int result = 0;
    std::u16string resultText;

    // The first header of that name (case-insensitive), or null.
    const std::string* header(std::string_view name) const;
};

struct Events {
    // The request line and each header line of every hop as it goes out (those the client adds
    // included); Authorization and Cookie values read "[redacted]".
    std::function<void(const std::string& line)> requestLine;
    // The status line and each header line of every answer as received (not redacted: the caller
    // shows them through redactedHeaderLine).
    std::function<void(const std::string& line)> responseLine;
    // A Set-Cookie value and the address of the answer that carried it: the first 50 of an answer
    // (a "Note:" response line counts the rest).
    std::function<void(const std::string& setCookie, const std::u16string& url)> cookie;
    std::function<void(const std::u16string& location)> redirect;
    std::function<void(uint64_t received, int64_t total)> progress;  // total -1: unknown
    // Asked once per exchange before credentials go over plain http to origin; null: they do not.
    // Called from the event loop (never inside a transfer's callback) while the exchange waits with
    // its clocks stopped; answer(true) sends them, answer(false) ends the exchange with the 401.
    // answer may be called at once or later (after a question to the user); once the exchange has
    // ended (abort()) or its Transfer has gone, a call does nothing.
    std::function<void(const std::u16string& origin, std::function<void(bool)> answer)> allowPlainCredentials;
    // Hooks that only decide, called inside the exchange (so they must not wait, turn an event loop
    // or touch the Transfer): the end of the last answer's head with its status and Content-Type
    // (empty when none), and each piece of its body as it arrives (unpacked). A non-empty reason
    // ends the exchange with Error::Refused and that reason.
    std::function<std::u16string(int status, const std::string& contentType)> headEnd;
    std::function<std::u16string(const char* data, size_t size)> data;
};

class Transfer {
public:
    Transfer();
    ~Transfer();  // a running exchange is aborted; done is not called then
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Starts the exchange; done runs once, from the event loop, when it has ended (the Transfer may
    // be destroyed inside done). False when one is running already.
    bool start(const Request& request, const Events& events, std::function<void(const Response&)> done);
    // Ends a running exchange with Error::Aborted (done still runs, later).
    void abort();
    bool running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// "Name: [redacted]" for Authorization, Proxy-Authorization, Cookie and Set-Cookie lines; any other
// line as it is.
std::string redactedHeaderLine(std::string_view line);
// "scheme://host:port" in lower case (the default port written out); empty for a text that is no
// http or https address.
std::u16string originOf(std::u16string_view url);
// The proxy the client uses for url ("host:port", from http_proxy, https_proxy and no_proxy), or
// the empty text.
std::u16string proxyFor(std::u16string_view url);

// Whether HTTPS can be used (libcurl and its TLS library are there).
bool tlsAvailable();

// Whether a failed exchange may succeed when tried again, judged by libcurl's result: a time
// limit or an abort, a connection dropped or reset while sending or receiving, an empty answer, a
// local address in use.
bool transient(const Response& answer);

// Tests only: certificates (PEM) trusted besides the system's store, for test servers.
void trustExtraCertificatesForTests(const std::string& pem);

}  // namespace KyHttp
