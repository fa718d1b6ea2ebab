// What the start-up and the command queue show over the main window, through the real command
// processor: the tip of the day after the second stage (not after a new installation, a quiet
// start or with the tips off), owned by the window and without the focus; the queued option
// dialogs (the Editor Options on their first page or the file types page, the engine's validator
// options and configuration editor); the window brought back from minimised.
#include "MainWindowTestSupport.h"

#include "CommandArgumentStuff.h"
#include "KyOptionsFeature.h"
#include "KyTipsOfTheDay.h"
#include "QMVEditorLinks.h"
#include "TEditorOptionsForm.h"
#include "TKyTipForm.h"
#include "interfaceclass.h"

#include <QCheckBox>
#include <QPushButton>

using namespace coretest;

namespace {

class QueuedDialogs : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QMVGetEditorLinks().processCommands = CommandArgumentStuff::process;
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        delete KyTipForm;
        QMVGetEditorLinks().processCommands = QMVQuitOnlyConsumer;
        if (spy.reset) spy.reset();   // bound by the tests that use the engine
    }
    bool called(const std::string& text) const
    {
        for (const std::string& call : spy.calls())
            if (call.find(text) != std::string::npos) return true;
        return false;
    }
};

struct StartCase {
    const char* start;
    uint32_t runtimeFlags;
    bool tipsOn;
    bool shown;
};

// One window per case: the window takes the interface record with it.
class StartupTip : public QueuedDialogs, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartupTip, TheSecondStageShowsTheTipOfTheDayUnlessTheStartSaysOtherwise)
{
    const StartCase& c = GetParam();
    program->runtime.flags |= c.runtimeFlags;
    program->interfaceRecord->tipFlags = c.tipsOn ? 0x3FFFFFFFu : 0x3FFFFFFDu;
    program->interfaceRecord->tipCurrentIndex = -1;
    showForm();
    idle(1);
    EXPECT_EQ(KyTipForm, nullptr) << "not before the second stage";
    idle(2);
    ASSERT_EQ(KyTipForm != nullptr, c.shown);
    if (!c.shown) return;
    EXPECT_EQ(KyTipForm->parentWidget(), form.get()) << "owned by the window";
    EXPECT_TRUE(KyTipForm->isVisible());
    EXPECT_FALSE(KyTipForm->isModal());
    EXPECT_FALSE(KyTipForm->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(QTest::qWaitForWindowActive(KyTipForm)) << "the tip takes the keyboard: Enter closes it";
    EXPECT_EQ(KyTipForm->tips, KyTipsOfTheDay());
    EXPECT_EQ(KyTipForm->windowTitle(), QStringLiteral("Tip #1 of %1").arg(KyTipsOfTheDay().size()));
    EXPECT_TRUE(KyTipForm->NotAgainCheckBox->isChecked()) << "\"&Show tips at startup\"";
    idle(20);
    EXPECT_EQ(program->runtime.commandCount(), 0u);
    EXPECT_TRUE(KyTipForm->isVisible()) << "shown once";
}

INSTANTIATE_TEST_SUITE_P(Starts, StartupTip,
                         ::testing::Values(StartCase{"plain", 0, true, true}, StartCase{"tipsOff", 0, false, false},
                                           StartCase{"newInstallation", volatileclass::FlagNewInstall, true, false},
                                           StartCase{"quiet", volatileclass::FlagQuietStart, true, false}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.start); });

TEST_F(QueuedDialogs, QueuedOptionDialogsOpenOverTheWindow)
{
    program->interfaceRecord->tipFlags &= ~0x2u;   // no tip of the day in the way
    showForm();
    bindSpy();
    idle(3);
    ASSERT_GE(program->runtime.configurationHandle, 0);
    std::vector<QString> pages;
    form->features.options->runDialog = [&pages](QDialog& dialog) {
        auto& options = static_cast<TEditorOptionsForm&>(dialog);
        options.show();
        pages.push_back(options.pageName());
        options.CancelBtn->click();
        return options.result();
    };
    for (const char16_t* command : {u"-4", u"-EditorOptionsOpenFileTypesPage"}) {
        program->runtime.addCommand(command, 0);
        idle(1);
    }
    EXPECT_EQ(pages, (std::vector<QString>{QStringLiteral("BlankSheet"), QStringLiteral("FileTypesSheet")}));

    spy.reset();
    for (const char16_t* command : {u"-1", u"-2"}) {
        program->runtime.addCommand(command, 0);
        idle(1);
    }
    EXPECT_TRUE(called("QXEOpenValidatorOptions"));
    EXPECT_TRUE(called("QXEOpenConfigurationEditor"));
    EXPECT_EQ(program->runtime.commandCount(), 0u);

    form->showMinimized();
    program->runtime.addCommand(u"-BringToFront", 0);
    idle(1);
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isVisible());
}

}  // namespace

QM_GUI_TEST_MAIN()
