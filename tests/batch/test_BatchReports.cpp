// The Batch Wizard's HTML report: file names, deleting an earlier report, pages and navigation,
// summary and grand totals, escaping, writing through a temporary file, the footer and opening.
#include "BatchReportSupport.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <regex>

#include "BatchMessageTableWriter.h"
#include "KyException.h"
#include "KyFile.h"

using namespace batchtest;

namespace {

// The start of a page as this program writes it: byte-order mark, doctype, blank line, then the
// creation comment. Tests put it at the head of a file that must pass for an earlier report's
// page; a file without it counts as someone else's and has to survive clean-up.
constexpr const char* OwnHead =
    "\xEF\xBB\xBF<!DOCTYPE html>\n\n<!-- Created by Quillmark Orvane 2022 (v22.0300). -->\n";

// Adds to the report job fixture the checks and target builders that several tests here share. A
// typical test sets the page mode, then the report file, then adds targets, runs
// reports_Compile_All and reads the folder and the progress lines back. The order matters where a
// step uses an earlier one: targets get their page from the page size in force, and the style
// sheet copy takes its name from the report file.
class Reports : public ReportJob {
protected:
    // "out.html" still holds "the previous report", no temporary file is left, and the failure gave
    // the given number of error lines.
    void expectPreviousReportKept(long lines)
    {
        EXPECT_EQ(page("out.html"), "the previous report");
        // The whole folder listing is compared, so a temporary file left behind after the failure
        // would show up as an extra name.
        EXPECT_EQ(folderNames(), std::vector<std::string>{"out.html"});
        const std::vector<std::string> got = this->lines();
        // The prefix stops where the reason for the failure begins. That part depends on which
        // system call failed, so callers are held to the count of such lines and not to their full
        // wording.
        const std::string error = "*** Error writing report file \"" + file("out.html") + "\". ";
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](const std::string& l) { return l.rfind(error, 0) == 0; }),
                  lines);
    }
    // Targets "/site/page<n>.html" of the list with an error each, not yet done.
    std::vector<BatchWizTargetClass*> addTargetsToDo(int count)
    {
        // Unlike addTarget, which leaves a target with its report already prepared, this leaves
        // the targets without FlagStarted and without a report. The caller marks and prepares them
        // in the order it wants to test. The returned pointers are the same objects that the job's
        // list holds, at the same indexes.
        std::vector<BatchWizTargetClass*> made;
        for (int i = 0; i < count; ++i) {
            auto* target = new BatchWizTargetClass(job.get());
            // The number is the target's index in an empty list. headingOrder reads one digit, so
            // a count above 10 would give names that it does not find.
            target->target.setString(w("/site/page" + std::to_string(i) + ".html").c_str());
            target->flags = BatchWizTargetClass::FlagFile | BatchWizTargetClass::FlagProcess;
            // One error each, so that a target still gets a report when reports are limited to
            // documents with something to say.
            target->errorCount = 1;
            job->targets.add(target);
            made.push_back(target);
        }
        return made;
    }
    // The numbers n of the sections of "/site/page<n>.html" in the page, in order.
    std::string headingOrder(const std::string& name)
    {
        // The closing "</a></h3>" ties a match to a section heading. The same address in a summary
        // list is followed by "</a> (" and in an href by a quote, so neither is counted. For a
        // page with sections page3 and page4 the result is "34".
        static const std::regex heading(R"(/site/page(\d)\.html</a></h3>)");
        const std::string text = page(name);
        std::string out;
        for (std::sregex_iterator it(text.begin(), text.end(), heading), end; it != end; ++it)
            out += (*it)[1];
        return out;
    }
};

