// The engine's handles, ids, global values, configurations, texts and cookies, through the
// binding as the programs call them.
#include "EngineTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

using namespace enginetest;

namespace {

// Drives the engine through its bound C functions and checks what a calling program can observe:
// results, texts, files on disk and callbacks. Most tests follow one path: make a handle, set
// integers, flags or texts on it, load a configuration or run a job, then read values from the
// handle or from the results handle the run returned. A refused call answers with a negative
// number or a null text. Handles, cookies, global values and callbacks belong to the engine rather
// than to a test, so tests that depend on them clear them first or put them back. The fixture
// gives each test its configuration folder and binding.
class EngineApi : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls through a
    // binding that did not load.
    void SetUp() override { ASSERT_TRUE(engine.ok()) << KyDynLib::lastError(); }
    ConfigFolder folder;
    // Members are constructed in the order they are declared and destroyed in reverse, so the
    // folder is ready before the engine is bound and is still there while the engine goes away.
    // Swapping the two would break that.
    BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
};

}  // namespace

TEST_F(EngineApi, HandleKindsAndFreeing)
{
    // These four handles are left open on purpose: the count below relies on them.
    for (int32_t kind : {1, 2, 9, 33})
        EXPECT_GE(QXEGetNewHandle(kind), 0) << "kind " << kind;
    // The refused kinds include neighbours of accepted ones, 3 beside 2 and 34 beside 33, so a
    // plain range check in the engine would not pass.
    for (int32_t kind : {0, 3, 7, -1, 34})
        EXPECT_LT(QXEGetNewHandle(kind), 0) << "kind " << kind;
    // Four handles from the first loop and none from the second: a refused kind must not use up a
    // handle.
    EXPECT_EQ(QXEGetNumberOfHandles(), 4);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    EXPECT_EQ(QXEFreeHandle(job, QXEFreeOne), 0);
    EXPECT_LT(QXEFreeHandle(job, QXEFreeOne), 0) << "freed twice";
    EXPECT_LT(QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate), 0) << "a freed handle is gone";
    // With QXEFreeAll the handle argument is 0, and the four handles still open from the first
    // loop go at once, which the count of 0 confirms.
    EXPECT_EQ(QXEFreeHandle(0, QXEFreeAll), 0);
    EXPECT_EQ(QXEGetNumberOfHandles(), 0);
}

TEST_F(EngineApi, BadHandlesAndIdsGiveNegativeResultsWithoutHarm)
{
    // Two live handles of different kinds, so the later checks can pass a real handle where the
    // wrong kind is the only fault.
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    // A number that this test never received from QXEGetNewHandle.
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
    // The address of a local variable stands for a pointer the engine did not hand out. The call
    // has to recognise that and refuse, since freeing it would corrupt the stack. The const_cast
    // is there because config is const and the parameter is not.
    EXPECT_LT(QXEFreeObject(const_cast<int64_t*>(&config)), 0) << "not an engine object";
    EXPECT_LT(QXEFreeObject(nullptr), 0);
    QXEEngineVar record;
    EXPECT_LT(QMVGetEngineVar_BatchWizard(bad, u"report_dup_page_title", &record), 0);
    // The type has to read 0 after the refused call, so a caller that looks at the record without
    // checking the result finds no value in it.
    EXPECT_EQ(record.type, 0);
    EXPECT_LT(QMVGetEngineVar_BatchWizard(bad, u"x", nullptr), 0);
    // Ids of another kind of handle, or of no group.
    EXPECT_LT(QXEGetFlag(config, QXEJobWordOptions, QXEJobOptDefaultRun), 0);
    // The mirror of the check above: a configuration id asked of a job. Both handles exist, so the
    // refusal has to come from matching the id to the kind of handle.
    EXPECT_LT(QXEGetFlag(job, QXEConfigWordNetwork, 1), 0);
    EXPECT_LT(QXEGetIntegerEZ(config, QXEResultIntErrors), 0);
    EXPECT_LT(QXESetInteger(job, QXEConfigIntProxyMode, 1), 0);
    // The mask is 0 and so selects no bit; the call reports a failure instead of succeeding
    // without any effect.
    EXPECT_LT(QXESetFlag(job, QXEJobWordOptions, 0, 1), 0) << "no bit";
    EXPECT_EQ(QXEGetStringW(job, QXEConfigTextFile), nullptr);
    EXPECT_LT(QXEGetFlag2(QXEConfigWordNetwork, 1), 0);
    EXPECT_LT(QXEGetInteger3EZ(QXEConfigIntModeCount), 0);
    EXPECT_LT(QXESetInteger3(QXEGlobalIntVersion, 1), 0) << "the version is the engine's";
    // Type names are numbered 1 to 4, so 0 and 5 are the nearest numbers outside on either side.
    EXPECT_EQ(QXEGetString6W(QXETypeNames, 0), nullptr);
    EXPECT_EQ(QXEGetString6W(QXETypeNames, 5), nullptr);
    // Raw numbers that name no id, dialog, callback or free mode of qxeapi.h: refused.
    EXPECT_EQ(QXEGetString6W(12, 1), nullptr);
    EXPECT_LT(QXEDisplayMessage(0, 1, 0), 0);
    EXPECT_LT(QXESetPointer(1, nullptr), 0);
    // An unknown free mode must leave the job alone; the write and read at the end of this test
    // use the same handle and would fail if it had been freed.
    EXPECT_LT(QXEFreeHandle(job, 7), 0);
    // Entry points that no code calls answer "not supported".
    EXPECT_LT(QXEHandle(), 0);
    EXPECT_LT(QXEGetInteger(job, QXEJobIntType, nullptr), 0);
    EXPECT_EQ(QXEGetString9W(job, 1, u"x", 0), nullptr);  // any id
    EXPECT_LT(QXESpellCheck3W(1, u"x", 0), 0);
    // The handles still work.
    EXPECT_EQ(QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate), 0);
    EXPECT_EQ(QXEGetIntegerEZ(job, QXEJobIntType), QXEJobTypeValidate);
}

TEST_F(EngineApi, VersionNamesAndGlobalValues)
{
    // The same version is the text "22.0300" in a new configuration: without the dot the digits
    // read 220300. The two have to change together.
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntVersion), 220300);
    EXPECT_EQ(QXESetInteger3(QXEGlobalIntCallerId, 0x51584531), 0);
    EXPECT_EQ(QXESetString3W(QXEGlobalTextEditorVersion, u"22.0300"), 0);
    EXPECT_EQ(QXESetString3W(QXEGlobalTextEditionName, u"Orvane"), 0);
    EXPECT_EQ(u16(QXEGetString3W(QXEGlobalTextEditionName)), u"Orvane");
    EXPECT_FALSE(u16(QXEGetString3W(QXEGlobalTextProgramInfo)).empty());
    const char16_t* names[] = {u"Error", u"Warning", u"Comment", u"Message"};
    // The engine counts type names from 1 and the array from 0, hence names[n - 1]: n = 1 is
    // compared with "Error" and n = 4 with "Message".
    for (int32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(u16(QXEGetString6W(QXETypeNames, n)), names[n - 1]);
    EXPECT_EQ(u16(QXEGetString6W(QXEToolNames, QXEJobTypeTidyAsk)), u"HTML Tidy");
    // Sets one bit of the control word; the two reads below show that this bit is on and that
    // another bit of the same word did not change with it.
    EXPECT_EQ(QXESetFlag2(QXEGlobalWordControl, QXEControlLoaded, 1), 0);
    EXPECT_EQ(QXEGetFlag2(QXEGlobalWordControl, QXEControlLoaded), 1);
    EXPECT_EQ(QXEGetFlag2(QXEGlobalWordControl, QXEControlLinkCacheReset), 0);
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinkThreads), 0) << "no link-check threads";
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntHttps), 1);
    // Starts at a value other than the expected 0, so the check afterwards proves that the call
    // wrote through the pointer. The return value is the success code here, not the count.
    int32_t counter = 7;
    EXPECT_EQ(QXEGetInteger3(QXEGlobalIntLinksChecked, &counter), 0);
    EXPECT_EQ(counter, 0);
    // Every named colour of CSS, as the style checks know them; names only.
    const std::pair<const char16_t*, const char16_t*> colours[] = {
        {u" Red ", u"#ff0000"}, {u"aliceblue", u"#f0f8ff"}, {u"RebeccaPurple", u"#663399"},
        {u"grey", u"#808080"},  {u"reddish", nullptr},      {u"#ff0000", nullptr},
        {u"transparent", nullptr}, {u"r\u00e9d", nullptr},  {u"", nullptr},
    };
    // Names match without regard to case or surrounding spaces, so " Red " gives #ff0000, while a
    // value such as "#ff0000" is not a name and gives null. Null on either side becomes the text
    // "(null)" before comparing, because a std::u16string must not be built from a null pointer.
    for (const auto& [name, value] : colours) {
        const char16_t* got = QXEGetString5W(QXEColourValue, name);
        EXPECT_EQ(got ? std::u16string(got) : u"(null)", value ? std::u16string(value) : u"(null)") << u8(name);
    }
    EXPECT_EQ(QXEDisplayMessage(0, QXEDialogAskTidy, 0), 1) << "HTML Tidy may run";
}

