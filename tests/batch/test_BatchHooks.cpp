// The job variables, the hooks with their variables, and user functions in whole runs: a hook that
// deletes _JOB, a hook that never ends and the Stop button, a variable set when the functions load.
#include <algorithm>
#include <chrono>

#include "BatchRunSupport.h"

using namespace batchtest;

namespace {

// Exercises user functions in two ways. makeJob() loads a script into a job without a run, after
// which a test calls the job's hook methods directly and reads back what the script saw;
// runWithFunctions() starts a whole run and its effects are read from the window and the steps.
// Script globals outlive a hook call, so the scripts copy their inputs into globals, and global()
// fetches them. That helper needs a job from makeJob(), since a whole run does not fill the
// fixture's own pointer.
class BatchHooks : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);  // moderate
        application();
        // The global options object and the window's are the same one, so a functions file name
        // set through batch2 is also what the window's options hold.
        BatchWizClass::batch2 = new batchwizclass2();
        window.options = BatchWizClass::batch2;
    }
    void TearDown() override
    {
        // The run uses the fixture's clock, window and step, so it must be over before they go. If
        // it does not end in time, the assertion returns before the base class takes the sandbox
        // down.
        ASSERT_TRUE(waitForRun());
        BatchSandbox::TearDown();
    }
    void makeJob(const std::string& source)
    {
        job = std::make_unique<BatchWizardJobClass>(window, -1);
        loadUserFunctions(*job, temp("hooks.qms"), source);
    }
    // A whole run over count file targets with the window's list naming the user functions.
    void runWithFunctions(const std::string& source, int count)
    {
        const std::string file = temp("list-hooks.qms");
        writeFile(file, source);
        // Set before startRun(), because the functions are loaded during the run's start.
        BatchWizClass::batch2->setFunctionsFilename(w(file).c_str());
        addFileTargets(window.targets, count);
        startRun(window);
    }
    // A global variable's text form ("(none)" when absent or without one).
    std::string global(const char16_t* name)
    {
        // The pointers below lead into the interpreter's own storage. The lock is held until the
        // text has been copied into the returned string.
        std::lock_guard lock(job->jobVarsMutex);
        const VarStore* value = job->interpreter.globals.getVar(name);
        const StrStore* text = value ? value->getValueString2_Ptr() : nullptr;
        return text ? u8(*text) : "(none)";
    }
    static long find(const std::vector<std::string>& lines, const std::string& line)
    {
        const auto at = std::find(lines.begin(), lines.end(), line);
        return at == lines.end() ? -1 : static_cast<long>(at - lines.begin());
    }

    FakeClock clock;
    FakeWindow window;
    // Takes the window's address, so the window is declared before it. The job comes last and is
    // therefore destroyed first, while the window it was made with still exists.
    FakeStep step{&window};
    std::unique_ptr<BatchWizardJobClass> job;
};

// ---- job variables ----

TEST_F(BatchHooks, JobVariablesAreReadByKeyInTheirTextAndNumberForms)
{
    makeJob("function x() { }\n");
    // The number is read from the front of a text, so "12abc" gives 12 and "<a&b>" gives 0; the
    // real 2.9 is cut to 2, and an array or null gives 0. Arrays and null have no text form.
    const struct {
        const char* json;
        long long number;
        const char* text;  // null: none
    } cases[] = {
        {"\"12abc\"", 12, "12abc"}, {"7", 7, "7"},        {"2.9", 2, nullptr},
        {"[1]", 0, nullptr},        {"null", 0, nullptr}, {"\"<a&b>\"", 0, "<a&b>"},
    };
    for (const auto& c : cases) {
        {
            // The lock covers only the change of the value; it is released before the job's
            // reading methods are called.
            std::lock_guard lock(job->jobVarsMutex);
            VarStore* value = job->getJobVarValue(u"stdout_interval");
            ASSERT_NE(value, nullptr);
            ASSERT_TRUE(value->setValueFromJSON(w(c.json).c_str()));
        }
        EXPECT_EQ(job->getJobVarInt(u"stdout_interval"), c.number) << c.json;
        StrStore text;
        const bool has = job->getJobVarCopy(u"stdout_interval", text);
        if (c.text) {
            EXPECT_EQ(u8(text), c.text) << c.json;
        } else if (std::string(c.json) != "2.9") {
            EXPECT_FALSE(has) << c.json;  // a real has a text form, which the table leaves out
        }
    }
    StrStore out(u"at ");
    job->getJobVar_Append_XML(u"stdout_interval", out);
    job->getJobVar_Append_XML(u"absent", out);
    // The variable still holds the table's last value, "<a&b>", which is escaped as it is
    // appended. The absent variable adds nothing, not even an error text.
    EXPECT_EQ(u8(out), "at &lt;a&amp;b&gt;");
}

