// VarStore: the arithmetic and comparison operators of the script language.
//
// Each operator computes its result before it stores anything, so the right operand may be the
// left one itself or lie inside it.
#include <cstring>
#include <functional>
#include <limits>

#include "ErrorStore2.h"
#include "KyErrorNumbers.h"
#include "KyTextPredicates.h"
#include "KyWide.h"
#include "VarStore.h"

namespace {

// Two's-complement wrap instead of undefined overflow.
long long wrapAdd(long long a, long long b)
{
    return static_cast<long long>(static_cast<unsigned long long>(a) + static_cast<unsigned long long>(b));
}

// The smallest integer divided by -1 does not fit: it wraps to itself, remainder 0.
long long safeDivide(long long a, long long b)
{
    if (b == -1) return static_cast<long long>(0ULL - static_cast<unsigned long long>(a));
    return a / b;
}

long long safeModulo(long long a, long long b)
{
    if (b == -1) return 0;
    return a % b;
}

// Ordinal (code-unit) comparison; a text without buffer is empty.
int compareOrdinal(const char16_t* a, size_t al, const char16_t* b, size_t bl)
{
    const size_t n = al < bl ? al : bl;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return al == bl ? 0 : (al < bl ? -1 : 1);
}

}  // namespace

// ---- addition ----

VarStore& VarStore::op_Add(const VarStore& r)
{
    // A number plus a text is the number's text followed by that text.
    const auto appendToNumber = [&] {
        const size_t rl = r.text ? r.text->length : 0;
        StrStore* t = convertToStringAux(rl + 32);
        if (rl > 0) t->append(r.text->c_str(), static_cast<long long>(rl));
    };
    switch (type) {
    case DATATYPE_STRING: {
        StrStore* t = ensureText();
        switch (r.type) {
        case DATATYPE_STRING:
            // Appending from the own buffer is safe in StrStore::append.
            if (r.text && r.text->length > 0) t->append(r.text->c_str(), static_cast<long long>(r.text->length));
            break;
        case DATATYPE_INT64: {
            const NumberText n(static_cast<long long>(r.payload.i64));
            t->append(n.c_str(), static_cast<long long>(n.length()));
            break;
        }
        case DATATYPE_DOUBLE: {
            const NumberText n(r.payload.dbl, 2);
            t->append(n.c_str(), static_cast<long long>(n.length()));
            break;
        }
        default:
            *t << r;   // the printing form; prints through a copy when r holds t
            break;
        }
        break;
    }
    case DATATYPE_INT64:
        switch (r.type) {
        case DATATYPE_STRING: appendToNumber(); break;
        case DATATYPE_INT64: payload.i64 = wrapAdd(payload.i64, r.payload.i64); break;
        case DATATYPE_DOUBLE: payload.i64 = wrapAdd(payload.i64, truncToInt64(r.payload.dbl)); break;
        default: break;
        }
        break;
    case DATATYPE_DOUBLE:
        switch (r.type) {
        case DATATYPE_STRING: appendToNumber(); break;
        case DATATYPE_INT64: payload.dbl += static_cast<double>(r.payload.i64); break;
        case DATATYPE_DOUBLE: payload.dbl += r.payload.dbl; break;
        default: break;
        }
        break;
    default: break;
    }
    return *this;
}

// ---- division and remainder ----

VarStore& VarStore::op_Divide(const VarStore& r, ErrorStore2* errors)
{
    static const char16_t* const message = u"division by 0 (zero)";
    if (type == DATATYPE_DOUBLE) {
        double divisor;
        if (r.type == DATATYPE_INT64)
            divisor = static_cast<double>(r.payload.i64);
        else if (r.type == DATATYPE_DOUBLE)
            divisor = r.payload.dbl;
        else {
            if (errors) errors->setError(KyErr::ValueFloatDivisionByZero, message);
            return *this;
        }
        if (divisor == 0.0) {
            if (errors) errors->setError(KyErr::ValueFloatDivisionByZero, message);
            return *this;
        }
        payload.dbl /= divisor;
        return *this;
    }

    if (r.type == DATATYPE_DOUBLE) {
        const double divisor = r.payload.dbl;
        if (divisor == 0.0) {
            if (errors) errors->setError(KyErr::ValueFloatDivisionByZero, message);
            return *this;
        }
        const double dividend = type == DATATYPE_INT64 ? static_cast<double>(payload.i64) : 0.0;
        storeFloat(dividend / divisor);
        return *this;
    }

    long long divisor;
    if (r.type == DATATYPE_STRING)
        divisor = readInt32(r.text);
    else if (r.type == DATATYPE_INT64)
        divisor = r.payload.i64;
    else {
        if (errors) errors->setError(KyErr::ValueIntegerDivisionByZero, message);
        return *this;
    }
    if (divisor == 0) {
        if (errors) errors->setError(KyErr::ValueIntegerDivisionByZero, message);
        return *this;
    }
    long long dividend = 0;
    if (type == DATATYPE_INT64)
        dividend = payload.i64;
    else if (type == DATATYPE_STRING)
        dividend = readInt32(text);
    storeInt(safeDivide(dividend, divisor));
    return *this;
}

