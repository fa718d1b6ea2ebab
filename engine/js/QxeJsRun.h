// Scripts in the engine's runs: a script document (.js, .mjs, .cjs) and the scripts of a validated
// page (script elements, event handler attributes, javascript: URLs), made into the engine's
// messages.
//
// Syntax and early errors are errors whenever scripts are checked; the likely mistakes are
// warnings of the JavaScript Lint group (QXEConfigWordJavaScriptLint), made only when it is on.
// Messages carry no style or accessibility flag, the category "JavaScript", the rule id
// ("js.syntax", "js.early.<kind>", "js.<rule>", "js.jshint.<habit>", "js.jslint.<habit>"), the group of a
// lint message ("javascript", "jshint" or "jslint"; JSHint and JSLint are off by default), and the
// id QXEMessageIdScriptFirst plus the rule's row. The validation mode, the most errors reported,
// disabled ids and texts and type overrides count as for other messages.
#pragma once

#include "QxeJs.h"
#include "QxeJsPageScripts.h"
#include "QxeRecords.h"
#include "QxeSourceText.h"

#include <string>
#include <vector>

namespace qxe {

bool javaScriptLintOn(const Settings& s);
// The lint groups a check runs: JavaScript Lint, JSHint and JSLint, as the settings switch them.
void setLintGroups(const Settings& s, js::JsOptions& options);
// The messages of a script document: a module when named .mjs or when it imports or exports, a
// script when named .cjs.
void scriptDocumentMessages(const Settings& s, const JobData& job, const Source& src, std::vector<Message>& out);
// The messages of a page's scripts, at their places in the page.
void pageScriptMessages(const Settings& s, int32_t mode, const Source& src, const std::vector<PageScript>& scripts, std::vector<Message>& out);

}  // namespace qxe
