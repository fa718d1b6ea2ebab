// Which encoding a page declares, and its bytes read and written in it (iconv for all but the
// encodings the engine reads itself).
#include "QxeDeclaredEncoding.h"

#include "QxeText.h"
#include "qxeencodings.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace qxe {

namespace {

struct KnownEncoding {
    int32_t codePage;
    const char* name;   // the name messages and written declarations use
    const char* iconv;  // iconv's name
};

// The program's one table of encodings (qxeencodings.h): the library reads labels by the same rows.
constexpr KnownEncoding Encodings[] = {
#define X(codePage, name, iconvName) {codePage, name, iconvName},
    QXE_ENCODINGS(X)
#undef X
};

struct LabelRow {
    const char* label;
    int32_t codePage;
};

// The charset names first, then the further labels: the order decides a label named twice.
constexpr LabelRow Labels[] = {
#define X(label, codePage) {label, codePage},
    QXE_CHARSET_NAMES(X) QXE_ENCODING_LABELS(X)
#undef X
};

// Code pages without a row that the converter knows as "CP<number>" (named by "windows-N", "cpN"
// ... labels): made once each and kept for the life of the process, as the rows are.
const KnownEncoding* numberedEncoding(int32_t codePage)
{
    if (codePage <= 3 || codePage > 65535) return nullptr;
    static std::mutex m;
    static std::map<int32_t, std::pair<std::string, bool>> seen;  // name, whether the converter knows it
    std::lock_guard<std::mutex> lock(m);
    auto it = seen.find(codePage);
    if (it == seen.end()) {
        std::string name = "CP" + std::to_string(codePage);
        const iconv_t cd = iconv_open("UTF-8", name.c_str());
        const bool known = cd != reinterpret_cast<iconv_t>(-1);
        if (known) iconv_close(cd);
        it = seen.emplace(codePage, std::make_pair(std::move(name), known)).first;
    }
    if (!it->second.second) return nullptr;
    static std::map<int32_t, KnownEncoding> made;
    auto found = made.find(codePage);
    if (found == made.end())
        found =
            made.emplace(codePage, KnownEncoding{codePage, it->second.first.c_str(), it->second.first.c_str()}).first;
    return &found->second;
}

const KnownEncoding* knownOfCodePage(int32_t codePage)
{
    for (const KnownEncoding& e : Encodings)
        if (e.codePage == codePage)
            return &e;
    return numberedEncoding(codePage);
}

// The number of "windows-N", "x-cpN", "cpN", "ibmN" or "msN" (lower case); -1 for any other name.
int32_t numberedCodePage(std::string_view name)
{
    for (const std::string_view prefix : {"windows-", "x-cp", "cp", "ibm", "ms"}) {
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 5 || name.substr(0, prefix.size()) != prefix)
            continue;
        int32_t number = 0;
        for (size_t i = prefix.size(); i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return -1;
            number = number * 10 + (name[i] - '0');
        }
        return number >= 37 && number <= 65535 ? number : -1;
    }
    return -1;
}

// The charset named in a Content-Type value ("text/html; charset=windows-1251"), or empty; `at`
// is where it starts in the value.
std::string charsetOfContent(std::string_view content, size_t& where)
{
    const std::string low = lowerAsciiCopy(content);
    for (size_t at = low.find("charset"); at != std::string::npos; at = low.find("charset", at + 7)) {
        size_t i = at + 7;
        while (i < low.size() && isHtmlSpace(low[i]))
            ++i;
        if (i >= low.size() || low[i] != '=')
            continue;
        ++i;
        while (i < low.size() && isHtmlSpace(low[i]))
            ++i;
        if (i < low.size() && (low[i] == '"' || low[i] == '\'')) {
            const char quote = low[i];
            const size_t end = low.find(quote, i + 1);
            if (end == std::string::npos)
                return std::string();
            where = i + 1;
            return std::string(content.substr(i + 1, end - i - 1));
        }
        size_t end = i;
        while (end < low.size() && !isHtmlSpace(low[end]) && low[end] != ';')
            ++end;
        where = i;
        return std::string(content.substr(i, end - i));
    }
    return std::string();
}

