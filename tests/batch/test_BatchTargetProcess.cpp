// The processing of one target on the test's thread, against the spy engine (scripted answers, the
// real engine inside it): the engine calls of a validation, failures and their lines, editing
// tools, the engine variables that keep a target out of the duplicate reports, the report decision
// and the run totals.
#include "../platform/ChangedUnderWriter.h"
#include "BatchSpySupport.h"

using namespace batchtest;

namespace {

// Fixture for processing targets one at a time: target() writes a file and adds it to the job, the
// test calls go_Validate, go_Tool or process_SingleTarget itself, and the outcome is read from the
// spy's call log, the job's lines and counters, and the target's own fields. The work runs on the
// calling thread, so these can be read as soon as the call returns.
class TargetProcess : public BatchSpyTest {
protected:
    void SetUp() override
    {
        BatchSpyTest::SetUp();
        window.configuration = QXEGetNewHandle(QXEKindEditorConfiguration);
        ASSERT_GE(window.configuration, 0);
        job = std::make_unique<BatchWizardJobClass>(window, window.configuration);
        // The job works on its own copies of the option words. Some options are read from the
        // copies and others from the program's batch options, as the test of the run's options
        // shows, so a test has to change the right one of the two.
        job->optionFlags = BatchWizClass::of(program->batchOptions)->flags40;
        job->optionFlags2 = BatchWizClass::of(program->batchOptions)->flags2;
        mark();
    }
    // A file target of the job over a file written with the text.
    BatchWizTargetClass& target(const std::string& name, const std::string& text)
    {
        const std::string path = temp(name);
        writeFile(path, text);
        BatchWizTargetClass* made = BatchWizardJobClass::addTarget(job.get(), &job->targets, w(path).c_str(),
                                                                   0x8 | BatchWizardJobClass::AddNoWindow);
        // EXPECT, not ASSERT: googletest's ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_NE(made, nullptr);
        return *made;
    }
    void mark() { marked = spy.callCount(); }
    // The calls since the last mark, without their results.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        const std::vector<std::string> all = spy.calls();
        // The log text is "name(arguments) -> result". Cutting at the last arrow keeps an argument
        // that itself holds one.
        for (size_t i = static_cast<size_t>(marked); i < all.size(); ++i)
            out.push_back(all[i].substr(0, all[i].rfind(" -> ")));
        return out;
    }
    int count(const std::string& name) const
    {
        // The opening bracket is part of the prefix, so a count for "QXEGetString" would leave out
        // calls of "QXEGetStringW".
        int n = 0;
        for (const std::string& call : calls())
            n += call.rfind(name + "(", 0) == 0;
        return n;
    }
    // The handle the last QXEGetNewHandle(job) gave.
    int64_t lastJobHandle() const
    {
        // Searches the whole log, not just the calls since the mark, and keeps the last match, so
        // it names the newest job even when several targets have run. The number after the arrow
        // is the handle; -1 means that no such call was logged.
        const std::string made = spyCall("QXEGetNewHandle", QXEKindJob) + " -> ";
        int64_t handle = -1;
        for (const std::string& call : spy.calls())
            if (call.rfind(made, 0) == 0) handle = std::stoll(call.substr(made.size()));
        return handle;
    }
    // Reading takes the lines away: a second call gives just those added since. The encoding test
    // relies on this to look at one case at a time.
    std::vector<std::string> lines() { return drainLines(*job); }
    bool hasLine(const std::string& text)
    {
        const std::vector<std::string> got = lines();
        return std::find(got.begin(), got.end(), text) != got.end();
    }

    std::unique_ptr<BatchWizardJobClass> job;
    int64_t marked = 0;
};

