/*
 * Escapes characters that have a meaning in HTML, defines the XML name table and tests texts for
 * hexadecimal digits. The escaper scans twice with one shared lookup, first to count and measure,
 * then to build the result. The hex test strips prefixes, measures the run and only then applies
 * the remaining flag conditions, so count and info are filled in even when one of those conditions
 * fails.
 */
#include "KyCharRef.h"

#include "KyWide.h"

const char16_t* const entarray_XML[6] = {u"quot", u"amp", u"apos", u"lt", u"gt", u""};
const char16_t entintarray_XML[6] = {u'"', u'&', u'\'', u'<', u'>', 0xFFFF};

namespace KyStuff {

StrStore& replaceHTMLSpecialCharsEx(StrStore& out, const StringBase& source, unsigned long long* count,
                                    unsigned int flags)
{
    if (count) *count = 0;
    const bool same = static_cast<const StringBase*>(&out) == &source;
    if (source.length == 0 || !source.buffer) {
        if (!same) out.reset();
        return out;
    }

    const bool lt = !(flags & 0x2) || (flags & 0x8);
    const bool gt = !(flags & 0x2);
    const bool quot = !(flags & 0x4);
    const char16_t* apos = nullptr;
    if ((flags & 0x10) && !(flags & 0x4)) apos = (flags & 0x20) ? u"&apos;" : u"&#39;";

    auto replacementOf = [&](char16_t c) -> const char16_t* {
        switch (c) {
        case u'&': return u"&amp;";
        case u'<': return lt ? u"&lt;" : nullptr;
        case u'>': return gt ? u"&gt;" : nullptr;
        case u'"': return quot ? u"&quot;" : nullptr;
        case u'\'': return apos;
        default: return nullptr;
        }
    };

    // Each character is escaped at most once, so one pass gives what the replacements in turn
    // ('&' first) would give.
    const char16_t* text = source.buffer;
    const size_t n = source.length;
    size_t extra = 0;
    unsigned long long escaped = 0;
    for (size_t i = 0; i < n; ++i)
        if (const char16_t* r = replacementOf(text[i])) {
            // The character itself is already counted in n, so only the growth is added: '&'
            // becoming "&amp;" adds 4.
            extra += KyWide::len(r) - 1;
            ++escaped;
        }
    if (count) *count = escaped;
    if (escaped == 0) {
        if (!same) out = source;
        return out;
    }

    // Built apart from out, because out may be the source whose buffer is still being read.
    StrStore result(0, n + extra + 1);
    size_t copied = 0;
    for (size_t i = 0; i < n; ++i) {
        const char16_t* r = replacementOf(text[i]);
        if (!r) continue;
        // Unescaped stretches are copied in one piece: "a<b" appends "a", then "&lt;", and the
        // tail "b" after the loop.
        if (i > copied) result.append(text + copied, static_cast<long long>(i - copied));
        result << r;
        copied = i + 1;
    }
    if (n > copied) result.append(text + copied, static_cast<long long>(n - copied));
    out = std::move(result);
    return out;
}

bool isHexString(const char16_t* text, unsigned long long* count, unsigned int* info, unsigned int flags)
{
    unsigned long long countLocal = 0;
    unsigned int infoLocal = 0;
    if (!count) count = &countLocal;
    if (!info) info = &infoLocal;

    // Runs at most twice: stripping "##" clears 0x4, and the second pass refuses a text with
    // nothing after it.
    for (;;) {
        *count = 0;
        *info = 0;
        if (!text || !*text) return false;
        if (!(flags & 0x4)) break;
        if (text[0] != u'#' || text[1] != u'#') return false;
        text += 2;
        flags = (flags & ~(0x4u | 0x10u | 0x100u)) | 0x100u;
    }

    unsigned int gathered = (flags & 0x100) ? 0x2u : 0u;
    if (flags & (0x10 | 0x200)) {
        if (*text == u'#') {
            ++text;
            gathered |= 0x2;
        } else if (flags & 0x200) {
            return false;
        }
    }

    const char16_t* p = text;
    for (; *p; ++p) {
        if (KyWide::isXDigit(*p)) continue;
        // The letter counts towards the run: "#FFOO00" with flag 0x10 gives count 6 and info 0x3.
        if (!(flags & 0x1) && (*p == u'o' || *p == u'O')) {
            gathered |= 0x1;
            continue;
        }
        break;
    }
    const auto run = static_cast<unsigned long long>(p - text);
    *count = run;
    *info = gathered;

    if (run == 0) return false;
    if ((flags & 0x2) && *p) return false;
    if ((flags & 0x8) && run != 6) return false;
    // Unlike 0x1, which ends the run at the letter, this refuses the text: "12o4" passes with
    // count 2 under 0x1, but fails with count 4 under 0x20.
    if ((flags & 0x20) && (gathered & 0x1)) return false;
    if ((flags & 0x40) && !(gathered & 0x2)) return false;
    if ((flags & 0x80) && run != 3 && run != 6) return false;
    return true;
}

}  // namespace KyStuff
