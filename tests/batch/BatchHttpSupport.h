// Helpers of the Batch Wizard download tests: a site on 127.0.0.1 whose pages answer by path
// (status, type, delay, redirects, credentials, cookies) and counts what each path was asked.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/HttpTestServer.h"
#include "BatchRunSupport.h"
#include "KyHttpClient.h"

namespace batchtest {

// What the site answers for one path.
struct SitePage {
    int status = 200;
    std::string type = "text/html; charset=utf-8";
    std::string body;
    int delayMs = 0;       // the body's second half comes this much later
    int headDelayMs = 0;   // the whole answer comes this much later (the site answers nothing meanwhile)
    std::string location;  // a redirect's target (absolute)
    bool needsAuth = false;  // "user" / "secret" by Basic authentication
    std::string setCookie;
    // The answer for later requests of the same path (after the first), when set.
    std::function<SitePage(int count)> again;
    // Runs on the server's thread before the answer goes (a gate holds it back).
    std::function<void()> before;

    static SitePage html(std::string text) { SitePage p; p.body = std::move(text); return p; }
    static SitePage answer(int code, std::string text = {}) { SitePage p = html(std::move(text)); p.status = code; return p; }
    static SitePage redirect(std::string to) { SitePage p = answer(302); p.location = std::move(to); return p; }
    SitePage typed(std::string t) const { SitePage p = *this; p.type = std::move(t); return p; }
    SitePage slow(int ms) const { SitePage p = *this; p.delayMs = ms; return p; }
    SitePage late(int ms) const { SitePage p = *this; p.headDelayMs = ms; return p; }
    SitePage withAuth() const { SitePage p = *this; p.needsAuth = true; return p; }
    SitePage cookie(std::string c) const { SitePage p = *this; p.setCookie = std::move(c); return p; }
    SitePage then(std::function<SitePage(int)> next) const { SitePage p = *this; p.again = std::move(next); return p; }
    SitePage held(std::function<void()> wait) const { SitePage p = *this; p.before = std::move(wait); return p; }
};

class TestSite {
public:
    // certificate and key (PEM files of tests/platform/fixtures/http): the site speaks TLS.
    explicit TestSite(const std::string& certificate = {}, const std::string& key = {})
        : server([this](const httptest::Request& request) { return answer(request); },
                 QString::fromStdString(certificate), QString::fromStdString(key))
    {
    }
    // A file of the HTTP client's test fixtures (certificates).
    static std::string fixture(const std::string& name) { return std::string(QM_TEST_DATA) + "/../platform/fixtures/http/" + name; }
    // Makes the fixtures' authority trusted (for the rest of the process).
    static void trustTestAuthority()
    {
        static const bool trusted = [] {
            std::ifstream in(fixture("ca.pem"), std::ios::binary);
            std::stringstream pem;
            pem << in.rdbuf();
            KyHttp::trustExtraCertificatesForTests(pem.str());
            return true;
        }();
        (void)trusted;
    }
    void page(const std::string& path, SitePage page)
    {
        std::lock_guard lock(mutex);
        pages[path] = std::move(page);
    }
    std::u16string url(const std::string& path) const { return server.url(path); }
    std::string url8(const std::string& path) const { return u8(server.url(path)); }
    int count(const std::string& path)
    {
        std::lock_guard lock(mutex);
        return asked[path];
    }
    // The requests of a path, as the server saw them.
    std::vector<httptest::Request> requestsOf(const std::string& path)
    {
        std::vector<httptest::Request> out;
        for (const httptest::Request& r : server.requests())
            if (r.path == QByteArray::fromStdString(path)) out.push_back(r);
        return out;
    }
    // The arrival times (ms since the site started) of every request.
    std::vector<long long> arrivals()
    {
        std::lock_guard lock(mutex);
        return times;
    }

private:
    httptest::Answer answer(const httptest::Request& request)
    {
        SitePage p;
        int n = 0;
        {
            std::lock_guard lock(mutex);
            const std::string path = request.path.toStdString();
            n = ++asked[path];
            times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
                                .count());
            auto found = pages.find(path);
            if (found == pages.end()) {
                httptest::Answer missing;
                missing.status = 404;
                missing.reason = "Not Found";
                return missing;
            }
            p = found->second;
        }
        if (n > 1 && p.again) p = p.again(n);
        if (p.before) p.before();
        // A server slow to answer at all.
        if (p.headDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(p.headDelayMs));
        httptest::Answer a;
        if (p.needsAuth && request.header("Authorization") != "Basic dXNlcjpzZWNyZXQ=") {
            a.status = 401;
            a.reason = "Unauthorized";
            a.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            return a;
        }
        a.status = p.status;
        a.reason = p.status == 200 ? "OK" : p.status == 302 ? "Found" : p.status == 404 ? "Not Found"
                 : p.status == 301 ? "Moved Permanently" : p.status == 307 ? "Temporary Redirect"
                 : p.status == 308 ? "Permanent Redirect" : "Failed";
        a.headers.emplace_back("Content-Type", QByteArray::fromStdString(p.type));
        if (!p.location.empty()) a.headers.emplace_back("Location", QByteArray::fromStdString(p.location));
        if (!p.setCookie.empty()) a.headers.emplace_back("Set-Cookie", QByteArray::fromStdString(p.setCookie));
        a.body = QByteArray::fromStdString(p.body);
        if (p.delayMs > 0) {
            if (a.body.size() < 2) a.body += "  ";
            a.pieces = 2;
            a.pieceDelayMs = p.delayMs;
        }
        return a;
    }

    std::mutex mutex;
    std::map<std::string, SitePage> pages;
    std::map<std::string, int> asked;
    std::vector<long long> times;
    std::chrono::steady_clock::time_point begin = std::chrono::steady_clock::now();
    // The server's thread runs an event loop, which needs the application object first.
    bool applicationMade = (application(), true);
    httptest::Server server;
};

// A valid small page.
inline std::string simplePage(const std::string& title)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title
           + "</title>\n</head>\n<body>\n<p>" + title + "</p>\n</body>\n</html>\n";
}

// Adds the address as a URL target of the list.
inline BatchWizTargetClass* addUrlTarget(BatchWizTargetList& list, const std::u16string& url)
{
    return BatchWizardJobClass::addTarget(nullptr, &list, url.c_str(), 0x20 | BatchWizardJobClass::AddNoWindow);
}

}  // namespace batchtest
