// InterpreterW: the evaluator (getVar), its handler table by token kind, the binary operators with
// their grouping, truth, and the argument readers getInteger and getString.
#include <array>
#include <new>
#include <vector>

#include "InterpreterW.h"
#include "KyErrorNumbers.h"

using namespace KyToken;

namespace {

// Sizes the keyword table so that a token kind is its own index. kw_writeFile has to stay the
// highest kind stored there, as std::array does not check the index and a larger one would write
// past the end.
constexpr size_t KeywordKinds = kw_writeFile + 1;
// Host kinds form a second numbered range with its own table; the index there is the kind minus
// FirstHostKind.
constexpr uint32_t FirstHostKind = host_CurrentTarget;
constexpr uint32_t LastHostKind = host_getEngineVar;

using Handler = InterpreterW::Handler;

// The empty braces set every slot to null, and null means that the kind has no handler. A kind
// left out of handlerTables() is therefore not an error here: dispatch goes on to try it as a user
// function call.
struct HandlerTables {
    std::array<Handler, KeywordKinds> keywords{};
    std::array<Handler, LastHostKind - FirstHostKind + 1> hostKinds{};
};

const HandlerTables& handlerTables()
{
    // A local static is built on the first call only, and the language makes that safe between
    // threads. The reference returned stays valid until the program ends.
    static const HandlerTables tables = [] {
        HandlerTables t;
        auto& k = t.keywords;
        k[tkFloat] = k[tkInt] = k[tkString] = &InterpreterW::processConstant;
        k[tkLeftBrace] = &InterpreterW::processBlock;
        k[tkLeftPar] = &InterpreterW::processParenthesis;
        // These two kinds need a handler although they give no value: without one, dispatch would
        // record them as bad tokens.
        k[tkRightBrace] = k[tkSemicolon] = &InterpreterW::processNoValue;
        k[tkRightBracket] = &InterpreterW::processEndBracket;
        k[tkVar] = &InterpreterW::processVariable;
        k[tkVarBeforeSeparator] = &InterpreterW::processFastRead;
        k[tkVarBeforeAssign] = &InterpreterW::processFastAssign;
        k[kw_do] = &InterpreterW::process_do;
        k[kw_for] = &InterpreterW::process_for;
        k[kw_function] = &InterpreterW::process_function;
        k[kw_if] = &InterpreterW::process_if;
        k[kw_return] = &InterpreterW::process_return;
        k[kw_unDefine] = &InterpreterW::process_unDefine;
        k[kw_unset] = &InterpreterW::processUnSet;
        k[kw_while] = &InterpreterW::processWhile;
        // attribute-value checks, conversions and dissection
        k[kw_checkString] = &InterpreterW::process_checkString;
        k[kw_checkStringEx] = &InterpreterW::process_checkStringEx;
        k[kw_checkArray] = &InterpreterW::process_checkArray;
        k[kw_checkArrayKeys] = &InterpreterW::process_checkArrayKeys;
        k[kw_convertString] = &InterpreterW::process_convertString;
        k[kw_convertStringEx] = &InterpreterW::process_convertStringEx;
        k[kw_dissect] = &InterpreterW::process_dissect;
        // Built-ins of values and matching, and of files, processes, time and the system.
        k[kw_toInt] = &InterpreterW::process_toInt;
        k[kw_toFloat] = &InterpreterW::process_toFloat;
        k[kw_toString] = &InterpreterW::process_toString;
        k[kw_toStringF] = &InterpreterW::process_toStringF;
        // Where several kinds share one handler, it can tell them apart by the kind of the token
        // it is passed.
        k[kw_getValueInt] = k[kw_getValueString] = k[kw_getValueFloat] = &InterpreterW::process_getValue;
        k[kw_isDefined] = &InterpreterW::process_isDefined;
        k[kw_isSet] = k[kw_isSetAny] = &InterpreterW::process_isSet;
        k[kw_setInt] = &InterpreterW::process_setInt;
        k[kw_eval] = &InterpreterW::process_eval;
        k[kw_random] = &InterpreterW::process_random;
        k[kw_matchCase] = k[kw_matchNoCase] = k[kw_matchNumber] = &InterpreterW::process_matchCase;
        k[kw_matchRegEx] = &InterpreterW::process_matchRegEx;
        k[kw_replaceRegEx] = &InterpreterW::process_replaceRegEx;
        k[kw_ShellExecute] = &InterpreterW::process_ShellExecute;
        k[kw_deleteFile] = &InterpreterW::process_deleteFile;
        k[kw_existsFile] = k[kw_existsFolder] = &InterpreterW::process_existsFile;
        k[kw_getFileInfo] = &InterpreterW::process_getFileInfo;
        k[kw_readFile] = &InterpreterW::process_readFile;
        k[kw_writeFile] = &InterpreterW::writeFileRP;
        k[kw_date] = k[kw_time] = &InterpreterW::processTime;
        k[kw_sleep] = &InterpreterW::process_sleep;
        k[kw_setPriority] = &InterpreterW::process_setPriority;
        k[kw_playSound] = &InterpreterW::process_playSound;
        k[kw_clearCookies] = &InterpreterW::process_clearCookies;
        k[kw_resetLinkCache] = &InterpreterW::process_resetLinkCache;
        k[kw_getSourceLine] = &InterpreterW::process_getSourceLine;
        k[kw_checkVersion] = &InterpreterW::process_checkVersion;
        k[kw_isDestructiveFunctionsEnabled] = &InterpreterW::process_isDestructiveFunctionsEnabled;
        auto& h = t.hostKinds;
        // The subtraction must be repeated in each line here, because handlerFor looks host kinds
        // up by the same offset.
        h[host_CurrentTarget - FirstHostKind] = &InterpreterW::process_CurrentTarget;
        h[host_CurrentTargetWithRedirect - FirstHostKind] = &InterpreterW::process_CurrentTarget;
        h[host_ProgressMessage - FirstHostKind] = &InterpreterW::process_ProgressMessage;
        h[host_addTarget - FirstHostKind] = &InterpreterW::process_addTarget;
        h[host_addTarget_ASync - FirstHostKind] = &InterpreterW::process_addTarget;
        h[host_getEngineVar - FirstHostKind] = &InterpreterW::process_getEngineVar;
        // Built-ins of arrays, JSON and text.
        k[kw_json_decode] = &InterpreterW::process_json_decode;
        k[kw_json_encode] = &InterpreterW::process_json_encode;
        k[kw_beginsWithCase] = k[kw_beginsWithNoCase] = &InterpreterW::process_beginsWith;
        k[kw_endsWithCase] = k[kw_endsWithNoCase] = &InterpreterW::process_endsWith;
        k[kw_strpos] = &InterpreterW::process_strpos;
        k[kw_stripos] = &InterpreterW::process_stripos;
        k[kw_strlen] = &InterpreterW::process_strlen;
        k[kw_strcmp] = k[kw_stricmp] = k[kw_strncmp] = k[kw_strnicmp] = &InterpreterW::process_strcmp;
        k[kw_getMidString] = &InterpreterW::process_getMidString;
        k[kw_getStringBetween] = &InterpreterW::process_getStringBetween;
        k[kw_replaceStringCase] = k[kw_replaceStringNoCase] = &InterpreterW::process_replaceString;
        k[kw_ltrim] = &InterpreterW::process_ltrim;
        k[kw_rtrim] = &InterpreterW::process_rtrim;
        k[kw_trim] = &InterpreterW::process_trim;
        k[kw_toLower] = &InterpreterW::process_toLower;
        k[kw_toUpper] = &InterpreterW::process_toUpper;
        k[kw_pluralize] = &InterpreterW::process_pluralize;
        k[kw_htmlspecialchars] = &InterpreterW::process_htmlspecialchars;
        k[kw_encodeUrl] = &InterpreterW::process_encodeUrl;
        k[kw_decodeUrl] = &InterpreterW::process_decodeUrl;
        return t;
    }();
    return tables;
}

// Has to list the same kinds as the cases of combine. getVar asks here before it waits for a right
// operand; a kind accepted here but absent there would throw only after that operand had been
// evaluated, with its side effects.
bool isBinaryKind(uint32_t kind)
{
    switch (kind) {
    case tkMul: case tkBitAnd: case tkShl: case tkBitOr: case tkShr: case tkBitXor: case tkEqual: case tkDiv:
    case tkGreater: case tkGreaterEqual: case tkIdentical: case tkNotIdentical: case tkNotEqual: case tkLess:
    case tkLessEqual: case tkLogicalAnd: case tkLogicalOr: case tkMinus: case tkMod: case tkPlus:
        return true;
    default:
        return false;
    }
}

// The right side of "*" and "-" after a float: its integer or float value, 0.0 for other types.
double floatOperand(const VarStore& v)
{
    if (v.type == VarStore::DATATYPE_DOUBLE) return v.payload.dbl;
    if (v.type == VarStore::DATATYPE_INT64) return static_cast<double>(v.payload.i64);
    return 0.0;
}

// An upper estimate for addWouldBeTooLong, which has to decide before the sum is built. Numbers
// are not formatted to find their length but count as 400, so a string of 700 characters plus the
// integer 5 counts as 1100.
size_t textLength(const VarStore& v)
{
    if (v.type == VarStore::DATATYPE_STRING) return v.text ? v.text->length : 0;
    if (v.type == VarStore::DATATYPE_INT64 || v.type == VarStore::DATATYPE_DOUBLE) return 400;
    return 0;
}

// One operator waiting for its right operand, or a unary "!" or "-" waiting for the rest.
struct Pending {
    VarStore left;
    // Points at a token of the running program and is not owned.
    const KyTokenClass* op = nullptr;
    bool unary = false;
};

// The waiting operators of one expression: the first few in place (made only when used, as most
// expressions have none), the rest on the heap.
class PendingStack {
public:
    PendingStack() = default;
    // Copying is ruled out because the raw bytes of storage hold live objects, which a bytewise
    // copy would leave with two owners.
    PendingStack(const PendingStack&) = delete;
    PendingStack& operator=(const PendingStack&) = delete;
    // getVar can leave by return or exception while operators still wait. Objects made by
    // placement new are not destroyed on their own, so they are popped here.
    ~PendingStack()
    {
        while (used > 0) pop();
    }
    bool empty() const { return used == 0; }
    // The fifth entry is the first to go to the heap. A later push may move the heap entries, so
    // the reference returned is good only until then. The count rises after construction, so a
    // constructor that throws leaves it correct.
    Pending& push(const KyTokenClass* op, bool unary)
    {
        Pending* p = used < InPlace ? new (slot(used)) Pending() : &overflow.emplace_back();
        ++used;
        p->op = op;
        p->unary = unary;
        return *p;
    }
    // The stack must not be empty. Entries leave in reverse order, so the heap part holds
    // something only while more than InPlace entries are in use.
    Pending& back() { return used <= InPlace ? *slot(used - 1) : overflow.back(); }
    void pop()
    {
        // Mirrors the choice made in push, and so has to test the count before lowering it. An
        // entry in place needs its destructor called by hand, as the bytes under it are reused.
        if (used > InPlace) overflow.pop_back();
        else slot(used - 1)->~Pending();
        --used;
    }

private:
    static constexpr size_t InPlace = 4;
    Pending* slot(size_t i) { return reinterpret_cast<Pending*>(storage) + i; }
    // Plain bytes with the alignment of Pending, so an expression without operators constructs no
    // VarStore here.
    alignas(Pending) unsigned char storage[InPlace * sizeof(Pending)];
    std::vector<Pending> overflow;
    // Counts the entries in place and those on the heap together.
    size_t used = 0;
};

// Unary "-": integers and floats negated, a string by its 32-bit reading, anything else 0.
void negate(VarStore& v)
{
    switch (v.type) {
    // Subtracting as unsigned makes the lowest 64-bit integer wrap to itself, where a signed
    // negation would be undefined.
    case VarStore::DATATYPE_INT64: v.setValueInt(static_cast<long long>(0ULL - static_cast<uint64_t>(v.payload.i64))); break;
    case VarStore::DATATYPE_DOUBLE: v.setValueFloat(-v.payload.dbl); break;
    case VarStore::DATATYPE_STRING: v.setValueInt(-VarStore::readInt32(v.text)); break;
    default: v.setValueInt(0); break;
    }
}

}  // namespace

