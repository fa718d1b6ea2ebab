// The conversions and the dissection behind the script built-ins convertString, convertStringEx and
// dissect, which prepare attribute values for the attribute-value checks: character references,
// percent-encoding, white space, charset and clear values, and splitting a text into a list or into
// name=value pairs.
//
// None of them fails on its text. White space without the word HTML is KyWide::isSpace (the C
// library's class without the no-break spaces); letters are Unicode's (KyWide::isAlpha).
// Allocation failures throw EOutOfMemoryError. Any thread; no shared state.
#pragma once

#include <cstdint>

#include "StrStore.h"
#include "VarStore.h"

namespace KyConversions {

// convertString: out becomes text with the clean-ups of flags applied in their fixed order (0x1
// references, 0x20 percent-decoding, 0x2 linkpage argument, 0x4 charset, 0x8 white-space runs,
// 0x10 spaces removed, 0x10000 trimmed). out may be text itself.
void convertStringRP(StrStore& out, uint32_t flags, const StrStore& text);

// convertStringEx: out becomes conversion type of text (1 letters, 2 letters and digits, 3 file-name
// extension, 4 clear suggestion, 5 cut at "," and "?", 6 normalised white space, 8 cut at "?",
// 9 white space removed; any other type: the text). out may be text itself.
void convertStringExRP(StrStore& out, int32_t type, const StrStore& text);

// dissect: result becomes an array: for type 2, 3 and 7 the pieces of text as elements 0, 1, ...;
// for type 1, 4, 5 and 6 name=value pairs keyed by their names (a later name overwrites an earlier
// one; a piece without "=" gives an undefined value). separator is type 7's separator character,
// 0 for none (the array stays empty). Any other type gives an empty array.
void dissectRP(VarStore& result, int32_t type, const StrStore& text, char16_t separator);

}  // namespace KyConversions
