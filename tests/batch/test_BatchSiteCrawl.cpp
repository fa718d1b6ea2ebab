// Whole Batch Wizard runs that crawl a small site through the engine stand-in, by folder and by
// URL: every image a srcset offers is a checked link, a relative base element makes its page's
// links absolute against the page's own address, and the summary lists every page it counts.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "BatchEngineSupport.h"
#include "BatchHttpSupport.h"
#include "QXEBinding.h"
#include "batchwizclass2.h"

using namespace batchtest;

namespace {

// A picture's bytes (its signature is what the checks look at).
const std::string Png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

// A valid page with body in place of its paragraph and head added to its head.
std::string pageWith(const std::string& title, const std::string& body, const std::string& head = {})
{
    std::string page = simplePage(title);
    page.replace(page.find("</head>"), 0, head);
    page.replace(page.find("<p>" + title + "</p>"), title.size() + 7, body);
    return page;
}

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class BatchSiteCrawl : public EngineBatchSandbox {
protected:
    void SetUp() override
    {
        EngineBatchSandbox::SetUp();
        BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
        o.setMessageVerbosity(2);
        o.flags40 |= BatchWizClass::FlagLinkChecking | BatchWizClass::FlagAlwaysLinkReport | BatchWizClass::FlagLinksOK
                     | BatchWizClass::FlagLinksBad | BatchWizClass::FlagLinksWarning
                     | BatchWizClass::FlagLinksNotChecked | BatchWizClass::FlagGrandTotals;
        window.holdJob = true;
        window.configuration = configuration;
    }
    void TearDown() override
    {
        ASSERT_TRUE(waitForRun());
        window.held.reset();
        EngineBatchSandbox::TearDown();
    }
    // The site as files under site/ and as pages of the server; path -> (media type, bytes).
    void serve(const std::map<std::string, std::pair<std::string, std::string>>& files)
    {
        for (const auto& [path, file] : files) {
            const std::string name = temp("site/" + path);
            std::filesystem::create_directories(std::filesystem::path(name).parent_path());
            writeFile(name, file.second);
            site.page("/" + path, SitePage::html(file.second).typed(file.first));
        }
    }
    // Every report file of the run, joined; the files go to a folder of the run's own.
    std::string takeReports(const std::string& run)
    {
        const std::string kept = temp("reports/" + run);
        std::filesystem::create_directories(kept);
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(temp("")))
            if (entry.path().filename().string().rfind("batchreport", 0) == 0) {
                all += readFile(entry.path().string());
                std::filesystem::rename(entry.path(), kept + "/" + entry.path().filename().string());
            }
        return all;
    }
    // A run from the site's first page, following its links; the address the site's paths start at.
    struct Run {
        std::string root;
        std::string report;
    };
    // listed: paths of the server listed as targets of their own after the first page.
    Run crawl(bool byUrl, const std::vector<std::string>& listed = {})
    {
        const std::string first = "index.html";
        window.targets.clear();
        BatchWizTargetClass* start = nullptr;
        Run run;
        if (byUrl) {
            run.root = site.url8("/");
            start = addUrlTarget(window.targets, site.url("/" + first));
        } else {
            run.root = "file://" + temp("site/");
            addFiles(window, {temp("site/" + first)});
            start = window.targets.at(0);
        }
        EXPECT_NE(start, nullptr);
        if (!start) return run;
        start->setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true, BatchWizTargetClass::TargetFlagDefaultLimitTo);
        for (const std::string& path : listed) EXPECT_NE(addUrlTarget(window.targets, site.url(path)), nullptr);
        startRun(window);
        EXPECT_TRUE(waitForRun());
        run.report = takeReports(byUrl ? "url" : "folder");
        if (std::getenv("CRAWL_DUMP"))
            for (const std::string& line : window.allLines()) std::printf("%s\n", line.c_str());
        return run;
    }
    // The verdict class of a link's first row in the report ("" when it has none).
    static std::string verdict(const std::string& report, const std::string& url)
    {
        const size_t at = report.find("<td><a href=\"" + url + "\"");
        if (at == std::string::npos) return {};
        const std::string open = "<span class=\"linkstatus ";
        const size_t span = report.find(open, at);
        return span == std::string::npos ? std::string() : report.substr(span + open.size(), report.find('"', span + open.size()) - span - open.size());
    }
    // The summary's count of documents processed, and the items of its lists of documents.
    static std::pair<int, int> processedAndListed(const std::string& report)
    {
        static const std::regex processed(R"(Total documents processed</td><td class="grandtotaldata2" colspan="3">(\d+) document)");
        std::smatch m;
        EXPECT_TRUE(std::regex_search(report, m, processed)) << report;
        const int count = m.empty() ? -1 : std::stoi(m[1]);
        int listed = 0;
        for (const char* list : {"doclist_errors", "doclist_warnings", "doclist_noerrwarn", "doclist_uncheckedlinks"}) {
            const size_t at = report.find(std::string("<ul id=\"") + list + "\">");
            if (at != std::string::npos) listed += occurrences(report.substr(at, report.find("</ul>", at) - at), "<li>");
        }
        return {count, listed};
    }

    // The summary's lists of documents, joined.
    static std::string documentLists(const std::string& report)
    {
        std::string lists;
        for (const char* list : {"doclist_errors", "doclist_warnings", "doclist_noerrwarn", "doclist_uncheckedlinks"}) {
            const size_t at = report.find(std::string("<ul id=\"") + list + "\">");
            if (at != std::string::npos) lists += report.substr(at, report.find("</ul>", at) - at);
        }
        return lists;
    }

    FakeWindow window;
    TestSite site;
};

