// Files the user names: what a path stands for, and saves that keep links, write pipes, devices and
// open descriptors in place, and replace regular files only once the new content is complete.
#include "KyFileTarget.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "KyFile.h"
#include "KyFileOps.h"
#include "KyPath.h"
#include "KyWide.h"
#include "PrivateDevice.h"

namespace fs = std::filesystem;
using KyFileTarget::Kind;

namespace {

// Each test gets its own folder, and many of them end by counting its entries: any extra one would
// be a temporary file that a save left behind.
class FileTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // Random numbers keep test processes that run at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("qm-filetarget-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before the path is returned.
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A whole new content saved as the platform layer saves files the user names.
    static bool save(const std::string& file, const std::string& bytes)
    {
        // The steps are chained, so commit is reached only when the open and the write succeeded.
        // Otherwise the object goes out of scope uncommitted, and the target must keep its old
        // content.
        KyFile::SaveFile out;
        return out.open(KyWide::fromUtf8(file).c_str(), false) && KyFile::write(out.file(), bytes.data(), bytes.size()) &&
               out.commit();
    }
    // A path of exactly length bytes under the folder, its folders made: folders of 200 characters,
    // then a name of the rest (at most NAME_MAX).
    std::string pathOfLength(size_t length) const
    {
        std::string out = folder.string();
        // Each round adds 201 bytes until the rest fits in one name. With a folder path of 45
        // bytes and a length of 4095, 19 rounds give 3864 bytes, and a slash and 230 letters
        // complete it. The last round leaves at least 55 letters, so the name is never empty when
        // the loop has run.
        while (length - out.size() - 1 > NAME_MAX)
            out += "/" + std::string(200, 'd');
        fs::create_directories(out);
        return out + "/" + std::string(length - out.size() - 1, 'n');
    }
    // Everything waiting in a non-blocking reading end, which is then closed.
    static std::string drain(int fd)
    {
        std::string bytes;
        char piece[4096];
        // Ends at 0, when no writer is left, or at -1, when nothing more is waiting. A blocking
        // descriptor could hang here while a writer is still open.
        for (ssize_t n; (n = ::read(fd, piece, sizeof piece)) > 0;)
            bytes.append(piece, static_cast<size_t>(n));
        ::close(fd);
        return bytes;
    }
    fs::path folder;
};

}  // namespace

TEST_F(FileTarget, KindIsFoundWithoutOpeningAndFollowsLinks)
{
    const std::string file = write("file.txt", "x");
    const std::string fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);   // no writer: an open would block
    fs::create_symlink(folder, path("folder-link"));
    fs::create_symlink(path("nothing"), path("dangling"));
    // A dangling link counts as missing, just like a name that does not exist and an empty one.
    const std::pair<std::string, Kind> table[] = {
        {file, Kind::Regular},          {folder.string(), Kind::Folder},       {path("folder-link"), Kind::Folder},
        {fifo, Kind::Pipe},             {"/dev/null", Kind::CharacterDevice}, {path("nothing"), Kind::Missing},
        {path("dangling"), Kind::Missing}, {"", Kind::Missing},
    };
    for (const auto& [name, kind] : table) {
        // The byte and the UTF-16 entry points must agree on each path.
        EXPECT_EQ(KyFileTarget::kindOf(name), kind) << name;
        EXPECT_EQ(KyPath::fileKind(KyWide::fromUtf8(name).c_str()), kind) << name;
    }
    EXPECT_EQ(std::string(KyFileTarget::describe(Kind::Pipe)), "a named pipe");
    EXPECT_EQ(std::string(KyFileTarget::describe(Kind::Regular)), "");
}

