// Batch Wizard reports: targets' pages and the compile driver that writes the report's files.
//
// The further reports (master link, important messages, by-message, duplicate titles and
// descriptions) are not written by this version: their options count as off here, so no page,
// summary item or navigation link names a file of theirs.
#include "BatchWizardJobClass.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "BatchReportHtml.h"
#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "FileStore.h"
#include "KyBatchWizardWindow.h"
#include "KyDateTime.h"
#include "KyException.h"
#include "KyFileOps.h"
#include "KyScriptClock.h"
#include "KyWide.h"

namespace {

constexpr long long LinesPerWrite = 1000;

const char16_t* toolHeading(int32_t tool)
{
    switch (tool) {
    case BatchWizClass::ToolValidate: return u"\n<h2><a id=\"validationreports\">Validation Reports</a></h2>\n\n";
    case BatchWizClass::ToolLinkCheck: return u"\n<h2><a id=\"linkreports\">Link Reports</a></h2>\n\n";
    case BatchWizClass::ToolSpellCheck: return u"\n<h2><a id=\"spellcheckreports\">Spell Check Reports</a></h2>\n\n";
    default: return nullptr;
    }
}

}  // namespace

// ---- pages ----

int64_t BatchWizardJobClass::reportsPerPage()
{
    const int32_t perPage = options().reportsPerPage;
    return perPage < 1 ? 1 : perPage;
}

void BatchWizardJobClass::assignReportPage(BatchWizTargetClass& target)
{
    std::lock_guard lock(reportMutex);
    if (target.reportPage >= 0) return;
    const int64_t n = numReportAssigned++;
    const int64_t page = (optionFlags & BatchWizClass::FlagMultiplePages) ? n / reportsPerPage() + 1 : 0;
    target.reportPage = page;
    pageMap[page].push_back(&target);
}

int64_t BatchWizardJobClass::updateNumpages()
{
    std::lock_guard lock(reportMutex);
    reportNumPages = numReportAssigned == 0 ? 1 : (numReportAssigned - 1) / reportsPerPage() + 2;
    return reportNumPages;
}

std::vector<BatchWizTargetClass*> BatchWizardJobClass::getTargetsForPage(int64_t page)
{
    if (page < 1) {
        std::vector<BatchWizTargetClass*> all;
        all.reserve(targets.size());
        for (size_t i = 0; i < targets.size(); ++i)
            all.push_back(targets.at(i));
        return all;
    }
    std::lock_guard lock(reportMutex);
    const auto found = pageMap.find(page);
    return found == pageMap.end() ? std::vector<BatchWizTargetClass*>() : found->second;
}

size_t BatchWizardJobClass::pageTargetCount(int64_t page)
{
    std::lock_guard lock(reportMutex);
    const auto found = pageMap.find(page);
    return found == pageMap.end() ? 0 : found->second.size();
}

bool BatchWizardJobClass::shouldAddReport(const BatchWizTargetClass* target) const
{
    if (!target) return false;
    if (!(target->flags2 & (BatchWizTargetClass::Flag2HandledByDownload | BatchWizTargetClass::Flag2StepFailed))) {
        if (!(options().flags40 & BatchWizClass::FlagMessageReportsOnlyBad)) return true;
        if (target->errorCount > 0 || target->warningCount > 0 || target->badLinkCount > 0) return true;
    }
    // Targets' link tables come with the link reports; until then link data gives no section.
    return tool == BatchWizClass::ToolSpellCheck
           && (target->misspellingCount > 0 || target->repeatedMisspellingCount > 0);
}

// ---- the compile driver ----

