// scripts/check-sizes: the tree as it stands passes; in a small tree of its own, an engine function
// past 80 lines fails with its file, the line of its name and its length, as does a product file past
// 1,200 lines, while functions at the bound, braces in comments and literals, data tables, long
// functions outside the engine, tests and generated tables pass.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the size script on a folder and compares its exit status and its whole output. One test
// passes the source tree; the parameterised one writes a single generated file into a fresh /tmp
// folder per case. The helpers build text of an exact length, so that cases can sit right at a
// bound or one line past it: 80 and 81 for engine functions, 1200 and 1201 for product files.
const fs::path SizesSourceTree = QM_SOURCE_DIR;

int checkSizes(const fs::path& tree, std::string& output)
{
    return scripttest::runCommand(
        "'" + (SizesSourceTree / "scripts/check-sizes").string() + "' '" + tree.string() + "'", output);
}

// The line must bring its own newline for times to equal the number of lines added. Zero or less
// gives an empty text.
std::string repeatedLine(const std::string& line, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

// A function of `lines` lines from its name to its closing brace.
std::string sizedFunction(int lines, const std::string& head = "void longOne()\n",
                          const std::string& body = "    step();\n")
{
    const int headLines = int(std::count(head.begin(), head.end(), '\n'));
    return head + "{\n" + repeatedLine(body, lines - headLines - 2) + "}\n";
}

TEST(CheckSizes, TheTreeAsItStandsPasses)
{
    std::string output;
    EXPECT_EQ(checkSizes(SizesSourceTree, output), 0) << output;
    EXPECT_EQ(output, "");
}

// Owns its strings, because the texts are joined at run time and pointers into those temporaries
// would dangle.
struct SizeCase {
    std::string name;
    std::string file;      // in the small tree
    std::string text;      // the file's text
    std::string reported;  // what the check prints; empty when the file passes
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlantedSizes : public ::testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qm-check-sizes-XXXXXX";
        // On failure the test body is skipped, so nothing is written relative to an empty folder
        // path.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_P(PlantedSizes, FailsOnlyPastTheBound)
{
    const SizeCase& c = GetParam();
    const fs::path file = folder / c.file;
    fs::create_directories(file.parent_path());
    // Closed at the end of the statement, so the script reads the complete text.
    std::ofstream(file, std::ios::binary) << c.text;
    std::string output;
    const int status = checkSizes(folder, output);
    if (!c.reported.empty()) {
        EXPECT_EQ(status, 1) << output;
        // The exact match means one report per file, with nothing before or after it.
        EXPECT_EQ(output, c.reported + "\n");
    } else {
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "");
    }
}

// A plain declaration with no braces, so cases built from it test the file's length and not a
// function's.
const std::string SizesOneLine = "int x;\n";

// Some passing cases are sized to fail if the script misread them. In BracesInCommentsAndLiterals
// the functions have 40 and 50 lines; a brace counted from a literal or comment could join them
// into 91 with the line between. PreprocessorLines does the same with 60 and 60, and ADataTable
// has 202 lines inside and around its braces without being a function.
INSTANTIATE_TEST_SUITE_P(
    CheckSizes, PlantedSizes,
    ::testing::Values(
        SizeCase{"EngineFunctionPastTheBound", "engine/css/A.cpp", "#include <x>\n\n" + sizedFunction(81),
                 "engine/css/A.cpp:3: longOne is 81 lines; at most 80"},
        SizeCase{"EngineFunctionAtTheBound", "engine/css/A.cpp", sizedFunction(80), ""},
        SizeCase{"HeadOverTwoLines", "engine/html/B.cpp",
                 "namespace {\n\n" + sizedFunction(81, "static std::string\nwrapped(int a,\n        int b) const\n"),
                 "engine/html/B.cpp:3: wrapped is 81 lines; at most 80"},
        SizeCase{"MemberInAClassInANamespace", "engine/tidy/C.h",
                 "namespace qxe {\nclass Walker : public Base {\npublic:\n    "
                     + sizedFunction(81, "bool step(size_t at) const override\n    ", "        go();\n") + "};\n}\n",
                 "engine/tidy/C.h:4: step is 81 lines; at most 80"},
        SizeCase{"ConstructorWithBracedInitialisers", "engine/api/D.cpp",
                 sizedFunction(81, "Job::Job(int a) : count{a}, name(\"b\")\n"),
                 "engine/api/D.cpp:1: Job::Job is 81 lines; at most 80"},
        SizeCase{"BracesInCommentsAndLiterals", "engine/links/E.cpp",
                 sizedFunction(40, "void f()\n", "    g(\"{\", '{'); // {\n") + "/* } { */\n"
                     + sizedFunction(50, "void h()\n", "    g(R\"(}})\");\n"),
                 ""},
        SizeCase{"PreprocessorLines", "engine/links/F.cpp",
                 "#define OPEN {\n" + sizedFunction(60, "void f()\n", "#if X\n") + sizedFunction(60, "void g()\n"), ""},
        SizeCase{"ADataTable", "engine/css/G.cpp",
                 "const Row Rows[] = {\n" + repeatedLine("    {\"a\", f(1)},\n", 200) + "};\n", ""},
        SizeCase{"LongFunctionOutsideTheEngine", "mainwindow/H.cpp", sizedFunction(200), ""},
        SizeCase{"ProductFilePastTheBound", "mainwindow/I.cpp", repeatedLine(SizesOneLine, 1201),
                 "mainwindow/I.cpp: 1201 lines; at most 1200"},
        SizeCase{"ProductFileAtTheBound", "library/url/J.h", repeatedLine(SizesOneLine, 1200), ""},
        SizeCase{"TestFile", "tests/engine/test_K.cpp", repeatedLine(SizesOneLine, 3000), ""},
        SizeCase{"GeneratedTable", "library/webtext/L.inc", repeatedLine(SizesOneLine, 3000), ""}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

}  // namespace