// The images of srcset (an img's, a picture source's) are checked as links in both runs: a missing
// one is a bad link of its page, a present one a good link.
TEST_F(BatchSiteCrawl, EveryImageOfASrcsetIsACheckedLink)
{
    serve({{"index.html", {"text/html", pageWith("Index",
               "<p><img src=\"img/ok.png\" srcset=\"img/ok.png 1x, img/missing-2x.png 2x, img/ok-3x.png 3x\" alt=\"s\"></p>\n"
               "<picture><source srcset=\"img/none.webp\" type=\"image/webp\"><img src=\"img/ok.png\" alt=\"p\"></picture>")}},
           {"img/ok.png", {"image/png", Png}},
           {"img/ok-3x.png", {"image/png", Png}}});
    for (bool byUrl : {false, true}) {
        SCOPED_TRACE(byUrl ? "url" : "folder");
        const Run run = crawl(byUrl);
        EXPECT_EQ(verdict(run.report, run.root + "img/missing-2x.png"), "badlinkstatus") << run.report;
        EXPECT_EQ(verdict(run.report, run.root + "img/none.webp"), "badlinkstatus");
        EXPECT_EQ(verdict(run.report, run.root + "img/ok-3x.png"), "oklinkstatus");
        EXPECT_EQ(verdict(run.report, run.root + "img/ok.png"), "oklinkstatus");
    }
}

// A relative base element is relative to its page: the page's links are made absolute against
// both, checked and followed; the summary lists every document it counts as processed.
TEST_F(BatchSiteCrawl, ARelativeBaseMakesLinksAbsoluteAgainstThePageAndTheBase)
{
    serve({{"index.html", {"text/html", pageWith("Index", "<p><a href=\"based.html\">based</a></p>")}},
           {"based.html", {"text/html", pageWith("Based", "<p><a href=\"t.html\">t</a> <a href=\"../index.html\">up</a></p>",
                                                 "<base href=\"sub/\">")}},
           {"sub/t.html", {"text/html", pageWith("T", "<p><a href=\"gone.png\">gone</a></p>")}}});
    for (bool byUrl : {false, true}) {
        SCOPED_TRACE(byUrl ? "url" : "folder");
        const Run run = crawl(byUrl);
        const std::string t = byUrl ? run.root + "sub/t.html" : temp("site/sub/t.html");
        EXPECT_EQ(verdict(run.report, run.root + "sub/t.html"), "oklinkstatus") << run.report;
        EXPECT_EQ(verdict(run.report, run.root + "sub/gone.png"), "badlinkstatus");
        EXPECT_EQ(run.report.find("<td><a href=\"t.html\""), std::string::npos);
        EXPECT_EQ(window.count("Validating: \"" + t + "\""), 1);
        const auto [processed, listed] = processedAndListed(run.report);
        EXPECT_EQ(processed, listed) << run.report;
        EXPECT_EQ(window.count("*** A problem occurred"), 0);
    }
}

