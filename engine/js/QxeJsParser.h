// The parser of scripts: a tokenizer driven by the parser (a slash is a regular expression where an
// expression may begin, a closing brace continues a template where the parser asks), recursive
// descent with a nesting guard, and the standard's early errors checked while parsing (scopes of
// declarations, labels, strict mode, await and yield, classes' private names, exports).
// Internal to engine/js; one Parser parses one text on one thread.
#pragma once

#include "QxeJs.h"
#include "QxeJsAst.h"
#include "QxeJsKeywords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qxe::js {

enum class T : uint8_t {
    Eof, Name, PrivateName, Num, BigInt, String, Regex, Template, BackQuote, DollarBrace,
    LParen, RParen, LBracket, RBracket, LBrace, RBrace, Semi, Comma, Colon, Dot, Question, QuestionDot,
    Arrow, Ellipsis, Eq, AssignOp, IncDec, Prefix, PlusMin, Binary, Star, Slash, SlashAssign, Hash
};

struct Token {
    T type = T::Eof;
    Op op = Op::None;
    uint8_t prec = 0;          // binary operators: their precedence (1 ?? and ||, 11 **)
    bool nlBefore = false;     // a line break between this token and the one before
    bool escaped = false;      // a name written with \u escapes
    bool legacyOctal = false;  // a number 017 or 08, a string with \0NN or \8
    bool invalidEscape = false; // a template piece whose escape is no escape (fine in tagged templates)
    bool tail = false;          // a template piece that ends the template
    uint32_t start = 0, end = 0;
    std::u16string value;      // a name's or string's value, cooked
    double number = 0;
};

// A fault that ends the parse: where, and the message (UTF-8).
struct SyntaxFault {
    uint32_t at;
    std::string text;
    std::string rule;
};

struct EarlyError {
    uint32_t at;
    std::string kind;
    std::string text;
};

class Parser {
public:
    Parser(std::u16string_view src, Goal goal, Tree& tree);
    void parse();  // throws SyntaxFault
    std::vector<EarlyError> early;
    bool sawModuleSyntax = false;  // a script with top-level import or export: stopped early

private:
    // ---- tokens (QxeJsTokens.cpp) ----
    void next();
    void readToken();
    void skipSpace();
    void readName(bool privateName);
    void readNumber(bool startsWithDot);
    void readRadixNumber(int radix);
    void readString(char16_t quote);
    void readTemplate(bool afterBrace);
    void readRegex();
    void readPunct(char16_t c);
    bool readEscape(std::u16string& out, bool inTemplate);
    char32_t readCodePointEscape();
    void readDigits(int radix, bool separators, std::u16string& text);
    char32_t codePointAt(uint32_t at) const;
    [[noreturn]] void fail(uint32_t at, const std::string& text, const char* rule = "js.syntax");
    [[noreturn]] void unexpected();
    void rescanAsRegex();
    void rescanTemplateContinuation();
    Token peekToken();

    // ---- statements (QxeJsStatements.cpp, QxeJsModules.cpp) ----
    Node* parseTopLevel();
    Node* parseStatement(int context, bool topLevel = false);
    Node* parseKeywordStatement(Node* n, int context, bool topLevel);
    Node* parseBlock(Node* n, bool newScope = true);
    Node* parseVarStatement(Node* n, int kind);
    Node* parseVar(Node* n, bool isFor, int kind);
    Node* parseFor(Node* n);
    Node* parseForRest(Node* n, Node* init, uint32_t awaitAt);
    Node* parseIf(Node* n);
    Node* parseSwitch(Node* n);
    Node* parseTry(Node* n);
    Node* parseBreakContinue(Node* n, bool isBreak);
    Node* parseLabeled(Node* n, Node* expr, int context);
    Node* parseReturn(Node* n);
    Node* parseWhile(Node* n, bool isDo);
    Node* parseWith(Node* n);
    Node* parseExpressionStatement(Node* n, Node* expr);
    void parseDirectives(Node*& list, Node**& tail, bool& strictNow);
    void expect(T type, const char* text);
    bool isLet(int context);
    bool isAsyncFunction();
    Node* parseImport(Node* n);
    Node* parseImportSpecifier(bool isDefault, bool isNamespace);
    Node* parseExport(Node* n);
    Node* parseExportSpecifiers(Node* n);
    Node* parseModuleName();
    void parseImportAttributes();
    void checkExport(const std::u16string& name, uint32_t at);
    void exportPatternNames(const Node* pattern);
    void refuseCatchParameter(const Node* pattern);
    void semicolon();
    bool canInsertSemicolon() const;

    // ---- functions and classes (QxeJsFunctions.cpp, QxeJsClasses.cpp) ----
    Node* parseFunction(Node* n, int statement, bool async, int context);
    void parseFunctionParams(Node* n);
    void parseFunctionBody(Node* n, bool arrow, bool isMethod);
    bool bodyUsesStrict();
    void refuseYieldAwait(const Node* root);
    Node* parseArrow(Node* n, Node* params, bool async);
    Node* parseMethod(Node* n, bool generator, bool async, bool constructor, bool derived);
    Node* parseClass(Node* n, bool statement, bool optionalId);
    bool classElementNameStarts() const;
    Node* parseClassElement(bool derived);
    Node* parseClassMember(Node* n, bool derived, bool async, bool generator, uint16_t accessor);
    Node* parseStaticBlock(Node* n);
    void checkParams(Node* n, bool allowDuplicates);
    bool simpleParams(const Node* n) const;
    void checkAccessorParams(const Node* fn, bool getter, uint32_t at);

