// The editor's message window socket: its private folder, lookup, stale sockets, the sender's
// bounds, the receiver's checks of peer, size and time, and reading a connection without waiting.
#include "KyMessageWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "KyPath.h"
#include "KyWide.h"

namespace {

using KyMessageWindow::Listener;
using KyMessageWindow::Received;

std::string windowU8(const std::u16string& s) { return KyWide::toUtf8(s); }

// Every test runs with XDG_RUNTIME_DIR pointing at a new empty folder, so folder(), find() and
// listen() work on sockets of that test alone. The variable belongs to the whole process, which is
// why its old state is kept and put back.
class MessageWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The name has to stay short, since a Unix socket address on Linux holds 108 bytes of
        // path. With /tmp as the temporary folder the root takes at most 35 bytes, and the folder
        // with the default window name adds 42.
        root = std::filesystem::temp_directory_path() / ("qm-msgwin-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // The text is copied because the pointer from getenv() may no longer be valid once
        // setenv() has changed the variable.
        if (old) saved = old;
        // Kept apart from the text, so that an unset variable is unset again afterwards instead of
        // becoming an empty one.
        hadRuntime = old != nullptr;
        ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadRuntime)
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        // With an error code remove_all() reports a failure here instead of throwing out of the
        // teardown.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Connects to the window and writes raw bytes (the socket stays open while the caller holds it).
    static int rawConnect(const std::u16string& path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string p = KyPath::toBytes(path);
        // No NUL is copied: the zeroed address supplies it, so the path must be shorter than
        // sun_path.
        std::memcpy(address.sun_path, p.data(), p.size());
        // The kernel completes the connection as soon as it is queued at the listening socket. A
        // test can therefore connect first and call receive() or accept() later on the same
        // thread.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }

    std::filesystem::path root;
    std::string saved;
    bool hadRuntime = false;
};

TEST_F(MessageWindow, FolderIsPrivateAndRefusedWhenOthersMayEnter)
{
    // SetUp() makes only the root, so the folder itself comes into being through this call.
    const std::string folder = windowU8(KyMessageWindow::folder());
    ASSERT_EQ(folder, (root / "quillmark").string());
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(folder.c_str(), 0711);
    // Mode 0711 gives others no more than the right to pass through, and that is already enough
    // for a refusal. The folder is reported as empty and its mode is not repaired.
    EXPECT_TRUE(KyMessageWindow::folder().empty());
    Listener listener;
    // Listening and lookup both depend on the folder: when it is refused, no socket is made and
    // none is found.
    EXPECT_FALSE(listener.listen(nullptr));
    EXPECT_TRUE(KyMessageWindow::find().empty());

    ::chmod(folder.c_str(), 0700);
    // Only root can give a folder away, so other users skip this part. The mode is 0700 again by
    // now, which leaves the owner as the one possible reason for the refusal.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        EXPECT_TRUE(KyMessageWindow::folder().empty()) << "another user's folder";
    }
}

TEST_F(MessageWindow, FolderThatIsALinkIsRefused)
{
    std::filesystem::create_directories(root / "elsewhere");
    ::chmod((root / "elsewhere").c_str(), 0700);
    // The target is a folder of this user with mode 0700, so it would pass the other checks; the
    // link itself is what gets refused.
    std::filesystem::create_directory_symlink(root / "elsewhere", root / "quillmark");
    EXPECT_TRUE(KyMessageWindow::folder().empty());
}

