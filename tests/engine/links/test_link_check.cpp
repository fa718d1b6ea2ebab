// The engine's link checker against a web server on 127.0.0.1: status categories and texts,
// redirects, time limits, HEAD refused, media types, the cache, stopping, threads, proxies.
#include "KyMessageWindow.h"
#include "LinkTestServer.h"

#include <algorithm>
#include <map>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using namespace enginetest;

namespace {

class LinkCheck : public ValidatorTest {
protected:
    void SetUp() override
    {
        ValidatorTest::SetUp();
        ASSERT_TRUE(server.ok());
        // The library may stay loaded between tests: start from an empty cache.
        QXESetFlag2(QXEGlobalWordControl, QXEControlStopLinks, 1);
        ASSERT_TRUE(waitForLinkThreads());
        ASSERT_EQ(QXESetInteger3(QXEGlobalIntLinksToCheck, 0), 0);
        QXESetFlag2(QXEGlobalWordControl, QXEControlLinkCacheReset, 0);
    }
    void TearDown() override
    {
        QXESetFlag2(QXEGlobalWordControl, QXEControlStopLinks, 1);
        waitForLinkThreads();
    }
    // Hands the addresses over, checks them and waits for the end.
    void checkAll(const std::vector<std::u16string>& addresses)
    {
        for (const auto& a : addresses)
            ASSERT_GE(handOver(a), 0) << u8(a.c_str());
        ASSERT_GE(startLinkCheck(configuration), 0);
        ASSERT_TRUE(waitForLinkThreads());
    }
    LinkTestServer server;
};

std::string fileUrl(const std::string& path) { return "file://" + path; }

// A server on 127.0.0.1 that answers every connection with the same bytes, then closes it: what
// a link meets when its port serves SSH or something else than HTTP.
class BannerServer {
public:
    explicit BannerServer(std::string answer) : answer(std::move(answer))
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), length) != 0 || listen(listener, 16) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        port = ntohs(a.sin_port);
        thread = std::thread([this] {
            while (true) {
                const int c = accept(listener, nullptr, nullptr);
                if (c < 0)
                    return;   // the listener was shut down
                ++connections;
                (void)!send(c, this->answer.data(), this->answer.size(), MSG_NOSIGNAL);
                shutdown(c, SHUT_WR);
                char sink[512];
                while (recv(c, sink, sizeof sink, 0) > 0) {
                }
                close(c);
            }
        });
    }
    ~BannerServer()
    {
        shutdown(listener, SHUT_RDWR);
        if (thread.joinable())
            thread.join();
        close(listener);
    }
    std::u16string url(const std::string& path) const { return u16("http://127.0.0.1:" + std::to_string(port) + path); }
    std::atomic<int> connections{0};
    int port = 0;

private:
    std::string answer;
    int listener = -1;
    std::thread thread;
};

std::string contains(const std::u16string& text, const std::u16string& part)
{
    if (text.find(part) != std::u16string::npos)
        return {};
    std::string why = "'";
    why += u8(text.c_str());
    why += "' lacks '";
    why += u8(part.c_str());
    why += "'";
    return why;
}

