// KyHttp: the HTTP client on libcurl's multi interface, driven by Qt's event loop.
#include "KyHttpClient.h"
#include "KyHttpSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <zlib.h>

#include "KyDynLib.h"
#include "KyPath.h"
#include "KyTempFiles.h"
#include "KyWide.h"

namespace KyHttp {

namespace {

// A port in the address that no connection can have (past 65535, or not a number): QUrl drops it
// and libcurl would ask the scheme's own port of the host instead.
bool portOutOfRange(const std::u16string& url)
{
    const size_t scheme = url.find(u"://");
    if (scheme == std::u16string::npos) return false;
    const size_t begin = scheme + 3;
    const size_t end = url.find_first_of(u"/?#", begin);
    std::u16string authority = url.substr(begin, end == std::u16string::npos ? std::u16string::npos : end - begin);
    if (const size_t at = authority.rfind(u'@'); at != std::u16string::npos) authority.erase(0, at + 1);
    // An IPv6 literal holds colons of its own.
    const size_t hostEnd = !authority.empty() && authority[0] == u'[' ? authority.find(u']') : 0;
    if (hostEnd == std::u16string::npos) return false;
    const size_t colon = authority.find(u':', hostEnd);
    if (colon == std::u16string::npos) return false;
    unsigned long value = 0;
    for (size_t i = colon + 1; i < authority.size(); ++i) {
        const char16_t c = authority[i];
        if (c < u'0' || c > u'9') return true;
        value = value * 10 + static_cast<unsigned long>(c - u'0');
        if (value > 65535) return true;
    }
    return false;
}

}  // namespace

// ---- one exchange ----

struct Transfer::Impl {
    // The unpacking of one Content-Encoding of the answer, under the client's own bounds.
    struct Unpacker {
        z_stream stream{};
        bool ended = false;
        // "deflate" is meant as a zlib stream, but some servers send the bare deflate data: its
        // first two bytes tell which (held here until they came).
        bool decided = true;
        std::string head;
        ~Unpacker() { inflateEnd(&stream); }
    };

    const Curl* api = nullptr;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::map<curl_socket_t, std::pair<std::unique_ptr<QSocketNotifier>, std::unique_ptr<QSocketNotifier>>> notifiers;
    std::vector<std::unique_ptr<QSocketNotifier>> retired;  // deleted once no signal of theirs runs
    QTimer curlTimer;                                       // libcurl's own time-outs
    QTimer watch;                                           // the client's limits
    bool wired = false;
    bool driving = false;  // inside libcurl
    int inDrive = 0;       // drive()s running, the caller's events included

    Request request;
    Events events;
    std::function<void(const Response&)> done;
    Response response;
    QUrl current;
    QString origin;  // of the request's url: the only one credentials go to
    std::string method;
    std::string body;
    std::string target;  // this hop's address as sent
    int fd = -1;
    std::u16string spillFile;  // the temporary file a large body moved into; ours until handed over
    int hops = 0;
    bool active = false;
    bool waiting = false;  // for the answer to allowPlainCredentials

    // This hop.
    enum class HopEnd { Read, Redirect, AskCredentials };
    HopEnd hopEnd = HopEnd::Read;
    bool credentialsHere = false;  // offered on this hop
    bool hopFinished = false;
    CURLcode hopResult = CURLE_OK;
    Error stopError = Error::None;  // set inside a callback: the hop ends with it
    std::u16string stopText;
    bool plainAsked = false;
    bool plainAllowed = false;
    unsigned long schemesOffered = 0;  // by the last 401 of the credentials' origin; 0: not known

    // The current answer of this hop (a hop may read several: 1xx, libcurl's own 401 before the
    // credentials).
    int status = 0;
    size_t headBytes = 0, headLines = 0;
    int cookies = 0, cookiesLeftOut = 0;
    int64_t announced = -1;
    bool headDone = false;
    uint64_t rawBytes = 0;  // body bytes off the connection (framing taken off, still packed)
    std::vector<std::unique_ptr<Unpacker>> unpackers;  // in the order they unpack
    std::u16string unknownEncoding;                    // an encoding the client cannot unpack
    uint64_t packedBytes = 0;

    // Events for the caller, delivered from the event loop once libcurl has returned.
    std::vector<std::function<void()>> queued;
    bool progressQueued = false;
    uint64_t progressBytes = 0;

    std::chrono::steady_clock::time_point started, lastMove;
    uint64_t waitedMs = 0;  // the time spent waiting for allowPlainCredentials, not counted
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    ~Impl()
    {
        endHop();
        if (multi) api->multiCleanup(multi);
        closeFile();
        dropSpill();
    }

    void wire()
    {
        if (wired) return;
        wired = true;
        curlTimer.setSingleShot(true);
        QObject::connect(&curlTimer, &QTimer::timeout, &curlTimer, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, &watch, [this] { tick(); });
    }

    // ---- libcurl's sockets and timer on the event loop ----

