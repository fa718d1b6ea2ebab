// The first two phases of a run, run on the test's thread with the spy engine: the list's options
// file, its user-function files and its validator engine options file.
#include "BatchSpySupport.h"

using namespace batchtest;

namespace {

// Fixture that calls the two initialize phases directly, one after the other, with no control or
// work thread running. The result is therefore ready when a call returns, and a test can look at
// the job between phases. File names go into the list's options before the phases run, since the
// phases read them from there.
class BatchPhases : public BatchSpyTest {
protected:
    void SetUp() override
    {
        BatchSpyTest::SetUp();
        // The window's open list's options are the program's one place for them.
        BatchWizClass::batch2 = new batchwizclass2();
        // The window and batch2 must share one object: the tests set file names through batch2,
        // and the job is given only the window.
        window.options = BatchWizClass::batch2;
    }
    // Needs makeJob() first, because it dereferences job.
    std::vector<std::string> lines() { return drainLines(*job); }
    // A second call would destroy the previous job before the test goes on with the new one.
    void makeJob() { job = std::make_unique<BatchWizardJobClass>(window, -1); }
    // The spy's calls whose text starts with one of the names, in order.
    std::vector<std::string> callsOf(const std::vector<std::string>& names)
    {
        std::vector<std::string> out;
        // Looping over the calls on the outside keeps the order in which the engine was called,
        // whatever the order of the names. The added "(" makes a name match whole: "QXEFree" would
        // not pick up "QXEFreeHandle(41, 0)".
        for (const std::string& call : spy.calls())
            for (const std::string& name : names)
                if (call.rfind(name + "(", 0) == 0) out.push_back(call);
        return out;
    }

    std::unique_ptr<BatchWizardJobClass> job;
};

TEST_F(BatchPhases, TheListsOptionsFileLoadsBeforeTheTemporaryList)
{
    BatchWizClass fileOptions;
    fileOptions.tool = BatchWizClass::ToolUppercase;
    fileOptions.reportSourceSpread = 40;
    const std::string file = temp("run.bwo");
    // The file has to be on disk before phase 1 looks for it; a result other than 0 ends the test
    // here.
    ASSERT_EQ(fileOptions.saveBWOFile(StrStore(w(file))), 0);
    BatchWizClass::batch2->setBWOFilename(w(file).c_str());
    makeJob();
    job->process_InitializePart1(nullptr, 0);
    const std::vector<std::string> got = lines();
    ASSERT_FALSE(got.empty());
    EXPECT_NE(std::find(got.begin(), got.end(), "Using BWO (Batch Wizard options) file \"" + file + "\"."), got.end());
    EXPECT_EQ(job->tool, BatchWizClass::ToolUppercase);
    EXPECT_EQ(job->sourcespread, 40);
    // Loading changes the program's own options too, not just the job's fields. That is why the
    // restore below is needed to bring back ToolValidate.
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->tool, BatchWizClass::ToolUppercase);
    program->setBatchOptions_Restore();
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->tool, BatchWizClass::ToolValidate);
}

// The run's threads read the copy taken at its start: what the window changes in the program's
// options afterwards (putting its own back, an option switched) does not reach the run.
TEST_F(BatchPhases, ARunGoesByTheOptionsItStartedWith)
{
    BatchWizClass fileOptions;
    fileOptions.tool = BatchWizClass::ToolUppercase;
    const std::string file = temp("start.bwo");
    ASSERT_EQ(fileOptions.saveBWOFile(StrStore(w(file))), 0);
    BatchWizClass::batch2->setBWOFilename(w(file).c_str());
    makeJob();
    // Flipping the flag after the job was made tells a live read from a value cached in the
    // constructor: a cached value would now be the opposite one.
    BatchWizClass::of(program->batchOptions)->flags2 ^= BatchWizClass::Flag2Quiet;
    EXPECT_EQ(job->quiet(), (BatchWizClass::of(program->batchOptions)->flags2 & BatchWizClass::Flag2Quiet) != 0)
        << "before its start a job reads the program's options";
    job->process_InitializePart1(nullptr, 0);
    const bool quietAtStart = job->quiet();
    program->setBatchOptions_Restore();
    // Gives the program the opposite of what the run started with: if quietAtStart is true the bit
    // is cleared, otherwise it is set. The last check on quiet() can then pass only if the job
    // reads its own copy.
    BatchWizClass::of(program->batchOptions)->flags2 =
        quietAtStart ? BatchWizClass::of(program->batchOptions)->flags2 & ~BatchWizClass::Flag2Quiet
                     : BatchWizClass::of(program->batchOptions)->flags2 | BatchWizClass::Flag2Quiet;
    // Shows that the restore took effect, so that ToolUppercase on the next line can come only
    // from the run's copy.
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->tool, BatchWizClass::ToolValidate);
    EXPECT_EQ(job->options().tool, BatchWizClass::ToolUppercase);
    EXPECT_EQ(job->quiet(), quietAtStart);
}