// The numbers of the numbered links of a navigation bar, in order (jump links included).
std::vector<int> numberedLinks(const std::string& navBar)
{
    // Takes labels made of digits alone, linked or not, so the current page's number is included.
    // "Summary", "Prev", "Next" and "Last (20)" do not match, which keeps the last page's number
    // from appearing twice.
    static const std::regex label(R"(class="navbar(?:no)?link">(\d+)</span>)");
    std::vector<int> out;
    for (std::sregex_iterator it(navBar.begin(), navBar.end(), label), end; it != end; ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// Both ends are included: range(7, 13) gives the seven numbers 7 to 13.
std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

TEST_F(Reports, NamesComeFromTheReportFile)
{
    // The input name, then the expected path without extension, the same without folder, the
    // extension without its dot, and the file names of pages 1 and 2.
    struct Case {
        std::string name, base, baseName, ext, page1, page2;
    };
    // The extension is looked for in the file name alone: the dot in the folder "/r.d/" must not
    // split the path. A trailing dot gives an empty extension and is dropped, so "/r/out." yields
    // the same names as "/r/out".
    for (const Case& c :
         {Case{"/r/out.html", "/r/out", "out", "html", "out-1.html", "out-2.html"},
          Case{"/r/out", "/r/out", "out", "", "out-1", "out-2"}, Case{"/r/out.", "/r/out", "out", "", "out-1", "out-2"},
          Case{"/r.d/out", "/r.d/out", "out", "", "out-1", "out-2"}}) {
        job->setReportFilename(StrStore(w(c.name)));
        EXPECT_EQ(u8(job->reportBase), c.base) << c.name;
        EXPECT_EQ(u8(job->reportBaseName), c.baseName) << c.name;
        EXPECT_EQ(u8(job->reportExt), c.ext) << c.name;
        StrStore out;
        EXPECT_EQ(u8(job->getReportPage_Work(out, 1, 1, BatchWizardJobClass::PageNameOnly)), c.page1) << c.name;
        EXPECT_EQ(u8(job->getReportPage_Work(out, 2, 1, BatchWizardJobClass::PageNameOnly)), c.page2) << c.name;
        // Page 0 is the report file itself, and without PageNameOnly the folder is kept. The dot
        // is added back only when there is an extension.
        EXPECT_EQ(u8(job->getReportPage_Work(out, 0, 1, 0)), c.base + (c.ext.empty() ? "" : "." + c.ext));
        // Link checking is off: there is no master link report to name.
        EXPECT_EQ(u8(job->getReportPage_Work(out, BatchWizardJobClass::PageMasterLinks, 1,
                                             BatchWizardJobClass::PageNameOnly)),
                  "");
    }
    // The job still holds the names of the last case, "/r.d/out", which has no extension. That is
    // why the expected name ends at "_bymsg".
    StrStore out;
    EXPECT_EQ(
        u8(job->getReportPage_Work(out, BatchWizardJobClass::PageByMessage, 1, BatchWizardJobClass::PageNameOnly)),
        "out_bymsg");
}

TEST_F(Reports, AnXmlReportNameBecomesHtmlAndTheFileIsChecked)
{
    {
        // The job's variables are set with jobVarsMutex held. The inner block ends the lock before
        // the job's own method runs, so the test does not hold the mutex during that call.
        std::lock_guard lock(job->jobVarsMutex);
        job->setJobVar_WithKey(w(file("out.XML")).c_str(), u"filename", true);
    }
    job->process_InitializePart1_ReportFilename();
    // The extension is recognised whatever its case: "out.XML" loses it and the report gets "html"
    // in its place.
    EXPECT_EQ(u8(job->reportBase), file("out"));
    EXPECT_EQ(u8(job->reportExt), "html");
    // Checked without being made: the name stays free until the report is whole.
    EXPECT_FALSE(std::filesystem::exists(file("out.html")));
    EXPECT_EQ(folderNames(), std::vector<std::string>{});
    EXPECT_EQ(job->controlWord.load(), 0u);
    // The name that is remembered for next time is the changed one, with "html", not the one that
    // was set above.
    EXPECT_EQ(u8(BatchWizClass::of(program->batchOptions)->lastReportFile), file("out.html"));
}

TEST_F(Reports, AWebAddressAsReportFileStopsTheRun)
{
    {
        std::lock_guard lock(job->jobVarsMutex);
        job->setJobVar_WithKey(u"https://x/r.html", u"filename", true);
    }
    job->process_InitializePart1_ReportFilename();
    const std::vector<std::string> got = lines();
    ASSERT_FALSE(got.empty());
    // The refusal has to be the last line: nothing more is reported once the run has decided to
    // stop.
    EXPECT_EQ(got.back(), "Cannot write to the report file \"https://x/r.html\". The report file must be a file. It "
                          "cannot be an HTTP/HTTPS link. Aborting...");
    // Both low bits must be set. Comparing with the mask, and not just with zero, makes one bit
    // alone fail the test.
    EXPECT_EQ(job->controlWord.load() & 0x3u, 0x3u);
    EXPECT_EQ(u8(job->reportBase), "");
}

TEST_F(Reports, AnEmptyReportNameIsAnError)
{
    // No "filename" variable has been set at this point, so the method meets an empty name. FAIL()
    // leaves the test by returning, so the catch below does not swallow it.
    try {
        job->process_InitializePart1_ReportFilename();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, u"2018101500");
    }
}

TEST_F(Reports, OnlyOldReportFilesThatThisProgramWroteAreDeleted)
{
    // The first four are names a report can have: the report itself, a numbered page, and the two
    // special pages. The other three miss the pattern by one detail each: a letter where the page
    // number goes, an extension in capitals, and a different extension. All seven carry the
    // program's own head, so the name alone decides.
    for (const char* name : {"batchreport.html", "batchreport-12.html", "batchreport_MLR.html",
                             "batchreport_bymsg.html", "batchreport-x.html", "batchreport.HTML", "batchreport.css"})
        writeFile(file(name), OwnHead);
    // The reverse case: a fitting name, but content without the program's creation comment, so it
    // must stay.
    writeFile(file("batchreport-3.html"), "<!DOCTYPE html>\n<title>Someone else's page</title>\n");
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagVerbose;
    setReportFile("batchreport.html");
    job->process_InitializePart1_DeleteOldReportFiles_Work(StrStore(w(file("batchreport.html"))), 1);
    // The expected names are in byte order: "-" sorts before ".", and capital "H" before small
    // "c".
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"batchreport-3.html", "batchreport-x.html", "batchreport.HTML",
                                                       "batchreport.css"}));
    const std::vector<std::string> got = lines();
    EXPECT_NE(std::find(got.begin(), got.end(), "Deleting old report files \"" + file("batchreport*.html") + "\"..."),
              got.end());
    EXPECT_NE(std::find(got.begin(), got.end(),
                        "-- Not deleting \"" + file("batchreport-3.html")
                            + "\": it is not a report that this program wrote."),
              got.end());
}

TEST_F(Reports, TargetsFillPagesInTheOrderTheyAreAssigned)
{
    // With 10 targets a page, the target at index i goes to page i / 10 + 1. The 25 targets fill
    // pages 1 and 2 and leave five for page 3; index 24 gives 24 / 10 + 1 = 3.
    setMultiplePages(true, 10);
    addTargets(25);
    EXPECT_EQ(job->getTargetsForPage(1).size(), 10u);
    EXPECT_EQ(job->getTargetsForPage(2).size(), 10u);
    EXPECT_EQ(job->getTargetsForPage(3).size(), 5u);
    // The count includes the summary page: three target pages and one summary make 4. The
    // navigation bar below counts target pages alone and says 3.
    EXPECT_EQ(job->updateNumpages(), 4);
    EXPECT_EQ(job->targets.at(24)->reportPage, 3);
    StrStore nav;
    job->reports_CompileNavBar_HTML(nav, 0);
    EXPECT_EQ(u8(nav).rfind("<nav><p class=\"navbar\">3 page report: ", 0), 0u) << u8(nav);
}

TEST_F(Reports, ReportsPerPageBelowOneCountsAsOne)
{
    // A page size of 0 would leave no room for any target and no divisor for the page number.
    // Taken as 1, it puts the third target on page 3, and with the summary page the count is 4.
    setMultiplePages(true, 0);
    addTargets(3);
    EXPECT_EQ(job->targets.at(2)->reportPage, 3);
    EXPECT_EQ(job->updateNumpages(), 4);
}

TEST_F(Reports, TheNavigationBarShowsAWindowOfPagesWithJumps)
{
    setMultiplePages(true, 1);
    setReportFile("out.html");
    // The count is set directly because the bar is built from numbers; no target objects are
    // needed for it.
    job->numReportAssigned = 20;  // 20 target pages: N = 21
    BatchWizClass::of(program->batchOptions)->reportNavSpread = 3;
    struct Case {
        int64_t page;
        std::vector<int> numbers;
    };
    // A spread of 3 shows the page with three neighbours on each side, 2 * 3 + 1 = 7 numbers. For
    // page 10 that is 7 to 13, with jumps seven pages away from it on either side, to 3 and 17.
    std::vector<int> p10 = range(7, 13);
    p10.insert(p10.begin(), 3);
    p10.push_back(17);
    // Near an end the window slides instead of shrinking, so seven numbers remain. Page 1 shows 1
    // to 7 and has one jump, forward to 14; page 20 shows 14 to 20 and has one jump, back to 7.
    std::vector<int> p1 = range(1, 7);
    p1.push_back(14);
    std::vector<int> p20 = range(14, 20);
    p20.insert(p20.begin(), 7);
    // Page 0 is the summary page. It has no number of its own in the bar and shows the same window
    // as page 1.
    for (const Case& c : {Case{10, p10}, Case{1, p1}, Case{20, p20}, Case{0, p1}}) {
        StrStore nav;
        job->reports_CompileNavBar_HTML(nav, c.page);
        EXPECT_EQ(numberedLinks(u8(nav)), c.numbers) << "page " << c.page << ": " << u8(nav);
    }
    StrStore nav;
    job->reports_CompileNavBar_HTML(nav, 10);
    const std::string bar = u8(nav);
    EXPECT_NE(bar.find("<a href=\"out-9.html\"><span class=\"navbarlink\">&laquo;&nbsp;Prev</span></a>"),
              std::string::npos);
    EXPECT_NE(bar.find("<a href=\"out.html#top\"><span class=\"navbarlink\">Summary</span></a>"), std::string::npos);
    // The current page's number is plain text, not a link to itself.
    EXPECT_NE(bar.find("<span class=\"navbarnolink\">10</span>"), std::string::npos);
    EXPECT_NE(bar.find("<a href=\"out-20.html\"><span class=\"navbarlink\">Last&nbsp;(20)</span></a>"),
              std::string::npos);
    EXPECT_NE(bar.find("<a href=\"out-11.html\"><span class=\"navbarlink\">Next&nbsp;&raquo;</span></a></p></nav>"),
              std::string::npos);
    // The same store is used again, so each call has to replace what it holds and not append. On
    // the last page "Next" stays visible but has no link.
    job->reports_CompileNavBar_HTML(nav, 20);
    EXPECT_NE(u8(nav).find("<span class=\"navbarnolink\">Next&nbsp;&raquo;</span></p></nav>"), std::string::npos);
}

