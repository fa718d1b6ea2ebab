// The rules of conditions that can never differ: an else-if whose test an earlier test of the
// chain already covers, and comparisons or short circuits whose outcome one operand decides.
#include "QxeJsScopeChecks.h"

#include "QxeJsKeywords.h"

#include <algorithm>

namespace qxe::js {

namespace {

using Operands = std::vector<std::u16string>;  // the operands of && as text without spaces

// constantValue and isLogicalIdentity count their nesting and answer false beyond this depth,
// which bounds their recursion and treats what lies deeper as not constant.
constexpr int MaxConditionDepth = 200;

// Operands are compared by their text, not their meaning: "(a === 1)" and "a===1" come out the
// same, while "1 === a" stays different.
std::u16string squeezedText(const Lint& lint, const Node* n)
{
    std::u16string out;
    for (char16_t c : lint.text(unparen(n)))
        if (!isJsSpace(c) && !isLineBreak(c))
            out.push_back(c);
    return out;
}

// The operands of a chain of one logical operator, parentheses looked through.
void splitLogical(const Node* n, Op op, std::vector<const Node*>& out)
{
    // A stack of its own spares recursion on long chains. The right side is pushed first so the
    // left comes off first: a && b && c gives a, b, c. Results are added to whatever out already
    // holds.
    std::vector<const Node*> todo{n};
    while (!todo.empty()) {
        const Node* x = unparen(todo.back());
        todo.pop_back();
        if (x->kind == K::Logical && x->op == op) {
            todo.push_back(x->b);
            todo.push_back(x->a);
        } else {
            out.push_back(x);
        }
    }
}

// The test as alternatives, each a list of operands that must all hold: a || b && c gives {a} and
// {b, c}. Nothing is multiplied out, so a && (b || c) stays one list, {a, b||c}.
std::vector<Operands> orOfAnds(const Lint& lint, const Node* test)
{
    std::vector<const Node*> ors, ands;
    splitLogical(test, Op::Or, ors);
    std::vector<Operands> out;
    for (const Node* o : ors) {
        ands.clear();
        splitLogical(o, Op::And, ands);
        Operands texts;
        for (const Node* a : ands)
            texts.push_back(squeezedText(lint, a));
        out.push_back(std::move(texts));
    }
    return out;
}

// Whether b holding means that a holds too, as with {x} and {x, y}. The direction matters: the
// earlier test goes in as a, the later one as b.
bool operandsCovered(const Operands& a, const Operands& b)
{
    return std::all_of(a.begin(), a.end(), [&](const std::u16string& x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

bool isIdentNamed(const Lint& lint, const Node* n, std::u16string_view name)
{
    n = unparen(n);
    return n->kind == K::Ident && lint.name(n) == name;
}

bool isNullOrUndefined(const Lint& lint, const Node* n)
{
    n = unparen(n);
    return n->kind == K::Null || isIdentNamed(lint, n, u"undefined") || (n->kind == K::Unary && n->op == Op::Void);
}

const Node* lastOfSequence(const Node* first)
{
    while (first->next)
        first = first->next;
    return first;
}

// Whether the value is null or undefined the same way every time.
bool constantNullishness(const Lint& lint, const Node* n)
{
    n = unparen(n);
    switch (n->kind) {
    // Constant covers both outcomes: null and void are nullish every time, while literals, new
    // objects and the results of other operators never are.
    case K::Object: case K::Array: case K::Function: case K::Class: case K::New: case K::Num: case K::Str: case K::Bool:
    case K::Null: case K::BigInt: case K::Regex: case K::Template: case K::Update: case K::Binary: case K::Unary:
        return true;
    case K::Ident: return lint.name(n) == u"undefined";
    case K::Assign: return n->op == Op::Assign && constantNullishness(lint, n->b);
    case K::Sequence: return constantNullishness(lint, lastOfSequence(n->a));
    default: return false;
    }
}

// A logical operand that decides the outcome alone: true for ||, false for &&.
bool isLogicalIdentity(const Node* n, Op op, int depth);
bool constantValue(const Lint& lint, const Node* n, bool inBoolean, int depth);

// Whether the value, or where `inBoolean` its truth, is the same every time.
bool constantValue(const Lint& lint, const Node* n, bool inBoolean, int depth)
{
    if (depth > MaxConditionDepth)
        return false;
    n = unparen(n);
    switch (n->kind) {
    case K::Object: case K::Function: case K::Class: case K::Num: case K::Str: case K::Bool: case K::Null:
    case K::BigInt: case K::Regex:
        return true;
    case K::Array:
        // An array is truthy whatever it holds; its value is constant only if each element's is.
        if (inBoolean)
            return true;
        for (const Node* e = n->a; e; e = e->next)
            if (e->kind == K::Hole || e->kind == K::Spread || !constantValue(lint, e, false, depth + 1))
                return false;
        return true;
    case K::Template: {
        // Constant if every expression in it is. Where only truth counts, one piece of fixed text
        // is enough: `x${a}` is truthy for any a.
        bool all = true;
        for (const Node* e = n->b; e && all; e = e->next)
            all = constantValue(lint, e, false, depth + 1);
        for (const Node* q = n->a; q && !all && inBoolean; q = q->next)
            all = q->atom != 0;  // a text of its own makes it truthy
        return all;
    }
    case K::Ident: return lint.name(n) == u"undefined";
    // An object made by new is truthy every time, but its value is not known.
    case K::New: return inBoolean;
    case K::Unary:
        if (n->op == Op::Void || (n->op == Op::TypeOf && inBoolean))
            return true;
        if (n->op == Op::Delete)
            return false;
        // "!" asks only for its operand's truth, so ![a] is constant although the array's value is
        // not; operators such as minus need the value itself.
        return constantValue(lint, n->a, n->op == Op::Not, depth + 1);
    case K::Binary:
        return n->op != Op::In && constantValue(lint, n->a, false, depth + 1) && constantValue(lint, n->b, false, depth + 1);
    case K::Logical: {
        // Constant in three ways: both sides are, the left one decides as in true || x, or, where
        // only truth counts, the right one does. x || true is truthy every time, yet its value may
        // be x.
        const bool left = constantValue(lint, n->a, inBoolean, depth + 1);
        const bool right = constantValue(lint, n->b, inBoolean, depth + 1);
        return (left && right) || (left && isLogicalIdentity(n->a, n->op, depth + 1)) ||
               (inBoolean && right && isLogicalIdentity(n->b, n->op, depth + 1));
    }
    case K::Assign:
        return n->op == Op::Assign && constantValue(lint, n->b, inBoolean, depth + 1);
    case K::Sequence: return constantValue(lint, lastOfSequence(n->a), inBoolean, depth + 1);
    default: return false;
    }
}

bool isLogicalIdentity(const Node* n, Op op, int depth)
{
    if (depth > MaxConditionDepth)
        return false;
    n = unparen(n);
    switch (n->kind) {
    case K::Num: case K::Str: case K::Bool: case K::Null: case K::BigInt: case K::Regex: {
        // A string's truth is read from its length in the source, where the quotes take two units:
        // "a" spans 3 and is truthy.
        const bool truthy = n->kind == K::Regex || (n->kind == K::Bool ? n->number != 0 : n->kind == K::Num ? n->number != 0
                          : n->kind == K::Str ? n->end - n->start > 2 : n->kind == K::BigInt ? true : false);
        return (op == Op::Or && truthy) || (op == Op::And && !truthy && n->kind != K::BigInt);
    }
    case K::Unary: return op == Op::And && n->op == Op::Void;
    case K::Logical:
        return n->op == op && (isLogicalIdentity(n->a, op, depth + 1) || isLogicalIdentity(n->b, op, depth + 1));
    case K::Assign:
        // The comparison of two booleans pairs ||= with || and &&= with &&: a ||= true is truthy
        // whether or not the assignment happens, so it decides an || around it.
        return (n->op == Op::LogOrAssign || n->op == Op::LogAndAssign) && (n->op == Op::LogOrAssign) == (op == Op::Or) &&
               isLogicalIdentity(n->b, op, depth + 1);
    default: return false;
    }
}

// Whether the value is never a boolean, so that === true or === false is decided.
bool neverBoolean(const Node* n)
{
    n = unparen(n);
    switch (n->kind) {
    case K::Object: case K::Array: case K::Function: case K::Class: case K::New: case K::Num: case K::Str:
    case K::Null: case K::BigInt: case K::Regex: case K::Template: case K::Update:
        return true;
    case K::Unary: return n->op != Op::Not && n->op != Op::Delete;
    case K::Binary: return !isComparison(n->op) && n->op != Op::In && n->op != Op::InstanceOf;
    default: return false;
    }
}

// Whether the value is an object made right here, equal to nothing else.
bool alwaysNew(const Lint& lint, const Node* n)
{
    n = unparen(n);
    switch (n->kind) {
    case K::Object: case K::Array: case K::Function: case K::Class: case K::Regex:
        return true;
    case K::New: {
        // a built-in constructor, not a name the script declares itself
        const Node* callee = unparen(n->a);
        // A constructor that is not built in might return an object that already exists, so only
        // the names of the language itself count.
        if (callee->kind != K::Ident || !isGlobalName(lint.name(callee), EnvBuiltin))
            return false;
        // The script may declare a Map of its own, so this very identifier must be a reference
        // that resolved to no variable.
        return std::any_of(lint.scopes->refs.begin(), lint.scopes->refs.end(),
                           [&](const Reference& r) { return r.id == callee && r.var == -1; });
    }
    case K::Assign: return n->op == Op::Assign && alwaysNew(lint, n->b);
    case K::Sequence: return alwaysNew(lint, lastOfSequence(n->a));
    case K::Conditional: return alwaysNew(lint, n->b) && alwaysNew(lint, n->c);
    default: return false;
    }
}

// The operand `b` that decides a comparison with `a`, or null.
const Node* decidingOperand(const Lint& lint, const Node* a, const Node* b, Op op)
{
    const Node* x = unparen(a);
    if (isNullOrUndefined(lint, a) && constantNullishness(lint, b))
        return b;
    // Only strict comparison is decided by type; loose equality converts, and true == 1 holds
    // although 1 is no boolean.
    if ((op == Op::StrictEq || op == Op::StrictNe) && x->kind == K::Bool && neverBoolean(b))
        return b;
    return nullptr;
}

}  // namespace

void checkNoDupeElseIf(Lint& lint, const Node* n)
{
    if (n->kind != K::If || lint.ancestors.empty())
        return;
    // The whole test and each operand of its && are tried apart, since one operand that cannot
    // hold is enough. After if (a || b), the test (a || b) && c is caught only through its first
    // operand.
    std::vector<const Node*> conditions{n->a};
    const Node* test = unparen(n->a);
    if (test->kind == K::Logical && test->op == Op::And)
        splitLogical(test, Op::And, conditions);
    std::vector<std::vector<Operands>> toCheck;
    for (const Node* c : conditions)
        toCheck.push_back(orOfAnds(lint, c));
    const Node* current = n;
    // Climbs from the nearest if outward and stops once the node is not its parent's else branch,
    // so an if inside a block starts a chain of its own.
    for (size_t i = lint.ancestors.size(); i-- > 0;) {
        const Node* parent = lint.ancestors[i];
        if (parent->kind != K::If || parent->c != current)
            return;
        current = parent;
        const std::vector<Operands> earlier = orOfAnds(lint, parent->a);
        for (std::vector<Operands>& ors : toCheck) {
            // Alternatives struck out stay out as the climb goes on, so several earlier tests can
            // cover one together: after if (a) and else if (b), the test a || b loses b first,
            // then a, and is reported.
            ors.erase(std::remove_if(ors.begin(), ors.end(), [&](const Operands& o) {
                return std::any_of(earlier.begin(), earlier.end(), [&](const Operands& e) { return operandsCovered(e, o); });
            }), ors.end());
            if (ors.empty()) {
                lint.report(n->a);
                return;
            }
        }
    }
}

void checkNoConstantBinaryExpression(Lint& lint, const Node* n)
{
    if (n->kind == K::Logical) {
        if (n->op == Op::Coalesce ? constantNullishness(lint, n->a) : constantValue(lint, n->a, true, 0))
            lint.report(unparen(n->a), n->op == Op::Coalesce ? "the left side of \"??\" is never or always null"
                                                    : "the left side of a short circuit is always truthy or always falsy");
        return;
    }
    if (n->kind != K::Binary || !(n->op == Op::Eq || n->op == Op::Ne || n->op == Op::StrictEq || n->op == Op::StrictNe))
        return;
    // Tried in both orders, as either side may decide; the first match is the only report. Of the
    // last two cases, strict equality needs one new object but loose equality needs two, since ==
    // may convert an object: [1] == 1 is true.
    if (const Node* b = decidingOperand(lint, n->a, n->b, n->op))
        lint.report(unparen(b), "this operand decides the comparison");
    else if (const Node* a = decidingOperand(lint, n->b, n->a, n->op))
        lint.report(unparen(a), "this operand decides the comparison");
    else if ((n->op == Op::StrictEq || n->op == Op::StrictNe) && (alwaysNew(lint, n->a) || alwaysNew(lint, n->b)))
        lint.report(unparen(alwaysNew(lint, n->a) ? n->a : n->b), "a new object is equal to nothing else");
    else if ((n->op == Op::Eq || n->op == Op::Ne) && alwaysNew(lint, n->a) && alwaysNew(lint, n->b))
        lint.report(n->a, "two new objects are never equal");
}

}  // namespace qxe::js
