// BatchEngineRunAhead: the engine runs of a validation run over files, on a thread of their own, so
// that the engine goes from one document to the next without waiting for the work thread.
//
// The work thread sets up each target's engine job in the order of the targets (validate_Setup),
// hands it over here and takes the results back in the same order (go_Validate with the run): every
// line, count, hook call and report part is still made by the work thread, target after target,
// while the engine already parses the next documents. The engine parses one document at a time in
// the whole process (one libtidy lock), so one thread runs the jobs, one after the other. A second
// one would read its file and scan its nesting (about a twelfth of a job) while the first parses,
// but it then sleeps on that lock, and every hand-over of the lock wakes a sleeping thread: two
// took longer than one, the more so on a busy machine.
//
// The work thread waits for a run a few places behind the one it needs next, so that the engine
// thread, which wakes it at the end of that run only, wakes it once for several targets; the runs
// after it keep the engine busy meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class BatchWizTargetClass;

// One target's engine job between its setup and its results.
struct BatchEngineRun {
    BatchWizTargetClass* target = nullptr;
    uint64_t start = 0;         // clock when the target's step began
    uint32_t flags2Before = 0;  // the target's flags2 before the setup, for a run given back
    int setup = 0;              // validate_Setup's result; 0: the job is ready to run
    std::exception_ptr setupError;
    std::exception_ptr runError;
    int64_t results = -1;  // QXERunJob's result
    bool done = true;      // guarded by the runner's mutex; false while handed over
    bool handedOver = false;  // submitted (a run whose setup failed never is, and is done at once)
};

class BatchEngineRunAhead {
public:
    // Targets the work thread takes from the queue beyond the one it processes.
    static constexpr size_t Ahead = 4;
    // Runs left to the engine while the work thread waits for the one before them.
    static constexpr size_t Pending = 2;

    // stopping: whether the run is ending (asked at the end of each engine run, on its thread).
    BatchEngineRunAhead(int64_t configuration, std::function<bool()> stopping);
    BatchEngineRunAhead(const BatchEngineRunAhead&) = delete;
    BatchEngineRunAhead& operator=(const BatchEngineRunAhead&) = delete;
    ~BatchEngineRunAhead();  // ends the thread once the runs handed over are done

    // Runs run's target job (its jobhandle) after the runs handed over before; run must outlive
    // its end (await, or withdraw).
    void submit(BatchEngineRun& run);
    // Returns once run is done (a run never handed over is done).
    void await(BatchEngineRun& run);
    // Returns once run is done, or earlier, at the end of an engine run, once stopping holds.
    void awaitUnlessStopping(BatchEngineRun& run);
    // Which of runs (in their order, the first not done) the work thread waits for: the one
    // Pending places before the last, or the nearest before it that was handed over, so that the
    // wait ends only with the engine's work.
    static size_t runToAwait(const std::deque<std::unique_ptr<BatchEngineRun>>& runs);
    bool isDone(const BatchEngineRun& run);
    // Takes back a run the engine has not started: it is done, without results, and never runs.
    // False when it is running (await it).
    bool withdraw(BatchEngineRun& run);

private:
    void serve();
    void waitFor(BatchEngineRun& run, bool unlessStopping);

    const int64_t configuration;
    const std::function<bool()> stopping;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<BatchEngineRun*> waiting;
    const BatchEngineRun* awaited = nullptr;  // the run whose end wakes the work thread
    bool ending = false;
    std::thread thread;
};
