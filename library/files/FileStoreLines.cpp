// FileStore: adding and fetching lines, the whole text, bulk edits, sorting and type sniffing.
#include "FileStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "KyErrorNumbers.h"
#include "KyFileTypes.h"
#include "KyWide.h"

namespace {

// go_Line compares these with the text right after an @, so they are written without it. The list
// goes to beginsWithNoCase without a count, so new entries belong before the last one.
const char16_t* const AtRules[] = {u"charset", u"font-face", u"import", u"media", u"namespace", u"page",
                                    u"phonetic-alphabet", u""};
const char16_t* const LinkSchemes[] = {u"http:", u"https:", u"mailto:", u"ftp:", u"mms:", u"rtsp:", u"telnet:",
                                        u"gopher:", u""};
const char16_t* const ScriptStarts[] = {u"function", u"window.", u"this.", u"$(", u"getElement", u"var ", u""};
const char16_t* const HtmlStarts[] = {u"<!doctype html", u"<!doctype", u"<html", u""};

// looksLikeTextLinks_List compares this with the whole first line, with case, so a trailing space
// there already prevents the match.
const char16_t* const LinkListMarker = u"QXEJOBTYPELINKCHECKTEXTLIST";
// Both markers are 29 characters long, and looksLikeTextLinks_Random rejects a first line of any
// other length before it compares. A marker of another length would need that test changed too.
const char16_t* const RandomMarkers[] = {u"QMVJOBTYPELINKCHECKTEXTRANDOM", u"QXEJOBTYPELINKCHECKTEXTRANDOM"};

// A null slot and a line of length zero count as blank, just like a line of spaces only.
bool isBlank(const StrStore* line)
{
    if (!line) return true;
    for (size_t i = 0; i < line->length; ++i)
        if (!KyWide::isSpace(line->buffer[i])) return false;
    return true;
}

// Stops at the terminating zero, so p must be non-null and zero-terminated; at the end of the text
// the result points at that zero.
const char16_t* skipSpaces(const char16_t* p)
{
    while (*p && KyWide::isSpace(*p)) ++p;
    return p;
}

bool containsNoCase(const StrStore* line, const char16_t* what)
{
    return line && line->length != 0 && KyStuff::getStringStartIndexNoCase(line->buffer, what) >= 0;
}

// An exact-size copy of count characters.
StrStore copyPiece(const char16_t* text, size_t count)
{
    // The extra character holds the terminating zero, which length does not count.
    StrStore piece(0, count + 1);
    if (count) std::memcpy(piece.buffer, text, count * sizeof(char16_t));
    piece.buffer[count] = 0;
    piece.length = count;
    return piece;
}

// Turns a null slot into an empty text, so the sniffing code can read the first character without
// a null test.
const char16_t* textOf(const StrStore* line)
{
    return line ? line->c_str() : u"";
}

// The empty line is static because a reference to it is returned. Through it the sort functions
// treat a null slot as an empty text.
const StrStore& lineOrNull(const StrStore* a)
{
    static const StrStore empty(0, 0, 0);
    return a ? *a : empty;
}

}  // namespace

// ---------------------------------------------------------------- line order

int StrStore::sortFunction1CaseQsort(const void* a, const void* b)
{
    // qsort passes the addresses of two array slots, not the lines themselves, so each argument is
    // a pointer to a StrStore pointer and is dereferenced once before the null test.
    return KyWide::cmp(lineOrNull(*static_cast<StrStore* const*>(a)).c_str(),
                       lineOrNull(*static_cast<StrStore* const*>(b)).c_str());
}

int StrStore::sortFunction1CaseDescendQsort(const void* a, const void* b)
{
    // Swapping the arguments reverses the order, so both directions share one comparison and treat
    // null slots alike.
    return sortFunction1CaseQsort(b, a);
}

int StrStore::sortFunction1NoCaseQsort(const void* a, const void* b)
{
    return KyWide::icmp(lineOrNull(*static_cast<StrStore* const*>(a)).c_str(),
                        lineOrNull(*static_cast<StrStore* const*>(b)).c_str());
}

int StrStore::sortFunction1NoCaseDescendQsort(const void* a, const void* b)
{
    return sortFunction1NoCaseQsort(b, a);
}

// ---------------------------------------------------------------- adding lines

