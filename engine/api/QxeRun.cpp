// One job run: reading the source, dispatching on the job type, writing the report.
#include "QxeEngine.h"
#include "QxeProfiles.h"

#include "QxeCodePages.h"
#include "QxeCssLinks.h"
#include "QxeCssRun.h"
#include "QxeDialogs.h"
#include "QxeFiles.h"
#include "QxeLinkCheck.h"
#include "QxeText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qxe {

namespace {

bool isTool(int32_t type)
{
    return (type >= QXEJobTypeLowercase && type <= QXEJobTypeConvert) || type == QXEJobTypeQuote ||
           type == QXEJobTypeTidyAsk || type == QXEJobTypeTidy || type == QXEJobTypeMapLinks;
}

std::u16string notAvailableText(int32_t type)
{
    switch (type) {
    case QXEJobTypeJavaScript: return u"JavaScript checking is not available in this validator engine.";
    case QXEJobTypeJson: case QXEJobTypeJsonVariant: case QXEJobTypeJsonLines: case QXEJobTypeNdjson:
        return u"JSON checking is not available in this validator engine.";
    default: return u"This kind of check is not available in this validator engine.";
    }
}

// A validation of a file that is not HTML by its name (a style sheet, a script, JSON) is that
// file's check, as when its caller had asked for it.
int32_t checkOfFile(const JobData& job, int32_t type)
{
    if ((type != QXEJobTypeValidate && type != QXEJobTypeLinksOnly) || !readsFile(job))
        return type;
    const std::u16string name = job.text(QXEJobTextFile);
    const size_t dot = name.find_last_of(u"./");
    if (dot == std::u16string::npos || name[dot] != u'.')
        return type;
    const std::u16string extension = lowerAsciiCopy(std::u16string_view(name).substr(dot + 1));
    if (extension == u"css")
        return QXEJobTypeCss;
    // A links-only job of a style sheet asks for its references; of any other file, as asked.
    if (type == QXEJobTypeLinksOnly)
        return type;
    if (extension == u"js" || extension == u"mjs")
        return QXEJobTypeJavaScript;
    if (extension == u"json")
        return QXEJobTypeJson;
    return type;
}

std::u16string xmlEscape(std::u16string_view s)
{
    std::u16string out;
    for (char16_t c : s) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::u16string csvField(std::u16string_view s)
{
    std::u16string out = u"\"";
    for (char16_t c : s) {
        if (c == u'"')
            out.push_back(u'"');
        out.push_back(c);
    }
    out.push_back(u'"');
    return out;
}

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

// The report goes out in large pieces as its lines are made, so it is never held whole: all of it
// to the file first, then to standard output, as when it was written at once.
void writeReport(const JobData& job, const Result& r, std::u16string& error)
{
    const std::u16string outFile = job.text(QXEJobTextOutputFile);
    const bool toStdout = (job.flag(QXEJobWordReport) & QXEJobReportToStdout) != 0 &&
                          (globals().flag(QXEGlobalWordControl) & QXEControlFastCGI) == 0;
    if (outFile.empty() && !toStdout)
        return;
    auto eachPiece = [&r](auto&& send) {
        constexpr size_t pieceSize = size_t{1} << 20;
        std::string text;
        text.reserve(pieceSize + 4096);
        for (const Message& m : r.messages) {
            appendReportPrefix(text, m);
            appendUtf8(text, m.text);
            text.push_back('\n');
            if (text.size() >= pieceSize) {
                send(text);
                text.clear();
            }
        }
        send(text);
    };
    if (!outFile.empty()) {
        ReplacingFile file;
        bool ok = file.open(pathBytes(outFile), ReplacedFile::Results);
        if (ok)
            eachPiece([&](const std::string& piece) { ok = ok && file.write(piece); });
        if (!(ok && file.commit()))
            error = u"Cannot write the results file \"" + outFile + u"\".";
    }
    if (toStdout) {
        int failure = 0;
        eachPiece([&failure](const std::string& piece) {
            if (failure == 0 && std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size())
                failure = errno ? errno : EIO;
        });
        errno = 0;
        if (failure == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout)))
            failure = errno ? errno : EIO;
        if (failure != 0) {
            // The stream keeps its error mark: the program that owns standard output may look too.
            const char* reason = strerrordesc_np(failure);
            if (!error.empty())
                error += u" ";
            error += u"Cannot write the results to standard output: " + fromUtf8(reason ? reason : "unknown error") + u".";
        }
    }
}