// Null comes back both for a kind outside the two ranges and for an unfilled slot, so callers must
// test the result before calling through it.
InterpreterW::Handler InterpreterW::handlerFor(uint32_t kind)
{
    const HandlerTables& t = handlerTables();
    if (kind < KeywordKinds) return t.keywords[kind];
    if (kind >= FirstHostKind && kind <= LastHostKind) return t.hostKinds[kind - FirstHostKind];
    return nullptr;
}

InterpreterW::NestingGuard::NestingGuard(InterpreterW& interpreter, KyProgramStore& prg) : owner(interpreter)
{
    // The level is counted even when it exceeds the limit. Exactly MaxNestingDepth levels are
    // allowed; the next one fails.
    fine = ++owner.nesting <= MaxNestingDepth;
    // An error already recorded is kept, so the first cause is the one reported.
    if (!fine && !prg.isError()) {
        StrStore text(u"expressions or statements nested deeper than ");
        text << static_cast<unsigned long long>(MaxNestingDepth) << u" levels";
        prg.setErrorWithSource(KyErr::ScriptNestingTooDeep, text);
    }
}

// ---- truth and readings ----

bool InterpreterW::isTrue(const VarStore& v)
{
    // Gives the same answer as integerReading(v) != 0 for each type, and the two must be changed
    // together. A non-empty string is thus not true by itself: its integer reading has to differ
    // from 0.
    switch (v.type) {
    case VarStore::DATATYPE_STRING: return VarStore::readInt32(v.text) != 0;
    case VarStore::DATATYPE_INT64: return v.payload.i64 != 0;
    case VarStore::DATATYPE_DOUBLE: return VarStore::truncToInt64(v.payload.dbl) != 0;
    default: return false;
    }
}

