// The job's work queue, its back-pressure (waits seen through the recording clock) and its progress
// cache, driven step by step on the test's threads.
#include <thread>

#include "BatchRunSupport.h"
#include "FileStore.h"
#include "GlobalConfigClass.h"

using namespace batchtest;

namespace {

// Fixture for the tests below, which call the job's methods directly on the test's own threads.
// Where a work thread is needed, a non-null pointer stands for it, and the clock's onSleep hook
// does the work that would happen during a wait.
class BatchJob : public BatchSandbox {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the next line already reaches through program to
        // its options.
        BatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);  // moderate
        application();
    }
    // Makes count targets of the test's own (the queue never owns its targets).
    std::vector<BatchWizTargetClass*> make(int count)
    {
        std::vector<BatchWizTargetClass*> made;
        for (int i = 0; i < count; ++i) {
            // Each target is allocated separately, so the raw pointers handed out stay good when a
            // later call to make() grows this vector.
            owned.push_back(std::make_unique<BatchWizTargetClass>(&job));
            made.push_back(owned.back().get());
        }
        return made;
    }
    // Counts the slots that hold a target. A take leaves a null in its slot rather than shortening
    // the vector, so workQueue.size() would count too many.
    size_t filledSlots()
    {
        std::lock_guard lock(job.workQueueMutex);
        return static_cast<size_t>(std::count_if(job.workQueue.begin(), job.workQueue.end(),
                                                 [](BatchWizTargetClass* t) { return t != nullptr; }));
    }

    FakeClock clock;
    FakeWindow window;
    // The job is built from window and so has to be declared after it.
    BatchWizardJobClass job{window, -1};
    // Declared after job, so the targets are destroyed before the job whose address they were
    // given.
    std::vector<std::unique_ptr<BatchWizTargetClass>> owned;
};

// ---- queue ----

TEST_F(BatchJob, ATargetOfferedTwiceIsQueuedOnce)
{
    BatchWizTargetClass* target = make(1)[0];
    job.process_ReadyForDLL(target, false);
    job.process_ReadyForDLL(target, false);
    EXPECT_EQ(job.queuedCount.load(), 1);
    EXPECT_EQ(job.getNumTargetsReadyForDLLProcessing_CS(), 1u);
    // The pre-check turns down a target that is already in the queue.
    EXPECT_FALSE(job.process_ReadyForDLLPreCheck(target));
}

TEST_F(BatchJob, NewTargetsFillTheFirstEmptySlotOnceTakesHaveStarted)
{
    const std::vector<BatchWizTargetClass*> t = make(6);
    for (int i = 0; i < 4; ++i) job.process_ReadyForDLL(t[i], false);
    // The address is the job's own, not that of a thread object. It only makes the pointer
    // non-null, and null is put back once the takes are done.
    job.workThread.store(reinterpret_cast<TBatchJobThreadForDLLWork*>(&job));  // alive: takes wait rather than end
    EXPECT_EQ(job.getTargetReadyForDLLProcessing(), t[0]);
    EXPECT_EQ(job.getTargetReadyForDLLProcessing(), t[1]);
    job.process_ReadyForDLL(t[4], false);
    job.process_ReadyForDLL(t[5], false);
    job.workThread.store(nullptr);
    // Taking t[0] and t[1] empties slots 0 and 1, which t[4] and t[5] then fill. Takes follow slot
    // order, not the order of arrival, so t[4] comes out before the older t[2].
    EXPECT_EQ(job.workQueue, (std::vector<BatchWizTargetClass*>{t[4], t[5], t[2], t[3]}));
    EXPECT_EQ(job.getTargetReadyForDLLProcessing(), t[4]);
    // Four targets were in the queue before this last take, so three are left, while the vector
    // keeps its four slots.
    EXPECT_EQ(job.queuedCount.load(), 3);
    EXPECT_EQ(job.getNumTargetsReadyForDLLProcessing_CS(), 4u);  // slots, the emptied one included
}