TEST_F(MessageWindow, WithoutRuntimeFolderTheUsersTemporaryFolderServes)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string keep = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", root.c_str(), 1);
    const std::string folder = windowU8(KyMessageWindow::folder());
    // rfind() with position 0 can match only at the start, which makes this a prefix test. What
    // stands between the root and the last part is left open.
    EXPECT_EQ(folder.rfind(root.string() + "/", 0), 0u) << folder;
    EXPECT_EQ(folder.substr(folder.size() - 10), "/quillmark");
    if (oldTmp)
        ::setenv("TMPDIR", keep.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(MessageWindow, TextReachesTheListenerOfItsNameOnly)
{
    Listener a, b;
    ASSERT_TRUE(a.listen(u"A"));
    ASSERT_TRUE(b.listen(u"B"));
    EXPECT_EQ(KyMessageWindow::find(u"A"), a.path());
    EXPECT_EQ(KyMessageWindow::find(u"B"), b.path());
    EXPECT_TRUE(KyMessageWindow::find(u"C").empty());

    // The quotes and the space must arrive untouched, and the last character lies outside the
    // basic plane, so it is a surrogate pair in UTF-16 and must come back as one.
    const std::u16string line = u"\"/tmp/x y.html\" caf\u00e9 \U0001F600";
    ASSERT_TRUE(KyMessageWindow::post(KyMessageWindow::find(u"A"), line));
    // The probes of find() come first: connections without a message, dropped quietly.
    std::u16string text;
    Received r;
    while ((r = a.receive(text)) == Received::Dropped) {}
    EXPECT_EQ(r, Received::Message);
    EXPECT_EQ(text, line);
    // This window was probed by find() too, but nothing was posted to it. Once the probes are
    // dropped its queue is empty, which shows that the message went to the other name only.
    while ((r = b.receive(text)) == Received::Dropped) {}
    EXPECT_EQ(r, Received::Nothing);
}

TEST_F(MessageWindow, AnyEditorIsFoundDefaultNameFirst)
{
    EXPECT_TRUE(KyMessageWindow::find().empty());
    Listener named;
    // A slash cannot stand in a file name, so the name has to be encoded before it becomes a
    // socket path.
    ASSERT_TRUE(named.listen(u"my editor/with slash"));
    EXPECT_EQ(KyMessageWindow::find(), named.path());
    Listener plain;
    ASSERT_TRUE(plain.listen(nullptr));
    // The default name wins although its window started later, so neither age nor folder order
    // decides. With only the named window running, that one was returned.
    EXPECT_EQ(KyMessageWindow::find(), plain.path());
    EXPECT_EQ(windowU8(plain.path()), (root / "quillmark" / "QMV%20Editor%20Message%20Window").string());
}

TEST_F(MessageWindow, LongNamesAreHashedAndDistinct)
{
    const std::u16string longA(200, u'a');
    // The names differ in the last of 200 units only, so a path made from a shortened name would
    // be the same for both.
    std::u16string longB = longA;
    longB.back() = u'b';
    Listener a, b;
    ASSERT_TRUE(a.listen(longA.c_str()));
    ASSERT_TRUE(b.listen(longB.c_str()));
    EXPECT_NE(a.path(), b.path());
    // The match must lie exactly at the length of the folder's path, meaning that the file name
    // itself begins with "h-".
    EXPECT_EQ(windowU8(a.path()).find("/h-"), (root / "quillmark").string().size());
    EXPECT_EQ(KyMessageWindow::find(longB.c_str()), b.path());
}

TEST_F(MessageWindow, StaleSocketIsRemovedAndTheNameTakenAgain)
{
    std::u16string path;
    {
        Listener first;
        ASSERT_TRUE(first.listen(u"A"));
        path = first.path();
        // A killed editor leaves its socket file: keep the file, close only the descriptor.
        const std::string copy = windowU8(path) + ".keep";
        // Closing a listener deletes its path. The second hard link keeps the socket file alive
        // through that, and the rename brings it back under the old name with nobody listening
        // behind it.
        ASSERT_EQ(::link(windowU8(path).c_str(), copy.c_str()), 0);
        first.close();
        ASSERT_EQ(::rename(copy.c_str(), windowU8(path).c_str()), 0);
    }
    struct stat st;
    // The listener was destroyed after the rename, so this also shows that destroying a closed
    // listener leaves a file at its former path alone.
    ASSERT_EQ(::lstat(windowU8(path).c_str(), &st), 0);
    EXPECT_TRUE(KyMessageWindow::find(u"A").empty());
    EXPECT_NE(::lstat(windowU8(path).c_str(), &st), 0) << "the stale socket is removed";

    Listener second;
    ASSERT_TRUE(second.listen(u"A"));
    Listener third;
    // The socket of a live window is not taken for a stale one: the second claim fails and the
    // first keeps the name.
    EXPECT_FALSE(third.listen(u"A"));
    EXPECT_EQ(errno, EADDRINUSE);
    second.close();
    EXPECT_NE(::lstat(windowU8(path).c_str(), &st), 0) << "closing removes the socket";
}

TEST_F(MessageWindow, LookupsWhileAnEditorStartsNeverRemoveItsSocket)
{
    // A sender polling for a starting editor must not take its fresh socket for a stale one.
    std::atomic<bool> done{false};
    // Lookups run without pause against the start and end of each window, so that some of them
    // meet a socket at every stage of its life.
    std::thread lookups([&] {
        while (!done) KyMessageWindow::find(u"R");
    });
    int lost = 0;
    for (int round = 0; round < 2000 && lost == 0; ++round) {
        Listener window;
        ASSERT_TRUE(window.listen(u"R"));
        // A lookup may hold a socket aside for a moment while it checks whether it is stale.
        struct stat st;
        // The deadline keeps a socket that is really gone from holding the test for ever.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::lstat(windowU8(window.path()).c_str(), &st) != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // The loop above ends either because the file is back or because time ran out; asking once
        // more tells the two apart.
        if (::lstat(windowU8(window.path()).c_str(), &st) != 0) ++lost;
        // Take the probes, as the editor does: a full queue would hold the lookups.
        std::u16string text;
        while (window.receive(text) != Received::Nothing) {
        }
    }
    done = true;
    // The lookups must have ended before the folder is counted, since one still running could be
    // holding a socket aside.
    lookups.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "quillmark"), {}), 0) << "nothing left behind";
}

