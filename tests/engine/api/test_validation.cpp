// HTML validation through the engine: messages against the `tidy -e` reference, counts, report
// lines and files, modes, result variables, XML and CSV lines and tag counts.
#include "EngineTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <tuple>

using namespace enginetest;

namespace {

#ifdef QXE_TIDY_PROGRAM
// The path comes from the build as QXE_TIDY_PROGRAM. Tests that compare with the real program look
// at the first character of this string and skip when it names none.
// APageWhoseBytesAreNotTheUtf8ItsMetaDeclaresIsToldSo leaves out just its tidy part in that case,
// so its other checks still run.
constexpr const char* TidyProgram = QXE_TIDY_PROGRAM;
#else
// The comparisons with the tidy program skip, saying why.
constexpr const char* TidyProgram = "";
#endif

// Adds nothing to its base; it gives the tests below a suite name of their own. GoogleTest builds
// a new object of it for each test, so members start afresh, but a setting held globally by the
// engine outlives the object and has to be put back by the test that changes it, as
// NothingIsPrintedInFastCgiMode does.
class Validation : public ValidatorTest {};

// The character (UTF-16 units from 1) that libtidy's column (tabs expanded to 8, one column per
// character) points at.
int64_t characterOf(const std::u16string& line, int64_t column)
{
    int64_t col = 1;
    size_t i = 0;
    while (i < line.size() && col < column) {
        // A tab moves to the next column of the form 8n + 1: from 1 or 7 to 9, from 9 to 17. A tab
        // can therefore jump past the wanted column, and the loop then stops at the character
        // after the tab.
        col = line[i] == u'\t' ? ((col - 1) / 8 + 1) * 8 + 1 : col + 1;
        // A character outside the BMP is one column for libtidy but two UTF-16 units, so the index
        // takes both halves in one step while col rises by 1.
        i += KyWide::isHighSurrogate(line[i]) ? 2 : 1;
    }
    // The index counts from 0 and characters from 1. A column beyond the text ends the loop at the
    // end of the line, which gives the place just after the last character.
    return int64_t(i + 1);
}

std::vector<std::u16string> fileLines(const std::string& path)
{
    // Decodes before splitting, so the lines hold UTF-16 units, the unit in which characterOf and
    // the engine's messages count.
    std::u16string text = KyWide::fromUtf8(readFile(path));
    std::vector<std::u16string> lines;
    std::u16string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        // CR, LF and CR LF each end one line, and empty lines are kept because cur is pushed even
        // when empty. "a\r\n\nb" gives "a", "" and "b". Line numbers taken from libtidy index this
        // vector, so a lost or doubled line would shift the lookups in tidyReference.
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.push_back(cur);
            cur.clear();
            // Steps over the LF of a CR LF pair; without this the pair would count as two line
            // ends and add an empty line.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            cur.push_back(text[i]);
        }
    }
    // Text after the last line end is a line too, but a file that ends in a line end gets no extra
    // empty line.
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

// libtidy's findings that make a page non-conforming, by their keys: the engine reports them as
// errors whatever level libtidy gives them (its table, told again by the standard's rules).
const std::set<std::string> ConformanceErrorKeys = {
    "REMOVED_HTML5", "BAD_SUMMARY_HTML5", "MISMATCHED_ATTRIBUTE_WARN", "MISSING_TITLE_ELEMENT",
    "MISSING_ATTRIBUTE", "ANCHOR_NOT_UNIQUE", "REPEATED_ATTRIBUTE", "JOINING_ATTRIBUTE", "MISSING_ENDTAG_FOR",
    "MISSING_ENDTAG_BEFORE", "NON_MATCHING_ENDTAG", "COERCE_TO_ENDTAG", "DISCARDING_UNEXPECTED",
    "UNEXPECTED_ENDTAG", "TAG_NOT_ALLOWED_IN", "UNKNOWN_ELEMENT", "PROPRIETARY_ELEMENT",
    "PROPRIETARY_ATTRIBUTE", "BAD_ATTRIBUTE_VALUE", "MISSING_DOCTYPE", "MISSING_SEMICOLON",
    "INVALID_NCR", "USING_BR_INPLACE_OF", "REPLACING_ELEMENT", "CANT_BE_NESTED", "ILLEGAL_NESTING",
    "MISSING_STARTTAG", "UNEXPECTED_ENDTAG_IN", "MISSING_ATTR_VALUE", "XML_DECLARATION_DETECTED"};

// libtidy's findings that the engine judges on the tree the standard's parsing algorithm builds
// instead (how tags nest and close, character references, an img's alt): not reported as libtidy's.
const std::set<std::string> JudgedOnTheBuiltTree = {
    "MISSING_ENDTAG_FOR", "MISSING_ENDTAG_BEFORE", "MISSING_STARTTAG", "NON_MATCHING_ENDTAG", "COERCE_TO_ENDTAG",
    "DISCARDING_UNEXPECTED", "UNEXPECTED_ENDTAG", "UNEXPECTED_ENDTAG_IN", "UNEXPECTED_ENDTAG_ERR",
    "USING_BR_INPLACE_OF", "REPLACING_UNEX_ELEMENT", "ILLEGAL_NESTING", "CANT_BE_NESTED", "TAG_NOT_ALLOWED_IN",
    "INSERTING_TAG", "ELEMENT_NOT_EMPTY", "CONTENT_AFTER_BODY", "UNEXPECTED_END_OF_FILE", "MISSING_SEMICOLON",
    "MISSING_SEMICOLON_NCR", "INVALID_NCR", "UNKNOWN_ENTITY", "BAD_CDATA_CONTENT", "ANCHOR_NOT_UNIQUE",
    // which elements and attributes exist, are obsolete, required or allowed
    "MISSING_ATTRIBUTE", "PROPRIETARY_ATTRIBUTE", "MISMATCHED_ATTRIBUTE_ERROR", "MISMATCHED_ATTRIBUTE_WARN",
    "ATTRIBUTE_IS_NOT_ALLOWED", "REMOVED_HTML5", "BAD_SUMMARY_HTML5", "OBSOLETE_ELEMENT", "ELEMENT_VERS_MISMATCH_ERROR",
    "ELEMENT_VERS_MISMATCH_WARN", "UNKNOWN_ELEMENT", "UNKNOWN_ELEMENT_LOOKS_CUSTOM", "PROPRIETARY_ELEMENT",
    "FOUND_STYLE_IN_BODY", "MOVED_STYLE_TO_HEAD", "MISSING_IMAGEMAP",
    // URLs
    "ILLEGAL_URI_REFERENCE", "ESCAPED_ILLEGAL_URI", "ILLEGAL_URI_CODEPOINT", "WHITE_IN_URI"};

// The messages of a result that are libtidy's (and the doctype's), without the engine's findings on
// the built tree.
std::vector<Msg> tidyPartOf(int64_t results)
{
    std::vector<Msg> out;
    const auto all = readMessages(results);
    for (size_t i = 0; i < all.size(); ++i) {
        // Messages are numbered from 1 in the engine's calls and from 0 in the vector, hence i +
        // 1. This works only while readMessages returns the messages in the engine's own order.
        const int64_t id = QXEGetInteger2EZ(results, QXEMessageId, int64_t(i + 1));
        // The engine's own findings occupy one run of ids, both ends included, and are dropped
        // here. An id added for such a finding outside that run would be taken for one of
        // libtidy's and fail the comparisons with tidyReference.
        if (id < QXEMessageIdStrayParagraphEnd || id > QXEMessageIdRedundantRole)
            out.push_back(all[i]);
    }
    return out;
}

// Messages of `tidy -e` for a file, as the engine is to report them: errors 1 (libtidy's errors
// and the findings above, but a missing attribute only older HTML required), warnings 2, info
// lines 3; in line order (stable, as the engine sorts).
std::vector<Msg> tidyReference(const std::string& path, bool attributeNames = false)
{
    // Runs the program on the same file the engine checks. The lines of that file are read as
    // well, because turning a column into a character needs the text before it.
    const std::string out = tidyDiagnostics(TidyProgram, path);
    const auto lines = fileLines(path);
    // Matches the lines that carry a place and a level. Static, so that the expression is compiled
    // once for the whole run rather than at each call.
    static const std::regex pattern(R"(^line (\d+) column (\d+) - (Error|Warning|Info): (.*)$)");
    std::vector<Msg> msgs;
    size_t start = 0;
    while (start < out.size()) {
        // Takes the output line by line. A last line without a line end is handled by using the
        // end of the text, and start then moves past it, which ends the loop.
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        start = end + 1;
        std::smatch m;
        // Summary lines and anything else without a place are passed over; they have no
        // counterpart among the engine's messages.
        if (!std::regex_match(line, m, pattern))
            continue;
        Msg msg;
        msg.line = std::stoll(m[1]);
        const int64_t column = std::stoll(m[2]);
        msg.type = m[3] == "Error" ? QXETypeError : m[3] == "Warning" ? QXETypeWarning : QXETypeComment;
        // A place on a line the file does not have, such as one past its last line end, has no
        // text to measure against, so the column is taken as it is.
        msg.character = msg.line <= int64_t(lines.size()) ? characterOf(lines[size_t(msg.line - 1)], column) : column;
        std::string text = m[4].str();
        // The finding's key stands in brackets at the end. The search runs from the right because
        // the message itself may hold " (". For "<foo> is not recognized! (UNKNOWN_ELEMENT)" the
        // bracket part starts at 24 in a text of 42, so the name takes 42 - 24 - 3 = 15 characters
        // from 26 on.
        const size_t key = text.rfind(" (");
        const std::string name = key == std::string::npos ? std::string() : text.substr(key + 2, text.size() - key - 3);
        // The key must be cut out first, since this shortens the text. Without a key the position
        // is npos, which leaves the text whole and the name empty, and an empty name matches none
        // of the sets below.
        text = text.substr(0, key);
        const bool olderHtmlOnly = name == "MISSING_ATTRIBUTE" && (text.find("\"summary\"") != std::string::npos ||
                                                                   text.find("\"type\"") != std::string::npos);
        if (name == "UNESCAPED_AMPERSAND" || name == "MISSING_QUOTEMARK_OPEN" || name == "MISSING_ENDTAG_OPTIONAL")
            continue;  // a bare "&", an unquoted value, an optional end tag left out are valid: not reported
        if (olderHtmlOnly)
            continue;  // a table's summary (obsolete), script's and style's type: asked for by older HTML only
        // These keys say whether an attribute exists or fits the document type. They are normally
        // left to the built tree, but a caller that passes attributeNames keeps them: the engine
        // still uses libtidy's words for attributes the tree was not given.
        const bool nameOfAttribute = name == "PROPRIETARY_ATTRIBUTE" || name.starts_with("MISMATCHED_ATTRIBUTE");
        // This filter comes before the change of level below, so a key that stands in both sets,
        // such as UNKNOWN_ELEMENT, is dropped and never becomes an expected error.
        // REPEATED_ATTRIBUTE and MISSING_TITLE_ELEMENT stand only among the conformance errors and
        // go on to be raised.
        if ((JudgedOnTheBuiltTree.count(name) && !(attributeNames && nameOfAttribute)) || (name == "MISSING_ATTRIBUTE" && (text.starts_with("<img> lacks \"alt\"") ||
                                                                        text.starts_with("<img> lacks \"src\""))))
            continue;
        // The engine words this finding differently from libtidy, so the expected text is replaced
        // while the place stays libtidy's.
        if (name == "MISSING_DOCTYPE") {  // said by the engine itself, with the doctypes
            text = "Start tag seen without seeing a doctype first: an HTML document starts with <!DOCTYPE html>.";
            msg.type = QXETypeError;
        }
        // Raises the level libtidy printed, for instance a warning about a repeated attribute, to
        // the error the engine reports. It runs after the filters, so it touches only messages
        // that are kept.
        if (ConformanceErrorKeys.count(name))
            msg.type = QXETypeError;
        msg.text = KyWide::fromUtf8(text);
        msgs.push_back(msg);
    }
    // The engine's own error for an older document type, after libtidy's messages of its place.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].starts_with(u"<!DOCTYPE") && !lines[i].starts_with(u"<!DOCTYPE html>"))
            msgs.push_back(Msg{QXETypeError, int64_t(i + 1), 1,
                               u"Obsolete document type declaration: an HTML document starts with <!DOCTYPE html>."});
    // The program's output follows libtidy's passes, not the text. Sorting by line and character
    // brings it into the engine's order, and being stable it keeps messages of one place in
    // libtidy's order. The doctype errors were pushed last, so they stay behind libtidy's messages
    // of the same place.
    std::stable_sort(msgs.begin(), msgs.end(), [](const Msg& a, const Msg& b) {
        return a.line != b.line ? a.line < b.line : a.character < b.character;
    });
    return msgs;
}

