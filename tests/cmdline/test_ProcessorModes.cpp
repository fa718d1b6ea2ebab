// qmvcmd -mode: a validation in one of the engine's modes, chosen by number or by the name the
// editor's mode menu shows; the accessibility checks reach the command line through it.
#include "../platform/ProgramRunSupport.h"
#include "ProcessorTestSupport.h"

#include <filesystem>

using namespace qmvtest;

namespace {

using programtest::Outcome;

constexpr const char* AltFailure = "[WCAG 2.2 A, 1.1.1; F65]";
constexpr const char* MarkupError = "<img> lacks \"alt\" attribute";

class Modes : public ::testing::Test {
protected:
    Outcome qmvcmd(const std::vector<std::string>& arguments) { return programtest::run(QMVCMD_PROGRAM, arguments); }
    // A page whose one fault is an image without a text alternative.
    std::string page()
    {
        return user.dir.write("page.html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Page</title></head>\n"
                                           "<body>\n<main><h1>Page</h1>\n<img src=\"cat.png\">\n</main>\n</body>\n</html>\n");
    }
    IsolatedUser user;
};

TEST_F(Modes, AModeIsChosenByNumberOrByItsName)
{
    const std::string p = page();
    const struct {
        std::vector<std::string> mode;
        bool accessibility;
    } cases[] = {
        {{}, true},  // the full mode, with the accessibility group on as it is by default
        {{"-mode", "0"}, true},
        {{"-mode", "3"}, true},
        {{"-mode", "Accessibility"}, true},
        {{"-mode", "accessibility"}, true},
        {{"-mode", "2"}, false},
        {{"-mode", "Errors only"}, false},
        {{"-mode", "errors and warnings"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.empty() ? std::string("no mode") : c.mode[1]);
        std::vector<std::string> arguments = c.mode;
        arguments.insert(arguments.end(), {"-R1", "-E(stdout)", p});
        const Outcome o = qmvcmd(arguments);
        EXPECT_EQ(o.err, "");
        EXPECT_NE(o.out.find(MarkupError), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find(AltFailure) != std::string::npos, c.accessibility) << o.out;
        EXPECT_EQ(o.status, 1) << "-R1: the one error, which names the criterion where accessibility is checked";
    }
}

TEST_F(Modes, AnUnknownModeIsRefusedWithTheModesThereAre)
{
    for (const char* mode : {"4", "-1", "Fast"}) {
        SCOPED_TRACE(mode);
        const Outcome o = qmvcmd({"-mode", mode, "-R1", "-E(stdout)", page()});
        EXPECT_NE(o.status, 0);
        EXPECT_EQ(o.out.find(MarkupError), std::string::npos) << "nothing is validated";
        EXPECT_NE((o.out + o.err).find("\"Full\", \"Errors and warnings\", \"Errors only\", \"Accessibility\""), std::string::npos)
            << o.out << o.err;
    }
}

// Each line of a command file has its own mode: a line without one validates in the default.
TEST_F(Modes, EachCommandFileLineHasItsOwnMode)
{
    const std::string p = page();
    const std::string jobs =
        user.dir.write("jobs.txt", "-mode 2 \"-E(stdout)\" \"" + p + "\"\n\"-E(stdout)\" \"" + p + "\"\n");
    const Outcome o = qmvcmd({"-F", jobs});
    size_t failures = 0;
    for (size_t at = o.out.find(AltFailure); at != std::string::npos; at = o.out.find(AltFailure, at + 1))
        ++failures;
    EXPECT_EQ(failures, 1u) << o.out;
}

TEST_F(Modes, TheHelpShowsHowToChooseAMode)
{
    const Outcome o = qmvcmd({"--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("-mode 3 <document>"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("3 Accessibility"), std::string::npos) << o.out;
}

// The engine's accessible app pages give nothing in the accessibility mode, through the program.
TEST_F(Modes, AccessibleAppPagesGiveNothingInTheAccessibilityMode)
{
    std::vector<std::string> arguments{"-mode", "Accessibility", "-R2", "-E(stdout)"};
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QM_TEST_DATA) + "/../engine/fixtures/a11y/clean"))
        arguments.push_back(entry.path().string());
    ASSERT_GT(arguments.size(), 4u);
    const Outcome o = qmvcmd(arguments);
    EXPECT_EQ(o.status, 0) << o.out;
    std::string said;
    for (size_t from = 0; from < o.out.size();) {
        const size_t end = std::min(o.out.find('\n', from), o.out.size());
        const std::string line = o.out.substr(from, end - from);
        if (!line.empty() && line.rfind("==> ", 0) != 0)
            said += line + "\n";
        from = end + 1;
    }
    EXPECT_EQ(said, "");
}

}  // namespace
