// KyHttp: the HTTP client: our own HTTP/1.x exchange over Qt Network's sockets.
#include "KyHttpClient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "KyHttpExchange.h"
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

// How far a socket may read ahead of the body taken: beyond it, it stops reading the connection.
constexpr qint64 ReadAhead = 1024 * 1024;

// The most Set-Cookie headers of one answer reported.
constexpr int CookiesPerAnswer = 50;

// A compressed body may unpack to this much before its ratio is judged; past it, one that unpacks
// to more than PackRatio times its packed size is refused as a bomb.
constexpr uint64_t UnpackFreely = 10u << 20;
constexpr uint64_t PackRatio = 100;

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

// A header line's text as it may go out: no line break or NUL of a given value splits the request.
std::string oneLine(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return out;
}

// The Basic credentials of user and password (UTF-8), base64-encoded.
std::string basic(const std::u16string& user, const std::u16string& password)
{
    return (qs(user) + QStringLiteral(":") + qs(password)).toUtf8().toBase64().toStdString();
}

// The parameters of an authentication challenge ("Digest realm=\"r\", nonce=...") by their lower-case
// names; the scheme itself under "".
std::map<std::string, std::string> challengeOf(const std::string& value)
{
    std::map<std::string, std::string> out;
    size_t at = 0;
    auto blank = [&value](size_t i) { return i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == ','); };
    while (blank(at)) ++at;
    const size_t schemeEnd = std::min(value.find(' ', at), value.size());
    out[""] = QByteArray::fromStdString(value.substr(at, schemeEnd - at)).toLower().toStdString();
    at = schemeEnd;
    while (at < value.size()) {
        while (blank(at)) ++at;
        const size_t eq = value.find('=', at);
        if (eq == std::string::npos) break;
        std::string name = QByteArray::fromStdString(value.substr(at, eq - at)).trimmed().toLower().toStdString();
        at = eq + 1;
        while (at < value.size() && value[at] == ' ') ++at;
        std::string word;
        if (at < value.size() && value[at] == '"') {
            for (++at; at < value.size() && value[at] != '"'; ++at) {
                if (value[at] == '\\' && at + 1 < value.size()) ++at;
                word += value[at];
            }
            ++at;
        } else {
            const size_t end = std::min(value.find(',', at), value.size());
            word = QByteArray::fromStdString(value.substr(at, end - at)).trimmed().toStdString();
            at = end;
        }
        out[name] = word;
    }
    return out;
}

std::string hexDigest(QCryptographicHash::Algorithm algorithm, const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), algorithm).toHex().toStdString();
}

