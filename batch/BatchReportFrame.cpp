// Batch Wizard reports: the frame of every report file (head, header, navigation bar, section
// footer lines, page foot, report scripts, default style sheet) and the report's text helpers.
#include "BatchWizardJobClass.h"

#include <algorithm>
#include <memory>

#include "BatchReportHtml.h"
#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "FileStore.h"
#include "GlobalConfigClass.h"
#include "KyBatchWizardWindow.h"
#include "KyCharRef.h"
#include "KyPath.h"
#include "KyURL.h"
#include "KyWide.h"
#include "StringArrayStore.h"
#include "batchwizclass2.h"

namespace {

// Both ends are thin-space entities around a bullet. It is finished markup, so it is streamed as
// it is; passed through appendEscaped, its ampersands would show up as text.
constexpr const char16_t* NavSeparator = u"&#x2009;&bull;&#x2009;";
// Written unescaped into the HTML comment of the page head and into the default footer, so the
// text has to be valid in both places: no markup characters, and no "-->", which would end the
// comment early.
constexpr const char16_t* ProductName = u"Quillmark Orvane 2022 (v22.0300)";
constexpr const char16_t* MakerComment = u"<!-- Quillmark Orvane is made by Brightfold. -->\n";

// The default style sheet, groups of related rules apart.
constexpr const char16_t* DefaultStyleSheet =
    u"<style>\n"
    u"  body { background-color: white; font-family: arial, helvetica, sans-serif; font-size: small; color: black; }\n"
    u"  a:link:hover, a:visited:hover { color: red; }\n"
    u"  *.reportfooter { text-align: right; }\n"
    u"\n"
    u"  h1 { font-weight: bold; font-size: x-large; }\n"
    u"  h1.title { font-weight: bold; font-size: x-large; color: #202070; }\n"
    u"  h2 { font-size: large; }\n"
    u"  h3 { font-size: medium; }\n"
    u"  h3.target, a.target { color: #202070; text-decoration: none; }\n"
    u"\n"
    u"  th { padding: .3em; background-color: navy; color: white; font-weight: bold; text-align: left; font-size: "
    u"1.1em; }\n"
    u"  td { padding: .3em; background-color: #f2f2fd; color: black; }\n"
    u"  td.grandtotaldata1 { padding-right: .5em; text-align: right; }\n"
    u"  td.grandtotaldata2 { padding-right: .5em; text-align: right; font-weight: bold; }\n"
    u"  table.validatormsgs { width: 100%; }\n"
    u"  table.linkcheck { margin-top: 10px; width: 100%; }\n"
    u"\n"
    u"  *.msgdescription { color: black; }\n"
    u"  *.docsource { margin-bottom: .1em; font-family: consolas, \"courier new\", monospace; color: blue; "
    u"font-size:1.1em; }\n"
    u"  *.docsourcehighlight { padding: .1em; background-color: black; color: #88ff88; font-weight: bold; }\n"
    u"  th.locationcell { width: 5em; }\n"
    u"  th.msgtypecell { width: 12em; }\n"
    u"  td.locationcell { text-align: center; font-weight: bold; }\n"
    u"  td.msgdesccell { vertical-align: top; }\n"
    u"  td.msgtypecell { text-align: center; vertical-align: top; }\n"
    u"  td.linkordercell { text-align: center; }\n"
    u"  td.linkloc { text-align: center; }\n"
    u"  td.linksummary { font-weight: bold; }\n"
    u"\n"
    u"  span[class=\"mlr_status\"] { font-weight: bold }\n"
    u"  ul[class=\"mlr_errors\"] li span[class=\"mlr_status\"] { color: maroon; }\n"
    u"  ul[class=\"mlr_warnings\"] li span[class=\"mlr_status\"] { color: black; }\n"
    u"\n"
    u"  *.linkstatus { display: block; padding: .1em .2em; margin: .1em; font-weight: bold; font-size: 1em; "
    u"text-align: center; }\n"
    u"  *.badlinkstatus { color: white; background-color: maroon; border: 1px solid black; }\n"
    u"  *.warninglinkstatus { color: black; background-color: yellow; border: 1px solid #bfbf00; }\n"
    u"  *.notcheckedlinkstatus { color: white; background-color: navy; border: 1px solid black; }\n"
    u"  *.oklinkstatus { color: white; background-color: darkgreen; border: 1px solid black; }\n"
    u"\n"
    u"  *.msgtype { display: block; padding: .3em .5em; margin: .1em 0 .3em; font-weight: bold; font-size: 1.1em; "
    u"text-align: center; }\n"
    u"  *.errormsgtype { color: white; background-color: maroon; border: 1px solid black; }\n"
    u"  *.warningmsgtype { color: black; background-color: yellow; border: 1px solid #bfbf00; }\n"
    u"  *.messagemsgtype { color: white; background-color: navy; border: 1px solid black; }\n"
    u"  *.commentmsgtype { color: white; background-color: darkgreen; border: 1px solid black; }\n"
    u"\n"
    u"  p.cloud { font-family: consolas, arial, helvetica, sans-serif; margin: .8em 0; color: navy; }\n"
    u"  span.cloudword { padding: .1em .2em; }\n"
    u"  span.cloudword:hover { background-color: black; color: yellow; }\n"
    u"\n"
    u"  p.navbar { font-weight: bold; background: #e6f6e6; padding: .3em .4em; line-height: 2; }\n"
    u"  p.navbar a, p.navbar a:link { text-decoration: none; }\n"
    u"  *.navbarlink { padding: .15em .4em; margin: 0em; color: navy; background-color: white; border: 1px solid "
    u"#c4c4cc; }\n"
    u"  *.navbarlink:hover { padding: .15em .4em; margin: 0em; color: black; background-color: #fdfdbf; border: 1px "
    u"solid #bbbb89; }\n"
    u"  *.navbarnolink { padding: .15em .4em; margin: 0em; color: white; background-color: #444444; border: 1px solid "
    u"black; }\n"
    u"\n"
    u"  *.footer { font-family: tahoma, verdana, sans-serif; font-size: small; }\n"
    u"  div.note { background-color: #EEEEEE; max-width: 50em; padding: 0 1em; border: 3px #36648B solid; box-shadow: "
    u".1em .2em .5em #aaaaaa; }\n"
    u"  span.dpt_title, span.dmd_desc { color: navy; font-weight: bold; }\n"
    u"  li { margin: .5em 0; }\n"
    u"\n"
    u"  th.status { min-width: 9em; text-align: center; }\n"
    u"  th.bytes { min-width: 4em; padding-right: .5em; text-align: right; }\n"
    u"  th.rtime { min-width: 4em; text-align: center; }\n"
    u"  td.bytes { padding-right: .5em; text-align: right; }\n"
    u"  td.rtime { text-align: center; font-size: 1em; }\n"
    u"  span.rtime { color: black; background-color: yellow; border: 1px solid #bfbf00; display: block; padding: .1em "
    u".2em; margin: .1em; font-weight: bold; }\n"
    u"  span.rtime_fast { color: white; background-color: darkgreen; border: 1px solid black; }\n"
    u"  span.rtime_slow { color: white; background-color: maroon; border: 1px solid black; }\n"
    u"  </style>\n";

}  // namespace

