// The message table of a target's report section: rows, source excerpts and their bounds, and the
// escaping of every engine text. Against the stand-in engine on fixture documents, and against the
// spy engine with scripted messages over a fixture's source lines.
#include "../engine/EngineTestSupport.h"
#include "BatchRunSupport.h"
#include "FileStore.h"
#include "qxespy.h"

#include <regex>
#include <sstream>

using namespace batchtest;

namespace {

constexpr uint32_t SourceUnderErrors = 0x1;     // options' flags
constexpr uint32_t SourceUnderWarnings = 0x2;   // options' flags
constexpr uint32_t SourceUnderMessages = 0x4;   // options' flags
constexpr uint32_t AppendMessageIds = 0x20000;  // options' flags2

// Every stored line gets one line feed, the last included, so an expected file has to end with a
// line feed too. A null line counts as an empty one, because a string cannot be built from a null
// pointer.
std::string tableText(FileStore& store)
{
    std::string out;
    for (size_t i = 0; i < store.getLineCount(); ++i) {
        const char16_t* line = store.getLine(i);
        out += u8(std::u16string(line ? line : u"")) + "\n";
    }
    return out;
}

std::vector<std::u16string> fixtureLines(const std::string& name)
{
    std::vector<std::u16string> lines;
    std::istringstream in(readFile(fixture(name)));
    // getline takes off only the line feed and gives no extra empty line after a final one. A
    // carriage return in the fixture would stay in the line and count as a source column.
    for (std::string line; std::getline(in, line);)
        lines.push_back(w(line));
    return lines;
}

// A job, and a target of it whose report section is open; the engine is bound by the test.
class MessageTable : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        job = std::make_unique<BatchWizardJobClass>(window, -1);
        // Excerpts start out switched on for all three kinds; a test that needs one without them
        // clears its bit.
        job->optionFlags = SourceUnderErrors | SourceUnderWarnings | SourceUnderMessages;
        job->optionFlags2 = 0;
        target = std::make_unique<BatchWizTargetClass>(job.get());
        // table() dereferences this store, so it may be called only while the report section is
        // open.
        target->reportText = new FileStore();
    }
    void TearDown() override
    {
        target->jobhandle = -1;  // freed with the engine
        // Both are released here and not left to the member destructors: the engine is a member of
        // the derived fixtures and is destroyed before the members of this base, so they would
        // outlive it. The target goes first because it was built with the job's pointer.
        target.reset();
        job.reset();
        BatchSandbox::TearDown();
    }
    // A job handle whose memory source is lines.
    int64_t sourceJob(const std::vector<std::u16string>& lines)
    {
        // The handle is only prepared here. validate() runs it, while the scripted edge cases
        // leave it unrun and use it just for its source lines.
        const int64_t handle = QXEGetNewHandle(QXEKindJob);
        QXESetInteger(handle, QXEJobIntSource, QXESourceMemory);
        for (const std::u16string& line : lines)
            QXESetStringW(handle, QXEJobTextAppendLines, line.c_str());
        QXESetInteger(handle, QXEJobIntType, QXEJobTypeValidate);
        QXESetStringW(handle, QXEJobTextFile, u"Not Available");
        return handle;
    }
    std::string table() { return tableText(*target->reportText); }

    enginetest::ConfigFolder configFolder;
    FakeWindow window;
    std::unique_ptr<BatchWizardJobClass> job;
    std::unique_ptr<BatchWizTargetClass> target;
};

// ---- the stand-in engine ----

class MessageTableStandIn : public MessageTable {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        MessageTable::SetUp();
    }
    // Validates lines in memory; the target's job handle keeps them for the excerpts.
    int64_t validate(const std::vector<std::u16string>& lines)
    {
        // The handle is stored before the run and stays in the target afterwards. The return value
        // is the results handle; callers treat a negative one as a failed run.
        target->jobhandle = sourceJob(lines);
        return QXERunJob(0, -1, target->jobhandle, 0);
    }
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_ENGINE_DIR)};
};

