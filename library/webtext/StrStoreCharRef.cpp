// StrStore members that decode and encode HTML and XML character references.
#include <algorithm>

#include "KyCharRef.h"
#include "KyEntityTable.h"
#include "KyTextPool.h"
#include "KyWide.h"
#include "StrStore.h"
#include "UniCodeRangeClass.h"

#include "KyCharRefTables.inc"

namespace {

// The texts are packed at compile time into one character block with a pair of offsets per row.
// entity_newHTML5 keeps only those offsets, and name() and codePoints() turn them back into
// pointers into newHTML5Pool, so rows and pool must come from the same packing.
constexpr auto newHTML5Packed = KyTextPool::pack<KyTextPool::poolSize(entityNewHTML5Texts())>(entityNewHTML5Texts());
constexpr auto newHTML5Pool = newHTML5Packed.text;

}  // namespace

// Being constinit, the table is filled before any dynamic initializer runs, so start-up code may
// search it. It holds one row more than EntityNewHTML5Count: the binary search leaves that row
// out, and findNewHTML5 stops at a row with an empty name.
constinit const std::array<StrStore::EntityNewHTML5Row, StrStore::EntityNewHTML5Count + 1> StrStore::entity_newHTML5 = [] {
    std::array<EntityNewHTML5Row, EntityNewHTML5Count + 1> rows{};
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = {newHTML5Packed.offsets[i][0], newHTML5Packed.offsets[i][1]};
    return rows;
}();

const char16_t* StrStore::EntityNewHTML5Row::name() const
{
    return KyTextPool::at(newHTML5Pool.data(), nameAt);
}

const char16_t* StrStore::EntityNewHTML5Row::codePoints() const
{
    return KyTextPool::at(newHTML5Pool.data(), codePointsAt);
}

namespace {

// Longer than the longest name of the entity table; a longer body cannot be a named reference.
constexpr size_t MaxEntityNameLength = 40;

// Tests whether text begins with one of the legacy names, case-sensitively and whatever follows
// the name. The list must end in an empty string, which is what stops the loop.
bool startsWithLegacyName(const char16_t* text)
{
    for (const char16_t* const* name = StrStore::entity_legacy; **name; ++name) {
        if ((*name)[0] != text[0]) continue;
        const size_t n = KyWide::len(*name);
        if (KyWide::ncmp(text, *name, n) == 0) return true;
    }
    return false;
}

// The first row of entity_newHTML5 whose name equals name without regard to case, or null.
const StrStore::EntityNewHTML5Row* findNewHTML5NoCase(const char16_t* name)
{
    const StrStore::EntityNewHTML5Row* first = StrStore::entity_newHTML5.data();
    const StrStore::EntityNewHTML5Row* last = first + StrStore::EntityNewHTML5Count;
    // The binary search needs the rows sorted by the same case-blind order that icmp gives.
    // lower_bound lands on the first of several names that differ only in case, and findNewHTML5
    // relies on that when it walks forward.
    const auto* row = std::lower_bound(first, last, name, [](const StrStore::EntityNewHTML5Row& r, const char16_t* key) {
        return KyWide::icmp(r.name(), key) < 0;
    });
    return row != last && KyWide::icmp(row->name(), name) == 0 ? row : nullptr;
}

// Exact-case lookup. Names that differ only in case stand next to each other, so it starts at the
// first case-blind match and steps on while the names still match that way. The empty-name test
// keeps it from leaving the table at its end.
const StrStore::EntityNewHTML5Row* findNewHTML5(const char16_t* name)
{
    for (const auto* row = findNewHTML5NoCase(name); row && *row->name() && KyWide::icmp(row->name(), name) == 0; ++row)
        if (KyWide::cmp(row->name(), name) == 0) return row;
    return nullptr;
}

// Whether a numeric reference may produce cp when references are checked.
bool isAllowedCodePoint(char32_t cp)
{
    // The size test comes before the lookup because the table covers only the low code points.
    // Above it, noncharacters are refused by computation instead.
    if (cp < UniCodeRangeClass::MapDisallowedSize) {
        if (UniCodeRangeClass::map_disallowed[cp] == 1) return false;
    } else if (KyUnicode::isNoncharacter(cp)) {
        return false;
    }
    // A code point that was not refused above must still be marked as valid: by a nonzero map
    // entry in the low range, by isValidCodePointAux beyond it.
    if (cp < UniCodeRangeClass::MapSize) return UniCodeRangeClass::map[cp] != 0;
    return UniCodeRangeClass::isValidCodePointAux(cp);
}

void appendReference(StrStore& out, unsigned int value)
{
    // Sixteen units hold the longest possible result: "&#-2147483648;" is 14 characters and a NUL.
    char16_t buf[16];
    KyWide::formatTo(buf, sizeof buf / sizeof buf[0], u"&#%d;", static_cast<int>(value));
    out << buf;
}

}  // namespace

