/*
 * Writes source locations as text into a StrStore, either as a phrase or as "line:column", and
 * moves or clones them; numbers are formatted in a stack array before being appended.
 */
#include "SpecificLocation.h"

#include "KyWide.h"
#include "StrStore.h"

namespace {

void appendFormatted(StrStore& out, const char16_t* format, long long a)
{
    char16_t text[32];
    const size_t n = KyWide::formatTo(text, sizeof text / sizeof text[0], format, a);
    out.append(text, static_cast<long long>(n));
}

}  // namespace

StrStore& SpecificLocation::appendTo(StrStore& out, unsigned int flags) const
{
    if (line < 0) return out;
    out.append((flags & 1) ? u" at line " : u" on line ");
    appendFormatted(out, u"%I64d", line);
    if (column > 0) appendFormatted(out, u", column %I64d", column);
    return out;
}

void SpecificLocation::includePreviousCharacter(unsigned long long n)
{
    // Signed comparison: a huge n never moves the location.
    if (static_cast<long long>(n) >= column || static_cast<long long>(n) < 0) return;
    // With column 5 and offsetOrLength 10, n = 2 gives column 3 and offsetOrLength 12, while n = 5
    // changes nothing because it would reach column 0.
    column -= static_cast<int64_t>(n);
    if (offsetOrLength >= 0) offsetOrLength += static_cast<int64_t>(n);
}

SpecificLocation* SpecificLocation::copySpecificLocationW(const SpecificLocation* location)
{
    return location ? new SpecificLocation(*location) : nullptr;
}

StrStore& operator<<(StrStore& out, const SpecificLocation& location)
{
    // A signed 64-bit number takes at most 20 characters, so two of them, the colon and the NUL
    // need 42.
    char16_t text[48];
    const size_t n = KyWide::formatTo(text, sizeof text / sizeof text[0], u"%I64d:%I64d",
                                      static_cast<long long>(location.line),
                                      static_cast<long long>(location.column));
    out.append(text, static_cast<long long>(n));
    return out;
}
