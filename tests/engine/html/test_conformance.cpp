// Verdicts by the HTML standard through the real engine: each group of findings that makes a page
// non-conforming gives errors (the report beside each fixture), valid modern pages give no
// message at all, and pages are read in the encoding they declare.
#include "EngineTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace enginetest;

namespace {

class Conformance : public ValidatorTest {};

std::vector<std::string> fixturesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fixture(folder)))
        if (entry.path().extension() == ".html")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string reportOf(int64_t results)
{
    std::string text;
    for (const auto& line : readLines(results, QXEResultIntLines, QXEResultLineOutput))
        text += KyWide::toUtf8(line) + "\n";
    return text;
}

}  // namespace

// One fixture per group of the severity table (obsolete names, missing required elements and
// attributes, duplicate ids, unclosed, misnested and stray tags, unknown names, bad values, the
// doctype, character references, encodings): the whole report, and at least one error each.
TEST_F(Conformance, EachGroupOfNonConformingMarkupGivesErrors)
{
    const auto names = fixturesIn("conformance/rejected");
    ASSERT_GE(names.size(), 15u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = fixture("conformance/rejected/" + name);
        const int64_t results = validateFile(configuration, path);
        ASSERT_GE(results, 0);
        EXPECT_EQ(reportOf(results), readFile(path.substr(0, path.size() - 5) + ".expected"));
        EXPECT_GE(QXEGetIntegerEZ(results, QXEResultIntErrors), 1);
        // "Errors only", the default mode, shows them.
        EXPECT_GE(QXEGetIntegerEZ(validateFile(configuration, path, QXEModeErrorsOnly), QXEResultIntMessages), 1);
    }
}

// Forms with minlength and dialog, data, search, template rows, custom elements, slots, popovers,
// lazy images, aria-* and data-* attributes: the Nu checker accepts these pages, and so does the
// engine, in every mode.
TEST_F(Conformance, ValidModernPagesGiveNoMessage)
{
    const auto names = fixturesIn("conformance/accepted");
    ASSERT_GE(names.size(), 5u);
    for (const std::string& name : names)
        for (int32_t mode : {QXEModeFull, QXEModeErrorsOnly}) {
            SCOPED_TRACE(name + " mode " + std::to_string(mode));
            const int64_t results = validateFile(configuration, fixture("conformance/accepted/" + name), mode);
            ASSERT_GE(results, 0);
            EXPECT_EQ(reportOf(results), "");
        }
}

// A page in a legacy encoding is read in it: the engine's code page, source lines and quotes are
// the text as written; nothing says that a value was replaced.
TEST_F(Conformance, DeclaredEncodingsAreReadAsDeclared)
{
    const struct {
        const char* name;
        int64_t codePage;
        int64_t line;
        const char16_t* text;
    } cases[] = {
        {"windows-1251-duplicate-id.html", 1251, 9, u"<p id=\"\u0420\u0430\u0437\u0434\u0435\u043B\">\u0412\u0442\u043E\u0440\u043E\u0439</p>"},
        {"shift-jis-duplicate-id.html", 932, 9, u"<p id=\"\u898B\u51FA\u3057\">\u4E8C</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t job = -1;
        const int64_t results = validateFile(configuration, fixture(std::string("conformance/rejected/") + c.name), -1, &job);
        ASSERT_GE(results, 0);
        EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntCodePage), c.codePage);
        EXPECT_EQ(u16(QXEGetString2W(job, QXEJobSourceLine, c.line - 1)), c.text);
        EXPECT_EQ(reportOf(results).find("replaced"), std::string::npos);
        QXEFreeHandle(job, QXEFreeOne);
    }
}

// The engine's own findings follow the message options as libtidy's do.
TEST_F(Conformance, TheEnginesOwnFindingsCanBeRetypedOrDisabled)
{
    const std::string path = fixture("conformance/rejected/windows-1251-duplicate-id.html");
    ASSERT_EQ(QXESetInteger2(configuration, QXEConfigMessageType, QXEMessageIdLegacyEncoding, QXETypeWarning), 0);
    const int64_t warned = validateFile(configuration, path);
    EXPECT_EQ(QXEGetIntegerEZ(warned, QXEResultIntErrors), 1) << "the duplicate id";
    EXPECT_EQ(QXEGetIntegerEZ(warned, QXEResultIntWarnings), 1);
    EXPECT_EQ(QXEGetIntegerEZ(validateFile(configuration, path, QXEModeErrorsOnly), QXEResultIntMessages), 1);
    ASSERT_EQ(QXESetInteger2(configuration, QXEConfigMessageEnabled, QXEMessageIdLegacyEncoding, 0), 0);
    EXPECT_EQ(QXEGetIntegerEZ(validateFile(configuration, path), QXEResultIntMessages), 1);
}

// The editor hands its text over decoded: what the page's meta element declares is still said.
TEST_F(Conformance, ADocumentInMemoryDeclaringALegacyEncodingIsToldSo)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    for (const char16_t* line : {u"<!DOCTYPE html>", u"<html lang=\"ru\"><head><meta charset=\"windows-1251\">",
                                 u"<title>\u0420\u0430\u0437\u0434\u0435\u043B</title></head><body><p>x</p></body></html>"})
        ASSERT_EQ(QXESetStringW(job, QXEJobTextAppendLines, line), 0);
    const int64_t results = QXERunJob(0, configuration, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(reportOf(results), "Error in line 2 at character 23: The page declares the encoding \"windows-1251\"; "
                                 "HTML documents must be encoded in UTF-8.\n");
}

namespace {

// A page around a snippet: the doctype, a head (its lines, or a charset and a title), the body.
struct Page {
    std::string text;
    int64_t headLine;   // the line of the head's first given line
    int64_t bodyLine;   // the line of the body's first line
};

Page pageOf(const char* head, const char* body)
{
    const std::string headText = head ? head : "<meta charset=\"utf-8\">\n<title>Snippet</title>";
    const int64_t headLines = std::count(headText.begin(), headText.end(), '\n') + 1;
    return {"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n" + headText + "\n</head>\n<body>\n" + body + "\n</body>\n</html>\n",
            4, 4 + headLines + 2};
}

}  // namespace

