// Batch Wizard reports: the further reports of a run (by-message, duplicate meta descriptions,
// duplicate page titles, important messages): which are on, where the compile driver writes them,
// their items in the summary's "Other Reports" list, and the section links they share.
#include "BatchWizardJobClass.h"

#include <exception>
#include <vector>

#include "BatchReportHtml.h"
#include "BatchReportPage.h"
#include "FileStore.h"
#include "KyException.h"
#include "KyScriptClock.h"
#include "QXEBinding.h"

using KyBatchReportHtml::appendFileHref;

// Decides which further reports a run makes, compiles them and lists them in the summary. In a
// multiple-page report, reports_Compile_PreMainLoop and reports_Compile_PostMainLoop give each
// report that is on its own file: currentReportPage is set, and reports_Compile2_All comes back
// through reports_CompileFurther for the content. In a one-file report,
// reports_CompileFurther_OneFile appends the same content to the open file. The code shares
// reportPageBuilder and currentReportPage, so one page is compiled at a time. Three reports need
// the validate tool; the important messages report needs just its flag.
bool BatchWizardJobClass::reports_FurtherOn(int64_t page)
{
    const bool validate = tool == BatchWizClass::ToolValidate;
    switch (page) {
    case PageByMessage: return validate && (optionFlags2 & BatchWizClass::Flag2ByMessage);
    case PageDupDescriptions: return validate && (optionFlags2 & BatchWizClass::Flag2DuplicateDescriptions);
    case PageDupTitles: return validate && (optionFlags2 & BatchWizClass::Flag2DuplicateTitles);
    case PageImportantMessages: return (optionFlags2 & BatchWizClass::Flag2ImportantMessages) != 0;
    default: return false;
    }
}

// The loop needs the page constants to be consecutive, from PageByMessage up to
// PageImportantMessages. The result feeds the progress percentage: with 2 further reports and 4
// other pages the total is 6, so the first page of the main loop reports (1 + 2) / 6 = 50%.
int64_t BatchWizardJobClass::reports_FurtherCount()
{
    int64_t n = 0;
    for (int64_t page = PageImportantMessages; page >= PageByMessage; --page)
        n += reports_FurtherOn(page);
    return n;
}

// Adds content only: the caller has prepared the page and writes it out afterwards. The clock is
// read anew before each duplicate report, so the second does not count the first one's time.
void BatchWizardJobClass::reports_CompileFurther(int64_t page)
{
    switch (page) {
    case PageByMessage: reports_CompileByMsg(); break;
    case PageDupDescriptions:
        dupReportStartTicks = KyScriptClock::current().now();
        reports_CompileDup_Work(DupDescriptions);
        break;
    case PageDupTitles:
        dupReportStartTicks = KyScriptClock::current().now();
        reports_CompileDup_Work(DupTitles);
        break;
    case PageImportantMessages: reports_CompileImportantMessages_HTML(); break;
    default: break;
    }
}

namespace {

// Writes one further report's own file; a failure drops the file and says so in failure's line,
// and the compilation goes on with the next report.
template <class Job>
void compileFurtherPage(Job& job, int64_t page, const char16_t* failure)
{
    bool failed = false;
    try {
        // reports_Compile2_All chooses what to compile by this value, and it keeps the value
        // afterwards.
        job.currentReportPage = page;
        // The file name is set here because reports_Compile2_All names the summary, master link
        // and numbered pages itself, but not the further reports.
        job.getReportPage_Work(job.reportPageBuilder.fileName, page, 1, 0);
        job.reports_Compile2_All();
    } catch (const Exception&) {
        failed = true;
    } catch (const std::exception&) {
        failed = true;
    }
    if (!failed) return;
    // Drops what was begun before the line is shown. Write errors inside the committer do not
    // arrive here as exceptions; they come out of its wait().
    job.reportPageBuilder.abandon();
    job.progress_AddLine(Job::KindAlways, failure, Job::LinePlain | Job::LineError);
}

constexpr const char16_t* GeneralFailure = u"reports_Compile2() failed, aborting further report compilation.";

}  // namespace

void BatchWizardJobClass::reports_Compile_PreMainLoop()
{
    // Before the target pages, so that the summary page knows their counts.
    if (reports_FurtherOn(PageDupDescriptions)) compileFurtherPage(*this, PageDupDescriptions, GeneralFailure);
    if (reports_FurtherOn(PageDupTitles)) compileFurtherPage(*this, PageDupTitles, GeneralFailure);
}

// Must follow the master link report, which is compiled only while currentReportPage is still
// PageSummary; these calls change it.
void BatchWizardJobClass::reports_Compile_PostMainLoop()
{
    if (reports_FurtherOn(PageByMessage))
        compileFurtherPage(*this, PageByMessage,
                           u"reports_Compile2() failed on the 'by message' report, aborting further report "
                           u"compilation.");
    // Last, so that a failure line of the by-message report, flagged LineError, can still be among
    // the messages listed.
    if (reports_FurtherOn(PageImportantMessages))
        compileFurtherPage(*this, PageImportantMessages,
                           u"reports_Compile2() failed on the important messages report, aborting further report "
                           u"compilation.");
}

// currentReportPage stays PageOneFile here, which makes the important messages report write itself
// as a section. Nothing is caught: an exception reaches reports_Compile_All, which abandons the
// whole file.
void BatchWizardJobClass::reports_CompileFurther_OneFile()
{
    for (const int64_t page : {PageByMessage, PageDupDescriptions, PageDupTitles, PageImportantMessages})
        if (reports_FurtherOn(page)) {
            reports_CompileFurther(page);
            // Writing after each report empties the page's lines, so a large report is not held
            // while the next is compiled.
            reports_WriteOut(WriteAppend);
        }
}

