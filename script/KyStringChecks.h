// The attribute-value checks of single texts behind the script built-ins checkString and
// checkStringEx: tests of link targets, fragments, sizes, refresh values, robots names, URLs, regular
// expressions and more, as web documents carry them in their attributes.
//
// Every check answers an integer and never fails on its text; a check that finds a problem may leave
// its details in the detail variables of the given variable store (the interpreter's globals),
// created when absent and overwritten; a check that does not set a variable leaves it as it was.
// Detail variables (all strings but the two marked): checkstring4domain, checkstringex12docname,
// checkstringex12recommendedurl, checkstringex14unit, checkstringex37badlist, checkstringex44time
// (integer), checkstringex44details, checkstringex74details, checkstringex78details, repeatedlist
// and numemptywords (integer).
//
// Two white-space classes: HTML white space (TAB, LF, FF, CR, SPACE: KyWide::isSpaceHTML5) and plain
// white space (KyWide::isSpace, the C library's class without the no-break spaces). Letters are
// Unicode's (KyWide::isAlpha).
//
// checkString's flag 0x40000 asks the bound engine (QXEIsScriptText); without an engine it gives 0.
// Allocation failures throw EOutOfMemoryError. One thread at a time per variable store and cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "KyRegex.h"
#include "StrStore.h"
#include "SymbolValueStoreW.h"

// The fixed pattern of check 74 that accepts the texts built like a regular expression, compiled
// (with JIT where PCRE2 has it) on first use and kept while the object lives. Its searches run under
// match, depth and JIT stack limits, so no text can make a search run for long.
class KyRegexSyntaxCheck {
public:
    // The pattern, 176 characters.
    static const char16_t Pattern[];
    static constexpr uint32_t MatchLimit = 1000000;
    static constexpr uint32_t DepthLimit = 10000;
    static constexpr size_t JitStackBytes = 4 * 1024 * 1024;

    // 1 when the whole text matches; 0 when it does not, or when a limit was reached or the pattern
    // cannot be compiled (PCRE2 missing).
    int matches(std::u16string_view text);

private:
    std::unique_ptr<KyRegex::Regex> regex;
    bool unusable = false;
};

namespace KyStringChecks {

// The string variable name of details (created when absent) becomes text.
void setDetail(SymbolValueStoreW& details, const char16_t* name, const KyStuff::StringBase& text);
void setDetail(SymbolValueStoreW& details, const char16_t* name, long long value);

// checkString: the flag tests in their fixed order; the result bit.
int checkStringRP(SymbolValueStoreW& details, uint32_t flags, const StrStore& text);

// checkStringEx: check number check with its own flags; 0 for a number without a check.
int checkStringExRP(SymbolValueStoreW& details, KyRegexSyntaxCheck& syntax, uint32_t flags, int32_t check,
                    const StrStore& text);

// Check 37: a white-space separated list of sizes WxH, or "any".
int checkStringExRP_Aux37(SymbolValueStoreW& details, const StrStore& text);
// Check 44: a refresh value "time; URL=address".
int checkStringExRP_Aux44(SymbolValueStoreW& details, const StrStore& text);
// Check 74: the text compiles as a PCRE2 pattern and matches the syntax pattern.
int checkStringExRP_Aux74(SymbolValueStoreW& details, KyRegexSyntaxCheck& syntax, const StrStore& text);

}  // namespace KyStringChecks
