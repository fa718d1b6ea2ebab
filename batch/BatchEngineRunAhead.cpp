// BatchEngineRunAhead: the engine runs of a validation run's targets, on a thread of their own.
#include "BatchEngineRunAhead.h"

#include "BatchWizTargetClass.h"
#include "QXEBinding.h"

BatchEngineRunAhead::BatchEngineRunAhead(int64_t configuration)
    : configuration(configuration), thread([this] { serve(); })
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
        waiting.push_back(&run);
    }
    changed.notify_all();
}

void BatchEngineRunAhead::await(BatchEngineRun& run)
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return run.done; });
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
        // The work thread wakes to a free lock: notified under it, it would wake only to wait for
        // it, and this thread's unlock would wake it again.
        lock.unlock();
        changed.notify_all();
        lock.lock();
    }
}
