// A validation run over files runs its engine jobs ahead of the work thread (BatchEngineRunAhead):
// the lines, counts and totals are those of a run that takes one target at a time, a failed engine
// run still gives its lines in its target's turn, and a stop gives the engine handles of the
// targets taken ahead back without starting them. The engine's runs by themselves: a run taken
// back before the engine started it never runs, a wait for a later run ends at the end of the
// engine's current run once the job stops, and the run the work thread waits for is one the engine
// has.
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <regex>
#include <thread>

#include "../platform/ThreadState.h"
#include "BatchEngineRunAhead.h"
#include "BatchEngineSupport.h"

using namespace batchtest;

namespace {

// The engine's own step passed through: with a step installed, the work thread takes one target at
// a time.
class OneByOneStep : public KyBatchTargetStep {
public:
    OneByOneStep() { KySetBatchTargetStep(this); }
    ~OneByOneStep() override { KySetBatchTargetStep(nullptr); }
    void process(BatchWizardJobClass& job, BatchWizTargetClass& target) override
    {
        KyBatchEngineTargetStep().process(job, target);
    }
};

// What a run gave: its lines (times and durations as "#") and its counts.
struct RunOutcome {
    std::vector<std::string> lines;
    std::vector<std::pair<long long, long long>> counts;  // per target, in the list's order
    long long errors = 0, warnings = 0, withErrors = 0, withWarnings = 0, clean = 0;
    int started = 0;
    uint64_t validated = 0;
};

class BatchEngineRunAheadTest : public EngineBatchSandbox {
protected:
    void SetUp() override
    {
        EngineBatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(3);  // verbose: the counts' lines too
    }

    std::vector<std::string> documents()
    {
        const std::string folder = fixture("validation-counts");
        // A missing file makes the engine run fail: its problem line comes in its turn.
        return {folder + "/errors.html", folder + "/valid.html", temp("missing.html"), folder + "/style.css",
                folder + "/warnings.html", folder + "/errors.html"};
    }

