// The symbol table of the script language: 26 sorted buckets behind a direct-mapped cache.
#include "SymbolValueStoreW.h"

#include <cstring>

#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyHash.h"
#include "KyWide.h"

namespace {

// Ordinal (code-unit) comparison of two counted names; a prefix sorts first.
int compareNames(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength)
{
    const size_t n = aLength < bLength ? aLength : bLength;
    for (size_t i = 0; i < n; ++i) {
        // Code units compare as unsigned numbers, so capitals sort before '_' and '_' before small
        // letters: bucket 25 would hold Zoo, _x, zoo in that order.
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    if (aLength == bLength) return 0;
    return aLength < bLength ? -1 : 1;
}

bool sameName(const VariableStoreWithName& entry, const char16_t* name, size_t length)
{
    // The lengths are compared first, so memcmp cannot run past the shorter name. Two empty names
    // match without touching a buffer.
    return entry.name.length == length
        && (length == 0 || std::memcmp(entry.name.buffer, name, length * sizeof(char16_t)) == 0);
}

// The number a handle-based read gives for a value: the 32-bit reading of a string, an integer,
// a float truncated, 0 for every other type.
long long readNumber(const VarStore& v)
{
    switch (v.type) {
    case VarStore::DATATYPE_STRING: return VarStore::readInt32(v.text);
    case VarStore::DATATYPE_INT64: return v.payload.i64;
    case VarStore::DATATYPE_DOUBLE: return VarStore::truncToInt64(v.payload.dbl);
    default: return 0;
    }
}

// What hasNoValue tests: a missing variable, undefined, an empty string (or one without text),
// the integer 0, the float 0.0, an array with nothing set.
bool holdsNoValue(const VarStore* v)
{
    if (!v) return true;
    switch (v->type) {
    case VarStore::DATATYPE_UNDEFINED: return true;
    case VarStore::DATATYPE_STRING: return !v->text || v->text->length == 0;
    case VarStore::DATATYPE_INT64: return v->payload.i64 == 0;
    case VarStore::DATATYPE_DOUBLE: return v->payload.dbl == 0.0;
    case VarStore::DATATYPE_ARRAY: return v->payload.array->nextIndex == 0;
    // Types not listed count as holding a value. Strings are judged by length alone, so "0" is a
    // value although the integer 0 is not.
    default: return false;
    }
}

}  // namespace

// ---- VariableStoreWithName ----

VariableStoreWithName::VariableStoreWithName(const char16_t* name)
{
    this->name.setString(name);
}

VariableStoreWithName::VariableStoreWithName(const KyStuff::StringBase& name)
{
    if (name.buffer) this->name.setStringAndStringLength(name.buffer, static_cast<long long>(name.length));
}

VariableStoreWithName::VariableStoreWithName(const char16_t* name, size_t length)
{
    if (name) this->name.setStringAndStringLength(name, static_cast<long long>(length));
}

VariableStoreWithName::VariableStoreWithName(const VariableStoreWithName& v) : VarStore(v), name(v.name)
{
}

VariableStoreWithName* VariableStoreWithName::copyVariableStoreWithName(const VariableStoreWithName* v)
{
    return v ? new VariableStoreWithName(*v) : nullptr;
}

// ---- SymbolValueStoreW: construction and copying ----

SymbolValueStoreW::SymbolValueStoreW()
{
    // The cache array has no initializer, so its slots are indeterminate until this runs, and
    // lookUp would follow them.
    clearCache();
}

// Delegating first gives an empty cache before the assignment runs. The cache of r is not copied,
// because its pointers lead to entries owned by r.
SymbolValueStoreW::SymbolValueStoreW(const SymbolValueStoreW& r) : SymbolValueStoreW()
{
    *this = r;
}

SymbolValueStoreW& SymbolValueStoreW::operator=(const SymbolValueStoreW& r)
{
    if (&r == this) return *this;
    // Has to precede the replacement of the buckets: the slots point at entries this table is
    // about to give up. If a copy throws part way, no slot is left pointing at one of them.
    clearCache();
    for (size_t b = 0; b < BucketCount; ++b)
        buckets[b].setTo(r.buckets[b], &VariableStoreWithName::copyVariableStoreWithName);
    return *this;
}

SymbolValueStoreW& SymbolValueStoreW::operator<<(const SymbolValueStoreW& r)
{
    for (size_t b = 0; b < BucketCount; ++b) {
        const Bucket& bucket = r.buckets[b];
        // Merging a table into itself only reassigns values, so the count cannot change meanwhile.
        for (size_t i = 0; i < bucket.inarray; ++i)
            if (const VariableStoreWithName* v = bucket.at_Fast(i)) addVar(*v);
    }
    return *this;
}

void SymbolValueStoreW::clearCache()
{
    for (auto& slot : cache)
        slot = nullptr;
}

void SymbolValueStoreW::reset()
{
    // The slots only borrow entries that the buckets own, so emptying the buckets without this
    // would leave dangling pointers for lookUp to read.
    clearCache();
    for (auto& bucket : buckets)
        bucket.clear();
}

// ---- names, buckets and the cache ----

size_t SymbolValueStoreW::getBucketIndex(char16_t first)
{
    // Case is folded for the choice of bucket only: Abc and abc both go to bucket 0 but remain two
    // separate entries there.
    if (first >= u'a' && first <= u'z') return static_cast<size_t>(first - u'a');
    if (first >= u'A' && first <= u'Z') return static_cast<size_t>(first - u'A');
    return BucketCount - 1;
}

size_t SymbolValueStoreW::getCacheSlot(const char16_t* name, size_t length)
{
    // The hash runs over bytes, two per character. The mask keeps the low 11 bits, giving 0 to
    // 2047, and can stand in for a modulus only while CacheSize is a power of two.
    return KyStuff::Kyhashlittle(name, static_cast<unsigned long long>(length) * sizeof(char16_t), 0) & (CacheSize - 1);
}

int SymbolValueStoreW::sortFunction(const void* name, const void* entry)
{
    const auto* text = static_cast<const char16_t*>(name);
    const auto* e = static_cast<const VariableStoreWithName*>(entry);
    return compareNames(text, KyWide::len(text), e->name.c_str(), e->name.length);
}

int SymbolValueStoreW::sortFunction2(const void* a, const void* b)
{
    const auto* x = static_cast<const VariableStoreWithName*>(a);
    const auto* y = static_cast<const VariableStoreWithName*>(b);
    // Has to give the same order as compareKey. Insertion places entries by this function and
    // findInBucket searches by the other, so a difference would hide stored names from look-ups.
    return compareNames(x->name.c_str(), x->name.length, y->name.c_str(), y->name.length);
}

int SymbolValueStoreW::compareKey(const void* key, const void* entry)
{
    const auto* k = static_cast<const NameKey*>(key);
    const auto* e = static_cast<const VariableStoreWithName*>(entry);
    // The key carries its own length, so a name may be a slice of a longer text with no terminator
    // after it.
    return compareNames(k->text, k->length, e->name.c_str(), e->name.length);
}

long long SymbolValueStoreW::findInBucket(size_t bucket, const char16_t* name, size_t length) const
{
    const NameKey key{name, length};
    return buckets[bucket].searchBinary2(&key, &SymbolValueStoreW::compareKey);
}

VariableStoreWithName* SymbolValueStoreW::lookUp(const char16_t* name, size_t length) const
{
    const size_t slot = getCacheSlot(name, length);
    // Different names can hash to one slot, so the entry counts as a hit only when its full name
    // matches.
    if (VariableStoreWithName* hit = cache[slot]; hit && sameName(*hit, name, length)) return hit;
    const size_t bucket = getBucketIndex(length ? name[0] : 0);
    const long long index = findInBucket(bucket, name, length);
    // A miss is not cached, so inserting the name later leaves no outdated "absent" answer behind.
    if (index < 0) return nullptr;
    VariableStoreWithName* found = buckets[bucket].at_Fast(static_cast<size_t>(index));
    cache[slot] = found;
    return found;
}

// Does not check for duplicates: the callers have already searched for the name and found it
// absent. Only the pointer array changes, so cached entry pointers stay good, while handles to
// later positions in the bucket now address other entries.
void SymbolValueStoreW::insertSorted(size_t bucketIndex, VariableStoreWithName* entry)
{
    Bucket& bucket = buckets[bucketIndex];
    try {
        const long long at = bucket.searchBinary(entry, &SymbolValueStoreW::sortFunction2);
        if (at < 0)
            throw EOutOfMemoryError(u"SymbolValueStoreW::addValueClass(): " + KyErr::text(KyErr::SymbolNoMemory));
        // Grows ahead of need: an empty bucket gets (0 + 11) * 1.5 = 16 slots, and a full one of
        // 16 gets 40. It has to happen before the shift below, which writes one slot past the
        // current end.
        if (bucket.inarray >= bucket.allocated)
            bucket.reserve(static_cast<size_t>(static_cast<double>(bucket.inarray + 11) * 1.5));
        const auto i = static_cast<size_t>(at);
        // Opens a gap at i: with 5 entries and i = 2, the pointers at 2 to 4 move to 3 to 5. The
        // ranges overlap, hence memmove. With i equal to the count, nothing moves.
        std::memmove(bucket.items + i + 1, bucket.items + i, (bucket.inarray - i) * sizeof(VariableStoreWithName*));
        bucket.items[i] = entry;
        ++bucket.inarray;
    } catch (...) {
        // The table is unchanged; the entry never got an owner.
        delete entry;
        throw;
    }
}

// ---- look-ups ----

VariableStoreWithName* SymbolValueStoreW::getVar(const char16_t* name, size_t length) const
{
    if (!name) return nullptr;
    // Zero stands for "measure it", so this overload cannot ask for an empty slice: getVar(u"abc",
    // 0) looks for abc.
    if (length == 0) length = KyWide::len(name);
    return lookUp(name, length);
}

VariableStoreWithName* SymbolValueStoreW::getVar(const KyStuff::StringBase* name) const
{
    if (!name) return nullptr;
    // Unlike the pointer overload, a length of 0 is taken literally here and finds the entry with
    // the empty name.
    return lookUp(name->c_str(), name->buffer ? name->length : 0);
}

VariableStoreWithName* SymbolValueStoreW::getVar_WithCreate(const char16_t* name, size_t length)
{
    if (!name) throw Exception(KyErr::text(KyErr::SymbolNullName));
    if (length == 0) length = KyWide::len(name);
    // Searching before creating is what keeps names unique in the table.
    if (VariableStoreWithName* found = lookUp(name, length)) return found;
    auto* entry = new VariableStoreWithName(name, length);
    insertSorted(getBucketIndex(length ? name[0] : 0), entry);
    // Cached only after the insertion succeeded, since insertSorted deletes the entry when it
    // throws.
    cache[getCacheSlot(name, length)] = entry;
    return entry;
}

VariableStoreWithName* SymbolValueStoreW::getVar_WithCreate(const KyStuff::StringBase& name)
{
    const size_t length = name.buffer ? name.length : 0;
    const char16_t* text = name.c_str();
    if (VariableStoreWithName* found = lookUp(text, length)) return found;
    auto* entry = new VariableStoreWithName(text, length);
    insertSorted(getBucketIndex(length ? text[0] : 0), entry);
    cache[getCacheSlot(text, length)] = entry;
    return entry;
}

// Searches the bucket directly instead of through lookUp, so merging a large table does not push
// recent names out of the cache.
void SymbolValueStoreW::addVar(const VariableStoreWithName& v)
{
    const char16_t* name = v.name.c_str();
    const size_t length = v.name.length;
    const size_t bucket = getBucketIndex(length ? name[0] : 0);
    const long long index = findInBucket(bucket, name, length);
    if (index >= 0) {
        // The VarStore reference selects the assignment of the value alone; the one for named
        // entries is deleted. The entry object and its name stay in place, so cached pointers and
        // handles to it remain good.
        VarStore& existing = *buckets[bucket].at_Fast(static_cast<size_t>(index));
        existing = v;
        return;
    }
    insertSorted(bucket, new VariableStoreWithName(v));
}

void SymbolValueStoreW::addValue(const char16_t* name, const std::u16string& value)
{
    // A null name throws here, before anything has changed.
    VariableStoreWithName* v = getVar_WithCreate(name, 0);
    StrStore* text = v->makeAndGetString2();
    if (!value.empty()) text->setStringAndStringLength(value.data(), static_cast<long long>(value.size()));
}

void SymbolValueStoreW::deleteSymbol(const char16_t* name)
{
    long long bucket = 0, index = 0;
    if (!getSymbolNameIndex(name, bucket, index)) return;
    const size_t length = KyWide::len(name);
    VariableStoreWithName*& slot = cache[getCacheSlot(name, length)];
    // An entry can be cached only in the slot of its own name, so one slot is enough to check.
    // This has to come before the removal, because sameName reads the entry and a slot left set
    // would dangle. A different name in the slot is kept.
    if (slot && sameName(*slot, name, length)) slot = nullptr;
    buckets[bucket].removePointerAtIndex(static_cast<size_t>(index));
}

bool SymbolValueStoreW::getSymbolNameIndex(const char16_t* name, long long& bucket, long long& index) const
{
    if (!name) return false;
    const size_t length = KyWide::len(name);
    // The empty name has NUL as its first character and so lands in bucket 25.
    bucket = static_cast<long long>(getBucketIndex(name[0]));
    index = findInBucket(static_cast<size_t>(bucket), name, length);
    return index >= 0;
}

long long SymbolValueStoreW::getSymbolNameIndex(const char16_t* name) const
{
    long long bucket = 0, index = 0;
    if (!getSymbolNameIndex(name, bucket, index)) return -1;
    // An index that does not fit in 24 bits would address another bucket.
    if (index >= 0x1000000) return -1;
    // The bucket sits above the 24 index bits: bucket 1, index 3 gives 0x1000003, or 16777219.
    return bucket << 24 | index;
}

bool SymbolValueStoreW::hasNoValue(const char16_t* name) const
{
    // A null name finds nothing and therefore counts as having no value.
    return holdsNoValue(getVar(name, 0));
}

bool SymbolValueStoreW::hasNoValue(const KyStuff::StringBase& name) const
{
    return holdsNoValue(getVar(&name));
}

// ---- access by handle ----

VariableStoreWithName* SymbolValueStoreW::getEntry(unsigned long long handle) const
{
    // Only the low 32 bits count. The -1 of a failed name search becomes 0xFFFFFFFF, which is
    // above HandleLimit and is rejected, so it can be passed on unchecked.
    const unsigned long long h = handle & 0xFFFFFFFFULL;
    if (h >= HandleLimit) return nullptr;
    const Bucket& bucket = buckets[h >> 24];
    const size_t index = static_cast<size_t>(h & 0xFFFFFF);
    if (index >= bucket.allocated) return nullptr;
    return bucket.at_Fast(index);
}

const VarStore* SymbolValueStoreW::getElement(unsigned long long handle, unsigned long long element) const
{
    const VariableStoreWithName* entry = getEntry(handle);
    if (!entry) return nullptr;
    if (entry->type == VarStore::DATATYPE_ARRAY) return entry->payload.array->values.at(element);
    // A single value acts like an array with only element 0, except that an undefined entry has
    // nothing to read.
    if (element != 0 || entry->type == VarStore::DATATYPE_UNDEFINED) return nullptr;
    return entry;
}

long long SymbolValueStoreW::size(long long handle) const
{
    const VariableStoreWithName* entry = getEntry(static_cast<unsigned long long>(handle));
    if (!entry) return -1;
    // A single value reports 0 although its element 0 can be read, so a loop up to size() skips
    // it.
    if (entry->type != VarStore::DATATYPE_ARRAY) return 0;
    return static_cast<long long>(entry->payload.array->nextIndex);
}

bool SymbolValueStoreW::getValueInt_WithIndex(long long& out, unsigned long long handle,
                                              unsigned long long element) const
{
    const VarStore* v = getElement(handle, element);
    if (!v) return false;
    out = readNumber(*v);
    return true;
}

bool SymbolValueStoreW::getValueInt_WithIndex_Old(int& out, unsigned long long handle,
                                                  unsigned long long element) const
{
    long long value = 0;
    if (!getValueInt_WithIndex(value, handle, element)) return false;
    // Narrowing keeps the low 32 bits: 4294967301 is returned as 5.
    out = static_cast<int>(value);
    return true;
}

const StrStore* SymbolValueStoreW::getValue_StringPtr_WithIndex(long long handle, unsigned long long element) const
{
    const VarStore* v = getElement(static_cast<unsigned long long>(handle), element);
    if (!v) return nullptr;
    // Hands out the entry's own text without copying. It belongs to the variable, so callers must
    // not keep it beyond a change to or deletion of that variable.
    if (v->type == VarStore::DATATYPE_STRING) return v->text;
    return v->getValueString2_Ptr();
}

void SymbolValueStoreW::setValue_WithIndex(long long handle, unsigned long long element, long long value)
{
    VariableStoreWithName* entry = getEntry(static_cast<unsigned long long>(handle));
    // Elements from 2^63 upwards turn negative in the signed index used below and are ignored.
    if (!entry || static_cast<long long>(element) < 0) return;
    // May turn the entry into an array, losing its role as a single value, but adds nothing to the
    // bucket, so the handle remains usable.
    if (VarStore* e = entry->getVarAtIndex_WithCreate(static_cast<long long>(element))) e->setValueInt(value);
}

// ---- memory ----

void SymbolValueStoreW::shrink_to_fit()
{
    for (auto& bucket : buckets) {
        for (size_t i = 0; i < bucket.inarray; ++i) {
            VariableStoreWithName* v = bucket.at_Fast(i);
            if (!v || !v->text) continue;
            StrStore& text = *v->text;
            // One spare character is tolerated: length 5 with capacity 6 is left alone, while
            // capacity 16 is trimmed. An empty text that still has a buffer is trimmed whatever
            // its capacity.
            if (text.capacity > text.length + 1 || (text.buffer && text.length == 0)) text.shrink_to_fit2();
        }
        bucket.shrinkArrayLength();
    }
}
