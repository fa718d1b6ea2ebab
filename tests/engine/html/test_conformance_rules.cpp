// The rules of the head, scripts, ARIA and conditions between elements, through the real engine and
// row by row: each row of the engine's tables has a fault here that must give its error at its
// line, and a use that must give none, so that a row removed or changed fails a test.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

// The fixture adds no members of its own to ValidatorTest and gives the tests below a suite name.
// A test's usual path is a row of markup, rulesPage to wrap it in a page and work out its lines,
// rulesErrors to run the engine over the text, then hasErrorAt for a fault or listed compared with
// "" for a valid use. GoogleTest builds a new fixture object for every test, so one test can't
// rely on fixture members another test changed.
class RuleTables : public ValidatorTest {};

// A page of one head line and one body line (either may be empty); `charset`: with a meta charset.
struct RulesPage {
    // The whole document as the engine gets it, with "\n" as the line end in the parts rulesPage
    // adds. The two line numbers beside it hold only while the text is not edited in a way that
    // adds or removes lines.
    std::string text;
    // Both count from 1, as the messages' lines do. They are the lines where the given head and
    // body markup start, so a fault further down in markup of several lines would not be found at
    // them.
    int64_t headLine, bodyLine;
};

RulesPage rulesPage(const std::string& head, const std::string& body, bool charset = true)
{
    const std::string top = std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n") +
                            (charset ? "<meta charset=\"utf-8\">\n" : "") + "<title>Rules</title>\n";
    const int64_t headLine = std::count(top.begin(), top.end(), '\n') + 1;
    return {top + head + "\n</head>\n<body>\n" + body + "\n</body>\n</html>\n", headLine, headLine + 3};
}

// The messages of a page (errors only, unless another mode is asked for).
std::vector<Msg> rulesErrors(int64_t configuration, const std::string& text, int32_t mode = QXEModeErrorsOnly)
{
    // The mode decides what can be seen at all. In the default mode warnings don't come back, so
    // an empty list means no errors and not that the engine had nothing to say; a test of a
    // warning has to pass QXEModeFull.
    return messagesOfText(configuration, text, mode);
}

// Gives one line of text for a message and an empty string for an empty list. That is why tests
// compare it with "" instead of asking whether the list is empty: when the check fails, the report
// shows the unexpected messages with their lines. The type is not printed, which matters when
// reading a failure from the full mode.
std::string listed(const std::vector<Msg>& messages)
{
    std::string text;
    for (const Msg& m : messages)
        text += std::to_string(m.line) + ": " + KyWide::toUtf8(m.text) + "\n";
    return text;
}

// The type, the line and the fragment must all fit the same message; a right text on a wrong line
// does not count, nor does a warning. An empty list gives false. An empty fragment is found in any
// text, so a row passed here with "" would accept whatever error is on the line.
bool hasErrorAt(const std::vector<Msg>& errors, int64_t line, const std::string& fragment)
{
    return std::any_of(errors.begin(), errors.end(), [&](const Msg& m) {
        // The engine's text is turned into UTF-8 first because the fragments are plain char
        // strings. The comparison is exact, including upper and lower case and the quotes around
        // names, so a change to the wording of a message shows up as a failing row.
        return m.type == QXETypeError && m.line == line && KyWide::toUtf8(m.text).find(fragment) != std::string::npos;
    });
}

// A fault in the head (`head` set) or the body, and a fragment of the error it must give there.
struct Fault {
    // Null when the markup belongs in the body. At least one of `head` and `body` must be set,
    // since the helpers make a std::string of whichever is there for the trace. The pointers own
    // nothing: a row built from a std::string needs that string to live until the helper has
    // returned.
    const char* head;
    // Null when the markup belongs in the head; the page then gets a plain paragraph as its body.
    // If both are set, both go into the page, but expectFaults looks for the error on the head's
    // line.
    const char* body;
    // A part of the message, chosen long enough to tell the rule from its neighbours. expectValid
    // does not read it, which is why rows of valid uses carry "" here.
    const char* error;
    // The default lets most rows stop after three values. Only rows that bring an encoding
    // declaration of their own, or whose fault is in one, give false as the fourth.
    bool charset = true;
};

// Builds and checks a separate page for every row, so one row's ids or metadata can't disturb
// another. A row passes as soon as its error is among those found, and further errors on the page
// are tolerated; a row therefore shows that a rule fires, not that it fires alone. The checks are
// EXPECT ones, so a failing row does not stop the rows after it.
void expectFaults(int64_t configuration, const std::vector<Fault>& faults)
{
    for (const Fault& f : faults) {
        // The trace adds the markup to any failure in this round of the loop. Without it, all rows
        // would fail with the same source line and nothing to tell them apart.
        SCOPED_TRACE(std::string(f.head ? f.head : f.body));
        // The part a row leaves out is filled so that the page stays valid: nothing in the head,
        // one paragraph in the body. That way the filler can't be the cause of the error.
        const RulesPage page = rulesPage(f.head ? f.head : "", f.body ? f.body : "<p>x</p>", f.charset);
        const std::vector<Msg> errors = rulesErrors(configuration, page.text);
        // The side that holds the markup also decides the line: with the charset, 6 for a head row
        // and 9 for a body row. On failure the errors that did come are listed, which usually
        // shows whether the wording or the line has changed.
        EXPECT_TRUE(hasErrorAt(errors, f.head ? page.headLine : page.bodyLine, f.error)) << listed(errors);
    }
}

// Stricter than expectFaults: a single error anywhere on the page fails the row, whatever rule it
// comes from. The rows must therefore be valid in full, with alternative texts, labels, names and
// ids in place, even where those have nothing to do with the rule under test. Since no line is
// looked at, the markup here may run over several lines.
void expectValid(int64_t configuration, const std::vector<Fault>& uses)
{
    for (const Fault& u : uses) {
        SCOPED_TRACE(std::string(u.head ? u.head : u.body));
        const RulesPage page = rulesPage(u.head ? u.head : "", u.body ? u.body : "<p>x</p>", u.charset);
        // Warnings are left out by the errors-only mode, so a row may use markup that is allowed
        // but advised against, such as a script type that is not needed.
        EXPECT_EQ(listed(rulesErrors(configuration, page.text)), "");
    }
}

// Changes only the first place where `what` occurs and works on its own copy of the text. The
// tests use it to put an attribute where a marker such as ROLE or ATTR stands, or to add one to a
// tag of a finished page. The marker must be the first such text in the string.
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    // When `what` is not there the text comes back as it was, with no sign of failure. A row with
    // a misspelt marker would then test a page without the attribute: a fault row would fail, but
    // a row that only looks for the absence of an error would pass for the wrong reason.
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

}  // namespace

