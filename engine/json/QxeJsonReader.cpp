// Reading JSON texts: the grammar over an explicit stack, places in UTF-16 units, and the
// readers' decisions (names given twice, numbers, surrogates, depth, the encoding).
#include "QxeJson.h"

#include "QxeText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <initializer_list>
#include <unordered_map>

namespace qxe::json {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the UTF-8 sequence at i, 0 when the bytes there are not UTF-8.
size_t utf8Length(std::string_view s, size_t i)
{
    auto byte = [&](size_t k) { return i + k < s.size() ? unsigned(static_cast<unsigned char>(s[i + k])) : 0u; };
    auto follows = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return byte(k) >= lo && byte(k) <= hi; };
    const unsigned c = byte(0);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return follows(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF)
        return follows(1, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF) && follows(2) ? 3 : 0;
    if (c >= 0xF0 && c <= 0xF4)
        return follows(1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF) && follows(2) && follows(3) ? 4 : 0;
    return 0;
}

char32_t decodeUtf8(std::string_view s, size_t i, size_t length)
{
    static constexpr unsigned lead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(s[i]) & lead[length];
    for (size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

std::string codePoint(char32_t c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(c));
    return buffer;
}

// A piece of the text as a message shows it: long ones cut short, control characters as
// escapes, bytes that are not UTF-8 as U+FFFD.
std::string shown(std::string_view s)
{
    constexpr size_t most = 40;
    std::string out;
    for (size_t k = 0; k < s.size() && k < most;) {
        const auto c = static_cast<unsigned char>(s[k]);
        const size_t length = utf8Length(s, k);
        if (c < 0x20 || c == 0x7F) {
            out += "\\u00" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 0xF];
            ++k;
        } else if (length == 0) {
            out += "\uFFFD";
            ++k;
        } else {
            out.append(s.substr(k, length));
            k += length;
        }
    }
    return s.size() > most ? out + "\u2026" : out;
}

std::string fill(const char* pattern, std::initializer_list<std::string_view> fills)
{
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '{' && isDigit(p[1]) && p[2] == '}' && size_t(p[1] - '0') < fills.size()) {
            out += fills.begin()[p[1] - '0'];
            p += 2;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

bool hex4(std::string_view s, size_t i, unsigned& value)
{
    value = 0;
    for (size_t k = 0; k < 4; ++k) {
        if (i + k >= s.size())
            return false;
        const char c = s[i + k];
        const int d = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0)
            return false;
        value = value * 16 + unsigned(d);
    }
    return true;
}

// ---- numbers ----

// What a double makes of a number: a warning's fill when it is not the number written.
struct NumberVerdict {
    Rule rule = Rule::Syntax;   // Syntax: the double holds it
    std::string readAs;
};

// The C locale, for numbers read and written whatever the process's locale says a decimal point
// is. (The C++ library's from_chars and to_chars would bind the maths library to the engine, for
// their rounding mode.)
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// The double nearest a number of the grammar.
double toDouble(std::string_view t)
{
    const std::string text(t);
    return cLocale() ? strtod_l(text.c_str(), nullptr, cLocale()) : std::strtod(text.c_str(), nullptr);
}

// The fewest digits that read back as the same double.
std::string shortest(double d)
{
    if (std::isinf(d))
        return d < 0 ? "-Infinity" : "Infinity";
    const locale_t was = cLocale() ? uselocale(cLocale()) : locale_t(0);
    char buffer[64] = "";
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, d);
        if (toDouble(buffer) == d)
            break;
    }
    if (was)
        uselocale(was);
    return buffer;
}

// The significant digits of the double, rounded to `count` digits (printf's conversion is exact).
std::string doubleDigits(double d, size_t count)
{
    std::string buffer(count + 32, '\0');
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*e", int(count - 1), std::fabs(d));
    std::string digits;
    for (int k = 0; k < length && buffer[size_t(k)] != 'e'; ++k)
        if (isDigit(buffer[size_t(k)]))
            digits.push_back(buffer[size_t(k)]);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return digits;
}