TEST_F(BatchHooks, SettersMakeTheirArrayWhateverAScriptLeftInIt)
{
    // The script replaces the whole _JOB array with a plain text, which leaves the setters nothing
    // to store a key in.
    makeJob("function spoil() { $_JOB = 'text'; }\n");
    ASSERT_TRUE(job->processUserFunction_CS(u"spoil", -1, nullptr, 0));
    // Held for the rest of the test, so all the calls below are made under the lock.
    std::lock_guard lock(job->jobVarsMutex);
    EXPECT_EQ(job->getJobVar(u"startdate"), nullptr);
    // The first setter makes a new array in place of the text. The second one then adds to it, as
    // startdate is still readable after count was stored.
    EXPECT_EQ(u8(*job->setJobVar_WithKey(nullptr, StrStore(u"today"), u"startdate")), "today");
    job->setJobVar_WithKey(nullptr, 42, u"count");
    EXPECT_EQ(job->getJobVarInt(nullptr, u"count", 0), 42);
    EXPECT_EQ(u8(*job->getJobVar(nullptr, u"startdate", 0)), "today");
}

// ---- the hooks and their variables ----

TEST_F(BatchHooks, EachHookGetsItsVariablesAndItsAnswerIsRead)
{
    // Each function copies its inputs into globals for the checks below and changes its answer
    // only for one particular input. Both outcomes can so be tested with one script.
    makeJob("function onCookieSending() { $sent = $ocs_accept; $sentUrl = $ocs_url;\n"
            "    if ($ocs_url == 'http://refuse/') { $ocs_accept = 0; } else { $ocs_data = 'b=2'; } }\n"
            "function onCookieReceived() { $got = $ocr_data; $ocr_url = 'http://other/';\n"
            "    if ($ocr_data == 'drop') { $ocr_accept = '0'; } }\n"
            "function onLinkCanLinkCheck() { $olclcWas = isSet($olclc); $checked = $olclc_check;\n"
            "    if ($olclc_link == 'http://x/skip') { $olclc_check = 'no'; } }\n"
            "function onTargetProcessed() { $processed = CurrentTarget; }\n"
            "function onReportPrepare() { $prepared = $orp_target; $orp_html = '<p>extra</p>'; }\n"
            "function onLinkReportAdding() { $comment = $olra_comment; $type = $olra_linktype;\n"
            "    if ($olra_link == 'http://x/hide') { $olra_add = 0; } }\n"
            "function onBeforeReportOpen() { $wasOpen = $obro_open; $obro_open = 0; }\n");
    BatchWizTargetClass target(job.get());
    target.target.setString(u"/s/page.html");

    StrStore data(u"a=1");
    bool hasData = false;
    // The script leaves $ocs_accept at the 1 it was given, which accepts the cookie. Its $ocs_data
    // replaces "a=1", and hasData turns true.
    EXPECT_TRUE(job->hook_CookieSending(&target, StrStore(u"http://site/"), &data, hasData));
    EXPECT_TRUE(hasData);
    EXPECT_EQ(u8(data), "b=2");
    EXPECT_EQ(global(u"sent"), "1");
    EXPECT_EQ(global(u"sentUrl"), "http://site/");
    EXPECT_FALSE(job->hook_CookieSending(&target, StrStore(u"http://refuse/"), &data, hasData));

    StrStore cookie(u"c=3"), url(u"http://site/");
    // The url is passed in and out: the script's $ocr_url replaces the caller's address.
    EXPECT_TRUE(job->hook_CookieReceived(&target, cookie, url));
    EXPECT_EQ(u8(url), "http://other/");
    EXPECT_EQ(global(u"got"), "c=3");
    cookie.setString(u"drop");
    // The answer is the text '0' and not the number, and it still refuses the cookie.
    EXPECT_FALSE(job->hook_CookieReceived(&target, cookie, url));

    {
        std::lock_guard lock(job->jobVarsMutex);
        // Plants a value such as an earlier link could have left, to show that the hook does not
        // get to see it.
        job->interpreter.globals.getVar_WithCreate(u"olclc")->setValueInt(5);
    }
    EXPECT_TRUE(job->hook_LinkCanLinkCheck(StrStore(u"http://x/a"), true));
    EXPECT_EQ(global(u"olclcWas"), "0");  // made undefined before the call
    // $olclc_check starts as the system's own decision, so a script that does not touch it
    // confirms that decision: false stays false.
    EXPECT_FALSE(job->hook_LinkCanLinkCheck(StrStore(u"http://x/b"), false));
    EXPECT_EQ(global(u"checked"), "0");
    EXPECT_FALSE(job->hook_LinkCanLinkCheck(StrStore(u"http://x/skip"), true));  // a text without a number

    job->hook_TargetProcessed(&target);
    EXPECT_EQ(global(u"processed"), "/s/page.html");

    StrStore html(u"old");
    job->hook_ReportPrepare(&target, StrStore(u"/s/page.html"), html);
    EXPECT_EQ(u8(html), "<p>extra</p>");
    EXPECT_EQ(global(u"prepared"), "/s/page.html");

    const StrStore comment(u"see also"), type(u"anchor");
    EXPECT_TRUE(job->hook_LinkReportAdding(&target, StrStore(u"http://x/a"), &comment, &type, nullptr));
    EXPECT_EQ(global(u"comment"), "see also");
    // Null for the comment and the type means that their variables are not set for this call.
    EXPECT_FALSE(job->hook_LinkReportAdding(&target, StrStore(u"http://x/hide"), nullptr, nullptr, nullptr));
    EXPECT_EQ(global(u"comment"), "see also");  // a variable not set keeps its last value

    EXPECT_FALSE(job->hook_BeforeReportOpen(true));
    EXPECT_EQ(global(u"wasOpen"), "1");
    const std::vector<std::string> lines = drainLines(*job);
    // No line at all means that none of the scripts failed; a failing hook adds an error line.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(BatchHooks, WithoutTheHookOrWithAFailingOneTheSystemDecides)
{
    // Both functions fail on an undefined variable. The second has already set its answer to 0 by
    // then, which shows whether the answer of a failed hook still counts.
    makeJob("function onReportPrepare() { $orp_html = $nosuchvariable; }\n"
            "function onLinkReportAdding() { $olra_add = 0; $x = $nosuchvariable; }\n");
    BatchWizTargetClass target(job.get());
    StrStore data(u"a=1");
    bool hasData = false;
    // The script has no function for cookies: the cookie is accepted and its data stays as it was.
    EXPECT_TRUE(job->hook_CookieSending(&target, StrStore(u"http://site/"), &data, hasData));
    EXPECT_EQ(u8(data), "a=1");
    EXPECT_TRUE(job->hook_LinkCanLinkCheck(StrStore(u"http://x/a"), true));
    EXPECT_FALSE(job->hook_LinkCanLinkCheck(StrStore(u"http://x/a"), false));
    EXPECT_TRUE(job->hook_BeforeReportOpen(true));
    StrStore html(u"old");
    job->hook_ReportPrepare(&target, StrStore(u"/s/a.html"), html);
    // The text is not put back after the failure: the caller's "old" is gone and the result is
    // empty.
    EXPECT_EQ(u8(html), "");
    // True although the script had set $olra_add to 0: once a hook fails, its answer is dropped.
    EXPECT_TRUE(job->hook_LinkReportAdding(&target, StrStore(u"http://x/a"), nullptr, nullptr, nullptr));
    const std::vector<std::string> lines = drainLines(*job);
    // One line for each failing hook. The hooks that the script does not define say nothing.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("An error occurred in the onReportPrepare() user function: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("An error occurred in the onLinkReportAdding() user function: ", 0), 0u) << lines[1];
}

TEST_F(BatchHooks, TheLinkCheckHookPresetsTheLinksAgentOrLeavesItsSettingsAlone)
{
    makeJob("function onLinkCanLinkCheck() {\n"
            "    if ($olclc_link == 'http://x/earlier') { $olclc['useragent'] = 'Earlier/1.0'; }\n"
            "    if ($olclc_link == 'http://x/agent') { $olclc['useragent'] = 'Preset/2.0'; $olclc['lang'] = 'de'; }\n"
            "    if ($olclc_link == 'http://x/number') { $olclc = 7; }\n"
            "    if ($olclc_link == 'http://x/noagent') { $olclc['lang'] = 'de'; }\n"
            "    if ($olclc_link == 'http://x/array') { unDefine('olclc_check'); $olclc_check['yes'] = 1;\n"
            "        $olclc['useragent'] = 'Never/0'; } }\n");
    const struct {
        const char16_t* link;
        bool check;          // the system's decision
        bool result;         // the hook's
        const char* agent;   // the link's agent afterwards; null: the checker's own
    } cases[] = {
        {u"http://x/agent", true, true, "Preset/2.0"},
        {u"http://x/agent", false, false, "Earlier/1.0"},  // refused: the record keeps what it had
        {u"http://x/number", true, true, nullptr},          // not an array: the settings go
        {u"http://x/noagent", true, true, nullptr},         // an array without an agent
        {u"http://x/plain", true, true, nullptr},           // the hook left nothing
        {u"http://x/array", true, false, "Earlier/1.0"},    // an array answer refuses the check
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(StrStore(c.link)) + (c.check ? " checked" : " not checked"));
        // Each case begins with a record that already has the agent Earlier/1.0. This separates
        // the two outcomes without a new agent: a refused check leaves the old one in place, while
        // an accepted check without a usable array removes it.
        BatchLinkRecord record;
        record.link.setString(c.link);
        ASSERT_TRUE(job->hook_LinkCanLinkCheck(StrStore(u"http://x/earlier"), true, &record));
        ASSERT_NE(record.getAgent_ForLinkCheck(), nullptr);
        EXPECT_EQ(job->hook_LinkCanLinkCheck(record.link, c.check, &record), c.result);
        const char16_t* agent = record.getAgent_ForLinkCheck();
        if (c.agent) {
            ASSERT_NE(agent, nullptr);
            EXPECT_EQ(u8(StrStore(agent)), c.agent);
        } else {
            EXPECT_EQ(agent, nullptr);
        }
    }
    // The array went to the link: the interpreter does not keep it for the next link.
    BatchLinkRecord record;
    EXPECT_TRUE(job->hook_LinkCanLinkCheck(StrStore(u"http://x/agent"), true, &record));
    EXPECT_EQ(global(u"olclc"), "(none)");
    EXPECT_TRUE(drainLines(*job).empty());
}

