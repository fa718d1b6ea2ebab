// URL targets of whole Batch Wizard runs fetched from a site on 127.0.0.1: the limit of requests at
// once, time-outs and retries by status, the media types, credentials by path and across origins,
// redirects, and a run that ends by an exception while requests still run.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "HostileHttpServer.h"
#include "BatchHttpClientPool.h"
#include "BatchHttpSupport.h"
#include "KyDownloadLimits.h"
#include "KyRegistryExW.h"
#include "KyTempFiles.h"
#include "interfaceclass.h"

using namespace batchtest;

namespace {

// Records each target it is given with its flags2 and the size of its downloaded document.
class DownloadStep : public KyBatchTargetStep {
public:
    // The object registers itself as the batch target step on construction and withdraws by
    // passing null on destruction, so it must outlive the run that calls it. The slot holds one
    // pointer, so a second DownloadStep alive at the same time would take the place of the first.
    DownloadStep() { KySetBatchTargetStep(this); }
    ~DownloadStep() override { KySetBatchTargetStep(nullptr); }
    void process(BatchWizardJobClass& job, BatchWizTargetClass& target) override
    {
        {
            // The lock covers just the map entry and is released before onProcess runs. std::mutex
            // is not recursive, so a callback that called all() with the lock still held would
            // deadlock. The key is the target's address: a second call for the same address
            // overwrites the first, so the size of the map counts distinct addresses, not calls.
            std::lock_guard lock(mutex);
            seen[u8(target.target)] = {target.flags2, BatchWizardJobClass::downloadSize(target)};
        }
        // Runs before process() returns, so a test can look at state that exists while a target is
        // being processed, such as its temporary file.
        if (onProcess) onProcess();
        // No validation happens here, so the step does the bookkeeping itself: it marks the target
        // as started and adds it to the job's count.
        target.flags |= BatchWizTargetClass::FlagStarted;
        job.targetsStarted.fetch_add(1);
    }
    // Returns a copy made under the lock. Using [] on that copy adds a missing address with flags
    // 0 and size 0 to the copy alone, so a test that needs presence asks with count() or find().
    std::map<std::string, std::pair<uint32_t, uint64_t>> all()
    {
        std::lock_guard lock(mutex);
        return seen;
    }
    // Guards seen, but not onProcess, which a test therefore sets before it starts the run.
    std::mutex mutex;
    // First is flags2 as it stood when the target reached the step, second is the size of its
    // downloaded document.
    std::map<std::string, std::pair<uint32_t, uint64_t>> seen;
    std::function<void()> onProcess;
};

// The download files in the per-user temporary folder, with their modes.
std::vector<std::pair<std::string, unsigned>> downloadFiles()
{
    std::vector<std::pair<std::string, unsigned>> out;
    const std::filesystem::path folder = u8(KyTempFiles::userTempFolder());
    // With an error code, a folder that cannot be opened yields an empty listing instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind("download-", 0) == 0)
            out.emplace_back(entry.path().string(), static_cast<unsigned>(entry.status().permissions()));
    return out;
}

// Each test puts pages on the site and their addresses in window.targets, calls run(), then
// compares three records: what the site was asked, what the step was given and what the window was
// told. The members are destroyed in reverse order, the site first and the step before the window,
// so no run may still be going by then; TearDown waits for that.
class BatchHttpDownloads : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);  // moderate
        BatchWizClass::of(program->batchOptions)->tool = BatchWizClass::ToolValidate;
        application();
    }
    void TearDown() override
    {
        // A failed ASSERT returns at once, so the sandbox is not taken down by the base class
        // while a run still uses it.
        ASSERT_TRUE(waitForRun());
        BatchSandbox::TearDown();
    }
    void run()
    {
        // The run goes on in the background after startRun, so results may be read only after the
        // wait. A failed ASSERT leaves this helper alone; the calling test continues with its
        // checks.
        startRun(window);
        ASSERT_TRUE(waitForRun());
    }
    bool hasLineStarting(const std::string& prefix) { return window.count(prefix) > 0; }
    // Lines of the run itself: the end of the run repeats its important lines, which are not counted.
    int linesContaining(const std::string& part)
    {
        int n = 0;
        for (const std::string& line : window.allLines()) {
            if (line.rfind("The following is a repeat of ", 0) == 0) break;
            // Adds 1 for a line that holds the text, however often the text occurs in it.
            n += line.find(part) != std::string::npos;
        }
        return n;
    }

    FakeClock clock;
    FakeWindow window;
    DownloadStep step;
    TestSite site;
};