    static int socketCallback(CURL*, curl_socket_t socket, int what, void* self, void*)
    {
        static_cast<Impl*>(self)->watchSocket(socket, what);
        return 0;
    }

    static int timerCallback(CURLM*, long timeoutMs, void* self)
    {
        Impl& d = *static_cast<Impl*>(self);
        if (timeoutMs < 0)
            d.curlTimer.stop();
        else
            d.curlTimer.start(static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    }

    void watchSocket(curl_socket_t socket, int what)
    {
        auto& pair = notifiers[socket];
        auto setOne = [&](std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type, bool on, int flag) {
            if (!on) {
                if (notifier) {
                    notifier->setEnabled(false);
                    retired.push_back(std::move(notifier));
                }
                return;
            }
            if (notifier) return notifier->setEnabled(true);
            notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(socket), type);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                             [this, socket, flag] { drive(socket, flag); });
        };
        const bool reading = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool writing = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        setOne(pair.first, QSocketNotifier::Read, what != CURL_POLL_REMOVE && reading, CURL_CSELECT_IN);
        setOne(pair.second, QSocketNotifier::Write, what != CURL_POLL_REMOVE && writing, CURL_CSELECT_OUT);
        if (what == CURL_POLL_REMOVE) notifiers.erase(socket);
    }

    // libcurl's work for a socket (or its timer), then the caller's events, then the hop's end.
    void drive(curl_socket_t socket, int flags)
    {
        if (driving || !multi) return;
        std::weak_ptr<bool> living = alive;
        driving = true;
        ++inDrive;
        int running = 0;
        api->multiSocketAction(multi, socket, flags, &running);
        int left = 0;
        while (CURLMsg* message = api->multiInfoRead(multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                hopFinished = true;
                hopResult = message->data.result;
            }
        driving = false;
        if (!retired.empty()) dropRetired();
        deliver();
        if (living.expired()) return;
        --inDrive;
        if (active && hopFinished) hopEnded();
    }

    // Notifiers libcurl no longer watches go from the event loop, once none of their signals runs.
    // (An event of the caller that turns an event loop of its own holds them a little longer.)
    void dropRetired(int laterMs = 0)
    {
        QTimer::singleShot(laterMs, &watch, [this] {
            if (inDrive > 0) return dropRetired(50);
            retired.clear();
        });
    }

    void post(std::function<void()> event) { queued.push_back(std::move(event)); }

    void deliver()
    {
        std::weak_ptr<bool> living = alive;
        if (progressQueued) {
            progressQueued = false;
            const uint64_t bytes = progressBytes;
            const int64_t total = announced;
            post([this, bytes, total] {
                if (events.progress) events.progress(bytes, total);
            });
        }
        std::vector<std::function<void()>> now;
        now.swap(queued);
        for (auto& event : now) {
            event();
            if (living.expired()) return;
        }
    }

    // ---- a hop ----

    void dropSpill()
    {
        if (spillFile.empty()) return;
        ::unlink(KyPath::toBytes(spillFile).c_str());
        spillFile.clear();
    }

    // The body so far moves into a new private temporary file; false when none can be made.
    bool spill()
    {
        std::u16string path;
        const int made = KyTempFiles::createUnique(u"download-", u".tmp", path);
        if (made < 0) return false;
        fd = made;
        spillFile = path;
        const bool written = writeAll(fd, response.body.data(), response.body.size());
        response.body.clear();
        response.body.shrink_to_fit();
        return written;
    }

    void closeFile()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // The body kept so far is dropped: a new answer (or hop) starts.
    bool emptyBody()
    {
        response.body.clear();
        response.bodyBytes = 0;
        if (fd >= 0 && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)) return false;
        return true;
    }

    void endHop()
    {
        if (easy) {
            if (multi) api->multiRemove(multi, easy);
            api->easyCleanup(easy);
            easy = nullptr;
        }
        if (headerList) api->slistFreeAll(headerList);
        headerList = nullptr;
        for (auto& [socket, pair] : notifiers) {
            for (auto* notifier : {&pair.first, &pair.second})
                if (*notifier) {
                    (*notifier)->setEnabled(false);
                    retired.push_back(std::move(*notifier));
                }
        }
        notifiers.clear();
        curlTimer.stop();
    }

    void startAnswer()
    {
        status = 0;
        headBytes = headLines = 0;
        cookies = cookiesLeftOut = 0;
        announced = -1;
        headDone = false;
        rawBytes = 0;
        packedBytes = 0;
        unpackers.clear();
        unknownEncoding.clear();
        response.headers.clear();
        response.status = 0;
        response.reason.clear();
        response.version.clear();
    }

    // Whole numbers go to libcurl as the long it reads; pointers as they are.
    template <typename Value>
    void set(CURLoption option, Value value)
    {
        if constexpr (std::is_integral_v<Value> || std::is_enum_v<Value>)
            api->easySetopt(easy, option, static_cast<long>(value));
        else
            api->easySetopt(easy, option, value);
    }

