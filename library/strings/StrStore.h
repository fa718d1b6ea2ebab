// StrStore: the system's growable UTF-16 string.
//
// length and buffer live in KyStuff::StringBase; StrStore adds capacity (characters the buffer holds,
// the NUL included; 0 without buffer). With a buffer, buffer[length] is NUL and length < capacity.
// The buffer comes from malloc/realloc/free. Allocation failures throw EOutOfMemoryError naming the
// failing operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "KyCharset.h"
#include "KyException.h"
#include "StringBase.h"

// Constructor flags; bit 0 = exact capacity (no 32-character floor).
using flags_t = uint32_t;

class StrStore : public KyStuff::StringBase {
public:
    static constexpr size_t DefaultCapacity = 32;
    static constexpr flags_t FlagExactCapacity = 1;

    size_t capacity = 0;

    // ---- construction ----
    StrStore();                                             // empty, capacity 32
    StrStore(int, int, int);                                // empty, no buffer
    StrStore(int, size_t capacity);                         // empty, exactly capacity (0: no buffer)
    StrStore(size_t capacity, const char16_t* text);
    StrStore(size_t capacity, const std::u16string& text);
    StrStore(const char16_t* text);
    StrStore(const char16_t* text, flags_t flags);
    StrStore(const char16_t* start, const char16_t* end, flags_t flags);   // end included
    explicit StrStore(const char* text);                    // ANSI (code page 1252) bytes
    explicit StrStore(char16_t c);
    explicit StrStore(int value);                           // "%d"
    explicit StrStore(long long value);                     // "%I64d"
    explicit StrStore(long value) : StrStore(static_cast<long long>(value)) {}
    explicit StrStore(unsigned int value);                  // "%u"
    explicit StrStore(unsigned long long value);            // "%I64u"
    explicit StrStore(unsigned long value) : StrStore(static_cast<unsigned long long>(value)) {}
    explicit StrStore(double value);                        // "%lf"
    StrStore(const StrStore& other);
    StrStore(const StrStore* other, flags_t flags);
    StrStore(StrStore&& other) noexcept;
    StrStore(const KyStuff::StringBase& other);
    explicit StrStore(const KyStuff::StringBase* other);
    StrStore(const std::u16string& text);
    ~StrStore();

    size_t getCapacity() const { return capacity; }
    size_t getSizeOf() const { return sizeof(StrStore) + 2 * capacity; }

    // ---- setting (each replaces the whole text) ----
    void setStringAndStringLength(const char16_t* text, long long count = -1);
    void setString(const char16_t* text);
    void setString(const char16_t* start, const char16_t* end);   // end included
    void setStringAndStringLength(const char* text, long long count = -1);   // ANSI bytes
    void setStringAndStringLength_NoTerminatingNull(const char16_t* text, size_t count);
    // Adopts a malloc'ed buffer holding length characters and a NUL.
    void setString3_WithMallocString(char16_t* mallocBuffer, long long length);
    // size counts the NUL; fill (when given) is written into every position.
    void setStringLength(size_t size, const char16_t* fill = nullptr);

    StrStore& operator=(const StrStore& other);
    StrStore& operator=(const KyStuff::StringBase& other);
    StrStore& operator=(StrStore&& other) noexcept;

    // ---- appending ----
    // count < 0: up to the NUL. A text inside the own buffer is appended safely.
    void append(const char16_t* text, long long count = -1, bool dropTrailingNuls = false)
    {
        // Inline fast path: a counted text from outside the buffer that fits.
        if (count > 0 && !dropTrailingNuls && static_cast<size_t>(count) < capacity - length && text && *text
            && !isInAllocation(text)) {
            std::memcpy(buffer + length, text, static_cast<size_t>(count) * sizeof(char16_t));
            length += static_cast<size_t>(count);
            buffer[length] = 0;
            return;
        }
        appendGeneral(text, count, dropTrailingNuls);
    }
    void appendChars(char16_t c, int count);
    void append_WithChar(char16_t c, const KyStuff::StringBase& other);
    void append_WithComma(const KyStuff::StringBase& other);
    void append_WithSpace(const char16_t* text);
    void append_WithSpace(const KyStuff::StringBase& other);
    void appendStringA(const char* text, long long count = -1);   // ANSI bytes

