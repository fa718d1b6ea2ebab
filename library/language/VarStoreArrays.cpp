// VarStore: arrays (elements by index and key), sets of texts, searching, splitting and listing.
#include <cstring>
#include <functional>
#include <string_view>

#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyWide.h"
#include "KyWords.h"
#include "VarStore.h"

namespace {

// Exact comparison, unit by unit. The lengths are compared first, so the bytes are read only for
// texts of equal length.
bool equalsCase(const char16_t* a, size_t al, const char16_t* b, size_t bl)
{
    // The zero-length test comes before memcmp because an empty text may have a null pointer,
    // which memcmp does not accept even for zero bytes.
    return al == bl && (al == 0 || std::memcmp(a, b, al * sizeof(char16_t)) == 0);
}

// Both findKey and placeKey hash through here, and they must agree: a key placed under one hash
// and sought under another would not be found.
uint64_t keyHash(const char16_t* key, size_t length)
{
    return std::hash<std::u16string_view>{}(std::u16string_view(key, length));
}

// The hash bits a slot keeps to pass over most other keys without reading them; the slot's place
// comes from the low bits.
uint32_t slotHash(uint64_t hash)
{
    return static_cast<uint32_t>(hash >> 32);
}

// Ordinal comparison, optionally after folding each unit to lower case.
int compareSetTexts(const char16_t* a, size_t al, const char16_t* b, size_t bl, bool noCase)
{
    // Only the common length is compared unit by unit. If that part is equal, the shorter text
    // sorts first: "ab" comes before "abc".
    const size_t n = al < bl ? al : bl;
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (noCase) {
            // Folding both sides makes "ABC" and "abc" equal, so a set that ignores case keeps
            // just one of them.
            x = KyWide::toLower(x);
            y = KyWide::toLower(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return al == bl ? 0 : (al < bl ? -1 : 1);
}

// Stores e at index i of the array, growing the slots by half again so appends stay cheap.
// The element is deleted when it cannot be stored.
void storeElement(VarStore::ArrayData& a, size_t i, VarStore* e)
{
    try {
        PointerArrayManagerT<VarStore>& v = a.values;
        if (i >= v.allocated) {
            // With 16 slots allocated the next size is 16 + 8 + 16 = 40; the constant gets an
            // empty array started.
            size_t want = v.allocated + v.allocated / 2 + 16;
            // A far index can lie beyond the grown size: index 100 in an empty array needs 101
            // slots, not 16.
            if (want <= i) want = i + 1;
            v.reserve(want);
        }
        v.setPointerNew(e, i, true, PointerArrayManagerT<VarStore>::SetInUsedRange);
        // The used range always reaches nextIndex, so copies and walks see every slot.
        if (i + 1 > v.inarray) v.inarray = i + 1;
        // nextIndex is one past the highest index stored so far. It never goes down here, so
        // filling a gap leaves the append position alone.
        if (i + 1 > a.nextIndex) a.nextIndex = i + 1;
    } catch (...) {
        delete e;
        throw;
    }
}

// The element at i, created undefined when the slot is empty.
VarStore* elementWithCreate(VarStore::ArrayData& a, size_t i)
{
    VarStore* e = a.values.at(i);
    if (e) {
        // An element may already sit at or past nextIndex; handing it out makes it count as part
        // of the array.
        if (i + 1 > a.nextIndex) a.nextIndex = i + 1;
        return e;
    }
    e = new VarStore();
    storeElement(a, i, e);
    return e;
}

}  // namespace

// ---- ArrayData ----

VarStore::ArrayData::~ArrayData()
{
    // The key array is held by plain pointer and exists only once a key has been created, so it is
    // freed here; null is fine for delete.
    delete keys;
}

// Deep copy of elements, keys and key index. Everything that can throw happens before the first
// member changes, so a failed copy leaves this array as it was.
VarStore::ArrayData& VarStore::ArrayData::operator=(const ArrayData& r)
{
    if (&r == this) return *this;
    // Built aside first: r may lie inside one of this array's elements.
    PointerArrayManagerT<VarStore> newValues(true);
    newValues.setTo(r.values, &VarStore::copyVariableStore);
    PointerArrayManagerT<StrStore_WithCounter>* newKeys = nullptr;
    std::vector<KeySlot> newSlots;
    if (r.keys) {
        newKeys = new PointerArrayManagerT<StrStore_WithCounter>(true);
        try {
            newKeys->setTo(*r.keys, &PointerArrayManagerT<StrStore_WithCounter>::copyPointer);
            // The copied keys keep their positions, so the index holds for them as it is.
            newSlots = r.keySlots;
        } catch (...) {
            delete newKeys;
            throw;
        }
    }
    // Read before values is replaced: that step can destroy r along with the element holding it,
    // so r must not be touched afterwards.
    const uint64_t newNext = r.nextIndex;
    PointerArrayManagerT<StrStore_WithCounter>* oldKeys = keys;
    values = std::move(newValues);
    keys = newKeys;
    // When r has no keys, newSlots is empty and this clears the old index too, so no slot is left
    // pointing at a key that is gone.
    keySlots.swap(newSlots);
    nextIndex = newNext;
    delete oldKeys;
    return *this;
}

bool VarStore::ArrayData::getArrayIndex(size_t* index, const KyStuff::StringBase& key) const
{
    return getArrayIndex(index, key.c_str(), key.length);
}

// Gives the index of the key's element, not the position of the key. A length of 0 means the key
// is zero-terminated and gets measured, which also serves the empty key. False when there are no
// keys or key is null.
bool VarStore::ArrayData::getArrayIndex(size_t* index, const char16_t* key, size_t length) const
{
    if (!keys || !key) return false;
    if (length == 0) length = KyWide::len(key);
    const long long position = findKey(key, length);
    if (position < 0) return false;
    // The two numbers differ when elements were added without keys. After two plain appends, the
    // first key has position 0 but counter 2. *index is written only on success.
    if (index) *index = static_cast<size_t>(keys->at_Fast(static_cast<size_t>(position))->counter);
    return true;
}

// Returns the key's position in keys, or -1. The caller must have made sure that keys is not null.
long long VarStore::ArrayData::findKey(const char16_t* key, size_t length) const
{
    // Until reserveKeyIndex has built the hash index, the few keys are simply compared one after
    // another.
    if (keySlots.empty()) {
        const size_t n = keys->size();
        for (size_t i = 0; i < n; ++i) {
            const StrStore_WithCounter* k = keys->at_Fast(i);
            if (k && equalsCase(k->c_str(), k->length, key, length)) return static_cast<long long>(i);
        }
        return -1;
    }
    const uint64_t hash = keyHash(key, length);
    const uint32_t check = slotHash(hash);
    // The slot count is a power of two, so this mask keeps the low hash bits as a slot number and
    // wraps the probing round at the end.
    const size_t mask = keySlots.size() - 1;
    // At most half the slots are taken, so a free one ends every search.
    for (size_t s = static_cast<size_t>(hash) & mask;; s = (s + 1) & mask) {
        const KeySlot& slot = keySlots[s];
        // Slots store position + 1, which leaves 0 to mark a free slot. Reaching one proves the
        // key is absent, because placeKey would have used it.
        if (slot.position == 0) return -1;
        if (slot.hash != check) continue;
        const StrStore_WithCounter* k = keys->at_Fast(slot.position - 1);
        if (equalsCase(k->c_str(), k->length, key, length)) return static_cast<long long>(slot.position - 1);
    }
}

// Makes the index large enough for count keys, counting one about to be added. Call it before
// adding the key: it places the keys already present, and createNewKey places the new one itself.
void VarStore::ArrayData::reserveKeyIndex(size_t count)
{
    if (count <= IndexedKeyCount || keySlots.size() >= 2 * count) return;
    // Slots hold position + 1 in 32 bits, so a larger count would wrap and point at the wrong key.
    if (count >= UINT32_MAX) throw EOutOfMemoryError(u"VarStore::ArrayData: too many keys for the key index");
    // Doubling keeps the size a power of two, as the masks require. For example, 40 keys need at
    // least 80 slots and get 128.
    size_t capacity = 32;
    while (capacity < 2 * count) capacity *= 2;
    // Filled aside and swapped in at the end, so a failed allocation leaves the old index usable.
    // Each key has to be placed anew because its slot depends on the mask.
    std::vector<KeySlot> grown(capacity);
    const size_t n = keys ? keys->size() : 0;
    for (size_t i = 0; i < n; ++i) placeKey(grown, i);
    keySlots.swap(grown);
}

// Walks on from the key's home slot to the first free one. The table must have a free slot, or the
// loop would not end, and the key must not be in it yet, since duplicates are not checked.
void VarStore::ArrayData::placeKey(std::vector<KeySlot>& slots, size_t position) const noexcept
{
    const StrStore_WithCounter* k = keys->at_Fast(position);
    const uint64_t hash = keyHash(k->c_str(), k->length);
    const size_t mask = slots.size() - 1;
    size_t s = static_cast<size_t>(hash) & mask;
    while (slots[s].position != 0) s = (s + 1) & mask;
    slots[s] = KeySlot{slotHash(hash), static_cast<uint32_t>(position + 1)};
}

// Returns the index of an existing key, or adds the key together with a new undefined element. A
// null key throws, while an empty one is accepted as a key of its own.
size_t VarStore::ArrayData::getArrayIndex_WithCreate(const char16_t* key, size_t length)
{
    if (!key) throw Exception(KyErr::text(KyErr::ValueArrayNullKey));
    if (length == 0) length = KyWide::len(key);
    size_t index;
    if (getArrayIndex(&index, key, length)) return index;
    auto* k = new StrStore_WithCounter();
    try {
        k->setStringAndStringLength(key, static_cast<long long>(length));
    } catch (...) {
        delete k;
        throw;
    }
    // From here createNewKey owns k and deletes it on failure, so it must not be deleted again.
    return createNewKey(k);
}

size_t VarStore::ArrayData::getArrayIndex_WithCreate(const KyStuff::StringBase& key)
{
    return getArrayIndex_WithCreate(key.c_str(), key.length);
}

// Takes ownership of key, even when it throws. The caller must have checked that the key is new,
// as getArrayIndex_WithCreate does; a duplicate would be added without complaint.
size_t VarStore::ArrayData::createNewKey(StrStore_WithCounter* key)
{
    // A new key's element goes behind all the others. This is what keeps the counters ascending,
    // which getArrayKey's binary search depends on.
    const size_t index = static_cast<size_t>(nextIndex);
    try {
        if (!keys) keys = new PointerArrayManagerT<StrStore_WithCounter>(true);
        // Room first, so that a key once added is also found.
        reserveKeyIndex(keys->size() + 1);
        key->counter = index;
        keys->add(key);
    } catch (...) {
        delete key;
        throw;
    }
    try {
        // storeElement deletes the element if it fails, so only the key is left to undo below.
        storeElement(*this, index, new VarStore());
    } catch (...) {
        // Without its element the key must go too, or the next key would share its index.
        keys->removePointerAtIndex(keys->inarray - 1);
        throw;
    }
    // Done last, when key and element are both in place: the undo above then has no slot to clear,
    // and placeKey cannot throw.
    if (!keySlots.empty()) placeKey(keySlots, keys->inarray - 1);
    return index;
}

// The reverse of getArrayIndex: finds the key belonging to an element index, or null for an
// element without one.
const StrStore_WithCounter* VarStore::ArrayData::getArrayKey(size_t index) const
{
    if (!keys) return nullptr;
    // Counters ascend with the keys' order.
    size_t low = 0;
    size_t high = keys->size();
    // Looks for the first counter not below index. With counters 0, 2, 5, index 2 ends at position
    // 1 and matches; index 3 ends at position 2, whose counter 5 differs, so the result is null.
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (keys->at_Fast(middle)->counter < index)
            low = middle + 1;
        else
            high = middle;
    }
    // low equals the size when index is above every counter, so the bound is checked before
    // reading.
    const StrStore_WithCounter* k = low < keys->size() ? keys->at_Fast(low) : nullptr;
    return k && k->counter == index ? k : nullptr;
}

// ---- SetData ----

VarStore::SetData::~SetData()
{
    // The set holds plain pointers and owns the texts behind them, so each is deleted here.
    for (StrStore* s : members) delete s;
}

bool VarStore::SetData::Compare::operator()(const StrStore* a, const StrStore* b) const
{
    return compareSetTexts(a->c_str(), a->length, b->c_str(), b->length, noCase) < 0;
}

// This overload and the next let contains search with a pointer and length, without building a
// StrStore. All three must order texts alike, or lookups would miss members.
bool VarStore::SetData::Compare::operator()(const TextKey& a, const StrStore* b) const
{
    return compareSetTexts(a.text, a.length, b->c_str(), b->length, noCase) < 0;
}

bool VarStore::SetData::Compare::operator()(const StrStore* a, const TextKey& b) const
{
    return compareSetTexts(a->c_str(), a->length, b.text, b.length, noCase) < 0;
}

// Whether case counts is fixed by the set's own comparison. Empty text is never a member, matching
// insertOwned, which refuses it.
bool VarStore::SetData::contains(const char16_t* s, size_t length) const
{
    if (!s || length == 0) return false;
    return members.find(TextKey{s, length}) != members.end();
}

// True means the set now owns s. On false (null, empty or already present) ownership stays with
// the caller.
bool VarStore::SetData::insertOwned(StrStore* s)
{
    if (!s || s->length == 0) return false;
    return members.insert(s).second;
}

// ---- elements by index and key ----

VarStore* VarStore::getVarAtIndex_WithCreate(long long i)
{
    // Tested before the type change, so a negative index leaves the value as it was.
    if (i < 0) return nullptr;
    if (type != DATATYPE_ARRAY) setDataTypeAux(DATATYPE_ARRAY);
    // Slots skipped over stay empty: asking for index 5 in an empty array creates one element and
    // sets nextIndex to 6.
    return elementWithCreate(*payload.array, static_cast<size_t>(i));
}

// Creates nothing: a value that is not an array, a negative index and an empty slot all give null.
VarStore* VarStore::getVarAtIndex(long long i) const
{
    if (type != DATATYPE_ARRAY || i < 0) return nullptr;
    return payload.array->values.at(i);
}

VarStore* VarStore::getVarWithKey(const char16_t* key, size_t length) const
{
    if (type != DATATYPE_ARRAY) return nullptr;
    size_t index;
    if (!payload.array->getArrayIndex(&index, key, length)) return nullptr;
    return payload.array->values.at(index);
}

size_t VarStore::appendValueToArray(const KyStuff::StringBase& s)
{
    if (type != DATATYPE_ARRAY) setDataTypeAux(DATATYPE_ARRAY);
    ArrayData& a = *payload.array;
    // Taken first, because creating the element moves nextIndex on.
    const size_t index = static_cast<size_t>(a.nextIndex);
    elementWithCreate(a, index)->setValue(&s);
    return index;
}

StrStore* VarStore::setValue_WithKey(const char16_t* newText, const char16_t* key, size_t keyLength)
{
    if (type != DATATYPE_ARRAY) setDataTypeAux(DATATYPE_ARRAY);
    ArrayData& a = *payload.array;
    // The key's element normally exists by now; elementWithCreate also covers a known key whose
    // slot is empty.
    VarStore* e = elementWithCreate(a, a.getArrayIndex_WithCreate(key, keyLength));
    return e->setStringValue(newText, KyWide::len(newText));
}

VarStore* VarStore::getVarAtIndex_WithCreate_WithKey(const VarStore& key, unsigned int flags)
{
    if (key.type != DATATYPE_STRING) return nullptr;
    const StrStore* k = key.text;
    // Bit 1 of flags admits a missing or empty key text. This and the type test come before the
    // change to an array, so a refused key leaves this value untouched.
    if ((!k || k->length == 0) && !(flags & 1)) return nullptr;
    // k stays valid below: a text object survives type changes, and creating keys frees nothing.
    if (type != DATATYPE_ARRAY) setDataTypeAux(DATATYPE_ARRAY);
    ArrayData& a = *payload.array;
    // A string value can have no text object. It then counts as the empty key, since a null
    // pointer would throw.
    const size_t index = k ? a.getArrayIndex_WithCreate(k->c_str(), k->length) : a.getArrayIndex_WithCreate(u"", 0);
    return elementWithCreate(a, index);
}

// ---- sets ----

void VarStore::insert(const StrStore& s)
{
    if (!isSet() || s.length == 0) return;
    // Checked before copying, so a duplicate costs no allocation and insertOwned below cannot turn
    // the copy down.
    if (payload.set->contains(s.c_str(), s.length)) return;
    auto* copy = new StrStore(s);
    try {
        payload.set->insertOwned(copy);
    } catch (...) {
        delete copy;
        throw;
    }
}

// Hands v's text object to the set without copying and leaves v undefined. If the text is refused,
// v keeps both its text and its type.
void VarStore::insert_Move(VarStore& v)
{
    if (!isSet() || v.type != DATATYPE_STRING || !v.text || v.text->length == 0) return;
    if (payload.set->contains(v.text->c_str(), v.text->length)) return;
    payload.set->insertOwned(v.text);
    // The set owns the text now, so v must let go of it or it would be freed twice. This follows
    // the insertion so that v still owns the text if that throws.
    v.text = nullptr;
    v.type = DATATYPE_UNDEFINED;
}

bool VarStore::hasValueAux(const char16_t* s) const
{
    if (!isSet() || !s) return false;
    return payload.set->contains(s, KyWide::len(s));
}

VarStore& VarStore::operator<<(const VarStore& r)
{
    // An undefined left side takes its kind from r: strings and numbers make it a string to append
    // to, a set makes it a set of the same type, and anything else leaves it undefined.
    if (type == DATATYPE_UNDEFINED) {
        switch (r.type) {
        case DATATYPE_STRING:
        case DATATYPE_INT64:
        case DATATYPE_DOUBLE: makeAndGetString2(); break;
        case DATATYPE_SET_CASE:
        case DATATYPE_SET_NOCASE: setDataTypeAux(r.type); return *this;
        default: return *this;
        }
    }
    if (isSet()) {
        if (r.type != DATATYPE_ARRAY) return *this;
        const ArrayData& a = *r.payload.array;
        for (uint64_t i = 0; i < a.nextIndex; ++i) {
            const VarStore* e = a.values.at(i);
            // Only string elements enter the set; numbers, nested arrays and empty slots are
            // passed over.
            if (e && e->type == DATATYPE_STRING && e->text) insert(*e->text);
        }
        return *this;
    }
    if (type == DATATYPE_STRING) {
        StrStore* t = ensureText();
        const StrStore* add = r.type == DATATYPE_STRING ? r.text : r.getValueString2();
        if (add && add->length > 0) t->append(add->c_str(), static_cast<long long>(add->length));
    }
    return *this;
}

// ---- searching and counting ----

const StrStore* VarStore::getSearchText() const
{
    // Strings and numbers can be searched, numbers through their text form. Other types give null,
    // which the array searches take as no match.
    if (type == DATATYPE_STRING) return ensureText();
    if (type == DATATYPE_INT64 || type == DATATYPE_DOUBLE) return getValueString2();
    return nullptr;
}

bool VarStore::hasValue(const KyStuff::StringBase* s, bool caseSensitive) const
{
    if (!s) return false;
    // caseSensitive has no effect on a set, whose ordering already decides what is equal. For
    // arrays it chooses the comparison.
    if (isSet()) return payload.set->contains(s->c_str(), s->length);
    if (type == DATATYPE_ARRAY) return getIndexOf_WithStartIndex(*s, 0, caseSensitive) >= 0;
    return false;
}

bool VarStore::hasValue(const StrStore* s, bool caseSensitive) const
{
    return hasValue(static_cast<const KyStuff::StringBase*>(s), caseSensitive);
}

bool VarStore::hasValue(const char16_t** list, bool caseSensitive) const
{
    if (!list || (type != DATATYPE_ARRAY && !isSet())) return false;
    // The list ends at a null pointer or at an empty text, so an empty text cannot be searched for
    // this way.
    for (; *list && **list; ++list) {
        if (type == DATATYPE_ARRAY ? getIndexOf_WithStartIndex(*list, 0, caseSensitive) >= 0 : hasValueAux(*list))
            return true;
    }
    return false;
}

long long VarStore::getIndexOf_WithStartIndex(const KyStuff::StringBase& s, size_t start, bool caseSensitive) const
{
    if (type != DATATYPE_ARRAY) return -1;
    const ArrayData& a = *payload.array;
    // Returns the first match at or after start. A start at or past nextIndex skips the loop and
    // gives -1.
    for (uint64_t i = start; i < a.nextIndex; ++i) {
        const VarStore* e = a.values.at(i);
        const StrStore* t = e ? e->getSearchText() : nullptr;
        if (!t) continue;
        if (caseSensitive ? equalsCase(t->c_str(), t->length, s.c_str(), s.length) : t->matchNoCase(s))
            return static_cast<long long>(i);
    }
    return -1;
}

long long VarStore::getIndexOf_WithStartIndex(const char16_t* s, size_t start, bool caseSensitive) const
{
    if (type != DATATYPE_ARRAY || !s) return -1;
    // Measured once here instead of for every element.
    const size_t sl = KyWide::len(s);
    const ArrayData& a = *payload.array;
    for (uint64_t i = start; i < a.nextIndex; ++i) {
        const VarStore* e = a.values.at(i);
        const StrStore* t = e ? e->getSearchText() : nullptr;
        if (!t) continue;
        if (caseSensitive ? equalsCase(t->c_str(), t->length, s, sl) : KyWide::sameNoCase(std::u16string_view(t->c_str(), t->length), std::u16string_view(s, sl)))
            return static_cast<long long>(i);
    }
    return -1;
}

// The same walk as getIndexOf_WithStartIndex, but it goes on to the end and counts the matches
// instead of stopping at the first.
size_t VarStore::countStringsAux(const KyStuff::StringBase& s, size_t start, bool caseSensitive) const
{
    if (type != DATATYPE_ARRAY) return 0;
    const ArrayData& a = *payload.array;
    size_t count = 0;
    for (uint64_t i = start; i < a.nextIndex; ++i) {
        const VarStore* e = a.values.at(i);
        const StrStore* t = e ? e->getSearchText() : nullptr;
        if (!t) continue;
        if (caseSensitive ? equalsCase(t->c_str(), t->length, s.c_str(), s.length) : t->matchNoCase(s)) ++count;
    }
    return count;
}

size_t VarStore::countStringsNoCase(const StrStore& s) const
{
    switch (type) {
    case DATATYPE_STRING: return text && text->matchNoCase(s) ? 1 : 0;
    case DATATYPE_ARRAY: return countStringsAux(s, 0, false);
    case DATATYPE_SET_CASE:
    // Members are unique, so a set can answer only 0 or 1, by its own comparison.
    case DATATYPE_SET_NOCASE: return payload.set->contains(s.c_str(), s.length) ? 1 : 0;
    default: return 0;
    }
}

// ---- splitting, trimming, listing ----

void VarStore::split(VarStore& out, const KyStuff::StringBase& text, const KyStuff::StringBase& separator)
{
    // text or separator may belong to out (its own text, or an element that goes with the array).
    const std::u16string source(text.c_str(), text.length);
    const std::u16string sep(separator.c_str(), separator.length);
    out.reset();
    out.setDataTypeAux(DATATYPE_ARRAY);
    // An empty separator leaves an empty array. In the loop below it would match at from without
    // moving on, and the loop would not end.
    if (sep.empty()) return;
    ArrayData& a = *out.payload.array;
    const std::u16string_view view(source);
    size_t from = 0;
    // Splitting "a,,b" at "," finds matches at 1 and 2 and stores "a", "" and "b": neighbouring
    // separators give empty elements.
    for (;;) {
        const size_t at = view.find(sep, from);
        const size_t end = at == std::u16string_view::npos ? view.size() : at;
        VarStore* e = elementWithCreate(a, static_cast<size_t>(a.nextIndex));
        e->setStringValue(source.data() + from, end - from);
        // Leaves only after the rest has been stored, so an empty source gives one empty element
        // and "a," gives "a" and "".
        if (at == std::u16string_view::npos) break;
        from = at + sep.size();
    }
}

// Operation 1 trims the elements through trim, operation 2 with the HTML5 rule for spaces. Both
// descend into nested arrays; other operations do nothing.
void VarStore::arrayOp(unsigned int op)
{
    if (type != DATATYPE_ARRAY || (op != 1 && op != 2)) return;
    const ArrayData& a = *payload.array;
    for (uint64_t i = 0; i < a.nextIndex; ++i) {
        VarStore* e = a.values.at(i);
        if (!e) continue;
        if (op == 1) {
            e->trim();
        } else if (e->type == DATATYPE_STRING) {
            if (e->text) e->text->chopSpaces_HTML5(KyStuff::StringBase::ChopBoth);
        } else {
            // For anything but a nested array this returns at once, so numbers and sets stay as
            // they are.
            e->arrayOp(2);
        }
    }
}

void VarStore::trim()
{
    if (type == DATATYPE_STRING) {
        if (text) text->chopSpaces(KyStuff::StringBase::ChopBoth);
    } else if (type == DATATYPE_ARRAY) {
        // Nested arrays are trimmed by recursion. Sets are left alone, as changing a member in
        // place could break their order.
        const ArrayData& a = *payload.array;
        for (uint64_t i = 0; i < a.nextIndex; ++i)
            if (VarStore* e = a.values.at(i)) e->trim();
    }
}

StrStore& VarStore::getAsList(StrStore& out, unsigned int flags) const
{
    // Built aside: out may be one of the texts listed.
    StrStore list;
    const bool conjunction = (flags & 0x14) != 0;
    // Bits 0x04 and 0x10 both ask for a word before the last item; 0x04 gives "and" and wins if
    // both are set.
    const char16_t* const lastWord = (flags & 0x04) ? u"and " : u"or ";
    // p is the item's position, end is one past the last position, and count is the number of
    // positions listed.
    auto writeItem = [&](const StrStore& item, long long p, long long end, long long count) {
        if (p == end - 1 && count >= 2 && conjunction) list << lastWord;
        if (flags & 0x20) {
            KyStuff::outputString(list, item.c_str());
        } else {
            if (!(flags & 0x01)) list << u'"';
            list.append(item.c_str(), static_cast<long long>(item.length));
            if (!(flags & 0x01)) list << u'"';
        }
        // Two items are joined without a comma, three or more with one. Unquoted and with 0x04
        // set, this gives "a and b", but "a, b, and c".
        if (p + 1 < end) list << ((p + 1 == end - 1 && count == 2 && conjunction) ? u" " : u", ");
    };

    if (isSet()) {
        const long long end = static_cast<long long>(payload.set->size());
        long long p = 0;
        for (const StrStore* m : payload.set->members) writeItem(*m, p++, end, end);
    } else if (type == DATATYPE_ARRAY) {
        const ArrayData& a = *payload.array;
        const long long end = static_cast<long long>(a.nextIndex);
        // Bit 0x02 leaves out element 0. count shrinks with it, so the choice of last word and
        // comma goes by the positions really listed.
        const long long first = (flags & 0x02) ? 1 : 0;
        const long long count = end - first;
        for (long long p = first; p < end; ++p) {
            const VarStore* e = a.values.at(p);
            if (e && e->type == DATATYPE_STRING && e->text) writeItem(*e->text, p, end, count);
        }
    }

    // Bit 0x08 keeps what out already holds and adds the list behind it.
    if (!(flags & 0x08)) out.reset();
    if (list.length > 0) out.append(list.c_str(), static_cast<long long>(list.length));
    return out;
}
