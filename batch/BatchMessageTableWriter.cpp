// BatchMessageTableWriter: the message tables of report sections, written beside the engine runs.
#include "BatchMessageTableWriter.h"

#include <new>

#include "BatchWizTargetClass.h"
#include "BatchWizardJobClass.h"
#include "KyException.h"
#include "KyWide.h"
#include "QXEBinding.h"

BatchMessageTableWriter::BatchMessageTableWriter(BatchWizardJobClass& job) : job(job) {}

BatchMessageTableWriter::~BatchMessageTableWriter()
{
    finish();
}

// Gives both handles away: write frees them, whatever becomes of the table. If the queue does not
// take it, the table is written on the calling thread.
void BatchMessageTableWriter::hand(BatchWizTargetClass& target, int64_t results, int64_t jobHandle)
{
    Table table{&target, results, jobHandle};
    if (!queue.hand(table)) write(table);
    reportFailures();
}

// page must be above 0, as that is how write tells a page from a table.
void BatchMessageTableWriter::handPage(int64_t page, int64_t pages)
{
    Table item;
    item.page = page;
    item.pages = pages;
    if (!queue.hand(item)) write(item);
}

void BatchMessageTableWriter::drain()
{
    // Drained first, so that failures of the tables just written are reported too.
    queue.drain();
    reportFailures();
}

void BatchMessageTableWriter::finish()
{
    if (finished) return;
    // Set before the work, so that the destructor's call does nothing after an explicit one.
    finished = true;
    // The thread writes what waits before it ends.
    queue.finish();
    reportFailures();
}

void BatchMessageTableWriter::write(const Table& table)
{
    if (table.page > 0) {
        job.reports_CompileEarly(table.page, table.pages);
        return;
    }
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
    // Reached after success and after the caught failures alike, once the table no longer needs
    // the handles.
    if (QXEIsBound()) {
        QXEFreeHandle(table.results, 0);
        QXEFreeHandle(table.jobHandle, 0);
    }
    if (ok) return;
    std::lock_guard lock(failuresMutex);
    failures.push_back(std::move(failed));
}

void BatchMessageTableWriter::reportFailures()
{
    // Taken out under the lock and reported after it, so that new failures can be recorded
    // meanwhile and each is reported once.
    std::vector<Failed> taken;
    {
        std::lock_guard lock(failuresMutex);
        taken.swap(failures);
    }
    for (const Failed& failed : taken) job.process_TableFailed(*failed.target, failed.failure, failed.message);
}
