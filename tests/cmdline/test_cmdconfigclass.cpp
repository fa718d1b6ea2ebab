/*
 * Checks how the configuration chooses its options file, portable mode, user data folder and
 * settings store from the program's folder and the command line. Each test lays out files in a
 * temporary folder, which also holds the XDG folders, so the user's own settings stay out of it.
 * The helper initialize() sets the program folder and command line first, because
 * config.initialize() derives the rest from them. Results are then read from the config's fields
 * or through its reg object, and a recorder collects the message boxes raised on the way.
 */
#include "cmdconfigclass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "KyMessageBox.h"
#include "KyWide.h"

namespace {

// The section name in the read-only test's INI text repeats this key after "HCU_"; change both
// together, or the value there is no longer found.
const char16_t* const ConfigProduct = u"Software\\Brightfold\\Quillmark v4";

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qm-cmdconfig-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        program = folder + "/prog";
        // Kept because a test may move into the temporary folder, which TearDown has to leave
        // before deleting it.
        previousDirectory = std::filesystem::current_path();
        std::filesystem::create_directories(program);
        KyRegistryIniW::allowErrorMessagesIni();
    }
    void TearDown() override
    {
        std::filesystem::current_path(previousDirectory);
        // Tests may take permissions away. Each entry is opened up before the iterator's next step
        // descends into it, so folders can be listed and emptied.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }
    // Replaces an existing file, and writes the bytes unchanged so that a later comparison is
    // exact. The parent folder must already exist.
    static void touch(const std::string& path, const std::string& text = "")
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    static std::u16string u16(const std::string& s) { return KyWide::fromUtf8(s); }
    // The arguments are glued straight onto "qmvcmd", so a non-empty string has to start with a
    // space. An empty programFolder stands for the fixture's program folder.
    void initialize(cmdconfigclass& config, const std::string& arguments, const std::string& programFolder = "")
    {
        config.programDirectory.setString(u16(programFolder.empty() ? program : programFolder).c_str());
        config.commandLine.setString(u16("qmvcmd" + arguments).c_str());
        config.initialize();
    }

    std::string folder, program;
    std::filesystem::path previousDirectory;
};

