// The editor's queued-command processor: which command a line is, what it asks of the main window
// and the Batch Wizard (recorded by fakes), stop marks, commands parked during a Batch Wizard run,
// link-check progress, the files a line opens, and a nested call during a command.
#include "CommandArgumentStuff.h"
#include "KyBatchOptions.h"
#include "KyDynLib.h"
#include "ProgramTestSupport.h"
#include "interfaceclass.h"
#include "qxespy.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace coretest;

namespace {

// A Batch Wizard window that records what the commands ask of it.
class RecordingBatchWizard : public FakeBatchWizard {
public:
    // The list is the main window's own, so calls on both windows land in one sequence and a test
    // can check their order across the two. It is held by reference and must outlive this object.
    explicit RecordingBatchWizard(std::vector<std::string>& calls) : calls(calls) {}
    // Flags are written in hex here, so 129 reads 0x81. CommandWindow writes its own flags in
    // decimal.
    void formStateStuff(unsigned int flags) override { calls.push_back("BW.formStateStuff(" + hex(flags) + ")"); }
    void optionsWizardClick() override { calls.push_back("BW.optionsWizardClick"); }
    void fileStartProcessingClick() override
    {
        calls.push_back("BW.fileStartProcessingClick");
        // A started run has to show at once: isRunning() is true from here on, within the same
        // process() call, and that holds back the lines behind "-b list.lst". No code ends the
        // run, so a test sets running back to false itself.
        running = true;
    }
    int openFileAux(const char16_t* file, int mode) override
    {
        calls.push_back("BW.openFileAux(" + u8(std::u16string(file)) + ", " + std::to_string(mode) + ")");
        return 0;
    }
    void updateStatusBar2(const char16_t* text, unsigned int flags) override
    {
        // A null text is recorded as the word null, since a u16string cannot be built from a null
        // pointer. The "-b" commands pass such a null.
        calls.push_back("BW.updateStatusBar2(" + (text ? u8(std::u16string(text)) : std::string("null")) + ", "
                        + std::to_string(flags) + ")");
    }
    static std::string hex(unsigned int v)
    {
        // Sixteen bytes are enough: "0x", eight digits of a 32-bit value and the terminator take
        // eleven.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%x", v);
        return buffer;
    }
    std::vector<std::string>& calls;
};

// A main window that records every named call of the queued commands.
class CommandWindow : public RecordingMainWindow,
                      public KyMainWindowCommands,
                      public KyWindowFeatureCommands,
                      public KyWindowTips,
                      public KyBatchWizardOpener {
public:
    // Runs after the base constructor has registered the status role alone, and replaces that
    // registration with one that also holds the four interfaces added here. The base destructor
    // clears the roles again.
    CommandWindow() { KySetMainWindowRoles(KyMainWindowRoles::of(this)); }
    void formStateStuff(unsigned int flags) override { record("formStateStuff(" + std::to_string(flags) + ")"); }
    // The address of a member serves as the window handle. setForegroundWindow compares against
    // the same address, so "remembered" in a call list means the processor gave back the handle it
    // had read here.
    void* foregroundWindow() const override { return const_cast<int*>(&foreground); }
    void setForegroundWindow(void* window) override
    {
        record(window == &foreground ? "setForegroundWindow(remembered)" : "setForegroundWindow(other)");
    }
    int addNewFileTab(const char16_t* file, unsigned int optionValue) override
    {
        record("addNewFileTab(" + u8(std::u16string(file)) + ", " + std::to_string(optionValue) + ")");
        // Runs after the call is recorded and before it returns, that is in the middle of a
        // command, which lets a test call the processor again from inside it.
        if (onOpen) onOpen();
        return 0;
    }
    // The brackets around a run of openings are not recorded, so the expected lists hold the tabs
    // and not the grouping.
    void beginOpenRun() override {}
    void endOpenRun() override {}
    void searchFindNextClick() override { record("searchFindNextClick"); }
    void showValidatorOptions(unsigned int flags) override { record("showValidatorOptions(" + std::to_string(flags) + ")"); }
    void optionsHTMLConfigurationEditorClick() override { record("optionsHTMLConfigurationEditorClick"); }
    void optionsOfflineModeClick() override { record("optionsOfflineModeClick"); }
    bool offlineMode() const override { return false; }
    void helpAboutClick(void*) override { record("helpAboutClick"); }
    void optionsEditorOptionsClickWork(int page) override { record("optionsEditorOptionsClickWork(" + std::to_string(page) + ")"); }
    void maximizeWebBrowserPanel() override { record("maximizeWebBrowserPanel"); }
    void fileExitClick() override { record("fileExitClick"); }
    void viewWebBrowserClick() override { record("viewWebBrowserClick"); }
    void wbClickWork(unsigned int flags) override { record("wbClickWork(" + std::to_string(flags) + ")"); }
    void updateCheck(unsigned int flags) override { record("updateCheck(" + std::to_string(flags) + ")"); }
    void checkForFileTimeChange(int flags) override { record("checkForFileTimeChange(" + std::to_string(flags) + ")"); }
    void updateLinksSheetImageIndex(int flags) override { record("updateLinksSheetImageIndex(" + std::to_string(flags) + ")"); }
    void updateLinksResults(int flags) override { record("updateLinksResults(" + std::to_string(flags) + ")"); }
    void updateLinkCheckButtons() override { record("updateLinkCheckButtons"); }
    void showTipOnForm(const char16_t* text, unsigned int bit) override
    {
        // The call list gets the bit alone and the wording goes to tips, so the tables of expected
        // calls do not depend on the text of a tip.
        record("showTipOnForm(" + std::to_string(bit) + ")");
        tips.push_back(u8(std::u16string(text)));
    }
    void showStartupTips(unsigned int flags) override { record("showStartupTips(" + std::to_string(flags) + ")"); }
    void deleteAssociationsFromRegistry() override { record("deleteAssociationsFromRegistry"); }
    void restoreSourceViewer(unsigned int flags) override { record("restoreSourceViewer(" + std::to_string(flags) + ")"); }
    KyBatchWizardLink* showBatchWizard(unsigned int flags) override
    {
        record("showBatchWizard(" + std::to_string(flags) + ")");
        // Made at the first request and kept, so later commands reach the same window. Its base
        // constructor registers it as the Batch Wizard link, and from then on its running and
        // waiting state decides what happens to queued lines. It writes into this window's call
        // list.
        if (!batchWizard) batchWizard = std::make_unique<RecordingBatchWizard>(calls);
        // Ownership stays with this window; the caller gets a plain pointer that is valid until
        // batchWizard is reset.
        return batchWizard.get();
    }

    void record(const std::string& call) { calls.push_back(call); }

    // The value means nothing, its address is the handle.
    int foreground = 0;
    std::vector<std::string> calls;
    std::vector<std::string> tips;
    std::function<void()> onOpen;
    // Declared after calls and therefore destroyed before it, as it holds a reference to that
    // list.
    std::unique_ptr<RecordingBatchWizard> batchWizard;
};

// The Batch Wizard's options as the commands reach them: the tool, and the last "-bwofile" file.
class RecordingBatchOptions : public KyBatchOptions {
public:
    // Nothing is read into the object, so tool starts at 1 and changes only through setTool or by
    // a test's own assignment.
    void readSettings(KyRegistryExW&, const StrStore&, bool&) override {}
    bool writeSettings(KyRegistryExW&, bool) const override { return true; }
    void setTool(int32_t value) override { tool = value; }

