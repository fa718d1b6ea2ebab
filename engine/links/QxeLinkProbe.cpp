// One link's check: HTTP(S) and FTP through libcurl (HEAD, then GET where HEAD is refused;
// redirects followed hop by hop so that each hop gets its own cookies and credentials stay with
// their origin), file: links on disk, and host look-ups for DNS checks.
#include "QxeAnchors.h"
#include "QxeFiles.h"
#include "QxeLinkCheck.h"
#include "QxeLinks.h"
#include "QxeText.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <type_traits>
#include <vector>

namespace qxe {

namespace {

constexpr int MaxRedirects = 10;
constexpr int PollMs = 50;   // how often a transfer looks at the stop request
// The most of a page read to look for a fragment's id; a longer page is looked at no further.
constexpr size_t MostPageBytes = size_t(16) << 20;

// Why a fragment's place was not looked for in a page (or file) past MostPageBytes.
std::u16string placesUnread(std::u16string_view what)
{
    return std::u16string(what) + u" is larger than " + number(int64_t(MostPageBytes >> 20)) +
           u" MB: the place the fragment names was not looked for.";
}
// The key the editor hands over for a link without an address (mailto:, tel:, data:,
// javascript:, about:; the engine's QXELinkNoAddress).
constexpr std::u16string_view NoAddressKey = u"(NA)";

std::u16string schemeOf(std::u16string_view address)
{
    const size_t colon = address.find(u':');
    if (colon == std::u16string_view::npos || colon == 0)
        return {};
    for (size_t i = 0; i < colon; ++i) {
        const char16_t c = address[i];
        if (!isAsciiAlpha(c) && !(i > 0 && (isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.')))
            return {};
    }
    return lowerAsciiCopy(address.substr(0, colon));
}

// The media type a local file is served as, by its extension; empty when unknown.
std::u16string mediaTypeOfFile(std::string_view path)
{
    static const std::pair<const char*, const char16_t*> types[] = {
        {"html", u"text/html"}, {"htm", u"text/html"}, {"xhtml", u"application/xhtml+xml"},
        {"css", u"text/css"}, {"js", u"text/javascript"}, {"mjs", u"text/javascript"},
        {"json", u"application/json"}, {"xml", u"application/xml"}, {"txt", u"text/plain"},
        {"png", u"image/png"}, {"jpg", u"image/jpeg"}, {"jpeg", u"image/jpeg"}, {"gif", u"image/gif"},
        {"svg", u"image/svg+xml"}, {"webp", u"image/webp"}, {"ico", u"image/x-icon"},
        {"pdf", u"application/pdf"}, {"mp3", u"audio/mpeg"}, {"ogg", u"audio/ogg"}, {"wav", u"audio/wav"},
        {"mp4", u"video/mp4"}, {"webm", u"video/webm"}, {"woff", u"font/woff"}, {"woff2", u"font/woff2"},
        {"ttf", u"font/ttf"}, {"otf", u"font/otf"}};
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    const std::string ext = lowerAsciiCopy(path.substr(dot + 1));
    for (const auto& t : types)
        if (ext == t.first)
            return t.second;
    return {};
}

LinkOutcome outcome(int32_t category, std::u16string status, std::u16string comment = {})
{
    LinkOutcome o;
    o.category = category;
    o.status = std::move(status);
    o.comment = std::move(comment);
    return o;
}

std::u16string inQuotes(std::u16string_view s) { return u"\"" + std::u16string(s) + u"\""; }

PageOutcome checkFile(std::u16string_view address, bool readAnchors)
{
    std::u16string rest(address.substr(5));   // after "file:"
    const size_t end = rest.find_first_of(u"?#");
    if (end != std::u16string::npos)
        rest.resize(end);
    if (rest.rfind(u"//", 0) == 0) {
        const size_t slash = rest.find(u'/', 2);
        const std::u16string host = rest.substr(2, slash == std::u16string::npos ? std::u16string::npos : slash - 2);
        if (!host.empty() && !iequals(host, u"localhost"))
            return outcome(QXELinkNotChecked, u"Not checked", u"Files on another computer (" + host + u") are not checked.");
        rest = slash == std::u16string::npos ? u"/" : rest.substr(slash);
    }
    const std::string path = percentDecoded(toUtf8(rest));
    const std::u16string shown = pathFromBytes(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == EACCES)
            return outcome(QXELinkBad, u"Not readable", u"The file " + inQuotes(shown) + u" cannot be reached (permission denied).");
        return outcome(QXELinkBad, u"File not found", u"The file " + inQuotes(shown) + u" does not exist.");
    }
    if (S_ISDIR(st.st_mode))
        return outcome(QXELinkGood, u"Folder found");
    if (::access(path.c_str(), R_OK) != 0)
        return outcome(QXELinkBad, u"Not readable", u"The file " + inQuotes(shown) + u" cannot be read.");
    PageOutcome found(outcome(QXELinkGood, u"File found"));
    LinkOutcome& o = found.outcome;
    o.bytes = int64_t(st.st_size);
    o.contentType = mediaTypeOfFile(path);
    found.readForAnchors = readAnchors;
    found.where = u"The file " + inQuotes(shown);
    std::string page;
    if (readAnchors && isHtmlType(toUtf8(o.contentType))) {
        if (size_t(st.st_size) > MostPageBytes)
            found.anchorsUnread = placesUnread(u"The file");
        else if (readFileBytes(path, page))
            found.anchors = pageAnchors(page);
    }
    return found;
}

LinkOutcome checkHost(std::u16string_view host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string name = toUtf8(host);
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found)
        return outcome(QXELinkBad, u"Host not found",
                       u"The host name " + inQuotes(host) + u" is not known (" + fromUtf8(gai_strerror(rc)) + u").");
    char text[INET6_ADDRSTRLEN] = {};
    const void* addr = found->ai_family == AF_INET6
                           ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr)
                           : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
    inet_ntop(found->ai_family, addr, text, sizeof text);
    ::freeaddrinfo(found);
    return outcome(QXELinkGood, u"Host found", inQuotes(host) + u" is " + fromUtf8(text) + u".");
}

// Reason phrases for answers that carry none (HTTP/2).
const char16_t* standardReason(long status)
{
    switch (status) {
    case 200: return u"OK";
    case 201: return u"Created";
    case 202: return u"Accepted";
    case 203: return u"Non-Authoritative Information";
    case 204: return u"No Content";
    case 206: return u"Partial Content";
    case 301: return u"Moved Permanently";
    case 302: return u"Found";
    case 303: return u"See Other";
    case 304: return u"Not Modified";
    case 307: return u"Temporary Redirect";
    case 308: return u"Permanent Redirect";
    case 400: return u"Bad Request";
    case 401: return u"Unauthorized";
    case 403: return u"Forbidden";
    case 404: return u"Not Found";
    case 405: return u"Method Not Allowed";
    case 406: return u"Not Acceptable";
    case 408: return u"Request Timeout";
    case 410: return u"Gone";
    case 429: return u"Too Many Requests";
    case 500: return u"Internal Server Error";
    case 501: return u"Not Implemented";
    case 502: return u"Bad Gateway";
    case 503: return u"Service Unavailable";
    case 504: return u"Gateway Timeout";
    default: return u"";
    }
}

// An error answered to HEAD says nothing about GET: many servers answer HEAD badly (404, 500, 405)
// and serve the page to a browser's GET, so the request is made again with GET before it counts.
// A request for credentials (401, 407) is the same whatever the method.
bool headRefused(long status)
{
    return status >= 400 && status != 401 && status != 407;
}

// The origin (scheme, host, port) of an absolute address, lower case.
std::string originOf(const std::string& url)
{
    const size_t start = url.find("://");
    if (start == std::string::npos)
        return {};
    const size_t end = url.find_first_of("/?#", start + 3);
    return lowerAsciiCopy(std::string_view(url).substr(0, end));
}

std::u16string seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return fromUtf8(text);
}

std::u16string limitText(int64_t ms)
{
    if (ms % 1000 == 0)
        return number(ms / 1000) + u" s";
    return number(ms) + u" ms";
}

// libcurl is loaded on the first check, not with the engine: it brings some thirty libraries
// whose loading would cost every program start that never checks a link.
struct CurlApi {
    bool ok = false;
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    void (*easy_reset)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);

