// InterpreterW: statements, blocks, if/elseif/else, the loops, return, unset, unDefine, and
// function values with their calls.
#include <memory>

#include "InterpreterW.h"
#include "KyErrorNumbers.h"

using namespace KyToken;

namespace {

// Puts the interpreter's return target back when a call ends, also by an exception.
class ReturnTargetScope {
public:
    // The old target is saved in the initializer list, before the body overwrites the slot.
    // Swapping the two would save the new target and lose the caller's.
    ReturnTargetScope(VarStore*& slot, VarStore* target) : slot_(slot), saved_(slot) { slot_ = target; }
    ~ReturnTargetScope() { slot_ = saved_; }
    // A copy would write the saved target back a second time, possibly after another scope has
    // changed the slot.
    ReturnTargetScope(const ReturnTargetScope&) = delete;
    ReturnTargetScope& operator=(const ReturnTargetScope&) = delete;

private:
    // This refers to the interpreter's pointer itself, not to a copy of its value, so the
    // interpreter must outlive the scope. Nested scopes unwind in reverse order, each one putting
    // back what it found.
    VarStore*& slot_;
    VarStore* saved_;
};

}  // namespace

// ---- statements and blocks ----

void InterpreterW::processProgramStatement(VarStore& result, KyProgramStore& prg, bool valueWanted)
{
    if (prg.isError()) return;
    // Remembered so that a statement which consumed no token can be recognised below.
    const uint64_t start = prg.cursor;
    // getVar runs the statement only when runFastStatement answers false, so the fast path must
    // not answer false after it has carried out part of a statement.
    if (!runFastStatement(result, prg, valueWanted)) getVar(result, prg, valueWanted);
    // After an error or a return the cursor stays where it is and a following semicolon is not
    // read. The loops around this call test the same two conditions and stop.
    if (prg.isError() || prg.returnSeen) return;
    const KyTokenClass* next = prg.getTokenAt(prg.cursor);
    // A quoted token is text that happens to be a semicolon, not the end of a statement. The
    // semicolon is optional here: a statement followed by anything else simply ends where its
    // evaluation stopped.
    if (next && next->kind == tkSemicolon && !next->isQuoted()) {
        ++prg.cursor;
    } else if (prg.cursor == start && next) {
        // A statement that reads nothing (a stray "]") would be run again for ever.
        ++prg.cursor;
        recordBadToken(prg, next);
    }
}

void InterpreterW::processProgramStatement(KyProgramStore& prg)
{
    // Takes the value of a statement that nobody asked for. The loop bodies and the clauses of a
    // for loop run through this overload.
    VarStore dropped;
    processProgramStatement(dropped, prg, false);
}

void InterpreterW::processBlockLoop(VarStore& result, KyProgramStore& prg, unsigned flags)
{
    // With BlockOneStatement a single statement is run, even if more tokens follow. Otherwise
    // statements run up to the end of the program, each writing to the same result, until an error
    // or a return.
    const bool valueWanted = (flags & BlockValueWanted) != 0;
    if (flags & BlockOneStatement) {
        processProgramStatement(result, prg, valueWanted);
        return;
    }
    while (!prg.returnSeen && prg.cursor < prg.count && !prg.isError()) processProgramStatement(result, prg, valueWanted);
}

bool InterpreterW::processBlock(VarStore& result, KyProgramStore& prg, const KyTokenClass* brace, bool valueWanted)
{
    // A linked brace holds the index of its closing brace. Without a link the block reaches to the
    // end of the program.
    const uint64_t close = brace->isLinked() ? static_cast<uint64_t>(brace->value) : prg.count;
    while (prg.cursor < close && !prg.isError() && !prg.returnSeen) processProgramStatement(result, prg, false);
    // The statements run with no value wanted but share this result as scratch space, so what they
    // left in it is cleared when the caller does want a value.
    if (valueWanted && result.type != VarStore::DATATYPE_UNDEFINED) result.reset();
    // Steps over the closing brace, also when a return or an error ended the block early. With the
    // closing brace at 9 the cursor goes to 10, unless it is beyond that already. For an unlinked
    // brace close equals count, so the first test fails and the cursor is not moved.
    if (close + 1 <= prg.count && prg.cursor <= close + 1) prg.setCurrentTokenIndex(close + 1);
    return false;
}

void InterpreterW::skipBody(KyProgramStore& prg)
{
    // The first token of the body decides how it is skipped, without evaluating any of it. A
    // linked brace allows one jump: if its closing brace is at 20, the cursor goes to 21. Any
    // other first token is handed, already consumed, to skipBlockAux. At the end of the program
    // nothing happens.
    const KyTokenClass* t = prg.getNextToken();
    if (!t) return;
    if (t->kind == tkLeftBrace && t->isLinked()) {
        prg.setCurrentTokenIndex(static_cast<uint64_t>(t->value) + 1);
        return;
    }
    prg.skipBlockAux(t);
}