long long InterpreterW::integerReading(const VarStore& v)
{
    // Types other than text and numbers read as 0, so combine can ask for a reading of any operand
    // without checking its type first.
    switch (v.type) {
    case VarStore::DATATYPE_STRING: return VarStore::readInt32(v.text);
    case VarStore::DATATYPE_INT64: return v.payload.i64;
    case VarStore::DATATYPE_DOUBLE: return VarStore::truncToInt64(v.payload.dbl);
    default: return 0;
    }
}

// ---- getVar ----

void InterpreterW::getVar(VarStore& result, KyProgramStore& prg, bool valueWanted)
{
    // Once a return statement has run, evaluation does nothing: the result and the cursor stay as
    // they were.
    if (prg.returnSeen) return;
    NestingGuard nested(*this, prg);
    if (!nested.ok()) return;
    // When evaluateFast declines, it has changed neither the cursor nor the result, so the general
    // path can start from the same token.
    if (valueWanted && &prg == program && evaluateFast(result, prg)) return;
    // Operators group from the right: "a - b - c" is a - (b - c), and a unary "!" or "-" applies to
    // the whole rest. Operands are read left to right and the waiting operators kept here, so a
    // long chain does not recurse.
    PendingStack pending;
    // Each turn reads one operand with the unary signs before it, then the operator after it. The
    // loop ends when no binary operator follows, and the waiting operators are applied below.
    for (;;) {
        if (prg.returnSeen || prg.isError()) return;
        if (prg.cursor >= prg.count) {
            prg.getTokenError();
            return;
        }
        const KyTokenClass* t = prg.getTokenAt(prg.cursor++);
        // A minus met here stands where an operand is due, so it is a sign. One that follows an
        // operand is picked up further down as a binary operator.
        if (t->kind == tkNot || t->kind == tkMinus) {
            pending.push(t, true);
            continue;
        }
        // False ends the reading, not the evaluation: unless an error was recorded, operators
        // already waiting are still applied to the current result.
        if (!dispatch(result, prg, t, valueWanted)) break;
        if (prg.isError()) return;

        // A call of the value, or one method applied to it.
        if (const KyTokenClass* next = prg.getTokenAt(prg.cursor)) {
            if (next->kind == tkLeftPar) {
                ++prg.cursor;
                // The result is passed twice, as the place for the answer and as the value being
                // called.
                processVariable_DotFunction(result, prg, &result, next);
            } else if (next->kind == tkMethodDot) {
                const KyTokenClass* method = prg.getTokenAt(prg.cursor + 1);
                if (method && method->isCall) {
                    // Steps over the dot and the method name together, so the method starts at its
                    // opening parenthesis. A dot without a call after it is left unread.
                    prg.cursor += 2;
                    processVariable_DotFunction(result, prg, &result, method);
                }
            }
            if (prg.isError()) return;
        }

        const KyTokenClass* op = prg.getTokenAt(prg.cursor);
        // The cursor stays on a token that is no operator, such as a closing parenthesis or a
        // comma, for the caller to check.
        if (!op || op->isQuoted() || !(op->flags & KyTokenClass::FlagBinary)) break;
        ++prg.cursor;
        if (op->flags & KyTokenClass::FlagChild) {
            // A quoted string bound to "==" or "!=" before ")" or "{" is compared as text, and the
            // expression ends.
            const StrStore none(0, 0, 0);
            // A bound operator without a child token is compared with empty text.
            const StrStore& text = op->child ? op->child->text : none;
            if (op->kind == tkEqual) {
                result.op_Equality(text);
            } else if (op->kind == tkNotEqual) {
                VarStore right;
                right.setValue(&text);
                result.op_Inequality(right);
            } else {
                throw Exception(KyErr::text(KyErr::ScriptBoundOperator));
            }
            break;
        }
        if (!isBinaryKind(op->kind)) throw Exception(KyErr::text(KyErr::ScriptNoBinaryMeaning));
        // The left operand is moved out, which frees result to receive the next operand.
        pending.push(op, false).left.move(result);
    }
    // The newest operator is applied first, and its outcome becomes the right operand of the one
    // before. No operator binds tighter than another: "2 * 3 + 4" computes 3 + 4 = 7, then 2 * 7 =
    // 14. Likewise "-2 + 5" computes 7 and then negates it to -7.
    while (!pending.empty() && !prg.isError() && !prg.returnSeen) {
        Pending& p = pending.back();
        if (!p.unary) {
            combine(p.left, p.op, result, prg);
            result.move(p.left);
        } else if (p.op->kind == tkNot) {
            // The conversion comes first because payload.i64 may be read only when the value is an
            // integer.
            result.convertToInt();
            result.setValueInt(result.payload.i64 == 0 ? 1 : 0);
        } else {
            negate(result);
        }
        // Ends the life of p, so it has to come after the last use of the entry.
        pending.pop();
    }
}

