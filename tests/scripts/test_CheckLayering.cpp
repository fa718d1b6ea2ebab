// scripts/check-layering on a temporary copy of the folders it reads: the copy as it stands
// passes; each include planted across a layer (or of a system header outside the platform layer)
// fails, naming the file, the line and the include; a use of a global planted beyond its budget
// fails, naming the folder.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the layering script on a throwaway copy of part of the source tree. The fixture copies the
// folders and the two lists kept under scripts/, a test then changes the copy, mostly by appending
// lines through plant, and finally runs check and looks at status and output. Changes must come
// before the run, since the script sees the files as they are on disk at that moment. The table of
// cases covers the includes; the single tests after it cover the list of upward includes, a
// misplaced source file and the globals' budget, whose expected counts are worked out from the
// copied budget.
const fs::path LayeringTree = QM_SOURCE_DIR;
// Relative, so that the same constant names the original under LayeringTree and its copy under
// tree. A line reads "folder global count", as budgetOf parses it.
const char* const BudgetFile = "scripts/globals-budget";
// Holds lines of the form "file include", such as the one AListedEngineIncludeThatHasGoneIsSaid
// appends.
const char* const UpwardFile = "scripts/engine-upward-includes";

// Copies a folder without its fixtures (data the check never reads).
void copyFolder(const fs::path& from, const fs::path& to)
{
    // Makes missing parents too, which "tests/library" needs, as nothing creates tests/
    // beforehand.
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        if (e.is_directory()) {
            // The last path component is compared at each level, so a fixtures folder is left out
            // however deep it lies. The starting folder's own name is not looked at.
            if (e.path().filename() != "fixtures") copyFolder(e.path(), to / e.path().filename());
        } else {
            // Without an overwrite option copy_file throws when the target exists, so the
            // destination must start out without these files.
            fs::copy_file(e.path(), to / e.path().filename());
        }
    }
}

// Plants are applied in order, and several for one file pile up in it: a later one lands below an
// earlier one.
struct Plant {
    const char* file;   // relative to the tree; created when missing
    const char* line;   // appended as the file's last line
};

// Both faulty fields are set together or both null; the test branches on faultyFile alone.
struct LayeringCase {
    const char* name;
    std::vector<Plant> plants;
    // The one fault the check must report, "file:line: #include X" with the appended line; null
    // when the check must pass.
    const char* faultyFile;
    // Written with its quotes or angle brackets, and without the spacing of the planted line: "  #
    // include <KyURL.h>" is expected back as "#include <KyURL.h>".
    const char* faultyInclude;
};

// A copy of the folders the cases touch, removed afterwards.
class TreeCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qm-layering-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        tree = pattern;
        // Folders such as mainwindow, batch, script and tests/cmdline are not copied. Cases that
        // use them start from an empty place, and plant creates the folder; that is why
        // BatchIncludesItsPeerMainWindow plants KyMainWindow.h before the file that includes it.
        for (const char* folder : {"platform", "library", "engine", "core", "editor", "cmdline", "documents",
                                   "tests/library", "tests/core", "tests/engine", "tests/editor"})
            copyFolder(LayeringTree / folder, tree / folder);
        // copy_file does not create the parent folder, so this has to precede the two copies
        // below.
        fs::create_directories(tree / "scripts");
        fs::copy_file(LayeringTree / BudgetFile, tree / BudgetFile);
        fs::copy_file(LayeringTree / UpwardFile, tree / UpwardFile);
    }
    void TearDown() override { fs::remove_all(tree); }

    // Appends the line and answers the file's line count afterwards.
    int plant(const Plant& p)
    {
        const fs::path file = tree / p.file;
        // Lets a case plant into a folder the copy lacks, such as tests/documents.
        fs::create_directories(file.parent_path());
        std::string text;
        if (fs::exists(file)) {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += std::string(p.line) + "\n";
        // The whole text is written back, and the temporary stream closes the file at the end of
        // the statement, before a later check or plant reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        int lines = 0;
        // Every line now ends in a newline, so the count is also the number of the planted line:
        // "a\nb" becomes "a\nb\nx\n" after planting x, and the answer is 3.
        for (char c : text) lines += c == '\n';
        return lines;
    }

    // Runs the check on the copy; output holds what it printed.
    int check(std::string& output)
    {
        // Taken from the source tree, because the copy's scripts folder receives just the two
        // lists.
        const std::string script = (LayeringTree / "scripts/check-layering").string();
        return scripttest::runCommand("'" + script + "' '" + tree.string() + "'", output);
    }

    // The allowance of "folder global" in the copy's budget file; -1 when it has no line.
    int budgetOf(const std::string& key)
    {
        std::ifstream in(tree / BudgetFile);
        std::string line;
        // The space is part of the comparison, so the key "documents prg" does not match a longer
        // global name that begins with prg. stoi then reads the number that follows.
        while (std::getline(in, line))
            if (line.compare(0, key.size() + 1, key + " ") == 0) return std::stoi(line.substr(key.size() + 1));
        // No real allowance is negative, so callers can tell a missing line from an allowance of
        // 0.
        return -1;
    }

    fs::path tree;
};

