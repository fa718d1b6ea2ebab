// Which encoding a page declares, and its bytes read and written in it (iconv for all but the
// encodings the engine reads itself).
#include "QxeDeclaredEncoding.h"

#include "QxeText.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace qxe {

namespace {

// Works out which encoding a page's bytes declare and converts text between that encoding and
// UTF-8. findDeclaredEncoding looks for a byte order mark, then a meta element, then an XML
// declaration, and the first one found decides. A label found there goes through encodingOfLabel
// to a code page, and that code page is what decodeToUtf8 and encodeFromUtf8 take. All lookups
// share one constant table, and nothing is kept from one call to the next.
struct KnownEncoding {
    // The key of the table; no two rows share a code page, so knownOfCodePage has at most one
    // answer.
    int32_t codePage;
    const char* name;   // the HTML standard's name
    // Several rows may share one name: 28598 and 38598 both convert as ISO-8859-8, and 936 and
    // 54936 both as GB18030. A row with null here needs its own branch ahead of iconv_open in both
    // decodeToUtf8 and encodeFromUtf8.
    const char* iconv;  // iconv's name; null where the engine decodes itself
    // Must be in lower case with single blanks between, since encodingOfLabel lowers only the
    // label it is given and compares it with each piece whole.
    const char* labels; // the standard's labels, blank-separated
};

// The encodings of the HTML standard (its "replacement" and "x-user-defined" aside), by Windows
// code page. ISO-8859-1 and US-ASCII are labels of windows-1252 as browsers read them.
constexpr KnownEncoding Encodings[] = {
    {65001, "UTF-8", nullptr, "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {866, "IBM866", "IBM866", "866 cp866 csibm866 ibm866"},
    {28592, "ISO-8859-2", "ISO-8859-2", "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {28593, "ISO-8859-3", "ISO-8859-3", "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {28594, "ISO-8859-4", "ISO-8859-4", "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {28595, "ISO-8859-5", "ISO-8859-5", "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {28596, "ISO-8859-6", "ISO-8859-6", "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {28597, "ISO-8859-7", "ISO-8859-7", "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {28598, "ISO-8859-8", "ISO-8859-8", "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 iso_8859-8:1988 visual"},
    {38598, "ISO-8859-8-I", "ISO-8859-8", "csiso88598i iso-8859-8-i logical"},
    {28600, "ISO-8859-10", "ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {28603, "ISO-8859-13", "ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {28604, "ISO-8859-14", "ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {28605, "ISO-8859-15", "ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {28606, "ISO-8859-16", "ISO-8859-16", "iso-8859-16"},
    {20866, "KOI8-R", "KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {21866, "KOI8-U", "KOI8-U", "koi8-ru koi8-u"},
    {10000, "macintosh", "MACINTOSH", "csmacintosh mac macintosh x-mac-roman"},
    {874, "windows-874", "CP874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {1250, "windows-1250", "CP1250", "cp1250 windows-1250 x-cp1250"},
    {1251, "windows-1251", "CP1251", "cp1251 windows-1251 x-cp1251"},
    {1252, "windows-1252", nullptr, "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252 x-user-defined"},
    {1253, "windows-1253", "CP1253", "cp1253 windows-1253 x-cp1253"},
    {1254, "windows-1254", "CP1254", "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
    {1255, "windows-1255", "CP1255", "cp1255 windows-1255 x-cp1255"},
    {1256, "windows-1256", "CP1256", "cp1256 windows-1256 x-cp1256"},
    {1257, "windows-1257", "CP1257", "cp1257 windows-1257 x-cp1257"},
    {1258, "windows-1258", "CP1258", "cp1258 windows-1258 x-cp1258"},
    {10007, "x-mac-cyrillic", "MAC-CYRILLIC", "x-mac-cyrillic x-mac-ukrainian"},
    {936, "GBK", "GB18030", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {54936, "gb18030", "GB18030", "gb18030"},
    {950, "Big5", "BIG5-HKSCS", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {51932, "EUC-JP", "EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {50220, "ISO-2022-JP", "ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    {932, "Shift_JIS", "CP932", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {949, "EUC-KR", "CP949", "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {1201, "UTF-16BE", "UTF-16BE", "unicodefffe utf-16be"},
    {1200, "UTF-16LE", "UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    // Only as a caller's code page: labels of ISO-8859-1 read as windows-1252.
    {28591, "ISO-8859-1", nullptr, ""},
};

// Null for a code page without a row. CodePageDefault is not resolved here; the callers turn it
// into windows-1252 first.
const KnownEncoding* knownOfCodePage(int32_t codePage)
{
    for (const KnownEncoding& e : Encodings)
        if (e.codePage == codePage)
            return &e;
    return nullptr;
}

// The five blanks of HTML, whatever the locale. A vertical tab is not among them.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Changes ASCII letters only, so bytes of 0x80 and above pass unchanged.
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// The charset named in a Content-Type value ("text/html; charset=windows-1251"), or empty.
std::string charsetOfContent(std::string_view content)
{
    // The search runs on the lowered copy and the result is cut from the original at the same
    // offsets, so the label keeps its own case. In "text/html; charset=windows-1251" the word is
    // found at 11, the "=" at 18, and the label is taken from 19 up to 31.
    const std::string low = lowerAsciiCopy(content);
    for (size_t at = low.find("charset"); at != std::string::npos; at = low.find("charset", at + 7)) {
        size_t i = at + 7;
        while (i < low.size() && isSpace(low[i]))
            ++i;
        // "charset" without "=" after it is no declaration; the search goes on behind the word.
        if (i >= low.size() || low[i] != '=')
            continue;
        ++i;
        while (i < low.size() && isSpace(low[i]))
            ++i;
        if (i < low.size() && (low[i] == '"' || low[i] == '\'')) {
            const char quote = low[i];
            // An opening quote without its partner gives no charset at all, rather than the rest
            // of the text.
            const size_t end = low.find(quote, i + 1);
            if (end == std::string::npos)
                return std::string();
            return std::string(content.substr(i + 1, end - i - 1));
        }
        // An unquoted name ends at a blank or a semicolon, so further parameters are left out.
        size_t end = i;
        while (end < low.size() && !isSpace(low[end]) && low[end] != ';')
            ++end;
        return std::string(content.substr(i, end - i));
    }
    return std::string();
}

// One attribute of a tag as the HTML standard's prescan reads it, from `i` on; false at the tag's
// end. Names come back in lower case.
bool nextAttribute(std::string_view s, size_t& i, std::string& name, std::string& value)
{
    // The callers pass the same strings on every call, so both are emptied first; an attribute
    // without a value then comes back with an empty one.
    name.clear();
    value.clear();
    while (i < s.size() && (isSpace(s[i]) || s[i] == '/'))
        ++i;
    if (i >= s.size() || s[i] == '>')
        return false;
    while (i < s.size()) {
        const char c = s[i];
        // A "=" in first place counts as part of the name: "=x=1" gives the name "=x" and the
        // value "1". This way each call that returns true has moved `i` forward, and the callers'
        // loops end.
        if (c == '=' && !name.empty())
            break;
        if (isSpace(c) || c == '/' || c == '>')
            break;
        name.push_back(lower(c));
        ++i;
    }
    while (i < s.size() && isSpace(s[i]))
        ++i;
    // No "=" means an attribute without a value. The blanks behind it are already skipped, so `i`
    // stands where the next call starts reading.
    if (i >= s.size() || s[i] != '=')
        return true;
    ++i;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    if (i >= s.size())
        return true;
    if (s[i] == '"' || s[i] == '\'') {
        const char quote = s[i++];
        // Inside quotes a ">" or a blank is ordinary text. Without a closing quote the value runs
        // to the end of `s`.
        while (i < s.size() && s[i] != quote)
            value.push_back(s[i++]);
        if (i < s.size())
            ++i;
        return true;
    }
    // A slash does not end an unquoted value; only a blank or ">" does, and ">" is left in place
    // so that the next call reports the tag's end.
    while (i < s.size() && !isSpace(s[i]) && s[i] != '>')
        value.push_back(s[i++]);
    return true;
}

// Sets the line and character of the byte offset `at`, both counted from 1. `at` must not lie
// beyond the end of `bytes`.
void placeOf(std::string_view bytes, size_t at, DeclaredEncoding& d)
{
    d.line = 1 + std::count(bytes.begin(), bytes.begin() + std::ptrdiff_t(at), '\n');
    // Looks back from the byte before `at`, so a line feed at `at` itself is not taken for the
    // start of its line. For `at` 0 there is no such byte, and the next line sets the start to 0.
    const size_t lineStart = bytes.find_last_of('\n', at == 0 ? 0 : at - 1);
    const size_t from = (lineStart == std::string_view::npos || at == 0) ? 0 : lineStart + 1;
    int32_t units = 0;
    for (size_t k = from; k < at; ++k) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        // Counts UTF-16 units, reading the bytes as UTF-8: continuation bytes add nothing, and a
        // lead byte of 0xF0 or more adds two, for a surrogate pair. With "é" (C3 A9) before a tag
        // on its line, the tag is at byte 2 but at character 2 as counted from 1.
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    d.character = units + 1;
}

}  // namespace

EncodingInfo encodingOfLabel(std::string_view label)
{
    // Blanks around the label do not count, as in " utf-8 "; blanks within it do, and such a label
    // matches nothing because the pieces compared contain none.
    while (!label.empty() && isSpace(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && isSpace(label.back()))
        label.remove_suffix(1);
    if (label.empty())
        return {};
    const std::string low = lowerAsciiCopy(label);
    for (const KnownEncoding& e : Encodings) {
        std::string_view labels(e.labels);
        while (!labels.empty()) {
            const size_t blank = labels.find(' ');
            const std::string_view one = labels.substr(0, blank);
            if (one == low)
                return {e.codePage, e.name};
            if (blank == std::string_view::npos)
                break;
            labels.remove_prefix(blank + 1);
        }
    }
    // An unknown label gives the empty EncodingInfo, the same as a blank one.
    return {};
}

// Unlike encodingOfLabel, this can answer ISO-8859-1 (28591), whose row has no labels; the label
// "iso-8859-1" leads to windows-1252 instead.
EncodingInfo encodingOfCodePage(int32_t codePage)
{
    if (codePage == CodePageDefault)
        codePage = CodePageWindows1252;
    const KnownEncoding* e = knownOfCodePage(codePage);
    return e ? EncodingInfo{e->codePage, e->name} : EncodingInfo{};
}

DeclaredEncoding findMetaDeclaration(std::string_view bytes)
{
    DeclaredEncoding d;
    // Only the first 1024 bytes are searched. The view starts where `bytes` does, so offsets in it
    // hold for placeOf as well.
    const std::string_view s = bytes.substr(0, 1024);
    size_t i = 0;
    std::string name, value;
    while (i < s.size()) {
        const size_t lt = s.find('<', i);
        if (lt == std::string_view::npos)
            break;
        i = lt;
        if (s.substr(i, 4) == "<!--") {
            const size_t end = s.find("-->", i + 4);
            // A comment still open at the end of the searched part hides whatever follows, so a
            // meta element in it is not taken.
            if (end == std::string_view::npos)
                break;
            i = end + 3;
            continue;
        }
        // The name must be followed by a blank or a slash, so "<metadata" is not taken for a meta
        // element. The length test comes first and keeps s[i + 5] in range.
        const bool meta = i + 6 <= s.size() && lowerAsciiCopy(s.substr(i + 1, 4)) == "meta" &&
                          (isSpace(s[i + 5]) || s[i + 5] == '/');
        if (meta) {
            size_t k = i + 5;
            bool httpEquivContentType = false, gotCharset = false;
            std::string charset, content;
            // All attributes are gathered before anything is decided, so http-equiv and content
            // may stand in either order.
            while (nextAttribute(s, k, name, value)) {
                if (name == "http-equiv")
                    httpEquivContentType = lowerAsciiCopy(value) == "content-type";
                else if (name == "content" && content.empty())
                    content = value;
                else if (name == "charset" && !gotCharset) {
                    // The first charset attribute counts, even an empty one; the flag tells an
                    // empty value from a missing attribute.
                    gotCharset = true;
                    charset = value;
                }
            }
            DeclaredEncoding::From from = DeclaredEncoding::From::None;
            // A charset attribute goes before http-equiv. It ends the search even when its label
            // is unknown; `encoding` is then empty while `from` and `label` still tell what the
            // page said.
            if (gotCharset) {
                from = DeclaredEncoding::From::MetaCharset;
            } else if (httpEquivContentType) {
                charset = charsetOfContent(content);
                if (!charset.empty())
                    from = DeclaredEncoding::From::HttpEquiv;
            }
            if (from != DeclaredEncoding::From::None) {
                d.from = from;
                d.label = charset;
                d.encoding = encodingOfLabel(charset);
                // A meta element cannot declare UTF-16: its bytes would not have been read.
                if (d.encoding.codePage == CodePageUtf16LittleEndian || d.encoding.codePage == CodePageUtf16BigEndian)
                    d.encoding = encodingOfCodePage(CodePageUtf8);
                placeOf(bytes, i, d);
                return d;
            }
            // `k` stands at the tag's ">" or at the end, so the search goes on behind a meta
            // element that declares nothing.
            i = k;
            continue;
        }
        if (i + 1 < s.size() && (std::isalpha(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '/')) {
            // Another tag: its attributes are skipped as a whole, quoted ">" included.
            size_t k = i + 1;
            while (k < s.size() && !isSpace(s[k]) && s[k] != '>')
                ++k;
            // Reading the attributes one by one keeps a "<meta" inside a quoted value from being
            // taken for a tag.
            while (nextAttribute(s, k, name, value)) {
            }
            i = k + 1;
            continue;
        }
        // A doctype or processing instruction ends at the first ">". Comments begin with "<!" too,
        // which is why they are handled further up.
        if (i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?')) {
            const size_t end = s.find('>', i);
            if (end == std::string_view::npos)
                break;
            i = end + 1;
            continue;
        }
        // A "<" that opens nothing known is stepped over; without this the search would find it
        // again forever.
        ++i;
    }
    return d;
}

DeclaredEncoding findDeclaredEncoding(std::string_view bytes)
{
    DeclaredEncoding d;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        d.from = DeclaredEncoding::From::ByteOrderMark;
        d.encoding = encodingOfCodePage(CodePageUtf8);
        // Tells the caller how many bytes the mark takes; decodeToUtf8 does not look for a mark
        // itself.
        d.markLength = 3;
        return d;
    }
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        d.from = DeclaredEncoding::From::ByteOrderMark;
        // FF FE is U+FEFF with its low byte first, hence little endian.
        d.encoding = encodingOfCodePage(bytes[0] == '\xFF' ? CodePageUtf16LittleEndian : CodePageUtf16BigEndian);
        d.markLength = 2;
        return d;
    }
    d = findMetaDeclaration(bytes);
    if (d.from != DeclaredEncoding::From::None)
        return d;
    if (bytes.substr(0, 5) == "<?xml") {
        const size_t end = bytes.find("?>");
        // Without "?>" the view is empty and the loop below finds no attribute, so an unclosed
        // declaration declares nothing.
        const std::string_view decl = bytes.substr(0, end == std::string_view::npos ? 0 : end);
        size_t k = 5;
        std::string name, value;
        while (nextAttribute(decl, k, name, value)) {
            if (name == "encoding") {
                d.from = DeclaredEncoding::From::XmlDeclaration;
                d.label = value;
                d.encoding = encodingOfLabel(value);
                placeOf(bytes, 0, d);
                break;
            }
        }
    }
    return d;
}

// Bytes that cannot be decoded do not make this fail: they become U+FFFD and are reported in
// `bad`, at most `most` runs of them, while `total` counts all runs. False means the code page has
// no row or iconv cannot convert from it.
bool decodeToUtf8(std::string_view bytes, int32_t codePage, std::string& out, std::vector<UndecodableBytes>& bad,
                  size_t most, size_t& total)
{
    out.clear();
    bad.clear();
    total = 0;
    if (codePage == CodePageDefault)
        codePage = CodePageWindows1252;
    const KnownEncoding* e = knownOfCodePage(codePage);
    if (!e)
        return false;
    if (codePage == CodePageUtf8) {
        // Each byte of a run that belongs to no sequence becomes one U+FFFD.
        size_t at = 0;
        // Asks for every run whatever `most` is, since each one has to be replaced in the text
        // even when it is not listed.
        for (const ByteRun& run : invalidUtf8Runs(bytes, size_t(-1), total)) {
            out.append(bytes.substr(at, run.offset - at));
            // Recorded before the replacement is added, so out.size() is where the run's first
            // U+FFFD will stand in the decoded text.
            if (bad.size() < most)
                bad.push_back({run.offset, std::string(bytes.substr(run.offset, run.length)), out.size()});
            for (size_t k = 0; k < run.length; ++k)
                out += "\xEF\xBF\xBD";
            at = run.offset + run.length;
        }
        out.append(bytes.substr(at));
        return true;
    }
    if (codePage == CodePageWindows1252) {
        out = toUtf8(from1252(bytes));
        return true;
    }
    if (codePage == CodePageLatin1) {
        out = toUtf8(fromLatin1(bytes));
        return true;
    }
    // The three rows with a null iconv name have returned by now.
    iconv_t cd = iconv_open("UTF-8", e->iconv);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // A first guess only; the buffer doubles whenever iconv reports E2BIG.
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t produced = 0;
    size_t lastBadEnd = std::string::npos;  // where the last run of bad bytes ended
    bool lastListed = false;                // whether that run is in `bad`
    while (inLeft > 0) {
        // Worked out anew on each pass, because a resize may have moved the buffer. `in` and
        // `inLeft` carry on from where iconv stopped.
        char* dst = out.data() + produced;
        size_t dstLeft = out.size() - produced;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        produced = size_t(dst - out.data());
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ: a byte that starts no character; EINVAL: a character cut off by the end.
        const size_t offset = size_t(in - bytes.data());
        // A character cut off by the end takes all the remaining bytes and becomes a single
        // U+FFFD; otherwise one byte is given up and decoding tries again at the next.
        const size_t length = errno == EINVAL ? inLeft : 1;
        // Bad bytes that touch form one run. If bytes 10 and 11 are both bad, the first sets
        // lastBadEnd to 11, the second starts there, and so it joins the same entry and `total`
        // stays 1.
        if (lastBadEnd != offset) {
            ++total;
            lastListed = bad.size() < most;
            if (lastListed)
                bad.push_back({offset, std::string(), produced});
        }
        // Once `most` is reached, the last entry in `bad` belongs to an earlier run, so the bytes
        // of an unlisted run must not be added to it.
        if (lastListed)
            bad.back().bytes.append(in, length);
        lastBadEnd = offset + length;
        // The replacement needs three bytes. The buffer has at least 16, so doubling it once is
        // enough.
        if (out.size() - produced < 3)
            out.resize(out.size() * 2);
        out.replace(produced, 3, "\xEF\xBF\xBD");
        produced += 3;
        in += length;
        inLeft -= length;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    }
    // The shift sequence that ends a stateful encoding's text.
    out.resize(produced + 16);
    char* dst = out.data() + produced;
    size_t dstLeft = out.size() - produced;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    produced = size_t(dst - out.data());
    out.resize(produced);
    iconv_close(cd);
    return true;
}

// Strict where decodeToUtf8 is lenient: the first character the encoding lacks ends the conversion
// with false, and failedAt is its byte offset in `utf8`.
bool encodeFromUtf8(std::string_view utf8, int32_t codePage, std::string& out, size_t& failedAt)
{
    out.clear();
    failedAt = 0;
    if (codePage == CodePageDefault)
        codePage = CodePageWindows1252;
    const KnownEncoding* e = knownOfCodePage(codePage);
    if (!e)
        return false;
    if (codePage == CodePageUtf8) {
        out = std::string(utf8);
        return true;
    }
    if (codePage == CodePageWindows1252 || codePage == CodePageLatin1) {
        // Character by character, so that the offset of a character without a byte is known.
        size_t at = 0;
        while (at < utf8.size()) {
            const auto b = static_cast<unsigned char>(utf8[at]);
            // The sequence length as the lead byte gives it; a stray continuation byte counts as
            // one.
            const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            const std::u16string one = fromUtf8(utf8.substr(at, n));
            const char16_t c = one.empty() ? 0xFFFD : one[0];
            bool found = c < 0x80 || (c >= 0xA0 && c <= 0xFF) || (codePage == CodePageLatin1 && c <= 0xFF);
            char byte = char(c);
            // Windows-1252 differs from Latin-1 in 0x80 to 0x9F, so these bytes are decoded in
            // turn until one gives the character. For the euro sign, U+20AC, the first candidate,
            // 0x80, already matches.
            for (int k = 0x80; !found && k < 0xA0 && codePage == CodePageWindows1252; ++k) {
                const char candidate = char(k);
                if (from1252(std::string_view(&candidate, 1))[0] == c) {
                    found = true;
                    byte = candidate;
                }
            }
            // A character outside the basic plane comes as two UTF-16 units and has no byte in
            // either encoding, whatever its first unit is.
            if (!found || one.size() != 1) {
                failedAt = at;
                return false;
            }
            out.push_back(byte);
            at += n;
        }
        return true;
    }
    iconv_t cd = iconv_open(e->iconv, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.resize(utf8.size() * 2 + 16);
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    size_t produced = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* dst = out.data() + produced;
        size_t dstLeft = out.size() - produced;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        produced = size_t(dst - out.data());
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // iconv leaves `in` at the character it could not convert, which gives the offset to
        // report.
        failedAt = size_t(in - utf8.data());
        ok = false;
        break;
    }
    if (ok) {
        // The shift sequence that ends a stateful encoding's text.
        out.resize(produced + 16);
        char* dst = out.data() + produced;
        size_t dstLeft = out.size() - produced;
        iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        produced = size_t(dst - out.data());
    }
    // Cuts off the unused part of the buffer, or empties it after a failure so that no
    // half-converted text is handed back.
    out.resize(ok ? produced : 0);
    iconv_close(cd);
    return ok;
}

}  // namespace qxe