// ---- simple expressions ----

namespace {

// The integer result of a binary operator, as combine computes it for two integers.
long long integerOperation(KyTokenType kind, long long l, long long r)
{
    // Arithmetic is done unsigned so that an overflow wraps around; in signed integers it would be
    // undefined. combine does the same, and the two must agree or a script's result would depend
    // on the path taken.
    const auto u = [](long long v) { return static_cast<uint64_t>(v); };
    switch (kind) {
    case tkMul: return static_cast<long long>(u(l) * u(r));
    case tkMinus: return static_cast<long long>(u(l) - u(r));
    case tkPlus: return static_cast<long long>(u(l) + u(r));
    case tkBitAnd: return l & r;
    case tkBitOr: return l | r;
    case tkBitXor: return l ^ r;
    // The mask keeps the count within 0 to 63, as a larger shift is undefined: 1 << 65 shifts by 1
    // and gives 2.
    case tkShl: return static_cast<long long>(u(l) << (r & 63));
    case tkShr: return l >> (r & 63);
    case tkEqual: case tkIdentical: return l == r;
    case tkNotEqual: case tkNotIdentical: return l != r;
    case tkGreater: return l > r;
    case tkGreaterEqual: return l >= r;
    case tkLess: return l < r;
    case tkLessEqual: return l <= r;
    case tkLogicalAnd: return l != 0 && r != 0;
    case tkLogicalOr: return l != 0 || r != 0;
    // Division and modulo have no case above, so an expression prepared for the fast path must not
    // contain them.
    default: throw Exception(KyErr::text(KyErr::ScriptNoBinaryMeaning));
    }
}

}  // namespace