void countMessages(Result& r)
{
    for (auto& c : r.counts)
        c = 0;
    for (const auto& m : r.messages)
        if (m.type >= QXETypeError && m.type <= QXETypeMessage)
            ++r.counts[m.type];
}

// What the Convert tool writes: code page, byte-order mark and line ends as the job asks (UTF-8
// without a mark and line feeds when it asks nothing).
struct ConvertTarget {
    int32_t codePage;
    int32_t bom;
    std::u16string lineEnd;
};

ConvertTarget convertTarget(const JobData& job)
{
    ConvertTarget to{CodePageUtf8, 0, u"\n"};
    switch (job.integer(QXEJobIntConvertCodePage, 0)) {
    case CodePageUtf16LittleEndian: to.codePage = CodePageUtf16LittleEndian; break;
    case CodePageUtf16BigEndian: to.codePage = CodePageUtf16BigEndian; break;
    case CodePageWindows1252: to.codePage = CodePageWindows1252; break;
    case CodePageLatin1: to.codePage = CodePageLatin1; break;
    default: break;
    }
    const bool unicode = to.codePage == CodePageUtf8 || to.codePage == CodePageUtf16LittleEndian ||
                         to.codePage == CodePageUtf16BigEndian;
    to.bom = unicode && job.integer(QXEJobIntConvertByteOrderMark, 0) == 1 ? 1 : 0;
    switch (job.integer(QXEJobIntConvertLineEnds, QXELineEndLf)) {
    case QXELineEndCrLf: to.lineEnd = u"\r\n"; break;
    case QXELineEndCr: to.lineEnd = u"\r"; break;
    default: break;
    }
    return to;
}

// Asks the user for the conversion (starting from the last choice, else the job's); false when
// the user cancels. Without a dialog the job's target stands.
bool askConvertTarget(const std::u16string& file, ConvertTarget& to)
{
    static std::mutex m;
    static std::optional<ConvertTarget> last;
    ConvertTarget start = to;
    {
        std::lock_guard<std::mutex> lock(m);
        if (last)
            start = *last;
    }
    int32_t codePage = start.codePage, bom = start.bom;
    int32_t lineEnd = start.lineEnd == u"\r\n" ? QXELineEndCrLf
                      : start.lineEnd == u"\r" ? QXELineEndCr
                                                : QXELineEndLf;
    const int32_t answer = askConvertFormat(file, codePage, bom, lineEnd);
    if (answer < 0)
        return true;
    if (answer == 0)
        return false;
    JobData chosen;
    chosen.ints[QXEJobIntConvertCodePage] = codePage;
    chosen.ints[QXEJobIntConvertByteOrderMark] = bom;
    chosen.ints[QXEJobIntConvertLineEnds] = lineEnd;
    to = convertTarget(chosen);
    std::lock_guard<std::mutex> lock(m);
    last = to;
    return true;
}

// Why the lines cannot be written in a single-byte code page (the first character it lacks), or
// nothing when they can.
std::optional<std::u16string> unwritable(const std::vector<std::u16string>& lines, int32_t codePage)
{
    if (codePage != CodePageWindows1252 && codePage != CodePageLatin1)
        return std::nullopt;
    const std::u16string name = codePage == CodePageLatin1 ? u"ISO-8859-1" : u"Windows-1252";
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        for (size_t k = 0; k < line.size(); ++k) {
            if (line[k] < 0x80 || (line[k] >= 0xA0 && line[k] <= 0xFF))
                continue;
            const std::u16string one(1, line[k]);
            const std::string encoded = encodeText(one, codePage, false);
            if (encoded == "?" && line[k] != u'?') {
                const size_t length = (line[k] >= 0xD800 && line[k] <= 0xDBFF && k + 1 < line.size()) ? 2 : 1;
                return u"The text holds characters that " + name + u" cannot write: \"" + line.substr(k, length) +
                       u"\" in line " + number(int64_t(i + 1)) + u". Nothing was converted.";
            }
        }
    }
    return std::nullopt;
}

bool endsWithLineBreak(std::u16string_view text)
{
    return !text.empty() && (text.back() == u'\n' || text.back() == u'\r');
}