// One attribute of a tag as the HTML standard's prescan reads it, from `i` on; false at the tag's
// end. Names come back in lower case; `valueAt` is where the value starts.
bool nextAttribute(std::string_view s, size_t& i, std::string& name, std::string& value, size_t* valueAt = nullptr)
{
    name.clear();
    value.clear();
    while (i < s.size() && (isHtmlSpace(s[i]) || s[i] == '/'))
        ++i;
    if (i >= s.size() || s[i] == '>')
        return false;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '=' && !name.empty())
            break;
        if (isHtmlSpace(c) || c == '/' || c == '>')
            break;
        name.push_back(lowerAscii(c));
        ++i;
    }
    while (i < s.size() && isHtmlSpace(s[i]))
        ++i;
    if (i >= s.size() || s[i] != '=')
        return true;
    ++i;
    while (i < s.size() && isHtmlSpace(s[i]))
        ++i;
    if (i >= s.size())
        return true;
    if (valueAt) *valueAt = i + ((s[i] == '"' || s[i] == '\'') ? 1 : 0);
    if (s[i] == '"' || s[i] == '\'') {
        const char quote = s[i++];
        while (i < s.size() && s[i] != quote)
            value.push_back(s[i++]);
        if (i < s.size())
            ++i;
        return true;
    }
    while (i < s.size() && !isHtmlSpace(s[i]) && s[i] != '>')
        value.push_back(s[i++]);
    return true;
}

void placeOf(std::string_view bytes, size_t at, DeclaredEncoding& d)
{
    d.line = 1 + std::count(bytes.begin(), bytes.begin() + std::ptrdiff_t(at), '\n');
    const size_t lineStart = bytes.find_last_of('\n', at == 0 ? 0 : at - 1);
    const size_t from = (lineStart == std::string_view::npos || at == 0) ? 0 : lineStart + 1;
    int32_t units = 0;
    for (size_t k = from; k < at; ++k) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    d.character = units + 1;
}

}  // namespace

