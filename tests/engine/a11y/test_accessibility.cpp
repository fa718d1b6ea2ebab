// Accessibility by WCAG 2.2 through the real engine: one-fault pages, each found at its fault with
// the criterion it fails; valid uses and accessible app pages that must give nothing; the modes
// and the group that report them; and accessible names computed on the built tree itself.
#include "EngineTestSupport.h"
#include "QxeA11yName.h"
#include "QxeConformanceRules.h"
#include "QxeHtmlRows.h"

#include <gumbo.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace enginetest;

namespace {

// Pages go through the engine as a caller would send them: build() wraps a snippet in a page and
// notes its line numbers, messagesOf() runs it as a job and copies the messages out, and
// accessibilityOf() keeps those flagged as accessibility. The inherited set-up switches the
// accessibility group off, so tests that need it in another mode turn it on. The last tests leave
// the engine aside: they parse with Gumbo and call the name and role functions on the tree, which
// must stay alive while they do.
class Accessibility : public ValidatorTest {};

// The fields are copies of what the engine returned, so a finding stays valid after its results
// handle is freed.
struct Finding {
    int64_t type, line;
    std::string text, category;
};

// One message with what the tests tell families apart by. The flag is a bit of the engine's flags
// word, and the rule and group default to empty strings.
struct Message {
    Finding finding;
    bool accessibility;
    std::string rule = {}, group = {};
};

// The messages of a page validated from memory.
std::vector<Message> messagesOf(int64_t configuration, const std::string& text, int32_t mode)
{
    // The text is handed over in memory, so such a page has no folder of its own; the test of
    // linked style sheets writes a file instead.
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    EXPECT_EQ(QXESetStringW(job, QXEJobTextAppendLines, KyWide::fromUtf8(text).c_str()), 0);
    EXPECT_EQ(QXESetInteger(job, QXEJobIntMode, mode), 0);
    const int64_t results = QXERunJob(0, configuration, job, 0);
    // The results are a handle of their own and can be read after the job is freed.
    QXEFreeHandle(job, QXEFreeOne);
    EXPECT_GE(results, 0);
    std::vector<Message> out;
    // Messages are numbered from 1, so the loop runs up to and including the count.
    for (int64_t i = 1; i <= QXEGetIntegerEZ(results, QXEResultIntMessages); ++i)
        out.push_back({{QXEGetInteger2EZ(results, QXEMessageType, i), QXEGetInteger2EZ(results, QXEMessageLine, i),
                        u8(QXEGetString2W(results, QXEMessageText, i)), u8(QXEGetString2W(results, QXEMessageCategory, i))},
                       (QXEGetInteger2EZ(results, QXEMessageFlags, i) & QXEMessageAccessibility) != 0,
                       u8(QXEGetString2W(results, QXEMessageRule, i)), u8(QXEGetString2W(results, QXEMessageGroup, i))});
    // Freed only after the loop, in which u8() turned each text into a std::string of its own.
    QXEFreeHandle(results, QXEFreeOne);
    return out;
}

// The accessibility messages of a page validated from memory.
std::vector<Finding> accessibilityOf(int64_t configuration, const std::string& text, int32_t mode = QXEModeAccessibility)
{
    std::vector<Finding> out;
    // The temporary vector lives until the loop ends and nobody else uses it, so its findings can
    // be moved out.
    for (Message& m : messagesOf(configuration, text, mode))
        if (m.accessibility)
            out.push_back(std::move(m.finding));
    return out;
}

std::string listed(const std::vector<Finding>& findings)
{
    // No findings give an empty string. Comparing the result with "" therefore tests for silence,
    // and a failure prints the findings that broke it.
    std::string text;
    for (const Finding& f : findings)
        text += std::to_string(f.line) + " (" + std::to_string(f.type) + "): " + f.text + "\n";
    return text;
}

// A page that is accessible but for what a case puts in it: the html start tag, a line in the head
// (title given unless `title` is false), a line in the body's main landmark (or in the body alone).
struct Page {
    // The cases fill this with designated initialisers, which C++ requires in the order of
    // declaration: .head before .body before .title. The pointers own nothing, so the text behind
    // them has to live until build() has returned; build() copies it.
    const char* html = "<html lang=\"en\">";
    const char* head = "";
    const char* body = "<p>Text</p>";
    bool title = true;
    bool main = true;
    const char* bodyTag = "<body>";
};

// Line numbers count from 1, as the engine's messages do. Each is the line on which the part named
// begins.
struct Built {
    std::string text;
    int64_t htmlLine, headLine, bodyLine, bodyTagLine;
};

Built build(const Page& p)
{
    std::string t = "<!DOCTYPE html>\n" + std::string(p.html) + "\n<head>\n<meta charset=\"utf-8\">\n";
    if (p.title)
        t += "<title>One fault</title>\n";
    // The line that comes next: the line breaks so far, plus one. It captures the text by
    // reference and has to be called before the part is appended, not after. Counting also covers
    // parts that contain line breaks themselves.
    const auto line = [&t] { return int64_t(std::count(t.begin(), t.end(), '\n')) + 1; };
    const int64_t headLine = line();
    t += std::string(p.head) + "\n</head>\n";
    const int64_t bodyTagLine = line();
    t += std::string(p.bodyTag) + "\n" + (p.main ? "<main>\n<h1>Page</h1>\n" : "<h1>Page</h1>\n");
    const int64_t bodyLine = line();
    t += std::string(p.body) + "\n" + (p.main ? "</main>\n" : "") + "</body>\n</html>\n";
    // The 2 is fixed because one line, the doctype, stands before the html tag.
    return {t, 2, headLine, bodyLine, bodyTagLine};
}

// Selects which of the line numbers in Built a fault is expected at.
enum Where { Html, Head, BodyTag, Body };

// A case holds the page, the part the fault sits in and what must be said about it. The fault is
// the one thing wrong with the page, so a message about something else fails the case too, unless
// it lands within two lines.
struct Fault {
    Page page;
    Where where;
    // It is matched as a piece of the text. An entry that ends in a bracket, such as "2.1.1]",
    // also demands that no technique follows the criterion.
    const char* says;  // the criterion and technique the message names
    // An error unless the case says otherwise; advice such as an empty heading sets a warning, and
    // what cannot be decided a comment.
    int64_t type = QXETypeError;
};

TEST_F(Accessibility, EachOneFaultPageIsFoundAtItsFaultNamingTheCriterion)
{
    // Some cases lie close to the limit on purpose. The grey #767676 reaches about 4.54:1 on white
    // and would pass there, but only about 3.99:1 on the #f0f0f0 panel, below the 4.5:1 that
    // normal text needs. Likewise the second button of the size case is 30 pixels wide, so the 20
    // pixel one beside it is the target that is too small. A new case needs one fault, kept to one
    // place.
    const Fault faults[] = {
        {{.html = "<html>"}, Html, "3.1.1; H57"},
        {{.html = "<html lang=\"english\">"}, Html, "3.1.1; H57"},
        {{.body = "<p lang=\"en_GB-x\">Colour</p>"}, Body, "3.1.2; H58"},
        {{.title = false}, Head, "2.4.2; H25"},
        {{.head = "<title> </title>", .title = false}, Head, "2.4.2; H25"},
        {{.head = "<title>Untitled Document</title>", .title = false}, Head, "2.4.2; F25"},
        {{.head = "<title> insert title here </title>", .title = false}, Head, "2.4.2; F25"},
        {{.body = "<div onclick=\"openMenu()\">Menu</div>"}, Body, "2.1.1; F42"},
        {{.body = "<p><a onclick=\"next()\">Next</a></p>"}, Body, "2.1.1; F42"},
        {{.body = "<p><span ondblclick=\"edit()\">Name</span></p>"}, Body, "2.1.1; F54"},
        {{.body = "<form><label>Go to <select onchange=\"window.location = this.value\"><option value=\"/a\">A</option></select></label></form>"},
         Body, "3.2.2; F37"},
        {{.body = "<form><label>Sort <select onchange=\"this.form.submit()\"><option>Name</option></select></label></form>"}, Body, "3.2.2; F37"},
        {{.head = "<style>a:focus, button:focus { outline: none }</style>"}, Head, "2.4.7; F78"},
        {{.head = "<style>@media screen { *:focus { outline-style: none; } }</style>"}, Head, "2.4.7; F78"},
        {{.head = "<style>p { color: #111 }\n:focus { OUTLINE: 0 }</style>"}, Head, "2.4.7; F78"},
        {{.body = "<form><label>Email <input type=\"email\" autocomplete=\"bday-day\"></label></form>"}, Body, "1.3.5; H98"},
        {{.body = "<form><label>Phone <input type=\"tel\" autocomplete=\"shipping email\"></label></form>"}, Body, "1.3.5; H98"},
        {{.body = "<img src=\"cat.png\" alt=\"image\">"}, Body, "1.1.1; F30"},
        {{.body = "<img src=\"cat.png\" alt=\" Photo \">"}, Body, "1.1.1; F30"},
        {{.body = "<img src=\"cat.png\">"}, Body, "1.1.1; F65"},
        {{.body = "<img src=\"cat.png\" alt=\"DSC_0042.JPG\">"}, Body, "1.1.1; F30"},
        {{.body = "<form><input type=\"image\" src=\"go.png\"></form>"}, Body, "1.1.1; H36"},
        {{.body = "<img src=\"m.png\" alt=\"Floors\" usemap=\"#m\"><map name=\"m\"><area shape=\"rect\" coords=\"0,0,9,9\" href=\"a.html\"></map>"}, Body, "1.1.1; H24"},
        {{.body = "<object data=\"clip.swf\" type=\"application/x-shockwave-flash\"></object>"}, Body, "1.1.1; H53"},
        {{.body = "<svg role=\"img\" width=\"9\" height=\"9\"><circle cx=\"4\" cy=\"4\" r=\"4\"/></svg>"}, Body, "1.1.1; ARIA6"},
        {{.body = "<div role=\"img\" class=\"stars\"></div>"}, Body, "1.1.1; ARIA6"},
        {{.body = "<a href=\"map.cgi\"><img src=\"m.png\" alt=\"Site map\" ismap></a>"}, Body, "2.1.1]"},
        {{.body = "<form><input type=\"text\" name=\"city\"></form>"}, Body, "4.1.2; F68"},
        {{.body = "<form><textarea name=\"note\"></textarea></form>"}, Body, "4.1.2; F68"},
        {{.body = "<form><select name=\"size\"><option>S</option></select></form>"}, Body, "4.1.2; F68"},
        {{.body = "<form><input type=\"email\" placeholder=\"Email\"></form>"}, Body, "3.3.2; H44"},
        {{.body = "<button type=\"button\"></button>"}, Body, "4.1.2; F68"},
        {{.body = "<button type=\"button\"><svg aria-hidden=\"true\" width=\"9\" height=\"9\"></svg></button>"}, Body, "4.1.2; F68"},
        {{.body = "<input type=\"button\">"}, Body, "4.1.2; F68"},
        {{.body = "<div role=\"button\" tabindex=\"0\"></div>"}, Body, "4.1.2; F68"},
        {{.body = "<a href=\"/home\"><img src=\"home.png\" alt=\"\"></a>"}, Body, "2.4.4; F89"},
        {{.body = "<a href=\"/next\"> </a>"}, Body, "2.4.4; F89"},
        {{.body = "<details><summary></summary><p>More</p></details>"}, Body, "4.1.2; F68"},
        {{.body = "<div role=\"checkbox\" aria-checked=\"false\" tabindex=\"0\"></div>"}, Body, "4.1.2; ARIA14"},
        {{.body = "<div role=\"tablist\"><button role=\"tab\" aria-selected=\"true\"></button></div>"}, Body, "4.1.2; ARIA14"},
        {{.body = "<iframe src=\"map.html\"></iframe>"}, Body, "4.1.2; H64"},
        {{.body = "<div role=\"dialog\"><p>Saved.</p><button>OK</button></div>"}, Body, "4.1.2; ARIA16", QXETypeWarning},
        {{.head = "<meta name=\"viewport\" content=\"width=device-width, user-scalable=no\">"}, Head, "1.4.4]"},
        {{.head = "<meta name=\"viewport\" content=\"width=device-width, maximum-scale=1.0\">"}, Head, "1.4.4]"},
        {{.head = "<meta http-equiv=\"refresh\" content=\"30\">"}, Head, "2.2.1; F41"},
        {{.head = "<meta http-equiv=\"refresh\" content=\"5; url=next.html\">"}, Head, "2.2.1; F40"},
        {{.body = "<p><a href=\"/a\" tabindex=\"3\">First</a></p>"}, Body, "2.4.3; F44", QXETypeWarning},
        {{.body = "<div aria-hidden=\"true\"><a href=\"/help\">Help</a></div>"}, Body, "4.1.2]"},
        {{.body = "<p aria-hidden=\"true\" tabindex=\"0\">Focusable</p>"}, Body, "4.1.2]"},
        {{.bodyTag = "<body aria-hidden=\"true\">"}, BodyTag, "4.1.2]"},
        {{.body = "<h2></h2>"}, Body, "2.4.6; G130", QXETypeWarning},
        {{.body = "<h2><img src=\"x.png\" alt=\"\"></h2>"}, Body, "2.4.6; G130", QXETypeWarning},
        {{.body = "<div><li>Stray item</li></div>"}, Body, "1.3.1; H48"},
        {{.body = "<ul><li>One</li><div>Two</div></ul>"}, Body, "1.3.1; H48"},
        {{.body = "<table><tr><th>Region</th><th>Q1</th></tr><tr><th>North</th><td>1</td></tr></table>"}, Body, "1.3.1; H63"},
        {{.body = "<table><tr><th>Name</th><th></th></tr><tr><td>Ann</td><td>x</td></tr></table>"}, Body, "1.3.1; H51", QXETypeWarning},
        {{.body = "<video controls src=\"tour.mp4\"></video>"}, Body, "1.2.2; H95"},
        {{.body = "<video controls src=\"tour.mp4\"><track kind=\"subtitles\" src=\"t.vtt\" srclang=\"fr\"></video>"}, Body, "1.2.2; H95"},
        {{.body = "<label for=\"q\">Query</label><input id=\"q\"><input id=\"q\" aria-label=\"Other\">"}, Body, "4.1.2]"},
        {{.body = "<marquee>News</marquee>"}, Body, "2.2.2; F16"},
        {{.body = "<nav><a href=\"/\">Home</a></nav><p>Text</p>", .main = false}, BodyTag, "1.3.1; ARIA11", QXETypeWarning},
        {{.body = "<main><p>Second</p></main>"}, Body, "1.3.1; ARIA11", QXETypeWarning},
        {{.body = "<p style=\"color: #999\">Faint</p>"}, Body, "1.4.3; G18"},
        {{.head = "<style>.note { color: #bbbbbb }</style>", .body = "<p class=\"note\">Faint</p>"}, Body, "1.4.3; G18"},
        {{.head = "<style>main .panel > p { color: #767676 }</style>", .body = "<div class=\"panel\" style=\"background: #f0f0f0\"><p>Grey on grey</p></div>"}, Body, "1.4.3; G18"},
        {{.body = "<div style=\"background-color: #333\"><span style=\"color: #555\">Dark</span></div>"}, Body, "1.4.3; G18"},
        {{.body = "<p style=\"color: rgba(0, 0, 0, 0.3)\">Thin</p>"}, Body, "1.4.3; G18"},
        {{.body = "<h1 style=\"color: #aaa\">Large but too light</h1>"}, Body, "1.4.3; G18"},
        {{.head = "<style>body { background: #222 }</style>", .body = "<p><a href=\"/x\">Default link colour</a></p>"}, Body, "1.4.3; G18"},
        {{.head = "<style>p:nth-child(2) { color: #777 }</style>"}, Head, "1.4.3; G18", QXETypeComment},
        // targets under 24 by 24 pixels beside others, labels not in names, scrolling without the
        // keyboard, links told by colour alone, header cells in layout tables
        {{.body = "<nav><button style=\"width: 20px; height: 20px\">A</button><button style=\"width: 30px; height: 30px\">B</button></nav>"},
         Body, "2.5.8; C42"},
        {{.head = "<style>.icon { display: inline-block; width: 18px; height: 1.5em }</style>",
          .body = "<p><a class=\"icon\" href=\"/a\" aria-label=\"Alerts\"></a><button>Bee</button></p>"}, Body, "2.5.8; C42"},
        {{.body = "<form><input type=\"image\" src=\"go.png\" alt=\"Go\" width=\"16\" height=\"16\"><button>Send</button></form>"},
         Body, "2.5.8; C42"},
        {{.body = "<table><tr><td><a href=\"p.html\"><img src=\"p.png\" width=\"16\" height=\"16\" alt=\"Prev\"></a></td>"
                  "<td><a href=\"n.html\"><img src=\"n.png\" width=\"16\" height=\"16\" alt=\"Next\"></a></td></tr></table>"},
         Body, "2.5.8; C42"},
        {{.body = "<button type=\"button\" aria-label=\"Send message\">Submit</button>"}, Body, "2.5.3; F96"},
        {{.body = "<p><a href=\"/x\" aria-label=\"Home page\">Start</a></p>"}, Body, "2.5.3; F96"},
        {{.body = "<div style=\"height: 100px; overflow: auto\"><p>Long text</p></div>"}, Body, "2.1.1]"},
        {{.head = "<style>.log { max-height: 8em; overflow-y: scroll }</style>", .body = "<div class=\"log\">Line</div>"}, Body, "2.1.1]"},
        {{.head = "<style>a { text-decoration: none; color: #333 }</style>", .body = "<p>Read <a href=\"/t\">the terms</a> first.</p>"},
         Body, "1.4.1; F73"},
        {{.body = "<p>Read <a href=\"/t\" style=\"text-decoration: none\">the terms</a> now.</p>"}, Body, "1.4.1; F73"},
        {{.body = "<p>Read <a href=\"/t\" style=\"text-decoration: none\"><span style=\"color: #333\">the terms</span></a> now.</p>"},
         Body, "1.4.1; F73"},
        {{.body = "<table role=\"presentation\"><tr><th>Menu</th><td>x</td></tr></table>"}, Body, "1.3.1; F46"},
        {{.body = "<table role=\"none\"><caption>Layout</caption><tr><td>a</td><td>b</td></tr></table>"}, Body, "1.3.1; F46"},
        // ARIA that assistive technology cannot use, as the markup check finds it
        {{.body = "<div role=\"buton\">Go</div>"}, Body, "4.1.2; ARIA4"},
        {{.body = "<h3 role=\"button\">Open</h3>"}, Body, "4.1.2; ARIA4"},  // the markup error carries it
        {{.body = "<div aria-labeledby=\"x\">Text</div>"}, Body, "4.1.2; ARIA5"},
        {{.body = "<div role=\"checkbox\" aria-checked=\"maybe\" tabindex=\"0\">Agree</div>"}, Body, "4.1.2; ARIA5"},
        {{.body = "<button type=\"button\" aria-checked=\"true\">Save</button>"}, Body, "4.1.2; ARIA5"},
        {{.body = "<p><span class=\"icon\" aria-label=\"Warning\"></span> Low disk</p>"}, Body, "4.1.2; ARIA5"},
        {{.body = "<form><label><input type=\"checkbox\" aria-checked=\"mixed\"> Agree</label></form>"}, Body, "4.1.2; ARIA5"},
        {{.body = "<div role=\"slider\" tabindex=\"0\" aria-label=\"Volume\">5</div>"}, Body, "4.1.2; ARIA5"},
        {{.body = "<div role=\"tab\" tabindex=\"0\">One</div>"}, Body, "1.3.1; ARIA4"},
        {{.body = "<form><label>Email <input type=\"email\" autocomplete=\"emali\"></label></form>"}, Body, "1.3.5; H98"},
        {{.body = "<h4>Deep</h4>"}, Body, "1.3.1; G141"},  // the markup error carries it
        // a no-break space alone names nothing
        {{.body = "<table><tr><th>Name</th><th>&nbsp;</th></tr><tr><td>Ann</td><td>x</td></tr></table>"}, Body, "1.3.1; H51", QXETypeWarning},
        {{.body = "<button type=\"button\">&nbsp;</button>"}, Body, "4.1.2; F68"},
        {{.body = "<h2>&nbsp;</h2>"}, Body, "2.4.6; G130", QXETypeWarning},
        {{.body = "<a href=\"/next\">&nbsp; &nbsp;</a>"}, Body, "2.4.4; F89"},
        // roles made of others, controls holding controls, description lists, cells, spacing
        {{.body = "<div role=\"tablist\"><button type=\"button\">One</button></div>"}, Body, "1.3.1; ARIA4"},
        {{.body = "<div role=\"menu\"><div><a href=\"/a\">A</a></div></div>"}, Body, "1.3.1; ARIA4"},
        {{.body = "<div role=\"tablist\"><span>One</span><span>Two</span></div>"}, Body, "1.3.1; ARIA4"},
        {{.body = "<div role=\"list\"><div>One</div><div>Two</div></div>"}, Body, "1.3.1; ARIA4"},
        {{.body = "<div role=\"tree\"><span>Root</span></div>"}, Body, "1.3.1; ARIA4"},
        {{.body = "<div role=\"button\" tabindex=\"0\">Open <a href=\"/help\">help</a></div>"}, Body, "4.1.2]"},
        {{.body = "<div role=\"tooltip\"></div>"}, Body, "4.1.2; ARIA14"},
        {{.body = "<dl><dt>Term</dt><dd>Meaning</dd><p>Stray</p></dl>"}, Body, "1.3.1; H40"},
        {{.body = "<dl><div><dt>Term</dt><p>Stray</p></div></dl>"}, Body, "1.3.1; H40"},
        {{.body = "<div><dd>Meaning</dd></div>"}, Body, "1.3.1; H40"},
        {{.body = "<dl><dt><a href=\"a.html\">One</a></dt><dt><a href=\"b.html\">Two</a></dt></dl>"}, Body, "1.3.1; H40"},
        {{.body = "<dl><div><dt>A</dt><dd>1</dd></div><div><dt>B</dt></div></dl>"}, Body, "1.3.1; H40"},
        {{.body = "<table><tr><th id=\"h\">A</th><th>B</th></tr><tr><td headers=\"h8\">1</td><td>2</td></tr></table>"}, Body, "1.3.1; H43"},
        {{.body = "<table><tr><th id=\"h\">A</th></tr><tr><td headers=\"h\">1</td></tr></table><table><tr><td headers=\"h\">x</td><td>y</td></tr></table>"},
         Body, "1.3.1; H43"},
        {{.body = "<table><tr><th>A</th><th>B</th><th>C</th></tr><tr><td>1</td></tr></table>"}, Body, "1.3.1; H51"},
        {{.body = "<table><tr><th>A</th><td>1</td></tr><tr><th>B</th></tr></table>"}, Body, "1.3.1; H51"},
        // A one-row bar whose title comes after its links heads none of them.
        {{.body = "<table><tr><td><a href=\"p.html\">Prev</a></td><th>Manual</th></tr></table>"}, Body, "1.3.1; H51"},
        {{.body = "<menu role=\"toolbar\" aria-label=\"Text\"><li><button type=\"button\">Bold</button></li></menu>"}, Body, "1.3.1; H48"},
        {{.body = "<p style=\"line-height: 1 !important\">Tight</p>"}, Body, "1.4.12; C36"},
        {{.body = "<p style=\"letter-spacing: 0.05em!important\">Tight</p>"}, Body, "1.4.12; C36"},
        {{.head = "<style>.hero { background: url(hero.jpg); color: #fff }</style>", .body = "<div class=\"hero\"><p>Welcome</p></div>"},
         Body, "1.4.3; G18", QXETypeComment},
    };
    for (const Fault& f : faults) {
        // The trace prints the whole page with a failure, so the lines in the messages can be
        // counted off.
        const Built b = build(f.page);
        SCOPED_TRACE(b.text);
        // Turns the part named in the case into the line it has in this page.
        const int64_t at = f.where == Html ? b.htmlLine : f.where == Head ? b.headLine : f.where == BodyTag ? b.bodyTagLine : b.bodyLine;
        // Without a mode the accessibility mode is used, which reports these checks although the
        // set-up switched their group off.
        const std::vector<Finding> found = accessibilityOf(configuration, b.text);
        // A page about which nothing is said ends the test here; the checks further down are
        // expectations and let the remaining pages run.
        ASSERT_FALSE(found.empty());
        // One and the same finding has to meet all four conditions. Spread over several findings
        // they would prove nothing, for example a right criterion on a message of the wrong type.
        const bool named = std::any_of(found.begin(), found.end(), [&](const Finding& m) {
            return m.text.find(f.says) != std::string::npos && m.type == f.type && !m.category.empty() &&
                   m.text.find("[WCAG 2.2 ") != std::string::npos;
        });
        EXPECT_TRUE(named) << f.says << "\n" << listed(found);
        for (const Finding& m : found)
            EXPECT_LE(std::abs(m.line - at), 2) << "all that is said is of the fault\n" << listed(found);
    }
}

// A title that names nothing is said at the title, however far down the head it is; without a
// title, at the head.
TEST_F(Accessibility, AMissingOrEmptyTitleIsSaidAtTheTitle)
{
    const std::string metas = "<meta name=\"a\" content=\"1\">\n<meta name=\"b\" content=\"2\">\n"
                              "<meta name=\"c\" content=\"3\">\n<meta name=\"d\" content=\"4\">\n";
    const struct {
        // A std::string rather than a pointer, because the text is joined at run time and has to
        // outlive the call of build(), which gets only its c_str().
        std::string head;
        int64_t line;
    } cases[] = {
        {metas + "<title></title>", 9},
        {metas + "<title>\n</title>", 9},
        {metas, 3},
    };
    for (const auto& c : cases) {
        const Built b = build({.head = c.head.c_str(), .title = false});
        SCOPED_TRACE(b.text);
        const std::vector<Finding> found = accessibilityOf(configuration, b.text);
        // An assertion, since found[0] is read next. It also demands that a title that is missing
        // or blank is said once, not once for each way of looking at it.
        ASSERT_EQ(found.size(), 1u) << listed(found);
        EXPECT_NE(found[0].text.find("2.4.2; H25"), std::string::npos) << listed(found);
        EXPECT_EQ(found[0].line, c.line);
    }
}

// Cells are placed by the table model: a cell that spans rows takes its column in the rows below,
// so the header cells there stand after it and head the data cells under them.
TEST_F(Accessibility, CellsSpanningRowsMoveTheCellsBelowThem)
{
    // In the first table Name takes column 1 of two rows and Score columns 2 and 3, so Q1 and Q2
    // land in columns 2 and 3, above 1 and 2. A rowspan of 0 reaches to the end of the row group,
    // which puts 3 and 4 into columns 2 and 3. In the last table Mon reaches into the third row;
    // without that, Talk B would stand alone there and seem to head nothing.
    const char* const tables[] = {
        "<table><tr><th rowspan=\"2\">Name</th><th colspan=\"2\">Score</th></tr><tr><th>Q1</th><th>Q2</th></tr>"
        "<tr><td>Ann</td><td>1</td><td>2</td></tr></table>",
        "<table><thead><tr><th rowspan=\"2\">Name</th><th colspan=\"2\">Score</th></tr><tr><th>Q1</th><th>Q2</th></tr></thead>"
        "<tbody><tr><td rowspan=\"0\">Ann</td><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></tbody></table>",
        "<table><tr><th>Day</th><th>Session</th></tr><tr><td rowspan=\"2\">Mon</td><th>Talk A</th></tr><tr><th>Talk B</th></tr>"
        "</table>",
    };
    for (const char* table : tables) {
        const Built b = build({.body = table});
        SCOPED_TRACE(b.text);
        // The check is for this one complaint; other accessibility findings about these tables
        // would not fail the test.
        for (const Finding& f : accessibilityOf(configuration, b.text))
            EXPECT_EQ(f.text.find("heads no data cell"), std::string::npos) << f.text;
    }
    // A row header whose row is all headers still heads nothing.
    const Built bare = build({.body = "<table><tr><th rowspan=\"2\">A</th><td>1</td></tr><tr><td>2</td></tr><tr><th>B</th></tr></table>"});
    // The opposite case, to show that the complaint has not simply gone quiet. A spans two rows
    // and heads 1 and 2, but B stands alone in the third row with no data cell beside or below it.
    const std::string found = listed(accessibilityOf(configuration, bare.text));
    EXPECT_NE(found.find("heads no data cell of its row"), std::string::npos) << found;
}

TEST_F(Accessibility, ValidUsesGiveNoAccessibilityMessage)
{
    // Many of these are near neighbours of the faulty pages, changed just enough to pass. The
    // class "big" uses #888 on white, about 3.5:1: too little for normal text, enough for the 3:1
    // that text of 24 pixels needs. Two buttons of 16 pixels with margins of 4 have centres 16 + 4
    // + 4 = 24 pixels apart, which satisfies the target size by spacing. The hover colour #ccc is
    // not held against the link at rest.
    const Page uses[] = {
        {.body = "<img src=\"rule.png\" alt=\"\">"},  // decorative (H67)
        {.body = "<img src=\"rule.png\" role=\"presentation\"><img src=\"s.png\" aria-label=\"Signal\">"},
        {.body = "<img src=\"a.png\" alt=\"Photo of the harbour.jpg at dawn\">"},
        {.head = "<title>Document Object Model basics</title>", .body = "<img src=\"a.png\" alt=\"Image processing demo\">", .title = false},
        {.body = "<form><label>City <input name=\"city\"></label><label for=\"z\">Zip</label><input id=\"z\"></form>"},
        {.body = "<form><input type=\"search\" aria-label=\"Search\" placeholder=\"Search\"><input title=\"Name\"></form>"},
        {.body = "<form><input type=\"submit\"><input type=\"reset\"><input type=\"hidden\" name=\"t\" value=\"1\"></form>"},
        {.body = "<p id=\"l\">Volume</p><div role=\"slider\" aria-labelledby=\"l\" tabindex=\"0\" aria-valuenow=\"3\"></div>"},
        {.body = "<button type=\"button\"><img src=\"x.svg\" alt=\"Close\"></button><a href=\"/\" title=\"Home\"><svg aria-hidden=\"true\" width=\"24\" height=\"24\"></svg></a>"},
        {.body = "<svg role=\"img\" aria-label=\"Rising sales\" width=\"9\" height=\"9\"></svg><svg width=\"9\" height=\"9\" aria-hidden=\"true\"></svg>"},
        {.body = "<div aria-hidden=\"true\"><a href=\"/x\" tabindex=\"-1\">Copy</a><button disabled>Off</button></div>"},
        {.body = "<div hidden><button></button><img src=\"x.png\"></div>"},
        {.body = "<table><tr><td>One cell</td></tr></table><table role=\"presentation\"><tr><td></td><td>x</td></tr></table>"},
        {.body = "<table><tr><th>Name</th><th>Age</th></tr><tr><td>Ann</td><td>30</td></tr></table>"},
        {.body = "<table><tr><td></td><th scope=\"col\">Q1</th></tr><tr><th scope=\"row\">North</th><td>1</td></tr></table>"},
        {.body = "<video autoplay muted loop src=\"bg.mp4\"></video><video controls src=\"t.mp4\"><track kind=\"captions\" src=\"t.vtt\" srclang=\"en\"></video>"},
        {.head = "<meta http-equiv=\"refresh\" content=\"0; url=/new\"><meta name=\"viewport\" content=\"width=device-width, maximum-scale=2\">"},
        {.body = "<ul role=\"tablist\"><li role=\"tab\" aria-selected=\"true\">One</li></ul><ol><li>A</li><script></script></ol>"},
        {.body = "<p><a href=\"/a\" tabindex=\"0\">A</a> <span tabindex=\"-1\">B</span></p>"},
        {.body = "<h2 aria-label=\"Summary\"><svg aria-hidden=\"true\" width=\"9\" height=\"9\"></svg></h2>"},
        {.body = "<p lang=\"\">Unknown</p><p lang=\"x-klingon\">Qapla'</p><p lang=\"zh-Hant-TW\">x</p>"},
        {.head = "<style>p { color: #595959 } .big { font-size: 24px; color: #888 } a:hover { color: #ccc }</style>",
         .body = "<p>Dark enough</p><p class=\"big\">Large text needs 3:1</p><p><a href=\"/\">Link</a></p>"},
        {.head = "<style>.dark { background: #111; color: #eee } .dark a { color: #9cf }</style>",
         .body = "<div class=\"dark\"><p>Light on dark <a href=\"/\">and a link</a></p><button>Default button</button></div>"},
        {.body = "<p style=\"color: #777; background: #fff\" hidden>Hidden</p><button disabled style=\"color: #ccc\">Off</button>"},
        {.head = "<link rel=\"stylesheet\" href=\"print.css\" media=\"print\">", .body = "<p class=\"muted\">Printed otherwise</p>"},
        {.body = "<p>A page of no landmarks is read from its top</p>", .main = false},
        {.body = "<dl><div><dt>A</dt><dd>1</dd></div><dt>B</dt><dd>2</dd><script></script></dl>"},
        {.body = "<table><tr><th id=\"a\">A</th><th id=\"b\">B</th></tr><tr><td headers=\"a\">1</td><td headers=\"a b\">2</td></tr></table>"},
        {.body = "<table><tr><th>Item</th><th>Price</th></tr><tr><td colspan=\"2\">None yet</td></tr></table>"},
        // A first-row header without a scope heads the data cells after it in its row too.
        {.body = "<table><tr><td><a href=\"p.html\">Prev</a></td><th>Manual</th><td><a href=\"n.html\">Next</a></td></tr></table>"},
        {.body = "<table><tr><th scope=\"col\">Item</th><th scope=\"col\">Q1</th></tr><tr><th scope=\"row\">Rent</th><td>900</td></tr></table>"},
        {.body = "<ul role=\"presentation\"><li>Plain</li></ul><ul role=\"list\"><li>Listed</li></ul>"},
        {.body = "<p style=\"line-height: 150% !important; letter-spacing: 2px !important\">x</p><p style=\"line-height: 1\">y</p>"},
        {.body = "<div role=\"tablist\"><div><button role=\"tab\" aria-selected=\"true\">One</button></div></div>"},
        {.body = "<div role=\"list\">\n <div role=\"listitem\">One</div>\n <span><span role=\"listitem\">Two</span></span>\n</div>"},
        {.body = "<ul role=\"menu\"><li role=\"none\"><a role=\"menuitem\" href=\"/a\">A</a></li></ul>"},
        {.body = "<div role=\"radiogroup\" aria-label=\"Size\"><label><input type=\"radio\" name=\"s\"> S</label></div>"},
        {.body = "<button type=\"button\"><span>Save</span><svg aria-hidden=\"true\" width=\"9\" height=\"9\"></svg></button>"},
        {.body = "<h2>Section</h2><h3>Sub</h3><h2>Next</h2>"},
        {.body = "<div role=\"button\" tabindex=\"0\" onclick=\"go()\" onkeydown=\"key(event)\">Open</div><button type=\"button\" onclick=\"go()\">Go</button>"},
        {.body = "<p><a href=\"/x\" onclick=\"track()\">X</a> <span onmouseover=\"tip()\">Hover</span></p>"},
        {.body = "<form><label>Sort <select onchange=\"sortBy(this.value)\"><option>a</option></select></label></form>"},
        {.head = "<style>a:focus { outline: none; box-shadow: 0 0 0 3px #005fcc }\n:focus:not(:focus-visible) { outline: none }\n"
                 "button:focus { outline: 2px solid #005fcc }\n.menu:focus-within { outline: 0 }</style>"},
        {.body = "<form><input type=\"email\" aria-label=\"Email\" autocomplete=\"section-a shipping email\"></form>"},
        {.body = "<form><label>User <input type=\"email\" autocomplete=\"username webauthn\"></label><label>Phone <input "
                 "type=\"tel\" autocomplete=\"work tel\"></label><label>Born <input type=\"date\" autocomplete=\"bday\"></label>"
                 "<label>Site <input type=\"url\" autocomplete=\"off\"></label></form>"},
        // a purpose WCAG lists, on a control the markup check finds wrong for it
        {.body = "<form><label>Address <input name=\"a\" autocomplete=\"street-address\"></label></form>"},
        {.body = "<form><label>Name <input name=\"n\" autocomplete=\"home name\"></label></form>"},
        // targets large enough, in a sentence, alone or spaced; labels in their names; scrolling
        // regions the keyboard reaches; links with a cue beyond colour; tables in tables
        {.body = "<nav><a href=\"/a\" style=\"display: inline-block; min-width: 24px; min-height: 24px\">A</a><a href=\"/b\">B</a></nav>"},
        {.body = "<p>See <a href=\"/x\" style=\"display: inline-block; width: 10px; height: 10px\">x</a> here</p>"},
        {.body = "<div><button type=\"button\" style=\"width: 16px; height: 16px\" aria-label=\"Close\">\u00D7</button></div>"},
        {.body = "<nav><button style=\"width: 16px; height: 16px; margin: 4px\">A</button><button style=\"width: 16px; height: 16px; margin: 4px\">B</button></nav>"},
        {.body = "<nav><button style=\"width: 16px; height: 16px; padding: 4px\">A</button><button style=\"width: 30px; height: 30px\">B</button></nav>"},
        {.body = "<button type=\"button\" aria-label=\"Submit the form\">Submit</button><a href=\"/n\" aria-label=\"Next page\">\u2192</a>"},
        {.body = "<p>Note.<a href=\"#r\" aria-label=\"Back to content\">\u21A9<sup>2</sup></a></p>"},
        // icons alone in table cells that the table's spacing and padding keep apart
        {.body = "<table cellspacing=\"3\" cellpadding=\"3\"><tr><td><a href=\"p.html\"><img src=\"p.png\" width=\"18\" height=\"21\" alt=\"Prev\"></a></td>"
                 "<td><a href=\"u.html\"><img src=\"u.png\" width=\"21\" height=\"18\" alt=\"Up\"></a></td></tr></table>"},
        {.body = "<div style=\"height: 100px; overflow: auto\" tabindex=\"0\" role=\"region\" aria-label=\"Log\"><p>x</p></div>"},
        {.body = "<div style=\"height: 100px; overflow: auto\"><a href=\"/x\">Link</a></div><div style=\"overflow: auto\"><p>No size</p></div>"},
        {.body = "<p>Read <a href=\"/t\">the terms</a> first, <a href=\"/u\" style=\"text-decoration: none; font-weight: bold\">these</a> "
                 "and <a href=\"/v\" style=\"text-decoration: none; color: #d00000\">those</a>.</p>"},
        {.body = "<table><tr><td><table><tr><th>A</th><th>B</th></tr><tr><th>C</th><td>1</td></tr></table></td><td>x</td></tr></table>"},
        // a navigation bar's links drawn as boxes: a border and a background mark them, not colour
        {.head = "<style>p.bar a { text-decoration: none } .box { border: 1px solid #c4c4cc; background-color: white; color: navy }</style>",
         .body = "<p class=\"bar\">Pages: <a href=\"1.html\"><span class=\"box\">1</span></a> &bull; <a href=\"2.html\"><span class=\"box\">2</span></a></p>"},
        // letters of an index apart only by no-break spaces are no sentence; hidden text has no contrast
        {.head = "<style>a.letter { text-decoration: none }</style>",
         .body = "<p><a class=\"letter\" href=\"#a\">A</a> &nbsp; <a class=\"letter\" href=\"#b\">B</a> &nbsp;</p>"},
        {.head = "<style>.bar { background: #6ba81e; color: #fff } .bar h2 { display: none }</style>",
         .body = "<div class=\"bar\"><h2>Navigation</h2></div>"},
    };
    for (const Page& p : uses) {
        const Built b = build(p);
        SCOPED_TRACE(b.text);
        // Compared as text, so a failure shows which message appeared and on which line. Messages
        // that are not flagged as accessibility are left out and do not count here.
        EXPECT_EQ(listed(accessibilityOf(configuration, b.text)), "");
    }
}

// Accessible pages of the kinds applications are made of (forms, dialogs, tabs, menus, icon
// toolbars, tables, media) are valid and accessible: no message at all, accessibility included.
TEST_F(Accessibility, AccessibleAppPagesGiveNoMessage)
{
    // The full mode reports accessibility only with the group on, and the set-up turned it off.
    // Without this line that half of the test would pass without having looked.
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 1), 0);
    // Counts the files visited, because a loop over an empty folder would otherwise pass having
    // checked nothing.
    size_t pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixture("a11y/clean"))) {
        SCOPED_TRACE(entry.path().filename().string());
        ++pages;
        // Both modes must be silent: the full one for what the page has wrong in general, the
        // accessibility one for its own checks.
        for (const int32_t mode : {QXEModeFull, QXEModeAccessibility}) {
            const int64_t results = validateFile(configuration, entry.path().string(), mode);
            // Checked before the messages are read, since a negative value is not a results
            // handle.
            ASSERT_GE(results, 0);
            std::string said;
            // Unlike accessibilityOf(), this reads the messages of each kind, so a plain markup
            // message fails the page as well.
            for (const Msg& m : readMessages(results))
                said += std::to_string(m.line) + ": " + KyWide::toUtf8(m.text) + "\n";
            EXPECT_EQ(said, "");
            QXEFreeHandle(results, QXEFreeOne);
        }
    }
    EXPECT_GT(pages, 0u);
}

