// The parser's statements: the program and its directives, declarations, control statements,
// labels, break and continue, automatic semicolons, imports and exports.
#include "QxeJsParser.h"

#include "QxeJsKeywords.h"

namespace qxe::js {

// The places where a missing semicolon is supplied: before "}", at the end of the script, or after
// a line break. It looks at the current token, so ask only once the statement's last token has
// been consumed.
bool Parser::canInsertSemicolon() const
{
    return tok.type == T::Eof || tok.type == T::RBrace || tok.nlBefore;
}

void Parser::semicolon()
{
    if (tok.type == T::Semi) {
        next();
        return;
    }
    if (!canInsertSemicolon()) {
        if (tok.type == T::Eof)
            unexpected();
        fail(tok.start, "A \";\" is missing before this.");
    }
    // Keeps the offset just after the last consumed token, where the semicolon would stand, not
    // the start of the token that follows.
    tree.insertedSemicolons.push_back(lastEnd);
}

void Parser::parse()
{
    // A handler's text is the body of a function, so its outermost scope is a function scope and
    // return is allowed there.
    enterScope(goal == Goal::Handler ? ScFunction : ScTop);
    next();
    tree.program = parseTopLevel();
    // Left until the whole module is read, since an export may name something declared further
    // down. It needs the module scope, so it must come before exitScope().
    if (inModule)
        for (const auto& [atom, at] : exportRefs)
            if (!scopes.front().names.count(atom))
                earlyError(at, "export", "\"" + utf8Of(tree.atoms.text(atom)) + "\" is exported but not declared in the module.");
    exitScope();
    tree.module = inModule;
}

// The directive prologue: "use strict" makes what follows strict, and an octal escape in a
// directive before it is an error.
void Parser::parseDirectives(Node*& list, Node**& tail, bool& strictNow)
{
    bool octalBefore = false;
    uint32_t octalAt = 0;
    // Strings at the head of the list are directives only while each is a whole statement; the
    // first that is not ends the prologue and is parsed by the caller.
    while (tok.type == T::String) {
        const Token ahead = peekToken();
        const bool isDirective = ahead.type == T::Semi || ahead.type == T::RBrace || ahead.type == T::Eof || ahead.nlBefore;
        // A line break alone does not end the statement when the next token carries the expression
        // on: "a" followed by a line that begins with "+ b" or ".length" is an ordinary
        // expression.
        if (!isDirective || (ahead.nlBefore && ahead.type != T::Semi && ahead.type != T::RBrace && ahead.type != T::Eof &&
                             (ahead.type == T::Binary || ahead.type == T::Dot || ahead.type == T::LBracket ||
                              ahead.type == T::LParen || ahead.type == T::Eq || ahead.type == T::AssignOp ||
                              ahead.type == T::Question || ahead.type == T::Comma || ahead.type == T::PlusMin ||
                              ahead.type == T::Star || ahead.type == T::Slash || ahead.type == T::Template)))
            break;
        // The source text between the quotes, not the decoded value, so a "use strict" written
        // with an escape does not count. For a token from 0 to 12 this takes 10 characters from 1.
        const std::u16string_view raw = src.substr(tok.start + 1, tok.end - tok.start - 2);
        if (tok.legacyOctal && !octalBefore) {
            octalBefore = true;
            octalAt = tok.start;
        }
        if (raw == u"use strict") {
            // Set before the statement is parsed, so that all read after it falls under the strict
            // rules.
            strictNow = strict = true;
            if (octalBefore)
                earlyError(octalAt, "strict", "An octal escape may not stand in strict code.");
        }
        Node* s = parseStatement(CtxNone);
        *tail = s;
        // The caller's tail moves along too, so the statements after the prologue are linked
        // behind the directives.
        tail = &s->next;
    }
    (void)list;
}

Node* Parser::parseTopLevel()
{
    Node* program = tree.make(K::Program, 0);
    Node** tail = &program->a;
    bool strictNow = strict;
    parseDirectives(program->a, tail, strictNow);
    // Taken right after the directives, when strict holds the program's own setting and no
    // function body has been parsed.
    tree.strict = strict;
    while (tok.type != T::Eof) {
        // "import(...)" and "import.meta" are expressions and may stand in a script, hence the
        // look at the token after.
        if (goal == Goal::Script && tok.type == T::Name && !tok.escaped &&
            (tok.value == u"export" || (tok.value == u"import" && peekToken().type != T::LParen && peekToken().type != T::Dot))) {
            // Set before fail() throws, so the flag is there for whoever catches the fault.
            sawModuleSyntax = true;
            fail(tok.start, "\"import\" and \"export\" may stand only in a module.");
        }
        Node* s = parseStatement(CtxNone, true);
        *tail = s;
        tail = &s->next;
    }
    program->end = static_cast<uint32_t>(src.size());
    return program;
}

// Tells a let declaration from a use of "let" as a name, which sloppy code allows: "let x", "let
// {" and "let [" declare, "let = 1" and "let in o" do not. Where only a single statement may stand
// (context not 0), just "let [" counts, so that it ends in an error and is not read as an index.
bool Parser::isLet(int context)
{
    if (tok.type != T::Name || tok.value != u"let" || tok.escaped)
        return false;
    const Token ahead = peekToken();
    if (ahead.type == T::LBracket)
        return true;
    if (context)
        return false;
    if (ahead.type == T::LBrace)
        return true;
    if (ahead.type == T::Name)
        return !(!ahead.escaped && (ahead.value == u"in" || ahead.value == u"instanceof"));
    return false;
}

// A line break after "async" makes it a plain name, with the function a statement of its own.
bool Parser::isAsyncFunction()
{
    if (tok.type != T::Name || tok.value != u"async" || tok.escaped)
        return false;
    const Token ahead = peekToken();
    return ahead.type == T::Name && ahead.value == u"function" && !ahead.escaped && !ahead.nlBefore;
}

// Makes one node and hands it on; each branch sets its kind, children and end. The order matters:
// let and "{" are taken before an expression is tried, so a "{" here opens a block and not an
// object.
Node* Parser::parseStatement(int context, bool topLevel)
{
    DepthGuard guard(*this, tok.start);
    Node* n = tree.make(K::Empty, tok.start);
    if (isLet(context))
        return parseVarStatement(n, FlLet);
    if (tok.type == T::LBrace)
        return parseBlock(n);
    if (tok.type == T::Semi) {
        next();
        n->end = lastEnd;
        return n;
    }
    if (tok.type == T::Name && !tok.escaped) {
        if (Node* s = parseKeywordStatement(n, context, topLevel))
            return s;
    }
    if (isAsyncFunction()) {
        if (context)
            unexpected();
        next();
        next();
        return parseFunction(n, 1, true, context);
    }
    // Noted before the expression is read, because "(a): x" also yields a simple expression but is
    // no label; only a statement that began with a name may become one.
    const bool maybeLabel = tok.type == T::Name;
    Node* expr = parseExpression();
    if (maybeLabel && expr->kind == K::Ident && tok.type == T::Colon) {
        next();
        return parseLabeled(n, expr, context);
    }
    return parseExpressionStatement(n, expr);
}

// A statement that begins with a keyword; null when the name begins an expression.
Node* Parser::parseKeywordStatement(Node* n, int context, bool topLevel)
{
    // A reference into the current token, so next() changes it. Each branch therefore takes what
    // it needs from w before moving on; peekToken() puts the token back, so w may be used after
    // it.
    const std::u16string& w = tok.value;
    if (w == u"var" || w == u"const") {
        const int kind = w == u"const" ? FlConst : 0;
        // "if (a) var b;" may stand, but a const needs a block around it.
        if (context && kind)
            unexpected();
        return parseVarStatement(n, kind);
    }
    if (w == u"if")
        return parseIf(n);
    if (w == u"for")
        return parseFor(n);
    if (w == u"while" || w == u"do")
        return parseWhile(n, w == u"do");
    if (w == u"return")
        return parseReturn(n);
    if (w == u"break" || w == u"continue")
        return parseBreakContinue(n, w == u"break");
    if (w == u"switch")
        return parseSwitch(n);
    if (w == u"try")
        return parseTry(n);
    if (w == u"with")
        return parseWith(n);
    if (w == u"throw") {
        n->kind = K::Throw;
        next();
        // The semicolon rule would end the statement here with nothing to throw, so this is an
        // error and not an empty throw.
        if (tok.nlBefore)
            fail(lastEnd, "A line break may not follow \"throw\".");
        n->a = parseExpression();
        semicolon();
        n->end = lastEnd;
        return n;
    }
    if (w == u"debugger") {
        n->kind = K::Debugger;
        next();
        semicolon();
        n->end = lastEnd;
        return n;
    }
    if (w == u"function") {
        // Sloppy code tolerates a function as the branch of an if or after a label, but not as the
        // body of a loop or a with; strict code allows none of them.
        if (context && (strict || (context != CtxIf && context != CtxLabel)))
            fail(tok.start, "A function declaration may not stand here: put it in a block.");
        next();
        return parseFunction(n, context ? 2 : 1, false, context);
    }
    if (w == u"class") {
        if (context)
            fail(tok.start, "A class declaration may not stand here: put it in a block.");
        return parseClass(n, true, false);
    }
    if (w == u"import" || w == u"export") {
        const Token ahead = peekToken();
        // Null sends "import(...)" and "import.meta" back to be parsed as expressions, in any
        // place and for any goal.
        if (w == u"import" && (ahead.type == T::LParen || ahead.type == T::Dot))
            return nullptr;
        if (!topLevel || !inModule)
            fail(tok.start, "\"import\" and \"export\" may stand only at the top level of a module.");
        return w == u"import" ? parseImport(n) : parseExport(n);
    }
    return nullptr;
}

// With newScope false the statements are declared in the scope the caller has already opened.
Node* Parser::parseBlock(Node* n, bool newScope)
{
    n->kind = K::Block;
    next();  // {
    if (newScope)
        enterScope(0);
    Node** tail = &n->a;
    while (tok.type != T::RBrace) {
        if (tok.type == T::Eof)
            fail(n->start, "A block is not closed (\"}\" is missing).");
        Node* s = parseStatement(CtxNone);
        *tail = s;
        tail = &s->next;
    }
    next();
    if (newScope)
        exitScope();
    // next() has put the end of the "}" into lastEnd, so the node ends there and not at the token
    // now current. The other statements set their end the same way.
    n->end = lastEnd;
    return n;
}

Node* Parser::parseVarStatement(Node* n, int kind)
{
    next();
    parseVar(n, false, kind);
    semicolon();
    n->end = lastEnd;
    return n;
}

// Reads the declarators for a statement or, with isFor, for a loop's head. kind is 0 for var, else
// FlLet or FlConst, and is kept as the node's flags. The closing semicolon is left to the caller.
Node* Parser::parseVar(Node* n, bool isFor, int kind)
{
    n->kind = K::VarDecl;
    n->flags = static_cast<uint16_t>(kind);
    Node** tail = &n->a;
    while (true) {
        Node* d = tree.make(K::Declarator, tok.start);
        if (kind && tok.type == T::Name && tok.value == u"let" && !tok.escaped)
            earlyError(tok.start, "let", "\"let\" may not be the name of a let or const declaration.");
        d->a = parseBindingAtom();
        // The name is declared before its initialiser is parsed, so a clash is noted ahead of any
        // fault inside the initialiser.
        checkLValue(d->a, kind ? BindLexical : BindVar);
        if (tok.type == T::Eq) {
            next();
            d->b = parseMaybeAssign(isFor);
        } else if ((kind & FlConst) && !(isFor && tok.type == T::Name && (tok.value == u"of" || tok.value == u"in"))) {
            fail(tok.start, "A const declaration needs an initial value.");
        } else if (d->a->kind != K::Ident && !(isFor && tok.type == T::Name && (tok.value == u"in" || tok.value == u"of"))) {
            fail(tok.start, "A destructuring declaration needs an initial value.");
        }
        d->end = lastEnd;
        *tail = d;
        tail = &d->next;
        if (tok.type != T::Comma)
            break;
        next();
    }
    n->end = lastEnd;
    return n;
}

Node* Parser::parseIf(Node* n)
{
    n->kind = K::If;
    next();
    expect(T::LParen, "(");
    n->a = parseExpression();
    expect(T::RParen, ")");
    n->b = parseStatement(CtxIf);
    // An inner if takes the else before control returns here, so in "if (a) if (b) x; else y;" the
    // else belongs to the inner one.
    if (tok.type == T::Name && tok.value == u"else" && !tok.escaped) {
        next();
        n->c = parseStatement(CtxIf);
    }
    n->end = lastEnd;
    return n;
}

// Consumes the token or throws, so the code after a call may count on it having been there.
void Parser::expect(T type, const char* text)
{
    if (tok.type != type) {
        if (tok.type == T::Eof)
            fail(tok.start, std::string("The script ends where \"") + text + "\" is missing.");
        fail(tok.start, std::string("\"") + text + "\" is missing before this.");
    }
    next();
}

Node* Parser::parseWhile(Node* n, bool isDo)
{
    next();
    // An entry with atom 0 is a loop without a label: a plain break or continue finds it, a named
    // one does not. It must be popped once the body is read, or a later break outside the loop
    // would be accepted.
    labels.push_back({0, true, 0, false});
    if (isDo) {
        n->kind = K::DoWhile;
        n->b = parseStatement(CtxBody);
        labels.pop_back();
        if (!(tok.type == T::Name && tok.value == u"while" && !tok.escaped))
            fail(tok.start, "\"while\" is missing after a do statement's body.");
        next();
        expect(T::LParen, "(");
        n->a = parseExpression();
        expect(T::RParen, ")");
        // The semicolon after "do ... while (x)" may be left out even on the same line, so
        // semicolon() is not called and no inserted one is recorded.
        if (tok.type == T::Semi)
            next();
    } else {
        n->kind = K::While;
        expect(T::LParen, "(");
        n->a = parseExpression();
        expect(T::RParen, ")");
        n->b = parseStatement(CtxBody);
        labels.pop_back();
    }
    n->end = lastEnd;
    return n;
}

Node* Parser::parseWith(Node* n)
{
    // Only an early error, so the statement is still parsed and the faults after it are found too.
    if (strict)
        earlyError(tok.start, "strict", "\"with\" may not stand in strict code.");
    n->kind = K::With;
    next();
    expect(T::LParen, "(");
    n->a = parseExpression();
    expect(T::RParen, ")");
    n->b = parseStatement(CtxBody);
    n->end = lastEnd;
    return n;
}

Node* Parser::parseReturn(Node* n)
{
    if (!inFunction())
        fail(tok.start, "\"return\" may stand only in a function.");
    n->kind = K::Return;
    next();
    // "return" followed by a line break returns nothing, and the next line is a statement of its
    // own.
    if (tok.type != T::Semi && !canInsertSemicolon())
        n->a = parseExpression();
    semicolon();
    n->end = lastEnd;
    return n;
}

Node* Parser::parseBreakContinue(Node* n, bool isBreak)
{
    n->kind = isBreak ? K::Break : K::Continue;
    const uint32_t at = tok.start;
    next();
    uint32_t label = 0;
    // A label must stand on the same line: "break" and then "a" on the next line is a plain break
    // followed by the statement "a".
    if (tok.type == T::Name && !canInsertSemicolon()) {
        n->a = parseIdent();
        label = n->a->atom;
    }
    semicolon();
    bool found = false;
    // A plain break needs a loop or a switch, a plain continue a loop. With a label, break may
    // name any labelled statement but continue only a loop: "a: { break a; }" passes and "a: {
    // continue a; }" fails.
    for (auto it = labels.rbegin(); it != labels.rend() && !found; ++it) {
        if (label == 0)
            found = isBreak ? (it->loop || it->isSwitch) : it->loop;
        else
            found = it->atom == label && (isBreak || it->loop);
    }
    if (!found) {
        if (label)
            fail(at, std::string(isBreak ? "\"break\"" : "\"continue\"") + " names the label \"" +
                         utf8Of(tree.atoms.text(label)) + "\", which " + (isBreak ? "no statement around it has." : "no loop around it has."));
        fail(at, isBreak ? "\"break\" may stand only in a loop or a switch." : "\"continue\" may stand only in a loop.");
    }
    n->end = lastEnd;
    return n;
}

// The label and the colon are already consumed, so the current token begins the labelled statement
// and tells whether it is a loop or a switch.
Node* Parser::parseLabeled(Node* n, Node* expr, int context)
{
    for (const Label& l : labels)
        if (l.atom == expr->atom)
            earlyError(expr->start, "label", "The label \"" + utf8Of(tree.atoms.text(expr->atom)) + "\" is already in use around it.");
    const bool loop = tok.type == T::Name && !tok.escaped && (tok.value == u"for" || tok.value == u"while" || tok.value == u"do");
    const bool isSwitch = tok.type == T::Name && !tok.escaped && tok.value == u"switch";
    // Labels in a row all name the same statement. In "a: b: for (;;) continue a;" label a is
    // stored with start 3 and no loop; when b at 3 is read, a moves to start 6 and becomes a loop,
    // so the continue is found. The walk ends at the first label of another statement or at an
    // unlabelled entry.
    for (auto it = labels.rbegin(); it != labels.rend() && it->statementStart == n->start && it->atom; ++it) {
        it->statementStart = tok.start;
        it->loop = loop;
        it->isSwitch = isSwitch;
    }
    labels.push_back({expr->atom, loop, tok.start, isSwitch});
    n->kind = K::Labeled;
    n->a = expr;
    // The outer context is kept, so putting a label before a declaration does not make it allowed
    // where it was refused.
    n->b = parseStatement(context ? (context | CtxLabel) : CtxLabel);
    labels.pop_back();
    n->end = lastEnd;
    return n;
}

Node* Parser::parseExpressionStatement(Node* n, Node* expr)
{
    n->kind = K::ExprStmt;
    n->a = expr;
    semicolon();
    n->end = lastEnd;
    return n;
}

}  // namespace qxe::js
