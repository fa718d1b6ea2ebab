// qmvscript over the script fixtures: each row runs functions of a fixture folder and compares the
// printed JSON (result, globals, error) with the expected file beside the scripts.
#include <cctype>
#include <fstream>
#include <unistd.h>

#include "KyErrorNumbers.h"
#include "KyScriptRunner.h"
#include "ScriptTestSupport.h"

using namespace scripttest;

namespace {

// The runs use this folder as their working directory, so the script paths in arguments and in
// error texts are relative and the same on each machine.
const std::string RunnerFixtureDir = std::string(QM_TEST_DATA) + "/fixtures";
// Several files travel in one argument, separated by semicolons. Their order matters, because
// functions defined in both files run in that order.
const std::string Calls = "calls-across-files/first.qms;;calls-across-files/second.qms";

struct RunnerRow {
    const char* expected;                 // relative to the fixtures folder
    std::vector<std::string> arguments;   // files and functions (and options)
    // 0 for a run without error, 1 when a script error ended it, 2 when loading failed and nothing
    // ran.
    int status;
};

// Holds no state: the single test body below serves the suites instantiated from it, and a row
// carries all that differs.
class RunnerFixtures : public ::testing::TestWithParam<RunnerRow> {};

// Tests are named after their expected file.
std::string runnerRowName(const ::testing::TestParamInfo<RunnerRow>& info)
{
    // Test names may hold letters, digits and underscores, so slashes, dots and hyphens are
    // dropped: host/targetGiven.json becomes hosttargetGivenjson. The folder stays in the name,
    // which keeps equivalence.json of two folders apart.
    std::string name;
    for (const char* c = info.param.expected; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

// The progress lines a row writes to standard error are in a file beside its JSON, named
// <function>.stderr.txt; without one nothing may be written there.
std::string expectedStandardError(const std::string& expectedJson)
{
    // Cuts the five characters of ".json": host/progressPlain.json leads to
    // host/progressPlain.stderr.txt.
    const std::string path = expectedJson.substr(0, expectedJson.size() - 5) + ".stderr.txt";
    // An absent file gives an empty string, and the caller's comparison then demands silence on
    // standard error.
    return std::ifstream(path).good() ? readFile(path) : std::string();
}

TEST_P(RunnerFixtures, PrintsTheExpectedJson)
{
    const RunnerRow& row = GetParam();
    const Outcome outcome = run(RunnerFixtureDir, QMVSCRIPT_PROGRAM, row.arguments);
    // What the program wrote to standard error is shown here, as it often explains an unexpected
    // status.
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_EQ(outcome.out, readFile(RunnerFixtureDir + "/" + row.expected));
    EXPECT_EQ(outcome.err, expectedStandardError(RunnerFixtureDir + "/" + row.expected));
}

// Builds rows for the common case of one script, one function and no options, where the expected
// file is named after the function. The pair table and 0 with the folder operators gives
// operators/table.json, the arguments operators/operators.qms and table, and status 0. Rows with
// options, several files or several functions are written out by hand further down.
std::vector<RunnerRow> rows(const std::string& folder, const std::string& script,
                      const std::vector<std::pair<std::string, int>>& functions)
{
    std::vector<RunnerRow> out;
    for (const auto& [function, status] : functions) {
        static std::vector<std::string> names;   // keeps the expected paths alive for the rows
        names.push_back(folder + "/" + function + ".json");
        out.push_back(RunnerRow{names.back().c_str(), {folder + "/" + script, function}, status});
    }
    return out;
}

// A division or modulo by zero is a script error with status 1; its JSON is compared like that of
// a successful run.
INSTANTIATE_TEST_SUITE_P(Operators, RunnerFixtures,
                         ::testing::ValuesIn(rows("operators", "operators.qms",
                                                  {{"table", 0}, {"addTable", 0}, {"divideByZero", 1}, {"moduloByZero", 1}})), runnerRowName);
INSTANTIATE_TEST_SUITE_P(BoundComparison, RunnerFixtures,
                         ::testing::ValuesIn(rows("bound-comparison", "bound.qms",
                                                  {{"beforeParenthesis", 0}, {"beforeAnd", 0}})), runnerRowName);
// The rows with status 1 end in a script error, so their expected files hold the error together
// with the globals as they were at that point.
INSTANTIATE_TEST_SUITE_P(ControlFlow, RunnerFixtures,
                         ::testing::ValuesIn(rows("control-flow", "control.qms",
                                                  {{"doUntil", 1}, {"forWithoutParts", 1}, {"forToThree", 0},
                                                   {"returnInsideWhile", 0}, {"conditionTruth", 0},
                                                   {"elseifChain", 0}, {"selfCalling", 1}})), runnerRowName);
// A new row needs a function in variables.qms and a JSON file of the same name beside it; the
// status here has to agree with the error in that JSON.
INSTANTIATE_TEST_SUITE_P(Variables, RunnerFixtures,
                         ::testing::ValuesIn(rows("variables", "variables.qms",
                                                  {{"readNeverAssigned", 1}, {"plainReadUndefined", 1},
                                                   {"compoundOnUndefined", 1}, {"negativeIndexRead", 1},
                                                   {"negativeIndexWrite", 1}, {"appendAndGaps", 0},
                                                   {"dotAndKey", 0}, {"incrementString", 0}, {"computedName", 0},
                                                   {"unknownMethod", 1}, {"isSetOfUndefined", 0},
                                                   {"unsetKeepsLength", 0}, {"staleElement", 0}})), runnerRowName);
// The same expressions and statements run again while the values they read change type, go and
// come back; every evaluation reads the values as they are.
INSTANTIATE_TEST_SUITE_P(RepeatedExpressions, RunnerFixtures,
                         ::testing::ValuesIn(rows("repeated-expressions", "repeated.qms",
                                                  {{"typeChangesMidLoop", 0}, {"undefinedMidLoop", 1},
                                                   {"redefinedMidLoop", 0}, {"compoundForms", 0},
                                                   {"integerOperators", 0}, {"mixedOperands", 0},
                                                   {"functionValueInLoop", 0}, {"incrementAFloat", 1},
                                                   {"divideByZeroInLoop", 1}})), runnerRowName);
// The missing comma and parentheses stand in the same file as functions that succeed. Such a
// mistake therefore does not stop the file from loading: it is met when its function runs, and
// gives status 1 rather than 2.
INSTANTIATE_TEST_SUITE_P(
    Strings, RunnerFixtures,
    ::testing::ValuesIn(rows("strings", "strings.qms",
                             {{"prefixes", 0}, {"prefixSkipsTheRest", 0}, {"prefixEvaluatesUntilFound", 0},
                              {"searches", 0}, {"comparisons", 0}, {"substrings", 0}, {"replacing", 0},
                              {"trimming", 0}, {"plurals", 0}, {"escaping", 0}, {"urls", 0}, {"missingComma", 1},
                              {"missingRightPar", 1}, {"missingLeftPar", 1}, {"errorInArgument", 1}})),
    runnerRowName);
// Constants, variables and a "(" the compiler keeps give the same results.
INSTANTIATE_TEST_SUITE_P(StringForms, RunnerFixtures,
                         ::testing::ValuesIn(rows("strings", "equivalence.qms", {{"equivalence", 0}})), runnerRowName);
INSTANTIATE_TEST_SUITE_P(
    ArraysJson, RunnerFixtures,
    ::testing::ValuesIn(rows("arrays-json", "arraysJson.qms",
                             {{"hasValueStopsAtTheFirstFound", 0}, {"hasValueCases", 0}, {"hasValueWithoutClose", 1},
                              {"hasValueArgumentReplacesTheValue", 0}, {"encodeCases", 0},
                              {"encodeNeedsAVariable", 1}, {"setToVarOfUndefined", 1}, {"setToVarCopies", 0},
                              {"equivalence", 0}})),
    runnerRowName);
// No target is passed here. targetReadLater fails in this suite and succeeds in the next one,
// where a target is given, so the two suites show both sides of the same function.
INSTANTIATE_TEST_SUITE_P(
    HostWithoutTarget, RunnerFixtures,
    ::testing::ValuesIn(rows("host", "host.qms",
                             {{"progressPlain", 0}, {"progressAllFlags", 0}, {"progressFromVariables", 0},
                              {"progressWithoutClose", 1},
                              {"target", 0}, {"targetReadLater", 1}, {"targetCalled", 1}, {"addTargets", 0},
                              {"addTargetOfText", 1}, {"addTargetOfInteger", 1}, {"engineVarWithoutEngine", 0},
                              {"targetValues", 0}})),
    runnerRowName);
// Written out by hand because the option comes before the script and the expected file can't carry
// the function's name: target.json already holds the result without a target. targetValues runs
// once with a file path and once with an address that has capitals, a parent folder step and a
// fragment.
INSTANTIATE_TEST_SUITE_P(
    HostWithTarget, RunnerFixtures,
    ::testing::Values(RunnerRow{"host/targetGiven.json", {"--target", "C:\\site\\page.html", "host/host.qms", "target"}, 0},
                      RunnerRow{"host/targetGivenReadLater.json",
                          {"--target", "C:\\site\\page.html", "host/host.qms", "targetReadLater"}, 0},
                      RunnerRow{"host/targetValuesOfAFile.json",
                                {"--target", "C:\\site\\page.html", "host/host.qms", "targetValues"}, 0},
                      RunnerRow{"host/targetValuesOfAnAddress.json",
                                {"--target", "HTTP://Example.com/a/../b.html#part", "host/host.qms", "targetValues"},
                                0}),
    runnerRowName);
// Calls is a single argument that names both files, and the names after it are called in turn. The
// presets row sets an object and a number from JSON text before its function runs.
INSTANTIATE_TEST_SUITE_P(
    Calls, RunnerFixtures,
    ::testing::Values(
        // Both definitions run, in file order; a return in the first ends the whole call.
        RunnerRow{"calls-across-files/onHook-returnsEarly.json", {Calls, "onHook", "returnsEarly"}, 0},
        // A name on the command line that the program does not define is a load error, found
        // before anything runs; a script's call of one is a script error.
        RunnerRow{"calls-across-files/notDefinedAnywhere.json", {Calls, "onHook", "notDefinedAnywhere"}, 2},
        RunnerRow{"calls-across-files/callsMissing.json", {Calls, "callsMissing"}, 1},
        RunnerRow{"calls-across-files/callsNoParentheses.json", {Calls, "callsNoParentheses"}, 1},
        RunnerRow{"presets/useHookVariables.json",
            {"--set", "target={\"name\":\"a.html\",\"errors\":3}", "--set", "counter=41", "presets/presets.qms",
             "useHookVariables"},
            0}),
    runnerRowName);

TEST(Runner, AMissingFileIsALoadErrorAndNoFunctionRuns)
{
    // The first file exists and defines table, yet the empty globals and the null result show that
    // it was not run: one absent file stops the whole load.
    const Outcome outcome = run(RunnerFixtureDir, QMVSCRIPT_PROGRAM, {"operators/operators.qms;operators/absent.qms", "table"});
    EXPECT_EQ(outcome.status, 2);
    // The whole output is compared. The report escapes quotes and slashes as JSON allows, so the
    // file name appears with a backslash before each of them.
    EXPECT_EQ(outcome.out, "{\"result\":null,\"globals\":{},\"error\":{\"number\":" + std::to_string(KyErr::FileOpenFailed) +
                               ",\"text\":\"can't open "
                           "\\\"operators\\/absent.qms\\\" in 1 try(ies); error 2: No such file or directory\"}}\n");
}

TEST(Runner, BadUsageExitsWithTwoAndPrintsTheUsage)
{
    // The rows are: no arguments, no function, broken JSON, an empty variable name, an unknown
    // option, an option without its value, and time-outs that are zero, negative, followed by a
    // unit or not a number. The text nan matters because C's number parsing accepts it and a
    // comparison such as nan <= 0 is false, so a plain range check would let it through.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"operators/operators.qms"}, {"--set", "x=[1", "operators/operators.qms", "table"},
          {"--set", "=1", "operators/operators.qms", "table"}, {"--verbose", "operators/operators.qms", "table"},
          {"--target"}, {"--timeout", "0", "operators/operators.qms", "table"},
          {"--timeout", "-1", "operators/operators.qms", "table"}, {"--timeout", "1s", "operators/operators.qms", "table"},
          {"--timeout", "nan", "operators/operators.qms", "table"}}) {
        const Outcome outcome = run(RunnerFixtureDir, QMVSCRIPT_PROGRAM, arguments);
        EXPECT_EQ(outcome.status, 2);
        // A load error exits with 2 as well, but prints a JSON report. The empty standard output
        // tells the two apart.
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("usage: qmvscript"), std::string::npos);
    }
}

