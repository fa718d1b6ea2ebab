// Command files: their lines as bytes, and each line as the command line it stands for.
#include "QMVCmdCommandFile.h"

#include "KyFile.h"
#include "KyPath.h"
#include "KyWide.h"

namespace QMVCmdCommandFile {

namespace {

constexpr size_t ChunkSize = 65536;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// Refills the buffer a chunk at a time when it is used up. A read shorter than ChunkSize marks the
// end or a failure, and std::ferror tells which. Bytes that arrived before a failure are still
// handed out first.
int Reader::get()
{
    if (at == buffer.size()) {
        // Returning before the resize keeps the last chunk, so next() can still rewind to byte 0
        // of a one-byte file after its second get() has failed.
        if (failed || ended) return -1;
        buffer.resize(ChunkSize);
        const size_t got = KyFile::read(file, buffer.data(), ChunkSize);
        buffer.resize(got);
        at = 0;
        if (got < ChunkSize) {
            ended = true;
            failed = std::ferror(file) != 0;
        }
        // A file of exactly 65536 bytes fills one chunk without setting ended; the next read gets
        // 0 bytes and stops here.
        if (got == 0) return -1;
    }
    // Without the unsigned cast, a byte 0xFF could come out as -1 and be taken for the end.
    return static_cast<unsigned char>(buffer[at++]);
}

Status Reader::next(std::string& line)
{
    line.clear();
    if (!started) {
        started = true;
        const int first = get();
        const int second = first < 0 ? -1 : get();
        if (first == 0xFF && second == 0xFE) {
            utf16 = true;
        } else if (first == 0xFE && second == 0xFF) {
            utf16 = bigEndian = true;
        } else {
            // The first chunk holds these bytes: they are read again, after a UTF-8 mark.
            at = buffer.size() >= 3 && buffer.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        }
    }
    // Counted before reading, so a failure names the line it occurred in; at End the number is one
    // past the last line.
    ++number;
    bool any = false;
    // A CR ends a line; an LF right after it belongs to that line end.
    const bool skipLf = afterCr;
    afterCr = false;
    if (utf16) {
        std::u16string units;
        for (bool first = true;; first = false) {
            const int a = get();
            const int b = a < 0 ? -1 : get();
            // An odd byte left at the end of a UTF-16 file is dropped.
            if (b < 0) break;
            const char16_t unit = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
            if (first && skipLf && unit == u'\n') continue;
            any = true;
            if (unit == u'\n') break;
            if (unit == u'\r') {
                afterCr = true;
                break;
            }
            if (units.size() >= LineLimit / 2) return Status::LineTooLong;
            units.push_back(unit);
        }
        if (failed) return Status::ReadFailed;
        if (!any) return Status::End;
        line = KyWide::toUtf8(units);
        return Status::Line;
    }
    for (bool first = true;; first = false) {
        const int c = get();
        if (c < 0) break;
        if (first && skipLf && c == '\n') continue;
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            afterCr = true;
            break;
        }
        if (c == 0) return Status::ZeroByte;
        if (line.size() >= LineLimit) return Status::LineTooLong;
        line.push_back(static_cast<char>(c));
    }
    // Tested before any, so a line cut off by a read error is not passed on as complete. A last
    // line without a line end still counts as a line.
    if (failed) return Status::ReadFailed;
    return any ? Status::Line : Status::End;
}

// Quotes group inside a word too: a"b c"d gives ab cd. An empty pair gives an empty word, and an
// unclosed quote runs to the end of the line.
std::vector<std::string> splitWords(std::string_view line)
{
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        while (i < n && isBlank(line[i])) ++i;
        if (i == n) break;
        std::string word;
        char quote = 0;
        for (; i < n; ++i) {
            const char c = line[i];
            if (quote) {
                // The other kind of quote is plain text here: '"a b",c' keeps its double quotes.
                if (c == quote) quote = 0;
                else word.push_back(c);
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (isBlank(c)) {
                break;
            } else {
                word.push_back(c);
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Words are split as bytes and converted afterwards; 'my file.txt' loses its single quotes and is
// joined again as "my file.txt".
std::u16string commandLineOf(std::string_view line)
{
    std::vector<std::u16string> words;
    for (const std::string& word : splitWords(line)) words.push_back(KyPath::fromBytes(word));
    return QMVCmdJoinWords(words);
}

}  // namespace QMVCmdCommandFile

std::u16string QMVCmdJoinWords(const std::vector<std::u16string>& words)
{
    std::u16string line;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) line += u' ';
        const std::u16string& word = words[i];
        bool space = word.empty();
        bool quote = false;
        for (char16_t c : word) {
            space = space || KyWide::isSpace(c);
            quote = quote || c == u'"' || c == u'\'';
        }
        line += space && !quote ? u"\"" + word + u"\"" : word;
    }
    return line;
}