TEST_F(EngineApi, ValidationModes)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    // Fatal on failure, because the loop below reads the names at indexes 0 to 3 and relies on
    // there being four.
    ASSERT_EQ(QXEGetIntegerEZ(config, QXEConfigIntModeCount), 4);
    std::vector<std::u16string> names;
    for (int64_t i = 0; i < 4; ++i)
        names.push_back(u16(QXEGetString2W(config, QXEConfigModeName, i)));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Full", u"Errors and warnings", u"Errors only", u"Accessibility"}));
    // Index 4 is the first one past the end of the four modes and answers null.
    EXPECT_EQ(QXEGetString2W(config, QXEConfigModeName, 4), nullptr);
    // The lookup ignores case and returns the position in the list above, where "Errors only"
    // stands at index 2.
    EXPECT_EQ(QXEGetInteger4EZW(config, QXENameModeIndex, u"errors ONLY"), QXEModeErrorsOnly);
    // An unknown mode gives -1, since 0 is a valid answer: it is the index of "Full".
    EXPECT_EQ(QXEGetInteger4EZW(config, QXENameModeIndex, u"Strict"), -1);
    EXPECT_EQ(QXEGetInteger4EZW(config, QXENameHasEndTag, u"p"), 1);
    EXPECT_EQ(QXEGetInteger4EZW(config, QXENameHasEndTag, u"br"), 0) << "no end tag";
    EXPECT_EQ(QXEGetInteger4EZW(config, QXENameKnownElement, u"blink"), 0);
}

TEST_F(EngineApi, ConfigurationFileIsCreatedSavedAndLoaded)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    // The name comes first because the registry read and the load both go by it: with "QXEEditor"
    // the load ends up at QXEEditor.qxecfg in the configuration folder.
    ASSERT_EQ(QXESetStringW(config, QXEConfigTextName, u"QXEEditor"), 0);
    // Nothing has been stored for this name yet, and that still counts as success.
    EXPECT_EQ(QXEReadFromRegistry(config, 0), 0);
    ASSERT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    // Copied into a string at once, since the returned pointer is good only until the next call on
    // this thread and the path is needed through the whole test.
    const std::u16string file = u16(QXEGetStringW(config, QXEConfigTextFile));
    EXPECT_EQ(file, u16(folder.dir.path() + "/QXEEditor.qxecfg")) << "the first load writes the default file";
    EXPECT_TRUE(std::filesystem::exists(KyWide::toUtf8(file)));
    EXPECT_EQ(u16(QXEGetStringW(config, QXEConfigTextVersion)), u"22.0300");
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordNetwork, QXEConfigOffline), 0);

    // Changes a flag, an integer and two texts, so the round trip through the file covers the
    // three sorts of value a configuration holds. The offline flag was just read as 0, so a 1
    // after reloading can only come from the file.
    ASSERT_EQ(QXESetFlag(config, QXEConfigWordNetwork, QXEConfigOffline, 1), 0);
    ASSERT_EQ(QXESetInteger(config, QXEConfigIntProxyMode, QXEProxyManual), 0);
    ASSERT_EQ(QXESetStringW(config, QXEConfigTextProxyHost, u"proxy.example"), 0);
    ASSERT_EQ(QXESetStringW(config, QXEConfigTextProxyPort, u"3128"), 0);
    ASSERT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpSave), 0);
    // The save writes the values and this call records which file they are in. The second handle
    // below needs both: it learns the path from the registry and then loads the values.
    ASSERT_EQ(QXEWriteToRegistry(0, config, 0), 0);

    // A new handle has none of the changes made to config, so whatever it reports afterwards has
    // come from disk.
    const int64_t again = QXEGetNewHandle(QXEKindEditorConfiguration);
    QXESetStringW(again, QXEConfigTextName, u"QXEEditor");
    QXEReadFromRegistry(again, 0);
    // Checked before the load, so the path is the one the registry supplied and not one the load
    // filled in.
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
    // This handle is given the path directly, without a name or a registry read, and uses
    // QXEConfigOpLoadChosen. The logging flag can therefore have reached it only through the file
    // that the exit check saved.
    const int64_t third = QXEGetNewHandle(QXEKindEditorConfiguration);
    QXESetStringW(third, QXEConfigTextFile, file.c_str());
    ASSERT_EQ(QXEHTMLConfiguration(0, third, QXEConfigOpLoadChosen), 0);
    EXPECT_EQ(QXEGetFlag(third, QXEConfigWordLogging, QXEConfigLoggingOn), 1);
}

