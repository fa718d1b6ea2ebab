// The parser's scopes: declarations and their conflicts (let twice, let beside var, a catch's
// parameter), names that may not be bound, and what the function around a place allows (await,
// yield, super, new.target, arguments).
#include "QxeJsParser.h"

#include "QxeJsKeywords.h"
#include "QxeText.h"

#include <algorithm>

namespace qxe::js {

namespace {

// Bits held for one name in one scope. They add up: in a script's top scope, "var f; function f()
// {}" leaves HasVar | HasFunction, 1 | 4 = 5, with no conflict.
enum : uint8_t { HasVar = 1, HasLexical = 2, HasFunction = 4 };

constexpr std::u16string_view Keywords[] = {
    u"break", u"case", u"catch", u"class", u"const", u"continue", u"debugger", u"default", u"delete", u"do",
    u"else", u"enum", u"export", u"extends", u"false", u"finally", u"for", u"function", u"if", u"import", u"in",
    u"instanceof", u"new", u"null", u"return", u"super", u"switch", u"this", u"throw", u"true", u"try",
    u"typeof", u"var", u"void", u"while", u"with"};
// Outside strict code these are ordinary names, so they stay out of Keywords. A check that depends
// on strictness has to ask isStrictReserved as well as isKeyword.
constexpr std::u16string_view StrictReserved[] = {
    u"implements", u"interface", u"let", u"package", u"private", u"protected", u"public", u"static", u"yield"};

}  // namespace

bool isKeyword(std::u16string_view name)
{
    return std::find(std::begin(Keywords), std::end(Keywords), name) != std::end(Keywords);
}

bool isStrictReserved(std::u16string_view name)
{
    return std::find(std::begin(StrictReserved), std::end(StrictReserved), name) != std::end(StrictReserved);
}

std::string utf8Of(std::u16string_view s)
{
    return toUtf8(s);
}

// Notes the fault and returns, so the parse goes on and several can be gathered. Use fail(), which
// throws, where the parser cannot carry on from the present token.
void Parser::earlyError(uint32_t at, const char* kind, const std::string& text)
{
    early.push_back({at, kind, text});
}

void Parser::enterScope(int flags)
{
    scopes.push_back({flags, {}, 0});
}

void Parser::exitScope()
{
    scopes.pop_back();
}

namespace {

// At the top of a function, a static block or a script, a function declaration counts like a var
// and may repeat one. In a block, and at the top of a module, it counts as lexical.
bool functionsAsVarIn(const Parser::Scope& s, bool inModule)
{
    return (s.flags & (ScFunction | ScClassStaticBlock)) || (!inModule && (s.flags & ScTop));
}

}  // namespace

// Enters the name in the innermost scope, or for a var in every scope from there out to the
// nearest ScVar one, and notes an early error when it clashes. The name is entered even after most
// clashes, so later declarations are still compared with it.
void Parser::declare(uint32_t atom, int binding, uint32_t at)
{
    bool redeclared = false;
    Scope& scope = scopes.back();
    uint8_t& here = scope.names[atom];
    // A let, const or class clashes with anything already there, including a var that merely
    // passed through this scope from a block inside it.
    if (binding == BindLexical) {
        redeclared = here != 0;
        here |= HasLexical;
    } else if (binding == BindSimpleCatch) {
        // The name is remembered in catchName so that a var of the same name in the catch body can
        // be let through below.
        here |= HasLexical;
        scope.catchName = atom;
    } else if (binding == BindFunction) {
        redeclared = functionsAsVarIn(scope, inModule) ? (here & HasLexical) : (here & (HasLexical | HasVar));
        here |= HasFunction;
    } else if (binding == BindVar) {
        // A var is hoisted, so it must not cross a lexical name on its way out. HasVar is left in
        // each scope passed: in "{ { var x; } let x; }" the outer block already holds the bit when
        // the let arrives, and the clash is found.
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            uint8_t& bits = it->names[atom];
            // The simple catch parameter is the one lexical name a var may cross, as in "catch (e)
            // { var e; }". A function's name blocks the var only where functions count as lexical.
            if (((bits & HasLexical) && !((it->flags & ScSimpleCatch) && it->catchName == atom)) ||
                (!functionsAsVarIn(*it, inModule) && (bits & HasFunction))) {
                redeclared = true;
                break;
            }
            bits |= HasVar;
            if (it->flags & ScVar)
                break;
        }
    }
    if (redeclared)
        earlyError(at, "redeclaration", "\"" + utf8Of(tree.atoms.text(atom)) + "\" is already declared in this scope.");
}

// Walks with its own stack rather than by recursion, so the names come out last first: "[a, b]"
// gives b, then a. Members are passed over, since they bind no name.
void Parser::collectBound(const Node* pattern, std::vector<const Node*>& out) const
{
    std::vector<const Node*> todo{pattern};
    while (!todo.empty()) {
        const Node* p = todo.back();
        todo.pop_back();
        switch (p->kind) {
        case K::Ident: out.push_back(p); break;
        case K::Property: todo.push_back(p->b); break;
        case K::AssignPattern: case K::Rest: case K::Paren: todo.push_back(p->a); break;
        case K::ObjectPattern: case K::ArrayPattern:
            for (const Node* x = p->a; x; x = x->next)
                if (x->kind != K::Hole)
                    todo.push_back(x);
            break;
        default: break;
        }
    }
}

