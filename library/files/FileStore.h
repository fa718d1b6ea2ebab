// FileStore: a text document in memory, held as an owning array of lines.
//
// A load reads the whole file with one read, finds its code page (byte-order mark, optional
// encoding declaration, the UTF-16 statistics test), decodes it into wholeText in one conversion
// and splits that into exact-size lines. The store keeps the code page, mark and line-end kind of
// the file, so that a save writes it back the way it came. Lines are added, fetched, joined and
// sniffed for their document type (FileStoreLines.cpp), and a read cursor walks them for the
// parsers (FileStoreCursor.cpp).
//
// Loaders answer 1 or LoadFailed, savers 0 or -1; the reason of a failure is in errorRecord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ErrorStore2.h"
#include "IntStoreW.h"
#include "KyCodePage.h"
#include "PointerArrayManagerT.h"
#include "SpecificLocation.h"
#include "StrStore.h"
#include "StrStoreEx.h"

class KyMemoryStream;

class FileStore {
public:
    static constexpr int LoadSucceeded = 1;
    static constexpr int LoadFailed = -1000000000;

    // Byte-order-mark flags of the guessers.
    static constexpr unsigned int BomUtf8 = 1;
    static constexpr unsigned int BomUtf16BE = 2;
    static constexpr unsigned int BomUtf16LE = 4;
    static constexpr unsigned int BomNone = 8;

    // What testTextUnicode reports (the Windows test bits of the same meaning).
    static constexpr unsigned int TextUnicodeAscii16 = 0x1;
    static constexpr unsigned int TextUnicodeSignature = 0x8;
    static constexpr unsigned int TextUnicodeNullBytes = 0x1000;
    // The bytes testTextUnicode reads at most.
    static constexpr unsigned long long TextUnicodeWindow = 4096;

    // File type ids.
    static constexpr int TypeUnknown = -1;
    static constexpr int TypeHTML = 1;
    static constexpr int TypeLinkList = 8;
    static constexpr int TypeNoExtension = 10;
    static constexpr int TypeCSS = 11;
    static constexpr int TypeJavaScript = 13;
    static constexpr int TypeXML = 22;
    static constexpr int TypeJSON = 38;
    static constexpr int TypeText = 39;
    static constexpr int TypeCSV = 40;
    static constexpr int TypeSVG = 41;
    static constexpr int TypeJSONLines = 42;
    static constexpr int TypeNDJSON = 43;

    // lineState entries.
    static constexpr size_t StateLoadedLength = 0;
    static constexpr size_t StateLastLineNumber = 1;
    static constexpr size_t StateLastLineOpen = 2;

    PointerArrayManagerT<StrStore> lines{true};   // owned, never sparse after a load
    const char16_t* currentLineText = nullptr;    // the line last fetched; not owned
    ErrorStore2* errorRecord = nullptr;           // owned; made on the first error
    IntStoreW lineState;                          // loadedLength, lastLineNumber, lastLineOpen
    StrStore* fileName = nullptr;                 // owned; the path of the last file opened by name
    StrStoreEx wholeText;                         // the decoded text of the last load
    SpecificLocation cursor;                      // line and column, 1-based; -1 not set
    codepage_t codePage = 0;
    int32_t declarationMode = 0;                  // 1: the declaration search treats the text as HTML
    StrStore::EOLType eolType = 0;                // first line end of the last load: 0, 1 CR, 2 LF, 3 CR LF
    bool hasBOM = true;                           // a Unicode save writes a byte-order mark

    // ---- life cycle ----
    FileStore();
    FileStore(const FileStore& other);
    FileStore(FileStore&& other);
    ~FileStore();
    FileStore& operator=(const FileStore& other);
    FileStore& operator=(FileStore&& other);

    // Flag bit 0 keeps the error record.
    void reset(unsigned int flags);
    void shrink_to_fit();
    unsigned long long getSizeOf() const;

    size_t getLineCount() const { return lines.size(); }
    bool hasError() const { return errorRecord && errorRecord->hasError(); }

