// Command files (-F): comments and blank lines, the flags, failing lines and the question, nesting
// and its limits, files running inside themselves, per-line options and totals, files that are no
// text or no regular file, and how long lines are echoed.
#include <sys/stat.h>

#include <cstdio>

#include "KyErrorNumbers.h"
#include "ProcessorTestSupport.h"
#include "QMVCmdCommandFile.h"
#include "cmdvolatileclass.h"

using namespace qmvtest;

namespace {

// Tests write a command file into their own folder, pass a command line to run() and judge it by
// the return code, the recorded message boxes and the engine calls the spy has logged. A new
// handle of the job kind stands for one document that was really processed.
class CommandFiles : public ProcessorTest {
protected:
    // The name is fixed, so a second call in the same test replaces the first file. Tests with
    // several command files write them under names of their own.
    std::string file(const std::string& text) { return user.dir.write("jobs.txt", text); }
    // A command file of the fixtures in the test's folder, where the relative names in it lead.
    std::string fixtureFile(const std::string& name)
    {
        return user.dir.write(name, readFile(fixture("command-files/" + name)));
    }

    size_t questions()
    {
        // Caption and main instruction must both match, because other error boxes can occur in the
        // same run and must not be counted as questions.
        size_t n = 0;
        for (const auto& box : boxes.boxes)
            n += box.caption == u"Quillmark: Error" && box.mainInstruction == u"Error on line. Continue?";
        return n;
    }
};

}  // namespace

TEST_F(CommandFiles, CommentsAndBlankLinesRunNothing)
{
    // The last line puts the path of an existing document right behind the slashes: if the comment
    // were not recognised, a job would appear in the count below.
    const std::string f = file("// a comment\n\n   \t\n   // indented comment\r\n//" + doc("a.html") + "\n");
    EXPECT_EQ(run("-F " + f), 0);
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u);
    EXPECT_EQ(countCalls(spyCall("QXEGetInteger3EZ", QXEGlobalIntCommandFileStart)), 1u)
        << "the engine is told that a command file starts";
    // The end call belongs to lines that ran, and blank lines and comments do not count as such.
    EXPECT_EQ(countCalls(spyCall("QXEGetInteger3EZ", QXEGlobalIntCommandFileEnd)), 0u);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CommandFiles, EachSuccessfulLineIsReported)
{
    const std::string f = file(doc("a.html") + "\n-R\n");
    EXPECT_EQ(run("-F " + f), 0);
    // The second line has an option and no document, and it is reported like the first: the count
    // is per line and not per job.
    EXPECT_EQ(countCalls(spyCall("QXEGetInteger3EZ", QXEGlobalIntCommandFileEnd)), 2u);
}

TEST_F(CommandFiles, AMissingCommandFile)
{
    const std::string missing = user.dir.file("nothing.txt");
    // The command file itself is missing, which gives 2. A missing document named on one of its
    // lines gives 1 in the tests below.
    EXPECT_EQ(run("-F " + missing), 2);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(u8(boxes.boxes[0].text), "Could not open and/or read the file \"" + missing + "\" for -f.");
    EXPECT_EQ(u8(boxes.boxes[0].mainInstruction), "Can't access file.");
}

TEST_F(CommandFiles, AFailingLineAsksAndNoStops)
{
    const std::string missing = user.dir.file("missing.html");
    const std::string f = file(missing + "\n" + doc("a.html") + "\n");
    // Answers are queued before the run and are used up in the order in which the boxes appear.
    boxes.answer(IDOK);    // the cannot-open error, which says all: no second message for the line
    boxes.answer(IDNO);    // the question
    EXPECT_EQ(run("-F " + f), 1) << "the file succeeds; the line's return code stays";
    EXPECT_EQ(questions(), 1u);
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u) << "the second line did not run";
    const auto& question = boxes.boxes.back();
    EXPECT_EQ(u8(question.text), "A problem occurred processing the line \"" + missing +
                                     "\".\n\nDo you want to continue processing the remaining commands in \"" + f +
                                     "\"?\n\nSelect 'No' to abort.");
    EXPECT_EQ(question.flags, MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO);
}

