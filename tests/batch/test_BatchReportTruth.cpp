// Whole runs through the engine whose reports must say only what is so: a file named in the list
// and found again in a listed folder is one document; a target that cannot be read is never clean;
// a run stopped while its links are checked says which were; pages without a title are
// not duplicates; each run asks about its links afresh; the report is announced as written.
#include <filesystem>
#include <regex>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "../engine/LinkTestServer.h"
#include "BatchEngineSupport.h"
#include "BatchHttpSupport.h"
#include "BatchLinkChecker.h"
#include "BatchReportSupport.h"
#include "KyHelpPages.h"

using namespace batchtest;

namespace {

// A list file target and a folder target as a list written elsewhere gives them: without a kind
// bit on the file.
constexpr const char* FileTargetFlags = "1069547536";
constexpr const char* FolderTargetFlags = "1069547546";

class ReportTruth : public EngineBatchSandbox {
protected:
    void SetUp() override
    {
        EngineBatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);
        window.configuration = configuration;
        window.holdJob = true;
    }
    void TearDown() override
    {
        ASSERT_TRUE(waitForRun());
        window.held.reset();
        EngineBatchSandbox::TearDown();
    }
    // Reads a list file into the window's list.
    void loadList(const std::string& text)
    {
        const std::string path = temp("list.lst");
        writeFile(path, text);
        ErrorStore2 errors;
        ASSERT_EQ(BatchWizTargetClass::loadArrayAux(window.targets, StrStore(w(path).c_str()), nullptr, errors), 0);
    }
    std::string run()
    {
        startRun(window);
        EXPECT_TRUE(waitForRun());
        if (std::getenv("BATCH_TRUTH_DUMP"))
            for (const std::string& line : window.allLines()) std::printf("%s\n", line.c_str());
        return readFile(temp("batchreport.html"));
    }
    // The items of a summary list, from its heading to the next heading.
    static std::string section(const std::string& report, const std::string& heading)
    {
        const size_t at = report.find(heading);
        if (at == std::string::npos) return {};
        const size_t end = report.find("<h", at + heading.size());
        return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    std::string page(const std::string& folder, const std::string& name, const std::string& body,
                     const std::string& head = "<title>Page</title>")
    {
        const std::string path = folder + "/" + name;
        writeFile(path, "<!DOCTYPE html>\n<html lang=\"en\"><head>" + head + "</head><body>" + body + "</body></html>\n");
        return path;
    }

    FakeWindow window;
};

TEST_F(ReportTruth, AFileNamedInTheListAndFoundInAListedFolderIsOneDocumentWhateverItsMessages)
{
    const struct {
        const char* name;
        const char* body;
        const char* section;
    } kinds[] = {
        {"clean", "<p>page</p>", "3. Documents with no errors or warnings"},
        {"with warnings", "<p>page <a name=\"top\">obsolete name</a></p>", "2. Documents with warnings"},
    };
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagListGoodDocs;
    for (const auto& kind : kinds) {
        for (const bool fileFirst : {true, false}) {
            SCOPED_TRACE(std::string(kind.name) + (fileFirst ? ", file first" : ", folder first"));
            window.targets.clear();
            const std::string folder = temp(std::string("site-") + (fileFirst ? "a-" : "b-") + kind.name[0]);
            std::filesystem::create_directories(folder);
            for (const char* name : {"f1.html", "f2.html", "f3.html"}) page(folder, name, kind.body);
            const std::string file = std::string("  <target flags=\"") + FileTargetFlags + "\" target=\"" + folder
                                     + "/f1.html\"/>\n";
            const std::string dir = std::string("  <target flags=\"") + FolderTargetFlags + "\" target=\"" + folder
                                    + "\"/>\n";
            loadList("<?xml version=\"1.0\"?>\n<qxebatchwizardtargetlist version=\"8\">\n" + (fileFirst ? file + dir : dir + file)
                     + "</qxebatchwizardtargetlist>\n");
            const std::string report = run();
            EXPECT_NE(report.find("Total documents processed</td><td class=\"grandtotaldata2\" colspan=\"3\">3 documents"),
                      std::string::npos)
                << report;
            const std::string listed = section(report, kind.section);
            EXPECT_EQ(countOf(listed, folder + "/f1.html<"), 1u) << listed;
            EXPECT_EQ(countOf(listed, "<li>"), 3u) << listed;
        }
    }
}

TEST_F(ReportTruth, ATargetThatCannotBeReadIsNamedAndNeverListedClean)
{
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagListGoodDocs;
    const std::string site = temp("site");
    std::filesystem::create_directories(site);
    const std::string good = page(site, "good.html", "<p>fine</p>");
    const std::string unreadable = page(site, "locked.html", "<p>fine</p>");
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    const bool rootReads = std::ifstream(unreadable).good();
    addFiles(window, {good, site + "/nonexist.css", site + "/nonexist.html", unreadable});
    const std::string report = run();
    const std::string clean = section(report, "3. Documents with no errors or warnings");
    EXPECT_NE(clean.find(good), std::string::npos) << clean;
    // Named once, among the targets not processed, with the reason.
    const std::string failed = section(report, "Targets that could not be processed (");
    for (const std::string name : {"nonexist.css", "nonexist.html"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(countOf(report, site + "/" + name), 1u);
        EXPECT_NE(failed.find("<li>" + site + "/" + name + ": The file cannot be read</li>"), std::string::npos) << failed;
        const std::vector<std::string> lines = window.allLines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) {
                                    return line.rfind("*** A problem occurred processing the target \"" + site + "/"
                                                          + name + "\".",
                                                      0)
                                               == 0
                                           && line.find("Cannot open \"" + site + "/" + name + "\".") != std::string::npos;
                                }),
                  1);
    }
    if (!rootReads) {
        EXPECT_EQ(clean.find("locked.html"), std::string::npos) << clean;
        EXPECT_NE(failed.find("<li>" + unreadable + ": The file cannot be read: Permission denied</li>"),
                  std::string::npos)
            << failed;
    }
}

