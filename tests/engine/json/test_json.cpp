// The JSON reader on its own: the verdict, rule and place of the first finding over a table of
// tricky texts, what is a warning and what refuses a text, JSON Lines, places inside a page,
// and bounded work on hostile input.
#include "QxeJson.h"
#include "QxeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

using namespace qxe::json;
using namespace std::literals;

namespace {

std::string listed(const std::vector<Finding>& found)
{
    std::string out;
    for (const Finding& f : found)
        out += std::string(ruleRow(f.rule).id) + " " + std::to_string(f.at.line) + ":" + std::to_string(f.at.column) + " " + f.text + "\n";
    return out;
}

bool refused(const std::vector<Finding>& found)
{
    for (const Finding& f : found)
        if (ruleRow(f.rule).error)
            return true;
    return false;
}

// Whether every finding's text is UTF-8 (what a message shows of bad bytes must not be them).
bool utf8Texts(const std::vector<Finding>& found)
{
    return std::all_of(found.begin(), found.end(), [](const Finding& f) { return qxe::isValidUtf8(f.text); });
}

// Runs `work` on a thread of its own and waits far longer than it needs.
template <typename F>
auto guarded(F work)
{
    auto future = std::async(std::launch::async, work);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "no answer within a minute";
    return future.get();
}

}  // namespace

// The first finding of each text: its rule and place (columns in UTF-16 units), and whether the
// text is refused. Texts a reader gets wrong easily, each with the fault where it is.
TEST(JsonReader, FindsTheFirstFaultOfEachTextAtItsPlace)
{
    const struct {
        std::string_view text;
        const char* rule;   // of the first finding; empty: none at all
        int64_t line;
        int32_t column;
        bool refused;
    } cases[] = {
        // Accepted as they are.
        {"{\"a\": [1, -0.5e+3, true, false, null, \"\\u00e9\\\"\\/\"]}", "", 0, 0, false},
        {" \t\r\n[]\n", "", 0, 0, false},
        {"\"\\uD834\\uDD1E\"", "", 0, 0, false},
        {"-0", "", 0, 0, false},
        {"1E22", "", 0, 0, false},
        {"[1.7976931348623157e308, 5e-324, 0.1, 9007199254740992]", "", 0, 0, false},
        {"[\"\\u0000\", \"\x7f\"]", "", 0, 0, false},
        // Syntax.
        {"", "json.syntax", 1, 1, true},
        {"   \n  ", "json.syntax", 2, 3, true},
        {"[1,]", "json.syntax", 1, 4, true},
        {"{\"a\":1,}", "json.syntax", 1, 8, true},
        {"[1 2]", "json.syntax", 1, 4, true},
        {"{\"a\" 1}", "json.syntax", 1, 6, true},
        {"{'a': 1}", "json.syntax", 1, 2, true},
        {"{a: 1}", "json.syntax", 1, 2, true},
        {"[1] // note", "json.syntax", 1, 5, true},
        {"[01]", "json.syntax", 1, 2, true},
        {"[-]", "json.syntax", 1, 3, true},
        {"[1.]", "json.syntax", 1, 4, true},
        {"[.5]", "json.syntax", 1, 2, true},
        {"[1e]", "json.syntax", 1, 4, true},
        {"[+1]", "json.syntax", 1, 2, true},
        {"[0x1F]", "json.syntax", 1, 3, true},
        {"[NaN]", "json.syntax", 1, 2, true},
        {"[Infinity]", "json.syntax", 1, 2, true},
        {"[tru]", "json.syntax", 1, 2, true},
        {"[truefalse]", "json.syntax", 1, 2, true},
        {"[True]", "json.syntax", 1, 2, true},
        {"[\"a\tb\"]", "json.syntax", 1, 4, true},
        {"[\"a\nb\"]", "json.syntax", 1, 4, true},
        {"[\"\\x41\"]", "json.syntax", 1, 3, true},
        {"[\"\\u12G4\"]", "json.syntax", 1, 3, true},
        {"[\"abc", "json.syntax", 1, 2, true},
        {"[\"abc\\", "json.syntax", 1, 2, true},
        {"[1]]", "json.syntax", 1, 4, true},
        {"[1] [2]", "json.syntax", 1, 5, true},
        {"[\n  1,\n  2\n", "json.syntax", 4, 1, true},
        {"{\"a\":\n  [1,\n   2,,3]}", "json.syntax", 3, 6, true},
        {"[\xc3\xa9]", "json.syntax", 1, 2, true},
        {"[\"\xf0\x9f\x98\x80\" x]", "json.syntax", 1, 7, true},   // the emoji is two units
        {"[\f]", "json.syntax", 1, 2, true},
        {"[\xc2\xa0]", "json.syntax", 1, 2, true},   // no-break space is no JSON white space
        {"[\x00]"sv, "json.syntax", 1, 2, true},
        // Encoding.
        {"[\"\xff\"]", "json.encoding", 1, 3, true},
        {"[\"\xc0\xaf\"]", "json.encoding", 1, 3, true},       // overlong
        {"[\"\xed\xa0\x80\"]", "json.encoding", 1, 3, true},   // a surrogate in UTF-8
        {"[\"\xf4\x90\x80\x80\"]", "json.encoding", 1, 3, true},   // past U+10FFFF
        {"[\xe9]", "json.encoding", 1, 2, true},
        {"\xff\xfe[\x00]\x00"sv, "json.encoding", 1, 1, true},
        {"[\x00]\x00"sv, "json.encoding", 1, 1, true},
        // Warnings: the text is still JSON.
        {"\xef\xbb\xbf{}", "json.bom", 1, 1, false},
        {"{\"a\": 1, \"b\": 2,\n \"a\": 3}", "json.duplicate-key", 2, 2, false},
        {"{\"a\": 1, \"\\u0061\": 2}", "json.duplicate-key", 1, 10, false},
        {"[{\"a\": 1}, {\"a\": 2}]", "", 0, 0, false},   // one name in two objects
        {"[9007199254740993]", "json.precision", 1, 2, false},
        {"[12345678901234567890]", "json.precision", 1, 2, false},
        {"[0.10000000000000000000000001]", "json.precision", 1, 2, false},
        {"[1e400]", "json.number-range", 1, 2, false},
        {"[-1e400]", "json.number-range", 1, 2, false},
        {"[1e-400]", "json.number-range", 1, 2, false},
        {"[\"\\uD800\"]", "json.lone-surrogate", 1, 3, false},
        {"[\"\\uDC00\\uD800\"]", "json.lone-surrogate", 1, 3, false},
    };
    for (const auto& c : cases) {
        const std::string text(c.text);
        SCOPED_TRACE(text);
        const std::vector<Finding> found = checkJson(text);
        if (!*c.rule) {
            EXPECT_EQ(listed(found), "");
            continue;
        }
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(ruleRow(found[0].rule).id, std::string(c.rule)) << listed(found);
        EXPECT_EQ(found[0].at.line, c.line) << listed(found);
        EXPECT_EQ(found[0].at.column, c.column) << listed(found);
        EXPECT_EQ(refused(found), c.refused) << listed(found);
        EXPECT_TRUE(utf8Texts(found)) << listed(found);
    }
}