void BatchWizardJobClass::reports_Compile_All()
{
    if (!isReportTool(tool)) return;
    numTargetsReported = 0;
    jobFlags.fetch_or(JobCompilingReports);
    progress_AddLine(KindAlways, u"Creating report (this could take awhile for large jobs)...", 0x181);
    KyScriptClock& clock = KyScriptClock::current();
    reportStartTicks = clock.now();
    // No page may be put in place while an old file of its name is still to be deleted.
    awaitOldReportFiles();
    // Pages are written, synced and put in place while the next one is compiled; every one of them
    // (those written early too) is in place, or its failure said, before the report counts as
    // created.
    if (!reportCommitter) reportCommitter = std::make_unique<KyBatchReportCommitter>();
    KyBatchReportCommitter& committer = *reportCommitter;
    std::vector<std::pair<StrStore, StrStore>> earlyFailures;
    bool earlyWritten = false;
    struct Release {
        ReportPageClass& page;
        ~Release()
        {
            page.abandon();
            page.committer = nullptr;
        }
    } release{reportPageBuilder};
    reportPageBuilder.committer = &committer;

    if (optionFlags & BatchWizClass::FlagMultiplePages) {
        updateNumpages();
        const int64_t total = reportNumPages;
        const int64_t interval = total > 99 ? 10 : 5;
        for (int64_t i = 0; i < reportNumPages; ++i) {
            const bool last = i == reportNumPages - 1;
            if ((controlWord.load() & KyBatchWizardWindow::ControlPause)
                && ((jobFlags.load() & JobWorkPaused) || !workThread.load()))
                checkForPause_Pause();
            // The summary page last, when every number is known.
            currentReportPage = last ? PageSummary : i + 1;
            if (currentReportPage != PageSummary) reportPageBuilder.fileName.setString(u"");
            try {
                const bool early = earlyPages.count(currentReportPage) > 0;
                if (currentReportPage == PageSummary || !reports_KeepEarlyPage(currentReportPage)) {
                    // The file written early must be in place before it is written again.
                    if (early && !earlyWritten) {
                        earlyFailures = committer.wait();
                        earlyWritten = true;
                    }
                    reports_Compile2_All();
                }
            } catch (const Exception&) {
                reportPageBuilder.abandon();
                progress_AddLine(KindAlways, u"reports_Compile2() failed, aborting further report compilation.", 3);
                break;
            } catch (const std::exception&) {
                reportPageBuilder.abandon();
                progress_AddLine(KindAlways, u"reports_Compile2() failed, aborting further report compilation.", 3);
                break;
            }
            if (i % interval == 0 || last) {
                progress_SetSecond(static_cast<int32_t>(i + 1), static_cast<int32_t>(i + 1),
                                   static_cast<int32_t>(reportNumPages), 4);
                const double pct = static_cast<double>(i + 1) / static_cast<double>(total) * 100.0;
                progress_AddLine(KindAlways,
                                 KyWide::format(u"Report pages are %.1f%% complete [%I64d<>%I64d]...", pct,
                                                static_cast<long long>(i + 1), static_cast<long long>(reportNumPages))
                                     .c_str(),
                                 0x19);
            }
        }
    } else {
        currentReportPage = PageOneFile;
        StrStore name;
        {
            std::lock_guard lock(jobVarsMutex);
            const VarStore* report = reportArray();
            const VarStore* value = report ? report->getVarWithKey(u"filename") : nullptr;
            if (value && value->isString() && value->text) name = *value->text;
        }
        reportPageBuilder.fileName = name;
        try {
            reports_Compile2_All();
        } catch (...) {
            reportPageBuilder.abandon();
            throw;
        }
    }

    for (const auto& [name, error] : earlyFailures) reports_WriteError(name, error);
    for (const auto& [name, error] : committer.wait()) reports_WriteError(name, error);
    reportPageBuilder.committer = nullptr;
    reportCommitter.reset();
    earlyPages.clear();

    if (numTargetsReported > 0) {
        StrStore time;
        TimeDateClass::getTimeString(time, static_cast<int>(clock.now() - reportStartTicks));
        StrStore line(u"Report created in ");
        line << time << u".";
        progress_AddLine(KindAlways, line.c_str(), 1);
    }
    reports_OpenReport();
    if (numTargetsReported == 0) progress_AddLine(KindAlways, u"No targets were processed.", 1);
    jobFlags.fetch_and(~JobCompilingReports);
}

void BatchWizardJobClass::reports_Compile2_All()
{
    if (navPageCount > 0) {
        std::lock_guard lock(reportMutex);
        reportNumPages = navPageCount;
    } else {
        updateNumpages();
    }
    ReportPageClass& page = reportPageBuilder;
    page.ready();
    pagePrepared = false;
    const int64_t current = currentReportPage;
    if (current == PageSummary) {
        getReportPage_Work(page.fileName, PageSummary, 1, 0);
        reports_Compile2_Prepare();
        reports_CompileSummary_HTML();
    } else if (current == PageOneFile || current > 0) {
        bool anySection = false;
        const auto openSections = [&] {
            anySection = true;
            if (current > 0) getReportPage_Work(page.fileName, current, 1, 0);
            reports_Compile2_Prepare();
            if (options().flags40 & BatchWizClass::FlagSummaryOnTargetPages) reports_CompileSummary_HTML();
            if (const char16_t* heading = toolHeading(tool)) page.out->addLine_Raw(StrStore(heading));
            reports_WriteOut(WriteAppend);
        };
        // A page written early that the end writes again takes the sections it had then, and those
        // of the targets that came to it later.
        const auto early = current > 0 && !earlySections ? earlyPages.find(current) : earlyPages.end();
        size_t skip = 0;
        if (early != earlyPages.end()) {
            if (early->second.failed) throw Exception(u"the page failed while the run went on");
            numTargetsReported += early->second.reported;
            skip = early->second.targets;
            if (early->second.sections.length) {
                openSections();
                KyBatchReportHtml::addLinesFromText(*page.out, early->second.sections);
            }
        }
        for (BatchWizTargetClass* target : getTargetsForPage(current)) {
            if (skip > 0) {
                --skip;
                continue;
            }
            if (!target || (current > 0 && target->reportPage != current)) continue;
            if (!(target->flags & BatchWizTargetClass::FlagStarted)) continue;
            ++numTargetsReported;
            if (shouldAddReport(target)) {
                if (!anySection) openSections();
                const size_t first = page.out->getLineCount();
                // report_Done() below releases the target's text: its lines go to the page.
                if (target->reportText) KyBatchReportHtml::moveLines(*page.out, *target->reportText);
                page.out->addLine_Raw(StrStore(u""));
                report_AddFooter_HTML(*page.out, 0);
                if (earlySections) KyBatchReportHtml::appendLinesAsText(*earlySections, *page.out, first);
            }
            target->report_Done();
            if (static_cast<long long>(page.out->getLineCount()) > LinesPerWrite) reports_WriteOut(WriteAppend);
        }
        if (current == PageOneFile) {
            const bool prepared = pagePrepared;
            reports_Compile2_Prepare();
            if (!prepared && (options().flags40 & BatchWizClass::FlagSummaryOnTargetPages))
                reports_CompileSummary_HTML();
        }
    }
    // A numbered page without sections was never prepared: no file of it is written.
    if (!pagePrepared) return;
    page.out->addLine_Raw(StrStore(u"</main>\n"));
    reports_Compile_GetReportFoot_HTML();
    reports_WriteOut(WriteFinish);
}

