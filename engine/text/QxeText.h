// Small text helpers of the engine. The engine is a separate library, so it keeps its own
// conversions rather than depending on the programs' text layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

// Code pages of the engine's sources and outputs (job integer QXEJobIntCodePage, result integer
// QXEResultIntCodePage), by their Windows numbers.
constexpr int32_t CodePageDefault = 0;          // the system's ANSI code page: Windows-1252 here
constexpr int32_t CodePageUtf16LittleEndian = 1200;
constexpr int32_t CodePageUtf16BigEndian = 1201;
constexpr int32_t CodePageUtf32LittleEndian = 12000;
constexpr int32_t CodePageUtf32BigEndian = 12001;
constexpr int32_t CodePageWindows1252 = 1252;
constexpr int32_t CodePageLatin1 = 28591;
constexpr int32_t CodePageUtf8 = 65001;

std::u16string fromUtf8(std::string_view s);          // invalid bytes become U+FFFD
std::string toUtf8(std::u16string_view s);            // lone surrogates become U+FFFD
void appendUtf8(std::string& out, std::u16string_view s);  // toUtf8 added to the end of out
void appendUtf8(std::string& out, char32_t c);             // one code point, as it is
std::u16string fromLatin1(std::string_view s);
std::u16string from1252(std::string_view s);           // Windows-1252; undefined bytes map to themselves
// The byte of a UTF-16 unit in Windows-1252 (with latin1, ISO 8859-1); -1 when it has none.
int singleByteOf(char16_t c, bool latin1);
bool isValidUtf8(std::string_view s);

// Tests only: every message made from a rule's template (or passed through a room's one place that
// makes messages) says its rule id instead, so that a test can show that no verdict hangs on wording.
void rewordTemplatesForTests(bool on);
bool templatesReworded();
// `text`, or the rule id that stands for it while templates are reworded.
std::string templateText(std::string text, std::string_view rule);
std::u16string templateText(std::u16string text, std::u16string_view rule);
// A text with each line break (CR LF, CR or LF) shown as one "\u21A9": a message quoting a value
// stays one line in every report.
std::string oneLine(std::string_view s);
void keepOnOneLine(std::u16string& s);
// Whether `word` is one of the words of `list`, which are separated by single spaces.
bool inWordList(std::string_view list, std::string_view word);
// Where bytes of s belong to no UTF-8 sequence: runs of such bytes (at most `most` of them), and
// in `total` how many runs there are.
struct ByteRun {
    size_t offset;
    size_t length;
};
std::vector<ByteRun> invalidUtf8Runs(std::string_view s, size_t most, size_t& total);
// File names: bytes that are not valid UTF-8 travel as the lone surrogates U+DC80..U+DCFF (one per
// byte) and turn back into the same bytes, as the programs pass them; any other lone surrogate
// becomes U+FFFD.
std::u16string pathFromBytes(std::string_view s);
std::string pathBytes(std::u16string_view path);
inline std::u16string fromAscii(const char* s) { return fromLatin1(s ? s : ""); }

// Null-safe view of a caller's text.
inline std::u16string_view view(const char16_t* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

inline char16_t lowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
inline char16_t upperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
inline bool isAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool isHtmlSpace(char16_t c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// The same for the bytes of UTF-8 or single-byte text.
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
inline bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isHtmlSpace(char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// Calls `each` with each token of `v` that ASCII whitespace separates.
template <typename F>
void eachHtmlToken(std::string_view v, F&& each)
{
    for (size_t i = 0; i < v.size();) {
        while (i < v.size() && isHtmlSpace(v[i]))
            ++i;
        size_t k = i;
        while (k < v.size() && !isHtmlSpace(v[k]))
            ++k;
        if (k > i)
            each(v.substr(i, k - i));
        i = k;
    }
}
std::u16string lowerAsciiCopy(std::u16string_view s);
std::string lowerAsciiCopy(std::string_view s);
// Comparisons that fold ASCII case: the engine's only ones (scripts/check-helper-copies).
bool iequals(std::u16string_view a, std::u16string_view b);
bool iequals(std::string_view a, std::string_view b);
bool istartsWith(std::u16string_view s, std::u16string_view prefix);
bool istartsWith(std::string_view s, std::string_view prefix);
bool iendsWith(std::u16string_view s, std::u16string_view suffix);
std::u16string_view trim(std::u16string_view s);   // without the HTML spaces around it
std::string_view trim(std::string_view s);
std::u16string collapseSpaces(std::u16string_view s);
// The value of a hexadecimal digit, -1 for any other character.
int hexDigit(char32_t c);
inline int hexDigit(char c) { return hexDigit(char32_t(static_cast<unsigned char>(c))); }
inline int hexDigit(char16_t c) { return hexDigit(char32_t(c)); }
// The bytes of a percent-encoded text: each "%" with two hexadecimal digits becomes its byte, any
// other "%" stays as it is.
std::string percentDecoded(std::string_view s);

std::u16string number(int64_t n);
// Decimal integer with optional sign; false when the text is not one.
bool parseInt64(std::u16string_view s, int64_t& out);
bool parseInt64(std::string_view s, int64_t& out);

// Splits text into lines at CR LF, LF or CR. A final line break does not start another line; an
// empty text gives no lines.
void appendLines(std::u16string_view text, std::vector<std::u16string>& lines);

}  // namespace qxe
