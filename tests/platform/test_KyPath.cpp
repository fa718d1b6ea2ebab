#include "KyPath.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "KyWide.h"

namespace fs = std::filesystem;

namespace {

std::string u8(const std::u16string& s) { return KyWide::toUtf8(s); }
std::u16string wide(const fs::path& p) { return KyWide::fromUtf8(p.string()); }

TEST(KyPath, CollapseSegments)
{
    struct Case { const char16_t* path; char16_t sep; size_t root; const char16_t* expected; };
    const Case cases[] = {
        {u"/a/./b/../c", u'/', 1, u"/a/c"},
        {u"/a//b///c/", u'/', 1, u"/a/b/c/"},
        {u"/../../x", u'/', 1, u"/x"},
        {u"/a/b/..", u'/', 1, u"/a"},
        {u"/a/b/.", u'/', 1, u"/a/b"},
        {u"/a/..", u'/', 1, u"/"},
        {u"/", u'/', 1, u"/"},
        {u"/a\\..\\b", u'/', 1, u"/a\\..\\b"},   // a backslash is a plain character here
        {u"C:\\a\\..\\..\\b\\", u'\\', 3, u"C:\\b\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(u8(KyPath::collapseSegments(c.path, c.sep, c.root)), KyWide::toUtf8(c.expected))
            << KyWide::toUtf8(c.path);
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = fs::current_path();
        char pattern[] = "/tmp/qm-kypath-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fs::current_path(pattern);
        dir = fs::current_path();
        const char* p = std::getenv("PATH");
        savedPath = p ? p : "";
    }
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        fs::current_path(saved);
        fs::remove_all(dir);
    }
    fs::path saved, dir;
    std::string savedPath;
};

TEST_F(Folder, FullPathName)
{
    std::u16string out;
    ASSERT_TRUE(KyPath::getFullPathName(u"a/./b/../c.txt", out));
    EXPECT_EQ(u8(out), (dir / "a/c.txt").string());
    ASSERT_TRUE(KyPath::getFullPathName(u"sub/", out));
    EXPECT_EQ(u8(out), (dir / "sub/").string());
    ASSERT_TRUE(KyPath::getFullPathName(u"/x/../y", out));
    EXPECT_EQ(u8(out), "/y");
    ASSERT_TRUE(KyPath::getFullPathName(u"\u00e9t\u00e9.html", out));   // UTF-8 on the file system side
    EXPECT_EQ(u8(out), (dir / "\xc3\xa9t\xc3\xa9.html").string());

    out = u"kept";
    EXPECT_FALSE(KyPath::getFullPathName(u"", out));
    EXPECT_FALSE(KyPath::getFullPathName(nullptr, out));
    EXPECT_FALSE(KyPath::getFullPathName(u"/abcdef", out, 7));   // 7 units would leave no room for the NUL
    EXPECT_EQ(u8(out), "kept");
    EXPECT_TRUE(KyPath::getFullPathName(u"/abcdef", out, 8));
}

TEST_F(Folder, ExistenceTests)
{
    std::ofstream(dir / "file.txt") << "x";
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "file.txt", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");

    EXPECT_TRUE(KyPath::fileExists(wide(dir / "file.txt").c_str()));
    EXPECT_TRUE(KyPath::fileExists(wide(dir / "link").c_str()));
    EXPECT_FALSE(KyPath::fileExists(wide(dir / "dangling").c_str()));
    EXPECT_FALSE(KyPath::fileExists(wide(dir / "sub").c_str()));
    EXPECT_FALSE(KyPath::fileExists(u""));
    EXPECT_FALSE(KyPath::fileExists(nullptr));
    EXPECT_TRUE(KyPath::fileExists(u"file.txt"));   // relative to the current folder

    EXPECT_TRUE(KyPath::directoryExists(wide(dir / "sub").c_str()));
    EXPECT_FALSE(KyPath::directoryExists(wide(dir / "file.txt").c_str()));
    EXPECT_FALSE(KyPath::directoryExists(nullptr));

    EXPECT_EQ(u8(KyPath::currentDirectory()), dir.string());
    const std::u16string program = KyPath::programDirectory();
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(KyPath::fileExists((program + u"/platform_test_KyPath").c_str()));
}

TEST_F(Folder, SearchPath)
{
    std::ofstream(dir / "here.txt") << "x";
    fs::create_directory(dir / "bin");
    std::ofstream(dir / "bin" / "tool") << "x";
    fs::create_directory(dir / "bin" / "folder");
    fs::create_directory(dir / "other");
    ::setenv("PATH", (dir / "other").string().append(":").append((dir / "bin").string()).c_str(), 1);

    std::u16string out;
    ASSERT_TRUE(KyPath::searchPath(u"here.txt", out));
    EXPECT_EQ(u8(out), (dir / "here.txt").string());
    ASSERT_TRUE(KyPath::searchPath(u"tool", out));
    EXPECT_EQ(u8(out), (dir / "bin" / "tool").string());
    ASSERT_TRUE(KyPath::searchPath(wide(dir / "bin/../here.txt").c_str(), out));
    EXPECT_EQ(u8(out), (dir / "here.txt").string());

    out = u"kept";
    EXPECT_FALSE(KyPath::searchPath(u"folder", out));       // folders are not files
    EXPECT_FALSE(KyPath::searchPath(u"qm-missing", out));
    EXPECT_FALSE(KyPath::searchPath(wide(dir / "nothing").c_str(), out));
    EXPECT_FALSE(KyPath::searchPath(u"", out));
    EXPECT_EQ(u8(out), "kept");
}

}  // namespace
