// The engine's tools (case, strip, quote, map links, template, convert, HTML Tidy) and the
// spelling check through the editor's callback.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

// Members are built in the order they are declared, so the configuration folder is there before
// the engine is loaded and goes after it is unbound. A failed ASSERT in SetUp keeps the test body
// from running.
class Tools : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.ok()) << KyDynLib::lastError(); }

    // Runs a tool on lines in memory, as the editor's tool runs do.
    int64_t runOnLines(int32_t tool, const std::vector<std::u16string>& lines, const char16_t* address = nullptr)
    {
        // Kept in the member so that a test can ask the job for its last error after the run. The
        // next run replaces it, so read the error first.
        job = QXEGetNewHandle(QXEKindJob);
        EXPECT_EQ(QXESetInteger(job, QXEJobIntType, tool), 0);
        QXESetInteger(job, QXEJobIntSourceOption, 0);
        // Each call adds one line, so the strings carry no line ends.
        for (const auto& l : lines)
            QXESetStringW(job, QXEJobTextAppendLines, l.c_str());
        if (address)
            QXESetStringW(job, QXEJobTextAddress, address);
        return QXERunJob(0, -1, job, 0);
    }

    ConfigFolder folder;
    BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
    int64_t job = -1;
};

}  // namespace

TEST_F(Tools, MarkupToolsChangeOnlyWhatTheyAreFor)
{
    // Each row holds traps beside the plain change. Lowercase must leave the value "X", the tag in
    // the comment and the a<B in the script alone; strip must drop the script with its contents
    // but keep &lt; as written.
    const struct {
        int32_t tool;
        std::vector<std::u16string> in, out;
        // Values that were given quotes. In the quote row 50, a"b and x.png make 3: alt has its
        // quotes already and nowrap has no value. The value a"b gets single quotes because it
        // contains a double one.
        int64_t changedValues;
    } cases[] = {
        {QXEJobTypeLowercase, {u"<P CLASS=\"X\">Text <B>BOLD</B></P>", u"<!-- <KEEP> --><SCRIPT>if (a<B) x();</SCRIPT>"},
            {u"<p class=\"X\">Text <b>BOLD</b></p>", u"<!-- <KEEP> --><script>if (a<B) x();</script>"}, 0},
        {QXEJobTypeUppercase, {u"<p class=x>t</p><br/>"}, {u"<P CLASS=x>t</P><BR/>"}, 0},
        {QXEJobTypeStrip, {u"<p>Hello <b>world</b><!-- c --></p>", u"<script>var a = \"<b>\";</script>2 &lt; 3"},
            {u"Hello world", u"2 &lt; 3"}, 0},
        {QXEJobTypeQuote, {u"<td width=50 class=a\"b nowrap>", u"<img src=x.png alt=\"ok\">"},
             {u"<td width=\"50\" class='a\"b' nowrap>", u"<img src=\"x.png\" alt=\"ok\">"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const int64_t results = runOnLines(c.tool, c.in);
        ASSERT_GE(results, 0);
        EXPECT_EQ(readLines(results, QXEResultIntLines, QXEResultLineOutput), c.out);
        // Both flags must be clear: there is output, and it differs from the input.
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordTool, QXEResultNoOutput), 0);
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordTool, QXEResultUnchanged), 0);
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed), 0);
        EXPECT_EQ(QXEGetInteger2EZ(results, QXEResultChangedValues, 0), c.changedValues);
    }
}

TEST_F(Tools, AToolThatChangesNothingSaysSo)
{
    // The line already has small tag names and a quoted value, so none of the three tools finds
    // work. The output is still delivered, equal to the input, and only the flag tells.
    for (int32_t tool : {QXEJobTypeLowercase, QXEJobTypeTemplate, QXEJobTypeQuote}) {
        const int64_t results = runOnLines(tool, {u"<p class=\"a\">x</p>"});
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordTool, QXEResultUnchanged), 1) << tool;
        EXPECT_EQ(readLines(results, QXEResultIntLines, QXEResultLineOutput),
                  std::vector<std::u16string>{u"<p class=\"a\">x</p>"});
    }
}

TEST_F(Tools, MapLinksMakesLinksAbsolute)
{
    const int64_t results = runOnLines(QXEJobTypeMapLinks,
                                       {u"<a href=\"a.html\">a</a> <img src=i.png> <a href=\"#top\">t</a> "
                                        u"<a href=\"mailto:x@example.org\">m</a>"},
                                       u"https://example.org/dir/page.html");
    EXPECT_EQ(readLines(results, QXEResultIntLines, QXEResultLineOutput),
              std::vector<std::u16string>{u"<a href=\"https://example.org/dir/a.html\">a</a> "
                                          u"<img src=\"https://example.org/dir/i.png\"> <a href=\"#top\">t</a> "
                                          u"<a href=\"mailto:x@example.org\">m</a>"});
}

