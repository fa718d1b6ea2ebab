// The HTTP client against servers on 127.0.0.1: what a request sends, redirects, cookies, credentials
// and their origin, slow, cancelled and binary answers, the body file, and TLS verification.
#include "KyHttpClient.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QCryptographicHash>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "HostileHttpServer.h"
#include "HttpExchange.h"
#include "HttpTestServer.h"
#include "SanitizerBuild.h"
#include "KyPath.h"
#include "KyWide.h"

namespace {

using httptest::Answer;
using httptest::Server;
namespace fs = std::filesystem;

// The client's addresses and error texts are UTF-16. Converting them to UTF-8 lets the tests
// compare them with plain literals and stream them into failure messages.
std::string httpU8(const std::u16string& s) { return KyWide::toUtf8(s); }

// Returns the file's path, not its contents. A caller that needs the text passes the result on to
// slurp, as SetUpTestSuite does with the authority's certificate, while the servers take the paths
// themselves.
std::string fixture(const char* name)
{
    return std::string(QM_TEST_DATA) + "/fixtures/http/" + name;
}

// Reads in binary mode so that line ends and zero bytes come back unchanged. The stream's state is
// not checked: a file that cannot be opened gives an empty string, which then fails the caller's
// comparison instead of throwing.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The application object and the extra authority are set up once for the process and stay. The
// folder is new for each test, so a body file left by one test cannot be taken for the result of
// another.
class HttpClient : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives. The
        // object made here is never deleted, so these must be static: locals would dangle as soon
        // as this function returned.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        // Another suite in the same program may have made the application already, and Qt allows
        // one instance at a time.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        // The suite's setup runs again when the tests are repeated in one process. The flag keeps
        // the certificate from being handed over a second time.
        static bool trusted = false;
        if (!trusted) KyHttp::trustExtraCertificatesForTests(slurp(fixture("ca.pem")));
        trusted = true;
    }
    void SetUp() override
    {
        std::random_device rd;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folder, which matters because TearDown deletes the whole of it.
        folder = fs::temp_directory_path() / ("qm-http-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(folder);
    }
    // Removes a symbolic link as a link and does not follow it, so the link that one test plants
    // needs no clean-up of its own.
    void TearDown() override { fs::remove_all(folder); }

    static KyHttp::Request get(const std::u16string& url)
    {
        KyHttp::Request r;
        r.url = url;
        return r;
    }
    // The exchange, with the request's lines as the client logs them going out.
    static KyHttp::Response fetchLogged(const KyHttp::Request& r, std::vector<std::string>& logged)
    {
        KyHttp::Events events;
        // Lines are appended to the caller's vector, which is not cleared first: a caller that
        // compares the whole log passes a fresh one for each fetch.
        events.requestLine = [&logged](const std::string& line) { logged.push_back(line); };
        return httptest::exchange(r, events);
    }

    fs::path folder;
};

// Three rules about what leaves the client: the fragment stays behind, a header with an empty
// value is left out, and other given headers arrive as they were set.
TEST_F(HttpClient, SendsTheGivenHeadersAndNoAnchorAndNoEmptyOnes)
{
    Server server([](const httptest::Request&) { return Answer{200, "OK", {}, "<p>hi</p>"}; });
    KyHttp::Request r = get(server.url("/page.html?a=1#part"));
    // The empty User-Agent is the interesting entry. It must neither go out as an empty header nor
    // be replaced by a default of the HTTP library.
    r.headers = {{"User-Agent", ""}, {"Accept-Language", "de"}, {"X-Test", "1"}};
    const KyHttp::Response answer = httptest::exchange(r);
    ASSERT_EQ(answer.error, KyHttp::Error::None) << httpU8(answer.errorText);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.reason, "OK");
    EXPECT_EQ(answer.body, "<p>hi</p>");
    // An ASSERT, since the next line indexes the list: with no request recorded, the test must
    // stop here instead of reading past the end.
    ASSERT_EQ(server.requests().size(), 1u);
    const httptest::Request seen = server.requests()[0];
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.path, "/page.html?a=1");
    EXPECT_FALSE(seen.hasHeader("User-Agent")) << "an empty agent is not sent, and none in its place";
    EXPECT_EQ(seen.header("Accept-Language"), "de");
    EXPECT_EQ(seen.header("X-Test"), "1");
    // The final address has lost its fragment too: "/page.html?a=1#part" was asked for, and
    // "/page.html?a=1" is reported.
    EXPECT_EQ(httpU8(answer.finalUrl), httpU8(server.url("/page.html?a=1")));
}

// An empty body is still a body. The second round must arrive as a POST with a length of 0, not
// turn into a GET or go out without a Content-Length.
TEST_F(HttpClient, PostSendsItsBodyAlsoWhenEmpty)
{
    Server server([](const httptest::Request&) { return Answer{}; });
    for (const std::string body : {"a=1&b=%202", ""}) {
        KyHttp::Request r = get(server.url("/form"));
        r.method = "POST";
        r.body = body;
        ASSERT_EQ(httptest::exchange(r).status, 200);
        // The server's record grows over both rounds, so the request just made is the last one.
        const httptest::Request seen = server.requests().back();
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.body.toStdString(), body);
        // The length counts the encoded text as given: 10 for "a=1&b=%202", where the percent sign
        // and its digits are three bytes, and 0 for the empty body.
        EXPECT_EQ(seen.header("Content-Length"), QByteArray::number(static_cast<int>(body.size())));
        // The test sets no Content-Type, so this one is the client's own default for a POST.
        EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
    }
}

// Follows "/a" to "/b" to "/c?x=1". Each hop carries a header, a body or a cookie that differs
// from the others, so anything that survives from an earlier hop shows up in the checks below.
TEST_F(HttpClient, RedirectChainKeepsOnlyTheLastAnswerAndReportsEachHop)
{
    Server server([](const httptest::Request& q) {
        if (q.path == "/a")
            return Answer{302, "Found", {{"Location", "/b"}, {"X-Hop", "a"}, {"Set-Cookie", "s=1; Path=/"}}, "first body"};
        // This Location is relative: "c?x=1" resolved against "/b" gives "/c?x=1". That path
        // matches neither branch and so gets the final 200.
        if (q.path == "/b") return Answer{307, "Temporary Redirect", {{"Location", "c?x=1"}, {"X-Hop", "b"}}, "second"};
        return Answer{200, "OK", {{"X-Hop", "c"}}, "last body"};
    });
    const fs::path body = folder / "body.txt";
    KyHttp::Request r = get(server.url("/a"));
    r.bodyFile = KyPath::fromBytes(body.string());
    std::vector<std::string> locations, cookies;
    std::vector<std::string> cookieUrls;
    KyHttp::Events events;
    events.redirect = [&](const std::u16string& to) { locations.push_back(httpU8(to)); };
    // The handler gets the whole header value with its attributes, and the address of the answer
    // that set it. That is "/a", not the address the chain ends at.
    events.cookie = [&](const std::string& value, const std::u16string& url) {
        cookies.push_back(value);
        cookieUrls.push_back(httpU8(url));
    };
    // The client asks for cookies by address. Giving one for "/b" and none elsewhere shows that
    // each hop asks again, and that the cookie on the second request comes from here and not from
    // the Set-Cookie that "/a" answered.
    r.cookies = [&](const std::u16string& url) { return httpU8(url).find("/b") != std::string::npos ? "s=1" : ""; };
    const KyHttp::Response answer = httptest::exchange(r, events);
    ASSERT_EQ(answer.error, KyHttp::Error::None) << httpU8(answer.errorText);
    EXPECT_EQ(answer.status, 200);
    ASSERT_NE(answer.header("x-hop"), nullptr);
    EXPECT_EQ(*answer.header("x-hop"), "c");
    EXPECT_EQ(answer.header("Set-Cookie"), nullptr) << "an earlier hop's headers are gone";
    EXPECT_EQ(slurp(body), "last body");
    // The count covers the last answer alone: "last body" is 9 bytes. The 10 bytes of "first body"
    // and the 6 of "second" must be neither counted nor left in the file.
    EXPECT_EQ(answer.bodyBytes, 9u);
    EXPECT_EQ(locations, (std::vector<std::string>{httpU8(server.url("/b")), httpU8(server.url("/c?x=1"))}));
    EXPECT_EQ(httpU8(answer.finalUrl), httpU8(server.url("/c?x=1")));
    EXPECT_EQ(cookies, std::vector<std::string>{"s=1; Path=/"});
    EXPECT_EQ(cookieUrls, std::vector<std::string>{httpU8(server.url("/a"))});
    const auto seen = server.requests();
    // Guards the three indexed reads below; more or fewer requests than hops would also mean that
    // the chain went wrong.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].hasHeader("Cookie")) << "the client keeps no cookies of its own";
    EXPECT_EQ(seen[1].header("Cookie"), "s=1");
    EXPECT_FALSE(seen[2].hasHeader("Cookie"));
}