// What makes a meta element what it is, the pragmas, refresh's syntax, names given once, the one
// encoding declaration.
TEST_F(RuleTables, TheHeadsMetadataFollowsItsTables)
{
    expectValid(configuration, {
        {"<meta name=\"description\" content=\"d\"><meta name=\"color-scheme\" content=\"light dark\">", nullptr, ""},
        {"<meta name=\"referrer\" content=\"no-referrer\"><meta name=\"generator\" content=\"x\">", nullptr, ""},
        {"<meta http-equiv=\"content-security-policy\" content=\"default-src 'self'\">", nullptr, ""},
        {"<meta http-equiv=\"default-style\" content=\"Main\">", nullptr, ""},
        {"<meta http-equiv=\"refresh\" content=\"5\"><meta http-equiv=\"Refresh\" content=\"0;  url=https://example.org/a?b=1\">",
         nullptr, ""},
        {"<meta http-equiv=\"X-UA-Compatible\" content=\"ie=edge\">", nullptr, ""},
        {"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">", nullptr, "", false},
        {"<meta property=\"og:title\" content=\"t\">", nullptr, ""},
        {nullptr, "<div itemscope><meta itemprop=\"a\" content=\"b\"></div>", ""},
    });
    // Where two attributes exclude each other, the error names the later one: `name` then
    // `http-equiv` faults "http-equiv", and the same pair turned round faults "name". The order of
    // attributes in these rows is therefore part of the test. The rows on the syntax of
    // content-type switch off the page's charset, while the one that expects "both" keeps it on
    // purpose. The two descriptions differ in case, so names are compared without regard to it.
    expectFaults(configuration, {
        {"<meta name=\"x\" http-equiv=\"refresh\" content=\"5\">", nullptr, "Attribute \"http-equiv\" not allowed"},
        {"<meta http-equiv=\"refresh\" name=\"x\" content=\"5\">", nullptr, "Attribute \"name\" not allowed"},
        {"<meta itemprop=\"x\" charset=\"utf-8\">", nullptr, "Attribute \"charset\" not allowed"},
        {"<meta charset=\"utf-8\" itemprop=\"x\" content=\"y\">", nullptr, "Attribute \"itemprop\" not allowed"},
        {"<meta charset=\"utf-8\" content=\"x\">", nullptr, "Attribute \"content\" not allowed"},
        {nullptr, "<div itemscope><meta itemprop=\"a\"></div>", "missing required attribute \"content\""},
        {"<meta content=\"x\">", nullptr, "missing one or more of the following attributes"},
        {"<meta>", nullptr, "missing one or more of the following attributes"},
        {"<meta name=\"\" content=\"x\">", nullptr, "Must not be empty"},
        {"<meta name=\"description\" content=\"x\" media=\"print\">", nullptr, "\"media\" attribute must have"},
        {nullptr, "<p>x</p><meta name=\"description\" content=\"x\">", "outside the \"head\""},
        // Pragmas.
        {"<meta http-equiv=\"expires\" content=\"0\">", nullptr, "Bad value \"expires\" for attribute \"http-equiv\""},
        {"<meta http-equiv=\"content-language\" content=\"en\">", nullptr, "document-wide default language is obsolete"},
        {"<meta http-equiv=\"set-cookie\" content=\"a=b\">", nullptr, "Bad value \"set-cookie\""},
        {"<meta http-equiv=\"X-UA-Compatible\" content=\"IE=9\">", nullptr, "with the value \"IE=edge\""},
        {"<meta http-equiv=\"content-type\" content=\"text/html\">", nullptr, "did not start with \"text/html;\"", false},
        {"<meta http-equiv=\"content-type\" content=\"text/html; utf-8\">", nullptr, "followed by \"charset=\"", false},
        {"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">", nullptr,
         "both a \"meta\" element with an \"http-equiv\""},
        {"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><meta http-equiv=\"content-type\" "
         "content=\"text/html; charset=utf-8\">",
         nullptr, "more than one \"meta\" element with a \"http-equiv\"", false},
        // Refresh, as the standard writes it: seconds, ";", spaces, "URL=" and an unquoted URL.
        {"<meta http-equiv=\"refresh\" content=\"5;url=a.html\">", nullptr, "Expected a space character, but saw \"u\""},
        {"<meta http-equiv=\"refresh\" content=\"5; a.html\">", nullptr, "Expected \"URL=\""},
        {"<meta http-equiv=\"refresh\" content=\"5,url=a.html\">", nullptr, "Expected a digit or a semicolon"},
        {"<meta http-equiv=\"refresh\" content=\"5.5; url=a.html\">", nullptr, "Expected a digit or a semicolon"},
        {"<meta http-equiv=\"refresh\" content=\" 5\">", nullptr, "Expected a digit, but saw \" \""},
        {"<meta http-equiv=\"refresh\" content=\"5;\">", nullptr, "Expected a space character, but the value ended"},
        {"<meta http-equiv=\"refresh\" content=\"5; URL = a.html\">", nullptr, "Expected \"URL=\""},
        {"<meta http-equiv=\"refresh\" content=\"5; url='a.html'\">", nullptr, "Expected an unquoted URL"},
        {"<meta http-equiv=\"refresh\" content=\"5; url=a b.html\">", nullptr, "space is not allowed"},
        // Names with rules of their own.
        {"<meta name=\"description\" content=\"a\"><meta name=\"Description\" content=\"b\">", nullptr,
         "more than one \"meta\" element with its \"name\" attribute set to the value \"description\""},
        {"<meta name=\"color-scheme\" content=\"dark\"><meta name=\"color-scheme\" content=\"light\">", nullptr,
         "set to the value \"color-scheme\""},
        {"<meta name=\"referrer\" content=\"sometimes\">", nullptr, "Bad value \"sometimes\" for attribute \"content\""},
    });
}

// Attributes of link that need a link type, a preload's destination, an icon's sizes.
TEST_F(RuleTables, LinkAttributesGoWithTheirLinkTypes)
{
    // The sizes mix "16x16", "32X32" and "any", so the "x" may be in either case and the keyword
    // may stand beside numbers. The last row gives `integrity` to three link types and `blocking`
    // to two, one link for each pairing. The other rows show destinations that suit their type,
    // such as "worker" for a modulepreload and "image" for a preload with an `imagesrcset`.
    expectValid(configuration, {
        {"<link rel=\"icon\" href=\"i.png\" sizes=\"16x16 32X32 any\"><link rel=\"apple-touch-icon\" href=\"t.png\" "
         "sizes=\"180x180\"><link rel=\"apple-touch-icon-precomposed\" href=\"p.png\" sizes=\"57x57\">",
         nullptr, ""},
        {"<link rel=\"preload\" href=\"f.woff2\" as=\"font\" type=\"font/woff2\" crossorigin><link rel=\"modulepreload\" "
         "href=\"a.js\" as=\"worker\"><link rel=\"preload\" href=\"d.json\" as=\"fetch\" crossorigin>",
         nullptr, ""},
        {"<link rel=\"preload\" href=\"a.png\" as=\"image\" imagesrcset=\"a.png 1x, b.png 2x\">", nullptr, ""},
        {"<link rel=\"stylesheet\" href=\"a.css\" integrity=\"sha384-x\" crossorigin=\"anonymous\" "
         "blocking=\"render\"><link rel=\"preload\" href=\"b.css\" as=\"style\" integrity=\"sha384-y\"><link "
         "rel=\"modulepreload\" href=\"m.js\" integrity=\"sha384-z\"><link rel=\"expect\" href=\"#main\" "
         "blocking=\"render\">",
         nullptr, ""},
    });
    // The first rows put an attribute on a link type that does not take it, with the rest of the
    // link in order. "Script" fails because destinations are compared by case, whereas "16x16
    // 16X16" is a duplicate because sizes are not. "image" is refused for a modulepreload though a
    // preload takes it, so the two types need separate lists. In the `imagesizes` row the `rel`
    // and `as` are right, which leaves the lack of an `imagesrcset` as the fault.
    expectFaults(configuration, {
        {"<link rel=\"stylesheet\" href=\"a.css\" sizes=\"16x16\">", nullptr, "with a \"sizes\" attribute must have"},
        {"<link rel=\"stylesheet\" href=\"a.css\" as=\"style\">", nullptr, "with an \"as\" attribute must have"},
        {"<link rel=\"stylesheet\" href=\"a.css\" imagesrcset=\"a.png 1x\">", nullptr,
         "with an \"imagesrcset\" attribute must have a \"rel\""},
        {"<link rel=\"icon\" href=\"i.png\" integrity=\"sha384-x\">", nullptr, "with an \"integrity\" attribute"},
        {"<link rel=\"icon\" href=\"i.png\" blocking=\"render\">", nullptr, "with a \"blocking\" attribute"},
        {"<link rel=\"icon\" href=\"i.png\" disabled>", nullptr, "with a \"disabled\" attribute"},
        {"<link rel=\"preload\" href=\"a.woff2\" as=\"fonts\" crossorigin>", nullptr, "A preload's destination"},
        {"<link rel=\"preload\" href=\"a.js\" as=\"Script\">", nullptr, "A preload's destination"},
        {"<link rel=\"modulepreload\" href=\"a.js\" as=\"image\">", nullptr, "A module preload's destination"},
        {"<link rel=\"preload\" href=\"a.png\" as=\"fetch\" imagesrcset=\"a.png 1x\" crossorigin>", nullptr,
         "must have an \"as\" attribute with value \"image\""},
        {"<link rel=\"preload\" href=\"a.png\" as=\"image\" imagesizes=\"50vw\">", nullptr, "\"imagesizes\" attribute must only"},
        {"<link rel=\"icon\" href=\"i.png\" sizes=\"16\">", nullptr, "\"16\" is neither"},
        {"<link rel=\"icon\" href=\"i.png\" sizes=\"016x16\">", nullptr, "\"016x16\" is neither"},
        {"<link rel=\"icon\" href=\"i.png\" sizes=\"16x16 16X16\">", nullptr, "Duplicate size"},
        {"<link rel=\"icon\" href=\"i.png\" sizes=\"\">", nullptr, "Must not be empty"},
    });
}

// The kinds of script and the attributes each must not have; the JSON of import maps and
// speculation rules; what a script with a src may hold.
TEST_F(RuleTables, ScriptsFollowTheirKinds)
{
    // Some of these scripts contain real line breaks, which is harmless only because expectValid
    // looks at no line. A script with a `src` may still hold comments and blank space, as the "//
    // docs" row shows. An empty `type` counts as a classic script. The speculation rules row goes
    // through the forms of JSON values, among them a negative number with an exponent and escapes,
    // and the template row shows that a data block need not be JSON.
    expectValid(configuration, {
        {"<script type=\"importmap\">{\"imports\": {\"a\": \"/a.js\", \"b/\": \"/b/\"}, \"scopes\": {\"/x/\": "
         "{\"a\": \"/a2.js\"}}, \"integrity\": {\"/a.js\": \"sha384-x\"}}</script>",
         nullptr, ""},
        {"<script type=\"importmap\">\n{ \"imports\" : { } }\n</script><script type=\"importmap\">{}</script>", nullptr, ""},
        {"<script type=\"module\">import \"./a.js\";</script><script type=\"module\" src=\"a.js\" async></script>",
         nullptr, ""},
        {"<script src=\"a.js\" defer async integrity=\"sha384-x\" charset=\"UTF-8\">\n// docs\n/* more */ </script>",
         nullptr, ""},
        {"<script type=\"text/javascript\">var a;</script><script type=\"\">var b;</script><script "
         "type=\"application/ecmascript\">var c;</script><script nomodule src=\"old.js\"></script>",
         nullptr, ""},
        {"<script type=\"speculationrules\">{\"prerender\": [{\"source\": \"list\", \"urls\": [\"/n\"], \"eagerness\": "
         "-1.5e2, \"x\": [true, false, null, \"\\u00e9\\n\"]}]}</script>",
         nullptr, ""},
        {"<script type=\"application/ld+json\">{\"@context\": \"https://schema.org\"}</script><script "
         "type=\"text/x-template\"><p>{{ not json }}</p></script>",
         nullptr, ""},
    });
    // All of these stay on one line, so the error is on the head's line even when it concerns the
    // script's text. For import maps the rows go from the outside in: the text must parse, be an
    // object, have only known properties, have objects as their values, and strings within those.
    // An empty script is not valid JSON, whereas "{}" is accepted above. "01" fails in the parse,
    // before the type of the value can matter, while null parses and fails as a value that is not
    // a string.
    expectFaults(configuration, {
        {"<script async>var a;</script>", nullptr, "An inline classic \"script\" element"},
        {"<script defer>var a;</script>", nullptr, "must not have a \"defer\" attribute"},
        {"<script integrity=\"sha384-x\">var a;</script>", nullptr, "must not have an \"integrity\" attribute"},
        {"<script type=\"module\" src=\"a.js\" defer></script>", nullptr, "with \"type=module\" must not have a \"defer\""},
        {"<script type=\"module\" integrity=\"sha384-x\">import \"./a.js\";</script>", nullptr,
         "An inline \"script\" element with \"type=module\""},
        {"<script type=\"module\" nomodule src=\"a.js\"></script>", nullptr, "a \"nomodule\" attribute must not have"},
        {"<script type=\"importmap\" src=\"map.json\"></script>", nullptr, "\"type=importmap\" must not have a \"src\""},
        {"<script type=\"importmap\" fetchpriority=\"high\">{}</script>", nullptr, "must not have a \"fetchpriority\""},
        {"<script type=\"speculationrules\" src=\"r.json\"></script>", nullptr,
         "\"type=speculationrules\" must not have a \"src\""},
        {"<script type=\"text/x-template\" src=\"t.html\"></script>", nullptr, "(a data block) must not have a \"src\""},
        {"<script charset=\"utf-8\">var a;</script>", nullptr, "must not have attribute \"charset\" unless"},
        {"<script charset=\"iso-8859-1\" src=\"a.js\"></script>", nullptr, "only allowed value for the \"charset\""},
        {"<script type=\"text/javascript; charset=utf-8\">var a;</script>", nullptr, "must not contain any characters after"},
        {"<script type=\"foo\">var a;</script>", nullptr, "Subtype missing"},
        {"<script src=\"a.js\">var a;</script>", nullptr, "Expected space, tab, newline, or slash"},
        {"<script src=\"a.js\">// no newline</script>", nullptr, "must end with a newline"},
        {"<script src=\"a.js\">/* open</script>", nullptr, "not closed"},
        // Import maps: JSON, an object of imports, scopes and integrity of strings.
        {"<script type=\"importmap\">{imports: {}}</script>", nullptr, "valid JSON"},
        {"<script type=\"importmap\">{\"imports\": {\"a\": \"/a.js\"},}</script>", nullptr, "valid JSON"},
        {"<script type=\"importmap\"></script>", nullptr, "valid JSON"},
        {"<script type=\"importmap\">{\"imports\": {}} x</script>", nullptr, "valid JSON"},
        {"<script type=\"importmap\">{\"imports\": {\"a\": \"\\q\"}}</script>", nullptr, "valid JSON"},
        {"<script type=\"importmap\">{\"imports\": {\"a\": 01}}</script>", nullptr, "valid JSON"},
        {"<script type=\"speculationrules\">{\"prerender\": [truefalse]}</script>", nullptr, "valid JSON"},
        {"<script type=\"importmap\">[]</script>", nullptr, "must be a JSON object"},
        {"<script type=\"importmap\">{\"imports\": {}, \"foo\": {}}</script>", nullptr, "no properties other than"},
        {"<script type=\"importmap\">{\"imports\": []}</script>", nullptr, "\"imports\" property of an import map must be"},
        {"<script type=\"importmap\">{\"imports\": {\"a\": null}}</script>", nullptr, "only contain string values"},
        {"<script type=\"importmap\">{\"integrity\": {\"/a.js\": 1}}</script>", nullptr, "(\"integrity\")"},
        {"<script type=\"importmap\">{\"scopes\": {\"/x/\": []}}</script>", nullptr, "whose values are also JSON objects"},
        {"<script type=\"importmap\">{\"scopes\": {\"/x/\": {\"a\": {}}}}</script>", nullptr,
         "in the \"scopes\" of an import map must only contain string values"},
        {"<script type=\"speculationrules\">{\"prerender\": [}</script>", nullptr, "valid JSON"},
    });
}

// Conditions between elements and attributes.
TEST_F(RuleTables, ConditionsBetweenElementsFollowTheirTables)
{
    // These sit close to the limits that the faults below cross. A meter may have `low` equal to
    // `min` and `high` equal to `max`; a circle may have a radius of 0; "0.5e1" is 5, so a
    // progress value of 1 is within it. Two default metadata tracks are fine beside one default of
    // each other group. An area without a shape may also go without coordinates. The "job"
    // property lies outside its item and is valid only because `itemref` names the paragraph that
    // holds it.
    expectValid(configuration, {
        {nullptr, "<p><label for=\"a\">A</label><input id=\"a\" name=\"a\"> <label for=\"b\">B</label><output id=\"b\">"
                  "</output> <label for=\"c\">C</label><meter id=\"c\" value=\"1\">1</meter> <label for=\"d\">D</label>"
                  "<my-control id=\"d\"></my-control></p>",
         ""},
        {nullptr, "<p><a href=\"/m\"><span><img src=\"m.png\" alt=\"m\" ismap></span></a></p>", ""},
        {nullptr, "<video controls src=\"v.mp4\"><track kind=\"captions\" srclang=\"en\" src=\"c.vtt\" label=\"C\" "
                  "default><track kind=\"descriptions\" srclang=\"en\" src=\"d.vtt\" label=\"D\" default><track "
                  "kind=\"chapters\" srclang=\"en\" src=\"h.vtt\" label=\"H\" default><track kind=\"metadata\" "
                  "src=\"m.vtt\" default><track kind=\"metadata\" src=\"n.vtt\" default></video>",
         ""},
        {nullptr, "<p><meter value=\"0.5\">a</meter><meter value=\"5\" min=\"0\" max=\"10\" low=\"2\" high=\"8\" "
                  "optimum=\"9\">b</meter><meter value=\"-5\" min=\"-10\" max=\"0\" low=\"-10\" high=\"0\">c</meter>"
                  "<progress value=\"1\" max=\"0.5e1\"></progress></p>",
         ""},
        {nullptr, "<p><img src=\"m.png\" alt=\"m\" usemap=\"#m\"></p><map name=\"m\"><area href=\"a\" alt=\"a\" "
                  "coords=\"0,0,1.5,1\"><area href=\"b\" alt=\"b\" shape=\"circle\" coords=\"5,5,0\"><area href=\"c\" "
                  "alt=\"c\" shape=\"POLY\" coords=\"0,0,1,1,2,0\"><area href=\"d\" alt=\"d\" shape=\"default\"><area "
                  "shape=\"rect\" coords=\"-1,0,1,1\"><area href=\"e\" alt=\"e\"></map>",
         ""},
        {nullptr, "<p><a>placeholder</a> <a href=\"f.pdf\" rel=\"nofollow\" target=\"_blank\" download hreflang=\"en\" "
                  "type=\"application/pdf\" referrerpolicy=\"no-referrer\" ping=\"https://example.org/p\">f</a></p>",
         ""},
        {nullptr, "<div itemscope itemtype=\"https://schema.org/Person\" itemid=\"urn:isbn:1\" itemref=\"x\"><span "
                  "itemprop=\"name https://example.org/n\">a</span></div><p id=\"x\"><span itemprop=\"job\">b</span></p>",
         ""},
        {nullptr, "<p><input type=\"file\" name=\"f\" accept=\"image/*, .pdf,application/json\"><input type=\"image\" "
                  "src=\"a.png\" alt=\"a\" width=\"10\" height=\"10\"><input type=\"submit\" value=\"s\" "
                  "popovertarget=\"p\"></p><div id=\"p\" popover>x</div>",
         ""},
    });
    // Most rows break one condition and keep the others. A meter with `low` 3.5 and `high` 2.5
    // stays within 2 to 4, so only their order is wrong. Defaults take part too: a value of 2
    // without `max` is checked against 1, and -1 without `min` fails the `min` condition. A track
    // without a `kind` counts together with captions. Seven polygon numbers give the same message
    // as four, as the numbers must also pair up. The address row with `multiple` must name just
    // "d@-e.f", not the whole list.
    expectFaults(configuration, {
        {nullptr, "<p><label for=\"d\">L</label></p><div id=\"d\">x</div>", "must be the ID of a non-hidden form control"},
        {nullptr, "<p><label for=\"h\">L</label><input type=\"hidden\" id=\"h\" name=\"h\"></p>", "non-hidden form control"},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" ismap></p>", "must have an \"a\" ancestor"},
        {nullptr, "<p><a><img src=\"a.png\" alt=\"a\" ismap></a></p>", "must have an \"a\" ancestor"},
        {nullptr, "<video controls src=\"v.mp4\"><track kind=\"captions\" srclang=\"en\" src=\"a.vtt\" label=\"a\" "
                  "default><track srclang=\"de\" src=\"b.vtt\" label=\"b\" default></video>",
         "more than one \"track\""},
        {nullptr, "<video controls src=\"v.mp4\"><track kind=\"descriptions\" srclang=\"en\" src=\"a.vtt\" label=\"a\" "
                  "default><track kind=\"descriptions\" srclang=\"de\" src=\"b.vtt\" label=\"b\" default></video>",
         "more than one \"track\""},
        {nullptr, "<audio controls src=\"a.mp3\"><track kind=\"chapters\" srclang=\"en\" src=\"a.vtt\" label=\"a\" "
                  "default><track kind=\"chapters\" srclang=\"de\" src=\"b.vtt\" label=\"b\" default></audio>",
         "more than one \"track\""},
        // Each order of a meter's numbers.
        {nullptr, "<p><meter value=\"1\" min=\"2\" max=\"3\">x</meter></p>", "\"min\" attribute must be less than or equal to the value of the \"value\""},
        {nullptr, "<p><meter value=\"5\" max=\"4\">x</meter></p>", "\"value\" attribute must be less than or equal to the value of the \"max\""},
        {nullptr, "<p><meter value=\"2\">x</meter></p>", "\"value\" attribute must be less than or equal to one when"},
        {nullptr, "<p><meter value=\"-1\">x</meter></p>", "\"min\" attribute must be less than or equal to the value of the \"value\""},
        {nullptr, "<p><meter value=\"3\" min=\"3\" max=\"2\">x</meter></p>", "\"min\" attribute must be less than or equal to the value of the \"max\""},
        {nullptr, "<p><meter value=\"3\" min=\"2\" max=\"4\" low=\"1\">x</meter></p>", "\"min\" attribute must be less than or equal to the value of the \"low\""},
        {nullptr, "<p><meter value=\"3\" min=\"2\" max=\"4\" low=\"5\">x</meter></p>", "\"low\" attribute must be less than or equal to the value of the \"max\""},
        {nullptr, "<p><meter value=\"3\" min=\"2\" max=\"4\" high=\"1\">x</meter></p>", "\"min\" attribute must be less than or equal to the value of the \"high\""},
        {nullptr, "<p><meter value=\"3\" min=\"2\" max=\"4\" high=\"5\">x</meter></p>", "\"high\" attribute must be less than or equal to the value of the \"max\""},
        {nullptr, "<p><meter value=\"3\" min=\"2\" max=\"4\" low=\"3.5\" high=\"2.5\">x</meter></p>", "\"low\" attribute must be less than or equal to the value of the \"high\""},
        {nullptr, "<p><meter value=\"3\" min=\"2\" max=\"4\" optimum=\"1\">x</meter></p>", "\"min\" attribute must be less than or equal to the value of the \"optimum\""},
        {nullptr, "<p><meter value=\"0.5\" optimum=\"2\">x</meter></p>", "\"optimum\" attribute must be less than or equal to one"},
        {nullptr, "<p><meter>x</meter></p>", "missing required attribute \"value\""},
        {nullptr, "<p><progress max=\"0\"></progress></p>", "greater than zero"},
        // An area's coordinates for its shape.
        {nullptr, "<map name=\"m\"><area href=\"a\" alt=\"a\" shape=\"rect\" coords=\"0,0,1\"></map>", "A rectangle must have four"},
        {nullptr, "<map name=\"m\"><area href=\"a\" alt=\"a\" coords=\"5,5,1,1\"></map>", "first number must be less than the third"},
        {nullptr, "<map name=\"m\"><area href=\"a\" alt=\"a\" shape=\"circle\" coords=\"1,1\"></map>", "A circle must have three"},
        {nullptr, "<map name=\"m\"><area href=\"a\" alt=\"a\" shape=\"circle\" coords=\"1,1,-1\"></map>", "must not be negative"},
        {nullptr, "<map name=\"m\"><area href=\"a\" alt=\"a\" shape=\"poly\" coords=\"0,0,1,1\"></map>", "A polygon must have at least six"},
        {nullptr, "<map name=\"m\"><area href=\"a\" alt=\"a\" shape=\"poly\" coords=\"0,0,1,1,2,2,3\"></map>", "A polygon must have at least six"},
        {nullptr, "<map name=\"m\"><area href=\"a\" alt=\"a\" shape=\"default\" coords=\"0,0,1,1\"></map>", "whose shape is \"default\""},
        {nullptr, "<map name=\"m\"><area href=\"a\" alt=\"a\" shape=\"circle\"></map>", "missing required attribute \"coords\""},
        {nullptr, "<map name=\"m\"><area href=\"a\" shape=\"default\"></map>", "missing required attribute \"alt\""},
        {nullptr, "<map name=\"m\"><area href=\"a\" alt=\"a\" coords=\"0, 0, 1, 1\"></map>", "without spaces"},
        {nullptr, "<map name=\"m\"><area href=\"a\" alt=\"a\" shape=\"circ\" coords=\"1,1,1\"></map>", "Bad value \"circ\""},
        // A link's attributes without its href.
        {nullptr, "<p><a rel=\"next\">x</a></p>", "its \"rel\" attribute needs one"},
        {nullptr, "<p><a target=\"_blank\">x</a></p>", "its \"target\" attribute needs one"},
        {nullptr, "<p><a download>x</a></p>", "its \"download\" attribute needs one"},
        {nullptr, "<p><a ping=\"https://example.org/\">x</a></p>", "its \"ping\" attribute needs one"},
        {nullptr, "<p><a hreflang=\"en\">x</a></p>", "its \"hreflang\" attribute needs one"},
        {nullptr, "<p><a type=\"text/html\">x</a></p>", "its \"type\" attribute needs one"},
        {nullptr, "<p><a referrerpolicy=\"origin\">x</a></p>", "its \"referrerpolicy\" attribute needs one"},
        {nullptr, "<map name=\"m\"><area alt=\"a\" shape=\"default\"></map>", "its \"alt\" attribute needs one"},
        {nullptr, "<map name=\"m\"><area target=\"_top\" shape=\"default\"></map>", "its \"target\" attribute needs one"},
        {nullptr, "<map name=\"m\"><area download shape=\"default\"></map>", "its \"download\" attribute needs one"},
        {nullptr, "<map name=\"m\"><area ping=\"https://example.org/\" shape=\"default\"></map>", "its \"ping\" attribute needs one"},
        {nullptr, "<map name=\"m\"><area rel=\"next\" shape=\"default\"></map>", "its \"rel\" attribute needs one"},
        {nullptr, "<map name=\"m\"><area referrerpolicy=\"origin\" shape=\"default\"></map>", "its \"referrerpolicy\" attribute needs one"},
        // Microdata.
        {nullptr, "<div itemtype=\"https://schema.org/Thing\">x</div>", "\"itemtype\" attribute must not be specified"},
        {nullptr, "<div itemscope itemid=\"urn:x\">x</div>", "\"itemid\" attribute must not be specified"},
        {nullptr, "<div itemref=\"x\">a</div><p id=\"x\">b</p>", "\"itemref\" attribute must not be specified"},
        {nullptr, "<div itemscope itemtype=\"Thing\">x</div>", "\"Thing\" is not an absolute URL"},
        {nullptr, "<div itemscope><span itemprop=\"a.b\">x</span></div>", "\"a.b\" is not an absolute URL"},
        {nullptr, "<div itemscope><span itemprop=\" \">x</span></div>", "Must not be empty"},
        {nullptr, "<div itemscope itemref=\"nowhere\">x</div>", "referenced \"nowhere\""},
        {nullptr, "<p><span itemprop=\"name\">x</span></p>", "not a property of any item"},
        // Attributes by the type of input; the file types an input accepts.
        {nullptr, "<p><input type=\"file\" name=\"f\" value=\"x\"></p>", "\"value\" not allowed on element \"input\" of the type \"file\""},
        {nullptr, "<p><input type=\"checkbox\" name=\"c\" height=\"3\"></p>", "\"height\" not allowed"},
        {nullptr, "<p><input type=\"text\" name=\"c\" popovertarget=\"p\"></p><div id=\"p\" popover>x</div>", "\"popovertarget\" not allowed"},
        {nullptr, "<p><input type=\"file\" name=\"f\" accept=\"foo\"></p>", "Bad value \"foo\" for attribute \"accept\""},
        {nullptr, "<p><input type=\"file\" name=\"f\" accept=\"image/*,\"></p>", "An empty file type"},
        {nullptr, "<p><input type=\"checkbox\" name=\"c\" autocomplete=\"off\"></p>", "\"autocomplete\" not allowed"},
        {nullptr, "<p><input name=\"a\" autocomplete=\"street-address\"></p>", "\"street-address\" is not allowed"},
        {nullptr, "<p><input type=\"search\" name=\"a\" autocomplete=\"shipping street-address\"></p>", "is not allowed"},
        {nullptr, "<p><input type=\"url\" name=\"u\" value=\"/relative\"></p>", "not an absolute URL"},
        {nullptr, "<p><input type=\"url\" name=\"u\" value=\"Thing\" multiple></p>", "not an absolute URL"},
        {nullptr, "<p><input type=\"email\" name=\"e\" value=\"a b@c.d\"></p>", "not a valid email address"},
        {nullptr, "<p><input type=\"email\" name=\"e\" value=\"a@b.c,d@e.f\"></p>", "not a valid email address"},
        {nullptr, "<p><input type=\"email\" name=\"e\" value=\"a@b.c, d@-e.f\" multiple></p>", "\"d@-e.f\" is not a valid"},
        {nullptr, "<div itemscope itemtype=\"https://schema.org/Thing\" itemid=\"a b.html\">x</div>",
         "Illegal character in path segment: space is not allowed"},
        // Buttons that do not submit, one selected option, a label's own control, text lengths.
        {nullptr, "<p><button type=\"button\" formaction=\"x\">b</button></p>", "of the type \"button\""},
        {nullptr, "<p><button type=\"reset\" formnovalidate>b</button></p>", "of the type \"reset\""},
        {nullptr, "<p><button type=\"BUTTON\" formtarget=\"_blank\">b</button></p>", "\"formtarget\" not allowed"},
        {nullptr, "<p><button type=\"button\" formenctype=\"text/plain\">b</button></p>", "\"formenctype\" not allowed"},
        {nullptr, "<p><button type=\"button\" formmethod=\"post\">b</button></p>", "\"formmethod\" not allowed"},
        {nullptr, "<p><select name=\"s\"><option selected>a</option><optgroup label=\"g\"><option selected>b</option>"
                  "</optgroup></select></p>",
         "more than one selected"},
        {nullptr, "<p><label for=\"a\">L <input id=\"b\" name=\"b\"></label><input id=\"a\" name=\"a\"></p>",
         "must have an ID value that matches"},
        {nullptr, "<p><label for=\"a\">L <select name=\"s\"><option>x</option></select></label><input id=\"a\" "
                  "name=\"a\"></p>",
         "Any \"select\" descendant"},
        {nullptr, "<p><input name=\"a\" minlength=\"5\" maxlength=\"3\"></p>", "\"minlength\" attribute must not be greater"},
        {nullptr, "<p><textarea name=\"a\" minlength=\"5\" maxlength=\"3\"></textarea></p>", "must not be greater"},
        // The base element: an href or a target, before the URLs it is the base of.
        {"<base>", nullptr, "missing one or more of the following attributes: \"href\", \"target\""},
        {"<link rel=\"stylesheet\" href=\"a.css\"><base href=\"/\">", nullptr, "must come before"},
        {"<script src=\"a.js\"></script><base href=\"/\">", nullptr, "must come before"},
    });
    // The valid side of the last groups of faults. A base with only a target may follow a link,
    // since it changes no URL, whereas one with an `href` may not. The value of two accented
    // letters is four bytes in UTF-8 but has to fit a length of exactly 2, so bytes must not be
    // what is counted. A hidden input in a label does not count as its control, so the second
    // label still has one. "street-address" passes on hidden inputs, text areas and selects,
    // though not on a one-line text input.
    expectValid(configuration, {
        {"<base target=\"_blank\"><link rel=\"stylesheet\" href=\"a.css\">", nullptr, ""},
        {"<link rel=\"stylesheet\" href=\"a.css\"><base target=\"_top\">", nullptr, ""},
        {nullptr, "<form action=\"x\"><p><button formmethod=\"post\">a</button><button type=\"submit\" "
                  "formaction=\"y\">b</button><button type=\"button\">c</button><select name=\"s\" multiple><option "
                  "selected>a</option><option selected>b</option></select><select name=\"t\"><option>a</option><option "
                  "selected>b</option></select><label for=\"q\">Q <input id=\"q\" name=\"q\" minlength=\"2\" "
                  "maxlength=\"2\" value=\"\u00e9\u00e9\"></label><label>R <input type=\"hidden\" name=\"h\"><input "
                  "name=\"r\"></label></p></form>",
         ""},
        {nullptr, "<p><input type=\"url\" name=\"u\" value=\"https://example.org/a%20b\"><input type=\"email\" "
                  "name=\"e\" value=\"first.last+tag@mail.example.org\"><input type=\"email\" name=\"f\" multiple "
                  "value=\"a@b.c, d@e.f\"><input type=\"email\" name=\"g\" value=\"\"><input type=\"text\" name=\"t\" "
                  "value=\"x y\" autocomplete=\"name\"><input type=\"hidden\" name=\"h\" autocomplete=\"email\"><input "
                  "type=\"hidden\" name=\"i\" autocomplete=\"street-address\"><textarea name=\"j\" "
                  "autocomplete=\"billing street-address\"></textarea><select name=\"k\" "
                  "autocomplete=\"street-address\"><option>x</option></select></p>",
         ""},
    });
}