    int32_t tool = 1;
    // Static because the import hook is given a file name and no options object. It outlives a
    // test, so SetUp clears it.
    static inline std::u16string importedFile;
};

// Gives each test a fresh program, a recording main window and an empty queue. A test hands lines
// to run() and compares the complete list of calls, so a missing, extra or misplaced call fails
// alike. No Batch Wizard window exists until a command opens one or the test makes one.
class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordingBatchOptions::importedFile.clear();
        // Set before the program is made, so that its batchOptions comes from the first hook. The
        // cast in options() depends on that type.
        KySetBatchOptionsHooks({[]() -> KyBatchOptions* { return new RecordingBatchOptions; },
                                [](const char16_t* file) { RecordingBatchOptions::importedFile = file; }});
        program = &sandbox.make();
        // The last shown percentage belongs to the class and not to the program, so it would carry
        // over from the test before. The progress tests count from 0.
        CommandArgumentStuff::resetLinkCheckPercent();
        // Tests look for the quiet-start and quit bits afterwards; starting from 0 shows that a
        // command has set them.
        program->runtime.flags = 0;
    }
    void TearDown() override
    {
        // The program goes while the hooks are still in place. The sandbox's destructor resets the
        // same pointer again, which does nothing once it is empty.
        sandbox.program.reset();
        KySetBatchOptionsHooks({});
    }
    volatileclass& state() { return program->runtime; }
    // The cast is unchecked and holds because the hook in SetUp makes this type.
    RecordingBatchOptions& options() { return *static_cast<RecordingBatchOptions*>(program->batchOptions); }
    // Queues the lines, runs one idle call and returns the calls it made.
    std::vector<std::string> run(std::initializer_list<const char16_t*> lines)
    {
        // New lines go behind what an earlier call has left in the queue, so run({}) handles just
        // the leftovers.
        for (const char16_t* line : lines) state().addCommand(line, 0);
        // Cleared after queueing, so the result holds the calls of this one process() call. Status
        // texts and tips are not cleared and pile up over several runs.
        window.calls.clear();
        CommandArgumentStuff::process();
        return window.calls;
    }
    // Relative names are expected as full paths under the current folder. Asking for it at run
    // time lets the tests start from any folder.
    std::string cwd() const { return std::filesystem::current_path().string(); }

    ProgramSandbox sandbox;
    // Points into the sandbox, which owns the program; not to be used after TearDown.
    prgclass* program = nullptr;
    CommandWindow window;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(Commands, EachCommandWordMakesItsCall)
{
    struct Case {
        const char16_t* line;
        Calls calls;
    };
    // The lines "-1" to "-4" end by giving the foreground back to the window that had it before
    // the command. An empty list, as for "-6", means that the word makes no recorded call, not
    // that it is unknown: an unknown word would be opened as a file.
    const Case table[] = {
        {u"-SearchNext", {"searchFindNextClick"}},
        {u"-1", {"formStateStuff(1)", "showValidatorOptions(1)", "setForegroundWindow(remembered)"}},
        {u"-2", {"formStateStuff(1)", "optionsHTMLConfigurationEditorClick", "setForegroundWindow(remembered)"}},
        {u"-3", {"showBatchWizard(1)", "BW.formStateStuff(0x81)", "BW.optionsWizardClick", "setForegroundWindow(remembered)"}},
        {u"-4", {"formStateStuff(1)", "optionsEditorOptionsClickWork(0)", "setForegroundWindow(remembered)"}},
        {u"-6", {}},
        {u"-bringtofront", {"formStateStuff(1)"}},
        {u"-X", {"deleteAssociationsFromRegistry", "restoreSourceViewer(1)"}},
        {u"-ShowStartupTips", {"showStartupTips(0)"}},
        {u"-CheckForUpdates", {"updateCheck(2097152)"}},
        {u"-checkforupdates2", {"updateCheck(0)"}},
        {u"-CheckForUpdates3", {"updateCheck(3)"}},
        {u"-CheckForFileTimeChange", {"checkForFileTimeChange(100)"}},
        {u"-EditorOptionsOpenFileTypesPage", {"optionsEditorOptionsClickWork(1)"}},
        {u"-MaximizeWebBrowserPanelSPX", {"maximizeWebBrowserPanel"}},
        {u"-FileExit", {"fileExitClick"}},
        {u"-ViewWebBrowserClick", {"viewWebBrowserClick"}},
        {u"-WBClickWorkFlag4", {"wbClickWork(4)"}},
        {u"-IFACETIPFLAGRESULTSMESSAGETAB", {"showTipOnForm(4)"}},
        {u"-IFACETIPFLAGFULLSCREEN", {"showTipOnForm(32)"}},
    };
    for (const Case& c : table) {
        // The case "-3" leaves a Batch Wizard window behind. Closing it also removes the link, so
        // every case starts without one.
        window.batchWizard.reset();
        EXPECT_EQ(run({c.line}), c.calls) << u8(std::u16string(c.line));
        // The line must have left the queue even where it made no call.
        EXPECT_EQ(state().commandCount(), 0u) << u8(std::u16string(c.line));
    }
}

