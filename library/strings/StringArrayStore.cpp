// The list of texts and its entries (its registry form is in settings/StringArrayStoreRegistry.cpp).
#include "StringArrayStore.h"

#include <cstring>
#include <memory>

#include "KyErrorNumbers.h"
#include "KyWide.h"

namespace {

// Keeps an array of pointers to texts that can carry integer options, fills it from strings, C
// arrays and separated text, and searches, joins and thins it out. Additions go through
// addStringEx2, whose flags decide on place, duplicates, trimming and the size limit; the filling
// and splitting methods prepare a piece and pass it on. The methods share items, inarray and
// listLimit, and the removing loops rely on later entries moving down into the gap. A slot may be
// null: code that goes through textOf reads it as an empty text, other code tests for it.
const char16_t* textOf(const StrStore* entry)
{
    return entry ? entry->c_str() : u"";
}

bool textsEqual(const char16_t* a, const char16_t* b, bool caseSensitive)
{
    return (caseSensitive ? KyWide::cmp(a, b) : KyWide::icmp(a, b)) == 0;
}

}  // namespace

// ---- entries ----

StringArrayStoreObject::StringArrayStoreObject(const StringArrayStoreObject& other)
    : StrStore(&other, FlagExactCapacity)
{
    if (other.hasOptions()) intOptions = new IntStoreW(*other.intOptions);
}

// The options are copied, not shared, because each entry deletes its own in the destructor. An
// option store that is already there is reused.
StringArrayStoreObject& StringArrayStoreObject::operator=(const StringArrayStoreObject& other)
{
    if (&other == this) return *this;
    StrStore::operator=(other);
    if (other.intOptions) {
        if (intOptions)
            *intOptions = *other.intOptions;
        else
            intOptions = new IntStoreW(*other.intOptions);
    } else {
        delete intOptions;
        intOptions = nullptr;
    }
    return *this;
}

StringArrayStoreObject::~StringArrayStoreObject()
{
    delete intOptions;
}

// Compares the characters exactly, case included, and then the options, so two entries with the
// same text can still differ.
bool StringArrayStoreObject::operator==(const StringArrayStoreObject& other) const
{
    if (length != other.length) return false;
    if (length && std::memcmp(buffer, other.buffer, length * sizeof(char16_t)) != 0) return false;
    const bool mine = hasOptions(), theirs = other.hasOptions();
    if (mine != theirs) return false;
    return !mine || *intOptions == *other.intOptions;
}

void StringArrayStoreObject::setOption(size_t option, int value)
{
    if (!intOptions) intOptions = new IntStoreW();
    IntStoreW& options = *intOptions;
    if (option >= options.count) {
        if (option >= options.capacity) options.kyrealloc_exact_aux(option + 4);
        // Slots between the old end and the new option get -1, the value getIntOption also returns
        // for a missing option. Setting option 3 on an empty store fills 0 to 3 with -1, makes
        // count 4 and then writes slot 3.
        for (size_t i = options.count; i <= option; ++i) options.values[i] = -1;
        options.count = option + 1;
    }
    options.values[option] = value;
}

StringArrayStoreObject* StringArrayStoreObject::copyStringArrayStoreObject(const StringArrayStoreObject* entry)
{
    return entry ? new StringArrayStoreObject(*entry) : nullptr;
}

// qsort passes the addresses of the slots, hence the double indirection. A null slot compares as
// an empty text and so sorts before the texts with characters.
int StringArrayStoreObject::sortFunction1NoCaseQsort(const void* a, const void* b)
{
    const auto* x = *static_cast<const StringArrayStoreObject* const*>(a);
    const auto* y = *static_cast<const StringArrayStoreObject* const*>(b);
    return KyWide::icmp(textOf(x), textOf(y));
}

// ---- inserting ----

