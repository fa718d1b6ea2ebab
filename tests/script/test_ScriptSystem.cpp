// The built-ins that reach outside the interpreter, in the test's own process: the bytes writeFile
// leaves on disk (also when the folder refuses the write), the UTC parts of getFileInfo, the
// argument vector and folder of a program ShellExecute starts and the desktop opener it hands the
// rest to, the engine calls of resetLinkCache and clearCookies with their pauses on a fake clock,
// sleep under a stop request, the priority of every thread, repeatable random numbers per thread,
// the default date and time forms, and the target address of getValueString(70). The engine is the
// spy variant.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "../platform/ThreadRightsTestSupport.h"
#include "KyErrorNumbers.h"
#include "KyProcess.h"
#include "KyScriptClock.h"
#include "KyScriptHost.h"
#include "KySound.h"
#include "ScriptTestSupport.h"
#include "qxespy.h"

using namespace scripttest;
namespace fs = std::filesystem;

namespace {

// Time that moves only when a script waits; it can raise a stop request at a given moment.
class FakeClock : public KyScriptClock {
public:
    // Reading the time does not move it, so a wait that polled this clock without sleeping would
    // not end.
    unsigned long long now() override { return time; }
    void sleep(unsigned int milliseconds) override
    {
        time += milliseconds;
        slept += milliseconds;
        // Kept so that a test can tell one long sleep from many short ones with the same total.
        longestSlice = std::max(longestSlice, milliseconds);
        // The request is raised inside the sleep that reaches stopAt, so the script meets it at
        // the same point in each run, whatever the machine's load.
        if (stop && time >= stopAt) stop->store(true);
    }

