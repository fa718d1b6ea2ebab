// The editor's checks before any window, with a running editor, the engine's dialogs and the
// settings faked: handing the line over (7), the second-instance question, an engine dialog open
// (10), -x (6), settings that fail (1), a waiting download, and the splash window (none on a
// minimised start; a real picture otherwise).
#include "GuiTestSupport.h"
#include "ProgramTestSupport.h"
#include "QMVStartup.h"
#include "UpdateCheckControl.h"
#include "interfaceclass.h"
#include "volatileclass.h"

#include "QMVWinMain.h"
#include "TSplashForm.h"

#include <QImage>
#include <QLabel>

using namespace coretest;

namespace {

// Runs the checks ahead of the main window as one decision: decide() sets the line, takes off the
// early switches and returns the code the program would end with, 0 meaning that start-up goes on.
// SetUp() replaces the editor links, so that the running flag makes an editor appear and posted
// collects what it would receive; tests replace further links before they call decide(). Message
// boxes are answered and recorded by the sandbox. The splash window is a global, so TearDown()
// closes it before the next test.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = &sandbox.make();
        QMVEditorLinks& links = QMVGetEditorLinks();
        // The flag is looked at when the link is called, so a test can set it after SetUp(). The
        // address of runningEditor merely serves as a handle that is not null.
        links.findEditorWindow = [this](const StrStore*) -> void* { return running ? &runningEditor : nullptr; };
        links.postToEditor = [this](void*, const char16_t* text) {
            posted.push_back(u8(std::u16string(text)));
            return true;
        };
    }
    void TearDown() override { CloseSplashForm(); }

    int decide(const char16_t* line)
    {
        program->runtime.commandLine.setString(line);
        processCommandLineArguments();
        bool exitNow = false;
        const int code = initializeQMVQEPreCreateForm(exitNow);
        // Checked on each call: the request to exit and a code other than 0 must go together.
        EXPECT_EQ(exitNow, code != 0);
        return code;
    }
    void storeUpdate(const std::string& file, int version)
    {
        KyRegistryExW registry;
        ASSERT_TRUE(registry.OpenKey(KyRegFunctions::ProductKey, true));
        registry.WriteString(u"AutoUpdateFilename", KyWide::fromUtf8(file).c_str(), 0);
        registry.WriteInteger(u"AutoUpdateVersion", version);
        registry.CloseKey();
    }
    static bool productValueExists(const char16_t* name)
    {
        KyRegistryExW registry;
        // The key is opened first, so a key that does not exist counts as a missing value.
        const bool exists = registry.OpenKeyReadOnly(KyRegFunctions::ProductKey) && registry.ValueExists(name);
        registry.CloseKey();
        return exists;
    }

    ProgramSandbox sandbox;
    prgclass* program = nullptr;
    bool running = false;
    int runningEditor = 0;
    std::vector<std::string> posted;
};

TEST_F(Startup, ALineForARunningEditorIsHandedOver)
{
    running = true;
    EXPECT_EQ(decide(u"\"my page.html\""), 7);
    // The running editor works in its own folder: the name goes over in full.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(posted, (std::vector<std::string>{"\"" + cwd + "/my page.html\""}));
    // The line belongs to the other editor now, so nothing may be queued here as well. No box came
    // up either: the second-instance question is for a start without a line.
    EXPECT_EQ(program->runtime.commandCount(), 0u);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
}

TEST_F(Startup, ALineThatCannotBeHandedOverEndsWithOneAndSaysSo)
{
    running = true;
    // The editor is still found, only the posting fails, so this replaces one of SetUp()'s two
    // links.
    QMVGetEditorLinks().postToEditor = [](void*, const char16_t*) { return false; };
    EXPECT_EQ(decide(u"page.html"), 1) << "never 7: the line was not delivered";
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Could Not Hand Over");
}

TEST_F(Startup, WithoutTheQuestionARunningEditorIsBroughtToFront)
{
    running = true;
    // With this bit off, an empty line goes straight to the running editor and the start ends with
    // 7, as if No had been answered.
    program->interfaceRecord->flags2 &= ~interfaceclass::Flags2AskSecondInstance;
    EXPECT_EQ(decide(u""), 7);
    EXPECT_EQ(posted, (std::vector<std::string>{"-BringToFront"}));
}

TEST_F(Startup, TheSecondInstanceQuestion)
{
    running = true;
    sandbox.boxes.answer(IDNO);
    EXPECT_EQ(decide(u""), 7);
    EXPECT_EQ(posted, (std::vector<std::string>{"-BringToFront"}));
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    const KyMessageBoxContent& box = sandbox.boxes.boxes[0];
    EXPECT_EQ(u8(box.caption), "Quillmark: Run Another Instance?");
    EXPECT_EQ(u8(box.mainInstruction), "Run another instance?");
    EXPECT_EQ(u8(box.footer), "This question can be disabled in the 'Startup' page at 'Options > Editor Options'.");
    EXPECT_EQ(SplashForm, nullptr);

    // Emptied so that the check below speaks for the Yes answer alone; the No before it has
    // already posted -BringToFront.
    posted.clear();
    sandbox.boxes.answer(IDYES);
    EXPECT_EQ(decide(u""), 0);
    EXPECT_TRUE(posted.empty());
    ASSERT_NE(SplashForm, nullptr) << "start-up goes on with the splash up";
    EXPECT_TRUE(SplashForm->isVisible());
    EXPECT_EQ(SplashForm->StatusLabel->text(), QStringLiteral("Reading registry..."));
    TSplashForm* first = SplashForm;
    CreateSplashForm();
    EXPECT_EQ(SplashForm, first) << "a second splash is not made";
}