// A number of the grammar: the value a double gives, judged against the digits written (as a
// linter of scripts does: the double, rounded to as many digits as were written, must give them).
NumberVerdict judgeNumber(std::string_view t)
{
    const size_t start = t[0] == '-' ? 1 : 0;
    const size_t expAt = t.find_first_of("eE", start);
    // Fifteen digits without an exponent: a double holds them, most numbers end here.
    if (expAt == std::string_view::npos && t.size() - start <= 15)
        return {};
    const size_t point = t.find_first_of(".eE", start);
    const std::string_view whole = t.substr(start, (point == std::string_view::npos ? t.size() : point) - start);
    const std::string_view fraction =
        point != std::string_view::npos && t[point] == '.' ? t.substr(point + 1, (expAt == std::string_view::npos ? t.size() : expAt) - point - 1)
                                                           : std::string_view();
    int64_t exponent = 0;
    if (expAt != std::string_view::npos) {
        size_t k = expAt + 1;
        const bool negative = t[k] == '-';
        if (t[k] == '-' || t[k] == '+')
            ++k;
        for (; k < t.size(); ++k)
            exponent = std::min<int64_t>(exponent * 10 + (t[k] - '0'), int64_t(1) << 40);
        exponent = negative ? -exponent : exponent;
    }
    std::string digits;
    digits.reserve(whole.size() + fraction.size());
    for (std::string_view part : {whole, fraction})
        for (char c : part)
            if (!digits.empty() || c != '0')
                digits.push_back(c);
    if (digits.empty())
        return {};   // a zero
    const size_t leadingZeros = whole.size() + fraction.size() - digits.size();
    const int64_t scale = int64_t(whole.size()) - int64_t(leadingZeros) + exponent;   // 0.digits x 10^scale
    while (digits.back() == '0')
        digits.pop_back();
    // Fifteen significant digits always come back from a double of the normal range.
    if (digits.size() <= 15 && scale > -300 && scale < 300)
        return {};
    const double d = toDouble(t);
    if (std::isinf(d) || d == 0) {
        const char* sign = start ? "-" : "";
        return {Rule::NumberRange, scale > 0 ? std::string(sign) + "Infinity" : std::string(sign) + "0"};
    }
    // No double has more significant digits than this.
    constexpr size_t mostDigits = 770;
    if (digits.size() > mostDigits || doubleDigits(d, digits.size()) != digits)
        return {Rule::Precision, shortest(d)};
    return {};
}

}  // namespace

// ---- the reader ----

class Reader {
public:
    Reader(std::string_view s, Place start, const Options& o, std::vector<Finding>& out)
        : s(s), n(s.size()), o(o), out(out), start(start), line(start.line)
    {
    }
    void run();

private:
    struct Frame {
        bool object;
        std::unordered_map<std::string, Place> names;
    };

    Place place(size_t at);
    void newLineAt(size_t at)
    {
        ++line;
        lineStart = at;
    }
    void add(Rule rule, Place at, Place end, std::initializer_list<std::string_view> fills = {});
    // The places of a finding on one line, counted in the order of the text (counting back would
    // start the line again).
    void addSpan(Rule rule, size_t from, size_t to, std::initializer_list<std::string_view> fills = {})
    {
        const Place at = place(from);
        add(rule, at, place(to), fills);
    }
    // A syntax fault stops the text; `end` is where what it points at ends (npos: one character).
    bool syntax(size_t at, const std::string& detail, size_t end = std::string_view::npos);
    bool encodingFault(size_t at);
    std::string describe(size_t at) const;
    bool unexpected(std::string_view expected);
    bool encodingStart();
    void space();
    bool value();
    bool startValue(bool& want);
    bool open(bool object, bool& want);
    bool afterElement(bool& want);
    bool memberName();
    bool string(std::string* decoded);
    bool escape(std::string* decoded);
    bool number();
    bool word();
    void lines();

    std::string_view s;
    size_t n;
    const Options& o;
    std::vector<Finding>& out;
    size_t i = 0;
    Place start;
    int64_t line;
    size_t lineStart = 0;
    // The last place counted on the current line: places are asked for in the order of the text,
    // so counting goes on from there.
    size_t cursor = 0;
    int64_t cursorLine = 0;
    int32_t cursorUnits = 0;
    std::vector<Frame> frames;
    std::string name;
};