// Every redirect status is followed, for GET and for POST; a POST stays one (with its body) only
// through 307 and 308, as browsers do.
TEST_F(HttpClient, EveryRedirectStatusIsFollowedAndOnlyTemporaryAndPermanentKeepThePost)
{
    Server server([](const httptest::Request& q) {
        if (q.path.startsWith("/moved/")) {
            // Skips the 7 characters of "/moved/", so that "/moved/307" answers with status 307
            // and one server can play every row of the table.
            const int status = q.path.mid(7).toInt();
            return Answer{status, "Moved", {{"Location", "/final"}}, "hop"};
        }
        // Echoes the method and the body, which lets one string show both. A POST turned into a
        // GET arrives as "GET " with nothing after the space, so its body must be gone as well as
        // its method.
        return Answer{200, "OK", {}, q.method + " " + q.body};
    });
    const struct {
        int status;
        const char* post;  // what a POST of "a=1" arrives as
    } cases[] = {{301, "GET "}, {302, "GET "}, {303, "GET "}, {307, "POST a=1"}, {308, "POST a=1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const std::u16string url = server.url("/moved/" + std::to_string(c.status));
        // The plain GET comes first as the base case: each status must lead to the final page
        // before the POST to the same address says anything about keeping the method.
        const KyHttp::Response got = httptest::exchange(get(url));
        ASSERT_EQ(got.error, KyHttp::Error::None) << httpU8(got.errorText);
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.body, "GET ");
        EXPECT_EQ(httpU8(got.finalUrl), httpU8(server.url("/final")));
        KyHttp::Request post = get(url);
        post.method = "POST";
        post.body = "a=1";
        const KyHttp::Response posted = httptest::exchange(post);
        ASSERT_EQ(posted.error, KyHttp::Error::None) << httpU8(posted.errorText);
        EXPECT_EQ(posted.status, 200);
        EXPECT_EQ(posted.body, c.post);
    }
}

// Three different ends: a redirect status without a Location is handed to the caller as an
// ordinary answer, a scheme other than http and https is an error, and a loop stops at the
// request's own limit.
TEST_F(HttpClient, RedirectsItRefusesOrCannotFollowEndTheRequest)
{
    Server server([](const httptest::Request& q) {
        if (q.path == "/nowhere") return Answer{301, "Moved Permanently", {}, "gone"};
        if (q.path == "/ftp") return Answer{302, "Found", {{"Location", "ftp://127.0.0.1/x"}}, {}};
        // Each path other than the two above lands here and points to "/loop" again, so the chain
        // has no end of its own.
        return Answer{302, "Found", {{"Location", "/loop"}}, {}};
    });
    const KyHttp::Response noLocation = httptest::exchange(get(server.url("/nowhere")));
    EXPECT_EQ(noLocation.error, KyHttp::Error::None);
    EXPECT_EQ(noLocation.status, 301) << "the caller decides what a final 301 means";
    EXPECT_EQ(httptest::exchange(get(server.url("/ftp"))).error, KyHttp::Error::Redirect);
    KyHttp::Request loop = get(server.url("/loop"));
    // With a limit of 3, three hops are followed and recorded in redirects. The next 302 is not
    // followed, and its status stays in the answer.
    loop.maxRedirects = 3;
    const KyHttp::Response looped = httptest::exchange(loop);
    EXPECT_EQ(looped.status, 302);
    EXPECT_EQ(looped.redirects.size(), 3u);
}

// One request is used three times: allowed and sent to its own origin, redirected to another port,
// and refused by the user. Both servers ask for the same name and password, so a 401 means that
// the client did not send them.
TEST_F(HttpClient, CredentialsGoOnlyToTheOriginTheyWereGivenFor)
{
    const QByteArray expected = "Basic " + QByteArray("user:secret").toBase64();
    // Captures the expected header by value, so each server holds its own copy of it. The
    // challenge in the 401 is what invites the client to answer with Basic.
    auto guarded = [expected](const httptest::Request& q) {
        if (q.header("Authorization") != expected)
            return Answer{401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"test\""}}, "no"};
        return Answer{200, "OK", {}, "welcome"};
    };
    Server other(guarded);
    // This handler refers to the other server and to guarded, so both are declared first and
    // outlive it. "/away" redirects without asking for credentials.
    Server home([&](const httptest::Request& q) {
        if (q.path == "/away") return Answer{302, "Found", {{"Location", QByteArray::fromStdString(httpU8(other.url("/")))}}, {}};
        return guarded(q);
    });
    std::vector<std::string> sent;
    int asked = 0;
    KyHttp::Events events;
    events.requestLine = [&](const std::string& line) { sent.push_back(line); };
    // Answers at once, from inside the question. The check on the origin runs whenever the client
    // asks, so a question that named the redirect's target would fail the test as well.
    events.allowPlainCredentials = [&](const std::u16string& origin, std::function<void(bool)> answer) {
        ++asked;
        EXPECT_EQ(httpU8(origin), "http://127.0.0.1:" + std::to_string(home.port()));
        answer(true);
    };
    KyHttp::Request r = get(home.url("/"));
    r.sendCredentials = true;
    r.username = u"user";
    r.password = u"secret";
    const KyHttp::Response answer = httptest::exchange(r, events);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "welcome");
    // One question is enough for the whole exchange, even where the first request is met by a
    // challenge and has to be repeated.
    EXPECT_EQ(asked, 1);
    // The log must show that the header went out, with the marker in place of its value. The loop
    // below then looks for the password in each logged line.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Authorization: [redacted]"), sent.end());
    for (const std::string& line : sent) EXPECT_EQ(line.find("secret"), std::string::npos) << line;

    // The same request, credentials included, now starts at an address of its own origin that
    // leads away. The 401 comes from the other server, which saw no Authorization header.
    r.url = home.url("/away");
    const KyHttp::Response away = httptest::exchange(r, events);
    EXPECT_EQ(away.status, 401) << "dropped on the redirect to another port";
    for (const auto& seen : other.requests()) EXPECT_FALSE(seen.hasHeader("Authorization"));

    events.allowPlainCredentials = [](const std::u16string&, std::function<void(bool)> answer) { answer(false); };
    r.url = home.url("/");
    // The server's record still holds the authorised requests from above. Remembering its length
    // limits the check below to those of the refused exchange.
    const size_t before = home.requests().size();
    EXPECT_EQ(httptest::exchange(r, events).status, 401) << "refused over plain http";
    for (size_t i = before; i < home.requests().size(); ++i) EXPECT_FALSE(home.requests()[i].hasHeader("Authorization"));
}

// Credentials that were taken by their origin stay there when it redirects to another origin
// (another port), over https where they go at once and over plain http once the user allowed them.
TEST_F(HttpClient, CredentialsTakenByTheirOriginAreNotCarriedOnToTheOriginItRedirectsTo)
{
    const QByteArray expected = "Basic " + QByteArray("user:secret").toBase64();
    const QString certificate = QString::fromStdString(fixture("local.pem"));
    const QString key = QString::fromStdString(fixture("local.key"));
    const struct {
        const char* name;
        bool tls;
    } cases[] = {{"https", true}, {"plain http, allowed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty certificate and key give a plain http server, so the same body serves both
        // cases.
        const QString cert = c.tls ? certificate : QString();
        const QString privateKey = c.tls ? key : QString();
        // The other origin asks for credentials as well: it must get none.
        Server other(
            [](const httptest::Request& q) {
                // The other server takes whatever Authorization it is given and answers 200.
                // Credentials carried over would therefore change the final status, besides
                // showing in the record of requests.
                if (q.hasHeader("Authorization")) return Answer{200, "OK", {}, "given away"};
                return Answer{401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"test\""}}, "no"};
            },
            cert, privateKey);
        Server home(
            [&](const httptest::Request& q) {
                // The redirect is given only for the right credentials. Reaching the other server
                // at all thus proves that this one had accepted them, which is the difference from
                // the test before.
                if (q.header("Authorization") != expected)
                    return Answer{401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"test\""}}, "no"};
                return Answer{302, "Found", {{"Location", QByteArray::fromStdString(httpU8(other.url("/")))}}, {}};
            },
            cert, privateKey);
        KyHttp::Events events;
        events.allowPlainCredentials = [](const std::u16string&, std::function<void(bool)> answer) { answer(true); };
        KyHttp::Request r = get(home.url("/"));
        r.sendCredentials = true;
        r.username = u"user";
        r.password = u"secret";
        const KyHttp::Response answer = httptest::exchange(r, events);
        ASSERT_EQ(answer.error, KyHttp::Error::None) << httpU8(answer.errorText);
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(httpU8(answer.finalUrl), httpU8(other.url("/")));
        // back() on an empty list is undefined, so the test has to stop here if nothing arrived.
        ASSERT_FALSE(home.requests().empty());
        EXPECT_EQ(home.requests().back().header("Authorization"), expected);
        ASSERT_FALSE(other.requests().empty());
        for (const auto& seen : other.requests()) EXPECT_FALSE(seen.hasHeader("Authorization"));
    }
}

