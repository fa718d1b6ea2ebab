// Batch Wizard: the duplicate page titles and duplicate meta descriptions reports. The validated
// targets' page records are reduced to one per target, sorted by the value, and every run of two
// or more equal values is listed with its pages.
#include "BatchWizardJobClass.h"

#include <algorithm>
#include <vector>

#include "BatchReportHtml.h"
#include "FileStore.h"
#include "KyCharRef.h"
#include "KyException.h"
#include "KyScriptClock.h"
#include "KyWide.h"

using KyBatchReportHtml::appendEscaped;

namespace {

using PageRecord = BatchWizardJobClass::PageVariableClass;

// The address of the W3C's description of failure technique F25 (a title that does not identify
// the page).
constexpr const char16_t* F25Address = u"https://www.w3.org/TR/WCAG20-TECHS/F25.html";

// Gives the text that mode compares, or null if the record or its value is missing. Any mode other
// than DupTitles picks the description, which is why the callers check mode first.
const StrStore* valueOf(const PageRecord* record, uint32_t mode)
{
    if (!record) return nullptr;
    return (mode == BatchWizardJobClass::DupTitles ? record->pageTitle : record->metaDescription).get();
}

// Records without the value come after every record with one.
int compareValues(const StrStore* a, const StrStore* b, bool caseCounts)
{
    // With a value missing, a alone gives 0 - 1 = -1, b alone 1 - 0 = 1 and neither 1 - 1 = 0, so
    // two missing values count as equal and the order stays consistent for sorting.
    if (!a || !b) return (a ? 0 : 1) - (b ? 0 : 1);
    return caseCounts ? KyWide::cmp(a->c_str(), b->c_str()) : KyWide::icmp(a->c_str(), b->c_str());
}

// Empties the array into a plain vector that std::stable_sort can work on. Until putRecords hands
// them back, the vector is what holds the records.
std::vector<PageRecord*> takeRecords(PointerArrayManagerT<PageRecord>& records)
{
    std::vector<PageRecord*> taken;
    taken.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        if (PageRecord* record = records.at(i)) {
            taken.push_back(record);
            // The slot is nulled before clear(), so that the array no longer refers to a record
            // the vector has taken.
            records.items[i] = nullptr;
        }
    records.clear();
    return taken;
}

void putRecords(PointerArrayManagerT<PageRecord>& records, const std::vector<PageRecord*>& list)
{
    records.reserve(list.size());
    for (PageRecord* record : list)
        records.add(record);
}

}  // namespace

void BatchWizardJobClass::reports_CompileDup_RemoveDupTargets()
{
    // Keeps one record per target: sorting by the target's address after redirects brings equal
    // ones together, and one pass then drops each record that equals the last one kept. The stable
    // sort makes the survivor the one that came first in pageVariables.
    std::vector<PageRecord*> list = takeRecords(pageVariables);
    const auto targetText = [](const PageRecord* record) -> const StrStore* {
        return record && record->target ? &record->target->getFullTarget_WithRedirect() : nullptr;
    };
    std::stable_sort(list.begin(), list.end(), [&](const PageRecord* a, const PageRecord* b) {
        const StrStore* x = targetText(a);
        const StrStore* y = targetText(b);
        // Records without a target go last; two of them compare as equal, as the strict ordering
        // of the sort demands.
        if (!x || !y) return x != nullptr && y == nullptr;
        return KyWide::cmp(x->c_str(), y->c_str()) < 0;
    });
    std::vector<PageRecord*> kept;
    kept.reserve(list.size());
    for (PageRecord* record : list) {
        const StrStore* text = targetText(record);
        const StrStore* last = kept.empty() ? nullptr : targetText(kept.back());
        // A record without target text never counts as a duplicate and is kept.
        if (!kept.empty() && text && last && text->length == last->length
            && KyWide::cmp(text->c_str(), last->c_str()) == 0) {
            // The array gave the record up in takeRecords, so a dropped one has to be freed here.
            delete record;
            continue;
        }
        kept.push_back(record);
    }
    putRecords(pageVariables, kept);
}

