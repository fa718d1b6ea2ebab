// The HTTP client's own parts and the interface's functions that need no exchange.
#include "KyHttpSupport.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KyDynLib.h"
#include "KyPath.h"
#include "KyTempFiles.h"

namespace KyHttp {

// Binds libcurl at the first call and hands out the same table afterwards. Callers must be ready
// for null, as tlsAvailable is.
const Curl* curlApi()
{
    static KyLazyTable<Curl> library("libcurl.so.4", [](KyLazyLib& lib, Curl& api) {
        // The chain stops at the first function that cannot be bound, so globalInit below runs
        // only when every pointer, its own included, is set.
        const bool bound =
            KY_LAZY_BIND(lib, api.globalInit, curl_global_init) && KY_LAZY_BIND(lib, api.versionInfo, curl_version_info)
            && KY_LAZY_BIND(lib, api.easyInit, curl_easy_init) && KY_LAZY_BIND(lib, api.easyCleanup, curl_easy_cleanup)
            && KY_LAZY_BIND(lib, api.easySetopt, curl_easy_setopt)
            && KY_LAZY_BIND(lib, api.easyGetinfo, curl_easy_getinfo)
            && KY_LAZY_BIND(lib, api.easyStrerror, curl_easy_strerror)
            && KY_LAZY_BIND(lib, api.multiInit, curl_multi_init)
            && KY_LAZY_BIND(lib, api.multiCleanup, curl_multi_cleanup)
            && KY_LAZY_BIND(lib, api.multiSetopt, curl_multi_setopt)
            && KY_LAZY_BIND(lib, api.multiAdd, curl_multi_add_handle)
            && KY_LAZY_BIND(lib, api.multiRemove, curl_multi_remove_handle)
            && KY_LAZY_BIND(lib, api.multiSocketAction, curl_multi_socket_action)
            && KY_LAZY_BIND(lib, api.multiInfoRead, curl_multi_info_read)
            && KY_LAZY_BIND(lib, api.slistAppend, curl_slist_append)
            && KY_LAZY_BIND(lib, api.slistFreeAll, curl_slist_free_all);
        // Once, before any handle; libcurl's global state is left to the process's end.
        return bound && api.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return library.get();
}

// Guards extraCertificates. Hold it for reading too, since an append may move the string's buffer.
std::mutex extraLock;

std::string extraCertificates;  // PEM

// The length is passed along, so the text needs no terminator; the result is a copy and may
// outlive the view.
QString qs(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string u16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// Decodes the bytes as UTF-8: C3 A9 becomes the single character U+00E9, and bytes that are not
// valid UTF-8 yield U+FFFD instead of an error.
std::u16string latin(std::string_view bytes)
{
    return u16(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Maps A to Z alone, whatever the locale, so the bytes of a UTF-8 sequence pass through unchanged.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

// Letters outside ASCII must match byte for byte.
bool sameAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Returns a view into the caller's bytes, which must outlive it. Line ends are taken off the back
// only.
std::string_view trimmedHttpText(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Other 3xx codes, such as 304 (Not Modified), do not send the client to another address.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::u16string megabytes(uint64_t bytes)
{
    // Counts tenths of 2^20 bytes, rounded by adding half a unit before the shift: 1572864 bytes
    // give (15728640 + 524288) >> 20 = 15, shown as "1.5 MB". A zero tenth is dropped, so 1048576
    // bytes read "1 MB".
    const uint64_t tenths = (bytes * 10 + (1 << 19)) >> 20;
    return u16(QString::number(tenths / 10)
               + (tenths % 10 ? QStringLiteral(".") + QString::number(tenths % 10) : QString())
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

// A status as three digits ("000", "099"), as a status line gives it.
std::string threeDigits(int code)
{
    return QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0')).toStdString();
}

// The port is written out even when it is the default, and scheme and host are lowered, so two
// spellings of one origin give equal texts.
QString originText(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QStringLiteral("://") + url.host().toLower() + QStringLiteral(":") + QString::number(port);
}

// The authentication schemes a 401's WWW-Authenticate headers offer that the client answers
// (several may share one header: "Basic realm="r", Digest realm="r", nonce="n""), as CURLAUTH bits.
unsigned long offeredSchemes(const std::vector<Header>& headers)
{
    unsigned long offered = 0;
    const struct {
        const char* name;
        unsigned long bit;
    } schemes[] = {{"basic", CURLAUTH_BASIC}, {"digest", CURLAUTH_DIGEST}, {"ntlm", CURLAUTH_NTLM}, {"negotiate", CURLAUTH_NEGOTIATE}};
    for (const Header& h : headers) {
        if (!sameAsciiNoCase(h.name, "WWW-Authenticate")) continue;
        const std::string value = lowered(h.value);
        for (const auto& [scheme, bit] : schemes) {
            const size_t length = std::strlen(scheme);
            // Looks at every occurrence, since the first may lie inside another word or a
            // parameter and a real scheme may still follow.
            for (size_t at = value.find(scheme); at != std::string::npos; at = value.find(scheme, at + 1)) {
                size_t before = at;
                while (before > 0 && value[before - 1] == ' ')
                    --before;
                // A scheme name stands at the start of the value or after a comma, spaces skipped.
                // In the example above "digest" follows a comma and counts, while the name in
                // realm="basic" follows a quote and does not.
                const bool starts = before == 0 || value[before - 1] == ',';
                const bool ends = at + length == value.size() || value[at + length] == ' ' || value[at + length] == ',';
                if (starts && ends) offered |= bit;
            }
        }
    }
    return offered;
}

// The body file: opened without following a link; a missing file is created with mode 0600.
int openBodyFile(const std::u16string& path)
{
    const std::string bytes = KyPath::toBytes(path);
    // A symbolic link as the last path component makes this fail with an error other than ENOENT,
    // so the creation below is not tried for it.
    int fd = ::open(bytes.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = KyTempFiles::createExclusive(path);
    if (fd < 0) return -1;
    struct stat st;
    // Checks the opened descriptor, not the path, so the answer holds for the very file that will
    // be written. The caller owns the descriptor returned and must close it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops because write may take only part of the data. On false, an unknown part may already be in
// the file.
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

// The proxy libcurl takes from the environment for a scheme and host ("" for none), as it reads
// it: http_proxy (lower case only) or https_proxy, else all_proxy, unless no_proxy names the host.
std::string environmentProxy(const std::string& scheme, const std::string& host)
{
    auto env = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    std::string noProxy = env("no_proxy");
    if (noProxy.empty()) noProxy = env("NO_PROXY");
    if (!noProxy.empty()) {
        const std::string name = lowered(host);
        size_t at = 0;
        while (at <= noProxy.size()) {
            // With no further comma, find gives npos and the minimum is the list's end; at then
            // passes the size and the loop stops after this entry.
            const size_t end = std::min(noProxy.find(',', at), noProxy.size());
            std::string entry = lowered(trimmedHttpText(std::string_view(noProxy).substr(at, end - at)));
            at = end + 1;
            if (entry == "*") return {};
            if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
            // An empty entry, as in "a,,b", must be skipped here: as a suffix it would match any
            // host that ends in a dot.
            if (entry.empty()) continue;
            if (name == entry
                || (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0
                    && name[name.size() - entry.size() - 1] == '.'))
                return {};
        }
    }
    std::string proxy = scheme == "https" ? env("https_proxy") : env("http_proxy");
    if (proxy.empty() && scheme == "https") proxy = env("HTTPS_PROXY");
    if (proxy.empty()) proxy = env("all_proxy");
    if (proxy.empty()) proxy = env("ALL_PROXY");
    return proxy;
}

// Gives the first match when a name is repeated, null when there is none. The pointer leads into
// headers and lasts only while that list is unchanged.
const std::string* Response::header(std::string_view name) const
{
    for (const Header& h : headers)
        if (sameAsciiNoCase(h.name, name)) return &h.value;
    return nullptr;
}

// Hides the value of headers that carry credentials: "Cookie: a=b" becomes "Cookie: [redacted]".
// Spaces before the colon are ignored for the comparison, and a line without a colon comes back
// whole.
std::string redactedHeaderLine(std::string_view line)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::string(line);
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    for (std::string_view secret : {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"})
        if (sameAsciiNoCase(name, secret)) return std::string(line.substr(0, colon)) + ": [redacted]";
    return std::string(line);
}

std::u16string originOf(std::u16string_view url)
{
    const QUrl parsed(qs(url));
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || parsed.host().isEmpty())
        return {};
    return u16(originText(parsed));
}

// Gives the proxy as host:port, leaving out any user name and password in its address; empty when
// no proxy applies or its address has no host.
std::u16string proxyFor(std::u16string_view url)
{
    const QUrl parsed(qs(url));
    const std::string proxy =
        environmentProxy(parsed.scheme().toLower().toStdString(), parsed.host(QUrl::FullyEncoded).toStdString());
    if (proxy.empty()) return {};
    const QUrl address(QString::fromStdString(proxy.find("://") == std::string::npos ? "http://" + proxy : proxy));
    if (address.host().isEmpty()) return {};
    const QString scheme = address.scheme().toLower();
    const int port = address.port(scheme == QLatin1String("https")            ? 443
                                  : scheme.startsWith(QLatin1String("socks")) ? 1080
                                                                              : 1080);
    return u16(address.host() + QStringLiteral(":") + QString::number(port));
}

// False as well when libcurl cannot be bound; otherwise it tells whether the loaded build supports
// TLS.
bool tlsAvailable()
{
    const Curl* api = curlApi();
    if (!api) return false;
    const curl_version_info_data* info = api->versionInfo(CURLVERSION_NOW);
    return info && (info->features & CURL_VERSION_SSL);
}

// Both tests must pass: the error kind first, then the libcurl result. A Connection error whose
// result is CURLE_COULDNT_CONNECT passes the first and still gives false.
bool transient(const Response& answer)
{
    // A malformed or refused answer stays so however often it is asked for.
    if (answer.error != Error::Timeout && answer.error != Error::Aborted && answer.error != Error::Connection)
        return false;
    switch (answer.result) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_INTERFACE_FAILED:  // a local address in use
        return true;
    default: return false;
    }
}

void trustExtraCertificatesForTests(const std::string& pem)
{
    std::lock_guard<std::mutex> hold(extraLock);
    extraCertificates += pem;
    // The line break keeps the next certificate's BEGIN line from running into this one's END
    // line.
    if (!extraCertificates.empty() && extraCertificates.back() != '\n') extraCertificates += '\n';
}

}  // namespace KyHttp
