// The job settings each option makes, call by call with the spy engine; tool jobs; failing setters
// and failing runs.
#include "KyErrorNumbers.h"
#include "KyMessageWindow.h"
#include "ProcessorTestSupport.h"

using namespace qmvtest;

namespace {

class JobSettings : public ProcessorTest {};

const std::string SourceIsFile = jobOption(QXEJobOptSourceIsFile, 1);
const std::string NotInFile = jobOption(QXEJobOptInCommandFile, 0);
const std::string InFile = jobOption(QXEJobOptInCommandFile, 1);
const std::string WriteResults = jobOption(QXEJobOptWriteResults, 1);
const std::string DefaultRun = jobOption(QXEJobOptDefaultRun, 1);
const std::string Dialogs = jobOption(QXEJobOptNoDialogs, 0);
const std::string NoDialogs = jobOption(QXEJobOptNoDialogs, 1);
const std::string ValidateType = jobInteger(QXEJobIntType, QXEJobTypeValidate);
const std::string Document = jobText(QXEJobTextFile, "<dir>/a.html");
const std::string RunJob = "QXERunJob(0, cfg, job, 0) -> res";

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<std::string> pair(int32_t bit, int32_t valueBit, int value)
{
    return {jobOption(bit, 1), jobOption(valueBit, value)};
}

std::vector<std::string> pairA(int value) { return pair(QXEJobPairASet, QXEJobPairAValue, value); }
std::vector<std::string> pairB(int value) { return pair(QXEJobPairBSet, QXEJobPairBValue, value); }
std::vector<std::string> pairC(int value) { return pair(QXEJobPairCSet, QXEJobPairCValue, value); }
std::vector<std::string> pairX(int value) { return pair(QXEJobPairXSet, QXEJobPairXValue, value); }

struct SettingsCase {
    const char* name;
    std::string arguments;   // before the document
    std::vector<std::string> expected;
};

// What the -E command sets for "(stdout)" with bits 0: results to the output handle, the pairs of -E.
const std::vector<std::string> StdoutPairs = join({pairA(0), pairB(1), pairC(1), pairX(0)});

const SettingsCase Cases[] = {
    {"PlainDocumentLeavesTheDefaultRunOff",
     "",
     {SourceIsFile, NotInFile, WriteResults, Dialogs, ValidateType, Document, RunJob}},
    {"VCommandSetsPairsAAndB",
     "-V",
     join({{SourceIsFile, NotInFile, WriteResults, Dialogs, ValidateType, Document}, pairA(1), pairB(0), {RunJob}})},
    {"LeadingV0SetsItsFlag",
     "-V0",
     {SourceIsFile, NotInFile, WriteResults, Dialogs, ValidateType, Document, jobOption(QXEJobOptLeadingV0, 1),
      RunJob}},
    {"LeadingV1DoesNothing", "-v1", {SourceIsFile, NotInFile, WriteResults, Dialogs, ValidateType, Document, RunJob}},
    {"XSetsItsPair",
     "-X5",
     join({{SourceIsFile, NotInFile, WriteResults, Dialogs, ValidateType, Document}, pairX(5), {RunJob}})},
    {"OutputFileIsTheJobsOutputFileText",
     "-outputfile out.txt",
     {SourceIsFile, NotInFile, WriteResults, Dialogs, ValidateType, Document,
      jobText(QXEJobTextOutputFile, "out.txt"), RunJob}},
    {"OptionNamesIgnoreCaseAndValuesKeepQuotedBlanks",
     "-OUTPUTFILE 'my results.txt'",
     {SourceIsFile, NotInFile, WriteResults, Dialogs, ValidateType, Document,
      jobText(QXEJobTextOutputFile, "my results.txt"), RunJob}},
    {"StdoutTargetSendsResultsToTheOutputHandle",
     "-outputfile ignored.txt -E(stdout)",
     join({{SourceIsFile, NotInFile, WriteResults, DefaultRun, Dialogs, jobReport(QXEJobReportToStdout),
            jobOption(QXEJobOptShowResults, 0), jobReport(QXEJobReportNotifyB), ValidateType, Document},
           StdoutPairs,
           {RunJob}})},
    {"EveryNotificationBit",
     "-E(stdout),,255,note",
     join({{SourceIsFile, NotInFile, WriteResults, jobReport(QXEJobReportNotifyText),
            jobText(QXEJobTextNotification, "note"), NoDialogs, jobOption(QXEJobOptCallerOption, 1),
            jobOption(QXEJobOptShowProgress, 0), jobReport(QXEJobReportToStdout), jobOption(QXEJobOptShowResults, 0),
            jobReport(QXEJobReportNotifyA), jobReport(QXEJobReportNotifyB), jobReport(QXEJobReportNotifyC),
            ValidateType, Document},
           StdoutPairs,
           {RunJob}})},
    {"WindowClassValidatesWithoutTheOutputHandle",
     "-H",
     join({{SourceIsFile, NotInFile, WriteResults, DefaultRun, Dialogs, ValidateType, Document},
           StdoutPairs,
           {RunJob}})},
};

class JobSettingsTable : public JobSettings, public ::testing::WithParamInterface<SettingsCase> {};

}  // namespace

