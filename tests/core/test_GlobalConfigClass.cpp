// The configuration base: folders from the environment, the AppDataFolder setting, the per-user
// temporary folder, the debug log and the user agents.
#include "CoreTestSupport.h"
#include "GlobalConfigClass.h"
#include "KyPath.h"
#include "KyRegistryExW.h"

#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace coretest;

namespace {

std::string str(const StrStore& s) { return u8(s); }

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::string userFolderIn(const std::string& tmp)
{
    return tmp + "/quillmark-" + std::to_string(::geteuid());
}

}  // namespace

TEST(GlobalConfigClass, FoldersFollowTheXdgVariables)
{
    struct Case {
        const char* dataHome;        // null: unset
        const char* documents;       // null: unset
        std::string appData;         // under the sandbox; "" = none
        std::string docs;
    };
    const Case cases[] = {
        {nullptr, nullptr, "home/.local/share/Brightfold/Quillmark", "home"},
        {"data/", nullptr, "data/Brightfold/Quillmark", "home"},
        {"data", "docs", "data/Brightfold/Quillmark", "docs"},
        // Relative values are not folders by the XDG rules: the defaults apply.
        {"relative/data", "relative/docs", "home/.local/share/Brightfold/Quillmark", "home"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        auto absolute = [&box](const char* v) {
            return v[0] == 'r' ? std::string(v) : box.path(v);
        };
        if (c.dataHome) box.env.set("XDG_DATA_HOME", absolute(c.dataHome));
        if (c.documents) box.env.set("XDG_DOCUMENTS_DIR", absolute(c.documents));
        GlobalConfigClass config;
        config.initialize();
        const std::string what = std::string(c.dataHome ? c.dataHome : "-") + " / " + (c.documents ? c.documents : "-");
        EXPECT_EQ(config.appDataAvailable, 1) << what;
        EXPECT_EQ(str(config.appDataFolder), box.path(c.appData)) << what;
        StrStore docs;
        EXPECT_TRUE(GlobalConfigClass::getDocumentsFolder(docs));
        EXPECT_EQ(str(docs), box.path(c.docs)) << what;
        StrStore settings;
        GlobalConfigClass::getSettingsFolder(settings);
        EXPECT_EQ(str(settings), box.path("config/Brightfold/Quillmark"));
        EXPECT_EQ(str(config.getDir_WebView2UserData()), box.path(c.appData) + "/WebView2UserData");
    }
}

TEST(GlobalConfigClass, InstallationFoldersAreTheProgramsOwn)
{
    Sandbox box;
    GlobalConfigClass config;
    config.initialize();
    const std::string install = u8(KyPath::programDirectory());
    ASSERT_FALSE(install.empty());
    EXPECT_EQ(str(config.installFolder), install);
    EXPECT_EQ(str(config.getDir_Styles()), install + "/Styles");
    EXPECT_EQ(str(config.getDir_JSHint()), install + "/JSHint");
    EXPECT_EQ(str(config.getDir_JSLint()), install + "/JSLint");
    EXPECT_EQ(str(config.getDir_NodeJS()), install + "/Node.js");
    EXPECT_EQ(str(config.getPath_NodeJSAux()), install + "/Node.js/node");
    // Made once: a later change of the installation folder does not move them.
    const StrStore* first = &config.getDir_Styles();
    config.installFolder.setString(u"/elsewhere");
    EXPECT_EQ(&config.getDir_Styles(), first);
    EXPECT_EQ(str(config.getDir_Styles()), install + "/Styles");
}

TEST(GlobalConfigClass, NoHomeAndNoDataFolderLeavesApplicationDataUnavailable)
{
    Sandbox box;
    box.env.unset("HOME");
    GlobalConfigClass config;
    config.initialize();
    EXPECT_EQ(config.appDataAvailable, 0);
    EXPECT_EQ(config.appDataFolder.getLength(), 0u);
    StrStore docs(u"x");
    EXPECT_FALSE(GlobalConfigClass::getDocumentsFolder(docs));
    EXPECT_EQ(docs.getLength(), 0u);
    EXPECT_NE(config.registry, nullptr);
}

TEST(GlobalConfigClass, AppDataFolderNoneDisablesTheApplicationDataFolder)
{
    struct Case {
        const char16_t* value;
        unsigned char available;
    };
    for (const Case& c : {Case{u"None", 0}, Case{u"none", 0}, Case{u"NONE", 0}, Case{u"none ", 1}, Case{u"", 1},
                          Case{u"nonexistent", 1}}) {
        Sandbox box;
        {
            KyRegistryExW settings(0);
            ASSERT_TRUE(settings.OpenKey(KyRegFunctions::ProductKey, true));
            ASSERT_TRUE(settings.WriteString(u"AppDataFolder", c.value, 0));
        }
        GlobalConfigClass config;
        config.initialize();
        EXPECT_EQ(config.appDataAvailable, c.available) << u8(std::u16string(c.value));
        EXPECT_EQ(config.appDataFolder.getLength() > 0, c.available == 1);
    }
}

TEST(GlobalConfigClass, InitializePublishesTheObjectUntilItIsDestroyed)
{
    Sandbox box;
    EXPECT_EQ(GlobalConfigClass::getGlobal(), nullptr);
    {
        GlobalConfigClass config;
        EXPECT_EQ(GlobalConfigClass::getGlobal(), nullptr);
        config.initialize();
        EXPECT_EQ(GlobalConfigClass::getGlobal(), &config);
        EXPECT_EQ(GlobalConfigClass::debugLogger(), nullptr);
        config.flags |= GlobalConfigClass::FlagDebugLog;
        EXPECT_EQ(GlobalConfigClass::debugLogger(), &config);
    }
    EXPECT_EQ(GlobalConfigClass::getGlobal(), nullptr);
}

TEST(GlobalConfigClass, TemporaryFolderIsPrivateToTheUser)
{
    Sandbox box;
    StrStore temp;
    ASSERT_TRUE(GlobalConfigClass::getTempPath(temp));
    const std::string folder = userFolderIn(box.path("tmp"));
    EXPECT_EQ(str(temp), folder);
    EXPECT_EQ(modeOf(folder), 0700u);

    // A folder of ours opened to others is closed again.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_TRUE(GlobalConfigClass::getTempPath(temp));
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(GlobalConfigClass, PlantedLinkAtTheTemporaryFolderIsNotUsed)
{
    Sandbox box;
    const std::string elsewhere = box.path("elsewhere");
    std::filesystem::create_directories(elsewhere);
    const std::string fixed = userFolderIn(box.path("tmp"));
    ASSERT_EQ(::symlink(elsewhere.c_str(), fixed.c_str()), 0);

    StrStore temp;
    ASSERT_TRUE(GlobalConfigClass::getTempPath(temp));
    const std::string used = str(temp);
    EXPECT_NE(used, fixed);
    EXPECT_EQ(used.rfind(fixed + "-", 0), 0u) << used;
    EXPECT_EQ(modeOf(used), 0700u);
    // The same folder for the rest of the run.
    ASSERT_TRUE(GlobalConfigClass::getTempPath(temp));
    EXPECT_EQ(str(temp), used);

    GlobalConfigClass config;
    config.DebugLog(u"line");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_FALSE(readFile(used + "/QMVDebugLog-V220.txt").empty());
}

TEST(GlobalConfigClass, DebugLogLineIsTicksEditorAndUtf8Text)
{
    Sandbox box;
    GlobalConfigClass config;
    const std::string file = userFolderIn(box.path("tmp")) + "/QMVDebugLog-V220.txt";
    EXPECT_EQ(str(config.getDebugLogFilename()), file);

    config.DebugLog(u"caf\u00e9 \u2713 \U0001F600 \u05d0");
    config.DebugLog(nullptr);
    config.DebugLog(u"");
    const std::string text = readFile(file);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m,
                                 std::regex("([0-9]+) \\(Editor\\): caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80 "
                                            "\xD7\x90\r\n[0-9]+ \\(Editor\\): \r\n")))
        << text;
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(GlobalConfigClass, TwoThreadsWritingAtOnceNeverMixTheirLines)
{
    Sandbox box;
    GlobalConfigClass config;
    constexpr int perThread = 300;
    auto writer = [&config](char16_t name) {
        for (int i = 0; i < perThread; ++i) {
            std::u16string line = u"thread ";
            line += name;
            line += u" \u00fcber line " + KyWide::fromUtf8(std::to_string(i));
            config.DebugLog(line.c_str());
        }
    };
    std::thread a(writer, u'A'), b(writer, u'B');
    a.join();
    b.join();

    const std::string text = readFile(str(config.getDebugLogFilename()));
    const std::regex line("[0-9]+ \\(Editor\\): thread ([AB]) \xC3\xBC" "ber line ([0-9]+)");
    int next[2] = {0, 0};
    size_t start = 0, lines = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        std::smatch m;
        const std::string one = text.substr(start, end - start);
        ASSERT_TRUE(std::regex_match(one, m, line)) << one;
        // Each thread's lines come in its own order.
        const int who = m[1] == "A" ? 0 : 1;
        EXPECT_EQ(std::stoi(m[2]), next[who]++);
        start = end + 2;
        ++lines;
    }
    EXPECT_EQ(start, text.size());
    EXPECT_EQ(lines, 2u * perThread);
}

