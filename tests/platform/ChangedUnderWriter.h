// The other program of the tests of a file changed under a tool: runs a body in a child process
// traced system call by system call, and when the child makes sure of the new content of a file it
// is about to put in a document's place (the fsync of a file in the document's folder other than
// the document), changes the document first, or deletes it, once. Deterministic: the change comes
// after the child read the document and before it replaces it. x86-64 Linux (the registers read).
#pragma once

#if defined(__x86_64__)

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace changedunder {

constexpr const char* Deleted = "(deleted)";

// Runs body in a child (it ends the child itself, by exec or _exit; returning ends it with 0) and
// plays the other program: `changedTo` becomes the document's content, or Deleted deletes it.
// The child's exit status (128 + signal when a signal ended it), -1 when it could not start.
inline int runChangingTheDocument(const std::function<void()>& body, const std::string& document,
                                  const std::string& changedTo, bool* played = nullptr)
{
    const pid_t child = fork();
    if (child == 0) {
        // The leak checker of a sanitizer build cannot run in a traced process: it would fail the run.
        const char* given = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(given ? given : "") + ":detect_leaks=0").c_str(), 1);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        body();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    const std::filesystem::path folder = std::filesystem::path(document).parent_path();
    bool done = false;
    int result = -1;
    for (;;) {
        const pid_t tid = waitpid(-1, &status, __WALL);
        if (tid < 0) break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid != child) continue;
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        int signal = 0;
        const int stop = WSTOPSIG(status);
        if (stop == (SIGTRAP | 0x80)) {
            user_regs_struct regs{};
            ptrace(PTRACE_GETREGS, tid, nullptr, &regs);
            // On entry the result register holds -ENOSYS.
            if (!done && regs.orig_rax == SYS_fsync && static_cast<long>(regs.rax) == -ENOSYS) {
                char link[PATH_MAX];
                const std::string fd = "/proc/" + std::to_string(tid) + "/fd/" + std::to_string(regs.rdi);
                const ssize_t n = readlink(fd.c_str(), link, sizeof link - 1);
                const std::string written = n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
                if (written != document && std::filesystem::path(written).parent_path() == folder) {
                    done = true;
                    if (changedTo == Deleted)
                        std::filesystem::remove(document);
                    else
                        std::ofstream(document, std::ios::binary | std::ios::trunc) << changedTo;
                }
            }
        } else if (stop != SIGTRAP && stop != SIGSTOP) {
            signal = stop;  // the child's own signals go on to it
        }
        ptrace(PTRACE_SYSCALL, tid, nullptr, signal);
    }
    if (played) *played = done;
    return result;
}

}  // namespace changedunder

#endif