Place Reader::place(size_t at)
{
    if (at < cursor || cursorLine != line) {
        cursor = lineStart;
        cursorLine = line;
        cursorUnits = 0;
    }
    // A character beyond the first plane is two units; a byte that is not UTF-8 is one.
    while (cursor < at && cursor < n) {
        const size_t length = std::max<size_t>(1, utf8Length(s, cursor));
        cursorUnits += length == 4 ? 2 : 1;
        cursor += length;
    }
    return {line, (line == start.line ? start.column : 1) + cursorUnits};
}

void Reader::add(Rule rule, Place at, Place end, std::initializer_list<std::string_view> fills)
{
    if (out.size() < o.maxFindings)
        out.push_back({rule, at, end, templateText(fill(ruleRow(rule).pattern, fills), ruleRow(rule).id)});
}

bool Reader::syntax(size_t at, const std::string& detail, size_t end)
{
    const Place p = place(at);
    if (end == std::string_view::npos && at < n)
        end = at + std::max<size_t>(1, utf8Length(s, at));
    add(Rule::Syntax, p, end != std::string_view::npos ? place(end) : Place{p.line, 0}, {detail});
    return false;
}

// Bytes that are not UTF-8: the lead byte and the continuation bytes after it.
bool Reader::encodingFault(size_t at)
{
    size_t end = at + 1;
    while (end < n && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80 && utf8Length(s, end) == 0)
        ++end;
    std::string bytes = end == at + 1 ? "the byte" : "the bytes";
    char hex[8];
    for (size_t k = at; k < end && k < at + 8; ++k) {
        std::snprintf(hex, sizeof hex, " 0x%02X", unsigned(static_cast<unsigned char>(s[k])));
        bytes += hex;
    }
    if (end > at + 8)
        bytes += " \u2026";
    addSpan(Rule::Encoding, at, end, {bytes + (end == at + 1 ? " is" : " are") + " not UTF-8"});
    i = end;
    return false;
}

std::string Reader::describe(size_t at) const
{
    if (at >= n)
        return "the end of the text";
    if (o.lines && s[at] == '\n')
        return "the end of the line";
    const auto c = static_cast<unsigned char>(s[at]);
    if (c > 0x20 && c < 0x7F)
        return std::string("\"") + char(c) + "\"";
    if (c == ' ')
        return "a space";
    if (c < 0x80)
        return "the control character " + codePoint(c);
    const size_t length = utf8Length(s, at);
    if (length == 0) {
        char byte[48];
        std::snprintf(byte, sizeof byte, "the byte 0x%02X, which is not UTF-8", unsigned(c));
        return byte;
    }
    return "\"" + std::string(s.substr(at, length)) + "\" (" + codePoint(decodeUtf8(s, at, length)) + ")";
}

bool Reader::unexpected(std::string_view expected)
{
    if (i < n && static_cast<unsigned char>(s[i]) >= 0x80 && utf8Length(s, i) == 0)
        return encodingFault(i);
    std::string detail = "expected " + std::string(expected) + " but found " + describe(i);
    if (i < n && s[i] == '/')
        detail += ": JSON has no comments";
    else if (i < n && s[i] == '\'')
        detail += ": JSON strings are in double quotes";
    return syntax(i, detail);
}

void Reader::space()
{
    while (i < n) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '\n' && !o.lines) {
            newLineAt(++i);
        } else if (c == '\r') {
            ++i;
            if (!o.lines && (i >= n || s[i] != '\n'))
                newLineAt(i);
        } else {
            break;
        }
    }
}

// One value with everything nested in it, one step at a time; false when a fault stopped it.
bool Reader::value()
{
    bool want = true;
    for (;;) {
        space();
        if (want) {
            if (!startValue(want))
                return false;
        } else {
            if (frames.empty())
                return true;
            if (!afterElement(want))
                return false;
        }
    }
}

