// InterpreterW: variables, their reference chains of indexes and keys, assignments, and the value
// methods applied with a dot.
#include "InterpreterW.h"
#include "KyErrorNumbers.h"
#include "KyTextPredicates.h"
#include "KyWide.h"

using namespace KyToken;

namespace {

// Turns the tokens of a variable expression into a stored value and then reads, assigns or changes
// it. A chain is resolved into a pointer and recorded as a KyVariablePath, a name plus steps whose
// indexes are already evaluated. Right sides and methods can run script code that moves or deletes
// storage, so the pointer is looked up again through that path before it is written. Dot methods
// either finish the expression with a result or change the value in place and let the chain go on.
// The program's cursor and its error state are shared by the steps, which test for errors after
// nested evaluations.
bool isEmptyValue(const VarStore& v, bool blankCounts)
{
    // Numbers are empty when they equal zero, but a string "0" is not, because strings are judged
    // by length and, with blankCounts, by their characters.
    switch (v.type) {
    case VarStore::DATATYPE_UNDEFINED: return true;
    case VarStore::DATATYPE_STRING: {
        if (!v.text || v.text->length == 0) return true;
        if (!blankCounts) return false;
        for (size_t i = 0; i < v.text->length; ++i) {
            const char16_t c = v.text->buffer[i];
            // The no-break space is tested beside isSpace, so with blankCounts a string holding
            // nothing but no-break spaces is empty too.
            if (!KyWide::isSpace(c) && c != 0x00A0) return false;
        }
        return true;
    }
    case VarStore::DATATYPE_INT64: return v.payload.i64 == 0;
    case VarStore::DATATYPE_DOUBLE: return v.payload.dbl == 0.0;
    // An array is judged by its next free index, without looking at the elements, so one whose
    // values are all undefined still counts as filled once nextIndex is above 0.
    case VarStore::DATATYPE_ARRAY: return v.payload.array->nextIndex == 0;
    default: return false;
    }
}

// The result is signed so that a caller can subtract 1: an array with nextIndex 0 then gives -1 as
// its last index instead of wrapping round.
long long nextIndexOf(const VarStore& v)
{
    return v.type == VarStore::DATATYPE_ARRAY ? static_cast<long long>(v.payload.array->nextIndex) : 0;
}

// The name in the message comes from the cursor position, so callers put the operator token back
// before they come here.
void recordUndefined(KyProgramStore& prg, int number)
{
    StrStore name;
    prg.getCurrentVariableName(name);
    StrStore text(u"undefined variable '$");
    text << name << u"'";
    prg.setErrorWithSource(number, text);
}

// The name token at the cursor when a plain name follows: neither a computed name nor followed by
// an index, a key, a call or a method; else null.
const KyTokenClass* plainVariableName(const KyProgramStore& prg)
{
    // Both tokens are peeked at and the cursor stays put, so after a null the caller can parse the
    // same tokens the long way.
    const KyTokenClass* name = prg.getTokenAt(prg.cursor);
    const KyTokenClass* next = prg.getTokenAt(prg.cursor + 1);
    if (!name || !next || (name->kind == tkLeftPar && !name->isQuoted())) return nullptr;
    // A quoted token is text even if it reads "[" or "(", so it can't continue the name.
    if (next->isQuoted()) return name;
    switch (next->kind) {
    case tkLeftBracket: case tkDot: case tkLeftPar: case tkMethodDot: return nullptr;
    default: return name;
    }
}

}  // namespace

// ---- names and reference chains ----

VarStore* InterpreterW::processVariable_GetName(KyVariablePath& path, KyProgramStore& prg, bool writing)
{
    const KyTokenClass* t = prg.getNextToken();
    if (!t) return nullptr;
    if (t->kind == tkLeftPar && !t->isQuoted()) {
        getString(path.computedName, prg);
        if (prg.isError()) return nullptr;
        // An empty computed name is refused before the lookup, since with writing set the lookup
        // would create a variable without a name.
        if (path.computedName.length == 0) {
            prg.setErrorWithSource(KyErr::ScriptEmptyVariableName, StrStore(u"empty or missing variable name found"));
            return nullptr;
        }
        if (!prg.checkForRightPar(u" for variable")) return nullptr;
        // The name points into the path itself, so the path has to stay where it is for as long as
        // the name is used.
        path.name = &path.computedName;
    } else {
        path.name = &t->text;
        path.nameToken = t;
        return findGlobal(t, writing);
    }
    if (writing) return globals.getVar_WithCreate(*path.name);
    return globals.getVar(path.name);
}

