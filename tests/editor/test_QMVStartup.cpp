// The editor's early switches and the command line's first steps: which switches are taken off
// and where (only leading -inifile and -msgwindow), the quiet and minimised starts, -debuglog and
// its log, -x removing the associations, everything else queued in front, and handing a line to a
// running editor.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <sqlite3.h>

#include "KySettingsStore.h"
#include "ProgramTestSupport.h"
#include "QMVStartup.h"
#include "interfaceclass.h"
#include "volatileclass.h"

using namespace coretest;

namespace {

// Takes a command line through the steps that come before the editor's windows. The fixture's
// tests put a line into the runtime state or call the start-up functions directly, then look at
// the text left over, the flag bits, the command queue and the lines caught by replaced editor
// links. The hand-over table checks pure text conversion. The two settings tests fork twice: one
// child holds a lock on the store, the other builds the program object and answers through its
// exit status, while the parent times it and cleans up with endStart().
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { program = &sandbox.make(); }
    volatileclass& state() { return program->runtime; }
    void process(const char16_t* line)
    {
        // The line is worked on in place: what the switches leave behind is read back from the
        // same commandLine. The flags and the given mark are zeroed first, so that bits set by an
        // earlier line do not show up in this one.
        state().commandLine.setString(line);
        state().flags = 0;
        state().commandLineGiven = 0;
        processCommandLineArguments();
    }
    ProgramSandbox sandbox;
    prgclass* program = nullptr;
};

TEST_F(CommandLine, SwitchTable)
{
    struct Case {
        const char16_t* line;
        const char* remaining;
        uint32_t flags;
        const char* optionsFile;
        const char* windowName;   // null: unset
    };
    // -inifile and -msgwindow count only ahead of other words, so "page.html -msgwindow Late"
    // stays whole, while -quietstart is taken out at the end of a line too. -b and -B7 make the
    // start quiet but stay in the line; -bwofile begins with the same letter and does not. Naming
    // the default message window leaves the pointer null.
    const Case cases[] = {
        {u"page.html", "page.html", 0, "qmvoptions.ini", nullptr},
        {u"-inifile my.ini page.html", "page.html", 0, "my.ini", nullptr},
        {u"-msgwindow \"My Editor\" page.html", "page.html", 0, "qmvoptions.ini", "My Editor"},
        {u"-MSGWINDOW 'Single Quoted' -inifile \"a b.ini\" x.html", "x.html", 0, "a b.ini", "Single Quoted"},
        {u"page.html -msgwindow Late", "page.html -msgwindow Late", 0, "qmvoptions.ini", nullptr},
        {u"-msgwindow \"QMV Editor Message Window\" a", "a", 0, "qmvoptions.ini", nullptr},
        {u"-quietstart page.html", "page.html", volatileclass::FlagQuietStart, "qmvoptions.ini", nullptr},
        {u"page.html -QuietStart", "page.html", volatileclass::FlagQuietStart, "qmvoptions.ini", nullptr},
        {u"-b list.txt", "-b list.txt", volatileclass::FlagQuietStart, "qmvoptions.ini", nullptr},
        {u"-B7 list.txt", "-B7 list.txt", volatileclass::FlagQuietStart, "qmvoptions.ini", nullptr},
        {u"-bwofile o.bwo", "-bwofile o.bwo", 0, "qmvoptions.ini", nullptr},
        {u"-minimize", "", volatileclass::FlagMinimizedStart, "qmvoptions.ini", nullptr},
        {u"-minimize -quietstart -Quit", "-Quit", volatileclass::FlagMinimizedStart | volatileclass::FlagQuietStart,
         "qmvoptions.ini", nullptr},
        {u"\"-quietstart\" a", "a", volatileclass::FlagQuietStart, "qmvoptions.ini", nullptr},
    };
    for (const Case& c : cases) {
        process(c.line);
        const std::string name = u8(std::u16string(c.line));
        EXPECT_EQ(u8(state().commandLine), c.remaining) << name;
        EXPECT_EQ(state().flags, c.flags) << name;
        EXPECT_EQ(u8(state().optionsFileName), c.optionsFile) << name;
        if (c.windowName) {
            ASSERT_NE(state().messageWindowName, nullptr) << name;
            EXPECT_EQ(u8(*state().messageWindowName), c.windowName) << name;
        } else {
            EXPECT_EQ(state().messageWindowName, nullptr) << name;
        }
        // Only what is left over counts as given: "-minimize" leaves an empty line and so 0, while
        // "-b list.txt" stays and gives 1.
        EXPECT_EQ(state().commandLineGiven, *c.remaining ? 1 : 0) << name;
        // The helper resets only the flags and the given mark, so the window name and the options
        // file are put back here; a name set by one row must not reach the next, which may expect
        // null.
        state().setMessageWindowName(StrStore(u""));
        state().optionsFileName.setString(u"qmvoptions.ini");
    }
}

