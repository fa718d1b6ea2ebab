// A validation's messages as JSON or GNU error lines.
#include "QMVCmdReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "KyConsole.h"
#include "KyFile.h"
#include "KyPath.h"
#include "KyWide.h"
#include "QXEBinding.h"

namespace QMVCmdReport {

namespace {

// Looked up by formatNamed. QMVCmdReport.h repeats these names in FormatNames for the usage and
// error texts, so a new format has to be entered in both places.
const struct {
    const char16_t* name;
    Format format;
} Formats[] = {
    {u"text", Format::Text},
    {u"json", Format::Json},
    {u"gnu", Format::Gnu},
};

// Turns the engine's null for a missing text into an empty string, which jsonText later writes as
// null. The result is a copy, so it does not depend on the engine's buffer.
std::u16string textOf(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// UTF-16 as UTF-8; a lone surrogate (a name's byte that is not UTF-8 among them) becomes U+FFFD,
// so that the output is always UTF-8.
void appendUtf8(std::string& out, std::u16string_view text, bool asJsonString)
{
    // Escapes are never surrogates, so the runs between them keep their pairs whole.
    size_t run = 0;
    // Copies unescaped stretches whole: run marks where the pending stretch starts. For a"b the
    // quote at index 1 first flushes "a", then adds the escape and sets run to 2, and the tail
    // after the loop adds "b". Without asJsonString the loop does not run at all, so the tail is
    // the entire text.
    for (size_t i = 0; asJsonString && i < text.size(); ++i) {
        const char16_t c = text[i];
        char code[8];
        const char* escaped = nullptr;
        switch (c) {
        case u'"': escaped = "\\\""; break;
        case u'\\': escaped = "\\\\"; break;
        case u'\n': escaped = "\\n"; break;
        case u'\r': escaped = "\\r"; break;
        case u'\t': escaped = "\\t"; break;
        case u'\b': escaped = "\\b"; break;
        case u'\f': escaped = "\\f"; break;
        default:
            // Control characters must be escaped; the line separators are too, for readers that
            // embed the document in JavaScript.
            if (c < 0x20 || c == 0x2028 || c == 0x2029) {
                // The escape takes six characters and the terminator, since a char16_t never needs
                // more than four hex digits, so it fits in code. The buffer belongs to this pass
                // of the loop, and escaped is used up before the pass ends.
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                escaped = code;
            }
        }
        if (!escaped)
            continue;
        out += KyWide::toUtf8(text.substr(run, i - run));
        out += escaped;
        run = i + 1;
    }
    out += KyWide::toUtf8(text.substr(run));
}

// Writes a quoted string, or null for an empty text. Callers that must have a string even when it
// is empty add the quotes themselves and call appendUtf8.
void jsonText(std::string& out, std::u16string_view text)
{
    if (text.empty()) {
        out += "null";
        return;
    }
    out.push_back('"');
    appendUtf8(out, text, true);
    out.push_back('"');
}

// Meant for places, which count from 1: 0 or less means unknown and becomes null. Values for which
// 0 is a real answer, such as the error count, go through std::to_string instead.
void jsonNumber(std::string& out, int64_t n)
{
    out += n > 0 ? std::to_string(n) : std::string("null");
}

// An unknown type gives an empty string, which jsonText turns into null, so the severity key still
// holds valid JSON.
const char* jsonSeverity(int64_t type)
{
    switch (type) {
    case QXETypeError: return "error";
    case QXETypeWarning: return "warning";
    case QXETypeComment: return "comment";
    case QXETypeMessage: return "message";
    default: return "";
    }
}

void jsonMessage(std::string& out, const Message& m)
{
    out += "{\"rule\":";
    jsonText(out, m.rule);
    out += ",\"severity\":";
    jsonText(out, KyWide::fromUtf8(jsonSeverity(m.type)));
    out += ",\"group\":";
    jsonText(out, m.group);
    out += ",\"category\":";
    jsonText(out, m.category);
    out += ",\"line\":";
    jsonNumber(out, m.line);
    out += ",\"column\":";
    jsonNumber(out, m.character);
    out += ",\"endLine\":";
    jsonNumber(out, m.endLine);
    out += ",\"endColumn\":";
    jsonNumber(out, m.endCharacter);
    out += ",\"id\":";
    out += std::to_string(m.id);
    out += ",\"message\":";
    // Quoted here and not through jsonText, so a message without text is "" and not null.
    out.push_back('"');
    appendUtf8(out, m.text, true);
    out += "\"}";
}

// A message's text on one line.
std::u16string oneLine(std::u16string text)
{
    // Replaces each character one for one, so a CR LF pair becomes two blanks. Without this a
    // message with line breaks would spread over several lines and a reader would take the later
    // ones for separate entries.
    for (char16_t& c : text) {
        if (c == u'\n' || c == u'\r') c = u' ';
    }
    return text;
}

}  // namespace

// Leaves format untouched when the name is null or unknown, so a caller's default survives a
// failed lookup.
bool formatNamed(const char16_t* name, Format& format)
{
    for (const auto& f : Formats) {
        if (name && KyWide::icmp(name, f.name) == 0) {
            format = f.format;
            return true;
        }
    }
    return false;
}

std::u16string unknownFormatText(std::u16string_view name)
{
    return u"Unknown output format \"" + std::u16string(name) + u"\" for -format: give " + FormatNames + u".";
}

// Copies everything out of the results handle, so the Document stays usable after the handle is
// gone. This is what lets a Collector hold documents until the command line ends.
Document collect(int64_t results)
{
    Document d;
    d.errors = QXEGetIntegerEZ(results, QXEResultIntErrors);
    d.warnings = QXEGetIntegerEZ(results, QXEResultIntWarnings);
    const int64_t count = QXEGetIntegerEZ(results, QXEResultIntMessages);
    // The engine numbers messages from 1 to count inclusive; a count of 0 leaves the list empty.
    for (int64_t i = 1; i <= count; ++i) {
        Message m;
        m.type = QXEGetInteger2EZ(results, QXEMessageType, i);
        m.line = QXEGetInteger2EZ(results, QXEMessageLine, i);
        m.character = QXEGetInteger2EZ(results, QXEMessageCharacter, i);
        m.endLine = QXEGetInteger2EZ(results, QXEMessageEndLine, i);
        m.endCharacter = QXEGetInteger2EZ(results, QXEMessageEndCharacter, i);
        m.id = QXEGetInteger2EZ(results, QXEMessageId, i);
        m.rule = textOf(QXEGetString2W(results, QXEMessageRule, i));
        m.group = textOf(QXEGetString2W(results, QXEMessageGroup, i));
        m.category = textOf(QXEGetString2W(results, QXEMessageCategory, i));
        m.text = textOf(QXEGetString2W(results, QXEMessageText, i));
        d.messages.push_back(std::move(m));
    }
    return d;
}

std::string json(const std::vector<Document>& documents)
{
    std::string out = "{\"documents\":[";
    for (size_t i = 0; i < documents.size(); ++i) {
        const Document& d = documents[i];
        // The separator goes before each entry except the first, so there is no trailing comma,
        // which JSON forbids. With no documents the result is an empty list that still parses.
        out += i ? ",\n{\"file\":" : "\n{\"file\":";
        if (d.hasFile) {
            out.push_back('"');
            appendUtf8(out, d.file, true);
            out.push_back('"');
        } else {
            out += "null";
        }
        out += ",\"errors\":" + std::to_string(d.errors) + ",\"warnings\":" + std::to_string(d.warnings)
               + ",\"messages\":[";
        for (size_t j = 0; j < d.messages.size(); ++j) {
            out += j ? ",\n " : "\n ";
            jsonMessage(out, d.messages[j]);
        }
        out += "]}";
    }
    out += "]}\n";
    return out;
}

std::string gnu(const Document& document)
{
    // toBytes gives back the name's own bytes, so the reader can open the file even when its name
    // is not valid UTF-8; "-" stands for a document without a name.
    const std::string file = document.hasFile ? KyPath::toBytes(document.file) : std::string("-");
    std::string out;
    for (const Message& m : document.messages) {
        out += file;
        if (m.line > 0) {
            out += ":" + std::to_string(m.line);
            if (m.character > 0) out += "." + std::to_string(m.character);
            if (m.endLine > 0) {
                out += "-" + std::to_string(m.endLine);
                if (m.endCharacter > 0) out += "." + std::to_string(m.endCharacter);
            }
        }
        out += ": ";
        out += m.type == QXETypeError ? "error" : m.type == QXETypeWarning ? "warning" : "info";
        out += ": ";
        appendUtf8(out, oneLine(m.text), false);
        if (!m.rule.empty()) {
            out += " [";
            appendUtf8(out, m.rule, false);
            out += "]";
        }
        out.push_back('\n');
    }
    return out;
}

std::string formatted(Format format, const std::vector<Document>& documents)
{
    // JSON needs one enclosing object for all documents, while GNU lines can simply be strung
    // together. Every format other than Json ends up as GNU lines here.
    if (format == Format::Json) return json(documents);
    std::string out;
    for (const Document& d : documents)
        out += gnu(d);
    return out;
}

std::string cgiHeader(Format format)
{
    return format == Format::Json ? "Content-Type: application/json\r\n\r\n"
                                  : "Content-Type: text/plain; charset=utf-8\r\n\r\n";
}

// Keeps one entry per file name, compared exactly, so different spellings of one path count as
// separate outputs.
void Collector::expect(const std::u16string& file)
{
    for (const Output& output : outputs) {
        if (output.file == file) return;
    }
    outputs.push_back({file, {}});
}

void Collector::add(const std::u16string& file, Document document)
{
    // Makes sure an entry exists, and because expect never adds a name twice, the loop below finds
    // exactly one match and moves the document once.
    expect(file);
    for (Output& output : outputs) {
        if (output.file == file) output.documents.push_back(std::move(document));
    }
}

void Collector::write(std::vector<std::u16string>& failures)
{
    for (const Output& output : outputs) {
        const std::string bytes = formatted(format_, output.documents);
        if (output.file.empty()) {
            KyConsole::writeStandardOutput(bytes);
            continue;
        }
        KyFile::SaveFile file;
        bool ok = file.open(output.file.c_str(), false);
        // Each step runs only if the one before succeeded, so after a failure nothing later is
        // tried that could replace its errno, and a partly written file is not committed.
        ok = ok && KyFile::write(file.file(), bytes.data(), bytes.size());
        ok = ok && file.commit();
        if (!ok) {
            // Saved before the message is built, because the string work may allocate and change
            // errno.
            const int failure = errno;
            failures.push_back(u"Cannot write the results file \"" + output.file + u"\": "
                               + KyConsole::errorText(static_cast<unsigned long>(failure)) + u".");
        }
    }
    // Empties the collector even after failures, so a second call does not write the same results
    // again.
    outputs.clear();
}

}  // namespace QMVCmdReport
