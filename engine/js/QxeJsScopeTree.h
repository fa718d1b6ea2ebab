// The scopes of a parsed script as the lint rules see them: every declaration (var, let, const,
// functions, classes, parameters, catch parameters, imports) in the scope it belongs to, every use
// of a name as a reference resolved to its declaration or left free, and what each reference does
// (reads, writes, a declaration's own initialiser, typeof). Built by one walk without recursion
// and resolved afterwards, so a use before a hoisted declaration finds it. Internal to engine/js.
#pragma once

#include "QxeJsAst.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qxe::js {

enum class VarKind : uint8_t {
    Var, Let, Const, Function, FunctionName, Class, ClassName, Param, Catch, Import, ImportNamespace
};

enum class ScopeKind : uint8_t { Global, Module, Function, Arrow, Block, Class, FunctionName, Catch, StaticBlock, With };

enum : uint8_t {
    RefRead = 1,
    RefWrite = 2,
    RefInit = 4,         // a declaration's own initialiser or a for-in/of head: no reassignment
    RefTypeof = 8,       // the operand of typeof: an undeclared name is no fault
    RefSelf = 16,        // a read that only feeds the variable's own update (x++, x += 1, x = x + 1)
    RefMemberWrite = 32  // the object of a member that is assigned or deleted (ns.x = 1)
};

// A parameter named alone in the list, one inside a pattern, with a default or rest, or a
// setter's (whose value must be taken even when unused).
enum : uint8_t { ParamPlain = 1, ParamInPattern = 2, ParamOfSetter = 3 };

struct Variable {
    uint32_t atom = 0;
    VarKind kind = VarKind::Var;
    uint32_t scope = 0;
    const Node* id = nullptr;    // the name where first declared
    const Node* decl = nullptr;  // a function or class declaration, or a declarator's function initialiser
    bool exported = false;
    bool used = false;           // read by something other than its own update or its own body
    int32_t lastWrite = -1;      // the last reference that gives it a value, in its own function
    int32_t nextParam = -1;      // a parameter: the next parameter of its function
    uint8_t param = 0;           // a parameter: ParamPlain, ParamInPattern or ParamOfSetter
    uint32_t refs = 0;
};

struct Reference {
    const Node* id;
    uint32_t scope;
    int32_t var = -1;  // -1: free (a global or undeclared); -2: a function's own `arguments`
    uint8_t flags = 0;
};

struct Scope {
    int32_t parent;
    ScopeKind kind;
    const Node* node;
};

struct ScopeTree {
    std::vector<Scope> scopes;  // scopes[0] the global (script) or module scope
    std::vector<Variable> vars;
    std::vector<Reference> refs;
    // The variables by scope and name (scope << 32 | atom): one table, not one a scope, since most
    // scopes declare nothing.
    std::unordered_map<uint64_t, uint32_t> names;
    static uint64_t key(uint32_t scope, uint32_t atom) { return (uint64_t(scope) << 32) | atom; }
};

void analyseScopes(const Tree& tree, ScopeTree& out);

}  // namespace qxe::js
