// Addresses (making links absolute), media-type tests, the cookie store and the names of elements.
//
// The cookie store follows RFC 6265: a Domain attribute must domain-match the host and must not be
// a public suffix (the system's public suffix list, through libpsl loaded on first use; without it
// every cookie is host-only); on an IP-address host every cookie is host-only, and one whose Domain
// attribute names anything but that address is refused. At most
// CookiesPerDomain cookies per domain and CookiesInAll in all are kept, the least recently set going
// first, so that a hostile site can neither fill memory nor make each request slow.
#include "QxeLinks.h"
#include "QxeHtmlElements.h"
#include "QxeNameLists.h"

#include "QxeText.h"
#include "QxeUrlParser.h"
#include "qxeapi.h"

#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <libpsl.h>
#include <list>
#include <mutex>
#include <unordered_map>

namespace qxe {

namespace {

// What the cookie store reads of an address, as the URL standard's parser reads it.
struct Url {
    std::u16string scheme, host, path;  // host lower case (a domain in ASCII); path without its query
};

Url parsedUrl(std::u16string_view s)
{
    const UrlParse parse = parseUrl(toUtf8(s), nullptr);
    Url u;
    if (parse.failed)
        return u;
    u.scheme = fromUtf8(parse.url.scheme);
    u.host = lowerAsciiCopy(fromUtf8(parse.url.host.value_or(std::string())));
    if (parse.url.opaquePath)
        return u;
    for (const std::string& segment : parse.url.path)
        u.path += u"/" + fromUtf8(segment);
    return u;
}

std::u16string normalisedType(std::u16string_view type)
{
    const size_t semi = type.find(u';');
    return lowerAsciiCopy(trim(type.substr(0, semi)));
}

bool endsWith(std::u16string_view s, std::u16string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

bool hasScheme(std::u16string_view ref)
{
    const size_t colon = ref.find(u':');
    if (colon == std::u16string_view::npos || colon < 2 || !isAsciiAlpha(ref[0]))
        return false;  // one letter before ':' is a drive
    for (size_t i = 1; i < colon; ++i)
        if (!isAsciiAlpha(ref[i]) && !isAsciiDigit(ref[i]) && ref[i] != u'+' && ref[i] != u'-' && ref[i] != u'.')
            return false;
    return true;
}

std::u16string fileUrlFromPath(std::u16string_view path)
{
    if (hasScheme(path))
        return std::u16string(path);
    std::u16string p(path);
    for (auto& c : p)
        if (c == u'\\')
            c = u'/';
    if (p.size() >= 2 && isAsciiAlpha(p[0]) && p[1] == u':')
        p = u"/" + p;
    if (p.empty() || p[0] != u'/')
        return std::u16string();  // a relative path has no address
    std::u16string out = u"file://";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char b : pathBytes(p)) {
        if (b <= 0x20 || b >= 0x7F || b == '%' || b == '#' || b == '?' || b == '"') {
            out += u'%';
            out += char16_t(hex[b >> 4]);
            out += char16_t(hex[b & 15]);
        } else {
            out += char16_t(b);
        }
    }
    return out;
}

// The URL standard's parser resolves a link as browsers do and as the markup checks judge it: a
// link that parses with no base needs none; one the parser refuses makes no address.
std::u16string resolveUrl(std::u16string_view base, std::u16string_view ref)
{
    std::optional<UrlParse> from;
    if (!base.empty() && hasScheme(base))
        if (UrlParse b = parseUrl(toUtf8(base), nullptr); !b.failed)
            from = std::move(b);
    if (!from && !hasScheme(ref))
        return std::u16string();
    const UrlParse to = parseUrl(toUtf8(ref), from ? &from->url : nullptr);
    return to.failed ? std::u16string() : fromUtf8(serializeUrl(to.url));
}

int64_t mediaTypeTest(int32_t id, std::u16string_view type)
{
    const std::u16string t = normalisedType(type);
    const std::u16string_view v = t;
    auto any = [&v](std::initializer_list<const char16_t*> list) {
        for (const char16_t* s : list)
            if (v == s)
                return true;
        return false;
    };
    switch (id) {
    case QXEMediaIsJavaScript:
        return any({u"text/javascript", u"application/javascript", u"application/x-javascript",
                    u"application/ecmascript", u"text/ecmascript", u"text/x-javascript"});
    case QXEMediaIsCss: return v == u"text/css";
    case QXEMediaIsHtml: return any({u"text/html", u"application/xhtml+xml"});
    case QXEMediaIsPlainText: return v == u"text/plain";
    case QXEMediaIsImage: return istartsWith(v, u"image/");
    case QXEMediaIsAudio: return istartsWith(v, u"audio/") || v == u"application/ogg";
    case QXEMediaIsVideo: return istartsWith(v, u"video/") || v == u"application/ogg";
    case QXEMediaIsJson: return any({u"application/json", u"text/json"}) || endsWith(v, u"+json");
    case QXEMediaIsXml: return any({u"application/xml", u"text/xml"}) || endsWith(v, u"+xml");
    case QXEMediaIsPng: return v == u"image/png";
    case QXEMediaIsBinary: return v.empty() || any({u"application/octet-stream", u"binary/octet-stream"});
    case QXEMediaIsFont:
        return istartsWith(v, u"font/") || istartsWith(v, u"application/font-") ||
               istartsWith(v, u"application/x-font-") || v == u"application/vnd.ms-fontobject";
    default: return 0;
    }
}

int64_t scriptTextTest(std::u16string_view text)
{
    return istartsWith(trim(text), u"javascript:") ? 1 : 0;
}

namespace {

constexpr size_t CookiesPerDomain = 50;
constexpr size_t CookiesInAll = 3000;
constexpr size_t CookieTextLimit = 4096;  // name and value together, in UTF-16 units

struct Cookie {
    std::u16string name, value, domain, path;
    bool secure = false, hostOnly = true;
    int64_t expires = 0;      // seconds since 1970; 0: when the program ends
    uint64_t created = 0;     // the order of first setting, kept when a cookie is set again
    uint64_t lastSet = 0;
};

using CookieList = std::list<Cookie>;

// The cookies in the order they were last set (oldest first) and, by domain, where they are.
struct CookieJar {
    CookieList order;
    std::unordered_map<std::u16string, std::vector<CookieList::iterator>> byDomain;
    uint64_t serial = 0;

