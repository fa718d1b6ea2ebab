// Following links: which links of a target become targets, the depth they carry, duplicates; the
// master link list; and a target's link table and master link report rows. The job runs on the
// test's thread with hand-made link lists.
#include <algorithm>

#include "BatchLinkChecker.h"
#include "BatchLinkList.h"
#include "BatchRunSupport.h"
#include "FileStore.h"
#include "KyWide.h"

using namespace batchtest;

namespace {

// Each test drives one job directly, with no run started: it adds targets, hangs a link list on
// them by hand, calls the step under test and looks at the job's lists, counters and drained
// lines.
class BatchFollowLinks : public BatchSandbox {
protected:
    // The base SetUp comes first because the options reached through program are used on the next
    // line. The job is made last, when the verbosity is already set, so the tests can look for its
    // lines.
    void SetUp() override
    {
        BatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(3);  // maximum
        job = std::make_unique<BatchWizardJobClass>(window, -1);
    }
    // Targets go into the job's own list. The tests pass 0x8 as kind with a local path and 0x20
    // with an http address. The result can be null, so callers assert on it before use.
    BatchWizTargetClass* addTarget(const char16_t* text, unsigned kind)
    {
        return BatchWizardJobClass::addTarget(job.get(), &job->targets, text, kind | BatchWizardJobClass::AddNoWindow);
    }
    // The record is made through a list, as in a run, and then copied out: the list ends with this
    // function, and a reference into it would dangle. Flags, line and position are all 0, so a
    // flag seen later was set by the code under test.
    static BatchLinkRecord link(const char16_t* text, const char16_t* type = u"a href")
    {
        BatchLinkList list;
        BatchLinkRecord& made = list.add(StrStore(text), StrStore(type), 0, 0, 0);
        BatchLinkRecord copy = made;
        return copy;
    }
    // Keeps the order of followedTargets, so a test can compare both which links were taken and in
    // what order they were found.
    std::vector<std::string> followed()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < job->followedTargets->size(); ++i)
            out.push_back(u8(job->followedTargets->at(i)->target));
        return out;
    }

    // Members are destroyed in reverse order, so the job goes before the window it was given. Keep
    // the job last.
    FakeClock clock;
    FakeWindow window;
    std::unique_ptr<BatchWizardJobClass> job;
};

