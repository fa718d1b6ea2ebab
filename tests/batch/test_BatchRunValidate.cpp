// Whole Batch Wizard validation runs through the engine stand-in (no fake step: the engine step is
// the default): counts against the verdicts beside the pages, run totals and end lines; a URL target that cannot be
// fetched and link options with their lines; and the end steps: the process flags of clean targets set on the
// window's thread, the files handed to the editor as paths, targets followed late still processed.
#include <algorithm>
#include <map>
#include <sstream>

#include "../engine/EngineTestSupport.h"
#include "BatchRunSupport.h"

#include <QHostAddress>
#include <QTcpServer>

using namespace batchtest;

namespace {

// Errors and warnings of each page of a folder by the HTML standard and WCAG (the accessibility
// group is on by default), from the folder's counts.expected ("name errors warnings" a line).
std::map<std::string, std::pair<long long, long long>> expectedCounts(const std::string& folder)
{
    std::map<std::string, std::pair<long long, long long>> out;
    std::istringstream lines(enginetest::readFile(folder + "/counts.expected"));
    std::string name;
    long long errors = 0, warnings = 0;
    while (lines >> name >> errors >> warnings)
        out[folder + "/" + name] = {errors, warnings};
    return out;
}

class BatchRunValidate : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);  // moderate
        BatchWizClass::of(program->batchOptions)->tool = BatchWizClass::ToolValidate;
        application();
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        window.configuration = QXEGetNewHandle(QXEKindEditorConfiguration);
        ASSERT_GE(window.configuration, 0);
        window.holdJob = true;  // the run's targets and totals stay readable after the run
    }
    void TearDown() override
    {
        ASSERT_TRUE(waitForRun());
        window.held.reset();
        BatchSandbox::TearDown();
    }
    void addFile(const std::string& path)
    {
        ASSERT_NE(BatchWizardJobClass::addTarget(nullptr, &window.targets, w(path).c_str(),
                                                 0x8 | BatchWizardJobClass::AddNoWindow),
                  nullptr);
    }
    BatchWizTargetClass* runTarget(const std::string& path)
    {
        for (size_t i = 0; i < window.held->targets.size(); ++i)
            if (BatchWizTargetClass* t = window.held->targets.at(i); t && u8(t->target) == path) return t;
        return nullptr;
    }
    // The window's own entry, where the end of a run moves the counts.
    BatchWizTargetClass* listTarget(const std::string& path)
    {
        for (size_t i = 0; i < window.targets.size(); ++i)
            if (BatchWizTargetClass* t = window.targets.at(i); t && u8(t->target) == path) return t;
        return nullptr;
    }
    bool hasLine(const std::string& text)
    {
        const std::vector<std::string> lines = window.allLines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    enginetest::ConfigFolder configFolder;
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_ENGINE_DIR)};
    FakeClock clock;
    FakeWindow window;
};