void FileStore::addLine_DeletesPointer(StrStore*& text, unsigned int flags)
{
    // Takes over the caller's object at once and clears the caller's pointer, so the text is freed
    // on each path that does not store it. A null text is handled as an empty one and still adds a
    // line.
    std::unique_ptr<StrStore> owned(text ? text : new StrStore());
    text = nullptr;
    // Decoding runs before the split below, so a line break that comes out of a reference would
    // divide the text. Clearing 0x2 keeps the entity replacement from working on the decoded text.
    if (flags & 0x8) {
        owned->replaceCharacterReferences(0);
        flags &= ~0x2u;
    }
    // Closes the last line first, so this text starts a new line even if the previous call left
    // one open.
    if (flags & 0x20) lastLineOpen() = 0;
    // With 0x4 the text itself decides: if it does not end in \n, its last line stays open for the
    // next call.
    if ((flags & 0x4) && (owned->length == 0 || owned->buffer[owned->length - 1] != u'\n')) flags |= 0x1;

    // The text ends at its first zero character.
    size_t n = 0;
    const char16_t* t = owned->buffer;
    while (n < owned->length && t[n] != 0) ++n;

    bool first = true;
    size_t pos = 0;
    // Each pass handles one line, from pos up to but not including e; next is where the following
    // line starts.
    for (;;) {
        size_t e = pos;
        while (e < n && t[e] != u'\n' && t[e] != u'\r') ++e;
        size_t next = e;
        // Two different break characters in a row are one line end, two equal ones are two. In
        // "a\r\nb" e is 1 and next is 3; in "a\n\nb" next is 2, and the second pass adds an empty
        // line.
        if (e < n)
            next = (e + 1 < n && t[e + 1] != t[e] && (t[e + 1] == u'\n' || t[e + 1] == u'\r')) ? e + 2 : e + 1;
        // A break at the very end does not start another line: "a\n" gives one line, "a\n\n" gives
        // "a" and an empty one. An empty text is last at once and adds one empty line.
        const bool last = e == n || next == n;

        const size_t count = e - pos;
        StrStore* open = nullptr;
        // Only the first piece can continue an open line; the pieces after it follow a line break
        // and so start lines of their own.
        if (first && lastLineOpenValue() == 1 && lines.size() > 0) open = lines.at(lines.size() - 1);

        if (open) {
            // Flag 0x10 separates the old text from the new by a space, unless the open line is
            // empty or already ends in one.
            if ((flags & 0x10) && open->length != 0 && open->buffer[open->length - 1] != u' ') open->append(u" ", 1);
            if (flags & 0x2) {
                const StrStore piece = copyPiece(t + pos, count);
                StrStore* replaced = nullptr;
                StrStore::replaceEntitiesSimpleEx(replaced, piece,
                                                  StrStore::EntityAmp | StrStore::EntityLt | StrStore::EntityGt
                                                      | StrStore::EntityNewTarget);
                // The replacement result belongs to this code; keep frees it after its text has
                // been appended to the open line.
                std::unique_ptr<StrStore> keep(replaced);
                if (replaced) *open << *replaced;
            } else if (count) {
                open->append(t + pos, static_cast<long long>(count));
            }
        } else if (first && last && pos == 0 && !(flags & 0x2)) {
            // A single line is stored as it came, without a copy.
            owned->length = count;
            // Overwrites the line break in place: for "abc\n" count is 3, so the \n at index 3
            // becomes the terminator. A null buffer occurs only with count 0 and needs no write.
            if (owned->buffer) owned->buffer[count] = 0;
            // Released only after add has returned, so the line is still freed if add throws.
            lines.add(owned.get());
            owned.release();
            break;
        } else if (flags & 0x2) {
            const StrStore piece = copyPiece(t + pos, count);
            StrStore* replaced = nullptr;
            StrStore::replaceEntitiesSimpleEx(replaced, piece,
                                              StrStore::EntityAmp | StrStore::EntityLt | StrStore::EntityGt
                                                  | StrStore::EntityNewTarget);
            // Without a replacement result an empty line is stored, so the number of lines added
            // still matches the breaks in the text.
            std::unique_ptr<StrStore> keep(replaced ? replaced : new StrStore(0, static_cast<size_t>(1)));
            lines.add(keep.get());
            keep.release();
        } else {
            addLineCopy(t + pos, count);
        }
        first = false;
        if (last) break;
        pos = next;
    }
    // Carries the state to the next call. Adding "ab" with 0x1 and then "cd" with no flags gives
    // the single line "abcd", which is then closed.
    lastLineOpen() = (flags & 0x1) ? 1 : 0;
}

// Stores the text as exactly one new line: breaks and zero characters inside it are kept, and an
// open last line is not continued but counts as closed afterwards.
void FileStore::addLine_Raw(const KyStuff::StringBase& text)
{
    auto line = std::make_unique<StrStore>(0, text.length + 1);
    if (text.length) std::memcpy(line->buffer, text.buffer, text.length * sizeof(char16_t));
    line->buffer[text.length] = 0;
    line->length = text.length;
    lines.add(line.get());
    line.release();
    lastLineOpen() = 0;
}

// Frees nothing; it only finds the first line break. "ab\r\nc" returns 2 and sets eolLength to 2.
// Without a break, or for null, the result is -1 and eolLength keeps its old value.
long long FileStore::addLine_DeletesPointer_GetEOLIndex(const char16_t* text, unsigned long long& eolLength)
{
    if (!text) return -1;
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'\r' || *p == u'\n') {
            // Reading p[1] is within the text, because *p is not the terminator and so at least
            // the zero follows.
            eolLength = ((p[1] == u'\r' || p[1] == u'\n') && p[1] != *p) ? 2 : 1;
            return p - text;
        }
    }
    return -1;
}

