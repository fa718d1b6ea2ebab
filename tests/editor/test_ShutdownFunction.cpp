// The editor's shut-down against a main window and a Batch Wizard that record what they are asked,
// the spy engine and a fake clock: no engine, a quit request, the Batch Wizard running, the
// interactive questions, the link-check wait with its force questions, busy counters that come
// back when a step throws, and what is stored at the end.
#include "../engine/EngineTestSupport.h"
#include "KyDynLib.h"
#include "KyFont.h"
#include "KySecrets.h"
#include "KySettingsStore.h"
#include "ProgramTestSupport.h"
#include "ShutdownFunction.h"
#include "StrStoreEx.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "qxespy.h"

#include <algorithm>
#include <stdexcept>

using namespace coretest;

namespace {

// A main window that records every shut-down call, in order, and answers as the test sets.
class RecordingWindow : public RecordingMainWindow, public KyMainWindowShutdown, public KyShutdownWindowParts {
public:
    // The clock is held by reference: waitForInput moves the same value that the fixture hands to
    // ShutdownSetClock, so a ten-minute wait takes no real time.
    explicit RecordingWindow(unsigned long long& clock) : clock(clock)
    {
        KySetMainWindowRoles(KyMainWindowRoles::of(this));
    }

    // Adds both counters because addToBusyCounters moves them together: one rise gives 2, and 0
    // after a refused closing means that each rise was taken back.
    int busyCount() const { return busy1 + busy2; }

    void addToBusyCounters(int delta) override
    {
        busy1 += delta;
        busy2 += delta;
    }
    void setBusyCounters(int value) override
    {
        busy1 = value;
        busy2 = value;
        log("setBusyCounters(" + std::to_string(value) + ")");
    }
    void hideMainWindow() override { log("hide"); }
    uintptr_t applicationWindow() const override { return 0x4242; }
    bool lastFocusedViewFont(KyFont& font) const override
    {
        font.name.setString(u"Focus Mono");
        font.size = 30;
        return true;
    }
    // The call is logged before it throws or cancels, so calls also holds the attempt that failed.
    // Flags are written in hex, 24 becoming "closeAllFiles(0x18)", the spelling the tests search
    // for.
    int closeAllFiles(unsigned int flags) override
    {
        log("closeAllFiles(" + hex(flags) + ")");
        if (throwOnClose) throw std::runtime_error("a document could not be closed");
        return cancelClose == flags ? 1 : 0;
    }
    void saveLastOpenFiles(unsigned int flags) override { log("saveLastOpenFiles(" + std::to_string(flags) + ")"); }
    void saveFormPosition() override { log("saveFormPosition"); }
    void saveToolbarPositions(int flags) override { log("saveToolbarPositions(" + std::to_string(flags) + ")"); }
    void saveSearchDialogOptions(StrStoreEx& options) override { options.setString(u"1,5,1,0,1,0,0,"); }
    void cleanUp() override { log("cleanUp"); }
    void disableForShutdown() override { log("disableForShutdown"); }
    // One step of the link-check wait. The number of questions is noted before the clock moves, so
    // an entry tells how many boxes had been shown when that step began.
    void waitForInput(int ms) override
    {
        ++waits;
        if (questionsSoFar) questionsAtWait.push_back(questionsSoFar());
        clock += static_cast<unsigned long long>(ms);
    }
    bool shellListColumnWidths(int list, StrStoreEx& widths) override
    {
        widths.setString(list == 1 ? u"1,2,100,80," : u"1,2,120,60,");
        return true;
    }
    bool resultsPanelHeight(int& height) const override
    {
        height = 300;
        return true;
    }
    bool isMaximized() const override { return false; }
    bool currentPlacement(StrStoreEx&) override { return false; }
    int currentDPI() const override { return 192; }
    bool selectedFolders(StrStore& first, StrStore& second) const override
    {
        first.setString(u"/srv/one");
        second.setString(u"/srv/two");
        return true;
    }
    // Asked between the recent lists and the records while the settings are stored.
    bool splitterPositions(int&, int&) const override
    {
        if (whileStoring) whileStoring();
        return false;
    }

    bool called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    // A call that was never made gets calls.size(), one past the last entry, and so ranks after
    // every recorded call. Only called() tells whether it was made at all.
    size_t position(const std::string& call) const
    {
        return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }

