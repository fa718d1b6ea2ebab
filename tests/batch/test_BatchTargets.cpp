// The add rule of a run's targets, folder expansion with its exclusions and limits, the list's own
// targets through the add rule, and results moving back into the window's list. Folders are built in
// a temporary folder; the job runs on the test's thread.
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "BatchRunSupport.h"
#include "KyWide.h"

using namespace batchtest;
namespace fs = std::filesystem;

namespace {

// The fixture prepares options, a list record and an empty folder but makes no job, so a test can
// still change the options or the fake window before it calls makeJob(). The helpers addFolder(),
// loadFunctions(), texts() and lines() go through the job and need makeJob() first.
class BatchTargets : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        // Tests compare job messages word for word, so the verbosity is pinned here and not left
        // to the default.
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);  // moderate
        // The list's options hang on a static pointer, and the window gets the same object. A test
        // can therefore change them through BatchWizClass::batch2 alone.
        BatchWizClass::batch2 = new batchwizclass2();
        window.options = BatchWizClass::batch2;
        root = temp("site");
        fs::create_directories(root);
    }
    // The new job is built before the old one is destroyed by the assignment. Entries taken from
    // the old job's list, such as the result of addFolder(), must not be used after a second call.
    void makeJob() { job = std::make_unique<BatchWizardJobClass>(window, -1); }
    // Loads user functions into the job as the first phase does.
    void loadFunctions(const std::string& source) { loadUserFunctions(*job, temp("hooks.qms"), source); }
    // The path is relative to root and may name sub-folders that do not exist yet; they are
    // created on the way, and an existing folder is no error.
    void touch(const std::string& relative, const std::string& text = "<p>x</p>")
    {
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        writeFile(root + "/" + relative, text);
    }
    // The folder as a run's folder target with sub-folders.
    BatchWizTargetClass* addFolder(const std::string& path)
    {
        // The result is the entry inside the job's own list, so a test can set its limits, such as
        // daysLimit, before expandDirectories() reads them.
        return BatchWizardJobClass::addTarget(job.get(), &job->targets, w(path).c_str(),
                                              0x10 | 0x40 | BatchWizardJobClass::AddNoWindow);
    }
    // Texts come in list order. The list is kept sorted, so this is not the order in which a test
    // added its targets.
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < job->targets.size(); ++i)
            out.push_back(u8(job->targets.at(i)->target));
        return out;
    }
    std::vector<std::string> lines() { return drainLines(*job); }
    // Counts whole lines that are equal to the text, so a message that differs by one character
    // counts as 0. Comparing with 1 also catches a message written twice.
    static int count(const std::vector<std::string>& lines, const std::string& line)
    {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    FakeClock clock;
    // Declared before job because the job is made with it: members are destroyed in reverse order,
    // so the job goes while its window still exists.
    FakeWindow window;
    std::unique_ptr<BatchWizardJobClass> job;
    std::string root;
};

// ---- the add rule ----

struct RuleCase {
    // Patterns separated by semicolons. An empty text puts no restriction on the run, as the first
    // case shows.
    const char* processOnly;
    const char* exclude;
    const char* text;
    bool added;
};

TEST_F(BatchTargets, PatternsDecideWhetherATargetIsAdded)
{
    const RuleCase cases[] = {
        {"", "", "/s/a.html", true},
        {"", "*.bak.html", "/s/a.bak.html", false},
        {"", "*.bak.html", "/s/a.html", true},
        // A process-only list that matches nothing refuses, whatever the exclude patterns say.
        {"*/keep/*", "", "/s/a.html", false},
        {"*/keep/*", "*.bak.html", "/s/keep/a.html", true},
        {"*/keep/*", "*.bak.html", "/s/keep/a.bak.html", false},
    };
    for (const RuleCase& c : cases) {
        // Each case needs a new job because the patterns are appended to the arrays. With one job,
        // the "*.bak.html" of an earlier case would still be in force in the later ones.
        makeJob();
        // SplitDropEmpty makes an empty text give no entry at all, so the rows with "" run with a
        // list that is really empty and not with one empty pattern.
        job->processOnlyStrings.setArrayFromString_Append(
            w(c.processOnly).c_str(), u';', StringArrayStore::SplitDropEmpty | StringArrayStore::SplitTrim);
        job->excludeStrings.setArrayFromString_Append(w(c.exclude).c_str(), u';',
                                                      StringArrayStore::SplitDropEmpty | StringArrayStore::SplitTrim);
        EXPECT_EQ(job->canAdd(StrStore(w(c.text).c_str()), nullptr), c.added) << c.text << " " << c.processOnly;
    }
}