// The accessibility mode reports the accessibility checks whatever the group; the other modes when
// the group is on, each filtered by its severities: an error (a missing alt) in every mode, advice
// (an empty heading, a warning) not in the errors-only mode.
TEST_F(Accessibility, TheModesAndTheGroupDecideWhetherTheyAreReported)
{
    // Two pages stand for the two severities: a missing alt text is an error, an empty heading a
    // warning.
    const std::string error = build({.body = "<img src=\"cat.png\">"}).text;
    const std::string advice = build({.body = "<h2></h2>"}).text;
    // Each of the four modes comes with the group on and off. The last two columns say whether the
    // error page and the advice page are reported; the errors-only mode with the group on is the
    // one row where they differ.
    const struct {
        int32_t mode;
        bool group, error, advice;
    } cases[] = {
        {QXEModeAccessibility, true, true, true},    {QXEModeAccessibility, false, true, true},
        {QXEModeFull, true, true, true},             {QXEModeFull, false, false, false},
        {QXEModeErrorsOnly, true, true, false},      {QXEModeErrorsOnly, false, false, false},
        {QXEModeErrorsWarnings, true, true, true},   {QXEModeErrorsWarnings, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.group ? " group on" : " group off"));
        // Set in both directions on each pass, because the configuration is shared by the whole
        // loop and would keep the value of the row before.
        ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, c.group ? 1 : 0), 0);
        const std::vector<Finding> errors = accessibilityOf(configuration, error, c.mode);
        // Only whether something is reported is compared with the table; how many messages there
        // are does not matter.
        EXPECT_EQ(!errors.empty(), c.error) << listed(errors);
        const std::vector<Finding> warnings = accessibilityOf(configuration, advice, c.mode);
        EXPECT_EQ(!warnings.empty(), c.advice) << listed(warnings);
        // Confirms that the advice really is a warning, the reason the errors-only mode drops it.
        // Where nothing was reported the loop has nothing to check.
        for (const Finding& f : warnings)
            EXPECT_EQ(f.type, QXETypeWarning) << f.text;
    }
}

