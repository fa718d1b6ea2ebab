// Located text: decoding HTML and XML character references while keeping the locations of what
// remains (StrStoreEx.h, "transformations that keep locations"), with a record of each reference
// that could not be decoded.
#include <algorithm>
#include <memory>

#include "KyCharRef.h"
#include "StrStoreEx.h"

namespace {

// The decoder shared by both twins; `located` is null for the plain one.
long long replaceReferences(const StrStoreEx& src, StrStore& out, StrStoreEx* located,
                            PointerArrayManagerT<SpecificLocationExW>** unresolved, unsigned int options)
{
    const char16_t* text = src.c_str();
    const char16_t* firstAmp = nullptr;
    // Text without a reference is handed over whole. The result is 0 when a count was asked for
    // (0x02 or 0x10) and 1 otherwise, so a caller without a count can tell this case from the 0 at
    // the end.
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

    // Bits 0x08, 0x40 and 0x80 reach the decoder unchanged and 0x20 becomes its 0x01: options 0x68
    // gives 0x49.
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
        // getStringWithLoc takes a pointer to the last character, not past it. The check for an
        // empty range above keeps to - 1 from falling before from.
        if (src.hasLocationData()) {
            src.getStringWithLoc(range, text + from, text + to - 1, 0);
            *located << range;
        } else {
            located->append(text + from, static_cast<long long>(to - from));
        }
    };

    size_t i = static_cast<size_t>(firstAmp - text);
    while (i < n) {
        if (text[i] != u'&') {
            ++i;
            continue;
        }
        const char16_t* next = nullptr;
        // An '&' skipped here stays in the pending plain text and counts neither as replaced nor
        // as unresolved.
        if (StrStore::replaceCharacterReferences_IsNonAmbiguous(text + i, next)) {
            ++i;
            continue;
        }
        // The text before the '&' must go out first, as the plain twin decodes straight into out.
        // Setting cut to the '&' itself keeps it in the next plain range if decoding fails.
        appendPlain(cut, i);
        cut = i;
        long long consumed = 0;
        piece.reset();
        // The located twin decodes into piece first, so that the characters can be appended with
        // the location of their '&'.
        StrStore& target = located ? piece : out;
        if (StrStore::replaceEntitiesAux(target, text + i + 1, consumed, decoderFlags, nullptr)) {
            if (located && piece.length > 0) {
                SpecificLocation loc;
                src.getLocation(loc, i, StrStoreEx::LocationOnly);
                loc.offsetOrLength = consumed > 0 ? consumed : -1;
                located->appendStringWithStartLoc(piece.buffer, piece.buffer + piece.length - 1, loc);
            }
            ++replaced;
            // consumed counts from the character after the '&': with consumed 4, i moves on by 5.
            // Setting cut here as well keeps the reference out of the plain text.
            i += 1 + static_cast<size_t>(consumed > 0 ? consumed : 0);
            cut = i;
            continue;
        }
        ++notReplaced;
        if (unresolved) {
            // The list is made at the first failure, and only if the caller passed a null pointer
            // and set 0x04. Without a list, failures are just counted.
            if (!*unresolved && (options & 0x04)) *unresolved = new PointerArrayManagerT<SpecificLocationExW>(true);
            if (*unresolved) {
                long long start = static_cast<long long>(i);
                long long end = static_cast<long long>(i);
                // First guess at the end: the last character before the next ';' or the end of the
                // text. getReferenceStartEndIndex may change it, and the clamp then keeps it
                // between the '&' and the last character.
                for (size_t k = i + 1; k < n && text[k] != u';'; ++k) end = static_cast<long long>(k);
                StrStore::getReferenceStartEndIndex(text, start, end, nullptr, located ? 0 : 2);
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
                std::unique_ptr<SpecificLocationExW> record(new SpecificLocationExW(loc, reference));
                (*unresolved)->add(record.get());
                // Released only after add has returned, so a record is still freed if add throws.
                record.release();
            }
        }
        ++i;   // the '&' stays as plain text
    }
    // With nothing decoded, a copy of the whole source takes the place of the plain pieces
    // appended so far.
    if (replaced == 0) {
        if (located)
            *located = src;
        else
            out = static_cast<const KyStuff::StringBase&>(src);
    } else {
        appendPlain(cut, n);
    }
    // 0x02 wins if both count options are set.
    if (options & 0x02) return notReplaced;
    if (options & 0x10) return replaced;
    return 0;
}

}  // namespace

long long StrStoreEx::replaceCharacterReferencesEx(const StrStoreEx& src, StrStore& out,
                                                   PointerArrayManagerT<SpecificLocationExW>** unresolved,
                                                   unsigned int options)
{
    // The decoder resets out while it still reads from src, so a source that is also the target
    // must be copied first.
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
    if (&src == &out) {
        const StrStoreEx copy(src);
        return replaceReferences(copy, out, &out, unresolved, options);
    }
    return replaceReferences(src, out, &out, unresolved, options);
}
