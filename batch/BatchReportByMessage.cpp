// Batch Wizard: the by-message report, which lists each distinct error and warning of a run once,
// with the documents that got it; and the message groups that the targets' message tables fill.
#include "BatchWizardJobClass.h"

#include "BatchReportHtml.h"
#include "FileStore.h"
#include "KyWide.h"
#include "QXEBinding.h"

using KyBatchReportHtml::appendEscaped;

// ---- the groups ----

BatchWizardJobClass::ByMsgClass* BatchWizardJobClass::ByMsgDataClass::getMsg(int32_t msgId, int32_t type,
                                                                              const char16_t* text)
{
    // Finds the group of a message, or makes one. An id of 0 or more that matches settles it,
    // whatever the texts are; otherwise the type and the text together must match, even when the
    // ids differ. A message with a negative id and no text matches nothing, so it gets a new group
    // each time.
    for (size_t i = 0; i < groups.size(); ++i) {
        ByMsgClass* group = groups.at(i);
        if (!group) continue;
        if (msgId >= 0 && group->msgId == msgId) return group;
        if (text && group->type == type && KyWide::cmp(group->text.c_str(), text) == 0) return group;
    }
    auto* made = new ByMsgClass(job, msgId, type, text);
    groups.add(made);
    return made;
}

void BatchWizardJobClass::ByMsgDataClass::addTarget(BatchWizTargetClass& target, int32_t msgId, int32_t type,
                                                    const char16_t* text)
{
    // One message can come many times from one target; the group takes the target once, either in
    // its list or in its overflow count.
    ByMsgClass* group = getMsg(msgId, type, text);
    // A document's messages come together: the one counted or listed last is the likeliest.
    const size_t listed = group->targets.size();
    for (size_t i = listed; i > 0; --i)
        if (group->targets.at(i - 1) == &target) return;
    // Once the list is full, further targets are only counted. lastCountedTarget stands in for the
    // search: if a target that is not listed brings the same message three times in a row,
    // overflowCount rises by 1, not 3. This relies on a target's messages coming together, as a
    // target that returns after another one would be counted again.
    if (listed >= ByMsgTargetLimit || group->overflowCount != 0) {
        if (group->lastCountedTarget != &target) ++group->overflowCount;
        group->lastCountedTarget = &target;
        return;
    }
    group->targets.add(&target);
}

uint64_t BatchWizardJobClass::byMsgGroupCount() const
{
    if (!byMsgData) return 0;
    uint64_t n = 0;
    // The comparison adds 1 or 0, so groups of other types and empty slots stay out of the count.
    for (size_t i = 0; i < byMsgData->groups.size(); ++i)
        if (const ByMsgClass* group = byMsgData->groups.at(i))
            n += group->type == QXETypeError || group->type == QXETypeWarning;
    return n;
}

// ---- the report ----

void BatchWizardJobClass::reports_CompileByMsg()
{
    // Without any collected messages the report is still written, with both headings showing 0.
    if (!byMsgData) byMsgData = std::make_unique<ByMsgDataClass>(this);
    FileStore& out = *reportPageBuilder.out;
    const bool oneFile = currentReportPage == PageOneFile;
    if (oneFile)
        out.addLine_Raw(
            StrStore(u"\n<section>\n<h1 class=\"title\"><a id=\"bymessagereport\">By Message Report</a></h1>\n"));
    // The heading shows the number of groups, known only after the walk over them. The items are
    // therefore collected in lines, the heading goes to out first and the items are moved in
    // behind it.
    FileStore lines;
    CompileByMsgArgsClass args;
    args.lines = &lines;
    if (options().flags2 & BatchWizClass::Flag2AppendMessageIds) args.textFlags |= MessageTextAppendId;

    args.kind = 1;
    lines.addLine_Raw(StrStore(u"<ol class=\"bymsg_errors\">"));
    uint64_t n = reports_CompileByMsg_Aux(args);
    lines.addLine_Raw(StrStore(u"</ol>\n"));
    StrStore heading(u"\n<div class=\"note\"><p><strong>Note:</strong> The messages below are example messages and "
                     u"may contain details that don't apply to all of the listed targets.</p></div>\n"
                     u"\n<h2 class=\"bymsg_header\">Errors (");
    heading << static_cast<unsigned long long>(n) << u")</h2>\n\n";
    out.addLine_Raw(heading);
    KyBatchReportHtml::moveLines(out, lines);

    args.kind = 2;
    lines.addLine_Raw(StrStore(u"<ol class=\"bymsg_warnings\">"));
    n = reports_CompileByMsg_Aux(args);
    lines.addLine_Raw(StrStore(u"</ol>\n"));
    heading.setString(u"\n<h2 class=\"bymsg_header\">Warnings (");
    heading << static_cast<unsigned long long>(n) << u")</h2>\n\n";
    out.addLine_Raw(heading);
    // The footer and the closing section tag join the warnings in lines, so they land after the
    // heading and the list.
    report_AddFooter_HTML(lines, oneFile ? 0x4 : 0);
    if (oneFile) lines.addLine_Raw(StrStore(u"</section>\n"));
    KyBatchReportHtml::moveLines(out, lines);
}

