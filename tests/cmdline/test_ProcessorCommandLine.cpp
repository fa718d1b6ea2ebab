// The option grammar and the commands of the processor (engine calls through the spy, every
// message recorded).
#include <sys/socket.h>

#include "KyMessageWindow.h"
#include "KyPath.h"
#include "ProcessorTestSupport.h"
#include "QMVCmdCommandLine.h"

using namespace qmvtest;

namespace {

// Runs the splitter to its end and returns what it yielded. An absent field becomes "<missing>",
// which keeps it apart from a field that is there but empty.
std::vector<std::string> fields(const std::string& text)
{
    runArgs2 splitter{StrStore(u16(text))};
    std::vector<std::string> out;
    std::optional<StrStore> field;
    // The string is built from pointer and length, so the stored length decides where the field
    // ends and not a terminator.
    while (splitter.next(field))
        out.push_back(field ? u8(std::u16string(field->c_str(), field->length)) : "<missing>");
    return out;
}

// Adds to the processor fixture a way to read back, from the recorded engine calls, which
// documents were handed over for validation.
class CommandLine : public ProcessorTest {
protected:
    // The document of the one validation that ran.
    std::string validated()
    {
        // Collects one entry for each matching call, in call order, each closed by a semicolon.
        // Two documents therefore read "<dir>/a.html;<dir>/b.html;", and an empty result means
        // that no document was set.
        std::string found;
        for (const std::string& call : calls()) {
            const std::string prefix = "QXESetStringW(job, " + spyArg(QXEJobTextFile) + ", \"";
            // Searching backwards from position 0 makes this a plain "starts with" test. The text
            // is then taken from behind the prefix up to the next double quote, so a document name
            // used with this helper must not contain one.
            if (call.rfind(prefix, 0) == 0)
                found += call.substr(prefix.size(), call.find('"', prefix.size()) - prefix.size()) + ";";
        }
        return found;
    }
};

}  // namespace

TEST(ProcessorFields, CommasQuotesAndMissingFields)
{
    EXPECT_EQ(fields("a,b,c"), (std::vector<std::string>{"a", "b", "c"}));
    // Either kind of quote protects commas and blanks and is itself removed. Nothing between two
    // commas counts as missing, not as empty.
    EXPECT_EQ(fields("\"a,b\",'c d',,x"), (std::vector<std::string>{"a,b", "c d", "<missing>", "x"}));
    // Even an empty text yields one field, and in the same way a comma at the end opens one more.
    EXPECT_EQ(fields(""), (std::vector<std::string>{"<missing>"}));
    EXPECT_EQ(fields("a,"), (std::vector<std::string>{"a", "<missing>"}));
    // A quote that is never closed takes everything up to the end, commas included.
    EXPECT_EQ(fields("'unclosed, still"), (std::vector<std::string>{"unclosed, still"}));
}

TEST_F(CommandLine, DocumentsAreMadeAbsoluteAndUnquoted)
{
    const std::string d = doc("my page.html");
    EXPECT_EQ(run("  \"" + d + "\"  "), 0);
    EXPECT_EQ(validated(), "<dir>/my page.html;");

    // Without the reset the calls of the first run would still be recorded and validated() would
    // list the document twice.
    spy.reset();
    EXPECT_EQ(run("\"my page.html\""), 0) << "relative to the current folder, the test's";
    EXPECT_EQ(validated(), "<dir>/my page.html;");
}

TEST_F(CommandLine, EditorSwitchesAreTakenOutAnywhere)
{
    const std::string d = doc("a.html");
    // Switches stand before and after the document here, one of them in capitals; what remains
    // must be the bare document name.
    EXPECT_EQ(run("-MINIMIZE -R1 " + d + " -debuglog"), 0);
    EXPECT_EQ(validated(), "<dir>/a.html;");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CommandLine, QuotedOptionValuesKeepTheirBlanks)
{
    const std::string d = doc("a.html");
    // Each of the three switches takes the next word or quoted text as its value, so only the last
    // word is left as the document.
    EXPECT_EQ(run("-msgwindow 'my editor window' -inifile \"some options.ini\" -bwofile b.txt " + d), 0);
    EXPECT_EQ(validated(), "<dir>/a.html;");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CommandLine, VAloneNeedsAFileName)
{
    // Code 3 stands for a required name or address that was not given; the other refusals in these
    // tests return 2.
    EXPECT_EQ(run("-V"), 3);
    EXPECT_EQ(captions(), std::vector<std::string>{"Quillmark: Filename Required"}) << "the reason is the one message";
    EXPECT_EQ(u8(boxes.boxes[0].text), "A filename is required to perform this operation but no filename was provided.");
}