// They can hold proxy user names: only their owner may read them.
TEST_F(EngineApi, ConfigurationFilesAndTheirFolderArePrivate)
{
    // The folder lies two levels below the temporary one, so that the permissions of the parent
    // are checked as well as those of the last folder.
    const std::string validator = folder.dir.file("Brightfold/Validator");
    // The engine is already bound at this point. The files expected below are in the new place, so
    // the engine has to look the variable up when it uses the folder and not once at its start.
    setenv("QXE_CONFIG_DIR", validator.c_str(), 1);
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    QXESetStringW(config, QXEConfigTextName, u"Default");
    ASSERT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    // The load creates the .qxecfg file and this call the .settings file; the mode checks at the
    // end need both to exist.
    ASSERT_EQ(QXEWriteToRegistry(0, config, 0), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions: a regular
    // file's 0100600 becomes 0600. If stat fails, the zeroed struct yields 0, which equals none of
    // the expected modes, so the comparison fails too.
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
    // A regular file stands where a folder is needed, so creating anything beneath it fails
    // whatever the user's rights are. Taking away write permission would not stop a test run by
    // root.
    const std::string blocker = folder.dir.write("file", "x");
    setenv("QXE_CONFIG_DIR", (blocker + "/Validator").c_str(), 1);
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    QXESetStringW(config, QXEConfigTextName, u"Default");
    EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    EXPECT_EQ(QXEGetIntegerEZ(config, QXEConfigIntModeCount), 4) << "the default values";
    // The configuration has no file behind it, and a complete validation still has to run on the
    // values in memory.
    const int64_t results = validateFile(config, fixture("tidy-messages/clean.html"));
    EXPECT_GE(results, 0);
    // The first load may carry on without a file because defaults will do, but a save that was
    // asked for must report that nothing was stored.
    EXPECT_LT(QXEHTMLConfiguration(0, config, QXEConfigOpSave), 0) << "an explicit save still says it failed";
}

TEST_F(EngineApi, AConfigurationFileThatCannotBeReadFailsTheLoadButKeepsTheHandle)
{
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    // The path is given explicitly, so the load may not fall back to creating a default file as it
    // does for a configuration that has just a name.
    QXESetStringW(config, QXEConfigTextFile, u"/no/such/config.qxecfg");
    EXPECT_LT(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    EXPECT_EQ(u16(QXEGetStringW(config, QXEConfigTextFile)), u"/no/such/config.qxecfg") << "names the file for the message";
    EXPECT_EQ(QXEGetIntegerEZ(config, QXEConfigIntModeCount), 4) << "still usable";
    // This file exists and can be read, but it lacks the "# Validator engine settings 1" line that
    // the other settings files in these tests begin with, so the load has to reject it for its
    // content.
    const std::string garbage = folder.dir.write("garbage.qxecfg", "not a configuration\n");
    QXESetStringW(config, QXEConfigTextFile, u16(garbage).c_str());
    EXPECT_LT(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    // A Batch Wizard configuration loads the options file named by QXEConfigTextOptionsFile.
    const int64_t wizard = QXEGetNewHandle(QXEKindBatchWizardConfiguration);
    // A settings file is the header line followed by lines of the form kind.id=value. The id is
    // built from the constant, so the test keeps working if the number behind it changes.
    const std::string veo = folder.dir.write(
        "options.veo", "# Validator engine settings 1\nint." + std::to_string(QXEConfigIntFastResponseMs) + "=250\n");
    QXESetStringW(wizard, QXEConfigTextName, u"QXEBatchWizard");
    QXESetStringW(wizard, QXEConfigTextOptionsFile, u16(veo).c_str());
    ASSERT_EQ(QXEHTMLConfiguration(0, wizard, QXEConfigOpLoad), 0);
    // The value from the options file. The slow response time checked next is not in that file and
    // keeps its default of 5000, so loading a partial file leaves the other values as they were.
    EXPECT_EQ(QXEGetIntegerEZ(wizard, QXEConfigIntFastResponseMs), 250);
    EXPECT_EQ(QXEGetIntegerEZ(wizard, QXEConfigIntSlowResponseMs), 5000);
}

TEST_F(EngineApi, AJobOptionsFileMustBeReadable)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    // The file is read when its name is set, so a missing one is reported by this call and not
    // later by the run.
    EXPECT_LT(QXESetStringW(job, QXEJobTextOptionsFile, u"/no/such/options.veo"), 0);
    const std::string veo = folder.dir.write("job.veo", "# Validator engine settings 1\nint." +
                                                            std::to_string(QXEConfigIntMaxErrors) + "=1\nflag." +
                                                            std::to_string(QXEConfigWordAccessibility) + "=0\n");
    EXPECT_EQ(QXESetStringW(job, QXEJobTextOptionsFile, u16(veo).c_str()), 0);
    // Its values apply to that job: at most one error is reported.
    QXESetStringW(job, QXEJobTextAppendLines, u"<p class=\"a\" class=\"b\"><b title=\"c\" title=\"d\">x</b></p>");
    // The text has two duplicated attributes, class on the p and title on the b, so more than one
    // error is there to find and the limit of 1 has something to cut. The -1 takes the place of a
    // configuration handle: the run accepts it, unlike an unknown handle such as 999999.
    const int64_t results = QXERunJob(0, -1, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntErrors), 1);
}

TEST_F(EngineApi, TextsStayValidUntilTheNextCallOnTheSameThread)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    // The raw pointer is kept on purpose. Copying the text here would hide the very thing tested,
    // whether the memory behind it stays unchanged.
    const char16_t* name = QXEGetString2W(config, QXEConfigModeName, QXEModeErrorsOnly);
    ASSERT_NE(name, nullptr);
    // The other thread fetches all four mode names in turn. With one buffer shared by the threads,
    // its last call, i = 99 and so index 3, would leave "Accessibility" behind this pointer.
    std::thread other([&] {
        for (int i = 0; i < 100; ++i)
            QXEGetString2W(config, QXEConfigModeName, i % 4);
    });
    // Joining first means that the other thread's hundred calls are over before the text is
    // compared, so the result does not depend on timing.
    other.join();
    EXPECT_EQ(u16(name), u"Errors only") << "another thread's calls leave this thread's text alone";
}

TEST_F(EngineApi, CookieStore)
{
    // Null, and not an empty object, is the answer when no cookie applies.
    EXPECT_EQ(QXEGetCookies(u"https://shop.example.com/cart"), nullptr);
    // Without a Domain attribute this cookie belongs to shop.example.com alone. The next one names
    // example.com and so reaches the other hosts under it; the checks below depend on that
    // difference.
    QXESetCookie(u"session=abc; Path=/; Secure; HttpOnly", u"https://shop.example.com/login");
    QXESetCookie(u"lang=en; Domain=example.com", u"https://shop.example.com/");
    QXESetCookie(u"other=1", u"https://elsewhere.example.net/");
    QXESetCookie(u"evil=1; Domain=example.net", u"https://shop.example.com/") /* refused */;
    // The object returned belongs to the caller and has to be given back with QXEFreeObject. The
    // text is copied out first, because it lives inside the object.
    auto cookies = [](const char16_t* url) {
        void* object = QXEGetCookies(url);
        if (!object)
            return std::u16string(u"(none)");
        std::u16string text = static_cast<QXECookieObject*>(object)->text;
        EXPECT_EQ(QXEFreeObject(object), 0);
        return text;
    };
    // Both cookies have the path "/", so the one set first comes first.
    EXPECT_EQ(cookies(u"https://shop.example.com/cart"), u"session=abc; lang=en");
    EXPECT_EQ(cookies(u"http://shop.example.com/cart"), u"lang=en") << "secure cookies need https";
    EXPECT_EQ(cookies(u"https://www.example.com/"), u"lang=en");
    EXPECT_EQ(cookies(u"https://example.net/"), u"(none)");
    // Max-Age=0 removes a cookie. Name, domain and path have to be those it was set with, or this
    // would count as a different cookie and the stored one would remain.
    QXESetCookie(u"lang=en; Domain=example.com; Max-Age=0", u"https://shop.example.com/");
    EXPECT_EQ(cookies(u"https://www.example.com/"), u"(none)");
    // A null cookie with the address "*" empties the store. The session cookie was still there for
    // shop.example.com, so the next check shows that the clearing took it away.
    QXESetCookie(nullptr, u"*");
    EXPECT_EQ(cookies(u"https://shop.example.com/cart"), u"(none)");
}