// Takes one step down from container. Reading gives null for a missing container or a negative
// index and records no error; writing creates the element and reports bad indexes. Since walkPath
// repeats recorded steps through this method, it works from the step alone and doesn't touch the
// cursor.
VarStore* InterpreterW::applyStep(VarStore* container, KyVariablePath::Step& step, KyProgramStore& prg, bool writing)
{
    if (step.isKey) {
        if (!writing) return container ? container->getVarWithKey(step.key.c_str(), step.key.length) : nullptr;
        // A key without a container is an error when writing, whereas a numeric index without one
        // gives a plain null, which callers have to test for apart from isError().
        if (!container) {
            StrStore text(u"bad array index .");
            text << step.key;
            prg.setErrorWithSource(KyErr::ScriptKeyWithoutContainer, text);
            return nullptr;
        }
        VarStore key;
        key.setValue(&step.key);
        return container->getVarAtIndex_WithCreate_WithKey(key, VarStore::KeyEmptyAllowed);
    }
    if (!writing) {
        if (!container || step.index < 0) return nullptr;
        return container->getVarAtIndex(step.index);
    }
    if (!container) return nullptr;
    // maxArrayIndex itself is still allowed. The limit stops one assignment with a huge index from
    // asking for an array of that size.
    if (step.index < 0 || step.index > maxArrayIndex) {
        StrStore text(u"bad array index ");
        text << StrStore(step.index);
        if (step.index < 0) {
            text << u"; must be an integer (>=0) or a string";
            prg.setErrorWithSource(KyErr::ScriptNegativeIndex, text);
        } else {
            text << u"; indexes above " << StrStore(maxArrayIndex) << u" are not allowed";
            prg.setErrorWithSource(KyErr::ScriptIndexTooLarge, text);
        }
        return nullptr;
    }
    return container->getVarAtIndex_WithCreate(step.index);
}

// Reads what follows "[" or "." and stores it in step before applying it. The stored form is
// final: a later walk uses the key or number found here and doesn't run the index expression
// again.
VarStore* InterpreterW::processVariable_ProcessIndex(VarStore* container, KyTokenType kind, KyProgramStore& prg,
                                                     bool writing, KyVariablePath::Step& step)
{
    // After a dot the token's text is the key as it stands; nothing is evaluated, so no script
    // code can run here.
    if (kind == tkDot) {
        const KyTokenClass* key = prg.getNextToken();
        if (!key) return nullptr;
        step.isKey = true;
        step.key = key->text;
        return applyStep(container, step, prg, writing);
    }
    VarStore index;
    getVar(index, prg, true);
    if (prg.isError()) return nullptr;
    // The type of the value decides, not its look: a string "5" becomes a key here, while the
    // integer 5 becomes an index. A string without text leaves the key empty, which applyStep
    // accepts when writing.
    if (index.type == VarStore::DATATYPE_STRING) {
        step.isKey = true;
        if (index.text) step.key = *index.text;
    } else if (index.type == VarStore::DATATYPE_INT64) {
        step.index = index.payload.i64;
    } else if (index.type != VarStore::DATATYPE_UNDEFINED) {
        // The container returned here is no usable element. resolveReference sees the error and
        // turns it into null.
        prg.setErrorWithSource(KyErr::ScriptBadIndexType, StrStore(u"bad array index; must be an integer or a string"));
        return container;
    }
    if (!prg.isError()) {
        const KyTokenClass* close = prg.getNextToken();
        if (!close || close->kind != tkRightBracket) {
            // The unexpected token goes back first, so the error is reported with the cursor at
            // that token.
            if (close) prg.ungetToken();
            prg.printErrorMessage(KyErr::ScriptEndBracketExpected, u" for array index", u"end bracket",
                                  KyProgramStore::ErrorMisplaced);
            return container;
        }
    }
    if (index.type == VarStore::DATATYPE_UNDEFINED) {
        // "[]" appends: the next index, also when reading.
        if (!container) return nullptr;
        // A container of another type is made an array first, because payload.array may be used
        // for arrays alone.
        if (container->type != VarStore::DATATYPE_ARRAY) container->setDataTypeAux(VarStore::DATATYPE_ARRAY);
        // The number is fixed in the step, so later walks reach the same element instead of
        // appending again: with nextIndex 3 the step holds 3, and a walk after the right side goes
        // to element 3.
        step.index = static_cast<long long>(container->payload.array->nextIndex);
    }
    return applyStep(container, step, prg, writing);
}

