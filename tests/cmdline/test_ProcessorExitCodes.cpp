// Exit codes: the processor's return value by mode, the 8-bit status of the process, and whole
// runs with the spy engine's counts and with results lost on the way to standard output.
#include <climits>
#include <iostream>
#include <vector>

#include <sys/stat.h>

#include "../platform/PrivateDevice.h"
#include "KyErrorNumbers.h"
#include "ProcessorTestSupport.h"
#include "cmdvolatileclass.h"

using namespace qmvtest;

// Totals from 0 to 250 pass through unchanged and larger ones stop at 250, so 256 can't wrap to 0
// and look like success. Negative codes count down from the top, -1 as 255 and -4 as 252, with
// INT_MIN held at 251. The two ranges therefore never share a status.
TEST(ProcessorExitStatus, EightBitsWithNegativeCodesAtTheTopAndTotalsSaturated)
{
    const std::pair<int, int> table[] = {{0, 0},     {1, 1},     {2, 2},     {3, 3},     {4, 4},       {-1, 255},
                                         {-2, 254},  {-3, 253},  {-4, 252},  {249, 249}, {250, 250},   {251, 250},
                                         {258, 250}, {300, 250}, {256, 250}, {INT_MAX, 250}, {INT_MIN, 251}};
    for (const auto& [value, status] : table)
        EXPECT_EQ(qmvcmdExitStatus(value), status) << value;
}

TEST(ProcessorReturnValue, ModesCombineTheReturnCodeAndTheTotals)
{
    struct Case {
        int mode, code, errors, warnings, expected;
    };
    // Mode 0 and an unlisted mode such as 7 give the plain return code. Modes 1 and 2 give a
    // non-zero code negated, so 4 becomes -4, and otherwise the errors or the errors plus
    // warnings. A total of exactly 259 comes back as 258, whether it is 200 + 59 or errors alone,
    // and two INT_MAX totals stay at INT_MAX instead of overflowing.
    const Case table[] = {
        {0, 0, 3, 2, 0},   {0, 2, 3, 2, 2},    {1, 0, 3, 2, 3},          {1, 1, 3, 2, -1},
        {2, 0, 3, 2, 5},   {2, 4, 3, 2, -4},   {2, 0, 200, 59, 258},     {1, 0, 259, 0, 258},
        {7, 3, 9, 9, 3},   {2, 0, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const Case& c : table) {
        cmdvolatileclass state;
        state.exitCodeMode = c.mode;
        state.returnCode = c.code;
        state.errorsTotal = c.errors;
        state.warningsTotal = c.warnings;
        EXPECT_EQ(state.getReturnValue(), c.expected) << c.mode << " " << c.code << " " << c.errors << " " << c.warnings;
    }
}

TEST(ProcessorReturnValue, TotalsStopAtTheLargestNumber)
{
    cmdvolatileclass state;
    state.addToTotals(INT_MAX, 5);
    // The errors are already full, so 10 more change nothing, and the negative warning count
    // leaves the 5 as it is. A sum that wrapped below zero would read as a negated return code.
    state.addToTotals(10, -1);
    EXPECT_EQ(state.errorsTotal, INT_MAX);
    EXPECT_EQ(state.warningsTotal, 5);
}

namespace {

class ExitCodes : public ProcessorTest {
protected:
    // Sets the counts the engine reports for each job. One call serves several runs in a test, and
    // every document of a command file reports the same numbers again.
    void scriptCounts(int errors, int warnings)
    {
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntErrors, errors, -1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntWarnings, warnings, -1);
    }
};

}  // namespace

TEST_F(ExitCodes, MissingDocument)
{
    const std::string missing = user.dir.file("missing.html");
    EXPECT_EQ(run(missing), 1);
    EXPECT_EQ(run("-R1 " + missing), -1);
    EXPECT_EQ(qmvcmdExitStatus(run("-R1 " + missing)), 255);
    EXPECT_EQ(run("-R2 " + missing), -1);
    ASSERT_FALSE(boxes.boxes.empty());
    // Four runs have each had the chance to add a box. The front one belongs to the first run,
    // without -R.
    const auto& box = boxes.boxes.front();
    EXPECT_EQ(u8(box.caption), "Quillmark: Cannot Open File");
    EXPECT_EQ(u8(box.mainInstruction), "Can't open file.");
    EXPECT_EQ(u8(box.text), "Cannot open \"" + missing + "\". Please make sure that the file exists.");
}