TEST_F(CommandLine, DocumentArgumentsWithSchemesAreRefused)
{
    // The schemes are tried in capitals, without slashes and with one that is not a web address,
    // since all of them must be caught.
    for (const char* address : {"http://example.org/", "HTTPS://example.org/", "mailto:a@b.c", "gopher:x"}) {
        boxes.boxes.clear();
        EXPECT_EQ(run(address), 2) << address;
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(u8(boxes.boxes[0].text).rfind("URLs are not supported here although HTTP and HTTPS links can be opened "
                                               "in the editor using the \"-o\" option.",
                                               0),
                  0u);
    }
    // Checked after the loop, so it covers all four addresses: none of them got as far as an
    // engine call.
    EXPECT_EQ(countCalls("QXE"), 0u);
}

TEST_F(CommandLine, CommandsThatNeedTheEditorReportThatItCannotStart)
{
    const std::string d = doc("a.html");
    struct Case {
        std::string line;
        int code;
        size_t boxCount;
    };
    // The commands -3 and -4 return 0 and show one box even though the editor fails to open; the
    // others return 2 and add a second box. The last two lines hold no document, with "-minimize"
    // leaving nothing once the switch is taken out, and they go to the editor as well.
    const Case table[] = {
        {"-O " + d, 2, 2}, {"-W example.org", 2, 2}, {"-B " + d, 2, 2}, {"-Bx", 2, 2},
        {"-3", 0, 1},      {"-4", 0, 1},             {"", 2, 2},        {"-minimize", 2, 2},
    };
    for (const Case& c : table) {
        boxes.boxes.clear();
        EXPECT_EQ(run(c.line), c.code) << c.line;
        ASSERT_EQ(boxes.boxes.size(), c.boxCount) << c.line;
        EXPECT_EQ(u8(boxes.boxes[0].caption), "Quillmark: Could Not Open Editor") << c.line;
        EXPECT_EQ(u8(boxes.boxes[0].text), "Could not open \"" + u8(KyPath::programDirectory()) + "/qmv\".");
    }
}

TEST_F(CommandLine, NamesAndAddressesAreRequired)
{
    struct Case {
        const char* line;
        const char* caption;
    };
    const Case table[] = {{"-O", "Quillmark: Filename Required"}, {"-W", "Quillmark: URL Required"},
                          {"-F", "Quillmark: Filename Required"}, {"-E(stdout)", "Quillmark: Filename Required"},
                          {"-H", "Quillmark: Filename Required"}, {"-C", "Quillmark: Filename Required"}};
    for (const Case& c : table) {
        boxes.boxes.clear();
        EXPECT_EQ(run(c.line), 3) << c.line;
        // Comparing the whole list also proves that no second message follows the first.
        ASSERT_EQ(captions(), std::vector<std::string>{c.caption}) << c.line;
    }
}

TEST_F(CommandLine, UrlRequiredHasItsFooter)
{
    EXPECT_EQ(run("-w"), 3);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(u8(boxes.boxes[0].footer),
              "Note: If a URL does not start with \"http://\" or \"https://\", then \"http://\" will automatically be "
              "prepended.");
}

TEST_F(CommandLine, WindowCommands)
{
    const std::string d = doc("a.html");
    EXPECT_EQ(run("-N"), 2);
    EXPECT_EQ(u8(boxes.boxes.at(0).text),
              "A window name and a message to send to that window must be specified on the command line for -N.");
    boxes.boxes.clear();
    EXPECT_EQ(run("-NSomeWindowClass,5,7"), 0) << "succeeds whether or not the window exists";
    // A window name without a message number is refused before anything is validated or sent.
    EXPECT_EQ(run("-ESomeWindowClass " + d), 2);
    EXPECT_EQ(u8(boxes.boxes.at(0).text),
              "A window name and a message to send to that window must be specified on the command line.");
    boxes.boxes.clear();
    spy.reset();
    // The validation comes first and the window is looked up afterwards, so the document has been
    // run although the result is 2.
    EXPECT_EQ(run("-E\"Some Window\",5,0 " + d), 2) << "a window class validates, and no window is there to tell";
    EXPECT_EQ(validated(), "<dir>/a.html;");
    EXPECT_EQ(captions(), (std::vector<std::string>{"Quillmark: FindWindowW() Failed",
                                                    "Quillmark: Could Not Send Message To Window"}));
    boxes.boxes.clear();
    // The listener must stay alive during the run, because its name is what the lookup finds.
    KyMessageWindow::Listener window;
    ASSERT_TRUE(window.listen(u"Some Window"));
    EXPECT_EQ(run("-E\"Some Window\",5,0 " + d), 0) << "the window is told";
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CommandLine, EBit2SilencesErrorsForTheRestOfTheRun)
{
    const std::string missing = user.dir.file("missing.html");
    EXPECT_EQ(run("-E(stdout),,2 " + missing), 1);
    EXPECT_EQ(captions(), std::vector<std::string>{"Quillmark: Cannot Open File"})
        << "the bits apply after the existence test";
    boxes.boxes.clear();
    const std::string d = doc("a.html");
    // The first line of the job file sets the bit with a document that exists. The second names a
    // missing one without any option, so its silence can only come from the first line; the result
    // is still 1.
    const std::string file = user.dir.write("jobs.txt", "-E(stdout),,2 " + d + "\n" + missing + "\n");
    EXPECT_EQ(run("-F1 " + file), 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CommandLine, Wait)
{
    EXPECT_EQ(run("-Z"), 2);
    EXPECT_EQ(u8(boxes.boxes.at(0).text), "A time to wait in seconds is required.");
    EXPECT_EQ(u8(boxes.boxes.at(0).caption), "Quillmark: Time To Wait Required");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run("-Z1"), 0);
    EXPECT_EQ(run("-Z-5"), 0) << "a negative wait is none";
    const auto waited = std::chrono::steady_clock::now() - start;
    // The limit lies a little under the full second to allow for timer rounding. The measured span
    // also includes the negative wait, which must add next to nothing.
    EXPECT_GE(waited, std::chrono::milliseconds(990));
    EXPECT_LT(waited, std::chrono::seconds(10)) << "a hang guard";
}