    CurlApi()
    {
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!lib)
            return;
        auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(lib, name));
            return slot != nullptr;
        };
        ok = bind(global_init, "curl_global_init") && bind(easy_init, "curl_easy_init") &&
             bind(easy_cleanup, "curl_easy_cleanup") && bind(easy_reset, "curl_easy_reset") &&
             bind(easy_setopt, "curl_easy_setopt") && bind(easy_getinfo, "curl_easy_getinfo") &&
             bind(easy_strerror, "curl_easy_strerror") && bind(multi_init, "curl_multi_init") &&
             bind(multi_cleanup, "curl_multi_cleanup") && bind(multi_add_handle, "curl_multi_add_handle") &&
             bind(multi_remove_handle, "curl_multi_remove_handle") && bind(multi_perform, "curl_multi_perform") &&
             bind(multi_poll, "curl_multi_poll") && bind(multi_info_read, "curl_multi_info_read") &&
             bind(slist_append, "curl_slist_append") && bind(slist_free_all, "curl_slist_free_all");
        if (ok)
            ok = global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (ok) {
            // Handlers run last registered first: the threads end before the TLS library that
            // curl_global_init set up cleans itself away at exit.
            std::atexit(&linkShutDown);
        }
    }
};

const CurlApi& curl()
{
    static const CurlApi api;
    return api;
}

}  // namespace

