// Scripts through the engine library: .js documents, script elements, event handlers and
// javascript: URLs of HTML and XHTML pages, the fields of their messages (rule id, group,
// category, id, end), and the JavaScript Lint group of the configuration.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace enginetest;

namespace {

struct ScriptMsg {
    int64_t type, line, character, flags, id, endLine;
    std::string text, category, rule, group;
};

std::string shownScripts(const std::vector<ScriptMsg>& found)
{
    std::string out;
    for (const ScriptMsg& m : found)
        out += std::to_string(m.line) + ":" + std::to_string(m.character) + " " + m.rule + " [" + m.group + "] " + m.text + "\n";
    return out;
}

class JsEngine : public ValidatorTest {
protected:
    std::vector<ScriptMsg> check(const std::string& name, const std::string& text)
    {
        const int64_t results = validateFile(configuration, dir.write(name, text));
        EXPECT_GT(results, 0);
        std::vector<ScriptMsg> out;
        const int64_t n = QXEGetIntegerEZ(results, QXEResultIntMessages);
        for (int64_t i = 1; i <= n; ++i) {
            ScriptMsg m{QXEGetInteger2EZ(results, QXEMessageType, i), QXEGetInteger2EZ(results, QXEMessageLine, i),
                        QXEGetInteger2EZ(results, QXEMessageCharacter, i), QXEGetInteger2EZ(results, QXEMessageFlags, i),
                        QXEGetInteger2EZ(results, QXEMessageId, i), QXEGetInteger2EZ(results, QXEMessageEndLine, i),
                        u8(QXEGetString2W(results, QXEMessageText, i)), u8(QXEGetString2W(results, QXEMessageCategory, i)),
                        u8(QXEGetString2W(results, QXEMessageRule, i)), u8(QXEGetString2W(results, QXEMessageGroup, i))};
            if (m.category == "JavaScript")
                out.push_back(m);
        }
        QXEFreeHandle(results, QXEFreeOne);
        return found = out, out;
    }
    std::vector<ScriptMsg> found;
    TempDir dir;
};

}  // namespace

// One fault met in a .js file, a script element, an XHTML page's script and an event handler:
// found at its line, an error without the style or accessibility flag, in the category
// JavaScript, with its rule id and no group.
TEST_F(JsEngine, OneFaultIsFoundInAFileAScriptElementAndAHandlerAlike)
{
    const std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>t</title>\n";
    const struct {
        const char* form;
        std::string name, text;
        int64_t line;
        int64_t character;
    } forms[] = {
        {"file", "one.js", "let a = 1;\nf(a, (b);\n", 2, 9},
        {"script element", "one.html", head + "<script>\nlet a = 1;\nf(a, (b);\n</script>\n</head><body><p>x</p></body></html>\n", 7, 9},
        {"XHTML script", "one.xhtml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
                                        "<head><title>t</title></head>\n<body><p>x</p>\n<script>f(a, (b);</script>\n</body>\n</html>\n", 5, 17},
        {"handler", "one.html", head + "</head><body>\n<p onclick=\"f(a, (b);\">x</p></body></html>\n", 6, 21},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        const auto msgs = check(f.name, f.text);
        ASSERT_EQ(msgs.size(), 1u) << shownScripts(msgs);
        EXPECT_EQ(msgs[0].type, QXETypeError);
        EXPECT_EQ(msgs[0].line, f.line);
        EXPECT_EQ(msgs[0].character, f.character);
        EXPECT_EQ(msgs[0].flags & (QXEMessageStyle | QXEMessageAccessibility), 0);
        EXPECT_EQ(msgs[0].rule, "js.syntax");
        EXPECT_EQ(msgs[0].group, "");
        EXPECT_EQ(msgs[0].id, QXEMessageIdScriptFirst);
    }
}

// A likely mistake is a warning of the javascript group naming its rule, with the end of what it
// points at; the group switched off leaves the errors alone.
TEST_F(JsEngine, LikelyMistakesFollowTheJavaScriptLintGroup)
{
    const std::string script = "alert({\n  a: 1,\n  a: 2\n});\nlet b; let b;\n";
    const std::string lint = "alert({\n  a: 1,\n  a: 2\n});\n";
    auto msgs = check("lint.js", lint);
    ASSERT_EQ(msgs.size(), 1u) << shownScripts(msgs);
    EXPECT_EQ(msgs[0].type, QXETypeWarning);
    EXPECT_EQ(msgs[0].rule, "js.no-dupe-keys");
    EXPECT_EQ(msgs[0].group, "javascript");
    EXPECT_EQ(msgs[0].line, 3);
    EXPECT_EQ(msgs[0].endLine, 3);
    EXPECT_GT(msgs[0].id, QXEMessageIdScriptFirst);
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordJavaScriptLint, QXEConfigJavaScriptLintOn, 0), 0);
    EXPECT_EQ(shownScripts(check("lint.js", lint)), "");
    EXPECT_EQ(shownScripts(check("both.js", script)), "5:12 js.early.redeclaration [] \"b\" is already declared in this scope.\n");
}

