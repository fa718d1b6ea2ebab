// Proxy and request settings for the HTTP clients of the editor (the web fetch, the update check,
// the Batch Wizard's URL targets).
//
// Before a request is sent, the caller lets NetworkConfigClass::initializeTHttpCli fill the
// client's proxy from a validator-engine configuration: its proxy mode (QXEConfigIntProxyMode)
// says whether to take the user's system proxy (QXEProxySystem; on Linux the http_proxy,
// https_proxy, ftp_proxy and no_proxy environment variables) or the host, port, user and password
// stored in the configuration (QXEProxyManual). The result is a plain record that the HTTP client
// applies.
//
// The engine is reached only through entry points the application sets after it has bound the
// engine library (KyProxyEngine); this library does not know the binding itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "StrStore.h"
#include "qxeapi.h"

// Where the proxy of a request comes from.
enum class KyProxyMode {
    None,            // no proxy
    Environment,     // the user's system proxy (environment variables)
    Configuration,   // the proxy texts of the engine configuration
};

class KyProxySettings {
public:
    KyProxyMode mode = KyProxyMode::None;
    std::u16string host;       // without brackets for an IPv6 address
    std::u16string port;       // decimal text
    std::u16string userName;
    std::u16string password;
    // Hosts and domains reached without the proxy (lower case, no leading "."; "*" = all).
    std::vector<std::u16string> noProxy;

    // Back to no proxy.
    void clear();
    // A proxy is to be used: a mode and a host.
    bool isSet() const { return mode != KyProxyMode::None && !host.empty(); }
    // The port as a number 1-65535, or -1 when the text is not one.
    int getPortNumber() const;
    // True when url's host is one of noProxy or lies inside one of its domains.
    bool bypasses(const char16_t* url) const;

    // The no_proxy form: entries separated by commas (white space around them ignored).
    static std::vector<std::u16string> parseNoProxyList(const char16_t* text);
    // Reads one proxy variable's value ("host", "host:port", "http://user:pass@host:port/");
    // false (settings untouched) when it names no usable HTTP proxy. Without a port, 80.
    bool setFromProxyUrl(const char16_t* value);
};

// The two engine entry points the proxy code calls. The application sets them right after the
// engine binding succeeded and clears them (nulls) before it unbinds; while either is null the
// engine counts as not bound and is never called.
class KyProxyEngine {
public:
    using GetIntegerEZ = int64_t (*)(int64_t handle, int32_t id);
    using GetStringW = const char16_t* (*)(int64_t handle, int32_t id);

    static void setEntryPoints(GetIntegerEZ getInteger, GetStringW getString);
    static bool isBound();

private:
    friend class NetworkConfigClass;
    static std::atomic<GetIntegerEZ> getIntegerEZ;
    static std::atomic<GetStringW> getStringW;
};

// What one HTTP request is to use, filled before the request is sent and applied by the client.
class KyHttpClientSettings {
public:
    std::u16string url;                // read: the address the request goes to
    KyProxySettings proxy;
    std::u16string contentTypePost;
    bool hasSendStream = false;        // a request body is attached
    std::string sendStream;            // its bytes
};

class NetworkConfigClass {
public:
    static constexpr const char16_t* FormContentType = u"application/x-www-form-urlencoded";

    int options = 32766;
    StrStore host;
    StrStore port{u"80"};
    StrStore userName;
    StrStore password;

    NetworkConfigClass() = default;
    NetworkConfigClass(const NetworkConfigClass& other) = default;
    NetworkConfigClass& operator=(const NetworkConfigClass& other);
    void reset();

    // Sets or clears the client's proxy for its URL from the proxy mode of an engine
    // configuration. A negative configuration, an unbound engine or a failed (negative) mode
    // gives no proxy. A null client does nothing.
    static void initializeTHttpCli(KyHttpClientSettings* client, long long configuration);
    // Attaches body as the request's bytes in the ANSI code page (none: no body); unless flag
    // 0x1, the content type becomes the form type. A null client does nothing.
    static void setSendStream(KyHttpClientSettings* client, const StrStore* body, unsigned int flags);

    // The system proxy for url from the environment: the variable of url's scheme (http_proxy for
    // "http:" or an empty url, https_proxy, ftp_proxy; none for other schemes), unless no_proxy
    // names url's host. True when a proxy was found; out is cleared first.
    static bool getProxyFromEnvironment(KyProxySettings& out, const char16_t* url);
};