// A pattern is a regular expression as browsers compile it, in the Unicode sets ("v") mode: its
// fault is named at the input; what that mode takes passes.
TEST_F(RuleTables, PatternsAreRegularExpressionsOfTheSetsMode)
{
    // The cases are held as pairs here, not as Fault rows, because the pattern has to be placed
    // inside an attribute and a valid and a faulty pattern are checked in different ways.
    const struct {
        // Goes into a double-quoted attribute as it stands, so it must not contain a double quote.
        // The backslashes are doubled for C++ only: "[\\w-]" reaches the page as [\w-], where the
        // "v" mode refuses the loose hyphen that older modes accept.
        const char* pattern;
        const char* fault;  // "" when the pattern is valid
    } cases[] = {
        {"[a-z", "\"pattern\" on element \"input\": not a regular expression in the \"v\" mode browsers compile it in; at character"},
        {"(?<n>a)(?<n>b)", "at character 11: The group name is given twice"},
        {"[\\w-]", "not a regular expression"},
        {"a{2,1}", "not a regular expression"},
        {"(", "not a regular expression"},
        {"\\p{Foo}", "not a regular expression"},
        {"\\p{L}+", ""},
        {"[a-z]{3}-\\d{2,4}", ""},
        {"(?<n>a)|(?<n>b)", ""},
        {"[\\w--[_]]|[\\q{ab|c}]|[\\p{L}&&\\p{Ll}]", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The input sits in a form with an action and has a name, and the pattern is its only
        // unusual attribute, so the one error expected below can only be about the pattern. The
        // head is left empty and the input is on the body's line.
        const RulesPage page = rulesPage("", std::string("<form action=\"x\"><p><input name=\"a\" pattern=\"") + c.pattern +
                                                 "\"></p></form>");
        const std::vector<Msg> errors = rulesErrors(configuration, page.text);
        // A look at the first character tells an empty string from any other, so "" stands for a
        // valid pattern. The last case has "" on both sides: an empty pattern is a regular
        // expression too.
        if (*c.fault) {
            // Demands exactly one error, so a bad pattern must not be reported twice by different
            // checks. As an ASSERT it leaves the test at once, and the cases after a failing one
            // are not run.
            ASSERT_EQ(errors.size(), 1u) << listed(errors);
            // The position in a message counts from 1 and points at the fault itself. In
            // "(?<n>a)(?<n>b)" the first group takes characters 1 to 7, the second opens at 8, and
            // its name is at 11, the number the case expects. With the two groups as alternatives,
            // "(?<n>a)|(?<n>b)", the same name is allowed.
            EXPECT_TRUE(hasErrorAt(errors, page.bodyLine, c.fault)) << listed(errors);
        } else {
            EXPECT_EQ(listed(errors), "");
        }
    }
}

// The table model: every column and every row has a cell beginning in it, a cell stays in its row
// group and in its own slots.
TEST_F(RuleTables, TablesFormAGridOfCells)
{
    // The first table has three columns, one from the first col and two from the span. In its
    // first body the cell "c" covers two rows, so "f" and "g" fall into columns 2 and 3 and the
    // row is full. In its second body a `rowspan` of 0 reaches to the end of the group and "k"
    // takes the two columns left. The second table has rows of two, one and three cells: short
    // rows are no fault, as every column has a cell beginning in it somewhere.
    expectValid(configuration, {
        {nullptr, "<table><colgroup><col><col span=\"2\"></colgroup><thead><tr><th colspan=\"2\">a</th><th>b</th></tr>"
                  "</thead><tbody><tr><td rowspan=\"2\">c</td><td>d</td><td>e</td></tr><tr><td>f</td><td>g</td></tr>"
                  "</tbody><tbody><tr><td rowspan=\"0\">h</td><td>i</td><td>j</td></tr><tr><td colspan=\"2\">k</td></tr>"
                  "</tbody></table>",
         ""},
        {nullptr, "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>", ""},
    });
    // In the first row "a" and "b" begin in columns 1 and 2 and "c" spans three, which creates a
    // third column where nothing begins. The error names the element that created the column, so
    // the same gap is tried with td, colgroup and col. In the overlap row "b" reaches down into
    // column 2 of the second row, where "c", beginning in column 1 with a span of 2, meets it.
    // Several tables have no tbody in their markup, yet the messages name one, since the parser
    // adds it.
    expectFaults(configuration, {
        {nullptr, "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=\"3\">c</td></tr></table>",
         "Table column 3 established by element \"td\" has no cells beginning in it"},
        {nullptr, "<table><colgroup span=\"3\"></colgroup><tr><td>a</td><td>b</td></tr></table>",
         "Table column 3 established by element \"colgroup\""},
        {nullptr, "<table><col><col><col span=\"2\"><tr><td>a</td><td>b</td></tr></table>",
         "Table column 3 established by element \"col\""},
        {nullptr, "<table><tr><td rowspan=\"3\">a</td><td>b</td></tr><tr><td>c</td></tr></table>",
         "spans past the end of its row group established by a \"tbody\""},
        {nullptr, "<table><thead><tr><th rowspan=\"2\">a</th></tr></thead><tbody><tr><td>b</td></tr></tbody></table>",
         "row group established by a \"thead\""},
        {nullptr, "<table><tr><td>a</td><td rowspan=\"2\">b</td></tr><tr><td colspan=\"2\">c</td></tr></table>",
         "Table cell overlaps an earlier table cell"},
        {nullptr, "<table><tr><td>a</td></tr><tr></tr><tr><td>b</td></tr></table>",
         "Row 2 of a row group established by a \"tbody\" element has no cells beginning on it"},
        {nullptr, "<table><tfoot><tr><td>a</td></tr><tr></tr></tfoot></table>", "established by a \"tfoot\" element has no cells"},
    });
}

// Every role of the list is one, on an element that takes any role; what is none is an error.
TEST_F(RuleTables, RoleTokensAreAriaRoles)
{
    // One string with single spaces between the names; the pieces are joined by the compiler, so
    // each piece but the last has to end with a space. Without it two names would run together
    // into one unknown role and the test would fail. A role added to the engine's list belongs
    // here too.
    const std::string roles =
        "alert alertdialog application article banner blockquote button caption cell checkbox code columnheader "
        "combobox comment complementary contentinfo definition deletion dialog directory document emphasis feed figure "
        "form generic grid gridcell group heading image img insertion link list listbox listitem log main mark marquee "
        "math menu menubar menuitem menuitemcheckbox menuitemradio meter navigation none note option paragraph "
        "presentation progressbar radio radiogroup region row rowgroup rowheader scrollbar search searchbox separator "
        "slider spinbutton status strong subscript suggestion superscript switch tab table tablist tabpanel term "
        "textbox time timer toolbar tooltip tree treegrid treeitem doc-abstract doc-acknowledgments doc-afterword "
        "doc-appendix doc-backlink doc-biblioentry doc-bibliography doc-biblioref doc-chapter doc-colophon "
        "doc-conclusion doc-cover doc-credit doc-credits doc-dedication doc-endnote doc-endnotes doc-epigraph "
        "doc-epilogue doc-errata doc-example doc-footnote doc-foreword doc-glossary doc-glossref doc-index "
        "doc-introduction doc-noteref doc-notice doc-pagebreak doc-pagefooter doc-pageheader doc-pagelist doc-part "
        "doc-preface doc-prologue doc-pullquote doc-qna doc-subtitle doc-tip doc-toc graphics-document "
        "graphics-object graphics-symbol";
    std::string body;
    // Splits the list at its spaces and makes one div for each name. The loop has no step of its
    // own because `at` is moved at the end of the body, past the space just found.
    for (size_t at = 0; at < roles.size();) {
        // After the last name there is no further space and find gives npos, the largest size_t;
        // the smaller of that and the size is the end of the string. For the first name `at` is 0
        // and `end` 5, which cuts out "alert"; the next runs from 6 to 17, "alertdialog".
        const size_t end = std::min(roles.find(' ', at), roles.size());
        body += "<div role=\"" + roles.substr(at, end - at) + "\">x</div>\n";
        // Skips the space. After the last name this is one more than the size, which ends the
        // loop, so the condition has to be "less than" and not "unequal".
        at = end + 1;
    }
    // Two more accepted forms: a role in mixed case, and a list of roles in order of preference.
    // The fault rows below set against these a list in which one name is wrong.
    body += "<div role=\"Button\" tabindex=\"0\">x</div><div role=\"button link\" tabindex=\"0\">x</div>";
    // The page is full of other errors, as a bare tab has no tablist around it and a bare checkbox
    // no state. So the test does not ask for an empty list, only that no error speaks of the value
    // of the role attribute. The line is not checked either.
    for (const Msg& m : rulesErrors(configuration, rulesPage("", body).text))
        EXPECT_EQ(KyWide::toUtf8(m.text).find("for attribute \"role\""), std::string::npos) << m;
    // "command" and "widget" are abstract roles of ARIA, which exist to group others and may not
    // be used on an element; they must not slip in with the real ones. In a list, one bad name
    // spoils the attribute and the message quotes the whole value, "button buton". The SVG rows
    // check that the name, the attribute and the context rules all reach elements outside HTML.
    expectFaults(configuration, {
        {nullptr, "<div role=\"buton\">x</div>", "Bad value \"buton\" for attribute \"role\""},
        {nullptr, "<div role=\"button buton\" tabindex=\"0\">x</div>", "Bad value \"button buton\""},
        {nullptr, "<div role=\"command\">x</div>", "Bad value \"command\""},
        {nullptr, "<div role=\"widget\">x</div>", "Bad value \"widget\""},
        {nullptr, "<div role=\"\">x</div>", "Bad value \"\" for attribute \"role\""},
        // SVG takes ARIA too.
        {nullptr, "<svg viewBox=\"0 0 1 1\" role=\"buton\"></svg>", "Bad value \"buton\""},
        {nullptr, "<svg viewBox=\"0 0 1 1\" role=\"img\" aria-lable=\"x\"></svg>", "\"aria-lable\" not allowed"},
        {nullptr, "<svg viewBox=\"0 0 1 1\"><g role=\"listitem\"><circle r=\"1\"/></g></svg>", "must be contained in"},
    });
    // The counterpart for SVG: a link within an image keeps its label, and the group with the role
    // listitem is fine here because the svg around it is a list, unlike in the last fault above.
    expectValid(configuration, {
        {nullptr, "<svg viewBox=\"0 0 1 1\" role=\"img\" aria-label=\"x\"><a href=\"#x\" aria-label=\"a\"><circle "
                  "r=\"1\"/></a></svg><svg viewBox=\"0 0 1 1\" role=\"list\"><g role=\"listitem\"><text>x</text></g></svg>",
         ""},
    });
}

// The roles each element may take (ARIA in HTML): one it takes and one it does not, row by row.
TEST_F(RuleTables, EachElementTakesItsAllowedRoles)
{
    const struct {
        const char* markup;   // ROLE stands where the role attribute goes
        const char* allowed;  // null: the element takes no role
        // A role that exists but is wrong for this element. It has to be a real one, since an
        // invented name would be refused for its spelling and the row would say nothing about the
        // element's own list.
        const char* refused;
        // True for markup that has to stand in the head, such as base, link and style. It decides
        // both where the markup goes and on which line the error is expected.
        bool inHead;
    } rows[] = {
        {"<p><a href=\"#x\" ROLE>x</a></p>", "button", "heading", false},
        {"<map name=\"m\"><area href=\"a\" alt=\"a\" coords=\"0,0,1,1\" ROLE></map>", "link", "button", false},
        {"<article ROLE><p>x</p></article>", "feed", "button", false},
        {"<aside ROLE><p>x</p></aside>", "note", "button", false},
        {"<audio src=\"a.mp3\" ROLE></audio>", "application", "button", false},
        {"<video src=\"v.mp4\" ROLE></video>", "application", "button", false},
        {"<base href=\"/\" ROLE>", nullptr, "button", true},
        {"<p>a<br ROLE>b</p>", "none", "button", false},
        {"<p><button type=\"button\" ROLE>x</button></p>", "switch", "heading", false},
        {"<table><caption ROLE>c</caption><tr><td>x</td></tr></table>", nullptr, "button", false},
        {"<table><colgroup><col ROLE></colgroup><tr><td>x</td></tr></table>", nullptr, "button", false},
        {"<table><colgroup ROLE><col></colgroup><tr><td>x</td></tr></table>", nullptr, "button", false},
        {"<datalist id=\"d\" ROLE></datalist>", nullptr, "listbox", false},
        {"<dl><dt>a</dt><dd ROLE>b</dd></dl>", nullptr, "button", false},
        {"<details ROLE><summary>s</summary>x</details>", nullptr, "group", false},
        {"<dialog ROLE>x</dialog>", "alertdialog", "button", false},
        {"<dl ROLE><dt>a</dt><dd>b</dd></dl>", "group", "button", false},
        {"<dl><dt ROLE>a</dt><dd>b</dd></dl>", "term", "button", false},
        {"<p><embed src=\"a.svg\" type=\"image/svg+xml\" ROLE></p>", "img", "button", false},
        {"<fieldset ROLE><legend>l</legend></fieldset>", "radiogroup", "button", false},
        {"<figure><figcaption ROLE>c</figcaption><p>x</p></figure>", "group", "button", false},
        {"<footer ROLE><p>f</p></footer>", "group", "button", false},
        {"<form action=\"x\" ROLE><p>x</p></form>", "search", "button", false},
        {"<h1 ROLE>x</h1>", "doc-subtitle", "button", false},
        {"<h2 ROLE>x</h2>", "none", "button", false},
        {"<h3 ROLE>x</h3>", "presentation", "button", false},
        {"<h4 ROLE>x</h4>", "doc-subtitle", "button", false},
        {"<h5 ROLE>x</h5>", "heading", "button", false},
        {"<h6 ROLE>x</h6>", "doc-subtitle", "button", false},
        {"<header ROLE><p>h</p></header>", "group", "button", false},
        {"<hr ROLE>", "doc-pagebreak", "button", false},
        {"<p><iframe src=\"a.html\" title=\"a\" ROLE></iframe></p>", "application", "button", false},
        {"<p><img src=\"a.png\" alt=\"\" ROLE></p>", "none", "button", false},
        {"<p><img src=\"a.png\" alt=\"a\" ROLE></p>", "button", "heading", false},
        {"<p><input type=\"button\" value=\"b\" ROLE></p>", "link", "heading", false},
        {"<p><input type=\"checkbox\" name=\"c\" ROLE></p>", "switch", "heading", false},
        {"<p><input type=\"image\" src=\"a.png\" alt=\"a\" ROLE></p>", "link", "heading", false},
        {"<p><input type=\"radio\" name=\"r\" ROLE></p>", "radio", "button", false},
        {"<p><input type=\"search\" name=\"q\" ROLE></p>", "searchbox", "button", false},
        {"<p><input type=\"number\" name=\"n\" ROLE></p>", nullptr, "button", false},
        {"<p><label ROLE>x</label></p>", nullptr, "button", false},
        {"<fieldset><legend ROLE>l</legend></fieldset>", nullptr, "button", false},
        {"<ul><li ROLE>x</li></ul>", "listitem", "button", false},
        {"<link rel=\"stylesheet\" href=\"a.css\" ROLE>", nullptr, "button", true},
        {"<main ROLE><p>x</p></main>", "main", "button", false},
        {"<map name=\"m\" ROLE></map>", nullptr, "button", false},
        {"<menu ROLE><li>x</li></menu>", "toolbar", "button", false},
        {"<meta name=\"x\" content=\"y\" ROLE>", nullptr, "button", true},
        {"<p><meter value=\"1\" ROLE>1</meter></p>", nullptr, "progressbar", false},
        {"<nav ROLE><p>x</p></nav>", "doc-toc", "button", false},
        {"<noscript ROLE><p>x</p></noscript>", nullptr, "button", false},
        {"<p><object data=\"a.pdf\" type=\"application/pdf\" ROLE></object></p>", "document", "button", false},
        {"<ol ROLE><li>x</li></ol>", "directory", "button", false},
        {"<p><select name=\"s\"><optgroup label=\"g\" ROLE><option>x</option></optgroup></select></p>", "group", "button", false},
        {"<p><select name=\"s\"><option ROLE>x</option></select></p>", "option", "button", false},
        {"<p><object data=\"a.pdf\" type=\"application/pdf\"><param name=\"a\" value=\"b\" ROLE></object></p>", nullptr, "button", false},
        {"<picture ROLE><img src=\"a.png\" alt=\"a\"></picture>", nullptr, "button", false},
        {"<p><progress value=\"1\" max=\"2\" ROLE></progress></p>", "progressbar", "button", false},
        {"<script ROLE></script>", nullptr, "button", false},
        {"<search ROLE><p>x</p></search>", "form", "button", false},
        {"<section ROLE><p>x</p></section>", "doc-chapter", "button", false},
        {"<p><select name=\"s\" ROLE><option>x</option></select></p>", "menu", "button", false},
        {"<p><select name=\"s\" multiple ROLE><option>x</option></select></p>", "listbox", "menu", false},
        {"<p><slot ROLE></slot></p>", nullptr, "button", false},
        {"<picture><source srcset=\"a.webp\" type=\"image/webp\" ROLE><img src=\"a.png\" alt=\"a\"></picture>", nullptr, "button", false},
        {"<style ROLE></style>", nullptr, "button", true},
        {"<details><summary ROLE>s</summary>x</details>", nullptr, "button", false},
        {"<template ROLE></template>", nullptr, "button", false},
        {"<p><textarea name=\"t\" ROLE></textarea></p>", "textbox", "button", false},
        {"<video src=\"v.mp4\"><track src=\"t.vtt\" ROLE></video>", nullptr, "button", false},
        {"<ul ROLE><li>x</li></ul>", "menubar", "button", false},
        {"<table><tr ROLE><td>x</td></tr></table>", nullptr, "row", false},
        {"<table><tr><td ROLE>x</td></tr></table>", nullptr, "cell", false},
        {"<table><tr><th ROLE>x</th></tr></table>", nullptr, "rowheader", false},
    };
    // Each row gives up to two pages, one with the allowed role and one with the refused role. The
    // pair is needed to pin a row of the engine's table: the first fails if the list becomes too
    // narrow, the second if it becomes too wide.
    for (const auto& r : rows) {
        const std::string markup = r.markup;
        // Elements that take no role at all have null here and go straight to the refused one. For
        // some of these the refused role is the element's own, like "cell" on a td, to show that
        // even this may not be written out.
        if (r.allowed) {
            SCOPED_TRACE(markup + " " + r.allowed);
            const std::string use = replaced(markup, "ROLE", std::string("role=\"") + r.allowed + "\"");
            // The markup is put on one side and the other gets its harmless default. A head
            // element placed in the body could bring errors of its own, or be moved by the parser,
            // and would no longer be on the expected line.
            const RulesPage page = rulesPage(r.inHead ? use : "", r.inHead ? "<p>x</p>" : use);
            // Looks only for errors that mention the role attribute, as a few rows are not valid
            // in other respects. A role that merely repeats the element's own, like "main" on
            // main, also passes, because the remark about it is a warning and this mode leaves
            // warnings out.
            for (const Msg& m : rulesErrors(configuration, page.text))
                EXPECT_EQ(KyWide::toUtf8(m.text).find("attribute \"role\""), std::string::npos) << m;
        }
        SCOPED_TRACE(markup + " " + r.refused);
        // For the h1 row this gives a heading with role="button", and the error must read: Bad
        // value "button" for attribute "role". Quoting the role in the fragment makes sure that it
        // is this value that was refused.
        const std::string fault = replaced(markup, "ROLE", std::string("role=\"") + r.refused + "\"");
        const RulesPage page = rulesPage(r.inHead ? fault : "", r.inHead ? "<p>x</p>" : fault);
        // Checked on the markup's own line, unlike the allowed half, which accepts no role error
        // on any line. Both halves use EXPECT, so all rows are tried even after a failure.
        EXPECT_TRUE(hasErrorAt(rulesErrors(configuration, page.text), r.inHead ? page.headLine : page.bodyLine,
                               std::string("Bad value \"") + r.refused + "\" for attribute \"role\""));
    }
    // Each type of input the rows name.
    for (const char* type : {"text", "search", "tel", "url", "email"}) {
        SCOPED_TRACE(type);
        // The types that are typed into as text share one set of allowed roles, and "button" is
        // outside it. The table above covers only "search" from this group, so the loop keeps the
        // other types from being dropped unnoticed.
        const RulesPage page = rulesPage("", std::string("<p><input type=\"") + type + "\" name=\"i\" role=\"button\"></p>");
        EXPECT_TRUE(hasErrorAt(rulesErrors(configuration, page.text), page.bodyLine, "for attribute \"role\""));
    }
    // For these types even "none" is refused. It is a useful probe because many other elements
    // accept it; a type that got the wrong list by mistake would probably let it through.
    for (const char* type : {"color", "date", "datetime-local", "file", "hidden", "month", "number", "password", "range",
                             "reset", "submit", "time", "week"}) {
        SCOPED_TRACE(type);
        const RulesPage page = rulesPage("", std::string("<p><input type=\"") + type + "\" name=\"i\" role=\"none\"></p>");
        // The fragment leaves out the refused value, since the type in the trace already tells the
        // rounds apart. Some of these inputs have further faults, for instance a hidden input with
        // a role, and hasErrorAt is not disturbed by them.
        EXPECT_TRUE(hasErrorAt(rulesErrors(configuration, page.text), page.bodyLine, "for attribute \"role\""));
    }
    // A table's cells take any role once the table is not one; the root and the head none.
    expectValid(configuration, {{nullptr, "<table role=\"presentation\"><tr role=\"none\"><td role=\"button\" "
                                          "tabindex=\"0\">x</td></tr></table>",
                                 ""}});
    // A valid page that serves as the starting point for all three rounds below. It is never
    // changed itself, because replaced works on a copy.
    const std::string page = rulesPage("", "<p>x</p>").text;
    // The tags lack their closing ">" so that an attribute can be added at the end of each. The
    // lines follow from rulesPage with its charset: html on 2, head on 3, the meta on 4 and so the
    // title on 5. Only the first pair spells out its type, which is enough for the type of the
    // whole list to be deduced.
    for (const auto& [tag, line] : {std::pair<std::string, int64_t>{"<html lang=\"en\"", 2}, {"<head", 3}, {"<title", 5}}) {
        SCOPED_TRACE(tag);
        // Turns, for example, the start of the html tag into <html lang="en" role="document">. The
        // text replaced is the first match, and nothing before the real tag looks like it. No line
        // break is added, so the lines in the list stay right.
        const std::string text = replaced(page, tag, tag + " role=\"document\"");
        // "document" is a real role and passes on a div in the test of role tokens, so an error
        // here must come from the element and not from the value.
        EXPECT_TRUE(hasErrorAt(rulesErrors(configuration, text), line, "for attribute \"role\""));
    }
}

// The states and properties: each a name of ARIA with its value type, allowed on any element or
// only where a role takes it.
TEST_F(RuleTables, AriaAttributesHaveTheirNamesAndValueTypes)
{
    const struct {
        // The name is used three ways: to build the markup, in the fragment of the expected error,
        // and as the trace for the whole row.
        const char* name;
        // Must be valid in every place the row uses it. Where the value is a list of ids it refers
        // to "t" or "u", which the pages below provide as spans; with other ids the valid pages
        // would fail for a missing target.
        const char* good;
        const char* bad;   // null: any value is one
        // True for an attribute that any element may carry whatever its role. It is the expected
        // outcome of two checks below, turned round, so a wrong value here fails on the span and
        // on the note alike.
        bool global;
        const char* taker;  // a use by a role that takes it (ATTR stands for it), null for a global one
    } attributes[] = {
        {"aria-activedescendant", "t", " ", false, "<div role=\"application\" ATTR tabindex=\"0\">x</div>"},
        {"aria-atomic", "true", "yes", true, nullptr},
        {"aria-autocomplete", "list", "some", false, "<div role=\"textbox\" ATTR tabindex=\"0\">x</div>"},
        {"aria-braillelabel", "b", nullptr, true, nullptr},
        {"aria-brailleroledescription", "b", nullptr, true, nullptr},
        {"aria-busy", "false", "TRUE", true, nullptr},
        {"aria-checked", "mixed", "maybe", false, "<div role=\"checkbox\" ATTR tabindex=\"0\">x</div>"},
        {"aria-colcount", "-1", "1.5", false, "<div role=\"grid\" ATTR><div role=\"row\"><div role=\"gridcell\">x</div></div></div>"},
        {"aria-colindex", "2", "0", false, "<div role=\"table\"><div role=\"row\"><div role=\"cell\" ATTR>x</div></div></div>"},
        {"aria-colindextext", "B", nullptr, false, "<div role=\"table\"><div role=\"row\" ATTR><div role=\"cell\">x</div></div></div>"},
        {"aria-colspan", "2", "0", false, "<div role=\"table\"><div role=\"row\"><div role=\"columnheader\" ATTR>x</div></div></div>"},
        {"aria-controls", "t u", "", true, nullptr},
        {"aria-current", "page", "PAGE", true, nullptr},
        {"aria-describedby", "t", "", true, nullptr},
        {"aria-description", "d", nullptr, true, nullptr},
        {"aria-details", "t", "", true, nullptr},
        {"aria-disabled", "true", "undefined", true, nullptr},
        {"aria-dropeffect", "copy move", "copy drag", true, nullptr},
        {"aria-errormessage", "t", "", true, nullptr},
        {"aria-expanded", "undefined", "open", false, "<div role=\"region\" aria-label=\"r\" ATTR>x</div>"},
        {"aria-flowto", "t", "", true, nullptr},
        {"aria-grabbed", "false", "no", true, nullptr},
        {"aria-haspopup", "dialog", "popup", true, nullptr},
        {"aria-hidden", "true", "hidden", true, nullptr},
        {"aria-invalid", "spelling", "wrong", true, nullptr},
        {"aria-keyshortcuts", "Alt+K", nullptr, true, nullptr},
        {"aria-label", "l", nullptr, true, nullptr},
        {"aria-labelledby", "t", "", true, nullptr},
        {"aria-level", "3", "-1", false, "<div role=\"heading\" ATTR>x</div>"},
        {"aria-live", "polite", "rude", true, nullptr},
        {"aria-modal", "true", "mixed", false, "<div role=\"alertdialog\" aria-label=\"d\" ATTR>x</div>"},
        {"aria-multiline", "false", "1", false, "<div role=\"searchbox\" ATTR tabindex=\"0\">x</div>"},
        {"aria-multiselectable", "true", "on", false, "<div role=\"tablist\" ATTR><div role=\"tab\">t</div></div>"},
        {"aria-orientation", "vertical", "diagonal", false, "<div role=\"separator\" ATTR></div>"},
        {"aria-owns", "t", "", true, nullptr},
        {"aria-placeholder", "p", nullptr, false, "<div role=\"textbox\" ATTR tabindex=\"0\">x</div>"},
        {"aria-posinset", "1", "1.5", false, "<div role=\"feed\"><div role=\"article\" ATTR>x</div></div>"},
        {"aria-pressed", "mixed", "pressed", false, "<div role=\"button\" ATTR tabindex=\"0\">x</div>"},
        {"aria-readonly", "false", "readonly", false, "<div role=\"spinbutton\" ATTR tabindex=\"0\">x</div>"},
        {"aria-relevant", "additions text", "additions foo", true, nullptr},
        {"aria-required", "true", "required", false, "<div role=\"radiogroup\" ATTR aria-label=\"r\"></div>"},
        {"aria-roledescription", "r", nullptr, true, nullptr},
        {"aria-rowcount", "10", "ten", false, "<div role=\"treegrid\" ATTR><div role=\"row\"><div role=\"gridcell\">x</div></div></div>"},
        {"aria-rowindex", "1", "0", false, "<div role=\"grid\"><div role=\"row\" ATTR><div role=\"gridcell\">x</div></div></div>"},
        {"aria-rowindextext", "r", nullptr, false, "<div role=\"grid\"><div role=\"row\"><div role=\"rowheader\" ATTR>x</div></div></div>"},
        {"aria-rowspan", "0", "-1", false, "<div role=\"grid\"><div role=\"row\"><div role=\"gridcell\" ATTR>x</div></div></div>"},
        {"aria-selected", "true", "selected", false, "<div role=\"listbox\"><div role=\"option\" ATTR>x</div></div>"},
        {"aria-setsize", "-1", "x", false, "<div role=\"tablist\"><div role=\"tab\" ATTR>x</div></div>"},
        {"aria-sort", "other", "up", false, "<div role=\"grid\"><div role=\"row\"><div role=\"columnheader\" ATTR>x</div></div></div>"},
        {"aria-valuemax", "1e2", "max", false, "<div role=\"progressbar\" ATTR>x</div>"},
        {"aria-valuemin", "-1.5", "1.", false, "<div role=\"meter\" aria-valuenow=\"0\" ATTR>x</div>"},
        {"aria-valuenow", "0", "x", false, "<div role=\"scrollbar\" aria-controls=\"t\" ATTR>x</div>"},
        {"aria-valuetext", "v", nullptr, false, "<div role=\"slider\" aria-valuenow=\"0\" tabindex=\"0\" ATTR>x</div>"},
    };
    // Takes one attribute through its value type first, then through the places it may stand: a
    // custom element, a span, a role that takes it and a role that does not. The value type is
    // tried on the custom element because nothing there refuses the attribute itself, so an error
    // can only be about the value.
    for (const auto& a : attributes) {
        SCOPED_TRACE(a.name);
        // On an element of no known role (a custom one): a good value is no error, a bad one is.
        const std::string host = std::string("<p><x-host ") + a.name + "=\"";
        // The markup is a temporary string, and the row keeps just the pointer from c_str(). That
        // is sound because the temporary lives until the end of the whole statement, and
        // expectValid has returned by then; storing the row in a variable first would leave the
        // pointer dangling.
        expectValid(configuration, {{nullptr, (host + a.good + "\">b</x-host><span id=\"t\">t</span><span id=\"u\">u"
                                               "</span></p>").c_str(), ""}});
        // Attributes that take free text, such as aria-label, have null here because no value of
        // theirs is wrong. An empty string is different: for a list of ids, "" is the bad value
        // itself.
        if (a.bad) {
            const RulesPage page = rulesPage("", host + a.bad + "\">b</x-host></p>");
            // The fragment names the attribute, so an error about something else on the line does
            // not count. The bad values sit near the good ones: "TRUE" for aria-busy shows that
            // case matters, "0" for aria-colindex that it starts above zero, while "0" is good for
            // aria-rowspan and only "-1" is bad.
            EXPECT_TRUE(hasErrorAt(rulesErrors(configuration, page.text), page.bodyLine,
                                   std::string("for attribute \"") + a.name + "\""));
        }
        // On an element without a role of its own, only the global ones.
        const RulesPage plain = rulesPage("", std::string("<p><span ") + a.name + "=\"" + a.good +
                                                  "\">s</span><span id=\"t\">t</span><span id=\"u\">u</span></p>");
        // Comparing the two booleans checks both directions at once. For aria-checked, which is
        // not global, the error has to be there; for aria-busy, which is, it has to be missing. A
        // plain check for the error would not notice a global attribute that began to be refused.
        EXPECT_EQ(hasErrorAt(rulesErrors(configuration, plain.text), plain.bodyLine, "does not take it"), !a.global);
        // A role of those that take it, and one that takes none but the global ones.
        const std::string attr = std::string(a.name) + "=\"" + a.good + "\"";
        // Global attributes need no such use and have null. The markup in `taker` supplies
        // whatever else the role requires, such as a row around a gridcell, because expectValid
        // accepts no error at all. The row holds a pointer into a temporary, which again lasts
        // until the call is over.
        if (a.taker)
            expectValid(configuration,
                        {{nullptr, (replaced(a.taker, "ATTR", attr) + "<span id=\"t\">t</span><span id=\"u\">u</span>").c_str(), ""}});
        // "note" is a role without attributes of its own, so it takes just the global ones. It
        // differs from the span above in that the role is written out, and the message then names
        // it.
        const RulesPage note = rulesPage("", "<div role=\"note\" " + attr + ">n</div><span id=\"t\">t</span><span id=\"u\">u</span>");
        // The fragment includes the role, so the refusal must come from the role given and not
        // from the element beneath it. As above, the error is required when the attribute is not
        // global and forbidden when it is.
        EXPECT_EQ(hasErrorAt(rulesErrors(configuration, note.text), note.bodyLine, "its role \"note\" does not take it"),
                  !a.global);
    }
    // The first two are names that ARIA does not have, one misspelt and one invented, and are
    // refused before any value is looked at. The last two are a real attribute with a good value:
    // an input of these types has its own checked state, so aria-checked may not stand beside it.
    expectFaults(configuration, {
        {nullptr, "<div aria-lable=\"x\">x</div>", "\"aria-lable\" not allowed"},
        {nullptr, "<div aria-role=\"button\">x</div>", "\"aria-role\" not allowed"},
        {nullptr, "<p><input type=\"checkbox\" name=\"c\" aria-checked=\"true\"></p>", "must not be used on an \"input\""},
        {nullptr, "<p><input type=\"radio\" name=\"r\" aria-checked=\"true\"></p>", "must not be used on an \"input\""},
    });
}

// A role an element has of itself is allowed but not needed: a warning, nothing in errors-only mode.
TEST_F(RuleTables, ARoleAnElementHasOfItselfIsAWarning)
{
    // For each, the role written is the one the element would have anyway. Some depend on more
    // than the name: the link has an `href`, the section a label, and a select counts as a listbox
    // with `multiple` and as a combobox without it. All are on one line, so the warning is
    // expected at the body's line.
    const char* const redundant[] = {
        "<p><button type=\"button\" role=\"button\">b</button></p>",
        "<nav role=\"navigation\"><p>x</p></nav>",
        "<main role=\"main\"><p>x</p></main>",
        "<header role=\"banner\"><p>x</p></header>",
        "<footer role=\"contentinfo\"><p>x</p></footer>",
        "<ul><li role=\"listitem\">x</li></ul>",
        "<p><a href=\"#x\" role=\"link\">x</a></p>",
        "<h2 role=\"heading\">x</h2>",
        "<table role=\"table\"><tr><td>x</td></tr></table>",
        "<p><input type=\"checkbox\" name=\"c\" role=\"checkbox\"></p>",
        "<article role=\"article\"><p>x</p></article>",
        "<aside role=\"complementary\"><p>x</p></aside>",
        "<form action=\"x\" role=\"form\"><p>x</p></form>",
        "<section role=\"region\" aria-label=\"r\"><p>x</p></section>",
        "<ol role=\"list\"><li>x</li></ol>",
        "<dialog role=\"dialog\">x</dialog>",
        "<p><img src=\"a.png\" alt=\"a\" role=\"img\"></p>",
        "<p><textarea name=\"t\" role=\"textbox\"></textarea></p>",
        "<hr role=\"separator\">",
        "<p><progress role=\"progressbar\"></progress></p>",
        "<p><select name=\"s\" role=\"combobox\"><option>x</option></select></p>",
        "<p><select name=\"s\" multiple role=\"listbox\"><option>x</option></select></p>",
        "<search role=\"search\"><p>x</p></search>",
    };
    for (const char* body : redundant) {
        SCOPED_TRACE(body);
        const RulesPage page = rulesPage("", body);
        // The full mode is needed here, since warnings are what is being looked for. The page is
        // checked a second time below in the errors-only mode, so both sides of the rule come from
        // the same text.
        const std::vector<Msg> messages = rulesErrors(configuration, page.text, QXEModeFull);
        // hasErrorAt can't be used because it accepts errors only, so the type, line and text are
        // compared here directly. Other messages may be present; the page just has to have this
        // warning among them.
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const Msg& m) {
            return m.type == QXETypeWarning && m.line == page.bodyLine &&
                   KyWide::toUtf8(m.text).find("role is unnecessary for element") != std::string::npos;
        })) << listed(messages);
        // Makes sure that the remark stays a warning. If it were raised to an error, the check
        // above would fail on the type and this one would show the error in the errors-only mode.
        EXPECT_EQ(listed(rulesErrors(configuration, page.text)), "");
    }
    // Not its own role: a header or footer inside a section, an unnamed section, a region named
    // on a div, a list item whose list has another role.
    for (const char* body : {"<section aria-label=\"s\"><header role=\"banner\"><p>x</p></header><footer "
                             "role=\"contentinfo\"><p>y</p></footer></section>",
                             "<section role=\"region\"><p>x</p></section>", "<div role=\"region\" aria-label=\"r\">x</div>",
                             "<ul role=\"tablist\"><li role=\"tab\">x</li></ul>"}) {
        SCOPED_TRACE(body);
        // The full mode again, because in the default mode the warning could not appear and the
        // check would prove nothing. Other messages are allowed, as some of these uses draw
        // remarks of another kind.
        for (const Msg& m : rulesErrors(configuration, rulesPage("", body).text, QXEModeFull))
            EXPECT_EQ(KyWide::toUtf8(m.text).find("is unnecessary"), std::string::npos) << m;
    }
}