int StringArrayStore::addStringEx2(const void* text, int type, long long* index, unsigned int flags)
{
    // Set before the first return, so that a caller who gets nothing added finds -1 here.
    if (index) *index = -1;
    if (!text) return 0;
    if (type != 1 && type != 2) throw Exception(KyErr::text(KyErr::StringListBadType));

    const char16_t* wide = type == 1 ? static_cast<const char16_t*>(text) : nullptr;
    const auto* object = type == 2 ? static_cast<const KyStuff::StringBase*>(text) : nullptr;
    const size_t textLength = wide ? KyWide::len(wide) : object->length;
    // Empty text is refused unless 0x200 is set. With 0x100 the refusal is reported as success,
    // though index stays -1.
    if (textLength == 0 && !(flags & 0x200)) return (flags & 0x100) ? 1 : 0;

    const bool caseSensitive = (flags & 0x4) != 0;
    if (flags & 0x80) {
        const long long found = wide ? isStringInArray(wide, caseSensitive ? 1 : 0)
                                     : isStringInArray(*object, caseSensitive ? 1 : 0);
        if (found) return 0;
    }

    std::unique_ptr<StringArrayStoreObject> entry;
    if (wide) {
        entry = std::make_unique<StringArrayStoreObject>(wide);
    } else if (flags & 0x800) {
        // Takes over the caller's buffer despite the const pointer, so with 0x800 and type 2 the
        // text must really be a StrStore that the caller no longer needs.
        entry = std::make_unique<StringArrayStoreObject>(std::move(*static_cast<StrStore*>(const_cast<void*>(text))));
    } else {
        entry = std::make_unique<StringArrayStoreObject>();
        entry->setStringAndStringLength(object->c_str(), static_cast<long long>(object->length));
    }
    // Comes after the test for empty text, so a text of blanks passes that test and is then stored
    // as an empty entry.
    if (flags & 0x400) entry->chopSpaces(KyStuff::StringBase::ChopBoth);
    if (flags & 0x1000) entry->replaceSpaces(0);

    const size_t count = inarray;
    size_t position = (flags & 0x20) ? count : 0;
    // Room is made while the unique_ptr still owns the entry, so an exception here frees it. The
    // request grows with the list: 16 slots for an empty one, 31 for ten entries.
    reserve(static_cast<size_t>(static_cast<double>(count + 11) * 1.5));
    std::memmove(items + position + 1, items + position, (count - position) * sizeof(*items));
    StringArrayStoreObject* added = entry.release();
    items[position] = added;
    ++inarray;
    if (index) *index = static_cast<long long>(position);

    if (flags & 0x2) {
        // With 0x8 a "(" at n > 0 limits the comparison to the n characters before it.
        auto prefixLength = [&]() -> size_t {
            if (!(flags & 0x8)) return 0;
            const char16_t* open = KyWide::chr(added->c_str(), u'(');
            return open ? static_cast<size_t>(open - added->c_str()) : 0;
        };
        size_t n = prefixLength();
        // With 0x2 the new entry replaces the equal ones already in the list. With 0x8 as well,
        // adding Run(a) gives n = 3, so an old run(b) is removed when case is ignored.
        for (size_t i = 0; i < inarray;) {
            StringArrayStoreObject* other = items[i];
            if (i == position) {
                ++i;
                continue;
            }
            const char16_t* a = added->c_str();
            const char16_t* b = textOf(other);
            const int difference = n ? (caseSensitive ? KyWide::ncmp(a, b, n) : KyWide::nicmp(a, b, n))
                                     : (caseSensitive ? KyWide::cmp(a, b) : KyWide::icmp(a, b));
            if (difference != 0) {
                ++i;
                continue;
            }
            // With 0x10 the old spelling survives in the new entry. The prefix is measured again
            // because the bracket may now be elsewhere or gone.
            if ((flags & 0x10) && other) {
                added->setStringAndStringLength(other->c_str(), static_cast<long long>(other->length));
                n = prefixLength();
            }
            // i is not advanced, since the next entry has moved into this slot. Removing something
            // in front of the new entry also shifts that entry down by one.
            removePointerAtIndex(i);
            if (i < position) --position;
        }
        if (index) *index = static_cast<long long>(position);
    }

    // A negative listLimit means no limit, and 0x40 ignores it for this call. The cut is made at
    // the end, so an entry inserted at the front of a full list pushes out the last one.
    if (!(flags & 0x40) && listLimit >= 0 && inarray > static_cast<size_t>(listLimit)) {
        if (resize(static_cast<size_t>(listLimit)) < 0) return 0;
        // An entry appended to a full list is cut off again at once.
        if (index && position >= inarray) *index = -1;
    }
    return 1;
}