    void erase(CookieList::iterator it)
    {
        const auto found = byDomain.find(it->domain);
        if (found != byDomain.end()) {
            auto& places = found->second;
            places.erase(std::find(places.begin(), places.end(), it));
            if (places.empty())
                byDomain.erase(found);
        }
        order.erase(it);
    }
};

std::mutex& cookieMutex()
{
    static std::mutex m;
    return m;
}

CookieJar& cookieJar()
{
    static CookieJar jar;
    return jar;
}

int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool expired(const Cookie& c, int64_t now)
{
    return c.expires != 0 && c.expires <= now;
}

// The public suffix list, loaded on first use; null when the library or its list is missing.
struct PublicSuffixes {
    const psl_ctx_t* context = nullptr;
    int (*isPublicSuffix)(const psl_ctx_t*, const char*, int) = nullptr;
    // The list read from the system's file is the engine's to free; the library's own is not.
    psl_ctx_t* loaded = nullptr;
    void (*freeList)(psl_ctx_t*) = nullptr;

    PublicSuffixes()
    {
        void* lib = ::dlopen("libpsl.so.5", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!lib)
            return;
        auto latest = reinterpret_cast<psl_ctx_t* (*)(const char*)>(::dlsym(lib, "psl_latest"));
        auto builtin = reinterpret_cast<const psl_ctx_t* (*)()>(::dlsym(lib, "psl_builtin"));
        isPublicSuffix = reinterpret_cast<int (*)(const psl_ctx_t*, const char*, int)>(::dlsym(lib, "psl_is_public_suffix2"));
        if (!isPublicSuffix)
            return;
        // The newest of the library's own list and the system's file.
        freeList = reinterpret_cast<void (*)(psl_ctx_t*)>(::dlsym(lib, "psl_free"));
        if (latest)
            context = loaded = latest(nullptr);
        if (!context && builtin)
            context = builtin();
    }
    ~PublicSuffixes()
    {
        if (loaded && freeList)
            freeList(loaded);
    }
    PublicSuffixes(const PublicSuffixes&) = delete;
    PublicSuffixes& operator=(const PublicSuffixes&) = delete;
};

// 1: a public suffix ("com", "co.uk", an unlisted top-level name); 0: not; -1: the list is missing.
int publicSuffix(const std::u16string& domain)
{
    static const PublicSuffixes list;
    if (!list.context)
        return -1;
    return list.isPublicSuffix(list.context, toUtf8(domain).c_str(), PSL_TYPE_ANY) ? 1 : 0;
}

// An IPv6 literal, or a host whose last label is a number (as browsers read IPv4 addresses).
bool isIpHost(std::u16string_view host)
{
    if (!host.empty() && host[0] == u'[')
        return true;
    if (!host.empty() && host.back() == u'.')
        host.remove_suffix(1);
    const size_t dot = host.rfind(u'.');
    const std::u16string_view last = dot == std::u16string_view::npos ? host : host.substr(dot + 1);
    if (last.empty())
        return false;
    if (istartsWith(last, u"0x"))
        return true;
    return std::all_of(last.begin(), last.end(), isAsciiDigit);
}

bool domainMatches(std::u16string_view host, std::u16string_view domain)
{
    return host == domain ||
           (host.size() > domain.size() && host[host.size() - domain.size() - 1] == u'.' && endsWith(host, domain) &&
            !isIpHost(host));
}

// Reads between least and most digits at pos; false when fewer, or more follow.
bool readNumber(std::u16string_view s, size_t& pos, size_t least, size_t most, int& value)
{
    size_t n = 0;
    value = 0;
    while (pos + n < s.size() && isAsciiDigit(s[pos + n])) {
        if (++n > most)
            return false;
        value = value * 10 + (s[pos + n - 1] - u'0');
    }
    pos += n;
    return n >= least;
}

int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// An Expires date as RFC 6265 reads it (any order of time, day, month and year among
// delimiters); false when it is none.
bool parseCookieDate(std::u16string_view text, int64_t& seconds)
{
    auto delimiter = [](char16_t c) {
        return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
               (c >= 0x7B && c <= 0x7E);
    };
    static const char16_t* const months[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                             u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && delimiter(text[i]))
            ++i;
        size_t end = i;
        while (end < text.size() && !delimiter(text[end]))
            ++end;
        const std::u16string_view token = text.substr(i, end - i);
        i = end;
        if (token.empty())
            continue;
        size_t p = 0;
        int h = 0, mi = 0, s = 0, n = 0;
        if (!haveTime && readNumber(token, p, 1, 2, h) && p < token.size() && token[p++] == u':' &&
            readNumber(token, p, 1, 2, mi) && p < token.size() && token[p++] == u':' && readNumber(token, p, 1, 2, s)) {
            haveTime = true;
            hour = h, minute = mi, second = s;
            continue;
        }
        p = 0;
        if (!haveDay && readNumber(token, p, 1, 2, n)) {
            haveDay = true;
            day = n;
            continue;
        }
        if (!haveMonth && token.size() >= 3) {
            const std::u16string prefix = lowerAsciiCopy(token.substr(0, 3));
            for (int m = 0; m < 12 && !haveMonth; ++m)
                if (prefix == months[m]) {
                    haveMonth = true;
                    month = m + 1;
                }
            if (haveMonth)
                continue;
        }
        p = 0;
        if (!haveYear && readNumber(token, p, 2, 4, n)) {
            haveYear = true;
            year = n;
        }
    }
    if (year >= 70 && year <= 99)
        year += 1900;
    else if (year >= 0 && year <= 69)
        year += 2000;
    if (!haveTime || !haveDay || !haveMonth || !haveYear || day < 1 || day > 31 || year < 1601 || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

// A Set-Cookie header's name, value and attributes; false when it is no cookie, or one no request
// should carry. The Domain attribute (without a leading dot) goes to domainAttribute.
bool parseSetCookie(std::u16string_view text, int64_t now, Cookie& c, std::u16string& domainAttribute)
{
    bool haveMaxAge = false;
    size_t i = 0;
    bool first = true;
    while (i <= text.size()) {
        size_t semi = text.find(u';', i);
        if (semi == std::u16string_view::npos)
            semi = text.size();
        const std::u16string_view part = trim(text.substr(i, semi - i));
        const size_t eq = part.find(u'=');
        const std::u16string_view key = trim(part.substr(0, eq));
        const std::u16string_view value = eq == std::u16string_view::npos ? std::u16string_view() : trim(part.substr(eq + 1));
        if (first) {
            if (eq == std::u16string_view::npos || key.empty() || key.size() + value.size() > CookieTextLimit)
                return false;
            c.name = key;
            c.value = value;
            first = false;
        } else if (iequals(key, u"domain") && !value.empty()) {
            domainAttribute = lowerAsciiCopy(value[0] == u'.' ? value.substr(1) : value);
        } else if (iequals(key, u"path") && !value.empty() && value[0] == u'/') {
            c.path = value;
        } else if (iequals(key, u"secure")) {
            c.secure = true;
        } else if (iequals(key, u"max-age")) {
            int64_t age = 0;
            if (!value.empty() && (isAsciiDigit(value[0]) || value[0] == u'-') && parseInt64(value, age)) {
                haveMaxAge = true;
                c.expires = age <= 0 ? 1 : (age > (int64_t(1) << 40) ? now + (int64_t(1) << 40) : now + age);
            }
        } else if (iequals(key, u"expires") && !haveMaxAge) {
            int64_t when = 0;
            if (parseCookieDate(value, when))
                c.expires = when <= 0 ? 1 : when;
        }
        i = semi + 1;
    }
    return true;
}

// The cookie's domain: the host's own, or the Domain attribute's where the host may set it;
// false when it may not.
bool setCookieDomain(const std::u16string& host, const std::u16string& domainAttribute, Cookie& c)
{
    c.domain = host;
    // An IP address domain-matches only itself: any other Domain attribute refuses the cookie.
    if (!domainAttribute.empty() && isIpHost(host) && domainAttribute != host)
        return false;
    if (!domainAttribute.empty() && !isIpHost(host)) {
        const int suffix = publicSuffix(domainAttribute);
        if (suffix == 1 && domainAttribute != host)
            return false;  // a cookie for a whole public suffix ("com", "co.uk") is refused
        if (!domainMatches(host, domainAttribute))
            return false;  // a site may not set cookies for another
        if (suffix == 0) {
            c.domain = domainAttribute;
            c.hostOnly = false;
        }
    }
    return true;
}

// The cookie into the jar, in place of the one of its name, path and domain; an expired one
// only deletes that. The jar keeps CookiesPerDomain a domain and CookiesInAll in all.
void storeCookie(CookieJar& jar, Cookie c, int64_t now)
{
    c.created = c.lastSet = ++jar.serial;
    if (const auto same = jar.byDomain.find(c.domain); same != jar.byDomain.end()) {
        for (auto place : same->second) {
            if (place->name == c.name && place->path == c.path && place->hostOnly == c.hostOnly) {
                c.created = place->created;
                jar.erase(place);  // may drop the domain's entry: the loop ends here
                break;
            }
        }
    }
    if (expired(c, now))
        return;  // setting an expired cookie deletes it
    auto& domainPlaces = jar.byDomain[c.domain];
    if (domainPlaces.size() >= CookiesPerDomain) {
        // The domain's expired cookies go first, else its least recently set.
        auto victim = std::min_element(domainPlaces.begin(), domainPlaces.end(), [now](auto a, auto b) {
            return std::make_pair(!expired(*a, now), a->lastSet) < std::make_pair(!expired(*b, now), b->lastSet);
        });
        jar.erase(*victim);
    }
    if (jar.order.size() >= CookiesInAll)
        jar.erase(jar.order.begin());
    jar.order.push_back(std::move(c));
    jar.byDomain[jar.order.back().domain].push_back(std::prev(jar.order.end()));
}

}  // namespace

void setCookie(std::u16string_view text, std::u16string_view url)
{
    std::lock_guard<std::mutex> lock(cookieMutex());
    CookieJar& jar = cookieJar();
    if (text.empty()) {
        if (url == u"*") {
            jar.order.clear();
            jar.byDomain.clear();
        }
        return;
    }
    if (!hasScheme(url))
        return;
    const Url u = parsedUrl(url);
    const std::u16string& host = u.host;
    if (host.empty())
        return;
    const int64_t now = secondsNow();
    Cookie c;
    std::u16string domainAttribute;
    if (!parseSetCookie(text, now, c, domainAttribute) || !setCookieDomain(host, domainAttribute, c))
        return;
    if (c.path.empty()) {
        const size_t slash = u.path.rfind(u'/');
        c.path = (slash == std::u16string::npos || slash == 0) ? u"/" : u.path.substr(0, slash);
    }
    storeCookie(jar, std::move(c), now);
}

std::u16string cookiesFor(std::u16string_view url)
{
    if (!hasScheme(url))
        return std::u16string();
    const Url u = parsedUrl(url);
    const std::u16string& host = u.host;
    const std::u16string path = u.path.empty() ? std::u16string(u"/") : u.path;
    const int64_t now = secondsNow();
    std::lock_guard<std::mutex> lock(cookieMutex());
    CookieJar& jar = cookieJar();
    std::vector<const Cookie*> sent;
    std::vector<CookieList::iterator> gone;
    // The host and each domain above it (none above an IP address).
    std::u16string_view domain = host;
    while (!domain.empty()) {
        const auto found = jar.byDomain.find(std::u16string(domain));
        if (found != jar.byDomain.end()) {
            for (auto place : found->second) {
                const Cookie& c = *place;
                if (expired(c, now)) {
                    gone.push_back(place);
                    continue;
                }
                const bool hostOk = c.hostOnly ? host == c.domain : domainMatches(host, c.domain);
                const bool pathOk = path.compare(0, c.path.size(), c.path) == 0 &&
                                    (path.size() == c.path.size() || c.path.back() == u'/' || path[c.path.size()] == u'/');
                if (hostOk && pathOk && (!c.secure || u.scheme == u"https"))
                    sent.push_back(&c);
            }
        }
        const size_t dot = domain.find(u'.');
        if (dot == std::u16string_view::npos || isIpHost(host))
            break;
        domain.remove_prefix(dot + 1);
    }
    // Longer paths first, then the earlier set.
    std::stable_sort(sent.begin(), sent.end(), [](const Cookie* a, const Cookie* b) {
        return a->path.size() != b->path.size() ? a->path.size() > b->path.size() : a->created < b->created;
    });
    std::u16string out;
    for (const Cookie* c : sent) {
        if (!out.empty())
            out += u"; ";
        out += c->name + u"=" + c->value;
    }
    for (auto place : gone)
        jar.erase(place);
    return out;
}

namespace {

// An element's name in lower case ASCII, as the standard's tables key it ("" for any other).
std::string htmlName(std::u16string_view name)
{
    std::string out;
    for (char16_t c : name) {
        if (c > 0x7f)
            return std::string();
        out += char(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    return out;
}

}  // namespace

bool isVoidElement(std::u16string_view name)
{
    return htmlElementFlags(htmlName(name)) & VoidElement;
}

bool isKnownElement(std::u16string_view name)
{
    const names::Element* e = names::element(htmlName(name));
    return e && e->status != names::Status::Obsolete;
}

}  // namespace qxe
