// A target's link-check table in its report section, and the rows it adds to the master link
// report. The report compiler calls these on the control thread once link checking is over.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "BatchReportHtml.h"
#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "BatchWizardJobClass.h"
#include "FileStore.h"
#include "KyCharRef.h"
#include "KyException.h"
#include "PathProcessorW.h"
#include "QXEBinding.h"

namespace {

// getHTMLLinkEx: append, as an anchor.
constexpr unsigned int LinkAppendAnchor = 0x1 | 0x2;
// replaceHTMLSpecialCharsEx: the double quote too.
constexpr unsigned int EscapeQuotes = 4;
// Its 22 characters are the length passed to nicmp where the link cell is written, so a link that
// begins with this text is shown as plain text, not as an anchor. The number has to follow any
// change of the text.
constexpr const char16_t* ErrorComputingPath = u"[error computing path]";

// Maps a status type to the option bit that selects such links for the table. Type 0 and unknown
// values give 0, which the row loop treats as not listed, whatever the options say.
uint32_t statusBit(int32_t type)
{
    switch (type) {
    case BatchLinkRecord::StatusNotChecked: return BatchWizClass::FlagLinksNotChecked;
    case BatchLinkRecord::StatusOK: return BatchWizClass::FlagLinksOK;
    case BatchLinkRecord::StatusBad: return BatchWizClass::FlagLinksBad;
    case BatchLinkRecord::StatusWarning: return BatchWizClass::FlagLinksWarning;
    default: return 0;
    }
}

// Opens a span that the caller has to close. An unknown type still gets one, with the general
// class only, so the closing tag in the row always has its partner.
const char16_t* statusSpan(int32_t type)
{
    switch (type) {
    case BatchLinkRecord::StatusNotChecked: return u"<span class=\"linkstatus notcheckedlinkstatus\">";
    case BatchLinkRecord::StatusOK: return u"<span class=\"linkstatus oklinkstatus\">";
    case BatchLinkRecord::StatusBad: return u"<span class=\"linkstatus badlinkstatus\">";
    case BatchLinkRecord::StatusWarning: return u"<span class=\"linkstatus warninglinkstatus\">";
    default: return u"<span class=\"linkstatus\">";
    }
}

// The escaped text is built in a temporary and then appended, so what out already holds stays.
StrStore& appendEscaped4(StrStore& out, const StrStore& text)
{
    StrStore escaped;
    KyStuff::replaceHTMLSpecialCharsEx(escaped, text, nullptr, EscapeQuotes);
    return out << escaped;
}

}  // namespace

// ---- the job's link attributes ----

StrStore BatchWizardJobClass::linkExtraAtts()
{
    // The leading space separates the attribute from what stands before it in the tag. It is part
    // of the comparison below, so a value given without it does not match.
    constexpr const char16_t* NewTab = u" target=\"_blank\"";
    {
        // Held while the value is read, because text points into the report array and is no copy.
        // Both returns inside the block build their own string before the lock goes.
        std::lock_guard lock(jobVarsMutex);
        VarStore* report = reportArray();
        const StrStore* text = nullptr;
        if (report && report->isArray())
            if (const VarStore* value = definedValue(report->getVarWithKey(u"link_extra_atts")); value && value->isString())
                text = value->text;
        // The variable works as a switch, not as free text: exactly NewTab gives NewTab, and any
        // other string gives no attributes, even when the option asks for a new tab.
        if (text) return StrStore(KyWide::cmp(text->c_str(), NewTab) == 0 ? NewTab : u"");
        // A defined value that is not a string overrides the option as well, with no attributes.
        // Only without a defined value does Flag2LinksInNewTab decide.
        if (report && report->isArray() && definedValue(report->getVarWithKey(u"link_extra_atts")))
            return StrStore(u"");
    }
    return StrStore((options().flags2 & BatchWizClass::Flag2LinksInNewTab) ? NewTab : u"");
}

// ---- the target's side ----

