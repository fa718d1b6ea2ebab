// qmvcmd -format (results as JSON or GNU error lines), -groups (message groups for one command
// line) and -E with a window class (the window is told, or the command fails): through the built
// program and the real engine, with the spy engine where a message needs fields the checks do not
// fill yet.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <fstream>

#include "../platform/ProgramRunSupport.h"
#include "KyMessageWindow.h"
#include "ProcessorTestSupport.h"
#include "QMVCmdReport.h"

using namespace qmvtest;

namespace {

using programtest::Outcome;

constexpr const char* MarkupError = "<img> lacks \"alt\" attribute";
constexpr const char* AltFailure = "[WCAG 2.2 A, 1.1.1; F65]";

// A page whose one fault is an image without a text alternative, at line 6.
const std::string OneFaultPage = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Page</title></head>\n"
                                 "<body>\n<main><h1>Page</h1>\n<img src=\"cat.png\">\n</main>\n</body>\n</html>\n";
const std::string CleanPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>x</p></body></html>\n";

// The document parsed by a strict reader; a failure names the offset and the text.
QJsonObject parsedJson(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << " at " << error.offset << " of:\n"
        << text;
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

std::string str(const QJsonValue& value)
{
    return value.toString().toStdString();
}

class ReportRuns : public ::testing::Test {
protected:
    Outcome qmvcmd(const std::vector<std::string>& arguments)
    {
        return programtest::run(QMVCMD_PROGRAM, arguments, user.dir.path());
    }
    std::string page(const std::string& name, const std::string& html = OneFaultPage)
    {
        return user.dir.write(name, html);
    }
    IsolatedUser user;
};

}  // namespace

// ---- what the formats write ----

TEST(ReportFormatsText, JsonHoldsEveryFieldWithNullsForWhatIsNotKnownAndEscapesWhatMustBe)
{
    QMVCmdReport::Message full;
    full.type = QXETypeWarning;
    full.line = 3;
    full.character = 7;
    full.endLine = 4;
    full.endCharacter = 2;
    full.id = 10016;
    full.rule = u"html.attr.missing-required";
    full.group = u"accessibility";
    full.category = u"Text Alternatives";
    // Quotes, a backslash, line ends, a tab, other control characters, a line separator, a
    // character beyond the first plane and a lone surrogate (a name's byte that is not UTF-8).
    full.text = u"say \"hi\" \\ now\r\n\ttab \x01\x1f \u2028 caf\u00e9 \U0001F600 lone \xdc80.";
    QMVCmdReport::Message bare;
    bare.type = QXETypeComment;
    bare.id = 5;
    bare.text = u"nowhere";
    QMVCmdReport::Document named;
    named.file = u"dir/p\u00e4ge \"1\".html";
    named.errors = 0;
    named.warnings = 1;
    named.messages = {full, bare};
    QMVCmdReport::Document unnamed;
    unnamed.hasFile = false;

    const std::string text = QMVCmdReport::json({named, unnamed});
    for (unsigned char c : text)
        EXPECT_FALSE(c < 0x20 && c != '\n') << "a raw control character in:\n" << text;
    EXPECT_NE(text.find("\\u2028"), std::string::npos) << text;
    const QJsonObject root = parsedJson(text);
    const QJsonArray documents = root["documents"].toArray();
    ASSERT_EQ(documents.size(), 2);
    const QJsonObject first = documents[0].toObject();
    EXPECT_EQ(str(first["file"]), "dir/p\u00e4ge \"1\".html");
    EXPECT_EQ(first["errors"].toInt(), 0);
    EXPECT_EQ(first["warnings"].toInt(), 1);
    const QJsonArray messages = first["messages"].toArray();
    ASSERT_EQ(messages.size(), 2);
    const QJsonObject m = messages[0].toObject();
    EXPECT_EQ(str(m["rule"]), "html.attr.missing-required");
    EXPECT_EQ(str(m["severity"]), "warning");
    EXPECT_EQ(str(m["group"]), "accessibility");
    EXPECT_EQ(str(m["category"]), "Text Alternatives");
    EXPECT_EQ(m["line"].toInt(), 3);
    EXPECT_EQ(m["column"].toInt(), 7);
    EXPECT_EQ(m["endLine"].toInt(), 4);
    EXPECT_EQ(m["endColumn"].toInt(), 2);
    EXPECT_EQ(m["id"].toInt(), 10016);
    EXPECT_EQ(m["message"].toString().toStdU16String(),
              u"say \"hi\" \\ now\r\n\ttab \x01\x1f \u2028 caf\u00e9 \U0001F600 lone \ufffd.");
    // Every key is there; what the engine left empty or at 0 is null.
    const QJsonObject b = messages[1].toObject();
    EXPECT_EQ(str(b["severity"]), "comment");
    for (const char* key : {"rule", "group", "category", "line", "column", "endLine", "endColumn"})
        EXPECT_TRUE(b.contains(key) && b[key].isNull()) << key;
    EXPECT_EQ(b["id"].toInt(), 5);
    const QJsonObject second = documents[1].toObject();
    EXPECT_TRUE(second.contains("file") && second["file"].isNull());
    EXPECT_TRUE(second["messages"].toArray().isEmpty());

    EXPECT_EQ(parsedJson(QMVCmdReport::json({}))["documents"].toArray().size(), 0);
}

TEST(ReportFormatsText, GnuLinesSayAsMuchOfThePlaceAsIsKnown)
{
    const struct {
        int64_t type, line, character, endLine, endCharacter;
        const char16_t* rule;
        std::string expected;
    } cases[] = {
        {QXETypeError, 6, 1, 6, 20, u"html.attr.missing-required",
         "a.html:6.1-6.20: error: two lines [html.attr.missing-required]\n"},
        {QXETypeWarning, 6, 1, 0, 0, u"", "a.html:6.1: warning: two lines\n"},
        {QXETypeError, 6, 0, 0, 0, u"css.value.mismatch", "a.html:6: error: two lines [css.value.mismatch]\n"},
        {QXETypeComment, 0, 0, 0, 0, u"", "a.html: info: two lines\n"},
        {QXETypeMessage, 2, 3, 9, 0, u"", "a.html:2.3-9: info: two lines\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QMVCmdReport::Message m;
        m.type = c.type;
        m.line = c.line;
        m.character = c.character;
        m.endLine = c.endLine;
        m.endCharacter = c.endCharacter;
        m.rule = c.rule;
        m.text = u"two\nlines";
        QMVCmdReport::Document d;
        d.file = u"a.html";
        d.messages = {m};
        EXPECT_EQ(QMVCmdReport::gnu(d), c.expected);
    }
}

// ---- through the program ----

// The formats change what is written, never the exit status; each writes where the text does.
TEST_F(ReportRuns, EachFormatWritesEveryDocumentWhereTheTextWouldGoWithTheSameExitStatus)
{
    page("a.html");
    page("b b.html", CleanPage);
    const Outcome text = qmvcmd({"-R1", "-E(stdout)", "a.html", "b b.html"});
    const Outcome json = qmvcmd({"-R1", "-format", "json", "-E(stdout)", "a.html", "b b.html"});
    const Outcome gnu = qmvcmd({"-R1", "-FORMAT", "GNU", "-E(stdout)", "a.html", "b b.html"});
    EXPECT_EQ(text.status, 1) << "the missing alternative, one error carrying its criterion";
    EXPECT_EQ(json.status, text.status);
    EXPECT_EQ(gnu.status, text.status);
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(gnu.err, "");

    const QJsonArray documents = parsedJson(json.out)["documents"].toArray();
    ASSERT_EQ(documents.size(), 2) << json.out;
    EXPECT_EQ(str(documents[0].toObject()["file"]), "a.html");
    EXPECT_EQ(str(documents[1].toObject()["file"]), "b b.html");
    EXPECT_EQ(documents[0].toObject()["errors"].toInt(), 1);
    EXPECT_TRUE(documents[1].toObject()["messages"].toArray().isEmpty());
    bool found = false;
    for (const QJsonValue& v : documents[0].toObject()["messages"].toArray()) {
        const QJsonObject m = v.toObject();
        if (str(m["message"]) != std::string(MarkupError) + ". " + AltFailure) continue;
        found = true;
        EXPECT_EQ(str(m["severity"]), "error");
        EXPECT_EQ(m["line"].toInt(), 6);
        EXPECT_EQ(m["column"].toInt(), 1);
        EXPECT_EQ(m["id"].toInt(), QXEMessageIdMissingAttribute);
        EXPECT_EQ(str(m["rule"]), "html.img.alt-missing");
        EXPECT_EQ(str(m["group"]), "accessibility");
        EXPECT_EQ(m["endLine"].toInt(), 6);
        EXPECT_EQ(m["endColumn"].toInt(), 20);
    }
    EXPECT_TRUE(found) << json.out;

    EXPECT_NE(gnu.out.find(std::string("a.html:6.1-6.20: error: ") + MarkupError + ". " + AltFailure + " [html.img.alt-missing]\n"),
              std::string::npos) << gnu.out;
    EXPECT_EQ(gnu.out.find("==>"), std::string::npos) << "no headings: each line names its file";
    EXPECT_EQ(gnu.out.find("b b.html"), std::string::npos) << "a clean page has no line";

    // To a results file: the whole run's document there, nothing on standard output.
    const Outcome toFile = qmvcmd({"-format", "json", "-outputfile", "results.json", "a.html", "b b.html"});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(parsedJson(readFile(user.dir.file("results.json")))["documents"].toArray().size(), 2);
    const Outcome unwritable = qmvcmd({"-format", "gnu", "-outputfile", "no/such/folder.txt", "a.html"});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("Cannot write the results file \"no/such/folder.txt\": No such file or directory."),
              std::string::npos)
        << unwritable.err;

    // Nothing validated: still a document for the reader.
    const Outcome missing = qmvcmd({"-format", "json", "-E(stdout)", "missing.html"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(parsedJson(missing.out)["documents"].toArray().size(), 0);
}

// -format is read before the command word: it is never the command F; a command file's lines add
// to the line's one document unless they name a format of their own.
TEST_F(ReportRuns, FormatIsALeadingOptionAndACommandFileAddsToItsDocument)
{
    page("a.html");
    page("b.html");
    const std::string jobs = user.dir.write("jobs.txt", "\"-E(stdout)\" a.html\n\"-E(stdout)\" b.html\n"
                                                        "-format text \"-E(stdout)\" a.html\n");
    const Outcome o = qmvcmd({"-format", "json", "-F", jobs});
    EXPECT_EQ(o.status, 0) << o.err;
    const size_t textAt = o.out.find("Error in line 6 at character 1: ");
    ASSERT_NE(textAt, std::string::npos) << "the text line's report: " << o.out;
    // The text line runs before the run's document is written at its end.
    const std::string json = o.out.substr(o.out.find("{\"documents\""));
    const QJsonArray documents = parsedJson(json)["documents"].toArray();
    ASSERT_EQ(documents.size(), 2) << o.out;
    EXPECT_EQ(str(documents[0].toObject()["file"]), "a.html");
    EXPECT_EQ(str(documents[1].toObject()["file"]), "b.html");
}

TEST_F(ReportRuns, AnUnknownFormatOrGroupIsRefusedNamingTheValidOnes)
{
    page("a.html");
    const struct {
        std::vector<std::string> option;
        std::string named;
    } cases[] = {
        {{"-format", "xml"}, "\"text\", \"json\", \"gnu\""},
        {{"-format", ""}, "\"text\", \"json\", \"gnu\""},
        {{"-groups", "seo,bogus"}, "\"bogus\""},
        {{"-groups", "no-"}, "\"no-\""},
        {{"-groups", "css,,seo"}, "lacks a group name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option[0] + " " + c.option[1]);
        std::vector<std::string> arguments = c.option;
        arguments.insert(arguments.end(), {"-E(stdout)", "a.html"});
        const Outcome o = qmvcmd(arguments);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "") << "nothing is validated";
        EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
        if (c.option[0] == "-groups") {
            EXPECT_NE(o.err.find("extended, accessibility, css, tidy, nsgmls, php, javascript, seo, jslint, mobile, "
                                 "jshint, security"),
                      std::string::npos)
                << o.err;
        }
    }
}

// -groups switches groups over the stored settings for its line only, and stores nothing.
TEST_F(ReportRuns, GroupsSwitchTheStoredSettingsForTheLineOnly)
{
    page("a.html");
    // With the stored default (accessibility on).
    EXPECT_NE(qmvcmd({"-E(stdout)", "a.html"}).out.find(AltFailure), std::string::npos);
    const Outcome off = qmvcmd({"-groups", "no-accessibility", "-E(stdout)", "a.html"});
    EXPECT_EQ(off.out.find(AltFailure), std::string::npos) << off.out;
    EXPECT_NE(off.out.find(MarkupError), std::string::npos) << off.out;

    // Stored off, as Options would store it.
    const std::string settings = user.dir.file("engine/Default.qxecfg");
    std::string stored = readFile(settings);
    const std::string on = "flag.1021=" + std::to_string(QXEConfigAccessibilityOn) + "\n";
    ASSERT_NE(stored.find(on), std::string::npos) << stored;
    stored.replace(stored.find(on), on.size(), "flag.1021=0\n");
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << stored;
    ASSERT_EQ(qmvcmd({"-E(stdout)", "a.html"}).out.find(AltFailure), std::string::npos);

    const struct {
        const char* groups;
        bool accessibility;
    } cases[] = {
        {"accessibility", true},
        {"ACCESSIBILITY, seo", true},
        {"all", true},
        {"all,no-accessibility", false},
        {"accessibility,no-accessibility", false},
        {"seo,mobile,security", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups);
        const Outcome o = qmvcmd({"-R1", "-groups", c.groups, "-E(stdout)", "a.html"});
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out.find(AltFailure) != std::string::npos, c.accessibility) << o.out;
        // The missing alternative is one error whatever the groups; other groups may add theirs,
        // and -R1 counts every error the report lists.
        const std::string lines = "\n" + o.out;
        int errors = 0;
        for (size_t at = lines.find("\nError"); at != std::string::npos; at = lines.find("\nError", at + 1))
            ++errors;
        EXPECT_GE(errors, 1) << o.out;
        EXPECT_EQ(o.status, errors) << o.out;
    }
    EXPECT_EQ(readFile(settings), stored) << "nothing stored changes";

    // A command file's next line validates with the stored settings again.
    const std::string jobs =
        user.dir.write("jobs.txt", "-groups accessibility \"-E(stdout)\" a.html\n\"-E(stdout)\" a.html\n");
    const Outcome o = qmvcmd({"-F", jobs});
    size_t failures = 0;
    for (size_t at = o.out.find(AltFailure); at != std::string::npos; at = o.out.find(AltFailure, at + 1))
        ++failures;
    EXPECT_EQ(failures, 1u) << o.out;
}

// The JSHint and JSLint groups are off by default, on for one line with -groups, and on for every
// line when the settings store them so; a fault both name is one message.
TEST_F(ReportRuns, ScriptHabitGroupsFollowGroupsAndTheStoredSettings)
{
    page("loose.js", "let n = 0;\nif (n == 1) alert(n);\n");
    const std::string jshint = "Warning in line 2 at character 5: Expected \"===\" or \"!==\" and instead saw \"==\": "
                               "it converts its operands' types first (jshint.eqeqeq).\n";
    const std::string jslint = "Warning in line 2 at character 5: Expected \"===\" or \"!==\" and instead saw \"==\" "
                               "(jslint.eqeq).\n";
    EXPECT_EQ(qmvcmd({"-E(stdout)", "loose.js"}).out, "");
    EXPECT_EQ(qmvcmd({"-groups", "jshint", "-E(stdout)", "loose.js"}).out, jshint);
    // A fault both groups name is said once, by JSHint's rule.
    EXPECT_EQ(qmvcmd({"-groups", "jshint,jslint", "-E(stdout)", "loose.js"}).out, jshint);

    const std::string settings = user.dir.file("engine/Default.qxecfg");
    std::string stored = readFile(settings);
    ASSERT_EQ(stored.find("flag.1037="), std::string::npos) << stored;
    stored += "flag.1037=" + std::to_string(QXEConfigGroupOn) + "\n";
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << stored;
    EXPECT_EQ(qmvcmd({"-E(stdout)", "loose.js"}).out, jslint);
    EXPECT_EQ(qmvcmd({"-groups", "no-jslint", "-E(stdout)", "loose.js"}).out, "");
}

// A window of the class is told where the results are; none there fails the command, never
// silently.
TEST_F(ReportRuns, NotifyingAWindowTellsItOrFailsWithExit2)
{
    page("a.html");
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string said;
    } failures[] = {
        {{"-E(NoSuchClass,1234)", "a.html"}, 2, "find the (NoSuchClass Window."},
        {{"-ENoSuchClass,1234", "a.html"},
         2,
         "notify the NoSuchClass Window that an HTML document has been validated (WM_USER+1234)."},
        {{"-R1", "-ENoSuchClass,7", "a.html"}, 254, "find the NoSuchClass Window."},
        {{"-H", "a.html"}, 2, "find the TfHomeSiteMessageWindow Window."},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.arguments[c.arguments.size() - 2]);
        const Outcome o = qmvcmd(c.arguments);
        EXPECT_EQ(o.status, c.status);
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    }