// ---- text helpers ----

namespace KyBatchReportHtml {

// Escapes into a local string first and then appends, so what out already holds is kept and is not
// escaped a second time. Returns out, so calls can be chained.
StrStore& appendEscaped(StrStore& out, const KyStuff::StringBase& text)
{
    StrStore escaped;
    KyStuff::replaceHTMLSpecialCharsEx(escaped, text, nullptr, 0);
    return out << escaped;
}

// Works in two layers: each character is percent-encoded for the URL, then the result is
// HTML-escaped for the attribute. The caller supplies the surrounding quotes. An empty name
// appends nothing.
StrStore& appendFileHref(StrStore& out, const KyStuff::StringBase& fileName)
{
    StrStore encoded;
    for (size_t i = 0; i < fileName.length; ++i) {
        unsigned int c = fileName.buffer[i];
        // A surrogate pair is joined into one code point before encoding, because its halves have
        // no UTF-8 form of their own. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600. The ++i consumes the low half; the bounds test keeps a high surrogate at the
        // very end from reading past the name.
        if (KyWide::isHighSurrogate(static_cast<char16_t>(c)) && i + 1 < fileName.length
            && KyWide::isLowSurrogate(fileName.buffer[i + 1]))
            c = 0x10000 + ((c - 0xD800) << 10) + (fileName.buffer[++i] - 0xDC00);
        // "%" starts an escape, "/" and "\\" a segment, ":" a scheme: none may stand for itself in a
        // relative file name.
        if (c == u'%' || c == u'/' || c == u'\\' || c == u':')
            encoded << KyWide::format(u"%%%02X", c).c_str();
        else if (c < 0x10000 && KyPath::escapedByte(static_cast<char16_t>(c)) >= 0)  // a byte of a name
            encoded << KyWide::format(u"%%%02X", KyPath::escapedByte(static_cast<char16_t>(c))).c_str();
        else
            KyURL::appendPercentEncoded(c, encoded, 0);
    }
    // Escaping comes last because the encoder may leave characters that are legal in a URL but
    // special in HTML.
    return appendEscaped(out, encoded);
}

// Appends the lines of one store to another by handing over the string pointers. Null entries are
// skipped, the order is kept, and the source ends up empty and ready to be filled again.
void moveLines(FileStore& to, FileStore& from)
{
    // A page's sections are most of the report: their lines change hands, not copies.
    for (size_t i = 0; i < from.lines.size(); ++i)
        if (StrStore* line = from.lines.at(i)) {
            to.lines.add(line);
            // The slot must be nulled before clear() below; otherwise both stores would hold the
            // same pointer and clear() would still see a line that now belongs to the target.
            from.lines.items[i] = nullptr;
        }
    from.lines.clear();
}

// Appends the lines from index first onwards, each followed by LineEnd, the last one included. A
// first at or past the end appends nothing, and null entries leave no blank line behind.
void appendLinesAsText(StrStore& text, const FileStore& from, size_t first)
{
    for (size_t i = first; i < from.lines.size(); ++i)
        if (const StrStore* line = from.lines.at(i)) text << *line << LineEnd;
}

// The counterpart of appendLinesAsText: it expects text that ends with LineEnd, and cuts that many
// characters off the end without checking what they are. Text shorter than one line end adds
// nothing, while text that is just one line end adds a single empty line.
void addLinesFromText(FileStore& to, const StrStore& text)
{
    const size_t end = KyWide::len(LineEnd);
    if (text.length < end) return;
    // One line holds them all: written with its line end, it gives the lines' bytes.
    StrStore lines;
    // For "a" and "b", each followed by a line end, the stored entry is "a", line end, "b". The
    // store therefore grows by one entry however many lines the text has, so its entry count is
    // not a line count.
    lines.setStringAndStringLength(text.c_str(), static_cast<long long>(text.length - end));
    to.addLine_Raw(lines);
}

// A target starting with "/" is converted as a file path, anything else is serialized as a URL. If
// the conversion fails, the target is used as typed, so the href still shows what was given.
// Either way the result is HTML-escaped once, at the end.
StrStore& appendTargetHref(StrStore& out, const KyStuff::StringBase& target)
{
    StrStore href;
    if (target.length && target.buffer[0] == u'/') {
        if (!KyURL::createUrlFromPath(href, target.c_str())) href = StrStore(target.c_str());
    } else if (!KyURL::serialize(href, target)) {
        href = StrStore(target.c_str());
    }
    return appendEscaped(out, href);
}

bool isLinkable(const KyStuff::StringBase& address)
{
    return KyURL::isLinkable(address.c_str());
}

}  // namespace KyBatchReportHtml