TEST_F(LinkCheck, EveryKindOfAnswerGetsItsCategoryAndTexts)
{
    QXESetInteger(configuration, QXEConfigIntFastResponseMs, 1000);
    QXESetInteger(configuration, QXEConfigIntSlowResponseMs, 3000);
    TempDir files;
    const std::string present = files.write("page.css", "p {}");
    struct Case {
        std::u16string address;
        int64_t category;
        std::u16string status, comment, contentType;
        int64_t code;
    };
    const std::u16string base = server.url("");
    const std::vector<Case> cases = {
        {server.url("/good/a"), QXELinkGood, u"200 OK", u"", u"text/html; charset=utf-8", 200},
        {server.url("/missing/a"), QXELinkBad, u"404 Not Found", u"", u"text/html; charset=utf-8", 404},
        {server.url("/redirect/3/a"), QXELinkWarning, u"200 OK",
         u"Redirected 3 times, to " + base + u"/good/a (moved permanently", u"text/html", 200},
        {server.url("/temporary/a"), QXELinkGood, u"200 OK", u"Redirected to " + base + u"/good/a", u"text/html", 200},
        {server.url("/loop/a"), QXELinkBad, u"Redirect loop", u"come back to", u"", 0},
        {server.url("/tofile/a"), QXELinkBad, u"Redirect not followed", u"file:///etc/passwd", u"", 302},
        {server.url("/slow/1300/a"), QXELinkWarning, u"200 OK", u"Slow answer: ", u"text/html", 200},
        {server.url("/slow/6000/a"), QXELinkBad, u"Timed out", u"No answer within 3 s.", u"", 0},
        {server.url("/type/a"), QXELinkGood, u"200 OK", u"", u"text/plain; charset=utf-8", 200},
        {server.url("/nohead/a"), QXELinkGood, u"200 OK", u"", u"image/png", 200},
        {server.url("/headerror/404/a"), QXELinkGood, u"200 OK", u"", u"text/html", 200},
        {server.url("/headerror/500/a"), QXELinkGood, u"200 OK", u"", u"text/html", 200},
        {server.url("/auth/a"), QXELinkBad, u"401 Unauthorized", u"asks for a user name", u"", 401},
        {server.url("/anchors/b#intro"), QXELinkGood, u"200 OK", u"", u"text/html", 200},
        {u"http://127.0.0.1:1/closed", QXELinkBad, u"Cannot connect", u"", u"", 0},
        {u16(fileUrl(present)), QXELinkGood, u"File found", u"", u"text/css", 0},
        {u16(fileUrl(files.file("gone.html"))), QXELinkBad, u"File not found", u"does not exist", u"", 0},
        {u"mailto:someone@example.org", QXELinkNotChecked, u"Not checked", u"A mailto: link names no page", u"", -1},
        {u"gopher://example.org/", QXELinkNotChecked, u"Not checked", u"\"gopher\" are not checked", u"", -1},
    };
    std::vector<std::u16string> addresses;
    for (const auto& c : cases)
        addresses.push_back(c.address);
    checkAll(addresses);
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.address.c_str()));
        const LinkStatus s = linkStatus(c.address);
        EXPECT_EQ(s.category, c.category);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(contains(s.comment, c.comment), "");
        EXPECT_EQ(contains(s.contentType, c.contentType), "");
        EXPECT_EQ(s.code, c.code);
        // Every checked link has the time its check took; one not checked has none.
        if (c.category == QXELinkNotChecked)
            EXPECT_EQ(s.ms, -1);
        else
            EXPECT_GE(s.ms, 0);
    }
    EXPECT_EQ(linkStatus(u16(fileUrl(present))).bytes, 4);
    // The slow answer's time is the one its comment gives.
    const LinkStatus slow = linkStatus(server.url("/slow/1300/a"));
    EXPECT_GE(slow.ms, 1300);
    const std::string note = u8(slow.comment.c_str());
    const size_t at = note.find("Slow answer: ");
    ASSERT_NE(at, std::string::npos) << note;
    EXPECT_NEAR(std::stod(note.substr(at + 13)) * 1000.0, static_cast<double>(slow.ms), 10.0) << note;
    EXPECT_GE(linkStatus(server.url("/slow/6000/a")).ms, 2900) << "a time-out took its time";
    EXPECT_EQ(server.count("HEAD /nohead/a"), 1u) << "HEAD first";
    EXPECT_EQ(server.count("GET /nohead/a"), 1u) << "then GET, once the server refused HEAD";
    EXPECT_EQ(server.count("GET /missing/a"), 1u) << "an error answered to HEAD is asked again with GET";
    EXPECT_EQ(server.count("GET /good/a"), 0u) << "HEAD is enough where it is answered";
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinksToCheck), int32_t(cases.size()));
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinksChecked), int32_t(cases.size()));
}

// A fragment names a place in an HTML page: a page (fetched or local) without an element of that
// id, or an "a" of that name, gives a warning link; links without a page to check say so.
TEST_F(LinkCheck, FragmentsMailtoAndAddresslessLinksGetTheirOwnAnswers)
{
    TempDir files;
    const std::string page = files.write("page.html", "<html><body><h1 id=\"here\">x</h1>\n"
                                                      "<!-- <p id=\"commented\"> --><a NAME=old>o</a></body></html>\n");
    const std::string sheet = files.write("style.css", "#x {}\n");
    std::string huge = "<html><body>\n";
    while (huge.size() <= (17u << 20)) huge += "<p>filler of a huge page</p>\n";
    const std::string hugePage = files.write("huge.html", huge + "<p id=\"end\">end</p></body></html>\n");
    const std::u16string pageUrl = u16(fileUrl(page));
    struct Case {
        std::u16string address;
        int64_t category;
        std::u16string status, comment;
    };
    const std::vector<Case> cases = {
        {server.url("/anchors/a#intro"), QXELinkGood, u"200 OK", u""},
        {server.url("/anchors/b#caf%C3%A9"), QXELinkGood, u"200 OK", u""},
        {server.url("/anchors/c#old"), QXELinkGood, u"200 OK", u""},
        {server.url("/anchors/d#top"), QXELinkGood, u"200 OK", u""},
        {server.url("/anchors/e#"), QXELinkGood, u"200 OK", u""},
        {server.url("/anchors/f#hidden"), QXELinkWarning, u"Fragment not found",
         u"The page has no element with the id (or name) \"hidden\"."},
        {server.url("/anchors/g#Intro"), QXELinkWarning, u"Fragment not found", u"\"Intro\""},
        {server.url("/type/b#x"), QXELinkGood, u"200 OK", u""},
        {server.url("/missing/b#x"), QXELinkBad, u"404 Not Found", u""},
        {server.url("/temporary/anchors#x"), QXELinkWarning, u"Fragment not found", u"Redirected to "},
        {server.url("/gzip/a#intro"), QXELinkGood, u"200 OK", u""},
        {server.url("/gzip/b#hidden"), QXELinkWarning, u"Fragment not found", u"\"hidden\""},
        {server.url("/deflate/a#caf%C3%A9"), QXELinkGood, u"200 OK", u""},
        {server.url("/huge/a#end"), QXELinkNotChecked, u"Fragment not checked",
         u"The page is larger than 16 MB: the place the fragment names was not looked for."},
        {server.url("/tomailto/a"), QXELinkWarning, u"Redirected to a mailto: address",
         u"The server redirects to mailto:someone@example.com"},
        {pageUrl + u"#here", QXELinkGood, u"File found", u""},
        {pageUrl + u"#old", QXELinkGood, u"File found", u""},
        {pageUrl + u"#commented", QXELinkWarning, u"Fragment not found",
         u"The file \"" + u16(page) + u"\" has no element with the id (or name) \"commented\"."},
        {u16(fileUrl(sheet)) + u"#x", QXELinkGood, u"File found", u""},
        {u16(fileUrl(hugePage)) + u"#end", QXELinkNotChecked, u"Fragment not checked",
         u"The file is larger than 16 MB: the place the fragment names was not looked for."},
        {u"(NA)", QXELinkNotChecked, u"Not checked", u"mailto:, tel:, data:"},
        {u"tel:+41000000", QXELinkNotChecked, u"Not checked", u"A tel: link names no page to check."},
        {u"data:text/plain,hi", QXELinkNotChecked, u"Not checked", u"A data: link names no page to check."},
    };
    std::vector<std::u16string> addresses;
    for (const auto& c : cases)
        addresses.push_back(c.address);
    checkAll(addresses);
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.address.c_str()));
        const LinkStatus s = linkStatus(c.address);
        EXPECT_EQ(s.category, c.category);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(contains(s.comment, c.comment), "");
    }
    EXPECT_EQ(linkStatus(server.url("/anchors/f#hidden")).code, 200) << "the answer's status stays";
    // A page whose fragment is looked for is asked for once, with GET; a broken one too.
    EXPECT_EQ(server.count("GET /anchors/a "), 1u) << testing::PrintToString(server.requests());
    EXPECT_EQ(server.count("HEAD /anchors/"), 2u) << "#top and an empty fragment name no id: HEAD is enough";
    EXPECT_EQ(server.count("HEAD /anchors/d "), 1u);
    EXPECT_EQ(server.count("/missing/b"), 1u);
    EXPECT_EQ(server.count("/tomailto/a"), 1u);
}