TEST_F(Tools, HtmlTidyRewritesAGoodDocumentAndRefusesABadOne)
{
    const int64_t good = runOnLines(QXEJobTypeTidy, {u"<title>T</title>", u"<P>one", u"<P>two"});
    ASSERT_GE(good, 0);
    const auto lines = readLines(good, QXEResultIntLines, QXEResultLineOutput);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], u"<!DOCTYPE html>");
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"<p>one</p>"), lines.end());
    EXPECT_EQ(QXEGetFlag(good, QXEResultWordStatus, QXEResultFailed), 0);
    EXPECT_EQ(QXEGetFlag(good, QXEResultWordTool, QXEResultUnchanged), 0);

    // The unknown tag foo is an error to libtidy, not a warning. The run still returns a usable
    // results handle, so a refusal shows in the flags and in the job's last error, not in a
    // negative return value.
    const int64_t bad = runOnLines(QXEJobTypeTidyAsk, {u"<p><foo>x</foo></p>"});
    ASSERT_GE(bad, 0);
    EXPECT_EQ(QXEGetFlag(bad, QXEResultWordStatus, QXEResultFailed), 1);
    EXPECT_EQ(QXEGetFlag(bad, QXEResultWordTool, QXEResultNoOutput), 1) << "no new version is to be made";
    EXPECT_EQ(u16(QXEGetStringW(job, QXEJobTextLastError)),
              u"HTML Tidy did not change the document because it has 1 error that must be fixed first.");
}

TEST_F(Tools, CodePageAndMarkOfAMemoryJobComeBackWithTheResult)
{
    // Built by hand, since runOnLines sets neither a code page nor a mark. The text is plain
    // ASCII, so both values can only come from the job.
    job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeLowercase);
    QXESetInteger(job, QXEJobIntSource, QXESourceMemory);
    QXESetInteger(job, QXEJobIntCodePage, 1252);
    QXESetFlag(job, QXEJobWordByteOrderMark, QXEMarkUtf8, 1);
    QXESetStringW(job, QXEJobTextAppendLines, u"<B>x</B>");
    const int64_t results = QXERunJob(0, -1, job, 0);
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntCodePage), 1252);
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntByteOrderMark), 1);
}

TEST_F(Tools, AFileIsRewrittenInItsOwnFormOnlyWhenResultsAreToBeWritten)
{
    TempDir dir;
    // The byte-order mark, the two-byte é and the CR LF line ends are what the rewrite must keep
    // while the tag names change.
    const std::string original = "\xEF\xBB\xBF<P>caf\xC3\xA9</P>\r\n<BR>\r\n";
    const std::string path = dir.write("upper.html", original);
    auto run = [&](bool write) {
        job = QXEGetNewHandle(QXEKindJob);
        QXESetInteger(job, QXEJobIntType, QXEJobTypeLowercase);
        QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
        if (write)
            QXESetFlag(job, QXEJobWordOptions, QXEJobOptWriteResults, 1);
        QXESetStringW(job, QXEJobTextFile, u16(path).c_str());
        return QXERunJob(0, -1, job, 0);
    };
    // The dry run goes first, because after the real one the file is lowercase and there would be
    // nothing left to change. It reports a change without touching the file.
    const int64_t dry = run(false);
    EXPECT_EQ(QXEGetFlag(dry, QXEResultWordTool, QXEResultUnchanged), 0);
    EXPECT_EQ(readFile(path), original);
    const int64_t wet = run(true);
    EXPECT_EQ(QXEGetFlag(wet, QXEResultWordStatus, QXEResultFailed), 0);
    EXPECT_EQ(readFile(path), "\xEF\xBB\xBF<p>caf\xC3\xA9</p>\r\n<br>\r\n");
    EXPECT_EQ(QXEGetIntegerEZ(wet, QXEResultIntCodePage), 65001);
    EXPECT_EQ(QXEGetIntegerEZ(wet, QXEResultIntByteOrderMark), 1);
}

TEST_F(Tools, ConvertWritesUtf8WithLineFeeds)
{
    TempDir dir;
    // E9 followed by CR is not valid UTF-8, so the file has to be read as single-byte text: E9
    // becomes C3 A9 and EF becomes C3 AF. The job names no target, so UTF-8 without a mark and
    // with line feeds is the default.
    const std::string path = dir.write("old.txt", "caf\xE9\r\nna\xEFve\r\n");
    job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeConvert);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptWriteResults, 1);
    QXESetStringW(job, QXEJobTextFile, u16(path).c_str());
    const int64_t results = QXERunJob(0, -1, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(readFile(path), "caf\xC3\xA9\nna\xC3\xAFve\n");
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntCodePage), 65001);
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntByteOrderMark), 0);
    EXPECT_EQ(QXEGetFlag(results, QXEResultWordTool, QXEResultUnchanged), 0);
}