// Markup the standard allows that older parsers and checkers get wrong: SVG and MathML attributes,
// elements that do not close a paragraph, a menu's items, an empty URL, an image a caption
// describes, an ampersand before "=" in an attribute value, and the references, values and
// places the fault table below gets wrong on purpose.
TEST_F(Conformance, ValidSnippetsGiveNoError)
{
    const char* const snippets[] = {
        "<svg viewBox=\"0 0 10 10\" width=\"10\" height=\"10\" stroke=\"red\" fill=\"none\" stroke-width=\"2\">"
        "<circle cx=\"5\" cy=\"5\" r=\"4\" stroke=\"blue\"/></svg>",
        "<p><math><mi mathvariant=\"normal\">x</mi><mo>=</mo><mn>2</mn></math></p>",
        "<p><button type=\"submit\">Send</button></p>",
        "<p><object data=\"doc.pdf\" type=\"application/pdf\">the document</object></p>",
        "<p>x <span><button type=\"button\">ok</button></span> y</p>",
        "<p>x <template><li>a</li></template> y</p>",
        "<menu><li>a</li><li>b</li></menu>",
        "<p><a href=\"\">this page</a></p>",
        "<figure><img src=\"a.png\"><figcaption>A cat</figcaption></figure>",
        "<p><a href=\"/x?b=1&copy=2\">y</a> AT&T &amp; more</p>",
        "<p><label for=\"q\">Q</label> <input id=\"q\" name=\"q\" list=\"l\"><datalist id=\"l\"><option "
        "value=\"a\"></option></datalist></p>",
        "<p><img src=\"m.png\" alt=\"map\" usemap=\"#m\"></p><map name=\"m\"><area href=\"a.html\" alt=\"a\" "
        "shape=\"rect\" coords=\"0,0,1,1\"></map>",
        "<dl><div><dt>t</dt><dd>d</dd></div><div><dt>u</dt><dd>e</dd></div></dl>", "<dl><dt>t</dt><dd>d</dd></dl>",
        "<details><summary>s</summary><p>x</p></details>",
        "<figure><p>t</p><figcaption>c</figcaption></figure>",
        "<table><tbody><tr><td colspan=\"2\" rowspan=\"0\">x</td></tr></tbody><tbody><tr><td>a</td><td>b</td></tr></tbody>"
        "</table>",
        "<p><img src=\"a.png\" alt=\"a\" width=\"50\" height=\"0\"></p>",
        "<p><time datetime=\"2026-12-17\">a</time> <time datetime=\"2026-12-17T08:00Z\">b</time> <time "
        "datetime=\"08:00\">c</time> <time datetime=\"PT2H30M\">d</time> <time datetime=\"2026-12\">e</time> <time "
        "datetime=\"2026-12-17 08:00:30.5+01:00\">f</time></p><p><del datetime=\"2026-12-17\">x</del></p>",
        "<div role=\"tablist\"><button type=\"button\" role=\"tab\" aria-selected=\"true\" "
        "aria-controls=\"panel\">t</button></div><div id=\"panel\" role=\"tabpanel\">p</div>",
        "<p><select name=\"s\"><optgroup label=\"g\"><option>a</option></optgroup></select></p>",
        "<picture><source srcset=\"a.webp\" type=\"image/webp\"><img src=\"a.png\" alt=\"a\"></picture>",
        "<video controls src=\"v.mp4\"><track kind=\"captions\" srclang=\"en\" label=\"English\" src=\"c.vtt\"></video>",
        "<pre>x <span>y</span>\nz</pre>",
        "<div><a href=\"x.html\"><div>a block link</div></a></div>",
        "<ul><li>a</li><template><li>b</li></template></ul>",
        "<main hidden>old</main><main>new</main>",
        "<p>one<p>two<br>three",
        "<p><img srcset=\"a.png 1x, b.png 2x\" src=\"a.png\" alt=\"\"></p>",
        "<p><img srcset=\"a.png 1x, b.png 2x\" alt=\"a\"></p>",
        "<table><col style=\"width: 5em\"/><col/><tr><td>x</td><td>y</td></tr></table>",
        "<dl><dt><p><b>term</b></p></dt><dd>d</dd></dl>",
        // SVG 2 and MathML Core allow what SVG 1.1 and MathML 3 did not: pathLength on every
        // shape, the discard element, displaystyle, scriptlevel and tabindex on every MathML element.
        "<svg viewBox=\"0 0 10 10\" xmlns=\"http://www.w3.org/2000/svg\" data-x=\"1\" tabindex=\"0\" "
        "onclick=\"go()\" focusable=\"false\"><rect width=\"1\" height=\"1\" pathLength=\"1\" "
        "paint-order=\"stroke\" transform-origin=\"center\"/><discard begin=\"2s\"/></svg>",
        "<p><math><mi displaystyle=\"true\" scriptlevel=\"1\" tabindex=\"0\" intent=\"x\">x</mi></math></p>",
        "<svg viewBox=\"0 0 9 9\"><text x=\"1\" y=\"1\">a<a href=\"#x\"><tspan>b</tspan></a></text>"
        "<linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient></svg>",
        "<svg viewBox=\"0 0 9 9\"><style>circle { fill: red; }</style><title id=\"t\">c</title><a href=\"x.html\">"
        "<circle r=\"4\"/></a></svg>",
        "<p><math><mi><b>x</b></mi><semantics><mi>y</mi><annotation-xml encoding=\"text/html\"><b>y</b>"
        "</annotation-xml></semantics><apply><plus/><ci>a</ci><cn type=\"integer\">1</cn></apply></math></p>",
        // Comments: "--" and "--!" inside one, "--->" and "<!-->" ending one are fine.
        "<!-- a -- b --><!-- c --!- d --><!-- e ---><!-- f <!-->",
        "<table>\n<tr><td>a</td></tr>\n \n<tr><td>b</td></tr>\n</table>",
        // A start below zero; microdata's meta in the body; an area deep in its map.
        "<ol start=\"-1\"><li>x</li></ol><div itemscope><meta itemprop=\"n\" content=\"v\"></div><map name=\"d\"><p><a "
        "href=\"a.html\">a</a> <area href=\"a.html\" alt=\"a\"></p></map>",
        "<p><img src=\"a.png\" alt=\"a\" srcset=\"a.png 100w, b.png 200w\" sizes=\"(max-width: 600px) 100vw, "
        "min(50vw, 600px)\"><img src=\"a.png\" alt=\"a\" srcset=\"a.png, b.png 1.5x,c.png 2e0x\"></p>",
        "<p><input name=\"a\" autocomplete=\"section-x billing home tel-national\"><input name=\"b\" "
        "autocomplete=\"ON\"><input name=\"c\" autocomplete=\"one-time-code\"><input type=\"hidden\" "
        "name=\"d\" autocomplete=\"email\"></p>",
        "<p><a href=\"x.html\" rel=\"Next noopener Me\">x</a> <a href=\"x.html\" rel=\"\">y</a></p>",
        "<dl><div><dt>a</dt><dt>b</dt><dd>c</dd><dd>d</dd></div><div><dt>e</dt><dd>f</dd><script></script></div></dl>",
        // Boolean attributes, the attributes of each type of input, language tags, numbers, a time's text.
        "<p><input type=\"checkbox\" name=\"c\" checked=\"checked\" required><input type=\"number\" name=\"n\" "
        "min=\"0\" max=\"9\" step=\"1\" placeholder=\"0\"><input type=\"image\" src=\"go.png\" alt=\"Go\"></p>",
        "<p lang=\"en-GB\">x <span lang=\"\">y</span> <span lang=\"zh-Hant-TW\">z</span> <span "
        "lang=\"de-CH-1996\">q</span></p>",
        "<p><meter value=\"0.5\" min=\"0\" max=\"1\">half</meter><progress value=\"30\" max=\"100\">30%</progress>"
        "<progress></progress><meter value=\"-1.5e1\" min=\"-20\" max=\"0\">x</meter></p>",
        "<p><time>2026-12-17</time> <time> 08:00 </time> <time>PT2H</time></p>",
        "<p><select name=\"s\"><option value=\"\" label=\"None\"></option><option>a</option></select><input "
        "name=\"q\" list=\"d\"><datalist id=\"d\"><option value=\"x\"></option></datalist></p>",
        "<p><textarea name=\"t\" wrap=\"hard\" cols=\"20\"></textarea><iframe src=\"a.html\" title=\"a\" "
        "sandbox=\"allow-scripts allow-forms\"></iframe><iframe src=\"b.html\" title=\"b\" sandbox></iframe></p>",
        "<p><video controls=\"\" autoplay=\"AUTOPLAY\" muted src=\"v.mp4\"></video></p>",
        "<form action=\"x\" method=\"post\" enctype=\"multipart/form-data\"><p><button formmethod=\"dialog\" "
        "formenctype=\"text/plain\">x</button></p></form>",
        "<p><input type=\"date\" name=\"d\" value=\"2026-12-17\" min=\"2026-01-01\" max=\"2026-12-31\" step=\"7\">"
        "<input type=\"number\" name=\"n\" value=\"-1.5\" min=\"-10\" max=\"1e2\" step=\"any\"><input type=\"time\" "
        "name=\"t\" value=\"08:30:15.250\"><input type=\"datetime-local\" name=\"l\" value=\"2026-12-17T08:30\">"
        "<input type=\"month\" name=\"m\" value=\"2026-12\"><input type=\"week\" name=\"w\" value=\"2026-W51\">"
        "<input type=\"color\" name=\"c\" value=\"#A0b0C0\"><input type=\"number\" name=\"e\" value=\"\"><input "
        "type=\"email\" name=\"m\" value=\"first.last+tag@mail.example-host.org\"><input type=\"email\" name=\"n\" "
        "multiple value=\"a@b.c, d@e\"><input type=\"url\" name=\"u\" value=\"https://example.org/a?b\"><a "
        "href=\"http://[::1]:8080/\" ping=\"/p https://example.org/q\">v6</a></p>",
        "<p><select name=\"s\" required><option value=\"\">Choose</option><option>a</option></select><select "
        "name=\"u\" required multiple><option>c</option></select><select name=\"v\" required size=\"3\"><option>d"
        "</option></select></p>",
        "<video controls><source src=\"v.mp4\" type='video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"'></video><p><a "
        "href=\"a.pdf\" type=\"application/pdf\">x</a><object data=\"a.pdf\" type=\"application/pdf\">y</object></p>",
        // Descendants, table parts in order, one control a label, picture and figure.
        "<article><header><h2>t</h2></header><p>x</p><footer><p>f</p></footer></article><address><a "
        "href=\"mailto:a@b.c\">a</a></address>",
        "<table><caption>c</caption><colgroup><col><col></colgroup><thead><tr><th>a</th><th>b</th></tr></thead><tbody>"
        "<tr><td>1</td><td>2</td></tr></tbody><tbody><tr><td>3</td><td>4</td></tr></tbody><tfoot><tr><td>5</td>"
        "<td>6</td></tr></tfoot></table><table><colgroup span=\"2\"></colgroup><tr><td>a</td><td>b</td></tr></table>",
        "<p><label>Name <input name=\"n\"></label> <label>Hidden <input type=\"hidden\" name=\"h\"><input "
        "name=\"v\"></label></p>",
        "<picture><source srcset=\"a.webp\" type=\"image/webp\"><img src=\"a.png\" alt=\"a\"></picture><figure><img "
        "src=\"b.png\" alt=\"b\"><figcaption>c</figcaption></figure>",
        // Tracks that need no language, a dialog without tabindex, a mail address's "@", text
        // controls and no-break spaces in the text.
        "<video controls src=\"v.mp4\"><track kind=\"chapters\" src=\"c.vtt\"><track kind=\"metadata\" src=\"m.vtt\">"
        "<track kind=\"subtitles\" srclang=\"de\" src=\"s.vtt\"></video><dialog open><p>x</p></dialog>",
        "<p><a href=\"mailto:user@example.org\">m</a> a&nbsp;b\tc</p>",
        "<p><select name=\"s\"><button><selectedcontent></selectedcontent></button><option>a</option><option>b"
        "</option></select></p>",
    };
    for (const char* snippet : snippets) {
        SCOPED_TRACE(snippet);
        const int64_t results = validateText(configuration, pageOf(nullptr, snippet).text, QXEModeErrorsOnly);
        ASSERT_GE(results, 0);
        EXPECT_EQ(reportOf(results), "");
    }
}

