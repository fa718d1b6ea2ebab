// The SEO, mobile and security groups through the real engine: one-fault pages, each found at its
// line with its rule, group and category; clean pages that give nothing; groups off give nothing;
// a fault the markup or accessibility checks already report is one message.
#include "EngineTestSupport.h"

#include <algorithm>

using namespace enginetest;

namespace messagegroups {

// Sends small HTML pages through the engine and compares the messages that come back with what
// each case expects. A case describes its page as a Page, build turns that into text and records
// the lines where the case's own markup starts, and messagesOf runs the text as a job and copies
// the messages into Said records. The tests filter those records by group, rule or line, and
// listed prints them when a check fails. The fixture's configuration is shared state: a test sets
// its flags before it calls messagesOf, and they hold for each later run in that test until set
// again.
class MessageGroups : public ValidatorTest {
protected:
    // Sets the three groups together and leaves the accessibility flag alone, so a test that
    // depends on accessibility sets it itself. A failed ASSERT here returns from this helper and
    // not from the calling test, which goes on with whatever flags were set by then.
    void groups(bool on)
    {
        ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordSEO, QXEConfigSEOOn, on), 0);
        ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordMobile, QXEConfigMobileOn, on), 0);
        ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordSecurity, QXEConfigSecurityOn, on), 0);
    }
};

// One engine message copied out of a result handle. The texts are held as std::string, so the
// record stays usable after messagesOf has freed the handle. messagesOf fills it by position, so a
// change in the order of the fields must be made there too.
struct Said {
    int64_t type, line;
    // For the groups tested here, rule starts with the group's name and a dot, as in "seo.title",
    // group is that name ("seo") and category is its display form ("SEO").
    std::string text, rule, group, category;
    int64_t id;
};

// Runs one page as a job of its own and returns its messages in the engine's order. The default
// address is https, which the mixed-content case needs: an http image is a fault there because the
// page itself came over https. A null address or header leaves that text of the job unset. The
// checks are EXPECT and not ASSERT because gtest's fatal assertions work only in functions that
// return void.
std::vector<Said> messagesOf(int64_t configuration, const std::string& text,
                             const char* address = "https://example.org/garden/report.html", const char* header = nullptr)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    if (header) {
        EXPECT_EQ(QXESetStringW(job, QXEJobTextHeaderLine, KyWide::fromUtf8(header).c_str()), 0);
    }
    EXPECT_EQ(QXESetStringW(job, QXEJobTextAppendLines, KyWide::fromUtf8(text).c_str()), 0);
    if (address) {
        EXPECT_EQ(QXESetStringW(job, QXEJobTextAddress, KyWide::fromUtf8(address).c_str()), 0);
    }
    const int64_t results = QXERunJob(0, configuration, job, 0);
    // The job's work is done once the run returns, so it is freed here, while the messages are
    // read through the separate results handle.
    QXEFreeHandle(job, QXEFreeOne);
    EXPECT_GE(results, 0);
    std::vector<Said> out;
    // Message numbers start at 1, so the loop includes the count itself; starting at 0 and
    // stopping before the count would drop the last message.
    for (int64_t i = 1; i <= QXEGetIntegerEZ(results, QXEResultIntMessages); ++i)
        out.push_back({QXEGetInteger2EZ(results, QXEMessageType, i), QXEGetInteger2EZ(results, QXEMessageLine, i),
                       u8(QXEGetString2W(results, QXEMessageText, i)), u8(QXEGetString2W(results, QXEMessageRule, i)),
                       u8(QXEGetString2W(results, QXEMessageGroup, i)), u8(QXEGetString2W(results, QXEMessageCategory, i)),
                       QXEGetInteger2EZ(results, QXEMessageId, i)});
    // This must follow the loop, since the loop's calls read through this handle. What is returned
    // afterwards holds copies.
    QXEFreeHandle(results, QXEFreeOne);
    return out;
}

