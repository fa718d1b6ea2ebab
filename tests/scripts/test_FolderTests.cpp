// qm_folder_tests (cmake/QmTesting.cmake) on a small project of its own: the test files one subfolder
// down (as tests/engine/<room>/) become programs of the folder, find its shared headers by name and
// its fixtures through QM_TEST_DATA, and run under their own test names and the folder's label;
// fixtures/ holds no program; scripts/test finds each file's program; two files of one name in two
// subfolders stop the configuration, naming both.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path FolderTestsTree = QM_SOURCE_DIR;

class FolderTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qm-folder-tests-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        project = folder / "project";
        fs::create_directories(project / "tests/demo/room");
        fs::create_directories(project / "tests/demo/fixtures");
        fs::copy_file(FolderTestsTree / "tests/QmTestPaths.h", project / "tests/QmTestPaths.h");
        write("CMakeLists.txt", "cmake_minimum_required(VERSION 3.25)\nproject(folders CXX)\nset(CMAKE_CXX_STANDARD 20)\n"
                                "enable_testing()\nfind_package(GTest REQUIRED)\ninclude(GoogleTest)\n"
                                "list(APPEND CMAKE_MODULE_PATH \"" + (FolderTestsTree / "cmake").string() + "\")\n"
                                "include(QmTesting)\nadd_subdirectory(tests/demo)\n");
        write("tests/demo/CMakeLists.txt", "qm_folder_tests(demo)\n");
        write("tests/demo/DemoShared.h", "#pragma once\nconstexpr int SharedAnswer = 42;\n");
        write("tests/demo/fixtures/answer.txt", "42\n");
        write("tests/demo/test_Top.cpp", testFile("Top", ""));
        // Read from the folder's own fixtures and its shared header, found by name.
        write("tests/demo/room/test_Room.cpp",
              "#include \"DemoShared.h\"\n#include <fstream>\n" +
                  testFile("Room", "int n = 0;\n    std::ifstream(std::string(QM_TEST_DATA) + \"/fixtures/answer.txt\") >> n;\n"
                                   "    EXPECT_EQ(n, SharedAnswer);\n"));
        write("tests/demo/room/test_Next.cpp", "#include \"DemoShared.h\"\n" + testFile("Next", "EXPECT_EQ(SharedAnswer, 42);\n"));
        write("tests/demo/fixtures/test_Fixture.cpp", "this is a fixture, not a test file\n");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void write(const std::string& relative, const std::string& text) { std::ofstream(project / relative) << text; }
    static std::string testFile(const std::string& suite, const std::string& body)
    {
        return "#include <gtest/gtest.h>\n#include <string>\nTEST(" + suite + ", Runs)\n{\n    " + body + "}\n";
    }
    // cmake's exit status; output holds what it printed.
    int configure(std::string& output)
    {
        return scripttest::runCommand("cmake -S '" + project.string() + "' -B '" + (folder / "build").string() + "'", output);
    }
    std::string inBuild(const std::string& command)
    {
        std::string output;
        scripttest::runCommand("cd '" + (folder / "build").string() + "' && " + command, output);
        return output;
    }
    fs::path folder, project;
};

TEST_F(FolderTests, FilesOfASubfolderAreTheFoldersTestsWithTheirNamesAndLabel)
{
    std::string output;
    ASSERT_EQ(configure(output), 0) << output;
    const std::string targets = inBuild("cmake --build . --target help");
    EXPECT_NE(targets.find("demo_test_Room"), std::string::npos) << targets;
    EXPECT_NE(targets.find("demo_test_Next"), std::string::npos) << targets;
    EXPECT_EQ(targets.find("Fixture"), std::string::npos) << "fixtures/ holds no test file\n" << targets;

    output.clear();
    ASSERT_EQ(scripttest::runCommand("cmake --build '" + (folder / "build").string() + "'", output), 0) << output;
    EXPECT_NE(inBuild("ctest -L '^demo$'").find("100% tests passed, 0 tests failed out of 3"), std::string::npos)
        << inBuild("ctest -L '^demo$' --output-on-failure");
    const std::string listed = inBuild("ctest -N -L '^demo$'");
    for (const char* name : {"Top.Runs", "Room.Runs", "Next.Runs"})
        EXPECT_NE(listed.find(name), std::string::npos) << name << "\n" << listed;

    // The file's program as scripts/test names it: the group the two room files build alike in,
    // the top file's own (it builds otherwise: without the folder on its include path).
    const auto programOf = [&](const std::string& file) {
        std::string answer;
        scripttest::runCommand("cd '" + project.string() + "' && bash -c 'eval \"$(sed -n \"/^program_of() {/,/^}/p\" \"" +
                                   (FolderTestsTree / "scripts/test").string() + "\")\"; program_of \"" + (folder / "build").string() +
                                   "\" " + file + "'",
                               answer);
        return answer;
    };
    EXPECT_EQ(programOf("tests/demo/room/test_Room.cpp"), "demo_group_Next\n");
    EXPECT_EQ(programOf("tests/demo/room/test_Next.cpp"), "demo_group_Next\n");
    EXPECT_EQ(programOf("tests/demo/test_Top.cpp"), "demo_test_Top\n");
}

TEST_F(FolderTests, TwoFilesOfOneNameInTwoSubfoldersStopTheConfiguration)
{
    fs::create_directories(project / "tests/demo/other");
    write("tests/demo/other/test_Room.cpp", testFile("OtherRoom", ""));
    std::string output;
    EXPECT_NE(configure(output), 0) << output;
    EXPECT_NE(output.find("demo_test_Room"), std::string::npos) << output;
    EXPECT_NE(output.find("other/test_Room.cpp"), std::string::npos) << output;
    EXPECT_NE(output.find("room/test_Room.cpp"), std::string::npos) << output;
}

}  // namespace