namespace {

// Returns what would be sent to an address, with "(none)" for a null answer so that table rows can
// be compared as plain strings. A real answer contains an equals sign, so the two cannot be
// confused. The object is freed after its text has been copied.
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
    // One cookie line as a server would send it and the address it came from, which decides its
    // default domain and whether its Domain attribute is allowed.
    struct Set {
        const char16_t* cookie;
        const char16_t* from;
    };
    // The rows fill these fields by position: a label for failures, the cookies in the order they
    // are set, the address asked, and the expected text or "(none)". Order matters within sets,
    // since a later cookie can replace or delete an earlier one.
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
        // An address domain-matches only itself: any other Domain refuses the cookie.
        {"Domain=0.0.1 on an address is refused", {{u"a=1; Domain=0.0.1", u"http://127.0.0.1/"}}, u"http://127.0.0.1/", u"(none)"},
        {"Domain=com on an address is refused", {{u"a=1; Domain=com", u"http://127.0.0.1/"}}, u"http://127.0.0.1/", u"(none)"},
        {"Domain=co.uk on an address is refused", {{u"a=1; Domain=co.uk", u"http://127.0.0.1/"}}, u"http://127.0.0.1/", u"(none)"},
        {"another address is refused", {{u"a=1; Domain=127.0.0.2", u"http://127.0.0.1/"}}, u"http://127.0.0.2/", u"(none)"},
        {"... nor kept for the host", {{u"a=1; Domain=127.0.0.2", u"http://127.0.0.1/"}}, u"http://127.0.0.1/", u"(none)"},
        {"Domain=localhost on an address is refused", {{u"a=1; Domain=localhost", u"http://127.0.0.1/"}}, u"http://localhost/", u"(none)"},
        {"Domain naming the address itself", {{u"a=1; Domain=127.0.0.1", u"http://127.0.0.1/"}}, u"http://127.0.0.1/", u"a=1"},
        {"... goes to no other address", {{u"a=1; Domain=127.0.0.1", u"http://127.0.0.1/"}}, u"http://1.127.0.0.1/", u"(none)"},
        {"an address's own cookie is host-only", {{u"a=1", u"http://127.0.0.1/"}}, u"http://10.0.0.1/", u"(none)"},
        {"IPv6", {{u"a=1", u"http://[::1]:8080/"}}, u"http://[::1]:9090/", u"a=1"},
        // Not cookies.
        {"no name", {{u"=1", u"https://www.example.com/"}}, u"https://www.example.com/", u"(none)"},
        {"no equals sign", {{u"lonely", u"https://www.example.com/"}}, u"https://www.example.com/", u"(none)"},
    };
    for (const Row& row : rows) {
        // Emptied before each row, so a row sees just its own cookies. Many rows use the same
        // names and hosts and would otherwise affect one another.
        QXESetCookie(nullptr, u"*");
        for (const Set& set : row.sets)
            QXESetCookie(set.cookie, set.from);
        // Both sides are turned into UTF-8 so that a failure prints readable text; row.what tells
        // which row it was.
        EXPECT_EQ(u8(cookieHeader(row.to).c_str()), u8(row.sent)) << row.what;
    }
    // The last row's cookies are still stored at this point, so they are removed before the test
    // ends.
    QXESetCookie(nullptr, u"*");
}

TEST_F(EngineApi, CookiesAreCappedPerDomainAndInAll)
{
    QXESetCookie(nullptr, u"*");
    // 20,000 from one host: its newest 50 are kept, set one after another at a steady cost.
    for (int i = 0; i < 20000; ++i)
        QXESetCookie((u"c" + u16(std::to_string(i)) + u"=" + std::u16string(40, u'v')).c_str(), u"http://127.0.0.1/");
    // The cookies were numbered 0 to 19999, so the newest fifty are c19950 to c19999.
    const std::u16string header = cookieHeader(u"http://127.0.0.1/");
    // The values consist of the letter v alone, so each cookie adds exactly one equals sign and
    // counting those counts the cookies.
    EXPECT_EQ(std::count(header.begin(), header.end(), u'='), 50);
    EXPECT_NE(header.find(u"c19999="), std::u16string::npos);
    // c19949 is the newest cookie that has to be gone; together with c19999 being present and the
    // count of 50, this fixes which ones were kept.
    EXPECT_EQ(header.find(u"c19949="), std::u16string::npos);
    // Each kept cookie takes 47 characters, 7 for a name such as "c19950=" and 40 for the value.
    // Fifty of them make 2350, and the 49 separators of two characters bring the header to 2448,
    // below the limit of 3000.
    EXPECT_LT(header.size(), 3000u);

    // 20,000 from as many hosts: the 3,000 set last are kept.
    QXESetCookie(nullptr, u"*");
    // The hosts all lie under example.com, yet 3,000 cookies survive. The limit of 50 therefore
    // has to count by the cookie's own host: counted over example.com as a whole, h17000 would be
    // gone too.
    for (int i = 0; i < 20000; ++i)
        QXESetCookie(u"a=1", (u"http://h" + u16(std::to_string(i)) + u".example.com/").c_str());
    EXPECT_EQ(cookieHeader(u"http://h0.example.com/"), u"(none)");
    // The edge of the limit: 20,000 less 3,000 is 17,000, so h16999 is the last host to lose its
    // cookie and h17000 the first to keep it.
    EXPECT_EQ(cookieHeader(u"http://h16999.example.com/"), u"(none)");
    EXPECT_EQ(cookieHeader(u"http://h17000.example.com/"), u"a=1");
    EXPECT_EQ(cookieHeader(u"http://h19999.example.com/"), u"a=1");
    // A very large cookie is refused.
    QXESetCookie((u"big=" + std::u16string(5000, u'x')).c_str(), u"http://big.example.com/");
    // The cookie is 5,004 characters long with its name. It is dropped as a whole and not stored
    // in a shortened form.
    EXPECT_EQ(cookieHeader(u"http://big.example.com/"), u"(none)");
    QXESetCookie(nullptr, u"*");
}

// The page title is the one the document wrote: an empty title element is an empty title, and a
// document without one has none (not the empty element the repair puts in).
TEST_F(EngineApi, TheTitleVariableIsTheDocumentsOwn)
{
    // A null title means that the variable is absent, which the engine has to tell apart from the
    // empty text of the second case.
    const struct {
        const char16_t* source;
        int type;
        const char16_t* title;
    } cases[] = {
        {u"<!DOCTYPE html><html lang=\"en\"><head><title>T</title></head><body><p>x</p></body></html>", QXEVarText, u"T"},
        {u"<!DOCTYPE html><html lang=\"en\"><head><title></title></head><body><p>x</p></body></html>", QXEVarText, u""},
        {u"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"></head><body><p>x</p></body></html>",
         QXEVarAbsent, nullptr},
        {u"<p>no head at all", QXEVarAbsent, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KyWide::toUtf8(c.source));
        // A new job for each case, so that no text from the case before can end up in this one's
        // document.
        const int64_t job = QXEGetNewHandle(QXEKindJob);
        QXESetStringW(job, QXEJobTextAppendLines, c.source);
        const int64_t results = QXERunJob(0, -1, job, 0);
        QXEEngineVar record;
        EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, u"documenttitletext", &record), c.type);
        // The text is compared just for cases that expect one; for an absent variable the type
        // says it all.
        if (c.title) {
            EXPECT_EQ(u16(record.text), c.title);
        }
        // Results and job are separate handles, and both are freed in each round so that they do
        // not pile up over the loop.
        QXEFreeHandle(results, 0);
        QXEFreeHandle(job, 0);
    }
}

TEST_F(EngineApi, EngineVariableRecord)
{
    // The offsets are part of the binary interface shared with the engine. Checking them at
    // compile time means that a moved or resized field stops the build instead of making one side
    // read the wrong bytes. The integer at 24 and the float at 28 do not overlap, so they are two
    // fields and not a union.
    static_assert(offsetof(QXEEngineVar, type) == 0);
    static_assert(offsetof(QXEEngineVar, text) == 8);
    static_assert(offsetof(QXEEngineVar, intValue) == 24);
    static_assert(offsetof(QXEEngineVar, floatValue) == 28);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(job, QXEJobTextAppendLines, u"<title>T</title><p>x");
    const int64_t results = QXERunJob(0, -1, job, 0);
    QXEEngineVar record;
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, u"report_dup_page_title", &record), QXEVarInteger);
    // The type is given twice, as the return value and in the record, and the two have to agree.
    EXPECT_EQ(record.type, QXEVarInteger);
    EXPECT_EQ(record.intValue, 1);
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, u"documenttitletext", &record), QXEVarText);
    EXPECT_EQ(u16(record.text), u"T");
    // The record still holds the title's text type from the call before, so the check of its type
    // below shows that a lookup that finds nothing overwrites it. An unknown name on a valid
    // results handle is answered as absent, where an invalid handle gives a negative result.
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, u"no_such_variable", &record), QXEVarAbsent);
    EXPECT_EQ(record.type, QXEVarAbsent);
    // A null name is treated like one that no variable has.
    EXPECT_EQ(QMVGetEngineVar_BatchWizard(results, nullptr, &record), QXEVarAbsent);
}

