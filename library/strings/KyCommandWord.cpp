/*
 * Writes words into command lines and takes them off again. Both directions test white space with
 * KyWide::isSpace and pair up double quotes, so a change to either rule must be made on both
 * sides, or words no longer survive the round trip.
 */
#include "KyCommandWord.h"

#include "KyWide.h"

namespace KyCommandWord {

std::u16string quote(std::u16string_view word)
{
    // Any white space that next() splits at is quoted, not only blanks and tabs.
    bool needsQuotes = word.empty();
    for (char16_t c : word)
        needsQuotes = needsQuotes || c == u'"' || KyWide::isSpace(c);
    if (!needsQuotes)
        return std::u16string(word);
    return quoteAlways(word);
}

std::u16string quoteAlways(std::u16string_view word)
{
    std::u16string out;
    out.reserve(word.size() + 2);
    out += u'"';
    for (char16_t c : word) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

void append(std::u16string& line, std::u16string_view word)
{
    if (!line.empty())
        line += u' ';
    line += quote(word);
}

bool next(std::u16string& text, std::u16string& word)
{
    word.clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && KyWide::isSpace(text[i]))
        ++i;
    if (i == n) {
        text.clear();
        return false;
    }
    bool quoted = false;
    for (; i < n; ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            // The second quote is skipped as well, so "a""b" gives a"b. Outside a quoted part a
            // pair opens and closes instead, so "" gives an empty word and still returns true.
            if (quoted && i + 1 < n && text[i + 1] == u'"') {
                word += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && KyWide::isSpace(c)) {
            break;
        } else {
            word += c;
        }
    }
    // A quote left open has by now taken in everything to the end of the text, without an error.
    text.erase(0, i);
    return true;
}

bool next(StrStore& text, StrStore& word)
{
    std::u16string rest(text.c_str(), text.getLength());
    std::u16string taken;
    const bool found = next(rest, taken);
    text.setStringAndStringLength(rest.c_str(), static_cast<long long>(rest.size()));
    word.setStringAndStringLength(taken.c_str(), static_cast<long long>(taken.size()));
    return found;
}

}  // namespace KyCommandWord
