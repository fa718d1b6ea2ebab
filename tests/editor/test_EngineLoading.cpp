// The editor's engine loading: the fallback name from the program's folder, every refusal (no
// file, a missing entry point, an engine too old, an exception) leaving no library loaded, nothing
// bound and only "-Quit" queued, the settings handed over, and the editor configuration made once
// and kept even when its file cannot be loaded.
#include "KyDynLib.h"
#include "ProgramTestSupport.h"
#include "QMVStartup.h"
#include "QXEBinding.h"
#include "QXEEditorIds.h"
#include "UpdateCheckControl.h"
#include "qxespy.h"
#include "volatileclass.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

using namespace coretest;

namespace {

// The versioned name. Tests that copy the engine under this name exercise the normal lookup, and
// those that rename it to qxevalidator-x64.so exercise the fallback.
const std::string EngineFile = "qxevalidatorV220-x64.so";

// Gives every test a fresh program in a sandbox, with helpers to stage an engine folder, to see
// whether a library is really in the process, and to check the state that all refusals share.
class EngineLoading : public ::testing::Test {
protected:
    void SetUp() override { state = &sandbox.make().runtime; }
    // The splash callback is set through a free function and so is not tied to the fixture;
    // clearing it keeps the throwing one from reaching a later test.
    void TearDown() override { QMVSetSplashLabel(nullptr); }

    // A folder of the sandbox holding a copy of a library under a name.
    std::string folderWith(const std::string& library, const std::string& name)
    {
        // The counter gives every call its own folder (engine-1, then engine-2), so a second copy
        // is a different file to the loader and not the library it already knows.
        const std::filesystem::path folder = sandbox.sandbox.root / ("engine-" + std::to_string(++folders));
        std::filesystem::create_directories(folder);
        // An empty library name leaves the folder empty, which is how a missing engine is staged.
        // A source that does not exist makes copy_file throw and fails the test.
        if (!library.empty()) std::filesystem::copy_file(library, folder / name);
        return folder.string();
    }
    void useFolder(const std::string& folder) { state->engineFolder.setString(KyWide::fromUtf8(folder).c_str()); }
    static bool isLoadedInProcess(const std::string& path)
    {
        // RTLD_NOLOAD loads nothing: it returns a handle only if the library is already resident.
        // That handle adds a reference, so it must be closed again or the check itself would keep
        // the library loaded.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) ::dlclose(handle);
        return handle != nullptr;
    }
    void expectQuittingWithNothingLoaded()
    {
        // Compares the whole queue, so a command added before the load has to be gone and not
        // merely followed by "-Quit".
        EXPECT_EQ(texts(state->queuedCommands()), (std::vector<std::string>{"-Quit"}));
        EXPECT_FALSE(state->isEngineLoaded());
        EXPECT_FALSE(QXEIsBound());
        // The entry points are global function pointers, so a null here shows that the names were
        // unbound as well as the library closed.
        EXPECT_EQ(QXEGetNewHandle, nullptr);
    }
    std::string onlyBoxCaption()
    {
        EXPECT_EQ(sandbox.boxes.boxes.size(), 1u);
        // The count above is a non-fatal check, so the empty case is handled here to avoid
        // indexing an empty vector.
        return sandbox.boxes.boxes.empty() ? std::string() : u8(sandbox.boxes.boxes[0].caption);
    }

