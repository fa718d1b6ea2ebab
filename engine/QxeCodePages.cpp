/*
 * Converts text between numbered Windows code pages and UTF-16 through iconv, and rewrites the
 * encoding a document declares. decodeCodePage and encodeCodePage share one pattern: iconvName
 * turns the number into a name, a Converter holds the handle for the call, and a conversion that
 * iconv refuses is reported by position. codePageLabel gives the kind of name that
 * withDeclaredEncoding puts into a document's declarations. Nothing is kept between calls.
 */
#include "QxeCodePages.h"

#include "QxeText.h"

#include <algorithm>
#include <vector>

#include <iconv.h>

namespace qxe {

namespace {

// iconv's name of a Windows code page; CPnnnn serves the numbered ones (932, 936, 949, 950,
// 874, 1250-1258).
std::string iconvName(int32_t codePage)
{
    switch (codePage) {
    case 10000: return "MACINTOSH";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932: case 51932: return "EUC-JP";
    case 20936: case 51936: return "EUC-CN";
    case 51949: return "EUC-KR";
    case 50220: case 50221: case 50222: return "ISO-2022-JP";
    case 50225: return "ISO-2022-KR";
    case 54936: return "GB18030";
    default: break;
    }
    // The number minus 28590 is the ISO part: 28592 gives ISO-8859-2 and 28605 gives ISO-8859-15.
    if (codePage >= 28592 && codePage <= 28606)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// Owns one iconv handle for a scope. iconv_open signals failure with (iconv_t)-1, not null, so
// ok() must be checked before cd is used, and the destructor closes only a valid handle.
struct Converter {
    iconv_t cd;
    Converter(const std::string& to, const std::string& from) : cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

bool isAsciiSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// The end of the attribute value starting at `at` (after "="): its quotes, or the next space or ">".
void valueBounds(std::u16string_view t, size_t at, size_t limit, size_t& begin, size_t& end)
{
    while (at < limit && isAsciiSpace(t[at]))
        ++at;
    if (at < limit && (t[at] == u'"' || t[at] == u'\'')) {
        const char16_t q = t[at];
        begin = at + 1;
        end = begin;
        while (end < limit && t[end] != q)
            ++end;
        return;
    }
    begin = end = at;
    // Stopping at a quote matters for content="text/html; charset=gbk", where the value starts
    // unquoted but ends at the attribute's own closing quote.
    while (end < limit && !isAsciiSpace(t[end]) && t[end] != u'>' && t[end] != u';' && t[end] != u'"' &&
           t[end] != u'\'')
        ++end;
}

struct Edit {
    size_t begin, end;
};

}  // namespace

bool canConvertCodePage(int32_t codePage)
{
    if (codePage <= 0)
        return false;
    const Converter c("UTF-16LE", iconvName(codePage));
    return c.ok();
}

bool decodeCodePage(std::string_view bytes, int32_t codePage, std::u16string& out, size_t& badOffset)
{
    out.clear();
    badOffset = 0;
    Converter c("UTF-16LE", iconvName(codePage));
    if (!c.ok())
        return false;
    std::vector<char> buffer(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* o = buffer.data();
    size_t outLeft = buffer.size();
    // The second iconv call, with null input, flushes what the converter still holds back; without
    // it the last character could be lost in some encodings.
    const bool done = iconv(c.cd, &in, &inLeft, &o, &outLeft) != size_t(-1) &&
                      iconv(c.cd, nullptr, nullptr, &o, &outLeft) != size_t(-1);
    if (!done) {
        // iconv leaves the input pointer at the sequence it could not read, so the consumed count
        // is its offset: 10 bytes with 7 left gives 3.
        badOffset = bytes.size() - inLeft;
        return false;
    }
    const size_t n = size_t(o - buffer.data()) / 2;
    out.resize(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = char16_t(static_cast<unsigned char>(buffer[2 * i]) | (static_cast<unsigned char>(buffer[2 * i + 1]) << 8));
    return true;
}

bool encodeCodePage(std::u16string_view text, int32_t codePage, std::string& out, size_t& badIndex)
{
    out.clear();
    badIndex = 0;
    Converter c(iconvName(codePage), "UTF-16LE");
    if (!c.ok())
        return false;
    std::string units;
    units.reserve(text.size() * 2);
    for (char16_t u : text) {
        units.push_back(char(u & 0xFF));
        units.push_back(char(u >> 8));
    }
    out.resize(text.size() * 8 + 16);
    char* in = units.data();
    size_t inLeft = units.size();
    char* o = out.data();
    size_t outLeft = out.size();
    // The flush also writes any closing shift sequence, such as ISO-2022-JP's return to ASCII, so
    // out is cut to length only after it.
    const bool done = iconv(c.cd, &in, &inLeft, &o, &outLeft) != size_t(-1) &&
                      iconv(c.cd, nullptr, nullptr, &o, &outLeft) != size_t(-1);
    if (!done) {
        // Two bytes per unit make this an index in UTF-16 units, so a surrogate pair before it
        // counts as two.
        badIndex = (units.size() - inLeft) / 2;
        out.clear();
        return false;
    }
    out.resize(size_t(o - out.data()));
    return true;
}

std::u16string codePageLabel(int32_t codePage)
{
    switch (codePage) {
    case CodePageUtf8: return u"utf-8";
    case CodePageUtf16LittleEndian: case CodePageUtf16BigEndian: return u"utf-16";
    case CodePageDefault: case CodePageWindows1252: return u"windows-1252";
    case CodePageLatin1: return u"iso-8859-1";
    case 932: return u"shift_jis";
    case 936: return u"gbk";
    case 949: case 51949: return u"euc-kr";
    case 950: return u"big5";
    case 20866: return u"koi8-r";
    case 21866: return u"koi8-u";
    case 20932: case 51932: return u"euc-jp";
    case 50220: case 50221: case 50222: return u"iso-2022-jp";
    case 54936: return u"gb18030";
    default: break;
    }
    if ((codePage >= 1250 && codePage <= 1258) || codePage == 874)
        return u"windows-" + number(codePage);
    if (codePage >= 28592 && codePage <= 28606)
        return fromAscii(iconvName(codePage).c_str());
    return {};
}

std::u16string withDeclaredEncoding(std::u16string_view text, std::u16string_view label)
{
    // Ranges are collected against the original text and applied in one pass at the end, so a
    // label of another length does not shift later offsets.
    std::vector<Edit> edits;
    // An XML declaration first in the text.
    if (text.substr(0, 5) == u"<?xml") {
        const size_t close = text.find(u"?>");
        const size_t at = text.substr(0, close).find(u"encoding");
        if (close != std::u16string_view::npos && at != std::u16string_view::npos) {
            size_t eq = at + 8;
            while (eq < close && isAsciiSpace(text[eq]))
                ++eq;
            if (eq < close && text[eq] == u'=') {
                size_t b = 0, e = 0;
                valueBounds(text, eq + 1, close, b, e);
                edits.push_back({b, e});
            }
        }
    }
    // A style sheet's @charset rule.
    if (text.substr(0, 9) == u"@charset ") {
        const size_t open = text.find(u'"');
        const size_t close = open == std::u16string_view::npos ? open : text.find(u'"', open + 1);
        // A rule whose closing quote lies on a later line is not taken as a declaration.
        if (close != std::u16string_view::npos && text.substr(0, close).find(u'\n') == std::u16string_view::npos)
            edits.push_back({open + 1, close});
    }
    // Meta elements of the head: as far as the body, and never past the first 64 KB.
    const std::u16string lower = lowerAsciiCopy(text.substr(0, 65536));
    const size_t body = lower.find(u"<body");
    const size_t limit = body == std::u16string::npos ? lower.size() : body;
    // npos is larger than any limit, so this test also ends the loop when no further meta is
    // found.
    for (size_t at = lower.find(u"<meta"); at < limit; at = lower.find(u"<meta", at + 5)) {
        const size_t end = std::min(lower.find(u'>', at), limit);
        const std::u16string_view tag = std::u16string_view(lower).substr(at, end - at);
        // Finds a charset attribute as well as the charset inside a content value. With charset at
        // offset 6 of a tag starting at 0, eq begins at 13, and charset=gbk yields the value range
        // 14 to 17.
        const size_t charset = tag.find(u"charset");
        if (charset == std::u16string_view::npos)
            continue;
        size_t eq = at + charset + 7;
        while (eq < end && isAsciiSpace(lower[eq]))
            ++eq;
        if (eq >= end || lower[eq] != u'=')
            continue;
        size_t b = 0, e = 0;
        // The range is found in lower but applied to text, which relies on lowerAsciiCopy keeping
        // every index.
        valueBounds(lower, eq + 1, end, b, e);
        if (e > b)
            edits.push_back({b, e});
    }
    if (edits.empty())
        return std::u16string(text);
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::u16string out;
    size_t at = 0;
    for (const Edit& e : edits) {
        // An edit that starts inside a range already replaced is dropped; otherwise e.begin - at
        // would wrap around.
        if (e.begin < at)
            continue;
        out.append(text.substr(at, e.begin - at));
        out.append(label);
        at = e.end;
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace qxe
