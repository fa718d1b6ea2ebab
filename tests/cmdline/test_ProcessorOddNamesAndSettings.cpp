// qmvcmd where the machine is not as expected: file names that are not UTF-8, settings that cannot
// be kept (a folder the user cannot write, a damaged store, a folder of another user), and an
// engine library that cannot be loaded or bound.
#include <sys/stat.h>
#include <unistd.h>

#include "../platform/ProgramRunSupport.h"
#include "ProcessorTestSupport.h"

using namespace qmvtest;

namespace {

using programtest::Outcome;  // argument bytes pass exactly as given

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class Surroundings : public ::testing::Test {
protected:
    Outcome qmvcmd(const std::vector<std::string>& arguments) { return programtest::run(QMVCMD_PROGRAM, arguments); }
    IsolatedUser user;
};

// invalid.html has 10 errors (its image's missing text alternative is one error, of the markup and
// of accessibility) and a comment: -R2 exits with 10.
constexpr int InvalidCount = 10;

}  // namespace

// ---------------------------------------------------------------- file names

TEST_F(Surroundings, DocumentsAndResultsNamedWithBytesThatAreNotUtf8)
{
    const std::string document = user.dir.write("caf\xE9 \xFF.html", readFile(fixture("invalid.html")));
    Outcome o = qmvcmd({"-R2", document});
    EXPECT_EQ(o.status, InvalidCount) << o.err;

    const std::string results = user.dir.file("r\xE9sultats.txt");
    o = qmvcmd({"-R2", "-outputfile", results, document});
    EXPECT_EQ(o.status, InvalidCount) << o.err;
    EXPECT_NE(readFile(results).find("Error"), std::string::npos);

    // A message shows such a byte as U+FFFD: what reaches the terminal is UTF-8.
    o = qmvcmd({"-R1", user.dir.file("absent\xE9.html")});
    EXPECT_EQ(o.status, 255);
    EXPECT_NE(o.err.find("absent\xEF\xBF\xBD.html"), std::string::npos) << o.err;
}

TEST_F(Surroundings, AProgramFolderNamedWithBytesThatAreNotUtf8)
{
    // The engine is found beside the program.
    const std::string folder = user.dir.file("programme \xE9");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(QMVCMD_PROGRAM, folder + "/qmvcmd");
    std::filesystem::copy_file(std::filesystem::path(QMVCMD_PROGRAM).parent_path() / "qxevalidatorV220-x64.so",
                               folder + "/qxevalidatorV220-x64.so");
    const Outcome o = programtest::run(folder + "/qmvcmd", {"-R2", fixture("invalid.html")});
    EXPECT_EQ(o.status, InvalidCount) << o.err;
}

// ---------------------------------------------------------------- settings that cannot be kept

TEST_F(Surroundings, ValidationWorksWhereSettingsCannotBeKept)
{
    // The engine keeps its files under the settings folder too.
    unsetenv("QXE_CONFIG_DIR");
    // Root writes anywhere, so a folder it cannot write is one under a regular file; others also
    // get a home they may only read.
    std::vector<std::string> homes{user.dir.write("plain-file", "x") + "/config"};
    if (geteuid() != 0) {
        const std::string readOnly = user.dir.file("read-only");
        std::filesystem::create_directories(readOnly);
        chmod(readOnly.c_str(), 0500);
        homes.push_back(readOnly + "/config");
    }
    for (const std::string& home : homes) {
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        const Outcome o = qmvcmd({"-R2", fixture("invalid.html")});
        EXPECT_EQ(o.status, InvalidCount) << home << "\n" << o.err;
        EXPECT_EQ(occurrences(o.err, "settings cannot be kept"), 1u) << o.err;
        EXPECT_NE(o.err.find(home), std::string::npos) << "says which folder: " << o.err;
    }
    chmod(user.dir.file("read-only").c_str(), 0700);
}

TEST_F(Surroundings, AWebServerAccountWithAHomeItCannotWrite)
{
    const std::string setpriv = "/usr/bin/setpriv";
    if (geteuid() != 0 || !std::filesystem::exists(setpriv))
        GTEST_SKIP() << "running as another account needs root and setpriv";
    // The account must reach the program and its engine (a build tree under /root is closed to it).
    for (std::filesystem::path p = std::filesystem::path(QMVCMD_PROGRAM).parent_path(); p != p.root_path();
         p = p.parent_path()) {
        struct stat st {};
        if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            GTEST_SKIP() << "other accounts cannot enter " << p.string();
    }
    unsetenv("QXE_CONFIG_DIR");
    unsetenv("XDG_CONFIG_HOME");
    const std::string home = user.dir.file("www-home");
    std::filesystem::create_directories(home);
    chmod(user.dir.path().c_str(), 0755);
    chmod(home.c_str(), 0755);
    const char* savedHome = getenv("HOME");
    const std::string saved = savedHome ? savedHome : "";
    setenv("HOME", home.c_str(), 1);
    const Outcome o = programtest::run(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                         QMVCMD_PROGRAM, "-R2", fixture("invalid.html")});
    if (savedHome)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    EXPECT_EQ(o.status, InvalidCount) << o.err;
    EXPECT_NE(o.err.find("settings cannot be kept: cannot create the settings folder " + home +
                         "/.config/Brightfold/Quillmark: Permission denied"),
              std::string::npos)
        << o.err;
}

TEST_F(Surroundings, ADamagedSettingsFileIsNamedOnceAndKept)
{
    const std::string file = user.dir.file("config/Brightfold/Quillmark/settings.sqlite");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    chmod(std::filesystem::path(file).parent_path().c_str(), 0700);
    const std::string damaged(4096, '\x5A');
    user.dir.write("config/Brightfold/Quillmark/settings.sqlite", damaged);

    const Outcome o = qmvcmd({"-R2", fixture("invalid.html")});
    EXPECT_EQ(o.status, InvalidCount) << o.err;
    EXPECT_EQ(occurrences(o.err, "the settings file " + file + " is damaged"), 1u) << o.err;
    EXPECT_EQ(readFile(file), damaged) << "left for the user to look at";
}

