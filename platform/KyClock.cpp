/*
 * Reads the system clocks, converts between calendar fields and 100-nanosecond counts, and gathers
 * the locale's day names, month names and default pictures. The calendar conversions share two
 * integer routines that map a Gregorian date to a day number counted from 1970 and back, with
 * Days1601 moving that number to the 1601 base. Locale loading takes strftime formats from the C
 * library, splits them into tokens, drops the conversions of the unwanted kind and joins the rest
 * into a picture. The user and invariant name sets are built on first use and then kept.
 */
#include "KyClock.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <vector>

#include "KyWide.h"

namespace KyClock {

namespace {

constexpr int64_t TicksPerSecond = 10000000;
constexpr int64_t TicksPerDay = 864000000000LL;
constexpr int64_t SecondsFrom1601To1970 = 11644473600LL;

// Days from 1970-01-01 to a Gregorian date, and back (proleptic calendar).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counts years from March, so a leap day falls at the end of its year and needs no special
    // case: January 1970 becomes month 10 of year 1969.
    y -= m <= 2;
    // Floors the division for negative years, which C++ would round towards zero, so yoe stays
    // within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // (153 * mp + 2) / 5 is the number of days before month mp, with March as 0: April gives 155 /
    // 5 = 31, and January, month 10, gives 1532 / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01 era is 4 and doe is 135080, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil: finds the 400-year era, the year inside it, then the March-based month
// and day. z may be negative, as it is for dates before 1970.
void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before doe so that dividing by 365 gives the year. The last term
    // keeps day 146096, the leap day that ends an era, in year 399: 145999 / 365 is 399, while
    // 146000 / 365 would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula: doy 306 gives 1532 / 153 = 10, then d = 306 - 306 + 1 = 1 and m =
    // 1, so the date is 1 January.
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

// Equals -134774; subtracting it turns days since 1970 into days since 1601.
const int64_t Days1601 = daysFromCivil(1601, 1, 1);

// month must lie in 1 to 12 because it indexes the table.
int daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[month - 1];
}

// Undoes the offsets of std::tm, where years count from 1900 and months from 0. tm_wday already
// has Sunday as 0.
void fromTm(const std::tm& tm, long nanoseconds, SYSTEMTIME& out)
{
    out.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    out.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    out.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    out.wDay = static_cast<uint16_t>(tm.tm_mday);
    out.wHour = static_cast<uint16_t>(tm.tm_hour);
    out.wMinute = static_cast<uint16_t>(tm.tm_min);
    // A leap second reads as the last second of its minute.
    out.wSecond = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    out.wMilliseconds = static_cast<uint16_t>(nanoseconds / 1000000);
}

// ---- strftime formats to pictures ----

struct Token {
    // Element is a piece of the finished picture, Literal is text to copy, and Dropped marks a
    // conversion with no place in it. The marker is kept because pictureFromStrftime needs its
    // position to decide which separators go.
    enum Kind { Element, Literal, Dropped } kind;
    std::u16string text;
};

void addLiteral(std::vector<Token>& tokens, const std::u16string& text)
{
    if (text.empty())
        return;
    if (!tokens.empty() && tokens.back().kind == Token::Literal)
        tokens.back().text += text;
    else
        tokens.push_back({Token::Literal, text});
}

// Appends the tokens of format to the list. date selects which conversions become elements; those
// of the other kind become Dropped. Composite conversions are handled by calling this again on
// their expansion, into the same list.
void tokenize(const std::u16string& format, bool date, const StrftimeExpansions& expansions, int depth,
              std::vector<Token>& tokens)
{
    auto element = [&](const char16_t* text) { tokens.push_back({Token::Element, text}); };
    auto dropped = [&]() { tokens.push_back({Token::Dropped, {}}); };
    auto expand = [&](const std::u16string& inner) {
        // Ends the recursion if an expansion refers to itself, as a %c format holding %c would:
        // depths 0, 1 and 2 expand, and depth 3 leaves a Dropped token.
        if (depth < 3)
            tokenize(inner, date, expansions, depth + 1, tokens);
        else
            dropped();
    };
    size_t i = 0;
    while (i < format.size()) {
        const char16_t c = format[i];
        if (c != u'%') {
            addLiteral(tokens, std::u16string(1, c));
            ++i;
            continue;
        }
        ++i;
        bool unpadded = false;
        // Reads flags, then a width, then an E or O modifier. Of these just '-' has an effect, as
        // it picks the unpadded element: %-d gives d where %d gives dd.
        while (i < format.size() && (format[i] == u'_' || format[i] == u'-' || format[i] == u'0'
                                     || format[i] == u'^' || format[i] == u'#')) {
            if (format[i] == u'-')
                unpadded = true;
            ++i;
        }
        while (i < format.size() && format[i] >= u'0' && format[i] <= u'9')
            ++i;
        if (i < format.size() && (format[i] == u'E' || format[i] == u'O'))
            ++i;
        if (i >= format.size())
            break;
        const char16_t conv = format[i++];
        if (conv == u'%') {
            addLiteral(tokens, u"%");
            continue;
        }
        if (conv == u't' || conv == u'n') {
            addLiteral(tokens, u" ");
            continue;
        }
        if (conv == u'c') {
            expand(expansions.dateTime);
            continue;
        }
        if (date) {
            switch (conv) {
            // Short and long name conversions give the same element, so %a also becomes dddd.
            case u'a': case u'A': element(u"dddd"); break;
            case u'b': case u'h': case u'B': element(u"MMMM"); break;
            case u'd': element(unpadded ? u"d" : u"dd"); break;
            case u'e': element(u"d"); break;
            case u'm': element(unpadded ? u"M" : u"MM"); break;
            case u'y': element(u"yy"); break;
            case u'Y': element(u"yyyy"); break;
            case u'D':
                element(u"MM"); addLiteral(tokens, u"/"); element(u"dd"); addLiteral(tokens, u"/"); element(u"yy");
                break;
            case u'F':
                element(u"yyyy"); addLiteral(tokens, u"-"); element(u"MM"); addLiteral(tokens, u"-"); element(u"dd");
                break;
            case u'x': expand(expansions.date); break;
            default: dropped(); break;
            }
        } else {
            switch (conv) {
            case u'H': element(unpadded ? u"H" : u"HH"); break;
            case u'k': element(u"H"); break;
            case u'I': element(unpadded ? u"h" : u"hh"); break;
            case u'l': element(u"h"); break;
            case u'M': element(unpadded ? u"m" : u"mm"); break;
            case u'S': element(unpadded ? u"s" : u"ss"); break;
            case u'p': case u'P': element(u"tt"); break;
            case u'R': element(u"HH"); addLiteral(tokens, u":"); element(u"mm"); break;
            case u'T':
                element(u"HH"); addLiteral(tokens, u":"); element(u"mm"); addLiteral(tokens, u":"); element(u"ss");
                break;
            case u'X': expand(expansions.time); break;
            case u'r': expand(expansions.time12.empty() ? std::u16string(u"%I:%M:%S %p") : expansions.time12); break;
            default: dropped(); break;
            }
        }
    }
}

// Literal text in picture form: quoted when it holds letters or quotes, which a picture would
// otherwise read as elements.
void appendLiteral(std::u16string& picture, const std::u16string& text)
{
    // The whole text goes inside one pair of quotes and a quote within it is doubled, so o'clock
    // becomes 'o''clock', while a comma or a space is copied bare.
    bool quote = false;
    for (char16_t c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\'')
            quote = true;
    if (!quote) {
        picture += text;
        return;
    }
    picture += u'\'';
    for (char16_t c : text) {
        picture += c;
        if (c == u'\'')
            picture += u'\'';
    }
    picture += u'\'';
}

// ---- locale names ----

std::u16string fromLocaleBytes(const char* bytes, const std::string& codeset)
{
    if (!bytes)
        return {};
    if (codeset.empty() || codeset == "UTF-8" || codeset == "ANSI_X3.4-1968")
        return KyWide::fromUtf8(bytes);
    iconv_t cd = iconv_open("UTF-8", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return KyWide::fromUtf8(bytes);
    std::string in(bytes);
    // Allows four output bytes for one input byte. If that were too little, iconv would fail and
    // the bytes would be read as UTF-8, as after its other failures.
    std::string out(in.size() * 4 + 4, '\0');
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return KyWide::fromUtf8(bytes);
    out.resize(out.size() - outLeft);
    return KyWide::fromUtf8(out);
}

LocaleNames loadUserLocale()
{
    locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    // The first call fails if one category cannot be loaded. Names and formats need just these
    // two, LC_CTYPE being the one that decides the codeset.
    if (!loc)
        loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    LocaleNames names;
    if (!loc)
        return invariantLocale();
    // Copied into a string because later nl_langinfo_l calls may overwrite the returned text.
    const std::string codeset = nl_langinfo_l(CODESET, loc);
    auto get = [&](nl_item item) { return fromLocaleBytes(nl_langinfo_l(item, loc), codeset); };
    // The item constants are consecutive and DAY_1 is Sunday, so i matches wDayOfWeek.
    for (int i = 0; i < 7; ++i) {
        names.dayNames[i] = get(static_cast<nl_item>(DAY_1 + i));
        names.abbrevDayNames[i] = get(static_cast<nl_item>(ABDAY_1 + i));
    }
    for (int i = 0; i < 12; ++i) {
        names.monthNames[i] = get(static_cast<nl_item>(MON_1 + i));
#ifdef ALTMON_1
        names.monthNamesStandalone[i] = get(static_cast<nl_item>(ALTMON_1 + i));
#endif
        if (names.monthNamesStandalone[i].empty())
            names.monthNamesStandalone[i] = names.monthNames[i];
        names.abbrevMonthNames[i] = get(static_cast<nl_item>(ABMON_1 + i));
    }
    names.am = get(AM_STR);
    names.pm = get(PM_STR);
    StrftimeExpansions expansions;
    expansions.dateTime = get(D_T_FMT);
    expansions.date = get(D_FMT);
    expansions.time = get(T_FMT);
    expansions.time12 = get(T_FMT_AMPM);
    // The long date comes from the full date-and-time form, which names the day and month.
    names.longDatePicture = pictureFromStrftime(expansions.dateTime, true, expansions);
    // A picture comes back empty when the format held no element of the wanted kind. The plain
    // date format is tried next, then the invariant picture.
    if (names.longDatePicture.empty())
        names.longDatePicture = pictureFromStrftime(expansions.date, true, expansions);
    if (names.longDatePicture.empty())
        names.longDatePicture = invariantLocale().longDatePicture;
    names.timePicture = pictureFromStrftime(expansions.time, false, expansions);
    if (names.timePicture.empty())
        names.timePicture = invariantLocale().timePicture;
    freelocale(loc);
    return names;
}

LocaleNames makeInvariant()
{
    static const char16_t* const days[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                                            u"Thursday", u"Friday", u"Saturday"};
    static const char16_t* const months[12] = {u"January", u"February", u"March", u"April",
                                               u"May", u"June", u"July", u"August",
                                               u"September", u"October", u"November", u"December"};
    LocaleNames names;
    for (int i = 0; i < 7; ++i) {
        names.dayNames[i] = days[i];
        names.abbrevDayNames[i] = std::u16string(days[i], 3);
    }
    for (int i = 0; i < 12; ++i) {
        names.monthNames[i] = months[i];
        names.monthNamesStandalone[i] = months[i];
        names.abbrevMonthNames[i] = std::u16string(months[i], 3);
    }
    names.am = u"AM";
    names.pm = u"PM";
    names.longDatePicture = u"dddd, dd MMMM yyyy";
    names.timePicture = u"HH:mm:ss";
    return names;
}

// The present moment broken down by breakDown (localtime_r or gmtime_r).
void getNow(std::tm* (*breakDown)(const time_t*, std::tm*), SYSTEMTIME& out)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    breakDown(&ts.tv_sec, &tm);
    // Both values come from one clock reading, so the milliseconds belong to the second beside
    // them.
    fromTm(tm, ts.tv_nsec, out);
}

}  // namespace