// ---- pages written while the run goes on ----

void BatchWizardJobClass::reports_PlanEarlyPages()
{
    // User functions may change what every page shows until the end. What a page shows besides its
    // own targets' sections and summary depends only on the page count, as its navigation bar does.
    earlyPagesOn = tool == BatchWizClass::ToolValidate && !(runFlags & RunDocuments)
                   && (optionFlags & BatchWizClass::FlagMultiplePages) && !userFunctionsOn && reportBase.length > 0;
    expectedReports = 0;
    targetsWithoutReport = 0;
    lastEarlyPage = 0;
    if (!earlyPagesOn) return;
    constexpr uint32_t NotProcessed =
        BatchWizTargetClass::FlagFolder | BatchWizTargetClass::FlagStarted | BatchWizTargetClass::FlagURL;
    for (size_t i = 0; i < targets.size(); ++i)
        if (const BatchWizTargetClass* target = targets.at(i))
            if ((target->flags & BatchWizTargetClass::FlagProcess) && !(target->flags & NotProcessed))
                ++expectedReports;
}

void BatchWizardJobClass::reports_TargetDone(const BatchWizTargetClass& target)
{
    if (!earlyPagesOn || !tableWriter) return;
    const int64_t page = target.reportPage;
    if (page < 1) {
        ++targetsWithoutReport;
        return;
    }
    // Targets get their pages in the order they are done: a page is full with its last one, and
    // the last page with the last report the run expects (a report of every target still to come).
    if (page <= lastEarlyPage) return;
    // This thread alone gives targets their pages: the two counts stay as read.
    const size_t onPage = pageTargetCount(page);
    int64_t assigned = 0;
    {
        std::lock_guard lock(reportMutex);
        assigned = numReportAssigned;
    }
    const int64_t expected = std::max(assigned, expectedReports - targetsWithoutReport);
    if (static_cast<int64_t>(onPage) < reportsPerPage() && assigned < expected) return;
    lastEarlyPage = page;
    tableWriter->handPage(page, (expected - 1) / reportsPerPage() + 2);
}

void BatchWizardJobClass::reports_CompileEarly(int64_t page, int64_t pages)
{
    if (controlWord.load() & (KyBatchWizardWindow::ControlStop | KyBatchWizardWindow::ControlAbort)) return;
    ReportPageClass& builder = reportPageBuilder;
    const int64_t reported = numTargetsReported;
    EarlyPage early;
    try {
        // No page may be put in place while an old file of its name is still to be deleted.
        awaitOldReportFiles();
        if (!reportCommitter) reportCommitter = std::make_unique<KyBatchReportCommitter>();
        builder.committer = reportCommitter.get();
        builder.fileName.setString(u"");
        currentReportPage = page;
        navPageCount = pages;
        earlySections = &early.sections;
        early.targets = pageTargetCount(page);
        reports_Compile2_All();
    } catch (...) {
        // Its targets' texts may be gone: the end says that the page failed.
        builder.abandon();
        early.failed = true;
    }
    early.pages = pages;
    early.reported = numTargetsReported - reported;
    numTargetsReported = reported;
    navPageCount = 0;
    earlySections = nullptr;
    builder.committer = nullptr;
    earlyPages[page] = std::move(early);
}

bool BatchWizardJobClass::reports_KeepEarlyPage(int64_t page)
{
    const auto found = earlyPages.find(page);
    if (found == earlyPages.end()) return false;
    const EarlyPage& early = found->second;
    if (early.failed || pageTargetCount(page) != early.targets) return false;
    // A page's navigation bar follows from its number and the page count alone. A page without
    // sections has no file, whatever the count.
    if (early.sections.length && early.pages != updateNumpages()) return false;
    numTargetsReported += early.reported;
    return true;
}

void BatchWizardJobClass::reports_DropEarlyPages()
{
    if (earlyPages.empty()) return;
    if (reportCommitter) reportCommitter->wait();
    reportCommitter.reset();
    StrStore name;
    for (const auto& [page, early] : earlyPages)
        KyFileOps::deleteFile(getReportPage_Work(name, page, 1, 0).c_str());
    earlyPages.clear();
}
