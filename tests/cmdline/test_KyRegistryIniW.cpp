/*
 * Runs a settings wrapper in its two modes: with setUseIniFile on, values live in an INI file, and
 * with it off they go to the store that KyRegistryExW uses. In file mode OpenKey selects a section
 * named after the root key and the key path, reads and writes work on an object in memory, and
 * done() writes it back and drops it until the next OpenKey. Tests of writing therefore go through
 * setUseIniFile, OpenKey, the calls and done() before they look at the file. Message boxes are
 * collected by a recorder, so their number and text can be checked.
 */
#include "KyRegistryIniW.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "KyException.h"
#include "KyMemIniFile.h"
#include "KyMessageBox.h"
#include "KyWide.h"

namespace {

// The same key in two spellings: Product is passed to OpenKey, and ProductSection is the section
// it becomes under HKEY_CURRENT_USER, with HCU_ in front.
const char16_t* const Product = u"Software\\Brightfold\\Quillmark v4";
const char16_t* const ProductSection = u"HCU_Software\\Brightfold\\Quillmark v4";

class RegistryIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qm-regini-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // XDG_CONFIG_HOME is pointed into the temporary folder as well, so code that follows it
        // neither sees the user's own settings nor leaves new ones there.
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        std::filesystem::create_directories(folder + "/prog");
        file = folder + "/prog/qmvoptions.ini";
        // This is a call on the class, so it acts on state that outlives a single wrapper. The
        // read-only test ends with its message already given, and a later test must still be able
        // to get one.
        KyRegistryIniW::allowErrorMessagesIni();
    }
    void TearDown() override
    {
        // permissions() throws for a path that does not exist, and the file is missing after tests
        // that write nothing to it.
        if (std::filesystem::exists(file)) std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }
    void writeFile(const std::string& bytes)
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }
    std::string readFile() const
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::u16string u16(const std::string& s) const { return KyWide::fromUtf8(s); }
    // A wrapper on the options file, with the program in folder/prog.
    void useIni(KyRegistryIniW& reg, const std::string& programFolder)
    {
        // The trailing slash is part of the stored folder. With it, a neighbour such as
        // prog2/other does not begin with the program folder.
        reg.programFolder.setString(u16(programFolder + "/").c_str());
        const StrStore name(u16(file).c_str());
        // A failing ASSERT_TRUE returns from this helper alone; the calling test records the
        // failure but goes on.
        ASSERT_TRUE(reg.setUseIniFile(true, &name));
    }
    // Loads the file anew from disk, so a test must call done() or reset() first to see its own
    // writes.
    KyMemIniFile reread() const { return KyMemIniFile(KyWide::fromUtf8(file).c_str()); }

    std::string folder, file;
};

