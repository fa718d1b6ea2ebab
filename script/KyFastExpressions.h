// KyFastExpressions: what the interpreter remembers of its loaded program by token index, so that
// code run again and again does not pay the general evaluator each time: the simple expressions
// (by their first token), the statements that are one handler call (by their first token), and
// the globals that name tokens found (by the name token, with the deletion count they were found at).
//
// A simple expression is one operand, or up to MaxOperands operands joined by the binary operators
// whose integer meaning needs no error (no "/" or "%", no string bound to "==" or "!="), and ends
// at ";", ")", "]" or ",". An operand is an integer, float or string constant, or a plain global
// variable ("$name", not followed by an index, key, call, method or assignment).
//
// The table only describes the tokens: the interpreter decides at each evaluation whether the
// values allow the shortcut (every variable defined; with operators, every variable an integer)
// and otherwise takes the general path, which then does the same work from the same cursor, as
// nothing was changed.
//
// The table belongs to one interpreter and to one token array: forget() must be called whenever
// the program is replaced. Not thread-safe (like the interpreter).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KyToken.h"
#include "SymbolValueStoreW.h"

class KyFastExpressions {
public:
    static constexpr size_t MaxOperands = 8;

    struct Operand {
        enum Kind : uint8_t { Integer, Constant, Variable };
        Kind kind = Integer;
        bool fastRead = false;                           // a variable after the marker of a plain name
        long long value = 0;                             // Integer
        const KyToken::KyTokenClass* token = nullptr;    // Constant: the constant; Variable: the name
        VariableStoreWithName* variable = nullptr;       // Variable: found at epoch (not owned)
        uint64_t epoch = 0;
    };

    struct Expression {
        uint64_t end = 0;   // index of the token after the expression
        VarStore constant;  // the value of a single constant operand
        size_t operandCount = 0;
        Operand operands[MaxOperands];
        KyToken::KyTokenType operators[MaxOperands - 1] = {};
    };

    // The simple expression that starts at index of prg's tokens, or null.
    Expression* at(const KyProgramStore& prg, uint64_t index)
    {
        if (prg.tokens != tokens || prg.count != count) reset(&prg);
        if (index >= count) return nullptr;
        if (known[index] == Unknown) analyse(prg, index);
        return known[index] == Simple ? entries[index].get() : nullptr;
    }

    // Statements whose first handler reads exactly up to ";", ")", "]" or ",", so that nothing of the
    // general evaluator around it would act: "$name = E", "$name <op>= E" with a simple E, and
    // "$name++" or "$name--" before one of those tokens.
    enum StatementKind : uint8_t { StatementUnknown, StatementGeneral, StatementAssign, StatementVariable };
    StatementKind statementAt(const KyProgramStore& prg, uint64_t index)
    {
        if (prg.tokens != tokens || prg.count != count) reset(&prg);
        if (index >= count) return StatementGeneral;
        if (statements[index] == StatementUnknown) statements[index] = analyseStatement(prg, index);
        return static_cast<StatementKind>(statements[index]);
    }
    // A global found by the name token at an index, valid while the interpreter's deletion count
    // is still epoch (the program's tokens stay while the table lives).
    struct VariableSlot {
        VariableStoreWithName* variable = nullptr;   // not owned
        uint64_t epoch = 0;
    };
    VariableSlot* variableSlotAt(const KyProgramStore& prg, uint64_t index)
    {
        if (prg.tokens != tokens || prg.count != count) reset(&prg);
        return index < count ? &variables[index] : nullptr;
    }

    void forget() { reset(nullptr); }
    // The value of an integer, float or string constant token.
    static void setConstant(VarStore& out, const KyToken::KyTokenClass* t);

private:
    enum State : uint8_t { Unknown, NotSimple, Simple };
    void reset(const KyProgramStore* prg);
    void analyse(const KyProgramStore& prg, uint64_t index);
    StatementKind analyseStatement(const KyProgramStore& prg, uint64_t index);

    const void* tokens = nullptr;
    uint64_t count = 0;
    std::vector<uint8_t> known;
    std::vector<uint8_t> statements;   // StatementKind by index
    std::vector<VariableSlot> variables;
    std::vector<std::unique_ptr<Expression>> entries;
};