TEST(GlobalConfigClass, DebugLogDoesNotFollowAPlantedLink)
{
    Sandbox box;
    GlobalConfigClass config;
    const std::string file = str(config.getDebugLogFilename());
    const std::string victim = box.path("home/victim.txt");
    std::ofstream(victim) << "precious";
    ASSERT_EQ(::symlink(victim.c_str(), file.c_str()), 0);
    config.DebugLog(u"overwrite?");
    EXPECT_EQ(readFile(victim), "precious");
}

TEST(GlobalConfigClass, UserAgentsAndGeneratorLine)
{
    const std::string site = u8(std::u16string(GlobalConfigClass::MakerWebSite));
    StrStore out(u"old");
    EXPECT_EQ(str(GlobalConfigClass::getDefaultAgent(out, 0)), "");
    EXPECT_EQ(str(GlobalConfigClass::getDefaultAgent(out, GlobalConfigClass::AgentDefault)),
              "Quillmark/22.0300 (+" + site + ")");
    EXPECT_EQ(
        str(GlobalConfigClass::getDefaultAgent(out, GlobalConfigClass::AgentDefault | GlobalConfigClass::AgentLong)),
        "Quillmark Orvane (" + site + ")");
    EXPECT_EQ(str(GlobalConfigClass::getGeneratedBy()), "Generated by Quillmark Orvane 2022/v22.0300 (" + site + ")");

    const std::string browser = u8(std::u16string(GlobalConfigClass::BrowserAgent));
    const StrStore agent(u"MyAgent/1.0"), empty(0, size_t{0});
    const StrStore social(u"https://WWW.FaceBook.com/page"), other(u"https://example.org/"), none(u"");
    struct Case {
        const StrStore* agent;
        const StrStore* url;
        std::string expected;
    };
    for (const Case& c : {Case{&agent, &social, browser}, Case{nullptr, &social, browser},
                          Case{&agent, &other, "MyAgent/1.0"}, Case{nullptr, &other, "Quillmark/22.0300 (+" + site + ")"},
                          Case{nullptr, nullptr, "Quillmark/22.0300 (+" + site + ")"}, Case{&agent, &none, "MyAgent/1.0"},
                          Case{&empty, &other, ""}})
        EXPECT_EQ(str(GlobalConfigClass::getUserAgent(c.agent, c.url)), c.expected);
}

TEST(GlobalConfigClass, EnvironmentAnswers)
{
    GlobalConfigClass config;
    StrStore version;
    config.getOSVersion(version);
    EXPECT_TRUE(std::regex_match(str(version), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"))) << str(version);
    EXPECT_FALSE(config.isUnderWine());
    EXPECT_EQ(config.wineState, 0);
    EXPECT_EQ(u8(std::u16string(GlobalConfigClass::getPlatform())), "Linux64");
    EXPECT_EQ(u8(std::u16string(config.getGUIFontName().c_str())), "Sans Serif");
    config.chooseGUIFontName(u"Later");
    EXPECT_EQ(u8(std::u16string(config.getGUIFontName().c_str())), "Sans Serif") << "chosen once";
}