TEST_F(Startup, AnOpenEngineDialogMustBeClosedFirst)
{
    int dialog = 0;
    void* broughtToFront = nullptr;
    QMVGetEditorLinks().findEngineDialog = [&]() -> void* { return &dialog; };
    QMVGetEditorLinks().bringToFront = [&](void* window) { broughtToFront = window; };
    EXPECT_EQ(decide(u"page.html"), 10);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Close Window First");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Please close window.");
    EXPECT_EQ(broughtToFront, &dialog);
    // The line is dropped, not kept for later: the start ends with 10 before anything is queued.
    EXPECT_EQ(program->runtime.commandCount(), 0u);
}

TEST_F(Startup, DashXEndsWithSix)
{
    EXPECT_EQ(decide(u"-x"), 6);
    EXPECT_EQ(decide(u"-Xyz"), 6);
}

TEST_F(Startup, SettingsThatCannotBeReadEndWithOne)
{
    // Stands in for the whole reading of the settings; a false result ends the start with 1, the
    // code that a failed hand-over gives too.
    QMVGetEditorLinks().readRegistryInfo = [] { return false; };
    EXPECT_EQ(decide(u"page.html"), 1);
}

TEST_F(Startup, ANormalStartCountsTheRunAndQueuesTheLine)
{
    {
        KyRegistryExW registry;
        ASSERT_TRUE(registry.OpenKey(u"Software\\Brightfold\\Quillmark v4\\Editor", true));
        registry.WriteInteger(u"ProgramRuns", 41);
        registry.CloseKey();
    }
    // Set beforehand so that the clearing can be seen: a normal start drops the full-screen bit.
    program->interfaceRecord->flags40 |= interfaceclass::Flags40FullScreen;
    EXPECT_EQ(decide(u"-Quit"), 0);
    EXPECT_EQ(program->runtime.runCounter, 42);
    EXPECT_EQ(program->interfaceRecord->flags40 & interfaceclass::Flags40FullScreen, 0u);
    // Even -Quit is only queued at this stage, so the decision is still to go on.
    EXPECT_EQ(texts(program->runtime.queuedCommands()), (std::vector<std::string>{"-Quit"}));
}

TEST_F(Startup, AStaleDownloadIsDeleted)
{
    const std::string file = sandbox.sandbox.path("home") + "/update.deb";
    // The temporary stream closes the file at the end of the statement, so it is complete on disk
    // before the start looks for it.
    std::ofstream(file) << "old";
    // This number counts as not newer than the running program, while 220400 in the next test
    // does; that alone decides between deleting the file and keeping it.
    storeUpdate(file, 220300);
    program->interfaceRecord->flags6 |= interfaceclass::Flags6OutOfDate;
    EXPECT_EQ(decide(u""), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(productValueExists(u"AutoUpdateFilename"));
    EXPECT_FALSE(productValueExists(u"AutoUpdateVersion"));
    EXPECT_EQ(program->interfaceRecord->flags6 & interfaceclass::Flags6OutOfDate, 0u);
}

TEST_F(Startup, ANewerDownloadIsNotInstalledHereAndStartUpGoesOn)
{
    const std::string file = sandbox.sandbox.path("home") + "/update.deb";
    std::ofstream(file) << "new";
    storeUpdate(file, 220400);
    EXPECT_EQ(decide(u""), 0);
    EXPECT_TRUE(std::filesystem::exists(file));
    // The waiting version is handed to the update control and the file stays where it is; the
    // start itself goes on with 0.
    EXPECT_EQ(program->updateControl->updateVersion, 220400);

    // The same version whose file is gone only clears the settings.
    std::filesystem::remove(file);
    EXPECT_EQ(decide(u""), 0);
    EXPECT_FALSE(productValueExists(u"AutoUpdateFilename"));
}

TEST_F(Startup, AMinimisedStartShowsNoSplash)
{
    // Makes sure the splash setting is on, so that only -minimize can be the reason for the
    // missing window.
    ASSERT_TRUE(program->interfaceRecord->flags5 & interfaceclass::Flags5Splash);
    program->runtime.commandLine.setString(u"-minimize");
    // Has to run before CreateSplashForm(), since it turns the switch into the runtime flag.
    processCommandLineArguments();
    CreateSplashForm();
    EXPECT_EQ(SplashForm, nullptr);
}

TEST_F(Startup, TheSplashWindowIsARealPicture)
{
    program->interfaceRecord->flags5 &= ~interfaceclass::Flags5Splash;
    CreateSplashForm();
    EXPECT_EQ(SplashForm, nullptr) << "the setting turns it off";

    program->interfaceRecord->flags5 |= interfaceclass::Flags5Splash;
    CreateSplashForm();
    ASSERT_NE(SplashForm, nullptr);
    EXPECT_EQ(SplashForm->windowTitle(), QStringLiteral("Quillmark Orvane 2022 (v22.0300)"));
    EXPECT_EQ(SplashForm->LoadingLabel->text(), QStringLiteral("Loading Quillmark Orvane 2022 (v22.0300)..."));
    setSplashStatus(u"Loading DLL...", SplashAlsoCaption);
    EXPECT_EQ(SplashForm->StatusLabel->text(), QStringLiteral("Loading DLL..."));
    // The window is painted into an image, so a splash that opens but draws nothing fails here
    // although its labels are right.
    EXPECT_FALSE(isBlank(SplashForm->grab().toImage()));
    CloseSplashForm();
    EXPECT_EQ(SplashForm, nullptr);
    // There is no window left to show the text; the call only has to return without touching the
    // closed form.
    setSplashStatus(u"after the splash", 0);
}

}  // namespace

QM_GUI_TEST_MAIN()
