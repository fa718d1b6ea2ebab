// One-fault pages through the real engine: values and markup the standard refuses (a style's
// type, repeated sandbox tokens, integrity metadata, an empty link, unregistered language
// subtags, xml:lang and xmlns, an end tag with attributes, a missing title where the head ends),
// the obsolete but conforming features a checker must warn of, and markup that is fine or said
// once only.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

class OneFaultPages : public ValidatorTest {};

// A page with `head` after its charset and title (or, `noTitle`, without a title) and `body`;
// the line of the head's and the body's first given line.
struct FaultPage {
    std::string text;
    int64_t headLine, bodyLine;
};

FaultPage faultPage(const std::string& head, const std::string& body, bool noTitle = false)
{
    const std::string top = std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n") +
                            (noTitle ? "" : "<title>Faults</title>\n");
    const int64_t headLine = std::count(top.begin(), top.end(), '\n') + 1;
    const int64_t headLines = head.empty() ? 0 : std::count(head.begin(), head.end(), '\n') + 1;
    return {top + head + (head.empty() ? "" : "\n") + "</head>\n<body>\n" + body + "\n</body>\n</html>\n", headLine,
            headLine + headLines + 2};
}

std::vector<Msg> messagesOf(int64_t configuration, const std::string& text, int32_t mode)
{
    return messagesOfText(configuration, text, mode);
}

std::string messageList(const std::vector<Msg>& messages)
{
    std::string text;
    for (const Msg& m : messages)
        text += std::to_string(m.type) + " " + std::to_string(m.line) + ": " + KyWide::toUtf8(m.text) + "\n";
    return text;
}

// A fault in the head (`inHead`) or the body, at the given line of it (from 1), and a fragment
// of its message.
struct OneFault {
    const char* head;
    const char* body;
    int64_t line;
    const char* message;
};

// Each fault's page (errors only) has an error at the fault's line that holds its message.
template <size_t N>
void expectEachFaultAtItsLine(int64_t configuration, const OneFault (&faults)[N])
{
    for (const OneFault& f : faults) {
        SCOPED_TRACE(f.head ? f.head : f.body);
        const FaultPage page = faultPage(f.head ? f.head : "", f.body ? f.body : "<p>x</p>");
        const int64_t line = (f.head ? page.headLine : page.bodyLine) + f.line - 1;
        const std::vector<Msg> messages = messagesOf(configuration, page.text, QXEModeErrorsOnly);
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const Msg& m) {
            return m.type == QXETypeError && m.line == line && KyWide::toUtf8(m.text).find(f.message) != std::string::npos;
        })) << "line " << line << "\n" << messageList(messages);
    }
}

}  // namespace

