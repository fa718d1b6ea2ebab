// What the dynamic help recognises on a caret line: the '(', ':', '<' and '=' contexts, the order
// in which the two directions look, and the stops at ';', '=' and '>'; the engine's answers come
// from a table.
#include "KyDynamicHelpScan.h"
#include "KyWide.h"
#include "qxeapi.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

// The names this engine knows, by query.
const std::set<std::pair<int32_t, std::u16string>> knownNames = {
    {QXENameCssProperty, u"background-color"}, {QXENameCssProperty, u"color"}, {QXENameCssProperty, u"margin"},
    {QXENameKnownElement, u"div"},             {QXENameKnownElement, u"span"}, {QXENameFunction, u"rgb"},
    {QXENameBeforeColon, u"hover"},            {QXENameAriaAttribute, u"aria-label"},
};

bool knows(int32_t query, const std::u16string& word)
{
    return knownNames.count({query, word}) != 0;
}

struct Case {
    const char* name;
    const char16_t* line;
    int caret;
    const char16_t* word;   // null: nothing recognised
    int kind;
};

const Case cases[] = {
    // The forward direction runs through the rest of the word to its ':'.
    {"PropertyNameBeforeItsColon", u"  background-color: red;", 4, u"background-color", KyDynamicHelpScan::KindCssProperty},
    {"CaretOnTheColon", u"color: red", 5, u"color", KyDynamicHelpScan::KindCssProperty},
    {"ValueLooksBackToItsProperty", u"a { color: red; margin: 0 }", 12, u"color", KyDynamicHelpScan::KindCssProperty},
    // Behind the caret, a ';' ends the ':' context.
    {"SemicolonBehindStopsTheColon", u"color: red; top", 13, nullptr, 0},
    {"AnotherNameBeforeAColon", u"hover: yes", 2, u"hover", KyDynamicHelpScan::KindBeforeColon},
    {"UnknownNameBeforeAColon", u"zzz: 1", 1, nullptr, 0},
    {"FunctionBeforeItsParenthesis", u"color: rgb(1, 2, 3)", 12, u"rgb", KyDynamicHelpScan::KindFunction},
    // A '>' at the caret: the backward direction reaches the element's '<'.
    {"ClosingBracketOfAStartTag", u"<div class=\"x\">", 14, u"div", KyDynamicHelpScan::KindElement},
    {"InsideAnEndTagName", u"</span>", 3, u"span", KyDynamicHelpScan::KindElement},
    {"SpacesAfterTheBracket", u"<  div>", 3, u"div", KyDynamicHelpScan::KindElement},
    {"DoctypeEvenWhenUnknown", u"<!DOCTYPE html>", 4, u"!DOCTYPE", KyDynamicHelpScan::KindElement},
    {"CommentStart", u"<!-- note -->", 6, u"!--", KyDynamicHelpScan::KindElement},
    {"UnknownElement", u"<blink>", 2, nullptr, 0},
    {"RoleAttribute", u"<p role=\"note\">", 4, u"role", KyDynamicHelpScan::KindAria},
    {"KnownAriaAttribute", u"<p aria-label=\"x\">", 6, u"aria-label", KyDynamicHelpScan::KindAria},
    // Another attribute before '=' is not recognised; the element around it is.
    {"OtherAttributeFindsItsElement", u"<div title=\"x\">", 7, u"div", KyDynamicHelpScan::KindElement},
    {"UnknownAriaAttributeFindsItsElement", u"<div aria-zzz=\"x\">", 7, u"div", KyDynamicHelpScan::KindElement},
    {"CaretAtTheEndOfTheLine", u"color:", 6, u"color", KyDynamicHelpScan::KindCssProperty},
    {"PlainText", u"Just some words here", 6, nullptr, 0},
    {"EmptyLine", u"", 0, nullptr, 0},
};

class DynamicHelpScan : public ::testing::TestWithParam<Case> {};

TEST_P(DynamicHelpScan, RecognisesTheNearestContext)
{
    const Case& c = GetParam();
    const KyDynamicHelpScan scan(&knows);
    KyDynamicHelpScan::Found found{u"previous", 3};
    const bool ok = scan.scan(c.line, c.caret, found);
    if (!c.word) {
        EXPECT_FALSE(ok);
        // Nothing recognised leaves the previous word.
        EXPECT_EQ(found.word, u"previous");
        EXPECT_EQ(found.kind, 3);
        return;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(KyWide::toUtf8(found.word), KyWide::toUtf8(c.word));
    EXPECT_EQ(found.kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(Lines, DynamicHelpScan, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(DynamicHelpScanForward, APassedSemicolonOrBracketEndsThoseContextsAhead)
{
    const KyDynamicHelpScan scan(&knows);
    KyDynamicHelpScan::Found found;
    // Ahead of the caret the ':' lies after a ';'; behind it there is nothing.
    EXPECT_FALSE(scan.scan(u"x; color: red", 0, found));
    // A '>' at the caret: the '<' ahead is not a tag start of this position.
    EXPECT_FALSE(scan.scan(u"> <div>", 0, found));
    // Without the '>' the element ahead is found.
    EXPECT_TRUE(scan.scan(u"  <div>", 0, found));
    EXPECT_EQ(found.word, u"div");
}

TEST(DynamicHelpScanForward, AnEngineFailureKnowsNothing)
{
    // Only "yes" counts: a query that fails recognises nothing.
    const KyDynamicHelpScan scan([](int32_t, const std::u16string&) { return false; });
    KyDynamicHelpScan::Found found;
    EXPECT_FALSE(scan.scan(u"color: red", 2, found));
    EXPECT_EQ(found.kind, KyDynamicHelpScan::KindNone);
}

}  // namespace