    RunOutcome run(FakeWindow& window, const std::vector<std::string>& files)
    {
        RunOutcome out;
        window.holdJob = true;
        addFiles(window, files);
        startRun(window);
        EXPECT_TRUE(waitForRun());
        if (!window.held) {
            ADD_FAILURE() << "no job";
            return out;
        }
        // From the main phase on (the first phase tells of the report files an earlier run left).
        static const std::regex variable(R"(\d+:\d+:\d+|\d+\.\d+( seconds?)?)");
        bool main = false;
        for (const std::string& line : window.allLines()) {
            main = main || line == "Processing targets...";
            // Whether the work thread is still ending when the passes end is a matter of timing.
            if (main && line != "Waiting for DLL thread to finish...")
                out.lines.push_back(std::regex_replace(line, variable, "#"));
        }
        const BatchWizardJobClass& job = *window.held;
        for (size_t i = 0; i < job.targets.size(); ++i)
            out.counts.emplace_back(job.targets.at(i)->errorCount, job.targets.at(i)->warningCount);
        out.errors = job.errorTotal;
        out.warnings = job.warningTotal;
        out.withErrors = job.docsWithErrors;
        out.withWarnings = job.docsWithWarnings;
        out.clean = job.docsWithoutErrorsOrWarnings;
        out.started = job.targetsStarted.load();
        out.validated = job.targetsValidated.load();
        window.held.reset();
        return out;
    }
};

TEST_F(BatchEngineRunAheadTest, LinesCountsAndTotalsAreThoseOfARunThatTakesOneTargetAtATime)
{
    FakeWindow aheadWindow;
    const RunOutcome ahead = run(aheadWindow, documents());
    RunOutcome oneByOne;
    {
        OneByOneStep step;
        FakeWindow window;
        oneByOne = run(window, documents());
    }
    EXPECT_EQ(ahead.lines, oneByOne.lines);
    EXPECT_EQ(ahead.counts, oneByOne.counts);
    EXPECT_EQ(ahead.errors, oneByOne.errors);
    EXPECT_EQ(ahead.warnings, oneByOne.warnings);
    EXPECT_EQ(ahead.withErrors, oneByOne.withErrors);
    EXPECT_EQ(ahead.withWarnings, oneByOne.withWarnings);
    EXPECT_EQ(ahead.clean, oneByOne.clean);
    EXPECT_EQ(ahead.started, oneByOne.started);
    EXPECT_EQ(ahead.validated, oneByOne.validated);
    EXPECT_EQ(ahead.validated, 5u);

    // The failed run's lines come right after its own opening line, before the next target's.
    const auto at = [&](const std::string& prefix) {
        for (size_t i = 0; i < ahead.lines.size(); ++i)
            if (ahead.lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
        return -1L;
    };
    const long missing = at("Validating: \"" + temp("missing.html") + "\"...");
    const long problem = at("*** A problem occurred processing the target \"" + temp("missing.html") + "\". Details: ");
    ASSERT_GE(missing, 0);
    EXPECT_EQ(problem, missing + 1) << ::testing::PrintToString(ahead.lines);
    // Every engine handle of both runs is freed.
    EXPECT_EQ(QXEGetNumberOfHandles(), 1);
}

TEST_F(BatchEngineRunAheadTest, AStopGivesTheHandlesOfTheTargetsTakenAheadBackWithoutStartingThem)
{
    const std::string source = readFile(fixture("validation-counts/errors.html"));
    std::vector<std::string> files;
    for (int i = 0; i < 60; ++i) {
        files.push_back(temp("page" + std::to_string(100 + i) + ".html"));
        writeFile(files.back(), source);
    }
    StoppingWindow window;
    window.stopAt = "Validating: \"";
    const RunOutcome outcome = run(window, files);

    int validating = 0;
    for (const std::string& line : outcome.lines) validating += line.rfind("Validating: \"", 0) == 0;
    EXPECT_GT(validating, 0);
    EXPECT_LT(validating, 60);
    // Only the targets whose step ran were started and validated; the others kept no results.
    EXPECT_EQ(outcome.started, validating);
    EXPECT_EQ(outcome.validated, static_cast<uint64_t>(validating));
    int withCounts = 0;
    for (const auto& [errors, warnings] : outcome.counts) withCounts += errors >= 0;
    EXPECT_EQ(withCounts, validating);
    EXPECT_EQ(window.count("*** Processing aborted due to problem or by user request. ***"), 1);
    EXPECT_EQ(QXEGetNumberOfHandles(), 1);
}

// ---- the engine's runs by themselves ----

class EngineRuns : public EngineBatchSandbox {
protected:
    void TearDown() override
    {
        for (const auto& target : targets)
            if (target->jobhandle >= 0) QXEFreeHandle(target->jobhandle, 0);
        EngineBatchSandbox::TearDown();
    }
    // A run of an engine job that validates file.
    BatchEngineRun& runOf(const std::string& file)
    {
        targets.push_back(std::make_unique<BatchWizTargetClass>(nullptr));
        BatchWizTargetClass& target = *targets.back();
        target.jobhandle = QXEGetNewHandle(QXEKindJob);
        EXPECT_GE(QXESetInteger(target.jobhandle, QXEJobIntType, QXEJobTypeValidate), 0);
        EXPECT_GE(QXESetInteger(target.jobhandle, QXEJobIntSource, QXESourceFile), 0);
        EXPECT_GE(QXESetStringW(target.jobhandle, QXEJobTextFile, w(file).c_str()), 0);
        runs.push_back(std::make_unique<BatchEngineRun>());
        runs.back()->target = &target;
        return *runs.back();
    }
    // A document the engine takes a good while over (tens of milliseconds and more).
    std::string slowDocument(const std::string& name)
    {
        std::string text = "<!DOCTYPE html>\n<html><head><title>Slow</title></head><body>\n";
        for (int i = 0; i < 10000; ++i) text += "<p>Paragraph <b>" + std::to_string(i) + "</p>\n";
        text += "</body></html>\n";
        writeFile(temp(name), text);
        return temp(name);
    }
    static void freeResults(BatchEngineRun& run)
    {
        if (run.results >= 0) QXEFreeHandle(run.results, 0);
    }

    std::vector<std::unique_ptr<BatchWizTargetClass>> targets;
    std::vector<std::unique_ptr<BatchEngineRun>> runs;
};

TEST_F(EngineRuns, ARunTakenBackBeforeTheEngineStartedItNeverRuns)
{
    BatchEngineRunAhead engine(configuration, {});
    BatchEngineRun& slow = runOf(slowDocument("slow.html"));
    BatchEngineRun& next = runOf(fixture("validation-counts/errors.html"));
    engine.submit(slow);
    engine.submit(next);
    EXPECT_TRUE(engine.withdraw(next));
    EXPECT_TRUE(engine.isDone(next));
    engine.await(slow);
    EXPECT_GE(slow.results, 0);
    EXPECT_EQ(next.results, -1);
    freeResults(slow);
    // Ended, the engine thread has run nothing more.
    EXPECT_EQ(next.results, -1);
    EXPECT_TRUE(engine.withdraw(slow)) << "a run done is done";
}

TEST_F(EngineRuns, AWaitForALaterRunEndsWithTheEnginesCurrentRunOnceTheJobStops)
{
    std::atomic<bool> stopping{false};
    auto engine = std::make_unique<BatchEngineRunAhead>(configuration, [&] { return stopping.load(); });
    std::vector<BatchEngineRun*> submitted;
    for (int i = 0; i < 3; ++i) {
        submitted.push_back(&runOf(slowDocument("slow" + std::to_string(i) + ".html")));
        engine->submit(*submitted.back());
    }
    // The job stops while this thread waits for the last run.
    const pid_t waiting = threadstate::currentThread();
    std::thread stop([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!threadstate::asleep(waiting) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        stopping.store(true);
    });
    engine->awaitUnlessStopping(*submitted.back());
    stop.join();
    EXPECT_FALSE(engine->isDone(*submitted.back()));
    // Taken back last first, then the one running awaited, as a stopped work thread does.
    for (auto run = submitted.rbegin(); run != submitted.rend(); ++run) engine->withdraw(**run);
    for (BatchEngineRun* run : submitted) engine->await(*run);
    engine.reset();
    EXPECT_EQ(submitted.back()->results, -1);
    for (BatchEngineRun* run : submitted) freeResults(*run);
}

// The work thread waits for a run the engine has: a later run whose setup failed was never handed
// over and is done already, and waiting for it would not wait at all.
struct AwaitCase {
    std::vector<bool> handedOver;  // the runs in flight, the first not done
    size_t awaited;
};

class RunToAwait : public ::testing::TestWithParam<AwaitCase> {};

TEST_P(RunToAwait, IsOneTheEngineHasAndLeavesTheRunsAfterItPending)
{
    std::deque<std::unique_ptr<BatchEngineRun>> runs;
    for (bool handed : GetParam().handedOver) {
        runs.push_back(std::make_unique<BatchEngineRun>());
        runs.back()->handedOver = handed;
        runs.back()->done = !handed;
    }
    EXPECT_EQ(BatchEngineRunAhead::runToAwait(runs), GetParam().awaited);
}

INSTANTIATE_TEST_SUITE_P(Table, RunToAwait,
                         ::testing::Values(AwaitCase{{true}, 0}, AwaitCase{{true, true, true}, 0},
                                           AwaitCase{{true, true, true, true, true}, 2},
                                           AwaitCase{{true, true, false, true, true}, 1},
                                           AwaitCase{{true, false, false, true, true}, 0},
                                           AwaitCase{{true, true, true, false}, 1}));

}  // namespace