    std::vector<std::string> calls;
    int busy1 = 0, busy2 = 0;
    int waits = 0;
    std::function<size_t()> questionsSoFar;
    std::function<void()> whileStoring;
    std::vector<size_t> questionsAtWait;   // questions asked before each wait step
    // Compared for equality, not as a mask: 0x18 cancels the first pass and lets 0xb through, 0xb
    // does the reverse.
    unsigned int cancelClose = 0;   // closeAllFiles answers 1 (cancelled) for these flags
    bool throwOnClose = false;

private:
    void log(const std::string& call) { calls.push_back(call); }
    static std::string hex(unsigned int v)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", v);
        return text;
    }
    unsigned long long& clock;
};

// Creating one is enough for it to take part, as the tests never hand it to ShutdownFunction. With
// the inherited currentJob set, the closing ends before checkSaved is reached.
class RecordingBatchWizard : public FakeBatchWizard {
public:
    void showWindow() override { calls.push_back("showWindow"); }
    int checkSaved() override
    {
        calls.push_back("checkSaved");
        return cancelOnCheck ? 1 : 0;
    }
    void FileExitClick() override { calls.push_back("FileExitClick"); }
    void exiting() override { calls.push_back("exiting"); }
    void destroyWindow() override { calls.push_back("destroyWindow"); }
    std::vector<std::string> calls;
    bool cancelOnCheck = false;
};

// Each test gets a program with the spy engine loaded and bound, a registered window and a clock
// that moves only in waitForInput. A test arranges its condition, calls ShutdownFunction and reads
// the traces left in window, spy, sandbox.boxes and the settings store.
class Shutdown : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = &sandbox.make();
        ASSERT_TRUE(program->readRegistryInfo());
        program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
        ASSERT_EQ(program->runtime.loadDLL(nullptr, 0), 0);
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(program->runtime.engineLibrary, name); }));
        // Drops the calls made while loading, so that engineCalls and callCount do not mix them
        // with those of the shut-down.
        spy.reset();
        ShutdownSetClock([this] { return clock; });
        // Nothing that shut-down writes exists yet.
        KyRegistryExW registry;
        // Runs after readRegistryInfo, so anything that start-up stored under this key goes too.
        // stored() can then take a missing Flags40 as proof that closing wrote no settings.
        registry.DeleteKey(u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface");
    }
    void TearDown() override
    {
        // The clock function captures this fixture, so it has to be taken out before the fixture
        // is destroyed.
        ShutdownSetClock(nullptr);
        // A test may have unloaded the engine itself, and a failed SetUp may leave program null.
        // The spy is reset before unloadDLL because its functions were looked up in that library.
        if (program && program->runtime.isEngineLoaded()) {
            spy.reset();
            program->runtime.unloadDLL();
        }
    }
    bool stored(const char16_t* name)
    {
        return KySettingsStore::forUser()->valueExists(HKEY_CURRENT_USER,
                                                       u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface", name);
    }
    // Gives the calls to one entry point without their results. The "(" keeps QXESetFlag from
    // matching QXESetFlag2, and the cut at " ->" leaves text that compares with spyCall; a record
    // without " ->" is kept whole, as find then gives npos.
    std::vector<std::string> engineCalls(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const std::string& call : spy.calls())
            if (call.rfind(name + "(", 0) == 0) out.push_back(call.substr(0, call.find(" ->")));
        return out;
    }
    std::vector<std::string> boxCaptions()
    {
        std::vector<std::string> out;
        for (const auto& box : sandbox.boxes.boxes) out.push_back(u8(box.caption));
        return out;
    }

    enginetest::ConfigFolder configFolder;
    ProgramSandbox sandbox;
    prgclass* program = nullptr;
    QXESpyControl spy;
    // Has to stand before window, which binds a reference to it on construction.
    unsigned long long clock = 1000000;
    RecordingWindow window{clock};
};

const std::string QuitText = "Quit signal received--exiting--unsaved changes will be lost.";
const std::string ForceCaption = "Quillmark: Force Shutdown?";

}  // namespace

TEST_F(Shutdown, WithoutAnEngineTheProgramClosesAtOnceAndWritesNothing)
{
    spy.reset();
    program->runtime.unloadDLL();
    EXPECT_TRUE(ShutdownFunction());
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_FALSE(window.called("closeAllFiles(0x18)"));
    EXPECT_FALSE(stored(u"Flags40")) << "no setting is written";
    EXPECT_EQ(window.busyCount(), 2 * 100) << "closing: both counters at 101, lowered by one";
}

// A library whose binding was refused is loaded but has nothing callable: it counts as none.
TEST_F(Shutdown, AnUnboundEngineCountsAsNoEngine)
{
    spy.reset();
    // Clears the bound pointers but leaves the library loaded, so isEngineLoaded still answers
    // true and cannot be what stops the closing. The spy goes on counting through the symbols it
    // looked up itself.
    QXEResetDLLPointers();
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    EXPECT_TRUE(ShutdownFunction());
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_FALSE(window.called("closeAllFiles(0x18)"));
    EXPECT_FALSE(stored(u"Flags40"));
    EXPECT_EQ(spy.callCount(), 0) << "no entry point is called";
}

