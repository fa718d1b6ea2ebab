// The parser's functions, arrows, methods and classes: parameters and their early errors, bodies
// with their own "use strict", class elements, fields, static blocks and private names.
#include "QxeJsParser.h"

#include "QxeJsKeywords.h"

#include <unordered_set>

namespace qxe::js {

namespace {

// The flags that depend on the kind of function; callers add their own, such as ScArrow or
// ScSuper.
int functionScope(bool async, bool generator)
{
    return ScFunction | (async ? ScAsync : 0) | (generator ? ScGenerator : 0);
}

}  // namespace

// statement: 0 an expression, 1 a declaration, 2 a declaration standing as an if's or label's body,
// 4 export default's (the name may be left out).
Node* Parser::parseFunction(Node* n, int statement, bool async, int context)
{
    (void)context;
    n->kind = K::Function;
    if (async)
        n->flags |= FlAsync;
    if (tok.type == T::Star) {
        if (statement == 2)
            fail(tok.start, "A generator declaration may not stand here: put it in a block.");
        n->flags |= FlGenerator;
        next();
    }
    if (statement == 2 && async)
        fail(n->start, "An async function declaration may not stand here: put it in a block.");
    const bool generator = n->flags & FlGenerator;
    if (statement) {
        // A declaration's name is read before its own scope is entered, so "yield" and "await" are
        // judged by the surrounding code. An expression's name is read after enterScope and judged
        // by the function itself: as an expression "function* yield() {}" fails, as a declaration
        // in sloppy script code it need not.
        if (!(statement == 4 && tok.type != T::Name)) {
            n->a = parseIdent(false);
            if (statement != 2) {
                const bool asVarOrLexical = strict || generator || async;
                const int scopeFlags = scopes.back().flags;
                // scopes.back() is still the surrounding scope here. An async function binds like
                // a var directly in a function body, static block or script top, but lexically in
                // an inner block or at a module's top. Plain sloppy functions get BindFunction
                // instead.
                const bool functionsAsVar = (scopeFlags & (ScFunction | ScClassStaticBlock)) || (!inModule && (scopeFlags & ScTop));
                checkLValue(n->a, asVarOrLexical ? (functionsAsVar ? BindVar : BindLexical) : BindFunction);
            }
        }
    } else {
        n->flags |= FlExpression;
    }
    enterScope(functionScope(async, generator));
    if (!statement && tok.type == T::Name)
        n->a = parseIdent(false);
    parseFunctionParams(n);
    parseFunctionBody(n, false, false);
    exitScope();
    return n;
}

// Reads the list from "(" through ")" without checking names for duplicates or strict reserved
// words: that waits for checkParams, because a "use strict" in the body can still change the
// rules.
void Parser::parseFunctionParams(Node* n)
{
    if (tok.type != T::LParen)
        fail(tok.start, "\"(\" is missing before a function's parameters.");
    next();
    Node** tail = &n->b;
    while (tok.type != T::RParen) {
        Node* p;
        if (tok.type == T::Ellipsis) {
            p = tree.make(K::Rest, tok.start);
            next();
            p->a = parseBindingAtom();
            p->end = lastEnd;
            if (tok.type == T::Comma)
                fail(tok.start, "A rest parameter must be the last.");
            if (tok.type == T::Eq)
                fail(tok.start, "A rest parameter may not have a default value.");
        } else {
            if (tok.type == T::Eof)
                fail(n->start, "A function's parameters are not closed (\")\" is missing).");
            p = parseMaybeDefault(tok.start, parseBindingAtom());
        }
        *tail = p;
        tail = &p->next;
        if (tok.type != T::RParen)
            expect(T::Comma, ",");
    }
    next();
    // Parameters are the function's `b`, its body `c`; the name is `a`.
    for (Node* p = n->b; p; p = p->next)
        refuseYieldAwait(p);
}

// No yield or await expression in parameters (nested functions are their own).
void Parser::refuseYieldAwait(const Node* root)
{
    // An explicit work list replaces recursion. Children may head sibling lists, so their `next`
    // links are followed, but the root's are not; hence callers loop over the parameters
    // themselves.
    std::vector<const Node*> todo{root};
    while (!todo.empty()) {
        const Node* x = todo.back();
        todo.pop_back();
        if (x->kind == K::Yield || x->kind == K::Await)
            fail(x->start, x->kind == K::Yield ? "A yield expression may not stand in parameters." : "An await expression may not stand in parameters.");
        if (x->kind == K::Function || x->kind == K::Class)
            continue;
        // An async arrow's parameters were first read as call arguments, where "await" could still
        // pass as a name.
        if (x->kind == K::Ident && x->end - x->start == 5 && tree.atoms.text(x->atom) == u"await" && inAsyncArrowParams)
            fail(x->start, "\"await\" may not be a name in an async arrow function's parameters.");
        for (const Node* c : {x->a, x->b, x->c, x->d})
            for (const Node* y = c; y; y = y->next)
                todo.push_back(y);
    }
}

// True for an empty list as well; a default, a rest or a pattern makes it false.
bool Parser::simpleParams(const Node* n) const
{
    for (const Node* p = n->b; p; p = p->next)
        if (p->kind != K::Ident)
            return false;
    return true;
}

void Parser::checkParams(Node* n, bool allowDuplicates)
{
    std::unordered_set<uint32_t> seen;
    for (Node* p = n->b; p; p = p->next) {
        std::vector<const Node*> names;
        collectBound(p, names);
        for (const Node* id : names) {
            // Names read before the body's "use strict" was seen passed as sloppy ones, so they
            // are tested again: "function f(static) { "use strict"; }" is caught here.
            if (strict && isStrictReserved(tree.atoms.text(id->atom)))
                earlyError(id->start, "strict", "\"" + utf8Of(tree.atoms.text(id->atom)) + "\" is reserved in strict code.");
            if (!seen.insert(id->atom).second && !allowDuplicates)
                earlyError(id->start, "params", "The parameter \"" + utf8Of(tree.atoms.text(id->atom)) + "\" is given twice.");
        }
        checkLValue(p, BindVar);
    }
}

// Whether the block at the current "{" begins with a "use strict" directive.
bool Parser::bodyUsesStrict()
{
    // A pure look ahead: token, position and last end are put back, so the body is later read from
    // its "{" as if nothing had happened.
    const Token saved = tok;
    const uint32_t savedPos = pos, savedLast = lastEnd;
    bool found = false;
    try {
        next();
        while (tok.type == T::String && !found) {
            // Compares the raw source between the quotes, so a directive spelled with an escape
            // does not count.
            found = src.substr(tok.start + 1, tok.end - tok.start - 2) == u"use strict";
            next();
            if (tok.type == T::Semi)
                next();
            else if (!(tok.type == T::RBrace || tok.nlBefore))
                found = false;
        }
    } catch (const SyntaxFault&) {
    }
    tok = saved;
    pos = savedPos;
    lastEnd = savedLast;
    return found;
}

// Expects the parameters to be in `b` already and the current token to open the body. Strictness
// is settled first, then the parameters and name are checked under it, and only then are the
// statements read.
void Parser::parseFunctionBody(Node* n, bool arrow, bool isMethod)
{
    const bool oldStrict = strict;
    if (arrow && tok.type != T::LBrace) {
        // An expression body can hold no directive, so strictness and labels stay untouched. On an
        // arrow this flag tells the body's form, whereas parseFunction sets it on functions that
        // are not declarations.
        n->flags |= FlExpression;
        checkParams(n, false);
        n->c = parseMaybeAssign();
        n->end = lastEnd;
        return;
    }
    if (tok.type != T::LBrace)
        fail(tok.start, "\"{\" is missing before a function's body.");
    const bool simple = simpleParams(n);
    const bool useStrict = bodyUsesStrict();
    if (useStrict && !simple)
        earlyError(n->start, "strict", "A function with default, rest or destructured parameters may not say \"use strict\".");
    // Must come before the next() below, so that the body's literals and names are judged as
    // strict from the first token.
    if (useStrict)
        strict = true;
    std::vector<Label> oldLabels;
    // Labels do not reach into a nested function: a "break outer" inside must not find the
    // enclosing one. The swap near the end brings them back.
    oldLabels.swap(labels);
    // Repeated names pass only in a sloppy plain function with simple parameters: "function f(a,
    // a) {}" is accepted, but "(a, a) => {}" and "function f(a, a = 1) {}" are not.
    checkParams(n, !strict && !arrow && !isMethod && simple);
    if (strict && n->a && !(n->flags & FlArrow)) {
        const std::u16string& name = tree.atoms.text(n->a->atom);
        if (name == u"eval" || name == u"arguments")
            earlyError(n->a->start, "strict", "\"" + utf8Of(name) + "\" may not be a function's name in strict code.");
        // If the code around was strict already, checkIdentifier refused the name when it was
        // read, so this covers the function that turns itself strict.
        if (isStrictReserved(name) && !oldStrict)
            earlyError(n->a->start, "strict", "\"" + utf8Of(name) + "\" is reserved in strict code.");
    }
    Node* body = tree.make(K::Block, tok.start);
    next();
    Node** tail = &body->a;
    bool strictNow = strict;
    parseDirectives(body->a, tail, strictNow);
    while (tok.type != T::RBrace) {
        if (tok.type == T::Eof)
            fail(body->start, "A function's body is not closed (\"}\" is missing).");
        Node* s = parseStatement(CtxNone);
        *tail = s;
        tail = &s->next;
    }
    next();
    body->end = lastEnd;
    n->c = body;
    n->end = lastEnd;
    labels.swap(oldLabels);
    strict = oldStrict;
}

// Takes expressions that turned out to be parameters and makes them patterns: "(a, {b}, ...c) =>"
// becomes a name, an object pattern and a Rest. The "=>" must be the current token, on the same
// line as what precedes it.
Node* Parser::parseArrow(Node* n, Node* params, bool async)
{
    n->kind = K::Function;
    n->flags |= FlArrow | (async ? FlAsync : 0);
    if (tok.type != T::Arrow || tok.nlBefore)
        unexpected();
    enterScope(functionScope(async, false) | ScArrow);
    Node** tail = &n->b;
    for (Node* p = params; p;) {
        // The link is saved and cut first, since the node is hung into a new list and conversion
        // may return another node.
        Node* following = p->next;
        p->next = nullptr;
        Node* converted = p->kind == K::Spread ? p : toAssignable(p, true);
        if (converted->kind == K::Spread) {
            converted->kind = K::Rest;
            converted->a = toAssignable(converted->a, true);
        }
        *tail = converted;
        tail = &converted->next;
        p = following;
    }
    // Read by refuseYieldAwait, and on just for this walk: the body must not be parsed with it
    // set.
    inAsyncArrowParams = async;
    for (Node* p = n->b; p; p = p->next)
        refuseYieldAwait(p);
    inAsyncArrowParams = false;
    next();  // =>
    parseFunctionBody(n, true, false);
    exitScope();
    return n;
}

// A method may use "super" members, but a "super()" call is opened only to the constructor of a
// derived class. The body is parsed as a method's, so repeated parameters are refused even in
// sloppy code.
Node* Parser::parseMethod(Node* n, bool generator, bool async, bool constructor, bool derived)
{
    n->kind = K::Function;
    n->flags |= (generator ? FlGenerator : 0) | (async ? FlAsync : 0);
    enterScope(functionScope(async, generator) | ScSuper | (constructor && derived ? ScDirectSuper : 0));
    parseFunctionParams(n);
    parseFunctionBody(n, false, true);
    exitScope();
    return n;
}

}  // namespace qxe::js