// With 60 pages of 300 ms each and five at a time, the fetches need at least twelve rounds, about
// 3.6 s. That keeps the limit reached for long enough to be reported and to show in the arrival
// times.
TEST_F(BatchHttpDownloads, SixtyAddressesAreFetchedWithNoMoreRequestsAtOnceThanTheLimit)
{
    BatchWizClass::of(program->batchOptions)->maxConcurrentHTTPRequests = 5;
    for (int i = 0; i < 60; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".html";
        site.page(path, SitePage::html(simplePage(path)).slow(300));
        ASSERT_NE(addUrlTarget(window.targets, site.url(path)), nullptr);
    }
    run();
    EXPECT_EQ(step.all().size(), 60u);
    for (const auto& [url, facts] : step.all()) EXPECT_GT(facts.second, 100u) << url;
    for (int i = 0; i < 60; ++i) EXPECT_EQ(site.count("/p" + std::to_string(i) + ".html"), 1);
    EXPECT_TRUE(hasLineStarting("Maximum concurrent HTTP request limit reached (5). Waiting for one or more previous "
                                "requests to complete..."));
    EXPECT_TRUE(hasLineStarting("Initiated a total of 60 URL downloads."));
    // Each answer takes 300 ms, so no window of 200 ms sees more arrivals than there are clients.
    const std::vector<long long> times = site.arrivals();
    // One arrival for each page is needed before the times mean anything: a retry or a missing
    // request would distort the windows counted below.
    ASSERT_EQ(times.size(), 60u);
    size_t most = 0;
    // Each arrival opens a window of 200 ms that includes the arrival itself. For arrivals at 0,
    // 2, 4, 6, 8 and 305 ms, the window from 0 counts five and the one from 305 counts one, so
    // most becomes 5.
    for (size_t i = 0; i < times.size(); ++i)
        most = std::max<size_t>(most, std::count_if(times.begin(), times.end(), [&](long long t) {
                                    return t >= times[i] && t < times[i] + 200;
                                }));
    EXPECT_LE(most, 5u);
    EXPECT_GE(most, 3u);  // and they did run side by side
}

// Both values must behave as a limit of 1, which the waiting line shows by naming (1) and not the
// configured number.
TEST_F(BatchHttpDownloads, ALimitOfZeroOrLessServesOneRequestAtATime)
{
    for (int limit : {0, -4}) {
        BatchWizClass::of(program->batchOptions)->maxConcurrentHTTPRequests = limit;
        // Targets and lines are emptied for each round, so that lines of the first round cannot
        // satisfy the checks of the second. The step's map is kept on purpose for the final count:
        // two rounds of three addresses make 6.
        window.targets.clear();
        window.lines.clear();
        for (int i = 0; i < 3; ++i) {
            // The limit is part of the path ("/z0-0.html", "/z-4-0.html"), so the rounds do not
            // overwrite each other's entries in the step's map.
            const std::string path = "/z" + std::to_string(limit) + "-" + std::to_string(i) + ".html";
            site.page(path, SitePage::html(simplePage(path)));
            ASSERT_NE(addUrlTarget(window.targets, site.url(path)), nullptr);
        }
        run();
        EXPECT_TRUE(hasLineStarting("Maximum concurrent HTTP request limit reached (1)."));
        EXPECT_TRUE(hasLineStarting("Initiated a total of 3 URL downloads."));
    }
    EXPECT_EQ(step.all().size(), 6u);
}