// Follows a whole chain such as $a[1].b, adding one step to the path for each bracket or dot. It
// stops at the first token that doesn't continue the chain and leaves that token unread. Null
// means an error or, without one, that no element was found.
VarStore* InterpreterW::resolveReference(KyVariablePath& path, KyProgramStore& prg, bool writing)
{
    VarStore* value = processVariable_GetName(path, prg, writing);
    if (prg.isError()) return nullptr;
    for (;;) {
        const KyTokenClass* next = prg.getTokenAt(prg.cursor);
        if (!next || next->isQuoted() || (next->kind != tkLeftBracket && next->kind != tkDot)) return value;
        ++prg.cursor;
        // The step is added before it is filled, and the reference to it stays valid meanwhile:
        // variables inside the index expression build paths of their own and don't grow this one.
        path.steps.emplace_back();
        // A dot key runs no code, so the pointer just found still holds; after a bracket the path
        // is walked again from the name.
        const bool evaluated = next->kind == tkLeftBracket;
        value = processVariable_ProcessIndex(value, static_cast<KyTokenType>(next->kind), prg, writing, path.steps.back());
        if (prg.isError()) return nullptr;
        // The index expression may have changed or freed the values on the way.
        if (evaluated) value = walkPath(path, prg, writing);
    }
}

// Finds the value again from the recorded path, without moving the cursor or evaluating anything.
// In $a[f()] the call thus runs once, however often the element is looked up. With writing set, a
// variable or element that has gone in the meantime is created anew.
VarStore* InterpreterW::walkPath(const KyVariablePath& path, KyProgramStore& prg, bool writing)
{
    if (!path.name) return nullptr;
    VarStore* value = path.nameToken ? findGlobal(path.nameToken, writing)
                      : writing      ? globals.getVar_WithCreate(*path.name)
                                     : globals.getVar(path.name);
    for (const KyVariablePath::Step& step : path.steps) {
        // applyStep takes a step it could change, so it gets a copy and the recorded path stays as
        // it was.
        KyVariablePath::Step copy = step;
        value = applyStep(value, copy, prg, writing);
        if (prg.isError()) return nullptr;
    }
    return value;
}

// epoch must be the symbolEpoch taken before the code that might have deleted something ran; one
// taken afterwards would match and let a stale pointer through. The walk is a writing one, so a
// target deleted by its own right side is created again and still receives the value.
VarStore* InterpreterW::refind(VarStore* var, const KyVariablePath& path, uint64_t epoch, KyProgramStore& prg)
{
    // A variable itself goes only when a global is deleted; an element whenever its container changes.
    if (path.steps.empty() && epoch == symbolEpoch) return var;
    return walkPath(path, prg, true);
}

VarStore* InterpreterW::processVariable_GetRef(StrStore& name, KyProgramStore& prg, bool writing)
{
    KyVariablePath path;
    VarStore* value = resolveReference(path, prg, writing);
    // The name is copied because the path ends with this method. It is the variable's name alone,
    // without indexes and keys, and stays unchanged if no name was read.
    if (path.name) name = *path.name;
    return value;
}

void InterpreterW::processVariable_VarUndefined(KyProgramStore& prg)
{
    recordUndefined(prg, KyErr::ScriptCompoundOnUndefined);
}

