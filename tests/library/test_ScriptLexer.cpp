// The script lexer and the program store's cursor, checks, error helpers and ownership.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KyErrorNumbers.h"
#include "KyToken.h"

using KyToken::KyTokenClass;

namespace {

// The two vectors run in step: states[i] is the state word returned with texts[i]. When ok is
// false they still hold the tokens read before the failure.
struct Lexed {
    std::vector<std::u16string> texts;
    std::vector<unsigned> states;
    bool ok = true;
};

// Reads tokens until one has the end bit or an error is recorded.
Lexed lexAll(const char16_t* source, unsigned flags, ErrorStore2& err)
{
    Lexed out;
    StrStoreEx src(source);
    // The bound stops a lexer that never sets the end bit from hanging the run. Leaving the loop
    // this way keeps ok true, so it is the comparison of texts or states that fails.
    for (int guard = 0; guard < 1000; ++guard) {
        KyTokenClass token;
        // 99 is a marker: the checks for 0 after a failure pass only if getToken wrote to the
        // variable.
        unsigned state = 99;
        if (!KyProgramStore::getToken(token, &state, src, err, flags)) {
            out.ok = false;
            EXPECT_EQ(state, 0u);
            EXPECT_EQ(src.tokenState, 0u);
            return out;
        }
        EXPECT_EQ(state, src.tokenState);
        // Built with an explicit length, so a null inside a token doesn't cut it short and an
        // empty end token is still stored.
        out.texts.emplace_back(token.text.c_str(), token.text.length);
        out.states.push_back(state);
        // Tested after the token is stored, because the end bit can come with a real token: "x =
        // 1" ends with "1" carrying it, while "x // end" ends with an extra empty token.
        if (state & 0x2) break;
    }
    return out;
}

std::vector<std::u16string> texts(std::initializer_list<const char16_t*> list)
{
    std::vector<std::u16string> v;
    for (const char16_t* s : list) v.emplace_back(s);
    return v;
}

struct LexCase {
    const char16_t* source;
    // Bit 1 decides how signs are split. With 1, "$a+1" gives a separate "+" and "a++" gives "++";
    // with 0, the sign joins the number as "+1" and "a++" gives two "+" tokens. "+=" stays whole
    // with 0 as well.
    unsigned flags;
    std::vector<std::u16string> expected;
};

class LexerTokens : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTokens, SplitsAsExpected)
{
    const LexCase& c = GetParam();
    ErrorStore2 err;
    const Lexed lexed = lexAll(c.source, c.flags, err);
    EXPECT_TRUE(lexed.ok) << KyWide::toUtf8(err.text ? err.text->c_str() : u"");
    EXPECT_EQ(lexed.texts, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LexerTokens,
    ::testing::Values(
        LexCase{u"$a+1", 1, texts({u"$", u"a", u"+", u"1"})},
        LexCase{u"$a+1", 0, texts({u"$", u"a", u"+1"})},
        LexCase{u"$a-1", 0, texts({u"$", u"a", u"-1"})},
        LexCase{u"a++ b--", 1, texts({u"a", u"++", u"b", u"--"})},
        LexCase{u"a++", 0, texts({u"a", u"+", u"+"})},
        LexCase{u"a+=1 b-=2", 0, texts({u"a", u"+=", u"1", u"b", u"-=", u"2"})},
        LexCase{u"0x1F", 1, texts({u"0x1F"})},
        LexCase{u"0xg", 1, texts({u"0", u"xg"})},
        LexCase{u"1.2.3", 1, texts({u"1.2.3"})},
        LexCase{u"1e+5x", 1, texts({u"1e+5", u"x"})},
        LexCase{u".5", 1, texts({u".5"})},
        LexCase{u"a.b", 1, texts({u"a", u".", u"b"})},
        LexCase{u"_x1 = y_2", 1, texts({u"_x1", u"=", u"y_2"})},
        LexCase{u"a!==b!=c!d", 1, texts({u"a", u"!==", u"b", u"!=", u"c", u"!", u"d"})},
        LexCase{u"a<<=b<<c<>d<=e<f", 1, texts({u"a", u"<<=", u"b", u"<<", u"c", u"<>", u"d", u"<=", u"e", u"<", u"f"})},
        LexCase{u"a>>=b>>c>=d>e", 1, texts({u"a", u">>=", u"b", u">>", u"c", u">=", u"d", u">", u"e"})},
        LexCase{u"a===b==c=>d=e", 1, texts({u"a", u"===", u"b", u"==", u"c", u"=>", u"d", u"=", u"e"})},
        LexCase{u"a&&b&=c&d||e|=f|g", 1,
                texts({u"a", u"&&", u"b", u"&=", u"c", u"&", u"d", u"||", u"e", u"|=", u"f", u"|", u"g"})},
        LexCase{u"a%=b%c*=d*e^=f^g/=h/i", 1,
                texts({u"a", u"%=", u"b", u"%", u"c", u"*=", u"d", u"*", u"e", u"^=", u"f", u"^", u"g", u"/=",
                       u"h", u"/", u"i"})},
        LexCase{u"#[]{}();:,@", 1, texts({u"#", u"[", u"]", u"{", u"}", u"(", u")", u";", u":", u",", u"@"})},
        LexCase{u"'it\\'s'", 1, texts({u"it's"})},
        LexCase{u"\"a\\nb\"", 1, texts({u"a\nb"})},
        LexCase{u"'a\\nb'", 1, texts({u"a\\nb"})},
        LexCase{u"\"q\\\"x\\\\y\\z\"", 1, texts({u"q\"x\\y\\z"})},
        LexCase{u"'a\"b' \"c'd\"", 1, texts({u"a\"b", u"c'd"})},
        LexCase{u"a // c\n b /* x\n y */ c", 1, texts({u"a", u"b", u"c"})},
        LexCase{u"a //c\r\nb", 1, texts({u"a", u"b"})},
        LexCase{u"x // end", 1, texts({u"x", u""})},
        LexCase{u"/**/ /* */ // x", 1, texts({u""})},
        LexCase{u"", 1, texts({u""})},
        LexCase{u"\u00e9t\u00e9 = 1", 1, texts({u"\u00e9t\u00e9", u"=", u"1"})}));

TEST(ScriptLexer, StateWords)
{
    // One store serves all three runs, which works only while none of them records an error, since
    // a held error makes the next getToken fail.
    ErrorStore2 err;
    Lexed lexed = lexAll(u"x = 1", 1, err);
    EXPECT_EQ(lexed.texts, texts({u"x", u"=", u"1"}));
    EXPECT_EQ(lexed.states, (std::vector<unsigned>{0, 0, 2}));

    lexed = lexAll(u"'a' \"b\"  ", 1, err);
    // Bit 1 marks a quoted string and bit 4 is added for double quotes, so the last word is 1 + 4
    // + 2 = 7. The end bit is already on "b" although two spaces follow it.
    EXPECT_EQ(lexed.states, (std::vector<unsigned>{1, 1 | 4 | 2}));

    // A source ending in a comment: the end token comes after the last real token.
    lexed = lexAll(u"x // c", 1, err);
    EXPECT_TRUE(lexed.ok);
    EXPECT_EQ(lexed.states, (std::vector<unsigned>{0, 2}));
}

struct LexErrorCase {
    const char16_t* source;
    int number;
    const char16_t* text;   // expected start of the message
};

class LexerErrors : public ::testing::TestWithParam<LexErrorCase> {};

// Each source is first lexed up to its error, then the same error store is used with a new, valid
// source. That second call can fail only because of the error already held.
TEST_P(LexerErrors, RecordsAndStays)
{
    const LexErrorCase& c = GetParam();
    ErrorStore2 err;
    const Lexed lexed = lexAll(c.source, 1, err);
    EXPECT_FALSE(lexed.ok);
    EXPECT_EQ(err.number, c.number);
    ASSERT_TRUE(err.text);
    // Only the start is compared, because some messages go on with an excerpt of the source. A
    // message shorter than c.text fails too.
    EXPECT_EQ(std::u16string(err.text->c_str()).substr(0, KyWide::len(c.text)), c.text);

    // The error stays: every further call fails at once with an empty token and state 0.
    StrStoreEx src(u"ok");
    KyTokenClass token;
    // Old values go into the text and both state words so that the checks below prove they were
    // cleared, not just left at their defaults.
    token.text.setString(u"old");
    unsigned state = 7;
    src.tokenState = 7;
    EXPECT_FALSE(KyProgramStore::getToken(token, &state, src, err, 1));
    EXPECT_EQ(token.text.length, 0u);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(src.tokenState, 0u);
}

// In the second string case the last quote is escaped and so doesn't close the string; in the
// third the source ends right after the backslash. The form feed case shows that \f is not skipped
// as white space.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexerErrors,
    ::testing::Values(
        LexErrorCase{u"a ? b", KyErr::ScriptUnknownCharacter, u"cannot determine token type in source \""},
        LexErrorCase{u"a\fb", KyErr::ScriptUnknownCharacter, u"cannot determine token type in source \""},
        LexErrorCase{u"a ~", KyErr::ScriptUnknownCharacter, u"cannot determine token type in source \""},
        LexErrorCase{u"'abc", KyErr::ScriptUnterminatedString, u"missing closing quotation mark for a string"},
        LexErrorCase{u"\"abc\\\"", KyErr::ScriptUnterminatedString, u"missing closing quotation mark for a string"},
        LexErrorCase{u"'abc\\", KyErr::ScriptUnterminatedString, u"missing closing quotation mark for a string"},
        LexErrorCase{u"a /* open", KyErr::ScriptUnterminatedComment,
                     u"cannot find the end of a comment; looking for '*/'"}));