// The line where the next added text will land: the last one while it is open, otherwise one past
// the end. A call with flag 0x20 closes the line first and so does not fit this answer.
unsigned long long FileStore::getNextAddLineIndex() const
{
    const size_t n = lines.size();
    return (lastLineOpenValue() == 1 && n > 0) ? n - 1 : n;
}

void FileStore::reset_EmptyTo(long long count, long long width)
{
    if (lines.size() > 0) reset(0);
    for (long long i = 0; i < count; ++i) addLine_Raw(StrStore(0, 0, 0));
    // The spaces form one more line after the empty ones, and it stays open so that the next text
    // continues behind them. With count 3 and width 4, that text starts on the fourth line after
    // four spaces.
    if (width > 0) {
        auto* spaces = new StrStore(0, static_cast<size_t>(width) + 1);
        // appendChars gets an int, so the width is limited before the cast.
        spaces->appendChars(u' ', static_cast<int>(std::min<long long>(width, INT32_MAX)));
        addLine_DeletesPointer(spaces, AddLineLeaveOpen);
    }
}

FileStore& FileStore::operator<<(const FileStore& other)
{
    // Fixed before the loop, so that adding a store to itself copies it once.
    const size_t n = other.lines.size();
    for (size_t i = 0; i < n; ++i) {
        const StrStore* line = other.lines.at(i);
        // addLine_DeletesPointer takes ownership, so it must get a copy and not the other store's
        // line. A null slot arrives as an empty line.
        StrStore* copy = line ? new StrStore(*line) : new StrStore();
        // Goes through the normal adding path, so the first line copied continues this store's
        // last line if that is open, and a line containing breaks is split.
        addLine_DeletesPointer(copy, 0);
    }
    return *this;
}

// ---------------------------------------------------------------- fetching lines

const char16_t* FileStore::getLine(unsigned long long index, SpecificLocation* location)
{
    const StrStore* line = lines.at(index);
    // A missing line leaves the cursor, the last line number and currentLineText as they were.
    if (!line) return nullptr;
    lastLineNumber() = static_cast<int>(index + 1);
    // The index counts from 0 but line numbers from 1. Column -1 means that only the line is set.
    cursor.line = static_cast<int64_t>(index + 1);
    cursor.column = -1;
    // Points into the stored line without a copy, so code that deletes lines has to clear it, as
    // removeDuplicateLines and combineBlankLines do.
    currentLineText = line->c_str();
    if (location) *location = cursor;
    return currentLineText;
}

// Like getLine, but leaves the cursor alone, so a position set by an earlier search survives.
const char16_t* FileStore::getLine2(unsigned long long index)
{
    const StrStore* line = lines.at(index);
    if (!line) return nullptr;
    lastLineNumber() = static_cast<int>(index + 1);
    currentLineText = line->c_str();
    return currentLineText;
}

// The caller owns the result and must free it with delete[]. Copying goes by length, so zero
// characters inside the line are kept.
char16_t* FileStore::getLineCopy(unsigned long long index)
{
    const StrStore* line = lines.at(index);
    if (!line) return nullptr;
    lastLineNumber() = static_cast<int>(index + 1);
    auto* copy = new char16_t[line->length + 1];
    if (line->length) std::memcpy(copy, line->buffer, line->length * sizeof(char16_t));
    copy[line->length] = 0;
    return copy;
}

const char* FileStore::getLineA(std::unique_ptr<char[]>& out, unsigned long long index, SpecificLocation* location)
{
    const StrStore* line = lines.at(index);
    if (!line) return nullptr;
    // Called only for its effect on the cursor, the line number and location; the text returned
    // comes from the conversion below.
    getLine(index, location);
    return line->getStringA(out, 0);
}

const char* FileStore::getLineA_Old(const char*& out, unsigned long long index, SpecificLocation* location)
{
    const StrStore* line = lines.at(index);
    if (!line) return nullptr;
    getLine(index, location);
    return line->getStringA_Old(out, 0);
}

// Callers must use the returned reference, not out: a line without tabs is returned directly, and
// out then keeps its old content. Each tab becomes a single space, with no alignment to tab stops.
const StrStore& FileStore::getLineConvertTabs(StrStore& out, unsigned long long index) const
{
    const StrStore* line = lines.at(index);
    if (!line) {
        out.reset();
        return out;
    }
    if (!line->containsChar(u'\t')) return *line;
    out = *line;
    out.replaceChar(u'\t', u' ');
    return out;
}