TEST_F(FileTarget, RegularFilesAreReplacedAndLinksStay)
{
    const std::string existing = write("existing.txt", "old");
    // Mode 0640 differs from what a new file usually gets, so finding it after the save shows that
    // the replacement took over the old file's permissions.
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
    fs::create_directories(folder / "real");
    const std::string target = write("real/target.txt", "old target");
    // Both links hold relative targets, which count from the folder of the link and not from the
    // working directory. The save below has to resolve two of them in a row.
    fs::create_symlink("real/target.txt", path("link.txt"));
    fs::create_symlink("link.txt", path("link-to-link.txt"));

    EXPECT_TRUE(save(existing, "new"));
    EXPECT_EQ(read(existing), "new");
    EXPECT_EQ(fs::status(existing).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read) << "its permissions stay";

    EXPECT_TRUE(save(path("link-to-link.txt"), "through two links"));
    EXPECT_TRUE(fs::is_symlink(path("link.txt")));
    EXPECT_TRUE(fs::is_symlink(path("link-to-link.txt")));
    EXPECT_EQ(read(target), "through two links");

    EXPECT_TRUE(save(path("new.txt"), "created"));
    EXPECT_EQ(read(path("new.txt")), "created");
    // The five are existing.txt, real, link.txt, link-to-link.txt and new.txt; the iterator does
    // not go down into "real".
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5) << "no temporary file left";
}

TEST_F(FileTarget, NamesAndPathsAsLongAsTheSystemTakesAreReplacedAndCopied)
{
    // The name already fills NAME_MAX, so a temporary name made by simply adding to it would be
    // too long to create.
    const std::string longestName = path(std::string(NAME_MAX, 'a'));
    // PATH_MAX counts the closing NUL, so one byte less is the longest path.
    const std::string longestPath = pathOfLength(PATH_MAX - 1);
    const std::string source = write("source.txt", "copied");
    for (const std::string& target : {longestName, longestPath}) {
        // The first save creates the file and the second replaces it, two different cases for the
        // same length. The copy afterwards also lands on an existing file.
        EXPECT_TRUE(save(target, "created")) << target.size();
        EXPECT_TRUE(save(target, "replaced")) << target.size();
        EXPECT_EQ(read(target), "replaced") << target.size();
        EXPECT_TRUE(KyFileOps::copyFile(KyWide::fromUtf8(source).c_str(), KyWide::fromUtf8(target).c_str(), false))
            << target.size();
        EXPECT_EQ(read(target), "copied") << target.size();
        // Beside the longest name lie source.txt and the first of the long folders, which makes 3.
        // The longest path has its innermost folder to itself.
        EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(target).parent_path()), fs::directory_iterator()),
                  target == longestName ? 3 : 1) << "no temporary file left";
    }
}

TEST_F(FileTarget, PipesAndDescriptorsAreWrittenInPlace)
{
    const std::string fifo = path("results.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader has to be there first, because opening a pipe for writing waits for one.
    // O_NONBLOCK lets this open return although no writer exists yet, and lets drain stop when the
    // pipe is empty.
    const int fifoReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifoReader, 0);
    EXPECT_TRUE(save(fifo, "to the pipe"));
    // Had the save put a new file in place by renaming, the name would now be a regular file and
    // the reader would have received nothing.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_EQ(drain(fifoReader), "to the pipe");

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    // These paths name a descriptor of this very process. Both saves go into the same pipe and
    // must leave it open, so their texts are read back one after the other.
    EXPECT_TRUE(save("/dev/fd/" + std::to_string(ends[1]), "by /dev/fd"));
    EXPECT_TRUE(save("/proc/self/fd/" + std::to_string(ends[1]), ", by /proc"));
    ::close(ends[1]);
    EXPECT_EQ(drain(ends[0]), "by /dev/fd, by /proc");

    // A regular file behind a descriptor is written where the descriptor stands, not replaced.
    const std::string log = write("log.txt", "first line\n");
    // The descriptor stands at the end of the file because of O_APPEND, so the text must come
    // after the first line instead of taking its place.
    const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    EXPECT_TRUE(save("/dev/fd/" + std::to_string(appending), "second line\n"));
    ::close(appending);
    EXPECT_EQ(read(log), "first line\nsecond line\n");
}

