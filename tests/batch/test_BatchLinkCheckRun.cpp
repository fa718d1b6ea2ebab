// A run with link checking and following links over a site of 40 pages on disk, through the real
// engine: the first page's links bring in the others, the link checker (here one that checks the
// files' existence and knows three moved pages) finds 10 broken links on every page and 3 moved
// ones, and the report holds each page's link table, the master link report and the links between
// its pages, every page clean under tidy.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>

#include <sys/wait.h>

#include "BatchEngineSupport.h"
#include "BatchLinkChecker.h"
#include "BatchLinkList.h"
#include "KyPath.h"

using namespace batchtest;
namespace fs = std::filesystem;

namespace {

// The expected numbers below are built from these three counts: a page has 40 + 10 = 50 links, or
// 51 on the first three pages, and the whole site names 40 + 10 + 3 = 53 different links. The
// literal totals in the expected report texts (400, 39, 50, 51) must be changed along with them.
constexpr int Pages = 40;
constexpr int Broken = 10;
constexpr int Moved = 3;

// Checks file links by their files; "moved-" pages answer as redirects.
class FileLinkChecker : public KyBatchLinkChecker {
public:
    // Only records that the link was given to the checker; the verdict comes later in read(). The
    // set holds a link once however many pages name it, so its size is the number of different
    // links.
    void hand(BatchLinkRecord& link) override
    {
        std::lock_guard lock(mutex);
        handed.insert(u8(link.link));
    }
    void start(int64_t) override { ++starts; }
    // The checker has no threads and no queue of its own: read() works out each answer on the
    // spot, so there is never anything left to wait for and these counts stay at zero.
    int32_t activeThreads() override { return 0; }
    int32_t linksToCheck() override { return 0; }
    int32_t linksChecked() override { return 0; }
    void stop() override {}
    void read(BatchLinkRecord& link) override
    {
        // hand() and read() share the set, so both take the lock and may be called from different
        // threads.
        std::lock_guard lock(mutex);
        // A link that was never handed over keeps the status it came with, so a run that skipped
        // hand() would not get its good and bad counts.
        if (!handed.count(u8(link.link))) return;
        // This must come before the look on disk: SetUp() writes the moved files, so the existence
        // test alone would call them good.
        if (u8(link.link).find("moved-") != std::string::npos) {
            link.statusType = BatchLinkRecord::StatusWarning;
            link.statusText.setString(u"301 Moved Permanently");
        } else if (link.hasLocalPath() && KyPath::fileExists(link.localPath.c_str())) {
            link.statusType = BatchLinkRecord::StatusOK;
            link.statusText.setString(u"OK");
        } else {
            // Reached both by a link without a local path and by one whose file does not exist.
            link.statusType = BatchLinkRecord::StatusBad;
            link.statusText.setString(u"File not found");
        }
    }
    std::mutex mutex;
    std::set<std::string> handed;
    int starts = 0;
};

// The number is padded to two digits, so page 1 is "p01.html". For the pages used here the name
// has 8 characters, which fits the buffer with its ending zero.
std::string pageName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.html", i);
    return name;
}

