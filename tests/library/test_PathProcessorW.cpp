/*
 * Tests the path functions of PathProcessorW: resolving a reference against a base, removing dot
 * segments, cutting queries and anchors, classifying text, extracting file names and hosts, and
 * making paths absolute. Tables of rows drive most tests, and a failed check prints the row's
 * text. Many outputs start with old text, so a function that forgets to write or empty its output
 * fails. Several functions are also called with the output's own buffer as input. The last tests
 * depend on the process's current folder, which a fixture changes and puts back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "LibraryTestText.h"
#include "KyErrorNumbers.h"
#include "KyWide.h"
#include "PathProcessorW.h"

namespace fs = std::filesystem;

namespace {

using librarytest::u8;

// One resolver call and its result. Code 0 comes with the resolved text, while the rows with a
// negative code expect an empty text.
struct ResolveCase {
    const char16_t* base;
    const char16_t* relative;
    unsigned flags;
    const char16_t* expected;
    int code;
};

const ResolveCase ResolveCases[] = {
    // URL paths.
    {u"ftp://host/dir/page.html", u"img/a.png", 0x6, u"ftp://host/dir/img/a.png", 0},
    {u"ftp://host/dir/page.html", u"../a.png", 0x6, u"ftp://host/a.png", 0},
    {u"ftp://host/dir/page.html", u"../../a.png", 0x6, u"", -1},
    {u"ftp://host/dir/page.html", u"/x", 0x6, u"ftp://host/x", 0},
    {u"ftp://host/dir/page.html", u"//other/y", 0x6, u"ftp://other/y", 0},
    {u"ftp://host/dir/page.html", u"//other", 0x6, u"ftp://other/", 0},
    {u"ftp://host/dir/page.html", u"  ./b.html \n", 0x6, u"ftp://host/dir/b.html", 0},
    {u"http://h/a/b/p.html", u"x/./y/../z.html", 0x6, u"http://h/a/b/x/z.html", 0},
    {u"http://h/a/p.html", u"x/../../../z", 0x6, u"", -3},
    {u"http://h/a/../b/p.html", u"c.html", 0x6, u"http://h/b/c.html", 0},
    {u"http://h/../x/p.html", u"c.html", 0x6, u"", -3},
    {u"http://h/d/", u"x", 0x2, u"http://h/d/x", 0},
    {u"http://h/d/p.html", u"x", 0x2, u"http://h/d/p.html/x", 0},
    {u"http://h/d/p.html", u"mailto:x@y", 0x6, u"mailto:x@y", 0},
    {u"http://h/d/p.html", u"x.html", 0x86, u"http://h/d/x.html", 0},
    // Queries and anchors.
    {u"http://h/d/p.html?x=1", u"q.html", 0x6, u"http://h/d/q.html", 0},
    {u"http://h/d/p.html", u"q.html?a=1#b", 0x6, u"http://h/d/q.html?a=1#b", 0},
    {u"ftp://host/dir/page.html?q=1", u"#top", 0x26, u"ftp://host/dir/page.html?q=1#top", 0},
    {u"ftp://host/dir/page.html?q=1", u"#top", 0x6, u"ftp://host/dir/#top", 0},
    {u"ftp://host/dir/", u"#top", 0x26, u"ftp://host/dir/#top", 0},
    // Flags 0x10 and 0x8.
    {u"http://h/d/p.html?a", u"x.html", 0x16, u"http://h/d/p.html?a", 0},
    {u"http://h/d/p.html", u"mailto:x", 0x16, u"mailto:x", 0},
    {u"C:\\docs\\a.html", u"sub/b.html", 0xE, u"C:\\docs\\sub\\b.html", 0},
    // Drive and backslash paths.
    {u"C:\\docs\\a.html", u".\\b.html", 0x5, u"C:\\docs\\b.html", 0},
    {u"C:\\docs\\a.html", u"D:\\x.html", 0x5, u"D:\\x.html", 0},
    {u"C:\\docs\\a.html", u"..\\b.html", 0x84, u"C:\\b.html", 0},
    {u"C:\\docs\\a.html", u"..\\..\\b.html", 0x84, u"", -1},
    {u"C:\\docs\\a.html", u"\\x\\y.html", 0x5, u"C:\\x\\y.html", 0},
    {u"C:\\docs\\a.html", u"//host/p", 0x5, u"file://host/p", 0},
    {u"C:\\docs\\a.html", u"//host", 0x5, u"file://host/", 0},
    {u"\\\\server\\share\\a.html", u"..\\b.html", 0x5, u"\\\\server\\b.html", 0},
    {u"\\\\server\\share\\a.html", u"..\\..\\b.html", 0x5, u"", -1},
    // POSIX paths: "/" separates whatever mode the caller gives.
    {u"/home/u/a.html", u"b.html", 0x5, u"/home/u/b.html", 0},
    {u"/home/u/a.html", u"../b.html", 0x84, u"/home/b.html", 0},
    {u"/home/u/a.html", u"/etc/x.conf", 0x5, u"/etc/x.conf", 0},
    {u"/home/u/a.html", u"../../../x", 0x5, u"", -1},
    {u"/home/u/a.html", u"sub/./c/../d.html", 0xD, u"/home/u/sub/d.html", 0},
    {u"/home/u/a.html", u"//host/p", 0x5, u"file://host/p", 0},
    {u"/home/u/a.html", u"#top", 0x25, u"/home/u/a.html#top", 0},
    {u"/home/u/", u"x", 0x5, u"/home/u/x", 0},
    {u"/a.html", u"b.html", 0x5, u"/b.html", 0},
    {u"", u"/x/./y.html", 0x1, u"/x/y.html", 0},
};

// Indexes into the table, so that test names stay short.
class Resolve : public ::testing::TestWithParam<size_t> {};

TEST_P(Resolve, Table)
{
    const ResolveCase& c = ResolveCases[GetParam()];
    // The old text must be gone even in the error rows, which expect an empty result.
    StrStore out(u"stale");
    const int code = PathProcessorW::getAbsolutePathFromRelative(out, c.base, c.relative, c.flags);
    EXPECT_EQ(code, c.code) << u8(c.base) << " + " << u8(c.relative);
    EXPECT_EQ(u8(out), u8(c.expected)) << u8(c.base) << " + " << u8(c.relative);
}

// The range excludes its upper end, so the indexes run from 0 to the row count minus 1 and a new
// row is picked up by itself. Inserting a row in the middle renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(PathProcessorW, Resolve,
                         ::testing::Range<size_t>(0, sizeof(ResolveCases) / sizeof(ResolveCases[0])));

TEST(PathProcessorW, ResolverNeedsAMode)
{
    StrStore out;
    try {
        // Flag 0x4 only modifies how the base is used; without 1, 2 or 0x80 the resolver has no
        // separator to work with and throws.
        PathProcessorW::getAbsolutePathFromRelative(out, u"a/b", u"c", 0x4);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(u8(e.ToString().c_str()), std::to_string(KyErr::PathModeRequired) + ": flag 1 or 2 is required");
    }
    // The mode comes from the base with 0x80: no separator at all means backslash paths.
    EXPECT_EQ(PathProcessorW::getAbsolutePathFromRelative(out, u"docs", u"a", 0x80), 0);
    // Flag 0x4 is not set here, so "docs" is kept as a folder and "a" is appended to it.
    EXPECT_EQ(u8(out), "docs\\a");
}

// A reference starting with "//" brings its own host and borrows only the scheme of the base. The
// dot segments are removed as well: /a/../b.js becomes /b.js.
TEST(PathProcessorW, NetworkPathAux)
{
    StrStore out, base(u"https://h/x"), rel(u"//cdn/a/../b.js");
    // Starts at a value other than 0, so the check below proves that the call wrote the status.
    int status = 1;
    PathProcessorW::getAbsolutePathFromRelativeAux(out, base, rel, &status);
    EXPECT_EQ(u8(out), "https://cdn/b.js");
    EXPECT_EQ(status, 0);

    // This base has no scheme to lend, so the result is empty, although the output still held the
    // previous URL before the call.
    StrStore relative(u"docs/a");
    StrStore noScheme(u"//cdn/x");
    PathProcessorW::getAbsolutePathFromRelativeAux(out, relative, noScheme, &status);
    EXPECT_EQ(u8(out), "");
}

// A path, the separator mode and the expected outcome. Status -2 goes with an empty text and means
// that a ".." found no folder left to remove.
struct DotCase {
    const char16_t* path;
    unsigned mode;
    const char16_t* expected;
    int status;
};

TEST(PathProcessorW, RemoveRelativeDirs)
{
    // In "/a/./b/../c" the "." vanishes and the ".." takes b with it, leaving "/a/c". In
    // "a/../../b" the first ".." uses up a and the second has nothing left, hence -2. The host of
    // a URL is not a folder that ".." may remove. Mode 1 looks at backslashes only, so "C:\a/../b"
    // stays as it is.
    const DotCase cases[] = {
        {u"/a/./b/../c", 2, u"/a/c", 0},
        {u"a/../../b", 2, u"", -2},
        {u"/a/../../b", 2, u"", -2},
        {u"ftp://h/../x", 2, u"", -2},
        {u"ftp://h/a/./../x", 2, u"ftp://h/x", 0},
        {u"/a/b/..", 2, u"/a/b/..", 0},   // only a dot segment between separators counts
        {u"C:\\a\\..\\b\\.\\c", 1, u"C:\\b\\c", 0},
        {u"C:\\a/../b", 1, u"C:\\a/../b", 0},
        {u"C:\\a\\..\\b", 3, u"C:\\b", 0},   // mode 1 wins
        {u"", 2, u"", 0},
    };
    for (const DotCase& c : cases) {
        StrStore out(u"stale");
        // No row expects 99, so each call has to set the status, even for the empty path.
        int status = 99;
        PathProcessorW::removeRelativeDirs(out, c.path, c.mode, &status);
        EXPECT_EQ(u8(out), u8(c.expected)) << u8(c.path);
        EXPECT_EQ(status, c.status) << u8(c.path);
    }

    // The path may be the output's own text; the status is optional.
    StrStore own(u"/x/y/../z");
    // Input and output share one buffer here, so the function must not overwrite characters it has
    // yet to read.
    PathProcessorW::removeRelativeDirs(own, own.c_str(), 2, nullptr);
    EXPECT_EQ(u8(own), "/x/z");

    try {
        PathProcessorW::removeRelativeDirs(own, u"/a", 0x4, nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // This message is the bare number, whereas the resolver's message adds a text after it.
        EXPECT_EQ(u8(e.ToString().c_str()), std::to_string(KyErr::PathDotsModeRequired));
    }
}

// The two cuts work from opposite ends: the query is cut at the first "?", the anchor at the last
// "#". So "a.php?b=1?c" gives "a.php", but "page.htm#a#b" keeps "#a".
TEST(PathProcessorW, QueryAndAnchor)
{
    StrStore out;
    PathProcessorW::getPathMinusQuery(out, u"a.php?b=1?c");
    EXPECT_EQ(u8(out), "a.php");
    StrStore own(u"x?y");
    PathProcessorW::getPathMinusQuery(own, own.c_str());
    EXPECT_EQ(u8(own), "x");
    // The stored length has to shrink together with the text.
    EXPECT_EQ(own.length, 1u);
    PathProcessorW::getPathMinusQuery(out, u"plain");
    EXPECT_EQ(u8(out), "plain");
    // The output still holds "plain" here, so a null path must empty it rather than leave it
    // alone.
    PathProcessorW::getPathMinusQuery(out, nullptr);
    EXPECT_EQ(out.length, 0u);

    PathProcessorW::getPathMinusAnchor(out, u"page.htm#a#b");
    EXPECT_EQ(u8(out), "page.htm#a");
    PathProcessorW::getPathMinusAnchor(own, u"p#q");
    // The text is already "p" with no "#" left, so this call copies the buffer onto itself and
    // must not lose it.
    PathProcessorW::getPathMinusAnchor(own, own.c_str());
    EXPECT_EQ(u8(own), "p");
    PathProcessorW::getPathMinusAnchor(out, nullptr);
    EXPECT_EQ(out.length, 0u);
}

TEST(PathProcessorW, TextualTests)
{
    // The last two columns are the results of isFileOrDir, first with FileOrDirDriveAndRoot and
    // then with FileOrDirDrive.
    struct Case { const char16_t* text; bool absolute, dir, file, fileOrDir1, fileOrDir2; };
    // Absolute means a colon before any separator: "mailto:x" qualifies, "/x" and "a/b:c" do not.
    // A trailing separator decides between directory and file, and a query is left out of that
    // test, so "C:\dir\?x=1" is a directory while "?x\" is not. Leading blanks are skipped by the
    // first two tests but not by isFileOrDir. "C:dir" passes only with FileOrDirDrive.
    const Case cases[] = {
        {u"mailto:x", true, false, false, false, false},
        {u"/x", false, false, true, true, true},
        {u"a/b:c", false, false, false, false, false},
        {u"  C:\\dir\\", true, true, false, false, false},
        {u"C:\\dir", true, false, true, true, true},
        {u"C:\\dir\\?x=1", true, true, false, true, true},
        {u"C:\\dir\\a.txt", true, false, true, true, true},
        {u"C:dir", true, false, false, false, true},
        {u"1:\\dir", true, false, false, false, false},
        {u"\\\\server\\share\\a", false, false, true, false, false},
        {u"a.txt", false, false, false, false, false},
        {u"/home/u/a.txt", false, false, true, true, true},
        {u"/home/u/", false, true, false, true, true},
        {u"//host/share", false, false, false, false, false},
        {u"ftp://h/d/", true, false, false, false, false},
        {u"?x\\", false, false, false, false, false},
        {u"", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathProcessorW::isAbsolutePath(c.text), c.absolute) << u8(c.text);
        EXPECT_EQ(PathProcessorW::isDirectory(c.text), c.dir) << u8(c.text);
        EXPECT_EQ(PathProcessorW::isFilename(c.text), c.file) << u8(c.text);
        EXPECT_EQ(PathProcessorW::isFileOrDir(c.text, PathProcessorW::FileOrDirDriveAndRoot), c.fileOrDir1)
            << u8(c.text);
        EXPECT_EQ(PathProcessorW::isFileOrDir(c.text, PathProcessorW::FileOrDirDrive), c.fileOrDir2) << u8(c.text);
        // With neither flag set there is no form to accept, so each row must give false.
        EXPECT_FALSE(PathProcessorW::isFileOrDir(c.text, 0)) << u8(c.text);
    }
    EXPECT_FALSE(PathProcessorW::isAbsolutePath(nullptr));
    EXPECT_FALSE(PathProcessorW::isDirectory(nullptr));
    EXPECT_FALSE(PathProcessorW::isFilename(nullptr));
    EXPECT_FALSE(
        PathProcessorW::isFileOrDir(nullptr, PathProcessorW::FileOrDirDriveAndRoot | PathProcessorW::FileOrDirDrive));
}

TEST(PathProcessorW, FileNames)
{
    // The found column is the return value: false means that no separator was found and the whole
    // path was copied instead.
    struct Case { const char16_t* path; bool url; const char16_t* expected; bool found; };
    // Without the URL flag, "/" separates only in a path that starts with it: "d/a.txt" comes back
    // whole, and "/home/u/a:b.txt" keeps its colon because ":" no longer separates there.
    const Case cases[] = {
        {u"C:\\d\\a.txt", false, u"a.txt", true},
        {u"C:a.txt", false, u"a.txt", true},
        {u"a.txt", false, u"a.txt", false},
        {u"d/a.txt", false, u"d/a.txt", false},
        {u"http://h/d/f.html", true, u"f.html", true},
        {u"mailto:x", true, u"x", true},
        {u"/home/u/a:b.txt", false, u"a:b.txt", true},
        {u"/home/u\\x/a.txt", false, u"a.txt", true},
    };
    for (const Case& c : cases) {
        StrStore out(u"stale");
        EXPECT_EQ(PathProcessorW::getFilenameFromPath(out, c.path, c.url), c.found) << u8(c.path);
        EXPECT_EQ(u8(out), u8(c.expected)) << u8(c.path);
    }
    StrStore out(u"stale");
    EXPECT_FALSE(PathProcessorW::getFilenameFromPath(out, nullptr, false));
    EXPECT_EQ(out.length, 0u);

    struct UrlCase { const char16_t* url; unsigned flags; const char16_t* expected; };
    // Flag 2 cuts the anchor too. A slash at the end does not yield an empty name: the last folder
    // is returned with its slash, as "d/". A slash inside the query still counts, which is why the
    // cgi row gives "b.html".
    const UrlCase urls[] = {
        {u"ftp://h/d/f.html?x=1", 0, u"f.html"},
        {u"ftp://h/d/f.html#a", 2, u"f.html"},
        {u"ftp://h/d/f.html#a", 0, u"f.html#a"},
        {u"ftp://h/d/f.html?x#a", 2, u"f.html"},
        {u"ftp://h/d/", 0, u"d/"},
        {u"ftp://h/d/?x=1", 0, u"d/"},
        {u"http://h/cgi?u=/a/b.html", 0, u"b.html"},
        {u"f.html", 0, u"f.html"},
        {u"f.html?q", 0, u"f.html"},
        {u"", 0, u""},
    };
    for (const UrlCase& c : urls) {
        StrStore o(u"stale");
        PathProcessorW::getFilenameFromURL(o, c.url, c.flags);
        EXPECT_EQ(u8(o), u8(c.expected)) << u8(c.url);
    }
    StrStore own(u"http://h/x/y.png");
    // The name is moved to the front of the very buffer it is read from.
    PathProcessorW::getFilenameFromURL(own, own.c_str(), 0);
    EXPECT_EQ(u8(own), "y.png");
    PathProcessorW::getFilenameFromURL(own, nullptr, 0);
    EXPECT_EQ(own.length, 0u);
}

TEST(PathProcessorW, NormalizeFile)
{
    struct Case { const char16_t* text; bool changed; const char16_t* expected; };
    // The scheme matches in either case, but a slash must follow its colon, so "file:C:/a" is left
    // alone. Slashes turn into backslashes only for drive paths, and the drive letter keeps its
    // case.
    const Case cases[] = {
        {u"file:///C:/dir/a.html", true, u"C:\\dir\\a.html"},
        {u"FILE:/c:/a", true, u"c:\\a"},
        {u"file:C:/a", false, u"file:C:/a"},
        {u"file:///home/u/a.html", true, u"/home/u/a.html"},
        {u"file:/tmp/x", true, u"/tmp/x"},
        {u"file:///", true, u"/"},
        {u"http://h/a", false, u"http://h/a"},
        {u"", false, u""},
    };
    for (const Case& c : cases) {
        StrStore s(c.text);
        EXPECT_EQ(PathProcessorW::normalizeFile(s), c.changed) << u8(c.text);
        EXPECT_EQ(u8(s), u8(c.expected)) << u8(c.text);
    }
}

TEST(PathProcessorW, OldSchemeTokens)
{
    using Fn = void (*)(StrStore&, const char16_t*, unsigned);
    // The five functions share one signature, so a function pointer lets one table cover them all.
    struct Case { Fn fn; const char16_t* url; unsigned flags; const char16_t* expected; };
    // Flag 0x1 asks for the host, 0x20 for the file name and 0x10 for the part between the scheme
    // and the last slash, login and port included. For the host, the login up to "@" and the port
    // after ":" are dropped. The search for "@" must stop at the first slash; otherwise
    // "host/a@b/f" would give b.
    const Case cases[] = {
        {PathProcessorW::getFTPToken, u"ftp://user:pw@host:21/dir/f.txt", 0x1, u"host"},
        {PathProcessorW::getFTPToken, u"FTP://host/dir/f", 0x1, u"host"},
        {PathProcessorW::getFTPToken, u"host.example", 0x1, u"host.example"},
        {PathProcessorW::getFTPToken, u"ftp://host/a@b/f", 0x1, u"host"},   // "@" in the path
        {PathProcessorW::getFTPToken, u"ftp://user:pw@host:21/dir/f.txt", 0x20, u"f.txt"},
        {PathProcessorW::getFTPToken, u"ftp://user:pw@host:21/dir/f.txt", 0x10, u"user:pw@host:21/dir"},
        {PathProcessorW::getFTPToken, u"ftp://host", 0x10, u""},
        {PathProcessorW::getFTPToken, u"ftp://host/f", 0x0, u""},
        {PathProcessorW::getGopherToken, u"gopher://g.host:70/1", 0x1, u"g.host"},
        {PathProcessorW::getMMSToken, u"MMS://m.host/x", 0x1, u"m.host"},
        {PathProcessorW::getRTSPToken, u"rtsp:r.host", 0x1, u"r.host"},
        {PathProcessorW::getTelnetToken, u"telnet://t.host:23", 0x1, u"t.host"},
        {PathProcessorW::getTelnetToken, u"telnet://t.host:23", 0x20, u""},
    };
    for (const Case& c : cases) {
        StrStore out(u"stale");
        c.fn(out, c.url, c.flags);
        EXPECT_EQ(u8(out), u8(c.expected)) << u8(c.url) << " flags " << c.flags;
    }
    StrStore out(u"stale");
    PathProcessorW::getFTPToken(out, nullptr, 0x1);
    EXPECT_EQ(out.length, 0u);
}

// Runs each test in a new empty folder, because the functions under test resolve against the
// current folder. That folder belongs to the whole process, so these tests must not run beside
// others in threads.
class WorkFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = fs::current_path();
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array.
        char pattern[] = "/tmp/qm-paths-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fs::current_path(pattern);
        // Read back from the system instead of copied from the pattern: if /tmp is a symbolic
        // link, the functions see the resolved name too.
        dir = fs::current_path();
    }
    void TearDown() override
    {
        // Leave the folder before deleting it; otherwise the process would stand in a removed
        // folder and later calls to current_path would throw.
        fs::current_path(saved);
        fs::remove_all(dir);
    }
    std::u16string wide(const fs::path& p) { return KyWide::fromUtf8(p.string()); }

    fs::path saved, dir;
};

TEST_F(WorkFolder, AbsoluteFilePath)
{
    // Holds a string rather than a pointer, since some expected texts are built at run time from
    // the work folder.
    struct Case { const char16_t* text; std::u16string expected; };
    const std::u16string here = wide(dir);
    // The folder "a" is never created, so "a/../b.html" must be solved from the text alone. A
    // trailing slash survives and doubled slashes collapse. Web addresses keep even their dot
    // segments, and "C:rel.html" stays because it depends on a drive's own current folder.
    const Case cases[] = {
        {u"a/../b.html", here + u"/b.html"},
        {u"./sub/", here + u"/sub/"},
        {u"/tmp/./x//y", u"/tmp/x/y"},
        {u"http://h/a/../b", u"http://h/a/../b"},
        {u"HTTPS://h/./b", u"HTTPS://h/./b"},
        {u"C:\\a\\..\\b.html", u"C:\\b.html"},
        {u"C:/a/./b.html", u"C:\\a\\b.html"},
        {u"C:rel.html", u"C:rel.html"},
        {u"\\\\server\\share\\x", u"\\\\server\\share\\x"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        StrStore s(c.text);
        PathProcessorW::getAbsoluteFilePath(s);
        EXPECT_EQ(u8(s), KyWide::toUtf8(c.expected)) << u8(c.text);
    }
    // A result that does not fit the 4,096-character buffer leaves the text alone.
    std::u16string longName(5000, u'n');
    StrStore s(longName);
    PathProcessorW::getAbsoluteFilePath(s);
    EXPECT_EQ(s.length, 5000u);
}

TEST_F(WorkFolder, AbsoluteSearchFilePath)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the search.
    std::ofstream(dir / "found.txt") << "x";
    StrStore s(u"found.txt");
    PathProcessorW::getAbsoluteSearchFilePath(s);
    EXPECT_EQ(u8(s), (dir / "found.txt").string());

    StrStore missing(u"qm-no-such-file.txt");
    PathProcessorW::getAbsoluteSearchFilePath(missing);
    // A name that is not found stays as it was, without a folder put in front.
    EXPECT_EQ(u8(missing), "qm-no-such-file.txt");
}

}  // namespace
