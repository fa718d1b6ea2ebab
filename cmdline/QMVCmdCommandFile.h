// The lines of a command file (-F), read as the process's own command line is read: each line is
// split into words as a shell splits the arguments it hands over (blanks separate; double or single
// quotes group and are dropped), and the words are joined again as the processor joins its
// arguments (QMVCmdJoinWords). A line's bytes are a file name's bytes: UTF-8 where they are UTF-8,
// any other byte kept as KyPath::fromBytes keeps it, so a name that is no UTF-8 reaches the file it
// names. A file that starts with a UTF-16 byte-order mark is read as UTF-16; a UTF-8 mark is
// skipped.
//
// Lines end at LF, CR LF or CR and are at most LineLimit bytes long: a longer line is not read into
// memory, it ends the reading (LineTooLong), so that a file of one huge line costs no more than its
// limit. A zero byte (outside UTF-16) makes the file no text (ZeroByte).
//
// Any thread; a Reader belongs to one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace QMVCmdCommandFile {

// The longest line, in bytes of the file (UTF-16: bytes of its UTF-8 form).
constexpr size_t LineLimit = size_t(1) << 20;

enum class Status { Line, End, LineTooLong, ZeroByte, ReadFailed };

class Reader {
public:
    // Reads from file (not owned; positioned at the start of the file).
    explicit Reader(std::FILE* file) : file(file) {}
    // The next line's bytes without its line end (UTF-16 lines as UTF-8), or why there is none.
    Status next(std::string& line);
    // 1-based number of the line next() last answered about.
    size_t lineNumber() const { return number; }

private:
    int get();   // the next byte, or -1 at the end or after a failure (failed set)

    std::FILE* file;
    std::string buffer;
    size_t at = 0;
    bool started = false;
    bool utf16 = false;
    bool bigEndian = false;
    bool failed = false;
    bool ended = false;
    bool afterCr = false;   // the last line ended at a CR
    size_t number = 0;
};

// The words of one line's bytes, quotes dropped.
std::vector<std::string> splitWords(std::string_view line);
// The command line that runArgs reads for a line's bytes.
std::u16string commandLineOf(std::string_view line);

}  // namespace QMVCmdCommandFile

// Words joined by blanks as one command line: a word that is empty or holds white space is put in
// double quotes unless it holds quotes of its own (then the quotes written in it group it).
std::u16string QMVCmdJoinWords(const std::vector<std::u16string>& words);