TEST_F(CommandFiles, AFailingLineAsksAndYesGoesOn)
{
    const std::string f = file(user.dir.file("missing.html") + "\n" + doc("a.html") + "\n");
    boxes.answer(IDOK);
    boxes.answer(IDOK);
    boxes.answer(IDYES);
    // The second document was processed, but its success does not clear the code 1 left by the
    // first line.
    EXPECT_EQ(run("-F " + f), 1);
    EXPECT_EQ(questions(), 1u);
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 1u);
}

TEST_F(CommandFiles, Flag1GoesOnWhateverTheAnswer)
{
    // -Z stands alone and makes the first line fail; the document behind it shows whether the file
    // went on.
    const std::string f = file("-Z\n" + doc("a.html") + "\n");
    boxes.answer(IDOK);
    boxes.answer(IDOK);
    boxes.answer(IDNO);
    EXPECT_EQ(run("-F1 " + f), 0) << "-Z without a field sets no code";
    // Flag 1 still asks. What it changes is the effect of the answer: the job below ran although
    // No was given.
    EXPECT_EQ(questions(), 1u);
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 1u);
}

TEST_F(CommandFiles, Flag2NeverAsksShowsNothingAndStopsAtAFailure)
{
    const std::string f = file("-Z\n" + doc("a.html") + "\n");
    EXPECT_EQ(run("-F2 " + f), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    // The document on the second line did not run: flag 2 answers the unasked question with a
    // stop.
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u);
    EXPECT_EQ(run("-F2 " + f + "\n"), 0);
    EXPECT_EQ(run("-F2 " + user.dir.file("missing.txt")), 2) << "no dialogs for the rest of the run, not even this one";
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CommandFiles, Flag3GoesOnSilently)
{
    const std::string f = file("-Z\n" + user.dir.file("missing.html") + "\n" + doc("a.html") + "\n");
    // With -R1 the return code is a number of errors, so a failure is told apart by its sign: the
    // missing document that gives 1 elsewhere gives -1 here.
    EXPECT_EQ(run("-R1 -F3 " + f), -1);
    EXPECT_TRUE(boxes.boxes.empty());
    // Two lines failed before this document, and flag 3 still reached it.
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 1u);
}

TEST_F(CommandFiles, LineOptionsDoNotLeakIntoTheNextLine)
{
    const std::string a = doc("a.html");
    // The same document stands on both lines, so differences between the two jobs come from the
    // options of the first line.
    const std::string f = file("-V0 -X3 -outputfile " + user.dir.file("out.txt") + " " + a + "\n" + a + "\n");
    EXPECT_EQ(run("-F " + f), 0);
    const auto jobs = jobSettings();
    ASSERT_EQ(jobs.size(), 2u);
    // The plain job has 7 entries. The output file and -V0 add one each and the -X pair adds two,
    // which makes 11.
    EXPECT_EQ(jobs[0].size(), 11u) << "output file, -V0 and the -X pair";
    // The complete list is compared and not just the three options, so a setting left over from
    // the first line shows whatever it is.
    EXPECT_EQ(jobs[1],
              (std::vector<std::string>{jobOption(QXEJobOptSourceIsFile, 1), jobOption(QXEJobOptInCommandFile, 1),
                                        jobOption(QXEJobOptWriteResults, 1), jobOption(QXEJobOptNoDialogs, 0),
                                        jobInteger(QXEJobIntType, QXEJobTypeValidate),
                                        jobText(QXEJobTextFile, "<dir>/a.html"), "QXERunJob(0, cfg, job, 0) -> res"}));
}

