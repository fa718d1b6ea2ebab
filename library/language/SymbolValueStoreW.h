// The symbol table of the script language: named typed values.
//
// Names are kept in 26 buckets chosen by their first letter (a/A to z/Z; everything that does not
// start with an ASCII letter shares bucket 25 with z), each sorted by ordinal comparison, so a
// look-up is a binary search within one bucket. A direct-mapped cache of 2,048 recent look-ups,
// chosen by a hash of the name, sits in front: repeated access to a name costs one hash and one
// comparison. Names are case-sensitive.
//
// A symbol handle addresses an entry by position, (bucket << 24) | index; it stays valid only while
// nothing is added to or deleted from that bucket.
//
// No locking: even the constant look-ups write the cache, so one thread uses a table at a time.
#pragma once

#include <cstddef>
#include <string>

#include "PointerArrayManagerT.h"
#include "StringBase.h"
#include "VarStore.h"

// A typed value with its name; the name never changes after construction.
class VariableStoreWithName : public VarStore {
public:
    explicit VariableStoreWithName(const char16_t* name);   // null gives the empty name
    explicit VariableStoreWithName(const KyStuff::StringBase& name);
    VariableStoreWithName(const char16_t* name, size_t length);
    // The value is assigned with VarStore::operator= (so sets are not copied).
    VariableStoreWithName(const VariableStoreWithName& v);
    VariableStoreWithName& operator=(const VariableStoreWithName&) = delete;

    // The copy callback of whole-table assignment; null for null.
    static VariableStoreWithName* copyVariableStoreWithName(const VariableStoreWithName* v);

    KyStuff::String name;
};

class SymbolValueStoreW {
public:
    static constexpr size_t BucketCount = 26;
    static constexpr size_t CacheSize = 2048;
    // Handles at or above this address a bucket beyond the last.
    static constexpr unsigned long long HandleLimit = 0x1A000000ULL;

    SymbolValueStoreW();
    SymbolValueStoreW(const SymbolValueStoreW& r);
    ~SymbolValueStoreW() = default;

    // Every bucket becomes a deep copy of r's; the cache is cleared.
    SymbolValueStoreW& operator=(const SymbolValueStoreW& r);
    // Merge: every entry of r is added with addVar.
    SymbolValueStoreW& operator<<(const SymbolValueStoreW& r);

    // An existing name takes v's value; otherwise a copy of v is inserted. The cache is not touched.
    void addVar(const VariableStoreWithName& v);

    // length 0: the name's full length. Null names give null.
    VariableStoreWithName* getVar(const char16_t* name, size_t length = 0) const;
    VariableStoreWithName* getVar(const KyStuff::StringBase* name) const;   // no buffer: the empty name
    // Creates an undefined entry when the name is absent. A null name throws Exception KyErr::SymbolNullName.
    VariableStoreWithName* getVar_WithCreate(const char16_t* name, size_t length = 0);
    VariableStoreWithName* getVar_WithCreate(const KyStuff::StringBase& name);

    // The variable (created when absent) becomes a string holding value.
    void addValue(const char16_t* name, const std::u16string& value);
    // Removes and deletes the variable; an unknown name changes nothing.
    void deleteSymbol(const char16_t* name);

    // True when name exists. bucket is always set (for a non-null name); index is the position
    // in the bucket, or PointerArrayManagerT's NotFound.
    bool getSymbolNameIndex(const char16_t* name, long long& bucket, long long& index) const;
    // The symbol handle of name, or -1.
    long long getSymbolNameIndex(const char16_t* name) const;

    // True when the variable does not exist or holds no value: undefined, an empty string (or one
    // without text), the integer 0, the float 0.0, an array with nothing set.
    bool hasNoValue(const char16_t* name) const;
    bool hasNoValue(const KyStuff::StringBase& name) const;

    // ---- access by symbol handle (bad handles give -1, false, null or no effect) ----
    // nextIndex of an array entry, 0 for other entries.
    long long size(long long handle) const;
    // An array entry reads its element; any other entry answers for element 0 only. Strings give
    // their 32-bit reading, floats are truncated, other types 0. False leaves out unchanged.
    bool getValueInt_WithIndex(long long& out, unsigned long long handle, unsigned long long element) const;
    bool getValueInt_WithIndex_Old(int& out, unsigned long long handle, unsigned long long element) const;
    // A string's own text, or the text form of an integer or float; null otherwise.
    const StrStore* getValue_StringPtr_WithIndex(long long handle, unsigned long long element) const;
    // The entry becomes an array (when it is not one) and element becomes the integer value.
    void setValue_WithIndex(long long handle, unsigned long long element, long long value);

    // Gives back unused text capacity of every variable and unused slots of every bucket.
    void shrink_to_fit();
    // Deletes every variable and clears the cache.
    void reset();

    // Ordinal comparisons: a NUL-terminated wide name with an entry (search callback), and two
    // entries (insertion callback).
    static int sortFunction(const void* name, const void* entry);
    static int sortFunction2(const void* a, const void* b);

    // The bucket of a name from its first character (NUL for the empty name).
    static size_t getBucketIndex(char16_t first);
    // The cache slot of a name of length characters.
    static size_t getCacheSlot(const char16_t* name, size_t length);

    // An owning bucket, not sparse.
    class Bucket : public PointerArrayManagerT<VariableStoreWithName> {
    public:
        Bucket() : PointerArrayManagerT<VariableStoreWithName>(true) {}
    };

    Bucket buckets[BucketCount];
    mutable VariableStoreWithName* cache[CacheSize];

private:
    // A name with its length, for searching without a terminator.
    struct NameKey {
        const char16_t* text;
        size_t length;
    };
    static int compareKey(const void* key, const void* entry);

    // The index of name in bucket, or NotFound.
    long long findInBucket(size_t bucket, const char16_t* name, size_t length) const;
    // The entry of name through the cache, or null; a found entry is cached.
    VariableStoreWithName* lookUp(const char16_t* name, size_t length) const;
    // Inserts entry (owned from now on) at its sorted place.
    void insertSorted(size_t bucket, VariableStoreWithName* entry);
    // The entry of a handle, or null when the handle is rejected.
    VariableStoreWithName* getEntry(unsigned long long handle) const;
    // The value a handle and element address for reading, or null.
    const VarStore* getElement(unsigned long long handle, unsigned long long element) const;
    void clearCache();
};