// The rule has two sources for the mark: the flag stored in a target object, and the flags of the
// link through which a text was found. Both are tested with the option on, and each is paired with
// an unmarked counterpart.
TEST_F(BatchTargets, TheListsNoFollowOptionRefusesTargetsFoundThroughNoFollowLinks)
{
    makeJob();
    BatchWizTargetClass found(job.get());
    found.target.setString(u"/s/found.html");
    found.flags2 |= BatchWizardJobClass::Flag2FoundThroughNoFollow;
    BatchWizTargetClass plain(job.get());
    plain.target.setString(u"/s/plain.html");
    // The link flags are passed by address, so they need variables of their own. A null pointer,
    // as in the pattern test, means that no link is given.
    const uint32_t noFollowLink = BatchWizardJobClass::LinkNoFollow;
    const uint32_t ordinaryLink = 0;

    EXPECT_TRUE(job->canAdd(&found));  // the option is off
    // Set after the job was made and effective in the next call, so canAdd() reads the option when
    // asked and not from a copy taken at the start.
    BatchWizClass::batch2->optionflags = batchwizclass2::NoCrawlNoFollow;
    EXPECT_FALSE(job->canAdd(&found));
    EXPECT_TRUE(job->canAdd(&plain));
    // The plain target was accepted a line ago; the same text is refused once it comes with a
    // no-follow link.
    EXPECT_FALSE(job->canAdd(plain.target, nullptr, &noFollowLink));
    // A link is asked before the target it came from.
    EXPECT_TRUE(job->canAdd(found.target, &found, &ordinaryLink));
}