TEST_F(ReportTruth, PagesWithoutATitleAreNotDuplicatesButPagesWithAnEmptyOneAre)
{
    BatchWizClass::of(program->batchOptions)->flags2 |= BatchWizClass::Flag2DuplicateTitles;
    const std::string site = temp("site");
    std::filesystem::create_directories(site);
    addFiles(window, {page(site, "empty1.html", "<p>a</p>", "<title></title>"),
                      page(site, "empty2.html", "<p>b</p>", "<title></title>"),
                      page(site, "none1.html", "<p>c</p>", "<meta charset=\"utf-8\">"),
                      page(site, "none2.html", "<p>d</p>", "<meta charset=\"utf-8\">")});
    run();
    const std::string titles = readFile(temp("batchreport_DPT.html"));
    EXPECT_NE(titles.find("Duplicate Page Titles (1)</h2>"), std::string::npos) << titles;
    EXPECT_NE(titles.find("Title: \"\" (empty/missing)</span>"), std::string::npos) << titles;
    EXPECT_NE(titles.find("empty1.html"), std::string::npos);
    EXPECT_NE(titles.find("empty2.html"), std::string::npos);
    EXPECT_EQ(titles.find("none1.html"), std::string::npos) << titles;
    EXPECT_EQ(titles.find("none2.html"), std::string::npos) << titles;
}

TEST_F(ReportTruth, TheReportIsAnnouncedAsWrittenAndADesktopThatCannotShowItIsNoError)
{
    const std::string site = temp("site");
    std::filesystem::create_directories(site);
    addFiles(window, {page(site, "a.html", "<p>a</p>")});
    launcher.answer = false;
    run();
    const std::string written = "The report was written to \"" + temp("batchreport.html") + "\".";
    EXPECT_EQ(window.count(written), 1);
    EXPECT_EQ(window.count("The report could not be shown: the desktop has no program that opens it."), 1);
    EXPECT_EQ(window.count("Cannot open the report file"), 0);
    // The page was processed, though clean pages have no section of their own.
    EXPECT_EQ(window.count("No targets were processed."), 0);
    const std::vector<std::string> lines = window.allLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == written || lines[i].rfind("The report could not be shown", 0) == 0) {
            EXPECT_FALSE(window.lineFlags[i] & BatchWizardJobClass::LineError) << lines[i];
        }
    }
    // A clean run has no error: the internal style sheet's note is none.
    EXPECT_EQ(window.count("Error messages: 0 (out of 1 important message)"), 1);
}

