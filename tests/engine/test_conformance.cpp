// Verdicts by the HTML standard through the real engine: each group of findings that makes a page
// non-conforming gives errors (the report beside each fixture), valid modern pages give no
// message at all, and pages are read in the encoding they declare.
#include "EngineTestSupport.h"

#include <filesystem>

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