// ---- variable expressions ----

bool InterpreterW::processVariable(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool valueWanted)
{
    try {
        KyVariablePath path;
        VarStore* var;
        if (const KyTokenClass* name = plainVariableName(prg)) {
            // No index, key, call or method: the chain and postfix steps would find nothing.
            path.name = &name->text;
            path.nameToken = name;
            // The lookup gets the position of the name token, and the cursor moves on to the
            // operator in the same step.
            var = findGlobalAt(prg, prg.cursor++, true);
            if (!var) return false;
        } else {
            var = resolveReference(path, prg, true);
            if (prg.isError() || !var) {
                result.reset();
                return false;
            }
            const uint64_t beforePostfix = prg.cursor;
            // True means that a call or an answering method has filled result, or that an error
            // ended the chain. False leaves the variable itself to be handled below.
            if (applyPostfix(result, prg, var, &path)) return !prg.isError();
            if (prg.isError()) return false;
            // A moved cursor shows that methods such as trim changed the value in place. Their
            // arguments or effects may have moved storage, so the variable is found again before
            // the operator is applied.
            if (prg.cursor != beforePostfix) {
                var = walkPath(path, prg, true);
                if (!var) return false;
            }
        }

        const KyTokenClass* op = prg.getNextToken();
        if (!op) return false;
        // Quoted text doesn't count as an operator, so a string "=" after a variable isn't taken
        // for an assignment.
        switch (op->isQuoted() ? 0u : op->kind) {
        case tkAssign: {
            VarStore value;
            // Taken before the right side runs, so that refind can tell whether a global was
            // deleted meanwhile.
            const uint64_t epoch = symbolEpoch;
            getVar(value, prg, true);
            if (prg.isError()) return false;
            // The right side may have changed the container of the target, as in $a[0] = f() where
            // f resets $a. Writing through the earlier pointer could then hit freed storage.
            var = refind(var, path, epoch, prg);
            if (!var) return false;
            if (valueWanted) {
                *var = value;
                // With the value wanted, the variable gets a copy and result the original;
                // otherwise the move spares a copy of a long string or array.
                result.move(value);
            } else {
                var->move(value);
            }
            return true;
        }
        case tkAndAssign: case tkShlAssign: case tkOrAssign: case tkShrAssign: case tkXorAssign: case tkDivAssign:
        case tkSubAssign: case tkModAssign: case tkMulAssign: case tkAddAssign:
            assignCompound(*var, op, result, prg, valueWanted, path);
            return true;
        case tkIncrement:
        case tkDecrement: {
            // An undefined variable isn't reported here, unlike with the compound assignments;
            // incrementValue deals with whatever type it finds.
            const long long v = var->incrementValue(op->kind == tkIncrement ? 1 : -1);
            if (valueWanted) result.setValueInt(v);
            return true;
        }
        case tkLeftPar: {
            StrStore text(u"found function call or unknown function '");
            text << *path.name << u"' where variable expected";
            prg.setErrorWithSource(KyErr::ScriptCallWhereVariable, text);
            return false;
        }
        default:
            // The token belongs to the surrounding expression. Putting it back also places the
            // cursor right behind the variable, where recordUndefined expects it.
            prg.ungetToken();
            if (var->type == VarStore::DATATYPE_UNDEFINED) recordUndefined(prg, KyErr::ScriptUndefinedVariable);
            if (valueWanted) result = *var;
            return !prg.isError();
        }
    } catch (const Exception& e) {
        throw Exception(KyErr::text(KyErr::ScriptVariableException) + u" in InterpreterW::processVariable(): " + e.Message);
    }
}

