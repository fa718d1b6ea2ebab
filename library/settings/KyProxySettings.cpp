#include "KyProxySettings.h"

#include <optional>

#include "KyCodePage.h"
#include "KyEnvironment.h"
#include "KyWide.h"

std::atomic<KyProxyEngine::GetIntegerEZ> KyProxyEngine::getIntegerEZ{nullptr};
std::atomic<KyProxyEngine::GetStringW> KyProxyEngine::getStringW{nullptr};

namespace {

using std::u16string;
using std::u16string_view;

u16string lowerHost(u16string_view host)
{
    u16string out(host);
    for (char16_t& c : out) c = KyWide::toLower(c);
    // "example.com." and "example.com" are one host.
    while (!out.empty() && out.back() == u'.') out.pop_back();
    return out;
}

// The host of an absolute URL ("scheme://[user@]host[:port]/..."), lower case; empty when the
// URL has no authority.
u16string hostOfUrl(const char16_t* url)
{
    if (!url) return {};
    const u16string_view text(url);
    const size_t colon = text.find(u':');
    if (colon == u16string_view::npos || text.substr(colon + 1, 2) != u"//") return {};
    u16string_view authority = text.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of(u"/?#\\"));
    const size_t at = authority.rfind(u'@');
    if (at != u16string_view::npos) authority = authority.substr(at + 1);
    if (!authority.empty() && authority[0] == u'[') {
        const size_t close = authority.find(u']');
        return close == u16string_view::npos ? u16string() : lowerHost(authority.substr(1, close - 1));
    }
    return lowerHost(authority.substr(0, authority.find(u':')));
}

// A port text of 1 to 5 digits with a value 1-65535, or -1.
int parsePort(u16string_view text)
{
    if (text.empty() || text.size() > 5) return -1;
    int value = 0;
    for (char16_t c : text) {
        if (!KyWide::isDigit(c)) return -1;
        value = value * 10 + (c - u'0');
    }
    return value >= 1 && value <= 65535 ? value : -1;
}

u16string percentDecoded(u16string_view text)
{
    StrStore s{u16string(text)};
    s.percentDecode_utf8(StrStore::PercentDecodeKeepPlus);  // "+" is a plus sign in user information
    return u16string(s.c_str(), s.length);
}

// The first of the names that is set to a non-empty value.
std::optional<u16string> firstSet(std::initializer_list<const char16_t*> names)
{
    for (const char16_t* name : names) {
        std::optional<u16string> value = KyEnvironment::get(name);
        if (value && !KyWide::trimmed(*value).empty()) return value;
    }
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- KyProxySettings

void KyProxySettings::clear()
{
    *this = KyProxySettings();
}

int KyProxySettings::getPortNumber() const
{
    return parsePort(KyWide::trimmed(port));
}

bool KyProxySettings::bypasses(const char16_t* url) const
{
    if (noProxy.empty()) return false;
    const u16string host = hostOfUrl(url);
    if (host.empty()) return false;
    for (const u16string& entry : noProxy) {
        if (entry == u"*" || entry == host) return true;
        if (host.size() > entry.size() && host[host.size() - entry.size() - 1] == u'.' &&
            host.compare(host.size() - entry.size(), entry.size(), entry) == 0)
            return true;
    }
    return false;
}

std::vector<u16string> KyProxySettings::parseNoProxyList(const char16_t* text)
{
    std::vector<u16string> out;
    if (!text) return out;
    const u16string_view all(text);
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t end = pos;
        while (end < all.size() && all[end] != u',' && !KyWide::isSpace(all[end])) ++end;
        u16string_view entry = all.substr(pos, end - pos);
        pos = end + 1;
        if (entry.substr(0, 2) == u"*." && entry.size() > 2)
            entry.remove_prefix(2);
        else if (!entry.empty() && entry[0] == u'.')
            entry.remove_prefix(1);
        if (!entry.empty() && entry[0] == u'[') {
            const size_t close = entry.find(u']');
            entry = close == u16string_view::npos ? u16string_view() : entry.substr(1, close - 1);
        } else if (entry.find(u':') != u16string_view::npos && entry.find(u':') == entry.rfind(u':')) {
            entry = entry.substr(0, entry.find(u':'));   // "host:port": the port does not matter here
        }
        u16string host = lowerHost(entry);
        if (!host.empty()) out.push_back(std::move(host));
    }
    return out;
}

