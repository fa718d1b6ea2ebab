// KyHttp: the HTTP client over Qt Network.
#include "KyHttpClient.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "KyPath.h"
#include "KyTempFiles.h"

namespace KyHttp {

namespace {

std::mutex extraLock;
QList<QSslCertificate> extraCertificates;

QString qs(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string u16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

bool sameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// How far Qt Network may read ahead of the body taken: beyond it, it stops reading the socket, so
// a fast server cannot pile its answer up in memory faster than it goes to its file.
constexpr qint64 ReadAhead = 1024 * 1024;

// The most Set-Cookie headers of one answer reported; the rest are left out (the answer's other
// headers stay), so that one answer cannot flood the cookie store.
constexpr int CookiesPerAnswer = 50;

// A compressed body may unpack to this much before its ratio is judged; past it, one that unpacks
// to more than PackRatio times its packed size is refused as a bomb.
constexpr uint64_t UnpackFreely = 10u << 20;
constexpr uint64_t PackRatio = 100;

// The Accept-Language Qt Network sends when the request gives none (from the system's locale).
std::string qtAcceptLanguage()
{
    const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (locale == QLatin1String("C")) return "en,*";
    if (locale.startsWith(QLatin1String("en-"))) return (locale + QStringLiteral(",*")).toStdString();
    return (locale + QStringLiteral(",en,*")).toStdString();
}

std::u16string megabytes(uint64_t bytes)
{
    const uint64_t tenths = (bytes * 10 + (1 << 19)) >> 20;
    return u16(QString::number(tenths / 10) + (tenths % 10 ? QStringLiteral(".") + QString::number(tenths % 10) : QString())
               + QStringLiteral(" MB"));
}

std::u16string tooLargeText(uint64_t limit)
{
    return u"The answer is larger than the limit of " + megabytes(limit) + u" set for downloads";
}

// A failure of Qt Network that only says which HTTP error status arrived (the answer itself is fine).
bool isStatusError(QNetworkReply::NetworkError error, int status)
{
    return status >= 400
           && ((error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
               || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError)
               || error == QNetworkReply::ProxyAuthenticationRequiredError);
}

QString originText(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QStringLiteral("://") + url.host().toLower() + QStringLiteral(":") + QString::number(port);
}

void useSystemProxies()
{
    static std::once_flag once;
    std::call_once(once, [] { QNetworkProxyFactory::setUseSystemConfiguration(true); });
}

// The body file: opened without following a link; a missing file is created with mode 0600.
int openBodyFile(const std::u16string& path)
{
    const std::string bytes = KyPath::toBytes(path);
    int fd = ::open(bytes.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = KyTempFiles::createExclusive(path);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

const std::string* Response::header(std::string_view name) const
{
    for (const Header& h : headers)
        if (sameNoCase(h.name, name)) return &h.value;
    return nullptr;
}

std::string redactedHeaderLine(std::string_view line)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::string(line);
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (std::string_view secret : {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"})
        if (sameNoCase(name, secret)) return std::string(line.substr(0, colon)) + ": [redacted]";
    return std::string(line);
}

std::u16string originOf(std::u16string_view url)
{
    const QUrl parsed(qs(url));
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || parsed.host().isEmpty()) return {};
    return u16(originText(parsed));
}

std::u16string proxyFor(std::u16string_view url)
{
    useSystemProxies();
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(qs(url))));
    if (proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy || proxies.first().hostName().isEmpty())
        return {};
    return u16(proxies.first().hostName() + QStringLiteral(":") + QString::number(proxies.first().port()));
}

bool tlsAvailable()
{
    return QSslSocket::supportsSsl();
}

void trustExtraCertificatesForTests(const std::string& pem)
{
    std::lock_guard<std::mutex> hold(extraLock);
    extraCertificates += QSslCertificate::fromData(QByteArray(pem.data(), static_cast<qsizetype>(pem.size())));
}

// ---- one exchange ----

struct Transfer::Impl {
    std::unique_ptr<QNetworkAccessManager> manager;
    QPointer<QNetworkReply> reply;
    QTimer watch;
    Request request;
    Events events;
    std::function<void(const Response&)> done;
    Response response;
    QUrl current;
    QString origin;  // of the request's url: the only one credentials go to
    std::string method;
    std::string body;
    int fd = -1;
    std::u16string spillFile;  // the temporary file a large body moved into; ours until handed over
    int hops = 0;
    // The unpacking of a gzip or deflate body (Qt Network's own is not bounded well enough).
    z_stream inflater{};
    bool inflating = false;
    bool inflated = false;  // the compressed stream has ended
    uint64_t packedBytes = 0;
    bool active = false;
    bool aborting = false;
    bool hopIsRedirect = false;
    bool plainAsked = false;
    bool plainAllowed = false;
    const QNetworkReply* offeredTo = nullptr;
    // The credentials the manager has cached (it offers them again by itself): empty for none.
    std::u16string cachedCredentials;

    static std::u16string credentialKey(const Request& r)
    {
        if (!r.sendCredentials) return {};
        return originOf(r.url) + u'\n' + r.username + u'\n' + r.password;
    }
    Error abortError = Error::None;
    std::u16string abortText;
    std::chrono::steady_clock::time_point started, lastMove;
    const std::atomic<bool>* cancel = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    ~Impl()
    {
        if (reply) {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
        closeFile();
        dropSpill();
        endInflate();
    }

    void endInflate()
    {
        if (inflating) inflateEnd(&inflater);
        inflating = inflated = false;
        packedBytes = 0;
    }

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

    void emitRequest(const std::string& line)
    {
        if (events.requestLine) events.requestLine(redactedHeaderLine(line));
    }

    void sendHop()
    {
        QNetworkRequest next(current);
        next.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        next.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        next.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        next.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        next.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        next.setAttribute(QNetworkRequest::Http2AllowedAttribute, request.http2);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        {
            std::lock_guard<std::mutex> hold(extraLock);
            if (!extraCertificates.isEmpty()) tls.addCaCertificates(extraCertificates);
        }
        next.setSslConfiguration(tls);

        const QString path = current.path(QUrl::FullyEncoded).isEmpty() ? QStringLiteral("/") : current.path(QUrl::FullyEncoded);
        const QString query = current.hasQuery() ? QStringLiteral("?") + current.query(QUrl::FullyEncoded) : QString();
        emitRequest(method + " " + (path + query).toStdString() + " HTTP/1.1");
        emitRequest("Host: " + current.authority(QUrl::FullyEncoded).toStdString());
        bool encodings = false;
        for (const Header& h : request.headers) {
            if (h.value.empty()) continue;
            next.setRawHeader(QByteArray::fromStdString(h.name), QByteArray::fromStdString(h.value));
            emitRequest(h.name + ": " + h.value);
            encodings = encodings || sameNoCase(h.name, "Accept-Encoding");
        }
        // Given here, Qt Network leaves the answer packed: the client unpacks it under its limits.
        if (!encodings) {
            next.setRawHeader("Accept-Encoding", "gzip, deflate");
            emitRequest("Accept-Encoding: gzip, deflate");
        }
        if (request.cookies) {
            const std::string cookie = request.cookies(u16(current.toString()));
            if (!cookie.empty()) {
                next.setRawHeader("Cookie", QByteArray::fromStdString(cookie));
                emitRequest("Cookie: " + cookie);
            }
        }
        // What Qt Network adds by itself, logged as it goes out.
        auto given = [this](std::string_view name) {
            for (const Header& h : request.headers)
                if (!h.value.empty() && sameNoCase(h.name, name)) return true;
            return false;
        };
        if (!given("Connection")) emitRequest("Connection: Keep-Alive");
        if (!given("User-Agent")) emitRequest("User-Agent: Mozilla/5.0");
        if (!given("Accept-Language")) emitRequest("Accept-Language: " + qtAcceptLanguage());
        if (!given("Cache-Control")) emitRequest("Cache-Control: no-cache");
        if (!given("Pragma")) emitRequest("Pragma: no-cache");
        hopIsRedirect = false;
        if (method == "POST") {
            next.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray::fromStdString(request.contentType));
            emitRequest("Content-Type: " + request.contentType);
            emitRequest("Content-Length: " + std::to_string(body.size()));
            reply = manager->post(next, QByteArray::fromStdString(body));
        } else if (method == "HEAD") {
            reply = manager->head(next);
        } else {
            reply = manager->get(next);
        }
        QNetworkReply* r = reply;
        r->setReadBufferSize(ReadAhead);
        QObject::connect(r, &QNetworkReply::metaDataChanged, r, [this] { headersArrived(); });
        QObject::connect(r, &QNetworkReply::readyRead, r, [this] { readBody(); });
        QObject::connect(r, &QNetworkReply::downloadProgress, r, [this](qint64 received, qint64 total) {
            lastMove = std::chrono::steady_clock::now();
            if (events.progress && !hopIsRedirect) events.progress(static_cast<uint64_t>(received), total);
        });
        QObject::connect(r, &QNetworkReply::uploadProgress, r,
                         [this](qint64, qint64) { lastMove = std::chrono::steady_clock::now(); });
        QObject::connect(r, &QNetworkReply::sslErrors, r, [this](const QList<QSslError>& errors) {
            for (const QSslError& e : errors) {
                if (!response.tlsErrors.empty()) response.tlsErrors += u'\n';
                response.tlsErrors += u16(e.errorString());
            }
        });
        QObject::connect(r, &QNetworkReply::finished, r, [this] { hopFinished(); });
    }

    void headersArrived()
    {
        lastMove = std::chrono::steady_clock::now();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.isValid() ? status.toInt() : 0;
        const bool redirect = isRedirect(code) && reply->hasRawHeader("Location");
        hopIsRedirect = redirect && hops < request.maxRedirects;
        const bool http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
        response.version = http2 ? "2" : "1.1";
        response.status = code;
        response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
        response.headers.clear();
        if (events.responseLine)
            events.responseLine("HTTP/" + response.version + " " + std::to_string(code)
                                + (response.reason.empty() ? "" : " " + response.reason));
        const auto pairs = reply->rawHeaderPairs();
        int cookies = 0, cookiesLeftOut = 0;
        for (const auto& [name, value] : pairs) {
            // Qt joins repeated Set-Cookie headers with line feeds.
            const bool setCookie = sameNoCase(name.toStdString(), "Set-Cookie");
            for (const QByteArray& one : setCookie ? value.split('\n') : QList<QByteArray>{value}) {
                if (setCookie && ++cookies > CookiesPerAnswer) {
                    ++cookiesLeftOut;
                    continue;
                }
                response.headers.push_back({name.toStdString(), one.toStdString()});
                if (events.responseLine) events.responseLine(name.toStdString() + ": " + one.toStdString());
                if (setCookie && events.cookie) events.cookie(one.toStdString(), u16(current.toString()));
            }
        }
        if (cookiesLeftOut > 0 && events.responseLine)
            events.responseLine("Note: " + std::to_string(cookiesLeftOut) + " more Set-Cookie headers left out");
        // Qt Network drops the whole header of an answer it cannot read (too many or too long
        // lines) and goes on with the body: without a single header the answer is not trusted.
        if (pairs.isEmpty() && code >= 100 && code <= 599)
            return stop(Error::Protocol, u"The server's answer is malformed: its header could not be read "
                                         u"(too many or too long header lines)");
        endInflate();
        if (code < 100 || code > 599)
            return stop(Error::Protocol, u"The server's answer is malformed: status "
                                             + u16(QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0')))
                                             + u" is outside 100-599");
        if (!hopIsRedirect) {
            const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
            if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
                // 32 added: a gzip or zlib header, whichever comes.
                if (inflateInit2(&inflater, 15 + 32) != Z_OK) return stop(Error::Content, u"The compressed answer could not be unpacked");
                inflating = true;
            }
        }
        if (redirect && !hopIsRedirect)
            return stop(Error::Redirect, u"Too many redirects: the server sent more than "
                                             + u16(QString::number(request.maxRedirects)) + u" in a row");
        if (hopIsRedirect || request.maxBytes == 0 || !reply->hasRawHeader("Content-Length")) return;
        bool number = false;
        const qulonglong announced = reply->rawHeader("Content-Length").trimmed().toULongLong(&number);
        if (number && announced > request.maxBytes)
            stop(Error::TooLarge, tooLargeText(request.maxBytes) + u" (" + megabytes(announced) + u" announced)");
    }

    void readBody()
    {
        lastMove = std::chrono::steady_clock::now();
        if (!reply->isOpen()) return;
        if (aborting) {
            reply->skip(reply->bytesAvailable());
            return;
        }
        const QByteArray data = reply->readAll();
        if (hopIsRedirect) return;
        if (!inflating) return take(data.constData(), static_cast<size_t>(data.size()));
        packedBytes += static_cast<uint64_t>(data.size());
        inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        inflater.avail_in = static_cast<uInt>(data.size());
        char out[64 * 1024];
        while (inflater.avail_in > 0 && !inflated && !aborting) {
            inflater.next_out = reinterpret_cast<Bytef*>(out);
            inflater.avail_out = sizeof out;
            const int step = inflate(&inflater, Z_NO_FLUSH);
            if (step != Z_OK && step != Z_STREAM_END && !(step == Z_BUF_ERROR && inflater.avail_out > 0))
                return stop(Error::Content, u"The compressed answer could not be unpacked");
            inflated = step == Z_STREAM_END;
            take(out, sizeof out - inflater.avail_out);
            if (response.bodyBytes > UnpackFreely && response.bodyBytes > PackRatio * packedBytes)
                return stop(Error::Content, u"The compressed answer unpacks to far more than it packs (over "
                                                + u16(QString::number(PackRatio)) + u" times) and was refused");
        }
    }

    // Body bytes as they come (unpacked): to memory, the body file or the spill file.
    void take(const char* bytes, size_t size)
    {
        if (aborting || size == 0) return;
        const QByteArray data = QByteArray::fromRawData(bytes, static_cast<qsizetype>(size));
        response.bodyBytes += static_cast<uint64_t>(data.size());
        if (request.maxBytes > 0 && response.bodyBytes > request.maxBytes)
            return stop(Error::TooLarge, tooLargeText(request.maxBytes));
        if (request.bodyFile.empty() && fd < 0 && request.memoryLimit > 0 && response.bodyBytes > request.memoryLimit
            && !spill())
            return stop(Error::File, u"The answer could not be written to a temporary file");
        if (fd < 0) {
            response.body.append(data.constData(), static_cast<size_t>(data.size()));
        } else if (!writeAll(fd, data.constData(), static_cast<size_t>(data.size()))) {
            stop(Error::File, u"The answer could not be written to "
                                  + (request.bodyFile.empty() ? spillFile : request.bodyFile));
        }
    }

    void authenticate(QNetworkReply* r, QAuthenticator* authenticator)
    {
        if (!request.sendCredentials || originText(r->url()) != origin) return;
        if (r->url().scheme().toLower() == QLatin1String("http")) {
            if (!plainAsked) {
                plainAsked = true;
                plainAllowed = events.allowPlainCredentials && events.allowPlainCredentials(u16(origin));
            }
            if (!plainAllowed) return;
        }
        // Offered once per answer: wrong credentials end in the server's 401 instead of a loop.
        if (offeredTo == r) return;
        offeredTo = r;
        authenticator->setUser(qs(request.username));
        authenticator->setPassword(qs(request.password));
        cachedCredentials = credentialKey(request);
        emitRequest("Authorization: [redacted]");
    }

    void stop(Error error, std::u16string text)
    {
        if (!reply || aborting) return;
        abortError = error;
        abortText = std::move(text);
        aborting = true;
        // Ends the exchange later, from the event loop: stop may be called inside the reply's own
        // signals, whose code goes on using the reply.
        QPointer<QNetworkReply> target = reply;
        QTimer::singleShot(0, target, [target] {
            if (target) target->abort();
        });
    }

    void hopFinished()
    {
        QNetworkReply* r = reply;
        if (!r) return;
        readBody();
        r->disconnect();
        r->deleteLater();
        reply = nullptr;
        if (aborting) return finish(abortError, abortText);

        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            switch (r->error()) {
                case QNetworkReply::SslHandshakeFailedError:
                    return finish(Error::Tls, u"SSL handshake failed");
                case QNetworkReply::HostNotFoundError:
                    return finish(Error::HostNotFound, u16(r->errorString()));
                case QNetworkReply::ProtocolUnknownError:
                case QNetworkReply::ProtocolInvalidOperationError:
                    return finish(Error::BadUrl, u16(r->errorString()));
                case QNetworkReply::ProtocolFailure:
                    return finish(Error::Protocol, u16(r->errorString()));
                default:
                    return finish(Error::Connection, u16(r->errorString()));
            }
        }
        if (!hopIsRedirect && r->error() != QNetworkReply::NoError && !isStatusError(r->error(), status.toInt())) {
            // Qt Network reports a close by the server while its read-ahead was full, even when the
            // whole announced body has arrived.
            bool announced = false;
            const qulonglong length = r->rawHeader("Content-Length").trimmed().toULongLong(&announced);
            const uint64_t received = inflating ? packedBytes : response.bodyBytes;
            if (!(r->error() == QNetworkReply::RemoteHostClosedError && announced && received == length))
                return finish(Error::Content, u"The answer was cut short: " + u16(r->errorString()));
        }
        if (!hopIsRedirect && inflating && !inflated && response.bodyBytes + packedBytes > 0)
            return finish(Error::Content, u"The compressed answer was cut short");
        if (hopIsRedirect) {
            const QUrl target = current.resolved(QUrl::fromEncoded(r->rawHeader("Location")));
            const QString scheme = target.scheme().toLower();
            if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || target.host().isEmpty())
                return finish(Error::Redirect, u"Redirect to an address that is not http or https refused: "
                                                   + u16(QString::fromLatin1(r->rawHeader("Location"))));
            if (current.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
                return finish(Error::Redirect, u"Redirect from https to http refused: " + u16(target.toString()));
            ++hops;
            const int code = status.toInt();
            // As browsers do: a POST answered by 301, 302 or 303 is followed with a GET.
            if (code == 303 || ((code == 301 || code == 302) && method == "POST")) {
                method = method == "HEAD" ? "HEAD" : "GET";
                body.clear();
            }
            current = target;
            current.setFragment(QString());
            response.redirects.push_back(u16(current.toString()));
            if (events.redirect) events.redirect(response.redirects.back());
            response.body.clear();
            response.bodyBytes = 0;
            if (fd >= 0 && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0))
                return finish(Error::File, u"The answer could not be written to " + request.bodyFile);
            sendHop();
            return;
        }
        finish(Error::None, {});
    }