// Links to several places of one page ask for the page once: its places are read once and every
// fragment is judged from them, and a later page's link to another place of it asks nothing.
TEST_F(LinkCheck, LinksToSeveralFragmentsOfOnePageFetchItOnce)
{
    const std::u16string page = server.url("/anchors/p");
    const std::vector<std::pair<std::u16string, int64_t>> links = {
        {page + u"#intro", QXELinkGood}, {page + u"#old", QXELinkGood}, {page + u"#nowhere", QXELinkWarning},
        {page, QXELinkGood},             {page + u"#top", QXELinkGood}, {page + u"#hidden", QXELinkWarning}};
    std::vector<std::u16string> addresses;
    for (const auto& l : links)
        addresses.push_back(l.first);
    checkAll(addresses);
    for (const auto& [address, category] : links) {
        SCOPED_TRACE(u8(address.c_str()));
        EXPECT_EQ(linkStatus(address).category, category);
        EXPECT_EQ(linkStatus(address).code, 200);
    }
    EXPECT_EQ(linkStatus(page + u"#nowhere").status, u"Fragment not found");
    EXPECT_EQ(linkStatus(page + u"#nowhere").comment, u"The page has no element with the id (or name) \"nowhere\".");
    EXPECT_EQ(server.count(" /anchors/p"), 1u) << testing::PrintToString(server.requests());
    EXPECT_EQ(server.count("GET /anchors/p"), 1u) << "read for its places";

    checkAll({page + u"#caf%C3%A9", page + u"#missing-too"});
    EXPECT_EQ(linkStatus(page + u"#caf%C3%A9").category, QXELinkGood);
    EXPECT_EQ(linkStatus(page + u"#missing-too").status, u"Fragment not found");
    EXPECT_EQ(server.count(" /anchors/p"), 1u) << "answered from the places read before";
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinksChecked), 8);

    // Places in a local page, read once for all its fragments.
    TempDir files;
    const std::u16string file = u16(fileUrl(files.write("one.html", "<p id=\"a\">a</p><a name=\"b\">b</a>\n")));
    checkAll({file + u"#a", file + u"#b", file + u"#c"});
    EXPECT_EQ(linkStatus(file + u"#a").status, u"File found");
    EXPECT_EQ(linkStatus(file + u"#b").status, u"File found");
    EXPECT_EQ(linkStatus(file + u"#c").status, u"Fragment not found");
}