TEST_F(ExitCodes, ADocumentThatIsNoRegularFileSaysWhatItIs)
{
    // Each is refused before it is opened: a pipe without a writer would block the open.
    const std::string fifo = user.dir.file("document.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = user.dir.file("folder.html");
    std::filesystem::create_directories(folder);
    std::vector<std::pair<std::string, std::string>> table = {
        {fifo, "it is not a regular file but a named pipe"},
        {folder, "it is a folder"},
    };
    // Devices of the test's own: a tool run on one that were not refused would write it.
    for (const auto& [name, device] : {std::pair("zero.html", privatedevice::Device::Zero), std::pair("null.html", privatedevice::Device::Null)}) {
        // An empty string means the device was made. Where it can't be, the reason is printed and
        // that row is left out, while the pipe and the folder are still tested.
        const std::string why = privatedevice::make(user.dir.file(name), device);
        if (why.empty())
            table.emplace_back(user.dir.file(name), "it is not a regular file but a character device");
        else
            std::cout << name << ": " << why << "\n";
    }
    for (const auto& [path, reason] : table) {
        boxes.boxes.clear();
        EXPECT_EQ(qmvcmdExitStatus(run("-R1 " + path)), 255) << path << ": as a document that cannot be read";
        ASSERT_FALSE(boxes.boxes.empty()) << path;
        EXPECT_EQ(u8(boxes.boxes.front().caption), "Quillmark: Cannot Open File");
        EXPECT_EQ(u8(boxes.boxes.front().text), "Cannot open \"" + path + "\": " + reason + ".");
        EXPECT_EQ(run("-L " + path), 1) << path << ": tools too";
    }
    // Counts over all the runs above, so a single path that got as far as the engine would show
    // here.
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u) << "no job for any of them";
}

TEST_F(ExitCodes, ThreeErrorsAndTwoWarnings)
{
    const std::string d = doc("a.html");
    scriptCounts(3, 2);
    EXPECT_EQ(run(d), 0);
    EXPECT_EQ(run("-R1 " + d), 3);
    EXPECT_EQ(run("-R2 " + d), 5);
    EXPECT_EQ(run("-r2 " + d), 5) << "letter options ignore case";
    // Mode 12 acts like mode 0 and gives the return code 0. Reading only the first digit would
    // select mode 1 and give 3.
    EXPECT_EQ(run("-R12abc " + d), 0) << "mode 12: letters after the digits end the number";
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ExitCodes, ThreeHundredErrorsExit250InMode1)
{
    const std::string d = doc("a.html");
    scriptCounts(300, 0);
    const int value = run("-R1 " + d);
    // The run itself returns the full 300; only the exit status is capped. Keeping just the low 8
    // bits would give 44.
    EXPECT_EQ(value, 300);
    EXPECT_EQ(qmvcmdExitStatus(value), 250);
}

TEST_F(ExitCodes, TwoHundredFiftyNineMessagesAre258)
{
    const std::string d = doc("a.html");
    scriptCounts(200, 59);
    EXPECT_EQ(run("-R2 " + d), 258);
}

TEST_F(ExitCodes, ACommandThatFailsWithoutACodeExitsWith2)
{
    // The engine call fails for whatever id it is asked about, and the command line -1 ends with
    // the general code 2.
    spy.scriptInteger("QXEOpenValidatorOptions", QXE_SPY_ANY_ID, QXEFailBadHandle, -1);
    EXPECT_EQ(run("-1"), 2);
    EXPECT_EQ(captions(), std::vector<std::string>{"Quillmark: Error Performing Operation"});
}

TEST_F(ExitCodes, AnUnrecognisedCommandShowsTheUsageAndExitsWith2)
{
    for (const char* line : {"-A x.html", "-5", "-:", "-@", "-y"}) {
        boxes.boxes.clear();
        EXPECT_EQ(run(line), 2) << line;
        ASSERT_EQ(captions(), std::vector<std::string>{"Quillmark: Invalid Command Line"}) << line;
        // The caption is the same as for /?, so the icon and the exit code are what tell a mistake
        // from a request for help.
        EXPECT_EQ(boxes.boxes[0].flags & MB_ICONMASK, MB_ICONERROR);
    }
}

TEST_F(ExitCodes, QuestionMarkShowsTheUsageAndExitsWith0)
{
    EXPECT_EQ(run("/?"), 0);
    ASSERT_EQ(captions(), std::vector<std::string>{"Quillmark: Invalid Command Line"});
    const auto& box = boxes.boxes[0];
    EXPECT_EQ(box.flags & MB_ICONMASK, MB_ICONINFORMATION);
    const std::string text = u8(box.text);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(text.rfind("The Quillmark Orvane 22.0300 Command Line Processor may be called in the following ways:", 0), 0u);
    EXPECT_NE(text.find("\nqmvcmd -F <filename>\n"), std::string::npos);
    EXPECT_NE(text.find("See the documentation for more detailed information."), std::string::npos);
}

