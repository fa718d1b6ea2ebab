// Whole Batch Wizard runs over web pages on 127.0.0.1 through the engine stand-in: every page of a
// small site validated from its download and listed by its address in the report, the cookie
// hooks deciding what the engine's cookie store sends and keeps, a site with a link of every fault
// judged alike by the editor, a folder run and a URL run with counts that add up and valid report
// pages, and a stop during a download's wait for its retry.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <sys/wait.h>

#include "../engine/LinkTestServer.h"
#include "BatchEngineSupport.h"
#include "BatchHttpClientPool.h"
#include "BatchHttpSupport.h"
#include "BatchReportSupport.h"
#include "EditorLinkStore.h"
#include "NuCheckerJar.h"
#include "QXEBinding.h"
#include "batchwizclass2.h"
#include "fileinfoclass.h"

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

    // Every report page under the folder: no error from the engine's own check, and no error or
    // warning from the Nu checker when it is installed (one start of it for all the pages).
    void expectValidPages(const std::string& folder)
    {
        std::vector<std::string> pages;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".html" && entry.path().filename().string().rfind("batchreport", 0) == 0)
                pages.push_back(entry.path().string());
        ASSERT_FALSE(pages.empty());
        for (const std::string& page : pages) {
            const int64_t results = enginetest::validateFile(configuration, page);
            ASSERT_GE(results, 0) << page;
            for (const enginetest::Msg& m : enginetest::readMessages(results))
                EXPECT_NE(m.type, QXETypeError) << page << ": " << m;
            QXEFreeHandle(results, QXEFreeOne);
        }
        const std::string jar = nuCheckerJar();
        if (jar.empty()) return;
        // Its warnings count too.
        std::string command = "java -jar '" + jar + "' --Werror";
        for (const std::string& page : pages) command += " '" + page + "'";
        const std::string log = temp("vnu.log");
        const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(log);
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

// The planted site: a page with a link of every fault the link checker tells apart, served by the
// engine tests' link server, and the same page read as a file and downloaded by a URL run.
class PlantedSite : public BatchHttpSite {
protected:
    struct Fault {
        std::string path;      // on the link server, fragment included
        bool styleSheet;       // linked as the page's style sheet (else an a element)
        bool runTarget;        // the URL run downloads it as a target of its own
        const char* cls;       // the verdict's class in the link table
        const char* status;    // the status text (its start)
        const char* comment;   // in the row, or empty
    };
    static constexpr const char* Unlinkable = "http://127.0.0.1:99999/x";
    static constexpr const char* Mail = "mailto:someone@example.org";
    // Each fault once; a 4 s answer is past the checker's limit, a 0.7 s one past its slow mark.
    const std::vector<Fault> faults = {
        {"/good/1", false, true, "oklinkstatus", "200 OK", ""},
        {"/missing/1", false, true, "badlinkstatus", "404 Not Found", ""},
        {"/slow/700/1", false, true, "warninglinkstatus", "200 OK", "Slow answer: "},
        {"/slow/4000/1", false, true, "badlinkstatus", "Timed out", "That is the link checker's time limit"},
        {"/slow/4000/2", false, false, "badlinkstatus", "Timed out", "That is the link checker's time limit"},
        {"/nowhere/1", false, true, "badlinkstatus", "302 Found", "The server redirects without naming where to."},
        {"/loop/1", false, false, "badlinkstatus", "Redirect loop", ""},
        {"/auth/1", false, true, "badlinkstatus", "401 Unauthorized", ""},
        {"/status/410/1", false, true, "badlinkstatus", "410 Gone", ""},
        {"/status/503/1", false, true, "badlinkstatus", "503 Service Unavailable", ""},
        {"/reset/1", false, true, "badlinkstatus", "Check failed", ""},
        {"/type/1", true, false, "badlinkstatus", "Check Media Type", "Expected a CSS media type"},
        {"/anchors/1#nothere", false, false, "warninglinkstatus", "Fragment not found", "no element with the id (or name) \"nothere\""},
    };

