// What the interpreter reads of its host and its engine: the permission word, the host-bound value
// tables, the host keywords, the progress line of a logged call, and the shape of host calls (no
// program, undefined names, globals that persist between calls). The engine is the spy variant.
#include "KyErrorNumbers.h"
#include "KyScriptHost.h"
#include "ScriptTestSupport.h"
#include "qxespy.h"

using namespace scripttest;

namespace {

// The answers come from public fields, which a test changes between two calls to play another
// situation. Progress lines are collected instead of shown.
class FakeHost : public KyScriptHost {
public:
    bool hasCurrentTarget() const override { return hasTarget; }
    int64_t currentTargetResultsHandle() const override { return resultsHandle; }
    int64_t currentTargetJobHandle() const override { return jobHandle; }
    void currentTargetFullName(StrStore& out) const override { out = StrStore(u"C:\\site\\page.html"); }
    void currentTargetWithRedirect(StrStore& out) const override { out = StrStore(u"https://example.com/page"); }
    // Shares its field with currentTargetResultsHandle(), so a test that sets resultsHandle
    // changes both answers.
    int64_t lastResultsHandle() const override { return resultsHandle; }
    void progress_AddLine(int type, const StrStore& text, unsigned flags) override
    {
        // A line is kept as type, text and flags with blanks between them, for example "1 plain
        // 2048".
        lines.push_back(std::to_string(type) + " " + KyWide::toUtf8(text.c_str()) + " " + std::to_string(flags));
    }
    // With the default of 3, lines of type 3 are shown; a test sets 2 to hide them.
    bool displayProgressLineVerbosity(int type) const override { return type <= shownType; }

    bool hasTarget = false;
    // Differs from jobHandle, so a recorded engine call shows which of the two handles was passed.
    int64_t resultsHandle = 70;
    int64_t jobHandle = 71;
    int shownType = 3;
    std::vector<std::string> lines;
};

class InterpreterHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        // The spy's control functions are looked up by name in the loaded module, so the engine
        // has to be loaded before this step.
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        // The tests compare the number and the list of calls exactly, so the record must start
        // empty.
        spy.reset();
        interpreter.setHost(&host);
    }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes
    // on.
    void load(const std::string& source) { ASSERT_FALSE(loadScript(interpreter, dir, source).hasError()); }

    enginetest::ConfigFolder configFolder;
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
    // Declared before the interpreter, which holds its address from SetUp on, so the host is
    // destroyed later.
    FakeHost host;
    InterpreterW interpreter;
    TempDir dir;
};

TEST_F(InterpreterHost, PermissionsAreTheEnginesAnswerForTheConfiguration)
{
    // The word set here must not survive: initialising with -1 resets it to 0 without asking the
    // engine.
    interpreter.setPermissions(7);
    interpreter.initializeFromConfig(-1);
    EXPECT_EQ(interpreter.getPermissions(), 0u);
    EXPECT_EQ(spy.callCount(), 0);
    spy.scriptInteger("QXEGetFlag", QXEConfigWordScriptPermissions, 5, 1);
    interpreter.initializeFromConfig(12);
    EXPECT_EQ(interpreter.getPermissions(), 5u);
    // One entry in the list means that the engine was asked once, for configuration 12, and that
    // getPermissions() did not ask again.
    EXPECT_EQ(spy.calls(), std::vector<std::string>{spyCall("QXEGetFlag", 12, QXEConfigWordScriptPermissions, 0) + " -> 5"});
}

TEST_F(InterpreterHost, IntegerValuesComeFromTheTargetsResults)
{
    ErrorStore2 err;
    EXPECT_EQ(interpreter.getValueIntRP(err, 1), -1);   // no current target
    EXPECT_EQ(interpreter.getValueIntRP(err, 13), 0);
    EXPECT_EQ(interpreter.getValueIntRP(err, 5), 1);
    EXPECT_EQ(interpreter.getValueIntRP(err, 99), -1);
    // The four answers above were given without an engine call, as there is no target.
    EXPECT_EQ(spy.callCount(), 0);
    host.hasTarget = true;
    spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntErrors, 4, 1);
    spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntComments, 2, 1);
    EXPECT_EQ(interpreter.getValueIntRP(err, 1), 4);
    EXPECT_EQ(interpreter.getValueIntRP(err, 4), 2);
    // Both questions go to handle 70, the results, and not to 71, the job.
    EXPECT_EQ(spy.calls(), (std::vector<std::string>{spyCall("QXEGetIntegerEZ", 70, QXEResultIntErrors) + " -> 4",
                                        spyCall("QXEGetIntegerEZ", 70, QXEResultIntComments) + " -> 2"}));
    // The value depends on the day of the run, so only its range can be checked.
    const int month = interpreter.getValueIntRP(err, 101);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_FALSE(err.hasError());
}

