// StringArrayStore: the system's list of texts (most-recently-used lists, split word lists, list-box
// tables) and its registry form; StringArrayStoreObject: one entry, a text with optional integer
// options.
//
// Insert flags of addStringEx2:
//   0x2    after inserting, delete every other entry equal to the new text
//   0x4    compare case-sensitively (else ignoring case)
//   0x8    with 0x2: a "(" at position n > 0 of the new text limits comparison to n characters
//   0x10   with 0x2: the new entry takes the text of each equal entry it deletes
//   0x20   append at the end (else insert at the front)
//   0x40   do not cut the list to listLimit
//   0x80   do nothing when an equal entry exists (result 0)
//   0x100  an empty text counts as success
//   0x200  accept an empty text
//   0x400  trim white space at both ends of the new entry
//   0x800  type 2 only: take over the StrStore's buffer (the argument is left empty)
//   0x1000 collapse white-space runs of the new entry
// Most-recent-first lists pass 0x7: insert at the front, drop the older equal entry, cut to the limit.
//
// Registry form under one key per list: "NumberOfStrings" (when the caller passes count -2),
// "Version", "FormatVersion" (1) and "String0", "String1", ... Each string is the entry's saved value:
// its text, preceded by "::count,v1,v2,...::" when it has integer options. Registry flags: 0x1 path
// texts (write side), 0x2 leave the key open after writing, 0x4 the values are secrets (stored
// protected through the settings wrapper, read back in the clear).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "IntStoreW.h"
#include "KySettingsStore.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"

class KyRegistryExW;

class StringArrayStoreObject : public StrStore {
public:
    // Per-entry options, indexed from 0; slots never set hold -1. Owned; null when there are none.
    IntStoreW* intOptions = nullptr;

    StringArrayStoreObject() : StrStore(0, size_t{0}) {}
    explicit StringArrayStoreObject(const char16_t* text) : StrStore(text, FlagExactCapacity) {}
    explicit StringArrayStoreObject(StrStore&& text) noexcept : StrStore(std::move(text)) {}
    StringArrayStoreObject(const StringArrayStoreObject& other);
    StringArrayStoreObject& operator=(const StringArrayStoreObject& other);
    ~StringArrayStoreObject();

    // Same text (case-sensitive) and equal options; no options and an empty option list are equal.
    bool operator==(const StringArrayStoreObject& other) const;

    using StrStore::setString;
    // Sets the entry from a saved value; flag 0x4 unscrambles it first. 1 for a plain value or a
    // well-formed option prefix, 0 for a malformed prefix (the text is then what follows the last
    // "::", and the options read so far stay). The registry is not used.
    int setString(KyRegistryExW* registry, const char16_t* value, unsigned int flags);

    // Grows the options to option + 1 slots (new slots -1) and sets one.
    void setOption(size_t option, int value);
    bool hasOptions() const { return intOptions && intOptions->count > 0; }

    // The copy callback of the entry array's setTo.
    static StringArrayStoreObject* copyStringArrayStoreObject(const StringArrayStoreObject* entry);
    // qsort comparator of two entry pointers by text, ignoring case.
    static int sortFunction1NoCaseQsort(const void* a, const void* b);
};

class StringArrayStore : public PointerArrayManagerT<StringArrayStoreObject> {
public:
    using Base = PointerArrayManagerT<StringArrayStoreObject>;

    int version = 0;           // stored with the list in the registry
    long long listLimit = -1;  // the cap on the number of entries; -1: none

    StringArrayStore() : Base(true) {}
    StringArrayStore(const StringArrayStore& other) = default;
    StringArrayStore(StringArrayStore&& other) noexcept = default;
    StringArrayStore& operator=(StringArrayStore&& other) = default;
    ~StringArrayStore() = default;