    void SetUp() override
    {
        BatchHttpSite::SetUp();
        ASSERT_TRUE(server.ok());
        QXESetInteger(configuration, QXEConfigIntFastResponseMs, 300);
        QXESetInteger(configuration, QXEConfigIntSlowResponseMs, 1500);
        BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
        o.flags40 |= BatchWizClass::FlagLinkChecking | BatchWizClass::FlagAlwaysLinkReport | BatchWizClass::FlagLinksOK
                     | BatchWizClass::FlagLinksBad | BatchWizClass::FlagLinksWarning
                     | BatchWizClass::FlagLinksNotChecked | BatchWizClass::FlagGrandTotals;
        std::string head, list = "<ul>\n";
        for (const Fault& f : faults) {
            if (f.styleSheet)
                head += "<link rel=\"stylesheet\" href=\"" + url(f) + "\">";
            else
                list += "<li><a href=\"" + url(f) + "\">" + f.path + "</a></li>\n";
        }
        // A link no page may name as a live link (its port is out of range), and one never checked.
        list += std::string("<li><a href=\"") + Unlinkable + "\">out of range</a></li>\n";
        list += std::string("<li><a href=\"") + Mail + "\">mail</a></li>\n</ul>";
        std::string index = simplePage("Index");
        index.replace(index.find("</head>"), 0, head);
        index.replace(index.find("<p>Index</p>"), 12, list);
        site.page("/index.html", SitePage::html(index));
        writeFile(temp("index.html"), index);
    }
    std::string url(const Fault& f) const { return u8(server.url(f.path)); }
    // Every report file of the run by name; the files move to a folder of the run's own.
    std::map<std::string, std::string> takeReports(const std::string& run)
    {
        const std::string kept = temp("pages/" + run);
        std::filesystem::create_directories(kept);
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(temp("")))
            if (entry.path().filename().string().rfind("batchreport", 0) == 0) {
                out[entry.path().filename().string()] = readFile(entry.path().string());
                std::filesystem::rename(entry.path(), kept + "/" + entry.path().filename().string());
            }
        return out;
    }
    std::map<std::string, std::string> folderRun()
    {
        window.targets.clear();
        addFiles(window, {temp("index.html")});
        startRun(window);
        EXPECT_TRUE(waitForRun());
        return takeReports("folder");
    }
    // The page downloaded, and beside it the linked pages the run downloads as targets of their own.
    std::map<std::string, std::string> urlRun()
    {
        window.targets.clear();
        EXPECT_NE(addUrlTarget(window.targets, site.url("/index.html")), nullptr);
        for (const Fault& f : faults) {
            if (f.runTarget) {
                EXPECT_NE(addUrlTarget(window.targets, server.url(f.path)), nullptr);
            }
        }
        startRun(window);
        EXPECT_TRUE(waitForRun());
        return takeReports("url");
    }
    static std::string joined(const std::map<std::string, std::string>& reports)
    {
        std::string all;
        for (const auto& [name, text] : reports) all += text;
        return all;
    }
    // A link's row of the link table ("" when missing).
    std::string row(const std::string& report, const Fault& f) const
    {
        const size_t at = report.find("<td><a href=\"" + url(f) + "\"");
        return at == std::string::npos ? std::string() : report.substr(at, report.find("</tr>", at) - at);
    }
    // The verdict of a row: its class and status text.
    static std::string verdict(const std::string& row)
    {
        const std::string open = "<span class=\"linkstatus ";
        const size_t at = row.find(open);
        return at == std::string::npos ? std::string() : row.substr(at + open.size(), row.find("</span>", at) - at - open.size());
    }

    enginetest::LinkTestServer server{0, "../engine/link_server.py"};
};

// Text as the report writes it in an element.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Each run of digits as one mark: the times of slow answers differ from check to check.
std::string numbersMarked(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c < '0' || c > '9')
            out += c;
        else if (out.empty() || out.back() != '#')
            out += '#';
    }
    return out;
}