bool Reader::startValue(bool& want)
{
    const char c = i < n ? s[i] : '\0';
    if (i < n && (c == '{' || c == '['))
        return open(c == '{', want);
    bool ok = false;
    if (i >= n)
        return unexpected("a value");
    else if (c == '"')
        ok = string(nullptr);
    else if (c == '-' || isDigit(c))
        ok = number();
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        ok = word();
    else
        return unexpected("a value");
    want = false;
    return ok;
}

bool Reader::open(bool object, bool& want)
{
    if (frames.size() >= o.depthLimit) {
        addSpan(Rule::Depth, i, i + 1, {std::to_string(o.depthLimit)});
        return false;
    }
    frames.push_back({object, {}});
    ++i;
    space();
    if (i < n && s[i] == (object ? '}' : ']')) {
        frames.pop_back();
        ++i;
        want = false;
        return true;
    }
    want = true;
    return !object || memberName();
}

bool Reader::afterElement(bool& want)
{
    const bool object = frames.back().object;
    const char close = object ? '}' : ']';
    if (i < n && s[i] == close) {
        frames.pop_back();
        ++i;
        return true;
    }
    if (i >= n || s[i] != ',')
        return unexpected(object ? "\",\" or \"}\"" : "\",\" or \"]\"");
    ++i;
    space();
    if (i < n && s[i] == close)
        return syntax(i, std::string("a comma stands before \"") + close + "\": JSON allows none after the last " +
                             (object ? "member" : "element"));
    want = true;
    return !object || memberName();
}

bool Reader::memberName()
{
    if (i >= n || s[i] != '"')
        return unexpected("a member name in double quotes");
    const size_t from = i;
    const Place at = place(i);
    name.clear();
    if (!string(&name))
        return false;
    const Place end = place(i);
    const auto [first, fresh] = frames.back().names.try_emplace(name, at);
    if (!fresh)   // shown as written, escapes and all
        add(Rule::DuplicateKey, at, end,
            {shown(s.substr(from + 1, i - from - 2)), std::to_string(first->second.line), std::to_string(first->second.column)});
    space();
    if (i >= n || s[i] != ':')
        return unexpected("\":\" after the member name");
    ++i;
    return true;
}

// A string from its opening quote; `decoded` (when given) gets its characters.
bool Reader::string(std::string* decoded)
{
    const size_t quote = i++;
    for (;;) {
        if (i >= n) {
            const Place p = place(quote);
            add(Rule::Syntax, p, {}, {"the string is not closed before the end of the text"});
            return false;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"') {
            ++i;
            return true;
        }
        if (c == '\\') {
            if (!escape(decoded))
                return false;
            continue;
        }
        if (c < 0x20)
            return syntax(i, "the control character " + codePoint(c) + " stands in a string, where it must be "
                             "written as an escape (\\n, \\t, \\u00" + (c < 0x10 ? "0" : "1") + "0123456789ABCDEF"[c & 0xF] + ")");
        const size_t length = c < 0x80 ? 1 : utf8Length(s, i);
        if (length == 0) {
            encodingFault(i);   // said, and read on: the string's end is still to be found
            continue;
        }
        if (decoded)
            decoded->append(s.substr(i, length));
        i += length;
    }
}

bool Reader::escape(std::string* decoded)
{
    const size_t at = i;
    const char e = at + 1 < n ? s[at + 1] : '\0';
    static constexpr std::string_view simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
    if (const size_t k = simple.find(e); at + 1 < n && k != std::string_view::npos) {
        if (decoded)
            decoded->push_back(meant[k]);
        i += 2;
        return true;
    }
    if (at + 1 >= n) {
        ++i;   // the string's end is missing
        return true;
    }
    unsigned unit = 0;
    if (e != 'u') {
        const std::string what = e > 0x20 && e < 0x7F ? "\"\\" + std::string(1, e) + "\"" : "a backslash before " + describe(at + 1);
        return syntax(at, what + " is no escape of a JSON string (those are \\\" \\\\ \\/ \\b \\f \\n \\r \\t and \\u with "
                                 "four hexadecimal digits)");
    }
    if (!hex4(s, at + 2, unit))
        return syntax(at, "\"\\u\" must be followed by four hexadecimal digits");
    i += 6;
    char32_t c = unit;
    unsigned low = 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && s[i] == '\\' && s[i + 1] == 'u' && hex4(s, i + 2, low) &&
        low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
        const Place p = place(at);
        add(Rule::LoneSurrogate, p, place(i), {s.substr(at, 6)});
    }
    if (decoded)
        appendUtf8(*decoded, c);
    return true;
}

