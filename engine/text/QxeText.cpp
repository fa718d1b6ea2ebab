/*
 * Converts text between byte encodings and UTF-16, and supplies the ASCII-case, trimming, number,
 * line and quoting helpers that go with it. The UTF-8 readers share one sequence check, so
 * decoding, validating and listing bad runs agree on which bytes are malformed. Public converters
 * are thin wrappers over one decoder and one encoder, whose bool argument chooses between
 * replacing bad input and carrying it through reversibly for file names. Apart from an atomic test
 * switch that makes templateText return the rule id, the functions keep no state between calls.
 */
#include "QxeText.h"

#include <atomic>
#include <cstring>

namespace qxe {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one (maximal subpart rule
// callers replace one byte at a time, which is close enough for a checker's input).
size_t utf8SequenceLength(std::string_view s, size_t i, uint32_t& cp)
{
    const unsigned char b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t n;
    uint32_t min;
    // C0 and C1 could only start overlong forms and bytes above F4 only values past U+10FFFF, so
    // they fall through to 0, as do stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past the view.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule out every bad value: E0 80 80 decodes to 0, below its
    // minimum of 0x800, and F4 90 80 80 gives 0x110000. Encoded surrogates are refused too, so
    // decoded text gets surrogates only from real pairs or from escaped bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// True when the eight bytes at p are all ASCII.
bool asciiOnly8(const char* p)
{
    uint64_t bytes;
    // The copy avoids an unaligned read through a cast pointer. Callers must ensure that eight
    // bytes are readable at p. The mask tests the top bit of each byte, so byte order does not
    // matter.
    std::memcpy(&bytes, p, sizeof bytes);
    return (bytes & 0x8080808080808080ULL) == 0;
}

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD, or with escapeBytes the
// lone surrogate U+DC00 + byte.
std::u16string decodeUtf8(std::string_view s, bool escapeBytes)
{
    // At most one unit per byte: write into a buffer of that size, then cut it to length.
    std::u16string out(s.size(), u'\0');
    char16_t* o = out.data();
    size_t i = 0;
    while (i < s.size()) {
        // Eight bytes at a time while they are ASCII, as most of a web document is.
        for (; i + 8 <= s.size() && asciiOnly8(s.data() + i); i += 8, o += 8)
            for (size_t k = 0; k < 8; ++k)
                o[k] = char16_t(static_cast<unsigned char>(s[i + k]));
        // The block loop may have consumed the last byte, so the end must be tested again before
        // s[i] is read.
        if (i == s.size())
            break;
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            *o++ = char16_t(b);
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t n = utf8SequenceLength(s, i, cp);
        // Only one byte is consumed on failure, so the next one is tried as a start of its own.
        // ASCII was handled above, so b is at least 0x80 and its escape falls in U+DC80 to U+DCFF,
        // the range encodeUtf8Into turns back.
        if (n == 0) {
            *o++ = escapeBytes ? char16_t(0xDC00 + b) : u'\uFFFD';
            ++i;
        } else if (cp < 0x10000) {
            *o++ = char16_t(cp);
            i += n;
        } else {
            // Splits the value into a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
            // D83D and DE00. Four bytes become two units, so the buffer of one unit per byte still
            // suffices.
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
            i += n;
        }
    }
    out.resize(size_t(o - out.data()));
    return out;
}

// UTF-16 to UTF-8 added to out; a lone surrogate becomes U+FFFD, or with bytesBack one of
// U+DC80..U+DCFF the byte it stands for.
void encodeUtf8Into(std::string& out, std::u16string_view s, bool bytesBack)
{
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp < 0x80) {
            out.push_back(char(cp));
            continue;
        }
        // A proper pair must be tested before the escape range, because its low half may itself
        // lie in U+DC80 to U+DCFF and would otherwise be written as a raw byte.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (bytesBack && cp >= 0xDC80 && cp <= 0xDCFF) {
            // The byte goes out as it is, so the result need not be valid UTF-8: U+DCE9 becomes
            // the single byte E9.
            out.push_back(char(cp - 0xDC00));
            continue;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, char32_t(cp));
    }
}

std::string encodeUtf8(std::u16string_view s, bool bytesBack)
{
    std::string out;
    // A guess with a quarter to spare for text that is mostly ASCII; the string still grows when
    // more is needed.
    out.reserve(s.size() + s.size() / 4);
    encodeUtf8Into(out, s, bytesBack);
    return out;
}

}  // namespace