// One fault each, an error at the line of the element at fault (in the head where `inHead`), and
// no message said twice at the same place.
TEST_F(Conformance, EachFaultIsAnErrorAtItsLine)
{
    const std::string late = "<title>Late</title>\n<!-- " + std::string(1100, 'x') + " -->\n<meta charset=\"utf-8\">";
    const struct {
        const char* head;
        const char* body;
        bool inHead;
        int64_t line;   // from 1, of the head's or the body's lines
    } faults[] = {
        {nullptr, "<p>x</p>\n<p><a href=\"#x\"><button type=\"button\">x</button></a></p>", false, 2},
        {nullptr, "<p><button type=\"button\"><a href=\"#x\">x</a></button></p>", false, 1},
        {nullptr, "<p><button type=\"button\">\n<input name=\"q\"></button></p>", false, 2},
        {nullptr, "<p>x</p>\n<p><label for=\"nowhere\">L</label></p>", false, 2},
        {nullptr, "<p><input name=\"c\" list=\"nowhere\"></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" usemap=\"#nowhere\"></p>", false, 1},
        {nullptr, "<ul>\n<li>a</li>\n<p>x</p>\n</ul>", false, 3},
        {nullptr, "<div>\n<dd>x</dd>\n</div>", false, 2},
        {nullptr, "<main>a</main>\n<main>b</main>", false, 2},
        {nullptr, "<details>\n<p>x</p>\n<summary>s</summary>\n</details>", false, 3},
        {nullptr, "<figure>\n<img src=\"a.png\" alt=\"a\">\n<figcaption>c</figcaption>\n<p>t</p>\n</figure>", false, 3},
        {nullptr, "<table>\n<tr><td colspan=\"0\">x</td></tr>\n</table>", false, 2},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" width=\"50%\"></p>", false, 1},
        {nullptr, "<p><time datetime=\"yesterday\">yesterday</time></p>", false, 1},
        {nullptr, "<div role=\"tablist\"><button type=\"button\" role=\"tab\" aria-selected=\"yes\">t</button></div>", false, 1},
        {nullptr, "<p><select name=\"s\">\n<optgroup><option>a</option></optgroup></select></p>", false, 2},
        {nullptr, "<picture>\n<source type=\"image/webp\">\n<img src=\"a.png\" alt=\"a\"></picture>", false, 2},
        {nullptr, "<video controls src=\"v.mp4\">\n<track kind=\"captions\" srclang=\"en\" label=\"English\"></video>", false, 2},
        {nullptr, "<p>zero: &#0;</p>", false, 1},
        {nullptr, "<p><a href=\"a b.html\">x</a></p>", false, 1},
        {nullptr, "<pre>x\ny\n<div>z</div>\n</pre>", false, 3},
        {nullptr, "<p>two</b></p>", false, 1},
        {nullptr, "<p><b>bold <i>both</b></i></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\"></p>", false, 1},
        {nullptr, "<div><li>x</li></div>", false, 1},
        {nullptr, "<p>x</p>\n<p><img alt=\"neither src nor srcset\"></p>", false, 2},
        {"<meta charset=\"utf-8\">\n<title>x</title>\n<meta name=\"description\">", "<p>x</p>", true, 3},
        {"<meta charset=\"utf-8\">\n<title></title>", "<p>x</p>", true, 2},
        {late.c_str(), "<p>x</p>", true, 3},
        {"<meta charset=\"utf-8\">\n<title>x</title>\n<link rel=\"preload\" href=\"f.woff2\">", "<p>x</p>", true, 3},
        // SVG and MathML: their own attributes, elements and content models.
        {nullptr, "<svg viewBox=\"0 0 9 9\">\n<circle r=\"4\" bar=\"1\"/></svg>", false, 2},
        {nullptr, "<svg viewBox=\"0 0 9 9\" hidden>\n<circle r=\"4\"/></svg>", false, 1},
        {nullptr, "<svg viewBox=\"0 0 9 9\">\n<g cx=\"1\"></g></svg>", false, 2},
        {nullptr, "<svg viewBox=\"0 0 9 9\">\n<blob/></svg>", false, 2},
        {nullptr, "<svg viewBox=\"0 0 9 9\"><circle r=\"4\">\n<rect width=\"1\" height=\"1\"/></circle></svg>", false, 2},
        {nullptr, "<svg viewBox=\"0 0 9 9\">\n\nloose</svg>", false, 3},
        {nullptr, "<svg viewBox=\"0 0 9 9\">\n<tspan>x</tspan></svg>", false, 2},
        {nullptr, "<svg viewBox=\"0 0 9 9\">\n<feBlend/></svg>", false, 2},
        {nullptr, "<svg xmlns=\"http://example.org/\" viewBox=\"0 0 9 9\"></svg>", false, 1},
        {nullptr, "<p><math>\n<mo fence=\"true\" foo=\"1\">(</mo></math></p>", false, 2},
        {nullptr, "<p><math>\n<mblob>x</mblob></math></p>", false, 2},
        {nullptr, "<p><math>\n<msub><mi>x</mi></msub></math></p>", false, 2},
        {nullptr, "<p><math><mfrac><mn>1</mn><mn>2</mn>\n<mn>3</mn></mfrac></math></p>", false, 2},
        {nullptr, "<p><math><mtable>\n<mn>1</mn></mtable></math></p>", false, 2},
        {nullptr, "<p><math>\nx</math></p>", false, 2},
        // Values: image candidates, source sizes, autofill tokens, link types.
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" srcset=\"a.png 100w, b.png 200w\"></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" srcset=\"a.png 1q\"></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" srcset=\"a.png 0w\" sizes=\"10px\"></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" srcset=\"a.png, b.png 1x\"></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" srcset=\"\"></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" srcset=\"a.png 100w, b.png 2x\" sizes=\"50vw\"></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" srcset=\"a.png 100w\" sizes=\"50%\"></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" srcset=\"a.png 100w\" sizes=\"(max-width: 600px), 50vw\"></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" srcset=\"a.png 100w\" sizes=\"50vw, 100vw\"></p>", false, 1},
        {nullptr, "<p><img src=\"a.png\" alt=\"a\" sizes=\"50vw\"></p>", false, 1},
        {nullptr, "<p><input name=\"a\" autocomplete=\"foo\"></p>", false, 1},
        {nullptr, "<p><input name=\"a\" autocomplete=\"nickname email\"></p>", false, 1},
        {nullptr, "<p><input name=\"a\" autocomplete=\"home name\"></p>", false, 1},
        {nullptr, "<p><input type=\"hidden\" name=\"a\" autocomplete=\"on\"></p>", false, 1},
        {nullptr, "<form action=\"x\" autocomplete=\"email\"><p><input name=\"a\"></p></form>", false, 1},
        {nullptr, "<p><a href=\"x\" rel=\"next Next\">x</a></p>", false, 1},
        {nullptr, "<p><a href=\"x\" rel=\"stylesheet\">x</a></p>", false, 1},
        // Keywords neither the standard nor its registry of extensions has.
        {nullptr, "<p><a href=\"x\" rel=\"nofolow\">x</a></p>", false, 1},
        {"<meta charset=\"utf-8\">\n<title>x</title>\n<link rel=\"stylesheet alternative\" href=\"a.css\" title=\"A\">", "<p>x</p>", true, 3},
        // Name-value groups of a dl: bare or in div groups, not both; a group is dt+ dd+.
        {nullptr, "<dl><dt>a</dt><dd>b</dd>\n<div><dt>c</dt><dd>d</dd></div></dl>", false, 2},
        {nullptr, "<dl><div><dt>c</dt><dd>d</dd></div>\n<dt>a</dt><dd>b</dd></dl>", false, 2},
        {nullptr, "<dl>\n<div><dd>d</dd></div></dl>", false, 2},
        {nullptr, "<dl><div><dd>d</dd>\n<dt>c</dt></div></dl>", false, 2},
        {nullptr, "<dl><div><dt>c</dt>\n<p>x</p><dd>d</dd></div></dl>", false, 2},
        // Comments the standard's tokenizer refuses.
        {nullptr, "<p>x</p>\n<!-- a <!-- b -->", false, 2},
        {nullptr, "<p>x</p>\n<!-->", false, 2},
        {nullptr, "<p>x</p>\n<!--->", false, 2},
        {nullptr, "<p>x</p>\n<!-- a --!>", false, 2},
        // Boolean attributes, attributes by the type of input, keywords, numbers, language tags.
        {nullptr, "<p><input name=\"a\" disabled=\"false\"></p>", false, 1},
        {nullptr, "<ol reversed=\"no\"><li>a</li></ol>", false, 1},
        {nullptr, "<p><input type=\"text\" name=\"a\" min=\"3\"></p>", false, 1},
        {nullptr, "<p><input type=\"checkbox\" name=\"a\" placeholder=\"x\"></p>", false, 1},
        {nullptr, "<p><input type=\"image\" src=\"a.png\"></p>", false, 1},
        {nullptr, "<p><textarea name=\"b\" wrap=\"hard\"></textarea></p>", false, 1},
        {nullptr, "<p><iframe sandbox=\"allow-foo\" src=\"a.html\" title=\"a\"></iframe></p>", false, 1},
        {nullptr, "<form action=\"x\" enctype=\"foo\"><p>x</p></form>", false, 1},
        {nullptr, "<p><progress value=\"2\" max=\"1\"></progress></p>", false, 1},
        {nullptr, "<p><meter value=\"x\">x</meter></p>", false, 1},
        {nullptr, "<p lang=\"en_US\">x</p>", false, 1},
        {nullptr, "<p><a href=\"a.html\" hreflang=\"english\">y</a></p>", false, 1},
        {nullptr, "<p><select name=\"s\">\n<option></option><option>a</option></select></p>", false, 2},
        {nullptr, "<p><time>yesterday</time></p>", false, 1},
        {nullptr, "<p><input type=\"date\" name=\"d\" value=\"2020-13-01\"></p>", false, 1},
        {nullptr, "<p><input type=\"number\" name=\"n\" value=\"abc\"></p>", false, 1},
        {nullptr, "<p><input type=\"range\" name=\"r\" value=\"\"></p>", false, 1},
        {nullptr, "<p><input type=\"color\" name=\"c\" value=\"red\"></p>", false, 1},
        {nullptr, "<p><input type=\"number\" name=\"n\" step=\"0\"></p>", false, 1},
        {nullptr, "<p><select name=\"s\" required>\n<option value=\"x\">a</option></select></p>", false, 2},
        {nullptr, "<p><select name=\"s\" required><optgroup label=\"g\">\n<option value=\"\">a</option></optgroup></select></p>",
         false, 2},
        {nullptr, "<p><a href=\"a.html\" type=\"foo bar\">x</a></p>", false, 1},
        {nullptr, "<p><a href=\"a.html\" type=\"text/\">x</a></p>", false, 1},
        // Content that forbids some descendants at any depth; parts of a table out of order.
        {nullptr, "<footer><div>\n<header><p>x</p></header></div></footer>", false, 2},
        {nullptr, "<address>\n<h1>x</h1></address>", false, 2},
        {nullptr, "<p><dfn>a\n<dfn>b</dfn></dfn></p>", false, 2},
        {nullptr, "<p><label>A <input name=\"a\">\n<select name=\"b\"><option>x</option></select></label></p>", false, 2},
        {nullptr, "<table><tr><td>x</td></tr>\n<caption>c</caption></table>", false, 2},
        {nullptr, "<table><tbody><tr><td>x</td></tr></tbody>\n<thead><tr><th>h</th></tr></thead></table>", false, 2},
        {nullptr, "<table><tfoot><tr><td>f</td></tr></tfoot>\n<tfoot><tr><td>g</td></tr></tfoot></table>", false, 2},
        {nullptr, "<table><colgroup span=\"2\">\n<col></colgroup><tr><td>a</td><td>b</td></tr></table>", false, 2},
        {nullptr, "<p>x</p>\n<picture><source srcset=\"a.webp\" type=\"image/webp\"></picture>", false, 2},
        {nullptr, "<figure><figcaption>a</figcaption><p>x</p>\n<figcaption>b</figcaption></figure>", false, 2},
        {"<meta charset=\"utf-8\">\n<title>x</title>\n<meta charset=\"utf-8\">", "<p>x</p>", true, 3},
        {"<meta charset=\"utf-8\">\n<title>x</title>\n<base href=\"a/\"><base href=\"b/\">", "<p>x</p>", true, 3},
        {"<meta charset=\"utf-8\">\n<title>x</title>\n<base>", "<p>x</p>", true, 3},
        {nullptr, "<video controls src=\"v.mp4\">\n<track src=\"s.vtt\"></video>", false, 2},
        {nullptr, "<video controls src=\"v.mp4\">\n<track kind=\"subtitles\" src=\"s.vtt\" label=\"S\"></video>", false, 2},
        {nullptr, "<p>x</p>\n<dialog tabindex=\"-1\"><p>x</p></dialog>", false, 2},
        {nullptr, "<p>x</p>\n<p><a href=\"http://user:pass@example.org/\">x</a></p>", false, 2},
        {nullptr, "<p>x</p>\n<p><img src=\"https://user@example.org/a.png\" alt=\"a\"></p>", false, 2},
        {nullptr, "<p>x</p>\n<p><a href=\"a\x7F.html\">x</a></p>", false, 2},
        {"<meta charset=\"utf-8\">\n<title>x</title>\n<meta name=\"theme-color\" content=\"blurple\">", "<p>x</p>", true, 3},
        {"<meta charset=\"utf-8\">\n<title>x</title>\n<meta name=\"theme-color\" content=\"#12345\">", "<p>x</p>", true, 3},
        // Text and elements the parser moves out of a table, at their own line.
        {nullptr, "<table>\n<tr><td>y</td></tr>\nstray\n</table>", false, 3},
        {nullptr, "<table>\n<tr><td>y</td></tr>\n<p>stray</p>\n</table>", false, 3},
        {nullptr, "<table>a<span>b</span>\nc<tr><td>y</td></tr></table>", false, 2},
        {nullptr, "<div>x<table>\ny<tr><td>z</td></tr></table></div>", false, 2},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.body);
        const Page page = pageOf(f.head, f.body);
        const int64_t line = (f.inHead ? page.headLine : page.bodyLine) + f.line - 1;
        const int64_t results = validateText(configuration, page.text, QXEModeErrorsOnly);
        ASSERT_GE(results, 0);
        bool found = false;
        for (int64_t i = 1; i <= QXEGetIntegerEZ(results, QXEResultIntMessages); ++i)
            found = found || (QXEGetInteger2EZ(results, QXEMessageType, i) == QXETypeError &&
                              QXEGetInteger2EZ(results, QXEMessageLine, i) == line);
        EXPECT_TRUE(found) << "line " << line << "\n" << reportOf(results);
        const std::vector<Msg> messages = readMessages(results);
        for (size_t i = 0; i < messages.size(); ++i)
            for (size_t j = i + 1; j < messages.size(); ++j)
                EXPECT_FALSE(messages[i] == messages[j]) << "said twice: " << messages[i];
    }
}

