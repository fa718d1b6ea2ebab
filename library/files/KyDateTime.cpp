/*
 * Turns dates, times of day and durations into text, and does small sums on file times and
 * calendar dates. A request to format reaches formatDate or formatTime, which checks the
 * SYSTEMTIME, falls back on the locale's picture when given none, and lets walkPicture split the
 * picture into literal text and letter runs that a lambda turns into numbers or names. The
 * wrappers around these two supply the current time where needed, deliver the result to a StrStore
 * or a caller's buffer, and put a fixed failure text in place of a refused result. The class keeps
 * no data between calls, so the functions need no set order.
 */
#include "KyDateTime.h"

#include "KyFileOps.h"
#include "KyWide.h"

namespace {

// The formatters' own output limit: a result must fit a buffer of 256 characters.
constexpr size_t FormatBufferSize = 256;

bool validDate(const SYSTEMTIME& t)
{
    // The month is tested before getDaysInMonth is asked, because that function answers 31 for
    // month 0 or 13 as well. formatDate relies on this range when it indexes the month names with
    // wMonth - 1. 29 February passes for 2000 and fails for 1900.
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1
           && static_cast<long long>(t.wDay) <= TimeDateClass::getDaysInMonth(t.wYear, t.wMonth);
}

// Milliseconds are not looked at, since no picture letter prints them. A leap second of 60 is
// refused.
bool validTime(const SYSTEMTIME& t)
{
    return t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59;
}

// Digits are collected from the lowest up and then written out backwards: 7 with minDigits 2
// stores '7', '0' and appends "07". minDigits only pads and never cuts, so 12 with minDigits 1
// still gives "12". The array must hold the ten digits of the largest 32-bit value and any padding
// asked for.
void appendNumber(std::u16string& out, unsigned int value, int minDigits)
{
    char16_t digits[12];
    int n = 0;
    // The test comes last so that 0 still yields one digit.
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < minDigits)
        digits[n++] = u'0';
    while (n > 0)
        out += digits[--n];
}

// True when the picture holds a day number ("d" or "dd") outside quotes; month names then take
// the form used beside a day.
bool hasDayNumber(const char16_t* p)
{
    bool quoted = false;
    while (*p) {
        // A doubled quote inside quoted text flips the flag twice and so leaves it as it was.
        if (*p == u'\'') {
            quoted = !quoted;
            ++p;
            continue;
        }
        if (!quoted && *p == u'd') {
            int count = 0;
            while (p[count] == u'd')
                ++count;
            if (count <= 2)
                return true;
            // The whole run is skipped at once; stepping by one letter would take the tail of
            // "dddd" for a "dd".
            p += count;
            continue;
        }
        ++p;
    }
    return false;
}

