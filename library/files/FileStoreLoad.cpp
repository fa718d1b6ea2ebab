// FileStore: life cycle, loading with code-page detection, saving, file sizes and the binary
// line file.
#include "FileStore.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "KyCharset.h"
#include "KyConsole.h"
#include "KyEncodingPrescan.h"
#include "KyErrorNumbers.h"
#include "KyFile.h"
#include "KyMemoryStream.h"
#include "KyUtf8Check.h"
#include "KyWide.h"
#include "KyWords.h"
#include "UniCodeRangeClass.h"

namespace {

// Bits 0x1, 0x2, 0x4, 0x10, 0x20, 0x40, 0x2000 and 0x4000. Bit 0x8 is left out because the path
// loader has already used it to choose the number of open tries.
constexpr unsigned int LoadPassedOn = 0x6077;   // the flags the open-file loader hands on
constexpr unsigned int SniffLimit = 2048;       // load flag 0x20
constexpr size_t GuessWindow = 1024;            // bytes the guessers look at
// Five tries have four pauses of 200 ms between them, so a file that stays locked costs the caller
// about 800 ms of sleeping before the error is reported.
constexpr unsigned int OpenTries = 5;
constexpr unsigned int RetryMilliseconds = 200;

std::u16string systemErrorText(unsigned long code)
{
    return KyConsole::errorText(code);
}

// The range from TAB to CR is 9 to 13, so vertical tab and form feed count as well. Unlike
// isspace(), the result does not change with the locale.
bool isSpaceC(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isLetterA(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True when the zero-terminated text begins with what (ASCII letters compared without case).
bool beginsNoCaseA(const char* text, const char* what)
{
    return KyWide::nicmpA(text, what, std::strlen(what)) == 0;
}

// The first occurrence of what in the zero-terminated text, ignoring ASCII case; null when none.
const char* findNoCaseA(const char* text, const char* what)
{
    // The compare runs afresh at each position, so the cost grows with both lengths. The text must
    // end in a zero byte, since no length is passed.
    const size_t n = std::strlen(what);
    for (; *text; ++text)
        if (KyWide::nicmpA(text, what, n) == 0) return text;
    return nullptr;
}

// Names beyond the charset table count too: a page declaring "koi8-r" or "gbk" is read as browsers
// read it.
codepage_t codePageOfName(const std::u16string& name)
{
    return KyCharset::getCodePageFromLabel(name.c_str(), name.size());
}

// The first meta element's "charset=" as the declaration search has always read it: found anywhere
// after "<meta", which must not stand at the very start of the text.
codepage_t searchFirstMeta(const char* text)
{
    // A null result and a hit at the very start are both turned away; in either case the answer is
    // -1, "nothing declared".
    const char* meta = findNoCaseA(text, "<meta");
    if (!meta || meta == text) return -1;
    // The 5 skips "<meta" itself. The search is not limited to this element: it runs on to the end
    // of the text.
    const char* charset = findNoCaseA(meta + 5, "charset=");
    if (!charset) return -1;
    // The 8 is the length of "charset=". From there at most 32 bytes, or fewer if the zero byte
    // comes first, are looked at for blanks, quote and name together.
    const char* p = charset + 8;
    const char* end = p;
    while (*end && end - p < 32) ++end;
    while (p < end && isSpaceC(static_cast<unsigned char>(*p))) ++p;
    if (p >= end) return -1;
    // A quote of either kind is stepped over. Without one, the value has to start with a letter,
    // so "charset=8859" gives -1.
    if (*p == '"' || *p == '\'')
        ++p;
    else if (!isLetterA(static_cast<unsigned char>(*p)))
        return -1;
    // The name ends at the first byte that is not a letter, digit, '_' or '-', so the closing
    // quote needs no matching: from "utf-8">" the loop collects "utf-8" and stops at the quote.
    std::u16string name;
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!(isLetterA(c) || (c >= '0' && c <= '9') || c == '_' || c == '-')) break;
        name.push_back(c);
    }
    return codePageOfName(name);
}

// The declaration search after the marks: XML declaration, HTML meta charset, CSS @charset. size
// counts the data's bytes (0: up to its zero byte).
codepage_t searchDeclaration(const char* data, unsigned long long size, int mode)
{
    // Leading blanks are skipped for the tests of how the text begins. The data has to end in a
    // zero byte, because this loop and the scans below stop there and not at size.
    const char* text = data;
    while (isSpaceC(static_cast<unsigned char>(*text))) ++text;

    // Once the text begins with "<?xml", this branch gives the final answer. A declaration without
    // a usable encoding returns -1, and neither the HTML nor the CSS search is tried.
    if (std::strncmp(text, "<?xml", 5) == 0) {
        const char* p = text + 5;
        // The declaration has to close on its first line; a line end or the zero byte before '>'
        // ends the search with -1.
        for (;; ++p) {
            if (*p == 0 || *p == '\r' || *p == '\n') return -1;
            if (*p == '>') break;
        }
        // Looking back one byte stays inside the text, since p starts five bytes in.
        if (p[-1] != '?') return -1;
        const std::u16string declaration = KyWide::fromLatin1(std::string_view(text, static_cast<size_t>(p - text + 1)));
        const long long at = KyStuff::getStringStartIndexNoCase(declaration.c_str(), u"encoding");
        if (at < 0) return -1;
        // The 8 is the length of "encoding". The name is what stands between the next two double
        // quotes: encoding="iso-8859-1" yields iso-8859-1.
        const size_t open = declaration.find(u'"', static_cast<size_t>(at) + 8);
        if (open == std::u16string::npos) return -1;
        const size_t close = declaration.find(u'"', open + 1);
        if (close == std::u16string::npos) return -1;
        return codePageOfName(declaration.substr(open + 1, close - open - 1));
    }

    if (mode == 1 || beginsNoCaseA(text, "<!DOCTYPE ") || beginsNoCaseA(text, "<html") ||
        beginsNoCaseA(text, "<?php")) {
        // What a browser finds decides; the first meta's "charset=" still answers where the
        // prescan finds nothing. A style sheet read as HTML still has its @charset rule below.
        const size_t length = size ? static_cast<size_t>(size) : std::strlen(data);
        // The prescan gets the data from its first byte, with the leading blanks, while
        // searchFirstMeta() gets the text after them. That matters for its rule that "<meta" must
        // not stand at the very start.
        codepage_t cp = KyEncodingPrescan::prescan(data, length);
        if (cp < 0) cp = searchFirstMeta(text);
        if (cp >= 0) return cp;
    }

    // The rule has to stand at the start of the text in lower case, with both quotes on the same
    // line. For @charset "iso-8859-2"; the first quote sets open and the second ends the name.
    if (std::strncmp(text, "@charset", 8) == 0) {
        const char* p = text + 8;
        const char* open = nullptr;
        for (;; ++p) {
            if (*p == 0 || *p == '\r' || *p == '\n') return -1;
            if (*p == '"') {
                if (!open) {
                    open = p;
                    continue;
                }
                return codePageOfName(KyWide::fromLatin1(std::string_view(open + 1, static_cast<size_t>(p - open - 1))));
            }
        }
    }
    return -1;
}

// The first index from pos on whose unit is below 14 (a line end, a zero or another control), or
// n. Four units are tested at a time: a unit below 14 sets the high bit of its lane in
// (x - 14 per lane) & ~x, and units from 0x8000 on never do because ~x clears that bit.
size_t skipToControl(const char16_t* t, size_t pos, size_t n)
{
    constexpr uint64_t ones = 0x0001000100010001ULL;
    constexpr uint64_t highs = 0x8000800080008000ULL;
    // For a line feed the lane holds 0x000A - 14 = 0xFFFC, whose high bit is set, so the block
    // stops the loop; for 'A' it holds 0x0033 and passes. A borrow can also mark the lane above,
    // but that takes a lane that really is below 14, so the test of the whole block stays right.
    while (pos + 4 <= n) {
        uint64_t x;
        // Copying through memcpy lets t + pos have any char16_t alignment and avoids reading the
        // units through a pointer of another type.
        std::memcpy(&x, t + pos, sizeof x);
        if (((x - ones * 14) & ~x & highs) != 0) break;
        pos += 4;
    }
    while (pos < n && t[pos] >= 14) ++pos;
    // The loop before this finds the exact unit within a stopped block and also covers the last
    // one to three units, which do not fill a block.
    return pos;
}

// Of the units below 0x20, TAB, LF, FF and CR are text and vertical tab (11) is not. Surrogates
// pass here; pairing them is left to testTextUnicode(), which sees the neighbouring unit.
bool isTextUnit(uint32_t u)
{
    if (u < 0x20) return u == 9 || u == 10 || u == 12 || u == 13;
    return u != 0x7F && u != 0xFFFE && u != 0xFFFF;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

void FileStore::initLineState()
{
    // Loaded length and last line number start as -1, meaning not known, while the open flag
    // starts as 0. reset() writes the same three values, so a new store and a reset one look
    // alike.
    lineState = IntStoreW(3, -1);
    lineState[StateLastLineOpen] = 0;
}

FileStore::FileStore()
{
    initLineState();
}

// Delegating to the default constructor gives the assignment initialised members to reset. It also
// means the destructor runs if the assignment throws, so whatever was copied until then is
// released.
FileStore::FileStore(const FileStore& other) : FileStore()
{
    *this = other;
}

FileStore::FileStore(FileStore&& other) : FileStore()
{
    *this = std::move(other);
}

// Both pointers are owned by this store, and either may be null. Code that hands one on has to
// null it here, as the move assignment does.
FileStore::~FileStore()
{
    delete errorRecord;
    delete fileName;
}

FileStore& FileStore::operator=(const FileStore& other)
{
    // Without this test reset(0) would empty the very lines that are about to be copied.
    if (&other == this) return *this;
    reset(0);
    const size_t n = other.lines.size();
    lines.reserve(n);
    // A null entry in the other store becomes an empty line, so line numbers stay the same. Each
    // line gets its own buffer; addLineCopy() ends a line at its first zero character.
    for (size_t i = 0; i < n; ++i) {
        const StrStore* line = other.lines.at(i);
        if (line)
            addLineCopy(line->buffer, line->length);
        else
            addLineCopy(nullptr, 0);
    }
    if (other.errorRecord) {
        if (!errorRecord) errorRecord = new ErrorStore2;
        *errorRecord = *other.errorRecord;
    }
    // reset(0) has already deleted and nulled fileName, so the assignment leaks nothing.
    if (other.fileName) fileName = new StrStore(*other.fileName);
    lineState = other.lineState;
    codePage = other.codePage;
    hasBOM = other.hasBOM;
    wholeText = other.wholeText;
    eolType = other.eolType;
    return *this;
}

FileStore& FileStore::operator=(FileStore&& other)
{
    if (&other == this) return *this;
    // What this store held is released first. From here on, the pointers taken over must be nulled
    // in the other store, or both destructors would delete the same objects.
    reset(0);
    lines = std::move(other.lines);
    delete errorRecord;
    errorRecord = other.errorRecord;
    other.errorRecord = nullptr;
    fileName = other.fileName;
    other.fileName = nullptr;
    lineState.move(other.lineState);
    wholeText.move(other.wholeText);
    codePage = other.codePage;
    hasBOM = other.hasBOM;
    eolType = other.eolType;
    // The other store stays usable: what it gave away is back in its initial state.
    other.initLineState();
    // A pointer to the current line's text and a cursor would otherwise still refer to lines that
    // now belong to this store.
    other.currentLineText = nullptr;
    other.cursor = SpecificLocation(-1, 1, -1);
    return *this;
}

// Flag 1 keeps the error record. loadFileEx() uses it after a failed load, so the half-loaded text
// goes but the caller can still read what went wrong.
void FileStore::reset(unsigned int flags)
{
    delete fileName;
    fileName = nullptr;
    wholeText.reset(true);
    // This also clears the declaration mode, which is why loadFileEx() saves the mode before a
    // reset and puts it back afterwards.
    declarationMode = 0;
    // The array can have fewer than three slots, for instance after its content was moved away;
    // writing by index is done only when all three exist.
    if (lineState.count < 3)
        initLineState();
    else {
        lineState[StateLoadedLength] = -1;
        lineState[StateLastLineNumber] = -1;
        lineState[StateLastLineOpen] = 0;
    }
    cursor = SpecificLocation(-1, 1, -1);
    lines.clear();
    if (!(flags & 1)) {
        delete errorRecord;
        errorRecord = nullptr;
    }
    currentLineText = nullptr;
    codePage = 0;
    // A store without a loaded file counts as having a mark, so a later save asks for one unless
    // its flags or arguments say otherwise. writeLines() writes it just for UTF-8 and UTF-16.
    hasBOM = true;
    eolType = 0;
}

void FileStore::shrink_to_fit()
{
    if (fileName) fileName->shrink_to_fit2();
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i)
        if (StrStore* line = lines.at(i)) line->shrink_to_fit2();
    // The array of line pointers is shrunk only when it is not marked sparse; the lines themselves
    // have been shrunk in either case.
    if (!lines.sparse) lines.shrinkArrayLength();
    wholeText.shrink_to_fit();
}

unsigned long long FileStore::getSizeOf() const
{
    // The result is an estimate: a fixed 200, the size each line reports, and 8 for every
    // allocated pointer slot. With no lines and 16 slots it gives 200 + 128 = 328.
    unsigned long long size = 200;
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i)
        if (const StrStore* line = lines.at(i)) size += line->getSizeOf();
    return size + 8ULL * lines.allocated;
}

