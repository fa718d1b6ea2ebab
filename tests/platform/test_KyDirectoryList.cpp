// Listing a folder: names, kinds, last-write times and symbolic links.
#include "KyDirectoryList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "KyWide.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh folder that holds only "sub", and list() to read it into a map by UTF-8
// name, so that checks do not depend on the order in which entries arrive.
class DirectoryList : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("kydirlist-" + std::to_string(::getpid()));
        // The process number in the name can come round again, so remains of an earlier run are
        // cleared first.
        fs::remove_all(root);
        fs::create_directories(root / "sub");
    }
    void TearDown() override { fs::remove_all(root); }
    std::map<std::string, KyDirectoryList::Entry> list()
    {
        std::map<std::string, KyDirectoryList::Entry> out;
        KyDirectoryList dir;
        EXPECT_TRUE(dir.open(KyWide::fromUtf8(root.string()).c_str()));
        KyDirectoryList::Entry entry;
        while (dir.next(entry))
            out[KyWide::toUtf8(entry.name)] = entry;
        return out;
    }
    fs::path root;
};

TEST_F(DirectoryList, GivesEachEntryWithItsKindAndWhetherItIsALink)
{
    std::ofstream(root / "a.html") << "x";
    // This link leads back to the root from one level down. It must not appear among the entries,
    // as the listing does not enter "sub".
    fs::create_directory_symlink(root, root / "sub" / "loop");
    fs::create_directory_symlink(root / "sub", root / "linked");
    fs::create_symlink(root / "a.html", root / "alias.html");
    fs::create_symlink(root / "missing", root / "dangling");

    const auto entries = list();
    // The five are a.html, sub, linked, alias.html and dangling.
    ASSERT_EQ(entries.size(), 5u);  // never "." or ".."
    struct Case {
        const char* name;
        bool folder;
        bool link;
    };
    const Case cases[] = {
        {"a.html", false, false},    {"sub", true, false},      {"linked", true, true},
        {"alias.html", false, true}, {"dangling", false, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(entries.contains(c.name)) << c.name;
        // The kind is that of the link's target, so "linked" is both a folder and a link, while a
        // dangling link is no folder but is still listed.
        EXPECT_EQ(entries.at(c.name).isDirectory, c.folder) << c.name;
        EXPECT_EQ(entries.at(c.name).isSymbolicLink, c.link) << c.name;
    }
}

TEST_F(DirectoryList, GivesTheLastWriteTimeInUtc)
{
    const fs::path file = root / "old.css";
    std::ofstream(file) << "p{}";
    // 2001-09-09 01:46:40 UTC: 1000000000 seconds after 1970.
    const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    SYSTEMTIME when;
    ASSERT_TRUE(KyClock::fileTimeToSystemTime(list().at("old.css").lastWriteTime, when));
    EXPECT_EQ(when.wYear, 2001);
    EXPECT_EQ(when.wMonth, 9);
    EXPECT_EQ(when.wDay, 9);
    EXPECT_EQ(when.wHour, 1);
    EXPECT_EQ(when.wMinute, 46);
}

TEST_F(DirectoryList, AFolderThatCannotBeListedGivesNothing)
{
    KyDirectoryList dir;
    EXPECT_FALSE(dir.open((KyWide::fromUtf8(root.string()) + u"/none").c_str()));
    KyDirectoryList::Entry entry;
    // After a failed open, next must report the end at once.
    EXPECT_FALSE(dir.next(entry));
    EXPECT_FALSE(dir.open(u""));
}

}  // namespace
