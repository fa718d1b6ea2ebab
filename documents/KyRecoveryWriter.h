// Writes recovery copies (KyRecoveryCopies.h) on a thread of its own, so that a copy of a large
// document never holds the keys: the caller takes a snapshot of the text on its thread (one copy
// of the bytes) and hands it over; the thread writes it into the document's slot and reports back
// on the receiver's thread. A slot is one document's copy: written again in place while the
// document lives, discarded when it is saved or closed (after any write of it still waiting).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "KyRecoveryCopies.h"

class QObject;

class KyRecoveryWriter {
public:
    using Slot = KyRecoveryCopies::Slot;
    // Told on the receiver's thread: whether the copy was written whole, and errno when not.
    using Done = std::function<void(bool written, int error)>;

    // receiver: the object whose thread hears Done (a gone receiver hears nothing).
    KyRecoveryWriter(std::u16string folder, QObject* receiver);
    // Writes what waits, then ends the thread.
    ~KyRecoveryWriter();
    KyRecoveryWriter(const KyRecoveryWriter&) = delete;
    KyRecoveryWriter& operator=(const KyRecoveryWriter&) = delete;

    static std::shared_ptr<Slot> slotOf(const std::u16string& stem);

    void write(const std::shared_ptr<Slot>& slot, std::shared_ptr<const KyRecoveryCopies::Snapshot> snapshot, Done done);
    // Writes on the calling thread once the writes waiting are done (a stop signal's copies).
    bool writeNow(const std::shared_ptr<Slot>& slot, const KyRecoveryCopies::Snapshot& snapshot);
    // The copy goes: at once when no write of it waits, else right after that write.
    void discard(const std::shared_ptr<Slot>& slot);
    // Returns once every write handed over is done.
    void waitIdle();

private:
    struct Job {
        std::shared_ptr<Slot> slot;
        std::shared_ptr<const KyRecoveryCopies::Snapshot> snapshot;
        Done done;
    };
    void run();
    bool writeSlot(const std::shared_ptr<Slot>& slot, const KyRecoveryCopies::Snapshot& snapshot);

    const std::u16string folder;
    QObject* receiver;
    std::mutex lock;
    std::condition_variable wake, idle;
    std::deque<Job> jobs;
    bool running = false;   // a job is being written
    bool ending = false;
    std::thread worker;
};
