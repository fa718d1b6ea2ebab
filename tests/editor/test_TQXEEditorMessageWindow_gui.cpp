// The editor's message window in a running event loop: lines posted to its socket are queued on
// the user-interface thread; -debuglog switches logging on; nothing is queued once the program
// exits, from a peer of another user, or beyond the size bound; a silent peer holds nobody; the
// socket goes with the window.
#include "GlobalConfigClass.h"
#include "KyMessageWindow.h"
#include "KyPath.h"
#include "ProgramTestSupport.h"

#include "GuiTestSupport.h"
#include "TQXEEditorMessageWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace coretest;

namespace {

class MessageWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(sandbox.sandbox.root / "runtime");
        ::chmod(sandbox.sandbox.path("runtime").c_str(), 0700);
        sandbox.sandbox.env.set("XDG_RUNTIME_DIR", sandbox.sandbox.path("runtime"));
        program = &sandbox.make();
        window = std::make_unique<TQXEEditorMessageWindow>(nullptr);
        ASSERT_TRUE(window->isListening());
    }
    void TearDown() override { window.reset(); }

    // Lets the event loop run until the queue holds n commands or the guard has passed.
    void pumpUntil(size_t n, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (program->runtime.commandCount() < n && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::vector<std::string> queued() { return texts(program->runtime.queuedCommands()); }
    // A client connected to the window that has sent nothing yet.
    int rawConnect()
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = KyPath::toBytes(window->address());
        std::memcpy(address.sun_path, path.data(), path.size());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }

    ProgramSandbox sandbox;
    prgclass* program = nullptr;
    std::unique_ptr<TQXEEditorMessageWindow> window;
};

TEST_F(MessageWindow, PostedLinesAreQueuedInOrder)
{
    EXPECT_EQ(window->address(), KyMessageWindow::find());
    ASSERT_TRUE(KyMessageWindow::post(window->address(), u"\"/a b.html\""));
    ASSERT_TRUE(KyMessageWindow::post(window->address(), u"-Quit"));
    pumpUntil(2);
    EXPECT_EQ(queued(), (std::vector<std::string>{"\"/a b.html\"", "-Quit"}));
}

TEST_F(MessageWindow, DebugLogAloneSwitchesLoggingOnAndQueuesNothing)
{
    program->flags &= ~GlobalConfigClass::FlagDebugLog;
    ASSERT_TRUE(KyMessageWindow::post(window->address(), u"-debuglog"));
    ASSERT_TRUE(KyMessageWindow::post(window->address(), u"-debuglog page.html"));
    pumpUntil(1);
    EXPECT_TRUE(program->flags & GlobalConfigClass::FlagDebugLog);
    EXPECT_EQ(queued(), (std::vector<std::string>{"page.html"}));
}

TEST_F(MessageWindow, LinesAfterTheExitingFlagAreDropped)
{
    program->runtime.exiting = 1;
    ASSERT_TRUE(KyMessageWindow::post(window->address(), u"late.html"));
    pumpUntil(1, 300);
    EXPECT_TRUE(queued().empty());
}

TEST_F(MessageWindow, OversizedAndForeignMessagesQueueNothing)
{
    const std::u16string over(KyMessageWindow::MaxMessageBytes + 1, u'x');
    EXPECT_FALSE(KyMessageWindow::post(window->address(), over));
    // A peer that announces 64 KiB + 1 bytes and sends them is dropped unread.
    const int fd = rawConnect();
    const uint32_t size = KyMessageWindow::MaxMessageBytes + 1;
    const unsigned char header[4] = {static_cast<unsigned char>(size >> 24), static_cast<unsigned char>(size >> 16),
                                     static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size)};
    ASSERT_EQ(::write(fd, header, 4), 4);
    std::string body(size, 'y');
    (void)::send(fd, body.data(), body.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    pumpUntil(1, 300);
    ::close(fd);

    window->listener().setExpectedUid(::geteuid() + 1);
    ASSERT_TRUE(KyMessageWindow::post(window->address(), u"-Quit"));
    pumpUntil(1, 300);
    EXPECT_TRUE(queued().empty());
}

TEST_F(MessageWindow, SilentPeerHoldsNeitherTheLoopNorTheSenderAfterIt)
{
    // Connects and sends nothing, like a hung or hostile client.
    const int silent = rawConnect();
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    ASSERT_TRUE(KyMessageWindow::post(window->address(), u"second.html"));

    pumpUntil(1);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(queued(), (std::vector<std::string>{"second.html"}));
    // The message came while the silent peer still waits: the loop was not held until its time-out.
    EXPECT_EQ(window->waitingConnections(), 1) << "the silent peer held the event loop";

    // Past its deadline the silent peer is let go.
    QElapsedTimer timer;
    timer.start();
    while (window->waitingConnections() > 0 && timer.elapsed() < 10 * KyMessageWindow::ReadTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(window->waitingConnections(), 0);
    EXPECT_GE(timer.elapsed(), KyMessageWindow::ReadTimeoutMs - 600);
    char byte;
    EXPECT_EQ(::recv(silent, &byte, 1, MSG_DONTWAIT), 0) << "the editor closed its end";
    ::close(silent);
}

TEST_F(MessageWindow, AFloodOfSilentPeersDropsTheOldestAndStillTakesMessages)
{
    std::vector<int> peers;
    for (int i = 0; i < TQXEEditorMessageWindow::MaxWaitingConnections + 5; ++i) peers.push_back(rawConnect());
    ASSERT_TRUE(KyMessageWindow::post(window->address(), u"-Quit"));
    pumpUntil(1);
    EXPECT_EQ(queued(), (std::vector<std::string>{"-Quit"}));
    EXPECT_LE(window->waitingConnections(), TQXEEditorMessageWindow::MaxWaitingConnections);
    char byte;
    EXPECT_EQ(::recv(peers.front(), &byte, 1, MSG_DONTWAIT), 0) << "the oldest silent peer was dropped";
    for (int fd : peers) ::close(fd);
}

TEST_F(MessageWindow, TheSocketGoesWithTheWindow)
{
    const std::string path = KyPath::toBytes(window->address());
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    window.reset();
    EXPECT_NE(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(KyMessageWindow::find().empty());
}

TEST_F(MessageWindow, ASecondWindowOfTheSameNameIsNotMade)
{
    TQXEEditorMessageWindow second(nullptr);
    EXPECT_FALSE(second.isListening());
    EXPECT_EQ(KyMessageWindow::find(), window->address()) << "the first keeps its socket";
}

}  // namespace

QM_GUI_TEST_MAIN()