// Returns true when the '&' at amp cannot start a reference. A run of letters and digits closed by
// ';' may be one, and so may a run that starts with a legacy name even without the ';'. next
// receives the last character of a run found harmless, otherwise amp itself.
bool StrStore::replaceCharacterReferences_IsNonAmbiguous(const char16_t* amp, const char16_t*& next)
{
    const char16_t c = amp[1];
    if (KyWide::isAsciiAlnum(c)) {
        const char16_t* p = amp + 1;
        while (KyWide::isAsciiAlnum(*p)) ++p;
        next = amp;
        if (*p == u';') return false;
        // The run must have at least two characters and begin with a letter before the list of
        // legacy names is searched.
        if (KyWide::isAsciiAlpha(c) && p - (amp + 1) >= 2 && startsWithLegacyName(amp + 1)) return false;
        next = p - 1;
        return true;
    }
    next = amp;
    // "&#" always counts as a possible reference, whatever follows; the decoder decides later. An
    // '&' before a space or at the end of the text is plain text.
    return c != u'#';
}

// Stops at the first '&' that may start a reference and reports its position through first, which
// is left untouched when there is none. replaceCharacterReferences starts its work from that
// position.
bool StrStore::replaceCharacterReferences_HasReferences(const char16_t* text, const char16_t** first)
{
    if (!text) return false;
    for (const char16_t* p = text; *p; ++p) {
        if (*p != u'&') continue;
        const char16_t* next = nullptr;
        if (!replaceCharacterReferences_IsNonAmbiguous(p, next)) {
            if (first) *first = p;
            return true;
        }
    }
    return false;
}

// Decodes the references in place. Text between them is copied in runs from copyStart, and this
// string is replaced only if at least one reference was decoded. Bit 0x02 asks for the number of
// failures and wins over 0x10, which asks for the number of replacements; with neither the result
// is 0.
long long StrStore::replaceCharacterReferences(unsigned int flags)
{
    const char16_t* first = nullptr;
    if (!buffer || length == 0 || !replaceCharacterReferences_HasReferences(buffer, &first)) return 0;

    // The caller's bits are not the decoder's: 0x08 (no-break space to space) passes as it is,
    // while 0x20 becomes the decoder's 0x01, which limits names to the XML list.
    const unsigned int decoderFlags = (flags & 0x08) | ((flags & 0x20) ? 0x01u : 0u);
    StrStore result(0, length + 1);
    size_t copyStart = 0;
    long long replaced = 0;
    long long failed = 0;
    for (size_t i = static_cast<size_t>(first - buffer); i < length;) {
        const char16_t* next = nullptr;
        if (buffer[i] != u'&' || replaceCharacterReferences_IsNonAmbiguous(buffer + i, next)) {
            ++i;
            continue;
        }
        if (i > copyStart) result.append(buffer + copyStart, static_cast<long long>(i - copyStart));
        copyStart = i;
        long long consumed = 0;
        if (replaceEntitiesAux(result, buffer + i + 1, consumed, decoderFlags, nullptr)) {
            ++replaced;
            // consumed leaves out the '&', hence the extra 1. In "a&#65;b" the '&' is at 1 and
            // consumed is 4, so the scan goes on at 6, the 'b'.
            i += 1 + static_cast<size_t>(consumed);
            copyStart = i;
        } else {
            // copyStart stays on the '&', so a reference that fails is copied unchanged with the
            // next run.
            ++failed;
            ++i;
        }
    }
    if (replaced > 0) {
        if (length > copyStart) result.append(buffer + copyStart, static_cast<long long>(length - copyStart));
        *this = std::move(result);
    }
    if (flags & 0x02) return failed;
    if (flags & 0x10) return replaced;
    return 0;
}

