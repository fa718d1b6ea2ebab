/*
 * Searches the files of a folder tree for one pattern and hands matches and notes to a sink as it
 * goes. Pattern and folder are checked first, so a bad one ends the run before a file is opened.
 * The walk keeps a stack of folders; in each it gathers the fitting files and the subfolders,
 * sorts both, then searches the files. The outcome in the summary steers the loops: once it is no
 * longer Finished they end, and what was gathered is still delivered.
 */
#include "KyFolderSearch.h"

#include "KyRegex.h"
#include "KyWide.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A file with a NUL byte in its first block is binary.
constexpr size_t BinaryProbeBytes = 8192;
// Bounds of one line's match, so that a pattern that backtracks without end stops.
constexpr KyRegex::Regex::Limits MatchLimits{1000000, 10000, 0};

// Only A to Z change. A letter such as Ä stays as it is, so a filter written with ä does not fit
// it.
char16_t folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// * any run, ? any one character; ASCII letters match either case.
bool globMatches(std::u16string_view name, std::u16string_view pattern)
{
    // star is the place of the last * met, resume the name offset where its run ends for now. On a
    // mismatch the run grows by one character and the rest of the pattern is tried again: for
    // a.b.cpp against *.cpp the first dot fails at b, and the run grows to a.b before the rest
    // fits.
    size_t n = 0, p = 0, star = std::u16string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || folded(pattern[p]) == folded(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Pattern left over at the name's end fits only if it was all stars: ab* takes ab, ab? does
    // not.
    return p == pattern.size();
}

// A literal text as a pattern: every ASCII character that is not a letter or digit escaped.
std::u16string literalPattern(const std::u16string& text)
{
    // Letters and digits must stay bare, since a backslash would give some of them a meaning (\d
    // is any digit). So a.b becomes a\.b.
    std::u16string out;
    for (char16_t c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c > 0x7F;
        if (!plain) out += u'\\';
        out += c;
    }
    return out;
}

std::u16string shown(const fs::path& path)
{
    return KyWide::fromUtf8(path.native());
}

}  // namespace

std::vector<std::u16string> KyFolderSearch::splitFilter(const std::u16string& filter)
{
    std::vector<std::u16string> out;
    std::u16string piece;
    // The added semicolon closes the last piece, so no extra step is needed after the loop. Empty
    // pieces are dropped: "*.cpp; *.h" gives two patterns.
    for (char16_t c : filter + u';') {
        if (c == u';' || c == u',' || c == u' ' || c == u'\t') {
            if (!piece.empty()) out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    return out;
}

bool KyFolderSearch::nameMatches(const std::u16string& name, const std::vector<std::u16string>& patterns)
{
    // A filter made only of separators also splits into no patterns and so takes every file.
    if (patterns.empty()) return true;
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::u16string& pattern) { return globMatches(name, pattern); });
}

