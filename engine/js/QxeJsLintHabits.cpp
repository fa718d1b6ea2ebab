// The habits the JSHint and JSLint groups hold scripts to. Bindings and references are read from
// the tree in one pass without recursion; scopes are the ranges of the nodes that make them, so
// that shadowing and use are decided by comparing offsets (no scope analysis of its own).
#include "QxeJsLintHabits.h"

#include "QxeJsKeywords.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace qxe::js {

namespace {

struct Binding {
    const Node* id;
    uint32_t scopeStart, scopeEnd;  // where the name is visible
    const Node* owner;              // the function (or program) it belongs to
};

struct Bindings {
    std::vector<Binding> all;
    std::unordered_map<uint32_t, std::vector<uint32_t>> uses;  // a name's identifiers, by offset
};

bool isFunction(const Node* n)
{
    return n->kind == K::Function || n->kind == K::Program;
}

bool makesBlockScope(const Node* n)
{
    switch (n->kind) {
    case K::Program: case K::Block: case K::For: case K::ForIn: case K::ForOf: case K::Switch: case K::StaticBlock:
        return true;
    default: return false;
    }
}

// The names a binding pattern binds.
void boundNames(const Node* pattern, std::vector<const Node*>& out)
{
    std::vector<const Node*> todo{pattern};
    while (!todo.empty()) {
        const Node* p = todo.back();
        todo.pop_back();
        if (!p)
            continue;
        switch (p->kind) {
        case K::Ident: out.push_back(p); break;
        case K::AssignPattern: case K::Rest: case K::Paren: todo.push_back(p->a); break;
        case K::Property: todo.push_back(p->b); break;
        case K::Assign: todo.push_back(p->a); break;
        case K::ObjectPattern: case K::ArrayPattern: case K::Object: case K::Array:
            for (const Node* x = p->a; x; x = x->next)
                todo.push_back(x);
            break;
        default: break;
        }
    }
}

// Whether a child is a name of a property rather than a use of a binding.
bool isPropertyName(const Node* parent, const Node* child)
{
    if (parent->flags & FlComputed)
        return false;
    switch (parent->kind) {
    case K::Member: return child == parent->b;
    case K::Property: case K::Method: case K::Field: return child == parent->a;
    default: return false;
    }
}

void addNames(Bindings& b, const Node* pattern, uint32_t start, uint32_t end, const Node* owner)
{
    std::vector<const Node*> names;
    boundNames(pattern, names);
    for (const Node* id : names)
        b.all.push_back({id, start, end, owner});
}

// The bindings a node makes, with the scope each is visible in.
void bindingsOf(Bindings& b, const Node* n, const std::vector<const Node*>& ancestors)
{
    const Node* owner = nullptr;
    const Node* block = nullptr;
    for (auto it = ancestors.rbegin(); it != ancestors.rend() && !owner; ++it) {
        if (!block && makesBlockScope(*it))
            block = *it;
        if (isFunction(*it))
            owner = *it;
    }
    if (!block)
        block = owner;
    switch (n->kind) {
    case K::Function:
        for (const Node* p = n->b; p; p = p->next)
            addNames(b, p, n->start, n->end, n);
        if (n->a && !(n->flags & (FlExpression | FlArrow)) && owner)
            b.all.push_back({n->a, block->start, block->end, owner});
        break;
    case K::VarDecl:
        for (const Node* d = n->a; d; d = d->next) {
            const Node* scope = n->flags ? block : owner;
            addNames(b, d->a, scope->start, scope->end, owner);
        }
        break;
    case K::Class:
        if (n->a && owner && !ancestors.empty() && makesBlockScope(ancestors.back()))
            b.all.push_back({n->a, block->start, block->end, owner});
        break;
    case K::Catch:
        if (n->a)
            addNames(b, n->a, n->start, n->end, owner);
        break;
    case K::ImportSpec:
        if (owner)
            addNames(b, n->b ? n->b : n->a, owner->start, owner->end, owner);
        break;
    default: break;
    }
}

Bindings readBindings(const Tree& tree)
{
    Bindings b;
    struct Step {
        const Node* node;
        bool leaving;
    };
    std::vector<Step> todo{{tree.program, false}};
    std::vector<const Node*> ancestors;
    while (!todo.empty()) {
        const Step step = todo.back();
        todo.pop_back();
        if (step.leaving) {
            ancestors.pop_back();
            continue;
        }
        const Node* n = step.node;
        if (n->kind == K::Ident && !(!ancestors.empty() && isPropertyName(ancestors.back(), n)))
            b.uses[n->atom].push_back(n->start);
        bindingsOf(b, n, ancestors);
        ancestors.push_back(n);
        todo.push_back({n, true});
        const size_t first = todo.size();
        eachChild(n, [&](const Node* c) { todo.push_back({c, false}); });
        std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(first), todo.end());
    }
    for (auto& [atom, at] : b.uses)
        std::sort(at.begin(), at.end());
    return b;
}

