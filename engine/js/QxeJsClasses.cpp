// The parser's classes: the heritage, methods, accessors, fields, static blocks, one constructor,
// and private names declared once and used only where declared.
#include "QxeJsParser.h"

#include "QxeJsKeywords.h"

namespace qxe::js {

namespace {

// Parses a class into a body whose methods, fields and static blocks are linked in text order.
// parseClass hands each element to parseClassElement, which settles the modifiers and the key, and
// parseClassMember then reads the function or the initializer. Private names go onto a stack with
// one scope per open class; as a name may be used before its declaration, uses are settled only
// when the class closes. Broken rules are recorded as early errors and parsing goes on, while a
// missing name or brace ends in a fault.
bool keyIs(const Tree& tree, const Node* member, std::u16string_view name)
{
    const Node* key = member->a;
    return key && !(member->flags & FlComputed) && (key->kind == K::Ident || key->kind == K::Str) &&
           tree.atoms.text(key->atom) == name;
}

}  // namespace

Node* Parser::parseClass(Node* n, bool statement, bool optionalId)
{
    n->kind = K::Class;
    const bool oldStrict = strict;
    // All of a class is strict code, its name and heritage included, so the flag goes up before
    // the token after the keyword is read.
    strict = true;
    next();  // class
    if (tok.type == T::Name && !(tok.value == u"extends" && !tok.escaped)) {
        n->a = parseIdent(false);
        checkLValue(n->a, statement ? BindLexical : BindOutside);
    } else if (statement && !optionalId) {
        fail(tok.start, "A class declaration needs a name.");
    }
    if (tok.type == T::Name && tok.value == u"extends" && !tok.escaped) {
        next();
        const uint32_t start = tok.start;
        n->d = parseSubscripts(parseExprAtom(), start, false);
    }
    Node* body = tree.make(K::ClassBody, tok.start);
    expect(T::LBrace, "{");
    // Opened only after the heritage, so a private name used in the extends clause is looked up in
    // the classes around this one.
    enterPrivateScope();
    Node** tail = &body->a;
    bool sawConstructor = false;
    while (tok.type != T::RBrace) {
        if (tok.type == T::Eof)
            fail(n->start, "A class body is not closed (\"}\" is missing).");
        if (tok.type == T::Semi) {
            next();
            continue;
        }
        Node* member = parseClassElement(n->d != nullptr);
        if (member->kind == K::Method && (member->flags & FlConstructor)) {
            if (sawConstructor)
                earlyError(member->start, "class", "A class may have only one constructor.");
            sawConstructor = true;
        }
        *tail = member;
        tail = &member->next;
    }
    next();
    exitPrivateScope();
    body->end = lastEnd;
    n->b = body;
    n->end = lastEnd;
    strict = oldStrict;
    return n;
}

bool Parser::classElementNameStarts() const
{
    return tok.type == T::Name || tok.type == T::PrivateName || tok.type == T::Num || tok.type == T::String ||
           tok.type == T::BigInt || tok.type == T::LBracket;
}

Node* Parser::parseClassElement(bool derived)
{
    Node* n = tree.make(K::Method, tok.start);
    bool isStatic = false, async = false, generator = false;
    uint16_t accessor = 0;
    bool keyTaken = false;
    // The word is consumed before its role is known: "static {" opens a block, "static x" is a
    // modifier, and "static = 1" or "static()" makes it the key itself. An escaped spelling is
    // never a modifier.
    if (tok.type == T::Name && tok.value == u"static" && !tok.escaped) {
        next();
        if (tok.type == T::LBrace)
            return parseStaticBlock(n);
        if (classElementNameStarts() || tok.type == T::Star)
            isStatic = true;
        else
            keyTaken = true;  // a member named "static"
    }
    // Peeks rather than advances, because in "async() {}" or "async = 1" the word is the key; a
    // line break after it also leaves it a field's name.
    if (!keyTaken && tok.type == T::Name && tok.value == u"async" && !tok.escaped) {
        const Token ahead = peekToken();
        if ((ahead.type == T::Star || (ahead.type != T::LParen && ahead.type != T::Eq && ahead.type != T::Semi &&
                                       ahead.type != T::RBrace)) && !ahead.nlBefore) {
            next();
            async = true;
        }
    }
    if (!keyTaken && tok.type == T::Star) {
        next();
        generator = true;
    }
    // "get x() {}" is an accessor, "get() {}" a method named get. A line break before a name does
    // not change that, but "get", a break and "*x() {}" make a field and then a generator.
    if (!keyTaken && !async && !generator && tok.type == T::Name && !tok.escaped && (tok.value == u"get" || tok.value == u"set")) {
        const Token ahead = peekToken();
        if (ahead.type != T::LParen && ahead.type != T::Eq && ahead.type != T::Semi && ahead.type != T::RBrace &&
            !(ahead.nlBefore && ahead.type != T::LBracket && ahead.type != T::Name && ahead.type != T::PrivateName &&
              ahead.type != T::String && ahead.type != T::Num)) {
            accessor = tok.value == u"get" ? FlGetter : FlSetter;
            next();
        }
    }
    if (isStatic)
        n->flags |= FlStatic;
    // The token is already consumed, so the key is rebuilt from the element's start; an unescaped
    // "static" is six units long.
    if (keyTaken) {
        n->a = tree.make(K::Ident, n->start);
        n->a->atom = tree.atoms.id(u"static");
        n->a->end = n->start + 6;
    } else if (tok.type == T::PrivateName) {
        n->a = tree.make(K::Private, tok.start);
        n->a->atom = tree.atoms.id(tok.value);
        if (tok.value == u"constructor")
            earlyError(tok.start, "private", "\"#constructor\" may not be declared.");
        next();
        n->a->end = lastEnd;
    } else {
        parsePropertyName(n);
    }
    return parseClassMember(n, derived, async, generator, accessor);
}

Node* Parser::parseClassMember(Node* n, bool derived, bool async, bool generator, uint16_t accessor)
{
    const bool isStatic = n->flags & FlStatic;
    // The kinds are bits: 2 for a getter, 4 for a setter, 1 for any other member, so
    // declarePrivate can combine them in one byte.
    if (n->a->kind == K::Private)
        declarePrivate(n->a->atom, accessor == FlGetter ? 2 : accessor == FlSetter ? 4 : 1, isStatic, n->a->start);
    if (tok.type == T::LParen || accessor || async || generator) {
        // Only a plain or quoted key that is not static names the constructor; "static
        // constructor() {}" and "['constructor']() {}" are ordinary methods.
        const bool constructor = !isStatic && keyIs(tree, n, u"constructor");
        if (constructor && (accessor || async || generator))
            earlyError(n->a->start, "class", "A class constructor may not be a getter, a setter, async or a generator.");
        if (isStatic && keyIs(tree, n, u"prototype"))
            earlyError(n->a->start, "class", "A class may not have a static member named \"prototype\".");
        n->flags |= accessor | (constructor ? FlConstructor : 0);
        n->b = parseMethod(tree.make(K::Function, tok.start), generator, async, constructor, derived);
        if (accessor)
            checkAccessorParams(n->b, accessor == FlGetter, n->a->start);
        n->end = lastEnd;
        return n;
    }
    n->kind = K::Field;
    if (keyIs(tree, n, u"constructor"))
        earlyError(n->a->start, "class", "A class field may not be named \"constructor\".");
    if (isStatic && keyIs(tree, n, u"prototype"))
        earlyError(n->a->start, "class", "A class may not have a static field named \"prototype\".");
    if (tok.type == T::Eq) {
        next();
        // An initializer runs like a method's body and not as part of the code around the class,
        // so it gets a function scope of its own.
        enterScope(ScFunction | ScClassFieldInit | ScSuper);
        n->b = parseMaybeAssign();
        exitScope();
    }
    semicolon();
    n->end = lastEnd;
    return n;
}

Node* Parser::parseStaticBlock(Node* n)
{
    n->kind = K::StaticBlock;
    std::vector<Label> oldLabels;
    // The labels around the class are set aside, as a break or continue inside the block may not
    // reach them.
    oldLabels.swap(labels);
    enterScope(ScClassStaticBlock | ScSuper);
    next();  // {
    Node** tail = &n->a;
    while (tok.type != T::RBrace) {
        if (tok.type == T::Eof)
            fail(n->start, "A static block is not closed (\"}\" is missing).");
        Node* s = parseStatement(CtxNone);
        *tail = s;
        tail = &s->next;
    }
    next();
    exitScope();
    labels.swap(oldLabels);
    n->end = lastEnd;
    return n;
}

// ---- private names ----

void Parser::enterPrivateScope()
{
    privates.emplace_back();
}

void Parser::exitPrivateScope()
{
    // Taken off the stack first, so that back() below is the enclosing class. A use not declared
    // here moves up to it, since that class may declare the name further on; only the outermost
    // class reports it, at the place of use.
    PrivateScope done = std::move(privates.back());
    privates.pop_back();
    for (const auto& [atom, at] : done.used) {
        if (done.declared.count(atom))
            continue;
        if (!privates.empty())
            privates.back().used.emplace_back(atom, at);
        else
            earlyError(at, "private", "\"#" + utf8Of(tree.atoms.text(atom)) + "\" is not declared in a class around it.");
    }
}

void Parser::usePrivate(uint32_t atom, uint32_t at)
{
    // Outside every class no scope will close later to settle the use, so it is reported at once.
    if (privates.empty()) {
        earlyError(at, "private", "\"#" + utf8Of(tree.atoms.text(atom)) + "\" is not declared in a class around it.");
        return;
    }
    privates.back().used.emplace_back(atom, at);
}

void Parser::declarePrivate(uint32_t atom, int kind, bool isStatic, uint32_t at)
{
    uint8_t& have = privates.back().declared[atom];
    const uint8_t staticBit = isStatic ? 8 : 0;
    const bool pair = ((have & 2) && kind == 4) || ((have & 4) && kind == 2);
    // A getter and a setter may share a name only if both are static or neither is: "static get
    // #x" stores 2 + 8 = 10, so a later "set #x" without static is an error.
    if (have && !(pair && (have & 8) == staticBit))
        earlyError(at, "private", "\"#" + utf8Of(tree.atoms.text(atom)) + "\" is declared twice.");
    have = static_cast<uint8_t>(have | kind | staticBit);
}

}  // namespace qxe::js
