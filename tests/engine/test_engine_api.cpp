// The engine's handles, ids, global values, configurations, texts and cookies, through the
// binding as the programs call them.
#include "EngineTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

using namespace enginetest;

namespace {

// Drives the engine through its C-style calls and compares what the getters answer with expected
// values. Most tests follow one path: make a handle of some kind, set values on it by id, load a
// configuration or run a job, then query the handle, or the separate results handle that the run
// returns. Order matters: a configuration gets its name or file before its load, and a job its
// text before its run. Cookies and global values belong to no handle, so the cookie tests empty
// the store with a null cookie and "*" when they finish.
class EngineApi : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no engine call is made through
    // a binding that did not load.
    void SetUp() override { ASSERT_TRUE(engine.ok()) << KyDynLib::lastError(); }
    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // engine is bound and is removed only after the engine has gone.
    ConfigFolder folder;
    BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
};

}  // namespace

// Counts open handles exactly, so it relies on starting with none: the four accepted kinds make
// the count 4, and the refused kinds must add nothing to it.
TEST_F(EngineApi, HandleKindsAndFreeing)
{
    for (int32_t kind : {1, 2, 9, 33})
        EXPECT_GE(QXEGetNewHandle(kind), 0) << "kind " << kind;
    for (int32_t kind : {0, 3, 7, -1, 34})
        EXPECT_LT(QXEGetNewHandle(kind), 0) << "kind " << kind;
    EXPECT_EQ(QXEGetNumberOfHandles(), 4);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    EXPECT_EQ(QXEFreeHandle(job, QXEFreeOne), 0);
    EXPECT_LT(QXEFreeHandle(job, QXEFreeOne), 0) << "freed twice";
    EXPECT_LT(QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate), 0) << "a freed handle is gone";
    // With QXEFreeAll the handle argument picks nothing out: 0 is passed and the four handles of
    // the first loop go together, which brings the count to 0.
    EXPECT_EQ(QXEFreeHandle(0, QXEFreeAll), 0);
    EXPECT_EQ(QXEGetNumberOfHandles(), 0);
}

// Goes through the entry points with one wrong argument at a time. The pattern to keep is that
// calls returning numbers answer below zero and calls returning texts answer null, so a caller can
// tell a refusal from a value.
TEST_F(EngineApi, BadHandlesAndIdsGiveNegativeResultsWithoutHarm)
{
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    // Far above the number of handles this test opens, so it cannot match one of them by chance.
    const int64_t bad = 999999;
    // Bad handles.
    EXPECT_LT(QXEGetFlag(bad, QXEConfigWordNetwork, 1), 0);
    EXPECT_LT(QXESetFlag(bad, QXEJobWordOptions, QXEJobOptDefaultRun, 1), 0);
    EXPECT_LT(QXEGetIntegerEZ(bad, QXEResultIntErrors), 0);
    EXPECT_LT(QXESetInteger(-5, QXEJobIntType, QXEJobTypeValidate), 0);
    EXPECT_LT(QXEGetInteger2EZ(bad, QXEMessageType, 1), 0);
    EXPECT_EQ(QXEGetStringW(bad, QXEConfigTextFile), nullptr);
    EXPECT_EQ(QXEGetString2W(bad, QXEResultLineOutput, 0), nullptr);
    EXPECT_LT(QXESetStringW(bad, QXEJobTextFile, u"x"), 0);
    EXPECT_LT(QXERunJob(0, config, bad, 0), 0);
    EXPECT_LT(QXERunJob(0, bad, job, 0), 0) << "a configuration handle that does not exist";
    EXPECT_LT(QXERunJob(0, job, job, 0), 0) << "a job is no configuration";
    EXPECT_LT(QXEHTMLConfiguration(0, job, QXEConfigOpLoad), 0);
    EXPECT_LT(QXEGetInteger4EZW(bad, QXEVariableIndex, u"links"), 0);
    EXPECT_EQ(QXEGetString4W(bad, QXEVariableText, 0, 0), nullptr);
    EXPECT_EQ(QXEGetString8W(bad, QXEAbsoluteLink, u"a"), nullptr);
    EXPECT_LT(QXEGetInteger7EZ(bad, QXEVariableInteger, 0, 0), 0);
    // The address of a local variable is passed as if it were an object from the engine. The
    // engine has to notice that it never handed this pointer out, because freeing it would corrupt
    // the stack or the heap.
    EXPECT_LT(QXEFreeObject(const_cast<int64_t*>(&config)), 0) << "not an engine object";
    EXPECT_LT(QXEFreeObject(nullptr), 0);
    // A failed lookup must still leave type 0 in the caller's record, so code that looks only at
    // the record does not take leftover contents for a value. The call with no record at all has
    // to fail without writing.
    QXEEngineVar record;
    EXPECT_LT(QMVGetEngineVar_BatchWizard(bad, u"report_dup_page_title", &record), 0);
    EXPECT_EQ(record.type, 0);
    EXPECT_LT(QMVGetEngineVar_BatchWizard(bad, u"x", nullptr), 0);
    // Ids of another kind of handle, or of no group.
    EXPECT_LT(QXEGetFlag(config, QXEJobWordOptions, QXEJobOptDefaultRun), 0);
    // The handle exists here but is of the wrong kind: a configuration id on a job is refused just
    // like an unknown handle, and so is a job id on a configuration.
    EXPECT_LT(QXEGetFlag(job, QXEConfigWordNetwork, 1), 0);
    EXPECT_LT(QXEGetIntegerEZ(config, QXEResultIntErrors), 0);
    EXPECT_LT(QXESetInteger(job, QXEConfigIntProxyMode, 1), 0);
    EXPECT_LT(QXESetFlag(job, QXEJobWordOptions, 0, 1), 0) << "no bit";
    EXPECT_EQ(QXEGetStringW(job, QXEConfigTextFile), nullptr);
    EXPECT_LT(QXEGetFlag2(QXEConfigWordNetwork, 1), 0);
    EXPECT_LT(QXEGetInteger3EZ(QXEConfigIntModeCount), 0);
    EXPECT_LT(QXESetInteger3(QXEGlobalIntVersion, 1), 0) << "the version is the engine's";
    // Type names are numbered 1 to 4, so 0 and 5 are the nearest numbers outside the range on
    // either side.
    EXPECT_EQ(QXEGetString6W(QXETypeNames, 0), nullptr);
    EXPECT_EQ(QXEGetString6W(QXETypeNames, 5), nullptr);
    // Raw numbers that name no id, dialog, callback or free mode of qxeapi.h: refused.
    EXPECT_EQ(QXEGetString6W(12, 1), nullptr);
    EXPECT_LT(QXEDisplayMessage(0, 1, 0), 0);
    EXPECT_LT(QXESetPointer(1, nullptr), 0);
    EXPECT_LT(QXEFreeHandle(job, 7), 0);
    // Entry points that no code calls answer "not supported".
    EXPECT_LT(QXEHandle(), 0);
    EXPECT_LT(QXEGetInteger(job, QXEJobIntType, nullptr), 0);
    EXPECT_EQ(QXEGetString9W(job, 1, u"x", 0), nullptr);  // any id
    EXPECT_LT(QXESpellCheck3W(1, u"x", 0), 0);
    // The handles still work.
    EXPECT_EQ(QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate), 0);
    // Reads back what was just set, which shows that the long run of refused calls left the job's
    // own state intact.
    EXPECT_EQ(QXEGetIntegerEZ(job, QXEJobIntType), QXEJobTypeValidate);
}