using KyBatchReportHtml::appendEscaped;
using KyBatchReportHtml::appendFileHref;

// ---- preparing a file ----

void BatchWizardJobClass::reports_Compile2_Prepare()
{
    // Makes repeated calls harmless: the head is put out and the file created once per page, until
    // pagePrepared is cleared again for the next one.
    if (pagePrepared) return;
    pagePrepared = true;
    ReportPageClass& page = reportPageBuilder;
    // Cleared first because the page object is reused, and only the By Message case below sets an
    // id.
    page.h1Id.setString(u"");
    const int64_t current = currentReportPage;
    switch (current) {
    case PageByMessage:
        page.titlePrefix.setString(u"[By Message Report] ");
        // The heading gets this id only when the report is split over several pages.
        if (optionFlags & BatchWizClass::FlagMultiplePages) page.h1Id.setString(u"bymsg_maintitle");
        break;
    case PageDupDescriptions: page.titlePrefix.setString(u"[Duplicate Meta Descriptions Report] "); break;
    case PageDupTitles: page.titlePrefix.setString(u"[Duplicate Page Titles Report] "); break;
    case PageImportantMessages: page.titlePrefix.setString(u"[Important Messages Report] "); break;
    case PageMasterLinks: page.titlePrefix.setString(u"[Master Link Report] "); break;
    case PageSummary: page.titlePrefix.setString(u"[Summary Page] "); break;
    case PageOneFile: page.titlePrefix.setString(u""); break;
    // Any other value is an ordinary page number and goes into the heading, so page 3 gives "[Page
    // 3] ".
    default:
        page.titlePrefix.setString(u"[Page ");
        page.titlePrefix << StrStore(static_cast<long long>(current)) << u"] ";
        break;
    }
    // Has to be settled before the head is compiled, which uses it to choose between a stylesheet
    // link and the built-in style sheet.
    useExternalCSS = (stateFlags.load() & StateExternalStyleSheet) != 0;
    StrStore title;
    if (listFileName.length) title << listFileName << u" - ";
    title << u"Batch Wizard Report by Quillmark";
    page.title.setString(u"");
    // The title is stored already escaped, since the head writes it out unchanged. The list name
    // comes from outside and may hold "&" or "<".
    appendEscaped(page.title, title);

    FileStore& out = *page.out;
    StrStore text;
    reports_Compile_GetReportHead_HTML(text);
    out.addLine_Raw(text);
    // Kept in the page object rather than in a local because the page foot repeats the same bar.
    // For a report that is not split into pages it stays empty, and both places then leave it out.
    reports_CompileNavBar_HTML(page.navBar, current);
    if (page.navBar.length) {
        out.addLine_Raw(StrStore(u""));
        out.addLine_Raw(page.navBar);
    }
    report_CompileGrandTotal_HTML(text, current);
    if (text.length) out.addLine_Raw(text);
    // Closes the header element that the compiled head left open, so the navigation bar and grand
    // total land inside it. This line has to follow both.
    out.addLine_Raw(StrStore(u"</header>\n\n<main>"));
    // Creates the file with what has been gathered so far; anything added to page.out later has to
    // follow this.
    reports_WriteOut(WriteCreate);
}

