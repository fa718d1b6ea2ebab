// StrStore: words, tokens, command-line arguments and small text builders.
#include <climits>
#include <cstring>

#include "KyConsole.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

// Cuts words and tokens out of text, finds, removes and adds arguments in a command line held in a
// StrStore, and builds short texts such as plurals, sizes and error messages. skipWs, skipToWs and
// findChar return the index where they stopped, which is the length when nothing was found.
// findArgument locates an argument for removeArg and getArgValue, and addBoolArg runs removeArg
// before it appends. Methods that take something off the front copy their result first and call
// dropFront last, because that call shifts the buffer they were reading.
size_t skipWs(const char16_t* s, size_t n, size_t i)
{
    while (i < n && KyWide::isSpace(s[i]))
        ++i;
    return i;
}

size_t skipToWs(const char16_t* s, size_t n, size_t i)
{
    while (i < n && !KyWide::isSpace(s[i]))
        ++i;
    return i;
}

size_t findChar(const char16_t* s, size_t n, size_t i, char16_t c)
{
    while (i < n && s[i] != c)
        ++i;
    return i;
}

// Removes the first count characters in place (buffer and capacity kept).
void dropFront(StrStore& s, size_t count)
{
    if (count == 0 || !s.buffer)
        return;
    if (count >= s.length) {
        s.reset();
        return;
    }
    // The extra character moves the terminating zero along, and memmove is needed because the two
    // ranges overlap.
    std::memmove(s.buffer, s.buffer + count, (s.length - count + 1) * sizeof(char16_t));
    s.length -= count;
}

// name (m characters) at position i of s, without regard to case.
bool wordNameAt(const char16_t* s, size_t n, size_t i, const char16_t* name, size_t m)
{
    if (i > n || n - i < m)
        return false;
    if (KyWide::toUpper(s[i]) != KyWide::toUpper(name[0]))
        return false;
    return KyWide::nicmp(s + i, name, m) == 0;
}

// The first argument of a command line that is name as a whole white-space delimited word, or a
// whole word that is name in double quotes. Words are skipped as a shell would: white space inside
// double quotes does not end one, so a quoted path that holds the name never matches.
// [start, end) is the argument, an enclosing double quote included.
bool findArgument(const char16_t* s, size_t n, const char16_t* name, size_t& start, size_t& end)
{
    const size_t m = KyWide::len(name);
    if (m == 0)
        return false;
    size_t i = skipWs(s, n, 0);
    while (i < n) {
        if (wordNameAt(s, n, i, name, m) && (i + m == n || KyWide::isSpace(s[i + m]))) {
            start = i;
            end = i + m;
            return true;
        }
        if (s[i] == u'"' && wordNameAt(s, n, i + 1, name, m)) {
            const size_t after = i + 1 + m;
            // A quote opened before the name and still open at the end of the text counts as a
            // match too.
            if (after == n) {
                start = i;
                end = n;
                return true;
            }
            if (s[after] == u'"' && (after + 1 == n || KyWide::isSpace(s[after + 1]))) {
                start = i;
                end = after + 1;
                return true;
            }
        }
        // No match here, so step over the entire word. In "a -x b" -x the quotes hold the first
        // three parts together, so the first -x is passed over and the last one is found.
        bool quoted = false;
        while (i < n && (quoted || !KyWide::isSpace(s[i]))) {
            if (s[i] == u'"')
                quoted = !quoted;
            ++i;
        }
        i = skipWs(s, n, i);
    }
    return false;
}

