// Binding the engine's 60 entry points, the lookup of the two library file names and the version
// rule, with a small loader shaped like the programs' own.
#include "KyProxySettings.h"
#include "EngineTestSupport.h"

#include <filesystem>

using namespace enginetest;

namespace {

// Copies the current value of each entry point pointer, in table order, so index i is entry point
// i + 1. It is a snapshot: call it again after binding or resetting.
std::vector<void*> allSlots()
{
    std::vector<void*> slots;
#define QXE_SLOT_ADDRESS(no, name, ret, params, args) slots.push_back(reinterpret_cast<void*>(name));
    QXE_ENTRY_POINTS(QXE_SLOT_ADDRESS)
#undef QXE_SLOT_ADDRESS
    return slots;
}

// Folder 0 holds the stub with all names, and folder n the one that lacks entry point n.
std::string stubEngine(int omitted)
{
    return engineFileIn(std::string(QXE_STUB_ENGINES_DIR) + "/" + std::to_string(omitted));
}

// The loading steps of the programs: the first file name, else the fallback, both in one folder;
// bind; refuse an engine older than the lowest version. Results as the editor's loader gives
// them: -1 no file loaded, -2 binding failed (the library stays loaded), -3 too old.
struct TestLoader {
    KyDynLib::Handle module = nullptr;
    int32_t version = 0;
    std::string loadedFile;

    // The module is kept on every failure after loading, so the destructor can unload it. With -3
    // the entry points are bound as well.
    int load(const std::string& folder)
    {
        for (const char16_t* name : {QXEEngineFileName, QXEEngineFallbackFileName}) {
            const std::string file = folder + "/" + KyWide::toUtf8(name);
            module = KyDynLib::load(file);
            if (module) {
                loadedFile = file;
                break;
            }
        }
        if (!module)
            return -1;
        if (QXEInitializeDLLPointers(module) < 0)
            return -2;
        // Stored before the comparison, so a refused engine's version can still be read from the
        // loader.
        version = QXEGetInteger3EZ(QXEGlobalIntVersion);
        if (version < QXELowestEngineVersion)
            return -3;
        return 0;
    }
    // The order matters: handles are freed through the bound pointers, then the pointers are
    // cleared, and only then is the library unloaded, so no pointer is left aimed at unloaded
    // code. After a failed bind the first step is skipped.
    ~TestLoader()
    {
        if (QXEIsBound())
            QXEFreeHandle(0, QXEFreeAll);
        QXEResetDLLPointers();
        if (module)
            KyDynLib::unload(module);
    }
};

void copyEngine(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

TEST(Binding, TheEngineBindsAllSixtyEntryPoints)
{
    BoundEngine engine(engineFileIn(QXE_ENGINE_DIR));
    ASSERT_NE(engine.module, nullptr) << KyDynLib::lastError();
    EXPECT_EQ(engine.rc, 0);
    EXPECT_TRUE(QXEIsBound());
    const auto slots = allSlots();
    ASSERT_EQ(slots.size(), size_t(QXE_ENTRY_POINT_COUNT));
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_NE(slots[i], nullptr) << "entry point " << i + 1;
    // Besides checking the number, this makes a real call through a bound pointer.
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntVersion), 220300);
    EXPECT_TRUE(KyProxyEngine::isBound()) << "proxy settings read engine configurations once bound";
}

TEST(Binding, ALibraryLackingAnyOneNameIsRefusedAndLeavesNoSlotUsable)
{
    {
        // The control case: if the complete stub did not bind, the refusals below would prove
        // nothing about the missing name.
        BoundEngine complete(stubEngine(0));
        ASSERT_NE(complete.module, nullptr) << KyDynLib::lastError();
        EXPECT_EQ(complete.rc, 0) << "the stub with all names binds";
    }
    for (int omitted = 1; omitted <= QXE_ENTRY_POINT_COUNT; ++omitted) {
        BoundEngine engine(stubEngine(omitted));
        ASSERT_NE(engine.module, nullptr) << KyDynLib::lastError();
        EXPECT_EQ(engine.rc, -1) << "library without entry point " << omitted;
        EXPECT_FALSE(QXEIsBound());
        // Names that are present must be cleared too: with entry point 60 omitted, the other 59
        // exist in the library, yet all 60 slots have to be null.
        for (void* slot : allSlots())
            ASSERT_EQ(slot, nullptr) << "a slot kept an address after entry point " << omitted << " was missing";
    }
}