// A page reached through redirects (301, 302, 307, 308, a chain of them) is validated once, whether
// the run meets its own address first or a redirect to it: its broken link is reported once.
TEST_F(BatchSiteCrawl, APageReachedThroughRedirectsIsValidatedOnce)
{
    BatchWizClass::of(program->batchOptions)->flags40 &= ~BatchWizClass::FlagLinkChecking;
    const std::string final = site.url8("/p01.html");
    const struct {
        const char* path;
        int status;
        std::string to;
    } redirects[] = {{"/r301", 301, final},  {"/r302", 302, final},          {"/r307", 307, final},
                     {"/r308", 308, final},  {"/chain", 302, site.url8("/r301")}, {"/other", 301, site.url8("/p02.html")},
                     {"/other2", 307, site.url8("/p02.html")}};
    std::string links;
    for (const auto& r : redirects) {
        SitePage page = SitePage::answer(r.status);
        page.location = r.to;
        site.page(r.path, page);
        links += std::string("<a href=\"") + r.path + "\">" + r.path + "</a> ";
    }
    const struct {
        const char* name;
        std::string links;  // of the first page, in this order
    } orders[] = {{"redirects first", links + "<a href=\"p01.html\">p01</a>"},
                  {"page first", "<a href=\"p01.html\">p01</a> " + links}};
    site.page("/p01.html", SitePage::html(pageWith("P01", "<p><b>unclosed</p>")));
    site.page("/p02.html", SitePage::html(simplePage("P02")));
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        site.page("/index.html", SitePage::html(pageWith("Index", "<p>" + order.links + "</p>")));
        window.lines.clear();
        const Run run = crawl(true);
        EXPECT_EQ(window.count("Validating: "), 3) << run.report;
        const auto [processed, listed] = processedAndListed(run.report);
        EXPECT_EQ(processed, 3);
        EXPECT_EQ(listed, 3);
        EXPECT_EQ(window.count("*** A problem occurred"), 0);
        // p02.html is reached only through redirects: the report names it by its own address, once,
        // and no redirecting address as a page.
        const std::string lists = documentLists(run.report);
        EXPECT_EQ(occurrences(lists, ">" + site.url8("/p02.html") + "<"), 1) << lists;
        EXPECT_EQ(occurrences(lists, ">" + final + "<"), 1) << lists;
        for (const auto& r : redirects) EXPECT_EQ(lists.find(site.url8(r.path) + "<"), std::string::npos) << r.path;
    }
}

// A page the run reaches only through a redirect (each kind, and a chain of them) is named in the
// report by the address the redirects end at, once; no redirecting address is named as a page.
TEST_F(BatchSiteCrawl, APageReachedOnlyThroughRedirectsIsNamedByItsOwnAddress)
{
    BatchWizClass::of(program->batchOptions)->flags40 &= ~BatchWizClass::FlagLinkChecking;
    const struct {
        const char* path;
        int status;
        const char* to;  // a path of the site
    } hops[] = {{"/m301", 301, "/t301.html"}, {"/m302", 302, "/t302.html"}, {"/m307", 307, "/t307.html"},
                {"/m308", 308, "/t308.html"}, {"/c1", 301, "/c2"},          {"/c2", 307, "/c3"},
                {"/c3", 302, "/tchain.html"}};
    for (const auto& hop : hops) {
        SitePage page = SitePage::answer(hop.status);
        page.location = site.url8(hop.to);
        site.page(hop.path, page);
    }
    const char* ends[] = {"/t301.html", "/t302.html", "/t307.html", "/t308.html", "/tchain.html"};
    for (const char* end : ends) site.page(end, SitePage::html(simplePage(std::string("T") + (end + 2))));
    site.page("/index.html", SitePage::html(pageWith("Index",
        "<p><a href=\"m301\">1</a> <a href=\"m302\">2</a> <a href=\"m307\">3</a> <a href=\"m308\">4</a> "
        "<a href=\"c1\">5</a></p>")));
    const Run run = crawl(true);
    const std::string lists = documentLists(run.report);
    for (const char* end : ends) EXPECT_EQ(occurrences(lists, ">" + site.url8(end) + "<"), 1) << end << "\n" << lists;
    for (const auto& hop : hops) EXPECT_EQ(lists.find(site.url8(hop.path) + "<"), std::string::npos) << hop.path;
    const auto [processed, listed] = processedAndListed(run.report);
    EXPECT_EQ(processed, 6);
    EXPECT_EQ(listed, 6);
}