// Decodes one reference whose text after the '&' starts at body, and appends the result to out.
// consumed counts from body through the ';'. On failure nothing is appended, and consumed is set
// only for a well-formed number that is refused as a character, which also sets status bit 0x1.
bool StrStore::replaceEntitiesAux(StrStore& out, const char16_t* body, long long& consumed, unsigned int flags,
                                  unsigned int* status)
{
    if (status) *status = 0;
    if (!body) return false;

    // Each branch stops at the first character that cannot belong to the reference: a ';' that
    // is not there is then found wanting without scanning the rest of the text.
    if (body[0] == u'#') {
        const char16_t* p = body + 1;
        int base = 10;
        if (*p == u'x' || *p == u'X') {
            // Bit 0x80 accepts only the lowercase 'x', as XML does.
            if (*p == u'X' && (flags & 0x80)) return false;
            base = 16;
            ++p;
        }
        const char16_t* digits = p;
        while (base == 16 ? KyWide::isXDigit(*p) : KyWide::isDigit(*p)) ++p;
        if (*p != u';') return false;
        // A reference without digits, such as "&#;" or "&#x;", gets the value 0 and is refused
        // together with "&#0;".
        const int32_t value = p == digits ? 0 : KyWide::toLong(digits, nullptr, base);
        if (value <= 0) return false;
        const auto cp = static_cast<char32_t>(value);
        const long long bodyLength = (p - body) + 1;
        // Beyond U+10FFFF there is no character and no surrogate pair for it.
        if (cp > 0x10FFFF || ((flags & 0x40) && !isAllowedCodePoint(cp))) {
            consumed = bodyLength;
            if (status) *status |= 0x1;
            return false;
        }
        if (cp <= 0xFFFF) {
            out << static_cast<char16_t>(cp);
        } else {
            // Splits a supplementary character into a surrogate pair: U+1F600 leaves 0xF600, whose
            // upper ten bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            const char32_t v = cp - 0x10000;
            const char16_t pair[2] = {static_cast<char16_t>(0xD800 + ((v >> 10) & 0x3FF)),
                                      static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
            out.append(pair, 2);
        }
        consumed = bodyLength;
        return true;
    }

    // In XML mode the HTML table is never consulted: a name outside the list fails. entarray_XML
    // and entintarray_XML run in parallel, so an entry must have the same index in both.
    if (flags & 0x01) {
        for (size_t k = 0; *entarray_XML[k]; ++k) {
            if (entarray_XML[k][0] != body[0]) continue;
            char16_t c = 0;
            if (replaceEntitiesAux2(entarray_XML[k], entintarray_XML[k], body, consumed, c)) {
                out << c;
                return true;
            }
        }
        return false;
    }

    // The scan gives up after 41 characters, so a stray '&' in long text costs little, and an
    // accepted name of up to 40 fits the buffer with its NUL.
    size_t n = 0;
    while (n <= MaxEntityNameLength && body[n] && body[n] != u';') ++n;
    if (n > MaxEntityNameLength || body[n] != u';') return false;
    char16_t name[MaxEntityNameLength + 1];
    std::copy(body, body + n, name);
    name[n] = 0;
    const char16_t* chars = HTMLEntityClass::getHTMLEntityChars(name);
    if (!chars) return false;
    // Only the first character is tested; the replacement is a single ordinary space.
    if ((flags & 0x08) && chars[0] == 0x00A0) chars = u" ";
    out << chars;
    consumed = static_cast<long long>(n) + 1;
    return true;
}

bool StrStore::replaceEntitiesAux2(const char16_t* name, char16_t value, const char16_t* body, long long& consumed,
                                   char16_t& out)
{
    if (!name || !body) return false;
    const size_t n = KyWide::len(name);
    // The ';' must directly follow the name, so a listed name that is only the start of a longer
    // one does not match. body[n] can be read because the first n characters have just matched.
    if (KyWide::ncmp(body, name, n) != 0 || body[n] != u';') return false;
    consumed = static_cast<long long>(n) + 1;
    out = value;
    return true;
}

// Looks up a bare name, without '&' or ';'. chars is null when the function returns false.
bool StrStore::getHTMLEntityCodePoint(const StrStore& name, const char16_t*& chars, unsigned int flags)
{
    chars = HTMLEntityClass::getHTMLEntityChars(name.c_str());
    if (!chars) return false;
    if ((flags & 0x08) && chars[0] == 0x00A0) chars = u" ";
    return true;
}

// Finds where a reference ends. start is the index of the '&', or with bit 0x1 of the character
// after it. end becomes the index of the ';', or of the last character of the reference when there
// is none. A null text leaves the outputs as they were.
void StrStore::getReferenceStartEndIndex(const char16_t* text, long long& start, long long& end, long long* length,
                                         unsigned int flags)
{
    if (!text) return;
    long long i = start + ((flags & 0x1) ? 0 : 1);
    const char16_t c = text[i];
    if (KyWide::isAlpha(c)) {
        ++i;
        while (KyWide::isAlpha(text[i]) || KyWide::isDigit(text[i]) || text[i] == u'-' || text[i] == u'.') ++i;
    } else if (c == u'#' || ((flags & 0x2) && (c == u'x' || c == u'X' || KyWide::isDigit(c)))) {
        // Bit 0x4 takes any mix of hex digits, '#' and 'x' as one run; without it the usual order
        // of '#', 'x' and digits is required. Bit 0x2 above also lets a number start without its
        // '#'.
        if (flags & 0x4) {
            while (KyWide::isXDigit(text[i]) || text[i] == u'#' || text[i] == u'x' || text[i] == u'X') ++i;
        } else {
            if (text[i] == u'#') ++i;
            if (text[i] == u'x' || text[i] == u'X') {
                ++i;
                while (KyWide::isXDigit(text[i])) ++i;
            } else {
                while (KyWide::isDigit(text[i])) ++i;
            }
        }
    }
    end = text[i] == u';' ? i : i - 1;
    // The length includes the '&' either way: for "&amp;" start 0 and end 4 give 5, and with bit
    // 0x1 start 1 and end 4 give 5 too.
    if (length) *length = end - start + ((flags & 0x1) ? 2 : 1);
}

// Each of the bits 0x1 to 0x8 picks one entity; those not picked stay as text, and with no bits
// this is a plain assignment.
void StrStore::replaceEntitiesSimple(const char16_t* text, unsigned int flags)
{
    setString(text);
    if (flags & 0x1) replaceString(u"&amp;", u"&", true);
    if (flags & 0x2) replaceString(u"&lt;", u"<", true);
    if (flags & 0x4) replaceString(u"&gt;", u">", true);
    if (flags & 0x8) replaceString(u"&quot;", u"\"", true);
}

// With bit 0x10 a new string is stored in target without looking at its old value, and the caller
// owns it. Otherwise target must exist, or nothing happens; it may be the source itself, which is
// then changed in place.
void StrStore::replaceEntitiesSimpleEx(StrStore*& target, const StrStore& source, unsigned int flags)
{
    if (flags & 0x10) {
        target = new StrStore(source);
    } else {
        if (!target) return;
        if (target != &source) *target = source;
    }
    if (flags & 0x1) target->replaceString(u"&amp;", u"&", true);
    if (flags & 0x2) target->replaceString(u"&lt;", u"<", true);
    if (flags & 0x4) target->replaceString(u"&gt;", u">", true);
    if (flags & 0x8) target->replaceString(u"&quot;", u"\"", true);
}

void StrStore::replaceWithReferences(StrStore& out, const StrStore& source, unsigned long long* count,
                                     unsigned int flags)
{
    // reset() below would wipe the source if both were the same object, so that case works from a
    // copy.
    if (&out == &source) {
        const StrStore copy(source);
        replaceWithReferences(out, copy, count, flags);
        return;
    }
    out.reset();
    if (count) *count = 0;
    unsigned long long written = 0;
    for (size_t i = 0; i < source.length; ++i) {
        const char16_t u = source.buffer[i];
        // Without bit 0x1 every unit becomes a reference, 'a' giving "&#97;". With it, units below
        // 128 are written as they are, except a zero, which is dropped and not counted.
        if (!(flags & 0x1) || u >= 128) {
            appendReference(out, u);
            ++written;
        } else if (u != 0) {
            out << u;
        }
    }
    if (count) *count = written;
}

// True only for an exact-case match. If the name is known in another case only, properName
// receives the first such spelling; it is not written when the result is true or the name is
// unknown.
bool StrStore::isEntityNamed_NewHTML5(const char16_t* name, const char16_t** properName)
{
    if (!name) return false;
    const EntityNewHTML5Row* row = findNewHTML5NoCase(name);
    if (!row) return false;
    if (findNewHTML5(name)) return true;
    if (properName) *properName = row->name();
    return false;
}

StrStore& StrStore::getString_NewHTML5RefConsider(const KyStuff::StringBase& name)
{
    reset();
    const EntityNewHTML5Row* row = findNewHTML5(name.c_str());
    if (!row) return *this;

    StrStore decimal;
    StrStore hex;
    const char16_t* p = row->codePoints();
    // The code points are pieces split by spaces, each with an optional "U+". A row holding
    // "U+0003C U+020D2" would give "&#60;&#8402;" and "&#x3C;&#x20D2;".
    while (*p) {
        if (*p == u' ') {
            ++p;
            continue;
        }
        if (p[0] == u'U' && p[1] == u'+') p += 2;
        const char16_t* digits = p;
        while (KyWide::isXDigit(*p)) ++p;
        if (p == digits) {   // not a number: skip the piece
            while (*p && *p != u' ') ++p;
            continue;
        }
        const uint32_t value = KyWide::toULong(digits, nullptr, 16);
        char16_t buf[24];
        KyWide::formatTo(buf, sizeof buf / sizeof buf[0], u"&#%u;", static_cast<unsigned int>(value));
        decimal << buf;
        // Leading zeros are dropped, but the last digit is kept, so that a zero would still leave
        // one digit.
        const char16_t* significant = digits;
        while (significant + 1 < p && *significant == u'0') ++significant;
        hex << u"&#x";
        hex.append(significant, p - significant);
        hex << u';';
    }
    *this << u"For better compatibility, consider using \"" << decimal << u"\" or \"" << hex << u"\" instead.";
    return *this;
}

// Accepts up to six hex digits below 110000. With bit 0x1 the digits may be followed by one to
// five '?' that each stand for any digit. Empty text is refused.
bool StrStore::isUnicodeCodepoint_Hex(unsigned int flags) const
{
    if (!buffer || length == 0) return false;
    size_t digits = 0;
    while (digits < length && KyWide::isXDigit(buffer[digits])) ++digits;
    // Digits beyond six cannot make a code point; stopping here also keeps the value in range.
    if (digits > 6) return false;
    // The digits are copied so that the conversion stops after them.
    const uint32_t value = digits ? KyWide::toULong(std::u16string(buffer, digits).c_str(), nullptr, 16) : 0;
    if (digits == length) return digits <= 5 || value < 0x110000;

    if (!(flags & 0x1)) return false;
    size_t wildcards = 0;
    while (digits + wildcards < length && buffer[digits + wildcards] == u'?') ++wildcards;
    if (digits + wildcards != length || wildcards > 5 || digits + wildcards > 6) return false;
    // A six-character pattern must be able to stay below U+110000: its smallest value decides.
    if (digits + wildcards == 6) return (static_cast<uint64_t>(value) << (4 * wildcards)) < 0x110000;
    return true;
}