VariableStoreWithName* InterpreterW::findGlobalAt(KyProgramStore& prg, uint64_t index, bool create)
{
    // The slot remembers the variable found for the token at this index. Indexes are only
    // meaningful for the interpreter's main program, so any other store gets no slot and is
    // searched each time.
    KyFastExpressions::VariableSlot* slot = &prg == program ? fastExpressions.variableSlotAt(prg, index) : nullptr;
    // A remembered pointer counts only while symbolEpoch is the one it was stored under; after a
    // change the variable may be gone, and it is looked up again.
    if (slot && slot->variable && slot->epoch == symbolEpoch) return slot->variable;
    VariableStoreWithName* variable = findGlobal(prg.getTokenAt(index), create);
    // A failed search is not remembered, so a variable defined later is still found.
    if (slot && variable) *slot = KyFastExpressions::VariableSlot{variable, symbolEpoch};
    return variable;
}

bool InterpreterW::evaluateFast(VarStore& result, KyProgramStore& prg)
{
    // Returning false anywhere below must leave result and cursor alone, since getVar then
    // evaluates the same tokens again.
    KyFastExpressions::Expression* e = fastExpressions.at(prg, prg.cursor);
    if (!e) return false;
    if (e->operandCount == 1) {
        KyFastExpressions::Operand& o = e->operands[0];
        switch (o.kind) {
        case KyFastExpressions::Operand::Integer: result.setValueInt(o.value); break;
        case KyFastExpressions::Operand::Constant: processConstant(result, prg, o.token, true); break;
        case KyFastExpressions::Operand::Variable: {
            const VariableStoreWithName* var = fastVariable(o);
            // An undefined variable is left to the general path.
            if (!var || var->type == VarStore::DATATYPE_UNDEFINED) return false;
            result = *var;
            break;
        }
        }
        prg.cursor = e->end;
        return true;
    }
    // Relies on operandCount being no larger than MaxOperands.
    long long values[KyFastExpressions::MaxOperands];
    for (size_t i = 0; i < e->operandCount; ++i) {
        KyFastExpressions::Operand& o = e->operands[i];
        if (o.kind == KyFastExpressions::Operand::Integer) {
            values[i] = o.value;
            continue;
        }
        const VariableStoreWithName* var = fastVariable(o);
        // The type is tested on each run, as a variable may hold an integer now and a string
        // later. The values are all gathered before anything is computed, so giving up here has no
        // effect to undo.
        if (!var || var->type != VarStore::DATATYPE_INT64) return false;
        values[i] = var->payload.i64;
    }
    // Grouped from the right, as the general path does.
    size_t i = e->operandCount - 1;
    // Starts with the last operand; operators[i] stands between operands i and i + 1. For "8 - 5 -
    // 1" the value goes from 1 to 5 - 1 = 4 and then to 8 - 4 = 4.
    long long value = values[i];
    while (i-- > 0) value = integerOperation(e->operators[i], values[i], value);
    result.setValueInt(value);
    prg.cursor = e->end;
    return true;
}

