// The further reports of a Batch Wizard run: the important messages (kept by the window as it shows
// them, repeated at the end of the run, written as a report even while the last lines still wait to
// be handed over), the by-message groups and their report, the duplicate page titles and meta
// descriptions reports, and a whole run over a small site whose every report file is reachable from
// the summary page and clean under tidy (and the Nu checker, when it is installed).
#include <QCoreApplication>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "NuCheckerJar.h"
#include "BatchEngineSupport.h"
#include "BatchReportSupport.h"

using namespace batchtest;

namespace {

using Job = BatchWizardJobClass;

// The four report switches tested here. ready() puts them into a job's optionFlags2 for the tests
// that compile without a run, and runSite() puts them into the program's options, so both kinds of
// test have the same further reports on.
constexpr uint32_t FurtherReportBits = BatchWizClass::Flag2ImportantMessages | BatchWizClass::Flag2ByMessage
                                    | BatchWizClass::Flag2DuplicateTitles
                                    | BatchWizClass::Flag2DuplicateDescriptions;

// Compiles reports without a run. Each test fills the job by hand with targets, page records,
// message groups or progress lines, calls reports_Compile_All() and reads the written files back
// with page().
class FurtherReports : public ReportJob {
protected:
    void SetUp() override
    {
        // The base goes first: ready() below needs the job and the program's options, and nothing
        // in this class makes them.
        ReportJob::SetUp();
        ready(*job);
        // The further reports take their names from this one: out_imsgs.html, out_bymsg.html,
        // out_DPT.html and out_DMD.html, with out-1.html for the first page of documents.
        setReportFile("out.html");
    }
    // A job of the fixture's kind with every further report on, pages on, no grand totals.
    void ready(BatchWizardJobClass& made)
    {
        // The mask applies to the whole parenthesis, so grand totals are off even when the
        // program's options ask for them. The flags are copied at this moment; a later change to
        // the options does not reach the job's copy.
        made.optionFlags = (BatchWizClass::of(program->batchOptions)->flags40 | BatchWizClass::FlagMultiplePages)
                           & ~BatchWizClass::FlagGrandTotals;
        made.optionFlags2 = BatchWizClass::of(program->batchOptions)->flags2 | FurtherReportBits;
        made.tool = BatchWizClass::ToolValidate;
        // Held to the end of the method, because the three setters below change the shared job
        // variables.
        std::lock_guard lock(made.jobVarsMutex);
        // A fixed date and time keep the report text the same from one test run to the next.
        made.setJobVar_WithKey(u"2026-12-14", u"startdate");
        made.setJobVar_WithKey(u"21:30:00", u"starttime");
        made.setJobVarInt_WithKey(0, u"list_good_docs_in_summary", true);
    }
    // A page record of target as a validation leaves it (null: none extracted).
    void addPage(BatchWizTargetClass* target, const char16_t* title, const char16_t* description)
    {
        // A null argument leaves the record's pointer empty, while u"" stores an empty text. The
        // duplicates report treats the two differently: empty titles form a group, and pages with
        // nothing extracted are not listed.
        Job::PageVariableClass* record = job->addPageVariableClass(target);
        if (title) record->pageTitle = std::make_unique<StrStore>(title);
        if (description) record->metaDescription = std::make_unique<StrStore>(description);
    }
    // Cuts text from the first occurrence of from up to, but not including, the next occurrence of
    // to. Without from the result is empty; without to it runs to the end of the text. An empty
    // result satisfies any check that something is absent, so pair such a check with one for
    // something present.
    std::string section(const std::string& text, const std::string& from, const std::string& to)
    {
        const size_t start = text.find(from);
        if (start == std::string::npos) return "";
        const size_t end = text.find(to, start);
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
};

// ---- important messages ----

TEST_F(FurtherReports, TheWindowKeepsImportantAndErrorLinesButNotThoseMarkedNeverImportant)
{
    job->progress_KeepImportantLine(u"plain", Job::LinePlain);
    job->progress_KeepImportantLine(u"noted", Job::LineImportant);
    job->progress_KeepImportantLine(u"failed", Job::LineError);
    // LineNotImportant outranks LineError: the line is neither kept nor counted, which is why the
    // error count below is 1 and not 2.
    job->progress_KeepImportantLine(u"summary", Job::LineError | Job::LineNotImportant);
    uint64_t errors = 0;
    const std::vector<std::u16string> kept = job->importantLines(&errors);
    EXPECT_EQ(kept, (std::vector<std::u16string>{u"noted", u"failed"}));
    EXPECT_EQ(errors, 1u);
}

// Keeping a line may wait for the list only for a limited time. If it waited without limit, the
// join below would never return, since the lock is released only after it.
TEST_F(FurtherReports, AWindowThatCannotGetTheListInTimeShowsTheLineWithoutKeepingIt)
{
    std::unique_lock held(job->importantMessages.lock);
    // The call needs a thread of its own, because the list's lock is held by this one and a second
    // attempt from the same thread would not show the contention that is tested.
    std::thread window([&] { job->progress_KeepImportantLine(u"late", Job::LineError); });
    window.join();
    // Released before importantLines(), which reads the very list that this lock guards.
    held.unlock();
    uint64_t errors = 0;
    EXPECT_TRUE(job->importantLines(&errors).empty());
    EXPECT_EQ(errors, 0u);
}

TEST_F(FurtherReports, TheEndOfARunRepeatsTheImportantLines)
{
    // The lines given to the window with their flags, and the exact progress lines that the end of
    // the run must then add.
    struct Case {
        std::vector<std::pair<std::u16string, uint32_t>> kept;
        std::vector<std::string> repeat;
    };
    // None, one and two kept lines, because the wording differs for each. One error gives "1 (out
    // of 1 important message)"; two important lines without an error give "0 (out of 2 important
    // messages)" and the plural sentences.
    const Case cases[] = {
        {{},
         {"-----------", "No important messages or errors were generated for this job.", "-----------"}},
        {{{u"broken", Job::LineError}},
         {"-----------", "Error messages: 1 (out of 1 important message)",
          "The following is a repeat of the 1 important message (or error) that was generated:", "1: broken",
          "The above is a repeat of the 1 important message (or error) that was generated.", "-----------"}},
        // An empty line keeps its number.
        {{{u"noted", Job::LineImportant}, {u"", Job::LineImportant}},
         {"-----------", "Error messages: 0 (out of 2 important messages)",
          "The following is a repeat of the 2 important messages and errors that were generated:", "1: noted",
          "2: ", "The above is a repeat of 2 important messages and errors that were generated.", "-----------"}},
    };
    for (const Case& c : cases) {
        // A new job for each case starts with an empty list; otherwise the lines kept by one case
        // would be counted in the next.
        job = std::make_unique<BatchWizardJobClass>(window, -1);
        for (const auto& [text, flags] : c.kept)
            job->progress_KeepImportantLine(text.c_str(), flags);
        // Takes away whatever progress lines are already there, so that the comparison below sees
        // only those of the repeat.
        lines();
        job->progress_OutputImportantMessages();
        // The whole list is compared, so an additional line or another order fails as well as a
        // wrong text.
        EXPECT_EQ(lines(), c.repeat);
        // The summary line is an error line only when errors were kept, and never kept itself.
        EXPECT_EQ(job->importantLines(nullptr).size(), c.kept.size());
    }
}

TEST_F(FurtherReports, TheReportHasTheLinesStillWaitingForTheWindowWhenItIsCompiled)
{
    // The report is compiled on a thread of its own while this one is the window's: the lines
    // waiting in the job's cache reach the window, and the window's list, only during the report.
    application();
    job->controlThread = nullptr;  // no hand-over while the lines are added
    job->progress_AddLine(Job::KindAlways, u"First problem, see https://example.org/help?a=1&b=2", Job::LineError);
    job->progress_AddLine(Job::KindAlways, u"Just a line", Job::LinePlain);
    job->progress_AddLine(Job::KindAlways, u"Second <problem>", Job::LinePlain | Job::LineImportant);
    // Proves that all three lines are still in the cache. Had they been handed over already, the
    // test would pass without trying what it is for.
    ASSERT_EQ(job->cachedLineCount.load(), 3);
    // Written by the compiling thread and read by this one, hence atomic.
    std::atomic<bool> done{false};
    std::thread control([&] {
        job->reports_Compile_All();
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // This thread has to keep handling events, because the compiling thread waits for it to take
    // over the cached lines. A plain join() here would leave both waiting for each other. Each
    // pass handles events for about 10 ms at most, so the flag and the time limit are looked at
    // often.
    while (!done && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done) {
        // The compiling thread waits for the window's thread for ever: fail by name instead.
        ADD_FAILURE() << "the reports were never compiled";
        // _Exit() does not flush the stdio buffers, so the failure text has to be pushed out
        // first.
        std::fflush(stdout);
        // There is no ordinary way out of the test from here: join() would block, and leaving the
        // scope with a thread that is still joinable calls std::terminate().
        std::_Exit(1);
    }
    control.join();

    const std::string report = page("out_imsgs.html");
    // Two of the three lines count: the one marked as an error and the one marked important. The
    // plain line is left out.
    EXPECT_NE(report.find("<h2 class=\"impmsgs_header\">Important Messages/Errors From Job Run (2)</h2>"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("<li>First problem, see <a "), std::string::npos) << report;
    // An address inside a message becomes a link, and its ampersand is escaped in the href. The
    // angle brackets of the second message are escaped in the same way, so message text cannot
    // turn into markup.
    EXPECT_NE(report.find("href=\"https://example.org/help?a=1&amp;b=2\""), std::string::npos) << report;
    EXPECT_NE(report.find("<li>Second &lt;problem&gt;</li>"), std::string::npos);
    EXPECT_EQ(report.find("Just a line"), std::string::npos);
    EXPECT_NE(page("out.html").find("Important Messages/Errors From Job Run (2)</a></li>"), std::string::npos);
}

TEST_F(FurtherReports, WithoutImportantLinesTheReportSaysSoAndAOneFileReportHasItsSection)
{
    // With multiple pages off, the important messages become a section of the one report file
    // instead of out_imsgs.html.
    setMultiplePages(false);
    setReportFile("one.html");
    addTarget("/site/a.html", 1, 0);
    job->reports_Compile_All();
    const std::string report = page("one.html");
    const std::string important = section(report, "<a id=\"importantmsgs\">", "</section>");
    EXPECT_NE(important.find("(0)</h2>\n\r\n\n<p>No important messages/errors to report.</p>"), std::string::npos)
        << important;
    // An empty section would satisfy this too; the check above, which needs the heading, rules
    // that out.
    EXPECT_EQ(important.find("reportfooter"), std::string::npos);
    // The folder's full listing shows that none of the further reports was written as a file of
    // its own.
    EXPECT_EQ(folderNames(), std::vector<std::string>{"one.html"});
}

// ---- by message ----

TEST_F(FurtherReports, MessagesAreGroupedByIdElseByTypeAndExactText)
{
    // A collection of its own, not the job's byMsgData, so the grouping is tested without
    // compiling a report. The arguments of addTarget() are the document, the message id (-1 for
    // none), the type and the text.
    Job::ByMsgDataClass data(job.get());
    BatchWizTargetClass* a = addTarget("/site/a.html", 2, 1);
    BatchWizTargetClass* b = addTarget("/site/b.html", 1, 1);
    data.addTarget(*a, 7, 1, u"<x> is not allowed");
    data.addTarget(*b, 7, 1, u"<y> is not allowed");  // the same id: the first text stays
    data.addTarget(*a, -1, 2, u"Check this");
    data.addTarget(*b, -1, 2, u"Check this");
    data.addTarget(*b, -1, 2, u"check this");        // another text
    data.addTarget(*a, -1, 1, u"Check this");        // another type
    data.addTarget(*a, 7, 1, u"<x> is not allowed");  // a document once per group
    // The seven calls make four groups, in order of first appearance: id 7 with a and b, the
    // untyped-id text "Check this" of type 2 with a and b, "check this" with b alone, and "Check
    // this" of type 1 with a alone.
    ASSERT_EQ(data.groups.size(), 4u);
    EXPECT_EQ(u8(data.groups.at(0)->text), "<x> is not allowed");
    EXPECT_EQ(data.groups.at(0)->targets.size(), 2u);
    EXPECT_EQ(data.groups.at(1)->targets.size(), 2u);
    EXPECT_EQ(data.groups.at(2)->targets.size(), 1u);
    EXPECT_EQ(data.groups.at(3)->type, 1);
}

// Two groups share the report: an error found in 150 documents, which exceeds the list's limit of
// 100, and a warning found in one. Type 1 is counted under Errors and type 2 under Warnings.
TEST_F(FurtherReports, TheByMessageReportListsAHundredDocumentsAndCountsTheRest)
{
    // Made by hand because there is no run here to make it. The summary names the by-message
    // report only when this object exists, as the test after this one shows.
    job->byMsgData = std::make_unique<Job::ByMsgDataClass>(job.get());
    // Set on the program's options after ready() has copied flags2, so the job's own optionFlags2
    // does not receive this bit.
    BatchWizClass::of(program->batchOptions)->flags2 |= BatchWizClass::Flag2AppendMessageIds;
    for (int i = 0; i < 150; ++i) {
        BatchWizTargetClass* target = addTarget("/site/p" + std::to_string(i) + ".html", 1, 0);
        job->byMsgData->addTarget(*target, 5, 1, u"Shared error at https://example.org/x");
        // Counted once however often it has the message.
        job->byMsgData->addTarget(*target, 5, 1, u"Shared error at https://example.org/x");
    }
    // The last of the 150 documents gets the warning too, so one document can belong to several
    // groups.
    BatchWizTargetClass* last = job->targets.at(149);
    job->byMsgData->addTarget(*last, -1, 2, u"A warning & more");
    job->reports_Compile_All();

    const std::string report = page("out_bymsg.html");
    EXPECT_NE(report.find("<h2 class=\"bymsg_header\">Errors (1)</h2>"), std::string::npos);
    EXPECT_NE(report.find("<h2 class=\"bymsg_header\">Warnings (1)</h2>"), std::string::npos);
    // 100 links from the cut-off error list and one from the warning list. The remaining 50
    // documents appear only as a number in the note.
    EXPECT_EQ(countOf(report, "   <li><a href=\"out-"), 101u);
    EXPECT_NE(report.find("<li>&#x26a0; Note: This list limited to the first 100 of 150 targets.</li>"),
              std::string::npos);
    // The link counts the documents that are listed, 100, and not the 150 that have the message.
    EXPECT_NE(report.find("(show/hide 100 documents)</a>"), std::string::npos);
    EXPECT_NE(report.find("(show/hide 1 document)</a>"), std::string::npos);
    EXPECT_NE(report.find(" [MSGID:5]</span>"), std::string::npos);
    // A group without an id, stored as -1, is shown as NONE.
    EXPECT_NE(report.find("A warning &amp; more [MSGID:NONE]</span>"), std::string::npos);
    EXPECT_NE(report.find("href=\"https://example.org/x\""), std::string::npos);
    // Groups are numbered across both types; each show/hide link names its own list.
    EXPECT_NE(report.find("getElementById('bymsg_doclist_forwarning2')"), std::string::npos);
    EXPECT_NE(report.find("<ol id=\"bymsg_doclist_forwarning2\" class=\"bymsg_doclist bymsg_doclist_forwarning\">"),
              std::string::npos);
    // A document links to its section on its own page.
    EXPECT_NE(report.find("<li><a href=\"out-1.html#" + u8(job->targets.at(0)->targetId) + "\">/site/p0.html</a>"),
              std::string::npos);
    // The 2 counts groups, one error and one warning, and not documents.
    EXPECT_NE(page("out.html").find("<li><a href=\"out_bymsg.html\">By Message Report (2)</a></li>"),
              std::string::npos);
}

// byMsgData is left null. The report file is still written, with both headings at 0 and empty
// lists, but the summary does not link to it.
TEST_F(FurtherReports, WithoutMessageGroupsBothListsAreEmpty)
{
    addTarget("/site/a.html", 0, 0);
    job->reports_Compile_All();
    const std::string report = page("out_bymsg.html");
    EXPECT_NE(report.find("Errors (0)</h2>\n\n\r\n<ol class=\"bymsg_errors\">\r\n</ol>"), std::string::npos) << report;
    EXPECT_NE(report.find("Warnings (0)</h2>"), std::string::npos);
    // Without groups made during a run the summary names no by-message report.
    EXPECT_EQ(page("out.html").find("By Message Report"), std::string::npos);
}

// ---- duplicates ----

TEST_F(FurtherReports, PagesSharingATitleOrADescriptionAreListedInGroups)
{
    // The number of title groups depends on case. Without it "Home" and "home" form one group and
    // the two empty titles another, which makes 2; with it only the empty titles are left, which
    // makes 1.
    struct Case {
        const char* name;
        bool caseSensitive;
        size_t titleGroups;
    };
    for (const Case& c : {Case{"titles compared without case", false, 2}, Case{"case counts", true, 1}}) {
        SCOPED_TRACE(c.name);
        // A new job drops the page records of the previous case, which would otherwise add to the
        // groups. SetUp() prepared only the first job, so ready() has to be called again for this
        // one.
        job = std::make_unique<BatchWizardJobClass>(window, -1);
        ready(*job);
        // Clears the folder, so that a file left by the previous case cannot stand in for one that
        // this case failed to write.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        setReportFile("out.html");
        {
            std::lock_guard lock(job->jobVarsMutex);
            // This variable concerns titles only. The descriptions below also differ only in case,
            // yet they make one group in both cases.
            job->setJobVarInt_WithKey(c.caseSensitive ? 1 : 0, u"dup_page_titles_case_sensitive", true);
        }
        BatchWizTargetClass* home = addTarget("/site/home.html", 0, 0);
        BatchWizTargetClass* home2 = addTarget("/site/index & more.html", 0, 0);
        BatchWizTargetClass* blank1 = addTarget("/site/blank1.html", 0, 0);
        BatchWizTargetClass* blank2 = addTarget("/site/blank2.html", 0, 0);
        BatchWizTargetClass* none1 = addTarget("/site/none1.html", 0, 0);
        BatchWizTargetClass* none2 = addTarget("/site/none2.html", 0, 0);
        addPage(home, u"Home", u"Our \"site\" <home>");
        addPage(home2, u"home", u"OUR \"SITE\" <HOME>");
        addPage(home, u"Home", u"Our \"site\" <home>");  // the same target reached twice counts once
        // An empty title counts as a value, so the two blank pages form a group of their own,
        // headed "(empty/missing)". The pages with null titles below stay out of the report.
        addPage(blank1, u"", nullptr);
        addPage(blank2, u"", nullptr);
        addPage(none1, nullptr, nullptr);
        addPage(none2, nullptr, nullptr);
        job->reports_Compile_All();

        const std::string titles = page("out_DPT.html");
        EXPECT_NE(titles.find("Duplicate Page Titles (" + std::to_string(c.titleGroups) + ")</h2>"),
                  std::string::npos);
        EXPECT_NE(titles.find("<li><span class=\"dpt_title\">Title: \"\" (empty/missing)</span>"), std::string::npos);
        EXPECT_EQ(countOf(titles, "/site/none"), 0u);
        // Both directions in one check: the group headed "Home" must be there when case is ignored
        // and must be missing when it counts. The heading uses the spelling of the page added
        // first.
        EXPECT_EQ(titles.find("Title: \"Home\"") != std::string::npos, !c.caseSensitive);
        if (!c.caseSensitive) {
            // The space and the ampersand are encoded differently in the two places: the href has
            // %20 and &amp;, the visible path keeps its space and has &amp;. The list also shows
            // that home.html, which has two page records, is named once.
            EXPECT_NE(titles.find("<ul class=\"dpt_targets\">\r\n<li><a href=\"file:///site/home.html\">/site/home.html"
                                  "</a></li>\r\n<li><a href=\"file:///site/index%20&amp;%20more.html\">/site/index "
                                  "&amp; more.html</a></li>\r\n</ul>"),
                      std::string::npos)
                << titles;
        }
        EXPECT_NE(titles.find("WCAG 2.0 Level A"), std::string::npos);
        // The heading comes before the list.
        EXPECT_LT(titles.find("dpt_header"), titles.find("dpt_titles"));

        const std::string descriptions = page("out_DMD.html");
        EXPECT_NE(descriptions.find("Duplicate Meta Descriptions (1)</h2>"), std::string::npos);
        // The angle brackets are escaped, but the double quotes stay as they are, since this is
        // element text and not an attribute.
        EXPECT_NE(descriptions.find("Description: \"Our \"site\" &lt;home&gt;\"</span>"), std::string::npos)
            << descriptions;
        // Three records carry this description, but two of them belong to the same target, so
        // there are two links.
        EXPECT_EQ(countOf(descriptions, "<li><a href="), 2u);
        EXPECT_EQ(descriptions.find("WCAG"), std::string::npos);
        // With a report of several files the summary shows the number of groups. In a one-file
        // report it is written before the duplicates are known and shows none.
        EXPECT_NE(page("out.html").find("Duplicate Page Titles Report (" + std::to_string(c.titleGroups) + ")"),
                  std::string::npos);
        EXPECT_EQ(job->dupDescGroups, 1);
    }
}

// One page with a title and no description: the title is counted as extracted though it has no
// duplicate, and the null description is not counted, hence 1 title and 0 descriptions.
TEST_F(FurtherReports, WithoutDuplicatesTheReportSaysHowManyValuesWereExtracted)
{
    addPage(addTarget("/site/a.html", 0, 0), u"Alone", nullptr);
    job->reports_Compile_All();
    const std::string titles = page("out_DPT.html");
    EXPECT_NE(titles.find("<li>No duplicate page titles to report (out of 1 title extracted)</li>"),
              std::string::npos);
    EXPECT_EQ(titles.find("WCAG"), std::string::npos);
    EXPECT_NE(page("out_DMD.html").find("(out of 0 descriptions extracted)"), std::string::npos);
    EXPECT_THROW(job->reports_CompileDup_Work(3), Exception);
}

// ---- a run over a small site ----

class FurtherReportsRun : public EngineBatchSandbox {
protected:
    // Runs over count pages with the same error, two sharing a title and two others a
    // description, 40 sections a page; the report's files by name.
    std::map<std::string, std::string> runSite(int count, bool multiplePages = true)
    {
        const std::string site = temp("site");
        std::filesystem::create_directories(site);
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) {
            // Pages 0 and 1 share the title "Page 0", and pages 2 and 3 share the description
            // "About 2". A site therefore needs at least four pages to have both duplicates.
            const std::string title = i == 1 ? "Page 0" : "Page " + std::to_string(i);
            const std::string description = i == 3 ? "About 2" : "About " + std::to_string(i);
            // Counting from 100 gives all names three digits for sites of up to 900 pages, so
            // sorting by name keeps the order of creation: 103 pages run from page100 to page202.
            const std::string path = site + "/page" + std::to_string(100 + i) + ".html";
            // The b element is still open at the closing p tag. Each page thus has the same error,
            // which the by-message report gathers into one group.
            writeFile(path, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title
                                + "</title><meta name=\"description\" content=\"" + description
                                + "\"></head>\n<body><p><b>bold</p></body></html>\n");
            files.push_back(path);
        }
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);  // moderate: the report file line is shown
        BatchWizClass::of(program->batchOptions)->flags2 |= FurtherReportBits;
        // The bit is set or cleared in either case, so the result does not depend on what the
        // options held before.
        if (multiplePages)
            BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagMultiplePages;
        else
            BatchWizClass::of(program->batchOptions)->flags40 &= ~BatchWizClass::FlagMultiplePages;
        // Decides how many document pages there are: 103 targets make three, with 40, 40 and 23
        // sections, and 5 targets make one.
        BatchWizClass::of(program->batchOptions)->reportsPerPage = 40;
        window.holdJob = true;
        addFiles(window, files);
        startRun(window);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // has to return the map.
        EXPECT_TRUE(waitForRun());
        std::map<std::string, std::string> pages;
        // Only the sandbox folder itself is read, not its subfolders, so the site's pages stay
        // out. The rfind() from position 0 keeps just the names that begin with "batchreport".
        for (const auto& entry : std::filesystem::directory_iterator(temp("")))
            if (entry.path().filename().string().rfind("batchreport", 0) == 0)
                pages[entry.path().filename()] = readFile(entry.path());
        return pages;
    }
    // The hrefs of a report file that name files of the report.
    static std::set<std::string> reportLinks(const std::string& text)
    {
        // The captured name ends at a quote or at a #, so a link to a section counts as a link to
        // its file, and links within a page such as "#top" are not matched.
        static const std::regex href(R"(href="(batchreport[^"#]*))");
        std::set<std::string> out;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), href); it != std::sregex_iterator(); ++it)
            out.insert((*it)[1]);
        return out;
    }
    // The exit status of a command whose output goes to a file of the sandbox.
    int run(const std::string& command, std::string& output)
    {
        const std::string log = temp("command.log");
        // The shell joins the error output to the same log, so the returned text holds whatever
        // the command wrote on either stream.
        const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
        output = readFile(log);
        // Only an ordinary exit has a status to give; a command ended by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    FakeWindow window;
};

TEST_F(FurtherReportsRun, ASiteRunWritesEveryFurtherReportAndEveryFileIsReachableAndTidy)
{
    std::map<std::string, std::string> pages = runSite(103);
    std::set<std::string> names;
    for (const auto& [name, text] : pages)
        names.insert(name);
    // The summary, three pages of documents (40 + 40 + 23 = 103) and the four further reports.
    // Comparing the whole set also catches a file that should not be there.
    EXPECT_EQ(names, (std::set<std::string>{"batchreport.html", "batchreport-1.html", "batchreport-2.html",
                                            "batchreport-3.html", "batchreport_bymsg.html", "batchreport_DMD.html",
                                            "batchreport_DPT.html", "batchreport_imsgs.html"}));
    const std::string site = temp("site");

    // The names were collected before this point, because operator[] adds an empty entry for a
    // missing file. Such an entry then fails the text checks, and references taken earlier stay
    // valid, as a std::map does not move its elements.
    const std::string& titles = pages["batchreport_DPT.html"];
    EXPECT_NE(titles.find("Duplicate Page Titles (1)</h2>"), std::string::npos);
    EXPECT_NE(titles.find("Title: \"Page 0\"</span>"), std::string::npos);
    EXPECT_NE(titles.find(site + "/page100.html</a></li>\r\n<li><a href=\"file://" + site + "/page101.html\">"),
              std::string::npos)
        << titles;
    const std::string& descriptions = pages["batchreport_DMD.html"];
    EXPECT_NE(descriptions.find("Duplicate Meta Descriptions (1)</h2>"), std::string::npos);
    EXPECT_NE(descriptions.find("Description: \"About 2\"</span>"), std::string::npos);
    EXPECT_EQ(countOf(descriptions, "<li><a href=\"file://"), 2u);

    const std::string& byMessage = pages["batchreport_bymsg.html"];
    EXPECT_NE(byMessage.find("(show/hide 100 documents)"), std::string::npos);
    EXPECT_NE(byMessage.find("<li>&#x26a0; Note: This list limited to the first 100 of 103 targets.</li>"),
              std::string::npos);
    EXPECT_NE(byMessage.find("End tag &quot;p&quot; seen, but there were open elements."), std::string::npos);

    const std::string& important = pages["batchreport_imsgs.html"];
    // The line naming the report file is an important message, so it appears in this report and,
    // as the next check shows, again with the number 1 among the progress lines. Only the HTML
    // version has its quotes escaped.
    EXPECT_NE(important.find("<li>Report file is &quot;" + temp("batchreport.html") + "&quot;.</li>"),
              std::string::npos)
        << important;
    const std::vector<std::string> progress = window.allLines();
    EXPECT_NE(std::find(progress.begin(), progress.end(), "1: Report file is \"" + temp("batchreport.html") + "\"."),
              progress.end());

    // Every file of the report is reached from the summary page by its links, and every file has the
    // navigation bar at its top and its foot.
    std::set<std::string> reached{"batchreport.html"};
    // The names still to be searched for links. A name is added only when insert() finds it new,
    // so pages that link to each other do not keep the loop going.
    std::vector<std::string> waiting{"batchreport.html"};
    while (!waiting.empty()) {
        const std::string name = waiting.back();
        waiting.pop_back();
        for (const std::string& link : reportLinks(pages[name]))
            if (reached.insert(link).second) waiting.push_back(link);
    }
    // Equality works both ways: a file that no page links to is missing from reached, and a link
    // to a file that was not written is additional there.
    EXPECT_EQ(reached, names);
    for (const auto& [name, text] : pages) {
        SCOPED_TRACE(name);
        EXPECT_EQ(countOf(text, "<nav><p class=\"navbar\">3 page report: "), 2u);
        std::string output;
        // tidy exits with 0 for no findings, 1 for warnings and 2 for errors, so warnings are
        // accepted here.
        EXPECT_LT(run(std::string("'") + BATCH_TIDY_PROGRAM + "' -e -q '" + temp(name) + "'", output), 2) << output;
    }
}

TEST_F(FurtherReportsRun, AOneFileReportHoldsEveryFurtherReportAsATidySectionWithItsAnchor)
{
    const std::map<std::string, std::string> pages = runSite(5, false);
    // Fatal, because the next line takes the first entry without looking whether there is one.
    ASSERT_EQ(pages.size(), 1u);
    const std::string& report = pages.begin()->second;
    // The sections come in their order, each reached from the summary's list by its anchor.
    size_t previous = 0;
    // The anchors are given in the order of their sections. Each must lie after the one before it,
    // and the summary must hold a link to each.
    for (const char* anchor : {"bymessagereport", "dupmetadescreport", "duppagetitlereport", "importantmsgs"}) {
        SCOPED_TRACE(anchor);
        const size_t at = report.find(std::string("<a id=\"") + anchor + "\">");
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, previous);
        previous = at;
        EXPECT_NE(report.find(std::string("<li><a href=\"#") + anchor + "\">"), std::string::npos);
    }
    // The summary comes first: the duplicate counts are not known yet.
    EXPECT_NE(report.find("<li><a href=\"#duppagetitlereport\">Duplicate Page Titles Report</a></li>"),
              std::string::npos);
    EXPECT_NE(report.find("[ <a href=\"#bymessagereport\">By Message Report</a> ] [ <a href=\"#top\">To the "
                          "top</a> ]"),
              std::string::npos);
    std::string output;
    EXPECT_LT(run(std::string("'") + BATCH_TIDY_PROGRAM + "' -e -q '" + temp(pages.begin()->first) + "'", output), 2)
        << output;
}

TEST_F(FurtherReportsRun, EveryFileOfTheReportPassesTheNuChecker)
{
    const std::string jar = nuCheckerJar();
    // The checker is optional, so a machine without it skips the test. The skip also returns from
    // the test, before the cost of a whole run.
    if (jar.empty() || !std::filesystem::exists(jar)) GTEST_SKIP() << "the Nu checker (vnu.jar) is not installed";
    const std::map<std::string, std::string> pages = runSite(5);
    // The summary, one page for the five documents and the four further reports.
    ASSERT_EQ(pages.size(), 6u);
    // One start of the checker for all the files.
    std::string command = "java -jar '" + jar + "' --errors-only";
    for (const auto& [name, text] : pages)
        command += " '" + temp(name) + "'";
    std::string output;
    // The checker exits with 0 only when it found no errors in the files; --errors-only keeps
    // warnings out of its output.
    EXPECT_EQ(run(command, output), 0) << output;
}

}  // namespace