TEST_F(Reports, SpreadZeroShowsOneNumberedLinkAndNoTargetsOnlyTheSummaryPage)
{
    setMultiplePages(true, 1);
    setReportFile("out.html");
    // A spread of 0 gives a window of 2 * 0 + 1 = 1 number, and the expected lists show that no
    // jump links come with it.
    BatchWizClass::of(program->batchOptions)->reportNavSpread = 0;
    StrStore nav;
    job->reports_CompileNavBar_HTML(nav, 0);
    EXPECT_EQ(u8(nav), "<p class=\"navbar\">0 page report (summary page only)</p>");
    // Three target pages from here on. Page 2 shows itself alone, and the summary page, which has
    // no number, shows page 1.
    job->numReportAssigned = 3;
    job->reports_CompileNavBar_HTML(nav, 2);
    EXPECT_EQ(numberedLinks(u8(nav)), std::vector<int>{2});
    job->reports_CompileNavBar_HTML(nav, 0);
    EXPECT_EQ(numberedLinks(u8(nav)), std::vector<int>{1});
}

TEST_F(Reports, AOneFileReportSortsDocumentsInItsSummary)
{
    setMultiplePages(false);
    setReportFile("out.html");
    // One document with errors and a warning, one with warnings only and two clean ones: each
    // summary list has a case, and four documents make the shares round numbers.
    addTarget("/site/a.html", 3, 1);
    addTarget("/site/b.html", 0, 2);
    addTarget("/site/c.html", 0, 0);
    addTarget("/site/d.html", 0, 0);
    job->reports_Compile_All();
    const std::string html = page("out.html");
    EXPECT_EQ(html.rfind("\xEF\xBB\xBF<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("Summary Report (Complete)"), std::string::npos);
    EXPECT_NE(html.find("<li><a href=\"#p"), std::string::npos);
    // A document with errors is listed once, under errors, with its warnings as a remark. It does
    // not appear again in the list of documents with warnings.
    EXPECT_NE(html.find("/site/a.html</a> (3), [and 1 warning]</li>"), std::string::npos);
    EXPECT_NE(html.find("/site/b.html</a> (2)</li>"), std::string::npos);
    // Both clean documents are left out of the list, so it says 0 listed and the line below
    // accounts for the 2 that are missing.
    EXPECT_NE(html.find("3. Documents with no errors or warnings (0 listed)"), std::string::npos);
    EXPECT_NE(html.find("<li>2 documents not listed here because the reporting option to do so was not enabled.</li>"),
              std::string::npos);
    // Grand totals at the top of a one-file report; no navigation bar.
    EXPECT_EQ(countOf(html, "Grand Totals Report"), 1u);
    // The errors row: 1 of the 4 documents has errors, which is 25.0%, and it has 3 of them.
    EXPECT_NE(html.find("<td class=\"grandtotaldata1\">1</td><td class=\"grandtotaldata1\">25.0%</td><td "
                        "class=\"grandtotaldata1\">3</td>"),
              std::string::npos);
    // The closing quote makes this match the class attribute of a bar and not any mention of the
    // word in the page.
    EXPECT_EQ(html.find("navbar\""), std::string::npos);
    // Only the documents with something to say have sections (message reports only for those).
    EXPECT_EQ(countOf(html, "<h3 class=\"target\">"), 2u);
    EXPECT_EQ(countOf(html, "<p class=\"reportfooter\">[ <a href=\"#top\">To the top</a> ]</p>"), 2u);
    EXPECT_EQ(openedReports(), std::vector<std::string>{file("out.html")});
}

// Each row of the grand totals counts its documents and adds up their messages or links: a document
// with warnings only is not clean, one with bad links only is (its links have their own row).
TEST_F(Reports, TheGrandTotalsCountTheDocumentsAndAddUpTheMessagesAndBadLinksOfEachRow)
{
    setMultiplePages(false);
    setReportFile("out.html");
    const struct {
        const char* path;
        long long errors, warnings, badLinks;
    } documents[] = {
        {"/site/a.html", 3, 1, 2}, {"/site/b.html", 0, 2, 0}, {"/site/c.html", 0, 0, 1}, {"/site/d.html", 0, 0, 0}};
    // addTarget returns the target, so the number of bad links can be set on it before the report
    // is compiled.
    for (const auto& d : documents)
        addTarget(d.path, d.errors, d.warnings)->badLinkCount = d.badLinks;
    job->reports_Compile_All();
    const std::string html = page("out.html");
    // The rows overlap and their shares do not add up to 100%. Errors: a with 3. Warnings: a and b
    // with 1 + 2 = 3. No errors or warnings: c and d, which have no messages to add, so a dash.
    // Bad links: a and c with 2 + 1 = 3.
    const struct {
        const char* anchor;
        const char* label;
        const char* cells;  // documents, their share, the total
    } rows[] = {
        {"docswitherrors", "Errors", "1</td><td class=\"grandtotaldata1\">25.0%</td><td class=\"grandtotaldata1\">3"},
        {"docswithwarnings", "Warnings", "2</td><td class=\"grandtotaldata1\">50.0%</td><td class=\"grandtotaldata1\">3"},
        {"docswithnoerrorsorwarnings", "No errors or warnings",
         "2</td><td class=\"grandtotaldata1\">50.0%</td><td class=\"grandtotaldata1\">-"},
        {"docswithbadlinks", "Bad links", "2</td><td class=\"grandtotaldata1\">50.0%</td><td class=\"grandtotaldata1\">3"},
    };
    for (const auto& row : rows)
        EXPECT_NE(html.find(std::string("<tr><td><a href=\"#") + row.anchor + "\">" + row.label
                            + "</a></td><td class=\"grandtotaldata1\">" + row.cells + "</td></tr>"),
                  std::string::npos)
            << row.label << "\n" << html.substr(html.find("Grand Totals Report"), 1500);
}

TEST_F(Reports, TargetPagesCarryPartialSummariesAndTheSummaryPageTheGrandTotals)
{
    // Two targets a page: a and b go to out-1.html, c goes to out-2.html.
    setMultiplePages(true, 2);
    setReportFile("out.html");
    addTarget("/site/a.html", 1, 0);
    addTarget("/site/b.html", 2, 0);
    addTarget("/site/c.html", 3, 0);
    job->reports_Compile_All();
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"out-1.html", "out-2.html", "out.html"}));
    const std::string first = page("out-1.html"), summary = page("out.html");
    EXPECT_NE(first.find("Summary Report (Partial)"), std::string::npos);
    EXPECT_NE(first.find("/site/b.html</a> (2)"), std::string::npos);
    // A partial summary lists the targets of its own page, so the third document must be missing
    // from the first page.
    EXPECT_EQ(first.find("/site/c.html</a> (3)"), std::string::npos);
    EXPECT_EQ(first.find("Grand Totals Report"), std::string::npos);
    EXPECT_NE(summary.find("Summary Report (Complete)"), std::string::npos);
    EXPECT_NE(summary.find("Grand Totals Report"), std::string::npos);
    // From the summary page a link needs the target page's file name before the anchor. In a
    // one-file report the same link is the anchor alone.
    EXPECT_NE(summary.find("<a href=\"out-2.html#" + u8(job->targets.at(2)->targetId) + "\">/site/c.html</a> (3)"),
              std::string::npos);
    EXPECT_NE(first.find("[ <a href=\"out.html#top\">Summary</a> ] [ <a href=\"#top\">To the top</a> ]"),
              std::string::npos);
    EXPECT_EQ(first.rfind("\xEF\xBB\xBF", 0), 0u);
}