void FileStore::setError(int number, const char16_t* text)
{
    // The record is created on the first error, so a store that never failed has none. A null or
    // empty text sets just the number.
    if (!errorRecord) errorRecord = new ErrorStore2;
    if (text && *text)
        errorRecord->setError(number, text);
    else
        errorRecord->setErrorNumber(number);
}

void FileStore::addLineCopy(const char16_t* text, size_t count)
{
    // count is an upper bound: the copy ends at the first zero character, so "ab", zero, "cd" with
    // count 5 gives the line "ab". A null text gives an empty line, whatever count says.
    size_t n = 0;
    if (text)
        while (n < count && text[n] != 0) ++n;
    addLineExact(text, n);
}

void FileStore::addLineExact(const char16_t* text, size_t n)
{
    // One unit more than the text is asked for, to hold the closing zero.
    auto* line = new StrStore(0, n + 1);
    // With n = 0 the text may be null, as it is when addLineCopy() adds an empty line, and memcpy
    // must not be given a null pointer.
    if (n) std::memcpy(line->buffer, text, n * sizeof(char16_t));
    line->buffer[n] = 0;
    line->length = n;
    // The list takes ownership once add() returns. If add() throws, the line belongs to nobody yet
    // and has to be deleted here before the exception goes on.
    try {
        lines.add(line);
    } catch (...) {
        delete line;
        throw;
    }
}

// ---------------------------------------------------------------- loading

