// BatchMessageTableWriter: the message tables of report sections, written beside the engine runs.
#include "BatchMessageTableWriter.h"

#include <new>

#include "BatchWizTargetClass.h"
#include "BatchWizardJobClass.h"
#include "KyException.h"
#include "KyWide.h"
#include "QXEBinding.h"

BatchMessageTableWriter::BatchMessageTableWriter(BatchWizardJobClass& job) : job(job), thread([this] { run(); }) {}

BatchMessageTableWriter::~BatchMessageTableWriter()
{
    finish();
}

void BatchMessageTableWriter::hand(BatchWizTargetClass& target, int64_t results, int64_t jobHandle)
{
    bool alone = false;
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return waiting.size() < WaitingLimit || ending; });
        alone = ending;
        if (!alone) waiting.push_back({&target, results, jobHandle});
    }
    if (alone)
        write({&target, results, jobHandle});
    else
        changed.notify_all();
    reportFailures();
}

void BatchMessageTableWriter::drain()
{
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return waiting.empty() && !writing; });
    }
    reportFailures();
}

void BatchMessageTableWriter::finish()
{
    {
        std::lock_guard lock(mutex);
        if (ending) return;
        ending = true;
    }
    changed.notify_all();
    // The thread writes what waits before it ends.
    if (thread.joinable()) thread.join();
    reportFailures();
}

void BatchMessageTableWriter::run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return !waiting.empty() || ending; });
        if (waiting.empty()) return;
        const Table table = waiting.front();
        waiting.pop_front();
        writing = true;
        lock.unlock();
        changed.notify_all();
        write(table);
        lock.lock();
        writing = false;
        changed.notify_all();
    }
}

void BatchMessageTableWriter::write(const Table& table)
{
    Failed failed{table.target, Failure::Exception, {}};
    bool ok = false;
    try {
        table.target->report_AddMessageTable(table.results, table.jobHandle);
        ok = true;
    } catch (const EOutOfMemoryError& e) {
        failed.failure = Failure::OutOfMemory;
        failed.message = e.Message;
    } catch (const Exception& e) {
        failed.message = e.Message;
    } catch (const std::bad_alloc& e) {
        failed.failure = Failure::BadAlloc;
        failed.message = KyWide::fromUtf8(e.what());
    }
    if (QXEIsBound()) {
        QXEFreeHandle(table.results, 0);
        QXEFreeHandle(table.jobHandle, 0);
    }
    if (ok) return;
    std::lock_guard lock(mutex);
    failures.push_back(std::move(failed));
}

void BatchMessageTableWriter::reportFailures()
{
    std::vector<Failed> taken;
    {
        std::lock_guard lock(mutex);
        taken.swap(failures);
    }
    for (const Failed& failed : taken) job.process_TableFailed(*failed.target, failed.failure, failed.message);
}
