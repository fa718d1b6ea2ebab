/*
 * Checks path handling and the file functions built on it, partly on plain strings and partly in a
 * real temporary folder. File names travel as UTF-16: fromBytes() brings them in, toBytes() takes
 * them out, and the file tests use such names to read, copy, save, delete and search. The fixture
 * moves the process into a new folder and remembers PATH, because both settle what a relative or
 * bare name means. Both are shared by the whole process, so each test has to put them back.
 */
#include "KyPath.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "KyFile.h"
#include "KyFileOps.h"
#include "KyWide.h"

namespace fs = std::filesystem;

namespace {

// Meant for valid text: a byte kept as a lone surrogate turns into U+FFFD here, so the tests of
// such names compare with toBytes() instead.
std::string pathU8(const std::u16string& s) { return KyWide::toUtf8(s); }
std::u16string wide(const fs::path& p) { return KyWide::fromUtf8(p.string()); }

TEST(KyPath, CollapseSegments)
{
    // The root is the number of leading units that ".." may not remove: 1 for "/" and 3 for "C:\".
    struct Case { const char16_t* path; char16_t sep; size_t root; const char16_t* expected; };
    // In the last case "a" is removed by the first "..", the second stops at the three root units,
    // and "b" follows with its separator kept. A separator at the end survives, but a final "." or
    // ".." leaves none behind: "/a/b/.." becomes "/a".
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
        EXPECT_EQ(pathU8(KyPath::collapseSegments(c.path, c.sep, c.root)), KyWide::toUtf8(c.expected))
            << KyWide::toUtf8(c.path);
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = fs::current_path();
        // An array and not a pointer to a literal, because mkdtemp() writes the chosen name into
        // it.
        char pattern[] = "/tmp/qm-kypath-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fs::current_path(pattern);
        // Read back from the system instead of taken from the pattern, so that links in the path
        // are resolved just as they are in the current folder the code under test sees.
        dir = fs::current_path();
        const char* p = std::getenv("PATH");
        savedPath = p ? p : "";
    }
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        // The process leaves the folder before it is deleted, so no later test starts in a current
        // folder that no longer exists.
        fs::current_path(saved);
        fs::remove_all(dir);
    }
    fs::path saved, dir;
    std::string savedPath;
};

TEST_F(Folder, FullPathName)
{
    std::u16string out;
    // Nothing of this name exists: the full name is worked out from the text and the current
    // folder alone.
    ASSERT_TRUE(KyPath::getFullPathName(u"a/./b/../c.txt", out));
    EXPECT_EQ(pathU8(out), (dir / "a/c.txt").string());
    ASSERT_TRUE(KyPath::getFullPathName(u"sub/", out));
    EXPECT_EQ(pathU8(out), (dir / "sub/").string());
    ASSERT_TRUE(KyPath::getFullPathName(u"/x/../y", out));
    EXPECT_EQ(pathU8(out), "/y");
    ASSERT_TRUE(KyPath::getFullPathName(u"\u00e9t\u00e9.html", out));   // UTF-8 on the file system side
    EXPECT_EQ(pathU8(out), (dir / "\xc3\xa9t\xc3\xa9.html").string());

    // A failed call must leave the caller's string as it was. The marker is checked after three
    // different failures: an empty name, a null name and a limit that is too small.
    out = u"kept";
    EXPECT_FALSE(KyPath::getFullPathName(u"", out));
    EXPECT_FALSE(KyPath::getFullPathName(nullptr, out));
    EXPECT_FALSE(KyPath::getFullPathName(u"/abcdef", out, 7));   // 7 units would leave no room for the NUL
    EXPECT_EQ(pathU8(out), "kept");
    // Seven units and the NUL make exactly eight, the smallest limit that works.
    EXPECT_TRUE(KyPath::getFullPathName(u"/abcdef", out, 8));
}

