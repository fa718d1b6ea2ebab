// Engine call wrappers and failure reports, checked against the spy engine: which engine calls
// each wrapper makes, what it returns and which message it shows.
#include "../engine/EngineTestSupport.h"
#include "KyMainWindowRoles.h"
#include "KyMessageBox.h"
#include "KyTaskDialogMBW.h"
#include "QXEWrappers.h"
#include "qxespy.h"

#include <thread>

using namespace enginetest;

namespace {

// Joins the loaded spy engine, the control that reads its call record and a recorder for message
// boxes, so a test can compare calls, results and messages. The members are built in declared
// order, so the engine is loaded before SetUp binds the spy to its module.
class Wrappers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and skips the test body, so the symbol lookup below
        // never runs on an engine that failed to load.
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        spy.reset();
    }
    void TearDown() override
    {
        // Both hooks outlive a single test and may hold lambdas that capture its locals, such as
        // the guarded list, so they are cleared before the next test can call them.
        QXESetEditorConfigurationSource(nullptr);
        QXESetStyleGuard(nullptr);
    }
    // A job made outside the record of calls (the spy's reset would free it).
    int64_t newJob()
    {
        // Calls the engine directly instead of getNewHandle(), then moves the mark, so creating
        // the job appears neither in calls() nor as a message.
        const int64_t job = QXEGetNewHandle(QXEKindJob);
        EXPECT_GT(job, 0);
        mark();
        return job;
    }
    // Hides the calls made so far from calls() without a spy reset, which would free the handles
    // the test still needs.
    void mark() { marked = spy.callCount(); }
    std::vector<std::string> calls() const
    {
        // The record is held in one local vector so that both iterators below belong to the same
        // object.
        std::vector<std::string> all = spy.calls();
        return std::vector<std::string>(all.begin() + marked, all.end());
    }

    // Index of the first call that calls() returns. It must not exceed the length of the record,
    // so a spy reset after mark() would also have to set it back to 0.
    int64_t marked = 0;

    ConfigFolder configFolder;
    BoundEngine engine{engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
    KyMessageBoxRecorder boxes;
};

// The anchor tag stays in the expected text because the tests compare the raw footer, not its
// displayed runs.
const std::u16string Footer = std::u16string(u"Please <a href=\"https://www.brightfold.example/contactus.php?s=Bug/Need+"
                                             u"Assistance\">contact Brightfold LLC</a> if you believe that you've found "
                                             u"a bug or need assistance.");

// Main window that records the messages it is given and shows nothing. The active member decides
// whether displayStandardMessage() uses it or falls back to a task dialog owned by form.
class FakeMainWindow : public KyMainWindowStatus {
public:
    bool isActiveForm() const override { return active; }
    QWidget* activeForm() const override { return form; }
    uintptr_t applicationWindow() const override { return 0; }
    int currentDPI() const override { return 96; }
    int fontPointSize() const override { return 9; }
    void setStatusBarText(const char16_t*, unsigned int) override {}
    void updateStatusBarText() override {}
    int displayMessage(const char16_t* text, const char16_t* caption, unsigned int flags,
                       const char16_t* mainInstruction, KyTDInfo* info) override
    {
        // Copies the texts into strings of its own, since the caller's pointers need not stay
        // valid after the call. A missing info or footer is recorded as an empty string.
        shown.push_back({u16(text), u16(caption), flags, u16(mainInstruction),
                         info && info->footerText ? u16(info->footerText->c_str()) : u""});
        return 0;
    }
    struct Shown {
        std::u16string text, caption;
        unsigned int flags;
        std::u16string instruction, footer;
    };
    bool active = true;
    // An arbitrary non-null address that is only compared as the owner of a box. It must never be
    // dereferenced.
    QWidget* form = reinterpret_cast<QWidget*>(0x5000);
    std::vector<Shown> shown;
};

}  // namespace

