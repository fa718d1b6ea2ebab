// The scope analysis: one walk on a stack of tasks (no recursion), each task a node with the role
// it plays (a statement, an expression, a binding pattern, an assignment target) and the scope it
// stands in; references are resolved after the walk, when every hoisted declaration is known.
#include "QxeJsScopeTree.h"

namespace qxe::js {

namespace {

// visit picks the handler from the role: Bind, Assign and Method go to functions of their own,
// while Expr and Stmt share one switch. There the difference matters for a class, whose name is
// declared around it only in the Stmt role.
enum class ScopeRole : uint8_t { Expr, Stmt, Bind, Assign, Method };

// TLoopReturn: the head of a for-in or for-of loop that only returns (is it empty?): a use.
// TParamPlain: a parameter as the list names it; TSetter: a setter's.
enum : uint8_t { TExported = 1, TInit = 2, TMemberWrite = 4, TLoopReturn = 8, TParamPlain = 16, TSetter = 32 };

// parent gives a node its context: typeof, a setter's property, the declarator of a name, a value
// thrown away. Items of array and object patterns are handed the pattern's parent rather than the
// pattern itself.
struct ScopeTask {
    const Node* n;
    const Node* parent;
    uint32_t scope;
    ScopeRole role;
    VarKind kind = VarKind::Var;  // Bind: what the names become
    uint8_t flags = 0;
    uint32_t selfAtom = 0;         // reads of this name only feed its own assignment
};

bool isVarKind(VarKind k)
{
    return k == VarKind::Var;
}

// Serves one analysis: run walks the tree, filling scopes, variables and references, then calls
// resolve once. No reference may be resolved earlier, since a function or var declared further
// down can still claim the name.
class ScopeBuilder {
public:
    ScopeBuilder(const Tree& t, ScopeTree& o) : tree(t), out(o) {}
    void run();

private:
    const Tree& tree;
    ScopeTree& out;
    // Last in, first out: what must be done first is pushed last, so the handlers below push their
    // children back to front.
    std::vector<ScopeTask> todo;
    // Scratch space shared by all handlers, since siblings are linked forwards only but must be
    // pushed in reverse. Each user notes the size, appends, and cuts back to that mark; nested
    // users work above it. Items are read by index, as a nested append may move the storage.
    std::vector<const Node*> list;
    std::vector<int32_t> lastParam;  // by scope: a function's last parameter so far