TEST_F(Commands, CaseSensitiveWordsInOtherCaseAreFileNames)
{
    // A word that matches no command is taken for a file name although it starts with a dash, and
    // gets the current folder in front: "-searchnext" opens "<cwd>/-searchnext" with the option
    // value 16.
    EXPECT_EQ(run({u"-searchnext"}), (Calls{"formStateStuff(1)", "addNewFileTab(" + cwd() + "/-searchnext, 16)"}));
    EXPECT_EQ(run({u"-viewwebbrowserclick"}),
              (Calls{"formStateStuff(1)", "addNewFileTab(" + cwd() + "/-viewwebbrowserclick, 16)"}));
}

TEST_F(Commands, BwoFileAndBringToFrontAreNoBatchWizardRun)
{
    // Both words of this test start with "-b" like the runs do, and must not be read as "-b"
    // followed by a tool. The import goes through the options hook and makes no window call, so
    // the status text, the file and the flag are its traces.
    EXPECT_EQ(run({u"-bwofile x.bwo"}), Calls{});
    EXPECT_EQ(window.statusTexts.back().first, "Importing BWO file \"x.bwo\".");
    EXPECT_EQ(RecordingBatchOptions::importedFile, std::u16string(u"x.bwo"));
    EXPECT_TRUE(state().flags & volatileclass::FlagQuietStart);
    EXPECT_EQ(run({u"-BringToFront"}), Calls{"formStateStuff(1)"});
    // Still null: neither word asked for the Batch Wizard window.
    EXPECT_EQ(window.batchWizard, nullptr);
}