    StrStore& operator<<(const char16_t* text)
    {
        if (text)
            appendFast(text, std::char_traits<char16_t>::length(text));
        return *this;
    }
    StrStore& operator<<(char16_t c)
    {
        if (c != 0 && length + 1 < capacity) {
            buffer[length] = c;
            buffer[++length] = 0;
            return *this;
        }
        append(&c, 1, false);
        return *this;
    }
    StrStore& operator<<(const StrStore& other);
    StrStore& operator<<(const KyStuff::StringBase& other);
    StrStore& operator<<(const KyStuff::StringBase* other);
    StrStore& operator<<(unsigned long long value);         // "%I64u"
    StrStore& operator<<(unsigned long value) { return *this << static_cast<unsigned long long>(value); }
    StrStore& operator<<(const void* pointer);              // "ptr:<decimal>" or "ptr:nullptr"
    StrStore& operator<<(const Exception& e);               // "ClassName: text"

    // ---- capacity and clearing ----
    void reserve(size_t newCapacity);
    void reset();
    void reset_WithReserve(size_t newCapacity);
    void resetEx();                                         // overwrites with random data, frees
    void unAllocate(size_t nextLength);
    void shrink_to_fit2();

    // ---- binary form ----
    bool load(FILE* file, bool limitSize, bool versioned);

    static constexpr size_t LoadLimit = 500000;

    // ---- further members are declared in the sections below ----

    // ---- words, arguments and small text builders ----
    // Kind of a line end: 0 none, 1 CR, 2 LF, 3 CR LF.
    using EOLType = int32_t;

    // flags: 0x01 removes the word from source, 0x02 keeps spaces inside double quotes,
    // 0x04 drops the surrounding double quotes.
    static void getNextWord(StrStore& word, StrStore& source, unsigned int flags);
    static long long getNumWords(const char16_t* text);
    // 1 word, 2 URL, 0 without flag bit 0, -1 at the end of the text.
    static int getWord(const char16_t*& start, const char16_t*& end, unsigned int flags);
    // 0 plain token, 1 quoted token, 2 unterminated quoted token, -1 at the end of the text.
    // next is behind the token's closing quote; an empty quoted token leaves cursor on that quote.
    static int getStringToken(const char16_t*& cursor, const char16_t*& last, const char16_t*& next);
    static char16_t getFirstAlphaChar(const char16_t* text, unsigned int flags);
    char16_t getLastNonWhitespaceChar() const;
    static StrStore& getStringToEOL(StrStore& out, const char16_t* text);
    static int getNumEOLBytes(EOLType type);
    // out may be this object; flag bit 0 ignores case.
    StrStore& getStringBetween(StrStore& out, const KyStuff::StringBase& startMarker,
                               const KyStuff::StringBase& endMarker, unsigned int flags) const;
    static const KyStuff::StringBase* getCSVPointer(StrStore& work, const KyStuff::StringBase* field);

    // Command-line arguments: a name matches only a whole white-space delimited word outside
    // double quotes (or such a word wholly in double quotes), without regard to case.
    static constexpr unsigned int ArgNameOnly = 0x1;   // removeArg: the value after the name stays
    int removeArg(const char16_t* name, unsigned int flags);           // 1 not found, 2 removed
    int addBoolArg(const char16_t* name, bool value, bool defaultValue);
    bool getArgValue(StrStore& value, const char16_t* name) const;
    static constexpr unsigned int DashSkipBlanks = 0x1;      // the blanks after the option go too
    static constexpr unsigned int DashDigitFollows = 0x2;    // extractDashLetter: a digit must follow the letter
    bool extractDashLetter(StrStore& option, const StrStore& letters, unsigned int flags);
    // names ends with an empty text; the longest name that begins the option is taken.
    int extractDashStringOption(StrStore& name, StrStore& value, const char16_t** names, unsigned int flags);

    static StrStore pluralize(const char16_t* word, long long count);
    static StrStore pluralize2(const char16_t* stem, long long count);
    static const char16_t* getAOrAn(const char16_t* text);
    static void getSizeString(StrStore& out, unsigned long long bytes);
    void getErrorString(unsigned long code);
    void appendGetLastError();
    StrStore& append_Unquoted(const StrStore& text);
    static int getKyMatchValue(const unsigned int* profile, const char16_t* text);
    static void getKyMatchValueGetArray(unsigned int* profile, const char16_t* text);

