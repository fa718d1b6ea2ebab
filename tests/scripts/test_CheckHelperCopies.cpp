// scripts/check-helper-copies: the tree as it stands passes; in a small tree of its own, a free
// function or a lambda copying a helper outside its layer's file fails, naming the file, the line
// and the helper's home, while declarations, member functions, the home files themselves and other
// names pass.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the script of the source tree as a child process on a folder passed as its argument, then
// compares the exit status and the whole printed text. One plain test passes the source tree
// itself. The parameterised test works in a fresh folder under /tmp: the fixture makes it, the
// test writes the case's single file there and runs the check, and the fixture removes the folder
// again. The script is taken from QM_SOURCE_DIR in both, so the argument alone decides which tree
// is examined.
const fs::path HelperCopiesSourceTree = QM_SOURCE_DIR;

// The single quotes keep a path with spaces together as one shell argument. The answer is the exit
// status the tests compare with 0 or 1.
int check(const fs::path& tree, std::string& output)
{
    return scripttest::runCommand("'" + (HelperCopiesSourceTree / "scripts/check-helper-copies").string() + "' '" + tree.string() + "'",
                                  output);
}

TEST(CheckHelperCopies, TheTreeAsItStandsPasses)
{
    std::string output;
    EXPECT_EQ(check(HelperCopiesSourceTree, output), 0) << output;
    // Silence is part of passing: a note printed along with status 0 fails here too.
    EXPECT_EQ(output, "");
}

// The pointers refer to string literals, which live as long as the program, so cases can be copied
// freely as test parameters.
struct HelperCopyCase {
    const char* name;
    const char* file;      // in the small tree
    const char* text;      // the file's text
    const char* reported;  // what the check prints; empty when the file passes
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HelperCopyCase; without it a case would be printed as raw bytes.
void PrintTo(const HelperCopyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlantedFile : public ::testing::TestWithParam<HelperCopyCase> {
protected:
    void SetUp() override
    {
        // An array, not a pointer to a literal, because mkdtemp overwrites the six X's in place
        // with the name it chose.
        char pattern[] = "/tmp/qm-helper-copies-XXXXXX";
        // A fatal failure here skips the test body, so no case runs without its folder.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_P(PlantedFile, FailsOnlyForACopy)
{
    const HelperCopyCase& c = GetParam();
    const fs::path file = folder / c.file;
    // An ofstream does not create folders; without this step the file would never be written and
    // the cases that expect silence would prove nothing.
    fs::create_directories(file.parent_path());
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the script reads it.
    std::ofstream(file, std::ios::binary) << c.text;
    std::string output;
    const int status = check(folder, output);
    // The first character decides which outcome is expected, so reported must be "" and not null
    // for a passing file.
    if (*c.reported) {
        EXPECT_EQ(status, 1) << output;
        EXPECT_EQ(output, std::string(c.reported) + "\n");
    } else {
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "");
    }
}

// Cases with a report come first, those with "" after them. The home named depends on the folder
// as well as the name: trim in engine/a11y points to QxeText.h, trimLeft in platform to KyWide.h.
// The lambda turns each case's name into the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    CheckHelperCopies, PlantedFile,
    ::testing::Values(
        HelperCopyCase{"StartsWithInTheWindows", "mainwindow/edit/X.cpp",
             "namespace {\n\nbool startsWithNoCase(const std::u16string& text, const char16_t* prefix)\n{\n"
             "    return true;\n}\n\n}  // namespace\n",
             "mainwindow/edit/X.cpp:3: startsWithNoCase defined here; the helper is in platform/KyWide.h"},
        HelperCopyCase{"StaticEqualityInTheLibrary", "library/url/Y.cpp",
             "// x\nstatic bool equalsNoCase(const char16_t* a, size_t n, const char16_t* b) {\n    return false;\n}\n",
             "library/url/Y.cpp:2: equalsNoCase defined here; the helper is in platform/KyWide.h"},
        HelperCopyCase{"LambdaInTheEngine", "engine/links/Z.cpp",
             "void f()\n{\n    auto iequals = [](std::string_view a, std::string_view b) { return a == b; };\n}\n",
             "engine/links/Z.cpp:3: iequals defined here; the helper is in engine/text/QxeText.h"},
        HelperCopyCase{"FolderMakerInThePlatform", "platform/KyThing.cpp",
             "bool makeFolders(const std::string& folder)\n{\n    return true;\n}\n",
             "platform/KyThing.cpp:1: makeFolders defined here; the helper is in platform/KyFileOps.h"},
        HelperCopyCase{"PercentDecoderInTheEngine", "engine/api/W.cpp",
             "std::string percentDecode(std::string_view s)\n{\n    return {};\n}\n",
             "engine/api/W.cpp:1: percentDecode defined here; the helper is in engine/text/QxeText.h"},
        HelperCopyCase{"TrimInTheAccessibilityChecks", "engine/a11y/Q.h",
             "inline std::string_view trim(std::string_view s)\n{\n    return s;\n}\n",
             "engine/a11y/Q.h:1: trim defined here; the helper is in engine/text/QxeText.h"},
        HelperCopyCase{"Utf8EncoderInTheUrlParser", "engine/html/P.cpp",
             "void appendUtf8(std::string& out, char32_t c)\n{\n}\n",
             "engine/html/P.cpp:1: appendUtf8 defined here; the helper is in engine/text/QxeText.h"},
        HelperCopyCase{"OneSidedTrimInThePlatform", "platform/KyClockish.cpp",
             "std::u16string trimLeft(const std::u16string& s)\n{\n    return s;\n}\n",
             "platform/KyClockish.cpp:1: trimLeft defined here; the helper is in platform/KyWide.h"},
        HelperCopyCase{"AStyleSheetForwardBack", "engine/css/QxeCssTokens.h",
             "// x\ninline bool equalsIgnoringCase(std::string_view a, std::string_view b) { return iequals(a, b); }\n",
             "engine/css/QxeCssTokens.h:2: equalsIgnoringCase defined here; the helper is in engine/text/QxeText.h"},
        HelperCopyCase{"TheBatchWizardsBeginsWithBack", "batch/BatchFollowLinks.cpp",
             "namespace {\nbool beginsNoCase(const StrStore& text, const StrStore& prefix)\n{\n    return true;\n}\n}\n",
             "batch/BatchFollowLinks.cpp:2: beginsNoCase defined here; the helper is in platform/KyWide.h"},
        HelperCopyCase{"TheHomeFileItself", "platform/KyWide.cpp",
             "bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix)\n{\n    return true;\n}\n", ""},
        HelperCopyCase{"ADeclaration", "batch/V.h", "bool startsWithNoCase(std::u16string_view text, std::u16string_view p);\n", ""},
        HelperCopyCase{"AMemberFunction", "editor/U.cpp",
             "bool KySpellWordWalk::startsWithNoCase(size_t at, std::u16string_view what) const\n{\n    return true;\n}\n", ""},
        HelperCopyCase{"AnIndentedMember", "script/T.cpp",
             "struct S {\n    bool startsWithNoCase(std::u16string_view prefix) const\n    {\n        return true;\n    }\n};\n", ""},
        HelperCopyCase{"TheEnginesNamesOutsideIt", "library/settings/S.cpp",
             "std::u16string percentDecoded(std::u16string_view text)\n{\n    return {};\n}\n", ""},
        HelperCopyCase{"ACall", "cmdline/R.cpp", "void f()\n{\n    if (KyWide::startsWithNoCase(a, u\"x\")) g();\n}\n", ""}),
    [](const ::testing::TestParamInfo<HelperCopyCase>& info) { return std::string(info.param.name); });

}  // namespace
