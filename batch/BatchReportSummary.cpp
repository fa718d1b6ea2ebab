// Batch Wizard reports: the grand totals and the summary, which sorts the documents by what was
// found in them and links each to its section.
//
// The totals are counted from the run's targets when the report is compiled: the documents are the
// processed targets that the summary lists (no folders, none given up), so the two always agree.
#include "BatchWizardJobClass.h"

#include <vector>

#include "BatchLinkList.h"
#include "BatchReportHtml.h"
#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "FileStore.h"
#include "KyDateTime.h"
#include "KyScriptClock.h"
#include "KyWide.h"
#include "QXEBinding.h"

using KyBatchReportHtml::appendEscaped;
using KyBatchReportHtml::appendFileHref;

namespace {

// Bit that the spell-check case of the summary passes to QXEGetFlag together with
// QXEConfigWordSpelling; it affects the wording of two section headings and not which documents
// are listed.
constexpr int32_t SpellingRepeatedWords = 0x20;        // QXEConfigWordSpelling

// The one test for what counts as a processed document. The grand totals, the summary lists and
// documentsWithWarningLinksOnly all apply it, so a change here moves the three together; a
// separate test in one of them would let the counts drift from the lists. A null target is
// refused.
bool isListedDocument(const BatchWizTargetClass* target)
{
    return target && (target->flags & BatchWizTargetClass::FlagStarted)
           && !(target->flags & BatchWizTargetClass::FlagFolder)
           && !(target->flags2 & (BatchWizTargetClass::Flag2HandledByDownload | BatchWizTargetClass::Flag2StepFailed));
}

// A target that could not be processed (a download that failed, a file that cannot be read, a
// step that threw): listed with its reason apart from the documents.
bool isFailedTarget(const BatchWizTargetClass* target)
{
    // FlagStarted is not asked for, so a target that failed before it was started still counts.
    // Since isListedDocument refuses Flag2StepFailed, no target is both a document and a failure.
    return target && (target->flags2 & BatchWizTargetClass::Flag2StepFailed)
           && !(target->flags & BatchWizTargetClass::FlagFolder);
}

// A target the run knew and meant to process but never got to: the run was stopped first (a
// download waiting for its retry too). Listed with the failed ones, so that the report names every
// target it does not cover.
bool isUnreachedTarget(const BatchWizTargetClass* target)
{
    // Refusing Flag2StepFailed keeps this apart from isFailedTarget, so a target is counted once
    // and shown with one reason. The callers ask this after a stop and ignore it for a run that
    // was not stopped.
    return target && (target->flags & BatchWizTargetClass::FlagProcess)
           && !(target->flags & (BatchWizTargetClass::FlagStarted | BatchWizTargetClass::FlagFolder))
           && !(target->flags2 & BatchWizTargetClass::Flag2StepFailed);
}

constexpr const char16_t* UnreachedReason = u"The run was stopped before this target was processed.";
constexpr const char16_t* FoundNotReachedReason =
    u"Not reached: the run was stopped after it found this target through a link, before it took it up.";

StrStore number(long long n)
{
    return StrStore(n);
}

// " {word}" with an "s" unless count is 1.
StrStore counted(long long count, const char16_t* word)
{
    // The leading space belongs to the result, so callers write the number directly before it: 1
    // gives "1 document", while 0 and 2 give "0 documents" and "2 documents".
    StrStore out(u" ");
    out << word;
    if (count != 1) out << u's';
    return out;
}

// Counts for the grand totals table. A document with both errors and warnings adds to
// docsWithErrors and to docsWithWarnings, so the rows overlap and their percentages need not add
// up to 100. Bad links do not keep a document out of clean, but links left unchecked do.
struct Totals {
    long long processed = 0, failed = 0, clean = 0, linksUnchecked = 0;
    long long errors = 0, docsWithErrors = 0;
    long long warnings = 0, docsWithWarnings = 0;
    long long badLinks = 0, docsWithBadLinks = 0;
};

// One list of the summary.
struct SummaryList {
    // Finished <li> elements; write() adds them raw, so names and reasons must be escaped before
    // they are pushed.
    std::vector<StrStore> items;
    // Documents that belong in this list but got no item of their own; they surface as one closing
    // line through addNotListed().
    unsigned long long notListed = 0;
    // heading, then the items in a list with attributes (may be empty) when there are any.
    void write(FileStore& lines, const StrStore& heading, const char16_t* attributes) const
    {
        // The heading goes out even for an empty list, because it carries the anchor that the
        // grand totals rows link to. The attributes string must bring its own leading space, since
        // it is joined straight to "<ul".
        lines.addLine_Raw(heading);
        if (items.empty()) return;
        StrStore open(u"<ul");
        open << attributes << u">";
        lines.addLine_Raw(open);
        for (const StrStore& item : items)
            lines.addLine_Raw(item);
        lines.addLine_Raw(StrStore(u"</ul>"));
    }
    // Turns the notListed count into a last list item. Take items.size() for a heading before
    // calling this, because the extra item would be counted as a document. The counter is not
    // reset, so a second call would add the line again.
    void addNotListed()
    {
        if (notListed == 0) return;
        StrStore item(u"<li>");
        item << notListed << counted(static_cast<long long>(notListed), u"document")
             << u" not listed here because the reporting option to do so was not enabled.</li>";
        items.push_back(item);
    }
};

StrStore heading(const char16_t* before, unsigned long long count, const char16_t* after)
{
    StrStore out(before);
    out << count << after;
    return out;
}

}  // namespace

