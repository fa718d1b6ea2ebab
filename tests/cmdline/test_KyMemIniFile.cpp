/*
 * Checks an INI file class against real files in a temporary folder that is made afresh for each
 * test. A test writes raw bytes to options.ini or leaves the file missing, constructs the object,
 * which loads what is there, and compares what the typed reads return. Changes live in the object
 * until UpdateFile carries them to disk, so the round-trip test builds a second object on the same
 * path.
 */
#include "KyMemIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "KyException.h"
#include "KyWide.h"

namespace {

class MemIniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array, and the
        // folder name can be copied from it only after the call.
        char pattern[] = "/tmp/qm-ini-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        file = folder + "/options.ini";
    }
    void TearDown() override
    {
        // Deleting entries needs write and search rights on the folder itself, so the owner gets
        // them back before the removal.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }
    // Binary mode keeps \r\n and byte marks as given. The stream closes on return, so the bytes
    // are on disk before a test constructs its object.
    void writeBytes(const std::string& bytes)
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }
    std::string readBytes() const
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::u16string path() const { return KyWide::fromUtf8(file); }

    std::string folder, file;
};

TEST_F(MemIniFileTest, ReadsSectionsTrimmedAndWithoutCase)
{
    // The bytes mix what the parser must accept: a UTF-8 mark before the first line, both line
    // endings, blanks around names and values, and blanks inside the section brackets.
    writeBytes("\xEF\xBB\xBF; comment\r\n"
               "[HCU_Software\\Brightfold\\Quillmark v4]\r\n"
               "  InstallDirV220-x64 =  /opt/qm  \r\n"
               "Count=$1F\r\n"
               "\r\n"
               "[ HLM_Other ]\n"
               "Ratio=1,5\n"
               "Flag=true\n"
               "Bad=12x\n");
    KyMemIniFile ini(path().c_str());
    const char16_t* product = u"hcu_software\\brightfold\\QUILLMARK V4";
    EXPECT_TRUE(ini.SectionExists(product));
    EXPECT_EQ(ini.ReadString(product, u"installdirv220-X64", u""), u"/opt/qm");
    // $ marks hexadecimal: $1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger(product, u"Count", 0), 31);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"HLM_Other", u"Ratio", 0), 1.5);
    EXPECT_TRUE(ini.ReadBool(u"HLM_Other", u"Flag", false));
    // A number must fill the whole value: 12x gives the default 7, not the leading 12.
    EXPECT_EQ(ini.ReadInteger(u"HLM_Other", u"Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger(u"HLM_Other", u"Missing", 9), 9);
    EXPECT_FALSE(ini.ValueExists(u"HLM_Other", u"Missing"));
}

TEST_F(MemIniFileTest, ValuesSurviveTheFileUnchanged)
{
    // Plain INI text would lose these: outer blanks are trimmed on reading, and a line break would
    // end the value early.
    const std::u16string values[] = {
        u"plain",
        u"  leading and trailing  ",
        u"two\nlines\r\nand more",
        u"\"quoted\"",
        u"C:\\Program Files\\Quillmark\\qmv.exe",
        u"back\\slash \"inside\"",
        u"caf\u00E9 \u6F22\u5B57",
        u"",
    };
    {
        KyMemIniFile ini(path().c_str());
        for (size_t i = 0; i < std::size(values); ++i)
            ini.WriteString(u"S", KyWide::format(u"V%d", static_cast<int>(i)).c_str(), values[i]);
        ini.WriteString(u"S", u"Last", u"end");
        ini.UpdateFile();
    }
    KyMemIniFile again(path().c_str());
    // The default ? equals none of the values, so the empty V7 can be told from a missing one.
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(again.ReadString(u"S", KyWide::format(u"V%d", static_cast<int>(i)).c_str(), u"?"), values[i]) << i;
    // No value broke the line structure.
    EXPECT_EQ(again.ReadString(u"S", u"Last", u"?"), u"end");
}

TEST_F(MemIniFileTest, QuotedValuesOfOtherWritersStayAsTheyAre)
{
    // Cmd starts and ends with a quote but holds two quoted words; stripping the outer pair would
    // leave a" "b.
    writeBytes("[S]\nPath=\"C:\\Program Files\\x.exe\"\nCmd=\"a\" \"b\"\n");
    KyMemIniFile ini(path().c_str());
    EXPECT_EQ(ini.ReadString(u"S", u"Path", u""), u"\"C:\\Program Files\\x.exe\"");
    EXPECT_EQ(ini.ReadString(u"S", u"Cmd", u""), u"\"a\" \"b\"");
}

TEST_F(MemIniFileTest, DecodesOlderFileForms)
{
    // The UTF-16 rows contain zero bytes, so they need the explicit length: 2 bytes of mark and 7
    // characters of 2 bytes make 16.
    struct Case {
        std::string bytes;
        const char16_t* expected;
    } cases[] = {
        {std::string("\xFF\xFE[\0S\0]\0\n\0V\0=\0\xE9\0", 16), u"\u00E9"},
        {std::string("\xFE\xFF\0[\0S\0]\0\n\0V\0=\0\xE9", 16), u"\u00E9"},
        {"[S]\nV=caf\xE9\n", u"caf\u00E9"},          // not UTF-8: code page 1252
        {"[S]\nV=\xE2\x82\xAC\n", u"\u20AC"},         // UTF-8 without a mark
    };
    for (const Case& c : cases) {
        writeBytes(c.bytes);
        KyMemIniFile ini(path().c_str());
        EXPECT_EQ(ini.ReadString(u"S", u"V", u"?"), c.expected);
    }
}

TEST_F(MemIniFileTest, NumbersWriteAndReadBack)
{
    KyMemIniFile ini(path().c_str());
    ini.WriteInteger(u"S", u"I", -42);
    ini.WriteInt64(u"S", u"L", 5000000000LL);
    ini.WriteBool(u"S", u"B", true);
    ini.WriteFloat(u"S", u"F", 0.1f);
    // The nearest float to 0.1 is about 0.100000001 as a double; the text holds the short form
    // that still gives the same float.
    EXPECT_EQ(ini.ReadString(u"S", u"F", u""), u"0.1");
    EXPECT_EQ(ini.ReadInteger(u"S", u"I", 0), -42);
    EXPECT_EQ(ini.ReadInt64(u"S", u"L", 0), 5000000000LL);
    // 5000000000 exceeds 2147483647, so the default 3 comes back and not the low 32 bits,
    // 705032704.
    EXPECT_EQ(ini.ReadInteger(u"S", u"L", 3), 3);   // beyond 32 bits
    EXPECT_EQ(ini.ReadString(u"S", u"B", u""), u"1");
    EXPECT_FLOAT_EQ(static_cast<float>(ini.ReadFloat(u"S", u"F", 0)), 0.1f);
}

TEST_F(MemIniFileTest, ReadOnlyFileIsNotReplaced)
{
    writeBytes("[S]\nV=old\n");
    // The folder stays writable, so putting a new file in place of this one would still be
    // possible; UpdateFile has to respect the mode of the file itself.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    KyMemIniFile ini(path().c_str());
    ini.WriteString(u"S", u"V", u"new");
    EXPECT_THROW(ini.UpdateFile(), Exception);
    EXPECT_EQ(readBytes(), "[S]\nV=old\n");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(MemIniFileTest, UnreadableFileThrowsAndMissingFileIsEmpty)
{
    EXPECT_NO_THROW({
        KyMemIniFile ini(path().c_str());
        EXPECT_FALSE(ini.SectionExists(u"S"));
    });
    // A folder at the path exists but cannot be read as text, which must not pass for the missing
    // file above.
    std::filesystem::create_directory(file);
    EXPECT_THROW(KyMemIniFile ini(path().c_str()), Exception);
}

TEST_F(MemIniFileTest, SectionsAndValuesAreRemoved)
{
    KyMemIniFile ini(path().c_str());
    ini.WriteString(u"A", u"X", u"1");
    ini.WriteString(u"A", u"Y", u"2");
    ini.WriteString(u"B", u"Z", u"3");
    ini.DeleteKey(u"a", u"x");
    ini.EraseSection(u"b");
    // Both deletions matched without case, section B left no header behind, and a section's text
    // ends with an empty line.
    EXPECT_EQ(ini.GetText(), u"[A]\nY=2\n\n");
}

}  // namespace