struct LinkProbe::Impl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;

    // One request's answer.
    struct Hop {
        CURLcode rc = CURLE_OK;
        long status = 0;
        std::string reason, contentType, location, rawLocation, error;
        curl_off_t length = -1;
        double seconds = 0;
        bool stopped = false;
        bool truncated = false;   // the page kept is its beginning only
    };

    struct Capture {
        std::string reason, contentType, location;   // of the last answer
        bool bodyStarted = false;
        std::string* body = nullptr;   // where an HTML page is kept, or null: no body is read
        bool truncated = false;
    };

    static std::string_view headerValue(std::string_view line, std::string_view lowerName)
    {
        if (line.size() <= lowerName.size() || lowerAsciiCopy(line.substr(0, lowerName.size())) != lowerName)
            return {};
        std::string_view v = line.substr(lowerName.size());
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
            v.remove_prefix(1);
        while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t'))
            v.remove_suffix(1);
        return v;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* c = static_cast<Capture*>(user);
        const std::string_view line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            // "HTTP/1.1 404 Not Found": a new answer (after 100 Continue or an authentication round)
            const size_t first = line.find(' ');
            const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
            c->reason.clear();
            c->contentType.clear();
            c->location.clear();
            if (second != std::string_view::npos) {
                std::string_view r = line.substr(second + 1);
                while (!r.empty() && (r.back() == '\r' || r.back() == '\n' || r.back() == ' '))
                    r.remove_suffix(1);
                c->reason = r;
            }
        } else if (const std::string_view type = headerValue(line, "content-type:"); !type.empty()) {
            c->contentType = type;
        } else if (const std::string_view where = headerValue(line, "location:"); !where.empty()) {
            c->location = where;
        }
        return size * count;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        // Mostly the headers say all the checker needs: the body is read only where a fragment
        // is looked for in an HTML page, and no further than MostPageBytes.
        auto* c = static_cast<Capture*>(user);
        const size_t n = size * count;
        if (c->body && isHtmlType(c->contentType)) {
            const size_t room = MostPageBytes - std::min(MostPageBytes, c->body->size());
            c->body->append(data, std::min(n, room));
            if (n <= room)
                return n;
            c->truncated = true;
        }
        c->bodyStarted = true;
        return 0;
    }

    // The request's own options: what is asked, how long it may take, where the answer goes.
    void setRequest(const std::string& url, bool head, const LinkSettings& s, Capture& capture, char* error,
                    bool decode)
    {
        curl().easy_reset(easy);
        curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
        curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(s.slowMs));
        curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(s.slowMs));
        curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl().easy_setopt(easy, CURLOPT_HEADERDATA, &capture);
        curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl().easy_setopt(easy, CURLOPT_WRITEDATA, &capture);
        if (head)
            curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
        else
            curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        // A page is searched as a browser reads it: a gzip or deflate body is unpacked first.
        if (decode)
            curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    }

    // Who asks: the agent, the language, the cookies, and the user (to the link's own origin
    // only). The headers' list is the caller's to free after the request.
    curl_slist* setAsker(const std::string& url, const LinkRequest& link, bool sameOrigin)
    {
        const std::string agent = link.agent.empty() ? std::string("Mozilla/5.0 (compatible; QXE link checker)")
                                                     : toUtf8(link.agent);
        curl().easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
        curl_slist* headers = nullptr;
        if (!link.language.empty())
            headers = curl().slist_append(headers, ("Accept-Language: " + toUtf8(link.language)).c_str());
        curl().easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        const std::string cookies = toUtf8(cookiesFor(fromUtf8(url)));
        if (!cookies.empty())
            curl().easy_setopt(easy, CURLOPT_COOKIE, cookies.c_str());
        const std::string user = toUtf8(link.user), password = toUtf8(link.password);
        if (sameOrigin && !user.empty()) {
            curl().easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
            curl().easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
            curl().easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        }
        return headers;
    }

    // Proxy: none (not even the environment's) unless the configuration names one; the system's
    // settings are the proxy variables of the environment, which libcurl reads.
    void setProxy(const LinkSettings& s)
    {
        const std::string proxyHost = toUtf8(s.proxyHost), proxyUser = toUtf8(s.proxyUser),
                          proxyPassword = toUtf8(s.proxyPassword);
        int64_t proxyPort = 0;
        if ((s.proxyMode & QXEProxyManual) && !proxyHost.empty()) {
            curl().easy_setopt(easy, CURLOPT_PROXY, proxyHost.c_str());
            if (parseInt64(trim(s.proxyPort), proxyPort) && proxyPort > 0 && proxyPort < 65536)
                curl().easy_setopt(easy, CURLOPT_PROXYPORT, long(proxyPort));
            if (!proxyUser.empty()) {
                curl().easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
                curl().easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
            }
        } else if (!(s.proxyMode & QXEProxySystem)) {
            curl().easy_setopt(easy, CURLOPT_PROXY, "");
        }
    }

    // The request run until answered or stopped; its libcurl code into the hop.
    void transfer(Hop& hop, const std::function<bool()>& stopped)
    {
        curl().multi_add_handle(multi, easy);
        int running = 1;
        while (true) {
            curl().multi_perform(multi, &running);
            if (!running)
                break;
            if (stopped()) {
                hop.stopped = true;
                break;
            }
            curl().multi_poll(multi, nullptr, 0, PollMs, nullptr);
        }
        int left = 0;
        while (CURLMsg* m = curl().multi_info_read(multi, &left))
            if (m->msg == CURLMSG_DONE && m->easy_handle == easy)
                hop.rc = m->data.result;
        curl().multi_remove_handle(multi, easy);
    }

    // What the answer said: its status, type, redirect, length and time.
    void readAnswer(Hop& hop, const Capture& capture, const char* error)
    {
        if (hop.rc == CURLE_WRITE_ERROR && capture.bodyStarted)
            hop.rc = CURLE_OK;   // the body was refused on purpose
        curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &hop.status);
        const char* type = nullptr;
        if (curl().easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            hop.contentType = type;
        char* location = nullptr;
        if (curl().easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            hop.location = location;
        curl().easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &hop.length);
        curl_off_t micro = 0;
        curl().easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &micro);
        hop.seconds = double(micro) / 1e6;
        hop.reason = capture.reason;
        hop.rawLocation = capture.location;
        hop.truncated = capture.truncated;
        hop.error = error[0] ? error : curl().easy_strerror(hop.rc);
    }

    // body: where an HTML answer's page is kept (emptied first), or null.
    Hop perform(const std::string& url, bool head, const LinkRequest& link, const LinkSettings& s, bool sameOrigin,
                std::string* body, const std::function<bool()>& stopped)
    {
        Hop hop;
        Capture capture;
        if (body)
            body->clear();
        capture.body = head ? nullptr : body;
        char error[CURL_ERROR_SIZE] = {};
        setRequest(url, head, s, capture, error, body != nullptr);
        curl_slist* headers = setAsker(url, link, sameOrigin);
        setProxy(s);
        transfer(hop, stopped);
        curl().slist_free_all(headers);
        if (!hop.stopped)
            readAnswer(hop, capture, error);
        return hop;
    }

    // A server whose answer is not HTTP: something else listens there (SSH, a database), or the
    // address names the wrong port.
    static LinkOutcome notHttp(const std::string& url, int redirects)
    {
        return outcome(QXELinkBad, u"Not an HTTP answer",
                       std::u16string(redirects > 0 ? u"After a redirect, the server at " : u"The server at ") +
                           fromUtf8(originOf(url)) + u" answered with something other than HTTP.");
    }

    std::optional<PageOutcome> checkWeb(const LinkRequest& link, const LinkSettings& s, const std::function<bool()>& stopped)
    {
        std::optional<LinkOutcome> o = webOutcome(link, s, stopped);
        std::optional<PageOutcome> found;
        if (o) {   // else stopped
            found.emplace(std::move(*o));
            found->readForAnchors = readForAnchors;
            found->where = u"The page";
            if (pageWhole)
                found->anchors = pageAnchors(page);
            else if (pageCut)
                found->anchorsUnread = placesUnread(u"The page");
        }
        std::string().swap(page);   // a page of megabytes is not kept by an idle thread
        return found;
    }

    // The page of the check under way, read when its fragments' places are wanted.
    std::string page;
    bool pageWhole = false, pageCut = false, readForAnchors = false;

    // Where the requests went: the address answered last, the redirects to it, their time.
    struct Route {
        std::string url;
        std::string origin;
        bool ftp = false;
        bool fragment = false;
        int redirects = 0;
        bool permanent = false;
        double elapsed = 0;
        Hop hop;
    };

    // A redirect the checker does not follow, or cannot: out of the web, nowhere, too many, a loop.
    static std::optional<LinkOutcome> unfollowed(const Hop& hop, int redirects, const std::set<std::string>& visited)
    {
        if (const std::u16string scheme = schemeOf(fromUtf8(hop.rawLocation));
            !scheme.empty() && scheme != u"http" && scheme != u"https" && scheme != u"ftp" && scheme != u"ftps") {
            // A redirect out of the web is not followed; the address is the one the server gave.
            const std::u16string target = fromUtf8(hop.rawLocation);
            LinkOutcome o = scheme == u"mailto"
                                ? outcome(QXELinkWarning, u"Redirected to a mailto: address",
                                          u"The server redirects to " + target + u", which names no page to check.")
                                : outcome(QXELinkBad, u"Redirect not followed",
                                          u"The server redirects to " + target + u", which is not followed.");
            o.code = hop.status;
            return o;
        }
        if (hop.location.empty())
            return outcome(QXELinkBad, number(hop.status) + u" " + fromUtf8(hop.reason),
                           u"The server redirects without naming where to.");
        if (redirects > MaxRedirects)
            return outcome(QXELinkBad, u"Too many redirects",
                           u"More than " + number(MaxRedirects) + u" redirects; the last to " + fromUtf8(hop.location) + u".");
        if (visited.count(hop.location))
            return outcome(QXELinkBad, u"Redirect loop",
                           u"The redirects come back to " + fromUtf8(hop.location) + u".");
        return std::nullopt;
    }

    // The requests from the link's address through its redirects, to an answer that is no
    // redirect (then empty); when the route ends before one, the check's outcome, none if stopped.
    std::optional<std::optional<LinkOutcome>> follow(Route& route, const LinkRequest& link, const LinkSettings& s,
                                                     const std::function<bool()>& stopped)
    {
        std::set<std::string> visited{route.url};
        bool head = !route.ftp && !route.fragment;
        while (true) {
            Hop& hop = route.hop;
            hop = perform(route.url, head, link, s, originOf(route.url) == route.origin,
                          route.fragment ? &page : nullptr, stopped);
            if (hop.stopped)
                return std::optional<LinkOutcome>();
            route.elapsed += hop.seconds;
            const bool oddAnswerToHead = hop.rc == CURLE_GOT_NOTHING || hop.rc == CURLE_RECV_ERROR ||
                                         hop.rc == CURLE_WEIRD_SERVER_REPLY || hop.rc == CURLE_PARTIAL_FILE;
            if (head && ((hop.rc == CURLE_OK && headRefused(hop.status)) || oddAnswerToHead)) {
                head = false;   // the server does not take HEAD: ask with GET (this server only)
                continue;
            }
            if (hop.rc != CURLE_OK || route.ftp || hop.status < 300 || hop.status > 399)
                return std::nullopt;
            ++route.redirects;
            if (std::optional<LinkOutcome> o = unfollowed(hop, route.redirects, visited))
                return o;
            visited.insert(hop.location);
            route.permanent = route.permanent || hop.status == 301 || hop.status == 308;
            route.url = hop.location;
            head = !route.fragment && !lowerAsciiCopy(std::string_view(route.url)).starts_with("ftp");
        }
    }

    // A request libcurl could not make or finish, by its code.
    static LinkOutcome failed(const Route& route, const LinkSettings& s)
    {
        const Hop& hop = route.hop;
        const std::u16string error = fromUtf8(hop.error);
        switch (hop.rc) {
        case CURLE_OPERATION_TIMEDOUT:
            return outcome(QXELinkBad, u"Timed out", u"No answer within " + limitText(s.slowMs) + u".");
        case CURLE_COULDNT_RESOLVE_HOST:
            return outcome(QXELinkBad, u"Host not found", error);
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return outcome(QXELinkBad, u"Cannot connect", error);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
            return outcome(QXELinkBad, u"Secure connection failed", error);
        case CURLE_UNSUPPORTED_PROTOCOL: {
            // libcurl says so both for a scheme it cannot speak and for an answer without an
            // HTTP status line (an SSH banner, random bytes: "HTTP/0.9"). The scheme tells them
            // apart: http and https are always spoken.
            const std::string& url = route.url;
            const std::string scheme = lowerAsciiCopy(std::string_view(url).substr(0, url.find(':')));
            if (scheme == "http" || scheme == "https")
                return notHttp(url, route.redirects);
            // A web server's redirect never leads to the disk or another scheme.
            if (route.redirects > 0)
                return outcome(QXELinkBad, u"Redirect not followed",
                               u"The server redirects to " + fromUtf8(url) + u", which is not followed.");
            return outcome(QXELinkNotChecked, u"Not checked", error);
        }
        case CURLE_WEIRD_SERVER_REPLY:
            if (!route.ftp)
                return notHttp(route.url, route.redirects);
            return outcome(QXELinkBad, u"Check failed", error);
        case CURLE_REMOTE_FILE_NOT_FOUND:
            return outcome(QXELinkBad, u"File not found", error);
        case CURLE_LOGIN_DENIED:
            return outcome(QXELinkBad, u"Login denied", error);
        default:
            return outcome(QXELinkBad, u"Check failed", error);
        }
    }

    // The answer's status as the outcome's category and text; a note when it asks for a login.
    static void statusOutcome(const Route& route, const LinkRequest& link, LinkOutcome& o,
                              std::vector<std::u16string>& notes)
    {
        const Hop& hop = route.hop;
        if (route.ftp) {
            o.category = QXELinkGood;
            o.status = u"File found";
            return;
        }
        o.code = hop.status;
        std::u16string reason = fromUtf8(hop.reason);
        if (reason.empty())
            reason = standardReason(hop.status);
        o.status = number(hop.status) + (reason.empty() ? u"" : u" " + reason);
        o.category = hop.status >= 200 && hop.status < 300 ? QXELinkGood
                     : hop.status >= 400                    ? QXELinkBad
                                                            : QXELinkWarning;
        // The user name and password go only to the link's own origin: a server elsewhere
        // that asks for them has not seen them.
        if (hop.status == 401)
            notes.push_back(link.user.empty() || originOf(route.url) != route.origin
                                ? u"The server asks for a user name and password."
                                : u"The server refused the user name and password.");
    }

    // The outcome of an answer: its status, and notes of redirects and of a slow answer.
    LinkOutcome answered(const Route& route, const LinkRequest& link, const LinkSettings& s)
    {
        const Hop& hop = route.hop;
        LinkOutcome o;
        // The time the slow-answer note below gives, so that the two agree. Rounded by hand
        // (elapsed is never negative): llround would bind libm into every engine start.
        o.ms = static_cast<int64_t>(route.elapsed * 1000.0 + 0.5);
        o.contentType = fromUtf8(hop.contentType);
        o.bytes = hop.length >= 0 ? int64_t(hop.length) : -1;
        std::vector<std::u16string> notes;
        statusOutcome(route, link, o, notes);
        if (route.redirects > 0) {
            const std::u16string target = fromUtf8(route.url);
            notes.push_back(
                (route.redirects == 1 ? u"Redirected to " : u"Redirected " + number(route.redirects) + u" times, to ") +
                target + (route.permanent ? u" (moved permanently: the link could name the new address)" : u""));
            if (route.permanent && o.category == QXELinkGood)
                o.category = QXELinkWarning;
        }
        if (route.elapsed * 1000.0 > double(s.fastMs) && o.category != QXELinkBad) {
            notes.push_back(u"Slow answer: " + seconds(route.elapsed) + u" (more than " + limitText(s.fastMs) + u")");
            if (o.category == QXELinkGood)
                o.category = QXELinkWarning;
        }
        for (const auto& n : notes)
            o.comment += (o.comment.empty() ? u"" : u"; ") + n;
        // A page that answered whole: its fragments are judged by its places.
        const bool pageAnswered = route.fragment && o.category != QXELinkBad && hop.status >= 200 &&
                                  hop.status < 300 && isHtmlType(hop.contentType);
        pageWhole = pageAnswered && !hop.truncated;
        pageCut = pageAnswered && hop.truncated;
        return o;
    }

    std::optional<LinkOutcome> webOutcome(const LinkRequest& link, const LinkSettings& s, const std::function<bool()>& stopped)
    {
        pageWhole = pageCut = false;
        Route route;
        route.url = toUtf8(link.key);
        if (const size_t hash = route.url.find('#'); hash != std::string::npos)
            route.url.resize(hash);
        route.origin = originOf(route.url);
        route.ftp = lowerAsciiCopy(std::string_view(route.url).substr(0, 3)) == "ftp";
        // A fragment is looked for in the page: its body is asked for at once (GET), not after a HEAD.
        route.fragment = !route.ftp && link.readAnchors;
        readForAnchors = route.fragment;
        page.clear();
        if (std::optional<std::optional<LinkOutcome>> ended = follow(route, link, s, stopped))
            return *ended;
        if (route.hop.rc != CURLE_OK)
            return failed(route, s);
        return answered(route, link, s);
    }
};

