// A validation's messages for other programs (-format): every message with its rule, severity,
// group, category, place, end, id and text, as one JSON document per command line or as one line
// per message in the GNU error format. The text format is the engine's own report and is not made
// here.
//
// JSON (UTF-8, RFC 8259):
//   {"documents":[{"file":"a.html","errors":1,"warnings":0,"messages":[
//     {"rule":"html.attr.missing-required","severity":"error","group":null,"category":null,
//      "line":6,"column":1,"endLine":null,"endColumn":null,"id":10016,"message":"..."}]}]}
// Every key is always there; a text the engine leaves empty and a place it does not know (0) are
// null. "file" is the name as the command line gave it (bytes that are not UTF-8 as U+FFFD), null
// for a document that came without one (a FastCGI request's).
//
// GNU: "file:line.col-endline.endcol: severity: message [rule]"; "file:line.col: ..." without an
// end, "file:line: ..." without a column, "file: ..." without a place; " [rule]" only with a
// rule. Severity is "error", "warning" or "info" (comments and messages). The file name is written
// as its bytes, the rest as UTF-8; line breaks in a message become blanks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QMVCmdReport {

enum class Format { Text, Json, Gnu };

// The names -format takes, as the usage and the error for an unknown one list them.
inline constexpr const char16_t* FormatNames = u"\"text\", \"json\", \"gnu\"";
// The format of that name (case ignored); false when none has it.
bool formatNamed(const char16_t* name, Format& format);
// Why -format refuses name, naming the formats there are.
std::u16string unknownFormatText(std::u16string_view name);

struct Message {
    int64_t type = 0;
    int64_t line = 0, character = 0, endLine = 0, endCharacter = 0;
    int64_t id = 0;
    std::u16string rule, group, category, text;
};

struct Document {
    bool hasFile = true;
    std::u16string file;  // as given (hasFile)
    int64_t errors = 0, warnings = 0;
    std::vector<Message> messages;
};

// The messages of a validation's results handle; the engine must be bound.
Document collect(int64_t results);

std::string json(const std::vector<Document>& documents);
std::string gnu(const Document& document);
// The documents in format (JSON or GNU), and the CGI header of a web server's reply with them.
std::string formatted(Format format, const std::vector<Document>& documents);
std::string cgiHeader(Format format);

// The documents a command line validated in a format other than text, kept until the line ends:
// those whose results were to go to standard output, and those for each output file.
class Collector {
public:
    explicit Collector(Format format) : format_(format) {}
    Format format() const { return format_; }
    // An output that a validation is about to write to (an empty file: standard output): it is
    // written even when no document gets there, so that a reader of JSON finds an empty list.
    void expect(const std::u16string& file);
    void add(const std::u16string& file, Document document);
    // Writes what was collected, each output once: JSON as one document per output, GNU lines in
    // the order the documents came. An output that cannot be written is named in failures (one
    // sentence each); the rest are still written.
    void write(std::vector<std::u16string>& failures);
    bool empty() const { return outputs.empty(); }

private:
    struct Output {
        std::u16string file;
        std::vector<Document> documents;
    };
    Format format_;
    std::vector<Output> outputs;
};

// Installs a collector in a slot for the scope's lifetime and puts back what the slot held before.
class CollectorScope {
public:
    CollectorScope(Collector*& slot, Collector* collector) : slot(slot), previous(slot) { slot = collector; }
    ~CollectorScope() { slot = previous; }
    CollectorScope(const CollectorScope&) = delete;
    CollectorScope& operator=(const CollectorScope&) = delete;

private:
    Collector*& slot;
    Collector* previous;
};

}  // namespace QMVCmdReport
