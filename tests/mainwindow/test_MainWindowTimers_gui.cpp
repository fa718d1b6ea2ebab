// The main window's timers: the hour's tick asks for the due update check only under its four
// conditions and no later tick does; the toolbar and dock positions are saved after a move or every
// 48th tick; every tick has the Batch Wizard store its recent lists; a refused exit is asked again
// by the next Timer1 tick until the window closes.
#include "MainWindowTestSupport.h"
#include "KyRegistryExW.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"

#include <QDockWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace coretest;

namespace {

class MainWindowTimers : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(program->readRegistryInfo());
        mwtest::useSpyEngine(*program);
        form = std::make_unique<TQMVQEForm>();
        program->runtime.clearCommands();
    }
    int updateChecksQueued() const
    {
        const std::vector<std::u16string> queued = program->runtime.queuedCommands();
        return static_cast<int>(std::count(queued.begin(), queued.end(), std::u16string(u"-CheckForUpdates")));
    }
    void tick(int times)
    {
        for (int i = 0; i < times; ++i) form->FiveMinuteTimerTimer();
    }
    bool positionsStored()
    {
        KyRegistryExW registry;
        StrStore text;
        const bool found = registry.OpenKeyReadOnly(TQMVQEForm::InterfaceKey)
                           && registry.ReadString(TQMVQEForm::PositionsValue, text, 0) && text.getLength() > 0;
        registry.CloseKey();
        return found;
    }
    void forgetPositions()
    {
        KyRegistryExW registry;
        if (registry.OpenKey(TQMVQEForm::InterfaceKey, false)) registry.DeleteValue(TQMVQEForm::PositionsValue);
        registry.CloseKey();
    }
};

TEST_F(MainWindowTimers, TheHoursTickAsksForADueUpdateCheckOnlyUnderItsConditions)
{
    struct Case {
        const char* what;
        uint32_t runtimeSet, runtimeClear, optionsClear;
        int expected;
    };
    const Case cases[] = {
        {"all four", volatileclass::FlagUpdateCheckDue, volatileclass::FlagQuietStart, 0, 1},
        {"not due", 0, volatileclass::FlagUpdateCheckDue | volatileclass::FlagQuietStart, 0, 0},
        {"quiet start", volatileclass::FlagUpdateCheckDue | volatileclass::FlagQuietStart, 0, 0, 0},
        {"checks off", volatileclass::FlagUpdateCheckDue, volatileclass::FlagQuietStart,
         prgconfigclass::Flags40UpdateCheckAtStart, 0},
    };
    for (const Case& c : cases) {
        form->fiveMinuteTicks = 0;
        program->runtime.clearCommands();
        program->runtime.flags = (program->runtime.flags | c.runtimeSet) & ~c.runtimeClear;
        program->configRecord->flags40 =
            (program->configRecord->flags40 | prgconfigclass::Flags40UpdateCheckAtStart) & ~c.optionsClear;
        tick(11);
        EXPECT_EQ(updateChecksQueued(), 0) << c.what;
        tick(1);
        EXPECT_EQ(updateChecksQueued(), c.expected) << c.what << ": tick 12";
        program->runtime.clearCommands();
        tick(12);
        EXPECT_EQ(updateChecksQueued(), 0) << c.what << ": tick 24 never";
    }
}

TEST_F(MainWindowTimers, PositionsAreSavedAfterAMoveOrEveryFortyEighthTick)
{
    forgetPositions();
    tick(1);
    EXPECT_FALSE(positionsStored()) << "nothing moved";
    form->MessagePanelSPX->setFloating(true);
    EXPECT_NE(form->formFlags & TQMVQEForm::FormFlagToolbarMoved, 0u);
    tick(1);
    EXPECT_TRUE(positionsStored()) << "moved";
    EXPECT_EQ(form->formFlags & TQMVQEForm::FormFlagToolbarMoved, 0u);
    forgetPositions();
    tick(45);
    EXPECT_EQ(form->fiveMinuteTicks, 47u);
    EXPECT_FALSE(positionsStored());
    tick(1);
    EXPECT_TRUE(positionsStored()) << "tick 48";

    // The saved state comes back in the next window (loaded once, at construction).
    form.reset();
    form = std::make_unique<TQMVQEForm>();
    EXPECT_TRUE(form->MessagePanelSPX->isFloating());
    EXPECT_NE(form->formFlags & TQMVQEForm::FormFlagToolbarsLoaded, 0u);
}

// Documents opened one by one (no command checks their number): the next tick shows the Open
// Documents window once there are more than fifty.
TEST_F(MainWindowTimers, EveryTickHasTheBatchWizardStoreItsRecentLists)
{
    FakeBatchWizard batchWizard;
    tick(2);
    EXPECT_EQ(batchWizard.recentListSaves, 2);
}

TEST_F(MainWindowTimers, TheTickShowsTheOpenDocumentsWindowPastFiftyDocuments)
{
    form->show();
    program->runtime.startupComplete = 1;
    form->OpenDockablePanelSPX->hide();
    program->interfaceRecord->flags3 &= ~0x8000000u;
    const std::filesystem::path folder = sandbox.sandbox.root / "many";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 51; ++i) {
        const std::filesystem::path file = folder / ("d" + std::to_string(i) + ".html");
        std::ofstream(file, std::ios::binary) << "<p>" << i << "</p>";
        ASSERT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(file.string()).c_str(), 0x10748u), 0);
    }
    EXPECT_TRUE(form->OpenDockablePanelSPX->isHidden());
    tick(1);
    EXPECT_TRUE(form->OpenDockablePanelSPX->isVisible());
    EXPECT_NE(program->interfaceRecord->flags3 & 0x8000000u, 0u);
}

TEST_F(MainWindowTimers, ARefusedExitIsAskedAgainByTheNextTimerTick)
{
    refusals = 1;
    form->show();
    form->Timer1Timer();
    EXPECT_EQ(closeQueries, 0) << "no exit requested";
    program->runtime.flags |= volatileclass::FlagQuitRequested;
    form->Timer1Timer();
    // The close may ask: it comes as a queued call, never inside the timer's callback.
    EXPECT_EQ(closeQueries, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(closeQueries, 1);
    EXPECT_TRUE(form->isVisible()) << "refused";
    form->Timer1Timer();
    QCoreApplication::processEvents();
    EXPECT_EQ(closeQueries, 2);
    EXPECT_FALSE(form->isVisible());
}

}  // namespace

QM_GUI_TEST_MAIN()