// The pages compared with the program in MessagesAreThoseOfTidyInLineOrder. Other tests open some
// of them by name and rely on their exact lines and message counts, so an edit to one of these
// pages can break tests that do not use this list.
const char* const Fixtures[] = {"basic.html", "xhtml.html", "clean.html", "wide.html", "crlf.html", "many-errors.html"};

}  // namespace

// Runs the program and the engine on the same pages and compares the two message lists in order,
// then checks the engine's totals against its own list. Nothing about the expected messages is
// written down here: the expectation is worked out at run time by tidyReference.
TEST_F(Validation, MessagesAreThoseOfTidyInLineOrder)
{
    // libtidy's own messages are the HTML Tidy group's, off by default.
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1), 0);
    if (!*TidyProgram) GTEST_SKIP() << "the tidy program is not installed (scripts/setup installs it)";
    for (const char* name : Fixtures) {
        SCOPED_TRACE(name);
        const std::string path = fixture(std::string("tidy-messages/") + name);
        const auto expected = tidyReference(path);
        // A negative result is a failed run, not a handle, so it is checked before anything is
        // read from it.
        const int64_t results = validateFile(configuration, path);
        ASSERT_GE(results, 0);
        // Both sides are already filtered: tidyPartOf takes out what the engine finds on the built
        // tree, and tidyReference takes out libtidy's findings that the tree replaces. A kind of
        // finding moved from one side to the other needs a change in both places.
        EXPECT_EQ(tidyPartOf(results), expected);
        const auto all = readMessages(results);
        // Counts over the complete list, the engine's own findings included, because the totals of
        // the result cover those too. The message type QXETypeMessage has to be 0 here, as it
        // comes only from a changed type; see MessagesCanBeRetypedOrDisabledByIdOrText.
        const auto count = [&](int64_t type) {
            return std::count_if(all.begin(), all.end(), [type](const Msg& m) { return m.type == type; });
        };
        EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntErrors), count(QXETypeError));
        EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntWarnings), count(QXETypeWarning));
        EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntComments), count(QXETypeComment));
        EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntTypeMessages), 0);
        EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntMessages), int64_t(all.size()));
        EXPECT_EQ(QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed), 0);
        QXEFreeHandle(results, QXEFreeOne);
    }
}

// Minified pages come as one long line: many messages on one line, from libtidy's passes one after
// the other (each going along the line again), with tabs and characters outside the BMP before them.
TEST_F(Validation, MessagesOfADocumentOnOneLineAreThoseOfTidy)
{
    // libtidy's own messages are the HTML Tidy group's, off by default.
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1), 0);
    if (!*TidyProgram) GTEST_SKIP() << "the tidy program is not installed (scripts/setup installs it)";
    TempDir dir;
    for (const char* name : {"basic.html", "wide.html", "many-errors.html"}) {
        SCOPED_TRACE(name);
        std::string text = readFile(fixture(std::string("tidy-messages/") + name));
        std::replace(text.begin(), text.end(), '\n', ' ');
        const std::string path = dir.write(std::string("one-line-") + name, text);
        const auto expected = tidyReference(path);
        const int64_t results = validateFile(configuration, path);
        ASSERT_GE(results, 0);
        // With fewer than two messages the test would say nothing about their order on the line.
        ASSERT_GE(readMessages(results).size(), 2u);
        EXPECT_EQ(tidyPartOf(results), expected);
        QXEFreeHandle(results, QXEFreeOne);
    }
}

// An element with very many attributes reaches libtidy a slice at a time: the messages are still
// libtidy's for the whole tag (repeats across slices, joined styles, valueless and wide values),
// at the tag, and the places after it stay right. Within one tag the order may differ.
TEST_F(Validation, AnElementWithManyAttributesGetsTidysMessagesForEach)
{
    // libtidy's own messages are the HTML Tidy group's, off by default.
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1), 0);
    if (!*TidyProgram) GTEST_SKIP() << "the tidy program is not installed (scripts/setup installs it)";
    std::string tag = "<p";
    // The remainders spread the special attributes thinly over the 700, so that they fall far
    // apart in the tag. The first matching branch wins: 359 satisfies both the A7 and the align
    // condition and becomes an A7.
    for (int i = 0; i < 700; ++i) {
        if (i % 97 == 5)
            tag += " style=\"color:red\"";
        else if (i % 89 == 3)
            tag += " A7=\"again " + std::to_string(i) + "\"";
        else if (i % 83 == 1)
            tag += " hidden";
        else if (i % 79 == 2)
            tag += " title='caf\xC3\xA9\n" + std::to_string(i) + "'";
        else if (i % 71 == 4)
            tag += " align=\"nowhere\"";
        else
            tag += " a" + std::to_string(i) + "=v";
    }
    tag += ">";
    std::string img = "<img src=\"x.png\" alt=\"\"";
    // The names run from data-n0 to data-n279 and then start again, so the last 20 of the 300
    // repeat the first 20, a long way behind them. The values are characters outside the BMP.
    for (int i = 0; i < 300; ++i)
        img += " data-n" + std::to_string(i % 280) + "=\"\xF0\x9F\x98\x80\"";
    img += ">";
    const std::string page = "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n\t\xF0\x9F\x98\x80 " + tag +
                             "x</p><foo>unknown</foo> " + img + "<bar></bar>\n</body></html>\n";
    TempDir dir;
    const std::string path = dir.write("many-attributes.html", page);
    // Orders by all four fields, because within one tag the order of the messages is not promised.
    // Equal messages end up side by side and their number is kept.
    auto byPlace = [](std::vector<Msg> v) {
        std::sort(v.begin(), v.end(), [](const Msg& a, const Msg& b) {
            return std::tie(a.line, a.character, a.text, a.type) < std::tie(b.line, b.character, b.text, b.type);
        });
        return v;
    };
    // Whether each attribute exists is said by libtidy of the attributes the built tree is not
    // given, and by the tree, in libtidy's words, of the others, once.
    std::vector<Msg> reference = tidyReference(path, true);
    // An obsolete attribute is an error whatever its value: libtidy's word on the value is not said;
    // the first align, which browsers keep, is the built tree's, which says it is obsolete.
    std::erase_if(reference, [](const Msg& m) {
        // Both kinds of message about align are taken out of the expectation, since the engine
        // replaces them with the tree's finding, which the id filter below takes out of the other
        // side.
        return m.text.starts_with(u"<p> attribute \"align\" has invalid value") ||
               m.text == u"<p> attribute \"align\" not allowed for HTML5";
    });
    const auto expected = byPlace(reference);
    // A guard that the tag really drew messages for its hundreds of attributes; two nearly empty
    // lists would also compare as equal.
    ASSERT_GT(expected.size(), 700u);
    ASSERT_LT(expected.size(), 1000u);  // below the engine's limit of errors
    const int64_t results = validateFile(configuration, path);
    ASSERT_GE(results, 0);
    // The tree's findings of obsolete and unknown names: not libtidy's.
    std::vector<Msg> all = readMessages(results), tidyAndAttributeNames;
    for (size_t i = 0; i < all.size(); ++i) {
        const int64_t id = QXEGetInteger2EZ(results, QXEMessageId, int64_t(i + 1));
        // Filters by id rather than with tidyPartOf, which would also drop the engine's messages
        // about attribute names. Those are wanted here, because the reference was made with
        // attributeNames set.
        if (id != QXEMessageIdObsolete && id != QXEMessageIdUnknownElement)
            tidyAndAttributeNames.push_back(all[i]);
    }
    const auto got = byPlace(tidyAndAttributeNames);
    // Has to give the same order as byPlace: set_difference needs both ranges sorted by the
    // comparison it is handed.
    auto less = [](const Msg& a, const Msg& b) {
        return std::tie(a.line, a.character, a.text, a.type) < std::tie(b.line, b.character, b.text, b.type);
    };
    std::vector<Msg> missing, extra;
    // Two differences instead of one comparison, so that a failure prints the few messages that
    // are missing or extra and not two lists of over 700. Repeats count: a message expected three
    // times and given twice is listed once as missing.
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing), less);
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(extra), less);
    EXPECT_EQ(missing, std::vector<Msg>());
    EXPECT_EQ(extra, std::vector<Msg>());
    QXEFreeHandle(results, QXEFreeOne);
}

