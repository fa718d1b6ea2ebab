// Located text: rebuilding the text while keeping the locations of what remains, the integer-list
// text form and the lists of texts.
#include <algorithm>
#include <memory>

#include "IntStoreW.h"
#include "KyCharRef.h"
#include "KyTextPredicates.h"
#include "KyWide.h"
#include "StrStoreEx.h"

namespace {

// A name (an ASCII letter, then letters, digits, '.', '[', ']' and '_') followed by '#' or '('.
bool isNameThenHashOrParen(const char16_t* p)
{
    // The scan needs no length: the terminating NUL fits none of the accepted characters and so
    // ends it. "Page.Item(" passes, "a+b(" fails at the '+'.
    if (!KyWide::isAsciiAlpha(*p)) return false;
    ++p;
    while (KyWide::isAlpha(*p) || KyWide::isDigit(*p) || *p == u'.' || *p == u'[' || *p == u']' || *p == u'_') ++p;
    return *p == u'#' || *p == u'(';
}

bool startsWith(const char16_t* p, const char16_t* what, size_t n)
{
    // The comparison stops at the first difference or at the NUL of p, so it never reads past the
    // end of the text, even when fewer than n characters remain.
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
    // Missing or empty marks, a null replacement or an empty text change nothing and count as 0
    // regions. A replacement of length 0 is allowed and simply removes.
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
        // Locations exist only for some indexes, and slotLimit bounds where they can be. A
        // recorded one moves from k to base + k - from: with from 6 and base 1, that of index 8
        // lands at 3.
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
            // The option bits leave certain start marks alone: 2 those directly followed by the
            // end mark, 4 those followed by "xml" in lower case, 8 those not followed by a name
            // with '#' or '('. The search then goes on one character further, so a later start
            // mark can still match.
            if ((options & 2) && startsWith(after, endMark, endLen)) continue;
            if ((options & 4) && startsWith(after, u"xml", 3)) continue;
            if ((options & 8) && !isNameThenHashOrParen(after)) continue;
            break;
        }
        if (m >= length) break;
        size_t e = m + startLen;
        for (; e < length; ++e)
            if (buffer[e] == endMark[0] && startsWith(buffer + e, endMark, endLen)) break;
        // A region that is never closed stays in the text, as does all that follows it; regions
        // replaced before it still count.
        if (e >= length) break;
        const size_t after = e + endLen;

        // In "a<%x%>b" with the marks "<%" and "%>", m is 1, e is 4 and after is 6: "a" is copied
        // here, and "b" by the next region or the final copy.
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
                // With a one-character replacement, at + 1 is also the index of the first
                // character kept after the region, so this blank entry has to be written before
                // the real location below.
                built.recordLocation(at + 1, SpecificLocation());
            }
        }
        if (withLocations && after < length) {
            // The character after the region may have no record of its own. Its location is worked
            // out in the old text while the removed part is still there to count from.
            getLocation(loc, after, LocationOnly);
            built.recordLocation(built.length, loc);
        }
        copied = after;
        ++count;
        // The search resumes in the old text behind the region, so marks inside a replacement are
        // not processed again.
        pos = after;
    }
    // Without a region the object keeps its text and locations as they were; what was set up in
    // built is dropped.
    if (count == 0) return 0;
    // The first character after a region was recorded above; copyRange records it again unchanged.
    copyRange(copied, length);

    // Text and locations change; options, cursor and token state stay.
    StrStore::operator=(std::move(static_cast<StrStore&>(built)));
    // The swap leaves the old locations with built, which goes at the end of the function.
    std::swap(locations, built.locations);
    startLocation = built.startLocation;
    // Just the start-location bit is taken from the new text, to agree with startLocation; the
    // other flags remain those of this object.
    flags = (flags & ~FlagHasStartLocation) | (built.flags & FlagHasStartLocation);
    return count;
}

// ---------------------------------------------------------------------------------------------
// character references