TEST_F(Reports, AStoppedRunsSummarySaysItWasStoppedAndItsTargetPagesStayPartial)
{
    setMultiplePages(true, 2);
    setReportFile("out.html");
    addTarget("/site/a.html", 1, 0);
    addTarget("/site/b.html", 2, 0);
    addTarget("/site/c.html", 3, 0);
    // Set after the targets are added and before compiling, so the report is written from finished
    // targets by a run that already counts as stopped.
    window.controlWord.fetch_or(KyBatchWizardWindow::ControlStop);
    job->reports_Compile_All();
    const std::string summary = page("out.html");
    EXPECT_EQ(summary.find("Summary Report (Complete)"), std::string::npos);
    EXPECT_NE(summary.find("Summary Report (Stopped)"), std::string::npos);
    EXPECT_NE(summary.find("Processing was stopped before it was complete"), std::string::npos);
    EXPECT_NE(page("out-1.html").find("Summary Report (Partial)"), std::string::npos);
}

TEST_F(Reports, AReportWithoutDocumentsHasNoPercentages)
{
    setMultiplePages(true, 10);
    setReportFile("out.html");
    job->reports_Compile_All();
    // Multiple pages are on, but with no targets there is no target page to write and the summary
    // stands alone.
    EXPECT_EQ(folderNames(), std::vector<std::string>{"out.html"});
    const std::string summary = page("out.html");
    EXPECT_NE(summary.find("<p class=\"navbar\">0 page report (summary page only)</p>"), std::string::npos);
    // A dash takes the place of the share, since 0 of 0 documents has no percentage.
    EXPECT_NE(summary.find("<td class=\"grandtotaldata1\">0</td><td class=\"grandtotaldata1\">-</td>"),
              std::string::npos);
    EXPECT_NE(summary.find("colspan=\"3\">0 documents in "), std::string::npos);
    const std::vector<std::string> got = lines();
    EXPECT_NE(std::find(got.begin(), got.end(), "No targets were processed."), got.end());
}

TEST_F(Reports, WhatDocumentsAndListsContributeIsEscaped)
{
    const std::string evil = ScriptText;
    // The same text is used as list name and as part of a target's path, so it reaches the title,
    // the headings, the links and the summary of the report.
    setListAndDate(evil);
    setMultiplePages(true, 1);
    // The report's own name holds characters with a meaning in HTML and in URLs, because the pages
    // link to each other by that name.
    setReportFile("r<script>&\"q.html");
    addTarget("/site/" + evil + ".html", 1, 0);
    addTarget("https://example.org/a b?<script>", 1, 0);
    job->reports_Compile_All();
    for (const std::string name : {"r<script>&\"q.html", "r<script>&\"q-1.html", "r<script>&\"q-2.html"}) {
        const std::string html = page(name);
        ASSERT_FALSE(html.empty()) << name;
        EXPECT_EQ(html.find("<script"), std::string::npos) << name;
        // The end tag is checked as well: escaped text has "&lt;" after the quote, so a raw "</"
        // there means that one place was missed.
        EXPECT_EQ(html.find("'pwned'</"), std::string::npos) << name;
        EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos) << name;
    }
    const std::string summary = page("r<script>&\"q.html");
    EXPECT_NE(summary.find("<title>&lt;script&gt;document.title='pwned'&lt;/script&gt;&amp;&quot;list.lst - Batch "
                           "Wizard Report by Quillmark</title>"),
              std::string::npos);
    // Two encodings follow each other in an href. The name is percent-encoded first, which turns
    // "<" into %3C and the quote into %22; the "&", which a path may hold, is then written as
    // "&amp;" for HTML.
    EXPECT_NE(summary.find("href=\"r%3Cscript%3E&amp;%22q-1.html#"), std::string::npos);
    const std::string second = page("r<script>&\"q-2.html");
    // The address appears in two forms: percent-encoded in the href, where the space is %20, and
    // merely HTML-escaped in the visible text, where the space stays as it was typed.
    EXPECT_NE(second.find("href=\"https://example.org/a%20b?%3Cscript%3E\">https://example.org/a b?&lt;script&gt;</a>"),
              std::string::npos);
    const std::string first = page("r<script>&\"q-1.html");
    EXPECT_NE(first.find("href=\"file:///site/%3Cscript%3Edocument.title="), std::string::npos);
}

TEST_F(Reports, AFailedWriteKeepsThePreviousReport)
{
    setMultiplePages(false);
    setReportFile("out.html");
    writeFile(file("out.html"), "the previous report");
    addTargets(3);
    // The limit lets some output through before writing fails, so the failure comes with a file
    // partly written. The next test uses 0 for a failure from the start.
    KyFile::setWriteFailureAfter(2000, ENOSPC);
    job->reports_Compile_All();
    // The setting belongs to KyFile and not to this job, so it would outlast the test. It is
    // turned off before anything else is checked.
    KyFile::setWriteFailureAfter(-1, 0);
    expectPreviousReportKept(1);
}

