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

// out = source with '&' always escaped, and by flags: '<' unless EscapeNoAngles without
// EscapeLessThan, '>' unless EscapeNoAngles, '"' unless EscapeNoQuotes, '\'' as "&#39;" (or "&apos;"
// with EscapeAposEntity) only with EscapeApostrophe and without EscapeNoQuotes.
// count (when given) receives the number of characters escaped. out may be source.
constexpr unsigned int EscapeNoAngles = 0x2;
constexpr unsigned int EscapeNoQuotes = 0x4;
constexpr unsigned int EscapeLessThan = 0x8;
constexpr unsigned int EscapeApostrophe = 0x10;
constexpr unsigned int EscapeAposEntity = 0x20;
StrStore& replaceHTMLSpecialCharsEx(StrStore& out, const StringBase& source, unsigned long long* count,
                                    unsigned int flags);

// Whether text is a run of hexadecimal digits of the form flags ask for (colour codes and the
// like). flags: 0x1 no 'o'/'O' in the run, 0x2 the run reaches the end, 0x4 text begins "##",
// 0x8 exactly 6 characters, 0x10 a leading '#' allowed, 0x20 refuse an accepted 'o'/'O',
// 0x40 a '#' prefix required, 0x80 exactly 3 or 6 characters, 0x100 as if a '#' prefix had
// been there, 0x200 a leading '#' required. count: the run's length; info: 0x1 an 'o'/'O' was
// taken as a digit, 0x2 a '#' prefix.
constexpr unsigned int HexNoLetterO = 0x1;
constexpr unsigned int HexToEnd = 0x2;
constexpr unsigned int HexDoubleHash = 0x4;
constexpr unsigned int HexSixOnly = 0x8;
constexpr unsigned int HexHashAllowed = 0x10;
constexpr unsigned int HexRefuseLetterO = 0x20;
constexpr unsigned int HexHashPrefixRequired = 0x40;
constexpr unsigned int HexThreeOrSix = 0x80;
constexpr unsigned int HexAsIfHash = 0x100;
constexpr unsigned int HexLeadingHashRequired = 0x200;
bool isHexString(const char16_t* text, unsigned long long* count, unsigned int* info, unsigned int flags);

}  // namespace KyStuff
