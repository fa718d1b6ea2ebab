// InterpreterW: the keywords that reach into the hosting job: CurrentTarget,
// CurrentTargetWithRedirect, ProgressMessage, addTarget, addTarget_ASync and getEngineVar.
#include "InterpreterW.h"
#include "KyErrorNumbers.h"
#include "KyScriptHost.h"
#include "QXEBinding.h"

using namespace KyToken;

namespace {
// Of a script's progress-line flags only these pass; every script line carries ScriptLineFlag.
constexpr unsigned ScriptLineFlagsAllowed = KyScriptHost::LineError | KyScriptHost::LineNotImportant
                                            | KyScriptHost::LineImportant | KyScriptHost::LineHighlighted;
constexpr unsigned ScriptLineFlag = KyScriptHost::LineUserFunction;
}  // namespace

bool InterpreterW::process_CurrentTarget(VarStore& result, KyProgramStore&, const KyTokenClass* t, bool)
{
    // The result starts out undefined and true is returned even when there is no host or the host
    // has no current target, so a script then gets an undefined value and no error.
    result.reset();
    if (!host || !host->hasCurrentTarget()) return true;
    StrStore name;
    // One handler serves both keywords; the token's kind chooses between the full name and the
    // name after redirects.
    if (t->kind == host_CurrentTarget) host->currentTargetFullName(name);
    else host->currentTargetWithRedirect(name);
    result.setValue(&name);
    return true;
}

bool InterpreterW::process_ProgressMessage(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    if (!prg.checkForLeftPar(u" for ProgressMessage()")) return false;
    StrStore text;
    getString(text, prg);
    if (prg.isError()) return false;
    // Both trailing arguments are optional and positional: with one argument the line gets flags 0
    // and type 1, and a type can be given only after the flags.
    unsigned flags = 0;
    int type = 1;
    const KyTokenClass* next = prg.getTokenAt(prg.cursor);
    if (next && next->kind == tkComma) {
        ++prg.cursor;
        // Only the low 16 bits are kept, so -1 becomes 0xFFFF. ScriptLineFlagsAllowed then narrows
        // this again before the line is added.
        flags = static_cast<unsigned>(getInteger(prg)) & 0xFFFF;
        if (prg.isError()) return false;
        next = prg.getTokenAt(prg.cursor);
        if (next && next->kind == tkComma) {
            ++prg.cursor;
            type = static_cast<int>(getInteger(prg));
            if (prg.isError()) return false;
        }
    }
    // The arguments are evaluated and the right parenthesis is checked even without a host, so the
    // cursor ends up past the call in both cases. A call with a syntax error adds no line.
    if (prg.checkForRightPar(u" for ProgressMessage()") && host)
        host->progress_AddLine(type, text, (flags & ScriptLineFlagsAllowed) | ScriptLineFlag);
    result.reset();
    return false;
}

bool InterpreterW::process_addTarget(VarStore&, KyProgramStore& prg, const KyTokenClass*, bool)
{
    if (!prg.checkForLeftPar(u" for addTarget()")) return false;
    // An argument that is no variable and a variable that holds no array get separate errors, so
    // this test has to come before the reference is looked up.
    if (!prg.checkForVar()) {
        prg.setErrorWithSource(KyErr::ScriptAddTargetNeedsVariable,
                               StrStore(u"variable array reference required for addTarget()"));
        return false;
    }
    StrStore name(0, 0, 0);
    const VarStore* list = processVariable_GetRef(name, prg, false);
    if (prg.isError()) return false;
    if (!list || list->type != VarStore::DATATYPE_ARRAY) {
        prg.setErrorWithSource(KyErr::ScriptAddTargetNeedsArray,
                               StrStore(u"valid variable array reference required for addTarget()"));
        return false;
    }
    prg.checkForRightPar(u" for addTarget()");
    return false;
}

bool InterpreterW::process_getEngineVar(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    result.reset();
    if (prg.isError()) return false;
    try {
        if (!prg.checkForLeftPar(u" for getEngineVar()")) return false;
        StrStore name;
        getString(name, prg);
        if (prg.isError()) return false;
        prg.checkForRightPar(u" for getEngineVar()");
        // This test comes after the arguments are read, so that an unbound engine still leaves the
        // cursor behind the call. The script then sees an undefined value.
        if (!QXEIsBound()) return true;
        QXEEngineVar record{};
        // Without a host the handle passed is -1. The record is zeroed beforehand, so its fields
        // are defined even if the call leaves them alone.
        QMVGetEngineVar_BatchWizard(host ? host->lastResultsHandle() : -1, name.c_str(), &record);
        switch (record.type) {
        case QXEVarText: {
            // A null text pointer in a text record becomes an empty text, whereas a type outside
            // these three cases leaves the result undefined.
            const StrStore text(record.text ? record.text : u"");
            result.setValue(&text);
            break;
        }
        case QXEVarInteger: result.setValueInt(record.intValue); break;
        case QXEVarFloat: result.setValueFloat(record.floatValue); break;
        default: break;
        }
        return true;
    } catch (const Exception& e) {
        throw Exception(KyErr::text(KyErr::ScriptEngineVarException) + u": " + e.Message);
    }
}