TEST_F(ConfigTest, OptionsFileDecidesPortableModeAndUserData)
{
    touch(program + "/qmvoptions.ini");
    touch(program + "/team.ini");
    touch(folder + "/elsewhere.INI");
    std::filesystem::create_directories(folder + "/cwd");
    touch(folder + "/cwd/cwdonly.ini");
    std::filesystem::current_path(folder + "/cwd");

    // The default options file uses PortableUserData itself, while a file named with -inifile gets
    // a subfolder called after it, beside that file: elsewhere.INI in the temporary folder gives
    // PortableUserData/elsewhere there. A missing name is passed over for a later one that exists.
    // If none exists, portable mode is off, although qmvoptions.ini is present in every case.
    struct Case {
        std::string arguments;
        std::string iniFile;    // empty: not portable
        std::string userData;
    } cases[] = {
        {" file.html", program + "/qmvoptions.ini", program + "/PortableUserData"},
        {" -inifile team.ini file.html", program + "/team.ini", program + "/PortableUserData/team"},
        {" -INIFILE \"team.ini\"", program + "/team.ini", program + "/PortableUserData/team"},
        {" -inifile " + folder + "/elsewhere.INI", folder + "/elsewhere.INI", folder + "/PortableUserData/elsewhere"},
        {" -inifile missing.ini -inifile team.ini x", program + "/team.ini", program + "/PortableUserData/team"},
        // Relative names are taken in the program's folder, not the current one.
        {" -inifile cwdonly.ini", "", folder + "/data/Brightfold/Quillmark"},
        {" -inifile missing.ini", "", folder + "/data/Brightfold/Quillmark"},
    };
    // Declared outside the loop, so the final check covers all the cases: even a missing options
    // file raises no box.
    KyMessageBoxRecorder boxes;
    for (const Case& c : cases) {
        cmdconfigclass config;
        initialize(config, c.arguments);
        EXPECT_EQ(config.portableMode, c.iniFile.empty() ? 0 : 1) << c.arguments;
        EXPECT_EQ(config.iniFilePath.c_str(), u16(c.iniFile)) << c.arguments;
        EXPECT_EQ(config.appDataFolder.c_str(), u16(c.userData)) << c.arguments;
        EXPECT_EQ(config.appDataAvailable, 1);
        EXPECT_EQ(config.installFolder.c_str(), u16(program));
        ASSERT_NE(config.reg, nullptr);
        EXPECT_EQ(config.reg->isUsingIniFile(), !c.iniFile.empty());
        // Unlike installFolder, this path ends with a separator.
        EXPECT_EQ(config.reg->programFolder.c_str(), u16(program + "/"));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ConfigTest, DataFolderSettingNoneIsHonouredOnlyWithoutOptionsFile)
{
    {
        // The inner block finishes with the settings object before the configuration reads the
        // stored value.
        KyRegistryExW settings(0);
        ASSERT_TRUE(settings.OpenKey(ConfigProduct, true));
        settings.WriteString(u"AppDataFolder", u"None", 0);
        settings.done();
    }
    cmdconfigclass config;
    initialize(config, "");
    EXPECT_EQ(config.appDataAvailable, 0);

    // The stored "None" is still in place; adding the options file is the one change, so it alone
    // accounts for the different result.
    touch(program + "/qmvoptions.ini");
    cmdconfigclass portable;
    initialize(portable, "");
    EXPECT_EQ(portable.appDataAvailable, 1);
    EXPECT_EQ(portable.appDataFolder.c_str(), u16(program + "/PortableUserData"));
}

TEST_F(ConfigTest, ReadOnlyOptionsFileIsReadAndOnlyItsWriteBackFailsOnce)
{
    const std::string ini = program + "/qmvoptions.ini";
    const std::string text = "[HCU_Software\\Brightfold\\Quillmark v4]\nEditorEXEV220-x64=from-file\n";
    touch(ini, text);
    std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    KyMessageBoxRecorder boxes;
    cmdconfigclass config;
    initialize(config, "");
    EXPECT_TRUE(boxes.boxes.empty()) << "portable mode stays on";
    EXPECT_EQ(config.portableMode, 1);
    KyRegistryIniW& reg = *config.reg;
    EXPECT_TRUE(reg.isUsingIniFile());
    // Both rounds fail to write, and done() reports it each time, but the user is shown one box in
    // total.
    for (int round = 0; round < 2; ++round) {
        reg.OpenKey(ConfigProduct, true);
        // The default differs from the file's value, so getting "from-file" proves the file was
        // read.
        StrStore editor(u"qmv");
        reg.ReadString(u"EditorEXEV220-x64", editor, KyRegistryExW::WriteBack);
        EXPECT_EQ(editor.c_str(), std::u16string(u"from-file"));
        // A value missing from the file is written back with its default: that write fails.
        StrStore viewer(u"xdg-open");
        reg.ReadString(u"OutputViewer", viewer, KyRegistryExW::WriteBack);
        EXPECT_FALSE(reg.done());
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Error - Cannot Update INI File");
    std::ifstream in(ini, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), text);
    KyRegistryExW store(0);
    // Passes if the key does not exist in the store or if it lacks the value; a failed write to
    // the file must not be diverted there.
    EXPECT_FALSE(store.OpenKey(ConfigProduct, false) && store.ValueExists(u"OutputViewer")) << "nothing went to the store";
}

TEST_F(ConfigTest, OptionsFileThatCannotBeReadTurnsPortableModeOff)
{
    // A pipe without a writer: reading it would wait for ever.
    const std::string ini = program + "/qmvoptions.ini";
    // Mode 0600 lets the owner read and write, so it is the kind of file, not its permissions,
    // that makes it unusable.
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    KyMessageBoxRecorder boxes;
    cmdconfigclass config;
    initialize(config, "");
    // The first box reports the failed object, the second the decision that follows from it; the
    // order is part of the check.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Error - Cannot Create Object");
    EXPECT_EQ(boxes.boxes[1].caption, u"Error - Turning Portable Mode Off");
    EXPECT_EQ(boxes.boxes[1].text, u"Cannot use \"" + u16(ini) + u"\". Is the file read-only?\n\nTurning portable mode off.");
    EXPECT_EQ(boxes.boxes[1].flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(config.portableMode, 0);
    // The portable folders stay; the settings go to the settings store.
    EXPECT_EQ(config.appDataFolder.c_str(), u16(program + "/PortableUserData"));
    EXPECT_FALSE(config.reg->isUsingIniFile());
}

TEST_F(ConfigTest, StoredPathFollowsTheInstallationToItsNewFolder)
{
    touch(program + "/qmvoptions.ini");
    {
        // This block ends the first configuration before the folder is renamed, so the second one
        // starts from the file alone.
        cmdconfigclass config;
        initialize(config, "");
        KyRegistryIniW& reg = *config.reg;
        reg.reset(true, true);
        reg.OpenKey(ConfigProduct, true);
        // As the installer stores it: with its trailing separator.
        StrStore install(config.installFolder);
        install << u'/';
        // The value is not in the file yet, so WriteBack stores the default passed in, which is
        // the current installation folder.
        reg.ReadString(u"InstallDirV220-x64", install, KyRegistryExW::WriteBack | KyRegistryExW::PathValue);
        EXPECT_TRUE(reg.done());
    }
    const std::string moved = folder + "/carried/prog";
    std::filesystem::create_directories(folder + "/carried");
    // The options file travels with the folder, still holding what was stored under the old
    // location.
    std::filesystem::rename(program, moved);
    cmdconfigclass config;
    initialize(config, "", moved);
    ASSERT_EQ(config.portableMode, 1);
    KyRegistryIniW& reg = *config.reg;
    reg.OpenKey(ConfigProduct, false);
    // Starts empty, so the path expected below has to come from the file. What was stored for
    // "prog/" must read back as "carried/prog/", with its trailing separator kept.
    StrStore install;
    reg.ReadString(u"InstallDirV220-x64", install, KyRegistryExW::PathValue);
    reg.done();
    EXPECT_EQ(install.c_str(), u16(moved + "/"));
}

}  // namespace
