// VarStore: life cycle, assignment, conversions and text forms.
#include "VarStore.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "KyNodeClass.h"
#include "KyToken.h"
#include "KyWide.h"
#include "KyWords.h"

// ---- number reading and text forms ----

long long VarStore::readInt32(const KyStuff::StringBase* t)
{
    // A null pointer and a text without a buffer are both answered here, so toLong gets a real
    // character pointer.
    if (!t || !t->buffer) return 0;
    return KyWide::toLong(t->buffer, nullptr, 10);
}

long long VarStore::readInt64(const KyStuff::StringBase* t)
{
    if (!t || !t->buffer) return 0;
    return KyWide::toLongLong(t->buffer, nullptr, 10);
}

double VarStore::readFloat(const char16_t* s)
{
    if (!s) return 0.0;
    while (KyWide::isSpace(*s)) ++s;
    // Only the decimal form is taken: "inf", "nan" and hexadecimal floats read as no number.
    const char16_t* p = s;
    if (*p == u'+' || *p == u'-') ++p;
    size_t digits = 0;
    while (KyWide::isDigit(*p)) ++p, ++digits;
    if (*p == u'.') {
        ++p;
        while (KyWide::isDigit(*p)) ++p, ++digits;
    }
    // Digits on both sides of the point count together, so ".5" and "5." are numbers while "-" and
    // "." are not.
    if (digits == 0) return 0.0;
    if (*p == u'e' || *p == u'E') {
        // q looks ahead, and p follows only once a digit is found after the e and its optional
        // sign. For "12.5e+x" p stays on the e and the result is 12.5.
        const char16_t* q = p + 1;
        if (*q == u'+' || *q == u'-') ++q;
        if (KyWide::isDigit(*q)) {
            while (KyWide::isDigit(*q)) ++q;
            p = q;
        }
    }
    // The copy gives the number its own terminator, so the conversion cannot read on past p.
    const std::u16string number(s, static_cast<size_t>(p - s));
    return KyWide::toDouble(number.c_str());
}