    // ---- line wrapping, length limits and backslash escapes ----
    // WrapTake (the wrappers' flag) removes the taken characters from source.
    static constexpr unsigned int WrapTake = 0x1;
    static StrStore wrapLine(StrStore& source, int width, int indent, unsigned int flags);
    static StrStore wrapLine2(StrStore& source, int width, int indent,
                              int (*measure)(void* context, const char16_t* text), void* context,
                              unsigned int flags);
    // limit > 0 keeps the head and ends in "...", limit < 0 keeps the tail after "...".
    StrStore& limitText(long long limit);
    // mode 0: every escape of translateEscapeChar; other modes: only \\ and \'.
    void convertEscaped(int mode);
    static char16_t translateEscapeChar(char16_t c);
    static char16_t translateEscapeChar2(char16_t c);

    // ---- trimming, cutting, replacing and inserting ----
    // The text becomes the first n characters of the buffer (n < capacity), ended by a NUL: a text
    // cut short, or characters just written into the buffer. Nothing happens without a buffer.
    void endAt(size_t n)
    {
        if (buffer) {
            buffer[n] = 0;
            length = n;
        }
    }
    void rtrim();
    void chopSpaces(ChopType type = ChopBoth);
    bool trim_SpacesAndTabs(ChopType type = ChopBoth);
    void rtrim_SpacesAndTabs();
    int chopIfExists(char16_t c);
    // The suffix is compared without regard to case; results are the characters removed.
    unsigned long long chopIfExists(const char16_t* suffix);
    long long chopIfExists(const KyStuff::StringBase& suffix);
    long long chopIfExists_WithLength(const char16_t* suffix, unsigned long long suffixLength);
    long long chopFromBeginning(const char16_t* prefix, long long prefixLength = -1);
    long long chopAfterChar(char16_t c);                   // the new length, or -1
    // flags, tested in this order: ChopLeadingSpacesAndBars, ChopFromStart, ChopFromEnd (count
    // characters from there).
    static constexpr unsigned int ChopFromEnd = 0x01;
    static constexpr unsigned int ChopLeadingSpacesAndBars = 0x02;   // leading spaces and '|'
    static constexpr unsigned int ChopFromStart = 0x04;
    long long chopCharacters(long long count, unsigned int flags);
    bool chopSection(long long start, long long end);      // end < 0: to the end
    bool stripQuotes();
    bool chopQuotes();
    bool chopQuotes_IfMatch();
    void stripString(const char16_t* start, const char16_t* end, const char16_t* replacement);
    void removeNonAlpha();
    void removeNonAlphaEx(unsigned int flags);
    void removeNonAlphaDigit();
    void removeNonDigit();
    // flags: 0x01 one replacement, 0x02 at most two, 0x04 keep at least the present capacity.
    long long replaceString(const char16_t* find, const char16_t* replacement, bool caseSensitive,
                            unsigned int flags = 0);
    long long replaceStringEx(const StrStore& find, const StrStore& replacement, bool caseSensitive,
                              unsigned long long startIndex, unsigned int flags = 0);
    long long replaceStringCase(const char16_t* find, const char16_t* replacement);
    int replaceStringFromEndOnce(const char16_t* find, const char16_t* replacement);
    long long replaceChar(char16_t from, char16_t to);
    static constexpr unsigned int SpacesKeepQuoted = 0x01;   // quoted parts copied unchanged
    static constexpr unsigned int SpacesDrop = 0x02;         // white space dropped instead of one space
    void replaceSpaces(unsigned int flags);
    void insertStringAtIndex(const char16_t* text, unsigned long long index);
    void insertStringAfterStringNoCase(const char16_t* text, const char16_t* after);

