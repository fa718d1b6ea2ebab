// KyFastExpressions: finding the simple expressions of a program's tokens.
#include "KyFastExpressions.h"

using namespace KyToken;

namespace {

// A quoted token is ruled out before its kind is looked at, so no quoted text can end an
// expression. The token that ends one is not part of it; analyseStatement asks the same question
// about the token after "++" or "--".
bool endsExpression(const KyTokenClass* t)
{
    if (t->isQuoted()) return false;
    switch (t->kind) {
    case tkSemicolon: case tkRightPar: case tkRightBracket: case tkComma: return true;
    default: return false;
    }
}

// The binary operators whose integer results need no error.
bool isIntegerOperator(const KyTokenClass* t)
{
    // The binary flag is required because the kind alone does not settle the use: a "-" without it
    // is refused here.
    if (t->isQuoted() || !(t->flags & KyTokenClass::FlagBinary) || (t->flags & KyTokenClass::FlagChild)) return false;
    switch (t->kind) {
    case tkMul: case tkBitAnd: case tkShl: case tkBitOr: case tkShr: case tkBitXor: case tkEqual:
    case tkGreater: case tkGreaterEqual: case tkIdentical: case tkNotIdentical: case tkNotEqual: case tkLess:
    case tkLessEqual: case tkLogicalAnd: case tkLogicalOr: case tkMinus: case tkPlus:
        return true;
    default:
        return false;
    }
}

}  // namespace

void KyFastExpressions::setConstant(VarStore& out, const KyTokenClass* t)
{
    // Anything that is neither integer nor float is stored as text, so callers must pass a
    // constant token.
    if (t->kind == tkInt) out.setValueInt(t->value);
    else if (t->kind == tkFloat) out.setValueFloat(t->getFloatValue());
    else out.setValue(&t->text);
}

void KyFastExpressions::reset(const KyProgramStore* prg)
{
    // Without a program, or with one that has no tokens, count becomes 0, and the index tests in
    // the header then refuse every index.
    tokens = prg ? prg->tokens : nullptr;
    count = prg && prg->tokens ? prg->count : 0;
    known.assign(static_cast<size_t>(count), Unknown);
    statements.assign(static_cast<size_t>(count), StatementUnknown);
    variables.assign(static_cast<size_t>(count), VariableSlot());
    // Clearing first destroys the old expressions; resize alone would keep them for the new
    // tokens. Pointers handed out by at() or variableSlotAt() do not survive a reset.
    entries.clear();
    entries.resize(static_cast<size_t>(count));
}

void KyFastExpressions::analyse(const KyProgramStore& prg, uint64_t index)
{
    // Set before any test, so each early return below leaves a final answer and the tokens are not
    // analysed again. For "$a + 1;" from index 10, the variable takes 10 and 11, the operator 12
    // and the integer 13, and end becomes 14, the ";".
    known[index] = NotSimple;
    auto e = std::make_unique<Expression>();
    uint64_t i = index;
    for (;;) {
        const KyTokenClass* t = prg.getTokenAt(i);
        if (!t || e->operandCount == MaxOperands) return;
        Operand& o = e->operands[e->operandCount++];
        if (t->isQuoted()) {
            if (t->kind != tkString) return;
            o.kind = Operand::Constant;
            o.token = t;
            ++i;
        } else if (t->kind == tkInt) {
            o.kind = Operand::Integer;
            o.value = t->value;
            ++i;
        } else if (t->kind == tkFloat || t->kind == tkString) {
            o.kind = Operand::Constant;
            o.token = t;
            ++i;
        } else if (t->kind == tkVar || t->kind == tkVarBeforeSeparator) {
            // The name must directly follow its marker, and both are consumed together.
            const KyTokenClass* name = prg.getTokenAt(i + 1);
            if (!name || name->isQuoted() || name->kind != tkName) return;
            o.kind = Operand::Variable;
            o.fastRead = t->kind == tkVarBeforeSeparator;
            o.token = name;
            i += 2;
        } else {
            return;
        }
        const KyTokenClass* next = prg.getTokenAt(i);
        if (!next) return;
        if (endsExpression(next)) break;
        if (!isIntegerOperator(next)) return;
        e->operators[e->operandCount - 1] = next->kind;
        ++i;
    }
    // With operators only integers are taken.
    if (e->operandCount > 1)
        for (size_t n = 0; n < e->operandCount; ++n)
            if (e->operands[n].kind == Operand::Constant) return;
    // A single constant gets its value here, once; for a single variable, constant stays unset.
    if (e->operandCount == 1) {
        const Operand& o = e->operands[0];
        if (o.kind == Operand::Integer) e->constant.setValueInt(o.value);
        else if (o.kind == Operand::Constant) setConstant(e->constant, o.token);
    }
    e->end = i;
    // The entry is stored before the state becomes Simple, as at() hands out the entry on that
    // state alone.
    entries[index] = std::move(e);
    known[index] = Simple;
}

KyFastExpressions::StatementKind KyFastExpressions::analyseStatement(const KyProgramStore& prg, uint64_t index)
{
    const KyTokenClass* marker = prg.getTokenAt(index);
    const KyTokenClass* name = prg.getTokenAt(index + 1);
    const KyTokenClass* op = prg.getTokenAt(index + 2);
    if (!marker || !name || !op || marker->isQuoted() || name->isQuoted() || name->kind != tkName || op->isQuoted())
        return StatementGeneral;
    // The marker is at index, the name at index + 1 and the operator at index + 2, so E starts at
    // index + 3. at() gives null when that lies past the last token.
    if (marker->kind == tkVarBeforeAssign)
        return op->kind == tkAssign && at(prg, index + 3) ? StatementAssign : StatementGeneral;
    if (marker->kind != tkVar) return StatementGeneral;
    switch (op->kind) {
    case tkIncrement:
    case tkDecrement: {
        const KyTokenClass* after = prg.getTokenAt(index + 3);
        // These operators have no right side whose end could be checked, so the following token
        // itself must be an end: "$i++;" qualifies, "$i++ + 1" does not.
        return after && endsExpression(after) ? StatementVariable : StatementGeneral;
    }
    case tkAndAssign: case tkShlAssign: case tkOrAssign: case tkShrAssign: case tkXorAssign: case tkDivAssign:
    case tkSubAssign: case tkModAssign: case tkMulAssign: case tkAddAssign:
        // "/=" and "%=" are accepted although isIntegerOperator refuses "/" and "%": only the
        // right side has to be simple, and nothing is computed here.
        return at(prg, index + 3) ? StatementVariable : StatementGeneral;
    default:
        return StatementGeneral;
    }
}