    void sendHop()
    {
        endHop();
        hopEnd = HopEnd::Read;
        hopFinished = false;
        hopResult = CURLE_OK;
        stopError = Error::None;
        stopText.clear();
        errorBuffer[0] = 0;
        startAnswer();
        lastMove = std::chrono::steady_clock::now();
        const bool tls = current.scheme().toLower() == QLatin1String("https");
        easy = api->easyInit();
        if (!easy) return finish(Error::Connection, u"The HTTP library could not start a request", CURLE_OUT_OF_MEMORY);
        target = current.toEncoded(QUrl::RemoveFragment).toStdString();
        set(CURLOPT_URL, target.c_str());
        set(CURLOPT_PRIVATE, this);
        set(CURLOPT_ERRORBUFFER, errorBuffer);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        // The version the user chose ("HTTP/1.1 request"); HTTP/2 is not offered.
        set(CURLOPT_HTTP_VERSION, request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
        set(CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
        set(CURLOPT_PROXY_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        {
            std::lock_guard<std::mutex> hold(extraLock);
            if (!extraCertificates.empty()) {
                curl_blob blob{extraCertificates.data(), extraCertificates.size(), CURL_BLOB_COPY};
                set(CURLOPT_CAINFO_BLOB, &blob);
            }
        }
        // Unpacked by the client under its own bounds; chunks are taken off by libcurl.
        set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
        set(CURLOPT_HTTP_TRANSFER_DECODING, 1L);
        set(CURLOPT_BUFFERSIZE, 256L * 1024);
        set(CURLOPT_HEADERFUNCTION, &Impl::headerCallback);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, &Impl::writeCallback);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_DEBUGFUNCTION, &Impl::debugCallback);
        set(CURLOPT_DEBUGDATA, this);
        set(CURLOPT_VERBOSE, 1L);
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &Impl::progressCallback);
        set(CURLOPT_XFERINFODATA, this);
        if (method == "HEAD") {
            set(CURLOPT_NOBODY, 1L);
        } else if (method == "POST") {
            set(CURLOPT_POST, 1L);
            api->easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            set(CURLOPT_COPYPOSTFIELDS, body.c_str());
        } else if (method != "GET") {
            set(CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        // The headers as given, in their order; libcurl adds Host (and Content-Length of a POST).
        auto given = [this](std::string_view name) {
            for (const Header& h : request.headers)
                if (!h.value.empty() && KyWide::sameAsciiNoCase(h.name, name)) return true;
            return false;
        };
        auto add = [this](const std::string& line) { headerList = api->slistAppend(headerList, line.c_str()); };
        for (const Header& h : request.headers) {
            if (h.value.empty() || KyWide::sameAsciiNoCase(h.name, "Host") || KyWide::sameAsciiNoCase(h.name, "Content-Length")) continue;
            if (KyWide::sameAsciiNoCase(h.name, "User-Agent")) {
                set(CURLOPT_USERAGENT, oneLine(h.value).c_str());  // copied by libcurl
                continue;
            }
            add(oneLine(h.name) + ": " + oneLine(h.value));
        }
        // None of libcurl's own: no "Accept: */*", no "Expect: 100-continue".
        if (!given("Accept")) add("Accept:");
        add("Expect:");
        // Given here, the answer may come packed: the client unpacks it under its limits.
        if (!given("Accept-Encoding")) add("Accept-Encoding: gzip, deflate");
        if (method == "POST" && !given("Content-Type")) add("Content-Type: " + oneLine(request.contentType));
        set(CURLOPT_HTTPHEADER, headerList);
        if (request.cookies) {
            const std::string cookie = oneLine(request.cookies(u16(current.toString())));
            if (!active) return;
            if (!cookie.empty()) set(CURLOPT_COOKIE, cookie.c_str());
        }
        // Credentials: to their own origin only, over plain http only when allowed; libcurl asks
        // the server which schemes it takes and answers with the strongest.
        credentialsHere = request.sendCredentials && originText(current) == origin && (tls || plainAllowed);
        if (credentialsHere) {
            const std::string user = qs(request.username).toUtf8().toStdString();
            const std::string password = qs(request.password).toUtf8().toStdString();
            set(CURLOPT_USERNAME, user.c_str());
            set(CURLOPT_PASSWORD, password.c_str());
            // Offered Basic alone (as the 401 before said), it goes at once; else libcurl asks first.
            api->easySetopt(easy, CURLOPT_HTTPAUTH, schemesOffered ? schemesOffered : AnsweredSchemes);
        }
        if (api->multiAdd(multi, easy) != CURLM_OK)
            return finish(Error::Connection, u"The HTTP library could not start a request", CURLE_FAILED_INIT);
        // The connection starts now; what it reports is taken from the event loop (libcurl's timer).
        if (!driving) {
            int running = 0;
            driving = true;
            api->multiSocketAction(multi, CURL_SOCKET_TIMEOUT, 0, &running);
            driving = false;
            curlTimer.start(0);
        }
    }

    // ---- libcurl's callbacks: they read and decide; the caller's events wait in the queue ----

    // Ends the hop from inside a callback (libcurl then ends it with an error of its own).
    void stop(Error error, std::u16string text)
    {
        if (stopError != Error::None) return;
        stopError = error;
        stopText = std::move(text);
    }

    static int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        Impl& d = *static_cast<Impl*>(self);
        if (type == CURLINFO_HEADER_OUT) {
            d.lastMove = std::chrono::steady_clock::now();
            const std::string_view block(data, size);
            for (size_t at = 0; at < block.size();) {
                size_t end = block.find('\n', at);
                if (end == std::string_view::npos) end = block.size();
                std::string_view line = block.substr(at, end - at);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                at = end + 1;
                if (line.empty()) continue;
                d.post([&d, shown = redactedHeaderLine(line)] {
                    if (d.events.requestLine) d.events.requestLine(shown);
                });
            }
        }
        return 0;
    }

    static size_t headerCallback(char* data, size_t one, size_t count, void* self)
    {
        Impl& d = *static_cast<Impl*>(self);
        const size_t size = one * count;
        d.lastMove = std::chrono::steady_clock::now();
        if (!d.active || d.stopError != Error::None) return 0;
        std::string_view line(data, size);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
            d.statusLine(line);
        } else if (line.empty()) {
            if (!d.headEnd()) return 0;
        } else {
            if (!d.headerLine(line)) return 0;
        }
        return d.stopError == Error::None ? size : 0;
    }