unsigned long long tickCount64()
{
    timespec ts{};
    // If the kernel refuses CLOCK_BOOTTIME, the fallback still never runs backwards, but on Linux
    // it stands still while the system is suspended.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<unsigned long long>(ts.tv_sec) * 1000ULL + static_cast<unsigned long long>(ts.tv_nsec) / 1000000ULL;
}

void getLocalTime(SYSTEMTIME& out)
{
    getNow(localtime_r, out);
}

void getSystemTime(SYSTEMTIME& out)
{
    getNow(gmtime_r, out);
}

int dayOfWeek(int year, int month, int day)
{
    const int64_t days = daysFromCivil(year, month, day);
    // 1970-01-01 was a Thursday.
    int64_t w = (days + 4) % 7;
    // The remainder keeps the sign of the dividend. 1601-01-01 gives (-134774 + 4) % 7 = -6, and
    // adding 7 gives 1, a Monday.
    if (w < 0)
        w += 7;
    return static_cast<int>(w);
}

bool systemTimeToFileTime(const SYSTEMTIME& in, FILETIME& out)
{
    // The month test has to come before daysInMonth, which indexes by the month; short-circuiting
    // ensures that. Year 30827 is the last one that fits whole into a signed 64-bit tick count. On
    // failure out is left as it was.
    if (in.wYear < 1601 || in.wYear > 30827 || in.wMonth < 1 || in.wMonth > 12 || in.wDay < 1
        || in.wDay > daysInMonth(in.wYear, in.wMonth) || in.wHour > 23 || in.wMinute > 59 || in.wSecond > 59
        || in.wMilliseconds > 999)
        return false;
    const int64_t days = daysFromCivil(in.wYear, in.wMonth, in.wDay) - Days1601;
    // 1970-01-01 at midnight gives 134774 * 864000000000 = 116444736000000000.
    const int64_t ticks = days * TicksPerDay
                          + ((in.wHour * 3600LL + in.wMinute * 60LL + in.wSecond) * 1000LL + in.wMilliseconds) * 10000LL;
    out.dwLowDateTime = static_cast<uint32_t>(static_cast<uint64_t>(ticks));
    out.dwHighDateTime = static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32);
    return true;
}