TEST_F(BatchFollowLinks, TheRuleDecidesEachLinkByTypePrefixExtensionAndMediaType)
{
    BatchWizTargetClass* file = addTarget(u"/site/index.html", 0x8);
    BatchWizTargetClass* web = addTarget(u"http://example.com/docs/index.html", 0x20);
    ASSERT_TRUE(file && web);
    const StrStore types(u"text/html");
    // The target holds a pointer to the string, not a copy, so this local has to outlive the calls
    // that use it. The same goes for the limits and extension lists below.
    web->flMimeTypes = &types;
    const StrStore anyScheme(u"*://example.com/docs/");
    const StrStore siteFolder(u"/site/");
    const StrStore webFolder(u"HTTP://Example.COM/Docs/");
    // limitTo is put into the target before the call, null meaning no limit; follow is the
    // expected result and flags the expected value of the out parameter.
    struct Case {
        BatchWizTargetClass* target;
        const StrStore* limitTo;
        const char16_t* link;
        const char16_t* type;
        bool follow;
        unsigned flags;
    };
    // An unknown extension parts the two targets: notes.xyz is refused on the file target, while
    // data.xyz on the web target is accepted with AuxByMediaType. In the "*:" rows the scheme
    // stands for the star only, so "://example.com/docs/" must come right after it; the row with
    // that address inside its query is refused because "://evil.test" follows the scheme instead.
    const Case cases[] = {
        {file, nullptr, u"file:///site/a.html", u"a href", true, 0},
        // An image source is never followed, whatever its extension.
        {file, nullptr, u"file:///site/a.html", u"IMG SRC", false, 0},
        // A file target follows only local paths.
        {file, nullptr, u"http://example.com/a.html", u"a href", false, 0},
        {file, &siteFolder, u"file:///site/sub/b.htm", u"a href", true, 0},
        {file, &siteFolder, u"file:///other/b.htm", u"a href", false, 0},
        // A limit is a beginning of the address, in any case.
        {web, &webFolder, u"http://example.com/docs/a.html", u"a href", true, 0},
        {web, &webFolder, u"http://example.com/doc/a.html", u"a href", false, 0},
        // The no-follow list wins; a query and a fragment do not hide the extension.
        {file, nullptr, u"file:///site/photo.jpg?size=2#top", u"a href", false, 0},
        {file, nullptr, u"file:///site/notes.xyz", u"a href", false, 0},
        {file, nullptr, u"file:///site/folder/", u"a href", true, 0},
        // "*:" takes any scheme of up to five letters before the rest.
        {web, &anyScheme, u"http://example.com/docs/a.html", u"a href", true, 0},
        {web, &anyScheme, u"https://example.com/docs/b.php", u"a href", true, 0},
        {web, &anyScheme, u"http://example.com/other/a.html", u"a href", false, 0},
        {web, &anyScheme, u"http://evil.test/?u=example.com/docs/", u"a href", false, 0},
        // A session id after the name hides the extension, which then decides.
        {web, nullptr, u"http://example.com/docs/page.php;jsessionid=ABC123", u"a href", true, 0},
        {web, nullptr, u"http://example.com/docs/pic.gif;jsessionid=ABC123", u"a href", false, 0},
        // Unknown or no extension: the media type decides when fetched.
        {web, nullptr, u"http://example.com/docs/data.xyz", u"a href", true, BatchWizTargetClass::AuxByMediaType},
        {web, nullptr, u"http://example.com/docs/", u"a href", true, BatchWizTargetClass::AuxByMediaType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(std::u16string(c.link)) + " from " + u8(c.target->target));
        c.target->flLimitTo = c.limitTo;
        BatchLinkRecord record = link(c.link, c.type);
        // No row expects 99, so the check of flags also proves that addFLLinksAux writes the out
        // parameter when it refuses a link, where 0 is expected.
        unsigned flags = 99;
        EXPECT_EQ(c.target->addFLLinksAux(&record, flags), c.follow);
        EXPECT_EQ(flags, c.flags);
    }
    unsigned flags = 0;
    // A null record is an ordinary refusal, not an error.
    EXPECT_FALSE(file->addFLLinksAux(nullptr, flags));
    // The target's own lists replace the options' default ones.
    const StrStore only(u"xyz"), none(u"");
    // With no limit set, only the extension lists decide. Both answers turn round from the table
    // above: notes.xyz, refused there, is now followed, and a.html, followed there, is refused, so
    // the target's list is not merely added to the default one.
    file->flLimitTo = nullptr;
    file->flExtensions = &only;
    file->flExtensionsNoFollow = &none;
    BatchLinkRecord xyz = link(u"file:///site/notes.xyz"), html = link(u"file:///site/a.html");
    EXPECT_TRUE(file->addFLLinksAux(&xyz, flags));
    EXPECT_FALSE(file->addFLLinksAux(&html, flags));
    web->flMimeTypes = nullptr;
}