    unsigned long long time = 1000000;
    unsigned long long slept = 0;
    unsigned int longestSlice = 0;
    // Borrowed from the test that sets it; while it is null the clock just counts.
    std::atomic<bool>* stop = nullptr;
    // A moment on this clock, not a duration: a test adds its delay to time.
    unsigned long long stopAt = 0;
};

// A host with a current target and fixed handles. The names it gives are empty and progress lines
// are dropped, so a test that needs the target's address has to supply it through the spy engine.
class TargetHost : public KyScriptHost {
public:
    bool hasCurrentTarget() const override { return true; }
    int64_t currentTargetResultsHandle() const override { return 70; }
    int64_t currentTargetJobHandle() const override { return 71; }
    void currentTargetFullName(StrStore& out) const override { out.reset(); }
    void currentTargetWithRedirect(StrStore& out) const override { out.reset(); }
    int64_t lastResultsHandle() const override { return 70; }
    void progress_AddLine(int, const StrStore&, unsigned) override {}
    bool displayProgressLineVerbosity(int) const override { return false; }
};

// The NUL-separated arguments qm_print_args wrote, once the file is there (it renames it in place).
std::vector<std::string> recordedArguments(const std::string& file)
{
    // A hang guard of a minute: the program is started by the shell, on a loaded machine slowly.
    for (int i = 0; i < 6000 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> out;
    std::string current;
    for (char c : readFile(file)) {
        // Each zero byte ends one argument, so a, zero, b c, zero gives the two arguments a and b
        // c. An empty argument is kept as an empty string; text after the last zero byte is not
        // returned.
        if (c == 0) {
            out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return out;
}

// Meant for failure messages: an error without text gives an empty string instead of a null
// access.
std::string errorText(const ErrorStore2& err)
{
    return err.text ? KyWide::toUtf8(err.text->c_str()) : "";
}

// The members are built in the order of their declaration and destroyed in reverse, so the
// configuration folder is there before the engine is loaded and outlives it. The spy binds to
// functions looked up in that engine, which is why SetUp checks the engine first.
class ScriptSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        spy.reset();
        // The clock is replaced for more than this interpreter, so the previous one is kept and
        // TearDown puts it back for the tests that follow.
        previousClock = KyScriptClock::install(&clock);
        // The tests call file functions throughout, so the permission is granted once here.
        interpreter.setPermissions(InterpreterW::PermitFileFunctions);
    }
    void TearDown() override { KyScriptClock::install(previousClock); }

    // Loads the script and calls f; the error (if any) is returned.
    ErrorStore2 run(const std::string& body)
    {
        // Each run replaces the program, but the interpreter and its globals stay. A later run in
        // the same test therefore sees variables of an earlier one, and several tests count on
        // that. When loading fails, f is not called and the load error is returned.
        ErrorStore2 err = loadScript(interpreter, dir, "function f() { " + body + " }");
        if (!err.hasError()) call(interpreter, err, u"f");
        return err;
    }
    std::string path(const std::string& name) const { return dir.file(name); }

    enginetest::ConfigFolder configFolder;
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
    FakeClock clock;
    KyScriptClock* previousClock = nullptr;
    InterpreterW interpreter;
    TempDir dir;
};

// ---- writeFile ----

TEST_F(ScriptSystem, WriteFileWritesEachValueAndTheByteOrderMarkOnlyOnce)
{
    const std::string bom = "\xEF\xBB\xBF";
    // The rows show the third argument as a sum of flags: 1 appends, 2 leaves out the line ends, 4
    // writes the byte order mark. With 5 the mark is written when the file is new and not when it
    // already has content; 4 alone replaces the content and writes the mark. In the row with
    // $a[6], indexes 4 and 5 were not set and give two empty lines. The last row needs two, three
    // and four bytes, the emoji being a surrogate pair in UTF-16.
    const struct {
        const char* calls;   // writeFile calls on 'out.txt' (as $p) with $a holding x and y
        const char* before;  // the file's content before, or null for none
        std::string after;
    } cases[] = {
        {"writeFile($p, $a);", nullptr, "x\ny\n"},
        {"writeFile($p, $a, 2);", "old\n", "xy"},
        {"writeFile($p, 'one');", "old\n", "one\n"},
        {"writeFile($p, $a, 1);", "old\n", "old\nx\ny\n"},
        {"writeFile($p, $a, 5);", nullptr, bom + "x\ny\n"},
        {"writeFile($p, $a, 5); writeFile($p, $a, 5);", nullptr, bom + "x\ny\nx\ny\n"},
        {"writeFile($p, $a, 5);", "old\n", "old\nx\ny\n"},
        {"writeFile($p, $a, 4);", "old\n", bom + "x\ny\n"},
        {"$a[] = 3; $a[] = 2.5; $a[6] = 'z'; writeFile($p, $a);", nullptr, "x\ny\n3\n2.500000\n\n\nz\n"},
        {"writeFile($p, 'é€😀');", nullptr, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"},
    };
    for (const auto& c : cases) {
        // A row without earlier content must not find the file of the row before it.
        fs::remove(path("out.txt"));
        if (c.before) dir.write("out.txt", c.before);
        // $a is still filled from the previous row, and $a[] appends, so it has to be unset first.
        const ErrorStore2 err = run("$p = '" + path("out.txt") + "'; unset($a); $a[] = 'x'; $a[] = 'y'; " + c.calls
                                    + " $r = 1;");
        EXPECT_FALSE(err.hasError()) << errorText(err);
        EXPECT_EQ(readFile(path("out.txt")), c.after) << c.calls;
        // The two entries are the loaded script and out.txt; a third would be a temporary file
        // that was not removed.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "temporary left";
    }
}

TEST_F(ScriptSystem, WriteFileIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    const fs::path folder = fs::path(dir.path()) / "locked";
    fs::create_directories(folder);
    const std::string file = (folder / "page.txt").string();
    dir.write("locked/page.txt", "old content\n");
    // The folder can be searched but takes no new entries, while page.txt keeps its own write
    // permission. Writing in place would therefore succeed; the expected failure shows that new
    // content first goes into another file in the folder.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // The script runs on a thread of its own, which gives up the rights that let root write anyway.
    std::thread writer([&] {
        // On Linux capabilities belong to a thread, so the main thread keeps its rights and can
        // restore the folder afterwards.
        if (!threadrights::dropFileOverridesInThisThread()) {
            ADD_FAILURE() << "cannot drop the file capabilities";
            return;
        }
        const ErrorStore2 err = run("$new = writeFile('" + file + "', 'new');");
        EXPECT_FALSE(err.hasError()) << errorText(err);
    });
    writer.join();
    // Restored before the checks, so that a failing check does not leave a folder that can't be
    // emptied.
    fs::permissions(folder, fs::perms::owner_all);
    // The script gets -1 and goes on: a refused write is a result, not a script error.
    EXPECT_EQ(global(interpreter, u"new"), "-1");
    EXPECT_EQ(readFile(file), "old content\n");
    // The old page is the single entry, so no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(ScriptSystem, WriteFileThroughALinkKeepsTheLink)
{
    const std::string target = dir.write("real.txt", "old\n");
    const std::string link = dir.file("link.txt");
    fs::create_symlink(target, link);
    // Renaming a new file over the link's own name would turn the link into a regular file and
    // leave real.txt as it was. The two checks below cover both halves of that.
    EXPECT_FALSE(run("$r = writeFile('" + link + "', 'new');").hasError());
    EXPECT_EQ(global(interpreter, u"r"), "0");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target), "new\n");
}

TEST_F(ScriptSystem, WriteFileToTheStandardStreamsStampsLinesOnRequest)
{
    // With an empty file name the flags choose the stream. Those with 8 in them, such as 0x18, go
    // to standard output, and 0x10 alone goes to standard error; 0x20, added in 0x30, puts the
    // date and time before the line.
    dir.write("streams.qms", "function f() { $list[] = 'one'; $list[] = 'two'; writeFile('', $list, 0x18); "
                             "writeFile('', 'err', 0x10); writeFile('', 'stamped', 0x30); }");
    // Run as a program of its own so that both streams can be captured. The qualified name is
    // needed because the fixture has a run of its own. No file permission is passed, and writing
    // to the streams works without it.
    const Outcome outcome = scripttest::run(dir.path(), QMVSCRIPT_PROGRAM, {"streams.qms", "f"});
    EXPECT_EQ(outcome.status, 0);
    // The report's opening brace comes right after the two lines, so nothing else was printed in
    // between.
    EXPECT_EQ(outcome.out.rfind("one\ntwo\n{", 0), 0u) << outcome.out;
    EXPECT_TRUE(std::regex_match(outcome.err, std::regex("err\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: stamped\n")))
        << outcome.err;
}

// ---- files that are not regular files ----

namespace {

// Opens the other end of a named pipe when a script has not returned by then, so that a script
// that waits on the pipe comes back and fails its test instead of holding it for ever.
class PipeRescue {
public:
    // The flags name the end that the script lacks: O_WRONLY helps a script that reads, O_RDONLY
    // one that writes.
    PipeRescue(const std::string& pipe, int flags)
        : watcher([this, pipe, flags] {
              std::unique_lock<std::mutex> hold(lock);
              // The predicate also covers a finish() that came before this wait began, where the
              // notification alone would be missed, and it ignores spurious wakeups.
              if (!returned.wait_for(hold, std::chrono::seconds(3), [this] { return done; })) {
                  rescued = true;
                  // Without O_NONBLOCK the rescue itself could wait for the other end. Opening for
                  // writing then fails when nobody is reading, and there is nobody to let go.
                  const int fd = ::open(pipe.c_str(), flags | O_NONBLOCK);
                  if (fd >= 0) {
                      // Unlocked so that finish() can set done during the pause. The end stays
                      // open for that time, to let the script's blocked open return.
                      hold.unlock();
                      std::this_thread::sleep_for(std::chrono::milliseconds(200));
                      ::close(fd);
                  }
              }
          })
    {
    }
    // Destroying a thread that was not joined ends the process, so a test that leaves early still
    // has to come through finish().
    ~PipeRescue() { finish(); }
    // True when the script had to be let go.
    bool finish()
    {
        {
            // The lock is given up at the end of this block, before the join. The watcher needs it
            // to leave its wait, so joining while holding it would deadlock.
            std::lock_guard<std::mutex> hold(lock);
            done = true;
        }
        returned.notify_all();
        // After an explicit finish() the destructor calls it again; by then the thread is no
        // longer joinable and just the answer is returned.
        if (watcher.joinable()) watcher.join();
        return rescued;
    }

private:
    std::mutex lock;
    std::condition_variable returned;
    bool done = false;
    bool rescued = false;
    // Declared last because the thread starts as soon as it is constructed and uses the members
    // above at once.
    std::thread watcher;
};

}  // namespace

TEST_F(ScriptSystem, FileBuiltInsLeaveNamedPipesAndDevicesAlone)
{
    const std::string pipe = path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    {
        // Nobody writes to the pipe: reading it would wait for ever.
        PipeRescue rescue(pipe, O_WRONLY);
        // The script sees the refusal as a value for which isSet gives 0, without an error.
        EXPECT_FALSE(run("$text = readFile('" + pipe + "'); $kind = isSet($text);").hasError());
        EXPECT_FALSE(rescue.finish()) << "readFile waited on the pipe";
        EXPECT_EQ(global(interpreter, u"kind"), "0");
    }
    {
        // Nobody reads from it: writing would wait for ever.
        PipeRescue rescue(pipe, O_RDONLY);
        EXPECT_FALSE(run("$written = writeFile('" + pipe + "', 'x');").hasError());
        EXPECT_FALSE(rescue.finish()) << "writeFile waited on the pipe";
        EXPECT_EQ(global(interpreter, u"written"), "-1");
    }
    // Replacing the pipe by a regular file would also have returned promptly; this rules it out.
    EXPECT_TRUE(fs::is_fifo(pipe));
    // A device is no file either: nothing is read from it or written to it.
    EXPECT_FALSE(run("$device = readFile('/dev/null'); $deviceKind = isSet($device); "
                     "$null = writeFile('/dev/null', 'x');").hasError());
    EXPECT_EQ(global(interpreter, u"deviceKind"), "0");
    EXPECT_EQ(global(interpreter, u"null"), "-1");
}

// ---- readFile's bounds ----

TEST_F(ScriptSystem, ReadFileRefusesAFileBeyondTheReadLimitAndSaysWhy)
{
    // A sparse 20 GB file took 21 GB of memory: its size alone refuses it now.
    const std::string huge = path("huge.txt");
    {
        std::ofstream(huge).put('x');
    }
    // 20 times 2 to the power of 30 is 21474836480, the size named in the message below. The cast
    // keeps the shift from overflowing an int.
    fs::resize_file(huge, uint64_t(20) << 30);
    ErrorStore2 err = run("$text = readFile('" + huge + "'); $after = 1;");
    EXPECT_EQ(err.number, KyErr::ScriptFileTooLarge);
    EXPECT_NE(errorText(err).find("readFile(): the file \"" + huge + "\" has 21474836480 bytes, more than the limit "
                                  "of 33554432 bytes a script may read"),
              std::string::npos)
        << errorText(err);
    // The error ends the function at the read, so the assignment after it does not run.
    EXPECT_EQ(global(interpreter, u"after"), "(absent)");

    // The limit is a setting: a file of exactly the limit is read, one byte more is not.
    const struct {
        size_t bytes;
        bool read;
    } cases[] = {{9, true}, {10, true}, {11, false}};
    // From here on the limit is ten bytes, which makes its exact edge cheap to test.
    interpreter.setReadFileLimit(10);
    for (const auto& c : cases) {
        const std::string file = dir.write("small.txt", std::string(c.bytes, 'a'));
        err = run("$text = readFile('" + file + "');");
        EXPECT_EQ(err.hasError(), !c.read) << c.bytes;
        // After the refused row $text still holds the ten letters of the row before, so its value
        // is compared only when the read succeeded.
        if (c.read) EXPECT_EQ(global(interpreter, u"text"), "\"" + std::string(c.bytes, 'a') + "\"") << c.bytes;
        else EXPECT_EQ(err.number, KyErr::ScriptFileTooLarge) << c.bytes;
    }
    // Zero brings back the default limit rather than forbidding reads.
    interpreter.setReadFileLimit(0);
    EXPECT_EQ(interpreter.getReadFileLimit(), InterpreterW::DefaultReadFileLimit);
}

namespace {

// A host whose progress line raises the stop request, as a signal or a time-out would meanwhile.
class StoppingHost : public TargetHost {
public:
    void progress_AddLine(int, const StrStore&, unsigned) override { stop.store(true); }
    bool displayProgressLineVerbosity(int) const override { return true; }
    std::atomic<bool> stop{false};
};

}  // namespace

TEST_F(ScriptSystem, ReadFileEndsAtTheStopRequestWhileItReads)
{
    // Nothing between the progress line and the read checks the stop request: the read itself must.
    const std::string file = dir.write("long.txt", std::string(size_t(3) << 20, 'a'));
    StoppingHost host;
    interpreter.setHost(&host);
    interpreter.setStopRequest(&host.stop);
    const ErrorStore2 err = run("ProgressMessage('reading'); $text = readFile('" + file + "'); $after = 1;");
    // The flag and the host are locals of this test while the interpreter belongs to the fixture
    // and outlives them, so both pointers are taken back here.
    interpreter.setStopRequest(nullptr);
    interpreter.setHost(nullptr);
    EXPECT_EQ(err.number, KyErr::ScriptStopped) << errorText(err);
    // A read that was stopped assigns nothing, not even the part it had already read.
    EXPECT_EQ(global(interpreter, u"text"), "(absent)");
}

// Standard output is a pipe whose reader went away (SIGPIPE ignored meanwhile): every write fails.
TEST_F(ScriptSystem, WriteFileToALostStandardOutputAnswersMinusOne)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    // Text still in the buffer would otherwise be written into the broken pipe and lost.
    std::fflush(stdout);
    // Keeps a second descriptor for the real standard output, to be put back once the script has
    // run.
    const int saved = ::dup(1);
    ASSERT_GE(saved, 0);
    ::dup2(ends[1], 1);
    ::close(ends[1]);
    // By default the signal would end the test process at the first write; ignored, it turns into
    // an ordinary write error that the script can report.
    const auto pipeWas = std::signal(SIGPIPE, SIG_IGN);
    // 40 is 32 plus 8, a stamped line on standard output, so both forms of writing meet the lost
    // reader.
    const ErrorStore2 err = run("$lost = writeFile('', 'x', 8); $lostStamped = writeFile('', 'x', 40);");
    // The error mark on stdout stays set after a failed write until it is cleared, and would still
    // be there for later output.
    std::clearerr(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::signal(SIGPIPE, pipeWas);
    EXPECT_FALSE(err.hasError());
    EXPECT_EQ(global(interpreter, u"lost"), "-1");
    EXPECT_EQ(global(interpreter, u"lostStamped"), "-1");
    EXPECT_FALSE(run("$shown = writeFile('', 'x', 16);").hasError());
    EXPECT_EQ(global(interpreter, u"shown"), "0") << "standard error still takes it";
}

// ---- getFileInfo ----

TEST_F(ScriptSystem, FileInfoGivesTheLastWriteTimeInUtc)
{
    const std::string file = dir.write("x.htm", "<p>x</p>");
    const timeval times[2] = {{1614834367, 0}, {1614834367, 0}};   // 2021-03-04 05:06:07 UTC
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
    const char* zone = std::getenv("TZ");
    // Copied because setting the variable may invalidate the pointer that getenv returned.
    const std::string savedZone = zone ? zone : "";
    // New York was five hours behind UTC on that day, so local time would give hour 0 instead of
    // the expected 5. Under a UTC setting the two could not be told apart.
    setenv("TZ", "America/New_York", 1);
    tzset();
    // The first call passes 1 and gets the parts of the time. The same file without it gives null,
    // and so does a folder even with it.
    const ErrorStore2 err = run("$info = getFileInfo('" + file + "', 1); $none = getFileInfo('" + file
                                + "'); $folder = getFileInfo('" + dir.path() + "', 1);");
    // A variable that was not set is removed again instead of being left empty, as the two can
    // mean different zones.
    if (zone) setenv("TZ", savedZone.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    EXPECT_FALSE(err.hasError()) << errorText(err);
    EXPECT_EQ(global(interpreter, u"info"),
              "{\"lastwrite_year\":2021,\"lastwrite_month\":3,\"lastwrite_day\":4,\"lastwrite_hour\":5,"
              "\"lastwrite_min\":6,\"lastwrite_sec\":7}");
    EXPECT_EQ(global(interpreter, u"none"), "null");
    EXPECT_EQ(global(interpreter, u"folder"), "null");
}

// ---- ShellExecute ----

TEST_F(ScriptSystem, ShellExecuteHandsTheParametersOverAsArgumentsInTheFolder)
{
    const fs::path folder = fs::path(dir.path()) / "work";
    fs::create_directories(folder);
    // The script's double-quoted string turns each backslash and quote into a plain quote, so the
    // first row passes a "b c" ;rm. The quotes group b c into one argument. In the second row the
    // separators, pipes and substitutions arrive as ordinary words, which shows that no shell
    // reads them.
    const struct {
        const char* parameters;   // as the script's string holds them
        std::vector<std::string> arguments;
    } cases[] = {
        {"a \\\"b c\\\" ;rm", {"a", "b c", ";rm"}},
        {"x; touch pwned && echo $(touch pwned) `id` | cat > pwned", {"x;", "touch", "pwned", "&&", "echo", "$(touch",
                                                                      "pwned)", "`id`", "|", "cat", ">", "pwned"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // The check below waits for this file to appear, so the one left by the previous row has
        // to go first.
        fs::remove(folder / "args.bin");
        setenv("QM_PRINT_ARGS_OUT", "args.bin", 1);   // relative: written in the started program's folder
        const ErrorStore2 err = run(std::string("$run['File'] = '") + QM_PRINT_ARGS + "'; $run['Parameters'] = \""
                                    + c.parameters + "\"; $run['Directory'] = '" + folder.string()
                                    + "'; $started = ShellExecute($run);");
        unsetenv("QM_PRINT_ARGS_OUT");
        EXPECT_FALSE(err.hasError()) << errorText(err);
        EXPECT_EQ(global(interpreter, u"started"), "1");
        // The program's own path is its first argument, which makes one entry even for empty
        // parameters.
        std::vector<std::string> expected{QM_PRINT_ARGS};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(recordedArguments((folder / "args.bin").string()), expected) << c.parameters;
        EXPECT_FALSE(fs::exists(folder / "pwned"));
        // The script's record gets a returncode only when the start failed.
        EXPECT_EQ(global(interpreter, u"run").find("returncode"), std::string::npos);
    }
}

TEST_F(ScriptSystem, ShellExecuteGivesWhatIsNoProgramToTheDesktopOpener)
{
    // A program that records its arguments stands in for the desktop's opener, so no browser or
    // mail program is started. The previous opener is put back at the end.
    const std::u16string previous = KyProcess::setDesktopOpener(KyWide::fromUtf8(QM_PRINT_ARGS));
    const std::string page = dir.write("page.html", "<p>x</p>");
    // Web and mail addresses and an existing page are handed on, each as one argument even with a
    // space or semicolon in it. The other schemes and a file that is not there are refused with 0.
    const struct {
        std::string file;
        std::vector<std::string> opened;   // empty: the opener is not started
        const char* outcome;
    } cases[] = {
        {"https://example.com/a b?c=1;d", {QM_PRINT_ARGS, "https://example.com/a b?c=1;d"}, "1"},
        {"mailto:someone@example.com", {QM_PRINT_ARGS, "mailto:someone@example.com"}, "1"},
        {page, {QM_PRINT_ARGS, page}, "1"},
        {"javascript:alert(1)", {}, "0"},
        {"smb://server/share", {}, "0"},
        {dir.file("absent.html"), {}, "0"},
    };
    for (const auto& c : cases) {
        const std::string record = dir.file("opened.bin");
        fs::remove(record);
        setenv("QM_PRINT_ARGS_OUT", record.c_str(), 1);
        const ErrorStore2 err = run("$open['File'] = '" + c.file + "'; $r = ShellExecute($open);");
        unsetenv("QM_PRINT_ARGS_OUT");
        EXPECT_FALSE(err.hasError()) << errorText(err);
        EXPECT_EQ(global(interpreter, u"r"), c.outcome) << c.file;
        if (c.opened.empty()) {
            EXPECT_FALSE(fs::exists(record)) << c.file;
        } else {
            EXPECT_EQ(recordedArguments(record), c.opened);
        }
    }
    KyProcess::setDesktopOpener(previous);
}

TEST_F(ScriptSystem, ShellExecuteReportsWhyNothingStarted)
{
    const fs::path closed = fs::path(dir.path()) / "closed";
    fs::create_directories(closed);
    // Without search permission the folder exists but can't be entered, unlike the absent one in
    // the row before.
    fs::permissions(closed, fs::perms::none);
    // A missing program and a missing folder both give 2, a closed folder 5 and a refused scheme
    // 31. $p keeps its Directory from row to row, so the last row still names the closed folder
    // and yet gives 31: the scheme is decided before the folder is used.
    const struct {
        std::string record;
        const char* returncode;
    } cases[] = {
        {"$p['File'] = 'no-such-program-for-this-test';", "2"},
        {std::string("$p['File'] = '") + QM_PRINT_ARGS + "'; $p['Directory'] = '" + dir.file("absent") + "';", "2"},
        {std::string("$p['File'] = '") + QM_PRINT_ARGS + "'; $p['Directory'] = '" + closed.string() + "';", "5"},
        {"$p['File'] = 'javascript:x';", "31"},
    };
    for (const auto& c : cases) {
        // Root could enter the closed folder, so the script runs on a thread that has dropped that
        // right. Each row takes a new thread, and the main one keeps its rights.
        std::thread runner([&] {
            ASSERT_TRUE(threadrights::dropFileOverridesInThisThread());
            const ErrorStore2 err = run(c.record + " $r = ShellExecute($p); $code = $p['returncode'];");
            EXPECT_FALSE(err.hasError()) << errorText(err);
        });
        // Joined before the globals are read, since the script thread writes them in the same
        // interpreter.
        runner.join();
        EXPECT_EQ(global(interpreter, u"r"), "0") << c.record;
        EXPECT_EQ(global(interpreter, u"code"), c.returncode) << c.record;
    }
    fs::permissions(closed, fs::perms::owner_all);
}

// ---- the engine and the clock ----

TEST_F(ScriptSystem, ResetLinkCacheStopsLinkCheckingAndRetriesAfterPauses)
{
    const std::string stop = spyCall("QXESetFlag2", QXEGlobalWordControl, QXEControlStopLinks, 1);
    const std::string reset = spyCall("QXESetInteger3", QXEGlobalIntLinksToCheck, 0);
    // The third argument is the answer and the fourth how many times it is given; -1 there repeats
    // it without end, so each attempt fails.
    spy.scriptInteger("QXESetInteger3", QXEGlobalIntLinksToCheck, -1, -1);
    EXPECT_FALSE(run("$r = resetLinkCache(3);").hasError());
    EXPECT_EQ(global(interpreter, u"r"), "0");
    std::vector<std::string> calls = spy.calls();
    // One call to stop link checking, then three attempts to reset the count.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].rfind(stop, 0), 0u) << calls[0];
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(calls[i], reset + " -> -1");
    EXPECT_EQ(clock.slept, 2000u);   // two pauses of a second between three attempts

    spy.reset();
    // Resetting the spy does not touch the clock, so the earlier pauses are removed here.
    clock.slept = 0;
    // Fails once and then succeeds. Of the five attempts allowed two are used, which makes three
    // engine calls with the stop and a single pause of a second between the attempts.
    spy.scriptInteger("QXESetInteger3", QXEGlobalIntLinksToCheck, -1, 1);
    spy.scriptInteger("QXESetInteger3", QXEGlobalIntLinksToCheck, 0, 1);
    EXPECT_FALSE(run("$r = resetLinkCache(5);").hasError());
    EXPECT_EQ(global(interpreter, u"r"), "1");
    EXPECT_EQ(spy.callCount(), 3);
    EXPECT_EQ(clock.slept, 1000u);

    spy.reset();
    // A negative count does nothing and gives 0; zero stops link checking without a reset and
    // gives 1. The single recorded call belongs to the second.
    EXPECT_FALSE(run("$none = resetLinkCache(-1); $stopOnly = resetLinkCache(0);").hasError());
    EXPECT_EQ(global(interpreter, u"none"), "0");
    EXPECT_EQ(global(interpreter, u"stopOnly"), "1");
    calls = spy.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind(stop, 0), 0u) << calls[0];
}

TEST_F(ScriptSystem, ClearCookiesClearsTheWholeStore)
{
    EXPECT_FALSE(run("clearCookies();").hasError());
    const std::vector<std::string> calls = spy.calls();
    ASSERT_EQ(calls.size(), 1u);
    // Just the start is compared, as the recorded call goes on with its result.
    EXPECT_EQ(calls[0].rfind("QXESetCookie(null, \"*\")", 0), 0u) << calls[0];
}

TEST_F(ScriptSystem, SleepWaitsInSlicesAndEndsAtTheStopRequest)
{
    EXPECT_FALSE(run("sleep(120); $after = 1;").hasError());
    EXPECT_EQ(clock.slept, 120u);
    // A wait of 120 thus takes at least three slices. The slice length bounds how late a stop
    // request can be noticed.
    EXPECT_LE(clock.longestSlice, 50u);

    std::atomic<bool> stop{false};
    interpreter.setStopRequest(&stop);
    clock.stop = &stop;
    // The request comes 200 milliseconds into a wait of an hour. With slices of at most 50 the
    // script can't sleep past 250 before it checks again.
    clock.stopAt = clock.time + 200;
    clock.slept = 0;
    const ErrorStore2 err = run("sleep(3600000); $after = 2;");
    EXPECT_EQ(err.number, KyErr::ScriptStopped);
    EXPECT_LE(clock.slept, 250u);
    // Still the value from the first run: the second was ended before its assignment.
    EXPECT_EQ(global(interpreter, u"after"), "1");
    // The flag is a local, so the interpreter must let go of it before the test returns.
    interpreter.setStopRequest(nullptr);
}

// ---- sounds ----

// ALSA's "null" device plays without a sound card; a system that cannot open it skips.
TEST_F(ScriptSystem, PlaySoundPlaysAWaveFileUnlessFlagTwoSaysNot)
{
    // 8 kHz mono 16-bit: the RIFF and "fmt " headers, then 800 bytes of silence.
    static const unsigned char header[] = {'R', 'I', 'F', 'F', 0x44, 0x03, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                           0x10, 0, 0, 0, 0x01, 0, 0x01, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0,
                                           0x02, 0, 0x10, 0, 'd', 'a', 't', 'a', 0x20, 0x03, 0, 0};
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end.
    std::string wave(reinterpret_cast<const char*>(header), sizeof header);
    wave.append(800, '\0');
    std::ofstream(path("beep.wav"), std::ios::binary) << wave;
    KySound::setDevice("null");
    // The call with flag 2 and the one with an empty name must both give 0, whether or not a sound
    // can be played here.
    EXPECT_FALSE(run("$flagTwo = playSound('" + path("beep.wav") + "', 2); $none = playSound('');"
                     "$played = playSound('" + path("beep.wav") + "');").hasError());
    KySound::setDevice("");
    EXPECT_EQ(global(interpreter, u"flagTwo"), "0");
    EXPECT_EQ(global(interpreter, u"none"), "0");
    // Comes after the other two checks, so they count even on a system where this one is skipped.
    if (global(interpreter, u"played") == "0") GTEST_SKIP() << "ALSA's null device cannot play here";
    EXPECT_EQ(global(interpreter, u"played"), "1");
}

// ---- process and thread state ----

TEST_F(ScriptSystem, SetPriorityReachesEveryThread)
{
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<long> otherThread{0};
    std::thread other([&] {
        // The kernel's thread number is needed, because getpriority takes it on Linux to ask about
        // a single thread; std::thread's own id would not do.
        otherThread = static_cast<long>(::syscall(SYS_gettid));
        std::unique_lock<std::mutex> lock(mutex);
        // Keeps the thread alive until the priorities have been read.
        wake.wait(lock, [&] { return done; });
    });
    while (otherThread == 0) std::this_thread::yield();
    EXPECT_FALSE(run("setPriority(1);").hasError());
    // 19 is the lowest priority Linux has. Zero as the second argument asks about the calling
    // thread, so the line below is what shows that the other thread was reached as well.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 19);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(otherThread.load())), 19);
    // Back to normal needs the right to raise priority; without it the refusal is no error.
    EXPECT_FALSE(run("setPriority(2);").hasError());
    // Without root the old priority may not come back, so there just the absence of an error is
    // checked.
    if (::geteuid() == 0) {
        EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 0);
    }
    EXPECT_EQ(run("setPriority(0);").number, KyErr::ScriptBadPriority);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    wake.notify_all();
    // The thread uses the mutex, the condition and done by reference, so it has to end before they
    // go out of scope.
    other.join();
}

TEST_F(ScriptSystem, EveryThreadDrawsTheSameRandomSequence)
{
    const auto draw = [this](std::string& out) {
        // Each thread has its own interpreter and folder, and the second starts after the first
        // has ended. A generator shared by the process would simply go on and give the second
        // thread other numbers.
        InterpreterW own;
        TempDir folder;
        ErrorStore2 err = loadScript(own, folder, "function f() { $a = random(1000000); $b = random(1000000); "
                                                  "$c = random(7); }");
        call(own, err, u"f");
        out = global(own, u"a") + " " + global(own, u"b") + " " + global(own, u"c");
    };
    std::string first, second;
    std::thread one([&] { draw(first); });
    one.join();
    std::thread two([&] { draw(second); });
    two.join();
    EXPECT_EQ(first, second);
    // Two failed or constant runs would compare equal too; this rules out a generator that just
    // gives zero.
    EXPECT_NE(first.substr(0, first.find(' ')), "0");
}

TEST_F(ScriptSystem, DateAndTimeHaveTheirDefaultForms)
{
    const ErrorStore2 err = run("$date = date(); $time = time(); $year = date('yyyy'); $thisYear = getValueInt(100);"
                                "$month = getValueInt(101);");
    EXPECT_FALSE(err.hasError()) << errorText(err);
    // The day and month names may be any words without a space, so the check does not depend on
    // the language. The quotes are there because global() gives strings as JSON.
    EXPECT_TRUE(std::regex_match(global(interpreter, u"date"), std::regex("\"[^ ]+, [^ ]+ \\d\\d \\d{4}\"")))
        << global(interpreter, u"date");
    EXPECT_TRUE(std::regex_match(global(interpreter, u"time"), std::regex("\"\\d\\d:\\d\\d:\\d\\d [^ ]+\"")))
        << global(interpreter, u"time");
    // The year as text and as a number come from two built-ins and have to agree.
    EXPECT_EQ(global(interpreter, u"year"), "\"" + global(interpreter, u"thisYear") + "\"");
    const int month = std::stoi(global(interpreter, u"month"));
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
}

TEST_F(ScriptSystem, TheTargetsAddressLosesItsFragmentAndDefaultPort)
{
    TargetHost host;
    interpreter.setHost(&host);
    // The address is supplied three times because the script asks for it three times: by a
    // constant 70, by a variable holding 70, and in its raw form by 5.
    spy.scriptText("QXEGetStringW", QXEJobTextFile, u"HTTP://EXAMPLE.com:80/a#f", 3);
    EXPECT_FALSE(run("$n = 70; $constant = getValueString(70); $variable = getValueString($n); "
                     "$raw = getValueString(5);")
                     .hasError());
    // Scheme and host become lower case, and :80 and #f are gone. The backslashes come from the
    // JSON form, which escapes each slash.
    EXPECT_EQ(global(interpreter, u"constant"), "\"http:\\/\\/example.com\\/a\"");
    EXPECT_EQ(global(interpreter, u"variable"), global(interpreter, u"constant"));
    EXPECT_EQ(global(interpreter, u"raw"), "\"HTTP:\\/\\/EXAMPLE.com:80\\/a#f\"");
    spy.scriptText("QXEGetStringW", QXEJobTextFile, u"C:\\site\\page.html", 1);
    EXPECT_FALSE(run("$file = getValueString(70);").hasError());
    // A file path is no address and passes unchanged; the doubled backslashes are again JSON's.
    EXPECT_EQ(global(interpreter, u"file"), "\"C:\\\\site\\\\page.html\"");
    // The host is a local of this test, and the fixture's interpreter outlives it.
    interpreter.setHost(nullptr);
}

}  // namespace