TEST_F(TargetProcess, AValidationSetsUpItsJobByTheDocumentKindAndRunsItFromTheFile)
{
    // The files all hold the same HTML text, so the type can come from the name alone. Upper-case
    // extensions (.HTM, .JSONL) count like lower-case ones, and .jsonl and .ndjson lead to
    // different types.
    const struct {
        const char* name;
        int type;
    } cases[] = {{"page.html", QXEJobTypeValidate},   {"site.css", QXEJobTypeCss},          {"page.HTM", QXEJobTypeValidate},
                 {"app.mjs", QXEJobTypeJavaScript},    {"data.json", QXEJobTypeJson},       {"site.webmanifest", QXEJobTypeJson},
                 {"log.JSONL", QXEJobTypeJsonLines},   {"log.ndjson", QXEJobTypeNdjson}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BatchWizTargetClass& t = target(c.name, "<p>text</p>\n");
        mark();
        ASSERT_EQ(t.go_Validate(), 0);
        const int64_t h = lastJobHandle();
        const std::string file = "\"" + temp(c.name) + "\"";
        std::vector<std::string> setUp;
        for (const std::string& call : calls())
            if (call.rfind("QXESet", 0) == 0 || call.rfind("QXERunJob", 0) == 0) setUp.push_back(call);
        // Compared as a sequence, so the order counts too: the options, type and source are set
        // before QXERunJob. The file name goes in with quotes around it.
        EXPECT_EQ(setUp,
                  (std::vector<std::string>{spyCall("QXESetFlag", h, QXEJobWordOptions, QXEJobOptShowProgress, 1),
                                            spyCall("QXESetFlag", h, QXEJobWordOptions, QXEJobOptEditorOption, 0),
                                            spyCall("QXESetFlag", h, QXEJobWordReport, QXEJobReportCombineSimilar, 1),
                                            spyCall("QXESetFlag", h, QXEJobWordReport, QXEJobReportLineCharColumn, 1),
                                            spyCall("QXESetInteger", h, QXEJobIntType, c.type),
                                            spyCall("QXESetFlag", h, QXEJobWordOptions, QXEJobOptEditorRun, 1),
                                            spyCall("QXESetFlag", h, QXEJobWordOptions, QXEJobOptBatchRun, 1),
                                            spyCall("QXESetStringW", h, QXEJobTextFile, file),
                                            spyCall("QXESetInteger", h, QXEJobIntSource, QXESourceFile),
                                            spyCall("QXESetFlag", h, QXEJobWordOptions, QXEJobOptWriteResults, 1),
                                            spyCall("QXERunJob", 0, window.configuration, h, 0)}));
        // The handles are freed once the results are read.
        EXPECT_EQ(t.jobhandle, -1);
        EXPECT_EQ(t.valresults, -1);
        // One for the job and one for its results; a run that fails frees just the job's, as a
        // later test shows.
        EXPECT_EQ(count("QXEFreeHandle"), 2);
        EXPECT_TRUE(t.flags & BatchWizTargetClass::FlagStarted);
    }
    EXPECT_EQ(job->targetsStarted.load(), int(std::size(cases)));
}

TEST_F(TargetProcess, TheOptionsOfTheRunAndOfTheTargetChooseBitsModeAndType)
{
    // This bit is taken from the job's copy, whereas the next line has to change the program's
    // options: the job's optionFlags2 is left as it was, and the two report bits, 0x200 and 0x800,
    // still take effect.
    job->optionFlags &= ~0x2000000u;           // no progress bar
    BatchWizClass::of(program->batchOptions)->flags2 &= ~0xA00u;  // neither combined messages nor a Line:Char column
    job->jobsubtypeindex = QXEModeErrorsOnly;
    BatchWizTargetClass& t = target("page.html", "<p>text</p>\n");
    t.flags2 |= BatchWizTargetClass::Flag2ValidateAsCSS;
    ASSERT_EQ(t.go_Validate(), 0);
    const int64_t h = lastJobHandle();
    const std::vector<std::string> got = calls();
    const auto has = [&](const std::string& call) { return std::find(got.begin(), got.end(), call) != got.end(); };
    EXPECT_TRUE(has(spyCall("QXESetFlag", h, QXEJobWordOptions, QXEJobOptShowProgress, 0)));
    EXPECT_TRUE(has(spyCall("QXESetFlag", h, QXEJobWordReport, QXEJobReportCombineSimilar, 0)));
    // Combining is switched off by an explicit 0, but for the column option the test asks just
    // that no call switches it on.
    EXPECT_FALSE(has(spyCall("QXESetFlag", h, QXEJobWordReport, QXEJobReportLineCharColumn, 1)));
    EXPECT_TRUE(has(spyCall("QXESetInteger", h, QXEJobIntType, QXEJobTypeCss)));
    EXPECT_TRUE(has(spyCall("QXESetInteger", h, QXEJobIntMode, QXEModeErrorsOnly)));
}

