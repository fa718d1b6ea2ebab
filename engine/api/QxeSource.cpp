// A job's text: a file read and decoded as its bytes and declarations say (or the caller's own
// lines), with its line starts, and the places of bytes and characters a page may not hold.
#include "QxeEngine.h"

#include "QxeCodePages.h"
#include "QxeFiles.h"
#include "QxeText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qxe {

namespace {

std::u16string dominantLineEnd(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            return u"\n";
        if (bytes[i] == '\r')
            return (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? u"\r\n" : u"\r";
    }
    return u"\n";
}

std::u16string decodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        out[i / 2] = bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    }
    return out;
}

// How many places of bytes that are no character, or of NUL characters, are listed one by one.
constexpr size_t MostPlaces = 10;

// Whether the bytes hold a whole UTF-8 sequence of two bytes or more: text written in UTF-8.
bool hasUtf8Sequences(std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0xC2 || b > 0xF4)
            continue;
        const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        if (i + n > s.size())
            return false;
        const auto second = static_cast<unsigned char>(s[i + 1]);
        const unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
        bool whole = second >= low && second <= high;
        for (size_t k = 2; whole && k < n; ++k)
            whole = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (whole)
            return true;
    }
    return false;
}

// The line and character (UTF-16 units, from 1) of a byte offset of the text read.
std::pair<int64_t, int32_t> placeInText(const Source& src, size_t offset)
{
    const auto next = std::upper_bound(src.lineStarts.begin(), src.lineStarts.end(), offset);
    if (next == src.lineStarts.begin())
        return {1, 1};
    const size_t start = *(next - 1);
    int32_t units = 0;
    for (size_t i = start; i < offset && i < src.utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(src.utf8[i]);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return {int64_t(next - src.lineStarts.begin()), units + 1};
}

// The first NUL characters of the text read, and how many there are.
void findNulCharacters(Source& src)
{
    for (size_t at = src.utf8.find('\0'); at != std::string::npos; at = src.utf8.find('\0', at + 1)) {
        if (++src.nulCount <= MostPlaces) {
            const auto [line, character] = placeInText(src, at);
            src.nulPlaces.push_back({line, character, std::string(1, '\0')});
        }
    }
}

// The places of bytes that are not UTF-8 in a file read as Windows-1252 (one character a byte).
void findBytesNotUtf8(std::string_view body, Source& src)
{
    size_t total = 0;
    const std::vector<ByteRun> runs = invalidUtf8Runs(body, MostPlaces, total);
    src.notUtf8Runs = total;
    size_t at = 0;
    int64_t line = 1;
    size_t lineStart = 0;
    for (const ByteRun& run : runs) {
        for (; at < run.offset; ++at) {
            // Line ends as the lines are counted: LF, CR LF, CR.
            if (body[at] == '\n' || (body[at] == '\r' && (at + 1 >= body.size() || body[at + 1] != '\n'))) {
                ++line;
                lineStart = at + 1;
            }
        }
        src.notUtf8.push_back(
            {line, int32_t(run.offset - lineStart + 1), std::string(body.substr(run.offset, run.length))});
    }
}

// "FILE" holds WHAT at byte N (0xAB); the offset counts from the file's first byte, mark included.
std::u16string byteProblem(const std::u16string& name, const std::u16string& what, std::string_view body,
                           size_t offset, size_t mark)
{
    char hex[8] = "";
    if (offset < body.size())
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(body[offset]));
    return u"\"" + name + u"\" holds " + what + u" at byte " + number(int64_t(offset + mark)) +
           (hex[0] ? u" (" + fromAscii(hex) + u")" : std::u16string()) + u". Nothing was changed.";
}

void indexLines(Source& src)
{
    const std::string& t = src.utf8;
    src.lineStarts.clear();
    if (t.empty())
        return;
    src.lineStarts.reserve(t.size() / 32);
    src.lineStarts.push_back(0);
    const char* const begin = t.data();
    const char* const end = begin + t.size();
    if (!std::memchr(begin, '\r', t.size())) {
        // Line feeds only, the common case.
        for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p)
            if (p + 1 < end)
                src.lineStarts.push_back(size_t(p + 1 - begin));
        return;
    }
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
            ++i;
        if (i + 1 < t.size())
            src.lineStarts.push_back(i + 1);
    }
}

}  // namespace