class BatchLinkCheckRun : public EngineBatchSandbox {
protected:
    // Writes the site and sets the options shared by the tests below. The base class goes first,
    // since the temporary folder and the program's options are used right after it.
    void SetUp() override
    {
        EngineBatchSandbox::SetUp();
        KySetBatchLinkChecker(&checker);
        site = temp("site");
        fs::create_directories(site);
        for (int i = 1; i <= Pages; ++i) {
            std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Page " +
                               std::to_string(i) + "</title></head><body>\n<nav>";
            // Each page links to all 40, itself included, so adding the first page alone is enough
            // to reach the other 39, and no later page brings in anything new.
            for (int j = 1; j <= Pages; ++j) html += "<a href=\"" + pageName(j) + "\">" + std::to_string(j) + "</a> ";
            html += "</nav>\n<p>";
            // The same ten names are used on every page and the "gone" folder is never made, so
            // they give 400 bad links in all but only ten different ones.
            for (int k = 0; k < Broken; ++k)
                html += "<a href=\"../gone/missing-" + std::to_string(k) + ".html\">gone</a> ";
            // Pages 1 to 3 get one moved link each, to a file of their own, so no two pages share
            // a warning.
            if (i <= Moved) html += "<a href=\"../moved/moved-" + std::to_string(i) + ".html\">moved</a>";
            html += "</p>\n</body></html>\n";
            writeFile(site + "/" + pageName(i), html);
        }
        // Links out of the site are checked, not followed.
        fs::create_directories(temp("moved"));
        // The files exist so that a warning can come only from the checker's name test. Were they
        // followed as pages, the run would validate 43 targets and not 40.
        for (int i = 1; i <= Moved; ++i) writeFile(temp("moved/moved-") + std::to_string(i) + ".html", "<p>x</p>");
        BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
        o.tool = BatchWizClass::ToolValidate;
        // The tests that want one report file clear FlagMultiplePages again; the master link
        // report set below stays on for them.
        o.flags40 |= BatchWizClass::FlagLinkChecking | BatchWizClass::FlagMultiplePages;
        o.flags2 |= BatchWizClass::Flag2MasterLinkReport;
        // With 40 targets this gives 40 / 10 = 4 report pages.
        o.reportsPerPage = 10;
        o.setMessageVerbosity(2);
        clock.timeStands = true;
    }
    void TearDown() override
    {
        // The base class is taken down while the checker is still set. The setter was given the
        // address of a member of this fixture, so it is reset before that member is destroyed.
        EngineBatchSandbox::TearDown();
        KySetBatchLinkChecker(nullptr);
    }
    std::string report(const std::string& name) { return readFile(temp("report/" + name)); }
    // Counts matches that do not overlap, as each search starts after the end of the last match:
    // "aa" is found once in "aaa". The text looked for must not be empty, or the search would stay
    // at one place.
    static int occurrences(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    }

    FileLinkChecker checker;
    std::string site;
};