void BatchWizardJobClass::reports_CompileOtherReports(FileStore& lines)
{
    // The flag alone is not enough: the item shows a group count, so the by-message data must
    // exist too.
    const bool byMessage = reports_FurtherOn(PageByMessage) && byMsgData;
    const bool descriptions = reports_FurtherOn(PageDupDescriptions);
    const bool titles = reports_FurtherOn(PageDupTitles);
    const bool masterLinks = linkCheckOn.load() && (optionFlags2 & BatchWizClass::Flag2MasterLinkReport);
    const bool important = reports_FurtherOn(PageImportantMessages);
    // Without an item there is neither a heading nor an empty list.
    if (!byMessage && !descriptions && !titles && !masterLinks && !important) return;
    lines.addLine_Raw(StrStore(u"\n<h2><a id=\"otherreports\">Other Reports</a></h2>\n"));
    lines.addLine_Raw(StrStore(u"<ul>"));
    StrStore item, name;
    // Starts item afresh and leaves the link open; the caller adds the label and the closing tags.
    const auto open = [&](int64_t page) {
        item.setString(u"<li><a href=\"");
        getReportPage_Work(name, page, 1, PageNameOnly | PageOneFileAnchors);
        // An in-page anchor goes in as it is: encoded as a file name, its "#" would become "%23".
        if (currentReportPage == PageOneFile)
            item << name;
        else
            appendFileHref(item, name);
        item << u"\">";
    };
    if (byMessage) {
        open(PageByMessage);
        item << u"By Message Report (" << static_cast<unsigned long long>(byMsgGroupCount()) << u")</a></li>";
        lines.addLine_Raw(item);
    }
    const auto duplicates = [&](int64_t page, const char16_t* label, int64_t count) {
        open(page);
        item << label;
        // A negative count leaves the number out, while zero still shows as " (0)".
        if (count >= 0) item << u" (" << StrStore(static_cast<long long>(count)) << u")";
        item << u"</a></li>";
        lines.addLine_Raw(item);
    };
    if (descriptions) duplicates(PageDupDescriptions, u"Duplicate Meta Descriptions Report", dupDescGroups);
    if (titles) duplicates(PageDupTitles, u"Duplicate Page Titles Report", dupTitleGroups);
    if (masterLinks) {
        open(PageMasterLinks);
        item << u"Master Link Report</a></li>";
        lines.addLine_Raw(item);
    }
    if (important) {
        // Hands over the cached progress first, so waiting lines are counted too. Lines added
        // after this point are missing from the number.
        const auto n = static_cast<unsigned long long>(importantLines(nullptr).size());
        open(PageImportantMessages);
        item << u"Important Messages/Errors From Job Run (" << n << u")</a></li>";
        lines.addLine_Raw(item);
    }
    lines.addLine_Raw(StrStore(u"</ul>"));
}

void BatchWizardJobClass::reports_CompileErrorStatusPages(FileStore& lines)
{
    // A search engine's finding of a crawl: only a run that downloads, with the SEO group on.
    if (!QXEIsBound() || QXEGetFlag(runConfiguration(), QXEConfigWordSEO, QXEConfigSEOOn) <= 0) return;
    std::vector<const BatchWizTargetClass*> pages;
    // Tells a run without URL targets, which gets no section, from one whose URLs all answered
    // well, which gets the section with a count of 0.
    bool downloads = false;
    for (size_t i = 0; i < targets.size(); ++i) {
        const BatchWizTargetClass* target = targets.at(i);
        if (!target || !(target->flags & BatchWizTargetClass::FlagURL)) continue;
        downloads = true;
        // Both ends are included: 404 and 503 are listed, a redirect such as 301 is not.
        if (target->httpStatus >= 400 && target->httpStatus <= 599) pages.push_back(target);
    }
    if (!downloads) return;
    StrStore out(u"\n<h2><a id=\"seoerrorstatus\">SEO: Pages That Answer an Error Status (");
    out << StrStore(static_cast<unsigned long long>(pages.size())) << u")</a></h2>\n";
    if (pages.empty()) {
        out << u"<p class=\"seo_errorstatus\">No page of this run answered an error status (4xx or 5xx).</p>\n";
        lines.addLine_Raw(out);
        return;
    }
    out << u"<p class=\"seo_errorstatus\">Search engines leave a page that answers an error status out of their "
           u"index, and a link to it leads their visitors nowhere: restore the page, redirect its address to the "
           u"page that replaces it, or mend the links to it.</p>\n<ul id=\"seo_errorstatus\">\n";
    StrStore shown;
    for (const BatchWizTargetClass* page : pages) {
        out << u"<li>";
        KyBatchReportHtml::appendEscaped(out, page->getShownTarget(shown));
        out << u": " << StrStore(static_cast<long long>(page->httpStatus));
        // With a reason the item ends in "404 Not Found", without one in "404".
        if (!page->httpReason.empty()) {
            out << u" ";
            KyBatchReportHtml::appendEscaped(out, StrStore(page->httpReason.c_str()));
        }
        out << u"</li>\n";
    }
    out << u"</ul>\n";
    lines.addLine_Raw(out);
}

// Appends an href value: "#p12" for the twelfth target when it is on the page being compiled,
// otherwise the file name of its page followed by "#p12". The target's page number must be settled
// first, as reports_OrderPages does before the final compilation.
StrStore& BatchWizardJobClass::reports_TargetLink(StrStore& out, const BatchWizTargetClass& target)
{
    // A one-file report needs the second test: all its sections share one file, whatever page
    // number the target holds.
    if (target.reportPage != currentReportPage && currentReportPage != PageOneFile) {
        StrStore file;
        appendFileHref(out, getReportPage_Work(file, target.reportPage, 1, PageNameOnly));
    }
    return out << u'#' << target.targetId;
}