// The editor's link check of a page, as its Links tab runs it: the page validated, its list of
// links built from the result and handed to the checker, the engine's link-check job started
// (without waiting) and its answers read back once its threads have ended. Verdicts as the link
// table writes them ("class\">status"), with the comment.
std::map<std::string, std::pair<std::string, std::string>> editorVerdicts(int64_t configuration, const std::string& page)
{
    const int64_t results = enginetest::validateFile(configuration, page);
    EXPECT_GE(results, 0);
    EditorLinkList* list = nullptr;
    EditorLinkStoreSupport* support = nullptr;
    uint64_t count = 0;
    EXPECT_EQ(fileinfoclass::createLinkArray(results, &list, nullptr, support, nullptr, &count, w(page).c_str()),
              fileinfoclass::LinksBuilt);
    fileinfoclass::loadLinkArrayIntoValidator(list, nullptr);
    EXPECT_GE(fileinfoclass::go_LinkCheck(fileinfoclass::GoLinkCheckNoWait), 0);
    EXPECT_TRUE(waitFor([] { return QXEGetInteger3EZ(QXEGlobalIntLinkThreads) == 0; }, 60000));
    fileinfoclass::updateLinkArrayFromDLL(list, nullptr, false);
    std::map<std::string, std::pair<std::string, std::string>> out;
    for (size_t i = 0; list && i < list->size(); ++i) {
        const EditorLinkStore_Main* link = list->at(i)->link;
        const char* cls = link->category == EditorLinkStore_Main::CategoryGood      ? "oklinkstatus"
                          : link->category == EditorLinkStore_Main::CategoryBad     ? "badlinkstatus"
                          : link->category == EditorLinkStore_Main::CategoryWarning ? "warninglinkstatus"
                                                                                      : "notcheckedlinkstatus";
        out[u8(link->absoluteLink.c_str())] = {
            std::string(cls) + "\">" + (link->statusString ? u8(link->statusString->c_str()) : std::string()),
            link->checkComment ? u8(link->checkComment->c_str()) : std::string()};
    }
    delete list;
    delete support;
    QXEFreeHandle(results, QXEFreeOne);
    return out;
}

// One link, one verdict: every fault of the planted site gets the same verdict from the editor's
// link check, in a folder run and in a URL run that downloaded the linked page itself (with its
// longer URL time limit); the verdicts are the checker's own.
TEST_F(PlantedSite, EveryLinkGetsTheSameVerdictFromTheEditorAFolderRunAndAURLRun)
{
    program->runtime.configurationHandle = configuration;
    const auto editor = editorVerdicts(configuration, temp("index.html"));
    const std::string byFile = joined(folderRun());
    EXPECT_EQ(byFile.find(std::string("href=\"") + Unlinkable), std::string::npos);
    EXPECT_NE(byFile.find(std::string("<td>") + Unlinkable + "</td><td><span class=\"linkstatus badlinkstatus\">"),
              std::string::npos)
        << byFile;
    const std::string byUrl = joined(urlRun());
    EXPECT_EQ(window.count("Validating: \"" + u8(server.url("/nowhere/1")) + "\""), 0);
    EXPECT_EQ(window.count("Validating: \"" + u8(server.url("/slow/4000/1")) + "\""), 1);

    for (const Fault& f : faults) {
        SCOPED_TRACE(f.path);
        const std::string file = row(byFile, f), url = row(byUrl, f);
        ASSERT_FALSE(file.empty()) << byFile;
        ASSERT_FALSE(url.empty()) << byUrl;
        ASSERT_EQ(editor.count(this->url(f)), 1u);
        const auto& [edited, comment] = editor.at(this->url(f));
        EXPECT_EQ(verdict(file), edited) << file;
        EXPECT_EQ(verdict(url), edited) << url;
        EXPECT_EQ(edited.rfind(std::string(f.cls) + "\">" + f.status, 0), 0u) << edited;
        for (const std::string& r : {file, url}) {
            EXPECT_NE(r.find(f.comment), std::string::npos) << r;
            EXPECT_NE(numbersMarked(r).find(numbersMarked(escaped(comment))), std::string::npos) << r;
            EXPECT_EQ(r.find("The answer of this run's download"), std::string::npos) << r;
        }
    }
}