// An attribute given twice keeps its first value, as browsers do: the message names the later
// values as dropped, whatever their case.
TEST_F(Validation, ARepeatedAttributeDropsTheLaterValues)
{
    TempDir dir;
    const std::string path = dir.write("repeated.html", "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body>\n"
                                                        "<p class=\"a\" CLASS=\"b\" class=\"c\">x</p>\n</body></html>\n");
    const int64_t results = validateFile(configuration, path);
    std::vector<std::u16string> said;
    // Picks the messages by their text, because the page may draw others. The texts are sorted
    // before the comparison, so the order in which the two dropped values are reported does not
    // matter.
    for (const Msg& m : readMessages(results))
        if (m.text.find(u"repeated attribute") != std::u16string::npos)
            said.push_back(m.text);
    QXEFreeHandle(results, QXEFreeOne);
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::u16string>{u"<p> dropping value \"b\" for repeated attribute \"class\"",
                                                 u"<p> dropping value \"c\" for repeated attribute \"class\""}));
}

// Checks places with fixed numbers, so it also runs where the tidy program is missing, and it
// guards the same arithmetic that characterOf does for the comparisons. A tab counts as one
// character and the emoji as two.
TEST_F(Validation, CharactersCountUtf16UnitsWithTabsAsOne)
{
    // Line 5 of wide.html: "<p>café 😀\t<span>x\t\t<blink>...</p>" - libtidy reports column 33, the
    // parser's error is at byte 46.
    const int64_t results = validateFile(configuration, fixture("tidy-messages/wide.html"));
    const auto msgs = readMessages(results);
    ASSERT_GE(msgs.size(), 2u);
    // Twenty units stand before "<blink>": "<p>café " is 8, the emoji 2, a tab 1, "<span>x" 7 and
    // the last two tabs 2. The element therefore starts at character 21, where libtidy says 33.
    EXPECT_EQ(msgs[0], (Msg{QXETypeError, 5, 21, u"The \"blink\" element is obsolete. Use CSS instead."}));
    EXPECT_EQ(msgs[1], (Msg{QXETypeError, 5, 39, u"End tag \"p\" seen, but there were open elements."}));
    // The span is the length of the tag in the text: "<blink>" is 7 characters and "</p>" is 4.
    EXPECT_EQ(QXEGetInteger2EZ(results, QXEMessageSpan, 1), 7) << "span of <blink>";
    EXPECT_EQ(QXEGetInteger2EZ(results, QXEMessageSpan, 2), 4) << "span of </p>";
}

// Gives one page to the engine in three ways, as a file, as single lines and as one text, and
// expects equal messages. It holds the rule that the way a document arrives does not change what
// is said about it.
TEST_F(Validation, AJobInMemoryGivesTheSameMessagesAsTheFile)
{
    const std::string path = fixture("tidy-messages/basic.html");
    const int64_t fromFile = validateFile(configuration, path);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntSourceOption, 0);
    // Each call adds a line behind the earlier ones, so the order of the calls is the order of the
    // document.
    for (const auto& line : fileLines(path))
        ASSERT_EQ(QXESetStringW(job, QXEJobTextAppendLines, line.c_str()), 0);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate);
    // With a memory source this text is a label, not a file to open.
    QXESetStringW(job, QXEJobTextFile, u"Not Available");
    const int64_t fromMemory = QXERunJob(0, configuration, job, 0);
    ASSERT_GE(fromMemory, 0);
    EXPECT_EQ(readMessages(fromMemory), readMessages(fromFile));
    EXPECT_EQ(QXEGetIntegerEZ(fromMemory, QXEResultIntCodePage), -1) << "no code page was given";
    // Source lines are numbered from 0, unlike messages, so 3 asks for the fourth line.
    EXPECT_EQ(u16(QXEGetString2W(job, QXEJobSourceLine, 3)), u"\t<p>hello <b>world</p>");
    // One text holding several lines (as a FastCGI request sends it) is split into lines.
    const int64_t job2 = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job2, QXEJobIntSource, QXESourceMemory);
    QXESetStringW(job2, QXEJobTextAppendLines, u16(readFile(path)).c_str());
    const int64_t fromText = QXERunJob(0, configuration, job2, 0);
    EXPECT_EQ(readMessages(fromText), readMessages(fromFile));
}

// A job can be asked for the lines of the file it read, and the answer belongs to its last run: a
// change on disk shows up only after the job is run again.
TEST_F(Validation, AJobThatReadsAFileGivesItsLinesAsOfItsLastRun)
{
    TempDir dir;
    const std::string path = dir.write("page.html", "\xEF\xBB\xBF<p>caf\xC3\xA9\r\n\t<b>x</p>\n");
    int64_t job = -1;
    ASSERT_GE(validateFile(configuration, path, -1, &job), 0);
    EXPECT_EQ(u16(QXEGetString2W(job, QXEJobSourceLine, 0)), u"<p>caf\u00e9");
    dir.write("page.html", "changed\n");
    EXPECT_EQ(u16(QXEGetString2W(job, QXEJobSourceLine, 1)), u"\t<b>x</p>") << "read once after the run";
    EXPECT_EQ(QXEGetString2W(job, QXEJobSourceLine, 2), nullptr);
    ASSERT_GE(QXERunJob(0, configuration, job, 0), 0);
    EXPECT_EQ(u16(QXEGetString2W(job, QXEJobSourceLine, 0)), u"changed");
    EXPECT_EQ(QXEGetString2W(job, QXEJobSourceLine, 1), nullptr);
}

// A file's lines come out the same whether its text is kept as read (UTF-8) or decoded (other code
// pages): every kind of line end, empty lines, no line end at the end.
TEST_F(Validation, AFilesLinesAreItsLinesWhateverItsEncodingAndLineEnds)
{
    // Each case gives the bytes of a file and the lines expected from it. In the first, CR LF, an
    // empty line, a lone CR and a last line without an end make four lines. In the second, the
    // final line end closes the empty third line and opens no fourth. The UTF-16 text is built
    // with its length of 16, because a plain literal would stop at its first zero byte.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"UTF-8", "<p>a\r\n\r\n<b>\xC3\xA9</b>\r<i>z", {u"<p>a", u"", u"<b>\u00e9</b>", u"<i>z"}},
        {"UTF-8 ending in a line end", "\n<p>\n\n", {u"", u"<p>", u""}},
        {"1252", "<p>\xE9\r\n<b>x</b>\n", {u"<p>\u00e9", u"<b>x</b>"}},
        {"UTF-16", std::string("\xFF\xFE<\0p\0>\0\r\0\n\0\xE9\0\n\0", 16), {u"<p>", u"\u00e9"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("lines.html", c.bytes);
        int64_t job = -1;
        ASSERT_GE(validateFile(configuration, path, -1, &job), 0);
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(u16(QXEGetString2W(job, QXEJobSourceLine, int64_t(i))), c.lines[i]) << i;
        // One past the last line and -1 both give null, so a caller can read on until null without
        // asking for a count first.
        EXPECT_EQ(QXEGetString2W(job, QXEJobSourceLine, int64_t(c.lines.size())), nullptr);
        EXPECT_EQ(QXEGetString2W(job, QXEJobSourceLine, -1), nullptr);
    }
}

// The same report must come out three ways: as lines of the result, in the output file, and on
// standard output. The last two have to match byte for byte, in UTF-8 with a line feed after every
// line.
TEST_F(Validation, ReportLinesGoToTheOutputFileAndToStandardOutput)
{
    TempDir dir;
    const std::string out = dir.file("report.txt");
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
    QXESetStringW(job, QXEJobTextFile, u16(fixture("tidy-messages/crlf.html")).c_str());
    QXESetStringW(job, QXEJobTextOutputFile, u16(out).c_str());
    QXESetFlag(job, QXEJobWordReport, QXEJobReportToStdout, 1);
    // The capture covers the run alone and is closed before the first assertion, which could
    // otherwise leave the test while output is still being caught.
    testing::internal::CaptureStdout();
    const int64_t results = QXERunJob(0, configuration, job, 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_GE(results, 0);
    // crlf.html: "<p><i>one</p>" and "<p>two</b></p>"; browsers reopen the i around the next
    // paragraph.
    const std::vector<std::u16string> expected = {
        u"Error in line 5 at character 10: End tag \"p\" seen, but there were open elements.",
        u"Error in line 6 at character 1: Element \"p\" not allowed as child of element \"i\" in this context.",
        u"Error in line 6 at character 7: Stray end tag \"b\".",
        u"Error in line 7 at character 1: End tag \"body\" seen, but there were open elements."};
    EXPECT_EQ(readLines(results, QXEResultIntLines, QXEResultLineOutput), expected);
    // Report lines count from 0 and there are four, so 4 is the first number without a line.
    EXPECT_EQ(QXEGetString2W(results, QXEResultLineOutput, 4), nullptr);
    std::string text;
    for (const auto& l : expected)
        text += KyWide::toUtf8(l) + "\n";
    EXPECT_EQ(readFile(out), text);
    EXPECT_EQ(printed, text);
    EXPECT_EQ(u16(QXEGetStringW(job, QXEJobTextOutputFile)), u16(out)) << "the processor reads the results file name back";
}

// In FastCGI mode the job's wish to report to standard output has no effect, while the report
// lines are still made and can be read from the result.
TEST_F(Validation, NothingIsPrintedInFastCgiMode)
{
    // A setting of the whole engine, not of a job or configuration, so it would carry over into
    // later tests. The checks before it is set back use EXPECT, which goes on after a failure; an
    // ASSERT there could leave the mode switched on.
    QXESetFlag2(QXEGlobalWordControl, QXEControlFastCGI, 1);
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(job, QXEJobTextAppendLines, u"<p>x");
    QXESetFlag(job, QXEJobWordReport, QXEJobReportToStdout, 1);
    testing::internal::CaptureStdout();
    const int64_t results = QXERunJob(0, configuration, job, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    QXESetFlag2(QXEGlobalWordControl, QXEControlFastCGI, 0);
    EXPECT_GT(QXEGetIntegerEZ(results, QXEResultIntLines), 0);
}

// Failing to write the report is a different failure from failing to read the document: the run
// still returns a result handle, and the trouble shows in the result's status flag and in the
// job's last error.
TEST_F(Validation, AnOutputFileThatCannotBeWrittenIsAJobError)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(job, QXEJobTextAppendLines, u"<p>x");
    TempDir dir;
    // A regular file is put where the path needs a folder, so opening the report below it fails
    // whatever rights the user running the tests has.
    const std::string blocker = dir.write("file.txt", "x");
    QXESetStringW(job, QXEJobTextOutputFile, u16(blocker + "/report.txt").c_str());  // a folder that cannot exist
    const int64_t results = QXERunJob(0, configuration, job, 0);
    ASSERT_GE(results, 0);
    EXPECT_EQ(QXEGetFlag(results, QXEResultWordStatus, QXEResultFailed), 1);
    EXPECT_NE(u16(QXEGetStringW(job, QXEJobTextLastError)).find(u"report.txt"), std::u16string::npos);
}

// Without a document there is nothing to give a result for, so the run returns a negative number
// in place of a handle. The reason has to be read from the job, and that is why validateFile is
// asked to pass the job back.
TEST_F(Validation, AMissingDocumentFailsTheRunWithTheReason)
{
    int64_t job = -1;
    const int64_t results = validateFile(configuration, "/no/such/file.html", -1, &job);
    EXPECT_LT(results, 0);
    EXPECT_EQ(u16(QXEGetStringW(job, QXEJobTextLastError)), u"Cannot open \"/no/such/file.html\".");
    // A new job has neither a file name nor lines. It fails in the same way but with its own text,
    // so a caller can tell it from a file that cannot be opened.
    const int64_t empty = QXEGetNewHandle(QXEKindJob);
    EXPECT_LT(QXERunJob(0, configuration, empty, 0), 0) << "a job without any source";
    EXPECT_EQ(u16(QXEGetStringW(empty, QXEJobTextLastError)), u"No document was given to the job.");
}

// Runs one page under three modes and compares the number of messages left. The mode is handed to
// validateFile for that run, so the configuration stays as it was between the cases.
TEST_F(Validation, ModesFilterTheMessages)
{
    // libtidy's own messages are the HTML Tidy group's, off by default.
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1), 0);
    const std::string path = fixture("tidy-messages/xhtml.html");
    const struct {
        int32_t mode;
        int64_t messages;
    } cases[] = {{QXEModeFull, 5}, {QXEModeErrorsWarnings, 5}, {QXEModeErrorsOnly, 4}};
    // The counts tell what the page holds: errors alone give 4, adding warnings gives 5, and the
    // full mode adds nothing more. So there is one warning and no message of a lower level.
    for (const auto& c : cases) {
        const int64_t results = validateFile(configuration, path, c.mode);
        EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntMessages), c.messages) << "mode " << c.mode;
    }
    // Accessibility adds checks marked as such (flag, and the category of the rule: an image without
    // a text alternative).
    const int64_t access = validateFile(configuration, fixture("tidy-messages/basic.html"), QXEModeAccessibility);
    // Looks for one message that has both the accessibility flag and the category, since the list
    // also holds ordinary markup messages. Messages are numbered from 1 here, so the loop includes
    // the count itself.
    bool found = false;
    for (int64_t i = 1; i <= QXEGetIntegerEZ(access, QXEResultIntMessages); ++i)
        if (QXEGetInteger2EZ(access, QXEMessageFlags, i) == QXEMessageAccessibility &&
            u16(QXEGetString2W(access, QXEMessageCategory, i)) == u"Text Alternatives")
            found = true;
    EXPECT_TRUE(found);
    // The mode one above the last is refused when it is set, with a negative result, and not first
    // when the job runs.
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    EXPECT_LT(QXESetInteger(job, QXEJobIntMode, QXEModeAccessibility + 1), 0) << "there are four modes";
}