// ---- if, loops, return ----

bool InterpreterW::process_if(VarStore&, KyProgramStore& prg, const KyTokenClass*, bool)
{
    try {
        // An elseif chain is walked here rather than by recursion.
        for (;;) {
            // Declared inside the loop, so each elseif starts with a fresh value. Once tested, the
            // same variable serves as scratch result for the branch that runs.
            VarStore condition;
            getVar(condition, prg, true);
            if (prg.isError() || prg.returnSeen) return false;
            // Kept because the branch reuses the condition variable as its result, and the choice
            // is needed again when an else or elseif follows.
            const bool taken = isTrue(condition);
            if (taken) processProgramStatement(condition, prg, false);
            else skipBody(prg);
            if (prg.isError() || prg.returnSeen) return false;
            const KyTokenClass* next = prg.getTokenAt(prg.cursor);
            // A quoted "else" is a text that starts the next statement, not a part of this one.
            if (!next || next->isQuoted()) return false;
            if (next->kind == kw_else) {
                ++prg.cursor;
                if (taken) skipBody(prg);
                else processProgramStatement(condition, prg, false);
                return false;
            }
            if (next->kind != kw_elseif) return false;
            ++prg.cursor;
            // When a branch has run, the rest of the chain must not be evaluated. The link of the
            // elseif token leads past it in one jump. When no branch has run, the loop goes round
            // and reads this elseif's condition like that of an if.
            if (taken) {
                if (next->isLinked()) prg.setCurrentTokenIndex(static_cast<uint64_t>(next->value) + 1);
                return false;
            }
        }
    } catch (const Exception& e) {
        // The text is put in front of the original message. Nested ifs each catch and rethrow, so
        // an exception from two levels down carries the text twice.
        throw Exception(KyErr::text(KyErr::ScriptIfException) + u": " + e.Message);
    }
}

bool InterpreterW::processWhile(VarStore&, KyProgramStore& prg, const KyTokenClass*, bool)
{
    // The tokens are evaluated again on every pass, so the loop works by moving the cursor back
    // here. On entry the cursor must stand on the condition.
    const uint64_t conditionStart = prg.cursor;
    for (;;) {
        // The condition is read as an integer, whereas process_if asks isTrue.
        const long long condition = getInteger(prg);
        if (prg.isError() || prg.returnSeen) return false;
        if (condition == 0) {
            // The cursor stands at the body here, which must be skipped so that the program goes
            // on behind the loop. This also covers a condition that is 0 at the first test.
            skipBody(prg);
            return false;
        }
        processProgramStatement(prg);
        // While the condition stays non-zero, an error, a return or checkRunLimits is what ends
        // the loop.
        if (prg.isError() || prg.returnSeen || !checkRunLimits(prg)) return false;
        prg.setCurrentTokenIndex(conditionStart);
    }
}

bool InterpreterW::process_do(VarStore&, KyProgramStore& prg, const KyTokenClass*, bool)
{
    // The body runs before the condition is read for the first time, so it runs at least once.
    const uint64_t bodyStart = prg.cursor;
    for (;;) {
        processProgramStatement(prg);
        if (prg.isError() || prg.returnSeen) return false;
        const KyTokenClass* word = prg.getNextToken();
        if (!word) return false;
        if (word->isQuoted() || word->kind != kw_while) {
            // Put back so that the cursor stands on the unexpected word when the message is made.
            prg.ungetToken();
            prg.printErrorMessage(KyErr::ScriptWhileExpected, u"found token '%s' where while expected in do/while loop",
                                  word->text.c_str(), KyProgramStore::ErrorPattern);
            return false;
        }
        const long long condition = getInteger(prg);
        // On a normal end the cursor is already behind the condition, so nothing has to be
        // skipped, unlike in processWhile and process_for. A semicolon after it is taken by
        // processProgramStatement.
        if (prg.isError() || prg.returnSeen || condition == 0) return false;
        if (!checkRunLimits(prg)) return false;
        prg.setCurrentTokenIndex(bodyStart);
    }
}