// A server that offers Digest gets Digest, also where Basic is offered beside it in the same
// header: the password never goes out, and the server can check the answer to its challenge
// (RFC 7616, qop auth; MD5 and SHA-256).
TEST_F(HttpClient, DigestIsAnsweredWhereTheServerOffersIt)
{
    // Four combinations: each hash algorithm, once with Digest in a header of its own and once
    // sharing a header with Basic.
    for (const char* algorithm : {"MD5", "SHA-256"})
        for (const bool oneHeader : {false, true}) {
            SCOPED_TRACE(std::string(algorithm) + (oneHeader ? " in one header with Basic" : " in a header of its own"));
            const auto hash = std::string(algorithm) == "MD5" ? QCryptographicHash::Md5 : QCryptographicHash::Sha256;
            auto hex = [hash](const QByteArray& text) { return QCryptographicHash::hash(text, hash).toHex(); };
            Server server([&](const httptest::Request& q) {
                const QByteArray given = q.header("Authorization");
                std::map<QByteArray, QByteArray> p;
                // Takes the client's header apart. mid(7) drops "Digest " and the rest is split at
                // commas, which works because no value in this test contains one. A request
                // without the header yields nothing useful here and gets the challenge below.
                for (const QByteArray& part : given.mid(7).split(',')) {
                    const qsizetype eq = part.indexOf('=');
                    QByteArray value = part.mid(eq + 1).trimmed();
                    // Some values come quoted and others, like nc, may come bare. Taking the
                    // quotes off brings both to the same form: a quoted abc123 becomes abc123.
                    if (value.startsWith('"')) value = value.mid(1, value.size() - 2);
                    p[part.left(eq).trimmed()] = value;
                }
                // The password's accented letter is hashed as its two UTF-8 bytes, so the client
                // has to encode it the same way. The literal is split after \xa9 because a hex
                // escape takes in all hex digits that follow, and the "c" of "cret" is one.
                const QByteArray ha1 = hex("user:test realm:s\xc3\xa9" "cret");
                const QByteArray ha2 = hex("GET:" + q.path);
                // The server recomputes the response from the nonce it handed out and from the nc
                // and cnonce in the client's header, which the client chooses. Any difference in
                // user, realm, password, method or path gives another hash.
                const QByteArray expected = hex(ha1 + ":abc123:" + p["nc"] + ":" + p["cnonce"] + ":auth:" + ha2);
                // The hash alone is not enough: the client must also name the path with its query,
                // and return the opaque value unchanged.
                if (given.startsWith("Digest ") && p["response"] == expected && p["uri"] == q.path && p["opaque"] == "op")
                    return Answer{200, "OK", {}, "welcome"};
                const QByteArray digest = "Digest realm=\"test realm\", qop=\"auth\", nonce=\"abc123\", opaque=\"op\", algorithm="
                                          + QByteArray(algorithm);
                // Basic comes first in both forms, so a client that took the first challenge it
                // met would choose the wrong one.
                if (oneHeader)
                    return Answer{401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"test realm\", " + digest}}, "no"};
                return Answer{401, "Unauthorized",
                              {{"WWW-Authenticate", "Basic realm=\"test realm\""}, {"WWW-Authenticate", digest}}, "no"};
            });
            KyHttp::Request r = get(server.url("/private/page.html?x=1"));
            r.sendCredentials = true;
            r.username = u"user";
            r.password = u"s\u00e9cret";
            KyHttp::Events events;
            events.allowPlainCredentials = [](const std::u16string&, std::function<void(bool)> answer) { answer(true); };
            const KyHttp::Response answer = httptest::exchange(r, events);
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.body, "welcome");
            for (const auto& seen : server.requests()) {
                // Looks for the part of the password after the accented letter, which reads the
                // same in any encoding of that letter.
                EXPECT_EQ(seen.header("Authorization").indexOf("cret"), -1);
                EXPECT_FALSE(seen.header("Authorization").startsWith("Basic")) << "Digest, the stronger, is used";
            }
        }
}

// Turns the event loop until done() or the time is up (a hang guard); done()'s last value.
bool runUntil(const std::function<bool()>& done, int ms)
{
    // WaitForMoreEvents blocks until something happens. Without a timer that fires every 10 ms, a
    // quiet connection could keep the loop from looking at the deadline or at done() again.
    QTimer wake;
    wake.start(10);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Asks once more, so that a condition met in the very last pass still counts even if the time
    // ran out meanwhile.
    return done();
}

// The question before credentials go over plain http waits for its answer outside the exchange:
// the exchange is paused meanwhile (no time-out, no end), and an answer after the Transfer ended
// does nothing.
TEST_F(HttpClient, ThePlainHttpQuestionWaitsOutsideTheExchange)
{
    const QByteArray expected = "Basic " + QByteArray("user:secret").toBase64();
    Server server([expected](const httptest::Request& q) {
        if (q.header("Authorization") != expected)
            return Answer{401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"r\""}}, "no"};
        return Answer{200, "OK", {}, "welcome"};
    });
    KyHttp::Request r = get(server.url("/"));
    r.sendCredentials = true;
    r.username = u"user";
    r.password = u"secret";
    // Short enough to wait out while the question is open, ten times what the exchange after the
    // answer needs between its bytes on a loaded machine.
    r.idleTimeoutMs = 1000;
    // Holds the answer function the client hands over. Keeping it without calling it is what
    // leaves the question open.
    std::function<void(bool)> pending;
    KyHttp::Events events;
    events.allowPlainCredentials = [&](const std::u16string&, std::function<void(bool)> answer) { pending = answer; };
    // The first round answers yes and expects the page. The second aborts while the question is
    // open and then answers yes all the same, which must not bring the exchange back.
    for (const bool abortFirst : {false, true}) {
        SCOPED_TRACE(abortFirst ? "aborted while asked" : "answered yes");
        // The function kept from the round before would otherwise satisfy the wait below before
        // the new exchange had asked anything.
        pending = nullptr;
        KyHttp::Transfer transfer;
        KyHttp::Response result;
        bool ended = false;
        transfer.start(r, events, [&](const KyHttp::Response& answer) {
            result = answer;
            ended = true;
        });
        // Waiting for either event stops at once if the exchange ends without a question. The
        // second operand then fails the assertion, with the exchange's own error as the message.
        ASSERT_TRUE(runUntil([&] { return pending || ended; }, 10000) && pending) << httpU8(result.errorText);
        // Longer than the idle limit: the exchange waits for the answer, not for the server.
        EXPECT_FALSE(runUntil([&] { return ended; }, 1500)) << "nothing ends the exchange while the question is open";
        // The order matters here: the abort comes first and the answer after it, so the yes
        // reaches an exchange that was already told to stop.
        if (abortFirst) transfer.abort();
        pending(true);
        ASSERT_TRUE(runUntil([&] { return ended; }, 10000));
        if (abortFirst) {
            EXPECT_EQ(result.error, KyHttp::Error::Aborted);
        } else {
            EXPECT_EQ(result.error, KyHttp::Error::None) << httpU8(result.errorText);
            EXPECT_EQ(result.body, "welcome");
        }
    }
    // An answer given after the Transfer has gone finds nothing to touch.
    pending = nullptr;
    {
        KyHttp::Transfer transfer;
        transfer.start(r, events, [](const KyHttp::Response&) {});
        // std::function converts to bool only explicitly, hence the cast in the lambda's return.
        ASSERT_TRUE(runUntil([&] { return bool(pending); }, 10000));
    }
    // The Transfer was destroyed at the end of the block with its question still open, while the
    // answer function lives on out here. Calling it must do nothing, so there is no result to
    // compare.
    pending(true);
}

