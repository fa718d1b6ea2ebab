/*
 * Parses a non-negative integer from the start of a text in one forward pass: white space, an
 * optional "+", digits, then a look at what follows. Oddities are gathered as bits, and what the
 * caller passes decides whether they are reported or make the call fail.
 */
#include "KyHtmlText.h"

#include "KyWide.h"

namespace KyStuff {

bool getInt_NonNegative_HTML5(int64_t* value, const char16_t* text, unsigned int* status, const char16_t** next,
                              unsigned int flags)
{
    if (status)
        *status = 0;
    if (!text)
        return false;
    const char16_t* p = text;
    while (KyWide::isSpaceHTML5(*p))
        ++p;
    if (*p == 0)
        return false;
    unsigned int bits = 0;
    if (*p == u'+') {
        // Only a caller that reads the status can tell a "+" was there.
        if (!status)
            return false;
        ++p;
        bits |= 0x1;
    }
    if (!KyWide::isDigit(*p))
        return false;
    const char16_t* const digits = p;
    while (KyWide::isDigit(*p))
        ++p;
    if (next)
        *next = p;
    if (*p != 0) {
        if (flags & 0x1) {
            const char16_t* q = p;
            while (KyWide::isSpaceHTML5(*q))
                ++q;
            if (*q != 0)
                bits |= 0x2;
        } else {
            bits |= 0x2;
        }
    }
    // Runs before the final verdict, so "12px" stores 12 even when the call then returns false.
    if (value)
        *value = KyWide::toLongLong(digits, nullptr, 10);
    if (!status && !next)
        return bits == 0;
    if (status)
        *status = bits;
    return true;
}

}  // namespace KyStuff
