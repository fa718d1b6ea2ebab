/*
 * Keeps a growable UTF-16 text in one malloc block, described by buffer, length (without the NUL)
 * and capacity (with it); a string without a block has null and two zeros. Replacing a text mostly
 * runs through setCore, appending through appendGeneral, which gets its room from growFor. ANSI
 * input is decoded to UTF-16 first and then takes the same paths. Since a reallocation can move
 * the block, code that accepts a source inside the own buffer has to copy it or remember its
 * offset before growing. Loading reads a counted binary form straight into the buffer or by way of
 * the ANSI setter.
 */
#include "StrStore.h"

#include "KyCodePage.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "KyBinaryIO.h"
#include "KyWide.h"

namespace {

constexpr size_t ShrinkAbove = 2048;      // buffers above this give memory back ...
constexpr size_t ShrinkTo = 1024;         // ... down to this ...
constexpr size_t ShortTextMax = 126;      // ... when a text of at most this length is set.

// malloc/realloc for characters; null on failure or when the byte count would overflow.
char16_t* reallocChars(char16_t* p, size_t count)
{
    // A count of 0 is refused here because realloc with size 0 may free the block. On failure p
    // stays valid and still belongs to the caller.
    if (count == 0 || count > SIZE_MAX / sizeof(char16_t))
        return nullptr;
    return static_cast<char16_t*>(std::realloc(p, count * sizeof(char16_t)));
}

char16_t* mallocChars(size_t count)
{
    return reallocChars(nullptr, count);
}

// Gives s, which holds no buffer, a new one of cap (> n) characters holding the n at text.
void initCopy(StrStore& s, size_t cap, const char16_t* text, size_t n, const char16_t* message)
{
    // The result goes straight into s.buffer, so after a failure it is null while length and
    // capacity are still untouched.
    s.buffer = mallocChars(cap);
    if (!s.buffer)
        throw EOutOfMemoryError(message);
    if (n)
        std::memcpy(s.buffer, text, n * sizeof(char16_t));
    s.buffer[n] = 0;
    s.length = n;
    s.capacity = cap;
}

// Growth slack, chosen by the length before appending.
size_t growthExtra(size_t oldLength)
{
    // The slack is added to the new length without the NUL, so even the smallest step, 65, leaves
    // room for the terminator.
    if (oldLength < 101)
        return 65;
    if (oldLength <= 1000)
        return 201;
    if (oldLength <= 10000)
        return 1001;
    if (oldLength <= 100000)
        return 10001;
    return 100001;
}

bool pointerWithin(const char16_t* p, const char16_t* first, const char16_t* last)
{
    // Both ends are inclusive, which is why callers pass buffer + capacity - 1 for the whole
    // allocation. The comparison is done on integers because ordering pointers into unrelated
    // blocks is unspecified.
    const auto v = reinterpret_cast<uintptr_t>(p);
    return v >= reinterpret_cast<uintptr_t>(first) && v <= reinterpret_cast<uintptr_t>(last);
}

// Decodes count ANSI bytes (count < 0: up to the NUL) through the code-page layer, cut at the
// first NUL.
std::u16string decodeAnsi(const char* text, long long count)
{
    std::u16string out;
    if (!text)
        return out;
    size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    // The cut also applies to a given count: 5 bytes "ab\0cd" decode as "ab".
    if (const void* nul = std::memchr(text, 0, n))
        n = static_cast<size_t>(static_cast<const char*>(nul) - text);
    // A failed decode yields an empty text, so callers can't tell it from empty input.
    if (!KyCodePage::decode(0, 0, text, n, out))
        out.clear();
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// private helpers

void StrStore::freeBuffer()
{
    std::free(buffer);
    buffer = nullptr;
    length = 0;
    capacity = 0;
}

// Gives up the text on failure: the block is freed and the string is empty before the exception
// leaves. On success length and terminator are not touched, so the caller must set them to match
// the new capacity.
void StrStore::reallocOrEmpty(size_t newCapacity, const char16_t* message)
{
    char16_t* p = reallocChars(buffer, newCapacity);
    if (!p) {
        freeBuffer();
        throw EOutOfMemoryError(message);
    }
    buffer = p;
    capacity = newCapacity;
}

// Unlike reallocOrEmpty, a failure here leaves the old text and block as they were. Call it before
// changing length, because the slack is picked from the old one.
void StrStore::growFor(size_t newLength, const char16_t* message)
{
    const size_t need = addChecked(newLength, 1, message);
    if (need <= capacity)
        return;
    // The first block is exact, later ones get slack: going from length 100 to 120 in a full
    // buffer needs 121 characters and allocates 120 + 65 = 185.
    const size_t newCapacity = capacity == 0 ? need : addChecked(newLength, growthExtra(length), message);
    char16_t* p = reallocChars(buffer, newCapacity);
    if (!p)
        throw EOutOfMemoryError(message);
    buffer = p;
    capacity = newCapacity;
}

void StrStore::initFormatted(const std::u16string& text, const char16_t* message)
{
    const size_t n = text.size();
    const size_t cap = n + 1 > DefaultCapacity ? n + 1 : DefaultCapacity;
    initCopy(*this, cap, text.data(), n, message);
}

// ---------------------------------------------------------------------------------------------
// construction

StrStore::StrStore()
{
    buffer = mallocChars(DefaultCapacity);
    if (!buffer)
        throw EOutOfMemoryError(u"StrStore::StrStore()");
    buffer[0] = 0;
    capacity = DefaultCapacity;
}

// Allocates nothing; the arguments are ignored and only select this overload.
StrStore::StrStore(int, int, int) {}

StrStore::StrStore(int, size_t newCapacity)
{
    // With capacity 0 no block is allocated, and the first append or set creates it.
    if (newCapacity == 0)
        return;
    buffer = mallocChars(newCapacity);
    if (!buffer)
        throw EOutOfMemoryError(u"StrStore::StrStore(int, size_t)");
    buffer[0] = 0;
    capacity = newCapacity;
}

namespace {
// Shared body of the two capacity-first constructors.
void initWithCapacity(StrStore& s, size_t cap, const char16_t* text, size_t n)
{
    if (cap == 0)
        cap = 1;
    // The requested capacity is only a minimum: 10 with a text of 12 characters becomes 13.
    if (n + 1 > cap)
        cap = addChecked(n, 1, u"StrStore::StrStore(size_t, const wchar_t *)");
    initCopy(s, cap, text, n, u"StrStore::StrStore(size_t, const wchar_t *)");
}
}  // namespace

StrStore::StrStore(size_t newCapacity, const char16_t* text)
{
    initWithCapacity(*this, newCapacity, text, KyWide::len(text));
}

StrStore::StrStore(size_t newCapacity, const std::u16string& text)
{
    initWithCapacity(*this, newCapacity, text.data(), text.size());
}

namespace {
// With exact set the block holds just the text and its NUL; otherwise DefaultCapacity is the lower
// bound.
void initFromText(StrStore& s, const char16_t* text, size_t n, bool exact, const char16_t* message)
{
    size_t cap = addChecked(n, 1, message);
    if (!exact && cap < StrStore::DefaultCapacity)
        cap = StrStore::DefaultCapacity;
    initCopy(s, cap, text, n, message);
}
}  // namespace

StrStore::StrStore(const char16_t* text)
{
    initFromText(*this, text, KyWide::len(text), false, u"StrStore::StrStore(const wchar_t *)");
}

StrStore::StrStore(const char16_t* text, flags_t flags)
{
    initFromText(*this, text, KyWide::len(text), (flags & FlagExactCapacity) != 0,
                 u"StrStore::StrStore(const wchar_t *, flags_t)");
}

// The end pointer is inclusive, and the text stops early at a NUL. For the range "ab\0cd", with
// end on the 'd', k is 5 and n is 2; the capacity follows the range, so it is at least 6 although
// the text is "ab". A null start leaves the string without a block.
StrStore::StrStore(const char16_t* start, const char16_t* end, flags_t flags)
{
    if (!start)
        return;
    const char16_t* message = u"StrStore::StrStore(const wchar_t *start, const wchar_t *end, flags_t)";
    // These values stand when end lies before start: an empty text in a block for at least two
    // characters.
    size_t k = 1;
    size_t n = 0;
    if (reinterpret_cast<uintptr_t>(end) >= reinterpret_cast<uintptr_t>(start)) {
        k = static_cast<size_t>(end - start) + 1;
        while (n < k && start[n])
            ++n;
    }
    size_t cap = addChecked(k, 1, message);
    if (!(flags & FlagExactCapacity) && cap < DefaultCapacity)
        cap = DefaultCapacity;
    buffer = mallocChars(cap);
    if (!buffer)
        throw EOutOfMemoryError(message);
    if (n)
        std::memcpy(buffer, start, n * sizeof(char16_t));
    buffer[n] = 0;
    length = n;
    capacity = cap;
}

StrStore::StrStore(const char* text)
{
    // The block is allocated up front so that a null or empty text still leaves a terminated
    // buffer, as the setter then only resets.
    buffer = mallocChars(DefaultCapacity);
    if (!buffer)
        throw EOutOfMemoryError(u"StrStore::StrStore(const char *)");
    buffer[0] = 0;
    capacity = DefaultCapacity;
    setStringAndStringLength(text, -1);
}

StrStore::StrStore(char16_t c)
{
    buffer = mallocChars(DefaultCapacity);
    if (!buffer)
        throw EOutOfMemoryError(u"StrStore::StrStore(wchar_t)");
    buffer[0] = c;
    buffer[1] = 0;
    // A NUL character gives an empty text, which keeps length in step with the terminator.
    length = c ? 1 : 0;
    capacity = DefaultCapacity;
}

StrStore::StrStore(int value)
{
    initFormatted(KyWide::format(u"%d", value), u"StrStore::StrStore(__int32)");
}

StrStore::StrStore(long long value)
{
    initFormatted(KyWide::format(u"%I64d", value), u"StrStore::StrStore(__int64)");
}

StrStore::StrStore(unsigned int value)
{
    initFormatted(KyWide::format(u"%u", value), u"StrStore::StrStore(unsigned __int32)");
}

StrStore::StrStore(unsigned long long value)
{
    initFormatted(KyWide::format(u"%I64u", value), u"StrStore::StrStore(unsigned __int64)");
}

StrStore::StrStore(double value)
{
    initFormatted(KyWide::format(u"%lf", value), u"StrStore::StrStore(double)");
}

StrStore::StrStore(const StrStore& other) : KyStuff::StringBase()
{
    if (other.length == 0 || !other.buffer)
        return;
    // A capacity far above the text is not carried into copies.
    size_t cap = other.capacity;
    // This tests capacity > 2 * length without a multiplication that could overflow. For length
    // 10, a capacity of 20 is kept, while 21 (21 / 2 == 10 with an odd rest) is cut to 11.
    if (cap / 2 > other.length || (cap / 2 == other.length && cap % 2))
        cap = other.length + 1;
    buffer = mallocChars(cap);
    if (!buffer) {
        const unsigned long long bytes = static_cast<unsigned long long>(cap) * 2;
        throw EOutOfMemoryError(KyWide::format(u"StrStore::StrStore(const StrStore &) for %I64u bytes", bytes));
    }
    std::memcpy(buffer, other.buffer, other.length * sizeof(char16_t));
    buffer[other.length] = 0;
    length = other.length;
    capacity = cap;
}

// A null pointer gives an empty string with the default block. Otherwise the source's capacity is
// taken over unchanged, however large, unless FlagExactCapacity asks for length + 1; an empty
// source then gets no block at all.
StrStore::StrStore(const StrStore* other, flags_t flags)
{
    const char16_t* message = u"StrStore::StrStore(const StrStore *, flags_t)";
    if (!other) {
        buffer = mallocChars(DefaultCapacity);
        if (!buffer)
            throw EOutOfMemoryError(message);
        buffer[0] = 0;
        capacity = DefaultCapacity;
        return;
    }
    size_t cap;
    if (flags & FlagExactCapacity) {
        if (other->length == 0)
            return;
        cap = other->length + 1;
    } else {
        cap = other->capacity;
        if (cap == 0)
            return;
    }
    buffer = mallocChars(cap);
    if (!buffer)
        throw EOutOfMemoryError(message);
    if (other->length)
        std::memcpy(buffer, other->buffer, other->length * sizeof(char16_t));
    buffer[other->length] = 0;
    length = other->length;
    capacity = cap;
}

StrStore::StrStore(StrStore&& other) noexcept
{
    buffer = other.buffer;
    length = other.length;
    capacity = other.capacity;
    // The source must let go of the block, or both destructors would free it. With capacity 0 it
    // can still be used, since growing starts from a null buffer.
    other.buffer = nullptr;
    other.length = 0;
    other.capacity = 0;
}

StrStore::StrStore(const KyStuff::StringBase& other)
{
    if (other.buffer)
        setStringAndStringLength(other.buffer, static_cast<long long>(other.length));
}

StrStore::StrStore(const KyStuff::StringBase* other)
{
    if (!other)
        return;
    if (!other->buffer) {
        // A source without a block still produces a terminated buffer here, one character long,
        // whereas the reference overload leaves buffer unset.
        buffer = mallocChars(1);
        if (!buffer)
            throw EOutOfMemoryError(u"StrStore::setStringAndStringLength()");
        buffer[0] = 0;
        capacity = 1;
        return;
    }
    setStringAndStringLength(other->buffer, static_cast<long long>(other->length));
}

StrStore::StrStore(const std::u16string& text)
{
    initFromText(*this, text.data(), text.size(), true, u"StrStore::StrStore(const UnicodeString &)");
}

StrStore::~StrStore()
{
    std::free(buffer);
}

// ---------------------------------------------------------------------------------------------
// setting

namespace {
const char16_t* const OwnTextMessage = u"StrStore::StrStore(const wchar_t *)";
}

// Shared by setStringAndStringLength and setString; growMessage names the caller.
namespace {
void setCore(StrStore& s, const char16_t* text, long long count, const char16_t* growMessage);
}  // namespace

void StrStore::setStringAndStringLength(const char16_t* text, long long count)
{
    setCore(*this, text, count, u"StrStore::setStringAndStringLength()");
}

void StrStore::setString(const char16_t* text)
{
    setCore(*this, text, -1, u"StrStore::setString()");
}

namespace {
// Separates three kinds of source: null empties the text but keeps the block, a part of the
// current text is copied into a fresh block, and other sources are copied into the existing block
// after fitting its size. A count below 0 means up to the first NUL; a given count is taken as it
// is, including NULs inside it.
void setCore(StrStore& s, const char16_t* text, long long count, const char16_t* growMessage)
{
    if (!text) {
        if (s.length != 0) {
            s.buffer[0] = 0;
            s.length = 0;
        }
        return;
    }
    if (text == s.buffer && (count < 0 || static_cast<size_t>(count) == s.length))
        return;
    // The range includes the terminator, so a pointer to the end of the own text also lands here
    // and gives an empty string.
    if (s.buffer && pointerWithin(text, s.buffer, s.buffer + s.length)) {
        // A part of the own text: copy into a fresh buffer. A given count is honoured, within the text.
        const size_t available = s.length - static_cast<size_t>(text - s.buffer);
        size_t k = KyWide::len(text);
        // For "abcdef" with text at offset 2, available is 4: count 3 gives "cde", and count 10 is
        // cut to give "cdef".
        if (count >= 0 && static_cast<size_t>(count) < available)
            k = static_cast<size_t>(count);
        else if (count >= 0)
            k = available;
        const size_t cap = k + 1 > StrStore::DefaultCapacity ? k + 1 : StrStore::DefaultCapacity;
        char16_t* fresh = mallocChars(cap);
        if (!fresh)
            throw EOutOfMemoryError(OwnTextMessage);
        std::memcpy(fresh, text, k * sizeof(char16_t));
        fresh[k] = 0;
        // The old block may be freed only now, because text still pointed into it during the copy.
        std::free(s.buffer);
        s.buffer = fresh;
        s.length = k;
        s.capacity = cap;
        return;
    }
    const size_t n = count < 0 ? KyWide::len(text) : static_cast<size_t>(count);
    const size_t need = addChecked(n, 1, growMessage);
    if (need > s.capacity) {
        // Grows to the exact need without slack, unlike appending. A failure throws with the old
        // text still in place.
        char16_t* p = reallocChars(s.buffer, need);
        if (!p)
            throw EOutOfMemoryError(growMessage);
        s.buffer = p;
        s.capacity = need;
    } else if (n <= ShortTextMax && s.capacity > ShrinkAbove
               && !pointerWithin(text, s.buffer, s.buffer + s.capacity - 1)) {
        // A large block is cut down for a short text, for example from 5000 to 1024 characters for
        // one of 100. The condition excludes sources inside the allocation, since the shrinking
        // could cut them off or move them.
        char16_t* p = reallocChars(s.buffer, ShrinkTo);
        if (!p) {
            std::free(s.buffer);
            s.buffer = nullptr;
            s.length = 0;
            s.capacity = 0;
            throw EOutOfMemoryError(u"StrStore::unAllocate()");
        }
        s.buffer = p;
        s.capacity = ShrinkTo;
    }
    // The source may lie in the buffer's allocation behind the text.
    std::memmove(s.buffer, text, n * sizeof(char16_t));
    s.buffer[n] = 0;
    s.length = n;
}
}  // namespace

// Takes the range with end inclusive, so end == start is one character. A range starting with a
// NUL counts as empty. Trailing NULs are dropped, but those between other characters stay in the
// text.
void StrStore::setString(const char16_t* start, const char16_t* end)
{
    if (!start || !*start) {
        reset();
        return;
    }
    if (reinterpret_cast<uintptr_t>(end) < reinterpret_cast<uintptr_t>(start)) {
        reset();
        // The text is already emptied, so this only gives back memory of a large block.
        unAllocate(0);
        return;
    }
    size_t count = static_cast<size_t>(end - start) + 1;
    // The whole allocation counts as own here, including the space behind the text, so the range
    // is clipped by capacity and not by length.
    if (buffer && pointerWithin(start, buffer, buffer + capacity - 1)) {
        // A range of the own buffer: move it to the front.
        const size_t available = capacity - static_cast<size_t>(start - buffer);
        if (count > available)
            count = available;
        std::memmove(buffer, start, count * sizeof(char16_t));
        while (count > 0 && buffer[count - 1] == 0)
            --count;
        // Without this step a range that fills the whole block would put the terminator one past
        // its end.
        if (count == capacity)   // no room left for the NUL
            --count;
        buffer[count] = 0;
        length = count;
        return;
    }
    reset();
    if (count <= ShortTextMax && capacity > ShrinkAbove) {
        reallocOrEmpty(ShrinkTo, u"StrStore::unAllocate()");
        buffer[0] = 0;
    }
    // Passing true makes appendGeneral drop the trailing NULs, which matches the branch for the
    // own buffer.
    append(start, static_cast<long long>(count), true);
}

void StrStore::setStringAndStringLength(const char* text, long long count)
{
    if (!text || count == 0 || !*text) {
        reset();
        return;
    }
    // The count is in bytes, while the decoded size can differ in a multibyte code page, so the
    // wide text's own size is passed on.
    const std::u16string wide = decodeAnsi(text, count);
    if (wide.empty()) {
        reset();
        return;
    }
    setStringAndStringLength(wide.data(), static_cast<long long>(wide.size()));
}

// Copies exactly count characters and never looks for a NUL, so the source needs no terminator and
// NULs within it are kept. A count of 0 still leaves a terminated buffer.
void StrStore::setStringAndStringLength_NoTerminatingNull(const char16_t* text, size_t count)
{
    if (!text) {
        reset();
        return;
    }
    const size_t need = addChecked(count, 1, u"StrStore::setStringAndStringLength_NoTerminatingNull(): string is nullptr");
    if (need > capacity) {
        // Keep a source inside the own allocation valid across the reallocation.
        const bool own = buffer && pointerWithin(text, buffer, buffer + capacity - 1);
        const size_t offset = own ? static_cast<size_t>(text - buffer) : 0;
        // If this fails, the old text is lost along with the block, unlike in
        // setStringAndStringLength.
        reallocOrEmpty(need, u"StrStore::setStringAndStringLength_NoTerminatingNull(): string is nullptr");
        if (own)
            text = buffer + offset;
    }
    std::memmove(buffer, text, count * sizeof(char16_t));
    buffer[count] = 0;
    length = count;
}

// Takes ownership of the block, which must come from malloc, since it is later resized with
// realloc and released with free. With a length given, the caller must have room for length + 1
// characters and have written the NUL, because nothing is written here.
void StrStore::setString3_WithMallocString(char16_t* mallocBuffer, long long newLength)
{
    if (!mallocBuffer) {
        reset();
        return;
    }
    // Handing in the current buffer changes nothing, not even the length; freeing it first would
    // leave a dangling pointer.
    if (mallocBuffer == buffer)
        return;
    std::free(buffer);
    buffer = mallocBuffer;
    length = newLength < 0 ? KyWide::len(mallocBuffer) : static_cast<size_t>(newLength);
    capacity = length + 1;
}

// The size includes the NUL: 6 gives length 5, and 0 is ignored. Without fill the characters are
// left as the block holds them, so the caller has to write those beyond the old text.
void StrStore::setStringLength(size_t size, const char16_t* fill)
{
    if (size == 0)
        return;
    if (capacity < size) {
        char16_t* p = reallocChars(buffer, size);
        if (!p)
            throw EOutOfMemoryError(u"StrStore::setStringLength()");
        buffer = p;
        capacity = size;
    }
    length = size - 1;
    if (fill) {
        const char16_t c = *fill;
        for (size_t i = 0; i < length; ++i)
            buffer[i] = c;
    }
    buffer[length] = 0;
}

StrStore& StrStore::operator=(const StrStore& other)
{
    return *this = static_cast<const KyStuff::StringBase&>(other);
}

StrStore& StrStore::operator=(const KyStuff::StringBase& other)
{
    if (&other == this)
        return *this;
    // Strictly less leaves room for the NUL and also implies that a block exists. The block is
    // reused at its present size, so assigning a short text this way does not shrink it.
    if (other.length < capacity) {
        if (other.length)
            std::memmove(buffer, other.buffer, other.length * sizeof(char16_t));
        buffer[other.length] = 0;
        length = other.length;
        return *this;
    }
    setStringAndStringLength(other.buffer, static_cast<long long>(other.length));
    return *this;
}

StrStore& StrStore::operator=(StrStore&& other) noexcept
{
    // Without this check, self-assignment would free the block and then keep the pointer to it.
    if (&other == this)
        return *this;
    std::free(buffer);
    buffer = other.buffer;
    length = other.length;
    capacity = other.capacity;
    other.buffer = nullptr;
    other.length = 0;
    other.capacity = 0;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// appending

void StrStore::appendGeneral(const char16_t* text, long long count, bool dropTrailingNuls)
{
    // A source that begins with a NUL appends nothing, even when a larger count is given.
    if (!text || !*text)
        return;
    const char16_t* message = u"StrStore::append()";

    // A source inside the own buffer is kept by offset, since growing may move the buffer.
    bool own = false;
    size_t offset = 0;
    size_t n;
    if (buffer && pointerWithin(text, buffer, buffer + capacity - 1)) {
        own = true;
        offset = static_cast<size_t>(text - buffer);
        // A source within the text ends with the text, one behind it ends with the allocation.
        // With length 6 and offset 2, at most 4 characters are taken.
        const size_t available = (offset <= length ? length : capacity) - offset;
        if (count < 0)
            n = KyWide::len(text) < available ? KyWide::len(text) : available;
        else
            n = static_cast<size_t>(count) < available ? static_cast<size_t>(count) : available;
    } else {
        n = count < 0 ? KyWide::len(text) : static_cast<size_t>(count);
    }
    // Only a given count can cover trailing NULs, as a measured length stops before the first one.
    // The check reads text, so it must come before growFor can move the block.
    if (dropTrailingNuls && count >= 0) {
        while (n > 0 && text[n - 1] == 0)
            --n;
    }
    if (n == 0)
        return;

    const size_t newLength = addChecked(length, n, message);
    // Length changes only after this succeeds, so a failed append leaves the string as it was.
    growFor(newLength, message);
    if (own)
        text = buffer + offset;
    // The target can overlap a source lying behind the text, which memcpy would not allow.
    std::memmove(buffer + length, text, n * sizeof(char16_t));
    length = newLength;
    buffer[length] = 0;
}

void StrStore::appendChars(char16_t c, int count)
{
    // NULs are refused because they would count in length yet end the text for code that searches
    // for the terminator.
    if (count <= 0 || c == 0)
        return;
    const char16_t* message = u"StrStore::append()";
    const size_t n = static_cast<size_t>(count);
    const size_t newLength = addChecked(length, n, message);
    growFor(newLength, message);
    for (size_t i = length; i < newLength; ++i)
        buffer[i] = c;
    length = newLength;
    buffer[length] = 0;
}

void StrStore::append_WithChar(char16_t c, const KyStuff::StringBase& other)
{
    if (other.length == 0 || !other.buffer)
        return;
    // Appending to itself: the original text goes behind the separator.
    const size_t otherLength = other.length;
    const bool self = &other == this;
    if (length != 0) {
        if (c)
            *this << c;
        *this << u' ';
    }
    // The buffer is read again here since adding the separator may have moved it, and append
    // handles a source inside its own buffer.
    if (self)
        append(buffer, static_cast<long long>(otherLength), false);
    else
        appendFast(other.buffer, otherLength);
}

void StrStore::append_WithComma(const KyStuff::StringBase& other)
{
    if (other.length == 0 || !other.buffer)
        return;
    const size_t otherLength = other.length;
    const bool self = &other == this;
    // A text already ending in ", " gets no second one: both "a" and "a, " followed by "b" give
    // "a, b".
    if (length != 0 && !(length >= 2 && buffer[length - 2] == u',' && buffer[length - 1] == u' '))
        appendFast(u", ", 2);
    if (self)
        append(buffer, static_cast<long long>(otherLength), false);
    else
        appendFast(other.buffer, otherLength);
}

void StrStore::append_WithSpace(const char16_t* text)
{
    if (!text || !*text)
        return;
    // A source inside the own buffer could move when the space is added.
    std::u16string copy;
    if (buffer && pointerWithin(text, buffer, buffer + capacity - 1)) {
        copy = text;
        text = copy.c_str();
    }
    // The space is added only if neither side brings one, so "a " and "b", or "a" and " b", are
    // joined without doubling it.
    if (length != 0 && buffer[length - 1] != u' ' && text[0] != u' ')
        *this << u' ';
    *this << text;
}

void StrStore::append_WithSpace(const KyStuff::StringBase& other)
{
    if (other.length == 0 || !other.buffer)
        return;
    const size_t otherLength = other.length;
    const bool self = &other == this;
    if (length != 0 && buffer[length - 1] != u' ' && other.buffer[0] != u' ')
        *this << u' ';
    if (self)
        append(buffer, static_cast<long long>(otherLength), false);
    else
        appendFast(other.buffer, otherLength);
}

void StrStore::appendStringA(const char* text, long long count)
{
    appendAnsi(text, count);
}

void StrStore::appendAnsi(const char* text, long long count)
{
    if (!text || count == 0)
        return;
    // Bytes that can't be decoded give an empty wide text, so nothing is appended and no error is
    // reported.
    const std::u16string wide = decodeAnsi(text, count);
    appendFast(wide.data(), wide.size());
}

StrStore& StrStore::operator<<(const StrStore& other)
{
    appendFast(other.buffer, other.length);
    return *this;
}

StrStore& StrStore::operator<<(const KyStuff::StringBase& other)
{
    appendFast(other.buffer, other.length);
    return *this;
}

StrStore& StrStore::operator<<(const KyStuff::StringBase* other)
{
    if (other)
        appendFast(other->buffer, other->length);
    return *this;
}

StrStore& StrStore::operator<<(unsigned long long value)
{
    // The largest value, 18446744073709551615, has 20 digits, so 24 characters also hold the NUL.
    char16_t text[24];
    const size_t n = KyWide::formatTo(text, sizeof text / sizeof text[0], u"%I64u", value);
    appendFast(text, n);
    return *this;
}

StrStore& StrStore::operator<<(const void* pointer)
{
    if (!pointer) {
        appendFast(u"ptr:nullptr", 11);
        return *this;
    }
    appendFast(u"ptr:", 4);
    // The address is written in decimal, so address 0x10 appears as "ptr:16".
    return *this << static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer));
}

StrStore& StrStore::operator<<(const Exception& e)
{
    *this << e.ClassName();
    appendFast(u": ", 2);
    appendFast(e.ToString().data(), e.ToString().size());
    return *this;
}

// ---------------------------------------------------------------------------------------------
// capacity and clearing

void StrStore::reserve(size_t newCapacity)
{
    // Only ever grows. If the growth fails, reallocOrEmpty has discarded the text before the
    // exception arrives.
    if (capacity >= newCapacity)
        return;
    const bool hadBuffer = buffer != nullptr;
    reallocOrEmpty(newCapacity, u"StrStore::reserve()");
    if (!hadBuffer) {
        // A newly allocated block is uninitialised and needs its terminator; an existing block
        // keeps its text through the reallocation.
        buffer[0] = 0;
        length = 0;
    }
}

// Keeps the block and its capacity for the next text; freeBuffer is what releases it.
void StrStore::reset()
{
    if (buffer)
        buffer[0] = 0;
    length = 0;
}

void StrStore::reset_WithReserve(size_t newCapacity)
{
    reset();
    reserve(newCapacity);
}

void StrStore::resetEx()
{
    if (buffer) {
        std::mt19937 generator(static_cast<std::mt19937::result_type>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        // The distribution uses unsigned because the standard does not permit char16_t as its
        // integer type.
        std::uniform_int_distribution<unsigned> units(0, 0xFFFF);
        // volatile: the writes must not be dropped as dead before the free.
        volatile char16_t* p = buffer;
        // Runs over the whole capacity, since remains of earlier, longer texts can lie behind the
        // current one.
        for (size_t i = 0; i < capacity; ++i)
            p[i] = static_cast<char16_t>(units(generator));
    }
    freeBuffer();
}

// When it shrinks the block it also empties the string, so the text must no longer be needed.
// Otherwise nothing changes: a capacity of 2048 is left alone with its text, while 4096 with
// nextLength 100 becomes an empty 1024.
void StrStore::unAllocate(size_t nextLength)
{
    if (nextLength < 128 && capacity > ShrinkAbove) {
        reallocOrEmpty(ShrinkTo, u"StrStore::unAllocate()");
        buffer[0] = 0;
        length = 0;
    }
}

void StrStore::shrink_to_fit2()
{
    if (length == 0) {
        // An empty string gives up its block entirely, so buffer is null afterwards rather than
        // pointing to a NUL.
        freeBuffer();
        return;
    }
    if (capacity == length + 1)
        return;
    // On failure the old (larger) buffer stays in use.
    if (char16_t* p = reallocChars(buffer, length + 1)) {
        buffer = p;
        capacity = length + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// binary form: [int32 version] uint32 count, then the text (version 1: ANSI bytes; else UTF-16LE)

bool StrStore::load(FILE* file, bool limitSize, bool versioned)
{
    // A bad header, an unknown version or a count over the limit returns false with the old text
    // intact. Once the text itself is being read, a short read leaves the string empty.
    if (!file)
        return false;
    if (versioned) {
        uint32_t version;
        if (!KyStuff::readUInt32LE(file, version))
            return false;
        if (static_cast<int32_t>(version) == 1) {
            uint32_t m;
            if (!KyStuff::readUInt32LE(file, m))
                return false;
            // The count comes from the file, so it is checked before any memory is requested for
            // it.
            if (limitSize && m > LoadLimit)
                return false;
            reset();
            if (m == 0) {
                // Creates a one-character block so that an empty version 1 text still has a
                // terminated buffer.
                if (!buffer) {
                    reallocOrEmpty(1, u"StrStore::load(): string is nullptr");
                    buffer[0] = 0;
                }
                return true;
            }
            std::string bytes(m, '\0');
            if (std::fread(bytes.data(), 1, m, file) != m)
                return false;
            // The decoded text ends at the first NUL among the m bytes, so length can be smaller
            // than m.
            setStringAndStringLength(bytes.data(), static_cast<long long>(m));
            return true;
        }
        if (static_cast<int32_t>(version) != 2)
            return false;
    }
    uint32_t m;
    if (!KyStuff::readUInt32LE(file, m))
        return false;
    if (limitSize && m > LoadLimit)
        return false;
    if (m == 0) {
        reset();
        return true;
    }
    // The count is widened to size_t before 1 is added, so where size_t has 64 bits the largest
    // 32-bit count does not wrap to 0. The size is exact, without append slack.
    if (capacity < size_t(m) + 1)
        reallocOrEmpty(size_t(m) + 1, u"StrStore::load(): string is nullptr");
    if (!KyStuff::readUtf16LE(file, buffer, m)) {
        // The read goes directly into the buffer and may have overwritten part of the old text, so
        // that text can't be kept.
        reset();
        return false;
    }
    length = m;
    buffer[m] = 0;
    return true;
}
