// Date and time texts, durations in words, file times and calendar helpers.
//
// Dates and times are formatted with pictures: "d" / "dd" day, "ddd" / "dddd" day name, "M" /
// "MM" month, "MMM" / "MMMM" month name, "y" / "yy" / "yyyy" year, "g" era; "h" / "hh" hour of
// 12, "H" / "HH" hour of 24, "m" / "mm" minutes, "s" / "ss" seconds, "t" / "tt" AM or PM. Text in
// single quotes is copied ("''" inside it is one quote); other characters are copied as they are.
// A picture with an unterminated quote, an invalid date or time, or a result that does not fit
// the buffer gives the failure text.
#pragma once

#include <string>

#include "KyClock.h"
#include "StrStore.h"

class TimeDateClass {
public:
    static constexpr const char16_t* DateFailure = u"error getting date or in date format";
    static constexpr const char16_t* TimeFailure = u"error getting time or in time format";
    static constexpr const char16_t* FileDateFailure = u"[error getting file date]";
    static constexpr const char16_t* FileTimeFailure = u"[error getting file time]";
    // 201.1657 held in single precision: one day in units of 2^32 x 100 ns, as the stored
    // day counts were computed.
    static constexpr double DayConstant = static_cast<double>(201.1657f);

    // out becomes the date of time (null: today, local time) in the user's locale; a null format
    // is the locale's long date.
    static StrStore& getDate(StrStore& out, const char16_t* format, const SYSTEMTIME* time);
    // The same for the time; a null format is the locale's time form.
    static StrStore& getTime(StrStore& out, const char16_t* format, const SYSTEMTIME* time);
    // Today's date / the current time into a buffer of size characters (emptied first); the
    // failure text is copied in bounded form. A null buffer gives null.
    static char16_t* getDate(const char16_t* format, char16_t* buffer, int size);
    static char16_t* getTime(const char16_t* format, char16_t* buffer, int size);
    // The same with English names and the invariant defaults ("dddd, dd MMMM yyyy", "HH:mm:ss").
    static char16_t* getDate_Invariant(const char16_t* format, char16_t* buffer, int size);
    static char16_t* getTime_Invariant(const char16_t* format, char16_t* buffer, int size);

    // The current date, a space and the current time (and the reverse).
    static void getDateTime(StrStore& out, const char16_t* dateFormat, const char16_t* timeFormat);
    static void getTimeDate(StrStore& out, const char16_t* timeFormat, const char16_t* dateFormat);
    // As getDateTime; null or empty formats mean "yyyy'-'MM'-'dd" and "HH':'mm':'ss".
    static void getDateTime2(StrStore& out, const char16_t* dateFormat, const char16_t* timeFormat);

    // A duration in words: "1 day, 2 hours, 0 minutes, 3.50 seconds".
    static StrStore& getTimeString(StrStore& out, int milliseconds);

    // Days from second to first (positive when first is later) at a resolution of about 7.2
    // minutes; -1.0 when either time is not a valid date and time.
    static double getDaysBetween(SYSTEMTIME first, SYSTEMTIME second);
    static double getDaysBetween(FILETIME first, FILETIME second);

    // The last-write time of an open file (descriptor) as the user's long date and time form, in
    // local time. On failure the failure texts stay and the result is false.
    static bool getFileDateAndTime(int file, StrStore& date, StrStore& time);
    // The last-write time of a file (a zero time when it cannot be opened).
    static FILETIME getFileLastWriteTime(const char16_t* fileName, bool* opened);
    // The same; sizeHigh receives the high 32 bits of the file's size.
    static FILETIME getFileLastWriteTimeEx(const char16_t* fileName, unsigned long* sizeHigh, bool* opened);
    static void copyFILETIMEtoLARGE_INTEGER(const FILETIME& in, LARGE_INTEGER& out);

    // 28/29 for February (29 for year 0), 30 for April, June, September and November, else 31.
    static long long getDaysInMonth(unsigned long long year, unsigned long long month);
    // Sets the date and zeroes the day of the week and the time of day.
    static void setYearMonthDay(SYSTEMTIME& time, unsigned short year, unsigned short month, unsigned short day);

    // The picture formatters: false for a bad picture or an invalid date or time.
    static bool formatDate(std::u16string& out, const char16_t* picture, const SYSTEMTIME& time,
                           const KyClock::LocaleNames& locale);
    static bool formatTime(std::u16string& out, const char16_t* picture, const SYSTEMTIME& time,
                           const KyClock::LocaleNames& locale);
};