// ARIA the markup check finds invalid stays its error in every mode; in the accessibility mode the
// one error carries the criterion, the accessibility flag and group.
TEST_F(Accessibility, InvalidAriaIsAMarkupErrorThatInAccessibilityModeCarriesTheCriterion)
{
    // The role is misspelt on purpose.
    const Built b = build({.body = "<div role=\"buton\">Go</div>"});
    for (const int32_t mode : {QXEModeErrorsOnly, QXEModeAccessibility}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::vector<Message> found = messagesOf(configuration, b.text, mode);
        // One message in either mode: the accessibility mode must not add a second one for the
        // same role.
        ASSERT_EQ(found.size(), 1u);
        const Message& m = found[0];
        EXPECT_EQ(m.finding.line, b.bodyLine) << m.finding.text;
        EXPECT_EQ(m.finding.type, QXETypeError) << m.finding.text;
        // Both sides are true or false together, so this tests that the flag is set in the one
        // mode and that it is absent in the other.
        EXPECT_EQ(m.accessibility, mode == QXEModeAccessibility) << m.finding.text;
        EXPECT_EQ(m.finding.text.find("[WCAG 2.2 A, 4.1.2; ARIA4]") != std::string::npos, mode == QXEModeAccessibility)
            << m.finding.text;
        // Searching backwards from position 0 can match only at the very start. The markup
        // message's own wording thus comes first in both modes, and the criterion is added behind
        // it.
        EXPECT_EQ(m.finding.text.rfind("Bad value \"buton\" for attribute \"role\"", 0), 0u) << m.finding.text;
    }
}

