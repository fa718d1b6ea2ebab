// Files the user names: what a path stands for, and the writer that keeps links, writes pipes and
// devices in place, and replaces regular files only once the new content is complete.
#include "KyFileTarget.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "KyFile.h"
#include "KyPath.h"
#include "KyWide.h"

namespace fs = std::filesystem;
using KyFileTarget::Kind;

namespace {

class FileTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        folder = fs::temp_directory_path() / ("qm-filetarget-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Everything waiting in a non-blocking reading end, which is then closed.
    static std::string drain(int fd)
    {
        std::string bytes;
        char piece[4096];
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
    const std::pair<std::string, Kind> table[] = {
        {file, Kind::Regular},          {folder.string(), Kind::Folder},       {path("folder-link"), Kind::Folder},
        {fifo, Kind::Pipe},             {"/dev/null", Kind::CharacterDevice}, {path("nothing"), Kind::Missing},
        {path("dangling"), Kind::Missing}, {"", Kind::Missing},
    };
    for (const auto& [name, kind] : table) {
        EXPECT_EQ(KyFileTarget::kindOf(name), kind) << name;
        EXPECT_EQ(KyPath::fileKind(KyWide::fromUtf8(name).c_str()), kind) << name;
    }
    EXPECT_EQ(std::string(KyFileTarget::describe(Kind::Pipe)), "a named pipe");
    EXPECT_EQ(std::string(KyFileTarget::describe(Kind::Regular)), "");
}

TEST_F(FileTarget, RegularFilesAreReplacedAndLinksStay)
{
    const std::string existing = write("existing.txt", "old");
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
    fs::create_directories(folder / "real");
    const std::string target = write("real/target.txt", "old target");
    fs::create_symlink("real/target.txt", path("link.txt"));
    fs::create_symlink("link.txt", path("link-to-link.txt"));

    EXPECT_TRUE(KyFileTarget::writeWhole(existing, "new"));
    EXPECT_EQ(read(existing), "new");
    EXPECT_EQ(fs::status(existing).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read) << "its permissions stay";

    EXPECT_TRUE(KyFileTarget::writeWhole(path("link-to-link.txt"), "through two links"));
    EXPECT_TRUE(fs::is_symlink(path("link.txt")));
    EXPECT_TRUE(fs::is_symlink(path("link-to-link.txt")));
    EXPECT_EQ(read(target), "through two links");

    EXPECT_TRUE(KyFileTarget::writeWhole(path("new.txt"), "created"));
    EXPECT_EQ(read(path("new.txt")), "created");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5) << "no temporary file left";
}

TEST_F(FileTarget, PipesAndDescriptorsAreWrittenInPlace)
{
    const std::string fifo = path("results.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int fifoReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifoReader, 0);
    EXPECT_TRUE(KyFileTarget::writeWhole(fifo, "to the pipe"));
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_EQ(drain(fifoReader), "to the pipe");

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    EXPECT_TRUE(KyFileTarget::writeWhole("/dev/fd/" + std::to_string(ends[1]), "by /dev/fd"));
    EXPECT_TRUE(KyFileTarget::writeWhole("/proc/self/fd/" + std::to_string(ends[1]), ", by /proc"));
    ::close(ends[1]);
    EXPECT_EQ(drain(ends[0]), "by /dev/fd, by /proc");

    // A regular file behind a descriptor is written where the descriptor stands, not replaced.
    const std::string log = write("log.txt", "first line\n");
    const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    EXPECT_TRUE(KyFileTarget::writeWhole("/dev/fd/" + std::to_string(appending), "second line\n"));
    ::close(appending);
    EXPECT_EQ(read(log), "first line\nsecond line\n");

    EXPECT_TRUE(KyFileTarget::writeWhole("/dev/null", "nothing"));
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

TEST_F(FileTarget, FailuresLeaveTheOldContent)
{
    errno = 0;
    EXPECT_FALSE(KyFileTarget::writeWhole(folder.string(), "x"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(KyFileTarget::writeWhole(path("missing-folder/file.txt"), "x"));
    EXPECT_FALSE(fs::exists(path("missing-folder")));
}

TEST_F(FileTarget, SavesOfThePlatformLayerUseTheSameRules)
{
    const std::string target = write("saved.txt", "old");
    fs::create_symlink(target, path("saved-link.txt"));
    KyFile::SaveFile save;
    ASSERT_TRUE(save.open(KyWide::fromUtf8(path("saved-link.txt")).c_str(), false));
    ASSERT_TRUE(KyFile::write(save.file(), "new", 3));
    ASSERT_TRUE(save.commit());
    EXPECT_TRUE(fs::is_symlink(path("saved-link.txt")));
    EXPECT_EQ(read(target), "new");

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    ASSERT_TRUE(save.open(KyWide::fromUtf8("/dev/fd/" + std::to_string(ends[1])).c_str(), false));
    ASSERT_TRUE(KyFile::write(save.file(), "saved to a pipe", 15));
    ASSERT_TRUE(save.commit());
    ::close(ends[1]);
    EXPECT_EQ(drain(ends[0]), "saved to a pipe");
}
