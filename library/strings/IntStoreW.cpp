/*
 * Holds a growable array of ints in a malloc buffer, used either as a plain list or as one kept
 * sorted by a caller's comparison function. The ordered operations share the binary search in
 * orderedPosition, and the rest scan from the front. A list must be sorted by the same function
 * that is passed in, since nothing here checks or restores the order. Growth goes through
 * kyrealloc_exact_aux, which changes the buffer and capacity but not count. The list can also be
 * saved to and loaded from an open file.
 */
#include "IntStoreW.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "KyBinaryIO.h"
#include "KyException.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

constexpr uint32_t FileVersion = 1;
// A file's count is only a promise: elements are read in steps of this many, so a damaged header
// cannot make us reserve gigabytes before the short read shows.
constexpr size_t LoadStep = 65536;

// Used only on big-endian hosts.
[[maybe_unused]] constexpr uint32_t toLittle(uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little) return v;
    return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

}  // namespace

IntStoreW::IntStoreW(long long n, int v)
{
    if (n <= 0) return;
    // Three spare places let the first few push_back calls go without a reallocation: n = 5
    // reserves 8.
    kyrealloc_exact_aux(static_cast<size_t>(n) + 3);
    for (long long i = 0; i < n; ++i) values[i] = v;
    count = static_cast<size_t>(n);
}

IntStoreW::IntStoreW(const IntStoreW& r)
{
    // Only the elements in use are copied, so the new list has no spare capacity; an empty source
    // leaves it without a buffer.
    if (r.count == 0) return;
    values = static_cast<int*>(std::malloc(r.count * sizeof(int)));
    if (!values) throw EOutOfMemoryError(u"IntStoreW::IntStoreW(const IntStoreW &)");
    std::memcpy(values, r.values, r.count * sizeof(int));
    count = capacity = r.count;
}

IntStoreW::IntStoreW(IntStoreW&& r) noexcept : values(r.values), count(r.count), capacity(r.capacity)
{
    // The source must let go of the buffer, or both destructors would free it.
    r.values = nullptr;
    r.count = r.capacity = 0;
}

IntStoreW::~IntStoreW()
{
    std::free(values);
}

IntStoreW& IntStoreW::operator=(const IntStoreW& r)
{
    if (&r == this) return *this;
    // Grows to the capacity of r, not just its count, and never shrinks. A failed allocation
    // throws before count or any element has changed.
    if (capacity < r.capacity) kyrealloc_exact_aux(r.capacity);
    if (r.count) std::memcpy(values, r.values, r.count * sizeof(int));
    count = r.count;
    return *this;
}

IntStoreW& IntStoreW::move(IntStoreW& r)
{
    if (&r == this) return *this;
    std::free(values);
    values = r.values;
    count = r.count;
    capacity = r.capacity;
    r.values = nullptr;
    r.count = r.capacity = 0;
    return *this;
}

IntStoreW& IntStoreW::operator<<(const IntStoreW& r)
{
    const size_t n = r.count;   // read first: r may be this list
    if (n == 0) return *this;
    if (capacity < count + n) kyrealloc_exact_aux(count + n + 3);
    // r.values is read after the reallocation, so appending a list to itself copies from the new
    // buffer; source and target ranges then lie side by side without overlapping.
    std::memcpy(values + count, r.values, n * sizeof(int));
    count += n;
    return *this;
}

bool IntStoreW::operator==(const IntStoreW& r) const
{
    if (count != r.count) return false;
    return count == 0 || std::memcmp(values, r.values, count * sizeof(int)) == 0;
}

void IntStoreW::kyrealloc_exact_aux(size_t n)
{
    if (n == 0) {
        std::free(values);
        values = nullptr;
        capacity = 0;
        return;
    }
    int* p = nullptr;
    // The limit keeps n * sizeof(int) from wrapping around. A refused size or a failed realloc
    // leaves the old block valid, and values is replaced only after success.
    if (n <= SIZE_MAX / 2 / sizeof(int)) p = static_cast<int*>(std::realloc(values, n * sizeof(int)));
    if (!p) throw Exception(u"IntStoreW::kyrealloc_exact_aux(): can't allocate memory");
    values = p;
    capacity = n;
}

void IntStoreW::shrink_to_fit()
{
    if (count >= capacity) return;
    try {
        kyrealloc_exact_aux(count);
    } catch (const Exception&) {
        // The list stays as it was; a shrink is only an offer.
    }
}

