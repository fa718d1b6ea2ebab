// json_decode and json_encode over the JSON test suite's accepted and rejected files, and string
// sets filled by insert. The fixtures' expected JSON (test_ScriptRunner) covers the other cases.
#include <dirent.h>

#include <cstring>

#include "ScriptTestSupport.h"

using namespace scripttest;

namespace {

const std::string Suite = std::string(QM_TEST_DATA) + "/../library/fixtures/json-test-suite";

// The callers pass "y_" for the accepted files and "n_" for the rejected ones. The names come in
// the order of readdir, which is not sorted, and a folder that cannot be opened gives an empty
// list.
std::vector<std::string> suiteFiles(const char* prefix)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(Suite.c_str())) {
        while (const dirent* e = readdir(dir))
            if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0) names.emplace_back(e->d_name);
        closedir(dir);
    }
    return names;
}

// The script is loaded once per test and then run for every file, so its globals stay from file to
// file and each run has to overwrite them.
class InterpreterJson : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(loadScript(interpreter, dir,
                                "function roundTrip() { $value = json_decode($text); $json = json_encode($value);"
                                " $again = json_decode($json); $json2 = json_encode($again); }")
                         .hasError());
    }
    // Runs roundTrip() on the text; the error record is returned.
    ErrorStore2 roundTrip(const std::string& text)
    {
        interpreter.globals.addValue(u"text", KyWide::fromUtf8(text));
        ErrorStore2 err;
        call(interpreter, err, u"roundTrip");
        return err;
    }

    TempDir dir;
    InterpreterW interpreter;
};

TEST_F(InterpreterJson, AcceptedSuiteFilesDecodeAndComeBackEqual)
{
    const std::vector<std::string> names = suiteFiles("y_");
    // The exact number guards the loop: with a missing folder it would run over nothing and pass.
    ASSERT_EQ(names.size(), 95u);
    for (const std::string& name : names) {
        const std::string text = readFile(Suite + "/" + name);
        EXPECT_FALSE(roundTrip(text).hasError()) << name;
        // The script's value is the reader's, and it comes back equal from its JSON form.
        VarStore direct;
        // ASSERT ends the whole test at the first file that cannot be read, because the comparison
        // below needs this value.
        ASSERT_TRUE(direct.setValueFromJSON(KyWide::fromUtf8(text).c_str())) << name;
        StrStore written;
        direct.getValueAsJSON(written, false);
        const VarStore* encoded = interpreter.globals.getVar(u"json");
        ASSERT_TRUE(encoded && encoded->type == VarStore::DATATYPE_STRING && encoded->text) << name;
        EXPECT_EQ(KyWide::toUtf8(encoded->text->c_str()), KyWide::toUtf8(written.c_str())) << name;
        // The second encoding must equal the first, so one pass through the writer already gives
        // the final form.
        EXPECT_EQ(global(interpreter, u"json2"), global(interpreter, u"json")) << name;
        EXPECT_EQ(global(interpreter, u"again"), global(interpreter, u"value")) << name;
    }
}

TEST_F(InterpreterJson, RejectedSuiteFilesRecordNothingAndCrashNothing)
{
    const std::vector<std::string> names = suiteFiles("n_");
    ASSERT_EQ(names.size(), 188u);
    for (const std::string& name : names) {
        const ErrorStore2 err = roundTrip(readFile(Suite + "/" + name));
        // The text is read only where it exists, since this message is also built for a record
        // without one.
        EXPECT_FALSE(err.hasError()) << name << ": " << KyWide::toUtf8(err.text ? err.text->c_str() : u"");
        // Whatever value json_decode leaves for a malformed text, it must encode the same way
        // after being read back.
        EXPECT_EQ(global(interpreter, u"json2"), global(interpreter, u"json")) << name;
    }
}

TEST(InterpreterSets, InsertKeepsOneMemberPerTextUnderTheSetsCaseRule)
{
    TempDir dir;
    InterpreterW interpreter;
    ASSERT_FALSE(loadScript(interpreter, dir,
                            "function f() { $no.resetStringSetNoCase(); $no.insert('Abc'); $no.insert('ABC');"
                            " $no.insert(''); $no.insert(5); $with.resetStringSetCase(); $with.insert('Abc');"
                            " $with.insert('ABC'); $with.insert('Abc'); $text = 'x'; $text.insert('y'); }")
                     .hasError());
    ErrorStore2 err;
    call(interpreter, err, u"f");
    ASSERT_FALSE(err.hasError());
    const VarStore* no = interpreter.globals.getVar(u"no");
    const VarStore* with = interpreter.globals.getVar(u"with");
    // The type is settled first, because payload.set is read below on the strength of it.
    ASSERT_TRUE(no && no->type == VarStore::DATATYPE_SET_NOCASE);
    ASSERT_TRUE(with && with->type == VarStore::DATATYPE_SET_CASE);
    // 'Abc' and 'ABC' fall together here, and neither the empty text nor the number 5 adds a
    // member.
    EXPECT_EQ(no->payload.set->size(), 1u);
    // 'Abc' and 'ABC' are two members here, and the repeated 'Abc' adds none.
    EXPECT_EQ(with->payload.set->size(), 2u);
    // insert on a plain text changes nothing and, as asserted above, records no error.
    EXPECT_EQ(global(interpreter, u"text"), "\"x\"");
}

}  // namespace