TEST_F(EngineApi, MediaTypeAndScriptTests)
{
    // The cases pin down how a type is read: parameters after a semicolon are ignored, case does
    // not matter, and the +json and +xml endings count. application/ogg passes as audio, while
    // audio/ogg does not pass as video.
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
    for (const auto& c : cases)
        EXPECT_EQ(QXEGetInteger5EZW(c.id, c.type), c.expected) << c.id << " " << u8(c.type);
    int64_t out = -1;
    // Leading spaces and the case of the scheme do not hide a script address.
    EXPECT_EQ(QXEGetInteger5W(QXEIsScriptText, u"  JavaScript:void(0)", &out), 1);
    EXPECT_EQ(out, 1);
    // The variable still holds the 1 of the call before, so the check that follows shows that a
    // failing call leaves the caller's variable alone.
    EXPECT_LT(QXEGetInteger5W(QXELinkStatusType, u"https://example.org/", &out), 0) << "a link never handed over";
    EXPECT_EQ(out, 1) << "nothing written";
}

namespace {
// Its address is passed to the engine as a void pointer, so the compiler cannot check the
// parameters or the result type. They have to be kept in step by hand with the way the engine
// calls a spell checker.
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
    // Counted after the job was made, so an equal count after the run means that the failed run
    // left no handle behind.
    const int64_t handles = QXEGetNumberOfHandles();
    // Compares with the exact failure code, so a run that fails in some other way is noticed.
    EXPECT_EQ(QXERunJob(0, -1, job, 0), QXEFailBadHandle);
    EXPECT_EQ(QXEGetNumberOfHandles(), handles) << "no results handle was made";
    // The callback has to be taken out before the job runs again, or the second run would throw
    // and fail like the first.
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
    // Nothing has been set or loaded on this handle, so the path is what the engine supplies by
    // itself.
    const std::string profile = u8(QXEGetStringW(config, QXEConfigTextTidyProfilesFile));
    EXPECT_EQ(profile, folder.dir.file("profiles/Default.cfg")) << "the first profile";
    // The profile is chosen as "xhtml" and the answer is XHTML.cfg: the name is matched without
    // regard to case and the path has the spelling of the file. The profile's name decides the
    // path, though no file name was set.
    QXESetStringW(config, QXEConfigTextTidyProfile, u"xhtml");
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextTidyProfilesFile)), folder.dir.file("profiles/XHTML.cfg"));
    const std::string checker = u8(QXEGetStringW(config, QXEConfigTextLinkCheckerFile));
    EXPECT_EQ(checker, folder.dir.file("LinkChecker.conf"));
    // The engine does more than name the file: by the time the path has been returned, a file with
    // content is there to open.
    EXPECT_NE(readFile(checker).find("skip="), std::string::npos) << "seeded with its explanation";
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextLogFile)), folder.dir.file("Validation.log"));
    QXESetStringW(config, QXEConfigTextLogFile, u"/elsewhere/my.log");
    EXPECT_EQ(u8(QXEGetStringW(config, QXEConfigTextLogFile)), "/elsewhere/my.log") << "the user's name stays";

}

// A message group switched off drops its messages (the accessibility mode reports its own group
// whatever the switch); with logging on every validation adds a line to the log file.
TEST_F(EngineApi, MessageGroupsAndTheLog)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    // libtidy's own messages are the HTML Tidy group's, off by default.
    QXESetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1);
    // Used for the log checks near the end; the message counts below work on a page of their own.
    const std::string page = fixture("tidy-messages/clean.html");
    // Validates a small page whose img has no alt and returns two numbers: all messages, and those
    // among them that carry the accessibility flag. Messages are numbered from 1, so the loop runs
    // up to and including the total.
    auto counts = [&](int32_t mode) {
        const int64_t results = validateFile(config, folder.dir.write("page.html", "<p>one<img src=a.png>\n"), mode);
        std::pair<int64_t, int64_t> out{QXEGetIntegerEZ(results, QXEResultIntMessages), 0};
        for (int64_t i = 1; i <= out.first; ++i)
            if (QXEGetInteger2EZ(results, QXEMessageFlags, i) & QXEMessageAccessibility) ++out.second;
        return out;
    };
    // The reference the later counts are measured against, taken with both message groups on. The
    // two assertions after it make sure that there are messages of both sorts, since the
    // arithmetic below would otherwise prove nothing.
    const auto all = counts(QXEModeAccessibility);
    ASSERT_GT(all.second, 0) << "accessibility messages";
    ASSERT_GT(all.first, all.second) << "and libtidy's others";
    EXPECT_EQ(counts(QXEModeFull), all) << "the full mode with the group on";
    // Switches the accessibility group off for the next two counts. If the reference were 6
    // messages with 2 of them flagged, the full mode would now have to give 6 - 2 + 1 = 5 messages
    // and none flagged.
    QXESetFlag(config, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 0);
    // The img's missing alt is one message of the markup and of accessibility: without the group
    // it stays, a markup message only.
    EXPECT_EQ(counts(QXEModeFull), std::make_pair(all.first - all.second + 1, int64_t(0)));
    // The same switch has no effect in the accessibility mode, so the pair equals the reference
    // again.
    EXPECT_EQ(counts(QXEModeAccessibility), all);
    QXESetFlag(config, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 1);
    // The accessibility group is back on by now, so what is missing from the next count is due to
    // the HTML Tidy group alone.
    QXESetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 0);
    // The engine's own findings (the img's missing alt, one message with its accessibility
    // failure, the head's missing title and the missing doctype) stay.
    EXPECT_EQ(counts(QXEModeAccessibility), std::make_pair(all.second + 2, all.second));
    QXESetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1);

    // The same rule for another group and another kind of job: the misspelt property gives one
    // message until the CSS group is switched off. The job is run again unchanged, so the
    // configuration is the one thing that differs.
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeCss);
    QXESetStringW(job, QXEJobTextAppendLines, u"p { colr: red }");
    EXPECT_EQ(QXEGetIntegerEZ(QXERunJob(0, config, job, 0), QXEResultIntMessages), 1);
    QXESetFlag(config, QXEConfigWordCSS, QXEConfigGroupOn, 0);
    // The run itself still has to succeed: reading from a handle that does not exist gives a
    // negative number and not 0.
    EXPECT_EQ(QXEGetIntegerEZ(QXERunJob(0, config, job, 0), QXEResultIntMessages), 0);

    const std::string log = folder.dir.file("Validation.log");
    QXESetFlag(config, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 0);  // the markup's errors are counted
    // Runs with logging off and must leave no trace. The two lines expected further down belong to
    // the two validations made after logging was switched on.
    validateFile(config, page);
    EXPECT_FALSE(std::filesystem::exists(log)) << "logging is off by default";
    QXESetFlag(config, QXEConfigWordLogging, QXEConfigLoggingOn, 1);
    validateFile(config, page);
    validateFile(config, folder.dir.write("bad.html", "<p><foo>x</foo>\n"));
    const std::string lines = readFile(log);
    // One line break for each logged validation, so 2 also rules out an entry that is spread over
    // several lines.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    EXPECT_NE(lines.find(page + ": 0 errors, "), std::string::npos) << lines;
    EXPECT_NE(lines.find("bad.html: 3 errors, "), std::string::npos) << lines;
}