// A markup fault that is an accessibility fault too is one message: in the accessibility mode the
// markup message carries the criterion, the flag and the group (its rule stays the markup one);
// without the accessibility checks it is the plain markup message.
TEST_F(Accessibility, AMarkupFaultThatFailsACriterionIsOneMessage)
{
    // Each row has a snippet, the markup rule that finds it and the reference it must carry in the
    // accessibility mode. The level belongs to the reference: the language of a part (3.1.2) and
    // the autocomplete purpose (1.3.5) are AA, the others here A.
    const struct {
        const char* body;
        const char* rule;
        const char* reference;
    } cases[] = {
        {"<img src=\"cat.png\">", "html.img.alt-missing", "[WCAG 2.2 A, 1.1.1; F65]"},
        {"<input type=\"image\" src=\"go.png\">", "html.attr.missing-required", "[WCAG 2.2 A, 1.1.1; H36]"},
        {"<ul><li>a</li><div>b</div></ul>", "html.content-model", "[WCAG 2.2 A, 1.3.1; H48]"},
        {"<div><li>a</li></div>", "html.content-model", "[WCAG 2.2 A, 1.3.1; H48]"},
        {"<dl><dt>Term</dt><dd>Meaning</dd><p>Stray</p></dl>", "html.content-model", "[WCAG 2.2 A, 1.3.1; H40]"},
        {"<div><dd>Meaning</dd></div>", "html.content-model", "[WCAG 2.2 A, 1.3.1; H40]"},
        {"<label for=\"q\">Query</label><input id=\"q\"><input id=\"q\" aria-label=\"Other\">", "html.id.duplicate",
         "[WCAG 2.2 A, 4.1.2]"},
        {"<p lang=\"english\">Text</p>", "html.attr.bad-value", "[WCAG 2.2 AA, 3.1.2; H58]"},
        {"<marquee>News</marquee>", "html.obsolete", "[WCAG 2.2 A, 2.2.2; F16]"},
        {"<h4>Deep</h4>", "html.heading.skips-level", "[WCAG 2.2 A, 1.3.1; G141]"},
        {"<table><tr><th id=\"h\">A</th><th>B</th></tr><tr><td headers=\"h8\">1</td><td>2</td></tr></table>",
         "html.id.reference", "[WCAG 2.2 A, 1.3.1; H43]"},
        {"<form><label>Email <input type=\"email\" autocomplete=\"emali\"></label></form>", "html.attr.bad-value",
         "[WCAG 2.2 AA, 1.3.5; H98]"},
        {"<div role=\"buton\">Go</div>", "html.aria.role-unknown", "[WCAG 2.2 A, 4.1.2; ARIA4]"},
        {"<h2 role=\"button\">Open</h2>", "html.aria.role-not-allowed", "[WCAG 2.2 A, 4.1.2; ARIA4]"},
        {"<div aria-labeledby=\"x\">Text</div>", "html.aria.attribute-unknown", "[WCAG 2.2 A, 4.1.2; ARIA5]"},
        {"<div role=\"checkbox\" aria-checked=\"maybe\" tabindex=\"0\">Agree</div>", "html.aria.value",
         "[WCAG 2.2 A, 4.1.2; ARIA5]"},
        {"<button type=\"button\" aria-checked=\"true\">Save</button>", "html.aria.attribute-not-taken",
         "[WCAG 2.2 A, 4.1.2; ARIA5]"},
        {"<p><span class=\"icon\" aria-label=\"Warning\"></span> Low disk</p>", "html.aria.name-prohibited",
         "[WCAG 2.2 A, 4.1.2; ARIA5]"},
        {"<form><label><input type=\"checkbox\" aria-checked=\"mixed\"> Agree</label></form>", "html.aria.native-conflict",
         "[WCAG 2.2 A, 4.1.2; ARIA5]"},
        {"<div role=\"slider\" tabindex=\"0\" aria-label=\"Volume\">5</div>", "html.aria.required-state",
         "[WCAG 2.2 A, 4.1.2; ARIA5]"},
        {"<div role=\"tab\" tabindex=\"0\">One</div>", "html.aria.required-context", "[WCAG 2.2 A, 1.3.1; ARIA4]"},
    };
    for (const auto& c : cases) {
        const Built b = build({.body = c.body});
        SCOPED_TRACE(c.body);
        // The errors-only mode serves as the run without accessibility checks, because the group
        // is off.
        for (const int32_t mode : {QXEModeAccessibility, QXEModeErrorsOnly}) {
            std::vector<Message> at;
            // Each snippet is a single line, so its messages carry the body's line number.
            // Anything said elsewhere on the page is passed over.
            for (Message& m : messagesOf(configuration, b.text, mode))
                if (m.finding.line == b.bodyLine)
                    at.push_back(std::move(m));
            // Two messages here would mean that the markup check and the accessibility check had
            // each reported the fault. The failure text looks at the first and last message only
            // if there is one.
            ASSERT_EQ(at.size(), 1u) << "mode " << mode << ": " << (at.empty() ? "" : at[0].finding.text + " / " + at.back().finding.text);
            const Message& m = at[0];
            const bool checked = mode == QXEModeAccessibility;
            // The rule is the same in both modes; the criterion that is added does not turn it
            // into an accessibility rule.
            EXPECT_EQ(m.rule, c.rule);
            EXPECT_EQ(m.finding.type, QXETypeError);
            EXPECT_EQ(m.accessibility, checked);
            // The group does change with the mode, from empty to "accessibility".
            EXPECT_EQ(m.group, checked ? "accessibility" : "");
            const size_t ref = m.finding.text.find(c.reference);
            EXPECT_EQ(ref != std::string::npos, checked) << m.finding.text;
            // Guarded because a reference that was not found has the position npos, and adding a
            // length to it would wrap around.
            if (checked) {
                // The reference has to close the text. In the message about the image it starts at
                // 29 and is 24 characters long, which gives the whole length of 53.
                EXPECT_EQ(ref + std::string_view(c.reference).size(), m.finding.text.size()) << m.finding.text;
            }
            // The first "[WCAG" must be the expected reference itself. Together with the check
            // that it ends the text, this rules out a second reference.
            EXPECT_EQ(m.finding.text.find("[WCAG"), checked ? ref : std::string::npos) << m.finding.text;
        }
    }
    // One message is pinned down word for word, so that a change in the joining, such as a lost
    // space before the bracket, shows up.
    const std::vector<Message> img = messagesOf(configuration, build({.body = "<img src=\"x.png\">"}).text, QXEModeAccessibility);
    ASSERT_EQ(img.size(), 1u);
    EXPECT_EQ(img[0].finding.text, "<img> lacks \"alt\" attribute. [WCAG 2.2 A, 1.1.1; F65]");
    EXPECT_FALSE(img[0].finding.category.empty());
}