// A broken link is asked for once however the page writes it: with a fragment or without, with the
// host in capitals, the default port or a "./" segment; each answers "404 Not Found".
TEST_F(LinkCheck, ABrokenLinkIsAskedForOnceHoweverItIsWritten)
{
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    std::vector<std::u16string> addresses;
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        if (i % 5 != 4) {
            addresses.push_back(server.url("/good/" + n));
            continue;
        }
        for (const std::string& written : {"http://" + host + "/missing/" + n, "http://" + host + "/missing/" + n + "#part",
                                           "HTTP://" + host + "/missing/./" + n + "#other",
                                           "http://" + host + "/missing/x/../" + n})
            addresses.push_back(u16(written));
    }
    checkAll(addresses);
    for (const auto& a : addresses) {
        SCOPED_TRACE(u8(a.c_str()));
        const LinkStatus s = linkStatus(a);
        EXPECT_EQ(s.category, a.find(u"/missing/") != std::u16string::npos ? QXELinkBad : QXELinkGood);
        EXPECT_EQ(s.status, a.find(u"/missing/") != std::u16string::npos ? u"404 Not Found" : u"200 OK");
    }
    std::map<std::string, int> perPath;
    for (const auto& r : server.requests())
        ++perPath[r.substr(r.find(' ') + 1, r.find(' ', r.find(' ') + 1) - r.find(' ') - 1)];
    EXPECT_EQ(perPath.size(), 100u);
    for (const auto& [path, n] : perPath)
        EXPECT_EQ(n, 1) << path;
}

TEST_F(LinkCheck, TwoHundredLinksOfEveryKindAreSortedRightAndAskedForOnce)
{
    // The limit is ten times what a loaded machine needs for an answer of the quick kinds: only
    // the slow kind, which answers well after it, is about the limit.
    QXESetInteger(configuration, QXEConfigIntSlowResponseMs, 5000);
    struct Kind {
        std::string path;
        int64_t category;
        size_t requests;   // per link
    };
    const std::vector<Kind> kinds = {{"/good/", QXELinkGood, 1},      {"/missing/", QXELinkBad, 2},
                                     {"/redirect/2/", QXELinkWarning, 3}, {"/nohead/", QXELinkGood, 2},
                                     {"/type/", QXELinkGood, 1}};
    const Kind timeout{"/slow/8000/", QXELinkBad, 1};
    std::vector<std::pair<std::u16string, const Kind*>> links;
    size_t expectedRequests = 0;
    for (int i = 0; i < 200; ++i) {
        const Kind& k = i % 50 == 49 ? timeout : kinds[size_t(i) % kinds.size()];
        links.emplace_back(server.url(k.path + std::to_string(i)), &k);
        expectedRequests += k.requests;
    }
    std::vector<std::u16string> addresses;
    for (const auto& l : links)
        addresses.push_back(l.first);
    checkAll(addresses);
    for (const auto& [address, kind] : links)
        EXPECT_EQ(linkStatus(address).category, kind->category) << u8(address.c_str());
    EXPECT_EQ(server.requests().size(), expectedRequests);
    // The received type lets the caller see a wrong one: plain text where a style sheet was expected.
    const std::u16string received = linkStatus(server.url("/type/4")).contentType;
    EXPECT_EQ(received, u"text/plain; charset=utf-8");
    EXPECT_EQ(QXEGetInteger5EZW(QXEMediaIsCss, u"text/plain"), 0);
    EXPECT_EQ(QXEGetInteger5EZW(QXEMediaIsImage, linkStatus(server.url("/nohead/3")).contentType.c_str()), 1);

    checkAll(addresses);
    EXPECT_EQ(server.requests().size(), expectedRequests) << "the second hand-over is answered from the cache";
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinksChecked), 200);
}

TEST_F(LinkCheck, LinkTextsGoWithTheRequestAndCredentialsStayWithTheirOrigin)
{
    const std::u16string address = server.url("/auth/b");
    const int64_t index = QXESetString3W(QXEGlobalTextAddLink, address.c_str());
    ASSERT_GE(index, 0);
    EXPECT_EQ(QXESetString7W(QXELinkUser, index, u"ann"), 0);
    EXPECT_EQ(QXESetString7W(QXELinkPassword, index, u"secret"), 0);
    EXPECT_EQ(QXESetString7W(QXELinkAgent, index, u"TestAgent/1"), 0);
    EXPECT_EQ(QXESetString7W(QXELinkLanguage, index, u"de-CH"), 0);
    EXPECT_EQ(QXESetString7W(QXELinkLanguage, index + 1000, u"x"), QXEFailBadId) << "no such link";
    EXPECT_EQ(QXESetFlag6(QXELinkFlags, index, QXELinkFlagHeld, 0), 0);
    // The same credentials on a link that a redirect takes to another host go no further.
    const std::u16string away = server.url("/elsewhere/d");
    const int64_t other = QXESetString3W(QXEGlobalTextAddLink, away.c_str());
    QXESetString7W(QXELinkUser, other, u"ann");
    QXESetString7W(QXELinkPassword, other, u"secret");
    ASSERT_GE(startLinkCheck(configuration), 0);
    ASSERT_TRUE(waitForLinkThreads());
    EXPECT_EQ(linkStatus(address).category, QXELinkGood);
    EXPECT_EQ(server.count("HEAD /auth/b Authorization=Basic YW5uOnNlY3JldA== User-Agent=TestAgent/1 Accept-Language=de-CH"), 1u)
        << testing::PrintToString(server.requests());
    EXPECT_EQ(linkStatus(away).status, u"401 Unauthorized");
    EXPECT_EQ(server.count("HEAD /auth/d"), 1u);
    EXPECT_EQ(server.count("HEAD /auth/d Authorization"), 0u) << "no credentials for another host";
}