// Everything the run needs is set before startRun(): the report's folder and name, the one target
// and its follow flag. The log, the checker's set and the report files are read only after
// waitForRun(), when the counts are final.
TEST_F(BatchLinkCheckRun, FollowsTheSiteChecksItsLinksAndReportsThem)
{
    fs::create_directories(temp("report"));
    // The other report names come from this one: "out-1.html" and so on for the pages,
    // "out_MLR.html" for the master link report, while "out.html" itself holds the summary.
    BatchWizClass::of(program->batchOptions)
        ->setString(w(temp("report/out.html")).c_str(), BatchWizClass::SetReportFile);
    FakeWindow window;
    // Only the first page is added by hand; the other 39 have to come from its links.
    addFiles(window, {site + "/" + pageName(1)});
    BatchWizTargetClass* first = window.targets.at(0);
    first->setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true, BatchWizTargetClass::TargetFlagDefaultLimitTo);
    startRun(window);
    ASSERT_TRUE(waitForRun());

    // Setting BATCH_LINKS_DUMP to any value prints the run's log, which helps when one of the
    // counted messages does not match.
    if (std::getenv("BATCH_LINKS_DUMP"))
        for (const std::string& line : window.allLines()) std::printf("%s\n", line.c_str());
    // 39 is the 40 linked pages less the one already in the list. A count of one also shows that
    // the pages brought in did not start a second round of new targets.
    EXPECT_EQ(window.count("Following 39 of 39 new targets from last pass."), 1);
    EXPECT_EQ(window.count("Finished link checking in "), 1);
    EXPECT_EQ(window.count("40 targets validated"), 1);
    EXPECT_EQ(window.count("*** Error"), 0);
    // Every page's links: 40 pages, 10 broken, 3 moved.
    EXPECT_EQ(checker.handed.size(), static_cast<size_t>(Pages + Broken + Moved));

    // Four pages of ten link tables each.
    std::string pages;
    // The four pages are joined into one text, so the counts below are totals for the whole run
    // and don't depend on which page holds which table.
    for (int p = 1; p <= 4; ++p) pages += report("out-" + std::to_string(p) + ".html");
    EXPECT_FALSE(fs::exists(temp("report/out-5.html")));
    EXPECT_EQ(occurrences(pages, "<table class=\"linkcheck\">"), Pages);
    // The default options' columns: order, line and character, bytes and time besides the four.
    EXPECT_EQ(occurrences(pages, "<tr><th scope=\"col\" style=\"min-width:3em\">Order</th><th scope=\"col\" "
                                 "style=\"min-width:5em\">Line:Char</th><th scope=\"col\">Absolute URL</th><th "
                                 "scope=\"col\" class=\"status\">Status</th><th scope=\"col\" style=\"min-width:6em\">"
                                 "Type</th><th scope=\"col\" class=\"bytes\">Bytes</th><th scope=\"col\" "
                                 "class=\"rtime\">Time (ms)</th><th scope=\"col\">Comment</th></tr>"),
              Pages);
    // Pages 1 to 3: 40 good + 10 bad + 1 moved = 51 links. Good links are left out of the table,
    // which leaves 10 + 1 = 11 rows. The span of 8 matches the eight columns of the heading.
    EXPECT_EQ(occurrences(pages, "colspan=\"8\">51 links extracted; 10 bad, 1 warning, 40 good, 0 not checked, "
                                 "0 excluded, 11 in this link report</td></tr>"),
              Moved);
    // The other 37 pages have no moved link: 40 + 10 = 50 links, of which the 10 bad ones are
    // listed.
    EXPECT_EQ(occurrences(pages, "colspan=\"8\">50 links extracted; 10 bad, 0 warning, 40 good, 0 not checked, "
                                 "0 excluded, 10 in this link report</td></tr>"),
              Pages - Moved);
    EXPECT_EQ(occurrences(pages, "<span class=\"linkstatus badlinkstatus\">File not found</span>"), Pages * Broken);
    // The pages write "../gone/missing-0.html"; seen from the site folder that is "gone" beside
    // it, and the report must show it as a full file URL, both as the address and as the text.
    const std::string missing = "file://" + temp("gone/missing-0.html");
    EXPECT_NE(pages.find("<td><a href=\"" + missing + "\">" + missing + "</a></td>"), std::string::npos);

    // The master link report: one item per link per page, sorted as one list.
    const std::string mlr = report("out_MLR.html");
    // The headings count a link once for each page that has it, 40 * 10 = 400, not the ten
    // different addresses.
    EXPECT_NE(mlr.find("<a id=\"mlr_bad\">Bad Links (400)</a>"), std::string::npos);
    EXPECT_NE(mlr.find("id=\"mlr_warning\">Warning Links (3)</a>"), std::string::npos);
    // Captures the status text and the address of an item. The pattern itself contains a closing
    // parenthesis followed by a quote, which would end a plain raw string, hence the "re"
    // delimiter.
    static const std::regex item(R"re(<li><span class="mlr_status">([^<]*)</span>, <a href="([^"]*)">)re");
    std::vector<std::string> links;
    for (auto it = std::sregex_iterator(mlr.begin(), mlr.end(), item); it != std::sregex_iterator(); ++it)
        links.push_back((*it)[1].str() + " " + (*it)[2].str());
    // An assertion that stops the test, since the lines below step 400 items into the list and
    // take its first and last item.
    ASSERT_EQ(links.size(), static_cast<size_t>(Pages * Broken + Moved));
    // Only the bad links are tested for order. The three warnings follow them, and their "301"
    // would sort before "File", so the whole list is not in text order. Equal neighbors are
    // allowed, as each address occurs 40 times.
    EXPECT_TRUE(std::is_sorted(links.begin(), links.begin() + Pages * Broken));
    EXPECT_EQ(links.front(), "File not found " + missing);
    EXPECT_EQ(links.back(), "301 Moved Permanently file://" + temp("moved/moved-3.html"));

    // The summary links every page and the master link report; each page links back.
    const std::string summary = report("out.html");
    // The closing quote is left out of the text looked for, so a link with an anchor after the
    // file name matches too.
    for (const char* name : {"out-1.html", "out-2.html", "out-3.html", "out-4.html", "out_MLR.html"})
        EXPECT_NE(summary.find(std::string("href=\"") + name), std::string::npos) << name;
    for (const char* name : {"out-1.html", "out-4.html", "out_MLR.html"})
        EXPECT_NE(report(name).find("href=\"out.html#top\""), std::string::npos) << name;

#ifdef BATCH_TIDY_PROGRAM
    for (const auto& entry : fs::directory_iterator(temp("report"))) {
        // Skips whatever else the run puts in the report folder; tidy's own output goes to a file
        // outside it.
        if (entry.path().extension() != ".html") continue;
        const std::string command = std::string(BATCH_TIDY_PROGRAM) + " -e -q '" + entry.path().string() + "' 2>"
                                    + temp("tidy.txt");
        // The result is a wait status and not the exit code itself, so it has to be taken apart
        // with the macros. A program ended by a signal fails the test as well.
        const int status = std::system(command.c_str());
        // 1: warnings only; 2: errors.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << entry.path() << "\n" << readFile(temp("tidy.txt"));
    }
#endif
}

// Runs two small pages into one report file. It checks that the master link report is then a
// section of that file, reached by anchors, and that the text a user's function sets for the links
// decides whether they get attributes.
TEST_F(BatchLinkCheckRun, AOneFileReportHoldsTheMasterLinkReportWithTheUsersLinkAttributes)
{
    // Two pages; the second links one broken page three times.
    fs::create_directories(temp("small"));
    writeFile(temp("small/a.html"), "<!DOCTYPE html>\n<html lang=\"en\"><head><title>a</title></head><body><p>"
                                    "<a href=\"b.html\">b</a></p></body></html>\n");
    writeFile(temp("small/b.html"), "<!DOCTYPE html>\n<html lang=\"en\"><head><title>b</title></head><body><p>"
                                    "<a href=\"../gone/x.html\">1</a> <a href=\"../gone/x.html\">2</a> "
                                    "<a href=\"../gone/x.html\">3</a></p></body></html>\n");
    BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
    // SetUp() turned this on; without it the summary, the link tables and the master link report
    // all go into "one.html".
    o.flags40 &= ~BatchWizClass::FlagMultiplePages;
    o.flags2 |= BatchWizClass::Flag2LinksInNewTab;
    BatchWizClass::of(program->batchOptions)->setString(w(temp("one.html")).c_str(), BatchWizClass::SetReportFile);
    // Any text but the new-tab attribute itself gives the links no attributes.
    const std::string functions = temp("atts.qms");
    // The function runs at the start of the job and replaces the link attributes that the new-tab
    // option would give, so both have to be set for the test to mean anything.
    writeFile(functions, "function onBeforeMainStart() { $_JOB['report']['link_extra_atts'] = ' target=\"_self\"'; }\n");
    BatchWizClass::batch2 = new batchwizclass2();
    BatchWizClass::batch2->setFunctionsFilename(w(functions).c_str());
    FakeWindow window;
    // The window gets the same options object that names the functions file, so the run and the
    // static pointer agree.
    window.options = BatchWizClass::batch2;
    addFiles(window, {temp("small/a.html")});
    window.targets.at(0)->setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true,
                                        BatchWizTargetClass::TargetFlagDefaultLimitTo);
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("*** Error"), 0);
    const std::string text = readFile(temp("one.html"));
    const std::string gone = "file://" + temp("gone/x.html");
    EXPECT_NE(text.find("<h1 class=\"title\"><a id=\"masterlinkreport\">Master Link Report</a></h1>"),
              std::string::npos);
    EXPECT_NE(text.find("<li><a href=\"#masterlinkreport\">Master Link Report</a></li>"), std::string::npos);
    // Three links to one address on one page count as three here, though they share a single item
    // in the list below.
    EXPECT_NE(text.find("<a id=\"mlr_bad\">Bad Links (3)</a>"), std::string::npos);
    // The repeated link is folded into one item: the page it is linked from is named once and the
    // "(3)" at the end tells how often.
    EXPECT_NE(text.find("<li><span class=\"mlr_status\">File not found</span>, <a href=\"" + gone + "\">" + gone +
                        "</a><span class=\"mlr_linkedfrom\"> (linked from <a href=\"file://" + temp("small/b.html") +
                        "\">" + temp("small/b.html") + "</a>) (3)</span></li>"),
              std::string::npos);
    // An empty group keeps its heading and says so in a line of its own. No address here contains
    // "moved-", so the scripted checker gives no warning.
    EXPECT_NE(text.find("<ul><li>No warning links to report.</li></ul>"), std::string::npos);
    EXPECT_NE(text.find("[ <a href=\"#masterlinkreport\">Master Link Report</a> ] [ <a href=\"#top\">"),
              std::string::npos);
    // The link tables and the master link report (up to the end of the master link report) have no attributes.
    const size_t tables = text.find("<table class=\"linkcheck\">");
    // Both places must be found before the text is cut: substr() throws if it is asked to start
    // past the end.
    ASSERT_NE(tables, std::string::npos);
    const size_t end = text.find("id=\"mlr_warning\"");
    ASSERT_NE(end, std::string::npos);
    // The search stops before the opening quote's value is complete, so it would find "_self" and
    // "_blank" alike.
    EXPECT_EQ(text.substr(tables, end - tables).find("target=\"_"), std::string::npos);
}