TEST_F(BatchHttpDownloads, LargeDocumentsWaitInPrivateTemporaryFilesThatGoWithTheRun)
{
    // Comment lines are appended until the page reaches 5 MiB, enough for its body to be kept in a
    // file, while the small page stays in memory.
    std::string large = simplePage("large");
    while (large.size() < 5u * 1024 * 1024) large += "<!-- filler of a large page -->\n";
    site.page("/large.html", SitePage::html(large));
    site.page("/small.html", SitePage::html(simplePage("small")));
    ASSERT_NE(addUrlTarget(window.targets, site.url("/large.html")), nullptr);
    ASSERT_NE(addUrlTarget(window.targets, site.url("/small.html")), nullptr);
    std::vector<std::pair<std::string, unsigned>> during;
    // The order in which the two targets reach the step is not fixed. An empty listing is
    // therefore tried again at the next call, and the first listing with a file in it is kept.
    step.onProcess = [&] {
        if (during.empty()) during = downloadFiles();
    };
    run();
    ASSERT_EQ(step.all().count(site.url8("/large.html")), 1u);
    // Equal sizes show that the whole document reached the step, although it was held in a file.
    EXPECT_EQ(step.all()[site.url8("/large.html")].second, large.size());
    EXPECT_EQ(step.all()[site.url8("/small.html")].second, simplePage("small").size());
    // Only the large one went into a file, readable by its owner alone; none is left afterwards.
    ASSERT_EQ(during.size(), 1u);
    // The mask keeps the nine permission bits; 0600 is read and write for the owner and nothing
    // for group or others.
    EXPECT_EQ(during[0].second & 0777u, 0600u);
    EXPECT_TRUE(downloadFiles().empty());
}

TEST_F(BatchHttpDownloads, ATimedOutRequestIsReportedAndTriedAgain)
{
    // The limit is in seconds. The first answer takes 20 s and so must exceed it, while the answer
    // set by then() comes without delay and lets the second try succeed.
    BatchWizClass::of(program->batchOptions)->urlDownloadTimeout = 1;
    site.page("/slow.html", SitePage::html(simplePage("slow")).slow(20000).then([](int) {
                  return SitePage::html(simplePage("slow"));
              }));
    ASSERT_NE(addUrlTarget(window.targets, site.url("/slow.html")), nullptr);
    const auto begin = std::chrono::steady_clock::now();
    run();
    const auto took = std::chrono::steady_clock::now() - begin;
    const std::string url = site.url8("/slow.html");
    int timeouts = 0;
    for (const std::string& line : window.allLines()) {
        // The elapsed seconds follow this prefix and vary from run to run, so the line is
        // recognised by its start and compared from "s) for the request" onwards.
        if (line.rfind("A timeout occurred (in ", 0) != 0) continue;
        ++timeouts;
        // The headers came in time (status 200); the body did not.
        EXPECT_NE(line.find("s) for the request \"" + url + "\". Failed Count: 1, Error: 42 (Operation was aborted by an application callback), "
                            "Status: 200, Reason: "
                            "Connection aborted due to timeout. Will retry up to 3 times."),
                  std::string::npos)
            << line;
    }
    EXPECT_EQ(timeouts, 1);
    EXPECT_TRUE(hasLineStarting("Requested (Try #2): \"" + url + "\"."));
    // One request that timed out and one that succeeded: a third would mean that a successful
    // retry was repeated.
    EXPECT_EQ(site.count("/slow.html"), 2);
    EXPECT_EQ(step.all().count(url), 1u);
    // Aborted after the limit of a second, not when the slow answer would have ended (20 s; the
    // bound is a hang guard).
    EXPECT_LT(took, std::chrono::milliseconds(12000));
}

