// Free text helpers for words and small texts: substrings by index, function names, the quoted
// and escaped form of a text, the conversion flags a code page accepts, and the length-prefixed
// wide record of the line files.
#pragma once

#include <cstdio>

#include "KyCodePage.h"
#include "StrStore.h"

namespace KyStuff {

// out becomes the characters first through last of text, both included; last -1 (or any index
// past the end) means to the end, a negative first means 0. out may be text itself.
void getMidString(StrStore& out, const StringBase& text, long long first, long long last);

// The text before the first "("; empty when there is none or the text is null.
StrStore getFunctionName(const char16_t* text);

// Appends the text in double quotes with tab, line feed, carriage return, double quote and
// backslash written as backslash escapes; a null text appends two double quotes.
void outputString(StrStore& out, const char16_t* text);

// The conversion flags that the system's code-page conversions accept for the code page.
unsigned long get_dwFlags(codepage_t codePage, unsigned long flags);

// Writes [32-bit 2 when withVersion] [32-bit count] [count UTF-16LE units]. False on any short
// write, and for a count that the 32-bit field cannot hold (nothing is written then).
bool saveW(std::FILE* file, const char16_t* text, unsigned long long count, bool withVersion);

}  // namespace KyStuff
