// The engine's tools (case, strip, quote, map links, template, convert, HTML Tidy) and the
// spelling check through the editor's callback.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

// Runs each tool of the engine through its handle interface and compares what comes back, or what
// ends up in a file, with exact expected text. A test fills a job handle with a tool, a source and
// settings, passes it to QXERunJob and reads lines, flags and numbers from the results handle; the
// reason for a refusal is read from the job, not from the results. The fixture keeps the latest
// job in a member for that purpose, so an error text has to be read before the next run replaces
// it. Tests with files work in their own temporary folder and compare raw bytes.
class Tools : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls into an
    // engine that did not load.
    void SetUp() override { ASSERT_TRUE(engine.ok()) << KyDynLib::lastError(); }

    // Runs a tool on lines in memory, as the editor's tool runs do.
    int64_t runOnLines(int32_t tool, const std::vector<std::u16string>& lines, const char16_t* address = nullptr)
    {
        // The handle goes into the member rather than a local, so that a test can still ask this
        // job for its last error after the helper has returned.
        job = QXEGetNewHandle(QXEKindJob);
        EXPECT_EQ(QXESetInteger(job, QXEJobIntType, tool), 0);
        QXESetInteger(job, QXEJobIntSourceOption, 0);
        // One call per line: the text is appended to the job line by line, and the line ends are
        // not part of what is passed.
        for (const auto& l : lines)
            QXESetStringW(job, QXEJobTextAppendLines, l.c_str());
        // Only the link tool's test passes an address, the base its relative links are resolved
        // against; for the other tools the setting is left alone.
        if (address)
            QXESetStringW(job, QXEJobTextAddress, address);
        // The value returned is the results handle. Callers check that it is not negative before
        // they read from it.
        return QXERunJob(0, -1, job, 0);
    }

    // Members are built in this order and destroyed in reverse, so the configuration folder is
    // there before the engine is bound and outlives it. The engine seeds files into that folder,
    // so keep the folder first.
    ConfigFolder folder;
    BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
    // Stays -1 until a test makes its first job.
    int64_t job = -1;
};

}  // namespace

TEST_F(Tools, MarkupToolsChangeOnlyWhatTheyAreFor)
{
    // Each case gives input and output as whole lines, compared as vectors, so a lost or added
    // line fails too. Remove Tags drops the script together with its content but leaves the entity
    // in "2 &lt; 3" undecoded. The case tools leave comments, script text and attribute values
    // alone.
    const struct {
        int32_t tool;
        std::vector<std::u16string> in, out;
        // The count the quote tool reports, 0 for the others. In the quote case it is 3: width=50,
        // class=a"b and src=x.png gain quotes, while alt is quoted already and nowrap has no
        // value. The class value holds a double quote itself, so it is wrapped in single ones.
        int64_t changedValues;
    } cases[] = {
        {QXEJobTypeLowercase, {u"<P CLASS=\"X\">Text <B>BOLD</B></P>", u"<!-- <KEEP> --><SCRIPT>if (a<B) x();</SCRIPT>"},
            {u"<p class=\"X\">Text <b>BOLD</b></p>", u"<!-- <KEEP> --><script>if (a<B) x();</script>"}, 0},
        {QXEJobTypeUppercase, {u"<p class=x>t</p><br/>"}, {u"<P CLASS=x>t</P><BR/>"}, 0},
        // A self-closed svg or math opens no foreign content, but its own attributes are foreign names.
        {QXEJobTypeLowercase, {u"<SVG viewBox=\"0 0 1 1\" preserveAspectRatio=none/><B ID=b>x</B>", u"<MATH definitionURL=\"u\"/><I>"},
            {u"<svg viewBox=\"0 0 1 1\" preserveAspectRatio=none/><b id=b>x</b>", u"<math definitionURL=\"u\"/><i>"}, 0},
        {QXEJobTypeUppercase, {u"<svg viewBox=\"0 0 1 1\"/><b id=b>x</b>", u"<math definitionURL=\"u\"/><i>"},
            {u"<SVG viewBox=\"0 0 1 1\"/><B ID=b>x</B>", u"<MATH definitionURL=\"u\"/><I>"}, 0},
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
        // Together these flags tell a real change from the other outcomes: there is output, it
        // differs from the input, and the run did not fail.
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordTool, QXEResultNoOutput), 0);
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordTool, QXEResultUnchanged), 0);
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed), 0);
        EXPECT_EQ(QXEGetInteger2EZ(results, QXEResultChangedValues, 0), c.changedValues);
    }
}