    void statusLine(std::string_view line)
    {
        startAnswer();
        // "HTTP/1.1 200 OK", "HTTP/2 200"
        const size_t space = line.find(' ');
        const std::string_view version =
            line.substr(5, space == std::string_view::npos ? std::string_view::npos : space - 5);
        std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        int code = 0;
        size_t digits = 0;
        while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9')
            code = code * 10 + (rest[digits++] - '0');
        rest.remove_prefix(digits);
        status = code;
        response.status = code;
        response.version = std::string(version);
        response.reason = std::string(trimmedHttpText(rest));
        headLines = 1;
        headBytes = line.size();
        post([this, shown = "HTTP/" + response.version + " " + threeDigits(code)
                            + (response.reason.empty() ? "" : " " + response.reason)] {
            if (events.responseLine) events.responseLine(shown);
        });
    }

    bool headerLine(std::string_view line)
    {
        headBytes += line.size() + 2;
        if (++headLines > HeadLines || headBytes > HeadLimit) {
            stop(Error::Protocol, u"The server's answer is malformed: its head is larger than the client reads");
            return false;
        }
        if ((line.front() == ' ' || line.front() == '\t') && !response.headers.empty()) {
            response.headers.back().value += " " + std::string(trimmedHttpText(line));  // a folded line
            return true;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return true;
        Header h{std::string(trimmedHttpText(line.substr(0, colon))), std::string(trimmedHttpText(line.substr(colon + 1)))};
        const bool setCookie = KyWide::sameAsciiNoCase(h.name, "Set-Cookie");
        // The first cookies of an answer are taken; the rest are left out (the answer's other
        // headers stay), so that one answer cannot flood the cookie store.
        if (setCookie && ++cookies > CookiesPerAnswer) {
            ++cookiesLeftOut;
            return true;
        }
        post([this, shown = h.name + ": " + h.value] {
            if (events.responseLine) events.responseLine(shown);
        });
        if (setCookie)
            post([this, value = h.value, url = u16(current.toString())] {
                if (events.cookie && active) events.cookie(value, url);
            });
        response.headers.push_back(std::move(h));
        return true;
    }

    // The end of an answer's head: false ends the hop here.
    bool headEnd()
    {
        if (status >= 100 && status < 200) return true;  // an interim answer: the real one follows
        headDone = true;
        if (cookiesLeftOut > 0)
            post([this, note = "Note: " + std::to_string(cookiesLeftOut) + " more Set-Cookie headers left out"] {
                if (events.responseLine) events.responseLine(note);
            });
        if (status < 100 || status > 599) {
            stop(Error::Protocol,
                 u"The server's answer is malformed: status " + latin(threeDigits(status)) + u" is outside 100-599");
            return false;
        }
        if (isRedirect(status) && response.header("Location")) {
            if (hops >= request.maxRedirects) {
                stop(Error::Redirect, u"Too many redirects: the server sent more than "
                                          + u16(QString::number(request.maxRedirects)) + u" in a row");
                return false;
            }
            // The body of such an answer is not wanted: the hop ends here.
            hopEnd = HopEnd::Redirect;
            return false;
        }
        if (status == 401 && !credentialsHere && request.sendCredentials && originText(current) == origin
            && offeredSchemes(response.headers) != 0) {
            schemesOffered = offeredSchemes(response.headers);
            hopEnd = HopEnd::AskCredentials;
            return false;
        }
        // A body the answer has: its length (unless chunked, which wins), its encodings.
        const std::string* chunked = response.header("Transfer-Encoding");
        const std::string* length = response.header("Content-Length");
        if (length && !chunked && method != "HEAD") {
            bool ok = !length->empty();
            int64_t value = 0;
            for (char c : *length) {
                if (c < '0' || c > '9' || value > (INT64_MAX - 9) / 10) ok = false;
                if (!ok) break;
                value = value * 10 + (c - '0');
            }
            if (ok) announced = value;
        }
        std::vector<std::string> encodings;
        for (const Header& h : response.headers) {
            if (!KyWide::sameAsciiNoCase(h.name, "Content-Encoding")) continue;
            size_t at = 0;
            while (at <= h.value.size()) {
                const size_t end = std::min(h.value.find(',', at), h.value.size());
                const std::string word = KyWide::lowerAsciiCopy(trimmedHttpText(std::string_view(h.value).substr(at, end - at)));
                at = end + 1;
                if (!word.empty() && word != "identity") encodings.push_back(word);
            }
        }
        // The last encoding applied is listed last, and unpacked first.
        for (auto it = encodings.rbegin(); it != encodings.rend(); ++it) {
            if ((*it != "gzip" && *it != "x-gzip" && *it != "deflate") || unpackers.size() >= EncodingChain) {
                unknownEncoding = latin(*it);
                unpackers.clear();
                break;
            }
            auto unpacker = std::make_unique<Unpacker>();
            unpacker->decided = *it != "deflate";
            // 32 added: a gzip or zlib header, whichever comes.
            if (inflateInit2(&unpacker->stream, 15 + 32) != Z_OK) {
                stop(Error::Content, u"The compressed answer could not be unpacked");
                return false;
            }
            unpackers.push_back(std::move(unpacker));
        }
        if (request.maxBytes > 0 && announced >= 0 && static_cast<uint64_t>(announced) > request.maxBytes) {
            stop(Error::TooLarge,
                 tooLargeText(request.maxBytes) + u" (" + megabytes(static_cast<uint64_t>(announced)) + u" announced)");
            return false;
        }
        if (events.headEnd) {
            const std::string* type = response.header("Content-Type");
            std::u16string refused = events.headEnd(status, type ? *type : std::string());
            if (!refused.empty()) {
                stop(Error::Refused, std::move(refused));
                return false;
            }
        }
        if (!emptyBody()) {
            stop(Error::File,
                 u"The answer could not be written to " + (request.bodyFile.empty() ? spillFile : request.bodyFile));
            return false;
        }
        progressBytes = 0;
        progressQueued = true;
        return true;
    }

    static size_t writeCallback(char* data, size_t one, size_t count, void* self)
    {
        Impl& d = *static_cast<Impl*>(self);
        const size_t size = one * count;
        d.lastMove = std::chrono::steady_clock::now();
        if (!d.active || d.stopError != Error::None || !d.headDone) return d.headDone ? 0 : size;
        d.rawBytes += size;
        d.progressBytes = d.rawBytes;
        d.progressQueued = true;
        if (!d.unknownEncoding.empty()) {
            d.stop(Error::Content, u"The answer's content encoding \"" + d.unknownEncoding + u"\" cannot be unpacked");
            return 0;
        }
        if (d.unpackers.empty()) {
            d.take(data, size);
        } else {
            d.packedBytes += size;
            d.unpack(0, data, size);
        }
        return d.stopError == Error::None ? size : 0;
    }

    // Bytes through the unpacker at level and those after it.
    void unpack(size_t level, const char* data, size_t size)
    {
        if (level == unpackers.size()) return take(data, size);
        Unpacker& u = *unpackers[level];
        if (!u.decided) {
            u.head.append(data, size);
            if (u.head.size() < 2) return;
            const unsigned first = static_cast<unsigned char>(u.head[0]), second = static_cast<unsigned char>(u.head[1]);
            if ((first & 0x0f) != 8 || (first * 256 + second) % 31 != 0) {
                // No zlib header: the bare deflate data, as browsers and curl take it.
                inflateEnd(&u.stream);
                u.stream = z_stream{};
                if (inflateInit2(&u.stream, -15) != Z_OK) return stop(Error::Content, u"The compressed answer could not be unpacked");
            }
            u.decided = true;
            const std::string held = std::move(u.head);
            return unpack(level, held.data(), held.size());
        }
        u.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        u.stream.avail_in = static_cast<uInt>(size);
        char out[64 * 1024];
        while (u.stream.avail_in > 0 && !u.ended && stopError == Error::None) {
            u.stream.next_out = reinterpret_cast<Bytef*>(out);
            u.stream.avail_out = sizeof out;
            const int step = inflate(&u.stream, Z_NO_FLUSH);
            if (step != Z_OK && step != Z_STREAM_END && !(step == Z_BUF_ERROR && u.stream.avail_out > 0))
                return stop(Error::Content, u"The compressed answer could not be unpacked");
            u.ended = step == Z_STREAM_END;
            const size_t made = sizeof out - u.stream.avail_out;
            if (made > 0) unpack(level + 1, out, made);
            if (response.bodyBytes > UnpackFreely && response.bodyBytes > PackRatio * packedBytes)
                return stop(Error::Content, u"The compressed answer unpacks to far more than it packs (over "
                                                + u16(QString::number(PackRatio)) + u" times) and was refused");
            if (step == Z_BUF_ERROR) break;
        }
    }

    // Body bytes as they come (unpacked): to memory, the body file or the spill file.
    void take(const char* bytes, size_t size)
    {
        if (size == 0 || stopError != Error::None) return;
        response.bodyBytes += size;
        if (request.maxBytes > 0 && response.bodyBytes > request.maxBytes)
            return stop(Error::TooLarge, tooLargeText(request.maxBytes));
        if (events.data) {
            std::u16string refused = events.data(bytes, size);
            if (!refused.empty()) return stop(Error::Refused, std::move(refused));
        }
        if (request.bodyFile.empty() && fd < 0 && request.memoryLimit > 0 && response.bodyBytes > request.memoryLimit
            && !spill())
            return stop(Error::File, u"The answer could not be written to a temporary file");
        if (fd < 0) {
            response.body.append(bytes, size);
        } else if (!writeAll(fd, bytes, size)) {
            stop(Error::File,
                 u"The answer could not be written to " + (request.bodyFile.empty() ? spillFile : request.bodyFile));
        }
    }

    static int progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const Impl& d = *static_cast<Impl*>(self);
        return d.stopError == Error::None ? 0 : 1;
    }

