// The likely-mistake rules over a parsed tree (QxeJsLintRules.cpp's table), and the places of
// offsets that the checks share. Internal to engine/js.
#pragma once

#include "QxeJs.h"
#include "QxeJsAst.h"

#include <string>
#include <string_view>
#include <vector>

namespace qxe::js {

// Line and column (UTF-16 units, from 1) of offsets of one text, counted from where it begins.
class Places {
public:
    Places(std::u16string_view text, JsPlace start);
    JsPlace at(uint32_t offset) const;

private:
    std::vector<uint32_t> lineStarts;
    JsPlace start;
};

struct LintFinding {
    uint32_t at;
    uint32_t end;
    int rule;           // the row of the rule table
    std::string text;   // the template filled
};

// One row of the rule table: its id (the rule's name), its message's id in the engine, the
// template ({0} replaced by the finding's word).
struct LintRule {
    const char* id;
    int32_t messageId;
    const char* text;
    const char* group = "javascript";  // the message group's switch name
};

const LintRule& lintRule(int row);
int lintRuleRow(std::string_view id);
int lintRuleCount();

// The groups whose rules run.
constexpr unsigned LintJavaScript = 1, LintJsHint = 2, LintJsLint = 4;
unsigned lintGroupBit(const char* group);

// What a script may use besides its own declarations, and the groups whose rules run.
struct LintContext {
    Goal goal = Goal::Script;  // of a handler, names may come from its element, form and document
    uint32_t environments = 0;  // the globals known (QxeJsGlobals.h's bits)
    const JsPageNames* page = nullptr;
    unsigned run = LintJavaScript;
};

void runLint(const Tree& tree, std::u16string_view src, const LintContext& context, std::vector<LintFinding>& out);

}  // namespace qxe::js
