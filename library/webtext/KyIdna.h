// Internationalised domain names: the ASCII (Punycode) form of a domain by IDNA 2003, with the
// DNS length rules.
#pragma once

#include <cstdint>

class ErrorStore2;
class StrStore;

namespace KyUnicode {

// out receives the ASCII form of domain: nameprep of the whole domain, then ToASCII of each
// label that is not ASCII; with verifyDnsLength no label may be empty or longer than 63
// characters and the domain no longer than 253. On failure out stays empty and one text-only
// error is added to *errors. flags: AllowUnassigned accepts code points that IDNA 2003 leaves
// unassigned (emoji in host names).
constexpr uint32_t AllowUnassigned = 0x1;
bool toASCII(StrStore& out, const char16_t* domain, bool useStd3AsciiRules, bool verifyDnsLength,
             uint32_t flags, ErrorStore2** errors);

// Replaces text by ToASCII of the whole text; false, with text unchanged, when that fails.
bool convertToPunycode(StrStore& text, bool useStd3AsciiRules);

}  // namespace KyUnicode