    // ---- the hop's end, from the event loop ----

    std::u16string curlText(CURLcode code) const
    {
        const std::u16string said = latin(errorBuffer[0] ? errorBuffer : api->easyStrerror(code));
        return said;
    }

    void hopEnded()
    {
        hopFinished = false;
        const CURLcode code = hopResult;
        if (stopError != Error::None) return finish(stopError, stopText, resultOf(stopError));
        if (hopEnd == HopEnd::Redirect) return followRedirect();
        if (hopEnd == HopEnd::AskCredentials) return askCredentials();
        if (code != CURLE_OK) return failed(code);
        for (const auto& u : unpackers)
            if (!u->ended && rawBytes > 0)
                return finish(Error::Content, u"The compressed answer was cut short", CURLE_PARTIAL_FILE);
        // libcurl may end a hop well without a status line the client read (a head it did not
        // take as HTTP): no answer is a page without its status.
        if (!headDone || response.status < 100 || response.status > 599)
            return finish(Error::Protocol, u"The server's answer is malformed: it has no status line",
                          CURLE_WEIRD_SERVER_REPLY);
        finish(Error::None, {}, CURLE_OK);
    }

    // The libcurl result that names an end the client chose itself.
    static CURLcode resultOf(Error error)
    {
        switch (error) {
        case Error::TooLarge: return CURLE_FILESIZE_EXCEEDED;
        case Error::Content: return CURLE_BAD_CONTENT_ENCODING;
        case Error::Protocol: return CURLE_WEIRD_SERVER_REPLY;
        case Error::Redirect: return CURLE_TOO_MANY_REDIRECTS;
        case Error::File: return CURLE_WRITE_ERROR;
        case Error::Timeout: return CURLE_OPERATION_TIMEDOUT;
        default: return CURLE_ABORTED_BY_CALLBACK;
        }
    }