namespace {

// The decoder shared by both twins; `located` is null for the plain one.
long long replaceReferences(const StrStoreEx& src, StrStore& out, StrStoreEx* located,
                            PointerArrayManagerT<SpecificLocationExW>** unresolved, unsigned int options)
{
    const char16_t* text = src.c_str();
    const char16_t* firstAmp = nullptr;
    // Text without references is copied whole. The result is then 0 when a count was asked for
    // (0x02 or 0x10) and otherwise 1, which sets this case apart from the 0 at the end of the full
    // pass.
    if (!StrStore::replaceCharacterReferences_HasReferences(text, &firstAmp)) {
        if (located)
            *located = src;
        else
            out = static_cast<const KyStuff::StringBase&>(src);
        return (options & 0x12) ? 0 : 1;
    }
    if (located)
        located->reset(true);
    else
        out.reset();

    // Three option bits go to the decoder unchanged, while 0x20 has to be translated to the
    // decoder's bit 0x01.
    const unsigned int decoderFlags = (options & 0xC8) | ((options & 0x20) ? 0x01 : 0);
    const size_t n = src.length;
    long long replaced = 0;
    long long notReplaced = 0;
    size_t cut = 0;   // plain text since here is still to be appended
    StrStore piece(0, 0, 0);

    auto appendPlain = [&](size_t from, size_t to) {   // [from, to)
        if (from >= to) return;
        if (!located) {
            out.append(text + from, static_cast<long long>(to - from));
            return;
        }
        // Through a located copy of the range, so recorded locations inside it (line starts)
        // come along.
        StrStoreEx range;
        if (src.hasLocationData()) {
            src.getStringWithLoc(range, text + from, text + to - 1, 0);
            *located << range;
        } else {
            located->append(text + from, static_cast<long long>(to - from));
        }
    };

    // Starting at the first '&' skips the plain text before it; cut is still 0, so that text is
    // appended once a reference is tried.
    size_t i = static_cast<size_t>(firstAmp - text);
    while (i < n) {
        if (text[i] != u'&') {
            ++i;
            continue;
        }
        const char16_t* next = nullptr;
        // An '&' accepted here is plain text: it is not tried as a reference and doesn't count as
        // unresolved.
        if (StrStore::replaceCharacterReferences_IsNonAmbiguous(text + i, next)) {
            ++i;
            continue;
        }
        // The text before the '&' must be out first, because without locations the decoder appends
        // straight to out.
        appendPlain(cut, i);
        // If decoding fails, the '&' is still ahead of cut and goes along with the next plain
        // stretch.
        cut = i;
        long long consumed = 0;
        piece.reset();
        // With locations the decoded characters go to piece first, so that they can be appended
        // together with the location of the '&' they came from.
        StrStore& target = located ? piece : out;
        if (StrStore::replaceEntitiesAux(target, text + i + 1, consumed, decoderFlags, nullptr)) {
            if (located && piece.length > 0) {
                SpecificLocation loc;
                src.getLocation(loc, i, StrStoreEx::LocationOnly);
                loc.offsetOrLength = consumed > 0 ? consumed : -1;
                located->appendStringWithStartLoc(piece.buffer, piece.buffer + piece.length - 1, loc);
            }
            ++replaced;
            // The count covers what follows the '&', hence the extra 1: for an '&' at 10 and 4
            // characters consumed, the scan goes on at 15.
            i += 1 + static_cast<size_t>(consumed > 0 ? consumed : 0);
            cut = i;
            continue;
        }
        ++notReplaced;
        if (unresolved) {
            // The list is created at the first failure and only with option 0x04, so the caller's
            // pointer stays null when every reference resolves. The caller gets the new list to
            // keep and free.
            if (!*unresolved && (options & 0x04)) *unresolved = new PointerArrayManagerT<SpecificLocationExW>(true);
            if (*unresolved) {
                long long start = static_cast<long long>(i);
                long long end = static_cast<long long>(i);
                // A first guess at the end: the character before the next ';' or the last of the
                // text. For "&foo;" at index 0 that is 3; the call below may adjust it.
                for (size_t k = i + 1; k < n && text[k] != u';'; ++k) end = static_cast<long long>(k);
                StrStore::getReferenceStartEndIndex(text, start, end, nullptr, located ? 0 : 2);
                // Keeps the end within the text and not before the '&', as the copies below
                // include the character at end.
                end = std::clamp(end, static_cast<long long>(i), static_cast<long long>(n) - 1);
                SpecificLocation loc;
                StrStore reference(text + i, text + end, 1);
                if (src.hasLocationData()) {
                    StrStoreEx range;
                    src.getStringWithLoc(range, text + i, text + end, 0);
                    range.getLocation(loc, size_t{0}, StrStoreEx::LengthToLineEndTrimmed);
                } else {
                    // No locations to cut with: the length of the reference is still known.
                    loc.offsetOrLength = end - static_cast<long long>(i) + 1;
                }
                // The unique_ptr holds the record until the list has taken it, so it isn't lost if
                // add throws.
                std::unique_ptr<SpecificLocationExW> record(new SpecificLocationExW(loc, reference));
                (*unresolved)->add(record.get());
                record.release();
            }
        }
        ++i;   // the '&' stays as plain text
    }
    // When nothing was decoded, the pieces collected so far are replaced by a full copy, which
    // makes the result equal to the source. Otherwise only the stretch after the last cut is
    // missing.
    if (replaced == 0) {
        if (located)
            *located = src;
        else
            out = static_cast<const KyStuff::StringBase&>(src);
    } else {
        appendPlain(cut, n);
    }
    // If both counting options are set, 0x02 wins and the unresolved references are returned.
    if (options & 0x02) return notReplaced;
    if (options & 0x10) return replaced;
    return 0;
}

}  // namespace

