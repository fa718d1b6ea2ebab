// Located text: rebuilding the text while keeping the locations of what remains, the integer-list
// text form and the lists of texts.
#include <algorithm>
#include <memory>

#include "IntStoreW.h"
#include "KyTextPredicates.h"
#include "KyWide.h"
#include "StrStoreEx.h"

namespace {

// A name (an ASCII letter, then letters, digits, '.', '[', ']' and '_') followed by '#' or '('.
bool isNameThenHashOrParen(const char16_t* p)
{
    if (!KyWide::isAsciiAlpha(*p)) return false;
    ++p;
    while (KyWide::isAlpha(*p) || KyWide::isDigit(*p) || *p == u'.' || *p == u'[' || *p == u']' || *p == u'_') ++p;
    return *p == u'#' || *p == u'(';
}

bool startsWith(const char16_t* p, const char16_t* what, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != what[i] || p[i] == 0) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// removing marked regions

long long StrStoreEx::stripStringWithLoc(const char16_t* startMark, size_t startLen, const char16_t* endMark,
                                         size_t endLen, const char16_t* replacement, size_t replLen,
                                         unsigned int options)
{
    if (!startMark || !endMark || !replacement || startLen == 0 || endLen == 0 || length == 0) return 0;

    // The new text is built in one pass; each part of the old text that stays carries its
    // recorded locations to its new index.
    const bool withLocations = hasLocationData();
    StrStoreEx built;
    built.reserve(length + 1);
    long long count = 0;
    size_t copied = 0;   // old text before this index is in `built` already
    auto copyRange = [&](size_t from, size_t to) {   // old [from, to)
        if (from >= to) return;
        const size_t base = built.length;
        built.append(buffer + from, static_cast<long long>(to - from));
        if (!withLocations) return;
        const size_t last = std::min(to, slotLimit());
        for (size_t k = from; k < last; ++k)
            if (const SpecificLocation* r = getRecordedLocation(k)) built.recordLocation(base + k - from, *r);
    };

    size_t pos = 0;
    while (pos < length) {
        // Next start mark that is not skipped by the flags.
        size_t m = pos;
        for (; m < length; ++m) {
            if (buffer[m] != startMark[0] || !startsWith(buffer + m, startMark, startLen)) continue;
            const char16_t* after = buffer + m + startLen;
            if ((options & 2) && startsWith(after, endMark, endLen)) continue;
            if ((options & 4) && startsWith(after, u"xml", 3)) continue;
            if ((options & 8) && !isNameThenHashOrParen(after)) continue;
            break;
        }
        if (m >= length) break;
        size_t e = m + startLen;
        for (; e < length; ++e)
            if (buffer[e] == endMark[0] && startsWith(buffer + e, endMark, endLen)) break;
        if (e >= length) break;
        const size_t after = e + endLen;

        copyRange(copied, m);
        const size_t at = built.length;
        SpecificLocation loc;
        if (replLen != 0) {
            built.append(replacement, static_cast<long long>(replLen));
            if (withLocations) {
                // The first replacement character stands where the region began; the others
                // have no location of their own.
                getLocation(loc, m, LocationOnly);
                built.recordLocation(at, loc);
                built.recordLocation(at + 1, SpecificLocation());
            }
        }
        if (withLocations && after < length) {
            getLocation(loc, after, LocationOnly);
            built.recordLocation(built.length, loc);
        }
        copied = after;
        ++count;
        pos = after;
    }
    if (count == 0) return 0;
    // The first character after a region was recorded above; copyRange records it again unchanged.
    copyRange(copied, length);

    // Text and locations change; options, cursor and token state stay.
    StrStore::operator=(std::move(static_cast<StrStore&>(built)));
    std::swap(locations, built.locations);
    startLocation = built.startLocation;
    flags = (flags & ~FlagHasStartLocation) | (built.flags & FlagHasStartLocation);
    return count;
}

// ---------------------------------------------------------------------------------------------
// integer lists

bool StrStoreEx::setString(const IntStoreW& values)
{
    reset(true);
    reserve(4 * values.count + 7);
    char16_t text[32];
    size_t n = KyWide::formatTo(text, 32, u"1,%llu,", static_cast<unsigned long long>(values.count));
    append(text, static_cast<long long>(n));
    for (size_t i = 0; i < values.count; ++i) {
        n = KyWide::formatTo(text, 32, u"%d,", values.values[i]);
        append(text, static_cast<long long>(n));
    }
    return true;
}

long long StrStoreEx::setIntStoreFromString(IntStoreW& values) const
{
    values.count = 0;
    if (length == 0) return -1;
    const char16_t* p = buffer;
    // One number and its comma; a number needs at least one digit.
    auto readNumber = [&p](int& value) {
        const char16_t* end = nullptr;
        value = KyStuff::getInt(p, &end);
        if (!end || end == p || !KyWide::isDigit(end[-1]) || *end != u',') return false;
        p = end + 1;
        return true;
    };
    int version = 0;
    if (!readNumber(version) || version != 1) return -1;
    int count = 0;
    if (!readNumber(count) || count < 0) return -1;
    for (int i = 0; i < count; ++i) {
        int value = 0;
        if (!readNumber(value)) return -1;
        if (values.count == values.capacity) values.kyrealloc_exact_aux(values.count + 4);
        values.push_back(value);
    }
    if (*p != 0) return -1;
    return count;
}

// ---------------------------------------------------------------------------------------------
// lists of texts

void StrStoreEx::addStringToArray(PointerArrayManagerT<StrStore>& array, const char16_t* s, unsigned int options)
{
    if (!s) return;
    std::unique_ptr<StrStore> copy;
    if (options & 1) {
        copy.reset(new StrStore(static_cast<size_t>(KyWide::len(s) + 3), u"\""));
        *copy << s << u'"';
    } else {
        copy.reset(new StrStore(s, 1));
    }
    array.add(copy.get());
    copy.release();
}

void StrStoreEx::addStringsToArray(PointerArrayManagerT<StrStore>& array, const char16_t** list, unsigned int options)
{
    if (!list) return;
    for (; *list && **list; ++list) addStringToArray(array, *list, options);
}

long long StrStoreEx::generateList(const PointerArrayManagerT<StrStore>& array, StrStore& out, unsigned int options)
{
    out.reset();
    const size_t n = array.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            if (i == n - 1)
                out << (n == 2 ? ((options & 2) ? u" and " : u" or ") : ((options & 2) ? u", and " : u", or "));
            else
                out << u", ";
        }
        if (const StrStore* item = array.at(i)) out << *item;
    }
    return (options & 1) ? static_cast<long long>(n) : 0;
}

long long StrStoreEx::generateList(const char16_t** list, StrStore& out, unsigned int options)
{
    PointerArrayManagerT<StrStore> items(true);
    addStringsToArray(items, list, 1);
    return generateList(items, out, options);
}