// ---- user functions in whole runs ----

TEST_F(BatchHooks, AVariableSetWhenTheFunctionsLoadStaysForTheRun)
{
    // The load hook runs before the main processing, so this shows that nothing in between sets
    // the variable back.
    runWithFunctions("function onFunctionsLoad() { $_JOB['linkcheck'] = 1; }\n"
                     "function onFinishedMainProcessing() {\n"
                     "    if ($_JOB['linkcheck'] == 1) { ProgressMessage('link checking stays on'); } }\n",
                     2);
    ASSERT_TRUE(waitForRun());
    // Once for the run, though it has two targets.
    EXPECT_EQ(window.count("link checking stays on"), 1);
    EXPECT_EQ(window.count("Processing complete."), 1);
}

TEST_F(BatchHooks, ConsoleFlagsAreReadEvenWhenTheLoadHookFails)
{
    const std::string file = temp("console.qms");
    // The flags are set before the statement that fails, so they are already among the job
    // variables when the function ends with its error. The text '3' is read as the number 3.
    writeFile(file, "function onFunctionsLoad() { $_JOB['ConsoleFlags'] = '3'; $x = $nosuchvariable; }\n");
    BatchWizClass::batch2->setFunctionsFilename(w(file).c_str());
    job = std::make_unique<BatchWizardJobClass>(window, -1);
    // Only the first part of the start is called, so the flags are read and the load hook runs
    // without a whole run.
    job->process_InitializePart1(nullptr, 0);
    EXPECT_EQ(job->consoleFlags, 3u);
    const std::vector<std::string> lines = drainLines(*job);
    // Counted rather than compared as a list, because the start may add other lines as well.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.rfind("An error occurred in the onFunctionsLoad() user function: ", 0) == 0;
                            }),
              1);
}

