// Types and free functions of the HTML and XML text services; the StrStore members are declared in
// StrStore.h ("HTML and XML text").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "KyException.h"

// ---- regular-expression options ----
enum TRegExOption {
    roNone,
    roIgnoreCase,
    roMultiLine,
    roExplicitCapture,
    roCompiled,
    roSingleLine,
    roIgnorePatternSpace,
    roNotEmpty,
};

// A set of TRegExOption: TRegExOptions{roIgnoreCase, roMultiLine}. roNone adds nothing.
class TRegExOptions {
public:
    constexpr TRegExOptions() = default;
    constexpr TRegExOptions(TRegExOption option) { include(option); }
    constexpr TRegExOptions(std::initializer_list<TRegExOption> options)
    {
        for (TRegExOption o : options)
            include(o);
    }

    constexpr bool contains(TRegExOption option) const { return option != roNone && (bits >> option) & 1u; }
    constexpr TRegExOptions& include(TRegExOption option)
    {
        if (option != roNone)
            bits |= 1u << option;
        return *this;
    }
    constexpr TRegExOptions& exclude(TRegExOption option)
    {
        if (option != roNone)
            bits &= ~(1u << option);
        return *this;
    }
    constexpr bool empty() const { return bits == 0; }
    constexpr bool operator==(const TRegExOptions&) const = default;

private:
    unsigned bits = 0;
};

// A pattern that does not compile, or a failure while matching; the text gives PCRE2's reason.
class ERegularExpressionError : public Exception {
public:
    explicit ERegularExpressionError(std::u16string message) : Exception(std::move(message)) {}
    const char16_t* ClassName() const override { return u"ERegularExpressionError"; }
};

// ---- tag removal line by line ----
// What StrStore::removeTags2 carries from one text to the next. The caller sets position to the
// start of each new text before the call.
class StrStoreWRemoveTags2Class {
public:
    bool inQuote = false;
    bool inComment = false;
    bool changed = false;                  // a tag end was cut
    const char16_t* tagStart = nullptr;    // where a pending tag began in the current text
    char16_t quoteChar = u'x';             // x: no quote open
    const char16_t* position = nullptr;    // the current character
};

namespace KyStuff {

// The HTML rules for parsing non-negative integers. status bits: 0x1 a "+" was skipped, 0x2 something
// other than the number follows (with flag 0x1, trailing HTML white space alone does not count).
// next (when given) points just after the digits. Without status and next, true only when nothing
// follows the number.
bool getInt_NonNegative_HTML5(int64_t* value, const char16_t* text, unsigned int* status,
                              const char16_t** next, unsigned int flags);

}  // namespace KyStuff