TEST_F(CommandLine, DialogCommandsOpenTheEnginesDialogs)
{
    EXPECT_EQ(run("-1"), 0);
    EXPECT_EQ(countCalls(spyCall("QXEOpenValidatorOptions", 0, "cfg", QXEOptionsFromProcessor)), 1u);
    spy.reset();
    // Asks once to be opened again.
    spy.scriptInteger("QXEHTMLConfiguration", QXEConfigOpExitCheck, QXEExitCancelled, 1);
    EXPECT_EQ(run("-2"), 0);
    // The first exit check answers "cancelled", so the editor is opened again; the second check
    // lets it end. That makes two calls of each.
    EXPECT_EQ(countCalls(spyCall("QXEOpenConfigurationEditor", 0, "cfg", 0)), 2u);
    EXPECT_EQ(countCalls(spyCall("QXEHTMLConfiguration", 0, "cfg", QXEConfigOpExitCheck)), 2u);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CommandLine, QuitAndAssociationsSucceedWithoutAnEditor)
{
    EXPECT_EQ(run("-Q"), 0);
    EXPECT_EQ(run("-X"), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    // Here there is something to give to an editor, so the missing editor turns the result from 0
    // into 2.
    EXPECT_EQ(run("-veofile o.qxe -Q"), 2) << "the options file could not be handed over";
}

TEST_F(CommandLine, UsageNamesTheProgramUpTo20Characters)
{
    // The third argument is the program path. Its last part has exactly 20 characters here and 21
    // in the next call, where the usage falls back to "<program name>".
    EXPECT_EQ(wWinMain(u"-G", u"x -G", u"/some/folder/qmvcmd-with-20-chars"), 2);
    EXPECT_EQ(wWinMain(u"-G", u"x -G", u"/some/folder/qmvcmd-with-21-charss"), 2);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_NE(u8(boxes.boxes[0].text).find("\nqmvcmd-with-20-chars -F <filename>"), std::string::npos);
    EXPECT_NE(u8(boxes.boxes[1].text).find("\n<program name> -F <filename>"), std::string::npos);
    EXPECT_EQ(u8(boxes.boxes[1].text).rfind("The Quillmark Orvane 22.0300 Command Line Processor could not determine", 0), 0u);
}

TEST_F(CommandLine, TheEngineComesFromTheInstallationFolderOfTheSettings)
{
    // The engine setting is a bare file name, so the folder has to come from the installation
    // setting, given here with a slash at its end.
    IsolatedUser::setSetting(u"ValidatorEngineDLLV220-x64", "qxevalidatorV220-x64.so");
    IsolatedUser::setSetting(u"InstallDirV220-x64", std::string(QXE_SPY_ENGINE_DIR) + "/");
    EXPECT_EQ(run(doc("a.html")), 0);
    EXPECT_EQ(countCalls("QXERunJob("), 1u);
}

TEST_F(CommandLine, AnEngineThatCannotBeLoaded)
{
    const std::string missing = user.dir.file("nowhere/qxevalidatorV220-x64.so");
    IsolatedUser::setSetting(u"ValidatorEngineDLLV220-x64", missing);
    EXPECT_EQ(run(doc("a.html")), 2);
    ASSERT_EQ(captions(), (std::vector<std::string>{"Quillmark: Cannot Load DLL", "Quillmark: Error Performing Operation"}));
    EXPECT_EQ(u8(boxes.boxes[0].text), "Cannot load validator DLL \"" + missing + "\". Try reinstalling.");
    EXPECT_EQ(u8(boxes.boxes[1].text).rfind("Please make sure that Quillmark is set-up properly", 0), 0u)
        << "the installation is the cause here";

    boxes.boxes.clear();
    // Each of the three documents would meet the same load failure, yet the pair of messages must
    // appear once.
    EXPECT_EQ(run(doc("b.html") + " " + doc("c.html") + " " + doc("d.html")), 2);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Quillmark: Cannot Load DLL", "Quillmark: Error Performing Operation"}))
        << "one failing installation is said once, not for every document";
}

TEST_F(CommandLine, SeveralDocumentsAreEachRunWithTheLinesOptions)
{
    const std::string a = doc("a.html"), b = doc("b.html"), blanks = doc("c d.html");
    const std::string results = user.dir.file("results.txt");
    const std::string setsResults = jobText(QXEJobTextOutputFile, "<dir>/results.txt");
    // Among several documents a name with blanks needs its quotes, or it would be split into two
    // names.
    EXPECT_EQ(run("-outputfile " + results + " " + a + " '" + blanks + "' " + b), 0);
    EXPECT_EQ(validated(), "<dir>/a.html;<dir>/c d.html;<dir>/b.html;");
    EXPECT_EQ(countCalls(setsResults), 3u) << "the option holds for every document";
    EXPECT_TRUE(boxes.boxes.empty());

    for (const char* command : {"-V ", "-E(stdout) ", "-L "}) {
        spy.reset();
        EXPECT_EQ(run(std::string(command) + "a.html b.html"), 0) << command;
        EXPECT_EQ(validated(), "<dir>/a.html;<dir>/b.html;") << command;
    }

    spy.reset();
    EXPECT_EQ(run(blanks), 0) << "unquoted, a name with blanks that names a file is one document";
    EXPECT_EQ(validated(), "<dir>/c d.html;");
}

TEST_F(CommandLine, AMissingDocumentAmongSeveralIsReportedAndTheOthersRun)
{
    const std::string missing = user.dir.file("missing.html");
    // With -R1 the result carries the error count, as the socket test below shows with 4; -1 lies
    // outside any such count.
    EXPECT_EQ(run("-R1 -E(stdout) " + doc("a.html") + " " + missing + " " + doc("b.html")), -1);
    EXPECT_EQ(validated(), "<dir>/a.html;<dir>/b.html;");
    ASSERT_EQ(captions(), std::vector<std::string>{"Quillmark: Cannot Open File"});
    EXPECT_EQ(u8(boxes.boxes[0].text), "Cannot open \"" + missing + "\". Please make sure that the file exists.");
}

TEST_F(CommandLine, ALibraryThatIsNotAnEngineIsNeverCalled)
{
    // A real shared library without the entry points: it loads but cannot be bound.
    const std::string libm = "/lib/x86_64-linux-gnu/libm.so.6";
    if (!std::filesystem::exists(libm))
        GTEST_SKIP() << "no " << libm;
    IsolatedUser::setSetting(u"ValidatorEngineDLLV220-x64", libm);
    const std::string d = doc("a.html");
    // Tried with a command and then with a plain document, since both must stop at the binding
    // step, which has its own message apart from the load failure.
    EXPECT_EQ(run("-L " + d), 2);
    EXPECT_EQ(captions().front(), "Quillmark: DLL Pointer Initialization Error");
    boxes.boxes.clear();
    EXPECT_EQ(run(d), 2);
    EXPECT_EQ(captions().front(), "Quillmark: DLL Pointer Initialization Error");
}

TEST_F(CommandLine, ADocumentIsValidatedEvenWhenTheInputIsASocket)
{
    // Some programs start others with socket pairs as standard handles; only a command line
    // without a document makes the processor a FastCGI responder.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // With the other end closed, a read from the input meets end of file at once instead of
    // blocking.
    close(pair[1]);
    // Puts the socket in place of standard input for the whole test process; the original
    // descriptor can then be closed, as descriptor 0 keeps the socket open.
    dup2(pair[0], 0);
    close(pair[0]);
    // Four scripted errors returned through -R1 prove that the document really was validated,
    // which a plain 0 would not show.
    spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntErrors, 4, -1);
    EXPECT_EQ(run("-R1 " + doc("a.html")), 4);
    EXPECT_TRUE(boxes.boxes.empty());
}
