// StrStore: the system's growable UTF-16 string.
//
// length and buffer live in KyStuff::StringBase; StrStore adds capacity (characters the buffer holds,
// the NUL included; 0 without buffer). With a buffer, buffer[length] is NUL and length < capacity.
// The buffer comes from malloc/realloc/free. Allocation failures throw EOutOfMemoryError naming the
// failing operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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
    void append(const char16_t* text, long long count = -1, bool dropTrailingNuls = false);
    void appendChars(char16_t c, int count);
    void append_WithChar(char16_t c, const KyStuff::StringBase& other);
    void append_WithComma(const KyStuff::StringBase& other);
    void append_WithSpace(const char16_t* text);
    void append_WithSpace(const KyStuff::StringBase& other);
    void appendStringA(const char* text, long long count = -1);   // ANSI bytes

    StrStore& operator<<(const char16_t* text);
    StrStore& operator<<(char16_t c);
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

private:
    // Fast path of the operators: write count characters when they fit, else append().
    void appendFast(const char16_t* text, size_t count);
    // Reallocates to exactly newCapacity characters; on failure frees the buffer, empties the
    // object and throws EOutOfMemoryError(message).
    void reallocOrEmpty(size_t newCapacity, const char16_t* message);
    // The shrink rule: a buffer above 2,048 characters goes back to 1,024.
    void shrinkForShortText(const char16_t* text);
    void appendAnsi(const char* text, long long count);
    void initFormatted(const std::u16string& text, const char16_t* message);
    void freeBuffer();
};