// In a URL run the pages a site's robots.txt excludes are not crawled, and the report names each
// with the rule; the options' switch crawls them, without asking for robots.txt. The targets the
// user listed are the user's choice.
TEST_F(BatchSiteCrawl, ACrawlObeysRobotsTxtUnlessTheOptionsIgnoreIt)
{
    BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
    o.flags40 &= ~BatchWizClass::FlagLinkChecking;
    site.page("/robots.txt", SitePage::html("# test\nUser-agent: *\nDisallow: /private/\nAllow: /private/open\n").typed("text/plain"));
    site.page("/index.html", SitePage::html(pageWith("Index",
        "<p><a href=\"private/a.html\">a</a> <a href=\"private/open.html\">open</a> <a href=\"public/b.html\">b</a></p>")));
    site.page("/private/a.html", SitePage::html(simplePage("A")));
    site.page("/private/open.html", SitePage::html(simplePage("Open")));
    site.page("/public/b.html", SitePage::html(simplePage("B")));
    site.page("/private/listed.html", SitePage::html(simplePage("Listed")));
    const std::string excluded = site.url8("/private/a.html");
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignored" : "obeyed");
        if (ignore) o.flags2 |= BatchWizClass::Flag2IgnoreRobotsTxt;
        window.lines.clear();
        const Run run = crawl(true, {"/private/listed.html"});
        EXPECT_EQ(window.count("Validating: \"" + site.url8("/public/b.html") + "\""), 1);
        EXPECT_EQ(window.count("Validating: \"" + site.url8("/private/open.html") + "\""), 1);
        EXPECT_EQ(window.count("Validating: \"" + site.url8("/private/listed.html") + "\""), 1);
        EXPECT_EQ(window.count("Validating: \"" + excluded + "\""), ignore ? 1 : 0);
        const size_t named = run.report.find("<li>" + excluded + ": Excluded by the site");
        if (ignore) {
            EXPECT_EQ(named, std::string::npos);
        } else {
            ASSERT_NE(named, std::string::npos) << run.report;
            EXPECT_NE(run.report.substr(named, 200).find("Disallow: /private/"), std::string::npos);
        }
    }
    EXPECT_EQ(site.count("/private/a.html"), 1);
    EXPECT_EQ(site.count("/robots.txt"), 1);
}