// Counts the size in UTF-8 without converting: a line holding "a", "é" and "€" takes 1 + 2 + 3 = 6
// bytes, plus the line end. The line end is counted for the last line as well.
unsigned long long FileStore::getLineSerializedBytes(unsigned long long index) const
{
    const StrStore* line = lines.at(index);
    if (!line) return 0;
    unsigned long long bytes = 0;
    const char16_t* t = line->buffer;
    for (size_t i = 0; i < line->length; ++i) {
        const char16_t u = t[i];
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (KyWide::isHighSurrogate(u) && i + 1 < line->length && KyWide::isLowSurrogate(t[i + 1])) {
            bytes += 4;
            // The low surrogate belongs to the four bytes just counted; without the skip it would
            // add three more.
            ++i;
        } else
            bytes += 3;   // a lone surrogate is written as U+FFFD
    }
    return bytes + static_cast<unsigned long long>(StrStore::getNumEOLBytes(eolType));
}

// Tests the length only, so a line made of spaces is returned too.
const char16_t* FileStore::getLine_FirstNonEmpty() const
{
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
        const StrStore* line = lines.at(i);
        if (line && line->length != 0) return line->buffer;
    }
    return nullptr;
}

bool FileStore::hasLineCase(const KyStuff::StringBase& text) const
{
    // Searches from the last line back. The test comes before the decrement, so the unsigned index
    // stops at 0 and an empty store is handled.
    for (size_t i = lines.size(); i-- > 0;) {
        const StrStore* line = lines.at(i);
        if (line && line->length == text.length &&
            (text.length == 0 || std::memcmp(line->buffer, text.buffer, text.length * sizeof(char16_t)) == 0))
            return true;
    }
    return false;
}

bool FileStore::replaceLine(const char16_t* text, unsigned long long index)
{
    StrStore* line = lines.at(index);
    if (!line) return false;
    // setString might overwrite or free the buffer it is reading from, so a text inside this line
    // is copied first. The upper bound includes the terminator, which is a valid empty text.
    if (text && text >= line->buffer && text <= line->buffer + line->length) {
        const std::u16string copy(text);   // a text inside the line itself
        line->setString(copy.c_str());
    } else {
        line->setString(text);
    }
    return true;
}

// ---------------------------------------------------------------- whole text

const char16_t* FileStore::getWholeFile(StrStore& out, unsigned int flags) const
{
    if (!(flags & 0x8)) out.reset();
    const size_t n = lines.size();
    // Separators stand between lines, not after the last one: "a" and "b" give "a\nb", or "a\r\nb"
    // with flag 0x2.
    const size_t separator = (flags & 0x2) ? 2 : 1;
    size_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        if (const StrStore* line = lines.at(i)) sum += line->length;
    // Reserves for the existing text, all lines, one separator per line and the terminator, so the
    // appends below need no regrowth.
    out.reserve(out.length + n * separator + sum + 1);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) out.append((flags & 0x2) ? u"\r\n" : u"\n", static_cast<long long>(separator));
        const StrStore* line = lines.at(i);
        if (line && line->length) out.append(line->buffer, static_cast<long long>(line->length));
    }
    // out is filled in either case; the return value is null unless flag 0x4 asks for the text.
    return (flags & 0x4) ? out.c_str() : nullptr;
}

void FileStore::getWholeFileWithLoc(StrStoreEx& out, unsigned int flags) const
{
    const size_t n = lines.size();
    size_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        if (const StrStore* line = lines.at(i)) sum += line->length;
    // With eolType 0 the length of a line end is not known, so one and a half characters per line
    // are assumed. This only sizes the reserve.
    const size_t ends = eolType == 0 ? n + n / 2 : n * static_cast<size_t>(StrStore::getNumEOLBytes(eolType));
    out.reset_WithReserve(sum + ends + 1, true);
    StrStore joined;
    for (size_t i = 0; i < n; ++i) {
        const StrStore* line = lines.at(i);
        const SpecificLocation location(-1, static_cast<int64_t>(i + 1), 1);
        const char16_t* text = textOf(line);
        const size_t length = line ? line->length : 0;
        // Flag 0x2 puts a space between lines so that they do not run together. It is given the
        // location of the line it follows, and the last line gets none.
        if ((flags & 0x2) && i + 1 < n) {
            joined.setStringAndStringLength_NoTerminatingNull(text, length);
            joined.append(u" ", 1);
            out.appendStringWithStartLoc(joined.buffer, joined.buffer + joined.length - 1, location);
        } else if (length) {
            // The end pointer names the last character, not the place after it. An empty line
            // would put the end before the start and is therefore skipped.
            out.appendStringWithStartLoc(text, text + length - 1, location);
        }
    }
}

StrStore& operator<<(StrStore& out, const FileStore& store)
{
    // WholeAppend keeps what out already holds, as a stream operator has to.
    store.getWholeFile(out, FileStore::WholeAppend);
    return out;
}

StrStore& operator<<(StrStore& out, const FileStore* store)
{
    if (!store) return out << u"(nullptr)";
    return out << *store;
}