// Gives one line a message for failure output, in the form "8 seo.canonical [seo/SEO] (type):
// text", where type is the engine's number. An empty list gives an empty string.
std::string listed(const std::vector<Said>& said)
{
    std::string text;
    for (const Said& s : said)
        text += std::to_string(s.line) + " " + s.rule + " [" + s.group + "/" + s.category + "] (" +
                std::to_string(s.type) + "): " + s.text + "\n";
    return text;
}

// A valid, described page for phones, with a nonce-based policy, but for a line in the head and
// one in the body's main landmark.
struct Page {
    // Page holds plain pointers and owns no text, so a string passed here must live until build
    // has copied it. The cases name fields with designated initialisers, which C++ requires in the
    // order of declaration: head, body, viewport, description, title.
    const char* head = "";
    const char* body = "<p>Roses and beans.</p>";
    // Turning this off, or description below, leaves out a whole line of the head, so the lines
    // after it move up by one. A case that supplies its own viewport or description tag in head
    // turns the standard one off, so that the page does not carry two.
    bool viewport = true;
    bool description = true;
    const char* title = "Quarterly report of the garden club";
};

// What a script from another origin carries so that only the library's own fault is said.
#define Integrity "integrity=\"sha384-vtXRMe3mGCbOeY7l30aIg8H9p3GdeSe4IFlP6G8JMa7o7lXvnz3GFKzPxzJdPfGK\" crossorigin=\"anonymous\""

// A library bundled after other code, its banner and version well past the script's start.
const std::string DeepVersion = "<script>\n" + std::string(2000, ';') +
                                "\n/**\n * @license\n * Lodash <https://lodash.com/>\n */\n;(function() {\n"
                                "  /** Used as the semantic version number. */\n  var VERSION = '4.17.4';\n}.call(this));</script>";

// The page's text with the 1-based lines on which Page's head and body begin. They are measured
// while the text is built, so expected lines stay right when the page around them changes.
struct Built {
    std::string text;
    int64_t headLine, bodyLine;
};

Built build(const Page& p)
{
    std::string t = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    if (p.viewport)
        t += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    t += "<title>" + std::string(p.title) + "</title>\n";
    if (p.description)
        t += "<meta name=\"description\" content=\"What the garden club grew, sold and spent this quarter.\">\n";
    // Counts the line breaks so far and adds one, which is the line the next appended character
    // falls on. It captures t by reference and so sees the text as it stands at each call; a copy
    // would give the same line both times.
    const auto line = [&t] { return int64_t(std::count(t.begin(), t.end(), '\n')) + 1; };
    const int64_t headLine = line();
    // An empty head still leaves a blank line here, so headLine always names a line of its own.
    t += std::string(p.head) + "\n</head>\n<body>\n<main>\n<h1>Report</h1>\n";
    const int64_t bodyLine = line();
    t += std::string(p.body) + "\n</main>\n</body>\n</html>\n";
    return {t, headLine, bodyLine};
}

// Where the message is expected: at the case's head line, at its body line, or Top for a fault of
// the page's fixed part. Faults marked Top are a title, or a tag that is absent and so has no line
// of its own, and their line is not compared.
enum Where { Head, Body, Top };

// One row of the fault table: the page, where its message belongs, and the rule and type it must
// have. The rows fill it by position, so new fields belong at the end with a default. The empty
// default of says matches any text, because searching for an empty string succeeds at position 0.
struct Fault {
    Page page;
    Where where;
    const char* rule;
    int64_t type;
    const char* says = "";  // a part of the text the message must have
    int64_t below = 0;      // lines below the case's first
};

// Allows scripts from the page's own origin and inline scripts that carry this nonce. The fault
// table uses it with an inline script without the nonce and with a javascript: link, both of which
// it blocks; CleanPagesGiveNothing uses it with a script that has the matching nonce.
constexpr const char* Policy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; script-src 'self' 'nonce-r4nd0m'\">";

