// BatchSerialQueue, the single-thread work queue of the message-table writer and the report-file
// committer: items in their order on one thread, a bounded number waiting, drain waiting for the
// idle work too, and no hand-over after the end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "../platform/ThreadState.h"
#include "BatchSerialQueue.h"

namespace {

TEST(BatchSerialQueue, WorksTheItemsInTheirOrderOnOneThreadOfItsOwn)
{
    std::vector<int> done;
    std::set<std::thread::id> threads;
    BatchSerialQueue<int> queue(4, [&](int& item) {
        done.push_back(item);
        threads.insert(std::this_thread::get_id());
    });
    for (int i = 0; i < 50; ++i) {
        int item = i;
        ASSERT_TRUE(queue.hand(item));
    }
    queue.drain();
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i) expected.push_back(i);
    EXPECT_EQ(done, expected);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(BatchSerialQueue, AHandOverWaitsWhileTheLimitOfItemsWait)
{
    std::atomic<bool> open{false};
    std::atomic<int> worked{0};
    BatchSerialQueue<int> queue(2, [&](int&) {
        // Bounded, so that a failure before the opening cannot hold the queue's end for ever.
        const auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!open.load() && std::chrono::steady_clock::now() < latest)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++worked;
    });
    std::atomic<int> handed{0};
    std::atomic<pid_t> producerId{0};
    std::thread producer([&] {
        producerId = threadstate::currentThread();
        for (int i = 0; i < 4; ++i) {
            int item = i;
            queue.hand(item);
            ++handed;
        }
    });
    // One item in the work, two waiting: the fourth hand-over waits for room, its thread asleep
    // (a queue without the limit would have let it through, its thread gone).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(handed.load() == 3 && threadstate::asleep(producerId)) && handed.load() < 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(handed.load(), 3);
    open.store(true);
    producer.join();
    queue.drain();
    EXPECT_EQ(worked.load(), 4);
}

TEST(BatchSerialQueue, DrainWaitsForTheIdleWorkAndTheEndRefusesLaterItems)
{
    int pending = 0;  // the queue's thread only, until drained
    int idleRuns = 0;
    BatchSerialQueue<int> queue(
        8, [&](int& item) { pending += item; },
        [&] {
            ++idleRuns;
            if (pending == 0) return false;
            --pending;
            return true;
        });
    int item = 3;
    ASSERT_TRUE(queue.hand(item));
    queue.drain();
    EXPECT_EQ(pending, 0);  // idle ran until it had nothing left to do
    EXPECT_GE(idleRuns, 4);
    queue.finish();
    int late = 7;
    EXPECT_FALSE(queue.hand(late));
    EXPECT_EQ(late, 7);
    EXPECT_EQ(pending, 0);
}

}  // namespace