TEST_F(RegistryIniTest, MissingValueIsWrittenBackAsTheFlagsSay)
{
    KyMessageBoxRecorder boxes;
    {
        // The block ends the wrapper's life before the file is read again, so the checks below see
        // what done() put on disk.
        KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
        useIni(reg, folder + "/prog");
        ASSERT_TRUE(reg.OpenKey(Product, false));
        StrStore text(u"default text"), empty(u""), notWritten(u"kept");
        int number = 17, quiet = 5;
        bool flag = true;
        float ratio = 2.5f;
        // True means that the read could be carried out, not that the value was found: the file
        // does not exist yet and the default stays in the variable.
        EXPECT_TRUE(reg.ReadString(u"Text", text, KyRegistryExW::WriteBack));
        // With WriteBackNonEmpty added, an empty default is not stored, which keeps a bare name
        // out of the file.
        EXPECT_TRUE(
            reg.ReadString(u"EmptyNotWritten", empty, KyRegistryExW::WriteBack | KyRegistryExW::WriteBackNonEmpty));
        EXPECT_TRUE(reg.ReadString(u"NoWriteBack", notWritten, 0x0));
        EXPECT_TRUE(reg.ReadInteger(u"Number", number, KyRegistryExW::WriteBack));
        EXPECT_TRUE(reg.ReadInteger(u"Quiet", quiet, 0x0));
        // No flags are passed here or for Ratio, yet both values are found in the file below:
        // these two write back by default.
        EXPECT_TRUE(reg.ReadBool(u"Flag", flag));
        EXPECT_TRUE(reg.ReadFloat(u"Ratio", ratio));
        // Missing values leave the variables as they were.
        EXPECT_EQ(text.c_str(), std::u16string(u"default text"));
        EXPECT_EQ(number, 17);
        EXPECT_TRUE(reg.done());
    }
    KyMemIniFile ini = reread();
    EXPECT_EQ(ini.ReadString(ProductSection, u"Text", u""), u"default text");
    EXPECT_EQ(ini.ReadString(ProductSection, u"Number", u""), u"17");
    EXPECT_EQ(ini.ReadString(ProductSection, u"Flag", u""), u"1");
    EXPECT_EQ(ini.ReadString(ProductSection, u"Ratio", u""), u"2.5");
    EXPECT_FALSE(ini.ValueExists(ProductSection, u"EmptyNotWritten"));
    EXPECT_FALSE(ini.ValueExists(ProductSection, u"NoWriteBack"));
    EXPECT_FALSE(ini.ValueExists(ProductSection, u"Quiet"));
    EXPECT_TRUE(boxes.boxes.empty());

    // Nothing went to the settings store.
    KyRegistryExW store(0);
    // The key is opened with true because it need not exist in the store; opening it this way
    // makes the check below about the value and not about a missing key.
    ASSERT_TRUE(store.OpenKey(Product, true));
    EXPECT_FALSE(store.ValueExists(u"Text"));
}

TEST_F(RegistryIniTest, StoredValuesAreReadAndKeysNeverExist)
{
    // Name stands in both sections with different values, so a read from the wrong root key shows.
    writeFile("[HCU_Software\\Brightfold\\Quillmark v4]\nName=qmv\nSize=42\nOn=0\nScale=1.25\n"
              "[HLM_Software\\Brightfold\\Quillmark v4]\nName=machine\n");
    KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
    useIni(reg, folder + "/prog");
    ASSERT_TRUE(reg.OpenKey(Product, false));
    StrStore name;
    int size = 0;
    bool on = true;
    float scale = 0;
    // Room for two characters and the terminator. The old content xy differs from the expected qm,
    // so an untouched buffer fails the test.
    char16_t buffer[3] = u"xy";
    EXPECT_TRUE(reg.ReadString(u"name", name, KyRegistryExW::WriteBack));
    EXPECT_TRUE(reg.ReadInteger(u"Size", size, 0));
    EXPECT_TRUE(reg.ReadBool(u"On", on));
    EXPECT_TRUE(reg.ReadFloat(u"Scale", scale));
    EXPECT_TRUE(reg.ReadString(u"Name", buffer, 3, 0));
    EXPECT_EQ(name.c_str(), std::u16string(u"qmv"));
    EXPECT_EQ(size, 42);
    EXPECT_FALSE(on);
    EXPECT_FLOAT_EQ(scale, 1.25f);
    EXPECT_EQ(std::u16string(buffer), u"qm");   // at most size - 1 characters
    EXPECT_TRUE(reg.ValueExists(u"Size"));
    // In file mode KeyExists says no even though the section is there and has just been read.
    EXPECT_FALSE(reg.KeyExists(Product));
    // The reads found their values, so even the one with WriteBack counted no change.
    EXPECT_EQ(reg.changeCount, 0u);

    // A new root key takes effect with the next OpenKey, which moves from the HCU_ section to the
    // HLM_ one.
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(Product, false);
    EXPECT_TRUE(reg.ReadString(u"Name", name, 0));
    EXPECT_EQ(name.c_str(), std::u16string(u"machine"));
    reg.setRootKey(HKEY_USERS);
    // HKEY_USERS has no counterpart in the options file, so OpenKey throws instead of choosing a
    // section.
    EXPECT_THROW(reg.OpenKey(Product, false), Exception);
    reg.setRootKey(HKEY_CURRENT_USER);
    EXPECT_TRUE(reg.done());
}

