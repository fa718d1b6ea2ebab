// Running a program from a test: its argument bytes exactly as given, its input from /dev/null, its
// output and error captured through files of a private temporary folder, optionally in a folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace programtest {

struct Outcome {
    int status = -1;  // exit status, or -1 when the program could not start or was killed
    std::string out, err;
};

inline std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A run's private folder for its captures, and the program's argument vector (argv points into
// args: the set-up stays where it was made).
struct RunSetUp {
    RunSetUp(const std::string& program, const std::vector<std::string>& arguments) : args{program}
    {
        ready = mkdtemp(capture.data()) != nullptr;
        args.insert(args.end(), arguments.begin(), arguments.end());
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
    }
    RunSetUp(const RunSetUp&) = delete;
    RunSetUp& operator=(const RunSetUp&) = delete;
    std::string capture = (std::filesystem::temp_directory_path() / "qm-run-XXXXXX").string();
    std::vector<std::string> args;
    std::vector<char*> argv;
    bool ready = false;
};

// outputTo (when given) is opened as the program's standard output instead of a capture file.
inline Outcome run(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder = {}, const std::string& outputTo = {})
{
    RunSetUp setUp(program, arguments);
    Outcome outcome;
    if (!setUp.ready) return outcome;
    const std::string& capture = setUp.capture;
    std::vector<char*>& argv = setUp.argv;
    const std::string outFile = capture + "/stdout.txt", errFile = capture + "/stderr.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&files, folder.c_str());
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    if (outputTo.empty())
        posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        posix_spawn_file_actions_addopen(&files, 1, outputTo.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&files);
    outcome.out = readWhole(outFile);
    outcome.err = readWhole(errFile);
    std::error_code ignored;
    std::filesystem::remove_all(capture, ignored);
    return outcome;
}

// As run, but standard output is a pipe whose reader is gone and SIGPIPE is ignored (as a caller
// that ignores it passes on): every write to standard output fails with EPIPE. No device of the
// machine stands for the lost output: a save that replaced what standard output names meets
// "pipe:[n]", which is no file.
inline Outcome runWithOutputLost(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& folder = {})
{
    RunSetUp setUp(program, arguments);
    Outcome outcome;
    if (!setUp.ready) return outcome;
    const std::string& capture = setUp.capture;
    std::vector<char*>& argv = setUp.argv;
    const std::string errFile = capture + "/stderr.txt";
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return outcome;
    ::close(ends[0]);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = in < 0 || err < 0 ? -1 : fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        signal(SIGPIPE, SIG_IGN);
        if ((!folder.empty() && chdir(folder.c_str()) != 0) || dup2(in, 0) < 0 || dup2(ends[1], 1) < 0
            || dup2(err, 2) < 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    for (int fd : {ends[1], in, err})
        if (fd >= 0) ::close(fd);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    outcome.err = readWhole(errFile);
    std::error_code ignored;
    std::filesystem::remove_all(capture, ignored);
    return outcome;
}

}  // namespace programtest