// A fault is said once, at its place: not again where libtidy copies an element into the blocks it
// holds, nor by libtidy beside the parser (an XML declaration, an id with a space, a line break in a
// URL); an a that another element's end tag closed is the a still open when the next one starts.
TEST_F(Conformance, EachFaultIsSaidOnce)
{
    const std::string page = pageOf(nullptr, "").text;
    const struct {
        std::string text;
        std::vector<Msg> errors;
    } cases[] = {
        {pageOf(nullptr, "<font color=\"red\"><p>a</p>\n<p>b</p>\n</font>").text,
         {{QXETypeError, 8, 1, u"The \"font\" element is obsolete. Use CSS instead."}}},
        {pageOf(nullptr, "<p><tt>one <div>two</div>\n<div>three</div></tt></p>").text,
         {{QXETypeError, 8, 4, u"The \"tt\" element is obsolete. Use the \"code\", \"kbd\", \"samp\" or \"var\" element, or CSS, "
                               u"instead."},
          {QXETypeError, 8, 12, u"End tag \"p\" implied, but there were open elements."},
          {QXETypeError, 8, 20, u"End tag \"div\" seen, but there were open elements."},
          {QXETypeError, 9, 22, u"No <p> element is open, but a </p> end tag is seen."}}},
        {pageOf(nullptr, "<p><a id=\"Time Errors\"></a></p>").text,
         {{QXETypeError, 8, 4,
           u"Bad value \"Time Errors\" for attribute \"id\" on element \"a\": An ID must not contain whitespace."}}},
        {pageOf(nullptr, "<p><a href=\"#a\nb\">y</a></p>").text,
         {{QXETypeError, 8, 4,
           u"Bad value \"#a\u21A9b\" for attribute \"href\" on element \"a\": Tab, new line or carriage return found."}}},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + page,
         {{QXETypeError, 1, 2, u"Saw \"<?\". Probably a comment or an XML processing instruction."}}},
        {pageOf("<meta charset=\"utf-8\">\n<title>x</title>\n<title>y</title>", "<p>x</p>").text,
         {{QXETypeError, 6, 1, u"Element \"title\" not allowed as child of element \"head\" in this context: a document has one."}}},
        {pageOf("<meta charset=\"utf-8\">\n<title>x</title>\n<base href=\"a/\">\n<base href=\"b/\">", "<p>x</p>").text,
         {{QXETypeError, 7, 1, u"Element \"base\" not allowed as child of element \"head\" in this context: a document has one."}}},
        {pageOf(nullptr, "<p a\"b=\"c\">x</p>").text,
         {{QXETypeError, 8, 5, u"Quote or \"<\" in attribute name. Probably a missing space or quote."}}},
        {pageOf(nullptr, "<p =a>x</p>").text,
         {{QXETypeError, 8, 4, u"Quote or \"<\" in attribute name. Probably a missing space or quote."}}},
        {pageOf(nullptr, "<p>&#xD800;</p>").text,
         {{QXETypeError, 8, 4, u"Character reference expands to a code point that is not allowed."}}},
        {pageOf(nullptr, "<p>a</p/>").text, {{QXETypeError, 8, 5, u"End tag with a trailing slash (\"/>\"). Remove the slash."}}},
        {pageOf(nullptr, "<p>a\x01" "b</p>").text,
         {{QXETypeError, 8, 5, u"Forbidden code point U+0001: a control character other than whitespace is not allowed in a "
                               u"document. Remove it."}}},
        {pageOf(nullptr, "<p>a\x7F</p>").text,
         {{QXETypeError, 8, 5, u"Forbidden code point U+007F: a control character other than whitespace is not allowed in a "
                               u"document. Remove it."}}},
        {pageOf(nullptr, "<p>a\xEF\xB7\x90</p>").text,
         {{QXETypeError, 8, 5, u"Forbidden code point U+FDD0: a noncharacter is not allowed in a document. Remove it."}}},
        {pageOf(nullptr, "<p title=\"\xEF\xBF\xBF\">a</p>").text,
         {{QXETypeError, 8, 11, u"Forbidden code point U+FFFF: a noncharacter is not allowed in a document. Remove it."}}},
        {pageOf(nullptr, "<h3><a id=\"x\"/>Title</h3>\n<p><a href=\"#x\">x</a></p>").text,
         {{QXETypeError, 8, 5, u"Self-closing syntax (\"/>\") used on a non-void HTML element. Ignoring the slash and "
                               u"treating as a start tag."},
          {QXETypeError, 8, 21, u"End tag \"h3\" seen, but there were open elements."},
          {QXETypeError, 9, 4, u"An \"a\" start tag seen but an element of the same type was already open."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const int64_t results = validateText(configuration, c.text, QXEModeErrorsOnly);
        ASSERT_GE(results, 0);
        EXPECT_EQ(readMessages(results), c.errors) << reportOf(results);
    }
}

// A page with an older doctype is an HTML page with a doctype error: no advice of the older HTML's
// (a table's summary, which the standard makes obsolete) in any mode.
TEST_F(Conformance, AnOlderDoctypeBringsNoAdviceOfTheOlderHtml)
{
    const std::string text =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
        "<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title>\n<style>p { color: red }</style>\n"
        "<script>var x = 1; alert(x);</script></head><body>\n<table><tr><td>x</td></tr></table>\n</body></html>\n";
    const int64_t results = validateText(configuration, text, QXEModeFull);
    ASSERT_GE(results, 0);
    EXPECT_EQ(reportOf(results), "Error in line 1 at character 1: Obsolete document type declaration: an HTML document "
                                 "starts with <!DOCTYPE html>.\n");
}

// A tag of more attributes than libtidy takes at once reaches the parser with its first ones only:
// what follows it keeps its line and character, wide characters and a line break in the
// attributes left out counted.
TEST_F(Conformance, WhatFollowsATagOfVeryManyAttributesKeepsItsPlace)
{
    std::string tag = "<p";
    for (int i = 0; i < 300; ++i)
        tag += " a" + std::to_string(i) + (i == 280 ? "=\"line\nbreak\"" : "=\"caf\xC3\xA9\"");
    const std::string body = tag + ">x</b></p>";
    const Page page = pageOf(nullptr, body.c_str());
    const int64_t results = validateText(configuration, page.text, QXEModeErrorsOnly);
    ASSERT_GE(results, 0);
    // The break is the tag's only one: the end tag is on the body's second line, after the
    // characters (not bytes) that follow the break.
    const std::string after = body.substr(body.find('\n') + 1, body.find("</b>") - body.find('\n') - 1);
    const auto notContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    const int64_t character = std::count_if(after.begin(), after.end(), notContinuation) + 1;
    const Msg stray{QXETypeError, page.bodyLine + 1, character, u"Stray end tag \"b\"."};
    const std::vector<Msg> messages = readMessages(results);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), stray), 1) << reportOf(results);
    QXEFreeHandle(results, QXEFreeOne);
}

// The engine's own findings on one long line, after wide characters and in no order of their
// places (a duplicate id is found after the tags that follow its first use): each stands at its
// tag's character, counted in UTF-16 units.
TEST_F(Conformance, FindingsOnOneLineStandAtTheirTagsCharacters)
{
    const std::string body = "<h1>caf\xC3\xA9</h1><p id=\"d\">\xF0\x9F\x98\x80</p><h4>\xF0\x9F\x98\x80 four</h4>"
                             "<div role=\"bogus\">\xC3\xBC</div></b><p id=\"d\">x</p><img src=\"a.png\">";
    const Page page = pageOf(nullptr, body.c_str());
    const int64_t results = validateText(configuration, page.text, -1);
    ASSERT_GE(results, 0);
    const std::vector<Msg> messages = readMessages(results);
    const auto characterOf = [&body](const std::string& tag, size_t from = 0) {
        const std::string before = body.substr(0, body.find(tag, from));
        int64_t units = 0;
        for (const char c : before) {
            const auto b = static_cast<unsigned char>(c);
            units += (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
        }
        return units + 1;
    };
    const struct {
        int64_t character;
        const char16_t* text;
    } expected[] = {
        {characterOf("<h4>"), u"The heading <h4> follows the heading <h1>, skipping 2 heading levels."},
        {characterOf("</b>"), u"Stray end tag \"b\"."},
        {characterOf("<p id", body.find("</b>")), u"Duplicate ID \"d\"."},
        {characterOf("<img"), u"<img> lacks \"alt\" attribute"},
    };
    for (const auto& e : expected) {
        const auto found = std::find_if(messages.begin(), messages.end(), [&](const Msg& m) { return m.text == e.text; });
        ASSERT_NE(found, messages.end()) << KyWide::toUtf8(e.text) << "\n" << reportOf(results);
        EXPECT_EQ(found->line, page.bodyLine) << *found;
        EXPECT_EQ(found->character, e.character) << *found;
    }
    QXEFreeHandle(results, QXEFreeOne);
}

// Browsers close an a left open at the next a: 2,600 lines of "<p><a href=...>t</p>" build a flat
// tree, which is checked (libtidy would nest it 2,600 deep) and each forgotten </a> found.
TEST_F(Conformance, APageOfForgottenLinkEndsIsCheckedOnTheTreeBrowsersBuild)
{
    std::string text = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Links</title>\n</head>\n<body>\n";
    for (int i = 0; i < 2600; ++i)
        text += "<p><a href=\"x.html\">t</p>\n";
    text += "</body>\n</html>\n";
    // Every error, past the 1,000 reported by default.
    ASSERT_EQ(QXESetInteger(configuration, QXEConfigIntMaxErrors, 10000), 0);
    const int64_t results = validateText(configuration, text, QXEModeErrorsOnly);
    ASSERT_GE(results, 0);
    const std::string report = reportOf(results);
    EXPECT_EQ(report.find("nested more than"), std::string::npos) << report.substr(0, 300);
    EXPECT_NE(report.find("Error in line 8 at character 22: End tag \"p\" seen, but there were open elements."),
              std::string::npos) << report.substr(0, 300);
    EXPECT_NE(report.find("Error in line 2607 at character 4: An \"a\" start tag seen but an element of the same type "
                          "was already open."),
              std::string::npos);
    EXPECT_GE(QXEGetIntegerEZ(results, QXEResultIntErrors), 2600);
}

// Pages made from the standard's Index by `scripts/bench-conformance --generated 1 --write-sample`
// (every element valid with each of its attributes, one fault each of every rule row, the fault's
// line given) and the hand-written modern pages: a valid page gives no error, a fault an error at
// its line. The floor is known-misses.txt, the pages the engine does not judge so yet: a page that
// fails and is not listed fails the test, and so does a listed page that now passes, so that the
// list only shrinks.
namespace {

// The names a fault page's error must name to have caught it: the attribute its rule is about
// where the case's name says it (a value made wrong, an obsolete or misplaced attribute), the
// element of an obsolete element's page, else any element or attribute written on the fault's line.
std::set<std::string> ruleNames(const std::string& id, const std::string& faultLine)
{
    const std::string kind = id.substr(0, id.find('/')), row = id.substr(id.find('/') + 1);
    const size_t on = row.find("_on_");
    if (kind == "value-css") {
        // "style=declaration": the style sheet's messages quote the declaration they judge.
        std::string declaration = row.substr(row.find('=') + 1);
        std::replace(declaration.begin(), declaration.end(), '_', ' ');
        return {declaration};
    }
    if (kind.starts_with("value-")) {
        // "element_attribute=value", an input's "input_type=email_attribute=value": the last name
        // before an "=" that the fault's line writes as an attribute.
        std::string last;
        for (size_t eq = row.find('='); eq != std::string::npos; eq = row.find('=', eq + 1)) {
            const size_t from = row.rfind('_', eq);
            const std::string name = from == std::string::npos ? std::string() : row.substr(from + 1, eq - from - 1);
            const size_t written = faultLine.find(" " + name);
            const size_t after = written + name.size() + 1;
            if (!name.empty() && written != std::string::npos && after < faultLine.size() &&
                std::string_view("= >/").find(faultLine[after]) != std::string_view::npos)
                last = name;
        }
        if (!last.empty())
            return {last};
    }
    if ((kind.starts_with("obsolete-attribute") || kind == "attribute-elsewhere" || kind == "input-type") &&
        on != std::string::npos)
        return {row.substr(0, on)};
    if (kind.starts_with("obsolete-element"))
        return {row};
    std::set<std::string> names;
    for (size_t at = 0; at < faultLine.size(); ++at) {
        const char c = faultLine[at];
        if (c != '<' && c != ' ' && c != '/')
            continue;
        size_t end = at + 1;
        while (end < faultLine.size() && (isalnum(static_cast<unsigned char>(faultLine[end])) || faultLine[end] == '-' ||
                                          faultLine[end] == ':'))
            ++end;
        std::string name = faultLine.substr(at + 1, end - at - 1);
        for (char& ch : name)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (!name.empty())
            names.insert(name);
    }
    return names;
}

bool namesOneOf(const std::string& text, const std::set<std::string>& names)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return text.find("\"" + n + "\"") != std::string::npos || text.find("<" + n + ">") != std::string::npos;
    });
}

}  // namespace