TEST_F(Wrappers, NegativeHandlesCallNothing)
{
    EXPECT_EQ(freeHandle(-1, QXEFreeOne), 0);
    int64_t handle = -5;
    EXPECT_EQ(freeAndResetHandle(handle, QXEFreeOne), 0);
    // The handle started as -5, so the wrapper does not just leave negative values alone: it sets
    // them to -1.
    EXPECT_EQ(handle, -1);
    setQXEJobStuff_SourceCodePage(-1, 65001);
    EXPECT_TRUE(boxes.boxes.empty()) << "these say nothing";

    struct Case {
        std::function<int64_t()> call;
        const char16_t* caption;
    };
    // These wrappers do report a negative handle, each under its own caption, before reaching the
    // engine. The -2 row shows that the check is not limited to the value -1.
    const Case cases[] = {
        {[] { return getFlag(-1, QXEJobWordOptions, QXEJobOptDefaultRun); }, u"Quillmark: QXEGetFlag() Failed"},
        {[] { return setInteger(-1, QXEJobIntType, QXEJobTypeValidate); }, u"Quillmark: QXESetInteger() Failed"},
        {[] { return setString(-2, QXEJobTextFile, u"x"); }, u"Quillmark: QXESetStringW() Failed"},
        {[] { return setFlag(-1, QXEJobWordOptions, QXEJobOptDefaultRun, 1); }, u"Quillmark: QXESetFlag() Failed"},
        {[] { return runJob(0, -1, -1, 0); }, u"Quillmark: QXERunJob() Failed"},
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        EXPECT_EQ(c.call(), -1);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, c.caption);
    }
    // The whole record is compared, so this covers the silent calls at the top as well as the
    // table.
    EXPECT_EQ(spy.calls(), std::vector<std::string>{});
}

