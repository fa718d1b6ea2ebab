// StrStore members for HTML and XML text: HTML white space and integers, tags and attributes, XML
// names, source excerpts, Unicode normalisation and regular expressions.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "KyHtmlText.h"
#include "KyNormalize.h"
#include "KyRegex.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

bool isHtmlSpace(char16_t c)
{
    // The one definition of white space behind the _HTML5 members here; isXmlSpace below serves
    // only the XML test.
    return KyWide::isSpaceHTML5(c);
}

bool isXmlSpace(char16_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20;
}

bool isAsciiNameStart(char16_t c)
{
    return c == u':' || c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

size_t plusOne(size_t n)
{
    // Without this check SIZE_MAX + 1 would wrap to 0 and ask for a buffer with no room even for
    // the terminator.
    if (n == SIZE_MAX)
        throw EOutOfMemoryError(u"StrStore::StrStore(int, size_t)");
    return n + 1;
}

// A string with a buffer of exactly capacity characters holding count characters of text.
StrStore copyInto(const char16_t* text, size_t count, size_t capacity)
{
    // capacity must be greater than count, because the terminator goes to buffer[count]. The
    // result is a new string, so text may point into the string that is then assigned from it.
    StrStore out(0, capacity);
    if (count)
        std::memcpy(out.buffer, text, count * sizeof(char16_t));
    out.buffer[count] = 0;
    out.length = count;
    return out;
}

bool pointsInto(const char16_t* p, const char16_t* first, const char16_t* last)
{
    // Compared as integers, since ordering pointers into different arrays has no defined result in
    // C++. last is included, so a cursor standing on the terminator is accepted.
    const auto v = reinterpret_cast<uintptr_t>(p);
    return p && v >= reinterpret_cast<uintptr_t>(first) && v <= reinterpret_cast<uintptr_t>(last);
}

std::u16string_view viewOf(const KyStuff::StringBase& s)
{
    // The view takes the stored length, so NUL characters inside the text belong to it. It owns
    // nothing and is valid only while the string keeps its buffer.
    return std::u16string_view(s.c_str(), s.length);
}

unsigned regexBits(const TRegExOptions& options)
{
    unsigned bits = 0;
    if (options.contains(roIgnoreCase))
        bits |= KyRegex::IgnoreCase;
    if (options.contains(roMultiLine))
        bits |= KyRegex::MultiLine;
    if (options.contains(roExplicitCapture))
        bits |= KyRegex::ExplicitCapture;
    if (options.contains(roCompiled))
        bits |= KyRegex::Compiled;
    if (options.contains(roSingleLine))
        bits |= KyRegex::SingleLine;
    if (options.contains(roIgnorePatternSpace))
        bits |= KyRegex::IgnorePatternSpace;
    if (options.contains(roNotEmpty))
        bits |= KyRegex::NotEmpty;
    return bits;
}

[[noreturn]] void throwRegexError(const KyRegex::Error& error)
{
    std::u16string text = u"Error in regular expression";
    // The offset is reported only for errors in the pattern itself.
    if (error.inPattern)
        text += KyWide::format(u" at offset %I64u", static_cast<unsigned long long>(error.offset));
    text += u": ";
    text += error.message;
    throw ERegularExpressionError(std::move(text));
}

long long clampToSigned(unsigned long long v)
{
    return v > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// HTML white space

bool KyStuff::StringBase::chopSpaces_HTML5Aux(ChopType type, const char16_t*& first, const char16_t*& last) const
{
    return chopAux(type, first, last, isHtmlSpace);
}

bool StrStore::chopSpaces_HTML5(ChopType type)
{
    const char16_t* first;
    const char16_t* last;
    if (!chopSpaces_HTML5Aux(type, first, last))
        return false;
    // first at the end of the text is how chopSpaces_HTML5Aux reports that nothing but white space
    // was found; last is not used then.
    if (first == buffer + length) {   // white space only
        endAt(0);
        return true;
    }
    // last points at the final character kept, hence the + 1. If nothing is cut at the start,
    // shortening in place is enough; otherwise the rest is copied to a new buffer of the same
    // capacity.
    const size_t count = static_cast<size_t>(last - first) + 1;
    if (first == buffer) {
        endAt(count);
        return true;
    }
    *this = copyInto(first, count, capacity);
    return true;
}

bool StrStore::rtrim_HTML5()
{
    size_t n = length;
    while (n > 0 && isHtmlSpace(buffer[n - 1]))
        --n;
    // The result tells whether anything was cut, and an unchanged string is not written to.
    if (n == length)
        return false;
    endAt(n);
    return true;
}

bool StrStore::containsSpace_HTML5() const
{
    for (size_t i = 0; i < length; ++i) {
        if (isHtmlSpace(buffer[i]))
            return true;
    }
    return false;
}

bool StrStore::containsSpaces_HTML5(int type) const
{
    if (length == 0)
        return false;
    // Types 1 and 2 test the first and last character, 3 looks for U+0020 only, and 4 for any HTML
    // white space. Any other type than 1 to 5 gives false.
    switch (type) {
    case 1:
        return isHtmlSpace(buffer[0]);
    case 2:
        return isHtmlSpace(buffer[length - 1]);
    case 3:
        return std::char_traits<char16_t>::find(buffer, length, u' ') != nullptr;
    case 4:
        return containsSpace_HTML5();
    // True if two words stand apart. For " ab c" the word starts at 1, the gap at 3, and i stops
    // at 4, below the length 5. "ab " runs to the end and gives false.
    case 5: {
        size_t i = 0;
        while (i < length && isHtmlSpace(buffer[i]))
            ++i;
        const size_t word = i;
        while (i < length && !isHtmlSpace(buffer[i]))
            ++i;
        if (i == word || i >= length)
            return false;
        while (i < length && isHtmlSpace(buffer[i]))
            ++i;
        return i < length;
    }
    default:
        return false;
    }
}

StrStore& StrStore::normalizeText_HTML5()
{
    if (length == 0)
        return *this;
    // The trimming steps use the wider white-space class of chopSpaces and rtrim once an HTML
    // white-space character stands at that end.
    if (isHtmlSpace(buffer[0])) {
        chopSpaces(ChopStart);
        if (length == 0)
            return *this;
    }
    if (isHtmlSpace(buffer[length - 1])) {
        rtrim();
        if (length == 0)
            return *this;
    }
    // Looks for a reason to rewrite: a white-space character other than a space, or a space
    // followed by more white space. "a b" passes, while "a\tb" and a double space go to
    // normalizeTextAux_HTML5.
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = buffer[i];
        if (isHtmlSpace(c) && (c != u' ' || (i + 1 < length && isHtmlSpace(buffer[i + 1]))))
            return normalizeTextAux_HTML5();
    }
    return *this;   // single spaces only: the buffer stays
}

StrStore& StrStore::normalizeTextAux_HTML5()
{
    if (length == 0)
        return *this;
    // The output can't be longer than the input, as each run of white space shrinks to one space
    // and other characters are copied one for one.
    StrStore out(0, plusOne(length));
    size_t w = 0;
    bool inRun = false;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = buffer[i];
        if (isHtmlSpace(c)) {
            // Only the first character of a run writes a space. A run at either end also leaves
            // one, since trimming is done by the caller.
            if (!inRun)
                out.buffer[w++] = u' ';
            inRun = true;
        } else {
            out.buffer[w++] = c;
            inRun = false;
        }
    }
    out.endAt(w);
    *this = std::move(out);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// HTML values

bool StrStore::getInt_HTML5(long* value, const char16_t* text, unsigned int* status)
{
    // The status bits are 0x1 for a plus sign, 0x4 for a minus sign and 0x2 for text after the
    // digits: " -12px" gives -12 with status 0x6. A sign bit stays set even if no digit follows
    // and the result is false.
    if (status)
        *status = 0;
    if (!text)
        return false;
    const char16_t* p = text;
    while (isHtmlSpace(*p))
        ++p;
    if (*p == 0)
        return false;
    bool negative = false;
    if (*p == u'+') {
        ++p;
        if (status)
            *status |= 0x1;
    } else if (*p == u'-') {
        ++p;
        negative = true;
        if (status)
            *status |= 0x4;
    }
    if (!KyWide::isDigit(*p))
        return false;
    const char16_t* end = p;
    int32_t v = KyWide::toLong(p, &end, 10);   // digits only: saturates at 2147483647
    // Negating can't overflow, because v is at most 2147483647; the lowest result is therefore
    // -2147483647.
    if (negative)
        v = -v;
    if (value)
        *value = v;
    if (status && *end != 0)
        *status |= 0x2;
    return true;
}

bool StrStore::isNoQuoteNeededString_HTML5(const char16_t* text, unsigned int flags)
{
    // An empty value does need quotes, since nothing would be left to stand for it.
    if (!text || text[0] == 0)
        return false;
    // With 0x1 only a single character can pass.
    if ((flags & 0x1) && text[1] != 0)
        return false;
    for (const char16_t* p = text; *p; ++p) {
        const char16_t c = *p;
        if (isHtmlSpace(c) || c == u'"' || c == u'\'' || c == u'<' || c == u'=' || c == u'>' || c == u'`')
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// tags and attributes

int StrStore::getTag(const char16_t** cursor, StrStore& tagName, unsigned int flags) const
{
    tagName.reset();
    const char16_t* const text = c_str();
    const char16_t* const end = text + length;
    const char16_t* p;
    // With 0x2 the search starts at the top and cursor may be null; it is then only an output if
    // given. Otherwise it must point into this text or at its terminator.
    if (flags & 0x2) {
        p = text;
    } else {
        if (!cursor)
            return -3;
        p = *cursor;
        if (!pointsInto(p, text, end))
            return -10;
    }
    while (p < end && KyWide::isSpace(*p))
        ++p;
    // 2 means that only white space was left, while -1 below means text without any '<'. Neither
    // moves the cursor.
    if (p >= end)
        return 2;
    const char16_t* lt = std::char_traits<char16_t>::find(p, static_cast<size_t>(end - p), u'<');
    if (!lt)
        return -1;
    p = lt + 1;
    while (p < end && KyWide::isSpace(*p))
        ++p;
    if (p >= end)
        return -2;
    // A comment returns 1 with an empty tagName. In "<!--a-->b" the search starts at 'a', finds
    // the close at 1, and the cursor goes to 4 + 1 + 3 = 8, the 'b'. An unclosed comment runs to
    // the end of the text.
    if (end - p >= 3 && p[0] == u'!' && p[1] == u'-' && p[2] == u'-') {
        const std::u16string_view rest(p + 3, static_cast<size_t>(end - (p + 3)));
        const size_t close = rest.find(u"-->");
        const char16_t* after = close == std::u16string_view::npos ? end : p + 3 + close + 3;
        if (cursor)
            *cursor = after;
        return 1;
    }
    const char16_t* const nameStart = p;
    // The name ends only at white space or '>', so a slash belongs to it: "</p>" gives "/p" and
    // "<br/>" gives "br/".
    while (p < end && !KyWide::isSpace(*p) && *p != u'>')
        ++p;
    // Steps over the one character that ended the name. After "<a href" the cursor stands on the
    // 'h', ready for getAttValue; after "<p>" it is past the tag.
    const char16_t* const next = p < end ? p + 1 : p;
    if (cursor)
        *cursor = next;
    tagName.setStringAndStringLength(nameStart, p - nameStart);
    tagName.replaceCharacterReferences(0);
    return 0;
}

int StrStore::getAttValue(const char16_t** cursor, StrStore& name, StrStore& value) const
{
    name.reset();
    value.reset();
    const char16_t* const text = c_str();
    const char16_t* const end = text + length;
    // The cursor moves only on success (0) and at the end of the tag (1). The negative results
    // leave it where it was and give back an empty name and value.
    if (!cursor || !pointsInto(*cursor, text, end))
        return -10;
    const char16_t* p = *cursor;
    while (p < end && KyWide::isSpace(*p))
        ++p;
    // The cursor is left on the '/' or '>', not past it.
    if (p >= end || *p == u'/' || *p == u'>') {
        *cursor = p;
        return 1;
    }
    const char16_t* const nameStart = p;
    while (p < end && *p != u'=' && !KyWide::isSpace(*p))
        ++p;
    if (p >= end)
        return -2;
    const char16_t* const nameEnd = p;
    while (p < end && KyWide::isSpace(*p))
        ++p;
    if (p >= end || *p != u'=')
        return -3;
    ++p;
    while (p < end && KyWide::isSpace(*p))
        ++p;
    // Only quoted values are accepted here.
    if (p >= end || (*p != u'"' && *p != u'\''))
        return -4;
    const char16_t quote = *p++;
    const char16_t* const valueStart = p;
    while (p < end && *p != quote)
        ++p;
    if (p >= end)
        return -5;
    *cursor = p + 1;
    // Build both before storing: name or value may be this very string.
    StrStore n(0, 0, 0);
    StrStore v(0, 0, 0);
    n.setStringAndStringLength(nameStart, nameEnd - nameStart);
    v.setStringAndStringLength(valueStart, p - valueStart);
    name = std::move(n);
    value = std::move(v);
    // References are decoded after the closing quote has been found in the raw text, so a "&quot;"
    // inside the value can't end it early.
    value.replaceCharacterReferences(0);
    return 0;
}

bool StrStore::getAttributeNameAndValue(const char16_t*& cursor, StrStore& name, StrStore& value,
                                        unsigned int& endOfTag)
{
    endOfTag = 0;
    name.reset();
    value.reset();
    if (!cursor)
        return false;
    // This reader has no length to go by and relies on the terminating NUL; every loop below stops
    // there.
    const char16_t* p = cursor;
    while (isHtmlSpace(*p))
        ++p;
    cursor = p;
    if (*p == 0)
        return false;
    if (*p == u'>') {
        // False with endOfTag 1 is the regular end of a tag. False with endOfTag 0 means that the
        // text ended or the value could not be read.
        cursor = p + 1;
        endOfTag = 1;
        return false;
    }
    const char16_t* const nameStart = p;
    while (*p && !isHtmlSpace(*p) && *p != u'=' && *p != u'>')
        ++p;
    if (*p == 0) {
        cursor = p;
        return false;
    }
    name.setStringAndStringLength(nameStart, p - nameStart);
    while (isHtmlSpace(*p))
        ++p;
    // For "checked>" this gives the name "checked", an empty value and true. The cursor stays on
    // the '>', so the next call reports the end of the tag.
    if (*p != u'=') {
        cursor = p;   // an attribute without a value
        return name.length != 0;
    }
    ++p;
    while (isHtmlSpace(*p))
        ++p;
    // A value without quotes gives false, with the name already set and the cursor on the first
    // character of the value.
    if (*p != u'"' && *p != u'\'') {
        cursor = p;
        return false;
    }
    const char16_t quote = *p++;
    const char16_t* const valueStart = p;
    while (*p && *p != quote)
        ++p;
    if (*p == 0) {
        cursor = p;
        return false;
    }
    // The value is stored as written, with its references not decoded, unlike in getAttValue.
    value.setStringAndStringLength(valueStart, p - valueStart);
    cursor = p + 1;
    return true;
}

long long StrStore::removeTags()
{
    if (length == 0)
        return 0;
    StrStore out(0, plusOne(length));
    size_t w = 0;
    long long count = 0;
    size_t i = 0;
    while (i < length) {
        const char16_t c = buffer[i++];
        if (c != u'<') {
            out.buffer[w++] = c;
            continue;
        }
        // Counts each '<' that opens a tag, closed or not. If no '>' follows, the rest of the text
        // is dropped with it.
        ++count;
        char16_t quote = 0;
        while (i < length) {
            const char16_t d = buffer[i++];
            // A '>' inside quotes doesn't end the tag, and only the same kind of quote closes
            // them: a<b t=">">c becomes "ac" with a count of 1.
            if (quote) {
                if (d == quote)
                    quote = 0;
            } else if (d == u'"' || d == u'\'') {
                quote = d;
            } else if (d == u'>') {
                break;
            }
        }
    }
    out.endAt(w);
    *this = std::move(out);
    return count;
}

void StrStore::removeTags2(StrStoreWRemoveTags2Class& state)
{
    const char16_t* const text = c_str();
    // A position outside this text would make the copies below write elsewhere: start at the top.
    if (!pointsInto(state.position, text, text + length))
        state.position = text;
    // A call that ends inside a tag cuts the text at the start of that tag and leaves position
    // there, so both pointers name the same place. Taking it from position also covers a position
    // just moved to the top.
    if (state.tagStart)
        state.tagStart = state.position;
    if (length == 0)
        return;

    constexpr size_t none = SIZE_MAX;
    // Indexes are used from here on, since cutting changes length but not the buffer; the pointers
    // in state are set again at the end.
    size_t tag = state.tagStart ? static_cast<size_t>(state.tagStart - buffer) : none;
    size_t i = static_cast<size_t>(state.position - buffer);
    // Copies the text from `from` on over the pending tag, which keeps its start.
    auto cutPendingTag = [this, &tag](size_t from) {
        // The + 1 moves the terminator along. For "ab<i>c" with tag 2 and from 5, two characters
        // move and length falls from 6 to 3, leaving "abc".
        std::memmove(buffer + tag, buffer + from, (length - from + 1) * sizeof(char16_t));
        length -= from - tag;
    };
    while (i < length) {
        const char16_t c = buffer[i];
        if (tag != none && !state.inComment && (c == u'"' || c == u'\'')) {
            // quoteChar u'x' stands for no open quote. While one is open, the other kind of quote
            // is plain content. Since this is kept in state, a quote may open in one text and
            // close in the next.
            if (state.quoteChar == u'x') {
                state.inQuote = true;
                state.quoteChar = c;
            } else if (c == state.quoteChar) {
                state.inQuote = false;
                state.quoteChar = u'x';
            }
            ++i;
            continue;
        }
        if (!state.inQuote && !state.inComment) {
            if (c == u'>' && tag != none) {
                // The text after the '>' now starts where the tag did, so scanning goes on at tag
                // and not at i + 1.
                cutPendingTag(i + 1);
                state.changed = true;
                i = tag;
                tag = none;
                continue;
            }
            if (c == u'<') {
                // All four characters of the opening must be in this text to count as a comment.
                const bool comment =
                    i + 3 < length && buffer[i + 1] == u'!' && buffer[i + 2] == u'-' && buffer[i + 3] == u'-';
                const size_t skip = comment ? 4 : 1;
                // A second '<' inside a pending tag drops what was gathered so far, and the tag
                // goes on from the same start.
                if (tag != none) {
                    cutPendingTag(i + skip);
                    i = tag;
                } else {
                    tag = i;
                    i += skip;
                }
                if (comment)
                    state.inComment = true;
                continue;
            }
        }
        // Inside a comment nothing but "-->" counts: quotes, '<' and '>' are passed over.
        if (state.inComment && c == u'-' && i + 2 < length && buffer[i + 1] == u'-' && buffer[i + 2] == u'>') {
            state.inComment = false;
            i += 2;   // its ">" ends the pending tag
            continue;
        }
        ++i;
    }
    if (tag != none) {
        // Cuts off the unfinished tag, so the string holds only finished text. tagStart being set
        // tells the next call to begin inside a tag.
        endAt(tag);   // the tag goes on in the next text
        state.tagStart = buffer + tag;
    } else {
        state.tagStart = nullptr;
    }
    // Text appended after this point is all that the next call has to scan, as long as the buffer
    // stays the same.
    state.position = buffer + length;
}

// ---------------------------------------------------------------------------------------------
// XML

bool StrStore::isXML_NameStartCharAux(char16_t c)
{
    // Covers only characters beyond ASCII; callers test isAsciiNameStart as well. The gaps at
    // 0x00D7 and 0x00F7 are the multiplication and division signs. Surrogates fall outside all
    // ranges, so characters above U+FFFF are not accepted.
    return (c >= 0x00C0 && c <= 0x00D6) || (c >= 0x00D8 && c <= 0x00F6) || (c >= 0x00F8 && c <= 0x02FF)
           || (c >= 0x0370 && c <= 0x037D) || (c >= 0x037F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
           || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
           || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool StrStore::isXML_NameChar(char16_t c)
{
    return isAsciiNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0x00B7
           || (c >= 0x0300 && c <= 0x036F) || (c >= 0x203F && c <= 0x2040) || isXML_NameStartCharAux(c);
}

bool StrStore::looksLikeXML_PI(const char16_t* text)
{
    // The text must start with the name itself, without the "<?".
    if (!text || !(isAsciiNameStart(text[0]) || isXML_NameStartCharAux(text[0])))
        return false;
    const char16_t* p = text + 1;
    while (*p && isXML_NameChar(*p))
        ++p;
    // The name must be followed by white space: "xml version" passes, while "xml" at the end of
    // the text and "xml?>" do not.
    return *p != 0 && isXmlSpace(*p);
}

bool StrStore::isXMLReady() const
{
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = buffer[i];
        // An apostrophe is let through, and an empty string counts as ready.
        if (c == u'"' || c == u'&' || c == u'<' || c == u'>')
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// source excerpts and clean-up

void StrStore::compileSourceString(StrStore& out, unsigned long long index, unsigned long long count) const
{
    constexpr long long around = 40;
    const long long at = clampToSigned(index);
    const long long n = count > static_cast<unsigned long long>(LLONG_MAX) ? -1 : static_cast<long long>(count);
    // An unsigned sum that wraps comes out below index: 5 plus ULLONG_MAX gives 4. It is then held
    // at ULLONG_MAX, so the excerpt after the marked part doesn't start near the top of the text.
    const unsigned long long afterIndex = index + count < index ? ULLONG_MAX : index + count;
    StrStore before(0, 0, 0);
    StrStore middle(0, 0, 0);
    StrStore after(0, 0, 0);
    // The start is negative for an index below 40: index 10 asks for -30.
    getMidString_WithLength(before, at - around, around, 2);
    getMidString_WithLength(middle, at, n, 2);
    getMidString_WithLength(after, clampToSigned(afterIndex), around, 2);
    StrStore result;
    result << before << u" [[[ " << middle << u" ]]] " << after;
    result.removeNonprintable();
    // Stored last, so out may be this very string; the excerpts have been taken by then.
    out = std::move(result);
}

void StrStore::compileSourceString2(StrStore& out, unsigned long long first, unsigned long long last) const
{
    StrStore result(0, 0, 0);
    // last is inclusive. A first beyond the text, or a last before first, leaves the excerpt
    // empty.
    if (first < length && (last == ULLONG_MAX || last >= first)) {
        // -1 asks for everything up to the end and is used as soon as last reaches past the final
        // character.
        const long long end = last >= length ? -1 : static_cast<long long>(last);
        getMidString(result, static_cast<long long>(first), end);
    }
    result.removeNonprintable();
    out = std::move(result);
}

void StrStore::removeNonprintable()
{
    if (!buffer)
        return;
    // Sized for the case that every character is kept, plus the terminator.
    StrStore out(0, plusOne(length));
    size_t w = 0;
    for (size_t i = 0; i < length; ++i) {
        if (KyWide::isPrint(buffer[i]))
            out.buffer[w++] = buffer[i];
    }
    out.endAt(w);
    *this = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// platform services

bool StrStore::normalizeUnicode(StrStore& out, const StrStore& source, NORM_FORM form)
{
    // The text up to its first NUL, as the platform function reads it.
    const char16_t* text = source.c_str();
    std::u16string result;
    if (!KyNormalize::normalize(std::u16string_view(text, KyWide::len(text)), form, result)) {
        // On failure out is emptied, unless it is the source, which keeps its text. On success the
        // text comes from a separate result, so both may be the same string.
        if (&out != &source)
            out.reset();
        return false;
    }
    out.setStringAndStringLength(result.data(), static_cast<long long>(result.size()));
    return true;
}

bool StrStore::matchRegEx(const StrStore& pattern) const
{
    return matchRegEx(pattern, TRegExOptions{});
}

bool StrStore::matchRegEx(const StrStore& pattern, const TRegExOptions& options) const
{
    try {
        KyRegex::Regex regex;
        KyRegex::Error error;
        // A pattern that doesn't compile gives false, just like text that doesn't match; a caller
        // who needs the reason gets it only from replaceRegEx, which throws.
        if (!regex.compile(viewOf(pattern), regexBits(options), error))
            return false;
        return regex.search(viewOf(*this), error) == 1;
    } catch (...) {
        // Exceptions end here too, so the callers of both overloads see nothing but true or false.
        return false;
    }
}

void StrStore::replaceRegEx(const StrStore& pattern, const StrStore& replacement, TRegExOptions options)
{
    KyRegex::Regex regex;
    KyRegex::Error error;
    if (!regex.compile(viewOf(pattern), regexBits(options), error))
        throwRegexError(error);
    std::u16string result;
    // The new text is built apart from the buffer, so a failed replacement throws with this string
    // unchanged.
    if (!regex.replace(viewOf(*this), viewOf(replacement), result, error))
        throwRegexError(error);
    // Strictly less, to leave room for the terminator: with capacity 8 a result of 7 characters is
    // written in place, and one of 8 gets a new buffer of 9.
    if (result.size() < capacity) {
        if (!result.empty())
            std::memcpy(buffer, result.data(), result.size() * sizeof(char16_t));
        endAt(result.size());
        return;
    }
    *this = copyInto(result.data(), result.size(), plusOne(result.size()));
}