// Each page has one fault, an error at its line.
TEST_F(OneFaultPages, EachFaultIsAnErrorAtItsLine)
{
    const OneFault faults[] = {
        {"<style type=\"text/less\">p { color: red; }</style>", nullptr, 1, "Bad value \"text/less\" for attribute \"type\""},
        {nullptr, "<p><iframe sandbox=\"allow-scripts allow-forms allow-scripts\" src=\"a.html\" title=\"a\"></iframe></p>", 1,
         "Duplicate keyword \"allow-scripts\""},
        {"<script src=\"a.js\" integrity=\"abc\"></script>", nullptr, 1, "Expected a hash algorithm"},
        {"<link rel=\"stylesheet\" href=\"a.css\" integrity=\"sha384-a b c\">", nullptr, 1, "Expected a hash algorithm"},
        {"<script src=\"a.js\" integrity=\"sha256-!!\"></script>", nullptr, 1, "Expected a base64-encoded hash"},
        {"<link rel=\"icon\" href=\"\">", nullptr, 1, "Bad value \"\" for attribute \"href\" on element \"link\": Must be non-empty."},
        {nullptr, "<p lang=\"en-ZZZ\">x</p>", 1, "The extlang subtag \"zzz\" is not in the IANA language subtag registry."},
        {nullptr, "<p lang=\"en-AB\">x</p>", 1, "The region subtag \"ab\""},
        {nullptr, "<p lang=\"xx\">x</p>", 1, "The language subtag \"xx\""},
        {nullptr, "<p lang=\"de-Latx\">x</p>", 1, "The script subtag \"latx\""},
        {nullptr, "<p lang=\"de-1996-1996\">x</p>", 1, "given twice"},
        {nullptr, "<p><a href=\"a.html\" hreflang=\"en-ZZZ\">x</a></p>", 1, "The extlang subtag \"zzz\""},
        {nullptr, "<p xml:lang=\"en\">x</p>", 1, "must also have the attribute \"lang\" present with the same value"},
        {nullptr, "<p lang=\"de\" xml:lang=\"en\">x</p>", 1, "with the same value"},
        {nullptr, "<div xmlns=\"http://example.com/ns\">x</div>", 1, "for attribute \"xmlns\" on element \"div\": Only \"http://www.w3.org/1999/xhtml\" is permitted here."},
        {nullptr, "<p>x\n</p class=\"a\">", 2, "End tag had attributes."},
        {nullptr, "<p><span>x</span\n id=\"b\"></p>", 1, "End tag had attributes."},
        {"<script language=\"JavaScript\" type=\"module\"></script>", nullptr, 1, "it is not allowed"},
        {nullptr, "<p><input type=\"nonsense\" name=\"n\"></p>", 1, "Bad value \"nonsense\" for attribute \"type\" on element \"input\""},
        {nullptr, "<form method=\"put\" action=\"a.html\"><p>x</p></form>", 1, "Bad value \"put\" for attribute \"method\""},
        {nullptr, "<ol type=\"x\"><li>a</li></ol>", 1, "Bad value \"x\" for attribute \"type\" on element \"ol\""},
        {nullptr, "<p is=\"Fancy-para\">x</p>", 1, "Bad value \"Fancy-para\" for attribute \"is\""},
        {nullptr, "<p is=\"fancy\">x</p>", 1, "holds a hyphen"},
        {nullptr, "<p is=\"1-para\">x</p>", 1, "starts with a lower-case ASCII letter"},
        {nullptr, "<p is=\"my para-x\">x</p>", 1, "Bad value \"my para-x\" for attribute \"is\""},
        {nullptr, "<p is=\"font-face\">x</p>", 1, "The name is reserved."},
    };
    expectEachFaultAtItsLine(configuration, faults);
}

// A page without a title gets one error, where its head ends (an implied head ends at the first
// tag of the body).
TEST_F(OneFaultPages, AMissingTitleIsSaidWhereTheHeadEnds)
{
    const struct {
        std::string text;
        int64_t line;
    } pages[] = {
        {faultPage("<meta name=\"description\" content=\"d\">\n<link rel=\"stylesheet\" href=\"a.css\">", "<p>x</p>", true).text, 7},
        {"<!DOCTYPE html>\n<html lang=\"en\">\n<meta charset=\"utf-8\">\n<meta name=\"description\" content=\"d\">\n<p>x</p>\n", 5},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.text);
        const std::vector<Msg> messages = messagesOf(configuration, p.text, QXEModeErrorsOnly);
        ASSERT_EQ(messages.size(), 1u) << messageList(messages);
        EXPECT_EQ(messages[0].line, p.line);
        EXPECT_EQ(KyWide::toUtf8(messages[0].text), "Element \"head\" is missing a required instance of child element \"title\".");
    }
}