    // ---- text predicates ----
    // CSS length units, each list ended by an empty text.
    static const char16_t* const css2rellengthunits[4];
    static const char16_t* const css2abslengthunits[6];
    static bool isAlphaNum(const char16_t* text, unsigned int flags = 0);
    bool isASCII_0x20to0x7E() const;
    static bool isCFVar(const char16_t* text);
    // nameLength 0: the whole name.
    bool isFunction_AppearsToBe(const char16_t* name, unsigned long long nameLength = 0) const;
    static bool isIntOffset(const char16_t* text, unsigned int flags = 0);
    // status bits: 1 leading zeros, 2 value 1..7 (flag 1), 4 a CSS unit followed (flag 4, into unit).
    static bool isPosInteger(const char16_t* text, int* status = nullptr, unsigned int flags = 0,
                             StrStore* unit = nullptr);
    // status bits: 1 a decimal number, 2 more than three digits.
    static bool isPercent(const char16_t* text, unsigned int* status = nullptr, unsigned int flags = 0);
    static bool isRelativeWidth(const char16_t* text);
    static bool containsCheck(const char16_t* text, int type);
    bool containsSpaces(unsigned int flags) const;
    static bool containsArgumentNoCase(const char16_t* text, const char16_t* word);

    // ---- file names, path segments, anchors and queries ----
    // A POSIX path (a single "/" first) is cut at "/" where a backslash path is cut at "\".
    // fileName plus "." and extension when it has none; flag bit 0: a file of that name keeps it.
    static StrStore appendDefaultFileExtension(const char16_t* fileName, const char16_t* extension,
                                               unsigned int flags);
    // flags 0x01 "\" paths, 0x02 "/" paths: 1 cut, 0 nothing to cut, -1 without either flag.
    int chopLastFileOrDir(unsigned int flags);
    // Cuts at the last "#"; anchor (when given) receives the removed part. Characters removed.
    long long chopAnchor(StrStore* anchor);
    // Cuts a query ("?" after the last "/"); characters removed.
    int chopGetMethodStuff();
    // Cuts after the last "\" (flag bit 0: at it, removing it too).
    bool chopFileNameEx(unsigned int flags);
    static bool chopFileNameEx(char16_t* path, unsigned int flags);
    // Ends with a well-known extension (.jpg .jpeg .gif .pdf .png .exe .htm .html), any case.
    bool endsWithExtension() const;

    // ---- byte text, code pages, numbers, case, prepending and sorting ----
    StrStore& operator<<(const char* text);                 // appendStringA(text, -1)
    void setStringA(const char* start, const char* end);    // end included; null end: up to the NUL
    // Returns the length, 0 for empty input, -1 when the bytes could not be converted (the text
    // then holds their ANSI reading).
    static constexpr unsigned int CodePageAppend = 0x1;
    static constexpr unsigned int CodePageBomHandled = 0x2;   // the byte-order mark is dealt with already
    long long setStringFromCodePage(const char* bytes, long long count, codepage_t codePage,
                                    unsigned int flags = 0);
    // The text in codePage, kept in cache while it stays the same; "" for an empty text.
    const char* getStringA(std::unique_ptr<char[]>& cache, unsigned int codePage) const;
    const char* getStringA_Old(const char*& cache, unsigned int codePage) const;   // cache: new[]
    static codepage_t getCodePageFromString(const char16_t* name);
    static const char16_t* getCodePageName(codepage_t codePage);
    void getCharset(const char16_t* text);
    static void swapBytes(char16_t* text, size_t count);

    void appendHex(unsigned int value);                      // "%04X"
    // format takes exactly one numeric conversion (integer here, floating point below); any other
    // format is refused (false) and the text stays as it was.
    bool appendHexEx(unsigned long long value, const char16_t* format);   // under 128 characters
    bool setStringToFloat(double value, const char16_t* format);          // under 64 characters
    // The same at any length; a refused format leaves the text as it was and puts the reason into
    // reason ("more than one conversion", ...).
    bool setStringToFloat(double value, const char16_t* format, StrStore& reason);

    long long convertToUpperEx();        // the lower-case letters that were there
    long long convertToLowerEx();        // the upper-case letters that were there
    long long convertToInvertedEx();     // the characters changed
    StrStore& capitalize(unsigned int flags = 0);   // bit 0: only a letter in first place
    StrStore& capitalizeEachWord();

    void prepend(const char16_t* text);
    void prepend_WithSpace(const char16_t* text);

    // Compares two StrStore* ignoring case.
    static int sortFunction1NoCase(const void* a, const void* b);

    // Lists end with an empty text.
    static const char16_t* getStringInArrayNoCase(const char16_t* text, const char16_t** list);
    static bool isArrayStringStartWithStringNoCase(const char16_t* text, const char16_t** list);
    // flags: bit 0 exact (else ignoring case); bit 1 gives the entry's position (-1 none, -2 no list)
    // instead of 1 or 0.
    static long long isArrayStringContainedInString(const char16_t* text, const char16_t** list,
                                                    unsigned int flags = 0);
    // flags bit 0: text is held in upper case.
    static long long getStringIndexWithDelimNoCase(const char16_t* text, const char16_t* item,
                                                   char16_t delimiter, unsigned int flags = 0);