// Case-sensitive or case-insensitive search of what (m characters) in s from index from.
size_t findText(const char16_t* s, size_t n, size_t from, const char16_t* what, size_t m, bool noCase)
{
    if (m == 0 || m > n)
        return SIZE_MAX;
    for (size_t i = from; i + m <= n; ++i) {
        if (noCase) {
            if (KyWide::toUpper(s[i]) != KyWide::toUpper(what[0]))
                continue;
            size_t k = 1;
            while (k < m && KyWide::toLower(s[i + k]) == KyWide::toLower(what[k]))
                ++k;
            if (k == m)
                return i;
        } else if (s[i] == what[0] && std::memcmp(s + i, what, m * sizeof(char16_t)) == 0) {
            return i;
        }
    }
    return SIZE_MAX;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// words and tokens

void StrStore::getNextWord(StrStore& word, StrStore& source, unsigned int flags)
{
    // Flag 0x01 removes the word from source, 0x02 keeps spaces inside double quotes and 0x04
    // strips the quotes. With all three, "a b" c gives end = 5, first = 1 and count = 3, so word
    // is a b and source keeps the space and the c.
    word.reset();
    source.chopSpaces(KyStuff::StringBase::ChopBoth);
    const char16_t* s = source.c_str();
    const size_t n = source.length;
    const bool keepQuoted = (flags & 0x02) != 0;

    // Only a space is kept inside the quoted part; other white space still ends the word.
    size_t end = 0;
    bool inQuotes = false;
    while (end < n) {
        const char16_t c = s[end];
        if (KyWide::isSpace(c) && !(inQuotes && c == u' '))
            break;
        if (keepQuoted && c == u'"') {
            if (inQuotes) {
                ++end;   // the closing quote belongs to the word and ends it
                break;
            }
            inQuotes = true;
        }
        ++end;
    }

    size_t first = 0;
    size_t count = end;
    if ((flags & 0x04) && count > 1 && s[0] == u'"') {
        // The search stays inside the word. Without 0x02 a space within the quotes has already
        // ended the word, so no closing quote is found and the opening one stays.
        const size_t close = findChar(s, count, 1, u'"');
        if (close < count) {
            first = 1;
            count = close - 1;
        }
    }
    if (&word != &source)
        word.setStringAndStringLength(s + first, static_cast<long long>(count));
    if (flags & 0x01)
        dropFront(source, end);
}

long long StrStore::getNumWords(const char16_t* text)
{
    if (!text)
        return 0;
    long long words = 0;
    bool inWord = false;
    for (const char16_t* p = text; *p; ++p) {
        if (KyWide::isSpace(*p))
            inWord = false;
        else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

// Finds the next word in running text. end points at its last character, not past it, so the word
// has end - start + 1 characters. Returns -1 when no word is left, 0 without flag 0x1, 1 for a
// word and 2 for a URL.
int StrStore::getWord(const char16_t*& start, const char16_t*& end, unsigned int flags)
{
    if (!start)
        return -1;
    if (!(flags & 1))
        return 0;
    while (*start && KyWide::isSpace(*start))
        ++start;
    if (!*start)
        return -1;

    static const char16_t* const urlSchemes[] = {u"http", u"ftp", u"news"};
    const char16_t* p = start;
    bool url = false;
    for (; *p; ++p) {
        const char16_t c = *p;
        if (url) {
            if (KyWide::isSpace(c))
                break;
            continue;
        }
        if (KyWide::isAsciiAlnum(c))
            continue;
        // An apostrophe stays in the word when a letter follows: don't is one word, while dogs'
        // ends before it.
        if (c == u'\'' && p != start && KyWide::isAlpha(p[1]))
            continue;
        if (c == u'&' && p == start)
            continue;
        if (c == u':') {
            const size_t wordLength = static_cast<size_t>(p - start);
            for (const char16_t* scheme : urlSchemes) {
                const size_t k = KyWide::len(scheme);
                // Comparing just the first k characters lets https pass through the entry http.
                // From here the word runs to the next white space, dots and slashes included.
                if (wordLength >= k && KyWide::nicmp(start, scheme, k) == 0) {
                    url = true;
                    break;
                }
            }
            if (url)
                continue;
        }
        break;
    }
    // A character that cannot be part of a word, such as a bracket, comes back as a word of its
    // own, so a caller going on from end + 1 still moves forward.
    end = p > start ? p - 1 : start;
    return url ? 2 : 1;
}

// Returns -1 for no token, 0 for a plain one, 1 for a quoted one and 2 when the closing quote is
// missing. For 'ab' x, cursor ends up on a, last on b and next on the space, where the following
// call starts.
int StrStore::getStringToken(const char16_t*& cursor, const char16_t*& last, const char16_t*& next)
{
    if (!cursor)
        return -1;
    last = nullptr;
    next = nullptr;
    while (*cursor && KyWide::isSpace(*cursor))
        ++cursor;
    if (!*cursor)
        return -1;

    const char16_t quote = *cursor;
    if (quote == u'"' || quote == u'\'') {
        ++cursor;
        const char16_t* p = cursor;
        while (*p && *p != quote)
            ++p;
        // An empty token has last equal to cursor, just like a token of one character. What tells
        // them apart is that *cursor is then the closing quote or the terminating zero.
        last = p > cursor ? p - 1 : cursor;
        if (!*p) {
            next = p;
            return 2;
        }
        // Past the closing quote also for an empty token, so that the next call does not take
        // that quote for an opening one. An empty token leaves cursor on its closing quote.
        next = p + 1;
        return 1;
    }
    const char16_t* p = cursor;
    while (*p && !KyWide::isSpace(*p))
        ++p;
    last = p - 1;
    next = p;
    return 0;
}

char16_t StrStore::getFirstAlphaChar(const char16_t* text, unsigned int flags)
{
    if (!text)
        return 0;
    for (const char16_t* p = text; *p; ++p) {
        if (KyWide::isAlpha(*p))
            return (flags & 1) ? KyWide::toUpper(*p) : *p;
    }
    return 0;
}

char16_t StrStore::getLastNonWhitespaceChar() const
{
    for (size_t i = length; i > 0; --i) {
        if (!KyWide::isSpace(buffer[i - 1]))
            return buffer[i - 1];
    }
    return 0;
}

StrStore& StrStore::getStringToEOL(StrStore& out, const char16_t* text)
{
    if (!text) {
        out.reset();
        return out;
    }
    size_t n = 0;
    while (text[n] && text[n] != u'\r' && text[n] != u'\n')
        ++n;
    out.setStringAndStringLength(text, static_cast<long long>(n));
    return out;
}

int StrStore::getNumEOLBytes(EOLType type)
{
    if (type == 0)
        return 0;
    return type == 3 ? 2 : 1;
}

// The end marker is searched from behind the start marker, so both may be the same: with ' as
// marker, x'a'y gives from = 1, inner = 2, to = 3 and out a. A missing or empty marker leaves out
// empty.
StrStore& StrStore::getStringBetween(StrStore& out, const KyStuff::StringBase& startMarker,
                                     const KyStuff::StringBase& endMarker, unsigned int flags) const
{
    const bool noCase = (flags & 1) != 0;
    const size_t from = findText(c_str(), length, 0, startMarker.c_str(), startMarker.length, noCase);
    if (from == SIZE_MAX) {
        out.reset();
        return out;
    }
    const size_t inner = from + startMarker.length;
    const size_t to = findText(c_str(), length, inner, endMarker.c_str(), endMarker.length, noCase);
    if (to == SIZE_MAX) {
        out.reset();
        return out;
    }
    if (to == inner)
        out.reset();
    else
        out.setStringAndStringLength(buffer + inner, static_cast<long long>(to - inner));
    return out;
}

// Doubles the double quotes in a CSV field; the enclosing quotes are not added here. A field
// without quotes is returned itself and work is left alone, so the result may point at either
// object and depends on that one staying alive.
const KyStuff::StringBase* StrStore::getCSVPointer(StrStore& work, const KyStuff::StringBase* field)
{
    if (!field)
        return nullptr;
    if (field->length == 0 || findChar(field->buffer, field->length, 0, u'"') == field->length)
        return field;
    StrStore doubled(0, field->length + field->length / 4 + 2);
    const char16_t* s = field->buffer;
    size_t run = 0;
    for (size_t i = 0; i < field->length; ++i) {
        // Copies up to and including the quote, then adds a second one. For a"b the run is a", run
        // becomes 2, and b follows after the loop.
        if (s[i] == u'"') {
            doubled.append(s + run, static_cast<long long>(i + 1 - run));
            doubled << u'"';
            run = i + 1;
        }
    }
    if (run < field->length)
        doubled.append(s + run, static_cast<long long>(field->length - run));
    work = std::move(doubled);
    return &work;
}

// ---------------------------------------------------------------------------------------------
// command-line arguments

int StrStore::removeArg(const char16_t* name, unsigned int flags)
{
    // Returns 1 when nothing was removed and 2 when the argument is gone. Flag 0x1 leaves its
    // value in place; without it the next word is taken for the value, whatever it looks like.
    if (!name || length == 0)
        return 1;
    const char16_t* s = buffer;
    const size_t n = length;
    size_t start = 0;
    size_t end = 0;
    if (!findArgument(s, n, name, start, end))
        return 1;

    size_t rest = skipWs(s, n, end);
    if (!(flags & 1) && rest < n) {
        if (s[rest] == u'"') {
            const size_t close = findChar(s, n, rest + 1, u'"');
            rest = close < n ? close + 1 : n;
        } else {
            rest = skipToWs(s, n, rest);
        }
    }
    // The white space behind the removed part goes too, as the one before it still separates the
    // neighbours. Taking -a out of -a 1 -b 2 gives rest = 5 and leaves -b 2.
    if (start == 0 || KyWide::isSpace(s[start - 1]))
        rest = skipWs(s, n, rest);

    StrStore text(0, n + 1);
    text.append(s, static_cast<long long>(start));
    text.append(s + rest, static_cast<long long>(n - rest));
    *this = std::move(text);
    return 2;
}

// Writes the argument when its value differs from the default. Returns 0 without a name, 1 or 2
// when the default true or false holds and nothing is added, and 3 when it was appended.
int StrStore::addBoolArg(const char16_t* name, bool value, bool defaultValue)
{
    if (!name || !*name)
        return 0;
    removeArg(name, 0);
    if (value == defaultValue)
        return value ? 1 : 2;
    if (length)
        *this << u' ';
    *this << name << (value ? u" 1" : u" 0");
    return 3;
}

bool StrStore::getArgValue(StrStore& value, const char16_t* name) const
{
    // value is emptied below, so when it is this very string the search must run on a copy.
    if (&value == this) {
        const StrStore line(*this);
        return line.getArgValue(value, name);
    }
    value.reset();
    if (!name)
        return false;
    const char16_t* s = c_str();
    const size_t n = length;
    size_t start = 0;
    size_t end = 0;
    if (!findArgument(s, n, name, start, end))
        return false;
    const size_t from = skipWs(s, n, end);
    if (from >= n)
        return true;
    if (s[from] == u'"') {
        // The value without its double quotes.
        const size_t close = findChar(s, n, from + 1, u'"');
        if (close > from + 1)
            value.setStringAndStringLength(s + from + 1, static_cast<long long>(close - from - 1));
        return true;
    }
    value.setStringAndStringLength(s + from, static_cast<long long>(skipToWs(s, n, from) - from));
    return true;
}

// Takes an option such as -p22 off the front if its letter is in letters, case-sensitive. Flag
// 0x02 demands a digit after the letter. For -p22 host, end is 4, and flag 0x01 moves it to 5 so
// that host is left.
bool StrStore::extractDashLetter(StrStore& option, const StrStore& letters, unsigned int flags)
{
    option.reset();
    const char16_t* s = c_str();
    const size_t n = length;
    const size_t i = skipWs(s, n, 0);
    if (n - i < 2 || s[i] != u'-')
        return false;
    const char16_t letter = s[i + 1];
    if (findChar(letters.c_str(), letters.length, 0, letter) == letters.length)
        return false;
    if ((flags & 0x02) && (i + 2 >= n || !KyWide::isDigit(s[i + 2])))
        return false;
    size_t end = i + 2;
    while (end < n && (KyWide::isAlpha(s[end]) || KyWide::isDigit(s[end]) || s[end] == u'_'))
        ++end;
    if (&option != this)
        option.setStringAndStringLength(s + i, static_cast<long long>(end - i));
    if (flags & 0x01)
        end = skipWs(s, n, end);
    dropFront(*this, end);
    return true;
}

// Takes a named option and its value off the front. names holds the names without the dash and
// ends at a null pointer or an empty string. Returns 1 when an option was taken and 0 when the
// text stays as it was.
int StrStore::extractDashStringOption(StrStore& name, StrStore& value, const char16_t** names, unsigned int flags)
{
    name.reset();
    value.reset();
    if (length == 0 || !names)
        return 0;
    const char16_t* s = buffer;
    const size_t n = length;
    const size_t i = skipWs(s, n, 0);
    if (i >= n || s[i] != u'-')
        return 0;

    // The longest name wins, so "-outfile" is not read as "out" followed by "file".
    const char16_t* chosen = nullptr;
    size_t chosenLength = 0;
    for (const char16_t** entry = names; *entry && **entry; ++entry) {
        const size_t m = KyWide::len(*entry);
        // The character after the name is not checked, so a value may follow directly: -out5 with
        // the name out gives the value 5.
        if (m > chosenLength && wordNameAt(s, n, i + 1, *entry, m)) {
            chosen = *entry;
            chosenLength = m;
        }
    }
    if (!chosen)
        return 0;
    name.setString(chosen);

    const size_t from = skipWs(s, n, i + 1 + chosenLength);
    if (from >= n) {
        reset();
        return 1;
    }
    size_t after;
    const char16_t quote = s[from];
    if (quote == u'"' || quote == u'\'') {
        const size_t close = findChar(s, n, from + 1, quote);
        if (close > from + 1)
            value.setStringAndStringLength(s + from + 1, static_cast<long long>(close - from - 1));
        after = close < n ? close + 1 : n;
    } else {
        after = skipToWs(s, n, from);
        value.setStringAndStringLength(s + from, static_cast<long long>(after - from));
    }
    if (flags & 0x01)
        after = skipWs(s, n, after);
    dropFront(*this, after);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// small builders

StrStore StrStore::pluralize(const char16_t* word, long long count)
{
    StrStore text;
    if (!word)
        return text;
    text << word;
    if (count != 1)
        text << u's';
    return text;
}

StrStore StrStore::pluralize2(const char16_t* stem, long long count)
{
    StrStore text;
    if (!stem)
        return text;
    text << stem << (count == 1 ? u"y" : u"ies");
    return text;
}

// Goes by the first letter, not by sound: hour gets a, and (item) gets an because the bracket is
// skipped. A text without letters gets a.
const char16_t* StrStore::getAOrAn(const char16_t* text)
{
    switch (KyWide::toLower(getFirstAlphaChar(text, 0))) {
    case u'a':
    case u'e':
    case u'i':
    case u'o':
    case u'u':
        return u"an";
    default:
        return u"a";
    }
}

// Divides by 1024 but changes the unit at 1000: 1000 bytes become 0.98 KB, and 1048576 bytes are
// 1024 KB and so appear as 1.00 MB. GB is the largest unit.
void StrStore::getSizeString(StrStore& out, unsigned long long bytes)
{
    out.reset();
    std::u16string text;
    if (bytes < 1000) {
        text = KyWide::format(u"%I64u B", bytes);
    } else {
        // Single precision, as the figures have always been shown.
        float x = static_cast<float>(bytes) / 1024.0f;
        const char16_t* unit = u"KB";
        if (!(x < 1000.0f)) {
            x /= 1024.0f;
            unit = u"MB";
            if (!(x < 1000.0f)) {
                x /= 1024.0f;
                unit = u"GB";
            }
        }
        text = KyWide::format(u"%.2f %s", static_cast<double>(x), unit);
    }
    out.append(text.c_str(), static_cast<long long>(text.size()));
}

void StrStore::getErrorString(unsigned long code)
{
    const std::u16string text = KyConsole::errorText(code);
    if (text.empty())
        setString(u"StrStore::getErrorString(): FormatMessage() failed");
    else
        setStringAndStringLength(text.c_str(), static_cast<long long>(text.size()));
}

void StrStore::appendGetLastError()
{
    // Read first: building the text may change it.
    const unsigned long code = KyConsole::lastError();
    StrStore text(0, size_t(0));
    text.getErrorString(code);
    if (length)
        *this << u"; ";
    *this << u"GetLastError() returned " << static_cast<unsigned long long>(code) << u": " << u'"' << text << u'"';
}

// Drops an opening double quote, and a closing one when there was an opening one: "ab" and "ab
// both add ab, while ab" is added unchanged.
StrStore& StrStore::append_Unquoted(const StrStore& text)
{
    size_t first = 0;
    size_t end = text.length;
    if (end && text.buffer[0] == u'"') {
        first = 1;
        if (end > 1 && text.buffer[end - 1] == u'"')
            --end;
    }
    if (end > first) {
        // A copy first: text may be this string.
        StrStore part(text.buffer + first);
        part.length = end - first;
        part.buffer[part.length] = 0;
        *this << part;
    }
    return *this;
}

// Scores how well the character counts of text fit profile, which must have 256 entries. Each
// entry adds the smaller count minus the difference: 3 against 5 adds 3 - 2 = 1, 4 against 4 adds
// 4, and 0 against 2 takes 2 away. The sum is clamped to int.
int StrStore::getKyMatchValue(const unsigned int* profile, const char16_t* text)
{
    if (!profile)
        return 0;
    unsigned int counts[256];
    getKyMatchValueGetArray(counts, text);
    long long score = 0;
    for (int i = 0; i < 256; ++i) {
        const long long a = counts[i];
        const long long r = profile[i];
        score += (a < r ? a : r) - (a > r ? a - r : r - a);
    }
    if (score > INT_MAX)
        return INT_MAX;
    if (score < INT_MIN)
        return INT_MIN;
    return static_cast<int>(score);
}

void StrStore::getKyMatchValueGetArray(unsigned int* profile, const char16_t* text)
{
    if (!profile)
        return;
    std::memset(profile, 0, 256 * sizeof(unsigned int));
    if (!text)
        return;
    for (const char16_t* p = text; *p; ++p) {
        // Characters above 0xFF have no slot and are left out, and a count at its maximum stays
        // there instead of wrapping to 0.
        if (*p <= 0xFF && profile[*p] != UINT_MAX)
            ++profile[*p];
    }
}