    void finish(Error error, std::u16string text)
    {
        watch.stop();
        closeFile();
        endInflate();
        active = false;
        aborting = false;
        response.error = error;
        response.errorText = std::move(text);
        if (error == Error::None) {
            response.bodyFile = spillFile;
            spillFile.clear();
        } else {
            dropSpill();
        }
        response.finalUrl = u16(current.toString());
        response.milliseconds = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
        // Posted, so that done may destroy the Transfer and never runs inside start().
        auto callback = std::move(done);
        done = nullptr;
        Response result = std::move(response);
        response = Response();
        // A failed exchange leaves no connection behind before the caller hears of it (and, say,
        // shows a box that waits for the user): an aborted one may still hold its socket.
        if (error != Error::None && manager) manager->clearConnectionCache();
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
        const auto now = std::chrono::steady_clock::now();
        using std::chrono::milliseconds;
        if (cancel && cancel->load()) return stop(Error::Aborted, u"Request aborted");
        if (request.timeoutMs > 0 && now - started > milliseconds(request.timeoutMs))
            return stop(Error::Timeout, u"The server did not answer in time");
        if (request.idleTimeoutMs > 0 && now - lastMove > milliseconds(request.idleTimeoutMs))
            return stop(Error::Timeout, u"The server did not answer in time");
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
    impl->stop(Error::Aborted, u"Request aborted");
}

bool Transfer::start(const Request& request, const Events& events, std::function<void(const Response&)> done)
{
    Impl& d = *impl;
    if (d.active) return false;
    useSystemProxies();
    // A reused client must not offer credentials it cached for another request: such a client
    // starts over with a manager of its own (and new connections).
    if (d.manager && !d.cachedCredentials.empty() && d.cachedCredentials != Impl::credentialKey(request)) {
        d.manager.reset();
        d.cachedCredentials.clear();
    }
    if (!d.manager) {
        d.manager = std::make_unique<QNetworkAccessManager>();
        d.manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        QObject::connect(d.manager.get(), &QNetworkAccessManager::authenticationRequired, d.manager.get(),
                         [&d](QNetworkReply* r, QAuthenticator* a) { d.authenticate(r, a); });
        d.watch.setInterval(50);
        QObject::connect(&d.watch, &QTimer::timeout, d.manager.get(), [&d] { d.tick(); });
    }
    d.request = request;
    d.events = events;
    d.done = std::move(done);
    d.response = Response();
    d.dropSpill();
    d.hops = 0;
    d.plainAsked = d.plainAllowed = false;
    d.aborting = false;
    d.method = request.method.empty() ? "GET" : request.method;
    d.body = request.body;
    d.started = d.lastMove = std::chrono::steady_clock::now();
    d.active = true;
    d.current = QUrl(qs(request.url));
    d.current.setFragment(QString());
    const QString scheme = d.current.scheme().toLower();
    if (!d.current.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || d.current.host().isEmpty()) {
        d.finish(Error::BadUrl, u"Not an http or https address: " + request.url);
        return true;
    }
    d.origin = originText(d.current);
    if (!request.bodyFile.empty()) {
        d.fd = openBodyFile(request.bodyFile);
        if (d.fd < 0) {
            d.finish(Error::File, u"The answer could not be written to " + request.bodyFile);
            return true;
        }
    }
    d.watch.start();
    d.sendHop();
    return true;
}

Response fetch(const Request& request, const Events& events, const std::atomic<bool>* cancel)
{
    Response result;
    QEventLoop loop;
    bool ended = false;
    {
        Transfer transfer;
        transfer.impl->cancel = cancel;
        transfer.start(request, events, [&](const Response& answer) {
            result = answer;
            ended = true;
            loop.quit();
        });
        if (!ended) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return result;
}

}  // namespace KyHttp