bool fileTimeToSystemTime(const FILETIME& in, SYSTEMTIME& out)
{
    const uint64_t ticks = (static_cast<uint64_t>(in.dwHighDateTime) << 32) | in.dwLowDateTime;
    // Refusing counts with the top bit set keeps the signed arithmetic below non-negative.
    if (ticks >= 0x8000000000000000ULL)
        return false;
    const int64_t days = static_cast<int64_t>(ticks / TicksPerDay);
    // The time within the day, peeled down from hours to milliseconds; what remains below a
    // millisecond is lost.
    int64_t rest = static_cast<int64_t>(ticks % TicksPerDay);
    int64_t y = 0, m = 0, d = 0;
    civilFromDays(days + Days1601, y, m, d);
    // The signed range reaches into year 30828, which systemTimeToFileTime refuses, so both
    // directions keep the same limit.
    if (y > 30827)
        return false;
    out.wYear = static_cast<uint16_t>(y);
    out.wMonth = static_cast<uint16_t>(m);
    out.wDay = static_cast<uint16_t>(d);
    out.wDayOfWeek = static_cast<uint16_t>(dayOfWeek(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)));
    out.wHour = static_cast<uint16_t>(rest / (3600 * TicksPerSecond));
    rest %= 3600 * TicksPerSecond;
    out.wMinute = static_cast<uint16_t>(rest / (60 * TicksPerSecond));
    rest %= 60 * TicksPerSecond;
    out.wSecond = static_cast<uint16_t>(rest / TicksPerSecond);
    rest %= TicksPerSecond;
    out.wMilliseconds = static_cast<uint16_t>(rest / 10000);
    return true;
}

