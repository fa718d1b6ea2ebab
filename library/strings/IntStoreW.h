// IntStoreW: a small growable list of signed 32-bit integers.
//
// Growth is to an exact size (no doubling): the lists are meant to be short and are written to and
// read from files as one block. Comparison functions take (v, element) and answer negative when v
// belongs before element, 0 when equal, positive when after.
//
// File form (little-endian): version (u32, always 1), count n (u32), n signed 32-bit elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class StrStore;

class IntStoreW {
public:
    using CompareFunc = int (*)(int v, int element);

    int* values = nullptr;   // owned, from malloc/realloc; null when nothing was reserved
    size_t count = 0;        // elements in use
    size_t capacity = 0;     // integers the buffer holds

    IntStoreW() = default;
    IntStoreW(long long n, int v);
    IntStoreW(const IntStoreW& r);
    IntStoreW(IntStoreW&& r) noexcept;
    ~IntStoreW();

    IntStoreW& operator=(const IntStoreW& r);
    IntStoreW& move(IntStoreW& r);
    IntStoreW& operator<<(const IntStoreW& r);
    bool operator==(const IntStoreW& r) const;

    size_t size() const { return count; }

    // Reallocates to exactly n integers (0 frees the buffer); the caller keeps count <= n.
    void kyrealloc_exact_aux(size_t n);
    void shrink_to_fit();

    // ---- elements ----
    void push_back(int v);
    int& operator[](size_t i);
    const int& operator[](size_t i) const;
    void addInt(int v, CompareFunc compare = nullptr);
    void add_IfDoesntExist(const IntStoreW& r);
    size_t kybsearch(int v, CompareFunc compare) const;
    size_t kylsearch(int v) const;
    bool isIntInArray(int v, CompareFunc compare = nullptr) const;
    // A literal null comparison means the linear scan, not the plain-array helper below.
    bool isIntInArray(int v, std::nullptr_t) const { return isIntInArray(v, CompareFunc{}); }
    bool replaceInt_First(int v, int w);
    bool removeInt_First(int v);
    size_t removeInt_All(int v);
    bool deleteInt(int v, CompareFunc compare = nullptr);
    bool deleteIntIndex(size_t i);
    bool areAllValuesEqual() const;

    // ---- file form; the file is neither opened, positioned nor closed here ----
    bool loadArray(FILE* f);
    bool saveArray(FILE* f) const;

    // ---- helpers over plain arrays ----
    // list ends with -1 (so -1 itself is never found); a null list holds nothing.
    static bool isIntInArray(int v, const int* list);
    // Flag bit 0: all n values become -1; else values become -1 up to the first one that already is.
    static void initializeIntArray(int* values, size_t n, unsigned int flags);
    static long long getIndexOfEntry(const int* values, size_t n, int v);
    static size_t getIntCount(const int* values, size_t n, int v);

private:
    // The ordered search on a non-empty list: index of an equal element or the insertion point.
    size_t orderedPosition(int v, CompareFunc compare) const;
    void insertAt(size_t i, int v);
    void removeAt(size_t i);
    void growForOneMore();
};

// Appends every value as "%d" followed by a comma (the last one included).
StrStore& operator<<(StrStore& out, const IntStoreW& list);