TEST_F(LinkCheck, TheCacheAnswersASecondHandOverWithoutARequest)
{
    const std::vector<std::u16string> links = {server.url("/good/1"), server.url("/missing/2"), server.url("/redirect/2/3")};
    checkAll(links);
    const size_t requests = server.requests().size();
    EXPECT_EQ(requests, 6u) << testing::PrintToString(server.requests());
    checkAll(links);
    checkAll({links[0], links[0]});
    EXPECT_EQ(server.requests().size(), requests) << "answered from the cache";
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinksToCheck), 3);
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinksChecked), 3);
    EXPECT_EQ(linkStatus(links[1]).status, u"404 Not Found");

    // A reset forgets everything and says so; the next check asks the server again.
    EXPECT_EQ(QXESetInteger3(QXEGlobalIntLinksToCheck, 5), QXEFailBadId) << "only 0 resets";
    EXPECT_EQ(QXESetInteger3(QXEGlobalIntLinksToCheck, 0), 0);
    EXPECT_EQ(QXEGetFlag2(QXEGlobalWordControl, QXEControlLinkCacheReset), 1);
    int64_t out = 7;
    EXPECT_LT(QXEGetInteger5W(QXELinkStatusType, links[0].c_str(), &out), 0);
    EXPECT_EQ(out, 7) << "a key not handed over is not written";
    EXPECT_EQ(QXEGetString5W(QXELinkStatusText, links[0].c_str()), nullptr);
    checkAll({links[0]});
    EXPECT_EQ(server.requests().size(), requests + 1);
}

TEST_F(LinkCheck, ALinkIsCheckedOnceEvenWhenHandedOverManyTimes)
{
    std::vector<std::u16string> links;
    for (int i = 0; i < 40; ++i)
        links.push_back(server.url("/good/" + std::to_string(i % 10)));
    checkAll(links);
    EXPECT_EQ(server.requests().size(), 10u);
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinksToCheck), 10);
}

// Every validation of a page hands its links over again: a known key keeps its one entry, which
// takes the texts of the last hand-over only (the credentials of an earlier one do not stay).
TEST_F(LinkCheck, ALinkHandedOverAgainKeepsOneEntryWithTheLastTexts)
{
    const std::u16string address = server.url("/auth/again");
    const int64_t first = QXESetString3W(QXEGlobalTextAddLink, address.c_str());
    ASSERT_GE(first, 0);
    QXESetString7W(QXELinkUser, first, u"ann");
    QXESetString7W(QXELinkPassword, first, u"secret");
    QXESetString7W(QXELinkAgent, first, u"First/1");
    QXESetFlag6(QXELinkFlags, first, QXELinkFlagHeld, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(handOver(address, u"Last/2"), first) << "hand-over " << i;
    EXPECT_EQ(handOver(server.url("/good/other")), first + 1) << "a new key gets the next entry";
    ASSERT_GE(startLinkCheck(configuration), 0);
    ASSERT_TRUE(waitForLinkThreads());
    EXPECT_EQ(server.count("HEAD /auth/again"), 1u) << testing::PrintToString(server.requests());
    EXPECT_EQ(server.count("HEAD /auth/again Authorization"), 0u);
    EXPECT_EQ(server.count("User-Agent=Last/2"), 1u);
    EXPECT_EQ(linkStatus(address).status, u"401 Unauthorized");
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinksToCheck), 2);
}

TEST_F(LinkCheck, StopEndsTheThreadsBeforeTheirAnswersAndLeavesTheRestUnchecked)
{
    QXESetInteger(configuration, QXEConfigIntSlowResponseMs, 20000);
    QXESetInteger(configuration, QXEConfigIntLinkThreads, 5);
    std::vector<std::u16string> links;
    for (int i = 0; i < 20; ++i) {
        links.push_back(server.url("/slow/10000/" + std::to_string(i)));
        ASSERT_GE(handOver(links.back()), 0);
    }
    ASSERT_GE(startLinkCheck(configuration), 0);
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinkThreads), 5) << "16002 counts the running threads";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.requests().size() < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the first two requests never came";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The answers take ten seconds: threads that end before them were ended by the stop.
    ASSERT_EQ(QXESetFlag2(QXEGlobalWordControl, QXEControlStopLinks, 1), 0);
    ASSERT_TRUE(waitForLinkThreads(std::chrono::seconds(8)));
    EXPECT_EQ(server.requests().size(), 2u) << "two at once on one host, and nothing after the stop";
    for (const auto& l : links)
        EXPECT_EQ(linkStatus(l).category, QXELinkNotChecked);
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinksChecked), 0);
    EXPECT_EQ(QXESetInteger3(QXEGlobalIntLinksToCheck, 0), 0) << "a reset is possible once they ended";
}