// Template pages: the case tools change HTML's element and attribute names only. A framework's
// names ([ngClass], @event, v-if, <MyComponent>), template code in text or tags, server code and
// the svg and math elements' own attributes stay as written. In upper case a framework's compiler
// would no longer see HTML's names, so the upper-case tool refuses such a page and changes nothing.
TEST_F(Tools, TheCaseToolsLeaveTemplateSyntaxAndForeignNamesAsWritten)
{
    // A refused case repeats its input as the expected output, since a refusal must hand the text
    // back untouched. The upper-case cases without a refusal show that template braces in text and
    // svg attributes alone do not trigger it; a framework's attribute or a component's name does.
    const struct {
        const char* what;
        int32_t tool;
        std::u16string in, out;
        bool refused;
    } cases[] = {
        {"Angular", QXEJobTypeLowercase,
         u"<DIV [ngClass]=\"c\" *ngIf=\"x\" (itemSelected)=\"f($event)\" #myRef [(ngModel)]=\"m\" CLASS=\"a\">{{ Title }}</DIV>",
         u"<div [ngClass]=\"c\" *ngIf=\"x\" (itemSelected)=\"f($event)\" #myRef [(ngModel)]=\"m\" class=\"a\">{{ Title }}</div>",
         false},
        {"Vue", QXEJobTypeLowercase,
         u"<template><MyComponent :myProp=\"p\" @customEvent=\"h\" v-if=\"ok\" v-on:keyUp.enter=\"k\"></MyComponent><P>x</P></template>",
         u"<template><MyComponent :myProp=\"p\" @customEvent=\"h\" v-if=\"ok\" v-on:keyUp.enter=\"k\"></MyComponent><p>x</p></template>",
         false},
        {"Svelte", QXEJobTypeLowercase, u"{#if ok}<P on:click={go} bind:value={v} CLASS=\"a\">x</P>{/if}",
         u"{#if ok}<p on:click={go} bind:value={v} class=\"a\">x</p>{/if}", false},
        {"Jinja", QXEJobTypeLowercase, u"{{ \"<B>x</B>\" }}{# <P>note</P> #}{% if a %}<P>y</P>{% endif %}",
         u"{{ \"<B>x</B>\" }}{# <P>note</P> #}{% if a %}<p>y</p>{% endif %}", false},
        {"Twig", QXEJobTypeLowercase, u"<DIV CLASS=\"{{ cls }}\" {{ attrs }}>{{ '<EM>'|raw }}</DIV>",
         u"<div class=\"{{ cls }}\" {{ attrs }}>{{ '<EM>'|raw }}</div>", false},
        {"Handlebars", QXEJobTypeLowercase, u"{{#each items}}<LI>{{this}}</LI>{{/each}}{{!-- <B> --}}",
         u"{{#each items}}<li>{{this}}</li>{{/each}}{{!-- <B> --}}", false},
        {"JSP", QXEJobTypeLowercase,
         u"<%@ page import=\"X\" %><c:forEach items=\"${l}\"><TD>${i}</TD></c:forEach><jsp:useBean id=\"b\"/>",
         u"<%@ page import=\"X\" %><c:forEach items=\"${l}\"><td>${i}</td></c:forEach><jsp:useBean id=\"b\"/>", false},
        {"PHP", QXEJobTypeLowercase, u"<?php if ($a > 1) { echo \"<B>\"; } ?><P>z</P>",
         u"<?php if ($a > 1) { echo \"<B>\"; } ?><p>z</p>", false},
        {"svg and math attributes", QXEJobTypeLowercase,
         u"<SVG viewBox=\"0 0 1 1\" preserveAspectRatio=\"none\"/><MATH definitionURL=\"u\"></MATH><MARQUEE>m</MARQUEE>",
         u"<svg viewBox=\"0 0 1 1\" preserveAspectRatio=\"none\"/><math definitionURL=\"u\"></math><marquee>m</marquee>",
         false},
        {"Jinja in upper case", QXEJobTypeUppercase, u"{{ \"<b>x</b>\" }}<p class=\"a\">y</p>",
         u"{{ \"<b>x</b>\" }}<P CLASS=\"a\">y</P>", false},
        {"svg in upper case", QXEJobTypeUppercase, u"<svg viewBox=\"0 0 1 1\"/><p>",
         u"<SVG viewBox=\"0 0 1 1\"/><P>", false},
        {"Angular in upper case", QXEJobTypeUppercase, u"<div *ngIf=\"x\">y</div>", u"<div *ngIf=\"x\">y</div>", true},
        {"Vue in upper case", QXEJobTypeUppercase, u"<template><p v-if=\"a\">x</p></template>",
         u"<template><p v-if=\"a\">x</p></template>", true},
        {"a component in upper case", QXEJobTypeUppercase, u"<MyComponent/><p>x</p>", u"<MyComponent/><p>x</p>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t results = runOnLines(c.tool, {c.in});
        // Holds for refused cases as well: a refusal still gives a valid results handle and shows
        // only in the failed flag and the job's error text.
        ASSERT_GE(results, 0);
        EXPECT_EQ(readLines(results, QXEResultIntLines, QXEResultLineOutput), std::vector<std::u16string>{c.out});
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed), c.refused ? 1 : 0);
        const std::u16string why = u16(QXEGetStringW(job, QXEJobTextLastError));
        if (c.refused) {
            // Only this part of the message is compared, so the words around it may change without
            // breaking the test.
            EXPECT_NE(why.find(u"compiler reads names as written"), std::u16string::npos) << u8(why.c_str());
        }
    }
}

