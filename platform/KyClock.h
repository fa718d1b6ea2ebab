// Clocks, calendar times and the user's locale names for date and time texts.
//
// SYSTEMTIME and FILETIME keep the layout the rest of the system works with: a broken-down time of
// 16-bit fields, and a count of 100-nanosecond intervals since 1 January 1601 UTC in two halves.
#pragma once

#include <cstdint>
#include <string>

struct SYSTEMTIME {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;   // 0 = Sunday
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

struct FILETIME {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

union LARGE_INTEGER {
    struct {
        uint32_t LowPart;
        int32_t HighPart;
    } u;
    int64_t QuadPart;
};

namespace KyClock {

// Milliseconds since the system started, time spent suspended included.
unsigned long long tickCount64();

// The current time, in local time and in UTC.
void getLocalTime(SYSTEMTIME& out);
void getSystemTime(SYSTEMTIME& out);

// Conversions between the two forms. A SYSTEMTIME converts when its fields form a real date and
// time from year 1601 to 30827 (the day of the week is ignored); the result's day of the week is set.
bool systemTimeToFileTime(const SYSTEMTIME& in, FILETIME& out);
bool fileTimeToSystemTime(const FILETIME& in, SYSTEMTIME& out);
// UTC to local time with the offset in force at that moment.
bool fileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local);
// A POSIX time (seconds and nanoseconds since 1970) as a FILETIME.
FILETIME fileTimeFromUnix(int64_t seconds, long nanoseconds);

// Day of the week (0 = Sunday) of a Gregorian date.
int dayOfWeek(int year, int month, int day);

// Names and default pictures of a locale. The pictures use the date and time picture syntax
// ("dddd", "MMMM", "yyyy", "HH", "hh", "mm", "ss", "tt", literal text in single quotes).
struct LocaleNames {
    std::u16string dayNames[7];              // Sunday first
    std::u16string abbrevDayNames[7];
    std::u16string monthNames[12];           // the form used beside a day number
    std::u16string monthNamesStandalone[12]; // the form used alone
    std::u16string abbrevMonthNames[12];
    std::u16string am;
    std::u16string pm;
    std::u16string longDatePicture;
    std::u16string timePicture;
};

// The user's locale (LC_ALL, LC_TIME, LANG), read once; the "C" locale when it cannot be loaded.
const LocaleNames& userLocale();
// The fixed English names with "dddd, dd MMMM yyyy" and "HH:mm:ss".
const LocaleNames& invariantLocale();

// Turns a strftime format into a picture. date: keeps the date conversions and drops the time
// ones (separators around dropped parts go too), with names in their long forms; otherwise the
// reverse. The expansions of %c, %x, %X and %r are given by the caller. Unknown conversions are
// dropped.
struct StrftimeExpansions {
    std::u16string dateTime;   // %c
    std::u16string date;       // %x
    std::u16string time;       // %X
    std::u16string time12;     // %r
};
std::u16string pictureFromStrftime(const std::u16string& format, bool date, const StrftimeExpansions& expansions);

}  // namespace KyClock
