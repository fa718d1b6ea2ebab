// SpecificLocation: where something stands in a source text. Each field is -1 when not set.
// Plain data: copied by value and compared field by field.
#pragma once

#include <cstdint>

class StrStore;

class SpecificLocation {
public:
    // A character offset into the text, or the length of the span starting at line/column,
    // depending on who filled it.
    int64_t offsetOrLength = -1;
    int64_t line = -1;     // 1-based
    int64_t column = -1;   // 1-based

    SpecificLocation() = default;
    SpecificLocation(int64_t offsetOrLength, int64_t line, int64_t column)
        : offsetOrLength(offsetOrLength), line(line), column(column) {}

    void reset() { offsetOrLength = line = column = -1; }
    bool operator==(const SpecificLocation&) const = default;

    // Appends " on line N, column M" (flag bit 0: " at line "); nothing while line is not set,
    // and no column part while column is not above 0.
    StrStore& appendTo(StrStore& out, unsigned int flags) const;
    // Widens the location n characters to the left; it never moves to column 0 or before.
    void includePreviousCharacter(unsigned long long n);

    // The copy callback of location arrays.
    static SpecificLocation* copySpecificLocationW(const SpecificLocation* location);
};

// Appends "line:column", unset fields as -1.
StrStore& operator<<(StrStore& out, const SpecificLocation& location);