VarStore& VarStore::op_Modulo(const VarStore& r, ErrorStore2* errors)
{
    long long divisor = 0;
    switch (r.type) {
    case DATATYPE_STRING: divisor = readInt32(r.text); break;
    case DATATYPE_INT64: divisor = r.payload.i64; break;
    case DATATYPE_DOUBLE: divisor = truncToInt64(r.payload.dbl); break;
    default: break;
    }
    if (divisor == 0) {
        if (errors) errors->setError(KyErr::ValueModuloByZero, u"modulo by 0 (zero) is undefined");
        return *this;
    }
    long long dividend = 0;
    switch (type) {
    case DATATYPE_STRING: dividend = readInt32(text); break;
    case DATATYPE_INT64: dividend = payload.i64; break;
    case DATATYPE_DOUBLE: dividend = truncToInt64(payload.dbl); break;
    default: break;
    }
    storeInt(safeModulo(dividend, divisor));
    return *this;
}

// ---- equality ----

bool VarStore::op_Equality(const VarStore& r)
{
    bool result = false;
    switch (type) {
    case DATATYPE_STRING:
        switch (r.type) {
        case DATATYPE_STRING: {
            const StrStore empty(0, 0, 0);
            const StrStore& a = text ? *text : empty;
            result = a.matchNoCase(r.text ? *r.text : empty);
            break;
        }
        case DATATYPE_INT64: result = NumberText(static_cast<long long>(r.payload.i64)).equals(text, true); break;
        case DATATYPE_DOUBLE: result = NumberText(r.payload.dbl, 6).equals(text, false); break;
        default:
            r.getValueString2();   // empties r's cached text, as every text form of such a value does
            result = !text || text->length == 0;
            break;
        }
        break;
    case DATATYPE_INT64: {
        const long long a = payload.i64;
        switch (r.type) {
        case DATATYPE_STRING: result = a == readInt32(r.text); break;
        case DATATYPE_INT64: result = a == r.payload.i64; break;
        case DATATYPE_DOUBLE: result = a == truncToInt64(r.payload.dbl); break;
        default: result = a == 0; break;
        }
        break;
    }
    case DATATYPE_DOUBLE: {
        const double a = payload.dbl;
        switch (r.type) {
        case DATATYPE_INT64: result = a == static_cast<double>(r.payload.i64); break;
        case DATATYPE_DOUBLE: result = a == r.payload.dbl; break;
        default: result = a == 0.0; break;   // a string right operand counts as 0.0
        }
        break;
    }
    default:
        switch (r.type) {
        case DATATYPE_STRING: result = readInt32(r.text) == 0; break;
        case DATATYPE_INT64: result = r.payload.i64 == 0; break;
        case DATATYPE_DOUBLE: result = truncToInt64(r.payload.dbl) == 0; break;
        default: result = true; break;
        }
        break;
    }
    storeInt(result ? 1 : 0);
    return result;
}

bool VarStore::op_Equality(const StrStore& t)
{
    bool result;
    switch (type) {
    case DATATYPE_STRING: {
        const StrStore empty(0, 0, 0);
        result = (text ? *text : empty).matchNoCase(t);
        break;
    }
    case DATATYPE_INT64: result = payload.i64 == KyStuff::getInt(t.buffer); break;
    case DATATYPE_DOUBLE: result = payload.dbl == readFloat(t.buffer); break;
    default: result = KyStuff::getInt(t.buffer) == 0; break;
    }
    storeInt(result ? 1 : 0);
    return result;
}

namespace {
long long integerReading(const VarStore& v)
{
    switch (v.type) {
    case VarStore::DATATYPE_STRING: return VarStore::readInt32(v.text);
    case VarStore::DATATYPE_INT64: return v.payload.i64;
    case VarStore::DATATYPE_DOUBLE: return VarStore::truncToInt64(v.payload.dbl);
    default: return 0;
    }
}
}  // namespace