std::u16string fromUtf8(std::string_view s) { return decodeUtf8(s, false); }
std::string toUtf8(std::u16string_view s) { return encodeUtf8(s, false); }
void appendUtf8(std::string& out, std::u16string_view s) { encodeUtf8Into(out, s, false); }

// Picks the length by the size of the value: U+20AC takes three bytes, E2 82 AC. Nothing is
// checked here, so a caller that needs valid UTF-8 must replace surrogates first, as
// encodeUtf8Into does.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}
std::u16string pathFromBytes(std::string_view s) { return decodeUtf8(s, true); }
std::string pathBytes(std::u16string_view path) { return encodeUtf8(path, true); }

// Stops at the first bad byte. It is true exactly when fromUtf8 would replace nothing, since both
// use the same sequence check; an empty text is valid.
bool isValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        while (i + 8 <= s.size() && asciiOnly8(s.data() + i))
            i += 8;
        if (i == s.size())
            break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t n = utf8SequenceLength(s, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Neighbouring bad bytes count as one run, ended by an ASCII byte or a valid sequence: "a", FF,
// FE, "b" gives one run at offset 1 of length 2. The scan goes on after `most` runs are stored, so
// that total covers the whole text.
std::vector<ByteRun> invalidUtf8Runs(std::string_view s, size_t most, size_t& total)
{
    std::vector<ByteRun> runs;
    total = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t n = utf8SequenceLength(s, i, cp);
        if (n != 0) {
            i += n;
            continue;
        }
        // Bytes that belong to no sequence, up to the next byte that starts one.
        size_t end = i + 1;
        while (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x80 && s[end] != '\n' &&
               utf8SequenceLength(s, end, cp) == 0)
            ++end;
        ++total;
        if (runs.size() < most)
            runs.push_back({i, end - i});
        i = end;
    }
    return runs;
}

std::u16string fromLatin1(std::string_view s)
{
    std::u16string out(s.size(), u'\0');
    // The cast to unsigned char matters where char is signed: without it byte E9 would widen to
    // FFE9 instead of 00E9.
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = char16_t(static_cast<unsigned char>(s[i]));
    return out;
}

namespace {
// What Windows-1252 gives bytes 0x80 to 0x9F (the five it leaves undefined stand for themselves).
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

// The inverse of from1252, or of fromLatin1 with latin1 set. In Windows-1252 the units U+0080 to
// U+009F go through the table like any others: U+20AC is found at index 0 and gives 0x80, U+0081
// gives 0x81, but U+0080 is not in the table and gives -1.
int singleByteOf(char16_t c, bool latin1)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || (latin1 && c <= 0xFF))
        return c;
    for (int k = 0; k < 32 && !latin1; ++k)
        if (Windows1252High[k] == c)
            return 0x80 + k;
    return -1;
}

std::u16string from1252(std::string_view s)
{
    std::u16string out(s.size(), u'\0');
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? Windows1252High[b - 0x80] : char16_t(b);
    }
    return out;
}

std::u16string lowerAsciiCopy(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out)
        c = lowerAscii(c);
    return out;
}

std::string lowerAsciiCopy(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return out;
}