// Replaces out with everything from the doctype to the page heading. It relies on the title, title
// prefix, heading id and useExternalCSS already being set, and returns with the header element
// still open for the caller to close.
void BatchWizardJobClass::reports_Compile_GetReportHead_HTML(StrStore& out)
{
    const ReportPageClass& page = reportPageBuilder;
    out.setString(u"");
    out.reserve(4096);
    out << u"<!DOCTYPE html>\n\n<!-- Created by " << ProductName << u". Visit " << GlobalConfigClass::MakerWebSite
        << u" for more information. -->\n"
        << MakerComment
        << u"\n\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
        << page.title << u"</title>\n";
    if (useExternalCSS) {
        out << u"<link rel=\"stylesheet\" href=\"";
        // The sheet is linked by a relative file name, so it is looked up next to the report page.
        appendFileHref(out, cssFilename);
        out << u"\" type=\"text/css\">\n";
    } else {
        out << DefaultStyleSheet;
    }
    out << u"</head>\n<body>\n\n<header>\n<h1";
    if (page.h1Id.length) out << u" id=\"" << page.h1Id << u"\"";
    // The "top" anchor is the target of the "To the top" and Summary links. The title prefix is
    // written unescaped, so it must remain plain text free of markup characters.
    out << u" class=\"title\"><a id=\"top\">" << page.titlePrefix
        << u"Batch Wizard Report</a></h1>\n\n<div id=\"customareatop\"><!-- user customization area --></div>\n";
}