// Applies operators such as += to a target that must already have a value. The right side is
// evaluated first and the target then found again, so the left operand is the value the variable
// has after the right side ran: if f sets $a to 5, $a += f() adds to 5.
void InterpreterW::assignCompound(VarStore& target, const KyTokenClass* op, VarStore& result, KyProgramStore& prg,
                                  bool valueWanted, const KyVariablePath& path)
{
    if (target.type == VarStore::DATATYPE_UNDEFINED) {
        // Named up to the variable, without the operator.
        prg.ungetToken();
        processVariable_VarUndefined(prg);
        return;
    }
    // A constant right side is used where it lies, without a copy.
    VarStore evaluated;
    const uint64_t epoch = symbolEpoch;
    const VarStore* constant = fastConstant(prg);
    if (!constant) getVar(evaluated, prg, true);
    const VarStore& right = constant ? *constant : evaluated;
    if (prg.isError()) return;
    VarStore* var = refind(&target, path, epoch, prg);
    if (!var) return;
    // These helpers read their operands when called, so the conversion to integers happens for the
    // bit operators alone and not for division, subtraction or addition.
    const auto r = [&] { return integerReading(right); };
    const auto integers = [&](long long v) { var->setValueInt(v); };
    // The left shift works on the unsigned form, because shifting a negative signed number left
    // isn't defined in older C++ standards.
    const auto left = [&] { return static_cast<uint64_t>(integerReading(*var)); };
    switch (op->kind) {
    case tkAndAssign: integers(integerReading(*var) & r()); break;
    case tkOrAssign: integers(integerReading(*var) | r()); break;
    case tkXorAssign: integers(integerReading(*var) ^ r()); break;
    // The mask keeps the count within 0 to 63, as a shift by 64 or more is undefined. A count of
    // 65 therefore shifts by 1, and 64 leaves the number as it is.
    case tkShlAssign: integers(static_cast<long long>(left() << (r() & 63))); break;
    // This shift stays signed so that the sign is kept: -8 shifted by 1 gives -4.
    case tkShrAssign: integers(integerReading(*var) >> (r() & 63)); break;
    case tkDivAssign: var->op_Divide(right, prg.error); break;
    case tkModAssign: var->op_Modulo(right, prg.error); break;
    case tkSubAssign:
    case tkMulAssign: {
        // Subtraction and multiplication go through combine, which wants an operator token, so a
        // token with just the matching plain kind is built here.
        KyTokenClass plain;
        plain.kind = op->kind == tkSubAssign ? tkMinus : tkMul;
        combine(*var, &plain, right, prg);
        break;
    }
    case tkAddAssign:
        // Tested before op_Add touches the target, so a refused addition leaves the variable with
        // its old value.
        if (addWouldBeTooLong(*var, right, prg)) return;
        var->op_Add(right);
        break;
    default: break;
    }
    // After an error result is left as it was, so a failed operation doesn't pass on a value.
    if (valueWanted && !prg.isError()) result = *var;
}

// A shorter way for reading a plain variable: no path, no methods and no operators. The lookup
// doesn't create the variable, so a failed read leaves no undefined entry behind, unlike
// processVariable.
bool InterpreterW::processFastRead(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    const KyTokenClass* name = prg.getNextToken();
    if (!name) return false;
    const VariableStoreWithName* var = findGlobal(name, false);
    if (!var || var->type == VarStore::DATATYPE_UNDEFINED) {
        // Puts the name back so that the error is recorded at the variable and not at the token
        // after it.
        prg.ungetToken();
        StrStore text(u"undefined variable '$");
        text << name->text << u"'";
        prg.setErrorWithSource(KyErr::ScriptFastUndefinedVariable, text);
        return false;
    }
    result = *var;
    return true;
}

// Assigns to a plain name, evaluating into result and then copying that into the variable, so the
// assignment also yields its value. The operator token is passed over without a look, so the
// tokens at the cursor must be a name and a simple assignment.
bool InterpreterW::processFastAssign(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    // The position is kept instead of a pointer, since the variable is looked up after the right
    // side has run.
    const uint64_t nameIndex = prg.cursor;
    const KyTokenClass* name = prg.getNextToken();
    if (!name || !prg.getNextToken()) return false;
    result.reset();
    // A simple right side without getVar's frame, where getVar would come to it.
    if (prg.returnSeen || nesting >= MaxNestingDepth || &prg != program || !evaluateFast(result, prg))
        getVar(result, prg, true);
    // Leaves before the lookup, so a failed right side neither creates nor changes the variable.
    if (prg.isError()) return false;
    // Found after the right side, which may have removed or replaced the variable.
    static_cast<VarStore&>(*findGlobalAt(prg, nameIndex, true)) = result;
    return true;
}