    // ---- loading ----
    // Load flags; codePage -1 detects.
    static constexpr unsigned int LoadCrCrLfAsCr = 0x1;        // "\r\r\n" becomes "\r"
    static constexpr unsigned int LoadNoUtf16Test = 0x2;       // no UTF-16 statistics test
    static constexpr unsigned int LoadFindDeclaration = 0x4;   // search an encoding declaration when detecting
    static constexpr unsigned int LoadRetryOpen = 0x8;         // up to 5 tries to open (path form only)
    static constexpr unsigned int LoadCodePage0AsUtf8 = 0x10;
    static constexpr unsigned int LoadFirst2048Bytes = 0x20;
    static constexpr unsigned int LoadRefuseZeroByte = 0x40;
    static constexpr unsigned int LoadNoEncodingCheck = 0x2000; // of ANSI and UTF-8 data
    // Detected text that declares nothing is read as UTF-8 when its bytes are UTF-8.
    static constexpr unsigned int LoadUndeclaredUtf8 = 0x4000;
    int loadFileEx(const char16_t* path, const char16_t* mode, codepage_t codePage, unsigned int flags);
    int loadFileEx(std::FILE*& file, bool close, codepage_t codePage, unsigned int flags);
    int loadWholeFile(std::FILE* file, codepage_t codePage, unsigned int flags);
    // size counts two zero bytes that the caller appended to the data.
    int loadWholeFile(char* data, unsigned long long size, codepage_t codePage, unsigned int flags);
    void parseWholeFile();
    void loadString(const KyStuff::StringBase& text);

    // ---- code-page guessing ----
    // True, with codePage set, when a mark or a declaration decides it. Flag bit 0: the data is
    // UTF-16 without a mark, only its byte order is asked.
    static bool loadWholeFile_SetCodePage(const char* data, unsigned long long size, codepage_t& codePage,
                                          int mode, unsigned int* bomFlags, unsigned int flags);
    static codepage_t guessCodePageFromFile(const char16_t* path, int mode, unsigned int* bomFlags,
                                            unsigned int flags);
    static codepage_t guessCodePageFromStream(const KyMemoryStream* stream, int mode, unsigned int* bomFlags,
                                              unsigned int flags);
    static codepage_t guessCodePageFromStream(const char* data, unsigned long long size, int mode);
    static bool isUnicodeCodePage(int codePage);
    static void setBOMOutFlagsForCodePage(codepage_t codePage, unsigned int& flags);
    // The statistics test for UTF-16 little-endian text without a mark: the TextUnicode* bits that
    // the first bytes show (see FileStoreLoad.cpp for the rule).
    static unsigned int testTextUnicode(const char* data, unsigned long long size);
    // UTF-16 without a mark, as other editors write it: 1200 (little-endian) or 1201 (big-endian)
    // when the data holds whole units and its first bytes pass testTextUnicode (TextUnicodeAscii16
    // or TextUnicodeNullBytes) in that byte order; -1 otherwise. Data without zero bytes, and binary
    // data, whose zero bytes come with control units, never pass.
    static codepage_t guessMarklessUtf16(const char* data, unsigned long long size);
    // The code page a document is read in, the one detection of the editor, qmvcmd and the Batch
    // Wizard: a byte-order mark or a declaration (XML, meta, @charset) as the HTML prescan finds
    // it, else UTF-16 without a mark, else UTF-8 when the bytes are UTF-8, else the ANSI code
    // page (CP_ACP). bomFlags (may be null) as guessCodePageFromStream gives them.
    static codepage_t documentCodePage(const char* data, size_t size, unsigned int* bomFlags);
    // What a document says of its own encoding: its byte-order mark or its declaration, as
    // documentCodePage finds them; -1 when it says nothing.
    static codepage_t claimedCodePage(const char* data, size_t size, unsigned int* bomFlags);
    // The same for a file's bytes; -1 when it cannot be read.
    static codepage_t documentCodePageOfFile(const char16_t* path);

    // ---- saving ----
    // Save flags: 0x1 UTF-16 LE; 0x2 ANSI; 0x4 append without a mark; 0x8 UTF-8; 0x10 UTF-16 BE;
    // 0x20 a code page 0 store as UTF-8; 0x40 a code page 0 store as UTF-16 LE; 0x80 delete the
    // lines after writing; 0x100 never a mark; 0x200 a code page 0 store as UTF-8 without a mark.
    // eol null means "\r\n". A failure keeps the old file and answers -1.
    int writeFile(const KyStuff::StringBase& path, const char16_t* eol, unsigned int flags);
    int writeFile(std::FILE* file, const char16_t* eol, unsigned int flags);
    int writeFileEx(const KyStuff::StringBase& path, int codePage, int bom, const char16_t* eol, unsigned int flags);
    int writeFileEx(std::FILE* file, int codePage, int bom, const char16_t* eol, unsigned int flags);

    // ---- files and the binary line file ----
    static bool getFileSize(const char16_t* path, unsigned long long* size);
    static bool isFileEmpty(const char16_t* path);
    bool saveToBinaryLines(std::FILE* file, ErrorStore2* error, unsigned long long* bytes);
    bool loadFromBinaryLines(std::FILE* file, ErrorStore2* error);