// LayeringCases print by name in test listings.
void PrintTo(const LayeringCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds the parameter to TreeCopy by a second base, so that the TEST_F tests below can use the same
// fixture without one.
class CheckLayering : public TreeCopy, public ::testing::WithParamInterface<LayeringCase> {};

TEST_P(CheckLayering, ReportsExactlyThePlantedFault)
{
    const LayeringCase& c = GetParam();
    std::string expected;
    for (const Plant& p : c.plants) {
        // The line number is taken from plant and not written in the table, because the copied
        // files change in length over time. Plants in other files leave expected alone; if several
        // hit the faulty file, the last one counts.
        const int line = plant(p);
        if (c.faultyFile && std::string(p.file) == c.faultyFile)
            expected = std::string(p.file) + ":" + std::to_string(line) + ": #include " + c.faultyInclude;
    }
    std::string output;
    const int status = check(output);
    if (!c.faultyFile) {
        EXPECT_EQ(status, 0) << output;
        // An empty output also excludes notes, such as those about a budget that is higher than
        // needed.
        EXPECT_EQ(output, "");
        return;
    }
    EXPECT_EQ(status, 1) << output;
    // The added colon marks the end of the include, so a longer name with the same beginning does
    // not match. The explanation printed after it is left open.
    EXPECT_NE(output.find(expected + ":"), std::string::npos) << "expected " << expected << " in\n" << output;
    // The count of 1 is what makes the test exact: a second include reported by mistake would
    // change it.
    EXPECT_NE(output.find("check-layering: 1 include(s) break the layers"), std::string::npos) << output;
}

// DownwardAndSystemIncludes plants its allowed includes together, so one wrong refusal fails it.
// The other cases with plants hold one fault each. Several pairs show that the including folder
// matters, not the header: KyURL.h is fine from core but not from its peer library/xml, <unistd.h>
// is fine in platform but not in documents, and KyWindowHelpers.h is fine in documents but not in
// script.
const LayeringCase LayeringCases[] = {
    {"UnchangedCopy", {}, nullptr, nullptr},
    {"DownwardAndSystemIncludes",
     {{"core/GlobalConfigClass.cpp", "#include \"KyURL.h\""},
      {"core/GlobalConfigClass.cpp", "#include <vector>"},
      {"cmdline/QMVCmdJobs.cpp", "#include \"GlobalConfigClass.h\""},
      {"library/settings/KyRegistryExW.cpp", "#include \"KyNodeClass.h\""},
      {"tests/core/test_QXEWrappers.cpp", "#include \"StrStore.h\""},
      {"tests/library/test_StrStore.cpp", "#include \"KyRegistryExW.h\""},
      {"engine/api/QxeRun.cpp", "#include <tidy.h>"},
      {"platform/KyFileOps.cpp", "#include <unistd.h>"},
      {"tests/documents/test_Planted.cpp", "#include <sys/stat.h>"},
      {"documents/fileinfoclassFiles.cpp", "#include \"qxehtmlnames.h\""},
      {"documents/fileinfoclassFiles.cpp", "#include \"prgclass.h\""},
      {"documents/fileinfoclassFiles.cpp", "#include \"KyWindowHelpers.h\""},
      {"editor/prgclass.cpp", "#include \"QXEBinding.h\""},
      {"tests/editor/test_prgconfigclass.cpp", "#include \"../core/CoreTestSupport.h\""},
      {"engine/a11y/QxeA11yRules.cpp", "#include \"QxeCssTokens.h\""}},
     nullptr, nullptr},
    {"StringsIncludeWebText", {{"library/strings/StrStore.cpp", "#include \"KyCharRef.h\""}},
     "library/strings/StrStore.cpp", "\"KyCharRef.h\""},
    {"XmlIncludesItsPeerUrl", {{"library/xml/KyNodeClass.cpp", "  #  include <KyURL.h>"}},
     "library/xml/KyNodeClass.cpp", "<KyURL.h>"},
    {"PlatformIncludesLibrary", {{"platform/KyWide.cpp", "#include \"StrStore.h\""}},
     "platform/KyWide.cpp", "\"StrStore.h\""},
    {"LibraryIncludesCore", {{"library/settings/KyRegistryExW.h", "#include \"QXEBinding.h\""}},
     "library/settings/KyRegistryExW.h", "\"QXEBinding.h\""},
    {"CoreIncludesCommandLine", {{"core/GlobalConfigClass.cpp", "#include \"QMVCmdJobs.h\""}},
     "core/GlobalConfigClass.cpp", "\"QMVCmdJobs.h\""},
    {"EngineIncludesPlatform", {{"engine/api/QxeRun.cpp", "#include \"KyWide.h\""}},
     "engine/api/QxeRun.cpp", "\"KyWide.h\""},
    {"DocumentsIncludesTheEnginesOwnNameLists", {{"documents/KyHtmlKeywords.cpp", "#include \"QxeNameLists.h\""}},
     "documents/KyHtmlKeywords.cpp", "\"QxeNameLists.h\""},
    {"EngineRoomIncludesARoomAbove", {{"engine/css/QxeCssRun.cpp", "#include \"QxeA11y.h\""}},
     "engine/css/QxeCssRun.cpp", "\"QxeA11y.h\""},
    {"EngineRoomIncludesItsPeer", {{"engine/js/QxeJsRun.cpp", "#include \"QxeJson.h\""}},
     "engine/js/QxeJsRun.cpp", "\"QxeJson.h\""},
    {"CoreIncludesEngineInside", {{"core/QXEBinding.cpp", "#include \"QxeImpl.h\""}},
     "core/QXEBinding.cpp", "\"QxeImpl.h\""},
    {"LibraryTestIncludesCore", {{"tests/library/test_StrStore.cpp", "#include \"GlobalConfigClass.h\""}},
     "tests/library/test_StrStore.cpp", "\"GlobalConfigClass.h\""},
    {"RelativePathToCore", {{"library/strings/StrStore.cpp", "#include \"../../core/GlobalConfigClass.h\""}},
     "library/strings/StrStore.cpp", "\"../../core/GlobalConfigClass.h\""},
    {"CoreTestIncludesCommandLineTestSupport",
     {{"tests/cmdline/ProcessorTestSupport.h", "#pragma once"},
      {"tests/core/test_QXEWrappers.cpp", "#include \"ProcessorTestSupport.h\""}},
     "tests/core/test_QXEWrappers.cpp", "\"ProcessorTestSupport.h\""},
    {"CommandLineIncludesEditor", {{"cmdline/QMVCmdJobs.cpp", "#include \"prgclass.h\""}},
     "cmdline/QMVCmdJobs.cpp", "\"prgclass.h\""},
    {"ScriptIncludesEditorWidgets", {{"script/KyPlanted.cpp", "#include \"KyWindowHelpers.h\""}},
     "script/KyPlanted.cpp", "\"KyWindowHelpers.h\""},
    {"CoreIncludesEditor", {{"core/QXEWrappers.cpp", "#include \"volatileclass.h\""}},
     "core/QXEWrappers.cpp", "\"volatileclass.h\""},
    {"CommandLineTestIncludesEditorTestSupport",
     {{"tests/cmdline/test_Planted.cpp", "#include \"ProgramTestSupport.h\""}},
     "tests/cmdline/test_Planted.cpp", "\"ProgramTestSupport.h\""},
    {"DocumentsIncludesUnistd", {{"documents/fileinfoclassFiles.cpp", "#include <unistd.h>"}},
     "documents/fileinfoclassFiles.cpp", "<unistd.h>"},
    {"EditorIncludesSysStat", {{"editor/prgclass.cpp", "#  include <sys/stat.h>"}},
     "editor/prgclass.cpp", "<sys/stat.h>"},
    {"LibraryIncludesSqlite", {{"library/settings/KyRegistryExW.cpp", "#include <sqlite3.h>"}},
     "library/settings/KyRegistryExW.cpp", "<sqlite3.h>"},
    {"CommandLineIncludesCurl", {{"cmdline/QMVCmdJobs.cpp", "#include <curl/curl.h>"}},
     "cmdline/QMVCmdJobs.cpp", "<curl/curl.h>"},
    {"DocumentsIncludesQtNetwork", {{"documents/KyPlantedFetch.cpp", "#include <QNetworkAccessManager>"}},
     "documents/KyPlantedFetch.cpp", "<QNetworkAccessManager>"},
    {"MainWindowIncludesQtNetworkModule", {{"mainwindow/KyPlanted.cpp", "#include <QtNetwork/QSslSocket>"}},
     "mainwindow/KyPlanted.cpp", "<QtNetwork/QSslSocket>"},
    {"BatchIncludesItsPeerMainWindow",
     {{"mainwindow/KyMainWindow.h", "#pragma once"}, {"batch/KyBatchWizard.cpp", "#include \"KyMainWindow.h\""}},
     "batch/KyBatchWizard.cpp", "\"KyMainWindow.h\""},
};

// A new row in the table becomes a test by itself, named for instance
// Trees/CheckLayering.ReportsExactlyThePlantedFault/UnchangedCopy.
INSTANTIATE_TEST_SUITE_P(Trees, CheckLayering, ::testing::ValuesIn(LayeringCases),
                         [](const ::testing::TestParamInfo<LayeringCase>& info) { return std::string(info.param.name); });

// A listed upward include of the engine that has gone is said, so that the list only shrinks.
TEST_F(TreeCopy, AListedEngineIncludeThatHasGoneIsSaid)
{
    // Lists an include that the copied QxeCssRun.cpp does not have; the case
    // EngineRoomIncludesARoomAbove plants that very include as a fault.
    std::ofstream(tree / UpwardFile, std::ios::app) << "engine/css/QxeCssRun.cpp QxeA11y.h\n";
    std::string output;
    // A stale entry is a note and not a failure, hence status 0 with text in the output.
    EXPECT_EQ(check(output), 0) << output;
    EXPECT_NE(output.find("engine/css/QxeCssRun.cpp QxeA11y.h no longer includes a room above it"), std::string::npos)
        << output;
}

TEST_F(TreeCopy, SourceLeftInLibraryItselfFails)
{
    // The line has no include and uses no global, so the file's place directly under library/ is
    // the reason to fail.
    plant({"library/Stray.cpp", "int stray;"});
    std::string output;
    EXPECT_EQ(check(output), 1);
    EXPECT_NE(output.find("library/Stray.cpp: every library file sits in a topic folder"), std::string::npos) << output;
}

// ---- the globals' budget ----

TEST_F(TreeCopy, UseOfPrgBeyondItsBudgetFails)
{
    const int allowed = budgetOf("documents prg");
    // Stops the test on a missing line (-1) as well as on 0, before the sums below are built on
    // it.
    ASSERT_GT(allowed, 0);
    // The include is needed for the use to count, since a file that does not see the declaration
    // is not charged for the name.
    plant({"documents/KyPlantedUse.cpp", "#include \"prgclass.h\""});
    plant({"documents/KyPlantedUse.cpp", "bool plantedUse() { return prg != nullptr; }"});
    std::string output;
    EXPECT_EQ(check(output), 1) << output;
    // Holds while the copied folder uses prg exactly as often as allowed: with an allowance of 5,
    // the one planted use gives "used 6 times, 5 allowed".
    const std::string expected = "documents/: the global prg is used " + std::to_string(allowed + 1) + " times, " +
                                 std::to_string(allowed) + " allowed by scripts/globals-budget";
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_NE(output.find("check-layering: 1 folder(s) use the globals more than"), std::string::npos) << output;
}

// A file sees the global through any header that includes its declaration.
TEST_F(TreeCopy, UseThroughAHeaderCounts)
{
    const int allowed = budgetOf("documents prg");
    plant({"documents/KyPlanted.h", "#include \"prgclass.h\""});
    plant({"documents/KyPlantedUse.cpp", "#include \"KyPlanted.h\""});
    // Names prg twice on one line, in the condition and in the call, so the expected total is the
    // allowance plus 2.
    plant({"documents/KyPlantedUse.cpp", "void plantedUse() { if (prg) prg->Settings(); }"});
    std::string output;
    EXPECT_EQ(check(output), 1) << output;
    EXPECT_NE(output.find("the global prg is used " + std::to_string(allowed + 2) + " times"), std::string::npos)
        << output;
}

TEST_F(TreeCopy, UseOfCmdvolatileOutsideTheCommandLineFails)
{
    plant({"documents/KyPlantedUse.cpp", "#include \"cmdvolatileclass.h\""});
    plant({"documents/KyPlantedUse.cpp", "void plantedUse() { cmdvolatile->exitCode = 1; }"});
    std::string output;
    EXPECT_EQ(check(output), 1) << output;
    // Here the numbers are fixed: one planted use against an allowance of 0 for documents.
    EXPECT_NE(output.find("documents/: the global cmdvolatile is used 1 times, 0 allowed"), std::string::npos)
        << output;
}

// Comments, string and character literals, members of that name and files that do not see the
// declaration are not uses.
TEST_F(TreeCopy, MentionsThatAreNotUsesPass)
{
    // Makes the declaration visible, so that the lines below pass for what they are and not
    // because the file cannot see prg.
    plant({"documents/KyPlantedUse.cpp", "#include \"prgclass.h\""});
    // The order matters: the second line opens a block comment that the third closes, so "prg->x"
    // is inside a comment only when the two are neighbours.
    for (const char* line : {"// prg->Settings();", "/* prg */ int a = 0; /* two", "prg->x */", "const char* s = \"prg->\";",
                             "int m(Holder& h, Holder* p) { return h.prg + p->prg + Holder::prg; }"})
        plant({"documents/KyPlantedUse.cpp", line});
    // Has no include, so prg here is just a parameter's name.
    plant({"documents/KyPlantedOther.cpp", "int f(Program& prg) { return prg.count; }"});
    std::string output;
    EXPECT_EQ(check(output), 0) << output;
    // Fewer uses than allowed would print a note, so silence shows that the count has not moved in
    // either direction.
    EXPECT_EQ(output, "");
}

TEST_F(TreeCopy, FewerUsesThanTheBudgetPassWithANote)
{
    const int allowed = budgetOf("documents prg");
    std::string text;
    {
        // The braces around the reading close the file before it is rewritten further down.
        std::ifstream in(tree / BudgetFile);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string line = "documents prg " + std::to_string(allowed);
    // The newline in the search makes the number end there: an allowance of 5 is not found in a
    // line that says 51. With no budget line, allowed is -1, nothing matches and the assertion
    // below stops the test.
    const size_t at = text.find(line + "\n");
    ASSERT_NE(at, std::string::npos);
    // Raises the allowance instead of removing uses from sources. The replaced length leaves out
    // the newline, which stays in place. With 5 uses the line becomes 7, and the note asks to
    // lower it from 7 to 5.
    text.replace(at, line.size(), "documents prg " + std::to_string(allowed + 2));
    std::ofstream(tree / BudgetFile, std::ios::binary | std::ios::trunc) << text;
    std::string output;
    EXPECT_EQ(check(output), 0) << output;
    EXPECT_NE(output.find("documents uses the global prg " + std::to_string(allowed) + " times now: lower its line from " +
                          std::to_string(allowed + 2) + " to " + std::to_string(allowed)),
              std::string::npos)
        << output;
}

}  // namespace