TEST_F(CommandFiles, NestedFilesRunInPlaceAndTheOuterFileGoesOnAsACommandFile)
{
    const std::string a = doc("a.html"), b = doc("b.html"), c = doc("c.html");
    const std::string inner = user.dir.write("inner.txt", "// inner\n" + b + "\n");
    // The inner file stands between two documents, so the order a, b, c proves that it ran in
    // place and that the outer file then continued.
    const std::string outer = user.dir.write("outer.txt", a + "\n-F " + inner + "\n" + c + "\n");
    spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntErrors, 1, -1);
    // The engine is scripted to report one error per job, and -R1 returns the sum over both files:
    // 1 + 1 + 1 = 3.
    EXPECT_EQ(run("-R1 -F " + outer), 3);
    std::vector<std::string> documents, inFile;
    for (const auto& job : jobSettings()) {
        // The entries are picked by position: 1 is the command file option and 5 the document, as
        // in the full list of the test above. A change in the order of the job's settings has to
        // be followed here.
        inFile.push_back(job.at(1));
        documents.push_back(job.at(5));
    }
    EXPECT_EQ(documents, (std::vector<std::string>{jobText(QXEJobTextFile, "<dir>/a.html"),
                                                   jobText(QXEJobTextFile, "<dir>/b.html"),
                                                   jobText(QXEJobTextFile, "<dir>/c.html")}));
    // The third entry matters most: the end of the inner file must not make the rest of the outer
    // one look like a plain command line.
    EXPECT_EQ(inFile, std::vector<std::string>(3, jobOption(QXEJobOptInCommandFile, 1)));
    EXPECT_EQ(countCalls("QXEHTMLConfiguration("), 1u) << "the configuration is loaded once per run";
}

TEST_F(CommandFiles, ALineThatIsUnrecognisedShowsTheUsageAndAsks)
{
    const std::string f = file("-G\n");
    EXPECT_EQ(run("-F " + f), 0);
    // The usage message comes first and the question about the line second, while the return code
    // stays 0.
    EXPECT_EQ(captions(), (std::vector<std::string>{"Quillmark: Invalid Command Line", "Quillmark: Error"}));
}

TEST_F(CommandFiles, AFileAlreadyRunningFurtherOutIsRefusedAndStopsEveryFileWithOneError)
{
    // The page exists so that a line run after the refusal would create a job and be noticed.
    doc("page.html");
    fixtureFile("runs-itself.txt");
    fixtureFile("runs-the-other-a.txt");
    fixtureFile("runs-the-other-b.txt");
    // Another name of the same file is the same file.
    user.dir.write("runs-itself-by-a-link.txt", "-F1 link.txt\npage.html\n");
    // The target is relative, and a relative link is resolved from the folder that holds the link,
    // so it leads to the file written just above.
    std::filesystem::create_symlink("runs-itself-by-a-link.txt", user.dir.file("link.txt"));
    // The file refused, by the name its runner gave, for each file started.
    const std::pair<std::string, std::string> table[] = {
        {"runs-itself.txt", user.dir.file("runs-itself.txt")},
        {"runs-the-other-a.txt", user.dir.file("runs-the-other-a.txt")},
        {"runs-itself-by-a-link.txt", user.dir.file("link.txt")},
    };
    for (const auto& [name, refused] : table) {
        // Boxes and logged calls add up over the runs of one test, so both are cleared before each
        // row.
        boxes.boxes.clear();
        spy.reset();
        // Flag 1 goes on after failing lines, not after files that would never end.
        EXPECT_EQ(run("-R1 -F1 " + name), -ReturnFailed) << name << ": the exit status says the run failed";
        ASSERT_EQ(boxes.boxes.size(), 1u) << name << ": one message, no final error message, no question";
        EXPECT_EQ(u8(boxes.boxes[0].text), "The command file \"" + refused + "\" for -f is not run: it is already "
                                           "running, so it would run itself again and again. The command files of "
                                           "this run stop here.") << name;
        EXPECT_EQ(u8(boxes.boxes[0].mainInstruction), "Command file runs itself.");
        EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u) << name << ": no line after the refusal ran";
    }
}

