// The spy variant: records calls, answers scripted values and passes everything else on.
#include "EngineTestSupport.h"
#include "qxespy.h"

using namespace enginetest;

namespace {

// Each test gets its own engine, loaded from the spy's folder, and a control bound to it. A test
// scripts answers through the control, calls the engine's functions as a program would, then
// compares the answers and the recorded lines.
class Spy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        // The control's functions are looked up in the module that was just loaded, so the engine
        // must be checked first. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        // Starts the record empty, so that index 0 is the first call of the test body.
        spy.reset();
    }
    // Declared before the control, hence built first and destroyed last.
    BoundEngine engine{engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
};

}  // namespace

TEST_F(Spy, RecordsEveryCallWithItsArgumentsAndResult)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate);
    QXESetStringW(job, QXEJobTextAppendLines, u"<p>caf\u00e9");
    // A null text is recorded as a bare null, without the quotes that a real text gets.
    QXESetStringW(job, QXEJobTextFile, nullptr);
    const int64_t results = QXERunJob(7, -1, job, 0);
    QXEGetString6W(QXETypeNames, QXETypeWarning);
    // No such handle exists: a failing call is recorded too, with its failure code as the result.
    QXEFreeHandle(99999, QXEFreeOne);
    // The engine picks the handle numbers at run time, so the expected lines are built from what
    // it returned.
    const std::string j = std::to_string(job), r = std::to_string(results);
    EXPECT_EQ(spy.calls(), (std::vector<std::string>{
                               spyCall("QXEGetNewHandle", QXEKindJob) + " -> " + j,
                               spyCall("QXESetInteger", job, QXEJobIntType, QXEJobTypeValidate) + " -> 0",
                               spyCall("QXESetStringW", job, QXEJobTextAppendLines, "\"<p>caf\xC3\xA9\"") + " -> 0",
                               spyCall("QXESetStringW", job, QXEJobTextFile, "null") + " -> 0",
                               "QXERunJob(7, -1, " + j + ", 0) -> " + r,
                               spyCall("QXEGetString6W", QXETypeNames, QXETypeWarning) + " -> \"Warning\"",
                               spyCall("QXEFreeHandle", 99999, QXEFreeOne) + " -> " + spyArg(QXEFailBadHandle),
                           }));
}

TEST_F(Spy, ScriptedAnswersByNameAndId)
{
    // The last argument says how many calls the script answers: 1 for the next matching call only,
    // -1 for every one.
    spy.scriptInteger("QXEGetNewHandle", QXEKindJob, -5, 1);
    spy.scriptInteger("QXERunJob", QXE_SPY_ANY_ID, QXEFailReported, -1);
    spy.scriptText("QXEGetStringW", QXEJobTextLastError, u"The engine failed.", 1);
    // A scripted null reaches the caller as a null pointer, not as an empty text.
    spy.scriptText("QXEGetString6W", QXE_SPY_ANY_ID, nullptr, 1);
    EXPECT_EQ(QXEGetNewHandle(QXEKindJob), -5);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    EXPECT_GE(job, 0) << "the script was used up";
    EXPECT_EQ(QXERunJob(0, -1, job, 0), QXEFailReported);
    EXPECT_EQ(QXERunJob(0, -1, job, 0), QXEFailReported) << "scripted for every call";
    EXPECT_EQ(u16(QXEGetStringW(job, QXEJobTextLastError)), u"The engine failed.");
    EXPECT_EQ(u16(QXEGetStringW(job, QXEJobTextLastError)), u"") << "then the real engine answers";
    EXPECT_EQ(QXEGetString6W(QXETypeNames, 1), nullptr);
    EXPECT_EQ(u16(QXEGetString6W(QXETypeNames, 1)), u"Error");
    // A scripted answer is recorded like a real one.
    EXPECT_EQ(spy.calls().front(), spyCall("QXEGetNewHandle", QXEKindJob) + " -> -5");
}

TEST_F(Spy, ScriptedCookiesAreRealObjects)
{
    spy.scriptText("QXEGetCookies", QXE_SPY_ANY_ID, u"a=1; b=2", 1);
    void* object = QXEGetCookies(u"https://example.org/");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(u16(static_cast<QXECookieObject*>(object)->text), u"a=1; b=2");
    // The caller owns the object even when its text was scripted, and frees it as usual.
    EXPECT_EQ(QXEFreeObject(object), 0);
    const auto calls = spy.calls();
    // Pointers differ from run to run, so the record holds a fixed word in their place.
    EXPECT_EQ(calls[0], "QXEGetCookies(\"https://example.org/\") -> object");
    EXPECT_EQ(calls[1], "QXEFreeObject(ptr) -> 0");
}

TEST_F(Spy, ResetForgetsCallsScriptsAndHandles)
{
    spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntErrors, 42, -1);
    // Left unfreed so that the reset has a handle to drop.
    QXEGetNewHandle(QXEKindEditorConfiguration);
    spy.reset();
    EXPECT_EQ(spy.callCount(), 0);
    EXPECT_EQ(QXEGetNumberOfHandles(), 0);
    // The script had no limit, so 42 would still come back here if the reset had kept it.
    EXPECT_LT(QXEGetIntegerEZ(1, QXEResultIntErrors), 0);
}

TEST_F(Spy, AnExceptionInsideACallBecomesItsFailureResult)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    ASSERT_GE(job, 0);
    // One entry point for each kind of result: 32-bit and 64-bit integers, a text, an object.
    spy.scriptThrow("QXESetInteger", QXEJobIntType, 1);
    spy.scriptThrow("QXERunJob", QXE_SPY_ANY_ID, 1);
    spy.scriptThrow("QXEGetStringW", QXEJobTextLastError, 1);
    spy.scriptThrow("QXEGetCookies", QXE_SPY_ANY_ID, 1);
    // The job is valid: the bad-handle code comes from the exception alone. Integer calls fail
    // with this code, text and object calls with null.
    EXPECT_EQ(QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate), QXEFailBadHandle);
    EXPECT_EQ(QXERunJob(0, -1, job, 0), QXEFailBadHandle);
    EXPECT_EQ(QXEGetStringW(job, QXEJobTextLastError), nullptr);
    EXPECT_EQ(QXEGetCookies(u"https://example.org/"), nullptr);
    const std::vector<std::string> calls = spy.calls();
    // One call made the job and four threw. The size is asserted first because the indexes below
    // rely on it.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1], spyCall("QXESetInteger", job, QXEJobIntType, QXEJobTypeValidate) + " -> threw");
    EXPECT_EQ(calls[4], "QXEGetCookies(\"https://example.org/\") -> threw");

    // The scripts are used up and the engine goes on working.
    EXPECT_EQ(QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate), 0);
    EXPECT_EQ(QXESetStringW(job, QXEJobTextAppendLines, u"<p>x"), 0);
    EXPECT_GE(QXERunJob(0, -1, job, 0), 0);
    // Empty rather than null: this is the engine's own answer again.
    EXPECT_EQ(u16(QXEGetStringW(job, QXEJobTextLastError)), u"");
}