// The link check of a URL run asks for nothing robots.txt excludes, whether the file had come when
// the page's links were found (a followed page) or not (the first page's, held until it comes):
// each such link is listed as not checked, with the rule. The options' switch checks them.
TEST_F(BatchSiteCrawl, TheLinkCheckOfAUrlRunAsksForNothingRobotsTxtExcludes)
{
    BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
    site.page("/robots.txt", SitePage::html("User-agent: *\nDisallow: /private/\n").typed("text/plain"));
    site.page("/index.html", SitePage::html(pageWith("Index",
        "<p><a href=\"private/a.html\">a</a> <a href=\"public/b.html\">b</a></p>")));
    site.page("/public/b.html", SitePage::html(pageWith("B", "<p><a href=\"../private/c.html\">c</a></p>")));
    for (const char* path : {"/private/a.html", "/private/c.html"}) site.page(path, SitePage::html(simplePage("P")));
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignored" : "obeyed");
        if (ignore) o.flags2 |= BatchWizClass::Flag2IgnoreRobotsTxt;
        const int before = site.count("/private/a.html") + site.count("/private/c.html");
        const Run run = crawl(true);
        EXPECT_EQ(verdict(run.report, site.url8("/public/b.html")), "oklinkstatus") << run.report;
        for (const char* path : {"/private/a.html", "/private/c.html"}) {
            SCOPED_TRACE(path);
            const std::string url = site.url8(path);
            if (ignore) {
                EXPECT_EQ(verdict(run.report, url), "oklinkstatus");
                continue;
            }
            EXPECT_EQ(verdict(run.report, url), "notcheckedlinkstatus") << run.report;
            const size_t row = run.report.find("<td><a href=\"" + url + "\"");
            ASSERT_NE(row, std::string::npos);
            const std::string rest = run.report.substr(row, run.report.find("</tr>", row) - row);
            EXPECT_NE(rest.find("Excluded by robots.txt"), std::string::npos) << rest;
            EXPECT_NE(rest.find("Disallow: /private/"), std::string::npos) << rest;
        }
        const int asked = site.count("/private/a.html") + site.count("/private/c.html") - before;
        if (ignore)
            EXPECT_GE(asked, 2);
        else
            EXPECT_EQ(asked, 0);
        EXPECT_EQ(window.count("*** A problem occurred"), 0);
    }
}

// With the SEO group on, the summary of a URL run names the pages that answered an error status,
// each once with its status, and no page that answered well; with the group off it has no such
// section.
TEST_F(BatchSiteCrawl, WithSeoOnTheSummaryNamesThePagesThatAnswerAnErrorStatus)
{
    BatchWizClass::of(program->batchOptions)->flags40 &= ~BatchWizClass::FlagLinkChecking;
    site.page("/index.html", SitePage::html(pageWith("Index",
        "<p><a href=\"gone.html\">gone</a> <a href=\"forbidden.html\">forbidden</a> <a href=\"broken.html\">broken</a> "
        "<a href=\"ok.html\">ok</a></p>")));
    site.page("/forbidden.html", SitePage::answer(403));
    site.page("/broken.html", SitePage::answer(503));
    site.page("/ok.html", SitePage::html(simplePage("OK")));
    const std::string heading = "SEO: Pages That Answer an Error Status";
    for (bool seo : {true, false}) {
        SCOPED_TRACE(seo ? "seo on" : "seo off");
        ASSERT_GE(QXESetFlag(configuration, QXEConfigWordSEO, QXEConfigSEOOn, seo ? 1 : 0), 0);
        const Run run = crawl(true);
        const size_t at = run.report.find(heading);
        if (!seo) {
            EXPECT_EQ(at, std::string::npos);
            continue;
        }
        ASSERT_NE(at, std::string::npos) << run.report;
        EXPECT_EQ(run.report.substr(at + heading.size(), 5), " (3)<");
        const size_t end = run.report.find("</ul>", at);
        const std::string section = run.report.substr(at, end - at);
        EXPECT_EQ(occurrences(section, "<li>" + site.url8("/gone.html") + ": 404"), 1) << section;
        EXPECT_EQ(occurrences(section, "<li>" + site.url8("/forbidden.html") + ": 403"), 1) << section;
        EXPECT_EQ(occurrences(section, "<li>" + site.url8("/broken.html") + ": 503"), 1) << section;
        EXPECT_EQ(section.find("ok.html"), std::string::npos);
        EXPECT_EQ(section.find("index.html"), std::string::npos);
    }
}