LinkProbe::LinkProbe() : d(new Impl)
{
    if (!curl().ok)
        return;
    d->multi = curl().multi_init();
    d->easy = curl().easy_init();
}

LinkProbe::~LinkProbe()
{
    if (d->easy)
        curl().easy_cleanup(d->easy);
    if (d->multi)
        curl().multi_cleanup(d->multi);
    delete d;
}

std::optional<PageOutcome> LinkProbe::check(const LinkRequest& link, const LinkSettings& s,
                                            const std::function<bool()>& stopped)
{
    const auto start = std::chrono::steady_clock::now();
    std::optional<PageOutcome> found = checkTimed(link, s, stopped);
    // A check that failed on its way (no answer, refused) took time too.
    if (found && found->outcome.ms < 0 && found->outcome.category != QXELinkNotChecked)
        found->outcome.ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return found;
}

std::optional<PageOutcome> LinkProbe::checkTimed(const LinkRequest& link, const LinkSettings& s,
                                                 const std::function<bool()>& stopped)
{
    if (link.dnsOnly) {
        if (s.offline)
            return outcome(QXELinkNotChecked, u"Not checked", u"The engine works offline.");
        return checkHost(link.key);
    }
    if (link.key == NoAddressKey)
        return outcome(QXELinkNotChecked, u"Not checked",
                       u"A mailto:, tel:, data:, javascript: or about: link names no page to check.");
    for (const std::u16string& skip : s.skips)
        if (istartsWith(link.key, skip))
            return outcome(QXELinkNotChecked, u"Not checked",
                           u"The link checker's configuration skips addresses beginning with " + inQuotes(skip) + u".");
    const std::u16string scheme = schemeOf(link.key);
    if (scheme == u"file")
        return checkFile(link.key, link.readAnchors);
    if (scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"ftps") {
        if (s.offline)
            return outcome(QXELinkNotChecked, u"Not checked", u"The engine works offline.");
        if (!d->multi || !d->easy)
            return outcome(QXELinkNotChecked, u"Not checked", u"The link checker could not load libcurl (libcurl.so.4).");
        return d->checkWeb(link, s, stopped);
    }
    if (scheme.empty())
        return outcome(QXELinkNotChecked, u"Not checked", u"The link is not an absolute address.");
    if (scheme == u"mailto" || scheme == u"tel" || scheme == u"data")
        return outcome(QXELinkNotChecked, u"Not checked", u"A " + scheme + u": link names no page to check.");
    return outcome(QXELinkNotChecked, u"Not checked", u"Links of the scheme " + inQuotes(scheme) + u" are not checked.");
}

