// Batch Wizard reports: targets' pages and the compile driver that writes the report's files (the
// further reports' own order is in BatchReportFurther.cpp).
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
#include "KyScriptClock.h"
#include "KyWide.h"

namespace {

constexpr long long PageLinesPerWrite = 1000;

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

int64_t BatchWizardJobClass::reportsPerPage() const
{
    const int32_t perPage = options().reportsPerPage;
    return perPage < 1 ? 1 : perPage;
}

void BatchWizardJobClass::assignReportPage(BatchWizTargetClass& target)
{
    std::lock_guard lock(reportMutex);
    if (target.reportPage >= 0 || target.reportPage == PageWaiting) return;
    // A page written during the run is numbered in list order as the targets before it are done
    // (reports_TargetDone).
    if (earlyPagesOn && reportOrderIndex.contains(&target)) {
        target.reportPage = PageWaiting;
        return;
    }
    const int64_t n = numReportAssigned++;
    const int64_t page = (optionFlags & BatchWizClass::FlagMultiplePages) ? n / reportsPerPage() + 1 : 0;
    target.reportPage = page;
    pageMap[page].push_back(&target);
}

void BatchWizardJobClass::reports_OrderPages()
{
    std::lock_guard lock(reportMutex);
    const bool pages = (optionFlags & BatchWizClass::FlagMultiplePages) != 0;
    pageMap.clear();
    int64_t n = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        BatchWizTargetClass* target = targets.at(i);
        if (!target || (target->reportPage < 0 && target->reportPage != PageWaiting)) continue;
        const int64_t page = pages ? n / reportsPerPage() + 1 : 0;
        ++n;
        target->reportPage = page;
        pageMap[page].push_back(target);
    }
    numReportAssigned = static_cast<int32_t>(n);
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

bool BatchWizardJobClass::shouldAddReport(const BatchWizTargetClass* target) const
{
    if (!target) return false;
    if (!(target->flags2 & (BatchWizTargetClass::Flag2HandledByDownload | BatchWizTargetClass::Flag2StepFailed))) {
        if (!(options().flags40 & BatchWizClass::FlagMessageReportsOnlyBad)) return true;
        if (target->errorCount > 0 || target->warningCount > 0 || target->badLinkCount > 0) return true;
    }
    if (tool == BatchWizClass::ToolSpellCheck && (target->misspellingCount > 0 || target->repeatedMisspellingCount > 0))
        return true;
    return linkCheckOn.load() && target->links
           && (target->badLinkCount > 0 || (optionFlags & BatchWizClass::FlagAlwaysLinkReport));
}

// ---- the compile driver ----

void BatchWizardJobClass::reports_Compile_All()
{
    if (!isReportTool(tool)) return;
    numTargetsReported = 0;
    jobFlags.fetch_or(JobCompilingReports);
    progress_AddLine(KindAlways, u"Creating report (this could take awhile for large jobs)...",
                     LinePlain | LineHandOver | LineStatusBar);
    KyScriptClock& clock = KyScriptClock::current();
    reportStartTicks = clock.now();
    reportWritten = false;
    // Targets whose only section is their link table get their pages now that the links are checked.
    if (linkCheckOn.load())
        for (size_t i = 0; i < targets.size(); ++i)
            if (BatchWizTargetClass* target = targets.at(i);
                target && target->links && target->reportPage < 0
                && (target->badLinkCount > 0 || (optionFlags & BatchWizClass::FlagAlwaysLinkReport)))
                assignReportPage(*target);
    // The master link report lists every warning link of the run: a target without bad links gets
    // no link table, which is where the rows are collected, so its warning links are taken here.
    if (linkCheckOn.load() && !(optionFlags & BatchWizClass::FlagAlwaysLinkReport))
        for (size_t i = 0; i < targets.size(); ++i)
            if (BatchWizTargetClass* target = targets.at(i);
                target && target->links && target->badLinkCount <= 0 && target->linkWarningCount > 0)
                target->report_Link_Master();
    // The pages list the targets in the order of the temporary list, whatever order they were
    // done in, so that the same list gives the same pages.
    reports_OrderPages();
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
        reports_Compile_PreMainLoop();
        const int64_t extra = reports_FurtherCount();
        const int64_t total = extra + reportNumPages;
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
                    // The file written early is dropped before the page is written again.
                    if (early && !earlyWritten) {
                        earlyFailures = committer.wait();
                        earlyWritten = true;
                    }
                    if (early) {
                        StrStore name;
                        committer.withdraw(getReportPage_Work(name, currentReportPage, 1, 0));
                    }
                    reports_Compile2_All();
                }
            } catch (const Exception&) {
                reportPageBuilder.abandon();
                progress_AddLine(KindAlways, u"reports_Compile2() failed, aborting further report compilation.",
                                 LinePlain | LineError);
                break;
            } catch (const std::exception&) {
                reportPageBuilder.abandon();
                progress_AddLine(KindAlways, u"reports_Compile2() failed, aborting further report compilation.",
                                 LinePlain | LineError);
                break;
            }
            if (i % interval == 0 || last) {
                progress_SetSecond(static_cast<int32_t>(i + 1), static_cast<int32_t>(i + 1),
                                   static_cast<int32_t>(reportNumPages), 4);
                const double pct = static_cast<double>(i + 1 + extra) / static_cast<double>(total) * 100.0;
                progress_AddLine(KindAlways,
                                 KyWide::format(u"Report pages are %.1f%% complete [%I64d<>%I64d]...", pct,
                                                static_cast<long long>(i + 1), static_cast<long long>(reportNumPages))
                                     .c_str(),
                                 LinePlain | LinePercentage | LineCarried);
            }
        }
        // The master link report is the last file of a multiple page report.
        if (currentReportPage == PageSummary && linkCheckOn.load()
            && (optionFlags2 & BatchWizClass::Flag2MasterLinkReport)) {
            currentReportPage = PageMasterLinks;
            reportPageBuilder.fileName.setString(u"");
            const auto failed = [this] {
                reportPageBuilder.abandon();
                progress_AddLine(KindAlways,
                                 u"reports_Compile2() failed on the master link report, aborting further report "
                                 u"compilation.",
                                 LinePlain | LineError);
            };
            try {
                reports_Compile2_All();
            } catch (const Exception&) {
                failed();
            } catch (const std::exception&) {
                failed();
            }
        }
        reports_Compile_PostMainLoop();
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
    // The report's files go in place together, and only with the report's root file: without it
    // the previous report stays as it was (the files not put in place go with the committer).
    StrStore root;
    if (optionFlags & BatchWizClass::FlagMultiplePages) {
        getReportPage_Work(root, PageSummary, 1, 0);
    } else {
        std::lock_guard lock(jobVarsMutex);
        const VarStore* report = reportArray();
        const VarStore* value = report ? report->getVarWithKey(u"filename") : nullptr;
        if (value && value->isString() && value->text) root = *value->text;
    }
    if (root.length && committer.isWritten(root)) {
        reportWritten = true;
        for (const auto& [name, error] : committer.publish()) {
            reports_WriteError(name, error);
            if (name.length == root.length && KyWide::cmp(name.c_str(), root.c_str()) == 0) reportWritten = false;
        }
    }
    reportCommitter.reset();
    earlyPages.clear();
    earlySectionTexts.clear();
    if (reportWritten && (optionFlags2 & BatchWizClass::Flag2DeleteOldReports))
        process_InitializePart1_DeleteOldReportFiles_Work(root, 1);

    if (numTargetsReported > 0) {
        StrStore time;
        TimeDateClass::getTimeString(time, static_cast<int>(clock.now() - reportStartTicks));
        StrStore line(u"Report created in ");
        line << time << u".";
        progress_AddLine(KindAlways, line.c_str(), LinePlain);
    }
    // Only a report in place is opened: an earlier one would pass for it.
    if (reportWritten) reports_OpenReport();
    // Documents without a report section of their own were still processed.
    if (numTargetsReported == 0 && targetsStarted.load() == 0)
        progress_AddLine(KindAlways, u"No targets were processed.", LinePlain);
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
    } else if (current == PageMasterLinks) {
        getReportPage_Work(page.fileName, PageMasterLinks, 1, 0);
        reports_Compile2_Prepare();
        reports_CompileMasterLinkReport_HTML();
    } else if (current >= PageByMessage && current <= PageImportantMessages) {
        reports_Compile2_Prepare();
        reports_CompileFurther(current);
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
        // A page written early that the end writes again takes the sections its targets had then.
        const auto early = current > 0 && !compilingEarly ? earlyPages.find(current) : earlyPages.end();
        if (early != earlyPages.end() && early->second.failed)
            throw Exception(u"the page failed while the run went on");
        for (BatchWizTargetClass* target : getTargetsForPage(current)) {
            if (!target || (current > 0 && target->reportPage != current)) continue;
            if (!(target->flags & BatchWizTargetClass::FlagStarted)) continue;
            ++numTargetsReported;
            if (shouldAddReport(target)) {
                if (!anySection) openSections();
                const auto kept = compilingEarly ? earlySectionTexts.end() : earlySectionTexts.find(target);
                if (kept != earlySectionTexts.end()) {
                    KyBatchReportHtml::addLinesFromText(*page.out, kept->second);
                } else {
                    const size_t first = page.out->getLineCount();
                    if (linkCheckOn.load()) target->report_Link();
                    // report_Done() below releases the target's text: its lines go to the page.
                    if (target->reportText) KyBatchReportHtml::moveLines(*page.out, *target->reportText);
                    page.out->addLine_Raw(StrStore(u""));
                    report_AddFooter_HTML(*page.out, 0);
                    if (compilingEarly)
                        KyBatchReportHtml::appendLinesAsText(earlySectionTexts[target], *page.out, first);
                }
            }
            target->report_Done();
            if (static_cast<long long>(page.out->getLineCount()) > PageLinesPerWrite) reports_WriteOut(WriteAppend);
        }
        if (current == PageOneFile) {
            const bool prepared = pagePrepared;
            reports_Compile2_Prepare();
            if (!prepared && (options().flags40 & BatchWizClass::FlagSummaryOnTargetPages))
                reports_CompileSummary_HTML();
            if (linkCheckOn.load() && (optionFlags2 & BatchWizClass::Flag2MasterLinkReport))
                reports_CompileMasterLinkReport_HTML();
            reports_CompileFurther_OneFile();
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
    // The targets' anchors follow the temporary list too: the same list gives the same pages.
    for (size_t i = 0; i < targets.size(); ++i)
        if (BatchWizTargetClass* target = targets.at(i)) {
            target->targetId.setString(u"p");
            target->targetId << StrStore(static_cast<unsigned long long>(i + 1));
        }
    // User functions may change what every page shows until the end. What a page shows besides its
    // own targets' sections and summary depends only on the page count, as its navigation bar does.
    earlyPagesOn = tool == BatchWizClass::ToolValidate && !(runFlags & RunDocuments)
                   && (optionFlags & BatchWizClass::FlagMultiplePages) && !userFunctionsOn && reportBase.length > 0
                   && !linkCheckOn.load() && !followsLinks;
    expectedReports = 0;
    targetsWithoutReport = 0;
    lastEarlyPage = 0;
    reportOrder.clear();
    reportOrderIndex.clear();
    reportOrderDone.clear();
    reportOrderNext = 0;
    if (!earlyPagesOn) return;
    constexpr uint32_t NotProcessed =
        BatchWizTargetClass::FlagFolder | BatchWizTargetClass::FlagStarted | BatchWizTargetClass::FlagURL;
    for (size_t i = 0; i < targets.size(); ++i)
        if (BatchWizTargetClass* target = targets.at(i))
            if ((target->flags & BatchWizTargetClass::FlagProcess) && !(target->flags & NotProcessed)) {
                reportOrderIndex.emplace(target, reportOrder.size());
                reportOrder.push_back(target);
            }
    expectedReports = static_cast<int64_t>(reportOrder.size());
    reportOrderDone.assign(reportOrder.size(), 0);
}

void BatchWizardJobClass::reports_TargetDone(const BatchWizTargetClass& target)
{
    if (!earlyPagesOn || !tableWriter) return;
    const auto found = reportOrderIndex.find(&target);
    if (found == reportOrderIndex.end()) return;
    reportOrderDone[found->second] = 1;
    // Pages are numbered in list order: a target's page is known once every target before it is
    // done. This thread alone numbers them, so the counts stay as read.
    const bool pages = (optionFlags & BatchWizClass::FlagMultiplePages) != 0;
    const int64_t perPage = reportsPerPage();
    int64_t assigned = 0;
    {
        std::lock_guard lock(reportMutex);
        while (reportOrderNext < reportOrder.size() && reportOrderDone[reportOrderNext]) {
            BatchWizTargetClass* next = reportOrder[reportOrderNext++];
            if (next->reportPage != PageWaiting) {
                ++targetsWithoutReport;
                continue;
            }
            const int64_t n = numReportAssigned++;
            next->reportPage = pages ? n / perPage + 1 : 0;
            pageMap[next->reportPage].push_back(next);
        }
        assigned = numReportAssigned;
    }
    if (assigned == 0) return;
    // A page is complete with its last target, and the last page with the last report the run
    // expects (a report of every target still to come).
    const int64_t expected = std::max(assigned, expectedReports - targetsWithoutReport);
    const int64_t complete = assigned == expected ? (assigned - 1) / perPage + 1 : assigned / perPage;
    while (lastEarlyPage < complete)
        tableWriter->handPage(++lastEarlyPage, (expected - 1) / perPage + 2);
}

void BatchWizardJobClass::reports_CompileEarly(int64_t page, int64_t pages)
{
    if (controlWord.load() & (KyBatchWizardWindow::ControlStop | KyBatchWizardWindow::ControlAbort)) return;
    ReportPageClass& builder = reportPageBuilder;
    const int64_t reported = numTargetsReported;
    EarlyPage early;
    try {
        if (!reportCommitter) reportCommitter = std::make_unique<KyBatchReportCommitter>();
        builder.committer = reportCommitter.get();
        builder.fileName.setString(u"");
        currentReportPage = page;
        navPageCount = pages;
        compilingEarly = true;
        early.targets = getTargetsForPage(page);
        reports_Compile2_All();
        early.sections = builder.fileName.length > 0;
    } catch (...) {
        // Its targets' texts may be gone: the end says that the page failed.
        builder.abandon();
        early.failed = true;
    }
    early.pages = pages;
    early.reported = numTargetsReported - reported;
    numTargetsReported = reported;
    navPageCount = 0;
    compilingEarly = false;
    builder.committer = nullptr;
    earlyPages[page] = std::move(early);
}

bool BatchWizardJobClass::reports_KeepEarlyPage(int64_t page)
{
    const auto found = earlyPages.find(page);
    if (found == earlyPages.end()) return false;
    const EarlyPage& early = found->second;
    if (early.failed || getTargetsForPage(page) != early.targets) return false;
    // A page's navigation bar follows from its number and the page count alone. A page without
    // sections has no file, whatever the count.
    if (early.sections && early.pages != updateNumpages()) return false;
    numTargetsReported += early.reported;
    return true;
}

void BatchWizardJobClass::reports_DropEarlyPages()
{
    // The pages were never put in place: the committer removes their files, and the files of the
    // previous report stay.
    if (reportCommitter) reportCommitter->wait();
    reportCommitter.reset();
    earlyPages.clear();
    earlySectionTexts.clear();
}