TEST_F(BatchFollowLinks, LinksBecomeTargetsOnceWithTheDepthTheyCanStillGo)
{
    BatchWizTargetClass* a = addTarget(u"/site/a.html", 0x8);
    BatchWizTargetClass* b = addTarget(u"/site/b.html", 0x8);
    ASSERT_TRUE(a && b);
    // The limit is the number of steps still allowed: 2 here gives a's followed links 1. A limit
    // of -1 means none and is handed on as -1, not counted down.
    a->flDepthLimit = 2;
    b->flDepthLimit = -1;
    a->links = new BatchLinkList;
    for (const char16_t* text : {u"file:///site/c.html", u"file:///site/d.html", u"file:///site/b.html",
                                 u"file:///site/c.html"})
        a->links->add(StrStore(text), StrStore(u"a href"), 0, 1, 1);
    // Four links give two targets, in the order of the list, and each file address has become a
    // local path.
    a->addFLLinks();
    // b is a target of the run already; c, found twice, is one target.
    EXPECT_EQ(followed(), (std::vector<std::string>{"/site/c.html", "/site/d.html"}));
    for (size_t i = 0; i < job->followedTargets->size(); ++i) {
        EXPECT_EQ(job->followedTargets->at(i)->flDepthLimit, 1);
        EXPECT_EQ(job->followedTargets->at(i)->parent, a);
    }
    // Found again without a limit: the waiting target may go on without one.
    b->links = new BatchLinkList;
    // d.html already waits with a depth of 1 from a. Finding it again through b must not add a
    // second target, but must raise its limit to -1, or links reachable without a limit would be
    // cut off by whichever page was read first.
    b->links->add(StrStore(u"file:///site/d.html"), StrStore(u"a href"), 0, 1, 1);
    b->addFLLinks();
    EXPECT_EQ(followed().size(), 2u);
    EXPECT_EQ(job->followedTargets->at(1)->flDepthLimit, -1);
    // A target with no depth left follows nothing.
    BatchWizTargetClass* last = job->followedTargets->at(0);
    last->flDepthLimit = 0;
    last->links = new BatchLinkList;
    last->links->add(StrStore(u"file:///site/e.html"), StrStore(u"a href"), 0, 1, 1);
    last->addFLLinks();
    EXPECT_EQ(followed().size(), 2u);
    // One line comes from each call: a added 2, b added 0 since raising the limit of d.html is not
    // a new target, and the target with depth 0 writes only the depth line. A second "Added 0"
    // would mean that it went on to its links.
    const auto lines = drainLines(*job);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Added 2 new link targets to follow."), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Added 0 new link targets to follow."), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Follow links depth limit reached. Not following any links in this target."),
              1);
    // Once the limit was reached no link is followed.
    job->memoryLimitReached = true;
    b->links->add(StrStore(u"file:///site/f.html"), StrStore(u"a href"), 0, 1, 1);
    b->addFLLinks();
    EXPECT_EQ(followed().size(), 2u);
}

TEST_F(BatchFollowLinks, TheMasterListHoldsEachLinkOnceForEveryTarget)
{
    BatchLinkList one, two;
    constexpr uint32_t checked = BatchLinkRecord::FlagToChecker;
    one.add(StrStore(u"file:///x/b.html"), StrStore(u"a href"), checked, 1, 1);
    one.add(StrStore(u"file:///x/a.html"), StrStore(u"a href"), checked, 2, 1);
    one.add(StrStore(u"file:///x/b.html"), StrStore(u"img src"), checked, 3, 1);
    two.add(StrStore(u"file:///x/a.html"), StrStore(u"a href"), checked, 1, 1);
    // Merging replaces the records the lists point at with shared ones. An entry is then no longer
    // marked as owned, because a record used by several entries must not be deleted through one of
    // them.
    BatchMasterLinks master;
    master.merge(one);
    master.merge(two);
    // Four entries leave two records, sorted by address: a.html is first although b.html was added
    // first. The link type plays no part in the match, so the "a href" and "img src" entries for
    // b.html share a record.
    ASSERT_EQ(master.size(), 2u);
    EXPECT_EQ(u8(master.records[0]->link), "file:///x/a.html");
    EXPECT_EQ(one.entries[1].link, two.entries[0].link);
    EXPECT_EQ(one.entries[0].link, one.entries[2].link);
    for (const auto* list : {&one, &two})
        for (const BatchLinkLocation& at : list->entries)
            EXPECT_FALSE(at.owned);
    // A result set once reaches both targets' counts.
    master.records[0]->statusType = BatchLinkRecord::StatusBad;
    one.count();
    two.count();
    EXPECT_EQ(one.intOptions[BatchLinkList::OptionBad], 1);
    EXPECT_EQ(one.intOptions[BatchLinkList::OptionNotChecked], 2);
    EXPECT_EQ(two.intOptions[BatchLinkList::OptionBad], 1);
}

TEST_F(BatchFollowLinks, CheckOnlyAndExcludePatternsChooseTheLinksToCheck)
{
    // String 3 holds the patterns to exclude and string 4 those to check only. The private page
    // matches both and is refused, so excluding wins; the page under elsewhere matches neither and
    // is refused because the check-only list is set.
    job->setString(3, u"*/private/*");
    job->setString(4, u"*/site/*");
    struct Case {
        const char16_t* link;
        bool check;
    };
    for (const Case& c : {Case{u"file:///site/a.html", true}, Case{u"file:///site/private/a.html", false},
                          Case{u"file:///elsewhere/a.html", false}}) {
        SCOPED_TRACE(u8(std::u16string(c.link)));
        BatchLinkRecord record = link(c.link);
        EXPECT_EQ(job->canLinkCheck(record), c.check);
        // canLinkCheck also marks the record it accepts. The record started with flags 0, so the
        // mark can only come from that call.
        EXPECT_EQ((record.flags & BatchLinkRecord::FlagToChecker) != 0, c.check);
    }
}