// The JSHint and JSLint groups are off until switched on; each then adds its habits as warnings of
// its own group, beside the other group's; a script or handler may assign what the page's other
// scripts declare.
TEST_F(JsEngine, JsHintAndJsLintHabitsFollowTheirGroups)
{
    const std::string script = "var n = 0;\nif (n == 1) n++;\n";
    EXPECT_EQ(shownScripts(check("habits.js", script)), "");
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordJSHint, QXEConfigGroupOn, 1), 0);
    auto msgs = check("habits.js", script);
    ASSERT_EQ(msgs.size(), 1u) << shownScripts(msgs);
    EXPECT_EQ(msgs[0].type, QXETypeWarning);
    EXPECT_EQ(msgs[0].rule, "js.jshint.eqeqeq");
    EXPECT_EQ(msgs[0].group, "jshint");
    EXPECT_EQ(msgs[0].id, QXEMessageIdScriptFirst + 40);
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordJSLint, QXEConfigGroupOn, 1), 0);
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordJSHint, QXEConfigGroupOn, 0), 0);
    msgs = check("habits.js", script);
    std::string rules;
    for (const ScriptMsg& m : msgs)
        rules += std::to_string(m.line) + ":" + std::to_string(m.character) + " " + m.rule + " [" + m.group + "]\n";
    EXPECT_EQ(rules, "1:1 js.jslint.var [jslint]\n2:5 js.jslint.eqeq [jslint]\n2:13 js.jslint.plusplus [jslint]\n");
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordJSHint, QXEConfigGroupOn, 1), 0);
    // One fault the groups share is one message, the first group's: JavaScript Lint's no-undef,
    // else JSHint's habit.
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>t</title>\n"
                             "<script>let count = 0;</script>\n</head><body>\n"
                             "<button type=\"button\" onclick=\"count = count + 1;\">+</button>\n"
                             "<script>count = 2; total = count;</script>\n</body></html>\n";
    EXPECT_EQ(shownScripts(check("page.html", page)),
              "8:20 js.no-undef [javascript] \"total\" is not defined: no declaration, global or /* global */ comment "
              "gives it (no-undef).\n");
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordJavaScriptLint, QXEConfigJavaScriptLintOn, 0), 0);
    EXPECT_EQ(shownScripts(check("page.html", page)),
              "8:20 js.jshint.undef [jshint] \"total\" is assigned but declared nowhere in the script: it becomes an "
              "implicit global (jshint.undef).\n");
    EXPECT_EQ(shownScripts(check("habits.js", script)), "1:1 js.jslint.var [jslint] Unexpected \"var\": use \"let\" or \"const\" (jslint.var).\n"
                                                        "2:5 js.jshint.eqeqeq [jshint] Expected \"===\" or \"!==\" and instead saw \"==\": it "
                                                        "converts its operands' types first (jshint.eqeqeq).\n"
                                                        "2:13 js.jslint.plusplus [jslint] Unexpected \"++\": write \"+= 1\" or \"-= 1\" (jslint.plusplus).\n");
}

// Script types that are data, scripts with src and text/template blocks are left alone; a module
// is judged as a module and a javascript: URL as a script.
TEST_F(JsEngine, OnlyScriptsThatRunAreJudged)
{
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>t</title>\n"
                             "<script type=\"application/json\">{\"a\": [1, 2]}</script>\n"
                             "<script type=\"text/template\"><p>{{ name ( }}</p></script>\n"
                             "<script type=\"module\">import x from \"./x.mjs\"; await x();</script>\n"
                             "<script type=\"text/javascript\">function go(a) { if (a) { alert(a); } }</script>\n"
                             "</head><body><a href=\"javascript:go(1,)\">x</a> <a href=\"javascript:go(1 2)\">y</a></body></html>\n";
    EXPECT_EQ(shownScripts(check("page.html", page)), "9:73 js.syntax [] \",\" or \")\" is missing before this.\n");
}

