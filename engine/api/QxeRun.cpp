// One job run: dispatch by job type, the tools, the report (the source is read in QxeSource.cpp).
#include "QxeEngine.h"
#include "QxeProfiles.h"

#include "QxeCodePages.h"
#include "QxeCssLinks.h"
#include "QxeCssRun.h"
#include "QxeJsRun.h"
#include "QxeDialogs.h"
#include "QxeFiles.h"
#include "QxeGroupPhp.h"
#include "QxeJsonRun.h"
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

std::u16string notAvailableText()
{
    return u"This kind of check is not available in this validator engine.";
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
    if (extension == u"js" || extension == u"mjs" || extension == u"cjs")
        return QXEJobTypeJavaScript;
    if (extension == u"json" || extension == u"webmanifest")
        return QXEJobTypeJson;
    if (extension == u"jsonl")
        return QXEJobTypeJsonLines;
    if (extension == u"ndjson")
        return QXEJobTypeNdjson;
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

// What a tool made, and the encoding it is written in.
struct ToolOutput {
    std::u16string text;
    int32_t codePage;
    int32_t bom;
};

// libtidy's tidied page; false when it refused (r and error say why).
bool tidyTool(const Settings& settings, const Source& src, const std::u16string& original, ToolOutput& out,
              Result& r, std::u16string& error)
{
    std::vector<std::u16string> lines;
    if (!tidyDocument(src, tidyProfileFile(settings.text(QXEConfigTextTidyProfile)), lines, error)) {
        r.codePage = out.codePage;
        r.bom = out.bom;
        refuse(r, src, error, error);
        return false;
    }
    out.text = joinLines(lines, src.lineEnd);
    if (src.fromFile && endsWithLineBreak(original) && !lines.empty())
        out.text += src.lineEnd;
    // libtidy declares the UTF-8 it writes; the document keeps its own encoding.
    if (const std::u16string label = codePageLabel(out.codePage); !label.empty())
        out.text = withDeclaredEncoding(out.text, label);
    return true;
}

// A file that declares nothing and is not UTF-8 was read as Windows-1252: the result says so.
void noteReadAsWindows1252(const JobData& job, const Source& src, std::u16string_view original, Result& r)
{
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
}

// The page in another encoding and line ends; false when the user declined, or when the
// encoding cannot write the text (r and error say so).
bool convertTool(const JobData& job, const Source& src, const std::u16string& original, ToolOutput& out,
                 Result& r, std::u16string& error)
{
    ConvertTarget to = convertTarget(job);
    // The editor's conversion of a file asks the user first (where a dialog can be shown).
    constexpr uint32_t editorFileTool = QXEJobOptFileTool | QXEJobOptWriteResults | QXEJobOptSourceIsFile;
    if (src.fromFile && (job.flag(QXEJobWordOptions) & editorFileTool) == editorFileTool &&
        !askConvertTarget(pathFromBytes(src.path), to)) {
        r.flags[QXEResultWordTool] |= QXEResultUnchanged | QXEResultNoOutput;
        r.output = src.lines;
        return false;
    }
    out.codePage = to.codePage;
    out.bom = to.bom;
    noteReadAsWindows1252(job, src, original, r);
    out.text = withLineEnds(original, to.lineEnd);
    if (const std::u16string label = codePageLabel(out.codePage); !label.empty())
        out.text = withDeclaredEncoding(out.text, label);
    std::vector<std::u16string> lines;
    appendLines(out.text, lines);
    if (const std::optional<std::u16string> refused = unwritable(lines, out.codePage)) {
        r.codePage = src.codePage;
        r.bom = src.bom;
        refuse(r, src, error, *refused);
        return false;
    }
    return true;
}

// Why the tool's output could not replace the file: it went or changed meanwhile, it or its
// folder refuses writing.
std::u16string writeFailure(const ReplacingFile& file, int failure, const std::u16string& target)
{
    const std::string path = pathBytes(target);
    if (file.replaced() == ReplacingFile::Replaced::Deleted)
        return u"\"" + target
               + u"\" was deleted while the tool ran: the tool's output was not written, "
                 u"and the file was not made again.";
    if (file.replaced() == ReplacingFile::Replaced::Changed)
        return u"\"" + target
               + u"\" was changed by another program while the tool ran: the tool's "
                 u"output, made from the text read before, was not written, and the file keeps that change.";
    // Refused before a byte was written: the file is there, and its mode protects it.
    struct stat st;
    const bool readOnly = failure == EACCES && ::stat(path.c_str(), &st) == 0
                          && ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
                              || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0);
    const char* reason = readOnly ? "the file is read-only" : strerrordesc_np(failure);
    std::u16string error = u"Cannot write \"" + target + u"\": " + fromUtf8(reason ? reason : "unknown error") + u".";
    // The new file goes beside the old one: a folder that refuses it is named.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if ((failure == EACCES || failure == EPERM) && !readOnly &&
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0)
        error += u" The folder \"" + pathFromBytes(folder) + u"\" does not let new files be made in it.";
    return error;
}

