// The names of HTML as the highlighter, the engine (qxehtmlnames.h) and the independent reading
// of the standard that makes the generated pages (scripts/html_index.py) know them: the same, but
// for a short list of deliberate differences, each with its reason.
#include "KyHtmlKeywords.h"

#include "qxehtmlnames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> wordsOf(const std::string& text)
{
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.insert(w);
    return words;
}

std::set<std::string> engineElements()
{
    std::set<std::string> names;
#define QXE_ELEMENT(name, status) names.insert(name);
    QXE_HTML_ELEMENTS(QXE_ELEMENT)
#undef QXE_ELEMENT
    return names;
}

std::set<std::string> engineAttributes()
{
    std::set<std::string> names;
#define QXE_NAME(name) names.insert(name);
    QXE_HTML_ATTRIBUTES(QXE_NAME)
    QXE_HTML_GLOBAL_ATTRIBUTES(QXE_NAME)
    QXE_HTML_EVENT_HANDLERS(QXE_NAME)
    QXE_HTML_WINDOW_EVENT_HANDLERS(QXE_NAME)
    QXE_HTML_OBSOLETE_ATTRIBUTES(QXE_NAME)
#undef QXE_NAME
    return names;
}

std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b)
{
    std::set<std::string> out;
    for (const std::string& n : a)
        if (!b.count(n))
            out.insert(n);
    return out;
}

std::string listed(const std::set<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += " " + n;
    return out;
}

// The generator's element names on the first line, its attribute names on the second; empty
// without python3.
std::string generatorNames()
{
    const std::string scripts = std::string(QM_TEST_DATA) + "/../../scripts";
    const std::string program =
        "import sys; sys.dont_write_bytecode = True; sys.path.insert(0, '" + scripts + "'); import html_index as h\n"
        "els = {k.split(' ')[0] for k in h.ELEMENTS} | set(h.OBSOLETE_ELEMENTS)\n"
        "at = set(h.GLOBALS) | {'type'} | {w.split(':')[0] for w in h.INPUT_COMMON.split()}\n"
        "for e in h.ELEMENTS.values(): at |= set(e.attrs) | set(e.base)\n"
        "for a, b in h.INPUT_TYPES.values(): at |= {w.split(':')[0] for w in a.split()} | {w.split('=')[0] for w in b.split()}\n"
        "for m, a in h.OBSOLETE_ATTRIBUTES + h.OBSOLETE_PAGE_ATTRIBUTES: at.add(a.split('=')[0])\n"
        "print(' '.join(sorted(els))); print(' '.join(sorted(at)))\n";
    std::string out;
    // python3 reads the program from a file of its own: popen gives one direction only.
    char name[] = "/tmp/qm-html-names-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return out;
    FILE* f = fdopen(fd, "w");
    fputs(program.c_str(), f);
    fclose(f);
    if (FILE* run = popen(("python3 " + std::string(name) + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, run)) > 0;)
            out.append(buffer, n);
        pclose(run);
    }
    std::remove(name);
    return out;
}

TEST(HtmlKeywords, TheHighlighterKnowsEveryNameOfTheEngineAndItsOwnFewBesides)
{
    const std::set<std::string> highlighted = wordsOf(KyHtmlKeywords::list());
    EXPECT_EQ(minus(engineElements(), highlighted), std::set<std::string>{});
    EXPECT_EQ(minus(engineAttributes(), highlighted), std::set<std::string>{});
    // Known here and not to the engine: older drafts' names, XHTML's xml:space (the text/html
    // syntax cannot write it), the foreign roots.
    for (const char* extra : {"image", "xml:space", "svg", "math", "^aria-", "^data-"}) {
        EXPECT_TRUE(highlighted.count(extra)) << extra;
        EXPECT_FALSE(engineElements().count(extra) || engineAttributes().count(extra)) << extra;
    }
    // Names of other standards, errors in HTML: no longer drawn as known.
    for (const char* other : {"disablepictureinpicture", "disableremoteplayback"})
        EXPECT_FALSE(highlighted.count(other)) << other;
    for (const char* current : {"selectedcontent", "shadowrootcustomelementregistry"})
        EXPECT_TRUE(highlighted.count(current)) << current;
}

// The SVG and MathML elements the engine accepts inline are drawn as known (fePointLight and
// annotation-xml among them).
TEST(HtmlKeywords, TheHighlighterKnowsTheEnginesSvgAndMathMlElements)
{
    const std::set<std::string> highlighted = wordsOf(KyHtmlKeywords::list());
    std::set<std::string> foreign;
#define QXE_NAME(name) foreign.insert(name);
    QXE_SVG_ELEMENTS(QXE_NAME)
    QXE_MATHML_ELEMENTS(QXE_NAME)
#undef QXE_NAME
    EXPECT_GT(foreign.size(), 100u);
    for (const char* name : {"fepointlight", "annotation-xml", "mlongdiv", "altglyph", "mpath"})
        EXPECT_TRUE(foreign.count(name)) << name;
    EXPECT_EQ(minus(foreign, highlighted), std::set<std::string>{});
}

TEST(HtmlKeywords, TheEngineAndTheGeneratorKnowTheSameNamesButAFew)
{
    const std::string out = generatorNames();
    const size_t newline = out.find('\n');
    if (out.empty() || newline == std::string::npos)
        GTEST_SKIP() << "python3 cannot read scripts/html_index.py: " << out;
    const std::set<std::string> elements = wordsOf(out.substr(0, newline));
    const std::set<std::string> attributes = wordsOf(out.substr(newline + 1));
    ASSERT_GT(elements.size(), 100u) << out;
    // The generator's obsolete "image" is the parser's other name of img, no element of its own.
    EXPECT_EQ(minus(elements, engineElements()), std::set<std::string>{"image"});
    // The root, head and body frame every generated page rather than being rows of it;
    // selectedcontent has no page yet.
    EXPECT_EQ(minus(engineElements(), elements), (std::set<std::string>{"body", "head", "html", "selectedcontent"}));
    EXPECT_EQ(minus(attributes, engineAttributes()), std::set<std::string>{}) << listed(minus(attributes, engineAttributes()));
    // The generator tries a few event handlers only; of the rest it leaves out RDFa's
    // attributes, the head's link and meta attributes it writes as fixed markup, and newer names.
    std::set<std::string> left = minus(engineAttributes(), attributes);
    std::erase_if(left, [](const std::string& n) { return n.starts_with("on"); });
    EXPECT_EQ(left, (std::set<std::string>{"about",        "alpha",     "as",          "autocorrect",
                                           "colorspace",   "command",   "commandfor",  "datatype",
                                           "exportparts",  "http-equiv", "imagesizes", "imagesrcset",
                                           "inlist",       "itemprop",  "part",        "prefix",
                                           "property",     "resource",  "role",        "shadowrootcustomelementregistry",
                                           "typeof",       "virtualkeyboardpolicy", "vocab", "xml:lang", "xmlns"}))
        << listed(left);
}

}  // namespace