TEST_F(Commands, QuitInAnyCaseStopsAndLeavesTheRestQueued)
{
    EXPECT_EQ(run({u"-QUITNOW", u"after.html"}), Calls{});
    // Masked with both bits and compared with both, so the check fails when either one is missing.
    EXPECT_EQ(state().flags & (volatileclass::FlagQuitRequested | volatileclass::FlagQuietStart),
              volatileclass::FlagQuitRequested | volatileclass::FlagQuietStart);
    EXPECT_EQ(texts(state().queuedCommands()), std::vector<std::string>{"after.html"});
    // No line is added here. The next idle call takes up the one left behind by the stop.
    EXPECT_EQ(run({}), (Calls{"formStateStuff(1)", "addNewFileTab(" + cwd() + "/after.html, 16)"}));

    EXPECT_EQ(run({u"-PAUSE", u"later.html"}), Calls{});
    // The mark itself is used up, so the one line left is "later.html".
    EXPECT_EQ(state().commandCount(), 1u) << "-PAUSE is a stop mark too";
}

TEST_F(Commands, BatchWizardRunsPickTheToolAndStartUnlessX)
{
    // A value that no line of this test asks for, so the 2 expected below has to come from the
    // digit in "-b2X".
    options().tool = 5;
    // The X opens the list without starting it: no fileStartProcessingClick is recorded, the
    // window is not running, and the next line opens its tab in the same idle call.
    EXPECT_EQ(run({u"-b2X \"my list.lst\"", u"next.html"}),
              (Calls{"showBatchWizard(1)", "BW.formStateStuff(0x81)", "BW.updateStatusBar2(null, 1)",
                     "BW.openFileAux(my list.lst, 4)", "formStateStuff(1)", "addNewFileTab(" + cwd() + "/next.html, 16)"}));
    EXPECT_EQ(options().tool, 2);
    EXPECT_TRUE(state().flags & volatileclass::FlagQuietStart);

    window.batchWizard->running = false;
    // Without a digit the tool goes from 2 back to 1. Without the X the run starts, the fake
    // reports itself running, and the line behind stays in the program's own queue.
    EXPECT_EQ(run({u"-b list.lst", u"waits.html"}),
              (Calls{"showBatchWizard(1)", "BW.formStateStuff(0x81)", "BW.updateStatusBar2(null, 1)",
                     "BW.openFileAux(list.lst, 4)", "BW.fileStartProcessingClick"}));
    EXPECT_EQ(options().tool, 1);
    EXPECT_EQ(texts(state().queuedCommands()), std::vector<std::string>{"waits.html"}) << "behind the started run";

    struct Tool {
        const char16_t* word;
        int tool;
    };
    // The digit 0 and the letter Z both give tool 1, while 7 and 9 are taken as they are. "-bZX"
    // comes after "-b9x", so its 1 is a real change. The capital B and the small x work too. Each
    // word ends in X, so no run starts between the cases.
    for (const Tool& t : {Tool{u"-b0X", 1}, Tool{u"-b9x", 9}, Tool{u"-bZX", 1}, Tool{u"-B7X", 7}}) {
        window.batchWizard->running = false;
        // Drops "waits.html", still queued from the step above, which would otherwise be handled
        // first.
        state().clearCommands();
        run({t.word});
        EXPECT_EQ(options().tool, t.tool) << u8(std::u16string(t.word));
    }
}

