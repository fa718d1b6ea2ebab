// The engine's handles, ids, global values, configurations, texts and cookies, through the
// binding as the programs call them.
#include "EngineTestSupport.h"

#include <cstddef>
#include <thread>

#include <sys/stat.h>

using namespace enginetest;

namespace {

class EngineApi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.ok()) << KyDynLib::lastError(); }
    ConfigFolder folder;
    BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
};

}  // namespace

TEST_F(EngineApi, HandleKindsAndFreeing)
{
    for (int32_t kind : {1, 2, 9, 33})
        EXPECT_GE(QXEGetNewHandle(kind), 0) << "kind " << kind;
    for (int32_t kind : {0, 3, 7, -1, 34})
        EXPECT_LT(QXEGetNewHandle(kind), 0) << "kind " << kind;
    EXPECT_EQ(QXEGetNumberOfHandles(), 4);
    const int64_t job = QXEGetNewHandle(2);
    EXPECT_EQ(QXEFreeHandle(job, 0), 0);
    EXPECT_LT(QXEFreeHandle(job, 0), 0) << "freed twice";
    EXPECT_LT(QXESetInteger(job, 5001, 6), 0) << "a freed handle is gone";
    EXPECT_EQ(QXEFreeHandle(0, 1), 0);
    EXPECT_EQ(QXEGetNumberOfHandles(), 0);
}

TEST_F(EngineApi, BadHandlesAndIdsGiveNegativeResultsWithoutHarm)
{
    const int64_t config = QXEGetNewHandle(9);
    const int64_t job = QXEGetNewHandle(2);
    const int64_t bad = 999999;
    // Bad handles.
    EXPECT_LT(QXEGetFlag(bad, 1004, 1), 0);
    EXPECT_LT(QXESetFlag(bad, 2000, 1, 1), 0);
    EXPECT_LT(QXEGetIntegerEZ(bad, 6000), 0);
    EXPECT_LT(QXESetInteger(-5, 5001, 6), 0);
    EXPECT_LT(QXEGetInteger2EZ(bad, 15000, 1), 0);
    EXPECT_EQ(QXEGetStringW(bad, 7000), nullptr);
    EXPECT_EQ(QXEGetString2W(bad, 12000, 0), nullptr);
    EXPECT_LT(QXESetStringW(bad, 8000, u"x"), 0);
    EXPECT_LT(QXERunJob(0, config, bad, 0), 0);
    EXPECT_LT(QXERunJob(0, bad, job, 0), 0) << "a configuration handle that does not exist";
    EXPECT_LT(QXERunJob(0, job, job, 0), 0) << "a job is no configuration";
    EXPECT_LT(QXEHTMLConfiguration(0, job, 1), 0);
    EXPECT_LT(QXEGetInteger4EZW(bad, 23000, u"links"), 0);
    EXPECT_EQ(QXEGetString4W(bad, 20000, 0, 0), nullptr);
    EXPECT_EQ(QXEGetString8W(bad, 42001, u"a"), nullptr);
    EXPECT_LT(QXEGetInteger7EZ(bad, 45000, 0, 0), 0);
    EXPECT_LT(QXEFreeObject(const_cast<int64_t*>(&config)), 0) << "not an engine object";
    EXPECT_LT(QXEFreeObject(nullptr), 0);
    QXEEngineVar record;
    EXPECT_LT(QMVGetEngineVar_BatchWizard(bad, u"report_dup_page_title", &record), 0);
    EXPECT_EQ(record.type, 0);
    EXPECT_LT(QMVGetEngineVar_BatchWizard(bad, u"x", nullptr), 0);
    // Ids of another kind of handle, or of no group.
    EXPECT_LT(QXEGetFlag(config, 2000, 1), 0);
    EXPECT_LT(QXEGetFlag(job, 1004, 1), 0);
    EXPECT_LT(QXEGetIntegerEZ(config, 6000), 0);
    EXPECT_LT(QXESetInteger(job, 4003, 1), 0);
    EXPECT_LT(QXESetFlag(job, 2000, 0, 1), 0) << "no bit";
    EXPECT_EQ(QXEGetStringW(job, 7000), nullptr);
    EXPECT_LT(QXEGetFlag2(1004, 1), 0);
    EXPECT_LT(QXEGetInteger3EZ(4005), 0);
    EXPECT_LT(QXESetInteger3(16000, 1), 0) << "the version is the engine's";
    EXPECT_EQ(QXEGetString6W(27000, 0), nullptr);
    EXPECT_EQ(QXEGetString6W(27000, 5), nullptr);
    EXPECT_EQ(QXEGetString6W(12, 1), nullptr);
    EXPECT_LT(QXEDisplayMessage(0, 1, 0), 0);
    EXPECT_LT(QXESetPointer(1, nullptr), 0);
    EXPECT_LT(QXEFreeHandle(job, 7), 0);
    // Entry points that no code calls answer "not supported".
    EXPECT_LT(QXEHandle(), 0);
    EXPECT_LT(QXEGetInteger(job, 5001, nullptr), 0);
    EXPECT_EQ(QXEGetString9W(job, 1, u"x", 0), nullptr);
    EXPECT_LT(QXESpellCheck3W(1, u"x", 0), 0);
    // The handles still work.
    EXPECT_EQ(QXESetInteger(job, 5001, 6), 0);
    EXPECT_EQ(QXEGetIntegerEZ(job, 5001), 6);
}