bool InterpreterW::runFastStatement(VarStore& result, KyProgramStore& prg, bool valueWanted)
{
    // False tells the caller that nothing was consumed and the statement still has to run the
    // general way. True means it is dealt with, even if a finished call or the nesting limit kept
    // it from running.
    if (&prg != program || fastExpressions.statementAt(prg, prg.cursor) == KyFastExpressions::StatementGeneral)
        return false;
    const KyTokenClass* t = prg.getTokenAt(prg.cursor);
    const Handler handler = handlerFor(t->kind);
    if (!handler) return false;
    if (prg.returnSeen) return true;
    // Repeats the checks getVar makes, because this way in bypasses it and the handler may
    // recurse.
    NestingGuard nested(*this, prg);
    if (!nested.ok()) return true;
    // Handlers expect the cursor just behind their own token, as getVar leaves it. The answer of
    // the handler is dropped; an error is found in prg.
    ++prg.cursor;
    (this->*handler)(result, prg, t, valueWanted);
    return true;
}

const VarStore* InterpreterW::fastConstant(KyProgramStore& prg)
{
    // What getVar would find first: a finished call, an error or the nesting limit.
    if (prg.returnSeen || prg.isError() || nesting >= MaxNestingDepth || &prg != program) return nullptr;
    const KyFastExpressions::Expression* e = fastExpressions.at(prg, prg.cursor);
    if (!e || e->operandCount != 1 || e->operands[0].kind == KyFastExpressions::Operand::Variable) return nullptr;
    prg.cursor = e->end;
    // The constant belongs to the prepared expression and is lent out without a copy. The caller
    // must neither free it nor keep it beyond that expression.
    return &e->constant;
}

