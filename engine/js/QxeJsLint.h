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

// The groups whose rules run, and whether the text is a handler's body (which may assign names
// that the page's other scripts declare).
constexpr unsigned LintJavaScript = 1, LintJsHint = 2, LintJsLint = 4, LintHandler = 8;
unsigned lintGroupBit(const char* group);

void runLint(const Tree& tree, std::u16string_view src, std::vector<LintFinding>& out, unsigned run = LintJavaScript,
             const std::vector<std::u16string>* pageNames = nullptr);
// The names a tree's program declares at its top level.
void programNames(const Tree& tree, std::vector<std::u16string>& out);

}  // namespace qxe::js