// errors.html: a p start and end tag in a table, an img without alt, font, and as failures of
// accessibility no lang and the img's missing text alternative; warnings.html: no doctype, no
// title, no lang, no title for accessibility, and a warning for the obsolete name (its id that
// differs and its emphasis in emphasis are HTML Tidy's advice, a group off by default).
TEST_F(BatchRunValidate, EachDocumentsCountsAreItsVerdictsAndAddUpToTheRunTotals)
{
    const std::string folder = fixture("validation-counts");
    const auto verdicts = expectedCounts(folder);
    const std::vector<std::string> html = {folder + "/errors.html", folder + "/valid.html", folder + "/warnings.html"};
    for (const std::string& path : html)
        addFile(path);
    addFile(folder + "/style.css");
    startRun(window);
    ASSERT_TRUE(waitForRun());
    ASSERT_TRUE(window.held);
    BatchWizardJobClass& job = *window.held;

    long long errors = 0, warnings = 0, withErrors = 0, withWarnings = 0, clean = 0;
    for (const std::string& path : html) {
        SCOPED_TRACE(path);
        const BatchWizTargetClass* t = listTarget(path);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(verdicts.count(path), 1u);
        const auto [pageErrors, pageWarnings] = verdicts.at(path);
        EXPECT_EQ(t->errorCount, pageErrors);
        EXPECT_EQ(t->warningCount, pageWarnings);
        EXPECT_TRUE(runTarget(path)->flags & BatchWizTargetClass::FlagStarted);
        errors += pageErrors;
        warnings += pageWarnings;
        withErrors += pageErrors > 0;
        withWarnings += pageWarnings > 0;
        clean += pageErrors == 0 && pageWarnings == 0;
    }
    // The fixture has a valid document and two that are not: by the HTML standard a missing
    // doctype and title are errors, so warnings.html has errors too.
    EXPECT_EQ(withErrors, 2);
    EXPECT_EQ(withWarnings, 1);
    EXPECT_EQ(clean, 1);
    // The style sheet is checked as CSS: its counts come from the engine's CSS check.
    const BatchWizTargetClass* css = listTarget(folder + "/style.css");
    ASSERT_NE(css, nullptr);
    EXPECT_EQ(css->errorCount, 0);
    EXPECT_EQ(css->warningCount, 0);
    EXPECT_EQ(job.errorTotal, errors);
    EXPECT_EQ(job.warningTotal, warnings);
    EXPECT_EQ(job.docsWithErrors, withErrors);
    EXPECT_EQ(job.docsWithWarnings, withWarnings);
    EXPECT_EQ(job.docsWithoutErrorsOrWarnings, clean + 1);
    EXPECT_EQ(job.targetsValidated.load(), 4u);
    EXPECT_EQ(job.targetsStarted.load(), 4);

    const std::vector<std::string> lines = window.allLines();
    const auto at = [&](const std::string& prefix) {
        const auto it =
            std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        return it == lines.end() ? -1L : static_cast<long>(it - lines.begin());
    };
    const long validated = at("4 targets validated, 2 target reports generated.");
    EXPECT_GE(validated, 0);
    EXPECT_GT(validated, at("Validating: \"" + folder + "/warnings.html\"..."));
    EXPECT_GT(at("End processing at "), validated);
    EXPECT_GT(at("Total processing time was "), at("End processing at "));
    EXPECT_EQ(at("*** A problem occurred"), -1);
    EXPECT_EQ(at("Link checking and following links"), -1);
    // The job's engine handles are all freed.
    EXPECT_EQ(QXEGetNumberOfHandles(), 1);
}

// A valid page whose only faults are of accessibility: a field without a label (a failure, an
// error) and a positive tabindex (advice, a warning) are counted and listed in its report.
TEST_F(BatchRunValidate, AccessibilityFindingsAreCountedAndReported)
{
    const std::string path = temp("form.html");
    writeFile(path, "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Form</title></head>\n<body>\n<main>\n"
                    "<h1>Order</h1>\n<form action=\"/order\"><input name=\"qty\"> <button tabindex=\"2\">Order</button></form>\n"
                    "</main>\n</body>\n</html>\n");
    addFile(path);
    startRun(window);
    ASSERT_TRUE(waitForRun());
    const BatchWizTargetClass* t = listTarget(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->errorCount, 1);
    EXPECT_EQ(t->warningCount, 1);
    EXPECT_EQ(window.held->errorTotal, 1);
    EXPECT_EQ(window.held->warningTotal, 1);
    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(temp("")))
        if (entry.path().filename().string().rfind("batchreport", 0) == 0) report += readFile(entry.path());
    EXPECT_NE(report.find("[WCAG 2.2 A, 4.1.2; F68]"), std::string::npos);
    EXPECT_NE(report.find("[WCAG 2.2 A, 2.4.3; F44]"), std::string::npos);
}