StringArrayStore& StringArrayStore::operator<<(const StringArrayStore& other)
{
    const size_t n = other.size();
    for (size_t i = 0; i < n; ++i) {
        const StringArrayStoreObject* entry = other.at(i);
        // A null slot is passed on as an empty text, so that addStringEx2 applies its rule for
        // empty text instead of returning at its null test.
        const StrStore empty(0, size_t{0});
        addStringEx2(entry ? static_cast<const StrStore*>(entry) : &empty, 2, nullptr, AddAtEnd);
    }
    return *this;
}

void StringArrayStore::append_WithPrefix(const StringArrayStore& other, const KyStuff::StringBase& prefix)
{
    const size_t n = other.size();
    for (size_t i = 0; i < n; ++i) {
        StrStore text(prefix);
        // A null slot adds the prefix alone, so the new entries still correspond to the slots of
        // other.
        if (const StringArrayStoreObject* entry = other.at(i)) text << *entry;
        addStringEx2(&text, 2, nullptr, AddAtEnd | AddTakeBuffer);
    }
}

void StringArrayStore::setArray(const std::vector<std::u16string>& strings)
{
    clear();
    for (const std::u16string& s : strings) {
        StrStore text(s);
        addStringEx2(&text, 2, nullptr, AddAtEnd | AddTakeBuffer);
    }
}

// Cuts the input to listLimit before adding, where setArray leaves the limit to the single
// additions. With a limit of 3 and five strings, the last two are not even copied.
void StringArrayStore::setTo(const std::vector<std::u16string>& strings)
{
    clear();
    size_t n = strings.size();
    if (listLimit >= 0 && static_cast<unsigned long long>(listLimit) < n) n = static_cast<size_t>(listLimit);
    for (size_t i = 0; i < n; ++i) {
        StrStore text(strings[i]);
        addStringEx2(&text, 2, nullptr, AddAtEnd | AddTakeBuffer);
    }
}

// The list ends at a null pointer or at an empty string, whichever comes first: a, b, empty, c
// counts 2.
size_t StringArrayStore::getArraySize(const char16_t** list)
{
    if (!list) return 0;
    size_t n = 0;
    while (list[n] && list[n][0]) ++n;
    return n;
}

// Appends; entries already in the list stay.
void StringArrayStore::setArrayFromArray(const char16_t** list)
{
    const size_t n = getArraySize(list);
    for (size_t i = 0; i < n; ++i)
        addStringEx2(list[i], 1, nullptr, AddAtEnd);
}

// Appends the chosen strings in the order of indexes, which must end with -1. Flag 0x1 makes the
// indexes count from 1: 2, 0, -1 then adds list[1], skips the 0 and stops.
void StringArrayStore::setArrayFromArray(const char16_t** list, const int* indexes, unsigned int flags)
{
    if (!list || !indexes) return;
    const size_t n = getArraySize(list);
    for (const int* at = indexes; *at != -1; ++at) {
        const long long i = (flags & 0x1) ? static_cast<long long>(*at) - 1 : *at;
        // An index past the list's end would read beyond it.
        if (i < 0 || static_cast<unsigned long long>(i) >= n) continue;
        addStringEx2(list[i], 1, nullptr, AddAtEnd);
    }
}

// start must lie within the list or on its null terminator. An empty string ends the list unless
// 0x1 is set; then the walk goes on to the null pointer, and 0x2 leaves the empty strings out.
void StringArrayStore::setArrayFromArrayEx(const char16_t** list, unsigned long long start, unsigned int flags)
{
    if (!list) return;
    for (const char16_t** at = list + start; *at; ++at) {
        if (!**at) {
            if (!(flags & 0x1)) break;
            if (flags & 0x2) continue;
        }
        addStringEx2(*at, 1, nullptr, AddAtEnd);
    }
}

// ---- splitting ----