long long VarStore::truncToInt64(double d)
{
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; everything at or beyond it saturates.
    if (d >= 9223372036854775808.0) return std::numeric_limits<long long>::max();
    // The lower limit -2^63 is itself a 64-bit value, so including it here still gives the exact
    // result.
    if (d <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
    return static_cast<long long>(d);
}

VarStore::NumberText::NumberText(long long v)
{
    // Digits from the end: no format string involved.
    char16_t tmp[24];
    size_t n = 0;
    // The sign is removed in unsigned arithmetic because the lowest value, -2^63, has no positive
    // signed counterpart; the wrapping subtraction gives its magnitude 2^63.
    unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    // The body runs at least once, so 0 gives "0". For -42 tmp receives '2' and then '4', and
    // reading it backwards after the sign gives "-42".
    do {
        tmp[n++] = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) buf[len++] = u'-';
    while (n > 0) buf[len++] = tmp[--n];
    buf[len] = 0;
}

VarStore::NumberText::NumberText(double v, int decimals)
{
    // Only decimals == 2 selects the short form; other counts give six decimals.
    const size_t need = KyWide::formatTo(buf, sizeof buf / sizeof buf[0], decimals == 2 ? u"%.2f" : u"%lf", v);
    // A needed length of 400 or more is cut to 399, which keeps len inside buf with one unit left
    // for the terminator.
    len = need < sizeof buf / sizeof buf[0] ? need : sizeof buf / sizeof buf[0] - 1;
}

bool VarStore::NumberText::equals(const KyStuff::StringBase* t, bool noCase) const
{
    const size_t tl = t ? t->length : 0;
    // Past this test a null t is possible only when len is 0, and the next line returns for that,
    // so t is not null where its buffer is read.
    if (tl != len) return false;
    if (len == 0) return true;
    if (!noCase) return std::memcmp(t->buffer, buf, len * sizeof(char16_t)) == 0;
    for (size_t i = 0; i < len; ++i)
        if (KyWide::toLower(t->buffer[i]) != KyWide::toLower(buf[i])) return false;
    return true;
}

// ---- life cycle ----

void VarStore::freeHeapPayload() noexcept
{
    // Codes without a heap payload leave through default with their bits untouched, so callers
    // need not test the type first. The type itself is not changed here: after a heap payload
    // goes, the caller has to set a new type, or the old code would stand beside a null pointer.
    switch (type) {
    case DATATYPE_ARRAY: delete payload.array; break;
    case DATATYPE_SET_CASE:
    case DATATYPE_SET_NOCASE: delete payload.set; break;
    case DATATYPE_LOCATION: delete payload.location; break;
    case DATATYPE_FUNCTION: delete payload.function; break;
    default: return;
    }
    // A second call, or the destructor, then deletes a null pointer, which does nothing.
    payload.bits = 0;
}

// Differs from freeHeapPayload in that a code above 100 it does not know throws instead of being
// passed over. The type stays as it was, so callers set it afterwards.
void VarStore::destruct_DATATYPE_100()
{
    if (type <= 100) return;
    switch (type) {
    case DATATYPE_ARRAY:
    case DATATYPE_SET_CASE:
    case DATATYPE_SET_NOCASE:
    case DATATYPE_LOCATION:
    case DATATYPE_FUNCTION: freeHeapPayload(); return;
    default:
        throw Exception(u"VarStore::destruct_DATATYPE_100(): not updated for new type: "
                        + std::u16string(NumberText(static_cast<long long>(type)).c_str()));
    }
}

// Gives the value a new empty payload of type t, even when t is already its type. Between codes up
// to 100 the old bits are carried over without conversion: an integer 5 turned into a double keeps
// the bits of the integer, so the caller must store the new number itself.
void VarStore::setDataTypeAux(DataType t)
{
    // The new payload is made before the old one goes, so a failed allocation changes nothing.
    Payload fresh{.bits = type > 100 ? 0 : payload.bits};
    switch (t) {
    case DATATYPE_ARRAY: fresh.array = new ArrayData(); break;
    case DATATYPE_SET_CASE: fresh.set = new SetData(false); break;
    case DATATYPE_SET_NOCASE: fresh.set = new SetData(true); break;
    case DATATYPE_LOCATION: fresh.location = new SpecificLocation(); break;
    case DATATYPE_FUNCTION: fresh.function = new FunctionData(); break;
    case DATATYPE_STRING: ensureText(); break;   // a string always has its text object
    default: break;
    }
    try {
        destruct_DATATYPE_100();
    } catch (...) {
        // The payload just made is lent to a scratch value so that freeHeapPayload picks the
        // matching delete from t. This value still has its old type and payload when the exception
        // goes on.
        const VarStore::Payload made = fresh;
        VarStore scrap;
        scrap.type = t;
        scrap.payload = made;
        if (t > 100) scrap.freeHeapPayload();
        scrap.type = DATATYPE_UNDEFINED;
        throw;
    }
    type = t;
    payload = fresh;
}

StrStore* VarStore::ensureText(size_t reserve) const
{
    // The reserve counts only when the object is created; an existing text keeps the capacity it
    // has. The method can be const because text is mutable.
    if (!text) text = reserve > 0 ? new StrStore(0, reserve) : new StrStore();
    return text;
}

namespace {
bool isKnownType(unsigned t)
{
    // These ranges mirror the DataType codes. A new code has to be added here and in the switches
    // of freeHeapPayload, destruct_DATATYPE_100, setDataTypeAux and assign.
    return t <= 4 || (t >= 101 && t <= 105);
}
}  // namespace

// Arrays on either side are handled first, since one value may then lie inside the other and has
// to be copied before anything is freed. The remaining pairs cannot contain each other and are
// assigned in place.
VarStore& VarStore::assign(const VarStore& r)
{
    if (&r == this) return *this;
    if (!isKnownType(r.type))
        throw Exception(u"VarStore::operator=(): not updated for new type "
                        + std::u16string(NumberText(static_cast<long long>(r.type)).c_str()) + u"?");
    if (type == DATATYPE_ARRAY) {
        // r may be an element of this array (a = a[0]): copy it before the array goes.
        VarStore copy;
        // The copy is undefined and so no array, which means this nested assignment cannot come
        // back into this branch.
        copy = r;
        if (copy.type == DATATYPE_STRING || copy.type == DATATYPE_UNDEFINED) {
            // Keep this value's own text object (its capacity) for the result.
            if (copy.type == DATATYPE_STRING) ensureText()->setStringAndStringLength(copy.text->c_str(),
                                                                                   static_cast<long long>(copy.text->length));
            // From here on r may be gone, so only copy is read.
            freeHeapPayload();
            type = copy.type;
            return *this;
        }
        // The deep copy already made is handed over rather than copied again.
        move(copy);
        return *this;
    }
    if (r.type == DATATYPE_ARRAY) {
        // This value may be an element of r (a[0] = a): copy r as it is before this value changes.
        auto* fresh = new ArrayData();
        try {
            *fresh = *r.payload.array;
        } catch (...) {
            delete fresh;
            throw;
        }
        // This value is no array here, but it may be a set, location or function whose payload has
        // to go.
        freeHeapPayload();
        type = DATATYPE_ARRAY;
        payload.array = fresh;
        return *this;
    }
    // A location or function of the same type keeps its payload object, which is overwritten
    // below.
    if (type != r.type) setDataTypeAux(r.type);
    switch (r.type) {
    case DATATYPE_UNDEFINED: break;
    case DATATYPE_STRING:
        // A string without a text object counts as empty.
        if (!r.text) {
            ensureText()->reset();
        } else if (text) {
            text->setStringAndStringLength(r.text->c_str(), static_cast<long long>(r.text->length));
        } else {
            // Reached only when this value was already a string without a text object, because
            // setDataTypeAux makes one on a change to string.
            text = new StrStore(r.text, StrStore::FlagExactCapacity);
        }
        break;
    case DATATYPE_INT64:
    case DATATYPE_DOUBLE:
    // Copying the bits carries over whichever union member is in use. For a node both values then
    // point to the same object, which neither owns.
    case DATATYPE_NODEPTR: payload.bits = r.payload.bits; break;
    case DATATYPE_ARRAY: *payload.array = *r.payload.array; break;
    case DATATYPE_SET_CASE:
    case DATATYPE_SET_NOCASE: break;   // sets are not copied
    case DATATYPE_LOCATION: *payload.location = *r.payload.location; break;
    // Both values now share one program; it lives until the last of them lets go.
    case DATATYPE_FUNCTION: payload.function->program = r.payload.function->program; break;
    default: break;
    }
    return *this;
}

void VarStore::move(VarStore& r)
{
    if (&r == this) return;
    if (!isKnownType(r.type)) throw Exception(u"VarStore::move(): not updated for new type?");
    // r's content is taken first: r may be an element of this value's array, which goes below.
    const DataType t = r.type;
    const Payload p = r.payload;
    StrStore* takenText = nullptr;
    if (t == DATATYPE_STRING) {
        // Text and payload are detached from r before anything is freed. When r is an element of
        // this array, destroying the array destroys r too, and it must not take the moved content
        // along.
        takenText = r.text;
        r.text = nullptr;
        r.type = DATATYPE_UNDEFINED;
    } else if (t > 100) {
        r.type = DATATYPE_UNDEFINED;
        r.payload.bits = 0;
    }
    // r may be destroyed by this call, so the rest uses only t, p and takenText.
    freeHeapPayload();
    switch (t) {
    case DATATYPE_UNDEFINED: type = DATATYPE_UNDEFINED; break;
    case DATATYPE_STRING:
        delete text;
        text = takenText ? takenText : new StrStore();
        type = DATATYPE_STRING;
        break;
    default:
        // This value's own text object stays as the cache for the new type.
        type = t;
        payload = p;
        break;
    }
}

VarStore* VarStore::copyVariableStore(const VarStore* v)
{
    // Null in gives null out, so empty array slots stay empty in a copied array. Otherwise the
    // caller owns the result.
    if (!v) return nullptr;
    VarStore* copy = new VarStore();
    try {
        *copy = *v;
    } catch (...) {
        delete copy;
        throw;
    }
    return copy;
}

StrStore* VarStore::makeAndGetString2()
{
    StrStore* t = ensureText();
    // The caller gets an emptied text to write into; it still belongs to the value.
    t->reset();
    freeHeapPayload();
    type = DATATYPE_STRING;
    return t;
}

SpecificLocation* VarStore::makeAndGetLocation2()
{
    // An existing location is returned with its contents, not reset.
    if (type != DATATYPE_LOCATION) setDataTypeAux(DATATYPE_LOCATION);
    return payload.location;
}

void VarStore::resetFunction_WithCreate()
{
    // The program is made first, so a failed allocation leaves the value unchanged. Copies that
    // share the old program keep it.
    auto program = std::make_shared<KyProgramStore>();
    if (type != DATATYPE_FUNCTION) setDataTypeAux(DATATYPE_FUNCTION);
    payload.function->program = std::move(program);
}

StrStore* VarStore::setStringValue(const char16_t* s, size_t count)
{
    // The text is set before the payload goes: s may lie in an element of this array.
    StrStore* t = ensureText();
    if (s && count > 0)
        t->setStringAndStringLength(s, static_cast<long long>(count));
    else
        t->reset();
    freeHeapPayload();
    type = DATATYPE_STRING;
    return t;
}

void VarStore::setValue(const KyStuff::StringBase* s)
{
    if (!s) {
        setStringValue(nullptr, 0);
        return;
    }
    setStringValue(s->buffer, s->length);
}

void VarStore::storeInt(long long v)
{
    // The cached text is left as it is and may show an earlier value; the conversions to text
    // rebuild it from the payload.
    freeHeapPayload();
    type = DATATYPE_INT64;
    payload.i64 = v;
}

void VarStore::storeFloat(double v)
{
    freeHeapPayload();
    type = DATATYPE_DOUBLE;
    payload.dbl = v;
}

VarStore& VarStore::operator<<(const char16_t* s)
{
    // A value of another type is replaced, not converted: appending "a" to the integer 5 gives
    // "a", not "5a".
    if (type != DATATYPE_STRING) {
        // Same as emptying and appending, but s may lie in what is freed.
        setStringValue(s, KyWide::len(s));
        return *this;
    }
    if (s) *ensureText() << s;
    return *this;
}

// ---- conversions ----

void VarStore::convertToInt()
{
    long long v = 0;
    // The number is read before storeInt frees the payload. A double loses its fraction, so -2.7
    // gives -2; types without a number form give 0.
    switch (type) {
    case DATATYPE_STRING: v = readInt64(text); break;
    case DATATYPE_INT64: return;
    case DATATYPE_DOUBLE: v = truncToInt64(payload.dbl); break;
    default: break;
    }
    storeInt(v);
}

void VarStore::convertToFloat()
{
    double v = 0.0;
    switch (type) {
    case DATATYPE_STRING: v = readFloat(text); break;
    // Integers beyond 2^53 in magnitude may be rounded, as a double has 53 bits of precision.
    case DATATYPE_INT64: v = static_cast<double>(payload.i64); break;
    case DATATYPE_DOUBLE: return;
    default: break;
    }
    storeFloat(v);
}

// Sets t to the text of an integer or a floating-point value (six decimals); false for other types.
namespace {
bool setNumberText(StrStore& t, const VarStore& v)
{
    if (v.type == VarStore::DATATYPE_INT64) {
        const VarStore::NumberText n(static_cast<long long>(v.payload.i64));
        t.setStringAndStringLength(n.c_str(), static_cast<long long>(n.length()));
    } else if (v.type == VarStore::DATATYPE_DOUBLE) {
        // Six decimals are used for conversion, two for printing: 1.5 converts to "1.500000" but
        // prints as "1.50".
        const VarStore::NumberText n(v.payload.dbl, 6);
        t.setStringAndStringLength(n.c_str(), static_cast<long long>(n.length()));
    } else {
        return false;
    }
    return true;
}
}  // namespace

StrStore* VarStore::convertToStringAux(size_t reserve)
{
    StrStore* t = ensureText(reserve);
    if (type == DATATYPE_STRING) return t;
    // The number text is built from payload and type, so the type may change only afterwards.
    // Other types become an empty string and lose their heap payload.
    if (!setNumberText(*t, *this)) {
        t->reset();
        freeHeapPayload();
    }
    type = DATATYPE_STRING;
    return t;
}

SpecificLocation* VarStore::convertToLocationAux()
{
    if (type == DATATYPE_LOCATION) return payload.location;
    // The node is asked before setDataTypeAux overwrites the pointer to it in the payload. Without
    // a node the default location is stored.
    SpecificLocation found;
    if (type == DATATYPE_NODEPTR && payload.node) payload.node->getLocation(found);
    setDataTypeAux(DATATYPE_LOCATION);
    *payload.location = found;
    return payload.location;
}

StrStore* VarStore::getValueString2() const
{
    // The value keeps its type; only the cached text is rewritten, on each call for a number. The
    // returned object belongs to the value, and a later conversion or assignment can change it.
    StrStore* t = ensureText();
    if (type == DATATYPE_STRING) return t;
    if (!setNumberText(*t, *this))
        t->reset();
    return t;
}

StrStore* VarStore::getValueString2_Ptr() const
{
    if (type == DATATYPE_STRING) return ensureText();
    if (type == DATATYPE_INT64 || type == DATATYPE_DOUBLE) return getValueString2();
    return nullptr;
}

void VarStore::getValueLocationAux(SpecificLocation& out) const
{
    // Only a value holding a non-null node fills out; for other types it stays reset.
    out.reset();
    if (type == DATATYPE_NODEPTR && payload.node) payload.node->getLocation(out);
}

const char16_t* VarStore::datatype() const
{
    switch (type) {
    case DATATYPE_UNDEFINED: return u"undefined";
    case DATATYPE_STRING: return u"string";
    case DATATYPE_INT64: return u"integer";
    case DATATYPE_DOUBLE: return u"float";
    case DATATYPE_ARRAY: return u"array";
    case DATATYPE_SET_CASE: return u"set (case-sensitive)";
    case DATATYPE_SET_NOCASE: return u"set (case-insensitive)";
    case DATATYPE_LOCATION: return u"location";
    case DATATYPE_FUNCTION: return u"function";
    default: return u"(unknown)";
    }
}

StrStore& VarStore::getValue_Append(StrStore& out) const
{
    switch (type) {
    case DATATYPE_STRING:
        // When out is this value's own text, the opening quote would already change what is to be
        // copied. With the copy, ab becomes ab'ab'.
        if (text == &out) {
            const StrStore copy(*text);
            out << u'\'' << copy << u'\'';
        } else {
            out << u'\'';
            if (text) out << *text;
            out << u'\'';
        }
        break;
    case DATATYPE_INT64: {
        const NumberText n(static_cast<long long>(payload.i64));
        out.append(n.c_str(), static_cast<long long>(n.length()));
        break;
    }
    case DATATYPE_DOUBLE: {
        const NumberText n(payload.dbl, 2);
        out.append(n.c_str(), static_cast<long long>(n.length()));
        break;
    }
    case DATATYPE_NODEPTR: out << u"(nodeptr)"; break;
    case DATATYPE_ARRAY: out << u"(array)"; break;
    case DATATYPE_LOCATION: out << u"(location)"; break;
    default: out << u"(undefined)"; break;
    }
    return out;
}

namespace {
void printValue(StrStore& out, const VarStore& v)
{
    switch (v.type) {
    case VarStore::DATATYPE_STRING:
        if (v.text) out.append(v.text->c_str(), static_cast<long long>(v.text->length));
        break;
    case VarStore::DATATYPE_INT64: {
        const VarStore::NumberText n(static_cast<long long>(v.payload.i64));
        out.append(n.c_str(), static_cast<long long>(n.length()));
        break;
    }
    case VarStore::DATATYPE_DOUBLE: {
        const VarStore::NumberText n(v.payload.dbl, 2);
        out.append(n.c_str(), static_cast<long long>(n.length()));
        break;
    }
    case VarStore::DATATYPE_ARRAY: {
        const VarStore::ArrayData& a = *v.payload.array;
        out << u"array(";
        // The loop runs over slots up to nextIndex, and the separator is written before the slot
        // is tested, so gaps stay visible: 1 and 3 at indexes 0 and 2 print as "array(1, , 3)".
        for (uint64_t i = 0; i < a.nextIndex; ++i) {
            if (i != 0) out << u", ";
            const VarStore* e = a.values.at(i);
            if (!e) continue;
            // Strings inside an array go through outputString, while a string printed by itself is
            // appended unchanged. Nested arrays recurse.
            if (e->type == VarStore::DATATYPE_STRING)
                KyStuff::outputString(out, e->text ? e->text->c_str() : u"");
            else
                printValue(out, *e);
        }
        out << u")";
        break;
    }
    case VarStore::DATATYPE_SET_CASE:
    case VarStore::DATATYPE_SET_NOCASE:
        out << (v.type == VarStore::DATATYPE_SET_CASE ? u"set_case(" : u"set_nocase(");
        // ListAppend is needed because out already holds the opening text.
        v.getAsList(out, VarStore::ListAppend | VarStore::ListEscaped);
        out << u")";
        break;
    case VarStore::DATATYPE_LOCATION: out << *v.payload.location; break;
    default: break;
    }
}
}  // namespace

StrStore& operator<<(StrStore& out, const VarStore& v)
{
    // The value may hold out itself (its own text, or an array element's): print into a copy then.
    if (v.text == &out || v.type == VarStore::DATATYPE_ARRAY) {
        // The text of an element at any depth could be out, so arrays go through scratch without a
        // search for it. A string "ab" printed into its own text gives "abab".
        StrStore scratch;
        printValue(scratch, v);
        out.append(scratch.c_str(), static_cast<long long>(scratch.length));
        return out;
    }
    printValue(out, v);
    return out;
}