TEST_F(MessageWindow, MessagesOverTheBoundAreNeitherSentNorAccepted)
{
    Listener window;
    ASSERT_TRUE(window.listen(nullptr));
    // The bound counts bytes of UTF-8. Each 'x' is one byte, so here the number of units equals
    // the number of bytes.
    const std::u16string atBound(KyMessageWindow::MaxMessageBytes, u'x');
    ASSERT_TRUE(KyMessageWindow::post(window.path(), atBound));
    std::u16string text;
    EXPECT_EQ(window.receive(text), Received::Message);
    EXPECT_EQ(text.size(), KyMessageWindow::MaxMessageBytes);

    EXPECT_FALSE(KyMessageWindow::post(window.path(), atBound + u"x"));
    EXPECT_EQ(errno, EMSGSIZE);
    // A refused post does not even connect: a connection without a message would have shown up as
    // Dropped.
    EXPECT_EQ(window.receive(text), Received::Nothing);

    // A peer that announces more than the bound is dropped unread.
    const int fd = rawConnect(window.path());
    // The length is sent as four bytes, highest first: 0, 1, 0, 1 gives 1 * 65536 + 1. No text
    // follows, so the header alone must lead to the drop.
    const unsigned char header[4] = {0, 1, 0, 1};   // 65537
    ASSERT_EQ(::write(fd, header, 4), 4);
    EXPECT_EQ(window.receive(text), Received::Dropped);
    EXPECT_TRUE(text.empty());
    ::close(fd);
}

TEST_F(MessageWindow, SilentPeerIsDroppedAfterTheTimeOut)
{
    Listener window;
    ASSERT_TRUE(window.listen(nullptr));
    const int fd = rawConnect(window.path());
    // The connection stays open, so the missing three bytes bring neither data nor an end of
    // stream, and only the time-out can finish the read.
    const unsigned char header[6] = {0, 0, 0, 5, 'a', 'b'};   // 5 announced, 2 sent
    ASSERT_EQ(::write(fd, header, 6), 6);
    const auto start = std::chrono::steady_clock::now();
    std::u16string text;
    EXPECT_EQ(window.receive(text), Received::Dropped);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(KyMessageWindow::ReadTimeoutMs - 50));
    // A hang guard: the drop comes with the time-out, not with the peer.
    EXPECT_LT(waited, std::chrono::milliseconds(10 * KyMessageWindow::ReadTimeoutMs));
    ::close(fd);
}

