// The engine's tools (case, strip, quote, map links, template, convert, HTML Tidy) and the
// spelling check through the editor's callback.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

class Tools : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.ok()) << KyDynLib::lastError(); }

    // Runs a tool on lines in memory, as the editor's tool runs do.
    int64_t runOnLines(int32_t tool, const std::vector<std::u16string>& lines, const char16_t* address = nullptr)
    {
        job = QXEGetNewHandle(2);
        EXPECT_EQ(QXESetInteger(job, 5001, tool), 0);
        QXESetInteger(job, 5003, 0);
        for (const auto& l : lines)
            QXESetStringW(job, 8002, l.c_str());
        if (address)
            QXESetStringW(job, 8004, address);
        return QXERunJob(0, -1, job, 0);
    }

    ConfigFolder folder;
    BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
    int64_t job = -1;
};

}  // namespace

TEST_F(Tools, MarkupToolsChangeOnlyWhatTheyAreFor)
{
    const struct {
        int32_t tool;
        std::vector<std::u16string> in, out;
        int64_t changedValues;
    } cases[] = {
        {1, {u"<P CLASS=\"X\">Text <B>BOLD</B></P>", u"<!-- <KEEP> --><SCRIPT>if (a<B) x();</SCRIPT>"},
            {u"<p class=\"X\">Text <b>BOLD</b></p>", u"<!-- <KEEP> --><script>if (a<B) x();</script>"}, 0},
        {2, {u"<p class=x>t</p><br/>"}, {u"<P CLASS=x>t</P><BR/>"}, 0},
        {3, {u"<p>Hello <b>world</b><!-- c --></p>", u"<script>var a = \"<b>\";</script>2 &lt; 3"},
            {u"Hello world", u"2 &lt; 3"}, 0},
        {11, {u"<td width=50 class=a\"b nowrap>", u"<img src=x.png alt=\"ok\">"},
             {u"<td width=\"50\" class='a\"b' nowrap>", u"<img src=\"x.png\" alt=\"ok\">"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const int64_t results = runOnLines(c.tool, c.in);
        ASSERT_GE(results, 0);
        EXPECT_EQ(readLines(results, 6002, 12000), c.out);
        EXPECT_EQ(QXEGetFlag(results, 3000, 1), 0);
        EXPECT_EQ(QXEGetFlag(results, 3000, 16), 0);
        EXPECT_EQ(QXEGetFlag(results, 3001, 2), 0);
        EXPECT_EQ(QXEGetInteger2EZ(results, 15016, 0), c.changedValues);
    }
}

TEST_F(Tools, AToolThatChangesNothingSaysSo)
{
    for (int32_t tool : {1, 4, 11}) {
        const int64_t results = runOnLines(tool, {u"<p class=\"a\">x</p>"});
        EXPECT_EQ(QXEGetFlag(results, 3000, 16), 1) << tool;
        EXPECT_EQ(readLines(results, 6002, 12000), std::vector<std::u16string>{u"<p class=\"a\">x</p>"});
    }
}

TEST_F(Tools, MapLinksMakesLinksAbsolute)
{
    const int64_t results = runOnLines(
        16, {u"<a href=\"a.html\">a</a> <img src=i.png> <a href=\"#top\">t</a> <a href=\"mailto:x@example.org\">m</a>"},
        u"https://example.org/dir/page.html");
    EXPECT_EQ(readLines(results, 6002, 12000),
              std::vector<std::u16string>{u"<a href=\"https://example.org/dir/a.html\">a</a> "
                                          u"<img src=\"https://example.org/dir/i.png\"> <a href=\"#top\">t</a> "
                                          u"<a href=\"mailto:x@example.org\">m</a>"});
}

TEST_F(Tools, HtmlTidyRewritesAGoodDocumentAndRefusesABadOne)
{
    const int64_t good = runOnLines(13, {u"<title>T</title>", u"<P>one", u"<P>two"});
    ASSERT_GE(good, 0);
    const auto lines = readLines(good, 6002, 12000);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], u"<!DOCTYPE html>");
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"<p>one</p>"), lines.end());
    EXPECT_EQ(QXEGetFlag(good, 3001, 2), 0);
    EXPECT_EQ(QXEGetFlag(good, 3000, 16), 0);

    const int64_t bad = runOnLines(12, {u"<p><foo>x</foo></p>"});
    ASSERT_GE(bad, 0);
    EXPECT_EQ(QXEGetFlag(bad, 3001, 2), 1);
    EXPECT_EQ(QXEGetFlag(bad, 3000, 1), 1) << "no new version is to be made";
    EXPECT_EQ(u16(QXEGetStringW(job, 8007)),
              u"HTML Tidy did not change the document because it has 1 error that must be fixed first.");
}