TEST_F(Shutdown, AQuitRequestSkipsTheQuestionsAndTheListOfOpenDocuments)
{
    program->runtime.flags |= volatileclass::FlagQuitRequested;
    EXPECT_TRUE(ShutdownFunction());
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    ASSERT_FALSE(window.statusTexts.empty());
    EXPECT_EQ(window.statusTexts[0], std::make_pair(QuitText, 0x2u));
    // 0x1a is 0x18, the first pass of an interactive closing, with bit 0x2 added. The second pass,
    // 0xb, and the saving of the list before it are both left out.
    EXPECT_TRUE(window.called("closeAllFiles(0x1a)"));
    EXPECT_FALSE(window.called("saveLastOpenFiles(0)"));
    EXPECT_FALSE(window.called("closeAllFiles(0xb)"));
    EXPECT_TRUE(engineCalls("QXEHTMLConfiguration").empty()) << "no exit check 256";
    EXPECT_EQ(engineCalls("QXESetFlag2"), (std::vector<std::string>{spyCall("QXESetFlag2", QXEGlobalWordControl, QXEControlStopLinks, 1)}));
    EXPECT_TRUE(stored(u"Flags40"));
}

TEST_F(Shutdown, AQuitWhileTheBatchWizardRunsIsRefusedWithItsWaitingText)
{
    RecordingBatchWizard wizard;
    wizard.running = true;
    program->runtime.flags |= volatileclass::FlagQuitRequested;
    EXPECT_FALSE(ShutdownFunction());
    ASSERT_EQ(window.statusTexts.size(), 1u);
    EXPECT_EQ(window.statusTexts[0],
              std::make_pair(std::string("Quit signal received--waiting for Batch Wizard to finish before exiting..."), 0x8u));
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(window.busyCount(), 0);
    EXPECT_FALSE(stored(u"Flags40"));
}