int FileStore::loadFileEx(const char16_t* path, const char16_t* mode, codepage_t requested, unsigned int flags)
{
    // A null path fails without setting an error, so the error record is no guide in this case.
    if (!path) return LoadFailed;
    // A path in double quotes is opened without them: "a b.txt" in quotes becomes a b.txt. A lone
    // quote has n = 0 and is taken as part of the name.
    if (path[0] == u'"') {
        const char16_t* inner = path + 1;
        const size_t n = KyWide::len(inner);
        if (n > 0 && inner[n - 1] == u'"') {
            const std::u16string unquoted(inner, n - 1);
            return loadFileEx(unquoted.c_str(), mode, requested, flags);
        }
    }
    // Flag 0x8 asks for several tries, which helps when another program holds the file for a
    // moment.
    const unsigned long long tries = (flags & 0x8) ? OpenTries : 1;
    std::FILE* file = nullptr;
    unsigned long error = 0;
    for (unsigned long long i = 0; i < tries; ++i) {
        if (i > 0) KyFile::sleepMilliseconds(RetryMilliseconds);
        file = KyFile::open(path, mode ? mode : u"rb");
        if (file) break;
        // The code is taken right after the failed open, before the next pause or call can replace
        // it. After several tries the last failure is the one reported.
        error = KyConsole::lastError();
    }
    // When the file can't be opened the store has not been reset, so earlier lines, text and file
    // name are still there beside the new error.
    if (!file) {
        setError(KyErr::FileOpenFailed, KyWide::format(u"can't open \"%s\" in %I64u try(ies); error %d: %s", path,
                                                       tries, static_cast<int>(error), systemErrorText(error).c_str()));
        return LoadFailed;
    }
    // The stream is not closed by the inner call, because it is closed just below whatever the
    // result is.
    const int result = loadFileEx(file, false, requested, flags);
    KyFile::close(file);
    // The name is set after loading because the inner call resets the store and with it the name.
    // It is set after a failed load too. Nulling the pointer first keeps the destructor from
    // deleting it twice if new throws.
    delete fileName;
    fileName = nullptr;
    fileName = new StrStore(path);
    return result;
}

// The stream is taken by reference so that close can null the caller's pointer after closing it,
// which keeps the caller from using a closed stream.
int FileStore::loadFileEx(std::FILE*& file, bool close, codepage_t requested, unsigned int flags)
{
    if (!file) {
        setError(KyErr::FileNoStream, u"loadFileEx() passed a nullptr FILE *");
        return LoadFailed;
    }
    // The mode is set before loading and must outlive the reset, since the declaration search in
    // loadWholeFile() reads it.
    const int32_t mode = declarationMode;
    reset(0);
    declarationMode = mode;
    const int result = loadWholeFile(file, requested, flags & LoadPassedOn);
    if (close) {
        KyFile::close(file);
        file = nullptr;
    }
    // A failed load leaves no partial text behind. reset(1) keeps the error record that
    // loadWholeFile() filled, and the mode is put back for another attempt.
    if (result != LoadSucceeded) {
        reset(1);
        declarationMode = mode;
        return LoadFailed;
    }
    parseWholeFile();
    return LoadSucceeded;
}

int FileStore::loadWholeFile(std::FILE* file, codepage_t requested, unsigned int flags)
{
    // The size comes from seeking to the end, so the stream has to be seekable, and reading starts
    // at byte 0 wherever the caller had left it.
    if (!KyFile::seek(file, 0, SEEK_END)) {
        setError(KyErr::FileSeekEndFailed, u"fseek() failed in loadWholeFile()");
        return LoadFailed;
    }
    const int64_t size = KyFile::tell(file);
    if (size < 0) {
        setError(KyErr::FileTellFailed, u"ftell() failed in loadWholeFile()");
        return LoadFailed;
    }
    if (!KyFile::seek(file, 0, SEEK_SET)) {
        setError(KyErr::FileSeekStartFailed, u"fseek() failed in loadWholeFile()");
        return LoadFailed;
    }
    // An empty file is a success with no lines. Code page and mark keep the values from the reset:
    // 0 and true.
    if (size == 0) {
        wholeText.reset(true);
        loadedLength() = 0;
        return LoadSucceeded;
    }
    uint64_t count = static_cast<uint64_t>(size);
    // With flag 0x20 a longer file is cut to its first 2048 bytes, and the store then holds lines
    // from that part alone.
    if ((flags & 0x20) && count > SniffLimit) count = SniffLimit;
    // Two bytes are added below; this keeps the sum from wrapping where size_t is narrower than
    // the file size.
    if (count > SIZE_MAX - 2) {
        setError(KyErr::FileNoMemory, u"new char[] failed in loadWholeFile()");
        return LoadFailed;
    }
    // The nothrow form turns a lack of memory into an error number and LoadFailed, like the other
    // failures here, instead of an exception.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[count + 2]);
    if (!buffer) {
        setError(KyErr::FileNoMemory, u"new char[] failed in loadWholeFile()");
        return LoadFailed;
    }
    // Fewer bytes than the measured size count as a failure, for instance when the file became
    // shorter after it was measured.
    if (KyFile::read(file, buffer.get(), count) != count) {
        setError(KyErr::FileReadFailed, u"fread() failed in loadWholeFile()");
        return LoadFailed;
    }
    // Two zero bytes end the data both as a byte string and as UTF-16. The decoder below is told
    // count + 2 and takes the two off again.
    buffer[count] = 0;
    buffer[count + 1] = 0;
    return loadWholeFile(buffer.get(), count + 2, requested, flags);
}

void FileStore::decodeUtf16(const char* bytes, size_t count, bool bigEndian)
{
    // A last odd byte is dropped by the division.
    const size_t units = count / 2;
    // The text ends at the first U+0000. Both bytes must be zero for that: the 41 00 of an 'A' in
    // little-endian data goes on.
    size_t k = 0;
    while (k < units && (bytes[2 * k] != 0 || bytes[2 * k + 1] != 0)) ++k;
    auto* text = static_cast<char16_t*>(std::malloc((k + 1) * sizeof(char16_t)));
    if (!text) throw EOutOfMemoryError(u"FileStore::loadWholeFile()");
    const bool swap = bigEndian == (std::endian::native == std::endian::little);
    if (!swap) {
        std::memcpy(text, bytes, k * sizeof(char16_t));
    } else {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i < k; ++i)
            text[i] = static_cast<char16_t>((b[2 * i] << 8) | b[2 * i + 1]);
    }
    text[k] = 0;
    wholeText.setString3_WithMallocString(text, static_cast<long long>(k));
    // This counts the units in the data, including those after a zero unit that were not decoded,
    // and is held at INT_MAX because the slot is an int.
    loadedLength() = units > INT_MAX ? INT_MAX : static_cast<int>(units);
}