TEST_F(EngineApi, VersionNamesAndGlobalValues)
{
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntVersion), 220300);
    EXPECT_EQ(QXESetInteger3(QXEGlobalIntCallerId, 0x51584531), 0);
    EXPECT_EQ(QXESetString3W(QXEGlobalTextEditorVersion, u"22.0300"), 0);
    EXPECT_EQ(QXESetString3W(QXEGlobalTextEditionName, u"Orvane"), 0);
    EXPECT_EQ(u16(QXEGetString3W(QXEGlobalTextEditionName)), u"Orvane");
    EXPECT_FALSE(u16(QXEGetString3W(QXEGlobalTextProgramInfo)).empty());
    const char16_t* names[] = {u"Error", u"Warning", u"Comment", u"Message"};
    // The engine counts type names from 1 and the array from 0, hence names[n - 1]: number 1 is
    // "Error" and number 4 is "Message".
    for (int32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(u16(QXEGetString6W(QXETypeNames, n)), names[n - 1]);
    EXPECT_EQ(u16(QXEGetString6W(QXEToolNames, QXEJobTypeTidyAsk)), u"HTML Tidy");
    EXPECT_EQ(QXESetFlag2(QXEGlobalWordControl, QXEControlLoaded, 1), 0);
    EXPECT_EQ(QXEGetFlag2(QXEGlobalWordControl, QXEControlLoaded), 1);
    // Setting one bit of the control word must leave its neighbours alone, so the bit that was not
    // set still reads 0.
    EXPECT_EQ(QXEGetFlag2(QXEGlobalWordControl, QXEControlLinkCacheReset), 0);
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinkThreads), 0) << "no link-check threads";
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntHttps), 1);
    // Starts at 7 so that the 0 expected below can only come from the engine writing it; the
    // return value reports success and the number travels through the pointer.
    int32_t counter = 7;
    EXPECT_EQ(QXEGetInteger3(QXEGlobalIntLinksChecked, &counter), 0);
    EXPECT_EQ(counter, 0);
    // Blanks around the colour name and its case are ignored, so " Red " gives #ff0000. The whole
    // name has to match, which is why "reddish" gives null although it begins with a known colour.
    EXPECT_EQ(u16(QXEGetString5W(QXEColourValue, u" Red ")), u"#ff0000");
    EXPECT_EQ(QXEGetString5W(QXEColourValue, u"reddish"), nullptr);
    EXPECT_EQ(QXEDisplayMessage(0, QXEDialogAskTidy, 0), 1) << "HTML Tidy may run";
}

// Modes are numbered from 0, so with a count of 4 the last valid index is 3 and index 4 gives
// null. The lookup by name is the reverse and ignores case: "errors ONLY" finds the third name,
// index 2, while an unknown name gives -1.
TEST_F(EngineApi, ValidationModes)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    ASSERT_EQ(QXEGetIntegerEZ(config, QXEConfigIntModeCount), 4);
    std::vector<std::u16string> names;
    for (int64_t i = 0; i < 4; ++i)
        names.push_back(u16(QXEGetString2W(config, QXEConfigModeName, i)));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Full", u"Errors and warnings", u"Errors only", u"Accessibility"}));
    EXPECT_EQ(QXEGetString2W(config, QXEConfigModeName, 4), nullptr);
    EXPECT_EQ(QXEGetInteger4EZW(config, QXENameModeIndex, u"errors ONLY"), QXEModeErrorsOnly);
    EXPECT_EQ(QXEGetInteger4EZW(config, QXENameModeIndex, u"Strict"), -1);
    EXPECT_EQ(QXEGetInteger4EZW(config, QXENameHasEndTag, u"p"), 1);
    EXPECT_EQ(QXEGetInteger4EZW(config, QXENameHasEndTag, u"br"), 0) << "no end tag";
    EXPECT_EQ(QXEGetInteger4EZW(config, QXENameKnownElement, u"blink"), 0);
}

