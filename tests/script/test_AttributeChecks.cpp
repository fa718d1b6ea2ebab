// The attribute-value checks, the conversions and dissect: the script fixtures through qmvscript,
// one table per kind of built-in (result and detail variables in the expected JSON), and the check
// functions called directly for what a script run without engine cannot show: the engine's answer,
// list texts, long texts under the match limits and the argument errors.
#include <string>

#include "KyConversions.h"
#include "KyErrorNumbers.h"
#include "KyListChecks.h"
#include "KyStringChecks.h"
#include "ScriptTestSupport.h"

using namespace scripttest;

namespace {

// Script paths are given to qmvscript relative to this folder, which run() receives as its first
// argument. The expected files are read with the folder put in front.
const std::string CheckFixtureDir = std::string(QM_TEST_DATA) + "/fixtures";

// Plain pointers are enough here because the rows are built from string literals, which live as
// long as the program.
struct CheckRow {
    const char* folder;
    const char* script;
    const char* function;   // the expected output is <folder>/<function>.json
    int status;
};

// GoogleTest needs names made of letters and digits, unique within one instantiation, so a
// function can stand only once in each table below.
std::string checkRowName(const ::testing::TestParamInfo<CheckRow>& info)
{
    return info.param.function;
}

class CheckFixtures : public ::testing::TestWithParam<CheckRow> {};

// Each row is one run of qmvscript that calls one function. The output is compared as a whole, so
// a changed detail variable or a changed order in the JSON fails the row.
TEST_P(CheckFixtures, PrintTheExpectedResultsAndDetails)
{
    const CheckRow& row = GetParam();
    const std::string folder = row.folder;
    const Outcome outcome = run(CheckFixtureDir, QMVSCRIPT_PROGRAM, {folder + "/" + row.script, row.function});
    // These are EXPECT and not ASSERT, so a wrong exit status still shows how the output differs.
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    // The expected file is found by folder and function, not by script, so two scripts in one
    // folder cannot expect different output for functions of the same name.
    EXPECT_EQ(outcome.out, readFile(CheckFixtureDir + "/" + folder + "/" + row.function + ".json"));
    // This holds for the row with status 1 too: what that run has to report must be in the JSON in
    // outcome.out.
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(StringChecks, CheckFixtures,
                         ::testing::Values(CheckRow{"string-checks", "strings.qms", "flagTests", 0},
                                           CheckRow{"string-checks", "strings.qms", "numberedChecks", 0},
                                           CheckRow{"string-checks", "strings.qms", "detailChecks", 0}),
                         checkRowName);
INSTANTIATE_TEST_SUITE_P(ListChecks, CheckFixtures,
                         ::testing::Values(CheckRow{"list-checks", "lists.qms", "duplicates", 0},
                                           CheckRow{"list-checks", "lists.qms", "allowedValues", 0},
                                           CheckRow{"list-checks", "lists.qms", "autofill", 0},
                                           CheckRow{"list-checks", "lists.qms", "reversedAndNumbers", 0},
                                           CheckRow{"list-checks", "lists.qms", "keys", 0},
                                           // A value that is no array ends the run.
                                           CheckRow{"list-checks", "lists.qms", "notAnArray", 1}),
                         checkRowName);
INSTANTIATE_TEST_SUITE_P(Conversions, CheckFixtures,
                         ::testing::Values(CheckRow{"conversions", "conversions.qms", "convert", 0},
                                           CheckRow{"conversions", "conversions.qms", "dissectTypes", 0}),
                         checkRowName);

// Details are compared in their JSON form: a text comes with quotes, so an empty one reads "", and
// a count comes as bare digits. A number stored as text would therefore fail.
std::string detail(const SymbolValueStoreW& globals, const char16_t* name)
{
    return json(globals.getVar(name));
}

// The type is set before anything is appended, so an empty list of values would still give an
// array.
VarStore listOf(std::initializer_list<const char16_t*> values)
{
    VarStore list;
    list.setDataTypeAux(VarStore::DATATYPE_ARRAY);
    for (const char16_t* v : values) list.appendValueToArray(StrStore(v));
    return list;
}

// Checks 1, 14 and 37 each write a list of the values they found. For the same values the three
// lists must read alike, so each case has one expected text.
TEST(AttributeChecks, ListsOfOneTwoAndThreeValuesReadAsSentences)
{
    struct Case {
        std::initializer_list<const char16_t*> values;
        const char* text;
    };
    // The expected texts are escaped twice, once for C++ and once for JSON. For a, b, c the plain
    // text is "a", "b", and "c", while two values are joined by "and" without a comma.
    for (const Case& c : {Case{{u"a"}, "\"\\\"a\\\"\""}, Case{{u"a", u"b"}, "\"\\\"a\\\" and \\\"b\\\"\""},
                          Case{{u"a", u"b", u"c"}, "\"\\\"a\\\", \\\"b\\\", and \\\"c\\\"\""}}) {
        // New globals for each case, so a detail left by the case before cannot pass for this
        // one's.
        SymbolValueStoreW globals;
        ErrorStore2 errors;
        // Each value twice: every one is a duplicate.
        VarStore twice = listOf(c.values);
        for (const char16_t* v : c.values) twice.appendValueToArray(StrStore(v));
        EXPECT_EQ(KyListChecks::checkArrayRP(globals, errors, 0, 1, twice, {}), 0);
        // The name of a detail carries the check and its number in lower case: checkArray with
        // check 1 writes checkarray1duplist, checkStringEx with check 37 writes
        // checkstringex37badlist.
        EXPECT_EQ(detail(globals, u"checkarray1duplist"), c.text);
        // For a, b the list holds a, b, a, b. A duplicated value is named and counted once, so the
        // number is 2, not 4.
        EXPECT_EQ(detail(globals, u"checkarray1duplistnum"), std::to_string(c.values.size()));
        // None of them is allowed.
        EXPECT_EQ(KyListChecks::checkArrayRP(globals, errors, 0, 14, listOf(c.values), {StrStore(u"x")}), 0);
        EXPECT_EQ(detail(globals, u"checkarray14badlist"), c.text);
        // None of them is a size.
        StrStore sizes;
        // For a, b, c this builds "a b c " with a blank at the end, which must not count as a
        // fourth bad size.
        for (const char16_t* v : c.values) sizes << v << u' ';
        KyRegexSyntaxCheck syntax;
        EXPECT_EQ(KyStringChecks::checkStringExRP(globals, syntax, 0, 37, sizes), 0);
        EXPECT_EQ(detail(globals, u"checkstringex37badlist"), c.text);
        // A failed check is an answer, 0 with its details, and leaves the error record empty.
        EXPECT_FALSE(errors.hasError());
    }
}

TEST(AttributeChecks, TheEngineTellsScriptTexts)
{
    // Declared before the engine, so it is destroyed after it.
    enginetest::ConfigFolder config;
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_ENGINE_DIR)};
    ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
    SymbolValueStoreW globals;
    // 1 means that the engine takes the text for script. The next text has a blank in front and
    // capitals, and must still be recognised.
    EXPECT_EQ(KyStringChecks::checkStringRP(globals, 0x40000, StrStore(u"javascript:void(0)")), 1);
    EXPECT_EQ(KyStringChecks::checkStringRP(globals, 0x40000, StrStore(u" JavaScript:x")), 1);
    EXPECT_EQ(KyStringChecks::checkStringRP(globals, 0x40000, StrStore(u"page.html")), 0);
    // The engine's answer replaces what the flags before it found.
    EXPECT_EQ(KyStringChecks::checkStringRP(globals, 0x1 | 0x40000, StrStore(u" page.html")), 0);
}

