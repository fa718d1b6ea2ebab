// The run-time state's command queue and texts: front and back, the Batch Wizard's waiting list
// during a run (order kept, back after the run), the quit status text, one lock for the queue and
// the waiting list under threads, the message-window name and the version text.
#include "ProgramTestSupport.h"
#include "volatileclass.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace coretest;

namespace {

// Each test drives the run-time state of a program that the sandbox makes and owns. Commands enter
// through addCommand() and leave through takeFirstCommand(); while a Batch Wizard runs they
// collect in its waiting list instead, until moveWaitingCommandsBack() returns them. One recursive
// lock covers both lists, so a test that switches the wizard while other threads work holds
// commandLock() to do it.
class RunTimeState : public ::testing::Test {
protected:
    void SetUp() override { state = &sandbox.make().runtime; }
    ProgramSandbox sandbox;
    volatileclass* state = nullptr;
};

TEST_F(RunTimeState, CommandsGoBehindOrInFront)
{
    state->addCommand(u"b.html", 0);
    state->addCommand(u"c.html", 0);
    state->addCommand(u"-BringToFront", volatileclass::CommandInFront);
    state->addCommand(u"", 0);
    // Neither an empty nor a null command is queued, so five calls leave three entries.
    state->addCommand(nullptr, volatileclass::CommandInFront);
    EXPECT_EQ(texts(state->queuedCommands()), (std::vector<std::string>{"-BringToFront", "b.html", "c.html"}));

    StrStore first;
    ASSERT_TRUE(state->takeFirstCommand(first));
    EXPECT_EQ(u8(first), "-BringToFront");
    EXPECT_EQ(state->commandCount(), 2u);
}

TEST_F(RunTimeState, DuringABatchWizardRunCommandsWaitInItsListInOrder)
{
    state->addCommand(u"one.html", 0);
    state->addCommand(u"two.html", 0);
    FakeBatchWizard batchWizard;
    batchWizard.running = true;
    // This call first moves the two queued commands over and then adds its own, which keeps the
    // order.
    state->addCommand(u"three.html", 0);
    EXPECT_EQ(state->commandCount(), 0u);
    EXPECT_EQ(texts(batchWizard.waiting), (std::vector<std::string>{"one.html", "two.html", "three.html"}));

    // After the run the window hands them back.
    batchWizard.running = false;
    // The run is over, but three commands still wait. Queued directly, this one would overtake
    // them, so it joins the waiting list.
    state->addCommand(u"four.html", 0);
    EXPECT_EQ(texts(batchWizard.waiting).size(), 4u) << "while commands wait, the Batch Wizard counts as processing";
    state->moveWaitingCommandsBack();
    EXPECT_TRUE(batchWizard.waiting.getCount() == 0);
    EXPECT_EQ(texts(state->queuedCommands()), (std::vector<std::string>{"one.html", "two.html", "three.html", "four.html"}));
}

TEST_F(RunTimeState, AQuitInAnyCaseShowsTheQuitSignal)
{
    RecordingMainWindow mainWindow;
    state->addCommand(u"-quit", 0);
    // Only the whole word counts: -QuitNow shows no status text, which leaves one for the two
    // commands.
    state->addCommand(u"-QuitNow", 0);
    ASSERT_EQ(mainWindow.statusTexts.size(), 1u);
    EXPECT_EQ(mainWindow.statusTexts[0].first, "Quit signal received.");
    EXPECT_EQ(mainWindow.statusTexts[0].second, 0x8u);
}

TEST_F(RunTimeState, QuitProgramLeavesOnlyQuit)
{
    state->addCommand(u"a.html", 0);
    state->addCommand(u"-PAUSE", volatileclass::CommandInFront);
    // Everything queued before is dropped, the command put in front included.
    state->quitProgram();
    EXPECT_EQ(texts(state->queuedCommands()), (std::vector<std::string>{"-Quit"}));
}

// The Batch Wizard's control thread queues while the user-interface thread takes: nothing is lost
// or doubled, also while commands move to the waiting list and back.
TEST_F(RunTimeState, OneLockGuardsQueueAndWaitingListAcrossThreads)
{
    FakeBatchWizard batchWizard;
    constexpr int Count = 3000;
    std::atomic<bool> producing{true};
    std::thread producer([&] {
        for (int i = 0; i < Count; ++i) state->addCommand(StrStore(i).c_str(), 0);
        // Clearing the flag ends both the toggler's loop and the taking loop below.
        producing.store(false);
    });
    std::thread toggler([&] {
        bool run = false;
        while (producing.load()) {
            {
                // The switch is made under the queue's own lock, so it cannot fall in the middle
                // of an addCommand(). The lock is released before the commands are moved back.
                std::lock_guard<std::recursive_mutex> hold(state->commandLock());
                run = !run;
                batchWizard.running = run;
            }
            if (!run) state->moveWaitingCommandsBack();
        }
    });
    std::vector<int> taken;
    StrStore command;
    // The loop may end with commands still queued or waiting; they are collected after the joins.
    while (producing.load())
        if (state->takeFirstCommand(command)) taken.push_back(static_cast<int>(KyWide::toLong(command.c_str())));
    producer.join();
    toggler.join();
    {
        std::lock_guard<std::recursive_mutex> hold(state->commandLock());
        batchWizard.running = false;
    }
    // The run must be off and the waiting commands back in the queue before the final emptying, or
    // those left waiting would be counted as lost.
    state->moveWaitingCommandsBack();
    while (state->takeFirstCommand(command)) taken.push_back(static_cast<int>(KyWide::toLong(command.c_str())));
    ASSERT_EQ(taken.size(), static_cast<size_t>(Count));
    // Sorted, the numbers must be exactly 0 to 2999: a lost one changes the size, a doubled one
    // shifts its neighbours. The order of taking is not checked.
    std::sort(taken.begin(), taken.end());
    for (int i = 0; i < Count; ++i) ASSERT_EQ(taken[static_cast<size_t>(i)], i);
}

TEST_F(RunTimeState, TheDefaultMessageWindowNameStaysUnset)
{
    state->setMessageWindowName(StrStore(u"QMV Editor Message Window"));
    // The default name is stored as null, and so is an empty one.
    EXPECT_EQ(state->messageWindowName, nullptr);
    state->setMessageWindowName(StrStore(u"Second"));
    ASSERT_NE(state->messageWindowName, nullptr);
    EXPECT_EQ(u8(*state->messageWindowName), "Second");
    state->setMessageWindowName(StrStore(u""));
    EXPECT_EQ(state->messageWindowName, nullptr);
}

TEST_F(RunTimeState, VersionAndPageTexts)
{
    StrStore version;
    state->getStringVersion(version);
    EXPECT_EQ(u8(version), "QXEOrvane220300");
    EXPECT_EQ(u8(std::u16string(volatileclass::getString2(2))),
              "You must first validate the document (F6 or click here) to extract the links.");
    // A number without a text gives an empty string, not null, from which a std::u16string could
    // not be made.
    EXPECT_EQ(u8(std::u16string(volatileclass::getString2(4))), "");
}

TEST_F(RunTimeState, UninitTwiceFindsNothingToFree)
{
    EXPECT_NE(state->stringList, nullptr);
    state->setMessageWindowName(StrStore(u"Named"));
    state->uninit();
    // The first call has to clear the pointers, since that is how the second finds nothing left to
    // free.
    EXPECT_EQ(state->stringList, nullptr);
    EXPECT_EQ(state->messageWindowName, nullptr);
    state->uninit();
}

}  // namespace