// Counts the documents that have no bad link but at least one link that went to the checker and
// came back with warning status. The summary uses the result for its note on documents without a
// link table of their own.
long long BatchWizardJobClass::documentsWithWarningLinksOnly()
{
    long long count = 0;
    for (BatchWizTargetClass* target : getTargetsForPage(PageSummary)) {
        // Targets without a link list are skipped here, before the list is dereferenced below.
        if (!isListedDocument(target) || target->badLinkCount > 0 || !target->links) continue;
        for (const BatchLinkLocation& at : target->links->entries)
            if (at.link && (at.link->flags & BatchLinkRecord::FlagToChecker)
                && at.link->statusType == BatchLinkRecord::StatusWarning) {
                // One matching link is enough: leaving the inner loop keeps a document with three
                // warning links at a count of 1.
                ++count;
                break;
            }
    }
    return count;
}

// Builds the grand totals table into out. It first walks the targets once to fill Totals, then
// writes the rows, whose links lead to the section anchors that reports_CompileSummary_HTML and
// reports_CompileFailedTargets write.
void BatchWizardJobClass::report_CompileGrandTotal_HTML(StrStore& out, int64_t page)
{
    // Cleared before the option test, so a caller gets an empty string, not old content, when the
    // totals are turned off or the page does not carry them.
    out.setString(u"");
    if (!(optionFlags & BatchWizClass::FlagGrandTotals) || !(page == PageSummary || currentReportPage == PageOneFile))
        return;
    Totals t;
    const bool unchecked = linksUnchecked();
    const bool stopped = stopRequested();
    const std::vector<std::u16string> found = stopped ? targetsFoundNotReached() : std::vector<std::u16string>();
    // Names found through links but not taken up are counted from their own list, apart from the
    // targets walked below. reports_CompileFailedTargets adds the same names to its list, which
    // keeps this number equal to the one in its heading.
    t.failed = static_cast<long long>(found.size());
    for (BatchWizTargetClass* target : getTargetsForPage(PageSummary)) {
        // Must come before the isListedDocument test, which skips failed and unreached targets.
        if (isFailedTarget(target) || (stopped && isUnreachedTarget(target))) ++t.failed;
        if (!isListedDocument(target)) continue;
        ++t.processed;
        // A page whose links were not all checked is never counted as clean.
        const bool open = linksOpen(*target);
        if (open) ++t.linksUnchecked;
        if (target->errorCount > 0) {
            ++t.docsWithErrors;
            t.errors += target->errorCount;
        }
        if (target->warningCount > 0) {
            ++t.docsWithWarnings;
            t.warnings += target->warningCount;
        }
        // Bad links are left out of this test on purpose of the row's label, "No errors or
        // warnings": a document with 2 bad links and nothing else counts both here and under bad
        // links.
        if (target->errorCount <= 0 && target->warningCount <= 0 && !open) ++t.clean;
        if (target->badLinkCount > 0) {
            ++t.docsWithBadLinks;
            t.badLinks += target->badLinkCount;
        }
    }
    // Share of the processed documents with one decimal: 1 of 3 gives "33.3%". With no processed
    // document it gives "-", which avoids a division by zero.
    const auto percentage = [&](long long count) {
        if (t.processed == 0) return StrStore(u"-");
        return StrStore(
            KyWide::format(u"%.1f%%", static_cast<double>(count) / static_cast<double>(t.processed) * 100.0).c_str());
    };
    // One table row: label, number of documents, their percentage and the total found. The label
    // is inserted as markup because it holds a link. Rows that have no total of their own, such as
    // the clean documents, show "-" in the last column.
    const auto row = [&](const char16_t* label, long long docs, long long total, bool withTotal) {
        out << u"<tr><td>" << label << u"</td><td class=\"grandtotaldata1\">" << number(docs)
            << u"</td><td class=\"grandtotaldata1\">" << percentage(docs) << u"</td><td class=\"grandtotaldata1\">";
        if (withTotal)
            out << number(total);
        else
            out << u"-";
        out << u"</td></tr>\n";
    };
    // Link and spell checks show the error, warning and clean rows just when they say something.
    // With 10 documents processed and 2 of them with open links, clean is 8, differs from 10, and
    // its row appears; with all 10 clean it is dropped.
    const bool linkOrSpell = tool == BatchWizClass::ToolLinkCheck || tool == BatchWizClass::ToolSpellCheck;
    out << u"\n<h2><a id=\"grandtotalsreport\">Grand Totals Report</a></h2>\n\n<table class=\"grandtotal\">\n"
           u"<tr><th scope=\"col\">&nbsp;</th><th scope=\"col\"># of docs with</th><th scope=\"col\">% of docs "
           u"with</th><th scope=\"col\">Total number of</th></tr>\n";
    if (!linkOrSpell || t.errors > 0) row(u"<a href=\"#docswitherrors\">Errors</a>", t.docsWithErrors, t.errors, true);
    if (!linkOrSpell || t.warnings > 0)
        row(u"<a href=\"#docswithwarnings\">Warnings</a>", t.docsWithWarnings, t.warnings, true);
    if (!linkOrSpell || t.clean != t.processed)
        row(u"<a href=\"#docswithnoerrorsorwarnings\">No errors or warnings</a>", t.clean, 0, false);
    // After a stop before the link check a bad-link count of 0 would read as a good result, so the
    // row says that nothing was checked. Its link still has a target, because writeUnchecked adds
    // a docswithbadlinks anchor in this case.
    if (unchecked) {
        out << u"<tr><td><a href=\"#docswithbadlinks\">Bad links</a></td><td class=\"grandtotaldata2\" "
               u"colspan=\"3\">Not checked: processing was stopped before the link check</td></tr>\n";
        row(u"<a href=\"#docswithuncheckedlinks\">Links not checked</a>", t.linksUnchecked, 0, false);
    } else if (linkChecking() || t.badLinks > 0) {
        row(u"<a href=\"#docswithbadlinks\">Bad links</a>", t.docsWithBadLinks, t.badLinks, true);
        if (t.linksUnchecked > 0)
            row(u"<a href=\"#docswithuncheckedlinks\">Links not all checked</a>", t.linksUnchecked, 0, false);
    }
    StrStore time;
    // Elapsed time from startTick up to this point, so it includes the report work done before the
    // totals are compiled.
    TimeDateClass::getTimeString(time, static_cast<int>(KyScriptClock::current().now() - startTick));
    out << u"<tr><td>Total documents processed</td><td class=\"grandtotaldata2\" colspan=\"3\">"
        << static_cast<unsigned long long>(t.processed) << counted(t.processed, u"document") << u" in " << time
        << u"</td></tr>\n";
    if (t.failed > 0)
        out << u"<tr><td><a href=\"#targetsnotprocessed\">Targets not processed</a></td><td "
               u"class=\"grandtotaldata2\" colspan=\"3\">"
            << static_cast<unsigned long long>(t.failed) << counted(t.failed, u"target") << u"</td></tr>\n";
    out << u"<tr><td>Report created</td><td class=\"grandtotaldata2\" colspan=\"3\">";
    {
        // getJobVar returns pointers to the stored values, so the lock is held until both have
        // been appended. A missing variable leaves its place blank.
        std::lock_guard lock(jobVarsMutex);
        if (const StrStore* date = getJobVar(u"startdate")) appendEscaped(out, *date);
        out << u" at ";
        if (const StrStore* started = getJobVar(u"starttime")) appendEscaped(out, *started);
    }
    out << u"</td></tr>\n</table>\n";
}