std::string_view lineOf(std::string_view utf8, const std::vector<size_t>& lineStarts, int64_t n)
{
    if (n < 1 || n > int64_t(lineStarts.size()))
        return std::string_view();
    const size_t begin = lineStarts[size_t(n - 1)];
    size_t end = size_t(n) < lineStarts.size() ? lineStarts[size_t(n)] : utf8.size();
    while (end > begin && (utf8[end - 1] == '\n' || utf8[end - 1] == '\r'))
        --end;
    return utf8.substr(begin, end - begin);
}

std::string_view Source::lineBytes(int64_t n) const
{
    return lineOf(utf8, lineStarts, n);
}

bool readsFile(const JobData& job)
{
    const int64_t sourceKind = job.integer(QXEJobIntSource, 0);
    return !(sourceKind == QXESourceMemory || (sourceKind != QXESourceFile && !job.lines.empty()));
}

namespace {

// A job's own lines (the editor's text): decoded already, kept as UTF-8 beside them.
void loadMemorySource(const JobData& job, int64_t codePage, Source& src)
{
    src.lines = job.lines;
    src.codePage = codePage >= 0 ? int32_t(codePage) : -1;
    constexpr uint32_t anyMark = QXEMarkUtf8 | QXEMarkUtf16BigEndian | QXEMarkUtf16LittleEndian;
    src.bom = ((job.flag(QXEJobWordByteOrderMark) & anyMark) || (job.integer(QXEJobIntByteOrderMark, 0) & anyMark))
                  ? 1
                  : 0;
    size_t total = 0;
    for (const auto& l : src.lines)
        total += l.size() + 1;
    src.utf8.reserve(total + total / 4);
    for (const auto& l : src.lines) {
        src.utf8 += toUtf8(l);
        src.utf8.push_back('\n');
    }
    indexLines(src);
    // The text is decoded already; the encoding its markup declares is still the page's.
    src.declared = findMetaDeclaration(src.utf8);
}

// The code page of a file that has no byte order mark and that the caller gave none for: its
// declaration where the bytes agree, else UTF-8 when they are, else Windows-1252.
int32_t codePageFromBytes(std::string_view body, const DeclaredEncoding& declared, Source& src)
{
    const bool validUtf8 = isValidUtf8(body);
    const bool known = declared.from != DeclaredEncoding::From::None && declared.encoding.codePage >= 0;
    src.unknownDeclared = declared.from != DeclaredEncoding::From::None && !known;
    if (known && declared.encoding.codePage == CodePageUtf8) {
        if (validUtf8)
            return CodePageUtf8;
        // Declared UTF-8 but written in a single-byte code page, as the text shows.
        src.declaredUtf8Line = declared.line;
        findBytesNotUtf8(body, src);
        return CodePageWindows1252;
    }
    if (known && !(validUtf8 && hasUtf8Sequences(body)))
        return declared.encoding.codePage;
    if (validUtf8 || hasUtf8Sequences(body)) {
        // UTF-8 text, whatever else the page says: a declaration of another encoding is
        // contradicted, and bytes that are not UTF-8 are reported where they are.
        if (known)
            src.contradicted = declared;
        return CodePageUtf8;
    }
    findBytesNotUtf8(body, src);
    return CodePageWindows1252;
}

// The code page a file is read in (its byte order mark passed over in body); a tool's refusal of
// an encoding it cannot read goes to encodingRefusal.
int32_t codePageToRead(int64_t codePage, SourceRead read, const std::u16string& name, std::string_view& body,
                       Source& src, std::u16string& encodingRefusal)
{
    const DeclaredEncoding& declared = src.declared;
    const EncodingInfo given =
        encodingOfCodePage(codePage == CodePageDefault ? CodePageWindows1252 : int32_t(codePage));
    const bool toolCodePages = read == SourceRead::ToolCodePages;
    if (declared.from == DeclaredEncoding::From::ByteOrderMark) {
        const int32_t readAs = declared.encoding.codePage;
        src.bom = 1;
        body.remove_prefix(declared.markLength);
        if (readAs == CodePageUtf8) {
            const DeclaredEncoding meta = findMetaDeclaration(body);
            if (meta.from != DeclaredEncoding::From::None && meta.encoding.codePage != CodePageUtf8)
                src.contradicted = meta;
        }
        return readAs;
    }
    if (codePage >= 0 && given.codePage >= 0)
        return given.codePage;  // the caller knows (the programs give the editor's detection)
    if (toolCodePages && codePage >= 0)
        encodingRefusal = u"\"" + name + u"\" is written in code page " + number(codePage)
                          + u", which the validator engine cannot read. Nothing was changed.";
    const int32_t readAs = codePageFromBytes(body, declared, src);
    if (toolCodePages)
        return isValidUtf8(body) ? CodePageUtf8 : CodePageWindows1252;
    return readAs;
}

// A file that is UTF-8 already: libtidy reads its own bytes, taken over, not copied.
void takeUtf8Bytes(std::string& bytes, std::string_view body, const std::u16string& name, SourceLines wantLines,
                   Source& src)
{
    const size_t mark = bytes.size() - body.size();
    src.utf8 = std::move(bytes);
    src.utf8.erase(0, mark);
    src.bytesAsRead = true;
    if (const size_t zero = src.utf8.find('\0'); zero != std::string::npos)
        src.unreadable = byteProblem(name, u"a NUL byte, which text does not hold,", src.utf8, zero, mark);
    src.lineEnd = dominantLineEnd(src.utf8);
    if (wantLines == SourceLines::All)
        appendLines(fromUtf8(src.utf8), src.lines);
}

// The first unit of UTF-16 text that is no character (a lone surrogate, NUL), as a tool's refusal.
std::u16string utf16Fault(std::u16string_view text, std::string_view body, const std::u16string& name, size_t mark)
{
    if (body.size() % 2 != 0)
        return u"\"" + name + u"\" ends inside a UTF-16 character. Nothing was changed.";
    for (size_t i = 0; i < text.size(); ++i) {
        const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
        const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low || text[i] == 0)
            return byteProblem(name, u"bytes that are no UTF-16 text", body, 2 * i, mark);
    }
    return {};
}

