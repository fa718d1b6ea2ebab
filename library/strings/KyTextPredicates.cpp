/*
 * Checks and reads numbers written as text. isNumberEx and isZero move a pointer through the parts
 * of a number, where flags decide which parts are admitted, and then judge what is left behind it.
 * textToInteger works on a counted view and refuses a text with anything extra, while getInt takes
 * the leading number and ignores the rest.
 */
#include "KyTextPredicates.h"

#include <cstddef>

#include "KyWide.h"

int KyStuff::isNumberEx(const char16_t* text, unsigned int flags, const char16_t** end)
{
    const bool wantCode = flags & NumReturnCode;
    // Cleared before any return, so a refusal leaves no stale end with the caller.
    if (end)
        *end = nullptr;
    if (!text)
        return wantCode ? -9 : 0;

    // A required part is allowed as well, so NumMinusRequired alone admits the "-".
    const bool minusAllowed = flags & (NumMinusAllowed | NumMinusRequired);
    const bool plusAllowed = flags & NumPlusAllowed;
    const bool pointAllowed = flags & (NumPointAllowed | NumPointRequired);
    const bool percentAllowed = flags & (NumPercentAllowed | NumPercentRequired);

    const char16_t* p = text;
    if (flags & NumSkipLeadingBlanks)
        p = skipBlanks(p);
    const char16_t* const numberStart = p;

    bool digit = false, sign = false, minus = false, point = false, percent = false;
    for (;; ++p) {
        const char16_t c = *p;
        if (KyWide::isDigit(c)) {
            digit = true;
        } else if (c == u'-' && minusAllowed) {
            // The sign must come first. A "-" that is not allowed at all ends the loop instead, so
            // with NumReturnCode "1-2" gives -2 under NumMinusAllowed and -7 without it.
            if (digit || point || sign)
                return wantCode ? -2 : 0;
            sign = minus = true;
        } else if (c == u'+' && plusAllowed) {
            if (digit || point || sign)
                return wantCode ? -10 : 0;
            sign = true;
        } else if (c == u'.' && pointAllowed) {
            if (point)
                return wantCode ? -3 : 0;
            point = true;
        } else {
            break;
        }
    }
    if (percentAllowed && *p == u'%') {
        percent = true;
        ++p;
    }
    if (flags & NumSkipTrailingBlanks)
        p = skipBlanks(p);

    // The first failing test gives the reason: "abc" is -7 without NumTrailingAllowed and -8 with
    // it.
    int code = 0;
    if (*p && !(flags & NumTrailingAllowed))
        code = -7;
    else if ((flags & NumPercentRequired) && !percent)
        code = -6;
    else if ((flags & NumPointRequired) && !point)
        code = -5;
    else if ((flags & NumMinusRequired) && !minus)
        code = -4;
    else if (!digit)
        code = -8;

    if (code != 0)
        return wantCode ? code : 0;
    if (end)
        *end = p;
    if (!wantCode)
        return 1;
    // The value is read again from the sign or first digit: "150%" gives 1, "100%" gives 0.
    if ((flags & NumCodeAbove100) && percent && KyWide::wtof(numberStart) > 100.0)
        return 1;
    return 0;
}

bool KyStuff::isZero(const char16_t* text, unsigned int flags)
{
    if (!text)
        return false;
    if (flags & 0x10)
        flags |= 0x01 | 0x02 | 0x04 | 0x08 | 0x20;
    const char16_t* p = text;
    if (flags & 0x04)
        p = skipBlanks(p);
    if ((flags & 0x02) && (*p == u'-' || *p == u'+'))
        ++p;
    // Counts the zeros on both sides of the point, so with flag 0x08 but not 0x01, "0." and ".0"
    // pass and "0.0" does not.
    size_t zeros = 0;
    while (*p == u'0') {
        ++zeros;
        ++p;
    }
    if ((flags & 0x08) && *p == u'.') {
        ++p;
        while (*p == u'0') {
            ++zeros;
            ++p;
        }
    }
    if ((flags & 0x20) && (*p == u'e' || *p == u'E')) {
        ++p;
        while (KyWide::isDigit(*p))
            ++p;
    }
    if (flags & 0x04)
        p = skipBlanks(p);
    if (*p)
        return false;
    return (flags & 0x01) ? zeros > 0 : zeros == 1;
}

bool KyStuff::isOnlyDigits(const char16_t* text)
{
    if (!text)
        return false;
    for (; *text; ++text) {
        if (!KyWide::isDigit(*text))
            return false;
    }
    return true;
}

int KyStuff::getInt(const char16_t* text, const char16_t** end)
{
    if (!text) {
        if (end)
            *end = nullptr;
        return 0;
    }
    // Scanned apart from toLong, so *end passes a sign even when no digit follows: for " -x" it
    // points at the x.
    if (end) {
        const char16_t* p = text;
        while (KyWide::isSpace(*p))
            ++p;
        if (*p == u'-' || *p == u'+')
            ++p;
        while (KyWide::isDigit(*p))
            ++p;
        *end = p;
    }
    return KyWide::toLong(text, nullptr, 10);
}

bool KyStuff::textToInteger(std::u16string_view text, long long minimum, long long maximum, long long& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return false;
    unsigned long long value = 0;
    // Decimal digits may reach 2^63, one more than INT64_MAX, so that the lowest value can be read
    // behind a "-".
    const unsigned long long limit = base == 16 ? UINT64_MAX : static_cast<unsigned long long>(INT64_MAX) + 1;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        // Tests value * base + digit <= limit without computing it, so the product cannot wrap.
        if (value > (limit - digit) / static_cast<unsigned>(base)) return false;
        value = value * base + digit;
    }
    long long result;
    // For a wider range "$FFFFFFFF" stays 4294967295, while "$FFFFFFFFFFFFFFFF" is -1.
    if (base == 16 && !negative) {
        // Hexadecimal may spell all the bits ("$FFFFFFFF" is -1 for a 32-bit value).
        if (maximum <= INT32_MAX && value <= 0xFFFFFFFFull)
            result = static_cast<int32_t>(static_cast<uint32_t>(value));
        else
            result = static_cast<long long>(value);
    } else {
        if (!negative && value > static_cast<unsigned long long>(INT64_MAX)) return false;
        // Unsigned negation wraps, so 2^63 becomes INT64_MIN without signed overflow.
        result = negative ? static_cast<long long>(0 - value) : static_cast<long long>(value);
    }
    // out is written past this test only, so it keeps its value on failure.
    if (result < minimum || result > maximum) return false;
    out = result;
    return true;
}
