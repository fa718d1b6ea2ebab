// FileStore: the read cursor over the lines and the scanning operations the parsers are built on.
#include "FileStore.h"

#include <cstring>

#include "KyWide.h"

namespace {

// Returns a new StrStore that the caller owns; copyLinesToMatch hands it straight to
// addLine_DeletesPointer, which takes it over. The one extra character holds the closing zero, so
// a count of 0 still gives a valid empty string and text is not read.
StrStore* newPiece(const char16_t* text, size_t count)
{
    auto* piece = new StrStore(0, count + 1);
    if (count) std::memcpy(piece->buffer, text, count * sizeof(char16_t));
    piece->buffer[count] = 0;
    piece->length = count;
    return piece;
}

// The first occurrence of what in text[start, length), case-sensitive; -1 when none.
long long findIn(const StrStore& text, size_t start, const char16_t* what)
{
    // isStringOnLine passes the index after the cursor, which can lie beyond the line, so this
    // test must come before the pointer is formed. A start equal to the length is allowed and
    // points at the closing zero.
    if (start > text.length) return -1;
    const char16_t* found = KyWide::str(text.c_str() + start, what);
    return found ? found - text.c_str() : -1;
}

// Bounded by length, so a start at or past the end gives -1 without a test by the caller.
long long findChar(const StrStore& text, size_t start, char16_t c)
{
    for (size_t k = start; k < text.length; ++k)
        if (text.buffer[k] == c) return static_cast<long long>(k);
    return -1;
}

}  // namespace

// Turns a 1-based cursor line into the 0-based array index. The scanning loops count upward and
// stop on the null they get past the last line.
StrStore* FileStore::lineAt(long long number) const
{
    return number >= 1 ? lines.at(static_cast<unsigned long long>(number - 1)) : nullptr;
}

// firstWhenUnset affects only this lookup; cursor.line itself stays unset.
StrStore* FileStore::cursorLine(bool firstWhenUnset) const
{
    return lineAt(firstWhenUnset && cursor.line < 1 ? 1 : cursor.line);
}

// Column 5 gives index 4, and an unset column (-1) gives 0. The result is not limited to the
// line's length, so each caller must check it before reading the buffer.
size_t FileStore::cursorIndex() const
{
    return cursor.column > 1 ? static_cast<size_t>(cursor.column - 1) : 0;
}

// A value of 0 or less leaves that half of the cursor as it was, so one half can be moved alone.
// Nothing is checked against the text: the readers cope with a position outside it.
void FileStore::setCurrentLocation(long long line, long long column)
{
    if (line > 0) cursor.line = line;
    if (column > 0) cursor.column = column;
}

// Answers 0 at the end of the line and when the cursor has no line; the two cases look the same to
// the caller.
char16_t FileStore::getCurrentChar() const
{
    const StrStore* line = cursorLine(false);
    if (!line) return 0;
    const size_t i = cursorIndex();
    return i < line->length ? line->buffer[i] : 0;
}

const char16_t* FileStore::getCurrentCharPointer() const
{
    const StrStore* line = cursorLine(false);
    if (!line) return nullptr;
    // A column past the end stands for the end of the line.
    const size_t i = cursorIndex();
    return line->c_str() + (i < line->length ? i : line->length);
}

void FileStore::setCurrentCharPointer(const char16_t* p)
{
    const StrStore* line = cursorLine(false);
    if (!line || !p) return;
    const char16_t* text = line->c_str();
    // The end of the line is accepted too, so what getCurrentCharPointer returns there can be
    // given back: in a line of 5 characters it sets column 6. A pointer outside the current line
    // is ignored.
    if (p >= text && p <= text + line->length) cursor.column = (p - text) + 1;
}