    ProgramSandbox sandbox;
    // Not owned: it points into the program made by the sandbox and is valid only while that
    // lives.
    volatileclass* state = nullptr;
    int folders = 0;
};

TEST_F(EngineLoading, OnlyTheFallbackInTheProgramsFolderLoads)
{
    // The engine is copied under the unversioned name alone, so the load can succeed only by
    // falling back to it.
    const std::string folder = folderWith(std::string(QXE_ENGINE_DIR) + "/" + EngineFile, "qxevalidator-x64.so");
    useFolder(folder);
    ASSERT_EQ(state->loadDLL(nullptr, 0), 0);
    EXPECT_TRUE(state->isEngineLoaded());
    EXPECT_TRUE(QXEIsBound());
    EXPECT_TRUE(isLoadedInProcess(folder + "/qxevalidator-x64.so"));
    // The number packs major and minor as major times 10000 plus minor: 220300 is shown to the
    // user as 22.0300.
    EXPECT_EQ(state->engineVersion, 220300);
    EXPECT_EQ(state->commandCount(), 0u);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    state->unloadDLL();
    EXPECT_FALSE(QXEIsBound());
}

TEST_F(EngineLoading, NoFileNamesBothAndQuits)
{
    useFolder(folderWith("", ""));
    // Queued first so that the later check can tell a replaced queue from one that was empty
    // anyway.
    state->addCommand(u"page.html", 0);
    EXPECT_EQ(state->loadDLL(nullptr, 0), -1);
    EXPECT_EQ(onlyBoxCaption(), "Quillmark: Can't Load Required DLL");
    const std::string text = u8(sandbox.boxes.boxes[0].text);
    EXPECT_NE(text.find("Is \"qxevalidatorV220-x64.so\" or \"qxevalidator-x64.so\" on your system?"), std::string::npos)
        << text;
    expectQuittingWithNothingLoaded();
}

#ifdef QXE_STUB_ENGINES_DIR
// The file exists under the expected name, so the load gets past the search and stops with -2
// while binding names. By then the library is in the process, hence the extra check that it was
// closed again.
TEST_F(EngineLoading, ALibraryLackingANameIsUnloadedAndTheProgramQuits)
{
    const std::string folder = folderWith(std::string(QXE_STUB_ENGINES_DIR) + "/3/" + EngineFile, EngineFile);
    useFolder(folder);
    state->addCommand(u"page.html", 0);
    EXPECT_EQ(state->loadDLL(nullptr, 0), -2);
    EXPECT_EQ(onlyBoxCaption(), "Quillmark: DLL Pointer Initialization Error");
    expectQuittingWithNothingLoaded();
    EXPECT_FALSE(isLoadedInProcess(folder + "/" + EngineFile));
}
#endif

// Tests both sides of the limit: 220249 is refused with -3 and 220250, the lowest accepted value,
// loads. The variable has to be set before each load because the engine reads its version then.
TEST_F(EngineLoading, AnEngineOlderThan220250IsRefused)
{
    sandbox.sandbox.env.set("QXE_TEST_ENGINE_VERSION", "220249");
    const std::string old = folderWith(std::string(QXE_ENVVERSION_ENGINE_DIR) + "/" + EngineFile, EngineFile);
    useFolder(old);
    EXPECT_EQ(state->loadDLL(nullptr, 0), -3);
    EXPECT_EQ(onlyBoxCaption(), "Quillmark: DLL Version Is Too Old");
    const std::string text = u8(sandbox.boxes.boxes[0].text);
    EXPECT_NE(text.find("The validator DLL version (22.0249) is too old for this version of the integrated editor "
                        "(22.0300)."),
              std::string::npos)
        << text;
    expectQuittingWithNothingLoaded();
    EXPECT_FALSE(isLoadedInProcess(old + "/" + EngineFile));

    // A fresh copy is a fresh library, which reads the version again.
    sandbox.sandbox.env.set("QXE_TEST_ENGINE_VERSION", "220250");
    // Removes the "-Quit" left by the refusal above, so the second load starts with an empty
    // queue.
    state->clearCommands();
    useFolder(folderWith(std::string(QXE_ENVVERSION_ENGINE_DIR) + "/" + EngineFile, EngineFile));
    EXPECT_EQ(state->loadDLL(nullptr, 0), 0);
    EXPECT_EQ(state->engineVersion, 220250);
    state->unloadDLL();
}

TEST_F(EngineLoading, AnExceptionWhileLoadingQuitsLikeAnyFailure)
{
    useFolder(QXE_ENGINE_DIR);
    state->addCommand(u"page.html", 0);
    // The engine folder is a good one, so this callback is the only cause of failure. The
    // exception must not leave loadDLL; it becomes -6 with the same clean-up as other refusals.
    QMVSetSplashLabel([](const char16_t*) { throw std::runtime_error("splash gone"); });
    EXPECT_EQ(state->loadDLL(nullptr, 0), -6);
    expectQuittingWithNothingLoaded();
}

// Loads an engine that records the calls made to it, so tests can count what the editor asked for.
// The order matters: the spy finds its functions by name in the loaded library, so it is bound
// after loadDLL and reset before unloadDLL.
class SpyEngine : public EngineLoading {
protected:
    void SetUp() override
    {
        EngineLoading::SetUp();
        useFolder(QXE_SPY_ENGINE_DIR);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an
        // engine that did not load. TearDown still runs.
        ASSERT_EQ(state->loadDLL(nullptr, 0), 0);
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(state->engineLibrary, name); }));
    }
    void TearDown() override
    {
        spy.reset();
        state->unloadDLL();
        EngineLoading::TearDown();
    }
    // Counts calls whose recorded text begins with the prefix. A bare function name therefore
    // counts calls with any arguments, and a prefix with arguments narrows the count to those.
    size_t count(const std::string& prefix)
    {
        const std::vector<std::string> calls = spy.calls();
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
            return call.rfind(prefix, 0) == 0;
        }));
    }
    QXESpyControl spy;
};

