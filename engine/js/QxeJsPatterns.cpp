// The parser's object literals and patterns: properties, methods, getters and setters, shorthand
// names, __proto__ given twice, binding patterns, and literals turned into assignment patterns.
#include "QxeJsParser.h"

#include "QxeJsKeywords.h"

namespace qxe::js {

// Leaves the key in n->a. Only a bracketed key sets FlComputed, which parseObject and
// parseProperty read afterwards to tell "[a]" from a plain name.
void Parser::parsePropertyName(Node* n)
{
    if (tok.type == T::LBracket) {
        next();
        n->flags |= FlComputed;
        // One assignment expression, not a comma list: in "[a, b]: 1" the comma meets the expect
        // for the closing bracket.
        n->a = parseMaybeAssign();
        expect(T::RBracket, "]");
        return;
    }
    if (tok.type == T::Num || tok.type == T::String || tok.type == T::BigInt) {
        n->a = parseLiteral(tok.type == T::Num ? K::Num : tok.type == T::String ? K::Str : K::BigInt);
        return;
    }
    if (tok.type == T::Name) {
        n->a = parseIdent(true);
        return;
    }
    unexpected();
}

Node* Parser::parseObject(bool isPattern)
{
    Node* n = tree.make(isPattern ? K::ObjectPattern : K::Object, tok.start);
    next();
    // tail points at the link to fill next, first n->a and then each property's next, so the list
    // keeps source order without a special case for the first.
    Node** tail = &n->a;
    bool first = true, sawProto = false;
    while (tok.type != T::RBrace) {
        if (!first) {
            expect(T::Comma, ",");
            // A comma may be followed directly by the closing brace, as in "{a, }".
            if (tok.type == T::RBrace)
                break;
        }
        first = false;
        if (tok.type == T::Eof)
            fail(n->start, "An object literal is not closed (\"}\" is missing).");
        Node* p = parseProperty(isPattern);
        // Only the form "__proto__: value" counts, with the key as a name or a string. Shorthand,
        // computed keys, methods and accessors may repeat the name.
        if (!isPattern && p->kind == K::Property && !(p->flags & (FlComputed | FlShorthand | FlMethod | FlGetter | FlSetter)) &&
            p->a && (p->a->kind == K::Ident || p->a->kind == K::Str) && tree.atoms.text(p->a->atom) == u"__proto__") {
            // Two of them are an error in a literal but allowed if it turns out to be a pattern,
            // as in "({__proto__: a, __proto__: b} = c)". So the place is only noted here, and an
            // earlier one still waiting is kept.
            if (sawProto && doubleProtoAt == UINT32_MAX)
                doubleProtoAt = p->a->start;
            sawProto = true;
        }
        *tail = p;
        tail = &p->next;
    }
    // Stepping past the brace first makes lastEnd the end of the brace, so the node's range
    // includes it.
    next();
    n->end = lastEnd;
    return n;
}

Node* Parser::parseProperty(bool isPattern)
{
    const uint32_t start = tok.start;
    if (tok.type == T::Ellipsis) {
        next();
        Node* s = tree.make(isPattern ? K::Rest : K::Spread, start);
        s->a = isPattern ? parseIdent(false) : parseMaybeAssign(false, true);
        if (isPattern)
            checkLValue(s->a, BindNone, true);
        s->end = lastEnd;
        // Not even a trailing comma may follow: "{...a, }" is refused as a pattern, though it is a
        // valid literal.
        if (isPattern && tok.type == T::Comma)
            fail(tok.start, "A rest element must be the last.");
        return s;
    }
    Node* p = tree.make(K::Property, start);
    bool generator = false, async = false;
    uint16_t accessor = 0;
    if (!isPattern && tok.type == T::Star) {
        generator = true;
        next();
    }
    if (!isPattern && !generator && tok.type == T::Name && !tok.escaped &&
        (tok.value == u"async" || tok.value == u"get" || tok.value == u"set")) {
        const Token ahead = peekToken();
        // async, get and set are also ordinary names: "{get: 1}", "{get}", "{get() {}}" and "{get
        // = 1}" all use get as the key. Only another kind of token after it makes it a modifier.
        // For async that token must also be on the same line.
        const bool modifier = ahead.type != T::Comma && ahead.type != T::RBrace && ahead.type != T::Colon &&
                              ahead.type != T::LParen && ahead.type != T::Eq &&
                              !(tok.value == u"async" && ahead.nlBefore);
        if (modifier) {
            if (tok.value == u"async")
                async = true;
            else
                accessor = tok.value == u"get" ? FlGetter : FlSetter;
            next();
            if (async && tok.type == T::Star) {
                generator = true;
                next();
            }
        }
    }
    // Saved now because parsePropertyName moves tok past the key, and the shorthand case below
    // still needs the name and whether it was escaped.
    const bool nameToken = tok.type == T::Name;
    const bool escaped = tok.escaped;
    const std::u16string name = tok.value;
    parsePropertyName(p);
    // After a star or a modifier only a method can follow, so "{get a: 1}" ends the parse here.
    if ((generator || async || accessor) && tok.type != T::LParen)
        unexpected();
    if (tok.type == T::Colon) {
        next();
        if (isPattern)
            p->b = parseMaybeDefault(tok.start, parseBindingAtom());
        else
            p->b = parseMaybeAssign(false, true);
    } else if (!isPattern && tok.type == T::LParen) {
        // An accessor carries its own flag in place of FlMethod; code looking for either kind has
        // to test all three flags, as toAssignable does.
        p->flags |= accessor ? accessor : static_cast<uint16_t>(FlMethod);
        p->b = parseMethod(tree.make(K::Function, tok.start), generator, async, false, false);
        if (accessor)
            checkAccessorParams(p->b, accessor == FlGetter, p->a->start);
    } else if (nameToken && !(p->flags & FlComputed)) {
        p->flags |= FlShorthand;
        // A reserved word is a fine key in "{if: 1}", but a shorthand also uses the name as a
        // variable, so it needs this check.
        checkIdentifier(name, p->a->start, isPattern, escaped);
        p->b = parseShorthandValue(p, isPattern);
    } else {
        unexpected();
    }
    p->end = lastEnd;
    return p;
}

// `{a}` and `{a = 1}`: the latter only in a pattern, or in a literal that becomes one.
Node* Parser::parseShorthandValue(Node* p, bool isPattern)
{
    // The value gets its own node with the key's atom and range, so that turning the value into a
    // pattern later leaves the key alone.
    Node* key = tree.make(K::Ident, p->a->start);
    key->atom = p->a->atom;
    key->end = p->a->end;
    if (isPattern)
        return parseMaybeDefault(p->start, key);
    if (tok.type != T::Eq)
        return key;
    // Keeps the first such place, the position of its equals sign, until it is known whether the
    // literal becomes a pattern. The Assign node built below is what toAssignable then turns into
    // an AssignPattern.
    if (shorthandInitAt == UINT32_MAX)
        shorthandInitAt = tok.start;
    Node* a = tree.make(K::Assign, p->start);
    a->op = Op::Assign;
    a->a = key;
    next();
    a->b = parseMaybeAssign();
    a->end = lastEnd;
    return a;
}

void Parser::checkAccessorParams(const Node* fn, bool getter, uint32_t at)
{
    int count = 0;
    bool rest = false;
    // The parameters hang on fn->b, linked by next. A rest parameter counts as one, so "set
    // x(...v)" passes the count and needs its own test.
    for (const Node* x = fn->b; x; x = x->next) {
        ++count;
        rest = rest || x->kind == K::Rest;
    }
    if (getter && count != 0)
        earlyError(at, "accessor", "A getter takes no parameters.");
    if (!getter && (count != 1 || rest))
        earlyError(at, "accessor", "A setter takes exactly one parameter, not a rest parameter.");
}

Node* Parser::parseBindingAtom()
{
    // Nested patterns come back here, directly for arrays and through parseObject and
    // parseProperty for objects, so each level is counted against the nesting limit.
    DepthGuard guard(*this, tok.start);
    if (tok.type == T::LBrace)
        return parseObject(true);
    if (tok.type == T::LBracket) {
        Node* n = tree.make(K::ArrayPattern, tok.start);
        next();
        Node** tail = &n->a;
        while (tok.type != T::RBracket) {
            Node* e;
            // The comma is not consumed here; the expect at the end of the loop takes it. So
            // "[a,,b]" gives a, a hole and b, while "[a,]" ends after a with no hole.
            if (tok.type == T::Comma) {
                e = tree.make(K::Hole, tok.start);
            } else if (tok.type == T::Ellipsis) {
                e = tree.make(K::Rest, tok.start);
                next();
                // An array's rest element may itself be a pattern, as in "[...[a, b]]"; an
                // object's, in parseProperty, is read as a name.
                e->a = parseBindingAtom();
                e->end = lastEnd;
                if (tok.type == T::Comma)
                    fail(tok.start, "A rest element must be the last.");
            } else {
                e = parseMaybeDefault(tok.start, parseBindingAtom());
            }
            *tail = e;
            tail = &e->next;
            if (tok.type == T::RBracket)
                break;
            expect(T::Comma, ",");
        }
        next();
        n->end = lastEnd;
        return n;
    }
    return parseIdent(false);
}

// Gives left back untouched when no equals sign follows; otherwise wraps it, with the target in a
// and the default in b.
Node* Parser::parseMaybeDefault(uint32_t start, Node* left)
{
    if (tok.type != T::Eq)
        return left;
    Node* n = tree.make(K::AssignPattern, start);
    next();
    n->a = left;
    n->b = parseMaybeAssign();
    n->end = lastEnd;
    return n;
}

// An expression read before the parser knew it is a pattern (`[a, b] = c`, an arrow's parameters),
// made one, or refused.
Node* Parser::toAssignable(Node* n, bool isBinding)
{
    // Nodes are changed in place and the same pointer is returned, so links between siblings stay
    // valid. A case that breaks out of the switch reaches the fail at the end.
    switch (n->kind) {
    case K::Ident: case K::ObjectPattern: case K::ArrayPattern: case K::AssignPattern: case K::Rest:
        return n;
    // "[a.b] = c" may assign to a member, but a member cannot be declared as a parameter, and
    // "a?.b = 1" is refused.
    case K::Member:
        if (isBinding || (n->flags & FlOptional))
            break;
        return n;
    case K::Paren:
        // "(a) = 1" is accepted and "([a]) = 1" is not; a parameter may not be parenthesized at
        // all.
        if (isBinding || (n->a->kind != K::Ident && n->a->kind != K::Member && n->a->kind != K::Paren))
            break;
        return n;
    case K::Object:
        n->kind = K::ObjectPattern;
        for (Node* p = n->a; p; p = p->next) {
            if (p->kind == K::Spread) {
                p->kind = K::Rest;
                if (p->next)
                    fail(p->start, "A rest element must be the last.");
                // "({...a.b} = c)" is allowed when assigning; a binding takes only a plain name.
                // Nested patterns are refused in both.
                if (p->a->kind != K::Ident && (isBinding || p->a->kind != K::Member))
                    fail(p->a->start, "An object's rest element must be a name.");
                p->a = toAssignable(p->a, isBinding);
            } else if (p->flags & (FlMethod | FlGetter | FlSetter)) {
                fail(p->start, "A method may not stand in a pattern.");
            } else {
                p->b = toAssignable(p->b, isBinding);
            }
        }
        return n;
    case K::Array:
        // A trailing comma leaves no node behind, so the list alone cannot show it. In "[...a,]"
        // starting at 0, the comma noted at 5 lies between start 0 and end 7.
        if (commaAfterSpread >= n->start && commaAfterSpread < n->end)
            fail(commaAfterSpread, "A rest element may not be followed by a comma.");
        n->kind = K::ArrayPattern;
        for (Node* e = n->a; e; e = e->next) {
            if (e->kind == K::Spread) {
                e->kind = K::Rest;
                if (e->next)
                    fail(e->start, "A rest element must be the last.");
                if (e->a->kind == K::Assign)
                    fail(e->a->start, "A rest element may not have a default value.");
                e->a = toAssignable(e->a, isBinding);
            } else if (e->kind != K::Hole) {
                // The result can be dropped because the conversion happens in place and e keeps
                // its spot in the list.
                Node* converted = toAssignable(e, isBinding);
                (void)converted;
            }
        }
        return n;
    case K::Assign:
        // Only a plain equals sign can become a default: "[a = 1] = b" works, "[a += 1] = b"
        // fails. The right side stays an ordinary expression.
        if (n->op != Op::Assign)
            break;
        n->kind = K::AssignPattern;
        n->a = toAssignable(n->a, isBinding);
        return n;
    default:
        break;
    }
    fail(n->start, isBinding ? "This cannot be a parameter or a declared name." : "The left side of this assignment cannot be assigned to.");
}

}  // namespace qxe::js
