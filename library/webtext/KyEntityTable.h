// The named character references of HTML: one row per name that the HTML standard lists with a
// terminating ";" (the ";" dropped), sorted by the name's UTF-16 code units so that names are
// found by binary search. The table is generated (scripts/gen_entities.py); it ends with a row
// whose name and characters are null. The texts lie in one pool, the rows hold offsets into it
// (KyTextPool.h): loading a program does not rewrite the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class StrStore;

class HTMLEntityClass {
public:
    uint32_t nameAt;   // offsets into the table's pool
    uint32_t charsAt;

    // Without "&" and ";"; case matters ("AMP" and "amp" are two rows). Null in the last row.
    const char16_t* name() const;
    // One code unit, a surrogate pair, or two code points. Null in the last row.
    const char16_t* chars() const;

    // The characters of the row named name, or null.
    static const char16_t* getHTMLEntityChars(const char16_t* name);
    // The name of the first row, in table order, whose characters are exactly chars, or null.
    static const char16_t* getHTMLEntityName(const char16_t* chars);
    // Sets out to every such row as "&name;" in double quotes, separated by ", "; returns the
    // number of rows.
    static long long getHTMLEntityNames(StrStore& out, const char16_t* chars);
};

namespace KyUnicode {

inline constexpr size_t HtmlEntityCount = 2125;
// HtmlEntityCount rows and the terminating row.
extern const std::array<HTMLEntityClass, HtmlEntityCount + 1> htmlentityarray;

}  // namespace KyUnicode
