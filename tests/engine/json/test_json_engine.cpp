// JSON through the engine library: JSON documents by their names (.json, .webmanifest, .jsonl,
// .ndjson) and as JSON jobs from memory, the JSON blocks of pages at their places, and what the
// configuration and the mode do to JSON messages.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace enginetest;

namespace {

// Every message of a result as "line:character type rule [category] id text".
std::string listed(int64_t results)
{
    std::string out;
    const int64_t n = QXEGetIntegerEZ(results, QXEResultIntMessages);
    for (int64_t i = 1; i <= n; ++i) {
        const int64_t type = QXEGetInteger2EZ(results, QXEMessageType, i);
        out += std::to_string(QXEGetInteger2EZ(results, QXEMessageLine, i)) + ":" +
               std::to_string(QXEGetInteger2EZ(results, QXEMessageCharacter, i)) +
               (type == QXETypeError ? " error " : type == QXETypeWarning ? " warning " : " other ") +
               u8(QXEGetString2W(results, QXEMessageRule, i)) + " [" + u8(QXEGetString2W(results, QXEMessageCategory, i)) +
               "] " + std::to_string(QXEGetInteger2EZ(results, QXEMessageId, i) - QXEMessageIdJsonFirst) + " " +
               u8(QXEGetString2W(results, QXEMessageText, i)) + "\n";
    }
    return out;
}

// Only the messages of the JSON rules.
std::string jsonListed(int64_t results)
{
    std::string all = listed(results), out;
    for (size_t at = 0, end; at < all.size(); at = end + 1) {
        end = all.find('\n', at);
        const std::string line = all.substr(at, end - at);
        if (line.find(" json.") != std::string::npos)
            out += line + "\n";
    }
    return out;
}

class JsonEngine : public ValidatorTest {
protected:
    std::string file(const std::string& name, const std::string& bytes, int32_t mode = -1)
    {
        const int64_t results = validateFile(configuration, dir.write(name, bytes), mode);
        EXPECT_GT(results, 0);
        std::string out = listed(results);
        QXEFreeHandle(results, QXEFreeOne);
        return out;
    }
    TempDir dir;
};

}  // namespace

// A file named as JSON is checked as JSON whatever job asked for it: every fault with its line,
// character, severity, rule id, category and message id; JSON Lines and NDJSON line by line.
TEST_F(JsonEngine, JsonDocumentsAreCheckedByTheirNames)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* messages;
    } cases[] = {
        {"data.json", "{\"a\": [1, 2]}\n", ""},
        {"data.json", "{\n  \"a\": 1,\n  \"b\": [1, 2,],\n}\n",
         "3:14 error json.syntax [JSON] 0 Invalid JSON: a comma stands before \"]\": JSON allows none after the last element.\n"},
        {"DATA.JSON", "{\"a\": 1, \"a\": 9007199254740993}",
         "1:10 warning json.duplicate-key [JSON] 4 The name \"a\" is given twice in one object (first at line 1, column 2); readers differ on which value they keep.\n"
         "1:15 warning json.precision [JSON] 5 The number 9007199254740993 cannot be held exactly as a double-precision number; readers that use those (JavaScript among them) read it as 9007199254740992.\n"},
        {"bom.json", "\xef\xbb\xbf[]",
         "1:1 warning json.bom [JSON] 3 The text begins with a byte order mark (U+FEFF), which a JSON text must not have; it is skipped here, but other readers may refuse the text.\n"},
        {"latin1.json", "[\"caf\xe9\"]", "1:6 error json.encoding [JSON] 2 A JSON text must be UTF-8: the byte 0xE9 is not UTF-8.\n"},
        {"site.webmanifest", "{\"name\": \"Site\", \"icons\": [{\"src\": \"i.png\" \"sizes\": \"48x48\"}]}",
         "1:44 error json.syntax [JSON] 0 Invalid JSON: expected \",\" or \"}\" but found \"\"\".\n"},
        {"log.jsonl", "{\"a\": 1}\n{\"a\": 2,}\n\n[3]\n{\"a\": 4\n",
         "2:9 error json.syntax [JSON] 0 Invalid JSON: a comma stands before \"}\": JSON allows none after the last member.\n"
         "5:8 error json.syntax [JSON] 0 Invalid JSON: expected \",\" or \"}\" but found the end of the line.\n"},
        {"log.ndjson", "[1]\n[2] [3]\n", "2:5 error json.syntax [JSON] 0 Invalid JSON: expected the end of the line after its value but found \"[\".\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file(c.name, c.bytes), c.messages);
    }
    // The mode counts as for any message: errors only leaves the warnings out.
    EXPECT_EQ(file("w.json", "{\"a\": 1, \"a\": 2}", QXEModeErrorsOnly), "");
}