TEST_F(RegistryIniTest, PathTokensRoundTripWhenTheFolderMoves)
{
    const std::string program = folder + "/prog";
    {
        KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
        useIni(reg, program);
        reg.OpenKey(Product, true);
        // A path below the program folder is stored with the folder and its slash replaced by a
        // token: prog/docs/help.html becomes **:\\docs/help.html. The rest of the path keeps its
        // own slashes.
        EXPECT_TRUE(
            reg.WriteString(u"Inside", StrStore(u16(program + "/docs/help.html").c_str()), KyRegistryExW::PathValue));
        EXPECT_TRUE(reg.WriteString(u"Folder", StrStore(u16(program + "/").c_str()), KyRegistryExW::PathValue));
        // prog2 shares the letters of prog but lies beside it. Comparing without the slash would
        // store it as a path inside the folder, and it would then move along wrongly.
        EXPECT_TRUE(reg.WriteString(u"Sibling", StrStore(u16(program + "2/other").c_str()), KyRegistryExW::PathValue));
        // Without PathValue the text is stored as it is, even when it looks like a path in the
        // program folder.
        EXPECT_TRUE(reg.WriteString(u"NotAPath", StrStore(u16(program + "/x").c_str()), 0x0));
        // The value is missing, so the default is written back; it has to go through the same
        // conversion as a direct write.
        StrStore viewer(u16(program + "/viewer").c_str());
        EXPECT_TRUE(
            reg.ReadString(u"Viewer", viewer,
                           KyRegistryExW::WriteBack | KyRegistryExW::PathValue));  // missing: written back as a path
        EXPECT_TRUE(reg.done());
    }
    KyMemIniFile ini = reread();
    EXPECT_EQ(ini.ReadString(ProductSection, u"Inside", u""), u"**:\\docs/help.html");
    EXPECT_EQ(ini.ReadString(ProductSection, u"Folder", u""), u"**:\\");
    EXPECT_EQ(ini.ReadString(ProductSection, u"Sibling", u""), u16(program + "2/other"));
    EXPECT_EQ(ini.ReadString(ProductSection, u"NotAPath", u""), u16(program + "/x"));
    EXPECT_EQ(ini.ReadString(ProductSection, u"Viewer", u""), u"**:\\viewer");

    // The installation is carried elsewhere.
    const std::string moved = folder + "/moved";
    // The options file lies in the program folder and moves with it.
    std::filesystem::rename(program, moved);
    // The member must follow the move, since useIni opens this path and TearDown looks for it.
    file = moved + "/qmvoptions.ini";
    KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
    useIni(reg, moved);
    reg.OpenKey(Product, false);
    // Paths stored with the token come out under the new folder, while Sibling was stored in full
    // and still names the old place.
    struct Case {
        const char16_t* name;
        unsigned flags;
        std::string expected;
    } cases[] = {
        {u"Inside", KyRegistryExW::PathValue, moved + "/docs/help.html"},
        {u"Folder", KyRegistryExW::PathValue, moved + "/"},
        {u"Viewer", KyRegistryExW::PathValue, moved + "/viewer"},
        {u"Sibling", KyRegistryExW::PathValue, program + "2/other"},
        {u"Inside", 0, "**:\\docs/help.html"},  // only paths are converted
    };
    for (const Case& c : cases) {
        StrStore value;
        EXPECT_TRUE(reg.ReadString(c.name, value, c.flags));
        EXPECT_EQ(value.c_str(), u16(c.expected)) << KyWide::toUtf8(c.name);
    }
}