TEST_F(BatchHttpDownloads, OnlyTransientStatusesAreTriedAgainUpToThreeTries)
{
    // Of the three statuses only 500 is asked again, up to three requests in all; 503 and 404 are
    // final at the first answer.
    const struct {
        int status;
        int tries;
    } cases[] = {{500, 3}, {503, 1}, {404, 1}};
    for (const auto& c : cases) {
        const std::string path = "/status" + std::to_string(c.status);
        site.page(path, SitePage::answer(c.status, "failed"));
        ASSERT_NE(addUrlTarget(window.targets, site.url(path)), nullptr);
    }
    run();
    EXPECT_TRUE(step.all().empty());
    for (const auto& c : cases) {
        const std::string path = "/status" + std::to_string(c.status);
        const std::string url = site.url8(path);
        EXPECT_EQ(site.count(path), c.tries) << path;
        // Error 0 is libcurl's code for a transfer that worked, so the failure here comes from the
        // HTTP status alone. Each status occurs in one case, which lets this text identify the
        // case without its address.
        const std::string status = ", Error: 0, Status: " + std::to_string(c.status) + ", Reason: ";
        EXPECT_EQ(linesContaining("An error occurred for the request \"" + url + "\". Failed Count: "), c.tries);
        // A line promising a retry follows each failed try except the last. For 500 that makes two
        // such lines, and the third failure, with "Failed Count: 3", ends with "(tried 3 times)"
        // instead.
        EXPECT_EQ(linesContaining(status + "Failed. Will retry up to 3 times."), c.status == 500 ? 2 : 0) << path;
        const std::string end = c.tries == 1 ? " This target will not be processed (tried 1 time)."
                                             : " This target will not be processed (tried 3 times).";
        EXPECT_EQ(linesContaining("Failed Count: " + std::to_string(c.tries) + status
                                  + (c.status == 404 ? "Not Found." : "Failed.") + end),
                  1)
            << path;
    }
}

TEST_F(BatchHttpDownloads, AnAnswerOverTheDownloadLimitIsRefusedWithItsReasonAndNotTriedAgain)
{
    {
        // The inner block ends the life of the registry object before the limits are read again,
        // and reload() then puts the new 1 MB limit into effect for this run.
        KyRegistryExW settings(0);
        ASSERT_TRUE(settings.OpenKey(KyRegFunctions::ProductKey, true));
        settings.WriteInteger(u"WebDownloadMaxSizeMB", 1);
        settings.CloseKey();
    }
    KyDownloadLimits::reload();
    // The loop ends at 3 << 19 = 1572864 bytes, which is 1.5 MiB, or less than one 30-byte line
    // beyond it. That is over the limit of 1 MB and still reads as "1.5 MB" in the expected
    // message.
    std::string big = "<!DOCTYPE html>\n<title>big</title>\n";
    while (big.size() < (3u << 19)) big += "<p>a line of a large page</p>\n";
    site.page("/big.html", SitePage::html(big));
    site.page("/small.html", SitePage::html(simplePage("small")));
    ASSERT_NE(addUrlTarget(window.targets, site.url("/big.html")), nullptr);
    ASSERT_NE(addUrlTarget(window.targets, site.url("/small.html")), nullptr);
    run();
    KyDownloadLimits::reload();
    const std::string url = site.url8("/big.html");
    EXPECT_EQ(site.count("/big.html"), 1) << "not tried again";
    EXPECT_EQ(linesContaining("An error occurred for the request \"" + url + "\". Failed Count: 1, Error: 63 (Maximum file size exceeded), Status: 200, "
                              "Reason: The answer is larger than the limit of 1 MB set for downloads (1.5 MB announced). "
                              "This target will not be processed (tried 1 time)."),
              1);
    EXPECT_EQ(step.all().count(url), 0u);
    // Refusing one answer must not affect other targets of the same run.
    EXPECT_EQ(step.all().count(site.url8("/small.html")), 1u);
    EXPECT_TRUE(downloadFiles().empty());
}