TEST_F(BatchHooks, AHookThatDeletesTheJobVariablesDoesNotEndTheRun)
{
    // The variables are lost three times: removed before the main part, replaced by a number after
    // it, and removed again at the end.
    runWithFunctions("function onBeforeMainStart() { unDefine('_JOB'); }\n"
                     "function onFinishedMainProcessing() { $_JOB = 3; ProgressMessage('still here'); }\n"
                     "function onProcessingComplete() { unDefine('_JOB'); ProgressMessage('and at the end'); }\n",
                     3);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("still here"), 1);
    EXPECT_EQ(window.count("and at the end"), 1);
    EXPECT_EQ(window.count("Processing complete."), 1);
    // All three targets were still processed after _JOB had been removed.
    EXPECT_EQ(step.all().size(), 3u);
    EXPECT_EQ(window.count("An error occurred"), 0);
}

TEST_F(BatchHooks, StopEndsAHookThatNeverEnds)
{
    runWithFunctions("function onBeforeMainStart() { while (1) { } }\n", 2);
    // Let the hook spin for a while, then press Stop.
    ASSERT_FALSE(waitFor([] { return false; }, 200));
    // The job's thread is still alive, so the run has not ended before Stop is pressed.
    EXPECT_EQ(TBatchJobThread::liveThreads(), 1);
    // The hook never ends by itself: its thread's end is the stop's doing.
    window.controlWord.fetch_or(KyBatchWizardWindow::ControlStop);
    ASSERT_TRUE(waitFor([] { return TBatchJobThread::liveThreads() == 0; }, 10000));
    EXPECT_EQ(window.count("*** Processing aborted due to problem or by user request. ***"), 1);
    // A stopped hook is not reported as a failed one; the line about the aborted run is all that
    // the user sees of it.
    EXPECT_EQ(window.count("An error occurred"), 0);
    // The hook runs before the first target, so a run stopped inside it has processed none.
    EXPECT_TRUE(step.all().empty());
}

}  // namespace
