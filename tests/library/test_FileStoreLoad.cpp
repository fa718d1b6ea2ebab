// The text file store: loading with code-page detection, line splitting, saving and the helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileStoreTestLines.h"
#include "LibraryTestText.h"
#include "FileStore.h"
#include "KyCodePage.h"
#include "KyErrorNumbers.h"
#include "KyFile.h"
#include "KyMemoryStream.h"
#include "KyPath.h"
#include "KyWide.h"
#include "../platform/PrivateDevice.h"

namespace fs = std::filesystem;

namespace {

// The prefix ends in a slash, so a case needs to give just the bare file name.
const std::string Fixtures = std::string(QM_TEST_DATA) + "/fixtures/codepage-detection/";

std::u16string u16(const std::string& s)
{
    return KyWide::fromUtf8(s);
}

using librarytest::utf8;

// A null line turns into the text "<missing>", so a wrong index shows up as a readable mismatch
// instead of a crash. The copy goes by the stored length and not by the first zero character.
std::u16string lineOf(const FileStore& store, size_t i)
{
    const StrStore* line = store.lines.at(i);
    return line ? std::u16string(line->c_str(), line->length) : u"<missing>";
}

// Gives an empty string when there is no record or the record has no text, so it can be streamed
// into an assertion message whether or not the load or save failed.
std::string errorText(const FileStore& store)
{
    if (!store.errorRecord || !store.errorRecord->text) return {};
    return utf8(std::u16string(store.errorRecord->text->c_str()));
}

// 0 stands for "no error record", so a check against a KyErr number also fails when no error was
// recorded at all.
int errorNumber(const FileStore& store)
{
    return store.errorRecord ? store.errorRecord->getErrorNumber() : 0;
}

// A file that cannot be opened reads as an empty string. Tests that care whether the file is there
// check that separately, with fs::exists or by counting the folder's entries.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode and truncation make the file hold exactly these bytes, so the expected results can
// count line ends and zero bytes one by one.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Decodes bytes (two zero bytes appended, as the loaders expect).
int loadBytes(FileStore& store, std::string bytes, codepage_t cp, unsigned int flags)
{
    // The size is taken before the zeros are appended but already counts them: the four bytes
    // "a\0b\0" are passed as 6. The string is a by-value copy, so the caller's bytes stay as they
    // were.
    const unsigned long long size = bytes.size() + 2;
    bytes.push_back(0);
    bytes.push_back(0);
    // Tests call this twice on one store. The reset drops the code page, mark setting and lines of
    // the previous load, which would otherwise colour the next result.
    store.reset(0);
    const int result = store.loadWholeFile(bytes.data(), size, cp, flags);
    // Decoding and splitting are two steps: loadWholeFile fills the text and parseWholeFile makes
    // the lines. After a failed decode there is nothing to split, so the second step is left out.
    if (result == FileStore::LoadSucceeded) store.parseWholeFile();
    return result;
}

// Gives each test a folder of its own and deletes it with all its content at the end of the scope.
// An object that mounts something inside it must be declared later, so that it is destroyed, and
// unmounted, first.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/qm-filestore-XXXXXX";
        char* made = ::mkdtemp(pattern);
        if (made) path = made;
    }
    ~TempDir()
    {
        // The overloads that take an error_code report a failure through it instead of throwing,
        // which a destructor must not do.
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
    std::string file(const char* name) const { return path + "/" + name; }
    // Counts the direct children, not the content of subfolders. Saving tests compare it with 1 to
    // show that no temporary file was left beside the target.
    size_t entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
    }
    std::string path;
};

