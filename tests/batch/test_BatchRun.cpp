// Whole Batch Wizard runs with a fake window: the control and work threads, the lines a run gives,
// exceptions in a target, a phase and the end steps, pause and stop. Every wait of a run goes through
// a recording clock; the test's thread runs the window's events until both threads have freed
// themselves.
#include <algorithm>
#include <atomic>

#include "BatchRunSupport.h"

using namespace batchtest;

namespace {

class BatchRun : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);  // moderate
        application();
    }
    void TearDown() override
    {
        // A run still going would use the fakes below after they are gone.
        ASSERT_TRUE(waitForRun());
        BatchSandbox::TearDown();
    }
    // Position of the first line starting with prefix, or -1.
    static long find(const std::vector<std::string>& lines, const std::string& prefix)
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
        return -1;
    }

    // The texts of the run's exception boxes (the sandbox has no engine to load: its box is another).
    std::vector<std::string> jobBoxes()
    {
        std::vector<std::string> out;
        for (const auto& box : sandbox.boxes.boxes)
            if (u8(box.caption) == "Batch Wizard Job Exception (v22.0300)") out.push_back(u8(box.text));
        return out;
    }

    FakeClock clock;
    FakeWindow window;
    FakeStep step{&window};
};

TEST_F(BatchRun, FiftyTargetsAreEachProcessedOnceAndTheRunEndsClean)
{
    addFileTargets(window.targets, 50);
    startRun(window);
    ASSERT_TRUE(waitForRun());

    const std::vector<std::string> lines = window.allLines();
    long previous = -1;
    for (const char* expected : {"Begin processing at ", "Verbose messages are disabled.", "50 initial targets to process.",
                                 "Processing targets...", "Processing complete."}) {
        const long at = find(lines, expected);
        EXPECT_GT(at, previous) << expected;
        previous = at;
    }
    EXPECT_NE(lines.front().find(" with Quillmark Orvane v22.0300."), std::string::npos) << lines.front();
    EXPECT_EQ(window.count("*** Processing aborted"), 0);

    std::vector<std::string> processed = step.all();
    std::sort(processed.begin(), processed.end());
    EXPECT_EQ(processed.size(), 50u);
    EXPECT_EQ(std::unique(processed.begin(), processed.end()), processed.end());

    EXPECT_FALSE(window.job());
    EXPECT_TRUE(window.seenJob.expired());
    EXPECT_EQ(window.windowFlags.load() & KyBatchWizardWindow::WindowProcessing, 0u);
    EXPECT_EQ(TBatchJobThread::liveThreads(), 0);
    EXPECT_FALSE(window.offWindowThread);
    // The last hand-over brings the full bar and the complete status.
    ASSERT_FALSE(window.overall.empty());
    EXPECT_EQ(window.overall.back(), std::make_pair(0, 8u));
    EXPECT_EQ(window.status, std::vector<uint32_t>{4});
    // The list's own targets are never the run's.
    for (size_t i = 0; i < window.targets.size(); ++i)
        EXPECT_FALSE(window.targets.at(i)->flags & BatchWizTargetClass::FlagStarted);
}

TEST_F(BatchRun, AThrowingTargetGivesItsLineAndTheRunGoesOn)
{
    addFileTargets(window.targets, 5);
    step.failOn = "page3.html";
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("2011032001: the engine refused it"), 1);
    EXPECT_EQ(step.all().size(), 5u);
    EXPECT_GE(find(window.allLines(), "Processing complete."), 0);
}

TEST_F(BatchRun, AThrowingPhaseShowsItsBoxAndTheEndStepsStillRun)
{
    addFileTargets(window.targets, 3);
    window.throwOnList = true;
    startRun(window);
    ASSERT_TRUE(waitForRun());
    const std::vector<std::string> boxes = jobBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("2011031502: the list is gone\n\nPlease report this to ", 0), 0u) << boxes[0];
    EXPECT_GE(find(window.allLines(), "Processing complete."), 0);
    EXPECT_TRUE(step.all().empty());
    EXPECT_FALSE(window.job());
    EXPECT_EQ(window.windowFlags.load() & KyBatchWizardWindow::WindowProcessing, 0u);
}