// Changes two settings of the configuration and runs the page again after each change. One message
// is chosen by its id and the other by its text, and both settings must take effect on the next
// run without a new configuration.
TEST_F(Validation, MessagesCanBeRetypedOrDisabledByIdOrText)
{
    // libtidy's own messages are the HTML Tidy group's, off by default.
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1), 0);
    const std::string path = fixture("tidy-messages/basic.html");
    const int64_t before = validateFile(configuration, path);
    // The id is looked up by the message's text rather than written down, so the test does not
    // depend on the number. The start value of -1 stays if the text is not found, and the
    // assertion after the loop stops the test there.
    int32_t unknownElement = -1;
    for (int64_t i = 1; i <= QXEGetIntegerEZ(before, QXEResultIntMessages); ++i)
        if (u16(QXEGetString2W(before, QXEMessageText, i)) == u"<foo> is not recognized!")
            unknownElement = int32_t(QXEGetInteger2EZ(before, QXEMessageId, i));
    ASSERT_GT(unknownElement, 0);
    EXPECT_EQ(QXEGetInteger2EZ(configuration, QXEConfigMessageType, unknownElement), QXETypeDefault) << "default type";
    ASSERT_EQ(QXESetInteger2(configuration, QXEConfigMessageType, unknownElement, QXETypeMessage), 0);
    // The text is stored in capitals in part and asked for in small letters. Both have to match
    // the engine's own spelling, so message texts are compared without regard to case.
    ASSERT_EQ(QXESetInteger4W(configuration, QXENameTextEnabled,
                              u"START TAG seen without seeing a doctype first: an HTML document starts with <!DOCTYPE html>.", 0),
              0);
    EXPECT_EQ(QXEGetInteger4EZW(configuration, QXENameTextEnabled,
                                u"start tag seen without seeing a doctype first: an html document starts with <!doctype html>."),
              0);
    const int64_t after = validateFile(configuration, path);
    // Of the 4 messages left, 3 are errors and 1 is the unknown element, now of type message. The
    // missing doctype is gone because its text was switched off.
    EXPECT_EQ(QXEGetIntegerEZ(after, QXEResultIntMessages), 4);
    EXPECT_EQ(QXEGetIntegerEZ(after, QXEResultIntErrors), 3);
    EXPECT_EQ(QXEGetIntegerEZ(after, QXEResultIntTypeMessages), 1) << "the error became a message";
    // Switching the id off removes the message although its type was changed earlier, so the count
    // goes from 4 to 3: being disabled wins over a type.
    ASSERT_EQ(QXESetInteger2(configuration, QXEConfigMessageEnabled, unknownElement, 0), 0);
    EXPECT_EQ(QXEGetIntegerEZ(validateFile(configuration, path), QXEResultIntMessages), 3);
}

