// BatchWizTargetClass: the table of the engine's messages in a target's report section.
#include "BatchWizTargetClass.h"

#include <cstdint>

#include "BatchReportHtml.h"
#include "BatchWizardJobClass.h"
#include "FileStore.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "UniCodeRangeClass.h"

namespace {

using KyBatchReportHtml::appendEscaped;

constexpr int32_t DefaultSourceSpread = 150;
constexpr int32_t MaxSourceSpread = 5000;
// A category text up to this long is joined to the type name by a no-break space.
constexpr size_t ShortCategoryLength = 6;

constexpr const char16_t* TableHead =
    u"  <table class=\"validatormsgs\">\n   <thead>\n    <tr><th scope=\"col\" class=\"locationcell\">Line:Char</th>"
    u"<th scope=\"col\" class=\"msgtypecell\">Type</th><th scope=\"col\" class=\"msgdesccell\">Message Description"
    u"</th></tr>\n   </thead>\n   <tbody>\n";
constexpr const char16_t* TableFoot = u"   </tbody>\n  </table>\n";
constexpr const char16_t* Ellipsis = u"...";

// What the table shows of one message; the engine's texts copied at once.
struct MessageFields {
    int64_t type = 0;
    int64_t category = 0;
    int64_t line = 0;
    int64_t column = 0;
    int64_t span = 0;
    int64_t repeats = 0;
    int32_t msgId = -1;
    StrStore text;
    StrStore extra;
    StrStore typeName;
    StrStore categoryText;
};

// Every field is read for every message, so that each message costs the same calls.
void readMessage(int64_t results, int64_t i, MessageFields& m)
{
    m.type = QXEGetInteger2EZ(results, QXEMessageType, i);
    m.category = QXEGetInteger2EZ(results, QXEMessageFlags, i);
    m.line = QXEGetInteger2EZ(results, QXEMessageLine, i);
    m.column = QXEGetInteger2EZ(results, QXEMessageCharacter, i);
    m.span = QXEGetInteger2EZ(results, QXEMessageSpan, i);
    m.repeats = QXEGetInteger2EZ(results, QXEMessageRepeats, i);
    m.msgId = static_cast<int32_t>(QXEGetInteger2EZ(results, QXEMessageId, i));
    m.text.setString(QXEGetString2W(results, QXEMessageText, i));
    m.extra.setString(QXEGetString2W(results, QXEMessageCategory, i));
    m.typeName.setString(QXEGetString6W(QXETypeNames, static_cast<int32_t>(m.type)));
    m.categoryText.setString(QXEGetString6W(QXECategoryNames, static_cast<int32_t>(m.category)));
}

// The run's by-message groups take each error and warning of the table (this table's thread is the
// only one that fills them). An engine without a by-message text of its own groups the message's
// text.
void feedByMessageData(BatchWizardJobClass& job, BatchWizTargetClass& target, int64_t results, int64_t message,
                       const MessageFields& fields)
{
    if (!job.byMsgData) return;
    const char16_t* text = QXEGetString2W(results, QXEMessageByText, message);
    if (!text || !*text) text = fields.text.c_str();
    job.byMsgData->addTarget(target, fields.msgId, static_cast<int32_t>(fields.type), text);
}

// The count characters at text, with prefix and suffix (which need no escaping), HTML-escaped as
// KyStuff::replaceHTMLSpecialCharsEx escapes with no flags: "&", "<", ">" and the double quote.
// Escaped in one pass as they are copied: a run's tables escape most of a document's source.
StrStore escapedPiece(const char16_t* prefix, const char16_t* text, size_t count, const char16_t* suffix)
{
    StrStore piece(0, count + 7);
    piece << prefix;
    size_t copied = 0;
    for (size_t i = 0; i < count; ++i) {
        const char16_t* escaped = nullptr;
        switch (text[i]) {
        case u'&': escaped = u"&amp;"; break;
        case u'<': escaped = u"&lt;"; break;
        case u'>': escaped = u"&gt;"; break;
        case u'"': escaped = u"&quot;"; break;
        default: continue;
        }
        if (i > copied) piece.append(text + copied, static_cast<long long>(i - copied));
        piece << escaped;
        copied = i + 1;
    }
    if (count > copied) piece.append(text + copied, static_cast<long long>(count - copied));
    piece << suffix;
    return piece;
}

// True when text holds no line break and no zero: the report's store takes it as one line as it is.
bool isOneLine(const StrStore& text)
{
    for (size_t i = 0; i < text.length; ++i) {
        const char16_t c = text.buffer[i];
        if (c <= u'\r' && (c == 0 || c == u'\n' || c == u'\r')) return false;
    }
    return true;
}

// Appends value in decimal digits (StrStore's own formatting goes through a format parser).
StrStore& appendNumber(StrStore& out, uint64_t value)
{
    char16_t digits[20];
    size_t at = sizeof digits / sizeof digits[0];
    do {
        digits[--at] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value);
    out.append(digits + at, static_cast<long long>(sizeof digits / sizeof digits[0] - at));
    return out;
}

bool wantsExcerpt(int64_t type, uint32_t optionFlags)
{
    switch (type) {
    case QXETypeError: return optionFlags & BatchWizClass::FlagSourceUnderErrors;
    case QXETypeWarning: return optionFlags & BatchWizClass::FlagSourceUnderWarnings;
    case QXETypeMessage: return optionFlags & BatchWizClass::FlagSourceUnderMessages;
    default: return false;  // comments never
    }
}

// The excerpt of source (length characters) around a message at column with span, at most spread
// characters on each side of the highlight, whatever the line's length.
void appendExcerpt(StrStore& row, const char16_t* source, size_t length, int64_t column, int64_t span, size_t spread)
{
    const size_t c = column > 0 ? static_cast<size_t>(column) : 0;
    if (c == 0 || c > length) {
        const bool cut = length > spread;
        StrStore text =
            escapedPiece(cut ? Ellipsis : u"", source + (cut ? length - spread : 0), cut ? spread : length, u"");
        KyUnicode::convertToValidUTF16(text, nullptr);
        row << u"<p class=\"docsource htmlsource\">" << text << u"<br>&nbsp;</p>";
        return;
    }
    const size_t start = c - 1;
    const size_t rest = length - start;
    const size_t wanted = span < 0 ? 1 : static_cast<size_t>(span);
    const size_t h = wanted <= rest ? wanted : rest;

    StrStore before(0, 0, 0);
    if (start > spread) {
        size_t from = start - spread;
        while (from < start - 1 && KyWide::isSpaceHTML5(source[from]))
            ++from;
        before = escapedPiece(Ellipsis, source + from, start - from, u"");
    } else {
        before = escapedPiece(u"", source, start, u"");
    }
    before.chopSpaces(KyStuff::StringBase::ChopStart);

    StrStore highlight = escapedPiece(u"", source + start, h, u"");

    const size_t afterStart = start + h;
    const size_t r = length - afterStart;
    StrStore after = r >= spread ? escapedPiece(u"", source + afterStart, spread, Ellipsis)
                                 : escapedPiece(u"", source + afterStart, r, u"");
    after.rtrim();

    for (StrStore* piece : {&before, &highlight, &after})
        KyUnicode::convertToValidUTF16(*piece, nullptr);
    row << u"<p class=\"docsource htmlsource\">" << before << u"<span class=\"docsourcehighlight htmlsourcehighlight\">"
        << highlight << u"</span>" << after << u"<br>&nbsp;</p>";
}

const char16_t* rowClass(int64_t type)
{
    switch (type) {
    case QXETypeError: return u" class=\"error\"";
    case QXETypeWarning: return u" class=\"warning\"";
    case QXETypeComment: return u" class=\"comment\"";
    case QXETypeMessage: return u" class=\"message\"";
    default: return u"";
    }
}

const char16_t* typeClass(int64_t type)
{
    switch (type) {
    case QXETypeError: return u" errormsgtype";
    case QXETypeWarning: return u" warningmsgtype";
    case QXETypeComment: return u" commentmsgtype";
    case QXETypeMessage: return u" messagemsgtype";
    default: return u"";
    }
}

}  // namespace