TEST_F(TargetProcess, NoJobHandleGivesMinusOneAndTheProblemLine)
{
    BatchWizTargetClass& t = target("page.html", "<p>text</p>\n");
    // The final 1 limits the scripted answer to one call, which is why it is scripted again before
    // process_SingleTarget.
    spy.scriptInteger("QXEGetNewHandle", QXEKindJob, QXEFailBadHandle, 1);
    EXPECT_EQ(t.go_Validate(), BatchWizTargetClass::GoNoJobHandle);
    EXPECT_EQ(count("QXERunJob"), 0);
    spy.scriptInteger("QXEGetNewHandle", QXEKindJob, QXEFailBadHandle, 1);
    job->process_SingleTarget(&t);
    EXPECT_TRUE(hasLine("*** A problem occurred processing the target \"" + temp("page.html") + "\". ***"));
    // A checking tool counts its target as started whatever the result.
    EXPECT_TRUE(t.flags & BatchWizTargetClass::FlagStarted);
    EXPECT_EQ(job->targetsValidated.load(), 0u);
}

TEST_F(TargetProcess, AFailedRunGivesMinusThreeAndTheEnginesReasonAsDetails)
{
    BatchWizTargetClass& t = target("page.html", "<p>text</p>\n");
    spy.scriptInteger("QXERunJob", QXE_SPY_ANY_ID, QXEFailRun, 1);
    spy.scriptText("QXEGetStringW", QXEJobTextLastError, u"The document could not be read.", 1);
    job->process_SingleTarget(&t);
    const std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "Validating: \"" + temp("page.html") + "\"...");
    // The start and the end of the line are checked apart, so any text between the opening quote
    // and the engine's reason is left open.
    EXPECT_EQ(
        got[1].rfind("*** A problem occurred processing the target \"" + temp("page.html") + "\". Details: \"", 0), 0u)
        << got[1];
    EXPECT_NE(got[1].find("The document could not be read.\" ***"), std::string::npos) << got[1];
    EXPECT_EQ(got[2], "Target processed in 0.00 seconds.");
    EXPECT_EQ(t.jobhandle, -1);
    // No results handle came out of the failed run, so there is one handle to free, against two
    // after a good run.
    EXPECT_EQ(count("QXEFreeHandle"), 1);
    EXPECT_TRUE(t.flags2 & BatchWizTargetClass::Flag2StepFailed);
    EXPECT_EQ(job->lastValResults.load(), QXEFailRun);
    // -1 stands for no result; 0 would say that the document was checked and had no errors.
    EXPECT_EQ(t.errorCount, -1);
    EXPECT_EQ(job->docsWithoutErrorsOrWarnings, 0);
}

TEST_F(TargetProcess, AToolOutsideTheTableGivesTheSwitchLineAndNoEngineCall)
{
    BatchWizTargetClass& t = target("page.html", "<p>text</p>\n");
    // A number with no tool behind it. The target still gets its closing time line, but no engine
    // call and no place in the document counts.
    job->tool = 12;
    job->process_SingleTarget(&t);
    EXPECT_EQ(lines(), (std::vector<std::string>{"*** Error in switch() in BatchWizTargetClass::ProcessJob() ***",
                                                 "Target processed in 0.00 seconds."}));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(job->docsWithErrors + job->docsWithWarnings + job->docsWithoutErrorsOrWarnings, 0);
}

