// The job threads' calls into the window's thread: a blocking call runs before it returns; a
// posted one returns at once and runs later on the window's thread, in its order, and what it
// throws stays there.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "BatchRunSupport.h"
#include "KyBatchWizardWindow.h"

#include <QCoreApplication>
#include <QThread>

namespace {

TEST(WindowThreadCalls, APostedCallRunsLaterOnTheWindowThreadInItsOrder)
{
    batchtest::application();
    std::vector<int> ran;
    std::vector<bool> onWindowThread;
    std::atomic<bool> returned{false};
    std::thread job([&] {
        KyPostToWindowThread([&] { throw std::runtime_error("dropped"); });
        for (int i = 1; i <= 3; ++i)
            KyPostToWindowThread([&, i] {
                ran.push_back(i);
                onWindowThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
            });
        returned = true;
    });
    job.join();
    // Nothing ran while the window's thread was busy.
    EXPECT_TRUE(returned);
    EXPECT_TRUE(ran.empty());
    // A blocking call queued after them runs after them.
    std::thread blocking([&] { KyRunOnWindowThread([&] { ran.push_back(4); }); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ran.size() < 4 && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (ran.size() < 4) {
        // The blocking call can never return now: fail by name rather than wait for it.
        ADD_FAILURE() << "the blocking call queued for the window's thread never ran";
        std::fflush(stdout);
        std::_Exit(1);
    }
    blocking.join();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(onWindowThread, (std::vector<bool>{true, true, true}));
}

TEST(WindowThreadCalls, APostedCallOnTheWindowThreadRunsAtOnce)
{
    batchtest::application();
    int ran = 0;
    KyPostToWindowThread([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    KyPostToWindowThread([] { throw std::runtime_error("dropped"); });
}

}  // namespace
