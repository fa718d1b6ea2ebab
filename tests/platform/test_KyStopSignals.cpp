// The stop signals: each of SIGINT, SIGTERM and SIGHUP sets the flag and wakes the descriptor once;
// a hang-up the starter ignores (nohup) stays ignored.
#include "KyStopSignals.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <csignal>

namespace {

bool readable(int descriptor)
{
    pollfd one{descriptor, POLLIN, 0};
    return ::poll(&one, 1, 0) == 1 && (one.revents & POLLIN);
}

TEST(StopSignals, EachStopSignalSetsTheFlagAndWakesTheDescriptor)
{
    static std::atomic<bool> flag{false};
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::signal(SIGHUP, SIG_DFL);
        flag = false;
        const int descriptor = KyStopSignals::installNotifying(&flag);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(std::raise(signal), 0);   // the handler has run when raise returns
        EXPECT_TRUE(flag);
        EXPECT_EQ(KyStopSignals::received(), signal) << "the program's exit status names it";
        EXPECT_TRUE(readable(descriptor));
        KyStopSignals::drain(descriptor);
        EXPECT_FALSE(readable(descriptor));
    }
}

TEST(StopSignals, AHangUpTheStarterIgnoresStaysIgnored)
{
    static std::atomic<bool> flag{false};
    std::signal(SIGHUP, SIG_IGN);
    ASSERT_TRUE(KyStopSignals::install(&flag));
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_FALSE(flag);
    std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