// Two pages link to each other and both to one missing file, so the engine has to find two links
// good and two bad. The site made by SetUp() plays no part, as only "disk/a.html" is added.
TEST_F(BatchLinkCheckRun, TheEnginesOwnCheckerChecksTheRunsLinksOnDisk)
{
    // The engine's checker instead of the scripted one: file links are looked up on disk.
    KySetBatchLinkChecker(nullptr);
    fs::create_directories(temp("disk"));
    writeFile(temp("disk/a.html"), "<!DOCTYPE html>\n<html lang=\"en\"><head><title>a</title></head><body><p>"
                                   "<a href=\"b.html\">b</a> <a href=\"../gone/y.html\">y</a></p></body></html>\n");
    writeFile(temp("disk/b.html"), "<!DOCTYPE html>\n<html lang=\"en\"><head><title>b</title></head><body><p>"
                                   "<a href=\"a.html\">a</a> <a href=\"../gone/y.html\">y</a></p></body></html>\n");
    BatchWizClass::of(program->batchOptions)->flags40 &= ~BatchWizClass::FlagMultiplePages;
    BatchWizClass::of(program->batchOptions)->setString(w(temp("disk.html")).c_str(), BatchWizClass::SetReportFile);
    FakeWindow window;
    addFiles(window, {temp("disk/a.html")});
    window.targets.at(0)->setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true,
                                        BatchWizTargetClass::TargetFlagDefaultLimitTo);
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("*** Error"), 0);
    EXPECT_EQ(window.count("Finished link checking in "), 1);
    const std::string text = readFile(temp("disk.html"));
    const std::string gone = "file://" + temp("gone/y.html");
    // The missing file is bad on both pages; the pages themselves are good.
    EXPECT_NE(text.find("<a id=\"mlr_bad\">Bad Links (2)</a>"), std::string::npos) << text;
    // Starts at the end of the status, so the test does not depend on the words the engine's
    // checker uses for a missing file.
    EXPECT_NE(text.find("</span>, <a href=\"" + gone + "\">"), std::string::npos);
    EXPECT_NE(text.find("<ul><li>No warning links to report.</li></ul>"), std::string::npos);
    // No link may be left without an answer when the report is written.
    EXPECT_EQ(text.find("not checked</span>"), std::string::npos);
}

