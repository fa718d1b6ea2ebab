// The read-only base of every string of the system, the small-buffer string KyStuff::String, and the
// free search and compare functions on NUL-terminated UTF-16 texts and on lists of texts.
//
// A list of texts is an array of `const char16_t*` that ends with an EMPTY text (a pointer to a NUL),
// not with a null pointer; isStringInArrayNoCaseEx is the one function whose list ends with null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class StrStore;

namespace KyStuff {

// Length and buffer shared by StrStore and KyStuff::String. The base owns nothing: the derived
// classes allocate and free the buffer. An absent buffer reads as the empty text.
class StringBase {
public:
    enum ChopType { ChopBoth = 0, ChopStart = 1 };

    size_t length = 0;            // characters, the terminating NUL not counted
    char16_t* buffer = nullptr;   // the text, or null

    const char16_t* c_str() const { return buffer ? buffer : u""; }
    size_t getLength() const { return length; }

    // ---- comparing ----
    bool matchNoCase(const StringBase* other) const;
    bool matchNoCase(const StringBase& other) const;
    bool matchNoCase(const char16_t* text) const;
    bool matchNoCase(const char16_t** list) const;
    bool matchNoCase_WithTrim(const char16_t* text) const;
    bool match(const char16_t* text, bool caseSensitive, const char16_t** matched = nullptr) const;
    // Wildcard match: flags 1 = case-sensitive, 2 = whole text when the pattern has no '*' at an end.
    bool matchWW_WithLength(const char16_t* pattern, size_t patternLength, unsigned int flags) const;

    // ---- searching ----
    bool containsChar(char16_t c) const;
    bool containsCharCase(char16_t c1, char16_t c2) const;
    bool containsUpper() const;
    bool containsNoCase(const char16_t** list) const;
    bool endsWithCase(const char16_t* text) const;
    bool endsWithNoCase(const char16_t* text) const;
    long long getCharIndex_FromEnd(char16_t c) const;
    static constexpr unsigned int IndexAtEnd = 0x2;        // getStringStartIndex: only at the end
    static constexpr unsigned int IndexIgnoreCase = 0x4;
    long long getStringStartIndex(const char16_t* what, unsigned int flags = 0) const;
    long long getStringStartIndexNoCase(const char16_t** list, size_t start = 0) const;
    bool isSchemaOrg() const;

    // ---- substrings (out may be this object) ----
    void getMidString(StrStore& out, long long start, long long end) const;
    // lineEnds: 1 removes CR and LF, 2 turns CRLF, CR and LF into one space each.
    void getMidString_WithLength(StrStore& out, long long start, long long count, int lineEnds = 0) const;

    // ---- trimming ----
    // Finds what chopSpaces would keep, changing nothing: first is the first character that is not
    // white space (the terminator when none), last the last one kept. False when nothing would go.
    bool chopSpacesAux(ChopType type, const char16_t*& first, const char16_t*& last) const;

    // ---- HTML white space ----
    // As chopSpacesAux with HTML white space (TAB, LF, FF, CR, SPACE).
    bool chopSpaces_HTML5Aux(ChopType type, const char16_t*& first, const char16_t*& last) const;

    // ---- XML node tree helpers ----
    // True when the text equals, ignoring case, an entry of a list that ends with a null pointer.
    bool matchNoCaseEx(const char16_t** list) const;

protected:
    StringBase() = default;
    StringBase(const StringBase&) = default;
    StringBase& operator=(const StringBase&) = default;
    ~StringBase() = default;

private:
    // chopSpacesAux for the white-space class isWhite.
    bool chopAux(ChopType type, const char16_t*& first, const char16_t*& last, bool (*isWhite)(char16_t)) const;
};

// A string that keeps up to 15 characters in its own inline area and moves to the heap (new[])
// beyond that. On the heap the inline area's first 64 bits hold the spare count: the characters
// free behind the NUL (capacity = length + spare + 1).
class String : public StringBase {
public:
    String();
    explicit String(int value);            // "%d"
    explicit String(unsigned int value);   // "%u"
    String(const String& other);
    String(String&& other) noexcept;
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    void copyFrom(const String& other);
    void move(String& other) noexcept;

    bool isInline() const { return buffer == inlineArea; }
    size_t getCapacity() const { return isInline() ? InlineCapacity : length + spare + 1; }

    // ---- appending ----
    String& operator<<(char16_t c);
    void append(const char16_t* text, size_t count);
    void appendChars(char16_t c, int count);
    void append_WithChar(char16_t c, const StringBase& other);
    void append_WithComma(const StringBase& other);
    void append_WithSpace(const char16_t* text);
    void append_WithSpace(const StringBase& other);