TEST_F(Reports, PagesThatCannotBeWrittenKeepTheirPreviousFilesAndAreNamedBeforeTheReportCountsAsCreated)
{
    // Five documents at two a page: three pages and the summary, written while the next is compiled.
    setMultiplePages(true, 2);
    setReportFile("out.html");
    // Five targets at two a page fill three pages with 2, 2 and 1. The names are in the order in
    // which folderNames gives them, so the list also serves as the expected folder content.
    const std::vector<std::string> names = {"out-1.html", "out-2.html", "out-3.html", "out.html"};
    for (const std::string& name : names)
        writeFile(file(name), "previous " + name);
    addTargets(5);
    KyFile::setWriteFailureAfter(0, ENOSPC);
    job->reports_Compile_All();
    KyFile::setWriteFailureAfter(-1, 0);
    EXPECT_EQ(folderNames(), names);
    for (const std::string& name : names)
        EXPECT_EQ(page(name), "previous " + name);
    const std::vector<std::string> got = lines();
    const auto created = std::find_if(got.begin(), got.end(),
                                      [](const std::string& l) { return l.rfind("Report created in ", 0) == 0; });
    // The position of this line is compared with others below, so a missing line has to end the
    // test here.
    ASSERT_NE(created, got.end());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string error = "*** Error writing report file \"" + file(name) + "\". ";
        const auto said =
            std::find_if(got.begin(), got.end(), [&](const std::string& l) { return l.rfind(error, 0) == 0; });
        ASSERT_NE(said, got.end());
        // Both iterators point into the same list of lines, so the smaller one was reported
        // earlier. The pages are written in the background, and this holds the job to waiting for
        // their results before it says that the report was created.
        EXPECT_LT(said, created);
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](const std::string& l) { return l.rfind(error, 0) == 0; }),
                  1);
    }
}

TEST_F(Reports, APageWhoseFileCannotBeMadeIsNamedAndTheOtherPagesAreWritten)
{
    // Five documents at two a page; a folder stands where the second page's file would go.
    setMultiplePages(true, 2);
    setReportFile("out.html");
    // A folder cannot be replaced by a file, whoever runs the test. It still appears in the
    // listing afterwards, which is why the expected names include out-2.html.
    std::filesystem::create_directory(file("out-2.html"));
    addTargets(5);
    job->reports_Compile_All();
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"out-1.html", "out-2.html", "out-3.html", "out.html"}));
    EXPECT_TRUE(std::filesystem::is_directory(file("out-2.html")));
    // A missing comment fails as well: find then returns npos, the largest value, which is not
    // below 200.
    for (const std::string name : {"out-1.html", "out-3.html", "out.html"})
        EXPECT_LT(page(name).find("<!-- Created by Quillmark Orvane"), 200u) << name;
    const std::vector<std::string> got = lines();
    const auto created = std::find_if(got.begin(), got.end(),
                                      [](const std::string& l) { return l.rfind("Report created in ", 0) == 0; });
    const std::string error =
        "*** Error writing report file \"" + file("out-2.html") + "\". More: can't create the file; error ";
    const auto said = std::find_if(got.begin(), got.end(), [&](const std::string& l) { return l.rfind(error, 0) == 0; });
    ASSERT_NE(said, got.end());
    EXPECT_LT(said, created);
    // The looser prefix counts errors about any file, so one failed page must not cause complaints
    // about the others.
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& l) { return l.rfind("*** Error", 0) == 0; }), 1);
}

TEST_F(Reports, APageWrittenDuringTheRunIsWrittenAgainWithTheTargetsThatCameToItLater)
{
    // Four documents at three a page; the second page is written with the one it has, then a fifth
    // comes to it.
    setMultiplePages(true, 3);
    setReportFile("out.html");
    addTargets(4);
    // Page 2 is compiled now, holding one target, the fourth. The first page is left to the final
    // compile.
    job->reports_CompileEarly(2, 3);
    ASSERT_TRUE(job->reportCommitter);
    // The early page is handed to a committer that works in the background. Without waiting for
    // it, the file could be missing below merely because it had not been reached yet.
    job->reportCommitter->wait();
    // The page waits for the rest of the report: nothing is in place before the summary page is.
    EXPECT_FALSE(std::filesystem::exists(file("out-2.html")));
    // Checked with count and ASSERT first, so the next line reads an entry that is there.
    ASSERT_EQ(job->earlyPages.count(2), 1u);
    ASSERT_TRUE(job->earlyPages[2].sections);
    // The fifth target has index 4 and goes to page 4 / 3 + 1 = 2, the page that has already been
    // compiled.
    addTarget("/site/late.html", 1, 0);
    job->reports_Compile_All();
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"out-1.html", "out-2.html", "out.html"}));
    const std::string second = page("out-2.html");
    // Two sections, and each heading once: the second version must take over the earlier section
    // without losing it or writing it twice.
    EXPECT_EQ(countOf(second, "<h3 class=\"target\""), 2u);
    EXPECT_EQ(countOf(second, "<p class=\"reportfooter\">"), 2u);  // one after each section
    for (const std::string name : {"/site/page3.html</a></h3>", "/site/late.html</a></h3>"})
        EXPECT_EQ(countOf(second, name), 1u) << name;
    EXPECT_EQ(countOf(second, "2 page report: "), 2u);  // the navigation bars at the top and the foot
    // The last nine characters are "</html>" with its seven and the line end with two. Anything
    // left over from the first, shorter version would follow them or move them.
    EXPECT_EQ(second.substr(second.size() - 9), "</html>\r\n");
    const std::vector<std::string> got = lines();
    // Writing a page early must not announce the report as created; that happens once, at the end.
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [](const std::string& l) { return l.rfind("Report created in ", 0) == 0; }),
              1);
}

TEST_F(Reports, AReportFolderWhereNoFileCanBeMadeKeepsThePreviousReport)
{
    setMultiplePages(false);
    setReportFile("out.html");
    writeFile(file("out.html"), "the previous report");
    addTargets(2);
    // The folder turns read-only after the start's check. Folder permissions do not bind the
    // superuser: there no new descriptor may be opened instead, which fails the same step.
    const bool superuser = geteuid() == 0;
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    if (superuser) {
        // A new descriptor takes the lowest free number: below it every number is in use.
        const int lowestFree = dup(0);
        close(lowestFree);
        rlimit none = saved;
        // Only the soft limit is lowered. The hard limit keeps its value, so the saved setting can
        // be put back afterwards.
        none.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &none);
    } else {
        // Read and execute still let the folder be listed and its files be reached, but no name
        // can be added to it.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    job->reports_Compile_All();
    // Restored before the checks, since expectPreviousReportKept has to open files itself.
    if (superuser)
        setrlimit(RLIMIT_NOFILE, &saved);
    else
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    expectPreviousReportKept(1);
}

