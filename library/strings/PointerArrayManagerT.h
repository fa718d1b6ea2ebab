// PointerArrayManagerT<T>: the system's collection class, a growable array of pointers to T.
//
// The array either owns its elements (deletes them on removal, replacement, clearing and
// destruction, and copies them deeply when it is copied) or only refers to them. It can be kept
// sorted with a caller's comparison and used sparsely: setPointerNew may fill slots by index at or
// beyond `inarray`, and then every operation that visits all elements visits all `allocated` slots.
//
// Several members run their body inside a handler that rethrows any Exception as a plain Exception
// with the member's error number (KyErr::PointerArray...) in front, so callers can tell which
// operation failed.
//
// PointerArrayManagerExT<T> adds a saved flag and an owned list of integer options; KyStackClassT<T>
// is the stack its users build on the array.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "IntStoreW.h"
#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyWide.h"

template <typename T>
class PointerArrayManagerT {
public:
    using CompareFunc = int (*)(const void* key, const void* element);
    using CopyFunc = T* (*)(const T*);

    // Result of searchBinary2 for a key that is not in the array.
    static constexpr long long NotFound = -1000000001LL;

    T** items = nullptr;     // the slots, from malloc/realloc; new slots are always null
    size_t allocated = 0;    // slots in items
    bool sparse = false;     // a slot at or beyond inarray may hold an element
    bool ownsItems;          // the array deletes (and deep-copies) its elements
    size_t inarray = 0;      // used slots

    explicit PointerArrayManagerT(bool owns) : ownsItems(owns) {}

    PointerArrayManagerT(const PointerArrayManagerT& other)
        : sparse(other.sparse), ownsItems(other.ownsItems), inarray(other.inarray)
    {
        try {
            const size_t n = other.visited();
            reserve(n);
            for (size_t i = 0; i < n; ++i) {
                T* p = other.items[i];
                if (p) items[i] = ownsItems ? new T(*p) : p;
            }
        } catch (const Exception& e) {
            // A constructor that throws gets no destructor call: give back what was made.
            releaseAll();
            kyRethrowWrapped(KyErr::PointerArrayCopy, e);
        } catch (...) {
            releaseAll();
            throw;
        }
    }

    PointerArrayManagerT(PointerArrayManagerT&& other) noexcept
        : items(other.items), allocated(other.allocated), sparse(other.sparse),
          ownsItems(other.ownsItems), inarray(other.inarray)
    {
        other.items = nullptr;
        other.allocated = 0;
        other.inarray = 0;
        other.sparse = false;
    }

    PointerArrayManagerT& operator=(PointerArrayManagerT&& other)
    {
        if (&other == this) return *this;
        try {
            clear();
            std::free(items);
            items = other.items;
            allocated = other.allocated;
            inarray = other.inarray;
            sparse = other.sparse;
            ownsItems = other.ownsItems;
            other.items = nullptr;
            other.allocated = 0;
            other.inarray = 0;
            other.sparse = false;
        } catch (const Exception& e) {
            kyRethrowWrapped(KyErr::PointerArrayMove, e);
        }
        return *this;
    }

    // Element destructors must not throw; one that does ends the program.
    ~PointerArrayManagerT() { releaseAll(); }

    // ---- access ----
    size_t size() const { return visited(); }

    // The pointer in slot index, or null for an index outside the slots (negative included).
    template <std::integral I>
    T* at(I index) const
    {
        if constexpr (std::is_signed_v<I>) {
            if (index < 0) return nullptr;
        }
        const auto i = static_cast<std::make_unsigned_t<I>>(index);
        return i < allocated ? items[i] : nullptr;
    }

    T* at_Fast(size_t index) const { return items[index]; }

    // ---- adding and storing ----
    void add(const T* item)
    {
        if (inarray >= allocated) {
            // Half again plus a constant: 16, 40, 76, 130, 211, ...
            reserve(static_cast<size_t>(static_cast<double>(inarray + 11) * 1.5));
        }
        items[inarray++] = const_cast<T*>(item);
    }

    // Stores item in slot index. SetInUsedRange asserts that index lies in the used range, so the
    // array is not marked sparse.
    static constexpr unsigned int SetInUsedRange = 0x1;
    bool setPointerNew(const T* item, size_t index, bool grow, unsigned int flags)
    {
        try {
            if (!(flags & 1)) sparse = true;
            if (index >= allocated) {
                if (!grow) return false;
                reserve(index == SIZE_MAX ? SIZE_MAX : index + 1);
            }
            if (ownsItems && items[index] && items[index] != item) delete items[index];
            items[index] = const_cast<T*>(item);
            return true;
        } catch (const Exception& e) {
            kyRethrowWrapped(KyErr::PointerArraySet, e);
        }
    }

