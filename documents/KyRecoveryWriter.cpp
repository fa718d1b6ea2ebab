// The recovery copies' writing thread.
#include "KyRecoveryWriter.h"

#include <cerrno>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

// A single thread does the background writes: write() queues a job and wakes it, and run() takes
// jobs in the order they came. The lock guards the queue, the flags and the slots' fields, but is
// released while files are written or deleted. writeSlot() serves both the thread and writeNow(),
// which first lets the queue run dry so that the two do not write at once. The worker member is
// declared last, so the lock, conditions and queue exist before run() starts using them.
KyRecoveryWriter::KyRecoveryWriter(std::u16string folder, QObject* receiver)
    : folder(std::move(folder)), receiver(receiver), worker([this] { run(); })
{
}

KyRecoveryWriter::~KyRecoveryWriter()
{
    {
        // Set under the lock, or the thread could test the flag, miss the change and then sleep
        // through the notification, leaving join() waiting forever.
        std::lock_guard<std::mutex> hold(lock);
        ending = true;
    }
    wake.notify_all();
    worker.join();
}

std::shared_ptr<KyRecoveryWriter::Slot> KyRecoveryWriter::slotOf(const std::u16string& stem)
{
    auto slot = std::make_shared<Slot>();
    slot->stem = stem;
    return slot;
}

void KyRecoveryWriter::write(const std::shared_ptr<Slot>& slot, std::shared_ptr<const KyRecoveryCopies::Snapshot> snapshot,
                             Done done)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        slot->busy = true;
        // A new write withdraws a discard still pending for this slot.
        slot->discardAfter = false;
        jobs.push_back(Job{slot, std::move(snapshot), std::move(done)});
    }
    wake.notify_one();
}

bool KyRecoveryWriter::writeNow(const std::shared_ptr<Slot>& slot, const KyRecoveryCopies::Snapshot& snapshot)
{
    waitIdle();
    return writeSlot(slot, snapshot);
}

void KyRecoveryWriter::discard(const std::shared_ptr<Slot>& slot)
{
    std::u16string stem;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (slot->busy) {
            slot->discardAfter = true;
            return;
        }
        // The emptied stem makes the next write of this slot take a new number instead of reusing
        // the deleted copy's.
        stem.swap(slot->stem);
    }
    KyRecoveryCopies::discardStem(stem);
}

void KyRecoveryWriter::waitIdle()
{
    std::unique_lock<std::mutex> hold(lock);
    // Both tests are needed: run() removes a job from the queue before writing it, so an empty
    // queue can still have a write under way.
    idle.wait(hold, [this] { return jobs.empty() && !running; });
}

bool KyRecoveryWriter::writeSlot(const std::shared_ptr<Slot>& slot, const KyRecoveryCopies::Snapshot& snapshot)
{
    std::u16string stem;
    {
        std::lock_guard<std::mutex> hold(lock);
        stem = slot->stem;
    }
    const bool written = KyRecoveryCopies::writeInto(folder, stem, snapshot);
    // Kept at once and put back at the end, since the locking and deleting in between may change
    // errno, which run() and writeNow()'s caller read.
    const int error = errno;
    bool discardNow = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        slot->stem = stem;
        discardNow = slot->discardAfter;
        if (discardNow) {
            slot->discardAfter = false;
            slot->stem.clear();
        }
    }
    if (discardNow) KyRecoveryCopies::discardStem(stem);
    errno = error;
    return written;
}

void KyRecoveryWriter::run()
{
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        wake.wait(hold, [this] { return ending || !jobs.empty(); });
        // Ending alone does not stop the loop: jobs still queued are written first.
        if (jobs.empty()) break;  // ending, with nothing left to write
        Job job = std::move(jobs.front());
        jobs.pop_front();
        running = true;
        hold.unlock();
        const bool written = writeSlot(job.slot, *job.snapshot);
        const int error = written ? 0 : errno;
        job.snapshot.reset();  // the text's memory goes now, not when the report is heard
        hold.lock();
        // Busy until the last write handed over for it is done.
        bool more = false;
        for (const Job& waiting : jobs)
            more = more || waiting.slot == job.slot;
        job.slot->busy = more;
        running = false;
        if (jobs.empty()) idle.notify_all();
        if (job.done && receiver) {
            QMetaObject::invokeMethod(
                receiver, [done = std::move(job.done), written, error] { done(written, error); }, Qt::QueuedConnection);
        }
    }
    idle.notify_all();
}