// A configuration an earlier build stored, when the HTML Tidy group was on by default, has that
// group turned off at its first load, and the file records it; what the user chose besides, a file
// stored since and a choice made after the upgrade stay as they are.
TEST_F(EngineApi, StoredConfigurationsOfEarlierBuildsTurnTheTidyGroupOffOnce)
{
    const std::string earlier = readFile(fixture("stored-settings/earlier-build.qxecfg"));
    // The stored line behind QXEConfigWordTidyMessages, with its line break so that a whole line
    // is replaced further down. The checks on the rewritten file depend on this id staying the
    // same.
    const std::string tidyOn = "flag.1029=1\n";
    // Has to be fatal: the replace below would throw if the position were npos.
    ASSERT_NE(earlier.find(tidyOn), std::string::npos);
    std::string earlierOff = earlier;
    earlierOff.replace(earlierOff.find(tidyOn), tidyOn.size(), "flag.1029=0\n");
    const std::string header = "# Validator engine settings 1\n";
    // tidyAfter is whether the group is on after loading, and rewritten is whether the load may
    // change the file. The second case shows that an old file with nothing to turn off is left
    // byte for byte as it was; the last two show that a file with version 2 or higher keeps its
    // group on.
    const struct {
        const char* name;
        std::string stored;
        bool tidyAfter;
        bool rewritten;
    } cases[] = {
        {"an earlier build's defaults", earlier, false, true},
        {"an earlier build's file with the group off", earlierOff, false, false},
        {"this version's file with the group on", header + "version=2\nflag.1004=131072\nflag.1029=1\n", true, false},
        {"a later version's file", header + "version=3\nflag.1004=131072\nflag.1029=1\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Where an earlier build's registry says the configuration lives.
        const std::string stored = folder.dir.write("Mine.qxecfg", c.stored);
        // The settings file maps the name "Default" to the stored file through its text.7000 line.
        // Without it, the load would go to Default.qxecfg and not to Mine.qxecfg.
        folder.dir.write("Default.settings", header + "text.7000=" + stored + "\n");
        // Does what a program does at its start, in the order that matters: set the name, read the
        // registry to learn the path, then load that file. It makes a new handle each time, so
        // nothing is carried over in memory between loads.
        const auto load = [] {
            const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
            QXESetStringW(config, QXEConfigTextName, u"Default");
            EXPECT_EQ(QXEReadFromRegistry(config, 0), 0);
            EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
            return config;
        };
        const int64_t config = load();
        EXPECT_EQ(QXEGetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn), c.tidyAfter ? 1 : 0);
        // The flag.1004=131072 line in the stored files is what turns the offline flag on. It has
        // to survive whether or not the load changes the file.
        EXPECT_EQ(QXEGetFlag(config, QXEConfigWordNetwork, QXEConfigOffline), 1) << "the user's own choice";
        const std::string after = readFile(stored);
        // The searched texts begin and end with a line break so that they match whole lines:
        // "version=2" alone would also be found in "version=20".
        if (c.rewritten) {
            EXPECT_NE(after.find("\nversion=2\n"), std::string::npos) << after;
            EXPECT_NE(after.find("\nflag.1029=0\n"), std::string::npos) << after;
            EXPECT_NE(after.find("\nflag.1004=131072\n"), std::string::npos) << after;
        } else {
            EXPECT_EQ(after, c.stored) << "left as it was";
        }
        // The file now holds what the first load left there, so this shows that the upgraded form
        // is read back with the same result. The comparison after it shows that a second load does
        // not write the file again.
        EXPECT_EQ(QXEGetFlag(load(), QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn), c.tidyAfter ? 1 : 0)
            << "a second load reads the same";
        EXPECT_EQ(readFile(stored), after);
    }
    // Turned on again after the upgrade and saved, the group stays on.
    folder.dir.write("Mine.qxecfg", earlier);
    // Default.settings is still there from the last case and names Mine.qxecfg, so this handle
    // finds the earlier build's file that was just put back.
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    QXESetStringW(config, QXEConfigTextName, u"Default");
    QXEReadFromRegistry(config, 0);
    ASSERT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0);
    // The load has just turned the group off and recorded version 2 in the file. Turning the group
    // on and saving therefore leaves a version 2 file with the group on, and the next load has to
    // respect it.
    ASSERT_EQ(QXESetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1), 0);
    ASSERT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpSave), 0);
    const int64_t again = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    QXESetStringW(again, QXEConfigTextName, u"Default");
    QXEReadFromRegistry(again, 0);
    ASSERT_EQ(QXEHTMLConfiguration(0, again, QXEConfigOpLoad), 0);
    EXPECT_EQ(QXEGetFlag(again, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn), 1);
}

// A configuration folder that another user could have written is neither read nor written: a
// planted configuration does not decide what the programs run.
TEST_F(EngineApi, AFolderOthersMayWriteIsNotUsed)
{
    // The offline flag set here is off by default, so reading it later tells whether this file was
    // used.
    const std::string planted = "# Validator engine settings 1\nflag.1004=131072\n";
    folder.dir.write("Default.qxecfg", planted);
    folder.dir.write("Default.settings", "# Validator engine settings 1\ntext.7000=/planted.qxecfg\n");
    // Done after the two files are written, so they look like files that were already there when
    // the folder's permissions were found to be too wide.
    ASSERT_EQ(::chmod(folder.dir.path().c_str(), 0777), 0);
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    // Capturing starts before the first call that looks at the folder, since the message is
    // expected just once and could otherwise be missed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(QXEReadFromRegistry(config, 0), 0);
    // The settings file names /planted.qxecfg, so an empty text shows that the entry was passed
    // over although the call reported success.
    EXPECT_EQ(u16(QXEGetStringW(config, QXEConfigTextFile)), u"") << "the registry was not read";
    EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpLoad), 0) << "the defaults serve";
    EXPECT_EQ(QXEGetFlag(config, QXEConfigWordNetwork, QXEConfigOffline), 0) << "the planted file was not read";
    // Logging is off by default. With it on, the validation below has a reason to write
    // Validation.log, so the log's absence is due to the folder and not to the setting.
    QXESetFlag(config, QXEConfigWordLogging, QXEConfigLoggingOn, 1);
    // Loading may fall back to the defaults, but the explicit writes to the file and to the
    // registry have to report a failure.
    EXPECT_LT(QXEHTMLConfiguration(0, config, QXEConfigOpSave), 0);
    EXPECT_LT(QXEWriteToRegistry(0, config, 0), 0);
    validateFile(config, fixture("tidy-messages/clean.html"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(folder.dir.file("Default.qxecfg")), planted) << "nor written";
    EXPECT_FALSE(std::filesystem::exists(folder.dir.file("Validation.log")));
    EXPECT_FALSE(std::filesystem::exists(folder.dir.file("profiles")));
    EXPECT_NE(said.find("can be written by other users"), std::string::npos) << said;
    // The first and the last occurrence are at the same place, so the message was not repeated,
    // although several calls above came upon the same folder.
    EXPECT_EQ(said.find("Quillmark"), said.rfind("Quillmark")) << "said once: " << said;
}

// An engine text answer: none where none is expected, else that text.
namespace {
void expectText(const char16_t* answer, const char16_t* expected, const char16_t* about)
{
    // An expected null is compared as a pointer, before anything tries to read a text from the
    // answer. In the other case the answer goes through u16, because comparing two char16_t
    // pointers would compare addresses and not contents.
    if (!expected)
        EXPECT_EQ(answer, nullptr) << u8(about);
    else
        EXPECT_EQ(u16(answer), expected) << u8(about);
}
}  // namespace