bool fileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local)
{
    const uint64_t ticks = (static_cast<uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    // Whole seconds are enough to look up the offset. The shift below is applied to the full
    // count, so fractions of a second survive.
    const time_t seconds = static_cast<time_t>(static_cast<int64_t>(ticks / TicksPerSecond) - SecondsFrom1601To1970);
    std::tm tm{};
    if (!localtime_r(&seconds, &tm))
        return false;
    // tm_gmtoff is in seconds east of UTC, daylight saving included: 3600 adds 36000000000 ticks.
    const int64_t shifted = static_cast<int64_t>(ticks) + static_cast<int64_t>(tm.tm_gmtoff) * TicksPerSecond;
    if (shifted < 0)
        return false;
    local.dwLowDateTime = static_cast<uint32_t>(static_cast<uint64_t>(shifted));
    local.dwHighDateTime = static_cast<uint32_t>(static_cast<uint64_t>(shifted) >> 32);
    return true;
}

FILETIME fileTimeFromUnix(int64_t seconds, long nanoseconds)
{
    FILETIME out;
    const int64_t ticks = (seconds + SecondsFrom1601To1970) * TicksPerSecond + nanoseconds / 100;
    // A moment before 1601 cannot be held, so the zeroed FILETIME is returned.
    if (ticks < 0)
        return out;
    out.dwLowDateTime = static_cast<uint32_t>(static_cast<uint64_t>(ticks));
    out.dwHighDateTime = static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32);
    return out;
}