// The obsolete features the standard still allows are warnings in the modes that show warnings,
// and nothing when only errors are shown; with another value each is an error.
TEST_F(OneFaultPages, ObsoleteButConformingFeaturesAreWarnings)
{
    const OneFault vestiges[] = {
        {nullptr, "<p><a name=\"top\">x</a></p>", 1, "The \"name\" attribute is obsolete."},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" border=\"0\"></p>", 1, "The \"border\" attribute is obsolete."},
        {"<script language=\"JavaScript\" src=\"a.js\"></script>", nullptr, 1,
         "The \"language\" attribute on the \"script\" element is obsolete."},
        {"<script language=\"javascript\" type=\"text/javascript\" src=\"a.js\"></script>", nullptr, 1,
         "The \"language\" attribute on the \"script\" element is obsolete."},
        {"<script src=\"a.js\" charset=\"UTF-8\"></script>", nullptr, 1,
         "The \"charset\" attribute on the \"script\" element is obsolete."},
        {"<script type=\"text/javascript\" src=\"a.js\"></script>", nullptr, 1,
         "The \"type\" attribute is unnecessary for JavaScript resources."},
        {"<style type=\"text/css\">p { color: red; }</style>", nullptr, 1,
         "The \"type\" attribute for the \"style\" element is not needed"},
    };
    for (const OneFault& f : vestiges) {
        SCOPED_TRACE(f.head ? f.head : f.body);
        const FaultPage page = faultPage(f.head ? f.head : "", f.body ? f.body : "<p>x</p>");
        const int64_t line = (f.head ? page.headLine : page.bodyLine) + f.line - 1;
        for (int32_t mode : {QXEModeFull, QXEModeErrorsWarnings}) {
            const std::vector<Msg> messages = messagesOf(configuration, page.text, mode);
            ASSERT_FALSE(messages.empty()) << "mode " << mode;
            for (const Msg& m : messages) {
                EXPECT_EQ(m.type, QXETypeWarning) << messageList(messages);
                EXPECT_EQ(m.line, line) << messageList(messages);
            }
            EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const Msg& m) {
                return KyWide::toUtf8(m.text).find(f.message) != std::string::npos;
            })) << messageList(messages);
        }
        EXPECT_EQ(messageList(messagesOf(configuration, page.text, QXEModeErrorsOnly)), "");
    }
    // With other values: errors.
    const OneFault faults[] = {
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" border=\"1\"></p>", 1, "The \"border\" attribute on the \"img\" element is obsolete."},
        {"<script src=\"a.js\" charset=\"iso-8859-1\"></script>", nullptr, 1, "The \"charset\" attribute on the \"script\""},
        {"<script language=\"vbscript\" src=\"a.js\"></script>", nullptr, 1, "The \"language\" attribute on the \"script\""},
    };
    expectEachFaultAtItsLine(configuration, faults);
}

// Markup once called wrong, or said twice: a slot's empty name is fine; a comment closed by
// "--!>" is one error; registered, grandfathered and private-use language tags, integrity
// metadata with several hashes and options, xml:lang with the same lang and the XHTML
// namespace are fine.
TEST_F(OneFaultPages, ValidMarkupGetsNoErrorAndAFaultOneMessage)
{
    const char* const valid[] = {
        "<template><slot name=\"\"></slot><slot name=\"a b\"></slot></template>",
        "<p lang=\"zh-yue-Hant-HK\">a</p><p lang=\"en-GB-oed\">b</p><p lang=\"x-klingon\">c</p><p lang=\"qaa\">d</p>"
        "<p lang=\"de-DE-1996\">e</p><p lang=\"en-US-u-ca-gregory-x-mine\">f</p><p lang=\"sr-Latn-RS\">g</p>"
        "<p lang=\"es-419\">h</p>",
        "<p xml:lang=\"en\" lang=\"EN\">x</p><div xmlns=\"http://www.w3.org/1999/xhtml\">y</div>",
        "<p><iframe sandbox=\"allow-scripts allow-forms\" src=\"a.html\" title=\"a\"></iframe></p>",
        "<script src=\"a.js\" integrity=\"sha384-oqVuAfXRKap7fdgcCY5uykM6+R9GqQ8K/uxy9rx7HNQlGYl1kPzQho1wx4JwY8wC "
        "sha512-Q2bFTOhEALkN8hOms2FKTDLy7eugP2zFZ1T8LCvX42Fp3WoNr3bjZSAHeOsHrbV1Fu9/A0EzCinRE7Af1ofPrw==?ct=js\" "
        "crossorigin=\"anonymous\"></script>",
        "<p><a href=\"a.html\">x</a> <a href=\"#top\" hreflang=\"fr-CA\">y</a></p>",
        "<p is=\"fancy-para\">a</p><p is=\"my-\xC3\xA9l\xC3\xA9ment.v2_x\">b</p><ol type=\"A\"><li>c</li></ol>"
        "<form method=\"dialog\"><p><input type=\"DATETIME-LOCAL\" name=\"d\"></p></form>",
    };
    for (const char* body : valid) {
        SCOPED_TRACE(body);
        EXPECT_EQ(messageList(messagesOf(configuration, faultPage("", body).text, QXEModeErrorsOnly)), "");
    }
    const FaultPage comment = faultPage("", "<p>x</p>\n<!-- a --!>\n<p>y</p>");
    const std::vector<Msg> messages = messagesOf(configuration, comment.text, QXEModeFull);
    ASSERT_EQ(messages.size(), 1u) << messageList(messages);
    EXPECT_EQ(messages[0].line, comment.bodyLine + 1);
    EXPECT_EQ(KyWide::toUtf8(messages[0].text), "Comment closed by \"--!>\". Use \"-->\" to end a comment properly.");
}