TEST_P(JobSettingsTable, CallByCall)
{
    const SettingsCase& c = GetParam();
    const std::string d = doc("a.html");
    // The window -H tells is there: its validation succeeds.
    KyMessageWindow::Listener homeSite;
    ASSERT_TRUE(homeSite.listen(u"TfHomeSiteMessageWindow"));
    EXPECT_EQ(run(c.arguments + " " + d), 0) << captions().size();
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], c.expected);
    EXPECT_TRUE(boxes.boxes.empty()) << u8(boxes.boxes[0].text);
}

INSTANTIATE_TEST_SUITE_P(Options, JobSettingsTable, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobSettings, AValidationCollectsCountsAndFreesItsHandles)
{
    const std::string d = doc("a.html");
    spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntErrors, 3, -1);
    spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntWarnings, 2, -1);
    EXPECT_EQ(run("-R2 " + d), 5);
    const auto all = calls();
    const auto ran = std::find(all.begin(), all.end(), RunJob);
    ASSERT_NE(ran, all.end());
    EXPECT_EQ(std::vector<std::string>(ran + 1, all.end()),
              (std::vector<std::string>{spyCall("QXEGetFlag", "res", QXEResultWordStatus, QXEResultFailed) + " -> 0",
                                        spyCall("QXEGetStringW", "job", QXEJobTextOutputFile) + " -> \"\"",
                                        spyCall("QXEGetIntegerEZ", "res", QXEResultIntErrors) + " -> 3",
                                        spyCall("QXEGetIntegerEZ", "res", QXEResultIntWarnings) + " -> 2",
                                        spyCall("QXEFreeHandle", "res", QXEFreeOne) + " -> 0",
                                        spyCall("QXEFreeHandle", "job", QXEFreeOne) + " -> 0",
                                        spyCall("QXEFreeHandle", "cfg", QXEFreeOne) + " -> 0"}));
    EXPECT_EQ(all.front(), spyCall("QXEGetNewHandle", QXEKindCommandLineConfiguration) + " -> cfg");
    EXPECT_EQ(all[1], spyCall("QXEHTMLConfiguration", 0, "cfg", QXEConfigOpLoad) + " -> 0");
}

TEST_F(JobSettings, VeofileGoesToTheFirstJobOnly)
{
    const std::string options = user.dir.write("opts.qxe", "# Validator engine settings 1\nint.4020=7\n");
    const std::string d = doc("a.html");
    const std::string file = user.dir.write("jobs.txt", d + "\n" + d + "\n");
    EXPECT_EQ(run("-veofile " + options + " -F " + file), 0);
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].front(), jobText(QXEJobTextOptionsFile, "<dir>/opts.qxe"));
    EXPECT_EQ(jobs[0][1], SourceIsFile);
    EXPECT_EQ(jobs[1],
              (std::vector<std::string>{SourceIsFile, InFile, WriteResults, Dialogs, ValidateType, Document, RunJob}));
}

TEST_F(JobSettings, ARefusedOptionsFileFailsTheJobWithoutRunningIt)
{
    const std::string d = doc("a.html");
    EXPECT_EQ(run("-veofile " + user.dir.file("missing.qxe") + " " + d), 2);
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 1u);
    const std::string refused = spyCall("QXESetStringW", "job", QXEJobTextOptionsFile, "\"<dir>/missing.qxe\"");
    EXPECT_EQ(jobs[0].front(), refused + " -> " + spyArg(QXEFailRun));
    EXPECT_EQ(jobs[0].back(), spyCall("QXEFreeHandle", "job", QXEFreeOne) + " -> 0");
    EXPECT_EQ(countCalls("QXERunJob("), 0u);
}

TEST_F(JobSettings, AFailingSetterStillMakesTheOtherSettingsThenFreesTheJob)
{
    const std::string d = doc("a.html");
    spy.scriptInteger("QXESetInteger", QXEJobIntType, QXEFailBadId, 1);
    EXPECT_EQ(run("-X1 " + d), 2);
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0],
              join({{SourceIsFile, NotInFile, WriteResults, Dialogs,
                     spyCall("QXESetInteger", "job", QXEJobIntType, QXEJobTypeValidate) + " -> " + spyArg(QXEFailBadId),
                     Document},
                    pairX(1),
                    {spyCall("QXEFreeHandle", "job", QXEFreeOne) + " -> 0"}}));
    EXPECT_EQ(countCalls("QXERunJob("), 0u);
    ASSERT_EQ(captions(), std::vector<std::string>{"Quillmark: Error Performing Operation"});
}