TEST_F(CommandFiles, AFileThatRunsItselfOnSeveralLinesEndsAtOnce)
{
    // Each line would start the file again: the runs multiplied with every level of nesting.
    for (int lines : {2, 3}) {
        // The text is the same line two or three times over, so a refusal that ended just one line
        // would be followed by another.
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += "-F fan.txt\n";
        user.dir.write("fan.txt", text);
        boxes.boxes.clear();
        spy.reset();
        // Without -R1 the code comes back with its plain sign, unlike in the test above.
        ASSERT_EQ(run("-F fan.txt"), ReturnFailed) << lines << " lines";
        ASSERT_EQ(boxes.boxes.size(), 1u) << lines << " lines";
        // The outer file is the one that started. The refused run does not reach the call that
        // tells the engine about a start.
        EXPECT_EQ(countCalls(spyCall("QXEGetInteger3EZ", QXEGlobalIntCommandFileStart)), 1u);
    }
}

TEST_F(CommandFiles, AChainOfDifferentFilesStopsTheRunAtTheNestingLimitWithOneMessage)
{
    doc("page.html");
    // level-1.txt runs level-2.txt and so on; each validates the page after its inner file. Flag 1
    // would go on after a failing line: the limit stops the run all the same.
    for (int level = 1; level <= 17; ++level)
        user.dir.write("level-" + std::to_string(level) + ".txt",
                       "-F1 level-" + std::to_string(level + 1) + ".txt\npage.html\n");
    // level-17.txt exists, because the loop writes 17 files. It is the limit of 16 that refuses it
    // and not a failed attempt to open it.
    EXPECT_EQ(run("-F1 level-1.txt"), ReturnFailed);
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u) << "no line after the refusal ran";
    ASSERT_EQ(boxes.boxes.size(), 1u) << "one message, no final error message, no question";
    EXPECT_EQ(u8(boxes.boxes.front().text),
              "The command file \"" + user.dir.file("level-17.txt") + "\" for -f is not run: it would be command file "
              "level 17, and command files nest at most 16 levels deep. The command files of this run stop here.");
    EXPECT_EQ(u8(boxes.boxes.front().mainInstruction), "Command files nest too deeply.");
}

TEST_F(CommandFiles, FilesNestedPastTheLimitThatEachRunTheNextTenTimesSayItOnce)
{
    // Each level runs the next ten times: without the stop the outer levels asked again and again.
    for (int level = 1; level <= 22; ++level) {
        // With ten lines per file, level 16 alone would be started 10^15 times if a refusal ended
        // nothing but its own line.
        std::string text;
        for (int i = 0; i < 10; ++i)
            text += "-F1 fan-" + std::to_string(level + 1) + ".txt\n";
        user.dir.write("fan-" + std::to_string(level) + ".txt", text);
    }
    EXPECT_EQ(run("-F1 fan-1.txt"), ReturnFailed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(boxes.boxes.front().mainInstruction), "Command files nest too deeply.");
    // One start for each of the 16 levels: the run went straight down the first lines, and no
    // second line was tried on the way back.
    EXPECT_EQ(countCalls(spyCall("QXEGetInteger3EZ", QXEGlobalIntCommandFileStart)), 16u);
}

TEST_F(CommandFiles, TheCommandFilesOfOneRunStartAtMostTenThousandFiles)
{
    // tree-N.txt runs tree-(N+1).txt twice: 2^15 - 1 files in all, none inside itself.
    for (int level = 0; level < 15; ++level) {
        // Starting the same file twice in a row is allowed, since the first run has ended before
        // the second begins. The 15 levels also stay under the nesting limit of 16, so neither of
        // the other two checks stops this tree.
        const std::string inner = level < 14 ? "-F tree-" + std::to_string(level + 1) + ".txt\n" : "";
        user.dir.write("tree-" + std::to_string(level) + ".txt", "// two of the next\n" + inner + inner);
    }
    EXPECT_EQ(run("-F tree-0.txt"), ReturnFailed);
    // The full tree would need 32767 starts. The count stops at the limit exactly, so the file
    // that is refused is number 10001.
    EXPECT_EQ(countCalls(spyCall("QXEGetInteger3EZ", QXEGlobalIntCommandFileStart)), 10000u);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(boxes.boxes[0].mainInstruction), "Too many command files.");
    EXPECT_NE(u8(boxes.boxes[0].text).find("is not run: the command files of this run have started 10000 command "
                                           "files, the most one run may start."),
              std::string::npos)
        << u8(boxes.boxes[0].text);
}

