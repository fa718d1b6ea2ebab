/*
 * Cuts, quotes and stores UTF-16 texts, and picks the conversion flags for a code page.
 * outputString appends to its StrStore, so pieces can be gathered in one string, while
 * getMidString replaces the content. saveW writes the record that String::load reads, so the
 * version word and the count must keep the same form in both.
 */
#include "KyWords.h"

#include <bit>
#include <cstdint>

#include "KyBinaryIO.h"
#include "KyWide.h"

namespace KyStuff {

void getMidString(StrStore& out, const StringBase& text, long long first, long long last)
{
    const size_t len = text.length;
    if (!text.buffer || len == 0) {
        out.reset();
        return;
    }
    const size_t from = first < 0 ? 0 : static_cast<size_t>(first);
    // Clamped to the last index, so a first beyond the end leaves from > to and gives the empty
    // text. For "abcdef", 1 to 3 gives "bcd" and 1 to -1 gives "bcdef".
    const size_t to = last < 0 || static_cast<unsigned long long>(last) >= len ? len - 1 : static_cast<size_t>(last);
    if (from > to) {
        out.reset();
        return;
    }
    // Safe when out is text: setting from the own text honours the count.
    out.setStringAndStringLength(text.buffer + from, static_cast<long long>(to - from + 1));
}

StrStore getFunctionName(const char16_t* text)
{
    StrStore name;
    if (!text)
        return name;
    const char16_t* paren = KyWide::chr(text, u'(');
    if (paren && paren > text)
        name.append(text, paren - text);
    return name;
}

void outputString(StrStore& out, const char16_t* text)
{
    out << u'"';
    if (text) {
        const char16_t* run = text;
        // Plain characters are gathered from run on and appended in one piece at an escape or the
        // NUL, so a"b goes out as a, then \", then b.
        for (const char16_t* p = text;; ++p) {
            const char16_t c = *p;
            const char16_t* escape = nullptr;
            switch (c) {
            case u'\t': escape = u"\\t"; break;
            case u'\n': escape = u"\\n"; break;
            case u'\r': escape = u"\\r"; break;
            case u'"': escape = u"\\\""; break;
            case u'\\': escape = u"\\\\"; break;
            default: break;
            }
            if (escape || c == 0) {
                if (p > run)
                    out.append(run, p - run);
                if (c == 0)
                    break;
                out << escape;
                run = p + 1;
            }
        }
    }
    out << u'"';
}

unsigned long get_dwFlags(codepage_t codePage, unsigned long flags)
{
    switch (codePage) {
    // The system's conversions refuse flags other than 0 for these code pages.
    case 42:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 65000:
        return 0;
    case 54936:
    case 65001:
        // Just the value 8 on its own is passed; 8 combined with another bit gives 0.
        return flags == 8 ? 8 : 0;
    default:
        if (codePage >= 57002 && codePage <= 57011)
            return 0;
        return flags;
    }
}

bool saveW(std::FILE* file, const char16_t* text, unsigned long long count, bool withVersion)
{
    if (!file)
        return false;
    // A count cut to 32 bits would not read back as the text written.
    if (count > UINT32_MAX || (count && !text))
        return false;
    if (withVersion && !writeUInt32LE(file, 2))
        return false;
    if (!writeUInt32LE(file, static_cast<uint32_t>(count)))
        return false;
    if (count == 0)
        return true;
    // On a little-endian machine the units in memory are already the bytes to store.
    if constexpr (std::endian::native == std::endian::little) {
        return std::fwrite(text, sizeof(char16_t), count, file) == count;
    } else {
        unsigned char chunk[4096];
        size_t used = 0;
        for (unsigned long long i = 0; i < count; ++i) {
            chunk[used++] = static_cast<unsigned char>(text[i]);
            chunk[used++] = static_cast<unsigned char>(text[i] >> 8);
            // The chunk size is even, so two bytes fit whenever used is below it. The last unit
            // flushes a partly filled chunk.
            if (used == sizeof chunk || i + 1 == count) {
                if (std::fwrite(chunk, 1, used, file) != used)
                    return false;
                used = 0;
            }
        }
        return true;
    }
}

}  // namespace KyStuff
