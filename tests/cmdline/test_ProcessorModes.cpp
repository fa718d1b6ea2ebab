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
constexpr const char* EmptyHeading = "The heading is empty";

class Modes : public ::testing::Test {
protected:
    Outcome qmvcmd(const std::vector<std::string>& arguments) { return programtest::run(QMVCMD_PROGRAM, arguments); }
    // A page whose one fault is an image without a text alternative (an error), and whose empty
    // heading is accessibility advice (a warning).
    std::string page()
    {
        return user.dir.write("page.html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Page</title></head>\n"
                                           "<body>\n<main><h1>Page</h1>\n<img src=\"cat.png\">\n<h2></h2>\n</main>\n</body>\n</html>\n");
    }
    IsolatedUser user;
};

// The accessibility group, on by default, reports in every mode, each mode letting through its
// severities: the missing alternative (an error) always, the empty heading (advice) not in the
// errors-only mode; the accessibility mode reports the group even when it is off.
TEST_F(Modes, AModeIsChosenByNumberOrByItsName)
{
    const std::string p = page();
    const struct {
        std::vector<std::string> mode;
        bool accessibility, advice;
    } cases[] = {
        {{}, true, true},  // the full mode, with the accessibility group on as it is by default
        {{"-mode", "0"}, true, true},
        {{"-mode", "3"}, true, true},
        {{"-mode", "Accessibility"}, true, true},
        {{"-mode", "accessibility"}, true, true},
        {{"-mode", "2"}, true, false},
        {{"-mode", "Errors only"}, true, false},
        {{"-mode", "errors and warnings"}, true, true},
        {{"-groups", "no-accessibility", "-mode", "2"}, false, false},
        {{"-groups", "no-accessibility", "-mode", "0"}, false, false},
        {{"-groups", "no-accessibility", "-mode", "3"}, true, true},
    };
    for (const auto& c : cases) {
        std::string named;
        for (const std::string& a : c.mode)
            named += a + " ";
        SCOPED_TRACE(c.mode.empty() ? std::string("no mode") : named);
        std::vector<std::string> arguments = c.mode;
        arguments.insert(arguments.end(), {"-R1", "-E(stdout)", p});
        const Outcome o = qmvcmd(arguments);
        EXPECT_EQ(o.err, "");
        EXPECT_NE(o.out.find(MarkupError), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find(AltFailure) != std::string::npos, c.accessibility) << o.out;
        EXPECT_EQ(o.out.find(EmptyHeading) != std::string::npos, c.advice) << o.out;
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
    const auto count = [&o](const char* text) {
        size_t found = 0;
        for (size_t at = o.out.find(text); at != std::string::npos; at = o.out.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count(AltFailure), 2u) << o.out;
    EXPECT_EQ(count(EmptyHeading), 1u) << "only the line in the full mode lets the warning through: " << o.out;
}

// The rules of sizes, labels in names, scrolling regions, links told by colour and layout tables
// through the program: each fault at its line with its criterion; the small target names the
// mobile group when that group is on, in the one message.
TEST_F(Modes, LayoutAndNameRulesReachTheCommandLine)
{
    const std::string p = user.dir.write(
        "layout.html",
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Page</title><meta name=\"viewport\" content=\"width=device-width\">"
        "<style>a.plain { text-decoration: none; color: #333 }</style></head>\n<body>\n<main><h1>Page</h1>\n"
        "<nav><button style=\"width: 20px; height: 20px\">A</button><button>Bee</button></nav>\n"
        "<p><button type=\"button\" aria-label=\"Send message\">Submit</button></p>\n"
        "<div style=\"height: 100px; overflow: auto\"><p>Long text</p></div>\n"
        "<p>Read <a class=\"plain\" href=\"/t\">the terms</a> first.</p>\n"
        "<table role=\"presentation\"><tr><th>Menu</th><td>x</td></tr></table>\n</main>\n</body>\n</html>\n");
    const struct {
        int line;
        const char* reference;
    } expected[] = {
        {6, "[WCAG 2.2 AA, 2.5.8; C42]"}, {7, "[WCAG 2.2 A, 2.5.3; F96]"}, {8, "[WCAG 2.2 A, 2.1.1]"},
        {9, "[WCAG 2.2 A, 1.4.1; F73]"},  {10, "[WCAG 2.2 A, 1.3.1; F46]"},
    };
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile on" : "mobile off");
        const Outcome o = qmvcmd({"-groups", mobile ? "mobile" : "no-mobile", "-format", "gnu", "-E(stdout)", p});
        EXPECT_EQ(o.err, "");
        for (const auto& e : expected) {
            const size_t at = o.out.find("layout.html:" + std::to_string(e.line) + ".");
            ASSERT_NE(at, std::string::npos) << e.reference << "\n" << o.out;
            const std::string line = o.out.substr(at, o.out.find('\n', at) - at);
            EXPECT_NE(line.find(e.reference), std::string::npos) << line;
        }
        EXPECT_EQ(o.out.find("[Mobile: tap target]") != std::string::npos, mobile) << o.out;
        EXPECT_EQ(o.out.find("mobile.tap-target"), std::string::npos) << "one message for the small target: " << o.out;
    }
}

// A link type no registry has and an attribute given twice, through the program in every mode.
TEST_F(Modes, UnregisteredLinkTypesAndRepeatedAttributesReachTheCommandLine)
{
    const std::string p = user.dir.write(
        "markup.html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Page</title><link rel=\"stylesheet\" href=\"a.css\">"
                       "</head>\n<body>\n<main><h1>Page</h1>\n<p><a href=\"/x\" rel=\"nofolow\">X</a> <a href=\"/y\" rel=\"me nofollow\">Y</a></p>\n"
                       "<p class=\"a\" class=\"b\">Two classes</p>\n</main>\n</body>\n</html>\n");
    for (const char* mode : {"0", "2"}) {
        SCOPED_TRACE(mode);
        const Outcome o = qmvcmd({"-mode", mode, "-format", "gnu", "-E(stdout)", p});
        EXPECT_NE(o.out.find("markup.html:6."), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("The string \"nofolow\" is not a registered keyword."), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("\"me\""), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("\"nofollow\""), std::string::npos) << o.out;
    }
    const Outcome full = qmvcmd({"-format", "gnu", "-E(stdout)", p});
    EXPECT_NE(full.out.find("markup.html:7.1-"), std::string::npos) << full.out;
    EXPECT_NE(full.out.find("dropping value \"b\" for repeated attribute \"class\""), std::string::npos) << full.out;
    EXPECT_EQ(full.out.find("dropping value \"a\""), std::string::npos) << full.out;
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
