// The built-ins of values and matching and of files, programs, time and the system, through
// qmvscript: every expected file NAME.json of a fixture folder is the output of calling NAME in a
// fresh copy of that folder (NAME@permit.json: with the file functions permitted). The functions
// "constants" and "variables" make the same calls with constant and with variable arguments, and
// must print the same.
#include <algorithm>
#include <filesystem>

#include "ScriptTestSupport.h"

using namespace scripttest;
namespace fs = std::filesystem;

namespace {

const std::string BuiltinFixtureDir = std::string(QM_TEST_DATA) + "/fixtures";
const char* const Folders[] = {"values", "system"};

struct Case {
    std::string folder;
    std::string expected;   // file name inside the folder
};

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (const char* folder : Folders)
        for (const fs::directory_entry& entry : fs::directory_iterator(BuiltinFixtureDir + "/" + folder))
            if (entry.path().extension() == ".json") out.push_back(Case{folder, entry.path().filename().string()});
    std::sort(out.begin(), out.end(), [](const Case& a, const Case& b) {
        return a.folder + a.expected < b.folder + b.expected;
    });
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.folder + "_";
    for (char c : info.param.expected.substr(0, info.param.expected.size() - 5))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class BuiltinFixtures : public ::testing::TestWithParam<Case> {};

TEST_P(BuiltinFixtures, PrintsTheExpectedJson)
{
    const Case& c = GetParam();
    std::string function = c.expected.substr(0, c.expected.size() - 5);
    std::vector<std::string> arguments;
    const size_t at = function.find('@');
    if (at != std::string::npos) {
        ASSERT_EQ(function.substr(at), "@permit");
        arguments.push_back("--permit-files");
        function.resize(at);
    }
    arguments.push_back(c.folder + ".qms");
    arguments.push_back(function);

    TempDir copy;
    fs::copy(BuiltinFixtureDir + "/" + c.folder, copy.path(), fs::copy_options::recursive);
    const std::string expected = readFile(BuiltinFixtureDir + "/" + c.folder + "/" + c.expected);
    const Outcome outcome = run(copy.path(), QMVSCRIPT_PROGRAM, arguments);
    const bool clean = expected.find("\"error\":null}\n") != std::string::npos;
    EXPECT_EQ(outcome.status, clean ? 0 : 1);
    EXPECT_EQ(outcome.out, expected);
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Folders, BuiltinFixtures, ::testing::ValuesIn(cases()), caseName);

TEST(BuiltinFixtures, ConstantAndVariableArgumentsGiveTheSameValues)
{
    for (const char* folder : Folders)
        for (const char* suffix : {".json", "@permit.json"}) {
            const std::string constants = BuiltinFixtureDir + "/" + folder + "/constants" + suffix;
            if (!fs::exists(constants)) continue;
            EXPECT_EQ(readFile(constants), readFile(BuiltinFixtureDir + "/" + folder + "/variables" + suffix)) << constants;
        }
}

}  // namespace