// The bindings and uses of the tree, read once for all the habits of a run.
const Bindings& sharedBindings(Lint& lint)
{
    if (!lint.shared)
        lint.shared = std::make_shared<const Bindings>(readBindings(lint.tree));
    return *static_cast<const Bindings*>(lint.shared.get());
}

// Names a script may assign without declaring them: the window's writable properties.
bool writableGlobal(std::u16string_view name)
{
    static const std::unordered_set<std::u16string_view> names{u"location", u"name", u"status", u"defaultStatus",
                                                              u"opener", u"exports", u"module"};
    return (name.size() > 2 && name.substr(0, 2) == u"on") || names.count(name);
}

}  // namespace

void checkLooseEquality(Lint& lint, const Node* n)
{
    if (n->kind == K::Binary && (n->op == Op::Eq || n->op == Op::Ne))
        lint.report(n, n->op == Op::Eq ? "\"==\"" : "\"!=\"");
}

void checkImplicitGlobal(Lint& lint, const Node* n)
{
    if (n->kind != K::Program || lint.context->goal == Goal::Handler ||
        (lint.context->page && lint.context->page->unknownDeclared))
        return;
    const Bindings& b = sharedBindings(lint);
    std::unordered_set<uint32_t> declared;
    for (const Binding& x : b.all)
        declared.insert(x.id->atom);
    // Names of function and class expressions are bindings of their own.
    std::vector<const Node*> todo{n};
    std::vector<const Node*> targets;
    while (!todo.empty()) {
        const Node* x = todo.back();
        todo.pop_back();
        if ((x->kind == K::Function || x->kind == K::Class) && x->a && x->a->kind == K::Ident)
            declared.insert(x->a->atom);
        if (x->kind == K::Assign || x->kind == K::Update)
            boundNames(x->a, targets);
        if ((x->kind == K::ForIn || x->kind == K::ForOf) && x->a && x->a->kind != K::VarDecl)
            boundNames(x->a, targets);
        eachChild(x, [&](const Node* c) { todo.push_back(c); });
    }
    std::sort(targets.begin(), targets.end(), [](const Node* p, const Node* q) { return p->start < q->start; });
    const auto onPage = [&](std::u16string_view name) {
        return lint.context->page && lint.context->page->declared.count(std::u16string(name));
    };
    for (const Node* id : targets)
        if (!declared.count(id->atom) && !writableGlobal(lint.name(id)) && !onPage(lint.name(id)))
            lint.report(id, utf8Of(lint.name(id)));
}

void checkWith(Lint& lint, const Node* n)
{
    if (n->kind == K::With)
        lint.reportAt(n->start, n->start + 4);
}

void checkEval(Lint& lint, const Node* n)
{
    if ((n->kind == K::Call || n->kind == K::New) && n->a) {
        const Node* callee = unparen(n->a);
        if (lint.isName(callee, u"eval") || lint.isName(callee, u"Function"))
            lint.report(callee, utf8Of(lint.name(callee)));
    }
}

namespace {

// Whether a name is used in [start, end) elsewhere than at `self`.
bool usedWithin(const Bindings& b, uint32_t atom, uint32_t self, uint32_t start, uint32_t end)
{
    const auto it = b.uses.find(atom);
    if (it == b.uses.end())
        return false;
    for (auto at = std::lower_bound(it->second.begin(), it->second.end(), start); at != it->second.end() && *at < end; ++at)
        if (*at != self)
            return true;
    return false;
}

}  // namespace