void BatchWizardJobClass::reports_CompileDup_Work(uint32_t mode)
{
    if (mode != DupTitles && mode != DupDescriptions)
        throw Exception(u"BatchWizardJobClass::reports_CompileDup_Work(): bad mode");
    // Both reports work on the same records, so the reduction runs once, whichever mode comes
    // first.
    if (!pageVariablesDeduplicated) {
        reports_CompileDup_RemoveDupTargets();
        pageVariablesDeduplicated = true;
    }
    // Only titles have a case setting; descriptions are compared without regard to case.
    bool caseCounts = false;
    if (mode == DupTitles) {
        std::lock_guard lock(jobVarsMutex);
        const VarStore* report = reportArray();
        const VarStore* value = report ? report->getVarWithKey(u"dup_page_titles_case_sensitive") : nullptr;
        caseCounts = isTrue(value);
    }
    std::vector<PageRecord*> list = takeRecords(pageVariables);
    std::stable_sort(list.begin(), list.end(), [&](const PageRecord* a, const PageRecord* b) {
        return compareValues(valueOf(a, mode), valueOf(b, mode), caseCounts) < 0;
    });
    // The array must take over exactly the order of list: reports_CompileDup_Aux gets a start and
    // a count and reads the records from pageVariables by these positions.
    putRecords(pageVariables, list);

    const bool oneFile = currentReportPage == PageOneFile;
    FileStore& out = *reportPageBuilder.out;
    if (oneFile)
        out.addLine_Raw(StrStore(mode == DupTitles ? u"\n<section>\n<h1 class=\"title\"><a id=\"duppagetitlereport\">"
                                                     u"Duplicate Page Titles</a></h1>\n"
                                                   : u"\n<section>\n<h1 class=\"title\"><a id=\"dupmetadescreport\">"
                                                     u"Duplicate Meta Descriptions</a></h1>\n"));
    FileStore lines;
    lines.addLine_Raw(StrStore(mode == DupTitles ? u"<ul class=\"dpt_titles\">" : u"<ul class=\"dmd_descriptions\">"));
    // The records without the value come last: the walk ends at the first of them.
    uint64_t m = 0;
    // m is also the number of values extracted, which the item for a report without duplicates
    // shows.
    while (m < list.size() && valueOf(list[m], mode))
        ++m;
    int64_t groups = 0;
    // Walks the runs of equal values. For the sorted values a, a, b, c, c, c the runs are 0 to 2,
    // 2 to 3 and 3 to 6 (end excluded); the single b is skipped and groups ends at 2.
    for (uint64_t start = 0; start < m;) {
        uint64_t end = start + 1;
        while (end < m && compareValues(valueOf(list[start], mode), valueOf(list[end], mode), caseCounts) == 0)
            ++end;
        if (end - start >= 2) {
            reports_CompileDup_Aux(mode, lines, start, end - start);
            ++groups;
        }
        start = end;
    }
    if (groups == 0) {
        StrStore item(mode == DupTitles ? u"<li>No duplicate page titles to report (out of "
                                        : u"<li>No duplicate meta descriptions to report (out of ");
        item << static_cast<unsigned long long>(m)
             << (mode == DupTitles ? (m == 1 ? u" title" : u" titles") : (m == 1 ? u" description" : u" descriptions"))
             << u" extracted)</li>";
        lines.addLine_Raw(item);
    }
    lines.addLine_Raw(StrStore(u"</ul>\n\n"));
    if (mode == DupTitles && groups > 0) {
        StrStore note(u"<div class=\"note\"><p><strong>Note:</strong> If page titles are the same then they cannot be "
                      u"used to distinguish pages. Consider changing the page titles so that every page has a unique "
                      u"title.</p><p>This is also a WCAG 2.0 Level A accessibility issue (see <a href=\"");
        note << F25Address << u"\">F25</a>) [A, 2.4.2; F25].</p></div>";
        lines.addLine_Raw(note);
    }
    report_AddFooter_HTML(lines, 0);
    (mode == DupTitles ? dupTitleGroups : dupDescGroups) = groups;
    StrStore heading(mode == DupTitles ? u"\n<h2 class=\"dpt_header\">Duplicate Page Titles ("
                                       : u"\n<h2 class=\"dmd_header\">Duplicate Meta Descriptions (");
    heading << static_cast<unsigned long long>(groups) << u")</h2>\n";
    // The heading carries the number of groups and goes out before the lines collected meanwhile.
    out.addLine_Raw(heading);
    if (oneFile) lines.addLine_Raw(StrStore(u"</section>\n"));
    KyBatchReportHtml::moveLines(out, lines);

    if (!(options().flags2 & BatchWizClass::Flag2Quiet)) {
        // The clock's difference is divided by 1000 to give seconds.
        const double seconds = static_cast<double>(KyScriptClock::current().now() - dupReportStartTicks) / 1000.0;
        progress_AddLine(KindNotQuiet,
                         KyWide::format(mode == DupTitles ? u"Finished Duplicate Page Title report in %.2f seconds."
                                                          : u"Finished Duplicate Meta Description report in %.2f "
                                                            u"seconds.",
                                        seconds)
                             .c_str(),
                         LinePlain);
    }
}

