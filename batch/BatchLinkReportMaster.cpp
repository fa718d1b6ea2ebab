// The master link report: every bad and warning link of the run, one item per link per page that
// uses it, written in chunks so that a large run never holds the whole list as HTML. Control
// thread, while the report is compiled.
#include <algorithm>

#include "BatchReportHtml.h"
#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "FileStore.h"
#include "KyWide.h"

namespace {

// Two characters long; splitRow relies on that when it steps over a separator and when it works
// out the length of a part.
constexpr const char16_t* RowSeparator = u"\r\n";
// getHTMLLinkEx: append; with an anchor.
constexpr unsigned int LinkAppend = 0x1;
constexpr unsigned int LinkAnchor = 0x2;
constexpr uint32_t LinkEachLink = 0x100000;  // the options' flags: links are clickable
// report_AddFooter_HTML: the footer links back to the master link report.
constexpr uint32_t FooterMasterLinks = 0x1;

// Splits a row into its four parts; false when a separator is missing.
bool splitRow(const char16_t* row, StrStore& status, StrStore& link, StrStore& page, long& count)
{
    // Each entry is the start of a part, so a part ends 2 characters before the next start. For
    // status "Bad", link "L", page "P" and count 3 the starts are 0, 5, 8 and 11, and the status
    // length is 5 - 2 - 0 = 3.
    const char16_t* parts[4] = {row, nullptr, nullptr, nullptr};
    for (int i = 1; i < 4; ++i) {
        const char16_t* at = KyWide::str(parts[i - 1], RowSeparator);
        // Leaves before any output is assigned, so the caller's strings still hold the previous
        // row and must not be used.
        if (!at) return false;
        parts[i] = at + 2;
    }
    status.setStringAndStringLength(parts[0], static_cast<size_t>(parts[1] - 2 - parts[0]));
    link.setStringAndStringLength(parts[1], static_cast<size_t>(parts[2] - 2 - parts[1]));
    page.setStringAndStringLength(parts[2], static_cast<size_t>(parts[3] - 2 - parts[2]));
    count = KyWide::toLong(parts[3]);
    return true;
}

}  // namespace

// Writes the bad links and then the warning links to the current report page. The numbers in the
// headings count every use of a link, so they can be higher than the number of items below them.
void BatchWizardJobClass::reports_CompileMasterLinkReport_HTML()
{
    ReportPageClass& page = reportPageBuilder;
    const bool oneFile = currentReportPage == PageOneFile;
    // May be null; both totals are then 0 and each part shows its text for an empty list.
    MasterLinkReportData* data = masterLinkReportData.get();
    const int64_t bad = data ? data->badLinkOccurrences : 0;
    const int64_t warning = data ? data->warningLinkOccurrences : 0;
    if (oneFile)
        page.out->addLine_Raw(StrStore(
            u"\n<section>\n<h1 class=\"title\"><a id=\"masterlinkreport\">Master Link Report</a></h1>\n"));
    page.out->addLine_Raw(
        StrStore(u"\n<div class=\"note\"><p><strong>Note:</strong> One line listed per link per document.</p></div>\n"));
    // One heading with its list. The heading text is a format string and must hold exactly one
    // placeholder for an unsigned 64-bit number.
    const auto part = [&](const char16_t* heading, int64_t count, const char16_t* listOpen, uint32_t kind,
                          FileStore* rows, const char16_t* none) {
        page.out->addLine_Raw(StrStore(KyWide::format(heading, static_cast<unsigned long long>(count)).c_str()));
        if (rows && rows->getLineCount() > 0) {
            page.out->addLine_Raw(StrStore(listOpen));
            // Sends the heading and the opening list tag out first, so that the chunks written by
            // the next call follow them in the right order.
            reports_WriteOut(WriteAppend);
            reports_CompileMasterLinkReport_Aux_Work(kind, 1);
            page.out->addLine_Raw(StrStore(u"</ul>\n"));
            report_AddFooter_HTML(*page.out, oneFile ? FooterMasterLinks : 0);
        } else {
            page.out->addLine_Raw(StrStore(none));
        }
    };
    // Both headings keep their ids here, so that anchors pointing to mlr_bad and mlr_warning still
    // find their place.
    if (linksUnchecked()) {
        // A stopped run's links were never asked about: no list would say anything true.
        page.out->addLine_Raw(StrStore(u"\n<h2 class=\"mlr_header\"><a id=\"mlr_bad\">Bad Links</a></h2>\n"
                                       u"\n<ul><li>Links were not checked: processing was stopped before the link "
                                       u"check.</li></ul>\n\n<h2><a class=\"mlr_header\" id=\"mlr_warning\">Warning "
                                       u"Links</a></h2>\n\n<ul><li>Links were not checked.</li></ul>\n"));
        // The early return skips the end of the method, so the section opened above has to be
        // closed here as well.
        if (oneFile) page.out->addLine_Raw(StrStore(u"</section>\n"));
        return;
    }
    part(u"\n<h2 class=\"mlr_header\"><a id=\"mlr_bad\">Bad Links (%I64u)</a></h2>\n", bad,
         u"\n<ul class=\"mlr_errors\">\n", MasterRowsBad, data ? data->badLinkRows.get() : nullptr,
         u"\n<ul><li>No bad links to report.</li></ul>\n");
    part(u"\n<h2><a class=\"mlr_header\" id=\"mlr_warning\">Warning Links (%I64u)</a></h2>\n", warning,
         u"\n<ul class=\"mlr_warnings\">\n", MasterRowsWarning, data ? data->warningLinkRows.get() : nullptr,
         u"\n<ul><li>No warning links to report.</li></ul>\n");
    if (oneFile) page.out->addLine_Raw(StrStore(u"</section>\n"));
}