std::u16string linkHostKey(std::u16string_view address)
{
    const std::u16string scheme = schemeOf(address);
    if (scheme.empty() || scheme == u"file")
        return {};
    size_t start = scheme.size() + 1;
    if (address.substr(start, 2) != u"//")
        return {};
    start += 2;
    size_t end = address.find_first_of(u"/?#", start);
    std::u16string_view authority = address.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    const size_t at = authority.rfind(u'@');
    if (at != std::u16string_view::npos)
        authority = authority.substr(at + 1);
    return lowerAsciiCopy(authority);
}

LinkOutcome linkOutcomeOnPage(const PageOutcome& page, std::u16string_view key)
{
    const std::optional<std::string> fragment = fragmentToFind(key);
    if (fragment && !page.anchors && !page.anchorsUnread.empty()) {
        // The page answered, but its places could not be read: the fragment is not called found.
        LinkOutcome o = page.outcome;
        o.category = QXELinkNotChecked;
        o.status = u"Fragment not checked";
        o.comment = o.comment.empty() ? page.anchorsUnread : page.anchorsUnread + u"; " + o.comment;
        return o;
    }
    if (!fragment || !page.anchors || page.anchors->count(*fragment))
        return page.outcome;
    // The page answered whole without the place the fragment names: the link leads to its top.
    LinkOutcome o = page.outcome;
    o.category = QXELinkWarning;
    o.status = u"Fragment not found";
    const std::u16string note = page.where + u" has no element with the id (or name) " + inQuotes(fromUtf8(*fragment)) + u".";
    o.comment = o.comment.empty() ? note : note + u"; " + o.comment;
    return o;
}