void BatchWizardJobClass::reports_CompileDup_Aux(uint32_t mode, FileStore& lines, uint64_t start, uint64_t count)
{
    if (mode != DupTitles && mode != DupDescriptions)
        throw Exception(u"BatchWizardJobClass::reports_CompileDup_Aux(): bad mode");
    // The first record's value stands for the run. Where case does not count, the others may be
    // spelled with different capitals.
    const StrStore* value = valueOf(pageVariables.at(start), mode);
    StrStore line(mode == DupTitles ? u"<li><span class=\"dpt_title\">Title: \""
                                    : u"<li><span class=\"dmd_desc\">Description: \"");
    if (value) {
        // Inside the element a double quote needs no escaping.
        StrStore escaped;
        KyStuff::replaceHTMLSpecialCharsEx(escaped, *value, nullptr, KyStuff::EscapeNoQuotes);
        line << escaped;
    }
    line << u"\"";
    // An empty value is still a value to reports_CompileDup_Work, so pages with an empty title can
    // form a run, and this marks them.
    if (!value || value->length == 0) line << u" (empty/missing)";
    line << u"</span>";
    lines.addLine_Raw(line);
    lines.addLine_Raw(StrStore(mode == DupTitles ? u"<ul class=\"dpt_targets\">" : u"<ul class=\"dmd_targets\">"));
    // The items are collected first and sorted as finished markup, so their order does not depend
    // on the order of the records.
    std::vector<StrStore> items;
    StrStore full;
    for (uint64_t i = start; i < start + count; ++i) {
        const PageRecord* record = pageVariables.at(i);
        if (!record || !record->target) continue;
        record->target->getFullTarget(full);
        StrStore item(u"<li><a");
        // An untitled target gets an anchor without href, so its name shows but leads nowhere.
        if (!record->target->isUntitled()) {
            item << u" href=\"";
            KyBatchReportHtml::appendTargetHref(item, full);
            item << u"\"";
        }
        item << u">";
        StrStore shown;
        appendEscaped(item, record->target->getShownTarget(shown));
        item << u"</a></li>";
        items.push_back(item);
    }
    std::sort(items.begin(), items.end(),
              [](const StrStore& a, const StrStore& b) { return KyWide::cmp(a.c_str(), b.c_str()) < 0; });
    for (const StrStore& item : items)
        lines.addLine_Raw(item);
    lines.addLine_Raw(StrStore(u"</ul>"));
    lines.addLine_Raw(StrStore(u"</li>"));
}