TEST(ScriptLexer, UnknownCharacterMessageQuotesTheExcerpt)
{
    ErrorStore2 err;
    StrStoreEx src(u"ab ? cd");
    KyTokenClass token;
    // The state pointer may be null when the caller doesn't need the word.
    ASSERT_TRUE(KyProgramStore::getToken(token, nullptr, src, err, 1));
    // This is the call that finds the error, and it keeps the old text. A call made with an error
    // already held empties the text instead, as RecordsAndStays checks.
    token.text.setString(u"kept");
    EXPECT_FALSE(KyProgramStore::getToken(token, nullptr, src, err, 1));
    EXPECT_EQ(std::u16string(token.text.c_str()), u"kept");   // a failing call leaves the text
    // The marker brings its own spaces, " [[[ " and " ]]] ", and the source's spaces around the
    // question mark stay, which is why two spaces stand on each side.
    EXPECT_EQ(std::u16string(err.text->c_str()), u"cannot determine token type in source \"ab  [[[ ? ]]]  cd\"");
}

TEST(ScriptLexer, QuestionMarkInsideStringsAndCommentsIsFine)
{
    ErrorStore2 err;
    const Lexed lexed = lexAll(u"'?' \"?\" // ?\n/* ? */ x", 1, err);
    EXPECT_TRUE(lexed.ok);
    EXPECT_EQ(lexed.texts, texts({u"?", u"?", u"x"}));
}