int FileStore::loadWholeFile(char* data, unsigned long long size, codepage_t requested, unsigned int flags)
{
    // size includes two closing zero bytes that the caller has to supply, as the stream version
    // does. size 2 is therefore empty data, with n = 0.
    if (!data || size < 2) return LoadFailed;
    const unsigned long long n = size - 2;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);

    // With flag 0x40 a zero byte makes the load fail. This comes before the mark tests, so UTF-16
    // text with ASCII characters in it is refused too, mark or no mark.
    if ((flags & 0x40) && KyStuff::containsNull(bytes, n)) {
        setError(KyErr::FileIsBinary, u"stream is binary");
        return LoadFailed;
    }

    codepage_t cp = 0;
    bool decided = false;     // a mark, a declaration or a requested UTF-8 is final
    // A byte-order mark outranks the code page the caller asked for, which outranks a declaration
    // in the text. The first of them that is present ends this chain.
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        cp = KyCodePage::CP_UTF8;
        decided = true;
        hasBOM = true;
    } else if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        cp = 1201;
        decided = true;
        hasBOM = true;
    } else if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        cp = 1200;
        decided = true;
        hasBOM = true;
    } else if (requested >= 0) {
        // Any requested page other than UTF-8 is still open to the UTF-16 test below: asked for
        // 1252, the bytes 48 00 69 00 are loaded as 1200 all the same.
        cp = requested;
        decided = requested == KyCodePage::CP_UTF8;
    } else {
        codepage_t declared = -1;
        // Size 0 skips the mark tests in there, which were made above, and lets the declaration
        // search run to the closing zero byte.
        if ((flags & 0x4) && loadWholeFile_SetCodePage(data, 0, declared, declarationMode, nullptr, 0)) {
            cp = declared;
            decided = true;
        }
    }
    // UTF-16 data has an even number of bytes, so odd sizes are not tested. Flag 0x2 turns the
    // test off.
    if (!decided && n % 2 == 0 && !(flags & 0x2)) {
        const unsigned int found = testTextUnicode(data, n);
        if (found & (TextUnicodeAscii16 | TextUnicodeSignature | TextUnicodeNullBytes)) {
            cp = 1200;
            hasBOM = (found & TextUnicodeSignature) != 0;
        }
    }
    // Flag 0x10 changes page 0 to UTF-8 whether 0 was requested or is just what was left when
    // nothing was found. The bytes still have to pass the UTF-8 check below unless flag 0x2000 is
    // set.
    if ((flags & 0x10) && cp == 0) cp = KyCodePage::CP_UTF8;
    // Here UTF-8 is chosen on the evidence of the bytes: if they are not well formed, cp stays 0
    // and the text is read as ANSI, where flag 0x10 would end in an error.
    if ((flags & LoadUndeclaredUtf8) && !decided && cp == 0) {
        const char16_t* message = nullptr;
        int kind = 0;
        KyUnicode::is_utf8(bytes, n, &message, &kind);
        if (kind == 0) cp = KyCodePage::CP_UTF8;
    }

    wholeText.dropLocations();
    bool converted = true;
    if (cp == KyCodePage::CP_UTF8) {
        const char* text = data;
        unsigned long long count = n;
        // The mark is taken off here so that it does not become a U+FEFF at the start of the first
        // line.
        if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            text += 3;
            count -= 3;
        }
        // Flag 0x2000 skips the check. Without it, malformed UTF-8 fails the load with the
        // checker's message and no text is set.
        if (!(flags & 0x2000)) {
            KyUnicode::CheckEncodingArgsClass check;
            check.data = text;
            check.dataSize = count;
            check.codePage = KyCodePage::CP_UTF8;
            if (!check.checkEncoding()) {
                StrStore message;
                if (check.errors) check.errors->getError(message);
                setError(KyErr::FileInvalidUtf8, message.c_str());
                return LoadFailed;
            }
        }
        wholeText.setStringFromCodePage(text, static_cast<long long>(count), KyCodePage::CP_UTF8,
                                        StrStore::CodePageBomHandled);
        // For UTF-8 the loaded length is that of the converted text in UTF-16 units; for page 0
        // below it is the number of bytes.
        loadedLength() = wholeText.length > INT_MAX ? INT_MAX : static_cast<int>(wholeText.length);
    } else if (cp == 1200 || cp == 1201) {
        const bool big = cp == 1201;
        const char* text = data;
        unsigned long long count = n;
        // The mark is removed only when it has the byte order being decoded: FE FF for 1201, FF FE
        // for 1200.
        if (count >= 2 && bytes[0] == (big ? 0xFE : 0xFF) && bytes[1] == (big ? 0xFF : 0xFE)) {
            text += 2;
            count -= 2;
        }
        decodeUtf16(text, static_cast<size_t>(count), big);
    } else if (cp == 0) {
        if (!(flags & 0x2000)) {
            KyUnicode::CheckEncodingArgsClass check;
            check.data = data;
            check.dataSize = n;
            check.codePage = 0;
            if (!check.checkEncoding()) {
                StrStore message;
                if (check.errors) check.errors->getError(message);
                setError(KyErr::FileNotAnsiText, message.c_str());
                return LoadFailed;
            }
        }
        // The conversion stops at the first zero byte, while loadedLength() below still gets all n
        // bytes. A caller can tell from a loaded length beyond the text's that something was cut.
        const void* zero = std::memchr(data, 0, n);
        const size_t k = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : static_cast<size_t>(n);
        wholeText.setStringFromCodePage(data, static_cast<long long>(k), KyCodePage::CP_ACP,
                                        StrStore::CodePageBomHandled);
        loadedLength() = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    } else {
        // A negative result means the page is unknown or the bytes don't fit it. The steps after
        // this still run, but the method then returns LoadFailed and the stream version resets the
        // store.
        if (wholeText.setStringFromCodePage(data, static_cast<long long>(n), cp, StrStore::CodePageBomHandled) < 0) {
            setError(KyErr::FileDecodeFailed,
                     KyWide::format(u"setStringFromCodePage() failed in loadWholeFile(), document encoding error or "
                                    u"unsupported codepage %d?",
                                    static_cast<int>(cp)));
            converted = false;
        }
        loadedLength() = wholeText.length > INT_MAX ? INT_MAX : static_cast<int>(wholeText.length);
    }

    codePage = cp;
    if (flags & 0x1) {
        // "\r\r\n" becomes "\r" in one pass.
        char16_t* t = wholeText.buffer;
        // The text is rewritten in place. out never passes i, so no unit is overwritten before it
        // is read: "a\r\r\nb" shrinks from 5 units to the 3 of "a\rb". The loaded length set above
        // keeps the count from before.
        const size_t len = wholeText.length;
        size_t out = 0;
        for (size_t i = 0; i < len;) {
            if (t[i] == u'\r' && i + 2 < len && t[i + 1] == u'\r' && t[i + 2] == u'\n') {
                t[out++] = u'\r';
                i += 3;
            } else {
                t[out++] = t[i++];
            }
        }
        if (t) t[out] = 0;
        wholeText.length = out;
    }
    return converted ? LoadSucceeded : LoadFailed;
}

void FileStore::parseWholeFile()
{
    lines.clear();
    lastLineOpen() = 0;
    eolType = 0;
    wholeText.cursor = 0;
    const char16_t* t = wholeText.buffer;
    const size_t n = wholeText.length;
    size_t pos = 0;
    bool first = true;
    // A line end closes a line but does not open another, so "a\nb" and "a\nb\n" both give two
    // lines, and empty text gives none.
    while (pos < n) {
        size_t e = pos;
        size_t zero = SIZE_MAX;
        for (;;) {
            // The skip also stops at TAB and other controls below 14. Those are part of the line,
            // so the loop steps over them and goes on.
            e = skipToControl(t, e, n);
            if (e >= n) break;
            const char16_t c = t[e];
            if (c == u'\n' || c == u'\r') break;
            // Just the first zero is remembered. The scan goes on to the line end, so what follows
            // the zero on this line is dropped and the next line starts in the right place.
            if (c == 0 && zero == SIZE_MAX) zero = e;
            ++e;
        }
        // A zero character cuts its line; the following lines are kept.
        addLineExact(t + pos, (zero != SIZE_MAX ? zero : e) - pos);
        // The kinds are 1 for CR alone, 2 for LF, 3 for CR LF, and 0 for a last line without an
        // end.
        StrStore::EOLType kind = 0;
        if (e == n) {
            pos = n;
        } else if (t[e] == u'\n') {
            kind = 2;
            pos = e + 1;
        } else if (e + 1 < n && t[e + 1] == u'\n') {
            kind = 3;
            pos = e + 2;
        } else {
            kind = 1;
            pos = e + 1;
        }
        // The first line's end stands for the whole text. In "a\nb\r\n" it is kind 2, though the
        // second line ends in CR LF.
        if (first && kind != 0) eolType = kind;
        first = false;
    }
    wholeText.cursor = n;
}

