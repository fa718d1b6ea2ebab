/*
 * Checks the date and time helpers of TimeDateClass and the calendar and locale functions of
 * KyClock beneath them. Fixed SYSTEMTIME values run through the picture formatters with the
 * invariant names, so those results do not depend on the machine. Tests that read the current
 * clock compare only the shape of the text or its length. The file tests set a known modification
 * time and follow it from FILETIME to calendar fields and local text. The last tests derive
 * pictures from strftime formats and look at the user's locale.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>

#include "LibraryTestText.h"
#include "KyClock.h"
#include "KyDateTime.h"
#include "KyWide.h"

namespace fs = std::filesystem;

namespace {

// Takes values that are no real date, such as month 13, because the failure tests need them. The
// weekday is not set, and the formatter has to work it out: 2024-02-29 prints as Thursday.
SYSTEMTIME makeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    SYSTEMTIME t;
    t.wYear = static_cast<uint16_t>(year);
    t.wMonth = static_cast<uint16_t>(month);
    t.wDay = static_cast<uint16_t>(day);
    t.wHour = static_cast<uint16_t>(hour);
    t.wMinute = static_cast<uint16_t>(minute);
    t.wSecond = static_cast<uint16_t>(second);
    return t;
}

using librarytest::u8;

}  // namespace

TEST(getTimeString, DurationsInWords)
{
    // Once a larger unit appears, all smaller ones follow, even at zero: 3600000 ms gives "1 hour,
    // 0 minutes, 0.00 seconds". The seconds are rounded after the split into units, so 59999 ms
    // reads "60.00 seconds" and not one minute.
    const struct {
        int ms;
        const char16_t* text;
    } cases[] = {
        {0, u"0.00 seconds"},
        {1000, u"1.00 second"},
        {3500, u"3.50 seconds"},
        {59999, u"60.00 seconds"},
        {60000, u"1 minute, 0.00 seconds"},
        {61000, u"1 minute, 1.00 second"},   // exactly one second is singular
        {125000, u"2 minutes, 5.00 seconds"},
        {3600000, u"1 hour, 0 minutes, 0.00 seconds"},
        {86400000, u"1 day, 0 hours, 0 minutes, 0.00 seconds"},
        {90061000, u"1 day, 1 hour, 1 minute, 1.00 second"},
        {2 * 86400000 + 2 * 3600000 + 3500, u"2 days, 2 hours, 0 minutes, 3.50 seconds"},
    };
    for (const auto& c : cases) {
        StrStore out(u"previous text");
        EXPECT_EQ(std::u16string(TimeDateClass::getTimeString(out, c.ms).c_str()), c.text) << c.ms;
    }
}

TEST(getDaysInMonth, LeapYearsAndOddMonths)
{
    // A century is a leap year only if 400 divides it, so 1900 and 2100 have 28 days in February,
    // while 2000 and year 0 have 29. Month numbers outside 1 to 12 give 31.
    const struct {
        unsigned long long year, month;
        long long days;
    } cases[] = {
        {1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2023, 2, 28}, {0, 2, 29}, {2100, 2, 28},
        {2023, 4, 30}, {2023, 6, 30}, {2023, 9, 30}, {2023, 11, 30}, {2023, 1, 31}, {2023, 12, 31},
        {2023, 13, 31}, {2023, 0, 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeDateClass::getDaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(PictureFormat, DatePictures)
{
    const KyClock::LocaleNames& names = KyClock::invariantLocale();
    const SYSTEMTIME sunday = makeTime(2026, 3, 1, 14, 5, 9);
    // A null picture means the long date of the locale, while an empty picture gives an empty
    // text. Quoted text is copied, with '' inside it standing for one quote. More than four y
    // still give the four-digit year, and a single y drops the leading zero, so 2005 becomes "5".
    const struct {
        SYSTEMTIME time;
        const char16_t* picture;
        const char16_t* text;
    } cases[] = {
        {sunday, u"yyyy'-'MM'-'dd", u"2026-03-01"},
        {sunday, u"d/M/yy", u"1/3/26"},
        {sunday, nullptr, u"Sunday, 01 March 2026"},
        {sunday, u"ddd d MMM yyyy", u"Sun 1 Mar 2026"},
        {sunday, u"'o''clock' yyyyy", u"o'clock 2026"},
        {sunday, u"dd.MM.yyyy g", u"01.03.2026 A.D."},
        {makeTime(2005, 12, 31), u"y|yy|yyy|MMMM", u"5|05|2005|December"},
        {makeTime(2024, 2, 29), u"dddd HH", u"Thursday HH"},   // time letters are plain text here
        {sunday, u"", u""},
    };
    for (const auto& c : cases) {
        std::u16string out;
        EXPECT_TRUE(TimeDateClass::formatDate(out, c.picture, c.time, names)) << KyWide::toUtf8(c.text);
        EXPECT_EQ(out, c.text);
    }
}

TEST(PictureFormat, TimePictures)
{
    const KyClock::LocaleNames& names = KyClock::invariantLocale();
    // The small h counts to twelve, so hour 0 prints as 12 AM and 14 as 2 PM, while H keeps 24
    // hours. A single t gives just the first letter of the marker. Letters that should appear as
    // text, such as the h in "9h07", have to be quoted.
    const struct {
        int hour, minute, second;
        const char16_t* picture;
        const char16_t* text;
    } cases[] = {
        {14, 5, 9, nullptr, u"14:05:09"},
        {14, 5, 9, u"h:m:s tt", u"2:5:9 PM"},
        {14, 5, 9, u"hh t", u"02 P"},
        {0, 0, 0, u"hh:mm tt", u"12:00 AM"},
        {12, 30, 0, u"h tt", u"12 PM"},
        {9, 7, 3, u"H'h'mm ss's'", u"9h07 03s"},
    };
    for (const auto& c : cases) {
        std::u16string out;
        EXPECT_TRUE(TimeDateClass::formatTime(out, c.picture, makeTime(2026, 3, 1, c.hour, c.minute, c.second), names));
        EXPECT_EQ(out, c.text);
    }
}

TEST(PictureFormat, MonthNamesBesideADayTakeTheirOwnForm)
{
    // Some languages inflect a month name next to a day number. Index 2 is March; the two forms
    // differ here so that the output shows which one was taken.
    KyClock::LocaleNames names = KyClock::invariantLocale();
    names.monthNames[2] = u"marca";
    names.monthNamesStandalone[2] = u"marzec";
    const SYSTEMTIME t = makeTime(2026, 3, 1);
    std::u16string out;
    ASSERT_TRUE(TimeDateClass::formatDate(out, u"d MMMM yyyy", t, names));
    EXPECT_EQ(out, u"1 marca 2026");
    ASSERT_TRUE(TimeDateClass::formatDate(out, u"MMMM yyyy", t, names));
    EXPECT_EQ(out, u"marzec 2026");
    // A weekday name is not a day number, so the standalone form is used.
    ASSERT_TRUE(TimeDateClass::formatDate(out, u"dddd MMMM", t, names));
    EXPECT_EQ(out, u"Sunday marzec");
}

TEST(PictureFormat, BadPicturesAndTimesGiveTheFailureTexts)
{
    const SYSTEMTIME good = makeTime(2026, 3, 1, 14, 5, 9);
    StrStore out;
    // An unclosed quote makes the picture invalid, and the failure text then takes the place of
    // the result.
    EXPECT_EQ(u8(TimeDateClass::getDate(out, u"yyyy'-MM", &good)), "error getting date or in date format");
    EXPECT_EQ(u8(TimeDateClass::getTime(out, u"HH 'x", &good)), "error getting time or in time format");
    // A result that does not fit the 256-character buffer.
    const std::u16string longPicture(300, u'.');
    EXPECT_EQ(u8(TimeDateClass::getDate(out, longPicture.c_str(), &good)), "error getting date or in date format");
    // 255 characters and the terminator just fill the 256-character buffer, so this is the longest
    // result that succeeds.
    const std::u16string fits(255, u'.');
    EXPECT_EQ(TimeDateClass::getDate(out, fits.c_str(), &good).length, 255u);

    // A month above and one below the range, 29 February in a common year, and a year before 1601,
    // where FILETIME begins.
    const SYSTEMTIME badDates[] = {makeTime(2026, 13, 1), makeTime(2023, 2, 29), makeTime(2026, 0, 1),
                                   makeTime(1600, 1, 1)};
    for (const SYSTEMTIME& t : badDates)
        EXPECT_EQ(u8(TimeDateClass::getDate(out, u"yyyy", &t)), "error getting date or in date format");
    const SYSTEMTIME badTime = makeTime(2026, 3, 1, 24, 0, 0);
    EXPECT_EQ(u8(TimeDateClass::getTime(out, u"HH", &badTime)), "error getting time or in time format");
    // The date formatter does not look at the hour, so the time that failed above still yields its
    // year.
    EXPECT_EQ(u8(TimeDateClass::getDate(out, u"yyyy", &badTime)), "2026");
}

TEST(BufferForms, FailureTextsAreCutToTheBuffer)
{
    char16_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The size counts the terminator: with 10, nine characters of the message remain, "error get",
    // and the element behind them is untouched.
    EXPECT_EQ(TimeDateClass::getDate(u"yyyy'", buffer, 10), buffer);
    EXPECT_EQ(std::u16string(buffer), u"error get");
    EXPECT_EQ(buffer[10], u'#');

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    TimeDateClass::getTime_Invariant(u"'", buffer, 5);
    EXPECT_EQ(std::u16string(buffer), u"erro");
    EXPECT_EQ(buffer[5], u'#');

    // A good date that does not fit is a failure, cut as well.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    TimeDateClass::getDate_Invariant(u"dddd dddd dddd", buffer, 8);
    EXPECT_EQ(std::u16string(buffer), u"error g");

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // Four digits and the terminator fill a size of 5 exactly, which still counts as fitting.
    TimeDateClass::getDate_Invariant(u"yyyy", buffer, 5);
    EXPECT_EQ(std::u16string(buffer).size(), 4u);
    TimeDateClass::getTime_Invariant(nullptr, buffer, 16);
    EXPECT_TRUE(std::regex_match(KyWide::toUtf8(buffer), std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}")));
    // Even a short long date such as "Friday, 01 May 2026" has 19 characters, more than the 15
    // this buffer can hold.
    TimeDateClass::getDate_Invariant(nullptr, buffer, 16);
    EXPECT_EQ(std::u16string(buffer).substr(0, 5), u"error");   // the long date needs more room

    // A null buffer is returned as null, and a size of 0 writes nothing, not even a terminator.
    EXPECT_EQ(TimeDateClass::getTime(u"HH", nullptr, 10), nullptr);
    EXPECT_EQ(TimeDateClass::getDate(u"yyyy", nullptr, 10), nullptr);
    buffer[0] = u'#';
    TimeDateClass::getDate(u"yyyy", buffer, 0);
    EXPECT_EQ(buffer[0], u'#');
}

TEST(getDateTime2, FixedFormWhateverTheLocale)
{
    // The clock is running, so only the pattern can be compared. Null and empty pictures both
    // select this form.
    const std::regex form("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    StrStore out;
    TimeDateClass::getDateTime2(out, nullptr, nullptr);
    EXPECT_TRUE(std::regex_match(u8(out), form)) << u8(out);
    TimeDateClass::getDateTime2(out, u"", u"");
    EXPECT_TRUE(std::regex_match(u8(out), form)) << u8(out);
    TimeDateClass::getDateTime(out, u"yyyy", u"HH");
    EXPECT_TRUE(std::regex_match(u8(out), std::regex("[0-9]{4} [0-9]{2}"))) << u8(out);
    // Here the time picture comes first, and so does the time in the result.
    TimeDateClass::getTimeDate(out, u"HH", u"yyyy");
    EXPECT_TRUE(std::regex_match(u8(out), std::regex("[0-9]{2} [0-9]{4}"))) << u8(out);
}

TEST(getDaysBetween, WholeDaysWithinTheResolution)
{
    // The result is the first time minus the second, so an earlier first argument gives a negative
    // number.
    const SYSTEMTIME a = makeTime(2026, 3, 1, 12);
    const SYSTEMTIME b = makeTime(2026, 3, 2, 12);
    EXPECT_EQ(TimeDateClass::getDaysBetween(a, a), 0.0);
    // The difference is taken in steps of 2^32 units of 100 ns, about 429.5 seconds or 0.005 day.
    // The tolerance of 0.006 leaves room for one such step.
    EXPECT_NEAR(TimeDateClass::getDaysBetween(b, a), 1.0, 0.006);
    EXPECT_NEAR(TimeDateClass::getDaysBetween(a, b), -1.0, 0.006);
    EXPECT_NEAR(TimeDateClass::getDaysBetween(makeTime(2027, 3, 1, 12), a), 365.0, 0.006);
    // A date that does not exist, in either argument, gives -1.0.
    EXPECT_EQ(TimeDateClass::getDaysBetween(makeTime(2026, 13, 1), a), -1.0);
    EXPECT_EQ(TimeDateClass::getDaysBetween(a, makeTime(2026, 2, 30)), -1.0);

    // The members are the low and then the high part. The two times lie 100 ns apart, yet the high
    // parts 1000 and 999 differ by one, so the result is one full step of 1/201.17 day: the low
    // part is ignored.
    FILETIME x{0, 1000}, y{0xFFFFFFFF, 999};
    EXPECT_DOUBLE_EQ(TimeDateClass::getDaysBetween(x, y), 1.0 / 201.1656951904297);
    EXPECT_DOUBLE_EQ(TimeDateClass::getDaysBetween(y, x), -1.0 / 201.1656951904297);
    EXPECT_EQ(TimeDateClass::DayConstant, 201.1656951904297);
}

TEST(FileTimes, LastWriteTimeOfFiles)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path folder = fs::temp_directory_path() / ("qm-datetime-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "f.txt";
    std::ofstream(file) << "hello";
    // 2020-01-02 03:04:05 UTC.
    const struct timespec times[2] = {{1577934245, 0}, {1577934245, 0}};
    // Sets a fixed modification time, so that the expected calendar fields can be written down as
    // numbers.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    bool opened = false;
    unsigned long high = 99;
    const FILETIME t = TimeDateClass::getFileLastWriteTimeEx(KyWide::fromUtf8(file.string()).c_str(), &high, &opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(high, 0u);
    LARGE_INTEGER value;
    TimeDateClass::copyFILETIMEtoLARGE_INTEGER(t, value);
    // FILETIME counts 100 ns units from 1601. The second number is the seconds from there to 1970,
    // and the factor turns seconds into units.
    EXPECT_EQ(value.QuadPart, (1577934245LL + 11644473600LL) * 10000000LL);
    SYSTEMTIME st;
    ASSERT_TRUE(KyClock::fileTimeToSystemTime(t, st));
    EXPECT_EQ(st.wYear, 2020);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 2);
    // Weekdays count from Sunday as 0, so 4 is Thursday.
    EXPECT_EQ(st.wDayOfWeek, 4);
    EXPECT_EQ(st.wHour, 3);
    EXPECT_EQ(st.wMinute, 4);
    EXPECT_EQ(st.wSecond, 5);

    // Starts as true to show that a missing file clears it; the time returned is then zero in both
    // parts.
    opened = true;
    const FILETIME none = TimeDateClass::getFileLastWriteTime(KyWide::fromUtf8((folder / "missing").string()).c_str(), &opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(none.dwLowDateTime, 0u);
    EXPECT_EQ(none.dwHighDateTime, 0u);
    TimeDateClass::getFileLastWriteTime(KyWide::fromUtf8(folder.string()).c_str(), &opened);
    EXPECT_FALSE(opened);   // a folder is not a file

    // The open file's date and time in the user's forms, in local time.
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    StrStore date, time;
    EXPECT_TRUE(TimeDateClass::getFileDateAndTime(fd, date, time));
    ::close(fd);
    // The expected texts are built from the UTC time read above: shifted to local time, split into
    // fields and formatted with null pictures, which stand for the user's own forms.
    FILETIME local;
    ASSERT_TRUE(KyClock::fileTimeToLocalFileTime(t, local));
    ASSERT_TRUE(KyClock::fileTimeToSystemTime(local, st));
    StrStore expectedDate, expectedTime;
    TimeDateClass::getDate(expectedDate, nullptr, &st);
    TimeDateClass::getTime(expectedTime, nullptr, &st);
    EXPECT_EQ(u8(date), u8(expectedDate));
    EXPECT_EQ(u8(time), u8(expectedTime));

    // An invalid descriptor gives false, and both texts are replaced by a message instead of
    // keeping the previous date and time.
    EXPECT_FALSE(TimeDateClass::getFileDateAndTime(-1, date, time));
    EXPECT_EQ(u8(date), "[error getting file date]");
    EXPECT_EQ(u8(time), "[error getting file time]");
    fs::remove_all(folder);
}

TEST(Calendar, ConversionsAndSetYearMonthDay)
{
    FILETIME f;
    // The first day of 1601 is the zero point of FILETIME.
    ASSERT_TRUE(KyClock::systemTimeToFileTime(makeTime(1601, 1, 1), f));
    EXPECT_EQ(f.dwLowDateTime, 0u);
    EXPECT_EQ(f.dwHighDateTime, 0u);
    SYSTEMTIME epoch = makeTime(1970, 1, 1);
    epoch.wMilliseconds = 250;
    ASSERT_TRUE(KyClock::systemTimeToFileTime(epoch, f));
    // 250 ms are 2500000 units of 100 ns, added to the value for the start of 1970.
    EXPECT_EQ((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime, 116444736002500000ULL);
    SYSTEMTIME back;
    ASSERT_TRUE(KyClock::fileTimeToSystemTime(f, back));
    EXPECT_EQ(back.wYear, 1970);
    EXPECT_EQ(back.wMilliseconds, 250);
    EXPECT_EQ(back.wDayOfWeek, 4);
    EXPECT_EQ(KyClock::dayOfWeek(2026, 3, 1), 0);
    EXPECT_EQ(KyClock::dayOfWeek(2000, 2, 29), 2);

    // Fields other than the date start non-zero to show that they are cleared. The weekday is set
    // to 0 and not computed, though 2024-02-29 is a Thursday. As the fields are unsigned, a sum of
    // 0 means that each one is 0.
    SYSTEMTIME t = makeTime(1999, 9, 9, 9, 9, 9);
    t.wDayOfWeek = 5;
    t.wMilliseconds = 9;
    TimeDateClass::setYearMonthDay(t, 2024, 2, 29);
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 2);
    EXPECT_EQ(t.wDay, 29);
    EXPECT_EQ(t.wDayOfWeek + t.wHour + t.wMinute + t.wSecond + t.wMilliseconds, 0);
}

TEST(LocalePictures, FromStrftimeFormats)
{
    // The expansions for composite formats: %r in the cases below is read through time12 and %x
    // through date.
    KyClock::StrftimeExpansions x;
    x.time12 = u"%I:%M:%S %p";
    x.date = u"%m/%d/%Y";
    x.time = u"%H:%M:%S";
    // One strftime format yields either its date or its time part, chosen by the flag, and "%H:%M"
    // has no date part at all. Short names become the long picture forms, %a giving dddd. The h in
    // "%Hh%M" is quoted because it would otherwise be a picture letter, and the zone %Z is
    // dropped.
    const struct {
        const char16_t* format;
        bool date;
        const char16_t* picture;
    } cases[] = {
        {u"%a %b %e %H:%M:%S %Y", true, u"dddd MMMM d yyyy"},
        {u"%a %b %e %H:%M:%S %Y", false, u"HH:mm:ss"},
        {u"%a %d %b %Y %r %Z", true, u"dddd dd MMMM yyyy"},
        {u"%a %d %b %Y %r %Z", false, u"hh:mm:ss tt"},
        {u"%Y\u5e74%m\u6708%d\u65e5 %H\u6642%M\u5206%S\u79d2", true, u"yyyy\u5e74MM\u6708dd\u65e5"},
        {u"%A, %-d. %B %Y", true, u"dddd, d. MMMM yyyy"},
        {u"%Hh%M", false, u"HH'h'mm"},
        {u"%x", true, u"MM/dd/yyyy"},
        {u"%T", false, u"HH:mm:ss"},
        {u"%H:%M", true, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KyClock::pictureFromStrftime(c.format, c.date, x), c.picture) << KyWide::toUtf8(c.format);

    // Whatever the user's locale, its pictures format a date and a time.
    const KyClock::LocaleNames& user = KyClock::userLocale();
    std::u16string out;
    EXPECT_TRUE(TimeDateClass::formatDate(out, nullptr, makeTime(2026, 3, 1), user));
    // Order and separators vary between locales, so the test looks for the year and the two-digit
    // minute and nothing more.
    EXPECT_NE(out.find(u"2026"), std::u16string::npos);
    EXPECT_TRUE(TimeDateClass::formatTime(out, nullptr, makeTime(2026, 3, 1, 14, 5, 9), user));
    EXPECT_NE(out.find(u"05"), std::u16string::npos);
}

TEST(LocalePictures, TheCLocale)
{
    // The first of these variables that is set and not empty decides the locale, in the order
    // POSIX gives them. If it names anything but the C locale the test is skipped; with none set,
    // the C locale applies.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            const std::string v = value;
            if (v != "C" && v != "C.UTF-8" && v != "C.utf8" && v != "POSIX")
                GTEST_SKIP() << "the user's locale is " << v;
            break;
        }
    }
    const KyClock::LocaleNames& user = KyClock::userLocale();
    // Matches what the strftime form "%a %b %e %H:%M:%S %Y" gives in the test above, without its
    // time part.
    EXPECT_EQ(user.longDatePicture, u"dddd MMMM d yyyy");
    EXPECT_EQ(user.timePicture, u"HH:mm:ss");
    EXPECT_EQ(user.dayNames[0], u"Sunday");
    EXPECT_EQ(user.monthNamesStandalone[11], u"December");
    StrStore out;
    const SYSTEMTIME t = makeTime(2026, 3, 1, 14, 5, 9);
    EXPECT_EQ(u8(TimeDateClass::getDate(out, nullptr, &t)), "Sunday March 1 2026");
    EXPECT_EQ(u8(TimeDateClass::getTime(out, nullptr, &t)), "14:05:09");
}
