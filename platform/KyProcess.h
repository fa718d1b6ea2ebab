// Starting programs, opening documents and URLs with the desktop, and the standard handles.
//
// Programs start with an argument vector through posix_spawn: no shell ever reads a command line,
// so no text of the caller can change what runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace KyProcess {

// Starts the program file with the argument vector (its first element is the child's argv[0]), the
// caller's environment and current folder. pid (when given) receives the process id. False with
// errno set when the program cannot be started (missing, not executable, ...).
bool spawn(const std::u16string& program, const std::vector<std::u16string>& argv, long* pid);

// The same for a program that outlives the caller (the editor started by qmvcmd): its standard
// input, output and error are /dev/null and it runs in a session of its own, so it holds no pipe of
// the caller open (a shell reading the caller's output does not wait for it) and a signal to the
// caller's terminal does not reach it.
bool spawnDetached(const std::u16string& program, const std::vector<std::u16string>& argv, long* pid);

// Where a program name is found: a name holding "/" is taken as it is; any other name is looked
// up in the running program's folder, then in the folders of PATH (executable files only). Empty
// when it is not found.
std::u16string findProgram(const std::u16string& name);

// True when the path names a regular file this user may execute (links followed).
bool isExecutableFile(const std::u16string& path);

// Waits for a started process to end: its exit code, 128 + the signal number when a signal ended
// it, or -1 when it cannot be waited for.
int wait(long pid);
// Waits at most timeoutMs milliseconds; true with the exit code (as wait()) when it ended.
bool waitFor(long pid, unsigned int timeoutMs, int& exitCode);
// Collects the exit status on a background thread, so the process leaves no zombie behind.
void reapInBackground(long pid);

// The scheme of a URL (letters, digits, "+", "-", "." after a first letter, then ":"), lower-cased;
// empty when the text has none. One letter before ":" is a drive letter, not a scheme.
std::u16string schemeOf(const std::u16string& text);
// Whether the desktop may be asked to open the target: an http, https, mailto or file URL, or a
// path of a file (a text without a URL scheme). Other schemes would start whatever program the
// desktop has registered for them, so they are refused.
bool isOpenableByDesktop(const std::u16string& target);
// Hands the target to the desktop's opener (xdg-open) as one argument. A path is made full and
// must name an existing file or folder. False when the target is refused, the opener cannot be started, or it reports a
// failure within a short wait; an opener still running after that counts as success.
bool openWithDesktop(const std::u16string& target);
// The opener program (empty: "xdg-open"). Returns the previous setting. For tests.
std::u16string setDesktopOpener(const std::u16string& program);

// The desktop's "open" of a file, as a script asks for it. An executable file (a name holding "/"
// taken as it is, relative to the current folder and not to `folder`; any other looked up as
// findProgram does) is started with the arguments after its argv[0] (the file as given), in folder
// (empty: the current folder), and left running; no shell reads anything. Any other file goes to openWithDesktop (arguments and folder unused). Returns
// ShellStarted, or why nothing was started in the form such callers report it.
constexpr int ShellStarted = 0;
constexpr int ShellNotFound = 2;        // no such file, program or folder
constexpr int ShellAccessDenied = 5;
constexpr int ShellNoProgram = 31;      // refused (a scheme other than http, https, mailto, file) or no opener
int shellOpen(const std::u16string& file, const std::vector<std::u16string>& arguments, const std::u16string& folder);

// Sets the scheduling priority (nice value, -20 .. 19) of every thread of this program; threads
// started later inherit it from the thread that starts them. False when any thread refused (a
// lower value than before needs the right to raise priority).
bool setNiceForAllThreads(int nice);

// Writes the bytes to standard output (which = 1) or standard error (which = 2) with unbuffered
// writes. A closed pipe makes the write fail instead of ending the process.
bool writeStd(int which, std::string_view bytes);

}  // namespace KyProcess
