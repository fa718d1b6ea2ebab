// Batch Wizard reports: targets' pages and the compile driver that writes the report's files.
//
// The further reports (master link, important messages, by-message, duplicate titles and
// descriptions) are not written by this version: their options count as off here, so no page,
// summary item or navigation link names a file of theirs.
#include "BatchWizardJobClass.h"

#include <exception>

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
    // is in place (or its failure said) before the report counts as created.
    KyBatchReportCommitter committer;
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
                reports_Compile2_All();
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

    for (const auto& [name, error] : committer.wait()) reports_WriteError(name, error);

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
    updateNumpages();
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
        for (BatchWizTargetClass* target : getTargetsForPage(current)) {
            if (!target || (current > 0 && target->reportPage != current)) continue;
            if (!(target->flags & BatchWizTargetClass::FlagStarted)) continue;
            ++numTargetsReported;
            if (shouldAddReport(target)) {
                if (!anySection) {
                    anySection = true;
                    if (current > 0) getReportPage_Work(page.fileName, current, 1, 0);
                    reports_Compile2_Prepare();
                    if (options().flags40 & BatchWizClass::FlagSummaryOnTargetPages) reports_CompileSummary_HTML();
                    if (const char16_t* heading = toolHeading(tool)) page.out->addLine_Raw(StrStore(heading));
                    reports_WriteOut(WriteAppend);
                }
                // report_Done() below releases the target's text: its lines go to the page.
                if (target->reportText) KyBatchReportHtml::moveLines(*page.out, *target->reportText);
                page.out->addLine_Raw(StrStore(u""));
                report_AddFooter_HTML(*page.out, 0);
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