TEST_F(SpyEngine, TheEditorsSettingsAreHandedOverOnce)
{
    // The load itself ran before the spy was bound: load again to see it.
    spy.reset();
    state->unloadDLL();
    ASSERT_EQ(state->loadDLL(nullptr, 0), 0);
    // The new load may place the library elsewhere, so the functions are looked up again. The
    // calls of the second load were recorded before this binding, and a count of exactly one also
    // shows that the first load is not included.
    ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(state->engineLibrary, name); }));
    EXPECT_EQ(count(spyCall("QXESetInteger3", QXEGlobalIntCallerId, QXEEditorIdentityValue)), 1u);
    EXPECT_EQ(count(spyCall("QXEGetInteger3EZ", QXEGlobalIntVersion)), 1u);
    EXPECT_EQ(count(spyCall("QXESetString3W", QXEGlobalTextEditorVersion, "\"22.0300\"")), 1u);
    EXPECT_EQ(count(spyCall("QXESetString3W", QXEGlobalTextEditionName, "\"Orvane\"")), 1u);
    EXPECT_EQ(count(spyCall("QXESetFlag2", QXEGlobalWordControl, QXEControlLoaded, 1)), 1u);
}

TEST_F(SpyEngine, TheEditorConfigurationIsMadeOnce)
{
    // Resetting before the first loadDLLConfig makes the counts below cover that call and those
    // after it.
    spy.reset();
    const int64_t handle = state->loadDLLConfig();
    ASSERT_GE(handle, 0);
    // Later calls must hand back the stored handle. The counts of one further down prove that
    // neither the handle nor the file load was repeated.
    EXPECT_EQ(state->loadDLLConfig(), handle);
    EXPECT_EQ(state->getEditorConfiguration(), handle);
    EXPECT_EQ(count(spyCall("QXEGetNewHandle", QXEKindEditorConfiguration)), 1u);
    EXPECT_EQ(count(spyCall("QXESetStringW", handle, QXEConfigTextName, "\"QXEEditor\"")), 1u);
    EXPECT_EQ(count(spyCall("QXEReadFromRegistry", handle, 0)), 1u);
    EXPECT_EQ(count(spyCall("QXEHTMLConfiguration", 0, handle, QXEConfigOpLoad)), 1u);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(u8(sandbox.program->updateControl->configurationVersion), "22.0300");
}

TEST_F(SpyEngine, AConfigurationFileThatFailsKeepsTheHandle)
{
    spy.reset();
    // Scripts the engine so that its load operation fails, while making the handle still succeeds.
    spy.scriptInteger("QXEHTMLConfiguration", QXEConfigOpLoad, QXEFailRun, 1);
    const int64_t handle = state->loadDLLConfig();
    EXPECT_GE(handle, 0);
    EXPECT_EQ(state->configurationHandle, handle);
    EXPECT_EQ(onlyBoxCaption(), "Quillmark: Error Opening Configuration File");
    // The handle stays usable after the failed file load: a second call returns it again instead
    // of making another, which the count of one confirms.
    EXPECT_EQ(state->loadDLLConfig(), handle);
    EXPECT_EQ(count(spyCall("QXEGetNewHandle", QXEKindEditorConfiguration)), 1u);
}

TEST_F(SpyEngine, AConfigurationInARefusedSettingsFolderKeepsTheEnginesDefaults)
{
    // Another user could write the engine's files there: none is read, and none is written.
    const std::string folder = sandbox.sandbox.path("config") + "/Brightfold/Quillmark";
    std::filesystem::create_directories(folder);
    // An explicit chmod is needed because create_directories is subject to the umask. 0777 lets
    // group and others write, the condition that gets the folder refused.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    spy.reset();
    const int64_t handle = state->loadDLLConfig();
    ::chmod(folder.c_str(), 0700);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(count(spyCall("QXEGetNewHandle", QXEKindEditorConfiguration)), 1u);
    // The bare names match calls with any arguments, so zero means the engine was not asked at
    // all. The handle was still made once, and unlike a failed file load this refusal shows no
    // box.
    EXPECT_EQ(count("QXEReadFromRegistry"), 0u);
    EXPECT_EQ(count("QXEHTMLConfiguration"), 0u);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(u8(sandbox.program->updateControl->configurationVersion), "22.0300");
}

}  // namespace
