// The token compiler: kinds, bracket links and their errors, constant folding, argument binding,
// if-chains, the function table and the block-skipping operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KyErrorNumbers.h"
#include "KyToken.h"

using KyToken::KyTokenClass;
using namespace KyToken;

namespace {

void compile(KyProgramStore& store, const char16_t* src, unsigned flags = 1)
{
    StrStoreEx text(src);
    store.tokenize(&text, flags);
}

std::u16string textOf(const KyTokenClass* t)
{
    return t ? std::u16string(t->text.c_str(), t->text.length) : u"<null>";
}

std::vector<std::u16string> allTexts(const KyProgramStore& store)
{
    std::vector<std::u16string> v;
    for (uint64_t i = 0; i < store.count; ++i) v.push_back(textOf(store.getTokenAt(i)));
    return v;
}

std::vector<std::u16string> texts(std::initializer_list<const char16_t*> list)
{
    std::vector<std::u16string> v;
    for (const char16_t* s : list) v.emplace_back(s);
    return v;
}

std::u16string errorText(const KyProgramStore& store)
{
    return store.error && store.error->text ? std::u16string(store.error->text->c_str()) : u"";
}

// Every "{" and "(" is linked to the closer that matches it by nesting, and nothing else is.
void expectBracketsLinked(const KyProgramStore& store)
{
    std::vector<uint64_t> open;
    for (uint64_t i = 0; i < store.count; ++i) {
        const KyTokenClass* t = store.getTokenAt(i);
        ASSERT_TRUE(t) << "empty slot " << i;
        if (t->kind == tkLeftBrace || t->kind == tkLeftPar) {
            open.push_back(i);
        } else if (t->kind == tkRightBrace || t->kind == tkRightPar) {
            ASSERT_FALSE(open.empty());
            const KyTokenClass* o = store.getTokenAt(open.back());
            EXPECT_EQ(o->kind, t->kind == tkRightBrace ? tkLeftBrace : tkLeftPar);
            EXPECT_TRUE(o->flags & KyTokenClass::FlagLinked);
            EXPECT_EQ(o->value, static_cast<int64_t>(i)) << "opener at " << open.back();
            open.pop_back();
        }
    }
    EXPECT_TRUE(open.empty());
}

TEST(ScriptCompiler, IfElseifElseChain)
{
    KyProgramStore store;
    compile(store, u"if ($a == \"x\") { $b = 1; } elseif ($a == 'y') { $b = 2; } else { $b = 3; } $c = 4;");
    ASSERT_FALSE(store.isError()) << KyWide::toUtf8(errorText(store));
    EXPECT_EQ(allTexts(store),
              texts({u"if", u"(", u"$", u"a", u"==", u")", u"{", u"$", u"b", u"=", u"1", u";", u"}", u"elseif", u"(",
                     u"$", u"a", u"==", u")", u"{", u"$", u"b", u"=", u"2", u";", u"}", u"else", u"{", u"$", u"b",
                     u"=", u"3", u";", u"}", u"$", u"c", u"=", u"4", u";"}));
    expectBracketsLinked(store);

    for (uint64_t at : {4u, 17u}) {
        const KyTokenClass* eq = store.getTokenAt(at);
        ASSERT_EQ(eq->kind, tkEqual);
        EXPECT_EQ(eq->flags & (KyTokenClass::FlagChild | KyTokenClass::FlagBinary | KyTokenClass::FlagComparison),
                  0x34u);
        ASSERT_TRUE(eq->child);
        EXPECT_EQ(eq->child->kind, tkString);
        EXPECT_EQ(textOf(eq->child), at == 4 ? u"x" : u"y");
    }
    EXPECT_EQ(store.getTokenAt(4)->child->state & 0x4, 0x4u);   // the child keeps its double quotes

    const KyTokenClass* elseif = store.getTokenAt(13);
    const KyTokenClass* els = store.getTokenAt(26);
    ASSERT_EQ(elseif->kind, kw_elseif);
    ASSERT_EQ(els->kind, kw_else);
    EXPECT_EQ(elseif->value, 33);
    EXPECT_EQ(els->value, 33);
    EXPECT_TRUE(elseif->flags & KyTokenClass::FlagLinked);
    EXPECT_TRUE(els->flags & KyTokenClass::FlagLinked);
    EXPECT_EQ(store.getTokenAt(0)->kind, kw_if);
    EXPECT_FALSE(store.getTokenAt(0)->flags & KyTokenClass::FlagLinked);
    EXPECT_TRUE(store.getTokenAt(0)->isCall);

    // Plain names before "=" and ";" get the fast marker kinds (not at index 0).
    EXPECT_EQ(store.getTokenAt(7)->kind, tkVarBeforeAssign);
    EXPECT_EQ(store.getTokenAt(2)->kind, tkVar);   // "a" is followed by "==", not a separator
}

TEST(ScriptCompiler, IfElseWithoutElseifIsNotLinked)
{
    KyProgramStore store;
    compile(store, u"if (1) { } else { } elseif (2) { } elseif (3) { } x");
    ASSERT_FALSE(store.isError());
    const KyTokenClass* els = store.getTokenAt(6);
    ASSERT_EQ(els->kind, kw_else);
    EXPECT_FALSE(els->flags & KyTokenClass::FlagLinked);
    // A chain starting at the first elseif: both elseifs end at the last "}".
    EXPECT_EQ(store.getTokenAt(9)->value, 20);
    EXPECT_EQ(store.getTokenAt(15)->value, 20);
    EXPECT_TRUE(store.getTokenAt(15)->flags & KyTokenClass::FlagLinked);
    EXPECT_EQ(textOf(store.getTokenAt(20)), u"}");
}

TEST(ScriptCompiler, ElseifWithoutBlock)
{
    KyProgramStore store;
    compile(store, u"if (1) { } elseif (2) $x = 1;");
    EXPECT_TRUE(store.isError());
    EXPECT_EQ(store.error->number, KyErr::ScriptElseWithoutBlock);
    EXPECT_EQ(store.cursor, 7u);
    const std::u16string text = errorText(store);
    EXPECT_EQ(text.rfind(u"missing token or statement block after 'else' or 'elseif' ", 0), 0u);
    EXPECT_NE(text.find(u"[[[ elseif ]]]"), std::u16string::npos) << KyWide::toUtf8(text);
    EXPECT_EQ(store.functions, nullptr);
}

struct BracketErrorCase {
    const char16_t* source;
    int number;
    const char16_t* text;
    uint64_t cursor;
    const char16_t* marked;   // the token the source part shows
};

class CompilerBracketErrors : public ::testing::TestWithParam<BracketErrorCase> {};

TEST_P(CompilerBracketErrors, NumberTextAndSource)
{
    const BracketErrorCase& c = GetParam();
    KyProgramStore store;
    compile(store, c.source);
    ASSERT_TRUE(store.isError());
    EXPECT_EQ(store.error->number, c.number);
    const std::u16string text = errorText(store);
    EXPECT_EQ(text.rfind(std::u16string(c.text) + u"  (source: ...", 0), 0u) << KyWide::toUtf8(text);
    EXPECT_NE(text.find(std::u16string(u"[[[ ") + c.marked + u" ]]]"), std::u16string::npos) << KyWide::toUtf8(text);
    EXPECT_EQ(store.cursor, c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompilerBracketErrors,
    ::testing::Values(
        BracketErrorCase{u"f(a", KyErr::ScriptLeftParOpen,
                         u"mismatched parenthesis; found left parenthesis with no matching right parenthesis", 2, u"("},
        BracketErrorCase{u") x", KyErr::ScriptRightParWithoutLeft,
                         u"mismatched parenthesis; found right parenthesis with no matching left parenthesis(s)", 1,
                         u")"},
        BracketErrorCase{u"a (b)) c", KyErr::ScriptRightParWithoutLeft,
                         u"mismatched parenthesis; found right parenthesis with no matching left parenthesis(s)", 5,
                         u")"},
        BracketErrorCase{u"} {", KyErr::ScriptRightBraceWithoutLeft,
                         u"mismatched curly brackets; found right bracket(s) with no matching left bracket(s)", 1,
                         u"}"},
        BracketErrorCase{u"x { { } (", KyErr::ScriptLeftBraceOpen,
                         u"mismatched curly brackets; found left bracket(s) with no matching right bracket(s)", 2,
                         u"{"},
        BracketErrorCase{u"x ( ( )", KyErr::ScriptLeftParOpen,
                         u"mismatched parenthesis; found left parenthesis with no matching right parenthesis", 2,
                         u"("}));

TEST(ScriptCompiler, NegativeConstantsOnlyAfterSeparatorsAndOperators)
{
    KyProgramStore store;
    compile(store, u"g(1, -2); $a = -2; $b == -3; !-4; x - 5; -6; (-7)");
    ASSERT_FALSE(store.isError());
    EXPECT_EQ(allTexts(store),
              texts({u"g", u"(", u"1", u",", u"2", u")", u";", u"$", u"a", u"=", u"-", u"2", u";", u"$", u"b", u"==",
                     u"3", u";", u"!", u"4", u";", u"x", u"-", u"5", u";", u"-", u"6", u";", u"(", u"7", u")"}));
    EXPECT_EQ(store.getTokenAt(4)->value, -2);
    EXPECT_EQ(store.getTokenAt(10)->kind, tkMinus);
    EXPECT_EQ(store.getTokenAt(11)->value, 2);
    EXPECT_EQ(store.getTokenAt(16)->value, -3);
    EXPECT_EQ(store.getTokenAt(19)->value, -4);
    EXPECT_EQ(store.getTokenAt(23)->value, 5);
    EXPECT_EQ(store.getTokenAt(22)->flags & KyTokenClass::FlagBinary, KyTokenClass::FlagBinary);
    EXPECT_EQ(store.getTokenAt(26)->value, 6);   // after ";": stays an operator
    EXPECT_EQ(store.getTokenAt(29)->value, -7);
    expectBracketsLinked(store);

    KyProgramStore first;
    compile(first, u"-1");
    EXPECT_EQ(allTexts(first), texts({u"-", u"1"}));
}

TEST(ScriptCompiler, StringFolding)
{
    KyProgramStore store;
    compile(store, u"$x = 'a' + \"b\" + 'c'; $y = 'a' + $b; f('p' + 'q', 1)");
    ASSERT_FALSE(store.isError());
    EXPECT_EQ(allTexts(store), texts({u"$", u"x", u"=", u"abc", u";", u"$", u"y", u"=", u"a", u"+", u"$", u"b", u";",
                                      u"f", u"(", u"pq", u",", u"1", u")"}));
    EXPECT_EQ(store.getTokenAt(3)->kind, tkString);
    EXPECT_EQ(store.getTokenAt(9)->kind, tkPlus);
    EXPECT_EQ(store.getTokenAt(9)->flags & KyTokenClass::FlagBinary, KyTokenClass::FlagBinary);
    // A folded string before "," is marked.
    EXPECT_EQ(store.getTokenAt(15)->flags & KyTokenClass::FlagStringBeforeSep, KyTokenClass::FlagStringBeforeSep);
    EXPECT_EQ(store.getTokenAt(3)->flags & KyTokenClass::FlagStringBeforeSep, 0u);
    expectBracketsLinked(store);
}

TEST(ScriptCompiler, ConstantParameterLists)
{
    KyProgramStore store;
    compile(store, u"getValueInt(1, 2); getValueString(1, $x); getValueInt(); getValueInt(-3)");
    ASSERT_FALSE(store.isError());
    EXPECT_EQ(allTexts(store), texts({u"getValueInt", u";", u"getValueString", u"(", u"$", u"x", u")", u";",
                                      u"getValueInt", u"(", u")", u";", u"getValueInt"}));
    const KyTokenClass* full = store.getTokenAt(0);
    ASSERT_TRUE(full->getIntParams());
    EXPECT_EQ(full->getIntParams()->count, 2u);
    EXPECT_EQ((*full->getIntParams())[0], 1);
    EXPECT_EQ((*full->getIntParams())[1], 2);
    EXPECT_EQ(full->flags & KyTokenClass::FlagIntParams, KyTokenClass::FlagIntParams);

    const KyTokenClass* partial = store.getTokenAt(2);
    ASSERT_TRUE(partial->getIntParams());
    EXPECT_EQ(partial->getIntParams()->count, 1u);
    EXPECT_EQ((*partial->getIntParams())[0], 1);
    EXPECT_EQ(partial->flags & KyTokenClass::FlagIntParams, 0u);

    EXPECT_EQ(store.getTokenAt(8)->getIntParams(), nullptr);
    EXPECT_EQ(store.getTokenAt(8)->extra, nullptr);
    ASSERT_TRUE(store.getTokenAt(12)->getIntParams());
    EXPECT_EQ((*store.getTokenAt(12)->getIntParams())[0], -3);
    expectBracketsLinked(store);
}

TEST(ScriptCompiler, NamedConstants)
{
    KyProgramStore store;
    compile(store, u"$TRUE; TRUE; t; f; $false; MSGBOX_YESNOQUESTION; SET_ATTANDATTVALUE; True; $t2");
    ASSERT_FALSE(store.isError());
    EXPECT_EQ(allTexts(store), texts({u"TRUE", u";", u"TRUE", u";", u"t", u";", u"f", u";", u"false", u";",
                                      u"MSGBOX_YESNOQUESTION", u";", u"SET_ATTANDATTVALUE", u";", u"True", u";", u"$",
                                      u"t2"}));
    const int64_t values[] = {1, 1, 1, 0, 0, 128, 3};
    for (size_t k = 0; k < 7; ++k) {
        const KyTokenClass* t = store.getTokenAt(2 * k);
        EXPECT_EQ(t->kind, tkInt) << k;
        EXPECT_TRUE(t->hasValue) << k;
        EXPECT_EQ(t->value, values[k]) << k;
    }
    EXPECT_EQ(store.getTokenAt(14)->kind, tkName);   // keywords and constants are case-sensitive
    EXPECT_EQ(store.getTokenAt(17)->kind, tkName);
}

struct KindCase {
    const char16_t* text;
    uint32_t kind;
    bool hasValue;
    int64_t value;
    double floatValue;
};

class CompilerKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(CompilerKinds, SingleToken)
{
    const KindCase& c = GetParam();
    KyProgramStore store;
    const std::u16string src = std::u16string(u"z ") + c.text;
    compile(store, src.c_str());
    ASSERT_FALSE(store.isError()) << KyWide::toUtf8(errorText(store));
    ASSERT_EQ(store.count, 2u);
    const KyTokenClass* t = store.getTokenAt(1);
    EXPECT_EQ(t->kind, c.kind);
    EXPECT_EQ(t->hasValue, c.hasValue);
    if (c.hasValue) {
        EXPECT_EQ(t->value, c.value);
    }
    EXPECT_DOUBLE_EQ(t->getFloatValue(), c.floatValue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompilerKinds,
    ::testing::Values(KindCase{u"0x1F", tkInt, true, 31, 0}, KindCase{u"0XffFFffFF", tkInt, true, 2147483647, 0},
                      KindCase{u"12", tkInt, true, 12, 0}, KindCase{u"0", tkInt, true, 0, 0},
                      KindCase{u"99999999999", tkInt, true, 2147483647, 0},
                      KindCase{u"1.5", tkFloat, false, 0, 1.5}, KindCase{u"1.2.3", tkFloat, false, 0, 1.2},
                      KindCase{u"1e+5", tkFloat, false, 0, 100000.0}, KindCase{u"0.25", tkFloat, false, 0, 0.25},
                      KindCase{u"0.2.5", tkName, false, 0, 0}, KindCase{u".5", tkDot, false, 0, 0},
                      KindCase{u"'12'", tkString, false, 0, 0}, KindCase{u"name", tkName, false, 0, 0},
                      KindCase{u"_x", tkName, false, 0, 0}, KindCase{u":", tkName, false, 0, 0},
                      KindCase{u"ShellExecute", kw_ShellExecute, false, 0, 0},
                      KindCase{u"isDestructiveFunctionsEnabled", kw_isDestructiveFunctionsEnabled, false, 0, 0},
                      KindCase{u"getStringStartIndex", kw_stripos, false, 0, 0},
                      KindCase{u"stripos", kw_stripos, false, 0, 0}, KindCase{u"writeFile", kw_writeFile, false, 0, 0},
                      KindCase{u"while", kw_while, false, 0, 0}, KindCase{u"isZero", kw_isZero, false, 0, 0},
                      KindCase{u"addTarget_ASync", host_addTarget_ASync, false, 0, 0},
                      KindCase{u"CurrentTargetWithRedirect", host_CurrentTargetWithRedirect, false, 0, 0},
                      KindCase{u"<>", tkNotEqual, false, 0, 0}, KindCase{u"=>", tkArrow, false, 0, 0},
                      KindCase{u"#", tkVar, false, 0, 0}, KindCase{u"[", tkLeftBracket, false, 0, 0}));

TEST(ScriptCompiler, OperatorFlags)
{
    KyProgramStore store;
    compile(store, u"a == b != c !== d < e <<= f >> g ! h && i || j = k + l * m === n");
    ASSERT_FALSE(store.isError());
    struct {
        uint64_t at;
        uint32_t flags;
    } expected[] = {{1, 0x24}, {3, 0x24}, {5, 0x24}, {7, 0x24}, {9, 0x24}, {11, 0x24}, {13, 0x28},
                    {15, 0x28}, {17, 0x28}, {19, 0}, {21, 0x20}, {23, 0x20}, {25, 0x20}};
    for (const auto& e : expected) EXPECT_EQ(store.getTokenAt(e.at)->flags, e.flags) << e.at;
}

TEST(ScriptCompiler, CallsMethodsAndBuiltinParentheses)
{
    KyProgramStore store;
    compile(store, u"$s.trim(); $s.toUpper(); toInt('5'); setToVar($x, $y); f ( 1 )");
    ASSERT_FALSE(store.isError());
    EXPECT_EQ(allTexts(store), texts({u"$", u"s", u".", u"trim", u"(", u")", u";", u"$", u"s", u".", u"toUpper", u")",
                                      u";", u"toInt", u"5", u")", u";", u"setToVar", u"(", u"x", u",", u"$", u"y", u")",
                                      u";", u"f", u"(", u"1", u")"}));
    EXPECT_EQ(store.getTokenAt(2)->kind, tkMethodDot);
    EXPECT_TRUE(store.getTokenAt(3)->isCall);
    EXPECT_EQ(store.getTokenAt(9)->kind, tkMethodDot);
    EXPECT_TRUE(store.getTokenAt(13)->isCall);
    EXPECT_TRUE(store.getTokenAt(25)->isCall);
    EXPECT_EQ(store.getTokenAt(14)->flags & KyTokenClass::FlagStringBeforeSep, KyTokenClass::FlagStringBeforeSep);
    // Parenthesis links survive the removals.
    EXPECT_EQ(store.getTokenAt(4)->value, 5);
    EXPECT_EQ(store.getTokenAt(18)->value, 23);
    EXPECT_EQ(store.getTokenAt(26)->value, 28);
}

TEST(ScriptCompiler, WhiteSpaceAndCommentsOnly)
{
    for (const char16_t* src : {u"", u"  \t\r\n ", u"// only\n/* a */  // b", u"@ @"}) {
        KyProgramStore store;
        compile(store, src);
        EXPECT_FALSE(store.isError());
        EXPECT_EQ(store.count, 0u);
        ASSERT_TRUE(store.error);
    }
}

TEST(ScriptCompiler, LexErrorLeavesNoTokensAndRecompileClears)
{
    KyProgramStore store;
    compile(store, u"function f() { $a = 1 ? 2; }");
    EXPECT_TRUE(store.isError());
    EXPECT_EQ(store.error->number, KyErr::ScriptUnknownCharacter);
    EXPECT_EQ(store.count, 0u);
    EXPECT_EQ(store.functions, nullptr);

    compile(store, u"function f() { }");
    EXPECT_FALSE(store.isError());
    EXPECT_EQ(store.count, 6u);
    EXPECT_EQ(store.getFunctionStartIndex(u"f", 0), 0);
    ASSERT_TRUE(store.source);
    EXPECT_EQ(std::u16string(store.source->c_str()), u"function f() { }");

    // Without flag 1 no table is built.
    KyProgramStore plain;
    compile(plain, u"function f() { }", 0);
    EXPECT_EQ(plain.functions, nullptr);

    // A child view is never compiled.
    KyProgramStore child;
    child.copy_AsChild(store);
    StrStoreEx text(u"x");
    EXPECT_THROW(child.tokenize(&text, 1), Exception);
    EXPECT_EQ(child.count, store.count);
}

TEST(ScriptCompiler, SourceIndexesPointIntoTheSource)
{
    KyProgramStore store;
    compile(store, u"  /* c */ abc\n  'q' // x\n ;");
    ASSERT_EQ(store.count, 3u);
    EXPECT_EQ(store.getTokenAt(0)->sourceIndex, 2u);   // before the comment that precedes it
    EXPECT_EQ(store.getTokenAt(1)->sourceIndex, 16u);
    EXPECT_EQ(store.getTokenAt(1)->firstChar, 0);
    EXPECT_EQ(store.getTokenAt(1)->firstCharAlways, u'q');
    EXPECT_EQ(store.getTokenAt(2)->state & 0x2, 0x2u);
}

// ---- skipping ----

TEST(ScriptCompiler, SkipBlockUntilFastIgnoresQuotedBraces)
{
    KyProgramStore store;
    compile(store, u"{ $a = '}'; { x; } } y");
    ASSERT_FALSE(store.isError());
    store.cursor = 1;
    store.skipBlockUntilFast(u'}', u'{');
    EXPECT_FALSE(store.isError());
    EXPECT_EQ(textOf(store.peekToken()), u"y");

    store.cursor = 1;
    store.skipBlockUntilFast(u']', u'[');
    EXPECT_EQ(store.error->number, KyErr::ScriptBlockNotClosed);
    EXPECT_EQ(errorText(store), u"ran out of tokens trying to skip a block looking for ']'");
}

TEST(ScriptCompiler, SkipBlockAux)
{
    KyProgramStore store;
    compile(store, u"f(a; b); g; h (");
    ASSERT_TRUE(store.isError());   // the open "(" at the end; the tokens are still there
    store.error->reset();
    store.cursor = 1;
    store.skipBlockAux(store.getTokenAt(0));
    EXPECT_FALSE(store.isError());
    EXPECT_EQ(textOf(store.peekToken()), u"g");

    store.cursor = 8;   // "g" read; ";" is next
    store.skipBlockAux(store.getTokenAt(7));
    EXPECT_EQ(textOf(store.peekToken()), u"h");

    // A first token that is itself ";" ends the statement at once.
    store.cursor = 9;
    store.skipBlockAux(store.getTokenAt(8));
    EXPECT_EQ(store.cursor, 9u);

    store.cursor = 10;
    store.skipBlockAux(store.getTokenAt(9));
    EXPECT_EQ(store.error->number, KyErr::ScriptStatementNotEnded);
    EXPECT_EQ(errorText(store), u"can't find end of skipped single statement; looking for ';'; inpar is 1");

    KyProgramStore quoted;
    compile(quoted, u"while (1) 'x';");
    quoted.cursor = 5;
    quoted.skipBlockAux(quoted.getTokenAt(4));
    EXPECT_EQ(quoted.error->number, KyErr::ScriptBlockExpected);
    EXPECT_EQ(errorText(quoted).rfind(u"found token 'x' where { expected to start a statement block (source: ...", 0),
              0u)
        << KyWide::toUtf8(errorText(quoted));
}

TEST(ScriptCompiler, FunctionTable)
{
    KyProgramStore store;
    compile(store, u"function name($a) { } 'function' x; function name() { } function");
    ASSERT_FALSE(store.isError());
    ASSERT_TRUE(store.functions);
    ASSERT_EQ(store.functions->size(), 2u);
    EXPECT_EQ(store.getFunctionStartIndex(u"name", 0), 0);
    EXPECT_EQ(store.getFunctionStartIndex(u"name", 1), 1);
    EXPECT_EQ(store.getFunctionTokenIndexFast(0), 2u);
    EXPECT_EQ(store.getFunctionTokenIndexFast(1), 13u);
    EXPECT_EQ(store.flags & KyProgramStore::OwnsFunctions, KyProgramStore::OwnsFunctions);
}

}  // namespace