// The list option "Don't crawl and validate "a" links with rel="nofollow"": the engine marks such
// links (rel is a token list) and the run neither follows nor validates their pages, while their
// links are still checked; without the option they are followed as any other. The option beside it
// does the same for every link of a page whose robots meta says "nofollow".
TEST_F(BatchLinkCheckRun, TheListsNofollowOptionKeepsRelNofollowPagesOutOfTheCrawl)
{
    KySetBatchLinkChecker(nullptr);
    fs::create_directories(temp("nf"));
    const auto page = [](const std::string& title, const std::string& body) {
        return "<!DOCTYPE html>\n<html lang=\"en\"><head><title>" + title + "</title></head><body><p>" + body +
               "</p></body></html>\n";
    };
    // One link has "nofollow" as its whole rel value, the other has it as the second word and in
    // mixed case; both must count.
    writeFile(temp("nf/index.html"), page("index", "<a href=\"a.html\">a</a> <a rel=\"nofollow\" href=\"nf.html\">nf</a> "
                                                   "<a rel=\"external NoFollow\" href=\"nf2.html\">nf2</a> "
                                                   "<a href=\"robots.html\">robots</a>"));
    // These pages have no links, so each is reached in one way only: "deep.html" through
    // "robots.html", the others from the index.
    for (const char* name : {"a", "nf", "nf2", "deep"})
        writeFile(temp("nf/") + name + ".html", page(name, "x"));
    // A page whose robots meta asks that its links be not followed.
    std::string robots = page("robots", "<a href=\"deep.html\">deep</a>");
    // Replacing zero characters inserts the tag just before the end of the head.
    robots.replace(robots.find("</head>"), 0, "<meta name=\"robots\" content=\"noindex, NoFollow\">");
    writeFile(temp("nf/robots.html"), robots);
    BatchWizClass::of(program->batchOptions)->flags40 &= ~BatchWizClass::FlagMultiplePages;
    BatchWizClass::of(program->batchOptions)->setString(w(temp("nf.html")).c_str(), BatchWizClass::SetReportFile);
    // The four rows cover each option alone, both together and neither. The rel option drops
    // "nf.html" and "nf2.html"; the robots option drops "deep.html" but not "robots.html" itself.
    // No link here has a query string, so IgnoreQueryStrings changes none of the sets. The names
    // are in sorted order, as the result is sorted before the comparison.
    const struct {
        int32_t optionflags;
        std::vector<std::string> validated;
    } cases[] = {
        {batchwizclass2::NoCrawlNoFollow | batchwizclass2::IgnoreQueryStrings,
         {"a.html", "deep.html", "index.html", "robots.html"}},
        {batchwizclass2::NoCrawlRobotsNoFollow | batchwizclass2::IgnoreQueryStrings,
         {"a.html", "index.html", "nf.html", "nf2.html", "robots.html"}},
        {batchwizclass2::NoCrawlNoFollow | batchwizclass2::NoCrawlRobotsNoFollow, {"a.html", "index.html", "robots.html"}},
        {batchwizclass2::IgnoreQueryStrings, {"a.html", "deep.html", "index.html", "nf.html", "nf2.html", "robots.html"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.optionflags);
        // Declared before the window, which keeps its address, so it is destroyed after it.
        batchwizclass2 listOptions;
        listOptions.optionflags = c.optionflags;
        FakeWindow window;
        window.options = &listOptions;
        // Keeps the job after the run, so that its targets can be looked at below.
        window.holdJob = true;
        addFiles(window, {temp("nf/index.html")});
        window.targets.at(0)->setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true,
                                            BatchWizTargetClass::TargetFlagDefaultLimitTo);
        startRun(window);
        ASSERT_TRUE(waitForRun());
        ASSERT_TRUE(window.held);
        std::vector<std::string> validated;
        // Only targets that were started count as validated; empty places in the list are passed
        // over.
        for (size_t i = 0; i < window.held->targets.size(); ++i)
            if (const BatchWizTargetClass* t = window.held->targets.at(i);
                t && (t->flags & BatchWizTargetClass::FlagStarted))
                validated.push_back(fs::path(u8(t->target)).filename().string());
        // The order in which the pages were taken up is not part of the test.
        std::sort(validated.begin(), validated.end());
        EXPECT_EQ(validated, c.validated);
        EXPECT_EQ(window.count(std::to_string(c.validated.size()) + " targets validated"), 1)
            << testing::PrintToString(window.allLines());
        // The link itself is checked all the same: it is good.
        const std::string text = readFile(temp("nf.html"));
        // All the linked files exist, so no bad link may appear, whether or not their pages were
        // crawled.
        EXPECT_NE(text.find("<ul><li>No bad links to report.</li></ul>"), std::string::npos) << text;
        // Lets go of the job before the options and the window of this round are destroyed.
        window.held.reset();
    }
}

}  // namespace