TEST_F(Folder, ExistenceTests)
{
    std::ofstream(dir / "file.txt") << "x";
    fs::create_directory(dir / "sub");
    // Links are followed: one that leads to a file counts as a file, one whose target is missing
    // does not.
    fs::create_symlink(dir / "file.txt", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");

    EXPECT_TRUE(KyPath::fileExists(wide(dir / "file.txt").c_str()));
    EXPECT_TRUE(KyPath::fileExists(wide(dir / "link").c_str()));
    EXPECT_FALSE(KyPath::fileExists(wide(dir / "dangling").c_str()));
    // A folder is no file, and further down a file is no folder, so neither test can stand in for
    // plain existence.
    EXPECT_FALSE(KyPath::fileExists(wide(dir / "sub").c_str()));
    EXPECT_FALSE(KyPath::fileExists(u""));
    EXPECT_FALSE(KyPath::fileExists(nullptr));
    EXPECT_TRUE(KyPath::fileExists(u"file.txt"));   // relative to the current folder

    EXPECT_TRUE(KyPath::directoryExists(wide(dir / "sub").c_str()));
    EXPECT_FALSE(KyPath::directoryExists(wide(dir / "file.txt").c_str()));
    EXPECT_FALSE(KyPath::directoryExists(nullptr));

    EXPECT_EQ(pathU8(KyPath::currentDirectory()), dir.string());
    const std::u16string program = KyPath::programDirectory();
    ASSERT_FALSE(program.empty());
    // The folder of the running program, whichever program holds this test.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(pathU8(program), self.parent_path().string());
    // A slash is added here because the program's folder comes without one at its end.
    EXPECT_TRUE(KyPath::fileExists((program + u"/" + wide(self.filename())).c_str()));
}

// File names are bytes: whatever a name holds comes back from UTF-16 as it was.
TEST(KyPathBytes, EveryByteNameSurvivesTheTripToUtf16AndBack)
{
    struct Case { std::string bytes; std::u16string wide; };
    // Valid UTF-8 is decoded as usual. Each byte that is not part of a valid sequence becomes one
    // low surrogate, 0xDC00 plus the byte, so 0xE9 gives 0xDCE9. Bytes below 0x80 are always
    // valid, so the units used lie between 0xDC80 and 0xDCFF, and valid text never contains them
    // alone.
    const Case cases[] = {
        {"caf\xE9.html", u"caf\xDCE9.html"},                 // Latin-1
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", u"caf\u00E9 \u20AC \U0001F600"},   // UTF-8 as it is
        {"\xE2\x82", u"\xDCE2\xDC82"},                          // cut short
        {"\xE2\x82x", u"\xDCE2\xDC82x"},
        {"\xC0\xAF", u"\xDCC0\xDCAF"},                          // overlong "/"
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},                // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},     // above U+10FFFF
        {"\x80\xFF\xFE", u"\xDC80\xDCFF\xDCFE"},
        {"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KyPath::fromBytes(c.bytes), c.wide) << c.bytes;
        EXPECT_EQ(KyPath::toBytes(c.wide), c.bytes) << c.bytes;
    }

    // A fixed seed gives the same names in every run, so a failure can be repeated.
    std::mt19937 random(17);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 11, so the empty name is covered as well.
        std::string bytes(random() % 12, '\0');
        // The values run from 1 to 255. Zero is left out because a file name cannot contain it.
        for (char& b : bytes) b = static_cast<char>(1 + random() % 255);
        const std::u16string wide = KyPath::fromBytes(bytes);
        ASSERT_EQ(KyPath::toBytes(wide), bytes);
        ASSERT_EQ(KyPath::fromBytes(KyPath::toBytes(wide)), wide);
    }

    // Surrogates that stand for no byte have no byte form; text conversion keeps its own rules.
    EXPECT_EQ(KyPath::toBytes(u"a\xD800" u"b\xDC41"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    // The text conversion replaces the byte with U+FFFD, and from that the byte cannot be
    // recovered. A name meant for opening a file must therefore go through fromBytes().
    EXPECT_EQ(KyWide::fromUtf8("caf\xE9"), u"caf\uFFFD");
    EXPECT_EQ(KyWide::toUtf8(KyPath::fromBytes("caf\xE9")), "caf\xEF\xBF\xBD");   // as a message shows it
    EXPECT_EQ(KyPath::toBytes(nullptr), "");
}

// The limit is the most read, not the buffer made: "all of it" (SIZE_MAX) reads any file whole.
TEST_F(Folder, APrefixReadStopsAtItsLimitOrAtTheEnd)
{
    for (const size_t size : {size_t{0}, size_t{10}, size_t{300000}}) {
        std::string content(size, 'x');
        // The repeating alphabet makes a lost, doubled or misplaced piece visible, which a run of
        // one letter would hide.
        for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + i % 26);
        const fs::path file = dir / ("prefix" + std::to_string(size));
        std::ofstream(file, std::ios::binary) << content;
        const std::u16string path = KyPath::fromBytes(file.string());
        // For the size 10 the limits are 5, 10, 11 and the largest value. For the empty file they
        // include 0, which must succeed with no bytes.
        for (const size_t limit : {size_t{5}, size, size + 1, std::numeric_limits<size_t>::max()}) {
            SCOPED_TRACE(std::to_string(size) + " " + std::to_string(limit));
            // Old content must be replaced, not added to.
            std::string bytes = "old";
            ASSERT_TRUE(KyFile::readPrefix(path.c_str(), u"rb", limit, bytes));
            // With size 10 a limit of 5 gives the first five bytes and a limit of 11 gives all
            // ten; reaching the end early is no failure.
            EXPECT_EQ(bytes, content.substr(0, std::min(size, limit)));
        }
    }
    std::string bytes;
    EXPECT_FALSE(KyFile::readPrefix(KyPath::fromBytes((dir / "missing").string()).c_str(), u"rb", 10, bytes));
}

TEST_F(Folder, FilesNamedWithBytesThatAreNotUtf8)
{
    const std::string name = "caf\xE9.html";   // made on a Latin-1 system
    std::ofstream(dir / name) << "<p>x</p>";
    const std::u16string path = KyPath::fromBytes((dir / name).string());

    EXPECT_TRUE(KyPath::fileExists(path.c_str()));
    uint64_t size = 0;
    EXPECT_TRUE(KyFile::getFileSize(path.c_str(), size));
    EXPECT_EQ(size, 8u);
    std::string bytes;
    EXPECT_TRUE(KyFile::readPrefix(path.c_str(), u"rb", 100, bytes));
    EXPECT_EQ(bytes, "<p>x</p>");

    // Copies, saves and deletes reach the same names.
    const std::u16string copy = KyPath::fromBytes((dir / "copie \xE0 \xFF").string());
    ASSERT_TRUE(KyFileOps::copyFile(path.c_str(), copy.c_str(), true));
    EXPECT_TRUE(fs::exists(dir / "copie \xE0 \xFF"));
    KyFile::SaveFile save;
    // The steps go in this order: open, write to the save's own file, then commit. The target is
    // read back only after the commit.
    ASSERT_TRUE(save.open(path.c_str(), false));
    ASSERT_TRUE(KyFile::write(save.file(), "new", 3));
    ASSERT_TRUE(save.commit());
    std::ifstream in(dir / name);
    // The old text had eight bytes and the new one has three, so a leftover tail would show here.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    EXPECT_TRUE(KyFileOps::deleteFile(copy.c_str()));
    EXPECT_FALSE(fs::exists(dir / "copie \xE0 \xFF"));

    // A folder of such a name, as the current folder and in PATH.
    fs::create_directory(dir / "d\xE9");
    std::ofstream(dir / "d\xE9" / "tool") << "x";
    fs::current_path(dir / "d\xE9");
    EXPECT_EQ(KyPath::toBytes(KyPath::currentDirectory()), (dir / "d\xE9").string());
    std::u16string found;
    // PATH has not been changed in this test; the program is found because the current folder is
    // searched as well.
    ASSERT_TRUE(KyPath::searchPath(u"tool", found));
    EXPECT_EQ(KyPath::toBytes(found), (dir / "d\xE9" / "tool").string());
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
    // The current folder is not in PATH, yet a file in it is found.
    ASSERT_TRUE(KyPath::searchPath(u"here.txt", out));
    EXPECT_EQ(pathU8(out), (dir / "here.txt").string());
    // The first folder in PATH is empty, so the search has to go on to the second.
    ASSERT_TRUE(KyPath::searchPath(u"tool", out));
    EXPECT_EQ(pathU8(out), (dir / "bin" / "tool").string());
    // A full path is not looked up in PATH, but its ".." is still collapsed in the result.
    ASSERT_TRUE(KyPath::searchPath(wide(dir / "bin/../here.txt").c_str(), out));
    EXPECT_EQ(pathU8(out), (dir / "here.txt").string());

    // As with the full name, a failed search leaves the caller's string alone.
    out = u"kept";
    EXPECT_FALSE(KyPath::searchPath(u"folder", out));       // folders are not files
    EXPECT_FALSE(KyPath::searchPath(u"qm-missing", out));
    EXPECT_FALSE(KyPath::searchPath(wide(dir / "nothing").c_str(), out));
    EXPECT_FALSE(KyPath::searchPath(u"", out));
    EXPECT_EQ(pathU8(out), "kept");
}

}  // namespace