TEST_F(CommandLine, DebugLogIsSwitchedOnAndTheLinesLogged)
{
    // The full line with the program's path is logged apart from the arguments, so it is set
    // before process() runs.
    state().processCommandLine.setString(u"/opt/qmv -debuglog page.html");
    process(u"-debuglog page.html");
    // This bit lives in the program object's flags, not in the runtime flags that process()
    // zeroes.
    EXPECT_TRUE(program->flags & GlobalConfigClass::FlagDebugLog);
    EXPECT_EQ(u8(state().commandLine), "page.html");
    const std::string log = readFile(u8(program->getDebugLogFilename()));
    EXPECT_NE(log.find("-debuglog option used to enable debug logging"), std::string::npos) << log;
    EXPECT_NE(log.find("GetCommandLineW(): /opt/qmv -debuglog page.html"), std::string::npos) << log;
    EXPECT_NE(log.find("cmdlineargs: -debuglog page.html"), std::string::npos) << log;

    setSplashStatus(u"Reading registry...", 0);
    EXPECT_NE(readFile(u8(program->getDebugLogFilename())).find("setSplashStatus(): Reading registry..."),
              std::string::npos);
}

TEST_F(CommandLine, RunArgsRemovesAssociationsOrQueuesTheLineInFront)
{
    int removals = 0;
    QMVGetEditorLinks().deleteAssociations = [&](QWidget*, bool quiet) {
        EXPECT_FALSE(quiet);
        ++removals;
    };
    // The letter's case and what follows it do not matter: "-x" and "-Xyz" both remove the
    // associations, return 0 and queue nothing.
    EXPECT_EQ(RunArgs(nullptr, u"-x"), 0);
    EXPECT_EQ(RunArgs(nullptr, u"-Xyz"), 0);
    EXPECT_EQ(removals, 2);
    EXPECT_EQ(state().commandCount(), 0u);

    state().addCommand(u"queued.html", 0);
    EXPECT_EQ(RunArgs(nullptr, u"-"), 1);
    EXPECT_EQ(RunArgs(nullptr, u"\"my page.html\" two.html"), 1);
    // A line is queued as one entry with its quotes, not split into files. Each goes in front of
    // what is there, so the last line given comes first and "queued.html" last.
    EXPECT_EQ(texts(state().queuedCommands()),
              (std::vector<std::string>{"\"my page.html\" two.html", "-", "queued.html"}));
    EXPECT_EQ(state().commandLineGiven, 1);
}

TEST_F(CommandLine, AlreadyRunningEditorGetsTheLineOrBringToFront)
{
    std::vector<std::string> posted;
    QMVGetEditorLinks().postToEditor = [&](void*, const char16_t* text) {
        posted.push_back(u8(std::u16string(text)));
        return true;
    };
    // Only the address is used: a pointer that is not null stands for the running editor's window.
    int window = 0;
    EXPECT_FALSE(CheckAlreadyInstance(nullptr, u"page.html"));
    EXPECT_TRUE(CheckAlreadyInstance(&window, u"page.html"));
    EXPECT_TRUE(CheckAlreadyInstance(&window, u""));
    EXPECT_TRUE(CheckAlreadyInstance(&window, nullptr));
    // The call without a window posted nothing. An empty line and a null one are both replaced by
    // -BringToFront, so the running editor still has something to do.
    EXPECT_EQ(posted, (std::vector<std::string>{"page.html", "-BringToFront", "-BringToFront"}));
}