// The patterns decide first and their result is handed to the hook in $otca_add; what the variable
// holds afterwards is the answer. Setting 0 refuses, and deleting the variable accepts even an
// excluded target. Text counts by its leading number: '0' refuses, '1 and more' accepts. A hook
// that fails leaves the patterns' answer, so "excluded-fails" stays refused although $otca_add was
// 1 before the error.
TEST_F(BatchTargets, OnTargetCanAddHasTheLastWord)
{
    makeJob();
    job->excludeStrings.setArrayFromString_Append(u"*excluded*", u';',
                                                  StringArrayStore::SplitDropEmpty | StringArrayStore::SplitTrim);
    // The first three statements append to arrays on each call, so an index in $seen, $adds or
    // $flags is the number of the case below. They stand before the conditions and thus record the
    // values as the hook received them.
    loadFunctions("function onTargetCanAdd()\n{\n"
                  "    $seen[] = $otca_target;\n    $adds[] = $otca_add;\n    $flags[] = $otca_flags;\n"
                  "    if ($otca_target == '/s/zero.html') { $otca_add = 0; }\n"
                  "    if ($otca_target == '/s/excluded-deleted.html') { unDefine('otca_add'); }\n"
                  "    if ($otca_target == '/s/text.html') { $otca_add = '0'; }\n"
                  "    if ($otca_target == '/s/excluded-text.html') { $otca_add = '1 and more'; }\n"
                  "    if ($otca_target == '/s/excluded-fails.html') { $otca_add = 1; $otca_add = $nosuchvariable; }\n"
                  "}\n");
    // The order of the rows matters: the checks below address the recorded values by row, for
    // example index 2 for "/s/excluded-deleted.html".
    const struct {
        const char* text;
        bool added;
    } cases[] = {
        {"/s/plain.html", true}, {"/s/zero.html", false},         {"/s/excluded-deleted.html", true},
        {"/s/text.html", false}, {"/s/excluded-text.html", true}, {"/s/excluded-fails.html", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(job->canAdd(StrStore(w(c.text).c_str()), nullptr), c.added) << c.text;

    {
        // The interpreter's globals are read under the job's mutex. The inner block gives it back
        // before the job's lines are fetched.
        std::lock_guard lock(job->jobVarsMutex);
        // A missing array, index or text gives "(none)", so a lookup that fails shows up as a
        // readable mismatch and not as a null dereference.
        const auto at = [&](const char16_t* name, long long i) {
            const VarStore* array = job->interpreter.globals.getVar(name);
            const VarStore* value = array ? array->getVarAtIndex(i) : nullptr;
            const StrStore* text = value ? value->getValueString2_Ptr() : nullptr;
            return text ? u8(*text) : std::string("(none)");
        };
        EXPECT_EQ(at(u"seen", 0), "/s/plain.html");
        EXPECT_EQ(at(u"adds", 0), "1");
        EXPECT_EQ(at(u"adds", 2), "0");  // the patterns refused it
        EXPECT_EQ(at(u"flags", 0), "0");
        // The sixth call recorded its target before the faulty statement ran, so the error ends
        // that call but not the effects it already had.
        EXPECT_EQ(at(u"seen", 5), "/s/excluded-fails.html");
    }
    const std::vector<std::string> got = drainLines(*job);
    // An assertion and not an expectation, because the next line reads got[0]. Exactly one line
    // also proves that the five calls without an error wrote nothing.
    ASSERT_EQ(got.size(), 1u);
    // A search that may only match at position 0 is a test of the beginning. The rest of the line
    // is the interpreter's own error text and is not compared.
    EXPECT_EQ(got[0].rfind("An error occurred in the onTargetCanAdd() user function: ", 0), 0u) << got[0];
}

// Three targets, one for each outcome: one is refused by the list's exclude pattern, one by its
// no-follow option, and one enters the run.
TEST_F(BatchTargets, TheListsTargetsPassTheAddRuleIntoTheRun)
{
    BatchWizClass::of(program->batchOptions)->setString(u"*skip*", BatchWizClass::SetListExclude);
    for (const char16_t* path : {u"/s/a.html", u"/s/skip.html", u"/s/nofollow.html"})
        BatchWizardJobClass::addTarget(nullptr, &window.targets, path, 0x8 | BatchWizardJobClass::AddNoWindow);
    // The list is sorted by text, so index 1 is "/s/nofollow.html" although it was added last: a,
    // nofollow, skip.
    window.targets.at(1)->flags2 |= BatchWizardJobClass::Flag2FoundThroughNoFollow;
    BatchWizClass::batch2->optionflags = batchwizclass2::NoCrawlNoFollow;
    const std::string file = temp("list.qms");
    writeFile(file, "function onTargetCanAdd()\n{\n    $asked[] = $otca_target;\n}\n");
    // The file name has to be in the list's options before process_InitializePart1() runs, since
    // that phase loads the functions and then asks the hook about the targets it copies.
    BatchWizClass::batch2->setFunctionsFilename(w(file).c_str());
    makeJob();
    job->process_InitializePart1(nullptr, 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"/s/a.html"}));
    EXPECT_EQ(count(lines(), "1 active target added to the temporary list."), 1);
    std::lock_guard lock(job->jobVarsMutex);
    const VarStore* asked = job->interpreter.globals.getVar(u"asked");
    ASSERT_NE(asked, nullptr);
    EXPECT_NE(asked->getVarAtIndex(2), nullptr);  // the hook saw every active target
}

// ---- folder expansion ----