// ---- navigation ----

void BatchWizardJobClass::reports_CompileNavBar_HTML(StrStore& out, int64_t P)
{
    // Emptied before the test below, so a report that is not split into pages yields an empty bar
    // instead of an old one.
    out.setString(u"");
    if (!(optionFlags & BatchWizClass::FlagMultiplePages)) return;
    out.reserve(2048);
    // A page written early shows the count the run expects (its targets are there already).
    const int64_t N = navPageCount > 0 ? navPageCount : updateNumpages();
    // N counts the summary as page 0, so N == 1 means there are no numbered pages. This short
    // notice replaces the whole bar, and as it returns before the nav element is opened, nothing
    // is left unclosed.
    if (N == 1 || (navPageCount == 0 && numReportAssigned == 0)) {
        out.setString(u"<p class=\"navbar\">0 page report (summary page only)</p>");
        return;
    }
    StrStore name;
    // Overwrites the shared name buffer on every call. The label is written as raw markup, so
    // callers can pass entities such as "&laquo;"; only the file name is encoded.
    const auto link = [&](int64_t page, const char16_t* label, const char16_t* anchor) {
        out << u"<a href=\"";
        getReportPage_Work(name, page, 1, PageNameOnly);
        appendFileHref(out, name);
        out << anchor << u"\"><span class=\"navbarlink\">" << label << u"</span></a>";
    };
    const auto noLink = [&](const char16_t* label) { out << u"<span class=\"navbarnolink\">" << label << u"</span>"; };
    // The string is a temporary. The c_str() taken from it below is valid only until the end of
    // the calling statement, which is long enough for link and noLink, as they copy the label at
    // once.
    const auto number = [](int64_t n) { return StrStore(static_cast<long long>(n)); };
    // Numbered pages run from 1 to N - 1, because page 0 is the summary.
    const int64_t last = N - 1;

    out << u"<nav><p class=\"navbar\">" << number(N - 1) << u" page report: ";
    if (P > 0)
        link(P - 1, u"&laquo;&nbsp;Prev", u"");
    else
        noLink(u"&laquo;&nbsp;Prev");
    out << NavSeparator;
    if (P != 0) {
        link(0, u"Summary", u"#top");
        out << NavSeparator;
        // "First" is written exactly once: here without a link when page 1 is the current one,
        // otherwise as a link by the P != 1 test below, which page 0 also passes.
        if (P == 1) out << u"<span class=\"navbarnolink\">First</span>" << NavSeparator;
    } else {
        noLink(u"Summary");
        out << NavSeparator;
    }
    if (P != 1) {
        link(1, u"First", u"");
        out << NavSeparator;
    }
    // A negative setting counts as 0, which still leaves a window of one page number.
    const int64_t s = std::max<int64_t>(0, options().reportNavSpread);
    // The window shows 2s + 1 numbers where that many pages exist, and slides instead of shrinking
    // at either end. With last = 40 and s = 3, page 20 gives 17 to 23, page 2 gives 1 to 7, and
    // page 39 gives 34 to 40. With fewer pages, the outer max and min cut it to 1 to last.
    const int64_t lo = std::max<int64_t>(1, std::min(P - s, last - 2 * s));
    const int64_t hi = std::min(last, std::max(P + s, 2 * s + 1));
    // A halfway jump to the skipped pages on the left, offered only when the gap is wide enough: a
    // window starting at 17 gets a link to page 8.
    if (lo >= 6) {
        link(lo / 2, number(lo / 2).c_str(), u"");
        out << NavSeparator;
    }
    for (int64_t i = lo; i <= hi; ++i) {
        if (i == P)
            noLink(number(i).c_str());
        else
            link(i, number(i).c_str(), u"");
        out << NavSeparator;
    }
    // The same jump on the right. With N = 41 and hi = 23, the gap of 18 gives 23 + 9 = 32. A gap
    // of at least 6 keeps the result strictly between hi and last.
    if (N - hi > 5) {
        const int64_t m = hi + (N - hi) / 2;
        link(m, number(m).c_str(), u"");
        out << NavSeparator;
    }
    StrStore lastLabel(u"Last&nbsp;(");
    lastLabel << number(last) << u")";
    if (P == last)
        noLink(lastLabel.c_str());
    else
        link(last, lastLabel.c_str(), u"");
    out << NavSeparator;
    // "Next" becomes a link only if a following page exists and has a file name. The name fetched
    // here serves just for this test; link fetches it again.
    if (P != PageMasterLinks && P + 1 < N && getReportPage_Work(name, P + 1, 1, PageNameOnly).length)
        link(P + 1, u"Next&nbsp;&raquo;", u"");
    else
        noLink(u"Next&nbsp;&raquo;");
    out << u"</p></nav>";
}