// Two consumers race one producer, the test's own thread. Each consumer stops at 3000, so 4000 of
// the 10000 targets must remain, and the atomic count can be compared with a real count of the
// slots.
TEST_F(BatchJob, QueuedCountMatchesTheFilledSlotsUnderTakesFromTwoThreads)
{
    constexpr int Count = 10000;
    const std::vector<BatchWizTargetClass*> targets = make(Count);
    job.workThread.store(reinterpret_cast<TBatchJobThreadForDLLWork*>(&job));
    std::atomic<int> taken{0};
    std::atomic<bool> producing{true};
    const auto consume = [&](int limit) {
        int mine = 0;
        // Neither consumer can leave before its limit: while producing is true the loop goes on,
        // and afterwards at least 4000 targets are still queued.
        while (mine < limit && (producing.load() || job.queuedCount.load() > 0)) {
            // Yielding here avoids a take on an empty queue, which would wait on the clock while a
            // work thread is marked as present.
            if (job.queuedCount.load() == 0) {
                std::this_thread::yield();
                continue;
            }
            // The other consumer may take a target between the count check and this call, so only
            // a non-null result counts towards the limit.
            if (job.getTargetReadyForDLLProcessing()) ++mine;
        }
        taken.fetch_add(mine);
    };
    std::thread first(consume, 3000), second(consume, 3000);
    for (BatchWizTargetClass* target : targets) job.process_ReadyForDLL(target, false);
    // Cleared only after the last offer, so a consumer that finds the queue empty for a moment
    // doesn't take that for the end.
    producing.store(false);
    first.join();
    second.join();
    EXPECT_EQ(taken.load(), 6000);
    EXPECT_EQ(job.queuedCount.load(), Count - 6000);
    EXPECT_EQ(filledSlots(), static_cast<size_t>(job.queuedCount.load()));
    job.workThread.store(nullptr);
    job.controlWord.fetch_or(KyBatchWizardWindow::ControlPause);
    // The first sleep clears the pause bit, as a user resuming the job would, so that the pause
    // can end.
    clock.onSleep = [&](unsigned int) { job.controlWord.fetch_and(~KyBatchWizardWindow::ControlPause); };
    EXPECT_NO_THROW(job.Pause_DLLThread());  // checks the same invariant
}

TEST_F(BatchJob, StopEmptiesTheQueueAndTheWorkThreadsNextTakeIsNull)
{
    for (BatchWizTargetClass* target : make(3)) job.process_ReadyForDLL(target, false);
    job.setStopDLLProcessing();
    EXPECT_EQ(job.queuedCount.load(), 0);
    // A stop removes the slots themselves, whereas a take would leave them behind as nulls.
    EXPECT_EQ(job.getNumTargetsReadyForDLLProcessing_CS(), 0u);
    EXPECT_EQ(job.getTargetReadyForDLLProcessing(), nullptr);
    // The take on the stopped queue returned null at once, without a sleep.
    EXPECT_TRUE(clock.recorded().empty());
}

// ---- back-pressure ----

struct PressureCase {
    int queued;
    // Written straight into queuedBytes, so a case can exceed the byte limit without targets of
    // that size.
    uint64_t bytes;
    // The argument of each expected sleep, in order.
    std::vector<unsigned int> waits;
    std::vector<std::string> lines;
    // One target leaves the queue per wait, so this is queued less the number of waits.
    int remaining;
};

class BackPressure : public BatchJob, public ::testing::WithParamInterface<PressureCase> {};

TEST_P(BackPressure, WaitsAndLinesFollowTheQueue)
{
    const PressureCase& c = GetParam();
    for (BatchWizTargetClass* target : make(c.queued)) job.process_ReadyForDLL(target, false);
    // Stored after the offers, so that the case's figure stands whatever they did to the counter.
    job.queuedBytes.store(c.bytes);
    job.workThread.store(reinterpret_cast<TBatchJobThreadForDLLWork*>(&job));
    // Each wait stands for the work thread taking one target (and, for bytes, all of them).
    clock.onSleep = [&](unsigned int) {
        job.getTargetReadyForDLLProcessing();
        if (job.queuedBytes.load() > 0) job.queuedBytes.store(0);
    };
    job.slowDownControlThread();
    job.workThread.store(nullptr);
    EXPECT_EQ(clock.recorded(), c.waits);
    EXPECT_EQ(drainLines(job), c.lines);
    EXPECT_EQ(job.queuedCount.load(), c.remaining);
}