TEST_F(MessageTableStandIn, ADocumentsMessagesBecomeRowsWithEscapedTextsAndExcerpts)
{
    job->sourcespread = 20;
    const int64_t results = validate(fixtureLines("message-table/stand-in/document.html"));
    ASSERT_GE(results, 0);
    // Without this check, a document that gave no messages would show up only as a confusing
    // difference from the fixture.
    ASSERT_GT(QXEGetIntegerEZ(results, QXEResultIntMessages), 0);
    target->report_AddMessageTable(results);
    EXPECT_EQ(table(), readFile(fixture("message-table/stand-in/document.table.html")));
}

TEST_F(MessageTableStandIn, AFileTargetsExcerptsComeFromTheFileTheEngineRead)
{
    job->sourcespread = 20;
    target->jobhandle = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(target->jobhandle, QXEJobIntSource, QXESourceFile);
    QXESetStringW(target->jobhandle, QXEJobTextFile, w(fixture("message-table/stand-in/document.html")).c_str());
    const int64_t results = QXERunJob(0, -1, target->jobhandle, 0);
    ASSERT_GE(results, 0);
    target->report_AddMessageTable(results);
    // This is the same expected file as for the lines held in memory, so the kind of source must
    // make no difference to the table.
    EXPECT_EQ(table(), readFile(fixture("message-table/stand-in/document.table.html")));
}

TEST_F(MessageTableStandIn, AnExcerptOfAMegabyteLineIsBoundedBySpreadAndHighlight)
{
    // The line has 3 * 500000 characters of text and 17 of tags, 1500017 in all, with tags at its
    // start, at one third and at two thirds.
    const std::u16string half(500000, u'a');
    const std::u16string line = u"<p>" + half + u"<b>" + half + u"<blink>" + half + u"</p>";
    const int64_t results = validate({u"<!DOCTYPE html><title>t</title>", line});
    ASSERT_GE(results, 0);
    target->report_AddMessageTable(results);
    const std::string text = table();
    const size_t spread = static_cast<size_t>(job->sourcespread);
    // The test sets no spread, so this is the job's default. With it an excerpt may have at most 2
    // * 150 + 7 = 307 source characters.
    EXPECT_EQ(spread, 150u);

    // Per row of line 2: the excerpt's source characters, markup and ellipses taken out.
    const std::regex row("<td class=\"locationcell\">2(?::\\d+)?</td>.*?<p class=\"docsource htmlsource\">(.*?)<br>");
    size_t rows = 0, message = 0;
    for (int64_t i = 1; i <= QXEGetIntegerEZ(results, QXEResultIntMessages); ++i)
        if (QXEGetInteger2EZ(results, QXEMessageLine, i) == 2 && QXEGetInteger2EZ(results, QXEMessageType, i) != 3)
            ++message;
    ASSERT_GT(message, 0u);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it) {
        // Tags and ellipses go first, then each entity becomes one character, so the size counts
        // source characters: "&lt;b&gt;" has 9 characters here but stands for 3.
        std::string excerpt = std::regex_replace((*it)[1].str(), std::regex("</?span[^>]*>|\\.\\.\\."), "");
        excerpt = std::regex_replace(excerpt, std::regex("&(lt|gt|amp|quot);"), "x");
        // The highlight of the stand-in's messages is at most a tag of this line.
        EXPECT_LE(excerpt.size(), 2 * spread + std::string("<blink>").size()) << excerpt.substr(0, 80);
        // Neither tag name in the highlight holds an "a", so an excerpt that is empty or only the
        // tag fails here.
        EXPECT_NE(excerpt.find('a'), std::string::npos);
        ++rows;
    }
    EXPECT_EQ(rows, message);
    // Bounds the whole table, including places the pattern does not look at: with two messages the
    // limit is 4096 * 3 = 12288 bytes, far below one copy of the line.
    EXPECT_LT(text.size(), 4 * 1024u * static_cast<size_t>(message + 1));
}

TEST_F(MessageTableStandIn, NothingIsWrittenWithoutAReportSection)
{
    const int64_t results = validate({u"<p>x"});
    delete target->reportText;
    target->reportText = nullptr;
    target->report_AddMessageTable(results);
    // The call must neither use the missing store nor create one.
    EXPECT_EQ(target->reportText, nullptr);
}

// ---- scripted messages (spy engine) ----