TEST_F(InterpreterHost, TheTargetsAddressIsSerializedWithoutItsFragment)
{
    ErrorStore2 err;
    // Starts with a text so that the empty answer without a target shows that old content is not
    // returned.
    StrStore out(u"stale");
    EXPECT_EQ(KyWide::toUtf8(interpreter.getValueStringRP(err, out, 70).c_str()), "");
    host.hasTarget = true;
    // For code 70 the first address loses its capitals in scheme and host, the port 80, which is
    // the default of http, and "#f". Code 5 returns the same address untouched.
    const struct {
        const char16_t* name;
        int code;
        const char* expected;
    } cases[] = {
        {u"HTTP://EXAMPLE.com:80/a#f", 70, "http://example.com/a"},
        {u"HTTP://EXAMPLE.com:80/a#f", 5, "HTTP://EXAMPLE.com:80/a#f"},
        {u"C:\\site\\page.html", 70, "C:\\site\\page.html"},
        {u"https://exa mple.com/", 70, "https://exa mple.com/"},   // does not parse: unchanged
        {u"HTTP://EXAMPLE.com/", 6, ""},
    };
    // out is reused from case to case, so the last one, which expects an empty text, would show an
    // answer left by the case before.
    for (const auto& c : cases) {
        spy.scriptText("QXEGetStringW", QXEJobTextFile, c.name, 1);
        EXPECT_EQ(KyWide::toUtf8(interpreter.getValueStringRP(err, out, c.code).c_str()), c.expected)
            << KyWide::toUtf8(c.name);
    }
}

TEST_F(InterpreterHost, EngineVariablesBecomeValues)
{
    load("function f() { $text = getEngineVar('report_dup_page_title'); $none = getEngineVar('unknown'); }");
    ErrorStore2 err;
    call(interpreter, err, u"f");
    EXPECT_FALSE(err.hasError()) << KyWide::toUtf8(err.text ? err.text->c_str() : u"");
    EXPECT_EQ(global(interpreter, u"none"), "null");
    const std::vector<std::string> calls = spy.calls();
    ASSERT_EQ(calls.size(), 2u);
    // rfind with position 0 matches only at the start, so this compares the name, the handle and
    // the first text and leaves the other arguments open.
    EXPECT_EQ(calls[0].rfind("QMVGetEngineVar_BatchWizard(70, \"report_dup_page_title\"", 0), 0u) << calls[0];
}

TEST_F(InterpreterHost, EngineVariablesTakeTheTypeOfTheEnginesRecord)
{
    // A real validation behind the spy: its results hold a title (text) and a count (integer).
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(job, QXEJobTextAppendLines, u"<title>T</title><p>x");
    // From here on the host hands out the handle of real results instead of 70, and getEngineVar
    // reads from them.
    host.resultsHandle = QXERunJob(0, -1, job, 0);
    ASSERT_GE(host.resultsHandle, 0);
    load("function f() { $title = getEngineVar('documenttitletext'); $count = getEngineVar('report_dup_page_title');"
         " $none = getEngineVar('no_such_variable'); $empty = getEngineVar(''); $isInt = $count.isInt();"
         " $name = 'documenttitletext'; $fromVariable = getEngineVar($name); }");
    ErrorStore2 err;
    call(interpreter, err, u"f");
    ASSERT_FALSE(err.hasError());
    EXPECT_EQ(global(interpreter, u"title"), "\"T\"");
    EXPECT_EQ(global(interpreter, u"count"), "1");
    // The JSON form of $count is a bare 1; isInt() also shows that the script sees an integer.
    EXPECT_EQ(global(interpreter, u"isInt"), "1");
    EXPECT_EQ(global(interpreter, u"none"), "null");
    EXPECT_EQ(global(interpreter, u"empty"), "null");
    EXPECT_EQ(global(interpreter, u"fromVariable"), "\"T\"");
}