TEST_F(BatchPhases, AnOptionsFileThatDoesNotLoadLeavesTheProgramsOptions)
{
    // Nothing writes this file, so the load fails because it does not exist.
    const std::string file = temp("missing.bwo");
    BatchWizClass::batch2->setBWOFilename(w(file).c_str());
    makeJob();
    job->process_InitializePart1(nullptr, 0);
    const std::vector<std::string> got = lines();
    EXPECT_NE(std::find(got.begin(), got.end(), "Failed to use/load BWO file \"" + file + "\" so not using it."),
              got.end());
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->tool, BatchWizClass::ToolValidate);
    // No saved options means that there is nothing to put back later, and the zero control word
    // below shows that the failed load does not stop the run.
    EXPECT_EQ(program->batchOptionsSaved, nullptr);
    EXPECT_EQ(job->controlWord.load(), 0u);
}

TEST_F(BatchPhases, UserFunctionsThatDoNotLoadStopTheRunWithoutReports)
{
    const std::string file = temp("broken.qms");
    // The expression breaks off after "1 +" and the function's brace is never closed, so the
    // script cannot be parsed.
    writeFile(file, "function onFunctionsLoad()\n{\n    $x = (1 + ;\n");
    BatchWizClass::batch2->setFunctionsFilename(w(file).c_str());
    addFileTargets(window.targets, 2);
    makeJob();
    EXPECT_EQ(job->process_InitializePart1(nullptr, 0), 3u);
    const std::vector<std::string> got = lines();
    const auto at = std::find(got.begin(), got.end(),
                              "Cannot properly initialize the user functions file(s) \"" + file + "\". Aborting...");
    // Both assertions must come before at + 1 is read: the first because stepping past end() is
    // undefined, the second because the abort line could be the last one.
    ASSERT_NE(at, got.end());
    ASSERT_NE(at + 1, got.end());
    EXPECT_EQ((at + 1)->rfind("ERROR: ", 0), 0u) << *(at + 1);
    // "ERROR: " is 7 characters long, so a longer line proves that a message follows the prefix.
    EXPECT_GT((at + 1)->size(), 7u);
    EXPECT_FALSE(job->userFunctionsOn);
    EXPECT_EQ(job->targets.size(), 0u);  // stopped before the temporary list
}