// Every line end of the text made `lineEnd`.
std::u16string withLineEnds(std::u16string_view text, std::u16string_view lineEnd)
{
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += lineEnd;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Whether the tool works on the markup of a page (and so does not apply to a style sheet).
bool isMarkupTool(int32_t type)
{
    return type == QXEJobTypeLowercase || type == QXEJobTypeUppercase || type == QXEJobTypeStrip ||
           type == QXEJobTypeQuote || type == QXEJobTypeTidyAsk || type == QXEJobTypeTidy ||
           type == QXEJobTypeMapLinks;
}

// XHTML keeps its names as written: an XML declaration, an XHTML doctype or the XHTML namespace.
bool isXhtml(std::u16string_view text)
{
    const std::u16string head = lowerAsciiCopy(text.substr(0, 2048));
    const std::u16string_view start = trim(head);
    return start.substr(0, 5) == u"<?xml" || head.find(u"dtd xhtml") != std::u16string::npos ||
           head.find(u"http://www.w3.org/1999/xhtml") != std::u16string::npos;
}

// Why the tool leaves this document alone; empty when it applies.
std::u16string notApplicable(int32_t type, const JobData& job, std::u16string_view text)
{
    const std::u16string name = job.text(QXEJobTextFile);
    const std::u16string which = name.empty() ? std::u16string(u"The document") : u"\"" + name + u"\"";
    if (isMarkupTool(type) && iendsWith(name, u".css"))
        return which + u" is a style sheet, and this tool works on the markup of HTML pages. Nothing was changed.";
    if ((type == QXEJobTypeLowercase || type == QXEJobTypeUppercase) && isXhtml(text))
        return which + u" is XHTML, whose element and attribute names are case-sensitive. Nothing was changed.";
    // The lower-case tool leaves such names alone and changes only HTML's; in upper case HTML's
    // own names would no longer be HTML's to a template compiler that reads them as written.
    if (type == QXEJobTypeUppercase)
        if (const std::u16string syntax = frameworkSyntaxIn(text); !syntax.empty())
            return which + u" is a template whose compiler reads names as written (it uses \"" + syntax
                   + u"\"): in upper case, its HTML element names would no longer be HTML's. Nothing was changed.";
    return {};
}

void refuse(Result& r, const Source& src, std::u16string& error, const std::u16string& why)
{
    error = why;
    r.flags[QXEResultWordTool] |= QXEResultNoOutput;
    r.flags[QXEResultWordStatus] |= QXEResultFailed;
    r.output = src.lines;
}

// The bytes of the text in the code page; false, with the first character it lacks, when they
// cannot be written.
bool encodeOutput(std::u16string_view text, int32_t codePage, bool bom, std::string& bytes, size_t& lacking)
{
    switch (codePage) {
    case CodePageUtf8: case CodePageUtf16LittleEndian: case CodePageUtf16BigEndian: case CodePageWindows1252:
    case CodePageLatin1: case CodePageDefault: case -1:
        bytes = encodeText(text, codePage, bom);
        return true;
    default: {
        const std::string utf8 = toUtf8(text);
        size_t failedAt = 0;
        if (encodeFromUtf8(utf8, codePage, bytes, failedAt))
            return true;
        lacking = fromUtf8(std::string_view(utf8).substr(0, failedAt)).size();
        return false;
    }
    }
}

// Tools: the output replaces the document (or, for a file, is written back to it). A file keeps
// its own line ends, its final line break or the lack of one, and its encoding declaration agrees
// with the bytes written.
void runTool(int32_t type, const Settings& settings, const JobData& job, const Source& src, Result& r,
             std::u16string& error)
{
    // A file's text with its own line ends; memory lines joined by line feeds.
    const std::u16string original = src.fromFile ? fromUtf8(src.utf8) : joinLines(src.lines);
    if (src.fromFile && !src.unreadable.empty())
        return refuse(r, src, error, src.unreadable);
    if (const std::u16string why = notApplicable(type, job, original); !why.empty())
        return refuse(r, src, error, why);
    int32_t codePage = src.codePage;
    int32_t bom = src.bom;
    std::u16string text;
    switch (type) {
    case QXEJobTypeTidyAsk:
    case QXEJobTypeTidy: {
        std::vector<std::u16string> out;
        if (!tidyDocument(src, tidyProfileFile(settings.text(QXEConfigTextTidyProfile)), out, error)) {
            r.codePage = codePage;
            r.bom = bom;
            return refuse(r, src, error, error);
        }
        text = joinLines(out, src.lineEnd);
        if (src.fromFile && endsWithLineBreak(original) && !out.empty())
            text += src.lineEnd;
        // libtidy declares the UTF-8 it writes; the document keeps its own encoding.
        if (const std::u16string label = codePageLabel(codePage); !label.empty())
            text = withDeclaredEncoding(text, label);
        break;
    }
    case QXEJobTypeTemplate:
        text = original;  // no templates are kept: nothing to apply
        break;
    case QXEJobTypeConvert: {
        ConvertTarget to = convertTarget(job);
        // The editor's conversion of a file asks the user first (where a dialog can be shown).
        constexpr uint32_t editorFileTool = QXEJobOptFileTool | QXEJobOptWriteResults | QXEJobOptSourceIsFile;
        if (src.fromFile && (job.flag(QXEJobWordOptions) & editorFileTool) == editorFileTool &&
            !askConvertTarget(pathFromBytes(src.path), to)) {
            r.flags[QXEResultWordTool] |= QXEResultUnchanged | QXEResultNoOutput;
            r.output = src.lines;
            return;
        }
        codePage = to.codePage;
        bom = to.bom;
        // A file that declares nothing and is not UTF-8 was read as Windows-1252: the result says so.
        const int64_t given = job.integer(QXEJobIntCodePage, -1);
        if (src.fromFile && src.bom == 0 && src.codePage == CodePageWindows1252 &&
            (given == CodePageDefault || given == -1) &&
            std::any_of(original.begin(), original.end(), [](char16_t c) { return c >= 0x80; })) {
            Message m;
            m.type = QXETypeComment;
            m.text = u"\"" + pathFromBytes(src.path) +
                     u"\" declares no encoding and its bytes are not UTF-8: it was read as windows-1252.";
            r.messages.push_back(std::move(m));
            ++r.counts[QXETypeComment];
        }
        text = withLineEnds(original, to.lineEnd);
        if (const std::u16string label = codePageLabel(codePage); !label.empty())
            text = withDeclaredEncoding(text, label);
        std::vector<std::u16string> lines;
        appendLines(text, lines);
        if (const std::optional<std::u16string> refused = unwritable(lines, codePage)) {
            r.codePage = src.codePage;
            r.bom = src.bom;
            return refuse(r, src, error, *refused);
        }
        break;
    }
    default: {
        std::u16string base = job.text(QXEJobTextAddress);
        if (base.empty() && !job.text(QXEJobTextFile).empty())
            base = fileUrlFromPath(job.text(QXEJobTextFile));
        text = markupTool(type, original, base, r.changedValues);
        break;
    }
    }
    r.codePage = codePage;
    r.bom = bom;
    const bool unchanged = text == original && codePage == src.codePage && bom == src.bom;
    if (unchanged)
        r.flags[QXEResultWordTool] |= QXEResultUnchanged;
    r.output.clear();
    appendLines(text, r.output);
    // A file source is converted in place (or into the output file) when the caller asks for
    // results to be written (QXEJobOptWriteResults).
    if (src.fromFile && (job.flag(QXEJobWordOptions) & QXEJobOptWriteResults) && !unchanged) {
        std::u16string target = job.text(QXEJobTextOutputFile);
        if (target.empty())
            target = pathFromBytes(src.path);
        std::string bytes;
        size_t lacking = 0;
        if (!encodeOutput(text, codePage, bom != 0, bytes, lacking)) {
            error = u"The output holds a character that " + codePageLabel(codePage) + u" cannot write: \"" +
                    text.substr(lacking, 1) + u"\". Nothing was changed.";
            r.flags[QXEResultWordStatus] |= QXEResultFailed;
            return;
        }
        ReplacingFile file;
        // The output is made from the text read: it replaces only that text.
        if (pathBytes(target) == src.path) file.expect(src.identity);
        if (!(file.open(pathBytes(target)) && file.write(bytes) && file.commit())) {
            const int failure = errno;
            const std::string path = pathBytes(target);
            r.flags[QXEResultWordStatus] |= QXEResultFailed;
            if (file.replaced() == ReplacingFile::Replaced::Deleted) {
                error = u"\"" + target
                        + u"\" was deleted while the tool ran: the tool's output was not written, "
                          u"and the file was not made again.";
                return;
            }
            if (file.replaced() == ReplacingFile::Replaced::Changed) {
                error = u"\"" + target
                        + u"\" was changed by another program while the tool ran: the tool's "
                          u"output, made from the text read before, was not written, and the file keeps that change.";
                return;
            }
            // Refused before a byte was written: the file is there, and its mode protects it.
            struct stat st;
            const bool readOnly = failure == EACCES && ::stat(path.c_str(), &st) == 0
                                  && ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
                                      || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0);
            const char* reason = readOnly ? "the file is read-only" : strerrordesc_np(failure);
            error = u"Cannot write \"" + target + u"\": " + fromUtf8(reason ? reason : "unknown error") + u".";
            // The new file goes beside the old one: a folder that refuses it is named.
            const size_t slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
            if ((failure == EACCES || failure == EPERM) && !readOnly &&
                ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0)
                error += u" The folder \"" + pathFromBytes(folder) + u"\" does not let new files be made in it.";
            r.flags[QXEResultWordStatus] |= QXEResultFailed;
        }
    }
}

}  // namespace