// ---- calls and methods ----

bool InterpreterW::applyPostfix(VarStore& result, KyProgramStore& prg, VarStore* value, const KyVariablePath* path)
{
    for (;;) {
        const KyTokenClass* next = prg.getTokenAt(prg.cursor);
        if (!next || next->isQuoted()) return false;
        if (next->kind == tkLeftPar) {
            ++prg.cursor;
            return processVariable_DotFunction(result, prg, value, next);
        }
        if (next->kind != tkMethodDot) return false;
        const KyTokenClass* method = prg.getTokenAt(prg.cursor + 1);
        // Without a call mark the dot isn't a method, and the cursor hasn't moved yet, so the
        // caller finds the dot unread.
        if (!method || !method->isCall) return false;
        prg.cursor += 2;
        if (processVariable_DotFunction(result, prg, value, method, path) || prg.isError()) return true;
        // With a path the value is a variable that the method may have displaced, so it is looked
        // up again. Without one the pointer is simply used on.
        if (path) {
            value = walkPath(*path, prg, true);
            if (!value) return true;
        }
    }
}

// Passes over the parentheses of a method that takes no arguments. Whatever stands between them is
// not evaluated.
void InterpreterW::skipMethodParentheses(KyProgramStore& prg, const KyTokenClass*)
{
    // The compiler removes the "(" after some names; then only the ")" that closes it is left.
    const KyTokenClass* next = prg.getTokenAt(prg.cursor);
    // A linked "(" carries the index of its closing partner: with value 14 the cursor goes to 15,
    // the token behind the ")".
    if (next && next->kind == tkLeftPar && next->isLinked()) {
        prg.setCurrentTokenIndex(static_cast<uint64_t>(next->value) + 1);
        return;
    }
    // Here the opening parenthesis is already gone. Inner linked pairs are jumped as a whole so
    // that their ")" doesn't end the search, and a quoted ")" is text.
    while (prg.cursor < prg.count) {
        const KyTokenClass* t = prg.getTokenAt(prg.cursor++);
        if (t->isQuoted()) continue;
        if (t->kind == tkLeftPar && t->isLinked()) prg.setCurrentTokenIndex(static_cast<uint64_t>(t->value) + 1);
        else if (t->kind == tkRightPar) return;
    }
}

