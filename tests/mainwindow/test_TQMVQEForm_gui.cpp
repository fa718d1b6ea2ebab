// The main window's part in start-up and shut-down: it loads the engine and hands it its window,
// its first idle stage completes start-up and closes the splash, a queued "-Quit" closes it after
// the close query, a refused close is asked again, a failed engine load ends the program, and it
// is a real picture.
#include "../core/GuiTestSupport.h"
#include "../core/ProgramTestSupport.h"
#include "KyDynLib.h"
#include "QXEBinding.h"
#include "qxespy.h"
#include "volatileclass.h"

#include "TQMVQEForm.h"
#include "TSplashForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace coretest;

namespace {

// Runs the event loop (so that it idles) until done() or the time is up.
bool runUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = &sandbox.make();
        program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
        QMVGetEditorLinks().shutdown = [this] {
            ++closeQueries;
            return closeQueries > refusals;
        };
    }
    void TearDown() override
    {
        form.reset();
        CloseSplashForm();
    }

    ProgramSandbox sandbox;
    prgclass* program = nullptr;
    std::unique_ptr<TQMVQEForm> form;
    int closeQueries = 0;
    int refusals = 0;
};

TEST_F(MainWindow, ConstructionLoadsTheEngineAndHandsItTheWindow)
{
    form = std::make_unique<TQMVQEForm>();
    EXPECT_EQ(QMVQEForm, form.get());
    EXPECT_EQ(KyGetMainWindowLink(), form.get());
    EXPECT_TRUE(program->runtime.isEngineLoaded());
    EXPECT_EQ(program->runtime.flags & volatileclass::FlagMainFormUnderConstruction, 0u);
    EXPECT_EQ(program->runtime.viewUpdatesReady, 1);

    QXESpyControl spy;
    ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(program->runtime.engineLibrary, name); }));
    const std::vector<std::string> calls = spy.calls();
    const std::string handover =
        spyCall("QXESetInteger3", QXEGlobalIntApplicationWindow, static_cast<int64_t>(form->winId()));
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(handover, 0) == 0; }), 1)
        << handover;
    spy.reset();

    form.reset();
    EXPECT_EQ(QMVQEForm, nullptr);
    EXPECT_EQ(KyGetMainWindowLink(), nullptr);
    EXPECT_EQ(program->interfaceRecord, nullptr) << "the records go with the main window";
    EXPECT_EQ(program->configRecord, nullptr);
}

TEST_F(MainWindow, TheFirstIdleStageCompletesStartUpAndClosesTheSplash)
{
    CreateSplashForm();
    ASSERT_NE(SplashForm, nullptr);
    form = std::make_unique<TQMVQEForm>();
    form->show();
    EXPECT_FALSE(form->isStartupComplete());
    EXPECT_TRUE(runUntil([] { return SplashForm == nullptr; }, 5000));
    EXPECT_EQ(program->runtime.startupComplete, 1);
    EXPECT_TRUE(form->isVisible());
}

// A message box of the engine load runs a nested loop while the window is being made: start-up
// is not complete then, and the splash stays.
TEST_F(MainWindow, NoIdleStageWhileTheWindowIsBeingMade)
{
    CreateSplashForm();
    form = std::make_unique<TQMVQEForm>();
    program->runtime.flags |= volatileclass::FlagMainFormUnderConstruction;
    program->runtime.addCommand(u"-Quit", 0);
    form->ApplicationEvents1Idle();
    EXPECT_EQ(program->runtime.startupComplete, 0);
    EXPECT_NE(SplashForm, nullptr);
    EXPECT_EQ(program->runtime.commandCount(), 1u);
    program->runtime.flags &= ~volatileclass::FlagMainFormUnderConstruction;
    form->ApplicationEvents1Idle();
    EXPECT_EQ(program->runtime.startupComplete, 1);
    EXPECT_EQ(SplashForm, nullptr);
}

TEST_F(MainWindow, AQueuedQuitClosesTheWindowAfterTheCloseQuery)
{
    form = std::make_unique<TQMVQEForm>();
    form->show();
    program->runtime.addCommand(u"later.html", 0);
    program->runtime.addCommand(u"-Quit", 0x1);
    EXPECT_EQ(form->StatusBarLabel->text().contains(QStringLiteral("Quit signal received.")), true);
    EXPECT_TRUE(runUntil([this] { return !form->isVisible(); }, 5000));
    EXPECT_EQ(closeQueries, 1);
    EXPECT_EQ(program->runtime.flags & (volatileclass::FlagQuitRequested | volatileclass::FlagQuietStart),
              volatileclass::FlagQuitRequested | volatileclass::FlagQuietStart);
    EXPECT_EQ(texts(program->runtime.queuedCommands()), (std::vector<std::string>{"later.html"}));
    runUntil([] { return false; }, 100);
    EXPECT_EQ(closeQueries, 1) << "an agreed close is not asked again";
}

TEST_F(MainWindow, ARefusedCloseIsAskedAgain)
{
    refusals = 1;
    form = std::make_unique<TQMVQEForm>();
    form->show();
    program->runtime.addCommand(u"-Quit", 0);
    EXPECT_TRUE(runUntil([this] { return !form->isVisible(); }, 6000));
    EXPECT_EQ(closeQueries, 2);
}

TEST_F(MainWindow, AFailedEngineLoadEndsTheProgram)
{
    std::filesystem::create_directories(sandbox.sandbox.root / "no-engine");
    program->runtime.engineFolder.setString(KyWide::fromUtf8(sandbox.sandbox.path("no-engine")).c_str());
    program->runtime.engineLibraryName.setString(u"qxevalidator-missing.so");
    program->runtime.engineLibraryFallback.setString(u"qxevalidator-missing-too.so");
    program->runtime.addCommand(u"page.html", 0);
    form = std::make_unique<TQMVQEForm>();
    EXPECT_EQ(form->loadDLL(), -1) << "asked again, it still fails";
    ASSERT_GE(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Can't Load Required DLL");
    EXPECT_FALSE(program->runtime.isEngineLoaded());
    form->show();
    EXPECT_TRUE(runUntil([this] { return !form->isVisible(); }, 5000));
}

TEST_F(MainWindow, TheWindowIsARealPicture)
{
    form = std::make_unique<TQMVQEForm>();
    form->show();
    form->setStatusBarText(u"<b>Validated</b>", 0x20 | 0x4);
    EXPECT_EQ(form->StatusBarLabel->text(), QStringLiteral("Validated"));
    EXPECT_EQ(form->StatusBarLabel->palette().color(QPalette::WindowText), QColor(0x008000));
    form->setStatusBarText(u"Failed", 0x2);
    EXPECT_EQ(form->StatusBarLabel->palette().color(QPalette::WindowText), QColor(0xFF0000));
    EXPECT_TRUE(form->StatusBarLabel->font().bold());
    form->setStatusBarText(u"Caption too", 0x100);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Caption too"));
    EXPECT_FALSE(isBlank(form->grab().toImage()));
}

}  // namespace

int main(int argc, char** argv)
{
    return runGuiTests(argc, argv);
}
