// Style sheets through the engine library: .css documents, style elements and style attributes of
// HTML and XHTML pages, the style flag and category of their messages, and the CSS group of the
// configuration.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

struct StyleMsg {
    int64_t type, line, character, flags;
    std::string text, category;
};

std::vector<StyleMsg> styleMessages(int64_t results)
{
    std::vector<StyleMsg> out;
    const int64_t n = QXEGetIntegerEZ(results, QXEResultIntMessages);
    for (int64_t i = 1; i <= n; ++i) {
        StyleMsg m{QXEGetInteger2EZ(results, QXEMessageType, i), QXEGetInteger2EZ(results, QXEMessageLine, i),
                   QXEGetInteger2EZ(results, QXEMessageCharacter, i), QXEGetInteger2EZ(results, QXEMessageFlags, i),
                   u8(QXEGetString2W(results, QXEMessageText, i)), u8(QXEGetString2W(results, QXEMessageCategory, i))};
        if (m.flags & QXEMessageStyle)
            out.push_back(m);
    }
    return out;
}

std::string shown(const std::vector<StyleMsg>& found)
{
    std::string out;
    for (const StyleMsg& m : found)
        out += std::to_string(m.line) + ":" + std::to_string(m.character) + " [" + m.category + "] " + m.text + "\n";
    return out;
}

const char* const PageHead = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>t</title>\n";

class CssEngine : public ValidatorTest {
protected:
    std::vector<StyleMsg> check(const std::string& name, const std::string& text)
    {
        const int64_t results = validateFile(configuration, dir.write(name, text));
        EXPECT_GT(results, 0);
        auto found = styleMessages(results);
        QXEFreeHandle(results, QXEFreeOne);
        return found;
    }
    TempDir dir;
};

}  // namespace

