// A program run with posix_spawnp: its stdin a socket (a program that stops reading cannot stop
// the engine with SIGPIPE: writes use MSG_NOSIGNAL), its stdout and stderr one pipe, both read and
// written by poll until it ends, or until the time limit, when it is killed. Descriptors are
// opened close-on-exec so that programs started at once by other threads do not inherit them.
#include "QxeProgramRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qxe {

namespace {

struct Descriptor {
    int fd = -1;
    ~Descriptor() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// Feeds `input` and reads the output until both are done or the deadline passes; false at the
// deadline.
bool exchange(Descriptor& in, Descriptor& out, std::string_view input, ProgramRun& run,
              std::chrono::steady_clock::time_point deadline)
{
    size_t written = 0;
    if (input.empty())
        in.close();
    while (out.fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fds[2] = {{out.fd, POLLIN, 0}, {in.fd, POLLOUT, 0}};
        const int n = ::poll(fds, in.fd >= 0 ? 2 : 1, int(left.count()));
        if (n < 0 && errno != EINTR)
            return false;
        if (n <= 0)
            continue;
        if (in.fd >= 0 && fds[1].revents) {
            const ssize_t w = ::send(in.fd, input.data() + written, input.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w > 0)
                written += size_t(w);
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                in.close();  // it stopped reading
            else if (written == input.size())
                in.close();
        }
        if (fds[0].revents) {
            char buffer[8192];
            const ssize_t r = ::read(out.fd, buffer, sizeof buffer);
            if (r > 0 && run.output.size() < MostProgramOutput)
                run.output.append(buffer, std::min(size_t(r), MostProgramOutput - run.output.size()));
            else if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN))
                out.close();
        }
    }
    return true;
}

// Waits for the program to end until the deadline (a program that closed its output may still
// run); false at the deadline. Without pidfd_open, the caller's waitpid waits as long as it takes.
bool endsBy(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    Descriptor process{int(::syscall(SYS_pidfd_open, pid, 0))};
    while (process.fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{process.fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(left.count()));
        if (n > 0 || (n < 0 && errno != EINTR))
            break;
    }
    return true;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, std::string_view input, int timeLimitMs)
{
    ProgramRun run;
    int sockets[2], pipes[2];
    if (argv.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return run;
    Descriptor in{sockets[0]}, childIn{sockets[1]};
    if (::pipe2(pipes, O_CLOEXEC) != 0)
        return run;
    Descriptor out{pipes[0]}, childOut{pipes[1]};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childIn.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, childOut.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, childOut.fd, 2);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    childIn.close();
    childOut.close();
    if (rc != 0)
        return run;
    run.started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    if (!exchange(in, out, input, run, deadline) || !endsBy(pid, deadline)) {
        ::kill(pid, SIGKILL);
        run.timedOut = true;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!run.timedOut && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

}  // namespace qxe