TEST_F(Wrappers, FreeAndResetHandleAlwaysForgetsTheHandle)
{
    int64_t handle = 7;   // not a handle of the engine: freeing it fails
    // The engine is asked and answers QXEFailBadHandle. The wrapper reports that, returns -1 and
    // still overwrites the handle, so a failed free is not tried again.
    EXPECT_EQ(freeAndResetHandle(handle, QXEFreeOne), -1);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(spy.calls(),
              std::vector<std::string>{spyCall("QXEFreeHandle", 7, QXEFreeOne) + " -> " + spyArg(QXEFailBadHandle)});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: QXEFreeHandle() Failed");
    EXPECT_EQ(boxes.boxes[0].text, u"QXEFreeHandle() failed.");

    // Called again on the forgotten handle, nothing is freed twice.
    EXPECT_EQ(freeAndResetHandle(handle, QXEFreeOne), 0);
    EXPECT_EQ(spy.callCount(), 1);

    int64_t job = newJob();
    // freeAndResetHandle() overwrites job through its reference, so the number is kept for the
    // expected call below.
    const int64_t held = job;
    EXPECT_EQ(freeAndResetHandle(job, QXEFreeOne), 0);
    EXPECT_EQ(job, -1);
    EXPECT_EQ(calls(), std::vector<std::string>{spyCall("QXEFreeHandle", held, QXEFreeOne) + " -> 0"});
    // Still the one box from the failed free: a successful free adds none.
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(Wrappers, GetNewHandleReportsFailureAsMinusOne)
{
    // The final 1 limits the script to a single call. The first request gets -5, which the wrapper
    // turns into -1, and the second reaches the engine and gets a real handle.
    spy.scriptInteger("QXEGetNewHandle", QXEKindJob, -5, 1);
    EXPECT_EQ(getNewHandle(NewHandleJob), -1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: QXEGetNewHandle() Failed");
    EXPECT_EQ(boxes.boxes[0].text, u"QXEGetNewHandle() or GetNewHandle() failed.");
    const int64_t job = getNewHandle(NewHandleJob);
    EXPECT_GT(job, 0);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(spy.calls(), (std::vector<std::string>{spyCall("QXEGetNewHandle", QXEKindJob) + " -> -5",
                                                     spyCall("QXEGetNewHandle", QXEKindJob) + " -> " +
                                                         std::to_string(job)}));
}

// Scripts one engine result per case and checks that runJob() returns it unchanged, whether or not
// a message appears.
TEST_F(Wrappers, RunJobReportsFailuresExceptStopAndCancel)
{
    const int64_t job = newJob();
    struct Case {
        int64_t result;
        const char16_t* lastError;   // null: none scripted (empty)
        std::u16string text;         // empty: no message
    };
    // Reported and stopped runs stay silent. A plain run failure shows the fixed sentence, and the
    // engine's last-error text follows after a blank line only if there is one.
    const Case cases[] = {
        {QXEFailReported, nullptr, u""},
        {QXEFailStopped, nullptr, u""},
        {QXEFailRun, nullptr, u"QXERunJob() failed."},
        {QXEFailRun, u"Cannot open \"/x/<a href=\"https://evil.example/\">y</a>\".",
         u"QXERunJob() failed.\n\nCannot open \"/x/<a href=\"https://evil.example/\">y</a>\"."},
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        spy.scriptInteger("QXERunJob", QXE_SPY_ANY_ID, c.result, 1);
        if (c.lastError) spy.scriptText("QXEGetStringW", QXEJobTextLastError, c.lastError, 1);
        EXPECT_EQ(runJob(0, -1, job, 0), c.result);
        if (c.text.empty()) {
            EXPECT_TRUE(boxes.boxes.empty()) << c.result;
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const KyMessageBoxContent& box = boxes.boxes[0];
        EXPECT_EQ(box.caption, u"Quillmark: QXERunJob() Failed");
        // The engine's text is shown as it is: its anchor is no link.
        std::u16string shown;
        // Joining the runs gives back the full text only if no part of the tag was taken as
        // markup, so both the missing links and the joined string are checked.
        for (const KyMessageBoxTextRun& run : KyMessageBoxTextRuns(box.text, box.linksActive)) {
            EXPECT_TRUE(run.link.empty());
            shown += run.text;
        }
        EXPECT_EQ(shown, c.text);
    }

    // A real run: a results handle and no message.
    boxes.boxes.clear();
    ASSERT_EQ(QXESetStringW(job, QXEJobTextAppendLines, u"<p>x"), 0);
    // The scripted results covered one call each, so this run is answered by the engine itself.
    EXPECT_GT(runJob(0, -1, job, 0), 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Wrappers, TidyJobsRunInsideTheStyleGuard)
{
    const int64_t job = newJob();
    ASSERT_EQ(QXESetStringW(job, QXEJobTextAppendLines, u"<p>x"), 0);
    mark();
    // No guard: the job's type is not even asked.
    runJob(0, -1, job, 0);
    ASSERT_EQ(calls().size(), 1u);
    // rfind with position 0 can only match at the start, so this is a prefix test that leaves the
    // arguments and the result open.
    EXPECT_EQ(calls()[0].rfind("QXERunJob(", 0), 0u);

    std::vector<int> guarded;
    // The guard receives the style and the pending run. It has to invoke call and return its
    // result, otherwise the job would not run and runJob() would have nothing to pass on.
    QXESetStyleGuard([&guarded](int style, const std::function<int64_t()>& call) {
        guarded.push_back(style);
        return call();
    });
    for (int type : {QXEJobTypeValidate, QXEJobTypeTidyAsk}) {
        QXESetInteger(job, QXEJobIntType, type);
        mark();
        runJob(0, -1, job, 0);
        // With a guard set, the job type is read before each run, which gives two calls for both
        // types, guarded or not.
        ASSERT_EQ(calls().size(), 2u);
        EXPECT_EQ(calls()[0], spyCall("QXEGetIntegerEZ", job, QXEJobIntType) + " -> " + std::to_string(type));
        EXPECT_EQ(calls()[1].rfind("QXERunJob(", 0), 0u);
    }
    // The braces make a list with one element, 0. Two jobs ran, so exactly one of them went
    // through the guard, with style 0.
    EXPECT_EQ(guarded, std::vector<int>{0}) << "only the HTML Tidy job with its dialog";
}

TEST_F(Wrappers, SettersPassTheirArgumentsAndReportFailures)
{
    const int64_t job = newJob();
    // A negative code page other than -1 is passed on as -1, as the first expected call shows,
    // while 1252 goes through unchanged.
    EXPECT_EQ(setQXEJobStuff_SourceCodePage(job, -5), 0);
    EXPECT_EQ(setQXEJobStuff_SourceCodePage(job, 1252), 0);
    EXPECT_EQ(setInteger(job, QXEJobIntType, QXEJobTypeValidate), 0);
    EXPECT_EQ(setString(job, QXEJobTextFile, u"caf\u00e9"), 0);
    EXPECT_EQ(setFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1), 0);
    EXPECT_EQ(getFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile), 1);
    // The spy logs text as quoted UTF-8, so the character U+00E9 appears as the bytes C3 A9.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                               spyCall("QXESetInteger", job, QXEJobIntCodePage, -1) + " -> 0",
                               spyCall("QXESetInteger", job, QXEJobIntCodePage, 1252) + " -> 0",
                               spyCall("QXESetInteger", job, QXEJobIntType, QXEJobTypeValidate) + " -> 0",
                               spyCall("QXESetStringW", job, QXEJobTextFile, "\"caf\xC3\xA9\"") + " -> 0",
                               spyCall("QXESetFlag", job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1) + " -> 0",
                               spyCall("QXEGetFlag", job, QXEJobWordOptions, QXEJobOptSourceIsFile) + " -> 1",
                           }));
    EXPECT_TRUE(boxes.boxes.empty());

    // Failures of the engine (an id of another group is refused) give the entry point's message.
    spy.scriptInteger("QXESetString3W", QXE_SPY_ANY_ID, QXEFailBadId, 1);
    // The code page setter below uses up this single scripted failure, so the setInteger() call
    // after it is refused by the engine itself because of its id.
    spy.scriptInteger("QXESetInteger", QXE_SPY_ANY_ID, QXEFailBadId, 1);
    EXPECT_EQ(setQXEJobStuff_SourceCodePage(job, 65001), QXEFailBadId) << "no message for the code page";
    EXPECT_LT(setInteger(job, QXEGroupConfigWords, 1), 0);
    EXPECT_LT(setString(job, QXEGroupConfigWords, u"x"), 0);
    EXPECT_LT(setFlag(job, QXEJobIntSource, 1, 1), 0);
    EXPECT_LT(getFlag(job, QXEJobIntSource, 1), 0);
    EXPECT_EQ(SetString3(QXEGlobalTextEditorVersion, u"x"), QXEFailBadId);
    std::vector<std::u16string> captions;
    for (const KyMessageBoxContent& box : boxes.boxes) captions.push_back(box.caption);
    // Six calls failed but only five captions are expected, in call order: the code page setter
    // returns the engine's code without a message.
    EXPECT_EQ(captions, (std::vector<std::u16string>{
                            u"Quillmark: QXESetInteger() Failed", u"Quillmark: QXESetStringW() Failed",
                            u"Quillmark: QXESetFlag() Failed", u"Quillmark: QXEGetFlag() Failed",
                            u"Quillmark: QXESetString3() Failed"}));
}