// Walks a picture: literal text goes to out, each run of one element letter to element(letter,
// count). False for an unterminated quote.
template <typename Element>
bool walkPicture(std::u16string& out, const char16_t* p, const char16_t* letters, Element element)
{
    while (*p) {
        const char16_t c = *p;
        if (c == u'\'') {
            ++p;
            for (;;) {
                if (!*p)
                    return false;
                // Inside quotes a pair of quotes stands for one, and a single quote ends the text:
                // 'o''clock' gives o'clock. Outside quotes, a pair opens and closes at once and
                // adds nothing.
                if (*p == u'\'') {
                    if (p[1] == u'\'') {
                        out += u'\'';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                out += *p++;
            }
            continue;
        }
        // Only the caller's letters count as elements, so an H in a date picture is copied as
        // plain text.
        if (KyWide::chr(letters, c) && c != 0) {
            int count = 0;
            while (p[count] == c)
                ++count;
            // The callback appends to the same string as the literal text, which keeps the pieces
            // in picture order. When a later quote proves unterminated, out already holds the part
            // before it, so callers must heed the result.
            element(c, count);
            p += count;
            continue;
        }
        out += c;
        ++p;
    }
    return true;
}

// The result is constantly true, so a caller that tests it along with a null time always ends up
// with a usable one.
bool snapshotNow(SYSTEMTIME& now)
{
    KyClock::getLocalTime(now);
    return true;
}

StrStore& assign(StrStore& out, const std::u16string& text)
{
    out.setStringAndStringLength(text.c_str(), static_cast<long long>(text.size()));
    return out;
}

// Formats into a caller's buffer: the text when it fits, else (and on failure) the failure text,
// cut to the buffer.
char16_t* intoBuffer(char16_t* buffer, int size, bool ok, const std::u16string& text, const char16_t* failure)
{
    if (!buffer)
        return nullptr;
    if (size <= 0)
        return buffer;
    buffer[0] = 0;
    // The strict comparison leaves room for the terminating zero: a buffer of 5 takes at most 4
    // characters of text.
    if (ok && text.size() < static_cast<size_t>(size))
        KyWide::copy(buffer, static_cast<size_t>(size), text.c_str());
    else
        KyWide::copy(buffer, static_cast<size_t>(size), failure);
    return buffer;
}

// The buffer forms: formats the current time with one picture formatter into a caller's buffer.
using PictureFormatter = bool (*)(std::u16string&, const char16_t*, const SYSTEMTIME&, const KyClock::LocaleNames&);

// The formatter is a plain function pointer, which works because formatDate and formatTime are
// static. Here the caller's size is the only limit on length; FormatBufferSize applies to the
// StrStore forms.
char16_t* nowIntoBuffer(PictureFormatter formatter, const char16_t* format, const KyClock::LocaleNames& locale,
                        char16_t* buffer, int size, const char16_t* failure)
{
    SYSTEMTIME now;
    snapshotNow(now);
    std::u16string text;
    const bool ok = formatter(text, format, now, locale);
    return intoBuffer(buffer, size, ok, text, failure);
}

}  // namespace

bool TimeDateClass::formatDate(std::u16string& out, const char16_t* picture, const SYSTEMTIME& time,
                               const KyClock::LocaleNames& locale)
{
    out.clear();
    if (!validDate(time))
        return false;
    // This must come before hasDayNumber and walkPicture, which both read through the pointer. An
    // empty picture is not replaced and gives an empty text with success.
    if (!picture)
        picture = locale.longDatePicture.c_str();
    // The weekday is worked out from the date and wDayOfWeek is ignored, so a time filled by
    // setYearMonthDay, which zeroes that field, still gets the right day name.
    const int weekday = KyClock::dayOfWeek(time.wYear, time.wMonth, time.wDay);
    const bool beside = hasDayNumber(picture);
    return walkPicture(out, picture, u"dMyg", [&](char16_t letter, int count) {
        switch (letter) {
        case u'd':
            if (count <= 2)
                appendNumber(out, time.wDay, count);
            else if (count == 3)
                out += locale.abbrevDayNames[weekday];
            else
                out += locale.dayNames[weekday];
            break;
        // Some languages inflect a month name beside a day number, so "d MMMM" takes monthNames
        // while "MMMM yyyy" takes the standalone form.
        case u'M':
            if (count <= 2)
                appendNumber(out, time.wMonth, count);
            else if (count == 3)
                out += locale.abbrevMonthNames[time.wMonth - 1];
            else
                out += beside ? locale.monthNames[time.wMonth - 1] : locale.monthNamesStandalone[time.wMonth - 1];
            break;
        case u'y':
            // For 2005, "y" gives 5, "yy" gives 05, and three or more letters give 2005.
            if (count == 1)
                appendNumber(out, time.wYear % 100, 1);
            else if (count == 2)
                appendNumber(out, time.wYear % 100, 2);
            else
                appendNumber(out, time.wYear, 4);
            break;
        default:   // g: the era of the Gregorian calendar
            out += u"A.D.";
            break;
        }
    });
}

bool TimeDateClass::formatTime(std::u16string& out, const char16_t* picture, const SYSTEMTIME& time,
                               const KyClock::LocaleNames& locale)
{
    out.clear();
    if (!validTime(time))
        return false;
    if (!picture)
        picture = locale.timePicture.c_str();
    return walkPicture(out, picture, u"hHmst", [&](char16_t letter, int count) {
        // Runs longer than two letters are treated as two.
        const int digits = count >= 2 ? 2 : 1;
        switch (letter) {
        case u'h': {
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            const unsigned int hour12 = time.wHour % 12 == 0 ? 12 : time.wHour % 12;
            appendNumber(out, hour12, digits);
            break;
        }
        case u'H':
            appendNumber(out, time.wHour, digits);
            break;
        case u'm':
            appendNumber(out, time.wMinute, digits);
            break;
        case u's':
            appendNumber(out, time.wSecond, digits);
            break;
        default: {   // t / tt
            // Noon belongs to the second half of the day: hour 11 takes am, hour 12 takes pm. An
            // empty marker is harmless, as substr(0, 1) of an empty string is empty.
            const std::u16string& marker = time.wHour < 12 ? locale.am : locale.pm;
            if (count == 1)
                out += marker.substr(0, 1);
            else
                out += marker;
            break;
        }
        }
    });
}

StrStore& TimeDateClass::getDate(StrStore& out, const char16_t* format, const SYSTEMTIME* time)
{
    // Declared at function level because time may point to it until formatting is done.
    SYSTEMTIME now;
    if (!time && snapshotNow(now))
        time = &now;
    std::u16string text;
    // At most 255 characters are accepted, which leaves one of the 256 for a terminator.
    if (formatDate(text, format, *time, KyClock::userLocale()) && text.size() < FormatBufferSize)
        return assign(out, text);
    out.setString(DateFailure);
    return out;
}

StrStore& TimeDateClass::getTime(StrStore& out, const char16_t* format, const SYSTEMTIME* time)
{
    SYSTEMTIME now;
    if (!time && snapshotNow(now))
        time = &now;
    std::u16string text;
    if (formatTime(text, format, *time, KyClock::userLocale()) && text.size() < FormatBufferSize)
        return assign(out, text);
    out.setString(TimeFailure);
    return out;
}

char16_t* TimeDateClass::getDate(const char16_t* format, char16_t* buffer, int size)
{
    return nowIntoBuffer(&TimeDateClass::formatDate, format, KyClock::userLocale(), buffer, size, DateFailure);
}

char16_t* TimeDateClass::getTime(const char16_t* format, char16_t* buffer, int size)
{
    return nowIntoBuffer(&TimeDateClass::formatTime, format, KyClock::userLocale(), buffer, size, TimeFailure);
}

char16_t* TimeDateClass::getDate_Invariant(const char16_t* format, char16_t* buffer, int size)
{
    return nowIntoBuffer(&TimeDateClass::formatDate, format, KyClock::invariantLocale(), buffer, size, DateFailure);
}

char16_t* TimeDateClass::getTime_Invariant(const char16_t* format, char16_t* buffer, int size)
{
    return nowIntoBuffer(&TimeDateClass::formatTime, format, KyClock::invariantLocale(), buffer, size, TimeFailure);
}

// Date and time, in that order or the other, apart by one space.
namespace {
void dateAndTime(StrStore& out, const char16_t* dateFormat, const char16_t* timeFormat, bool dateFirst)
{
    // One reading of the clock for both halves, so a date and time never straddle midnight.
    SYSTEMTIME now;
    snapshotNow(now);
    StrStore date, time;
    TimeDateClass::getDate(date, dateFormat, &now);
    TimeDateClass::getTime(time, timeFormat, &now);
    // Each half fails on its own, so a bad time format still leaves the proper date beside the
    // failure text for the time.
    out = dateFirst ? date : time;
    out << u' ' << (dateFirst ? time : date);
}
}  // namespace

void TimeDateClass::getDateTime(StrStore& out, const char16_t* dateFormat, const char16_t* timeFormat)
{
    dateAndTime(out, dateFormat, timeFormat, true);
}

// The parameters follow the output order, time first, but dateAndTime takes the date format first.
// Both have the same type, so the compiler would not notice a swap.
void TimeDateClass::getTimeDate(StrStore& out, const char16_t* timeFormat, const char16_t* dateFormat)
{
    dateAndTime(out, dateFormat, timeFormat, false);
}

void TimeDateClass::getDateTime2(StrStore& out, const char16_t* dateFormat, const char16_t* timeFormat)
{
    if (!dateFormat || !*dateFormat)
        dateFormat = u"yyyy'-'MM'-'dd";
    if (!timeFormat || !*timeFormat)
        timeFormat = u"HH':'mm':'ss";
    getDateTime(out, dateFormat, timeFormat);
}

// Splits the milliseconds by repeated division. 93603500 gives 1 day and leaves 7203500, then 2
// hours and leaves 3500, then 0 minutes and 3.50 seconds.
StrStore& TimeDateClass::getTimeString(StrStore& out, int milliseconds)
{
    out.reset();
    const long long ms = milliseconds;
    const long long days = ms / 86400000;
    long long rest = ms % 86400000;
    const long long hours = rest / 3600000;
    rest -= hours * 3600000;
    const long long minutes = rest / 60000;
    const double seconds = static_cast<double>(rest - minutes * 60000) / 1000.0;
    if (ms >= 86400000) {
        out << StrStore(days) << StrStore::pluralize(u" day", days) << u", ";
    }
    // Once a larger unit is shown, the smaller ones follow even when zero; leading zero units are
    // dropped, so 3500 gives just "3.50 seconds".
    if (days != 0 || hours != 0) {
        out << StrStore(hours) << StrStore::pluralize(u" hour", hours) << u", ";
    }
    if (days != 0 || hours != 0 || minutes >= 1) {
        out << StrStore(minutes) << StrStore::pluralize(u" minute", minutes) << u", ";
    }
    out << KyWide::format(u"%.2f", seconds).c_str() << (seconds == 1.0 ? u" second" : u" seconds");
    return out;
}

// A real result is never exactly -1.0, because the whole number of units would have to equal
// DayConstant, which has a fraction. The failure value can therefore be told from an earlier first
// date.
double TimeDateClass::getDaysBetween(SYSTEMTIME first, SYSTEMTIME second)
{
    FILETIME a, b;
    if (!KyClock::systemTimeToFileTime(first, a) || !KyClock::systemTimeToFileTime(second, b))
        return -1.0;
    return getDaysBetween(a, b);
}

double TimeDateClass::getDaysBetween(FILETIME first, FILETIME second)
{
    // Only the high halves are compared, each step being 2^32 x 100 ns, or about 429.5 seconds. A
    // gap of 201 steps gives 201 / 201.1657, about 0.999 days, and times within the same step give
    // 0. Widening before subtracting keeps the result negative when first is earlier, where
    // unsigned values would wrap.
    const long long difference =
        static_cast<long long>(first.dwHighDateTime) - static_cast<long long>(second.dwHighDateTime);
    return static_cast<double>(difference) / DayConstant;
}

bool TimeDateClass::getFileDateAndTime(int file, StrStore& date, StrStore& time)
{
    // The failure texts go in first so that every early return leaves them in place. The date is
    // replaced as soon as it is ready, so if only the time fails, date holds the real date
    // although the result is false.
    date.setString(FileDateFailure);
    time.setString(FileTimeFailure);
    FILETIME written, local;
    SYSTEMTIME when;
    // Each call fills the input of the next, so the order matters, and || stops at the first
    // failure.
    if (!KyFileOps::getLastWriteTime(file, written) || !KyClock::fileTimeToLocalFileTime(written, local)
        || !KyClock::fileTimeToSystemTime(local, when))
        return false;
    std::u16string dateText, timeText;
    const KyClock::LocaleNames& locale = KyClock::userLocale();
    if (!formatDate(dateText, nullptr, when, locale) || dateText.size() >= FormatBufferSize)
        return false;
    assign(date, dateText);
    if (!formatTime(timeText, nullptr, when, locale) || timeText.size() >= FormatBufferSize)
        return false;
    assign(time, timeText);
    return true;
}

FILETIME TimeDateClass::getFileLastWriteTime(const char16_t* fileName, bool* opened)
{
    return getFileLastWriteTimeEx(fileName, nullptr, opened);
}

FILETIME TimeDateClass::getFileLastWriteTimeEx(const char16_t* fileName, unsigned long* sizeHigh, bool* opened)
{
    FILETIME time;
    const bool ok = KyFileOps::getLastWriteTime(fileName, time, sizeHigh);
    // A zero time alone may be ambiguous, so opened, when given, tells whether the read succeeded.
    if (opened)
        *opened = ok;
    return ok ? time : FILETIME{};
}

void TimeDateClass::copyFILETIMEtoLARGE_INTEGER(const FILETIME& in, LARGE_INTEGER& out)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    out.QuadPart = static_cast<int64_t>((static_cast<uint64_t>(in.dwHighDateTime) << 32) | in.dwLowDateTime);
}

long long TimeDateClass::getDaysInMonth(unsigned long long year, unsigned long long month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        if (year == 0)
            return 29;
        if (year % 4 != 0)
            return 28;
        // Century years are leap years only when divisible by 400: 1900 has 28 days, 2000 has 29.
        if (year % 100 == 0 && year % 400 != 0)
            return 28;
        return 29;
    default:
        return 31;
    }
}

// Nothing is checked here; 31 February is stored as given and is refused only later, by
// formatDate.
void TimeDateClass::setYearMonthDay(SYSTEMTIME& time, unsigned short year, unsigned short month, unsigned short day)
{
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wDayOfWeek = 0;
    time.wHour = 0;
    time.wMinute = 0;
    time.wSecond = 0;
    time.wMilliseconds = 0;
}