// The control thread fails while the work thread is busy with the queue: the job goes only after the
// work thread has let go of it.
TEST_F(BatchRun, AFailingMainPhaseReleasesTheJobOnlyAfterTheWorkThreadHasEnded)
{
    addFileTargets(window.targets, 150);
    Gate gate;
    step.block = [&] { gate.wait(); };
    std::atomic<bool> thrown{false};
    clock.onSleep = [&](unsigned int ms) {
        // The back-pressure wait of the control thread with more than 100 targets queued, while the
        // work thread is inside its first target.
        if (ms != 1000 || thrown.load()) return;
        while (step.started.load() == 0) std::this_thread::yield();
        thrown.store(true);
        throw Exception(u"the downloads failed");
    };
    startRun(window);
    ASSERT_TRUE(waitFor([&] { return thrown.load(); }));
    // The control thread now waits in its end steps for the work thread (which waits for nothing).
    const size_t waits = clock.waitCount();
    ASSERT_TRUE(waitFor([&] { return clock.waitCount() > waits + 5; }));
    EXPECT_TRUE(window.job());
    gate.open();
    ASSERT_TRUE(waitForRun());
    ASSERT_TRUE(thrown.load());
    const std::vector<std::string> boxes = jobBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("2011031502: the downloads failed", 0), 0u) << boxes[0];
    EXPECT_EQ(step.all().size(), 1u);  // the queue was emptied: the run stops
    EXPECT_EQ(step.jobGone.load(), 0);
    EXPECT_TRUE(window.seenJob.expired());
}

TEST_F(BatchRun, AJobTheWindowStillReadsOutlivesTheRunUntilTheWindowLetsGo)
{
    addFileTargets(window.targets, 3);
    window.holdJob = true;
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_FALSE(window.job());
    ASSERT_TRUE(window.held);
    EXPECT_EQ(window.held->targetsStarted.load(), 3);
    window.held.reset();
    EXPECT_TRUE(window.seenJob.expired());
}

TEST_F(BatchRun, AThrowingEndStepStillLeavesTheProcessingStateAndFreesTheJob)
{
    addFileTargets(window.targets, 3);
    window.throwOnLine = "Processing complete.";
    startRun(window);
    ASSERT_TRUE(waitForRun());
    const std::vector<std::string> boxes = jobBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("2021071600: the progress view is gone", 0), 0u) << boxes[0];
    EXPECT_FALSE(window.job());
    EXPECT_TRUE(window.seenJob.expired());
    EXPECT_EQ(window.windowFlags.load() & KyBatchWizardWindow::WindowProcessing, 0u);
}

// The work thread holds the first target until the test lets it go, so that the others wait in the
// queue when the pause comes.
TEST_F(BatchRun, PauseStopsTheWorkThreadFirstAndStopWhilePausedEndsOnceThePauseIsCleared)
{
    addFileTargets(window.targets, 4);
    Gate gate;
    step.block = [&] { gate.wait(); };
    startRun(window);
    ASSERT_TRUE(waitFor([&] {
        auto job = window.job();
        return job && job->queuedCount.load() == 3;
    }));
    window.controlWord.fetch_or(KyBatchWizardWindow::ControlPause);
    gate.open();
    ASSERT_TRUE(waitFor([&] { return window.count("Control thread paused.") == 1; }));
    const std::vector<std::string> lines = window.allLines();
    const long work = find(lines, "DLL work thread paused with 3 jobs (with 0 bytes) waiting in the work queue.");
    EXPECT_GE(work, 0);
    EXPECT_GT(find(lines, "Control thread paused."), work);
    EXPECT_EQ(step.all().size(), 1u);

    // Stop while paused: both threads stay in their pause waits for a while...
    window.controlWord.fetch_or(KyBatchWizardWindow::ControlStop);
    const size_t waits = clock.waitCount();
    ASSERT_TRUE(waitFor([&] { return clock.waitCount() > waits + 20; }));
    EXPECT_EQ(TBatchJobThread::liveThreads(), 2);
    // ... and end once the pause is cleared, with one abort line.
    window.controlWord.fetch_and(~KyBatchWizardWindow::ControlPause);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("*** Processing aborted due to problem or by user request. ***"), 1);
    EXPECT_EQ(step.all().size(), 1u);  // nothing starts after a stop
    EXPECT_FALSE(window.job());
}

TEST_F(BatchRun, AnEmptyListStartsAndStopsTheWorkThreadOnce)
{
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_GE(find(window.allLines(), "0 initial targets to process."), 0);
    EXPECT_TRUE(step.all().empty());
    EXPECT_EQ(window.count("Processing complete."), 1);
}

}  // namespace