TEST_F(Tools, AToolThatChangesNothingSaysSo)
{
    // The input is already lower case and quoted and holds no template code, so each of the three
    // tools has nothing to do.
    for (int32_t tool : {QXEJobTypeLowercase, QXEJobTypeTemplate, QXEJobTypeQuote}) {
        const int64_t results = runOnLines(tool, {u"<p class=\"a\">x</p>"});
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordTool, QXEResultUnchanged), 1) << tool;
        // Unchanged does not mean no output: the lines still come back, equal to the input.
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
    // The input has no doctype, no html or body and unclosed paragraphs in upper case; Tidy
    // repairs these without treating them as errors, so the run succeeds.
    const int64_t good = runOnLines(QXEJobTypeTidy, {u"<title>T</title>", u"<P>one", u"<P>two"});
    ASSERT_GE(good, 0);
    const auto lines = readLines(good, QXEResultIntLines, QXEResultLineOutput);
    // Fatal, because the next check reads lines[0].
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], u"<!DOCTYPE html>");
    // Looks for a whole line equal to <p>one</p>, so it also depends on Tidy putting the paragraph
    // on a line of its own with no indent.
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"<p>one</p>"), lines.end());
    EXPECT_EQ(QXEGetFlag(good, QXEResultWordStatus, QXEResultFailed), 0);
    EXPECT_EQ(QXEGetFlag(good, QXEResultWordTool, QXEResultUnchanged), 0);

    // An element HTML does not know is an error to Tidy, not a warning, and it refuses to write a
    // document that has one.
    const int64_t bad = runOnLines(QXEJobTypeTidyAsk, {u"<p><foo>x</foo></p>"});
    ASSERT_GE(bad, 0);
    EXPECT_EQ(QXEGetFlag(bad, QXEResultWordStatus, QXEResultFailed), 1);
    EXPECT_EQ(QXEGetFlag(bad, QXEResultWordTool, QXEResultNoOutput), 1) << "no new version is to be made";
    // runOnLines has replaced the job, so this is the second run's message. The unknown element is
    // the one error it counts.
    EXPECT_EQ(u16(QXEGetStringW(job, QXEJobTextLastError)),
              u"HTML Tidy did not change the document because it has 1 error that must be fixed first.");
}