// Malformed answers (a status outside 100-599, broken chunked bodies) are failed downloads with
// their reason, never a processed document holding part of a body.
TEST_F(BatchHttpDownloads, AMalformedAnswerIsAFailedDownload)
{
    // In the first row the body "<p>x" has exactly the 4 bytes that Content-Length gives, so the
    // status 000 is its only fault. The other two rows break the chunked body instead.
    const struct {
        std::string answer;
        const char* reason;
    } rows[] = {
        {"HTTP/1.1 000 OK\r\nContent-Type: text/html\r\nContent-Length: 4\r\n\r\n<p>x",
         "Reason: The server's answer is malformed: its status is outside 100-599"},
        {hostile::brokenChunkAnswer("ZZ"), "Reason: The server's answer is malformed: a broken chunk size"},
        {hostile::brokenChunkings()[1].answer, "Reason: The answer was cut short"},
    };
    // Each malformed answer has a server of its own, all kept alive until the run is over.
    // servers[i] belongs to rows[i], which the checks below rely on.
    std::vector<std::unique_ptr<hostile::Server>> servers;
    for (const auto& row : rows) {
        servers.push_back(std::make_unique<hostile::Server>(row.answer));
        ASSERT_NE(addUrlTarget(window.targets, servers.back()->url("/odd.html")), nullptr);
    }
    run();
    for (size_t i = 0; i < servers.size(); ++i) {
        const std::string url = u8(servers[i]->url("/odd.html"));
        SCOPED_TRACE(url);
        // A single error line for each address also shows that a malformed answer is not tried
        // again.
        EXPECT_EQ(linesContaining("An error occurred for the request \"" + url + "\""), 1);
        EXPECT_EQ(linesContaining(rows[i].reason), 1);
        EXPECT_EQ(step.all().count(url), 0u) << "not processed";
    }
    EXPECT_TRUE(downloadFiles().empty());
}

// The type is compared without regard to case or to parameters such as charset. For text/plain the
// extension decides, so "/plain.css" is CSS and "/plain.txt" gets no flag, but text/html prevails
// over the extension, so "/page.css" gets no flag either.
TEST_F(BatchHttpDownloads, TheMediaTypeDecidesHowADocumentIsChecked)
{
    const struct {
        const char* path;
        const char* type;
        uint32_t flags2;
    } cases[] = {
        {"/style", "text/css", BatchWizTargetClass::Flag2ValidateAsCSS},
        {"/a.js", "application/javascript; charset=utf-8", BatchWizTargetClass::Flag2ValidateAsJavaScript},
        {"/b", "TEXT/ECMAScript", BatchWizTargetClass::Flag2ValidateAsJavaScript},
        {"/c", "text/jscript", BatchWizTargetClass::Flag2ValidateAsJavaScript},
        {"/plain.css", "text/plain", BatchWizTargetClass::Flag2ValidateAsCSS},
        {"/plain.txt", "text/plain", 0},
        {"/page.css", "text/html; charset=utf-8", 0},
        {"/page2", "text/html", 0},
    };
    for (const auto& c : cases) {
        // The same body is served for every case, so a difference in the flags can come only from
        // the type or the path.
        site.page(c.path, SitePage::html("body { }").typed(c.type));
        ASSERT_NE(addUrlTarget(window.targets, site.url(c.path)), nullptr);
    }
    run();
    const auto seen = step.all();
    for (const auto& c : cases) {
        auto found = seen.find(site.url8(c.path));
        ASSERT_NE(found, seen.end()) << c.path;
        // Both flags are masked in, so a target that wrongly carried the other flag as well would
        // fail, while unrelated bits of flags2 are ignored.
        EXPECT_EQ(found->second.first & (BatchWizTargetClass::Flag2ValidateAsCSS
                                         | BatchWizTargetClass::Flag2ValidateAsJavaScript),
                  c.flags2)
            << c.path;
    }
}