TEST(AttributeChecks, LongTextsEndWithinTheMatchLimits)
{
    SymbolValueStoreW globals;
    KyRegexSyntaxCheck syntax;
    // PCRE2 compiles patterns up to 64K code units: a longer text gives its compiler's message.
    EXPECT_EQ(KyStringChecks::checkStringExRP(globals, syntax, 0, 74, StrStore(std::u16string(100000, u'a'))), 0);
    EXPECT_EQ(detail(globals, u"checkstringex74details"), "\"regular expression is too large\"");
    // A pattern PCRE2 accepts (the "{" is a literal) that the syntax pattern can only reject by
    // trying every way to split the run of letters: the match limit ends the search, as no match.
    EXPECT_EQ(KyStringChecks::checkStringExRP(globals, syntax, 0, 74, StrStore(std::u16string(30000, u'a') + u"{")), 0);
    // The text before left its compiler message in this variable, so the empty value also shows
    // that the detail is written anew by each check.
    EXPECT_EQ(detail(globals, u"checkstringex74details"), "\"\"");
    // The same run of letters without the "{" passes, so it was not the length that made the text
    // before fail.
    EXPECT_EQ(KyStringChecks::checkStringExRP(globals, syntax, 0, 74, StrStore(std::u16string(30000, u'a'))), 1);
    std::u16string alternatives;
    // Each round adds 9 units, 27,000 in all, which stays below the compiler's limit. The final
    // "d" closes the last alternative, which would otherwise be empty.
    for (int i = 0; i < 3000; ++i) alternatives += u"(?:b|c)+|";
    EXPECT_EQ(KyStringChecks::checkStringExRP(globals, syntax, 0, 74, StrStore(alternatives + u"d")), 1);
}

