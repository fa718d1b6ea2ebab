// Whole Batch Wizard runs over web pages on 127.0.0.1 through the engine stand-in: every page of a
// small site validated from its download and listed by its address in the report, and the cookie
// hooks deciding what the engine's cookie store sends and keeps.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../engine/LinkTestServer.h"
#include "BatchEngineSupport.h"
#include "BatchHttpClientPool.h"
#include "BatchHttpSupport.h"
#include "BatchReportSupport.h"
#include "batchwizclass2.h"

using namespace batchtest;

namespace {

class BatchHttpSite : public EngineBatchSandbox {
protected:
    void SetUp() override
    {
        EngineBatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);
        window.holdJob = true;
        window.configuration = configuration;
    }
    void TearDown() override
    {
        ASSERT_TRUE(waitForRun());
        window.held.reset();
        EngineBatchSandbox::TearDown();
    }
    // The window's own entry, where the end of a run moves the counts.
    BatchWizTargetClass* listTarget(const std::string& url)
    {
        for (size_t i = 0; i < window.targets.size(); ++i)
            if (BatchWizTargetClass* t = window.targets.at(i); t && u8(t->target) == url) return t;
        return nullptr;
    }
    // Every report file of the run, joined.
    std::string reportText()
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(temp("")))
            if (entry.path().filename().string().rfind("batchreport", 0) == 0) {
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                all += text.str();
            }
        return all;
    }

    FakeWindow window;
    TestSite site;
};

TEST_F(BatchHttpSite, EveryPageOfASmallSiteIsValidatedAndListedByItsAddress)
{
    for (int i = 0; i < 30; ++i) {
        const std::string path = "/site/page" + std::to_string(i) + ".html";
        std::string body = simplePage("Page " + std::to_string(i));
        if (i == 7) body = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>x</title></head>\n<body><p><b>bad</p></body></html>\n";
        site.page(path, SitePage::html(body));
        ASSERT_NE(addUrlTarget(window.targets, site.url(path)), nullptr);
    }
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("30 targets validated, "), 1);
    const std::string report = reportText();
    for (int i = 0; i < 30; ++i) {
        const std::string url = site.url8("/site/page" + std::to_string(i) + ".html");
        EXPECT_EQ(window.count("Validating: \"" + url + "\"..."), 1) << url;
        EXPECT_NE(report.find(url), std::string::npos) << url;
        BatchWizTargetClass* target = listTarget(url);
        ASSERT_NE(target, nullptr) << url;
        if (i == 7) {
            EXPECT_GT(target->errorCount + target->warningCount, 0) << url;
        } else {
            EXPECT_EQ(target->errorCount, 0) << url;
        }
    }
    EXPECT_EQ(window.count("*** A problem occurred"), 0);
}

TEST_F(BatchHttpSite, TheCookieHooksDecideWhatIsSentAndWhatIsKept)
{
    const struct {
        const char* functions;  // the user functions of the run
        bool sent;              // the later request carries the cookie
    } cases[] = {
        {"function onCookieSending() { }\n", true},
        {"function onCookieSending() { $ocs_accept = '0'; }\n", false},
        {"function onCookieReceived() { $ocr_accept = 0; }\n", false},
        {"function onCookieReceived() { $ocr_data = 'c4=changed'; }\n", true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.functions);
        ++round;
        const std::string prefix = "/r" + std::to_string(round);
        const std::string file = temp("cookies" + std::to_string(round) + ".qms");
        writeFile(file, c.functions);
        delete BatchWizClass::batch2;
        BatchWizClass::batch2 = new batchwizclass2();
        BatchWizClass::batch2->setFunctionsFilename(w(file).c_str());
        window.options = BatchWizClass::batch2;
        window.targets.clear();
        // The first page sets the cookie; the second (after it, one request at a time) is asked with it.
        BatchWizClass::of(program->batchOptions)->maxConcurrentHTTPRequests = 1;
        const std::string name = "c" + std::to_string(round) + "=";
        site.page(prefix + "/a.html", SitePage::html(simplePage("a")).cookie(name + "plain"));
        site.page(prefix + "/b.html", SitePage::html(simplePage("b")));
        ASSERT_NE(addUrlTarget(window.targets, site.url(prefix + "/a.html")), nullptr);
        startRun(window);
        ASSERT_TRUE(waitForRun());
        window.targets.clear();
        ASSERT_NE(addUrlTarget(window.targets, site.url(prefix + "/b.html")), nullptr);
        startRun(window);
        ASSERT_TRUE(waitForRun());
        const std::vector<httptest::Request> asked = site.requestsOf(prefix + "/b.html");
        ASSERT_EQ(asked.size(), 1u);
        const QByteArray cookie = asked[0].header("Cookie");
        EXPECT_EQ(cookie.contains(QByteArray::fromStdString(name)), c.sent) << cookie.toStdString();
        if (round == 4) {
            EXPECT_TRUE(cookie.contains("c4=changed")) << cookie.toStdString();
        }
    }
}