TEST_F(EngineApi, VersionNamesAndGlobalValues)
{
    EXPECT_EQ(QXEGetInteger3EZ(16000), 220300);
    EXPECT_EQ(QXESetInteger3(16025, 0x51584531), 0);
    EXPECT_EQ(QXESetString3W(17006, u"22.0300"), 0);
    EXPECT_EQ(QXESetString3W(17007, u"Orvane"), 0);
    EXPECT_EQ(u16(QXEGetString3W(17007)), u"Orvane");
    EXPECT_FALSE(u16(QXEGetString3W(17000)).empty());
    const char16_t* names[] = {u"Error", u"Warning", u"Comment", u"Message"};
    for (int32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(u16(QXEGetString6W(27000, n)), names[n - 1]);
    EXPECT_EQ(u16(QXEGetString6W(27002, 12)), u"HTML Tidy");
    EXPECT_EQ(QXESetFlag2(26000, 8, 1), 0);
    EXPECT_EQ(QXEGetFlag2(26000, 8), 1);
    EXPECT_EQ(QXEGetFlag2(26000, 512), 0);
    EXPECT_EQ(QXEGetInteger3EZ(16002), 0) << "no link-check threads";
    EXPECT_EQ(QXEGetInteger3EZ(16011), 1);
    int32_t counter = 7;
    EXPECT_EQ(QXEGetInteger3(16012, &counter), 0);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(u16(QXEGetString5W(24012, u" Red ")), u"#ff0000");
    EXPECT_EQ(QXEGetString5W(24012, u"reddish"), nullptr);
    EXPECT_EQ(QXEDisplayMessage(0, 34003, 0), 1) << "HTML Tidy may run";
}

TEST_F(EngineApi, ValidationModes)
{
    const int64_t config = QXEGetNewHandle(1);
    ASSERT_EQ(QXEGetIntegerEZ(config, 4005), 4);
    std::vector<std::u16string> names;
    for (int64_t i = 0; i < 4; ++i)
        names.push_back(u16(QXEGetString2W(config, 11000, i)));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Full", u"Errors and warnings", u"Errors only", u"Accessibility"}));
    EXPECT_EQ(QXEGetString2W(config, 11000, 4), nullptr);
    EXPECT_EQ(QXEGetInteger4EZW(config, 21011, u"errors ONLY"), 2);
    EXPECT_EQ(QXEGetInteger4EZW(config, 21011, u"Strict"), -1);
    EXPECT_EQ(QXEGetInteger4EZW(config, 21003, u"p"), 1);
    EXPECT_EQ(QXEGetInteger4EZW(config, 21003, u"br"), 0) << "no end tag";
    EXPECT_EQ(QXEGetInteger4EZW(config, 21007, u"blink"), 0);
}

TEST_F(EngineApi, ConfigurationFileIsCreatedSavedAndLoaded)
{
    const int64_t config = QXEGetNewHandle(1);
    ASSERT_EQ(QXESetStringW(config, 7091, u"QXEEditor"), 0);
    EXPECT_EQ(QXEReadFromRegistry(config, 0), 0);
    ASSERT_EQ(QXEHTMLConfiguration(0, config, 1), 0);
    const std::u16string file = u16(QXEGetStringW(config, 7000));
    EXPECT_EQ(file, u16(folder.dir.path() + "/QXEEditor.qxecfg")) << "the first load writes the default file";
    EXPECT_TRUE(std::filesystem::exists(KyWide::toUtf8(file)));
    EXPECT_EQ(u16(QXEGetStringW(config, 7001)), u"22.0300");
    EXPECT_EQ(QXEGetFlag(config, 1004, 0x20000), 0);

    ASSERT_EQ(QXESetFlag(config, 1004, 0x20000, 1), 0);
    ASSERT_EQ(QXESetInteger(config, 4003, 1), 0);
    ASSERT_EQ(QXESetStringW(config, 7002, u"proxy.example"), 0);
    ASSERT_EQ(QXESetStringW(config, 7003, u"3128"), 0);
    ASSERT_EQ(QXEHTMLConfiguration(0, config, 32), 0);
    ASSERT_EQ(QXEWriteToRegistry(0, config, 0), 0);

    const int64_t again = QXEGetNewHandle(1);
    QXESetStringW(again, 7091, u"QXEEditor");
    QXEReadFromRegistry(again, 0);
    EXPECT_EQ(u16(QXEGetStringW(again, 7000)), file) << "the registry names the configuration file";
    ASSERT_EQ(QXEHTMLConfiguration(0, again, 1), 0);
    EXPECT_EQ(QXEGetFlag(again, 1004, 0x20000), 1);
    EXPECT_EQ(QXEGetIntegerEZ(again, 4003), 1);
    EXPECT_EQ(u16(QXEGetStringW(again, 7002)), u"proxy.example");
    EXPECT_EQ(u16(QXEGetStringW(again, 7003)), u"3128");
    EXPECT_EQ(u16(QXEGetStringW(again, 7006)), u"");

    // An unsaved change is saved by the exit check, which never cancels the exit.
    QXESetFlag(again, 1006, 8, 1);
    EXPECT_EQ(QXEHTMLConfiguration(0, again, 256), 0);
    const int64_t third = QXEGetNewHandle(1);
    QXESetStringW(third, 7000, file.c_str());
    ASSERT_EQ(QXEHTMLConfiguration(0, third, 128), 0);
    EXPECT_EQ(QXEGetFlag(third, 1006, 8), 1);
}

// They can hold proxy user names: only their owner may read them.
TEST_F(EngineApi, ConfigurationFilesAndTheirFolderArePrivate)
{
    const std::string validator = folder.dir.file("Brightfold/Validator");
    setenv("QXE_CONFIG_DIR", validator.c_str(), 1);
    const int64_t config = QXEGetNewHandle(9);
    QXESetStringW(config, 7091, u"Default");
    ASSERT_EQ(QXEHTMLConfiguration(0, config, 1), 0);
    ASSERT_EQ(QXEWriteToRegistry(0, config, 0), 0);
    const auto mode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(folder.dir.file("Brightfold")), 0700u);
    EXPECT_EQ(mode(validator), 0700u);
    EXPECT_EQ(mode(validator + "/Default.qxecfg"), 0600u);
    EXPECT_EQ(mode(validator + "/Default.settings"), 0600u);
}

