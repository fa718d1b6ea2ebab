// The job settings each option makes, call by call with the spy engine; tool jobs; failing setters
// and failing runs.
#include "KyErrorNumbers.h"
#include "ProcessorTestSupport.h"

using namespace qmvtest;

namespace {

class JobSettings : public ProcessorTest {};

const std::string Flag16 = "QXESetFlag(job, 2000, 16, 1) -> 0";
const std::string NotInFile = "QXESetFlag(job, 2000, 4, 0) -> 0";
const std::string InFile = "QXESetFlag(job, 2000, 4, 1) -> 0";
const std::string Flag2 = "QXESetFlag(job, 2000, 2, 1) -> 0";
const std::string Flag1 = "QXESetFlag(job, 2000, 1, 1) -> 0";
const std::string Dialogs = "QXESetFlag(job, 2000, 4096, 0) -> 0";
const std::string NoDialogs = "QXESetFlag(job, 2000, 4096, 1) -> 0";
const std::string Type6 = "QXESetInteger(job, 5001, 6) -> 0";
const std::string Document = "QXESetStringW(job, 8000, \"<dir>/a.html\") -> 0";
const std::string RunJob = "QXERunJob(0, cfg, job, 0) -> res";

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<std::string> pair(int bit, int valueBit, int value)
{
    return {"QXESetFlag(job, 2000, " + std::to_string(bit) + ", 1) -> 0",
            "QXESetFlag(job, 2000, " + std::to_string(valueBit) + ", " + std::to_string(value) + ") -> 0"};
}

struct SettingsCase {
    const char* name;
    std::string arguments;   // before the document
    std::vector<std::string> expected;
};

// What the -E command sets for "(stdout)" with bits 0: results to the output handle, the pairs of -E.
const std::vector<std::string> StdoutPairs = join({pair(32, 64, 0), pair(128, 256, 1), pair(512, 1024, 1),
                                                   pair(0x1000000, 0x2000000, 0)});

const SettingsCase kCases[] = {
    {"PlainDocumentClearsJobFlag1", "", {Flag16, NotInFile, Flag2, Dialogs, Type6, Document, RunJob}},
    {"VCommandSetsPairs32And128",
     "-V",
     join({{Flag16, NotInFile, Flag2, Dialogs, Type6, Document}, pair(32, 64, 1), pair(128, 256, 0), {RunJob}})},
    {"LeadingV0SetsFlag0x20000000",
     "-V0",
     {Flag16, NotInFile, Flag2, Dialogs, Type6, Document, "QXESetFlag(job, 2000, 536870912, 1) -> 0", RunJob}},
    {"LeadingV1DoesNothing", "-v1", {Flag16, NotInFile, Flag2, Dialogs, Type6, Document, RunJob}},
    {"XSetsItsPair",
     "-X5",
     join({{Flag16, NotInFile, Flag2, Dialogs, Type6, Document}, pair(0x1000000, 0x2000000, 5), {RunJob}})},
    {"OutputFileIsJobText8001",
     "-outputfile out.txt",
     {Flag16, NotInFile, Flag2, Dialogs, Type6, Document, "QXESetStringW(job, 8001, \"out.txt\") -> 0", RunJob}},
    {"OptionNamesIgnoreCaseAndValuesKeepQuotedBlanks",
     "-OUTPUTFILE 'my results.txt'",
     {Flag16, NotInFile, Flag2, Dialogs, Type6, Document, "QXESetStringW(job, 8001, \"my results.txt\") -> 0", RunJob}},
    {"StdoutTargetSendsResultsToTheOutputHandle",
     "-outputfile ignored.txt -E(stdout)",
     join({{Flag16, NotInFile, Flag2, Flag1, Dialogs, "QXESetFlag(job, 2002, 1, 1) -> 0",
            "QXESetFlag(job, 2000, 8, 0) -> 0", "QXESetFlag(job, 2002, 4, 1) -> 0", Type6, Document},
           StdoutPairs,
           {RunJob}})},
    {"EveryNotificationBit",
     "-E(stdout),,255,note",
     join({{Flag16, NotInFile, Flag2, "QXESetFlag(job, 2002, 256, 1) -> 0", "QXESetStringW(job, 8012, \"note\") -> 0",
            NoDialogs, "QXESetFlag(job, 2000, 1073741824, 1) -> 0", "QXESetFlag(job, 2000, 131072, 0) -> 0",
            "QXESetFlag(job, 2002, 1, 1) -> 0", "QXESetFlag(job, 2000, 8, 0) -> 0", "QXESetFlag(job, 2002, 2, 1) -> 0",
            "QXESetFlag(job, 2002, 4, 1) -> 0", "QXESetFlag(job, 2002, 8, 1) -> 0", Type6, Document},
           StdoutPairs,
           {RunJob}})},
    {"WindowClassValidatesWithoutTheOutputHandle",
     "-H",
     join({{Flag16, NotInFile, Flag2, Flag1, Dialogs, Type6, Document}, StdoutPairs, {RunJob}})},
};

class JobSettingsTable : public JobSettings, public ::testing::WithParamInterface<SettingsCase> {};

}  // namespace