TEST(AttributeChecks, ArgumentsNeedTheirCommasAndParentheses)
{
    struct Case {
        const char* statement;
        int number;
        const char* text;
    };
    // The message names the token at which reading stopped, so a surplus fourth argument of
    // checkArray is reported at its comma. The function name need not be the script's spelling:
    // convertStringEx appears as process_convertStringEx.
    for (const Case& c : {
             Case{"$x = checkString(1 'x');", KyErr::ScriptCommaExpected,
                  "misplaced or missing comma where token 'x' found for checkString()"},
             Case{"$x = checkStringEx(0, 4 'x');", KyErr::ScriptCommaExpected,
                  "misplaced or missing comma where token 'x' found for checkStringEx()"},
             Case{"$x = checkArray 1;", KyErr::ScriptLeftParExpected,
                  "misplaced or missing left parenthesis where token '1' found for checkArray()"},
             Case{"$x = checkArray(0, 1, $a, 'x');", KyErr::ScriptRightParExpected,
                  "misplaced or missing right parenthesis where token ',' found for checkArray()"},
             Case{"$x = checkArrayKeys(0, 1, $a 'x');", KyErr::ScriptRightParExpected,
                  "misplaced or missing right parenthesis where token 'x' found for checkArrayKeys()"},
             Case{"$x = convertStringEx(1; 'x');", KyErr::ScriptCommaExpected,
                  "misplaced or missing comma where token ';' found for process_convertStringEx()"},
             Case{"$x = dissect(2, 'a' 'b');", KyErr::ScriptRightParExpected,
                  "misplaced or missing right parenthesis where token 'b' found for dissect()"},
         }) {
        InterpreterW interpreter;
        TempDir dir;
        // Loading must succeed although the statement is malformed, since the error is expected
        // from the call. The line before the statement gives the array checks an array to work on.
        ASSERT_FALSE(
            loadScript(interpreter, dir, std::string("function f()\n{\n$a[] = 'x';\n") + c.statement + "\n}\n")
                .hasError());
        ErrorStore2 err;
        call(interpreter, err, u"f");
        EXPECT_EQ(err.number, c.number) << c.statement;
        // The text may be null when no error was recorded. The comparison then fails on an empty
        // string instead of reading through the null pointer.
        const std::string text = err.text ? KyWide::toUtf8(err.text->c_str()) : "";
        // The part from " (source:" on is cut off. If it is absent, find() gives npos and substr()
        // keeps the whole text.
        EXPECT_EQ(text.substr(0, text.find(" (source:")), c.text) << c.statement;
        // The assignment must not have taken place: $x is not even created.
        EXPECT_EQ(interpreter.globals.getVar(u"x"), nullptr) << c.statement;
    }
}

TEST(AttributeChecks, ChecksReturnValuesThatExpressionsUse)
{
    InterpreterW interpreter;
    TempDir dir;
    ASSERT_FALSE(loadScript(interpreter, dir,
                            "function f()\n{\n"
                            "if (checkStringEx(0, 91, '12') == 1 && checkString(0x800, 'a b')) { $both = 1; }\n"
                            "$sum = checkStringEx(0, 18, 'a,b') + 1;\n"
                            "$text = convertStringEx(8, 'a?b') + '!';\n"
                            "$n = dissect(3, 'a,b,c').arrayLength();\n"
                            // Written apart from its name, the call keeps its "(".
                            "$spaced = checkStringEx (0, 18, 'a,b');\n"
                            "}\n")
                     .hasError());
    ErrorStore2 err;
    call(interpreter, err, u"f");
    // The message is built only if the assertion fails, that is when an error is recorded.
    ASSERT_FALSE(err.hasError()) << KyWide::toUtf8(err.text->c_str());
    EXPECT_EQ(global(interpreter, u"both"), "1");
    // Check 18 gives 1 for 'a,b', and 1 + 1 = 2.
    EXPECT_EQ(global(interpreter, u"sum"), "2");
    // Conversion 8 makes "a" of 'a?b', and the "!" is then joined to the result.
    EXPECT_EQ(global(interpreter, u"text"), "\"a!\"");
    EXPECT_EQ(global(interpreter, u"n"), "3");
    EXPECT_EQ(global(interpreter, u"spaced"), "1");
}

}  // namespace