// Three ways through a slow answer: it arrives in pieces and reports progress, it is cancelled by
// the caller, or it runs into the idle limit.
TEST_F(HttpClient, SlowAnswersReportProgressAndCanBeCancelledOrTimeOut)
{
    Server server([](const httptest::Request& q) {
        // The 4000 bytes go out in four pieces. A pause of 150 ms lets "/slow" finish within its
        // limits, while the 3000 ms of any other path is ten times the idle limit set at the end
        // of this test.
        Answer a{200, "OK", {}, QByteArray(4000, 'x')};
        a.pieces = 4;
        a.pieceDelayMs = q.path == "/slow" ? 150 : 3000;
        return a;
    });
    std::vector<uint64_t> received;
    KyHttp::Events events;
    events.progress = [&](uint64_t bytes, int64_t total) {
        received.push_back(bytes);
        // The announced length is known from the first report on, so each report must carry the
        // same total.
        EXPECT_EQ(total, 4000);
    };
    const KyHttp::Response slow = httptest::exchange(get(server.url("/slow")), events);
    EXPECT_EQ(slow.body.size(), 4000u);
    ASSERT_GE(received.size(), 2u);
    EXPECT_LT(received.front(), 4000u) << "progress is told while the body arrives";
    EXPECT_EQ(received.back(), 4000u);

    // Aborted once the server has the request, as a cancel button does: the stalled answer would
    // end only with the idle time-out of 30 s.
    const KyHttp::Response cancelled = httptest::exchange(get(server.url("/stalled")), {}, [&] {
        for (const httptest::Request& r : server.requests())
            if (r.path == "/stalled") return true;
        return false;
    });
    EXPECT_EQ(cancelled.error, KyHttp::Error::Aborted);
    EXPECT_LT(cancelled.milliseconds, 20000u) << "a hang guard";

    KyHttp::Request idle = get(server.url("/stalled"));
    idle.idleTimeoutMs = 300;
    const KyHttp::Response timedOut = httptest::exchange(idle);
    EXPECT_EQ(timedOut.error, KyHttp::Error::Timeout);
    EXPECT_FALSE(timedOut.errorText.empty());
}

// Checks that the body file gets the exact bytes, that a file the client creates is private to its
// owner, and that a symbolic link in its place ends the fetch with a file error.
TEST_F(HttpClient, BinaryBodiesReachTheFileUnchanged)
{
    QByteArray bytes;
    // As 7 and 256 share no factor, i * 7 % 256 runs through all 256 byte values before it
    // repeats: 0, 7, 14 and so on. Zero bytes and line ends are thus among them, and any text
    // conversion would show.
    for (int i = 0; i < 70000; ++i) bytes.append(static_cast<char>(i * 7 % 256));
    Server server([&](const httptest::Request&) { return Answer{200, "OK", {{"Content-Type", "image/png"}}, bytes}; });
    const fs::path body = folder / "image.bin";
    KyHttp::Request r = get(server.url("/i.png"));
    r.bodyFile = KyPath::fromBytes(body.string());
    const KyHttp::Response answer = httptest::exchange(r);
    EXPECT_EQ(*answer.header("Content-Type"), "image/png");
    EXPECT_EQ(slurp(body), bytes.toStdString());
    // Masks the permission bits and expects read and write for the owner and nothing for group or
    // others. This is about a file the client made itself: the folder was empty before.
    EXPECT_EQ(fs::status(body).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "a missing body file is made private";

    // A link planted in place of the body file is not followed.
    const fs::path target = folder / "target";
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the fetch runs.
    std::ofstream(target) << "keep";
    fs::create_symlink(target, folder / "link");
    r.bodyFile = KyPath::fromBytes((folder / "link").string());
    EXPECT_EQ(httptest::exchange(r).error, KyHttp::Error::File);
    // The error alone would not show that the link's target was left alone, so its contents are
    // read as well.
    EXPECT_EQ(slurp(target), "keep");
}

// Three servers that differ in their certificate alone: one that the extra authority from
// SetUpTestSuite vouches for, one with the wrong name, and one that is self-signed.
TEST_F(HttpClient, TlsIsVerifiedAgainstTheTrustedAuthoritiesAndTheHostName)
{
    auto page = [](const httptest::Request&) { return Answer{200, "OK", {}, "secure"}; };
    Server good(page, QString::fromStdString(fixture("local.pem")), QString::fromStdString(fixture("local.key")));
    const KyHttp::Response ok = httptest::exchange(get(good.url("/")));
    ASSERT_EQ(ok.error, KyHttp::Error::None) << httpU8(ok.errorText) << httpU8(ok.tlsErrors);
    EXPECT_EQ(ok.body, "secure");

    Server misnamed(page, QString::fromStdString(fixture("other.pem")), QString::fromStdString(fixture("other.key")));
    const KyHttp::Response refused = httptest::exchange(get(misnamed.url("/")));
    EXPECT_EQ(refused.error, KyHttp::Error::Tls);
    // No HTTP answer was read, so there is no status to report.
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(httpU8(refused.tlsErrors).find("host name did not match"), std::string::npos) << httpU8(refused.tlsErrors);
    // The refusal must come during the handshake. An error raised after the request had gone out
    // would already have given its headers to the wrong server.
    EXPECT_TRUE(misnamed.requests().empty()) << "nothing was sent";

    // A certificate that vouches for itself (for the right name) is refused as well.
    Server selfSigned(page, QString::fromStdString(fixture("self-signed.pem")), QString::fromStdString(fixture("self-signed.key")));
    const KyHttp::Response unvouched = httptest::exchange(get(selfSigned.url("/")));
    EXPECT_EQ(unvouched.error, KyHttp::Error::Tls);
    EXPECT_NE(httpU8(unvouched.tlsErrors).find("self-signed"), std::string::npos) << httpU8(unvouched.tlsErrors);
    EXPECT_TRUE(selfSigned.requests().empty()) << "nothing was sent";
}

// As the Batch Wizard's pool runs them: several Transfers at once on one event loop, each reused
// for the next address once done, one aborted while the others go on.
TEST_F(HttpClient, TransfersRunSideBySideOnOneEventLoopAndAreReused)
{
    Server server([](const httptest::Request& q) {
        Answer a{200, "OK", {}, q.path};
        // Two pieces with a 20 ms pause make the ordinary answers overlap in time. The 30 s pause
        // of "/stalled" is longer than the hang guard below, so it can end in time only by being
        // aborted.
        a.pieces = 2;
        a.pieceDelayMs = q.path == "/stalled" ? 30000 : 20;
        return a;
    });
    KyHttp::Transfer transfers[3];
    std::map<std::string, KyHttp::Response> answers;
    int pending = 0;
    QEventLoop loop;
    // Each row is a round and each column a Transfer. The third Transfer has no address in the
    // second round, so it is not started again after its abort.
    const std::vector<std::vector<std::string>> rounds = {{"/a0", "/b0", "/stalled"}, {"/a1", "/b1"}};
    // A std::function, because the lambda has to call itself by name from inside done. The test
    // ends the event loop before it returns, while what the lambda refers to is still there.
    std::function<void(size_t, size_t)> startNext = [&](size_t transfer, size_t round) {
        // Ends a Transfer's chain when its column has no further address: for the third one in
        // round 1, the index 2 is not below the row's size of 2.
        if (round >= rounds.size() || transfer >= rounds[round].size())
            return;
        const std::string path = rounds[round][transfer];
        ++pending;
        // transfer, round and path are copied into done, since the parameters and the local are
        // gone by the time it runs. The shared counters and the map are taken by reference.
        ASSERT_TRUE(transfers[transfer].start(get(server.url(path)), {}, [&, transfer, round, path](const KyHttp::Response& r) {
            answers[path] = r;
            --pending;
            // The next address on the Transfer just done, from inside its done.
            startNext(transfer, round + 1);
            // Checked after the next start, which raises the count again. When "/a0" ends, pending
            // goes from 3 to 2 and back to 3 with "/a1", so the loop quits only once nothing is
            // running or newly started.
            if (pending == 0)
                loop.quit();
        }));
    };
    for (size_t t = 0; t < 3; ++t)
        startNext(t, 0);
    // The stalled one is aborted once the others are done.
    QTimer watch;
    // Four answers mean that the ordinary addresses are done and "/stalled" is the one left. Its
    // done then stores the fifth answer, brings pending to 0 and ends the loop.
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (answers.size() == 4)
            transfers[2].abort();
    });
    watch.start(5);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a hang guard
    loop.exec();
    ASSERT_EQ(answers.size(), 5u);
    for (const char* path : {"/a0", "/b0", "/a1", "/b1"}) {
        EXPECT_EQ(answers[path].error, KyHttp::Error::None) << path;
        EXPECT_EQ(answers[path].body, path);
    }
    EXPECT_EQ(answers["/stalled"].error, KyHttp::Error::Aborted);
    for (const KyHttp::Transfer& t : transfers) EXPECT_FALSE(t.running());
}

