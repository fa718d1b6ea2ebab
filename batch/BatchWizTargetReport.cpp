// BatchWizTargetClass: the target's report section heading and the release of its report data.
#include "BatchWizTargetClass.h"

#include "BatchLinkList.h"
#include "BatchReportHtml.h"
#include "BatchWizardJobClass.h"
#include "FileStore.h"
#include "KyException.h"
#include "KyFileOps.h"
#include "fileinfoextraclass.h"

// Builds and releases the report data of one target. Preparing makes the section's heading in
// reportText for a report tool, runs the user's hook, assigns a report page and then sets
// Flag2ReportOpen, which makes later calls return at once. Releasing frees the section text, the
// links and the web origin with its body file, and leaves that flag set.
void BatchWizTargetClass::report_Prepare()
{
    if (flags2 & Flag2ReportOpen) return;
    try {
        // A call that threw left Flag2ReportOpen unset and perhaps a half-built store, so a retry
        // starts by dropping it.
        delete reportText;
        reportText = nullptr;
        const bool html = job && BatchWizardJobClass::isReportTool(job->tool);
        if (html) reportText = new FileStore;
        StrStore full;
        getFullTarget(full);
        StrStore extraHtml;
        // The hook runs for other tools too; their reportText stays null and the HTML it returns
        // is not used.
        if (job && job->userFunctionsOn) job->hook_ReportPrepare(this, full, extraHtml);
        if (html) {
            StrStore line(u"  <h3 class=\"target\"><a class=\"target\" id=\"");
            line << targetId << u"\"";
            if (!isUntitled() && KyBatchReportHtml::isLinkable(full)) {
                line << u" href=\"";
                KyBatchReportHtml::appendTargetHref(line, full);
                line << u"\"";
            }
            line << u">";
            StrStore shown;
            KyBatchReportHtml::appendEscaped(line, getShownTarget(shown));
            line << u"</a></h3>\n";
            reportText->addLine_Raw(line);
            // The hook's HTML is the user's own and goes in as written.
            if (extraHtml.length) reportText->addLine_Raw(extraHtml);
        }
        if (job) job->assignReportPage(*this);
        flags2 |= Flag2ReportOpen;
    } catch (const Exception& e) {
        if (job) {
            StrStore line(u"2011032403 in report_Prepare(): ");
            line << e.Message.c_str();
            job->progress_AddLine(BatchWizardJobClass::KindAlways, line.c_str(),
                                  BatchWizardJobClass::LinePlain | BatchWizardJobClass::LineError
                                      | BatchWizardJobClass::LineHandOver);
        }
        throw;
    }
}

void BatchWizTargetClass::report_Done()
{
    delete reportText;
    reportText = nullptr;
    delete links;
    links = nullptr;
    if (fiecptr) {
        flags2 |= Flag2WebOriginReleased;
        // The file's name is held by the origin, so the file is deleted before the origin is
        // freed.
        if (fiecptr->bodyFile.length > 0) KyFileOps::deleteFile(fiecptr->bodyFile.c_str());
        delete fiecptr;
        fiecptr = nullptr;
    }
}
