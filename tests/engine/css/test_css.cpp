// The style sheet checker on its own: tokens and their places, the parser's faults, values against
// the definitions' grammars, the rules beside them, vendor prefixes and hacks, sheets no real
// reader finishes, and the modern sheets of the fixtures that must give no message.
#include "QxeCss.h"
#include "QxeCssGrammar.h"
#include "QxeCssTables.h"
#include "QxeCssTokens.h"
#include "../../platform/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

using namespace qxe::css;

namespace {

// Renders the findings as one "line:column error: text" or "line:column warning: text" line each,
// in the order given. No findings give an empty string, so comparing the result with "" asserts
// that there is neither an error nor a warning, and the whole list can be streamed into a
// failure's output. Callers compare prefixes such as "4:27 ", so the layout of the line is part of
// what they test.
std::string all(const std::vector<CssMessage>& found)
{
    std::string out;
    for (const CssMessage& m : found)
        out += std::to_string(m.line) + ":" + std::to_string(m.column) + (m.error ? " error: " : " warning: ") + m.text + "\n";
    return out;
}

// Counts the messages flagged as errors and leaves warnings out, so a test can demand a sheet free
// of errors while still letting it warn.
size_t errors(const std::vector<CssMessage>& found)
{
    return size_t(std::count_if(found.begin(), found.end(), [](const CssMessage& m) { return m.error; }));
}

// Binary mode keeps line endings and odd bytes as they are on disk, which matters because the
// checker reports places and judges the encoding. A file that cannot be opened yields an empty
// string, not a failure.
std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// ---- tokens ----

TEST(CssTokens, EachTokenKeepsItsKindTextAndPlace)
{
    const struct {
        const char* sheet;
        TokenType type;
        const char* value;
        int64_t line;
        int32_t column;
    } cases[] = {
        {"  color", TokenType::Ident, "color", 1, 3},
        {"/* c */ --x", TokenType::Ident, "--x", 1, 9},
        {"\r\n\r\n@media", TokenType::AtKeyword, "media", 3, 1},
        {"\f#id", TokenType::Hash, "id", 2, 1},
        {"\\31 0px", TokenType::Ident, "10px", 1, 1},
        {"12.5e1px", TokenType::Dimension, "px", 1, 1},
        {"url( a b.png )", TokenType::BadUrl, "a", 1, 1},
        {"url(  x.png  )", TokenType::Url, "x.png", 1, 1},
        {"'a\\\nb'", TokenType::String, "ab", 1, 1},
        {"\xF0\x9F\x98\x80 a", TokenType::Ident, "\xF0\x9F\x98\x80", 1, 1},
        {"rgb(", TokenType::Function, "rgb", 1, 1},
        {"<!--", TokenType::Cdo, "", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        Tokenizer tz(c.sheet);
        Token t = tz.next();
        // At most one token is skipped. In the row that opens with a comment this still reaches
        // "--x", so a comment must not come out as a token of its own.
        if (t.type == TokenType::Whitespace)
            t = tz.next();
        // The kinds are compared as integers so that a failure prints readable numbers.
        EXPECT_EQ(int(t.type), int(c.type));
        EXPECT_EQ(t.value, c.value);
        EXPECT_EQ(t.line, c.line);
        EXPECT_EQ(t.column, c.column);
    }
}

// Characters beyond the Basic Multilingual Plane count two UTF-16 units, as the editor counts them.
TEST(CssTokens, ColumnsCountUtf16Units)
{
    // The opening quote is column 1, the emoji takes 2 and 3, the closing quote is 4, the space 5
    // and "b" 6. Counting code points would give 5 and counting UTF-8 bytes would give 8, so the
    // expected 6 tells the three ways apart. The two discarded tokens are the string and the
    // whitespace.
    Tokenizer tz("\"\xF0\x9F\x98\x80\" b");
    (void)tz.next();
    (void)tz.next();
    EXPECT_EQ(tz.next().column, 6);
}

TEST(CssTokens, FaultsAreSaidWhereTheyStand)
{
    // The sheets are std::string because one holds a NUL, which would end a C string early; its
    // explicit length of 12 keeps the bytes after it. An unclosed comment or string is placed
    // where it opens, not where the text runs out: the quote in the last row stands at column 14.
    const struct {
        std::string sheet;
        TokenFault::Kind kind;
        int64_t line;
        int32_t column;
    } cases[] = {
        {"a {}\n  /* open", TokenFault::UnclosedComment, 2, 3},
        {std::string("a { b: c\0d }", 12), TokenFault::NulCharacter, 1, 9},
        {"a { content: \"x\xFF\" }", TokenFault::NotUtf8, 1, 16},
        {"a { content: 'x\n}", TokenFault::UnclosedString, 1, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        Tokenizer tz(c.sheet);
        // Faults are gathered while tokens are read, so the sheet is drained to Eof before the
        // list is looked at.
        while (tz.next().type != TokenType::Eof) {
        }
        ASSERT_FALSE(tz.faults.empty());
        // Only the first fault is compared; later ones that follow from it are not constrained
        // here.
        EXPECT_EQ(tz.faults[0].kind, c.kind);
        EXPECT_EQ(tz.faults[0].line, c.line);
        EXPECT_EQ(tz.faults[0].column, c.column);
    }
}

// ---- values ----

// The value-definition syntax's combinators and multipliers, each on a grammar of its own.
TEST(CssValues, TheGrammarsCombinatorsAndMultipliers)
{
    // An empty value is an empty token range, which "a*" takes and "a+" refuses. "calc(1px+1px)"
    // fails because "+1px" is read as one signed dimension, leaving no operator between the
    // operands, whereas "calc(10px / 5px)" divides the units away and fits <number>. In "a ,
    // <length>?" the comma may be left out together with the optional part behind it.
    const struct {
        const char* grammar;
        const char* value;
        bool valid;
    } cases[] = {
        {"a | b", "b", true},           {"a | b", "c", false},
        {"a || b", "b a", true},        {"a || b", "a a", false},
        {"a && b", "b a", true},        {"a && b", "a", false},
        {"a [ b | c ]?", "a", true},    {"a [ b | c ]?", "a c", true},
        {"a*", "", true},               {"a+", "", false},
        {"<length>#", "1px, 2px,3px", true}, {"<length>#", "1px 2px", false},
        {"<length>{2,3}", "1px 2px", true},  {"<length>{2,3}", "1px 2px 3px 4px", false},
        {"<length>#{2}", "1px, 2px", true},  {"<integer [1,inf]>", "0", false},
        {"<number [0,1]>", "0.5", true},     {"<number [0,1]>", "1.5", false},
        {"<time [0s,inf]>", "-1s", false},   {"<length-percentage>", "calc(100% - 1px)", true},
        {"<length>", "calc(1px + 1s)", false}, {"<length>", "calc(1px+1px)", false},
        {"<length>", "calc(2 * 3px)", true},  {"<angle>", "calc(1turn / 4)", true},
        {"<number>", "calc(10px / 5px)", true}, {"<length>", "min(1px, 2em, 3vw)", true},
        {"<color>", "rebeccapurple", true},  {"<color>", "#12345", false},
        {"<color>", "rgb(1 2 3 / 50%)", true}, {"<color>", "rgba(1,2,3,4,5)", false},
        {"a , <length>?", "a", true},        {"<'margin'>", "1px auto", true},
        {"( <length> ) <length>", "(1px) 2px", true}, {"( <length> )", "1px", false},
        {"( a | b )+", "(a) (b)", true},     {"( <length> )", "(1px 2px)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.grammar) + " : " + c.value);
        std::vector<Token> tokens;
        Tokenizer tz(c.value);
        // A stack of the indices of openers still waiting for their closing parenthesis; the
        // innermost is last, so each ")" pairs with the nearest one.
        std::vector<size_t> open;
        for (Token t = tz.next(); t.type != TokenType::Eof; t = tz.next()) {
            // A token matches itself until proven otherwise, and an opener is redirected once its
            // closer is read. For "calc(2 * 3px)" the function token at index 0 ends with match 6,
            // the index of ")", since whitespace tokens count as well. An opener that is never
            // closed keeps its own index.
            t.match = tokens.size();
            tokens.push_back(t);
            // A Function token already contains its "(", so no separate OpenParen follows it and
            // it must be pushed here as well, or its ")" would close the wrong opener.
            if (t.type == TokenType::Function || t.type == TokenType::OpenParen)
                open.push_back(tokens.size() - 1);
            else if (t.type == TokenType::CloseParen && !open.empty()) {
                tokens[open.back()].match = tokens.size() - 1;
                open.pop_back();
            }
        }
        // The range covers every token, so a grammar that fits only the start of the value does
        // not pass. The source text goes in beside the tokens made from it and must be the same
        // text.
        const ValueVerdict v = matchValue(compileGrammar(c.grammar), tokens, 0, tokens.size(), c.value);
        // Every verdict other than Valid counts as a refusal, whatever its reason; the number
        // printed on failure tells which one it was.
        EXPECT_EQ(v.verdict == Verdict::Valid, c.valid) << int(v.verdict);
    }
}

// ---- one fault at a time ----

// One fault in an otherwise valid sheet: found at its line, with a message saying what it is.
TEST(CssFaults, OneFaultIsFoundAtItsLine)
{
    const struct {
        const char* sheet;
        int64_t line;
        const char* says;
    } cases[] = {
        {"a { color: red }\nb { color: blu }", 2, "\"blu\" does not fit the value of \"color\""},
        {"a {\n  colr: red;\n}", 2, "\"colr\" is not a CSS property"},
        {"a {\n  border-radius: 1px 2px 3px 4px 5px;\n}", 2, "\"5px\""},
        {"a {\n  opacity: 0.9 important;\n}", 2, "\"important\""},
        {"a {\n  width: 10;\n}", 2, "\"10\""},
        {"a {\n  gap: -1rem;\n}", 2, "negative"},
        {"a {\n  border-bottom: none none;\n}", 2, "\"none\""},
        {"a {\n  color: red !imporant;\n}", 2, "\"!imporant\" is not \"!important\""},
        {"a {\n  width: calc(100%-10px);\n}", 2, "needs a space on each side"},
        {"a {\n  width: calc(1px + 1s);\n}", 2, "adds a time to a length"},
        {"p {}\na:hovr { color: red }", 2, "\":hovr\" is not a known pseudo-class"},
        {"p {}\na::befor { color: red }", 2, "pseudo-element"},
        {"p {}\na > > b { color: red }", 2, "Two combinators in a row"},
        {"p {}\n.a, { color: red }", 2, "An empty selector"},
        {"p {}\n.1col { color: red }", 2, "cannot begin with a digit"},
        {"p {}\na[href=a b] { color: red }", 2, "a value with spaces needs quotes"},
        {"p {}\n@media screen and (min-width: 10px) or print { a { color: red } }", 2, "\"or\" is not allowed here"},
        {"p {}\n@media (width: 10s) { a { color: red } }", 2, "\"width\" does not take"},
        {"p {}\n@mdia screen { a { color: red } }", 2, "\"@mdia\" is not a CSS at-rule"},
        {"p {}\n@import \"late.css\";", 2, "\"@import\" must come before"},
        {"p {}\n@namespace svg url(x);", 2, "\"@namespace\" must come before"},
        {"p {}\n@charset \"utf-8\";", 2, "\"@charset\" is only read as the very first thing"},
        {"p {}\n@layer a b;", 2, "layer names"},
        {"p {}\n@property --x { syntax: '<length>'; }", 2, "\"inherits\""},
        {"p {}\n@font-face { font-family: x; src: url(x); colour: red; }", 2, "not a descriptor of \"@font-face\""},
        {"p {}\n@keyframes k { 150% { color: red } }", 2, "Not a keyframe selector"},
        {"p {}\n@container (inline-size > 10s) { a { color: red } }", 2, "does not take"},
        {"p {}\n@supports (display: grid) and { a { color: red } }", 2, "needs a condition after it"},
        {"p {}\na { b { color: red } ; font-weight: bold; }\n}", 3, "A } that closes no block"},
        {"a { color: red }\nb { color: rgb(1, 2, 3; }\nc { color: blue }", 2, "is not closed before the }"},
        // Neither reference finds these five.
        {"a { color: red }\n/* a comment never closed\nb { color: blue }", 2, "the rest of the sheet is swallowed"},
        {"a {\n  transition-duration: 1s, -2s;\n}", 2, "negative"},
        {"a {\n  grid-template-areas: \"a b\" \"c\";\n}", 2, "every row must have as many"},
        {"a {}\n@keyframes k {\n  to { color: red !important; }\n}", 3, "\"!important\" in a keyframe"},
        {"@font-face {\n  font-family: x; src: url(x);\n  unicode-range: U+7F-00;\n}", 3, "descending range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        const std::vector<CssMessage> found = checkStyleSheet(c.sheet);
        ASSERT_FALSE(found.empty());
        // Severity, line and fragment must all hold for the same message. Further messages are
        // tolerated here, unlike in expectVerdicts, which demands exactly one error.
        const bool said = std::any_of(found.begin(), found.end(), [&](const CssMessage& m) {
            return m.error && m.line == c.line && m.text.find(c.says) != std::string::npos;
        });
        EXPECT_TRUE(said) << all(found);
    }
}

// Markup comment delimiters around a style element's sheet are passed over between rules only.
TEST(CssFaults, MarkupCommentDelimitersBetweenRulesArePassedOver)
{
    EXPECT_EQ(all(checkStyleSheet("<!--\na { color: red }\n-->\n")), "");
    // Inside the block of @media the same delimiter must draw some message; which one is left
    // open.
    EXPECT_NE(all(checkStyleSheet("a { color: red }\n@media print { <!-- b { color: red } }")), "");
}

TEST(CssFaults, TheGridAreaThatIsNoRectangle)
{
    // Both rows have two columns, so the rule about equal rows is met and only the shape is at
    // fault: "a" fills the whole first row but just the left cell of the second, an L of three
    // cells.
    const auto found = checkStyleSheet("a { grid-template-areas: \"a a\" \"a b\"; }");
    EXPECT_NE(all(found).find("\"a\" is not a rectangle"), std::string::npos) << all(found);
}

// One sheet (or style attribute) and its verdict: one error at its line and column whose text holds
// `says`, or no error at all when `says` is empty.
struct VerdictCase {
    const char* sheet;
    // Line and column count from 1 and are not looked at when `says` is empty; such rows write 0,
    // 0.
    int64_t line;
    int32_t column;
    // Must not be null, because its first character is read to tell the two kinds of row apart.
    const char* says;
    bool attribute = false;
};

// Runs a table of cases through the checker, tracing each by its sheet. A fault must give one
// error and no more, so a row also guards against a second error that merely follows from the
// first. Warnings are not counted in either kind of row.
void expectVerdicts(const std::vector<VerdictCase>& cases)
{
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.sheet);
        const auto found = c.attribute ? checkStyleAttribute(c.sheet) : checkStyleSheet(c.sheet);
        if (!*c.says) {
            EXPECT_EQ(errors(found), 0u) << all(found);
            continue;
        }
        // Stops at a wrong count, because the search below would otherwise have no error to point
        // at. The ASSERT returns from this helper only: the remaining rows of the table are not
        // run, but the calling test goes on.
        ASSERT_EQ(errors(found), 1u) << all(found);
        // Warnings may stand before the error, so it is searched for and not assumed to be the
        // first message.
        const auto e = std::find_if(found.begin(), found.end(), [](const CssMessage& m) { return m.error; });
        EXPECT_EQ(e->line, c.line) << all(found);
        EXPECT_EQ(e->column, c.column) << all(found);
        EXPECT_NE(e->text.find(c.says), std::string::npos) << all(found);
    }
}

// A malformed var() makes its declaration invalid when it is read, in a custom property too; the
// forms the syntax allows stay valid, whatever the property's own grammar.
TEST(CssFaults, VarReferencesAreCheckedWhenRead)
{
    // The error is placed at the var() itself, not at its declaration: in "b { width: var(color)
    // }" that is column 12. When one sits within another the faulty one is blamed, so "var(--a,
    // var(b))" points at column 21, the inner reference. An empty fallback, as in "var(--a,)", is
    // allowed.
    const char* const bad = "is not a var()";
    expectVerdicts({
        {"a {}\nb { width: var(color) }", 2, 12, bad},
        {"a {}\nb { width: var() }", 2, 12, bad},
        {"a {}\nb { width: var(--a --b) }", 2, 12, bad},
        {"a {}\nb { width: var(1px) }", 2, 12, bad},
        {"a {}\nb { width: var( foo ) }", 2, 12, bad},
        {"a {}\nb { width: calc(var(--a) + var(-a)) }", 2, 28, bad},
        {"a {}\nb { width: var(--a, var(b)) }", 2, 21, bad},
        {"a {}\nb { --x: var(color) }", 2, 10, bad},
        {"margin: 0; width: var(x)", 1, 19, bad, true},
        {"a { width: var(--a) }", 0, 0, ""},
        {"a { width: var( --a ) }", 0, 0, ""},
        {"a { width: var(--a,) }", 0, 0, ""},
        {"a { width: var(--a, 1px) }", 0, 0, ""},
        {"a { width: var(--a, var(--b, 2px)) }", 0, 0, ""},
        {"a { margin: calc(var(--a) * 2) var(--b, auto) }", 0, 0, ""},
        {"a { --x: var(--y, { a: b }) }", 0, 0, ""},
        {"width: var(--w, 10px)", 0, 0, "", true},
    });
}

// Types the definitions name but define in prose are judged as their standards define them, not
// taken as anything.
TEST(CssFaults, TypesDefinedInProseAreJudged)
{
    // A wrong token is blamed at its own place, column 13 after "b { cursor: ". A value that stops
    // too early has no such token, so "cursor: url(x.cur)" is reported at the property name,
    // column 5; adding ", pointer" makes it valid.
    expectVerdicts({
        {"a {}\nb { cursor: 12px }", 2, 13, "\"12px\" does not fit"},
        {"a {}\nb { cursor: foo bar baz }", 2, 13, "\"foo\" does not fit"},
        {"a {}\nb { cursor: hand }", 2, 13, "\"hand\" does not fit"},
        {"a {}\nb { cursor: url(x.cur) }", 2, 5, "ends too soon"},
        {"a {}\nb { animation-range-start: foo }", 2, 28, "\"foo\" does not fit"},
        {"a {}\nb { voice-family: 12px }", 2, 19, "\"12px\" does not fit"},
        {"a {}\nb { cursor: url(x.cur), pointer }", 0, 0, ""},
        {"a { cursor: url(x.cur) 2 3, image-set(\"a.cur\" 1x, \"b.cur\" 2x), pointer }", 0, 0, ""},
        {"a { animation-range: entry 10% exit-crossing 90% }", 0, 0, ""},
        {"a { voice-family: \"paul\", old male 2, preserve }", 0, 0, ""},
        {"a { nav-up: #logo current }", 0, 0, ""},
        {"@font-face { font-family: x; src: url(x.woff2) format(\"woff2\"), url(x.woff) format(woff) tech(variations), local(Foo Bar) }", 0, 0, ""},
    });
}

// Rules the standards state in prose beside a grammar.
TEST(CssFaults, RulesStatedInProse)
{
    // Many faults here are paired with a close valid form further down, so a rule made too strict
    // fails as well. steps(1, jump-none) is refused but steps(2, jump-none) passes, and a circle
    // takes one length while "10px 20%" without the keyword passes as an ellipse. In
    // @counter-style a missing descriptor is blamed at `system`, since that line demands it, while
    // a superfluous or too short `symbols` is blamed at its own line.
    expectVerdicts({
        {"a {}\nb { transition-timing-function: steps(0) }", 2, 39, "\"0\" does not fit"},
        {"a {}\nb { transition-timing-function: steps(1, jump-none) }", 2, 42, "\"jump-none\" does not fit"},
        {"a {}\nb { background: radial-gradient(circle 10px 20px, red, blue) }", 2, 45, "\"20px\" does not fit"},
        {"a {}\nb { background: radial-gradient(circle 50%, red, blue) }", 2, 40, "\"50%\" does not fit"},
        {"a {}\nb { transition: opacity 1s, none }", 2, 29, "takes none only alone"},
        {"a {}\nb { box-shadow: none, 1px 1px red }", 2, 17, "takes none only alone"},
        {"a {}\nb { font-feature-settings: \"ligaa\" }", 2, 28, "\"ligaa\" is not an OpenType tag"},
        {"a {}\nb { font-variation-settings: \"wght\" 400, \"wdt\" 1 }", 2, 42, "is not an OpenType tag"},
        {"a {}\n@font-face { font-family: x; src: url(x); font-feature-settings: \"kern\" 1, \"\" }", 2, 76, "is not an OpenType tag"},
        {"a {}\nb { filter: blur(-2px) }", 2, 18, "negative"},
        {"a {}\nb { filter: brightness(-1) }", 2, 24, "negative"},
        {"a {}\n@counter-style x {\n  system: alphabetic;\n  symbols: a;\n}", 4, 3, "at least two symbols"},
        {"a {}\n@counter-style x {\n  system: cyclic;\n}", 3, 3, "needs \"symbols\""},
        {"a {}\n@counter-style x {\n  system: additive;\n  symbols: a b;\n}", 3, 3, "needs \"additive-symbols\""},
        {"a {}\n@counter-style x {\n  system: extends decimal;\n  symbols: a;\n}", 4, 3, "takes no \"symbols\""},
        {"a {}\n@counter-style x { symbols: ; }", 2, 20, "has no value"},
        {"a {}\np::before.x { color: red }", 2, 10, "Only pseudo-classes may follow a pseudo-element"},
        {"a {}\np::after[title] { color: red }", 2, 9, "Only pseudo-classes may follow a pseudo-element"},
        {"a {}\n:first { color: red }", 2, 2, "stands only in the prelude of @page"},
        {"a {}\na:matches(.x) { color: red }", 2, 3, "write :is()"},
        {"a {}\n@font-face { font-family: x; src: url(x.woff) format() }", 2, 54, "\")\" does not fit"},
        {"a { transition-timing-function: steps(2, jump-none), steps(1, end) }", 0, 0, ""},
        {"a { background: radial-gradient(circle 10px at top, red, blue), radial-gradient(10px 20%, red, blue) }", 0, 0, ""},
        {"a { background: radial-gradient(ellipse closest-side in oklch, red, blue) }", 0, 0, ""},
        {"a { transition: none; box-shadow: none }", 0, 0, ""},
        {"a { box-shadow: 1px 1px red, inset 0 0 2px blue; filter: blur(2px) brightness(150%) }", 0, 0, ""},
        {"a { font-feature-settings: \"liga\" 1, \"kern\" }", 0, 0, ""},
        {"@counter-style x { system: alphabetic; symbols: a b; }\n@counter-style y { symbols: \"*\"; }", 0, 0, ""},
        {"@counter-style x { system: additive; additive-symbols: 5 V, 1 I; }", 0, 0, ""},
        {"@counter-style x { system: fixed 3; symbols: a b c; }\n@counter-style y { system: extends decimal; suffix: \") \"; }", 0, 0, ""},
        {"p::before:hover, p::first-line { color: red }\n@page :first { margin: 1in }", 0, 0, ""},
    });
}

// Features of current standards that browsers ship: sibling-index(), sibling-count(), progress(),
// contrast-color(), @function, and font-stretch as @font-face's older name of font-width.
TEST(CssValid, ShippedFeaturesAreAccepted)
{
    // The new functions must fit by the type they yield: "sibling-index() * 10px" is good for a
    // width and "sibling-index() * 100ms" for a delay. The faulty rows make sure that they are
    // really checked and not waved through, such as the misspelt "sise" at column 28 inside
    // calc-size(), where only "size" is accepted.
    expectVerdicts({
        {"a { width: calc(sibling-index() * 10px); z-index: sibling-count() }", 0, 0, ""},
        {"a { transition-delay: calc(sibling-index() * 100ms) }", 0, 0, ""},
        {"a { opacity: progress(50vw, 10px, 100px) }", 0, 0, ""},
        {"a { width: calc-size(auto, size + 10px); height: calc-size(calc-size(any, 10px), (size + 1px) / 2) }", 0, 0, ""},
        {"a {}\nb { width: calc-size(auto, sise + 10px) }", 2, 28, "\"sise\" does not fit"},
        {"a { color: contrast-color(rgb(1 2 3)); background-color: contrast-color(var(--bg)) }", 0, 0, ""},
        {"@function --double(--x <length>: 1px) returns <length> {\n  --y: 2;\n  @media (width > 10px) { result: 1px; }\n  result: calc(var(--x) * var(--y));\n}\na { width: --double(4px) }", 0, 0, ""},
        {"@media screen { @function --f() { result: 1 } }", 0, 0, ""},
        {"@font-face { font-family: x; src: url(x.woff2); font-stretch: 50% 200% }", 0, 0, ""},
        {"a {}\nb { width: sibling-index(1) }", 2, 12, "takes no argument"},
        {"a {}\n@function --f(x) { result: 1 }", 2, 15, "A parameter of \"@function\""},
        {"a {}\n@function --f() { color: red }", 2, 19, "cannot stand in \"@function\""},
        {"a {}\n@font-face { font-family: x; src: url(x); font-stretch: 50px }", 2, 57, "does not fit"},
    });
}

// One fault, one message that says what it is.
TEST(CssMessages, EachFaultIsSaidOnceAndPlainly)
{
    // A missing semicolon is blamed at the name of the swallowed declaration, column 16 in the
    // first row, and not at the value before it. The last row guards the opposite case: a custom
    // property may hold a colon, so "--x: a: b" must not be taken for two declarations.
    expectVerdicts({
        {"a {}\nb { color: red background: blue }", 2, 16, "missing semicolon?"},
        {"a {}\nb { color: red\n  background: blue;\n}", 3, 3, "missing semicolon?"},
        {"a {}\nb { background: url(a b.png) }", 2, 17, "inside an unquoted url()"},
        {"a {}\nb { content: \"abc\n}", 2, 14, "not closed before the end of its line"},
        {"color: red; content: \"abc", 1, 22, "never closed: it runs to the end of the style attribute", true},
        {"a { content: \"abc\" }\nb { --x: a: b }", 0, 0, ""},
    });
    // A grammar too long for a message is cut once, every bracket it opened closed.
    const auto found = checkStyleSheet("a { display: foo }");
    // The first message is read below, so there must be one; there must also be no second message
    // for the same word.
    ASSERT_EQ(found.size(), 1u);
    const std::string& text = found[0].text;
    // The start of the grammar must survive the cut, bracketed group included.
    EXPECT_NE(text.find("its syntax is [ <display-outside> || <display-inside> ] | "), std::string::npos) << text;
    // The cut falls between alternatives: the text ends with a bar and the dots, not in the middle
    // of a name.
    EXPECT_EQ(text.substr(text.size() - 6), " | ...") << text;
    // Two bars with nothing between them would mean that an alternative was dropped and its
    // separators left behind; the next check looks for a group emptied in the same way.
    EXPECT_EQ(text.find("|  |"), std::string::npos) << text;
    EXPECT_EQ(text.find("[  ]"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), std::count(text.begin(), text.end(), ']')) << text;
    // With the ending checked above, this keeps the dots from also standing in for alternatives in
    // the middle.
    EXPECT_EQ(text.find("... |"), std::string::npos) << text;
}

// A style attribute holds declarations only.
TEST(CssFaults, AStyleAttributeHoldsDeclarations)
{
    EXPECT_EQ(all(checkStyleAttribute("color: red; margin: 0 auto")), "");
    EXPECT_EQ(all(checkStyleAttribute("color: blu", {4, 20})).substr(0, 5), "4:27 ");
    EXPECT_NE(all(checkStyleAttribute("@media print { a {} }")).find("only declarations"), std::string::npos);
}

// ---- vendor prefixes and old hacks ----

TEST(CssVendors, PrefixesAndHacksAreOneWarningNamingThemNeverAnError)
{
    // `names` is a fragment the single warning must contain, so that the reader learns which
    // browser or which kind of prefix is meant. The last row leaves it empty: there the sheet may
    // give one warning or none, but still no error.
    const struct {
        const char* sheet;
        const char* names;
    } cases[] = {
        {"a { -webkit-box-shadow: 0 0 1px red; }", "WebKit"},
        {"a { -moz-appearance: none; }", "Firefox"},
        {"a { -ms-filter: \"progid:DXImageTransform.Microsoft.Alpha(Opacity=50)\"; }", "Internet Explorer"},
        {"a { display: -webkit-box; }", "vendor-prefixed value"},
        {"a { background: -webkit-linear-gradient(top, red, blue); }", "vendor-prefixed value"},
        {"a { color: red\\9; }", "Internet Explorer 8"},
        {"a { *zoom: 1; }", "Internet Explorer 7"},
        {"a { _height: 1px; }", "Internet Explorer 6"},
        {"a { behavior: url(x.htc); }", "old Internet Explorer"},
        {"a { filter: alpha(opacity=50); }", "old Internet Explorer"},
        {"a { width: expression(document.body.clientWidth); }", "expression()"},
        {"a::-webkit-scrollbar { width: 0; }", "vendor-prefixed pseudo-element"},
        {"@-webkit-keyframes k { from { opacity: 0 } }", "vendor-prefixed at-rule"},
        {"@media (-webkit-min-device-pixel-ratio: 2) { a { color: red } }", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        const auto found = checkStyleSheet(c.sheet);
        EXPECT_EQ(errors(found), 0u) << all(found);
        // A hack can break several rules at once, and must still be reported once only.
        EXPECT_LE(found.size(), 1u) << all(found);
        if (*c.names) {
            // Needed beside the looser check above, since found[0] is read next and an empty list
            // would pass that one.
            ASSERT_EQ(found.size(), 1u);
            EXPECT_NE(found[0].text.find(c.names), std::string::npos) << found[0].text;
        }
    }
}

TEST(CssWarnings, QueriesThatNeverMatchAreWarnings)
{
    // A feature or medium nobody knows leaves the query well formed, so it only earns a warning. A
    // known feature with a value of the wrong type, such as "(width: 10s)" in
    // OneFaultIsFoundAtItsLine, is an error.
    for (const char* sheet : {"@media (min-widht: 1px) { a { color: red } }", "@media tv { a { color: red } }",
                              "@media (unknown stuff) { a { color: red } }"}) {
        SCOPED_TRACE(sheet);
        const auto found = checkStyleSheet(sheet);
        ASSERT_EQ(found.size(), 1u) << all(found);
        EXPECT_FALSE(found[0].error);
    }
}

// ---- sheets no reader finishes ----

// Each sheet is checked in bounded time and stack (the guard is ten times what a slow machine needs).
TEST(CssBadInput, BadSheetsGetAClearMessageAndBoundedWork)
{
    // A sanitizer's checks make each byte ten to twenty times slower: there a tenth of the sheet
    // still shows work that is not linear, within the same guard.
    const size_t bigSize = (QmTestRealAllocator ? 50u : 5u) << 20;
    std::string big;
    // The loop below overshoots the target by less than one rule, so the extra room spares the
    // large string any reallocation.
    big.reserve(bigSize + (2u << 20));
    while (big.size() < bigSize)
        big += ".a-rule > b:hover, #x { color: rgb(1 2 3 / 50%); margin: calc(1px + 2%) auto; }\n";
    // Each deep row aims at a different nesting construct, so recursion in any one of them would
    // show. Unclosed brackets must be reported as such even at a depth of 100,000, while the
    // balanced :is() row must be refused for its depth. The sheets are std::string for the sake of
    // the NUL row, whose length of 17 keeps the bytes behind the NUL.
    const struct {
        const char* name;
        std::string sheet;
        const char* says;  // in the first message; empty: none expected
    } cases[] = {
        {"a large sheet (50 MB; 5 MB under a sanitizer)", big, ""},
        {"100,000 nested blocks", std::string(100000, '{'), "A { } block without a selector"},
        {"100,000 nested rules", "a {" + std::string(100000, '{') + std::string(100000, '}') + "}", "A { } block without a selector"},
        {"100,000 nested parentheses", "a { width: " + std::string(100000, '(') + " }", "is never closed"},
        {"100,000 nested functions", "a { width: " + [] { std::string s; for (int i = 0; i < 100000; ++i) s += "calc("; return s; }() + "1px }", "is never closed"},
        {"100,000 nested square brackets", "a { grid-template-columns: " + std::string(100000, '[') + " }", "is never closed"},
        {"100,000 nested blocks in a value", "a { --x: " + std::string(100000, '{') + " }", "is never closed"},
        {"100,000 attribute selectors opened", "a" + std::string(100000, '[') + " {}", "\"[\" is never closed"},
        {"100,000 nested :is()", [] { std::string s; for (int i = 0; i < 100000; ++i) s += ":is("; return s + "a" + std::string(100000, ')') + " {}"; }(), "nested too deeply"},
        {"NUL", std::string("a { color: re\0d }", 17), "NUL"},
        {"bad UTF-8", "a { content: \"\xC3\x28\" }", "not UTF-8"},
        {"@charset against the bytes", "@charset \"iso-8859-1\";\na { content: \"\xC3\xA9\" }", "the sheet's bytes are UTF-8"},
        {"@charset UTF-8 against the bytes", "@charset \"utf-8\";\na { content: \"\xE9\" }", "not UTF-8"},
        {"one line, minified", [] { std::string s; for (int i = 0; i < 100000; ++i) s += "a{color:red}"; return s + "b{color:blu}"; }(), "\"blu\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The check runs on a thread of its own so that the wait below can give up on it.
        // Capturing `c` by reference is sound because the future of std::async waits for its
        // thread when destroyed, which happens before `cases` goes away, even if an ASSERT returns
        // early.
        auto run = std::async(std::launch::async, [&c] {
            // A thread's stack of 8 MB, as the engine's threads have: deep input must not need more.
            return checkStyleSheet(c.sheet, {}, 50);
        });
        // Must come before get(), which would block without any limit.
        ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "hangs";
        const auto found = run.get();
        if (!*c.says) {
            EXPECT_EQ(all(found), "");
            continue;
        }
        ASSERT_FALSE(found.empty());
        // The fragment may stand in any of the messages. The output is cut to 2000 characters
        // because a bad sheet of this size can produce a great many of them.
        EXPECT_NE(all(found).find(c.says), std::string::npos) << all(found).substr(0, 2000);
    }
}

// ---- valid modern sheets ----

TEST(CssValid, ModernSheetsGiveNoMessage)
{
    const std::filesystem::path folder = std::filesystem::path(QM_TEST_DATA) / "fixtures/css/valid";
    size_t sheets = 0;
    // Every entry directly in the folder is checked, whatever its extension, so a new fixture is
    // picked up by being put there. Subfolders are not walked into.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        // Stricter than counting errors: a warning on a valid sheet fails the test too.
        EXPECT_EQ(all(checkStyleSheet(readFile(entry.path()))), "");
        ++sheets;
    }
    // Without a lower bound the test would pass on an empty folder, having checked nothing.
    EXPECT_GE(sheets, 40u);
}

// ---- the tables ----

TEST(CssTables, TheGeneratedTablesAreSortedForTheirSearches)
{
    // Sortedness is judged on the names alone with "<", the order a binary search over the table
    // relies on. Equal neighbours count as sorted.
    auto sorted = [](const Definition* t, size_t n) {
        return std::is_sorted(t, t + n, [](const Definition& a, const Definition& b) { return a.name < b.name; });
    };
    EXPECT_TRUE(sorted(Properties, PropertiesCount));
    EXPECT_TRUE(sorted(Types, TypesCount));
    EXPECT_TRUE(sorted(Functions, FunctionsCount));
    EXPECT_TRUE(sorted(Descriptors, DescriptorsCount));
    EXPECT_TRUE(std::is_sorted(PseudoNames, PseudoNames + PseudoNamesCount));
    // A floor and not an exact count, so the table may grow, but one that came out nearly empty is
    // noticed.
    EXPECT_GT(PropertiesCount, 500u);
    // Every property's grammar compiles and names only what it can resolve or knows it cannot.
    for (size_t i = 0; i < PropertiesCount; ++i)
        EXPECT_NE(propertyGrammar(Properties[i].name), nullptr) << Properties[i].name;
}

// A type that nothing defines would take any token: every grammar the checker uses names only
// types it can resolve (scripts/gen_css_tables.py refuses such tables too).
TEST(CssTables, EveryGrammarNamesOnlyDefinedTypes)
{
    // undefinedType gives back the offending type as it is written in the grammar, or an empty
    // string when all resolve, so a failure prints the culprit beside the property.
    for (size_t i = 0; i < PropertiesCount; ++i)
        EXPECT_EQ(undefinedType(propertyGrammar(Properties[i].name)), "") << Properties[i].name;
    for (size_t i = 0; i < DescriptorsCount; ++i) {
        const std::string_view name = Descriptors[i].name;
        // A descriptor's table name holds two parts joined by a slash, and descriptorGrammar wants
        // them apart. The split is at the first slash: "x/y" gives "x" and "y".
        const size_t slash = name.find('/');
        EXPECT_EQ(undefinedType(descriptorGrammar(name.substr(0, slash), name.substr(slash + 1))), "") << name;
    }
    // The checker's own test of itself: a name nothing defines is found, at any depth.
    EXPECT_EQ(undefinedType(compileGrammar("a | [ b <length> ]# | <no-such-type>")), "<no-such-type>");
    // A reference to a property's grammar, written in quotes, is resolved by property name and has
    // to be caught in the same way.
    EXPECT_EQ(undefinedType(compileGrammar("<'no-such-property'>")), "<'no-such-property'>");
}
