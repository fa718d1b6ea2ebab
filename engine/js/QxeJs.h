// Scripts checked: a script, a module or an event handler's body, parsed by the ECMAScript 2025
// grammar (automatic semicolons, templates, classes with private names, async functions and
// generators, destructuring, optional chaining, import() and import.meta, regular expressions by
// their pattern grammar) and judged by the standard's early errors; then, when `lint` is set, by the
// likely-mistake rules (QxeJsLintRules.cpp's table).
//
// Messages come in the order found, each with the line and character (UTF-16 units, from 1) where
// its fault begins, counted from `start` (where the text begins in its page). A syntax error ends
// the parse: it is the last message. Errors are what the standard refuses; lint messages are
// warnings. At most `limit` messages. Work and memory are linear in the text; nesting deeper than
// MaxNesting is refused with one message, so nothing in a script can exhaust the stack.
// Any thread; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qxe::js {

enum class Goal : uint8_t {
    Script,
    Module,
    Handler,  // an event handler attribute: a function body
    Auto      // a module when the text has a top-level import or export, else a script
};

struct JsMessage {
    bool error = true;
    int64_t line = 1;
    int32_t column = 1;
    int64_t endLine = 0;
    int32_t endColumn = 0;
    std::string rule;  // "js.syntax", "js.early.<kind>", "js.<lint rule>", "js.jshint.<habit>" ...
    std::string text;  // UTF-8
    bool lint = false;  // of a lint group: `group` names it
    std::string group;  // "javascript", "jshint" or "jslint"; empty for errors
};

struct JsPlace {
    int64_t line = 1;
    int32_t column = 1;
};

// The names the scripts of one page share: what the page's earlier classic scripts declare at
// their top level (a later script may use them), and what the page's other scripts use (a name
// they use is no unused declaration).
struct JsPageNames {
    std::unordered_set<std::u16string> declared;
    std::unordered_set<std::u16string> usedElsewhere;
    // A script of the page that could not be read (another site's, or missing) may declare or use
    // any name: after one, no name is said to be undefined; with one, no top-level name unused.
    bool unknownDeclared = false;
    bool unknownUses = false;
};

struct JsOptions {
    Goal goal = Goal::Auto;
    JsPlace start;
    bool lint = true;     // the JavaScript Lint group's rules
    bool jshint = false;  // the JSHint group's habits
    bool jslint = false;  // the JSLint group's habits
    size_t limit = 100000;
    bool commonJs = false;              // a CommonJS module: node's globals (require, module, __dirname ...), not a page's
    const JsPageNames* page = nullptr;  // a page's script: the names of its other scripts
};

constexpr int MaxNesting = 1000;

std::vector<JsMessage> checkScript(std::string_view utf8, const JsOptions& options);

// The names a script declares at its top level (nothing for a module or a handler, whose names
// stay their own) and the names it uses that it does not declare; nothing when it does not parse.
void scriptNames(std::string_view utf8, Goal goal, std::vector<std::u16string>& declared, std::vector<std::u16string>& used);

// The group of a script message's id: "javascript", "jshint" or "jslint"; empty for the errors and
// for ids that are no script message's.
std::string_view scriptMessageGroup(int32_t messageId);

}  // namespace qxe::js