// ---- program store ----

// Compiles src into store with the function table.
void compile(KyProgramStore& store, const char16_t* src)
{
    // This source text is destroyed on return, while the tests go on reading tokens and excerpts,
    // so those must come from what the store itself holds.
    StrStoreEx text(src);
    store.tokenize(&text, 1);
}

TEST(ProgramStore, NextTokenAndEnd)
{
    KyProgramStore store;
    compile(store, u"a b");
    // Stops the test here on a short count, since the calls below use the returned pointer without
    // a null check.
    ASSERT_EQ(store.count, 2u);
    EXPECT_EQ(std::u16string(store.getNextToken()->text.c_str()), u"a");
    EXPECT_EQ(std::u16string(store.getNextToken()->text.c_str()), u"b");
    EXPECT_FALSE(store.isError());
    // Reading past the end returns null and also records an error, so a caller that only wants to
    // look ahead must compare cursor with count first.
    EXPECT_EQ(store.getNextToken(), nullptr);
    EXPECT_EQ(store.error->number, KyErr::ScriptNoMoreTokens);
    EXPECT_EQ(std::u16string(store.error->text->c_str()), u"no more program tokens");

    try {
        store.getNextToken_WithThrow();
        FAIL();
    } catch (const KyPrgStore_NoMoreTokens_Exception& e) {
        EXPECT_NE(e.ToString().find(u"no more program tokens"), std::u16string::npos);
        EXPECT_EQ(std::u16string(e.ClassName()), u"KyPrgStore_NoMoreTokens_Exception");
    }

    // With no error held, the exception carries the fixed text for ScriptNoMoreTokensThrown.
    KyProgramStore bare;
    try {
        bare.getTokenError_WithThrow();
        FAIL();
    } catch (const KyPrgStore_NoMoreTokens_Exception& e) {
        EXPECT_EQ(e.ToString(), KyErr::text(KyErr::ScriptNoMoreTokensThrown));
    }

    store.setCurrentTokenIndex(1);
    EXPECT_EQ(store.cursor, 1u);
    // An index equal to count is accepted: it is the end position, where no token is left to read.
    store.setCurrentTokenIndex(2);
    EXPECT_EQ(store.cursor, 2u);
    store.setCurrentTokenIndex(3);   // beyond count: ignored
    EXPECT_EQ(store.cursor, 2u);
}