// Parameters after the last one used: earlier ones may stand only to reach a later one.
void checkUnusedParameter(Lint& lint, const Node* n)
{
    if (n->kind != K::Program)
        return;
    const Bindings& b = sharedBindings(lint);
    uint32_t arguments = UINT32_MAX;
    for (const auto& use : b.uses)
        if (lint.tree.atoms.text(use.first) == u"arguments")
            arguments = use.first;
    std::vector<const Node*> todo{n};
    std::vector<const Node*> unused;
    while (!todo.empty()) {
        const Node* f = todo.back();
        todo.pop_back();
        eachChild(f, [&](const Node* c) { todo.push_back(c); });
        if (f->kind != K::Function || !f->b || usedWithin(b, arguments, UINT32_MAX, f->start, f->end))
            continue;
        unused.clear();
        for (const Node* p = f->b; p; p = p->next) {
            const Node* id = p->kind == K::AssignPattern ? p->a : p;
            if (id->kind != K::Ident || usedWithin(b, id->atom, id->start, f->start, f->end))
                unused.clear();
            else
                unused.push_back(id);
        }
        for (const Node* id : unused)
            lint.report(id, utf8Of(lint.name(id)));
    }
}

// A binding inside a function that hides one of the same name in a function around it. Scopes
// nest or are apart, so each name's scopes met in order of the text form a stack.
void checkShadow(Lint& lint, const Node* n)
{
    if (n->kind != K::Program)
        return;
    Bindings b;
    b.all = sharedBindings(lint).all;
    std::sort(b.all.begin(), b.all.end(), [](const Binding& x, const Binding& y) {
        return x.id->atom != y.id->atom ? x.id->atom < y.id->atom : x.scopeStart != y.scopeStart ? x.scopeStart < y.scopeStart : x.scopeEnd > y.scopeEnd;
    });
    std::vector<const Binding*> byPlace, open;
    std::vector<std::pair<uint32_t, const Node*>> found;
    for (size_t i = 0; i < b.all.size();) {
        size_t j = i;
        while (j < b.all.size() && b.all[j].id->atom == b.all[i].id->atom)
            ++j;
        byPlace.clear();
        for (size_t k = i; k < j; ++k)
            byPlace.push_back(&b.all[k]);
        std::sort(byPlace.begin(), byPlace.end(), [](const Binding* x, const Binding* y) { return x->id->start < y->id->start; });
        open.clear();
        size_t nextScope = i;
        for (const Binding* d : byPlace) {
            const uint32_t at = d->id->start;
            for (; nextScope < j && b.all[nextScope].scopeStart <= at; ++nextScope) {
                while (!open.empty() && open.back()->scopeEnd <= b.all[nextScope].scopeStart)
                    open.pop_back();
                open.push_back(&b.all[nextScope]);
            }
            while (!open.empty() && open.back()->scopeEnd <= at)
                open.pop_back();
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if ((*it)->owner != d->owner && (*it)->scopeEnd > at) {
                    found.emplace_back(at, d->id);
                    break;
                }
        }
        i = j;
    }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [at, id] : found)
        lint.report(id, utf8Of(lint.name(id)));
}

void checkMissingSemicolon(Lint& lint, const Node* n)
{
    if (n->kind == K::Program)
        for (uint32_t at : lint.tree.insertedSemicolons)
            lint.reportAt(at, at);
}

void checkNewForSideEffects(Lint& lint, const Node* n)
{
    if (n->kind == K::ExprStmt && n->a && unparen(n->a)->kind == K::New)
        lint.report(n->a);
}

// A for-in loop's body should begin by testing the key, since the loop also visits what the
// object inherits.
void checkUnfilteredForIn(Lint& lint, const Node* n)
{
    if (n->kind != K::ForIn || !n->d)
        return;
    const Node* body = n->d;
    const Node* first = body->kind == K::Block ? body->a : body;
    if (!first || first->kind != K::If)
        lint.reportAt(n->start, n->start + 3);
}

void checkVar(Lint& lint, const Node* n)
{
    if (n->kind == K::VarDecl && n->flags == 0)
        lint.reportAt(n->start, n->start + 3);
}

void checkIncrement(Lint& lint, const Node* n)
{
    if (n->kind == K::Update)
        lint.report(n, n->op == Op::Inc ? "++" : "--");
}

}  // namespace qxe::js