    // ---- character references and entities ----
    // Names HTML also recognises without a trailing ";", ended by an empty text.
    static constexpr size_t EntityLegacyCount = 106;
    static const char16_t* const entity_legacy[EntityLegacyCount + 1];
    // Named references that HTML 4.01 did not have; codePoints is "U+XXXXX" or "U+XXXXX U+XXXXX".
    // Sorted without regard to case, upper case first; ended by a row with an empty name.
    // The texts lie in one pool and a row holds offsets into it (KyTextPool.h), so that loading
    // a program does not rewrite the table.
    struct EntityNewHTML5Row {
        uint32_t nameAt;
        uint32_t codePointsAt;
        const char16_t* name() const;
        const char16_t* codePoints() const;
    };
    static constexpr size_t EntityNewHTML5Count = 1873;
    static const std::array<EntityNewHTML5Row, EntityNewHTML5Count + 1> entity_newHTML5;

    // Decodes every reference in place. flags: 0x02 returns the references left undecoded,
    // 0x10 the references decoded, 0x08 a no-break space decodes to " ", 0x20 XML names only.
    long long replaceCharacterReferences(unsigned int flags);
    // True when the '&' at amp cannot start a reference (next: the last character examined).
    static bool replaceCharacterReferences_IsNonAmbiguous(const char16_t* amp, const char16_t*& next);
    static bool replaceCharacterReferences_HasReferences(const char16_t* text, const char16_t** first);
    // Decodes the reference whose body (the text after the '&') starts at body. flags: 0x01 XML
    // names only, 0x08 no-break space as " ", 0x40 check numeric code points, 0x80 "&#X" is not a
    // reference. A refused code point (checked, or above U+10FFFF) sets consumed and status bit 0x1.
    static bool replaceEntitiesAux(StrStore& out, const char16_t* body, long long& consumed,
                                   unsigned int flags, unsigned int* status);
    static bool replaceEntitiesAux2(const char16_t* name, char16_t value, const char16_t* body,
                                    long long& consumed, char16_t& out);
    // chars: the named reference's characters, or null; flag 0x08 turns U+00A0 into " ".
    static bool getHTMLEntityCodePoint(const StrStore& name, const char16_t*& chars, unsigned int flags);
    // flags: 0x1 start is just after the '&', 0x2 a bare "x" or digit begins a numeric reference,
    // 0x4 any run of hexadecimal digits, '#', 'x' and 'X'.
    static void getReferenceStartEndIndex(const char16_t* text, long long& start, long long& end,
                                          long long* length, unsigned int flags);
    // The entities decoded; EntityNewTarget (Ex) creates target anew.
    static constexpr unsigned int EntityAmp = 0x1;
    static constexpr unsigned int EntityLt = 0x2;
    static constexpr unsigned int EntityGt = 0x4;
    static constexpr unsigned int EntityQuot = 0x8;
    static constexpr unsigned int EntityNewTarget = 0x10;
    void replaceEntitiesSimple(const char16_t* text, unsigned int flags);
    static void replaceEntitiesSimpleEx(StrStore*& target, const StrStore& source, unsigned int flags);
    // flag 0x1: only units from 128 on become "&#N;".
    static void replaceWithReferences(StrStore& out, const StrStore& source, unsigned long long* count,
                                      unsigned int flags);

    static bool isEntityNamed_NewHTML5(const char16_t* name, const char16_t** properName);
    StrStore& getString_NewHTML5RefConsider(const KyStuff::StringBase& name);
    // flag 0x1 allows trailing "?" wildcards.
    bool isUnicodeCodepoint_Hex(unsigned int flags) const;