    // ---- capacity ----
    void reserve(size_t slots)
    {
        try {
            if (allocated >= slots) return;
            T** grown = nullptr;
            if (slots <= SIZE_MAX / 2 / sizeof(T*))
                grown = static_cast<T**>(std::realloc(items, slots * sizeof(T*)));
            if (!grown) {
                // The old slots stay as they were, so nothing is lost or leaked.
                throw EOutOfMemoryError(KyWide::format(
                    u"PointerArrayManagerT<T>::reserve(): failed to allocate memory, expandto: %I64u",
                    static_cast<unsigned long long>(slots)));
            }
            std::memset(grown + allocated, 0, (slots - allocated) * sizeof(T*));
            items = grown;
            allocated = slots;
        } catch (const Exception& e) {
            kyRethrowWrapped(KyErr::PointerArrayReserve, e);
        }
    }

    // Gives back the slots past inarray; true when it reallocated.
    bool shrinkArrayLength()
    {
        if (sparse) return false;
        if (allocated < inarray)
            throw Exception(u"PointerArrayManagerT<T>::shrinkArrayLength(): allocated<inarray");
        if (allocated == inarray) return false;
        if (inarray == 0) {
            std::free(items);
            items = nullptr;
            allocated = 0;
            return true;
        }
        T** shrunk = static_cast<T**>(std::realloc(items, inarray * sizeof(T*)));
        if (!shrunk) throw EOutOfMemoryError(u"PointerArrayManagerT<T>::shrinkArrayLength()");
        items = shrunk;
        allocated = inarray;
        return true;
    }

    // ---- removing ----
    // Deletes the visited elements (when owning) and empties the array; the slots are kept.
    void clear()
    {
        try {
            const size_t n = visited();
            if (items) {
                for (size_t i = 0; i < n; ++i) {
                    T* p = items[i];
                    items[i] = nullptr;
                    if (ownsItems && p) delete p;
                }
            }
            sparse = false;
            inarray = 0;
        } catch (const Exception& e) {
            kyRethrowWrapped(KyErr::PointerArrayClear, e);
        }
    }

    // Empties the slots from start to the end of the visited range; the counts stay.
    void reset_After(size_t start)
    {
        try {
            const size_t n = visited();
            for (size_t i = start; i < n; ++i) {
                T* p = items[i];
                items[i] = nullptr;
                if (ownsItems && p) delete p;
            }
        } catch (const Exception& e) {
            kyRethrowWrapped(KyErr::PointerArrayResetAfter, e);
        }
    }

    bool removePointerAtIndex(size_t index)
    {
        return removeAt(index, ownsItems);
    }

    // With compare the element is found by searchBinary2, else as the very pointer.
    // An element that is not there counts as removed.
    bool remove(T* item, CompareFunc compare = nullptr) { return removeItem(item, compare, ownsItems); }
    bool removePointer_NoDelete(T* item, CompareFunc compare = nullptr) { return removeItem(item, compare, false); }

    // Removes slots from the end down to count: the number removed, or -1 when a removal fails.
    long long resize(size_t count)
    {
        try {
            const size_t n = visited();
            if (count >= n) return 0;
            long long removed = 0;
            for (size_t i = n; i > count; --i) {
                if (!removePointerAtIndex(i - 1)) return -1;
                ++removed;
            }
            return removed;
        } catch (const Exception& e) {
            kyRethrowWrapped(KyErr::PointerArrayResize, e);
        }
    }

    // ---- copying ----
    // Makes this array a copy of other's visited range, cut to limit slots when limit is not 0.
    // Without a copy callback the elements are shared: the caller must then make this array
    // non-owning.
    void setTo(const PointerArrayManagerT& other, CopyFunc copy, size_t limit = 0)
    {
        if (&other == this) return;
        try {
            clear();
            ownsItems = other.ownsItems;
            sparse = other.sparse;
            size_t n = other.visited();
            if (limit != 0 && limit < n) n = limit;
            // A cut copy holds at most n used slots, so a later add cannot write past the end.
            inarray = other.inarray < n ? other.inarray : n;
            reserve(n);
            for (size_t i = 0; i < allocated; ++i) {
                T* p = i < n ? other.items[i] : nullptr;
                items[i] = p && copy ? copy(p) : p;
            }
        } catch (const Exception& e) {
            kyRethrowWrapped(KyErr::PointerArraySetTo, e);
        }
    }