TEST_F(Reports, TheFooterFileGetsTheStartDate)
{
    const std::string footer = file("footer.txt");
    // The date stands there twice to show that each occurrence is replaced and not just the first.
    writeFile(footer, "<p>Made on $\"CURRENTDATE\", again $\"CURRENTDATE\" at $\"CURRENTTIME\".</p>");
    BatchWizClass::of(program->batchOptions)->setString(w(footer).c_str(), BatchWizClass::SetFooterFile);
    // Reads the file named in the option into the job. It has to run before the report is
    // compiled, or the default footer would be used.
    job->process_InitializePart1_GetFooter();
    const std::string html = compileOneFile();
    EXPECT_NE(html.find("\n<footer>\r\n<p>Made on 2026-12-14, again 2026-12-14 at 21:30:00.</p>\r\n</footer>"),
              std::string::npos);
    EXPECT_EQ(html.find("Begin default footer"), std::string::npos);
}

TEST_F(Reports, AnEmptyFooterVariableLeavesNoFooterLine)
{
    {
        std::lock_guard lock(job->jobVarsMutex);
        // An empty variable differs from one that was not set: it asks for no footer text at all,
        // while without the variable the default footer appears, as the next test shows.
        job->setJobVar_WithKey(u"", u"footer", true);
    }
    const std::string html = compileOneFile();
    EXPECT_NE(html.find("\n<footer>\r\n</footer>\r\n\n</body>\n</html>\r\n"), std::string::npos)
        << html.substr(html.size() > 300 ? html.size() - 300 : 0);
}

TEST_F(Reports, TheDefaultFooterNamesTheListAndTheStart)
{
    // The plain name and its HTML form are separate fields and both are set by hand here. This
    // name has nothing to escape, so they are equal.
    job->listFileName.setString(u"site.lst");
    job->listFileNameHTML.setString(u"site.lst");
    const std::string html = compileOneFile();
    EXPECT_NE(html.find("  Target list: site.lst<br>\n  Created 2026-12-14 at 21:30:00.</p>"), std::string::npos)
        << html.substr(html.size() > 600 ? html.size() - 600 : 0);
    // No script unless a user names one.
    EXPECT_EQ(html.find("<script"), std::string::npos);
}

TEST_F(Reports, TheOnBeforeReportOpenHookDecidesWhetherTheReportOpens)
{
    struct Case {
        std::string body;
        bool optionOn;
        bool opened;
    };
    // The hook's variable wins over the option in both directions: "0" keeps the report closed
    // although the option is on, and unsetting the variable opens it although the option is off. A
    // hook that leaves the variable alone leaves the decision to the option, as the last two cases
    // show.
    for (const Case& c : {Case{"$obro_open = \"0\";", true, false}, Case{"unset($obro_open);", false, true},
                          Case{"$x = 1;", true, true}, Case{"$x = 1;", false, false}}) {
        // One job and one launcher serve all cases, so what an earlier case opened has to be
        // cleared before counting.
        launcher.opened.clear();
        const std::string functions = file("hooks.qms");
        // The file is rewritten and loaded again for each case, replacing the hook of the case
        // before.
        writeFile(functions, "function onBeforeReportOpen()\n{\n    " + c.body + "\n}\n");
        ErrorStore2 error;
        job->interpreter.setFunctionProgram(error, StrStore(w(functions)), nullptr, InterpreterW::LoadFileList);
        ASSERT_FALSE(error.hasError());
        job->userFunctionsOn = true;
        if (c.optionOn)
            BatchWizClass::of(program->batchOptions)->flags40 |= 0x10000;
        else
            BatchWizClass::of(program->batchOptions)->flags40 &= ~0x10000u;
        setReportFile("out.html");
        {
            std::lock_guard lock(job->jobVarsMutex);
            job->setJobVar_WithKey(w(file("out.html")).c_str(), u"filename", true);
        }
        job->reports_OpenReport();
        EXPECT_EQ(openedReports().size(), c.opened ? 1u : 0u) << c.body;
        // Fetching the lines also takes them out of the job's store, so each case sees its own
        // messages and not those of the case before.
        const std::vector<std::string> got = lines();
        EXPECT_EQ(std::find(got.begin(), got.end(),
                            "Report file(s) successfully written. The option to automatically open the report is "
                            "not enabled.")
                      != got.end(),
                  !c.opened)
            << c.body;
    }
}

TEST_F(Reports, TheOnReportPrepareHookAddsItsHtmlAfterTheHeading)
{
    // The hook has to be loaded and switched on before addTarget, because that call prepares the
    // report and so runs the hook.
    const std::string functions = file("hooks.qms");
    writeFile(functions,
              "function onReportPrepare()\n{\n    $orp_html = \"<p class='mine'>\" + $orp_target + \"</p>\";\n}\n");
    ErrorStore2 error;
    job->interpreter.setFunctionProgram(error, StrStore(w(functions)), nullptr, InterpreterW::LoadFileList);
    ASSERT_FALSE(error.hasError());
    job->userFunctionsOn = true;
    BatchWizTargetClass* target = addTarget("/site/a.html", 1, 0);
    ASSERT_NE(target->reportText, nullptr);
    // Checked with ASSERT because the lines at 0 and 1 are read next.
    ASSERT_GE(target->reportText->getLineCount(), 2u);
    EXPECT_EQ(u8(*target->reportText->lines.at(0)), "  <h3 class=\"target\"><a class=\"target\" id=\""
                                                        + u8(target->targetId)
                                                        + "\" href=\"file:///site/a.html\">/site/a.html</a></h3>\n");
    // The hook's HTML is a line of its own directly after the heading, taken over as it is, with
    // its tags unescaped. $orp_target holds the target's path.
    EXPECT_EQ(u8(*target->reportText->lines.at(1)), "<p class='mine'>/site/a.html</p>");
    // Prepared once: a second call changes nothing.
    target->report_Prepare();
    // Had the second call prepared the target again, it would have been given another place in the
    // report and the count would be 2.
    EXPECT_EQ(job->numReportAssigned, 1);
    // Ends the target's use of its report: the text is released and the pointer reset.
    target->report_Done();
    EXPECT_EQ(target->reportText, nullptr);
}

// ---- the style sheet ----

TEST_F(Reports, AnExternalStyleSheetIsCopiedBesideTheReportAndEveryPageLinksIt)
{
    // Holds characters that HTML escaping would change. The copy must equal the source byte for
    // byte, so any treatment as page text would show.
    const std::string css = "body { color: navy; }\n/* a < b & \"c\" */\n";
    writeFile(temp("site.css"), css);
    BatchWizClass::of(program->batchOptions)->setString(w(temp("site.css")).c_str(), BatchWizClass::SetStyleSheet);
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagVerbose;
    setMultiplePages(true, 2);
    setReportFile("out.html");
    // Runs after setReportFile, because the copy is named after the report: site.css becomes
    // out.css beside out.html.
    job->process_InitializePart1_StyleSheet();
    addTargets(3);
    job->reports_Compile_All();
    EXPECT_EQ(page("out.css"), css);
    for (const char* name : {"out.html", "out-1.html", "out-2.html"}) {
        const std::string text = page(name);
        // The link is relative and stands last in the head, once on each page. With it in place no
        // page carries the built-in style element.
        EXPECT_EQ(countOf(text, "<link rel=\"stylesheet\" href=\"out.css\" type=\"text/css\">\n</head>"), 1u) << name;
        EXPECT_EQ(countOf(text, "<style"), 0u) << name;
    }
    const std::vector<std::string> got = lines();
    EXPECT_NE(std::find(got.begin(), got.end(),
                        "Successfully copied external CSS file \"" + temp("site.css") + "\" to \"" + file("out.css")
                            + "\". Using this external stylesheet."),
              got.end());
}