// Only A to Z fold. Bytes of multi-byte UTF-8 characters and non-ASCII units must match exactly,
// which is why comparing sizes first is enough to refuse early.
template <typename View>
bool sameFoldingAsciiCase(View a, View b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool iequals(std::u16string_view a, std::u16string_view b) { return sameFoldingAsciiCase(a, b); }
bool iequals(std::string_view a, std::string_view b) { return sameFoldingAsciiCase(a, b); }

bool istartsWith(std::u16string_view s, std::u16string_view prefix)
{
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

bool istartsWith(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

bool iendsWith(std::u16string_view s, std::u16string_view suffix)
{
    // The size test must come first, or the subtraction would wrap for a suffix longer than the
    // text. An empty suffix matches.
    return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

// The result is a view into the caller's text and lives no longer than it does. A text of spaces
// alone gives an empty view, because the second loop stops at a. A no-break space is not trimmed.
template <typename View>
View trimmedView(View s)
{
    size_t a = 0, b = s.size();
    while (a < b && isHtmlSpace(char16_t(s[a])))
        ++a;
    while (b > a && isHtmlSpace(char16_t(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::u16string_view trim(std::u16string_view s) { return trimmedView(s); }
std::string_view trim(std::string_view s) { return trimmedView(s); }

int hexDigit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return int(c - 'A') + 10;
    return -1;
}

// Decodes in one pass and does not look at its own output again: "%2541" gives "%41", not "A". An
// escape cut off by the end stays as written, so "%41%4" gives "A%4". The result may hold NUL or
// bytes that are not UTF-8.
std::string percentDecoded(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += char(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::u16string collapseSpaces(std::u16string_view s)
{
    std::u16string out;
    bool space = false;
    for (char16_t c : trim(s)) {
        if (isHtmlSpace(c)) {
            space = true;
            continue;
        }
        // A space is written only once a further character follows, so each run shrinks to one;
        // trimming first keeps the flag from being set before the first character.
        if (space)
            out.push_back(u' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

std::u16string number(int64_t n)
{
    char buf[24];
    int len = 0;
    // Negating in unsigned arithmetic keeps INT64_MIN defined, whose magnitude does not fit
    // int64_t.
    uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    // The body runs at least once so that 0 gives "0". Digits come out lowest first and are read
    // back in reverse below.
    do {
        buf[len++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    std::u16string out;
    if (n < 0)
        out.push_back(u'-');
    while (len)
        out.push_back(char16_t(buf[--len]));
    return out;
}

namespace {
template <class View>
bool parseInt64Impl(View s, int64_t& out)
{
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    // An empty text or a sign alone is no number. Spaces are not skipped, so callers trim first if
    // they allow them.
    if (i == s.size())
        return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + uint64_t(s[i] - '0');
        if (v > (uint64_t(1) << 63))
            return false;
    }
    if (!neg && v > uint64_t(INT64_MAX))
        return false;
    // The unsigned negation also serves the lowest value: for v = 2^63, 0 - v is 2^63 again, which
    // converts to INT64_MIN. out is left untouched on every false return.
    out = neg ? int64_t(0 - v) : int64_t(v);
    return true;
}
}  // namespace

bool parseInt64(std::u16string_view s, int64_t& out) { return parseInt64Impl(s, out); }
bool parseInt64(std::string_view s, int64_t& out) { return parseInt64Impl(s, out); }

// Adds to what lines already holds. "a\r\nb\n" adds "a" and "b", while "\n\n" adds two empty
// lines, since each break closes the line before it.
void appendLines(std::u16string_view text, std::vector<std::u16string>& lines)
{
    size_t start = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.emplace_back(text.substr(start));
}

std::string oneLine(std::string_view s)
{
    std::string shown;
    for (size_t k = 0; k < s.size(); ++k)
        if (s[k] == '\n' || s[k] == '\r') {
            shown += "\u21A9";
            if (s[k] == '\r' && k + 1 < s.size() && s[k + 1] == '\n')
                ++k;
        } else {
            shown += s[k];
        }
    return shown;
}

void keepOnOneLine(std::u16string& s)
{
    // Text without a break, the usual case, is left as it is and costs no new string.
    if (s.find_first_of(u"\r\n") == std::u16string::npos)
        return;
    std::u16string shown;
    for (size_t k = 0; k < s.size(); ++k)
        if (s[k] == u'\n' || s[k] == u'\r') {
            shown += u'\u21A9';
            if (s[k] == u'\r' && k + 1 < s.size() && s[k + 1] == u'\n')
                ++k;
        } else {
            shown += s[k];
        }
    s = std::move(shown);
}

// Compares whole words and minds case, so "col" is not found in "colgroup". For the last word
// blank is npos, and substr then takes the rest of the list.
bool inWordList(std::string_view list, std::string_view word)
{
    while (!list.empty()) {
        const size_t blank = list.find(' ');
        if (list.substr(0, blank) == word)
            return true;
        if (blank == std::string_view::npos)
            break;
        list.remove_prefix(blank + 1);
    }
    return false;
}

namespace {
std::atomic<bool> rewordedForTests{false};
}

void rewordTemplatesForTests(bool on)
{
    rewordedForTests = on;
}

bool templatesReworded()
{
    // Relaxed order is enough because the flag guards no other data; a reader needs only its
    // value.
    return rewordedForTests.load(std::memory_order_relaxed);
}

std::string templateText(std::string text, std::string_view rule)
{
    return templatesReworded() ? std::string(rule) : std::move(text);
}

std::u16string templateText(std::u16string text, std::u16string_view rule)
{
    return templatesReworded() ? std::u16string(rule) : std::move(text);
}

}  // namespace qxe