// A hidden message of the pair leaves the other as it is: the markup one hidden, the accessibility
// one stands alone with its own text; the accessibility one hidden, the markup one is plain.
TEST_F(Accessibility, HidingOneMessageOfAPairLeavesTheOther)
{
    const std::string page = build({.body = "<img src=\"cat.png\">"}).text;
    // Counted from the first accessibility id, so the 4 has to change with any renumbering of
    // those ids.
    const int32_t imageAlt = QXEMessageIdAccessibilityFirst + 4;
    // The same page is run with one message of the pair hidden at a time. The last column says
    // whether the survivor is the accessibility message, which then also has the flag and the
    // reference.
    const struct {
        int32_t hidden;
        const char* starts;
        bool accessibility;
    } cases[] = {
        {QXEMessageIdMissingAttribute, "The image has no text alternative", true},
        {imageAlt, "<img> lacks \"alt\" attribute", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        ASSERT_EQ(QXESetInteger2(configuration, QXEConfigMessageEnabled, c.hidden, 0), 0);
        const std::vector<Message> found = messagesOf(configuration, page, QXEModeAccessibility);
        // Switched on again before the result is judged. The configuration serves both cases, and
        // with the first message still hidden the second case would have neither left.
        ASSERT_EQ(QXESetInteger2(configuration, QXEConfigMessageEnabled, c.hidden, 1), 0);
        ASSERT_EQ(found.size(), 1u);
        // The survivor speaks in its own words: the accessibility message describes the image, the
        // markup message the missing attribute.
        EXPECT_EQ(found[0].finding.text.rfind(c.starts, 0), 0u) << found[0].finding.text;
        EXPECT_EQ(found[0].accessibility, c.accessibility);
        EXPECT_EQ(found[0].finding.text.find("[WCAG") != std::string::npos, c.accessibility) << found[0].finding.text;
    }
}

// A message at a tag says where the tag ends (the character after it); rule and group are the
// message's own.
TEST_F(Accessibility, AMessageAtATagEndsAfterTheTag)
{
    const Built b = build({.body = "<p>Text <img src=\"x.png\"> more</p>"});
    // Written out here because messagesOf() returns neither the character nor the end of a
    // message.
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    ASSERT_EQ(QXESetStringW(job, QXEJobTextAppendLines, KyWide::fromUtf8(b.text).c_str()), 0);
    // In the errors-only mode the message stays the plain markup one, which is why its group is
    // expected to be empty further down.
    ASSERT_EQ(QXESetInteger(job, QXEJobIntMode, QXEModeErrorsOnly), 0);
    const int64_t results = QXERunJob(0, configuration, job, 0);
    QXEFreeHandle(job, QXEFreeOne);
    ASSERT_EQ(QXEGetIntegerEZ(results, QXEResultIntMessages), 1);
    EXPECT_EQ(QXEGetInteger2EZ(results, QXEMessageLine, 1), b.bodyLine);
    // "<p>Text " takes up eight characters, so the image's tag starts at character 9.
    EXPECT_EQ(QXEGetInteger2EZ(results, QXEMessageCharacter, 1), 9);
    EXPECT_EQ(QXEGetInteger2EZ(results, QXEMessageEndLine, 1), b.bodyLine);
    // The tag is 17 characters long, so the end is 9 + 17 = 26, the position just behind its
    // closing bracket.
    EXPECT_EQ(QXEGetInteger2EZ(results, QXEMessageEndCharacter, 1), 9 + int64_t(std::string("<img src=\"x.png\">").size()));
    EXPECT_EQ(u8(QXEGetString2W(results, QXEMessageRule, 1)), "html.img.alt-missing");
    EXPECT_EQ(u8(QXEGetString2W(results, QXEMessageGroup, 1)), "");
    QXEFreeHandle(results, QXEFreeOne);
}

// Every message names its rule and its group: libtidy's by its own key, the style sheets', the
// accessibility rules', the markup's (no group, unless it carries an accessibility failure).
TEST_F(Accessibility, EveryMessageNamesItsRuleAndGroup)
{
    // One page that sets off the four families at once: a misspelt property for the style sheets,
    // unknown elements for the markup and for libtidy, and a button without a name for the
    // accessibility rules.
    const Built b = build({.head = "<style>p { colr: red }</style>",
                           .body = "<foo>unknown</foo>\n<table><tr><td>cell</td></tr>\n<bar>x</bar>\n<img src=\"a.png\">\n"
                                   "<p><button type=\"button\"></button></p>"});
    // libtidy's own messages are the HTML Tidy group's, off by default.
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1), 0);
    std::set<std::string> families;
    for (const Message& m : messagesOf(configuration, b.text, QXEModeAccessibility)) {
        SCOPED_TRACE(m.finding.text);
        // The part before the first dot: "html.img.alt-missing" belongs to "html". A rule without
        // a dot would be taken whole, and the length check below would then reject it.
        const std::string family = m.rule.substr(0, m.rule.find('.'));
        families.insert(family);
        // The order matters. The tidy and css families have fixed groups; after them an html
        // message counts as accessibility if it carries the flag, and has no group otherwise.
        const std::string group = family == "tidy"  ? "tidy"
                                  : family == "css" ? "css"
                                  : family == "wcag" || m.accessibility ? "accessibility"
                                                                        : "";
        EXPECT_EQ(m.group, group) << m.rule;
        EXPECT_GT(m.rule.size(), family.size() + 1) << "a rule names more than its family";
        // Holds in both directions: a flagged message must be in the group, and a message of the
        // group must be flagged.
        EXPECT_EQ(m.accessibility, group == "accessibility") << m.rule;
    }
    // Without this the loop could pass on a page that never produced one of the families.
    EXPECT_EQ(families, (std::set<std::string>{"css", "html", "tidy", "wcag"}));
}