TEST_F(EngineApi, DynamicHelpKnowsEachKindOfNameWithADescription)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    // Names match without regard to case, as Grid-Template-Areas and ARIA-LIVE show. The function
    // query also covers pseudo-classes and pseudo-elements such as nth-child and before, given
    // without their colons.
    const struct {
        int32_t query;
        const char16_t* name;
        int64_t known;
    } names[] = {
        {QXENameCssProperty, u"background-color", 1}, {QXENameCssProperty, u"Grid-Template-Areas", 1},
        {QXENameCssProperty, u"colour", 0},           {QXENameCssProperty, u"hover", 0},
        {QXENameFunction, u"rgb", 1},                 {QXENameFunction, u"translateX", 1},
        {QXENameFunction, u"nth-child", 1},           {QXENameFunction, u"before", 1},
        {QXENameFunction, u"rgbb", 0},                {QXENameBeforeColon, u"min-width", 1},
        {QXENameBeforeColon, u"prefers-color-scheme", 1}, {QXENameBeforeColon, u"p", 0},
        {QXENameAriaAttribute, u"aria-label", 1},     {QXENameAriaAttribute, u"ARIA-LIVE", 1},
        {QXENameAriaAttribute, u"aria-colour", 0},    {QXENameAriaAttribute, u"role", 0},
    };
    for (const auto& n : names)
        EXPECT_EQ(QXEGetInteger4EZW(config, n.query, n.name), n.known) << u8(n.name) << " " << n.query;

    // A description is the bare sentence, while an intro puts the name in front as it is written
    // in CSS: "z-index:" for a property, "minmax():" for a function, ":hover:" for a pseudo-class
    // and "::selection:" for a pseudo-element. The element query answers for attributes too, such
    // as href and aria-hidden.
    const struct {
        int32_t query;
        const char16_t* name;
        const char16_t* text;   // null: unknown
    } texts[] = {
        {QXECssPropertyDescription, u"background-color", u"The background colour."},
        {QXECssPropertyIntro, u"z-index", u"z-index: The stacking order of positioned boxes."},
        {QXEElementDescription, u"BLOCKQUOTE", u"A longer quotation, usually from another source."},
        {QXEElementDescription, u"title", u"The document's title, shown in the browser's tab and in search results."},
        {QXEElementDescription, u"aria-hidden", u"Whether the element is hidden from assistive technology."},
        {QXEElementDescription, u"href", u"The address of a link's target."},
        {QXECssFunctionDescription, u"calc", u"A value computed from an expression, mixing units."},
        {QXECssFunctionDescription, u"first-line", u"The first line of a block."},
        {QXECssFunctionDescription, u"focus-visible",
         u"An element that has the focus, when the browser shows it (usually from the keyboard)."},
        {QXECssFunctionDescription, u"orientation", u"Whether the viewport is in portrait or landscape orientation."},
        {QXECssFunctionIntro, u"minmax", u"minmax(): A grid track size range between a minimum and a maximum."},
        {QXECssFunctionIntro, u"selection", u"::selection: The text the user has selected."},
        {QXECssFunctionIntro, u"hover", u":hover: An element under the mouse pointer."},
        {QXECssPropertyDescription, u"", nullptr},
        {QXEElementDescription, u"blink", nullptr},
        {QXECssFunctionIntro, u"min-width", nullptr},
    };
    for (const auto& t : texts) {
        expectText(QXEGetString5W(t.query, t.name), t.text, t.name);
    }
    // Every element the engine knows has a description.
    for (const char16_t* element : {u"a", u"abbr", u"article", u"bdi", u"canvas", u"data", u"details", u"dialog",
                                    u"figcaption", u"hgroup", u"main", u"mark", u"meter", u"picture", u"search",
                                    u"slot", u"template", u"time", u"track", u"wbr", u"center", u"font"}) {
        // The two lookups are separate, so this catches an element that the engine accepts but has
        // no text for.
        EXPECT_EQ(QXEGetInteger4EZW(config, QXENameKnownElement, element), 1) << u8(element);
        EXPECT_NE(QXEGetString5W(QXEElementDescription, element), nullptr) << u8(element);
    }
}

TEST_F(EngineApi, PathMappingsOfTheConfigurationMapLocalPathsToAddresses)
{
    EXPECT_EQ(QXEGetString5W(QXEPathToUrl, u"/srv/site/index.html"), nullptr) << "no configuration: no mapping";
    // The path queries take no handle. They answer from a configuration that exists at the time,
    // which is why the test asks before one is made, while it exists and after it is freed.
    const int64_t editor = QXEGetNewHandle(QXEKindEditorConfiguration);
    EXPECT_EQ(QXEGetString5W(QXEPathToUrl, u"/srv/site/index.html"), nullptr) << "no mappings";
    // One mapping to a line, folder and address parted by a bar. Spaces around the bar and a slash
    // at the end make no difference, and a line without a bar is skipped without failing the call.
    ASSERT_EQ(QXESetStringW(editor, QXEConfigTextPathMappings,
                            u"/srv/site|https://www.example.org\n"
                            u"/srv/site/blog/ | https://blog.example.org/\n"
                            u"not a mapping\n"),
              0);
    const struct {
        int32_t query;
        const char16_t* path;
        const char16_t* answer;
    } cases[] = {
        {QXEPathToUrl, u"/srv/site/index.html", u"https://www.example.org/index.html"},
        {QXEPathToUrl, u"/srv/site/docs/a b\u00e9.html", u"https://www.example.org/docs/a%20b%C3%A9.html"},
        {QXEPathToUrl, u"/srv/site/blog/2024/post.html", u"https://blog.example.org/2024/post.html"},
        {QXEPathToUrl, u"file:///srv/site/a%20b.html", u"https://www.example.org/a%20b.html"},
        {QXEPathToUrl, u"/srv/site", u"https://www.example.org/"},
        {QXEPathToUrl, u"/srv/siteother/index.html", nullptr},
        {QXEPathToUrl, u"/home/me/index.html", nullptr},
        {QXERootRelativeFolder, u"/srv/site/docs/page.html", u"/srv/site/"},
        {QXERootRelativeFolder, u"/srv/site/blog/post.html", u"/srv/site/blog/"},
        {QXERootRelativeFolder, u"/home/me/page.html", nullptr},
    };
    for (const auto& c : cases) {
        expectText(QXEGetString5W(c.query, c.path), c.answer, c.path);
    }
    // A configuration loaded from its file keeps answering with the mappings saved in it.
    ASSERT_EQ(QXEHTMLConfiguration(0, editor, QXEConfigOpSave), 0);
    // Saved before it is freed, because the mappings are otherwise gone with the handle.
    QXEFreeHandle(editor, QXEFreeOne);
    EXPECT_EQ(QXEGetString5W(QXEPathToUrl, u"/srv/site/index.html"), nullptr) << "its configuration is gone";
    const int64_t again = QXEGetNewHandle(QXEKindEditorConfiguration);
    // Neither handle was given a name or a file, so the load goes to the same default file that
    // the save wrote.
    ASSERT_EQ(QXEHTMLConfiguration(0, again, QXEConfigOpLoad), 0);
    EXPECT_EQ(u16(QXEGetString5W(QXEPathToUrl, u"/srv/site/index.html")), u"https://www.example.org/index.html");
}

namespace {

// The callback receives an address and nothing of the test's own, so the recorded pages need a
// place that both can reach. The list outlives a single test, so users clear it before the call
// they want to check.
std::vector<std::u16string>& shownPages()
{
    static std::vector<std::u16string> pages;
    return pages;
}

// Stands in for a program's page shower. The address is copied, so it can be examined after the
// engine's call has returned. The signature has to be kept in step by hand, since the function is
// passed as a void pointer.
int32_t recordPage(const char16_t* address)
{
    shownPages().push_back(address);
    return 1;
}

// The page file and anchor of a help address the engine handed over; empty with the reason.
std::string helpPageFault(const std::u16string& address)
{
    const std::string text = u8(address.c_str());
    const std::string prefix = "file://" + std::string(QXE_ENGINE_DIR) + "/help/";
    // rfind with position 0 can match only at the very start, so this tests whether the address
    // begins with the prefix.
    if (text.rfind(prefix, 0) != 0)
        return text + ": not a page of the help folder";
    const size_t hash = text.find('#');
    if (hash == std::string::npos)
        return text + ": no anchor";
    const std::string page = readFile(text.substr(7, hash - 7));
    if (page.empty())
        return text + ": no such page";
    // The anchor counts as present if the page has an element with exactly that id, written with
    // double quotes.
    if (page.find("id=\"" + text.substr(hash + 1) + "\"") == std::string::npos)
        return text + ": no such anchor";
    // An empty text means that nothing is wrong, so the tests compare with "" and a failure prints
    // the reason.
    return {};
}

}  // namespace