// Each link is in one count of the summary row, so that they add up: a mailto: link, never handed
// to the checker, is excluded, not also not checked; it is listed with the links not checked when
// those are listed.
TEST_F(BatchFollowLinks, AMailtoLinkIsExcludedOnceAndListedWithTheLinksNotChecked)
{
    const struct {
        uint32_t rows;
        const char* summary;
        bool mailtoListed;
    } cases[] = {
        {BatchWizClass::FlagLinksOK, "2 links extracted; 0 bad, 0 warning, 1 good, 0 not checked, 1 excluded, 1 in this link report", false},
        {BatchWizClass::FlagLinksOK | BatchWizClass::FlagLinksNotChecked,
         "2 links extracted; 0 bad, 0 warning, 1 good, 0 not checked, 1 excluded, 2 in this link report", true},
    };
    // Each round uses a page name of its own, built from the row flags, so the second round gets a
    // fresh target and not the one that already has links and a report.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        job->optionFlags = c.rows | BatchWizClass::FlagAlwaysLinkReport;
        job->linkCheckOn = true;
        BatchWizTargetClass* page = addTarget(w("/site/mail" + std::to_string(c.rows) + ".html").c_str(), 0x8);
        ASSERT_TRUE(page);
        page->links = new BatchLinkList;
        // The status says not checked, yet the summary has to count this link under excluded. The
        // missing FlagToChecker decides that, and the status must not add it to a second count.
        page->links->add(StrStore(u"mailto:someone@example.org"), StrStore(u"a href"), BatchLinkRecord::FlagNoAddress, 1, 1)
            .statusType = BatchLinkRecord::StatusNotChecked;
        page->links->add(StrStore(u"file:///site/ok.html"), StrStore(u"a href"), BatchLinkRecord::FlagToChecker, 2, 1)
            .statusType = BatchLinkRecord::StatusOK;
        page->links->count();
        page->report_Link();
        ASSERT_TRUE(page->reportText);
        std::string text;
        for (size_t i = 0; i < page->reportText->getLineCount(); ++i)
            text += u8(*page->reportText->lines.at(i));
        EXPECT_NE(text.find(c.summary), std::string::npos) << text;
        // The address may stand in its cell as plain text or inside a link; either form counts as
        // listed.
        EXPECT_EQ(text.find("<td>mailto:someone@example.org</td>") != std::string::npos
                      || text.find(">mailto:someone@example.org</a></td>") != std::string::npos,
                  c.mailtoListed)
            << text;
    }
}