// Several texts of one failing pair of colours are one message that counts them; colours the page
// sets where the tree cannot decide them are said once, however many rules do so.
TEST_F(Accessibility, ContrastIsSaidOncePerPairOfColoursAndOncePerPageWhenUndecided)
{
    // Two rules set colours through selectors that are left undecided, :first-child and a sibling
    // selector, and must share one note. Three paragraphs have the same grey on white and must
    // share one failure.
    const Built b = build({.head = "<style>.a:first-child { color: #777 } .b ~ span { color: #888 } .faint { color: #aaa }</style>",
                           .body = "<p class=\"faint\">One</p>\n<p class=\"faint\">Two</p>\n<p class=\"faint\">Three</p>"});
    const std::vector<Finding> found = accessibilityOf(configuration, b.text);
    ASSERT_EQ(found.size(), 2u) << listed(found);
    // The note about the style sheet comes first, ahead of the failure in the body.
    EXPECT_EQ(found[0].type, QXETypeComment);
    EXPECT_NE(found[0].text.find("selectors the tree alone does not decide"), std::string::npos);
    // The failure stands at the first of the three paragraphs; the two others appear in it just as
    // the count "2 more".
    EXPECT_EQ(found[1].line, b.bodyLine);
    EXPECT_NE(found[1].text.find("2.32:1 (#aaaaaa on #ffffff), below 4.5:1; 2 more texts have these colours"), std::string::npos)
        << found[1].text;
}

