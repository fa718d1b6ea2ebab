// Closing the real main window offscreen runs the whole shut-down: a refused exit check keeps the
// window and writes nothing; the next close waits for the engine's link checks, is forced by the
// scripted answer, hides the window and leaves every setting in the store.
#include "MainWindowTestSupport.h"
#include "KyDynLib.h"
#include "KySettingsStore.h"
#include "ShutdownFunction.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "qxespy.h"

#include "KyStatusBar.h"
#include "TQMVQEForm.h"
#include "TSplashForm.h"

#include <QLabel>
#include <QTest>

#include <algorithm>

using namespace coretest;

namespace {

const std::u16string Interface = u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface";

class ShutdownClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = &sandbox.make();
        program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
        ASSERT_TRUE(program->readRegistryInfo());
        program->installFolder.setString(mwtest::schemesInstallFolder().c_str());
        // Every read of the clock is 2.5 s later: the wait reaches its question in a few steps.
        ShutdownSetClock([this] { return clock += 2500; });
        form = std::make_unique<TQMVQEForm>();
        ASSERT_TRUE(program->runtime.isEngineLoaded());
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(program->runtime.engineLibrary, name); }));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        spy.reset();
        form.reset();
        CloseSplashForm();
        ShutdownSetClock(nullptr);
    }
    KySettingsValue stored(const char16_t* name)
    {
        KySettingsValue value;
        KySettingsStore::forUser()->readValue(HKEY_CURRENT_USER, Interface, name, value);
        return value;
    }

    ProgramSandbox sandbox;
    prgclass* program = nullptr;
    std::unique_ptr<TQMVQEForm> form;
    QXESpyControl spy;
    unsigned long long clock = 0;
};

TEST_F(ShutdownClose, ClosingTheWindowAsksWaitsForLinkChecksAndStoresTheSettings)
{
    program->interfaceRecord->flags3 &= ~0x40u;
    program->configRecord->tabWidth = 7;
    program->interfaceRecord->flags2 = 0x0BADF00D;

    // The engine's configuration refuses the exit once.
    spy.scriptInteger("QXEHTMLConfiguration", QXEConfigOpExitCheck, 1, 1);
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->busyCount(), 0);
    EXPECT_NE(stored(u"TabWidth").number, 7) << "a refused close writes nothing";

    spy.scriptInteger("QXEGetInteger3EZ", QXEGlobalIntLinkThreads, 2, -1);
    sandbox.boxes.answer(IDYES);
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 5000));

    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Force Shutdown?");
    const std::vector<std::string> calls = spy.calls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind(spyCall("QXESetFlag2", QXEGlobalWordControl, QXEControlForcedStop, 1), 0) == 0; }));
    EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(QStringLiteral("Stopping link check before exiting...")));
    EXPECT_EQ(stored(u"TabWidth").number, 7);
    EXPECT_EQ(static_cast<uint32_t>(stored(u"Flags2V45").number), 0x0BADF00Du);
    EXPECT_FALSE(stored(u"MainFormPosition").text.empty()) << "the window's placement";
    EXPECT_EQ(program->runtime.exiting, 1);
}

}  // namespace

QM_GUI_TEST_MAIN()