// The pages generated/known-misses.txt lists. The figure is the list's size: a line added without
// it fails, so that a new miss shows as a change of this file; mending one lowers it.
constexpr size_t KnownPageMisses = 9;

TEST_F(Conformance, GeneratedPagesAreJudgedAsTheStandardSays)
{
    struct Case {
        std::string id;
        int64_t line;   // of the fault, from 1; 0 for a valid page
        std::string text;
    };
    std::vector<Case> cases;
    std::istringstream pages(readFile(fixture("generated/pages.txt")));
    for (std::string line; std::getline(pages, line);) {
        if (line.rfind("=== ", 0) == 0) {
            const size_t space = line.rfind(' ');
            cases.push_back({line.substr(4, space - 4), std::stoll(line.substr(space + 1)), ""});
        } else if (!cases.empty()) {
            cases.back().text += line + "\n";
        }
    }
    for (const std::string& name : fixturesIn("modern"))
        cases.push_back({"modern/" + name, 0, readFile(fixture("modern/" + name))});
    ASSERT_GE(cases.size(), 1000u);
    // Misses not mended yet, and the pages the engine judges otherwise than the Nu checker on
    // purpose (with the reasons).
    std::map<std::string, std::string> known, departs;
    for (auto [file, into] : {std::pair{"generated/known-misses.txt", &known}, std::pair{"generated/departures.txt", &departs}}) {
        std::istringstream list(readFile(fixture(file)));
        for (std::string line; std::getline(list, line);)
            if (!line.empty() && line[0] != '#')
                (*into)[line.substr(0, line.find('\t'))] = line;
    }
    EXPECT_EQ(known.size(), KnownPageMisses)
        << "known-misses.txt only shrinks: mend a new miss, and lower KnownPageMisses as lines go";
    std::set<std::string> ids;
    for (const Case& c : cases) {
        ids.insert(c.id);
        const int64_t results = validateText(configuration, c.text, QXEModeErrorsOnly);
        ASSERT_GE(results, 0);
        std::ostringstream errors;
        bool atLine = false;
        // One fault of a value is said once, though libtidy, the attribute table and the rules
        // between elements could each judge it: two errors at a line naming one attribute say it twice.
        std::set<std::pair<int64_t, std::string>> named;
        std::string faultLine;
        std::istringstream lines(c.text);
        for (int64_t n = 1; c.line && n <= c.line && std::getline(lines, faultLine); ++n) {
        }
        const std::set<std::string> rule = c.line ? ruleNames(c.id, faultLine) : std::set<std::string>{};
        // The miss as scripts/bench-conformance --write-sample words it: the engine's error nearest the fault (the
        // first of those as near), or on a valid one its first error.
        std::string miss;
        int64_t nearest = -1;
        for (const Msg& m : readMessages(results))
            if (m.type == QXETypeError) {
                errors << "\n  " << m;
                const std::string text = KyWide::toUtf8(m.text);
                const int64_t distance = std::llabs(m.line - c.line);
                if (nearest < 0 || (c.line && distance < nearest)) {
                    nearest = distance;
                    miss = c.line ? " (nearest: line " + std::to_string(m.line) + ": \"" + text + "\")"
                                 : "false error: \"" + text + "\"";
                }
                atLine = atLine || (m.line == c.line && namesOneOf(text, rule));
                const size_t at = text.find("attribute \"");
                if (at != std::string::npos) {
                    EXPECT_TRUE(named.emplace(m.line, text.substr(at, text.find('"', at + 11) - at)).second)
                        << c.id << ": said twice" << errors.str();
                }
            }
        if (c.line)
            miss = "no error at the fault's line" + miss;
        const bool right = c.line ? atLine : errors.str().empty();
        // A listed miss says what the engine does, so that a line written by hand must be a real one.
        if (!right && known.count(c.id)) {
            EXPECT_EQ(known[c.id], c.id + "\t" + miss) << "its line in known-misses.txt";
        }
        if (!right && !known.count(c.id) && !departs.count(c.id))
            ADD_FAILURE() << c.id << ": "
                          << (c.line ? "no error naming " + *rule.begin() + (rule.size() > 1 ? " or the like" : "") +
                                           " at line " + std::to_string(c.line)
                                     : "errors on a valid page")
                          << errors.str();
        if (right && known.count(c.id))
            ADD_FAILURE() << c.id << " is judged right now: remove its line from known-misses.txt";
        if (right && departs.count(c.id))
            ADD_FAILURE() << c.id << " is judged as the Nu checker does now: remove its line from departures.txt";
        QXEFreeHandle(results, QXEFreeOne);
    }
    for (const auto& [id, line] : known)
        EXPECT_TRUE(ids.count(id)) << "a known miss of no page: " << line;
    for (const auto& [id, line] : departs) {
        EXPECT_TRUE(ids.count(id)) << "a departure of no page: " << line;
        const size_t tab = line.find('\t');
        EXPECT_TRUE(tab != std::string::npos && line.find_first_not_of(" \t", tab) != std::string::npos)
            << "a departure without its reason: " << line;
    }
}

namespace {

// The messages of a result at `line` (from 1) that are errors, by their texts.
std::vector<std::string> errorsAt(int64_t results, int64_t line)
{
    std::vector<std::string> texts;
    for (int64_t i = 1; i <= QXEGetIntegerEZ(results, QXEResultIntMessages); ++i)
        if (QXEGetInteger2EZ(results, QXEMessageType, i) == QXETypeError && QXEGetInteger2EZ(results, QXEMessageLine, i) == line)
            texts.push_back(KyWide::toUtf8(QXEGetString2W(results, QXEMessageText, i)));
    return texts;
}

// The words of a list separated by single spaces.
std::vector<std::string> wordsOf(const std::string& list)
{
    std::vector<std::string> words;
    for (size_t at = 0; at < list.size();) {
        const size_t blank = std::min(list.find(' ', at), list.size());
        words.push_back(list.substr(at, blank - at));
        at = blank + 1;
    }
    return words;
}

bool hasErrorStartingWith(const std::vector<std::string>& texts, const std::string& start)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(start); });
}

constexpr const char* Html401 =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">";
constexpr const char* Xhtml10 = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";

}  // namespace