// The page's local style sheets are read beside it, linked or imported (relative to the sheet that
// imports them), in the cascade's order; a sheet from the web or one not found is said once, at the
// first such link, and text it may colour is not judged; media no screen shows are left out.
TEST_F(Accessibility, ContrastReadsTheLocalSheetsAPageLinksAndImports)
{
    TempDir dir;
    // The folders have to exist before the sheets are written, because opening a file for writing
    // does not create them.
    std::filesystem::create_directories(dir.file("css"));
    // The import is relative to this sheet and so means css/parts/base.css. The comment contains
    // braces to show that they are not taken for a rule, which would swallow the one for .muted.
    dir.write("css/site.css", "@import url(\"parts/base.css\");\n/* a comment { } */ .muted { color: #aaa }\n");
    std::filesystem::create_directories(dir.file("css/parts"));
    // The print block must not count: applied, #eee would replace the #bbb expected for the
    // paragraph that has both classes.
    dir.write("css/parts/base.css", "@media print { .inked { color: #eee } }\n.pale { color: #bbb; background: #fff }\n");
    // Light grey on near black, marked important, so that the text in .muted passes once this
    // sheet is linked after site.css.
    dir.write("css/dark.css", ".muted { color: #eee !important; background-color: #111 }\n");
    // The sheet imports itself; reading it has to come to an end and still deliver the rule that
    // follows.
    dir.write("css/loop.css", "@import \"loop.css\";\n.pale { color: #ccc }\n");
    // The ratios are cut after two places, not rounded: #cccccc on white is about 1.606:1 and is
    // written 1.60. In the cases with a sheet that cannot be read the note stands alone, even
    // where site.css was found and would have given failures by itself.
    const struct {
        const char* head;
        const char* said;  // the contrast messages, "" none
    } cases[] = {
        {"<link rel=\"stylesheet\" href=\"css/site.css\">", "B:2.32:1 (#aaaaaa on #ffffff)|N:1.91:1 (#bbbbbb on #ffffff)|"},
        {"<link rel=\"stylesheet\" href=\"css/site.css\"><link rel=\"stylesheet\" href=\"css/dark.css\">",
         "N:1.91:1 (#bbbbbb on #ffffff)|"},
        {"<link rel=\"stylesheet\" href=\"css/site.css\" media=\"print\">", ""},
        {"<link rel=\"stylesheet\" href=\"css/loop.css\">", "N:1.60:1 (#cccccc on #ffffff)|"},
        {"<style>@import url(css/parts/base.css);</style>", "N:1.91:1 (#bbbbbb on #ffffff)|"},
        {"<link rel=\"stylesheet\" href=\"https://cdn.example/site.css\"><link rel=\"stylesheet\" href=\"gone.css\">",
         "H:the style sheet \"https://cdn.example/site.css\" (and any other from the web or not found) could not be read|"},
        {"<link rel=\"stylesheet\" href=\"css/site.css\"><link rel=\"stylesheet\" href=\"gone.css\">",
         "H:the style sheet \"gone.css\"|"},
        {"<style>@media not print { .muted { color: #aaa } }</style>", "H:colours that depend on the screen (@media)|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        const Built b = build({.head = c.head, .body = "<p class=\"muted\">Muted</p>\n<p class=\"pale inked\">Pale</p>"});
        // The page is validated as a file because its links are resolved from its folder. Each
        // case overwrites the same page.html beside the css folder.
        const int64_t results = validateFile(configuration, dir.write("page.html", b.text), QXEModeAccessibility);
        std::string said;
        for (const Msg& m : readMessages(results)) {
            const std::string text = KyWide::toUtf8(m.text);
            // 32 and 17 in the cuts below are the lengths of these two phrases. A failure is cut
            // at the next comma, which leaves "2.32:1 (#aaaaaa on #ffffff)", and a note where its
            // reference begins.
            const size_t ratio = text.find("contrast with its background is "), note = text.find("was not checked: ");
            if (ratio != std::string::npos)
                said += std::to_string(m.line) + ":" + text.substr(ratio + 32, text.find(',', ratio) - ratio - 32) + "|";
            if (note != std::string::npos)
                said += std::to_string(m.line) + ":" + text.substr(note + 17, text.find(". [WCAG") - note - 17) + "|";
        }
        QXEFreeHandle(results, QXEFreeOne);
        std::string expected;  // H the head's line, B the body's, N the line after it
        // A letter is replaced only when a colon follows, so capitals inside a text stay as they
        // are. With a one-line head the body's line is 11, which makes "B:" into "11:" and "N:"
        // into "12:". At the last character e[1] reads the terminating zero.
        for (const char* e = c.said; *e; ++e)
            expected += *e == 'H' && e[1] == ':' ? std::to_string(b.headLine)
                        : *e == 'B' && e[1] == ':' ? std::to_string(b.bodyLine)
                        : *e == 'N' && e[1] == ':' ? std::to_string(b.bodyLine + 1)
                                                   : std::string(1, *e);
        // A note is matched by its beginning, a failure whole.
        if (expected.find("not found") != std::string::npos || expected.find("gone.css") != std::string::npos) {
            // The closing bar is left off the expected text, because the note may go on after the
            // part that is given.
            EXPECT_EQ(said.rfind(expected.substr(0, expected.size() - 1), 0), 0u) << said;
            // The bars count the messages. One bar means that the note came once and that no
            // contrast failure came with it.
            EXPECT_EQ(std::count(said.begin(), said.end(), '|'), 1) << said;
        } else {
            EXPECT_EQ(said, expected);
        }
    }
}

// ---- Accessible names, computed on the tree the parser builds ----

struct NameCase {
    const char* html;  // the element named has id="t"
    const char* name;
    // The step of the computation that gave the name. Two steps can give the same text, so the
    // text alone would not show that the right one was used.
    qxe::NameFrom from;
};

// Parses the text, collects the page and names the element whose id is t. The ids map holds
// pointers into Gumbo's tree, so the name has to be computed before the tree is destroyed; the
// pair returned has its own copy of the text.
std::pair<std::string, qxe::NameFrom> nameOf(const std::string& html)
{
    GumboOutput* output = gumbo_parse(html.c_str());
    qxe::A11yPage page;
    page.collect(*output->document);
    const auto it = page.ids.find("t");
    std::pair<std::string, qxe::NameFrom> out{"(no element t)", qxe::NameFrom::None};
    if (it != page.ids.end()) {
        const qxe::A11yName n = qxe::accessibleName(*it->second, page);
        out = {n.text, n.from};
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return out;
}

TEST(AccessibleName, FollowsTheNameComputationStepByStep)
{
    using enum qxe::NameFrom;
    // Order decides in several rows. References win over aria-label and are joined with a space:
    // "a b" gives "Billing address". An aria-label of blanks is skipped, and a hidden element
    // still counts when it is referred to. A control inside a label adds its value ("Qty 3"), but
    // not when it is the control being named ("Name", without Ann). A no-break space alone names
    // nothing, yet beside a letter it is kept.
    const NameCase cases[] = {
        {"<button id=t>Save</button>", "Save", Contents},
        {"<button id=t aria-label=\"Close\">&times;</button>", "Close", AriaLabel},
        {"<button id=t aria-label=\"  \">Go</button>", "Go", Contents},
        {"<span id=a>Billing</span><span id=b>address</span><input id=t aria-labelledby=\"a b\" aria-label=x>", "Billing address", LabelledBy},
        {"<button id=t aria-labelledby=h>x</button><p id=h hidden>Hidden label</p>", "Hidden label", LabelledBy},
        {"<button id=t aria-labelledby=t>Self</button>", "Self", LabelledBy},
        {"<label for=t>Email</label><input id=t>", "Email", Label},
        {"<label>Name <input id=t value=Ann></label>", "Name", Label},
        {"<label for=t>Size</label><select id=t><option>S</option></select>", "Size", Label},
        {"<label for=t>Qty <input value=3></label><input id=t>", "Qty 3", Label},
        {"<input id=t title=Search placeholder=Find>", "Search", Title},
        {"<input id=t placeholder=Find>", "Find", Placeholder},
        {"<input id=t type=submit>", "Submit", Default},
        {"<input id=t type=reset value=Clear>", "Clear", Value},
        {"<input id=t type=button>", "", None},
        {"<input id=t type=image src=go.png alt=Go>", "Go", Alt},
        {"<img id=t src=a.png alt=\"A cat\">", "A cat", Alt},
        {"<img id=t src=a.png alt=\"\" title=Decoration>", "", Alt},
        {"<a id=t href=x><img src=i.png alt=Home></a>", "Home", Contents},
        {"<a id=t href=x><img src=i.png alt=\"\"></a>", "", None},
        {"<a id=t href=x>Read <span style=\"display: none\">more</span><span aria-hidden=true>!</span></a>", "Read", Contents},
        {"<a id=t href=x>Next<svg aria-hidden=true></svg></a>", "Next", Contents},
        {"<button id=t><span hidden>gone</span>Ok</button>", "Ok", Contents},
        {"<h2 id=t>Title <em>here</em></h2>", "Title here", Contents},
        {"<ul><li><a id=t href=x>One<br>Two</a></li></ul>", "One Two", Contents},
        {"<div id=t>Text</div>", "", None},
        {"<div id=t role=button>Press</div>", "Press", Contents},
        {"<svg id=t role=img><title>Chart</title><circle r=1></circle></svg>", "Chart", Caption},
        {"<fieldset id=t><legend>Plan</legend></fieldset>", "Plan", Caption},
        {"<table id=t><caption>Sales</caption><tr><td>1</td></tr></table>", "Sales", Caption},
        {"<figure id=t><img src=a.png alt=x><figcaption>Harbour</figcaption></figure>", "Harbour", Caption},
        {"<iframe id=t src=m.html title=\"Office map\"></iframe>", "Office map", Title},
        {"<button id=t title=Help></button>", "Help", Title},
        {"<button id=t>&nbsp;</button>", "", None},
        {"<button id=t title=Help>&nbsp;</button>", "Help", Title},
        {"<button id=t>&nbsp;Go&nbsp;</button>", "\u00A0Go\u00A0", Contents},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.html);
        const auto [name, from] = nameOf(c.html);
        EXPECT_EQ(name, c.name);
        // Compared as integers, which GoogleTest can print when they differ.
        EXPECT_EQ(int(from), int(c.from));
    }
}