void FileStore::loadString(const KyStuff::StringBase& text)
{
    // The caller may pass wholeText itself to have it split again; copying it onto itself is
    // avoided. Code page and mark are left as they are.
    if (&text != &wholeText) wholeText.setStringAndStringLength(text.buffer, static_cast<long long>(text.length));
    wholeText.dropLocations();
    parseWholeFile();
}

// ---------------------------------------------------------------- code-page guessing

bool FileStore::loadWholeFile_SetCodePage(const char* data, unsigned long long size, codepage_t& found, int mode,
                                          unsigned int* bomFlags, unsigned int flags)
{
    if (bomFlags) *bomFlags = 0;
    if (!data) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    // Each mark test needs size to cover its bytes, so size 0 goes straight on to the declaration
    // search. found is written only when the result is true.
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        found = KyCodePage::CP_UTF8;
        if (bomFlags) *bomFlags = BomUtf8;
        return true;
    }
    // UTF-32 marks before UTF-16's: FF FE 00 00 is read as UTF-32, not as UTF-16 starting with a
    // zero. The mark flags have no bit for them.
    if (size >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        found = 12000;
        return true;
    }
    if (size >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        found = 12001;
        return true;
    }
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        found = 1201;
        if (bomFlags) *bomFlags = BomUtf16BE;
        return true;
    }
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        found = 1200;
        if (bomFlags) *bomFlags = BomUtf16LE;
        return true;
    }
    if (bomFlags) *bomFlags = BomNone;
    // With flag 1 the data is taken to be UTF-16 and just its byte order is in question. The
    // answer is 1200 or 1201, and no declaration is looked for.
    if ((flags & 1) && size != 0) {
        // Aligned units for the byte-order test, which looks at no more than 1,024 of them.
        char16_t units[1024];
        const size_t count = static_cast<size_t>(std::min<unsigned long long>(size / 2, 1024));
        std::memcpy(units, data, count * sizeof(char16_t));
        found = KyUnicode::looksLikeLittleEndian(units, count) ? 1200 : 1201;
        return true;
    }
    // No mark was found, so the text itself is searched; from here on the data has to end in a
    // zero byte, even where size is given.
    const codepage_t cp = searchDeclaration(data, size, mode);
    if (cp < 0) return false;
    found = cp;
    return true;
}

codepage_t FileStore::guessCodePageFromFile(const char16_t* path, int mode, unsigned int* bomFlags, unsigned int flags)
{
    if (bomFlags) *bomFlags = 0;
    if (!path || !*path) return -1;
    std::string bytes;
    // Only the start of the file is read, so a declaration beyond the first 1024 bytes is not
    // found.
    if (!KyFile::readPrefix(path, u"r", GuessWindow, bytes)) return -1;
    const unsigned long long count = bytes.size();
    // The added zero ends the declaration search and is not part of count, which was taken before.
    bytes.push_back(0);
    codepage_t cp = -1;
    return loadWholeFile_SetCodePage(bytes.data(), count, cp, mode, bomFlags, flags) ? cp : -1;
}

codepage_t FileStore::guessCodePageFromStream(const KyMemoryStream* stream, int mode, unsigned int* bomFlags,
                                              unsigned int flags)
{
    if (bomFlags) *bomFlags = 0;
    if (!stream || stream->Size() == 0) return -1;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(stream->Size(), GuessWindow));
    // The bytes are copied because the zero that ends the search can't be written into the
    // caller's stream.
    std::string bytes(stream->Memory(), count);
    bytes.push_back(0);
    codepage_t cp = -1;
    return loadWholeFile_SetCodePage(bytes.data(), count, cp, mode, bomFlags, flags) ? cp : -1;
}

// No copy is made here, so the caller's data must already end in a zero byte. With size 0 the mark
// tests are skipped.
codepage_t FileStore::guessCodePageFromStream(const char* data, unsigned long long size, int mode)
{
    codepage_t cp = -1;
    return loadWholeFile_SetCodePage(data, size, cp, mode, nullptr, 0) ? cp : -1;
}

// These are UTF-16 (1200 little-endian, 1201 big-endian), UTF-32 (12000 and 12001 likewise), UTF-7
// (65000) and UTF-8 (65001).
bool FileStore::isUnicodeCodePage(int cp)
{
    return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001 || cp == 65000 || cp == 65001;
}

void FileStore::setBOMOutFlagsForCodePage(codepage_t cp, unsigned int& flags)
{
    // The flags are overwritten, not added to. Pages without a mark flag give 0, and the UTF-32
    // pages are among them.
    flags = cp == 65001 ? BomUtf8 : cp == 1201 ? BomUtf16BE : cp == 1200 ? BomUtf16LE : 0;
}

