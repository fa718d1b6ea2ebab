// The common value syntaxes of the HTML standard: dates, times and durations, language tags,
// input values of each type, MIME types, navigable names, integers and URLs. Each answers why a
// value is not valid.
#include "QxeValueSyntaxes.h"

#include "QxeConformanceValues.h"
#include "QxeText.h"
#include "QxeUrlParser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qxe {

namespace {

// ---- Attribute value syntax -------------------------------------------------------------------

bool digits(std::string_view s, size_t at, size_t n)
{
    if (at + n > s.size())
        return false;
    for (size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

int num(std::string_view s, size_t at, size_t n)
{
    int v = 0;
    for (size_t i = at; i < at + n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

int daysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

// Each reads its syntax at `at` and moves past it; false when it does not match.
bool year(std::string_view s, size_t& at, int& y)
{
    size_t k = at;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9')
        ++k;
    if (k - at < 4)
        return false;
    y = num(s, at, std::min<size_t>(k - at, 9));
    at = k;
    return y > 0;
}

bool month(std::string_view s, size_t& at, int& y, int& m)
{
    if (!year(s, at, y) || at >= s.size() || s[at] != '-' || !digits(s, at + 1, 2))
        return false;
    m = num(s, at + 1, 2);
    at += 3;
    return m >= 1 && m <= 12;
}

bool date(std::string_view s, size_t& at)
{
    int y = 0, m = 0;
    if (!month(s, at, y, m) || at >= s.size() || s[at] != '-' || !digits(s, at + 1, 2))
        return false;
    const int d = num(s, at + 1, 2);
    at += 3;
    return d >= 1 && d <= daysIn(y, m);
}

bool time(std::string_view s, size_t& at)
{
    if (!digits(s, at, 2) || at + 2 >= s.size() || s[at + 2] != ':' || !digits(s, at + 3, 2))
        return false;
    if (num(s, at, 2) > 23 || num(s, at + 3, 2) > 59)
        return false;
    at += 5;
    if (at < s.size() && s[at] == ':') {
        if (!digits(s, at + 1, 2) || num(s, at + 1, 2) > 59)
            return false;
        at += 3;
        if (at < s.size() && s[at] == '.') {
            size_t k = at + 1;
            while (k < s.size() && s[k] >= '0' && s[k] <= '9' && k - at <= 3)
                ++k;
            if (k == at + 1)
                return false;
            at = k;
        }
    }
    return true;
}

bool zone(std::string_view s, size_t& at)
{
    if (at < s.size() && s[at] == 'Z') {
        ++at;
        return true;
    }
    if (at >= s.size() || (s[at] != '+' && s[at] != '-') || !digits(s, at + 1, 2))
        return false;
    size_t k = at + 3;
    if (k < s.size() && s[k] == ':')
        ++k;
    if (!digits(s, k, 2) || num(s, at + 1, 2) > 23 || num(s, k, 2) > 59)
        return false;
    at = k + 2;
    return true;
}

// A valid duration string: "PT4H18M3S" (ISO 8601 without years and months) or "4h 18m 3s".
bool duration(std::string_view s)
{
    if (!s.empty() && s[0] == 'P') {
        size_t i = 1;
        bool any = false, inTime = false;
        std::string units = "D";
        while (i < s.size()) {
            if (s[i] == 'T' && !inTime) {
                inTime = true;
                units = "HMS";
                ++i;
                continue;
            }
            size_t k = i;
            while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || (inTime && s[k] == '.')))
                ++k;
            if (k == i || k >= s.size())
                return false;
            const size_t u = units.find(s[k]);
            if (u == std::string::npos)
                return false;
            units.erase(0, u + 1);
            any = true;
            i = k + 1;
        }
        return any;
    }
    bool any = false;
    size_t i = 0;
    std::string units = "wdhms";
    while (i < s.size()) {
        while (i < s.size() && isHtmlSpace(s[i]))
            ++i;
        if (i == s.size())
            break;
        size_t k = i;
        while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == '.'))
            ++k;
        while (k < s.size() && isHtmlSpace(s[k]))
            ++k;
        if (k == i || k >= s.size())
            return false;
        const char unit = char(s[k] | 0x20);
        const size_t u = units.find(unit);
        if (u == std::string::npos)
            return false;
        units.erase(0, u + 1);
        any = true;
        i = k + 1;
    }
    return any;
}

}  // namespace

