// Typed values read from and written as JSON text.
//
// The reader is a recursive-descent reader working in place on the wide text. It is lenient where
// the script language's users have relied on it (a trailing comma, leading zeros, "1e", a value
// followed by anything) and strict where a value could be lost: integers keep all 64 bits, and
// nesting is bounded so that hostile input cannot exhaust the stack.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "ErrorStore2.h"
#include "FileStore.h"
#include "KyWide.h"
#include "StrStore.h"
#include "StrStoreEx.h"
#include "VarStore.h"

namespace {

static_assert(VarStore::JSONMaxDepth == 1000, "the error text names the limit");
const char16_t* const TooDeepText = u"JSON text nested deeper than 1000 arrays and objects";

void skipSpace(const char16_t*& p)
{
    while (KyWide::isSpace(*p))
        ++p;
}

// Reads the quoted string at p (on its opening quote) into out; p ends just after the closing
// quote. The escapes are JSON_get_string's, lenient ones included (an unknown escape keeps its
// backslash, an escaped U+0000 adds nothing, surrogates are taken unit by unit). Only U+0000 to
// U+001F are refused unescaped: JSON allows U+007F to U+009F as they are.
bool readString(StrStore& out, const char16_t*& p)
{
    const char16_t* q = p + 1;
    const char16_t* run = q;   // start of the characters not yet copied
    auto flush = [&](const char16_t* upTo) {
        if (upTo > run) out.append(run, upTo - run);
    };
    for (;;) {
        const char16_t c = *q;
        if (c == u'"') {
            flush(q);
            p = q + 1;
            return true;
        }
        if (c < 0x20) return false;   // the end of the text included
        if (c != u'\\') {
            ++q;
            continue;
        }
        flush(q);
        if (q[1] == u'u') {
            if (!(KyWide::isXDigit(q[2]) && KyWide::isXDigit(q[3]) && KyWide::isXDigit(q[4]) && KyWide::isXDigit(q[5])))
                return false;
            const auto unit = static_cast<char16_t>(KyWide::hexValue(q[2]) << 12 | KyWide::hexValue(q[3]) << 8
                                                    | KyWide::hexValue(q[4]) << 4 | KyWide::hexValue(q[5]));
            if (unit != 0) out << unit;
            q += 6;
            run = q;
            continue;
        }
        const char16_t decoded = StrStore::JSON_escaped_char(q[1]);
        if (!decoded) {
            // The backslash stays and what follows is read as ordinary text.
            out << u'\\';
            ++q;
            run = q;
            continue;
        }
        out << decoded;
        q += 2;
        run = q;
    }
}

// The decimal exponent of the first significant digit of a number whose digits start at p
// (saturated far beyond the range of double). Only called for a number that has one.
long long decimalMagnitude(const char* p, const char* end)
{
    long long magnitude = 0;
    bool found = false;
    long long integerDigits = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        if (found || *p != '0') {
            found = true;
            ++integerDigits;
        }
        ++p;
    }
    if (found) {
        magnitude = integerDigits - 1;
    } else if (p < end && *p == '.') {
        ++p;
        long long zeros = 0;
        while (p < end && *p == '0') {
            ++zeros;
            ++p;
        }
        magnitude = -(zeros + 1);
    }
    while (p < end && ((*p >= '0' && *p <= '9') || *p == '.'))
        ++p;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        long long exponent = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            if (exponent < 1000000000LL) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

// The float reading of the number text first..last (exclusive): optional sign, digits with an
// optional fraction and exponent; no number gives 0.0. Out of range gives infinity or zero.
double readJsonFloat(const char16_t* first, const char16_t* last)
{
    // The number's characters are all ASCII (digits, signs, ".", "e", "E").
    std::string text(static_cast<size_t>(last - first), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(first[i]);
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.')) return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return 0.0;
    if (result.ec == std::errc::result_out_of_range) value = decimalMagnitude(p, result.ptr) < 0 ? 0.0 : HUGE_VAL;
    return negative ? -value : value;
}

// The number text first..last (exclusive) holds only an optional minus sign and digits. False
// when it does not fit in 64 bits.
bool readJsonInt64(const char16_t* first, const char16_t* last, long long& out)
{
    const bool negative = first < last && *first == u'-';
    if (negative) ++first;
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    unsigned long long value = 0;
    for (; first < last; ++first) {
        const unsigned digit = static_cast<unsigned>(*first - u'0');
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = negative ? static_cast<long long>(0 - value) : static_cast<long long>(value);
    return true;
}

// Keeps the nesting count of the shared state right on every way out of an array or object.
class DepthGuard {
public:
    explicit DepthGuard(VarStore::SetValueFromJSONArgsClass& state) : state(state) { ++state.depth; }
    ~DepthGuard() { --state.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    VarStore::SetValueFromJSONArgsClass& state;
};

bool readAndReport(VarStore& value, VarStore::SetValueFromJSONArgsClass& state, const char16_t* start,
                   ErrorStore2* errors)
{
    if (value.setValueFromJSON(state, 0)) return true;
    if (errors) {
        if (state.error) {
            errors->setError(ErrorStore2::TextOnly, state.error);
        } else {
            const auto at = static_cast<long long>(state.position - start) + 1;
            errors->setError(ErrorStore2::TextOnly, KyWide::format(u"JSON text not valid at character %I64d", at).c_str());
        }
    }
    return false;
}

void appendAscii(StrStore& out, const char* first, const char* last)
{
    char16_t wide[64];
    size_t n = 0;
    for (; first < last && n < sizeof wide / sizeof wide[0]; ++first)
        wide[n++] = static_cast<char16_t>(static_cast<unsigned char>(*first));
    out.append(wide, static_cast<long long>(n));
}

}  // namespace

// ---- reading ----

bool VarStore::setValueFromJSON(const char16_t* json, ErrorStore2* errors)
{
    if (!json) return false;
    SetValueFromJSONArgsClass state;
    state.position = json;
    return readAndReport(*this, state, json, errors);
}

bool VarStore::setValueFromJSON(const StrStoreEx& json, ErrorStore2* errors)
{
    SetValueFromJSONArgsClass state;
    state.source = &json;
    state.position = json.c_str();
    return readAndReport(*this, state, state.position, errors);
}

bool VarStore::setValueFromJSON(const FileStore& file, ErrorStore2* errors)
{
    StrStoreEx whole;
    file.getWholeFileWithLoc(whole, 0);
    return setValueFromJSON(whole, errors);
}

bool VarStore::setValueFromJSON(SetValueFromJSONArgsClass& state, unsigned int flags)
{
    reset();
    if (!state.position) return false;
    const char16_t*& p = state.position;
    skipSpace(p);
    const char16_t c = *p;

    if (c == u'"') {
        StrStore* out = makeAndGetString2();
        return readString(*out, p);
    }

    if (c == u'-' || (c >= u'0' && c <= u'9')) {
        const char16_t* first = p;
        const char16_t* q = p + 1;
        bool integer = true;
        for (;;) {
            while (KyWide::isDigit(*q))
                ++q;
            if (*q == u'+' || *q == u'-' || *q == u'.' || *q == u'E' || *q == u'e') {
                integer = false;
                ++q;
                continue;
            }
            break;
        }
        long long whole = 0;
        if (integer && readJsonInt64(first, q, whole))
            setValueInt(whole);
        else
            setValueFloat(readJsonFloat(first, q));   // a fraction, an exponent, or beyond 64 bits
        p = q;
        return true;
    }

    if (c == u'[' || c == u'{') {
        const bool object = c == u'{';
        const char16_t close = object ? u'}' : u']';
        if (state.depth >= JSONMaxDepth) {
            state.error = TooDeepText;
            return false;
        }
        const DepthGuard guard(state);
        ++p;
        skipSpace(p);
        setDataTypeAux(DATATYPE_ARRAY);
        for (;;) {
            skipSpace(p);
            if (*p == close) {
                ++p;
                return true;
            }
            VarStore* element = nullptr;
            if (object) {
                VarStore key;
                if (!key.setValueFromJSON(state, flags) || !key.isString()) return false;
                skipSpace(p);
                if (*p != u':') return false;
                ++p;
                skipSpace(p);
                element = getVarAtIndex_WithCreate_WithKey(key, VarStore::KeyEmptyAllowed);
            } else {
                element = getVarAtIndex_WithCreate(static_cast<long long>(payload.array->nextIndex));
            }
            if (!element || !element->setValueFromJSON(state, flags)) return false;
            skipSpace(p);
            if (*p == u',') {
                ++p;
                continue;
            }
            if (*p == close) {
                ++p;
                return true;
            }
            return false;
        }
    }

    if (c == u't' && KyWide::ncmp(p, u"true", 4) == 0) {
        setValueInt(1);
        p += 4;
        return true;
    }
    if (c == u'f' && KyWide::ncmp(p, u"false", 5) == 0) {
        setValueInt(0);
        p += 5;
        return true;
    }
    if (c == u'n' && KyWide::ncmp(p, u"null", 4) == 0) {
        p += 4;
        return true;
    }
    return false;
}

// ---- writing ----

StrStore& StrStore::JSON_append(const StrStore& s)
{
    if (&s == this) {
        const StrStore copy(s);
        return JSON_append(copy);
    }
    *this << u'"';
    const char16_t* text = s.c_str();
    const size_t n = s.length;
    size_t run = 0;   // start of the characters not yet copied
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        const char16_t* escape = nullptr;
        char16_t hex[7];
        switch (c) {
        case u'\\': escape = u"\\\\"; break;
        case u'"': escape = u"\\\""; break;
        case u'/': escape = u"\\/"; break;
        case 0x08: escape = u"\\b"; break;
        case 0x0C: escape = u"\\f"; break;
        case 0x0A: escape = u"\\n"; break;
        case 0x0D: escape = u"\\r"; break;
        case 0x09: escape = u"\\t"; break;
        default:
            // Written raw, these would make the text unreadable to JSON readers, this one included.
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
                static const char16_t digits[] = u"0123456789ABCDEF";
                hex[0] = u'\\';
                hex[1] = u'u';
                hex[2] = u'0';
                hex[3] = u'0';
                hex[4] = digits[(c >> 4) & 0xF];
                hex[5] = digits[c & 0xF];
                hex[6] = 0;
                escape = hex;
            }
            break;
        }
        if (!escape) continue;
        if (i > run) append(text + run, static_cast<long long>(i - run));
        *this << escape;
        run = i + 1;
    }
    if (n > run) append(text + run, static_cast<long long>(n - run));
    *this << u'"';
    return *this;
}

void VarStore::getValueAsJSON(StrStore& out, bool append) const
{
    if (!append) out.reset();
    switch (type) {
    case DATATYPE_STRING:
        if (text)
            out.JSON_append(*text);
        else
            out << u"\"\"";
        return;
    case DATATYPE_INT64: {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, payload.i64);
        appendAscii(out, digits, result.ptr);
        return;
    }
    case DATATYPE_DOUBLE: {
        // JSON has no NaN or infinity.
        if (!std::isfinite(payload.dbl)) {
            out << u"null";
            return;
        }
        // Fifteen significant digits (the %.15g form: 1000000, 0.1, 1e+20) when they read back as
        // the same double; otherwise the shortest text that does, so that no value loses precision.
        char digits[64];
        auto result = std::to_chars(digits, digits + sizeof digits, payload.dbl, std::chars_format::general, 15);
        double back = 0.0;
        std::from_chars(digits, result.ptr, back);
        if (back != payload.dbl) result = std::to_chars(digits, digits + sizeof digits, payload.dbl);
        appendAscii(out, digits, result.ptr);
        return;
    }
    case DATATYPE_ARRAY: {
        const ArrayData* array = payload.array;
        if (array->keys) {
            out << u'{';
            bool first = true;
            const size_t count = array->keys->size();
            for (size_t i = 0; i < count; ++i) {
                const StrStore_WithCounter* key = array->keys->at(i);
                if (!key) continue;
                if (!first) out << u',';
                first = false;
                out.JSON_append(*key);
                out << u':';
                if (const VarStore* element = array->values.at(key->counter))
                    element->getValueAsJSON(out, true);
                else
                    out << u"null";
            }
            out << u'}';
            return;
        }
        out << u'[';
        for (uint64_t i = 0; i < array->nextIndex; ++i) {
            if (i > 0) out << u',';
            if (const VarStore* element = array->values.at(i))
                element->getValueAsJSON(out, true);
            else
                out << u"null";
        }
        out << u']';
        return;
    }
    default:
        out << u"null";
        return;
    }
}