    // ---- HTML and XML text (types and free functions in KyHtmlText.h) ----
    // HTML white space is TAB, LF, FF, CR and SPACE only (not U+000B).
    bool chopSpaces_HTML5(ChopType type = ChopBoth);
    bool rtrim_HTML5();
    bool containsSpace_HTML5() const;
    // type 1 first character, 2 last, 3 a U+0020, 4 any, 5 between two other characters.
    bool containsSpaces_HTML5(int type) const;
    // Trims and collapses every run of HTML white space into one space.
    StrStore& normalizeText_HTML5();
    StrStore& normalizeTextAux_HTML5();
    // status bits: 0x1 "+", 0x2 something follows the digits, 0x4 "-". 32-bit, saturating.
    static bool getInt_HTML5(long* value, const char16_t* text, unsigned int* status);
    // flag 0x1: only a single character qualifies.
    static bool isNoQuoteNeededString_HTML5(const char16_t* text, unsigned int flags = 0);
    // The cursor points into this text. getTag: 0 tag name read, 1 comment skipped, 2 no more text,
    // -1 no further tag, -2 text ends inside the tag, -3 no cursor, -10 cursor outside the text;
    // flag 0x2 starts at the beginning. getAttValue: 0 quoted attribute read, 1 no more attributes,
    // -2 text ends in the name, -3 "=" missing, -4 value not quoted, -5 value not closed, -10 bad cursor.
    int getTag(const char16_t** cursor, StrStore& tagName, unsigned int flags) const;
    int getAttValue(const char16_t** cursor, StrStore& name, StrStore& value) const;
    // endOfTag becomes 1 when a ">" was passed. The value is taken verbatim.
    static bool getAttributeNameAndValue(const char16_t*& cursor, StrStore& name, StrStore& value,
                                         unsigned int& endOfTag);
    long long removeTags();                                  // the number of tags removed
    void removeTags2(class StrStoreWRemoveTags2Class& state);   // one call per line
    static bool isXML_NameChar(char16_t c);
    static bool isXML_NameStartCharAux(char16_t c);         // outside ASCII only
    static bool looksLikeXML_PI(const char16_t* text);      // text: what follows "<?"
    bool isXMLReady() const;
    // out: up to 40 characters before index, " [[[ ", count characters, " ]]] ", up to 40 after.
    void compileSourceString(StrStore& out, unsigned long long index, unsigned long long count) const;
    void compileSourceString2(StrStore& out, unsigned long long first, unsigned long long last) const;
    void removeNonprintable();
    // The Windows numbers of the normalisation forms.
    enum NORM_FORM { NormalizationOther = 0, NormalizationC = 1, NormalizationD = 2, NormalizationKC = 5,
                     NormalizationKD = 6 };
    static bool normalizeUnicode(StrStore& out, const StrStore& source, NORM_FORM form);
    // Any fault (a bad pattern too) gives false.
    bool matchRegEx(const StrStore& pattern) const;
    bool matchRegEx(const StrStore& pattern, const class TRegExOptions& options) const;
    // Group references of replacement as platform/KyRegex.h describes; a bad pattern throws
    // ERegularExpressionError.
    void replaceRegEx(const StrStore& pattern, const StrStore& replacement, class TRegExOptions options);

    // ---- JSON strings, URL encoding, links, base64 and the stored-value scrambler (KyEncode.h) ----
    // option 0x1: display form (quote and "/" stay, U+0007 becomes backslash and "a").
    void JSON_encode_chars(unsigned int options);
    // Reads one quoted JSON string (out may be null: validation only). status bits: 0x1 control
    // character or missing end, 0x2 bad escape; end points at the fault, or just after the quote.
    // flag 0x1: an unknown escape is an error (it is always one without out).
    static bool JSON_get_string(StrStore* out, const char16_t* text, const char16_t** end, unsigned int* status,
                                unsigned int flags);
    static bool JSON_is_char(unsigned int c);
    // The character a one-letter JSON escape (\" \/ \\ \b \f \n \r \t) stands for, by its
    // letter; 0 for any other letter.
    static char16_t JSON_escaped_char(char16_t letter);