// Reads both formats without asking for a count: numbers start at 0 and null marks the end, which
// is also what ends the two loops.
TEST_F(Validation, XmlAndCsvLinesEndWithNull)
{
    const int64_t results = validateFile(configuration, fixture("tidy-messages/crlf.html"));
    std::vector<std::u16string> xml, csv;
    for (int64_t i = 0; const char16_t* l = QXEGetString2W(results, QXEResultLineXml, i); ++i)
        xml.push_back(l);
    for (int64_t i = 0; const char16_t* l = QXEGetString2W(results, QXEResultLineCsv, i); ++i)
        csv.push_back(l);
    // Seven lines are the declaration, the opening root element, four messages and the closing
    // root element. Message n therefore stands at index n + 1, and xml[2] is message 1.
    ASSERT_EQ(xml.size(), 7u);
    EXPECT_EQ(xml[0], u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // The ids are taken from the result and put into the expected lines, so these check the format
    // and do not fix the numbers.
    const std::u16string id1 = u16(std::to_string(QXEGetInteger2EZ(results, QXEMessageId, 1)));
    const std::u16string id3 = u16(std::to_string(QXEGetInteger2EZ(results, QXEMessageId, 3)));
    EXPECT_EQ(xml[2], u"  <message number=\"1\" type=\"Error\" line=\"5\" character=\"10\" span=\"4\" id=\"" + id1 +
                          u"\" category=\"\">End tag &quot;p&quot; seen, but there were open elements.</message>");
    EXPECT_EQ(xml[6], u"</validationresults>");
    // One heading and four messages, so here message n stands at index n and csv[3] is message 3.
    // Quotes inside a text are escaped in each format's own way: as &quot; in XML, doubled in CSV,
    // where "b" becomes ""b"".
    ASSERT_EQ(csv.size(), 5u);
    EXPECT_EQ(csv[0], u"\"Number\",\"Type\",\"Line\",\"Character\",\"Span\",\"ID\",\"Category\",\"Message\"");
    EXPECT_EQ(csv[3], u"3,\"Error\",6,7,4," + id3 + u",\"\",\"Stray end tag \"\"b\"\".\"");
}

// Each name has three numbers: start tags written, end tags written, and elements in the tree. The
// first two come from the text and the third from the parser, so they can differ, and both the tag
// table and the outline are read from one result.
TEST_F(Validation, TagCountsOfTheDocumentStructure)
{
    const int64_t results = validateFile(configuration, fixture("tidy-messages/basic.html"));
    // The counting is asked for on the finished result, and before the number of entries is read;
    // the loop below relies on that number.
    EXPECT_EQ(QXESetInteger(results, QXEResultIntCountTags, 1), 0);
    const int64_t n = QXEGetIntegerEZ(results, QXEResultIntTagEntries);
    // A map keyed by name makes the checks independent of the order of the entries. Looking up a
    // name that is not there gives three zeros, so a missing tag shows up as a failed comparison.
    std::map<std::u16string, std::array<int64_t, 3>> counts;
    for (int64_t i = 0; i < n; ++i)
        counts[u16(QXEGetString2W(results, QXETagName, i))] = {QXEGetInteger2EZ(results, QXETagStarts, i),
                                                          QXEGetInteger2EZ(results, QXETagEnds, i),
                                                          QXEGetInteger2EZ(results, QXETagUses, i)};
    using C = std::array<int64_t, 3>;
    EXPECT_EQ(counts[u"p"], (C{1, 1, 1}));
    // One start tag, no end tag, two elements: the b left open when the paragraph ended is opened
    // again by the parser afterwards.
    EXPECT_EQ(counts[u"b"], (C{1, 0, 2})) << "the parser implied a second <b>";
    EXPECT_EQ(counts[u"foo"], (C{1, 1, 1})) << "browsers keep an element they do not know";
    EXPECT_EQ(counts[u"img"], (C{1, 0, 1}));
    // The entries run from 0 to n - 1. Asking for n gives null for a text and a negative number
    // for a count.
    EXPECT_EQ(QXEGetString2W(results, QXETagName, n), nullptr);
    EXPECT_LT(QXEGetInteger2EZ(results, QXETagStarts, n), 0);
    // The outline of the structure (result source lines).
    const auto outline = readLines(results, QXEResultIntStructureLines, QXEResultLineStructure);
    ASSERT_GE(outline.size(), 4u);
    EXPECT_EQ(outline[0], u"<html>");
    EXPECT_EQ(outline[1], u"  <head>");
    EXPECT_EQ(outline[2], u"    <title>");
}

// Checks the whole outline of a small page, then the place of each line's element in the source.
// Depth is shown by two spaces for each level, and a line break inside a class is shown as a space
// so that one element stays one line.
TEST_F(Validation, TheOutlineShowsEachElementWithItsIdAndClassByDepth)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntSource, QXESourceMemory);
    QXESetStringW(job, QXEJobTextAppendLines,
                  u"<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n"
                  u"<div id=\"top\" class=\"a\nb\"><p class=\"c\">x <em id=\"e\">y</em></p></div>\n"
                  u"<ul><li>one</li></ul></body></html>");
    const int64_t results = QXERunJob(0, configuration, job, 0);
    ASSERT_GE(results, 0);
    const std::vector<std::u16string> expected = {
        u"<html>", u"  <head>", u"    <title>", u"  <body>", u"    <div id=\"top\" class=\"a b\">",
        u"      <p class=\"c\">", u"        <em id=\"e\">", u"    <ul>", u"      <li>"};
    EXPECT_EQ(readLines(results, QXEResultIntStructureLines, QXEResultLineStructure), expected);
    // Each line's element stands at its start tag (line, character from 1).
    const std::vector<std::pair<int64_t, int64_t>> places = {{2, 1}, {2, 7}, {2, 13}, {2, 36}, {3, 1},
                                                             {4, 4},  {4, 19}, {5, 1}, {5, 5}};
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(QXEGetInteger2EZ(results, QXEStructureSourceLine, int64_t(i)), places[i].first) << i;
        EXPECT_EQ(QXEGetInteger2EZ(results, QXEStructureSourceColumn, int64_t(i)), places[i].second) << i;
    }
    // Outline lines count from 0, so the size is the first number without a line. It and -1 give
    // the same error code instead of a place that could be taken for a real one.
    EXPECT_EQ(QXEGetInteger2EZ(results, QXEStructureSourceLine, int64_t(places.size())), QXEFailBadId);
    EXPECT_EQ(QXEGetInteger2EZ(results, QXEStructureSourceLine, -1), QXEFailBadId);

    // Elements libtidy supplies stand nowhere.
    const int64_t implied = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(implied, QXEJobIntSource, QXESourceMemory);
    QXESetStringW(implied, QXEJobTextAppendLines, u"<title>t</title>\n<p>x");
    const int64_t impliedResults = QXERunJob(0, configuration, implied, 0);
    const std::vector<std::u16string> outline =
        readLines(impliedResults, QXEResultIntStructureLines, QXEResultLineStructure);
    ASSERT_EQ(outline, (std::vector<std::u16string>{u"<html>", u"  <head>", u"    <title>", u"  <body>", u"    <p>"}));
    const std::vector<int64_t> lines = {0, 0, 1, 0, 2};
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(QXEGetInteger2EZ(impliedResults, QXEStructureSourceLine, int64_t(i)), lines[i]) << i;
}

// Covers a page that says it is UTF-8 and is not: one message for the declaration and one for each
// bad place, then the same bytes without a declaration, a page with many such places, and the
// effect of mode and id on these messages.
TEST_F(Validation, APageWhoseBytesAreNotTheUtf8ItsMetaDeclaresIsToldSo)
{
    TempDir dir;
    // The bytes are written as escapes so that the file on disk really is not UTF-8. An \x escape
    // takes in all the hex digits that follow it, so a letter from a to f right after one would
    // change the byte.
    const std::string body = "<!DOCTYPE html>\n<html><head>\n<meta charset=\"utf-8\">\n<title>Caf\xE9</title></head>\n"
                             "<body>\n<p>na\xEFve \xE9t\xE9</p>\n</body></html>\n";
    const std::string path = dir.write("latin1.html", body);
    const int64_t results = validateFile(configuration, path);
    ASSERT_GE(results, 0);
    std::vector<Msg> ours;
    for (const Msg& m : readMessages(results))
        if (m.text.find(u"UTF-8") != std::u16string::npos)
            ours.push_back(m);
    // Bytes that are not the declared encoding make the page non-conforming: errors.
    const std::vector<Msg> expected = {
        {QXETypeError, 3, 0,
         u"The page declares its encoding as UTF-8, but 4 places hold bytes that are not UTF-8; the page was read as "
         u"Windows-1252."},
        {QXETypeError, 4, 11, u"Bytes that are not UTF-8 (0xE9), read as \"\u00E9\"."},
        {QXETypeError, 6, 6, u"Bytes that are not UTF-8 (0xEF), read as \"\u00EF\"."},
        {QXETypeError, 6, 10, u"Bytes that are not UTF-8 (0xE9), read as \"\u00E9\"."},
        {QXETypeError, 6, 12, u"Bytes that are not UTF-8 (0xE9), read as \"\u00E9\"."},
    };
    EXPECT_EQ(ours, expected);
    // The code page is the one the page was really read with, not the one it declares.
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntCodePage), 1252);
    // The tidy program warns once for each place too (where it is installed).
    if (*TidyProgram) {
        const std::string tidy = tidyDiagnostics(TidyProgram, path);
        // Counts the occurrences by searching on from one character past the last hit. The number
        // has to equal the places in the engine's first message.
        size_t warned = 0;
        for (size_t at = tidy.find("invalid UTF-8"); at != std::string::npos; at = tidy.find("invalid UTF-8", at + 1))
            ++warned;
        EXPECT_EQ(warned, 4u) << tidy;
    }

    // Without a declaration such bytes are still not UTF-8, the encoding of HTML; many places are counted.
    const std::string undeclared = dir.write("undeclared.html", "<!DOCTYPE html>\n<title>Caf\xE9</title>\n<p>x\n");
    // The message about a declaration is missing here, since there is none to contradict; the
    // message for the place itself is the same.
    std::vector<Msg> undeclaredOnes;
    for (const Msg& m : readMessages(validateFile(configuration, undeclared)))
        if (m.text.find(u"UTF-8") != std::u16string::npos)
            undeclaredOnes.push_back(m);
    EXPECT_EQ(undeclaredOnes,
              (std::vector<Msg>{{QXETypeError, 2, 11, u"Bytes that are not UTF-8 (0xE9), read as \"\u00E9\"."}}));
    std::string many = "<!DOCTYPE html>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
                       "<title>t</title>\n";
    for (int i = 0; i < 25; ++i)
        many += "<p>\xE9</p>\n";
    const std::vector<Msg> manyMessages = readMessages(validateFile(configuration, dir.write("many.html", many)));
    size_t places = 0;
    for (const Msg& m : manyMessages)
        places += m.text.starts_with(u"Bytes that are not UTF-8");
    // Of the 25 places, 10 get a message of their own and the other 15 are summed up in one, so a
    // page full of such bytes does not push out its other messages.
    EXPECT_EQ(places, 10u);
    EXPECT_NE(std::find_if(manyMessages.begin(), manyMessages.end(),
                           [](const Msg& m) { return m.text == u"15 more places hold bytes that are not UTF-8."; }),
              manyMessages.end());
    // Errors only keeps them; disabled by id they are gone.
    size_t inErrorsOnly = 0;
    for (const Msg& m : readMessages(validateFile(configuration, path, QXEModeErrorsOnly)))
        inErrorsOnly += m.text.find(u"UTF-8") != std::u16string::npos;
    // One for the declaration and four for the places: all five are errors, so the mode that keeps
    // errors alone drops none of them.
    EXPECT_EQ(inErrorsOnly, 5u);
    QXESetInteger2(configuration, QXEConfigMessageEnabled, QXEMessageIdBytesNotUtf8, 0);
    size_t left = 0;
    for (const Msg& m : readMessages(validateFile(configuration, path)))
        left += m.text.find(u"UTF-8") != std::u16string::npos;
    // The declaration's message has a different id from those of the places, so switching off the
    // one id leaves it standing.
    EXPECT_EQ(left, 1u) << "the declaration's message stays";
}