// SIGINT, SIGTERM and --timeout raise the stop request: the running call ends with the stop error,
// no further function is called, and the report is still printed.
TEST(Runner, AStopSignalOrTheTimeoutEndsTheCallAndTheReportIsStillPrinted)
{
    TempDir dir;
    // $i is set before the progress message, so the report holds it however early the stop
    // arrives. The text looping is what runAndSignal is given to look for. The function after
    // leaves a global behind, which would give it away if it were called.
    dir.write("spin.qms", "function spin() { $i = 0; ProgressMessage('looping'); while (1) { $i++; } }\n"
                          "function after() { $after = 1; }\n");
    const std::vector<std::string> call{"spin.qms", "spin", "after"};
    // Options come before the script, so the time-out goes in front of the shared arguments.
    std::vector<std::string> timed{"--timeout", "0.2"};
    timed.insert(timed.end(), call.begin(), call.end());
    // The three runs finish while this list is being built, before the first check.
    for (const auto& [name, outcome] :
         {std::pair{"SIGINT", runAndSignal(dir.path(), QMVSCRIPT_PROGRAM, call, "looping", SIGINT)},
          std::pair{"SIGTERM", runAndSignal(dir.path(), QMVSCRIPT_PROGRAM, call, "looping", SIGTERM)},
          std::pair{"--timeout", run(dir.path(), QMVSCRIPT_PROGRAM, timed)}}) {
        EXPECT_EQ(outcome.status, 1) << name;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the output begins with the report.
        EXPECT_EQ(outcome.out.rfind("{\"result\":", 0), 0u) << name << outcome.out;
        EXPECT_NE(outcome.out.find("\"i\":"), std::string::npos) << name << outcome.out;
        EXPECT_EQ(outcome.out.find("\"after\":"), std::string::npos) << name << outcome.out;
        // The match ends after the opening words of the text, which leaves whatever follows them
        // free.
        EXPECT_NE(outcome.out.find("\"error\":{\"number\":" + std::to_string(KyErr::ScriptStopped)
                                   + ",\"text\":\"script stopped by request"),
                  std::string::npos)
            << name << outcome.out;
    }
    // A timeout that does not pass changes nothing.
    dir.write("quick.qms", "function quick() { $done = 1; }\n");
    // The run has to end with its function and not wait for the ten minutes. The result is 1
    // although quick has no return.
    const Outcome quick = run(dir.path(), QMVSCRIPT_PROGRAM, {"--timeout", "600", "quick.qms", "quick"});
    EXPECT_EQ(quick.status, 0);
    EXPECT_EQ(quick.out, "{\"result\":1,\"globals\":{\"done\":1},\"error\":null}\n");
}

TEST(Runner, AReportThatCannotBeWrittenFailsTheRunWithTheReason)
{
    TempDir dir;
    dir.write("m.qms", "function main() { $done = 1; }\n");
    // The script itself succeeds, so the status below can come only from the lost report. The
    // reason goes to standard error, the one stream still open to the reader.
    const Outcome outcome = programtest::runWithOutputLost(QMVSCRIPT_PROGRAM, {"m.qms", "main"}, dir.path());
    EXPECT_EQ(outcome.status, KyScriptRunner::ExitOutputLost);
    EXPECT_NE(outcome.err.find("qmvscript: cannot write the report to standard output: Broken pipe"),
              std::string::npos)
        << outcome.err;
}

TEST(Runner, ATokenizerErrorIsALoadError)
{
    TempDir dir;
    // The closing brace is missing. Unlike a missing comma inside a call, this is found while the
    // file is loaded, so the status is 2 and no function runs.
    dir.write("broken.qms", "function f() { $x = 1;\n");
    const Outcome outcome = run(dir.path(), QMVSCRIPT_PROGRAM, {"broken.qms", "f"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.out.find("\"number\":2011062901"), std::string::npos) << outcome.out;
}

}  // namespace
