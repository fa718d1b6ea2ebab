// The texts of date, time and colour insertion and of the reference conversions: every date and
// time form at a fixed moment, the engine's own picture letters, failures of bad pictures, the
// submenu captions, colours, and the conversions with their counts and status texts.
#include "../core/CoreTestSupport.h"
#include "KyInsertTexts.h"

#include "KyDateTime.h"
#include "KyWide.h"

#include <gtest/gtest.h>

namespace {

using coretest::u8;

// 5 March 2024 (a Tuesday), 14:07:09.
SYSTEMTIME moment()
{
    SYSTEMTIME t;
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wDayOfWeek = 2;
    t.wHour = 14;
    t.wMinute = 7;
    t.wSecond = 9;
    return t;
}

TEST(KyDateTimeText, FixedFormatsHaveNoLeadingZerosAndATwelveHourClock)
{
    const KyClock::LocaleNames& locale = KyClock::userLocale();
    // The names come from the user's locale, so the expected text holds in any language. Both
    // tables start at 0: dayNames[2] is the Tuesday of moment() and monthNames[2] is March, one
    // less than its wMonth of 3.
    const std::u16string full = locale.dayNames[2] + u", " + locale.monthNames[2] + u" 5, 2024";
    const std::u16string time = u"2:07:09 " + locale.pm;
    // Only the last four forms follow these pictures; the US and full forms show no trace of them.
    // Quoted separators are literal text, and HH is the 24-hour clock, hence 14:07 and not 2:07.
    const KyDateTimePictures configured{u"yyyy'-'MM'-'dd", u"HH':'mm"};
    const struct {
        KyDateTimeForm form;
        std::u16string text;
    } cases[] = {
        {KyDateTimeForm::ShortUSDate, u"3/5/2024"},
        {KyDateTimeForm::FullDate, full},
        {KyDateTimeForm::ShortUSDateTime, u"3/5/2024 " + time},
        {KyDateTimeForm::FullDateTime, full + u" " + time},
        {KyDateTimeForm::Date, u"2024-03-05"},
        {KyDateTimeForm::Time, u"14:07"},
        {KyDateTimeForm::DateTime, u"2024-03-05 14:07"},
        {KyDateTimeForm::TimeDate, u"14:07 2024-03-05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(u8(KyDateTimeText(c.form, moment(), configured)), u8(c.text)) << static_cast<int>(c.form);
}

TEST(KyDateTimeText, TheEnginesPictureLettersBecomeTheDateFunctionsOwn)
{
    // A null text marks a picture whose output holds a month name or an AM/PM mark, which differ
    // between locales, so only its translation is checked. In the last row the only n is quoted,
    // so the picture counts as the date functions' own: hh stays the twelve-hour clock and 14
    // gives 02, where hh:nn:ss turns into HH and gives 14.
    const struct {
        const char16_t* picture;
        bool date;
        const char16_t* translated;
        const char16_t* text;
    } cases[] = {
        // the engine's defaults: minutes as "n", the month as "mm", a 24-hour clock without AM/PM
        {u"yyyy-mm-dd", true, u"yyyy-MM-dd", u"2024-03-05"},
        {u"hh:nn:ss", false, u"HH:mm:ss", u"14:07:09"},
        {u"h:nn am/pm", false, u"h:mm tt", nullptr},
        {u"h:nn a/p", false, u"h:mm t", nullptr},
        {u"d mmmm yyyy", true, u"d MMMM yyyy", nullptr},
        // letters inside quotes are text; pictures in the date functions' own letters stay as they are
        {u"'mm' yyyy", true, u"'mm' yyyy", u"mm 2024"},
        {u"h':'mm tt", false, u"h':'mm tt", nullptr},
        {u"hh'n'mm", false, u"hh'n'mm", u"02n07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.picture));
        const std::u16string picture(c.picture);
        EXPECT_EQ(u8(c.date ? KyDatePictureOf(picture) : KyTimePictureOf(picture)), u8(c.translated));
        if (!c.text) continue;
        // KyDateTimeText gets the untranslated picture and has to translate it itself. Only the
        // picture under test is set, as the form asked for needs just that one.
        KyDateTimePictures pictures;
        (c.date ? pictures.date : pictures.time) = picture;
        EXPECT_EQ(u8(KyDateTimeText(c.date ? KyDateTimeForm::Date : KyDateTimeForm::Time, moment(), pictures)), u8(c.text));
    }
}

TEST(KyDateTimeText, ABadPictureGivesTheFailureTextInItsPlace)
{
    // Both pictures open a quote and never close it, which makes them invalid. Date and time fail
    // separately, so DateTime still joins two parts with a space, each replaced by its own failure
    // text.
    const KyDateTimePictures bad{u"yyyy 'open", u"HH 'open"};
    EXPECT_EQ(u8(KyDateTimeText(KyDateTimeForm::DateTime, moment(), bad)),
              u8(std::u16string(TimeDateClass::DateFailure) + u" " + TimeDateClass::TimeFailure));
    // Without a configured picture the locale's own form is used.
    EXPECT_FALSE(KyDateTimeText(KyDateTimeForm::Date, moment(), {}).empty());
    EXPECT_NE(KyDateTimeText(KyDateTimeForm::Date, moment(), {}), TimeDateClass::DateFailure);
}

TEST(KyDateTimeCaption, QuotesTheTextAndPutsTheLabelInTheShortcutColumn)
{
    // The tab divides the text from the label, which a menu draws in its right-hand shortcut
    // column; the ampersand marks the access key.
    EXPECT_EQ(u8(KyDateTimeCaption(KyDateTimeForm::Date, u"3/5/2024")), "\"3/5/2024\" \t(&Date Only)");
    EXPECT_EQ(u8(KyDateTimeCaption(KyDateTimeForm::TimeDate, u"x")), "\"x\" \t(Ti&me then Date)");
    EXPECT_EQ(u8(KyDateTimeCaption(KyDateTimeForm::FullDate, u"x")), "\"x\" \t(Date with Full Names)");
    EXPECT_EQ(u8(KyDateTimeCaption(KyDateTimeForm::FullDateTime, u"x")), "\"x\"");
}

TEST(KyColorText, RedComesFirstInLowerCaseHex)
{
    // The number holds blue, green and red from the high byte down, so the bytes are written in
    // reverse: 0x0A0B0C has red 0C, green 0B and blue 0A. Its leading zeros have to survive in the
    // text.
    EXPECT_EQ(u8(KyColorText(0x0000FF)), "#ff0000");
    EXPECT_EQ(u8(KyColorText(0x800000)), "#000080");
    EXPECT_EQ(u8(KyColorText(0x0A0B0C)), "#0c0b0a");
}

struct ConversionCase {
    const char* name;
    const char16_t* selection;
    const char16_t* result;
    bool replace;
    const char* status;
};

// Maps the name in a table row to its conversion. The flag true limits KyConvertToReferences to
// characters beyond ASCII. Any name not tested for, such as "chars", ends at the conversion back
// to characters.
KyLineToolResult convert(const std::string& name, StrStore& text)
{
    if (name == "entities") return KyConvertToEntities(text);
    if (name == "all") return KyConvertToReferences(text, false);
    if (name == "nonascii") return KyConvertToReferences(text, true);
    return KyConvertReferencesToChars(text);
}

TEST(KyConversions, ConvertAndCountWhatTheyChanged)
{
    // An ampersand is encoded even when it already begins a reference, so the second row counts 1,
    // while quotes stay. References are written as decimal code points: U+00E9 is 233, and the
    // surrogate pair of U+1F600 gives the single number 128512. Decoding takes named, decimal and
    // hexadecimal forms.
    const ConversionCase cases[] = {
        {"entities", u"a<b>&c", u"a&lt;b&gt;&amp;c", true, "3 characters changed to entities."},
        {"entities", u"&lt; \"q\" 'a'", u"&amp;lt; \"q\" 'a'", true, "1 character changed to entities."},
        {"entities", u"plain", u"plain", false, "No characters were changed to entities."},
        {"all", u"A", u"&#65;", true, "1 character was changed to a character reference."},
        {"all", u"Ab", u"&#65;&#98;", true, "2 characters were changed to character references."},
        {"nonascii", u"plain text", u"plain text", false, "No characters were changed to character references."},
        {"nonascii", u"caf\u00e9 \u20ac", u"caf&#233; &#8364;", true, "2 characters were changed to character references."},
        // a surrogate pair is one character; a lone surrogate stays as it is
        {"nonascii", u"x\U0001F600y", u"x&#128512;y", true, "1 character was changed to a character reference."},
        {"all", u"\xD800", u"\xD800", false, "No characters were changed to character references."},
        {"chars", u"&amp; &#65;", u"& A", true, "2 character references were changed to characters."},
        {"chars", u"&#x1F600;", u"\U0001F600", true, "1 character reference was changed to a character."},
        {"chars", u"a & b", u"a & b", false, "No character references were changed to characters."},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + u8(c.selection));
        StrStore text(c.selection);
        const KyLineToolResult result = convert(c.name, text);
        EXPECT_EQ(u8(std::u16string(text.c_str(), text.getLength())), u8(c.result));
        EXPECT_EQ(result.replace, c.replace);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(u8(result.status), c.status);
    }
}

}  // namespace
