// The built programs handing work to the running editor, offscreen in a sandbox: qmvcmd's -O, -W
// and -Q reach a running qmv; with none running qmvcmd starts one under the start lock; a second
// qmv hands its line over and exits 7; named editors get only their own lines; a stale socket does
// not stop a new editor.
#include "KyMessageWindow.h"
#include "KyRegistryExW.h"
#include "KyTempFiles.h"
#include "QmvProgramSupport.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using qmvtest::ProcessSandbox;

// Runs the built qmv and qmvcmd as separate processes and judges them from outside: by exit codes,
// by which message windows can be found, by the lock value and by the lines an editor started with
// -debuglog writes. Editors come up either through startEditor, which records their process ids
// for TearDown, or through qmvcmd itself, which leaves no id here; tests of the second kind
// therefore have to end with -Q. Hand-over crosses processes, so log lines are polled for rather
// than read once.
class QmvHandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The space in the name is deliberate work for the tests: each hand-over of this page also
        // shows that an argument with a space arrives in one piece.
        page = sandbox.sandbox.path("home") + "/page one.html";
        std::ofstream(page) << "<p>x\n";
    }
    void TearDown() override
    {
        // An editor that has quit, or does so within the short wait, is left alone; one still
        // running is killed and then waited for, so no child process outlives its test.
        for (long pid : editors) {
            int code = 0;
            if (!KyProcess::waitFor(pid, 100, code)) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                KyProcess::wait(pid);
            }
        }
    }

    std::string debugLog() const
    {
        return coretest::readFile(KyWide::toUtf8(KyTempFiles::userTempFolder()) + "/QMVDebugLog-V220.txt");
    }
    // Starts qmv in the background and waits until its window of that name answers.
    long startEditor(std::vector<std::string> arguments, const char16_t* name = nullptr)
    {
        std::vector<std::u16string> argv{KyWide::fromUtf8(QMV_PROGRAM)};
        for (const std::string& a : arguments) argv.push_back(KyWide::fromUtf8(a));
        long pid = 0;
        EXPECT_TRUE(KyProcess::spawn(argv[0], argv, &pid));
        // Recorded before the wait below, so that TearDown also reaches an editor whose window
        // never answered.
        editors.push_back(pid);
        EXPECT_TRUE(waitFor([&] { return !KyMessageWindow::find(name ? name : KyMessageWindow::DefaultName).empty(); }));
        return pid;
    }
    // Checks every 20 ms; the default 15000 gives 750 checks with a sleep after each, then a last
    // one after the final sleep. Time spent inside the condition is not counted, so a slow
    // condition stretches the total wait.
    static bool waitFor(const std::function<bool()>& condition, int ms = 15000)
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }
    bool logShows(const std::string& text)
    {
        // The log is read afresh on each check, since the editor may write the line only after the
        // sender has exited.
        return waitFor([&] { return debugLog().find(text) != std::string::npos; });
    }
    static int qmvcmd(const std::vector<std::string>& arguments) { return ProcessSandbox::run(QMVCMD_PROGRAM, arguments); }
    static bool lockExists()
    {
        // The start lock is a registry value, so its mere existence means that it is held.
        return KyRegistryExW::QuickValueExistsReg(u"QuillmarkLoading", KyRegFunctions::ProductKey);
    }
    static size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        // Moving on by one character also counts overlapping matches: "aa" is found twice in
        // "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    ProcessSandbox sandbox;
    std::string page;
    std::vector<long> editors;
};

