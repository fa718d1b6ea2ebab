// The built editor, run as a program: it starts, loads the engine beside it, quits on -Quit with
// exit code 0, writes its debug log, counts its runs, stores its settings on the way out, shows no
// splash on a minimised start, ends with 6 for -x and prints its usage for --help.
#include <fcntl.h>
#include <unistd.h>

#include "KyRegistryExW.h"
#include "KyTempFiles.h"
#include "QmvProgramSupport.h"

namespace {

// Runs the built editor as a program of its own and judges it from outside: by its exit code, its
// debug log, its registry values and its standard output. Each test starts it through
// ProcessSandbox::run and afterwards reads what the run left behind. The sandbox belongs to the
// fixture, so each test begins with a new one, while runs inside one test share their stored
// settings. The run counter and the TabWidth check depend on that sharing.
class QmvProgram : public ::testing::Test {
protected:
    std::string debugLog() const
    {
        return coretest::readFile(KyWide::toUtf8(KyTempFiles::userTempFolder()) + "/QMVDebugLog-V220.txt");
    }
    static int programRuns()
    {
        KyRegistryExW registry;
        // The -1 stays when the Editor key cannot be opened, which lets a test tell "no settings
        // at all" from a stored count.
        int runs = -1;
        if (registry.OpenKeyReadOnly(u"Software\\Brightfold\\Quillmark v4\\Editor")) registry.ReadInteger(u"ProgramRuns", runs, 0);
        registry.CloseKey();
        return runs;
    }
    qmvtest::ProcessSandbox sandbox;
};

TEST_F(QmvProgram, DebugLogQuitStartsLoadsTheEngineAndEndsWithZero)
{
    ASSERT_EQ(qmvtest::ProcessSandbox::run(QMV_PROGRAM, {"-debuglog", "-Quit"}), 0);
    const std::string log = debugLog();
    EXPECT_NE(log.find("-debuglog option used to enable debug logging"), std::string::npos) << log;
    EXPECT_NE(log.find("setSplashStatus(): Reading registry...\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("setSplashStatus(): Loading DLL...\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("setSplashStatus(): Loading...\r\n"), std::string::npos) << "the splash was shown\n" << log;
    EXPECT_NE(log.find("goFirstTimeIdleStuff()"), std::string::npos) << log;
    EXPECT_EQ(programRuns(), 1);

    // This run finds the count of 1 left by the first one in the same sandbox, so it must end at
    // 2.
    ASSERT_EQ(qmvtest::ProcessSandbox::run(QMV_PROGRAM, {"-quietstart", "-Quit"}), 0);
    EXPECT_EQ(programRuns(), 2);
}

TEST_F(QmvProgram, AQuitStoresTheSettingsAndKeepsTheUsersValues)
{
    ASSERT_EQ(qmvtest::ProcessSandbox::run(QMV_PROGRAM, {"-quietstart", "-Quit"}), 0);
    KyRegistryExW registry;
    ASSERT_TRUE(registry.OpenKey(u"Software\\Brightfold\\Quillmark v4", false));
    int firstRun = -1;
    registry.ReadInteger(u"FirstTimeAfterInstallEditorV220", firstRun, 0);
    EXPECT_EQ(firstRun, 0) << "the first run is marked";
    registry.CloseKey();
    ASSERT_TRUE(registry.OpenKey(u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface", false));
    EXPECT_TRUE(registry.ValueExists(u"LastOpenFileFolder")) << "written at closing, not created at reading";
    // Changed between two runs: the second run stores its settings on the way out and must write
    // this 3 back.
    ASSERT_TRUE(registry.WriteInteger(u"TabWidth", 3));
    registry.CloseKey();

    ASSERT_EQ(qmvtest::ProcessSandbox::run(QMV_PROGRAM, {"-quietstart", "-Quit"}), 0);
    int tabWidth = 0;
    ASSERT_TRUE(registry.OpenKey(u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface", false));
    registry.ReadInteger(u"TabWidth", tabWidth, 0);
    registry.CloseKey();
    EXPECT_EQ(tabWidth, 3);
}

TEST_F(QmvProgram, AMinimisedStartShowsNoSplash)
{
    ASSERT_EQ(qmvtest::ProcessSandbox::run(QMV_PROGRAM, {"-debuglog", "-minimize", "-Quit"}), 0);
    const std::string log = debugLog();
    EXPECT_NE(log.find("setSplashStatus(): Loading DLL..."), std::string::npos) << log;
    // The absence means something only because the line before proved that the log was written.
    EXPECT_EQ(log.find("setSplashStatus(): Loading...\r\n"), std::string::npos) << log;
}

TEST_F(QmvProgram, HelpPrintsTheUsageAndStartsNothing)
{
    // Standard output to a file for the run.
    const std::string out = sandbox.sandbox.path("stdout.txt");
    // Text still waiting in stdio's buffer could otherwise land in stdout.txt and spoil the check
    // that the file begins with "Usage: qmv ".
    std::fflush(stdout);
    // The duplicate is the way back to the real output; it is restored before the first EXPECT, so
    // failure messages do not go into the file.
    const int saved = ::dup(1);
    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 1);
    const int code = qmvtest::ProcessSandbox::run(QMV_PROGRAM, {"--help"});
    ::dup2(saved, 1);
    ::close(file);
    ::close(saved);
    EXPECT_EQ(code, 0);
    const std::string usage = coretest::readFile(out);
    // With position 0, rfind can match only at the very start.
    EXPECT_EQ(usage.rfind("Usage: qmv ", 0), 0u) << usage;
    EXPECT_NE(usage.find("\n  --help "), std::string::npos) << usage;
    EXPECT_EQ(programRuns(), -1) << "no settings were read or written";
}

TEST_F(QmvProgram, DashXEndsWithSixWithoutAWindow)
{
    EXPECT_EQ(qmvtest::ProcessSandbox::run(QMV_PROGRAM, {"-x"}), 6);
    // A capital letter and further characters after it give the same exit code as the plain -x.
    EXPECT_EQ(qmvtest::ProcessSandbox::run(QMV_PROGRAM, {"-Xyz"}), 6);
    EXPECT_EQ(programRuns(), -1) << "no settings were read or written";
}

}  // namespace