// A running Transfer must refuse a second start without disturbing the first, which still ends
// once and with its own callback.
TEST_F(HttpClient, ASecondTransferCannotStartWhileOneRuns)
{
    Server server([](const httptest::Request&) {
        Answer a{200, "OK", {}, "abcd"};
        a.pieces = 2;
        a.pieceDelayMs = 100;
        return a;
    });
    KyHttp::Transfer transfer;
    KyHttp::Response result;
    bool ended = false;
    ASSERT_TRUE(transfer.start(get(server.url("/")), {}, [&](const KyHttp::Response& r) {
        result = r;
        ended = true;
    }));
    EXPECT_TRUE(transfer.running());
    // The refusal is told by the return value alone. No done is given, so this call has nothing
    // through which to report later.
    EXPECT_FALSE(transfer.start(get(server.url("/")), {}, nullptr));
    // The test does not rely on done having run when abort() returns: it turns the event loop
    // below until the callback has come, or gives up after 30 s.
    transfer.abort();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended) << "the aborted transfer's done never ran";
    EXPECT_EQ(result.error, KyHttp::Error::Aborted);
    EXPECT_FALSE(transfer.running());
}

// These are plain functions on text, so the test needs neither a server nor the fixture's folder.
TEST(HttpTexts, SecretHeadersAreRedactedAndOriginsNormalised)
{
    // The header's name is matched whole and in any letter case, and keeps its spelling in the
    // log: "cookie" is redacted, while "X-Cookie-Note" merely contains the word and is shown. A
    // request line passes unchanged.
    const struct {
        const char* line;
        const char* shown;
    } lines[] = {
        {"Authorization: Basic dXNlcjpzZWNyZXQ=", "Authorization: [redacted]"},
        {"cookie: a=1", "cookie: [redacted]"},
        {"Set-Cookie: id=7; HttpOnly", "Set-Cookie: [redacted]"},
        {"Proxy-Authorization: x", "Proxy-Authorization: [redacted]"},
        {"X-Cookie-Note: fine", "X-Cookie-Note: fine"},
        {"GET / HTTP/1.1", "GET / HTTP/1.1"},
    };
    for (const auto& l : lines) EXPECT_EQ(KyHttp::redactedHeaderLine(l.line), l.shown);
    // Scheme and host are put in lower case, path, query and fragment are dropped, and the default
    // port is written out. An origin with port 443 given and one without it thus compare equal.
    EXPECT_EQ(httpU8(KyHttp::originOf(u"HTTPS://Example.COM/a/b?c#d")), "https://example.com:443");
    EXPECT_EQ(httpU8(KyHttp::originOf(u"http://example.com:8080")), "http://example.com:8080");
    // An address that is neither http nor https has no origin here, which is told by the empty
    // string.
    EXPECT_EQ(httpU8(KyHttp::originOf(u"ftp://example.com/")), "");
}

}  // namespace

// ---- hostile servers ----

namespace {

// The transfer's time from the moment it was aborted until it ended, and the most
// memory the process held while the body arrived.
struct Watched {
    KyHttp::Response answer;
    // In milliseconds. It stays -1 when fetchWatched did not abort, so that a cancel which took no
    // measurable time, 0, can be told from none at all.
    long cancelToEndMs = -1;
    long peakRssKb = 0;
};

// Fetches, aborting once cancelAfter body bytes arrived (never when 0), reading the
// process's memory at each progress report.
Watched fetchWatched(const KyHttp::Request& request, uint64_t cancelAfter)
{
    Watched w;
    bool cancel = false;
    std::chrono::steady_clock::time_point cancelled;
    KyHttp::Transfer transfer;
    KyHttp::Events events;
    uint64_t lastRead = 0;
    events.progress = [&](uint64_t received, int64_t) {
        // Reads the memory once for every 4 MB that arrived instead of at each report. A count
        // lower than the last one means that a new body has begun, and sampling starts over from
        // there.
        if (received >= lastRead + (4u << 20) || received < lastRead) {
            lastRead = received;
            w.peakRssKb = std::max(w.peakRssKb, hostile::memoryKb());
        }
        // Further reports may still come after the abort. The flag keeps the time of the first
        // one, from which the wait is measured.
        if (cancelAfter > 0 && received >= cancelAfter && !cancel) {
            cancelled = std::chrono::steady_clock::now();
            cancel = true;
            // Aborts the Transfer from inside its own progress handler. That is why the Transfer
            // is made here and passed to exchange, instead of being left for exchange to make.
            transfer.abort();
        }
    };
    w.answer = httptest::exchange(transfer, request, events);
    if (cancel)
        w.cancelToEndMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - cancelled).count());
    // One reading after the end covers the transfers that never reached 4 MB and so were not
    // sampled on the way, such as the server that stays silent.
    w.peakRssKb = std::max(w.peakRssKb, hostile::memoryKb());
    return w;
}

}  // namespace

// The most the process may grow while a hostile answer arrives. The sanitizer build's allocator
// keeps freed memory aside for a while (its quarantine, 256 MB), which the bound makes room for.
#ifdef QM_TEST_ASAN
constexpr long GrowthLimitKb = 700 * 1024;
#else
// 200 * 1024 kB is 200 MB, compared with the difference between two readings of the process's
// memory, not with its total.
constexpr long GrowthLimitKb = 200 * 1024;
#endif