// A folder the user cannot write (a web server's account): the defaults serve from memory.
TEST_F(EngineApi, TheFirstLoadWorksWhereTheDefaultFileCannotBeWritten)
{
    const std::string blocker = folder.dir.write("file", "x");
    setenv("QXE_CONFIG_DIR", (blocker + "/Validator").c_str(), 1);
    const int64_t config = QXEGetNewHandle(9);
    QXESetStringW(config, 7091, u"Default");
    EXPECT_EQ(QXEHTMLConfiguration(0, config, 1), 0);
    EXPECT_EQ(QXEGetIntegerEZ(config, 4005), 4) << "the default values";
    const int64_t results = validateFile(config, fixture("tidy-messages/clean.html"));
    EXPECT_GE(results, 0);
    EXPECT_LT(QXEHTMLConfiguration(0, config, 32), 0) << "an explicit save still says it failed";
}

TEST_F(EngineApi, AConfigurationFileThatCannotBeReadFailsTheLoadButKeepsTheHandle)
{
    const int64_t config = QXEGetNewHandle(9);
    QXESetStringW(config, 7000, u"/no/such/config.qxecfg");
    EXPECT_LT(QXEHTMLConfiguration(0, config, 1), 0);
    EXPECT_EQ(u16(QXEGetStringW(config, 7000)), u"/no/such/config.qxecfg") << "names the file for the message";
    EXPECT_EQ(QXEGetIntegerEZ(config, 4005), 4) << "still usable";
    const std::string garbage = folder.dir.write("garbage.qxecfg", "not a configuration\n");
    QXESetStringW(config, 7000, u16(garbage).c_str());
    EXPECT_LT(QXEHTMLConfiguration(0, config, 1), 0);
    // A Batch Wizard configuration loads the options file named by 7115.
    const int64_t wizard = QXEGetNewHandle(33);
    const std::string veo = folder.dir.write("options.veo", "# Validator engine settings 1\nint.4017=250\n");
    QXESetStringW(wizard, 7091, u"QXEBatchWizard");
    QXESetStringW(wizard, 7115, u16(veo).c_str());
    ASSERT_EQ(QXEHTMLConfiguration(0, wizard, 1), 0);
    EXPECT_EQ(QXEGetIntegerEZ(wizard, 4017), 250);
    EXPECT_EQ(QXEGetIntegerEZ(wizard, 4018), 5000);
}