TEST_F(Tools, CodePageAndMarkOfAMemoryJobComeBackWithTheResult)
{
    // Built by hand because runOnLines sets neither a code page nor a mark. The job states a
    // Windows-1252 code page together with a UTF-8 mark, a pair the text itself could not suggest,
    // so both values in the results must come from the job.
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
    const std::string original = "\xEF\xBB\xBF<P>caf\xC3\xA9</P>\r\n<BR>\r\n";
    const std::string path = dir.write("upper.html", original);
    // Makes a fresh job on the same file for each call. The two runs differ only in the option to
    // write results, so any difference in the file comes from that option.
    auto run = [&](bool write) {
        job = QXEGetNewHandle(QXEKindJob);
        QXESetInteger(job, QXEJobIntType, QXEJobTypeLowercase);
        QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
        if (write)
            QXESetFlag(job, QXEJobWordOptions, QXEJobOptWriteResults, 1);
        QXESetStringW(job, QXEJobTextFile, u16(path).c_str());
        return QXERunJob(0, -1, job, 0);
    };
    // The dry run has to come first, as the second run alters the file. It reports that the tool
    // would change the text, yet the bytes on disk stay equal to the original.
    const int64_t dry = run(false);
    EXPECT_EQ(QXEGetFlag(dry, QXEResultWordTool, QXEResultUnchanged), 0);
    EXPECT_EQ(readFile(path), original);
    const int64_t wet = run(true);
    EXPECT_EQ(QXEGetFlag(wet, QXEResultWordStatus, QXEResultFailed), 0);
    // Only the tag names differ from the original: the UTF-8 mark, the two bytes of the accented
    // letter and both CR LF pairs are kept.
    EXPECT_EQ(readFile(path), "\xEF\xBB\xBF<p>caf\xC3\xA9</p>\r\n<br>\r\n");
    // The job names no code page, so 65001 and the mark are what the engine found in the file.
    EXPECT_EQ(QXEGetIntegerEZ(wet, QXEResultIntCodePage), 65001);
    EXPECT_EQ(QXEGetIntegerEZ(wet, QXEResultIntByteOrderMark), 1);
}

TEST_F(Tools, ConvertWritesUtf8WithLineFeeds)
{
    TempDir dir;
    // The bytes E9 and EF are accented letters in Windows-1252 and, placed like this, not valid
    // UTF-8, so the engine has to read the file in a single-byte code page.
    const std::string path = dir.write("old.txt", "caf\xE9\r\nna\xEFve\r\n");
    job = QXEGetNewHandle(QXEKindJob);
    // No target is set, which makes this the test of Convert's defaults: UTF-8, no byte-order
    // mark, LF line ends. E9 becomes C3 A9, EF becomes C3 AF, and each CR LF becomes one LF.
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
    // Bytes before and after, with the three target settings between them. The unchanged flag is a
    // column of its own and not worked out from the bytes: in the last case they stay "x\n" and
    // the flag is still expected to be clear.
    struct Case {
        std::string before;
        int64_t codePage, mark, lineEnds;
        std::string after;
        bool unchanged;
    };
    // The UTF-16 result needs its length spelled out, as its zero bytes would otherwise end the
    // string: 2 bytes of mark and 4 characters of 2 bytes make 10. The literal is split after \xFE
    // because the letter a would be read as another hex digit. The two "x\ry\r" cases differ only
    // in the mark asked for, which alone makes the first of them a change.
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", 1200, 1, QXELineEndLf, std::string("\xFF\xFE" "a\0\n\0b\0\n\0", 10), false},
        {"caf\xC3\xA9\n", 1252, 0, QXELineEndCrLf, "caf\xE9\r\n", false},
        {"x\ry\r", 65001, 1, QXELineEndCr, "\xEF\xBB\xBFx\ry\r", false},
        {"x\ry\r", 65001, 0, QXELineEndCr, "x\ry\r", true},
        {"x\n", 1252, 1, QXELineEndLf, "x\n", false},  // no byte-order mark in Windows-1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        // Every case uses the same file name, so the file is written anew with the case's own
        // bytes before each run.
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
        // Frees the job only after the results have been read and compared. The handle is a local,
        // so the fixture's job member is not left pointing at a freed one.
        QXEFreeHandle(convert, QXEFreeOne);
    }
    // A character the code page lacks: nothing is written, and the job says which.
    const std::string path = dir.write("euro.txt", "5 \xE2\x82\xAC\n");
    // The file holds the euro sign as E2 82 AC, and the target 28591, ISO-8859-1, has no place for
    // it. The tool must refuse instead of writing a substitute, and the file must keep its bytes.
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
// The callback is a plain function pointer with no argument for a test's own data, so the words it
// is asked about are gathered here. The list lives as long as the program and has to be cleared
// before a run that is to be compared.
std::vector<std::u16string> askedWords;
// Stands in for the editor's spell checker: 1 accepts a word, 0 refuses it. Only the two
// misspellings the test plants are refused. Other operations are answered with 0 and not recorded,
// so the list holds checked words alone.
int64_t acceptAllBut(const char16_t* word, uint32_t op)
{
    if (op != QXESpellCheckWord)
        return 0;
    askedWords.push_back(word);
    // The conditional operator binds less tightly than ||, so the 0 applies when either comparison
    // matches.
    return std::u16string(word) == u"teh" || std::u16string(word) == u"wrod" ? 0 : 1;
}
}  // namespace