void StringArrayStore::setArrayFromString_Append(const char16_t* text, char16_t separator, unsigned int flags)
{
    // Done before the null test, so with 0x10 a null text still empties the list.
    if (flags & 0x10) clear();
    if (!text) return;
    auto isSeparator = [&](char16_t c) {
        if (flags & 0x8) return KyWide::isSpaceHTML5(c);
        return separator != 0 && c == separator;
    };
    const char16_t* p = text;
    for (;;) {
        // Skips separators in front of a piece, so ,a,,b gives a and b instead of four pieces. A
        // separator at the very end still leaves an empty last piece: a, gives a and an empty text
        // unless 0x1 drops it.
        if (flags & 0x2) {
            while (*p && isSeparator(*p)) ++p;
        }
        const char16_t* start = p;
        while (*p && !isSeparator(*p)) ++p;
        StrStore piece(0, size_t{0});
        piece.setStringAndStringLength(start, static_cast<long long>(p - start));
        if (flags & 0x4) piece.chopSpaces(KyStuff::StringBase::ChopBoth);
        if (!(flags & 0x1) || piece.length > 0)
            addStringEx2(&piece, 2, nullptr, AddAtEnd | AddNoLimit | AddAcceptEmpty | AddTakeBuffer);
        // Must come before the step over the separator, which would otherwise go past the
        // terminating zero.
        if (!*p) break;
        ++p;
    }
}

void StringArrayStore::setArrayFromString_HTML5(const char16_t* text)
{
    if (!text) return;
    const char16_t* p = text;
    for (;;) {
        while (*p && KyWide::isSpaceHTML5(*p)) ++p;
        if (!*p) break;
        const char16_t* start = p;
        while (*p && !KyWide::isSpaceHTML5(*p)) ++p;
        StrStore piece(0, size_t{0});
        piece.setStringAndStringLength(start, static_cast<long long>(p - start));
        addStringEx2(&piece, 2, nullptr, AddAtEnd | AddNoLimit | AddTakeBuffer);
    }
}

// list belongs to the caller and may be null on entry. Empty text deletes it and sets it to null,
// so afterwards null means no entries; other text reuses or creates the list and replaces its
// content.
void StringArrayStore::setArrayFromStringStatic(StringArrayStore*& list, const KyStuff::StringBase& text,
                                                char16_t separator, unsigned int flags)
{
    if (text.length == 0) {
        delete list;
        list = nullptr;
        return;
    }
    if (list)
        list->clear();
    else
        list = new StringArrayStore();
    list->setArrayFromString_Append(text.c_str(), separator, flags);
}

// Separators inside quotes do not split: a, "b,c" gives a and b,c. open remembers which quote
// started the part, so the other kind is an ordinary character within it. Flag 0x2 makes single
// quotes ordinary everywhere, and a quote left open runs to the end of the text.
void StringArrayStore::setArrayFromStringWithQuotes(const char16_t* text, char16_t separator, unsigned int flags)
{
    if (!text) return;
    const bool singleQuotes = !(flags & 0x2);
    auto isQuote = [&](char16_t c) { return c == u'"' || (singleQuotes && c == u'\''); };
    const char16_t* p = text;
    for (;;) {
        const char16_t* start = p;
        char16_t open = 0;
        while (*p && (open || *p != separator || separator == 0)) {
            if (open) {
                if (*p == open) open = 0;
            } else if (isQuote(*p)) {
                open = *p;
            }
            ++p;
        }
        StrStore piece(0, size_t{0});
        piece.setStringAndStringLength(start, static_cast<long long>(p - start));
        piece.chopSpaces(KyStuff::StringBase::ChopBoth);
        // At least two characters are required, so that a lone quote is not taken for both ends.
        if (piece.length >= 2 && isQuote(piece.buffer[0]) && piece.buffer[piece.length - 1] == piece.buffer[0])
            piece.setStringAndStringLength(piece.buffer + 1, static_cast<long long>(piece.length - 2));
        if (!(flags & 0x1) || piece.length > 0) addStringEx2(&piece, 2, nullptr, AddAtEnd | AddNoLimit);
        if (!*p) break;
        ++p;
    }
}

void StringArrayStore::addQuotes()
{
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        if (StringArrayStoreObject* entry = at(i)) {
            entry->prepend(u"\"");
            *entry << u'"';
        }
    }
}

void StringArrayStore::trim()
{
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        if (StringArrayStoreObject* entry = at(i)) entry->chopSpaces(KyStuff::StringBase::ChopBoth);
    }
}