// ---- dispatch ----

bool InterpreterW::dispatch(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool valueWanted)
{
    if (const Handler handler = handlerFor(t->kind)) return (this->*handler)(result, prg, t, valueWanted);
    // The default path: a name followed by "(" calls a user function.
    if (t->isCall && !t->isQuoted()) {
        // True is returned even if the call failed, so getVar has to test prg.isError() after each
        // dispatch.
        processUserFunction(result, prg, t);
        return true;
    }
    recordBadToken(prg, t);
    return false;
}

void InterpreterW::recordBadToken(KyProgramStore& prg, const KyTokenClass* t)
{
    StrStore text(u"bad token '");
    text << t->text << u"' where expression or function expected";
    prg.setErrorWithSource(KyErr::ScriptBadToken, text);
}

bool InterpreterW::processConstant(VarStore& result, KyProgramStore&, const KyTokenClass* t, bool)
{
    // evaluateFast uses this method too, so a literal gets the same value on both paths.
    KyFastExpressions::setConstant(result, t);
    return true;
}

bool InterpreterW::processParenthesis(VarStore& result, KyProgramStore& prg, const KyTokenClass*, bool)
{
    // The opening parenthesis is already consumed. Each pair costs one nesting level through this
    // recursion, unlike a long chain of operators, and the inner value is wanted even if the outer
    // one is not.
    getVar(result, prg, true);
    if (prg.isError()) return false;
    prg.checkForRightPar(u" for expression");
    return !prg.isError();
}

bool InterpreterW::processNoValue(VarStore&, KyProgramStore&, const KyTokenClass*, bool)
{
    // The semicolon or right brace stays consumed, and result keeps what it held.
    return false;
}

bool InterpreterW::processEndBracket(VarStore&, KyProgramStore& prg, const KyTokenClass*, bool)
{
    // Unlike the other tokens without a value, the bracket is put back so that the caller finds it
    // at the cursor.
    prg.ungetToken();
    return false;
}

// ---- operators ----