// A page's check stopped while its server stays silent, then another page's check: the stopped
// links stay unchecked and are not asked for again, and the new page's links are all answered
// without waiting behind them (each stopped link would hold a thread for 20 s).
TEST_F(LinkCheck, AStoppedCheckNeverComesBackNorHoldsUpTheNextPage)
{
    LinkTestServer silent;
    ASSERT_TRUE(silent.ok());
    QXESetInteger(configuration, QXEConfigIntSlowResponseMs, 20000);
    std::vector<std::u16string> stopped, next;
    for (int i = 0; i < 200; ++i) {
        stopped.push_back(silent.url("/slow/60000/" + std::to_string(i)));
        ASSERT_GE(handOver(stopped.back()), 0);
    }
    ASSERT_GE(startLinkCheck(configuration), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (silent.requests().size() < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the first two requests never came";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(QXESetFlag2(QXEGlobalWordControl, QXEControlStopLinks, 1), 0);
    // Within the 20 s limit of a silent server: only the stop ends the threads that soon.
    ASSERT_TRUE(waitForLinkThreads(std::chrono::seconds(15)));
    const size_t askedBeforeStop = silent.requests().size();

    for (int i = 0; i < 9; ++i)
        next.push_back(server.url("/good/" + std::to_string(i)));
    checkAll(next);
    ASSERT_TRUE(waitForLinkThreads(std::chrono::seconds(10))) << "the second page waits behind no stopped link";
    for (const auto& l : next)
        EXPECT_EQ(linkStatus(l).category, QXELinkGood) << u8(l.c_str());
    for (const auto& l : stopped)
        EXPECT_EQ(linkStatus(l).category, QXELinkNotChecked);
    EXPECT_EQ(silent.requests().size(), askedBeforeStop) << "no stopped link is asked for again";

    // Checked again when the user checks that page again: handed over anew.
    QXESetInteger(configuration, QXEConfigIntSlowResponseMs, 500);
    ASSERT_GE(handOver(stopped[0]), 0);
    ASSERT_GE(startLinkCheck(configuration), 0);
    ASSERT_TRUE(waitForLinkThreads(std::chrono::seconds(10)));
    EXPECT_NE(linkStatus(stopped[0]).category, QXELinkNotChecked);
    EXPECT_EQ(linkStatus(stopped[1]).category, QXELinkNotChecked);
}

TEST_F(LinkCheck, TheCacheCannotBeResetWhileThreadsRun)
{
    QXESetInteger(configuration, QXEConfigIntSlowResponseMs, 20000);
    ASSERT_GE(handOver(server.url("/slow/10000/x")), 0);
    ASSERT_GE(startLinkCheck(configuration), 0);
    EXPECT_LT(QXESetInteger3(QXEGlobalIntLinksToCheck, 0), 0);
    // A new job after a stop checks again: the stop request is taken back.
    QXESetFlag2(QXEGlobalWordControl, QXEControlStopLinks, 1);
    // Within the ten seconds its answer takes: only the stop ends the thread that soon.
    ASSERT_TRUE(waitForLinkThreads(std::chrono::seconds(8)));
    ASSERT_GE(handOver(server.url("/good/y")), 0);
    ASSERT_GE(startLinkCheck(configuration), 0);
    EXPECT_EQ(QXEGetFlag2(QXEGlobalWordControl, QXEControlStopLinks), 0);
    EXPECT_GE(QXEGetInteger3EZ(QXEGlobalIntLinkThreads), 1);
}

TEST_F(LinkCheck, LinksHandedOverWhileThreadsRunJoinTheRunOnceReleased)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_GE(handOver(server.url("/slow/400/" + std::to_string(i))), 0);
    ASSERT_GE(startLinkCheck(configuration), 0);
    const std::u16string late = server.url("/good/late"), held = server.url("/good/held");
    const int64_t index = QXESetString3W(QXEGlobalTextAddLink, held.c_str());
    ASSERT_GE(handOver(late), 0);
    ASSERT_TRUE(waitForLinkThreads());
    EXPECT_EQ(linkStatus(late).category, QXELinkGood) << "checked in the same run";
    EXPECT_EQ(linkStatus(held).category, QXELinkNotChecked) << "still held: its texts may not all be there";
    EXPECT_EQ(server.count("/good/held"), 0u);
    // The next job takes held links too: the caller has handed over everything by then.
    ASSERT_GE(index, 0);
    checkAll({});
    EXPECT_EQ(linkStatus(held).category, QXELinkGood);
}

TEST_F(LinkCheck, AtMostTwoChecksRunAgainstOneHost)
{
    std::vector<std::u16string> links;
    for (int i = 0; i < 6; ++i)
        links.push_back(server.url("/slow/300/" + std::to_string(i)));
    const auto start = std::chrono::steady_clock::now();
    checkAll(links);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(880)) << "three rounds of two";
    for (const auto& l : links)
        EXPECT_EQ(linkStatus(l).category, QXELinkGood);
}

