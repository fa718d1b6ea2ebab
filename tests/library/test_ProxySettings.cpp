#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "KyEnvironment.h"
#include "KyProxySettings.h"
#include "KyWide.h"

namespace {

const char16_t* const ProxyVariables[] = {u"http_proxy", u"HTTP_PROXY", u"https_proxy", u"HTTPS_PROXY",
                                          u"ftp_proxy",  u"FTP_PROXY",  u"no_proxy",    u"NO_PROXY"};

// Every test starts from an environment without proxy variables and gets the caller's back.
class ProxyEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char16_t* name : ProxyVariables) {
            saved[name] = KyEnvironment::get(name);
            KyEnvironment::unset(name);
        }
    }
    void TearDown() override
    {
        KyProxyEngine::setEntryPoints(nullptr, nullptr);
        for (const auto& [name, value] : saved) {
            if (value)
                KyEnvironment::set(name.c_str(), value->c_str());
            else
                KyEnvironment::unset(name.c_str());
        }
    }
    void setVariables(const std::vector<std::pair<const char16_t*, const char16_t*>>& variables)
    {
        for (const char16_t* name : ProxyVariables) KyEnvironment::unset(name);
        for (const auto& [name, value] : variables) ASSERT_TRUE(KyEnvironment::set(name, value));
    }
    std::map<std::u16string, std::optional<std::u16string>> saved;
};

struct EnvCase {
    std::vector<std::pair<const char16_t*, const char16_t*>> variables;
    const char16_t* url;
    const char16_t* host;   // null: no proxy
    const char16_t* port;
    const char16_t* user;
    const char16_t* password;
};

TEST_F(ProxyEnvironment, SelectionFromTheEnvironment)
{
    const EnvCase cases[] = {
        {{{u"http_proxy", u"proxy:8080"}}, u"http://example.com/", u"proxy", u"8080", u"", u""},
        {{{u"http_proxy", u"http://proxy.corp:3128/"}}, u"HTTP://example.com", u"proxy.corp", u"3128", u"", u""},
        {{{u"http_proxy", u"  proxy:8080\n"}}, u"http://example.com/", u"proxy", u"8080", u"", u""},
        {{{u"http_proxy", u"proxy:8080"}}, u"", u"proxy", u"8080", u"", u""},   // no URL: http
        {{{u"http_proxy", u"proxy"}}, u"http://example.com/", u"proxy", u"80", u"", u""},
        {{{u"http_proxy", u"http://proxy:/"}}, u"http://example.com/", u"proxy", u"80", u"", u""},
        {{{u"http_proxy", u"http://user%40corp:p%3As+w@proxy:8080"}}, u"http://x/", u"proxy", u"8080",
         u"user@corp", u"p:s+w"},
        {{{u"http_proxy", u"http://[::1]:3128"}}, u"http://x/", u"::1", u"3128", u"", u""},
        // one variable per scheme
        {{{u"http_proxy", u"hp:80"}}, u"https://example.com/", nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"hp:80"}, {u"https_proxy", u"hs:443"}}, u"https://x/", u"hs", u"443", u"", u""},
        {{{u"http_proxy", u"hp:80"}, {u"https_proxy", u"hs:443"}}, u"http://x/", u"hp", u"80", u"", u""},
        {{{u"HTTPS_PROXY", u"HS:8443"}}, u"https://x/", u"HS", u"8443", u"", u""},
        {{{u"https_proxy", u"lower:1"}, {u"HTTPS_PROXY", u"upper:2"}}, u"https://x/", u"lower", u"1", u"", u""},
        {{{u"ftp_proxy", u"fp:2121"}}, u"ftp://files.example/", u"fp", u"2121", u"", u""},
        {{{u"FTP_PROXY", u"fp:2121"}}, u"ftp://files.example/", u"fp", u"2121", u"", u""},
        // a CGI environment sets HTTP_PROXY from a request header: never read
        {{{u"HTTP_PROXY", u"evil:1"}}, u"http://x/", nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"hp:80"}, {u"https_proxy", u"hs:1"}, {u"ftp_proxy", u"fp:2"}}, u"mailto:a@b.c",
         nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"hp:80"}}, u"file:///home/a.html", nullptr, nullptr, nullptr, nullptr},
        // unusable values
        {{{u"http_proxy", u""}}, u"http://x/", nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"proxy:99999"}}, u"http://x/", nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"proxy:80a"}}, u"http://x/", nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"proxy:0"}}, u"http://x/", nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u":8080"}}, u"http://x/", nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"http://[::1:3128"}}, u"http://x/", nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"socks5://s:1080"}}, u"http://x/", nullptr, nullptr, nullptr, nullptr},
        {{{u"https_proxy", u"https://tls-proxy:443"}}, u"https://x/", nullptr, nullptr, nullptr, nullptr},
        // no_proxy
        {{{u"http_proxy", u"p:1"}, {u"no_proxy", u"localhost, .corp.example"}}, u"http://intranet.corp.example/",
         nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"p:1"}, {u"no_proxy", u".corp.example"}}, u"http://CORP.example./x", nullptr, nullptr,
         nullptr, nullptr},
        {{{u"http_proxy", u"p:1"}, {u"no_proxy", u"corp.example"}}, u"http://notcorp.example/", u"p", u"1", u"",
         u""},
        {{{u"http_proxy", u"p:1"}, {u"no_proxy", u"*"}}, u"http://anything/", nullptr, nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"p:1"}, {u"no_proxy", u"*.corp.example"}}, u"http://a.corp.example/", nullptr,
         nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"p:1"}, {u"no_proxy", u"LOCALHOST:8080"}}, u"http://localhost:9000/", nullptr,
         nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"p:1"}, {u"no_proxy", u"[::1]"}}, u"http://[::1]:8080/", nullptr, nullptr, nullptr,
         nullptr},
        {{{u"http_proxy", u"p:1"}, {u"NO_PROXY", u"corp.example"}}, u"http://user@www.corp.example/", nullptr,
         nullptr, nullptr, nullptr},
        {{{u"http_proxy", u"p:1"}, {u"no_proxy", u"corp.example"}}, u"http://corp.example.evil/?corp.example",
         u"p", u"1", u"", u""},
    };
    int row = 0;
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(row++);
        setVariables(c.variables);
        KyProxySettings proxy;
        proxy.host = u"stale";
        const bool found = NetworkConfigClass::getProxyFromEnvironment(proxy, c.url);
        if (!c.host) {
            EXPECT_FALSE(found);
            EXPECT_EQ(proxy.mode, KyProxyMode::None);
            EXPECT_EQ(proxy.host, u"");
            EXPECT_FALSE(proxy.isSet());
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(proxy.mode, KyProxyMode::Environment);
        EXPECT_TRUE(proxy.isSet());
        EXPECT_EQ(proxy.host, c.host);
        EXPECT_EQ(proxy.port, c.port);
        EXPECT_EQ(proxy.userName, c.user);
        EXPECT_EQ(proxy.password, c.password);
    }
}