// The date and time strings of the standard (the datetime of time and of ins and del).
bool validDateTime(std::string_view s, bool onlyDateOrGlobal)
{
    auto whole = [&](auto&& read) {
        size_t at = 0;
        return read(at) && at == s.size();
    };
    auto localDateTime = [&](size_t& at) {
        if (!date(s, at) || at >= s.size() || (s[at] != 'T' && s[at] != ' '))
            return false;
        ++at;
        return time(s, at);
    };
    auto global = [&](size_t& at) { return localDateTime(at) && zone(s, at); };
    if (whole([&](size_t& at) { return date(s, at); }) || whole(global))
        return true;
    if (onlyDateOrGlobal)
        return false;
    int y = 0, m = 0;
    if (whole([&](size_t& at) { return month(s, at, y, m); }) || whole([&](size_t& at) { return year(s, at, y); }) ||
        whole([&](size_t& at) { return time(s, at); }) || whole(localDateTime) ||
        whole([&](size_t& at) { return zone(s, at); }))
        return true;
    // A yearless date ("--12-25" or "12-25"), a week ("2026-W51").
    {
        size_t at = s.starts_with("--") ? 2 : 0;
        if (digits(s, at, 2) && at + 2 < s.size() && s[at + 2] == '-' && digits(s, at + 3, 2) && at + 5 == s.size()) {
            const int mm = num(s, at, 2), dd = num(s, at + 3, 2);
            if (mm >= 1 && mm <= 12 && dd >= 1 && dd <= daysIn(2000, mm))
                return true;
        }
    }
    {
        size_t at = 0;
        if (year(s, at, y) && s.substr(at, 2) == "-W" && digits(s, at + 2, 2) && at + 4 == s.size()) {
            const int w = num(s, at + 2, 2);
            if (w >= 1 && w <= 53)
                return true;
        }
    }
    return duration(s);
}

// Why a value is no well-formed BCP 47 language tag (empty: it is, or it is empty). The primary
// language subtag has two or three letters (none of four to eight letters is registered), or the
// tag is private use ("x-...") or one of the irregular "i-..." tags.
std::string languageTagFault(std::string_view v)
{
    if (v.empty())
        return std::string();
    std::vector<std::string_view> subtags;
    for (size_t from = 0;;) {
        const size_t dash = v.find('-', from);
        subtags.push_back(v.substr(from, dash == std::string_view::npos ? std::string_view::npos : dash - from));
        if (dash == std::string_view::npos)
            break;
        from = dash + 1;
    }
    for (std::string_view t : subtags) {
        if (t.empty() || t.size() > 8)
            return "A language subtag has one to eight letters or digits.";
        for (char c : t)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                return std::string("The character \"") + c + "\" is not allowed in a language tag.";
    }
    const std::string first = lowerAsciiCopy(subtags[0]);
    if ((first == "x" || first == "i") && subtags.size() > 1)
        return std::string();
    if (first.size() < 2 || first.size() > 3 ||
        std::any_of(first.begin(), first.end(), [](char c) { return c < 'a' || c > 'z'; }))
        return "The language subtag \"" + first + "\" is not a valid language subtag.";
    return std::string();
}