uint64_t BatchWizardJobClass::reports_CompileByMsg_Aux(CompileByMsgArgsClass& args)
{
    const int32_t type = args.kind == 1 ? QXETypeError : QXETypeWarning;
    const char16_t* k = args.kind == 1 ? u"error" : u"warning";
    FileStore& lines = *args.lines;
    uint64_t written = 0;
    StrStore id, line(0, static_cast<size_t>(1024)), link(0, static_cast<size_t>(512)),
        name(0, static_cast<size_t>(512)), text, full;
    // b counts all groups from 1, not just those of this kind, so the element ids have gaps but
    // stay unique in the page: with an error, a warning and another error they end in error1,
    // warning2 and error3.
    for (size_t b = 1; b <= byMsgData->groups.size(); ++b) {
        const ByMsgClass* group = byMsgData->groups.at(b - 1);
        if (!group || group->type != type) continue;
        ++written;
        id.setString(u"bymsg_doclist_for");
        id << k << static_cast<unsigned long long>(b);
        // The number of listed targets, without those only counted in overflowCount.
        const auto m = static_cast<unsigned long long>(group->targets.size());
        line.setString(args.kind == 1 ? u" <li class=\"error\"><span>" : u" <li class=\"warning\"><span>");
        lines.addLine_Raw(line);
        line.setString(u"");
        line << getMessageText_HTML(text, group->text, group->msgId, args.textFlags) << u"</span>"
             << u" <a href=\"\" onclick=\"var e=document.getElementById('" << id
             << u"').style; e.display=(e.display!=='none')?'none':''; return false;\">(show/hide " << m
             << (m == 1 ? u" document" : u" documents") << u")</a>";
        lines.addLine_Raw(line);
        line.setString(u"  <ol id=\"");
        line << id << u"\" class=\"bymsg_doclist bymsg_doclist_for" << k << u"\">";
        lines.addLine_Raw(line);
        for (size_t i = 0; i < group->targets.size(); ++i) {
            const BatchWizTargetClass* target = group->targets.at(i);
            if (!target) continue;
            link.setString(u"");
            reports_TargetLink(link, *target);
            name.setString(u"");
            appendEscaped(name, target->getShownTarget(full));
            line.setString(u"   <li><a href=\"");
            line << link << u"\">" << name << u"</a></li>";
            lines.addLine_Raw(line);
        }
        // With 50 targets listed and 7 counted, this reads: first 50 of 57.
        if (group->overflowCount > 0) {
            line.setString(u"   <li>&#x26a0; Note: This list limited to the first ");
            line << m << u" of " << m + static_cast<unsigned long long>(group->overflowCount) << u" targets.</li>";
            lines.addLine_Raw(line);
        }
        lines.addLine_Raw(StrStore(u"  </ol>"));
        lines.addLine_Raw(StrStore(u" </li>\n"));
    }
    return written;
}