    // ---- setting ----
    void set_Fast(const char16_t* text, size_t length);
    void setString(const char16_t* text);
    void setStringAndStringLength(const char16_t* text, long long length);
    void setString(const char16_t* start, const char16_t* end);
    void reset_WithReserve(size_t capacity);
    void shrink_to_fit2();

    // ---- trimming ----
    void chopSpaces(ChopType type = ChopBoth);
    void chopSpaces_HTML5(ChopType type = ChopBoth);
    void rtrim();
    long long chopAfterChar(char16_t c);
    bool chopIfExists(char16_t c);

    // The wide binary form of StrStore::load (version 2 only when versioned).
    bool load(FILE* file, bool limitSize, bool versioned);

    static constexpr size_t InlineCapacity = 16;   // characters, the NUL included

private:
    void emptyText();
    void freeHeap();
    // Makes room for newLength characters on the heap with exactly newLength + 1 characters,
    // keeping the present text.
    void moveToHeap(size_t newCapacity);

    union {
        char16_t inlineArea[InlineCapacity];
        uint64_t spare;
    };
};

// ---- free search functions (null texts give -1, false or null) ----
long long getStringStartIndex(const char16_t* text, const char16_t* what, unsigned int flags = 0);
// Last occurrence; flags 2 = exact, otherwise ignoring case.
long long getStringStartIndexEx(const char16_t* text, const char16_t* what, unsigned int flags = 0);
// count 0 compares what's whole length.
long long getStringStartIndexCase(const char16_t* text, const char16_t* what, size_t start = 0, size_t count = 0);
long long getStringStartIndexCase(const char* text, const char* what, size_t start = 0, size_t count = 0);
long long getStringStartIndexNoCase(const char16_t* text, const char16_t* what);
long long getStringStartIndexNoCase(const char16_t* text, const char16_t* what, size_t start, size_t count = 0);
long long getStringStartIndexNoCase(const char16_t* text, const StringBase& what, size_t start = 0);
long long getStringStartIndexNoCase(const char* text, const char* what);
// For a text that is in upper case already.
long long getStringStartIndexNoCaseS1UPPER(const char16_t* text, const char16_t* what);

bool beginsWithCase(const char16_t* text, const char16_t** list, long long* index = nullptr);
bool beginsWithNoCase(const char16_t* text, const char16_t** list, long long* index = nullptr);
bool endsWithCase(const char16_t* text, const char16_t* end);
bool endsWithNoCase(const char16_t* text, const char16_t* end);
// On a match *index receives the entry's position; it is left untouched otherwise.
bool endsWithNoCase(const char16_t* text, const char16_t** list, long long* index = nullptr);
bool endsWithCharCase(const char16_t* text, char16_t c);

long long getCharIndex(const char16_t* text, char16_t c, size_t start = 0);
const char16_t* getCharPointer(const char16_t* text, char16_t c);
char16_t* getCharPointer(char16_t* text, char16_t c);
const char16_t* getCharPointer_FromEnd(const char16_t* text, char16_t c);
char16_t* getCharPointer_FromEnd(char16_t* text, char16_t c);
size_t getCharCount(const char16_t* text, char16_t c);

// ---- lists of texts ----
bool matchCase(const char16_t* text, const char16_t** list);
bool isStringInArrayNoCase(const char16_t* text, const char16_t** list);
bool isStringInArrayNoCase(const char16_t* text, const char16_t** list, const char16_t*& matched);
bool isStringInArrayNoCase(const StringBase& text, const char16_t** list);
// index receives the match's position, or the number of entries when none matched.
bool isStringInArrayNoCase(size_t& index, const char16_t* text, const char16_t** list);
bool isStringInArrayNoCaseEx(const char16_t* text, const char16_t** list);   // list ends with null
long long getArrayIndexOfStringCase(const char16_t* text, const char16_t** list);
long long getArrayIndexOfStringNoCase(const char16_t* text, const char16_t** list);
// Position of ",item," in ",list," ignoring case (ListIndexSearch required), or -1.
constexpr unsigned int ListIndexSearch = 0x1;
long long getStringListIndex(const StrStore& item, const StrStore& list, unsigned int flags);

// ---- copies (new[]; the caller deletes[]) ----
char16_t* expand1(const char16_t* text, size_t size);
char16_t* expand2(const char16_t* text, size_t count);

bool containsAlpha(const char16_t* text);
bool containsDigits(const char16_t* text);

}  // namespace KyStuff
