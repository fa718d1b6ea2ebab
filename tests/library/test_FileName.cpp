/*
 * Checks the string operations on paths and URLs: finding or adding an extension, and cutting off
 * a last part, a file name, an anchor or a query. Most tests run a table of inputs and expected
 * results through one call, converting strings with u8 for the comparison. The chop functions edit
 * the string in place, so both the return value and the remaining text are checked. One test needs
 * the disk, because the default extension can depend on whether a file exists; it works in a
 * temporary folder that it creates and removes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LibraryTestText.h"
#include "KyFileName.h"
#include "KyWide.h"
#include "StrStore.h"

namespace fs = std::filesystem;

namespace {

using librarytest::u8;

TEST(FileName, Extension)
{
    // The flags combine. As the rows show, 0x1 stops the search at a backslash, 0x2 at "/", 0x4
    // treats the name as a URL and drops what follows "?" or "#", and 0x8 looks past a language
    // suffix. So 0x9 on "index.html.en" gives html, but on "notes.en" it gives en, since no other
    // extension stands before the suffix.
    struct Case { const char16_t* name; unsigned flags; const char16_t* expected; };
    const Case cases[] = {
        {u"a.b\\c", 0x0, u"b\\c"},
        {u"a.b\\c", 0x1, u""},
        {u"archive.tar.gz", 0x0, u"gz"},
        {u" a.htm \t", 0x0, u"htm"},
        {u"a.b/c", 0x2, u""},
        {u"a.b/c", 0x1, u"b/c"},
        {u"/home/u.d/readme", 0x1, u""},            // a POSIX path stops at "/"
        {u"/home/u/readme.txt", 0x1, u"txt"},
        {u"noext", 0x0, u""},
        {u"trailing.", 0x0, u""},
        {u"", 0x0, u""},
        // Language suffixes.
        {u"index.html.en", 0x9, u"html"},
        {u"index.html.en", 0x8, u"html"},
        {u"notes.en", 0x9, u"en"},
        {u"index.html.EN", 0x9, u"html"},
        {u"index.html.pt-br", 0xA, u"html"},
        {u"index.html.en", 0x1, u"en"},
        {u"index.html.xx", 0x9, u"xx"},
        // URLs.
        {u"ftp://h/p/file.php?x=a.b", 0x4, u"php"},
        {u"ftp://h/p/file.php#x.y", 0x4, u"php"},
        {u"DATA:text/plain;x.y", 0x4, u""},
        {u"http://h/a.b/", 0x6, u""},
        {u"http://h/a.b/page", 0x6, u""},
    };
    for (const Case& c : cases) {
        // The result starts with old content, so the rows that expect an empty extension also
        // prove that the target is cleared.
        StrStore ext(u"stale");
        StrStore name(c.name);
        KyStuff::getFilenameExtension2(ext, name, c.flags);
        EXPECT_EQ(u8(ext), u8(c.expected)) << u8(c.name) << " flags " << c.flags;
    }
}

TEST(FileName, AppendDefaultExtension)
{
    // A name that ends in a dot gets just the letters, not a second dot, and a dot in a folder
    // name does not count as an extension. An empty or null name stays empty and does not turn
    // into ".htm".
    struct Case { const char16_t* name; const char16_t* ext; const char16_t* expected; };
    const Case cases[] = {
        {u"report", u"htm", u"report.htm"},
        {u"report.", u"htm", u"report.htm"},
        {u"report.txt", u"htm", u"report.txt"},
        {u"c:\\x.y\\report", u"htm", u"c:\\x.y\\report.htm"},
        {u"/home/x.y/report", u"htm", u"/home/x.y/report.htm"},
        {u"report", nullptr, u"report"},
        {u"report", u"", u"report"},
        {u"", u"htm", u""},
        {nullptr, u"htm", u""},
    };
    for (const Case& c : cases) {
        StrStore r = StrStore::appendDefaultFileExtension(c.name, c.ext, 0);
        EXPECT_EQ(u8(r), u8(c.expected)) << u8(c.name ? c.name : u"(null)");
    }
}

TEST(FileName, AppendDefaultExtensionKeepsExistingFile)
{
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array, and dir
    // may be built from it only after the call.
    char pattern[] = "/tmp/qm-filename-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    std::ofstream(dir / "plain") << "x";
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "plain", dir / "link");

    // Runs one name through the call with a UTF-16 path and returns UTF-8, which can be compared
    // with the strings of the filesystem library.
    auto run = [&](const char* name, unsigned flags) {
        const std::u16string path = KyWide::fromUtf8((dir / name).string());
        return u8(StrStore::appendDefaultFileExtension(path.c_str(), u"htm", flags));
    };
    // Flag 1 asks the disk first: a name without an extension that is an existing file is kept.
    // With flag 0 the same name gets the extension although the file is there.
    EXPECT_EQ(run("plain", 1), (dir / "plain").string());
    EXPECT_EQ(run("link", 1), (dir / "link").string());          // links are followed
    EXPECT_EQ(run("plain", 0), (dir / "plain.htm").string());
    EXPECT_EQ(run("missing", 1), (dir / "missing.htm").string());
    EXPECT_EQ(run("folder", 1), (dir / "folder.htm").string());   // a folder is no file
    fs::remove_all(dir);
}

TEST(FileName, ChopLastFileOrDir)
{
    // The steps are successive calls on the same string, so a row shows how a path shrinks until
    // nothing more may be cut. The result is 1 for a cut, 0 when none is left and -1 when no
    // separator flag is given.
    struct Step { int result; const char16_t* after; };
    struct Case { const char16_t* text; unsigned flags; Step steps[3]; };
    const Case cases[] = {
        {u"ftp://host/dir/file", 2, {{1, u"ftp://host/dir"}, {1, u"ftp://host"}, {0, u"ftp://host"}}},
        {u"c:\\dir\\", 1, {{1, u"c:"}, {0, u"c:"}, {0, u"c:"}}},
        {u"c:\\", 1, {{0, u"c:"}, {0, u"c:"}, {0, u"c:"}}},
        {u"\\\\server\\share\\a", 1, {{1, u"\\\\server\\share"}, {1, u"\\\\server"}, {0, u"\\\\server"}}},
        {u"a//b//c", 2, {{1, u"a//b/"}, {0, u"a//b"}, {0, u"a//b"}}},
        {u"  x/y \n", 2, {{1, u"x"}, {0, u"x"}, {0, u"x"}}},
        {u"/a/b", 2, {{1, u"/a"}, {1, u""}, {0, u""}}},
        {u"/", 2, {{0, u""}, {0, u""}, {0, u""}}},
        {u"/home/u/a.html", 1, {{1, u"/home/u"}, {1, u"/home"}, {1, u""}}},
        {u"a/b", 3, {{1, u"a"}, {0, u"a"}, {0, u"a"}}},   // "/" wins over "\"
        {u"a\\b", 0, {{-1, u"a\\b"}, {-1, u"a\\b"}, {-1, u"a\\b"}}},
        {u"", 1, {{0, u""}, {0, u""}, {0, u""}}},
    };
    for (const Case& c : cases) {
        StrStore s(c.text);
        for (const Step& step : c.steps) {
            EXPECT_EQ(s.chopLastFileOrDir(c.flags), step.result) << u8(c.text);
            EXPECT_EQ(u8(s), u8(step.after)) << u8(c.text);
        }
    }
}

TEST(FileName, AnchorAndQuery)
{
    StrStore s(u"page.htm#a#b"), anchor(u"old");
    // The cut is made at the last "#", and the result is the number of characters removed: "#b"
    // gives 2. The removed part, with its "#", replaces the old content of anchor.
    EXPECT_EQ(s.chopAnchor(&anchor), 2);
    EXPECT_EQ(u8(s), "page.htm#a");
    EXPECT_EQ(u8(anchor), "#b");
    EXPECT_EQ(s.chopAnchor(nullptr), 2);
    EXPECT_EQ(u8(s), "page.htm");
    EXPECT_EQ(s.chopAnchor(&anchor), 0);
    EXPECT_EQ(anchor.length, 0u);   // emptied even when nothing is cut
    EXPECT_EQ(u8(s), "page.htm");

    struct Case { const char16_t* text; int removed; const char16_t* after; };
    // The cut is made at the last "?", so "a?b?c" loses 2 characters. A "/" after the "?" prevents
    // it: "/x?a/b" stays whole.
    const Case cases[] = {
        {u"/cgi/x?a=1", 4, u"/cgi/x"},
        {u"/x?a/b", 0, u"/x?a/b"},
        {u"a?b?c", 2, u"a?b"},
        {u"?", 1, u""},
        {u"plain", 0, u"plain"},
        {u"", 0, u""},
    };
    for (const Case& c : cases) {
        StrStore t(c.text);
        EXPECT_EQ(t.chopGetMethodStuff(), c.removed) << u8(c.text);
        EXPECT_EQ(u8(t), u8(c.after)) << u8(c.text);
        // Guards the stored length, which must move together with the terminator when the text is
        // shortened in place.
        EXPECT_EQ(t.length, KyWide::len(t.c_str()));
    }
}

TEST(FileName, ChopFileNameEx)
{
    struct Case { const char16_t* text; unsigned flags; bool result; const char16_t* after; };
    // Flag 1 removes the separator along with the file name. A "/" counts only in a path that
    // begins with one, so "a/b.txt" is left alone and reports false.
    const Case cases[] = {
        {u"c:\\a\\b.txt", 0, true, u"c:\\a\\"},
        {u"c:\\a\\b.txt", 1, true, u"c:\\a"},
        {u"\\b.txt", 1, true, u""},
        {u"b.txt", 0, false, u"b.txt"},
        {u"a/b.txt", 0, false, u"a/b.txt"},
        {u"/home/u/a.txt", 0, true, u"/home/u/"},
        {u"/home/u/a.txt", 1, true, u"/home/u"},
        {u"", 0, false, u""},
    };
    for (const Case& c : cases) {
        StrStore s(c.text);
        EXPECT_EQ(s.chopFileNameEx(c.flags), c.result) << u8(c.text);
        EXPECT_EQ(u8(s), u8(c.after)) << u8(c.text);
        EXPECT_EQ(s.length, KyWide::len(s.c_str()));

        // The static form writes a terminator into a plain buffer and knows nothing of the
        // std::u16string around it, whose size stays the same. The comparison therefore goes
        // through c_str().
        std::u16string raw(c.text);
        EXPECT_EQ(StrStore::chopFileNameEx(raw.data(), c.flags), c.result) << u8(c.text);
        EXPECT_EQ(u8(raw.c_str()), u8(c.after)) << u8(c.text);
    }
    EXPECT_FALSE(StrStore::chopFileNameEx(nullptr, 0));
}

TEST(FileName, EndsWithExtension)
{
    struct Case { const char16_t* text; bool expected; };
    // Case does not matter, the dot is required ("jpg" alone fails), and the extension must be the
    // last one, so "a.jpg.bak" fails.
    const Case cases[] = {
        {u"photo.JPEG", true}, {u"a.jpg", true}, {u"x.Gif", true}, {u"doc.pdf", true},
        {u"i.png", true}, {u"setup.exe", true}, {u"p.htm", true}, {u"p.HTML", true},
        {u"jpg", false}, {u"a.jpg.bak", false}, {u"a.txt", false}, {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrStore(c.text).endsWithExtension(), c.expected) << u8(c.text);
}

}  // namespace