// The statistics test for UTF-16 little-endian text without a byte-order mark. It reads the first
// 4,096 bytes (a last odd byte left out) as little-endian units and reports:
//  - TextUnicodeSignature when the first unit is U+FEFF;
//  - TextUnicodeAscii16 when every unit is zero-extended ASCII text: TAB, LF, FF, CR or
//    0x20..0x7E;
//  - TextUnicodeNullBytes when the units read as text and the zero bytes sit where UTF-16 LE puts
//    them: no unit is a control other than TAB, LF, FF and CR (U+0000 included), U+FFFE or U+FFFF,
//    no surrogate is unpaired, more zero bytes are high bytes (odd offsets) than low bytes, and
//    some unit is LF, CR or a space.
// So bytes without any zero byte never pass: ANSI and UTF-8 text is not misread as UTF-16, and
// binary data fails on its control units. Looking at a fixed window keeps the test independent of
// the file size.
unsigned int FileStore::testTextUnicode(const char* data, unsigned long long size)
{
    if (!data) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    const size_t units = static_cast<size_t>(std::min<unsigned long long>(size, TextUnicodeWindow) / 2);
    if (units == 0) return 0;
    unsigned int found = 0;
    if ((b[0] | (b[1] << 8)) == 0xFEFF) found |= TextUnicodeSignature;

    bool ascii = true;
    bool text = true;
    bool separator = false;
    size_t zeroHigh = 0;
    size_t zeroLow = 0;
    for (size_t i = 0; i < units; ++i) {
        // The unit is put together from its bytes, so the result is the same on machines of either
        // byte order.
        const uint32_t u = b[2 * i] | (static_cast<uint32_t>(b[2 * i + 1]) << 8);
        // For 'A', bytes 41 00, the high byte is the zero one. In big-endian text the zeros fall
        // on the low side, which makes zeroLow the larger count and the last test below fail.
        if (b[2 * i] == 0) ++zeroLow;
        if (b[2 * i + 1] == 0) ++zeroHigh;
        if (u == 10 || u == 13 || u == 32) separator = true;
        if (!(u < 0x7F && isTextUnit(u))) ascii = false;
        if (!isTextUnit(u)) {
            text = false;
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate that is the last unit looked at is accepted, because its partner
            // may lie just outside the window.
            if (i + 1 < units) {
                const uint32_t next = b[2 * i + 2] | (static_cast<uint32_t>(b[2 * i + 3]) << 8);
                if (next < 0xDC00 || next > 0xDFFF)
                    text = false;
                else
                    ++i;   // the pair is whole; its low unit has no zero byte to count
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            text = false;
        }
    }
    if (ascii) found |= TextUnicodeAscii16;
    // For "a b" as 61 00 20 00 62 00 the space sets separator, and there are three high zeros
    // against no low ones, so the bit is set. A text without a space or line end can still be
    // recognised through the ASCII bit.
    if (text && separator && zeroHigh > zeroLow) found |= TextUnicodeNullBytes;
    return found;
}

codepage_t FileStore::guessMarklessUtf16(const char* data, unsigned long long size)
{
    // An odd size can't be whole units, so -1 is returned without testing.
    if (!data || size < 2 || size % 2 != 0) return -1;
    const size_t window = static_cast<size_t>(std::min<unsigned long long>(size, TextUnicodeWindow));
    // The signature bit is left out: marked text is not what this method looks for.
    auto passes = [](unsigned int bits) { return (bits & (TextUnicodeAscii16 | TextUnicodeNullBytes)) != 0; };
    // Little-endian is tried first, on the bytes as they are. The swapped copy is made only if
    // that fails.
    if (passes(testTextUnicode(data, window))) return 1200;
    // Big-endian units are the little-endian test's with each pair's bytes swapped.
    std::string swapped(data, window);
    for (size_t i = 0; i + 1 < window; i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    if (passes(testTextUnicode(swapped.data(), window))) return 1201;
    return -1;
}

codepage_t FileStore::claimedCodePage(const char* data, size_t size, unsigned int* bomFlags)
{
    if (bomFlags) *bomFlags = 0;
    // The declaration search reads a zero-terminated window of the first bytes, as HTML.
    std::string window(data ? data : "", data ? std::min(size, GuessWindow) : 0);
    const size_t count = window.size();
    window.push_back(0);
    codepage_t cp = -1;
    // The page stays -1 when the window is empty, as it is for null data, and when neither a mark
    // nor a declaration is found. Mode 1 makes the HTML search run whatever the text begins with.
    return count && loadWholeFile_SetCodePage(window.data(), count, cp, 1, bomFlags, 0) ? cp : -1;
}

codepage_t FileStore::documentCodePage(const char* data, size_t size, unsigned int* bomFlags)
{
    // The tests run from the strongest sign to the weakest: a mark or declaration, then UTF-16 by
    // its zero bytes, then well-formed UTF-8, and ANSI for the rest.
    if (const codepage_t claimed = claimedCodePage(data, size, bomFlags); claimed >= 0) return claimed;
    // UTF-16 without a mark (as Save with Encoding writes it by default) is known by its zero bytes.
    if (const codepage_t markless = guessMarklessUtf16(data, size); markless >= 0) return markless;
    const char16_t* message = nullptr;
    int kind = 0;
    // This looks at all of the data and has to follow the UTF-16 test: ASCII text in UTF-16
    // consists of bytes below 0x80, zeros included, which are well-formed UTF-8 too.
    KyUnicode::is_utf8(reinterpret_cast<const unsigned char*>(data ? data : ""), data ? size : 0, &message, &kind);
    return kind == 0 ? KyCodePage::CP_UTF8 : KyCodePage::CP_ACP;
}

codepage_t FileStore::documentCodePageOfFile(const char16_t* path)
{
    if (!path || !*path) return -1;
    KyMemoryStream bytes;
    try {
        // The whole file is loaded, because the UTF-8 test needs all of it. Whatever is thrown
        // while loading becomes -1, so a file that can't be read is told apart from ANSI, which is
        // CP_ACP.
        bytes.LoadFromFile(path);
    } catch (...) {
        return -1;
    }
    return documentCodePage(bytes.Memory(), static_cast<size_t>(bytes.Size()), nullptr);
}

// ---------------------------------------------------------------- saving

namespace {

// Encodes text into a block buffer that is written out in large pieces.
class LineWriter {
public:
    // The stream is borrowed: the writer neither closes it nor writes out its last block by
    // itself, so finish() has to be called at the end.
    LineWriter(std::FILE* file, codepage_t codePage) : file(file), codePage(codePage) {}

    // False when the bytes could not be written (errno set) or not converted (converted false).
    bool put(const char16_t* text, size_t count)
    {
        while (count > 0) {
            // Long lines go in pieces; a piece never ends between the two units of a pair.
            size_t piece = count;
            // Stateful pages are left whole, since cutting their text would start a new conversion
            // in the middle.
            if (piece > PieceUnits && !isStateful()) {
                piece = PieceUnits;
                // If unit 65536 is a high surrogate the piece becomes 65535 units, and the pair
                // begins the next one.
                if (KyWide::isHighSurrogate(text[piece - 1])) --piece;
            }
            if (!encode(text, piece)) return false;
            text += piece;
            count -= piece;
        }
        return true;
    }

    // The bytes go out unconverted, which is how writeLines() puts the byte-order mark before the
    // first line.
    bool putBytes(const char* bytes, size_t count)
    {
        if (!room(count)) return false;
        std::memcpy(buffer.data() + used, bytes, count);
        used += count;
        return true;
    }

    bool finish() { return flush(); }

    // Tells the two failures of put() apart, so that writeLines() reports either the line that
    // can't be converted or the system's write error.
    bool conversionFailed = false;

private:
    static constexpr size_t BlockSize = 1 << 20;
    static constexpr size_t FirstBlockSize = 1 << 14;
    static constexpr size_t PieceUnits = 1 << 16;

    bool isStateful() const
    {
        // Code pages whose bytes depend on what came before stay in one conversion per text.
        return !(codePage == 1200 || codePage == 1201 || codePage == KyCodePage::CP_UTF8 || codePage <= 0 ||
                 codePage == 1252);
    }

    bool flush()
    {
        if (used == 0) return true;
        const bool ok = KyFile::write(file, buffer.data(), used);
        // The block is given up even if the write failed; a caller that gets false has to stop, as
        // the lines in it are not written again.
        used = 0;
        return ok;
    }

    // Makes room for count more bytes. The buffer grows with the text up to BlockSize before it is
    // written out: a small file costs a small buffer, not a cleared megabyte.
    bool room(size_t count)
    {
        // The buffer may move when it grows, so pointers into it have to be taken after this call,
        // as the encoders do.
        if (buffer.size() - used >= count) return true;
        if (used + count <= BlockSize) {
            // With a buffer of 16384 bytes, 16000 used and 1000 more wanted, 17000 are needed and
            // doubling gives 32768. The first request gets at least 16384.
            buffer.resize(std::min(BlockSize, std::max({buffer.size() * 2, used + count, FirstBlockSize})));
            return true;
        }
        if (!flush()) return false;
        // The buffer is empty after the flush, so just a single request larger than the buffer
        // still makes it grow, beyond BlockSize if need be.
        if (buffer.size() < count) buffer.resize(count);
        return true;
    }

    bool encode(const char16_t* text, size_t count)
    {
        if (codePage == 1200 || codePage == 1201) {
            if (!room(count * 2)) return false;
            auto* out = reinterpret_cast<unsigned char*>(buffer.data() + used);
            const bool big = codePage == 1201;
            // Writing each byte on its own makes the file's order independent of the machine's:
            // U+0141 becomes 41 01 for 1200 and 01 41 for 1201.
            for (size_t i = 0; i < count; ++i) {
                const char16_t u = text[i];
                out[2 * i] = static_cast<unsigned char>(big ? u >> 8 : u & 0xFF);
                out[2 * i + 1] = static_cast<unsigned char>(big ? u & 0xFF : u >> 8);
            }
            used += count * 2;
            return true;
        }
        // A negative page means none was chosen and is written as ANSI.
        const codepage_t cp = codePage < 0 ? KyCodePage::CP_ACP : codePage;
        if (cp == KyCodePage::CP_UTF8) return encodeUtf8(text, count);
        // The single-byte pages need a byte a unit; others are measured.
        size_t bound = (cp == 0 || cp == 1252) ? count : count * 4 + 16;
        if (!room(bound)) return false;
        size_t got = KyCodePage::wideCharToMultiByte(cp, 0, text, static_cast<long long>(count),
                                                     buffer.data() + used, buffer.size() - used);
        // The first bound is a guess that may be too small for some page. The converter is then
        // asked for the exact size with a null buffer, and the conversion is repeated with that
        // much room.
        if (got == 0 && KyCodePage::lastError() == KyCodePage::ErrorInsufficientBuffer) {
            bound = KyCodePage::wideCharToMultiByte(cp, 0, text, static_cast<long long>(count), nullptr, 0);
            if (bound != 0) {
                if (!room(bound)) return false;
                got = KyCodePage::wideCharToMultiByte(cp, 0, text, static_cast<long long>(count),
                                                      buffer.data() + used, buffer.size() - used);
            }
        }
        // put() passes at least one unit, so 0 bytes can't be a valid result for empty text and
        // means the conversion failed.
        if (got == 0) {
            conversionFailed = true;
            return false;
        }
        used += got;
        return true;
    }

    // Runs of ASCII (most of what is written) are copied as they are; each run of other units goes
    // through the converter whole, so a surrogate pair is never split.
    bool encodeUtf8(const char16_t* text, size_t count)
    {
        // Three bytes a unit is the most UTF-8 needs: a single unit takes up to 3, and a pair
        // takes 4 for its two units. One call therefore covers the whole piece, and the buffer
        // does not move in the loop.
        if (!room(count * 3)) return false;
        size_t i = 0;
        while (i < count) {
            char* out = buffer.data() + used;
            const size_t start = i;
            // The packing below relies on the first unit being in the lowest 16 bits, which holds
            // on little-endian machines; others use the loop that follows for all units.
            if constexpr (std::endian::native == std::endian::little) {
                for (; i + 4 <= count; i += 4, out += 4) {
                    uint64_t units;
                    std::memcpy(&units, text + i, sizeof units);
                    // The mask keeps the bits from 0x80 up in each of the four units, so one unit
                    // that isn't ASCII leaves the block to the slower loop.
                    if (units & 0xFF80FF80FF80FF80ULL) break;
                    // Each shift closes the gap left by a unit's zero high byte:
                    // 0x0044004300420041, which is "ABCD", becomes 0x44434241 and is stored as the
                    // bytes 41 42 43 44.
                    const auto bytes = static_cast<uint32_t>((units & 0xFF) | ((units >> 8) & 0xFF00) |
                                                             ((units >> 16) & 0xFF0000) | ((units >> 24) & 0xFF000000));
                    std::memcpy(out, &bytes, sizeof bytes);
                }
            }
            for (; i < count && text[i] < 0x80; ++i)
                *out++ = static_cast<char>(text[i]);
            used += i - start;
            if (i == count) break;
            // The run extends to the next ASCII unit. Both halves of a surrogate pair are above
            // 0x80, so they stay in the same run.
            size_t end = i + 1;
            while (end < count && text[end] >= 0x80)
                ++end;
            const size_t got = KyCodePage::wideCharToMultiByte(KyCodePage::CP_UTF8, 0, text + i,
                                                               static_cast<long long>(end - i), buffer.data() + used,
                                                               buffer.size() - used);
            if (got == 0) {
                conversionFailed = true;
                return false;
            }
            used += got;
            i = end;
        }
        return true;
    }

    std::FILE* file;
    codepage_t codePage;
    std::vector<char> buffer;
    size_t used = 0;
};

}  // namespace

int FileStore::writeLines(std::FILE* file, codepage_t cp, bool mark, const char16_t* eol)
{
    // A null line end means CR LF. To write lines without anything between them, pass an empty
    // string.
    if (!eol) eol = u"\r\n";
    const size_t eolLength = KyWide::len(eol);
    LineWriter writer(file, cp);
    bool ok = true;
    // Other code pages have no mark here, so the request is passed over for them without an error.
    if (mark) {
        if (cp == 1200)
            ok = writer.putBytes("\xFF\xFE", 2);
        else if (cp == 1201)
            ok = writer.putBytes("\xFE\xFF", 2);
        else if (cp == KyCodePage::CP_UTF8)
            ok = writer.putBytes("\xEF\xBB\xBF", 3);
    }
    const size_t n = lines.size();
    unsigned long long failedLine = 0;
    for (size_t i = 0; ok && i < n; ++i) {
        const StrStore* line = lines.at(i);
        // A hole in the list is a broken store and not a write error, so it is thrown instead of
        // being returned as -1.
        if (!line) throw Exception(u"FileStore::writeFileEx(): line is nullptr");
        // The line end follows every line, the last one included, so a file that had no end after
        // its last line gets one.
        ok = writer.put(line->buffer, line->length) && writer.put(eol, eolLength);
        // Counted from 1 for the message. The number is set after the attempt, so when the loop
        // stops it names the line that failed.
        failedLine = i + 1;
    }
    // Small files reach the stream only here, as the writer holds back up to a megabyte; a full
    // disk may therefore show up at this point, after all lines seemed to succeed.
    if (ok) ok = writer.finish();
    if (ok) return 0;
    if (writer.conversionFailed) {
        setError(KyErr::FileConvertFailed,
                 KyWide::format(u"can't convert line %I64u to code page %d in writeFileEx(); unsupported code page?",
                                failedLine, static_cast<int>(cp)));
    } else {
        const unsigned long error = KyConsole::lastError();
        setError(KyErr::FileWriteFailed, KyWide::format(u"write failed in writeFileEx(); error %d: %s",
                                                        static_cast<int>(error), systemErrorText(error).c_str()));
    }
    return -1;
}

int FileStore::writeFileEx(std::FILE* file, int cp, int bom, const char16_t* eol, unsigned int flags)
{
    // A negative cp means the page the text was loaded with. bom works in the same way: -1 takes
    // the store's own setting, 0 writes no mark, and other values ask for one.
    if (cp < 0 && codePage >= 0) cp = codePage;
    bool mark = bom == -1 ? hasBOM : bom != 0;
    // Flag 0x4 appends to a file, where a mark would land in the middle of the text.
    if (flags & 0x4) mark = false;
    if (!file) {
        setError(KyErr::FileWriteFailed, u"write failed in writeFileEx(); no file");
        return -1;
    }
    if (writeLines(file, cp, mark, eol) != 0) return -1;
    // Flag 0x80 gives the lines up after writing. On failure they are kept, so the caller can try
    // again.
    if (flags & 0x80) lines.clear();
    return 0;
}

void FileStore::chooseSaveCodePage(unsigned int flags, int& cp, bool& mark) const
{
    mark = hasBOM;
    // The flags are tested in a fixed order: 0x1, 0x2 and 0x8 name a page outright, then 0x10
    // picks 1201, and otherwise the page of the loaded text is kept, with a negative one counting
    // as 0.
    if (flags & 0x1)
        cp = 1200;
    else if (flags & 0x2)
        cp = 0;
    else if (flags & 0x8)
        cp = KyCodePage::CP_UTF8;
    else {
        cp = (flags & 0x10) ? 1201 : (codePage < 0 ? 0 : codePage);
        // The flags in here matter just for text that would be saved as ANSI. With page 0, 0x200
        // gives UTF-8 without a mark, 0x20 gives UTF-8 with the store's mark setting and 0x40
        // gives UTF-16; with 0x200 and 0x40 together UTF-8 wins.
        if (cp == 0) {
            if (flags & 0x200) mark = false;
            if (flags & (0x20 | 0x200))
                cp = KyCodePage::CP_UTF8;
            else if (flags & 0x40)
                cp = 1200;
        }
    }
    // Flag 0x100 comes last so that it drops the mark for every page chosen above.
    if (flags & 0x100) mark = false;
}

int FileStore::writeFile(std::FILE* file, const char16_t* eol, unsigned int flags)
{
    int cp = 0;
    bool mark = false;
    chooseSaveCodePage(flags, cp, mark);
    // The page chosen is 0 or higher and the mark is given as 0 or 1, so writeFileEx() does not
    // replace either with the store's own values; flag 0x4 can still drop the mark.
    return writeFileEx(file, cp, mark ? 1 : 0, eol, flags);
}

int FileStore::savePath(const KyStuff::StringBase& path, codepage_t cp, bool mark, const char16_t* eol,
                        unsigned int flags, int tries)
{
    const bool append = (flags & 0x4) != 0;
    KyFile::SaveFile out;
    bool opened = false;
    unsigned long error = 0;
    for (int i = 0; i < tries && !opened; ++i) {
        if (i > 0) KyFile::sleepMilliseconds(RetryMilliseconds);
        opened = out.open(path.c_str(), append);
        // The code is kept at once, as the pause before the next try could change it.
        if (!opened) error = KyConsole::lastError();
    }
    if (!opened) {
        // The caller's number of tries selects the error: several tries report a possible
        // permission problem with the open mode, a single one reports the system's own error.
        if (tries > 1)
            setError(KyErr::FileOpenModeFailed,
                     KyWide::format(u"cannot open \"%s\" for writing with mode \"%s\"; is there a write permission "
                                    u"problem?",
                                    path.c_str(), append ? u"ab" : u"wb"));
        else
            setError(KyErr::FileOpenWriteFailed,
                     KyWide::format(u"can't open \"%s\" for writing; error %d: %s", path.c_str(),
                                    static_cast<int>(error), systemErrorText(error).c_str()));
        return -1;
    }
    // Lines go only once the file is safely in place.
    if (writeFileEx(out.file(), cp, mark ? 1 : 0, eol, flags & ~0x80u) != 0) {
        // The new content is given up before the message is extended. Every way writeFileEx()
        // returns -1 sets an error first, so errorRecord is not null here.
        out.abandon();
        StrStore text;
        errorRecord->getError(text);
        text << u"; \"" << path << u"\" was left as it was";
        errorRecord->setError(errorRecord->getErrorNumber(), text);
        return -1;
    }
    // Writing may have succeeded and completing the file may still fail, so the lines are kept
    // until this has worked.
    if (!out.commit()) {
        error = KyConsole::lastError();
        setError(KyErr::FileCommitFailed,
                 KyWide::format(u"can't complete writing \"%s\"; error %d: %s; the file was left as it was",
                                path.c_str(), static_cast<int>(error), systemErrorText(error).c_str()));
        return -1;
    }
    if (flags & 0x80) lines.clear();
    return 0;
}

int FileStore::writeFile(const KyStuff::StringBase& path, const char16_t* eol, unsigned int flags)
{
    int cp = 0;
    bool mark = false;
    chooseSaveCodePage(flags, cp, mark);
    // One try: a file that can't be opened is reported at once. writeFileEx() with a path makes up
    // to five.
    return savePath(path, cp, mark, eol, flags, 1);
}

int FileStore::writeFileEx(const KyStuff::StringBase& path, int cp, int bom, const char16_t* eol, unsigned int flags)
{
    if (cp < 0 && codePage >= 0) cp = codePage;
    const bool mark = bom == -1 ? hasBOM : bom != 0;
    return savePath(path, cp, mark, eol, flags, static_cast<int>(OpenTries));
}

// ---------------------------------------------------------------- files and the binary line file

bool FileStore::getFileSize(const char16_t* path, unsigned long long* size)
{
    // The result is set to 0 first, so the caller has a defined value after a failure as well.
    if (size) *size = 0;
    if (!path) return false;
    uint64_t bytes = 0;
    if (!KyFile::getFileSize(path, bytes)) return false;
    if (size) *size = bytes;
    return true;
}

bool FileStore::isFileEmpty(const char16_t* path)
{
    unsigned long long size = 0;
    // The return value is not looked at: a null path or a file whose size can't be read leaves
    // size at 0 and counts as empty.
    getFileSize(path, &size);
    return size == 0;
}

bool FileStore::saveToBinaryLines(std::FILE* file, ErrorStore2* error, unsigned long long* bytes)
{
    if (!file) {
        if (error) error->setError(KyErr::LinesSaveNoFile, u"fptr is nullptr");
        return false;
    }
    // The format is the number of lines in four bytes, lowest byte first, and then each line as
    // saveW() writes it. loadFromBinaryLines() reads it in the same order.
    const size_t n = lines.size();
    const uint32_t count = static_cast<uint32_t>(n);
    const unsigned char head[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                                   static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 24)};
    // The count above is cut to 32 bits; comparing n here, before the write, keeps a wrong number
    // out of the file.
    if (n > UINT32_MAX || !KyFile::write(file, head, 4)) {
        if (error) error->setError(KyErr::LinesSaveCountFailed, u"can't write number of lines");
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        const StrStore* line = lines.at(i);
        // A null entry is saved as an empty line, so the number of lines matches the count already
        // written.
        const char16_t* text = line ? line->c_str() : u"";
        const unsigned long long length = line ? line->length : 0;
        if (!KyStuff::saveW(file, text, length, false)) {
            if (error) {
                StrStore message(KyWide::format(u"saveW() failed writing (%I64u,%I64u): \"",
                                                static_cast<unsigned long long>(i), length));
                message << text << u"\"";
                error->setError(KyErr::LinesSaveLineFailed, message);
            }
            return false;
        }
        // The counter is added to and not set, so the caller has to initialise it. Lines of 3 and
        // 5 units add 4 + 6 = 10; the four bytes of the count are not included.
        if (bytes) *bytes += length + 1;
    }
    return true;
}

bool FileStore::loadFromBinaryLines(std::FILE* file, ErrorStore2* error)
{
    if (!file) {
        if (error) error->setError(KyErr::LinesLoadNoFile, u"fptr is nullptr");
        return false;
    }
    unsigned char head[4];
    if (KyFile::read(file, head, 4) != 4) {
        if (error) error->setError(KyErr::LinesLoadCountFailed, u"can't read number of lines");
        return false;
    }
    // The lowest byte comes first: 2C 01 00 00 is 300. The top byte is widened to unsigned before
    // the shift, because shifting 128 or more by 24 does not fit a signed int.
    const uint32_t count = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
    // Lines are added after those the store already holds. If one fails, the lines read before it
    // stay, and false tells the caller that the set is incomplete.
    for (uint32_t i = 0; i < count; ++i) {
        auto line = std::make_unique<StrStore>();
        bool loaded = false;
        try {
            loaded = line->load(file, false, false);
        } catch (const Exception&) {
            if (error) error->setError(KyErr::LinesLoadLineThrew, u"load() threw exception");
            return false;
        }
        if (!loaded) {
            if (error) error->setError(KyErr::LinesLoadLineFailed, u"load() failed");
            return false;
        }
        // The line is released after add() has returned; if add() throws, the unique_ptr still
        // owns the line and deletes it.
        lines.add(line.get());
        line.release();
    }
    return true;
}