// A page past the size kept in memory waits in a file: by URL it is validated as by file, with the
// same messages, and is counted and listed like any other.
TEST_F(BatchHttpSite, APageLargerThanTheMemoryLimitIsValidatedAsItsFileIs)
{
    std::string large = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Large</title>\n"
                        "</head>\n<body>\n<p><b>unclosed</p>\n";
    while (large.size() < BatchHttpRun::MemoryBodyLimit + 200) large += "<!-- filler of a large page -->\n";
    large += "</body>\n</html>\n";
    const std::string file = temp("large.html");
    writeFile(file, large);
    site.page("/large.html", SitePage::html(large));
    ASSERT_NE(addUrlTarget(window.targets, site.url("/large.html")), nullptr);
    addFiles(window, {file});
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("2 targets validated, "), 1);
    EXPECT_EQ(window.count("*** A problem occurred"), 0);
    const BatchWizTargetClass* byUrl = listTarget(site.url8("/large.html"));
    const BatchWizTargetClass* byFile = listTarget(file);
    ASSERT_NE(byUrl, nullptr);
    ASSERT_NE(byFile, nullptr);
    EXPECT_GT(byFile->errorCount, 0);
    EXPECT_EQ(byUrl->errorCount, byFile->errorCount);
    const std::string report = reportText();
    EXPECT_NE(report.find("2 documents in "), std::string::npos);
    EXPECT_EQ(report.find("targetsnotprocessed"), std::string::npos);
}

// Every target ends processed or not processed with its reason: the summary counts and lists the
// downloads that failed, and the run's closing line counts them.
TEST_F(BatchHttpSite, EveryFailedDownloadIsCountedAndListedWithItsReason)
{
    BatchWizClass::of(program->batchOptions)->urlDownloadTimeout = 10;
    site.page("/good.html", SitePage::html(simplePage("Good")));
    site.page("/gone.html", SitePage::answer(410, "gone"));
    site.page("/nowhere.html", SitePage::answer(302, simplePage("Nowhere")));
    const std::string refused = "http://127.0.0.1:1/closed.html";
    const struct {
        std::string url;
        const char* reason;
    } failures[] = {
        {site.url8("/missing.html"), "404 Not Found"},
        {site.url8("/gone.html"), "410 Failed"},
        {site.url8("/nowhere.html"), "302 Found: The server redirects without naming where to."},
        {refused, "Failed to connect to 127.0.0.1 port 1"},  // libcurl's own text
    };
    ASSERT_NE(addUrlTarget(window.targets, site.url("/good.html")), nullptr);
    for (const auto& f : failures) ASSERT_NE(addUrlTarget(window.targets, w(f.url)), nullptr);
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("1 target validated, 4 not processed, "), 1);
    EXPECT_EQ(window.count("Validating: \"" + site.url8("/nowhere.html") + "\""), 0);
    const std::string report = reportText();
    EXPECT_NE(report.find("1 document in "), std::string::npos) << report;
    EXPECT_NE(report.find("<a href=\"#targetsnotprocessed\">Targets not processed</a></td><td "
                          "class=\"grandtotaldata2\" colspan=\"3\">4 targets</td>"),
              std::string::npos)
        << report;
    const size_t list = report.find("Targets that could not be processed (4)");
    ASSERT_NE(list, std::string::npos) << report;
    const std::string listed = report.substr(list, report.find("</ul>", list) - list);
    for (const auto& f : failures)
        EXPECT_NE(listed.find("<li>" + f.url + ": " + f.reason), std::string::npos) << f.url << "\n" << listed;
}