std::u16string joinLines(const std::vector<std::u16string>& lines, std::u16string_view lineEnd)
{
    size_t total = 0;
    for (const auto& l : lines)
        total += l.size() + lineEnd.size();
    std::u16string out;
    out.reserve(total);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += lineEnd;
        out += lines[i];
    }
    return out;
}

std::string encodeText(std::u16string_view text, int32_t codePage, bool bom)
{
    std::string out;
    if (codePage == CodePageUtf16LittleEndian || codePage == CodePageUtf16BigEndian) {
        const bool be = codePage == CodePageUtf16BigEndian;
        if (bom)
            out += be ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t c : text) {
            const char hi = char(c >> 8), lo = char(c & 0xFF);
            out.push_back(be ? hi : lo);
            out.push_back(be ? lo : hi);
        }
        return out;
    }
    if (codePage == CodePageWindows1252 || codePage == CodePageLatin1 || codePage == CodePageDefault) {
        for (char16_t c : text) {
            const int byte = singleByteOf(c, codePage == CodePageLatin1);
            out.push_back(byte < 0 ? '?' : char(byte));
        }
        return out;
    }
    if (bom)
        out += "\xEF\xBB\xBF";
    out += toUtf8(text);
    return out;
}

namespace {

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

bool loadSource(const JobData& job, Source& src, std::u16string& error, SourceLines wantLines, SourceRead read)
{
    const int64_t codePage = job.integer(QXEJobIntCodePage, -1);
    if (!readsFile(job)) {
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
    const EncodingInfo given =
        encodingOfCodePage(codePage == CodePageDefault ? CodePageWindows1252 : int32_t(codePage));
    const bool toolCodePages = read == SourceRead::ToolCodePages;
    int32_t readAs = CodePageUtf8;
    if (declared.from == DeclaredEncoding::From::ByteOrderMark) {
        readAs = declared.encoding.codePage;
        src.bom = 1;
        body.remove_prefix(declared.markLength);
        if (readAs == CodePageUtf8) {
            const DeclaredEncoding meta = findMetaDeclaration(body);
            if (meta.from != DeclaredEncoding::From::None && meta.encoding.codePage != CodePageUtf8)
                src.contradicted = meta;
        }
    } else if (codePage >= 0 && given.codePage >= 0) {
        readAs = given.codePage;  // the caller knows (the programs give the editor's detection)
    } else {
        if (toolCodePages && codePage >= 0)
            encodingRefusal = u"\"" + name + u"\" is written in code page " + number(codePage)
                              + u", which the validator engine cannot read. Nothing was changed.";
        const bool validUtf8 = isValidUtf8(body);
        const bool known = declared.from != DeclaredEncoding::From::None && declared.encoding.codePage >= 0;
        src.unknownDeclared = declared.from != DeclaredEncoding::From::None && !known;
        if (known && declared.encoding.codePage == CodePageUtf8) {
            readAs = CodePageUtf8;
            if (!validUtf8) {
                // Declared UTF-8 but written in a single-byte code page, as the text shows.
                readAs = CodePageWindows1252;
                src.declaredUtf8Line = declared.line;
                findBytesNotUtf8(body, src);
            }
        } else if (known && !(validUtf8 && hasUtf8Sequences(body))) {
            readAs = declared.encoding.codePage;
        } else if (validUtf8 || hasUtf8Sequences(body)) {
            // UTF-8 text, whatever else the page says: a declaration of another encoding is
            // contradicted, and bytes that are not UTF-8 are reported where they are.
            if (known)
                src.contradicted = declared;
            readAs = CodePageUtf8;
        } else {
            readAs = CodePageWindows1252;
            findBytesNotUtf8(body, src);
        }
        if (toolCodePages)
            readAs = validUtf8 ? CodePageUtf8 : CodePageWindows1252;
    }
    src.codePage = readAs;
    src.readAs = encodingOfCodePage(readAs).name;
    if (src.codePage == CodePageUtf8 && isValidUtf8(body)) {
        // libtidy reads the file's own bytes when they already are UTF-8: they are taken over,
        // not copied.
        const size_t mark = bytes.size() - body.size();
        src.utf8 = std::move(bytes);
        src.utf8.erase(0, mark);
        src.bytesAsRead = true;
        if (const size_t zero = src.utf8.find('\0'); zero != std::string::npos)
            src.unreadable = byteProblem(name, u"a NUL byte, which text does not hold,", src.utf8, zero, mark);
        src.lineEnd = dominantLineEnd(src.utf8);
        if (wantLines == SourceLines::All)
            appendLines(fromUtf8(src.utf8), src.lines);
    } else if (src.codePage == CodePageUtf16LittleEndian || src.codePage == CodePageUtf16BigEndian ||
               src.codePage == CodePageWindows1252 || src.codePage == CodePageLatin1) {
        std::u16string text;
        const size_t mark = bytes.size() - body.size();
        switch (src.codePage) {
        case CodePageUtf16LittleEndian: text = decodeUtf16(body, false); break;
        case CodePageUtf16BigEndian: text = decodeUtf16(body, true); break;
        case CodePageWindows1252: text = from1252(body); break;
        default: text = fromLatin1(body); break;
        }
        if (src.unreadable.empty() && src.codePage != CodePageUtf16LittleEndian &&
            src.codePage != CodePageUtf16BigEndian) {
            const size_t zero = body.find('\0');
            if (zero != std::string_view::npos)
                src.unreadable = byteProblem(name, u"a NUL byte, which text does not hold,", body, zero, mark);
        }
        if (src.unreadable.empty() &&
            (src.codePage == CodePageUtf16LittleEndian || src.codePage == CodePageUtf16BigEndian)) {
            if (body.size() % 2 != 0)
                src.unreadable = u"\"" + name + u"\" ends inside a UTF-16 character. Nothing was changed.";
            for (size_t i = 0; i < text.size() && src.unreadable.empty(); ++i) {
                const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
                const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
                if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                    ++i;
                else if (high || low || text[i] == 0)
                    src.unreadable = byteProblem(name, u"bytes that are no UTF-16 text", body, 2 * i, mark);
            }
        }
        src.utf8 = toUtf8(text);
        src.lineEnd = dominantLineEnd(src.utf8);
        if (wantLines != SourceLines::None)
            appendLines(text, src.lines);
    } else {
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
        const size_t mark = bytes.size() - body.size();
        std::string again;
        size_t failedAt = 0;
        if (!bad.empty())
            src.unreadable = byteProblem(name, u"bytes that are not " + fromAscii(src.readAs), body, bad.front().offset, mark);
        else if (!encodeFromUtf8(src.utf8, src.codePage, again, failedAt) || again != body)
            src.unreadable = u"The bytes of \"" + name + u"\" do not come back the same when written in " +
                             fromAscii(src.readAs) + u" again. Nothing was changed.";
        else if (const size_t zero = body.find('\0'); zero != std::string_view::npos)
            src.unreadable = byteProblem(name, u"a NUL byte, which text does not hold,", body, zero, mark);
    }
    if (!encodingRefusal.empty()) src.unreadable = encodingRefusal;
    if (src.lineStarts.empty())
        indexLines(src);
    findNulCharacters(src);
    return true;
}

const std::vector<std::u16string>& outputOf(Result& r)
{
    if (!r.outputReady) {
        r.output.clear();
        r.output.reserve(r.messages.size());
        for (const auto& m : r.messages)
            r.output.push_back(reportLine(m));
        r.outputReady = true;
    }
    return r.output;
}

const std::vector<std::u16string>& structureOf(Result& r)
{
    if (!r.structure) {
        std::vector<std::u16string> lines;
        lines.reserve(r.outlineDepths.size());
        size_t at = 0;
        for (const int32_t depth : r.outlineDepths) {
            const size_t end = r.outlineTags.find('\0', at);
            lines.push_back(std::u16string(static_cast<size_t>(depth) * 2, u' ') +
                            fromUtf8(std::string_view(r.outlineTags).substr(at, end - at)));
            at = end + 1;
        }
        r.structure = std::move(lines);
    }
    return *r.structure;
}

namespace {

const char* typeNameOf(int32_t type)
{
    switch (type) {
    case QXETypeError: return "Error";
    case QXETypeWarning: return "Warning";
    case QXETypeComment: return "Comment";
    case QXETypeMessage: return "Message";
    default: return "";
    }
}

void appendNumber(std::string& out, int64_t n)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace

std::u16string typeName(int32_t type)
{
    return fromAscii(typeNameOf(type));
}

void appendReportPrefix(std::string& out, const Message& m)
{
    out += typeNameOf(m.type);
    if (m.line > 0) {
        out += " in line ";
        appendNumber(out, m.line);
        if (m.character > 0) {
            out += " at character ";
            appendNumber(out, m.character);
        }
    }
    out += ": ";
}

std::u16string reportLine(const Message& m)
{
    std::string prefix;
    appendReportPrefix(prefix, m);
    std::u16string line = fromLatin1(prefix);
    line += m.text;
    return line;
}

std::vector<std::u16string> xmlLines(const Result& r)
{
    std::vector<std::u16string> out;
    out.push_back(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    out.push_back(u"<validationresults document=\"" + xmlEscape(r.name) + u"\" errors=\"" +
                  number(r.counts[QXETypeError]) + u"\" warnings=\"" + number(r.counts[QXETypeWarning]) +
                  u"\" comments=\"" + number(r.counts[QXETypeComment]) + u"\" messages=\"" +
                  number(r.counts[QXETypeMessage]) + u"\">");
    for (size_t i = 0; i < r.messages.size(); ++i) {
        const Message& m = r.messages[i];
        out.push_back(u"  <message number=\"" + number(int64_t(i + 1)) + u"\" type=\"" + xmlEscape(typeName(m.type)) +
                      u"\" line=\"" + number(m.line) + u"\" character=\"" + number(m.character) + u"\" span=\"" +
                      number(m.span) + u"\" id=\"" + number(m.id) + u"\" category=\"" + xmlEscape(m.category) +
                      u"\">" + xmlEscape(m.text) + u"</message>");
    }
    out.push_back(u"</validationresults>");
    return out;
}

std::vector<std::u16string> csvLines(const Result& r)
{
    std::vector<std::u16string> out;
    out.push_back(u"\"Number\",\"Type\",\"Line\",\"Character\",\"Span\",\"ID\",\"Category\",\"Message\"");
    for (size_t i = 0; i < r.messages.size(); ++i) {
        const Message& m = r.messages[i];
        out.push_back(number(int64_t(i + 1)) + u"," + csvField(typeName(m.type)) + u"," + number(m.line) + u"," +
                      number(m.character) + u"," + number(m.span) + u"," + number(m.id) + u"," +
                      csvField(m.category) + u"," + csvField(m.text));
    }
    return out;
}

int64_t runJob(int64_t configuration, int64_t jobHandle, int32_t)
{
    const JobTurn turn;
    auto job = handles().job(jobHandle);
    if (!job)
        return QXEFailBadHandle;
    Settings settings = defaultSettings();
    if (configuration >= 0) {
        auto c = handles().config(configuration);
        if (!c)
            return QXEFailBadHandle;
        std::lock_guard<std::mutex> lock(c->m);
        settings = c->s;
    }
    JobData data;
    {
        std::lock_guard<std::mutex> lock(job->m);
        data = job->d;
        job->lastError.clear();
        job->fileLines.reset();
    }
    auto fail = [&](const std::u16string& error) {
        std::lock_guard<std::mutex> lock(job->m);
        job->lastError = error;
        return int64_t(QXEFailRun);
    };
    if (globals().flag(QXEGlobalWordControl) & QXEControlForcedStop)
        return int64_t(QXEFailStopped);  // forced stop: quiet
    // A job's own options file replaces the configuration's values it names.
    const std::u16string optionsFile = data.text(QXEJobTextOptionsFile);
    if (!optionsFile.empty()) {
        std::u16string error;
        if (!readSettings(pathBytes(optionsFile), settings, error))
            return fail(error);
    }

    const int32_t asked = int32_t(data.integer(QXEJobIntType, QXEJobTypeValidate));
    const int32_t type = checkOfFile(data, asked);
    auto result = makeResult();
    Result& r = *result;
    r.jobType = type;
    r.name = data.text(QXEJobTextFile);
    r.reportDupTitle = int32_t(settings.integer(QXEConfigIntReportDupTitles, 1));
    r.reportDupDesc = int32_t(settings.integer(QXEConfigIntReportDupDescriptions, 1));
    r.baseForLinks = data.text(QXEJobTextAddress);
    std::u16string error;

    if (type == QXEJobTypeLinkCheck) {
        // The checks run in the checker's threads; the result itself stays empty. A job whose
        // first two lines are a message window's address and QXELinkProgressMessage gets progress.
        std::u16string progress;
        if (data.lines.size() >= 2 && data.lines[1] == number(QXELinkProgressMessage))
            progress = data.lines[0];
        linkStartCheck(settings, std::move(progress));
        // A line of the user's connections the checker cannot use is said, as the options page
        // says it; the checker then uses its own number for every host.
        std::u16string problem;
        if (!parseHostConnections(settings.text(QXEConfigTextLinkHostConnections), problem)) {
            Message m;
            m.type = QXETypeWarning;
            m.text = u"The connections to your own hosts are not used: \"" + problem +
                     u"\" is not a host and a number of connections from 1 to " +
                     number(int64_t(QXELinkConnectionsPerHostMost)) + u".";
            r.messages.push_back(std::move(m));
        }
    } else if (type == QXEJobTypeValidate || type == QXEJobTypeLinksOnly || type == QXEJobTypeSpelling ||
               isTool(type)) {
        Source src;
        if (!loadSource(data, src, error,
                        isTool(type) || type == QXEJobTypeSpelling ? SourceLines::All : SourceLines::None,
                        isTool(type) ? SourceRead::ToolCodePages : SourceRead::AsDeclared))
            return fail(error);
        if (r.baseForLinks.empty() && src.fromFile)
            r.baseForLinks = fileUrlFromPath(r.name);
        else if (r.baseForLinks.empty() && hasScheme(r.name))
            r.baseForLinks = r.name;
        if (isTool(type)) {
            runTool(type, settings, data, src, r, error);
        } else if (type == QXEJobTypeSpelling) {
            r.codePage = src.codePage;
            r.bom = src.bom;
            spellCheck(src, r);
        } else {
            r.codePage = src.codePage;
            r.bom = src.bom;
            validateHtml(settings, data, src, r, type == QXEJobTypeValidate);
            r.sourceUtf8 = std::move(src.utf8);  // the tag counts are made on first use
        }
    } else {
        // A style sheet is checked as CSS; its references are the links a link check asks about,
        // as a page's are.
        if (type == QXEJobTypeCss) {
            Source src;
            if (!loadSource(data, src, error, SourceLines::None, SourceRead::AsDeclared)) {
                if (asked != QXEJobTypeLinksOnly)
                    return fail(error);
            } else {
                if (r.baseForLinks.empty())
                    r.baseForLinks = fileUrlFromPath(r.name);
                for (Variable& v : cssLinkVariables(fromUtf8(src.utf8)))
                    r.variables.push_back(std::move(v));
                if (asked != QXEJobTypeLinksOnly)
                    styleSheetMessages(settings, data, src, r.messages);
            }
            error.clear();
        } else if (asked != QXEJobTypeLinksOnly) {
            Message m;
            m.type = QXETypeMessage;
            m.text = notAvailableText(type);
            r.messages.push_back(std::move(m));
        }
    }

    if (!isTool(type)) {
        countMessages(r);
        r.outputReady = false;  // the report lines are made when asked for
        writeReport(data, r, error);
        if (!error.empty())
            r.flags[QXEResultWordStatus] |= QXEResultFailed;
        if (type == QXEJobTypeValidate)
            logValidation(settings, r);
    }
    if (!error.empty()) {
        std::lock_guard<std::mutex> lock(job->m);
        job->lastError = error;
    }
    return handles().add(std::move(result));
}

}  // namespace qxe