// A JSON job of the editor's text (its lines in memory), as F6 sends it for a JSON document.
TEST_F(JsonEngine, AJsonJobOfLinesInMemoryIsChecked)
{
    for (const int32_t type : {QXEJobTypeJson, QXEJobTypeJsonVariant}) {
        const int64_t job = QXEGetNewHandle(QXEKindJob);
        ASSERT_GE(job, 0);
        ASSERT_EQ(QXESetInteger(job, QXEJobIntType, type), 0);
        for (const char16_t* line : {u"{", u"  \"a\": tru", u"}"})
            ASSERT_EQ(QXESetStringW(job, QXEJobTextAppendLines, line), 0);
        const int64_t results = QXERunJob(0, configuration, job, 0);
        ASSERT_GT(results, 0);
        EXPECT_EQ(listed(results),
                  "2:8 error json.syntax [JSON] 0 Invalid JSON: \"tru\" is not a value (the words JSON knows are true, false and null).\n");
        QXEFreeHandle(results, QXEFreeOne);
        QXEFreeHandle(job, QXEFreeOne);
    }
}

// The JSON blocks of a page (JSON and JSON-LD data blocks, import maps, speculation rules) are
// checked at their places in the page, each fault once; other data blocks and scripts are not
// read as JSON, and an import map's shape is still judged when it is JSON.
TEST_F(JsonEngine, APagesJsonBlocksAreCheckedWhereTheyStand)
{
    const std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>t</title>\n";
    const struct {
        std::string blocks;   // from line 5
        const char* messages;
    } cases[] = {
        {"<script type=\"application/json\">{\"a\": [1, 2]}</script>\n"
         "<script type=\"application/ld+json\">\n{\"@context\": \"https://schema.org\",\n \"name\": \"\u00e9t\u00e9\" \"x\"}\n</script>\n",
         "8:16 error json.syntax [JSON] 0 In element \"script\": Invalid JSON: expected \",\" or \"}\" but found \"\"\".\n"},
        {"<script type=\"importmap\">{\"imports\": {\"a\": \"/a.js\",}}</script>\n",
         "5:52 error json.syntax [JSON] 0 In element \"script\": Invalid JSON: a comma stands before \"}\": JSON allows none after the last member.\n"},
        {"<script type=\"speculationrules\">  {\"prerender\": [{\"where\": {\"href_matches\": \"/*\"}, \"where\": {}}]}</script>\n",
         "5:84 warning json.duplicate-key [JSON] 4 In element \"script\": The name \"where\" is given twice in one object (first at line 5, column 51); readers differ on which value they keep.\n"},
        {"<script type=\"Application/JSON; charset=utf-8\"></script>\n",
         "5:48 error json.syntax [JSON] 0 In element \"script\": Invalid JSON: expected a value but found the end of the text.\n"},
        {"<script type=\"application/manifest+json\">{\"a\":\n\t01}</script>\n",
         "6:2 error json.syntax [JSON] 0 In element \"script\": Invalid JSON: a number must not begin with 0 followed by more digits.\n"},
        {"<script type=\"text/x-template\">{not: json}</script>\n<script>var a = {b: 1};</script>\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        const int64_t results = validateText(configuration, head + c.blocks + "</head>\n<body><p>x</p></body>\n</html>\n");
        ASSERT_GT(results, 0);
        EXPECT_EQ(jsonListed(results), c.messages) << listed(results);
        // One fault, one message: the head's checks say nothing of the same text.
        EXPECT_EQ(listed(results).find("not in the required format"), std::string::npos) << listed(results);
        QXEFreeHandle(results, QXEFreeOne);
    }
    // JSON of the wrong shape is the head check's, once; no JSON message.
    const int64_t results = validateText(configuration, head + "<script type=\"importmap\">{\"imports\": []}</script>\n</head>\n<body><p>x</p></body>\n</html>\n");
    ASSERT_GT(results, 0);
    const std::string all = listed(results);
    EXPECT_EQ(jsonListed(results), "");
    EXPECT_NE(all.find("5:1 error html.content-model [] "), std::string::npos) << all;
    EXPECT_NE(all.find("\"imports\" property of an import map must be"), std::string::npos) << all;
    QXEFreeHandle(results, QXEFreeOne);
}

// A JSON rule's message id can be switched off or retyped, as the engine's other messages can.
TEST_F(JsonEngine, JsonMessagesCanBeDisabledOrRetyped)
{
    // The ids are the rules' rows, which stay as they are.
    constexpr int32_t duplicateKey = QXEMessageIdJsonFirst + 4, precision = QXEMessageIdJsonFirst + 5;
    ASSERT_EQ(QXESetInteger2(configuration, QXEConfigMessageEnabled, duplicateKey, 0), 0);
    ASSERT_EQ(QXESetInteger2(configuration, QXEConfigMessageType, precision, QXETypeError), 0);
    EXPECT_EQ(file("d.json", "{\"a\": 1, \"a\": 12345678901234567890}"),
              "1:15 error json.precision [JSON] 5 The number 12345678901234567890 cannot be held exactly as a double-precision number; readers that use those (JavaScript among them) read it as 1.2345678901234567e+19.\n");
}