// One fault in a declaration, met in a .css file, a style element and a style attribute: found
// at its line each time, with the style flag and a category, as an error.
TEST_F(CssEngine, OneFaultIsFoundInAFileAStyleElementAndAStyleAttributeAlike)
{
    const struct {
        const char* declaration;
        const char* says;
    } cases[] = {
        {"color: blu", "\"blu\""},
        {"colr: red", "\"colr\" is not a CSS property"},
        {"border-radius: 1px 2px 3px 4px 5px", "\"5px\""},
        {"opacity: 0.9 important", "\"important\""},
        {"width: calc(100%-10px)", "space on each side"},
        {"transition-duration: -1s", "negative"},
        {"grid-template-areas: \"a b\" \"c\"", "as many"},
        {"color: red !imporant", "!imporant"},
        {"margin: 1px 2px 3px 4px 5px", "\"5px\""},
        {"display: flexbox", "\"flexbox\""},
        {"width: var(color)", "is not a var()"},
        {"cursor: hand", "\"hand\""},
        {"color: red background: blue", "missing semicolon?"},
        {"filter: blur(-2px)", "negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        const std::string d = c.declaration;
        const struct {
            const char* form;
            std::string name, text;
            int64_t line;
        } forms[] = {
            {"file", "one.css", "a { color: red }\nb {\n  " + d + ";\n}\n", 3},
            {"style element", "one.html", std::string(PageHead) + "<style>\nb {\n  " + d + ";\n}\n</style>\n</head>\n<body><p>x</p></body>\n</html>\n", 7},
            {"style attribute", "one.html", std::string(PageHead) + "</head>\n<body>\n<p style='" + d + "'>x</p>\n</body>\n</html>\n", 7},
            {"XHTML style element", "one.xhtml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<title>t</title>\n<style>\nb { " + d + "; }\n</style>\n</head>\n<body><p>x</p></body>\n</html>\n", 6},
        };
        for (const auto& f : forms) {
            SCOPED_TRACE(f.form);
            const auto found = check(f.name, f.text);
            const bool said = std::any_of(found.begin(), found.end(), [&](const StyleMsg& m) {
                return m.type == QXETypeError && m.line == f.line && m.text.find(c.says) != std::string::npos &&
                       !m.category.empty();
            });
            EXPECT_TRUE(said) << shown(found);
        }
    }
}

// A message in a style attribute stands at its character in the page, counted as the editor counts.
TEST_F(CssEngine, AStyleAttributesMessageStandsAtItsCharacter)
{
    const auto found = check("place.html", std::string(PageHead) + "</head>\n<body>\n<p id=\"\xC3\xA9\" style=\"margin: 0; color: blu\">x</p>\n</body>\n</html>\n");
    ASSERT_EQ(found.size(), 1u) << shown(found);
    EXPECT_EQ(found[0].line, 7);
    EXPECT_EQ(found[0].character, 36) << "after <p id=\"é\" style=\"margin: 0; color: ";
    EXPECT_EQ(found[0].category, "Properties and values");
}

// A string left open at the end of a style attribute is one error at its quote; a bad url() in a
// style element is one error too, not a second one for the value it spoils.
TEST_F(CssEngine, ATokenLeftOpenIsOneErrorWhereItBegins)
{
    auto found = check("open.html", std::string(PageHead) + "</head>\n<body>\n<p style=\"content: 'abc\">x</p>\n</body>\n</html>\n");
    ASSERT_EQ(found.size(), 1u) << shown(found);
    EXPECT_EQ(found[0].line, 7);
    EXPECT_EQ(found[0].character, 20) << "at the quote after <p style=\"content: ";
    EXPECT_NE(found[0].text.find("never closed"), std::string::npos) << shown(found);
    found = check("url.html", std::string(PageHead) + "<style>\nb { background: url(a b.png) }\n</style>\n</head>\n<body><p>x</p></body>\n</html>\n");
    ASSERT_EQ(found.size(), 1u) << shown(found);
    EXPECT_EQ(found[0].line, 6);
    EXPECT_EQ(found[0].character, 17);
}

// The modern sheets of the fixtures give nothing through the engine either, as files and inside pages.
TEST_F(CssEngine, ModernSheetsAreCleanAsFilesAndInsidePages)
{
    for (const std::string name : {"container-queries", "nesting", "anchor-positioning", "view-transitions", "relative-colors"}) {
        SCOPED_TRACE(name);
        const std::string sheet = readFile(fixture("css/valid/" + name + ".css"));
        EXPECT_EQ(shown(check(name + ".css", sheet)), "");
        EXPECT_EQ(shown(check(name + ".html", std::string(PageHead) + "<style>\n" + sheet + "</style>\n</head>\n<body><p>x</p></body>\n</html>\n")), "");
    }
}

// The CSS group switched off in the configuration: no style message at all, from files or pages.
TEST_F(CssEngine, TheCssGroupOffMakesNoStyleMessages)
{
    const std::string page = std::string(PageHead) + "<style>a { colr: red }</style>\n</head>\n<body><p style=\"color: blu\">x</p></body>\n</html>\n";
    EXPECT_EQ(check("on.html", page).size(), 2u);
    EXPECT_EQ(check("on.css", "a { colr: red }").size(), 1u);
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordCSS, QXEConfigGroupOn, 0), 0);
    EXPECT_EQ(shown(check("off.html", page)), "");
    const int64_t results = validateFile(configuration, dir.write("off.css", "a { colr: red }"));
    ASSERT_GT(results, 0);
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntMessages), 0);
    QXEFreeHandle(results, QXEFreeOne);
}

// The validation modes hold for style messages too: errors only drops the warnings.
TEST_F(CssEngine, ErrorsOnlyDropsStyleWarnings)
{
    const std::string path = dir.write("modes.css", "a { -webkit-box-shadow: none; colr: red }");
    const int64_t full = validateFile(configuration, path, QXEModeFull);
    const int64_t errorsOnly = validateFile(configuration, path, QXEModeErrorsOnly);
    EXPECT_EQ(styleMessages(full).size(), 2u);
    ASSERT_EQ(styleMessages(errorsOnly).size(), 1u);
    EXPECT_EQ(styleMessages(errorsOnly)[0].type, QXETypeError);
}