    // Insert flags of addStringEx2 (see the head of this file).
    static constexpr unsigned int AddRemoveEqual = 0x2;
    static constexpr unsigned int AddCaseSensitive = 0x4;
    static constexpr unsigned int AddCompareToParenthesis = 0x8;
    static constexpr unsigned int AddTakeEqualText = 0x10;
    static constexpr unsigned int AddAtEnd = 0x20;
    static constexpr unsigned int AddNoLimit = 0x40;
    static constexpr unsigned int AddUnlessPresent = 0x80;
    static constexpr unsigned int AddEmptySucceeds = 0x100;
    static constexpr unsigned int AddAcceptEmpty = 0x200;
    static constexpr unsigned int AddTrim = 0x400;
    static constexpr unsigned int AddTakeBuffer = 0x800;
    static constexpr unsigned int AddCollapseWhiteSpace = 0x1000;
    static constexpr unsigned int AddMostRecentFirst = 0x7;   // the flag word of most-recent-first lists
    // Splitting flags of setArrayFromString_Append and setArrayFromStringStatic.
    static constexpr unsigned int SplitDropEmpty = 0x1;
    static constexpr unsigned int SplitSkipSeparatorRuns = 0x2;
    static constexpr unsigned int SplitTrim = 0x4;
    static constexpr unsigned int SplitHtmlWhiteSpace = 0x8;
    static constexpr unsigned int SplitClearFirst = 0x10;
    // setArrayFromStringWithQuotes.
    static constexpr unsigned int QuotedDropEmpty = 0x1;
    static constexpr unsigned int QuotedDoubleOnly = 0x2;
    // setArrayFromArray and setArrayFromArrayEx.
    static constexpr unsigned int ArrayOneBased = 0x1;
    static constexpr unsigned int ArrayToNull = 0x1;
    static constexpr unsigned int ArraySkipEmpty = 0x2;   // with ArrayToNull
    // isStringInArray.
    static constexpr unsigned int InArrayCaseSensitive = 0x1;
    static constexpr unsigned int InArrayInsideText = 0x2;
    static constexpr unsigned int InArrayIndex = 0x4;
    // getArrayAsList.
    static constexpr unsigned int ListNoQuotes = 0x1;
    static constexpr unsigned int ListSkipFirst = 0x2;
    static constexpr unsigned int ListAndBeforeLast = 0x4;
    static constexpr unsigned int ListAppend = 0x8;
    static constexpr unsigned int ListOrBeforeLast = 0x10;
    static constexpr unsigned int ListSpaceUnquoted = 0x20;
    static constexpr unsigned int ListAngleBrackets = 0x40;
    // loadIntoTStringObject.
    static constexpr unsigned int LoadClearFirst = 0x1;
    // Registry flags (see the head of this file); RegistrySecrets also for getSaveValue and setString.
    static constexpr unsigned int RegistryPaths = 0x1;
    static constexpr unsigned int RegistryKeepOpen = 0x2;
    static constexpr unsigned int RegistrySecrets = 0x4;

    size_t getCount() const { return size(); }
    // The entry's text, or null for an index outside the list.
    StrStore* getStrStorePtr(long long index) const { return at(index); }

    // ---- inserting and building ----
    // type 1: a NUL-terminated text; type 2: a KyStuff::StringBase (a StrStore with flag 0x800);
    // any other type throws Exception KyErr::StringListBadType. 1 when an entry was added (index, when given,
    // receives its final position, else -1), 0 otherwise.
    int addStringEx2(const void* text, int type, long long* index, unsigned int flags);

    // Appends the texts of other at the end (an empty text is refused).
    StringArrayStore& operator<<(const StringArrayStore& other);
    void append_WithPrefix(const StringArrayStore& other, const KyStuff::StringBase& prefix);
    // Clears the list and appends every string.
    void setArray(const std::vector<std::u16string>& strings);
    // Clears the list and appends the strings, at most listLimit of them when that is not -1.
    void setTo(const std::vector<std::u16string>& strings);
    using Base::setTo;
    // list ends with an empty text.
    void setArrayFromArray(const char16_t** list);
    // Appends list[i] for each index up to the first -1; flag 0x1: the indexes are 1-based. Indexes
    // outside the list are passed over.
    void setArrayFromArray(const char16_t** list, const int* indexes, unsigned int flags);
    // From list[start] on; flag 0x1: up to the first null pointer (0x2 skipping empty texts), else up
    // to the first empty text.
    void setArrayFromArrayEx(const char16_t** list, unsigned long long start, unsigned int flags);