// Turns the stored rows of one kind into list items; the caller writes the list tags around them.
// Any html value other than 1 writes nothing and leaves the rows as they are.
void BatchWizardJobClass::reports_CompileMasterLinkReport_Aux_Work(uint32_t kind, uint32_t html)
{
    MasterLinkReportData* data = masterLinkReportData.get();
    if (!data || html != 1) return;
    FileStore& rows = kind == MasterRowsBad ? *data->badLinkRows : *data->warningLinkRows;
    // Puts rows with the same status next to each other, as a row starts with it. This has to
    // happen before the first chunk, because items already written out can't be reordered.
    rows.sortNoCase();
    const StrStore atts = linkExtraAtts();
    const bool clickable = optionFlags & LinkEachLink;
    ReportPageClass& page = reportPageBuilder;
    StrStore status, link, linkedFrom, item;
    const size_t n = rows.getLineCount();
    for (size_t first = 0; first < n; first += MasterRowsPerChunk) {
        // Cuts the last chunk to what is left: 5 rows in chunks of 2 would give the ranges 0 to 2,
        // 2 to 4 and 4 to 5, each without its end.
        const size_t end = std::min(n, first + MasterRowsPerChunk);
        for (size_t i = first; i < end; ++i) {
            long count = 0;
            const char16_t* row = rows.getLine(i);
            // A row without all its separators is left out, and the rest of the list goes on.
            if (!row || !splitRow(row, status, link, linkedFrom, count)) continue;
            item.setString(u"<li><span class=\"mlr_status\">");
            // Undoes the join made by report_Link_Master: "OK", a tab and "slow" become the status
            // OK and the reason (slow). Without a tab the reason stays empty.
            const char16_t* tab = KyWide::chr(status.c_str(), u'\t');
            StrStore reason;
            if (tab) {
                reason.setString(tab + 1);
                // tab points into the status text, so the reason is copied before status changes,
                // and the shortened status is built in a string of its own.
                StrStore head;
                head.setStringAndStringLength(status.c_str(), static_cast<long long>(tab - status.c_str()));
                status = head;
            }
            KyBatchReportHtml::appendEscaped(item, status);
            item << u"</span>";
            if (reason.length) {
                item << u" <span class=\"mlr_reason\">(";
                KyBatchReportHtml::appendEscaped(item, reason);
                item << u")</span>";
            }
            item << u", ";
            if (clickable && KyWide::nicmp(link.c_str(), u"[error computing path]", 22) != 0
                && KyBatchReportHtml::isLinkable(link))
                link.getHTMLLinkEx(item, atts.c_str(), LinkAppend | LinkAnchor);
            else
                KyBatchReportHtml::appendEscaped(item, link);
            item << u"<span class=\"mlr_linkedfrom\"> (linked from ";
            // The page gets no extra attributes, unlike the link itself. A target that isLinkable
            // rejects is shown as escaped text.
            if (clickable && KyBatchReportHtml::isLinkable(linkedFrom))
                linkedFrom.getHTMLLinkEx(item, u"", LinkAppend | LinkAnchor);
            else
                KyBatchReportHtml::appendEscaped(item, linkedFrom);
            item << u")";
            // Shown from two uses up; a single use carries no number.
            if (count > 1) item << u" (" << StrStore(static_cast<long long>(count)) << u")";
            item << u"</span></li>";
            page.out->addLine_Raw(item);
        }
        // At most one chunk of items is held at a time.
        reports_WriteOut(WriteAppend);
    }
    // The rows are used up: a later call for the same kind finds none, while the occurrence totals
    // stay.
    rows.lines.clear();
}