// The messages say what was expected and what was found, in words a reader of the text knows.
TEST(JsonReader, SaysWhatWasExpectedAndWhatWasFound)
{
    const struct {
        std::string_view text;
        const char* says;
    } cases[] = {
        {"[1,]", "Invalid JSON: a comma stands before \"]\": JSON allows none after the last element."},
        {"{\"a\": 1 /* c */}", "Invalid JSON: expected \",\" or \"}\" but found \"/\": JSON has no comments."},
        {"{'a': 1}", "Invalid JSON: expected a member name in double quotes but found \"'\": JSON strings are in double quotes."},
        {"[\"\\q\"]", "Invalid JSON: \"\\q\" is no escape of a JSON string (those are \\\" \\\\ \\/ \\b \\f \\n \\r \\t and \\u with four hexadecimal digits)."},
        {"[\"\\\xff\"]", "Invalid JSON: a backslash before the byte 0xFF, which is not UTF-8 is no escape"},
        {"{\"a\":1,\"a\":2}", "The name \"a\" is given twice in one object (first at line 1, column 2)"},
        {"{\"a\\n\":1,\"a\\n\":2}", "The name \"a\\n\" is given twice"},
        {"[9007199254740993]", "The number 9007199254740993 cannot be held exactly as a double-precision number; readers "
                               "that use those (JavaScript among them) read it as 9007199254740992."},
        {"[-1e400]", "The number -1e400 is beyond the range of double-precision numbers; readers that use those "
                     "(JavaScript among them) read it as -Infinity."},
        {"[\"\\uDEAD\"]", "The escape \\uDEAD is half of a surrogate pair"},
        {"[\"\xfc\x83\xbf\xbf\xbf\xbf\"]", "A JSON text must be UTF-8: the bytes 0xFC 0x83 0xBF 0xBF 0xBF 0xBF are not UTF-8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<Finding> found = checkJson(c.text);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].text.find(c.says), 0u) << listed(found);
    }
}

// JSON Lines and NDJSON: each line is a text of its own, so every line's first fault is found at
// its line; blank lines are skipped; a value may not run on to the next line.
TEST(JsonReader, ReadsEachLineOfJsonLinesAsATextOfItsOwn)
{
    Options lines;
    lines.lines = true;
    const std::string text = "{\"a\": 1}\n"
                             "\n"
                             "[1,]\r\n"
                             "  \"fine\"  \r\n"
                             "{\"a\": 1, \"a\": 2} x\n"
                             "[1,\n"
                             "2]\n"
                             "{\"b\": \"\\uD800\"}";
    EXPECT_EQ(listed(checkJson(text, {}, lines)),
              "json.syntax 3:4 Invalid JSON: a comma stands before \"]\": JSON allows none after the last element.\n"
              "json.duplicate-key 5:10 The name \"a\" is given twice in one object (first at line 5, column 2); readers differ on which value they keep.\n"
              "json.syntax 5:18 Invalid JSON: expected the end of the line after its value but found \"x\".\n"
              "json.syntax 6:4 Invalid JSON: expected a value but found the end of the line.\n"
              "json.syntax 7:2 Invalid JSON: expected the end of the line after its value but found \"]\".\n"
              "json.lone-surrogate 8:8 The escape \\uD800 is half of a surrogate pair without its other half: it names no character, and readers differ on what they make of it.\n");
    // The same text as one JSON text stops at its first fault.
    EXPECT_EQ(checkJson(text).size(), 1u);
}

// A block inside a page starts at its element's place: its first line's columns count on from
// there, its later lines from 1.
TEST(JsonReader, CountsPlacesFromWhereABlockStands)
{
    Options block;
    block.bytes = false;
    const std::vector<Finding> first = checkJson("{\"a\": tru}", {7, 31}, block);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].at.line, 7);
    EXPECT_EQ(first[0].at.column, 37);
    EXPECT_EQ(first[0].end.column, 40);
    const std::vector<Finding> later = checkJson("\n  {\"a\":\n   1 2}", {7, 31}, block);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].at.line, 9);
    EXPECT_EQ(later[0].at.column, 6);
    // In a page the text is the page's: a byte order mark is a character like any other.
    EXPECT_TRUE(refused(checkJson("\xef\xbb\xbf{}", {1, 1}, block)));
    EXPECT_TRUE(isJson(" {\"a\": [1, 2e5]} "));
    EXPECT_FALSE(isJson("{\"a\": [1, 2e5]"));
    EXPECT_TRUE(isJson("{\"a\": 1, \"a\": 2}"));   // warnings leave it JSON
}