// Up to 250 jobs cost at most one wait, longer for the longer queue. Above 300 the waits go on in
// steps of 500 until 275 jobs are left: 301 - 275 = 26 waits. In the last row the byte limit
// decides: the first wait clears the bytes, and no more waits follow although 399 jobs remain.
INSTANTIATE_TEST_SUITE_P(
    Table, BackPressure,
    ::testing::Values(
        PressureCase{100, 0, {}, {}, 100}, PressureCase{150, 0, {1000}, {}, 149},
        PressureCase{250, 0, {3000}, {}, 249},
        PressureCase{301, 0, std::vector<unsigned int>(26, 500),
                     {"Taking a break because over 300 jobs (301) to work on in the job queue."}, 275},
        PressureCase{400, 25000001, {500},
                     {"Taking a break because over 25,000,000 bytes (25000001) to work on in the job queue."}, 399}));

// A pass that queues nothing waits for the work thread: while many targets wait, until few do;
// with few waiting, until the queue is empty, however many slots the work thread has emptied.
// When the work thread has finished everything meanwhile, the run ends there, unless it followed
// a target from its last one.
struct PassCase {
    int queued;
    // Targets taken before the pass starts, so queued less taken are still waiting while the
    // vector keeps all its slots.
    int taken;
    std::vector<unsigned int> waits;
    bool finishedDuringWait = false;
    bool followsOne = false;
    // The expected result of process_Pass(); false goes with JobStopWork being set.
    bool passAgain = true;
};

class PassWait : public BatchJob, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassWait, APassThatQueuesNothingWaitsForTheWorkThread)
{
    const PassCase& c = GetParam();
    const std::vector<BatchWizTargetClass*> targets = make(c.queued);
    for (BatchWizTargetClass* target : targets) job.process_ReadyForDLL(target, false);
    job.workThread.store(reinterpret_cast<TBatchJobThreadForDLLWork*>(&job));
    for (int i = 0; i < c.taken; ++i) ASSERT_EQ(job.getTargetReadyForDLLProcessing(), targets[size_t(i)]);
    if (c.finishedDuringWait)
        clock.onSleep = [&](unsigned int) {
            // This take returns null when nothing is left, which ends the loop. The other take
            // would wait on the emptied queue, from inside the hook that serves the wait.
            while (job.getTargetReadyIfWaiting()) {}
            if (c.followsOne)
                BatchWizardJobClass::addTarget(&job, job.followedTargets.get(), u"/site/followed.html",
                                               0x8 | BatchWizardJobClass::AddNoWindow);
            job.jobFlags.fetch_or(BatchWizardJobClass::JobQueueEmpty);  // as the work thread finds it
        };
    EXPECT_EQ(job.process_Pass(), c.passAgain);
    job.workThread.store(nullptr);
    EXPECT_EQ(clock.recorded(), c.waits);
    EXPECT_EQ((job.jobFlags.load() & BatchWizardJobClass::JobStopWork) != 0, !c.passAgain);
    // The target added to followedTargets during the wait has become one of the job's targets by
    // the time the pass returns.
    EXPECT_EQ(job.targets.size(), c.followsOne ? 1u : 0u);
}

// The wait depends on what is left: 30 - 5 = 25 targets give 1000, while 15 or 5 give 250. The
// first three rows set no hook, so nothing is taken during the wait, and the pass still returns
// after a single one.
INSTANTIATE_TEST_SUITE_P(Table, PassWait,
                         ::testing::Values(PassCase{30, 5, {1000}}, PassCase{30, 15, {250}}, PassCase{10, 5, {250}},
                                           PassCase{10, 5, {250}, true, false, false},
                                           PassCase{10, 5, {250}, true, true, true}));

TEST_F(BatchJob, NoBackPressureOnceStopped)
{
    for (BatchWizTargetClass* target : make(350)) job.process_ReadyForDLL(target, false);
    job.workThread.store(reinterpret_cast<TBatchJobThreadForDLLWork*>(&job));
    // With 350 targets queued, over the limit of 300, only this stop bit keeps the call from
    // waiting and adding its line.
    job.controlWord.fetch_or(KyBatchWizardWindow::ControlStop);
    job.slowDownControlThread();
    job.workThread.store(nullptr);
    EXPECT_TRUE(clock.recorded().empty());
    EXPECT_TRUE(drainLines(job).empty());
}