TEST_F(TargetProcess, EditingToolsRewriteTheFileOrSayThatNothingChanged)
{
    BatchWizTargetClass& upper = target("upper.html", "<P>TEXT</P>\n");
    BatchWizTargetClass& lower = target("lower.html", "<P>TEXT</P>\n");
    job->tool = BatchWizClass::ToolLowercase;
    job->process_SingleTarget(&lower);
    EXPECT_EQ(readFile(temp("lower.html")), "<p>TEXT</p>\n");
    job->tool = BatchWizClass::ToolUppercase;
    job->process_SingleTarget(&upper);
    // The tags are in upper case already, so the file stays the same and the run says that nothing
    // changed.
    EXPECT_EQ(readFile(temp("upper.html")), "<P>TEXT</P>\n");
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Using the Lowercase Tags Tool on \"" + temp("lower.html") + "\"...",
                                        "Target processed in 0.00 seconds.",
                                        "Using the Uppercase Tags Tool on \"" + temp("upper.html") + "\"...",
                                        "Tool did not change anything.", "Target processed in 0.00 seconds."}));
    // Editing tools keep no handles and validate nothing.
    EXPECT_EQ(upper.jobhandle, -1);
    EXPECT_EQ(upper.valresults, -1);
    EXPECT_EQ(job->targetsValidated.load(), 0u);
    EXPECT_EQ(job->targetsStarted.load(), 2);
    // Two handles for each of the two runs: the tool frees its job and its results even when
    // nothing changed.
    EXPECT_EQ(count("QXEFreeHandle"), 4);
}

TEST_F(TargetProcess, AToolReportingAnErrorGivesTheProblemLine)
{
    BatchWizTargetClass& t = target("page.html", "<P>TEXT</P>\n");
    job->tool = BatchWizClass::ToolLowercase;
    // The spy answers the status flag with 1 once, so the error code comes from that flag and not
    // from the document.
    spy.scriptInteger("QXEGetFlag", QXEResultWordStatus, 1, 1);
    EXPECT_EQ(t.go_Tool(QXEJobTypeLowercase, nullptr), BatchWizTargetClass::GoToolError);
    // Now setting the job's type fails, a step before the run, so another code comes back and the
    // target is marked as failed.
    spy.scriptInteger("QXESetInteger", QXEJobIntType, QXEFailBadId, 1);
    EXPECT_EQ(t.go_Tool(QXEJobTypeLowercase, nullptr), BatchWizTargetClass::GoSetupOption);
    EXPECT_TRUE(t.flags2 & BatchWizTargetClass::Flag2StepFailed);
}

