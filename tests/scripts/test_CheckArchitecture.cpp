// scripts/check-architecture on ARCHITECTURE.md: the file as it stands passes; a copy with one wrong
// path, file or name planted fails, naming the line and the item, and so does a list of the core
// headers qmvcmd and qmvscript include that differs from their includes; texts that name nothing
// (command lines, option words, placeholders) are left alone. In a small tree of its own, a settings
// bit declared outside its record, or a second name for a bit of a record, fails the check.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path ArchitectureTree = QM_SOURCE_DIR;

// Runs the check with its argument; output holds what it printed.
int check(const std::string& argument, std::string& output)
{
    return scripttest::runCommand("'" + (ArchitectureTree / "scripts/check-architecture").string() + "' '" + argument + "'", output);
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CheckArchitecture, TheTreesOwnFilePasses)
{
    std::string output;
    EXPECT_EQ(check(ArchitectureTree.string(), output), 0) << output;
    EXPECT_EQ(output, "");
}

struct Case {
    const char* name;
    std::string line;       // appended to a copy of ARCHITECTURE.md
    std::string reported;   // the item the check must name; empty when it must pass
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// A temporary folder for each test.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qm-architecture-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

class PlantedItem : public TempFolder, public ::testing::WithParamInterface<Case> {};

TEST_P(PlantedItem, FailsOnlyForTheMissingItem)
{
    const Case& c = GetParam();
    std::string text = readFile(ArchitectureTree / "ARCHITECTURE.md");
    if (!text.empty() && text.back() != '\n') text += '\n';
    int lines = 0;
    for (char ch : text) lines += ch == '\n';
    text += c.line + "\n";
    const fs::path copy = folder / "ARCHITECTURE.md";
    std::ofstream(copy, std::ios::binary) << text;

    std::string output;
    const int status = check(copy.string(), output);
    if (c.reported.empty()) {
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "");
        return;
    }
    EXPECT_EQ(status, 1) << output;
    const std::string expected = "ARCHITECTURE.md:" + std::to_string(lines + 1) + ": `" + c.reported + "`: ";
    EXPECT_EQ(output.find(expected), 0u) << "expected " << expected << " in\n" << output;
    EXPECT_NE(output.find("check-architecture: 1 item(s)"), std::string::npos) << output;
}

// Names are put together here, so that this file does not hold the missing word itself.
const std::string Missing = std::string("NoSuch") + "Thing";

