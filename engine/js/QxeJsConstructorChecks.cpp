// The rules of a derived class's constructor: super() called on every path that ends normally
// (a returned value stands in for it), and no `this` or `super.x` before the first call.
#include "QxeJsScopeChecks.h"

namespace qxe::js {

namespace {

constexpr int MaxFlowDepth = 200;

bool isSuperCall(const Node* n)
{
    return n->kind == K::Call && n->a && n->a->kind == K::Super;
}

// The super() calls, `this` and `super.x` of a constructor, in the order of the text, outside
// nested functions and classes (they have their own `this`). `sure`: only those every run of
// the expression reaches (not after && or in one arm of ?:).
template <typename F>
void eachOwnNode(const Node* root, bool sure, F&& f)
{
    std::vector<const Node*> todo{root};
    std::vector<const Node*> children;
    while (!todo.empty()) {
        const Node* n = todo.back();
        todo.pop_back();
        if (n != root && (n->kind == K::Function || n->kind == K::Class))
            continue;
        f(n);
        children.clear();
        if (sure && (n->kind == K::Logical || n->kind == K::Conditional || n->kind == K::Chain))
            children.push_back(n->a);
        else if (!(sure && (n->kind == K::If || n->kind == K::Try || n->kind == K::Switch)))
            eachChild(n, [&](const Node* c) { children.push_back(c); });
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it)
                todo.push_back(*it);
    }
}

bool callsSuper(const Node* n, bool sure)
{
    bool found = false;
    eachOwnNode(n, sure, [&](const Node* x) { found = found || isSuperCall(x); });
    return found;
}

bool listCallsSuper(const Node* first, int depth);

// Whether every normal end of the statement comes after a super() call, a returned value or a
// throw; a statement whose paths are not followed here (loops, switch, try, labels) counts as
// calling when it calls anywhere, so that no path is blamed on a guess.
bool statementCallsSuper(const Node* s, int depth)
{
    if (depth > MaxFlowDepth)
        return true;
    switch (s->kind) {
    case K::Return: return s->a != nullptr;
    case K::Throw: return true;
    case K::Block: return listCallsSuper(s->a, depth + 1);
    case K::If:
        if (!s->c)
            return callsSuper(s->a, true);
        return callsSuper(s->a, true) || (statementCallsSuper(s->b, depth + 1) && statementCallsSuper(s->c, depth + 1));
    case K::For: case K::ForIn: case K::ForOf: case K::While: case K::DoWhile: case K::Switch: case K::Try:
    case K::Labeled:
        return callsSuper(s, false);
    default: return callsSuper(s, true);
    }
}

bool listCallsSuper(const Node* first, int depth)
{
    for (const Node* s = first; s; s = s->next) {
        if (statementCallsSuper(s, depth))
            return true;
        if (s->kind == K::Return || s->kind == K::Break || s->kind == K::Continue)
            return false;
    }
    return false;
}

// Whether `extends` names something that can be a constructor: null, literals and the like cannot.
bool possibleConstructor(const Lint& lint, const Node* h)
{
    h = unparen(h);
    switch (h->kind) {
    case K::Null: case K::Num: case K::Str: case K::Bool: case K::BigInt: case K::Regex: case K::Template:
    case K::Object: case K::Array: case K::Unary: case K::Binary: case K::Update:
        return false;
    case K::Ident: return lint.name(h) != u"undefined";
    case K::Assign: return h->op == Op::Assign ? possibleConstructor(lint, h->b) : true;
    case K::Sequence: {
        const Node* last = h->a;
        while (last->next)
            last = last->next;
        return possibleConstructor(lint, last);
    }
    default: return true;
    }
}

// The class of a constructor method met by the walk, when it extends something; else null.
const Node* derivedClass(const Lint& lint, const Node* n)
{
    if (n->kind != K::Method || !(n->flags & FlConstructor) || !n->b || !n->b->c || lint.ancestors.size() < 2)
        return nullptr;
    const Node* cls = lint.ancestors[lint.ancestors.size() - 2];
    return cls->kind == K::Class && cls->d ? cls : nullptr;
}

}  // namespace

void checkConstructorSuper(Lint& lint, const Node* n)
{
    const Node* cls = derivedClass(lint, n);
    if (!cls)
        return;
    const Node* body = n->b->c;
    if (!possibleConstructor(lint, cls->d)) {
        eachOwnNode(body, false, [&](const Node* x) {
            if (isSuperCall(x))
                lint.report(x, "\"super()\" is called, but the class extends no constructor");
        });
        return;
    }
    if (!callsSuper(body, false))
        lint.report(n->a, "The constructor of a derived class never calls \"super()\"");
    else if (!listCallsSuper(body->a, 0))
        lint.report(n->a, "The constructor of a derived class does not call \"super()\" on every path");
}

void checkNoThisBeforeSuper(Lint& lint, const Node* n)
{
    const Node* cls = derivedClass(lint, n);
    if (!cls || !possibleConstructor(lint, cls->d))
        return;
    const Node* body = n->b->c;
    uint32_t firstCallEnd = UINT32_MAX;
    eachOwnNode(body, false, [&](const Node* x) {
        if (isSuperCall(x) && firstCallEnd == UINT32_MAX)
            firstCallEnd = x->end;
    });
    eachOwnNode(body, false, [&](const Node* x) {
        if (x->start >= firstCallEnd)
            return;
        if (x->kind == K::This)
            lint.report(x, "this");
        else if (x->kind == K::Member && x->a && x->a->kind == K::Super)
            lint.report(x, "super");
    });
}

}  // namespace qxe::js