TEST_F(QmvHandOver, QmvcmdOpensAddressesAndQuitsTheRunningEditor)
{
    const long editor = startEditor({"-debuglog"});
    EXPECT_EQ(qmvcmd({"-O", page}), 0);
    EXPECT_TRUE(logShows("addNewFileTab " + page + "\r\n")) << debugLog();
    EXPECT_EQ(qmvcmd({"-W", "example.org"}), 0);
    EXPECT_TRUE(logShows("addNewFileTab http://example.org\r\n")) << debugLog();
    EXPECT_EQ(qmvcmd({"-W", "https://x"}), 0);
    EXPECT_TRUE(logShows("addNewFileTab https://x\r\n")) << debugLog();

    EXPECT_EQ(qmvcmd({"-Q"}), 0);
    int code = -1;
    EXPECT_TRUE(KyProcess::waitFor(editor, 5000, code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(KyMessageWindow::find().empty());
    EXPECT_TRUE(std::filesystem::is_empty(KyWide::toUtf8(KyMessageWindow::folder()))) << "the socket is gone";
}

TEST_F(QmvHandOver, QmvcmdStartsTheEditorUnderTheLock)
{
    EXPECT_EQ(qmvcmd({"-debuglog", "-O", page}), 0);
    // Not polled: the lock has to be released by the time qmvcmd returns.
    EXPECT_FALSE(lockExists());
    EXPECT_FALSE(KyMessageWindow::find().empty());
    EXPECT_TRUE(logShows("addNewFileTab " + page + "\r\n")) << debugLog();
    EXPECT_NE(debugLog().find("-quietstart"), std::string::npos) << debugLog();
    EXPECT_EQ(qmvcmd({"-Q"}), 0);
    // The process id is unknown here, so the vanished window stands for the editor's end; it must
    // be gone as soon as qmvcmd -Q returns.
    EXPECT_TRUE(KyMessageWindow::find().empty());
}

TEST_F(QmvHandOver, TwoSendersAtOnceStartOneEditor)
{
    const std::string other = sandbox.sandbox.path("home") + "/two.html";
    std::ofstream(other) << "<p>y\n";
    int first = -1, second = -1;
    // Each thread runs its own qmvcmd process and writes only its own result, which is read after
    // both joins.
    std::thread a([&] { first = qmvcmd({"-debuglog", "-O", page}); });
    std::thread b([&] { second = qmvcmd({"-debuglog", "-O", other}); });
    a.join();
    b.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(logShows("addNewFileTab " + page + "\r\n")) << debugLog();
    EXPECT_TRUE(logShows("addNewFileTab " + other + "\r\n")) << debugLog();
    // Each editor start logs its command line once, so a second editor would make this count 2
    // even if both pages had been opened.
    EXPECT_EQ(count(debugLog(), "cmdlineargs: -debuglog\r\n"), 1u) << "one editor started\n" << debugLog();
    EXPECT_FALSE(lockExists());
    EXPECT_EQ(qmvcmd({"-Q"}), 0);
}

TEST_F(QmvHandOver, MissingEditorIsReportedAndLeavesNoLock)
{
    // qmvcmd and its engine in a folder without qmv.
    const std::filesystem::path folder = sandbox.sandbox.root / "alone";
    std::filesystem::create_directories(folder);
    const std::filesystem::path program(QMVCMD_PROGRAM);
    std::filesystem::copy_file(program, folder / "qmvcmd");
    std::filesystem::copy_file(program.parent_path() / "qxevalidatorV220-x64.so", folder / "qxevalidatorV220-x64.so");
    const std::string err = sandbox.sandbox.path("err.txt");
    // The shell is there to send the error output to a file. The single quotes keep the page's
    // path, which contains a space, as one argument.
    const std::string command = "'" + (folder / "qmvcmd").string() + "' -O '" + page + "' 2> '" + err + "'";
    EXPECT_EQ(ProcessSandbox::run("/bin/sh", {"-c", command}), 2);
    // The path in the message shows that the editor is looked for in qmvcmd's own folder.
    EXPECT_NE(coretest::readFile(err).find("Could not open \"" + (folder / "qmv").string() + "\"."), std::string::npos)
        << coretest::readFile(err);
    EXPECT_FALSE(lockExists());
}

TEST_F(QmvHandOver, ASecondEditorHandsOverAndExitsSeven)
{
    startEditor({"-debuglog"});
    EXPECT_EQ(ProcessSandbox::run(QMV_PROGRAM, {page}), 7);
    EXPECT_TRUE(logShows("addNewFileTab " + page + "\r\n")) << debugLog();
    EXPECT_EQ(qmvcmd({"-Q"}), 0);
}

TEST_F(QmvHandOver, NamedEditorsGetOnlyTheirOwnLines)
{
    startEditor({"-msgwindow", "A", "-debuglog"}, u"A");
    // B runs without -debuglog, so the log holds A's lines alone; the check below that B's file is
    // absent from it depends on this.
    startEditor({"-msgwindow", "B"}, u"B");
    // It exists: a missing file would hold B in the load-failure dialog.
    const std::string forB = sandbox.sandbox.path("home") + "/for-b.html";
    std::ofstream(forB) << "<p>b\n";
    EXPECT_EQ(qmvcmd({"-msgwindow", "A", "-O", page}), 0);
    EXPECT_EQ(qmvcmd({"-msgwindow", "B", "-O", forB}), 0);
    EXPECT_TRUE(logShows("addNewFileTab " + page + "\r\n")) << debugLog();
    // A line for A sent after B's: once A has it, a B line sent to A would have come before it.
    const std::string after = sandbox.sandbox.path("home") + "/after.html";
    std::ofstream(after) << "<p>after\n";
    EXPECT_EQ(qmvcmd({"-msgwindow", "A", "-O", after}), 0);
    EXPECT_TRUE(logShows("addNewFileTab " + after + "\r\n")) << debugLog();
    EXPECT_EQ(debugLog().find(forB), std::string::npos) << "B's line went to A\n" << debugLog();
    EXPECT_EQ(qmvcmd({"-msgwindow", "A", "-Q"}), 0);
    // Quitting is addressed by name as well: -Q to A must leave B's window answering.
    EXPECT_FALSE(KyMessageWindow::find(u"B").empty()) << "B still runs";
    EXPECT_EQ(qmvcmd({"-msgwindow", "B", "-Q"}), 0);
}

TEST_F(QmvHandOver, AStaleSocketDoesNotStopANewEditor)
{
    // A killed editor leaves its socket file behind.
    const long killed = startEditor({});
    ::kill(static_cast<pid_t>(killed), SIGKILL);
    KyProcess::wait(killed);
    // This process has already been waited for, so TearDown must not wait for or kill its id
    // again.
    editors.clear();
    const std::string socket = KyWide::toUtf8(KyMessageWindow::socketPath(nullptr));
    // symlink_status looks at the directory entry itself. Without the leftover file the rest of
    // the test would prove nothing, hence the assertion.
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket)));

    startEditor({"-debuglog"});
    EXPECT_EQ(qmvcmd({"-O", page}), 0);
    EXPECT_TRUE(logShows("addNewFileTab " + page + "\r\n")) << debugLog();
    EXPECT_EQ(qmvcmd({"-Q"}), 0);
}

}  // namespace