TEST_F(EngineApi, ConfigurationFileIsCreatedSavedAndLoaded)
{
    // Uses three handles on one file. The first creates and saves it, the second finds it through
    // the registry, and the third reads it by path, so values seen on a later handle must have
    // come from disk and not from the handle that set them.
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    ASSERT_EQ(QXESetStringW(config, QXEConfigTextName, u"QXEEditor"), 0);
    // Nothing has been written to the registry yet in this test; that counts as success, not as an
    // error, so a first start can go straight on to the load.
    EXPECT_EQ(QXEReadFromRegistry(config, 0), 0);
    ASSERT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    const std::u16string file = u16(QXEGetStringW(config, QXEConfigTextFile));
    EXPECT_EQ(file, u16(folder.dir.path() + "/QXEEditor.qxecfg")) << "the first load writes the default file";
    EXPECT_TRUE(std::filesystem::exists(KyWide::toUtf8(file)));
    EXPECT_EQ(u16(QXEGetStringW(config, QXEConfigTextVersion)), u"22.0300");
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordNetwork, QXEConfigOffline), 0);

    // Changes a flag, an integer and two texts, so that each of these three kinds of value makes
    // the trip through the file.
    ASSERT_EQ(QXESetFlag(config, QXEConfigWordNetwork, QXEConfigOffline, 1), 0);
    ASSERT_EQ(QXESetInteger(config, QXEConfigIntProxyMode, QXEProxyManual), 0);
    ASSERT_EQ(QXESetStringW(config, QXEConfigTextProxyHost, u"proxy.example"), 0);
    ASSERT_EQ(QXESetStringW(config, QXEConfigTextProxyPort, u"3128"), 0);
    ASSERT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpSave), 0);
    // Saving the configuration and writing the registry are separate steps: the first stores the
    // values, the second stores which file holds them. Without the second, the next handle would
    // not learn the file name from the registry.
    ASSERT_EQ(QXEWriteToRegistry(0, config, 0), 0);

    const int64_t again = QXEGetNewHandle(QXEKindEditorConfiguration);
    // The name has to be set before the registry is read, since it is the only thing that links
    // this new handle to the entry saved above. The load comes last because it needs the file name
    // that the registry supplies.
    QXESetStringW(again, QXEConfigTextName, u"QXEEditor");
    QXEReadFromRegistry(again, 0);
    EXPECT_EQ(u16(QXEGetStringW(again, QXEConfigTextFile)), file) << "the registry names the configuration file";
    ASSERT_EQ(QXEHTMLConfiguration(0, again, QXEConfigOpLoad), 0);
    EXPECT_EQ(QXEGetFlag(again, QXEConfigWordNetwork, QXEConfigOffline), 1);
    EXPECT_EQ(QXEGetIntegerEZ(again, QXEConfigIntProxyMode), QXEProxyManual);
    EXPECT_EQ(u16(QXEGetStringW(again, QXEConfigTextProxyHost)), u"proxy.example");
    EXPECT_EQ(u16(QXEGetStringW(again, QXEConfigTextProxyPort)), u"3128");
    EXPECT_EQ(u16(QXEGetStringW(again, QXEConfigTextProxyUser)), u"");

    // An unsaved change is saved by the exit check, which never cancels the exit.
    QXESetFlag(again, QXEConfigWordLogging, QXEConfigLoggingOn, 1);
    EXPECT_EQ(QXEHTMLConfiguration(0, again, QXEConfigOpExitCheck), 0);
    // Gets the path directly and never touches the registry, so the logging flag it reads back
    // proves that the exit check wrote the change to the file.
    const int64_t third = QXEGetNewHandle(QXEKindEditorConfiguration);
    QXESetStringW(third, QXEConfigTextFile, file.c_str());
    ASSERT_EQ(QXEHTMLConfiguration(0, third, QXEConfigOpReload), 0);
    EXPECT_EQ(QXEGetFlag(third, QXEConfigWordLogging, QXEConfigLoggingOn), 1);
}

