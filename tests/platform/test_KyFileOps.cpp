// KyFileOps::createNewFile: a name is taken only when nothing has it yet.
#include "KyFileOps.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "KyPath.h"

namespace fs = std::filesystem;

namespace {

// Works in a new private folder for each test, so that no name is taken unless the test itself
// made it.
class CreateNewFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qm-fileops-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::u16string name(const char* leaf) { return KyPath::fromBytes((dir / leaf).string()); }
    std::string contents(const char* leaf)
    {
        std::ifstream in(dir / leaf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
};

TEST_F(CreateNewFile, MakesAnEmptyFileUnderAFreeName)
{
    // The mask is fixed so that the expected permissions, 0666 without 022 = 0644, do not depend
    // on the environment. It is put back before the first assertion, which could otherwise leave
    // the test with the mask still changed.
    const mode_t mask = ::umask(022);
    const bool made = KyFileOps::createNewFile(name("~copy_a.html").c_str());
    ::umask(mask);
    ASSERT_TRUE(made);
    ASSERT_TRUE(fs::is_regular_file(dir / "~copy_a.html"));
    EXPECT_EQ(fs::file_size(dir / "~copy_a.html"), 0u);
    // Readable by others as any saved document, not a private temporary file.
    EXPECT_EQ(fs::status(dir / "~copy_a.html").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(CreateNewFile, LeavesATakenNameAsItIs)
{
    std::ofstream(dir / "taken.html") << "<p>kept</p>";
    // Nothing is ever created at elsewhere.html, so a call that followed the link would find the
    // name free and make a file there.
    fs::create_symlink(dir / "elsewhere.html", dir / "link.html");
    fs::create_directory(dir / "folder");
    for (const char* leaf : {"taken.html", "link.html", "folder"}) {
        // Cleared so that EEXIST can only come from the call below.
        errno = 0;
        EXPECT_FALSE(KyFileOps::createNewFile(name(leaf).c_str())) << leaf;
        EXPECT_EQ(errno, EEXIST) << leaf;
    }
    EXPECT_EQ(contents("taken.html"), "<p>kept</p>");
    EXPECT_FALSE(fs::exists(dir / "elsewhere.html"));   // the dangling link was not followed
}

TEST_F(CreateNewFile, FailsWithoutAName)
{
    EXPECT_FALSE(KyFileOps::createNewFile(nullptr));
    EXPECT_FALSE(KyFileOps::createNewFile(u""));
    // The parent folder does not exist and is not created; errno, read next, belongs to this call.
    EXPECT_FALSE(KyFileOps::createNewFile(name("missing/x.html").c_str()));
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
