// BatchEngineRunAhead: the engine runs of a validation run's targets, on a thread of their own.
#include "BatchEngineRunAhead.h"

#include <algorithm>

#include "BatchWizTargetClass.h"
#include "QXEBinding.h"

BatchEngineRunAhead::BatchEngineRunAhead(int64_t configuration, std::function<bool()> stopping)
    : configuration(configuration), stopping(std::move(stopping)), thread([this] { serve(); })
{}

BatchEngineRunAhead::~BatchEngineRunAhead()
{
    {
        std::lock_guard lock(mutex);
        ending = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
}

void BatchEngineRunAhead::submit(BatchEngineRun& run)
{
    {
        std::lock_guard lock(mutex);
        run.done = false;
        run.handedOver = true;
        waiting.push_back(&run);
    }
    changed.notify_all();
}

void BatchEngineRunAhead::await(BatchEngineRun& run)
{
    waitFor(run, false);
}

void BatchEngineRunAhead::awaitUnlessStopping(BatchEngineRun& run)
{
    waitFor(run, true);
}

void BatchEngineRunAhead::waitFor(BatchEngineRun& run, bool unlessStopping)
{
    std::unique_lock lock(mutex);
    awaited = &run;
    changed.wait(lock, [&] { return run.done || (unlessStopping && stopping && stopping()); });
    awaited = nullptr;
}

size_t BatchEngineRunAhead::runToAwait(const std::deque<std::unique_ptr<BatchEngineRun>>& runs)
{
    size_t index = runs.size() > Pending ? runs.size() - 1 - Pending : 0;
    while (index > 0 && !runs[index]->handedOver) --index;
    return index;
}

bool BatchEngineRunAhead::isDone(const BatchEngineRun& run)
{
    std::lock_guard lock(mutex);
    return run.done;
}

bool BatchEngineRunAhead::withdraw(BatchEngineRun& run)
{
    std::lock_guard lock(mutex);
    if (run.done) return true;
    const auto it = std::find(waiting.begin(), waiting.end(), &run);
    if (it == waiting.end()) return false;
    waiting.erase(it);
    run.done = true;
    return true;
}

void BatchEngineRunAhead::serve()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return !waiting.empty() || ending; });
        if (waiting.empty()) return;
        BatchEngineRun* run = waiting.front();
        waiting.pop_front();
        lock.unlock();
        try {
            run->results = QXERunJob(0, configuration, run->target->jobhandle, 0);
        } catch (...) {
            run->runError = std::current_exception();
        }
        lock.lock();
        run->done = true;
        // Only the end of the run the work thread waits for wakes it, and any end once the job
        // stops.
        const bool wake = run == awaited || (stopping && stopping());
        // The work thread wakes to a free lock: notified under it, it would wake only to wait for
        // it, and this thread's unlock would wake it again.
        lock.unlock();
        if (wake) changed.notify_all();
        lock.lock();
    }
}