// They can hold proxy user names: only their owner may read them.
TEST_F(EngineApi, ConfigurationFilesAndTheirFolderArePrivate)
{
    // Neither level of this path exists yet, so the engine has to create both, and the modes
    // checked below include the outer folder as well as the inner one.
    const std::string validator = folder.dir.file("Brightfold/Validator");
    setenv("QXE_CONFIG_DIR", validator.c_str(), 1);
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    QXESetStringW(config, QXEConfigTextName, u"Default");
    ASSERT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    ASSERT_EQ(QXEWriteToRegistry(0, config, 0), 0);
    const auto mode = [](const std::string& path) {
        // Zeroed first, so if stat fails the lambda returns mode 0, which matches none of the
        // expected values. The mask 0777 drops the file type bits and leaves only the permissions.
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
    // A plain file stands where a parent folder would be needed. Creating anything below it fails
    // even for root, whom permission bits alone would not stop, so the test behaves the same under
    // any account.
    const std::string blocker = folder.dir.write("file", "x");
    setenv("QXE_CONFIG_DIR", (blocker + "/Validator").c_str(), 1);
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    QXESetStringW(config, QXEConfigTextName, u"Default");
    // The load reports success although the default file could not be written, whereas the
    // explicit save below reports failure: only a caller who asked for a file is told that there
    // is none.
    EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    EXPECT_EQ(QXEGetIntegerEZ(config, QXEConfigIntModeCount), 4) << "the default values";
    const int64_t results = validateFile(config, fixture("tidy-messages/clean.html"));
    EXPECT_GE(results, 0);
    EXPECT_LT(QXEHTMLConfiguration(0, config, QXEConfigOpSave), 0) << "an explicit save still says it failed";
}

TEST_F(EngineApi, AConfigurationFileThatCannotBeReadFailsTheLoadButKeepsTheHandle)
{
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    QXESetStringW(config, QXEConfigTextFile, u"/no/such/config.qxecfg");
    EXPECT_LT(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    EXPECT_EQ(u16(QXEGetStringW(config, QXEConfigTextFile)), u"/no/such/config.qxecfg") << "names the file for the message";
    EXPECT_EQ(QXEGetIntegerEZ(config, QXEConfigIntModeCount), 4) << "still usable";
    // This file exists and can be read but lacks the settings heading that the other tests' option
    // files begin with, so the load has to fail on its content and not on access.
    const std::string garbage = folder.dir.write("garbage.qxecfg", "not a configuration\n");
    QXESetStringW(config, QXEConfigTextFile, u16(garbage).c_str());
    EXPECT_LT(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    // A Batch Wizard configuration loads the options file named by QXEConfigTextOptionsFile.
    const int64_t wizard = QXEGetNewHandle(QXEKindBatchWizardConfiguration);
    // A settings line has the form kind.id=value. The id is built from the constant, so the text
    // stays right if the numbering changes.
    const std::string veo = folder.dir.write(
        "options.veo", "# Validator engine settings 1\nint." + std::to_string(QXEConfigIntFastResponseMs) + "=250\n");
    QXESetStringW(wizard, QXEConfigTextName, u"QXEBatchWizard");
    QXESetStringW(wizard, QXEConfigTextOptionsFile, u16(veo).c_str());
    ASSERT_EQ(QXEHTMLConfiguration(0, wizard, QXEConfigOpLoad), 0);
    EXPECT_EQ(QXEGetIntegerEZ(wizard, QXEConfigIntFastResponseMs), 250);
    // An id that the options file does not mention keeps its value: the file sets only the fast
    // limit to 250, and the slow one still reads 5000.
    EXPECT_EQ(QXEGetIntegerEZ(wizard, QXEConfigIntSlowResponseMs), 5000);
}

TEST_F(EngineApi, AJobOptionsFileMustBeReadable)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    // The file is read when its name is set and not at the run, so a missing file shows up in the
    // result of this very call.
    EXPECT_LT(QXESetStringW(job, QXEJobTextOptionsFile, u"/no/such/options.veo"), 0);
    const std::string veo =
        folder.dir.write("job.veo", "# Validator engine settings 1\nint." + std::to_string(QXEConfigIntMaxErrors) + "=1\n");
    EXPECT_EQ(QXESetStringW(job, QXEJobTextOptionsFile, u16(veo).c_str()), 0);
    // Its values apply to that job: at most one error is reported.
    QXESetStringW(job, QXEJobTextAppendLines, u"<p><foo></foo><bar></bar></p>");
    // The handle -1 means a run without a configuration, unlike an unknown number such as 999999,
    // which is refused. The text holds two unknown elements, so the single error reported comes
    // from the limit of 1 in the job's options.
    const int64_t results = QXERunJob(0, -1, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntErrors), 1);
}

TEST_F(EngineApi, TextsStayValidUntilTheNextCallOnTheSameThread)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    // The pointer leads into storage the engine owns and reuses. This thread must make no further
    // text call before the comparison, or it would overwrite the text itself.
    const char16_t* name = QXEGetString2W(config, QXEConfigModeName, QXEModeErrorsOnly);
    ASSERT_NE(name, nullptr);
    std::thread other([&] {
        for (int i = 0; i < 100; ++i)
            QXEGetString2W(config, QXEConfigModeName, i % 4);
    });
    // Waiting here guarantees that all 100 calls are over before the text is read. They cycle
    // through the four names, so storage shared between threads would be left holding the last
    // one, "Accessibility", as 99 % 4 is 3.
    other.join();
    EXPECT_EQ(u16(name), u"Errors only") << "another thread's calls leave this thread's text alone";
}

