// The parser's loops with heads (for, for-in, for-of, for await), switch, try, and the module
// statements: imports with their attributes, exports and the names they export.
#include "QxeJsParser.h"

#include "QxeJsKeywords.h"

namespace qxe::js {

// Parses for loops, switch, try, imports and exports into nodes that the caller has begun, filling
// in their kind, children and end. A loop's head is read first and its kind settled afterwards, by
// the token that follows the first part. Scopes and labels are pushed before the parts they cover
// and popped after them, so names and jumps inside see the right surroundings. Exported names go
// into one table shared by the export forms, while local names in export lists are only recorded,
// as their declarations may come later.
Node* Parser::parseFor(Node* n)
{
    next();
    // UINT32_MAX stands for no await; any other value is where the word stands, kept for the error
    // in parseForRest.
    uint32_t awaitAt = UINT32_MAX;
    if (tok.type == T::Name && tok.value == u"await" && !tok.escaped) {
        if (!canAwait())
            fail(tok.start, "\"for await\" may stand only in an async function or a module.");
        awaitAt = tok.start;
        next();
    }
    // Stays on the stack while parseForRest reads the body, and is popped only after it.
    // parseSwitch pushes an entry with the two flags the other way round.
    labels.push_back({0, true, 0, false});
    // One scope spans head and body, so a let or const of the head is not a name of the code
    // around the loop.
    enterScope(0);
    expect(T::LParen, "(");
    Node* init = nullptr;
    if (tok.type == T::Semi) {
        if (awaitAt != UINT32_MAX)
            unexpected();
    } else if ((tok.type == T::Name && !tok.escaped && (tok.value == u"var" || tok.value == u"const")) || isLet(CtxNone)) {
        init = tree.make(K::VarDecl, tok.start);
        // A var has the kind 0, which parseForRest relies on when it tells it from let and const
        // by empty flags.
        const int kind = tok.value == u"var" ? 0 : tok.value == u"const" ? FlConst : FlLet;
        next();
        parseVar(init, true, kind);
    } else {
        // Both are noted now, because the token has moved on once the expression is parsed.
        const bool startsWithLet = tok.type == T::Name && tok.value == u"let" && !tok.escaped;
        const bool startsWithAsync = tok.type == T::Name && tok.value == u"async" && !tok.escaped;
        // These marks remember where an object literal held something that only a pattern, or no
        // literal, may have. "for ({a = 1} of list)" is fine since the literal becomes a pattern,
        // while "for ({a = 1};;)" fails. They are cleared first so that only marks from this head
        // count.
        const uint32_t savedInit = shorthandInitAt;
        shorthandInitAt = UINT32_MAX;
        const uint32_t savedProto = doubleProtoAt;
        doubleProtoAt = UINT32_MAX;
        init = parseExpression(true, true);
        if (tok.type == T::Name && !tok.escaped && (tok.value == u"of" || tok.value == u"in")) {
            // A let that begins a declaration was taken by the branch above, so here it is a plain
            // name. This also refuses "for (let.x of y)", while the same head with "in" passes.
            if (tok.value == u"of" && startsWithLet)
                fail(init->start, "\"for (let of ...)\" is not a loop: \"let\" may not begin a for-of head.");
            // The length of 5 and the kind limit this to the bare word: "for (async.x of y)" and
            // "for await (async of y)" pass.
            if (tok.value == u"of" && startsWithAsync && awaitAt == UINT32_MAX && init->kind == K::Ident && init->end - init->start == 5)
                fail(init->start, "\"for (async of ...)\" is not allowed.");
            // What was read as an expression becomes an assignment target, since only the word
            // after it showed that it is one.
            init = toAssignable(init, false);
            checkLValue(init, BindNone);
        } else if (shorthandInitAt != UINT32_MAX) {
            fail(shorthandInitAt, "\"=\" may stand in an object literal only when it is a pattern.");
        } else if (doubleProtoAt != UINT32_MAX) {
            earlyError(doubleProtoAt, "proto", "An object literal may give \"__proto__\" only once.");
        }
        // Gives back the marks of an expression around this loop, which may stand in a function
        // inside an object literal still being read.
        shorthandInitAt = savedInit;
        doubleProtoAt = savedProto;
    }
    Node* loop = parseForRest(n, init, awaitAt);
    exitScope();
    labels.pop_back();
    return loop;
}

// Called with the token just after the head's first part; init is null only when the head begins
// with ";". Fills n as a for-of, for-in or plain for, with the body in d for all three.
Node* Parser::parseForRest(Node* n, Node* init, uint32_t awaitAt)
{
    const bool isOf = tok.type == T::Name && !tok.escaped && tok.value == u"of";
    const bool isIn = tok.type == T::Name && !tok.escaped && tok.value == u"in";
    if (init && (isOf || isIn)) {
        if (init->kind == K::VarDecl) {
            if (isOf && !init->flags)
                refuseCatchParameter(init->a->a);
            // init->a is the first declaration, its a the name or pattern and its b the initial
            // value.
            if (init->a->next)
                fail(init->start, "A for-in or for-of loop declares one variable.");
            // One old form stays allowed: "for (var i = 0 in obj)" outside strict mode, with var
            // and a plain name. The same with "of", let, const or a pattern fails.
            if (init->a->b && (isOf || strict || init->flags || init->a->a->kind != K::Ident))
                fail(init->a->start, "The variable of a for-in or for-of loop may not have an initial value.");
        }
        if (isIn && awaitAt != UINT32_MAX)
            unexpected();
        n->kind = isOf ? K::ForOf : K::ForIn;
        if (awaitAt != UINT32_MAX)
            n->flags |= FlAsync;
        next();
        n->a = init;
        // An of loop takes a single assignment expression, so "for (x of a, b)" stops at the
        // comma, whereas "for (x in a, b)" is read whole.
        n->b = isOf ? parseMaybeAssign() : parseExpression();
        expect(T::RParen, ")");
        n->d = parseStatement(CtxBody);
        n->end = lastEnd;
        return n;
    }
    if (awaitAt != UINT32_MAX)
        fail(awaitAt, "\"for await\" needs an \"of\" loop.");
    // This could not be judged while the declaration was read, as for-in and for-of heads have no
    // value there. In a plain loop "for (let x;;)" is allowed, but "for (const x;;)" and "for (let
    // [a];;)" fail.
    if (init && init->kind == K::VarDecl)
        for (Node* d = init->a; d; d = d->next)
            if (!d->b && ((init->flags & FlConst) || d->a->kind != K::Ident))
                fail(d->end, "A declaration of a for loop's head needs an initial value here.");
    n->kind = K::For;
    n->a = init;
    expect(T::Semi, ";");
    // An omitted test or update leaves its child null, so "for (;;)" has neither b nor c.
    if (tok.type != T::Semi)
        n->b = parseExpression();
    expect(T::Semi, ";");
    if (tok.type != T::RParen)
        n->c = parseExpression();
    expect(T::RParen, ")");
    n->d = parseStatement(CtxBody);
    n->end = lastEnd;
    return n;
}

// `var e` of a for-of loop may not redeclare the parameter of a catch around it.
void Parser::refuseCatchParameter(const Node* pattern)
{
    std::vector<const Node*> names;
    // A pattern such as "[e, f]" gives several names, and each is looked for from the innermost
    // scope outwards, ending at the first one flagged ScVar. Only a catch with a plain name is
    // compared: a pattern there does not set ScSimpleCatch.
    collectBound(pattern, names);
    for (const Node* id : names)
        for (auto it = scopes.rbegin(); it != scopes.rend() && !(it->flags & ScVar); ++it)
            if ((it->flags & ScSimpleCatch) && it->catchName == id->atom)
                earlyError(id->start, "redeclaration", "\"" + utf8Of(tree.atoms.text(id->atom)) + "\" is the catch's parameter; a for-of loop may not declare it again.");
}

Node* Parser::parseSwitch(Node* n)
{
    n->kind = K::Switch;
    next();
    expect(T::LParen, "(");
    n->a = parseExpression();
    expect(T::RParen, ")");
    if (tok.type != T::LBrace)
        fail(tok.start, "\"{\" is missing before this.");
    next();
    labels.push_back({0, false, 0, true});
    // Entered after the tested value is parsed, so that value sees only outer names. All clauses
    // share this scope, so a let in one case clashes with the same let in another.
    enterScope(0);
    // Points to the link where the next clause goes, which appends in order without walking the
    // list; bodyTail does the same for the statements of the current clause.
    Node** tail = &n->b;
    bool sawDefault = false;
    Node* current = nullptr;
    Node** bodyTail = nullptr;
    while (tok.type != T::RBrace) {
        if (tok.type == T::Name && !tok.escaped && (tok.value == u"case" || tok.value == u"default")) {
            current = tree.make(K::Case, tok.start);
            if (tok.value == u"default") {
                if (sawDefault)
                    earlyError(tok.start, "switch", "A switch has more than one default clause.");
                sawDefault = true;
                current->flags = FlDefault;
                next();
            } else {
                next();
                current->a = parseExpression();
            }
            expect(T::Colon, ":");
            *tail = current;
            tail = &current->next;
            // From here statements go to the new clause. It stays null until a first clause
            // exists, and the branch for a missing current keeps it from being used before that.
            bodyTail = &current->b;
        } else if (!current) {
            if (tok.type == T::Eof)
                fail(n->start, "A switch is not closed (\"}\" is missing).");
            unexpected();
        } else {
            // Tested before parsing a statement so that the error points to the switch left open,
            // not to the end of the script.
            if (tok.type == T::Eof)
                fail(n->start, "A switch is not closed (\"}\" is missing).");
            Node* s = parseStatement(CtxNone);
            *bodyTail = s;
            bodyTail = &s->next;
            current->end = s->end;
        }
        // A clause without statements still needs an end: for "case 1:" it is the end of the
        // colon.
        if (current && current->end < lastEnd)
            current->end = lastEnd;
    }
    next();
    exitScope();
    labels.pop_back();
    n->end = lastEnd;
    return n;
}

Node* Parser::parseTry(Node* n)
{
    n->kind = K::Try;
    next();
    if (tok.type != T::LBrace)
        fail(tok.start, "\"{\" is missing after \"try\".");
    n->a = parseBlock(tree.make(K::Block, tok.start));
    if (tok.type == T::Name && !tok.escaped && tok.value == u"catch") {
        Node* c = tree.make(K::Catch, tok.start);
        next();
        if (tok.type == T::LParen) {
            next();
            c->a = parseBindingAtom();
            // A plain name gets looser rules than a pattern: "catch (e) { var e; }" is legal,
            // "catch ([e]) { var e; }" is not. The scope's flag and the kind of binding both carry
            // this, and the flag is what refuseCatchParameter looks for.
            const bool simple = c->a->kind == K::Ident;
            enterScope(simple ? ScSimpleCatch : 0);
            checkLValue(c->a, simple ? BindSimpleCatch : BindLexical);
            expect(T::RParen, ")");
        } else {
            enterScope(0);
        }
        if (tok.type != T::LBrace)
            fail(tok.start, "\"{\" is missing before a catch block.");
        // The false sets this block apart from those of try and finally: the catch has opened its
        // scope already, with or without a parameter.
        c->b = parseBlock(tree.make(K::Block, tok.start), false);
        exitScope();
        c->end = lastEnd;
        n->b = c;
    }
    if (tok.type == T::Name && !tok.escaped && tok.value == u"finally") {
        next();
        if (tok.type != T::LBrace)
            fail(tok.start, "\"{\" is missing after \"finally\".");
        n->c = parseBlock(tree.make(K::Block, tok.start));
    }
    if (!n->b && !n->c)
        fail(tok.start, "A try statement needs a catch or a finally block.");
    n->end = lastEnd;
    return n;
}

// ---- modules ----

Node* Parser::parseModuleName()
{
    if (tok.type != T::String)
        fail(tok.start, "A module's name, a string, is missing here.");
    return parseLiteral(K::Str);
}

void Parser::parseImportAttributes()
{
    // A "with" on a new line is left unread for the caller, as it may begin a statement.
    if (!(tok.type == T::Name && !tok.escaped && tok.value == u"with") || tok.nlBefore)
        return;
    next();
    expect(T::LBrace, "{");
    // Keys are compared by their value, so type and "type" count as the same. Keys and values are
    // checked here but not stored in the tree.
    std::vector<std::u16string> keys;
    while (tok.type != T::RBrace) {
        if (tok.type != T::Name && tok.type != T::String)
            unexpected();
        for (const std::u16string& k : keys)
            if (k == tok.value)
                earlyError(tok.start, "import", "An import attribute is given twice.");
        keys.push_back(tok.value);
        next();
        expect(T::Colon, ":");
        if (tok.type != T::String)
            fail(tok.start, "An import attribute's value must be a string.");
        next();
        if (tok.type != T::Comma)
            break;
        next();
    }
    expect(T::RBrace, "}");
}

Node* Parser::parseImportSpecifier(bool isDefault, bool isNamespace)
{
    Node* s = tree.make(K::ImportSpec, tok.start);
    if (isDefault || isNamespace) {
        // FlStatic marks the namespace form. Both forms leave a null, since they import no name
        // from a list; b is the local name.
        s->flags = isDefault ? FlDefault : FlStatic;
        s->b = parseIdent();
    } else {
        if (tok.type == T::String) {
            s->a = parseLiteral(K::Str);
            if (!(tok.type == T::Name && tok.value == u"as"))
                fail(tok.start, "A string imported needs \"as\" and a name.");
        } else {
            // Reserved words are let through, because "import { default as x }" is legal.
            s->a = parseIdent(true);
        }
        if (tok.type == T::Name && tok.value == u"as" && !tok.escaped) {
            next();
            s->b = parseIdent();
        } else {
            // Without "as" one node serves as both imported and local name, and now a reserved
            // word has to be refused: "import { default }" fails here.
            s->b = s->a;
            checkIdentifier(tree.atoms.text(s->a->atom), s->a->start, true, false);
        }
    }
    checkLValue(s->b, BindLexical);
    s->end = lastEnd;
    return s;
}

Node* Parser::parseImport(Node* n)
{
    n->kind = K::Import;
    next();
    Node** tail = &n->a;
    auto add = [&](Node* s) { *tail = s; tail = &s->next; };
    // An import of a bare string binds nothing, so its list in a stays empty.
    if (tok.type == T::String) {
        n->b = parseModuleName();
    } else {
        if (tok.type == T::Name) {
            add(parseImportSpecifier(true, false));
            if (tok.type == T::Comma)
                next();
        }
        if (tok.type == T::Star) {
            next();
            if (!(tok.type == T::Name && tok.value == u"as" && !tok.escaped))
                fail(tok.start, "\"as\" is missing after \"import *\".");
            next();
            add(parseImportSpecifier(false, true));
        } else if (tok.type == T::LBrace) {
            next();
            while (tok.type != T::RBrace) {
                add(parseImportSpecifier(false, false));
                if (tok.type != T::Comma)
                    break;
                next();
            }
            expect(T::RBrace, "}");
        } else if (!n->a) {
            unexpected();
        }
        if (!(tok.type == T::Name && tok.value == u"from" && !tok.escaped))
            fail(tok.start, "\"from\" is missing in an import.");
        next();
        n->b = parseModuleName();
    }
    parseImportAttributes();
    semicolon();
    n->end = lastEnd;
    return n;
}

void Parser::checkExport(const std::u16string& name, uint32_t at)
{
    // Equal names share an atom, so a name written as a string and one written as an identifier
    // are found to be the same export.
    const uint32_t atom = tree.atoms.id(name);
    if (!exported.emplace(atom, at).second)
        earlyError(at, "export", "\"" + utf8Of(name) + "\" is exported twice.");
}

void Parser::exportPatternNames(const Node* pattern)
{
    // A stack in place of recursion. The last part pushed is taken first, so for "export var [a,
    // a]" the error falls on the first a.
    std::vector<const Node*> todo{pattern};
    while (!todo.empty()) {
        const Node* p = todo.back();
        todo.pop_back();
        if (p->kind == K::Ident) {
            checkExport(tree.atoms.text(p->atom), p->start);
            continue;
        }
        if (p->kind == K::Property) {
            todo.push_back(p->b);
            continue;
        }
        // Only the target is followed; a default value binds no name and is left out.
        if (p->kind == K::AssignPattern || p->kind == K::Rest) {
            todo.push_back(p->a);
            continue;
        }
        if (p->kind == K::ObjectPattern || p->kind == K::ArrayPattern)
            for (const Node* x = p->a; x; x = x->next)
                if (x->kind != K::Hole)
                    todo.push_back(x);
    }
}

Node* Parser::parseExportSpecifiers(Node* n)
{
    next();  // {
    Node** tail = &n->a;
    // Whether these are local names or another module's is known only after the closing brace, so
    // their check waits until then.
    std::vector<Node*> locals;
    while (tok.type != T::RBrace) {
        Node* s = tree.make(K::ExportSpec, tok.start);
        s->a = tok.type == T::String ? parseLiteral(K::Str) : parseIdent(true);
        if (tok.type == T::Name && tok.value == u"as" && !tok.escaped) {
            next();
            s->b = tok.type == T::String ? parseLiteral(K::Str) : parseIdent(true);
        } else {
            s->b = s->a;
        }
        checkExport(tree.atoms.text(s->b->atom), s->b->start);
        s->end = lastEnd;
        *tail = s;
        tail = &s->next;
        locals.push_back(s->a);
        if (tok.type != T::Comma)
            break;
        next();
    }
    expect(T::RBrace, "}");
    if (tok.type == T::Name && tok.value == u"from" && !tok.escaped) {
        next();
        n->b = parseModuleName();
        parseImportAttributes();
    } else {
        // Without "from" each must be a name this module can declare: "export { default }" fails,
        // while "export { default } from" a module passes.
        for (Node* local : locals) {
            if (local->kind == K::Str)
                fail(local->start, "A string may be exported only from another module.");
            const std::u16string& name = tree.atoms.text(local->atom);
            if (isKeyword(name) || name == u"await" || isStrictReserved(name))
                fail(local->start, "\"" + utf8Of(name) + "\" is a reserved word; it cannot be exported as a local name.");
            // The declaration may stand further down, as in "export { f }; function f() {}", so
            // the name is recorded with its place and not looked up here.
            exportRefs.emplace_back(local->atom, local->start);
        }
    }
    semicolon();
    n->end = lastEnd;
    return n;
}

Node* Parser::parseExport(Node* n)
{
    n->kind = K::Export;
    next();
    if (tok.type == T::Star) {
        next();
        if (tok.type == T::Name && tok.value == u"as" && !tok.escaped) {
            next();
            // Only the form with "as" adds a name to the export table; a plain "export *" does not
            // tell which names it brings.
            n->a = tok.type == T::String ? parseLiteral(K::Str) : parseIdent(true);
            checkExport(tree.atoms.text(n->a->atom), n->a->start);
        }
        if (!(tok.type == T::Name && tok.value == u"from" && !tok.escaped))
            fail(tok.start, "\"from\" is missing in an export.");
        next();
        n->b = parseModuleName();
        parseImportAttributes();
        semicolon();
        n->end = lastEnd;
        return n;
    }
    if (tok.type == T::Name && tok.value == u"default" && !tok.escaped) {
        // Counts as an export named "default", so a second default, or "x as default" in a list,
        // is reported as a double.
        checkExport(u"default", tok.start);
        n->flags = FlDefault;
        next();
        // Made before the keyword is passed, so that a function or class starts at its first word,
        // "async" included.
        Node* d = tree.make(K::Empty, tok.start);
        if (tok.type == T::Name && tok.value == u"function" && !tok.escaped) {
            next();
            n->c = parseFunction(d, 4, false, CtxNone);
        } else if (isAsyncFunction()) {
            next();
            next();
            n->c = parseFunction(d, 4, true, CtxNone);
        } else if (tok.type == T::Name && tok.value == u"class" && !tok.escaped) {
            n->c = parseClass(d, true, true);
        } else {
            // Any other default is a single expression and needs its semicolon, which the function
            // and class forms above do not.
            n->c = parseMaybeAssign();
            semicolon();
        }
        n->end = lastEnd;
        return n;
    }
    if (tok.type == T::LBrace)
        return parseExportSpecifiers(n);
    const bool declaration = tok.type == T::Name && !tok.escaped &&
        (tok.value == u"var" || tok.value == u"let" || tok.value == u"const" || tok.value == u"function" ||
         tok.value == u"class" || isAsyncFunction());
    if (!declaration)
        unexpected();
    n->c = parseStatement(CtxNone);
    // A variable statement can export many names, as in "export const {a, b: [c]} = o", which
    // gives a and c; a function or class has its one name in a.
    if (n->c->kind == K::VarDecl) {
        for (const Node* d = n->c->a; d; d = d->next)
            exportPatternNames(d->a);
    } else if (n->c->a) {
        checkExport(tree.atoms.text(n->c->a->atom), n->c->a->start);
    }
    n->end = lastEnd;
    return n;
}

}  // namespace qxe::js