KyFolderSearch::Summary KyFolderSearch::run(const Sink& sink)
{
    Summary summary;
    KyRegex::Regex regex;
    KyRegex::Error error;
    // ^ and $ stand at every line's ends: the whole text is searched at once.
    const unsigned options = KyRegex::MultiLine | KyRegex::Compiled | (query.caseSensitive ? 0u : unsigned{KyRegex::IgnoreCase});
    // Empty text is refused before compiling, because as a pattern it would match on every line.
    if (query.text.empty()
        || !regex.compile(query.regularExpression ? query.text : literalPattern(query.text), options, error)) {
        summary.outcome = Outcome::BadPattern;
        summary.error = query.text.empty() ? u"There is no text to find." : error.message;
        return summary;
    }
    regex.setLimits(MatchLimits);

    const fs::path top(KyWide::toUtf8(query.folder));
    std::error_code code;
    if (query.folder.empty() || !fs::is_directory(top, code)) {
        summary.outcome = Outcome::NoFolder;
        summary.error = query.folder;
        return summary;
    }
    const std::vector<std::u16string> patterns = splitFilter(query.filter);
    std::vector<Match> found;
    std::vector<Note> notes;
    // The clear calls leave both lists empty and usable after the move, and drop the entries when
    // the sink has no handler for them.
    const auto flush = [&] {
        if (!found.empty() && sink.matches) sink.matches(std::move(found));
        if (!notes.empty() && sink.notes) sink.notes(std::move(notes));
        found.clear();
        notes.clear();
    };
    uint64_t noted = 0;
    // noted counts over the whole run, not per batch: with maxNotes at 1000, the 1001st note only
    // raises notesNotListed.
    const auto note = [&](const fs::path& path, const char16_t* why) {
        if (noted++ < limits.maxNotes)
            notes.push_back({shown(path), why});
        else
            ++summary.notesNotListed;
    };

    // Folders by their real place: a link back up the tree is walked once.
    std::set<fs::path> seen;
    std::vector<fs::path> folders{top};
    std::string bytes;
    while (!folders.empty() && summary.outcome == Outcome::Finished) {
        const fs::path folder = folders.back();
        folders.pop_back();
        const fs::path real = fs::canonical(folder, code);
        // Only a folder that cannot be resolved is noted; one met again is passed over without a
        // note.
        if (code || !seen.insert(real).second) {
            if (code) note(folder, UnreadableFolderNote);
            continue;
        }
        std::vector<fs::path> files, subfolders;
        fs::directory_iterator it(folder, code);
        if (code) {
            note(folder, UnreadableFolderNote);
            continue;
        }
        // A failed increment makes the iterator the end iterator. The loop then stops, the error
        // is noted below, and the entries read so far are still searched.
        for (; it != fs::directory_iterator(); it.increment(code)) {
            std::error_code kind;
            const fs::file_status status = it->status(kind);   // links followed
            if (kind) {
                note(it->path(), UnreadableFileNote);   // a link to nowhere, or a loop of links
                continue;
            }
            if (fs::is_directory(status))
                subfolders.push_back(it->path());
            else if (fs::is_regular_file(status) && nameMatches(shown(it->path().filename()), patterns))
                files.push_back(it->path());
        }
        if (code) note(folder, UnreadableFolderNote);
        std::sort(files.begin(), files.end());
        // For a, b and c the order becomes c, b, a, so a is taken from the back first.
        std::sort(subfolders.rbegin(), subfolders.rend());   // the stack gives them back in order
        folders.insert(folders.end(), subfolders.begin(), subfolders.end());

        for (const fs::path& file : files) {
            if (stopping.load()) {
                summary.outcome = Outcome::Stopped;
                break;
            }
            if (sink.beforeFile) sink.beforeFile(shown(file));
            // The hook may hold this thread while stop() is called, so the flag is read again
            // before the file is opened.
            if (stopping.load()) {
                summary.outcome = Outcome::Stopped;
                break;
            }
            const uintmax_t size = fs::file_size(file, code);
            if (code) {
                note(file, UnreadableFileNote);
                continue;
            }
            if (size > limits.maxFileBytes) {
                note(file, TooLargeNote);
                continue;
            }
            std::ifstream in(file, std::ios::binary);
            bytes.assign(static_cast<size_t>(size), '\0');
            // A file that shrank after its size was taken gives a short read and is noted as
            // unreadable. Bytes added since then are not read.
            if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
                note(file, UnreadableFileNote);
                continue;
            }
            bytes.resize(static_cast<size_t>(in.gcount()));
            if (std::string_view(bytes).substr(0, BinaryProbeBytes).find('\0') != std::string_view::npos) {
                note(file, BinaryNote);
                continue;
            }
            ++summary.filesSearched;
            const std::u16string text = KyWide::fromUtf8(bytes);
            const std::u16string path = shown(file);
            // One search over the whole text (a find per line cost a match setup per line): each
            // match counts for the line it starts on, and the search goes on at the next line.
            bool matched = false;
            int64_t lineNumber = 1;
            size_t lineStart = 0;
            size_t counted = 0;   // line ends before this offset are counted
            // from may equal the size, so an empty file still gets one search and ^$ can match it.
            for (size_t from = 0; from <= text.size() && summary.outcome == Outcome::Finished;) {
                KyRegex::Regex::Match match;
                const int result = regex.find(text, from, match, error);
                // Matches already found in this file are kept, and the run goes on with the next
                // file.
                if (result < 0) note(file, PatternLimitNote);
                if (result != 1) break;
                for (; counted < match.start; ++counted) {
                    const char16_t c = text[counted];
                    if (c == u'\n' || (c == u'\r' && (counted + 1 >= text.size() || text[counted + 1] != u'\n'))) {
                        ++lineNumber;
                        lineStart = counted + 1;
                    }
                }
                size_t lineEnd = text.find_first_of(u"\r\n", match.start);
                if (lineEnd == std::u16string::npos) lineEnd = text.size();
                matched = true;
                ++summary.matches;
                // The column is not cut with the text: a match at column 400 of a long line lies
                // past the 300 characters kept.
                found.push_back({path, lineNumber, static_cast<int64_t>(match.start - lineStart),
                                 text.substr(lineStart, std::min(lineEnd - lineStart, limits.lineChars))});
                if (found.size() >= limits.batch) flush();
                // The test comes after the match is stored, so the one that reaches the limit is
                // delivered too.
                if (summary.matches >= limits.maxMatches) summary.outcome = Outcome::LimitReached;
                if (lineEnd == text.size()) break;
                // Going on from the line's end, not the match's end, lists a line once and still
                // searches the lines a long match ran into. For "aa\r\nb" the line ends at 2 and
                // the search goes on at 4.
                from = lineEnd + (text[lineEnd] == u'\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == u'\n' ? 2 : 1);
                if (stopping.load()) summary.outcome = Outcome::Stopped;
            }
            if (matched) ++summary.filesWithMatches;
            if (summary.outcome != Outcome::Finished) break;
        }
        flush();
    }
    // Needed for notes on folders that could not be opened, since those skip the flush at the end
    // of the loop body.
    flush();
    return summary;
}
