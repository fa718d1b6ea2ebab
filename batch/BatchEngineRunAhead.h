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
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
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
};

class BatchEngineRunAhead {
public:
    // Targets the work thread takes from the queue beyond the one it processes.
    static constexpr size_t Ahead = 2;

    explicit BatchEngineRunAhead(int64_t configuration);
    BatchEngineRunAhead(const BatchEngineRunAhead&) = delete;
    BatchEngineRunAhead& operator=(const BatchEngineRunAhead&) = delete;
    ~BatchEngineRunAhead();  // ends the thread once the runs handed over are done

    // Runs run's target job (its jobhandle) after the runs handed over before; run must outlive
    // await.
    void submit(BatchEngineRun& run);
    // Returns once run is done (a run never handed over is done).
    void await(BatchEngineRun& run);

private:
    void serve();

    const int64_t configuration;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<BatchEngineRun*> waiting;
    bool ending = false;
    std::thread thread;
};