TEST_F(Commands, OptionsAfterAFileOnOneLineAreCommandsAndAQuitWaitsForTheRun)
{
    // The same calls are expected for both lines: the import in front of the first one adds none.
    const Calls started{"showBatchWizard(1)", "BW.formStateStuff(0x81)", "BW.updateStatusBar2(null, 1)",
                        "BW.openFileAux(list.lst, 4)", "BW.fileStartProcessingClick"};
    // Ends the run by hand, as the fake never finishes one. The waiting list must be emptied as
    // well, since a window with waiting entries counts as busy and would take the next commands.
    // Before the first line there is no window yet, hence the null check.
    const auto endRun = [&] {
        if (!window.batchWizard) return;
        window.batchWizard->running = false;
        window.batchWizard->waiting.clear();
    };
    for (const char16_t* line : {u"-bwofile x.bwo -b list.lst -Quit", u"-b list.lst -Quit"}) {
        SCOPED_TRACE(u8(std::u16string(line)));
        endRun();
        state().clearCommands();
        EXPECT_EQ(run({line, u"after.html"}), started);
        // The quit waits with the run's window, in front of what came after the line, for the run to end.
        EXPECT_EQ(texts(window.batchWizard->waiting), (std::vector<std::string>{"-Quit", "after.html"}));
        // The quit was moved to the waiting list and has not been carried out.
        EXPECT_FALSE(state().flags & volatileclass::FlagQuitRequested);
    }
    EXPECT_EQ(RecordingBatchOptions::importedFile, std::u16string(u"x.bwo"));
    // A list that is only opened does not hold the quit back.
    endRun();
    state().clearCommands();
    run({u"-b2X list.lst -Quit"});
    EXPECT_TRUE(state().flags & volatileclass::FlagQuitRequested);
}

