// JSON in the engine's runs: JSON documents, and the JSON blocks inside a page.
#include "QxeJsonRun.h"

#include "QxeFiles.h"
#include "QxeJson.h"
#include "QxeText.h"

#include <algorithm>

namespace qxe {

namespace {

// How many errors the checks may still report, and what a message must be to be kept.
struct JsonFilter {
    const Settings& s;
    int32_t mode;
    // Counts down over all calls on one filter, so the blocks of a page share a single limit: with
    // a limit of 10, a first block with 7 errors leaves 3 for the rest.
    int64_t errorsLeft;
    std::u16string within = {};   // a page's messages name the element the JSON is in

    // On false, m may be half filled and must be thrown away. The override comes before the mode
    // and the limit, so a warning raised to an error passes errors-only mode and counts against
    // the limit.
    bool keep(const json::Finding& f, Message& m)
    {
        const size_t row = size_t(f.rule);
        const json::RuleRow& rule = json::ruleTable()[row];
        const int32_t id = QXEMessageIdJsonFirst + int32_t(row);
        if (auto it = s.idEnabled.find(id); it != s.idEnabled.end() && it->second == 0)
            return false;
        m.type = rule.error ? QXETypeError : QXETypeWarning;
        // An override outside the range from error to message is ignored, and the rule's own
        // severity stands.
        if (auto it = s.typeOverride.find(id); it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
            m.type = it->second;
        if ((mode == QXEModeErrorsOnly && m.type != QXETypeError) || (mode == QXEModeErrorsWarnings && m.type > QXETypeWarning))
            return false;
        if (m.type == QXETypeError && errorsLeft-- <= 0)
            return false;
        m.id = id;
        m.line = f.at.line;
        m.character = f.at.column;
        // An end column of 0 means the finding has no end. The span is set just for an end on the
        // same line: columns 5 to 9 give 4.
        if (f.end.column > 0) {
            m.endLine = f.end.line;
            m.endCharacter = f.end.column;
            if (f.end.line == f.at.line)
                m.span = f.end.column - f.at.column;
        }
        m.text = within + fromUtf8(f.text);
        m.category = u"JSON";
        m.rule = fromUtf8(rule.id);
        // The compared text is in lower case and includes the element prefix.
        if (!s.disabledTexts.empty() && s.disabledTexts.count(lowerAsciiCopy(m.text)))
            return false;
        return true;
    }

    void append(const std::vector<json::Finding>& found, std::vector<Message>& out)
    {
        for (const json::Finding& f : found) {
            Message m;
            if (keep(f, m))
                out.push_back(std::move(m));
        }
    }
};

int64_t errorLimit(const Settings& s)
{
    return std::max<int64_t>(0, s.integer(QXEConfigIntMaxErrors, DefaultMaxErrors));
}

json::Options options(const Settings& s, bool bytes, bool lines)
{
    json::Options o;
    o.bytes = bytes;
    o.lines = lines;
    // More than the error limit, as keep() may drop findings later: a limit of 50 allows 264, and
    // 0 still allows 64.
    o.maxFindings = size_t(std::clamp<int64_t>(errorLimit(s), 0, 1000000)) * 4 + 64;
    return o;
}

}  // namespace

bool isJsonJob(int32_t type)
{
    return type == QXEJobTypeJson || type == QXEJobTypeJsonVariant || type == QXEJobTypeJsonLines || type == QXEJobTypeNdjson;
}

void jsonDocumentMessages(const Settings& s, const JobData& job, int32_t type, const Source& src, std::vector<Message>& out)
{
    JsonFilter filter{s, int32_t(job.integer(QXEJobIntMode, QXEModeFull)), errorLimit(s)};
    // A JSON text is UTF-8 whatever it declares: its bytes are checked as they are.
    std::string bytes;
    // When the file cannot be read, the text already in src is checked instead, with the bytes
    // option off.
    const bool raw = src.fromFile && readFileBytes(src.path, bytes);
    const bool lines = type == QXEJobTypeJsonLines || type == QXEJobTypeNdjson;
    filter.append(json::checkJson(raw ? std::string_view(bytes) : std::string_view(src.utf8), {}, options(s, raw, lines)), out);
}

void pageJsonMessages(const Settings& s, int32_t mode, const Source& src, const std::vector<PageJsonBlock>& jsonBlocks, std::vector<Message>& out)
{
    if (jsonBlocks.empty())
        return;
    JsonFilter filter{s, mode, errorLimit(s), u"In element \"script\": "};
    // The blocks come in the order of the page.
    SourcePlaces places(src);
    for (const PageJsonBlock& block : jsonBlocks) {
        int64_t line = 0;
        int32_t character = 0;
        // A block whose offset has no place in the page is left out, without a message.
        if (!places.place(block.offset, line, character))
            continue;
        filter.append(json::checkJson(block.text, {line, character}, options(s, false, false)), out);
    }
}

}  // namespace qxe