// Roles and elements that may not be named; states some roles must be given; roles that live in
// another.
TEST_F(RuleTables, RolesBringTheirConditions)
{
    // Rows are gathered from three sources and then run in one call. They hold pointers only, so
    // the string vectors below have to stay alive, and unchanged, until expectFaults has returned.
    std::vector<Fault> faults;
    // Owns the markup of the rows about names. It is filled completely before a pointer is taken
    // from it.
    std::vector<std::string> texts;
    // Elements whose role does not allow a name. The "a" is among them because it has no `href`
    // and so is not a link; further down, a link with an `href` and the same attribute is valid.
    // The div around each gives them all a parent that may hold them.
    for (const char* element : {"b", "bdi", "bdo", "data", "div", "i", "pre", "q", "samp", "small", "span", "u", "code",
                                "del", "s", "em", "ins", "p", "strong", "sub", "sup", "a"})
        texts.push_back(std::string("<div><") + element + " aria-label=\"x\">x</" + element + "></div>");
    // A caption can't be named by reference either. The id it points to is on a cell of the same
    // table, so that a missing target can't be what the error is about.
    texts.push_back("<table><caption aria-labelledby=\"c\">c</caption><tr><td id=\"c\">x</td></tr></table>");
    // The same rule by way of the role. The attribute is aria-braillelabel this time, so that
    // across the three groups the label, the reference and the braille label are all shown to be
    // names.
    for (const char* role : {"caption", "code", "deletion", "emphasis", "generic", "insertion", "paragraph",
                             "presentation", "strong", "subscript", "superscript"})
        texts.push_back(std::string("<div role=\"") + role + "\" aria-braillelabel=\"x\">x</div>");
    // A loop of its own, after the last push_back. When a vector grows it moves its strings, and a
    // pointer taken earlier from a short one would then point at freed memory.
    for (const std::string& t : texts)
        faults.push_back({nullptr, t.c_str(), "attribute must not be specified on any"});
    // The states some roles need where the element has none of its own.
    const std::pair<const char*, const char*> needs[] = {
        {"checkbox", "aria-checked"}, {"switch", "aria-checked"},         {"radio", "aria-checked"},
        {"menuitemcheckbox", "aria-checked"}, {"menuitemradio", "aria-checked"}, {"combobox", "aria-expanded"},
        {"slider", "aria-valuenow"},  {"scrollbar", "aria-valuenow"},      {"meter", "aria-valuenow"},
        {"heading", "aria-level"},
    };
    // Two vectors kept in step: the markup at an index belongs to the expected error at the same
    // index. Both are needed because the message contains the role and the state and so can't be a
    // literal shared by the rows.
    std::vector<std::string> stateTexts, stateErrors;
    // Collects the same roles with their states given, all in one menu, and is checked as a single
    // valid page further down. So each role is seen to fail without its state and to pass with it.
    std::string given = "<div role=\"menu\">";
    for (const auto& [role, state] : needs) {
        // The menu around the role is for menuitemcheckbox and menuitemradio, which must be within
        // one; for the other roles it does no harm. The missing state is thus what remains to be
        // reported.
        stateTexts.push_back(std::string("<div role=\"menu\"><div role=\"") + role + "\" tabindex=\"0\">x</div></div>");
        // For "switch" this gives: required attribute "aria-checked" (its role is "switch"). With
        // the role in it, the error can't be mistaken for one about another element.
        stateErrors.push_back(std::string("required attribute \"") + state + "\" (its role is \"" + role + "\")");
        // Picks a value that suits the type of the state: "false" for aria-expanded, "true" for
        // aria-checked, and "1" for aria-valuenow and aria-level, which are numbers. The state is
        // made a std::string before it is compared, because "==" on two character pointers would
        // compare addresses. A new state with other values needs a branch here.
        given += std::string("<div role=\"") + role + "\" " + state + "=\"" +
                 (std::string(state) == "aria-expanded" ? "false" : std::string(state) == "aria-checked" ? "true" : "1") +
                 "\" tabindex=\"0\">x</div>";
    }
    given += "</div>";
    // Runs once both vectors are full, for the same reason as the loop over `texts`. Counting by
    // index keeps the markup and its error together.
    for (size_t i = 0; i < stateTexts.size(); ++i)
        faults.push_back({nullptr, stateTexts[i].c_str(), stateErrors[i].c_str()});
    // Roles outside their context, generic elements between them not counted.
    const char* const outside[] = {
        "<div><span role=\"tab\" tabindex=\"0\">t</span></div>",
        "<div role=\"listitem\">x</div>",
        "<ul><li><div role=\"listitem\">x</div></li></ul>",
        "<div role=\"row\">x</div>",
        "<div role=\"list\"><div role=\"option\" aria-selected=\"true\">x</div></div>",
        "<div role=\"tree\"><div role=\"menuitem\">x</div></div>",
        "<div role=\"treeitem\" aria-selected=\"false\">x</div>",
        "<div role=\"table\"><div role=\"cell\">x</div></div>",
        "<table><tr><td><span role=\"cell\">x</span></td></tr></table>",
        "<table><tr><th><span role=\"columnheader\">x</span></th></tr></table>",
    };
    // In these rows the parent is missing or of the wrong kind. A list item inside an li fails
    // although a list is further up, because the li is not a generic element and ends the search.
    // A tab in a div fails here, and below the same tab passes once a tablist is outside the div.
    // These are literals, so their pointers need no care.
    for (const char* o : outside)
        faults.push_back({nullptr, o, "must be contained in, or owned by"});
    // `texts`, `stateTexts` and `stateErrors` are all still in scope and are not touched after
    // this, so every pointer in the rows is good for the whole call.
    expectFaults(configuration, faults);
    // The other side of the three groups above. A heading role on an h2 and a switch role on a
    // checkbox need no written state, since the element brings it. A list item in a fieldset and a
    // tree item in details pass because those elements count as groups. The content of a template
    // is not held to the context rule. In the table with the role presentation the cells stop
    // being cells, so the button inside is fine.
    expectValid(configuration, {
        {nullptr, "<div role=\"region\" aria-label=\"r\">x</div><p><a href=\"#x\" aria-label=\"x\">x</a> <span "
                  "role=\"img\" aria-label=\"i\">*</span></p>",
         ""},
        {nullptr, given.c_str(), ""},
        {nullptr, "<h2 role=\"heading\">x</h2><p><input type=\"checkbox\" name=\"c\" role=\"switch\"></p>", ""},
        {nullptr, "<div role=\"tablist\"><div><span role=\"tab\" tabindex=\"0\">t</span></div></div>", ""},
        {nullptr, "<ul><li role=\"listitem\">a</li></ul><ol><li role=\"listitem\">b</li></ol><menu><li "
                  "role=\"listitem\">c</li></menu>",
         ""},
        {nullptr, "<fieldset><legend>l</legend><div role=\"listitem\">x</div></fieldset>", ""},
        {nullptr, "<table><thead><tr aria-level=\"1\"><th aria-sort=\"none\">h</th></tr></thead><tbody "
                  "role=\"rowgroup\"><tr><td aria-colspan=\"1\">x</td></tr></tbody></table>",
         ""},
        {nullptr, "<p><select name=\"s\"><option role=\"option\">a</option><optgroup label=\"g\"><option "
                  "role=\"option\">b</option></optgroup></select></p><datalist id=\"d\"><option role=\"option\" "
                  "value=\"x\"></option></datalist>",
         ""},
        {nullptr, "<details><summary>s</summary><div role=\"treeitem\" aria-selected=\"false\">x</div></details>", ""},
        {nullptr, "<details><summary aria-label=\"s\" aria-disabled=\"true\" aria-haspopup=\"true\">s</summary>x</details>",
         ""},
        {nullptr, "<div role=\"menubar\"><div role=\"none\"><div role=\"menuitemradio\" aria-checked=\"false\">x</div>"
                  "</div></div><div role=\"grid\"><div role=\"row\"><div role=\"gridcell\">x</div><div "
                  "role=\"rowheader\">h</div></div></div><div role=\"listbox\"><div role=\"group\"><div "
                  "role=\"option\" aria-selected=\"true\">x</div></div></div><div role=\"treegrid\"><div "
                  "role=\"row\"><div role=\"columnheader\">c</div></div></div>",
         ""},
        {nullptr, "<template><div role=\"tab\">t</div></template>", ""},
        // A list item or a table part is no item or row once its list or table has another role.
        {nullptr, "<ul role=\"tablist\"><li><button type=\"button\" role=\"tab\">t</button></li></ul><ul role=\"menu\">"
                  "<li><a role=\"menuitem\" href=\"#m\">m</a></li></ul><table role=\"presentation\"><tr><td><span "
                  "role=\"button\" tabindex=\"0\" aria-pressed=\"true\">b</span></td></tr></table>",
         ""},
        // A role's states from the element itself; attributes of an element's own role.
        {nullptr, "<p><input type=\"range\" name=\"r\" role=\"slider\"><input type=\"number\" name=\"n\" "
                  "role=\"spinbutton\"><input type=\"submit\" role=\"button\"><select name=\"s\" "
                  "role=\"combobox\"><option>x</option></select><meter value=\"1\">1</meter></p>",
         ""},
        {nullptr, "<table role=\"grid\"><tr><td aria-selected=\"true\">x</td><th aria-sort=\"none\">h</th></tr></table>"
                  "<p><button type=\"button\" aria-pressed=\"true\" aria-expanded=\"false\">b</button></p><h2 "
                  "aria-level=\"3\">h</h2><p><textarea name=\"t\" aria-multiline=\"true\"></textarea><progress "
                  "aria-valuenow=\"1\" max=\"2\" value=\"1\"></progress></p>",
         ""},
    });
    // An element that lacks the native state must be given it: a text input as a combobox needs
    // aria-expanded, and a button input as a switch needs aria-checked, unlike the checkbox above.
    // The other rows set a state the element's own role does not take, and the message shows which
    // role was worked out. A td is "cell" here, while in the grid above aria-selected is accepted
    // on one. A search input is a searchbox, but becomes a combobox when it has a `list`.
    expectFaults(configuration, {
        {nullptr, "<p><input type=\"text\" name=\"c\" role=\"combobox\"></p>", "required attribute \"aria-expanded\""},
        {nullptr, "<p><input type=\"button\" value=\"b\" role=\"switch\"></p>", "required attribute \"aria-checked\""},
        {nullptr, "<p><button type=\"button\" aria-checked=\"true\">b</button></p>", "its role \"button\" does not take it"},
        {nullptr, "<table><tr><td aria-selected=\"true\">x</td></tr></table>", "its role \"cell\" does not take it"},
        {nullptr, "<table><tr><th aria-pressed=\"true\">x</th></tr></table>", "its role \"columnheader\" does not take it"},
        {nullptr, "<table><tr aria-pressed=\"true\"><td>x</td></tr></table>", "its role \"row\" does not take it"},
        {nullptr, "<table><thead aria-level=\"1\"><tr><th>h</th></tr></thead></table>", "its role \"rowgroup\""},
        {nullptr, "<table><tbody aria-level=\"1\"><tr><td>x</td></tr></tbody></table>", "its role \"rowgroup\""},
        {nullptr, "<table><tfoot aria-level=\"1\"><tr><td>x</td></tr></tfoot></table>", "its role \"rowgroup\""},
        {nullptr, "<table aria-level=\"1\"><tr><td>x</td></tr></table>", "its role \"table\""},
        {nullptr, "<details><summary aria-expanded=\"true\">s</summary>x</details>", "summary for its parent"},
        {nullptr, "<p><a href=\"#x\" aria-selected=\"true\">x</a></p>", "its role \"link\" does not take it"},
        {nullptr, "<h1 aria-pressed=\"true\">h</h1>", "its role \"heading\" does not take it"},
        {nullptr, "<h2 aria-pressed=\"true\">h</h2>", "its role \"heading\" does not take it"},
        {nullptr, "<h3 aria-pressed=\"true\">h</h3>", "its role \"heading\" does not take it"},
        {nullptr, "<h4 aria-pressed=\"true\">h</h4>", "its role \"heading\" does not take it"},
        {nullptr, "<h5 aria-pressed=\"true\">h</h5>", "its role \"heading\" does not take it"},
        {nullptr, "<h6 aria-pressed=\"true\">h</h6>", "its role \"heading\" does not take it"},
        {nullptr, "<p><textarea name=\"t\" aria-level=\"1\"></textarea></p>", "its role \"textbox\" does not take it"},
        {nullptr, "<p><progress aria-level=\"1\"></progress></p>", "its role \"progressbar\" does not take it"},
        // An input's role by its type.
        {nullptr, "<p><input type=\"checkbox\" name=\"c\" aria-pressed=\"true\"></p>", "its role \"checkbox\""},
        {nullptr, "<p><input type=\"radio\" name=\"r\" aria-level=\"1\"></p>", "its role \"radio\""},
        {nullptr, "<p><input type=\"range\" name=\"r\" aria-level=\"1\"></p>", "its role \"slider\""},
        {nullptr, "<p><input type=\"number\" name=\"n\" aria-level=\"1\"></p>", "its role \"spinbutton\""},
        {nullptr, "<p><input type=\"submit\" aria-level=\"1\"></p>", "its role \"button\""},
        {nullptr, "<p><input type=\"image\" src=\"a.png\" alt=\"a\" aria-level=\"1\"></p>", "its role \"button\""},
        {nullptr, "<p><input type=\"search\" name=\"q\" aria-expanded=\"true\"></p>", "its role \"searchbox\""},
        {nullptr, "<p><input type=\"search\" name=\"q\" list=\"l\" aria-level=\"1\"></p><datalist id=\"l\"></datalist>",
         "its role \"combobox\""},
        {nullptr, "<p><input type=\"email\" name=\"e\" aria-expanded=\"true\"></p>", "its role \"textbox\""},
        {nullptr, "<p><input type=\"hidden\" name=\"h\" aria-label=\"x\"></p>", "whose value is \"hidden\""},
        {nullptr, "<div role=\"rowgroup\"><div role=\"row\"><div role=\"cell\">x</div></div></div>",
         "\"role=rowgroup\" must be contained in"},
        // Landmarks, images and image map areas have their roles too.
        {nullptr, "<nav aria-checked=\"true\"><a href=\"a.html\">a</a></nav>", "its role \"navigation\" does not take it"},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" aria-checked=\"true\"></p>", "its role \"img\" does not take it"},
        {nullptr, "<p><map name=\"m\"><area href=\"a.html\" alt=\"a\" coords=\"0,0,1,1\" aria-checked=\"true\"></map></p>",
         "its role \"link\" does not take it"},
    });
    // These match the rows on inputs above with states that their roles do take. The url input has
    // a `list`, so it is a combobox and may have aria-expanded, which the email input without one
    // may not. The button types take aria-pressed and aria-expanded, the range takes
    // aria-valuetext and the number aria-valuenow. The datalist and the span with the id "z" are
    // there so that the references in the row have a target.
    expectValid(configuration, {
        // Given aria-* attributes, an image of alt="" is no longer presentational.
        {nullptr, "<p><img src=\"a.png\" alt=\"\" aria-label=\"x\"></p>", ""},
        {nullptr, "<p><input type=\"url\" name=\"u\" list=\"l\" aria-expanded=\"false\"><input type=\"checkbox\" "
                  "name=\"c\" aria-required=\"true\"><input type=\"range\" name=\"r\" aria-valuetext=\"x\"><input "
                  "type=\"number\" name=\"n\" aria-valuenow=\"1\"><input type=\"reset\" aria-pressed=\"false\"><input "
                  "type=\"button\" value=\"b\" aria-expanded=\"false\"><input type=\"search\" name=\"q\" "
                  "aria-activedescendant=\"z\"><input type=\"tel\" name=\"t\" aria-placeholder=\"p\"></p><datalist "
                  "id=\"l\"></datalist><span id=\"z\">z</span>",
         ""},
    });
}