TEST_F(CommandLine, TheQuitOnlyConsumerStopsAtQuit)
{
    state().addCommand(u"page.html", 0);
    state().addCommand(u"-QUITNOW", 0);
    state().addCommand(u"later.html", 0);
    QMVQuitOnlyConsumer();
    EXPECT_EQ(state().flags & (volatileclass::FlagQuitRequested | volatileclass::FlagQuietStart),
              volatileclass::FlagQuitRequested | volatileclass::FlagQuietStart);
    // The consumer takes commands from the front: page.html is removed on the way, -QUITNOW sets
    // both flags in spite of its capitals and ends the run, and what stands behind it stays
    // queued.
    EXPECT_EQ(texts(state().queuedCommands()), (std::vector<std::string>{"later.html"}));

    // A busy command mutex means: not now.
    state().flags = 0;
    state().addCommand(u"-Quit", volatileclass::CommandInFront);
    {
        std::lock_guard<std::mutex> busy(program->commandMutex);
        // It must come back without waiting, since this very thread holds the mutex until the
        // block ends. Both entries, -Quit and later.html, then stay in the queue and no quit flag
        // is set.
        QMVQuitOnlyConsumer();
    }
    EXPECT_EQ(state().flags & volatileclass::FlagQuitRequested, 0u);
    EXPECT_EQ(state().commandCount(), 2u);
}

TEST_F(CommandLine, EarlyFlagWordsAreReadBeforeTheOtherSettings)
{
    {
        KyRegistryExW registry;
        ASSERT_TRUE(registry.OpenKey(u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface", true));
        // The value is written after the sandbox has made the program object, so it can reach the
        // record only if the call below reads the store itself.
        registry.WriteInteger(u"Flags5", 0x7F7FFE41);
        registry.CloseKey();
    }
    initializeQMVQEPreCreateFormRegLoad();
    EXPECT_EQ(program->interfaceRecord->flags5, 0x7F7FFE41u);
    EXPECT_EQ(program->interfaceRecord->flags2, 0x3AB70200u) << "a missing value keeps the default";
}

}  // namespace

// The running editor's folder is not the caller's: the files named go over in full, those of a
// list file's and an options file's commands too; the commands themselves as they are.
TEST(HandOverLine, FileListsGoOverInFullCommandsAsTheyAre)
{
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char16_t* line;
        std::string sent;
    };
    // A file name is made full against the current folder and put in quotes even without a blank
    // in it; absolute paths and addresses only gain the quotes, and a doubled quote stays doubled.
    // After -b or -bwofile the next word is the file, unless it is a switch: "-b -Quit" goes over
    // unchanged. After -BringToFront the name is left as typed.
    const Case table[] = {
        {u"a.html \"b c.html\"", "\"" + cwd + "/a.html\" \"" + cwd + "/b c.html\""},
        {u"/abs/x.html http://example.org/ file:///d/e.html", "\"/abs/x.html\" \"http://example.org/\" \"file:///d/e.html\""},
        {u"\"q\"\"uote.html\"", "\"" + cwd + "/q\"\"uote.html\""},
        {u"-b2X list.lst", "-b2X \"" + cwd + "/list.lst\""},
        {u"-b \"my list.lst\" -Quit", "-b \"" + cwd + "/my list.lst\" -Quit"},
        {u"-bwofile o.bwo -b0 /abs/l.lst", "-bwofile \"" + cwd + "/o.bwo\" -b0 \"/abs/l.lst\""},
        {u"-b -Quit", "-b -Quit"},
        {u"-BringToFront x.html", "-BringToFront x.html"},
        {u"-BringToFront", "-BringToFront"},
    };
    for (const Case& c : table) EXPECT_EQ(u8(QMVHandOverLine(c.line)), c.sent) << u8(std::u16string(c.line));
}

TEST_F(CommandLine, ALineThatCannotBePostedIsReported)
{
    QMVGetEditorLinks().postToEditor = [](void*, const char16_t*) { return false; };
    int window = 0;
    // A window was found, but a failed post must not count as delivered, so the answer is the same
    // false as with no editor running.
    EXPECT_FALSE(CheckAlreadyInstance(&window, u"page.html"));
}

