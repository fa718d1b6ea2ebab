// The command language's quoting pair: every word comes back whole through quote and next, a line
// of quoted words splits back into those words, and text without double quotes splits as
// getNextWord does.
#include "KyCommandWord.h"
#include "KyWide.h"
#include "StrStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string u8(const std::u16string& s) { return KyWide::toUtf8(s); }

// Words that a plain split at white space would break or lose: inner blanks, tabs and line breaks,
// double quotes at either end, and the empty word.
const std::vector<std::u16string> wordsThatNeedCare = {
    u"a b", u"\t", u"x\"y", u"\" -FileExit", u"", u"\"", u"\"\"", u"plain", u"/tmp/my file.html",
    u"tab\there", u"line\nbreak", u"end \"", u"-Quit",
};

TEST(KyCommandWord, QuoteThenNextGivesTheWordBackAsOneWord)
{
    for (const std::u16string& word : wordsThatNeedCare) {
        for (const std::u16string& quoted : {KyCommandWord::quote(word), KyCommandWord::quoteAlways(word)}) {
            // The two blanks must still be there afterwards: next takes the word and its quotes
            // off the front and leaves the separator for the following call.
            std::u16string text = quoted + u"  rest";
            std::u16string back;
            ASSERT_TRUE(KyCommandWord::next(text, back)) << u8(word);
            EXPECT_EQ(u8(back), u8(word));
            EXPECT_EQ(u8(text), "  rest") << u8(word);
        }
    }
}

TEST(KyCommandWord, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(u8(KyCommandWord::quote(u"page.html")), "page.html");
    EXPECT_EQ(u8(KyCommandWord::quote(u"a b")), "\"a b\"");
    // A double quote inside a word is written twice, so x"y becomes "x""y" with the outer pair.
    EXPECT_EQ(u8(KyCommandWord::quote(u"x\"y")), "\"x\"\"y\"");
    // Without its quotes an empty word would vanish from the line.
    EXPECT_EQ(u8(KyCommandWord::quote(u"")), "\"\"");
    EXPECT_EQ(u8(KyCommandWord::quoteAlways(u"page.html")), "\"page.html\"");
}

TEST(KyCommandWord, AJoinedLineSplitsIntoItsWords)
{
    std::u16string line;
    for (const std::u16string& word : wordsThatNeedCare)
        KyCommandWord::append(line, word);
    std::vector<std::u16string> back;
    std::u16string word;
    // The return value ends the loop, not an empty word, because the list holds an empty word that
    // must come back too.
    while (KyCommandWord::next(line, word))
        back.push_back(word);
    ASSERT_EQ(back.size(), wordsThatNeedCare.size());
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(u8(back[i]), u8(wordsThatNeedCare[i]));
}

TEST(KyCommandWord, TextWithoutQuotesSplitsAsGetNextWord)
{
    for (const char16_t* text : {u"  one two\tthree ", u"-Quit", u"\t-b2X  list.txt", u"   ", u""}) {
        StrStore theirs(text);
        std::u16string ours(text);
        // Both texts shrink in step, one word a round, so a difference in what is left over shows
        // up in the next round.
        for (;;) {
            StrStore expected;
            StrStore::getNextWord(expected, theirs, 7);
            std::u16string got;
            const bool found = KyCommandWord::next(ours, got);
            EXPECT_EQ(u8(got), KyWide::toUtf8(expected.c_str())) << KyWide::toUtf8(text);
            // getNextWord signals the end by an empty word. That matches the result of next here
            // because these texts have no quotes and so no empty words.
            EXPECT_EQ(found, expected.getLength() > 0);
            if (!found) break;
        }
    }
}

TEST(KyCommandWord, StrStoreFormTakesTheWordOffTheText)
{
    StrStore text(u"\"my file.html\" -Quit");
    StrStore word;
    ASSERT_TRUE(KyCommandWord::next(text, word));
    EXPECT_EQ(KyWide::toUtf8(word.c_str()), "my file.html");
    EXPECT_EQ(KyWide::toUtf8(text.c_str()), " -Quit");
}

}  // namespace
