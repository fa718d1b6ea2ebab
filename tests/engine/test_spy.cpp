// The spy variant: records calls, answers scripted values and passes everything else on.
#include "EngineTestSupport.h"
#include "qxespy.h"

using namespace enginetest;

namespace {

// The spy's control functions are looked up in the same loaded module that engine binds, so the
// scripts and recorded calls belong to the very engine that the tests call.
class Spy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        // Each test starts with no recorded calls, which the exact list comparison needs.
        spy.reset();
    }
    BoundEngine engine{engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
};

}  // namespace

TEST_F(Spy, RecordsEveryCallWithItsArgumentsAndResult)
{
    const int64_t job = QXEGetNewHandle(2);
    QXESetInteger(job, 5001, 6);
    QXESetStringW(job, 8002, u"<p>caf\u00e9");
    QXESetStringW(job, 8000, nullptr);
    const int64_t results = QXERunJob(7, -1, job, 0);
    QXEGetString6W(27000, 2);
    QXEFreeHandle(99999, 0);
    const std::string j = std::to_string(job), r = std::to_string(results);
    // The whole list is compared, so an extra, absent or misplaced call fails too. Texts are
    // logged in quotes as UTF-8 (U+00E9 becomes C3 A9), a null pointer as a bare null.
    EXPECT_EQ(spy.calls(), (std::vector<std::string>{
                               "QXEGetNewHandle(2) -> " + j,
                               "QXESetInteger(" + j + ", 5001, 6) -> 0",
                               "QXESetStringW(" + j + ", 8002, \"<p>caf\xC3\xA9\") -> 0",
                               "QXESetStringW(" + j + ", 8000, null) -> 0",
                               "QXERunJob(7, -1, " + j + ", 0) -> " + r,
                               "QXEGetString6W(27000, 2) -> \"Warning\"",
                               "QXEFreeHandle(99999, 0) -> -1",
                           }));
}

TEST_F(Spy, ScriptedAnswersByNameAndId)
{
    // The last argument is how many calls the answer serves: 1 answers one call and then lets the
    // engine answer, -1 never runs out.
    spy.scriptInteger("QXEGetNewHandle", 2, -5, 1);
    spy.scriptInteger("QXERunJob", QXE_SPY_ANY_ID, -20, -1);
    spy.scriptText("QXEGetStringW", 8007, u"The engine failed.", 1);
    // A scripted null comes back as a null pointer, not as an empty text.
    spy.scriptText("QXEGetString6W", QXE_SPY_ANY_ID, nullptr, 1);
    EXPECT_EQ(QXEGetNewHandle(2), -5);
    const int64_t job = QXEGetNewHandle(2);
    EXPECT_GE(job, 0) << "the script was used up";
    EXPECT_EQ(QXERunJob(0, -1, job, 0), -20);
    EXPECT_EQ(QXERunJob(0, -1, job, 0), -20) << "scripted for every call";
    EXPECT_EQ(u16(QXEGetStringW(job, 8007)), u"The engine failed.");
    EXPECT_EQ(u16(QXEGetStringW(job, 8007)), u"") << "then the real engine answers";
    EXPECT_EQ(QXEGetString6W(27000, 1), nullptr);
    EXPECT_EQ(u16(QXEGetString6W(27000, 1)), u"Error");
    EXPECT_EQ(spy.calls().front(), "QXEGetNewHandle(2) -> -5");
}

TEST_F(Spy, ScriptedCookiesAreRealObjects)
{
    spy.scriptText("QXEGetCookies", QXE_SPY_ANY_ID, u"a=1; b=2", 1);
    void* object = QXEGetCookies(u"https://example.org/");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(u16(static_cast<QXECookieObject*>(object)->text), u"a=1; b=2");
    // The real free function takes the scripted object and returns 0, so callers need no special
    // path for it.
    EXPECT_EQ(QXEFreeObject(object), 0);
    const auto calls = spy.calls();
    EXPECT_EQ(calls[0], "QXEGetCookies(\"https://example.org/\") -> object");
    EXPECT_EQ(calls[1], "QXEFreeObject(ptr) -> 0");
}

TEST_F(Spy, ResetForgetsCallsScriptsAndHandles)
{
    spy.scriptInteger("QXEGetIntegerEZ", 6000, 42, -1);
    QXEGetNewHandle(1);
    spy.reset();
    // Checked first, because the engine calls below are recorded themselves.
    EXPECT_EQ(spy.callCount(), 0);
    EXPECT_EQ(QXEGetNumberOfHandles(), 0);
    // With the script still in place this would give 42.
    EXPECT_LT(QXEGetIntegerEZ(1, 6000), 0);
}
