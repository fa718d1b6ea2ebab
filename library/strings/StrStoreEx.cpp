/*
 * Extends a text with source locations for its characters, numbered option texts and a read
 * cursor. Locations are sparse: slot 0 sits in startLocation behind a flag, later ones in the
 * locations array, and a lookup walks back from an index to the nearest slot and adds the distance
 * to its column. Appending located text merges its slots at shifted indexes, while the <<
 * operators for plain text drop them. getStringWithLoc carries the slots over to a cut, which
 * getLocation2 uses to locate text without its outer whitespace. The cursor methods read forward
 * through the same buffer.
 */
#include "StrStoreEx.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "IntStoreW.h"
#include "KyErrorNumbers.h"
#include "KyWide.h"

namespace {

// Tab, LF, CR and space: the set that leaves out FF.
bool isWsNoFF(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

std::u16string pointerText(const void* p)
{
    StrStore s(0, 0, 0);
    s << p;
    return std::u16string(s.c_str(), s.length);
}

// The text at p when it lies inside [first, first + length]; else the pointer itself, since
// reading outside the buffer is not safe.
std::u16string textAt(const char16_t* first, size_t length, const char16_t* p)
{
    // Compared as integers, because ordering unrelated pointers with < is unspecified. p at the
    // terminator is accepted and gives an empty string.
    const auto v = reinterpret_cast<uintptr_t>(p);
    const auto lo = reinterpret_cast<uintptr_t>(first);
    if (first && v >= lo && v <= lo + length * sizeof(char16_t)) return std::u16string(p);
    return pointerText(p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// option block

StrStoreEx::ExtraStuffClass::~ExtraStuffClass()
{
    delete stringOptions;
    delete stringExOptions;
}

// ---------------------------------------------------------------------------------------------
// copying and lifetime

StrStoreEx::StrStoreEx() : StrStore(0, 0, 0) {}

StrStoreEx::StrStoreEx(const char16_t* text) : StrStore(0, 0, 0)
{
    if (text && *text) setString(text);
}

StrStoreEx::StrStoreEx(const StrStoreEx& other) : StrStore(other)
{
    constructExtrasFrom(other);
}

StrStoreEx::StrStoreEx(const StrStoreEx& other, unsigned int copyFlags) : StrStore(&other, copyFlags)
{
    constructExtrasFrom(other);
}

StrStoreEx::StrStoreEx(StrStoreEx&& other) noexcept : StrStore(0, 0, 0)
{
    move(other);
}

StrStoreEx::~StrStoreEx()
{
    delete locations;
    delete extraStuff;
}

// A throwing constructor runs no destructor: what was copied so far is freed here.
void StrStoreEx::constructExtrasFrom(const StrStoreEx& other)
{
    try {
        copyOptionsFrom(other);
        copyLocationsFrom(other);
    } catch (...) {
        delete extraStuff;
        delete locations;
        throw;
    }
    tokenState = other.tokenState;
    cursor = other.cursor;
}

// Options keep their numbers in the copy: a copy that closed the gaps would answer another
// option for the same number.
void StrStoreEx::copyOptionsFrom(const StrStoreEx& other)
{
    if (!other.extraStuff) return;
    // Stored in the member at once, so the catch in constructExtrasFrom, or the destructor of the
    // temporary in operator=, frees a copy that fails halfway.
    extraStuff = new ExtraStuffClass;
    if (const auto* src = other.extraStuff->stringOptions) {
        extraStuff->stringOptions = new PointerArrayManagerT<StrStore>(true);
        const size_t n = src->size();
        for (size_t i = 0; i < n; ++i) {
            if (const StrStore* s = src->at(i)) {
                // The array takes ownership when setPointerNew returns true; until then the
                // unique_ptr frees the copy on refusal or exception. The option setters below use
                // the same pattern.
                std::unique_ptr<StrStore> copy(new StrStore(s, 1));
                if (extraStuff->stringOptions->setPointerNew(copy.get(), i, true, 0)) copy.release();
            }
        }
    }
    if (const auto* src = other.extraStuff->stringExOptions) {
        extraStuff->stringExOptions = new PointerArrayManagerT<StrStoreEx>(true);
        const size_t n = src->size();
        for (size_t i = 0; i < n; ++i) {
            if (const StrStoreEx* s = src->at(i)) {
                std::unique_ptr<StrStoreEx> copy(new StrStoreEx(*s, 1));
                if (extraStuff->stringExOptions->setPointerNew(copy.get(), i, true, 0)) copy.release();
            }
        }
    }
}

// Expects a freshly built object: flags is overwritten as a whole, and an existing locations
// pointer would be lost without being freed.
void StrStoreEx::copyLocationsFrom(const StrStoreEx& other)
{
    if (other.hasStartLocation()) {
        startLocation = other.startLocation;
        flags = FlagHasStartLocation;
    } else {
        flags = 0;
    }
    if (other.locations) {
        locations = new PointerArrayManagerT<SpecificLocation>(true);
        locations->setTo(*other.locations, &SpecificLocation::copySpecificLocationW, other.length + 1);
    }
}

void StrStoreEx::dropLocations()
{
    flags &= ~FlagHasStartLocation;
    delete locations;
    locations = nullptr;
}

StrStoreEx& StrStoreEx::operator=(const StrStoreEx& other)
{
    if (&other == this) return *this;
    // Everything is copied before anything changes, so a failed copy leaves this object whole.
    StrStoreEx copy;
    copy.copyOptionsFrom(other);
    copy.copyLocationsFrom(other);
    StrStore::operator=(static_cast<const KyStuff::StringBase&>(other));
    // The old options and locations go into the temporary and are freed when it leaves scope.
    std::swap(extraStuff, copy.extraStuff);
    std::swap(locations, copy.locations);
    startLocation = copy.startLocation;
    flags = copy.flags;
    cursor = other.cursor;
    tokenState = other.tokenState;
    return *this;
}

StrStoreEx& StrStoreEx::operator=(StrStoreEx&& other) noexcept
{
    move(other);
    return *this;
}

StrStoreEx& StrStoreEx::operator=(const std::u16string& text)
{
    // Strictly less leaves a place for the terminator: 9 characters need capacity 10. With
    // capacity 0 the branch is not taken, so a missing buffer is not written to.
    if (text.size() < capacity) {
        std::char_traits<char16_t>::copy(buffer, text.data(), text.size());
        length = text.size();
        buffer[length] = 0;
    } else {
        setStringAndStringLength(text.data(), static_cast<long long>(text.size()));
    }
    dropLocations();
    return *this;
}

void StrStoreEx::move(StrStoreEx& other) noexcept
{
    // Without this test the deletes below would destroy the very data about to be taken.
    if (&other == this) return;
    StrStore::operator=(std::move(static_cast<StrStore&>(other)));
    delete extraStuff;
    delete locations;
    extraStuff = other.extraStuff;
    locations = other.locations;
    startLocation = other.startLocation;
    flags = other.flags & FlagHasStartLocation;
    cursor = other.cursor;
    tokenState = other.tokenState;
    other.extraStuff = nullptr;
    other.locations = nullptr;
    other.flags = 0;
    other.cursor = 0;
    other.tokenState = 0;
}

void StrStoreEx::reset(bool options)
{
    StrStore::reset();
    if (options && extraStuff) {
        if (extraStuff->stringOptions) extraStuff->stringOptions->clear();
        if (extraStuff->stringExOptions) extraStuff->stringExOptions->clear();
    }
    cursor = 0;
    tokenState = 0;
    dropLocations();
}

void StrStoreEx::reset_WithReserve(size_t newCapacity, bool options)
{
    StrStore::reset_WithReserve(newCapacity);
    reset(options);
}

void StrStoreEx::shrink_to_fit()
{
    auto shrinkText = [](StrStore& s) {
        // One character beyond length is the terminator, so length 5 with capacity 6 is already
        // exact. Empty text that still holds a buffer is shrunk too.
        if (s.capacity > s.length + 1 || (s.length == 0 && s.buffer)) s.shrink_to_fit2();
    };
    shrinkText(*this);
    if (!extraStuff) return;
    if (auto* a = extraStuff->stringOptions) {
        const size_t n = a->size();
        for (size_t i = 0; i < n; ++i)
            if (StrStore* s = a->at(i)) shrinkText(*s);
        if (!a->sparse) a->shrinkArrayLength();
    }
    if (auto* a = extraStuff->stringExOptions) {
        const size_t n = a->size();
        for (size_t i = 0; i < n; ++i)
            if (StrStoreEx* s = a->at(i)) s->shrink_to_fit();
        if (!a->sparse) a->shrinkArrayLength();
    }
}

// ---------------------------------------------------------------------------------------------
// options

void StrStoreEx::setStringOption(size_t index, const StrStore& value)
{
    if (!extraStuff) extraStuff = new ExtraStuffClass;
    if (!extraStuff->stringOptions) extraStuff->stringOptions = new PointerArrayManagerT<StrStore>(true);
    std::unique_ptr<StrStore> copy(new StrStore(&value, 1));
    if (extraStuff->stringOptions->setPointerNew(copy.get(), index, true, 0)) copy.release();
}

void StrStoreEx::setStringOption(size_t index, const char16_t* value)
{
    if (!extraStuff) extraStuff = new ExtraStuffClass;
    if (!extraStuff->stringOptions) extraStuff->stringOptions = new PointerArrayManagerT<StrStore>(true);
    std::unique_ptr<StrStore> copy(new StrStore(value, 1));
    if (extraStuff->stringOptions->setPointerNew(copy.get(), index, true, 0)) copy.release();
}

bool StrStoreEx::setStringExOption(long long index, const StrStoreEx& value)
{
    if (index < 0) return false;
    if (!extraStuff) extraStuff = new ExtraStuffClass;
    if (!extraStuff->stringExOptions) extraStuff->stringExOptions = new PointerArrayManagerT<StrStoreEx>(true);
    std::unique_ptr<StrStoreEx> copy(new StrStoreEx(value, 1));
    const bool stored = extraStuff->stringExOptions->setPointerNew(copy.get(), static_cast<size_t>(index), true, 0);
    if (stored) copy.release();
    return stored;
}

// The pointer belongs to the stored option and must not be freed or kept past a change to it. Null
// stands for an option that is not set and also for one without a buffer.
const char16_t* StrStoreEx::getStringOption(size_t index) const
{
    if (!extraStuff || !extraStuff->stringOptions) return nullptr;
    const StrStore* s = extraStuff->stringOptions->at(index);
    return s ? s->buffer : nullptr;
}

const char16_t* StrStoreEx::getStringOption_NoNull(size_t index) const
{
    const char16_t* s = getStringOption(index);
    return s ? s : u"";
}

const StrStoreEx* StrStoreEx::getStringExOption(size_t index) const
{
    if (!extraStuff || !extraStuff->stringExOptions) return nullptr;
    return extraStuff->stringExOptions->at(index);
}

// ---------------------------------------------------------------------------------------------
// recorded locations

size_t StrStoreEx::slotLimit() const
{
    // Upper bound for slot indexes. Slot 0 lives in startLocation rather than in the array, so the
    // result is at least 1, and callers may subtract 1 without wrapping.
    const size_t n = locations ? locations->size() : 0;
    return n > 0 ? n : 1;
}

const SpecificLocation* StrStoreEx::getRecordedLocation(size_t index) const
{
    if (index == 0) return hasStartLocation() ? &startLocation : nullptr;
    return locations ? locations->at(index) : nullptr;
}

// Const because lookups add checkpoints through it. A const object can therefore change during a
// lookup, and lookups from several threads need a lock.
void StrStoreEx::recordLocation(size_t index, const SpecificLocation& loc) const
{
    if (index == 0) {
        auto* self = const_cast<StrStoreEx*>(this);
        self->startLocation = loc;
        self->flags |= FlagHasStartLocation;
        return;
    }
    recordLocationOwned(index, new SpecificLocation(loc));
}

void StrStoreEx::recordLocationOwned(size_t index, SpecificLocation* loc) const
{
    // Owns loc from the first line, so an exception, or the index 0 case, which copies the value,
    // frees it.
    std::unique_ptr<SpecificLocation> owned(loc);
    if (index == 0) {
        recordLocation(0, *loc);
        return;
    }
    if (!locations) locations = new PointerArrayManagerT<SpecificLocation>(true);
    // Grow by half again: a text built line by line records one location per line.
    if (index >= locations->allocated) {
        // From allocated 0 the proposal is 16, from 16 it is 40. index + 1 wins when larger: slot
        // 100 in an empty array reserves 101.
        const size_t grown = locations->allocated + locations->allocated / 2 + 16;
        locations->reserve(std::max(index + 1, grown));
    }
    locations->setPointerNew(owned.get(), index, true, 0);
    owned.release();
}

// ---------------------------------------------------------------------------------------------
// appending

StrStoreEx& StrStoreEx::operator<<(const StrStoreEx& s)
{
    if (s.length == 0) return *this;
    if (&s == this) {
        // Appending can move the buffer that s refers to, and the loop would read slots while
        // adding to the same array, so self-appending works from a copy.
        const StrStoreEx copy(s);
        return *this << copy;
    }
    const size_t oldLength = length;
    append(s.buffer, static_cast<long long>(s.length));
    // Lookups walk backwards, so text without locations would seem to continue the position of the
    // text before it. The locations are dropped rather than give wrong positions.
    if (!s.hasLocationData()) {
        dropLocations();
        return *this;
    }
    SpecificLocation first;
    // The start of s is recorded at the join, and its other slots follow shifted: with oldLength
    // 10, slot 3 of s becomes slot 13.
    s.getLocation(first, size_t{0}, LocationOnly);
    recordLocation(oldLength, first);
    const size_t last = std::min(s.slotLimit(), s.length);
    for (size_t i = 1; i < last; ++i)
        if (const SpecificLocation* loc = s.getRecordedLocation(i)) recordLocation(oldLength + i, *loc);
    return *this;
}

void StrStoreEx::appendStringWithStartLoc(const char16_t* first, const char16_t* last, const SpecificLocation& loc)
{
    // last is the last character, not one past it, so first == last appends one.
    if (!first || last < first || *first == 0) return;
    // Recorded before the append, while length is still the index of the first new character.
    recordLocation(length, loc);
    append(first, static_cast<long long>(last - first + 1));
}

// Takes ownership of loc in either case: it goes into the locations, or is deleted when there is
// nothing to append.
void StrStoreEx::appendStringWithStartLoc2(const char16_t* first, const char16_t* last, SpecificLocation* loc)
{
    if (!loc) return;
    if (!first || last < first || *first == 0) {
        delete loc;
        return;
    }
    recordLocationOwned(length, loc);
    append(first, static_cast<long long>(last - first + 1));
}

StrStoreEx& StrStoreEx::operator<<(int value)
{
    dropLocations();
    // The longest int, -2147483648, has 11 characters, so 16 are enough.
    char16_t text[16];
    const size_t n = KyWide::formatTo(text, 16, u"%d", value);
    append(text, static_cast<long long>(n));
    return *this;
}

StrStoreEx& StrStoreEx::operator<<(char16_t c)
{
    if (c == 0) return *this;
    dropLocations();
    StrStore::operator<<(c);
    return *this;
}

StrStoreEx& StrStoreEx::operator<<(const IntStoreW& values)
{
    dropLocations();
    char16_t text[16];
    for (size_t i = 0; i < values.count; ++i) {
        if (i > 0) append(u", ", 2);
        const size_t n = KyWide::formatTo(text, 16, u"%d", values.values[i]);
        append(text, static_cast<long long>(n));
    }
    return *this;
}

StrStoreEx& StrStoreEx::operator<<(const char16_t* text)
{
    if (!text || !*text) return *this;
    dropLocations();
    StrStore::operator<<(text);
    return *this;
}

StrStoreEx& StrStoreEx::operator<<(const KyStuff::StringBase& text)
{
    if (text.length == 0) return *this;
    dropLocations();
    StrStore::operator<<(text);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// locations

void StrStoreEx::getLocation(SpecificLocation& loc, size_t index, SpecificLocationLengthMode mode) const
{
    loc.reset();
    if (!hasLocationData()) return;
    // index == length is allowed and means the place right behind the text.
    if (index > length) {
        throw Exception(KyErr::text(KyErr::LocatedTextIndexOutside) +
                        u": StrStoreEx::getLocation(): (index<0) || (index>=size()), string is "
                        + std::u16string(c_str()) + u", index is "
                        + KyWide::format(u"%I64u", static_cast<unsigned long long>(index)));
    }
    // Moves index to the next character that is not whitespace, or leaves it when there is none,
    // and then measures to the line end.
    if (mode == SkipWhitespace) {
        size_t i = index;
        while (i < length && KyWide::isSpace(buffer[i])) ++i;
        if (i < length) index = i;
        mode = LengthToLineEnd;
    }
    if (mode == LengthOfText) {
        size_t i = index;
        SpecificLocation probe;
        getLocationMode012(probe, i, LocationOnly);
        // A start without a usable line moves forward to the next recorded location. If there is
        // none, or its line is unusable too, the location at i is given with the length to the
        // line end.
        while (probe.line < 1) {
            const size_t limit = std::min(slotLimit(), length);
            size_t j = i;
            const SpecificLocation* found = nullptr;
            for (; j < limit; ++j)
                if ((found = getRecordedLocation(j))) break;
            if (!found || found->line < 1) {
                getLocationMode012(loc, i, LengthToLineEnd);
                return;
            }
            i = j;
            getLocationMode012(probe, i, LocationOnly);
        }
        SpecificLocation last;
        getLocationMode012(last, length > 0 ? length - 1 : 0, LocationOnly);
        // Columns can be subtracted within one line only. For text over several lines, the part on
        // the first line is measured.
        if (last.line != probe.line) {
            getLocationMode012(loc, i, LengthToLineEnd);
            return;
        }
        loc = probe;
        // Columns 5 to 9 give length 5; -1 stands for an end column before the start column.
        loc.offsetOrLength = last.column < probe.column ? -1 : last.column - probe.column + 1;
        return;
    }
    getLocationMode012(loc, index, mode);
}

void StrStoreEx::getLocationMode012(SpecificLocation& loc, size_t index, SpecificLocationLengthMode mode) const
{
    loc.reset();
    const SpecificLocation* found = nullptr;
    // Starts no further than the last slot, so a long text with few locations is not walked from
    // its end.
    size_t k = std::min(index, slotLimit() - 1);
    for (;; --k) {
        if ((found = getRecordedLocation(k))) break;
        if (k == 0) break;
    }
    if (!found) return;
    loc = *found;
    // A recorded column is carried on by the distance: slot 10 with column 3 gives column 7 at
    // index 14. The line is taken over unchanged, so each new line needs a slot of its own. A
    // column of 0 or less is kept as it is.
    if (loc.column > 0) {
        const int32_t d = static_cast<int32_t>(index - k);
        loc.column += d;
        if (loc.column < 1) loc.column = -1;
        // A checkpoint keeps later lookups from walking back over the whole distance again.
        if (d >= 256) recordLocation(index, loc);
    }
    if (mode == LocationOnly) return;
    if (length == 0) return;
    if (length == 1) {
        loc.offsetOrLength = 1;
        return;
    }
    const int32_t line = static_cast<int32_t>(loc.line);
    // Runs to the last character unless a later slot has another line: from index 2 with such a
    // slot at 8, end is 7 and the length 6.
    size_t end = length - 1;
    const size_t limit = std::min(slotLimit(), length);
    for (size_t j = index + 1; j < limit; ++j) {
        const SpecificLocation* r = getRecordedLocation(j);
        if (r && static_cast<int32_t>(r->line) != line) {
            end = j - 1;
            break;
        }
    }
    // Stops at index, so a rest made of whitespace keeps a length of 1.
    if (mode == LengthToLineEndTrimmed)
        while (end > index && end < length && KyWide::isSpace(buffer[end])) --end;
    // Signed, because index may equal length: end is then one below index, the span is 0 and the
    // result is -1.
    const long long span = static_cast<long long>(end) - static_cast<long long>(index) + 1;
    loc.offsetOrLength = span > 0 ? span : -1;
}

void StrStoreEx::getLocation(SpecificLocation& loc, const char16_t* p, SpecificLocationLengthMode mode) const
{
    loc.reset();
    if (!p)
        throw Exception(KyErr::text(KyErr::LocatedTextNullPointer) +
                        u": StrStoreEx::getLocation(const wchar_t *): ptr is NULL");
    const auto v = reinterpret_cast<uintptr_t>(p);
    const auto lo = reinterpret_cast<uintptr_t>(buffer);
    if (!buffer || v < lo || v > lo + length * sizeof(char16_t)) {
        throw Exception(KyErr::text(KyErr::LocatedTextPointerOutside) +
                        u": StrStoreEx::getLocation(const wchar_t *): (ptr<string) || "
                        u"(ptr>(string+size()-1)), ptr is "
                        + pointerText(p) + u", string is " + std::u16string(c_str()) + u", stringlength is "
                        + KyWide::format(u"%I64u", static_cast<unsigned long long>(length)));
    }
    getLocation(loc, static_cast<size_t>(p - buffer), mode);
}

void StrStoreEx::getLocation2(SpecificLocation& loc) const
{
    loc.reset();
    if (length == 0) return;
    if (!hasLocationData())
        throw Exception(KyErr::text(KyErr::LocatedTextNoLocations) +
                        u": StrStoreEx::getLocation(): no loc data, string is " + std::u16string(c_str()));
    size_t first = 0;
    while (first < length && KyWide::isSpace(buffer[first])) ++first;
    if (first == length) {
        getLocation(loc, size_t{0}, LengthOfText);
        return;
    }
    size_t last = length - 1;
    while (last > first && KyWide::isSpace(buffer[last])) --last;
    StrStoreEx cut;
    // The cut holds its own slots and ends at the last character that is not whitespace, so a line
    // length measured in it cannot include what follows. It is trimmed already, hence flags 0.
    getStringWithLoc(cut, buffer + first, buffer + last, 0);
    if (cut.length == 0)
        getLocation(loc, size_t{0}, LengthOfText);
    else
        cut.getLocation(loc, size_t{0}, LengthToLineEndTrimmed);
}

// Copies start to end, both included, with their locations into out; out may be this object, which
// is then cut in place. Null pointers stand for the first and last character. In trimFlags, 1
// trims the end, 2 the start, and 4 switches both to the HTML5 whitespace set.
void StrStoreEx::getStringWithLoc(StrStoreEx& out, const char16_t* start, const char16_t* end,
                                  unsigned int trimFlags) const
{
    if (length == 0) {
        out.reset(true);
        return;
    }
    const char16_t* first = buffer;
    const char16_t* terminator = buffer + length;
    if (!start) start = first;
    if (!end) end = terminator - 1;
    const auto P = [](const char16_t* p) { return reinterpret_cast<uintptr_t>(p); };
    const bool startIn = P(start) >= P(first) && P(start) <= P(terminator);
    const bool endIn = P(end) >= P(first) && P(end) <= P(terminator);
    // Trimming reads through the pointers, so it needs both to lie in the buffer; others go on to
    // the exceptions below.
    if (startIn && endIn) {
        auto space = [trimFlags](char16_t c) { return (trimFlags & 4) ? KyWide::isSpaceHTML5(c) : KyWide::isSpace(c); };
        // The end stops at start, while start may pass end by one. Three spaces with flags 3
        // finish as start 1 and end 0, an empty range.
        if (trimFlags & 1)
            while (P(end) > P(start) && space(*end)) --end;
        if (trimFlags & 2)
            while (P(start) <= P(end) && start < terminator && space(*start)) ++start;
    }
    const bool inPlace = &out == this;
    // Resetting out would wipe the source when both are the same object.
    if (!inPlace) out.reset(true);
    // end may lie one character before start, which means an empty range; anything lower is an
    // error.
    if (P(end) + sizeof(char16_t) < P(start))
        throw Exception(KyErr::text(KyErr::LocatedTextEndBeforeStart) +
                        u": StrStoreEx::getStringWithLoc(): end<(start-1)");
    const std::u16string tail = u", string is " + std::u16string(c_str()) + u", stringlength is "
                                + KyWide::format(u"%I64u", static_cast<unsigned long long>(length));
    if (!hasLocationData())
        throw Exception(KyErr::text(KyErr::LocatedTextNoLocationsAt) +
                        u": StrStoreEx::getStringWithLoc(): no loc data, start is "
                        + textAt(buffer, length, start) + tail);
    if (P(start) < P(first))
        throw Exception(KyErr::text(KyErr::LocatedTextStartOutside) +
                        u": StrStoreEx::getStringWithLoc(): start not in string, start is "
                        + textAt(buffer, length, start) + tail);
    if (P(end) > P(terminator))
        throw Exception(KyErr::text(KyErr::LocatedTextEndOutside) + u": StrStoreEx::getStringWithLoc(): end (" +
                        pointerText(end) + u") not in string, start is " + textAt(buffer, length, start) + tail);
    size_t startIndex = static_cast<size_t>(P(start) - P(first)) / sizeof(char16_t);
    // Signed, since an empty range at the start of the buffer gives end index -1.
    long long endIndex = static_cast<long long>(P(end) - P(first)) / static_cast<long long>(sizeof(char16_t));
    // end at the terminator counts as the last character, unless the range is empty already.
    if (static_cast<long long>(startIndex) <= endIndex && endIndex == static_cast<long long>(length))
        endIndex = static_cast<long long>(length) - 1;
    const bool emptyRange = static_cast<long long>(startIndex) > endIndex;

    if (inPlace && startIndex == 0) {
        // Cut at the end only: the text keeps its buffer, options and cursor.
        if (endIndex >= static_cast<long long>(length) - 1) return;
        const size_t newLength = endIndex + 1 > 0 ? static_cast<size_t>(endIndex + 1) : 0;
        out.length = newLength;
        out.buffer[newLength] = 0;
        if (out.locations) out.locations->reset_After(newLength);
        return;
    }

    // In place, the source is still being read while the cut is written, so the cut is built apart
    // and moved in at the end.
    StrStoreEx built;
    StrStoreEx& target = inPlace ? built : out;
    SpecificLocation loc;
    if (emptyRange) {
        // An empty result still gets a location: that of the end index, or of the start if the end
        // lies before the buffer.
        getLocation(loc, endIndex >= 0 ? static_cast<size_t>(endIndex) : startIndex, LocationOnly);
        target.recordLocation(0, loc);
    } else {
        const size_t endI = static_cast<size_t>(endIndex);
        target.append(start, static_cast<long long>(endI - startIndex + 1));
        // Computed rather than copied, because startIndex may have no slot and then depends on an
        // earlier one. Later slots move down: with startIndex 10, slot 14 becomes 4.
        getLocation(loc, startIndex, LocationOnly);
        target.recordLocation(0, loc);
        const size_t last = std::min(endI, slotLimit() - 1);
        for (size_t k = startIndex + 1; k <= last; ++k)
            if (const SpecificLocation* r = getRecordedLocation(k)) target.recordLocation(k - startIndex, *r);
        if (startIndex == 0 && target.length >= cursor) target.cursor = cursor;
    }
    if (inPlace) {
        // The options are numbered data of their own and survive the cut.
        std::swap(built.extraStuff, out.extraStuff);
        built.tokenState = out.tokenState;
        // Brings the swapped options back together with the new text. The cursor becomes 0, as
        // built has not moved its own.
        out.move(built);
    }
}

// ---------------------------------------------------------------------------------------------
// read cursor

void StrStoreEx::skipSpaces()
{
    while (cursor < length && KyWide::isSpace(buffer[cursor])) ++cursor;
}

bool StrStoreEx::isNextChar(char16_t c) const
{
    if (length == 0) return false;
    size_t i = cursor;
    while (i < length && KyWide::isSpace(buffer[i])) ++i;
    return i < length && buffer[i] == c;
}

// Option 1 leaves out the skipping before the character, option 2 the skipping after it. On a
// mismatch the whitespace already skipped stays skipped.
bool StrStoreEx::isNextCharAdvanceEx(char16_t c, unsigned int options)
{
    if (length == 0) return false;
    if (!(options & 1)) skipSpaces();
    if (cursor >= length || buffer[cursor] != c) return false;
    ++cursor;
    if (!(options & 2)) skipSpaces();
    return true;
}

bool StrStoreEx::isNextCharAdvance(char16_t c)
{
    return isNextCharAdvanceEx(c, 0);
}

bool StrStoreEx::isNextCharAdvance(char16_t c, size_t& index)
{
    if (length == 0) return false;
    skipSpaces();
    // Taken after the whitespace, so index names the character itself; it is set on success alone.
    const size_t at = cursor;
    if (!isNextCharAdvanceEx(c, StrStoreEx::AdvanceNoWhiteBefore)) return false;
    index = at;
    return true;
}

bool StrStoreEx::isNextCharAdvance(char16_t c, SpecificLocation& loc)
{
    size_t at = 0;
    if (!isNextCharAdvance(c, at)) return false;
    getLocation(loc, at, LocationOnly);
    loc.offsetOrLength = 1;
    return true;
}

bool StrStoreEx::isNextCharAdvanceWithNoPostWhitespaceAdvance(char16_t c, SpecificLocation& loc)
{
    if (length == 0) return false;
    // Works on a copy of the cursor, so a mismatch leaves it where it was, unlike
    // isNextCharAdvance.
    size_t i = cursor;
    while (i < length && KyWide::isSpace(buffer[i])) ++i;
    if (i >= length || buffer[i] != c) return false;
    getLocation(loc, i, LocationOnly);
    loc.offsetOrLength = 1;
    cursor = i + 1;
    return true;
}

bool StrStoreEx::isNextCharSpaceAdvance()
{
    if (length == 0) return false;
    bool skipped = false;
    while (cursor < length && KyWide::isSpaceHTML5(buffer[cursor])) {
        ++cursor;
        skipped = true;
    }
    return skipped;
}

// A form feed is not skipped here and comes back as a character. The end of the text gives 0.
char16_t StrStoreEx::advanceToNonWhitespaceWithChar()
{
    if (length == 0 || cursor > length) return 0;
    while (cursor < length && isWsNoFF(buffer[cursor])) ++cursor;
    if (cursor >= length) return 0;
    return buffer[cursor++];
}

bool StrStoreEx::isOnlyWhitespaceLeft() const
{
    for (size_t i = cursor; i < length; ++i)
        if (!KyWide::isSpace(buffer[i])) return false;
    return true;
}

bool StrStoreEx::isOnlyWhitespaceLeft_CSS3_Selectors() const
{
    for (size_t i = cursor; i < length; ++i)
        if (!KyWide::isSpaceHTML5(buffer[i])) return false;
    return true;
}

bool StrStoreEx::advanceToNextLine()
{
    if (length == 0 || cursor > length) return false;
    SpecificLocation here;
    getLocation(here, static_cast<size_t>(cursor), LocationOnly);
    // Lines are told from recorded locations, not from line breaks in the text, so without a known
    // line at the cursor there is nothing to compare.
    if (here.line < 1) return false;
    const size_t limit = std::min(slotLimit(), length);
    for (size_t j = cursor + 1; j < limit; ++j) {
        const SpecificLocation* r = getRecordedLocation(j);
        if (r && r->line != here.line) {
            cursor = j;
            return true;
        }
    }
    // No later line is recorded: the cursor goes to the end, and the answer is still true.
    cursor = length;
    return true;
}

// Returns the index of c outside quotes and leaves the cursor behind it, or gives -1 at the end.
// quoteFlags holds an open quote, 1 for single and 2 for double, and lives with the caller, so a
// quote can run on into the next call. In a';'b;c a search for the semicolon gives 5.
long long StrStoreEx::parseToChar(char16_t c, unsigned int& quoteFlags)
{
    if (length == 0) return -1;
    for (;;) {
        if (quoteFlags & 3) {
            const char16_t quote = (quoteFlags & 1) ? u'\'' : u'"';
            size_t k = cursor;
            while (k < length && buffer[k] != quote) ++k;
            if (k >= length) {
                cursor = length;
                return -1;
            }
            cursor = k + 1;
            quoteFlags &= ~3u;
        }
        bool quoted = false;
        for (; cursor < length; ++cursor) {
            const char16_t ch = buffer[cursor];
            // Quotes are tested before c, so a quote character passed as c is not found.
            if (ch == u'"' || ch == u'\'') {
                quoteFlags |= ch == u'"' ? 2u : 1u;
                ++cursor;
                quoted = true;
                break;
            }
            if (ch == c) {
                const long long at = static_cast<long long>(cursor);
                ++cursor;
                return at;
            }
        }
        if (!quoted) return -1;
    }
}

// kind receives 1 for CR, 2 for LF and 3 for CR LF, and is left alone when the last line has no
// break. "a\r\nb" gives "a" with kind 3 and the cursor at 3, then "b". A blank line gives true
// with an empty line, but a break at the very end brings no further one.
bool StrStoreEx::getNextLine(StrStore& line, StrStore::EOLType* kind)
{
    line.reset();
    if (cursor >= length) return false;
    const size_t start = cursor;
    size_t k = start;
    while (k < length && buffer[k] != u'\r' && buffer[k] != u'\n') ++k;
    if (k > start) line.append(buffer + start, static_cast<long long>(k - start));
    if (k >= length) {
        cursor = length;
    } else if (buffer[k] == u'\n') {
        if (kind) *kind = 2;
        cursor = k + 1;
    } else if (k + 1 < length && buffer[k + 1] == u'\n') {
        if (kind) *kind = 3;
        cursor = k + 2;
    } else {
        if (kind) *kind = 1;
        cursor = k + 1;
    }
    return true;
}