TEST_P(JobSettingsTable, CallByCall)
{
    const SettingsCase& c = GetParam();
    const std::string d = doc("a.html");
    EXPECT_EQ(run(c.arguments + " " + d), 0) << captions().size();
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], c.expected);
    EXPECT_TRUE(boxes.boxes.empty()) << u8(boxes.boxes[0].text);
}

INSTANTIATE_TEST_SUITE_P(Options, JobSettingsTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobSettings, AValidationCollectsCountsAndFreesItsHandles)
{
    const std::string d = doc("a.html");
    spy.scriptInteger("QXEGetIntegerEZ", 6000, 3, -1);
    spy.scriptInteger("QXEGetIntegerEZ", 6001, 2, -1);
    EXPECT_EQ(run("-R2 " + d), 5);
    const auto all = calls();
    const auto ran = std::find(all.begin(), all.end(), RunJob);
    ASSERT_NE(ran, all.end());
    EXPECT_EQ(std::vector<std::string>(ran + 1, all.end()),
              (std::vector<std::string>{"QXEGetFlag(res, 3001, 2) -> 0", "QXEGetStringW(job, 8001) -> \"\"",
                                        "QXEGetIntegerEZ(res, 6000) -> 3", "QXEGetIntegerEZ(res, 6001) -> 2",
                                        "QXEFreeHandle(res, 0) -> 0", "QXEFreeHandle(job, 0) -> 0",
                                        "QXEFreeHandle(cfg, 0) -> 0"}));
    EXPECT_EQ(all.front(), "QXEGetNewHandle(9) -> cfg");
    EXPECT_EQ(all[1], "QXEHTMLConfiguration(0, cfg, 1) -> 0");
}

TEST_F(JobSettings, VeofileGoesToTheFirstJobOnly)
{
    const std::string options = user.dir.write("opts.qxe", "# Validator engine settings 1\nint.4020=7\n");
    const std::string d = doc("a.html");
    const std::string file = user.dir.write("jobs.txt", d + "\n" + d + "\n");
    EXPECT_EQ(run("-veofile " + options + " -F " + file), 0);
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].front(), "QXESetStringW(job, 8005, \"<dir>/opts.qxe\") -> 0");
    EXPECT_EQ(jobs[0][1], Flag16);
    EXPECT_EQ(jobs[1], (std::vector<std::string>{Flag16, InFile, Flag2, Dialogs, Type6, Document, RunJob}));
}

TEST_F(JobSettings, ARefusedOptionsFileFailsTheJobWithoutRunningIt)
{
    const std::string d = doc("a.html");
    EXPECT_EQ(run("-veofile " + user.dir.file("missing.qxe") + " " + d), 2);
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].front(), "QXESetStringW(job, 8005, \"<dir>/missing.qxe\") -> -3");
    EXPECT_EQ(jobs[0].back(), "QXEFreeHandle(job, 0) -> 0");
    EXPECT_EQ(countCalls("QXERunJob("), 0u);
}