    // ---- adding lines ----
    // Takes the text over (text becomes null).
    static constexpr unsigned int AddLineLeaveOpen = 0x1;        // leave the last line open
    static constexpr unsigned int AddLineEntities = 0x2;         // &amp; &lt; &gt; decoded in every piece
    static constexpr unsigned int AddLineOpenUnlessLF = 0x4;     // leave it open unless the text ends with LF
    static constexpr unsigned int AddLineCharRefs = 0x8;         // references decoded first (AddLineEntities ignored)
    static constexpr unsigned int AddLineSpaceBefore = 0x10;     // before text continuing an open line
    static constexpr unsigned int AddLineNewLine = 0x20;         // start a new line
    void addLine_DeletesPointer(StrStore*& text, unsigned int flags);
    void addLine_Raw(const KyStuff::StringBase& text);
    static long long addLine_DeletesPointer_GetEOLIndex(const char16_t* text, unsigned long long& eolLength);
    unsigned long long getNextAddLineIndex() const;
    void reset_EmptyTo(long long count, long long width);
    FileStore& operator<<(const FileStore& other);

    // ---- fetching lines (a missing line gives null or 0) ----
    const char16_t* getLine(unsigned long long index, SpecificLocation* location = nullptr);
    const char16_t* getLine2(unsigned long long index);
    char16_t* getLineCopy(unsigned long long index);   // new[], the caller's
    const char* getLineA(std::unique_ptr<char[]>& out, unsigned long long index, SpecificLocation* location);
    const char* getLineA_Old(const char*& out, unsigned long long index, SpecificLocation* location);
    const StrStore& getLineConvertTabs(StrStore& out, unsigned long long index) const;
    unsigned long long getLineSerializedBytes(unsigned long long index) const;
    const char16_t* getLine_FirstNonEmpty() const;
    bool hasLineCase(const KyStuff::StringBase& text) const;
    bool replaceLine(const char16_t* text, unsigned long long index);

    // ---- whole text ----
    static constexpr unsigned int WholeCrLf = 0x2;         // CR LF separators (else LF)
    static constexpr unsigned int WholeReturnText = 0x4;   // return out's text (else null)
    static constexpr unsigned int WholeAppend = 0x8;       // append to out
    const char16_t* getWholeFile(StrStore& out, unsigned int flags) const;
    // flags: 0x2 lines joined by single spaces (else no separator).
    void getWholeFileWithLoc(StrStoreEx& out, unsigned int flags) const;
    bool operator==(const FileStore& other) const;
    unsigned long long getNumBytes(unsigned int flags) const;
    bool isBiggerThanChars(unsigned long long n) const;

    // ---- bulk edits ----
    void trim();
    long long replaceStringCase(const char16_t* from, const char16_t* to);
    void convertCharacterReferences();
    long long removeDuplicateLines();
    long long combineBlankLines();
    void refresh();
    void sortCase();
    void sortCaseDescend();
    void sortNoCase();
    void sortNoCaseDescend();

    // ---- content tests ----
    bool containsNonWhitespace() const;
    bool containsNonWhitespace_HTML5() const;
    bool containsOnlyWhitespace() const;
    static constexpr unsigned int StartsCaseSensitive = 0x1;
    static constexpr unsigned int StartsSetCursor = 0x2;      // on the match
    static constexpr unsigned int StartsAnywhere = 0x4;       // else at the line's start after white space
    static constexpr unsigned int StartsFirst50Lines = 0x8;
    long long getFirstLineStartsWithIndex(const char16_t* text, unsigned int flags);

    // ---- type sniffing and file types ----
    int getLooksLikeFileType() const;
    bool looksLikeHTML() const;
    static bool looksLikeHTML(const char16_t* path, unsigned int* flags);
    bool looksLikeHTML2() const;
    bool looksLikeXML() const;
    bool looksLikeJavaScript() const;
    bool looksLikeCSS() const;
    bool looksLikeTextLinks_List(unsigned int* isMarker) const;
    bool looksLikeTextLinks_Random(unsigned int* isMarker) const;
    static const char16_t* getExtension_Default(int type);
    // TypeHTML for an HTML-like extension, TypeCSS for "css", TypeJavaScript for a script's,
    // TypeJSON, TypeJSONLines or TypeNDJSON for JSON's, TypeNoExtension for none, else TypeUnknown
    // (without case).
    static int getFileTypeForExtension(const StrStore& extension);
    static int getFileTypeFromMimeType(const StrStore& mimeType);

    // The scan behind getLooksLikeFileType and looksLikeCSS.
    class LooksLikeClass {
    public:
        static constexpr unsigned int DecisionCSS = 0x1;
        static constexpr unsigned int DecisionJSON = 0x2;
        static constexpr unsigned int DecisionJavaScript = 0x4;
        static constexpr unsigned int DecisionLinks = 0x8;
        static constexpr unsigned int DecisionHTML = 0x10;