TEST(ProgramStore, CheckForLeftParNamesTheTokenFound)
{
    KyProgramStore store;
    compile(store, u"f x");
    store.cursor = 1;
    // The argument is inserted right after "found", so it has to bring its own leading space.
    EXPECT_FALSE(store.checkForLeftPar(u" for function call"));
    EXPECT_EQ(store.cursor, 1u);   // stepped back onto x
    EXPECT_EQ(store.error->number, KyErr::ScriptLeftParExpected);
    const std::u16string text = store.error->text->c_str();
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // test.
    EXPECT_EQ(text.rfind(u"misplaced or missing left parenthesis where token 'x' found for function call (source: ...", 0),
              0u)
        << KyWide::toUtf8(text);
    EXPECT_NE(text.find(u"[[[ x ]]]"), std::u16string::npos);

    // An error already held: false at once.
    EXPECT_FALSE(store.checkForRightPar(u""));
    EXPECT_EQ(store.cursor, 1u);
}

TEST(ProgramStore, CheckForParOnExhaustedStore)
{
    KyProgramStore store;
    compile(store, u"f ( )");
    store.cursor = 1;
    EXPECT_TRUE(store.checkForLeftPar(u""));
    EXPECT_TRUE(store.checkForRightPar(u""));
    // Both parentheses are used up and the cursor is at count. The error is still the one for a
    // right parenthesis, not ScriptNoMoreTokens, and "(na)" takes the place of the missing token's
    // text.
    EXPECT_FALSE(store.checkForRightPar(u" here"));
    EXPECT_EQ(store.error->number, KyErr::ScriptRightParExpected);
    const std::u16string text = store.error->text->c_str();
    EXPECT_EQ(text.rfind(u"misplaced or missing right parenthesis where token '(na)' found here", 0), 0u)
        << KyWide::toUtf8(text);
}

TEST(ProgramStore, CheckForVarRecordsNothing)
{
    KyProgramStore store;
    compile(store, u"$ a x");
    EXPECT_TRUE(store.checkForVar());
    EXPECT_EQ(store.cursor, 1u);
    // The token here is "a", so the check fails and the cursor stays on it, leaving the caller
    // free to try something else.
    EXPECT_FALSE(store.checkForVar());
    EXPECT_EQ(store.cursor, 1u);
    store.cursor = store.count;
    EXPECT_FALSE(store.checkForVar());
    EXPECT_FALSE(store.isError());
}

TEST(ProgramStore, PrintErrorMessagePatternIsNeverAFormatterFormat)
{
    KyProgramStore store;
    compile(store, u"if 'x' ;");
    store.cursor = 1;
    store.printErrorMessage(KyErr::ScriptBlockExpected, u"found token '%s' where { expected", u"x",
                            KyProgramStore::ErrorPattern);
    EXPECT_EQ(store.error->number, KyErr::ScriptBlockExpected);
    EXPECT_EQ(std::u16string(store.error->text->c_str()).rfind(u"found token 'x' where { expected (source: ...", 0), 0u);

    // A token text with conversions goes in as text; a pattern with other conversions stays as written.
    StrStore out;
    // The first %s takes the token text unchanged, %% becomes a single %, and the second %s has no
    // argument left and becomes empty, hence the trailing space in the result.
    KyProgramStore::fillStringPattern(out, u"a %s b %% c %s", u"%n%s%d");
    EXPECT_EQ(std::u16string(out.c_str()), u"a %n%s%d b % c ");
    // Because %d is in the pattern, the %s after it is not filled in either.
    KyProgramStore::fillStringPattern(out, u"%d %s %n", u"x");
    EXPECT_EQ(std::u16string(out.c_str()), u"%d %s %n");
    KyProgramStore::fillStringPattern(out, u"100%", u"x");
    EXPECT_EQ(std::u16string(out.c_str()), u"100%");

    // Neither flag: nothing.
    store.error->reset();
    EXPECT_FALSE(store.printErrorMessage(1, u"x", u"y", 0));
    EXPECT_FALSE(store.isError());
}