TEST_F(Tools, ConvertWritesTheEncodingAndLineEndsTheJobNames)
{
    TempDir dir;
    struct Case {
        std::string before;
        int64_t codePage, mark, lineEnds;
        std::string after;
        bool unchanged;
    };
    // The first result needs its length, as the zero bytes would end a C string: 2 for the mark
    // and 4 characters of 2 bytes make 10. Its literal is split because the "a" would otherwise be
    // read as a further digit of \xFE. Rows three and four differ only in the mark, which alone
    // makes the third a change. The last row keeps its bytes but names another code page, and is
    // not expected to count as unchanged.
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", 1200, 1, QXELineEndLf, std::string("\xFF\xFE" "a\0\n\0b\0\n\0", 10), false},
        {"caf\xC3\xA9\n", 1252, 0, QXELineEndCrLf, "caf\xE9\r\n", false},
        {"x\ry\r", 65001, 1, QXELineEndCr, "\xEF\xBB\xBFx\ry\r", false},
        {"x\ry\r", 65001, 0, QXELineEndCr, "x\ry\r", true},
        {"x\n", 1252, 1, QXELineEndLf, "x\n", false},  // no byte-order mark in Windows-1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        // The same file is written afresh for each case, so no case sees the result of the one
        // before.
        const std::string path = dir.write("file.txt", c.before);
        const int64_t convert = QXEGetNewHandle(QXEKindJob);
        QXESetInteger(convert, QXEJobIntType, QXEJobTypeConvert);
        QXESetFlag(convert, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
        QXESetFlag(convert, QXEJobWordOptions, QXEJobOptWriteResults, 1);
        QXESetStringW(convert, QXEJobTextFile, u16(path).c_str());
        QXESetInteger(convert, QXEJobIntConvertCodePage, c.codePage);
        QXESetInteger(convert, QXEJobIntConvertByteOrderMark, c.mark);
        QXESetInteger(convert, QXEJobIntConvertLineEnds, c.lineEnds);
        const int64_t results = QXERunJob(0, -1, convert, 0);
        ASSERT_GE(results, 0);
        EXPECT_EQ(readFile(path), c.after);
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordTool, QXEResultUnchanged), c.unchanged ? 1 : 0);
        QXEFreeHandle(convert, QXEFreeOne);
    }
    // A character the code page lacks: nothing is written, and the job says which.
    const std::string path = dir.write("euro.txt", "5 \xE2\x82\xAC\n");
    // The euro sign, E2 82 AC in UTF-8, has no place in ISO-8859-1, which is code page 28591. The
    // file must keep its old bytes, and the reason is read from the job, not from the results.
    job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeConvert);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptWriteResults, 1);
    QXESetStringW(job, QXEJobTextFile, u16(path).c_str());
    QXESetInteger(job, QXEJobIntConvertCodePage, 28591);
    const int64_t results = QXERunJob(0, -1, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed), 1);
    EXPECT_EQ(readFile(path), "5 \xE2\x82\xAC\n");
    EXPECT_EQ(u16(QXEGetStringW(job, QXEJobTextLastError)),
              u"The text holds characters that ISO-8859-1 cannot write: \"\u20AC\" in line 1. Nothing was converted.");
}

namespace {
// The callback is a plain function that gets no pointer to the test, so the words it is asked
// about are gathered here. Clear it before a run whose words are compared.
std::vector<std::u16string> askedWords;
// Answers 1 for an accepted word and 0 for a refused one; only "teh" and "wrod" are refused. Other
// operations get 0 and are not recorded.
int64_t acceptAllBut(const char16_t* word, uint32_t op)
{
    if (op != QXESpellCheckWord)
        return 0;
    askedWords.push_back(word);
    return std::u16string(word) == u"teh" || std::u16string(word) == u"wrod" ? 0 : 1;
}
}  // namespace