// The classic scripts of a page share their names: a later script calls what an earlier one or a
// local src file declares, and a name another script or a handler uses is no unused declaration.
// A name declared nowhere, or only by a later script, is flagged at its place in the page.
TEST_F(JsEngine, ScriptsOfAPageShareTheirNames)
{
    std::filesystem::create_directories(dir.file("lib"));
    dir.write("lib/util.js", "function fromFile(x) { return x * 2; }\n");
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>t</title>\n"
                             "<script src=\"lib/util.js?v=2\"></script>\n"
                             "<script>\nvar early = later();\nfunction helper(n) { return fromFile(n); }\n</script>\n"
                             "<script>\nfunction later() { return helper(1) + missing; }\n</script>\n"
                             "</head><body><button onclick=\"alert(early)\">b</button></body></html>\n";
    EXPECT_EQ(shownScripts(check("page.html", page)),
              "7:13 js.no-undef [javascript] \"later\" is not defined: no declaration, global or /* global */ comment gives it (no-undef).\n"
              "11:39 js.no-undef [javascript] \"missing\" is not defined: no declaration, global or /* global */ comment gives it (no-undef).\n");
    // After a script of another site, whose names are not known, nothing is said undefined (before
    // it, the page's own names count), and a top-level function it may call is no unused one.
    const std::string remote = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>t</title>\n"
                               "<script>\nfunction early() { return $; }\nvar first = 1;\n</script>\n"
                               "<script src=\"https://code.example.org/lib.js\"></script>\n"
                               "<script>\nfunction initMap() { return $('#map'); }\n</script>\n"
                               "</head><body><p>x</p></body></html>\n";
    EXPECT_EQ(shownScripts(check("remote.html", remote)),
              "6:27 js.no-undef [javascript] \"$\" is not defined: no declaration, global or /* global */ comment gives it (no-undef).\n");
    // Without the page, the same script's names are its own.
    EXPECT_EQ(shownScripts(check("alone.js", "function helper(n) { return fromFile(n); }\n")),
              "1:10 js.no-unused-vars [javascript] \"helper\" is declared or given a value but never used (no-unused-vars).\n"
              "1:29 js.no-undef [javascript] \"fromFile\" is not defined: no declaration, global or /* global */ comment gives it (no-undef).\n");
}

// A style sheet or script file that the pages of a site share is read again once it changes: at a
// new modification time, and when it changed within the last seconds, even with its old size and
// time put back (the tick of a file system's clock may not tell such a change).
TEST_F(JsEngine, AFileThePagesShareIsReadAgainOnceItChanges)
{
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 1), 0);
    const std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>t</title>\n";
    const struct {
        const char* kind;
        const char* file;
        const char* page;
        const char* before;
        const char* after;  // the same size
        const char* said;   // what the page is told after the change alone
    } kinds[] = {
        {"script", "lib.js", "<script src=\"lib.js\"></script>\n</head><body><script>helper();</script></body></html>\n",
         "function helper() { return 1; }\n", "function helpex() { return 1; }\n", "\"helper\" is not defined"},
        {"sheet", "site.css", "<link rel=\"stylesheet\" href=\"site.css\">\n</head><body><p>Some text</p></body></html>\n",
         "p { color: #000; background: #fff }\n", "p { color: #eee; background: #fff }\n",
         "contrast with its background is "},
    };
    const auto setTime = [](const std::string& path, struct timespec when) {
        const struct timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    };
    const auto timeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mtim;
    };
    const auto saysIt = [this](const std::string& page, const std::string& what) {
        const int64_t results = validateFile(configuration, page);
        EXPECT_GT(results, 0);
        bool said = false;
        for (int64_t i = 1, n = QXEGetIntegerEZ(results, QXEResultIntMessages); i <= n; ++i)
            said = said || u8(QXEGetString2W(results, QXEMessageText, i)).find(what) != std::string::npos;
        QXEFreeHandle(results, QXEFreeOne);
        return said;
    };
    for (const bool settled : {true, false}) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(k.kind) + (settled ? ", changed at a later time" : ", changed within the same tick"));
            const std::string folder = std::string(settled ? "settled-" : "fresh-") + k.kind;
            std::filesystem::create_directories(dir.file(folder));
            const std::string file = dir.write(folder + "/" + k.file, k.before);
            if (settled)
                setTime(file, {::time(nullptr) - 100, 0});
            const struct timespec first = timeOf(file);
            const std::string page = dir.write(folder + "/page.html", head + k.page);
            for (int pass = 0; pass < 2; ++pass)
                EXPECT_FALSE(saysIt(page, k.said)) << "pass " << pass;
            dir.write(folder + "/" + k.file, k.after);
            setTime(file, settled ? timespec{first.tv_sec + 50, 0} : first);
            EXPECT_TRUE(saysIt(page, k.said));
        }
    }
}