bool InterpreterW::process_for(VarStore&, KyProgramStore& prg, const KyTokenClass*, bool)
{
    if (!prg.checkForLeftPar(u" for for loop")) return false;
    // Fetched now, while the cursor is one past the left parenthesis: its link is used below to
    // find the body without running the step.
    const KyTokenClass* open = prg.getTokenAt(prg.cursor - 1);
    const KyTokenClass* next = prg.getTokenAt(prg.cursor);
    // An empty first clause is only its semicolon. Otherwise processProgramStatement runs the
    // clause and takes the semicolon with it.
    if (next && next->kind == tkSemicolon) ++prg.cursor;
    else processProgramStatement(prg);
    if (prg.isError() || prg.returnSeen) return false;

    const uint64_t conditionStart = prg.cursor;
    // Evaluated once before the step is located, because only evaluation shows where the condition
    // ends.
    long long condition = getInteger(prg);
    if (prg.isError() || prg.returnSeen) return false;
    const KyTokenClass* semicolon = prg.getNextToken();
    if (!semicolon || semicolon->kind != tkSemicolon) {
        if (semicolon) prg.ungetToken();
        prg.printErrorMessage(KyErr::ScriptForSemicolonExpected, u" for for loop", u"semicolon",
                              KyProgramStore::ErrorMisplaced);
        return false;
    }
    bool hasStep = false;
    uint64_t stepStart = 0;
    next = prg.getTokenAt(prg.cursor);
    if (next && next->kind == tkRightPar) {
        ++prg.cursor;
    } else {
        // The step comes before the body in the text but runs after it, so its start is noted and
        // the clause is passed over. The parenthesis link leads straight to the body; without one
        // the matching right parenthesis is searched for.
        hasStep = true;
        stepStart = prg.cursor;
        if (open && open->isLinked()) prg.setCurrentTokenIndex(static_cast<uint64_t>(open->value) + 1);
        else prg.skipBlockUntilFast(u')', u'(');
        if (prg.isError()) return false;
    }

    const uint64_t bodyStart = prg.cursor;
    // A pass is body, limits, step, condition, and then the cursor returns to the body. In for (i
    // = 0; i < 2; i++) the body runs with 0 and 1, then the step makes i 2, the condition gives 0
    // and the loop ends. Where the step or the condition stops reading does not matter, as the
    // cursor is set explicitly after each.
    while (condition != 0) {
        processProgramStatement(prg);
        if (prg.isError() || prg.returnSeen || !checkRunLimits(prg)) return false;
        if (hasStep) {
            prg.setCurrentTokenIndex(stepStart);
            processProgramStatement(prg);
            if (prg.isError() || prg.returnSeen) return false;
        }
        prg.setCurrentTokenIndex(conditionStart);
        condition = getInteger(prg);
        if (prg.isError() || prg.returnSeen) return false;
        prg.setCurrentTokenIndex(bodyStart);
    }
    // The cursor can be at the body already, but setting it covers both ways out: a condition that
    // was 0 from the start and one that became 0 later.
    prg.setCurrentTokenIndex(bodyStart);
    skipBody(prg);
    return false;
}

bool InterpreterW::process_return(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    if (result.type != VarStore::DATATYPE_UNDEFINED) result.reset();
    getVar(result, prg, true);
    // A return inside an if or a loop evaluates into that statement's scratch value: its value goes
    // to the call (or the eval) all the same. A function value's body has no target.
    if (!prg.isError() && returnTarget && returnTarget != &result) *returnTarget = result;
    // Set even if evaluating the value failed. It belongs to the program being run, and the
    // statement, block and loop functions test it to unwind without reading further tokens.
    prg.returnSeen = true;
    return false;
}

// ---- unset and unDefine ----

bool InterpreterW::processUnSet(VarStore&, KyProgramStore& prg, const KyTokenClass*, bool)
{
    if (!prg.checkForLeftPar(u" for unset()")) return false;
    // Arguments are handled one at a time, so in unset(a, 5) the variable a has been reset by the
    // time the error for 5 is raised.
    for (;;) {
        if (!prg.checkForVar()) {
            prg.setErrorWithSource(KyErr::ScriptUnsetNeedsVariable, StrStore(u"variable reference required for unset()"));
            return false;
        }
        StrStore name(0, 0, 0);
        VarStore* value = processVariable_GetRef(name, prg, false);
        if (prg.isError()) return false;
        // Only the value is reset, in place; the symbol is not removed, which is what unDefine
        // does. A name without a value is passed over without an error.
        if (value && value->type != VarStore::DATATYPE_UNDEFINED) value->reset();
        const KyTokenClass* next = prg.getTokenAt(prg.cursor);
        if (next && next->kind == tkComma) {
            ++prg.cursor;
            continue;
        }
        prg.checkForRightPar(u" for unset()");
        return false;
    }
}