// Builds and runs each row separately, then demands exactly one message in the rule's own group,
// so both a missed fault and one reported twice fail. Messages of other groups are let through,
// since one piece of markup may concern several.
TEST_F(MessageGroups, EachOneFaultPageIsFoundAtItsLineWithItsRule)
{
    groups(true);
    // Sizes are given in several units to show that they are converted before they are judged:
    // 0.6rem at the usual 16px root is 9.6px, the figure its message must state, and 7pt is about
    // 9.3px. Each page should hold a single fault of its group, so a case without a viewport or
    // description must not bring in a second one.
    const Fault faults[] = {
        // SEO
        {{.title = "Untitled Document"}, Top, "seo.title", QXETypeWarning, "Untitled Document"},
        {{.description = false}, Top, "seo.meta-description", QXETypeWarning},
        {{.head = "<meta name=\"description\" content=\"\">", .description = false}, Head, "seo.meta-description", QXETypeWarning},
        {{.head = "<meta name=\"robots\" content=\"noindex, follow\">"}, Head, "seo.robots-noindex", QXETypeWarning, "noindex"},
        {{.body = "<p>The plan is <a href=\"plan.html\">here</a>.</p>"}, Body, "seo.link-text", QXETypeWarning, "here"},
        {{.body = "<p><a href=\"beans.html\">Read more…</a></p>"}, Body, "seo.link-text", QXETypeWarning},
        {{.body = "<p lang=\"fr\"><a href=\"haricots.html\">Cliquez ici</a></p>"}, Body, "seo.link-text", QXETypeWarning},
        {{.body = "<p><a href=\"javascript:void(0)\">Beans</a></p>"}, Body, "seo.crawlable-anchor", QXETypeWarning},
        {{.head = "<link rel=\"canonical\" href=\"/garden/report.html\">"}, Head, "seo.canonical", QXETypeWarning, "relative"},
        {{.head = "<link rel=\"canonical\" href=\"https://example.org/a\"><link rel=\"canonical\" href=\"https://example.org/b\">"},
         Head, "seo.canonical", QXETypeWarning},
        {{.head = "<link rel=\"alternate\" hreflang=\"de\" href=\"/de/report.html\">"}, Head, "seo.hreflang", QXETypeWarning},
        {{.head = "<script type=\"application/ld+json\">{\"@type\": \"Report\"}</script>"}, Head, "seo.structured-data",
         QXETypeError, "@context"},
        // Mobile
        {{.viewport = false}, Top, "mobile.viewport", QXETypeError},
        {{.head = "<meta name=\"viewport\" content=\"width=1024\">", .viewport = false}, Head, "mobile.viewport", QXETypeWarning},
        {{.head = "<style>body { font-size: 9px; }</style>"}, Head, "mobile.font-size", QXETypeWarning, "9px"},
        {{.body = "<p style=\"font-size: 7pt\">Small print</p>"}, Body, "mobile.font-size", QXETypeWarning},
        {{.head = "<style>main > p, .legal { font-size: 0.6rem; }</style>"}, Head, "mobile.font-size", QXETypeWarning, "9.6px"},
        {{.head = "<style>\nmain { width: 1400px; }</style>"}, Head, "mobile.fixed-width", QXETypeWarning, "1400px", 1},
        // Media every screen shows, however the query names print; class names as written.
        {{.head = "<style>@media not print { body { font-size: 9px; } }</style>"}, Head, "mobile.font-size", QXETypeWarning, "9px"},
        {{.head = "<style>@media screen, print { body { width: 1400px; } }</style>"}, Head, "mobile.fixed-width", QXETypeWarning},
        {{.head = "<style>.Legal { font-size: 10px; }</style>", .body = "<p class=\"Legal\">Terms</p>"}, Head,
         "mobile.font-size", QXETypeWarning, "10px"},
        {{.body = "<embed src=\"clip.swf\" type=\"application/x-shockwave-flash\">"}, Body, "mobile.plugin", QXETypeError},
        {{.body = "<nav><button style=\"width: 20px; height: 20px\">A</button><button>Bee</button></nav>"}, Body,
         "mobile.tap-target", QXETypeWarning, "button is 20px wide"},
        // Security
        {{.body = "<p><img src=\"http://example.org/rose.png\" alt=\"A rose\"></p>"}, Body, "security.mixed-content", QXETypeError},
        {{.body = "<form action=\"http://example.org/login\" method=\"post\"><label>Password <input type=\"password\" "
                  "name=\"p\"></label></form>"},
         Body, "security.password-form", QXETypeError},
        {{.body = "<script src=\"https://cdn.example.net/app.js\"></script>"}, Body, "security.sri", QXETypeWarning},
        {{.body = "<script src=\"/js/jquery-1.12.4.min.js\"></script>"}, Body, "security.vulnerable-library", QXETypeError,
         "CVE-2020-11022"},
        {{.body = "<script src=\"/js/jquery-3.4.1.js\"></script>"}, Body, "security.vulnerable-library", QXETypeError, "3.5.0"},
        {{.body = "<script>/*! jQuery v1.12.4 | (c) jQuery Foundation | jquery.org/license */\n!function(a){}(window);</script>"},
         Body, "security.vulnerable-library", QXETypeError, "jquery 1.12.4"},
        {{.body = "<script src=\"https://cdn.jsdelivr.net/npm/jquery@3.4.1/dist/jquery.min.js\" " Integrity "></script>"}, Body,
         "security.vulnerable-library", QXETypeError, "jquery 3.4.1"},
        {{.body = "<script src=\"https://unpkg.com/lodash@4.17.4\" " Integrity "></script>"}, Body, "security.vulnerable-library",
         QXETypeError, "lodash 4.17.4"},
        // The version a library states far below its banner, as lodash does.
        {{.body = DeepVersion.c_str()}, Body, "security.vulnerable-library", QXETypeError, "lodash 4.17.4"},
        {{.head = "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'slef'\">"}, Head, "security.csp",
         QXETypeError, "'slef'"},
        {{.head = "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'self' 'unsafe-inline'\">"}, Head,
         "security.csp-unsafe", QXETypeWarning},
        {{.head = "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'self'\">",
          .body = "<button type=\"button\" onclick=\"go()\">Go</button>"},
         Body, "security.csp-blocks", QXETypeError, "onclick"},
        {{.head = Policy, .body = "<script>document.title = 'Report';</script>"}, Body, "security.csp-blocks", QXETypeError,
         "inline script"},
        {{.head = Policy, .body = "<p><a href=\"javascript:go()\">Go</a></p>"}, Body, "security.csp-blocks", QXETypeError,
         "javascript:"},
        {{.head = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self' 'unsafe-eval'\">"}, Head,
         "security.csp-unsafe", QXETypeWarning, "'unsafe-eval'"},
        {{.head = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; frame-ancestors 'none'\">"},
         Head, "security.csp", QXETypeWarning, "frame-ancestors"},
        {{.body = "<p><a href=\"https://example.com/\" target=\"_blank\" rel=\"opener\">Seeds</a></p>"}, Body,
         "security.opener", QXETypeWarning},
        {{.body = "<label>Password <input type=\"password\" name=\"p\" onpaste=\"return false\"></label>"}, Body,
         "security.paste", QXETypeWarning},
        {{.body = "<iframe title=\"Map\" src=\"map.html\" sandbox=\"allow-scripts allow-same-origin\"></iframe>"}, Body,
         "security.sandbox", QXETypeWarning},
    };
    for (const Fault& f : faults) {
        const Built b = build(f.page);
        const std::vector<Said> all = messagesOf(configuration, b.text);
        // The one message of the rule's group (a javascript: link is also one crawlers cannot follow).
        const std::string name = std::string(f.rule).substr(0, std::string(f.rule).find('.'));
        std::vector<Said> group;
        std::copy_if(all.begin(), all.end(), std::back_inserter(group), [&](const Said& s) { return s.group == name; });
        // The next line reads group[0], so a wrong count has to stop the test here; the rows after
        // it are then not run.
        ASSERT_EQ(group.size(), 1u) << f.rule << "\n" << b.text << listed(all);
        const Said& s = group[0];
        EXPECT_EQ(s.rule, f.rule) << listed(all);
        EXPECT_EQ(s.category, name == "seo" ? "SEO" : name == "mobile" ? "Mobile" : "Security");
        EXPECT_EQ(s.type, f.type) << f.rule << ": " << s.text;
        if (f.where != Top) {
            // For a script or style the line is where the element starts unless below says
            // otherwise. The long lodash script is expected at its opening tag although its
            // version stands several lines further down, while the 1400px rule is expected one
            // line below its style tag.
            EXPECT_EQ(s.line, (f.where == Head ? b.headLine : b.bodyLine) + f.below) << f.rule << "\n" << b.text;
        }
        EXPECT_NE(s.text.find(f.says), std::string::npos) << s.text;
        // The ids of the three groups share one half-open range, from the first SEO id up to but
        // not including the first PHP id.
        EXPECT_GE(s.id, QXEMessageIdSeoFirst) << s.text;
        EXPECT_LT(s.id, QXEMessageIdPhpFirst) << s.text;
    }
}

// Valid, accessible, described pages for phones, over https with integrity, on a current jQuery and
// with a nonce-based policy, give no message at all with every group on.
TEST_F(MessageGroups, CleanPagesGiveNothing)
{
    groups(true);
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 1), 0);
    // The first page is the bare default, which shows that the frame around the other cases adds
    // no message. The others come close to faults without being any: small sizes under selectors
    // that match nothing or in media for print, a 1100px width that applies only from 1200px up,
    // and a link whose rel has both opener and noopener.
    const Page clean[] = {
        {},
        {.head = Policy,
         .body = "<p><a href=\"plan.html\">The garden plan for spring</a></p>\n"
                 "<script src=\"https://code.jquery.com/jquery-3.7.1.min.js\" integrity=\"sha256-/JqT3SQfawRcv/BIHPThkBvs0OEvtFFmqPF/lYI/Cxo=\" crossorigin=\"anonymous\"></script>\n"
                 "<script nonce=\"r4nd0m\">document.title = 'Report';</script>\n"
                 "<p><a href=\"#notes\">More information</a> <a href=\" #top\">Link</a></p>\n"
                 "<script src=\"/js/jquery-3.5.0.min.js\"></script>\n"
                 "<script src=\"https://cdn.jsdelivr.net/npm/jquery@3.7.1/dist/jquery.min.js\" integrity=\"sha384-1H217gwSVyLSIfaLxHbE7dRb3v4mYCKbpQvzx0cegeju1MVsGrX5xXxAvs/HgeFs\" crossorigin=\"anonymous\"></script>"},
        {.head = "<style>body { font-size: 1rem; } main { max-width: 960px; } @media (min-width: 1200px) { main { width: 1100px; } }\n"
                 ".unused, aside p { font-size: 8px; width: 2000px; } @media print { body { font-size: 9pt; } }\n"
                 "@media not screen { body { font-size: 8px; } }</style>\n"
                 "<link rel=\"canonical\" href=\"https://example.org/garden/report.html\">\n"
                 "<link rel=\"alternate\" hreflang=\"x-default\" href=\"https://example.org/garden/report.html\">\n"
                 "<script type=\"application/ld+json\">{\"@context\": \"https://schema.org\", \"@type\": \"Report\"}</script>",
         .body = "<form action=\"https://example.org/login\" method=\"post\"><label>Password <input type=\"password\" "
                 "name=\"p\" autocomplete=\"current-password\"></label><button>Sign in</button></form>\n"
                 "<p><img src=\"https://example.org/rose.png\" alt=\"A rose\" width=\"300\" height=\"200\"></p>\n"
                 "<p><a href=\"https://example.com/\" target=\"_blank\" rel=\"opener noopener\">Seeds</a></p>\n"
                 "<p>The <a href=\"plus.html\">plus</a> sign</p>"},
    };
    for (const Page& p : clean) {
        const Built b = build(p);
        const std::vector<Said> all = messagesOf(configuration, b.text);
        // This looks at the whole list and not at the three groups alone, so a message from any
        // other check fails it as well.
        EXPECT_TRUE(all.empty()) << b.text << listed(all);
    }
}