// Two checks at once against one host, unless the user set more for a host of theirs (with or
// without its port); counted at the server.
TEST_F(LinkCheck, AHostOfTheUsersTakesTheConnectionsSetForIt)
{
    struct Case {
        std::string hosts;   // "<port>" stands for the server's port
        int least, most;
    };
    const Case cases[] = {{"", 2, 2},
                          {"127.0.0.1 10", 3, 10},
                          {"127.0.0.1:<port> 4\nelsewhere.example 20", 3, 4},
                          {"localhost 10", 2, 2}};
    for (const Case& c : cases) {
        LinkTestServer own;
        ASSERT_TRUE(own.ok());
        std::string hosts = c.hosts;
        if (const size_t at = hosts.find("<port>"); at != std::string::npos)
            hosts.replace(at, 6, std::to_string(own.port()));
        ASSERT_EQ(QXESetStringW(configuration, QXEConfigTextLinkHostConnections, u16(hosts).c_str()), 0) << hosts;
        // Paths of this case alone: a server given an earlier case's port is asked, not the
        // results kept of that case's links.
        std::vector<std::u16string> links;
        for (int i = 0; i < 12; ++i)
            links.push_back(own.url("/slow/200/" + std::to_string(&c - cases) + "-" + std::to_string(i)));
        checkAll(links);
        EXPECT_GE(own.peak(), c.least) << hosts;
        EXPECT_LE(own.peak(), c.most) << hosts;
        for (const auto& l : links)
            EXPECT_EQ(linkStatus(l).category, QXELinkGood) << hosts;
    }
    // A line that is not a host and a number from 1 to the most is refused, and the setting stays.
    for (const char16_t* bad : {u"127.0.0.1 ten", u"127.0.0.1", u"127.0.0.1 0", u"127.0.0.1 65", u"http://a/ 3"})
        EXPECT_EQ(QXESetStringW(configuration, QXEConfigTextLinkHostConnections, bad), QXEFailBadId) << u8(bad);
    EXPECT_EQ(u8(QXEGetStringW(configuration, QXEConfigTextLinkHostConnections)), "localhost 10");
}

// A line of the user's connections that the checker cannot use, read from a configuration's file
// (where nothing refused it), is said once in the link-check job's result, as the options page says
// it; a good one says nothing.
TEST_F(LinkCheck, ABadConnectionsLineOfAConfigurationFileIsSaidOnce)
{
    const struct {
        const char* line;
        std::vector<std::u16string> said;
    } cases[] = {
        {"127.0.0.1 4", {}},
        {"127.0.0.1:18401 65",
         {u"The connections to your own hosts are not used: \"127.0.0.1:18401 65\" is not a host and a number of "
          u"connections from 1 to 64."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        const int64_t wizard = QXEGetNewHandle(QXEKindBatchWizardConfiguration);
        const std::string veo = dir.write("options.veo", "# Validator engine settings 1\ntext." +
                                                             std::to_string(QXEConfigTextLinkHostConnections) + "=" +
                                                             c.line + "\n");
        QXESetStringW(wizard, QXEConfigTextName, u"QXEBatchWizard");
        QXESetStringW(wizard, QXEConfigTextOptionsFile, u16(veo).c_str());
        ASSERT_EQ(QXEHTMLConfiguration(0, wizard, QXEConfigOpLoad), 0);
        ASSERT_GE(handOver(server.url("/good/connections")), 0);
        const int64_t results = startLinkCheck(wizard);
        ASSERT_GE(results, 0);
        std::vector<std::u16string> said;
        for (int64_t i = 1; i <= QXEGetIntegerEZ(results, QXEResultIntMessages); ++i) {
            EXPECT_EQ(QXEGetInteger2EZ(results, QXEMessageType, i), QXETypeWarning);
            said.push_back(u16(QXEGetString2W(results, QXEMessageText, i)));
        }
        EXPECT_EQ(said, c.said);
        QXEFreeHandle(results, QXEFreeOne);
        ASSERT_TRUE(waitForLinkThreads());
        EXPECT_EQ(linkStatus(server.url("/good/connections")).category, QXELinkGood);
        QXEFreeHandle(wizard, QXEFreeOne);
    }
}

// A numeric address is looked up without the machine's name service, which may not know even
// "localhost" (a minimal system without its /etc/hosts entry).
TEST_F(LinkCheck, HostsOfDnsChecksAreLookedUp)
{
    const int64_t host = QXESetString3W(QXEGlobalTextAddHost, u"127.0.0.1");
    ASSERT_GE(host, 0);
    const std::u16string byAddress = u"http://127.0.0.1:9/never-asked";
    const int64_t index = QXESetString3W(QXEGlobalTextAddLink, byAddress.c_str());
    QXESetFlag6(QXELinkFlags, index, QXELinkFlagDnsOnly, 1);
    ASSERT_GE(startLinkCheck(configuration), 0);
    ASSERT_TRUE(waitForLinkThreads());
    for (const auto& key : {std::u16string(u"127.0.0.1"), byAddress}) {
        const LinkStatus s = linkStatus(key);
        EXPECT_EQ(s.category, QXELinkGood) << u8(key.c_str());
        EXPECT_EQ(s.status, u"Host found");
    }
}

TEST_F(LinkCheck, TheConfigurationsProxyIsUsedAndNoOtherUnlessAsked)
{
    // A manual proxy: the test server answers the request for a host that does not exist.
    QXESetInteger(configuration, QXEConfigIntProxyMode, QXEProxyManual);
    QXESetStringW(configuration, QXEConfigTextProxyHost, u"127.0.0.1");
    QXESetStringW(configuration, QXEConfigTextProxyPort, u16(std::to_string(server.port())).c_str());
    checkAll({u"http://through.proxy.invalid/good/p"});
    EXPECT_EQ(linkStatus(u"http://through.proxy.invalid/good/p").category, QXELinkGood);
    EXPECT_EQ(server.count("HEAD http://through.proxy.invalid/good/p"), 1u);

    // Without proxy mode the environment's proxy is not taken either.
    QXESetInteger(configuration, QXEConfigIntProxyMode, 0);
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    checkAll({server.url("/good/direct")});
    unsetenv("http_proxy");
    EXPECT_EQ(linkStatus(server.url("/good/direct")).category, QXELinkGood);
}

TEST_F(LinkCheck, ProgressReachesTheMessageWindowOfTheJob)
{
    KyMessageWindow::Listener window;
    ASSERT_TRUE(window.listen(u"qxe link check test window"));
    for (int i = 0; i < 4; ++i)
        ASSERT_GE(handOver(server.url("/good/w" + std::to_string(i))), 0);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeLinkCheck);
    QXESetStringW(job, QXEJobTextAppendLines, window.path().c_str());
    QXESetStringW(job, QXEJobTextAppendLines, u16(std::to_string(QXELinkProgressMessage)).c_str());
    ASSERT_GE(QXERunJob(0, configuration, job, 1), 0);
    std::vector<std::u16string> messages;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((messages.empty() || messages.back() != u"-LinkCheckMessage 101") && std::chrono::steady_clock::now() < until) {
        std::u16string text;
        if (window.receive(text) == KyMessageWindow::Received::Message)
            messages.push_back(text);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), u"-LinkCheckMessage 101");
    EXPECT_NE(std::find(messages.begin(), messages.end(), u"-LinkCheckMessage 100"), messages.end());
}