long long StrStoreEx::replaceCharacterReferencesEx(const StrStoreEx& src, StrStore& out,
                                                   PointerArrayManagerT<SpecificLocationExW>** unresolved,
                                                   unsigned int options)
{
    // The decoder empties its output before it reads the source, so decoding a text into itself
    // needs a copy to read from.
    if (static_cast<const StrStore*>(&src) == &out) {
        const StrStoreEx copy(src);
        return replaceReferences(copy, out, nullptr, unresolved, options);
    }
    return replaceReferences(src, out, nullptr, unresolved, options);
}

long long StrStoreEx::replaceCharacterReferencesEx(const StrStoreEx& src, StrStoreEx& out,
                                                   PointerArrayManagerT<SpecificLocationExW>** unresolved,
                                                   unsigned int options)
{
    // The same precaution as in the twin above; here the copy also keeps the locations that the
    // output would lose on reset.
    if (&src == &out) {
        const StrStoreEx copy(src);
        return replaceReferences(copy, out, &out, unresolved, options);
    }
    return replaceReferences(src, out, &out, unresolved, options);
}

// ---------------------------------------------------------------------------------------------
// integer lists

bool StrStoreEx::setString(const IntStoreW& values)
{
    reset(true);
    // Writes a version 1, the count, then the values, each with a comma behind it: 5 and -3 become
    // "1,2,5,-3," and an empty list "1,0,". The reserve is only an estimate; append grows the
    // buffer for longer numbers.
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
    // Reads the form that setString writes. It returns the count, 0 for an empty list, and -1 for
    // anything malformed; values may then hold the numbers read before the fault.
    values.count = 0;
    if (length == 0) return -1;
    const char16_t* p = buffer;
    // One number and its comma; a number needs at least one digit.
    auto readNumber = [&p](int& value) {
        const char16_t* end = nullptr;
        value = KyStuff::getInt(p, &end);
        // The last character read must be a digit and a comma must follow, so a lone sign or an
        // empty field fails. Only a valid number moves p on.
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
    // Text after the announced count is an error: "1,1,5,6," gives -1, just as "1,2,5," does for
    // its missing number.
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
        // The 3 covers two quotes and the NUL: a text of 3 characters needs a capacity of 6.
        copy.reset(new StrStore(static_cast<size_t>(KyWide::len(s) + 3), u"\""));
        *copy << s << u'"';
    } else {
        copy.reset(new StrStore(s, 1));
    }
    // The pointer is released only after add has returned; if add throws, the copy is freed here.
    array.add(copy.get());
    copy.release();
}

void StrStoreEx::addStringsToArray(PointerArrayManagerT<StrStore>& array, const char16_t** list, unsigned int options)
{
    if (!list) return;
    // A null pointer or an empty string ends the list, so an empty text can't be one of its items.
    for (; *list && **list; ++list) addStringToArray(array, *list, options);
}

long long StrStoreEx::generateList(const PointerArrayManagerT<StrStore>& array, StrStore& out, unsigned int options)
{
    out.reset();
    const size_t n = array.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            // Two items give "a or b", three give "a, b, or c"; option 2 puts "and" for "or". A
            // null item adds no text but keeps its separator.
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
    // The array owns the quoted copies and frees them on return. Option 1 is fixed for the
    // quoting, so the caller's options affect only the joining word and the returned count.
    PointerArrayManagerT<StrStore> items(true);
    addStringsToArray(items, list, 1);
    return generateList(items, out, options);
}