bool InterpreterW::process_unDefine(VarStore&, KyProgramStore& prg, const KyTokenClass*, bool)
{
    if (!prg.checkForLeftPar(u" for unDefine()")) return false;
    for (;;) {
        StrStore name;
        // The argument is an expression that yields the name as text, not a variable reference as
        // for unset.
        getString(name, prg);
        if (prg.isError()) return false;
        // The epoch advances once for each name, before the deletion and whether or not the symbol
        // exists. Keep the two steps together when changing this.
        ++symbolEpoch;
        globals.deleteSymbol(name.c_str());
        const KyTokenClass* next = prg.getTokenAt(prg.cursor);
        if (next && next->kind == tkComma) {
            ++prg.cursor;
            continue;
        }
        prg.checkForRightPar(u" for unDefine()");
        return false;
    }
}

// ---- function values ----

bool InterpreterW::process_function(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    result.reset();
    // The parentheses must be empty: a function value takes no parameters.
    if (!prg.checkForLeftPar(u" for function()") || !prg.checkForRightPar(u" for function()")) return false;
    result.resetFunction_WithCreate();
    KyProgramStore& body = *result.payload.function->program;
    body.tokens = new PointerArrayManagerT<KyTokenClass>(true);
    body.error = new ErrorStore2();
    // These flags make the body the owner of the two objects just created; OwnsSource is added
    // below only if a source is really attached.
    body.flags |= KyProgramStore::OwnsTokens | KyProgramStore::OwnsError;

    const KyTokenClass* brace = prg.getTokenAt(prg.cursor);
    // Without a linked left brace the result is still a function value, but one whose body has no
    // tokens copied into it.
    if (!brace || brace->kind != tkLeftBrace || !brace->isLinked()) return true;
    const uint64_t first = prg.cursor;
    const uint64_t last = static_cast<uint64_t>(brace->value);
    // The body keeps its own piece of the source, for the excerpts of its errors.
    const KyTokenClass* closing = prg.getTokenAt(last);
    // Source positions in the body are counted from the left brace, to match the body's own piece
    // of source.
    const uint64_t sourceStart = brace->sourceIndex;
    const uint64_t sourceEnd = closing ? closing->sourceIndex + 1 : sourceStart;
    if (prg.source && sourceEnd <= prg.source->length) {
        // The second pointer is the last unit to include, the closing brace, hence the -1 on an
        // end that lies one past it.
        body.source = new StrStore(prg.source->c_str() + sourceStart, prg.source->c_str() + sourceEnd - 1, 0);
        body.flags |= KyProgramStore::OwnsSource;
    }
    body.tokens->reserve(static_cast<size_t>(last - first + 1));
    // The tokens are copied with both braces, so the body does not depend on the program that
    // defined it. Links are made relative to the body: with first 40 and last 52, the left brace's
    // link 52 becomes 12 and a link to 49 becomes 9. A source position of 317 with the brace at
    // 300 becomes 17.
    for (uint64_t i = first; i <= last; ++i) {
        auto* copy = new KyTokenClass(*prg.getTokenAt(i));
        if (copy->isLinked()) copy->value -= static_cast<int64_t>(first);
        copy->sourceIndex = copy->sourceIndex >= sourceStart ? copy->sourceIndex - sourceStart : 0;
        body.tokens->add(copy);
    }
    // The count covers both braces: 40 to 52 makes 13 tokens. The defining program then continues
    // at 53, so the body is not run at its definition.
    body.count = last - first + 1;
    prg.setCurrentTokenIndex(last + 1);
    return true;
}

void InterpreterW::processVariable_Function(VarStore& result, KyProgramStore& prg, const VarStore& function)
{
    // A right parenthesis must come next, since a call passes no arguments.
    if (!prg.checkForRightPar(u" for function call")) return;
    if (function.type != VarStore::DATATYPE_FUNCTION || !function.payload.function->program) {
        prg.setErrorWithSource(KyErr::ScriptNotAFunction, StrStore(u"function call for non-function"));
        result.reset();
        return;
    }
    // Held here: the call may replace the variable that holds the function value.
    const std::shared_ptr<KyProgramStore> body = function.payload.function->program;
    // The guard lives until the end of the call, so the depth counts for everything the body runs.
    // Both tests come before the child is built and are what ends endless recursion.
    CallDepthGuard depth(*this, prg);
    if (!depth.ok() || !checkRunLimits(prg)) return;
    // Each call reads through a child program of its own, so a recursive call does not move the
    // cursor of the outer one, and a return sets returnSeen on the child and not on the caller.
    // The caller's error store is passed in, so errors in the body are reported there.
    KyProgramStore child(prg.error);
    child.copy_AsChild(*body);
    // Clears the target for the length of the call, so that a return in the body cannot write to
    // the target of an enclosing call or eval.
    ReturnTargetScope noTarget(returnTarget, nullptr);
    getVar(result, child, true);
}