    // Splitting flags: 0x1 drop empty pieces, 0x2 skip runs of separators before each piece, 0x4 trim
    // each piece, 0x8 split on single HTML white-space characters instead of separator, 0x10 clear
    // the list first. A separator of 0 makes the whole text one piece.
    void setArrayFromString_Append(const char16_t* text, char16_t separator, unsigned int flags);
    // Pieces separated by runs of HTML white space; nothing for an empty or all-white text.
    void setArrayFromString_HTML5(const char16_t* text);
    // A non-empty text refills the list (creating it); an empty one deletes it and nulls the pointer.
    static void setArrayFromStringStatic(StringArrayStore*& list, const KyStuff::StringBase& text,
                                         char16_t separator, unsigned int flags);
    // Separators inside double quotes (and single quotes unless flag 0x2) do not split; each piece
    // is trimmed and loses one pair of surrounding quotes; flag 0x1 drops empty pieces.
    void setArrayFromStringWithQuotes(const char16_t* text, char16_t separator, unsigned int flags);
    void addQuotes();
    void trim();

    // ---- lookup ----
    // flags: 0x1 case-sensitive, 0x2 find an entry that occurs inside text, 0x4 return the index of
    // the first match or -1 (else 1 or 0).
    long long isStringInArray(const char16_t* text, unsigned int flags) const;
    long long isStringInArray(const KyStuff::StringBase& text, unsigned int flags) const;
    // list ends with an empty text.
    bool isStringInArrayNoCaseEx(const char16_t** list) const;
    StrStore* getStringStrStorePtrCase(const char16_t* text) const;
    StrStore* getStringStrStorePtrCase(const KyStuff::StringBase& text) const;
    // Entries equal to text, ignoring case.
    long long getCount(const char16_t* text) const;
    // Whether text matches an entry used as a wildcard pattern.
    bool isMatchWW(const KyStuff::StringBase& text, unsigned long long* index) const;
    // Texts before the first null or empty one.
    static size_t getArraySize(const char16_t** list);
    bool operator==(const StringArrayStore& other) const;

    // ---- output ----
    // flags: 0x1 no quotes, 0x2 leave out the first entry, 0x4 "and " before the last, 0x8 append
    // to out, 0x10 "or " before the last, 0x20 an entry with a space stays unquoted, 0x40 "<" ">"
    // instead of double quotes.
    void getArrayAsList(StrStore& out, unsigned int flags) const;
    void getArrayAsList_WithCharSep(StrStore& out, char16_t separator) const;
    // flag 0x1 clears strings first; nothing for null.
    void loadIntoTStringObject(std::vector<std::u16string>* strings, unsigned int flags) const;
    void saveTo(std::vector<std::u16string>& strings) const;

    // ---- removing ----
    long long removeDuplicates(bool caseSensitive);
    long long removeStringsNoCase(const StringArrayStore& other);
    // out receives each text that has an equal later entry, once, last found first.
    void getDuplicates(StringArrayStore& out, bool caseSensitive) const;

    // ---- options ----
    int getIntOption(long long index, long long option) const;
    void setIntOption(long long index, long long option, int value);

    // ---- registry (settings/StringArrayStoreRegistry.cpp) ----
    // count: -2 the count is in "NumberOfStrings", -1 listLimit, else the number of values.
    bool writeToRegistry(KyRegistryExW* registry, KyHKEY root, const char16_t* key, long long count,
                         unsigned int flags) const;
    // 1 when every read succeeded; a missing value is a failed read, and the loop gives up after
    // 100 of them. Empty values are passed over.
    int readFromRegistry(KyRegistryExW* registry, KyHKEY root, const char16_t* key, long long count,
                         unsigned int flags);
    // out receives the entry's saved value (flag 0x4: scrambled); 0 when there is no such entry.
    int getSaveValue(KyRegistryExW* registry, StrStore& out, unsigned long long index, unsigned int flags) const;

protected:
    bool entryEquals(const StringArrayStoreObject* entry, const char16_t* text, bool caseSensitive) const;
    // The saved value without scrambling.
    static void buildSaveValue(KyRegistryExW* registry, StringArrayStoreObject& entry, StrStore& out,
                               unsigned int flags);
};