TEST_F(BatchTargets, AFolderExpandsIntoItsDocumentsWithItsExclusions)
{
    touch("a.html", "<!DOCTYPE html><html><head><title>a</title></head><body></body></html>");
    touch("b.html", "<p><b>unclosed");
    touch("style.css", "p { color: red }");
    touch("notes.txt", "text");
    touch("_drafts/draft.html");
    touch("CVS/entries.html");
    touch("sub/c.html");
    // The link leads back to the root. An expansion that followed it would go round through
    // sub/loop/sub/loop without end.
    fs::create_directory_symlink(root, root + "/sub/loop");
    makeJob();
    BatchWizTargetClass* folder = addFolder(root);
    ASSERT_NE(folder, nullptr);
    job->expandDirectories();

    const std::vector<std::string> got = lines();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "Expanding folder target \"" + root + "\"...");
    // The four are a.html, b.html, style.css and sub/c.html. The one excluded is notes.txt, which
    // is counted without a message of its own; the three folders left out are reported but not
    // counted.
    EXPECT_EQ(got.back(), "Finished expanding folders in 0.00 seconds. 4 file targets added, 1 excluded.");
    for (const std::string& line : std::vector<std::string>{
             "Added file target \"a.html\".", "Added file target \"b.html\".", "Added file target \"style.css\".",
             "Added folder target \"sub\".", "Expanding folder target \"" + root + "/sub\"...",
             std::string("Added file target \"c.html\"."),
             std::string("Excluding folder target \"_drafts\" due to underscore and option set to do so."),
             std::string("Excluding folder target \"CVS\" because the option is set to exclude this folder name."),
             std::string("Excluding folder target \"loop\" because it is a symbolic link.")})
        EXPECT_EQ(count(got, line), 1) << line;
    // Searches for the name inside the lines and not for one exact line, so a mention in whatever
    // wording fails the test.
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& l) { return l.find("notes.txt") != l.npos; }),
              0);

    const std::vector<std::string> expected = {
        root, root + "/sub", root + "/a.html", root + "/b.html", root + "/style.css", root + "/sub/c.html"};
    // Both sides are sorted before comparing: this test is about which targets are in the list,
    // and their order is left open.
    std::vector<std::string> got2 = texts();
    std::sort(got2.begin(), got2.end());
    std::vector<std::string> want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got2, want);
    for (size_t i = 0; i < job->targets.size(); ++i) {
        BatchWizTargetClass* t = job->targets.at(i);
        const std::string text = u8(t->target);
        // The root was added by the test and not found by the expansion, so it has no folder above
        // it to check.
        if (text == root) continue;
        ASSERT_NE(t->parent, nullptr) << text;
        // The parent is the nearest folder. The prefix ends in a slash, so "sub" itself does not
        // match and must have the root as parent, while sub/c.html matches and must have "sub".
        EXPECT_EQ(u8(t->parent->target), text.rfind(root + "/sub/", 0) == 0 ? root + "/sub" : root) << text;
        // Folders are expanded once and never processed as targets.
        EXPECT_EQ((t->flags & BatchWizTargetClass::FlagProcess) != 0, !(t->flags & BatchWizTargetClass::FlagFolder))
            << text;
    }
}

// Several reasons for leaving a file out are tried in one expansion, each with its own message.
// Names close to the report's show where the report rule ends: "reportage.html" has no hyphen
// after "report", and "Report-3.html" differs in case, so both are added.
TEST_F(BatchTargets, OldFilesReportsAndExcludedPathsStayOut)
{
    touch("new.html");
    touch("old.html");
    // The report's own names stay out; another page that begins like it is a target.
    for (const char* name : {"report.html", "report-2.html", "report.css", "reportage.html", "Report-3.html"})
        touch(name);
    touch("skipme.html");
    touch("skipdir/x.html");
    struct timeval now;
    gettimeofday(&now, nullptr);
    // Access and modification time are set back by 3 * 86400 = 259200 seconds, which gives the
    // "3.00 days old" in the message and exceeds the limit of 2.5 days.
    const struct timeval old[2] = {{now.tv_sec - 3 * 86400, 0}, {now.tv_sec - 3 * 86400, 0}};
    ASSERT_EQ(utimes((root + "/old.html").c_str(), old), 0);
    makeJob();
    // This name drives the report rule: from "report.html" the expansion also recognizes
    // "report-2.html" and "report.css". It must be set before expandDirectories().
    job->setReportFilename(StrStore(w(root + "/report.html").c_str()));
    job->excludeStrings.setArrayFromString_Append(u"*skip*", u';',
                                                  StringArrayStore::SplitDropEmpty | StringArrayStore::SplitTrim);
    BatchWizTargetClass* folder = addFolder(root);
    folder->daysLimit = 2.5;
    job->expandDirectories();

    const std::vector<std::string> got = lines();
    // The five excluded are old.html, the three report files and skipme.html. The folder skipdir
    // has a message but is not counted, and since it is not entered, nothing is said about x.html
    // inside it.
    for (const char* line : {
             "Added file target \"new.html\".",
             "Excluding file target \"old.html\" because it's too old (3.00 days old). The limit is 2.50 days.",
             "Excluding file target \"report.html\" because it appears to be a report file from a previous Batch "
             "Wizard run.",
             "Excluding file target \"report-2.html\" because it appears to be a report file from a previous Batch "
             "Wizard run.",
             "Excluding file target \"report.css\" because it appears to be a report file from a previous Batch "
             "Wizard run.",
             "Added file target \"reportage.html\".",
             "Added file target \"Report-3.html\".",
             "Excluding file target \"skipme.html\" because the full path and filename matches an exclude string.",
             "Excluding folder target \"skipdir\" because the full path matches an exclude string.",
             "Finished expanding folders in 0.00 seconds. 3 file targets added, 5 excluded.",
         })
        EXPECT_EQ(count(got, line), 1) << line;
}