TEST_F(FileTarget, ADeviceIsWrittenInPlace)
{
    const std::string device = path("null");
    // make returns an empty string when the device exists and otherwise the reason, which becomes
    // the skip message, since making a device can need rights the test does not have.
    const std::string why = privatedevice::make(device, privatedevice::Device::Null);
    if (!why.empty())
        GTEST_SKIP() << why;
    EXPECT_TRUE(save(device, "nothing"));
    EXPECT_EQ(fs::status(device).type(), fs::file_type::character);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST_F(FileTarget, FailuresLeaveTheOldContent)
{
    errno = 0;
    EXPECT_FALSE(save(folder.string(), "x"));
    EXPECT_EQ(errno, EISDIR);
    // A save does not create missing parent folders, not even on the way to failing.
    EXPECT_FALSE(save(path("missing-folder/file.txt"), "x"));
    EXPECT_FALSE(fs::exists(path("missing-folder")));

    const std::string kept = write("kept.txt", "old");
    fs::create_symlink(kept, path("kept-link.txt"));
    // The injected failure stays set after the save, so it is switched off with -1 before anything
    // else writes.
    KyFile::setWriteFailureAfter(1, ENOSPC);
    EXPECT_FALSE(save(path("kept-link.txt"), "new"));
    KyFile::setWriteFailureAfter(-1, ENOSPC);
    EXPECT_EQ(read(kept), "old");
    EXPECT_TRUE(fs::is_symlink(path("kept-link.txt")));
    // Only kept.txt and its link remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "no temporary file left";
}

// The rename needs only the folder's permission: a protected file was replaced. Its mode decides,
// for root too, as it decides for a file system that enforces it.
TEST_F(FileTarget, AFileItsModeProtectsIsRefusedAndKept)
{
    // Runs with modes 0400 and 0444, neither of which lets anyone write.
    for (const auto mode : {fs::perms::owner_read, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}) {
        const std::string file = write("protected.txt", "old");
        fs::permissions(file, mode);
        fs::create_symlink(file, path("protected-link.txt"));
        errno = 0;
        EXPECT_FALSE(save(file, "new"));
        EXPECT_EQ(errno, EACCES);
        EXPECT_FALSE(save(path("protected-link.txt"), "new"));
        // Opening to append is refused at the open itself, before a byte could reach the protected
        // file.
        KyFile::SaveFile append;
        EXPECT_FALSE(append.open(KyWide::fromUtf8(file).c_str(), true));
        EXPECT_EQ(read(file), "old");
        EXPECT_TRUE(KyFileTarget::writeProtected(file));
        // With the owner's write permission back, the same file is accepted, so it was the mode
        // and nothing else that caused the refusals.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(KyFileTarget::writeProtected(file));
        EXPECT_TRUE(save(file, "new"));
        EXPECT_EQ(read(file), "new");
        // The file and its link both go, because the next round makes them again and
        // create_symlink throws when the name exists.
        fs::remove(file);
        fs::remove(path("protected-link.txt"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0) << "no temporary file left";
}

TEST_F(FileTarget, AFileWithOtherHardLinksGetsItsContentInPlace)
{
    const std::string file = write("linked.txt", "old content");
    fs::create_hard_link(file, path("other-name.txt"));
    // The inode number tells whether a name still leads to the same file. A rename would give
    // linked.txt a new one and leave other-name.txt with the old content.
    const auto inode = [](const std::string& name) {
        struct stat st {};
        ::stat(name.c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode(file);
    // The new text is shorter than "old content", so reading exactly "new" through the other name
    // also shows that the rest of the old bytes was cut off.
    EXPECT_TRUE(save(file, "new"));
    EXPECT_EQ(read(path("other-name.txt")), "new");
    EXPECT_EQ(inode(file), before);
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    // Closed first and committed later, as many files wait: the same.
    {
        KyFile::SaveFile out;
        ASSERT_TRUE(out.open(KyWide::fromUtf8(file).c_str(), false));
        ASSERT_TRUE(KyFile::write(out.file(), "longer content", 14));
        ASSERT_TRUE(out.close());
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(read(path("other-name.txt")), "longer content");
    // A full disk while the new content is written leaves the old one in both names.
    KyFile::setWriteFailureAfter(2, ENOSPC);
    // The write fails before the commit, so the shared file has not been touched yet.
    EXPECT_FALSE(save(file, "third"));
    KyFile::setWriteFailureAfter(-1, ENOSPC);
    EXPECT_EQ(read(path("other-name.txt")), "longer content");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "no temporary file left";
}

TEST_F(FileTarget, AClosedFileWaitsForItsCommitAndAnAbandonedOneLeavesNothing)
{
    const std::string kept = write("page.html", "old");
    // The abandoned round has to come first: it leaves "old" in place, which the second round
    // checks again before its commit.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        KyFile::SaveFile out;
        ASSERT_TRUE(out.open(KyWide::fromUtf8(kept).c_str(), false));
        ASSERT_TRUE(KyFile::write(out.file(), "new", 3));
        ASSERT_TRUE(out.close());
        // After the close there is no stream to write to, yet the object still knows its finished
        // copy and can commit or abandon it.
        EXPECT_EQ(out.file(), nullptr);
        // Closed and synced beside the file, which keeps its content meanwhile.
        EXPECT_EQ(read(kept), "old");
        // The second entry is the finished copy waiting beside page.html. Both endings bring the
        // count back to 1, by renaming the copy or by removing it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
        if (commit)
            EXPECT_TRUE(out.commit());
        else
            out.abandon();
        EXPECT_EQ(read(kept), commit ? "new" : "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

// A save that died leaves its temporary file under a name that says whose it is and whether its
// content is whole; the next open finds it, puts a whole newer copy in place on request and knows
// stale ones from a save still at work.
TEST_F(FileTarget, ASaveThatDiedLeavesACopyTheNextOpenRecognises)
{
    const std::string page = write("page.html", "old");
    EXPECT_TRUE(KyFileTarget::saveLeftovers(page).empty());

    // Killed while writing: a part, held by its writer while it lives.
    std::string part;
    // Returns an open descriptor and puts the name of the new file into part. While the descriptor
    // is open, the file counts as being written.
    const int writing = KyFileTarget::createTemporaryBeside(page, part);
    ASSERT_GE(writing, 0);
    // rfind with position 0 looks only at the very start, so a result of 0 means that the name
    // begins with this text.
    EXPECT_EQ(fs::path(part).filename().string().rfind(".page.html.qmpart-", 0), 0u) << part;
    EXPECT_TRUE(KyFileTarget::saveLeftovers(page).empty()) << "a save at work is not a leftover";
    ::close(writing);   // its writer is gone
    std::vector<KyFileTarget::Leftover> found = KyFileTarget::saveLeftovers(page);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, part);
    EXPECT_FALSE(found[0].whole);
    // A part is not reported as newer although it was made after the page, so newer alone never
    // offers incomplete content here.
    EXPECT_FALSE(found[0].newer);
    fs::remove(part);

    // Killed after the content was complete, before the rename: a whole copy, newer than the file.
    KyFile::SaveFile out;
    ASSERT_TRUE(out.open(KyWide::fromUtf8(page).c_str(), false));
    ASSERT_TRUE(KyFile::write(out.file(), "new", 3));
    // Closing without a commit leaves the folder as a save killed just before its rename would.
    ASSERT_TRUE(out.close());
    // Moves the page ten seconds back, so the copy is clearly newer whatever the resolution of the
    // file system's times.
    fs::last_write_time(page, fs::last_write_time(page) - std::chrono::seconds(10));
    found = KyFileTarget::saveLeftovers(page);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].whole);
    EXPECT_TRUE(found[0].newer);
    EXPECT_EQ(fs::path(found[0].path).filename().string().rfind(".page.html.qmsave-", 0), 0u) << found[0].path;
    // Another file's leftovers are not this one's.
    EXPECT_TRUE(KyFileTarget::saveLeftovers(write("page.htm", "x")).empty());

    // Put in place through a link, as the save would have done.
    fs::create_symlink(page, path("link.html"));
    ASSERT_TRUE(KyFileTarget::restoreLeftover(found[0], path("link.html")));
    EXPECT_EQ(read(page), "new");
    EXPECT_TRUE(fs::is_symlink(path("link.html")));
    EXPECT_TRUE(KyFileTarget::saveLeftovers(page).empty());
    out.abandon();   // the dead save's own rename would find nothing now
    EXPECT_EQ(read(page), "new");

    // A whole copy older than the file is stale.
    ASSERT_TRUE(out.open(KyWide::fromUtf8(page).c_str(), false));
    ASSERT_TRUE(KyFile::write(out.file(), "older", 5));
    ASSERT_TRUE(out.close());
    // Now the page is moved ten seconds ahead, the reverse of the case above: the copy is whole
    // but must not count as newer.
    fs::last_write_time(page, fs::last_write_time(page) + std::chrono::seconds(10));
    found = KyFileTarget::saveLeftovers(page);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].whole);
    EXPECT_FALSE(found[0].newer);
}

TEST_F(FileTarget, ADocumentIsReadOnlyFromARegularFileAndWithinItsBound)
{
    ASSERT_EQ(::mkfifo(path("pipe.html").c_str(), 0600), 0);
    struct Case {
        std::string name;
        uint64_t limit;
        bool ok;
        Kind kind;
        int error;
        const char16_t* reason;
    };
    // The rows are built in order, and the first one creates the page.html that the second one
    // reads. Its 12 bytes are within 100 but over 5. The pipe has no writer and /dev/zero never
    // ends, so trying to read either like a file could hang the test.
    const Case cases[] = {
        {write("page.html", "<p>12345</p>"), 100, true, Kind::Regular, 0, u""},
        {path("page.html"), 5, false, Kind::Regular, EFBIG, u"it is larger than 5 bytes"},
        {path("pipe.html"), 100, false, Kind::Pipe, EINVAL, u"it is not a regular file but a named pipe"},
        {"/dev/zero", 100, false, Kind::CharacterDevice, EINVAL, u"it is not a regular file but a character device"},
        {folder.string(), 100, false, Kind::Folder, EISDIR, u"it is a folder"},
        {path("missing.html"), 100, false, Kind::Missing, ENOENT, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes;
        // No row expects Other, so a matching kind shows that the call set it, even when it
        // failed.
        Kind kind = Kind::Other;
        errno = 0;
        EXPECT_EQ(KyFile::readRegularFile(KyWide::fromUtf8(c.name).c_str(), c.limit, bytes, kind), c.ok);
        EXPECT_EQ(kind, c.kind);
        if (c.ok) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<p>12345</p>");
            continue;
        }
        EXPECT_EQ(errno, c.error);
        EXPECT_TRUE(bytes.empty());
        // The reason is built from the kind and the errno of the failed read, so no other system
        // call may come between. For a missing file it is empty.
        EXPECT_EQ(KyFile::refusalReason(kind, errno, c.limit), c.reason);
    }
    // A regular file that fails for another cause gets the system's own text for the error.
    EXPECT_EQ(KyFile::refusalReason(Kind::Regular, EACCES), u"Permission denied");
    // This variant is given only the path and finds the kind by itself; for a file that can be
    // read the reason is empty.
    EXPECT_EQ(KyFile::refusalReasonFor(KyWide::fromUtf8(path("pipe.html")).c_str()),
              u"it is not a regular file but a named pipe");
    EXPECT_EQ(KyFile::refusalReasonFor(KyWide::fromUtf8(path("page.html")).c_str()), u"");
}