TEST(ProxySettings, NoProxyListAndBypass)
{
    KyProxySettings proxy;
    proxy.noProxy = KyProxySettings::parseNoProxyList(u" a.example,, .B.Example. ,host:81 [fe80::1]:8 ::1 *.c.example");
    const std::vector<std::u16string> expected = {u"a.example", u"b.example", u"host", u"fe80::1", u"::1",
                                                  u"c.example"};
    EXPECT_EQ(proxy.noProxy, expected);
    EXPECT_TRUE(proxy.bypasses(u"https://www.b.example/x"));
    EXPECT_TRUE(proxy.bypasses(u"http://[FE80::1]/"));
    EXPECT_FALSE(proxy.bypasses(u"http://xa.example/"));
    EXPECT_FALSE(proxy.bypasses(u"mailto:a@a.example"));   // no host part
    EXPECT_FALSE(proxy.bypasses(nullptr));
    EXPECT_TRUE(KyProxySettings::parseNoProxyList(nullptr).empty());

    proxy.port = u"8080";
    EXPECT_EQ(proxy.getPortNumber(), 8080);
    for (const char16_t* bad : {u"", u"0", u"65536", u"80x", u"-1"}) {
        proxy.port = bad;
        EXPECT_EQ(proxy.getPortNumber(), -1) << KyWide::toUtf8(bad);
    }
}

// ---- the engine, faked: configurations by handle, with a count of the calls made

struct FakeConfiguration {
    int64_t mode;
    std::map<int32_t, std::u16string> texts;
};
std::map<int64_t, FakeConfiguration> fakeConfigurations;
int fakeCalls = 0;
char16_t fakeTextBuffer[64];