TEST_F(EngineApi, EveryHelpTopicTheProgramsNameOpensAPageAndAnchorOfTheManual)
{
    // The topic names the programs' help buttons and items pass, from their sources.
    const std::filesystem::path root = std::filesystem::path(QM_TEST_DATA) / ".." / "..";
    // Matches a whole u"..." literal made of lower-case letters, digits and underscores and ending
    // in .htm. The group leaves out the quotes, so u"tools.htm" yields tools.htm.
    const std::regex literal("u\"([a-z0-9_]+\\.htm)\"");
    // A set, because several sources can name the same topic and it needs to be opened just once.
    std::set<std::string> topics;
    for (const char* folder : {"mainwindow", "batch", "editor", "documents", "core"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            // Has to be a named variable: the regex iterator keeps pointing into this text for as
            // long as the loop runs.
            const std::string source = readFile(entry.path().string());
            for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end; ++it)
                topics.insert((*it)[1]);
        }
    // Guards against a search that finds nothing, for instance after the sources or the way they
    // write topics have changed. The loop below would then pass without checking much.
    ASSERT_GE(topics.size(), 40u);
    // And the topics of help items that pass their topic through a table or the Windows editor's
    // pages: Open from the Web, the Batch Wizard's list options and tips, Internet Explorer.
    for (const char* more : {"validate_a_url.htm", "wizard_target_list_options_tab.htm", "wizard_tips.htm",
                             "editor_ie_node.htm"})
        topics.insert(more);
    ASSERT_EQ(QXESetPointer(QXECallbackShowPage, reinterpret_cast<void*>(&recordPage)), 0);
    for (const std::string& topic : topics) {
        shownPages().clear();
        EXPECT_EQ(QXEDisplayHelpW(0, QXEHelpTopic, u16(topic).c_str(), 0), 1) << topic;
        // Fatal, because the next line reads the first element. It also shows that one request
        // opens one page and not several.
        ASSERT_EQ(shownPages().size(), 1u) << topic;
        EXPECT_EQ(helpPageFault(shownPages()[0]), "") << topic;
    }
    // A topic no program names opens the contents.
    shownPages().clear();
    EXPECT_EQ(QXEDisplayHelpW(0, QXEHelpTopic, u"no_such_topic.htm", 0), 1);
    ASSERT_EQ(shownPages().size(), 1u);
    // Compared directly and not through helpPageFault, which would object that this address has no
    // anchor.
    EXPECT_EQ(u8(shownPages()[0].c_str()), "file://" + std::string(QXE_ENGINE_DIR) + "/help/index.html");

    // A flag's help, and web pages (only http and https).
    shownPages().clear();
    EXPECT_EQ(QXEDisplayHelp(0, QXEHelpMessage, 12, 0), 1);
    EXPECT_EQ(QXEDisplayHelpW(0, QXEHelpOpenUrl, u"https://www.example.org/help.php?m=1", 0), 1);
    // Refused with 0 and not handed to the callback, so the three calls leave two recorded pages.
    EXPECT_EQ(QXEDisplayHelpW(0, QXEHelpOpenUrl, u"file:///etc/passwd", 0), 0);
    ASSERT_EQ(shownPages().size(), 2u);
    EXPECT_EQ(helpPageFault(shownPages()[0]), "");
    EXPECT_NE(u8(shownPages()[0].c_str()).find("validation.html#flags"), std::string::npos);
    EXPECT_EQ(shownPages()[1], u"https://www.example.org/help.php?m=1");

    // Without a page shower nothing is shown.
    QXESetPointer(QXECallbackShowPage, nullptr);
    EXPECT_EQ(QXEDisplayHelpW(0, QXEHelpTopic, u"tools.htm", 0), 0);
}

TEST_F(EngineApi, QuickHelpExplainsTheGroupOfEachMessage)
{
    const int64_t config = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    // libtidy's own messages are the HTML Tidy group's, off by default.
    QXESetFlag(config, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1);
    TempDir dir;
    // The page holds faults of many groups at once: an unclosed b, an unknown element, an img
    // without alt but with a made-up attribute, a bare ampersand, an unknown entity, and neither
    // doctype nor title. The byte E9 is no valid UTF-8 before a "<", although the page declares
    // that encoding.
    const std::string path = dir.write("mixed.html", "<html><head><meta charset=\"utf-8\"></head>\n<body>\n"
                                                      "<p><b>x</p>\n<zz>y</zz>\n<img src=\"a.png\" bogus=1>\n"
                                                      "<p>a & b &nosuch; caf\xE9</p>\n</body></html>\n");
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate);
    // The accessibility mode makes sure that messages of that group are among the results.
    QXESetInteger(job, QXEJobIntMode, QXEModeAccessibility);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
    QXESetStringW(job, QXEJobTextFile, u16(path).c_str());
    const int64_t results = QXERunJob(0, config, job, 0);
    ASSERT_GE(results, 0);
    ASSERT_EQ(QXESetPointer(QXECallbackShowPage, reinterpret_cast<void*>(&recordPage)), 0);
    std::set<std::string> groups;
    const int64_t n = QXEGetIntegerEZ(results, QXEResultIntMessages);
    for (int64_t i = 1; i <= n; ++i) {
        const int64_t id = QXEGetInteger2EZ(results, QXEMessageId, i);
        // Copied into a string right away, since the calls that follow on this thread may reuse
        // the memory behind the returned text.
        const std::string text = u8(QXEGetString2W(results, QXEMessageText, i));
        shownPages().clear();
        // Takes the id of the message and not its position i in the results.
        EXPECT_EQ(QXEDisplayMessage(0, QXEDialogQuickHelp, int32_t(id)), 1) << text;
        ASSERT_EQ(shownPages().size(), 1u);
        EXPECT_EQ(helpPageFault(shownPages()[0]), "") << text;
        const std::string address = u8(shownPages()[0].c_str());
        // Everything after the hash is the name of the group. An address without a hash has
        // already been reported by helpPageFault above.
        const std::string group = address.substr(address.find('#') + 1);
        groups.insert(group);
        // The group fits the message.
        if (text.find("missing </b>") != std::string::npos ||
            text.find("<zz> is not recognized") != std::string::npos) {
            EXPECT_EQ(group, "msg-elements") << text;
        }
        if (text.find("proprietary attribute") != std::string::npos) {
            EXPECT_EQ(group, "msg-attributes") << text;
        }
        if (text.find("not UTF-8") != std::string::npos || text.find("entity") != std::string::npos) {
            EXPECT_EQ(group, "msg-characters") << text;
        }
        // A markup message that carries an accessibility failure is explained by its markup id.
        if ((QXEGetInteger2EZ(results, QXEMessageFlags, i) & QXEMessageAccessibility) &&
            id >= QXEMessageIdAccessibilityFirst) {
            EXPECT_EQ(group, "msg-accessibility") << text;
        } else if (text.find("DOCTYPE") != std::string::npos || text.find("title") != std::string::npos) {
            EXPECT_EQ(group, "msg-document") << text;
        }
    }
    // The loop names five groups: elements, attributes, characters, accessibility and document.
    // Its checks depend on message texts, so this count guards against a page that brings up too
    // few kinds of message to exercise them.
    EXPECT_GE(groups.size(), 5u) << testing::PrintToString(groups);
    // A JSHint or JSLint habit: the manual's table of them.
    shownPages().clear();
    EXPECT_EQ(QXEDisplayMessage(0, QXEDialogQuickHelp, QXEMessageIdScriptFirst + 40), 1);
    ASSERT_EQ(shownPages().size(), 1u);
    EXPECT_EQ(helpPageFault(shownPages()[0]), "");
    EXPECT_NE(u8(shownPages()[0].c_str()).find("validation.html#msg-jshint-jslint"), std::string::npos);
    // Without a message: messages in general.
    shownPages().clear();
    // An id of 0 stands for no message and is still answered with a page.
    EXPECT_EQ(QXEDisplayMessage(0, QXEDialogQuickHelp, 0), 1);
    ASSERT_EQ(shownPages().size(), 1u);
    EXPECT_NE(u8(shownPages()[0].c_str()).find("validation.html#quick-help"), std::string::npos);
    // Takes the callback out again, so that the engine no longer holds a pointer into this test
    // program.
    QXESetPointer(QXECallbackShowPage, nullptr);
}