bool decodesHere(int32_t codePage)
{
    return codePage == CodePageUtf16LittleEndian || codePage == CodePageUtf16BigEndian ||
           codePage == CodePageWindows1252 || codePage == CodePageLatin1;
}

// UTF-16, Windows-1252 and Latin-1, decoded here.
void decodeHere(std::string_view body, size_t mark, const std::u16string& name, SourceLines wantLines, Source& src)
{
    std::u16string text;
    const bool utf16 = src.codePage == CodePageUtf16LittleEndian || src.codePage == CodePageUtf16BigEndian;
    switch (src.codePage) {
    case CodePageUtf16LittleEndian: text = decodeUtf16(body, false); break;
    case CodePageUtf16BigEndian: text = decodeUtf16(body, true); break;
    case CodePageWindows1252: text = from1252(body); break;
    default: text = fromLatin1(body); break;
    }
    if (src.unreadable.empty() && !utf16) {
        const size_t zero = body.find('\0');
        if (zero != std::string_view::npos)
            src.unreadable = byteProblem(name, u"a NUL byte, which text does not hold,", body, zero, mark);
    }
    if (src.unreadable.empty() && utf16)
        src.unreadable = utf16Fault(text, body, name, mark);
    src.utf8 = toUtf8(text);
    src.lineEnd = dominantLineEnd(src.utf8);
    if (wantLines != SourceLines::None)
        appendLines(text, src.lines);
}