TEST_F(Wrappers, StandardMessageShowsTheHighestBitOnly)
{
    // Each row mixes bits to show which one wins. 0x14 is 0x10 plus 0x4 and gives the message of
    // 0x10; 0x3FF gives that of 0x200. 0xC00 has only bits above 0x200 and, like 0, shows nothing.
    const std::pair<unsigned int, const char16_t*> cases[] = {
        {0x14, u"QXERunJob() failed."},
        {0x2, u"The Configuration Editor could not be opened."},
        {0x6, u"QXEGetNewHandle() or GetNewHandle() failed."},
        {0x8, u"QXESetInteger() failed."},
        {0x30, u"QXEFreeHandle() failed."},
        {0x40, u"QXESetStringW() failed."},
        {0xC0, u"QXEGetFlag() failed."},
        {0x100, u"QXESetFlag() failed."},
        {0x3FF, u"QXESetString3() failed."},
        {0xC00, nullptr},
        {0, nullptr},
    };
    for (const auto& [bits, text] : cases) {
        boxes.boxes.clear();
        // The result is 0 whether or not a message was shown, so callers cannot tell the two apart
        // by it.
        EXPECT_EQ(displayStandardMessage(bits, -1), 0);
        if (!text) {
            EXPECT_TRUE(boxes.boxes.empty()) << bits;
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u) << bits;
        const KyMessageBoxContent& box = boxes.boxes[0];
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.mainInstruction, u"Function failure.");
        EXPECT_EQ(box.flags, MB_SETFOREGROUND | MB_ICONERROR);
        EXPECT_EQ(box.footer, Footer);
        EXPECT_EQ(box.footerIcon, KyMessageBoxIcon::Information);
        EXPECT_TRUE(box.linksActive);
    }
    // The last row is 0 and left the list empty, so the next message lands at index 0.
    EXPECT_EQ(boxes.boxes.size(), 0u);
    displayStandardMessage(QXEMsgGetNewHandle | QXEMsgRunJob);
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: QXERunJob() Failed");
    EXPECT_EQ(spy.calls(), std::vector<std::string>{}) << "no job, no last-error text asked";
}

TEST_F(Wrappers, ConfigurationFileMessageNamesTheFile)
{
    displayStandardMessage(QXEMsgConfigurationFile);
    // Starts with the closing quote of the file name, so both expected texts are built by putting
    // a name, or nothing, in front of it.
    const std::u16string rest = u"\". The configuration could not be loaded.\n\nIf Quillmark was trying to load the "
                                u"default configuration file (for example, at startup) then it may have tried to load "
                                u"an incorrect or missing configuration file.\n\nMake sure that the configuration file "
                                u"(with a full path) is specified in the 'Config File' page of the Validator Engine "
                                u"Options.";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: Error Opening Configuration File");
    EXPECT_EQ(boxes.boxes[0].text, u"There was an error opening the configuration file \"" + rest);

    const int64_t configuration = QXEGetNewHandle(QXEKindEditorConfiguration);
    ASSERT_EQ(QXESetStringW(configuration, QXEConfigTextFile, u"/home/u/My Config.qxecfg"), 0);
    // Until now no source was set and the name was empty. The message now takes the file name from
    // the configuration whose handle this lambda returns.
    QXESetEditorConfigurationSource([configuration] { return configuration; });
    displayStandardMessage(QXEMsgConfigurationFile);
    EXPECT_EQ(boxes.boxes[1].text,
              u"There was an error opening the configuration file \"/home/u/My Config.qxecfg" + rest);
}