TEST_F(Commands, CommandsDuringABatchWizardRunWaitInItsListOnce)
{
    // Made directly and not through showBatchWizard, but its constructor registers it as the link
    // all the same. It shares the main window's call list.
    RecordingBatchWizard batchWizard(window.calls);
    state().addCommand(u"a.html", 0);
    state().addCommand(u"b.html", 0);
    state().addCommand(u"a.html", 0);
    // The run starts after these were queued; the idle call sees its waiting list filling.
    batchWizard.waiting.addStringEx2(u"a.html", 1, nullptr, StringArrayStore::AddAtEnd | StringArrayStore::AddNoLimit);
    window.calls.clear();
    CommandArgumentStuff::process();
    EXPECT_EQ(window.calls, Calls{});
    // "a.html" was waiting already, so both queued copies are dropped and "b.html" alone is added
    // behind it.
    EXPECT_EQ(texts(batchWizard.waiting), (std::vector<std::string>{"a.html", "b.html"}));
    // The program's queue is emptied although nothing was opened: the lines were handed over, not
    // kept in both places.
    EXPECT_EQ(state().commandCount(), 0u);

    batchWizard.running = true;
    state().addCommand(u"c.html", 0);
    CommandArgumentStuff::process();
    EXPECT_EQ(texts(batchWizard.waiting), (std::vector<std::string>{"a.html", "b.html", "c.html"}))
        << "queued during the run: straight into the window's list";
}

TEST_F(Commands, LinkCheckProgressShowsPercentAndCompletion)
{
    // This window has no run and nothing waiting, so the progress lines are handled at once and
    // not parked.
    RecordingBatchWizard batchWizard(window.calls);
    EXPECT_EQ(run({u"-LinkCheckMessage 20"}), Calls{}) << "within 25 of the last value, 0";
    // While the check goes on, links with an outcome are not read again (6: checking, so far).
    EXPECT_EQ(run({u"-linkcheckmessage 40"}), Calls{"updateLinksSheetImageIndex(6)"});
    // 10 lies 30 below the remembered 40, so a large step back updates as well, and 10 becomes the
    // new value to measure from.
    EXPECT_EQ(run({u"-LinkCheckMessage 10"}), Calls{"updateLinksSheetImageIndex(6)"});
    EXPECT_EQ(CommandArgumentStuff::lastLinkCheckPercent(), 10);
    // 30 is 20 away from 10, less than 25. The text changes, but the remembered value stays at 10,
    // so small steps add up until they are 25 or more from it.
    EXPECT_EQ(run({u"-LinkCheckMessage 30"}), Calls{}) << "30 after 10 changes only the text";
    EXPECT_EQ(window.statusTexts.back(), std::make_pair(std::string("Checking links... 30%"), 4u));
    EXPECT_EQ(CommandArgumentStuff::lastLinkCheckPercent(), 10);

    batchWizard.running = false;
    // 101 marks the end of the check. The result calls are made, and the remembered value returns
    // to 0 for the next check.
    EXPECT_EQ(run({u"-LinkCheckMessage 101"}),
              (Calls{"updateLinksSheetImageIndex(6)", "updateLinksResults(42)", "updateLinkCheckButtons"}));
    EXPECT_EQ(window.statusTexts.back().first, "Checking links... completed.");
    EXPECT_EQ(CommandArgumentStuff::lastLinkCheckPercent(), 0);
}

// A progress that comes once the engine checks no link any more (a Batch Wizard run's, which waited
// in its list until the run ended) changes no status bar; the end of a check still shows.
TEST_F(Commands, LinkCheckProgressOfAnEndedCheckChangesNoStatus)
{
    // The folder has to be set before loadDLL, which then loads the spy engine from it.
    state().engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
    ASSERT_EQ(state().loadDLL(nullptr, 0), 0);
    QXESpyControl spy;
    // The control takes its functions from the library the program has just loaded, so what is
    // scripted here is what the program is told.
    ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(state().engineLibrary, name); }));
    spy.reset();
    // Three link threads reported: a check is going on, so the progress is shown.
    spy.scriptInteger("QXEGetInteger3EZ", QXEGlobalIntLinkThreads, 3, -1);
    run({u"-LinkCheckMessage 40"});
    ASSERT_FALSE(window.statusTexts.empty());
    EXPECT_EQ(window.statusTexts.back().first, "Checking links... 40%");

    spy.reset();
    spy.scriptInteger("QXEGetInteger3EZ", QXEGlobalIntLinkThreads, 0, -1);
    // Emptied so that any text found below comes from the late line.
    window.statusTexts.clear();
    // 92 is 52 away from the last value, 40, so the size of the step would have been enough for an
    // update. The thread count of 0 is what stops it.
    EXPECT_EQ(run({u"-LinkCheckMessage 92"}), Calls{});
    EXPECT_TRUE(window.statusTexts.empty()) << "a late progress of an ended check";
    // The thread count is still 0 here, yet the end of the check is shown.
    run({u"-LinkCheckMessage 101"});
    ASSERT_FALSE(window.statusTexts.empty());
    EXPECT_EQ(window.statusTexts.back().first, "Checking links... completed.");
    // The control calls into the library, so it is reset before the library is unloaded.
    spy.reset();
    state().unloadDLL();
}