// Adds the link line that closes a section. The bits of links choose anchors within the same page:
// 0x1 master links, 0x2 important messages, 0x4 by message. A value of 5 gives the first and the
// third, and 0 leaves only "To the top", plus the Summary link when the report has several pages.
void BatchWizardJobClass::report_AddFooter_HTML(FileStore& store, uint32_t links)
{
    StrStore line(u"\n<p class=\"reportfooter\">");
    if (optionFlags & BatchWizClass::FlagMultiplePages) {
        StrStore name;
        line << u"[ <a href=\"";
        appendFileHref(line, getReportPage_Work(name, PageSummary, 1, PageNameOnly));
        line << u"#top\">Summary</a> ] ";
    }
    if (links & 0x1) line << u"[ <a href=\"#masterlinkreport\">Master Link Report</a> ] ";
    if (links & 0x2) line << u"[ <a href=\"#importantmsgs\">Important Messages Report</a> ] ";
    if (links & 0x4) line << u"[ <a href=\"#bymessagereport\">By Message Report</a> ] ";
    line << u"[ <a href=\"#top\">To the top</a> ]</p>\n";
    store.addLine_Raw(line);
}

// ---- the page foot ----

void BatchWizardJobClass::reports_Compile_GetReportFoot_HTML()
{
    ReportPageClass& page = reportPageBuilder;
    FileStore& lines = page.lines;
    // page.lines serves as a scratch store here, so leftovers must go before the foot is built.
    lines.lines.clear();
    lines.addLine_Raw(StrStore(u"\n<footer>"));
    // Repeats the bar stored by reports_Compile2_Prepare, which therefore has to run before this
    // for the same page.
    if (page.navBar.length) lines.addLine_Raw(page.navBar);
    {
        // Held while the footer, date and time values are used, because they are reached through
        // pointers into the job's variables. The block ends before the scripts are fetched, so the
        // lock is not held for that.
        std::lock_guard lock(jobVarsMutex);
        const VarStore* report = reportArray();
        const VarStore* footer = report ? definedValue(report->getVarWithKey(u"footer")) : nullptr;
        const VarStore* footer2 = report ? definedValue(report->getVarWithKey(u"footer2")) : nullptr;
        // A footer that is not defined gets the default text, whereas one defined as empty means
        // no footer at all. Keep these two cases apart when changing the test.
        if (!footer) {
            StrStore& text = page.defaultFooter;
            text.setString(u"\n<!-- Begin default footer (can be changed in the Batch Wizard Options) -->\n"
                           u"<p class=\"footer\">Report created by <a target=\"_blank\" title=\"Open Quillmark home "
                           u"page in a new window.\" href=\"");
            text << GlobalConfigClass::MakerWebSite << u"\">" << ProductName << u"</a>.<br>\n";
            if (listFileNameHTML.length) text << u"  Target list: " << listFileNameHTML << u"<br>\n";
            text << u"  Created ";
            // Start date and time are job variables, so they are escaped, and each is left blank
            // if missing. The list name above is written as it is, from the HTML form kept for it.
            if (const StrStore* date = getJobVar(u"startdate")) appendEscaped(text, *date);
            text << u" at ";
            if (const StrStore* time = getJobVar(u"starttime")) appendEscaped(text, *time);
            text << u".</p>\n" << MakerComment << u"\n<!-- End default footer -->\n";
            lines.addLine_Raw(text);
        } else if (const StrStore* text = footer->getValueString2_Ptr(); text && text->length) {
            // A footer set by the user goes in unescaped, so it can contain its own markup.
            lines.addLine_Raw(*text);
        }
        // The second footer is independent of the first: it follows the default text, a custom
        // footer or none, set off by a blank line.
        if (const StrStore* text = footer2 ? footer2->getValueString2_Ptr() : nullptr; text && text->length) {
            lines.addLine_Raw(StrStore(u""));
            lines.addLine_Raw(*text);
        }
    }
    lines.addLine_Raw(StrStore(u"</footer>"));
    if (const StrStore& scripts = getHTMLReportScripts_HTML_Aux(); scripts.length) {
        lines.addLine_Raw(StrStore(u""));
        lines.addLine_Raw(scripts);
    }
    lines.addLine_Raw(StrStore(u"\n</body>\n</html>"));
    // Hands the finished lines to the page's output and leaves the scratch store empty.
    KyBatchReportHtml::moveLines(*page.out, lines);
}