// Where the desktop has no program for the report, the editor's own browser shows it.
TEST_F(ReportTruth, TheEditorsBrowserShowsTheReportTheDesktopCannot)
{
    const std::string site = temp("site");
    std::filesystem::create_directories(site);
    addFiles(window, {page(site, "a.html", "<p>a</p>")});
    launcher.answer = false;
    std::vector<std::string> shown;
    KySetHelpPageShower([&shown](const std::u16string& address) {
        shown.push_back(KyWide::toUtf8(address));
        return true;
    });
    run();
    KySetHelpPageShower(nullptr);
    EXPECT_EQ(window.count("The desktop has no program that opens the report: it is shown in the editor's browser."), 1);
    EXPECT_EQ(window.count("The report could not be shown"), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"file://" + temp("batchreport.html")});
}

TEST_F(ReportTruth, AFailedRunLeavesNoEmptyReportAtItsName)
{
    const std::string site = temp("site");
    std::filesystem::create_directories(site);
    addFiles(window, {page(site, "a.html", "<p>a</p>")});
    StoppingWindow stopping;
    stopping.configuration = configuration;
    stopping.stopAt = "Report file is";
    stopping.bits = KyBatchWizardWindow::ControlStop | KyBatchWizardWindow::ControlAbort;
    BatchWizardJobClass::addTarget(nullptr, &stopping.targets, w(site + "/a.html").c_str(),
                                   0x8 | BatchWizardJobClass::AddNoWindow);
    startRun(stopping);
    ASSERT_TRUE(waitForRun());
    EXPECT_FALSE(std::filesystem::exists(temp("batchreport.html")));
    EXPECT_FALSE(std::filesystem::exists(temp("batchreport.html.~check")));
}

// A run stopped early names every target it knew and did not process, and counts them: the
// documents processed and the targets not processed add up to the list.
TEST_F(ReportTruth, AStoppedRunNamesAndCountsEveryTargetItDidNotProcess)
{
    const std::string site = temp("many");
    std::filesystem::create_directories(site);
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i)
        files.push_back(page(site, "p" + std::to_string(i) + ".html", "<p>" + std::to_string(i) + "</p>"));
    StoppingWindow stopping;
    stopping.configuration = configuration;
    stopping.holdJob = true;
    stopping.stopAt = "Validating: ";
    for (const std::string& f : files)
        BatchWizardJobClass::addTarget(nullptr, &stopping.targets, w(f).c_str(), 0x8 | BatchWizardJobClass::AddNoWindow);
    startRun(stopping);
    ASSERT_TRUE(waitForRun());
    stopping.held.reset();
    const std::string report = readFile(temp("batchreport.html"));
    const std::regex processed(R"(Total documents processed</td><td class="grandtotaldata2" colspan="3">(\d+) document)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, processed)) << report;
    const int done = std::stoi(m[1]);
    ASSERT_LT(done, 12) << "the run was not stopped early";
    const int missing = 12 - done;
    EXPECT_NE(report.find("<a href=\"#targetsnotprocessed\">Targets not processed</a></td><td class=\"grandtotaldata2\" "
                          "colspan=\"3\">" + std::to_string(missing) + (missing == 1 ? " target" : " targets")),
              std::string::npos)
        << report;
    const std::string listed = section(report, "Targets that could not be processed (" + std::to_string(missing) + ")");
    ASSERT_FALSE(listed.empty()) << report;
    int named = 0;
    for (const std::string& f : files)
        if (listed.find(f + ": The run was stopped before this target was processed.") != std::string::npos) ++named;
    EXPECT_EQ(named, missing) << listed;
}