TEST_F(BatchRunValidate, AURLTargetThatCannotBeFetchedGivesItsLineAndFollowingLinksGoesOn)
{
    // A port of 127.0.0.1 that nobody listens on.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(closedPort) + "/a.html";
    const std::string page = fixture("validation-counts/valid.html");
    addFile(page);
    window.targets.at(0)->flags |= BatchWizTargetClass::FlagFollowLinks;
    ASSERT_NE(BatchWizardJobClass::addTarget(nullptr, &window.targets, w(address).c_str(),
                                             0x20 | BatchWizardJobClass::AddNoWindow),
              nullptr);
    startRun(window);
    ASSERT_TRUE(waitForRun());
    // Following links works now: the page's links are followed (it has none).
    EXPECT_EQ(window.count("Link checking and following links are not available in this version."), 0);
    int refused = 0;
    for (const std::string& line : window.allLines())
        refused += line.rfind("An error occurred for the request \"" + address + "\". Failed Count: 1, Error: 7 (Couldn't connect to server)", 0) == 0
                   && line.find("This target will not be processed (tried 1 time).") != std::string::npos;
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(hasLine("1 target validated, 1 not processed, 0 target reports generated."));
    BatchWizTargetClass* url = runTarget(address);
    ASSERT_NE(url, nullptr);
    EXPECT_TRUE(url->flags & BatchWizTargetClass::FlagStarted);
    EXPECT_TRUE(url->flags2 & BatchWizTargetClass::Flag2StepFailed);
    EXPECT_FALSE(url->flags2 & BatchWizTargetClass::Flag2ReportOpen);
    EXPECT_EQ(url->errorCount, -1);
    EXPECT_EQ(window.held->targetsStarted.load(), 2);
}

// A step that processes through the engine and, with the first target, hands over a followed
// target as link following does, from the work thread while its own target ends.
class FollowingStep : public KyBatchTargetStep {
public:
    FollowingStep() { KySetBatchTargetStep(this); }
    ~FollowingStep() override { KySetBatchTargetStep(nullptr); }
    void process(BatchWizardJobClass& job, BatchWizTargetClass& target) override
    {
        KyBatchEngineTargetStep().process(job, target);
        processed.push_back(u8(target.target));
        if (!followed.empty()) {
            BatchWizTargetClass* made = BatchWizardJobClass::addTarget(
                &job, job.followedTargets.get(), w(followed).c_str(), 0x8 | BatchWizardJobClass::AddNoWindow);
            (void)made;
            followed.clear();
        }
    }
    std::string followed;
    std::vector<std::string> processed;  // work thread only until the run has ended
};

TEST_F(BatchRunValidate, ATargetFollowedFromTheLastTargetIsStillProcessed)
{
    const std::string first = fixture("validation-counts/valid.html");
    const std::string second = fixture("validation-counts/warnings.html");
    addFile(first);
    FollowingStep step;
    step.followed = second;
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(step.processed, (std::vector<std::string>{first, second}));
    EXPECT_TRUE(hasLine("2 targets validated, 1 target report generated."));
}

// ---- end steps ----

// A list view that notes the thread of every call.
class ThreadListView : public RecordingListView {
public:
    void updateListView(BatchWizTargetClass& target, unsigned int mode) override
    {
        RecordingListView::updateListView(target, mode);
        offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    }
    void sortListView() override
    {
        ++sorted;
        offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    }
    bool offThread = false;
    int sorted = 0;
};

// Runs step on a thread of its own (as the control thread does) while the window's events run.
void onControlThread(const std::function<void()>& step)
{
    std::atomic<bool> done{false};
    std::thread control([&] {
        step();
        done.store(true);
    });
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    control.join();
}