BatchWizTargetClass::MLRInfoClass* BatchWizTargetClass::MLRInfoClass::getPointerWithEditorLinkStore(
    std::vector<MLRInfoClass>& array, const BatchLinkRecord* link)
{
    // Compares record addresses, not link texts. That finds repeated links because after the merge
    // all locations of a link point at the master list's one record. The returned pointer holds
    // only until the vector grows.
    for (MLRInfoClass& row : array)
        if (row.link == link) return &row;
    return nullptr;
}

// Bad links alone open the table: a target with nothing but warnings gets one only with
// FlagAlwaysLinkReport.
void BatchWizTargetClass::report_Link()
{
    if (!job) throw Exception(u"BatchWizTargetClass::ProcessLinkReport: jobconfig is nullptr");
    if (!job->linkCheckOn.load() || !links) return;
    if (badLinkCount <= 0 && !(job->optionFlags & BatchWizClass::FlagAlwaysLinkReport)) return;
    report_Prepare();
    if (BatchWizardJobClass::isReportTool(job->tool)) report_Link_HTML();
}

// Collects the whole table in one string and stores it at the end, so that a table without a
// listed row can still be dropped.
void BatchWizTargetClass::report_Link_HTML()
{
    if (!job || !links) return;
    const int64_t config = job->runConfiguration();
    // The two limits split measured times into three classes. With fast 200 and slow 1000, a time
    // of 150 is fast, 200 is plain and 1000 is slow.
    const int64_t fast = QXEIsBound() ? QXEGetIntegerEZ(config, QXEConfigIntFastResponseMs) : 0;
    const int64_t slow = QXEIsBound() ? QXEGetIntegerEZ(config, QXEConfigIntSlowResponseMs) : 0;
    const uint32_t columns = job->options().flags2;
    const uint32_t optionFlags = job->optionFlags;

    StrStore text(u"\n  <table class=\"linkcheck\">\n   <thead>\n    <tr>");
    // Counts the optional columns really written, for the colspan of the summary row.
    int optional = 0;
    // The row loop tests the same bits in the same order; a column added here needs its cell
    // there, or the cells shift under the wrong headings.
    const auto column = [&](uint32_t bit, const char16_t* cell) {
        if (!(columns & bit)) return;
        text << cell;
        ++optional;
    };
    column(BatchWizClass::Flag2OrderColumn, u"<th scope=\"col\" style=\"min-width:3em\">Order</th>");
    column(BatchWizClass::Flag2LineCharColumn, u"<th scope=\"col\" style=\"min-width:5em\">Line:Char</th>");
    text << u"<th scope=\"col\">Absolute URL</th><th scope=\"col\" class=\"status\">Status</th>"
            u"<th scope=\"col\" style=\"min-width:6em\">Type</th>";
    column(BatchWizClass::Flag2BytesColumn, u"<th scope=\"col\" class=\"bytes\">Bytes</th>");
    column(BatchWizClass::Flag2TimeColumn, u"<th scope=\"col\" class=\"rtime\">Time (ms)</th>");
    column(BatchWizClass::Flag2ContentTypeColumn, u"<th scope=\"col\" style=\"min-width:10em\">Content-Type</th>");
    text << u"<th scope=\"col\">Comment</th></tr>\n   </thead>\n   <tbody>\n";

    // Runs before the rows are filtered, so bad and warning links reach the master report even
    // when the status options or the hook keep them out of this table, or the table is dropped.
    report_Link_Master();
    // Read once for the whole table, since each call locks the job's variables.
    const StrStore atts = job->linkExtraAtts();
    uint64_t listed = 0, position = 0;
    for (const BatchLinkLocation& at : links->entries) {
        // Advances for skipped links too, so Order is the place in the target's list and not the
        // row number: with the second of three links filtered out, the rows show 1 and 3.
        ++position;
        const BatchLinkRecord* link = at.link;
        if (!link) continue;
        // A link never handed to the checker is listed with the links not checked.
        const bool handed = (link->flags & BatchLinkRecord::FlagToChecker) != 0;
        // A mailto: link with status type 0 is thus listed under FlagLinksNotChecked, while a link
        // that was handed over and still has type 0 gets no bit and no row. The Status cell shows
        // the record's own type in either case.
        const uint32_t bit = handed ? statusBit(link->statusType) : statusBit(BatchLinkRecord::StatusNotChecked);
        if (!bit || !(optionFlags & bit)) continue;
        // Asked only about links the options let through; a false answer drops the row. Empty
        // texts are passed as null, so the hook can tell that they are absent.
        if (job->userFunctionsOn
            && !job->hook_LinkReportAdding(this, link->link, link->comment.length ? &link->comment : nullptr,
                                           link->linkType.length ? &link->linkType : nullptr,
                                           link->statusText.length ? &link->statusText : nullptr))
            continue;
        text << u"    <tr>";
        if (columns & BatchWizClass::Flag2OrderColumn)
            text << u"<td class=\"linkordercell\">" << StrStore(position) << u"</td>";
        if (columns & BatchWizClass::Flag2LineCharColumn) {
            text << u"<td class=\"linkloc\">";
            if (at.line == 0)
                text << u"&nbsp;";
            else
                text << StrStore(static_cast<unsigned long long>(at.line)) << u':'
                     << StrStore(static_cast<unsigned long long>(at.column));
            text << u"</td>";
        }
        text << u"<td>";
        if ((optionFlags & BatchWizClass::FlagLinkEachLink)
            && KyWide::nicmp(link->link.c_str(), ErrorComputingPath, 22) != 0 && KyBatchReportHtml::isLinkable(link->link))
            link->link.getHTMLLinkEx(text, atts.c_str(), LinkAppendAnchor);
        else
            appendEscaped4(text, link->link);
        text << u"</td><td>" << statusSpan(link->statusType);
        appendEscaped4(text, link->statusText);
        text << u"</span></td><td>";
        appendEscaped4(text, link->linkType);
        text << u"</td>";
        if (columns & BatchWizClass::Flag2BytesColumn) {
            text << u"<td class=\"bytes\">";
            // 0 stands for an unknown size, so a resource that is really empty shows a dash too.
            if (link->byteCount == 0)
                text << u"-";
            else
                text << StrStore(static_cast<unsigned long long>(link->byteCount));
            text << u"</td>";
        }
        if (columns & BatchWizClass::Flag2TimeColumn) {
            text << u"<td class=\"rtime\">";
            // Tested first: the -1 of an unmeasured link would otherwise lie below the fast limit
            // and be shown as a quick answer.
            if (link->responseMs < 0) {
                text << u"-";
            } else {
                text << (link->responseMs < fast   ? u"<span class=\"rtime rtime_fast\">"
                         : link->responseMs < slow ? u"<span class=\"rtime\">"
                                                   : u"<span class=\"rtime rtime_slow\">")
                     << StrStore(static_cast<long long>(link->responseMs)) << u"</span>";
            }
            text << u"</td>";
        }
        if (columns & BatchWizClass::Flag2ContentTypeColumn) {
            text << u"<td>";
            appendEscaped4(text, link->contentType);
            text << u"</td>";
        }
        // Joined in a copy, because the record is shared with the other targets that use the link.
        // "a" and "b" give "a; b"; either one alone comes without the separator.
        StrStore comment(link->comment);
        if (link->comment2.length) {
            if (comment.length) comment << u"; ";
            comment << link->comment2;
        }
        text << u"<td>";
        appendEscaped4(text, comment);
        text << u"</td></tr>\n";
        ++listed;
    }
    // Without a listed row even the heading is thrown away, unless FlagAlwaysLinkReport is set;
    // then the table holds just its summary.
    if (listed == 0 && !(optionFlags & BatchWizClass::FlagAlwaysLinkReport)) return;
    // intOptions is empty until the list was counted; -1 then stands in the summary instead of a 0
    // that would look like a result.
    const auto option = [&](size_t index) -> long long {
        return links->intOptions.size() > index ? links->intOptions[index] : -1;
    };
    // Counts locations, not distinct links: one link used three times adds three, whether or not
    // its rows are listed.
    const long long extracted = static_cast<long long>(links->entries.size());
    // The 4 stands for the columns that are always there: URL, Status, Type and Comment. With
    // Order and Bytes switched on, optional is 2 and the summary spans 6 cells.
    text << u"    <tr><td class=\"linksummary\" colspan=\"" << StrStore(4 + optional) << u"\">"
         << StrStore(static_cast<unsigned long long>(extracted)) << StrStore::pluralize(u" link", extracted)
         << u" extracted; " << StrStore(badLinkCount) << u" bad, " << StrStore(linkWarningCount) << u" warning, "
         << StrStore(option(BatchLinkList::OptionGood)) << u" good, "
         << StrStore(option(BatchLinkList::OptionNotChecked)) << u" not checked, "
         << StrStore(option(BatchLinkList::OptionExcluded)) << u" excluded, " << StrStore(listed) << u" in this link report</td></tr>\n"
         << u"   </tbody>\n  </table>\n";
    if (!reportText) reportText = new FileStore;
    reportText->addLine_Raw(text);
}