// Any other code page, through iconv; false when it cannot be read at all.
bool decodeElsewhere(std::string_view body, size_t mark, const std::u16string& name, SourceLines wantLines,
                     Source& src, std::u16string& error)
{
    std::vector<UndecodableBytes> bad;
    if (!decodeToUtf8(body, src.codePage, src.utf8, bad, MostPlaces, src.undecodableRuns)) {
        error = u"Cannot read \"" + name + u"\" as " + fromAscii(src.readAs) + u".";
        return false;
    }
    src.lineEnd = dominantLineEnd(src.utf8);
    if (wantLines != SourceLines::None)
        appendLines(fromUtf8(src.utf8), src.lines);
    indexLines(src);
    for (const UndecodableBytes& b : bad) {
        const auto [line, character] = placeInText(src, b.decodedOffset);
        src.undecodable.push_back({line, character, b.bytes});
    }
    // A tool rewrites only bytes that read, and that come back the same when written again.
    std::string again;
    size_t failedAt = 0;
    if (!bad.empty())
        src.unreadable = byteProblem(name, u"bytes that are not " + fromAscii(src.readAs), body, bad.front().offset, mark);
    else if (!encodeFromUtf8(src.utf8, src.codePage, again, failedAt) || again != body)
        src.unreadable = u"The bytes of \"" + name + u"\" do not come back the same when written in " +
                         fromAscii(src.readAs) + u" again. Nothing was changed.";
    else if (const size_t zero = body.find('\0'); zero != std::string_view::npos)
        src.unreadable = byteProblem(name, u"a NUL byte, which text does not hold,", body, zero, mark);
    return true;
}

}  // namespace

bool loadSource(const JobData& job, Source& src, std::u16string& error, SourceLines wantLines, SourceRead read)
{
    const int64_t codePage = job.integer(QXEJobIntCodePage, -1);
    if (!readsFile(job)) {
        loadMemorySource(job, codePage, src);
        return true;
    }
    const std::u16string name = job.text(QXEJobTextFile);
    if (name.empty()) {
        error = u"No document was given to the job.";
        return false;
    }
    src.fromFile = true;
    src.path = pathBytes(name);
    std::string bytes;
    if (!fileExists(src.path) || !readFileBytes(src.path, bytes, &src.identity)) {
        error = u"Cannot open \"" + name + u"\".";
        return false;
    }
    std::string_view body(bytes);
    src.declared = findDeclaredEncoding(body);
    const DeclaredEncoding& declared = src.declared;
    // A tool rewrites the file: text it cannot read as its page says is left as it is. A browser
    // passes over a meta element naming no encoding it knows for a later one that does.
    std::u16string encodingRefusal;
    if (read == SourceRead::ToolCodePages && declared.from != DeclaredEncoding::From::None
        && declared.from != DeclaredEncoding::From::ByteOrderMark && declared.encoding.codePage < 0
        && findMetaDeclaration(body, PrescanWindow, true).from == DeclaredEncoding::From::None)
        encodingRefusal = u"\"" + name + u"\" declares the encoding \"" + fromUtf8(declared.label)
                          + u"\", which the validator engine cannot read. Nothing was changed.";
    src.codePage = codePageToRead(codePage, read, name, body, src, encodingRefusal);
    src.readAs = encodingOfCodePage(src.codePage).name;
    const size_t mark = bytes.size() - body.size();
    if (src.codePage == CodePageUtf8 && isValidUtf8(body))
        takeUtf8Bytes(bytes, body, name, wantLines, src);
    else if (decodesHere(src.codePage))
        decodeHere(body, mark, name, wantLines, src);
    else if (!decodeElsewhere(body, mark, name, wantLines, src, error))
        return false;
    if (!encodingRefusal.empty()) src.unreadable = encodingRefusal;
    if (src.lineStarts.empty())
        indexLines(src);
    findNulCharacters(src);
    return true;
}

bool SourcePlaces::place(size_t offset, int64_t& line, int32_t& character)
{
    const size_t at = std::min(offset, src_.utf8.size());
    const auto next = std::upper_bound(src_.lineStarts.begin(), src_.lineStarts.end(), at);
    const int64_t l = int64_t(next - src_.lineStarts.begin());
    if (l <= 0)
        return false;
    if (l != line_ || at < walked_) {
        line_ = l;
        walked_ = *(next - 1);
        units_ = 0;
    }
    for (; walked_ < at; ++walked_)
        if ((static_cast<unsigned char>(src_.utf8[walked_]) & 0xC0) != 0x80)
            units_ += static_cast<unsigned char>(src_.utf8[walked_]) >= 0xF0 ? 2 : 1;
    line = line_;
    character = units_ + 1;
    return true;
}

}  // namespace qxe
