/*
 * Starts other programs, collects their exit codes, opens files and links with the desktop's
 * opener, and sets priorities and writes standard output for this process. spawn, spawnDetached
 * and shellOpen all go through spawnWith, which converts the texts to bytes and calls posix_spawn.
 * A started process remains a child that must be collected once, by wait, by waitFor returning
 * true, or by reapInBackground. shellOpen tries its file as a program first and falls back to
 * openWithDesktop, which itself spawns an opener and watches it briefly. The opener's name is the
 * one piece of shared state, guarded by a mutex.
 */
#include "KyProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "KyFileOps.h"
#include "KyPath.h"
#include "KyWide.h"

extern char** environ;

namespace KyProcess {

namespace {

std::mutex openerMutex;
// Guarded by openerMutex; empty means xdg-open.
std::u16string openerProgram;

bool isExecutableFile(const std::string& path)
{
    struct stat st;
    // The test for a regular file matters because folders usually carry the execute bit too and
    // would pass access.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Follows the shell's convention for a process ended by a signal: SIGKILL, number 9, gives 137. A
// status that is neither an exit nor a signal gives -1.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

namespace {

// Declared ahead of spawn and spawnDetached, which leave folder out; the default argument stands
// here and must not be repeated at the definition.
bool spawnWith(const std::u16string& program, const std::vector<std::u16string>& argv, long* pid, bool detached,
               const std::u16string& folder = {});

}  // namespace

bool spawn(const std::u16string& program, const std::vector<std::u16string>& argv, long* pid)
{
    return spawnWith(program, argv, pid, false);
}

// The child gets its own session and /dev/null as its standard streams, but it is still this
// process's child and still has to be reaped.
bool spawnDetached(const std::u16string& program, const std::vector<std::u16string>& argv, long* pid)
{
    return spawnWith(program, argv, pid, true);
}

namespace {

bool spawnWith(const std::u16string& program, const std::vector<std::u16string>& argv, long* pid, bool detached,
               const std::u16string& folder)
{
    if (program.empty()) {
        errno = ENOENT;
        return false;
    }
    const std::string file = KyPath::toBytes(program);
    std::vector<std::string> args;
    args.reserve(argv.size() + 1);
    for (const std::u16string& arg : argv)
        args.push_back(KyPath::toBytes(arg));
    // A program expects its own name as argv[0], so an empty list is filled with the program's
    // path.
    if (args.empty())
        args.push_back(file);
    std::vector<char*> pointers;
    pointers.reserve(args.size() + 1);
    // The pointers lead into the strings of args, so args must not change from here until
    // posix_spawn has returned.
    for (std::string& arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    // The child starts with no blocked signals and SIGPIPE at its default, whatever this thread has.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short spawnFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (detached) {
        spawnFlags |= POSIX_SPAWN_SETSID;
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    const std::string folderBytes = KyPath::toBytes(folder);
    // The folder changes in the child alone; this process's current folder, shared by all its
    // threads, stays. A relative program path would be looked up from the new folder.
    if (!folderBytes.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folderBytes.c_str());
    // The mask, the default signals and the new session take effect through these flags, so they
    // are set after the detached case has added its own.
    posix_spawnattr_setflags(&attributes, spawnFlags);

    pid_t child = -1;
    const int rc = posix_spawn(&child, file.c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        // posix_spawn returns its error number rather than setting errno. It is stored after the
        // destroy calls, so they cannot overwrite it.
        errno = rc;
        return false;
    }
    if (pid)
        *pid = child;
    return true;
}

}  // namespace

// Unlike KyPath::searchPath, this does not add the current folder, skips empty entries of PATH and
// accepts only files that may be executed. The running program's own folder comes before PATH.
std::u16string findProgram(const std::u16string& name)
{
    if (name.empty())
        return {};
    // A name with a slash is a path already and is returned unchecked; the caller finds out
    // whether it exists.
    if (name.find(u'/') != std::u16string::npos)
        return name;
    std::vector<std::string> folders;
    const std::u16string own = KyPath::programDirectory();
    if (!own.empty())
        folders.push_back(KyPath::toBytes(own));
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        size_t i = 0;
        for (;;) {
            const size_t colon = list.find(':', i);
            const std::string entry = list.substr(i, colon == std::string::npos ? std::string::npos : colon - i);
            if (!entry.empty())
                folders.push_back(entry);
            if (colon == std::string::npos)
                break;
            i = colon + 1;
        }
    }
    const std::string file = KyPath::toBytes(name);
    for (const std::string& folder : folders) {
        std::string candidate = folder;
        if (candidate.back() != '/')
            candidate += '/';
        candidate += file;
        if (isExecutableFile(candidate))
            return KyPath::fromBytes(candidate);
    }
    return {};
}

int wait(long pid)
{
    // waitpid reads 0 and negative numbers as process groups or any child, so such a pid could
    // collect somebody else's process.
    if (pid <= 0)
        return -1;
    int status = 0;
    for (;;) {
        const pid_t rc = ::waitpid(static_cast<pid_t>(pid), &status, 0);
        if (rc == static_cast<pid_t>(pid))
            return exitCodeOf(status);
        // A signal handler may interrupt the wait without the child having ended, so it starts
        // again.
        if (rc < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

// Polls every 10 ms and looks at least once, even with a timeout of 0. True means there is nothing
// left to wait for. On false exitCode is untouched and the child is still uncollected, so the
// caller must wait again or hand it to reapInBackground.
bool waitFor(long pid, unsigned int timeoutMs, int& exitCode)
{
    if (pid <= 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t rc = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (rc == static_cast<pid_t>(pid)) {
            exitCode = exitCodeOf(status);
            return true;
        }
        // An error such as ECHILD means the process cannot be waited for here, perhaps because it
        // was already collected; waiting longer would not help, so the code is reported as
        // unknown.
        if (rc < 0 && errno != EINTR) {
            exitCode = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool isExecutableFile(const std::u16string& path)
{
    return !path.empty() && isExecutableFile(KyPath::toBytes(path));
}

// After this call nobody else should wait for the pid: once the thread has collected the child,
// the system may give the number to another process.
void reapInBackground(long pid)
{
    if (pid <= 0)
        return;
    try {
        std::thread([pid] { (void)wait(pid); }).detach();
    } catch (...) {
        // Without a thread the process stays a zombie until this program ends; nothing else is lost.
    }
}

std::u16string schemeOf(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (c == u':')
            break;
        if (!(letter || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))))
            return {};
        ++i;
    }
    // A scheme needs at least two characters, so the drive letter of "C:\x" is not taken for one.
    if (i >= text.size() || i < 2)
        return {};
    std::u16string scheme = text.substr(0, i);
    KyWide::lowerInPlace(scheme.data(), scheme.size());
    return scheme;
}

bool isOpenableByDesktop(const std::u16string& target)
{
    if (target.empty())
        return false;
    // A text without a scheme is a file path and passes here; openWithDesktop checks that it
    // exists.
    const std::u16string scheme = schemeOf(target);
    if (scheme.empty())
        return true;
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto" || scheme == u"file";
}

bool openWithDesktop(const std::u16string& target)
{
    if (!isOpenableByDesktop(target)) {
        errno = EINVAL;
        return false;
    }
    std::u16string argument = target;
    if (schemeOf(target).empty()) {
        std::u16string full;
        if (!KyPath::getFullPathName(target.c_str(), full)
            || (!KyPath::fileExists(full.c_str()) && !KyPath::directoryExists(full.c_str()))) {
            errno = ENOENT;
            return false;
        }
        // A full path starts with "/", so the opener cannot take a file named "-x" for an option.
        argument = full;
    }
    std::u16string opener;
    {
        // The name is copied under the lock, which is released before the slower search and start.
        std::lock_guard<std::mutex> lock(openerMutex);
        opener = openerProgram.empty() ? std::u16string(u"xdg-open") : openerProgram;
    }
    const std::u16string file = findProgram(opener);
    if (file.empty()) {
        errno = ENOENT;
        return false;
    }
    long pid = -1;
    if (!spawn(file, {opener, argument}, &pid))
        return false;
    // The opener ends at once when it cannot open the target; one that runs on has handed it over.
    int code = 0;
    // Waits up to 1.5 seconds, so the call can hold its thread that long. An exit code such as 3
    // within that time is a failure.
    if (waitFor(pid, 1500, code))
        return code == 0 || code == -1;   // -1: reaped elsewhere, the outcome is unknown
    reapInBackground(pid);
    return true;
}

// Returns the former setting so that a caller can put it back; an empty text selects xdg-open
// again.
std::u16string setDesktopOpener(const std::u16string& program)
{
    std::lock_guard<std::mutex> lock(openerMutex);
    std::u16string previous = openerProgram;
    openerProgram = program;
    return previous;
}

// An executable file is started with the arguments and in the folder given; those two have no
// effect when the file goes to the desktop opener instead.
int shellOpen(const std::u16string& file, const std::vector<std::u16string>& arguments, const std::u16string& folder)
{
    if (file.empty())
        return ShellNotFound;
    // Made full first: the child changes into folder before the program is looked up.
    std::u16string program = findProgram(file);
    if (!program.empty() && !KyPath::getFullPathName(program.c_str(), program))
        program.clear();
    if (!program.empty() && isExecutableFile(KyPath::toBytes(program))) {
        // argv[0] is the name as the caller wrote it, not the full path that was found.
        std::vector<std::u16string> argv{file};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        long pid = -1;
        if (!spawnWith(program, argv, &pid, false, folder))
            return errno == EACCES || errno == EPERM ? ShellAccessDenied
                   : errno == ENOENT || errno == ENOTDIR ? ShellNotFound
                                                         : ShellNoProgram;
        reapInBackground(pid);
        return ShellStarted;
    }
    if (!isOpenableByDesktop(file))
        return ShellNoProgram;
    if (schemeOf(file).empty()) {
        std::u16string full;
        if (!KyPath::getFullPathName(file.c_str(), full) || !KyPath::fileExists(full.c_str()))
            return ShellNotFound;
    }
    if (openWithDesktop(file))
        return ShellStarted;
    return errno == EACCES ? ShellAccessDenied : ShellNoProgram;
}

bool setNiceForAllThreads(int nice)
{
    // On Linux a nice value belongs to a thread: each task of the process is set on its own.
    DIR* tasks = ::opendir("/proc/self/task");
    // Without the task list only the calling thread can be set, which is what an id of 0 means
    // here.
    if (!tasks)
        return ::setpriority(PRIO_PROCESS, 0, nice) == 0;
    bool all = true;
    while (const dirent* entry = ::readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", whose names are not numbers.
        if (end == entry->d_name || *end != 0)
            continue;
        // One failure does not stop the loop: the other threads are still set and the result is
        // false. A thread that ended since it was listed counts as a failure too.
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0)
            all = false;
    }
    ::closedir(tasks);
    return all;
}

bool writeStd(int which, std::string_view bytes)
{
    if (which != 1 && which != 2)
        return false;
    // Block SIGPIPE on this thread for the write and take a signal it raised, so a reader that went
    // away gives EPIPE here rather than ending the program.
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    // A SIGPIPE that was waiting before the write is not ours to take, so it is noted here and
    // left pending below.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);

    const bool ok = KyFileOps::writeAll(which, bytes.data(), bytes.size());
    // Saved at once, because the signal calls below may change errno and the caller needs the
    // error of the write.
    const int error = errno;
    const bool brokenPipe = !ok && errno == EPIPE;
    if (brokenPipe && !alreadyPending) {
        const timespec zero{};
        // A zero timeout takes the waiting signal without blocking; the loop repeats only when
        // another signal interrupts the call.
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    // The old mask returns only after the signal has been taken; otherwise unblocking SIGPIPE
    // would deliver it and could end the program.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return ok;
}

}  // namespace KyProcess