// A picture, a style sheet and a script answered with a page are bad links that say what was
// expected and what came (the check the list's options may turn off); a picture served as one is
// good.
TEST_F(BatchHttpSite, ALinkAnsweredWithAMediaTypeItsUseCannotTakeIsBad)
{
    BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
    o.flags40 |= BatchWizClass::FlagLinkChecking | BatchWizClass::FlagAlwaysLinkReport | BatchWizClass::FlagLinksOK
                 | BatchWizClass::FlagLinksBad | BatchWizClass::FlagLinksWarning;
    std::string index = simplePage("Index");
    index.replace(index.find("</head>"), 0, "<link rel=\"stylesheet\" href=\"style.css\"><script src=\"code.js\"></script>");
    index.replace(index.find("<p>Index</p>"), 12,
                  "<p><img src=\"pic.png\" alt=\"a\"> <img src=\"good.png\" alt=\"b\"></p>");
    site.page("/index.html", SitePage::html(index));
    site.page("/pic.png", SitePage::html(simplePage("Not a picture")));
    site.page("/style.css", SitePage::html(simplePage("Not a style sheet")));
    site.page("/code.js", SitePage::html(simplePage("Not a script")));
    site.page("/good.png", SitePage::html("\x89PNG\r\n\x1a\n").typed("image/png"));
    const struct {
        bool checkOff;  // the list's option "Disable link media type checking"
        long long bad;
    } cases[] = {{false, 3}, {true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checkOff);
        delete BatchWizClass::batch2;
        BatchWizClass::batch2 = new batchwizclass2();
        if (c.checkOff) BatchWizClass::batch2->optionflags = batchwizclass2::NoMediaTypeCheck;
        window.options = BatchWizClass::batch2;
        window.targets.clear();
        ASSERT_NE(addUrlTarget(window.targets, site.url("/index.html")), nullptr);
        startRun(window);
        ASSERT_TRUE(waitForRun());
        const BatchWizTargetClass* page = listTarget(site.url8("/index.html"));
        ASSERT_NE(page, nullptr);
        const std::string report = reportText();
        EXPECT_EQ(page->badLinkCount, c.bad) << report;
        EXPECT_EQ(countOf(report, "<span class=\"linkstatus badlinkstatus\">Check Media Type</span>"), c.checkOff ? 0u : 3u);
        if (c.checkOff) continue;
        for (const char* expected :
             {"Expected an image media type but got &quot;text/html; charset=utf-8&quot; instead",
              "Expected a CSS media type like &quot;text/css&quot; but got &quot;text/html; charset=utf-8&quot; instead "
              "(link was specified as CSS)",
              "Expected a JavaScript media type but got &quot;text/html; charset=utf-8&quot; instead (link was used as a "
              "JavaScript source)"})
            EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
        const size_t good = report.find("<td><a href=\"" + site.url8("/good.png") + "\"");
        ASSERT_NE(good, std::string::npos);
        EXPECT_NE(report.substr(good, report.find("</tr>", good) - good).find("200 OK"), std::string::npos);
    }
}