// A run stopped while the pages it found wait to be taken up names every one of them as not
// reached: the stop comes as the run is about to take up all six, none taken up yet.
TEST_F(BatchSiteCrawl, AStoppedRunNamesEveryTargetItFoundAsNotReached)
{
    BatchWizClass::of(program->batchOptions)->flags40 &= ~BatchWizClass::FlagLinkChecking;
    std::string links;
    for (int i = 1; i <= 6; ++i)
        links += "<a href=\"found" + std::to_string(i) + ".html\">" + std::to_string(i) + "</a> ";
    site.page("/index.html", SitePage::html(pageWith("Index", "<p>" + links + "</p>")));
    std::atomic<bool> stopped{false};
    const FollowedMoveSeam seam([&](BatchWizardJobClass& job, size_t found) {
        if (found != 6 || stopped.exchange(true)) return;
        job.window.controlWord.fetch_or(KyBatchWizardWindow::ControlStop);
    });
    const Run run = crawl(true);
    ASSERT_TRUE(stopped) << "the run never came to take up the found pages";
    EXPECT_NE(run.report.find("Summary Report (Stopped)"), std::string::npos) << run.report;
    for (int i = 1; i <= 6; ++i) {
        const std::string url = site.url8("/found" + std::to_string(i) + ".html");
        EXPECT_EQ(site.count("/found" + std::to_string(i) + ".html"), 0);
        EXPECT_EQ(occurrences(run.report, "<li>" + url + ": Not reached: "), 1) << url << "\n" << run.report;
    }
    static const std::regex notProcessed(R"(Targets not processed</a></td><td class="grandtotaldata2" colspan="3">(\d+) target)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.report, m, notProcessed)) << run.report;
    EXPECT_EQ(std::stoi(m[1]), 6);
}

// A redirect loop has one name: the link check's "Redirect loop" for the link, and the same for the
// target the run tried to download, with the address the redirects come back to.
TEST_F(BatchSiteCrawl, ARedirectLoopIsOneAsALinkAndAsATarget)
{
    site.page("/loop/a", SitePage::redirect(site.url8("/loop/b")));
    site.page("/loop/b", SitePage::redirect(site.url8("/loop/a")));
    site.page("/index.html", SitePage::html(pageWith("Index", "<p><a href=\"loop/a\">loop</a></p>")));
    const Run run = crawl(true);
    const std::string loop = site.url8("/loop/a");
    EXPECT_EQ(verdict(run.report, loop), "badlinkstatus") << run.report;
    const size_t row = run.report.find("<td><a href=\"" + loop + "\"");
    ASSERT_NE(row, std::string::npos);
    EXPECT_NE(run.report.substr(row, 300).find("Redirect loop"), std::string::npos);
    EXPECT_NE(run.report.find("<li>" + loop + ": Redirect loop: the redirects come back to "), std::string::npos)
        << run.report;
}

// A page whose only faulty link is a warning gets no link table unless every page gets one; the
// summary says so and how to get them. With the option its table lists the link at its line.
TEST_F(BatchSiteCrawl, TheSummarySaysHowToGetTheTableOfAPageWithOnlyWarningLinks)
{
    serve({{"index.html", {"text/html", pageWith("Index", "<p><a href=\"b.html#nosuch\">b</a></p>")}},
           {"b.html", {"text/html", simplePage("B")}}});
    BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
    const std::string note = "with warning links and no bad link get no link table of their own";
    for (bool always : {false, true}) {
        SCOPED_TRACE(always ? "every page's table" : "tables of bad links");
        if (always) o.flags40 |= BatchWizClass::FlagAlwaysLinkReport;
        else o.flags40 &= ~BatchWizClass::FlagAlwaysLinkReport;
        const Run run = crawl(false);
        const std::string link = run.root + "b.html#nosuch";
        EXPECT_EQ(run.report.find(note) != std::string::npos, !always) << run.report;
        const size_t row = run.report.find("<td><a href=\"" + link + "\"");
        EXPECT_EQ(row != std::string::npos, always);
        if (row != std::string::npos) {
            EXPECT_NE(run.report.rfind("<td class=\"linkloc\">8:", row), std::string::npos);
            EXPECT_EQ(verdict(run.report, link), "warninglinkstatus");
        }
    }
}

}  // namespace