TEST_F(ExitCodes, TotalsOfACommandFileAreSummed)
{
    const std::string a = doc("a.html"), b = doc("b.html");
    scriptCounts(1, 4);
    const std::string file = user.dir.write("jobs.txt", a + "\n" + b + "\n");
    // Two documents with 1 error and 4 warnings each give 2 errors, or 10 messages. The second run
    // gets 10 and not 20, so totals don't carry over between runs.
    EXPECT_EQ(run("-R1 -F " + file), 2);
    EXPECT_EQ(run("-R2 -F " + file), 10);
}

TEST_F(ExitCodes, AReturnCodeBeatsTheTotalsInModes1And2)
{
    const std::string d = doc("a.html");
    scriptCounts(7, 0);
    const std::string file = user.dir.write("jobs.txt", d + "\n" + user.dir.file("missing.html") + "\n");
    // The first document's 7 errors are counted, but the missing file sets code 1, which mode 1
    // returns as -1.
    EXPECT_EQ(run("-R1 -F3 " + file), -1);
}

// A tool that cannot write its file fails a command file's run with 2, also when a missing file
// follows it.
TEST_F(ExitCodes, AFailedToolInACommandFileExitsWith2)
{
    const std::string d = doc("a.html");
    const std::string missing = user.dir.file("missing.html");
    // A missing file alone gives 1. The 2 of the failed tool must win in either order, so neither
    // the first nor the last code simply stands.
    for (const std::string& lines : {"-L " + d + "\n", "-L " + d + "\n" + missing + "\n", missing + "\n-L " + d + "\n"}) {
        SCOPED_TRACE(lines);
        spy.scriptInteger("QXEGetFlag", QXEResultWordStatus, 1, 1);
        EXPECT_EQ(run("-F3 " + user.dir.write("jobs.txt", lines)), 2);
    }
}

TEST_F(ExitCodes, RAloneIsACommandThatDoesNothing)
{
    EXPECT_EQ(run("-R"), 0);
    EXPECT_EQ(countCalls("QXE"), 0u);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ExitCodes, AnEmptyCommandLineNeedsTheEditor)
{
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Quillmark: Could Not Open Editor", "Quillmark: Error Performing Operation"}));
    // The editor failure is code 2, negated by mode 1. Unlike -R without a digit, this is not a
    // command in itself.
    EXPECT_EQ(run("-R1"), -2) << "-R1 alone leaves no command: the editor is wanted";
}

TEST_F(ExitCodes, BytesLostOnTheWayToStandardOutputFailTheRunWhoeverWroteThem)
{
    // The engine writes its results to a file and never sees standard output: the lost bytes are
    // this process's own, as an engine that writes without looking would leave them.
    const std::string fullDevice = user.dir.file("full");
    const std::string why = privatedevice::make(fullDevice, privatedevice::Device::Full);
    if (!why.empty())
        GTEST_SKIP() << why;
    const std::string page = doc("page.html");
    scriptCounts(3, 2);
    // Empties the buffer while descriptor 1 is still the real output; otherwise earlier test
    // output would be lost on the full device and counted as a failure.
    std::fflush(stdout);
    const int saved = dup(1);
    const int full = open(fullDevice.c_str(), O_WRONLY);
    ASSERT_GE(full, 0);
    dup2(full, 1);
    close(full);
    std::fputs("lost results\n", stdout);
    // The counts alone would give 5 in mode 2. The failed write replaces them with a negated
    // return code.
    const int value = run("-R2 -outputfile results.txt " + page);
    // What is still buffered must go before descriptor 1 is restored, or it would land in the real
    // output. The stream's error flag outlives the redirection, so it is cleared for later tests.
    // The checks wait until after this, since an early return would leave standard output on the
    // full device.
    std::fflush(stdout);
    std::clearerr(stdout);
    dup2(saved, 1);
    close(saved);
    EXPECT_EQ(value, -ReturnFailed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(u8(boxes.boxes[0].text).find("Additional information: " + std::to_string(KyErr::FileWriteFailed)
                                           + ": Cannot write the results to standard output: No space left on device."),
              std::string::npos)
        << u8(boxes.boxes[0].text);
}