TEST_F(Commands, LinkCheckProgressAlsoReachesARunningBatchWizard)
{
    // Queued before the window exists, so the line starts out in the program's own queue and the
    // idle call has to move it.
    state().addCommand(u"-LinkCheckMessage 50", 0);
    RecordingBatchWizard batchWizard(window.calls);
    batchWizard.waiting.addStringEx2(u"x", 1, nullptr, 0);   // processing, but not running: commands park
    CommandArgumentStuff::process();
    EXPECT_EQ(texts(batchWizard.waiting), (std::vector<std::string>{"x", "-LinkCheckMessage 50"}));
}

TEST_F(Commands, FileListsOpenOneTabPerWord)
{
    // Quotes keep a name with a space together. The window is brought up once for the line, not
    // once per tab.
    EXPECT_EQ(run({u"a.html \"b c.html\""}), (Calls{"formStateStuff(1)", "addNewFileTab(" + cwd() + "/a.html, 16)",
                                                  "addNewFileTab(" + cwd() + "/b c.html, 16)"}));
    // A name holding a double quote arrives quoted with the quote doubled: one name, no command.
    EXPECT_EQ(run({u"\"/d/x\"\" -FileExit y.html\""}),
              (Calls{"formStateStuff(1)", "addNewFileTab(/d/x\" -FileExit y.html, 16)"}));
    // The URL becomes a plain path. It is absolute, so the current folder is not put in front.
    EXPECT_EQ(run({u"file:///d/e.html"}), (Calls{"formStateStuff(1)", "addNewFileTab(/d/e.html, 16)"}));
    // A line of blanks opens nothing and does not even bring up the window.
    EXPECT_EQ(run({u"   "}), Calls{});
}

TEST_F(Commands, TipsFollowTheirFlags)
{
    // With no bit set the PHP tip stays away, while the browser tip is shown regardless. 0x4000 is
    // 16384, the same bit that the PHP tip reports when it is shown.
    program->interfaceRecord->tipFlags = 0;
    EXPECT_EQ(run({u"-IFACETIPFLAGPHPSYNTAXCHECK"}), Calls{});
    EXPECT_EQ(run({u"-IFACETIPFLAGINTEGRATEDBROWSER"}), Calls{"showTipOnForm(256)"}) << "bit 0x40 clear: docking";
    program->interfaceRecord->tipFlags = 0x4000;
    window.tips.clear();
    EXPECT_EQ(run({u"-IFACETIPFLAGPHPSYNTAXCHECK"}), Calls{"showTipOnForm(16384)"});
    ASSERT_EQ(window.tips.size(), 1u);
    // The ending is 23 characters long. Comparing just the end leaves the wording before it free
    // to change.
    EXPECT_EQ(window.tips[0].substr(window.tips[0].size() - 23), "/php-script-checker.php");
}