    // Keeps lastParam as long as out.scopes, so both take the same index. A parent is made before
    // its children, so every climb through parents ends at the root.
    uint32_t newScope(ScopeKind kind, uint32_t parent, const Node* node)
    {
        out.scopes.push_back({int32_t(parent), kind, node});
        lastParam.push_back(-1);
        return uint32_t(out.scopes.size() - 1);
    }
    uint32_t varScope(uint32_t s) const;
    uint32_t declare(uint32_t scope, const Node* id, VarKind kind, const Node* decl, bool exported);
    // The variable stays -1 until resolve; a name still at -1 afterwards is declared nowhere in
    // the tree.
    void addRef(const Node* id, uint32_t scope, uint8_t flags) { out.refs.push_back({id, scope, -1, flags}); }
    void push(const Node* n, const ScopeTask& from, uint32_t scope, ScopeRole role, uint8_t flags = 0, uint32_t self = 0)
    {
        if (n)
            todo.push_back({n, from.n, scope, role, from.kind, flags, self});
    }
    // A list (linked by next) pushed so that its first item is done first.
    void pushList(const Node* first, const ScopeTask& from, uint32_t scope, ScopeRole role, uint8_t flags = 0);
    void visit(const ScopeTask& t);
    void statement(const ScopeTask& t);
    void bind(const ScopeTask& t);
    void assign(const ScopeTask& t);
    void function(const ScopeTask& t, bool method);
    void klass(const ScopeTask& t);
    void varDecl(const ScopeTask& t);
    void loop(const ScopeTask& t);
    void assignment(const ScopeTask& t);
    void moduleItem(const ScopeTask& t);
    void property(const ScopeTask& t, ScopeRole valueRole);
    void resolve();
};

// Finds where a var lands: blocks, catch clauses, with bodies, class scopes and function name
// scopes are climbed through, and the climb stops at a function, arrow, static block or module, or
// at the root.
uint32_t ScopeBuilder::varScope(uint32_t s) const
{
    while (out.scopes[s].parent >= 0) {
        const ScopeKind k = out.scopes[s].kind;
        if (k == ScopeKind::Function || k == ScopeKind::Arrow || k == ScopeKind::StaticBlock || k == ScopeKind::Module)
            break;
        s = uint32_t(out.scopes[s].parent);
    }
    return s;
}

// The first declaration of a name in a scope fixes its kind, place and node; later ones return the
// same variable and can only add the exported mark. The index offered to the map is the one the
// new variable gets when it is appended.
uint32_t ScopeBuilder::declare(uint32_t scope, const Node* id, VarKind kind, const Node* decl, bool exported)
{
    auto [it, fresh] = out.names.emplace(ScopeTree::key(scope, id->atom), uint32_t(out.vars.size()));
    if (fresh) {
        Variable v;
        v.atom = id->atom;
        v.kind = kind;
        v.scope = scope;
        v.id = id;
        v.decl = decl;
        out.vars.push_back(v);
    }
    out.vars[it->second].exported |= exported;
    return it->second;
}

void ScopeBuilder::pushList(const Node* first, const ScopeTask& from, uint32_t scope, ScopeRole role, uint8_t flags)
{
    const size_t mark = list.size();
    for (const Node* x = first; x; x = x->next)
        list.push_back(x);
    for (size_t i = list.size(); i > mark; --i)
        push(list[i - 1], from, scope, role, flags, from.selfAtom);
    list.resize(mark);
}

void ScopeBuilder::run()
{
    out.names.reserve(tree.nodes.size() / 8 + 16);
    // newScope takes an unsigned parent, so the root is made with 0 and then set to -1, the value
    // that ends every climb.
    newScope(tree.module ? ScopeKind::Module : ScopeKind::Global, 0, tree.program);
    out.scopes[0].parent = -1;
    const ScopeTask top{tree.program, nullptr, 0, ScopeRole::Stmt};
    pushList(tree.program->a, top, 0, ScopeRole::Stmt);
    while (!todo.empty()) {
        const ScopeTask t = todo.back();
        todo.pop_back();
        visit(t);
    }
    resolve();
}

void ScopeBuilder::visit(const ScopeTask& t)
{
    switch (t.role) {
    case ScopeRole::Bind: bind(t); return;
    case ScopeRole::Assign: assign(t); return;
    case ScopeRole::Method: function(t, true); return;
    default: break;
    }
    const Node* n = t.n;
    switch (n->kind) {
    case K::Ident: {
        uint8_t flags = RefRead;
        // In the statement x = x + 1 the right side is walked with x as selfAtom, so this read
        // gets RefSelf and does not make x used.
        if (t.selfAtom == n->atom)
            flags |= RefSelf;
        if (t.flags & TMemberWrite)
            flags |= RefMemberWrite;
        const Node* p = t.parent;
        if (p && p->kind == K::Unary && p->op == Op::TypeOf)
            flags |= RefTypeof;
        addRef(n, t.scope, flags);
        return;
    }
    case K::Function: function(t, false); return;
    case K::Class: klass(t); return;
    case K::Assign: case K::Update: assignment(t); return;
    // The b of a.b is a property name, not a variable; only the b of a[b] is walked.
    case K::Member:
        push(n->a, t, t.scope, ScopeRole::Expr, 0, t.selfAtom);
        if (n->flags & FlComputed)
            push(n->b, t, t.scope, ScopeRole::Expr, 0, t.selfAtom);
        return;
    // Deleting a member modifies its object, so it is walked as an assignment target: delete ns.a
    // marks ns with RefMemberWrite.
    case K::Unary:
        if (n->op == Op::Delete && n->a && n->a->kind == K::Member)
            push(n->a, t, t.scope, ScopeRole::Assign);
        else
            push(n->a, t, t.scope, ScopeRole::Expr, 0, t.selfAtom);
        return;
    case K::Paren:
        // typeof (x) is typeof x
        push(n->a, t.parent && t.parent->kind == K::Unary ? ScopeTask{t.parent, nullptr, 0, ScopeRole::Expr} : t, t.scope,
             ScopeRole::Expr, 0, t.selfAtom);
        return;
    case K::Property: property(t, ScopeRole::Expr); return;
    default: break;
    }
    statement(t);
}

// Statements, and the nodes whose children are all expressions or statements.
void ScopeBuilder::statement(const ScopeTask& t)
{
    const Node* n = t.n;
    switch (n->kind) {
    case K::Block: pushList(n->a, t, newScope(ScopeKind::Block, t.scope, n), ScopeRole::Stmt); return;
    case K::VarDecl: varDecl(t); return;
    case K::For: case K::ForIn: case K::ForOf: loop(t); return;
    case K::Labeled: push(n->b, t, t.scope, ScopeRole::Stmt); return;
    case K::Break: case K::Continue: return;
    case K::Import: case K::Export: moduleItem(t); return;
    // All cases share one block scope, so a let in one case is seen by the others, while the
    // switch's value is looked up outside it. Each case's test is pushed after its body and so
    // walked before it.
    case K::Switch: {
        push(n->a, t, t.scope, ScopeRole::Expr);
        const uint32_t s = newScope(ScopeKind::Block, t.scope, n);
        const size_t mark = list.size();
        for (const Node* c = n->b; c; c = c->next)
            list.push_back(c);
        for (size_t i = list.size(); i > mark; --i) {
            pushList(list[i - 1]->b, t, s, ScopeRole::Stmt);
            push(list[i - 1]->a, t, s, ScopeRole::Expr);
        }
        list.resize(mark);
        return;
    }
    // Pushed in reverse: the try block, the catch clause, then the finally block are walked. The
    // catch parameter has a scope around the body's own block and is bound before the body.
    case K::Try:
        push(n->c, t, t.scope, ScopeRole::Stmt);
        if (const Node* c = n->b) {
            const uint32_t s = newScope(ScopeKind::Catch, t.scope, c);
            push(c->b, t, s, ScopeRole::Stmt);
            if (c->a)
                todo.push_back({c->a, c, s, ScopeRole::Bind, VarKind::Catch});
        }
        push(n->a, t, t.scope, ScopeRole::Stmt);
        return;
    case K::With:
        push(n->b, t, newScope(ScopeKind::With, t.scope, n), ScopeRole::Stmt);
        push(n->a, t, t.scope, ScopeRole::Expr);
        return;
    default: break;
    }
    // Other nodes hand selfAtom to their children, so in the statement x = f(x) the argument x
    // still only feeds x.
    const ScopeRole role = (n->kind == K::If || n->kind == K::While || n->kind == K::DoWhile) ? ScopeRole::Stmt : ScopeRole::Expr;
    const size_t mark = list.size();
    eachChild(n, [&](const Node* c) { list.push_back(c); });
    for (size_t i = list.size(); i > mark; --i) {
        const Node* c = list[i - 1];
        // an if's or loop's test is an expression, its bodies statements
        const bool test = (n->kind == K::If || n->kind == K::While) ? c == n->a : n->kind == K::DoWhile && c == n->a;
        push(c, t, t.scope, test ? ScopeRole::Expr : role, 0, t.selfAtom);
    }
    list.resize(mark);
}

// Serves object literals and patterns alike. In a pattern the value takes the pattern's role and
// loses TParamPlain, since a name inside a pattern is not a parameter named alone.
void ScopeBuilder::property(const ScopeTask& t, ScopeRole valueRole)
{
    const Node* n = t.n;
    if (n->flags & FlComputed)
        push(n->a, t, t.scope, ScopeRole::Expr);
    if (valueRole == ScopeRole::Expr && (n->flags & (FlMethod | FlGetter | FlSetter)))
        push(n->b, t, t.scope, ScopeRole::Method);
    else if (valueRole == ScopeRole::Expr)
        push(n->b, t, t.scope, ScopeRole::Expr, 0, t.selfAtom);
    else
        todo.push_back({n->b, n, t.scope, valueRole, t.kind, uint8_t(t.flags & ~TParamPlain), 0});
}

// A declaration puts its name in the scope around it, a method declares none. The body starts
// without a selfAtom, so a closure that reads x inside an assignment to x counts as a use.
void ScopeBuilder::function(const ScopeTask& t, bool method)
{
    const Node* n = t.n;
    const bool arrow = n->flags & FlArrow;
    uint32_t scope = t.scope;
    if (!method && !arrow && !(n->flags & FlExpression)) {
        if (n->a)
            declare(scope, n->a, VarKind::Function, n, t.flags & TExported);
    } else if (!method && !arrow && n->a) {
        // A named function expression sees its own name in a scope between the outside and its
        // body: code around it cannot, and a parameter or var of the same name hides it.
        scope = newScope(ScopeKind::FunctionName, scope, n);
        declare(scope, n->a, VarKind::FunctionName, n, false);
    }
    const uint32_t fs = newScope(arrow ? ScopeKind::Arrow : ScopeKind::Function, scope, n);
    const ScopeTask self{n, t.parent, fs, ScopeRole::Expr};
    // The body's block gets no scope of its own, and the parameters, pushed later, are bound
    // first. In function f(a) { var a; } the var finds the parameter in the same scope, so there
    // is one variable, of kind Param.
    if (n->c && n->c->kind == K::Block && !(arrow && (n->flags & FlExpression)))
        pushList(n->c->a, self, fs, ScopeRole::Stmt);
    else
        push(n->c, self, fs, ScopeRole::Expr);
    const size_t mark = list.size();
    for (const Node* p = n->b; p; p = p->next)
        list.push_back(p);
    // For a method the parent is the property or class member holding it, which carries the setter
    // flag.
    const uint8_t setter = method && t.parent && (t.parent->flags & FlSetter) ? TSetter : 0;
    for (size_t i = list.size(); i > mark; --i)
        todo.push_back({list[i - 1], n, fs, ScopeRole::Bind, VarKind::Param, uint8_t(TParamPlain | setter)});
    list.resize(mark);
}

// A class declaration makes two variables: one outside and a ClassName in the class's own scope.
// Names inside the class find the inner one, so a class mentioned only by itself leaves the outer
// one unused.
void ScopeBuilder::klass(const ScopeTask& t)
{
    const Node* n = t.n;
    if (t.role == ScopeRole::Stmt && n->a)
        declare(t.scope, n->a, VarKind::Class, n, t.flags & TExported);
    const uint32_t cs = newScope(ScopeKind::Class, t.scope, n);
    if (n->a)
        declare(cs, n->a, VarKind::ClassName, n, false);
    const ScopeTask self{n, t.parent, cs, ScopeRole::Expr};
    const size_t mark = list.size();
    for (const Node* m = n->b ? n->b->a : nullptr; m; m = m->next)
        list.push_back(m);
    for (size_t i = list.size(); i > mark; --i) {
        const Node* m = list[i - 1];
        const ScopeTask member{m, n, cs, ScopeRole::Expr};
        // Each static block is a scope where varScope stops, so its vars do not reach the function
        // around the class.
        if (m->kind == K::StaticBlock) {
            pushList(m->a, member, newScope(ScopeKind::StaticBlock, cs, m), ScopeRole::Stmt);
            continue;
        }
        push(m->b, member, cs, m->kind == K::Method ? ScopeRole::Method : ScopeRole::Expr);
        if (m->flags & FlComputed)
            push(m->a, member, cs, ScopeRole::Expr);
    }
    list.resize(mark);
    push(n->d, self, cs, ScopeRole::Expr);
}

void ScopeBuilder::varDecl(const ScopeTask& t)
{
    const Node* n = t.n;
    const VarKind kind = (n->flags & FlConst) ? VarKind::Const : (n->flags & FlLet) ? VarKind::Let : VarKind::Var;
    const size_t mark = list.size();
    for (const Node* d = n->a; d; d = d->next)
        list.push_back(d);
    for (size_t i = list.size(); i > mark; --i) {
        const Node* d = list[i - 1];
        push(d->b, t, t.scope, ScopeRole::Expr);
        // TInit makes bind record a write. A plain var x; has none, so its lastWrite stays -1; a
        // for-in or for-of head has no initial value here but gets TInit from loop.
        const uint8_t flags = uint8_t((t.flags & (TExported | TInit | TLoopReturn)) | (d->b ? TInit : 0));
        todo.push_back({d->a, d, t.scope, ScopeRole::Bind, kind, flags, 0});
    }
    list.resize(mark);
}

void ScopeBuilder::loop(const ScopeTask& t)
{
    const Node* n = t.n;
    // A let or const head gets a scope holding the head and the body; a var head needs none, as
    // its names go to the function's scope anyway.
    const bool lexical = n->a && n->a->kind == K::VarDecl && (n->a->flags & (FlConst | FlLet));
    const uint32_t s = lexical ? newScope(ScopeKind::Block, t.scope, n) : t.scope;
    push(n->d, t, s, ScopeRole::Stmt);
    push(n->c, t, s, ScopeRole::Expr);
    push(n->b, t, s, ScopeRole::Expr);
    // For for (k in o) return false; the flag adds RefRead to the write of k, so resolve marks k
    // used though nothing else reads it.
    const Node* first = n->d && n->d->kind == K::Block ? n->d->a : n->d;
    const uint8_t used = first && first->kind == K::Return ? TLoopReturn : 0;
    if (n->kind == K::For)
        push(n->a, t, s, n->a && n->a->kind == K::VarDecl ? ScopeRole::Stmt : ScopeRole::Expr);
    else if (n->a && n->a->kind == K::VarDecl)
        push(n->a, t, s, ScopeRole::Stmt, TInit | used);
    else
        push(n->a, t, s, ScopeRole::Assign, used);
}

// Whether the value of an assignment or update is thrown away: a statement of its own, or an item
// of a sequence other than its last (a for loop's update counts as a use, as ESLint counts it).
bool valueUnused(const Node* n, const Node* parent)
{
    // The last item of a sequence has no next: its value is the sequence's own, so it is not taken
    // as thrown away.
    return parent && (parent->kind == K::ExprStmt || (parent->kind == K::Sequence && n->next));
}

// A plain assignment only writes its target; a compound one or an update also reads it. The
// statement x += 1; gets RefSelf and leaves x unused, while in y = x++ the old value goes on and x
// is used.
void ScopeBuilder::assignment(const ScopeTask& t)
{
    const Node* n = t.n;
    const Node* target = n->a;
    while (target && target->kind == K::Paren)
        target = target->a;
    const bool plain = n->kind == K::Assign && n->op == Op::Assign;
    // These read the target to decide whether to assign at all, so the read counts as a use even
    // when the result is dropped.
    const bool logical = n->op == Op::LogAndAssign || n->op == Op::LogOrAssign || n->op == Op::CoalesceAssign;
    const bool unused = valueUnused(n, t.parent);
    if (plain) {
        // Only when the result is dropped: in y = x = x + 1 the inner value reaches y, so the read
        // of x counts as a use.
        push(n->b, t, t.scope, ScopeRole::Expr, 0, target && target->kind == K::Ident && unused ? target->atom : 0);
        push(n->a, t, t.scope, ScopeRole::Assign);
        return;
    }
    push(n->b, t, t.scope, ScopeRole::Expr, 0, t.selfAtom);
    if (target && target->kind == K::Ident)
        addRef(target, t.scope, uint8_t(RefRead | RefWrite | (unused && !logical ? RefSelf : 0)));
    else
        push(n->a, t, t.scope, ScopeRole::Assign);
}

void ScopeBuilder::moduleItem(const ScopeTask& t)
{
    const Node* n = t.n;
    if (n->kind == K::Import) {
        for (const Node* s = n->a; s; s = s->next)
            if (s->b)
                declare(t.scope, s->b, (s->flags & FlStatic) ? VarKind::ImportNamespace : VarKind::Import, s, false);
        return;
    }
    if (n->b)
        return;  // names of another module
    // The exported declaration is walked as a statement, and TExported travels to each name it
    // declares. A list such as export { a } declares nothing; it reads a, which makes it used.
    push(n->c, t, t.scope, ScopeRole::Stmt, TExported);
    for (const Node* s = n->a; s; s = s->next)
        if (s->kind == K::ExportSpec && s->a && s->a->kind == K::Ident)
            addRef(s->a, t.scope, RefRead);
}

// A binding pattern: the names it declares.
void ScopeBuilder::bind(const ScopeTask& t)
{
    const Node* n = t.n;
    switch (n->kind) {
    case K::Ident: {
        // Only var leaves its block; other kinds stay in the task's scope, which for a parameter
        // is the function's.
        const uint32_t s = isVarKind(t.kind) ? varScope(t.scope) : t.scope;
        // a function stored in the variable: its calls of itself are no use
        const Node* decl = nullptr;
        if (t.parent && t.parent->kind == K::Declarator && t.parent->b && t.parent->b->kind == K::Function)
            decl = t.parent->b;
        const size_t before = out.vars.size();
        const uint32_t v = declare(s, n, t.kind, decl, t.flags & TExported);
        // a parameter named twice (sloppy code allows it) is linked once
        if (t.kind == VarKind::Param && out.vars.size() > before) {
            // nextParam chains the parameters left to right for the unused check: in function f(a,
            // b) { return b; } a leads to b, which is used, so a is not reported.
            out.vars[v].param = (t.flags & TSetter) ? ParamOfSetter : (t.flags & TParamPlain) ? ParamPlain : ParamInPattern;
            if (lastParam[t.scope] >= 0)
                out.vars[size_t(lastParam[t.scope])].nextParam = int32_t(v);
            lastParam[t.scope] = int32_t(v);
        }
        // The write is recorded where it stands, not where the var landed: in catch (e) { var e =
        // 1; } the var belongs to the function, but the write resolves to the catch parameter, as
        // the language has it.
        if (t.flags & TInit)
            addRef(n, t.scope, uint8_t(RefWrite | RefInit | ((t.flags & TLoopReturn) ? RefRead : 0)));
        return;
    }
    case K::AssignPattern: {
        // a default gives a value
        const uint8_t init = t.role == ScopeRole::Bind ? TInit : 0;
        push(n->b, t, t.scope, ScopeRole::Expr);
        // Dropping TParamPlain makes a parameter with a default count like one in a pattern, so it
        // is reported when unused even if a later one is used.
        todo.push_back({n->a, t.parent, t.scope, t.role, t.kind, uint8_t((t.flags & ~TParamPlain) | init), 0});
        return;
    }
    case K::Property: property(t, t.role); return;
    default: break;
    }
    // object and array patterns, rest elements: their items bind the same way
    const size_t mark = list.size();
    eachChild(n, [&](const Node* c) { list.push_back(c); });
    for (size_t i = list.size(); i > mark; --i)
        if (list[i - 1]->kind != K::Hole)
            todo.push_back({list[i - 1], t.parent, t.scope, t.role, t.kind, uint8_t(t.flags & ~TParamPlain), 0});
    list.resize(mark);
}

// An assignment target: the names it writes; members are expressions whose object is modified.
void ScopeBuilder::assign(const ScopeTask& t)
{
    const Node* n = t.n;
    switch (n->kind) {
    // No RefInit here, which is what lets the rules on constants, functions and classes tell an
    // assignment from a declaration's first value.
    case K::Ident: addRef(n, t.scope, uint8_t(RefWrite | ((t.flags & TLoopReturn) ? RefRead : 0))); return;
    case K::Member: {
        const Node* object = n->a;
        while (object && object->kind == K::Paren)
            object = object->a;
        // The object is read, and flagged only when it is a bare name: a.b = 1 marks a with
        // RefMemberWrite, but in a.b.c = 1 the object is a.b and a is merely read.
        push(object, t, t.scope, ScopeRole::Expr, object && object->kind == K::Ident ? TMemberWrite : 0);
        if (n->flags & FlComputed)
            push(n->b, t, t.scope, ScopeRole::Expr);
        return;
    }
    case K::Paren: push(n->a, t, t.scope, ScopeRole::Assign); return;
    case K::ObjectPattern: case K::ArrayPattern: case K::AssignPattern: case K::Rest: case K::Property:
        bind(t);
        return;
    default: push(n, ScopeTask{n, t.parent, t.scope, ScopeRole::Expr}, t.scope, ScopeRole::Expr); return;
    }
}

// Works in two passes: the first ties each reference to the nearest declaration outwards, the
// second counts the references and marks uses.
void ScopeBuilder::resolve()
{
    for (Reference& r : out.refs) {
        for (int32_t s = int32_t(r.scope); s >= 0; s = out.scopes[size_t(s)].parent) {
            const Scope& scope = out.scopes[size_t(s)];
            if (auto it = out.names.find(ScopeTree::key(uint32_t(s), r.id->atom)); it != out.names.end()) {
                r.var = int32_t(it->second);
                break;
            }
            // Tested after the declared names, so a parameter or variable called arguments wins.
            // Arrows have no arguments of their own and the climb goes on. The -2 keeps the name
            // from being reported as undeclared.
            if (scope.kind == ScopeKind::Function && tree.atoms.text(r.id->atom) == u"arguments") {
                r.var = -2;
                break;
            }
        }
    }
    for (size_t i = 0; i < out.refs.size(); ++i) {
        const Reference& r = out.refs[i];
        if (r.var < 0)
            continue;
        Variable& v = out.vars[size_t(r.var)];
        ++v.refs;
        // References are taken in the order of the walk, so the latest write stays. Writes in an
        // inner function are passed over, so they do not move the place where an unused variable
        // is reported.
        if ((r.flags & RefWrite) && varScope(r.scope) == varScope(v.scope))
            v.lastWrite = int32_t(i);
        // A read within the variable's own declaration is no use: function f() { f(); } has one
        // reference to f, yet f stays unused.
        const bool own = v.decl && r.id->start >= v.decl->start && r.id->end <= v.decl->end;
        if ((r.flags & RefRead) && !(r.flags & RefSelf) && !own)
            v.used = true;
    }
}

}  // namespace

// Clears earlier results first; without a program the result has no scopes at all, not even a
// root. Scopes, variables and references point at the tree's nodes, so the tree must outlive out.
void analyseScopes(const Tree& tree, ScopeTree& out)
{
    out = ScopeTree{};
    if (!tree.program)
        return;
    ScopeBuilder(tree, out).run();
}

}  // namespace qxe::js