TEST_F(EngineApi, CookieStore)
{
    EXPECT_EQ(QXEGetCookies(u"https://shop.example.com/cart"), nullptr);
    // Sets up the contrasts checked below: this cookie has no Domain and is marked Secure, so it
    // stays with its own host and goes out over https only, while the next one names the parent
    // domain and reaches the sibling host too.
    QXESetCookie(u"session=abc; Path=/; Secure; HttpOnly", u"https://shop.example.com/login");
    QXESetCookie(u"lang=en; Domain=example.com", u"https://shop.example.com/");
    QXESetCookie(u"other=1", u"https://elsewhere.example.net/");
    QXESetCookie(u"evil=1; Domain=example.net", u"https://shop.example.com/") /* refused */;
    auto cookies = [](const char16_t* url) {
        void* object = QXEGetCookies(url);
        if (!object)
            return std::u16string(u"(none)");
        // The text is copied before the object is freed, because the object owns it. The caller
        // must release it with QXEFreeObject and not with delete or free.
        std::u16string text = static_cast<QXECookieObject*>(object)->text;
        EXPECT_EQ(QXEFreeObject(object), 0);
        return text;
    };
    EXPECT_EQ(cookies(u"https://shop.example.com/cart"), u"session=abc; lang=en");
    EXPECT_EQ(cookies(u"http://shop.example.com/cart"), u"lang=en") << "secure cookies need https";
    EXPECT_EQ(cookies(u"https://www.example.com/"), u"lang=en");
    EXPECT_EQ(cookies(u"https://example.net/"), u"(none)");
    // Deleting is done by setting the cookie again with Max-Age=0; name and domain are the same as
    // before, so it replaces the stored one instead of adding a second.
    QXESetCookie(u"lang=en; Domain=example.com; Max-Age=0", u"https://shop.example.com/");
    EXPECT_EQ(cookies(u"https://www.example.com/"), u"(none)");
    QXESetCookie(nullptr, u"*");
    EXPECT_EQ(cookies(u"https://shop.example.com/cart"), u"(none)");
}

namespace {

// Returns a copy of what would be sent and frees the engine's object. A null object, meaning that
// no cookie applies, becomes "(none)", so table rows can state that case as an ordinary text.
std::u16string cookieHeader(const char16_t* url)
{
    void* object = QXEGetCookies(url);
    if (!object)
        return u"(none)";
    std::u16string text = static_cast<QXECookieObject*>(object)->text;
    QXEFreeObject(object);
    return text;
}

}  // namespace

// Each row: cookies set (by the address that answered), then what an address is sent.
TEST_F(EngineApi, CookiesStayWithTheirSites)
{
    struct Set {
        const char16_t* cookie;
        const char16_t* from;
    };
    // One scenario: the sets are applied in order, then one address is asked. The order of the
    // text sent is part of the expectation: in the row on longer paths, b=2 is set second but sent
    // first because its path is the longer one. The IPv6 row uses two different ports, since a
    // cookie is not tied to one.
    struct Row {
        const char* what;
        std::vector<Set> sets;
        const char16_t* to;
        const char16_t* sent;
    } rows[] = {
        // The examples of the cookie RFC.
        {"a session and its language", {{u"SID=31d4d96e407aad42", u"https://www.example.com/"}, {u"lang=en-US", u"https://www.example.com/"}},
         u"https://www.example.com/", u"SID=31d4d96e407aad42; lang=en-US"},
        {"domain cookies reach the subdomains",
         {{u"SID=31d4d96e407aad42; Path=/; Domain=example.com", u"https://www.example.com/"}},
         u"https://docs.example.com/a", u"SID=31d4d96e407aad42"},
        {"a host-only cookie does not", {{u"SID=1; Path=/", u"https://www.example.com/"}}, u"https://docs.example.com/", u"(none)"},
        {"Secure and HttpOnly over https", {{u"SID=31d4d96e407aad42; Path=/; Secure; HttpOnly", u"https://www.example.com/"}},
         u"https://www.example.com/x", u"SID=31d4d96e407aad42"},
        {"Secure is not sent over http", {{u"SID=31d4d96e407aad42; Path=/; Secure", u"https://www.example.com/"}},
         u"http://www.example.com/x", u"(none)"},
        {"a past Expires deletes",
         {{u"lang=en-US; Expires=Wed, 09 Jun 2099 10:18:14 GMT", u"https://www.example.com/"},
          {u"lang=; Expires=Sun, 06 Nov 1994 08:49:37 GMT", u"https://www.example.com/"}},
         u"https://www.example.com/", u"(none)"},
        {"a future Expires keeps", {{u"lang=en-US; Expires=Wed, 09 Jun 2099 10:18:14 GMT", u"https://www.example.com/"}},
         u"https://www.example.com/", u"lang=en-US"},
        {"Max-Age wins over Expires",
         {{u"a=1; Max-Age=3600; Expires=Sun, 06 Nov 1994 08:49:37 GMT", u"https://www.example.com/"}},
         u"https://www.example.com/", u"a=1"},
        {"longer paths first", {{u"a=1; Path=/", u"https://www.example.com/"}, {u"b=2; Path=/docs", u"https://www.example.com/"}},
         u"https://www.example.com/docs/x", u"b=2; a=1"},
        {"a path does not match a longer name", {{u"a=1; Path=/docs", u"https://www.example.com/"}},
         u"https://www.example.com/docsets", u"(none)"},
        {"setting again replaces", {{u"a=1", u"https://www.example.com/"}, {u"a=2", u"https://www.example.com/"}},
         u"https://www.example.com/", u"a=2"},
        // Other sites and public suffixes.
        {"Domain=com is refused", {{u"steal=1; Domain=com", u"https://evil.example.com/"}}, u"https://bank.com/", u"(none)"},
        {"Domain=.com is refused", {{u"steal=1; Domain=.com", u"https://evil.example.com/"}}, u"https://evil.example.com/", u"(none)"},
        {"Domain=co.uk is refused", {{u"steal=1; Domain=co.uk", u"https://shop.example.co.uk/"}}, u"https://bank.co.uk/", u"(none)"},
        {"... and not kept for its own host either", {{u"steal=1; Domain=co.uk", u"https://shop.example.co.uk/"}},
         u"https://shop.example.co.uk/", u"(none)"},
        {"a registrable domain is fine", {{u"ok=1; Domain=example.co.uk", u"https://shop.example.co.uk/"}},
         u"https://www.example.co.uk/", u"ok=1"},
        {"another site's domain is refused", {{u"evil=1; Domain=example.net", u"https://shop.example.com/"}},
         u"https://example.net/", u"(none)"},
        {"a suffix that is the host itself is host-only", {{u"a=1; Domain=github.io", u"https://github.io/"}},
         u"https://github.io/", u"a=1"},
        {"... and not sent to the names under it", {{u"a=1; Domain=github.io", u"https://github.io/"}},
         u"https://someone.github.io/", u"(none)"},
        // Addresses.
        {"Domain on an IP address is host-only", {{u"a=1; Domain=0.0.1", u"http://127.0.0.1/"}}, u"http://10.0.0.1/", u"(none)"},
        {"... and still goes to that address", {{u"a=1; Domain=0.0.1", u"http://127.0.0.1/"}}, u"http://127.0.0.1/", u"a=1"},
        {"no suffix matching among addresses", {{u"a=1; Domain=0.0.1", u"http://127.0.0.1/"}}, u"http://1.127.0.0.1/", u"(none)"},
        {"IPv6", {{u"a=1", u"http://[::1]:8080/"}}, u"http://[::1]:9090/", u"a=1"},
        // Not cookies.
        {"no name", {{u"=1", u"https://www.example.com/"}}, u"https://www.example.com/", u"(none)"},
        {"no equals sign", {{u"lonely", u"https://www.example.com/"}}, u"https://www.example.com/", u"(none)"},
    };
    for (const Row& row : rows) {
        // Each row starts from an empty store; otherwise a cookie left by an earlier row could
        // satisfy or spoil a later one.
        QXESetCookie(nullptr, u"*");
        for (const Set& set : row.sets)
            QXESetCookie(set.cookie, set.from);
        EXPECT_EQ(u8(cookieHeader(row.to).c_str()), u8(row.sent)) << row.what;
    }
    QXESetCookie(nullptr, u"*");
}

