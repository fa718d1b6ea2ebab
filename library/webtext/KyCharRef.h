// Character references: the XML name table, escaping of HTML special characters, hexadecimal
// text tests and the record of a reference that could not be decoded. The decoder itself is
// a set of StrStore members (StrStore.h, "character references and entities").
#pragma once

#include "SpecificLocation.h"
#include "StrStore.h"

// The five XML names (ended by an empty text) and, at the same positions, their characters
// (ended by 0xFFFF).
extern const char16_t* const entarray_XML[6];
extern const char16_t entintarray_XML[6];

// One character reference that could not be decoded: where it stands (offsetOrLength holds the
// length of the reference text) and the reference as written.
class SpecificLocationExW {
public:
    SpecificLocation location;
    StrStore referenceText;

    SpecificLocationExW() = default;
    SpecificLocationExW(const SpecificLocation& location, const StrStore& referenceText)
        : location(location), referenceText(referenceText) {}
};

namespace KyStuff {

// out = source with '&' always escaped, and by flags: '<' unless 0x2 without 0x8, '>' unless
// 0x2, '"' unless 0x4, '\'' as "&#39;" (or "&apos;" with 0x20) only with 0x10 and without 0x4.
// count (when given) receives the number of characters escaped. out may be source.
StrStore& replaceHTMLSpecialCharsEx(StrStore& out, const StringBase& source, unsigned long long* count,
                                    unsigned int flags);

// Whether text is a run of hexadecimal digits of the form flags ask for (colour codes and the
// like). flags: 0x1 no 'o'/'O' in the run, 0x2 the run reaches the end, 0x4 text begins "##",
// 0x8 exactly 6 characters, 0x10 a leading '#' allowed, 0x20 refuse an accepted 'o'/'O',
// 0x40 a '#' prefix required, 0x80 exactly 3 or 6 characters, 0x100 as if a '#' prefix had
// been there, 0x200 a leading '#' required. count: the run's length; info: 0x1 an 'o'/'O' was
// taken as a digit, 0x2 a '#' prefix.
bool isHexString(const char16_t* text, unsigned long long* count, unsigned int* info, unsigned int flags);

}  // namespace KyStuff