int64_t fakeGetIntegerEZ(int64_t handle, int32_t id)
{
    ++fakeCalls;
    auto it = fakeConfigurations.find(handle);
    if (it == fakeConfigurations.end() || id != QXEConfigIntProxyMode) return -10;
    return it->second.mode;
}

// Like the engine: one buffer that the next call overwrites, so the caller must copy at once.
const char16_t* fakeGetStringW(int64_t handle, int32_t id)
{
    ++fakeCalls;
    auto it = fakeConfigurations.find(handle);
    if (it == fakeConfigurations.end()) return nullptr;
    auto text = it->second.texts.find(id);
    if (text == it->second.texts.end()) return nullptr;
    KyWide::copy(fakeTextBuffer, 64, text->second.c_str());
    return fakeTextBuffer;
}

struct ConfigCase {
    long long configuration;
    const char16_t* url;
    KyProxyMode mode;
    const char16_t* host;
    const char16_t* port;
    const char16_t* user;
    const char16_t* password;
};

TEST_F(ProxyEnvironment, SelectionFromAnEngineConfiguration)
{
    const std::map<int32_t, std::u16string> manual = {
        {QXEConfigTextProxyHost, u"cfg-proxy"},
        {QXEConfigTextProxyPort, u"8000"},
        {QXEConfigTextProxyUser, u"cfg-user"},
        {QXEConfigTextProxyPassword, u"cfg-secret"}};
    fakeConfigurations = {
        {1, {QXEProxyManual, manual}},
        {2, {QXEProxyManual | QXEProxySystem, manual}},   // system settings win over the stored texts
        {3, {QXEProxySystem, manual}},
        {4, {0x0, manual}},
        {5, {-1, manual}},    // failed calls: every bit set
        {6, {-4, manual}},
        {7, {QXEProxyManual, {{QXEConfigTextProxyHost, u"only-host"}}}},   // missing texts are empty
        {8, {QXEProxyManual | 0x2, manual}},   // other bits do nothing
        {0, {QXEProxyManual, manual}},   // 0 is a handle like any other
    };
    setVariables({{u"http_proxy", u"http://env-proxy:3128"}, {u"no_proxy", u"intranet"}});
    KyProxyEngine::setEntryPoints(fakeGetIntegerEZ, fakeGetStringW);
    ASSERT_TRUE(KyProxyEngine::isBound());

    const ConfigCase cases[] = {
        {1, u"http://x/", KyProxyMode::Configuration, u"cfg-proxy", u"8000", u"cfg-user", u"cfg-secret"},
        {1, u"mailto:a@b", KyProxyMode::Configuration, u"cfg-proxy", u"8000", u"cfg-user", u"cfg-secret"},
        {2, u"http://x/", KyProxyMode::Environment, u"env-proxy", u"3128", u"", u""},
        {2, u"http://intranet/", KyProxyMode::None, u"", u"", u"", u""},
        {3, u"http://x/", KyProxyMode::Environment, u"env-proxy", u"3128", u"", u""},
        {3, u"https://x/", KyProxyMode::None, u"", u"", u"", u""},   // no https_proxy
        {4, u"http://x/", KyProxyMode::None, u"", u"", u"", u""},
        {5, u"http://x/", KyProxyMode::None, u"", u"", u"", u""},
        {6, u"http://x/", KyProxyMode::None, u"", u"", u"", u""},
        {7, u"http://x/", KyProxyMode::Configuration, u"only-host", u"", u"", u""},
        {8, u"http://x/", KyProxyMode::Configuration, u"cfg-proxy", u"8000", u"cfg-user", u"cfg-secret"},
        {0, u"http://x/", KyProxyMode::Configuration, u"cfg-proxy", u"8000", u"cfg-user", u"cfg-secret"},
        {99, u"http://x/", KyProxyMode::None, u"", u"", u"", u""},   // unknown handle: the engine fails
    };
    int row = 0;
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(row++);
        KyHttpClientSettings client;
        client.url = c.url;
        client.proxy.mode = KyProxyMode::Configuration;   // an earlier request's proxy
        client.proxy.host = u"old";
        client.proxy.port = u"1";
        client.proxy.userName = u"old-user";
        client.proxy.password = u"old-pass";
        NetworkConfigClass::initializeTHttpCli(&client, c.configuration);
        EXPECT_EQ(client.proxy.mode, c.mode);
        EXPECT_EQ(client.proxy.host, c.host);
        EXPECT_EQ(client.proxy.port, c.port);
        EXPECT_EQ(client.proxy.userName, c.user);
        EXPECT_EQ(client.proxy.password, c.password);
    }
}