TEST_F(Tools, SpellingIsCheckedThroughTheEditorsCallback)
{
    // Must run before the callback is set, as it tests what the tool reports when the editor
    // offers no checker.
    const int64_t noChecker = runOnLines(QXEJobTypeSpelling, {u"<p>teh</p>"});
    EXPECT_EQ(QXEGetInteger2EZ(noChecker, QXEMessageType, 1), QXETypeMessage)
        << "no spell checker: one message saying so";

    ASSERT_EQ(QXESetPointer(QXECallbackSpellCheck, reinterpret_cast<void*>(&acceptAllBut)), 0);
    askedWords.clear();
    const int64_t results =
        runOnLines(QXEJobTypeSpelling, {u"<p title=\"teh\">It's teh", u"\tsecond &amp; <b>wrod</b></p>"});
    // Taken back before the first fatal check on the results, so a failure below cannot leave the
    // callback set in the engine.
    QXESetPointer(QXECallbackSpellCheck, nullptr);
    ASSERT_GE(results, 0);
    // Shows what counts as a word: the title attribute's "teh" is not asked about, "It's" stays
    // whole with its apostrophe, and the entity &amp; is skipped. That leaves 4 words checked, 2
    // of them refused.
    EXPECT_EQ(askedWords, (std::vector<std::u16string>{u"It's", u"teh", u"second", u"wrod"}));
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntWordsChecked), 4);
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntWordsRefused), 2);
    const auto msgs = readMessages(results);
    ASSERT_EQ(msgs.size(), 2u);
    // Line and column count from 1 in the source with its markup. The opening tag takes 15
    // characters, "It's" columns 16 to 19 and a space column 20, so "teh" starts at 21. In the
    // second line the tab counts as one column and &amp; as five, which puts "wrod" at 18.
    EXPECT_EQ(msgs[0], (Msg{QXETypeWarning, 1, 21, u"The word \"teh\" may be misspelled."}));
    EXPECT_EQ(msgs[1], (Msg{QXETypeWarning, 2, 18, u"The word \"wrod\" may be misspelled."}));
}