// The output written over the file (or into the output file), from the text read: it replaces
// only that text.
void writeToolOutput(const JobData& job, const Source& src, const ToolOutput& out, Result& r,
                     std::u16string& error)
{
    std::u16string target = job.text(QXEJobTextOutputFile);
    if (target.empty())
        target = pathFromBytes(src.path);
    std::string bytes;
    size_t lacking = 0;
    if (!encodeOutput(out.text, out.codePage, out.bom != 0, bytes, lacking)) {
        error = u"The output holds a character that " + codePageLabel(out.codePage) + u" cannot write: \"" +
                out.text.substr(lacking, 1) + u"\". Nothing was changed.";
        r.flags[QXEResultWordStatus] |= QXEResultFailed;
        return;
    }
    ReplacingFile file;
    if (pathBytes(target) == src.path) file.expect(src.identity);
    if (!(file.open(pathBytes(target)) && file.write(bytes) && file.commit())) {
        const int failure = errno;
        r.flags[QXEResultWordStatus] |= QXEResultFailed;
        error = writeFailure(file, failure, target);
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
    ToolOutput out{{}, src.codePage, src.bom};
    switch (type) {
    case QXEJobTypeTidyAsk:
    case QXEJobTypeTidy:
        if (!tidyTool(settings, src, original, out, r, error))
            return;
        break;
    case QXEJobTypeTemplate:
        out.text = original;  // no templates are kept: nothing to apply
        break;
    case QXEJobTypeConvert:
        if (!convertTool(job, src, original, out, r, error))
            return;
        break;
    default: {
        std::u16string base = job.text(QXEJobTextAddress);
        if (base.empty() && !job.text(QXEJobTextFile).empty())
            base = fileUrlFromPath(job.text(QXEJobTextFile));
        out.text = markupTool(type, original, base, r.changedValues);
        break;
    }
    }
    r.codePage = out.codePage;
    r.bom = out.bom;
    const bool unchanged = out.text == original && out.codePage == src.codePage && out.bom == src.bom;
    if (unchanged)
        r.flags[QXEResultWordTool] |= QXEResultUnchanged;
    r.output.clear();
    appendLines(out.text, r.output);
    // A file source is converted in place (or into the output file) when the caller asks for
    // results to be written (QXEJobOptWriteResults).
    if (src.fromFile && (job.flag(QXEJobWordOptions) & QXEJobOptWriteResults) && !unchanged)
        writeToolOutput(job, src, out, r, error);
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

namespace {

// The checks run in the checker's threads; the result itself stays empty. A job whose first two
// lines are a message window's address and QXELinkProgressMessage gets progress.
void startLinkCheck(const Settings& settings, const JobData& data, Result& r)
{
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
}

bool readsPage(int32_t type)
{
    return type == QXEJobTypeValidate || type == QXEJobTypeLinksOnly || type == QXEJobTypeSpelling || isTool(type);
}

// A page validated, spelt, searched for links or changed by a tool; false when it cannot be read.
bool checkPage(int32_t type, const Settings& settings, const JobData& data, Result& r, std::u16string& error)
{
    Source src;
    if (!loadSource(data, src, error,
                    isTool(type) || type == QXEJobTypeSpelling ? SourceLines::All : SourceLines::None,
                    isTool(type) ? SourceRead::ToolCodePages : SourceRead::AsDeclared))
        return false;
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
        // A server page's blocks are code, not markup: the markup is judged with each as text.
        const ServerPage server = serverPageOf(r.name);
        std::string code;
        if (server != ServerPage::None) {
            code = serverBlocksAsText(src.utf8, server);
            code.swap(src.utf8);
        }
        validateHtml(settings, data, src, r, type == QXEJobTypeValidate);
        if (server == ServerPage::Php && type == QXEJobTypeValidate && (settings.flag(QXEConfigWordPHP) & QXEConfigGroupOn))
            checkPhpSyntax(settings, int32_t(data.integer(QXEJobIntMode, QXEModeFull)), code, r);
        r.sourceUtf8 = std::move(src.utf8);  // the tag counts are made on first use
    }
    return true;
}

// A style sheet is checked as CSS; its references are the links a link check asks about, as a
// page's are. False when it cannot be read for a check.
bool checkStyleSheet(int32_t asked, const Settings& settings, const JobData& data, Result& r,
                     std::u16string& error)
{
    Source src;
    if (!loadSource(data, src, error, SourceLines::None, SourceRead::AsDeclared)) {
        if (asked != QXEJobTypeLinksOnly)
            return false;
    } else {
        if (r.baseForLinks.empty())
            r.baseForLinks = fileUrlFromPath(r.name);
        for (Variable& v : cssLinkVariables(fromUtf8(src.utf8)))
            r.variables.push_back(std::move(v));
        if (asked != QXEJobTypeLinksOnly)
            styleSheetMessages(settings, data, src, r.messages);
    }
    error.clear();
    return true;
}

// A JSON document is checked as JSON (a value a line for JSON Lines and NDJSON). False when it
// cannot be read.
bool checkJsonDocument(int32_t type, const Settings& settings, const JobData& data, Result& r, std::u16string& error)
{
    Source src;
    if (!loadSource(data, src, error, SourceLines::None, SourceRead::AsDeclared))
        return false;
    jsonDocumentMessages(settings, data, type, src, r.messages);
    error.clear();
    return true;
}

// A script document is checked as JavaScript. False when it cannot be read.
bool checkScriptDocument(const Settings& settings, const JobData& data, Result& r, std::u16string& error)
{
    Source src;
    if (!loadSource(data, src, error, SourceLines::None, SourceRead::AsDeclared))
        return false;
    scriptDocumentMessages(settings, data, src, r.messages);
    error.clear();
    return true;
}

// The report written and the validation logged, for every job but a tool's.
void finishReport(int32_t type, const Settings& settings, const JobData& data, Result& r, std::u16string& error)
{
    countMessages(r);
    r.outputReady = false;  // the report lines are made when asked for
    writeReport(data, r, error);
    if (!error.empty())
        r.flags[QXEResultWordStatus] |= QXEResultFailed;
    if (type == QXEJobTypeValidate)
        logValidation(settings, r);
}

}  // namespace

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
        startLinkCheck(settings, data, r);
    } else if (readsPage(type)) {
        if (!checkPage(type, settings, data, r, error))
            return fail(error);
    } else if (type == QXEJobTypeCss) {
        if (!checkStyleSheet(asked, settings, data, r, error))
            return fail(error);
    } else if (isJsonJob(type)) {
        if (!checkJsonDocument(type, settings, data, r, error))
            return fail(error);
    } else if (type == QXEJobTypeJavaScript) {
        if (!checkScriptDocument(settings, data, r, error))
            return fail(error);
    } else if (asked != QXEJobTypeLinksOnly) {
        Message m;
        m.type = QXETypeMessage;
        m.text = notAvailableText();
        r.messages.push_back(std::move(m));
    }
    if (!isTool(type))
        finishReport(type, settings, data, r, error);
    if (!error.empty()) {
        std::lock_guard<std::mutex> lock(job->m);
        job->lastError = error;
    }
    return handles().add(std::move(result));
}

}  // namespace qxe