void IntStoreW::growForOneMore()
{
    // Adds four places at a time: a full list of 8 grows to 12, so the next three additions need
    // no reallocation.
    if (count >= capacity) kyrealloc_exact_aux(count + 4);
}

void IntStoreW::push_back(int v)
{
    growForOneMore();
    values[count++] = v;
}

int& IntStoreW::operator[](size_t i)
{
    if (i >= count) throw Exception(u"int &IntStoreW::operator[]: bad index");
    return values[i];
}

const int& IntStoreW::operator[](size_t i) const
{
    if (i >= count) throw Exception(u"int &IntStoreW::operator[]: bad index");
    return values[i];
}

// The list must not be empty, because values[mid] is read at once. In {10, 20, 30}, 25 is compared
// with 20, 30 and 20 again, then gives 2, the index to insert at; 35 gives 3, which is count.
// Among equal elements any one may be found: 7 in {7, 7, 7} gives 1.
size_t IntStoreW::orderedPosition(int v, CompareFunc compare) const
{
    long long low = 0;
    long long high = static_cast<long long>(count) - 1;
    long long mid = high / 2;
    const long long last = static_cast<long long>(count) - 1;
    for (;;) {
        const int d = compare(v, values[mid]);
        if (d == 0) return static_cast<size_t>(mid);
        if (d < 0) {
            if (mid == 0) return 0;
            high = mid - 1;
            const long long next = (low + high) / 2;
            if (next == mid) return static_cast<size_t>(next);
            mid = next;
        } else {
            if (mid == last) return count;
            low = mid + 1;
            const long long next = (low + high) / 2;
            // A midpoint that no longer moves means the range is used up; v belongs right after
            // values[mid], which is where low points.
            if (next == mid) return static_cast<size_t>(low);
            mid = next;
        }
    }
}

void IntStoreW::insertAt(size_t i, int v)
{
    // Must come first: the memmove below writes one place past the current last element. An i
    // equal to count moves nothing and appends.
    growForOneMore();
    std::memmove(values + i + 1, values + i, (count - i) * sizeof(int));
    values[i] = v;
    ++count;
}

void IntStoreW::removeAt(size_t i)
{
    // Needs i < count, otherwise the length would wrap to a huge value; the callers test this
    // first.
    std::memmove(values + i, values + i + 1, (count - i - 1) * sizeof(int));
    --count;
}

void IntStoreW::addInt(int v, CompareFunc compare)
{
    if (!compare || count == 0) {
        push_back(v);
        return;
    }
    // A value that compares equal goes in front of the match that was found, so duplicates are
    // kept.
    insertAt(orderedPosition(v, compare), v);
}

void IntStoreW::add_IfDoesntExist(const IntStoreW& r)
{
    if (&r == this) return;   // every element is present already
    for (size_t i = 0; i < r.count; ++i) {
        // The search covers values appended in this loop too, so a value repeated in r is added
        // once: {1} with {2, 2} becomes {1, 2}.
        if (kylsearch(r.values[i]) == count) push_back(r.values[i]);
    }
}

// For an absent value the result is the insertion point, so an index below count does not prove
// that v is there. Without a comparison function the answer is count.
size_t IntStoreW::kybsearch(int v, CompareFunc compare) const
{
    if (!compare) return count;
    if (count == 0) return 0;
    return orderedPosition(v, compare);
}

size_t IntStoreW::kylsearch(int v) const
{
    for (size_t i = 0; i < count; ++i) {
        if (values[i] == v) return i;
    }
    return count;
}

bool IntStoreW::isIntInArray(int v, CompareFunc compare) const
{
    if (!compare) return kylsearch(v) < count;
    if (count == 0) return false;
    const size_t i = orderedPosition(v, compare);
    // The position may be count or belong to another element, so the value itself has to be
    // compared.
    return i < count && values[i] == v;
}

bool IntStoreW::replaceInt_First(int v, int w)
{
    const size_t i = kylsearch(v);
    if (i >= count) return false;
    // The new value takes the old position even in a sorted list, where it may break the order the
    // binary search relies on.
    values[i] = w;
    return true;
}

bool IntStoreW::removeInt_First(int v)
{
    const size_t i = kylsearch(v);
    if (i >= count) return false;
    removeAt(i);
    return true;
}