// Each row: a hostile server, the limit, when the caller cancels, and how the transfer must end.
TEST_F(HttpClient, HostileServersEndBoundedWithTheirReason)
{
    struct Row {
        const char* what;
        hostile::Mode mode;
        // 0 sets no limit. The endless body with 0 here must run until the caller cancels it at 32
        // MB, and the packed body with 0 must be stopped by the check on its contents, not by its
        // size.
        uint64_t maxBytes;
        uint64_t cancelAfter;  // body bytes; 0: never
        int idleTimeoutMs;
        KyHttp::Error error;
        const char* says;  // in errorText
    } rows[] = {
        {"endless body past the limit", hostile::Mode::EndlessChunked, 64u << 20, 0, 30000, KyHttp::Error::TooLarge,
         "larger than the limit of 64 MB"},
        {"endless body cancelled", hostile::Mode::EndlessChunked, 0, 32u << 20, 30000, KyHttp::Error::Aborted, "aborted"},
        {"2 GB announced", hostile::Mode::Huge, 50u << 20, 0, 30000, KyHttp::Error::TooLarge, "2048 MB announced"},
        {"drip cancelled", hostile::Mode::Drip, 50u << 20, 3, 30000, KyHttp::Error::Aborted, "aborted"},
        {"never answers", hostile::Mode::Silent, 50u << 20, 0, 400, KyHttp::Error::Timeout, "did not answer"},
        {"redirect loop", hostile::Mode::RedirectLoop, 50u << 20, 0, 30000, KyHttp::Error::Redirect,
         "Too many redirects"},
        {"gzip bomb", hostile::Mode::GzipBomb, 0, 0, 30000, KyHttp::Error::Content, "unpacks to far more"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Read anew for each row, since the process keeps some memory from the rows and tests
        // before. Only the growth from here on counts.
        const long before = hostile::memoryKb();
        hostile::Server server(row.mode);
        KyHttp::Request r = get(server.url("/page.html"));
        r.bodyFile = KyPath::fromBytes((folder / "body.html").string());
        r.maxBytes = row.maxBytes;
        r.idleTimeoutMs = row.idleTimeoutMs;
        const Watched w = fetchWatched(r, row.cancelAfter);
        EXPECT_EQ(w.answer.error, row.error) << httpU8(w.answer.errorText);
        EXPECT_NE(httpU8(w.answer.errorText).find(row.says), std::string::npos) << httpU8(w.answer.errorText);
        EXPECT_LT(w.peakRssKb - before, GrowthLimitKb) << "the body goes to its file as it arrives";
        if (row.maxBytes > 0) {
            // Even where the answer was refused as too large, what was written before the refusal
            // must not go past the limit.
            EXPECT_LE(fs::file_size(folder / "body.html"), row.maxBytes);
        }
        if (row.cancelAfter > 0) {
            EXPECT_GE(w.cancelToEndMs, 0);
            // These answers never end by themselves: the error says Cancel ended them; a hang guard.
            EXPECT_LT(w.cancelToEndMs, 10000) << "Cancel ends the transfer";
        }
        // The request keeps the default for maxRedirects, so this also fixes that default at 10.
        // The other servers must be asked exactly once: the client does not try again by itself.
        if (row.mode == hostile::Mode::RedirectLoop)
            EXPECT_EQ(server.requests(), 11) << "the first request and 10 hops";
        else
            EXPECT_EQ(server.requests(), 1);
    }
}

// A server whose answer comes too slowly to end within the time limit: the reason says that its
// body was coming, not that it never answered.
TEST_F(HttpClient, AnAnswerThatDripsPastTheTimeLimitSaysItCameTooSlowly)
{
    // The limit on the whole exchange is what ends this one. The idle limit, left at its default,
    // is for a server that sends nothing for a while, and the table above covers that case.
    hostile::Server server(hostile::Mode::Drip);
    KyHttp::Request r = get(server.url("/page.html"));
    // The head must arrive within the limit, on a loaded machine and under a sanitizer too (once
    // 700 ms were not enough there); the body never can: it drips for hours.
    r.timeoutMs = 4000;
    const KyHttp::Response got = httptest::exchange(r);
    EXPECT_EQ(got.error, KyHttp::Error::Timeout);
    EXPECT_NE(httpU8(got.errorText).find("The server's answer came too slowly"), std::string::npos)
        << httpU8(got.errorText);
    // The two reasons exclude each other: a body that had begun must not be reported as a server
    // that never answered.
    EXPECT_EQ(httpU8(got.errorText).find("did not answer"), std::string::npos);
}

// The limit is inclusive: 100000 bytes pass a limit of 100000 and fail one of 99999. The second
// half checks that a large body is not cut short when the server closes early.
TEST_F(HttpClient, ABodyWithinTheLimitArrivesWhole)
{
    Server server([](const httptest::Request&) { return Answer{200, "OK", {}, QByteArray(100000, 'y')}; });
    KyHttp::Request r = get(server.url("/page.html"));
    r.maxBytes = 100000;
    const KyHttp::Response exact = httptest::exchange(r);
    EXPECT_EQ(exact.error, KyHttp::Error::None) << httpU8(exact.errorText);
    EXPECT_EQ(exact.body.size(), 100000u);
    r.maxBytes = 99999;
    const KyHttp::Response over = httptest::exchange(r);
    EXPECT_EQ(over.error, KyHttp::Error::TooLarge);
    // Nothing of the refused answer is handed over, so a caller that overlooks the error does not
    // work on a cut-off body.
    EXPECT_TRUE(over.body.empty());

    // A large body that the server sends at once and then closes: whole, though the client reads
    // only a little ahead of its file.
    QByteArray large(24 << 20, 'z');
    // Marks the start of each 4096-byte block with the letters a to z in turn: block 0 gets "a",
    // block 25 "z", block 26 "a" again. In a body of equal bytes, a lost or swapped block could go
    // unnoticed.
    for (qsizetype i = 0; i < large.size(); i += 4096) large[i] = static_cast<char>('a' + (i / 4096) % 26);
    Server bulk([&large](const httptest::Request&) { return Answer{200, "OK", {}, large}; });
    // Whether the server's close overtakes the client's reading depends on timing, so the fetch is
    // repeated. The limit of 50 MB is well above the 24 MB body and plays no part.
    for (int round = 0; round < 3; ++round) {
        KyHttp::Request whole = get(bulk.url("/large.html"));
        whole.bodyFile = KyPath::fromBytes((folder / "large.html").string());
        whole.maxBytes = 50u << 20;
        const KyHttp::Response answer = httptest::exchange(whole);
        ASSERT_EQ(answer.error, KyHttp::Error::None) << httpU8(answer.errorText);
        EXPECT_EQ(slurp(folder / "large.html"), large.toStdString());
    }
}

// Answers that are no well-formed HTTP end as failed fetches with their reason, never as a
// success that holds part of a body.
TEST_F(HttpClient, MalformedAnswersAreFailedFetches)
{
    std::vector<std::pair<std::string, std::string>> rows;  // the answer, what the reason says
    // Status 000 with an otherwise proper head and body: the page must not be taken just because
    // its framing is right.
    rows.push_back({"HTTP/1.1 000 OK\r\nContent-Type: text/html\r\nContent-Length: 4\r\n\r\n<p>x", "outside 100-599"});
    rows.push_back({"HTTP/1.1 600 Odd\r\nContent-Length: 0\r\n\r\n", "status 600 is outside 100-599"});
    rows.push_back({"HTTP/1.1 99 Low\r\nContent-Length: 0\r\n\r\n", "outside 100-599"});
    // A head past libcurl's bound (300 KB).
    rows.push_back({"HTTP/1.1 200 OK\r\n" + [] {
        std::string lines;
        // Each line has 103 characters besides its number, the line end included. The 4000 lines
        // come to 426,890 bytes, well past the bound.
        for (int i = 0; i < 4000; ++i) lines += "X-Filler-" + std::to_string(i) + ": " + std::string(90, 'f') + "\r\n";
        return lines;
    }() + "Content-Length: 0\r\n\r\n", "Too large response headers"});
    // A status 000 with a garbled header, as the fuzzer found it.
    rows.push_back({slurp(std::string(QM_TEST_DATA) + "/fixtures/corpus-HttpResponses/status-000.txt"), "outside 100-599"});
    // Another kind of server on the port, and a 100 sent as the final answer: named so, not taken
    // for an address the client cannot speak to.
    rows.push_back({"SSH-2.0-OpenSSH_9.6\r\n", "is not HTTP: the server at http://127.0.0.1:"});
    rows.push_back({"HTTP/1.1 100 OK\r\nContent-Length: 5\r\n\r\nhello", "the interim status 100 is not followed by a final one"});
    for (const auto& [answer, says] : rows) {
        SCOPED_TRACE(says);
        // The server is given the raw bytes of the answer instead of one of its modes, so
        // malformed heads go out just as written above.
        hostile::Server server(answer);
        KyHttp::Request r = get(server.url("/page.html"));
        const KyHttp::Response got = httptest::exchange(r);
        EXPECT_EQ(got.error, KyHttp::Error::Protocol) << httpU8(got.errorText) << " status " << got.status;
        // Each reason begins with the same words and then names the fault, so the text is checked
        // in two parts: the common start here and the row's own words below.
        EXPECT_NE(httpU8(got.errorText).find("The server's answer is "), std::string::npos) << httpU8(got.errorText);
        EXPECT_EQ(httpU8(got.errorText).find("Not an http or https address"), std::string::npos);
        EXPECT_NE(httpU8(got.errorText).find(says), std::string::npos) << httpU8(got.errorText);
    }
}

// Plain http through the system's HTTP proxy: the proxy is asked, with the full address as the
// request's target (and the proxy's credentials from its address, as Basic).
TEST_F(HttpClient, PlainHttpGoesToTheProxyWithTheFullAddress)
{
    hostile::Server proxy(hostile::cookieAnswer({}));
    // Copies the value into a string, because the pointer from getenv need not stay valid once the
    // variable is changed. An empty string stands for a variable that was not set.
    const std::string saved = std::getenv("http_proxy") ? std::getenv("http_proxy") : "";
    const std::string savedNo = std::getenv("no_proxy") ? std::getenv("no_proxy") : "";
    const std::string address = httpU8(proxy.url("/"));
    ::setenv("http_proxy", ("http://pu:pp@" + address.substr(7)).c_str(), 1);
    ::unsetenv("no_proxy");
    // Names under .invalid are reserved and do not resolve. An answer can therefore have come only
    // by way of the proxy, which is given the name unresolved.
    const KyHttp::Response got = httptest::exchange(get(u"http://www.example.invalid:8080/a%20b.html?q=1#top"));
    // The environment belongs to the whole process. It is put back before the first ASSERT, which
    // would leave the test at once and hand the proxy setting on to the tests that follow.
    if (saved.empty()) ::unsetenv("http_proxy"); else ::setenv("http_proxy", saved.c_str(), 1);
    if (!savedNo.empty()) ::setenv("no_proxy", savedNo.c_str(), 1);
    ASSERT_EQ(got.error, KyHttp::Error::None) << httpU8(got.errorText);
    ASSERT_EQ(proxy.requests(), 1);
    const std::string head = proxy.heads().back();
    // The target is the complete address with its port and query. The %20 stays as it was written,
    // and the fragment is not sent.
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET http://www.example.invalid:8080/a%20b.html?q=1 HTTP/1.1");
    EXPECT_EQ(hostile::Server::headerOf(head, "Host"), "www.example.invalid:8080");
    EXPECT_EQ(hostile::Server::headerOf(head, "Proxy-Authorization"), "Basic " + QByteArray("pu:pp").toBase64().toStdString());
}

// A chunked body whose framing is broken is a failed fetch with its reason, never a success that
// holds the chunks before the fault; nothing of it stays in the body file.
TEST_F(HttpClient, BrokenChunkedBodiesAreFailedFetches)
{
    std::vector<hostile::BrokenChunking> rows = hostile::brokenChunkings();
    // Adds a row for each faulty size text, used as both the row's name and the size in the
    // answer. The reason must speak of the chunk size in each of these.
    for (const char* size : hostile::BrokenChunkSizes)
        rows.push_back({size, hostile::brokenChunkAnswer(size), "chunk size"});
    for (const hostile::BrokenChunking& row : rows) {
        SCOPED_TRACE(row.what);
        hostile::Server server(row.answer);
        KyHttp::Request r = get(server.url("/page.html"));
        r.bodyFile = KyPath::fromBytes((folder / "body.html").string());
        const KyHttp::Response got = httptest::exchange(r);
        // The fault may be reported as broken protocol or as broken content, depending on where it
        // is noticed. The row's words in the reason are what pin it down.
        EXPECT_TRUE(got.error == KyHttp::Error::Protocol || got.error == KyHttp::Error::Content) << httpU8(got.errorText);
        EXPECT_NE(httpU8(got.errorText).find(row.says), std::string::npos) << httpU8(got.errorText);
        // The head had arrived whole before the framing broke, so its status is still known and
        // the error alone tells that the fetch failed.
        EXPECT_EQ(got.status, 200) << "the answer's status stays";
        EXPECT_LT(got.milliseconds, 20000u) << "a hang guard";
    }
    // The same framing whole is taken.
    hostile::Server whole(hostile::brokenChunkAnswer("f"));
    const KyHttp::Response taken = httptest::exchange(get(whole.url("/page.html")));
    EXPECT_EQ(taken.error, KyHttp::Error::None) << httpU8(taken.errorText);
    EXPECT_NE(taken.body.find("first chunk"), std::string::npos);
    EXPECT_NE(taken.body.find("<p>the rest</p>"), std::string::npos);
}

// The request goes out as the caller chose it: its version, and no agent when none is given.
TEST_F(HttpClient, TheRequestLineAndAgentAreTheOnesChosen)
{
    const struct {
        bool http10;
        const char* agent;
        const char* line;
    } rows[] = {
        {true, "", "GET /page.html?q=1 HTTP/1.0"},
        {false, "", "GET /page.html?q=1 HTTP/1.1"},
        {true, "Agent/2.0 (test)", "GET /page.html?q=1 HTTP/1.0"},
    };
    // One server answers every row, so the latest head is the one to look at.
    hostile::Server server(hostile::cookieAnswer({}));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line + std::string(" ") + row.agent);
        KyHttp::Request r = get(server.url("/page.html?q=1"));
        r.http10 = row.http10;
        r.headers = {{"User-Agent", row.agent}};
        std::vector<std::string> logged;
        const KyHttp::Response got = fetchLogged(r, logged);
        ASSERT_EQ(got.error, KyHttp::Error::None) << httpU8(got.errorText);
        const std::string head = server.heads().back();
        EXPECT_EQ(head.substr(0, head.find("\r\n")), row.line);
        ASSERT_FALSE(logged.empty());
        // The request line must come first in the log, and read exactly as the server received it.
        EXPECT_EQ(logged.front(), row.line);
        EXPECT_EQ(hostile::Server::headerOf(head, "User-Agent"), row.agent);
        // Comparing the value is not enough, as an absent header and an empty one both read as
        // empty text. This tells them apart: the header must be there just when the row names an
        // agent.
        EXPECT_EQ(hostile::Server::hasHeader(head, "User-Agent"), *row.agent != 0);
    }
    // A line break in a given value cannot add a header of its own.
    KyHttp::Request r = get(server.url("/page.html"));
    // Written out as it stands, the value would end the User-Agent line and begin a new header.
    // The fetch must still succeed, with no X-Injected among the headers received.
    r.headers = {{"User-Agent", "A\r\nX-Injected: 1"}};
    ASSERT_EQ(httptest::exchange(r).error, KyHttp::Error::None);
    EXPECT_FALSE(hostile::Server::hasHeader(server.heads().back(), "X-Injected"));
}

