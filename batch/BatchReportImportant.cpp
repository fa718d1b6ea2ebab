// Batch Wizard: the important progress lines of a run, kept by the window as it shows them, repeated
// in the progress view at the end of the run and written as the important messages report.
//
// The window copies a line under the list's lock, waiting at most ImportantWaitMs. The progress
// waiting in the job's cache is handed to the window before the lock is taken here, and the lock is
// held only while the lines are copied: a hand-over made while this thread held it would make the
// window give up on the very lines the report wants.
#include "BatchWizardJobClass.h"

#include <chrono>

#include "BatchReportHtml.h"
#include "FileStore.h"
#include "KyURL.h"
#include "KyWide.h"

namespace {

constexpr long long LinesPerWrite = 1000;
constexpr const char16_t* Dashes = u"-----------";

}  // namespace

void BatchWizardJobClass::progress_KeepImportantLine(const char16_t* text, uint32_t flags)
{
    if (!text || !(flags & (LineImportant | LineError)) || (flags & LineNotImportant)) return;
    std::unique_lock lock(importantMessages.lock, std::chrono::milliseconds(ImportantWaitMs));
    if (!lock) return;
    importantMessages.lines.add(new StringArrayStoreObject(text));
    if (flags & LineError) ++importantMessages.errorCount;
}

std::vector<std::u16string> BatchWizardJobClass::importantLines(uint64_t* errors)
{
    if (cachedLineCount.load() > 0) progress_DumpCacheAux2(true);
    std::lock_guard lock(importantMessages.lock);
    std::vector<std::u16string> lines;
    const StringArrayStore& store = importantMessages.lines;
    lines.reserve(store.getCount());
    for (size_t i = 0; i < store.getCount(); ++i) {
        const StrStore* line = store.getStrStorePtr(static_cast<long long>(i));
        lines.emplace_back(line ? std::u16string(line->c_str(), line->length) : std::u16string());
    }
    if (errors) *errors = importantMessages.errorCount;
    return lines;
}

void BatchWizardJobClass::progress_OutputImportantMessages()
{
    uint64_t errors = 0;
    const std::vector<std::u16string> lines = importantLines(&errors);
    const auto n = static_cast<unsigned long long>(lines.size());
    progress_AddLine(KindAlways, Dashes, LinePlain);
    if (n > 0) {
        progress_AddLine(KindAlways,
                         KyWide::format(u"Error messages: %I64u (out of %I64u important %s)",
                                        static_cast<unsigned long long>(errors), n,
                                        n == 1 ? u"message" : u"messages")
                             .c_str(),
                         // Highlighted, not error-styled: it counts errors, it is none itself.
                         errors > 0 ? (LineHighlighted | LineNotImportant) : 0);
        progress_AddLine(KindAlways,
                         n == 1 ? StrStore(u"The following is a repeat of the 1 important message (or error) that "
                                           u"was generated:")
                                      .c_str()
                                : KyWide::format(u"The following is a repeat of the %I64u important messages and "
                                                 u"errors that were generated:",
                                                 n)
                                      .c_str(),
                         LinePlain);
        for (size_t i = 0; i < lines.size(); ++i) {
            StrStore line{StrStore(static_cast<unsigned long long>(i + 1))};
            line << u": " << lines[i].c_str();
            progress_AddLine(KindAlways, line.c_str(), LinePlain);
        }
        progress_AddLine(KindAlways,
                         n == 1 ? StrStore(u"The above is a repeat of the 1 important message (or error) that was "
                                           u"generated.")
                                      .c_str()
                                : KyWide::format(u"The above is a repeat of %I64u important messages and errors that "
                                                 u"were generated.",
                                                 n)
                                      .c_str(),
                         LinePlain);
    } else {
        progress_AddLine(KindAlways, u"No important messages or errors were generated for this job.", LinePlain);
    }
    progress_AddLine(KindAlways, Dashes, LinePlain);
}

void BatchWizardJobClass::reports_CompileImportantMessages_HTML()
{
    FileStore& out = *reportPageBuilder.out;
    const bool oneFile = currentReportPage == PageOneFile;
    if (oneFile)
        out.addLine_Raw(StrStore(u"\n<section>\n<h1 class=\"title\"><a id=\"importantmsgs\">Important Messages/Errors "
                                 u"From Job Run</a></h1>\n"));
    const std::vector<std::u16string> lines = importantLines(nullptr);
    StrStore heading(u"\n<h2 class=\"impmsgs_header\">Important Messages/Errors From Job Run (");
    heading << static_cast<unsigned long long>(lines.size()) << u")</h2>\n";
    out.addLine_Raw(heading);
    if (lines.empty()) {
        out.addLine_Raw(StrStore(u"\n<p>No important messages/errors to report.</p>\n"));
        if (oneFile) out.addLine_Raw(StrStore(u"</section>\n"));
        return;
    }
    out.addLine_Raw(StrStore(u"<ol class=\"importantmessages\">"));
    StrStore text, item;
    for (const std::u16string& line : lines) {
        if (line.empty()) continue;
        // Addresses are found in the plain text, which is escaped on the way.
        text.setString(line.c_str());
        KyURL::linkLinksEx(text, KyURL::LinksNewWindow | KyURL::LinksPlainText);
        item.setString(u"<li>");
        item << text << u"</li>";
        out.addLine_Raw(item);
        if (static_cast<long long>(out.getLineCount()) > LinesPerWrite) reports_WriteOut(WriteAppend);
    }
    out.addLine_Raw(StrStore(u"</ol>\n"));
    report_AddFooter_HTML(out, oneFile ? 0x2 : 0);
    if (oneFile) out.addLine_Raw(StrStore(u"</section>\n"));
}