// Writes the summary for the current report page. One pass over the page's targets sorts the
// documents into lists, then the switch writes the sections that suit the tool. Everything is
// gathered in a local store and moved to the page builder at the end.
void BatchWizardJobClass::reports_CompileSummary_HTML()
{
    const int64_t page = currentReportPage;
    // A complete summary also carries the other reports, the error pages, the notes on a stopped
    // run and the list of failed targets. A partial one has just its heading and the document
    // sections of its page.
    const bool complete = page == PageSummary || page == PageOneFile || (page == 1 && reportNumPages == 2);
    FileStore lines;
    if (complete) {
        // These come first because lines are appended in order: they have to stand above the
        // summary heading.
        reports_CompileOtherReports(lines);
        reports_CompileErrorStatusPages(lines);
    }
    // A stopped run still writes what it did; its summary says that the rest is missing.
    const bool stopped = stopRequested();
    if (complete && stopped)
        lines.addLine_Raw(StrStore(u"\n<h2><a id=\"summaryreport\">Summary Report (Stopped)</a></h2>\n\n"
                                   u"<p class=\"summarystopped\">Processing was stopped before it was complete: this "
                                   u"report covers only the targets processed until then.</p>\n\n"));
    else
        lines.addLine_Raw(StrStore(complete ? u"\n<h2><a id=\"summaryreport\">Summary Report (Complete)</a></h2>\n\n"
                                            : u"\n<h2><a id=\"summaryreport\">Summary Report (Partial)</a></h2>\n\n"));

    // Stays false when the report array or the key is absent, or when the value has another type
    // than the three handled below.
    bool listGood = false;
    {
        // Held while the value is read, since the pointers lead into the job variables that this
        // mutex guards.
        std::lock_guard lock(jobVarsMutex);
        const VarStore* report = reportArray();
        const VarStore* value = report ? report->getVarWithKey(u"list_good_docs_in_summary") : nullptr;
        if (value) {
            // The option may be stored as text, integer or floating point. Each is brought to an
            // integer and tested against 0, so a double of 0.5 truncates to 0 and leaves the
            // option off.
            switch (value->getDataType()) {
            case VarStore::DATATYPE_STRING: listGood = VarStore::readInt64(value->text) != 0; break;
            case VarStore::DATATYPE_INT64: listGood = value->payload.i64 != 0; break;
            case VarStore::DATATYPE_DOUBLE: listGood = VarStore::truncToInt64(value->payload.dbl) != 0; break;
            default: break;
            }
        }
    }
    const bool links = linkChecking();
    const bool unchecked = linksUnchecked();
    if (complete && unchecked)
        lines.addLine_Raw(StrStore(u"<p class=\"summarystopped\">Links were not checked: processing was stopped "
                                   u"before the link check. Documents with links are listed apart, not as "
                                   u"documents without problems.</p>\n"));
    else if (complete && stopped && links)
        lines.addLine_Raw(StrStore(u"<p class=\"summarystopped\">Link checking was stopped: the links the checker "
                                   u"answered until then are reported; documents with links it did not answer are "
                                   u"listed apart, not as documents without problems.</p>\n"));
    const bool alwaysLinkReport = (optionFlags & BatchWizClass::FlagAlwaysLinkReport) != 0;
    // The note is needed just when links were checked and link tables are not forced for all
    // documents; otherwise there is nothing to explain, and the count is not worked out.
    if (complete && links && !unchecked && !alwaysLinkReport) {
        const long long hidden = documentsWithWarningLinksOnly();
        if (hidden > 0)
            lines.addLine_Raw(StrStore(u"<p class=\"summarynote\">") << StrStore(hidden)
                              << counted(hidden, u"document")
                              << u" with warning links and no bad link get no link table of their own: their warning "
                                 u"links are in the master link report, without their lines. Check \"Always "
                                 u"generate a link report\" on the options' Link Report page to get every "
                                 u"document's link table.</p>\n");
    }
    // Decides whether the name of a document without findings becomes a link or plain text. It is
    // a link unless message reports are limited to bad documents, and even then when link checking
    // runs with link reports always generated.
    const bool linkable = !(optionFlags & BatchWizClass::FlagMessageReportsOnlyBad) || (links && alwaysLinkReport);
    SummaryList errors, warnings, clean, badLinks, misspelled, noBadLinks, openLinks;

    // Buffers shared by the two lambdas and the loop. link and name must be set for the current
    // target before either lambda is called; item is returned by value, so the list gets its own
    // copy and the buffer can be reused.
    StrStore link, name, item;
    const auto cleanItem = [&](bool linked) {
        item.setString(u"<li>");
        if (linked) item << u"<a href=\"" << link << u"\">";
        item << name;
        if (linked) item << u"</a>";
        item << u"</li>";
        return item;
    };
    // For documents with findings: the name is linked without asking linkable, and the tail holds
    // the counts.
    const auto linkedItem = [&](const StrStore& tail) {
        item.setString(u"<li><a href=\"");
        item << link << u"\">" << name << u"</a> " << tail << u"</li>";
        return item;
    };
    // Lists are filled for the findings, whatever the tool, and the switch below picks which to
    // write. A link check, for example, may fill errors and warnings without printing them.
    for (BatchWizTargetClass* target : getTargetsForPage(page)) {
        // A numbered page takes just the documents assigned to it; a page value of 0 or less
        // applies no such filter.
        if (!isListedDocument(target) || (page > 0 && target->reportPage != page)) continue;
        link.setString(u"");
        reports_TargetLink(link, *target);
        StrStore full;
        name.setString(u"");
        // Escaped once here, so both lambdas can insert the name as it is.
        appendEscaped(name, target->getShownTarget(full));

        // Done before the tool branches, because the spell-check branch ends with continue. A
        // document can therefore stand under bad links and in another list too.
        if (target->badLinkCount > 0) {
            StrStore tail(u"(");
            tail << number(target->badLinkCount) << u")";
            badLinks.items.push_back(linkedItem(tail));
        }
        const bool open = linksOpen(*target);
        if (open) openLinks.items.push_back(cleanItem(linkable));
        if (tool == BatchWizClass::ToolSpellCheck) {
            if (target->misspellingCount > 0 || target->repeatedMisspellingCount > 0) {
                StrStore tail(u"(");
                // With 3 misspellings and 1 repeated word the tail reads "(3 unique misspellings,
                // 1 repeated word)". A repeated count of 0 is still printed; a negative one leaves
                // that part out.
                tail << number(target->misspellingCount) << u" unique"
                     << counted(target->misspellingCount, u"misspelling");
                if (target->repeatedMisspellingCount >= 0)
                    tail << u", " << number(target->repeatedMisspellingCount) << u" repeated"
                         << counted(target->repeatedMisspellingCount, u"word");
                tail << u")";
                misspelled.items.push_back(linkedItem(tail));
            } else if (!open) {
                clean.items.push_back(cleanItem(linkable));
            }
            // Spell-checked documents are sorted by misspellings alone and skip the error and
            // warning lists below.
            continue;
        }
        if (tool == BatchWizClass::ToolLinkCheck && target->badLinkCount <= 0 && !open) {
            // A document that gets no item here is still counted, so the closing line of the list
            // can tell how many were left out.
            if (listGood || (page > 0 && alwaysLinkReport))
                noBadLinks.items.push_back(cleanItem(alwaysLinkReport));
            else
                ++noBadLinks.notListed;
        }
        // Errors take precedence, so a document is placed in one of these lists. With 4 errors and
        // 1 warning it is listed under errors as "(4), [and 1 warning]" and not under warnings,
        // although the grand totals count it in both rows.
        if (target->errorCount > 0) {
            StrStore tail(u"(");
            tail << number(target->errorCount) << u"), [and " << number(target->warningCount)
                 << counted(target->warningCount, u"warning") << u"]";
            errors.items.push_back(linkedItem(tail));
        } else if (target->warningCount > 0) {
            StrStore tail(u"(");
            tail << number(target->warningCount) << u")";
            warnings.items.push_back(linkedItem(tail));
        } else if (open) {
            // Listed under the links not checked.
        } else if (listGood || (page > 0 && linkable)) {
            clean.items.push_back(cleanItem(linkable));
        } else {
            ++clean.notListed;
        }
    }

    // The pages whose links a stopped run did not check (all of them, or some): neither clean nor
    // free of bad links. Written when there are any, or when no link was checked at all.
    const auto writeUnchecked = [&](const char16_t* number) {
        // With unchecked set the section is written even when empty, because the grand totals then
        // show a row that links to it.
        if (!unchecked && openLinks.items.empty()) return;
        StrStore title(u"\n<h3><a id=\"docswithuncheckedlinks\">");
        title << number << (unchecked ? u". Documents whose links were not checked (" : u". Documents whose links were not all checked (")
              << static_cast<unsigned long long>(openLinks.items.size()) << u" listed)</a></h3>\n";
        openLinks.write(lines, title, u" id=\"doclist_uncheckedlinks\"");
        // The grand totals' bad-link row leads here.
        if (unchecked) lines.addLine_Raw(StrStore(u"<p><a id=\"docswithbadlinks\"></a>Bad links: not checked.</p>\n"));
    };
    // Each tool has its own sections and numbering, but they share anchor names, so the grand
    // totals can use the same links for all of them.
    switch (tool) {
    case BatchWizClass::ToolValidate:
        errors.write(lines,
                     heading(u"<h3><a id=\"docswitherrors\">1. Documents with errors (", errors.items.size(),
                             u" listed)</a></h3>\n"),
                     u" id=\"doclist_errors\"");
        warnings.write(lines,
                       heading(u"<h3><a id=\"docswithwarnings\">2. Documents with warnings (", warnings.items.size(),
                               u" listed)</a></h3>"),
                       u" id=\"doclist_warnings\"");
        {
            const StrStore title =
                heading(u"\n<h3><a id=\"docswithnoerrorsorwarnings\">3. Documents with no errors or warnings (",
                        clean.items.size(), u" listed)</a></h3>\n");
            // Runs after the title was built: with 3 documents listed and 5 left out, the heading
            // says "3 listed" and the list has a fourth item for the 5.
            clean.addNotListed();
            clean.write(lines, title, u" id=\"doclist_noerrwarn\"");
        }
        if (links && !unchecked)
            badLinks.write(lines,
                           heading(u"\n<h3><a id=\"docswithbadlinks\">4. Documents with bad links (",
                                   badLinks.items.size(), u" listed)</a></h3>\n"),
                           u" id=\"doclist_badlinks\"");
        // The bad-links section, number 4, is left out when no link was checked, and this one then
        // takes its number.
        writeUnchecked(unchecked ? u"4" : u"5");
        break;
    case BatchWizClass::ToolLinkCheck:
        // Without any checked link neither of the other two lists would mean anything, so the
        // unchecked documents are the whole result.
        if (unchecked) {
            writeUnchecked(u"1");
            break;
        }
        badLinks.write(lines,
                       heading(u"<h3><a id=\"docswithbadlinks\">1. Documents with bad links (", badLinks.items.size(),
                               u" listed)</a></h3>\n"),
                       u"");
        noBadLinks.addNotListed();
        noBadLinks.write(lines,
                         StrStore(u"\n<h3><a id=\"docswithnobadlinks\">2. Documents that do not have bad "
                                  u"links</a></h3>\n"),
                         u"");
        writeUnchecked(u"3");
        break;
    case BatchWizClass::ToolSpellCheck: {
        const int64_t configuration = configHandle >= 0 ? configHandle : editorConfigHandle;
        // The order matters: the flag is queried once a configuration handle exists and the
        // library is bound. If either is missing, the headings do not mention repeated words.
        const bool repeated = configuration >= 0 && QXEIsBound()
                              && QXEGetFlag(configuration, QXEConfigWordSpelling, SpellingRepeatedWords) > 0;
        // Misspellings use the docswithwarnings anchor, so the Warnings row of the grand totals
        // leads here for a spell check.
        misspelled.write(lines,
                         StrStore(repeated ? u"<h3><a id=\"docswithwarnings\">1. Documents with possible "
                                             u"misspellings or repeated words</a></h3>\n"
                                           : u"<h3><a id=\"docswithwarnings\">1. Documents with possible "
                                             u"misspellings</a></h3>\n"),
                         u"");
        clean.write(lines,
                    StrStore(repeated ? u"\n<h3><a id=\"docswithnoerrorsorwarnings\">2. Documents with no found "
                                        u"possible misspellings or repeated words</a></h3>\n"
                                      : u"\n<h3><a id=\"docswithnoerrorsorwarnings\">2. Documents with no found "
                                        u"possible misspellings</a></h3>\n"),
                    u"");
        if (links && !unchecked)
            badLinks.write(lines, StrStore(u"\n<h3><a id=\"docswithbadlinks\">3. Documents with bad links</a></h3>\n"),
                           u"");
        writeUnchecked(unchecked ? u"3" : u"4");
        break;
    }
    default: break;
    }
    // Limited to complete summaries because the failed targets are gathered for the whole run and
    // not by page.
    if (complete) reports_CompileFailedTargets(lines);
    lines.addLine_Raw(StrStore(u""));
    // Nothing reaches the page before this call, so reportPageBuilder.out must be set by then.
    KyBatchReportHtml::moveLines(*reportPageBuilder.out, lines);
}