// ---- progress ----

struct KindCase {
    uint32_t kind;
    bool quiet, moderate, verbose;
};

class ProgressKinds : public BatchJob, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ProgressKinds, ShownByTheOptionsVerbosity)
{
    const KindCase& c = GetParam();
    for (int level : {1, 2, 3}) {
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(level);
        job.progress_AddLine(c.kind, u"line", BatchWizardJobClass::LinePlain);
        const bool expected = level == 1 ? c.quiet : level == 2 ? c.moderate : c.verbose;
        // Draining at every level also empties the cache, so a line shown at one level isn't
        // counted again at the next.
        EXPECT_EQ(drainLines(job).size(), expected ? 1u : 0u) << "kind " << c.kind << " level " << level;
        EXPECT_EQ(job.displayProgressLineVerbosity(c.kind), expected);
    }
}

// A kind is shown when its number is no higher than the verbosity level: kind 2 appears from level
// 2 on, and kind 4 exceeds all three levels.
INSTANTIATE_TEST_SUITE_P(Table, ProgressKinds,
                         ::testing::Values(KindCase{1, true, true, true}, KindCase{2, false, true, true},
                                           KindCase{3, false, false, true}, KindCase{4, false, false, false}));

TEST_F(BatchJob, DebugLogGetsKindOneAndMaskedFlagsWhetherShownOrNot)
{
    program->flags |= GlobalConfigClass::FlagDebugLog;
    BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);
    // Kind 3 is hidden at level 2, but LineImportant gets it into the log, where the entry starts
    // with kind and flags: "3, 1024". The next line differs only in its flag and is left out.
    job.progress_AddLine(BatchWizardJobClass::KindVerbose, u"hidden but logged", BatchWizardJobClass::LineImportant);
    job.progress_AddLine(BatchWizardJobClass::KindVerbose, u"hidden and not logged", BatchWizardJobClass::LinePlain);
    job.progress_AddLine(BatchWizardJobClass::KindNotQuiet, u"shown, not logged", BatchWizardJobClass::LinePlain);
    job.progress_AddLine(BatchWizardJobClass::KindAlways, u"always logged", BatchWizardJobClass::LinePlain);
    // LineNotShown keeps the line from the window only; being of kind one, it is still logged.
    job.progress_AddLine(BatchWizardJobClass::KindAlways, u"never shown", BatchWizardJobClass::LineNotShown);
    program->flags &= ~GlobalConfigClass::FlagDebugLog;
    const std::string log = readFile(u8(program->getDebugLogFilename()));
    EXPECT_NE(log.find("progress_AddLine(): 3, 1024: hidden but logged"), std::string::npos) << log;
    EXPECT_EQ(log.find("hidden and not logged"), std::string::npos);
    EXPECT_EQ(log.find("shown, not logged"), std::string::npos);
    EXPECT_NE(log.find("progress_AddLine(): 1, 1: always logged"), std::string::npos);
    EXPECT_NE(log.find("progress_AddLine(): 1, 32: never shown"), std::string::npos);
    EXPECT_EQ(drainLines(job), (std::vector<std::string>{"shown, not logged", "always logged"}));
}