// The standard's list of non-conforming features, element by element and attribute by attribute
// (each on each element it names): every occurrence is an error at its line, whatever the doctype
// says (an older one is an error of its own, not a licence for the older HTML).
TEST_F(Conformance, EveryObsoleteElementAndAttributeIsAnErrorUnderEveryDoctype)
{
    const char* const elements[] = {
        "acronym", "applet", "basefont", "bgsound", "big", "blink", "center", "dir", "font", "isindex", "keygen",
        "listing", "marquee", "menuitem", "multicol", "nextid", "nobr", "noembed", "param", "rb", "rtc", "spacer",
        "strike", "tt", "xmp",
    };
    const std::set<std::string> voids = {"basefont", "bgsound", "keygen", "param", "br", "col", "embed", "hr", "img",
                                         "input", "link", "meta", "area", "frame"};
    // Where an element has to stand to be built where it is written.
    const std::map<std::string, std::pair<std::string, std::string>> contexts = {
        {"param", {"<object data=\"a.swf\">", "</object>"}}, {"rb", {"<ruby>", "<rt>r</rt></ruby>"}},
        {"rtc", {"<ruby>a", "</ruby>"}}, {"caption", {"<table>", "</table>"}},
        {"col", {"<table><colgroup>", "</colgroup></table>"}}, {"tbody", {"<table>", "</table>"}},
        {"thead", {"<table>", "</table>"}}, {"tfoot", {"<table>", "</table>"}}, {"tr", {"<table>", "</table>"}},
        {"td", {"<table><tr>", "</tr></table>"}}, {"th", {"<table><tr>", "</tr></table>"}},
        {"legend", {"<fieldset>", "</fieldset>"}}, {"li", {"<ul>", "</ul>"}}, {"option", {"<select>", "</select>"}},
        {"area", {"<map name=\"m\">", "</map>"}}, {"dir", {"", ""}},
    };
    auto tag = [&](const std::string& name, const std::string& attributes) {
        const auto context = contexts.find(name);
        std::string t = context == contexts.end() ? "" : context->second.first;
        t += "<" + name;
        for (const std::string& a : wordsOf(attributes))
            t += " " + a + "=\"2\"";
        t += ">";
        if (!voids.count(name))
            t += name == "dir" ? "<li>x</li></dir>" : "x</" + name + ">";
        return t + (context == contexts.end() ? "" : context->second.second);
    };
    // The attributes the standard makes obsolete, by element; html, head and body are written
    // in the page's own tags, frame in a frameset.
    const std::vector<std::pair<std::string, std::string>> attributes = {
        {"a", "charset coords datafld datasrc methods rev shape urn"},
        {"area", "hreflang nohref type"},
        {"br", "clear"},
        {"button", "datafld dataformatas datasrc"},
        {"caption", "align"},
        {"col", "align char charoff valign width"},
        {"div", "align datafld dataformatas datasrc"},
        {"dl", "compact"},
        {"embed", "align hspace name vspace"},
        {"fieldset", "datafld"},
        {"form", "accept"},
        {"h1", "align"}, {"h2", "align"}, {"h3", "align"}, {"h4", "align"}, {"h5", "align"}, {"h6", "align"},
        {"hr", "align color noshade size width"},
        {"iframe", "align allowtransparency datafld datasrc frameborder hspace longdesc marginheight marginwidth "
                   "scrolling vspace"},
        {"img", "align border datafld datasrc hspace longdesc lowsrc name vspace"},
        {"input", "align datafld dataformatas datasrc hspace ismap usemap vspace"},
        {"label", "datafld dataformatas datasrc"},
        {"legend", "align datafld dataformatas datasrc"},
        {"li", "type"},
        {"link", "charset methods rev target urn"},
        {"marquee", "datafld dataformatas datasrc"},
        {"menu", "compact label type"},
        {"meta", "scheme"},
        {"object", "align archive border classid code codebase codetype datafld dataformatas datasrc declare hspace "
                   "standby typemustmatch vspace"},
        {"ol", "compact"},
        {"option", "dataformatas datasrc name"},
        {"p", "align"},
        {"param", "datafld"},
        {"pre", "width"},
        {"script", "event for"},
        {"select", "datafld dataformatas"},
        {"span", "datafld dataformatas datasrc"},
        {"table", "align background bgcolor border cellpadding cellspacing datapagesize dataformatas datasrc frame "
                  "rules summary width"},
        {"tbody", "align background char charoff valign"},
        {"td", "abbr align axis background bgcolor char charoff height nowrap scope valign width"},
        {"textarea", "datafld"},
        {"tfoot", "align background char charoff valign"},
        {"th", "align axis background bgcolor char charoff height nowrap valign width"},
        {"thead", "align background char charoff valign"},
        {"tr", "align background bgcolor char charoff valign"},
        {"ul", "compact type"},
    };
    const std::string bodyAttributes =
        "alink background bgcolor bottommargin leftmargin link marginheight marginwidth rightmargin text topmargin vlink";
    auto valued = [&](const std::string& list) {
        std::string out;
        for (const std::string& w : wordsOf(list))
            out += " " + w + "=\"2\"";
        return out;
    };
    struct Expected {
        int64_t line;
        std::string start;
    };
    for (const char* doctype : {"<!DOCTYPE html>", Html401, Xhtml10}) {
        SCOPED_TRACE(doctype);
        std::string page = std::string(doctype) + "\n<html lang=\"en\"" + valued("manifest version") +
                           ">\n<head" + valued("profile") + ">\n<meta charset=\"utf-8\"><title>Obsolete</title>\n"
                           "</head>\n<body" + valued(bodyAttributes) + ">\n";
        std::vector<Expected> expected;
        for (const char* a : {"manifest", "version"})
            expected.push_back({2, std::string("The \"") + a + "\" attribute on the \"html\" element is obsolete."});
        expected.push_back({3, "The \"profile\" attribute on the \"head\" element is obsolete."});
        for (const std::string& a : wordsOf(bodyAttributes))
            expected.push_back({6, "The \"" + a + "\" attribute on the \"body\" element is obsolete."});
        int64_t line = 7;
        for (const char* e : elements) {
            page += tag(e, "") + "\n";
            expected.push_back({line++, std::string("The \"") + e + "\" element is obsolete."});
        }
        for (const auto& [element, names] : attributes) {
            page += tag(element, names) + "\n";
            for (const std::string& a : wordsOf(names))
                expected.push_back({line, "The \"" + a + "\" attribute on the \"" + element + "\" element is obsolete."});
            ++line;
        }
        page += "<plaintext>\n";
        expected.push_back({line, "The \"plaintext\" element is obsolete."});
        const int64_t results = validateText(configuration, page, QXEModeErrorsOnly);
        ASSERT_GE(results, 0);
        for (const Expected& e : expected)
            EXPECT_TRUE(hasErrorStartingWith(errorsAt(results, e.line), e.start))
                << "line " << e.line << ": " << e.start << "\n" << reportOf(results);
        // An image's border of "0" is obsolete but conforming.
        const int64_t zero = validateText(configuration, pageOf(nullptr, "<p><img src=\"a.png\" alt=\"a\" border=\"0\"></p>").text,
                                          QXEModeErrorsOnly);
        EXPECT_EQ(reportOf(zero), "");
        // Frames: in a frameset, the page's body.
        const std::string frames = std::string(doctype) +
                                   "\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Frames</title></head>\n"
                                   "<frameset cols=\"50%,50%\">\n<frame src=\"a.html\" datafld=\"x\" datasrc=\"y\">\n"
                                   "<noframes><p>x</p></noframes>\n</frameset>\n</html>\n";
        const int64_t framed = validateText(configuration, frames, QXEModeErrorsOnly);
        ASSERT_GE(framed, 0);
        for (const Expected& e : std::vector<Expected>{{4, "The \"frameset\" element is obsolete."},
                                                        {5, "The \"frame\" element is obsolete."},
                                                        {5, "The \"datafld\" attribute on the \"frame\" element is obsolete."},
                                                        {5, "The \"datasrc\" attribute on the \"frame\" element is obsolete."},
                                                        {6, "The \"noframes\" element is obsolete."}})
            EXPECT_TRUE(hasErrorStartingWith(errorsAt(framed, e.line), e.start))
                << "line " << e.line << ": " << e.start << "\n" << reportOf(framed);
    }
}