TEST_F(BatchFollowLinks, TheLinkTableListsTheChosenStatusesWithItsSummaryRow)
{
    BatchWizClass::of(program->batchOptions)->flags2 |= 0x400 | 0x200 | 0x2 | 0x2000;  // order, line:char, bytes, time
    job->optionFlags = 0x80 | 0x80000 | 0x1000000;                  // OK, bad, warning rows
    job->optionFlags2 = BatchWizClass::Flag2MasterLinkReport;
    job->linkCheckOn = true;
    job->masterLinkReportData = std::make_unique<BatchWizardJobClass::MasterLinkReportData>();
    job->masterLinkReportData->badLinkRows = std::make_unique<FileStore>();
    job->masterLinkReportData->warningLinkRows = std::make_unique<FileStore>();
    BatchWizTargetClass* page = addTarget(u"/site/a.html", 0x8);
    ASSERT_TRUE(page);
    page->links = new BatchLinkList;
    // The reference returned for the first link is used again after more links were added, so the
    // test relies on records staying in place while the list grows.
    const auto add = [&](const char16_t* text, int32_t status, uint32_t flags) -> BatchLinkRecord& {
        BatchLinkRecord& made = page->links->add(StrStore(text), StrStore(u"a href"), flags, 3, 7);
        made.statusType = status;
        return made;
    };
    BatchLinkRecord& bad = add(u"file:///site/gone.html", BatchLinkRecord::StatusBad, BatchLinkRecord::FlagToChecker);
    bad.statusText.setString(u"File not found");
    bad.responseMs = -1;
    add(u"file:///site/ok.html", BatchLinkRecord::StatusOK, BatchLinkRecord::FlagToChecker).byteCount = 120;
    // The status is OK but the link was never meant for the checker, so it counts as excluded and
    // not as good: the summary expects 1 good, which is ok.html.
    add(u"file:///site/excluded.html", BatchLinkRecord::StatusOK, 0);
    add(u"file:///site/unchecked.html", BatchLinkRecord::StatusNotChecked, BatchLinkRecord::FlagToChecker);
    // A second place, 9:2, for the record already entered at 3:7. It is marked as not owned, since
    // one record must not have two owners.
    page->links->entries.push_back(BatchLinkLocation{&bad, false, 9, 2});
    page->links->count();
    // Set by hand because the link check phase, which fills it in a run, is not used here. It has
    // to agree with the two entries for gone.html.
    page->badLinkCount = 2;
    page->report_Link();
    ASSERT_TRUE(page->reportText);
    std::string text;
    for (size_t i = 0; i < page->reportText->getLineCount(); ++i)
        text += u8(*page->reportText->lines.at(i));
    EXPECT_NE(text.find("<th scope=\"col\" style=\"min-width:3em\">Order</th><th scope=\"col\" "
                        "style=\"min-width:5em\">Line:Char</th><th scope=\"col\">Absolute URL</th>"),
              std::string::npos);
    // Order counts every entry: the excluded and the unlisted ones leave gaps.
    EXPECT_NE(text.find("<tr><td class=\"linkordercell\">1</td><td class=\"linkloc\">3:7</td><td>file:///site/"
                        "gone.html</td><td><span class=\"linkstatus badlinkstatus\">File not found</span></td>"
                        "<td>a href</td><td class=\"bytes\">-</td><td class=\"rtime\">-</td><td></td></tr>"),
              std::string::npos);
    // The entries are gone, ok, excluded, unchecked and gone again, so the second place of the bad
    // link has order 5 even though it is the third row listed.
    EXPECT_NE(text.find("<td class=\"linkordercell\">5</td><td class=\"linkloc\">9:2</td>"), std::string::npos);
    EXPECT_NE(text.find("<td class=\"bytes\">120</td>"), std::string::npos);
    // The counts add up to the 5 entries: 2 + 0 + 1 + 1 + 1. Three are listed, gone.html twice and
    // ok.html once, as no rows were asked for links not checked. The colspan of 8 matches the
    // eight cells of a row.
    EXPECT_NE(text.find("<tr><td class=\"linksummary\" colspan=\"8\">5 links extracted; 2 bad, 0 warning, 1 good, "
                        "1 not checked, 1 excluded, 3 in this link report</td></tr>"),
              std::string::npos);
    // The same link twice in one page is one master row counted twice.
    FileStore& rows = *job->masterLinkReportData->badLinkRows;
    ASSERT_EQ(rows.getLineCount(), 1u);
    // A master row is one stored line whose parts are split by CR LF: status text, address, the
    // page holding the link, and the number of times it occurs there.
    EXPECT_EQ(u8(*rows.lines.at(0)), "File not found\r\nfile:///site/gone.html\r\n/site/a.html\r\n2");
    EXPECT_EQ(job->masterLinkReportData->badLinkOccurrences, 2);
}

// A checker busy until its counter reaches the total; readings of the counter follow a script.
class ScriptedChecker : public KyBatchLinkChecker {
public:
    // The object registers itself as the one checker in use, replacing the one before. The
    // destructor sets null and does not restore an earlier one, so the newest object answers as
    // long as it lives.
    ScriptedChecker() { KySetBatchLinkChecker(this); }
    ~ScriptedChecker() override { KySetBatchLinkChecker(nullptr); }
    void hand(BatchLinkRecord&) override {}
    void start(int64_t) override { ++starts; }
    // Busy means that readings are left. Only linksChecked uses them up, so a caller that waits
    // without reading the counter would wait forever.
    int32_t activeThreads() override { return next < readings.size() ? 1 : 0; }
    int32_t linksToCheck() override { return 4; }
    int32_t linksChecked() override
    {
        // The hook runs before the reading is returned, so a test can change the job's state in
        // the middle of the wait. After the script the counter stays at 4, the total.
        if (onReading) onReading();
        return next < readings.size() ? readings[next++] : 4;
    }
    void stop() override { ++stops; }
    void read(BatchLinkRecord& link) override
    {
        // Records without FlagToChecker are left as they were, and with answers off so are all
        // others, as with a checker that has not finished.
        if (answers && (link.flags & BatchLinkRecord::FlagToChecker)) link.statusType = BatchLinkRecord::StatusBad;
    }
    bool answers = true;
    std::vector<int32_t> readings;
    size_t next = 0;
    int starts = 0, stops = 0;
    std::function<void()> onReading;
};