// Why a value is not of the syntax an input of `type` takes for its value, min and max (empty: it
// is, or the type asks for none checked here).
std::string inputValueFault(std::string_view v, InputValueSyntax syntax)
{
    auto whole = [&](auto&& read) {
        size_t at = 0;
        return read(at) && at == v.size();
    };
    int y = 0, m = 0;
    size_t at = 0;
    switch (syntax) {
    case InputValueSyntax::Number:
        return validFloatingPoint(v) ? std::string() : "Expected a valid floating-point number.";
    case InputValueSyntax::Date:
        return whole([&](size_t& at) { return date(v, at); }) ? std::string() : "Expected a valid date (2026-12-17).";
    case InputValueSyntax::Month:
        return whole([&](size_t& at) { return month(v, at, y, m); }) ? std::string() : "Expected a valid month (2026-12).";
    case InputValueSyntax::Time:
        return whole([&](size_t& at) { return time(v, at); }) ? std::string() : "Expected a valid time (08:30).";
    case InputValueSyntax::DateTimeLocal:
        return whole([&](size_t& at) {
                   return date(v, at) && at < v.size() && (v[at] == 'T' || v[at] == ' ') && (++at, time(v, at));
               })
                   ? std::string()
                   : "Expected a valid local date and time (2026-12-17T08:30).";
    case InputValueSyntax::Week:
        if (year(v, at, y) && v.substr(at, 2) == "-W" && digits(v, at + 2, 2) && at + 4 == v.size() &&
            num(v, at + 2, 2) >= 1 && num(v, at + 2, 2) <= 53)
            return std::string();
        return "Expected a valid week (2026-W51).";
    case InputValueSyntax::Color:
        if (v.size() == 7 && v[0] == '#' && std::all_of(v.begin() + 1, v.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            }))
            return std::string();
        return "Expected a simple colour (\"#\" and six hexadecimal digits).";
    case InputValueSyntax::None:
    case InputValueSyntax::Url:
    case InputValueSyntax::Email:
        break;
    }
    return std::string();
}

// Why a value is no valid MIME type ("text/html; charset=utf-8"), empty when it is one.
std::string mimeTypeFault(std::string_view v)
{
    auto tokenChar = [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F &&
               std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
    };
    size_t i = 0;
    auto token = [&] {
        const size_t from = i;
        while (i < v.size() && tokenChar(v[i]))
            ++i;
        return i > from;
    };
    if (!token() || i >= v.size() || v[i] != '/' || (++i, !token()))
        return "Expected a MIME type (a type, \"/\" and a subtype).";
    while (i < v.size()) {
        while (i < v.size() && isHtmlSpace(v[i]))
            ++i;
        if (i >= v.size() || v[i] != ';')
            return "Expected \";\" before a parameter of the MIME type.";
        ++i;
        while (i < v.size() && isHtmlSpace(v[i]))
            ++i;
        if (!token() || i >= v.size() || v[i] != '=')
            return "Expected a parameter (name=value) of the MIME type.";
        ++i;
        if (i < v.size() && v[i] == '"') {
            const size_t close = v.find('"', i + 1);
            if (close == std::string_view::npos)
                return "A quoted parameter value of the MIME type is not closed.";
            i = close + 1;
        } else if (!token()) {
            return "Expected a parameter value of the MIME type.";
        }
    }
    return std::string();
}

// Why a value is not a navigable's name (or, `keywords`, one of "_blank", "_self", "_parent",
// "_top"); empty when it is.
std::string navigableFault(std::string_view v, bool keywords)
{
    if (v.empty())
        return "A navigable's name must be at least one character long.";
    if (v[0] != '_')
        return std::string();
    if (keywords && inWordList("_blank _self _parent _top", lowerAsciiCopy(v)))
        return std::string();
    return "A navigable's name must not start with \"_\"" + std::string(keywords ? " (but for _blank, _self, _parent and _top)." : ".");
}

// Why a value is no valid integer of the kind asked (empty: it is valid).
std::string integerFault(std::string_view v, Syntax syntax, long long maximum)
{
    if (v.empty())
        return "The empty string is not a valid integer.";
    size_t i = 0;
    if (syntax == Syntax::Integer && v[0] == '-')
        i = 1;
    if (i == v.size())
        return "Expected a digit but saw the end of the value.";
    for (size_t k = i; k < v.size(); ++k)
        if (v[k] < '0' || v[k] > '9')
            return std::string("Expected a digit but saw \"") + v[k] + "\" instead.";
    if (syntax == Syntax::PositiveInteger && v.find_first_not_of('0') == std::string_view::npos)
        return "Zero is not a positive integer.";
    if (maximum > 0 && (v.size() - i > 18 || std::atoll(std::string(v).c_str()) > maximum))
        return "The value must be at most " + std::to_string(maximum) + ".";
    return std::string();
}

// Why a URL is not valid (empty: it is), as the URL standard's parser reads it.
std::string urlFault(std::string_view raw, bool nonEmpty)
{
    const std::string_view v = trim(raw);
    if (v.empty())
        return nonEmpty ? "Must be non-empty." : std::string();
    return urlValueFault(v);
}

}  // namespace qxe