TEST_F(InterpreterHost, HostKeywordsReadTheTargetAndWriteProgressLines)
{
    // f uses the keywords correctly. g to j each hold one mistake, and k uses the value of
    // CurrentTarget in an expression.
    load("function f() { $name = CurrentTarget; $final = CurrentTargetWithRedirect; "
         "ProgressMessage('plain'); ProgressMessage('flagged', 65535, 2); $list[] = 1; addTarget($list); }"
         "function g() { ProgressMessage('no close' 'x'); }"
         "function h() { addTarget('text'); }"
         "function i() { $n = 1; addTarget($n); }"
         "function j() { $cur = CurrentTarget(); }"
         "function k() { $cur = CurrentTarget; $more = $cur + 'x'; }");
    ErrorStore2 err;
    call(interpreter, err, u"f");
    EXPECT_FALSE(err.hasError());
    EXPECT_EQ(global(interpreter, u"name"), "null");
    // Without further arguments a message has type 1 and flags 2048. The second message asks for
    // type 2 and flags 65535, but only the bits of 7234 (0x1C42) get through.
    EXPECT_EQ(host.lines, (std::vector<std::string>{"1 plain 2048", "2 flagged 7234"}));
    host.hasTarget = true;
    call(interpreter, err, u"f");
    EXPECT_EQ(global(interpreter, u"name"), "\"C:\\\\site\\\\page.html\"");
    EXPECT_EQ(global(interpreter, u"final"), "\"https:\\/\\/example.com\\/page\"");
    // The second run of f has added its two lines again. They are removed so that the check below
    // can show that the malformed ProgressMessage in g writes none.
    host.lines.clear();
    const struct {
        const char16_t* function;
        int number;
    } errors[] = {{u"g", KyErr::ScriptRightParExpected}, {u"h", KyErr::ScriptAddTargetNeedsVariable},
                  {u"i", KyErr::ScriptAddTargetNeedsArray}, {u"j", KyErr::ScriptNotAFunction}};
    for (const auto& e : errors) {
        call(interpreter, err, e.function);
        EXPECT_EQ(err.number, e.number) << KyWide::toUtf8(e.function);
    }
    EXPECT_TRUE(host.lines.empty());
    host.hasTarget = false;
    // Without a target CurrentTarget gives null. Storing it is no error, as f showed, but using
    // $cur in a sum counts as an undefined variable.
    call(interpreter, err, u"k");
    EXPECT_EQ(err.number, KyErr::ScriptUndefinedVariable);
}

TEST_F(InterpreterHost, HostCallsAnswerByProgramAndName)
{
    InterpreterW empty;
    ErrorStore2 err;
    // Without a program the call must return before it touches the error record, so this error has
    // to be there afterwards.
    err.setError(5, u"kept");
    VarStore result;
    EXPECT_EQ(empty.processUserFunctionRP(result, err, StrStore(u"f"), -1, InterpreterW::CallUndefinedIsNoError),
              InterpreterW::CallNoProgram);
    EXPECT_EQ(err.number, 5);

    load("function count() { $calls++; return $calls; } function stop() { return 1; $after = 1; }");
    EXPECT_EQ(interpreter.processUserFunctionRP(result, err, StrStore(u"nothing"), -1, InterpreterW::CallUndefinedIsNoError),
              InterpreterW::CallUndefined);
    EXPECT_FALSE(err.hasError());   // cleared without CallKeepError
    // Without CallUndefinedIsNoError the same missing name counts as a call that ran, and the
    // failure is found only in the error record. A host must look at both.
    EXPECT_EQ(interpreter.processUserFunctionRP(result, err, StrStore(u"nothing"), -1, 0), InterpreterW::CallRan);
    EXPECT_EQ(err.number, KyErr::ScriptUndefinedFunction);
    EXPECT_NE(KyWide::toUtf8(err.text->c_str()).find("call to undefined function 'nothing()'"), std::string::npos);

    // $calls does not exist before the first call and still counts from 1. It rises to 3 because
    // globals outlive a call.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(call(interpreter, err, u"count", &result), InterpreterW::CallRan);
        EXPECT_EQ(json(&result), std::to_string(i));
    }
    call(interpreter, err, u"stop");
    // The statement after return is not reached, so its variable is never created.
    EXPECT_EQ(global(interpreter, u"after"), "(absent)");

    // A logged call writes its verbose line only when the job shows verbose lines.
    interpreter.processUserFunctionRP(result, err, StrStore(u"count"), -1, 0x13);
    // Type 3 is now above the shown level, so neither of the next two calls may add a line.
    host.shownType = 2;
    interpreter.processUserFunctionRP(result, err, StrStore(u"count"), -1, 0x13);
    interpreter.processUserFunctionRP(result, err, StrStore(u"nothing"), -1, 0x13);
    // The 1 at the end is the flags of the line as FakeHost records them, not the result of
    // count(), which is 4 in that call.
    EXPECT_EQ(host.lines, std::vector<std::string>{"3 Executing user function count()... 1"});
}

TEST_F(InterpreterHost, AnExceptionLeavesTheProgramReadyForTheNextCall)
{
    // The expression 1 ! 2 makes the interpreter throw, where other script mistakes in these tests
    // end in the error record.
    load("function bad() { $x = 1 ! 2; } function good() { $y = 2; }");
    ErrorStore2 err;
    VarStore result;
    EXPECT_THROW(interpreter.processUserFunctionRP(result, err, StrStore(u"bad"), -1, 3), Exception);
    call(interpreter, err, u"good");
    EXPECT_FALSE(err.hasError());
    EXPECT_EQ(global(interpreter, u"y"), "2");
    // The cursor and returnSeen belong to the program, which all calls share, so what a broken
    // call left in them would reach the next one.
    EXPECT_EQ(interpreter.program->cursor, 0u);
    EXPECT_FALSE(interpreter.program->returnSeen);
}

}  // namespace