    // ---- expressions (QxeJsExpressions.cpp, QxeJsAtoms.cpp, QxeJsPatterns.cpp) ----
    Node* parseExpression(bool noIn = false, bool propagate = false);
    Node* parseMaybeAssign(bool noIn = false, bool propagate = false);
    bool isSimpleTarget(const Node* n) const;
    Node* parseMaybeConditional(bool noIn);
    Node* parseExprOps(bool noIn);
    int currentPrec(bool noIn) const;
    Node* parseExprOp(Node* left, uint32_t start, int minPrec, bool noIn);
    Node* parseMaybeUnary(bool sawUnary);
    Node* parseExprSubscripts();
    Node* parseSubscripts(Node* base, uint32_t start, bool noCalls);
    Node* parseExprAtom();
    Node* parseNameAtom();
    Node* parseParenAndDistinguish(bool canBeArrow);
    Node* parseNew();
    Node* parseTemplate(bool tagged);
    Node* parseObject(bool isPattern);
    Node* parseProperty(bool isPattern);
    void parsePropertyName(Node* n);
    Node* parseShorthandValue(Node* p, bool isPattern);
    Node* parseExprList(T close, bool allowHoles, bool propagate);
    Node* parseIdent(bool liberal = false);
    Node* parseLiteral(K kind);
    Node* parseYield(bool noIn);
    Node* parseAwait();
    Node* parseImportExpr(uint32_t start);
    void checkIdentifier(const std::u16string& name, uint32_t start, bool binding, bool escaped);

    // ---- patterns and scopes (QxeJsPatterns.cpp, QxeJsScopes.cpp) ----
    Node* parseBindingAtom();
    Node* parseMaybeDefault(uint32_t start, Node* left);
    Node* toAssignable(Node* n, bool isBinding);
    void checkLValue(Node* n, int binding, bool inPattern = false);
    void collectBound(const Node* pattern, std::vector<const Node*>& out) const;
    void declare(uint32_t atom, int binding, uint32_t at);
    void enterScope(int flags);
    void exitScope();
    bool inFunction() const;
    bool inGenerator() const;
    bool inAsync() const;
    bool inStaticBlock() const;
    bool canAwait() const;
    bool allowSuper() const;
    bool allowDirectSuper() const;
    bool allowNewTarget() const;
    bool inClassFieldInit() const;
    void earlyError(uint32_t at, const char* kind, const std::string& text);
    void enterPrivateScope();
    void exitPrivateScope();
    void usePrivate(uint32_t atom, uint32_t at);
    void declarePrivate(uint32_t atom, int kind, bool isStatic, uint32_t at);

    // ---- regular expressions (QxeJsRegExp.cpp) ----
    void validateRegExp(uint32_t at, std::u16string_view body, std::u16string_view flags);

public:
    struct Scope {
        int flags;
        std::unordered_map<uint32_t, uint8_t> names;  // binding bits
        uint32_t catchName = 0;                      // a simple catch's parameter
    };
    struct Label {
        uint32_t atom;  // 0: a loop or switch itself
        bool loop;
        uint32_t statementStart;
        bool isSwitch;
    };
    struct PrivateScope {
        std::unordered_map<uint32_t, uint8_t> declared;  // kinds: 1 field/method, 2 getter, 4 setter, 8 static
        std::vector<std::pair<uint32_t, uint32_t>> used;  // atom, where
    };

private:
    std::u16string_view src;
    Tree& tree;
    Goal goal;
    Token tok;
    uint32_t pos = 0;
    uint32_t lastEnd = 0;  // where the token before ended
    bool strict = false;
    bool inModule = false;
    bool afterLineBreak = true;  // for an HTML close comment at the start of a line
    int depth = 0;
    uint32_t potentialArrowAt = UINT32_MAX;
    uint32_t potentialArrowInForAwait = 0;
    uint32_t shorthandInitAt = UINT32_MAX;    // `{a = 1}` awaiting a pattern
    uint32_t doubleProtoAt = UINT32_MAX;      // a second __proto__, awaiting a pattern
    uint32_t awaitIdentAt = UINT32_MAX;       // `await` as a name inside a possible async arrow's parameters
    bool inAsyncArrowParams = false;
    uint32_t commaAfterSpread = UINT32_MAX;   // `[...a,]`: no pattern
    std::vector<Scope> scopes;
    std::vector<Label> labels;
    std::vector<PrivateScope> privates;
    std::unordered_map<uint32_t, uint32_t> exported;  // atom, where
    std::vector<std::pair<uint32_t, uint32_t>> exportRefs;  // local names of export { }: atom, where
    friend struct DepthGuard;
};

struct DepthGuard {
    Parser& p;
    DepthGuard(Parser& parser, uint32_t at);
    ~DepthGuard() { --p.depth; }
};

// Statement contexts and binding kinds, shared by the parser's files.
enum : int { CtxNone = 0, CtxIf = 2, CtxLabel = 4, CtxBody = 8 };
enum : int { BindNone = 0, BindVar = 1, BindLexical = 2, BindFunction = 3, BindSimpleCatch = 4, BindOutside = 5 };
enum : int {
    ScTop = 1, ScFunction = 2, ScAsync = 4, ScGenerator = 8, ScArrow = 16, ScSimpleCatch = 32, ScSuper = 64,
    ScDirectSuper = 128, ScClassStaticBlock = 256, ScClassFieldInit = 512, ScVar = ScTop | ScFunction | ScClassStaticBlock
};


}  // namespace qxe::js