TEST_F(BatchRunValidate, CleanTargetsTurnToProcessNoOnTheWindowsThreadAndUncheckedOnesStay)
{
    ThreadListView view;
    // The rows leave this view before it goes, as the window's targets leave its list first.
    struct RowsLeave {
        BatchWizTargetList& targets;
        ~RowsLeave() { BatchWizTargetClass::clearStuffStatic(targets); }
    } rowsLeave{window.targets};
    const struct {
        const char* path;
        long long errors, warnings, badLinks;
        bool keeps;
    } cases[] = {{"/site/clean.html", 0, 0, 0, false},
                 {"/site/unchecked.html", -1, -1, 0, true},
                 {"/site/errors.html", 2, 0, 0, true},
                 {"/site/warnings.html", 0, 1, 0, true},
                 {"/site/badlinks.html", 0, 0, 3, true}};
    for (const auto& c : cases) {
        BatchWizTargetClass* t =
            BatchWizardJobClass::addTarget(nullptr, &window.targets, w(c.path).c_str(), BatchWizTargetClass::KindFile);
        ASSERT_NE(t, nullptr);
        t->errorCount = c.errors;
        t->warningCount = c.warnings;
        t->badLinkCount = c.badLinks;
    }
    BatchWizClass::of(program->batchOptions)->setMessageVerbosity(3);
    BatchWizClass::of(program->batchOptions)->sortflags |= 0x4;
    BatchWizardJobClass job(window, -1);
    job.listTargets = &window.targets;
    view.calls.clear();
    onControlThread([&] { job.setProcessFlag(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const BatchWizTargetClass* t = nullptr;
        for (size_t i = 0; i < window.targets.size(); ++i)
            if (u8(window.targets.at(i)->target) == c.path) t = window.targets.at(i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ((t->flags & BatchWizTargetClass::FlagProcess) != 0, c.keeps);
    }
    EXPECT_EQ(view.calls, (std::vector<std::pair<std::string, unsigned int>>{
                              {"/site/clean.html", KyBatchTargetListView::RefreshProcess}}));
    EXPECT_EQ(view.sorted, 1);
    EXPECT_FALSE(view.offThread);
    EXPECT_FALSE(window.targets.isSaved());
    EXPECT_EQ(drainLines(job), std::vector<std::string>{"Changed 1 targets from process 'Yes' to process 'No'."});
}

TEST_F(BatchRunValidate, FilesForTheEditorGoToTheWindowAsPathsAndControlCharactersAreRefused)
{
    BatchWizClass::of(program->batchOptions)->setMessageVerbosity(3);
    BatchWizardJobClass job(window, -1);
    {
        std::lock_guard lock(job.jobVarsMutex);
        VarStore* list = job.interpreter.globals.getVar(u"_JOB")->getVarAtIndex_WithCreate_WithKey(
            [] {
                VarStore key;
                const StrStore text(u"openineditor");
                key.setValue(&text);
                return key;
            }(),
            0);
        list->setDataTypeAux(VarStore::DATATYPE_ARRAY);
        const char16_t* names[] = {u"/site/a \"quoted\" name.html", u"", u"/site/b.html\" -x \"\n/etc/passwd",
                                   u"/site/c d.html"};
        for (long long i = 0; i < 4; ++i) {
            const StrStore text(names[i]);
            list->getVarAtIndex_WithCreate(i)->setValue(&text);
        }
    }
    onControlThread([&] { job.process_AfterProcessingComplete(); });
    EXPECT_EQ(window.opened, (std::vector<std::string>{"/site/a \"quoted\" name.html", "/site/c d.html"}));
    EXPECT_FALSE(window.offWindowThread);
    EXPECT_EQ(
        drainLines(job),
        (std::vector<std::string>{
            "Not opening \"/site/b.html\" -x \"?/etc/passwd\" in the editor: the name contains control characters.",
            "Opening in editor (#1 of 4): \"/site/a \"quoted\" name.html\"",
            "Opening in editor (#2 of 4): \"/site/c d.html\""}));
}

}  // namespace

TEST_F(BatchRunValidate, EverySectionGetsItsWholeMessageTableWhileTheEngineGoesOnWithTheNextDocuments)
{
    // More documents than tables may wait for their writer, all alike: their tables must be alike.
    const std::string source = readFile(fixture("validation-counts/errors.html"));
    constexpr int Count = 40;
    for (int i = 0; i < Count; ++i) {
        const std::string path = temp("page" + std::to_string(100 + i) + ".html");
        writeFile(path, source);
        addFile(path);
    }
    startRun(window);
    ASSERT_TRUE(waitForRun());

    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(temp("")))
        if (entry.path().filename().string().rfind("batchreport", 0) == 0) report += readFile(entry.path());
    std::vector<std::string> tables;
    for (size_t at = report.find("<h3 class=\"target\""); at != std::string::npos;
         at = report.find("<h3 class=\"target\"", at + 1)) {
        const size_t next = report.find("<h3 class=\"target\"", at + 1);
        const std::string section = report.substr(at, next == std::string::npos ? std::string::npos : next - at);
        const size_t start = section.find("<table class=\"validatormsgs\">");
        const size_t end = section.find("</table>");
        ASSERT_NE(start, std::string::npos) << section;
        ASSERT_NE(end, std::string::npos) << section;
        tables.push_back(section.substr(start, end - start));
    }
    ASSERT_EQ(tables.size(), static_cast<size_t>(Count));
    const auto [errors, warnings] =
        expectedCounts(fixture("validation-counts")).at(fixture("validation-counts/errors.html"));
    size_t rows = 0;
    for (size_t at = tables[0].find("<tr class="); at != std::string::npos; at = tables[0].find("<tr class=", at + 1))
        ++rows;
    EXPECT_GE(rows, static_cast<size_t>(errors + warnings));
    EXPECT_NE(tables[0].find("htmlsourcehighlight"), std::string::npos);
    for (const std::string& table : tables)
        EXPECT_EQ(table, tables[0]);
    EXPECT_TRUE(hasLine(std::to_string(Count) + " targets validated, " + std::to_string(Count)
                        + " target reports generated."));
    // The writer freed the handles of every table it was given.
    EXPECT_EQ(QXEGetNumberOfHandles(), 1);
}

TEST_F(BatchRunValidate, OldReportPagesGoWhileTheTargetsAreProcessedAndTheNewPagesStay)
{
    const std::string ours = "\xEF\xBB\xBF<!DOCTYPE html>\n\n<!-- Created by Quillmark Orvane 2022 (v22.0300). -->\n";
    for (const char* name : {"batchreport.html", "batchreport-1.html", "batchreport-2.html", "batchreport-3.html"})
        writeFile(temp(name), ours + "old\n");
    addFile(fixture("validation-counts/errors.html"));
    startRun(window);
    ASSERT_TRUE(waitForRun());
    std::vector<std::string> reports;
    for (const auto& entry : std::filesystem::directory_iterator(temp("")))
        if (entry.path().filename().string().rfind("batchreport", 0) == 0) reports.push_back(entry.path().filename());
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{"batchreport-1.html", "batchreport.html"}));
    EXPECT_NE(readFile(temp("batchreport-1.html")).find("errors.html</a></h3>"), std::string::npos);
    EXPECT_EQ(readFile(temp("batchreport.html")).find("old\n"), std::string::npos);
}