TEST_F(CommandFiles, LongLinesAndNamesAreEchoedCutShort)
{
    // The name is far longer than a path may be, so it cannot be opened and is echoed in both
    // messages.
    const std::string name(100000, 'x');
    const std::string f = file(name + "\n");
    boxes.answer(IDOK);
    boxes.answer(IDNO);
    EXPECT_EQ(run("-F " + f), ReturnNoSuchFile);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    // Too long for a full path: the name stays as the line gave it.
    EXPECT_EQ(u8(boxes.boxes[0].text), "Cannot open \"" + name.substr(0, EchoedTextLimit - 3) + "...\". Please make sure "
                                       "that the file exists.");
    // Three characters of the limit are kept for the dots, so the echoed text is exactly
    // EchoedTextLimit long. The name of the command file is short and appears in full.
    EXPECT_EQ(u8(boxes.boxes[1].text), "A problem occurred processing the line \"" + name.substr(0, EchoedTextLimit - 3)
                                           + "...\".\n\nDo you want to continue processing the remaining commands in \""
                                           + f + "\"?\n\nSelect 'No' to abort.");
    // This bounds the whole message, so an uncut copy of the name in the footer would be noticed
    // too.
    for (const auto& box : boxes.boxes)
        EXPECT_LT(box.text.size() + box.footer.size(), 2000u) << u8(box.caption);
}

TEST_F(CommandFiles, ALineLongerThanTheLimitRunsNothingOfTheFile)
{
    // A 50 MB line took about 1 GB: the file is refused before any line runs.
    doc("page.html");
    // The long line has 50 * 1048576 characters, fifty times the limit, and stands between two
    // good lines.
    const std::string f = file("page.html\n" + std::string(50u << 20, 'x') + "\npage.html\n");
    EXPECT_EQ(run("-F " + f), 2);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(u8(boxes.boxes.front().text), "Could not open and/or read the file \"" + f + "\" for -f: its line 2 is "
                                            "longer than 1048576 bytes.");
    // Not even the good first line ran, so the check of line lengths covers the file before the
    // first line is carried out.
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u);
    EXPECT_EQ(countCalls(spyCall("QXEGetInteger3EZ", QXEGlobalIntCommandFileStart)), 0u);
}

TEST(CommandFileLines, SplitAndJoinAsTheShellAndTheProcessorDo)
{
    const struct {
        // Quotes group characters without ending a word: in the third row the first quoted part is
        // a and a blank, b follows directly, and the word is a b; c and the quoted d after it form
        // the second word in the same way.
        std::string line;
        // Words are joined again with quotes only where they are needed, as for a blank or an
        // empty word. The byte E9 is not valid UTF-8 there and becomes U+DCE9, which keeps its
        // value recoverable.
        std::u16string commandLine;
    } table[] = {
        {"-R2 \"-E(stdout)\" page.html", u"-R2 -E(stdout) page.html"},
        {"  -F1\t'my jobs.txt'  ", u"-F1 \"my jobs.txt\""},
        {"\"a \"b c\" d\"", u"\"a b\" \"c d\""},
        {"''", u"\"\""},
        {"caf\xE9.html", u"caf\xDCE9.html"},
        {"\"it's\"", u"it's"},
        {"", u""},
    };
    for (const auto& row : table)
        EXPECT_EQ(QMVCmdCommandFile::commandLineOf(row.line), row.commandLine) << row.line;
}