struct Scripted {
    // The rows below are initialised by position, so a new field belongs at the end, with a
    // default. This text is for the reader and is not sent to the spy.
    const char* shows;  // the behaviour the row shows
    int type;
    int line;
    int column;
    int span;
    const char16_t* text;
    int repeats = 0;
    // The names differ from the engine's: category answers QXEMessageFlags, categoryText answers
    // QXECategoryNames and extra answers QXEMessageCategory.
    int category = 0;
    const char16_t* categoryText = nullptr;
    const char16_t* extra = u"";
    int msgId = 7;
};

class MessageTableScripted : public MessageTable {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        spy.reset();
        MessageTable::SetUp();
    }
    // Scripts the messages of results handle 777 (every field of every message, as the table
    // reads them) with the given note text; the source lines are a real job's.
    int64_t script(const std::vector<Scripted>& list, const char16_t* note = u"")
    {
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntMessages, static_cast<int64_t>(list.size()), 1);
        spy.scriptText("QXEGetStringW", QXEResultTextNote, note, 1);
        for (const Scripted& m : list) {
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageType, m.type, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageFlags, m.category, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageLine, m.line, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageCharacter, m.column, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageSpan, m.span, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageRepeats, m.repeats, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageId, m.msgId, 1);
            spy.scriptText("QXEGetString2W", QXEMessageText, m.text, 1);
            spy.scriptText("QXEGetString2W", QXEMessageCategory, m.extra, 1);
            spy.scriptText("QXEGetString6W", QXECategoryNames, m.categoryText, 1);
        }
        return 777;
    }
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
};

// Each row of edge-cases.table.html shows one behaviour; S is 10 here.
TEST_F(MessageTableScripted, EdgeCasesOfLocationTypeAndExcerpt)
{
    job->sourcespread = 10;
    job->optionFlags = SourceUnderErrors | SourceUnderMessages;  // not under warnings
    target->jobhandle = sourceJob(fixtureLines("message-table/edge-cases/source.txt"));
    const std::vector<Scripted> rows = {
        {"line 0: no location, no excerpt", 1, 0, 4, 1, u"on no line"},
        {"column past the end: the last S characters behind ...", 1, 1, 25, 2, u"past the end"},
        {"span past the end: highlight to the end, nothing after", 1, 2, 7, 100, u"long span"},
        {"exactly S characters after the highlight, then ...", 1, 3, 1, 3, u"exactly S after"},
        {"before: S characters behind ..., white space skipped", 1, 4, 18, 4, u"white space before"},
        {"before: all of it without ..., leading white space trimmed", 1, 5, 7, 3, u"short before"},
        {"no column: the whole line of S characters", 1, 5, 0, 0, u"no column"},
        {"a negative span highlights one character", 1, 1, 3, -5, u"negative span"},
        {"a comment gets no excerpt whatever the options", 3, 1, 2, 1, u"comment"},
        {"a warning gets none without its option", 2, 1, 2, 1, u"warning"},
        {"a message gets one with its option", 4, 1, 2, 1, u"message"},
        {"an unknown type: no class, no name, no excerpt", 9, 1, 2, 1, u"odd type"},
        {"repeat count 3 shows (x4)", 2, 0, 0, 0, u"repeated", 3},
        {"a category of 6 characters: no-break space", 2, 0, 0, 0, u"six", 0, 1, u"Layout"},
        {"a category of 7 characters: a space", 2, 0, 0, 0, u"seven", 0, 2, u"Markup7"},
        {"category bit 0x40 adds the note; extra text escaped", 1, 0, 0, 0, u"with note", 0, 0x40, u"<N&>",
         u"<b>&\"x\""},
        {"engine texts escaped; an address linked", 1, 0, 0, 0,
         u"<script>alert(\"x\")</script> & see \"http://example.com/?a=1&b=2\""},
    };
    target->report_AddMessageTable(script(rows, u"<i>note</i> & more"));
    const std::string text = table();
    EXPECT_EQ(text, readFile(fixture("message-table/edge-cases/table.html")));
    // These hold whatever the fixture says: an expected file with raw markup in it would pass the
    // comparison but fail here. Each one covers another source: the message text, the category's
    // extra text and the note.
    EXPECT_EQ(text.find("<script"), std::string::npos);
    EXPECT_EQ(text.find("<b>"), std::string::npos);
    EXPECT_EQ(text.find("<i>"), std::string::npos);
}