TEST_F(Wrappers, StandardMessageGoesThroughTheActiveMainWindow)
{
    FakeMainWindow window;
    KySetMainWindowRoles(KyMainWindowRoles::of(&window));
    displayStandardMessage(QXEMsgSetInteger);
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, u"QXESetInteger() failed.");
    EXPECT_EQ(window.shown[0].caption, u"Quillmark: QXESetInteger() Failed");
    EXPECT_EQ(window.shown[0].flags, 1u);
    EXPECT_EQ(window.shown[0].footer, Footer);
    EXPECT_TRUE(boxes.boxes.empty());

    // Not the active window: a task dialog owned by the active form.
    window.active = false;
    // The window is still registered, but because it is not active the message goes to a box and
    // window.shown does not grow.
    displayStandardMessage(QXEMsgSetInteger);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].owner, static_cast<void*>(window.form));

    // Another thread never touches the main window.
    window.active = true;
    // Joining before the checks makes sure that the message has been recorded and that no other
    // thread is using the recorder.
    std::thread([] { displayStandardMessage(QXEMsgFreeHandle); }).join();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].owner, nullptr);
    EXPECT_EQ(window.shown.size(), 1u);
    // The roles refer to the local window, so they are emptied before it goes out of scope.
    KySetMainWindowRoles({});
}

TEST_F(Wrappers, QXEErrorShowsTheFixedTextAndReturnsTheCode)
{
    struct Case {
        int code;
        std::function<int()> call;
        std::u16string text;
    };
    // The type of the third argument picks the overload: a text is shown as given, a number
    // selects a fixed text. The number 2 has none, so the message names QXEError() itself, yet -4
    // is still returned. Null name and text become empty.
    const Case cases[] = {
        {-7, [] { return QXEError(-7, u"getValue", u"bad index"); },
         u"Quillmark error in function or function call for getValue(): bad index"},
        {-3, [] { return QXEError(-3, u"loadArray", 1); },
         u"Quillmark error in function or function call for loadArray(): nullptr passed for needed parameter"},
        {-4, [] { return QXEError(-4, u"loadArray", 2); },
         u"Quillmark error in function or function call for QXEError(): internal error in QXEError(); an error "
         u"generated another error"},
        {0, [] { return QXEError(0, nullptr, static_cast<const char16_t*>(nullptr)); },
         u"Quillmark error in function or function call for (): "},
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        EXPECT_EQ(c.call(), c.code);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const KyMessageBoxContent& box = boxes.boxes[0];
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, u"Quillmark Error");
        EXPECT_EQ(box.mainInstruction, u"Error in function or function call.");
        EXPECT_EQ(box.flags, MB_SETFOREGROUND | MB_ICONERROR);
        // Unlike the standard messages, this box has no owner, no footer and no active links.
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_FALSE(box.linksActive);
        EXPECT_EQ(box.footer, u"");
    }
    EXPECT_EQ(spy.callCount(), 0);
}

// Uses no fixture, because that would bind an engine. The first assertion makes sure that no
// earlier test left one bound.
TEST(WrappersUnbound, NothingIsCalledWithoutAnEngine)
{
    ASSERT_FALSE(QXEIsBound());
    KyMessageBoxRecorder boxes;
    int64_t handle = 9;
    // 9 passes the check for negative handles, so the failure comes from the missing engine. The
    // handle is forgotten all the same.
    EXPECT_EQ(freeAndResetHandle(handle, QXEFreeOne), -1);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(getNewHandle(NewHandleJob), -1);
    EXPECT_EQ(runJob(0, -1, 3, 0), -1);
    EXPECT_EQ(setInteger(3, QXEJobIntType, QXEJobTypeValidate), -1);
    EXPECT_EQ(SetString3(QXEGlobalTextEditorVersion, u"x"), -1);
    EXPECT_EQ(setQXEJobStuff_SourceCodePage(3, 1252), -1);
    EXPECT_EQ(boxes.boxes.size(), 5u) << "each failed call is reported, the code page quietly";
}
