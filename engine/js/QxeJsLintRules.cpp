// The rules of scripts as a table: the syntax and early errors first, then the likely mistakes
// (the JavaScript Lint group), each with its id, its message's id, its template and its check.
// A message names its rule so that users can look it up.
#include "QxeJsLint.h"

#include "QxeJsLintChecks.h"
#include "QxeJsLintHabits.h"
#include "QxeJsScopeChecks.h"
#include "qxeapi.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>
#include <vector>

namespace qxe::js {

namespace {

// Holds the script rules in one table and runs the chosen ones over a parsed script. A row's index
// is the rule's number: findings carry it, lintRule turns it back into the rule, and lintRuleRow
// finds it from an id. runLint picks the checks whose group bit is set in the context, prepares
// the scopes and the comments they read, and lets lintRun add findings to the caller's list. It
// then takes out what comments silence, and last the doubles that several groups give for one
// fault, a step that relies on the table's order.
struct RuleRow {
    LintRule rule;
    LintCheck check;  // null: found by the parser
};

// Takes the message's offset by hand, not from the row's place, so a row can move in the table
// without changing its message id.
#define QXE_JS_ROW(n) QXEMessageIdScriptFirst + (n)
// Offsets and indexes part after the first group: no-constant-binary-expression has index 36 and
// offset 36, but jshint.eqeqeq has index 37 and offset 40. Use lintRuleRow or the message id to
// find a row, never one number for the other. The groups must stay in this order, because
// dropSameFaults lets the lower index win.
const RuleRow Rows[] = {
    {{"syntax", QXE_JS_ROW(0), "{0}"}, nullptr},
    {{"early", QXE_JS_ROW(1), "{0}"}, nullptr},
    {{"encoding", QXE_JS_ROW(2), "{0}"}, nullptr},
    {{"no-dupe-keys", QXE_JS_ROW(3), "The key \"{0}\" is given twice in this object (no-dupe-keys)."}, checkNoDupeKeys},
    {{"no-duplicate-case", QXE_JS_ROW(4), "The case \"{0}\" is given twice in this switch (no-duplicate-case)."}, checkNoDuplicateCase},
    {{"no-dupe-args", QXE_JS_ROW(5), "The parameter \"{0}\" is given twice (no-dupe-args)."}, checkNoDupeArgs},
    {{"no-dupe-class-members", QXE_JS_ROW(6), "The class member \"{0}\" is given twice: the last one wins (no-dupe-class-members)."}, checkNoDupeClassMembers},
    {{"no-empty", QXE_JS_ROW(7), "An empty {0} statement: remove it or say in a comment why it is empty (no-empty)."}, checkNoEmpty},
    {{"no-empty-pattern", QXE_JS_ROW(8), "An empty {0} pattern binds nothing (no-empty-pattern)."}, checkNoEmptyPattern},
    {{"no-sparse-arrays", QXE_JS_ROW(9), "An array literal with holes (\",,\"): write undefined where a value is meant (no-sparse-arrays)."}, checkNoSparseArrays},
    {{"no-compare-neg-zero", QXE_JS_ROW(10), "A comparison with -0 is true for 0 as well: use Object.is(x, -0) (no-compare-neg-zero)."}, checkNoCompareNegZero},
    {{"use-isnan", QXE_JS_ROW(11), "NaN in {0} is never equal to anything: use Number.isNaN() (use-isnan)."}, checkUseIsNaN},
    {{"valid-typeof", QXE_JS_ROW(12), "{0} is no result of typeof: it is never equal (valid-typeof)."}, checkValidTypeof},
    {{"no-unsafe-negation", QXE_JS_ROW(13), "\"!\" applies to the left operand of \"{0}\", not to the whole test: put the test in parentheses (no-unsafe-negation)."}, checkNoUnsafeNegation},
    {{"no-unsafe-finally", QXE_JS_ROW(14), "\"{0}\" in a finally block overrides the try block's own outcome (no-unsafe-finally)."}, checkNoUnsafeFinally},
    {{"no-cond-assign", QXE_JS_ROW(15), "An assignment stands where a test is expected: was \"==\" or \"===\" meant? (no-cond-assign)"}, checkNoCondAssign},
    {{"no-constant-condition", QXE_JS_ROW(16), "The condition is always the same (no-constant-condition)."}, checkNoConstantCondition},
    {{"no-self-assign", QXE_JS_ROW(17), "\"{0}\" is assigned to itself (no-self-assign)."}, checkNoSelfAssign},
    {{"for-direction", QXE_JS_ROW(18), "The loop's update moves its counter away from the end its test wants: it never stops or never runs (for-direction)."}, checkForDirection},
    {{"no-unreachable", QXE_JS_ROW(19), "This code is never reached: a return, throw, break or continue stands before it (no-unreachable)."}, checkNoUnreachable},
    {{"no-fallthrough", QXE_JS_ROW(20), "The case before this {0} falls through to it: end it with break, or say \"falls through\" in a comment (no-fallthrough)."}, checkNoFallthrough},
    {{"no-loss-of-precision", QXE_JS_ROW(21), "The number {0} cannot be held exactly: it becomes another value (no-loss-of-precision)."}, checkNoLossOfPrecision},
    {{"getter-return", QXE_JS_ROW(22), "The getter \"{0}\" does not return a value on every path (getter-return)."}, checkGetterReturn},
    {{"no-setter-return", QXE_JS_ROW(23), "A setter's return value is thrown away (no-setter-return)."}, checkNoSetterReturn},
    {{"no-async-promise-executor", QXE_JS_ROW(24), "A Promise's executor should not be async: its errors are lost and the promise never settles (no-async-promise-executor)."}, checkNoAsyncPromiseExecutor},
    {{"no-invalid-regexp", QXE_JS_ROW(25), "Invalid regular expression for RegExp(): {0} (no-invalid-regexp)."}, checkNoInvalidRegexp},
    {{"no-obj-calls", QXE_JS_ROW(26), "\"{0}\" is not a function: it cannot be called (no-obj-calls)."}, checkNoObjCalls},
    {{"no-undef", QXE_JS_ROW(27), "\"{0}\" is not defined: no declaration, global or /* global */ comment gives it (no-undef)."}, checkNoUndef},
    {{"no-unused-vars", QXE_JS_ROW(28), "\"{0}\" is declared or given a value but never used (no-unused-vars)."}, checkNoUnusedVars},
    {{"no-const-assign", QXE_JS_ROW(29), "\"{0}\" is a constant: it cannot be assigned (no-const-assign)."}, checkNoConstAssign},
    {{"no-func-assign", QXE_JS_ROW(30), "\"{0}\" is a function declaration: assigning to it loses the function (no-func-assign)."}, checkNoFuncAssign},
    {{"no-class-assign", QXE_JS_ROW(31), "\"{0}\" is a class declaration: assigning to it loses the class (no-class-assign)."}, checkNoClassAssign},
    {{"no-import-assign", QXE_JS_ROW(32), "\"{0}\" is an import: it cannot be assigned or changed (no-import-assign)."}, checkNoImportAssign},
    {{"constructor-super", QXE_JS_ROW(33), "{0} (constructor-super)."}, checkConstructorSuper},
    {{"no-this-before-super", QXE_JS_ROW(34), "\"{0}\" is used before \"super()\" is called (no-this-before-super)."}, checkNoThisBeforeSuper},
    {{"no-dupe-else-if", QXE_JS_ROW(35), "This else-if can never run: an earlier test of the chain already covers it (no-dupe-else-if)."}, checkNoDupeElseIf},
    {{"no-constant-binary-expression", QXE_JS_ROW(36), "The outcome is always the same: {0} (no-constant-binary-expression)."}, checkNoConstantBinaryExpression},
    // The JSHint group: its default warnings and the options most projects set (eqeqeq, undef,
    // unused, shadow: outer).
    {{"jshint.eqeqeq", QXE_JS_ROW(40), "Expected \"===\" or \"!==\" and instead saw {0}: it converts its operands' types first (jshint.eqeqeq).", "jshint"}, checkLooseEquality},
    {{"jshint.undef", QXE_JS_ROW(41), "\"{0}\" is assigned but declared nowhere in the script: it becomes an implicit global (jshint.undef).", "jshint"}, checkImplicitGlobal},
    {{"jshint.with", QXE_JS_ROW(42), "Don't use \"with\": which names it binds depends on the object at run time (jshint.with).", "jshint"}, checkWith},
    {{"jshint.evil", QXE_JS_ROW(43), "\"{0}\" runs a string as code: it can be harmful (jshint.evil).", "jshint"}, checkEval},
    {{"jshint.unused", QXE_JS_ROW(44), "The parameter \"{0}\" is defined but never used (jshint.unused).", "jshint"}, checkUnusedParameter},
    {{"jshint.shadow", QXE_JS_ROW(45), "\"{0}\" is already declared in an outer scope: this one hides it (jshint.shadow).", "jshint"}, checkShadow},
    {{"jshint.asi", QXE_JS_ROW(46), "Missing semicolon: the statement ends only by automatic semicolon insertion (jshint.asi).", "jshint"}, checkMissingSemicolon},
    {{"jshint.nonew", QXE_JS_ROW(47), "Do not use \"new\" for side effects: the object made is thrown away (jshint.nonew).", "jshint"}, checkNewForSideEffects},
    // The JSLint group: the same habits as that tool words them, and the ones only it holds by
    // default (filtered for-in, no var, no ++ or --).
    {{"jslint.eqeq", QXE_JS_ROW(48), "Expected \"===\" or \"!==\" and instead saw {0} (jslint.eqeq).", "jslint"}, checkLooseEquality},
    {{"jslint.undeclared", QXE_JS_ROW(49), "Undeclared \"{0}\": an assignment to it makes an implicit global (jslint.undeclared).", "jslint"}, checkImplicitGlobal},
    {{"jslint.with", QXE_JS_ROW(50), "Unexpected \"with\" (jslint.with).", "jslint"}, checkWith},
    {{"jslint.eval", QXE_JS_ROW(51), "\"{0}\" is evil: it runs a string as code (jslint.eval).", "jslint"}, checkEval},
    {{"jslint.unused", QXE_JS_ROW(52), "Unused parameter \"{0}\" (jslint.unused).", "jslint"}, checkUnusedParameter},
    {{"jslint.shadow", QXE_JS_ROW(53), "Redefinition of \"{0}\" from an outer scope (jslint.shadow).", "jslint"}, checkShadow},
    {{"jslint.semicolon", QXE_JS_ROW(54), "Expected \";\" here: the statement relies on automatic semicolon insertion (jslint.semicolon).", "jslint"}, checkMissingSemicolon},
    {{"jslint.new", QXE_JS_ROW(55), "Unexpected \"new\": the object made is thrown away (jslint.new).", "jslint"}, checkNewForSideEffects},
    {{"jslint.forin", QXE_JS_ROW(56), "The body of a for-in loop should begin with an \"if\" that filters the keys: the loop also visits inherited ones (jslint.forin).", "jslint"}, checkUnfilteredForIn},
    {{"jslint.var", QXE_JS_ROW(57), "Unexpected \"var\": use \"let\" or \"const\" (jslint.var).", "jslint"}, checkVar},
    {{"jslint.plusplus", QXE_JS_ROW(58), "Unexpected \"{0}\": write \"+= 1\" or \"-= 1\" (jslint.plusplus).", "jslint"}, checkIncrement},
};
#undef QXE_JS_ROW

// Rules of the three groups that name one fault: where more than one finds it at one place, the
// message said is the first group's (JavaScript Lint, then JSHint, then JSLint: the table's order).
constexpr std::string_view SameFaults[][3] = {
    {"no-undef", "jshint.undef", "jslint.undeclared"},
    {"no-unused-vars", "jshint.unused", "jslint.unused"},
    {"", "jshint.eqeqeq", "jslint.eqeq"},
    {"", "jshint.with", "jslint.with"},
    {"", "jshint.evil", "jslint.eval"},
    {"", "jshint.shadow", "jslint.shadow"},
    {"", "jshint.asi", "jslint.semicolon"},
    {"", "jshint.nonew", "jslint.new"},
};

// The SameFaults line of each row (-1: a fault of its own), found once.
int sameFaultOf(int row)
{
    // Built on the first call and then only read; the language guarantees that a local static is
    // initialised once, even when several threads arrive together.
    static const std::vector<int> lines = [] {
        std::vector<int> out(std::size(Rows), -1);
        // Matches by id, so a rule renamed in Rows must be renamed in SameFaults too, or its row
        // silently stays at -1 and its doubles are kept. As an example, no-undef (index 27),
        // jshint.undef (38) and jslint.undeclared (46) all get 0, the first line. The empty ids
        // only fill a column where the first group has no such rule.
        for (size_t r = 0; r < std::size(Rows); ++r)
            for (size_t f = 0; f < std::size(SameFaults); ++f)
                for (std::string_view id : SameFaults[f])
                    if (!id.empty() && id == Rows[r].rule.id)
                        out[r] = int(f);
        return out;
    }();
    return lines[size_t(row)];
}

// Keeps one finding of a fault the groups' rules share, the one of the earliest row.
void dropSameFaults(std::vector<LintFinding>& out, size_t first)
{
    // Holds positions in the list, not findings, so that sorting them by rule leaves the list
    // itself in the order the walk made.
    std::vector<size_t> order;
    for (size_t i = first; i < out.size(); ++i)
        if (sameFaultOf(out[i].rule) >= 0)
            order.push_back(i);
    // A double needs two findings, so the sort and the set are spared when there are fewer.
    if (order.size() < 2)
        return;
    // The lowest row comes first and therefore claims the place below. Being stable, the sort
    // leaves findings of one row in the order they were found.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return out[a].rule < out[b].rule; });
    // The key is the fault's line in SameFaults with the finding's start. If rows 27 and 38 both
    // report at offset 120, both make the key (0, 120): the first is inserted and stays, the
    // second fails to insert and is marked gone. Findings of one fault at different starts are
    // both kept.
    std::set<std::pair<int, uint32_t>> said;
    std::vector<bool> gone(out.size(), false);
    for (size_t i : order)
        gone[i] = !said.emplace(sameFaultOf(out[i].rule), out[i].at).second;
    // Closes the gaps in place. Entries before first were there before this run and are not
    // touched.
    size_t kept = first;
    for (size_t i = first; i < out.size(); ++i)
        if (!gone[i]) {
            // Until something has been dropped both positions are equal, and an entry must not be
            // moved onto itself.
            if (kept != i)
                out[kept] = std::move(out[i]);
            ++kept;
        }
    // Cuts off the tail, whose entries were either moved forward or dropped.
    out.resize(kept);
}

}  // namespace

// The row is not checked against the table, so it must lie between 0 and lintRuleCount() - 1; the
// -1 of lintRuleRow must be caught before it gets here. The reference points into the static table
// and stays valid while the program runs.
const LintRule& lintRule(int row)
{
    return Rows[row].rule;
}

int lintRuleCount()
{
    return static_cast<int>(std::size(Rows));
}

// Compares the whole id, case included, and gives -1 for an unknown one.
int lintRuleRow(std::string_view id)
{
    for (int i = 0; i < lintRuleCount(); ++i)
        if (id == Rows[i].rule.id)
            return i;
    return -1;
}

// Finds the row by its message id. A message of the parser's own rows gives an empty group even
// though their LintRule has a group field, and an id with no row, such as offset 37, gives an
// empty view as well, so emptiness alone does not tell the two apart.
std::string_view scriptMessageGroup(int32_t messageId)
{
    for (const RuleRow& r : Rows)
        if (r.rule.messageId == messageId)
            return r.check ? r.rule.group : "";
    return {};
}

// The group must not be null, since a string_view is made from it. Names other than the two
// compared here fall to the JavaScript Lint bit, so a misspelt group in a row would run with that
// group.
unsigned lintGroupBit(const char* group)
{
    const std::string_view g = group;
    return g == "jshint" ? LintJsHint : g == "jslint" ? LintJsLint : LintJavaScript;
}

void runLint(const Tree& tree, std::u16string_view src, const LintContext& context, std::vector<LintFinding>& out)
{
    // Each check is kept with its row, because skipped rows make its place in this list differ
    // from its index in the table.
    std::vector<std::pair<int, LintCheck>> checks;
    for (int i = 0; i < lintRuleCount(); ++i)
        if (Rows[i].check && (context.run & lintGroupBit(Rows[i].rule.group)))
            checks.emplace_back(i, Rows[i].check);
    // Leaves before the scope analysis and the reading of comments, which serve only the checks.
    if (checks.empty())
        return;
    ScopeTree scopes;
    analyseScopes(tree, scopes);
    CommentNames comments;
    readNameComments(src, comments);
    // The list may already hold findings from the caller; this mark keeps both clean-up steps
    // below away from them.
    const size_t first = out.size();
    // The values follow the order of Lint's fields, so a field added in the middle of that struct
    // shifts them. Lint only points to scopes and comments, which therefore have to live until
    // lintRun is done.
    Lint lint{tree, src, out, {}, 0, &scopes, &context, &comments};
    lintRun(lint, checks);
    if (!comments.silenced.empty())
        out.erase(std::remove_if(out.begin() + std::ptrdiff_t(first), out.end(),
                                 [&](const LintFinding& f) { return comments.silences(f.at, Rows[f.rule].rule.id); }),
                  out.end());
    // Must come after the silenced findings are gone. If no-undef is silenced at a place where
    // jshint.undef reports too, dropping doubles first would keep only the no-undef finding, and
    // the erase would then remove that one as well, losing both.
    dropSameFaults(out, first);
}

}  // namespace qxe::js