TEST_F(BatchTargets, TheTargetLimitStopsAReportRunOnceButNotAnEditingTool)
{
    for (int i = 0; i < 10; ++i)
        touch("p" + std::to_string(i) + ".html");
    // The number in the text is the limit, so it has to agree with maxTargets in both halves of
    // the test.
    const std::string limitLine =
        "No more new targets will be added for processing because maximum number of targets (4) has been reached. "
        "You may be able to increase this limit in the 'Limits' page of the Batch Wizard Options.";
    makeJob();
    job->maxTargets = 4;
    addFolder(root);
    job->expandDirectories();
    job->setTargetListLimitReached();  // a later call gives nothing
    // The limit counts documents, not the folder that holds them, and takes the first files by name.
    EXPECT_EQ(job->targets.size(), 5u);
    std::vector<std::string> files;
    for (size_t i = 0; i < job->targets.size(); ++i)
        if (job->targets.at(i)->flags & BatchWizTargetClass::FlagFile) files.push_back(u8(job->targets.at(i)->target));
    EXPECT_EQ(files, (std::vector<std::string>{root + "/p0.html", root + "/p1.html", root + "/p2.html",
                                               root + "/p3.html"}));
    std::vector<std::string> got = lines();
    EXPECT_EQ(count(got, limitLine), 1);
    EXPECT_EQ(got.back(), "Finished expanding folders in 0.00 seconds. 4 file targets added, 0 excluded.");

    // A new job starts with an empty list and without the memory of having reported the limit, so
    // the second half repeats the first with only the tool changed.
    makeJob();
    job->maxTargets = 4;
    job->tool = BatchWizClass::ToolUppercase;
    addFolder(root);
    job->expandDirectories();
    // The ten files and the folder that holds them: a limit of 4 has no effect with this tool.
    EXPECT_EQ(job->targets.size(), 11u);
    got = lines();
    EXPECT_EQ(count(got, limitLine), 0);
    EXPECT_EQ(got.back(), "Finished expanding folders in 0.00 seconds. 10 file targets added, 0 excluded.");
}

TEST_F(BatchTargets, StopEndsTheExpansionWithTheAbortLine)
{
    touch("a.html");
    makeJob();
    addFolder(root);
    // The stop request lives in the window's control word, where the job looks for it; fetch_or
    // sets this bit and keeps the others. It is set before the expansion, so neither an
    // "Expanding" nor a "Finished" line appears and only the folder itself stays in the list.
    window.controlWord.fetch_or(KyBatchWizardWindow::ControlStop);
    job->expandDirectories();
    EXPECT_EQ(lines(), (std::vector<std::string>{u8(std::u16string(BatchWizardJobClass::AbortLine))}));
    EXPECT_EQ(job->targets.size(), 1u);
}