// Every element of the standard's index with each attribute of its own, the global attributes and
// every event handler, in places where they may stand: no error. (A row the engine's tables lost
// would make an element "not recognized" or an attribute "proprietary".)
TEST_F(Conformance, EveryElementWithEachOfItsAttributesIsValid)
{
    const std::string handlers =
        "onabort onauxclick onbeforeinput onbeforematch onbeforetoggle onblur oncancel oncanplay oncanplaythrough "
        "onchange onclick onclose oncommand oncontextlost oncontextmenu oncontextrestored oncopy oncuechange oncut "
        "ondblclick ondrag ondragend ondragenter ondragleave ondragover ondragstart ondrop ondurationchange onemptied "
        "onended onerror onfocus onformdata oninput oninvalid onkeydown onkeypress onkeyup onload onloadeddata "
        "onloadedmetadata onloadstart onmousedown onmouseenter onmouseleave onmousemove onmouseout onmouseover "
        "onmouseup onpaste onpause onplay onplaying onprogress onratechange onreset onresize onscroll onscrollend "
        "onsecuritypolicyviolation onseeked onseeking onselect onslotchange onstalled onsubmit onsuspend "
        "ontimeupdate ontoggle onvolumechange onwaiting onwheel onwebkitanimationend onwebkitanimationiteration "
        "onwebkitanimationstart onwebkittransitionend ongotpointercapture onlostpointercapture onpointercancel "
        "onpointerdown onpointerenter onpointerleave onpointermove onpointerout onpointerover onpointerup "
        "onselectionchange onselectstart ontouchcancel ontouchend ontouchmove ontouchstart";
    std::string handled;
    for (const std::string& h : wordsOf(handlers))
        handled += " " + h + "=\"f()\"";
    const std::string windowHandlers =
        " onafterprint=\"f()\" onbeforeprint=\"f()\" onbeforeunload=\"f()\" onhashchange=\"f()\" "
        "onlanguagechange=\"f()\" onmessage=\"f()\" onmessageerror=\"f()\" onoffline=\"f()\" ononline=\"f()\" "
        "onpagehide=\"f()\" onpagereveal=\"f()\" onpageshow=\"f()\" onpageswap=\"f()\" onpopstate=\"f()\" "
        "onrejectionhandled=\"f()\" onstorage=\"f()\" onunhandledrejection=\"f()\" onunload=\"f()\"";
    const std::string head =
        "<meta charset=\"utf-8\">\n<title>Every element a </b> b</title>\n<base href=\"/\" target=\"_self\">\n"
        "<link rel=\"stylesheet\" href=\"a.css\" crossorigin=\"anonymous\" media=\"screen\" hreflang=\"en\" "
        "type=\"text/css\" referrerpolicy=\"no-referrer\" integrity=\"sha256-abc\" blocking=\"render\" "
        "fetchpriority=\"high\"/>\n"
        "<link rel=\"stylesheet\" href=\"dark.css\" disabled>\n"
        "<link rel=\"preload\" as=\"image\" imagesrcset=\"a.png 100w, b.png 200w\" imagesizes=\"50vw\">\n"
        "<link rel=\"icon\" href=\"i.png\" sizes=\"16x16 32x32\">\n<link rel=\"mask-icon\" href=\"m.svg\" color=\"#000000\">\n"
        "<meta name=\"theme-color\" content=\"#ffffff\" media=\"(prefers-color-scheme: light)\">\n"
        "<meta name=\"theme-color\" content=\" RebeccaPurple \" media=\"(prefers-color-scheme: dark)\">\n"
        "<meta name=\"theme-color\" content=\"rgb(0 51 102 / 80%)\" media=\"print\">\n"
        "<style media=\"screen\" blocking=\"render\">p { color: red } /* </b> */</style>\n"
        "<script src=\"a.js\" type=\"module\" async crossorigin=\"anonymous\" integrity=\"sha256-abc\" "
        "referrerpolicy=\"no-referrer\" blocking=\"render\" fetchpriority=\"low\"></script>\n"
        "<script src=\"b.js\" defer nomodule></script>\n<script>document.write(\"</b>\");</script>\n"
        "<script src=\"c.js\" charset=\"UTF-8\" language=\"JavaScript\"></script>\n"
        "<noscript><style>p { color: blue }</style></noscript>";
    const char* const body[] = {
        "<div accesskey=\"a\" autocapitalize=\"on\" autocorrect=\"on\" class=\"c\" contenteditable=\"true\" "
        "dir=\"ltr\" draggable=\"true\" enterkeyhint=\"done\" exportparts=\"a\" id=\"g1\" inert inputmode=\"text\" "
        "lang=\"en\" xml:lang=\"en\" nonce=\"n\" part=\"p\" role=\"region\" aria-label=\"g\" slot=\"s\" "
        "spellcheck=\"true\" style=\"color: red\" tabindex=\"0\" title=\"t\" translate=\"yes\" "
        "writingsuggestions=\"true\" virtualkeyboardpolicy=\"auto\" data-x=\"1\">g</div>",
        "<div itemscope itemtype=\"https://schema.org/Thing\" itemid=\"https://example.org/i\" itemref=\"g1\"><span "
        "itemprop=\"name\">n</span></div>",
        "<div hidden autofocus tabindex=\"-1\">h</div><div id=\"pop1\" popover=\"auto\">p</div><div is=\"x-y\">i</div>",
        "<div vocab=\"https://schema.org/\" typeof=\"Person\" resource=\"#me\" prefix=\"s: https://schema.org/\"><span "
        "property=\"name\">n</span><span about=\"#x\" rel=\"s:knows\" rev=\"s:knownBy\" content=\"c\" datatype=\"s:Text\" "
        "inlist>k</span></div>",
        "<article><header><h1>a</h1></header><section><h2>b</h2><p>p</p></section><footer>f</footer></article>",
        "<nav><ul><li>a</li></ul></nav><aside><p>x</p></aside>",
        "<search><form id=\"f1\" action=\"s\" accept-charset=\"utf-8\" autocomplete=\"off\" enctype=\"text/plain\" "
        "method=\"get\" name=\"f\" novalidate rel=\"nofollow\" target=\"_blank\"><p><input type=\"search\" "
        "name=\"q\"></p></form></search>",
        "<main><h3>m</h3></main>",
        "<address>a</address><blockquote cite=\"https://example.org/\">q</blockquote><hgroup><h4>h</h4><p>s</p></hgroup>"
        "<h5>5</h5><h6>6</h6>",
        "<ol reversed start=\"3\" type=\"a\"><li value=\"2\">x</li></ol><menu><li>m</li></menu><dl><dt>t</dt><dd>d</dd></dl>",
        "<figure><img src=\"a.png\" alt=\"a\" srcset=\"a.png 1x, b.png 2x\" crossorigin=\"anonymous\" usemap=\"#m\" "
        "width=\"10\" height=\"10\" referrerpolicy=\"no-referrer\" decoding=\"async\" loading=\"lazy\" "
        "fetchpriority=\"high\"/><figcaption>c</figcaption></figure>",
        "<p><a href=\"x.html\"><img src=\"a.png\" alt=\"a\" ismap></a><img src=\"a.png\" alt=\"a\" srcset=\"a.png 100w\" "
        "sizes=\"50vw\"></p>",
        "<map name=\"m\"><area alt=\"a\" coords=\"0,0,1,1\" shape=\"rect\" href=\"x.html\" target=\"_blank\" "
        "download=\"d\" ping=\"https://example.org/p\" rel=\"nofollow\" referrerpolicy=\"no-referrer\"/></map>",
        "<p><a href=\"x.html\" target=\"_blank\" download=\"d\" ping=\"https://example.org/p\" rel=\"nofollow\" "
        "hreflang=\"en\" type=\"text/html\" referrerpolicy=\"no-referrer\">a</a> <em>e</em> <strong>s</strong> "
        "<small>s</small> <s>s</s> <cite>c</cite> <q cite=\"https://example.org/\">q</q> <dfn>d</dfn> <abbr "
        "title=\"t\">a</abbr> <ruby>r<rp>(</rp><rt>r</rt><rp>)</rp></ruby> <data value=\"1\">one</data> <time "
        "datetime=\"2026-12-17\">t</time> <code>c</code> <var>v</var> <samp>s</samp> <kbd>k</kbd> <sub>1</sub> "
        "<sup>2</sup> <i>i</i> <b>b</b> <u>u</u> <mark>m</mark> <bdi>b</bdi> <bdo dir=\"rtl\">b</bdo> <span>s</span> "
        "<br/> <wbr/> <ins cite=\"https://example.org/\" datetime=\"2026-12-17\">i</ins> <del "
        "cite=\"https://example.org/\" datetime=\"2026-12-17\">d</del></p>",
        "<pre>p</pre><hr/><div itemscope>d<link rel=\"stylesheet\" href=\"b.css\"><link rel=\"preload prefetch\" as=\"style\" "
        "href=\"c.css\"><link itemprop=\"url\" href=\"d.html\"></div>",
        "<picture><source type=\"image/webp\" media=\"(min-width: 1px)\" srcset=\"a.webp 100w\" sizes=\"50vw\" "
        "width=\"10\" height=\"10\"/><img src=\"a.png\" alt=\"a\"></picture>",
        "<p><iframe src=\"a.html\" srcdoc=\"&lt;p&gt;x\" name=\"n\" sandbox=\"allow-scripts\" allow=\"fullscreen\" "
        "allowfullscreen width=\"10\" height=\"10\" referrerpolicy=\"no-referrer\" loading=\"lazy\" "
        "title=\"t\"></iframe></p>",
        "<p><embed src=\"a.swf\" type=\"application/x-shockwave-flash\" width=\"10\" height=\"10\" quality=\"high\"/>"
        "<object data=\"a.pdf\" type=\"application/pdf\" name=\"o\" form=\"f1\" width=\"10\" height=\"10\">o</object></p>",
        "<video src=\"v.mp4\" crossorigin=\"anonymous\" poster=\"p.png\" preload=\"none\" autoplay playsinline loop "
        "muted controls width=\"10\" height=\"10\"><track kind=\"captions\" src=\"c.vtt\" srclang=\"en\" "
        "label=\"English\" default/></video>",
        "<audio crossorigin=\"anonymous\" preload=\"auto\" autoplay loop muted controls><source src=\"a.ogg\" "
        "type=\"audio/ogg\"></audio><audio src=\"b.mp3\" controls></audio><canvas width=\"10\" height=\"10\">c</canvas>",
        "<table><caption>c</caption><colgroup span=\"1\"></colgroup><colgroup><col span=\"1\"/></colgroup><thead><tr><th "
        "colspan=\"1\" rowspan=\"1\" scope=\"col\" abbr=\"a\" id=\"h1x\">h</th><th>i</th></tr></thead><tbody><tr><td "
        "colspan=\"1\" rowspan=\"1\" headers=\"h1x\">d</td><td>e</td></tr></tbody><tfoot><tr><td>f</td><td>g</td></tr></tfoot></table>",
        "<form action=\"s\"><fieldset name=\"fs\"><legend>l</legend><p><label for=\"i1\">L</label> <input id=\"i1\" "
        "type=\"text\" name=\"t\" autocomplete=\"name\" dirname=\"t.dir\" form=\"f1\" list=\"dl1\" maxlength=\"9\" "
        "minlength=\"1\" pattern=\"[a-z]+\" placeholder=\"p\" readonly required size=\"9\" value=\"v\"/><datalist "
        "id=\"dl1\"><option value=\"a\" label=\"A\" disabled selected>A</option></datalist></p></fieldset>",
        "<fieldset disabled form=\"f1\"><p><input type=\"file\" name=\"fi\" accept=\"image/*,.pdf\" multiple> <input "
        "type=\"image\" src=\"go.png\" alt=\"Go\" width=\"10\" height=\"10\" formaction=\"s\" formenctype=\"text/plain\" "
        "formmethod=\"post\" formnovalidate formtarget=\"_self\"> <input type=\"checkbox\" name=\"c\" checked> <input "
        "type=\"number\" name=\"n\" min=\"0\" max=\"9\" step=\"1\"> <input type=\"button\" value=\"b\" "
        "popovertarget=\"pop1\" popovertargetaction=\"toggle\"> <input type=\"color\" name=\"co\" alpha "
        "colorspace=\"display-p3\" disabled></p></fieldset>",
        "<p><button type=\"submit\" name=\"b\" value=\"v\" disabled form=\"f1\" formaction=\"s\" formenctype=\"text/plain\" "
        "formmethod=\"post\" formnovalidate formtarget=\"_self\">b</button> <button type=\"button\" "
        "popovertarget=\"pop1\" popovertargetaction=\"show\">p</button> <button type=\"button\" command=\"show-modal\" "
        "commandfor=\"dlg1\">d</button></p>",
        "<p><select name=\"s\" autocomplete=\"off\" disabled form=\"f1\" multiple required size=\"2\"><optgroup label=\"g\" "
        "disabled><option>o</option></optgroup><hr><option value=\"x\">x</option></select></p>",
        "<p><textarea name=\"ta\" autocomplete=\"off\" cols=\"9\" dirname=\"ta.dir\" disabled form=\"f1\" maxlength=\"9\" "
        "minlength=\"1\" placeholder=\"p\" readonly required rows=\"2\" wrap=\"hard\">a </b> b</textarea></p>",
        "<p><output for=\"i1\" form=\"f1\" name=\"o\">o</output> <progress value=\"1\" max=\"2\">p</progress> <meter "
        "value=\"1\" min=\"0\" max=\"2\" low=\"0\" high=\"2\" optimum=\"1\">m</meter></p></form>",
        "<details name=\"d\" open><summary>s</summary>d</details><dialog id=\"dlg1\" open closedby=\"any\">d</dialog>",
        "<div><template shadowrootmode=\"open\" shadowrootdelegatesfocus shadowrootclonable "
        "shadowrootserializable><slot name=\"s\">x</slot></template></div><noscript><p>n</p></noscript>",
    };
    std::string text = "<!DOCTYPE html>\n<html lang=\"en\" xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n" + head +
                       "\n</head>\n<body" + windowHandlers + ">\n<div" + handled + ">e</div>\n";
    for (const char* b : body)
        text += std::string(b) + "\n";
    text += "</body>\n</html>\n";
    const int64_t results = validateText(configuration, text, QXEModeErrorsOnly);
    ASSERT_GE(results, 0);
    EXPECT_EQ(reportOf(results), "");
}