TEST_F(Reports, WithoutAUsableStyleSheetTheReportUsesItsOwn)
{
    // A style sheet with the report's name beside a report that this program wrote. The last case
    // names this very file as the source, so source and destination are the same.
    writeFile(file("out.css"), "body { color: red; }\n");
    writeFile(file("out.html"), OwnHead);
    const std::string fallBack = "Falling back to using the internal default CSS instead.";
    // The style sheet named in the options, whether the report ends up linking an external one,
    // and the single line that must be reported.
    struct Case {
        std::string source;
        bool external;
        std::string line;
        bool error = false;  // counted among the run's error messages
    };
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagVerbose;
    setReportFile("out.html");
    // A new profile has no style sheet at the default place: no fault, only a verbose note.
    const std::string unshipped = u8(program->appDataFolder) + "/batchreporttemplate.css";
    ASSERT_FALSE(std::filesystem::exists(unshipped));
    // Three ways of having no style sheet differ in weight. No name and a missing file at the
    // default place give a note; a path the user chose that is missing, or is a folder, counts as
    // an error. The report falls back to its built-in style in all of them.
    for (const Case& c :
         {Case{"", false, "No external CSS file specified. " + fallBack},
          Case{unshipped, false, "No style sheet at \"" + unshipped + "\". Using the internal default CSS."},
          Case{temp("gone.css"), false,
               "External CSS file \"" + temp("gone.css") + "\" cannot be accessed. Does it exist? " + fallBack, true},
          Case{dir, false, "External CSS file \"" + dir + "\" cannot be accessed. Does it exist? " + fallBack, true},
          Case{file("out.css"), true,
               "Not copying external CSS file \"" + file("out.css")
                   + "\" to itself but still using this external stylesheet."}}) {
        SCOPED_TRACE(c.source);
        // The state is kept between calls on the same job, so a bit set by one case would be taken
        // for the result of the next.
        job->stateFlags.store(0);
        BatchWizClass::of(program->batchOptions)->setString(w(c.source).c_str(), BatchWizClass::SetStyleSheet);
        job->process_InitializePart1_StyleSheet();
        EXPECT_EQ((job->stateFlags.load() & BatchWizardJobClass::StateExternalStyleSheet) != 0, c.external);
        if (c.external) {
            EXPECT_EQ(u8(job->cssFilename), "out.css");
        }
        std::vector<std::string> got;
        bool error = false;
        {
            std::lock_guard lock(job->progressMutex);
            // The cache is drained by hand here because the error flag of each line is needed as
            // well as its text.
            job->progress_DrainCache([&](const ProgressCacheClass& line) {
                got.push_back(u8(line.text));
                error = error || (line.flags & BatchWizardJobClass::LineError);
            });
        }
        EXPECT_EQ(got, std::vector<std::string>{c.line});
        EXPECT_EQ(error, c.error);
    }
    // Using the file as its own source must leave its content alone, and so must the fallback
    // cases.
    EXPECT_EQ(page("out.css"), "body { color: red; }\n");
}

TEST_F(Reports, AStyleSheetThatIsNotTheReportsOwnIsReplacedOnlyWhenTheUserSaysSo)
{
    // A page of the site holds the report's name: its style sheet is the site's, not a copy.
    writeFile(temp("site.css"), "body { color: navy; }\n");
    // No index.html with the program's head stands beside it, so nothing shows that this style
    // sheet came from an earlier report.
    writeFile(file("index.css"), "body { color: red; }\n");
    BatchWizClass::of(program->batchOptions)->setString(w(temp("site.css")).c_str(), BatchWizClass::SetStyleSheet);
    setReportFile("index.html");
    // No comes first on purpose: it leaves the site's file in place, so the Yes that follows still
    // has something to replace.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        job->stateFlags.store(0);
        sandbox.boxes.answer(answer);
        const size_t before = sandbox.boxes.count();
        job->process_InitializePart1_StyleSheet();
        // An ASSERT, since the next line reads the last box and there has to be one.
        ASSERT_EQ(sandbox.boxes.count(), before + 1);
        EXPECT_NE(sandbox.boxes.boxes.back().text.find(w(file("index.css"))), std::u16string::npos);
        // Refusing does not stop the step. The report then goes without the external style sheet
        // and the site's file stays.
        EXPECT_EQ((job->stateFlags.load() & BatchWizardJobClass::StateExternalStyleSheet) != 0, answer == IDYES);
        EXPECT_EQ(page("index.css"), answer == IDYES ? "body { color: navy; }\n" : "body { color: red; }\n");
        // Takes this round's messages out of the job so that they do not carry over into the next.
        lines();
    }
}

// ---- files that are not this program's ----

TEST_F(Reports, AReportFileThatThisProgramDidNotWriteIsReplacedOnlyWhenTheUserSaysSo)
{
    const std::string home = "<!DOCTYPE html>\n<title>The site's home page</title>\n";
    writeFile(file("index.html"), home);
    writeFile(file("index-2.html"), OwnHead);  // a page of an earlier report: no question about it
    writeFile(file("index-3.html"), "");       // nothing to lose
    writeFile(file("indexes.html"), home);     // not a name of the report's
    // Answered No, Yes, and by nobody (a run without a window: the default, No).
    struct Case {
        std::optional<int> answer;
        bool stops;
    };
    for (const Case& c : {Case{IDNO, true}, Case{IDYES, false}, Case{std::nullopt, true}}) {
        SCOPED_TRACE(c.answer ? *c.answer : 0);
        // A refusal sets the stop bit, which would otherwise still be set when the next case is
        // judged.
        window.controlWord.store(0);
        // Without an answer the question is still put and counted as a box, but the default button
        // decides.
        if (c.answer) sandbox.boxes.answer(*c.answer);
        const size_t before = sandbox.boxes.count();
        {
            std::lock_guard lock(job->jobVarsMutex);
            job->setJobVar_WithKey(w(file("index.html")).c_str(), u"filename", true);
        }
        job->process_InitializePart1_ReportFilename();
        // One question is asked in each case, however many names fit the report.
        ASSERT_EQ(sandbox.boxes.count(), before + 1);
        const KyMessageBoxContent& box = sandbox.boxes.boxes.back();
        EXPECT_EQ(u8(box.caption), "Quillmark Batch Wizard: Replace Files?");
        EXPECT_EQ(box.defaultButton, IDNO);
        EXPECT_NE(box.text.find(w(file("index.html"))), std::u16string::npos);
        // Naming a file that is not at risk would mislead the user, so the three others must not
        // be in the text.
        for (const char* other : {"index-2.html", "index-3.html", "indexes.html"})
            EXPECT_EQ(box.text.find(w(file(other))), std::u16string::npos) << other;
        EXPECT_EQ((window.controlWord.load() & KyBatchWizardWindow::ControlStop) != 0, c.stops);
        const std::vector<std::string> got = lines();
        const std::string refused = "The report file \"" + file("index.html")
                                    + "\" would replace a file that the Batch Wizard did not write. Aborting...";
        // The count is 1 in the last case too, although the first case reported the same line,
        // because lines() has removed the earlier ones.
        EXPECT_EQ(std::count(got.begin(), got.end(), refused), c.stops ? 1 : 0);
    }
    // Holds after Yes as well: the answer permits the replacement, but this step writes nothing.
    // The file would be replaced when the report itself is written.
    EXPECT_EQ(page("index.html"), home);
}