// Appends the targets that were given up and, after a stop, those not reached, each with its
// reason. The tests mirror the failed count in report_CompileGrandTotal_HTML; change both
// together, or the table and this list will disagree.
void BatchWizardJobClass::reports_CompileFailedTargets(FileStore& lines)
{
    SummaryList failed;
    StrStore item, full;
    const bool stopped = stopRequested();
    for (BatchWizTargetClass* target : getTargetsForPage(PageSummary)) {
        const bool unreached = stopped && isUnreachedTarget(target);
        if (!isFailedTarget(target) && !unreached) continue;
        item.setString(u"<li>");
        appendEscaped(item, target->getShownTarget(full));
        item << u": ";
        // An unreached target has no failure of its own to show, so it gets the fixed text; a
        // failed one shows the text stored in failure. Both are escaped.
        appendEscaped(item, unreached ? StrStore(UnreachedReason) : StrStore(target->failure.c_str()));
        item << u"</li>";
        failed.items.push_back(item);
    }
    for (const std::u16string& name : stopped ? targetsFoundNotReached() : std::vector<std::u16string>()) {
        item.setString(u"<li>");
        appendEscaped(item, StrStore(name.c_str()));
        item << u": ";
        appendEscaped(item, StrStore(FoundNotReachedReason));
        item << u"</li>";
        failed.items.push_back(item);
    }
    // No heading without items. The grand totals leave out their row in the same case, so no link
    // to this anchor is left without a target.
    if (failed.items.empty()) return;
    failed.write(lines,
                 heading(u"\n<h3><a id=\"targetsnotprocessed\">Targets that could not be processed (",
                         failed.items.size(), u")</a></h3>\n"),
                 u" id=\"doclist_notprocessed\"");
}