    static T* copyPointer(const T* item) { return item ? new T(*item) : nullptr; }

    // ---- sorted search ----
    // Index of an element equal to key, or the position where key keeps the order.
    long long searchBinary(const void* key, CompareFunc compare) const
    {
        try {
            if (!key) return -1;
            if (inarray == 0) return 0;
            size_t lo = 0, hi = inarray, mid = inarray / 2;
            for (;;) {
                const int c = compare(key, items[mid]);
                if (c == 0) return static_cast<long long>(mid);
                if (c > 0) {
                    if (mid == inarray - 1) return static_cast<long long>(inarray);
                    lo = mid + 1;
                    const size_t next = (lo + hi) / 2;
                    if (next == mid) return static_cast<long long>(lo);
                    mid = next;
                } else {
                    if (mid == 0) return 0;
                    hi = mid - 1;
                    const size_t next = (lo + hi) / 2;
                    if (next == mid) return static_cast<long long>(mid);
                    mid = next;
                }
            }
        } catch (const Exception& e) {
            kyRethrowWrapped(KyErr::PointerArraySearch, e);
        }
    }

    // Index of an element equal to key, or NotFound.
    long long searchBinary2(const void* key, CompareFunc compare) const
    {
        try {
            const long long i = searchBinary(key, compare);
            if (i >= 0 && static_cast<size_t>(i) < inarray && compare(key, items[i]) == 0) return i;
            return NotFound;
        } catch (const Exception& e) {
            kyRethrowWrapped(KyErr::PointerArraySearchExact, e);
        }
    }

protected:
    size_t visited() const { return sparse ? allocated : inarray; }

private:
    bool removeAt(size_t index, bool deleteElement)
    {
        if (index >= inarray) return false;
        T* p = items[index];
        std::memmove(items + index, items + index + 1, (inarray - index - 1) * sizeof(T*));
        --inarray;
        items[inarray] = nullptr;
        if (deleteElement && p) delete p;
        return true;
    }

    bool removeItem(T* item, CompareFunc compare, bool deleteElement)
    {
        long long index = -1;
        if (compare) {
            index = searchBinary2(item, compare);
            if (index < 0) return true;
        } else {
            const size_t n = visited();
            for (size_t i = 0; i < n; ++i) {
                if (items[i] == item) {
                    index = static_cast<long long>(i);
                    break;
                }
            }
            if (index < 0) return true;
        }
        return removeAt(static_cast<size_t>(index), deleteElement);
    }

    void releaseAll() noexcept
    {
        if (items && ownsItems) {
            const size_t n = visited();
            for (size_t i = 0; i < n; ++i) delete items[i];
        }
        std::free(items);
        items = nullptr;
        allocated = 0;
        inarray = 0;
        sparse = false;
    }
};

// The pointer array with a saved flag and per-array integer options.
template <typename T>
class PointerArrayManagerExT : public PointerArrayManagerT<T> {
public:
    int userValue = 0;            // free for the holder; nothing here reads it
    bool saved = true;
    IntStoreW* options = nullptr; // owned

    explicit PointerArrayManagerExT(bool owns) : PointerArrayManagerT<T>(owns) {}

    PointerArrayManagerExT(const PointerArrayManagerExT& other)
        : PointerArrayManagerT<T>(other), userValue(other.userValue), saved(other.saved),
          options(other.options ? new IntStoreW(*other.options) : nullptr)
    {
    }

    PointerArrayManagerExT& operator=(PointerArrayManagerExT&& other)
    {
        if (&other == this) return *this;
        PointerArrayManagerT<T>::operator=(std::move(other));
        delete options;
        options = other.options;
        other.options = nullptr;
        userValue = other.userValue;
        saved = other.saved;
        return *this;
    }

    ~PointerArrayManagerExT() { delete options; }

    bool isSaved() const { return saved; }
    void setSaved(bool value) { saved = value; }
    bool hasOption(size_t index) const { return options && index < options->count; }
    int getOptionFast(size_t index) const { return options->values[index]; }
};

// A stack over a pointer array; its push and pop belong to its users.
template <typename T>
class KyStackClassT {
public:
    long long top = 0;       // index of the next free entry
    long long created = 0;   // entries made so far
    PointerArrayManagerT<T> array;

    explicit KyStackClassT(bool owns = true) : array(owns) {}
};