// ---- the previous report ----

TEST_F(Reports, AReportWithoutItsSummaryPageLeavesThePreviousReportAsItWas)
{
    // A folder stands where the summary page would go: the target pages are written, but none goes
    // in place, and the old pages stay.
    setMultiplePages(true, 2);
    setReportFile("out.html");
    // Deleting old reports and opening the new one are both asked for, so the test shows that
    // neither happens when the summary page fails.
    BatchWizClass::of(program->batchOptions)->flags2 |= BatchWizClass::Flag2DeleteOldReports;
    job->optionFlags2 |= BatchWizClass::Flag2DeleteOldReports;
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagOpenReport;
    for (const char* name : {"out-1.html", "out-2.html", "out-3.html", "out-4.html"})
        writeFile(file(name), std::string(OwnHead) + "old " + name);
    std::filesystem::create_directory(file("out.html"));
    // Five targets make three pages, which would replace out-1 to out-3, while out-4 would be an
    // old page to delete. Each of the two ways to lose a page is covered.
    addTargets(5);
    job->reports_Compile_All();
    EXPECT_FALSE(job->reportWritten);
    EXPECT_EQ(folderNames(),
              (std::vector<std::string>{"out-1.html", "out-2.html", "out-3.html", "out-4.html", "out.html"}));
    // The summary page decides for the whole report. A single target page that fails does not hold
    // back the others, but without the summary none of them may replace its old file.
    for (const char* name : {"out-1.html", "out-2.html", "out-3.html", "out-4.html"})
        EXPECT_EQ(page(name), std::string(OwnHead) + "old " + name);
    EXPECT_TRUE(openedReports().empty());
}

TEST_F(Reports, OldReportPagesGoOnlyOnceTheNewReportIsInPlace)
{
    setMultiplePages(true, 2);
    setReportFile("out.html");
    job->optionFlags2 |= BatchWizClass::Flag2DeleteOldReports;
    // Three targets at two a page give out-1, out-2 and the summary, which are replaced. out-3,
    // out-4 and the MLR page have no successor and are deleted.
    for (const char* name : {"out.html", "out-1.html", "out-2.html", "out-3.html", "out-4.html", "out_MLR.html"})
        writeFile(file(name), std::string(OwnHead) + "previous content of " + name);
    // The name fits a report page, but the content lacks the program's head, so it outlives the
    // clean-up.
    writeFile(file("out-5.html"), "someone's page");
    addTargets(3);
    job->reports_Compile_All();
    EXPECT_TRUE(job->reportWritten);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"out-1.html", "out-2.html", "out-5.html", "out.html"}));
    for (const char* name : {"out.html", "out-1.html", "out-2.html"})
        EXPECT_EQ(page(name).find("previous content"), std::string::npos) << name;
}

// ---- the order of the targets ----

TEST_F(Reports, PagesListTheTargetsInListOrderWhateverOrderTheyWereDoneIn)
{
    setMultiplePages(true, 2);
    setReportFile("out.html");
    const std::vector<BatchWizTargetClass*> made = addTargetsToDo(5);
    // Done last first, as the work queue may hand them out.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        (*it)->flags |= BatchWizTargetClass::FlagStarted;
        (*it)->report_Prepare();
    }
    job->reports_Compile_All();
    // Page numbers follow the list index and not the order of preparation. Going by the latter,
    // the first page would hold 4 and 3.
    EXPECT_EQ(headingOrder("out-1.html"), "01");
    EXPECT_EQ(headingOrder("out-2.html"), "23");
    EXPECT_EQ(headingOrder("out-3.html"), "4");
}

TEST_F(Reports, PagesWrittenDuringTheRunFollowTheList)
{
    setMultiplePages(true, 2);
    setReportFile("out.html");
    const std::vector<BatchWizTargetClass*> made = addTargetsToDo(5);
    // With the flag below, a target without messages gets no report and takes no place on a page.
    // The four others fill the pages as 0, 1 and 3, 4.
    made[2]->errorCount = 0;
    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagMessageReportsOnlyBad;
    // Planned after the page size, the targets and the flags are set, since these decide which
    // pages can be written before the run ends.
    job->reports_PlanEarlyPages();
    ASSERT_TRUE(job->earlyPagesOn);
    job->tableWriter = std::make_unique<BatchMessageTableWriter>(*job);
    // Done in this order; the third has no report. A page is written once the targets before its
    // last one are done.
    std::vector<size_t> pagesSeen;
    // After 3, 1 and 4 the first target is still open, so no page can be closed. When 0 is done, 0
    // and 1 complete page 1. When 2 is done it is known to have no report, so 3 and 4 complete
    // page 2. That gives the counts 0, 0, 0, 1, 2.
    for (const int i : {3, 1, 4, 0, 2}) {
        BatchWizTargetClass* target = made[static_cast<size_t>(i)];
        target->flags |= BatchWizTargetClass::FlagStarted;
        if (target->errorCount > 0) target->report_Prepare();
        job->reports_TargetDone(*target);
        // Waits for the writer's queue, so that the number of early pages read next includes what
        // this target set off.
        job->tableWriter->drain();
        pagesSeen.push_back(job->earlyPages.size());
    }
    EXPECT_EQ(pagesSeen, (std::vector<size_t>{0, 0, 0, 1, 2}));
    // The writer is finished and removed before the final compile, so that nothing is still adding
    // early pages while the report is put together.
    job->tableWriter->finish();
    job->tableWriter.reset();
    job->reports_Compile_All();
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"out-1.html", "out-2.html", "out.html"}));
    EXPECT_EQ(headingOrder("out-1.html"), "01");
    EXPECT_EQ(headingOrder("out-2.html"), "34");
    // The anchors follow the list too.
    EXPECT_NE(page("out-2.html").find("id=\"p4\" href=\"file:///site/page3.html\""), std::string::npos);
}

}  // namespace