TEST(Binding, ANullModuleBindsNothing)
{
    EXPECT_EQ(QXEInitializeDLLPointers(nullptr), -1);
    EXPECT_FALSE(QXEIsBound());
    EXPECT_EQ(QXEGetNewHandle, nullptr);
}

TEST(Binding, ResetForgetsTheBinding)
{
    BoundEngine engine(engineFileIn(QXE_ENGINE_DIR));
    ASSERT_TRUE(engine.ok());
    // The engine object is still in scope here, so what is tested is clearing the pointers, not
    // unloading the library. The proxy settings' own binding has to go with them.
    QXEResetDLLPointers();
    EXPECT_FALSE(QXEIsBound());
    EXPECT_FALSE(KyProxyEngine::isBound());
    for (void* slot : allSlots())
        EXPECT_EQ(slot, nullptr);
}

TEST(Loader, OnlyTheFallbackFileIsPresent)
{
    TempDir dir;
    // Only the second name exists, so load() has to get past a failed first attempt.
    copyEngine(engineFileIn(QXE_ENGINE_DIR), dir.file(KyWide::toUtf8(QXEEngineFallbackFileName)));
    TestLoader loader;
    EXPECT_EQ(loader.load(dir.path()), 0);
    // The name is spelled out rather than taken from the constant, so a change to the constant
    // fails here.
    EXPECT_EQ(loader.loadedFile, dir.file("qxevalidator-x64.so"));
    EXPECT_TRUE(QXEIsBound());
}

TEST(Loader, TheFirstNameWinsOverTheFallback)
{
    TempDir dir;
    // Set before load(), since the variant takes its version from the environment. 220777 differs
    // from the 220300 of the ordinary engine, so the version shows which of the two files was
    // loaded.
    setenv("QXE_TEST_ENGINE_VERSION", "220777", 1);
    copyEngine(engineFileIn(QXE_ENVVERSION_ENGINE_DIR), dir.file("qxevalidatorV220-x64.so"));
    copyEngine(engineFileIn(QXE_ENGINE_DIR), dir.file("qxevalidator-x64.so"));
    TestLoader loader;
    EXPECT_EQ(loader.load(dir.path()), 0);
    EXPECT_EQ(loader.version, 220777);
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("QXE_TEST_ENGINE_VERSION");
}

TEST(Loader, NoLibraryFileGivesMinusOne)
{
    TempDir dir;
    TestLoader loader;
    EXPECT_EQ(loader.load(dir.path()), -1);
    EXPECT_FALSE(QXEIsBound());
}

TEST(Loader, ALibraryLackingANameGivesMinusTwoAndStaysUnbound)
{
    TempDir dir;
    copyEngine(stubEngine(57), dir.file("qxevalidatorV220-x64.so"));  // one that no code calls
    TestLoader loader;
    EXPECT_EQ(loader.load(dir.path()), -2);
    // The library stays loaded after a failed bind, and the loader's destructor unloads it.
    EXPECT_NE(loader.module, nullptr);
    EXPECT_FALSE(QXEIsBound());
}

TEST(Loader, VersionRule)
{
    // 220249 and 220250 sit on either side of the lowest accepted version, so an off-by-one in the
    // comparison shows up.
    const struct {
        const char* version;
        int expected;
    } cases[] = {{"220249", -3}, {"220250", 0}, {"100035", -3}, {"220300", 0}};
    for (const auto& c : cases) {
        // A fresh copy per case, so that each load runs the variant's start-up again.
        TempDir dir;
        setenv("QXE_TEST_ENGINE_VERSION", c.version, 1);
        copyEngine(engineFileIn(QXE_ENVVERSION_ENGINE_DIR), dir.file("qxevalidatorV220-x64.so"));
        TestLoader loader;
        EXPECT_EQ(loader.load(dir.path()), c.expected) << "version " << c.version;
        // Holds for the refused versions too.
        EXPECT_EQ(loader.version, std::atoi(c.version));
    }
    unsetenv("QXE_TEST_ENGINE_VERSION");
}