// Content Security Policies by their grammar: what browsers read as written, and what they drop.
TEST_F(MessageGroups, PoliciesAreReadByTheirGrammar)
{
    groups(true);
    // Each policy is pasted into an attribute in double quotes, so a case may use single quotes
    // but no double ones.
    const struct {
        const char* policy;
        const char* fault;  // a part of the message; null: none
    } cases[] = {
        {"default-src 'none'; img-src 'self' https://*.example.org:8443/img/ data:; upgrade-insecure-requests", nullptr},
        {"script-src 'nonce-r4nd0m' 'strict-dynamic' 'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='", nullptr},
        {"style-src 'self' cdn.example.net; connect-src wss://live.example.org; base-uri 'none'; form-action 'self'", nullptr},
        {"require-trusted-types-for 'script'; trusted-types default; object-src 'none';", nullptr},
        {"script-src self", "needs single quotes"},
        {"script-src 'slef'", "'slef' is no source keyword"},
        {"scripts-src 'self'", "\"scripts-src\" is no directive"},
        {"img-src 'none' 'self'", "'none' stands alone"},
        {"script-src 'nonce-'", "no base64 value"},
        {"img-src https://example.org/a%zz", "is no source expression"},
        {"img-src http://exa_mple.org", "is no source expression"},
        {"default-src 'self'; default-src *", "given twice"},
        {"upgrade-insecure-requests yes", "does not take"},
        {"require-trusted-types-for script", "takes 'script'"},
    };
    for (const auto& c : cases) {
        // The joined string is a temporary that lasts to the end of this statement, long enough
        // for build to copy it. Keeping the Page in a variable and building from it later would
        // leave head pointing at freed text.
        const Built b = build({.head = (std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") + c.policy + "\">").c_str()});
        std::vector<Said> faults;
        // The rule is compared whole, so messages of security.csp-unsafe and security.csp-blocks
        // are not counted: this test is about how a policy is written and not about what it
        // permits.
        for (Said& s : messagesOf(configuration, b.text))
            if (s.rule == "security.csp")
                faults.push_back(std::move(s));
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << c.policy << "\n" << listed(faults);
            continue;
        }
        // EXPECT lets the remaining policies run after a wrong count, which is why the empty list
        // is tested for before faults[0] is read.
        EXPECT_EQ(faults.size(), 1u) << c.policy << "\n" << listed(faults);
        if (faults.empty())
            continue;
        EXPECT_EQ(faults[0].line, b.headLine);
        EXPECT_NE(faults[0].text.find(c.fault), std::string::npos) << faults[0].text;
    }
}