// A tmpfs of its own, for the file-system failures that only a real file system shows. Needs the
// right to mount: tests skip without it.
class SmallTmpfs {
public:
    // The mount point is created first, as mount needs an existing folder. A refused mount does
    // not throw: it leaves mounted false, and the tests look at that and skip.
    explicit SmallTmpfs(const std::string& where, const char* options)
    {
        fs::create_directories(where);
        mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
        path = where;
    }
    // MS_REMOUNT changes the options of the existing mount and keeps its content, so files written
    // before the call can still be read after it.
    bool remountReadOnly()
    {
        return ::mount("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Unmounts just what was mounted here. This has to happen before the enclosing TempDir is
    // removed, because a mount point in use cannot be deleted.
    ~SmallTmpfs()
    {
        if (mounted) ::umount(path.c_str());
    }
    bool mounted = false;
    std::string path;
};

// Builds a store from text in memory, with the code page and mark that a later save will go by.
// loadString splits the text into lines and leaves both settings alone, so they are set by hand.
FileStore storeOf(const std::u16string& text, codepage_t cp, bool mark)
{
    FileStore store;
    store.loadString(StrStore(text));
    store.codePage = cp;
    store.hasBOM = mark;
    return store;
}

}  // namespace

// ---------------------------------------------------------------- detection

TEST(FileStoreLoad, DetectionPrecedenceOverFixtures)
{
    // For a case whose result is an error number, the code page, mark, line and index are
    // placeholders: the failure branch below compares the error number and the empty line list.
    struct Case {
        const char* file;
        codepage_t requested;
        unsigned int flags;
        int result;             // 1, or the error number of a failure
        codepage_t codePage;
        bool mark;
        const char16_t* line;   // the line checked
        size_t lineIndex;
    } cases[] = {
        // A mark beats the requested code page.
        {"utf8-mark.html", 1252, 0, 1, 65001, true, u"<p>caf\u00e9</p>", 0},
        {"utf16le-mark.txt", -1, 0, 1, 1200, true, u"caf\u00e9", 0},
        {"utf16be-mark.txt", 28591, 0, 1, 1201, true, u"caf\u00e9", 0},
        // Unmarked UTF-16 LE found by the statistics test, unless its flag says no.
        {"utf16le-nomark.txt", -1, 0, 1, 1200, false, u"Hello caf\u00e9", 0},
        {"utf16le-nomark.txt", 1252, 0, 1, 1200, false, u"World", 1},
        {"utf16le-nomark-cjk.txt", -1, 0, 1, 1200, false, u"<p>\u4e2d\u6587\u6587\u672c \u4e00\u4e8c\u4e09</p>", 0},
        {"utf16le-nomark.txt", -1, FileStore::LoadNoUtf16Test | FileStore::LoadNoEncodingCheck, 1, 0, true, u"H", 0},
        {"utf16le-nomark.txt", -1, FileStore::LoadNoUtf16Test, KyErr::FileNotAnsiText, 0, true, nullptr, 0},
        // A requested UTF-8 is final: checked and refused, or taken as it is.
        {"utf16le-nomark.txt", 65001, 0, KyErr::FileInvalidUtf8, 0, true, nullptr, 0},
        {"utf16le-nomark.txt", 65001, FileStore::LoadNoEncodingCheck, 1, 65001, true, u"H", 0},
        // Declarations only with their flag.
        {"xml-declaration-latin1.xml", -1, FileStore::LoadFindDeclaration, 1, 28591, true, u"<a>caf\u00e9</a>", 1},
        {"xml-declaration-latin1.xml", -1, 0, 1, 0, true, u"<a>caf\u00e9</a>", 1},
        {"xml-declaration-single-quotes.xml", -1, FileStore::LoadFindDeclaration, 1, 0, true, u"<a>caf\u00e9</a>", 1},
        {"meta-charset-after-doctype.html", -1, FileStore::LoadFindDeclaration, 1, 65001, true,
         u"<body>caf\u00e9</body></html>", 2},
        {"meta-charset-after-doctype.html", 28591, FileStore::LoadFindDeclaration, 1, 28591, true,
         u"<body>caf\u00c3\u00a9</body></html>", 2},
        {"meta-charset-unquoted.html", -1, FileStore::LoadFindDeclaration, 1, 65001, true,
         u"<body>caf\u00e9</body></html>", 2},
        {"meta-charset-doctype-without-space.html", -1, FileStore::LoadFindDeclaration, 1, 0, true,
         u"<body>caf\u00c3\u00a9</body></html>", 2},
        {"meta-charset-html-start.html", -1, FileStore::LoadFindDeclaration, 1, 28591, true,
         u"<body>caf\u00e9</body></html>", 1},
        {"css-charset.css", -1, FileStore::LoadFindDeclaration, 1, 65001, true,
         u"body::after { content: \"caf\u00e9\"; }", 1},
        {"css-charset-capitals.css", -1, FileStore::LoadFindDeclaration, 1, 0, true,
         u"body::after { content: \"caf\u00c3\u00a9\"; }", 1},
        // Invalid UTF-8: refused as UTF-8, read as ANSI when only detected.
        {"utf8-invalid.txt", 65001, 0, KyErr::FileInvalidUtf8, 0, true, nullptr, 0},
        {"utf8-invalid.txt", -1, FileStore::LoadCodePage0AsUtf8, KyErr::FileInvalidUtf8, 0, true, nullptr, 0},
        {"utf8-invalid.txt", 65001, 0x2000, 1, 65001, true, u"bad \ufffd( byte", 1},
        {"utf8-invalid.txt", -1, 0, 1, 0, true, u"bad \u00c3( byte", 1},
        // ANSI text, and bytes that are not text.
        {"ansi-1252.txt", -1, 0, 1, 0, true, u"caf\u00e9 \u20ac \u0081", 0},
        {"ansi-with-zero.txt", -1, 0, KyErr::FileNotAnsiText, 0, true, nullptr, 0},
        {"ansi-with-zero.txt", -1, FileStore::LoadRefuseZeroByte, KyErr::FileIsBinary, 0, true, nullptr, 0},
        {"ansi-with-zero.txt", -1, FileStore::LoadNoEncodingCheck, 1, 0, true, u"ab", 0},
        {"binary-even.bin", -1, 0, KyErr::FileNotAnsiText, 0, true, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " requested " + std::to_string(c.requested) + " flags " +
                     std::to_string(c.flags));
        // Each case gets a new store, so neither lines nor an error record from the case before
        // can satisfy its checks.
        FileStore store;
        store.hasBOM = false;   // a load starts from the reset state
        const int result = store.loadFileEx(u16(Fixtures + c.file).c_str(), u"rb", c.requested, c.flags);
        if (c.result == 1) {
            // This one is an ASSERT because the checks after it read the state of a successful
            // load.
            ASSERT_EQ(result, 1) << errorText(store);
            EXPECT_EQ(store.codePage, c.codePage);
            EXPECT_EQ(store.hasBOM, c.mark);
            EXPECT_EQ(utf8(lineOf(store, c.lineIndex)), utf8(c.line));
            EXPECT_FALSE(store.hasError());
        } else {
            // The return value says only that the load failed. The reason is in the error record,
            // which is why the table's number is compared with that and not with the result.
            EXPECT_EQ(result, FileStore::LoadFailed);
            EXPECT_EQ(errorNumber(store), c.result) << errorText(store);
            EXPECT_EQ(store.lines.size(), 0u);
        }
        ASSERT_NE(store.fileName, nullptr);   // kept also when the load failed
    }
}

// The same fixture is read as code page 0 in the table above, where the mode is 0. Here the mode
// alone changes, and the meta charset is then accepted.
TEST(FileStoreLoad, DeclarationModeTreatsTextAsHtml)
{
    FileStore store;
    store.declarationMode = 1;
    ASSERT_EQ(store.loadFileEx(u16(Fixtures + "meta-charset-doctype-without-space.html").c_str(), u"rb", -1,
                               FileStore::LoadFindDeclaration),
              1);
    EXPECT_EQ(store.codePage, 65001);
    EXPECT_EQ(store.declarationMode, 1);   // kept across the load
}

TEST(FileStoreLoad, DeclarationSearchTable)
{
    // Several rows come in pairs that differ in one thing. "<!DOCTYPEhtml>" followed by a meta
    // charset gives nothing in mode 0, because the start is not recognised as HTML, and 65001 in
    // mode 1, which does not ask for such a start. An XML declaration ends the search even when it
    // names no encoding, so a meta charset behind it is not used.
    struct Case {
        const char* text;
        int mode;
        codepage_t expected;   // -1: none
    } cases[] = {
        {"  <?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0, 28591},
        {"<?xml version='1.0' encoding='ISO-8859-1'?>", 0, -1},
        {"<?xml version=\"1.0\" encoding=\"utf-8\">", 0, -1},           // ">" without "?"
        {"<?xml version=\"1.0\"\n encoding=\"utf-8\"?>", 0, -1},        // a line end first
        {"<?xml version=\"1.0\" encoding=\"klingon\"?>", 0, -1},
        {"<?xml version=\"1.0\"?><meta charset=utf-8>", 1, -1},        // no other declaration tried
        {"<!DOCTYPE html><meta charset=\"utf-8\">", 0, 65001},
        {"<!doctype html><META CHARSET=UTF-8>", 0, 65001},
        {"<!DOCTYPEhtml><meta charset=utf-8>", 0, -1},
        {"<!DOCTYPEhtml><meta charset=utf-8>", 1, 65001},
        {"<html><meta charset= 'windows-1251'>", 0, 1251},
        {"<?php echo 1; ?><meta charset=big5>", 0, 950},
        {"<meta charset=utf-8>", 1, 65001},                            // at the very start: a page without head
        {"<meta charset=koi8-r>", 0, -1},                              // not HTML by its start, mode 0
        {"<html><meta charset=gbk>", 0, 936},                          // a name beyond the charset table
        {"@charset \"koi8-r\";", 1, 20866},                           // a style sheet read as HTML
        {"<?xml version=\"1.0\" encoding=\"euc-kr\"?>", 0, 949},
        {"<html><meta charset=#utf-8>", 0, -1},
        {"<html><meta name=x>", 0, -1},
        {"<html><meta name=x><p>charset=utf-8", 0, 65001},            // anywhere after "<meta"
        {"@charset \"utf-8\";", 0, 65001},
        {"@CHARSET \"utf-8\";", 0, -1},
        {"@charset \"utf-8\r\";", 0, -1},
        {"<p>plain</p>", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The start values are chosen to expose the writes: cp must still be -1 when nothing is
        // found, and 99 must be replaced by BomNone in every row, since none of the texts has a
        // mark.
        codepage_t cp = -1;
        unsigned int bom = 99;
        const std::string text(c.text);
        const bool found = FileStore::loadWholeFile_SetCodePage(text.c_str(), text.size(), cp, c.mode, &bom, 0);
        EXPECT_EQ(found, c.expected != -1);
        EXPECT_EQ(cp, c.expected);
        EXPECT_EQ(bom, FileStore::BomNone);
        // The guesser over the same bytes must agree with the search, with -1 as its way of saying
        // "none".
        EXPECT_EQ(FileStore::guessCodePageFromStream(text.c_str(), text.size(), c.mode), c.expected);
    }

    // With no data the mark flags are still cleared, from 99 to 0, while cp keeps the caller's 7.
    // A caller can therefore put its default into cp before the call.
    codepage_t cp = 7;
    unsigned int bom = 99;
    EXPECT_FALSE(FileStore::loadWholeFile_SetCodePage(nullptr, 0, cp, 0, &bom, 0));
    EXPECT_EQ(bom, 0u);
    EXPECT_EQ(cp, 7);
    // The literal holds FE FF 00 61, a big-endian mark and the letter "a". The size is passed as a
    // number because the text contains a zero byte.
    EXPECT_TRUE(FileStore::loadWholeFile_SetCodePage("\xFE\xFF\0a", 4, cp, 0, &bom, 0));
    EXPECT_EQ(cp, 1201);
    EXPECT_EQ(bom, FileStore::BomUtf16BE);
    // UTF-32 marks win over the UTF-16 mark they start with; no mark flag stands for them.
    EXPECT_TRUE(FileStore::loadWholeFile_SetCodePage("\xFF\xFE\0\0<\0\0\0", 8, cp, 0, &bom, 0));
    // The data is FF FE 00 00 and then 3C 00 00 00. Testing the two-byte mark first would take it
    // for UTF-16 LE starting with a zero unit, so the four-byte marks have to be compared before
    // the two-byte ones.
    EXPECT_EQ(cp, 12000);
    EXPECT_EQ(bom, 0u);
    // The big-endian counterpart: the mark 00 00 FE FF, then "<" as 00 00 00 3C.
    EXPECT_TRUE(FileStore::loadWholeFile_SetCodePage("\0\0\xFE\xFF\0\0\0<", 8, cp, 0, &bom, 0));
    EXPECT_EQ(cp, 12001);
    // A size below 2 skips the marks.
    EXPECT_FALSE(FileStore::loadWholeFile_SetCodePage("\xEF\xBB\xBF", 0, cp, 0, &bom, 0));
    // Flag bit 0: the data is unmarked UTF-16; only the byte order is found.
    const std::string le("a\0 \0b\0", 6), be("\0a\0 \0b", 6);
    // Both buffers spell "a b" in three units. In le the zero is the second byte of each unit, in
    // be the first, and that difference is what decides between 1200 and 1201.
    EXPECT_TRUE(FileStore::loadWholeFile_SetCodePage(le.data(), le.size(), cp, 0, &bom, 1));
    EXPECT_EQ(cp, 1200);
    EXPECT_TRUE(FileStore::loadWholeFile_SetCodePage(be.data(), be.size(), cp, 0, &bom, 1));
    EXPECT_EQ(cp, 1201);
}

TEST(FileStoreLoad, StatisticsTestRule)
{
    // Byte strings with zeros in them are built with an explicit length, as a plain literal would
    // be cut at its first zero.
    struct Case {
        std::string bytes;
        unsigned int expected;
    } cases[] = {
        {std::string("a\0b\0", 4), FileStore::TextUnicodeAscii16},
        {std::string("a\0 \0b\0\r\0\n\0", 10), FileStore::TextUnicodeAscii16 | FileStore::TextUnicodeNullBytes},
        {std::string("\xFF\xFEh\0i\0", 6), FileStore::TextUnicodeSignature},
        // Non-Latin text: the zero bytes are the high bytes of the markup and the spaces.
        {std::string("<\0p\0>\0\x2d\x4e\x87\x65 \0\x00\x4e\n\0", 16), FileStore::TextUnicodeNullBytes},
        // 8-bit text never passes: no zero bytes, or zero bytes in the low halves.
        {"plain ANSI text\r\n", 0},
        {std::string("ab\0c", 4), 0},
        {std::string("a\0bc", 4), 0},
        // Controls, a zero unit or an unpaired surrogate are not text.
        {std::string("a\0\x01\0 \0", 6), 0},
        {std::string("a\0\0\0 \0", 6), 0},
        {std::string("a\0 \0\x00\xD8z\0", 8), 0},
        {std::string("a\0 \0\x3D\xD8\x00\xDE", 8), FileStore::TextUnicodeNullBytes},   // a whole pair
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // The whole mask is compared, so a flag too many fails a case just as a flag too few does.
        EXPECT_EQ(FileStore::testTextUnicode(c.bytes.data(), c.bytes.size()), c.expected);
    }
    // Only a fixed window is read: a long unmarked UTF-16 file is decided by its start.
    std::string longText;
    // This makes 10000 times 4 bytes, 40000 in all, before the two odd bytes at the end. The check
    // asks for a nonzero mask, not for particular flags.
    for (int i = 0; i < 10000; ++i) longText += std::string("x\0 \0", 4);
    longText += std::string("\x01\x01", 2);
    EXPECT_NE(FileStore::testTextUnicode(longText.data(), longText.size()), 0u);
}

TEST(FileStoreLoad, MarklessUtf16IsKnownInEitherByteOrder)
{
    // The rows mirror each other in the two byte orders, then list data that must give -1. The ELF
    // literal is split after \x7F because a hex escape swallows the hex digits that follow it, and
    // "E" is one.
    struct Case {
        const char* name;
        std::string bytes;
        codepage_t expected;
    } cases[] = {
        {"LE ASCII", std::string("<\0p\0>\0h\0i\0\r\0\n\0", 14), 1200},
        {"BE ASCII", std::string("\0<\0p\0>\0h\0i\0\r\0\n", 14), 1201},
        {"LE one word", std::string("h\0i\0", 4), 1200},
        {"BE one word", std::string("\0h\0i", 4), 1201},
        {"LE with a mark", std::string("\xFF\xFEh\0 \0", 6), 1200},
        {"BE with a mark", std::string("\xFE\xFF\0h\0 ", 6), 1201},
        {"LE Latin and CJK", std::string("C\0a\0f\0\xE9\0 \0\x2d\x4e\n\0", 14), 1200},
        {"BE Latin and CJK", std::string("\0C\0a\0f\0\xE9\0 \x4e\x2d\0\n", 14), 1201},
        {"ANSI text", "plain ANSI text\r\n", -1},
        {"UTF-8 text", "Caf\xC3\xA9 \xE2\x80\x94\n", -1},
        {"odd size", std::string("h\0i\0!", 5), -1},
        {"PNG header", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29), -1},
        {"zero units", std::string("a\0\0\0b\0\0\0", 8), -1},
        {"ELF header",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                     16),
         -1},
        {"empty", std::string(), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileStore::guessMarklessUtf16(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
}

// The one detection the editor's open and every tool run share: mark, declaration, UTF-16 without
// a mark, UTF-8, else the ANSI code page.
TEST(FileStoreLoad, DocumentCodePageDecidesInOrder)
{
    // The rows follow the order of decision. In the last two, C3 A9 is a whole UTF-8 sequence, so
    // the text counts as 65001, while a lone E9 would need continuation bytes and is followed by
    // "<", so the text falls through to the ANSI page.
    const struct {
        const char* name;
        std::string bytes;
        codepage_t expected;
    } cases[] = {
        {"UTF-8 mark over a declaration", "\xEF\xBB\xBF<meta charset=\"iso-8859-2\"><p>x", 65001},
        {"meta charset", "<meta charset=\"iso-8859-2\"><p>\xa3", 28592},
        {"http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">", 932},
        {"XML declaration", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xc0</a>", 1251},
        {"style sheet", "@charset \"koi8-r\";\np { }", 20866},
        {"UTF-16 LE without a mark", std::string("<\0p\0>\0x\0\n\0", 10), 1200},
        {"UTF-16 BE without a mark", std::string("\0<\0p\0>\0x\0\n", 10), 1201},
        {"undeclared UTF-8", "<p>caf\xc3\xa9</p>\n", 65001},
        {"undeclared, not UTF-8", "<p>caf\xe9</p>\n", KyCodePage::CP_ACP},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileStore::documentCodePage(c.bytes.data(), c.bytes.size(), nullptr), c.expected) << c.name;
}

TEST(FileStoreLoad, AnOddSizeSkipsTheStatisticsTest)
{
    // The two loads differ by one byte. Five bytes cannot be whole 16-bit units, so the text stays
    // on code page 0, and flag 0x2000 is given because its zero bytes would otherwise be refused
    // as not being text. Four bytes are two units, are found to be UTF-16 LE, and give the line
    // "ab".
    FileStore store;
    ASSERT_EQ(loadBytes(store, std::string("a\0b\0c", 5), -1, 0x2000), 1);
    EXPECT_EQ(store.codePage, 0);
    ASSERT_EQ(loadBytes(store, std::string("a\0b\0", 4), -1, 0), 1);
    EXPECT_EQ(store.codePage, 1200);
    EXPECT_EQ(linesOf(store), std::vector<std::u16string>{u"ab"});
}

// ---------------------------------------------------------------- line splitting

TEST(FileStoreLoad, LineSplittingAndLineEndKind)
{
    // The eol values are 3 for CR LF, 2 for LF, 1 for CR and 0 for none, and the first line end in
    // the text decides: "a\r\nb\n\nc" gives 3 and "a\n\rb" gives 2. A line end at the very end
    // starts no further line, so "abc\n" is one line and "\n" is one empty line.
    struct Case {
        std::string bytes;
        unsigned int flags;
        std::vector<std::u16string> lines;
        StrStore::EOLType eol;
    } cases[] = {
        {"a\r\nb\n\nc", 0, {u"a", u"b", u"", u"c"}, 3},
        {"a\rb", 0, {u"a", u"b"}, 1},
        {"a\n\rb", 0, {u"a", u"", u"b"}, 2},
        {"abc\n", 0, {u"abc"}, 2},
        {"abc", 0, {u"abc"}, 0},
        {"", 0, {}, 0},
        {"\n", 0, {u""}, 2},
        {"a\r\r\nb", 0, {u"a", u"", u"b"}, 1},
        {"a\r\r\nb", FileStore::LoadCrCrLfAsCr, {u"a", u"b"}, 1},
        {"a\r\r\r\nb\r\r\n", FileStore::LoadCrCrLfAsCr, {u"a", u"", u"b"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes) + " flags " + std::to_string(c.flags));
        FileStore store;
        // UTF-8 is requested outright, so detection plays no part and only the splitting is
        // tested. In "a\r\r\r\nb\r\r\n" with LoadCrCrLfAsCr, the first CR ends "a" by itself, the
        // next three characters together end an empty line, and the last three end "b".
        ASSERT_EQ(loadBytes(store, c.bytes, 65001, c.flags), 1);
        EXPECT_EQ(linesOf(store), c.lines);
        EXPECT_EQ(store.eolType, c.eol);
    }
}

TEST(FileStoreLoad, EmptyFileLoadsAsNoLines)
{
    TempDir dir;
    writeBytes(dir.file("empty.txt"), "");
    FileStore store;
    // An empty file is a success, not an error: the result is 1 with no lines, and the loaded
    // length is 0.
    ASSERT_EQ(store.loadFileEx(u16(dir.file("empty.txt")).c_str(), u"rb", -1, 0), 1);
    EXPECT_EQ(store.lines.size(), 0u);
    EXPECT_EQ(store.lineState[FileStore::StateLoadedLength], 0);
}

TEST(FileStoreLoad, ZeroCharacterCutsOnlyItsLine)
{
    // The zero hides "cd", yet the splitter still goes on to the line feed and reads "ef" whole. A
    // zero character therefore costs the rest of its own line and nothing more.
    FileStore store;
    ASSERT_EQ(loadBytes(store, std::string("ab\0cd\nef\n", 9), 65001, 0), 1);
    EXPECT_EQ(linesOf(store), (std::vector<std::u16string>{u"ab", u"ef"}));
}

TEST(FileStoreLoad, LoadedLengthAndLoadString)
{
    FileStore store;
    // After the mark come three units, "a", zero and "b". The loaded length counts all three,
    // while the line list shows "a" because the zero cuts the line.
    ASSERT_EQ(loadBytes(store, "\xFF\xFE" + std::string("a\0\0\0b\0", 6), -1, 0), 1);
    EXPECT_EQ(store.lineState[FileStore::StateLoadedLength], 3);   // units after the mark, zeros included
    EXPECT_EQ(linesOf(store), std::vector<std::u16string>{u"a"});

    // Both settings are changed from what the load left, so the checks below can tell that
    // loadString kept them while it replaced the lines and the line end kind.
    store.codePage = 1252;
    store.hasBOM = false;
    store.loadString(StrStore(u"x\r\ny"));
    EXPECT_EQ(linesOf(store), (std::vector<std::u16string>{u"x", u"y"}));
    EXPECT_EQ(store.eolType, 3);
    EXPECT_EQ(store.codePage, 1252);   // loadString keeps the settings
    EXPECT_FALSE(store.hasBOM);
}

TEST(FileStoreLoad, SniffLimitReadsOnlyTheStart)
{
    TempDir dir;
    std::string big(5000, 'x');
    // The zero byte lies beyond the first 2048 bytes. With LoadRefuseZeroByte a full read would be
    // refused, so success shows that the rest of the file was not looked at.
    big[3000] = '\0';
    writeBytes(dir.file("big.txt"), big);
    FileStore store;
    ASSERT_EQ(store.loadFileEx(u16(dir.file("big.txt")).c_str(), u"rb", -1,
                               FileStore::LoadFirst2048Bytes | FileStore::LoadRefuseZeroByte),
              1);
    EXPECT_EQ(lineOf(store, 0).size(), 2048u);
}

// ---------------------------------------------------------------- opening

TEST(FileStoreLoad, QuotedPathsAndOpenFailures)
{
    TempDir dir;
    writeBytes(dir.file("q.txt"), "quoted\n");
    FileStore store;
    // Both pairs of quotes are taken off before the open, and the name kept in the store is the
    // bare path.
    EXPECT_EQ(store.loadFileEx(u16("\"\"" + dir.file("q.txt") + "\"\"").c_str(), u"rb", -1, 0), 1);
    EXPECT_EQ(lineOf(store, 0), u"quoted");
    EXPECT_EQ(utf8(std::u16string(store.fileName->c_str())), dir.file("q.txt"));

    // A leading quote alone stays part of the name.
    EXPECT_EQ(store.loadFileEx(u16("\"" + dir.file("q.txt")).c_str(), u"rb", -1, 0), FileStore::LoadFailed);
    // The unpaired quote is part of the name, so the path no longer starts with a slash and names
    // nothing that exists: error 2. The message puts its own quotes around the name, hence two in
    // a row at the front.
    EXPECT_EQ(errorNumber(store), KyErr::FileOpenFailed);
    EXPECT_EQ(errorText(store), "can't open \"\"" + dir.file("q.txt") +
                                    "\" in 1 try(ies); error 2: No such file or directory");
    // A failed open leaves the store as it was.
    EXPECT_EQ(lineOf(store, 0), u"quoted");

    EXPECT_EQ(store.loadFileEx(nullptr, u"rb", -1, 0), FileStore::LoadFailed);
    // The stream form takes the pointer by reference so that it can clear it, and so needs a
    // variable here. The variable's type also picks this form over the one that takes a path.
    std::FILE* none = nullptr;
    EXPECT_EQ(store.loadFileEx(none, true, -1, 0), FileStore::LoadFailed);
    EXPECT_EQ(errorNumber(store), KyErr::FileNoStream);

    // A folder fails at the open.
    EXPECT_EQ(store.loadFileEx(u16(dir.path).c_str(), u"rb", -1, 0), FileStore::LoadFailed);
    EXPECT_NE(errorText(store).find("Is a directory"), std::string::npos) << errorText(store);
}

TEST(FileStoreLoad, AFileNamedWithBytesThatAreNotUtf8Loads)
{
    // The byte E9 followed by a dot is not valid UTF-8, so the name cannot go through the u16
    // helper. KyPath::fromBytes gives a form from which the open finds the same file again, and
    // the store keeps that form unchanged as its file name.
    TempDir dir;
    const std::string name = dir.file("caf\xE9.html");   // a name made on a Latin-1 system
    writeBytes(name, "<p>x</p>\n");
    const std::u16string path = KyPath::fromBytes(name);
    FileStore store;
    ASSERT_EQ(store.loadFileEx(path.c_str(), u"rb", -1, 0), 1) << errorText(store);
    EXPECT_EQ(lineOf(store, 0), u"<p>x</p>");
    EXPECT_EQ(std::u16string(store.fileName->c_str()), path);

    // The memory stream opens files by itself, so the same name is tried there too. "<p>x</p>" and
    // the line feed make the 9 bytes expected.
    KyMemoryStream stream;
    stream.LoadFromFile(path.c_str());
    EXPECT_EQ(stream.Size(), 9u);
}

TEST(FileStoreLoad, OpenRetriesWithFlag8)
{
    FileStore store;
    // Without the flag the message for a failed open says 1 try; with it the open is tried 5 times
    // before the failure is reported. The error given is that of a file that does not exist.
    EXPECT_EQ(store.loadFileEx(u"/nonexistent/qm/file.txt", u"rb", -1, FileStore::LoadRetryOpen),
              FileStore::LoadFailed);
    EXPECT_NE(errorText(store).find(" in 5 try(ies); error 2: "), std::string::npos) << errorText(store);
}

TEST(FileStoreLoad, OpenFileFormClosesWhenAsked)
{
    TempDir dir;
    writeBytes(dir.file("f.txt"), "one\ntwo");
    std::FILE* file = KyFile::open(u16(dir.file("f.txt")).c_str(), u"rb");
    ASSERT_NE(file, nullptr);
    FileStore store;
    // With true as the second argument the store closes the stream and sets the caller's pointer
    // to null, so the test must not close it again. A stream carries no path, which is why
    // fileName stays null.
    EXPECT_EQ(store.loadFileEx(file, true, -1, 0), 1);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(linesOf(store), (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_EQ(store.fileName, nullptr);
}

// ---------------------------------------------------------------- guessers and sizes

TEST(FileStoreLoad, GuessersLookAtTheStartOnly)
{
    TempDir dir;
    const std::string decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    writeBytes(dir.file("near.xml"), decl + std::string(2000, 'x'));
    // Leading spaces are allowed before a declaration, as the declaration table shows, so it is
    // the distance of 1030 bytes that keeps this one from being found. In near.xml the long text
    // comes after the declaration and does no harm.
    writeBytes(dir.file("far.xml"), std::string(1030, ' ') + decl);
    writeBytes(dir.file("marked.txt"), "\xEF\xBB\xBFx");
    unsigned int bom = 99;
    EXPECT_EQ(FileStore::guessCodePageFromFile(u16(dir.file("near.xml")).c_str(), 0, &bom, 0), 28591);
    EXPECT_EQ(bom, FileStore::BomNone);
    EXPECT_EQ(FileStore::guessCodePageFromFile(u16(dir.file("far.xml")).c_str(), 0, &bom, 0), -1);
    EXPECT_EQ(FileStore::guessCodePageFromFile(u16(dir.file("marked.txt")).c_str(), 0, &bom, 0), 65001);
    EXPECT_EQ(bom, FileStore::BomUtf8);
    // A file that cannot be opened gives -1, and the mark flags left by the call before are
    // cleared to 0. The next call also shows that the pointer for the flags may be null.
    EXPECT_EQ(FileStore::guessCodePageFromFile(u"/nonexistent/x", 0, &bom, 0), -1);
    EXPECT_EQ(bom, 0u);
    EXPECT_EQ(FileStore::guessCodePageFromFile(u"", 0, nullptr, 0), -1);

    KyMemoryStream stream;
    stream.Write(decl.data(), decl.size());
    EXPECT_EQ(FileStore::guessCodePageFromStream(&stream, 0, &bom, 0), 28591);   // whatever the position
    KyMemoryStream empty;
    EXPECT_EQ(FileStore::guessCodePageFromStream(&empty, 0, &bom, 0), -1);
    // The cast gives the null a type, so that the form taking a stream is the one called.
    EXPECT_EQ(FileStore::guessCodePageFromStream(static_cast<const KyMemoryStream*>(nullptr), 0, &bom, 0), -1);
}

TEST(FileStoreLoad, CodePageHelpers)
{
    for (int cp : {1200, 1201, 12000, 12001, 65000, 65001}) EXPECT_TRUE(FileStore::isUnicodeCodePage(cp)) << cp;
    for (int cp : {0, 1252, 28591, -1}) EXPECT_FALSE(FileStore::isUnicodeCodePage(cp)) << cp;
    // The flags are 1 for UTF-8, 2 for UTF-16 BE and 4 for UTF-16 LE. A page without a mark must
    // write 0 over the 77 put in before the call, not leave the variable alone.
    const struct {
        codepage_t cp;
        unsigned int flags;
    } marks[] = {{65001, 1}, {1201, 2}, {1200, 4}, {0, 0}, {1252, 0}};
    for (const auto& m : marks) {
        unsigned int flags = 77;
        FileStore::setBOMOutFlagsForCodePage(m.cp, flags);
        EXPECT_EQ(flags, m.flags) << m.cp;
    }
}

TEST(FileStoreLoad, FileSizes)
{
    TempDir dir;
    writeBytes(dir.file("empty"), "");
    unsigned long long size = 99;
    // A file that does not exist counts as empty here, so a true result does not prove that there
    // is a file. getFileSize does tell the two apart by its return value, and it sets the size to
    // 0 on failure.
    EXPECT_TRUE(FileStore::isFileEmpty(u"/nonexistent/qm"));
    EXPECT_FALSE(FileStore::getFileSize(u"/nonexistent/qm", &size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(FileStore::getFileSize(nullptr, &size));
    EXPECT_TRUE(FileStore::isFileEmpty(u16(dir.file("empty")).c_str()));
    // Exactly 4 GiB (a sparse file): the full 64-bit size.
    {
        // The file is created empty and then extended with truncate, which writes no data. 4 GiB
        // is 4294967296, a number whose low 32 bits are all zero, so a size cut to 32 bits would
        // come out as 0 and make the file look empty.
        std::FILE* f = std::fopen(dir.file("big").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        if (::truncate(dir.file("big").c_str(), 4LL << 30) != 0) GTEST_SKIP() << "no sparse files here";
    }
    EXPECT_TRUE(FileStore::getFileSize(u16(dir.file("big")).c_str(), &size));
    EXPECT_EQ(size, 4ULL << 30);
    EXPECT_FALSE(FileStore::isFileEmpty(u16(dir.file("big")).c_str()));
}

// ---------------------------------------------------------------- life cycle

TEST(FileStoreLoad, InitialStateResetCopyAndMove)
{
    FileStore store;
    EXPECT_EQ(store.lineState.count, 3u);
    EXPECT_EQ(store.lineState[0], -1);
    EXPECT_EQ(store.lineState[1], -1);
    EXPECT_EQ(store.lineState[2], 0);
    EXPECT_EQ(store.cursor, SpecificLocation());
    EXPECT_TRUE(store.hasBOM);
    EXPECT_EQ(store.codePage, 0);

    // The mark sets code page 65001 and the first CR LF sets line end kind 3. Both differ from the
    // start values, so the copy below has something to prove. The literal is split because "a"
    // would otherwise be read as part of the hex escape.
    ASSERT_EQ(loadBytes(store, "\xEF\xBB\xBF" "a\r\nb\r\n", -1, 0), 1);
    // The string is handed over to the store and not deleted here.
    store.fileName = new StrStore(u"/x/name.html");
    store.declarationMode = 1;
    store.setCurrentLocation(2, 1);

    FileStore copy(store);
    // Equality holds although the copy's declaration mode and cursor differ, as the checks below
    // show, so the comparison does not cover those two.
    EXPECT_TRUE(copy == store);
    EXPECT_EQ(copy.codePage, 65001);
    EXPECT_EQ(copy.eolType, 3);
    EXPECT_EQ(std::u16string(copy.fileName->c_str()), u"/x/name.html");
    EXPECT_EQ(copy.declarationMode, 0);                        // not copied
    EXPECT_EQ(copy.cursor, SpecificLocation(-1, 1, -1));       // the values of reset
    // The whole text keeps its original line ends and has lost its mark.
    EXPECT_EQ(std::u16string(copy.wholeText.c_str()), u"a\r\nb\r\n");

    FileStore moved;
    // The target takes the lines, code page and file name. The source is read again below on
    // purpose: it must be left empty with a null file name, and still accept new lines.
    moved = std::move(copy);
    EXPECT_TRUE(moved == store);
    EXPECT_EQ(moved.codePage, 65001);
    EXPECT_EQ(copy.lines.size(), 0u);
    EXPECT_EQ(copy.fileName, nullptr);
    copy.addLine_Raw(StrStore(u"still usable"));              // the moved-from store keeps working
    EXPECT_EQ(lineOf(copy, 0), u"still usable");

    store.reset(0);
    EXPECT_EQ(store.lines.size(), 0u);
    EXPECT_EQ(store.codePage, 0);
    EXPECT_EQ(store.fileName, nullptr);
    EXPECT_EQ(store.cursor, SpecificLocation(-1, 1, -1));
    EXPECT_EQ(store.declarationMode, 0);

    // Flag bit 0 keeps the error record.
    store.loadFileEx(u"/nonexistent/qm", u"rb", -1, 0);
    // The failed load just above is there to create an error record. reset(1) keeps it while
    // clearing the rest, and reset(0) then removes it.
    store.reset(1);
    EXPECT_EQ(errorNumber(store), KyErr::FileOpenFailed);
    store.reset(0);
    EXPECT_EQ(store.errorRecord, nullptr);
}

// ---------------------------------------------------------------- saving

TEST(FileStoreLoad, RoundTripIsByteIdenticalForEachEncodingAndLineEnd)
{
    TempDir dir;
    // Each encoding is paired with each of the three line ends. Characters outside the encoding's
    // reach are avoided, as they would be replaced in the save and the text could not come back
    // the same.
    const struct {
        codepage_t cp;
        bool mark;
        const char16_t* text;
    } encodings[] = {
        {65001, true, u"caf\u00e9 \u4e2d \U0001F600"},
        {65001, false, u"caf\u00e9 \u4e2d"},
        {1200, true, u"caf\u00e9 \u4e2d \U0001F600"},
        {1200, false, u"caf\u00e9 \u4e2d text"},
        {1201, true, u"caf\u00e9 \u4e2d"},
        {0, true, u"caf\u00e9 \u20ac"},
        {28591, true, u"caf\u00e9"},
    };
    const char16_t* ends[] = {u"\r\n", u"\n", u"\r"};
    for (const auto& e : encodings) {
        for (const char16_t* eol : ends) {
            SCOPED_TRACE("code page " + std::to_string(e.cp) + " mark " + std::to_string(e.mark) + " eol " +
                         std::to_string(KyWide::len(eol)) + std::to_string(eol[0]));
            // Gives three lines, the middle one empty, so two line ends in a row are part of every
            // round trip. The last line has no end in memory, but a save writes one after it.
            const std::u16string text = std::u16string(e.text) + eol + u"" + eol + u"last line";
            FileStore first = storeOf(text, e.cp, e.mark);
            const std::string a = dir.file("a.txt"), b = dir.file("b.txt");
            ASSERT_EQ(first.writeFile(StrStore(u16(a)), eol, 0), 0) << errorText(first);

            // Unmarked pages other than UTF-16 LE are not found by detection: load them as saved.
            const codepage_t asked = (e.mark && e.cp != 0 && e.cp != 28591) || e.cp == 1200 ? -1 : e.cp;
            FileStore second;
            ASSERT_EQ(second.loadFileEx(u16(a).c_str(), u"rb", asked, 0), 1) << errorText(second);
            EXPECT_TRUE(second == first);
            EXPECT_EQ(second.codePage, e.cp);
            // The only case here that loads with the mark setting off is UTF-16 LE found without a
            // mark. Requested pages keep the default true, even for a UTF-8 file that has no mark.
            EXPECT_EQ(second.hasBOM, e.mark || e.cp == 0 || e.cp == 28591 || e.cp == 65001);
            // An unmarked UTF-8 file came back with the mark setting on, so a plain save would add
            // a mark and the bytes would differ. Flag 0x100 leaves it out.
            ASSERT_EQ(second.writeFile(StrStore(u16(b)), eol, e.mark ? 0 : 0x100), 0);
            EXPECT_EQ(readBytes(a), readBytes(b));
            FileStore third;
            ASSERT_EQ(third.loadFileEx(u16(b).c_str(), u"rb", asked, 0), 1);
            EXPECT_TRUE(third == first);
        }
    }
}

TEST(FileStoreLoad, SaveFlagsChooseCodePageMarkAndLineEnds)
{
    TempDir dir;
    const std::string path = dir.file("out.txt");
    const std::u16string text = u"a\u00e9\nb";
    // A null line end means CR LF, and every line gets one, the last included. Flags 0x1, 0x2, 0x8
    // and 0x10 choose UTF-16 LE, ANSI, UTF-8 and UTF-16 BE for any store page; 0x20, 0x40 and
    // 0x200 act on page 0, and 0x20 wins over 0x40. In UTF-16 the text is 7 units with CR LF, so
    // 14 bytes, or 16 with the mark.
    struct Case {
        codepage_t cp;
        bool mark;
        unsigned int flags;
        const char16_t* eol;
        std::string bytes;
    } cases[] = {
        {65001, true, 0, nullptr, "\xEF\xBB\xBF" "a\xC3\xA9\r\nb\r\n"},
        {65001, true, 0x100, nullptr, "a\xC3\xA9\r\nb\r\n"},
        {65001, true, 0, u"\n", "\xEF\xBB\xBF" "a\xC3\xA9\nb\n"},
        {65001, true, 0x2, nullptr, "a\xE9\r\nb\r\n"},
        {65001, false, 0x1, nullptr, std::string("a\0\xE9\0\r\0\n\0b\0\r\0\n\0", 14)},
        {65001, true, 0x1, nullptr, std::string("\xFF\xFE" "a\0\xE9\0\r\0\n\0b\0\r\0\n\0", 16)},
        {0, true, 0x10, u"\n", std::string("\xFE\xFF\0a\0\xE9\0\n\0b\0\n", 12)},
        {1200, true, 0x8, u"\n", "\xEF\xBB\xBF" "a\xC3\xA9\nb\n"},
        {0, true, 0, u"\n", "a\xE9\nb\n"},
        {-1, true, 0, u"\n", "a\xE9\nb\n"},
        {0, true, 0x20, u"\n", "\xEF\xBB\xBF" "a\xC3\xA9\nb\n"},
        {0, true, 0x200, u"\n", "a\xC3\xA9\nb\n"},
        {0, true, 0x40, u"\n", std::string("\xFF\xFE" "a\0\xE9\0\n\0b\0\n\0", 12)},
        {0, true, 0x40 | 0x20, u"\n", "\xEF\xBB\xBF" "a\xC3\xA9\nb\n"},
        {1252, true, 0x20, u"\n", "a\xE9\nb\n"},   // the code page 0 rules leave other pages alone
        {28591, true, 0, u"\n", "a\xE9\nb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code page " + std::to_string(c.cp) + " flags " + std::to_string(c.flags));
        // The expected mark follows the store's setting unless flag 0x100 or 0x200, or an ANSI or
        // Latin-1 target, rules it out. With flag 0x1 the same text is 14 bytes for a store
        // without a mark and 16 for one with it.
        FileStore store = storeOf(text, c.cp, c.mark);
        ASSERT_EQ(store.writeFile(StrStore(u16(path)), c.eol, c.flags), 0) << errorText(store);
        EXPECT_EQ(readBytes(path), c.bytes);
        EXPECT_EQ(store.lines.size(), 2u);
        EXPECT_EQ(dir.entries(), 1u);   // no temporary file stays behind
    }
}

TEST(FileStoreLoad, AppendWritesNoMarkAndFlag80DropsLines)
{
    TempDir dir;
    const std::string path = dir.file("log.txt");
    writeBytes(path, "old\r\n");
    FileStore store = storeOf(u"new", 65001, true);
    // 0x4 appends and 0x80 empties the store after a successful save. The store asks for a mark,
    // but none is written, since it would end up in the middle of the file.
    ASSERT_EQ(store.writeFile(StrStore(u16(path)), nullptr, 0x4 | 0x80), 0);
    EXPECT_EQ(readBytes(path), "old\r\nnew\r\n");
    EXPECT_EQ(store.lines.size(), 0u);

    // The store has to be filled again, as the save before dropped its lines. Its own page is
    // UTF-16 LE, so the plain bytes appended below come from the page given as an argument; the
    // mark asked for there gives way to the append flag.
    store = storeOf(u"more", 1200, true);
    ASSERT_EQ(store.writeFileEx(StrStore(u16(path)), 65001, 1, u"\n", 0x4), 0);
    EXPECT_EQ(readBytes(path), "old\r\nnew\r\nmore\n");

    // writeFileEx takes its code page and mark from the arguments: -1 means the store's.
    ASSERT_EQ(store.writeFileEx(StrStore(u16(path)), -1, -1, u"\n", 0), 0);
    // With -1 for both, the store's page 1200 and its mark are used: 2 bytes of mark and 5 units
    // of 2 bytes make 12.
    EXPECT_EQ(readBytes(path), std::string("\xFF\xFEm\0o\0r\0e\0\n\0", 12));
    ASSERT_EQ(store.writeFileEx(StrStore(u16(path)), 65001, 0, u"\n", 0), 0);
    EXPECT_EQ(readBytes(path), "more\n");
}

TEST(FileStoreLoad, WriteToOpenFile)
{
    TempDir dir;
    const std::string path = dir.file("open.txt");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    FileStore store = storeOf(u"x\ny", 65001, true);
    // In this form the caller keeps the stream: both calls write on from its current position, and
    // the test closes it. The second call shows that the first left the lines in place, and that
    // any string can serve as a line end.
    EXPECT_EQ(store.writeFile(f, u"\n", 0x100), 0);
    EXPECT_EQ(store.writeFileEx(f, 0, 0, u"|", 0), 0);
    std::fclose(f);
    EXPECT_EQ(readBytes(path), "x\ny\nx|y|");
}

TEST(FileStoreLoad, UnconvertibleCharacterBecomesTheDefaultCharacter)
{
    TempDir dir;
    const std::string path = dir.file("ansi.txt");
    // A character the code page lacks must not cost the line or fail the save. The first line
    // checks one such character exactly. The emoji takes two UTF-16 units, so only the text on
    // either side of it is compared and the number of replacements is left open.
    FileStore store = storeOf(u"a\u4e2db\nsecond \U0001F600 line", 0, true);
    ASSERT_EQ(store.writeFile(StrStore(u16(path)), u"\n", 0), 0);
    const std::string bytes = readBytes(path);
    EXPECT_EQ(bytes.substr(0, 4), "a?b\n");          // the line is kept, the character replaced
    EXPECT_EQ(bytes.find("second "), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 6), " line\n");

    // The same store is saved again as Latin-1, where the replacement must come out as "?" too.
    store.codePage = 28591;
    ASSERT_EQ(store.writeFile(StrStore(u16(path)), u"\n", 0), 0);
    EXPECT_EQ(readBytes(path).substr(0, 4), "a?b\n");
}

TEST(FileStoreLoad, Utf8WriterWritesNoZeroByte)
{
    TempDir dir;
    const std::string path = dir.file("u.txt");
    // Several lines are used so that a terminating zero written along with a line would show up
    // between them.
    FileStore store = storeOf(u"one\ntwo\nthree \u00e9", 65001, false);
    ASSERT_EQ(store.writeFile(StrStore(u16(path)), u"\n", 0), 0);
    const std::string bytes = readBytes(path);
    EXPECT_EQ(bytes, "one\ntwo\nthree \xC3\xA9\n");
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
}

// UTF-8 is written as the converter makes it whatever the mix of ASCII and other units, across
// the writer's pieces (64K units) and its 1 MB blocks.
TEST(FileStoreLoad, Utf8WriterWritesWhatTheConverterMakes)
{
    // This character lies beyond the 16-bit range, so it is two units, D83D and DE00, which must
    // be converted together.
    const std::u16string pair = u"\U0001F600";
    // An unpaired high surrogate has to be built unit by unit, because a string literal cannot
    // spell one. It sits between ASCII runs, so the text after it is checked as well.
    const std::u16string lone{u'a', u'b', char16_t(0xD800), u'c', u'd', u'e', u'f'};
    // Two lines aim at the limits. After 65535 letters the pair fills units 65535 and 65536,
    // counted from 0, so a cut at 64K would fall between its halves. The line of 1 << 21 letters
    // is 2097152 bytes, twice the size of a block.
    std::vector<std::u16string> lines = {
        u"",
        u"abc",
        u"abcd",
        u"abcdefg\u00e9",
        u"\u00e9abcdefgh",
        u"x" + pair + u"y",
        lone,
        std::u16string(1, char16_t(0xDC00)),
        u"\u4e2d\u6587 mixed \u00e9" + pair + u"\u00e9 end",
        u"\u007f\u0080\u07ff\u0800 \uffff",
        std::u16string(65535, u'a') + pair + u"tail",  // a pair where a piece would end
        std::u16string(1 << 21, u'b'),                   // a line beyond a block
    };
    // The changing length, from 0 to 96 extra letters, moves the line starts about, so that block
    // limits fall on different parts of a line.
    for (int i = 0; i < 6000; ++i)  // many short lines filling blocks
        lines.push_back(u"<td class=\"x\">caf\u00e9 " + std::u16string(size_t(i % 97), u'z') + pair + u"</td>");
    FileStore store;
    std::string expected;
    for (const std::u16string& line : lines) {
        // The line is added as it is, without splitting, and the expected bytes come from
        // converting the same line in one piece. For the unpaired surrogates, whatever the
        // converter makes is right by definition.
        store.addLine_Raw(StrStore(line));
        std::string bytes;
        ASSERT_TRUE(KyCodePage::encode(KyCodePage::CP_UTF8, 0, line.data(), line.size(), bytes));
        expected += bytes + "\n";
    }
    store.codePage = 65001;
    TempDir dir;
    const std::string path = dir.file("mix.txt");
    // A new store has its mark setting on, so 0x100 is needed to keep the mark out of the
    // comparison.
    ASSERT_EQ(store.writeFile(StrStore(u16(path)), u"\n", 0x100), 0) << errorText(store);
    const std::string written = readBytes(path);
    // The sizes must be equal before going on: std::mismatch below walks the second string as far
    // as the first one reaches and would run past its end if it were shorter.
    ASSERT_EQ(written.size(), expected.size());
    // The strings are compared inside EXPECT_TRUE so that a failure prints the first differing
    // position and not several megabytes of text.
    EXPECT_TRUE(written == expected) << "first difference at byte "
                                     << std::mismatch(written.begin(), written.end(), expected.begin()).first -
                                            written.begin();
}

TEST(FileStoreLoad, UnsupportedCodePageFailsAndKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("keep.txt");
    writeBytes(path, "precious\n");
    FileStore store = storeOf(u"replacement", 12345, false);
    // The page cannot be converted to, and the save must find that out without having touched the
    // target: the old bytes, the single folder entry and the store's line are all checked below.
    EXPECT_EQ(store.writeFile(StrStore(u16(path)), u"\n", 0), -1);
    EXPECT_EQ(errorNumber(store), KyErr::FileConvertFailed);
    EXPECT_NE(errorText(store).find("was left as it was"), std::string::npos) << errorText(store);
    EXPECT_EQ(readBytes(path), "precious\n");
    EXPECT_EQ(dir.entries(), 1u);
    EXPECT_EQ(store.lines.size(), 1u);
}

TEST(FileStoreLoad, FailedWriteReportsAndKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("doc.html");
    writeBytes(path, "old content\n");
    std::u16string text;
    // 20000 lines of 28 bytes make 560000 bytes, so the failure set below strikes while the save
    // is still under way.
    for (int i = 0; i < 20000; ++i) text += u"<p>line of the document</p>\n";

    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "replace");
        FileStore store = storeOf(text, 65001, true);
        KyFile::setWriteFailureAfter(1000, ENOSPC);
        const int result = store.writeFile(StrStore(u16(path)), u"\n", (append ? 0x4 : 0) | 0x80);
        // The failure setting belongs to KyFile and not to the store, so it would outlast this
        // test. It is switched off before any check, and before the next round of the loop.
        KyFile::setWriteFailureAfter(-1, 0);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(errorNumber(store), KyErr::FileWriteFailed);
        EXPECT_NE(errorText(store).find("No space left on device"), std::string::npos) << errorText(store);
        // In the append round the target itself is the file being added to, so whatever got
        // written before the failure has to be taken off again.
        EXPECT_EQ(readBytes(path), "old content\n");
        EXPECT_EQ(dir.entries(), 1u);
        EXPECT_EQ(store.lines.size(), 20000u);   // flag 0x80 deletes nothing that was not saved
    }
}

TEST(FileStoreLoad, FailedAppendToANewFileLeavesNoFile)
{
    TempDir dir;
    const std::string path = dir.file("new.log");
    FileStore store = storeOf(u"entry", 65001, false);
    // With 0 the very first write fails. The append has to create the file before that, so a file
    // with nothing in it would remain unless the failed save removes it.
    KyFile::setWriteFailureAfter(0, EIO);
    EXPECT_EQ(store.writeFile(StrStore(u16(path)), u"\n", 0x4), -1);
    KyFile::setWriteFailureAfter(-1, 0);
    EXPECT_NE(errorText(store).find("Input/output error"), std::string::npos) << errorText(store);
    EXPECT_FALSE(fs::exists(path));
}

TEST(FileStoreLoad, DeviceTargetIsWrittenInPlaceAndItsErrorReported)
{
    TempDir dir;
    const std::string full = dir.file("full");
    // The helper returns an empty string on success and otherwise the reason, which becomes the
    // skip message.
    const std::string why = privatedevice::make(full, privatedevice::Device::Full);
    if (!why.empty())
        GTEST_SKIP() << why;
    FileStore store = storeOf(u"x", 65001, false);
    EXPECT_EQ(store.writeFile(StrStore(u16(full)), u"\n", 0), -1);
    // The two bytes of text are reported as failing at the commit and not at the write, so the
    // result of that last step has to be checked too.
    EXPECT_EQ(errorNumber(store), KyErr::FileCommitFailed);
    EXPECT_NE(errorText(store).find("No space left on device"), std::string::npos) << errorText(store);
    // A save that put a new file in place of the target would turn the device into a regular file.
    // It must still be a character device after the failed save.
    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_EQ(dir.entries(), 1u) << "no temporary file left";
}

TEST(FileStoreLoad, FullFileSystemKeepsTheOldFile)
{
    TempDir dir;
    // Declared after the TempDir, so that it is unmounted before the folder is removed.
    SmallTmpfs tmpfs(dir.path + "/small", "size=64k");
    if (!tmpfs.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string path = tmpfs.path + "/doc.txt";
    writeBytes(path, "old content\n");
    std::u16string text;
    // 10000 lines of 25 bytes are 250000 bytes, against the 65536 that the file system can hold.
    for (int i = 0; i < 10000; ++i) text += u"a line that does not fit\n";
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "replace");
        FileStore store = storeOf(text, 65001, false);
        EXPECT_EQ(store.writeFile(StrStore(u16(path)), u"\n", append ? 0x4 : 0), -1);
        EXPECT_NE(errorText(store).find("No space left on device"), std::string::npos) << errorText(store);
        EXPECT_EQ(readBytes(path), "old content\n");
        // The entries are counted inside the mounted folder, since dir.entries() would see just
        // the mount point.
        EXPECT_EQ(std::distance(fs::directory_iterator(tmpfs.path), fs::directory_iterator()), 1);
    }
}

TEST(FileStoreLoad, ReadOnlyFolderReportsAndKeepsTheOldFile)
{
    TempDir dir;
    std::string folder = dir.path + "/ro";
    fs::create_directories(folder);
    writeBytes(folder + "/doc.txt", "old content\n");
    // Stays null unless the superuser branch below needs a mount. Its place after the TempDir
    // makes it unmount first.
    std::unique_ptr<SmallTmpfs> tmpfs;
    ::chmod(folder.c_str(), 0555);
    // For the superuser access reports the folder as writable in spite of mode 0555, so the test
    // asks what is really allowed and does not rely on the chmod.
    if (::access(folder.c_str(), W_OK) == 0) {
        // Permissions do not hold the superuser back: use a read-only file system instead.
        ::chmod(folder.c_str(), 0755);
        folder = dir.path + "/romount";
        tmpfs = std::make_unique<SmallTmpfs>(folder, "size=64k");
        if (!tmpfs->mounted) GTEST_SKIP() << "cannot make a read-only folder here";
        // The document has to be written before the remount, after which nothing can be created
        // there.
        writeBytes(folder + "/doc.txt", "old content\n");
        ASSERT_TRUE(tmpfs->remountReadOnly());
    }
    const std::string path = folder + "/doc.txt";
    FileStore store = storeOf(u"new", 65001, false);
    EXPECT_EQ(store.writeFile(StrStore(u16(path)), u"\n", 0), -1);
    EXPECT_EQ(errorNumber(store), KyErr::FileOpenWriteFailed);
    // rfind with position 0 tests whether the text starts this way. The error number after it is
    // left open, because a folder without write permission and a read-only file system give
    // different ones.
    EXPECT_EQ(errorText(store).rfind("can't open \"" + path + "\" for writing; error ", 0), 0u) << errorText(store);
    EXPECT_EQ(readBytes(path), "old content\n");

    // writeFileEx reports the same situation with its own error number and a fixed sentence that
    // names the mode and gives no system error.
    EXPECT_EQ(store.writeFileEx(StrStore(u16(path)), 65001, 0, u"\n", 0), -1);
    EXPECT_EQ(errorNumber(store), KyErr::FileOpenModeFailed);
    EXPECT_EQ(errorText(store), "cannot open \"" + path +
                                    "\" for writing with mode \"wb\"; is there a write permission problem?");
    EXPECT_EQ(readBytes(path), "old content\n");
}

TEST(FileStoreLoad, SaveFollowsLinksAndKeepsPermissions)
{
    TempDir dir;
    const std::string real = dir.file("real.txt"), link = dir.file("link.txt");
    writeBytes(real, "old\n");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, link);
    // A save that replaced the path it was given would turn the link into a plain file, and a
    // newly created file would take the default permissions. Both are checked: the link remains,
    // the file behind it has the new text, and its mode is still 0640.
    FileStore store = storeOf(u"new", 65001, false);
    ASSERT_EQ(store.writeFile(StrStore(u16(link)), u"\n", 0), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(real), "new\n");
    struct stat st;
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // st_mode also holds the file type, so it is masked down to the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// ---------------------------------------------------------------- binary line file

TEST(FileStoreLoad, BinaryLinesRoundTripAndErrors)
{
    TempDir dir;
    const std::string path = dir.file("lines.bin");
    FileStore store = storeOf(u"one\n\ncaf\u00e9", 0, true);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ErrorStore2 error;
    unsigned long long bytes = 0;
    EXPECT_TRUE(store.saveToBinaryLines(f, &error, &bytes));
    std::fclose(f);
    // The count is one for each character and one more for each line, 10 in all. It is not the
    // size of the file, which is checked separately below.
    EXPECT_EQ(bytes, 3u + 1 + 0 + 1 + 4 + 1);
    const std::string raw = readBytes(path);
    // The file starts with the number of lines, 3, and then the length of the first line, also 3,
    // each in four bytes with the lowest first.
    EXPECT_EQ(raw.substr(0, 8), std::string("\x03\0\0\0\x03\0\0\0", 8));
    // Each line is a 4-byte length and two bytes for each unit, with no terminator: 4 for the
    // count, 10 for "one", 4 for the empty line and 12 for the last one, 30 in all.
    EXPECT_EQ(raw.size(), 4u + (4 + 6) + 4 + (4 + 8));

    FileStore loaded;
    f = std::fopen(path.c_str(), "rb");
    EXPECT_TRUE(loaded.loadFromBinaryLines(f, &error));
    std::fclose(f);
    EXPECT_TRUE(loaded == store);

    // A cut file keeps the lines read before the fault.
    writeBytes(path, raw.substr(0, raw.size() - 3));
    // With 3 bytes cut off, the last length still promises 4 units, 8 bytes, but just 5 are left.
    // The two lines before it were read whole and stay in the store.
    FileStore partial;
    f = std::fopen(path.c_str(), "rb");
    EXPECT_FALSE(partial.loadFromBinaryLines(f, &error));
    std::fclose(f);
    EXPECT_EQ(error.getErrorNumber(), KyErr::LinesLoadLineFailed);
    EXPECT_EQ(linesOf(partial), (std::vector<std::u16string>{u"one", u""}));

    // A null stream is refused with a number of its own for saving and for loading, and the
    // pointer for the byte count may be null.
    EXPECT_FALSE(store.saveToBinaryLines(nullptr, &error, nullptr));
    EXPECT_EQ(error.getErrorNumber(), KyErr::LinesSaveNoFile);
    EXPECT_FALSE(store.loadFromBinaryLines(nullptr, &error));
    EXPECT_EQ(error.getErrorNumber(), KyErr::LinesLoadNoFile);
    // One byte is less than the 4-byte line count, so the load fails before it gets to any line.
    writeBytes(path, "\x01");
    f = std::fopen(path.c_str(), "rb");
    EXPECT_FALSE(store.loadFromBinaryLines(f, &error));
    std::fclose(f);
    EXPECT_EQ(error.getErrorNumber(), KyErr::LinesLoadCountFailed);
}