TEST_F(BatchJob, APercentageLineReplacesTheWaitingOne)
{
    job.progress_AddLine(BatchWizardJobClass::KindAlways, u"Pages: 10% complete",
                         BatchWizardJobClass::LinePlain | BatchWizardJobClass::LinePercentage
                             | BatchWizardJobClass::LineCarried);
    job.progress_AddLine(BatchWizardJobClass::KindAlways, u"Pages: 20% Complete",
                         BatchWizardJobClass::LinePlain | BatchWizardJobClass::LinePercentage
                             | BatchWizardJobClass::LineCarried);
    job.progress_AddLine(BatchWizardJobClass::KindAlways, u"plain", BatchWizardJobClass::LinePlain);
    job.progress_AddLine(BatchWizardJobClass::KindAlways, u"Pages: 30% complete",
                         BatchWizardJobClass::LinePlain | BatchWizardJobClass::LinePercentage
                             | BatchWizardJobClass::LineCarried);
    // A percentage line replaces only the line directly before it. 20% takes the place of 10%,
    // whatever the case of "complete", but "plain" stands between 20% and 30%, so both of those
    // stay.
    EXPECT_EQ(drainLines(job), (std::vector<std::string>{"Pages: 20% Complete", "plain", "Pages: 30% complete"}));
    // Cache entries are reused after a hand-over.
    job.progress_AddLine(BatchWizardJobClass::KindAlways, u"again", BatchWizardJobClass::LinePlain);
    EXPECT_EQ(drainLines(job), std::vector<std::string>{"again"});
}

TEST_F(BatchJob, TheThirtiethLineOrFlag0x80HandsOverAtOnce)
{
    TBatchJobThread control(window, {}, 0);
    job.controlThread = &control;
    for (int i = 1; i < 30; ++i)
        job.progress_AddLine(BatchWizardJobClass::KindAlways, u"line", BatchWizardJobClass::LinePlain);
    // The 29 lines so far are only cached; the next one brings the count to 30 and sends them all
    // in one hand-over.
    EXPECT_EQ(window.handOvers, 0);
    job.progress_AddLine(BatchWizardJobClass::KindAlways, u"thirtieth", BatchWizardJobClass::LinePlain);
    EXPECT_EQ(window.handOvers, 1);
    EXPECT_EQ(window.lines.size(), 30u);
    job.progress_AddLine(BatchWizardJobClass::KindAlways, u"urgent",
                         BatchWizardJobClass::LinePlain | BatchWizardJobClass::LineHandOver);
    EXPECT_EQ(window.handOvers, 2);
    EXPECT_EQ(window.lines.back(), "urgent");
    // A line that isn't to be shown neither enters the cache nor triggers a hand-over, even with
    // LineHandOver set.
    job.progress_AddLine(BatchWizardJobClass::KindAlways, u"hidden",
                         BatchWizardJobClass::LineNotShown | BatchWizardJobClass::LineHandOver);
    EXPECT_EQ(window.handOvers, 2);
    EXPECT_EQ(job.cachedLineCount.load(), 0);
    // control is a local that dies with this test, while job belongs to the fixture and lives
    // longer, so the pointer must be cleared first.
    job.controlThread = nullptr;
}

TEST_F(BatchJob, PendingValuesAreDroppedWhenTheMutexIsBusy)
{
    {
        std::lock_guard busy(job.progressMutex);
        // The calls come from a second thread because the one holding the mutex can't stand for a
        // rival that finds it busy.
        std::thread other([&] {
            job.progress_SetOverall(10, BatchWizardJobClass::OverallSet);
            job.progress_SetStatus(4);
            job.progress_SetSecond(1, 2, 3, 0x40);
        });
        other.join();  // returns although the mutex stays held: nothing waited
    }
    KyBatchPendingProgress none = job.progress_TakePending();
    // The mutex is free again by now, so an empty result shows that the values were dropped, not
    // kept for later.
    EXPECT_FALSE(none.overall || none.status || none.second);
    job.progress_SetOverall(15, BatchWizardJobClass::OverallSet);
    const KyBatchPendingProgress some = job.progress_TakePending();
    EXPECT_TRUE(some.overall);
    EXPECT_EQ(some.overallValue, 15);
    EXPECT_EQ(some.overallMode, 4u);
}

TEST_F(BatchJob, TheAbortLineComesOnceWhenManyThreadsSeeTheStopTogether)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            // The text is null because the job supplies the wording of the abort line itself.
            job.progress_AddLine(BatchWizardJobClass::KindAlways, nullptr, BatchWizardJobClass::LineAbort);
        });
    go.store(true);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(drainLines(job), std::vector<std::string>{"*** Processing aborted due to problem or by user request. ***"});
}