// The profiles shipped beside the engine seed the configuration folder on first use; the current
// profile's libtidy options are the Tidy tool's, and a profile libtidy cannot read refuses the run.
TEST_F(Tools, HtmlTidyRunsWithTheCurrentProfile)
{
    const int64_t config = QXEGetNewHandle(QXEKindEditorConfiguration);
    std::vector<std::u16string> names, hints;
    // There is no count to ask for: the list ends at the first index that gives a null name.
    for (int64_t i = 0; QXEGetString2W(config, QXEConfigTidyProfileName, i); ++i) {
        names.push_back(u16(QXEGetString2W(config, QXEConfigTidyProfileName, i)));
        hints.push_back(u16(QXEGetString2W(config, QXEConfigTidyProfileHint, i)));
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Default", u"HTML5 Indented", u"Minimal Changes", u"XHTML"}));
    for (const auto& hint : hints)
        EXPECT_FALSE(hint.empty());
    EXPECT_TRUE(std::filesystem::exists(folder.dir.file("profiles/XHTML.cfg"))) << "seeded into the folder";

    // Unlike runOnLines, this passes the configuration handle to the run, which is how the profile
    // chosen just before reaches the Tidy tool. The job goes into the member again, so the last
    // error read at the end is that of the last call.
    auto tidy = [&](const char16_t* profile) {
        QXESetStringW(config, QXEConfigTextTidyProfile, profile);
        job = QXEGetNewHandle(QXEKindJob);
        QXESetInteger(job, QXEJobIntType, QXEJobTypeTidy);
        for (const char16_t* l : {u"<title>T</title>", u"<p>one<br>two"})
            QXESetStringW(job, QXEJobTextAppendLines, l);
        return QXERunJob(0, config, job, 0);
    };
    // Searches for a part within a line, because the profiles may indent or wrap the output
    // differently.
    auto has = [](const std::vector<std::u16string>& lines, std::u16string_view part) {
        for (const auto& l : lines)
            if (l.find(part) != std::u16string::npos) return true;
        return false;
    };
    const auto plain = readLines(tidy(u""), QXEResultIntLines, QXEResultLineOutput);
    EXPECT_TRUE(has(plain, u"<br>"));
    EXPECT_FALSE(has(plain, u"xmlns"));
    // Same input, other profile: the break turns into <br /> and the XHTML namespace appears,
    // neither of which the run before may show.
    const auto xhtml = readLines(tidy(u"XHTML"), QXEResultIntLines, QXEResultLineOutput);
    EXPECT_TRUE(has(xhtml, u"<br />")) << "the profile's output-xhtml";
    EXPECT_TRUE(has(xhtml, u"xmlns=\"http://www.w3.org/1999/xhtml\""));

    // A profile of the user's, read again on Reload Profiles; one libtidy refuses stops the run.
    folder.dir.write("profiles/Broken.cfg", "// Not libtidy's\nno-such-option: yes\n");
    // The four shipped profiles hold indexes 0 to 3, so a null name at 4 proves that the new file
    // has not been noticed yet.
    EXPECT_EQ(QXEGetString2W(config, QXEConfigTidyProfileName, 4), nullptr) << "kept until reloaded";
    EXPECT_EQ(QXEHTMLConfiguration(0, config, QXEConfigOpReloadTidyProfiles), 0);
    // The names are kept in alphabetical order, so after the reload "Broken" comes ahead of
    // "Default" and moves the others up by one.
    EXPECT_EQ(u16(QXEGetString2W(config, QXEConfigTidyProfileName, 0)), u"Broken");
    const int64_t broken = tidy(u"Broken");
    EXPECT_EQ(QXEGetFlag(broken, QXEResultWordStatus, QXEResultFailed), 1);
    // The message has to name the profile's file, so that users can tell which one to mend.
    EXPECT_NE(u16(QXEGetStringW(job, QXEJobTextLastError)).find(u"Broken.cfg"), std::u16string::npos);
}

namespace {

// Turns text into UTF-16 bytes, one code unit at a time: U+0141 gives 41 01 in little-endian order
// and 01 41 in big-endian order. No byte-order mark is added; a case that wants one puts it in
// front itself.
std::string utf16(std::u16string_view text, bool bigEndian)
{
    std::string out;
    for (char16_t c : text) {
        const char hi = char(c >> 8), lo = char(c & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

}  // namespace

// Each tool on a file in the code page the programs detect: the file keeps its encoding, its line
// ends and its final line break (or lack of one), only what the tool is for changes, and the
// declaration names the bytes written. Bytes a code page does not read are refused, never
// rewritten.
TEST_F(Tools, EveryToolChangesOnlyWhatItIsForInAFilesOwnEncoding)
{
    TempDir dir;
    struct Case {
        const char* what;
        int32_t tool;
        int32_t codePage;  // as the programs detect it
        std::string name, before, after;
        // Empty means the tool must succeed. Otherwise the run must fail with this text in its
        // message, and the expected bytes equal the original ones.
        std::u16string refusal;  // a part of the reason, when the tool must refuse
    };
    // All three kinds of line end and no final break in one file, so a tool that normalised line
    // ends or added a last one would be caught.
    const std::string mixed = "<P>a\r\n<B>b</B>\n<I>c</I>\rend";
    const std::string xhtml = "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><P>x</P></html>\n";
    // Tags that must keep their case (in PHP and server code, CDATA, a comment, a textarea, xmp
    // and script) beside ones that must change. linearGradient is a name of svg's own and stays,
    // while Class on the b element after the svg becomes lower case again.
    const std::string code = "<?php echo \"<B>\"; ?><% x(\"<TD>\") %><![CDATA[<I>raw</I>]]><!-- <B> -->"
                             "<TEXTAREA><B>t</B></TEXTAREA><XMP><B></XMP><SCRIPT>if (a<B) x();</SCRIPT>"
                             "<SVG viewBox=\"0 0 1 1\"><linearGradient/></SVG><B Class=x>b</B>\n";
    // Positions in the refusals count bytes from 0, mark included: EF BB BF, "<p>" and "caf" take
    // 9 bytes, so the bad E9 is at byte 9. The Shift_JIS text holds 96 7B, whose second byte looks
    // like an opening brace and must not be taken for template code. Some literals are split
    // before a d, which would otherwise join the hex escape. Length 11 keeps the NUL inside its
    // string.
    const std::vector<Case> cases = {
        {"mixed line ends, no final break", QXEJobTypeLowercase, 1252, "mixed.html", mixed,
         "<p>a\r\n<b>b</b>\n<i>c</i>\rend", u""},
        {"ISO-8859-2", QXEJobTypeUppercase, 28592, "latin2.html",
         "<meta charset=\"iso-8859-2\"><p>\xa3\xf3" "d\xbc</p>\n", "<META CHARSET=\"iso-8859-2\"><P>\xa3\xf3" "d\xbc</P>\n", u""},
        {"Shift_JIS with a '{' trail byte", QXEJobTypeLowercase, 932, "sjis.html", "<P>\x93\xfa\x96{</P>\r\n",
         "<p>\x93\xfa\x96{</p>\r\n", u""},
        {"UTF-16 LE without a mark", QXEJobTypeLowercase, 1200, "le.html", utf16(u"<P>\u0141\u00f3d\u017a</P>\n", false),
         utf16(u"<p>\u0141\u00f3d\u017a</p>\n", false), u""},
        {"UTF-16 BE with a mark", QXEJobTypeUppercase, 1201, "be.html", "\xFE\xFF" + utf16(u"<p>\u65e5</p>\r\n", true),
         "\xFE\xFF" + utf16(u"<P>\u65e5</P>\r\n", true), u""},
        {"code, raw text and foreign names", QXEJobTypeLowercase, 65001, "code.html", code,
         "<?php echo \"<B>\"; ?><% x(\"<TD>\") %><![CDATA[<I>raw</I>]]><!-- <B> -->"
         "<textarea><B>t</B></textarea><xmp><B></xmp><script>if (a<B) x();</script>"
         "<svg viewBox=\"0 0 1 1\"><linearGradient/></svg><b class=x>b</b>\n", u""},
        {"Remove Tags keeps no piece of code", QXEJobTypeStrip, 65001, "strip.html",
         "<?php echo \"<B>\"; ?>A<![CDATA[x]]>B<% w(\"<TD>\") %>C<script>if(a<b)x</script><textarea>T</textarea>\r\n",
         "ABCT\r\n", u""},
        {"Quote in Windows-1252 with CR line ends", QXEJobTypeQuote, 1252, "quote.html", "<td width=50>\xe9</td>\r<br>\r",
         "<td width=\"50\">\xe9</td>\r<br>\r", u""},
        {"Convert from ISO-8859-2", QXEJobTypeConvert, 28592, "convert2.html",
         "<meta charset=\"iso-8859-2\"><p>\xa3\xf3" "d\xbc</p>\n", "<meta charset=\"utf-8\"><p>\xc5\x81\xc3\xb3" "d\xc5\xba</p>\n", u""},
        {"Convert from Shift_JIS declared by http-equiv", QXEJobTypeConvert, 932, "convertjis.html",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n<p>\x93\xfa\x96{</p>\r\n",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<p>\xe6\x97\xa5\xe6\x9c\xac</p>\n", u""},
        {"Convert from UTF-16 without a mark", QXEJobTypeConvert, 1200, "convert16.html",
         utf16(u"<meta charset=\"utf-16\"><p>\u00e9</p>\r\n", false), "<meta charset=\"utf-8\"><p>\xc3\xa9</p>\n", u""},
        {"Convert an XML declaration, no final break", QXEJobTypeConvert, 1252, "convert.xml",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<a>\xe9</a>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>\xc3\xa9</a>", u""},
        {"Convert a style sheet's @charset", QXEJobTypeConvert, 28592, "convert.css", "@charset \"iso-8859-2\";\n/* \xa3 */\n",
         "@charset \"utf-8\";\n/* \xc5\x81 */\n", u""},
        {"Template changes nothing", QXEJobTypeTemplate, 1252, "template.html", mixed, mixed, u""},
        {"XHTML keeps its case", QXEJobTypeUppercase, 65001, "page.xhtml", xhtml, xhtml, u"is XHTML"},
        {"a style sheet is no markup", QXEJobTypeLowercase, 65001, "style.css", "p { x: y } /* <P> */\n",
         "p { x: y } /* <P> */\n", u"is a style sheet"},
        {"Remove Tags on a style sheet", QXEJobTypeStrip, 65001, "style2.css", "/* <P> */\n", "/* <P> */\n",
         u"is a style sheet"},
        {"bytes that are not UTF-8", QXEJobTypeUppercase, 65001, "bad.html", "\xEF\xBB\xBF<p>caf\xe9</p>\n",
         "\xEF\xBB\xBF<p>caf\xe9</p>\n", u"holds bytes that are not UTF-8 at byte 9 (0xE9)"},
        {"bytes that are not Shift_JIS", QXEJobTypeLowercase, 932, "badjis.html", "<P>\x81\x20</P>\n", "<P>\x81\x20</P>\n",
         u"holds bytes that are not Shift_JIS at byte 3 (0x81)"},
        {"a NUL byte", QXEJobTypeLowercase, 1252, "nul.html", std::string("<P>a\0b</P>\n", 11),
         std::string("<P>a\0b</P>\n", 11), u"holds a NUL byte, which text does not hold, at byte 4"},
        {"half a UTF-16 character", QXEJobTypeLowercase, 1200, "odd.html", utf16(u"<P>x</P>", false) + "<",
         utf16(u"<P>x</P>", false) + "<", u"ends inside a UTF-16 character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write(c.name, c.before);
        job = QXEGetNewHandle(QXEKindJob);
        QXESetInteger(job, QXEJobIntType, c.tool);
        // Given explicitly, because several cases carry no mark and bytes such as those in
        // ISO-8859-2 do not say which code page they belong to.
        QXESetInteger(job, QXEJobIntCodePage, c.codePage);
        QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
        QXESetFlag(job, QXEJobWordOptions, QXEJobOptWriteResults, 1);
        QXESetStringW(job, QXEJobTextFile, u16(path).c_str());
        const int64_t results = QXERunJob(0, -1, job, 0);
        ASSERT_GE(results, 0);
        // Compared for refusals too: although the job asks for results to be written, a refused
        // file must stay as it was, byte for byte.
        EXPECT_EQ(readFile(path), c.after);
        const std::u16string why = u16(QXEGetStringW(job, QXEJobTextLastError));
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed), c.refusal.empty() ? 0 : 1) << u8(why.c_str());
        if (!c.refusal.empty()) {
            EXPECT_NE(why.find(c.refusal), std::u16string::npos) << u8(why.c_str());
        }
        // Reads as (same bytes and no refusal) ? 1 : 0. A refused file keeps its bytes as well,
        // but that counts as failed and not as unchanged, so only the template case expects 1
        // here.
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordTool, QXEResultUnchanged), c.before == c.after && c.refusal.empty() ? 1 : 0);
        // The error text was copied into a string above, so it no longer depends on the job when
        // the handle is freed.
        QXEFreeHandle(job, QXEFreeOne);
    }
}

// HTML Tidy writes UTF-8 and declares it; a file it rewrites keeps its own encoding, line ends
// and a declaration that names them.
TEST_F(Tools, HtmlTidyKeepsAFilesEncodingAndDeclaresIt)
{
    TempDir dir;
    // The paragraph is left open to give Tidy something to repair, and the declaration, the single
    // byte E9 and the CR LF line ends are the three things that must survive the rewrite.
    const std::string path =
        dir.write("tidy.html", "<!DOCTYPE html>\r\n<html><head><meta charset=\"windows-1252\"><title>T</title></head>"
                               "\r\n<body><p>caf\xe9</body></html>\r\n");
    job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeTidy);
    QXESetInteger(job, QXEJobIntCodePage, 1252);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptWriteResults, 1);
    QXESetStringW(job, QXEJobTextFile, u16(path).c_str());
    const int64_t results = QXERunJob(0, -1, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed), 0) << u8(QXEGetStringW(job, QXEJobTextLastError));
    const std::string after = readFile(path);
    // The closing tag proves that Tidy did its work; the lone E9 before it proves that the text
    // went back to Windows-1252 and was not left as C3 A9.
    EXPECT_NE(after.find("<p>caf\xe9</p>"), std::string::npos) << after;
    EXPECT_NE(after.find("charset=\"windows-1252\""), std::string::npos) << after;
    // Tidy's own declaration must be gone altogether, not just joined by the right one.
    EXPECT_EQ(after.find("utf-8"), std::string::npos) << after;
    // Counts line feeds and those with a carriage return just before them; equal counts mean that
    // no bare LF is left. The test on i keeps the look back from going before the first byte.
    size_t lineFeeds = 0, pairs = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        lineFeeds += after[i] == '\n';
        pairs += after[i] == '\n' && i > 0 && after[i - 1] == '\r';
    }
    EXPECT_EQ(lineFeeds, pairs) << "every line end CR LF, as the file's";
    EXPECT_EQ(after.substr(after.size() - 2), "\r\n");
}