// An answer with many Set-Cookie headers: the first 50 are reported, and the answer's other
// headers are kept and logged all the same, also when there are thousands of them.
TEST_F(HttpClient, AnAnswerFullOfCookiesReportsTheFirstFiftyAndItsOtherHeaders)
{
    std::vector<std::string> cookies;
    // 90 cookies, "c0" to "c89". The first 50 are reported, "c0" to "c49", and the note in the log
    // counts the other 40.
    for (int i = 0; i < 90; ++i) cookies.push_back("c" + std::to_string(i) + "=v");
    hostile::Server server(hostile::cookieAnswer(cookies));
    std::vector<std::string> reported, lines;
    KyHttp::Events events;
    events.cookie = [&reported](const std::string& value, const std::u16string&) { reported.push_back(value); };
    events.responseLine = [&lines](const std::string& line) { lines.push_back(line); };
    const KyHttp::Response got = httptest::exchange(get(server.url("/page.html")), events);
    EXPECT_EQ(got.error, KyHttp::Error::None) << httpU8(got.errorText);
    ASSERT_EQ(reported.size(), 50u);
    EXPECT_EQ(reported.front(), "c0=v");
    EXPECT_EQ(reported.back(), "c49=v");
    // This header follows the cookies in the answer, so finding it shows that reading went on
    // after the fiftieth cookie.
    ASSERT_NE(got.header("X-After-Cookies"), nullptr);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "X-After-Cookies: yes"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Content-Type: text/html; charset=utf-8"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Note: 40 more Set-Cookie headers left out"), lines.end());

    for (const int many : {5000}) {
        cookies.clear();
        for (int i = 0; i < many; ++i) cookies.push_back("c" + std::to_string(i) + "=v");
        hostile::Server flood(hostile::cookieAnswer(cookies));
        // The handlers in events refer to these two vectors. Emptying them lets the same events
        // serve the second fetch without counting the first one's cookies again.
        reported.clear();
        lines.clear();
        const KyHttp::Response taken = httptest::exchange(get(flood.url("/page.html")), events);
        EXPECT_EQ(taken.error, KyHttp::Error::None) << httpU8(taken.errorText);
        EXPECT_EQ(taken.status, 200);
        EXPECT_EQ(taken.body, "<!DOCTYPE html>\n<title>t</title><p>cookies</p>\n");
        EXPECT_EQ(reported.size(), 50u);
        ASSERT_NE(taken.header("X-After-Cookies"), nullptr);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "X-After-Cookies: yes"), lines.end());
        // 5000 cookies less the 50 reported leaves 4950. The page and the later header must come
        // through as they did with 90.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Note: 4950 more Set-Cookie headers left out"), lines.end());
    }
}

// The log shows the request as it goes out: every header line the server receives is logged,
// those the client adds by itself too.
TEST_F(HttpClient, TheRequestIsLoggedAsItGoesOut)
{
    hostile::Server server(hostile::cookieAnswer({}));
    for (const char* agent : {"", "Agent/1.0"}) {
        SCOPED_TRACE(agent);
        KyHttp::Request r = get(server.url("/page.html?q=1"));
        r.headers = {{"User-Agent", agent}, {"Accept-Language", "en-gb"}};
        std::vector<std::string> logged;
        const KyHttp::Response got = fetchLogged(r, logged);
        ASSERT_EQ(got.error, KyHttp::Error::None) << httpU8(got.errorText);
        const std::string head = server.heads().back();
        std::vector<std::string> sent;
        for (size_t at = 0; at < head.size();) {
            // find gives npos on the last line when no line end follows it, and min turns that
            // into the end of the text. For "A\r\nB" the parts are "A" and "B", and at then lies
            // past the end and stops the loop.
            const size_t end = std::min(head.find("\r\n", at), head.size());
            sent.push_back(head.substr(at, end - at));
            at = end + 2;
        }
        // Sorting both sides leaves the order out of the comparison, while a line that is missing,
        // added or logged twice still makes them differ.
        std::sort(sent.begin(), sent.end());
        std::sort(logged.begin(), logged.end());
        EXPECT_EQ(logged, sent);
    }
}

// Each fetch leaves nothing behind: 2,000 of them, one after another on a thread without an
// event loop of its own (as the fuzzer fetches), keep the process's size (the server's log of the
// requests it saw grows by about 1 kB each).
TEST_F(HttpClient, ManyFetchesKeepNothing)
{
#ifdef QM_TEST_ASAN
    GTEST_SKIP() << "the sanitizer's quarantine keeps freed memory aside; the growth shows only in the normal build";
#endif
    Server server([](const httptest::Request&) { return Answer{200, "OK", {{"Set-Cookie", "a=1"}}, "<p>page</p>"}; });
    // An ASSERT returns from the lambda alone, so a failed fetch ends this batch of fetches and
    // marks the test as failed, without leaving the test itself.
    auto fetchMany = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const KyHttp::Response got = httptest::exchange(get(server.url("/page.html")));
            ASSERT_EQ(got.error, KyHttp::Error::None) << httpU8(got.errorText);
        }
    };
    // The first fetches also pay for what is set up once and then kept. Making 100 of them before
    // the first reading keeps that out of the growth.
    fetchMany(100);
    const long before = hostile::memoryKb();
    fetchMany(2000);
    // 8 MB over 2,000 fetches is about 4 kB for each. The server's own log takes about 1 kB of
    // that, so a few kilobytes left behind by each fetch would go over the bound.
    EXPECT_LT(hostile::memoryKb() - before, 8 * 1024) << "kB grown over 2,000 fetches";
}