// Compares text only: a null slot equals an empty line, and the line-end kind, cursor and open
// state play no part.
bool FileStore::operator==(const FileStore& other) const
{
    if (&other == this) return true;
    const size_t n = lines.size();
    if (n != other.lines.size()) return false;
    for (size_t i = 0; i < n; ++i) {
        const StrStore* a = lines.at(i);
        const StrStore* b = other.lines.at(i);
        const size_t la = a ? a->length : 0;
        const size_t lb = b ? b->length : 0;
        if (la != lb) return false;
        if (la && std::memcmp(a->buffer, b->buffer, la * sizeof(char16_t)) != 0) return false;
    }
    return true;
}

unsigned long long FileStore::getNumBytes(unsigned int flags) const
{
    const size_t n = lines.size();
    // Adds up char16_t units, not encoded bytes; getLineSerializedBytes gives the UTF-8 size of a
    // single line.
    unsigned long long sum = 0;
    for (size_t i = 0; i < n; ++i)
        if (const StrStore* line = lines.at(i)) sum += line->length;
    if (flags & 0x2) return sum;
    if (eolType != 0) return sum + n * static_cast<unsigned long long>(StrStore::getNumEOLBytes(eolType));
    // For eolType 0 the line ends are estimated: 10 lines with 200 characters give 210, or 215
    // with flag 0x1.
    return sum + ((flags & 0x1) ? n + n / 2 : n);
}

// Line ends are not counted, and the loop stops as soon as the limit is passed, so a large store
// need not be read through.
bool FileStore::isBiggerThanChars(unsigned long long n) const
{
    unsigned long long sum = 0;
    const size_t count = lines.size();
    for (size_t i = 0; i < count; ++i) {
        if (const StrStore* line = lines.at(i)) sum += line->length;
        if (sum > n) return true;
    }
    return false;
}

// ---------------------------------------------------------------- bulk edits

void FileStore::trim()
{
    // Lines that become empty stay in place, so line numbers do not change.
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i)
        if (StrStore* line = lines.at(i)) line->chopSpaces(KyStuff::StringBase::ChopBoth);
}

long long FileStore::replaceStringCase(const char16_t* from, const char16_t* to)
{
    long long total = 0;
    const size_t n = lines.size();
    // Each line is searched on its own, so a match never spans two lines.
    for (size_t i = 0; i < n; ++i)
        if (StrStore* line = lines.at(i)) total += line->replaceStringCase(from, to);
    return total;
}

void FileStore::convertCharacterReferences()
{
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i)
        if (StrStore* line = lines.at(i)) line->replaceCharacterReferences(0);
}

long long FileStore::removeDuplicateLines()
{
    // A line goes when an earlier kept line that is not empty equals it: one pass with a set of
    // the kept texts instead of comparing every pair.
    std::unordered_set<std::u16string_view> kept;
    const size_t n = lines.size();
    size_t out = 0;
    long long removed = 0;
    for (size_t i = 0; i < n; ++i) {
        StrStore* line = lines.items[i];
        if (line && line->length != 0) {
            // The set holds views into the kept lines' own buffers. That works because kept lines
            // are neither changed nor freed here; a deleted line's view was never inserted.
            const std::u16string_view text(line->buffer, line->length);
            if (!kept.insert(text).second) {
                lines.items[i] = nullptr;
                delete line;
                ++removed;
                continue;
            }
        }
        // out never exceeds i, so moving a line forward overwrites no slot still to be read. Lines
        // a, b, a, c become a, b, c with out 3 and removed 1; empty and null lines are all kept.
        lines.items[out++] = line;
    }
    // The slots past the new end still hold pointers that were moved forward; clearing them leaves
    // each line in one slot only.
    for (size_t i = out; i < n; ++i) lines.items[i] = nullptr;
    if (removed) lines.inarray = std::min(lines.inarray, out);
    // It may point into one of the deleted lines.
    if (removed) currentLineText = nullptr;
    return removed;
}

long long FileStore::combineBlankLines()
{
    const size_t n = lines.size();
    bool pair = false;
    // Looks for two blank lines in a row before touching anything. Without such a pair the store
    // stays as it is, including a single blank line at its end.
    for (size_t i = 1; i < n && !pair; ++i) pair = isBlank(lines.at(i - 1)) && isBlank(lines.at(i));
    if (!pair) return 0;

    // Only the lines change: the name, code page, mark and line-end kind stay, so a later save
    // writes the file as it came.
    size_t out = 0;
    long long removed = 0;
    bool previousBlank = false;
    for (size_t i = 0; i < n; ++i) {
        StrStore* line = lines.items[i];
        const bool blank = isBlank(line);
        // The first line of a blank run stays, with whatever spaces it has; the rest of the run is
        // deleted.
        if (blank && previousBlank) {
            delete line;
            lines.items[i] = nullptr;
            ++removed;
            continue;
        }
        previousBlank = blank;
        lines.items[out++] = line;
    }
    // Once something is to be combined, a blank line left at the end goes too. The lines "a", "",
    // "", "b", "" become "a", "", "b", and the result is 2.
    while (out > 0 && isBlank(lines.items[out - 1])) {
        delete lines.items[out - 1];
        lines.items[--out] = nullptr;
        ++removed;
    }
    for (size_t i = out; i < n; ++i) lines.items[i] = nullptr;
    lines.inarray = out;
    lines.sparse = false;
    // What pointed into the old lines is gone.
    currentLineText = nullptr;
    cursor = SpecificLocation(-1, 1, -1);
    lastLineNumber() = -1;
    lastLineOpen() = 0;
    return removed;
}