// The hook may replace the folder through $otef_folder. An empty text is not a silent skip: it is
// reported as a folder that can't be expanded, with an empty name.
TEST_F(BatchTargets, OnTargetExpandFolderChoosesTheFolder)
{
    touch("elsewhere/e.html");
    touch("gone/g.html");
    makeJob();
    loadFunctions("function onTargetExpandFolder()\n{\n"
                  "    $targets[] = CurrentTarget;\n"
                  "    if ($otef_folder == '"
                  + root
                  + "/gone') { $otef_folder = ''; }\n"
                    "    else { $otef_folder = '"
                  + root + "/elsewhere'; }\n}\n");
    // Added with a slash at the end, yet the script compares without one. The branch for "gone" is
    // taken only because the hook receives the folder with the slash removed.
    addFolder(root + "/gone/");
    addFolder(root);
    job->expandDirectories();
    const std::vector<std::string> got = lines();
    EXPECT_EQ(count(got, "Can't expand folder target \"\". Does it exist?"), 1);
    EXPECT_EQ(count(got, "Expanding folder target \"" + root + "/elsewhere\"..."), 1);
    EXPECT_EQ(count(got, "Added file target \"e.html\"."), 1);
    std::lock_guard lock(job->jobVarsMutex);
    const VarStore* targets = job->interpreter.globals.getVar(u"targets");
    ASSERT_NE(targets, nullptr);
    // A second entry proves that the hook was asked for both folders. The root comes first
    // although it was added second, because the shorter path sorts before the one that begins with
    // it.
    ASSERT_NE(targets->getVarAtIndex(1), nullptr);
    EXPECT_EQ(u8(*targets->getVarAtIndex(0)->getValueString2_Ptr()), root);  // the folder target in hand
}

// Adding a folder does not check that it exists; the expansion finds out. A missing folder is not
// counted as excluded, and the closing line is still written.
TEST_F(BatchTargets, AFolderThatDoesNotExistIsReported)
{
    makeJob();
    addFolder("/nonexistent-folder-of-the-test");
    job->expandDirectories();
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "Can't expand folder target \"/nonexistent-folder-of-the-test\". Does it exist?",
                           "Finished expanding folders in 0.00 seconds. 0 file targets added, 0 excluded."}));
}

// ---- results back to the window's list ----

TEST_F(BatchTargets, CountsTravelUpTheParentChainIntoTheWindowsEntry)
{
    makeJob();
    BatchWizTargetList windowList(true);
    BatchWizTargetClass* entry =
        BatchWizardJobClass::addTarget(nullptr, &windowList, u"/s", 0x10 | BatchWizardJobClass::AddNoWindow);
    BatchWizTargetClass* idle =
        BatchWizardJobClass::addTarget(nullptr, &windowList, u"/t", 0x10 | BatchWizardJobClass::AddNoWindow);
    entry->errorCount = 9;  // from an earlier run
    idle->flags &= ~BatchWizTargetClass::FlagProcess;
    idle->errorCount = 7;
    BatchWizTargetList runList(true);
    // Builds a run entry with given counts. A negative error count stands for a folder that was
    // never processed, and its warning count is then -1 too; the other entries get one warning
    // each.
    const auto add = [&](const char16_t* text, BatchWizTargetClass* parent, long long errors) {
        auto* t = new BatchWizTargetClass(job.get());
        t->target.setString(text);
        t->parent = parent;
        t->errorCount = errors;
        t->warningCount = errors < 0 ? -1 : 1;
        BatchWizTargetClass::insertSorted(runList, t);
        return t;
    };
    // This parent lies in the window's list and not in the run's list. It is the link over which
    // the counts get back to the window.
    BatchWizTargetClass* copy = add(u"/s", entry, -1);
    BatchWizTargetClass* sub = add(u"/s/sub", copy, -1);
    add(u"/s/sub/x.html", sub, 2);
    add(u"/s/y.html", copy, 3);
    job->updateArrayFromArray(runList, windowList);
    // The old 9 is replaced and not added to: 2 from x.html, passed up through "sub", and 3 from
    // y.html make 5. The -1 of the two folders does not enter the sum, which would otherwise be 3.
    EXPECT_EQ(entry->errorCount, 5);
    EXPECT_EQ(entry->warningCount, 2);
    EXPECT_EQ(idle->errorCount, 7);  // not part of the run
}

}  // namespace