// Runs one method on value. The return value steers applyPostfix: true ends the chain, with an
// answer in result or an error, and false says that value was changed in place and more methods
// may follow.
bool InterpreterW::processVariable_DotFunction(VarStore& result, KyProgramStore& prg, VarStore* value,
                                               const KyTokenClass* method, const KyVariablePath* path)
{
    try {
        // An opening parenthesis in place of a method means that value itself is called as a
        // function.
        if (method->kind == tkLeftPar) {
            processVariable_Function(result, prg, *value);
            return true;
        }
        const auto answer = [&](long long v) {
            skipMethodParentheses(prg, method);
            result.setValueInt(v);
            return true;
        };
        // The parentheses are skipped before the change, and false lets a further method work on
        // the changed value.
        const auto change = [&](auto&& apply) {
            skipMethodParentheses(prg, method);
            apply();
            return false;
        };
        // Null for other types, so the text methods leave a number or array unchanged and the
        // string length of a non-string is 0.
        StrStore* text = value->type == VarStore::DATATYPE_STRING ? value->text : nullptr;
        switch (method->kind) {
        case kw_arrayLength: return answer(nextIndexOf(*value));
        // An empty array and a value that is no array both give -1, so the answer alone doesn't
        // tell them apart.
        case kw_lastIndex: return answer(value->type == VarStore::DATATYPE_ARRAY ? nextIndexOf(*value) - 1 : -1);
        case kw_isArray: return answer(value->type == VarStore::DATATYPE_ARRAY);
        case kw_isInt: return answer(value->type == VarStore::DATATYPE_INT64);
        case kw_isString: return answer(value->type == VarStore::DATATYPE_STRING);
        case kw_isSet: return answer(value->type != VarStore::DATATYPE_UNDEFINED);
        case kw_isNotSet: return answer(value->type == VarStore::DATATYPE_UNDEFINED);
        case kw_isEmpty: return answer(isEmptyValue(*value, false));
        case kw_isEmpty2: return answer(isEmptyValue(*value, true));
        case kw_isNotEmpty: return answer(!isEmptyValue(*value, false));
        case kw_stringLength: return answer(text ? static_cast<long long>(text->length) : 0);
        case kw_isZero:
            return answer((value->type == VarStore::DATATYPE_DOUBLE && value->payload.dbl == 0.0)
                          || (value->type == VarStore::DATATYPE_INT64 && value->payload.i64 == 0)
                          || (text && KyStuff::isZero(text->c_str(), KyStuff::ZeroMany)));
        case kw_collapseSpaces: return change([&] { if (text) text->normalizeText_HTML5(); });
        case kw_ltrim: return change([&] { if (text) text->chopSpaces_HTML5(StrStore::ChopStart); });
        case kw_rtrim: return change([&] { if (text) text->rtrim_HTML5(); });
        case kw_trim:
            return change([&] {
                if (text) text->chopSpaces_HTML5(StrStore::ChopBoth);
                else if (value->type == VarStore::DATATYPE_ARRAY) value->arrayOp(2);
            });
        // Case is changed within the existing buffer, so the length stays the same.
        case kw_toLower: return change([&] { if (text) KyWide::lowerInPlace(text->buffer, text->length); });
        case kw_toUpper: return change([&] { if (text) KyWide::upperInPlace(text->buffer, text->length); });
        case kw_toFloat: return change([&] { value->convertToFloat(); });
        case kw_toInt: return change([&] { value->convertToInt(); });
        case kw_reset:
        case kw_unset: return change([&] { value->reset(); });
        case kw_resetInt: return change([&] { value->setValueInt(0); });
        // The cast picks the overload for strings, as a bare nullptr would leave the choice
        // between pointer types open.
        case kw_resetString: return change([&] { value->setValue(static_cast<const KyStuff::StringBase*>(nullptr)); });
        case kw_resetArray:
            return change([&] {
                // The old content is released first, so an array that is already filled starts
                // afresh instead of keeping its elements.
                value->reset();
                value->setDataTypeAux(VarStore::DATATYPE_ARRAY);
            });
        case kw_resetStringSetCase:
        case kw_resetStringSetNoCase:
            return change([&] {
                value->reset();
                value->setDataTypeAux(method->kind == kw_resetStringSetCase ? VarStore::DATATYPE_SET_CASE
                                                                            : VarStore::DATATYPE_SET_NOCASE);
            });
        case kw_hasValue:
        // This method and the next two read their own arguments, so the parentheses are not
        // skipped here as they are for answer and change.
        case kw_hasValueNoCase: return process_hasValue(result, prg, value, method, path);
        case kw_insert: return process_insert(result, prg, value, method, path);
        case kw_setToVar: return process_setToVar(result, prg, value, method, path);
        default: break;
        }
        // A key of an array that holds a function value is called like a method.
        if (const VarStore* element = value->getVarWithKey(method->text.c_str(), method->text.length);
            element && element->type == VarStore::DATATYPE_FUNCTION) {
            // The "(" may already have been removed from the tokens, so it is stepped over if it
            // is there and not demanded.
            const KyTokenClass* open = prg.getTokenAt(prg.cursor);
            if (open && open->kind == tkLeftPar) ++prg.cursor;
            // A copy is called, because the function may change or free the array that holds the
            // element.
            const VarStore function(*element);
            processVariable_Function(result, prg, function);
            return true;
        }
        StrStore message(u"found unknown function '");
        message << method->text << u"()'";
        prg.setErrorWithSource(KyErr::ScriptUnknownMethod, message);
        // True with an error recorded stops the chain, so no further method is tried on the value.
        return true;
    } catch (const Exception& e) {
        throw Exception(KyErr::text(KyErr::ScriptMethodException) + u": " + e.Message);
    }
}