TEST_F(JobSettings, AFailedRunShowsTheEnginesErrorAndCountsNothing)
{
    const std::string d = doc("a.html");
    spy.scriptInteger("QXERunJob", QXE_SPY_ANY_ID, QXEFailRun, 1);
    spy.scriptText("QXEGetStringW", QXEJobTextLastError, u"The engine could not read it.", 1);
    spy.scriptInteger("QXEGetIntegerEZ", QXE_SPY_ANY_ID, 9, -1);
    EXPECT_EQ(run("-R1 " + d), -2);
    EXPECT_EQ(countCalls("QXEGetIntegerEZ("), 0u);
    EXPECT_EQ(countCalls("QXEFreeHandle(" + spyArg(QXEFailRun)), 0u) << "a failed run has no results handle to free";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const auto& box = boxes.boxes[0];
    EXPECT_EQ(u8(box.caption), "Quillmark: Error Performing Operation");
    EXPECT_EQ(u8(box.mainInstruction), "Sorry, a problem occurred.");
    EXPECT_EQ(u8(box.text),
              "The command could not be carried out.\n\nAdditional information: "
                  + std::to_string(KyErr::EngineJobFailed) + ": The engine could not read it.");
    EXPECT_EQ(u8(box.footer), "Command line was: qmvcmd -R1 " + d);
}

TEST_F(JobSettings, AResultWithTheFailedStatusFailsTheValidation)
{
    const std::string d = doc("a.html");
    spy.scriptInteger("QXEGetFlag", QXEResultWordStatus, 1, 1);
    spy.scriptInteger("QXEGetIntegerEZ", QXE_SPY_ANY_ID, 9, -1);
    EXPECT_EQ(run("-R2 " + d), -2);
    EXPECT_EQ(countCalls(spyCall("QXEGetStringW", "job", QXEJobTextLastError)), 1u);
    EXPECT_EQ(countCalls(spyCall("QXEFreeHandle", "res", QXEFreeOne)), 1u);
}

TEST_F(JobSettings, ConfigurationThatCannotBeLoadedFailsValidation)
{
    const std::string d = doc("a.html");
    spy.scriptInteger("QXEHTMLConfiguration", QXE_SPY_ANY_ID, QXEFailRun, -1);
    EXPECT_EQ(run(d), 2);
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_NE(u8(boxes.boxes.back().text)
                  .find("Additional information: " + std::to_string(KyErr::EngineConfigurationNotLoaded)
                        + ": failed to load the configuration"),
              std::string::npos);
}

namespace {

struct ToolCase {
    char letter;
    int tool;
};

class ToolJobs : public JobSettings, public ::testing::WithParamInterface<ToolCase> {};

}  // namespace

TEST_P(ToolJobs, RunWithoutTheConfiguration)
{
    const std::string d = doc("a.html");
    // Tools never load the configuration, so one that cannot be loaded does not matter.
    spy.scriptInteger("QXEHTMLConfiguration", QXE_SPY_ANY_ID, QXEFailRun, -1);
    EXPECT_EQ(run(std::string("-") + GetParam().letter + " " + d), 0);
    EXPECT_EQ(countCalls("QXEHTMLConfiguration("), 0u);
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 1u);
    // The file is read in the code page the editor detects: UTF-8 here.
    EXPECT_EQ(jobs[0], (std::vector<std::string>{WriteResults, jobInteger(QXEJobIntType, GetParam().tool),
                                                 SourceIsFile, Document, jobInteger(QXEJobIntCodePage, 65001),
                                                 RunJob}));
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Letters, ToolJobs,
                         ::testing::Values(ToolCase{'L', QXEJobTypeLowercase}, ToolCase{'u', QXEJobTypeUppercase},
                                           ToolCase{'S', QXEJobTypeStrip}, ToolCase{'T', QXEJobTypeTemplate},
                                           ToolCase{'C', QXEJobTypeConvert}),
                         [](const auto& info) { return std::string(1, info.param.letter); });

TEST_F(JobSettings, AToolWithoutADocumentNeedsAFileName)
{
    EXPECT_EQ(run("-L"), 3);
    EXPECT_EQ(captions(), std::vector<std::string>{"Quillmark: Filename Required"});
    EXPECT_EQ(countCalls("QXE"), 0u) << "the engine is not even loaded";
}

TEST_F(JobSettings, AToolOnAMissingFileExitsWith1)
{
    EXPECT_EQ(run("-U " + user.dir.file("nothing.html")), 1);
    EXPECT_EQ(captions().front(), "Quillmark: Cannot Open File");
}
