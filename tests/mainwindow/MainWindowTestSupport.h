// Helpers of the main window's tests: a sandboxed program object with the spy engine and the
// syntax schemes of the source tree (read only), fixtures copied into the sandbox, a close query
// that counts and refuses as told, and a way to let the event loop idle.
#pragma once

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "KyDynLib.h"
#include "KyFakeServices.h"
#include "KyMainWindowRoles.h"
#include "KyWindowTips.h"
#include "QXEBinding.h"
#include "qxespy.h"
#include "volatileclass.h"

#include "KyResultsFeature.h"
#include "KyValidateFeature.h"
#include "TQMVQEForm.h"
#include "TSplashForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mwtest {

// Runs the event loop (so that it idles) until done() or the time is up.
inline bool runUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // done() is asked once per pass: a state that held when it was seen counts, even if it changes
    // again before the caller looks (a page loaded a second time).
    bool held = false;
    while (!(held = done()) && clock.elapsed() < milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return held;
}

// Runs the event loop until done(): each pass waits for the next event (a reply of the browser's
// process, a timer of the window), never for a stretch of time, so a loaded machine only makes it
// later. The guard only turns a test that would hang into a failure before the run's own time-out.
inline bool waitForEvent(const std::function<bool()>& done)
{
    constexpr qint64 Guard = 150000;
    QElapsedTimer clock;
    clock.start();
    QTimer guardTick;   // wakes the wait now and then, so that the guard is seen
    guardTick.start(1000);
    bool held = false;   // as in runUntil: done() once per pass
    while (!(held = done()) && clock.elapsed() < Guard)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return held;
}

// Answers the next dialog of that object name once it shows (a modal dialog the code under test
// runs, the engine's included): `answer` works its widgets. The returned flag says it was answered.
inline std::shared_ptr<bool> answerDialog(const QString& name, std::function<void(QDialog&)> answer)
{
    auto answered = std::make_shared<bool>(false);
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, answer, answered] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (!dialog || dialog->objectName() != name || !dialog->isVisible()) continue;
            poll->stop();
            poll->deleteLater();
            *answered = true;
            answer(*dialog);
            return;
        }
    });
    poll->start();
    return answered;
}

// The folder whose ParserSchemes the program reads (the source tree's documents folder).
inline std::u16string schemesInstallFolder()
{
    return KyWide::fromUtf8(std::string(QM_TEST_DATA) + "/../../documents");
}

// Copies every file of fixtures/<behaviour> into the folder (made if missing), where a test may change them.
inline void copyFixtures(const std::string& behaviour, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(fs::path(QM_TEST_DATA) / "fixtures" / behaviour))
        fs::copy_file(entry.path(), folder / entry.path().filename());
}

inline void useSpyEngine(prgclass& program)
{
    program.runtime.engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
    program.installFolder.setString(schemesInstallFolder().c_str());
}

// The window with a tips role, so that the tips it would show can be seen.
class TipsForm : public TQMVQEForm, public KyWindowTips {
public:
    TipsForm() { KySetMainWindowRoles(KyMainWindowRoles::of(this)); }
    void showTipOnForm(const char16_t* text, unsigned int bit) override { tips.emplace_back(text, bit); }
    void showStartupTips(unsigned int) override {}
    std::vector<std::pair<std::u16string, unsigned int>> tips;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = &sandbox.make();
        useSpyEngine(*program);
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
    // A new window of that size, shown and exposed.
    void showForm(int width = 1000, int height = 800)
    {
        form = std::make_unique<TQMVQEForm>();
        form->resize(width, height);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // The window on the engine library itself (not the spy), shown, with its start-up complete.
    void showFormWithRealEngine()
    {
        program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
        showForm();
        program->runtime.startupComplete = 1;
        ASSERT_TRUE(program->runtime.isEngineLoaded());
    }
    // Tests that count a page's markup messages leave out the accessibility group (on by default),
    // which has tests of its own.
    void withoutAccessibilityGroup()
    {
        ASSERT_TRUE(program->runtime.isEngineLoaded());
        ASSERT_EQ(QXESetFlag(program->runtime.getEditorConfiguration(), QXEConfigWordAccessibility,
                             QXEConfigAccessibilityOn, 0), 0);
    }
    // Binds the spy's controls to the loaded engine.
    void bindSpy()
    {
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(program->runtime.engineLibrary, name); }));
    }
    // Idle passes without the event loop, as the dispatcher would run them.
    void idle(int passes)
    {
        for (int i = 0; i < passes; ++i) form->ApplicationEvents1Idle();
    }

    coretest::ProgramSandbox sandbox;
    // A file dialog a command opens answers Cancel instead of waiting for a user (a test that
    // answers one installs its own over this).
    KyFakeDialogs cancelledDialogs;
    prgclass* program = nullptr;
    std::unique_ptr<TQMVQEForm> form;
    QXESpyControl spy;
    int closeQueries = 0;
    int refusals = 0;
};

}  // namespace mwtest