// Builds the script tags on the first call and returns the cached text afterwards, so later
// changes to the options have no effect while the cache exists. The reference points into that
// cache.
const StrStore& BatchWizardJobClass::getHTMLReportScripts_HTML_Aux()
{
    if (reportScriptsHTML) return *reportScriptsHTML;
    // Created before anything is known about the list, so that an empty result is cached too: the
    // test above looks at the pointer, not at the text.
    reportScriptsHTML = std::make_unique<StrStore>();
    const BatchWizClass& o = options();
    const bool documentRun = (runFlags & RunDocuments) != 0;
    StrStore list;
    // Picks the source of the list: a document run uses the general default, a run with list
    // options uses those, and any other run uses the setting for runs without a list.
    if (documentRun) {
        std::unique_ptr<StrStore> defaults(o.getHTMLReportScripts_Default());
        list = *defaults;
    } else if (const batchwizclass2* listOptions = window.listOptions()) {
        list = listOptions->htmlreportscripts;
    } else {
        list = o.nolistreportscripts;
    }
    // The list may hold a marker meaning "use the default" instead of script names. A document run
    // has already taken the default, so there is nothing more to fall back on and the list becomes
    // empty; other runs replace the marker with the default here.
    if (KyWide::cmp(list.c_str(), BatchWizTargetClass::DefaultText) == 0) {
        if (documentRun) {
            list.setString(u"");
        } else {
            std::unique_ptr<StrStore> defaults(o.getHTMLReportScripts_Default());
            list = *defaults;
        }
    }
    StringArrayStore entries;
    // Entries are separated by semicolons, trimmed, and dropped when empty: "a.js ; ; b.js" gives
    // two script tags, in that order. A semicolon can therefore not be part of a script address.
    entries.setArrayFromString_Append(list.c_str(), u';',
                                      StringArrayStore::SplitDropEmpty | StringArrayStore::SplitTrim);
    for (size_t i = 0; i < entries.getCount(); ++i) {
        const StrStore* entry = entries.getStrStorePtr(static_cast<long long>(i));
        if (!entry || entry->length == 0) continue;
        *reportScriptsHTML << u"<script src=\"";
        // Escaped for the attribute only, not percent-encoded, so an entry may be a full address
        // as well as a file name.
        appendEscaped(*reportScriptsHTML, *entry);
        *reportScriptsHTML << u"\"></script>\n";
    }
    return *reportScriptsHTML;
}