// Waits at most 30 s for the child that starts the program, then ends the child holding the lock
// and closes their pipe: the program's wait status and the seconds it took.
namespace {
std::pair<int, double> endStart(pid_t editor, pid_t holder, int ready[2], std::chrono::steady_clock::time_point start)
{
    int status = -1;
    // waitpid() has no time limit of its own, so the child is polled every 50 ms without blocking;
    // status is filled in once the child has ended.
    while (::waitpid(editor, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Taken before the clean-up below, so the time spent ending the children does not count.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child killed here ends by a signal, so the callers' WIFEXITED check fails along with their
    // time limit.
    if (seconds >= 30) {
        ::kill(editor, SIGKILL);
        ::waitpid(editor, &status, 0);
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    return {status, seconds};
}
}  // namespace

TEST(ProgramSettings, AStoreLockedByAStuckProgramCostsTheStartOneBusyTimeOut)
{
    ProgramSandbox sandbox;
    const std::string file = KySettingsStore::forUser()->file();
    // Another program holds the write lock, writing nothing (a hung editor).
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        try {
            KySettingsStore store(file);
            KySettingsStore::Batch hold(store);
            // The byte goes out only once the batch is open, and the sleep stays inside its scope,
            // so the lock is held until the parent kills this child.
            if (::write(ready[1], "x", 1) == 1)
                ::sleep(120);
        } catch (...) {
        }
        ::_exit(0);
    }
    char byte = 0;
    // Blocks until the holder reports its lock; the program started any earlier could find the
    // store free.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // The program object reads its settings (writing back its defaults) in a process of its own,
    // so that a wait without end fails the test instead of holding it.
    const auto start = std::chrono::steady_clock::now();
    const pid_t editor = ::fork();
    ASSERT_GE(editor, 0);
    if (editor == 0) {
        // Stays 2 if an exception cuts the start short. One busy time-out gives 0, any other
        // number n gives 10 + n, so no wait at all shows as 10.
        int code = 2;
        try {
            sandbox.make();
            // One busy time-out, not one per value.
            code = KySettingsStore::busyTimeOutsWaited() == 1 ? 0 : 10 + KySettingsStore::busyTimeOutsWaited();
        } catch (...) {
        }
        ::_exit(code);
    }
    const auto [status, seconds] = endStart(editor, holder, ready, start);
    EXPECT_LT(seconds, 30.0) << "a hang guard";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status 10 + busy time-outs: " << status;
    // Nothing was written back that run.
    KySettingsStore after(file);
    // The holder is dead by now, so the store can be read again. A missing key shows that none of
    // the defaults got in, not even after the time-out.
    EXPECT_FALSE(after.keyExists(HKEY_CURRENT_USER, u"Software\\Brightfold\\Quillmark v4"));
}

// A program that locks even the readers out (an exclusive lock in exclusive locking mode): the
// settings are read once, in one short wait, and the start goes on with the defaults.
TEST(ProgramSettings, AStoreLockedForReadersStartsOnTheDefaultsAfterOneShortWait)
{
    ProgramSandbox sandbox;
    // No connection of this process: the children must not share its locks.
    const std::string file = KySettingsStore::defaultFile();
    // Only the path was asked for and no store opened yet, so the folder may not exist.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    {
        // The inner block closes the store again before the forks; it only has to leave a file
        // behind for the children to open.
        KySettingsStore made(file);
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        sqlite3* db = nullptr;
        // Each step runs only if the one before succeeded, so the byte means that the lock is
        // really held. The locking mode is set before the transaction starts: with a write-ahead
        // log, BEGIN EXCLUSIVE alone would still let readers in. The connection is left open,
        // because closing it would give up the lock.
        if (sqlite3_open(file.c_str(), &db) == SQLITE_OK
            && sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK
            && ::write(ready[1], "x", 1) == 1)
            ::sleep(120);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const auto start = std::chrono::steady_clock::now();
    const pid_t editor = ::fork();
    ASSERT_GE(editor, 0);
    if (editor == 0) {
        int code = 2;
        try {
            // Success needs both a true result and exactly one wait over building the object and
            // reading the settings together. 3 stands for a false result, 2 for an exception, 10
            // and up for a wrong number of waits.
            code = sandbox.make().readRegistryInfo() ? 0 : 3;
            // One wait, not one per opening.
            if (code == 0 && KySettingsStore::busyTimeOutsWaited() != 1) code = 10 + KySettingsStore::busyTimeOutsWaited();
        } catch (...) {
        }
        ::_exit(code);
    }
    const auto [status, seconds] = endStart(editor, holder, ready, start);
    EXPECT_LT(seconds, 30.0) << "a hang guard";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the settings were read as far as they could be";
}