// The references of style sheets are checked as a browser would fetch them: a missing picture named
// by url() in a linked sheet is a bad link of the sheet, one in the page's style element a bad link
// of the page; a picture that is there is good.
TEST_F(ReportTruth, PicturesThatStyleSheetsNameAreCheckedLinks)
{
    KySetBatchLinkChecker(nullptr);
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagLinkChecking;
    const std::string site = temp("styled");
    std::filesystem::create_directories(site + "/css");
    std::filesystem::create_directories(site + "/img");
    writeFile(site + "/img/there.png", "\x89PNG\r\n\x1a\n");
    const std::string sheet = site + "/css/site.css";
    writeFile(sheet, "body { background: url(../img/missing.png) }\nh1 { background: url(\"../img/there.png\") }\n");
    const std::string linking =
        page(site, "index.html", "<p>styled</p>",
             "<title>Styled</title><link rel=\"stylesheet\" href=\"css/site.css\">"
             "<style>p { background: url(img/inline-missing.png) }</style>");
    addFiles(window, {linking, sheet});
    const std::string report = run();
    const auto badLinks = [&](const std::string& path) {
        for (size_t i = 0; i < window.targets.size(); ++i)
            if (BatchWizTargetClass* t = window.targets.at(i); t && u8(t->target) == path) return t->badLinkCount;
        return -1LL;
    };
    EXPECT_EQ(badLinks(linking), 1) << report;
    EXPECT_EQ(badLinks(sheet), 1) << report;
    const std::string bad = section(report, "4. Documents with bad links (2 listed)");
    EXPECT_NE(bad.find("site.css</a> (1)"), std::string::npos) << report;
    EXPECT_NE(bad.find("index.html</a> (1)"), std::string::npos) << report;
}

// A folder's style sheet and a page's style attribute are checked as CSS: their messages are each
// document's errors, counted in the Grand Totals and in the documents' lists.
TEST_F(ReportTruth, StyleSheetMessagesAreCountedInTheTotals)
{
    const std::string site = temp("css-site");
    std::filesystem::create_directories(site);
    writeFile(site + "/site.css", "a {\n  color: blu;\n  colr: red;\n}\n");
    page(site, "styled.html", "<main><p style=\"color: blu\">styled</p></main>");
    page(site, "plain.html", "<main><p>plain</p></main>");
    loadList(std::string("<?xml version=\"1.0\"?>\n<qxebatchwizardtargetlist version=\"8\">\n  <target flags=\"")
             + FolderTargetFlags + "\" target=\"" + site + "\"/>\n</qxebatchwizardtargetlist>\n");
    const std::string report = run();
    // Two documents of three with errors, three errors in all.
    EXPECT_NE(report.find("<a href=\"#docswitherrors\">Errors</a></td><td class=\"grandtotaldata1\">2</td><td "
                          "class=\"grandtotaldata1\">66.7%</td><td class=\"grandtotaldata1\">3</td>"),
              std::string::npos)
        << report;
    const std::string withErrors = section(report, "1. Documents with errors (2 listed)");
    EXPECT_NE(withErrors.find("site.css</a> (2)"), std::string::npos) << report;
    EXPECT_NE(withErrors.find("styled.html</a> (1)"), std::string::npos) << report;
    EXPECT_EQ(withErrors.find("plain.html"), std::string::npos) << report;
}

TEST_F(ReportTruth, EachRunAsksAboutItsLinksAgain)
{
    TestSite site;
    site.page("/fixed", SitePage::answer(404));
    KySetBatchLinkChecker(nullptr);  // the engine's own, with its cache
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagLinkChecking;
    const std::string folder = temp("site");
    std::filesystem::create_directories(folder);
    const std::string linking = page(folder, "a.html", "<p><a href=\"" + site.url8("/fixed") + "\">fixed</a></p>");
    addFiles(window, {linking});
    // The counts a run moves back to the window's own entry.
    const auto badLinks = [&] {
        for (size_t i = 0; i < window.targets.size(); ++i)
            if (BatchWizTargetClass* t = window.targets.at(i); t && u8(t->target) == linking) return t->badLinkCount;
        return -1LL;
    };
    const std::string first = run();
    EXPECT_EQ(badLinks(), 1) << first;
    const int asked = site.count("/fixed");
    EXPECT_GE(asked, 1);

    // The same editor, the server mended: the second run asks again and finds the link good.
    site.page("/fixed", SitePage::answer(200));
    run();
    EXPECT_GT(site.count("/fixed"), asked);
    EXPECT_EQ(badLinks(), 0);
}