// ---- lookup ----

bool StringArrayStore::entryEquals(const StringArrayStoreObject* entry, const char16_t* text, bool caseSensitive) const
{
    return textsEqual(textOf(entry), text, caseSensitive);
}

// Flag 0x1 respects case, and 0x2 uses a substring search instead of full equality. With 0x4 the
// result is the index or -1, otherwise 1 or 0, so with 0x4 a result of 0 is a hit on the first
// entry.
long long StringArrayStore::isStringInArray(const char16_t* text, unsigned int flags) const
{
    const bool wantIndex = (flags & 0x4) != 0;
    if (!text) return wantIndex ? -1 : 0;
    const bool caseSensitive = (flags & 0x1) != 0;
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        const StringArrayStoreObject* entry = at(i);
        const bool found = (flags & 0x2)
                               ? KyStuff::getStringStartIndexEx(text, textOf(entry), caseSensitive ? 2 : 0) >= 0
                               : entryEquals(entry, text, caseSensitive);
        if (found) return wantIndex ? static_cast<long long>(i) : 1;
    }
    return wantIndex ? -1 : 0;
}

long long StringArrayStore::isStringInArray(const KyStuff::StringBase& text, unsigned int flags) const
{
    return isStringInArray(text.c_str(), flags);
}

bool StringArrayStore::isStringInArrayNoCaseEx(const char16_t** list) const
{
    const size_t count = getArraySize(list);
    for (size_t k = 0; k < count; ++k) {
        if (isStringInArray(list[k], 0)) return true;
    }
    return false;
}

// The entry returned still belongs to the list and must not be deleted by the caller. A null slot
// does not match here, not even for empty text, unlike in isStringInArray.
StrStore* StringArrayStore::getStringStrStorePtrCase(const char16_t* text) const
{
    if (!text) return nullptr;
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        StringArrayStoreObject* entry = at(i);
        if (entry && KyWide::cmp(entry->c_str(), text) == 0) return entry;
    }
    return nullptr;
}

StrStore* StringArrayStore::getStringStrStorePtrCase(const KyStuff::StringBase& text) const
{
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        StringArrayStoreObject* entry = at(i);
        // Comparing by length takes in zero characters inside the text, at which the overload for
        // plain pointers would stop.
        if (entry && entry->length == text.length
            && (text.length == 0 || std::memcmp(entry->buffer, text.buffer, text.length * sizeof(char16_t)) == 0))
            return entry;
    }
    return nullptr;
}

long long StringArrayStore::getCount(const char16_t* text) const
{
    if (!text) return 0;
    long long count = 0;
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        if (entryEquals(at(i), text, false)) ++count;
    }
    return count;
}

// The entries are handed over as the patterns and the first match wins. index is written on a
// match and otherwise left as it was.
bool StringArrayStore::isMatchWW(const KyStuff::StringBase& text, unsigned long long* index) const
{
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        const StringArrayStoreObject* entry = at(i);
        if (!entry) continue;
        if (text.matchWW_WithLength(entry->c_str(), entry->length, 0)) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

bool StringArrayStore::operator==(const StringArrayStore& other) const
{
    if (&other == this) return true;
    const size_t n = size();
    if (n != other.size()) return false;
    for (size_t i = 0; i < n; ++i) {
        const StringArrayStoreObject* a = at(i);
        const StringArrayStoreObject* b = other.at(i);
        // A null slot equals nothing but another null slot, not an empty entry.
        if (!a || !b) {
            if (a != b) return false;
            continue;
        }
        if (!(*a == *b)) return false;
    }
    return true;
}

// ---- output ----

void StringArrayStore::getArrayAsList(StrStore& out, unsigned int flags) const
{
    // 0x8 appends to out, 0x2 leaves out the first slot, and 0x4 or 0x10 puts and or or before the
    // last entry, 0x4 winning. With 0x5 three entries give a, b, and c, and two give a and b
    // without a comma.
    if (!(flags & 0x8)) out.setStringAndStringLength(u"", 0);
    const size_t total = size();
    // Null slots are sorted out beforehand, because the place of the last word and the comma
    // depend on the real number of entries.
    std::vector<const StringArrayStoreObject*> taken;
    for (size_t i = (flags & 0x2) ? 1 : 0; i < total; ++i) {
        if (const StringArrayStoreObject* entry = at(i)) taken.push_back(entry);
    }
    const size_t n = taken.size();
    const bool joined = (flags & 0x4) || (flags & 0x10);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) out << ((n == 2 && joined) ? u" " : u", ");
        if (i + 1 == n && n >= 2 && joined) out << ((flags & 0x4) ? u"and " : u"or ");
        const StringArrayStoreObject& entry = *taken[i];
        const bool bare = (flags & 0x1) || ((flags & 0x20) && entry.containsChar(u' '));
        if (bare) {
            out << entry;
        } else if (flags & 0x40) {
            out << u'<' << entry << u'>';
        } else {
            out << u'"' << entry << u'"';
        }
    }
}