std::u16string linkPageKey(std::u16string_view key)
{
    std::u16string page(key.substr(0, key.find(u'#')));
    const std::u16string scheme = schemeOf(page);
    const size_t start = scheme.size() + 3;
    if (scheme.empty() || scheme == u"file" || page.compare(scheme.size(), 3, u"://") != 0)
        return page;
    const size_t pathAt = std::min(page.find_first_of(u"/?", start), page.size());
    std::u16string authority = page.substr(start, pathAt - start);
    const size_t at = authority.rfind(u'@');
    const size_t hostAt = at == std::u16string::npos ? 0 : at + 1;
    std::u16string host = lowerAsciiCopy(std::u16string_view(authority).substr(hostAt));
    const std::u16string_view defaultPort = scheme == u"http" ? u":80" : scheme == u"https" ? u":443" : scheme == u"ftp" ? u":21" : u"";
    if (!defaultPort.empty() && host.ends_with(defaultPort))
        host.resize(host.size() - defaultPort.size());
    authority = authority.substr(0, hostAt) + host;
    // The path's dot segments, as the request line would go out without them.
    const size_t queryAt = std::min(page.find(u'?', pathAt), page.size());
    std::u16string_view path = std::u16string_view(page).substr(pathAt, queryAt - pathAt);
    std::vector<std::u16string_view> segments;
    bool endsInFolder = false;
    while (!path.empty()) {
        path.remove_prefix(1);   // the "/"
        const size_t slash = std::min(path.find(u'/'), path.size());
        const std::u16string_view segment = path.substr(0, slash);
        path.remove_prefix(slash);
        endsInFolder = segment == u"." || segment == u"..";
        if (segment == u"..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (segment != u".") {
            segments.push_back(segment);
        }
    }
    std::u16string cleanPath;
    for (const std::u16string_view segment : segments)
        cleanPath += u"/" + std::u16string(segment);
    if (endsInFolder || (cleanPath.empty() && pathAt < queryAt))
        cleanPath += u"/";
    return lowerAsciiCopy(scheme) + u"://" + authority + cleanPath + page.substr(queryAt);
}

}  // namespace qxe
