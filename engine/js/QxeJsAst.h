// The syntax tree of a parsed script: nodes in one arena, each with where it begins and ends
// (UTF-16 offsets of the text), its kind, operator and flags, up to four children and a sibling
// link for lists. Names and string values are atoms of the tree's table, so that a scope compares
// numbers. Built by QxeJsParser, read by the lint rules; owned by the Tree, freed with it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qxe::js {

enum class K : uint8_t {
    Program, Empty, Block, ExprStmt, VarDecl, Declarator, If, For, ForIn, ForOf, While, DoWhile, Return,
    Break, Continue, Throw, Try, Catch, Switch, Case, Labeled, With, Debugger, Function, Class, ClassBody,
    Method, Field, StaticBlock, Import, ImportSpec, Export, ExportSpec, Ident, Private, Num, BigInt, Str, Regex,
    Null, Bool, Template, TemplateElement, Tagged, Array, Object, Property, Spread, Unary, Update, Binary,
    Logical, Assign, Conditional, Call, New, Member, Chain, Sequence, This, Super, Meta, Await, Yield,
    ImportCall, ObjectPattern, ArrayPattern, Rest, AssignPattern, Paren, Hole
};

// Node flags; which apply to which kind is said at the flag.
enum : uint16_t {
    FlConst = 1, FlLet = 2,                 // VarDecl (neither: var); FlLet also on `using`-free lets
    FlAsync = 4, FlGenerator = 8,           // Function, Method
    FlArrow = 16, FlExpression = 32,        // Function: an arrow; a function expression / expression body
    FlStatic = 64, FlComputed = 128,        // Method, Field, Property, Member
    FlGetter = 256, FlSetter = 512,         // Method, Property
    FlShorthand = 1024, FlMethod = 2048,    // Property
    FlOptional = 4096,                      // Member, Call: ?. here
    FlPrefix = 8192,                        // Update
    FlDefault = 16384,                      // Export default; Case default
    FlConstructor = 32768                   // Method
};

enum class Op : uint8_t {
    None, Assign, AddAssign, SubAssign, MulAssign, DivAssign, ModAssign, ExpAssign, ShlAssign, ShrAssign,
    UShrAssign, AndAssign, OrAssign, XorAssign, LogAndAssign, LogOrAssign, CoalesceAssign,
    Or, And, Coalesce, BitOr, BitXor, BitAnd, Eq, Ne, StrictEq, StrictNe, Lt, Gt, Le, Ge, In, InstanceOf,
    Shl, Shr, UShr, Add, Sub, Mul, Div, Mod, Exp,
    Not, BitNot, Plus, Minus, TypeOf, Void, Delete, Inc, Dec
};

struct Node {
    K kind = K::Empty;
    Op op = Op::None;
    uint16_t flags = 0;
    uint32_t start = 0, end = 0;
    uint32_t atom = 0;      // Ident, Private, Str, Template element: the name or cooked value
    double number = 0;      // Num, Bool (1 true)
    Node* a = nullptr;      // the kind's first child: test, left, callee, object, id, declarations ...
    Node* b = nullptr;      // second: consequent, right, property, init, body ...
    Node* c = nullptr;      // third: alternate, update, finalizer ...
    Node* d = nullptr;      // fourth: a for loop's body, a class's super class ...
    Node* next = nullptr;   // the next in a list
};

class Atoms {
public:
    Atoms() { id(u""); }
    uint32_t id(std::u16string_view s)
    {
        auto it = index.find(s);
        if (it != index.end())
            return it->second;
        const uint32_t n = static_cast<uint32_t>(names.size());
        names.emplace_back(s);
        index.emplace(names.back(), n);  // the deque never moves what it holds
        return n;
    }
    const std::u16string& text(uint32_t id) const { return names[id]; }
    size_t size() const { return names.size(); }

private:
    std::deque<std::u16string> names;
    std::unordered_map<std::u16string_view, uint32_t> index;
};

struct Tree {
    std::deque<Node> nodes;
    Atoms atoms;
    Node* program = nullptr;
    bool module = false;
    bool strict = false;
    std::vector<uint32_t> insertedSemicolons;  // where automatic semicolon insertion ended a statement
    Node* make(K kind, uint32_t start)
    {
        Node& n = nodes.emplace_back();
        n.kind = kind;
        n.start = start;
        n.end = start;
        return &n;
    }
};

// The children of a node in order, lists followed by their `next` links.
template <typename F>
void eachChild(const Node* n, F&& f)
{
    for (const Node* c : {n->a, n->b, n->c, n->d})
        for (const Node* x = c; x; x = x->next)
            f(x);
}

}  // namespace qxe::js
