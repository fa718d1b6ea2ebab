// Worker processes on Linux.
#include "KyWorkerProcess.h"

#include <cerrno>
#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KyWorkerProcess {

namespace {

// The address sanitizer reserves terabytes of address space at the start: a limit on it would fail
// every allocation, so a sanitizer build's workers go without one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

Ending endingOf(int status, const rusage& usage)
{
    Ending e;
    if (WIFSIGNALED(status)) {
        e.signalled = true;
        e.code = WTERMSIG(status);
    } else {
        e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // ru_maxrss is in kilobytes on Linux.
    e.peakResidentBytes = static_cast<uint64_t>(usage.ru_maxrss > 0 ? usage.ru_maxrss : 0) * 1024u;
    return e;
}

}  // namespace

long start(const Limits& limits)
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // A worker left behind by a server that has gone would run on for nobody.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(128 + SIGKILL);
    // What a crashing worker held (documents of strangers) must not end up in a core file. The
    // limit alone does not stop a core handler the system pipes dumps to; a process that is not
    // dumpable is dumped nowhere.
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_DUMPABLE, 0);
    // Threads the worker starts allocate from the one arena that returnFreeMemory can shrink.
    mallopt(M_ARENA_MAX, 1);
    if (limits.addressSpaceBytes && !AddressSanitizer) {
        rlimit space {};
        if (getrlimit(RLIMIT_AS, &space) == 0 &&
            (space.rlim_max == RLIM_INFINITY || limits.addressSpaceBytes < space.rlim_max)) {
            space.rlim_cur = static_cast<rlim_t>(limits.addressSpaceBytes);
            setrlimit(RLIMIT_AS, &space);
        }
    }
    return 0;
}

void exitNow(int code)
{
    _exit(code);
}

bool ended(long pid, Ending& ending)
{
    int status = 0;
    rusage usage {};
    pid_t r;
    do
        r = wait4(static_cast<pid_t>(pid), &status, WNOHANG, &usage);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    if (r < 0) {
        // Already waited for, or never ours: nothing is left to wait for.
        ending = Ending{};
        ending.code = -1;
        return true;
    }
    ending = endingOf(status, usage);
    return true;
}

Ending wait(long pid)
{
    int status = 0;
    rusage usage {};
    pid_t r;
    do
        r = wait4(static_cast<pid_t>(pid), &status, 0, &usage);
    while (r < 0 && errno == EINTR);
    if (r < 0) {
        Ending none;
        none.code = -1;
        return none;
    }
    return endingOf(status, usage);
}

void kill(long pid)
{
    if (pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

uint64_t residentBytes(long pid)
{
    // statm: sizes in pages; the second is the resident set.
    const std::string file = "/proc/" + std::to_string(pid) + "/statm";
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f)
        return 0;
    unsigned long long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%llu %llu", &size, &resident) == 2;
    std::fclose(f);
    return read ? resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

void returnFreeMemory(uint64_t keepBytes)
{
    if (residentBytes(getpid()) > keepBytes)
        malloc_trim(0);
}

int exitHandle(long pid)
{
#ifdef SYS_pidfd_open
    // Made with close-on-exec.
    const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
    if (fd >= 0)
        return static_cast<int>(fd);
#else
    (void)pid;
#endif
    return -1;
}

void closeExitHandle(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

std::string signalName(int signal)
{
    if (const char* name = sigabbrev_np(signal))
        return std::string("SIG") + name;
    return std::to_string(signal);
}

unsigned processorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

}  // namespace KyWorkerProcess