// A page from the web that the server keeps out of search results, by its response's header.
TEST_F(MessageGroups, TheRobotsHeaderOfAPageFromTheWebIsRead)
{
    // The page itself has no robots tag, so a message of this rule can only come from the header.
    // noindex and none must each give one message, the latter because it stands for noindex and
    // nofollow together; nofollow alone keeps no page out of the results and must give none.
    groups(true);
    const Built b = build({});
    for (const char* header : {"X-Robots-Tag: noindex", "x-robots-tag: none", "X-Robots-Tag: nofollow"}) {
        std::vector<Said> robots;
        for (Said& s : messagesOf(configuration, b.text, "https://example.org/garden/report.html", header))
            if (s.rule == "seo.robots-noindex")
                robots.push_back(std::move(s));
        if (std::string(header).ends_with("nofollow")) {
            EXPECT_TRUE(robots.empty()) << listed(robots);
            continue;
        }
        ASSERT_EQ(robots.size(), 1u) << header;
        // The text must use the usual capitals of the header's name even where the case sent it in
        // lower case. The final "n" fits both noindex and none.
        EXPECT_NE(robots[0].text.find("X-Robots-Tag: n"), std::string::npos) << robots[0].text;
    }
}

// Does not call groups, so the three flags stay as the fixture provides them. The page has faults
// for all three groups: noindex and no description for SEO, 9px text and no viewport for mobile,
// and an old jQuery for security.
TEST_F(MessageGroups, GroupsSwitchedOffSayNothing)
{
    const Built b = build({.head = "<meta name=\"robots\" content=\"noindex\">\n<style>body { font-size: 9px; }</style>",
                           .body = "<script src=\"/js/jquery-1.12.4.min.js\"></script>",
                           .viewport = false, .description = false});
    // A message that names no group is allowed here, so findings outside the groups do not fail
    // the test.
    for (const Said& s : messagesOf(configuration, b.text))
        EXPECT_TRUE(s.group.empty()) << s.rule << ": " << s.text;
}

