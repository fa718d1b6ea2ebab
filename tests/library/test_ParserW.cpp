// Parse messages: error position, the token found, the excerpt, the quote of the last token and
// resetting the cursor.
#include <gtest/gtest.h>

#include <string>

#include "KyErrorNumbers.h"
#include "KyToken.h"
#include "ParserW.h"

namespace {

std::u16string errorText(const ErrorStore2& e)
{
    return e.text ? std::u16string(e.text->c_str()) : u"";
}

TEST(ParserW, InterpreterMessageNamesTokenLocationAndExcerpt)
{
    StrStoreEx text(u"readFileContents x + 1");
    text.cursor = 17;   // on the token, after a space: the step back lands on the space
    ErrorStore2 errors;
    EXPECT_EQ(ParserW::printErrorMessage(text, errors, u" for FileContents()", u"opening parenthesis",
                                         KyErr::ScriptLeftParExpected, ParserW::ErrorMisplaced),
              0);
    EXPECT_EQ(errors.number, KyErr::ScriptLeftParExpected);
    EXPECT_EQ(errorText(errors), u"misplaced or missing opening parenthesis where token 'x' found for FileContents() "
                                 u"at location 17 (...readFileContents x + 1...)");
    EXPECT_EQ(text.cursor, 19u);   // past the token and its white space
}

TEST(ParserW, ErrorPositionRules)
{
    ErrorStore2 errors;
    // Cursor at 0: no step back; the excerpt holds at most 21 characters.
    StrStoreEx start(u"abcdefghij klmnopqrstuvwxyz0123");
    start.cursor = 0;
    ParserW::printErrorMessage(start, errors, nullptr, u"x", 1, ParserW::ErrorMisplaced);
    EXPECT_EQ(errorText(errors),
              u"misplaced or missing x where token 'abcdefghij' found at location 0 (...abcdefghij klmnopqrst...)");

    // Directly after another non-space character the error position is that character.
    StrStoreEx glued(u"ab*cd");
    glued.cursor = 3;
    ParserW::printErrorMessage(glued, errors, nullptr, nullptr, 2, ParserW::ErrorMisplaced);
    EXPECT_EQ(errorText(errors), u"misplaced or missing  where token '*' found at location 2 (...ab*cd...)");
    EXPECT_EQ(glued.cursor, 3u);

    // Far into a text: 20 characters on each side; tabs and line ends leave the excerpt.
    std::u16string longText(60, u'a');
    longText[25] = u'\t';
    longText[35] = u'\n';
    longText.replace(30, 4, u"zzz ");
    StrStoreEx far(longText.c_str());
    far.cursor = 31;
    ParserW::printErrorMessage(far, errors, u"!", u"y", 3, ParserW::ErrorMisplaced);
    EXPECT_EQ(errorText(errors), u"misplaced or missing y where token 'zzz' found! at location 30 (..."
                                 + std::u16string(19, u'a') + u"zzz " + std::u16string(16, u'a') + u"...)");

    // Past the end: no step back, nothing read, the excerpt clipped.
    StrStoreEx shortText(u"ab");
    shortText.cursor = 9;
    ParserW::printErrorMessage(shortText, errors, nullptr, u"z", 4, ParserW::ErrorMisplaced);
    EXPECT_EQ(errorText(errors), u"misplaced or missing z where token '' found at location 9 (...ab...)");
}

TEST(ParserW, TokenIsNamedEvenWhenAnErrorIsHeldOrTheCharacterIsUnknown)
{
    ErrorStore2 errors;
    errors.setError(5, u"earlier");
    StrStoreEx text(u"a ? b");
    text.cursor = 2;
    ParserW::printErrorMessage(text, errors, nullptr, u"operand", 6, ParserW::ErrorMisplaced);
    EXPECT_EQ(errors.number, 6);   // replaced
    EXPECT_EQ(errorText(errors), u"misplaced or missing operand where token '?' found at location 2 (...a ? b...)");
}

TEST(ParserW, FormatFlagFillsOnlyTheContext)
{
    ErrorStore2 errors;
    StrStoreEx text(u"x %d%n%s y");
    text.cursor = 0;
    ParserW::printErrorMessage(text, errors, u"found '%s' here", u"%n%s", 7, ParserW::ErrorPattern);
    EXPECT_EQ(errors.number, 7);
    EXPECT_EQ(errorText(errors), u"found '%n%s' here (...x %d%n%s y...)");

    text.cursor = 0;
    ParserW::printErrorMessage(text, errors, u"100% sure %d", nullptr, 8, ParserW::ErrorPattern);
    EXPECT_EQ(errorText(errors), u"100% sure %d (...x %d%n%s y...)");

    // A context with conversions other than one string is taken as text, not as a format.
    text.cursor = 0;
    ParserW::printErrorMessage(text, errors, u"%s %s %d", u"t", 9, ParserW::ErrorPattern);
    EXPECT_EQ(errorText(errors), u"%s %s %d (...x %d%n%s y...)");
}

TEST(ParserW, NoFlagsRecordsNothingButMovesTheCursor)
{
    ErrorStore2 errors;
    StrStoreEx text(u"alpha beta");
    text.cursor = 6;
    ParserW::printErrorMessage(text, errors, u"c", u"e", 10, 0);
    EXPECT_FALSE(errors.hasError());
    EXPECT_EQ(text.cursor, 10u);
    EXPECT_EQ(text.tokenState, 0x2u);
}

TEST(ParserW, QuoteForToken)
{
    ErrorStore2 errors;
    StrStoreEx text(u"'a' \"b\" c");
    KyToken::KyTokenClass token;
    ASSERT_TRUE(KyProgramStore::getToken(token, nullptr, text, errors, 0));
    EXPECT_EQ(std::u16string(ParserW::getQuoteForToken(text)), u"'");
    ASSERT_TRUE(KyProgramStore::getToken(token, nullptr, text, errors, 0));
    EXPECT_EQ(std::u16string(ParserW::getQuoteForToken(text)), u"\"");
    ASSERT_TRUE(KyProgramStore::getToken(token, nullptr, text, errors, 0));
    EXPECT_EQ(std::u16string(ParserW::getQuoteForToken(text)), u"");
}

TEST(ParserW, ResetToLastCurrentLocation)
{
    StrStoreEx text(u"abc def");
    text.cursor = 4;
    text.tokenState = 0x3;
    ParserW::resetToLastCurrentLocation(text, 4);   // unchanged: the bit stays
    EXPECT_EQ(text.cursor, 4u);
    EXPECT_EQ(text.tokenState, 0x3u);

    ParserW::resetToLastCurrentLocation(text, 99);   // refused, but the bit is cleared
    EXPECT_EQ(text.cursor, 4u);
    EXPECT_EQ(text.tokenState, 0x1u);

    text.tokenState = 0x2;
    ParserW::resetToLastCurrentLocation(text, 7);   // the length itself is allowed
    EXPECT_EQ(text.cursor, 7u);
    EXPECT_EQ(text.tokenState, 0u);
}

}  // namespace