TEST_F(BatchHttpDownloads, ARedirectChainIsFollowedAndEachHopReported)
{
    site.page("/old", SitePage::redirect(site.url8("/middle")));
    site.page("/middle", SitePage::redirect(site.url8("/new.html")));
    site.page("/new.html", SitePage::html(simplePage("new")));
    ASSERT_NE(addUrlTarget(window.targets, site.url("/old")), nullptr);
    run();
    const std::string old = site.url8("/old"), middle = site.url8("/middle"), last = site.url8("/new.html");
    EXPECT_TRUE(hasLineStarting("The request for \"" + old + "\" was redirected to \"" + middle + "\"."));
    EXPECT_TRUE(hasLineStarting("The request for \"" + middle + "\" (a previous redirect) was redirected to \"" + last
                                + "\"."));
    // The document is recorded under the address the user gave, not under the one where the
    // redirects ended.
    ASSERT_EQ(step.all().count(old), 1u);
    EXPECT_GT(step.all()[old].second, 50u);
}

TEST_F(BatchHttpDownloads, SpacesInAnAddressAreSentEncodedAndTheRequestLineSaysSo)
{
    // The site knows the page only by its encoded path, so an address sent with a raw space would
    // not find it. The target itself keeps the address as typed, and that is the key the step
    // records.
    site.page("/with%20space.html", SitePage::html(simplePage("space")));
    ASSERT_NE(addUrlTarget(window.targets, site.url("/with space.html")), nullptr);
    run();
    EXPECT_EQ(site.count("/with%20space.html"), 1);
    EXPECT_TRUE(hasLineStarting("Requested: \"" + site.url8("/with%20space.html")
                                + "\". IMPORTANT: Encoded one or more space characters as %20 (URLs cannot contain "
                                  "spaces)."));
    EXPECT_EQ(step.all().count(site.url8("/with space.html")), 1u);
}

TEST_F(BatchHttpDownloads, CredentialsGoToTheAddressesBelowTheirTargetAndNeverToAnotherOrigin)
{
    // A second server on the same host has another port, which is enough to make it another
    // origin.
    TestSite elsewhere;
    elsewhere.page("/away.html", SitePage::html(simplePage("away")).withAuth());
    for (const char* path : {"/private/a.html", "/private/sub/b.html", "/public/c.html"})
        site.page(path, SitePage::html(simplePage(path)).withAuth());
    site.page("/private/go", SitePage::redirect(elsewhere.url8("/away.html")));
    for (bool siteWide : {false, true}) {
        SCOPED_TRACE(siteWide ? "site-wide" : "by folder");
        // Only bit 0x1 of flags2 is changed: set, it widens the credentials from the target's
        // folder to the whole site.
        program->interfaceRecord->flags2 = siteWide ? (program->interfaceRecord->flags2 | 0x1)
                                                    : (program->interfaceRecord->flags2 & ~0x1u);
        window.targets.clear();
        // Only this target is given a name and password. Its folder is "/private/", so in the
        // first round "/private/sub/b.html" is covered and "/public/c.html" is not.
        BatchWizTargetClass* given = addUrlTarget(window.targets, site.url("/private/a.html"));
        ASSERT_NE(given, nullptr);
        given->setString(u"user", BatchWizTargetClass::StringUserName);
        given->setString(u"secret", BatchWizTargetClass::StringPassword);
        given->setInteger(&window.targets, 1, BatchWizTargetClass::IntegerCredentials);
        for (const char* path : {"/private/sub/b.html", "/public/c.html", "/private/go"})
            ASSERT_NE(addUrlTarget(window.targets, site.url(path)), nullptr);
        run();
        // The step's map is not emptied between the rounds, so the narrower scope has to run
        // first. In the opposite order "/public/c.html" would still be there from the site-wide
        // round.
        const auto seen = step.all();
        EXPECT_TRUE(seen.count(site.url8("/private/a.html")));
        EXPECT_TRUE(seen.count(site.url8("/private/sub/b.html")));
        EXPECT_EQ(seen.count(site.url8("/public/c.html")), siteWide ? 1u : 0u);
        // The redirect leads to a page that asks for credentials on the other origin. As none are
        // sent there, the target fails in both rounds.
        EXPECT_EQ(seen.count(site.url8("/private/go")), 0u);
    }
    // The other origin was asked, and never given the credentials.
    ASSERT_FALSE(elsewhere.requestsOf("/away.html").empty());
    for (const httptest::Request& r : elsewhere.requestsOf("/away.html")) EXPECT_FALSE(r.hasHeader("Authorization"));
}