// The links, tag uses and outline are those of the tree browsers build: an implied tbody, an
// element no standard knows, a link inside SVG; no link from a template's contents (never fetched);
// attribute values as browsers read them ("&copy=" is no reference there), shown on one line.
TEST_F(Validation, LinksTagUsesAndTheOutlineAreOfTheTreeBrowsersBuild)
{
    TempDir dir;
    const std::string path = dir.write("tree.html",
        "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Tree\n facts</title></head><body>\n"
        "<table><tr><td><a href=\" a b\n.html \">x</a></td></tr></table>\n"
        "<x-card id=\"c\" class=\" big\n card\"><a href=\"?a=1&copy=2\">c</a></x-card>\n"
        "<template><img src=\"t.png\" alt=\"\"></template>\n"
        "<svg width=\"9\" height=\"9\"><a href=\"s.html\"><text>t</text></a></svg>\n"
        "<p><b>x<p>y</b></p>\n</body></html>\n");
    const int64_t results = validateFile(configuration, path);
    ASSERT_GE(results, 0);
    // A variable is found by name first, and its length and values are then read with the number
    // returned. This pattern returns in the tests below.
    const int64_t v = QXEGetInteger4EZW(results, QXEVariableIndex, u"links");
    std::vector<std::u16string> links;
    for (int64_t i = 0; i < QXEGetInteger2EZ(results, QXEVariableLength, v); ++i)
        links.push_back(u16(QXEGetString4W(results, QXEVariableText, v, i)));
    // In " a b\n.html " the outer spaces and the line break vanish and the inner space becomes
    // %20. The template's image is missing, and the link inside the svg is the third.
    EXPECT_EQ(links, (std::vector<std::u16string>{u"a%20b.html", u"?a=1&copy=2", u"s.html"}));
    const int64_t lines = QXEGetInteger4EZW(results, QXEVariableIndex, u"links_line");
    EXPECT_EQ(QXEGetInteger7EZ(results, QXEVariableInteger, lines, 2), 9) << "the SVG link at its start tag";
    const int64_t title = QXEGetInteger4EZW(results, QXEVariableIndex, u"documenttitletext");
    EXPECT_EQ(u16(QXEGetString4W(results, QXEVariableText, title, 0)), u"Tree facts");

    // Start and end tags are counted in the text, elements in the tree. So tbody has 0, 0 and 1,
    // as nobody wrote it, and the template's img has 1, 0 and 0, as it was written but is no
    // element of the page.
    ASSERT_EQ(QXESetInteger(results, QXEResultIntCountTags, 1), 0);
    std::map<std::u16string, std::array<int64_t, 3>> counts;
    for (int64_t i = 0; i < QXEGetIntegerEZ(results, QXEResultIntTagEntries); ++i)
        counts[u16(QXEGetString2W(results, QXETagName, i))] = {QXEGetInteger2EZ(results, QXETagStarts, i),
                                                          QXEGetInteger2EZ(results, QXETagEnds, i),
                                                          QXEGetInteger2EZ(results, QXETagUses, i)};
    using C = std::array<int64_t, 3>;
    EXPECT_EQ(counts[u"tbody"], (C{0, 0, 1})) << "implied";
    EXPECT_EQ(counts[u"x-card"], (C{1, 1, 1}));
    EXPECT_EQ(counts[u"img"], (C{1, 0, 0})) << "a template's contents are no element of the page";
    EXPECT_EQ(counts[u"b"], (C{1, 1, 2})) << "reopened in the second paragraph";
    const auto outline = readLines(results, QXEResultIntStructureLines, QXEResultLineStructure);
    // Looks for single lines and not for the whole outline, so other elements may change without
    // touching this check. The indent is part of each line: tbody is one level below table,
    // although the page never names it.
    for (const char16_t* line : {u"    <table>", u"      <tbody>", u"    <x-card id=\"c\" class=\"big card\">", u"    <template>"})
        EXPECT_NE(std::find(outline.begin(), outline.end(), line), outline.end()) << KyWide::toUtf8(line);
    QXEFreeHandle(results, QXEFreeOne);
}

// libtidy's own advice is the HTML Tidy group's, off by default: a page libtidy has advice on gets
// none of it until the group is on; the standard's verdict is the same either way.
TEST_F(Validation, LibtidysAdviceComesOnlyWithTheHtmlTidyGroup)
{
    // A new configuration, untouched by this test, so it shows the setting as the engine delivers
    // it.
    const int64_t fresh = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    EXPECT_EQ(QXEGetFlag(fresh, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn), 0);
    TempDir dir;
    const std::string path = dir.write("advice.html", "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body>\n"
                                                      "<p><b>a <b>b</b></b></p>\n</body></html>\n");
    // Validates the page with the configuration as it stands at the time of the call, and returns
    // how many messages belong to the group and have a rule of it. The number of errors comes back
    // through the parameter, so that one run answers both questions.
    const auto tidyMessages = [&](int64_t& errors) {
        const int64_t results = validateFile(configuration, path);
        int64_t n = 0;
        for (int64_t i = 1; i <= QXEGetIntegerEZ(results, QXEResultIntMessages); ++i)
            n += u16(QXEGetString2W(results, QXEMessageGroup, i)) == u"tidy" &&
                 u16(QXEGetString2W(results, QXEMessageRule, i)).starts_with(u"tidy.");
        errors = QXEGetIntegerEZ(results, QXEResultIntErrors);
        QXEFreeHandle(results, QXEFreeOne);
        return n;
    };
    int64_t errorsOff = -1, errorsOn = -1;
    EXPECT_EQ(tidyMessages(errorsOff), 0);
    ASSERT_EQ(QXESetFlag(configuration, QXEConfigWordTidyMessages, QXEConfigTidyMessagesOn, 1), 0);
    // The nested b elements bring one message once the group is on. The errors stay at 0 in both
    // runs, so the advice does not count against the page.
    EXPECT_EQ(tidyMessages(errorsOn), 1) << "nested emphasis";
    EXPECT_EQ(errorsOff, 0);
    EXPECT_EQ(errorsOn, 0);
}

// Reads the variables a page's result carries: its links with their types, flags and places, and
// its title, description and base. It then turns links into absolute addresses. The link variables
// run side by side, so entry i of each describes the same link.
TEST_F(Validation, NamedResultVariablesAndAbsoluteLinks)
{
    TempDir dir;
    const std::string path = dir.write("links.html",
        "<!DOCTYPE html>\n<html><head><title> Links\n  page </title>\n"
        "<meta name=\"Description\" content=\"All  the links\">\n"
        "<base href=\"https://example.org/docs/\">\n"
        "<link rel=\"stylesheet\" href=\"s.css\" type=\"text/css\"><link rel=\"dns-prefetch\" href=\"//cdn.example.org\">\n"
        "<script src=\"../app.js\"></script></head>\n"
        "<body><p>\t<a href=\"a.html#x\">a</a> <img src=\"i.png\" alt=\"\"> <a href=\"mailto:x@example.org\">m</a></p>\n"
        "<video src=\"v.mp4\" poster=\"p.jpg\"></video></body></html>\n");
    const int64_t results = validateFile(configuration, path);
    ASSERT_GE(results, 0);
    // These three look a variable up by name at each call. A name the result does not have gives a
    // negative number, which is what the check on linkscomments looks at.
    auto var = [&](const char16_t* name) { return QXEGetInteger4EZW(results, QXEVariableIndex, name); };
    auto texts = [&](const char16_t* name) {
        std::vector<std::u16string> out;
        const int64_t v = var(name);
        for (int64_t i = 0; i < QXEGetInteger2EZ(results, QXEVariableLength, v); ++i)
            out.push_back(u16(QXEGetString4W(results, QXEVariableText, v, i)));
        return out;
    };
    auto ints = [&](const char16_t* name) {
        std::vector<int64_t> out;
        const int64_t v = var(name);
        for (int64_t i = 0; i < QXEGetInteger2EZ(results, QXEVariableLength, v); ++i)
            out.push_back(QXEGetInteger7EZ(results, QXEVariableInteger, v, i));
        return out;
    };
    // The links are in document order and as written, not yet resolved against the base. An
    // element with two addresses gives two entries: the video's src and, behind it, its poster.
    // The base itself is no link and has its own variable.
    EXPECT_EQ(texts(u"links"), (std::vector<std::u16string>{u"s.css", u"//cdn.example.org", u"../app.js", u"a.html#x",
                                                             u"i.png", u"mailto:x@example.org", u"v.mp4", u"p.jpg"}));
    EXPECT_EQ(texts(u"linkstypes"), (std::vector<std::u16string>{u"stylesheet", u"dns-prefetch", u"script", u"a", u"img",
                                                                 u"a", u"video", u"poster"}));
    EXPECT_EQ(ints(u"links_flags"), (std::vector<int64_t>{0x80, 0, 0x40, 0, 0x200, 0x100, 0x1000, 0x200}));
    EXPECT_EQ(ints(u"links_line"), (std::vector<int64_t>{6, 6, 7, 8, 8, 8, 9, 9}));
    // Entry 3 is the first a element: "<body><p>" is 9 characters and the tab is the tenth, so it
    // starts at 11.
    EXPECT_EQ(ints(u"links_char")[3], 11) << "a tab counts as one character";
    EXPECT_EQ(texts(u"links_expmediatype")[0], u"text/css");
    // Line breaks and runs of spaces in the title and the description become one space, and outer
    // ones go.
    EXPECT_EQ(texts(u"documenttitletext"), std::vector<std::u16string>{u"Links page"});
    EXPECT_EQ(texts(u"metadesctext"), std::vector<std::u16string>{u"All the links"});
    EXPECT_EQ(texts(u"basehref"), std::vector<std::u16string>{u"https://example.org/docs/"});
    EXPECT_LT(var(u"linkscomments"), 0) << "absent variables are negative";
    // A variable holds either texts or integers, and asking for the wrong kind gives a negative
    // number, not a converted value.
    EXPECT_LT(QXEGetInteger7EZ(results, QXEVariableInteger, var(u"links"), 0), 0) << "a text variable has no integers";

    const struct {
        const char16_t* link;
        const char16_t* absolute;
    } cases[] = {{u"a.html#x", u"https://example.org/docs/a.html#x"},
                 {u"../app.js", u"https://example.org/app.js"},
                 {u"//cdn.example.org", u"https://cdn.example.org/"},  // a special URL's path is at least "/"
                 {u"/root?q=1", u"https://example.org/root?q=1"},
                 {u"?q=2", u"https://example.org/docs/?q=2"},
                 {u"  ./x/../y.html ", u"https://example.org/docs/y.html"},
                 {u"http://other.example/", u"http://other.example/"},
                 // Read as browsers read them (the URL standard), as the markup checks judge them:
                 // backslashes are slashes, scheme and host fold, dot segments go, credentials stay.
                 {u"sub\\b.html", u"https://example.org/docs/sub/b.html"},
                 {u"HTTP://Other.Example:8080/a/./b/../c", u"http://other.example:8080/a/c"},
                 {u"//user:pw@cdn.example.org/x", u"https://user:pw@cdn.example.org/x"}};
    // The addresses are resolved on request and need not be links of the page; "?q=2" and
    // "/root?q=1" do not occur in it. With the base ending in "/docs/", a plain name goes below
    // that folder, and a link starting with "/" goes to the host's root.
    for (const auto& c : cases)
        EXPECT_EQ(u16(QXEGetString8W(results, QXEAbsoluteLink, c.link)), c.absolute) << u8(c.link);
    // A base given by the caller replaces the document's.
    QXESetStringW(results, QXEResultTextLinkBase, u"http://mirror.example/a/b.html");
    EXPECT_EQ(u16(QXEGetString8W(results, QXEAbsoluteLink, u"c.html")), u"http://mirror.example/a/c.html");
}

