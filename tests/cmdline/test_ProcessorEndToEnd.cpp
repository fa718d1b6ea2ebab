// The built qmvcmd with the real engine stand-in beside it, started as a separate process: exit
// statuses, results to standard output and to a file, compared with what `tidy -e` says; portable
// copies; files the user names (links, pipes, standard output) as results files and tool targets.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "../platform/ProgramRunSupport.h"
#include "../platform/SanitizerBuild.h"
#include "../platform/ChangedUnderWriter.h"
#include "FileStore.h"
#include "KyCharset.h"
#include "KyCodePage.h"
#include "KyPath.h"
#include "KyProcess.h"
#include "KyWide.h"
#include "ProcessorTestSupport.h"
#include "qxeencodings.h"

using namespace qmvtest;

namespace {

struct EndToEndOutcome {
    int status = -1;
    std::string out, err;
};

// Starts a program with its standard output and error going to files of the folder (or its standard
// output to the file named) and its input from /dev/null (a socket there would make qmvcmd a FastCGI
// responder).
EndToEndOutcome start(const TempDir& dir, const std::string& program, const std::vector<std::string>& arguments,
              const std::string& standardOutput = std::string())
{
    // Arguments as bytes: a name that is no UTF-8 goes over as it is.
    std::vector<std::u16string> argv{KyPath::fromBytes(program)};
    for (const std::string& a : arguments)
        argv.push_back(KyPath::fromBytes(a));
    const std::string outFile = dir.file("stdout.txt"), errFile = dir.file("stderr.txt");
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedIn = dup(0), savedOut = dup(1), savedErr = dup(2);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(standardOutput.empty() ? outFile.c_str() : standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                         0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    long pid = 0;
    const bool started = KyProcess::spawn(u16(program), argv, &pid);
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    for (int fd : {in, out, err, savedIn, savedOut, savedErr})
        close(fd);
    EndToEndOutcome outcome;
    if (started)
        outcome.status = KyProcess::wait(pid);
    outcome.out = readFile(outFile);
    outcome.err = readFile(errFile);
    return outcome;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// The report of invalid.html (invalid.expected beside it): the errors of the tree browsers build,
// libtidy's findings and its image without a text alternative (one error, of the markup and of
// accessibility), by line and character.
constexpr int InvalidErrors = 10;

std::vector<std::string> invalidReport(const std::string& expectedFile)
{
    return linesOf(readFile(expectedFile));
}

size_t countOf(const std::vector<std::string>& report, const std::string& type)
{
    return static_cast<size_t>(std::count_if(report.begin(), report.end(), [&](const std::string& line) {
        return line.rfind(type + " in line", 0) == 0;
    }));
}

class EndToEnd : public ::testing::Test {
protected:
    EndToEndOutcome qmvcmd(const std::vector<std::string>& arguments, const std::string& standardOutput = std::string())
    {
        return start(user.dir, QMVCMD_PROGRAM, arguments, standardOutput);
    }
    // A copy of the program and the engine in a folder of its own; the program's path.
    std::string portableCopy(const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        const std::string program = folder + "/qmvcmd";
        std::filesystem::copy_file(QMVCMD_PROGRAM, program);
        std::filesystem::copy_file(std::filesystem::path(QMVCMD_PROGRAM).parent_path() / "qxevalidatorV220-x64.so",
                                   folder + "/qxevalidatorV220-x64.so");
        return program;
    }
    // No settings at all: the engine is the one beside the program.
    IsolatedUser user;
};

}  // namespace

TEST_F(EndToEnd, AValidDocument)
{
    const EndToEndOutcome o = qmvcmd({"-R2", "-E(stdout)", fixture("valid.html")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
}

// A style sheet named on the command line is checked as CSS: one report line a message, as for
// HTML, and the errors (-R1) or errors and warnings (-R2) in the exit status.
TEST_F(EndToEnd, AStyleSheetIsCheckedAsCss)
{
    const struct {
        const char* content;
        int status;     // -R1
        int statusR2;
        const char* report;
    } cases[] = {
        {"body { color: red }\n@container (width > 30em) { a { inset: anchor(--x top) auto; } }\n", 0, 0, ""},
        {"a {\n  color: blu;\n  colr: red;\n}\n", 2, 2,
         "Error in line 2 at character 10: \"blu\" does not fit the value of \"color\" (\"blu\"): its syntax is <color>.\n"
         "Error in line 3 at character 3: \"colr\" is not a CSS property.\n"},
        {"a { -webkit-transition: none }\n", 0, 1,
         "Warning in line 1 at character 5: \"-webkit-transition\" is a vendor-prefixed property of WebKit and Blink (Safari, Chrome); the standard property is \"transition\".\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string sheet = user.dir.write("site.css", c.content);
        const EndToEndOutcome o = qmvcmd({"-R1", "-E(stdout)", sheet});
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.out, c.report);
        EXPECT_EQ(qmvcmd({"-R2", "-E(stdout)", sheet}).status, c.statusR2);
    }
}

// JSON documents named on the command line are checked as JSON, several in one call: a report
// line a fault (JSON Lines and NDJSON a value a line), and the errors (-R1) or errors and warnings
// (-R2) in the exit status.
TEST_F(EndToEnd, JsonDocumentsAreCheckedAsJson)
{
    const struct {
        const char* name;
        const char* content;
        int status;     // -R1
        int statusR2;
        const char* report;
    } cases[] = {
        {"data.json", "{\"a\": [1, 2]}\n", 0, 0, ""},
        {"data.json", "{\n  \"a\": [1, 2\n}\n", 1, 1,
         "Error in line 3 at character 1: Invalid JSON: expected \",\" or \"]\" but found \"}\".\n"},
        {"app.webmanifest", "{\"name\": \"A\", \"name\": \"B\"}", 0, 1,
         "Warning in line 1 at character 15: The name \"name\" is given twice in one object (first at line 1, column 2); readers differ on which value they keep.\n"},
        {"events.jsonl", "{\"id\": 1}\n{\"id\": 2\n{\"id\": 3}\n{id: 4}\n", 2, 2,
         "Error in line 2 at character 9: Invalid JSON: expected \",\" or \"}\" but found the end of the line.\n"
         "Error in line 4 at character 2: Invalid JSON: expected a member name in double quotes but found \"i\".\n"},
        {"events.ndjson", "[1]\n[2]\n", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = user.dir.write(c.name, c.content);
        const EndToEndOutcome o = qmvcmd({"-R1", "-E(stdout)", file});
        EXPECT_EQ(o.status, c.status) << o.err;
        const EndToEndOutcome r2 = qmvcmd({"-R2", "-E(stdout)", file});
        EXPECT_EQ(r2.out, c.report);
        EXPECT_EQ(r2.status, c.statusR2);
    }
    const EndToEndOutcome both = qmvcmd({"-R1", "-E(stdout)", user.dir.write("a.json", "[1,]"), user.dir.write("b.json", "[1 2]")});
    EXPECT_EQ(both.status, 2) << both.err;
    EXPECT_NE(both.out.find("a comma stands before"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("expected \",\" or \"]\" but found \"2\""), std::string::npos) << both.out;
}

// A script named on the command line is checked as JavaScript: syntax faults are errors at their
// places, likely mistakes warnings naming their rule, counted in the exit status as other messages;
// .mjs is a module, .cjs a script, .js a module when it imports or exports.
TEST_F(EndToEnd, AScriptIsCheckedAsJavaScript)
{
    const struct {
        const char* name;
        const char* content;
        int status;     // -R1
        int statusR2;
        const char* report;
    } cases[] = {
        {"app.js", "let x = 1;\nalert(x);\n", 0, 0, ""},
        {"total.js", "var total = Math.max(1, 2;\n", 1, 1, "Error in line 1 at character 26: \",\" or \")\" is missing before this.\n"},
        {"keys.js", "\nalert({ a: 1, a: 2 });\n", 0, 1,
         "Warning in line 2 at character 15: The key \"a\" is given twice in this object (no-dupe-keys).\n"},
        {"names.js", "var n = 1, unused;\nalert(n + m);\n", 0, 2,
         "Warning in line 1 at character 12: \"unused\" is declared or given a value but never used (no-unused-vars).\n"
         "Warning in line 2 at character 11: \"m\" is not defined: no declaration, global or /* global */ comment gives it (no-undef).\n"},
        {"node.cjs", "module.exports = require(\"./x\") + __dirname;\n", 0, 0, ""},
        {"lib.mjs", "await 1;\nexport const a = 1;\n", 0, 0, ""},
        {"lib.cjs", "export const a = 1;\n", 1, 1,
         "Error in line 1 at character 1: \"import\" and \"export\" may stand only in a module.\n"},
        {"main.js", "import a from \"./lib.mjs\";\nexport default a;\n", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = user.dir.write(c.name, c.content);
        const EndToEndOutcome o = qmvcmd({c.statusR2 > c.status ? "-R2" : "-R1", "-E(stdout)", script});
        EXPECT_EQ(o.status, c.statusR2) << o.err;
        EXPECT_EQ(o.out, c.report);
        EXPECT_EQ(qmvcmd({"-R1", "-E(stdout)", script}).status, c.status);
    }
}

// The scripts of a page are checked at their places in it: a script element, an event handler (a
// function's body), a javascript: URL; a script element of another type is data, left alone.
TEST_F(EndToEnd, ThePageScriptsAreCheckedAtTheirPlaces)
{
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title>\n"
                             "<script>\nvar total = Math.max(1, 2;\n</script>\n"
                             "<script type=\"text/template\">{{ x ( }}</script>\n"
                             "<script type=\"module\">await import(\"./a.mjs\");</script>\n"
                             "</head><body><button type=\"button\" onclick=\"if (ok) return; go((\">b</button>\n"
                             "<a href=\"javascript:void(0\">x</a></body></html>\n";
    const EndToEndOutcome o = qmvcmd({"-R2", "-E(stdout)", user.dir.write("scripts.html", page)});
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_EQ(o.out, "Error in line 4 at character 26: \",\" or \")\" is missing before this.\n"
                     "Error in line 8 at character 64: A parenthesis is not closed (\")\" is missing).\n"
                     "Error in line 9 at character 27: The script ends where \")\" is missing.\n");
}

// Invalid bytes in a UTF-8 page, with or without its byte-order mark, are errors at their places.
TEST_F(EndToEnd, InvalidBytesOfAUtf8PageAreErrors)
{
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head>\n"
                             "<body><p>caf\xC3\xA9 \xFF x</p></body></html>\n";
    for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(mark.empty() ? "without mark" : "with mark");
        const EndToEndOutcome o = qmvcmd({"-R1", "-E(stdout)", user.dir.write("bytes.html", mark + page)});
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.out, "Error in line 3 at character 15: Bytes that are not UTF-8 (0xFF), read as U+FFFD.\n");
    }
}

TEST_F(EndToEnd, AnInvalidDocumentToStandardOutput)
{
    const std::vector<std::string> expected = invalidReport(fixture("invalid.expected"));
    ASSERT_EQ(countOf(expected, "Error"), size_t(InvalidErrors));
    ASSERT_EQ(countOf(expected, "Warning"), 0u);
    const EndToEndOutcome o = qmvcmd({"-R1", "-E(stdout)", fixture("invalid.html")});
    EXPECT_EQ(o.status, InvalidErrors) << "mode 1: the number of errors";
    EXPECT_EQ(linesOf(o.out), expected);
    EXPECT_EQ(o.err, "");
}

TEST_F(EndToEnd, AnInvalidDocumentToAFile)
{
    const std::vector<std::string> expected = invalidReport(fixture("invalid.expected"));
    const std::string results = user.dir.file("results.txt");
    const EndToEndOutcome o = qmvcmd({"-R2", "-outputfile", results, fixture("invalid.html")});
    EXPECT_EQ(o.status, InvalidErrors) << "mode 2: errors and warnings";
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(linesOf(readFile(results)), expected);
}

// Each run starts fast: the secret store, cryptography, regular expressions and Unicode data are
// bound when a feature needs them, and validating a document needs none of them; the program and
// the engine carry their own C++ library and unwinder, and SQLite's math functions bind libm only
// when called.
TEST_F(EndToEnd, AValidationLoadsNoLibraryItDoesNotUse)
{
    if (!QmTestRealAllocator) GTEST_SKIP() << "a sanitizer build links the shared C++ library and the sanitizers' own";
    setenv("LD_DEBUG", "files", 1);
    const EndToEndOutcome o = qmvcmd({"-R2", "-E(stdout)", fixture("invalid.html")});
    unsetenv("LD_DEBUG");
    EXPECT_EQ(o.status, InvalidErrors);
    EXPECT_NE(o.err.find("libtidy"), std::string::npos) << "the loader's report: " << o.err.substr(0, 2000);
    for (const char* library :
         {"libsecret", "libglib", "libcrypto", "libpcre2", "libicu", "libstdc++", "libgcc_s", "libm.so", "libQt6",
          "qxevalidator-dialogs"})
        EXPECT_EQ(o.err.find(library), std::string::npos) << library;
}

// The engine's options dialog (-1) and configuration editor (-2) need a display: without one the
// program says so and fails, leaving the configuration as it was.
TEST_F(EndToEnd, TheEngineDialogsWithoutADisplaySaySoAndFail)
{
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : names)
        if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    for (const char* name : names)
        unsetenv(name);
    const std::string configuration = user.dir.file("engine/Default.qxecfg");
    std::filesystem::create_directories(user.dir.file("engine"));
    ::chmod(user.dir.file("engine").c_str(), 0700);
    std::ofstream(configuration) << "# Validator engine settings 1\nflag.1004=131072\n";
    const std::string before = readFile(configuration);
    // No display named, and a local X display that is not there (Qt would end the program).
    for (const char* display : {"", ":987"}) {
        if (*display) setenv("DISPLAY", display, 1);
        for (const char* command : {"-1", "-2"}) {
            SCOPED_TRACE(std::string(command) + " DISPLAY=" + display);
            const EndToEndOutcome o = qmvcmd({command});
            EXPECT_NE(o.status, 0);
            EXPECT_NE(o.err.find("the validator engine's dialog cannot be shown: no display is available ("),
                      std::string::npos)
                << o.err;
            EXPECT_EQ(readFile(configuration), before);
        }
    }
    unsetenv("DISPLAY");
    for (const auto& [name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);
}

// Started through a link in another folder (as an installed program is, from a folder on PATH),
// the program finds the engine beside its real file, not beside the link.
TEST_F(EndToEnd, AProgramStartedThroughALinkFindsTheEngineBesideItsFile)
{
    const std::string folder = user.dir.file("bin");
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(QMVCMD_PROGRAM, folder + "/qmvcmd");
    const EndToEndOutcome o = start(user.dir, folder + "/qmvcmd", {"-R2", "-E(stdout)", fixture("invalid.html")});
    EXPECT_EQ(o.status, InvalidErrors) << o.err;
    EXPECT_EQ(o.err, "");
}

TEST_F(EndToEnd, WithoutAModeTheExitStatusIsTheReturnCode)
{
    EXPECT_EQ(qmvcmd({fixture("invalid.html")}).status, 0);
    const EndToEndOutcome missing = qmvcmd({user.dir.file("missing.html")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Please make sure that the file exists."), std::string::npos) << missing.err;
    EXPECT_EQ(qmvcmd({"-R1", user.dir.file("missing.html")}).status, 255);
    EXPECT_EQ(qmvcmd({"-V"}).status, 3);
    EXPECT_EQ(qmvcmd({"/?"}).status, 0);
}

TEST_F(EndToEnd, ACommandFileSumsItsDocuments)
{
    const std::string file = user.dir.write("jobs.txt", "// two documents\n" + fixture("invalid.html") + "\n\"" +
                                                            fixture("valid.html") + "\"\n" + fixture("invalid.html") + "\n");
    const EndToEndOutcome o = qmvcmd({"-R1", "-F", file});
    EXPECT_EQ(o.status, 2 * InvalidErrors) << o.err;
}

// Several documents after the command, as a shell's wildcard gives them, are each validated: the
// exit status is their sum, and their messages on standard output are those of one run each,
// headed by the document's name. A command file of their lines says the same.
TEST_F(EndToEnd, SeveralDocumentsAreEachValidatedAndHeadedByTheirNames)
{
    const std::string one = user.dir.write("one.html", "<!DOCTYPE html>\n<html lang=en><head><title>t</title></head>"
                                                       "<body><img src=x></body></html>\n");
    const std::vector<std::string> pages{fixture("invalid.html"), fixture("valid.html"), one};
    std::string expected;
    int sum = 0;
    for (const std::string& page : pages) {
        const EndToEndOutcome alone = qmvcmd({"-R1", "-E(stdout)", page});
        ASSERT_GE(alone.status, 0) << alone.err;
        sum += alone.status;
        expected += (expected.empty() ? "==> " : "\n==> ") + page + " <==\n" + alone.out;
    }
    ASSERT_EQ(sum, InvalidErrors + 1) << "one.html's image lacks alt: one error, of the markup and of accessibility";

    std::vector<std::string> arguments{"-R1", "-E(stdout)"};
    arguments.insert(arguments.end(), pages.begin(), pages.end());
    const EndToEndOutcome together = qmvcmd(arguments);
    EXPECT_EQ(together.status, sum) << together.err;
    EXPECT_EQ(together.out, expected);
    EXPECT_EQ(together.err, "");

    std::string lines;
    for (const std::string& page : pages)
        lines += "-E(stdout) " + page + "\n";
    const EndToEndOutcome file = qmvcmd({"-R1", "-F", user.dir.write("jobs.txt", "// three pages\n" + lines)});
    EXPECT_EQ(file.status, sum) << file.err;
    EXPECT_EQ(file.out, expected);

    const EndToEndOutcome single = qmvcmd({"-R1", "-F", user.dir.write("one.txt", "-E(stdout) " + one + "\n")});
    EXPECT_EQ(single.out.rfind("==>", 0), std::string::npos) << "one document needs no heading";
}

// A fault that is a markup fault and an accessibility fault is one error: one and two images
// without alt exit 3, and each line names the criterion too.
TEST_F(EndToEnd, AFaultOfMarkupAndAccessibilityIsOneErrorInTheTotal)
{
    const std::string head = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><main>\n";
    const std::string a = user.dir.write("a.html", head + "<img src=\"x.png\">\n</main></body></html>\n");
    const std::string b =
        user.dir.write("b.html", head + "<img src=\"x.png\">\n<img src=\"y.png\">\n</main></body></html>\n");
    const EndToEndOutcome o = qmvcmd({"-R1", "-E(stdout)", a, b});
    EXPECT_EQ(o.status, 3) << o.out << o.err;
    const std::vector<std::string> lines = linesOf(o.out);
    EXPECT_EQ(countOf(lines, "Error"), 3u) << o.out;
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Error in line 4 at character 1: <img> lacks \"alt\" attribute. [WCAG 2.2 A, 1.1.1; F65]"),
              1)
        << o.out;
}

// A document that cannot be read is said on standard error, without the paragraph about the
// installation, and the others are still validated.
TEST_F(EndToEnd, AMissingDocumentAmongSeveralIsSaidOnce)
{
    const std::string missing = user.dir.file("missing.html");
    const EndToEndOutcome o = qmvcmd({"-E(stdout)", fixture("invalid.html"), missing, fixture("valid.html")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out.rfind("==> " + fixture("invalid.html") + " <==\n", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("\n==> " + fixture("valid.html") + " <==\n"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("Cannot open \"" + missing + "\". Please make sure that the file exists."), std::string::npos);
    EXPECT_EQ(o.err.find("set-up"), std::string::npos) << o.err;
}

TEST_F(EndToEnd, HelpPrintsTheUsageToStandardOutput)
{
    const EndToEndOutcome o = qmvcmd({"--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("The Quillmark Orvane 22.0300 Command Line Processor may be called in the following ways:", 0),
              0u)
        << o.out;
    // Every command and option the README shows in its examples.
    for (const char* line : {"\nqmvcmd -F <filename>\n", "\nqmvcmd \"-E(stdout)\" <document>\n", "\nqmvcmd -R1 <document>\n",
                             "\nqmvcmd -R2 \"-E(stdout)\" <document>\n", "\nqmvcmd -W <URL>\n", "\nqmvcmd -Q\n",
                             "\nqmvcmd -O <filename>\n"})
        EXPECT_NE(o.out.find(line), std::string::npos) << line;
    EXPECT_EQ(o.err, "");
}

// A command file's line is read as the command line is: its quotes group and go, and its bytes
// name files as the shell's arguments do, UTF-8 or not.
TEST_F(EndToEnd, CommandFileLinesAreReadAsTheCommandLine)
{
    const std::string latin1 = user.dir.file("caf\xE9.html");   // not UTF-8
    std::filesystem::copy_file(fixture("invalid.html"), latin1);
    const EndToEndOutcome direct = qmvcmd({"-R2", "-E(stdout)", latin1});
    ASSERT_EQ(direct.status, InvalidErrors) << direct.err;
    for (const std::string& line : {"-R2 \"-E(stdout)\" " + latin1, "-R2 '-E(stdout)' \"" + latin1 + "\"",
                                    "  -R2\t-E(stdout)   " + latin1 + "  "}) {
        const std::string file = user.dir.write("jobs.txt", "// the same run as the command line\r\n" + line + "\r\n");
        const EndToEndOutcome o = qmvcmd({"-R2", "-F", file});
        EXPECT_EQ(o.status, InvalidErrors) << line << ": " << o.err;
        EXPECT_EQ(o.out, direct.out) << line;
        EXPECT_EQ(o.err, "") << line;
    }
}

TEST_F(EndToEnd, ThreeHundredErrorsExit250)
{
    std::string html = "<!DOCTYPE html>\n<html><head><title>x</title></head><body>\n";
    for (int i = 0; i < 300; ++i)
        html += "<foo>x</foo>\n";
    html += "</body></html>\n";
    const EndToEndOutcome o = qmvcmd({"-R1", user.dir.write("many.html", html)});
    EXPECT_EQ(o.status, 250);
}

TEST_F(EndToEnd, APortableCopyTakesItsSettingsFromItsOptionsFile)
{
    // A copy of the program and the engine in a folder of its own, with options files beside it.
    const std::string folder = user.dir.file("portable");
    const std::string program = portableCopy(folder);
    user.dir.write("portable/qmvoptions.ini", "[HCU_Software\\Brightfold\\Quillmark v4]\nValidatorEngineDLLV220-x64=other.so\n");
    user.dir.write("portable/team.ini", "[HCU_Software\\Brightfold\\Quillmark v4]\n");

    const EndToEndOutcome named = start(user.dir, program, {fixture("valid.html")});
    EXPECT_EQ(named.status, 2);
    EXPECT_NE(named.err.find("Cannot load validator DLL \"" + folder + "/other.so\""), std::string::npos) << named.err;

    const EndToEndOutcome team = start(user.dir, program, {"-R2", "-inifile", "team.ini", fixture("invalid.html")});
    EXPECT_EQ(team.status, InvalidErrors) << team.err;
}

TEST_F(EndToEnd, AReadOnlyOptionsFileStillGivesItsSettings)
{
    // The settings store would hand plain documents to the editor; the options file says to
    // validate them, and its owner marked it read-only.
    IsolatedUser::setIntegerSetting(u"Software\\Brightfold\\Quillmark v4\\Validator DLL\\Validator", u"OutputFlags40",
                                    0x3DE0076B);
    const std::string folder = user.dir.file("portable");
    const std::string program = portableCopy(folder);
    const std::string options = folder + "/qmvoptions.ini";
    std::filesystem::copy_file(fixture("portable/validates-plain-documents.ini"), options);
    std::filesystem::permissions(options, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);

    const EndToEndOutcome o = start(user.dir, program, {"-R2", fixture("invalid.html")});
    EXPECT_EQ(o.status, InvalidErrors) << o.err;
    EXPECT_EQ(o.err.find("Turning portable mode off"), std::string::npos) << o.err;
    EXPECT_EQ(readFile(options), readFile(fixture("portable/validates-plain-documents.ini")));
}

// ---- files the user names: the results file and a tool's output ----

class NamedFiles : public EndToEnd {
protected:
    // The results of invalid.html as they go to a plain file.
    std::string report()
    {
        const std::string plain = user.dir.file("plain.txt");
        EXPECT_EQ(qmvcmd({"-R2", "-outputfile", plain, fixture("invalid.html")}).status, InvalidErrors);
        return readFile(plain);
    }
};

TEST_F(NamedFiles, AResultsFileNamedThroughALinkKeepsTheLink)
{
    const std::string expected = report();
    ASSERT_FALSE(expected.empty());
    const std::string target = user.dir.write("kept/target.txt", "old results\n");
    const std::string link = user.dir.file("link.txt");
    std::filesystem::create_symlink("kept/target.txt", link);
    const EndToEndOutcome o = qmvcmd({"-R2", "-outputfile", link, fixture("invalid.html")});
    EXPECT_EQ(o.status, InvalidErrors) << o.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(target), expected);
}

TEST_F(NamedFiles, AToolWritesThroughALinkToTheDocument)
{
    const std::string document = user.dir.write("site/page.html", "<p>Text</p>\n");
    const std::string link = user.dir.file("page-link.html");
    std::filesystem::create_symlink(document, link);
    const EndToEndOutcome o = qmvcmd({"-U", link});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(document), "<P>Text</P>\n");
}

TEST_F(NamedFiles, AToolRefusesADocumentItsModeProtectsAndNamesIt)
{
    // Only the folder's permission is needed for a rename: the mode bits decide, for root as well.
    const std::string document = user.dir.write("site/page.html", "<P>Text</P>\n");
    ASSERT_EQ(chmod(document.c_str(), 0444), 0);
    const EndToEndOutcome o = qmvcmd({"-L", document});
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(readFile(document), "<P>Text</P>\n");
    EXPECT_NE(o.err.find("Cannot write \"" + document + "\": the file is read-only."), std::string::npos) << o.err;
    struct stat st {};
    ASSERT_EQ(stat(document.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(NamedFiles, AToolKeepsTheHardLinksOfTheDocumentOneContent)
{
    const std::string document = user.dir.write("site/page.html", "<P>Text</P>\n");
    const std::string other = user.dir.file("site/same-page.html");
    ASSERT_EQ(link(document.c_str(), other.c_str()), 0);
    const EndToEndOutcome o = qmvcmd({"-L", document});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(readFile(document), "<p>Text</p>\n");
    EXPECT_EQ(readFile(other), "<p>Text</p>\n");
    EXPECT_EQ(std::filesystem::hard_link_count(document), 2u);
}

// A full disk: a small tmpfs in a mount namespace of the run's own, where the system allows one.
TEST_F(NamedFiles, AToolOnAFullDiskSaysNoSpaceAndNamesTheFile)
{
    const std::string mounted = user.dir.file("small");
    std::filesystem::create_directories(mounted);
    const std::string document = mounted + "/page.html";
    const std::string original = "<P>" + std::string(20000, 'X') + "</P>\n";
    const std::string errFile = user.dir.file("full-stderr.txt");
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(100);
        {
            std::ofstream(document, std::ios::binary) << original;
            // Whatever room is left goes to a filler file.
            std::ofstream filler(mounted + "/filler", std::ios::binary);
            const std::string block(1024, 'f');
            for (int i = 0; i < 128 && filler.write(block.data(), 1024); ++i) {
            }
        }
        const int in = open("/dev/null", O_RDONLY), err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(err, 1);
        dup2(err, 2);
        execl(QMVCMD_PROGRAM, QMVCMD_PROGRAM, "-L", document.c_str(), static_cast<char*>(nullptr));
        _exit(101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no mount namespace with a tmpfs can be made here (not root)";
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string said = readFile(errFile);
    EXPECT_NE(said.find("Cannot write \"" + document + "\": No space left on device."), std::string::npos) << said;
}

TEST_F(NamedFiles, PipesNamedAsResultsFileAreWrittenInPlace)
{
    const std::string expected = report();
    // A named pipe with its reader waiting, and a pipe the processor inherits as descriptor N.
    const std::string fifo = user.dir.file("results.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int fifoReader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifoReader, 0);
    int inherited[2];
    ASSERT_EQ(pipe(inherited), 0);
    ASSERT_EQ(fcntl(inherited[0], F_SETFL, O_NONBLOCK), 0);
    fcntl(inherited[0], F_SETFD, FD_CLOEXEC);

    const std::string byDescriptor = "/dev/fd/" + std::to_string(inherited[1]);
    const EndToEndOutcome named = qmvcmd({"-R2", "-outputfile", fifo, fixture("invalid.html")});
    const EndToEndOutcome descriptor = qmvcmd({"-R2", "-outputfile", byDescriptor, fixture("invalid.html")});
    close(inherited[1]);
    auto drain = [](int fd) {
        std::string bytes;
        char piece[4096];
        for (ssize_t n; (n = read(fd, piece, sizeof piece)) > 0;)
            bytes.append(piece, static_cast<size_t>(n));
        close(fd);
        return bytes;
    };
    EXPECT_EQ(named.status, InvalidErrors) << named.err;
    EXPECT_EQ(descriptor.status, InvalidErrors) << descriptor.err;
    EXPECT_EQ(drain(fifoReader), expected);
    EXPECT_EQ(drain(inherited[0]), expected);
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo) << "not replaced";
}

TEST_F(NamedFiles, ResultsFilesWithNamesAndPathsAsLongAsTheSystemTakesAreWritten)
{
    const std::string expected = report();
    // The longest name a folder takes, and the longest path (folders of 200 characters, then a name).
    std::string deep = user.dir.path();
    while (PATH_MAX - 1 - deep.size() - 1 > NAME_MAX)
        deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    const std::string table[] = {user.dir.file(std::string(NAME_MAX, 'r')),
                                 deep + "/" + std::string(PATH_MAX - 1 - deep.size() - 1, 'r')};
    for (const std::string& results : table) {
        const EndToEndOutcome o = qmvcmd({"-R2", "-outputfile", results, fixture("invalid.html")});
        EXPECT_EQ(o.status, InvalidErrors) << results.size() << ": " << o.err;
        EXPECT_EQ(readFile(results), expected) << results.size();
    }
}

// Standard output whose reader went away (a pipe closed early, SIGPIPE ignored by the caller).
TEST_F(NamedFiles, LostStandardOutputIsAFailureWithAMessage)
{
    const std::string commands = user.dir.write("commands.txt", "-E(stdout) " + fixture("invalid.html") + "\n");
    const std::string lost = "Cannot write the results to standard output: Broken pipe.";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } table[] = {
        {{"-R2", "-E(stdout)", fixture("invalid.html")}, 254, lost},
        {{"-E(stdout)", fixture("invalid.html")}, 2, lost},
        {{"-R2", "-outputfile", "/proc/self/fd/1", fixture("invalid.html")}, 254,
         "Cannot write the results file \"/proc/self/fd/1\"."},
        // The command file goes on after the failing line and succeeds; the run does not.
        {{"-F", commands}, 2, lost},
    };
    for (const auto& row : table) {
        const programtest::Outcome o = programtest::runWithOutputLost(QMVCMD_PROGRAM, row.arguments);
        EXPECT_EQ(o.status, row.status) << row.arguments.at(1) << ": " << o.err;
        EXPECT_NE(o.err.find(row.message), std::string::npos) << row.arguments.at(1) << ": " << o.err;
    }
}

TEST_F(NamedFiles, StandardOutputNamedAsResultsFileIsWrittenWhereItGoes)
{
    const std::string expected = report();
    // Standard output is a private regular file here: the results go into it through the
    // descriptor. The name is the process's own one of its descriptor, never the machine's
    // /dev/stdout: a save that replaced the name instead would fail here, and harm nothing.
    const EndToEndOutcome o = qmvcmd({"-R2", "-outputfile", "/proc/self/fd/1", fixture("invalid.html")});
    EXPECT_EQ(o.status, InvalidErrors) << o.err;
    EXPECT_EQ(o.out, expected);
}

TEST_F(EndToEnd, ADeeplyNestedDocumentExitsWithItsOneError)
{
    // libtidy recurses once per level: without the engine's guard 100,000 levels of these
    // overflow the stack and the process dies of SIGSEGV.
    const char* const units[] = {"<ul><li>", "<div>", "<table><tr><td>", "<b>", "<i>\n", "<b><i>x</b>"};
    static const std::regex error(
        R"(^Error in line \d+ at character \d+: The document is nested more than 10000 elements deep and was not checked\.$)");
    for (const char* unit : units) {
        for (size_t levels : {size_t(100000), size_t(1000000)}) {
            SCOPED_TRACE(std::string(unit) + " x " + std::to_string(levels));
            std::string html = "<!DOCTYPE html>\n<html><head><title>x</title></head><body>\n";
            html.reserve(html.size() + levels * std::strlen(unit) + 20);
            for (size_t i = 0; i < levels; ++i)
                html += unit;
            html += "\n</body></html>\n";
            const EndToEndOutcome o = qmvcmd({"-R1", "-E(stdout)", user.dir.write("deep.html", html)});
            EXPECT_EQ(o.status, 1) << "the count of one error, no signal";
            const std::vector<std::string> lines = linesOf(o.out);
            ASSERT_EQ(lines.size(), 1u) << o.out;
            EXPECT_TRUE(std::regex_match(lines[0], error)) << lines[0];
            EXPECT_EQ(o.err, "");
        }
    }
}

namespace {

std::string utf16leBytes(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

}  // namespace

// The tools read a file in the code page the editor opens it in (mark, declaration, UTF-16 without
// a mark, UTF-8, else Windows-1252) and write it back in that code page, or, converting, in UTF-8
// with a declaration that says so; bytes that the code page does not read are refused.
TEST_F(EndToEnd, ToolsReadAFileInTheEncodingItDeclares)
{
    struct Case {
        const char* what;
        const char* option;
        std::string before, after;
        int status;
        std::string said;  // part of standard error
    };
    const std::vector<Case> cases = {
        {"ISO-8859-2 converted", "-C",
         "<meta charset=\"iso-8859-2\"><p>\xa3\xf3"
         "d\xbc</p>\n",
         "<meta charset=\"utf-8\"><p>\xc5\x81\xc3\xb3"
         "d\xc5\xba</p>\n",
         0, ""},
        {"Shift_JIS converted", "-C", "<meta charset=\"shift_jis\">\r\n<p>\x93\xfa\x96{</p>\r\n",
         "<meta charset=\"utf-8\">\n<p>\xe6\x97\xa5\xe6\x9c\xac</p>\n", 0, ""},
        {"Windows-1252 converted", "-C", "<meta charset=\"windows-1252\"><p>caf\xe9</p>\n",
         "<meta charset=\"utf-8\"><p>caf\xc3\xa9</p>\n", 0, ""},
        {"undeclared Windows-1252 converted, and said", "-C", "<p>caf\xe9</p>\n", "<p>caf\xc3\xa9</p>\n", 0,
         "declares no encoding and its bytes are not UTF-8: it was read as windows-1252."},
        {"UTF-16 without a mark converted", "-C", utf16leBytes(u"<p>\u0141\u00f3d\u017a</p>\r\n"),
         "<p>\xc5\x81\xc3\xb3"
         "d\xc5\xba</p>\n",
         0, ""},
        {"UTF-16 without a mark lowercased", "-L", utf16leBytes(u"<P>\u0141</P>\n"), utf16leBytes(u"<p>\u0141</p>\n"), 0, ""},
        {"Shift_JIS uppercased", "-U", "<meta charset=\"shift_jis\"><p>\x93\xfa\x96{</p>\n",
         "<META CHARSET=\"shift_jis\"><P>\x93\xfa\x96{</P>\n", 0, ""},
        {"mixed line ends kept", "-S", "<p>a</p>\r\n<p>b</p>\n<p>c</p>", "a\r\nb\nc", 0, ""},
        {"Template keeps every byte", "-T", "<P>a</P>\r\n<P>b</P>\n", "<P>a</P>\r\n<P>b</P>\n", 0, ""},
        // A template's own names and code, and svg's attributes, stay as written.
        {"an Angular template lowercased", "-L",
         "<DIV [ngClass]=\"c\" *ngIf=\"x\" (itemSelected)=\"f()\" #myRef>{{ \"<B>\" }}<SVG viewBox=\"0 0 1 1\"/></DIV>\n",
         "<div [ngClass]=\"c\" *ngIf=\"x\" (itemSelected)=\"f()\" #myRef>{{ \"<B>\" }}<svg viewBox=\"0 0 1 1\"/></div>\n", 0, ""},
        {"a Vue template uppercased refused", "-U", "<template><MyComponent v-if=\"ok\"/><p>x</p></template>\n",
         "<template><MyComponent v-if=\"ok\"/><p>x</p></template>\n", 2, "compiler reads names as written"},
        {"invalid UTF-8 refused", "-U", "\xEF\xBB\xBF<p>caf\xe9</p>\n", "\xEF\xBB\xBF<p>caf\xe9</p>\n", 2,
         "holds bytes that are not UTF-8 at byte 9 (0xE9)"},
        {"declared UTF-8 refused", "-L", "<meta charset=\"utf-8\"><P>caf\xe9</P>\n",
         "<meta charset=\"utf-8\"><P>caf\xe9</P>\n", 2, "holds bytes that are not UTF-8 at byte 28 (0xE9)"},
        // The code page the editor's charset names give is the one the engine reads.
        {"EUC-JP converted", "-C",
         "<meta charset=\"EUC-JP\"><p>\xc6\xfc\xcb\xdc\xb8\xec\xa5\xc6\xa5\xad\xa5\xb9\xa5\xc8</p>\n",
         "<meta "
         "charset=\"utf-8\"><p>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88</"
         "p>\n",
         0, ""},
        {"ISO-8859-9 converted", "-C", "<meta charset=\"ISO-8859-9\"><p>\xd0 \xdd \xde</p>\n",
         "<meta charset=\"utf-8\"><p>\xc4\x9e \xc4\xb0 \xc5\x9e</p>\n", 0, ""},
        {"csiso2022jp converted", "-C", "<meta charset=\"csiso2022jp\"><p>\x1b$BF|K\\\x1b(B</p>\n",
         "<meta charset=\"utf-8\"><p>\xe6\x97\xa5\xe6\x9c\xac</p>\n", 0, ""},
        {"us-ascii with a byte beyond ASCII refused", "-C", "<meta charset=\"us-ascii\"><p>caf\xe9</p>\n",
         "<meta charset=\"us-ascii\"><p>caf\xe9</p>\n", 2, "holds bytes that are not US-ASCII at byte 31 (0xE9)"},
        {"an encoding no converter reads refused", "-C", "<meta charset=\"x-klingon\"><p>\xe0</p>\n",
         "<meta charset=\"x-klingon\"><p>\xe0</p>\n", 2,
         "declares the encoding \"x-klingon\", which the validator engine cannot read. Nothing was changed."},
        {"a name no browser knows before one it knows", "-C",
         "<meta charset=\"x-klingon\"><meta charset=\"windows-1251\"><p>\xe0</p>\n",
         "<meta charset=\"x-klingon\"><meta charset=\"utf-8\"><p>\xd0\xb0</p>\n", 0, ""},
        {"UTF-32 declared over bytes that are not refused", "-C",
         "<?xml version=\"1.0\" encoding=\"utf-32\"?>\n<p>x</p>\n",
         "<?xml version=\"1.0\" encoding=\"utf-32\"?>\n<p>x</p>\n", 2, "that are not UTF-32BE"},
        // Only the declaration a browser's prescan takes is rewritten: not a commented one, not
        // one in a script's string.
        {"a declaration in a comment or a script kept", "-C",
         "<!-- old: <meta charset=\"iso-8859-1\"> -->\n<meta charset=\"windows-1251\">\n"
         "<script>var tpl = \"<meta charset=\\\"windows-1251\\\">\";</script>\n<p>\xe0</p>\n",
         "<!-- old: <meta charset=\"iso-8859-1\"> -->\n<meta charset=\"utf-8\">\n"
         "<script>var tpl = \"<meta charset=\\\"windows-1251\\\">\";</script>\n<p>\xd0\xb0</p>\n",
         0, ""},
        {"the content of an http-equiv declaration", "-C",
         "<!-- <meta charset=koi8-r> -->\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\n<p>\xe0</p>\n",
         "<!-- <meta charset=koi8-r> -->\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<p>\xd0\xb0</p>\n",
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string document = user.dir.write("page.html", c.before);
        const EndToEndOutcome o = qmvcmd({c.option, document});
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(readFile(document), c.after);
        if (!c.said.empty()) {
            EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
        }
    }
}

// The case tools change the names of HTML's tags and nothing else: prefixed names of tag libraries
// (case-sensitive), template syntax inside a tag, and server code, whose strings are read as its
// language reads them (a "?>" inside a PHP string ends nothing).
TEST_F(EndToEnd, CaseToolsLeaveCodeAndPrefixedNamesAsWritten)
{
    struct Case {
        const char* what;
        const char* option;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"tag libraries", "-L",
         "<jsp:useBean id=\"Bean\" class=\"x.Y\"/><c:forEach VAR=\"i\" items=\"${List}\"><DIV>x</DIV></c:forEach>\n",
         "<jsp:useBean id=\"Bean\" class=\"x.Y\"/><c:forEach VAR=\"i\" items=\"${List}\"><div>x</div></c:forEach>\n"},
        {"a prefixed attribute", "-L", "<P XML:LANG=\"en\" CLASS=a>x</P>\n", "<p XML:LANG=\"en\" class=a>x</p>\n"},
        {"template syntax in a tag", "-U", "<div {{ Attrs }} class=\"a\" {% if X %}hidden{% endif %} {# Note #}>\n",
         "<DIV {{ Attrs }} CLASS=\"a\" {% if X %}HIDDEN{% endif %} {# Note #}>\n"},
        {"a ?> inside a PHP string", "-L", "<?php $s = \"<B>?>\"; echo \"<DIV>\"; ?><P>x</P>\n",
         "<?php $s = \"<B>?>\"; echo \"<DIV>\"; ?><p>x</p>\n"},
        {"PHP in an unquoted attribute", "-U", "<a href=<?php echo $u ?>>x</a>\n", "<A HREF=<?php echo $u ?>>x</A>\n"},
        {"PHP with quotes in a quoted attribute", "-U", "<a href=\"<?php echo \"x\"; ?>\" title=t>x</a>\n",
         "<A HREF=\"<?php echo \"x\"; ?>\" TITLE=t>x</A>\n"},
        {"a PHP line comment ends at ?>", "-L", "<?php // <B> ?><P>x</P>\n", "<?php // <B> ?><p>x</p>\n"},
        {"a PHP heredoc", "-L", "<?php echo <<<EOT\n<DIV>?></DIV>\nEOT;\n?><P>x</P>\n",
         "<?php echo <<<EOT\n<DIV>?></DIV>\nEOT;\n?><p>x</p>\n"},
        {"ASP code", "-L", "<% Response.Write(\"<B>\") %><B>x</B>\n", "<% Response.Write(\"<B>\") %><b>x</b>\n"},
        // A block that does not end inside a tag is no block: the rest of the page is still read.
        {"an unended block in a tag", "-L", "<P STYLE=\"a{%\" TITLE=<?x>x</P>\n<B>y</B>\n",
         "<p style=\"a{%\" title=<?x>x</p>\n<b>y</b>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string document = user.dir.write("page.php", c.before);
        const EndToEndOutcome o = qmvcmd({c.option, document});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(readFile(document), c.after);
    }
}

// Every charset name and label the editor opens a page by: converting the page gives the text the
// editor reads, and that text written again in the page's code page gives the page's bytes back,
// byte for byte; a page the editor's code page would not give back the same is refused whole.
TEST_F(EndToEnd, EveryLabelTheEditorOpensConvertsBackByteForByte)
{
    std::vector<std::string> labels;
#define X(label, codePage) labels.push_back(label);
    QXE_CHARSET_NAMES(X)
    QXE_ENCODING_LABELS(X)
#undef X
        // Numbered names of code pages without a row of their own.
        for (const char* numbered : {"cp437", "ibm850", "windows-1361"}) labels.push_back(numbered);
    const std::u16string candidates = u"Aa\u00e9\u00fc\u20ac\u011e\u0130\u015f\u0141\u017e\u0416\u0436\u03a9\u03b1"
                                      u"\u65e5\u672c\u8a9e\u30c6\u30ad\u4e2d\u6587\ud55c\uad6d\u0e44\u05e2\u0639";
    struct Page {
        std::string label, file, original, converted;
        codepage_t codePage;
        bool givesBack;
    };
    std::vector<Page> pages;
    std::string commands;
    for (const std::string& label : labels) {
        const std::u16string wide = KyWide::fromUtf8(label);
        if (KyCharset::getCodePageFromLabel(wide.c_str(), wide.size()) < 0) continue;
        Page page{label, user.dir.file("page" + std::to_string(pages.size()) + ".html"), {}, {}, -1, false};
        const std::string head = "<!DOCTYPE html>\n<html><head><meta charset=\"",
                          tail = "\"><title>t</title></head><body><p>";
        page.codePage = FileStore::documentCodePage((head + label + tail).data(),
                                                    head.size() + label.size() + tail.size(), nullptr);
        ASSERT_GE(page.codePage, 0) << label;
        // The characters of the sample that the code page holds.
        std::u16string sample;
        for (char16_t c : candidates) {
            std::string bytes;
            std::u16string back;
            if (KyCodePage::encode(page.codePage, 0, &c, 1, bytes)
                && KyCodePage::decode(page.codePage, 0, bytes.data(), bytes.size(), back)
                && back == std::u16string(1, c))
                sample.push_back(c);
        }
        std::string body;
        ASSERT_TRUE(KyCodePage::encode(page.codePage, 0, sample.data(), sample.size(), body)) << label;
        page.original = head + label + tail + body + "</p></body></html>\n";
        std::u16string read;
        std::string again;
        ASSERT_TRUE(KyCodePage::decode(page.codePage, 0, page.original.data(), page.original.size(), read)) << label;
        page.givesBack =
            KyCodePage::encode(page.codePage, 0, read.data(), read.size(), again) && again == page.original;
        page.converted = head + "utf-8" + tail + KyWide::toUtf8(sample) + "</p></body></html>\n";
        std::ofstream(page.file, std::ios::binary) << page.original;
        commands += "-C " + page.file + "\n";
        pages.push_back(page);
    }
    ASSERT_GT(pages.size(), 200u);
    const EndToEndOutcome o = qmvcmd({"-F", user.dir.write("convert.txt", commands)});
    size_t converted = 0;
    for (const Page& page : pages) {
        SCOPED_TRACE(page.label + " (code page " + std::to_string(page.codePage) + ")");
        const std::string now = readFile(page.file);
        if (!page.givesBack) {
            EXPECT_EQ(now, page.original);
            EXPECT_NE(o.err.find("\"" + page.file + "\""), std::string::npos) << "the refusal names the file";
            continue;
        }
        ++converted;
        EXPECT_EQ(now, page.converted);
        // Declared again as it was and written in its code page: the page's own bytes.
        std::string text = now;
        const size_t declared = text.find("utf-8");
        if (declared == std::string::npos) continue;
        text.replace(declared, 5, page.label);
        const std::u16string wide = KyWide::fromUtf8(text);
        std::string bytes;
        EXPECT_TRUE(KyCodePage::encode(page.codePage, 0, wide.data(), wide.size(), bytes));
        EXPECT_EQ(bytes, page.original);
    }
    EXPECT_GT(converted, 200u);
}

#if defined(__x86_64__)
// Runs qmvcmd as start() does, while the other program changes or deletes the document just
// before qmvcmd would put its output in the document's place.
EndToEndOutcome startChangingTheDocument(const TempDir& dir, const std::vector<std::string>& arguments,
                                 const std::string& document, const std::string& changedTo)
{
    const std::string outFile = dir.file("stdout.txt"), errFile = dir.file("stderr.txt");
    std::vector<std::string> words{QMVCMD_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    EndToEndOutcome outcome;
    outcome.status = changedunder::runChangingTheDocument(
        [&] {
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            execv(QMVCMD_PROGRAM, argv.data());
            _exit(127);
        },
        document, changedTo);
    outcome.out = readFile(outFile);
    outcome.err = readFile(errFile);
    return outcome;
}

// A file changed by another program while a tool ran keeps that change: the tool's output, made
// from what it read, is not written over it, and a file deleted meanwhile is not made again.
TEST_F(NamedFiles, AToolRefusesToReplaceAFileChangedOrDeletedWhileItRan)
{
    struct Case {
        const char* what;
        const char* option;
        std::string changedTo;  // "(deleted)", or the other program's text
        std::string said;
    };
    const std::string changed = "was changed by another program while the tool ran: the tool's output, made from the "
                                "text read before, was not written, and the file keeps that change.";
    const std::string deleted = "was deleted while the tool ran: the tool's output was not written, and the file "
                                "was not made again.";
    const Case cases[] = {
        {"changed, lowercasing", "-L", "<P>Theirs</P>\n", changed},
        {"changed to the same size, uppercasing", "-U", "<b>Them\xe9</b>\n", changed},
        {"changed, converting", "-C", "<P>Theirs</P>\n", changed},
        {"deleted, lowercasing", "-L", changedunder::Deleted, deleted},
        {"deleted, converting", "-C", changedunder::Deleted, deleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string document = user.dir.write("site/page.html", "<P>Ours\xe9</p>\n");
        // Written long ago: a change of the same size is told by its time, however coarse the clock.
        std::filesystem::last_write_time(document, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
        const EndToEndOutcome o = startChangingTheDocument(user.dir, {c.option, document}, document, c.changedTo);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find("\"" + document + "\" " + c.said), std::string::npos) << o.err;
        if (c.changedTo == changedunder::Deleted)
            EXPECT_FALSE(std::filesystem::exists(document));
        else
            EXPECT_EQ(readFile(document), c.changedTo);
        // Nothing is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user.dir.file("site")), {}),
                  c.changedTo == changedunder::Deleted ? 0 : 1);
    }
    // Unchanged, the same run writes the tool's output.
    const std::string document = user.dir.write("site/page.html", "<P>Ours</P>\n");
    const EndToEndOutcome o = qmvcmd({"-L", document});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(readFile(document), "<p>Ours</p>\n");
}
#endif

// A command file whose tool cannot write its document: the run without a terminal says which
// answer it takes to the question nobody can answer, goes on, and exits with the write failure's 2.
TEST_F(NamedFiles, ACommandFileWithAFailedToolSaysItGoesOnAndExitsWith2)
{
    const std::string document = user.dir.write("site/page.html", "<P>Text</P>\n");
    const std::string other = user.dir.write("site/other.html", "<P>More</P>\n");
    ASSERT_EQ(chmod(document.c_str(), 0444), 0);
    const std::string commands = user.dir.write("jobs.txt", "-L " + document + "\n-L " + other + "\n" +
                                                               user.dir.file("missing.html") + "\n");
    const EndToEndOutcome o = qmvcmd({"-F", commands});
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find("Select 'No' to abort.\nNobody can answer here: the answer is \"Yes\"."), std::string::npos)
        << o.err;
    EXPECT_EQ(readFile(other), "<p>More</p>\n") << "the next line ran";
}

// The message groups switched on in the stored settings give their messages in a run; before,
// the same page gives none of them.
TEST_F(EndToEnd, GroupsSwitchedOnInTheStoredSettingsGiveTheirMessages)
{
    const std::string page = user.dir.write(
        "groups.html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width\">\n<title>Garden report</title>\n"
                       "<meta name=\"description\" content=\"What the garden club grew.\">\n"
                       "<meta name=\"robots\" content=\"noindex\">\n</head>\n<body>\n"
                       "<p style=\"font-size: 8px\">Small print</p>\n"
                       "<script src=\"/js/jquery-1.12.4.min.js\"></script>\n</body>\n</html>\n");
    const EndToEndOutcome before = qmvcmd({"-R2", "-E(stdout)", page});
    EXPECT_EQ(before.status, 0) << before.out << before.err;
    std::string stored;
    for (const auto& entry : std::filesystem::directory_iterator(user.dir.file("engine")))
        if (entry.path().extension() == ".qxecfg")
            stored = entry.path().string();
    ASSERT_FALSE(stored.empty()) << "the first run stores the settings";
    std::string settings = readFile(stored);
    for (const auto& [word, bit] : {std::pair{QXEConfigWordSEO, QXEConfigSEOOn}, {QXEConfigWordMobile, QXEConfigMobileOn},
                                    {QXEConfigWordSecurity, QXEConfigSecurityOn}}) {
        const std::string key = "flag." + std::to_string(word) + "=";
        const size_t at = settings.find("\n" + key);
        if (at != std::string::npos)
            settings.erase(at + 1, settings.find('\n', at + 1) - at);
        settings += key + std::to_string(bit) + "\n";
    }
    std::ofstream(stored, std::ios::trunc) << settings;
    const EndToEndOutcome after = qmvcmd({"-R2", "-E(stdout)", page});
    const std::vector<std::string> lines = linesOf(after.out);
    const struct {
        const char* start;
        const char* says;
    } expected[] = {
        {"Warning in line 8", "keeps this page out of search results"},
        {"Warning in line 11", "too small to read on a phone"},
        {"Error in line 12", "jquery 1.12.4 has published vulnerabilities"},
    };
    for (const auto& e : expected)
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind(e.start, 0) == 0 && l.find(e.says) != std::string::npos;
        })) << e.start << "\n" << after.out << after.err;
    EXPECT_EQ(after.status, 3) << after.out;
}
