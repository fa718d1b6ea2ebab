// Link-checking runs over a 40-page site on 127.0.0.1 (link_site.py) through the engine and its own
// link checker: the site followed from its first page one level a pass, every page validated once,
// every link asked of the server once, the 10 broken links and the 3 redirect chains in each page's
// link table and in the master link report, the pages sharing a title or a description named in
// their reports, every report page clean under tidy and the Nu checker; and the User-Agent that
// onLinkCanLinkCheck gives a link reaching the server.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

#include <sys/wait.h>

#include "NuCheckerJar.h"
#include "../engine/LinkTestServer.h"
#include "BatchEngineSupport.h"
#include "BatchLinkChecker.h"
#include "batchwizclass2.h"

using namespace batchtest;
namespace fs = std::filesystem;

namespace {

constexpr int Pages = 40;
constexpr int Broken = 10;
constexpr int Moved = 3;

std::string pagePath(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "/site/p%02d.html", i);
    return name;
}

class BatchLinkCheckHttp : public EngineBatchSandbox {
protected:
    void SetUp() override
    {
        EngineBatchSandbox::SetUp();
        ASSERT_TRUE(server.ok());
        KySetBatchLinkChecker(nullptr);  // the engine's own
        BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
        o.flags40 |= BatchWizClass::FlagLinkChecking | BatchWizClass::FlagMultiplePages;
        o.flags2 |= BatchWizClass::Flag2MasterLinkReport | BatchWizClass::Flag2DuplicateTitles
                    | BatchWizClass::Flag2DuplicateDescriptions;
        o.reportsPerPage = 10;
        o.setMessageVerbosity(2);
        fs::create_directories(temp("report"));
        o.setString(w(temp("report/out.html")).c_str(), BatchWizClass::SetReportFile);
    }
    // A run from the site's first page, following its links; functions: the run's user functions.
    void run(const std::string& functions = {})
    {
        if (!functions.empty()) {
            writeFile(temp("run.qms"), functions);
            BatchWizClass::batch2 = new batchwizclass2();
            BatchWizClass::batch2->setFunctionsFilename(w(temp("run.qms")).c_str());
            window.options = BatchWizClass::batch2;
        }
        window.configuration = configuration;
        BatchWizTargetClass* first = BatchWizardJobClass::addTarget(nullptr, &window.targets, url(pagePath(1)).c_str(),
                                                                    0x20 | BatchWizardJobClass::AddNoWindow);
        ASSERT_NE(first, nullptr);
        first->setTargetFlag(BatchWizTargetClass::FlagFollowLinks, true, BatchWizTargetClass::TargetFlagDefaultLimitTo);
        startRun(window);
        ASSERT_TRUE(waitForRun());
        if (std::getenv("BATCH_LINKS_DUMP"))
            for (const std::string& line : window.allLines()) std::printf("%s\n", line.c_str());
    }
    std::u16string url(const std::string& path) const { return server.url(path); }
    std::string url8(const std::string& path) const { return u8(server.url(path)); }
    std::string report(const std::string& name) { return readFile(temp("report/" + name)); }
    // The server's requests by method and path, with how often each was asked.
    std::map<std::string, int> asked() const
    {
        std::map<std::string, int> out;
        for (const std::string& line : server.requests()) ++out[line.substr(0, line.find(" User-Agent="))];
        return out;
    }
    static int occurrences(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    }
    // The exit status of a command whose output goes to a file of the sandbox.
    int command(const std::string& line, std::string& output)
    {
        const std::string log = temp("command.log");
        const int status = std::system((line + " >'" + log + "' 2>&1").c_str());
        output = readFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    enginetest::LinkTestServer server{0, "link_site.py"};
    FakeWindow window;
};

TEST_F(BatchLinkCheckHttp, TheSiteIsFollowedValidatedAndCheckedOnceAndEveryBadLinkIsReported)
{
    run();
    EXPECT_EQ(window.count("*** Error"), 0);
    EXPECT_EQ(window.count("*** A problem occurred"), 0);
    // The pages found on one pass are followed on the next, each pass's line saying how many.
    static const std::regex following(R"(^(?:\d+: )?Following (\d+) of (\d+) new targets? from last pass\.$)");
    int passes = 0, followed = 0;
    for (const std::string& line : window.allLines()) {
        std::smatch m;
        if (!std::regex_match(line, m, following)) continue;
        ++passes;
        EXPECT_EQ(m[1].str(), m[2].str()) << line;
        followed += std::stoi(m[1].str());
    }
    EXPECT_GE(passes, 3);
    EXPECT_EQ(followed, Pages - 1);
    EXPECT_EQ(window.count("Following "), passes);
    EXPECT_EQ(window.count("40 targets validated"), 1);
    EXPECT_EQ(window.count("Finished link checking in "), 1);
    for (int i = 1; i <= Pages; ++i)
        EXPECT_EQ(window.count("Validating: \"" + url8(pagePath(i)) + "\"..."), 1) << i;

    // Each page fetched once to be validated, each distinct link asked once by the checker, and
    // nothing else asked.
    std::map<std::string, int> expected;
    for (int i = 1; i <= Pages; ++i) {
        expected["GET " + pagePath(i)] = 1;
        expected["HEAD " + pagePath(i)] = 1;
    }
    // A broken link's error answer to HEAD is asked again with GET before it counts.
    for (int k = 1; k <= Broken; ++k)
        for (const char* method : {"HEAD ", "GET "}) expected[method + std::string("/gone/missing-") + std::to_string(k) + ".html"] = 1;
    for (int k = 1; k <= Moved; ++k)
        for (const char* hop : {"a-", "b-", "final-"})
            expected["HEAD /moved/" + std::string(hop) + std::to_string(k) + ".html"] = 1;
    // The crawl reads the site's robots.txt once, before the first page it follows there.
    expected["GET /robots.txt"] = 1;
    EXPECT_EQ(asked(), expected);

    // The link tables: one for each page with a broken link, listing it (ten sections: one page of
    // the report); the valid pages without one have no section.
    const std::string pages = report("out-1.html");
    EXPECT_FALSE(fs::exists(temp("report/out-2.html")));
    EXPECT_EQ(occurrences(pages, "<table class=\"linkcheck\">"), Broken);
    EXPECT_EQ(occurrences(pages, "<span class=\"linkstatus badlinkstatus\">404 Not Found</span>"), Broken);
    EXPECT_EQ(occurrences(pages, " links extracted; 1 bad, 0 warning, "), Broken);
    EXPECT_EQ(occurrences(pages, "<span class=\"linkstatus warninglinkstatus\">"), 0);
    for (int k = 1; k <= Broken; ++k) {
        const std::string gone = url8("/gone/missing-" + std::to_string(k) + ".html");
        EXPECT_EQ(occurrences(pages, "<a href=\"" + gone + "\">" + gone + "</a>"), 1) << gone;
    }

    // The master link report: the bad links sorted, each with the page that links it; the redirects
    // as warnings.
    const std::string mlr = report("out_MLR.html");
    EXPECT_NE(mlr.find("<a id=\"mlr_bad\">Bad Links (10)</a>"), std::string::npos);
    EXPECT_NE(mlr.find("id=\"mlr_warning\">Warning Links (3)</a>"), std::string::npos);
    static const std::regex item(
        R"re(<li><span class="mlr_status">([^<]*)</span>(?: <span class="mlr_reason">\(([^<]*)\)</span>)?, <a href="([^"]*)">)re");
    std::vector<std::string> links, reasons;
    for (auto it = std::sregex_iterator(mlr.begin(), mlr.end(), item); it != std::sregex_iterator(); ++it) {
        links.push_back((*it)[1].str() + " " + (*it)[3].str());
        reasons.push_back((*it)[2].str());
    }
    ASSERT_EQ(links.size(), static_cast<size_t>(Broken + Moved));
    EXPECT_TRUE(std::is_sorted(links.begin(), links.begin() + Broken));
    for (int k = 0; k < Broken; ++k) EXPECT_EQ(links[k].rfind("404 Not Found " + url8("/gone/missing-"), 0), 0u);
    // The redirects end on a good page: warnings, with where they lead.
    for (int k = 1; k <= Moved; ++k) {
        EXPECT_EQ(links[Broken + k - 1], "200 OK " + url8("/moved/a-" + std::to_string(k) + ".html"));
        // A warning says why it is one.
        EXPECT_EQ(reasons[Broken + k - 1].rfind("Redirected", 0), 0u) << reasons[Broken + k - 1];
        EXPECT_NE(mlr.find("(linked from <a href=\"" + url8(pagePath(Broken + k)) + "\">"), std::string::npos) << k;
    }
    EXPECT_NE(mlr.find(url8("/gone/missing-7.html") + "</a><span class=\"mlr_linkedfrom\"> (linked from <a href=\""
                       + url8(pagePath(7)) + "\">"),
              std::string::npos);

    // The pages sharing a title, and those sharing a description.
    const std::string titles = report("out_DPT.html");
    EXPECT_NE(titles.find("Duplicate Page Titles (1)</h2>"), std::string::npos) << titles;
    EXPECT_NE(titles.find("Title: \"Page 39\"</span>"), std::string::npos);
    EXPECT_NE(titles.find(url8(pagePath(39))), std::string::npos);
    EXPECT_NE(titles.find(url8(pagePath(40))), std::string::npos);
    const std::string descriptions = report("out_DMD.html");
    EXPECT_NE(descriptions.find("Duplicate Meta Descriptions (1)</h2>"), std::string::npos) << descriptions;
    EXPECT_NE(descriptions.find("Description: \"About 37\"</span>"), std::string::npos);
    EXPECT_NE(descriptions.find(url8(pagePath(37))), std::string::npos);
    EXPECT_NE(descriptions.find(url8(pagePath(38))), std::string::npos);

    // Every report page is clean under tidy and, when it is installed, the Nu checker.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(temp("report")))
        if (entry.path().extension() == ".html") files.push_back(entry.path().string());
    EXPECT_EQ(files.size(), 5u);  // the summary, one page, links, titles, descriptions
    std::string output;
    for (const std::string& file : files)
        EXPECT_LT(command(std::string("'") + BATCH_TIDY_PROGRAM + "' -e -q '" + file + "'", output), 2)
            << file << "\n" << output;
    const std::string jar = nuCheckerJar();
    if (!jar.empty() && fs::exists(jar)) {
        std::string line = "java -jar '" + jar + "' --errors-only";
        for (const std::string& file : files) line += " '" + file + "'";
        EXPECT_EQ(command(line, output), 0) << output;
    }
}

TEST_F(BatchLinkCheckHttp, WithALinkTableForEveryPageTheRedirectsAreListedAsRedirected)
{
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagAlwaysLinkReport;
    run();
    std::string pages;
    for (int p = 1; p <= 4; ++p) pages += report("out-" + std::to_string(p) + ".html");
    EXPECT_EQ(occurrences(pages, "<table class=\"linkcheck\">"), Pages);
    EXPECT_EQ(occurrences(pages, "<span class=\"linkstatus badlinkstatus\">404 Not Found</span>"), Broken);
    EXPECT_EQ(occurrences(pages, "<span class=\"linkstatus warninglinkstatus\">200 OK</span>"), Moved);
    EXPECT_EQ(occurrences(pages, " links extracted; 0 bad, 1 warning, "), Moved);
    // Every checked row has the time its check took.
    EXPECT_EQ(occurrences(pages, "<td class=\"rtime\"><span class=\"rtime"), Broken + Moved);
    EXPECT_EQ(occurrences(pages, "<td class=\"rtime\">-</td>"), 0);
    for (int k = 1; k <= Moved; ++k)
        EXPECT_EQ(occurrences(pages, "Redirected 2 times, to " + url8("/moved/final-" + std::to_string(k) + ".html")
                                         + " (moved permanently"),
                  1)
            << k;
    // Each redirect once in the master link report, whichever way its row came.
    const std::string mlr = report("out_MLR.html");
    EXPECT_NE(mlr.find("<a id=\"mlr_bad\">Bad Links (10)</a>"), std::string::npos);
    EXPECT_NE(mlr.find("id=\"mlr_warning\">Warning Links (3)</a>"), std::string::npos);
    EXPECT_EQ(occurrences(mlr, "<li><span class=\"mlr_status\">200 OK</span> <span class=\"mlr_reason\">(Redirected 2 times, to "
                                   + url8("/moved/final-")),
              Moved);
}

TEST_F(BatchLinkCheckHttp, TheAgentThatTheHookGivesALinkIsTheOneItIsCheckedWith)
{
    run("function onLinkCanLinkCheck() {\n"
        "    if (strpos($olclc_link, '/gone/') > 0) { $olclc['useragent'] = 'Preset-Agent/2.0'; } }\n");
    EXPECT_EQ(window.count("An error occurred"), 0);
    int preset = 0, other = 0;
    for (const std::string& line : server.requests()) {
        if (line.rfind("HEAD ", 0) != 0) continue;
        const bool gone = line.find(" /gone/") != std::string::npos;
        const bool given = line.find("User-Agent=Preset-Agent/2.0") != std::string::npos;
        EXPECT_EQ(gone, given) << line;
        ++(given ? preset : other);
    }
    EXPECT_EQ(preset, Broken);
    EXPECT_EQ(other, Pages + 3 * Moved);
}

}  // namespace