// The references of style sheets are links as a browser fetches them: url() values and @import
// rules of a page's style elements and style attributes, and of a style sheet itself (validated or
// asked for its links only); comments, empty and data: values name nothing.
TEST_F(Validation, StyleSheetReferencesAreLinksOfThePageAndOfTheSheet)
{
    TempDir dir;
    const std::string page = dir.write("styled.html",
        "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title>\n<style>\n@import \"base.css\";\n"
        "p { background: url( 'img/a.png' ) } /* url(commented.png) */\nh1 { background: URL(data:image/png;base64,AA) }\n"
        "</style></head>\n<body><p style=\"background:url(b.png)\">x</p></body></html>\n");
    const std::string sheet = dir.write("site.css",
        "@import url(\"print.css\") print;\nbody {\n  background: url(../img/missing.png);\n"
        "  content: \"url(not-a-link.png)\";\n  cursor: url(a\\ b.cur), auto;\n  x: url();\n}\n");
    // Puts a link into one string, as address, type, line and flags, so that an expected list can
    // be read and compared at a glance. It takes the values of four variables at the same index.
    const auto linksOf = [](int64_t results) {
        std::vector<std::string> out;
        auto var = [&](const char16_t* name) { return QXEGetInteger4EZW(results, QXEVariableIndex, name); };
        const int64_t links = var(u"links");
        for (int64_t i = 0; i < QXEGetInteger2EZ(results, QXEVariableLength, links); ++i)
            out.push_back(u8(QXEGetString4W(results, QXEVariableText, links, i)) + " " +
                          u8(QXEGetString4W(results, QXEVariableText, var(u"linkstypes"), i)) + " " +
                          std::to_string(QXEGetInteger7EZ(results, QXEVariableInteger, var(u"links_line"), i)) + " " +
                          std::to_string(QXEGetInteger7EZ(results, QXEVariableInteger, var(u"links_flags"), i)));
        return out;
    };
    const int64_t styled = validateFile(configuration, page);
    ASSERT_GE(styled, 0);
    EXPECT_EQ(linksOf(styled), (std::vector<std::string>{"base.css @import 4 128", "img/a.png url() 5 0", "b.png url() 8 0"}));
    const int64_t validated = validateFile(configuration, sheet);
    ASSERT_GE(validated, 0);
    const std::vector<std::string> sheetLinks{"print.css @import 1 128", "../img/missing.png url() 3 0", "a b.cur url() 5 0"};
    EXPECT_EQ(linksOf(validated), sheetLinks);
    // A sheet's links start from the sheet's own address. The sheet lies directly in the temporary
    // folder, so ".." leads to that folder's parent, which is the file's path with two parts taken
    // off.
    EXPECT_EQ(u16(QXEGetString8W(validated, QXEAbsoluteLink, u"../img/missing.png")),
              u16("file://" + std::filesystem::path(sheet).parent_path().parent_path().string() + "/img/missing.png"));
    // Asked for its links only: the same links, and no message about the check it did not ask for.
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    ASSERT_GE(job, 0);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeLinksOnly);
    QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
    QXESetStringW(job, QXEJobTextFile, u16(sheet).c_str());
    const int64_t linksOnly = QXERunJob(0, configuration, job, 0);
    // The job is freed before its result is read: a result stands on its own and has to stay
    // usable without the job.
    QXEFreeHandle(job, QXEFreeOne);
    ASSERT_GE(linksOnly, 0);
    EXPECT_EQ(linksOf(linksOnly), sheetLinks);
    EXPECT_TRUE(readMessages(linksOnly).empty());
}

// A sheet's references are read as browsers tokenize the sheet: an @import names the string or
// url() after it however it is written, a url() with a space in it names nothing, and escapes,
// comments and non-ASCII text before a reference leave it whole, at its line and character.
TEST_F(Validation, StyleSheetReferencesAreReadAsBrowsersTokenizeTheSheet)
{
    // The strings in the expectation hold address, type, line and character. The place is where
    // the reference starts: the @ of an @import, the u of a url(. In "p { background: url(ok.png)
    // }" sixteen characters stand before it, so it is at 17.
    const struct {
        const char* sheet;
        std::vector<std::string> links;  // address, type, line and character
    } cases[] = {
        {"@IMPORT /* first */ url( \"a.css\" ) screen;\n", {"a.css @import 1 1"}},
        {"@import 'b.css';\np { background: url(b\\ c.png) }\n", {"b.css @import 1 1", "b c.png url() 2 17"}},
        {"p { background: url(a b.png) }\nq { background: url(ok.png) }\n", {"ok.png url() 2 17"}},
        {"/* url(no.png) */ p::before { content: \"\u00e9url(no.png)\" } p { background: \u00e9; x: url(\U0001F600.png) }\n",
         {"\U0001F600.png url() 1 79"}},
        {"@import notastring; p { background: Url(z.png) }\n", {"z.png url() 1 37"}},
        {"p { background: myurl(no.png) image(url(in.png)) }\n", {"in.png url() 1 37"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        const int64_t results = validateFile(configuration, dir.write("refs.css", c.sheet));
        ASSERT_GE(results, 0);
        auto var = [&](const char16_t* name) { return QXEGetInteger4EZW(results, QXEVariableIndex, name); };
        // Built like linksOf in the test above, but with the character in place of the flags, as
        // the exact position is what these cases are about.
        std::vector<std::string> links;
        for (int64_t i = 0; i < QXEGetInteger2EZ(results, QXEVariableLength, var(u"links")); ++i)
            links.push_back(u8(QXEGetString4W(results, QXEVariableText, var(u"links"), i)) + " " +
                            u8(QXEGetString4W(results, QXEVariableText, var(u"linkstypes"), i)) + " " +
                            std::to_string(QXEGetInteger7EZ(results, QXEVariableInteger, var(u"links_line"), i)) + " " +
                            std::to_string(QXEGetInteger7EZ(results, QXEVariableInteger, var(u"links_char"), i)));
        EXPECT_EQ(links, c.links);
        QXEFreeHandle(results, QXEFreeOne);
    }
}

// Every image candidate of an img's or a source's srcset is a link of its own, an image at the
// element's place; an address the element names already is listed once.
TEST_F(Validation, ImageCandidatesOfSrcsetAreLinks)
{
    // The addresses expected from each element, in order. In "d,1.png,, d,2.png 2x" a comma inside
    // an address belongs to it and only those at its end separate, which gives "d,1.png" and
    // "d,2.png". A comma within brackets does not separate either, so the case of e2.png has two
    // candidates. A srcset of nothing but a comma adds no link.
    const struct {
        const char* element;
        std::vector<std::string> links;  // type and address
    } cases[] = {
        {"<img src=\"a.png\" srcset=\"a.png 1x, b-2x.png 2x\" alt=\"a\">", {"img a.png", "srcset b-2x.png"}},
        {"<img src=\"c.png\" srcset=\"c-480.png 480w,c-800.png 800w\" sizes=\"50vw\" alt=\"c\">",
         {"img c.png", "srcset c-480.png", "srcset c-800.png"}},
        {"<img src=\"d.png\" srcset=\"d,1.png,, d,2.png 2x\" alt=\"d\">", {"img d.png", "srcset d,1.png", "srcset d,2.png"}},
        {"<img src=\"e.png\" srcset=\" e2.png 2x (future, descriptor), e3.png 3x \" alt=\"e\">",
         {"img e.png", "srcset e2.png", "srcset e3.png"}},
        {"<img src=\"f.png\" srcset=\" , \" alt=\"f\">", {"img f.png"}},
        {"<picture><source srcset=\"../img/none.webp\" type=\"image/webp\"><img src=\"g.png\" alt=\"g\"></picture>",
         {"srcset ../img/none.webp", "img g.png"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // The element is put on a line of its own, the fourth, so one expected line number serves
        // all the cases.
        const std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body>\n<p>\n" +
                                 std::string(c.element) + "\n</p></body></html>\n";
        const int64_t results = validateFile(configuration, dir.write("srcset.html", page));
        ASSERT_GE(results, 0);
        auto var = [&](const char16_t* name) { return QXEGetInteger4EZW(results, QXEVariableIndex, name); };
        std::vector<std::string> links;
        for (int64_t i = 0; i < QXEGetInteger2EZ(results, QXEVariableLength, var(u"links")); ++i) {
            links.push_back(u8(QXEGetString4W(results, QXEVariableText, var(u"linkstypes"), i)) + " " +
                            u8(QXEGetString4W(results, QXEVariableText, var(u"links"), i)));
            // A candidate has the place of its element, not its own place within the attribute.
            // The flag is tested by masking, as a link may carry other flags besides.
            EXPECT_EQ(QXEGetInteger7EZ(results, QXEVariableInteger, var(u"links_line"), i), 4) << links.back();
            EXPECT_EQ(QXEGetInteger7EZ(results, QXEVariableInteger, var(u"links_flags"), i) & QXELinkImage, QXELinkImage)
                << links.back();
        }
        EXPECT_EQ(links, c.links);
        QXEFreeHandle(results, QXEFreeOne);
    }
}

// Without a base element the page's own address is the starting point: for a file that is its
// folder as a file address, and the page's name, here one with a space, does not appear in the
// result.
TEST_F(Validation, LinksOfALocalFileWithoutBaseResolveToFileAddresses)
{
    TempDir dir;
    const std::string path = dir.write("page one.html", "<p><a href=\"b.html\">b</a></p>\n");
    const int64_t results = validateFile(configuration, path);
    EXPECT_EQ(u16(QXEGetString8W(results, QXEAbsoluteLink, u"b.html")),
              u"file://" + u16(dir.path()) + u"/b.html");
    // A memory job with a label has no address to start from.
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(job, QXEJobTextAppendLines, u"<a href=\"b.html\">b</a>");
    QXESetStringW(job, QXEJobTextFile, u"Not Available");
    const int64_t r2 = QXERunJob(0, configuration, job, 0);
    // The label is not an address, so a relative link cannot be made absolute. The answer is an
    // empty text and not null, and the reason can be read from the result.
    EXPECT_EQ(u16(QXEGetString8W(r2, QXEAbsoluteLink, u"b.html")), u"");
    EXPECT_FALSE(u16(QXEGetStringW(r2, QXEResultTextLinkProblem)).empty());
}

// rel is a token list: "nofollow" anywhere in it, in any case, marks a, area and form links.
TEST_F(Validation, NofollowLinksCarryTheEnginesMark)
{
    // The attribute is compared by whole words: "nofollow" is found behind two spaces, in other
    // case, or before a line break, while "nofollowing" is a different word. The addresses l0 to
    // l7 tell the cases apart below, so a new case needs an address of its own.
    const struct {
        const char* element;
        uint32_t marked;
    } cases[] = {
        {"<a rel=\"nofollow\" href=\"l0.html\">x</a>", QXELinkMarked},
        {"<a rel=\"external  NoFollow\" href=\"l1.html\">x</a>", QXELinkMarked},
        {"<a rel=\"nofollow\nnoopener\" href=\"l2.html\">x</a>", QXELinkMarked},
        {"<a rel=\"nofollowing\" href=\"l3.html\">x</a>", 0},
        {"<a href=\"l4.html\">x</a>", 0},
        {"<map name=\"m\"><area rel=\"nofollow\" href=\"l5.html\" alt=\"a\"></map>", QXELinkMarked},
        {"<form rel=\"nofollow\" action=\"l6.html\"></form>", QXELinkMarked},
        {"<link rel=\"stylesheet\" href=\"l7.css\">", 0},
    };
    std::string page = "<!DOCTYPE html><html><head><title>t</title></head><body>\n";
    for (const auto& c : cases)
        page += std::string(c.element) + "\n";
    page += "</body></html>\n";
    TempDir dir;
    const int64_t results = validateFile(configuration, dir.write("rel.html", page));
    const int64_t links = QXEGetInteger4EZW(results, QXEVariableIndex, u"links");
    const int64_t flags = QXEGetInteger4EZW(results, QXEVariableIndex, u"links_flags");
    // The number has to be right first: the loop below runs over the cases but reads the links by
    // the same index.
    ASSERT_EQ(QXEGetInteger2EZ(results, QXEVariableLength, links), int64_t(std::size(cases)));
    for (int64_t i = 0; i < int64_t(std::size(cases)); ++i) {
        const std::string link = u8(QXEGetString4W(results, QXEVariableText, links, i));
        // Finds the case by its quoted address, so the order of the links does not matter. The
        // result is used without a check, so each link must come back exactly as written in one of
        // the cases.
        const auto& c = *std::find_if(std::begin(cases), std::end(cases), [&](const auto& k) {
            return std::string(k.element).find("\"" + link + "\"") != std::string::npos;
        });
        // Masks out the one flag, since the others differ by element, as with the style sheet's.
        EXPECT_EQ(uint32_t(QXEGetInteger7EZ(results, QXEVariableInteger, flags, i)) & QXELinkMarked, c.marked) << c.element;
    }
}

// A root-relative link of a local page under a mapped folder starts from that folder, as the web
// server that publishes the folder takes it; elsewhere it starts from the disk's root.
TEST_F(Validation, RootRelativeLinksOfAMappedFolderStartFromTheFolder)
{
    TempDir dir;
    const std::string site = dir.path() + "/site";
    std::filesystem::create_directories(site + "/docs");
    const std::string page = dir.write("site/docs/page.html", "<p><a href=\"/p01.html\">p</a></p>\n");
    const std::string outside = dir.write("elsewhere.html", "<p><a href=\"/p01.html\">p</a></p>\n");
    // The mapping is a folder and the address it is published at, with a bar between them. It
    // belongs to the configuration and is set before the page is validated.
    ASSERT_EQ(QXESetStringW(configuration, QXEConfigTextPathMappings, u16(site + "|http://127.0.0.1:8080/").c_str()), 0);
    const int64_t mapped = validateFile(configuration, page);
    const std::u16string root = u"file://" + u16(site);
    // A link starting with "/" begins at the mapped folder. Dot segments cannot climb out of it:
    // "/../../etc/passwd" ends at "etc/passwd" inside the folder. A plain name still starts from
    // the page's own folder, docs, and a link starting with "//" names a host, so the mapping
    // leaves it alone.
    const struct {
        const char16_t* link;
        std::u16string absolute;
    } cases[] = {
        {u"/p01.html", root + u"/p01.html"},
        {u"/docs/../img/a.png?x=1#top", root + u"/img/a.png?x=1#top"},
        {u"/../../etc/passwd", root + u"/etc/passwd"},
        {u"p02.html", root + u"/docs/p02.html"},
        {u"//cdn.example.org/x.js", u"file://cdn.example.org/x.js"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(u16(QXEGetString8W(mapped, QXEAbsoluteLink, c.link)), c.absolute) << u8(c.link);
    // The same configuration, but a page that lies outside the folder: the mapping does not apply,
    // and the link starts at the root of the disk.
    const int64_t unmapped = validateFile(configuration, outside);
    EXPECT_EQ(u16(QXEGetString8W(unmapped, QXEAbsoluteLink, u"/p01.html")), u"file:///p01.html");
}

// For each kind of source the result has to name the code page it was read with and say whether a
// byte order mark was there. 65001 is UTF-8, 1252 is Windows-1252 and 1200 is UTF-16 with the low
// byte first.
TEST_F(Validation, CodePageAndByteOrderMarkOfTheSource)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        int64_t codePage, bom;
    } cases[] = {
        {"bom.html", "\xEF\xBB\xBF<p>caf\xC3\xA9 <foo>x</foo></p>\n", 65001, 1},
        {"plain.html", "<p>caf\xC3\xA9 <foo>x</foo></p>\n", 65001, 0},
        {"ansi.html", "<p>caf\xE9 <foo>x</foo></p>\n", 1252, 0},
        {"utf16.html", std::string("\xFF\xFE<\0p\0>\0\xE9\0 \0<\0f\0o\0o\0>\0x\0<\0/\0f\0o\0o\0>\0\n\0", 34), 1200, 1},
    };
    for (const auto& c : cases) {
        const int64_t results = validateFile(configuration, dir.write(c.name, c.bytes));
        ASSERT_GE(results, 0) << c.name;
        EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntCodePage), c.codePage) << c.name;
        EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntByteOrderMark), c.bom) << c.name;
        bool unknown = false;
        for (const auto& m : readMessages(results))
            unknown |= m.text == u"<foo> is not recognized!" && m.line == 1;
        EXPECT_TRUE(unknown) << c.name;
    }
}