// A value holding a line break is quoted with "↩" in its message, by the tree's checks and
// libtidy's alike: each message is one line of the report, of the output file, of the XML and
// of the CSV.
TEST_F(OneFaultPages, EachMessageIsOneLineInEveryReport)
{
    TempDir dir;
    const std::string out = dir.file("report.txt");
    const std::string page = dir.write("breaks.html", faultPage("", "<p><a id=\"Two\nwords\" href=\"#x\r\ny\">a</a>\n<input name=\"q\" type=\"number\" "
                                  "value=\"1\n2\"><span lang=\"e\nn\">b</span><input type=\"nonsense\nx\" name=\"r\"></p>")
                          .text);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
    QXESetStringW(job, QXEJobTextFile, u16(page).c_str());
    QXESetStringW(job, QXEJobTextOutputFile, u16(out).c_str());
    const int64_t results = QXERunJob(0, configuration, job, 0);
    ASSERT_GE(results, 0);
    const std::vector<Msg> messages = readMessages(results);
    ASSERT_GE(messages.size(), 5u) << messageList(messages);
    for (const Msg& m : messages)
        EXPECT_EQ(m.text.find_first_of(u"\r\n"), std::u16string::npos) << messageList(messages);
    for (const char* quoted : {"\"Two\u21A9words\"", "\"#x\u21A9y\"", "\"1\u21A92\"", "\"e\u21A9n\""})
        EXPECT_NE(messageList(messages).find(quoted), std::string::npos) << quoted << "\n" << messageList(messages);
    const std::string report = readFile(out);
    EXPECT_EQ(size_t(std::count(report.begin(), report.end(), '\n')), messages.size()) << report;
    size_t xml = 0, csv = 0;
    for (int64_t i = 0; const char16_t* l = QXEGetString2W(results, QXEResultLineXml, i); ++i, ++xml)
        EXPECT_EQ(std::u16string_view(l).find_first_of(u"\r\n"), std::u16string_view::npos);
    for (int64_t i = 0; const char16_t* l = QXEGetString2W(results, QXEResultLineCsv, i); ++i, ++csv)
        EXPECT_EQ(std::u16string_view(l).find_first_of(u"\r\n"), std::u16string_view::npos);
    EXPECT_EQ(xml, messages.size() + 3);
    EXPECT_EQ(csv, messages.size() + 1);
}

// At most the set number of errors per document (1,000 unless set), the first in the page, the
// engine's own and libtidy's alike; a last message, in every mode, says how many more were left
// out.
TEST_F(OneFaultPages, TheErrorCapHolds)
{
    std::string body;
    for (int i = 0; i < 1500; ++i)
        body += "<p><font>x</font> <a href=\"a b.html\">y</a></p>\n";
    const FaultPage page = faultPage("", body);
    for (const int64_t cap : {int64_t(0), int64_t(10)}) {
        SCOPED_TRACE("cap " + std::to_string(cap));
        if (cap > 0) {
            ASSERT_EQ(QXESetInteger(configuration, QXEConfigIntMaxErrors, cap), 0);
        }
        const int64_t most = cap > 0 ? cap : 1000;
        const std::vector<Msg> messages = messagesOf(configuration, page.text, QXEModeErrorsOnly);
        ASSERT_EQ(messages.size(), size_t(most + 1));
        EXPECT_EQ(messages[size_t(most - 1)].line, page.bodyLine + (most - 1) / 2);
        EXPECT_EQ(KyWide::toUtf8(messages.back().text), "More than " + std::to_string(most) + " errors: the other " +
                                                            std::to_string(3000 - most) +
                                                            ", from this line on, were left out.");
        EXPECT_EQ(messages.back().line, page.bodyLine + most / 2);
        EXPECT_EQ(messages.back().type, QXETypeMessage);
    }
}