// A run stopped while its links are checked reads what the checker answered until then: each page
// is listed by what was checked of it, and the counts of the grand totals are those of the sections.
// A page whose links got no answer is never clean; a page without links is; a page with a bad link
// is valid all the same, and listed with its bad link.
TEST_F(ReportTruth, AStoppedLinkCheckReportsWhatWasCheckedAndListsTheRestAsNotChecked)
{
    enginetest::LinkTestServer server(0, "../engine/link_server.py");
    ASSERT_TRUE(server.ok());
    KySetBatchLinkChecker(nullptr);
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagLinkChecking
                                                         | BatchWizClass::FlagListGoodDocs
                                                         | BatchWizClass::FlagAlwaysLinkReport | BatchWizClass::FlagLinksOK
                                                         | BatchWizClass::FlagLinksBad | BatchWizClass::FlagLinksNotChecked;
    const std::string folder = temp("site");
    std::filesystem::create_directories(folder);
    const std::string missing = u8(server.url("/missing/1"));
    const std::string slow = u8(server.url("/slow/10000/2"));
    addFiles(window, {page(folder, "broken.html", "<p><a href=\"" + missing + "\">gone</a></p>"),
                      page(folder, "waiting.html", "<p><a href=\"" + slow + "\">slow</a></p>"),
                      page(folder, "plain.html", "<p>no links</p>")});
    // Stopped in the link-check phase once the quick link has its answer; the slow one has none.
    clock.onSleep = [&](unsigned int) {
        int64_t type = 0;
        if ((window.controlWord.load() & KyBatchWizardWindow::ControlLinkCheckPhase)
            && QXEGetInteger5W(QXELinkStatusType, w(missing).c_str(), &type) >= 0 && type == QXELinkBad)
            window.controlWord.fetch_or(KyBatchWizardWindow::ControlStop);
    };
    const std::string report = run();
    clock.onSleep = nullptr;
    EXPECT_EQ(window.count("Finished link checking"), 0);
    EXPECT_EQ(report.find("Links were not checked: processing was stopped before the link check."), std::string::npos);
    EXPECT_NE(report.find("Link checking was stopped: the links the checker answered until then are reported"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("<a href=\"#docswithbadlinks\">Bad links</a></td><td class=\"grandtotaldata1\">1</td><td "
                          "class=\"grandtotaldata1\">33.3%</td><td class=\"grandtotaldata1\">1</td>"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("<a href=\"#docswithuncheckedlinks\">Links not all checked</a></td><td "
                          "class=\"grandtotaldata1\">1</td>"),
              std::string::npos)
        << report;
    // The page waiting for its link is not among the clean ones of the grand totals either.
    EXPECT_NE(report.find("<a href=\"#docswithnoerrorsorwarnings\">No errors or warnings</a></td><td "
                          "class=\"grandtotaldata1\">2</td><td class=\"grandtotaldata1\">66.7%</td>"),
              std::string::npos)
        << report;
    const std::string clean = section(report, "3. Documents with no errors or warnings");
    EXPECT_NE(clean.find("plain.html"), std::string::npos) << clean;
    EXPECT_EQ(clean.find("waiting.html"), std::string::npos) << clean;
    const std::string bad = section(report, "4. Documents with bad links (1 listed)");
    EXPECT_NE(bad.find("broken.html</a> (1)"), std::string::npos) << report;
    const std::string unchecked = section(report, "5. Documents whose links were not all checked (1 listed)");
    EXPECT_NE(unchecked.find("waiting.html"), std::string::npos) << report;
    EXPECT_EQ(unchecked.find("broken.html"), std::string::npos) << unchecked;
    // The pages' own sections say the same.
    const std::string pages = readFile(temp("batchreport-1.html"));
    EXPECT_NE(pages.find("<span class=\"linkstatus badlinkstatus\">404 Not Found</span>"), std::string::npos) << pages;
    EXPECT_NE(pages.find("The run was stopped before the link checker answered."), std::string::npos);
}

// A page in a folder whose name has a space, linked from two pages of a followed site (encoded, with
// a literal space, with a fragment it has): fetched to be validated and asked once by the checker,
// it is a good link everywhere. Only a link with a reason is a warning, listed with that reason.
TEST_F(ReportTruth, APageThatAnsweredIsAGoodLinkHoweverItsAddressIsSpelled)
{
    TestSite site;
    const auto linking = [](const std::string& title, const std::string& body) {
        return SitePage::html("<!DOCTYPE html>\n<html lang=\"en\"><head><title>" + title + "</title></head><body>"
                              + body + "</body></html>\n");
    };
    const std::string target = "/site/Folder%20Two/p1.html";
    site.page("/site/index.html", linking("Index", "<p><a href=\"a.html\">a</a> <a href=\"b.html\">b</a></p>"));
    site.page("/site/a.html", linking("A", "<p><a href=\"Folder%20Two/p1.html\">p1</a></p>"));
    site.page("/site/b.html", linking("B", "<p><a href=\"Folder Two/p1.html\">p1</a> <a href=\"Folder%20Two/p1.html#top\">"
                                           "top</a> <a href=\"Folder%20Two/p1.html#nowhere\">nowhere</a></p>"));
    site.page(target, linking("P1", "<p id=\"top\">page</p>"));
    KySetBatchLinkChecker(nullptr);
    BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
    o.flags40 |= BatchWizClass::FlagLinkChecking | BatchWizClass::FlagAlwaysLinkReport;
    o.flags2 |= BatchWizClass::Flag2MasterLinkReport;
    BatchWizTargetClass* first = addUrlTarget(window.targets, site.url("/site/index.html"));
    ASSERT_NE(first, nullptr);
    first->setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true, BatchWizTargetClass::TargetFlagDefaultLimitTo);
    run();
    EXPECT_EQ(window.count("Validating: \"" + site.url8("/site/Folder Two/p1.html") + "\"..."), 1);
    // The crawl's GET and the checker's own reading of the page (one GET for all its fragments) reach
    // the page at its one address.
    int gets = 0;
    for (const httptest::Request& r : site.requestsOf(target)) gets += r.method == "GET";
    EXPECT_GE(gets, 2);
    EXPECT_EQ(site.count("/site/Folder Two/p1.html"), 0);

    const std::string master = readFile(temp("batchreport_MLR.html"));
    const size_t warnings = master.find("id=\"mlr_warning\"");
    ASSERT_NE(warnings, std::string::npos) << master;
    const std::string listed = master.substr(warnings);
    EXPECT_NE(listed.find("Warning Links (1)"), std::string::npos) << listed;
    EXPECT_EQ(countOf(listed, "<li>"), 1u) << listed;
    EXPECT_NE(listed.find("Fragment not found</span> <span class=\"mlr_reason\">(The page has no element with the id (or "
                          "name) &quot;nowhere&quot;.)"),
              std::string::npos)
        << listed;
    EXPECT_EQ(listed.find("Folder%20Two/p1.html\">"), std::string::npos) << listed;
    // Each page's link table: the page's links good, but for the missing fragment.
    const std::string pages = readFile(temp("batchreport-1.html"));
    EXPECT_NE(pages.find("1 link extracted; 0 bad, 0 warning, 1 good"), std::string::npos) << pages;
    EXPECT_NE(pages.find("3 links extracted; 0 bad, 1 warning, 2 good"), std::string::npos) << pages;
}

// What lines and reports show of a URL target: its escapes of UTF-8 decoded, unless decoding would
// change what the address names.
TEST(ShownTarget, AURLsEscapesAreDecodedWhereTheAddressStaysTheSame)
{
    const struct {
        uint32_t kind;
        const char16_t* target;
        const char16_t* shown;
    } cases[] = {
        {BatchWizTargetClass::FlagURL, u"http://h/%E6%97%A5%E6%9C%AC/p1.html", u"http://h/\u65e5\u672c/p1.html"},
        {BatchWizTargetClass::FlagURL, u"http://h/Folder%20Two/p1.html", u"http://h/Folder Two/p1.html"},
        {BatchWizTargetClass::FlagURL, u"http://h/a%2Fb/%E6%97%A5.html", u"http://h/a%2Fb/%E6%97%A5.html"},
        {BatchWizTargetClass::FlagURL, u"http://h/%0Aline.html", u"http://h/%0Aline.html"},
        {BatchWizTargetClass::FlagURL, u"http://h/%FF.html", u"http://h/%FF.html"},
        {BatchWizTargetClass::FlagFile, u"/srv/%E6%97%A5.html", u"/srv/%E6%97%A5.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(std::u16string(c.target)));
        BatchWizTargetClass target(nullptr);
        target.flags = c.kind;
        target.target.setString(c.target);
        StrStore shown;
        EXPECT_EQ(u8(target.getShownTarget(shown)), u8(std::u16string(c.shown)));
        EXPECT_EQ(u8(target.target), u8(std::u16string(c.target)));
    }
}

}  // namespace