TEST_F(EngineApi, CookiesAreCappedPerDomainAndInAll)
{
    QXESetCookie(nullptr, u"*");
    // 20,000 from one host: its newest 50 are kept, set one after another at a steady cost.
    for (int i = 0; i < 20000; ++i)
        QXESetCookie((u"c" + u16(std::to_string(i)) + u"=" + std::u16string(40, u'v')).c_str(), u"http://127.0.0.1/");
    const std::u16string header = cookieHeader(u"http://127.0.0.1/");
    // The values consist of the letter v only, so each equals sign in the header stands for
    // exactly one cookie.
    EXPECT_EQ(std::count(header.begin(), header.end(), u'='), 50);
    EXPECT_NE(header.find(u"c19999="), std::u16string::npos);
    // Numbers 19950 to 19999 are the newest 50, which makes 19949 the last one dropped.
    EXPECT_EQ(header.find(u"c19949="), std::u16string::npos);
    // Fifty cookies of 47 characters (six for the name, the equals sign, forty for the value) and
    // 49 separators of two make 2,448, comfortably below the limit.
    EXPECT_LT(header.size(), 3000u);

    // 20,000 from as many hosts: the 3,000 set last are kept.
    QXESetCookie(nullptr, u"*");
    for (int i = 0; i < 20000; ++i)
        QXESetCookie(u"a=1", (u"http://h" + u16(std::to_string(i)) + u".example.com/").c_str());
    EXPECT_EQ(cookieHeader(u"http://h0.example.com/"), u"(none)");
    EXPECT_EQ(cookieHeader(u"http://h16999.example.com/"), u"(none)");
    // 20,000 less the 3,000 kept is 17,000, so h17000 is the oldest survivor and h16999 the newest
    // loss. These hosts share a parent domain, yet far more than 50 cookies remain: the smaller
    // cap counts by the host that set a host-only cookie, not by the parent domain.
    EXPECT_EQ(cookieHeader(u"http://h17000.example.com/"), u"a=1");
    EXPECT_EQ(cookieHeader(u"http://h19999.example.com/"), u"a=1");
    // A very large cookie is refused.
    QXESetCookie((u"big=" + std::u16string(5000, u'x')).c_str(), u"http://big.example.com/");
    EXPECT_EQ(cookieHeader(u"http://big.example.com/"), u"(none)");
    QXESetCookie(nullptr, u"*");
}