TEST_F(Tools, CodePageAndMarkOfAMemoryJobComeBackWithTheResult)
{
    job = QXEGetNewHandle(2);
    QXESetInteger(job, 5001, 1);
    QXESetInteger(job, 5000, 2);
    QXESetInteger(job, 5008, 1252);
    QXESetFlag(job, 2003, 1, 1);
    QXESetStringW(job, 8002, u"<B>x</B>");
    const int64_t results = QXERunJob(0, -1, job, 0);
    EXPECT_EQ(QXEGetIntegerEZ(results, 6023), 1252);
    EXPECT_EQ(QXEGetIntegerEZ(results, 6024), 1);
}

TEST_F(Tools, AFileIsRewrittenInItsOwnFormOnlyWhenResultsAreToBeWritten)
{
    TempDir dir;
    const std::string original = "\xEF\xBB\xBF<P>caf\xC3\xA9</P>\r\n<BR>\r\n";
    const std::string path = dir.write("upper.html", original);
    auto run = [&](bool write) {
        job = QXEGetNewHandle(2);
        QXESetInteger(job, 5001, 1);
        QXESetFlag(job, 2000, 16, 1);
        if (write)
            QXESetFlag(job, 2000, 2, 1);
        QXESetStringW(job, 8000, u16(path).c_str());
        return QXERunJob(0, -1, job, 0);
    };
    const int64_t dry = run(false);
    EXPECT_EQ(QXEGetFlag(dry, 3000, 16), 0);
    EXPECT_EQ(readFile(path), original);
    const int64_t wet = run(true);
    EXPECT_EQ(QXEGetFlag(wet, 3001, 2), 0);
    EXPECT_EQ(readFile(path), "\xEF\xBB\xBF<p>caf\xC3\xA9</p>\r\n<br>\r\n");
    EXPECT_EQ(QXEGetIntegerEZ(wet, 6023), 65001);
    EXPECT_EQ(QXEGetIntegerEZ(wet, 6024), 1);
}

TEST_F(Tools, ConvertWritesUtf8WithLineFeeds)
{
    TempDir dir;
    const std::string path = dir.write("old.txt", "caf\xE9\r\nna\xEFve\r\n");
    job = QXEGetNewHandle(2);
    QXESetInteger(job, 5001, 5);
    QXESetFlag(job, 2000, 16, 1);
    QXESetFlag(job, 2000, 2, 1);
    QXESetStringW(job, 8000, u16(path).c_str());
    const int64_t results = QXERunJob(0, -1, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(readFile(path), "caf\xC3\xA9\nna\xC3\xAFve\n");
    EXPECT_EQ(QXEGetIntegerEZ(results, 6023), 65001);
    EXPECT_EQ(QXEGetIntegerEZ(results, 6024), 0);
    EXPECT_EQ(QXEGetFlag(results, 3000, 16), 0);
}

namespace {
std::vector<std::u16string> askedWords;
int64_t acceptAllBut(const char16_t* word, uint32_t op)
{
    if (op != 1)
        return 0;
    askedWords.push_back(word);
    return std::u16string(word) == u"teh" || std::u16string(word) == u"wrod" ? 0 : 1;
}
}  // namespace

TEST_F(Tools, SpellingIsCheckedThroughTheEditorsCallback)
{
    const int64_t noChecker = runOnLines(9, {u"<p>teh</p>"});
    EXPECT_EQ(QXEGetInteger2EZ(noChecker, 15000, 1), 4) << "no spell checker: one message saying so";

    ASSERT_EQ(QXESetPointer(30002, reinterpret_cast<void*>(&acceptAllBut)), 0);
    askedWords.clear();
    const int64_t results = runOnLines(9, {u"<p title=\"teh\">It's teh", u"\tsecond &amp; <b>wrod</b></p>"});
    QXESetPointer(30002, nullptr);
    ASSERT_GE(results, 0);
    EXPECT_EQ(askedWords, (std::vector<std::u16string>{u"It's", u"teh", u"second", u"wrod"}));
    EXPECT_EQ(QXEGetIntegerEZ(results, 6009), 4);
    EXPECT_EQ(QXEGetIntegerEZ(results, 6020), 2);
    const auto msgs = readMessages(results);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], (Msg{2, 1, 21, u"The word \"teh\" may be misspelled."}));
    EXPECT_EQ(msgs[1], (Msg{2, 2, 18, u"The word \"wrod\" may be misspelled."}));
}