bool Reader::number()
{
    const size_t from = i;
    if (s[i] == '-')
        ++i;
    if (i >= n || !isDigit(s[i]))
        return syntax(i, "a minus sign must be followed by a digit");
    if (s[i] == '0' && i + 1 < n && isDigit(s[i + 1]))
        return syntax(i, "a number must not begin with 0 followed by more digits");
    while (i < n && isDigit(s[i]))
        ++i;
    if (i < n && s[i] == '.') {
        if (++i >= n || !isDigit(s[i]))
            return syntax(i, "a decimal point must be followed by a digit");
        while (i < n && isDigit(s[i]))
            ++i;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        if (++i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (i >= n || !isDigit(s[i]))
            return syntax(i, "an exponent must have a digit");
        while (i < n && isDigit(s[i]))
            ++i;
    }
    const std::string_view text = s.substr(from, i - from);
    if (NumberVerdict v = judgeNumber(text); v.rule != Rule::Syntax) {
        const Place p = place(from);
        add(v.rule, p, place(i), {shown(text), v.readAs});
    }
    return true;
}

bool Reader::word()
{
    const size_t from = i;
    while (i < n && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z') || isDigit(s[i]) || s[i] == '_'))
        ++i;
    const std::string_view w = s.substr(from, i - from);
    if (w == "true" || w == "false" || w == "null")
        return true;
    return syntax(from, "\"" + shown(w) + "\" is not a value (the words JSON knows are true, false and null)", i);
}

// A byte order mark is skipped (and said); a text in UTF-16 or UTF-32 is not read.
bool Reader::encodingStart()
{
    auto at = [&](size_t k) { return k < n ? static_cast<unsigned char>(s[k]) : 0x100u; };
    if ((at(0) == 0xFE && at(1) == 0xFF) || (at(0) == 0xFF && at(1) == 0xFE)) {
        addSpan(Rule::Encoding, 0, 2, {"the text begins with the byte order mark of UTF-16"});
        return false;
    }
    const bool wide = n >= 2 && n % 2 == 0 && (at(0) == 0) != (at(1) == 0) &&
                      (n < 4 || ((at(0) == 0) == (at(2) == 0) && (at(1) == 0) == (at(3) == 0)));
    if (wide) {
        add(Rule::Encoding, place(0), {}, {"the text has NUL bytes between its characters, as UTF-16 and UTF-32 have"});
        return false;
    }
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        addSpan(Rule::Bom, 0, 3);
        i = 3;
    }
    return true;
}

void Reader::lines()
{
    while (i < n) {
        space();
        if (i < n && s[i] == '\n') {
            newLineAt(++i);
            continue;
        }
        if (i >= n)
            break;
        frames.clear();
        if (value()) {
            space();
            if (i < n && s[i] != '\n')
                unexpected("the end of the line after its value");
        }
        while (i < n && s[i] != '\n')
            ++i;
    }
}

void Reader::run()
{
    if (o.bytes && !encodingStart())
        return;
    if (o.lines)
        return lines();
    if (!value())
        return;
    space();
    if (i < n)
        unexpected("the end of the text after its one value");
}

std::vector<Finding> checkJson(std::string_view text, Place start, const Options& options)
{
    std::vector<Finding> out;
    Reader(text, start, options, out).run();
    return out;
}

bool isJson(std::string_view text)
{
    Options o;
    o.bytes = false;
    for (const Finding& f : checkJson(text, {}, o))
        if (ruleRow(f.rule).error)
            return false;
    return true;
}

}  // namespace qxe::json