TEST_F(BatchPhases, AValidatorOptionsFileMakesTheRunsOwnConfiguration)
{
    BatchWizClass::batch2->setVEOFilename(u"/opt/site.veo");
    // The scripted handle 41 has to turn up again in each later call, which ties the whole
    // sequence to this one configuration.
    spy.scriptInteger("QXEGetNewHandle", QXEKindBatchWizardConfiguration, 41, 1);
    spy.scriptInteger("QXESetStringW", QXE_SPY_ANY_ID, 0, -1);
    spy.scriptInteger("QXEReadFromRegistry", QXE_SPY_ANY_ID, 0, 1);
    spy.scriptInteger("QXEHTMLConfiguration", QXEConfigOpLoad, 0, 1);
    makeJob();
    job->process_InitializePart1(nullptr, 0);
    job->process_InitializePart2(0);
    EXPECT_EQ(job->configHandle, 41);
    // QXEFreeHandle is in the filter although no such call is expected yet: a handle freed too
    // early would add an entry and break the comparison.
    const std::vector<std::string> calls =
        callsOf({"QXEGetNewHandle", "QXESetStringW", "QXEReadFromRegistry", "QXEHTMLConfiguration", "QXEFreeHandle"});
    // The order matters: the configuration is named and filled from the registry first, then given
    // the options file and loaded, so that the file's settings are applied last.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         spyCall("QXEGetNewHandle", QXEKindBatchWizardConfiguration) + " -> 41",
                         spyCall("QXESetStringW", 41, QXEConfigTextName, "\"QXEBatchWizard\"") + " -> 0",
                         spyCall("QXEReadFromRegistry", 41, 0) + " -> 0",
                         spyCall("QXESetStringW", 41, QXEConfigTextOptionsFile, "\"/opt/site.veo\"") + " -> 0",
                         spyCall("QXEHTMLConfiguration", 0, 41, QXEConfigOpLoad) + " -> 0"}));
    const std::vector<std::string> got = lines();
    EXPECT_NE(std::find(got.begin(), got.end(), "Using VEO (validator engine options) file \"/opt/site.veo\"."),
              got.end());
    // The run's configuration goes with the job.
    spy.scriptInteger("QXEFreeHandle", QXE_SPY_ANY_ID, 0, 1);
    // Destroying the job is what frees handle 41. The list below covers the calls since the start
    // of the test, so one entry also means that it was freed once.
    job.reset();
    EXPECT_EQ(callsOf({"QXEFreeHandle"}), std::vector<std::string>{spyCall("QXEFreeHandle", 41, 0) + " -> 0"});
}

TEST_F(BatchPhases, AValidatorOptionsFileThatFailsKeepsTheEditorsConfiguration)
{
    BatchWizClass::batch2->setVEOFilename(u"/opt/broken.veo");
    spy.scriptInteger("QXEGetNewHandle", QXEKindBatchWizardConfiguration, 42, 1);
    spy.scriptInteger("QXESetStringW", QXE_SPY_ANY_ID, 0, -1);
    spy.scriptInteger("QXEReadFromRegistry", QXE_SPY_ANY_ID, 0, 1);
    // The load answers -1 after the handle was already made, so phase 2 has to give back 42
    // itself.
    spy.scriptInteger("QXEHTMLConfiguration", QXEConfigOpLoad, -1, 1);
    spy.scriptInteger("QXEFreeHandle", QXE_SPY_ANY_ID, 0, 1);
    makeJob();
    job->process_InitializePart1(nullptr, 0);
    job->process_InitializePart2(0);
    EXPECT_EQ(job->configHandle, -1);
    const std::vector<std::string> calls = callsOf({"QXEFreeHandle"});
    // The job is still alive here, so this call comes from the failed load and not from the job's
    // destructor.
    EXPECT_EQ(calls, std::vector<std::string>{spyCall("QXEFreeHandle", 42, 0) + " -> 0"});
    const std::vector<std::string> got = lines();
    EXPECT_NE(std::find(got.begin(), got.end(), "Failed to use/load VEO file \"/opt/broken.veo\" so not using it."),
              got.end());
}

TEST_F(BatchPhases, APhaseGivesItsLinesInOrder)
{
    addFileTargets(window.targets, 2);
    makeJob();
    job->process_InitializePart1(nullptr, 0);
    job->process_InitializePart2(0);
    const std::vector<std::string> got = lines();
    // Nine lines are the start line and the eight listed below. The assertion also keeps got[0]
    // and begin() + 1 valid.
    ASSERT_EQ(got.size(), 9u);
    // Only the prefix is compared, because the rest of the line changes from run to run.
    EXPECT_EQ(got[0].rfind("Begin processing at ", 0), 0u);
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()),
              (std::vector<std::string>{"Verbose messages are disabled.",
                                        "Report file is \"" + temp("batchreport.html") + "\".",
                                        // The old report's files go once the new one is in place.
                                        "No external CSS file specified. Falling back to using the internal "
                                        "default CSS instead.",
                                        "2 initial targets to process.",
                                        "2 active targets added to the temporary list.",
                                        "Expanding any folder targets into file targets...",
                                        "Finished expanding folders in 0.00 seconds. 0 file targets added, 0 excluded.",
                                        "2 targets now in temporary list."}));
    // The job's own list is checked, not the window's, and its first target must point back to
    // this job.
    EXPECT_EQ(job->targets.size(), 2u);
    EXPECT_EQ(job->targets.at(0)->job, job.get());
}

}  // namespace