// Recomputes each length from the first zero character, for use after a buffer was written to
// directly.
void FileStore::refresh()
{
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
        StrStore* line = lines.at(i);
        if (!line || !line->buffer) continue;
        size_t k = 0;
        while (k + 1 < line->capacity && line->buffer[k] != 0) ++k;
        // The search stops at capacity - 1, so the terminator fits even if no zero was found: with
        // capacity 10, k is at most 9.
        line->length = k;
        line->buffer[k] = 0;
    }
}

void FileStore::sortCase()
{
    // Only the pointers move, so texts fetched earlier stay valid but their line numbers may not.
    // qsort gives no fixed order for lines that compare equal.
    if (lines.size() > 1) std::qsort(lines.items, lines.size(), sizeof(StrStore*), StrStore::sortFunction1CaseQsort);
}

void FileStore::sortCaseDescend()
{
    if (lines.size() > 1)
        std::qsort(lines.items, lines.size(), sizeof(StrStore*), StrStore::sortFunction1CaseDescendQsort);
}

void FileStore::sortNoCase()
{
    // Lines that differ only in case compare equal here, so their order among each other is not
    // defined.
    if (lines.size() > 1) std::qsort(lines.items, lines.size(), sizeof(StrStore*), StrStore::sortFunction1NoCaseQsort);
}

void FileStore::sortNoCaseDescend()
{
    if (lines.size() > 1)
        std::qsort(lines.items, lines.size(), sizeof(StrStore*), StrStore::sortFunction1NoCaseDescendQsort);
}

// ---------------------------------------------------------------- content tests

bool FileStore::containsNonWhitespace() const
{
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i)
        if (!isBlank(lines.at(i))) return true;
    return false;
}

// Uses isSpaceHTML5 where containsNonWhitespace uses isSpace, so the two can differ on characters
// that only one of these tests accepts.
bool FileStore::containsNonWhitespace_HTML5() const
{
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
        const StrStore* line = lines.at(i);
        if (!line) continue;
        for (size_t k = 0; k < line->length; ++k)
            if (!KyWide::isSpaceHTML5(line->buffer[k])) return true;
    }
    return false;
}

bool FileStore::containsOnlyWhitespace() const
{
    // Also true for a store without lines.
    return !containsNonWhitespace();
}

long long FileStore::getFirstLineStartsWithIndex(const char16_t* text, unsigned int flags)
{
    // -2 marks a null text, -1 a text that was not found; a found line gives its index from 0.
    if (!text) return -2;
    size_t n = lines.size();
    // Flag 0x8 limits the search to the first 50 lines.
    if ((flags & 0x8) && n > 50) n = 50;
    const size_t length = KyWide::len(text);
    for (size_t i = 0; i < n; ++i) {
        const StrStore* line = lines.at(i);
        if (!line) continue;
        const char16_t* start = line->c_str();
        long long column = -1;
        // Flag 0x4 accepts the text anywhere in the line; otherwise it must come first after
        // leading spaces. Flag 0x1 makes either test case-sensitive.
        if (flags & 0x4) {
            column = (flags & 0x1) ? KyStuff::getStringStartIndexCase(start, text)
                                   : KyStuff::getStringStartIndexNoCase(start, text);
            // An empty text matches at the start of the line, whatever the search function
            // returned for it.
            if (length == 0) column = 0;
        } else {
            const char16_t* p = skipSpaces(start);
            const bool match = (flags & 0x1) ? KyWide::ncmp(p, text, length) == 0 : KyWide::nicmp(p, text, length) == 0;
            if (match) column = p - start;
        }
        if (column < 0) continue;
        if (flags & 0x2) {
            cursor.line = static_cast<int64_t>(i + 1);
            // The cursor counts from 1: "abc" found in "  abc" has column 2 here and 3 in the
            // cursor.
            cursor.column = column + 1;
        }
        return static_cast<long long>(i);
    }
    return -1;
}

// ---------------------------------------------------------------- type sniffing

FileStore::LooksLikeClass::LooksLikeClass(const FileStore& store) : store(&store), lineCount(store.lines.size())
{
}