// Every count of the planted site's reports adds up, in a folder run and in a URL run: each page's
// links extracted are its bad, warning, good, not checked and excluded ones, each listed once; the
// grand totals are the pages' own; every target is processed or named as not processed. Every report
// page, and those of a run of addresses no connection can have, is valid.
TEST_F(PlantedSite, EveryCountOfTheReportsAddsUpAndEveryReportPageIsValid)
{
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const auto expected = [&](const char* cls) {
        int n = 0;
        for (const Fault& f : faults) n += std::string(f.cls) == cls;
        return n;
    };
    const std::regex summary(R"((\d+) links? extracted; (\d+) bad, (\d+) warning, (-?\d+) good, (-?\d+) not checked, )"
                             R"((-?\d+) excluded, (\d+) in this link report)");
    const std::regex processed(R"(Total documents processed</td><td class="grandtotaldata2" colspan="3">(\d+) document)");
    const std::regex notProcessed(R"(Targets not processed</a></td><td class="grandtotaldata2" colspan="3">(\d+) target)");
    const std::regex badLinks(R"(Bad links</a></td><td class="grandtotaldata1">(\d+)</td><td class="grandtotaldata1">[^<]*</td>)"
                              R"(<td class="grandtotaldata1">(\d+)</td>)");
    int runTargets = 1;
    for (const Fault& f : faults) runTargets += f.runTarget;
    const struct {
        const char* run;
        std::function<std::map<std::string, std::string>()> go;
        int targets;
    } runs[] = {{"folder", [this] { return folderRun(); }, 1}, {"url", [this] { return urlRun(); }, runTargets}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.run);
        const std::map<std::string, std::string> reports = r.go();
        const std::string all = joined(reports);
        // Each link table: its own rows and its summary line.
        int pages = 0, pagesWithBad = 0, bad = 0;
        std::string index;
        for (size_t at = all.find("<table class=\"linkcheck\">"); at != std::string::npos;
             at = all.find("<table class=\"linkcheck\">", at + 1)) {
            const std::string table = all.substr(at, all.find("</table>", at) - at);
            std::smatch m;
            ASSERT_TRUE(std::regex_search(table, m, summary)) << table;
            const int extracted = std::stoi(m[1]), b = std::stoi(m[2]), warn = std::stoi(m[3]), good = std::stoi(m[4]),
                      unchecked = std::stoi(m[5]), excluded = std::stoi(m[6]), listed = std::stoi(m[7]);
            EXPECT_EQ(extracted, b + warn + good + unchecked + excluded) << m[0];
            EXPECT_EQ(listed, extracted) << m[0];
            EXPECT_EQ(count(table, "\"linkstatus badlinkstatus\""), b) << table;
            EXPECT_EQ(count(table, "\"linkstatus warninglinkstatus\""), warn) << table;
            EXPECT_EQ(count(table, "\"linkstatus oklinkstatus\""), good) << table;
            EXPECT_EQ(count(table, "\"linkstatus notcheckedlinkstatus\""), unchecked + excluded) << table;
            ++pages;
            pagesWithBad += b > 0;
            bad += b;
            if (table.find(Mail) != std::string::npos) index = m[0];
        }
        // The planted page: every fault, the link out of range (bad) and the mail link (excluded).
        EXPECT_EQ(index, std::to_string(faults.size() + 2) + " links extracted; " +
                             std::to_string(expected("badlinkstatus") + 1) + " bad, " +
                             std::to_string(expected("warninglinkstatus")) + " warning, " +
                             std::to_string(expected("oklinkstatus")) + " good, 0 not checked, 1 excluded, " +
                             std::to_string(faults.size() + 2) + " in this link report");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(all, m, processed)) << all;
        EXPECT_EQ(std::stoi(m[1]), pages);
        const int failed = std::regex_search(all, m, notProcessed) ? std::stoi(m[1]) : 0;
        EXPECT_EQ(pages + failed, r.targets);
        ASSERT_TRUE(std::regex_search(all, m, badLinks)) << all;
        EXPECT_EQ(std::stoi(m[1]), pagesWithBad);
        EXPECT_EQ(std::stoi(m[2]), bad);
    }

    // A run of addresses no connection can have: each named as not processed, as text, with why.
    window.targets.clear();
    for (const char* address : {Unlinkable, "http://exa mple.org/", "http://[::1/"})
        BatchWizardJobClass::addTarget(nullptr, &window.targets, w(address).c_str(), 0x20 | BatchWizardJobClass::AddNoWindow);
    startRun(window);
    ASSERT_TRUE(waitForRun());
    const std::string invalid = joined(takeReports("invalid"));
    EXPECT_EQ(invalid.find(std::string("href=\"") + Unlinkable), std::string::npos) << invalid;
    // Never asked of another port (the scheme's own) of the host.
    EXPECT_NE(invalid.find(std::string("<li>") + Unlinkable + ": Not an http or https address: " + Unlinkable + "</li>"),
              std::string::npos)
        << invalid;
    expectValidPages(temp("pages"));
}