// Looks past the cursor's own character and stays on its line. In "a  b" with the cursor on column
// 1, flags 0 gives the space and NextCharNotWhite gives 'b'.
char16_t FileStore::getNextChar(unsigned int flags) const
{
    const StrStore* line = cursorLine(false);
    if (!line) return 0;
    const size_t i = cursorIndex();
    if (i >= line->length) return 0;
    if (!(flags & 0x1)) return i + 1 < line->length ? line->buffer[i + 1] : 0;
    for (size_t k = i + 1; k < line->length; ++k)
        if (!KyWide::isSpace(line->buffer[k])) return line->buffer[k];
    return 0;
}

bool FileStore::isAtEndOfFile() const
{
    const unsigned long long count = lines.size();
    // An unset line (-1) becomes a huge unsigned number here, so it counts as behind the last
    // line.
    const auto line = static_cast<unsigned long long>(cursor.line);
    if (line < count) return false;
    if (line > count) return true;
    const StrStore* current = cursorLine(false);
    // On the last line the end is reached only behind its last character: with 5 characters,
    // column 5 is not the end and column 6 is. White space left on the line still counts as text.
    return current && cursorIndex() >= current->length;
}

bool FileStore::isCharOnLine(char16_t c, unsigned int flags) const
{
    if (!(flags & 0x1)) return false;
    const StrStore* line = cursorLine(false);
    if (!line) return false;
    const size_t i = cursorIndex();
    // The search starts one behind the cursor, so a c under the cursor itself does not count.
    return i < line->length && findChar(*line, i + 1, c) >= 0;
}

bool FileStore::isStringOnLine(const char16_t* s, unsigned int flags) const
{
    if (!s || !(flags & 0x1)) return false;
    const StrStore* line = cursorLine(false);
    if (!line) return false;
    return findIn(*line, cursorIndex() + 1, s) >= 0;
}

// Compares right at the cursor, unlike isStringOnLine. A mismatch leaves the cursor where it was,
// even when white space was skipped for the comparison.
bool FileStore::isNextCurrentString(const char16_t* s, unsigned int flags)
{
    if (!s) return false;
    const StrStore* line = cursorLine(false);
    if (!line) return false;
    size_t i = cursorIndex();
    if (flags & 0x1)
        while (i < line->length && KyWide::isSpace(line->buffer[i])) ++i;
    if (i >= line->length) return false;
    const size_t length = KyWide::len(s);
    if (KyWide::ncmp(line->buffer + i, s, length) != 0) return false;
    // For "abc" in "  abc", i is 2 and length 3, giving column 6, just behind the match.
    if (flags & 0x2) cursor.column = static_cast<int64_t>(i + length + 1);
    return true;
}

// Returns the whole line whatever the column is, then steps to the next with the column unset,
// which reads as index 0. The line must be set first: with an unset line this answers null. After
// the last line the cursor stands one line behind the text, so the next call gives null.
const char16_t* FileStore::getNextLine(SpecificLocation* location)
{
    if (cursor.line < 1 || !lineAt(cursor.line)) return nullptr;
    const char16_t* text = getLine(static_cast<unsigned long long>(cursor.line - 1), location);
    cursor.line += 1;
    cursor.column = -1;
    return text;
}

// Answers 0 when it found a character and 1 when the text ran out. The position is kept in locals
// until then, so a failed search does not move the cursor.
int FileStore::parseToNonWhitespace()
{
    long long number = cursor.line;
    const StrStore* line = lineAt(number);
    size_t i = cursorIndex();
    while (line) {
        for (; i < line->length; ++i) {
            if (!KyWide::isSpace(line->buffer[i])) {
                cursor.line = number;
                cursor.column = static_cast<int64_t>(i + 1);
                return 0;
            }
        }
        line = lineAt(++number);
        // The cursor's column applies to the first line only.
        i = 0;
    }
    return 1;
}