TEST(ProgramStore, SourcePartsAndVariableNames)
{
    KyProgramStore store;
    compile(store, u"$abc[1].d = 'q';");
    // $ abc [ 1 ] . d = 'q' ;
    ASSERT_EQ(store.count, 10u);
    StrStore out;
    // Token 7 is "=". The name is collected from the tokens before the cursor, back to the "$",
    // which is left out.
    store.cursor = 7;   // after d
    store.getCurrentVariableName(out);
    EXPECT_EQ(std::u16string(out.c_str()), u"abc[1].d");
    store.cursor = 0;
    // Nothing precedes the cursor, and out still holds the earlier name, so this also shows that
    // the result is cleared.
    store.getCurrentVariableName(out);
    EXPECT_EQ(out.length, 0u);

    store.compileSourceString(out, store.getTokenAt(8), 0);   // a quoted string includes its quotes
    EXPECT_EQ(std::u16string(out.c_str()), u"$abc[1].d =  [[[ 'q' ]]] ;");
    store.cursor = 9;
    // With a null token the marker goes on the one just before the cursor: 9 - 1 = 8, the quoted
    // string.
    store.compileSourceString(out, nullptr, KyProgramStore::SourceWrapped);
    EXPECT_EQ(std::u16string(out.c_str()), u" (source: ...$abc[1].d =  [[[ 'q' ]]] ;...)");

    // Both indexes are inclusive: tokens 1 to 3 are "abc", "[" and "1".
    store.compileSourceString_UsingIndexes(out, 1, 3);
    EXPECT_EQ(std::u16string(out.c_str()), u"abc[1");
    // The last valid index is 9, so 10 gives an empty result, not a shortened range.
    store.compileSourceString_UsingIndexes(out, 1, 10);
    EXPECT_EQ(out.length, 0u);

    // One space is added before the excerpt, which itself starts with a space, so two appear after
    // "bad"; addSourceToError below adds none.
    store.setErrorWithSource(7, StrStore(u"bad"));
    EXPECT_EQ(std::u16string(store.error->text->c_str()), u"bad  (source: ...$abc[1].d =  [[[ 'q' ]]] ;...)");
    store.addSourceToError();   // already has one
    EXPECT_EQ(std::u16string(store.error->text->c_str()), u"bad  (source: ...$abc[1].d =  [[[ 'q' ]]] ;...)");
    store.error->setError(5, u"plain");
    store.addSourceToError();
    EXPECT_EQ(std::u16string(store.error->text->c_str()), u"plain (source: ...$abc[1].d =  [[[ 'q' ]]] ;...)");
    EXPECT_EQ(store.error->number, 5);
}

TEST(ProgramStore, FunctionTableLookup)
{
    KyProgramStore store;
    compile(store, u"function name() { } function other() { } function name() { return 1; }");
    ASSERT_TRUE(store.functions);
    ASSERT_EQ(store.functions->size(), 3u);
    EXPECT_EQ(store.getFunctionStartIndex(u"name", 0), 0);
    // The second argument is where the search starts in the function table, so starting at 1 skips
    // the first "name" and finds the later one at 2.
    EXPECT_EQ(store.getFunctionStartIndex(u"name", 1), 2);
    EXPECT_EQ(store.getFunctionStartIndex(u"Name", 0), -1);
    EXPECT_EQ(store.getFunctionStartIndex(u"nam", 0), -1);
    // The result is the token index of the left parenthesis: "function" is 0, "name" 1 and "(" 2.
    // The second function starts at token 6, so its parenthesis is at 8.
    EXPECT_EQ(store.getFunctionTokenIndexFast(0), 2u);
    EXPECT_EQ(store.getFunctionTokenIndexFast(1), 8u);
    EXPECT_EQ(store.getTokenAt(store.getFunctionTokenIndexFast(2))->kind, KyToken::tkLeftPar);

    KyProgramStore none;
    EXPECT_EQ(none.getFunctionStartIndex(u"name", 0), -1);
}