bool KyProxySettings::setFromProxyUrl(const char16_t* value)
{
    if (!value) return false;
    u16string_view text = KyWide::trimmed(value);
    const size_t schemeEnd = text.find(u"://");
    if (schemeEnd != u16string_view::npos) {
        // Only a plain HTTP proxy can be applied; any other kind would be used wrongly (an
        // "https://" proxy expects TLS, which the client would not speak to it).
        if (KyWide::icmp(u16string(text.substr(0, schemeEnd)).c_str(), u"http") != 0) return false;
        text.remove_prefix(schemeEnd + 3);
    }
    u16string_view authority = text.substr(0, text.find_first_of(u"/?#"));
    u16string user, pass;
    const size_t at = authority.rfind(u'@');
    if (at != u16string_view::npos) {
        const u16string_view info = authority.substr(0, at);
        const size_t colon = info.find(u':');
        user = percentDecoded(info.substr(0, colon));
        if (colon != u16string_view::npos) pass = percentDecoded(info.substr(colon + 1));
        authority.remove_prefix(at + 1);
    }
    u16string_view hostPart, portPart;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == u'[') {
        const size_t close = authority.find(u']');
        if (close == u16string_view::npos) return false;
        hostPart = authority.substr(1, close - 1);
        const u16string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != u':') return false;
            portPart = rest.substr(1);
            hasPort = true;
        }
    } else {
        const size_t colon = authority.find(u':');
        hostPart = authority.substr(0, colon);
        if (colon != u16string_view::npos) {
            portPart = authority.substr(colon + 1);
            hasPort = true;
        }
    }
    if (hostPart.empty()) return false;
    int portNumber = 80;   // an empty port is the scheme's default, as in any URL
    if (hasPort && !portPart.empty()) {
        portNumber = parsePort(portPart);
        if (portNumber < 0) return false;
    }
    host = u16string(hostPart);
    port = KyWide::format(u"%i", portNumber);
    userName = std::move(user);
    password = std::move(pass);
    return true;
}

// ---------------------------------------------------------------- KyProxyEngine

void KyProxyEngine::setEntryPoints(GetIntegerEZ getInteger, GetStringW getString)
{
    getIntegerEZ.store(getInteger);
    getStringW.store(getString);
}

bool KyProxyEngine::isBound()
{
    return getIntegerEZ.load() != nullptr && getStringW.load() != nullptr;
}

// ---------------------------------------------------------------- NetworkConfigClass

NetworkConfigClass& NetworkConfigClass::operator=(const NetworkConfigClass& other)
{
    if (this == &other) return *this;
    options = other.options;
    host = other.host;
    port = other.port;
    userName = other.userName;
    password = other.password;
    return *this;
}

void NetworkConfigClass::reset()
{
    options = 32766;
    host.reset();
    port.setString(u"80");
    userName.reset();
    password.reset();
}

bool NetworkConfigClass::getProxyFromEnvironment(KyProxySettings& out, const char16_t* url)
{
    out.clear();
    std::optional<u16string> value;
    // The upper-case HTTP_PROXY is never read: a CGI environment fills it from the request's
    // "Proxy:" header, which would let a client route our requests.
    if (!url || !*url || KyWide::startsWithNoCase(url, u"http:"))
        value = firstSet({u"http_proxy"});
    else if (KyWide::startsWithNoCase(url, u"https:"))
        value = firstSet({u"https_proxy", u"HTTPS_PROXY"});
    else if (KyWide::startsWithNoCase(url, u"ftp:"))
        value = firstSet({u"ftp_proxy", u"FTP_PROXY"});
    if (!value) return false;

    KyProxySettings found;
    if (std::optional<u16string> noProxy = firstSet({u"no_proxy", u"NO_PROXY"}))
        found.noProxy = KyProxySettings::parseNoProxyList(noProxy->c_str());
    if (found.bypasses(url) || !found.setFromProxyUrl(value->c_str())) return false;
    found.mode = KyProxyMode::Environment;
    out = std::move(found);
    return true;
}

void NetworkConfigClass::initializeTHttpCli(KyHttpClientSettings* client, long long configuration)
{
    if (!client) return;
    // Never leave a client with the proxy of an earlier request.
    client->proxy.clear();
    if (configuration < 0) return;
    const KyProxyEngine::GetIntegerEZ getInteger = KyProxyEngine::getIntegerEZ.load();
    const KyProxyEngine::GetStringW getString = KyProxyEngine::getStringW.load();
    if (!getInteger || !getString) return;

    const int64_t mode = getInteger(configuration, QXEConfigIntProxyMode);
    // A failed call answers a negative number, whose bits would otherwise select a proxy.
    if (mode < 0) return;
    if (mode & QXEProxySystem) {
        getProxyFromEnvironment(client->proxy, client->url.c_str());
        return;
    }
    if (mode & QXEProxyManual) {
        // The engine owns its texts: copy each at once.
        auto text = [&](int32_t id) {
            const char16_t* s = getString(configuration, id);
            return s ? u16string(s) : u16string();
        };
        KyProxySettings& proxy = client->proxy;
        proxy.host = text(QXEConfigTextProxyHost);
        proxy.port = text(QXEConfigTextProxyPort);
        proxy.userName = text(QXEConfigTextProxyUser);
        proxy.password = text(QXEConfigTextProxyPassword);
        proxy.mode = KyProxyMode::Configuration;
    }
}

void NetworkConfigClass::setSendStream(KyHttpClientSettings* client, const StrStore* body, unsigned int flags)
{
    if (!client) return;
    client->hasSendStream = false;
    client->sendStream.clear();
    if (!body) return;
    std::string bytes;
    if (body->length) {
        const long long count = static_cast<long long>(body->length);
        const size_t size = KyCodePage::wideCharToMultiByte(0, 0, body->buffer, count, nullptr, 0);
        bytes.resize(size);
        if (size == 0 || KyCodePage::wideCharToMultiByte(0, 0, body->buffer, count, bytes.data(), size) != size)
            throw Exception(u"NetworkConfigClass::setSendStream(): WideCharToMultiByte() failed");
    }
    if (!(flags & 0x1)) client->contentTypePost = FormContentType;
    client->sendStream = std::move(bytes);
    client->hasSendStream = true;
}
