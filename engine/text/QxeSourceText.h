// A job's source as a run reads it: its text in UTF-8 with its lines, how it was decoded and what
// its encoding declares, and the places (line, character) of byte offsets in it. Read by the job's
// run (api/QxeSource.cpp) and by every check that places its findings in the page.
#pragma once

#include "QxeDeclaredEncoding.h"
#include "QxeFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct Source {
    std::vector<std::u16string> lines;          // made only when asked for (memory jobs have them)
    std::string utf8;          // the text as libtidy reads it
    std::vector<size_t> lineStarts;             // byte offsets of the lines in utf8
    int32_t codePage = -1;     // QXEResultIntCodePage; -1 unknown
    int32_t bom = 0;           // QXEResultIntByteOrderMark
    bool fromFile = false;
    bool bytesAsRead = false;  // utf8 is the file's own text (UTF-8 already)
    std::string path;          // file source
    FileIdentity identity;     // which file was read: a tool writes its output only over that one
    std::u16string lineEnd = u"\n";
    // Why a tool must not rewrite the file: bytes its code page does not read, or that do not come
    // back the same when written again, or NUL bytes of a file that is no text; empty when none.
    std::u16string unreadable;
    // A file whose meta element declares UTF-8 but whose bytes are not: the line of the
    // declaration (0: none, or the bytes are UTF-8), the first runs of bytes that are not UTF-8
    // (as lines and characters of the text read) and how many runs there are in all.
    struct NotUtf8 {
        int64_t line;
        int32_t character;
        std::string bytes;
    };
    int64_t declaredUtf8Line = 0;
    std::vector<NotUtf8> notUtf8;
    size_t notUtf8Runs = 0;
    // What the page declares and how it was read: the encoding's name, the first places of bytes
    // that are no character of it (U+FFFD in utf8) and how many there are, the first NUL
    // characters; a declaration the mark or the bytes contradict, or that names no encoding.
    DeclaredEncoding declared;
    const char* readAs = nullptr;
    std::vector<NotUtf8> undecodable;
    size_t undecodableRuns = 0;
    std::vector<NotUtf8> nulPlaces;
    size_t nulCount = 0;
    DeclaredEncoding contradicted;
    bool unknownDeclared = false;

    // The bytes of line n (from 1) without its line break; empty past the end.
    std::string_view lineBytes(int64_t n) const;
};

// The places of byte offsets of a source's text, asked in the order of the text (an offset before
// the last one asked starts its line again): line from 1, character from 1 in UTF-16 units. Linear
// over the places of a page's styles, scripts or blocks.
class SourcePlaces {
public:
    explicit SourcePlaces(const Source& src) : src_(src) {}
    // False when the offset stands before the first line.
    bool place(size_t offset, int64_t& line, int32_t& character);

private:
    const Source& src_;
    int64_t line_ = 0;
    size_t walked_ = 0;
    int32_t units_ = 0;
};

// The bytes of line n (from 1) of utf8 whose lines start at lineStarts, without its line break;
// empty past the end.
std::string_view lineOf(std::string_view utf8, const std::vector<size_t>& lineStarts, int64_t n);

}  // namespace qxe