TEST_F(BatchFollowLinks, TheLinkCheckPhaseWaitsForTheCheckerThenCountsEveryTargetsLinks)
{
    ScriptedChecker checker;
    // The repeated 1 is a poll without progress, which must not end the wait. The phase has to use
    // up all four readings before it reads the results.
    checker.readings = {1, 1, 2, 4};
    BatchWizTargetClass* page = addTarget(u"/site/a.html", 0x8);
    ASSERT_TRUE(page);
    page->links = new BatchLinkList;
    page->links->add(StrStore(u"file:///site/gone.html"), StrStore(u"a"), BatchLinkRecord::FlagToChecker, 1, 1);
    page->links->add(StrStore(u"mailto:x@example.com"), StrStore(u"a"), 0, 2, 1);
    job->MergeLinkArrayWithMaster(page);
    job->ProcessArrayLinkCheck();
    EXPECT_EQ(checker.starts, 0);  // it was running already
    EXPECT_EQ(checker.next, checker.readings.size());
    const auto lines = drainLines(*job);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Link checking 100.0% complete [4<>4]..."), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Finished link checking in 2.40 seconds."), 1);
    EXPECT_EQ(page->badLinkCount, 1);
    // The mailto: link was never the checker's: excluded, not "not checked".
    EXPECT_EQ(page->links->intOptions[BatchLinkList::OptionNotChecked], 0);
    EXPECT_EQ(page->links->intOptions[BatchLinkList::OptionExcluded], 1);
    EXPECT_EQ(job->badLinkTotal, 1);
    EXPECT_EQ(job->controlWord.load() & KyBatchWizardWindow::ControlLinkCheckPhase, 0u);

    EXPECT_EQ(page->linksUnanswered, 0);

    // Stopped while waiting: the abort line, the checker stopped, the phase over, and what it had
    // answered read; a link it had not answered is one the page's report cannot call good.
    ScriptedChecker stopped;
    stopped.answers = false;
    stopped.readings = {1, 2, 3};
    // The stop is requested during the first reading, so only one of the three may be used: next
    // ends at 1.
    stopped.onReading = [&] { job->controlWord.fetch_or(KyBatchWizardWindow::ControlStop); };
    // The first phase left this link bad. Without the reset that old answer would be taken for one
    // from the stopped checker.
    page->links->entries[0].link->statusType = 0;
    job->ProcessArrayLinkCheck();
    EXPECT_EQ(stopped.next, 1u);
    EXPECT_EQ(stopped.stops, 1);
    // The count was 1 after the first phase, so it is set anew by each phase and not added to.
    EXPECT_EQ(page->badLinkCount, 0);
    EXPECT_EQ(page->linksUnanswered, 1);
    EXPECT_EQ(page->links->entries[0].link->statusType, BatchLinkRecord::StatusNotChecked);
    EXPECT_EQ(u8(page->links->entries[0].link->comment), "The run was stopped before the link checker answered.");
    // The earlier drain took the lines of the first phase, including its "Finished link checking",
    // so none may be found here.
    const auto after = drainLines(*job);
    EXPECT_EQ(std::count(after.begin(), after.end(), u8(std::u16string(BatchWizardJobClass::AbortLine))), 1);
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& line) { return line.rfind("Finished link checking", 0) == 0; }),
              0);
    EXPECT_EQ(job->controlWord.load() & KyBatchWizardWindow::ControlLinkCheckPhase, 0u);
    job->controlWord.fetch_and(~KyBatchWizardWindow::ControlStop);
}

}  // namespace
