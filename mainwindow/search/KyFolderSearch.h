// KyFolderSearch: Find in Files over a folder on disk. It walks the folder and its subfolders
// (folder links followed, each folder once), takes the files whose names match the filter, and
// finds a text or a regular expression (PCRE2 through KyRegex). Files are read one at
// a time as UTF-8 (invalid bytes stand as U+FFFD); a file holding a NUL byte in its first block is
// taken as binary and a file past the size limit is not read: both are noted, as are folders and
// files that cannot be read. A file's text is searched at once (^ and $ at each line's ends); a
// match counts for the line it starts on, and each line is listed once. The matches stop at a limit, so that a large tree holds a bounded
// amount of memory; each match keeps at most a line's first characters.
//
// run() works on the caller's thread: the dialog calls it on a worker thread of its own and
// stop() from the user-interface thread. What it finds goes out in batches through the sink on
// the running thread; the sink copies and posts, it never asks the user anything.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KyFolderSearch {
public:
    struct Query {
        std::u16string folder;
        // Name patterns with * and ?, separated by ';', ',' or blanks; empty: every file. Case
        // does not count (Page.HTML matches *.html).
        std::u16string filter;
        std::u16string text;
        bool regularExpression = false;
        bool caseSensitive = false;
    };
    struct Limits {
        size_t maxMatches = 5000;
        uint64_t maxFileBytes = 32u << 20;
        size_t lineChars = 300;     // of a match's line kept for the list
        size_t batch = 200;         // matches per call of the sink
        size_t maxNotes = 1000;     // notes listed; past them only counted
    };
    struct Match {
        std::u16string path;
        int64_t line = 0;           // from 1
        int64_t column = 0;         // UTF-16 offset of the match in its line
        std::u16string text;        // the line, cut to lineChars
    };
    // A file or folder left out, and why.
    struct Note {
        std::u16string path;
        std::u16string why;
    };
    enum class Outcome { Finished, Stopped, LimitReached, BadPattern, NoFolder };
    struct Summary {
        Outcome outcome = Outcome::Finished;
        uint64_t filesSearched = 0;
        uint64_t filesWithMatches = 0;
        uint64_t matches = 0;
        uint64_t notesNotListed = 0;   // past maxNotes
        std::u16string error;       // BadPattern: the pattern's fault; NoFolder: the folder
    };
    struct Sink {
        std::function<void(std::vector<Match>&&)> matches;
        std::function<void(std::vector<Note>&&)> notes;
        // Before each file is read (tests hold the search there).
        std::function<void(const std::u16string& path)> beforeFile;
    };

    static constexpr const char16_t* BinaryNote = u"binary file, not searched";
    static constexpr const char16_t* TooLargeNote = u"larger than the size limit, not searched";
    static constexpr const char16_t* UnreadableFileNote = u"cannot be read";
    static constexpr const char16_t* UnreadableFolderNote = u"folder cannot be read";
    static constexpr const char16_t* PatternLimitNote = u"the expression took too long here: the rest was not searched";

    KyFolderSearch(Query query, Limits limits) : query(std::move(query)), limits(limits) {}
    Summary run(const Sink& sink);
    void stop() { stopping.store(true); }
    bool stopped() const { return stopping.load(); }

    // Whether a file name matches one of the filter's patterns (no patterns: every name).
    static bool nameMatches(const std::u16string& name, const std::vector<std::u16string>& patterns);
    static std::vector<std::u16string> splitFilter(const std::u16string& filter);

private:
    Query query;
    Limits limits;
    std::atomic<bool> stopping{false};
};