TEST_F(EngineApi, EngineVariableRecord)
{
    // Checked while compiling: callers across the C interface read this record by fixed byte
    // positions, so a field that is moved or resized stops the build instead of giving wrong
    // values at run time.
    static_assert(offsetof(QXEEngineVar, type) == 0);
    static_assert(offsetof(QXEEngineVar, text) == 8);
    static_assert(offsetof(QXEEngineVar, intValue) == 24);
    static_assert(offsetof(QXEEngineVar, floatValue) == 28);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(job, QXEJobTextAppendLines, u"<title>T</title><p>x");
    const int64_t results = QXERunJob(0, -1, job, 0);
    QXEEngineVar record;
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, u"report_dup_page_title", &record), QXEVarInteger);
    EXPECT_EQ(record.type, QXEVarInteger);
    EXPECT_EQ(record.intValue, 1);
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, u"documenttitletext", &record), QXEVarText);
    EXPECT_EQ(u16(record.text), u"T");
    // An unknown name, or none, is an ordinary answer, returned and stored as QXEVarAbsent. Only a
    // bad handle or a missing record makes this call fail with a negative result.
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, u"no_such_variable", &record), QXEVarAbsent);
    EXPECT_EQ(record.type, QXEVarAbsent);
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, nullptr, &record), QXEVarAbsent);
}

TEST_F(EngineApi, MediaTypeAndScriptTests)
{
    const struct {
        int32_t id;
        const char16_t* type;
        int64_t expected;
    } cases[] = {{QXEMediaIsJavaScript, u"application/javascript; charset=utf-8", 1},
                 {QXEMediaIsJavaScript, u"text/plain", 0},
                 {QXEMediaIsCss, u"Text/CSS", 1},
                 {QXEMediaIsImage, u"image/webp", 1},
                 {QXEMediaIsAudio, u"application/ogg", 1},
                 {QXEMediaIsVideo, u"audio/ogg", 0},
                 {QXEMediaIsJson, u"application/ld+json", 1},
                 {QXEMediaIsXml, u"image/svg+xml", 1},
                 {QXEMediaIsPng, u"image/png", 1},
                 {QXEMediaIsPng, u"image/jpeg", 0},
                 {QXEMediaIsFont, u"font/woff2", 1}};
    // The table covers the matching rules: parameters after the semicolon and letter case are
    // ignored, a +json or +xml ending is enough, and application/ogg counts as audio while
    // audio/ogg is not video.
    for (const auto& c : cases)
        EXPECT_EQ(QXEGetInteger5EZW(c.id, c.type), c.expected) << c.id << " " << u8(c.type);
    int64_t out = -1;
    EXPECT_EQ(QXEGetInteger5W(QXEIsScriptText, u"  JavaScript:void(0)", &out), 1);
    EXPECT_EQ(out, 1);
    // On failure the output must stay untouched, so it still holds the 1 written by the call
    // before.
    EXPECT_LT(QXEGetInteger5W(QXELinkStatusType, u"https://example.org/", &out), 0) << "a link never handed over";
    EXPECT_EQ(out, 1) << "nothing written";
}

namespace {
// The signature has to match what the engine calls: the function is registered through a cast to a
// plain pointer, so the compiler cannot notice a difference.
int64_t throwingSpellChecker(const char16_t*, uint32_t)
{
    throw std::runtime_error("the caller's spell checker failed");
}
}  // namespace

TEST_F(EngineApi, AnExceptionFromTheCallersCallbackStaysInsideTheCall)
{
    // The editor's callback throws while the engine checks spelling: the run fails with the
    // entry point's failure result instead of unwinding through the engine's C interface.
    ASSERT_EQ(QXESetPointer(QXECallbackSpellCheck, reinterpret_cast<void*>(&throwingSpellChecker)), 0);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    ASSERT_EQ(QXESetInteger(job, QXEJobIntType, QXEJobTypeSpelling), 0);
    ASSERT_EQ(QXESetStringW(job, QXEJobTextAppendLines, u"<p>some words</p>"), 0);
    // Taken after the job exists and before the run, so an equal count afterwards means that the
    // failed run left no half-made results handle behind.
    const int64_t handles = QXEGetNumberOfHandles();
    EXPECT_EQ(QXERunJob(0, -1, job, 0), QXEFailBadHandle);
    EXPECT_EQ(QXEGetNumberOfHandles(), handles) << "no results handle was made";
    // Null disconnects the callback. The same job is then run again, which shows that neither the
    // job nor the engine was left unusable by the exception.
    QXESetPointer(QXECallbackSpellCheck, nullptr);
    // The engine goes on working.
    const int64_t results = QXERunJob(0, -1, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntTypeMessages), 1) << "no spell checker connected";
}

// Options > Edit HTML Tidy Profiles, Edit Link Checker Config and View Log open the files these
// texts name: the engine's own, where the user named none.
TEST_F(EngineApi, TheEnginesFilesAreNamedWhereTheUserNamedNone)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    const std::string profile = u8(QXEGetStringW(config, QXEConfigTextTidyProfilesFile));
    EXPECT_EQ(profile, folder.dir.file("profiles/Default.cfg")) << "the first profile";
    // The profile name is matched without regard to case: "xhtml" leads to XHTML.cfg, and the path
    // returned carries the spelling of the file.
    QXESetStringW(config, QXEConfigTextTidyProfile, u"xhtml");
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextTidyProfilesFile)), folder.dir.file("profiles/XHTML.cfg"));
    const std::string checker = u8(QXEGetStringW(config, QXEConfigTextLinkCheckerFile));
    EXPECT_EQ(checker, folder.dir.file("LinkChecker.conf"));
    // Asking for the name is enough to create the file; nothing else in this test writes it before
    // it is read here.
    EXPECT_NE(readFile(checker).find("skip="), std::string::npos) << "seeded with its explanation";
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextLogFile)), folder.dir.file("Validation.log"));
    QXESetStringW(config, QXEConfigTextLogFile, u"/elsewhere/my.log");
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextLogFile)), "/elsewhere/my.log") << "the user's name stays";

}