// What each element's row refuses: flow content inside each element of phrasing content (through
// each transparent element), each flow-only element inside a span, elements outside the only
// parents they may have or not first there, list and dl children, text in lists, main inside
// sections, a dt without its dd, names that are not attributes of the element and values outside
// an attribute's syntax. Each is an error at the line of the fault.
TEST_F(Conformance, EachElementRowRefusesWhatItsContentModelRefuses)
{
    std::vector<std::pair<std::string, int64_t>> faults;  // the body, the line of the fault in it
    const std::map<std::string, std::pair<std::string, std::string>> contexts = {
        {"legend", {"<fieldset>", "</fieldset>"}}, {"summary", {"<details>", "</details>"}},
        {"option", {"<datalist id=\"d\">", "</datalist>"}}, {"rt", {"<ruby>a", "</ruby>"}}, {"rp", {"<ruby>a", "</ruby>"}},
    };
    const std::map<std::string, std::string> startTags = {
        {"bdo", "<bdo dir=\"ltr\">"}, {"time", "<time datetime=\"2026-12-17\">"}, {"map", "<map name=\"m2\">"},
        {"a", "<a href=\"x.html\">"},
    };
    auto start = [&](const std::string& e) {
        const auto it = startTags.find(e);
        return it == startTags.end() ? "<" + e + ">" : it->second;
    };
    for (const char* e : {"p", "pre", "h1", "h2", "h3", "h4", "h5", "h6", "span", "em", "strong", "small", "s", "cite",
                          "q", "dfn", "abbr", "ruby", "data", "time", "code", "var", "samp", "kbd", "sub", "sup", "i",
                          "b", "u", "mark", "bdi", "bdo", "label", "button", "output", "legend", "summary", "option",
                          "rt", "rp"}) {
        const auto context = contexts.find(e);
        const std::string before = context == contexts.end() ? "" : context->second.first;
        const std::string after = context == contexts.end() ? "" : context->second.second;
        faults.push_back({before + start(e) + "x<object data=\"a.pdf\">\n<div>y</div></object></" + e + ">" + after, 2});
    }
    for (const char* e : {"a", "ins", "del", "map", "object", "video", "audio", "canvas", "slot"})
        faults.push_back({"<span>x" + start(e) + "\n<div>y</div></" + e + "></span>", 2});
    const std::map<std::string, std::string> contents = {
        {"dl", "<dt>a</dt><dd>b</dd>"}, {"menu", "<li>a</li>"}, {"ol", "<li>a</li>"}, {"ul", "<li>a</li>"},
        {"details", "<summary>s</summary>"}, {"table", "<tr><td>a</td></tr>"}, {"hgroup", "<h2>a</h2>"},
    };
    for (const char* e : {"address", "article", "aside", "blockquote", "details", "dialog", "div", "dl", "fieldset",
                          "figure", "footer", "form", "h1", "header", "hgroup", "hr", "main", "menu", "nav", "ol", "p",
                          "pre", "search", "section", "table", "ul"}) {
        const auto content = contents.find(e);
        const std::string inner = std::string(e) == "hr" ? "" : (content == contents.end() ? "y" : content->second) +
                                                                      "</" + e + ">";
        faults.push_back({"<span>x\n<" + std::string(e) + ">" + inner + "</span>", 2});
    }
    for (const char* body : {
             "<div>\n<li>x</li></div>", "<div>\n<dt>t</dt></div>", "<div>\n<dd>d</dd></div>",
             "<div>\n<summary>s</summary></div>", "<div>\n<figcaption>c</figcaption></div>",
             "<div>\n<legend>l</legend></div>", "<fieldset><p>x</p>\n<legend>l</legend></fieldset>",
             "<div>\n<option>o</option></div>", "<div>\n<optgroup label=\"g\"><option>o</option></optgroup></div>",
             "<div>\n<source src=\"a.mp4\"></div>", "<div>\n<track src=\"a.vtt\"></div>", "<p>x\n<rt>r</rt></p>",
             "<p>x\n<rp>(</rp></p>", "<p>x</p>\n<title>t</title>", "<p>x</p>\n<base href=\"/\">",
             "<p>x</p>\n<style>p { color: red }</style>", "<ol>\n<p>x</p></ol>", "<menu>\n<p>x</p></menu>",
             "<dl>\n<p>x</p></dl>", "<ul>\ntext</ul>", "<ol>\ntext</ol>", "<menu>\ntext</menu>", "<dl>\ntext</dl>",
             "<article>\n<main>m</main></article>", "<aside>\n<main>m</main></aside>",
             "<footer>\n<main>m</main></footer>", "<header>\n<main>m</main></header>", "<nav>\n<main>m</main></nav>",
             "<dl><dt>a</dt><dd>b</dd>\n<dt>c</dt></dl>", "<dl>\n<dd>d</dd></dl>", "<p>x</p>\n<p><foo>x</foo></p>",
             "<p>x</p>\n<div data-=\"x\">y</div>", "<p>x</p>\n<p clas=\"x\">y</p>", "<p>x</p>\n<div onclik=\"f()\">y</div>",
             "<p>x</p>\n<div onafterprint=\"f()\">y</div>", "<p>x</p>\n<p><input name=\"a\" autofocuss></p>",
             "<p>x</p>\n<p><img src=\"a.png\" alt=\"a\" srcset=\"a.png 1x\" imagesrcset=\"b.png 1x\"></p>",
             "<p>x</p>\n<div popover=\"bogus\">p</div>", "<p>x</p>\n<p><img src=\"a.png\" alt=\"a\" fetchpriority=\"urgent\"></p>",
             "<p>x</p>\n<link rel=\"icon\" href=\"i.png\" sizes=\"16\">",
             "<p>x</p>\n<p><input type=\"file\" name=\"f\" accept=\"png\"></p>",
             "<p>x</p>\n<link rel=\"preload\" as=\"image\">", "<map name=\"m\">\n<area href=\"a.html\"></map>",
             "<p>x</p>\n<p><button type=\"bogus\">b</button></p>",
             // Values by the attributes' rows.
             "<p>x</p>\n<p><a href=\"a.html\" referrerpolicy=\"sometimes\">a</a></p>",
             "<p>x</p>\n<link rel=\"stylesheet\" href=\"a.css\" blocking=\"paint\">",
             "<p>x</p>\n<dialog closedby=\"click\">d</dialog>",
             "<div>x\n<template shadowrootmode=\"none\"><p>t</p></template></div>",
             "<div>x\n<template shadowrootmode=\"open\" shadowrootclonable=\"no\"><p>t</p></template></div>",
             "<p>x</p>\n<p><button type=\"button\" popovertarget=\"p\" popovertargetaction=\"flip\">b</button></p>"
             "<div id=\"p\" popover>p</div>",
             "<p>x</p>\n<p autocapitalize=\"all\">y</p>", "<p>x</p>\n<p writingsuggestions=\"yes\">y</p>",
             "<p>x</p>\n<p enterkeyhint=\"submit\">y</p>", "<p>x</p>\n<p inputmode=\"number\">y</p>",
             "<p>x</p>\n<form action=\"a\" accept-charset=\"latin1\"><p>f</p></form>",
             "<video src=\"v.mp4\">\n<track src=\"a.vtt\" srclang=\"english\"></video>",
             "<p>x</p>\n<p><a href=\"a.html\" target=\"_foo\">a</a></p>",
             "<p>x</p>\n<p><button formtarget=\"_foo\">b</button></p>",
             "<p>x</p>\n<p><iframe src=\"a.html\" name=\"_foo\" title=\"t\"></iframe></p>",
             "<p>x</p>\n<p><button formaction=\"\">b</button></p>",
             "<p>x</p>\n<p><input name=\"a\" dirname=\"\"></p>",
             "<p>x</p>\n<p><select name=\"s\"><option label=\"\">o</option></select></p>",
             "<p>x</p>\n<link rel=\"stylesheet\" href=\"a.css\" media=\"screen and (\">",
             // Attributes an input of the type does not take.
             "<p>x</p>\n<p><input type=\"email\" name=\"e\" height=\"10\"></p>",
             "<p>x</p>\n<p><input type=\"checkbox\" name=\"c\" popovertarget=\"p\"></p><div id=\"p\" popover>p</div>",
             "<p>x</p>\n<p><input type=\"radio\" name=\"r\" autocomplete=\"on\"></p>",
             // Required attributes and children; area outside a map; meta outside the head.
             "<p>x</p>\n<p><data>x</data></p>", "<p>x</p>\n<p><meter>x</meter></p>",
             "<p>x</p>\n<p><object type=\"application/pdf\">o</object></p>",
             "<p>x</p>\n<details><p>d</p></details>", "<p>x</p>\n<hgroup><p>s</p></hgroup>",
             "<p>x</p>\n<p><ruby>b</ruby></p>", "<p>x</p>\n<p><area href=\"a.html\" alt=\"a\"></p>",
             "<p>x</p>\n<div><meta name=\"theme-color\" content=\"#ffffff\"></div>",
             "<p>x</p>\n<link href=\"a.css\">", "<p>x</p>\n<link rel=\"preload\" href=\"a.woff2\" as=\"fonts\">",
             "<p>x</p>\n<p><input type=\"image\" src=\"go.png\" alt></p>",
             "<p>x</p>\n<p><input type=\"url\" name=\"u\" value=\"Thing\"></p>",
             "<p>x</p>\n<p><progress max=\"0\"></progress></p>", "<p>x</p>\n<p><em accesskey=\"ab\">x</em></p>",
             "<p>x</p>\n<section itemid=\"a b.html\" itemscope itemtype=\"https://schema.org/Thing\">x</section>",
             "<p>x</p>\n<p><em itemref=\"nowhere\" itemscope>x</em></p>",
             "<p>x</p>\n<script src=\"a.js\" language=\"vbscript\"></script>",
             "<p>x</p>\n<script src=\"a.js\" charset=\"iso-8859-1\"></script>",
             // The other required attributes and id references.
             "<p>x</p>\n<p><bdo>b</bdo></p>", "<p>x</p>\n<map><area href=\"a.html\" alt=\"a\"></map>",
             "<p>x</p>\n<div aria-activedescendant=\"nowhere\" tabindex=\"0\">d</div>",
             "<p>x</p>\n<p><button type=\"button\" popovertarget=\"nowhere\">b</button></p>",
             "<p>x</p>\n<p><output for=\"nowhere\">o</output></p>", "<p>x</p>\n<p><input type=\"image\" alt=\"Go\"></p>",
             "<p>x</p>\n<p><input type=\"email\" name=\"e\" value=\"a@\"></p>",
             "<p>x</p>\n<p><input type=\"email\" name=\"e\" value=\"a b@example.org\"></p>",
             "<p>x</p>\n<p><a href=\"a.html\" ping=\"https://example.org/p http://[x\">a</a></p>",
             "<p>x</p>\n<p><a href=\"http://[::1/\">a</a></p>",
             "<p>x</p>\n<div><link rel=\"icon\" href=\"i.png\"></div>",
             "<p>x</p>\n<div><link rel=\"stylesheet author\" href=\"a.css\"></div>"})
        faults.push_back({body, 2});
    for (const auto& [body, line] : faults) {
        SCOPED_TRACE(body);
        const Page page = pageOf(nullptr, body.c_str());
        const int64_t results = validateText(configuration, page.text, QXEModeErrorsOnly);
        ASSERT_GE(results, 0);
        EXPECT_FALSE(errorsAt(results, page.bodyLine + line - 1).empty()) << reportOf(results);
    }
    // A paragraph holds no table; without a doctype the parser leaves the table in it.
    const std::string quirks = "<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head><body>\n"
                               "<p>x\n<table><tr><td>y</td></tr></table></p>\n</body></html>\n";
    const int64_t results = validateText(configuration, quirks, QXEModeErrorsOnly);
    ASSERT_GE(results, 0);
    EXPECT_TRUE(hasErrorStartingWith(errorsAt(results, 3), "Element \"table\" not allowed as child of element \"p\""))
        << reportOf(results);
}

// "<!-->" and "<!--->" are comments the tokenizer closes at once (an error each): what follows is
// markup, checked as such, by libtidy too (no comment running to the end of the page). URLs with
// characters outside ASCII, and "&copy=" in a query, are valid in every mode.
TEST_F(Conformance, AbruptCommentsCloseAndUrlsOutsideAsciiAreValid)
{
    for (const std::string comment : {"<!-->", "<!--->"}) {
        const Page page = pageOf(nullptr, (comment + "\n<p><foo>x</foo></p>\n<p><img src=\"a.png\"></p>").c_str());
        const int64_t results = validateText(configuration, page.text, QXEModeFull);
        ASSERT_GE(results, 0);
        const std::string report = reportOf(results);
        for (int64_t line : {page.bodyLine, page.bodyLine + 1, page.bodyLine + 2})
            EXPECT_FALSE(errorsAt(results, line).empty()) << "line " << line << "\n" << report;
        EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntMessages), 3) << report;
    }

    const Page urls = pageOf(nullptr, "<p><a href=\"/s\xC3\xB8k?q=bl\xC3\xA5\xC3\xA6r\">s</a> <a href=\"?a=1&copy=2\">c</a> <a "
                                      "href=\"https://example.org/\xC3\xBCn\xC3\xAF\x63ode#fr\xC3\xA5gment\">u</a></p>");
    EXPECT_EQ(reportOf(validateText(configuration, urls.text, QXEModeFull)), "");
}

// A custom element (a letter, then a hyphen) takes any attribute; a name without a hyphen is no
// element, in any case.
TEST_F(Conformance, CustomElementsNeedAHyphen)
{
    const int64_t valid = validateText(
        configuration, pageOf(nullptr, "<p><my-widget any=\"1\" data-x=\"2\">x</my-widget><My-Other>y</My-Other></p>").text,
        QXEModeErrorsOnly);
    EXPECT_EQ(reportOf(valid), "");
    const Page page = pageOf(nullptr, "<p>x</p>\n<p><mywidget>x</mywidget> <annotation-xml>y</annotation-xml></p>");
    const int64_t results = validateText(configuration, page.text, QXEModeErrorsOnly);
    const std::vector<std::string> errors = errorsAt(results, page.bodyLine + 1);
    EXPECT_TRUE(hasErrorStartingWith(errors, "<mywidget> is not recognized!")) << reportOf(results);
    EXPECT_TRUE(hasErrorStartingWith(errors, "<annotation-xml> is not recognized!")) << reportOf(results);
}
