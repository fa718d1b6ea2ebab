// Whether a thread of this process sleeps in the kernel (waits on a lock, a condition or a
// timer) rather than runs: how a test sees that another thread has reached a wait, without
// guessing how long that takes.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace threadstate {

// The calling thread's id, as /proc/self/task names it.
inline pid_t currentThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

inline bool asleep(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    // tid (name) state ...: the name may hold parentheses, so read after the last one.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

}  // namespace threadstate