// A fault the accessibility checks report is theirs alone: an empty title and an editor's
// placeholder title are said once, by the accessibility rule; a title that is only vague for
// search engines stays the SEO group's.
TEST_F(MessageGroups, AFaultAnotherCheckReportsIsOneMessage)
{
    groups(true);
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, 1), 0);
    // "Untitled Document" shows the hand-over best: in the fault table it gives a seo.title
    // message, while here, with accessibility on, it must give none.
    const struct {
        const char* title;
        int seoTitles;
    } cases[] = {{" ", 0}, {"Untitled", 0}, {"Untitled Document", 0}, {"Home", 1}};
    for (const auto& c : cases) {
        const Built b = build({.title = c.title});
        const std::vector<Said> all = messagesOf(configuration, b.text);
        // Without this check an expected count of 0 would also be met by an engine that said
        // nothing about the page.
        ASSERT_FALSE(all.empty()) << c.title;
        const auto seo = std::count_if(all.begin(), all.end(), [](const Said& s) { return s.rule == "seo.title"; });
        EXPECT_EQ(seo, c.seoTitles) << "title \"" << c.title << "\": " << listed(all);
    }
}

// A target too small to tap is one fault of accessibility and of the mobile group: with both on it
// is the accessibility message naming the mobile group too; with accessibility off the mobile
// group's own; with mobile off the accessibility message alone.
TEST_F(MessageGroups, ASmallTargetIsOneMessageOfBothGroups)
{
    // Both links stand on the body line and the first is 16px high, so each message about them can
    // be found by that single line.
    const Built b = build({.body = "<nav><a href=\"/a\" style=\"display: block; height: 16px\">A</a><a href=\"/b\">B</a></nav>"});
    const struct {
        bool accessibility, mobile;
        const char* rule;  // of the one message at the target, "" none
        bool mobileNamed;
    } cases[] = {
        {true, true, "wcag.2.5.8.target-size", true},
        {false, true, "mobile.tap-target", false},
        {true, false, "wcag.2.5.8.target-size", false},
        {false, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.accessibility ? "accessibility" : "") + (c.mobile ? " mobile" : ""));
        // The configuration is kept from one round to the next, so both switches are set again
        // each time. This one also turns the SEO and security groups on or off along with mobile.
        groups(c.mobile);
        ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordAccessibility, QXEConfigAccessibilityOn, c.accessibility), 0);
        const std::vector<Said> all = messagesOf(configuration, b.text);
        std::vector<Said> at;
        // Takes messages by line and not by rule, so that a second message for the same target
        // under another rule would be counted too.
        std::copy_if(all.begin(), all.end(), std::back_inserter(at), [&](const Said& s) { return s.line == b.bodyLine; });
        // The first character of an empty rule is the terminating zero, so that row expects no
        // message and the rest expect exactly one.
        ASSERT_EQ(at.size(), *c.rule ? 1u : 0u) << listed(all);
        if (at.empty())
            continue;
        EXPECT_EQ(at[0].rule, c.rule);
        EXPECT_NE(at[0].text.find("16px high"), std::string::npos) << at[0].text;
        // The tag must be there just when the accessibility message speaks for both groups. With
        // accessibility off, the mobile group's own message must not carry it.
        EXPECT_EQ(at[0].text.find("[Mobile: tap target]") != std::string::npos, c.mobileNamed) << at[0].text;
    }
}

}  // namespace messagegroups