bool FileStore::LooksLikeClass::loadLine(size_t index)
{
    lineIndex = index;
    if (index >= lineCount) {
        // Past the last line both pointers get the same empty text, so p can still be read and p <
        // stop is false.
        p = stop = u"";
        return false;
    }
    const StrStore* line = store->lines.at(index);
    p = textOf(line);
    stop = p + (line ? line->length : 0);
    return true;
}

// Moves across line ends and changes p, stop and lineIndex, so the caller loses its place in the
// line it was scanning.
bool FileStore::LooksLikeClass::advanceToNextChar()
{
    for (;;) {
        while (p < stop && KyWide::isSpace(*p)) ++p;
        if (p < stop) return true;
        if (!loadLine(lineIndex + 1)) return false;
    }
}

bool FileStore::LooksLikeClass::go_Line(int mode)
{
    // Mode 1 only tests for a CSS rule at the current @; mode 0 scans the line and calls mode 1
    // for each @ it meets. True means that the whole scan ends, false that it goes on.
    if (mode == 1) {
        if (*p == u'@' && KyStuff::beginsWithNoCase(p + 1, const_cast<const char16_t**>(AtRules))) {
            decision |= DecisionCSS;
            return true;
        }
        return false;
    }
    while (p < stop && KyWide::isSpace(*p)) ++p;
    if (p >= stop) return false;
    // Opening parentheses are skipped for this test only, so "(function" counts as script while p
    // stays at the start for the scan below.
    const char16_t* q = p;
    while (*q == u'(') ++q;
    if (KyStuff::beginsWithNoCase(q, const_cast<const char16_t**>(ScriptStarts))) {
        decision |= DecisionJavaScript;
        return true;
    }
    for (; p < stop; ++p) {
        switch (*p) {
        case u'@':
            if (go_Line(1)) return true;
            break;
        case u'{':
            ++p;
            // The first character after the brace that is not a space decides, even if it is on a
            // later line: a quote means JSON, anything else or the end of the text means CSS.
            decision |= (advanceToNextChar() && *p == u'"') ? DecisionJSON : DecisionCSS;
            return true;
        case u'/':
            if (p[1] == u'*') {
                decision |= DecisionCSS;
                return true;
            }
            if (p[1] == u'/') {
                // A link such as one starting with "http:" also contains two slashes, so the whole
                // store is tested as a link list before they are taken for a script comment.
                decision |= store->looksLikeTextLinks_List(nullptr) ? DecisionLinks : DecisionJavaScript;
                return true;
            }
            break;
        case u'<':
            // Any < ends the scan, but only the listed starts set a decision; other markup
            // therefore ends as TypeUnknown.
            if (KyStuff::beginsWithNoCase(p, const_cast<const char16_t**>(HtmlStarts))) decision |= DecisionHTML;
            return true;
        default:
            break;
        }
    }
    return false;
}

void FileStore::LooksLikeClass::go_Aux()
{
    for (size_t i = 0; i < lineCount; ++i) {
        loadLine(i);
        // The first line that decides ends the scan, so decision never holds more than one bit.
        if (go_Line(0)) return;
    }
}

int FileStore::LooksLikeClass::getType() const
{
    if (decision & DecisionCSS) return TypeCSS;
    if (decision & DecisionJSON) return TypeJSON;
    if (decision & DecisionJavaScript) return TypeJavaScript;
    if (decision & DecisionLinks) return TypeLinkList;
    if (decision & DecisionHTML) return TypeHTML;
    return TypeUnknown;
}

int FileStore::getLooksLikeFileType() const
{
    // Comes first because it searches all lines, so a page that opens with a comment or script is
    // still reported as HTML.
    if (looksLikeHTML()) return TypeHTML;
    LooksLikeClass scan(*this);
    scan.go_Aux();
    return scan.getType();
}

bool FileStore::looksLikeCSS() const
{
    LooksLikeClass scan(*this);
    scan.go_Aux();
    return scan.decision == LooksLikeClass::DecisionCSS;
}

bool FileStore::looksLikeHTML() const
{
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
        const StrStore* line = lines.at(i);
        if (containsNoCase(line, u"<!doctype") || containsNoCase(line, u"<html")) return true;
    }
    return false;
}

bool FileStore::looksLikeHTML(const char16_t* path, unsigned int* flags)
{
    if (flags) *flags = 0;
    FileStore store;
    if (store.loadFileEx(path, u"rb", -1, LoadFirst2048Bytes | LoadRefuseZeroByte) != LoadSucceeded) {
        // Bit 0x1 tells a file refused as binary from other load failures; both return false.
        if (flags && store.errorRecord && store.errorRecord->getErrorNumber() == KyErr::FileIsBinary) *flags |= 0x1;
        return false;
    }
    return store.looksLikeHTML();
}

bool FileStore::looksLikeHTML2() const
{
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t* p = textOf(lines.at(i));
        while (*p && KyWide::isSpaceHTML5(*p)) ++p;
        if (!*p) continue;
        // Only the first line with content is judged; 14 is the length of the text compared.
        return KyWide::nicmp(p, u"<!doctype html", 14) == 0;
    }
    return false;
}