// An element's own role is ARIA in HTML's, the one the markup check judges roles by: an input by
// its type (a range is a slider, a number a spin button, a password none).
TEST(AccessibleName, ImplicitRolesAreThoseOfTheMarkupCheck)
{
    // The type is read without case, as RADIO shows. An empty string stands for no role: a
    // password field has none, and neither does a link without an address here.
    const struct {
        const char* html;
        const char* role;
    } cases[] = {
        {"<input id=t type=range>", "slider"},   {"<input id=t type=number>", "spinbutton"},
        {"<input id=t type=search>", "searchbox"}, {"<input id=t list=l><datalist id=l></datalist>", "combobox"},
        {"<input id=t>", "textbox"},              {"<input id=t type=RADIO>", "radio"},
        {"<input id=t type=image src=a.png>", "button"}, {"<input id=t type=password>", ""},
        {"<img id=t src=a.png alt=\"\">", "presentation"}, {"<img id=t src=a.png>", "img"},
        {"<main id=t></main>", "main"},          {"<select><option id=t>o</option></select>", "option"},
        {"<div id=t></div>", ""},                 {"<a id=t>a</a>", ""},
        {"<dialog id=t></dialog>", "dialog"},    {"<nav id=t></nav>", "navigation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        GumboOutput* output = gumbo_parse(c.html);
        qxe::A11yPage page;
        page.collect(*output->document);
        const auto it = page.ids.find("t");
        // Stops before the iterator is used if the snippet produced no element with the id t.
        ASSERT_NE(it, page.ids.end());
        // Has to run while the tree exists, because the map points into it.
        EXPECT_EQ(qxe::implicitRole(*it->second), c.role);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
}

// The one table of implicit roles, each row tried against ARIA in HTML's mapping: every row is
// reached by some case (a row dropped or shadowed by an earlier one fails), and each case is the
// role ARIA in HTML gives.
TEST(ImplicitRoles, EachRowIsAriaInHtmlsRoleForItsElement)
{
    // Where the role depends on the surroundings, the element appears once for each outcome. A
    // cell is "cell" in a plain table, "gridcell" in a grid or treegrid and "generic" in a table
    // whose role is none. A footer is "contentinfo" on the page itself and has no role inside an
    // article. Unlike the function tested before, this one answers "generic" for a plain div.
    const struct {
        const char* html;
        const char* role;  // "" for none
    } cases[] = {
        {"<a id=t href=a.html>a</a>", "link"}, {"<a id=t>a</a>", "generic"},
        {"<map name=m><area id=t href=a.html alt=a></map>", "link"}, {"<map name=m><area id=t alt=a></map>", "generic"},
        {"<article id=t></article>", "article"}, {"<aside id=t></aside>", "complementary"},
        {"<b id=t>b</b>", "generic"}, {"<bdi id=t>b</bdi>", "generic"}, {"<bdo id=t dir=rtl>b</bdo>", "generic"},
        {"<button id=t>b</button>", "button"}, {"<table><caption id=t>c</caption></table>", "caption"},
        {"<code id=t>c</code>", "code"}, {"<data id=t value=1>d</data>", "generic"},
        {"<datalist id=t></datalist>", "listbox"}, {"<del id=t>d</del>", "deletion"},
        {"<details id=t><summary>s</summary></details>", "group"}, {"<dialog id=t>d</dialog>", "dialog"},
        {"<div id=t>d</div>", "generic"}, {"<em id=t>e</em>", "emphasis"}, {"<fieldset id=t></fieldset>", "group"},
        {"<footer id=t>f</footer>", "contentinfo"}, {"<article><footer id=t>f</footer></article>", ""},
        {"<form id=t></form>", "form"},
        {"<h1 id=t>h</h1>", "heading"}, {"<h2 id=t>h</h2>", "heading"}, {"<h3 id=t>h</h3>", "heading"},
        {"<h4 id=t>h</h4>", "heading"}, {"<h5 id=t>h</h5>", "heading"}, {"<h6 id=t>h</h6>", "heading"},
        {"<header id=t>h</header>", "banner"}, {"<main><header id=t>h</header></main>", ""},
        {"<hr id=t>", "separator"}, {"<i id=t>i</i>", "generic"},
        {"<img id=t src=a.png alt=\"\">", "presentation"}, {"<img id=t src=a.png alt=a>", "img"},
        {"<img id=t src=a.png>", "img"},
        {"<input id=t list=l><datalist id=l></datalist>", "combobox"},
        {"<input id=t type=email list=l><datalist id=l></datalist>", "combobox"},
        {"<input id=t type=checkbox>", "checkbox"}, {"<input id=t type=radio>", "radio"},
        {"<input id=t type=range>", "slider"}, {"<input id=t type=number>", "spinbutton"},
        {"<input id=t type=submit>", "button"}, {"<input id=t type=reset>", "button"},
        {"<input id=t type=button>", "button"}, {"<input id=t type=image src=a.png alt=a>", "button"},
        {"<input id=t type=search>", "searchbox"}, {"<input id=t>", "textbox"}, {"<input id=t type=tel>", "textbox"},
        {"<input id=t type=url>", "textbox"}, {"<input id=t type=password>", ""}, {"<input id=t type=color>", ""},
        {"<ins id=t>i</ins>", "insertion"},
        {"<ul><li id=t>l</li></ul>", "listitem"}, {"<menu><li id=t>l</li></menu>", "listitem"},
        {"<ul role=tablist><li id=t>l</li></ul>", "generic"},
        {"<main id=t></main>", "main"}, {"<menu id=t></menu>", "list"}, {"<nav id=t></nav>", "navigation"},
        {"<ol id=t></ol>", "list"}, {"<select><optgroup id=t label=g></optgroup></select>", "group"},
        {"<select><option id=t>o</option></select>", "option"}, {"<p id=t>p</p>", "paragraph"},
        {"<pre id=t>p</pre>", "generic"}, {"<progress id=t></progress>", "progressbar"}, {"<q id=t>q</q>", "generic"},
        {"<s id=t>s</s>", "deletion"}, {"<samp id=t>s</samp>", "generic"}, {"<search id=t></search>", "search"},
        {"<section id=t aria-label=s></section>", "region"}, {"<section id=t></section>", ""},
        {"<select id=t multiple></select>", "listbox"}, {"<select id=t size=3></select>", "listbox"},
        {"<select id=t></select>", "combobox"},
        {"<small id=t>s</small>", "generic"}, {"<span id=t>s</span>", "generic"}, {"<strong id=t>s</strong>", "strong"},
        {"<sub id=t>s</sub>", "subscript"}, {"<sup id=t>s</sup>", "superscript"}, {"<table id=t></table>", "table"},
        {"<table><tbody id=t><tr><td>x</td></tr></tbody></table>", "rowgroup"},
        {"<table role=presentation><tbody id=t><tr><td>x</td></tr></tbody></table>", "generic"},
        {"<table><tr><td id=t>x</td></tr></table>", "cell"}, {"<table role=grid><tr><td id=t>x</td></tr></table>", "gridcell"},
        {"<table role=treegrid><tr><td id=t>x</td></tr></table>", "gridcell"},
        {"<table role=none><tr><td id=t>x</td></tr></table>", "generic"},
        {"<textarea id=t></textarea>", "textbox"},
        {"<table><tfoot id=t><tr><td>x</td></tr></tfoot></table>", "rowgroup"},
        {"<table role=none><tfoot id=t><tr><td>x</td></tr></tfoot></table>", "generic"},
        {"<table><tr><th id=t>x</th></tr></table>", "columnheader"},
        {"<table role=presentation><tr><th id=t>x</th></tr></table>", "generic"},
        {"<table><thead id=t><tr><th>x</th></tr></thead></table>", "rowgroup"},
        {"<table role=none><thead id=t><tr><th>x</th></tr></thead></table>", "generic"},
        {"<table><tr id=t><td>x</td></tr></table>", "row"}, {"<table role=none><tr id=t><td>x</td></tr></table>", "generic"},
        {"<u id=t>u</u>", "generic"}, {"<ul id=t></ul>", "list"},
        {"<abbr id=t>a</abbr>", ""}, {"<svg><a id=t href=a.html>a</a></svg>", ""},
    };
    // The pairs of element and role that the cases have covered, compared with the table at the
    // end.
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        GumboOutput* output = gumbo_parse(c.html);
        qxe::A11yPage page;
        page.collect(*output->document);
        const auto it = page.ids.find("t");
        ASSERT_NE(it, page.ids.end());
        const char* role = qxe::implicitAriaRole(*it->second);
        // No role comes back as null, from which a std::string must not be made, so it is turned
        // into the empty string first.
        EXPECT_EQ(std::string(role ? role : ""), c.role);
        const GumboElement& e = it->second->v.element;
        // An element Gumbo has no tag for is named from the case's text, between the opening
        // bracket and the first space: "<search id=t>" has its space at 7, which gives the six
        // letters of "search". This works only if such an element comes first in its case.
        const std::string name = e.tag != GUMBO_TAG_UNKNOWN ? gumbo_normalized_tagname(e.tag)
                                                            : std::string(c.html).substr(1, std::string(c.html).find(' ') - 1);
        // The expected role is recorded, not the one returned; if they differ, the comparison
        // above has already failed.
        seen.emplace(name, c.role);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
    // A new row in the table therefore needs a case here with the same element and role. The cases
    // with an empty role or an element without a row are extra and are not asked for.
    for (const qxe::ImplicitRoleRow& r : qxe::implicitRoleRows())
        EXPECT_TRUE(seen.count({r.element, r.role})) << "no case for " << r.element << " as " << r.role;
}

}  // namespace