    KyMessageWindow::Listener window;
    ASSERT_TRUE(window.listen(u"QmvTestWindow"));
    const Outcome told = qmvcmd({"-outputfile", "results.txt", "-EQmvTestWindow,5", "a.html"});
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(told.err, "");
    std::u16string text;
    KyMessageWindow::Received got = KyMessageWindow::Received::Dropped;
    // The lookup's probe comes first and brings no message.
    for (int i = 0; i < 4 && got != KyMessageWindow::Received::Message && got != KyMessageWindow::Received::Nothing;
         ++i)
        got = window.receive(text);
    EXPECT_EQ(got, KyMessageWindow::Received::Message);
    EXPECT_EQ(u8(text), user.dir.file("results.txt"));
    EXPECT_NE(readFile(user.dir.file("results.txt")).find(MarkupError), std::string::npos);
}

// Fields the engine's checks do not fill yet reach both formats: a scripted rule, group and end.
class ReportFields : public ProcessorTest {};

TEST_F(ReportFields, RuleGroupAndEndOfAMessageReachBothFormats)
{
    const std::string p = doc("page.html", OneFaultPage);
    spy.scriptText("QXEGetString2W", QXEMessageRule, u"html.attr.missing-required", -1);
    spy.scriptText("QXEGetString2W", QXEMessageGroup, u"accessibility", -1);
    spy.scriptInteger("QXEGetInteger2EZ", QXEMessageEndLine, 6, -1);
    spy.scriptInteger("QXEGetInteger2EZ", QXEMessageEndCharacter, 20, -1);

    EXPECT_EQ(run("-groups no-accessibility -format json -outputfile out.json page.html"), 0);
    const QJsonArray messages =
        parsedJson(readFile(user.dir.file("out.json")))["documents"].toArray()[0].toObject()["messages"].toArray();
    ASSERT_FALSE(messages.isEmpty());
    const QJsonObject m = messages[0].toObject();
    EXPECT_EQ(str(m["rule"]), "html.attr.missing-required");
    EXPECT_EQ(str(m["group"]), "accessibility");
    EXPECT_EQ(m["endLine"].toInt(), 6);
    EXPECT_EQ(m["endColumn"].toInt(), 20);

    EXPECT_EQ(run("-groups no-accessibility -format gnu -outputfile out.txt page.html"), 0);
    EXPECT_EQ(readFile(user.dir.file("out.txt")),
              std::string("page.html:6.1-6.20: error: ") + MarkupError + " [html.attr.missing-required]\n");

    // The group switch is set around the run and put back.
    const std::vector<std::string> log = calls();
    const std::string off = spyCall("QXESetFlag", "cfg", QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 0);
    const std::string back = spyCall("QXESetFlag", "cfg", QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 1);
    size_t offAt = log.size(), runAt = log.size(), backAt = log.size();
    for (size_t i = 0; i < log.size(); ++i) {
        if (offAt == log.size() && log[i].rfind(off, 0) == 0)
            offAt = i;
        else if (offAt < log.size() && runAt == log.size() && log[i].rfind("QXERunJob(", 0) == 0)
            runAt = i;
        else if (runAt < log.size() && backAt == log.size() && log[i].rfind(back, 0) == 0)
            backAt = i;
    }
    EXPECT_LT(offAt, runAt);
    EXPECT_LT(runAt, backAt);
    EXPECT_LT(backAt, log.size()) << "the stored value is put back after the run";
}
