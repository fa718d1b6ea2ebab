// BatchSerialQueue: a thread of its own that works through the items handed to it, one at a time in
// the order they came (the message tables of a run, the report files' writes). The thread starts
// with the first item. A hand-over waits while `limit` items wait, so that the producer runs ahead
// of the work by a bounded number of items.
//
// idle (optional) runs on the queue's thread whenever nothing waits; it returns whether it did
// something, and runs again until it did nothing. While an item or idle runs the queue is busy:
// drain waits for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

template <class Item>
class BatchSerialQueue {
public:
    BatchSerialQueue(size_t limit, std::function<void(Item&)> work, std::function<bool()> idle = {})
        : limit(limit), work(std::move(work)), idle(std::move(idle))
    {}
    BatchSerialQueue(const BatchSerialQueue&) = delete;
    BatchSerialQueue& operator=(const BatchSerialQueue&) = delete;
    ~BatchSerialQueue() { finish(); }

    // Hands item over (moved from); false, with item untouched, once the queue is finished or when
    // its thread cannot be started (the caller works the item itself).
    bool hand(Item& item)
    {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return waiting.size() < limit || ending; });
            if (ending) return false;
            if (!thread.joinable()) {
                try {
                    thread = std::thread([this] { run(); });
                } catch (const std::system_error&) {
                    return false;
                }
            }
            waiting.push_back(std::move(item));
        }
        changed.notify_all();
        return true;
    }
    // Whether the thread has been started (it has when an item was ever handed over).
    bool started()
    {
        std::lock_guard lock(mutex);
        return thread.joinable();
    }
    // Returns once every item handed over is worked (and idle has nothing left to do).
    void drain()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return waiting.empty() && !busy; });
    }
    // Works through what waits, then ends the thread; later hand-overs are refused.
    void finish()
    {
        bool started = false;
        {
            std::lock_guard lock(mutex);
            ending = true;
            started = thread.joinable();  // no hand-over starts the thread from now on
        }
        changed.notify_all();
        if (started) thread.join();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (waiting.empty() && idle) {
                busy = true;
                lock.unlock();
                const bool did = idle();
                lock.lock();
                busy = false;
                changed.notify_all();
                if (did) continue;
            }
            changed.wait(lock, [this] { return !waiting.empty() || ending; });
            if (waiting.empty()) return;
            Item item = std::move(waiting.front());
            waiting.pop_front();
            busy = true;
            lock.unlock();
            changed.notify_all();
            work(item);
            item = Item{};  // what the item holds is let go before the queue counts as idle
            lock.lock();
            busy = false;
            changed.notify_all();
        }
    }

    const size_t limit;
    const std::function<void(Item&)> work;
    const std::function<bool()> idle;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> waiting;
    bool busy = false;
    bool ending = false;
    std::thread thread;
};