    void failed(CURLcode code)
    {
        const std::u16string said = curlText(code);
        if (said.find(u"Too large response headers") != std::u16string::npos)
            return finish(Error::Protocol, u"The server's answer is malformed: its head is larger than the client reads (" + said + u")",
                          code);
        switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return finish(Error::HostNotFound, said, code);
        case CURLE_OPERATION_TIMEDOUT: return finish(Error::Timeout, timeoutText(), code);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS: {
            std::u16string faults = said;
            const std::string lower = KyWide::lowerAsciiCopy(qs(said).toStdString());
            if (lower.find("subject name") != std::string::npos || lower.find("does not match") != std::string::npos)
                faults = u"The host name did not match any of the valid hosts for this certificate (" + said + u")";
            response.tlsErrors = faults;
            return finish(Error::Tls,
                          code == CURLE_SSL_CONNECT_ERROR ? u"SSL handshake failed: " + said
                                                          : u"The server's certificate was refused: " + faults,
                          code);
        }
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            // libcurl says so also of an answer that is not HTTP at all (no status line: "HTTP/0.9")
            // on an http or https address, which is always spoken.
            if (said.find(u"response code") == std::u16string::npos && code == CURLE_UNSUPPORTED_PROTOCOL
                && (current.scheme() == QLatin1String("http") || current.scheme() == QLatin1String("https")))
                return finish(Error::Protocol, notHttpText(said), code);
            if (said.find(u"response code") == std::u16string::npos)
                return finish(Error::BadUrl, u"Not an http or https address: " + u16(current.toString()), code);
            [[fallthrough]];
        case CURLE_WEIRD_SERVER_REPLY: {
            // libcurl refused the status line: the client's reason where it can read the code.
            // libcurl refuses a status below 100 before it tells the code.
            std::u16string why = u"The server's answer is malformed: " + said;
            if (said.find(u"response code") != std::u16string::npos)
                why = u"The server's answer is malformed: its status is outside 100-599 (" + said + u")";
            return finish(Error::Protocol, why, code);
        }
        case CURLE_PARTIAL_FILE: return finish(Error::Content, u"The answer was cut short: " + said, code);
        case CURLE_RECV_ERROR:
            if (said.find(u"chunked-encoding") != std::u16string::npos) {
                const bool size = said.find(u"hexadecimal") != std::u16string::npos;
                return finish(Error::Protocol,
                              std::u16string(u"The server's answer is malformed: ")
                                  + (size ? u"a broken chunk size" : u"a chunk's data is not followed by a line end")
                                  + u" (" + said + u")",
                              code);
            }
            if (headDone) return finish(Error::Content, u"The answer was cut short: " + said, code);
            return finish(Error::Connection, said, code);
        case CURLE_COULDNT_CONNECT: {
            long error = 0;
            api->easyGetinfo(easy, CURLINFO_OS_ERRNO, &error);
            return finish(Error::Connection,
                          error ? said + u" (" + latin(std::strerror(static_cast<int>(error))) + u")" : said, code);
        }
        case CURLE_GOT_NOTHING:
            return finish(Error::Connection, u"The server closed the connection without an answer", code);
        default:
            if (headDone) return finish(Error::Content, u"The answer was cut short: " + said, code);
            return finish(Error::Connection, said, code);
        }
    }

    void followRedirect()
    {
        const std::string location = *response.header("Location");
        const QUrl target = current.resolved(QUrl::fromEncoded(QByteArray::fromStdString(location)));
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            || target.host().isEmpty())
            return finish(Error::Redirect,
                          u"Redirect to an address that is not http or https refused: " + latin(location),
                          CURLE_UNSUPPORTED_PROTOCOL);
        if (current.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
            return finish(Error::Redirect, u"Redirect from https to http refused: " + u16(target.toString()),
                          CURLE_UNSUPPORTED_PROTOCOL);
        ++hops;
        // As browsers do: a POST answered by 301, 302 or 303 is followed with a GET.
        if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
            method = method == "HEAD" ? "HEAD" : "GET";
            body.clear();
        }
        current = target;
        current.setFragment(QString());
        response.redirects.push_back(u16(current.toString()));
        std::weak_ptr<bool> living = alive;
        if (events.redirect) events.redirect(response.redirects.back());
        if (living.expired() || !active) return;
        if (!emptyBody())
            return finish(Error::File, u"The answer could not be written to " + request.bodyFile, CURLE_WRITE_ERROR);
        sendHop();
    }

    // A 401 of the credentials' origin: over https they go at once; over plain http the caller is
    // asked first, from the event loop, while the exchange waits.
    void askCredentials()
    {
        endHop();
        const bool tls = current.scheme().toLower() == QLatin1String("https");
        if (tls || plainAllowed) return sendHop();
        if (plainAsked || !events.allowPlainCredentials) return finish(Error::None, {}, CURLE_OK);
        plainAsked = true;
        waiting = true;
        watch.stop();
        const auto pausedAt = std::chrono::steady_clock::now();
        std::weak_ptr<bool> living = alive;
        auto answer = [this, living, pausedAt](bool yes) {
            if (living.expired() || !waiting || !active) return;
            waiting = false;
            waitedMs += static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pausedAt)
                    .count());
            plainAllowed = yes;
            if (!yes) return finish(Error::None, {}, CURLE_OK);
            watch.start();
            sendHop();
        };
        const std::u16string asked = u16(origin);
        QTimer::singleShot(0, &watch, [this, living, asked, answer] {
            if (living.expired() || !waiting) return;
            events.allowPlainCredentials(asked, answer);
        });
    }

    // Ends the exchange with that error: the connection closes now, done runs later.
    void finish(Error error, std::u16string text, CURLcode code)
    {
        if (!active) return;
        watch.stop();
        waiting = false;
        endHop();
        closeFile();
        unpackers.clear();
        active = false;
        response.error = error;
        response.errorText = std::move(text);
        response.result = code;
        response.resultText = code == CURLE_OK || !api ? std::u16string() : latin(api->easyStrerror(code));
        if (error == Error::None) {
            response.bodyFile = spillFile;
            spillFile.clear();
        } else {
            dropSpill();
        }
        response.finalUrl = u16(current.toString());
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        response.milliseconds =
            static_cast<uint64_t>(spent) - std::min<uint64_t>(waitedMs, static_cast<uint64_t>(spent));
        // Posted, so that done may destroy the Transfer and never runs inside start().
        auto callback = std::move(done);
        done = nullptr;
        Response result = std::move(response);
        response = Response();
        queued.clear();
        std::weak_ptr<bool> living = alive;
        QTimer::singleShot(0, [living, callback, result] {
            if (living.lock() && callback)
                callback(result);
            else if (!result.bodyFile.empty())
                ::unlink(KyPath::toBytes(result.bodyFile).c_str());  // nobody takes it over any more
        });
    }

    void tick()
    {
        if (!active || waiting || driving) return;
        const auto now = std::chrono::steady_clock::now();
        using std::chrono::milliseconds;
        if (request.timeoutMs > 0 && now - started > milliseconds(request.timeoutMs + static_cast<int64_t>(waitedMs)))
            return finish(Error::Timeout, timeoutText(), CURLE_OPERATION_TIMEDOUT);
        if (request.idleTimeoutMs > 0 && now - lastMove > milliseconds(request.idleTimeoutMs))
            return finish(Error::Timeout, timeoutText(), CURLE_OPERATION_TIMEDOUT);
    }

    // A time limit passed: before the answer's head, or while its body came too slowly.
    std::u16string timeoutText() const
    {
        if (!headDone) return u"The server did not answer in time";
        return u"The server's answer came too slowly: it was not complete within the time limit ("
               + u16(QString::number(response.bodyBytes)) + u" bytes of its body came)";
    }

    // No HTTP status line came: another kind of server listens there, or an interim status (100
    // Continue, taken for the final one by its sender) is followed by something else.
    std::u16string notHttpText(const std::u16string& said) const
    {
        if (response.status >= 100 && response.status < 200)
            return u"The server's answer is malformed: the interim status " + u16(QString::number(response.status))
                   + u" is not followed by a final one (" + said + u")";
        return u"The server's answer is not HTTP: the server at " + u16(current.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString())
               + u" answered with something else (" + said + u")";
    }
};