// A null slot keeps its separator, so positions survive: a, null, b with ; gives a;;b. A separator
// of 0 joins the texts directly.
void StringArrayStore::getArrayAsList_WithCharSep(StrStore& out, char16_t separator) const
{
    out.setStringAndStringLength(u"", 0);
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && separator) out << separator;
        if (const StringArrayStoreObject* entry = at(i)) out << *entry;
    }
}

// Null slots become empty strings, which keeps the indexes in step with the list when strings
// starts empty.
void StringArrayStore::loadIntoTStringObject(std::vector<std::u16string>* strings, unsigned int flags) const
{
    if (!strings) return;
    if (flags & 0x1) strings->clear();
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        const StringArrayStoreObject* entry = at(i);
        strings->emplace_back(entry ? std::u16string(entry->c_str(), entry->length) : std::u16string());
    }
}

void StringArrayStore::saveTo(std::vector<std::u16string>& strings) const
{
    const size_t n = size();
    strings.assign(n, std::u16string());
    for (size_t i = 0; i < n; ++i) {
        if (const StringArrayStoreObject* entry = at(i)) strings[i].assign(entry->c_str(), entry->length);
    }
}

// ---- removing ----

long long StringArrayStore::removeDuplicates(bool caseSensitive)
{
    long long removed = 0;
    for (size_t i = 0; i < inarray; ++i) {
        // The pointer stays valid during the inner loop, since that removes entries behind i and
        // leaves entry i, the first of its kind, in place.
        const char16_t* text = textOf(items[i]);
        for (size_t j = i + 1; j < inarray;) {
            if (entryEquals(items[j], text, caseSensitive)) {
                removePointerAtIndex(j);
                ++removed;
            } else {
                ++j;
            }
        }
    }
    return removed;
}

long long StringArrayStore::removeStringsNoCase(const StringArrayStore& other)
{
    long long removed = 0;
    for (size_t i = 0; i < inarray;) {
        if (other.isStringInArray(textOf(items[i]), 0)) {
            removePointerAtIndex(i);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

void StringArrayStore::getDuplicates(StringArrayStore& out, bool caseSensitive) const
{
    out.clear();
    const size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t* text = textOf(at(i));
        for (size_t j = i + 1; j < n; ++j) {
            if (entryEquals(at(j), text, caseSensitive)) {
                // 0x80 refuses a text that out already has, so a text occurring three times is
                // reported once. Without 0x20 the addition goes to the front: x, y, x, y gives y,
                // x.
                out.addStringEx2(text, 1, nullptr, caseSensitive ? 0x84u : 0x80u);
                break;
            }
        }
    }
}

// ---- options ----

int StringArrayStore::getIntOption(long long index, long long option) const
{
    const StringArrayStoreObject* entry = at(index);
    // A missing entry or option gives -1, which cannot be told apart from an option that was set
    // to -1.
    if (!entry || !entry->intOptions || option < 0) return -1;
    if (static_cast<unsigned long long>(option) >= entry->intOptions->count) return -1;
    return entry->intOptions->values[option];
}

void StringArrayStore::setIntOption(long long index, long long option, int value)
{
    StringArrayStoreObject* entry = at(index);
    // Without an entry or with a negative option nothing is stored, and the caller is not told.
    if (!entry || option < 0) return;
    entry->setOption(static_cast<size_t>(option), value);
}