// A page with a NUL byte (and after it a duplicate id and a stray end tag), binary bytes served as
// a page and an undeclared page in windows-1252 get the same messages by URL as by file: the whole
// download is read as a file is.
TEST_F(BatchHttpSite, AnyPagesBytesGetTheSameMessagesByURLAsByFile)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff\x61", 25);
    for (int i = 0; i < 40; ++i) png += static_cast<char>((i * 37) & 0xff);
    png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    const struct {
        const char* name;
        std::string bytes;
        int errors;  // at least
    } cases[] = {
        {"nul.html",
         std::string("<!DOCTYPE html>\n<html lang=\"en\"><head><title>x</title></head><body>\n<p id=\"a\">one</p>\n") + '\0'
             + "\n<p id=\"a\">two</p>\n</div>\n</body></html>\n",
         3},
        {"picture.html", png, 3},
        // Undeclared windows-1252 bytes: the same verdict on the bytes that are not UTF-8.
        {"latin.html",
         "<!DOCTYPE html>\n<html lang=\"fr\"><head><title>Caf\xe9</title></head><body>\n<p>d\xe9j\xe0 vu</p>\n"
         "<p>na\xefve</p>\n</body></html>\n",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.targets.clear();
        const std::string file = temp(c.name);
        writeFile(file, c.bytes);
        site.page(std::string("/") + c.name, SitePage::html(c.bytes).typed("text/html"));
        ASSERT_NE(addUrlTarget(window.targets, site.url(std::string("/") + c.name)), nullptr);
        addFiles(window, {file});
        startRun(window);
        ASSERT_TRUE(waitForRun());
        const BatchWizTargetClass* byUrl = listTarget(site.url8(std::string("/") + c.name));
        const BatchWizTargetClass* byFile = listTarget(file);
        ASSERT_NE(byUrl, nullptr);
        ASSERT_NE(byFile, nullptr);
        EXPECT_GE(byFile->errorCount, c.errors);
        EXPECT_EQ(byUrl->errorCount, byFile->errorCount);
        EXPECT_EQ(byUrl->warningCount, byFile->warningCount);
        // The same messages in both report sections.
        const std::string report = reportText();
        const auto messagesOf = [&](const std::string& name) {
            const size_t at = report.find(name + "</a></h3>");
            if (at == std::string::npos) return std::string();
            const size_t end = report.find("</h3>", at + name.size() + 9);
            std::string section = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // The messages' texts only.
            std::string texts;
            for (size_t m = section.find("msgdescription\">"); m != std::string::npos;
                 m = section.find("msgdescription\">", m + 1))
                texts += section.substr(m, section.find("</span>", m) - m) + "\n";
            return texts;
        };
        const std::string fileMessages = messagesOf(file);
        EXPECT_FALSE(fileMessages.empty()) << report;
        EXPECT_EQ(messagesOf(site.url8(std::string("/") + c.name)), fileMessages);
    }
}