// A file reads as UTF-8 when all of it is valid UTF-8, wherever its other characters stand among
// runs of ASCII; one byte that is not UTF-8 anywhere makes it code page 1252.
TEST_F(Validation, SourcesAreReadAsUtf8OnlyWhenEveryByteIs)
{
    TempDir dir;
    // The lengths put the first special character at different distances from the start, many of
    // them next to a multiple of 8. With the "<p>" in front it stands at byte lead + 3, so a lead
    // of 5 puts it at byte 8.
    for (size_t lead : {0, 1, 5, 7, 8, 9, 15, 16, 17, 40}) {
        for (const std::string& other : {std::string("\xC3\xA9"), std::string("\xE2\x82\xAC"),
                                         std::string("\xF0\x9F\x98\x80"), std::string("\xE9")}) {
            const std::string ascii(lead, 'a');
            // The character comes twice with a gap of lead % 11 letters, which is 9 for a lead of
            // 9 and 7 for 40. A lead of 0 puts the two side by side.
            const std::string line = ascii + other + std::string(lead % 11, 'b') + other + "z";
            const std::string path = dir.write("mixed.html", "<p>" + line + "\n");
            int64_t job = -1;
            const int64_t results = validateFile(configuration, path, -1, &job);
            ASSERT_GE(results, 0);
            // The lone byte 0xE9 starts a sequence that the letters behind it do not continue, so
            // it is not valid UTF-8. The other three are complete sequences of 2, 3 and 4 bytes.
            const bool utf8 = other != "\xE9";
            SCOPED_TRACE(std::to_string(lead) + (utf8 ? " UTF-8" : " 1252"));
            EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntCodePage), utf8 ? 65001 : 1252);
            // What the line reads as in code page 1252, where 0xE9 is é, written in UTF-8 so that
            // both kinds of case can go through the same conversion.
            const std::string asUtf8 = ascii + "\xC3\xA9" + std::string(lead % 11, 'b') + "\xC3\xA9z";
            const std::u16string expected = KyWide::fromUtf8(utf8 ? line : asUtf8);
            EXPECT_EQ(u16(QXEGetString2W(job, QXEJobSourceLine, 0)), u"<p>" + expected);
        }
    }
}

// Every job type the engine names is a check or a tool it runs; a number that names none is refused.
TEST_F(Validation, ANumberThatIsNoJobTypeIsRefused)
{
    // The number is refused when it is set, so a job cannot be run with a type the engine does not
    // have.
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    EXPECT_LT(QXESetInteger(job, QXEJobIntType, 99), 0);
}

// Two job types that do not validate: one collects the links of a document, the other checks links
// it is given.
TEST_F(Validation, LinkExtractionOnlyAndTheLinkCheckJob)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(job, QXEJobTextAppendLines, u"<p><a href=\"x.html\">x</a><foo></foo>");
    QXESetInteger(job, QXEJobIntType, QXEJobTypeLinksOnly);
    const int64_t results = QXERunJob(0, configuration, job, 0);
    // The unknown element would bring a message in a validation. Here there are none, although the
    // page is still read and its one link is found.
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntMessages), 0);
    EXPECT_EQ(QXEGetInteger2EZ(results, QXEVariableLength, QXEGetInteger4EZW(results, QXEVariableIndex, u"links")), 1);
    // This job gets neither a document nor links. For other types a job without a source fails, as
    // AMissingDocumentFailsTheRunWithTheReason shows, but this one has to return a result handle.
    const int64_t check = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(check, QXEJobIntType, QXEJobTypeLinkCheck);
    EXPECT_GE(QXERunJob(0, configuration, check, 1), 0) << "no link was handed over, but the job runs";
    // Read after the run: with no link to check, no link thread may be left running.
    EXPECT_EQ(QXEGetInteger3EZ(QXEGlobalIntLinkThreads), 0);
}