    // UTF-8 percent-encoding of text (may be this string's own); flag 0x1 writes a space as "%20".
    StrStore& encodeURL(const char16_t* text, unsigned int flags);
    // flags: 0x1 "+" stays, 0x2 return the count of decoded escapes, 0x4 strict (an undecodable
    // escape or a lone surrogate fails), 0x8 decoded bytes must be base64 characters, 0x10 with 0x8
    // HTML white space allowed too, PercentDecodeZeroByte. A failure returns 0 and leaves the text
    // as it was.
    static constexpr unsigned int PercentDecodeKeepPlus = 0x1;
    static constexpr unsigned int PercentDecodeCount = 0x2;
    static constexpr unsigned int PercentDecodeStrict = 0x4;
    static constexpr unsigned int PercentDecodeBase64 = 0x8;
    static constexpr unsigned int PercentDecodeBase64White = 0x10;
    long long percentDecode_utf8(unsigned int flags);
    // percentDecode_utf8 flag: "%00" decodes to U+0000 too (without it "%00" stays as it is).
    static constexpr unsigned int PercentDecodeZeroByte = 0x20;
    static int percentDecode_utf8Aux(const char16_t* at, unsigned long long& skip);
    long long percentDecodeCheck() const;   // "%" not followed by two hexadecimal digits

    // Ended by an empty text.
    static const char16_t* const linkstartwithstrings[9];
    static constexpr unsigned int LinkOpenWindow = 0x1;   // a javascript openwindow('...') link
    static constexpr unsigned int LinkPageCall = 0x2;     // a linkpage('...') call
    static StrStore* processLink(const char16_t* text, StrStore* out, unsigned int flags);
    // flags: 0x1 append to out, 0x2 write an HTML anchor (address and text HTML-escaped).
    StrStore& getHTMLLinkEx(StrStore& out, const char16_t* attributes, unsigned int flags) const;
    void convertToFileProtocol();
    static bool isURL_Old(const char16_t* text, unsigned int flags);

    // Shutdown hook: frees the process-wide tables (the base64 decoding table).
    static void exiting();
    // flag 0x1: HTML white space is removed before the test.
    bool isValidBase64(class ErrorStore2* errors, unsigned int flags) const;
    bool isValidBase64Aux(class ErrorStore2* errors, unsigned int flags) const;

    // Stored values: "tE8" + base64 + "y". A text that is not in that form, or fails its check,
    // comes back unchanged with status bit 0x1.
    StrStore& scramble(StrStore& out) const;
    void unscramble(StrStore& out, unsigned int* status) const;

    // ---- text file store: line order for qsort (arguments point to StrStore*; null counts as empty) ----
    static int sortFunction1CaseQsort(const void* a, const void* b);
    static int sortFunction1CaseDescendQsort(const void* a, const void* b);
    static int sortFunction1NoCaseQsort(const void* a, const void* b);
    static int sortFunction1NoCaseDescendQsort(const void* a, const void* b);

    // ---- URL parser helpers (KyURL.h) ----
    // Appends "%" and the byte as two upper-case hexadecimal digits.
    void append_Byte_PercentEncode(unsigned char byte);
    // A new copy of source, or null for null.
    static StrStore* copyStrStoreW(const StrStore* source);

    // ---- JSON text of typed values (VarStoreJson.cpp) ----
    // Appends s as a JSON string: in double quotes, with the escapes of JSON_encode_chars and every
    // other control character (U+007F to U+009F too) as \u00XX. s is not changed.
    StrStore& JSON_append(const StrStore& s);

private:
    // Fast path of the operators: write count characters when they fit, else append().
    void appendFast(const char16_t* text, size_t count)
    {
        if (count != 0 && count < capacity - length) {
            std::memmove(buffer + length, text, count * sizeof(char16_t));
            length += count;
            buffer[length] = 0;
            return;
        }
        if (text && count != 0)
            append(text, static_cast<long long>(count), false);
    }
    // Reallocates to exactly newCapacity characters; on failure frees the buffer, empties the
    // object and throws EOutOfMemoryError(message).
    void reallocOrEmpty(size_t newCapacity, const char16_t* message);
    // Makes room for newLength characters and the NUL, with growth slack once there is a buffer.
    // The text stays; on failure it stays as well and EOutOfMemoryError(message) is thrown.
    void growFor(size_t newLength, const char16_t* message);
    // The growing and own-buffer cases of append().
    void appendGeneral(const char16_t* text, long long count, bool dropTrailingNuls);
    bool isInAllocation(const char16_t* p) const
    {
        const auto v = reinterpret_cast<uintptr_t>(p);
        const auto first = reinterpret_cast<uintptr_t>(buffer);
        return buffer && v >= first && v < first + capacity * sizeof(char16_t);
    }
    void appendAnsi(const char* text, long long count);
    void initFormatted(const std::u16string& text, const char16_t* message);
    void freeBuffer();
};