// A row is one line of the report; one whose texts bring line breaks is split at each of them, as
// the report's store splits any text, so that the file gets its own line ends there.
TEST_F(MessageTableScripted, RowsAreLinesAndLineBreaksInTheirTextsSplitThem)
{
    target->report_AddMessageTable(script({{"", 1, 0, 0, 0, u"plain"},
                                           {"", 1, 0, 0, 0, u"first\r\nsecond\rthird"},
                                           {"", 1, 0, 0, 0, u"with note", 0, 0x40}},
                                          u"the note"));
    std::vector<std::u16string> rows;
    for (size_t i = 0; i < target->reportText->getLineCount(); ++i) {
        const std::u16string line = target->reportText->getLine(i);
        EXPECT_EQ(line.find_first_of(u"\r\n"), std::u16string::npos) << u8(line);
        const bool row = line.rfind(u"    <tr class=", 0) == 0;
        // Collecting starts at the first message row and then takes every line but the one closing
        // the body, so that continuation lines are kept. Lines after the table are taken too,
        // hence "at least six" below.
        if (row || (!rows.empty() && line.rfind(u"   </tbody>", 0) != 0)) rows.push_back(line);
    }
    ASSERT_GE(rows.size(), 6u);
    EXPECT_NE(rows[0].find(u">plain</span></td></tr>"), std::u16string::npos) << u8(rows[0]);
    EXPECT_NE(rows[1].find(u">first"), std::u16string::npos) << u8(rows[1]);
    EXPECT_EQ(rows[2].rfind(u"second", 0), 0u) << u8(rows[2]);
    EXPECT_EQ(rows[3].rfind(u"third</span></td></tr>", 0), 0u) << u8(rows[3]);
    EXPECT_NE(rows[4].find(u">with note</span>"), std::u16string::npos) << u8(rows[4]);
    EXPECT_EQ(rows[5], u"the note</td></tr>");
}

TEST_F(MessageTableScripted, MessageIdsAreAppendedWhenTheOptionAsks)
{
    // The id is added inside the text's span, and a negative one is shown as NONE.
    job->optionFlags2 = AppendMessageIds;
    target->report_AddMessageTable(script({{"", 1, 0, 0, 0, u"with id", 0, 0, nullptr, u"", 42},
                                           {"", 2, 0, 0, 0, u"without id", 0, 0, nullptr, u"", -1}}));
    const std::string text = table();
    EXPECT_NE(text.find(">with id [MSGID:42]</span>"), std::string::npos) << text;
    EXPECT_NE(text.find(">without id [MSGID:NONE]</span>"), std::string::npos) << text;
}

// ---- message texts ----

TEST(MessageText, PlainTextBecomesEscapedHtmlWithLinks)
{
    struct Row {
        const char16_t* text;
        int32_t id;
        uint32_t flags;
        const char* html;
    };
    // The input is plain text, so "&amp;" is escaped once more. In an address the ampersand is
    // escaped both in the link and in its visible text, and the quotes around it stay outside the
    // link.
    const Row rows[] = {
        {u"a < b & \"c\"", 5, 0, "a &lt; b &amp; &quot;c&quot;"},
        {u"value \"http://h/x?a=1&b\" is bad", 5, 0,
         "value &quot;<a href=\"http://h/x?a=1&amp;b\" title=\"Opens in new window\" target=\"_blank\">"
         "http://h/x?a=1&amp;b</a>&quot; is bad"},
        {u"entity &amp; kept literally", 5, 0, "entity &amp;amp; kept literally"},
        {u"id", 12, BatchWizardJobClass::MessageTextAppendId, "id [MSGID:12]"},
        {u"id", -3, BatchWizardJobClass::MessageTextAppendId, "id [MSGID:NONE]"},
        {u"lone \xD800 surrogate", 0, 0, "lone ? surrogate"},
        {nullptr, 0, 0, ""},
    };
    for (const Row& row : rows) {
        // The store starts with old content, so the result must replace it and not be appended;
        // for the null text that means ending up empty.
        StrStore out(u"old");
        BatchWizardJobClass::getMessageText_HTML(out, row.text, row.id, row.flags);
        EXPECT_EQ(u8(out), row.html) << u8(std::u16string(row.text ? row.text : u""));
    }
}

}  // namespace