Transfer::Transfer() : impl(std::make_unique<Impl>()) {}

Transfer::~Transfer() = default;

bool Transfer::running() const
{
    return impl->active;
}

void Transfer::abort()
{
    Impl& d = *impl;
    if (!d.active) return;
    if (d.driving) return d.stop(Error::Aborted, u"Request aborted");
    d.finish(Error::Aborted, u"Request aborted", CURLE_ABORTED_BY_CALLBACK);
}

bool Transfer::start(const Request& request, const Events& events, std::function<void(const Response&)> done)
{
    Impl& d = *impl;
    if (d.active) return false;
    d.wire();
    d.request = request;
    d.events = events;
    d.done = std::move(done);
    d.response = Response();
    d.dropSpill();
    d.hops = 0;
    d.waitedMs = 0;
    d.plainAsked = d.plainAllowed = d.waiting = false;
    d.schemesOffered = 0;
    d.method = request.method.empty() ? "GET" : request.method;
    d.body = request.body;
    d.started = d.lastMove = std::chrono::steady_clock::now();
    d.active = true;
    d.current = QUrl(qs(request.url));
    d.current.setFragment(QString());
    d.api = curlApi();
    if (!d.api) {
        d.finish(Error::Connection, u"The HTTP library (libcurl) could not be loaded", CURLE_FAILED_INIT);
        return true;
    }
    const QString scheme = d.current.scheme().toLower();
    if (!d.current.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || d.current.host().isEmpty() || portOutOfRange(request.url)) {
        d.finish(Error::BadUrl, u"Not an http or https address: " + request.url, CURLE_URL_MALFORMAT);
        return true;
    }
    d.origin = originText(d.current);
    if (!request.bodyFile.empty()) {
        d.fd = openBodyFile(request.bodyFile);
        if (d.fd < 0) {
            d.finish(Error::File, u"The answer could not be written to " + request.bodyFile, CURLE_WRITE_ERROR);
            return true;
        }
    }
    if (!d.multi) {
        d.multi = d.api->multiInit();
        if (!d.multi) {
            d.finish(Error::Connection, u"The HTTP library could not start a request", CURLE_OUT_OF_MEMORY);
            return true;
        }
        d.api->multiSetopt(d.multi, CURLMOPT_SOCKETFUNCTION, &Impl::socketCallback);
        d.api->multiSetopt(d.multi, CURLMOPT_SOCKETDATA, &d);
        d.api->multiSetopt(d.multi, CURLMOPT_TIMERFUNCTION, &Impl::timerCallback);
        d.api->multiSetopt(d.multi, CURLMOPT_TIMERDATA, &d);
    }
    d.watch.start();
    d.sendHop();
    return true;
}

}  // namespace KyHttp
