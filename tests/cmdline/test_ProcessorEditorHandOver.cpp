// qmvcmd hands work to the editor: what reaches a running editor's message window, the start lock,
// starting the editor with its argument vector, and the failures it reports. The editor is played
// by a listening socket of the test (and a small script where a program must start); the waits
// are counted, not slept.
#include <sys/stat.h>

#include <fstream>

#include "KyMessageWindow.h"
#include "KyPath.h"
#include "KyRegistryExW.h"
#include "ProcessorTestSupport.h"

using namespace qmvtest;

namespace {

constexpr const char16_t* LockValue = u"QuillmarkLoading";

class EditorHandOver : public ProcessorTest {
protected:
    // Every command line the window has received so far (lookup probes left out).
    static std::vector<std::string> received(KyMessageWindow::Listener& window)
    {
        std::vector<std::string> out;
        std::u16string text;
        for (;;) {
            const KyMessageWindow::Received r = window.receive(text);
            if (r == KyMessageWindow::Received::Nothing) break;
            if (r == KyMessageWindow::Received::Message) out.push_back(u8(text));
        }
        return out;
    }
    static bool lockExists() { return KyRegistryExW::QuickValueExistsReg(LockValue, KyRegFunctions::ProductKey); }

    // An editor program that writes its arguments, one a line, to args.txt and ends.
    std::string fakeEditor()
    {
        const std::string folder = user.dir.file("install");
        std::filesystem::create_directories(folder);
        const std::string program = folder + "/qmv";
        // The arguments go to a file of another name first, so that args.txt appears whole.
        const std::string args = user.dir.file("args.txt");
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args << ".part' && mv '" << args << ".part' '"
                               << args << "'\n";
        ::chmod(program.c_str(), 0755);
        IsolatedUser::setSetting(u"InstallDirV220-x64", folder);
        return program;
    }
    std::string editorArguments()
    {
        for (int i = 0; i < 500 && !std::filesystem::exists(user.dir.file("args.txt")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return readFile(user.dir.file("args.txt"));
    }
};

}  // namespace

TEST_F(EditorHandOver, RunningEditorGetsNamesAndAddressesAsQuotedWords)
{
    KyMessageWindow::Listener window;
    ASSERT_TRUE(window.listen(nullptr));
    const std::string page = doc("page.html");
    // A name holding a double quote, as the shell hands it over in one argument.
    const std::string odd = doc("a\" -FileExit b.html");
    const char* oddArgv[] = {"-O", odd.c_str()};
    const std::string oddLine = u8(QMVCmdJoinArguments(2, oddArgv, 0));
    struct Case {
        std::string line;
        std::string sent;
    };
    const Case table[] = {
        {"-O " + page, "\"" + page + "\""},
        {oddLine, "\"" + user.dir.path() + "/a\"\" -FileExit b.html\""},
        {"-W example.org", "\"http://example.org\""},
        {"-W https://x", "\"https://x\""},
        {"-W HTTP://y", "\"HTTP://y\""},
        {"-B2 " + page, "-B2 \"" + page + "\""},
        {"-3", "-3"},
        {"-4", "-4"},
        {"", "-BringToFront"},
        {"-veofile \"o p.qxe\"", "-BringToFront | -veofile \"" + user.dir.path() + "/o p.qxe\""},
    };
    for (const Case& c : table) {
        boxes.boxes.clear();
        EXPECT_EQ(run(c.line), 0) << c.line;
        std::string got;
        for (const std::string& line : received(window)) got += (got.empty() ? "" : " | ") + line;
        EXPECT_EQ(got, c.sent) << c.line;
        EXPECT_TRUE(boxes.boxes.empty()) << c.line;
    }
    EXPECT_EQ(sleptMs, 0u) << "a running editor is not waited for";
    EXPECT_FALSE(lockExists());
}

TEST_F(EditorHandOver, EditorsOfOtherNamesGetNothing)
{
    KyMessageWindow::Listener a, b;
    ASSERT_TRUE(a.listen(u"A"));
    ASSERT_TRUE(b.listen(u"B"));
    const std::string page = doc("page.html");
    EXPECT_EQ(run("-msgwindow B -O " + page), 0);
    EXPECT_TRUE(received(a).empty());
    EXPECT_EQ(received(b), std::vector<std::string>{"\"" + page + "\""});
}

TEST_F(EditorHandOver, TooLongLineIsReportedAndNotSent)
{
    KyMessageWindow::Listener window;
    ASSERT_TRUE(window.listen(nullptr));
    EXPECT_EQ(run("-W " + std::string(70000, 'x')), 2);
    ASSERT_EQ(boxes.boxes.size(), 1u) << "the reason is the one message";
    EXPECT_EQ(u8(boxes.boxes[0].text),
              "The command line could not be handed to the editor: it is longer than 65,536 bytes.");
    EXPECT_TRUE(received(window).empty());
}

TEST_F(EditorHandOver, EditorThatCannotBeStartedLeavesNoLock)
{
    EXPECT_EQ(run("-O " + doc("page.html")), 2);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(u8(boxes.boxes[0].text), "Could not open \"" + u8(KyPath::programDirectory()) + "/qmv\".");
    EXPECT_FALSE(lockExists());
    EXPECT_EQ(sleptMs, 0u);
}

TEST_F(EditorHandOver, HeldLockIsWaitedForThenTakenOver)
{
    ASSERT_TRUE(KyRegistryExW::QuickCreateValueReg(LockValue, KyRegFunctions::ProductKey));
    EXPECT_EQ(run("-O " + doc("page.html")), 2);
    EXPECT_EQ(sleptMs, 20u * 1000u) << "20 rounds of a second";
    EXPECT_FALSE(lockExists()) << "the start that took over removes the lock";
}

TEST_F(EditorHandOver, EditorStartedByTheLockHolderGetsTheLine)
{
    ASSERT_TRUE(KyRegistryExW::QuickCreateValueReg(LockValue, KyRegFunctions::ProductKey));
    KyMessageWindow::Listener window;
    int rounds = 0;
    QMVCmdSetSleep([&](unsigned int ms) {
        sleptMs += ms;
        if (++rounds == 3) window.listen(nullptr);   // the other processor's editor is up
    });
    const std::string page = doc("page.html");
    EXPECT_EQ(run("-O " + page), 0);
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(received(window), std::vector<std::string>{"\"" + page + "\""});
    EXPECT_TRUE(lockExists()) << "the lock is the other processor's";
}

TEST_F(EditorHandOver, StartedEditorGetsItsArgumentVectorAndTheLine)
{
    const std::string program = fakeEditor();
    KyMessageWindow::Listener window;
    bool lockHeldDuringStart = false;
    QMVCmdSetSleep([&](unsigned int ms) {
        sleptMs += ms;
        lockHeldDuringStart = lockExists();
        window.listen(u"my \"editor\"");   // the started editor makes its window
    });
    const std::string page = doc("page.html");
    EXPECT_EQ(run("-msgwindow 'my \"editor\"' -inifile \"o p.ini\" -minimize -O " + page), 0);
    EXPECT_TRUE(lockHeldDuringStart);
    EXPECT_FALSE(lockExists());
    EXPECT_EQ(editorArguments(), "-quietstart\n-minimize\n-msgwindow\nmy \"editor\"\n-inifile\no p.ini\n");
    EXPECT_EQ(received(window), std::vector<std::string>{"\"" + page + "\""});
}

TEST_F(EditorHandOver, EditorWhoseWindowNeverAppearsTimesOut)
{
    fakeEditor();
    EXPECT_EQ(run("-O " + doc("page.html")), 4);
    EXPECT_EQ(sleptMs, 31u * 1000u);
    EXPECT_FALSE(lockExists());
    EXPECT_EQ(editorArguments(), "-quietstart\n");
}

TEST_F(EditorHandOver, QuitWaitsUntilTheEditorsWindowIsGone)
{
    KyMessageWindow::Listener window;
    ASSERT_TRUE(window.listen(nullptr));
    int polls = 0;
    std::vector<std::string> got;
    QMVCmdSetSleep([&](unsigned int ms) {
        sleptMs += ms;
        if (++polls == 2) {
            got = received(window);
            window.close();   // the editor has ended
        }
    });
    EXPECT_EQ(run("-Q"), 0);
    EXPECT_EQ(got, std::vector<std::string>{"-Quit"});
    EXPECT_EQ(sleptMs, 1000u + 1000u + 2000u);
    // The editor stayed past the first second: the wait is told, once.
    EXPECT_EQ(captions(), std::vector<std::string>{"Quillmark: Waiting for the Editor"});

    // An editor still busy for a while: still one notice.
    boxes.boxes.clear();
    polls = 0;
    sleptMs = 0;
    ASSERT_TRUE(window.listen(nullptr));
    QMVCmdSetSleep([&](unsigned int ms) {
        sleptMs += ms;
        if (++polls == 6) window.close();
    });
    EXPECT_EQ(run("-Q"), 0);
    EXPECT_EQ(captions(), std::vector<std::string>{"Quillmark: Waiting for the Editor"});
    QMVCmdSetSleep([&](unsigned int ms) { sleptMs += ms; });

    sleptMs = 0;
    EXPECT_EQ(run("-Q"), 0) << "no editor: waited for, then nothing to quit";
    EXPECT_EQ(sleptMs, 10u * 1000u);
}
