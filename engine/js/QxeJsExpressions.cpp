// The parser's expressions: assignment, conditional and binary operators by precedence, unary and
// update operators, calls, members and optional chains, and the cover grammar that turns a
// parenthesized list or a literal into an arrow's parameters or a pattern.
#include "QxeJsParser.h"

#include "QxeJsKeywords.h"

namespace qxe::js {

namespace {

// "/=" has a token type of its own, so it must be named beside the other compound operators:
// without it "a /= 2" would end the expression after "a".
bool isAssignOp(T t)
{
    return t == T::Eq || t == T::AssignOp || t == T::SlashAssign;
}

}  // namespace

// Returns the first expression itself when no comma follows, so a Sequence made here has at least
// two children. They hang from `a` and are linked through `next`: "a, b, c" gives one node with
// three children, not nested pairs.
Node* Parser::parseExpression(bool noIn, bool propagate)
{
    const uint32_t start = tok.start;
    Node* first = parseMaybeAssign(noIn, propagate);
    if (tok.type != T::Comma)
        return first;
    Node* seq = tree.make(K::Sequence, start);
    seq->a = first;
    Node** tail = &first->next;
    while (tok.type == T::Comma) {
        next();
        Node* e = parseMaybeAssign(noIn, propagate);
        *tail = e;
        tail = &e->next;
    }
    seq->end = lastEnd;
    return seq;
}

// Reads the left side as an ordinary expression and learns from the token after it whether it was
// a target. Two marks bridge that gap: shorthandInitAt and doubleProtoAt hold the place of
// something that is legal in a pattern but not in a literal, with UINT32_MAX for none. With
// `propagate` the judgement is left to the caller, whose list may still prove to be an arrow's
// parameters.
Node* Parser::parseMaybeAssign(bool noIn, bool propagate)
{
    DepthGuard guard(*this, tok.start);
    if (tok.type == T::Name && tok.value == u"yield" && inGenerator())
        return parseYield(noIn);
    const uint32_t oldShorthand = shorthandInitAt, oldProto = doubleProtoAt;
    // Cleared so that a mark found below belongs to this expression and not to an earlier element
    // of the same list.
    shorthandInitAt = doubleProtoAt = UINT32_MAX;
    const uint32_t start = tok.start;
    // parseSubscripts compares this place with the start of its base, so "async" can head an arrow
    // only where an assignment expression begins. In "a + async(x)" the mark stays at "a", and the
    // rest is a plain call.
    if (tok.type == T::LParen || tok.type == T::Name)
        potentialArrowAt = start;
    Node* left = parseMaybeConditional(noIn);
    if (isAssignOp(tok.type)) {
        Node* n = tree.make(K::Assign, start);
        n->op = tok.op;
        if (tok.type == T::Eq) {
            // The literal becomes a pattern here, so its marks are dropped: "({a = 1} = x)"
            // passes, whereas "({a = 1})" with no "=" after it fails further down.
            left = toAssignable(left, false);
            shorthandInitAt = doubleProtoAt = UINT32_MAX;
            checkLValue(left, BindNone);
        } else {
            shorthandInitAt = doubleProtoAt = UINT32_MAX;
            // A compound operator reads its target before writing it, so a pattern will not do:
            // "[a] += 1" fails here, though "[a] = b" is accepted above.
            if (!isSimpleTarget(left))
                fail(left->start, "The left side of this assignment cannot be assigned to.");
            checkLValue(left, BindNone);
        }
        next();
        n->a = left;
        // The right side comes from this same method, which makes assignment group to the right:
        // "a = b = c" is a = (b = c).
        n->b = parseMaybeAssign(noIn);
        n->end = lastEnd;
        left = n;
    } else if (!propagate) {
        if (shorthandInitAt != UINT32_MAX)
            fail(shorthandInitAt, "\"=\" may stand in an object literal only when it is a pattern.");
        if (doubleProtoAt != UINT32_MAX)
            earlyError(doubleProtoAt, "proto", "An object literal may give \"__proto__\" only once.");
    }
    // With `propagate` an older mark wins over a new one, so the first offending place in a list
    // is the one reported; a new mark survives only if there was none before. Without it the new
    // marks have been dealt with above, and the caller gets back what it had.
    if (!propagate || oldShorthand != UINT32_MAX)
        shorthandInitAt = oldShorthand;
    if (!propagate || oldProto != UINT32_MAX)
        doubleProtoAt = oldProto;
    return left;
}

// Parentheses do not matter: "((a))++" is accepted. "a?.b" arrives wrapped in a Chain node and is
// refused by its kind.
bool Parser::isSimpleTarget(const Node* n) const
{
    while (n->kind == K::Paren)
        n = n->a;
    return n->kind == K::Ident || (n->kind == K::Member && !(n->flags & FlOptional));
}

Node* Parser::parseMaybeConditional(bool noIn)
{
    const uint32_t start = tok.start;
    Node* test = parseExprOps(noIn);
    if (tok.type != T::Question)
        return test;
    Node* n = tree.make(K::Conditional, start);
    next();
    n->a = test;
    // The middle branch is closed off by "?" and ":", so noIn is not passed on and "in" may be an
    // operator there even in a for head; the last branch has no such fence and must keep it.
    n->b = parseMaybeAssign();
    expect(T::Colon, ":");
    n->c = parseMaybeAssign(noIn);
    n->end = lastEnd;
    return n;
}

Node* Parser::parseExprOps(bool noIn)
{
    const uint32_t start = tok.start;
    Node* left = parseMaybeUnary(false);
    // An arrow function is a whole assignment expression and cannot be an operand as it stands: "x
    // => {} || 1" fails here. In "(x => {}) || 1" the left node is a Paren, so the test does not
    // apply.
    if (left->kind == K::Function && (left->flags & FlArrow) && tok.type != T::Comma && tok.type != T::RParen &&
        tok.type != T::Semi && tok.type != T::RBrace && tok.type != T::RBracket && tok.type != T::Colon &&
        tok.type != T::Eof && !tok.nlBefore && (tok.prec || tok.type == T::Question || tok.type == T::Dot ||
                                                 tok.type == T::LParen))
        fail(tok.start, "An arrow function must be put in parentheses before an operator.");
    return parseExprOp(left, start, -1, noIn);
}

// Zero means that the current token does not continue a binary expression. "in" and "instanceof"
// are names to the tokenizer and get their precedence here, unless written with escapes. Under
// noIn "in" gives 0, which leaves it for the for statement in "for (x in y)".
int Parser::currentPrec(bool noIn) const
{
    if (tok.type == T::Binary || tok.type == T::Star || tok.type == T::Slash || tok.type == T::PlusMin)
        return tok.prec;
    if (tok.type == T::Name && !tok.escaped) {
        if (tok.value == u"instanceof")
            return 7;
        if (tok.value == u"in" && !noIn)
            return 7;
    }
    return 0;
}

// Precedence climbing: the loop folds operators that bind more tightly than minPrec into `left`,
// and hands the others back to the caller's loop. In "a + b * c" the inner call takes "* c" before
// "+" gets its node. In "a - b - c" the inner call stops at the second "-", which is no tighter,
// so the result is (a - b) - c.
Node* Parser::parseExprOp(Node* left, uint32_t start, int minPrec, bool noIn)
{
    // The test runs on entry to each recursion too, so right operands are covered: in "#a in #b;"
    // the second name fails.
    if (left->kind == K::Private && !(tok.type == T::Name && tok.value == u"in" && !tok.escaped))
        fail(left->start, "A private name may stand alone only before \"in\".");
    while (true) {
        const int prec = currentPrec(noIn);
        if (!prec || prec <= minPrec)
            return left;
        Op op = tok.op;
        if (tok.type == T::Name)
            op = tok.value == u"in" ? Op::In : Op::InstanceOf;
        // Only the left side is tested here: "-a ** b" fails but "a ** -b" passes. "(-a) ** b"
        // passes as well, because its left node is a Paren.
        if (op == Op::Exp && left->kind == K::Unary)
            fail(tok.start, "A unary operator's operand may not be raised with \"**\": put it in parentheses.");
        if (op == Op::Exp && left->kind == K::Await)
            fail(tok.start, "An await expression may not be raised with \"**\": put it in parentheses.");
        next();
        const uint32_t rightStart = tok.start;
        Node* right = parseMaybeUnary(false);
        // ** binds to the right: its right operand takes the operators of its own precedence.
        right = parseExprOp(right, rightStart, op == Op::Exp ? prec - 1 : prec, noIn);
        const bool logical = op == Op::Or || op == Op::And || op == Op::Coalesce;
        Node* n = tree.make(logical ? K::Logical : K::Binary, start);
        n->op = op;
        n->a = left;
        n->b = right;
        n->end = lastEnd;
        auto bare = [](const Node* x, Op o) { return x->kind == K::Logical && x->op == o; };
        if ((op == Op::Coalesce && (bare(left, Op::Or) || bare(left, Op::And) || bare(right, Op::Or) || bare(right, Op::And))) ||
            ((op == Op::Or || op == Op::And) && (bare(left, Op::Coalesce) || bare(right, Op::Coalesce))))
            fail(n->start, "\"??\" may not be mixed with \"||\" or \"&&\" without parentheses.");
        left = n;
    }
}

Node* Parser::parseMaybeUnary(bool sawUnary)
{
    DepthGuard guard(*this, tok.start);
    const uint32_t start = tok.start;
    if (tok.type == T::Name && tok.value == u"await" && canAwait())
        return parseAwait();
    const bool keywordUnary = tok.type == T::Name && !tok.escaped &&
                              (tok.value == u"typeof" || tok.value == u"void" || tok.value == u"delete");
    if (tok.type == T::Prefix || tok.type == T::PlusMin || tok.type == T::IncDec || keywordUnary) {
        const bool update = tok.type == T::IncDec;
        Node* n = tree.make(update ? K::Update : K::Unary, start);
        n->op = tok.op;
        // The token carries the binary meaning, Add or its counterpart, and must be turned into
        // the unary operator.
        if (tok.type == T::PlusMin)
            n->op = tok.op == Op::Add ? Op::Plus : Op::Minus;
        if (keywordUnary)
            n->op = tok.value == u"typeof" ? Op::TypeOf : tok.value == u"void" ? Op::Void : Op::Delete;
        n->flags = FlPrefix;
        next();
        // Operands nest through this same method, postfix included: "++a++" reads "a++" first and
        // then fails, since an Update node is no target.
        n->a = parseMaybeUnary(true);
        n->end = lastEnd;
        if (update) {
            if (!isSimpleTarget(n->a))
                fail(n->a->start, "The operand of \"++\" or \"--\" cannot be assigned to.");
            checkLValue(n->a, BindNone);
        } else if (n->op == Op::Delete) {
            const Node* target = n->a;
            // "delete (x)" must be judged like "delete x", so parentheses are stripped first. A
            // private member can also sit inside a Chain, as in "delete a?.#b", and needs its own
            // test below.
            while (target->kind == K::Paren)
                target = target->a;
            if (strict && target->kind == K::Ident)
                earlyError(n->start, "strict", "\"delete\" of a plain name may not stand in strict code.");
            if (target->kind == K::Member && target->b && target->b->kind == K::Private)
                earlyError(n->start, "private", "A private member may not be deleted.");
            if (target->kind == K::Chain && target->a && target->a->kind == K::Member && target->a->b->kind == K::Private)
                earlyError(n->start, "private", "A private member may not be deleted.");
        }
        return n;
    }
    (void)sawUnary;
    Node* expr = parseExprSubscripts();
    // A line break ends the operand, so in "a", new line, "++b" the operator belongs to "b". A
    // second round, as in "a++ ++", finds an Update node and fails. The missing FlPrefix tells
    // this form from the prefix one.
    while (tok.type == T::IncDec && !tok.nlBefore) {
        if (!isSimpleTarget(expr))
            fail(expr->start, "The operand of \"++\" or \"--\" cannot be assigned to.");
        checkLValue(expr, BindNone);
        Node* n = tree.make(K::Update, start);
        n->op = tok.op;
        n->a = expr;
        next();
        n->end = lastEnd;
        expr = n;
    }
    return expr;
}

Node* Parser::parseExprSubscripts()
{
    const uint32_t start = tok.start;
    Node* atom = parseExprAtom();
    // Nothing may be called on or read from a bare arrow, so "x => {}(1)" leaves its "(" for
    // parseExprOps to refuse.
    if (atom->kind == K::Function && (atom->flags & FlArrow))
        return atom;
    return parseSubscripts(atom, start, false);
}

Node* Parser::parseSubscripts(Node* base, uint32_t start, bool noCalls)
{
    // The length of 5 demands that "async" be spelled without escapes, and the lastEnd test that
    // it was the last token read, with nothing between it and what follows.
    const bool maybeAsyncArrow = base->kind == K::Ident && base->end - base->start == 5 &&
                                 tree.atoms.text(base->atom) == u"async" && lastEnd == base->end &&
                                 !canInsertSemicolon() && potentialArrowAt == base->start;
    // From the first "?." on, the rest of the run belongs to one chain: "a?.b.c" becomes a single
    // Chain around both members, and FlOptional goes only on the link that directly follows a
    // "?.".
    bool chained = false;
    while (true) {
        const bool optional = tok.type == T::QuestionDot;
        if (optional) {
            if (noCalls)
                fail(tok.start, "An optional chain may not stand in the callee of \"new\".");
            next();
            chained = true;
        }
        Node* n = nullptr;
        if (tok.type == T::LBracket || tok.type == T::Dot || (optional && tok.type != T::LParen && tok.type != T::Template)) {
            n = tree.make(K::Member, start);
            n->a = base;
            if (tok.type == T::LBracket) {
                next();
                n->b = parseExpression();
                n->flags |= FlComputed;
                expect(T::RBracket, "]");
            } else {
                if (tok.type == T::Dot)
                    next();
                if (tok.type == T::PrivateName) {
                    if (base->kind == K::Super)
                        fail(tok.start, "A private name may not follow \"super\".");
                    n->b = tree.make(K::Private, tok.start);
                    n->b->atom = tree.atoms.id(tok.value);
                    usePrivate(n->b->atom, tok.start);
                    next();
                    n->b->end = lastEnd;
                } else {
                    if (tok.type != T::Name)
                        fail(tok.start, "A property name is missing after \".\".");
                    // Keywords arrive as names, and the liberal reading skips the reserved word
                    // checks, so "a.class" is accepted.
                    n->b = parseIdent(true);
                }
            }
        } else if (!noCalls && tok.type == T::LParen) {
            const uint32_t oldShorthand = shorthandInitAt;
            shorthandInitAt = UINT32_MAX;
            n = tree.make(K::Call, start);
            n->a = base;
            next();
            // For a possible async arrow the arguments keep their marks instead of failing at
            // once: "async({a = 1}) => a" is legal, and the missing "=>" is what condemns
            // "async({a = 1})" just below.
            n->b = parseExprList(T::RParen, false, maybeAsyncArrow && !chained);
            if (maybeAsyncArrow && !chained && tok.type == T::Arrow && !tok.nlBefore) {
                shorthandInitAt = oldShorthand;
                // The Call node is given up; its argument list becomes the parameter list of a new
                // Function node.
                return parseArrow(tree.make(K::Function, start), n->b, true);
            }
            if (shorthandInitAt != UINT32_MAX)
                fail(shorthandInitAt, "\"=\" may stand in an object literal only when it is a pattern.");
            shorthandInitAt = oldShorthand;
        } else if (tok.type == T::Template) {
            if (chained)
                fail(tok.start, "A tagged template may not follow an optional chain.");
            n = tree.make(K::Tagged, start);
            n->a = base;
            n->b = parseTemplate(true);
        } else {
            break;
        }
        if (optional)
            n->flags |= FlOptional;
        n->end = lastEnd;
        base = n;
    }
    if (chained) {
        Node* c = tree.make(K::Chain, start);
        c->a = base;
        c->end = lastEnd;
        return c;
    }
    return base;
}

// A list of expressions up to `close`, as arguments or an array's elements: spreads, and holes
// where allowed.
Node* Parser::parseExprList(T close, bool allowHoles, bool propagate)
{
    // Starts at the first token after the opening bracket and consumes the closing one. An empty
    // list gives null.
    Node* head = nullptr;
    Node** tail = &head;
    bool first = true;
    bool lastSpread = false;
    while (tok.type != close) {
        if (!first) {
            if (tok.type != T::Comma)
                fail(tok.start, tok.type == T::Eof ? std::string("The script ends where \"") + (close == T::RParen ? ")" : "]") + "\" is missing."
                                                   : std::string("\",\" or \"") + (close == T::RParen ? ")" : "]") + "\" is missing before this.");
            next();
            if (tok.type == close) {
                // "[...a,]" is a good array but not a good pattern, so the first such comma is
                // remembered. It was the token just consumed, hence lastEnd - 1.
                if (allowHoles && lastSpread && commaAfterSpread == UINT32_MAX)
                    commaAfterSpread = lastEnd - 1;
                break;
            }
        }
        first = false;
        Node* e;
        // A hole consumes nothing; the next round takes its comma. "[a,,b]" therefore gives a, a
        // Hole and b, while "[a,]" gives one element.
        if (allowHoles && tok.type == T::Comma) {
            e = tree.make(K::Hole, tok.start);
        } else if (tok.type == T::Ellipsis) {
            e = tree.make(K::Spread, tok.start);
            next();
            e->a = parseMaybeAssign(false, propagate);
            e->end = lastEnd;
        } else {
            if (tok.type == T::Eof)
                fail(tok.start, std::string("The script ends where \"") + (close == T::RParen ? ")" : "]") + "\" is missing.");
            e = parseMaybeAssign(false, propagate);
        }
        *tail = e;
        tail = &e->next;
        lastSpread = e->kind == K::Spread;
    }
    next();
    return head;
}

Node* Parser::parseIdent(bool liberal)
{
    if (tok.type != T::Name)
        unexpected();
    Node* n = tree.make(K::Ident, tok.start);
    n->atom = tree.atoms.id(tok.value);
    if (!liberal)
        checkIdentifier(tok.value, tok.start, false, tok.escaped);
    next();
    n->end = lastEnd;
    return n;
}

void Parser::checkIdentifier(const std::u16string& name, uint32_t start, bool binding, bool escaped)
{
    (void)binding;
    if (name == u"yield" && (inGenerator() || strict))
        fail(start, "\"yield\" may not be a name in a generator or in strict code.");
    if (name == u"await" && (canAwait() || inModule || inAsync() || inStaticBlock()))
        fail(start, "\"await\" may not be a name in an async function, a module or a static block.");
    if (name == u"arguments" && inClassFieldInit())
        fail(start, "\"arguments\" may not stand in a class field's initial value or a static block.");
    if (isKeyword(name))
        fail(start, escaped ? "A keyword may not be written with escapes." : "\"" + utf8Of(name) + "\" is a reserved word.");
    if (strict && isStrictReserved(name))
        fail(start, "\"" + utf8Of(name) + "\" is reserved in strict code.");
    // Reached only when "await" was accepted as a plain name. The first place is kept, and later
    // ones do not move it.
    if (name == u"await" && awaitIdentAt == UINT32_MAX)
        awaitIdentAt = start;
}

Node* Parser::parseLiteral(K kind)
{
    Node* n = tree.make(kind, tok.start);
    if (tok.legacyOctal && strict)
        earlyError(tok.start, "strict", kind == K::Str ? "An octal escape may not stand in strict code." : "A legacy octal or decimal number beginning with 0 may not stand in strict code.");
    n->number = tok.number;
    // A BigInt keeps its spelling from the source as its atom, while strings and regular
    // expressions keep the token's value.
    if (kind == K::Str || kind == K::Regex || kind == K::BigInt)
        n->atom = tree.atoms.id(kind == K::BigInt ? std::u16string(src.substr(tok.start, tok.end - tok.start)) : tok.value);
    next();
    n->end = lastEnd;
    return n;
}

// Text pieces and substitutions go into two lists, `a` and `b`, with one more piece than
// substitutions: `x${p}y${q}z` gives x, y, z and p, q.
Node* Parser::parseTemplate(bool tagged)
{
    Node* n = tree.make(K::Template, tok.start);
    Node** quasis = &n->a;
    Node** exprs = &n->b;
    while (true) {
        if (tok.invalidEscape && !tagged)
            fail(tok.start, "A template holds an escape that is no escape (only a tagged template may).");
        Node* q = tree.make(K::TemplateElement, tok.start);
        q->atom = tree.atoms.id(tok.value);
        q->end = tok.end;
        *quasis = q;
        quasis = &q->next;
        const bool tail = tok.tail;
        if (tail)
            break;
        next();
        Node* e = parseExpression();
        *exprs = e;
        exprs = &e->next;
        if (tok.type != T::RBrace)
            fail(tok.start, "A template substitution is not closed (\"}\" is missing).");
        // The "}" was read as an ordinary token, so the text after it has to be scanned again as
        // template text before the loop looks at tok.
        rescanTemplateContinuation();
    }
    next();
    n->end = lastEnd;
    return n;
}

}  // namespace qxe::js