TEST_F(EngineApi, AJobOptionsFileMustBeReadable)
{
    const int64_t job = QXEGetNewHandle(2);
    EXPECT_LT(QXESetStringW(job, 8005, u"/no/such/options.veo"), 0);
    const std::string veo = folder.dir.write("job.veo", "# Validator engine settings 1\nint.4020=1\n");
    EXPECT_EQ(QXESetStringW(job, 8005, u16(veo).c_str()), 0);
    // Its values apply to that job: at most one error is reported.
    QXESetStringW(job, 8002, u"<p><foo></foo><bar></bar></p>");
    const int64_t results = QXERunJob(0, -1, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(QXEGetIntegerEZ(results, 6000), 1);
}

TEST_F(EngineApi, TextsStayValidUntilTheNextCallOnTheSameThread)
{
    const int64_t config = QXEGetNewHandle(1);
    const char16_t* name = QXEGetString2W(config, 11000, 2);
    ASSERT_NE(name, nullptr);
    std::thread other([&] {
        for (int i = 0; i < 100; ++i)
            QXEGetString2W(config, 11000, i % 4);
    });
    other.join();
    EXPECT_EQ(u16(name), u"Errors only") << "another thread's calls leave this thread's text alone";
}

TEST_F(EngineApi, CookieStore)
{
    EXPECT_EQ(QXEGetCookies(u"https://shop.example.com/cart"), nullptr);
    QXESetCookie(u"session=abc; Path=/; Secure; HttpOnly", u"https://shop.example.com/login");
    QXESetCookie(u"lang=en; Domain=example.com", u"https://shop.example.com/");
    QXESetCookie(u"other=1", u"https://elsewhere.example.net/");
    QXESetCookie(u"evil=1; Domain=example.net", u"https://shop.example.com/") /* refused */;
    auto cookies = [](const char16_t* url) {
        void* object = QXEGetCookies(url);
        if (!object)
            return std::u16string(u"(none)");
        std::u16string text = static_cast<QXECookieObject*>(object)->text;
        EXPECT_EQ(QXEFreeObject(object), 0);
        return text;
    };
    EXPECT_EQ(cookies(u"https://shop.example.com/cart"), u"session=abc; lang=en");
    EXPECT_EQ(cookies(u"http://shop.example.com/cart"), u"lang=en") << "secure cookies need https";
    EXPECT_EQ(cookies(u"https://www.example.com/"), u"lang=en");
    EXPECT_EQ(cookies(u"https://example.net/"), u"(none)");
    QXESetCookie(u"lang=en; Domain=example.com; Max-Age=0", u"https://shop.example.com/");
    EXPECT_EQ(cookies(u"https://www.example.com/"), u"(none)");
    QXESetCookie(nullptr, u"*");
    EXPECT_EQ(cookies(u"https://shop.example.com/cart"), u"(none)");
}

TEST_F(EngineApi, EngineVariableRecord)
{
    static_assert(offsetof(QXEEngineVar, type) == 0);
    static_assert(offsetof(QXEEngineVar, text) == 8);
    static_assert(offsetof(QXEEngineVar, intValue) == 24);
    static_assert(offsetof(QXEEngineVar, floatValue) == 28);
    const int64_t job = QXEGetNewHandle(2);
    QXESetStringW(job, 8002, u"<title>T</title><p>x");
    const int64_t results = QXERunJob(0, -1, job, 0);
    QXEEngineVar record;
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, u"report_dup_page_title", &record), 3);
    EXPECT_EQ(record.type, 3);
    EXPECT_EQ(record.intValue, 1);
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, u"documenttitletext", &record), 2);
    EXPECT_EQ(u16(record.text), u"T");
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, u"no_such_variable", &record), 0);
    EXPECT_EQ(record.type, 0);
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, nullptr, &record), 0);
}

TEST_F(EngineApi, MediaTypeAndScriptTests)
{
    const struct {
        int32_t id;
        const char16_t* type;
        int64_t expected;
    } cases[] = {{25009, u"application/javascript; charset=utf-8", 1}, {25009, u"text/plain", 0},
                 {25010, u"Text/CSS", 1},  {25014, u"image/webp", 1}, {25015, u"application/ogg", 1},
                 {25016, u"audio/ogg", 0}, {25018, u"application/ld+json", 1}, {25019, u"image/svg+xml", 1},
                 {25020, u"image/png", 1}, {25020, u"image/jpeg", 0}, {25022, u"font/woff2", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(QXEGetInteger5EZW(c.id, c.type), c.expected) << c.id << " " << u8(c.type);
    int64_t out = -1;
    EXPECT_EQ(QXEGetInteger5W(25012, u"  JavaScript:void(0)", &out), 1);
    EXPECT_EQ(out, 1);
    EXPECT_LT(QXEGetInteger5W(25003, u"https://example.org/", &out), 0) << "links are not checked";
    EXPECT_EQ(out, 1) << "nothing written";
}