void FileStore::getToken(StrStore& out, int mode)
{
    out.reset();
    long long number = cursor.line < 1 ? 1 : cursor.line;
    const StrStore* line = lineAt(number);
    if (!line) return;
    size_t i = cursorIndex();

    for (;;) {
        while (i < line->length && KyWide::isSpace(line->buffer[i])) ++i;
        if (i < line->length) break;
        // Parks the cursor at the end of each line used up, so when no token follows, out is empty
        // and the cursor rests at the end of the text, unlike after a failed parseToNonWhitespace.
        cursor.line = number;
        cursor.column = static_cast<int64_t>(line->length + 1);
        const StrStore* next = lineAt(number + 1);
        if (!next) return;
        line = next;
        ++number;
        i = 0;
    }

    const char16_t c = line->buffer[i];
    // These four are tokens by themselves: "</a>" is read as "<", "/", "a" and ">".
    if (c == u'/' || c == u'<' || c == u'=' || c == u'>') {
        out.append(&c, 1);
        cursor.line = number;
        cursor.column = static_cast<int64_t>(i + 2);
        return;
    }
    // The token is the text without its quotes, and the other kind of quote is plain content
    // inside it. An empty pair leaves out empty, just as the end of the text does, but moves the
    // cursor past the closing quote.
    if (c == u'"' || c == u'\'') {
        size_t start = i + 1;
        for (;;) {
            const long long close = findChar(*line, start, c);
            if (close >= 0) {
                if (static_cast<size_t>(close) > start)
                    out.append(line->buffer + start, static_cast<long long>(static_cast<size_t>(close) - start));
                cursor.line = number;
                cursor.column = close + 2;
                return;
            }
            if (start < line->length) out.append(line->buffer + start, static_cast<long long>(line->length - start));
            // A line end inside quotes becomes one space. Without a closing quote the token runs
            // to the end of the text and keeps this space at its end.
            out.append(u" ", 1);
            const StrStore* next = lineAt(number + 1);
            if (!next) {
                cursor.line = number;
                cursor.column = static_cast<int64_t>(line->length + 1);
                return;
            }
            line = next;
            ++number;
            start = 0;
        }
    }
    // The first character is taken untested, so the cursor moves on even when it fits no name. In
    // word mode "font-size:12px" gives "font-size" and then ":12px".
    size_t end = i + 1;
    if (mode == 1) {
        while (end < line->length && StrStore::isXML_NameChar(line->buffer[end])) ++end;
    } else {
        while (end < line->length &&
               (KyWide::isAlpha(line->buffer[end]) || KyWide::isDigit(line->buffer[end]) || line->buffer[end] == u'-'))
            ++end;
    }
    out.append(line->buffer + i, static_cast<long long>(end - i));
    cursor.line = number;
    cursor.column = static_cast<int64_t>(end + 1);
}

// Copies from the cursor's character on but searches only behind it, so a repeated call goes on to
// the next c. In "a=b=c" at column 2, out becomes "=b" and the cursor moves to column 4, on the
// second '='. Without a match the answer is 0, out is empty and the cursor stays.
int FileStore::getStringToChar(StrStoreEx* out, char16_t c, unsigned int flags)
{
    if (out) out->reset(true);
    if (!(flags & 0x1) || cursor.line < 1) return 0;
    const StrStore* line = lineAt(cursor.line);
    if (!line) return 0;
    size_t current = cursorIndex();
    getLine(static_cast<unsigned long long>(cursor.line - 1), nullptr);
    if (current > line->length) current = line->length;
    const size_t start = current < line->length ? current + 1 : current;
    const long long found = findChar(*line, start, c);
    if (found < 0) return 0;
    if (out && static_cast<size_t>(found) > current)
        out->append(line->buffer + current, static_cast<long long>(static_cast<size_t>(found) - current));
    cursor.column = found + 1;
    return 1;
}

