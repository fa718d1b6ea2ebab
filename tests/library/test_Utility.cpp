/*
 * Checks the utility functions against real files, child processes and standard error: hashing,
 * copying, reading and deleting files, starting programs, opening URLs, console output and small
 * text helpers. Launch tests run a helper program that writes the arguments it received to a file,
 * which the test then reads back and compares. Small guard objects set up a temporary folder, the
 * helper's environment, the desktop opener or a redirected standard error, and undo it in their
 * destructors. A recorder collects message boxes so that their text can be compared. Because the
 * environment and descriptor 2 belong to the whole process, these tests can't run side by side in
 * threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "KyFileOps.h"
#include "KyMessageBox.h"
#include "KyProcess.h"
#include "KyUtility.h"
#include "KyWide.h"

namespace fs = std::filesystem;

namespace {

using BoxRecorder = KyMessageBoxRecorder;

// A fresh folder for each test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the unique suffix over the X characters in place, so it is given the
        // string's own writable buffer.
        std::string pattern = (fs::temp_directory_path() / "qm-utility-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        // Owner rights are added first, because a folder that has lost them couldn't be emptied.
        // The error_code overloads keep the destructor from throwing.
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (fs::path(path) / name).string(); }
    // The same path in UTF-16, as the functions under test take it. Calling c_str() on the result
    // is valid only within the one expression.
    std::u16string wide(const std::string& name) const { return KyWide::fromUtf8(file(name)); }

    fs::path path;
};

void writeText(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next call looks at it. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives this marker, which lets absence and content be compared in
    // the same table column.
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string hex32(unsigned int v)
{
    // Padding to eight digits matters for words with a leading zero, such as 04b2008f.
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

}  // namespace

// ---- hashing ----

TEST(Kyhashlittle, PublishedVectors)
{
    const char* phrase = "Four score and seven years ago";
    // With no data and seed 0 the result is the starting constant itself. The third argument is
    // the seed, and changing it from 0 to 1 changes the whole hash of the same phrase.
    EXPECT_EQ(KyStuff::Kyhashlittle("", 0, 0), 0xdeadbeefU);
    EXPECT_EQ(KyStuff::Kyhashlittle("", 0, 0xdeadbeef), 0xbd5b7ddeU);
    EXPECT_EQ(KyStuff::Kyhashlittle(phrase, 30, 0), 0x17770551U);
    EXPECT_EQ(KyStuff::Kyhashlittle(phrase, 30, 1), 0xcd628161U);
}

TEST(Kyhashlittle, SameBytesAtEveryAlignmentHashAlike)
{
    const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
    // The 8-byte alignment makes the offset equal to the misalignment being tested. The largest
    // use is offset 7, 56 bytes of text and one guard byte, 64 in all.
    alignas(8) unsigned char area[128];
    for (size_t length = 0; length <= text.size(); ++length) {
        // The seed only has to be the same on both sides. Length runs from 0 to the full text, so
        // every possible remainder after the last whole block is hashed.
        const unsigned int expected = KyStuff::Kyhashlittle(text.data(), length, 7);
        for (size_t offset = 1; offset < 8; ++offset) {
            std::memcpy(area + offset, text.data(), length);
            // A byte just past the key must not take part.
            area[offset + length] = 0xAA;
            ASSERT_EQ(KyStuff::Kyhashlittle(area + offset, length, 7), expected) << length << " " << offset;
        }
    }
}

TEST(Kyhashlittle, WideTextHashesAsLittleEndianUnits)
{
    const char16_t wide[] = u"Ab\u00e9";
    const unsigned char bytes[] = {'A', 0, 'b', 0, 0xe9, 0};
    // The length is in bytes, 3 units x 2, and leaves out the terminator. The two inputs are byte
    // for byte equal on a little-endian machine.
    EXPECT_EQ(KyStuff::Kyhashlittle(wide, 3 * 2, 0), KyStuff::Kyhashlittle(bytes, sizeof bytes, 0));
}

// ---- MD5 ----

TEST(Kymd5, Rfc1321Suite)
{
    // The 62-byte and 80-byte inputs matter most: only 55 bytes fit into one 64-byte block
    // together with the padding byte and the 8-byte length, so these two need a second block.
    const struct {
        const char* input;
        const char16_t* digest;
    } cases[] = {
        {"", u"d41d8cd98f00b204e9800998ecf8427e"},
        {"a", u"0cc175b9c0f1b6a831c399e269772661"},
        {"abc", u"900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", u"c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", u"d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         u"57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        // Starting with "old" shows that flag 0 replaces the text rather than adding to it.
        StrStore out(u"old");
        KyStuff::Kymd5(out, reinterpret_cast<const unsigned char*>(c.input), std::strlen(c.input), 0);
        EXPECT_EQ(std::u16string(out.c_str()), c.digest) << c.input;
    }
}

TEST(Kymd5, AppendFlagAndNullData)
{
    const unsigned char abc[] = {'a', 'b', 'c'};
    StrStore out(u"md5=");
    KyStuff::Kymd5(out, abc, 3, 1);
    EXPECT_EQ(std::u16string(out.c_str()), u"md5=900150983cd24fb0d6963f7d28e17f72");

    // With null data nothing is hashed, but the flag still counts: 1 leaves the text alone and 0
    // empties it. The length of 3 is ignored.
    KyStuff::Kymd5(out, nullptr, 3, 1);
    EXPECT_EQ(std::u16string(out.c_str()), u"md5=900150983cd24fb0d6963f7d28e17f72");
    KyStuff::Kymd5(out, nullptr, 3, 0);
    EXPECT_EQ(out.length, 0u);
}

TEST(Kymd5, WorkGivesTheStateWords)
{
    unsigned int a, b, c, d;
    KyStuff::Kymd5_Work(reinterpret_cast<const unsigned char*>(""), 0, a, b, c, d);
    // d41d8cd9 8f00b204 e9800998 ecf8427e read as little-endian words.
    EXPECT_EQ(hex32(a), "d98c1dd4");
    EXPECT_EQ(hex32(b), "04b2008f");
    EXPECT_EQ(hex32(c), "980980e9");
    EXPECT_EQ(hex32(d), "7e42f8ec");
}

// ---- file copies ----

TEST(KyCopyFileW, ResultCodesWithAndWithoutBackup)
{
    // Flag 1 makes a backup, flag 2 with it spares an existing one, flag 4 spares an existing
    // target. The results are 0 for copied, 1 for stopped by a backup, 2 for stopped by the
    // target, -1 for failed and -2 for copied without the backup asked for, so a negative result
    // doesn't always mean that no copy was made. The last row shows the order: the backup is
    // written before the missing source is noticed.
    const struct Case {
        unsigned int flags;
        // Which files exist before the call; their contents are "new", "old" and "bak", so the
        // text found afterwards tells where it came from.
        bool source, target, backup;
        int result;
        const char* targetAfter;   // "<missing>" when absent
        const char* backupAfter;
    } cases[] = {
        {0, true, false, false, 0, "new", "<missing>"},
        {0, true, true, false, 0, "new", "<missing>"},
        {4, true, true, false, 2, "old", "<missing>"},
        {4, true, false, false, 0, "new", "<missing>"},
        {1, true, false, false, -2, "new", "<missing>"},   // nothing to back up yet
        {1, true, true, false, 0, "new", "old"},
        {1, true, true, true, 0, "new", "old"},             // an existing backup is overwritten
        {3, true, true, true, 1, "old", "bak"},
        {3, true, true, false, 0, "new", "old"},
        {0, false, true, false, -1, "old", "<missing>"},
        {1, false, true, false, -1, "old", "old"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A new folder per case keeps files of the previous case from counting as an existing
        // target or backup.
        TempFolder folder;
        if (c.source)
            writeText(folder.file("source.txt"), "new");
        if (c.target)
            writeText(folder.file("target.txt"), "old");
        if (c.backup)
            writeText(folder.file("target.txt.bak"), "bak");
        EXPECT_EQ(KyCopyFileW(folder.wide("source.txt").c_str(), folder.wide("target.txt").c_str(), c.flags),
                  c.result)
            << "case " << index;
        EXPECT_EQ(readText(folder.file("target.txt")), c.targetAfter) << "case " << index;
        EXPECT_EQ(readText(folder.file("target.txt.bak")), c.backupAfter) << "case " << index;
        // Nothing but the named files is left in the folder (no temporary copies).
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path))
            ++files;
        // Each comparison adds 1 for a file that should exist: a plain copy to a new target gives
        // 1 + 1 + 0 = 2.
        EXPECT_EQ(files, size_t(c.source) + (std::string(c.targetAfter) != "<missing>")
                             + (std::string(c.backupAfter) != "<missing>"))
            << "case " << index;
        ++index;
    }
}

TEST(KyCopyFileW, KeepsPermissionsAndLastWriteTime)
{
    TempFolder folder;
    writeText(folder.file("a"), std::string(200000, 'x'));
    // 0750 grants execute rights, which a newly created data file doesn't get by itself, so
    // finding it on the copy means it was taken from the source.
    ASSERT_EQ(::chmod(folder.file("a").c_str(), 0750), 0);
    // Thirty hours back can't be mistaken for the time at which the copy was made.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(30);
    fs::last_write_time(folder.file("a"), stamp);
    ASSERT_EQ(KyCopyFileW(folder.wide("a").c_str(), folder.wide("b").c_str(), 0), 0);
    EXPECT_EQ(readText(folder.file("b")), std::string(200000, 'x'));
    EXPECT_EQ(fs::status(folder.file("b")).permissions() & fs::perms::all, fs::perms(0750));
    EXPECT_EQ(fs::last_write_time(folder.file("b")), stamp);
}

TEST(KyCopyFileW, FolderAsSourceOrTargetFails)
{
    TempFolder folder;
    fs::create_directory(folder.file("dir"));
    writeText(folder.file("a"), "a");
    EXPECT_EQ(KyCopyFileW(folder.wide("dir").c_str(), folder.wide("b").c_str(), 0), -1);
    // A folder as target is not taken to mean "copy into it": the call fails and the folder is
    // still there afterwards.
    EXPECT_EQ(KyCopyFileW(folder.wide("a").c_str(), folder.wide("dir").c_str(), 0), -1);
    EXPECT_TRUE(fs::is_directory(folder.file("dir")));
    EXPECT_EQ(KyCopyFileW(nullptr, folder.wide("b").c_str(), 0), -1);
}

TEST(KyCopyFile200909W, SecondFolderAfterFirstUnlessOneOrTwo)
{
    // The function copies a named file into the target folder from a first and then a second
    // source folder. Result 0 from the first copy doesn't stop it, so the second folder wins when
    // both have the file.
    TempFolder folder;
    fs::create_directories(folder.file("target"));
    fs::create_directories(folder.file("first"));
    fs::create_directories(folder.file("second"));
    writeText(folder.file("first/f.txt"), "first");
    writeText(folder.file("second/f.txt"), "second");
    const StrStore target(folder.wide("target").c_str());
    const StrStore first(folder.wide("first").c_str());
    const StrStore second(folder.wide("second").c_str());
    const StrStore none;

    // The first copy succeeds (0) and the second one still follows.
    KyCopyFile200909W(u"f.txt", target, first, second, 0);
    EXPECT_EQ(readText(folder.file("target/f.txt")), "second");

    // Flag 4 with the target present: the first copy gives 2 and ends the operation.
    writeText(folder.file("target/f.txt"), "kept");
    KyCopyFile200909W(u"f.txt", target, first, second, 4);
    EXPECT_EQ(readText(folder.file("target/f.txt")), "kept");

    // Without a first folder only the second is used.
    fs::remove(folder.file("target/f.txt"));
    // The folder named first is passed in the second position here, with an empty StrStore in
    // front of it.
    KyCopyFile200909W(u"f.txt", target, none, first, 0);
    EXPECT_EQ(readText(folder.file("target/f.txt")), "first");
}

// ---- reading and deleting ----

TEST(readFile, WholeFileEmptyFileAndPosition)
{
    TempFolder folder;
    writeText(folder.file("data"), std::string("ab\0cd", 5));
    writeText(folder.file("empty"), "");

    std::FILE* file = std::fopen(folder.file("data").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    long size = 0;
    // The preset 7 shows that the function clears the flag itself after a complete read. The
    // second half of the test passes null, as the argument is optional.
    int shortRead = 7;
    char* data = readFile(file, size, &shortRead);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(shortRead, 0);
    // Six bytes are compared for a file of five, because the buffer carries an extra NUL that size
    // doesn't count. The NUL inside the data must not end the read.
    EXPECT_EQ(std::string(data, 6), std::string("ab\0cd\0", 6));
    EXPECT_EQ(std::ftell(file), 5);
    delete[] data;
    EXPECT_TRUE(KyCloseFile(nullptr, file));

    file = std::fopen(folder.file("empty").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    data = readFile(file, size, nullptr);
    // An empty file still gives a buffer, holding only the NUL, so null can stand for failure
    // alone. The caller releases either buffer with delete[].
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(data[0], 0);
    delete[] data;
    EXPECT_TRUE(KyCloseFile(nullptr, file));
    EXPECT_TRUE(KyCloseFile(nullptr, nullptr));
}

TEST(readFile, UnseekableStreamGivesNull)
{
    // A pipe can't be positioned, so the size of its content can't be found that way. The result
    // is null and the size becomes -1, overwriting the preset 5.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::FILE* file = ::fdopen(fds[0], "rb");
    ASSERT_NE(file, nullptr);
    long size = 5;
    EXPECT_EQ(readFile(file, size, nullptr), nullptr);
    EXPECT_EQ(size, -1);
    std::fclose(file);
    ::close(fds[1]);
}

TEST(DeleteFileW, DeletesAndGivesUpAfterFiveAttempts)
{
    // The replacement pause is a lambda without captures, so the list it fills has to be static,
    // and it is cleared because it would keep its content if the test ran again.
    static std::vector<unsigned int> pauses;
    pauses.clear();
    // The pause is a global hook and is put back on the last line. The checks in between are
    // EXPECTs, so a failure doesn't leave the test before that happens.
    const auto previous = KyStuff::deleteRetryPause;
    KyStuff::deleteRetryPause = [](unsigned int milliseconds) { pauses.push_back(milliseconds); };
    TempFolder folder;
    writeText(folder.file("gone"), "x");
    KyStuff::DeleteFileW(folder.wide("gone").c_str());
    EXPECT_FALSE(fs::exists(folder.file("gone")));
    EXPECT_TRUE(pauses.empty()) << "deleted at the first attempt";

    // A folder is not a file: five attempts with 250 ms after each, then it returns.
    fs::create_directory(folder.file("dir"));
    KyStuff::DeleteFileW(folder.wide("dir").c_str());
    EXPECT_EQ(pauses, (std::vector<unsigned int>(5, 250)));
    EXPECT_TRUE(fs::exists(folder.file("dir")));

    pauses.clear();
    // Null and empty names return before the first attempt, which shows in the absence of pauses.
    KyStuff::DeleteFileW(nullptr);
    KyStuff::DeleteFileW(u"");
    EXPECT_TRUE(pauses.empty());
    KyStuff::deleteRetryPause = previous;
}

// ---- starting programs ----

namespace {

const std::u16string PrintArgs = KyWide::fromUtf8(QM_PRINT_ARGS);

// Runs with the helper reporting into a file of the folder.
class HelperOutput {
public:
    // The helper inherits this variable when it starts and reports into the file it names, so the
    // object has to exist before the program is launched.
    HelperOutput() : path(folder.file("args")) { ::setenv("QM_PRINT_ARGS_OUT", path.c_str(), 1); }
    ~HelperOutput()
    {
        ::unsetenv("QM_PRINT_ARGS_OUT");
        ::unsetenv("QM_PRINT_ARGS_SLEEP_MS");
        ::unsetenv("QM_PRINT_ARGS_EXIT");
    }
    // The arguments after argv[0]; waits up to five seconds for a program that was not waited for.
    std::vector<std::string> args(bool poll = false) const
    {
        for (int i = 0; poll && i < 500 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> out;
        const std::string text = readText(path);
        // A list with the marker differs from an empty list, which means that the program ran and
        // received no arguments.
        if (text == "<missing>")
            return {"<missing>"};
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == 0) {
                // Each argument ends with a NUL, so "prog\0a\0\0" gives "prog", "a" and an empty
                // argument. Splitting at spaces or dropping empty pieces would hide what the tests
                // look for.
                out.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        if (!out.empty())
            out.erase(out.begin());
        return out;
    }
    bool exists() const { return fs::exists(path); }

    // Must be declared before path: members are initialised in this order, and path is built from
    // the folder. It also means that the report is deleted with the object.
    TempFolder folder;
    std::string path;
};

using Args = std::vector<std::string>;

}  // namespace

TEST(openProgram, ArgumentsReachTheProgramAsGiven)
{
    // The opening quote alone makes openProgram read the program text as a command line. The
    // unquoted case further down needs flag 0x20 for the same effect.
    const std::u16string quotedHelper = u"\"" + PrintArgs + u"\"";
    const struct Case {
        std::u16string program;
        const char16_t* parameters;
        unsigned int flags;
        Args expected;
    } cases[] = {
        // One argument, exactly as given: quotes, spaces, backslashes and all.
        {PrintArgs, u"say \"hi there\"  \\\" 'x'", 0x08, {"say \"hi there\"  \\\" 'x'"}},
        {PrintArgs, u"caf\u00e9 \u20ac", 0x08, {"caf\xc3\xa9 \xe2\x82\xac"}},
        // Empty parameters still give an empty argument, except with flag 0x40.
        {PrintArgs, u"", 0x08, {""}},
        {PrintArgs, u"", 0x48, {}},
        {PrintArgs, u"a b", 0x48, {"a b"}},
        // Flag 0x02 reads the parameters as a command line.
        {PrintArgs, u"a  \"b c\" d\\\"e \"\"", 0x0A, {"a", "b c", "d\"e", ""}},
        // A quoted program text (or flag 0x20) carries its own arguments.
        {quotedHelper + u" -x \"y z\"", u"p", 0x08, {"-x", "y z", "p"}},
        {PrintArgs + u" -x", u"p q", 0x28, {"-x", "p q"}},
    };
    for (const Case& c : cases) {
        // All rows include flag 0x08, so the report is finished when the call returns and is read
        // without polling. A new object per case prevents reading the report of the previous one.
        HelperOutput output;
        BoxRecorder boxes;
        const StrStore program(c.program.c_str());
        const StrStore parameters(c.parameters);
        ASSERT_EQ(KyStuff::openProgram(nullptr, 0, parameters, program, c.flags), 1) << KyWide::toUtf8(c.program);
        EXPECT_EQ(output.args(), c.expected) << KyWide::toUtf8(c.parameters);
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

TEST(openProgram, ShellTextIsNeverInterpreted)
{
    HelperOutput output;
    const std::string marker = output.folder.file("injected");
    // A shell would create the marker file twice over, by touch and by the redirection, and would
    // replace $(id). Flag 0x02 splits at spaces only, so the semicolon stays attached to the "x".
    const std::u16string parameters = KyWide::fromUtf8("x; touch " + marker + " && echo $(id) `id` | cat > " + marker);
    ASSERT_EQ(KyStuff::openProgram(nullptr, 0, StrStore(parameters.c_str()), StrStore(PrintArgs.c_str()), 0x0A), 1);
    EXPECT_FALSE(fs::exists(marker));
    const Args args = output.args();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0], "x;");
    EXPECT_NE(std::find(args.begin(), args.end(), "$(id)"), args.end());
}

TEST(splitCommandLine, WordsByTheRunTimeRules)
{
    // Single quotes, semicolons and dollar signs are ordinary characters, so 'x y' makes two
    // words. Inside double quotes a doubled quote stands for one. Backslashes count only in front
    // of a quote: two of them followed by a quote give one backslash and open a quoted part, and
    // one followed by a quote gives the quote itself.
    const struct {
        const char16_t* text;
        std::vector<std::u16string> words;
    } cases[] = {
        {u"a \"b c\" ;rm", {u"a", u"b c", u";rm"}},
        {u"  $(id)\t`id` 'x y'  ", {u"$(id)", u"`id`", u"'x", u"y'"}},
        {u"\"say \"\"hi\"\"\" a\\\\\"b c\" d\\\"e", {u"say \"hi\"", u"a\\b c", u"d\"e"}},
        {u"\"\"", {u""}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        // The function adds to the list without clearing it, so the entry already there has to
        // survive.
        std::vector<std::u16string> words{u"kept"};
        KyStuff::splitCommandLine(c.text, words);
        std::vector<std::u16string> expected{u"kept"};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(words, expected) << KyWide::toUtf8(c.text);
    }
}

TEST(openProgram, WaitsOnlyWithFlag8)
{
    {
        HelperOutput output;
        ::setenv("QM_PRINT_ARGS_SLEEP_MS", "300", 1);
        ASSERT_EQ(KyStuff::openProgram(nullptr, 0, StrStore(u"w"), StrStore(PrintArgs.c_str()), 0x08), 1);
        EXPECT_TRUE(output.exists());
    }
    {
        // Without the flag the call returns while the program still waits for its gate.
        HelperOutput output;
        // The helper is held by a file that doesn't exist yet and not by a delay, so the check
        // below doesn't depend on how fast the machine is.
        TempFolder gate;
        ::setenv("QM_PRINT_ARGS_WAIT_FOR", gate.file("open").c_str(), 1);
        ASSERT_EQ(KyStuff::openProgram(nullptr, 0, StrStore(u"n"), StrStore(PrintArgs.c_str()), 0), 1);
        ::unsetenv("QM_PRINT_ARGS_WAIT_FOR");
        EXPECT_FALSE(output.exists());
        // Creating the file releases the helper. It has to come before args(true), which would
        // otherwise poll for the full five seconds and report the file as missing.
        writeText(gate.file("open"), "");
        EXPECT_EQ(output.args(true), Args{"n"});
    }
}

TEST(openProgram, FindsABareNameInPath)
{
    HelperOutput output;
    const fs::path file(QM_PRINT_ARGS);
    // Copied into a string because the pointer from getenv may become invalid once PATH is set
    // anew.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (file.parent_path().string() + ":" + oldPath).c_str(), 1);
    // The result is stored and checked after PATH is back to its old value. Only the file name is
    // passed, without its folder, so the search has to find it.
    const int result =
        KyStuff::openProgram(nullptr, 0, StrStore(u"v"), StrStore(KyWide::fromUtf8(file.filename().string()).c_str()), 0x08);
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(output.args(), Args{"v"});
}

TEST(openProgram, FailureShowsTheMessage)
{
    TempFolder folder;
    BoxRecorder boxes;
    const std::u16string missing = folder.wide("no such program");
    EXPECT_EQ(KyStuff::openProgram(nullptr, 0, StrStore(u""), StrStore(missing.c_str()), 0x08), -1);
    // ASSERT is needed here because the next lines index the first box. The recorder adds up boxes
    // across both calls, which is why the count is 2 at the end.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, u"There was an error starting the application \"" + missing + u"\".");
    EXPECT_EQ(boxes.boxes[0].caption, u"Error Starting Application");
    EXPECT_EQ(boxes.boxes[0].flags, MB_ICONERROR | MB_SETFOREGROUND);

    // A file that is not executable does not start either.
    writeText(folder.file("plain"), "#!/bin/sh\n");
    // The first line of the file names a shell, but without execute permission it must not be run
    // through one.
    EXPECT_EQ(KyStuff::openProgram(nullptr, 0, StrStore(u""), StrStore(folder.wide("plain").c_str()), 0x48), -1);
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

// ---- opening documents and URLs ----

namespace {

// Makes the helper program act as the desktop opener, so the target arrives as its argument. The
// setter returns the previous opener, which the destructor puts back.
struct OpenerSwap {
    OpenerSwap() { previous = KyProcess::setDesktopOpener(PrintArgs); }
    ~OpenerSwap() { KyProcess::setDesktopOpener(previous); }
    std::u16string previous;
};

}  // namespace

TEST(OpenURL, HandsTheTrimmedTargetToTheOpener)
{
    OpenerSwap opener;
    HelperOutput output;
    BoxRecorder boxes;
    // A plain path is accepted only if the file exists, so it is created first. The space in its
    // name must reach the opener as it is, not as %20.
    writeText(output.folder.file("page one.html"), "<p>");
    const std::string page = output.folder.file("page one.html");
    const struct Case {
        std::u16string url;
        unsigned int flags;
        std::string expected;
    } cases[] = {
        {u"  https://example.org/a?b=c d \t", 0, "https://example.org/a?b=c d"},
        {u"mailto:someone@example.org", 0, "mailto:someone@example.org"},
        {KyWide::fromUtf8(page), 1, "file://" + page},
        {u"FILE:///x/y.html", 1, "FILE:///x/y.html"},
        {KyWide::fromUtf8(" " + page + " "), 0, page},
    };
    for (const Case& c : cases) {
        // Removing the last report makes sure that each case reads its own. The reading doesn't
        // poll, so OpenURL has to return only after the opener has finished.
        fs::remove(output.path);
        EXPECT_TRUE(OpenURL(nullptr, c.url.c_str(), c.flags)) << KyWide::toUtf8(c.url);
        EXPECT_EQ(output.args(), Args{c.expected});
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(OpenURL, RefusedAndFailedTargetsShowTheUntrimmedUrl)
{
    OpenerSwap opener;
    HelperOutput output;
    BoxRecorder boxes;
    const char16_t* refused[] = {u" javascript:alert(1) ", u"ftp://example.org/", u"x-custom-handler:run",
                                 u"/no/such/file.html"};
    // Only certain schemes and existing files are passed on. For the others the opener isn't
    // started at all, which the missing report shows, and each shows one box.
    for (const char16_t* url : refused) {
        EXPECT_FALSE(OpenURL(nullptr, url, 0));
        EXPECT_FALSE(output.exists());
    }
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Error: Could Not Open Document");
    EXPECT_EQ(boxes.boxes[0].flags, MB_ICONERROR | MB_SETFOREGROUND);
    EXPECT_EQ(boxes.boxes[0].text,
              u"The operating system was unable to open the document \" javascript:alert(1) \". If this document is a "
              u"URL or HTML document, then you may need an installed web browser and/or an active Internet "
              u"connection to view it. Otherwise, you may need to tell Windows to associate a program with the "
              u"file extension of the document.");

    // The opener reports a failure.
    ::setenv("QM_PRINT_ARGS_EXIT", "4", 1);
    // The target itself is acceptable here. The failure comes from the opener's exit code, which
    // OpenURL has to wait for and turn into false and a message.
    EXPECT_FALSE(OpenURL(nullptr, u"https://example.org/", 0));
    EXPECT_EQ(boxes.boxes.size(), 5u);

    // A null or empty URL also gives false but shows no box, so the count stays at 5.
    EXPECT_FALSE(OpenURL(nullptr, nullptr, 0));
    EXPECT_FALSE(OpenURL(nullptr, u"", 0));
    EXPECT_EQ(boxes.boxes.size(), 5u);
}

// ---- console output ----

namespace {

// Captures what is written to standard error while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        // Text written earlier is flushed first, so it goes to the real standard error and not
        // into the capture. The redirection works on descriptor 2 itself, and a duplicate of it is
        // kept for restoring.
        std::fflush(stderr);
        saved = ::dup(2);
        std::string pattern = (fs::temp_directory_path() / "qm-stderr-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        path = pattern;
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture()
    {
        restore();
        ::unlink(path.c_str());
    }
    std::string text()
    {
        // Capturing ends here, before the file is read, so a failed check after this call is
        // reported on the real standard error. Anything written later isn't captured.
        restore();
        return readText(path);
    }

private:
    void restore()
    {
        // Runs from text() and again from the destructor. Setting saved to -1 makes the second run
        // do nothing, so a descriptor number that is in use again by then isn't closed.
        if (saved >= 0) {
            ::dup2(saved, 2);
            ::close(saved);
            saved = -1;
        }
    }
    int saved = -1;
    std::string path;
};

}  // namespace

TEST(write_std, WritesUtf8LinesToTheChosenHandle)
{
    StderrCapture capture;
    KyStuff::write_std(StrStore(u"caf\u00e9 \U0001F600"), STD_ERROR_HANDLE);
    // STD_ERROR_HANDLE is -12, and 0xFFFFFFF4 is 4,294,967,296 - 12. Where unsigned long has 64
    // bits the two are different values, and both must be recognised.
    KyStuff::write_std(StrStore(u"second"), 0xFFFFFFF4UL);     // the 32-bit form of the handle number
    KyStuff::write_std(StrStore(u"not written"), STD_INPUT_HANDLE);
    KyStuff::write_std(StrStore(u"stamped"), STD_ERROR_HANDLE, 1);
    KyStuff::write_std(StrStore(u"plain"), STD_ERROR_HANDLE, 0);
    const std::string text = capture.text();
    // The whole text has to match, so a line written for the input handle would fail the test. The
    // stamp appears only on the line with argument 1; leaving the argument out acts like 0.
    EXPECT_TRUE(std::regex_match(text, std::regex("caf\xc3\xa9 \xf0\x9f\x98\x80\nsecond\n"
                                                   "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}: stamped\n"
                                                   "plain\n")))
        << text;
}

TEST(write_std, AClosedPipeIsAFailedWriteNotTheEnd)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    // With the reading end closed, this write raises SIGPIPE, which by default ends the process.
    // Reaching the next line is therefore part of the test.
    KyStuff::write_std(StrStore(u"into nowhere"), STD_ERROR_HANDLE);
    ::dup2(saved, 2);
    ::close(saved);
    // Blocking the signal during the write would not be enough: left pending, it would strike as
    // soon as it was unblocked, so it must be gone as well.
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

// ---- small helpers ----

TEST(kystrcpy, BoundedCopyBothWidths)
{
    // The size counts the terminator: "abcd" into 4 keeps "abc" and gives false, while "abc" into
    // 4 fits. A copy that was cut short is still terminated.
    const struct {
        const char* source;
        unsigned long long size;
        bool result;
        const char* copied;
    } cases[] = {
        {"abc", 4, true, "abc"},
        {"abcd", 4, false, "abc"},
        {"", 1, true, ""},
        {"a", 1, false, ""},
    };
    for (const auto& c : cases) {
        char narrow[8];
        std::memset(narrow, '#', sizeof narrow);
        EXPECT_EQ(kystrcpy(narrow, c.source, c.size), c.result) << c.source;
        EXPECT_STREQ(narrow, c.copied);
        // The first element after the permitted size keeps its fill character, which shows that
        // nothing was written past the end.
        EXPECT_EQ(narrow[c.size], '#');

        char16_t wide[8];
        std::fill(std::begin(wide), std::end(wide), u'#');
        const std::u16string source = KyWide::fromAscii(c.source);
        EXPECT_EQ(kystrcpy(wide, source.c_str(), c.size), c.result) << c.source;
        EXPECT_EQ(std::u16string(wide), KyWide::fromAscii(c.copied));
        EXPECT_EQ(wide[c.size], u'#');
    }
    char untouched = '#';
    // With size 0 there is no room even for the terminator, so nothing may be written.
    EXPECT_FALSE(kystrcpy(&untouched, "x", 0));
    EXPECT_EQ(untouched, '#');
}

TEST(SmallHelpers, RangeTextsAndCaptions)
{
    const struct {
        int value, low, high, expected;
    } ranges[] = {{3, 5, 1, 5}, {0, 1, 9, 1}, {10, 1, 9, 9}, {4, 1, 9, 4}};
    for (const auto& r : ranges) {
        int value = r.value;
        KyStuff::checkRange(value, r.low, r.high);
        EXPECT_EQ(value, r.expected);
    }
    EXPECT_EQ(std::u16string(TRUEFALSEToYesNoW(true)), u"YES");
    EXPECT_EQ(std::u16string(TRUEFALSEToYesNoW(false)), u"NO");
    EXPECT_EQ(std::u16string(KyStuff::getString(1)), u"Options \u2BC6");
    EXPECT_EQ(KyStuff::getString(2), nullptr);
    EXPECT_FALSE(GetHttpsEnabled());
    StrStore line(u"x");
    // The tag goes after what the line already holds.
    DebugLogPrepend(line);
    EXPECT_EQ(std::u16string(line.c_str()), u"xEditor: ");

    BoxRecorder boxes;
    DebugInt(nullptr, -42);
    DebugString(nullptr, std::u16string(400, u'z').c_str());
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, u"DebugInt() reports -42.");
    EXPECT_EQ(boxes.boxes[0].caption, u"DebugInt()");
    // The box text is limited to 255 units. Its fixed beginning takes 23, so of the 400 letters at
    // most 232 can appear.
    EXPECT_EQ(boxes.boxes[1].text.size(), 255u);
    EXPECT_EQ(boxes.boxes[1].text.substr(0, 23), u"DebugString() reports \"");
}

TEST(KyGetTickCount64Aux, CountsMillisecondsForward)
{
    const unsigned long long first = KyGetTickCount64Aux();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const unsigned long long second = KyGetTickCount64Aux();
    // The lower bound is under the 30 ms slept to allow for a coarse clock. The upper one leaves
    // room for a busy machine and would still catch a wrong unit, since 30 ms counted in
    // microseconds would be 30,000.
    EXPECT_GE(second - first, 25u);
    EXPECT_LT(second - first, 2000u);
    EXPECT_GT(first, 0u);
}
