/*
 * Starts real programs and checks what reaches them and what comes back. Most tests run a small
 * helper that is steered by environment variables: where to write its arguments, which code to
 * exit with and how long to sleep. A Report sets the output file before the start and reads it
 * afterwards, so the program must have ended before its arguments are compared. The rest covers
 * program lookup, the desktop opener, output to a closed pipe, the digest and detached programs.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "KyMd5.h"
#include "KyProcess.h"
#include "KyWide.h"

namespace fs = std::filesystem;

namespace {

const std::u16string PrintArgs = KyWide::fromUtf8(QM_PRINT_ARGS);

// A file that does not exist reads as empty, so a helper that never ran shows up as an empty list
// of arguments.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Points the helper's report at a file of its own for the life of the object.
struct Report {
    // The process id keeps parallel test programs apart and the counter keeps the reports within
    // one of them apart. An older file of the same name is removed, so it cannot pass for a new
    // result.
    Report()
    {
        path = (fs::temp_directory_path() / ("qm-process-" + std::to_string(::getpid()) + "-"
                                             + std::to_string(counter++)))
                   .string();
        fs::remove(path);
        ::setenv("QM_PRINT_ARGS_OUT", path.c_str(), 1);
    }
    // The exit code and sleep variables are cleared here too, so a test that stops early at a
    // failed assertion does not pass them on to the next one.
    ~Report()
    {
        ::unsetenv("QM_PRINT_ARGS_OUT");
        ::unsetenv("QM_PRINT_ARGS_EXIT");
        ::unsetenv("QM_PRINT_ARGS_SLEEP_MS");
        fs::remove(path);
    }
    // Each argument ends with a NUL, so an empty one is kept: "a", NUL, NUL gives "a" and "". Text
    // after the last NUL is not reported.
    std::vector<std::string> argv() const
    {
        std::vector<std::string> out;
        const std::string text = readText(path);
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == 0) {
                out.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        return out;
    }
    std::string path;
    static inline int counter = 0;
};

}  // namespace

TEST(KyProcess, ArgumentVectorArrivesUnchanged)
{
    Report report;
    // The first entry differs from the program's path on purpose: the child must see it as its own
    // name. The characters special to a shell must arrive as they are, so no shell may stand
    // between.
    const std::vector<std::u16string> argv = {u"named zero", u"", u"two words", u"\"quoted\" 'single'",
                                              u"$(id) `id` ; | & > <", u"\\\\server\\share\\", u"caf\u00e9",
                                              u"caf\xDCE9"};
    long pid = -1;
    ASSERT_TRUE(KyProcess::spawn(PrintArgs, argv, &pid));
    EXPECT_EQ(KyProcess::wait(pid), 0);
    // The text conversion would turn the lone surrogate of the last argument into U+FFFD, so that
    // entry is replaced by the raw byte.
    std::vector<std::string> expected;
    for (const auto& a : argv)
        expected.push_back(KyWide::toUtf8(a));
    expected.back() = "caf\xE9";   // a file name's byte that is not UTF-8 goes out as it came in
    EXPECT_EQ(report.argv(), expected);
}

TEST(KyProcess, ExitCodesAndStartFailures)
{
    Report report;
    ::setenv("QM_PRINT_ARGS_EXIT", "7", 1);
    long pid = -1;
    ASSERT_TRUE(KyProcess::spawn(PrintArgs, {PrintArgs}, &pid));
    EXPECT_EQ(KyProcess::wait(pid), 7);
    EXPECT_EQ(KyProcess::wait(pid), -1);   // already collected

    // Cleared first, so that the ENOENT below can come only from this start. A program that cannot
    // be run is reported by spawn() itself, not through an exit code of a child.
    errno = 0;
    EXPECT_FALSE(KyProcess::spawn(u"/no/such/program", {u"x"}, &pid));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(KyProcess::spawn(u"", {}, &pid));
    // A folder is not a program.
    EXPECT_FALSE(KyProcess::spawn(KyWide::fromUtf8(fs::temp_directory_path().string()), {u"x"}, &pid));
}

TEST(KyProcess, ShellOpenStartsARelativeProgramOfTheCurrentFolderInTheGivenFolder)
{
    const fs::path base = fs::temp_directory_path() / ("qm-shell-" + std::to_string(::getpid()));
    fs::create_directories(base / "bin");
    fs::create_directories(base / "work");
    fs::copy_file(QM_PRINT_ARGS, base / "bin" / "prog", fs::copy_options::overwrite_existing);
    const fs::path before = fs::current_path();
    fs::current_path(base);
    ::setenv("QM_PRINT_ARGS_OUT", "args.bin", 1);   // written in the program's own folder
    // The program is found from the current folder but runs in "work". Looked up after the change
    // of folder, it would be sought as work/bin/prog, which does not exist.
    const int started = KyProcess::shellOpen(u"bin/prog", {u"a b", u";x"}, u"work");
    ::unsetenv("QM_PRINT_ARGS_OUT");
    fs::current_path(before);
    EXPECT_EQ(started, KyProcess::ShellStarted);
    const fs::path record = base / "work" / "args.bin";
    // A hang guard of a minute: the program is started by the shell, on a loaded machine slowly.
    for (int i = 0; i < 6000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The length is given because the text contains NULs: 9 bytes for "bin/prog", 4 for "a b" and
    // 3 for ";x", each with its NUL, make 16.
    EXPECT_EQ(readText(record.string()), std::string("bin/prog\0a b\0;x\0", 16));
    EXPECT_EQ(KyProcess::shellOpen(u"bin/prog", {}, (base / "absent").u16string()), KyProcess::ShellNotFound);
    EXPECT_EQ(KyProcess::shellOpen(u"", {}, u""), KyProcess::ShellNotFound);
    EXPECT_EQ(KyProcess::shellOpen(u"ftp://example.com/", {}, u""), KyProcess::ShellNoProgram);
    fs::remove_all(base);
}

TEST(KyProcess, WaitForTimesOut)
{
    Report report;
    ::setenv("QM_PRINT_ARGS_SLEEP_MS", "400", 1);
    long pid = -1;
    ASSERT_TRUE(KyProcess::spawn(PrintArgs, {PrintArgs}, &pid));
    int code = -5;
    // The helper sleeps 400 ms, so 50 ms run out first. A time-out leaves the child running and
    // uncollected, which is why the second call can still fetch its code.
    EXPECT_FALSE(KyProcess::waitFor(pid, 50, code));
    EXPECT_TRUE(KyProcess::waitFor(pid, 10000, code));
    EXPECT_EQ(code, 0);
}

TEST(KyProcess, FindProgram)
{
    const std::u16string sh = KyProcess::findProgram(u"sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_EQ(sh.substr(sh.size() - 3), u"/sh");
    // A name with a slash is returned unchanged, without a look at whether the file exists.
    EXPECT_EQ(KyProcess::findProgram(u"./relative/prog"), u"./relative/prog");
    EXPECT_EQ(KyProcess::findProgram(u"qm-no-such-program-here"), u"");
    EXPECT_EQ(KyProcess::findProgram(u""), u"");
}

TEST(KyProcess, DesktopOpensOnlyWebMailAndFiles)
{
    // Only the form of the target is judged, so the files need not exist. Schemes match in any
    // case, a text without a scheme counts as a path, and the single letter in "C:" is taken for a
    // drive.
    const struct {
        const char16_t* target;
        bool openable;
    } cases[] = {
        {u"http://example.org/", true},   {u"HTTPS://example.org/", true}, {u"mailto:a@example.org", true},
        {u"file:///tmp/x.html", true},    {u"/tmp/x.html", true},          {u"docs/x.html", true},
        {u"C:\\x\\y.html", true},         {u"javascript:alert(1)", false}, {u"ftp://example.org/", false},
        {u"smb://host/share", false},     {u"x-scheme-handler:run", false}, {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KyProcess::isOpenableByDesktop(c.target), c.openable) << KyWide::toUtf8(c.target);
}

TEST(KyProcess, DesktopOpenerGetsOneArgument)
{
    Report report;
    // The setter returns the former opener, which is put back at the end because the setting
    // outlives the test.
    const std::u16string previous = KyProcess::setDesktopOpener(PrintArgs);
    EXPECT_TRUE(KyProcess::openWithDesktop(u"https://example.org/a b?c=\"d\""));
    // The report is read without a wait of its own, so openWithDesktop() must return only after
    // the opener has ended. It needs that end anyway, since exit code 2 below counts as a failure.
    EXPECT_EQ(report.argv(), (std::vector<std::string>{KyWide::toUtf8(PrintArgs), "https://example.org/a b?c=\"d\""}));
    EXPECT_FALSE(KyProcess::openWithDesktop(u"javascript:alert(1)"));
    // The form of this path would pass, but a local file must also exist.
    EXPECT_FALSE(KyProcess::openWithDesktop(u"/no/such/file.html"));
    ::setenv("QM_PRINT_ARGS_EXIT", "2", 1);
    EXPECT_FALSE(KyProcess::openWithDesktop(u"http://example.org/"));
    KyProcess::setDesktopOpener(u"/no/such/opener");
    EXPECT_FALSE(KyProcess::openWithDesktop(u"http://example.org/"));
    KyProcess::setDesktopOpener(previous);
}

TEST(KyProcess, WriteStdToAClosedPipeFailsQuietly)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const int saved = ::dup(2);
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    // Standard error is the broken pipe at this point, so the result is only stored and is checked
    // once the real descriptor is back.
    const bool ok = KyProcess::writeStd(2, "lost\n");
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_FALSE(ok);
    // Surviving the write shows that SIGPIPE did not end the process. Looking at the pending
    // signals shows that it was not merely blocked, to strike later.
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    EXPECT_FALSE(KyProcess::writeStd(0, "x"));
}

TEST(KyMd5, DigestBytes)
{
    unsigned char out[16];
    ASSERT_TRUE(KyMd5::digest("abc", 3, out));
    EXPECT_EQ(out[0], 0x90);
    EXPECT_EQ(out[15], 0x72);
    // A null pointer counts as no data, whatever length comes with it.
    ASSERT_TRUE(KyMd5::digest(nullptr, 10, out));
    EXPECT_EQ(out[0], 0xd4);   // the digest of no bytes
}

TEST(KyProcess, DetachedProgramHoldsNoPipeOfTheCallerAndHasItsOwnSession)
{
    const fs::path out = fs::temp_directory_path() / ("qm-detached-" + std::to_string(::getpid()));
    // $$ is the shell itself also inside $(...), whose own output is the capture.
    const std::string script = "r=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2; ps -o sid= -p $$ | tr -d ' ');"
                               " printf '%s\\n%s\\n' \"$r\" $$ > '" + out.string() + "'";
    long pid = -1;
    ASSERT_TRUE(KyProcess::spawnDetached(u"/bin/sh", {u"sh", u"-c", KyWide::fromUtf8(script)}, &pid));
    // Detached or not, the program is still a child of this process, so its exit code can be
    // collected.
    EXPECT_EQ(KyProcess::wait(pid), 0);
    std::ifstream in(out);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    fs::remove(out);
    // Three descriptor targets, then the session id and the process id of the shell.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "/dev/null");
    EXPECT_EQ(lines[1], "/dev/null");
    EXPECT_EQ(lines[2], "/dev/null");
    // The leader of a session has a process id equal to the session id.
    EXPECT_EQ(lines[3], lines[4]) << "the child leads a session of its own";
}