TEST_F(BatchHttpDownloads, ARunEndedByAnExceptionAbortsItsRequestsBeforeTheJobGoes)
{
    for (int i = 0; i < 8; ++i) {
        const std::string path = "/hang" + std::to_string(i);
        site.page(path, SitePage::html(simplePage(path)).slow(20000));
        ASSERT_NE(addUrlTarget(window.targets, site.url(path)), nullptr);
    }
    // The hand-over of this line fails once requests have reached the site.
    window.throwOnLine = "Waiting for all (if any) HTTP/HTTPS downloads to finish...";
    // Holds the exception back until at least one request has arrived, so that there is something
    // to abort when it is thrown.
    window.beforeThrow = [&] {
        // A hang guard: the requests go out at once.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (site.arrivals().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // The bound of 15 s checked below lies above the 10 s that the hang guard may use and below
    // the 20 s of the slow pages.
    const auto begin = std::chrono::steady_clock::now();
    run();
    EXPECT_GE(site.arrivals().size(), 1u);
    // The pages answer after 20 s: a run that waited for them instead of aborting them takes that long.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(15));
    EXPECT_TRUE(step.all().empty());
    // The exception must not leave a job thread behind that could still use the job.
    EXPECT_EQ(TBatchJobThread::liveThreads(), 0);
}

TEST_F(BatchHttpDownloads, HttpsPagesAreFetchedOnlyFromAVerifiedServer)
{
    // The test authority has to be trusted before the run, or the good server would be refused
    // too. Both servers offer the same page, so only their certificates can make the difference.
    TestSite::trustTestAuthority();
    TestSite good(TestSite::fixture("local.pem"), TestSite::fixture("local.key"));
    TestSite misnamed(TestSite::fixture("other.pem"), TestSite::fixture("other.key"));
    good.page("/secure.html", SitePage::html(simplePage("secure")));
    misnamed.page("/secure.html", SitePage::html(simplePage("secure")));
    ASSERT_NE(addUrlTarget(window.targets, good.url("/secure.html")), nullptr);
    ASSERT_NE(addUrlTarget(window.targets, misnamed.url("/secure.html")), nullptr);
    run();
    EXPECT_EQ(step.all().count(good.url8("/secure.html")), 1u);
    EXPECT_EQ(step.all().count(misnamed.url8("/secure.html")), 0u);
    EXPECT_TRUE(misnamed.requestsOf("/secure.html").empty()) << "nothing was sent";
    // The failed certificate check ends the target at the first try, with libcurl's error 60.
    EXPECT_EQ(linesContaining("An error occurred for the request \"" + misnamed.url8("/secure.html")
                              + "\". Failed Count: 1, Error: 60 (SSL peer certificate or SSH remote key was not OK)"),
              1);
}

TEST(BatchHttpScope, CredentialScopesAreTheFolderOrTheSite)
{
    const struct {
        const char16_t* url;
        bool root;
        const char16_t* scope;
    } cases[] = {
        {u"http://h/a/b/c.html?x=/y", false, u"http://h/a/b/"},
        {u"http://h/a/b/c.html", true, u"http://h/"},
        {u"https://h:8443", false, u"https://h:8443/"},
        {u"https://h:8443?q", true, u"https://h:8443/"},
        {u"ftp://h/a", false, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(KyBatchHttp::pathScope(c.url, c.root), c.scope) << u8(std::u16string(c.url));
}

}  // namespace
