// JSON texts (RFC 8259) read and judged: syntax faults at their exact line and column, and what
// the standard leaves to readers decided and said (duplicate names, numbers a double cannot hold,
// lone surrogates, nesting depth, the encoding).
//
// The reader uses no recursion (open arrays and objects are an explicit stack), takes time and
// memory linear in the text and stops a text at its first syntax fault; in lines mode (JSON Lines,
// NDJSON) each line is a text of its own, so each line's first fault is found. Columns count
// UTF-16 units from 1, as the engine's messages do. Any thread may call it; nothing is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qxe::json {

// The rules, in the order of their rows in the rule table (a rule's message id is
// QXEMessageIdJsonFirst plus its row).
enum class Rule : uint8_t {
    Syntax,
    Depth,
    Encoding,
    Bom,
    DuplicateKey,
    Precision,
    NumberRange,
    LoneSurrogate,
};

struct RuleRow {
    Rule rule;
    const char* id;        // the stable rule id ("json.syntax")
    bool error;            // else a warning
    const char* pattern;   // the message, {0} {1} {2} filled in by the finding
};
std::span<const RuleRow> ruleTable();
const RuleRow& ruleRow(Rule rule);

// Where a text begins: a JSON block in a page starts at its element's place, a file at 1, 1.
struct Place {
    int64_t line = 1;
    int32_t column = 1;
};

struct Finding {
    Rule rule;
    Place at;
    Place end;           // the column after what it points at; 0 when not known
    std::string text;    // UTF-8, made from the rule's pattern
};

// The nesting a text may reach: deeper is refused, so that readers with a smaller stack are
// not handed what they cannot read.
constexpr size_t DepthLimit = 10000;

struct Options {
    bool lines = false;          // one value a line (blank lines are skipped)
    bool bytes = true;           // the file's own bytes: a byte order mark and UTF-16 are judged
    size_t maxFindings = 1000;   // the findings past this are dropped
    size_t depthLimit = DepthLimit;
};

std::vector<Finding> checkJson(std::string_view text, Place start = {}, const Options& options = {});

// True when the text is one JSON value with nothing but white space around it (warnings aside).
bool isJson(std::string_view text);

}  // namespace qxe::json