TEST_F(RegistryIniTest, DriveTokenIsUsedOnlyWhereThereIsADrive)
{
    KyRegistryIniW reg(0);
    StrStore out;
    // The path under test is on the drive of the program but outside its folder, so the drive
    // token *: applies and not the folder token **:.
    reg.programFolder.setString(u"C:\\Tools\\QM\\");
    reg.drive.setString(u"C:");
    const StrStore inside(u"c:\\Data\\x.html");
    // Conversion depends on the mode: before setUseIniFile the path passes through unchanged.
    reg.getIniWritePath(out, inside, 0);
    EXPECT_EQ(out.c_str(), std::u16string(u"c:\\Data\\x.html"));   // options file not in use
    const StrStore name(u16(file).c_str());
    ASSERT_TRUE(reg.setUseIniFile(true, &name));
    // The drive is matched without case: c: in the path meets C: in the member, and the two
    // characters become *:.
    reg.getIniWritePath(out, inside, 0);
    EXPECT_EQ(out.c_str(), std::u16string(u"*:\\Data\\x.html"));
    StrStore back(u"*:\\Data\\x.html");
    // Reading puts in the drive as the member spells it, so the small c of the original path comes
    // back as a capital.
    EXPECT_TRUE(reg.convertIniReadPath(back));
    EXPECT_EQ(back.c_str(), std::u16string(u"C:\\Data\\x.html"));
    // Without a drive there is nothing to put in place of the token. The conversion reports false
    // and leaves the text as it was.
    reg.drive.setString(u"");
    StrStore unresolved(u"*:\\Data\\x.html");
    EXPECT_FALSE(reg.convertIniReadPath(unresolved));
    EXPECT_EQ(unresolved.c_str(), std::u16string(u"*:\\Data\\x.html"));
}

