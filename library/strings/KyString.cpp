// KyStuff::String: short texts inline, longer ones on the heap with a spare count.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "KyException.h"
#include "KyBinaryIO.h"
#include "KyWide.h"
#include "StringBase.h"

namespace KyStuff {

namespace {

constexpr size_t InlineMax = String::InlineCapacity - 1;   // characters that fit inline
constexpr size_t FirstHeapCapacity = 31;

// A count of 0, or one whose byte size would overflow size_t, is refused like a failed allocation,
// so the caller gets EOutOfMemoryError with its own message in each case.
char16_t* newChars(size_t count, const char16_t* message)
{
    if (count == 0 || count > SIZE_MAX / sizeof(char16_t))
        throw EOutOfMemoryError(message);
    try {
        return new char16_t[count];
    } catch (const std::bad_alloc&) {
        throw EOutOfMemoryError(message);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// private helpers

void String::freeHeap()
{
    // Leaves length, spare and the inline text as they were, so the caller must set them before
    // the string is used again.
    if (!isInline())
        delete[] buffer;
    buffer = inlineArea;
}

void String::emptyText()
{
    // A heap buffer is kept for reuse and its characters become spare, so length must still hold
    // the old count here.
    if (!isInline())
        spare += length;
    length = 0;
    buffer[0] = 0;
}

// Replaces the buffer by a heap buffer of newCapacity characters holding the present text.
void String::moveToHeap(size_t newCapacity)
{
    // The old buffer is released after its text is copied, so a failed allocation leaves the
    // string unchanged. On the heap, length + spare + 1 is the number of characters allocated.
    char16_t* p = newChars(newCapacity, u"KyStuff::String::append()");
    std::memcpy(p, buffer, length * sizeof(char16_t));
    p[length] = 0;
    freeHeap();
    buffer = p;
    spare = newCapacity - length - 1;
}

// ---------------------------------------------------------------------------------------------
// construction, copying, moving

String::String()
{
    buffer = inlineArea;
    inlineArea[0] = 0;
}

String::String(int value) : String()
{
    // The longest value, -2147483648, takes 11 characters and the NUL, so InlineCapacity must be
    // at least 12.
    length = KyWide::formatTo(inlineArea, InlineCapacity, u"%d", value);
}

String::String(unsigned int value) : String()
{
    length = KyWide::formatTo(inlineArea, InlineCapacity, u"%u", value);
}

String::String(const String& other) : String()
{
    copyFrom(other);
}

String::String(String&& other) noexcept : String()
{
    move(other);
}

String::~String()
{
    if (!isInline())
        delete[] buffer;
}

String& String::operator=(const String& other)
{
    copyFrom(other);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    move(other);
    return *this;
}

void String::copyFrom(const String& other)
{
    if (&other == this)
        return;
    if (other.isInline()) {
        freeHeap();
        std::memcpy(inlineArea, other.inlineArea, (other.length + 1) * sizeof(char16_t));
        length = other.length;
        return;
    }
    // A heap source is copied to a heap buffer of exactly its length and NUL, even when the text
    // is short enough to fit inline. Allocating before freeHeap() keeps the old text if the
    // allocation throws.
    char16_t* p = newChars(addChecked(other.length, 1, u"KyStuff::String::copyFrom()"), u"KyStuff::String::copyFrom()");
    std::memcpy(p, other.buffer, (other.length + 1) * sizeof(char16_t));
    freeHeap();
    buffer = p;
    length = other.length;
    spare = 0;
}

// Takes over other's heap buffer without copying and leaves other empty. An inline text is copied
// instead, and other then keeps its text.
void String::move(String& other) noexcept
{
    if (&other == this)
        return;
    freeHeap();
    if (other.isInline()) {
        std::memcpy(inlineArea, other.inlineArea, (other.length + 1) * sizeof(char16_t));
        length = other.length;
        return;
    }
    buffer = other.buffer;
    length = other.length;
    spare = other.spare;
    // other must stop pointing at the buffer, or both destructors would delete it.
    other.buffer = other.inlineArea;
    other.length = 0;
    other.inlineArea[0] = 0;
}

// ---------------------------------------------------------------------------------------------
// appending

String& String::operator<<(char16_t c)
{
    // spare has a meaning for a heap buffer only; inline, the room is judged by length alone.
    if (isInline()) {
        if (length == InlineMax)
            moveToHeap(FirstHeapCapacity);
    } else if (spare == 0) {
        // Doubling keeps appending single characters cheap.
        const size_t cap = addChecked(length, 1, u"KyStuff::String::operator<<()");
        // With 30 characters and no spare, 31 * 2 = 62 characters are allocated, and spare is 31
        // before c is stored.
        moveToHeap(addChecked(cap, cap, u"KyStuff::String::operator<<()"));
    }
    buffer[length++] = c;
    buffer[length] = 0;
    if (!isInline())
        --spare;
    return *this;
}

void String::append(const char16_t* text, size_t count)
{
    if (count == 0 || !text)
        return;
    const char16_t* message = u"KyStuff::String::append()";
    const size_t newLength = addChecked(length, count, message);
    const bool fits = isInline() ? newLength <= InlineMax : newLength <= length + spare;
    if (fits) {
        std::memmove(buffer + length, text, count * sizeof(char16_t));
        if (!isInline())
            spare -= count;
    } else {
        // Grows to exactly the new length with no spare, unlike the doubling for single
        // characters, so the next text appended reallocates again.
        char16_t* p = newChars(addChecked(newLength, 1, message), message);
        std::memcpy(p, buffer, length * sizeof(char16_t));
        std::memcpy(p + length, text, count * sizeof(char16_t));   // text may be the old buffer: copy first
        freeHeap();
        buffer = p;
        spare = 0;
    }
    length = newLength;
    buffer[length] = 0;
}

void String::appendChars(char16_t c, int count)
{
    if (count <= 0)
        return;
    const std::u16string run(static_cast<size_t>(count), c);
    append(run.data(), run.size());
}

// With c as ';', "a" and "b" become "a; b". An empty string takes the other text without a
// separator.
void String::append_WithChar(char16_t c, const StringBase& other)
{
    if (other.length == 0 || !other.buffer)
        return;
    const std::u16string copy(other.buffer, other.length);   // other may be this string
    if (length != 0) {
        *this << c;
        *this << u' ';
    }
    append(copy.data(), copy.size());
}

void String::append_WithComma(const StringBase& other)
{
    if (other.length == 0 || !other.buffer)
        return;
    // Copied first, because appending the separator would lengthen or free the text when other is
    // this string.
    const std::u16string copy(other.buffer, other.length);
    // A text that already ends in ", " gets no second one: "a, " and "b" give "a, b".
    if (length != 0 && !(length >= 2 && buffer[length - 2] == u',' && buffer[length - 1] == u' '))
        append(u", ", 2);
    append(copy.data(), copy.size());
}

void String::append_WithSpace(const char16_t* text)
{
    if (!text || !*text)
        return;
    const std::u16string copy(text);
    if (length != 0 && buffer[length - 1] != u' ')
        *this << u' ';
    append(copy.data(), copy.size());
}

void String::append_WithSpace(const StringBase& other)
{
    if (other.length == 0 || !other.buffer)
        return;
    const std::u16string copy(other.buffer, other.length);
    if (length != 0 && buffer[length - 1] != u' ')
        *this << u' ';
    append(copy.data(), copy.size());
}

// ---------------------------------------------------------------------------------------------
// setting

void String::set_Fast(const char16_t* text, size_t newLength)
{
    // A buffer that is large enough is reused, so a heap string stays on the heap when it gets a
    // short text; shrink_to_fit2() brings it back inline.
    const size_t cap = getCapacity();
    if (newLength < cap) {
        // text may be a part of this string, as when getMidString() cuts a string in place, so the
        // ranges can overlap.
        std::memmove(buffer, text, newLength * sizeof(char16_t));
        buffer[newLength] = 0;
        if (!isInline())
            spare = cap - newLength - 1;
        length = newLength;
        return;
    }
    const char16_t* message = u"KyStuff::String::set_Fast()";
    char16_t* p = newChars(addChecked(newLength, 1, message), message);
    std::memcpy(p, text, newLength * sizeof(char16_t));
    p[newLength] = 0;
    freeHeap();
    buffer = p;
    length = newLength;
    spare = 0;
}

void String::setString(const char16_t* text)
{
    if (!text || !*text) {
        emptyText();
        return;
    }
    set_Fast(text, KyWide::len(text));
}

void String::setStringAndStringLength(const char16_t* text, long long newLength)
{
    if (!text) {
        emptyText();
        return;
    }
    // A negative length means up to the NUL. A count of 0 or more is taken as given, so NULs
    // inside the text are kept.
    set_Fast(text, newLength < 0 ? KyWide::len(text) : static_cast<size_t>(newLength));
}

void String::setString(const char16_t* start, const char16_t* end)
{
    // The addresses are compared as integers because < on pointers into different arrays has no
    // specified result. A null end falls below start and empties the string.
    if (!start || reinterpret_cast<uintptr_t>(end) < reinterpret_cast<uintptr_t>(start)) {
        emptyText();
        return;
    }
    // end is included: start at index 0 and end at index 2 give 3 characters. length becomes this
    // count even when a NUL comes sooner.
    const size_t count = static_cast<size_t>(end - start) + 1;
    // As wcsncpy: a NUL among the characters ends the visible text, the rest is NUL-filled.
    std::u16string range(count, u'\0');
    for (size_t i = 0; i < count && start[i]; ++i)
        range[i] = start[i];
    set_Fast(range.data(), count);
}

void String::reset_WithReserve(size_t newCapacity)
{
    emptyText();
    if (newCapacity <= InlineMax) {
        freeHeap();
        inlineArea[0] = 0;
        return;
    }
    if (getCapacity() < newCapacity + 1) {
        const char16_t* message = u"KyStuff::String::reset_WithReserve()";
        char16_t* p = newChars(addChecked(newCapacity, 1, message), message);
        p[0] = 0;
        freeHeap();
        buffer = p;
        spare = newCapacity;
    }
}

void String::shrink_to_fit2()
{
    if (isInline())
        return;
    if (length <= InlineMax) {
        char16_t* heap = buffer;
        std::memcpy(inlineArea, heap, (length + 1) * sizeof(char16_t));
        buffer = inlineArea;
        delete[] heap;
        return;
    }
    if (spare == 0)
        return;
    char16_t* p = new (std::nothrow) char16_t[length + 1];
    if (!p)
        return;   // the larger buffer stays in use
    std::memcpy(p, buffer, (length + 1) * sizeof(char16_t));
    delete[] buffer;
    buffer = p;
    spare = 0;
}

// ---------------------------------------------------------------------------------------------
// trimming

namespace {
// Trims by moving the remaining characters to the front of the buffer. It knows nothing of spare,
// so a caller with a heap buffer must add the number of characters cut. With both ends on, "  ab "
// keeps the characters at 2 and 3, and length falls from 5 to 2.
template <typename IsWhite>
void chop(bool atStart, bool atEnd, IsWhite isWhite, size_t& length, char16_t* buffer)
{
    size_t first = 0;
    size_t last = length;
    if (atStart) {
        while (first < last && isWhite(buffer[first]))
            ++first;
    }
    if (atEnd) {
        while (last > first && isWhite(buffer[last - 1]))
            --last;
    }
    if (first > 0)
        std::memmove(buffer, buffer + first, (last - first) * sizeof(char16_t));
    length = last - first;
    buffer[length] = 0;
}
}  // namespace

void String::chopSpaces(ChopType type)
{
    const size_t old = length;
    // The start is trimmed for each type, the end just for ChopBoth.
    chop(true, type == ChopBoth, KyWide::isSpace, length, buffer);
    if (!isInline())
        spare += old - length;
}

void String::chopSpaces_HTML5(ChopType type)
{
    const size_t old = length;
    chop(true, type == ChopBoth, KyWide::isSpaceHTML5, length, buffer);
    if (!isInline())
        spare += old - length;
}

void String::rtrim()
{
    const size_t old = length;
    chop(false, true, KyWide::isSpace, length, buffer);
    if (!isInline())
        spare += old - length;
}

// The found character is cut too: for '=', "ab=cd" becomes "ab" and the result is 2, the new
// length. A text without c stays whole and gives -1.
long long String::chopAfterChar(char16_t c)
{
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] == c) {
            if (!isInline())
                spare += length - i;
            length = i;
            buffer[i] = 0;
            return static_cast<long long>(i);
        }
    }
    return -1;
}

bool String::chopIfExists(char16_t c)
{
    if (length == 0 || buffer[length - 1] != c)
        return false;
    buffer[--length] = 0;
    if (!isInline())
        ++spare;
    return true;
}

// ---------------------------------------------------------------------------------------------
// binary form: [int32 version 2] uint32 count, then UTF-16LE units

bool String::load(FILE* file, bool limitSize, bool versioned)
{
    // A null file, a wrong version, an unreadable count or a count over the limit returns before
    // the reset, so the old text stays. A failed read of the units leaves the string empty.
    if (!file)
        return false;
    if (versioned) {
        uint32_t version;
        if (!KyStuff::readUInt32LE(file, version) || version != 2)
            return false;
    }
    uint32_t m;
    if (!KyStuff::readUInt32LE(file, m))
        return false;
    // Tested before the reserve, so with limitSize a damaged count cannot ask for a huge buffer.
    if (limitSize && m > 500000)
        return false;
    reset_WithReserve(m);
    if (m == 0)
        return true;
    if (!readUtf16LE(file, buffer, m)) {
        // Units already read may have overwritten the NUL at the start, so the empty text is
        // written anew.
        emptyText();
        return false;
    }
    if (!isInline())
        spare -= m;
    length = m;
    buffer[m] = 0;
    return true;
}

}  // namespace KyStuff