TEST_F(BatchJob, AUserFunctionErrorLineNamesTheFunctionAndTheError)
{
    ErrorStore2 error;
    error.setError(2026121401, u"bad token");
    job.printError_InUserFunction(u"onTargetCanAdd", &error);
    EXPECT_EQ(drainLines(job),
              std::vector<std::string>{"An error occurred in the onTargetCanAdd() user function: 2026121401: bad token"});
}

// ---- small services ----

TEST_F(BatchJob, CaseInsensitivePatternsFollowTheirSeparators)
{
    job.setString(2, u"a;*.htm");
    EXPECT_FALSE(job.isTargetCI(StrStore(u"/x/page.htm")));
    job.setString(2, u";;*.htm;;");
    // Empty entries between doubled semicolons match nothing by themselves, or the .css path below
    // would be accepted too.
    EXPECT_TRUE(job.isTargetCI(StrStore(u"/x/page.htm")));
    EXPECT_FALSE(job.isTargetCI(StrStore(u"/x/page.css")));
    job.setString(2, u"*");
    EXPECT_TRUE(job.isTargetCI(StrStore(u"/x/page.css")));
    job.setString(2, u"");
    EXPECT_FALSE(job.isTargetCI(StrStore(u"/x/page.htm")));
}

TEST_F(BatchJob, MemoryLimitGivesOneLineAndStopsTheWorkEveryTime)
{
    job.MemoryLimitReached();
    job.MemoryLimitReached();
    const std::vector<std::string> lines = drainLines(job);
    // An assertion that ends the test, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Memory is too low.", 0), 0u);
    EXPECT_TRUE(job.jobFlags.load() & BatchWizardJobClass::JobStopWork);
}

TEST_F(BatchJob, AReportFileThatCannotBeWrittenGivesAnErrorLine)
{
    FileStore store;
    store.addLine_Raw(StrStore(u"<p>report</p>"));
    const std::string good = temp("report.html");
    job.writeFileStore_Work(StrStore(w(good)), &store, 0);
    store.addLine_Raw(StrStore(u"<p>more</p>"));  // a written store is emptied
    job.writeFileStore_Work(StrStore(w(good)), &store, BatchWizardJobClass::WriteFileAppend);
    // The byte order mark appears once, at the start: the append adds its line without a second
    // one.
    EXPECT_EQ(readFile(good), "\xEF\xBB\xBF<p>report</p>\r\n<p>more</p>\r\n");
    store.addLine_Raw(StrStore(u"<p>lost</p>"));
    // The directory "missing" is never created, so the file can't be opened.
    const std::string bad = temp("missing/report.html");
    job.writeFileStore_Work(StrStore(w(bad)), &store, BatchWizardJobClass::WriteFileAppend);
    // A null store adds no line, which is why a single error line is expected below.
    job.writeFileStore_Work(StrStore(w(bad)), nullptr, 0);
    const std::vector<std::string> lines = drainLines(job);
    ASSERT_EQ(lines.size(), 1u);
    // Only the start and the closing stars are compared; the text between them is left open.
    EXPECT_EQ(lines[0].rfind("*** Error appending to report file \"" + bad + "\". ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "***");
}

struct IntervalCase {
    const char* json;  // the value of _JOB['stdout_interval']
    int64_t interval;
};

class StdoutInterval : public BatchJob, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(StdoutInterval, ReadsTheJobVariable)
{
    VarStore* value = job.getJobVarValue(u"stdout_interval");
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(value->setValueFromJSON(KyWide::fromUtf8(GetParam().json).c_str()));
    EXPECT_EQ(job.update_stdout_next_interval(0), GetParam().interval);
    // Counting starts from 0 here, so the next count equals the interval.
    EXPECT_EQ(job.nextStdoutCount.load(), static_cast<uint64_t>(GetParam().interval));
}

// The interval never falls below 1, which covers zero, negative and null values. Text counts by
// its leading digits, "12abc" giving 12, and a fraction is cut off, 2.9 giving 2.
INSTANTIATE_TEST_SUITE_P(Table, StdoutInterval,
                         ::testing::Values(IntervalCase{"5000", 5000}, IntervalCase{"\"0\"", 1},
                                           IntervalCase{"-3", 1}, IntervalCase{"\"12abc\"", 12},
                                           IntervalCase{"2.9", 2}, IntervalCase{"null", 1}));

}  // namespace
