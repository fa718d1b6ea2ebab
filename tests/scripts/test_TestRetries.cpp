// What CI makes of a test that passes only on its second try: scripts/test-retries reads the log a
// real ctest run with --repeat until-pass:2 leaves, names the test that failed once (not the one
// that passed at once, nor the one that failed twice), and lets it through only when the
// quarantine list names it on a line that is no comment.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path SourceTree = QM_SOURCE_DIR;

class TestRetries : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        folder = fs::temp_directory_path() / ("qm-retries-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(folder / "project");
        // Flaky.Once fails on its first run only (a marker file remembers it ran).
        std::ofstream(folder / "project/CMakeLists.txt")
            << "cmake_minimum_required(VERSION 3.16)\nproject(retries NONE)\nenable_testing()\n"
            << "add_test(NAME Flaky.Once COMMAND sh -c \"[ -f '" << (folder / "ran").string()
            << "' ] || { touch '" << (folder / "ran").string() << "'; echo first; exit 1; }\")\n"
            << "add_test(NAME Steady.Passes COMMAND true)\n"
            << "add_test(NAME Broken.Fails COMMAND false)\n";
        std::string output;
        ASSERT_EQ(scripttest::runCommand("cmake -S '" + (folder / "project").string() + "' -B '" + (folder / "build").string() +
                                             "' > /dev/null",
                                         output),
                  0)
            << output;
        output.clear();
        scripttest::runCommand("cd '" + (folder / "build").string() + "' && ctest --repeat until-pass:2", output);
        log = (folder / "build/Testing/Temporary/LastTest.log").string();
        ASSERT_TRUE(fs::exists(log)) << output;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // The shell's answer to a command run with scripts/test-retries sourced.
    std::string ask(const std::string& command)
    {
        std::string output;
        scripttest::runCommand("bash -c \". '" + (SourceTree / "scripts/test-retries").string() + "'; " + command + "\"", output);
        return output;
    }
    fs::path folder;
    std::string log;
};

TEST_F(TestRetries, OnlyTheTestThatPassedOnItsSecondTryIsNamed)
{
    EXPECT_EQ(ask("retried_tests '" + log + "'"), "Flaky.Once\n");
    EXPECT_EQ(ask("retried_tests '" + (folder / "no-log").string() + "'"), "") << "no log, no test";
}

TEST_F(TestRetries, TheQuarantineListLetsThroughOnlyWhatItNames)
{
    const std::string list = (folder / "quarantine").string();
    const auto verdict = [&](const std::string& content) {
        std::ofstream(list) << content;
        return ask("quarantined '" + list + "' Flaky.Once && echo through || echo fails");
    };
    const struct {
        const char* content;
        const char* verdict;
    } cases[] = {
        {"", "fails\n"},
        {"# Flaky.Once  a comment names it\n", "fails\n"},
        {"Flaky.Onc  another test\n", "fails\n"},
        {"Other.Test  why\nFlaky.Once  waits for a port that another test may hold\n", "through\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.content), c.verdict) << c.content;
    fs::remove(list);
    EXPECT_EQ(ask("quarantined '" + list + "' Flaky.Once && echo through || echo fails"), "fails\n") << "no list";
}

}  // namespace