EncodingInfo encodingOfLabel(std::string_view label)
{
    while (!label.empty() && isHtmlSpace(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && isHtmlSpace(label.back()))
        label.remove_suffix(1);
    if (label.empty())
        return {};
    const std::string low = lowerAsciiCopy(label);
    int32_t codePage = -1;
    for (const LabelRow& row : Labels)
        if (low == row.label) {
            codePage = row.codePage;
            break;
        }
    if (codePage < 0) codePage = numberedCodePage(low);
    const KnownEncoding* e = codePage < 0 ? nullptr : knownOfCodePage(codePage);
    return e ? EncodingInfo{e->codePage, e->name} : EncodingInfo{};
}

EncodingInfo encodingOfCodePage(int32_t codePage)
{
    if (codePage == CodePageDefault)
        codePage = CodePageWindows1252;
    const KnownEncoding* e = knownOfCodePage(codePage);
    return e ? EncodingInfo{e->codePage, e->name} : EncodingInfo{};
}

namespace {

// The encoding a meta tag's attributes declare, read from `k` (just past "<meta") on, which ends
// past them; false when it declares none (or, with knownOnly, none known).
bool declarationOfMeta(std::string_view s, size_t& k, bool knownOnly, DeclaredEncoding& d)
{
    std::string name, value;
    bool httpEquivContentType = false, gotCharset = false;
    std::string charset, content;
    size_t valueAt = 0, charsetAt = 0, contentAt = 0;
    while (nextAttribute(s, k, name, value, &valueAt)) {
        if (name == "http-equiv")
            httpEquivContentType = lowerAsciiCopy(value) == "content-type";
        else if (name == "content" && content.empty()) {
            content = value;
            contentAt = valueAt;
        } else if (name == "charset" && !gotCharset) {
            gotCharset = true;
            charset = value;
            charsetAt = valueAt;
        }
    }
    DeclaredEncoding::From from = DeclaredEncoding::From::None;
    if (gotCharset) {
        from = DeclaredEncoding::From::MetaCharset;
    } else if (httpEquivContentType) {
        size_t where = 0;
        charset = charsetOfContent(content, where);
        charsetAt = contentAt + where;
        if (!charset.empty())
            from = DeclaredEncoding::From::HttpEquiv;
    }
    const EncodingInfo named = encodingOfLabel(charset);
    if (from == DeclaredEncoding::From::None || (named.codePage < 0 && knownOnly))
        return false;
    d.from = from;
    d.label = charset;
    d.labelOffset = charsetAt;
    d.encoding = named;
    // A meta element cannot declare UTF-16: its bytes would not have been read.
    if (d.encoding.codePage == CodePageUtf16LittleEndian || d.encoding.codePage == CodePageUtf16BigEndian
        || d.encoding.codePage == CodePageUtf32LittleEndian || d.encoding.codePage == CodePageUtf32BigEndian)
        d.encoding = encodingOfCodePage(CodePageUtf8);
    return true;
}

// Past what the prescan skips at `i` (a "<"): a comment, a tag and its attributes, a "<!" or
// "<?" up to its ">", else the "<" alone; npos when it runs off the end.
size_t pastSkipped(std::string_view s, size_t i)
{
    if (s.substr(i, 4) == "<!--") {
        const size_t end = s.find("-->", i + 2);
        return end == std::string_view::npos ? end : end + 3;
    }
    if (i + 1 < s.size() && (std::isalpha(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '/')) {
        // Another tag: its attributes are skipped as a whole, quoted ">" included.
        size_t k = i + 1;
        while (k < s.size() && !isHtmlSpace(s[k]) && s[k] != '>')
            ++k;
        std::string name, value;
        while (nextAttribute(s, k, name, value)) {
        }
        return k + 1;
    }
    if (i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?')) {
        const size_t end = s.find('>', i);
        return end == std::string_view::npos ? end : end + 1;
    }
    return i + 1;
}

}  // namespace

DeclaredEncoding findMetaDeclaration(std::string_view bytes, size_t window, bool knownOnly)
{
    DeclaredEncoding d;
    const std::string_view s = bytes.substr(0, window);
    size_t i = 0;
    while (i < s.size()) {
        const size_t lt = s.find('<', i);
        if (lt == std::string_view::npos)
            break;
        i = lt;
        const bool meta = i + 6 <= s.size() &&
                          lowerAsciiCopy(s.substr(i + 1, 4)) == "meta" && (isHtmlSpace(s[i + 5]) || s[i + 5] == '/');
        if (!meta) {
            i = pastSkipped(s, i);
            continue;
        }
        size_t k = i + 5;
        if (declarationOfMeta(s, k, knownOnly, d)) {
            placeOf(bytes, i, d);
            return d;
        }
        i = k;
    }
    return d;
}

DeclaredEncoding findDeclaredEncoding(std::string_view bytes)
{
    DeclaredEncoding d;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        d.from = DeclaredEncoding::From::ByteOrderMark;
        d.encoding = encodingOfCodePage(CodePageUtf8);
        d.markLength = 3;
        return d;
    }
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        d.from = DeclaredEncoding::From::ByteOrderMark;
        d.encoding = encodingOfCodePage(bytes[0] == '\xFF' ? CodePageUtf16LittleEndian : CodePageUtf16BigEndian);
        d.markLength = 2;
        return d;
    }
    d = findMetaDeclaration(bytes);
    if (d.from != DeclaredEncoding::From::None)
        return d;
    if (bytes.substr(0, 5) == "<?xml") {
        const size_t end = bytes.find("?>");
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

namespace {

// Converts `input` through `cd` into `out`, which grows as needed, and ends with the shift sequence
// that closes a stateful encoding's text. At bytes that start no character (EILSEQ: one byte;
// EINVAL: a character cut off by the end, the rest of the input) `stuck(offset, length, produced)`
// is asked: true when it put what stands for them at `produced` (moving it on) and the conversion
// goes on after them, false to stop there. False when it stopped.
template <typename Stuck>
bool convertThroughIconv(iconv_t cd, std::string_view input, std::string& out, Stuck stuck)
{
    out.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    size_t produced = 0;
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
        const size_t offset = size_t(in - input.data());
        const size_t length = errno == EINVAL ? inLeft : 1;
        if (!stuck(offset, length, produced))
            return false;
        in += length;
        inLeft -= length;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    }
    out.resize(produced + 16);
    char* dst = out.data() + produced;
    size_t dstLeft = out.size() - produced;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    produced = size_t(dst - out.data());
    out.resize(produced);
    return true;
}

}  // namespace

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
        for (const ByteRun& run : invalidUtf8Runs(bytes, size_t(-1), total)) {
            out.append(bytes.substr(at, run.offset - at));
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
    iconv_t cd = iconv_open("UTF-8", e->iconv);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    size_t lastBadEnd = std::string::npos;  // where the last run of bad bytes ended
    bool lastListed = false;                // whether that run is in `bad`
    convertThroughIconv(cd, bytes, out, [&](size_t offset, size_t length, size_t& produced) {
        if (lastBadEnd != offset) {
            ++total;
            lastListed = bad.size() < most;
            if (lastListed)
                bad.push_back({offset, std::string(), produced});
        }
        if (lastListed)
            bad.back().bytes.append(bytes.substr(offset, length));
        lastBadEnd = offset + length;
        if (out.size() - produced < 3)
            out.resize(out.size() * 2);
        out.replace(produced, 3, "\xEF\xBF\xBD");
        produced += 3;
        return true;
    });
    iconv_close(cd);
    return true;
}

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
            const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            const std::u16string one = fromUtf8(utf8.substr(at, n));
            const char16_t c = one.empty() ? 0xFFFD : one[0];
            const int byte = singleByteOf(c, codePage == CodePageLatin1);
            if (byte < 0 || one.size() != 1) {
                failedAt = at;
                return false;
            }
            out.push_back(char(byte));
            at += n;
        }
        return true;
    }
    iconv_t cd = iconv_open(e->iconv, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    const bool ok = convertThroughIconv(cd, utf8, out, [&](size_t offset, size_t, size_t&) {
        failedAt = offset;
        return false;
    });
    if (!ok)
        out.clear();
    iconv_close(cd);
    return ok;
}

}  // namespace qxe
