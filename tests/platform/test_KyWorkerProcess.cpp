// Worker processes: how they end, their limits, their exit handles, and memory given back.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "SanitizerBuild.h"
#include "KySocket.h"
#include "KyWorkerProcess.h"

namespace {

// The address sanitizer reserves terabytes of address space and keeps freed memory in quarantine:
// address-space limits and memory given back are the real allocator's behaviour, not its.
constexpr bool RealAllocator = QmTestRealAllocator;

TEST(KyWorkerProcess, TheEndingSaysHowTheWorkerEnded)
{
    struct Case {
        const char* name;
        void (*work)();
        bool signalled;
        int code;
    };
    const Case cases[] = {
        {"exit code", [] { KyWorkerProcess::exitNow(7); }, false, 7},
        // The default action, so that a sanitizer's own handler does not turn the crash into an exit.
        {"crash", [] { std::signal(SIGSEGV, SIG_DFL); std::raise(SIGSEGV); }, true, SIGSEGV},
        {"abort", [] { std::abort(); }, true, SIGABRT},
    };
    for (const Case& c : cases) {
        const long pid = KyWorkerProcess::start({});
        ASSERT_GE(pid, 0) << c.name;
        if (pid == 0) {
            c.work();
            KyWorkerProcess::exitNow(99);
        }
        const KyWorkerProcess::Ending ending = KyWorkerProcess::wait(pid);
        EXPECT_EQ(ending.signalled, c.signalled) << c.name;
        EXPECT_EQ(ending.code, c.code) << c.name;
        EXPECT_GT(ending.peakResidentBytes, 0u) << c.name;
    }
    EXPECT_EQ(KyWorkerProcess::signalName(SIGSEGV), "SIGSEGV");
    EXPECT_EQ(KyWorkerProcess::signalName(SIGKILL), "SIGKILL");
}

TEST(KyWorkerProcess, AWorkerCanLeaveNoCoreAnywhere)
{
    // A core file limit of 0 does not stop a core handler the system pipes dumps to.
    const long pid = KyWorkerProcess::start({});
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit core {};
        const bool noCoreFile = getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
        KyWorkerProcess::exitNow(noCoreFile && prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    }
    const KyWorkerProcess::Ending ending = KyWorkerProcess::wait(pid);
    EXPECT_FALSE(ending.signalled);
    EXPECT_EQ(ending.code, 0);
}

TEST(KyWorkerProcess, AKilledWorkerIsSeenThroughItsExitHandle)
{
    const long pid = KyWorkerProcess::start({});
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        pause();
        KyWorkerProcess::exitNow(0);
    }
    const int handle = KyWorkerProcess::exitHandle(pid);
    KyWorkerProcess::Ending ending;
    EXPECT_FALSE(KyWorkerProcess::ended(pid, ending));
    bool ready = false;
    if (handle >= 0) {
        EXPECT_EQ(KySocket::waitReadableAny(&handle, &ready, 1, 100), 0u);
    }
    KyWorkerProcess::kill(pid);
    if (handle >= 0) {
        EXPECT_EQ(KySocket::waitReadableAny(&handle, &ready, 1, 5000), 1u);
        EXPECT_TRUE(ready);
    }
    ending = KyWorkerProcess::wait(pid);
    EXPECT_TRUE(ending.signalled);
    EXPECT_EQ(ending.code, SIGKILL);
    KyWorkerProcess::closeExitHandle(handle);
}

TEST(KyWorkerProcess, TheAddressSpaceLimitMakesLargeAllocationsFail)
{
    if (!RealAllocator) GTEST_SKIP() << "the address sanitizer replaces the allocator";
    // The limit lies above what the process maps already.
    const uint64_t mapped = [] {
        FILE* f = std::fopen("/proc/self/statm", "r");
        unsigned long long pages = 0;
        if (f) {
            if (std::fscanf(f, "%llu", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    }();
    KyWorkerProcess::Limits limits;
    limits.addressSpaceBytes = mapped + (256u << 20);
    const long pid = KyWorkerProcess::start(limits);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        void* small = std::malloc(16u << 20);
        void* large = std::malloc(size_t(1) << 30);
        KyWorkerProcess::exitNow(small && !large ? 0 : 1);
    }
    EXPECT_EQ(KyWorkerProcess::wait(pid).code, 0);
}

TEST(KyWorkerProcess, AWorkerEndsWithTheThreadThatStartedIt)
{
    int ready[2];
    ASSERT_TRUE(KySocket::makePair(ready));
    long pid = -1;
    std::thread starter([&] {
        pid = KyWorkerProcess::start({});
        if (pid == 0) {
            KySocket::writeAll(ready[1], "!", 1);
            pause();
            KyWorkerProcess::exitNow(0);
        }
        // The thread ends once the worker runs.
        char byte = 0;
        KySocket::readSome(ready[0], &byte, 1);
    });
    starter.join();
    KySocket::closeSocket(ready[0]);
    KySocket::closeSocket(ready[1]);
    ASSERT_GT(pid, 0);
    const KyWorkerProcess::Ending ending = KyWorkerProcess::wait(pid);
    EXPECT_TRUE(ending.signalled);
    EXPECT_EQ(ending.code, SIGKILL);
}

TEST(KyWorkerProcess, FreedMemoryGoesBackAboveTheLimitOnly)
{
    if (!RealAllocator) GTEST_SKIP() << "the address sanitizer replaces the allocator";
    const long pid = KyWorkerProcess::start({});
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Many small blocks, made and freed on a thread of the worker (as the engine parses); the
        // last one keeps the heap's top from shrinking by itself.
        std::thread([] {
            std::vector<char*> blocks;
            for (int i = 0; i < 64 * 1024; ++i) {
                blocks.push_back(static_cast<char*>(std::malloc(1000)));
                std::memset(blocks.back(), 1, 1000);
            }
            for (size_t i = 0; i + 1 < blocks.size(); ++i)
                std::free(blocks[i]);
        }).join();
        const uint64_t held = KyWorkerProcess::residentBytes(getpid());
        KyWorkerProcess::returnFreeMemory(held + (16u << 20));
        const uint64_t kept = KyWorkerProcess::residentBytes(getpid());
        KyWorkerProcess::returnFreeMemory(16u << 20);
        const uint64_t after = KyWorkerProcess::residentBytes(getpid());
        const bool right = held > (64u << 20) && kept > (64u << 20) && after + (32u << 20) < held;
        KyWorkerProcess::exitNow(right ? 0 : 1);
    }
    EXPECT_EQ(KyWorkerProcess::wait(pid).code, 0);
}

TEST(KyWorkerProcess, ProcessorsAndResidentMemoryAreKnown)
{
    EXPECT_GE(KyWorkerProcess::processorCount(), 1u);
    EXPECT_GT(KyWorkerProcess::residentBytes(getpid()), 0u);
    EXPECT_EQ(KyWorkerProcess::residentBytes(-5), 0u);
}

}  // namespace