TEST(CommandFileLines, LinesEndAtLfCrLfAndCrAndUtf16IsReadByItsMark)
{
    const struct {
        // The rows fix the edge cases: \r\n is one line end and not two, an empty line in the
        // middle is kept, a line end at the very end adds no further line, and UTF-16 comes out as
        // UTF-8, so E9 becomes C3 A9.
        std::string bytes;
        std::vector<std::string> lines;
    } table[] = {
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\n", {"a", "", "b"}},
        {"\xEF\xBB\xBF-R2 x\n", {"-R2 x"}},
        {std::string("\xFF\xFEx\0\r\0\n\0\xE9\0", 10), {"x", "\xC3\xA9"}},
        {std::string("\xFE\xFF\0y\0\n", 6), {"y"}},
        {"", {}},
    };
    for (const auto& row : table) {
        std::FILE* file = fmemopen(const_cast<char*>(row.bytes.data()), row.bytes.size(), "rb");
        // fmemopen may refuse a buffer of size 0, so the empty row reads an empty temporary file
        // instead.
        if (row.bytes.empty()) file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        QMVCmdCommandFile::Reader reader(file);
        std::vector<std::string> lines;
        std::string line;
        while (reader.next(line) == QMVCmdCommandFile::Status::Line) lines.push_back(line);
        // The reader works on a stream it was handed, and the test closes that stream itself once
        // the lines are read.
        std::fclose(file);
        EXPECT_EQ(lines, row.lines) << row.bytes;
    }
}

TEST(EchoedText, KeepsShortTextsAndCutsLongOnesBeforeAWholeCharacter)
{
    // This character takes two UTF-16 units, so a cut at a fixed length can fall between its
    // halves.
    const std::u16string smile = u"\U0001F600";
    const struct {
        // The limit is 500 units, of which the dots take 3, so at most 497 remain. After 496
        // letters the pair would need units 497 and 498 and is dropped whole, giving 499 in all;
        // after 495 letters it fits exactly.
        std::u16string text, echoed;
    } table[] = {
        {u"", u""},
        {std::u16string(500, u'a'), std::u16string(500, u'a')},
        {std::u16string(501, u'a'), std::u16string(497, u'a') + u"..."},
        {std::u16string(496, u'a') + smile + std::u16string(10, u'b'), std::u16string(496, u'a') + u"..."},
        {std::u16string(495, u'a') + smile + std::u16string(10, u'b'), std::u16string(495, u'a') + smile + u"..."},
    };
    for (const auto& row : table)
        EXPECT_EQ(std::u16string(echoedText(row.text.c_str()).c_str()), row.echoed) << row.text.size();
}

TEST_F(CommandFiles, ACommandFileMustBeARegularFile)
{
    const std::string fifo = user.dir.file("commands.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);   // no writer: opening it would wait for ever
    const std::string folder = user.dir.file("commands");
    std::filesystem::create_directories(folder);
    // Opening the pipe would block and reading /dev/zero would not end, so the kind of file has to
    // be found out before the content is read. The reason in the message differs for each kind.
    const std::pair<std::string, std::string> table[] = {
        {fifo, "it is not a regular file but a named pipe"},
        {"/dev/zero", "it is not a regular file but a character device"},
        {folder, "it is a folder"},
    };
    for (const auto& [path, reason] : table) {
        boxes.boxes.clear();
        EXPECT_EQ(run("-F " + path), 2) << path;
        ASSERT_FALSE(boxes.boxes.empty()) << path;
        EXPECT_EQ(u8(boxes.boxes.front().text), "Could not open and/or read the file \"" + path + "\" for -f: " + reason + ".");
        EXPECT_EQ(u8(boxes.boxes.front().mainInstruction), "Can't access file.");
    }
    EXPECT_EQ(countCalls(spyCall("QXEGetInteger3EZ", QXEGlobalIntCommandFileStart)), 0u) << "no command file started";
}

TEST_F(CommandFiles, AZeroByteInEightBitTextIsNoCommandFile)
{
    doc("page.html");
    // The page is there so that a line which ran in spite of the zero byte would show up as a job.
    const std::string binary = fixtureFile("holds-a-zero-byte.txt");
    EXPECT_EQ(run("-F " + binary), 2);
    ASSERT_FALSE(boxes.boxes.empty());
    // UTF-16 text holds zero bytes too but is known by its mark. Without a mark a zero byte means
    // that the file is no text, and the message carries the error number along with the reason.
    EXPECT_EQ(u8(boxes.boxes.front().text), "Could not open and/or read the file \"" + binary
                                                + "\" for -f: it is not a text file ("
                                                + std::to_string(KyErr::FileNotAnsiText)
                                                + ": The document contains one or more NULL bytes.).");
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u);
}
