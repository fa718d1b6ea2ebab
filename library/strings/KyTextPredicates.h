// Number syntax and simple text tests on NUL-terminated UTF-16 texts.
//
// "Blanks" here are exactly TAB, LF, FF, CR and SPACE (not VT); white space is KyWide::isSpace.
#pragma once

#include <string_view>

#include "KyWide.h"

namespace KyStuff {

inline bool isBlank(char16_t c)
{
    return KyWide::isSpaceHTML5(c);
}

// The first character at or behind p that is not a blank.
inline const char16_t* skipBlanks(const char16_t* p)
{
    while (isBlank(*p))
        ++p;
    return p;
}

// Flags of isNumberEx.
enum : unsigned int {
    NumSkipLeadingBlanks = 0x001,
    NumSkipTrailingBlanks = 0x002,
    NumMinusAllowed = 0x004,
    NumMinusRequired = 0x008,
    NumPointAllowed = 0x010,
    NumPointRequired = 0x020,
    NumPercentAllowed = 0x040,
    NumPercentRequired = 0x080,
    NumReturnCode = 0x100,
    NumCodeAbove100 = 0x200,
    NumTrailingAllowed = 0x400,
    NumPlusAllowed = 0x800,
};

// Whether text is a number of the form the flags allow: true/false, or with NumReturnCode 0 for
// valid, 1 for a valid percentage above 100 (with NumCodeAbove100), or a negative reason:
// -2 misplaced "-", -3 second ".", -4/-5/-6 required "-", "." or "%" missing, -7 characters after
// the number, -8 no digit, -9 null text, -10 misplaced "+". *end (when given) receives where a valid
// number stopped (behind "%" and skipped blanks), null otherwise.
int isNumberEx(const char16_t* text, unsigned int flags, const char16_t** end = nullptr);

// Whether text spells zero, in the forms the flags allow.
constexpr unsigned int ZeroMany = 0x01;       // any number of zeros
constexpr unsigned int ZeroSign = 0x02;       // one leading sign
constexpr unsigned int ZeroBlanks = 0x04;     // blanks around
constexpr unsigned int ZeroDecimal = 0x08;    // a decimal point with zeros
constexpr unsigned int ZeroAnyForm = 0x10;    // all of these
constexpr unsigned int ZeroExponent = 0x20;
bool isZero(const char16_t* text, unsigned int flags);

// Every character a digit; the empty text too, a null text not.
bool isOnlyDigits(const char16_t* text);

// Skips white space and reads a decimal 32-bit integer (saturating). *end (when given) is set behind
// one optional sign and the digits after it. A null text gives 0.
int getInt(const char16_t* text, const char16_t** end = nullptr);

// The whole text as an integer in [minimum, maximum], as settings files write them: an optional
// sign, then decimal digits or hexadecimal after "$" or "0x" (hexadecimal may spell all the bits
// of a 32-bit range: "$FFFFFFFF" is -1). Anything else, or a value out of range, is no number.
bool textToInteger(std::u16string_view text, long long minimum, long long maximum, long long& out);

}  // namespace KyStuff