TEST_F(RegistryIniTest, ReadOnlyFileGivesItsMessageOnceAndValuesStayUsable)
{
    writeFile("[HCU_Software\\Brightfold\\Quillmark v4]\nName=qmv\n");
    KyMessageBoxRecorder boxes;
    KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
    useIni(reg, folder + "/prog");
    // The file is made read-only after useIni has accepted it, so the failure arises when done()
    // writes back.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);

    // Two rounds are needed to see that a repeated failure stays quiet. Each begins with OpenKey
    // because done() has dropped the object.
    for (int round = 0; round < 2; ++round) {
        reg.OpenKey(Product, false);
        StrStore name;
        EXPECT_TRUE(reg.ReadString(u"Name", name, 0));
        EXPECT_EQ(name.c_str(), std::u16string(u"qmv"));
        // The write changes the object in memory and succeeds; that the file cannot take it is
        // reported by done().
        EXPECT_TRUE(reg.WriteInteger(u"Changed", round));
        EXPECT_FALSE(reg.done());
    }
    // Both calls of done() failed, but the message came in the first round alone.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Error - Cannot Update INI File");
    EXPECT_EQ(boxes.boxes[0].text,
              u"Cannot update \"" + u16(file)
                  + u"\".\n\nIs the drive and file still there? Is it read-only? Do you have access permissions to "
                    u"write to this file?\n\nPlease save any work if needed, fix this problem, and then restart the "
                    u"program.");
    // The mask picks the icon out of the flags, so the other bits are left open here.
    EXPECT_EQ(boxes.boxes[0].flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(readFile(), "[HCU_Software\\Brightfold\\Quillmark v4]\nName=qmv\n");

    // A successful write-back lets the message show again.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    // This successful round must come between the failures: it is what raises the number of
    // messages from one to two at the end.
    reg.OpenKey(Product, false);
    reg.WriteInteger(u"Changed", 5);
    EXPECT_TRUE(reg.done());
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    reg.OpenKey(Product, false);
    reg.WriteInteger(u"Changed", 6);
    EXPECT_FALSE(reg.done());
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(RegistryIniTest, ReadingWithoutAnOpenKeyKeepsTheDefault)
{
    KyMessageBoxRecorder boxes;
    KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
    useIni(reg, folder + "/prog");
    reg.OpenKey(Product, true);
    reg.done();   // the object is dropped until the next OpenKey
    StrStore text(u"default");
    int number = 3;
    // WriteBack has no effect without an open key: the call fails before anything is stored, and
    // the variable keeps its default.
    EXPECT_FALSE(reg.ReadString(u"Name", text, KyRegistryExW::WriteBack));
    EXPECT_FALSE(reg.ReadInteger(u"Number", number, KyRegistryExW::WriteBack));
    EXPECT_FALSE(reg.WriteString(u"Name", u"x", 0));
    EXPECT_FALSE(reg.ValueExists(u"Name"));
    EXPECT_EQ(text.c_str(), std::u16string(u"default"));
    EXPECT_EQ(number, 3);
    // Four calls failed above, yet one message was shown.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Error - Cannot Read from Object");
}

TEST_F(RegistryIniTest, OptionsFileThatCannotBeReadIsRefusedAfterRetries)
{
    // The path exists but cannot be opened as a file, and waiting does not change that, so the
    // retries run out.
    std::filesystem::create_directory(file);   // a folder where the file should be
    KyMessageBoxRecorder boxes;
    KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
    const StrStore name(u16(file).c_str());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(reg.setUseIniFile(true, &name));
    // At least 800 ms must have passed, which shows that the wrapper waited between attempts. The
    // steady clock is not affected when the system time is set.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
    // A refused file leaves the mode off, so later calls do not work on a file that was not
    // loaded.
    EXPECT_FALSE(reg.isUsingIniFile());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Error - Cannot Create Object");
    // Turning the mode on without a name is an error of the caller and throws, unlike a file that
    // cannot be read, which gives a message and false.
    EXPECT_THROW(reg.setUseIniFile(true, nullptr), Exception);
}

TEST_F(RegistryIniTest, SettingsStoreIsUsedWhileTheFileIsOff)
{
    KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
    useIni(reg, folder + "/prog");
    // Turning the mode off needs no file name, and the calls below must then reach the store
    // although a file was set before.
    ASSERT_TRUE(reg.setUseIniFile(false, nullptr));
    ASSERT_TRUE(reg.OpenKey(Product, true));
    EXPECT_TRUE(reg.WriteString(u"Where", u"store", 0));
    // The leading backslash is accepted, and the parent key exists because the product key was
    // created beneath it.
    EXPECT_TRUE(reg.KeyExists(u"\\Software\\Brightfold"));
    reg.done();
    KyRegistryExW store(0);
    ASSERT_TRUE(store.OpenKey(Product, false));
    StrStore where;
    store.ReadString(u"Where", where, 0);
    EXPECT_EQ(where.c_str(), std::u16string(u"store"));
    // Selecting the options file and leaving it again did not create it.
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The settings readers of the core and the library hold the wrapper as a KyRegistryExW: in portable
// mode they must read and write the options file, not the settings store.
TEST_F(RegistryIniTest, CodeHoldingTheBaseTypeUsesTheOptionsFile)
{
    KyMessageBoxRecorder boxes;
    writeFile("[HCU_Software\\Brightfold\\Quillmark v4]\nStored=from the file\nSize=42\n");
    const std::string program = folder + "/prog";
    {
        KyRegistryIniW ini(1);
        useIni(ini, program);
        // Calls through this reference reach the file only where the base declares the methods
        // virtual. A method that merely hid its base version would use the settings store here and
        // fail the checks below.
        KyRegistryExW& reg = ini;
        ASSERT_TRUE(reg.OpenKey(Product, false));
        StrStore stored;
        int size = 0;
        EXPECT_TRUE(reg.ReadString(u"Stored", stored, 0));
        EXPECT_TRUE(reg.ReadInteger(u"Size", size, 0));
        EXPECT_EQ(stored.c_str(), std::u16string(u"from the file"));
        EXPECT_EQ(size, 42);
        EXPECT_TRUE(reg.WriteString(u"Text", u"written", 0));
        EXPECT_TRUE(reg.WriteInteger(u"Number", 7));
        StrStore path;
        reg.getIniWritePath(path, StrStore(u16(program + "/docs/help.html").c_str()), 0);
        EXPECT_EQ(path.c_str(), std::u16string(u"**:\\docs/help.html"));
        EXPECT_TRUE(reg.done());
    }
    // This local hides the member file, but reread() still takes its path from the member.
    KyMemIniFile file = reread();
    EXPECT_EQ(file.ReadString(ProductSection, u"Text", u""), u"written");
    EXPECT_EQ(file.ReadString(ProductSection, u"Number", u""), u"7");
    EXPECT_TRUE(boxes.boxes.empty());

    // Nothing went to the settings store.
    KyRegistryExW store(0);
    ASSERT_TRUE(store.OpenKey(Product, true));
    EXPECT_FALSE(store.ValueExists(u"Text"));
    EXPECT_FALSE(store.ValueExists(u"Number"));
}

TEST_F(RegistryIniTest, KeysAreDeletedAsSections)
{
    // The sections cover three cases for deletion: one with a value, one with a header and no
    // lines, and one whose name continues the first after a backslash.
    writeFile("[HCU_A]\nX=1\n[HCU_Empty]\n[HCU_A\\Sub]\nY=2\n");
    KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
    useIni(reg, folder + "/prog");
    reg.OpenKey(u"A", false);
    std::vector<std::u16string> names;
    EXPECT_TRUE(reg.GetKeyNames(names));
    // Subkeys are derived from section names: with A open, [HCU_A\\Sub] counts as its subkey Sub,
    // and [HCU_Empty] is left out.
    EXPECT_EQ(names, std::vector<std::u16string>{u"Sub"});
    reg.DeleteKeyIfEmpty(u"A");       // holds a value: stays
    reg.DeleteKeyIfEmpty(u"Empty");   // no lines: erased
    // The name is given from the root key and not from the open key: A is open, and the call still
    // names A\\Sub.
    EXPECT_TRUE(reg.DeleteKey(u"A\\Sub"));
    // Deleting a value that is not there counts as success.
    EXPECT_TRUE(reg.DeleteValue(u"Nothing"));
    reg.RenameValue(u"X", u"Z");      // does nothing
    EXPECT_TRUE(reg.done());
    // X kept its name and A its value, while the two other sections are gone with their headers.
    EXPECT_EQ(readFile(), "[HCU_A]\nX=1\n\n");
}

TEST_F(RegistryIniTest, SecretsAreNotStoredInTheClear)
{
    KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
    useIni(reg, folder + "/prog");
    reg.OpenKey(Product, true);
    // The flag belongs to the call and is not remembered for the name, so the reads below pass it
    // again.
    EXPECT_TRUE(reg.WriteString(u"Password", u"hunter22", KyRegistryExW::SecretValue));
    StrStore user(u"default-user");
    EXPECT_TRUE(reg.ReadString(u"User", user,
                               KyRegistryExW::WriteBack
                                   | KyRegistryExW::SecretValue));  // missing: the default is stored protected
    EXPECT_TRUE(reg.done());
    // The search runs over the raw bytes of the file, after done() has written them, so a reader
    // that converts values cannot hide the plain text.
    const std::string stored = readFile();
    EXPECT_EQ(stored.find("hunter22"), std::string::npos);
    EXPECT_EQ(stored.find("default-user"), std::string::npos);
    // Reading through a newly opened key takes the values from the file and shows that the
    // protected form can be turned back.
    reg.OpenKey(Product, false);
    StrStore password, user2;
    EXPECT_TRUE(reg.ReadString(u"Password", password, KyRegistryExW::SecretValue));
    EXPECT_TRUE(reg.ReadString(u"User", user2, KyRegistryExW::SecretValue));
    EXPECT_EQ(password.c_str(), std::u16string(u"hunter22"));
    EXPECT_EQ(user2.c_str(), std::u16string(u"default-user"));
}

TEST_F(RegistryIniTest, ResetWritesBackAndChecksTheObjectIsGone)
{
    KyRegistryIniW reg(KyRegistryExW::CheckUserDefault);
    useIni(reg, folder + "/prog");
    reg.OpenKey(Product, true);
    reg.WriteInteger(u"Kept", 1);
    // No done() comes before this: reset itself has to save the pending value, as the last check
    // confirms.
    EXPECT_NO_THROW(reg.reset(true, true));
    EXPECT_EQ(reg.ini, nullptr);
    // After reset no key is open, and section holds this fixed text instead of the name of the
    // last section.
    EXPECT_EQ(reg.section, u"Section_Error");
    EXPECT_EQ(reread().ReadInteger(ProductSection, u"Kept", 0), 1);
}

}  // namespace