// The Batch Wizard's tools read each file in the code page the editor opens it in and write it
// back as qmvcmd does; a file the engine refuses keeps its bytes, and the problem line says why.
TEST_F(TargetProcess, ToolsReadEachFileInItsDeclaredEncodingAndSayWhyTheyRefuse)
{
    // The length is given because the text has zero bytes, at which a plain C string would end:
    // nine UTF-16 units make 18 bytes. Ł is U+0141, stored low byte first as 0x41 0x01, hence the
    // A followed by \x01. There is no byte order mark.
    const std::string markless("<\0P\0>\0A\x01<\0/\0P\0>\0\n\0", 18);   // UTF-16 LE "<P>Ł</P>\n"
    const struct {
        int tool;
        // Where a tool refuses, after repeats before, byte for byte. Converting changes the bytes
        // as well as the charset name: 0xA3 in ISO-8859-2 is Ł, U+0141, and becomes 0xC5 0x81 in
        // UTF-8.
        std::string name, before, after;
        // Empty where no problem is expected. In bad.html the offset counts from zero and includes
        // the byte order mark: bytes 0 to 2 are the mark, 3 to 5 the p tag, 6 to 8 "caf", so the
        // stray 0xE9 is at 9.
        std::string reason;   // part of the problem line
    } cases[] = {
        {BatchWizClass::ToolConvert, "latin2.html",
         "<meta charset=\"iso-8859-2\"><p>\xa3\xf3"
         "d\xbc</p>\n",
         "<meta charset=\"utf-8\"><p>\xc5\x81\xc3\xb3"
         "d\xc5\xba</p>\n",
         ""},
        {BatchWizClass::ToolLowercase, "markless.html", markless, std::string("<\0p\0>\0A\x01<\0/\0p\0>\0\n\0", 18),
         ""},
        {BatchWizClass::ToolQuote, "mixed.html", "<td width=50>a</td>\r\n<td width=5>b</td>\n",
         "<td width=\"50\">a</td>\r\n<td width=\"5\">b</td>\n", ""},
        {BatchWizClass::ToolUppercase, "bad.html", "\xEF\xBB\xBF<p>caf\xe9</p>\n", "\xEF\xBB\xBF<p>caf\xe9</p>\n",
         "holds bytes that are not UTF-8 at byte 9 (0xE9). Nothing was changed."},
        // A template's own names and text stay as written; upper case would break a framework's.
        {BatchWizClass::ToolLowercase, "angular.html", "<DIV (itemSelected)=\"f()\" [ngClass]=\"c\">{# <P> #}</DIV>\n",
         "<div (itemSelected)=\"f()\" [ngClass]=\"c\">{# <P> #}</div>\n", ""},
        {BatchWizClass::ToolUppercase, "vue.html", "<p @customEvent=\"h\">x</p>\n", "<p @customEvent=\"h\">x</p>\n",
         "compiler reads names as written"},
        // The code page the editor's charset names give is the one the engine reads; only the
        // declaration a browser takes is rewritten.
        {BatchWizClass::ToolConvert, "euc-jp.html",
         "<!-- <meta charset=\"iso-8859-1\"> --><meta charset=\"EUC-JP\"><p>\xc6\xfc\xcb\xdc</p>\n",
         "<!-- <meta charset=\"iso-8859-1\"> --><meta charset=\"utf-8\"><p>\xe6\x97\xa5\xe6\x9c\xac</p>\n", ""},
        {BatchWizClass::ToolConvert, "unknown.html", "<meta charset=\"x-klingon\"><p>\xe0</p>\n",
         "<meta charset=\"x-klingon\"><p>\xe0</p>\n",
         "declares the encoding \"x-klingon\", which the validator engine cannot read. Nothing was changed."},
        // Tag libraries' names and server code stay as written.
        {BatchWizClass::ToolUppercase, "page.jsp", "<c:forEach var=\"i\"><p><?php echo \"?><b>\"; ?></p></c:forEach>\n",
         "<c:forEach var=\"i\"><P><?php echo \"?><b>\"; ?></P></c:forEach>\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BatchWizTargetClass& t = target(c.name, c.before);
        job->tool = c.tool;
        job->process_SingleTarget(&t);
        EXPECT_EQ(readFile(temp(c.name)), c.after);
        const std::vector<std::string> got = lines();
        const bool problem = std::any_of(got.begin(), got.end(), [&](const std::string& line) {
            return line.find("*** A problem occurred processing the target") != std::string::npos;
        });
        EXPECT_EQ(problem, !c.reason.empty());
        if (!c.reason.empty()) {
            EXPECT_TRUE(std::any_of(got.begin(), got.end(),
                                    [&](const std::string& line) { return line.find(c.reason) != std::string::npos; }));
        }
    }
}

#if defined(__x86_64__)
// A file another program changes or deletes while the Batch Wizard's tool runs keeps that change:
// the tool's output is not written over it, a deleted file is not made again, and the problem line
// says why. The run goes on in a child process, so that the change comes at the moment the tool
// would replace the file.
TEST_F(TargetProcess, AToolKeepsAFileChangedOrDeletedWhileItRan)
{
    const struct {
        const char* name;
        std::string changedTo, reason;
    } cases[] = {
        {"changed.html", "<P>Theirs</P>\n",
         "was changed by another program while the tool ran: the tool's output, made from the text read before, "
         "was not written, and the file keeps that change."},
        {"deleted.html", changedunder::Deleted,
         "was deleted while the tool ran: the tool's output was not written, and the file was not made again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BatchWizTargetClass& t = target(c.name, "<P>Ours</P>\n");
        job->tool = BatchWizClass::ToolLowercase;
        // The lines are in the child's memory, which the test cannot read, so they come back
        // through this file.
        const std::string linesFile = temp("lines.txt");
        bool played = false;
        const int status = changedunder::runChangingTheDocument(
            [&] {
                job->process_SingleTarget(&t);
                std::ofstream out(linesFile, std::ios::binary);
                for (const std::string& line : lines())
                    out << line << "\n";
                // _exit ends the child without running destructors, so the stream is closed by
                // hand or its text could be lost; _exit also keeps the child from going on with
                // the rest of the tests.
                out.close();
                _exit(0);
            },
            temp(c.name), c.changedTo, &played);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(played);
        if (c.changedTo == changedunder::Deleted)
            EXPECT_FALSE(std::filesystem::exists(temp(c.name)));
        else
            EXPECT_EQ(readFile(temp(c.name)), c.changedTo);
        const std::string said = readFile(linesFile);
        EXPECT_NE(said.find("*** A problem occurred processing the target"), std::string::npos) << said;
        EXPECT_NE(said.find("\"" + temp(c.name) + "\" " + c.reason), std::string::npos) << said;
    }
}
#endif

// The title variable's answer decides whether the description's is asked at all.
TEST_F(TargetProcess, TheDescriptionVariableIsAskedOnlyWhenTheTitleVariableExists)
{
    BatchWizTargetClass& first = target("a.html", "<p>text</p>\n");
    ASSERT_EQ(first.go_Validate(), 0);
    EXPECT_EQ(count("QMVGetEngineVar_BatchWizard"), 2);
    mark();
    BatchWizTargetClass& second = target("b.html", "<p>text</p>\n");
    // The next answer, whatever the id, is 0. The title is asked first, so it is the one found
    // absent, and the count stays at 1.
    spy.scriptInteger("QMVGetEngineVar_BatchWizard", QXE_SPY_ANY_ID, 0, 1);  // the record says: absent
    ASSERT_EQ(second.go_Validate(), 0);
    EXPECT_EQ(count("QMVGetEngineVar_BatchWizard"), 1);
}

TEST_F(TargetProcess, PageTitlesAndDescriptionsAreKeptUnlessTheConfigurationRefusesThem)
{
    job->optionFlags2 |= 0x180;
    // Blanks and a line break stand around and inside the title: the record keeps it trimmed, with
    // each run of blanks made one space, "Two words".
    const std::string page = "<!DOCTYPE html>\n<html><head><title>  Two\n  words </title>"
                             "<meta name=\"description\" content=\"About it\"></head><body><p>x</p></body></html>\n";
    BatchWizTargetClass& kept = target("kept.html", page);
    ASSERT_EQ(kept.go_Validate(), 0);
    ASSERT_EQ(job->pageVariables.size(), 1u);
    const BatchWizardJobClass::PageVariableClass* record = job->pageVariables.at(0);
    EXPECT_EQ(record->target, &kept);
    ASSERT_TRUE(record->pageTitle);
    EXPECT_EQ(u8(*record->pageTitle), "Two words");
    ASSERT_TRUE(record->metaDescription);
    EXPECT_EQ(u8(*record->metaDescription), "About it");

    // Set between the two validations, on the configuration the job uses, so the first record
    // keeps its title and just the second target is affected. Its description is still kept, as
    // the setting concerns titles alone.
    ASSERT_GE(QXESetInteger(window.configuration, QXEConfigIntReportDupTitles, 0), 0);
    BatchWizTargetClass& refused = target("refused.html", page);
    ASSERT_EQ(refused.go_Validate(), 0);
    EXPECT_TRUE(refused.flags2 & BatchWizTargetClass::Flag2NoDuplicateTitle);
    EXPECT_FALSE(refused.flags2 & BatchWizTargetClass::Flag2NoDuplicateDescription);
    ASSERT_EQ(job->pageVariables.size(), 2u);
    EXPECT_FALSE(job->pageVariables.at(1)->pageTitle);
    EXPECT_TRUE(job->pageVariables.at(1)->metaDescription);
}

TEST_F(TargetProcess, ACleanDocumentGetsNoReportWhenReportsAreOnlyForProblems)
{
    BatchWizClass::of(program->batchOptions)->setMessageVerbosity(3);  // maximum
    job->optionFlags |= 0x8;
    // Doctype, language and title are there so that the engine finds nothing: both counts have to
    // be 0 for the report to be left out.
    const std::string clean = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>x</p></body></html>\n";
    BatchWizTargetClass& good = target("good.html", clean);
    BatchWizTargetClass& bad = target("bad.html", "<p>text\n");
    ASSERT_EQ(good.go_Validate(), 0);
    ASSERT_EQ(bad.go_Validate(), 0);
    EXPECT_EQ(good.errorCount, 0);
    EXPECT_EQ(good.warningCount, 0);
    EXPECT_FALSE(good.flags2 & BatchWizTargetClass::Flag2ReportOpen);
    EXPECT_TRUE(bad.flags2 & BatchWizTargetClass::Flag2ReportOpen);
    EXPECT_EQ(good.valresults, -1);
    EXPECT_EQ(good.jobhandle, -1);
    const std::vector<std::string> got = lines();
    // Two lines and no more because go_Validate is called directly; the "Validating" and "Target
    // processed" lines come with process_SingleTarget.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0],
              "0 errors, 0 warnings. Not generating validation report because there are no errors or warnings.");
    // Built from the target's own counts, so the test does not depend on how many messages the
    // engine gives for this page. One is singular; any other count, 0 included, is plural.
    EXPECT_EQ(got[1], std::to_string(bad.errorCount) + " error" + (bad.errorCount == 1 ? "" : "s") + ", "
                          + std::to_string(bad.warningCount) + " warning" + (bad.warningCount == 1 ? "" : "s")
                          + ". Generating validation report...");
}

TEST_F(TargetProcess, CountsOfProcessedTargetsGoIntoTheRunTotals)
{
    BatchWizTargetClass& good =
        target("good.html", "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>x</p></body></html>\n");
    BatchWizTargetClass& bad = target("bad.html", "<p>text <b>bold <b>bolder</b></b> <a name=\"n\">n</a>\n<x-y>\n");
    BatchWizTargetClass& worse = target("worse.html", "<p>text\n<table><p></table>\n");
    for (BatchWizTargetClass* t : {&good, &bad, &worse})
        job->process_SingleTarget(t);
    EXPECT_EQ(job->targetsValidated.load(), 3u);
    EXPECT_EQ(job->docsWithoutErrorsOrWarnings, 1);
    // The expected totals are added up from the counts the targets hold, not written as numbers. A
    // document with both errors and warnings counts in withErrors and in withWarnings.
    int64_t errors = 0, warnings = 0, withErrors = 0, withWarnings = 0;
    for (BatchWizTargetClass* t : {&bad, &worse}) {
        errors += t->errorCount;
        warnings += t->warningCount;
        withErrors += t->errorCount > 0;
        withWarnings += t->warningCount > 0;
    }
    // Guards the comparisons below: with no warnings at all, those for warnings could pass as 0
    // against 0.
    EXPECT_GT(warnings, 0);
    EXPECT_EQ(job->errorTotal, errors);
    EXPECT_EQ(job->warningTotal, warnings);
    EXPECT_EQ(job->docsWithErrors, withErrors);
    EXPECT_EQ(job->docsWithWarnings, withWarnings);
}

}  // namespace
