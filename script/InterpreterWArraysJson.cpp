// InterpreterW: JSON text to and from values (json_decode, json_encode) and the value methods that
// take arguments: hasValue, hasValueNoCase, insert and setToVar.
#include "InterpreterW.h"
#include "KyErrorNumbers.h"

using namespace KyToken;

namespace {

bool jsonNextIs(const KyProgramStore& prg, KyTokenType kind)
{
    const KyTokenClass* next = prg.getTokenAt(prg.cursor);
    return next && !next->isQuoted() && next->kind == kind;
}

}  // namespace

// ---- JSON ----

bool InterpreterW::process_json_decode(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    result.reset();
    if (!prg.checkForLeftPar(u" for json_decode()")) return false;
    StrStore text(0, 0, 0);
    getString(text, prg);
    if (prg.isError()) return false;
    // Malformed text records nothing: the value is what the reader built before the fault.
    result.setValueFromJSON(text.c_str());
    return prg.checkForRightPar(u" for json_decode()");
}

bool InterpreterW::process_json_encode(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    try {
        result.reset();
        if (!prg.checkForLeftPar(u" for json_encode()")) return false;
        if (!prg.checkForVar()) {
            prg.setErrorWithSource(KyErr::ScriptJsonEncodeNeedsVariable,
                                   StrStore(u"variable reference required for json_encode()"));
            return false;
        }
        StrStore name(0, 0, 0);
        const VarStore* value = processVariable_GetRef(name, prg, false);
        if (prg.isError()) return false;
        StrStore json;
        if (value) value->getValueAsJSON(json, false);
        else json << u"null";
        result.setValue(&json);
        return prg.checkForRightPar(u" for json_encode()");
    } catch (const Exception& e) {
        throw Exception(KyErr::text(KyErr::ScriptJsonEncodeException) + u": " + e.Message);
    }
}

// ---- value methods with arguments ----

bool InterpreterW::process_hasValue(VarStore& result, KyProgramStore& prg, VarStore* value, const KyTokenClass* method,
                                    const KyVariablePath* path)
{
    const bool caseSensitive = method->kind == kw_hasValue;
    long long answer = 0;
    if (prg.checkForLeftPar(caseSensitive ? u" for hasValue()" : u" for hasValueNoCase()")) {
        const StrStore empty(0, 0, 0);
        VarStore argument;
        for (long long position = 1; value; ++position) {
            const StrStore* text = nullptr;
            const KyTokenClass* next = prg.getTokenAt(prg.cursor);
            if (next && next->kind == tkString && (next->flags & KyTokenClass::FlagStringBeforeSep)) {
                text = &next->text;
                ++prg.cursor;
            } else {
                const uint64_t epoch = symbolEpoch;
                argument.reset();
                getVar(argument, prg, true);
                if (prg.isError()) break;
                // The argument may have changed or freed the value left of the dot.
                if (path) value = refind(value, *path, epoch, prg);
                if (!value) break;
                if (argument.type == VarStore::DATATYPE_STRING) text = argument.text ? argument.text : &empty;
            }
            if (text && value->hasValue(text, caseSensitive)) {
                // The remaining arguments are not evaluated.
                prg.skipBlockUntilFast(u')', u'(');
                if (!prg.isError()) answer = position;
                break;
            }
            if (jsonNextIs(prg, tkComma)) {
                ++prg.cursor;
                continue;
            }
            prg.checkForRightPar(caseSensitive ? u" for hasValue" : u" for hasValueNoCase");
            break;
        }
    }
    result.setValueInt(answer);
    return true;
}

bool InterpreterW::process_insert(VarStore&, KyProgramStore& prg, VarStore* value, const KyTokenClass*,
                                  const KyVariablePath* path)
{
    if (!prg.checkForLeftPar(u" for insert()")) return true;
    const uint64_t epoch = symbolEpoch;
    VarStore argument;
    getVar(argument, prg, true);
    if (prg.isError()) return true;
    if (path) value = refind(value, *path, epoch, prg);
    // Only a non-empty text goes into a set; anything else changes nothing.
    if (value) value->insert_Move(argument);
    prg.checkForRightPar(u" for insert");
    return true;
}

bool InterpreterW::process_setToVar(VarStore&, KyProgramStore& prg, VarStore* value, const KyTokenClass*,
                                    const KyVariablePath* path)
{
    if (!prg.checkForLeftPar(u" for setToVar()")) return true;
    const uint64_t epoch = symbolEpoch;
    StrStore name(0, 0, 0);
    // The compiler has dropped the variable marker: the reference starts with its name.
    VarStore* source = processVariable_GetRef(name, prg, true);
    if (prg.isError()) return true;
    if (path) value = refind(value, *path, epoch, prg);
    if (value && source && source != value) {
        // Copied first: either value may hold the other.
        VarStore copy(*source);
        value->move(copy);
    }
    if (!prg.checkForRightPar(u" for setToVar")) return true;
    return false;
}