// Checks a target of an assignment or declaration and, for the declaring bindings, enters its
// names through declare(). BindNone means a plain assignment; BindOutside checks the names as a
// declaration would but declares nothing.
void Parser::checkLValue(Node* n, int binding, bool inPattern)
{
    (void)inPattern;
    if (n->kind == K::Ident) {
        const std::u16string& name = tree.atoms.text(n->atom);
        if (strict && (name == u"eval" || name == u"arguments"))
            earlyError(n->start, "strict", "\"" + utf8Of(name) + "\" may not be assigned or declared in strict code.");
        if (binding == BindLexical && name == u"let")
            earlyError(n->start, "let", "\"let\" may not be the name of a lexical declaration.");
        if (binding != BindNone && binding != BindOutside)
            declare(n->atom, binding, n->start);
        return;
    }
    // A member or a parenthesized target can be assigned but not declared. As fail() throws, the
    // recursion below is reached with BindNone alone.
    if (n->kind == K::Member || n->kind == K::Paren) {
        if (binding != BindNone)
            fail(n->start, "This cannot be a declared name.");
        if (n->kind == K::Paren)
            checkLValue(n->a, binding);
        return;
    }
    std::vector<const Node*> names;
    collectBound(n, names);
    for (const Node* id : names)
        checkLValue(const_cast<Node*>(id), binding);
    if (binding == BindNone) {
        // Members and parenthesized targets inside an assignment pattern.
        std::vector<Node*> todo{n};
        while (!todo.empty()) {
            Node* p = todo.back();
            todo.pop_back();
            // "[(a)] = x" and "[(a.b)] = x" may stand, but "[({a})] = x" may not: parentheses may
            // hold only a simple target.
            if (p->kind == K::Paren && p->a->kind != K::Ident && p->a->kind != K::Member && p->a->kind != K::Paren)
                fail(p->start, "A pattern in parentheses cannot be assigned to.");
            if (p->kind == K::Property)
                todo.push_back(p->b);
            else if (p->kind == K::AssignPattern || p->kind == K::Rest)
                todo.push_back(p->a);
            else if (p->kind == K::ObjectPattern || p->kind == K::ArrayPattern)
                for (Node* x = p->a; x; x = x->next)
                    todo.push_back(x);
            else if (p->kind == K::Chain || p->kind == K::Call)
                fail(p->start, "This cannot be assigned to.");
        }
    }
}

// ---- what the function around allows ----

namespace {

// The nearest scope that holds vars, arrows included, for return, yield and await belong to the
// arrow itself.
const Parser::Scope* varScopeOf(const std::vector<Parser::Scope>& scopes)
{
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
        if (it->flags & ScVar)
            return &*it;
    return &scopes.front();
}

// Passes over arrows, since they take super from the function around them. A field initialiser
// stops the walk as a function would.
const Parser::Scope* thisScopeOf(const std::vector<Parser::Scope>& scopes)
{
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
        if ((it->flags & (ScVar | ScClassFieldInit)) && !(it->flags & ScArrow))
            return &*it;
    return &scopes.front();
}

}  // namespace

// For Goal::Handler, parse() opens the outermost scope as a function, so a return at the top of a
// handler passes here.
bool Parser::inFunction() const
{
    const Scope* s = varScopeOf(scopes);
    return (s->flags & ScFunction) && !(s->flags & ScClassFieldInit);
}

bool Parser::inGenerator() const
{
    return (varScopeOf(scopes)->flags & ScGenerator) != 0;
}

bool Parser::inAsync() const
{
    return (varScopeOf(scopes)->flags & ScAsync) != 0;
}

// Arrows do not end the search, so code in an arrow inside a static block is still in the block;
// any other function ends it.
bool Parser::inStaticBlock() const
{
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        if (it->flags & ScClassStaticBlock)
            return true;
        if ((it->flags & ScFunction) && !(it->flags & ScArrow))
            return false;
    }
    return false;
}

// The first function met decides, arrow or not, and a static block or field initialiser refuses at
// once, even inside an async function. With none of these around, await may stand only at the top
// of a module.
bool Parser::canAwait() const
{
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        if (it->flags & (ScClassStaticBlock | ScClassFieldInit))
            return false;
        if (it->flags & ScFunction)
            return (it->flags & ScAsync) != 0;
    }
    return inModule;
}

bool Parser::allowSuper() const
{
    return (thisScopeOf(scopes)->flags & ScSuper) != 0;
}

bool Parser::allowDirectSuper() const
{
    return (thisScopeOf(scopes)->flags & ScDirectSuper) != 0;
}

// Arrows are passed over because new.target comes from the function around them, so an arrow at
// the top of a script has none.
bool Parser::allowNewTarget() const
{
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
        if ((it->flags & (ScClassStaticBlock | ScClassFieldInit)) || ((it->flags & ScFunction) && !(it->flags & ScArrow)))
            return true;
    return goal == Goal::Handler;
}

// Answers for static blocks as well as field initialisers, through any arrows between.
bool Parser::inClassFieldInit() const
{
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        if (it->flags & (ScClassFieldInit | ScClassStaticBlock))
            return true;
        if ((it->flags & ScFunction) && !(it->flags & ScArrow))
            return false;
    }
    return false;
}

}  // namespace qxe::js