TEST_F(Commands, EachCommandWordFollowsItsCaseRule)
{
    program->interfaceRecord->tipFlags = 0x4000;   // the PHP tip is due; 0x40 clear: the browser tip is the docking one
    struct Case {
        const char16_t* word;   // written in another case than the command's own
        bool caseSensitive;     // then a file name
        Calls calls;
    };
    const Case table[] = {
        {u"-searchnext", true, {}},
        {u"-BRINGTOFRONT", false, {"formStateStuff(1)"}},
        {u"-X", false, {"deleteAssociationsFromRegistry", "restoreSourceViewer(1)"}},
        {u"-BWOFILE", false, {}},
        {u"-quit", false, {}},
        {u"-ifacetipflagresultsmessagetab", true, {}},
        {u"-ifacetipflagfullscreen", false, {"showTipOnForm(32)"}},
        {u"-IfaceTipFlagIntegratedBrowser", false, {"showTipOnForm(256)"}},
        {u"-ifacetipflagphpsyntaxcheck", false, {"showTipOnForm(16384)"}},
        {u"-pause", false, {}},
        {u"-SHOWSTARTUPTIPS", false, {"showStartupTips(0)"}},
        {u"-checkforupdates", false, {"updateCheck(2097152)"}},
        {u"-CHECKFORUPDATES3", false, {"updateCheck(3)"}},
        {u"-checkforfiletimechange", false, {"checkForFileTimeChange(100)"}},
        {u"-editoroptionsopenfiletypespage", false, {"optionsEditorOptionsClickWork(1)"}},
        {u"-maximizewebbrowserpanelspx", false, {"maximizeWebBrowserPanel"}},
        {u"-VEOFILE", false, {}},
        {u"-fileexit", false, {"fileExitClick"}},
        {u"-viewwebbrowserclick", true, {}},
        {u"-wbclickworkflag4", true, {}},
    };
    for (const Case& c : table) {
        const std::string word = u8(std::u16string(c.word));
        // The case-sensitive words have an empty list in the table, because their expected calls
        // contain the current folder and are put together here.
        const Calls expected
            = c.caseSensitive ? Calls{"formStateStuff(1)", "addNewFileTab(" + cwd() + "/" + word + ", 16)"} : c.calls;
        // Words such as "-quit" set flags that must not reach the next case.
        state().flags = 0;
        EXPECT_EQ(run({c.word}), expected) << word;
    }
}

TEST_F(Commands, VeoFileIsImportedIntoTheEditorsConfiguration)
{
    state().engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
    ASSERT_EQ(state().loadDLL(nullptr, 0), 0);
    QXESpyControl spy;
    ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(state().engineLibrary, name); }));
    spy.reset();
    // The quotes hold the name together and are gone in both the status text and the value handed
    // to the engine.
    EXPECT_EQ(run({u"-veofile \"my options.veo\""}), Calls{});
    EXPECT_EQ(window.statusTexts.back(), std::make_pair(std::string("Importing VEO file \"my options.veo\"."), 8u));
    EXPECT_TRUE(state().flags & volatileclass::FlagQuietStart);
    const std::vector<std::string> calls = spy.calls();
    // Compares the start and the end of the recorded call and leaves out the argument between
    // them.
    EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                           [](const std::string& call) {
                               return call.find("QXESetStringW(") == 0 && call.find(", 7114, \"my options.veo\")")
                                                                              != std::string::npos;
                           }),
              calls.end());
    spy.reset();
    state().unloadDLL();
}

TEST_F(Commands, ACallDuringACommandReturnsAtOnce)
{
    int nested = 0;
    // Called from inside addNewFileTab, while process() is still at work on the line. It refers to
    // a local counter, so it must not run after this test body.
    window.onOpen = [&] {
        ++nested;
        CommandArgumentStuff::process();   // a dialog's event loop idles again
    };
    EXPECT_EQ(run({u"one.html", u"two.html"}),
              (Calls{"formStateStuff(1)", "addNewFileTab(" + cwd() + "/one.html, 16)", "formStateStuff(1)",
                     "addNewFileTab(" + cwd() + "/two.html, 16)"}));
    // One nested call for each tab. Neither of them took a line away or left one in the queue.
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(state().commandCount(), 0u);
}

TEST_F(Commands, NothingRunsWhileTheBatchWizardHasAJob)
{
    RecordingBatchWizard batchWizard(window.calls);
    // The job alone holds the queue back: running is false and the waiting list is empty.
    batchWizard.currentJob = true;
    state().addCommand(u"a.html", 0);
    CommandArgumentStuff::process();
    EXPECT_TRUE(window.calls.empty());
}