void BatchWizTargetClass::report_AddMessageTable(int64_t results, int64_t sourceHandle)
{
    if (!reportText || !job || !QXEIsBound()) return;
    const size_t spread = static_cast<size_t>(
        job->sourcespread >= 1 && job->sourcespread <= MaxSourceSpread ? job->sourcespread : DefaultSourceSpread);
    const uint32_t textFlags =
        (job->optionFlags2 & BatchWizClass::Flag2AppendMessageIds) ? BatchWizardJobClass::MessageTextAppendId : 0;
    const int64_t count = QXEGetIntegerEZ(results, QXEResultIntMessages);
    const StrStore note(QXEGetStringW(results, QXEResultTextNote));

    auto* line = new StrStore(TableHead);
    reportText->addLine_DeletesPointer(line, 0);
    MessageFields m;
    StrStore row(0, static_cast<size_t>(1024));
    StrStore text(0, 0, 0);
    for (int64_t i = 1; i <= count; ++i) {
        readMessage(results, i, m);
        if (m.type == QXETypeError || m.type == QXETypeWarning) feedByMessageData(*job, *this, results, i, m);

        row.reset();
        row << u"    <tr" << rowClass(m.type) << u"><td class=\"locationcell\">";
        if (m.line > 0) {
            appendNumber(row, static_cast<uint64_t>(m.line));
            if (m.column > 0) appendNumber(row << u':', static_cast<uint64_t>(m.column));
        } else {
            row << u"&nbsp;";
        }
        row << u"</td><td class=\"msgtypecell\"><span class=\"msgtype" << typeClass(m.type) << u"\">";
        if (m.categoryText.length) {
            appendEscaped(row, m.categoryText);
            row << (m.categoryText.length <= ShortCategoryLength ? u"&nbsp;" : u" ");
        }
        appendEscaped(row, m.typeName);
        if (m.repeats > 0) appendNumber(row << u"&nbsp;(x", static_cast<uint64_t>(m.repeats) + 1) << u")";
        row << u"</span>";
        if (m.extra.length) {
            row << u" (";
            appendEscaped(row, m.extra);
            row << u")";
        }
        row << u"</td><td class=\"msgdesccell\"><span class=\"msgdescription\">"
            << BatchWizardJobClass::getMessageText_HTML(text, m.text, m.msgId, textFlags) << u"</span>";
        if ((m.category & QXEMessageResultNote) && m.category > 0 && note.length) {
            row << u'\n';
            appendEscaped(row, note);
        }
        if (m.line > 0 && sourceHandle >= 0 && wantsExcerpt(m.type, job->optionFlags)) {
            if (const char16_t* source = QXEGetString2W(sourceHandle, QXEJobSourceLine, m.line - 1))
                appendExcerpt(row, source, KyWide::len(source), m.column, m.span, spread);
        }
        row << u"</td></tr>";
        if (isOneLine(row)) {
            reportText->addLine_Raw(row);
        } else {
            // A note, a message or the source brought a line break or a zero in: the row is split
            // (and cut) as the report's store splits any text.
            row << u'\n';
            line = new StrStore(row);
            reportText->addLine_DeletesPointer(line, 0);
        }
    }
    line = new StrStore(TableFoot);
    reportText->addLine_DeletesPointer(line, 0);
}