TEST_F(MessageWindow, AcceptedConnectionIsReadAsItsBytesArriveWithoutWaiting)
{
    Listener window;
    ASSERT_TRUE(window.listen(nullptr));
    KyMessageWindow::Incoming connection;
    // With no connection queued accept() returns at once instead of waiting for one.
    EXPECT_EQ(window.accept(connection), Received::Nothing);

    const int fd = rawConnect(window.path());
    // Taken before accept(), so the span up to the deadline cannot come out shorter than the
    // time-out because of the time accept() itself took.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(window.accept(connection), Received::Pending);
    EXPECT_GE(connection.deadline() - before, std::chrono::milliseconds(KyMessageWindow::ReadTimeoutMs - 50));
    std::u16string text;
    // A silent peer, then one that sends its message in pieces: each read returns at once, the
    // connection being read without blocking.
    ASSERT_GE(connection.fd(), 0);
    EXPECT_NE(::fcntl(connection.fd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(connection.read(text), Received::Pending);
    // Three of the four length bytes: not even the length is known yet, and the connection must
    // keep them for the next read.
    const unsigned char first[3] = {0, 0, 0};
    ASSERT_EQ(::write(fd, first, 3), 3);
    EXPECT_EQ(connection.read(text), Received::Pending);
    // The 5 completes the length and three of the five text bytes follow. The "it" written next
    // brings the count to five, and only then is the message handed over.
    const unsigned char rest[4] = {5, '-', 'Q', 'u'};
    ASSERT_EQ(::write(fd, rest, 4), 4);
    EXPECT_EQ(connection.read(text), Received::Pending);
    ASSERT_EQ(::write(fd, "it", 2), 2);
    EXPECT_EQ(connection.read(text), Received::Message);
    EXPECT_EQ(windowU8(text), "-Quit");
    EXPECT_EQ(connection.fd(), -1) << "a read message closes the connection";
    ::close(fd);

    // A peer that closes before its message is whole is dropped.
    const int early = rawConnect(window.path());
    // The same object is used again, so nothing of the finished message may be left in it.
    ASSERT_EQ(window.accept(connection), Received::Pending);
    ASSERT_EQ(::write(early, first, 3), 3);
    ::close(early);
    // One read takes the three bytes and meets the end of the stream, so no time-out is needed for
    // the drop. The text still held the earlier message and has to be emptied.
    EXPECT_EQ(connection.read(text), Received::Dropped);
    EXPECT_TRUE(text.empty());
}

TEST_F(MessageWindow, PeerOfAnotherUserIsClosedUnread)
{
    Listener window;
    ASSERT_TRUE(window.listen(nullptr));
    // The expected user is shifted instead of the sender, so the check of the peer can be tested
    // without root. The sender notices nothing: its post still succeeds.
    window.setExpectedUid(::geteuid() + 1);
    ASSERT_TRUE(KyMessageWindow::post(window.path(), u"-Quit"));
    std::u16string text;
    EXPECT_EQ(window.receive(text), Received::Refused);
    EXPECT_TRUE(text.empty());
}

TEST_F(MessageWindow, AnotherUserCannotReachTheFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as uid 65534";
    Listener window;
    ASSERT_TRUE(window.listen(nullptr));
    // Worked out before the fork, so the child needs only plain system calls.
    const std::string path = windowU8(window.path());
    // The sandbox root must be enterable for the child to get as far as our folder.
    ::chmod(root.c_str(), 0755);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first, because a process that has given up root may no longer
        // change it. The child leaves through _exit(), which skips the teardown and exit handlers
        // that belong to the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        // The exit code carries the result to the parent: 0 for connected, 1 for EACCES, 2 for
        // another error, and 3 above when the identity could not be changed.
        const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::_exit(rc == 0 ? 0 : errno == EACCES ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the child was not refused with EACCES";
    std::u16string text;
    // Nothing, not Refused: the attempt ended at the folder's permissions and never reached the
    // window's queue.
    EXPECT_EQ(window.receive(text), Received::Nothing);
}

}  // namespace