// A status as three digits ("000", "099"), as a status line gives it.
std::string threeDigits(int code)
{
    return QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0')).toStdString();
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
    // One connection per hop, closed when its answer has been read (or the exchange given up).
    std::unique_ptr<QSslSocket> socket;
    AnswerReader reader{AnswerReader::Sink{}};
    QTimer watch;
    bool wired = false;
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
    // The unpacking of a gzip or deflate body, under the client's own bounds.
    z_stream inflater{};
    bool inflating = false;
    bool inflated = false;  // the compressed stream has ended
    uint64_t packedBytes = 0;
    bool active = false;
    bool hopIsRedirect = false;
    bool hopIsRetry = false;  // a 401 answered with the credentials on the next hop
    bool hopEnded = false;    // the answer of this hop has been read as far as needed
    bool plainAsked = false;
    bool plainAllowed = false;
    bool offerCredentials = false;  // on this hop
    // The server's Digest challenge answered with the credentials; empty: Basic.
    std::map<std::string, std::string> digest;
    unsigned digestCount = 0;
    bool offeredHere = false;       // to this hop's address already: a second 401 stands
    bool viaProxy = false;          // plain http through an HTTP proxy: the full address is the target
    QNetworkProxy proxy;
    int cookies = 0, cookiesLeftOut = 0;
    std::chrono::steady_clock::time_point started, lastMove;
    const std::atomic<bool>* cancel = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    Impl()
    {
        AnswerReader::Sink sink;
        sink.status = [this](const std::string& version, int code, const std::string& reason) { statusArrived(version, code, reason); };
        sink.header = [this](const std::string& name, const std::string& value) { headerArrived(name, value); };
        sink.headEnd = [this] { headEnded(); };
        sink.body = [this](const char* data, size_t size) { bodyArrived(data, size); };
        reader = AnswerReader(std::move(sink));
    }

    ~Impl()
    {
        if (socket) {
            socket->disconnect();
            socket->abort();
            socket.reset();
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

    // Closes the hop's connection at once. The socket object goes later, from the event loop: this
    // may run inside one of its own signals.
    void dropSocket()
    {
        if (!socket) return;
        socket->disconnect();
        socket->abort();
        socket.release()->deleteLater();
    }

    void sendHop()
    {
        dropSocket();
        hopIsRedirect = hopIsRetry = hopEnded = false;
        reader.reset(method == "HEAD");
        lastMove = std::chrono::steady_clock::now();
        const bool tls = current.scheme().toLower() == QLatin1String("https");
        const QString host = current.host(QUrl::FullyEncoded);
        const int port = current.port(tls ? 443 : 80);

        // The system's proxy for this address: plain http goes to an HTTP proxy with the full
        // address; https and SOCKS go through the socket's tunnel.
        viaProxy = false;
        proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(current));
        if (!proxies.isEmpty() && !proxies.first().hostName().isEmpty()) {
            const QNetworkProxy& first = proxies.first();
            if (first.type() == QNetworkProxy::HttpProxy || first.type() == QNetworkProxy::HttpCachingProxy) {
                proxy = first;
                proxy.setType(QNetworkProxy::HttpProxy);
                viaProxy = !tls;
            } else if (first.type() == QNetworkProxy::Socks5Proxy) {
                proxy = first;
            }
        }

        socket = std::make_unique<QSslSocket>();
        QSslSocket* s = socket.get();
        // How far the socket may read ahead of the body taken: every readyRead takes all of it to
        // its file, so a fast server cannot pile its answer up in memory.
        s->setReadBufferSize(ReadAhead);
        s->setProxy(viaProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);
        QObject::connect(s, &QSslSocket::readyRead, s, [this] { readArrived(); });
        QObject::connect(s, &QSslSocket::bytesWritten, s, [this](qint64) { lastMove = std::chrono::steady_clock::now(); });
        QObject::connect(s, &QSslSocket::disconnected, s, [this] { connectionClosed(); });
        QObject::connect(s, &QSslSocket::errorOccurred, s, [this](QAbstractSocket::SocketError e) { socketFailed(e); });
        if (tls) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setProtocol(QSsl::TlsV1_2OrLater);
            config.setPeerVerifyMode(QSslSocket::VerifyPeer);
            config.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
            {
                std::lock_guard<std::mutex> hold(extraLock);
                if (!extraCertificates.isEmpty()) config.addCaCertificates(extraCertificates);
            }
            s->setSslConfiguration(config);
            QObject::connect(s, &QSslSocket::sslErrors, s, [this](const QList<QSslError>& errors) {
                for (const QSslError& e : errors) {
                    if (!response.tlsErrors.empty()) response.tlsErrors += u'\n';
                    response.tlsErrors += u16(e.errorString());
                }
            });
            QObject::connect(s, &QSslSocket::encrypted, s, [this] { writeRequest(); });
            s->connectToHostEncrypted(host, static_cast<quint16>(port));
        } else {
            QObject::connect(s, &QSslSocket::connected, s, [this] { writeRequest(); });
            if (viaProxy)
                s->connectToHost(proxy.hostName(), proxy.port());
            else
                s->connectToHost(host, static_cast<quint16>(port));
        }
    }

    // The request of this hop, line by line, each logged as it goes out.
    void writeRequest()
    {
        if (!socket) return;
        lastMove = std::chrono::steady_clock::now();
        std::vector<std::string> lines;
        const QString path = current.path(QUrl::FullyEncoded).isEmpty() ? QStringLiteral("/") : current.path(QUrl::FullyEncoded);
        const QString query = current.hasQuery() ? QStringLiteral("?") + current.query(QUrl::FullyEncoded) : QString();
        QString target = path + query;
        QString host = current.host(QUrl::FullyEncoded);
        if (host.contains(QLatin1Char(':'))) host = QStringLiteral("[") + host + QStringLiteral("]");
        if (current.port() != -1) host += QStringLiteral(":") + QString::number(current.port());
        if (viaProxy) target = current.scheme().toLower() + QStringLiteral("://") + host + target;
        lines.push_back(method + " " + target.toStdString() + (request.http10 ? " HTTP/1.0" : " HTTP/1.1"));
        lines.push_back("Host: " + host.toStdString());
        auto given = [this](std::string_view name) {
            for (const Header& h : request.headers)
                if (!h.value.empty() && sameNoCase(h.name, name)) return true;
            return false;
        };
        for (const Header& h : request.headers) {
            if (h.value.empty() || sameNoCase(h.name, "Host") || sameNoCase(h.name, "Content-Length")) continue;
            lines.push_back(oneLine(h.name) + ": " + oneLine(h.value));
        }
        // Given here, the answer may come packed: the client unpacks it under its limits.
        if (!given("Accept-Encoding")) lines.push_back("Accept-Encoding: gzip, deflate");
        if (request.cookies) {
            const std::string cookie = oneLine(request.cookies(u16(current.toString())));
            if (!cookie.empty()) lines.push_back("Cookie: " + cookie);
        }
        if (offerCredentials) lines.push_back("Authorization: " + authorization(target.toStdString()));
        if (viaProxy && !proxy.user().isEmpty())
            lines.push_back("Proxy-Authorization: Basic " + basic(u16(proxy.user()), u16(proxy.password())));
        // The connection serves this one request.
        if (!given("Connection")) lines.push_back("Connection: close");
        if (method == "POST") {
            lines.push_back("Content-Type: " + oneLine(request.contentType));
            lines.push_back("Content-Length: " + std::to_string(body.size()));
        }
        std::string head;
        for (const std::string& line : lines) {
            if (events.requestLine) events.requestLine(redactedHeaderLine(line));
            if (!socket) return;  // the exchange ended meanwhile
            head += line + "\r\n";
        }
        head += "\r\n";
        if (method == "POST") head += body;
        socket->write(head.data(), static_cast<qint64>(head.size()));
    }

    void statusArrived(const std::string& version, int code, const std::string& reason)
    {
        lastMove = std::chrono::steady_clock::now();
        response.version = version;
        response.status = code;
        response.reason = reason;
        response.headers.clear();
        cookies = cookiesLeftOut = 0;
        if (events.responseLine)
            events.responseLine("HTTP/" + version + " " + threeDigits(code) + (reason.empty() ? "" : " " + reason));
    }

    void headerArrived(const std::string& name, const std::string& value)
    {
        const bool setCookie = sameNoCase(name, "Set-Cookie");
        // The first cookies of an answer are taken; the rest are left out (the answer's other
        // headers stay), so that one answer cannot flood the cookie store.
        if (setCookie && ++cookies > CookiesPerAnswer) {
            ++cookiesLeftOut;
            return;
        }
        response.headers.push_back({name, value});
        if (events.responseLine) events.responseLine(name + ": " + value);
        if (setCookie && events.cookie && active) events.cookie(value, u16(current.toString()));
    }

    void headEnded()
    {
        if (cookiesLeftOut > 0 && events.responseLine)
            events.responseLine("Note: " + std::to_string(cookiesLeftOut) + " more Set-Cookie headers left out");
        if (!active) return;
        const int code = response.status;
        endInflate();
        if (code < 100 || code > 599)
            return stop(Error::Protocol, u"The server's answer is malformed: status " + u16(QString::fromStdString(threeDigits(code)))
                                             + u" is outside 100-599");
        const bool redirect = isRedirect(code) && response.header("Location");
        hopIsRedirect = redirect && hops < request.maxRedirects;
        if (redirect && !hopIsRedirect)
            return stop(Error::Redirect, u"Too many redirects: the server sent more than "
                                             + u16(QString::number(request.maxRedirects)) + u" in a row");
        hopIsRetry = code == 401 && mayOfferCredentials();
        if (hopIsRedirect || hopIsRetry) {
            // The body of such an answer is not wanted: its connection ends here.
            hopEnded = true;
            reader.halt();
            return;
        }
        if (const std::string* encoding = response.header("Content-Encoding")) {
            const QByteArray word = QByteArray::fromStdString(*encoding).trimmed().toLower();
            if (word == "gzip" || word == "x-gzip" || word == "deflate") {
                // 32 added: a gzip or zlib header, whichever comes.
                if (inflateInit2(&inflater, 15 + 32) != Z_OK) return stop(Error::Content, u"The compressed answer could not be unpacked");
                inflating = true;
            }
        }
        if (request.maxBytes > 0 && reader.length() >= 0 && static_cast<uint64_t>(reader.length()) > request.maxBytes)
            return stop(Error::TooLarge, tooLargeText(request.maxBytes) + u" (" + megabytes(static_cast<uint64_t>(reader.length()))
                                             + u" announced)");
        if (events.progress) events.progress(0, reader.length());
    }

    // A 401 of the origin the credentials were given for, not yet answered with them.
    bool mayOfferCredentials()
    {
        if (!request.sendCredentials || offeredHere || originText(current) != origin) return false;
        // Digest where the server offers it (the password never goes out), else Basic.
        bool basicAsked = false;
        std::map<std::string, std::string> digestAsked;
        for (const Header& h : response.headers)
            if (sameNoCase(h.name, "WWW-Authenticate")) {
                std::map<std::string, std::string> challenge = challengeOf(h.value);
                const std::string algorithm = QByteArray::fromStdString(challenge["algorithm"]).toUpper().toStdString();
                if (challenge[""] == "digest" && !challenge["nonce"].empty()
                    && (algorithm.empty() || algorithm == "MD5" || algorithm == "SHA-256") && digestAsked.empty())
                    digestAsked = std::move(challenge);
                basicAsked = basicAsked || challenge[""] == "basic";
            }
        if (!basicAsked && digestAsked.empty()) return false;
        digest = std::move(digestAsked);
        digestCount = 0;
        if (current.scheme().toLower() == QLatin1String("http")) {
            if (!plainAsked) {
                plainAsked = true;
                plainAllowed = events.allowPlainCredentials && events.allowPlainCredentials(u16(origin));
            }
            if (!plainAllowed) return false;
        }
        return active;
    }

    // The Authorization value of this hop (its request target given).
    std::string authorization(const std::string& uri)
    {
        if (digest.empty()) return "Basic " + basic(request.username, request.password);
        const std::string user = qs(request.username).toUtf8().toStdString();
        const std::string password = qs(request.password).toUtf8().toStdString();
        const bool sha = QByteArray::fromStdString(digest["algorithm"]).toUpper() == "SHA-256";
        const auto algorithm = sha ? QCryptographicHash::Sha256 : QCryptographicHash::Md5;
        const std::string realm = digest["realm"], nonce = digest["nonce"];
        const std::string ha1 = hexDigest(algorithm, user + ":" + realm + ":" + password);
        const std::string ha2 = hexDigest(algorithm, method + ":" + uri);
        bool auth = false;
        for (const QByteArray& q : QByteArray::fromStdString(digest["qop"]).split(','))
            auth = auth || q.trimmed().toLower() == "auth";
        auto quoted = [](const std::string& text) {
            std::string out = "\"";
            for (char c : text) {
                if (c == '"' || c == '\\') out += '\\';
                if (c != '\r' && c != '\n') out += c;
            }
            return out + "\"";
        };
        std::string value = "Digest username=" + quoted(user) + ", realm=" + quoted(realm) + ", nonce=" + quoted(nonce)
                            + ", uri=" + quoted(uri) + ", algorithm=" + (sha ? "SHA-256" : "MD5");
        if (auth) {
            char count[9];
            std::snprintf(count, sizeof count, "%08x", ++digestCount);
            const std::string cnonce = QByteArray::number(QRandomGenerator::system()->generate64(), 16).toStdString();
            value += ", qop=auth, nc=" + std::string(count) + ", cnonce=" + quoted(cnonce) + ", response="
                     + quoted(hexDigest(algorithm, ha1 + ":" + nonce + ":" + count + ":" + cnonce + ":auth:" + ha2));
        } else {
            value += ", response=" + quoted(hexDigest(algorithm, ha1 + ":" + nonce + ":" + ha2));
        }
        if (digest.count("opaque")) value += ", opaque=" + quoted(digest["opaque"]);
        return value;
    }

    void bodyArrived(const char* data, size_t size)
    {
        lastMove = std::chrono::steady_clock::now();
        if (!active) return;
        if (events.progress) events.progress(reader.bodyBytes(), reader.length());
        if (!active) return;
        if (!inflating) return take(data, size);
        packedBytes += size;
        inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        inflater.avail_in = static_cast<uInt>(size);
        char out[64 * 1024];
        while (inflater.avail_in > 0 && !inflated && active) {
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
        if (!active || size == 0) return;
        response.bodyBytes += size;
        if (request.maxBytes > 0 && response.bodyBytes > request.maxBytes)
            return stop(Error::TooLarge, tooLargeText(request.maxBytes));
        if (request.bodyFile.empty() && fd < 0 && request.memoryLimit > 0 && response.bodyBytes > request.memoryLimit
            && !spill())
            return stop(Error::File, u"The answer could not be written to a temporary file");
        if (fd < 0) {
            response.body.append(bytes, size);
        } else if (!writeAll(fd, bytes, size)) {
            stop(Error::File, u"The answer could not be written to " + (request.bodyFile.empty() ? spillFile : request.bodyFile));
        }
    }

    void readArrived()
    {
        lastMove = std::chrono::steady_clock::now();
        QSslSocket* s = socket.get();
        char piece[64 * 1024];
        while (active && s && socket.get() == s && !hopEnded && s->bytesAvailable() > 0) {
            const qint64 n = s->read(piece, sizeof piece);
            if (n <= 0) break;
            if (!reader.feed(piece, static_cast<size_t>(n))) return readerFailed();
            if (reader.complete()) hopEnded = true;
        }
        if (active && socket.get() == s && hopEnded) hopDone();
    }

    void readerFailed()
    {
        if (!active) return;
        switch (reader.fault()) {
            case AnswerReader::Fault::NoAnswer:
                return stop(Error::Connection, reader.faultText());
            case AnswerReader::Fault::CutShort:
                return stop(Error::Content, reader.faultText());
            default:
                return stop(Error::Protocol, reader.faultText());
        }
    }

    void connectionClosed()
    {
        if (!active || !socket) return;
        readArrived();
        if (!active || !socket || hopEnded) return;
        if (!reader.closed()) return readerFailed();
        hopEnded = true;
        hopDone();
    }

    void socketFailed(QAbstractSocket::SocketError error)
    {
        if (!active || !socket) return;
        if (error == QAbstractSocket::RemoteHostClosedError) return connectionClosed();
        const std::u16string said = u16(socket->errorString());
        switch (error) {
            case QAbstractSocket::SslHandshakeFailedError:
                return stop(Error::Tls, u"SSL handshake failed");
            case QAbstractSocket::HostNotFoundError:
                return stop(Error::HostNotFound, said);
            default:
                break;
        }
        // Whatever came before the failure is read first; a failure inside the body cuts it short.
        readArrived();
        if (!active || !socket || hopEnded) return;
        if (reader.inBody()) return stop(Error::Content, u"The answer was cut short: " + said);
        stop(Error::Connection, said);
    }

    // The hop's answer has been read as far as needed.
    void hopDone()
    {
        dropSocket();
        if (!active) return;
        if (!hopIsRedirect && !hopIsRetry && inflating && !inflated && response.bodyBytes + packedBytes > 0)
            return finish(Error::Content, u"The compressed answer was cut short");
        if (hopIsRetry) {
            offeredHere = true;
            offerCredentials = true;
            return sendHop();
        }
        if (!hopIsRedirect) return finish(Error::None, {});
        const std::string location = *response.header("Location");
        const QUrl target = current.resolved(QUrl::fromEncoded(QByteArray::fromStdString(location)));
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || target.host().isEmpty())
            return finish(Error::Redirect, u"Redirect to an address that is not http or https refused: "
                                               + u16(QString::fromLatin1(QByteArray::fromStdString(location))));
        if (current.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
            return finish(Error::Redirect, u"Redirect from https to http refused: " + u16(target.toString()));
        ++hops;
        const int code = response.status;
        // As browsers do: a POST answered by 301, 302 or 303 is followed with a GET.
        if (code == 303 || ((code == 301 || code == 302) && method == "POST")) {
            method = method == "HEAD" ? "HEAD" : "GET";
            body.clear();
        }
        current = target;
        current.setFragment(QString());
        // Credentials stay with their origin: offered again there only when asked again.
        offeredHere = false;
        offerCredentials = offerCredentials && originText(current) == origin;
        response.redirects.push_back(u16(current.toString()));
        if (events.redirect) events.redirect(response.redirects.back());
        if (!active) return;
        response.body.clear();
        response.bodyBytes = 0;
        if (fd >= 0 && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0))
            return finish(Error::File, u"The answer could not be written to " + request.bodyFile);
        sendHop();
    }

    // Ends the exchange at once with that error: the connection closes now, done runs later.
    void stop(Error error, std::u16string text)
    {
        if (!active) return;
        finish(error, std::move(text));
    }

    void finish(Error error, std::u16string text)
    {
        watch.stop();
        reader.halt();
        dropSocket();
        closeFile();
        endInflate();
        active = false;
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
    if (!d.wired) {
        d.wired = true;
        d.watch.setInterval(50);
        QObject::connect(&d.watch, &QTimer::timeout, &d.watch, [&d] { d.tick(); });
    }
    d.request = request;
    d.events = events;
    d.done = std::move(done);
    d.response = Response();
    d.dropSpill();
    d.hops = 0;
    d.plainAsked = d.plainAllowed = false;
    d.offerCredentials = d.offeredHere = false;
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