TEST_F(Surroundings, ASettingsFolderOfAnotherUserIsNotUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving the folder to another user needs root";
    // A setting that would make every validation fail if it were read.
    IsolatedUser::setSetting(u"ValidatorEngineDLLV220-x64", "/nowhere/qxevalidatorV220-x64.so");
    const std::string folder = user.dir.file("config/Brightfold/Quillmark");
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    const Outcome o = qmvcmd({"-R2", fixture("invalid.html")});
    EXPECT_EQ(o.status, InvalidCount) << o.err;
    EXPECT_NE(o.err.find("the settings folder " + folder + " belongs to another user"), std::string::npos) << o.err;
}

TEST_F(Surroundings, AFolderOthersMayWriteFeedsTheEngineNothing)
{
    // The engine keeps its files under the settings folder.
    unsetenv("QXE_CONFIG_DIR");
    const std::string folder = user.dir.file("config/Brightfold/Quillmark");
    const std::string configuration = folder + "/Validator/Default.qxecfg";
    // What another user could leave there: a configuration that silences one of the errors.
    const std::string planted = "# Validator engine settings 1\ndisabledtext=<foo> is not recognized!\n";
    const struct {
        const char* name;
        bool plant;
    } cases[] = {{"a planted configuration is not read", true}, {"no configuration is made", false}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/Validator");
        if (c.plant)
            user.dir.write("config/Brightfold/Quillmark/Validator/Default.qxecfg", planted);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        const Outcome o = qmvcmd({"-R2", fixture("invalid.html")});
        chmod(folder.c_str(), 0700);
        EXPECT_EQ(o.status, InvalidCount) << c.name << "\n" << o.err;
        EXPECT_NE(o.err.find("the settings folder " + folder + " can be written by other users"), std::string::npos)
            << o.err;
        EXPECT_EQ(occurrences(o.err, "settings cannot be kept"), 1u) << o.err;
        if (c.plant)
            EXPECT_EQ(readFile(configuration), planted) << c.name;
        else
            EXPECT_FALSE(std::filesystem::exists(configuration)) << c.name;
    }
}

// The engine's configuration as an earlier build stored it, with the HTML Tidy group on (then the
// default): the first run turns the group off and stores that; turned on again, it stays on.
TEST_F(Surroundings, AConfigurationOfAnEarlierBuildRunsWithoutTheTidyGroupOnce)
{
    const std::string page = user.dir.write(
        "page.html", "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head>\n<body><p><b><b>x</b></b></p></body></html>\n");
    const std::string TidyOnly = "nested emphasis";
    const std::string configuration = user.dir.write(
        "engine/Default.qxecfg", "# Validator engine settings 1\nflag.1029=1\nint.4020=7\n");
    chmod(user.dir.file("engine").c_str(), 0700);
    const Outcome first = qmvcmd({"-E(stdout)", page});
    EXPECT_EQ(first.out.find(TidyOnly), std::string::npos) << first.out;
    std::string stored = readFile(configuration);
    for (const char* line : {"\nversion=2\n", "\nflag.1029=0\n", "\nint.4020=7\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << " in\n" << stored;

    // Turned on again, as Options would store it.
    stored.replace(stored.find("flag.1029=0"), 11, "flag.1029=1");
    std::ofstream(configuration, std::ios::binary | std::ios::trunc) << stored;
    const Outcome on = qmvcmd({"-E(stdout)", page});
    EXPECT_NE(on.out.find(TidyOnly), std::string::npos) << on.out;
    EXPECT_EQ(readFile(configuration), stored);
}

// ---------------------------------------------------------------- engine libraries

namespace {

class EngineTexts : public ProcessorTest {};

}  // namespace

TEST_F(EngineTexts, AnEngineThatCannotBeLoadedSaysWhy)
{
    const std::string notALibrary = user.dir.write("qxevalidatorV220-x64.so", std::string(200, 'x'));
    IsolatedUser::setSetting(u"ValidatorEngineDLLV220-x64", notALibrary);
    EXPECT_EQ(run(doc("a.html")), 2);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(u8(boxes.boxes[0].text), "Cannot load validator DLL \"" + notALibrary + "\". Try reinstalling.");
    // The loader's reason, as additional information.
    EXPECT_NE(u8(boxes.boxes[0].expandedText).find(notALibrary + ": "), std::string::npos)
        << u8(boxes.boxes[0].expandedText);
}

TEST_F(EngineTexts, ALibraryWithoutTheEntryPointsSaysWhichAndWhere)
{
    const std::string libm = "/lib/x86_64-linux-gnu/libm.so.6";
    if (!std::filesystem::exists(libm))
        GTEST_SKIP() << "no " << libm;
    IsolatedUser::setSetting(u"ValidatorEngineDLLV220-x64", libm);
    EXPECT_EQ(run(doc("a.html")), 2);
    ASSERT_FALSE(boxes.boxes.empty());
    const std::string text = u8(boxes.boxes[0].text);
    EXPECT_EQ(text.find("Windows"), std::string::npos) << text;
    EXPECT_NE(text.find("should only be in the program's folder"), std::string::npos) << text;
    EXPECT_NE(text.find("except from the program's folder."), std::string::npos) << text;
    EXPECT_NE(u8(boxes.boxes[0].expandedText).find("undefined symbol: QXEFreeHandle"), std::string::npos)
        << u8(boxes.boxes[0].expandedText);
}
