// The parser's primary expressions: names and arrows, literals, parentheses, arrays, objects and
// their properties, new, import(), import.meta, super, yield and await.
#include "QxeJsParser.h"

#include "QxeJsKeywords.h"

namespace qxe::js {

namespace {

// Reads one operand of an expression into tree nodes, choosing the reader by the current token's
// type and, for names, by its text. A node takes its start from the first token and, once its last
// token is consumed, its end from `lastEnd`. Operands inside recurse through parseMaybeAssign,
// parseMaybeUnary or parseSubscripts. Where an arrow function may begin, names and parentheses are
// read first and judged by what follows. `fail` and `unexpected` do not return, and later lines
// rely on that; after `earlyError` the node is still completed.
bool startsExpression(const Token& t)
{
    switch (t.type) {
    case T::Name: case T::PrivateName: case T::Num: case T::BigInt: case T::String: case T::Template:
    case T::LParen: case T::LBracket: case T::LBrace: case T::Prefix: case T::PlusMin: case T::IncDec:
    // A slash counts because an operand cannot begin with a division: in `yield /a/` it opens a
    // regular expression, which parseExprAtom rescans.
    case T::Slash: case T::SlashAssign:
        return !(t.type == T::Name && !t.escaped && (t.value == u"in" || t.value == u"of" || t.value == u"instanceof"));
    default:
        return false;
    }
}

}  // namespace

Node* Parser::parseExprAtom()
{
    const uint32_t start = tok.start;
    switch (tok.type) {
    // Where an operand is due, `/` and `/=` can only open a regular expression, so `/=x/` is one
    // literal. The rescan must come before parseLiteral, which would otherwise see an operator
    // token.
    case T::Slash: case T::SlashAssign: {
        rescanAsRegex();
        return parseLiteral(K::Regex);
    }
    case T::Num: return parseLiteral(K::Num);
    case T::BigInt: return parseLiteral(K::BigInt);
    case T::String: return parseLiteral(K::Str);
    case T::Template: return parseTemplate(false);
    // Only a parenthesis beginning exactly at `potentialArrowAt` may turn out to be an arrow's
    // parameter list; at another offset it just groups.
    case T::LParen: return parseParenAndDistinguish(potentialArrowAt == start);
    case T::LBracket: {
        Node* n = tree.make(K::Array, start);
        next();
        n->a = parseExprList(T::RBracket, true, true);
        n->end = lastEnd;
        return n;
    }
    case T::LBrace: return parseObject(false);
    case T::PrivateName: {
        Node* n = tree.make(K::Private, start);
        n->atom = tree.atoms.id(tok.value);
        usePrivate(n->atom, start);
        next();
        n->end = lastEnd;
        return n;
    }
    case T::Name: return parseNameAtom();
    default: unexpected();
    }
}

Node* Parser::parseNameAtom()
{
    const uint32_t start = tok.start;
    // A keyword spelled with escapes is not a keyword here; it skips these branches and goes to
    // parseIdent.
    if (!tok.escaped) {
        // `w` refers to the current token's own text, so it must not be read after next(), which
        // changes that token. That is why `number` is set before moving on.
        const std::u16string& w = tok.value;
        if (w == u"this" || w == u"null" || w == u"true" || w == u"false") {
            Node* n = tree.make(w == u"this" ? K::This : w == u"null" ? K::Null : K::Bool, start);
            n->number = w == u"true";
            next();
            n->end = lastEnd;
            return n;
        }
        if (w == u"super") {
            Node* n = tree.make(K::Super, start);
            next();
            n->end = lastEnd;
            // Which rule applies depends on the token after `super`, so the checks wait until it
            // has been passed: a call needs a derived class's constructor, a property needs a
            // method, and anything else ends the parse.
            if (tok.type == T::LParen && !allowDirectSuper())
                earlyError(start, "super", "\"super()\" may stand only in the constructor of a class that extends another.");
            else if ((tok.type == T::Dot || tok.type == T::LBracket) && !allowSuper())
                earlyError(start, "super", "\"super\" may stand only in methods.");
            else if (tok.type != T::LParen && tok.type != T::Dot && tok.type != T::LBracket)
                fail(start, "\"super\" must be followed by a call or a property.");
            return n;
        }
        if (w == u"function") {
            next();
            return parseFunction(tree.make(K::Function, start), 0, false, CtxNone);
        }
        // parseClass, parseNew and parseImportExpr are entered with their keyword still current,
        // while parseFunction expects `function` to be consumed already.
        if (w == u"class")
            return parseClass(tree.make(K::Class, start), false, false);
        if (w == u"new")
            return parseNew();
        if (w == u"import")
            return parseImportExpr(start);
    }
    const bool canBeArrow = potentialArrowAt == start;
    // Copied now because parseIdent moves `tok` on to the next token.
    const bool escaped = tok.escaped;
    Node* id = parseIdent(false);
    const bool isAsync = !escaped && tree.atoms.text(id->atom) == u"async";
    if (isAsync && !canInsertSemicolon() && tok.type == T::Name && tok.value == u"function" && !tok.escaped) {
        next();
        return parseFunction(tree.make(K::Function, start), 0, true, CtxNone);
    }
    if (canBeArrow && !canInsertSemicolon()) {
        if (tok.type == T::Arrow)
            return parseArrow(tree.make(K::Function, start), id, false);
        // In `for await (async of xs)`, `async` is the loop's variable, so an unescaped `of` after
        // it there is not taken as a parameter. `async (x)` does not enter this branch either:
        // `async` is returned as a plain name with the parenthesis unread.
        if (isAsync && tok.type == T::Name && !(tok.value == u"of" && !tok.escaped && potentialArrowInForAwait == start)) {
            Node* param = parseIdent(false);
            if (canInsertSemicolon() || tok.type != T::Arrow)
                unexpected();
            // The parameter was read as an ordinary name before the arrow was known to be async,
            // so `async await => 1` has to be refused here.
            if (tree.atoms.text(param->atom) == u"await")
                fail(param->start, "\"await\" may not be the parameter of an async arrow function.");
            return parseArrow(tree.make(K::Function, start), param, true);
        }
    }
    return id;
}

Node* Parser::parseParenAndDistinguish(bool canBeArrow)
{
    const uint32_t start = tok.start;
    next();
    const uint32_t oldShorthand = shorthandInitAt, oldProto = doubleProtoAt, oldAwaitIdent = awaitIdentAt;
    // UINT32_MAX means no such place. The marks of an enclosing literal are set aside so that the
    // checks below see only what these parentheses hold; otherwise `{x = 1, y: (z)}` would be
    // blamed on `(z)`.
    shorthandInitAt = doubleProtoAt = awaitIdentAt = UINT32_MAX;
    Node* head = nullptr;
    Node** tail = &head;
    bool first = true, trailingComma = false;
    uint32_t restAt = UINT32_MAX;
    while (tok.type != T::RParen) {
        if (!first) {
            if (tok.type != T::Comma)
                fail(tok.start, tok.type == T::Eof ? "The script ends where \")\" is missing." : "\")\" is missing before this.");
            next();
            if (tok.type == T::RParen) {
                trailingComma = true;
                break;
            }
        }
        first = false;
        Node* e;
        if (tok.type == T::Ellipsis) {
            restAt = tok.start;
            e = tree.make(K::Rest, tok.start);
            next();
            e->a = parseBindingAtom();
            e->end = lastEnd;
            if (tok.type == T::Comma)
                fail(tok.start, "A rest parameter must be the last.");
        } else {
            if (tok.type == T::Eof)
                fail(start, "A parenthesis is not closed (\")\" is missing).");
            e = parseMaybeAssign(false, true);
        }
        *tail = e;
        tail = &e->next;
    }
    const uint32_t innerEnd = lastEnd;
    expect(T::RParen, ")");
    (void)innerEnd;
    // As parameters, the contents may be patterns, so `({a = 1}) => a` drops the inner marks
    // instead of reporting them. `head` may be null for `()`, and a trailing comma or a rest
    // element is fine. A line break before `=>` rules the arrow out.
    if (canBeArrow && tok.type == T::Arrow && !tok.nlBefore) {
        shorthandInitAt = oldShorthand;
        doubleProtoAt = oldProto;
        awaitIdentAt = oldAwaitIdent;
        return parseArrow(tree.make(K::Function, start), head, false);
    }
    // From here on the parentheses only group, so they need an expression. `lastEnd - 1` is the
    // offset of the closing parenthesis: 3 for `(a,)` at offset 0. `head` is dereferenced below
    // and must not be null past this point.
    if (!head || trailingComma)
        fail(trailingComma ? lastEnd - 1 : lastEnd - 1, !head ? "Empty parentheses must be an arrow function's parameters." : "A comma may not end parentheses here.");
    if (restAt != UINT32_MAX)
        fail(restAt, "\"...\" may stand here only in an arrow function's parameters.");
    // Once parenthesised, an object literal can no longer become a pattern, so a pending `=` is an
    // error now rather than left to the enclosing expression.
    if (shorthandInitAt != UINT32_MAX)
        fail(shorthandInitAt, "\"=\" may stand in an object literal only when it is a pattern.");
    if (doubleProtoAt != UINT32_MAX)
        earlyError(doubleProtoAt, "proto", "An object literal may give \"__proto__\" only once.");
    shorthandInitAt = oldShorthand;
    doubleProtoAt = oldProto;
    // Unlike the other two marks, an `await` name found inside stays marked for the enclosing
    // code; the old mark returns only if there was none.
    if (awaitIdentAt == UINT32_MAX)
        awaitIdentAt = oldAwaitIdent;
    Node* inner = head;
    // `(a, b)` becomes a Paren around a Sequence whose `a` heads the linked list; `(a)` puts its
    // single expression directly under the Paren.
    if (head->next) {
        inner = tree.make(K::Sequence, head->start);
        inner->a = head;
        Node* last = head;
        while (last->next)
            last = last->next;
        inner->end = last->end;
    }
    Node* paren = tree.make(K::Paren, start);
    paren->a = inner;
    paren->end = lastEnd;
    return paren;
}

Node* Parser::parseNew()
{
    const uint32_t start = tok.start;
    next();
    if (tok.type == T::Dot) {
        next();
        if (!(tok.type == T::Name && tok.value == u"target"))
            fail(tok.start, "Only \"new.target\" may follow \"new.\".");
        if (tok.escaped)
            fail(tok.start, "\"new.target\" may not be written with escapes.");
        if (!allowNewTarget())
            earlyError(start, "new-target", "\"new.target\" may stand only in functions and class bodies.");
        // `new.target` and `import.meta` share the kind Meta, with no child or atom to tell them
        // apart; only the source range does.
        Node* n = tree.make(K::Meta, start);
        next();
        n->end = lastEnd;
        return n;
    }
    if (tok.type == T::Name && tok.value == u"import" && !tok.escaped)
        fail(tok.start, "\"new\" may not be used with \"import()\".");
    Node* n = tree.make(K::New, start);
    const uint32_t calleeStart = tok.start;
    // Without this, in a derived constructor the `super` branch of parseNameAtom would accept the
    // call and its arguments would go to `new`. The peek lets `new super.x()` through.
    if (tok.type == T::Name && tok.value == u"super" && !tok.escaped && peekToken().type == T::LParen)
        fail(tok.start, "\"new super()\" is not allowed: call \"super()\".");
    // The callee stops before a call's parenthesis, which belongs to `new`: `new a.b(1)` has `a.b`
    // in `a` and the list in `b`. In `new new X()()` the inner `new` takes the first pair.
    n->a = parseSubscripts(parseExprAtom(), calleeStart, true);
    if (tok.type == T::LParen) {
        next();
        n->b = parseExprList(T::RParen, false, false);
    }
    n->end = lastEnd;
    return n;
}

Node* Parser::parseImportExpr(uint32_t start)
{
    next();
    if (tok.type == T::Dot) {
        next();
        if (!(tok.type == T::Name && tok.value == u"meta" && !tok.escaped))
            fail(tok.start, "Only \"import.meta\" may follow \"import.\".");
        if (!inModule)
            fail(start, "\"import.meta\" may stand only in a module.");
        Node* n = tree.make(K::Meta, start);
        next();
        n->end = lastEnd;
        return n;
    }
    if (tok.type != T::LParen)
        unexpected();
    next();
    Node* n = tree.make(K::ImportCall, start);
    if (tok.type == T::RParen || tok.type == T::Ellipsis)
        fail(tok.start, "\"import()\" needs a module's name, and takes no spread.");
    n->a = parseMaybeAssign();
    // A comma may be followed by a second argument or by nothing, and one more comma may end the
    // second; `b` stays null for `import("m",)`. A third argument fails at the expected
    // parenthesis.
    if (tok.type == T::Comma) {
        next();
        if (tok.type != T::RParen) {
            n->b = parseMaybeAssign();
            if (tok.type == T::Comma)
                next();
        }
    }
    expect(T::RParen, ")");
    n->end = lastEnd;
    return n;
}

Node* Parser::parseYield(bool noIn)
{
    Node* n = tree.make(K::Yield, tok.start);
    next();
    if (tok.type == T::Star && !tok.nlBefore) {
        // On a Yield node this flag means `yield*`, which must have an operand. A plain `yield`
        // leaves `a` null when a line break or a token that starts no expression follows.
        n->flags |= FlGenerator;
        next();
        n->a = parseMaybeAssign(noIn);
    } else if (!tok.nlBefore && startsExpression(tok)) {
        n->a = parseMaybeAssign(noIn);
    }
    n->end = lastEnd;
    return n;
}

Node* Parser::parseAwait()
{
    Node* n = tree.make(K::Await, tok.start);
    next();
    // The operand is a unary expression, so `await a + b` adds `b` to the awaited `a`. Unlike
    // `yield`, it is required, and a line break before it changes nothing.
    n->a = parseMaybeUnary(true);
    n->end = lastEnd;
    return n;
}

}  // namespace qxe::js