// A page the run follows is validated only when it is served as a type to follow: the target's
// own list, else the options' default list. A PNG served as ".html" is not followed, with the
// progress line, as soon as its head has come (its body, 20 s late, is not waited for: no time-out
// of the run's 10 s limit); a page served as text/html is.
TEST_F(BatchHttpSite, AFollowedPageServedAsATypeNotToFollowIsNotValidated)
{
    BatchWizClass::of(program->batchOptions)->setMessageVerbosity(3);
    BatchWizClass::of(program->batchOptions)->urlDownloadTimeout = 10;
    const struct {
        const char* prefix;
        const char16_t* types;  // the target's own list; null: the options'
    } cases[] = {{"/own", u"text/html,text/css"}, {"/default", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        window.targets.clear();
        const std::string prefix = c.prefix;
        site.page(prefix + "/index.html",
                  SitePage::html(simplePage("Index").replace(simplePage("Index").find("</p>"), 4,
                                                              "</p><p><a href=\"pic.html\">pic</a> <a href=\"ok.html\">ok</a></p>")));
        site.page(prefix + "/pic.html", SitePage::html("\x89PNG\r\n\x1a\nnot a page").typed("image/png").slow(20000));
        site.page(prefix + "/ok.html", SitePage::html(simplePage("OK")));
        BatchWizTargetClass* start = addUrlTarget(window.targets, site.url(prefix + "/index.html"));
        ASSERT_NE(start, nullptr);
        start->setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true, BatchWizTargetClass::TargetFlagDefaultLimitTo);
        start->flMimeTypes = c.types ? BatchWizTargetClass::mflmimetypes.getOrAdd(c.types) : nullptr;
        startRun(window);
        ASSERT_TRUE(waitForRun());
        const std::string pic = site.url8(prefix + "/pic.html");
        EXPECT_EQ(window.count("Cannot follow Internet media type (MIME type) \"image/png\" so aborting request for \""
                               + pic + "\"."),
                  1);
        EXPECT_EQ(window.count("Validating: \"" + pic + "\""), 0);
        EXPECT_EQ(window.count("A timeout occurred"), 0);
        EXPECT_EQ(window.count("Validating: \"" + site.url8(prefix + "/ok.html") + "\""), 1);
        EXPECT_EQ(window.count("*** A problem occurred"), 0);
        EXPECT_EQ(reportText().find(pic + "</a></h3>"), std::string::npos);
    }
}

// A style sheet a followed page uses is downloaded and checked with the page, though the list of
// extensions to follow lacks css and its media type is no page's.
TEST_F(BatchHttpSite, AFollowedPagesStyleSheetIsCheckedWhateverTheExtensionsToFollow)
{
    BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
    o.followLinksExtensions.setString(u"htm,html");
    std::string index = simplePage("Index");
    index.replace(index.find("</head>"), 0, "<link rel=\"stylesheet\" href=\"site.css\">");
    index.replace(index.find("<p>Index</p>"), 12, "<p><a href=\"notes.txt\">notes</a></p>");
    site.page("/index.html", SitePage::html(index));
    site.page("/site.css", SitePage::html("p { color: navy }\n").typed("text/css"));
    site.page("/notes.txt", SitePage::html("notes\n").typed("text/plain"));
    BatchWizTargetClass* first = addUrlTarget(window.targets, site.url("/index.html"));
    ASSERT_NE(first, nullptr);
    first->setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true, BatchWizTargetClass::TargetFlagDefaultLimitTo);
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("Validating: \"" + site.url8("/site.css") + "\""), 1);
    EXPECT_EQ(site.count("/notes.txt"), 0) << "a link of another kind still goes by the list";
    EXPECT_EQ(window.count("*** A problem occurred"), 0);
}