bool VarStore::op_Inequality(const VarStore& r)
{
    bool result;
    if (type == DATATYPE_STRING && r.type == DATATYPE_STRING) {
        const StrStore empty(0, 0, 0);
        result = !(text ? *text : empty).matchNoCase(r.text ? *r.text : empty);
    } else {
        result = integerReading(*this) != integerReading(r);
    }
    storeInt(result ? 1 : 0);
    return result;
}

bool VarStore::op_IdenticalAux(const VarStore& r) const
{
    if (type != r.type) return false;
    switch (type) {
    case DATATYPE_UNDEFINED: return true;
    case DATATYPE_STRING: {
        const size_t al = text ? text->length : 0;
        const size_t bl = r.text ? r.text->length : 0;
        if (al != bl) return false;
        return al == 0 || std::memcmp(text->buffer, r.text->buffer, al * sizeof(char16_t)) == 0;
    }
    case DATATYPE_INT64:
    case DATATYPE_NODEPTR: return payload.bits == r.payload.bits;
    case DATATYPE_DOUBLE: return payload.dbl == r.payload.dbl;
    case DATATYPE_LOCATION: return *payload.location == *r.payload.location;
    default: return false;
    }
}

// ---- ordering ----

namespace {

template <typename Op>
bool orderCompare(const VarStore& l, const VarStore& r, Op op)
{
    switch (l.type) {
    case VarStore::DATATYPE_STRING: {
        const char16_t* a = l.text ? l.text->c_str() : u"";
        const size_t al = l.text ? l.text->length : 0;
        switch (r.type) {
        case VarStore::DATATYPE_STRING:
            return op(compareOrdinal(a, al, r.text ? r.text->c_str() : u"", r.text ? r.text->length : 0), 0);
        case VarStore::DATATYPE_INT64: {
            const VarStore::NumberText n(static_cast<long long>(r.payload.i64));
            return op(compareOrdinal(a, al, n.c_str(), n.length()), 0);
        }
        case VarStore::DATATYPE_DOUBLE: {
            const VarStore::NumberText n(r.payload.dbl, 6);
            return op(compareOrdinal(a, al, n.c_str(), n.length()), 0);
        }
        default: {
            // Reading the text form empties r's cache; a comparison does it before it reads l.
            const StrStore* t = r.getValueString2();
            a = l.text ? l.text->c_str() : u"";
            return op(compareOrdinal(a, l.text ? l.text->length : 0, t->c_str(), t->length), 0);
        }
        }
    }
    case VarStore::DATATYPE_INT64: {
        const long long a = l.payload.i64;
        switch (r.type) {
        case VarStore::DATATYPE_STRING: return op(a, VarStore::readInt32(r.text));
        case VarStore::DATATYPE_INT64: return op(a, static_cast<long long>(r.payload.i64));
        case VarStore::DATATYPE_DOUBLE: return op(a, VarStore::truncToInt64(r.payload.dbl));
        default: return op(a, 0LL);
        }
    }
    case VarStore::DATATYPE_DOUBLE: {
        const double a = l.payload.dbl;
        switch (r.type) {
        case VarStore::DATATYPE_INT64: return op(a, static_cast<double>(r.payload.i64));
        case VarStore::DATATYPE_DOUBLE: return op(a, r.payload.dbl);
        default: return op(a, 0.0);
        }
    }
    default: return false;
    }
}

}  // namespace

bool VarStore::operator>(const VarStore& r) const { return orderCompare(*this, r, std::greater<>()); }
bool VarStore::operator>=(const VarStore& r) const { return orderCompare(*this, r, std::greater_equal<>()); }
bool VarStore::operator<(const VarStore& r) const { return orderCompare(*this, r, std::less<>()); }
bool VarStore::operator<=(const VarStore& r) const { return orderCompare(*this, r, std::less_equal<>()); }

// ---- increment ----

long long VarStore::incrementValue(long long n)
{
    long long v;
    switch (type) {
    case DATATYPE_UNDEFINED:
    case DATATYPE_ARRAY: v = n; break;
    case DATATYPE_STRING: v = wrapAdd(readInt32(text), n); break;
    case DATATYPE_INT64: v = wrapAdd(payload.i64, n); break;
    default: throw Exception(KyErr::text(KyErr::ValueUnknownOperator));
    }
    storeInt(v);
    return v;
}