// Answers whose framing or encoding a careless reader takes wrongly: both framing headers (the
// chunks count, RFC 9112 6.3), and Content-Encoding chains unpacked in order or refused.
TEST_F(HttpClient, FramingAndEncodingChainsAreReadAsSent)
{
    const std::string page = "<!DOCTYPE html>\n<title>t</title><p>the whole page</p>\n";
    // Builds a correctly framed answer: the length is that of the body as sent, after packing. The
    // rows that use it can then fail for their encoding alone.
    auto answer = [](const std::string& headers, const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + headers + "Content-Length: " + std::to_string(body.size())
               + "\r\nConnection: close\r\n\r\n" + body;
    };
    char size[16];
    // A chunk's size is written in hexadecimal. The page has 54 bytes, so this gives "36".
    std::snprintf(size, sizeof size, "%zx", page.size());

    // In the first row a reader that trusted the Content-Length of 5 would take "36", the line end
    // and "<" for the page. The encoding rows unpack once for each name listed. A body packed once
    // but declared twice fails at the second step, and the deflate rows cover data with and
    // without the zlib wrapper.
    const struct {
        const char* what;
        std::string answer;
        KyHttp::Error error;
        std::string body;  // or what the reason says
    } rows[] = {
        {"chunked and a Content-Length",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
             + std::string(size) + "\r\n" + page + "\r\n0\r\n\r\n",
         KyHttp::Error::None, page},
        {"gzip", answer("Content-Encoding: gzip\r\n", hostile::gzipped(page)), KyHttp::Error::None, page},
        {"gzip, gzip", answer("Content-Encoding: gzip, gzip\r\n", hostile::gzipped(hostile::gzipped(page))), KyHttp::Error::None, page},
        {"gzip in two headers", answer("Content-Encoding: gzip\r\nContent-Encoding: gzip\r\n", hostile::gzipped(hostile::gzipped(page))),
         KyHttp::Error::None, page},
        {"zlib deflate", answer("Content-Encoding: deflate\r\n", hostile::packed(page, 15)), KyHttp::Error::None, page},
        {"bare deflate", answer("Content-Encoding: deflate\r\n", hostile::packed(page, -15)), KyHttp::Error::None, page},
        {"gzip, gzip packed once", answer("Content-Encoding: gzip, gzip\r\n", hostile::gzipped(page)), KyHttp::Error::Content,
         "could not be unpacked"},
        {"an encoding the client cannot unpack", answer("Content-Encoding: gzip, br\r\n", hostile::gzipped(page)),
         KyHttp::Error::Content, "\"br\" cannot be unpacked"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        hostile::Server server(row.answer);
        const KyHttp::Response got = httptest::exchange(get(server.url("/page.html")));
        EXPECT_EQ(got.error, row.error) << httpU8(got.errorText);
        // The row's last field has two meanings: the page to expect where the fetch succeeds, and
        // words from the reason where it fails.
        if (row.error == KyHttp::Error::None)
            EXPECT_EQ(got.body, row.body);
        else
            EXPECT_NE(httpU8(got.errorText).find(row.body), std::string::npos) << httpU8(got.errorText);
    }
}

// Going on in plain text would expose what the caller asked to have encrypted, so the redirect
// ends the fetch instead of being followed.
TEST_F(HttpClient, ARedirectFromHttpsToHttpIsRefused)
{
    Server plain([](const httptest::Request&) { return Answer{200, "OK", {}, "in the clear"}; });
    Server secure([&](const httptest::Request&) {
        return Answer{302, "Found", {{"Location", QByteArray::fromStdString(httpU8(plain.url("/clear")))}}, {}};
    }, QString::fromStdString(fixture("local.pem")), QString::fromStdString(fixture("local.key")));
    const KyHttp::Response got = httptest::exchange(get(secure.url("/")));
    EXPECT_EQ(got.error, KyHttp::Error::Redirect);
    EXPECT_NE(httpU8(got.errorText).find("from https to http refused"), std::string::npos) << httpU8(got.errorText);
    // The error alone could also come after the plain server had been asked. Its empty record
    // shows that the refusal came first.
    EXPECT_TRUE(plain.requests().empty());
}

// https through the system's HTTP proxy goes through its CONNECT tunnel (the certificate is still
// the server's, checked end to end); a SOCKS5 proxy carries plain http; no_proxy sends an address
// past the proxy.
TEST_F(HttpClient, HttpsGoesThroughTheProxysTunnelSocksCarriesAndNoProxyBypasses)
{
    auto page = [](const httptest::Request&) { return Answer{200, "OK", {}, "secure"}; };
    Server secure(page, QString::fromStdString(fixture("local.pem")), QString::fromStdString(fixture("local.key")));
    Server plain([](const httptest::Request&) { return Answer{200, "OK", {}, "direct"}; });
    hostile::Server proxy(hostile::Mode::ConnectProxy);
    // Asks for the address with an empty path, so nothing follows the port. It is used both as the
    // value of the variables and, without its scheme, as the text expected from proxyFor.
    const std::string address = "http://" + httpU8(proxy.url("")).substr(7);
    // Takes the machine's own proxy settings out of the way for this test and puts them back in
    // its destructor, which also runs when an ASSERT leaves the test early.
    struct Saved {
        std::vector<std::pair<std::string, std::string>> values;
        Saved()
        {
            // Both spellings are cleared where there are two. One left over from the machine could
            // otherwise send the fetches elsewhere.
            for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
                const char* value = std::getenv(name);
                // The one-character marker stands for a variable that was not set. An empty text
                // could not, because a variable can be set and empty, and then has to be restored
                // as such.
                values.emplace_back(name, value ? value : std::string("\x01"));
                ::unsetenv(name);
            }
        }
        ~Saved()
        {
            for (const auto& [name, value] : values)
                value == "\x01" ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
        }
    } saved;
    ::setenv("https_proxy", address.c_str(), 1);
    ::setenv("http_proxy", address.c_str(), 1);
    // proxyFor gives host and port without the scheme, hence the same 7 characters cut from the
    // expected address.
    EXPECT_EQ(httpU8(KyHttp::proxyFor(secure.url("/"))), address.substr(7));
    const KyHttp::Response tunnelled = httptest::exchange(get(secure.url("/")));
    ASSERT_EQ(tunnelled.error, KyHttp::Error::None) << httpU8(tunnelled.errorText) << httpU8(tunnelled.tlsErrors);
    EXPECT_EQ(tunnelled.body, "secure");
    ASSERT_EQ(proxy.requests(), 1);
    // The proxy is told the host and port alone. The path and the page travel inside the tunnel,
    // encrypted for the server behind it.
    EXPECT_EQ(proxy.heads().back().substr(0, proxy.heads().back().find("\r\n")),
              "CONNECT 127.0.0.1:" + std::to_string(secure.port()) + " HTTP/1.1");

    // Through a SOCKS5 proxy named by all_proxy, the host name resolved by the proxy.
    hostile::Server socks(hostile::Mode::Socks5Proxy);
    ::unsetenv("http_proxy");
    ::setenv("all_proxy", ("socks5h://" + httpU8(socks.url("")).substr(7)).c_str(), 1);
    // http_proxy was removed just before, so all_proxy decides for this address. The "h" in
    // socks5h leaves the name to the proxy, which is why the check below expects "localhost" and
    // not a number.
    const KyHttp::Response viaSocks = httptest::exchange(get(u"http://localhost:" + KyWide::fromUtf8(std::to_string(plain.port())) + u"/"));
    EXPECT_EQ(viaSocks.body, "direct") << httpU8(viaSocks.errorText);
    ASSERT_EQ(socks.requests(), 1);
    EXPECT_EQ(socks.heads().back(), "localhost:" + std::to_string(plain.port()));

    ::setenv("http_proxy", address.c_str(), 1);
    ::setenv("no_proxy", "localhost,127.0.0.1", 1);
    EXPECT_EQ(httpU8(KyHttp::proxyFor(plain.url("/"))), "");
    const KyHttp::Response direct = httptest::exchange(get(plain.url("/")));
    EXPECT_EQ(direct.body, "direct") << httpU8(direct.errorText);
    // The count is still that of the one CONNECT from the start of the test, so the last fetch did
    // not touch the proxy.
    EXPECT_EQ(proxy.requests(), 1) << "no_proxy: past the proxy";
}