TEST_F(LinkCheck, AnAnswerThatIsNotHttpIsABadLinkCheckedOnce)
{
    const std::vector<std::string> answers = {"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n",
                                              std::string("\x8f\x01\x00\xfe\x13garbage\x00\xff\r\n\r\n", 18)};
    for (const std::string& answer : answers) {
        BannerServer banner(answer);
        ASSERT_GT(banner.port, 0);
        const std::u16string address = banner.url("/page.html");
        checkAll({address});
        const LinkStatus s = linkStatus(address);
        EXPECT_EQ(s.category, QXELinkBad) << u8(s.comment.c_str());
        EXPECT_EQ(s.status, u"Not an HTTP answer");
        const std::u16string port = u16(std::to_string(banner.port));
        EXPECT_EQ(contains(s.comment, u"127.0.0.1:" + port + u" answered with something other than HTTP"), "");
        // The outcome stays: the next job does not ask again.
        const int asked = banner.connections.load();
        EXPECT_GE(asked, 1);
        checkAll({address});
        EXPECT_EQ(banner.connections.load(), asked);
        EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinksChecked), QXEGetInteger3EZ(QXEGlobalIntLinksToCheck));
    }
}

TEST_F(LinkCheck, AServerElsewhereThatAsksForAPasswordWasNotRefusedOne)
{
    // /elsewhere/ redirects to another origin, which answers 401: the user name and password stayed
    // behind, so nothing was refused.
    const std::u16string away = server.url("/elsewhere/r");
    const int64_t index = QXESetString3W(QXEGlobalTextAddLink, away.c_str());
    QXESetString7W(QXELinkUser, index, u"ann");
    QXESetString7W(QXELinkPassword, index, u"secret");
    QXESetFlag6(QXELinkFlags, index, QXELinkFlagHeld, 0);
    ASSERT_GE(startLinkCheck(configuration), 0);
    ASSERT_TRUE(waitForLinkThreads());
    const LinkStatus s = linkStatus(away);
    EXPECT_EQ(s.status, u"401 Unauthorized");
    EXPECT_EQ(contains(s.comment, u"The server asks for a user name and password."), "");
    EXPECT_EQ(s.comment.find(u"refused"), std::u16string::npos) << u8(s.comment.c_str());
}

}  // namespace

// The link checker's configuration file names addresses it does not check.
TEST_F(LinkCheck, TheCheckersFileSkipsAddresses)
{
    config.dir.write("LinkChecker.conf", "# mine\nskip=" + u8(server.url("/skipped").c_str()) + "\n");
    checkAll({server.url("/skipped/page"), server.url("/good/a")});
    const LinkStatus skipped = linkStatus(server.url("/skipped/page"));
    EXPECT_EQ(skipped.category, QXELinkNotChecked);
    EXPECT_EQ(skipped.comment,
              u"The link checker's configuration skips addresses beginning with \"" + server.url("/skipped") + u"\".");
    EXPECT_EQ(server.count("HEAD /skipped/page"), 0u);
    EXPECT_EQ(linkStatus(server.url("/good/a")).category, QXELinkGood);
}