void InterpreterW::combine(VarStore& left, const KyTokenClass* op, const VarStore& right, KyProgramStore& prg)
{
    const auto integers = [&](long long v) { left.setValueInt(v); };
    // The outcome of each case replaces left, while right is only read.
    const long long r = integerReading(right);
    switch (op->kind) {
    case tkMul:
        // The left type alone decides: 2.5 * 2 gives the float 5.0, while 2 * 2.5 takes the
        // integer reading of 2.5 and gives an integer.
        if (left.type == VarStore::DATATYPE_DOUBLE) left.setValueFloat(left.payload.dbl * floatOperand(right));
        else integers(static_cast<long long>(static_cast<uint64_t>(integerReading(left)) * static_cast<uint64_t>(r)));
        break;
    case tkMinus:
        if (left.type == VarStore::DATATYPE_DOUBLE) left.setValueFloat(left.payload.dbl - floatOperand(right));
        else integers(static_cast<long long>(static_cast<uint64_t>(integerReading(left)) - static_cast<uint64_t>(r)));
        break;
    case tkBitAnd: integers(integerReading(left) & r); break;
    case tkBitOr: integers(integerReading(left) | r); break;
    case tkBitXor: integers(integerReading(left) ^ r); break;
    case tkShl: integers(static_cast<long long>(static_cast<uint64_t>(integerReading(left)) << (r & 63))); break;
    case tkShr: integers(integerReading(left) >> (r & 63)); break;
    case tkEqual: left.op_Equality(right); break;
    case tkNotEqual: left.op_Inequality(right); break;
    // Different types are never identical, so the integer 1 and the float 1.0 fail here before
    // their values are compared.
    case tkIdentical: integers(left.type == right.type && left.op_IdenticalAux(right) ? 1 : 0); break;
    case tkNotIdentical: integers(left.type == right.type && left.op_IdenticalAux(right) ? 0 : 1); break;
    case tkGreater: integers(left > right ? 1 : 0); break;
    case tkGreaterEqual: integers(left >= right ? 1 : 0); break;
    case tkLess: integers(left < right ? 1 : 0); break;
    case tkLessEqual: integers(left <= right ? 1 : 0); break;
    // Nothing is skipped: getVar has evaluated both sides by now, so in "a && f()" the function
    // runs even when a is 0. The same holds for the logical or.
    case tkLogicalAnd: integers(isTrue(left) && isTrue(right) ? 1 : 0); break;
    case tkLogicalOr: integers(isTrue(left) || isTrue(right) ? 1 : 0); break;
    case tkDiv: left.op_Divide(right, prg.error); break;
    case tkMod: left.op_Modulo(right, prg.error); break;
    case tkPlus:
        // Tested before adding, so on refusal left is unchanged and the oversized string is never
        // built.
        if (addWouldBeTooLong(left, right, prg)) return;
        left.op_Add(right);
        break;
    default: throw Exception(KyErr::text(KyErr::ScriptNoBinaryMeaning));
    }
}

bool InterpreterW::addWouldBeTooLong(const VarStore& left, const VarStore& right, KyProgramStore& prg) const
{
    // Two numbers cannot form a string, so the limit does not concern them.
    if (left.type != VarStore::DATATYPE_STRING && right.type != VarStore::DATATYPE_STRING) return false;
    // A sum of exactly maxStringLength is still allowed.
    if (textLength(left) + textLength(right) <= maxStringLength) return false;
    StrStore text(u"string longer than ");
    text << static_cast<unsigned long long>(maxStringLength) << u" characters";
    prg.setErrorWithSource(KyErr::ScriptStringTooLong, text);
    return true;
}

// ---- argument readers ----

long long InterpreterW::getInteger(KyProgramStore& prg)
{
    VarStore v;
    getVar(v, prg, true);
    // A failure does not show in the number returned, as 0 is also an ordinary value; the caller
    // has to ask prg.isError().
    return integerReading(v);
}

void InterpreterW::getString(StrStore& out, KyProgramStore& prg)
{
    VarStore v;
    getVar(v, prg, true);
    switch (v.type) {
    case VarStore::DATATYPE_STRING:
        // v is local and about to be destroyed, so its text is taken over rather than copied. A
        // string value may have no text object at all, which counts as empty.
        if (v.text) out = std::move(*v.text);
        else out.reset();
        break;
    case VarStore::DATATYPE_INT64:
    case VarStore::DATATYPE_DOUBLE: {
        const StrStore* text = v.getValueString2();
        // Copied rather than moved, because the text is reached through a pointer to const.
        out = *text;
        break;
    }
    // Whatever is neither text nor number yields an empty string without recording an error.
    default: out.reset(); break;
    }
}