TEST_F(Shutdown, InteractiveClosingAsksTheEngineClosesTheDocumentsAndStoresEverything)
{
    RecordingBatchWizard wizard;
    // The password test sets this same bit and expects the stored passwords to be gone; here it is
    // cleared so that closing runs without it.
    program->interfaceRecord->flags3 &= ~0x40u;
    EXPECT_TRUE(ShutdownFunction());
    EXPECT_EQ(engineCalls("QXEHTMLConfiguration").back(),
              "QXEHTMLConfiguration(" + std::to_string(0x4242) + ", " + std::to_string(program->runtime.configurationHandle)
                  + ", 256)");
    EXPECT_EQ(wizard.calls, (std::vector<std::string>{"checkSaved", "FileExitClick", "exiting", "destroyWindow"}));
    ASSERT_TRUE(window.called("closeAllFiles(0xb)"));
    // There are two passes over the documents, with the list of open files saved between them.
    // 0x18 may cancel before the list is written and 0xb may still cancel after it, so the
    // settings are stored only once both have passed.
    EXPECT_LT(window.position("closeAllFiles(0x18)"), window.position("saveLastOpenFiles(0)"));
    EXPECT_LT(window.position("saveLastOpenFiles(0)"), window.position("closeAllFiles(0xb)"));
    EXPECT_LT(window.position("saveFormPosition"), window.position("hide"));
    EXPECT_EQ(program->runtime.exiting, 1);

    const interfaceclass& ui = *program->interfaceRecord;
    EXPECT_EQ(u8(program->configRecord->editorFont.name), "Focus Mono");
    EXPECT_EQ(program->configRecord->editorFontSize, 11) << "the size stays";
    EXPECT_EQ(u8(ui.editorSearchDlgOptions), "1,5,1,0,1,0,0,");
    EXPECT_EQ(u8(ui.shellList2ColumnWidths), "1,2,120,60,");
    EXPECT_EQ(ui.horzSplit1Position, 150) << "300 pixels at 192 DPI";
    EXPECT_EQ(u8(ui.selectedFolder2), "/srv/two");
    KySettingsValue value;
    // The checks above read the records in memory; this one shows that the value also reached the
    // settings store.
    ASSERT_TRUE(KySettingsStore::forUser()->readValue(
        HKEY_CURRENT_USER, u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface", u"HorzSplit1Position", value));
    EXPECT_EQ(value.number, 150);
    EXPECT_TRUE(KySettingsStore::forUser()->keyExists(HKEY_CURRENT_USER, u"Software\\Brightfold\\Quillmark v4\\Editor\\Reopen"));
}

// Closing stores the recent lists and every record in one commit: another program reading the
// settings meanwhile sees the values of before, never a part of the new ones.
TEST_F(Shutdown, StoringTheSettingsIsOneCommit)
{
    const std::u16string reopen = u"Software\\Brightfold\\Quillmark v4\\Editor\\Reopen";
    // The key is there beforehand without values, so the read during the storing has something to
    // list, and no names means that no value is visible yet.
    ASSERT_TRUE(KySettingsStore::forUser()->createKey(HKEY_CURRENT_USER, reopen));
    program->interfaceRecord->recentFiles.setTo({u"/srv/one/page.html"});
    // A store of its own on the same file, so it reads as another program would and not through
    // the object that does the writing.
    KySettingsStore other(KySettingsStore::forUser()->file());
    std::vector<std::u16string> seenWhileStoring;
    bool asked = false;
    window.whileStoring = [&] {
        asked = true;
        ASSERT_TRUE(other.valueNames(HKEY_CURRENT_USER, reopen, seenWhileStoring));
    };
    EXPECT_TRUE(ShutdownFunction());
    // Without this the next check would pass on an untouched vector if the hook had never run.
    ASSERT_TRUE(asked);
    EXPECT_TRUE(seenWhileStoring.empty()) << "the recent list was visible before the commit";
    std::vector<std::u16string> seenAfter;
    ASSERT_TRUE(other.valueNames(HKEY_CURRENT_USER, reopen, seenAfter));
    EXPECT_FALSE(seenAfter.empty());
    EXPECT_TRUE(other.valueExists(HKEY_CURRENT_USER, u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface",
                                  u"HorzSplit1Position"));
}

TEST_F(Shutdown, ARefusedQuestionSavesNothing)
{
    struct Case {
        const char* name;
        std::function<void(RecordingBatchWizard&)> arrange;
    };
    // Each case makes ShutdownFunction return false at a different question. In the last one 0x18
    // passes and the list of open files is already saved when 0xb cancels, and still no setting
    // may be written.
    const std::vector<Case> cases = {
        {"exit check answers 1", [this](RecordingBatchWizard&) {
             spy.scriptInteger("QXEHTMLConfiguration", QXEConfigOpExitCheck, 1, -1);
         }},
        {"Batch Wizard save cancelled", [](RecordingBatchWizard& w) { w.cancelOnCheck = true; }},
        {"documents not closed", [this](RecordingBatchWizard&) { window.cancelClose = 0x18; }},
        {"second pass cancelled", [this](RecordingBatchWizard&) { window.cancelClose = 0xb; }},
    };
    for (const Case& c : cases) {
        RecordingBatchWizard wizard;
        // The cases share one window and one program, so the answers of the case before are
        // cleared first. arrange has to follow these resets, or they would wipe what it sets. A
        // counter or exiting value left behind by one case would show in the next.
        window.calls.clear();
        window.cancelClose = 0;
        spy.reset();
        c.arrange(wizard);
        EXPECT_FALSE(ShutdownFunction()) << c.name;
        EXPECT_FALSE(window.called("saveFormPosition")) << c.name;
        EXPECT_FALSE(stored(u"Flags40")) << c.name;
        EXPECT_EQ(program->runtime.exiting, 0) << c.name;
        EXPECT_EQ(window.busyCount(), 0) << c.name;
    }
}

TEST_F(Shutdown, TheBatchWizardProcessingRefusesWithItsDialog)
{
    RecordingBatchWizard wizard;
    wizard.currentJob = true;
    EXPECT_FALSE(ShutdownFunction());
    EXPECT_EQ(wizard.calls, (std::vector<std::string>{"showWindow"}));
    EXPECT_EQ(boxCaptions(), (std::vector<std::string>{"Quillmark: Batch Wizard is Processing."}));
}

TEST_F(Shutdown, BusyCountersComeBackWhenAStepThrows)
{
    window.throwOnClose = true;
    // The exception passes through ShutdownFunction to the caller, so the counters have to be put
    // back on the way out.
    EXPECT_THROW(ShutdownFunction(), std::runtime_error);
    EXPECT_EQ(window.busyCount(), 0);
    // The main window's close query shows the failure and keeps the program.
    EXPECT_FALSE(QMVShutdown());
    EXPECT_EQ(window.busyCount(), 0);
    EXPECT_EQ(boxCaptions(), (std::vector<std::string>{"Quillmark"}));
    EXPECT_FALSE(stored(u"Flags40"));
}

TEST_F(Shutdown, TheLinkCheckWaitAsksTwiceAndGivesUpAfterTenMinutes)
{
    // The thread count stays at 2 throughout, so the wait can end only by its time limit or by a
    // forced stop.
    spy.scriptInteger("QXEGetInteger3EZ", QXEGlobalIntLinkThreads, 2, -1);
    sandbox.boxes.answer(IDNO);
    sandbox.boxes.answer(IDNO);
    window.questionsSoFar = [this] { return sandbox.boxes.boxes.size(); };
    const unsigned long long start = clock;
    EXPECT_TRUE(ShutdownFunction());
    EXPECT_EQ(boxCaptions(), (std::vector<std::string>{ForceCaption, ForceCaption})) << "no third question";
    // 1,200 steps make exactly 600,000 ms, which is not yet more than the limit, so one more is
    // taken: 1,201 * 500 = 600,500.
    EXPECT_EQ(window.waits, 1201) << "500 ms steps until more than 600,000 ms have passed";
    // The first question after 11 steps (5,500 ms), the second after 121 (60,500 ms).
    const auto& asked = window.questionsAtWait;
    // A question falls due once more than 5,000 or 60,000 ms have passed. Ten steps make exactly
    // 5,000, so an 11th is needed; 120 make 60,000, so the second waits for the 121st. Steps 12 to
    // 121 are the 110 with one question shown, and the other 1,080 run with two.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 0u), 11);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 1u), 110);
    EXPECT_GT(clock - start, LinkCheckGiveUpMs);
    // Holds when hide was not called and when it came after disableForShutdown; without link
    // checks the order is the reverse.
    EXPECT_FALSE(window.called("hide") && window.position("hide") < window.position("disableForShutdown"))
        << "the window stays visible while link checks run";
    EXPECT_TRUE(std::any_of(window.statusTexts.begin(), window.statusTexts.end(), [](const auto& s) {
        return s.first == "<blink><b>Stopping link check</b> before exiting...</blink>" && s.second == 0x28;
    }));
    EXPECT_TRUE(engineCalls("QXESetFlag2") == (std::vector<std::string>{spyCall("QXESetFlag2", QXEGlobalWordControl, QXEControlStopLinks, 1)}));
    // The threads still run: the engine stays loaded however the program ends.
    program->runtime.unloadDLL();
    EXPECT_TRUE(program->runtime.isEngineLoaded());
}

TEST_F(Shutdown, ForcingTheShutdownStopsTheEngineAndEndsTheWait)
{
    spy.scriptInteger("QXEGetInteger3EZ", QXEGlobalIntLinkThreads, 2, -1);
    sandbox.boxes.answer(IDYES);
    EXPECT_TRUE(ShutdownFunction());
    EXPECT_EQ(boxCaptions(), (std::vector<std::string>{ForceCaption}));
    // The scripted count is still 2 at this point, so it is the Yes that ends the wait and not the
    // threads finishing.
    EXPECT_EQ(window.waits, 11) << "the first question comes once more than 5,000 ms have passed";
    EXPECT_EQ(engineCalls("QXESetFlag2"),
              (std::vector<std::string>{spyCall("QXESetFlag2", QXEGlobalWordControl, QXEControlStopLinks, 1),
                                        spyCall("QXESetFlag2", QXEGlobalWordControl, QXEControlForcedStop, 1)}));
}

TEST_F(Shutdown, WithoutLinkChecksTheWindowIsHiddenAtOnce)
{
    EXPECT_TRUE(ShutdownFunction());
    EXPECT_EQ(window.waits, 0);
    EXPECT_LT(window.position("hide"), window.position("disableForShutdown"));
}

TEST_F(Shutdown, PasswordSecurityLeavesNoStoredPassword)
{
    // This switch is shared by the whole process, so it is turned on again at the end for the
    // tests that follow.
    KySecrets::setSecretServiceAllowed(false);
    program->interfaceRecord->flags3 |= 0x40u;
    program->interfaceRecord->openFromWebPasswords.addStringEx2(u"secret", 1, nullptr, StringArrayStore::AddNoLimit);
    // Asserted so that the key is known to exist before closing; its absence afterwards is then
    // the work of ShutdownFunction.
    ASSERT_TRUE(program->interfaceRecord->openFromWebPasswords.writeToRegistry(
        program->registry, HKEY_CURRENT_USER, u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenFromWebPasswords", -2,
        StringArrayStore::RegistrySecrets));
    EXPECT_TRUE(ShutdownFunction());
    EXPECT_FALSE(KySettingsStore::forUser()->keyExists(HKEY_CURRENT_USER,
                                                       u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenFromWebPasswords"));
    KySecrets::setSecretServiceAllowed(true);
}