int FileStore::getStringToString(StrStoreEx& out, const char16_t* s, unsigned int flags)
{
    if (!s) return -2;
    out.reset(true);
    if (!(flags & 0x1) || cursor.line < 1) return 0;
    const StrStore* line = lineAt(cursor.line);
    if (!line) return 0;
    const int64_t column = cursor.column;
    size_t start = cursorIndex();
    getLine(static_cast<unsigned long long>(cursor.line - 1), nullptr);
    // A set column means its character was already dealt with, so both the search and the copy
    // begin behind it; an unset column begins with the line's first character. In "(abc)" at
    // column 1, searching ")" gives "abc" and column 6, past the match.
    if (column < 1)
        start = 0;
    else
        start = start < line->length ? start + 1 : line->length;

    const size_t length = KyWide::len(s);
    for (;;) {
        const long long found = findIn(*line, start, s);
        if (found >= 0) {
            if (static_cast<size_t>(found) > start)
                out.append(line->buffer + start, static_cast<long long>(static_cast<size_t>(found) - start));
            cursor.column = found + static_cast<long long>(length) + 1;
            if (flags & 0x2) out.replaceSpaces(0);
            return 1;
        }
        if (!(flags & 0x4)) {
            out.reset(true);
            return 0;
        }
        if (start < line->length) out.append(line->buffer + start, static_cast<long long>(line->length - start));
        out.append(u" ", 1);
        const long long next = cursor.line + 1;
        line = lineAt(next);
        if (!line) {
            out.reset(true);
            return 0;
        }
        getLine(static_cast<unsigned long long>(next - 1), nullptr);
        start = 0;
    }
}

template <class Find>
bool FileStore::copyLinesToMatch(FileStore* out, Find find, size_t skip, unsigned int matchFlags,
                                 unsigned int lineFlags)
{
    long long number = cursor.line < 1 ? 1 : cursor.line;
    size_t index = cursorIndex();
    for (const StrStore* line = lineAt(number); line; line = lineAt(++number), index = 0) {
        // Limits a column beyond the line to its end; otherwise the length of the rest, length
        // minus start, would wrap around.
        const size_t start = index < line->length ? index : line->length;
        const long long found = find(*line, start);
        if (found >= 0) {
            if (out && found > 0) {
                StrStore* piece = newPiece(line->buffer + start, static_cast<size_t>(found) - start);
                out->addLine_DeletesPointer(piece, matchFlags);
            }
            cursor.line = number;
            cursor.column = found + static_cast<long long>(skip) + 1;
            return true;
        }
        if (out) {
            StrStore* piece = newPiece(line->c_str() + start, line->length - start);
            out->addLine_DeletesPointer(piece, lineFlags);
        }
        // The cursor follows each line used up, so a search without a match ends behind the last
        // line's text, with the copied lines kept in out.
        cursor.line = number;
        cursor.column = static_cast<int64_t>(line->length + 1);
    }
    return false;
}

// The answer is 0 with or without a match; getCurrentChar tells them apart, as it gives 0 at the
// end of the text. A null out only moves the cursor. The mask 0xa matters because ScanFromCursor
// has the same value as AddLineLeaveOpen: whole lines must be closed, and only the piece before
// the match stays open.
int FileStore::getFileStoreToChar(FileStore* out, char16_t c, unsigned int flags)
{
    if (!(flags & 0x1)) return 0;
    if (out) out->reset(0);
    const auto find = [c](const StrStore& line, size_t start) { return findChar(line, start, c); };
    // The cursor stays on the character.
    copyLinesToMatch(out, find, 0, (flags & 0xa) | 0x1, flags & 0xa);
    return 0;
}

// Answers -1 for a null out, -2 for a null s and -3 when s was not found; 0 also comes back when
// ScanFromCursor is missing and nothing was done. The search includes the cursor's own character.
// In "x-->y" at column 1, searching "-->" copies "x" and sets column 5.
int FileStore::getFileStoreToString(FileStore* out, const char16_t* s, unsigned int flags)
{
    if (!out) return -1;
    if (!s) return -2;
    if (!(flags & 0x1)) return 0;
    out->reset(0);
    const auto find = [s](const StrStore& line, size_t start) { return findIn(line, start, s); };
    const bool found = copyLinesToMatch(out, find, KyWide::len(s), (flags & 0x2) ? 0x3 : 0x1, (flags & 0x2) ? 0x2 : 0);
    return found ? 0 : -3;
}