        const char16_t* p = nullptr;      // the current character
        const char16_t* stop = nullptr;   // the end of the current line
        const FileStore* store;
        size_t lineIndex = 0;
        size_t lineCount;
        unsigned int decision = 0;

        explicit LooksLikeClass(const FileStore& store);
        // Scans one line from p (mode 1: only an at-rule right at p); true when it decided.
        bool go_Line(int mode);
        // Scans the lines from the first until one decides.
        void go_Aux();
        // Skips white space from p, over line ends; false when the lines end.
        bool advanceToNextChar();
        // The file type id of the decision, or -1.
        int getType() const;

    private:
        bool loadLine(size_t index);
    };

    // ---- read cursor and scanning ----
    void setCurrentLocation(long long line, long long column);
    char16_t getCurrentChar() const;
    const char16_t* getCurrentCharPointer() const;
    void setCurrentCharPointer(const char16_t* p);
    static constexpr unsigned int NextCharNotWhite = 0x1;   // the next character that is not white space
    char16_t getNextChar(unsigned int flags) const;
    bool isAtEndOfFile() const;
    // The searches from the cursor on do nothing without ScanFromCursor; getFileStoreToChar and
    // getFileStoreToString pass AddLineEntities and AddLineCharRefs on to the lines they copy.
    static constexpr unsigned int ScanFromCursor = 0x1;
    bool isCharOnLine(char16_t c, unsigned int flags) const;
    bool isStringOnLine(const char16_t* s, unsigned int flags) const;
    static constexpr unsigned int NextSkipWhiteSpace = 0x1;
    static constexpr unsigned int NextMovePast = 0x2;   // move past a match
    bool isNextCurrentString(const char16_t* s, unsigned int flags);
    const char16_t* getNextLine(SpecificLocation* location);
    int parseToNonWhitespace();
    // mode 1: XML names; other modes: words.
    void getToken(StrStore& out, int mode);
    int getStringToChar(StrStoreEx* out, char16_t c, unsigned int flags);
    static constexpr unsigned int StringCollapseSpaces = 0x2;   // getStringToString: white space as in replaceSpaces
    static constexpr unsigned int StringAcrossLines = 0x4;      // getStringToString: on past the line's end
    int getStringToString(StrStoreEx& out, const char16_t* s, unsigned int flags);
    int getFileStoreToChar(FileStore* out, char16_t c, unsigned int flags);
    int getFileStoreToString(FileStore* out, const char16_t* s, unsigned int flags);

private:
    int& loadedLength() { return lineState[StateLoadedLength]; }
    int& lastLineNumber() { return lineState[StateLastLineNumber]; }
    int& lastLineOpen() { return lineState[StateLastLineOpen]; }
    int lastLineOpenValue() const { return lineState[StateLastLineOpen]; }
    void initLineState();
    void setError(int number, const char16_t* text);
    void setError(int number, const std::u16string& text) { setError(number, text.c_str()); }
    // Appends a copy of text[0, count) cut at a zero character, at its exact size.
    void addLineCopy(const char16_t* text, size_t count);
    // Appends a line of exactly the n characters at text.
    void addLineExact(const char16_t* text, size_t n);
    // The line with the 1-based number, or null.
    StrStore* lineAt(long long number) const;
    // The line the cursor stands on (a line below 1 counts as the first when firstWhenUnset).
    StrStore* cursorLine(bool firstWhenUnset) const;
    size_t cursorIndex() const;
    // The scan of getFileStoreToChar/-String: copies the lines from the cursor up to the next match
    // (find(line, start) gives its index or -1) into out when given, the piece before the match with
    // matchFlags, whole line rests with lineFlags, and moves the cursor skip characters past the match's
    // start, or behind the last line when there is none. True when a match was found.
    template <class Find>
    bool copyLinesToMatch(FileStore* out, Find find, size_t skip, unsigned int matchFlags,
                          unsigned int lineFlags);
    void decodeUtf16(const char* bytes, size_t count, bool bigEndian);
    void chooseSaveCodePage(unsigned int flags, int& codePage, bool& mark) const;
    int writeLines(std::FILE* file, codepage_t codePage, bool mark, const char16_t* eol);
    int savePath(const KyStuff::StringBase& path, codepage_t codePage, bool mark, const char16_t* eol,
                 unsigned int flags, int tries);
};

StrStore& operator<<(StrStore& out, const FileStore& store);
StrStore& operator<<(StrStore& out, const FileStore* store);