TEST(ProgramStore, ChildViewAndIndependentCopy)
{
    KyProgramStore parent;
    compile(parent, u"function f() { $a = 'x'; }");
    const uint64_t n = parent.count;
    {
        KyProgramStore child;
        // The view shares the parent's token array and has no ownership bits set. Those clear bits
        // are what keep its cleanup from freeing tokens the parent still uses.
        child.copy_AsChild(parent);
        EXPECT_EQ(child.tokens, parent.tokens);
        EXPECT_EQ(child.count, n);
        EXPECT_EQ(child.cursor, 0u);
        EXPECT_EQ(child.flags & KyProgramStore::OwnershipBits, 0u);
        EXPECT_EQ(child.getFunctionStartIndex(u"f", 0), 0);
        // Cleanup runs here and again in the destructor at the end of the block, before the parent
        // is checked.
        child.deleteStuff(0);
    }
    // The parent is untouched.
    ASSERT_EQ(parent.count, n);
    EXPECT_EQ(std::u16string(parent.getTokenAt(n - 1)->text.c_str()), u"}");
    EXPECT_EQ(parent.getFunctionStartIndex(u"f", 0), 0);
    StrStore out;
    parent.compileSourceString(out, parent.getTokenAt(0), 0);
    EXPECT_NE(out.length, 0u);

    KyProgramStore copy;
    parent.cursor = 3;
    // Unlike a child view, which starts at 0, an independent copy takes over the parent's cursor.
    copy.copy_AsIndependent(parent);
    EXPECT_NE(copy.tokens, parent.tokens);
    EXPECT_EQ(copy.count, n);
    EXPECT_EQ(copy.cursor, 3u);
    EXPECT_EQ(copy.flags & 0xD, 0xDu);
    for (uint64_t i = 0; i < n; ++i) {
        EXPECT_NE(copy.getTokenAt(i), parent.getTokenAt(i));
        EXPECT_EQ(copy.getTokenAt(i)->kind, parent.getTokenAt(i)->kind);
        EXPECT_EQ(copy.getTokenAt(i)->value, parent.getTokenAt(i)->value);
    }
    // A copy made from a child owns its own tokens too.
    KyProgramStore child;
    // Declared after parent and so destroyed before it, which a view on the parent's tokens needs.
    child.copy_AsChild(parent);
    KyProgramStore fromChild;
    // The ownership bits can't just be taken from the source here: they are clear in the child,
    // but the new store has tokens of its own to free.
    fromChild.copy_AsIndependent(child);
    EXPECT_EQ(fromChild.flags & KyProgramStore::OwnsTokens, KyProgramStore::OwnsTokens);
    EXPECT_NE(fromChild.getTokenAt(0), parent.getTokenAt(0));
}

TEST(ProgramStore, TokenCopyIsDeep)
{
    KyTokenClass t;
    t.text.setString(u"==");
    t.kind = KyToken::tkEqual;
    // The test deletes neither this child nor the list below; they are left to the token.
    t.child = new KyTokenClass();
    t.child->text.setString(u"s");
    t.getExtra().intParams = new IntStoreW();
    t.extra->intParams->push_back(4);
    t.extra->floatValue = 2.5;
    KyTokenClass c(t);
    ASSERT_TRUE(c.child && c.extra && c.extra->intParams);
    EXPECT_NE(c.child, t.child);
    EXPECT_NE(c.extra->intParams, t.extra->intParams);
    EXPECT_EQ(std::u16string(c.child->text.c_str()), u"s");
    EXPECT_EQ((*c.extra->intParams)[0], 4);
    EXPECT_EQ(c.getFloatValue(), 2.5);
    // Assignment is checked apart from the copy constructor, as sharing child in either one would
    // leave two tokens with the same pointer.
    KyTokenClass d;
    d = c;
    EXPECT_EQ(d.kind, KyToken::tkEqual);
    EXPECT_NE(d.child, c.child);
}

}  // namespace