// One link, one verdict: the link checker judges every link of a page alike whether the page was
// read from a file or downloaded, and whether or not the run downloaded the linked page itself
// (with its longer URL time limit); the verdicts are the checker's own.
TEST_F(BatchHttpSite, ALinkGetsTheCheckersVerdictInAFolderRunAndInAURLRun)
{
    enginetest::LinkTestServer faults{0, "../engine/link_server.py"};
    ASSERT_TRUE(faults.ok());
    QXESetInteger(configuration, QXEConfigIntFastResponseMs, 300);
    QXESetInteger(configuration, QXEConfigIntSlowResponseMs, 1500);
    BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
    o.flags40 |= BatchWizClass::FlagLinkChecking | BatchWizClass::FlagAlwaysLinkReport | BatchWizClass::FlagLinksOK
                 | BatchWizClass::FlagLinksBad | BatchWizClass::FlagLinksWarning;
    const struct {
        std::string path;
        bool runTarget;        // the URL run downloads it as a target of its own
        const char* cls;       // the status's class in the link table
        const char* status;    // the status text (its start)
        const char* comment;   // in the row, or empty
    } links[] = {
        {"/good/1", true, "oklinkstatus", "200 OK", ""},
        {"/missing/1", true, "badlinkstatus", "404 Not Found", ""},
        {"/slow/4000/1", true, "badlinkstatus", "Timed out", "That is the link checker's time limit"},
        {"/slow/4000/2", false, "badlinkstatus", "Timed out", "That is the link checker's time limit"},
        {"/slow/700/1", true, "warninglinkstatus", "200 OK", "Slow answer: "},
        {"/nowhere/1", true, "badlinkstatus", "302 Found", "The server redirects without naming where to."},
        {"/loop/1", false, "badlinkstatus", "Redirect loop", ""},
    };
    // A link no page may name as a live link (its port is out of range): bad, and written as text.
    const std::string unlinkable = "http://127.0.0.1:99999/x";
    std::string list = "<ul>\n";
    for (const auto& l : links) list += "<li><a href=\"" + u8(faults.url(l.path)) + "\">" + l.path + "</a></li>\n";
    list += "<li><a href=\"" + unlinkable + "\">out of range</a></li>\n</ul>";
    std::string index = simplePage("Index");
    index.replace(index.find("<p>Index</p>"), 12, list);
    site.page("/index.html", SitePage::html(index));
    writeFile(temp("index.html"), index);
    // Each link's row in the link table of the run's report.
    const auto rows = [&] {
        const std::string report = reportText();
        std::map<std::string, std::string> out;
        for (const auto& l : links) {
            const std::string url = u8(faults.url(l.path));
            const size_t at = report.find("<td><a href=\"" + url + "\"");
            out[l.path] = at == std::string::npos ? std::string() : report.substr(at, report.find("</tr>", at) - at);
        }
        return out;
    };
    const auto verdict = [](const std::string& row) {
        const size_t at = row.find("<span class=\"linkstatus ");
        return at == std::string::npos ? std::string() : row.substr(at, row.find("</span>", at) - at);
    };

    addFiles(window, {temp("index.html")});
    startRun(window);
    ASSERT_TRUE(waitForRun());
    const std::map<std::string, std::string> byFile = rows();
    const std::string fileReport = reportText();
    EXPECT_EQ(fileReport.find("href=\"" + unlinkable), std::string::npos)
        << fileReport.substr(fileReport.find("href=\"" + unlinkable) - std::min<size_t>(fileReport.find("href=\"" + unlinkable), 300), 600);
    EXPECT_NE(fileReport.find("<td>" + unlinkable + "</td><td><span class=\"linkstatus badlinkstatus\">"),
              std::string::npos)
        << fileReport;
    for (const auto& entry : std::filesystem::directory_iterator(temp("")))
        if (entry.path().filename().string().rfind("batchreport", 0) == 0) std::filesystem::remove(entry.path());

    window.targets.clear();
    ASSERT_NE(addUrlTarget(window.targets, site.url("/index.html")), nullptr);
    for (const auto& l : links) {
        if (l.runTarget) {
            ASSERT_NE(addUrlTarget(window.targets, faults.url(l.path)), nullptr);
        }
    }
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("Validating: \"" + u8(faults.url("/nowhere/1")) + "\""), 0);
    EXPECT_EQ(window.count("Validating: \"" + u8(faults.url("/slow/4000/1")) + "\""), 1);
    const std::map<std::string, std::string> byUrl = rows();

    for (const auto& l : links) {
        SCOPED_TRACE(l.path);
        const std::string file = byFile.at(l.path), url = byUrl.at(l.path);
        ASSERT_FALSE(file.empty());
        ASSERT_FALSE(url.empty());
        EXPECT_EQ(verdict(url), verdict(file)) << url << "\n" << file;
        EXPECT_EQ(verdict(file).rfind(std::string("<span class=\"linkstatus ") + l.cls + "\">" + l.status, 0), 0u) << file;
        EXPECT_NE(file.find(l.comment), std::string::npos) << file;
        EXPECT_NE(url.find(l.comment), std::string::npos) << url;
        EXPECT_EQ(url.find("The answer of this run's download"), std::string::npos) << url;
    }
}

}  // namespace