// ---- what a run counts as its documents ----

namespace {

std::string reportText(const std::string& folder)
{
    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("batchreport", 0) == 0) report += readFile(entry.path());
    return report;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(BatchRunValidate, AFileNamedWithItsFolderIsOneDocumentAndThePreviewsCopiesAreNone)
{
    // A folder and file names outside ASCII and in both cases, the files named in the list before
    // their folder and after it.
    const std::string page = readFile(fixture("validation-counts/warnings.html"));
    const std::string folder = temp("Sit\xC3\xA9 \xC3\x9C" "ber");
    std::filesystem::create_directories(folder);
    const std::vector<std::string> names = {"a.html", "B.html", "\xC3\x89t\xC3\xA9.html", "\xC3\xA9t\xC3\xA9.html"};
    for (const std::string& name : names)
        writeFile(folder + "/" + name, page);
    for (const char* copy : {"~qmv_wb_a.html", "~qmv_wb1_a.html", "~qmv_B.html"})
        writeFile(folder + "/" + copy, page);
    addFile(folder + "/\xC3\xA9t\xC3\xA9.html");
    addFile(folder + "/B.html");
    ASSERT_NE(BatchWizardJobClass::addTarget(nullptr, &window.targets, w(folder + "/").c_str(),
                                             BatchWizTargetClass::KindFolder | BatchWizardJobClass::AddNoWindow),
              nullptr);
    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.held->targetsValidated.load(), names.size());
    EXPECT_TRUE(hasLine("4 targets validated, 4 target reports generated."));
    const std::string report = reportText(temp(""));
    for (const std::string& name : names)
        EXPECT_EQ(occurrences(report, "/" + name + "</a></h3>"), 1u) << name;
    EXPECT_EQ(report.find("~qmv_"), std::string::npos);
    EXPECT_NE(report.find("4 documents in"), std::string::npos);
    EXPECT_EQ(window.count("Excluding file target \"~qmv_"), 3);
}