const Case Cases[] = {
    {"WrongPath", "An error number: `library/KyErrorNumbers.h`.", "library/KyErrorNumbers.h"},
    {"WrongFolder", "The frame: `mainwindow/" + Missing + "/`.", "mainwindow/" + Missing + "/"},
    {"WrongClassPath", "Sockets in `platform/Ky" + Missing + "`.", "platform/Ky" + Missing},
    {"WrongWildcard", "The engine in `engine/" + Missing + "*.cpp`.", "engine/" + Missing + "*.cpp"},
    {"WrongFileName", "The table in `" + Missing + ".cpp`.", Missing + ".cpp"},
    {"WrongClass", "The window `Ky" + Missing + "Form`.", "Ky" + Missing + "Form"},
    {"WrongMember", "Paths by `KyPath::" + Missing + "()`.", "KyPath::" + Missing + "()"},
    {"WrongLoneFolder", "Its pieces in `" + Missing + "/`.", Missing + "/"},
    {"ThingsThatExist",
     "`platform/KySocket`, `engine/api/Qxe*.cpp`, `editor/widgets/`, `qxeapi.h`, `TQMVQEForm::deferResultsSheets`, "
     "`KyEditDocument`, `QXEInitializeDLLPointers`, `qxevalidator*`, `widgets/`",
     ""},
    {"ListsAnEditorOnlyCoreHeader",
     "The headers of `core/` that `cmdline/` and `script/` include: `KyTaskDialogMBW.h`, `QXEBinding.h`, "
     "`QXEHandleGuard.h`, `QXEWrappers.h`, `KyBatchWizardLink.h`.",
     "KyBatchWizardLink.h"},
    {"LeavesOutACoreHeaderQmvcmdIncludes",
     "The headers of `core/` that `cmdline/` and `script/` include: `QXEBinding.h`, `QXEHandleGuard.h`, "
     "`QXEWrappers.h`.",
     "KyTaskDialogMBW.h"},
    {"TextsThatNameNothing",
     "`qmvcmd -R2 page.html`, `-R2`, `$HOME`, `60`, `.lst`, `tests/<folder>/test_<Topic>.cpp`, `{name}.css`, "
     "`\"(stdout)\"`, `settings.sqlite`",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Copies, PlantedItem, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A tree of a record header and one consumer: every bit of the settings words named once, in the
// record. Each case plants one line; the check must name its file, line and constant.
struct BitCase {
    const char* name;
    const char* file;  // the file the line goes to the end of
    std::string line;
    std::string reported;  // "file:line: `Name`: why" start; empty when the tree must pass
};

void PrintTo(const BitCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlantedBit : public TempFolder, public ::testing::WithParamInterface<BitCase> {};

const char* const RecordText = "class interfaceclass {\n"
                               "public:\n"
                               "    static constexpr uint32_t Flags3LiveSpelling = 0x00000080;\n"
                               "    static constexpr uint32_t Flags5DynamicHelp = 0x1000;\n"
                               "    static constexpr uint32_t Flags5MultiLineTabs = 0x4000u;\n"
                               "    static constexpr uint32_t TipFlagsLogging = 0x80;\n"
                               "    static constexpr uint32_t Flags4Columns = Flags3LiveSpelling | 0x1;\n"
                               "    uint32_t flags3 = 0;\n";
const char* const ConsumerText =
    "namespace {\n"
    "constexpr unsigned int FlagNoRecent = 0x400;\n"
    "}  // namespace\n"
    "bool on(const interfaceclass& ui) { return ui.flags3 & interfaceclass::Flags3LiveSpelling; }\n";

TEST_P(PlantedBit, FailsOnlyForTheMisplacedBit)
{
    const BitCase& c = GetParam();
    fs::create_directories(folder / "editor");
    fs::create_directories(folder / "mainwindow/view");
    std::ofstream(folder / "ARCHITECTURE.md", std::ios::binary) << "The record: `editor/interfaceclass.h`.\n";
    const fs::path record = folder / "editor/interfaceclass.h";
    const fs::path consumer = folder / "mainwindow/view/KyView.cpp";
    std::ofstream(record, std::ios::binary)
        << RecordText << (std::string(c.file) == "record" ? c.line + "\n" : "") << "};\n";
    std::ofstream(consumer, std::ios::binary)
        << ConsumerText << (std::string(c.file) == "consumer" ? c.line + "\n" : "");

    std::string output;
    const int status = check(folder.string(), output);
    if (c.reported.empty()) {
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "");
        return;
    }
    EXPECT_EQ(status, 1) << output;
    EXPECT_EQ(output.find(c.reported), 0u) << "expected " << c.reported << " in\n" << output;
    EXPECT_NE(output.find("check-architecture: 1 settings bit(s)"), std::string::npos) << output;
}

const BitCase BitCases[] = {
    {"EveryBitOnceInItsRecord", "record", "    static constexpr uint32_t Flags6OutOfDate = 0x4;", ""},
    {"ALocalCopyInAConsumer", "consumer", "constexpr uint32_t Flags5DynamicHelp = 0x1000;",
     "mainwindow/view/KyView.cpp:5: `Flags5DynamicHelp`: settings bit declared outside"},
    {"AClassMemberCopy", "consumer", "struct KyView { static constexpr uint32_t TipFlagsLogging = 0x80; };",
     "mainwindow/view/KyView.cpp:5: `TipFlagsLogging`: settings bit declared outside"},
    {"ASecondNameInTheRecord", "record", "    static constexpr uint32_t Flags5Help = 0x00001000;",
     "editor/interfaceclass.h:9: `Flags5Help`: second name of a settings bit (`Flags5DynamicHelp` has its value)"},
    {"ADecimalSecondName", "record", "    static constexpr uint32_t Flags5Tabs = 16384;",
     "editor/interfaceclass.h:9: `Flags5Tabs`: second name of a settings bit (`Flags5MultiLineTabs` has its value)"},
    {"TheSameValueInAnotherWord", "record", "    static constexpr uint32_t Flags2SelectText = 0x1000;", ""},
};

INSTANTIATE_TEST_SUITE_P(Trees, PlantedBit, ::testing::ValuesIn(BitCases),
                         [](const ::testing::TestParamInfo<BitCase>& info) { return std::string(info.param.name); });

}  // namespace