size_t IntStoreW::removeInt_All(int v)
{
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        // Closes the gaps in one pass; kept never runs ahead of i, so no unread element is
        // overwritten. Removing 5 from {5, 3, 5, 4} leaves {3, 4} and returns 2.
        if (values[i] != v) values[kept++] = values[i];
    }
    const size_t removed = count - kept;
    count = kept;
    return removed;
}

bool IntStoreW::deleteInt(int v, CompareFunc compare)
{
    if (!compare) return removeInt_First(v);
    if (count == 0) return false;
    const size_t i = orderedPosition(v, compare);
    if (i >= count || values[i] != v) return false;
    removeAt(i);
    return true;
}

bool IntStoreW::deleteIntIndex(size_t i)
{
    if (i >= count) return false;
    removeAt(i);
    return true;
}

bool IntStoreW::areAllValuesEqual() const
{
    // An empty list answers false, a single element true.
    if (count == 0) return false;
    for (size_t i = 1; i < count; ++i) {
        if (values[i] != values[0]) return false;
    }
    return true;
}

bool IntStoreW::loadArray(FILE* f)
{
    uint32_t version = 0;
    if (!KyStuff::readUInt32LE(f, version) || version != FileVersion) return false;
    uint32_t n = 0;
    if (!KyStuff::readUInt32LE(f, n)) return false;
    // From here the old contents are gone: a short read or a failed allocation leaves the list
    // empty, while a bad header above leaves it untouched.
    count = 0;
    if (n == 0) return true;
    size_t done = 0;
    while (done < n) {
        // For n = 100000 the steps are 65536 and 34464 elements.
        const size_t step = n - done < LoadStep ? n - done : LoadStep;
        if (capacity < done + step) kyrealloc_exact_aux(done + step);   // ends at exactly n
        if (std::fread(values + done, sizeof(int), step, f) != step) {
            count = 0;
            return false;
        }
        done += step;
    }
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t i = 0; i < done; ++i) values[i] = static_cast<int>(toLittle(static_cast<uint32_t>(values[i])));
    }
    count = n;
    return true;
}

bool IntStoreW::saveArray(FILE* f) const
{
    // The header holds a 32-bit count: a longer list cannot be written truthfully.
    if (count > UINT32_MAX) return false;
    // After a false answer the file may already hold the header or some of the elements.
    if (!KyStuff::writeUInt32LE(f, FileVersion) || !KyStuff::writeUInt32LE(f, static_cast<uint32_t>(count))) return false;
    if (count == 0) return true;
    if constexpr (std::endian::native == std::endian::little) {
        return std::fwrite(values, sizeof(int), count, f) == count;
    } else {
        for (size_t i = 0; i < count; ++i) {
            if (!KyStuff::writeUInt32LE(f, static_cast<uint32_t>(values[i]))) return false;
        }
        return true;
    }
}

bool IntStoreW::isIntInArray(int v, const int* list)
{
    if (!list) return false;
    for (; *list != -1; ++list) {
        if (*list == v) return true;
    }
    return false;
}

void IntStoreW::initializeIntArray(int* values, size_t n, unsigned int flags)
{
    for (size_t i = 0; i < n; ++i) {
        // With bit 0 clear, {4, 7, -1, 9} becomes {-1, -1, -1, 9}: the 9 after the first -1 is not
        // reached.
        if (!(flags & 1) && values[i] == -1) return;
        values[i] = -1;
    }
}

long long IntStoreW::getIndexOfEntry(const int* values, size_t n, int v)
{
    for (size_t i = 0; i < n; ++i) {
        if (values[i] == v) return static_cast<long long>(i);
    }
    // Absence is -1 here, while kylsearch reports it as count.
    return -1;
}

size_t IntStoreW::getIntCount(const int* values, size_t n, int v)
{
    size_t found = 0;
    for (size_t i = 0; i < n; ++i) {
        if (values[i] == v) ++found;
    }
    return found;
}

StrStore& operator<<(StrStore& out, const IntStoreW& list)
{
    // The longest piece, "-2147483648,", takes 12 units and its terminator.
    char16_t text[16];
    for (size_t i = 0; i < list.count; ++i) {
        const size_t n = KyWide::formatTo(text, sizeof text / sizeof text[0], u"%d,", list.values[i]);
        out.append(text, static_cast<long long>(n));
    }
    return out;
}