TEST_F(JobSettings, AFailingSetterStillMakesTheOtherSettingsThenFreesTheJob)
{
    const std::string d = doc("a.html");
    spy.scriptInteger("QXESetInteger", 5001, -2, 1);
    EXPECT_EQ(run("-X1 " + d), 2);
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0],
              join({{Flag16, NotInFile, Flag2, Dialogs, "QXESetInteger(job, 5001, 6) -> -2", Document},
                    pair(0x1000000, 0x2000000, 1),
                    {"QXEFreeHandle(job, 0) -> 0"}}));
    EXPECT_EQ(countCalls("QXERunJob("), 0u);
    ASSERT_EQ(captions(), std::vector<std::string>{"Quillmark: Error Performing Operation"});
}

TEST_F(JobSettings, AFailedRunShowsTheEnginesErrorAndCountsNothing)
{
    const std::string d = doc("a.html");
    spy.scriptInteger("QXERunJob", QXE_SPY_ANY_ID, -3, 1);
    spy.scriptText("QXEGetStringW", 8007, u"The engine could not read it.", 1);
    spy.scriptInteger("QXEGetIntegerEZ", QXE_SPY_ANY_ID, 9, -1);
    EXPECT_EQ(run("-R1 " + d), -2);
    EXPECT_EQ(countCalls("QXEGetIntegerEZ("), 0u);
    EXPECT_EQ(countCalls("QXEFreeHandle(-3"), 0u) << "a failed run has no results handle to free";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const auto& box = boxes.boxes[0];
    EXPECT_EQ(u8(box.caption), "Quillmark: Error Performing Operation");
    EXPECT_EQ(u8(box.mainInstruction), "Sorry, a problem occurred.");
    EXPECT_EQ(u8(box.text),
              "Please make sure that Quillmark is set-up properly and that all necessary and valid information is "
              "being supplied on the command line.\n\nAdditional information: "
                  + std::to_string(KyErr::EngineJobFailed) + ": The engine could not read it.");
    EXPECT_EQ(u8(box.footer), "Command line was: qmvcmd -R1 " + d);
}

TEST_F(JobSettings, ResultFlag3001Bit2FailsTheValidation)
{
    const std::string d = doc("a.html");
    spy.scriptInteger("QXEGetFlag", 3001, 1, 1);
    spy.scriptInteger("QXEGetIntegerEZ", QXE_SPY_ANY_ID, 9, -1);
    EXPECT_EQ(run("-R2 " + d), -2);
    EXPECT_EQ(countCalls("QXEGetStringW(job, 8007)"), 1u);
    EXPECT_EQ(countCalls("QXEFreeHandle(res, 0)"), 1u);
}

TEST_F(JobSettings, ConfigurationThatCannotBeLoadedFailsValidation)
{
    const std::string d = doc("a.html");
    spy.scriptInteger("QXEHTMLConfiguration", QXE_SPY_ANY_ID, -3, -1);
    EXPECT_EQ(run(d), 2);
    EXPECT_EQ(countCalls("QXEGetNewHandle(2)"), 0u);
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
    spy.scriptInteger("QXEHTMLConfiguration", QXE_SPY_ANY_ID, -3, -1);
    EXPECT_EQ(run(std::string("-") + GetParam().letter + " " + d), 0);
    EXPECT_EQ(countCalls("QXEHTMLConfiguration("), 0u);
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], (std::vector<std::string>{Flag2, "QXESetInteger(job, 5001, " + std::to_string(GetParam().tool) + ") -> 0",
                                                 Flag16, Document, RunJob}));
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Letters, ToolJobs,
                         ::testing::Values(ToolCase{'L', 1}, ToolCase{'u', 2}, ToolCase{'S', 3}, ToolCase{'T', 4},
                                           ToolCase{'C', 5}),
                         [](const auto& info) { return std::string(1, info.param.letter); });

TEST_F(JobSettings, AToolWithoutADocumentNeedsAFileName)
{
    EXPECT_EQ(run("-L"), 3);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Quillmark: Filename Required", "Quillmark: Error Performing Operation"}));
    EXPECT_EQ(countCalls("QXE"), 0u) << "the engine is not even loaded";
}

TEST_F(JobSettings, AToolOnAMissingFileExitsWith1)
{
    EXPECT_EQ(run("-U " + user.dir.file("nothing.html")), 1);
    EXPECT_EQ(captions().front(), "Quillmark: Cannot Open File");
}