TEST_F(Tools, SpellingIsCheckedThroughTheEditorsCallback)
{
    // Has to run before the callback is set below.
    const int64_t noChecker = runOnLines(QXEJobTypeSpelling, {u"<p>teh</p>"});
    EXPECT_EQ(QXEGetInteger2EZ(noChecker, QXEMessageType, 1), QXETypeMessage)
        << "no spell checker: one message saying so";

    ASSERT_EQ(QXESetPointer(QXECallbackSpellCheck, reinterpret_cast<void*>(&acceptAllBut)), 0);
    askedWords.clear();
    const int64_t results =
        runOnLines(QXEJobTypeSpelling, {u"<p title=\"teh\">It's teh", u"\tsecond &amp; <b>wrod</b></p>"});
    // Taken out before the ASSERTs that follow, since a failing one returns at once and would
    // leave the callback set.
    QXESetPointer(QXECallbackSpellCheck, nullptr);
    ASSERT_GE(results, 0);
    // The "teh" in the title attribute and the &amp; are not asked about, and the apostrophe stays
    // inside its word. That leaves 4 words, 2 of them refused.
    EXPECT_EQ(askedWords, (std::vector<std::u16string>{u"It's", u"teh", u"second", u"wrod"}));
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntWordsChecked), 4);
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntWordsRefused), 2);
    const auto msgs = readMessages(results);
    ASSERT_EQ(msgs.size(), 2u);
    // Line and column count from 1. The tag takes columns 1 to 15, "It's" 16 to 19 and the space
    // 20, so "teh" starts at 21. In the second line the tab counts as one column and &amp; as the
    // five characters written, which puts "wrod" at 18.
    EXPECT_EQ(msgs[0], (Msg{QXETypeWarning, 1, 21, u"The word \"teh\" may be misspelled."}));
    EXPECT_EQ(msgs[1], (Msg{QXETypeWarning, 2, 18, u"The word \"wrod\" may be misspelled."}));
}

// The profiles shipped beside the engine seed the configuration folder on first use; the current
// profile's libtidy options are the Tidy tool's, and a profile libtidy cannot read refuses the run.
TEST_F(Tools, HtmlTidyRunsWithTheCurrentProfile)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    std::vector<std::u16string> names, hints;
    // The end of the list is a null name, so no count is needed.
    for (int64_t i = 0; QXEGetString2W(config, QXEConfigTidyProfileName, i); ++i) {
        names.push_back(u16(QXEGetString2W(config, QXEConfigTidyProfileName, i)));
        hints.push_back(u16(QXEGetString2W(config, QXEConfigTidyProfileHint, i)));
    }
    // The names come sorted, which the index checks further down rely on.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Default", u"HTML5 Indented", u"Minimal Changes", u"XHTML"}));
    for (const auto& hint : hints)
        EXPECT_FALSE(hint.empty());
    EXPECT_TRUE(std::filesystem::exists(folder.dir.file("profiles/XHTML.cfg"))) << "seeded into the folder";

    // The profile is set on the configuration and stays there until the next call sets another.
    // The job goes into the member so that its last error can be read after the run.
    auto tidy = [&](const char16_t* profile) {
        QXESetStringW(config, QXEConfigTextTidyProfile, profile);
        job = QXEGetNewHandle(QXEKindJob);
        QXESetInteger(job, QXEJobIntType, QXEJobTypeTidy);
        for (const char16_t* l : {u"<title>T</title>", u"<p>one<br>two"})
            QXESetStringW(job, QXEJobTextAppendLines, l);
        return QXERunJob(0, config, job, 0);
    };
    auto has = [](const std::vector<std::u16string>& lines, std::u16string_view part) {
        for (const auto& l : lines)
            if (l.find(part) != std::u16string::npos) return true;
        return false;
    };
    // Run with no profile named, to show that the XHTML marks below come from the profile and not
    // from the tool itself.
    const auto plain = readLines(tidy(u""), QXEResultIntLines, QXEResultLineOutput);
    EXPECT_TRUE(has(plain, u"<br>"));
    EXPECT_FALSE(has(plain, u"xmlns"));
    const auto xhtml = readLines(tidy(u"XHTML"), QXEResultIntLines, QXEResultLineOutput);
    EXPECT_TRUE(has(xhtml, u"<br />")) << "the profile's output-xhtml";
    EXPECT_TRUE(has(xhtml, u"xmlns=\"http://www.w3.org/1999/xhtml\""));

    // A profile of the user's, read again on Reload Profiles; one libtidy refuses stops the run.
    folder.dir.write("profiles/Broken.cfg", "// Not libtidy's\nno-such-option: yes\n");
    // Four profiles fill indexes 0 to 3, so a fifth would appear at 4. After the reload "Broken"
    // sorts before "Default" and is found at 0.
    EXPECT_EQ(QXEGetString2W(config, QXEConfigTidyProfileName, 4), nullptr) << "kept until reloaded";
    EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpReloadTidyProfiles), 0);
    EXPECT_EQ(u16(QXEGetString2W(config, QXEConfigTidyProfileName, 0)), u"Broken");
    // The bad option stops the run only now, when the profile is used; the reload listed it
    // without complaint. The error names the file, so the user knows which one to mend.
    const int64_t broken = tidy(u"Broken");
    EXPECT_EQ(QXEGetFlag(broken, QXEResultWordStatus, QXEResultFailed), 1);
    EXPECT_NE(u16(QXEGetStringW(job, QXEJobTextLastError)).find(u"Broken.cfg"), std::u16string::npos);
}