bool FileStore::looksLikeXML() const
{
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t* p = skipSpaces(textOf(lines.at(i)));
        if (!*p) continue;
        // The five characters are compared with case, and only on the first line that is not
        // blank.
        return KyWide::ncmp(p, u"<?xml", 5) == 0;
    }
    return false;
}

bool FileStore::looksLikeJavaScript() const
{
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t* p = skipSpaces(textOf(lines.at(i)));
        // Tested before the character loop, so "function f() {" succeeds although it contains a
        // brace. Any earlier line with < or { ends the search with false.
        if (KyWide::nicmp(p, u"function", 8) == 0) return true;
        for (; *p; ++p)
            if (*p == u'<' || *p == u'{') return false;
    }
    return false;
}

bool FileStore::looksLikeTextLinks_List(unsigned int* isMarker) const
{
    if (isMarker) *isMarker = 0;
    const size_t n = lines.size();
    if (n == 0) return false;
    size_t examined = n;
    if (n > 10) {
        examined = 10;
    } else {
        const StrStore* last = lines.at(n - 1);
        // In a short list an empty last line, as an extra line break leaves it, is not held
        // against the list: three lines with the last one empty are judged by two. With more than
        // ten lines only the first ten count.
        if (last && last->length == 0) examined = n - 1;
    }
    if (examined == 0) return false;
    const StrStore* first = lines.at(0);
    if (first && KyWide::cmp(first->c_str(), LinkListMarker) == 0) {
        if (isMarker) *isMarker = 1;
        // The marker alone is enough; the lines after it are not tested.
        return true;
    }
    for (size_t i = 0; i < examined; ++i) {
        const StrStore* line = lines.at(i);
        if (!line || !KyStuff::beginsWithNoCase(line->c_str(), const_cast<const char16_t**>(LinkSchemes)))
            return false;
    }
    return true;
}

bool FileStore::looksLikeTextLinks_Random(unsigned int* isMarker) const
{
    if (isMarker) *isMarker = 0;
    if (lines.allocated == 0) return false;
    const StrStore* first = lines.at(0);
    if (!first || first->length != 29) return false;
    for (const char16_t* marker : RandomMarkers) {
        if (KyWide::cmp(first->c_str(), marker) == 0) {
            if (isMarker) *isMarker |= 0x1;
            return true;
        }
    }
    return false;
}

// Types without an entry here, such as TypeUnknown, give null, so callers have to test the result.
const char16_t* FileStore::getExtension_Default(int type)
{
    switch (type) {
    case TypeHTML: return u"html";
    case TypeCSS: return u"css";
    case TypeJavaScript: return u"js";
    case TypeXML: return u"xml";
    case TypeJSON: return u"json";
    case TypeText: return u"txt";
    case TypeCSV: return u"csv";
    case TypeSVG: return u"svg";
    case TypeJSONLines: return u"jsonl";
    case TypeNDJSON: return u"ndjson";
    default: return nullptr;
    }
}

int FileStore::getFileTypeForExtension(const StrStore& extension)
{
    // The lists are built on the first call and kept for later ones.
    static const StrStore htmlExtensions(KyFileTypes::HTMLExtensions, StrStore::FlagExactCapacity);
    static const StrStore scriptExtensions(KyFileTypes::JavaScriptExtensions, StrStore::FlagExactCapacity);
    static const StrStore jsonExtensions(KyFileTypes::JSONExtensions, StrStore::FlagExactCapacity);
    // An empty extension has a result of its own, so callers can tell it from one that is not
    // recognised. Extensions are expected without the dot: ".css" would not equal "css".
    if (extension.length == 0) return TypeNoExtension;
    if (KyWide::icmp(extension.c_str(), u"css") == 0) return TypeCSS;
    if (KyWide::icmp(extension.c_str(), u"jsonl") == 0) return TypeJSONLines;
    if (KyWide::icmp(extension.c_str(), u"ndjson") == 0) return TypeNDJSON;
    if (KyStuff::getStringListIndex(extension, scriptExtensions, KyStuff::ListIndexSearch) >= 0) return TypeJavaScript;
    if (KyStuff::getStringListIndex(extension, jsonExtensions, KyStuff::ListIndexSearch) >= 0) return TypeJSON;
    return KyStuff::getStringListIndex(extension, htmlExtensions, KyStuff::ListIndexSearch) >= 0 ? TypeHTML
                                                                                                 : TypeUnknown;
}

int FileStore::getFileTypeFromMimeType(const StrStore& mimeType)
{
    // Compares the first 9 characters only, so parameters after the type, as in "text/html;
    // charset=utf-8", do no harm.
    return KyWide::nicmp(mimeType.c_str(), u"text/html", 9) == 0 ? TypeHTML : TypeUnknown;
}