// A download waiting for its retry when Stop is pressed is not asked again: the report counts it
// and names it among the targets the run did not process, and its pages are valid.
TEST_F(BatchHttpSite, ATargetWaitingForItsRetryAtTheStopIsCountedAndNamedAndNotAskedAgain)
{
    site.page("/good.html", SitePage::html(simplePage("Good")));
    site.page("/busy.html", SitePage::answer(500, "busy").then([](int) { return SitePage::html(simplePage("Busy")); }));
    const std::string busy = site.url8("/busy.html");
    ASSERT_NE(addUrlTarget(window.targets, site.url("/good.html")), nullptr);
    ASSERT_NE(addUrlTarget(window.targets, site.url("/busy.html")), nullptr);
    // Stop comes in a step of the wait before the second try (the first answered, the second not asked).
    std::atomic<bool> stopped{false};
    clock.onSleep = [&](unsigned int) {
        const std::shared_ptr<BatchWizardJobClass> job = window.job();
        if (!job || stopped || site.count("/busy.html") != 1) return;
        for (size_t i = 0; i < job->targets.size(); ++i) {
            const BatchWizTargetClass* t = job->targets.at(i);
            if (t && u8(t->target) == busy && t->tryCount == 1) {
                stopped = true;
                window.controlWord.fetch_or(KyBatchWizardWindow::ControlStop);
            }
        }
    };
    startRun(window);
    ASSERT_TRUE(waitForRun());
    clock.onSleep = nullptr;
    ASSERT_TRUE(stopped) << "the run never waited for the retry";
    EXPECT_EQ(site.count("/busy.html"), 1);
    const std::string report = reportText();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(Total documents processed</td><td class="grandtotaldata2" colspan="3">(\d+) document)")))
        << report;
    const int processed = std::stoi(m[1]);
    ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(Targets not processed</a></td><td class="grandtotaldata2" colspan="3">(\d+) target)")))
        << report;
    EXPECT_EQ(processed + std::stoi(m[1]), 2);
    const size_t list = report.find("Targets that could not be processed (" + std::string(m[1]) + ")");
    ASSERT_NE(list, std::string::npos) << report;
    const std::string listed = report.substr(list, report.find("</ul>", list) - list);
    EXPECT_NE(listed.find("<li>" + busy + ": The run was stopped before this target was processed.</li>"), std::string::npos)
        << report;
    expectValidPages(temp(""));
}


}  // namespace
