// The inserters: the five rows the run-time state makes, lookup by type, and the default file
// names filled in where none (or a lone separator) is set.
#include "../editor/ProgramTestSupport.h"
#include "InserterClass.h"
#include "volatileclass.h"

using namespace coretest;

namespace {

// Checks a program's inserter list on a sandboxed program made afresh for each test. SetUp puts
// the inserter hooks in place and then makes the program, so a test finds the list in
// program->runtime.inserters without a further call. The list belongs to the run-time state, and
// uninit takes it away. TearDown empties the hooks again.
class Inserters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before make: the tests expect the list to be there as soon as make returns.
        InserterClass::install();
        program = &sandbox.make();
    }
    // The hooks are static and outlive the fixture, so they would otherwise carry over into the
    // next test.
    void TearDown() override { volatileclass::setInserterHooks({}); }
    ProgramSandbox sandbox;
    prgclass* program = nullptr;
};

TEST_F(Inserters, TheRunTimeStateMakesTheFiveInOrder)
{
    const auto& list = program->runtime.inserters;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 5u);
    // The order is not that of the type numbers: PHP, 0x1000, comes last, after 0x2000 and 0x4000.
    const struct {
        int32_t type;
        const char* caption;
        const char* name;
        const char* toolbar;
    } expected[] = {
        {0x1, "HTML Inserter", "TagInserter", "TagInserterMenuSPX"},
        {0x2, "CSS Inserter", "CSSInserter", "CSSInserterMenuSPX"},
        {0x2000, "User Inserter", "UserInserter", "UserInserterMenuSPX"},
        {0x4000, "JavaScript Inserter", "JavaScriptInserter", "JavaScriptInserterMenuSPX"},
        {0x1000, "PHP Inserter", "PHPInserter", "PHPInserterMenuSPX"},
    };
    for (size_t i = 0; i < 5; ++i) {
        const InserterClass* inserter = list->at(i);
        ASSERT_NE(inserter, nullptr);
        EXPECT_EQ(inserter->type, expected[i].type);
        EXPECT_EQ(u8(inserter->caption), expected[i].caption);
        EXPECT_EQ(u8(inserter->name), expected[i].name);
        EXPECT_EQ(u8(inserter->toolbarName), expected[i].toolbar);
        // Both start unset; file names come only with updateInserters.
        EXPECT_EQ(inserter->fileName.getLength(), 0u);
        EXPECT_EQ(inserter->toolbar, nullptr);
    }
    program->runtime.uninit();
    EXPECT_EQ(program->runtime.inserters, nullptr);
}

TEST_F(Inserters, LookupByTypeNeedsFlagOne)
{
    const auto* list = program->runtime.inserters.get();
    ASSERT_NE(InserterClass::at(list, InserterClass::TypePHP, 1), nullptr);
    EXPECT_EQ(u8(InserterClass::at(list, InserterClass::TypePHP, 1)->name), "PHPInserter");
    // The same type that was just found gives null once the flag is 0.
    EXPECT_EQ(InserterClass::at(list, InserterClass::TypePHP, 0), nullptr);
    EXPECT_EQ(InserterClass::at(list, 0x8, 1), nullptr);
    EXPECT_EQ(InserterClass::at(nullptr, InserterClass::TypeHTML, 1), nullptr);
}

TEST_F(Inserters, DefaultFilesFillOnlyWhatIsUnset)
{
    auto* list = program->runtime.inserters.get();
    // The literal is a single backslash, the lone separator that counts as no name.
    InserterClass::at(list, InserterClass::TypeCSS, 1)->fileName.setString(u"\\");
    InserterClass::at(list, InserterClass::TypeUser, 1)->fileName.setString(u"/home/me/my-inserter.txt");
    program->runtime.updateInserters(volatileclass::InsertersDefaultFiles);
    const std::string data = u8(program->appDataFolder);
    EXPECT_EQ(u8(InserterClass::at(list, InserterClass::TypeHTML, 1)->fileName), data + "/taginsertercfg.txt");
    EXPECT_EQ(u8(InserterClass::at(list, InserterClass::TypeCSS, 1)->fileName), data + "/cssinsertercfg.txt");
    EXPECT_EQ(u8(InserterClass::at(list, InserterClass::TypeUser, 1)->fileName), "/home/me/my-inserter.txt");
    EXPECT_EQ(u8(InserterClass::at(list, InserterClass::TypePHP, 1)->fileName), data + "/phpinsertercfg.txt");
    // A null list is accepted; the call only has to return.
    InserterClass::update(nullptr, 0x1);
}

}  // namespace