// Groups the target's locations by record first, then stores one row per distinct link with its
// number of uses. It must run once per target: a second call would add to the occurrence totals
// again, although the repeated rows would be rejected.
void BatchWizTargetClass::report_Link_Master()
{
    if (!job || !links || !job->linkCheckOn.load() || !(job->optionFlags2 & BatchWizClass::Flag2MasterLinkReport))
        return;
    BatchWizardJobClass::MasterLinkReportData* data = job->masterLinkReportData.get();
    if (!data) return;
    std::vector<MLRInfoClass> bad, warning;
    for (const BatchLinkLocation& at : links->entries) {
        const BatchLinkRecord* link = at.link;
        if (!link) continue;
        const bool isBad = link->statusType == BatchLinkRecord::StatusBad;
        if (!isBad && link->statusType != BatchLinkRecord::StatusWarning) continue;
        // Totals for the headings of the master report. A link used three times in this target
        // adds 3 here but gives one row with count 3.
        ++(isBad ? data->badLinkOccurrences : data->warningLinkOccurrences);
        std::vector<MLRInfoClass>& rows = isBad ? bad : warning;
        if (MLRInfoClass* row = MLRInfoClass::getPointerWithEditorLinkStore(rows, link))
            ++row->count;
        else
            rows.push_back(MLRInfoClass{link, 1});
    }
    // A row is status, link, page and count, separated by CR LF, and splitRow takes it apart in
    // that order, so both have to change together. The status stands first because the rows are
    // later sorted as text.
    const auto addRows = [&](const std::vector<MLRInfoClass>& rows, FileStore& store,
                             std::unordered_set<std::u16string>& seen) {
        for (const MLRInfoClass& row : rows) {
            StrStore line(row.link->statusText);
            // A warning is one only with its reason (a slow answer, a permanent redirect ...): it
            // follows the status after a tab.
            if (row.link->comment.length) line << u"\t" << row.link->comment;
            line << u"\r\n" << row.link->link << u"\r\n";
            // Names the linked page without its anchor instead of the target, so several targets
            // can produce an equal row, which the set then holds back.
            if (row.link->pageFlag) {
                StrStore page;
                PathProcessorW::getPathMinusAnchor(page, row.link->link.c_str());
                line << page;
            } else {
                line << target;
            }
            // The count belongs to the compared text: the same link and page with counts 2 and 3
            // stay two rows.
            line << u"\r\n" << StrStore(static_cast<unsigned long long>(row.count));
            // The same row from another target of the same page is listed once.
            if (seen.emplace(line.c_str(), line.length).second) store.addLine_Raw(line);
        }
    };
    // Both row stores must exist whenever data does, as they are dereferenced unchecked. Separate
    // sets keep a bad row from hiding a warning row.
    addRows(bad, *data->badLinkRows, data->badRowsSeen);
    addRows(warning, *data->warningLinkRows, data->warningRowsSeen);
}