std::u16string pictureFromStrftime(const std::u16string& format, bool date, const StrftimeExpansions& expansions)
{
    std::vector<Token> tokens;
    tokenize(format, date, expansions, 0, tokens);

    std::vector<size_t> elements;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == Token::Element)
            elements.push_back(i);
    // Separators alone make no picture; the empty result tells loadUserLocale to try its next
    // choice.
    if (elements.empty())
        return {};

    // The literal text of a stretch between elements: whole when nothing was dropped there, else
    // the part before the first dropped conversion (or after the last one), so that "%e %H:%M %Y"
    // keeps one separator and no stray ":".
    // KyWide::trimmed on one side: the text from its first non-space on, or up to its last.
    const auto fromFirstNonSpace = [](const std::u16string& s) {
        const std::u16string_view t = KyWide::trimmed(s);
        return t.empty() ? std::u16string() : s.substr(size_t(t.data() - s.data()));
    };
    const auto toLastNonSpace = [](const std::u16string& s) {
        const std::u16string_view t = KyWide::trimmed(s);
        return t.empty() ? std::u16string() : s.substr(0, size_t(t.data() - s.data()) + t.size());
    };
    // leading and trailing mark the ends of the picture, where a separator beside a dropped part
    // has nothing to separate. For a date from "%d %b %Y %H:%M" the last stretch is a space,
    // Dropped, a colon, Dropped; before trims to nothing and the picture ends at yyyy.
    auto stretch = [&](size_t from, size_t to, bool leading, bool trailing) {
        bool anyDropped = false;
        std::u16string before, after;
        bool seenDropped = false;
        for (size_t i = from; i < to; ++i) {
            if (tokens[i].kind == Token::Dropped) {
                anyDropped = true;
                seenDropped = true;
                // Discards text between two dropped conversions, such as the colon of %H:%M, so
                // after ends up with what follows the last of them.
                after.clear();
            } else if (!seenDropped) {
                before += tokens[i].text;
            } else {
                after += tokens[i].text;
            }
        }
        if (!anyDropped)
            return before;
        if (leading)
            return fromFirstNonSpace(after);
        if (trailing)
            return toLastNonSpace(before);
        std::u16string kept = toLastNonSpace(before);
        if (kept.empty())
            kept = fromFirstNonSpace(after);
        // Both sides were blank, yet two elements still need a gap: "%e %H:%M %Y" gives d yyyy.
        return kept.empty() ? std::u16string(u" ") : kept;
    };

    std::u16string picture;
    appendLiteral(picture, stretch(0, elements.front(), true, false));
    for (size_t k = 0; k < elements.size(); ++k) {
        picture += tokens[elements[k]].text;
        const size_t next = k + 1 < elements.size() ? elements[k + 1] : tokens.size();
        appendLiteral(picture, stretch(elements[k] + 1, next, false, k + 1 == elements.size()));
    }
    return picture;
}

const LocaleNames& userLocale()
{
    // Built by the first caller while other threads wait; later changes to the environment have no
    // effect.
    static const LocaleNames names = loadUserLocale();
    return names;
}

const LocaleNames& invariantLocale()
{
    // A separate object from the one in userLocale, so loadUserLocale can call this while its own
    // result is still being built.
    static const LocaleNames names = makeInvariant();
    return names;
}

}  // namespace KyClock