TEST_F(ProxyEnvironment, NoEngineCallWithoutBindingOrHandle)
{
    fakeConfigurations = {
        {1, {QXEProxyManual, {{QXEConfigTextProxyHost, u"cfg-proxy"}, {QXEConfigTextProxyPort, u"8000"}}}}};
    setVariables({{u"http_proxy", u"env-proxy:3128"}});
    KyHttpClientSettings client;
    client.url = u"http://x/";
    client.proxy.host = u"old";
    client.proxy.mode = KyProxyMode::Environment;

    fakeCalls = 0;
    KyProxyEngine::setEntryPoints(nullptr, nullptr);
    NetworkConfigClass::initializeTHttpCli(&client, 1);
    EXPECT_FALSE(client.proxy.isSet());
    EXPECT_EQ(client.proxy.host, u"");
    KyProxyEngine::setEntryPoints(fakeGetIntegerEZ, nullptr);   // half bound is not bound
    EXPECT_FALSE(KyProxyEngine::isBound());
    NetworkConfigClass::initializeTHttpCli(&client, 1);
    EXPECT_EQ(fakeCalls, 0);

    KyProxyEngine::setEntryPoints(fakeGetIntegerEZ, fakeGetStringW);
    client.proxy.host = u"old";
    NetworkConfigClass::initializeTHttpCli(&client, -1);
    EXPECT_EQ(client.proxy.host, u"");
    EXPECT_EQ(fakeCalls, 0);
    NetworkConfigClass::initializeTHttpCli(nullptr, 1);
    EXPECT_EQ(fakeCalls, 0);

    NetworkConfigClass::initializeTHttpCli(&client, 1);
    EXPECT_EQ(client.proxy.host, u"cfg-proxy");
    EXPECT_EQ(client.proxy.getPortNumber(), 8000);
    EXPECT_EQ(fakeCalls, 5);   // the mode and the four texts
}

TEST(ProxySettings, RequestBody)
{
    KyHttpClientSettings client;
    client.contentTypePost = u"text/xml";
    const StrStore body(u"a=1&b=2");
    NetworkConfigClass::setSendStream(&client, &body, 0x1);
    EXPECT_TRUE(client.hasSendStream);
    EXPECT_EQ(client.sendStream, "a=1&b=2");
    EXPECT_EQ(client.contentTypePost, u"text/xml");   // flag 0x1 leaves it

    NetworkConfigClass::setSendStream(&client, &body, 0);
    EXPECT_EQ(client.sendStream, "a=1&b=2");
    EXPECT_EQ(client.contentTypePost, u"application/x-www-form-urlencoded");

    const StrStore ansi(u"x=\u00e9\u20ac\u4e00");   // the ANSI code page: é and € fit, 一 does not
    NetworkConfigClass::setSendStream(&client, &ansi, 0);
    EXPECT_EQ(client.sendStream, std::string("x=\xE9\x80?"));

    const StrStore empty;
    NetworkConfigClass::setSendStream(&client, &empty, 0);
    EXPECT_TRUE(client.hasSendStream);
    EXPECT_EQ(client.sendStream, "");

    NetworkConfigClass::setSendStream(&client, nullptr, 0);   // no body at all: the old one goes
    EXPECT_FALSE(client.hasSendStream);
    EXPECT_EQ(client.sendStream, "");
    NetworkConfigClass::setSendStream(nullptr, &body, 0);
}

TEST(ProxySettings, NetworkConfigCopyAndReset)
{
    NetworkConfigClass a;
    EXPECT_EQ(a.options, 32766);
    EXPECT_EQ(std::u16string(a.port.c_str()), u"80");
    NetworkConfigClass b;
    b.options = 3;
    b.host.setString(u"h");
    b.port.setString(u"8080");
    b.userName.setString(u"u");
    b.password.setString(u"p");
    a = b;
    EXPECT_EQ(a.options, 3);
    EXPECT_EQ(std::u16string(a.host.c_str()), u"h");
    EXPECT_EQ(std::u16string(a.port.c_str()), u"8080");
    EXPECT_EQ(std::u16string(a.password.c_str()), u"p");
    a.reset();
    EXPECT_EQ(a.options, 32766);
    EXPECT_EQ(std::u16string(a.port.c_str()), u"80");
    EXPECT_EQ(std::u16string(a.host.c_str()), u"");
}

}  // namespace