// Hostile input: deep nesting refused at the level past the limit, without recursion; NUL bytes,
// bytes that are not UTF-8 and a megabyte on one line read to the end in bounded work, and the
// findings of a text full of faults capped.
TEST(JsonReader, ReadsHostileInputInBoundedWork)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::vector<Finding> nested = guarded([&] { return checkJson(deep); });
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_STREQ(ruleRow(nested[0].rule).id, "json.depth");
    EXPECT_EQ(nested[0].at.column, int32_t(DepthLimit) + 1);
    const std::string atLimit = std::string(DepthLimit, '[') + std::string(DepthLimit, ']');
    EXPECT_EQ(listed(guarded([&] { return checkJson(atLimit); })), "");
    const std::string objects = [] {
        std::string s;
        for (int k = 0; k < 100000; ++k)
            s += "{\"a\":";
        return s;
    }();
    EXPECT_STREQ(ruleRow(guarded([&] { return checkJson(objects); })[0].rule).id, "json.depth");

    std::string line = "[";
    for (int k = 0; k < 100000; ++k)
        line += "\"x\\u00e9\", 1.25, ";
    line += "null]";
    ASSERT_GT(line.size(), size_t(1) << 20);
    EXPECT_EQ(listed(guarded([&] { return checkJson(line); })), "");

    // A megabyte of bytes in a string, none of them a quote, a backslash or a control character.
    std::string binary = "[\"" + std::string(1 << 20, ' ');
    for (size_t k = 2; k < binary.size(); ++k)
        binary[k] = char(0x20 + (k * 131 + 7) % 224);
    for (size_t k = 2; k < binary.size(); ++k)
        binary[k] = binary[k] == '"' || binary[k] == '\\' ? 'x' : binary[k];
    const std::vector<Finding> noise = guarded([&] { return checkJson(binary); });
    EXPECT_TRUE(refused(noise));
    EXPECT_EQ(noise.size(), Options().maxFindings);
    EXPECT_STREQ(ruleRow(noise[0].rule).id, "json.encoding");
    EXPECT_TRUE(utf8Texts(noise)) << listed(noise);

    std::string bad = "[\"";
    for (int k = 0; k < 200000; ++k)
        bad += "\xff a";
    bad += "\"]";
    Options few;
    few.maxFindings = 50;
    const std::vector<Finding> capped = guarded([&] { return checkJson(bad, {}, few); });
    EXPECT_EQ(capped.size(), 50u);
    EXPECT_EQ(capped.back().at.column, 3 + 49 * 3);
}