// A message group switched off drops its messages; with logging on every validation adds a line
// to the log file.
TEST_F(EngineApi, MessageGroupsAndTheLog)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    const std::string page = fixture("tidy-messages/clean.html");
    // Runs the same small page and returns two numbers, the messages in total and those in the
    // accessibility category. The page is rewritten with equal content each time, so a difference
    // between two calls comes from the configuration alone.
    auto counts = [&](int32_t mode) {
        const int64_t results = validateFile(config, folder.dir.write("page.html", "<p>one<img src=a.png>\n"), mode);
        std::pair<int64_t, int64_t> out{QXEGetIntegerEZ(results, QXEResultIntMessages), 0};
        // Messages are numbered from 1, so the last index equals the count.
        for (int64_t i = 1; i <= out.first; ++i)
            if (u16(QXEGetString2W(results, QXEMessageCategory, i)) == u"Accessibility") ++out.second;
        return out;
    };
    const auto all = counts(QXEModeAccessibility);
    ASSERT_GT(all.second, 0) << "accessibility messages";
    ASSERT_GT(all.first, all.second) << "and libtidy's others";
    QXESetFlag(config, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 0);
    // Switching a group off must remove exactly its own messages. With 5 in total and 2 on
    // accessibility, this run would give 3 and 0, and the run with libtidy's group off would give
    // 2 and 2.
    EXPECT_EQ(counts(QXEModeAccessibility), std::make_pair(all.first - all.second, int64_t(0)));
    QXESetFlag(config, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 1);
    QXESetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 0);
    EXPECT_EQ(counts(QXEModeAccessibility), std::make_pair(all.second, all.second));
    // Switched back on because the log lines below depend on libtidy's errors being counted.
    QXESetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1);

    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeCss);
    QXESetStringW(job, QXEJobTextAppendLines, u"p { color: red }");
    EXPECT_EQ(QXEGetIntegerEZ(QXERunJob(0, config, job, 0), QXEResultIntMessages), 1);
    QXESetFlag(config, QXEConfigWordCSS, QXEConfigGroupOn, 0);
    // The same job runs twice, and only the CSS group flag changes in between, so the drop from 1
    // to 0 is due to that flag.
    EXPECT_EQ(QXEGetIntegerEZ(QXERunJob(0, config, job, 0), QXEResultIntMessages), 0);

    const std::string log = folder.dir.file("Validation.log");
    validateFile(config, page);
    EXPECT_FALSE(std::filesystem::exists(log)) << "logging is off by default";
    QXESetFlag(config, QXEConfigWordLogging, QXEConfigLoggingOn, 1);
    validateFile(config, page);
    validateFile(config, folder.dir.write("bad.html", "<p><foo>x</foo>\n"));
    const std::string lines = readFile(log);
    // Only the two validations made after logging was switched on leave a line; the earlier ones,
    // among them the first run of this page, must not appear.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    EXPECT_NE(lines.find(page + ": 0 errors, "), std::string::npos) << lines;
    EXPECT_NE(lines.find("bad.html: 1 error, "), std::string::npos) << lines;
}

// A configuration folder that another user could have written is neither read nor written: a
// planted configuration does not decide what the programs run.
TEST_F(EngineApi, AFolderOthersMayWriteIsNotUsed)
{
    const std::string planted = "# Validator engine settings 1\nflag.1004=131072\n";
    folder.dir.write("Default.qxecfg", planted);
    folder.dir.write("Default.settings", "# Validator engine settings 1\ntext.7000=/planted.qxecfg\n");
    // Opens the folder to everyone after the planted files are in place. The mode of the folder is
    // what makes the engine refuse it, whatever the files' own modes are.
    ASSERT_EQ(::chmod(folder.dir.path().c_str(), 0777), 0);
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    // Capturing starts before the first engine call that looks at the folder, because the notice
    // is given once and would otherwise be missed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(QXEReadFromRegistry(config, 0), 0);
    EXPECT_EQ(u16(QXEGetStringW(config, QXEConfigTextFile)), u"") << "the registry was not read";
    // Refusing the folder does not stop the program: the load succeeds on built-in values, while
    // the save and the registry write below fail, since they would have to put something there.
    EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0) << "the defaults serve";
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordNetwork, QXEConfigOffline), 0) << "the planted file was not read";
    // Logging is switched on so that the validation below has a reason to create a log; its
    // absence afterwards shows that the refusal covers the log as well.
    QXESetFlag(config, QXEConfigWordLogging, QXEConfigLoggingOn, 1);
    EXPECT_LT(QXEHTMLConfiguration(0, config, QXEConfigOpSave), 0);
    EXPECT_LT(QXEWriteToRegistry(0, config, 0), 0);
    validateFile(config, fixture("tidy-messages/clean.html"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(folder.dir.file("Default.qxecfg")), planted) << "nor written";
    EXPECT_FALSE(std::filesystem::exists(folder.dir.file("Validation.log")));
    EXPECT_FALSE(std::filesystem::exists(folder.dir.file("profiles")));
    EXPECT_NE(said.find("can be written by other users"), std::string::npos) << said;
    // The first and last positions are equal only if the word does not occur twice, so several
    // refused reads and writes must not repeat the notice. That it appears at all is settled by
    // the check before.
    EXPECT_EQ(said.find("Quillmark"), said.rfind("Quillmark")) << "said once: " << said;
}
