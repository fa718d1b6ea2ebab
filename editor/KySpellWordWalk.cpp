// The spell checker's word walk over text with markup.
#include "KySpellWordWalk.h"

#include <algorithm>

#include "KyWide.h"

namespace {

// The ':' keeps a prefixed name whole, so "svg:script" does not compare equal to "script" and
// starts no raw content.
bool isNameChar(char16_t c)
{
    return KyWide::isAsciiAlnum(c) || c == u'-' || c == u':' || c == u'_' || c == u'.';
}

// The attributes whose values people read.
bool isReadableAttribute(std::u16string_view name)
{
    for (std::u16string_view readable : {u"alt", u"title", u"placeholder", u"label", u"aria-label", u"summary"})
        if (KyWide::sameNoCase(name, readable)) return true;
    return false;
}

// Both the typewriter and the typographic form count, so "don't" is one word however it was typed.
bool isApostrophe(char16_t c)
{
    return c == u'\'' || c == u'\u2019';
}

}  // namespace

// Only a view is kept, so the caller's characters must outlive the walk. To go on with a following
// line, pass the state() that the walk over the line before it ended with.
KySpellWordWalk::KySpellWordWalk(std::u16string_view text, uint32_t options, State start)
    : text(text), options(options), st(start)
{
}

// Counter A only grows, while white space sets B back to 0. For "-_5 " A ends at 3 and B reaches
// 2, then the space clears it. Letters change neither.
void KySpellWordWalk::pass(char16_t c)
{
    if (!(options & CountCharacters)) return;
    if (c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ') {
        counterB = 0;
    } else if (!KyWide::isAlpha(c)) {
        ++counterA;
        if (c == u'_' || c == u'-') ++counterB;
    }
}

bool KySpellWordWalk::startsWithNoCase(size_t at, std::u16string_view what) const
{
    // The length test comes first because substr throws when its start lies past the end; callers
    // may therefore ask at any position.
    return at + what.size() <= text.size() && KyWide::sameNoCase(text.substr(at, what.size()), what);
}

// Moves past "&amp;" whole, so that "amp" is not offered as a word and nothing is counted. In
// "AT&T rules" no ';' follows the name, so only the '&' is passed and the walk goes on at the
// second T. "&#;" has no name either and is treated the same way.
void KySpellWordWalk::skipReference()
{
    size_t j = i + 1;
    if (j < text.size() && text[j] == u'#') ++j;
    const size_t nameFrom = j;
    while (j < text.size() && KyWide::isAsciiAlnum(text[j])) ++j;
    if (j > nameFrom && j < text.size() && text[j] == u';') {
        i = j + 1;
    } else {
        pass(text[i]);
        ++i;
    }
}

// A '>' ends the token only in an unquoted value, where it also closes the tag; inside quotes and
// in running text it belongs to the token.
size_t KySpellWordWalk::tokenEnd(size_t start, bool inValue) const
{
    size_t j = start;
    while (j < text.size() && !KyWide::isSpace(text[j]) && text[j] != u'<' && !(inValue && text[j] == st.quote) &&
           !(inValue && !st.quote && text[j] == u'>'))
        ++j;
    return j;
}

bool KySpellWordWalk::isAddressToken(size_t start, size_t end) const
{
    const std::u16string_view token = text.substr(start, end - start);
    if (token.find(u"://") != std::u16string_view::npos) return true;
    size_t first = start;   // past leading punctuation: "(www."
    while (first < end && !KyWide::isAlnum(text[first])) ++first;
    if (startsWithNoCase(first, u"www.") || startsWithNoCase(first, u"mailto:")) return true;
    // k starts at 1 and stops before the last character, so both neighbours exist: "a@b" matches,
    // "@home" and "me@" do not. Writing k + 1 < size also keeps an empty token from underflowing.
    for (size_t k = 1; k + 1 < token.size(); ++k)
        if (token[k] == u'@' && KyWide::isAlnum(token[k - 1]) && KyWide::isAlnum(token[k + 1])) return true;
    return false;
}

// Expects i on a letter, digit or '_'. True hands out a word; false means an address or a run that
// is no word was skipped. Either way i has moved forward, which the loop in next relies on to
// terminate.
bool KySpellWordWalk::textWord(size_t& offset, size_t& length, bool inValue)
{
    // A token is judged once. In "well-known" the check made at "well" sets checkedTokenEnd behind
    // "known", so the second word skips the scan.
    if ((options & SkipInternetAddresses) && i >= checkedTokenEnd) {
        // The token starts at the word or at the punctuation before it ("(http://...").
        size_t start = i;
        while (start > 0 && !KyWide::isSpace(text[start - 1]) && text[start - 1] != u'>' &&
               text[start - 1] != u'<' && !(inValue && text[start - 1] == st.quote))
            --start;
        const size_t end = tokenEnd(i, inValue);
        if (isAddressToken(start, end)) {
            // The rest of the address is jumped over without pass, so its punctuation does not
            // reach the counters.
            i = end;
            return false;
        }
        checkedTokenEnd = end;
    }
    size_t j = i;
    bool notAWord = false;
    while (j < text.size()) {
        const char16_t c = text[j];
        // Tested before the apostrophe rule: in a value quoted with ' the next ' closes the value,
        // even between two letters.
        if (inValue && c == st.quote) break;
        if (KyWide::isAlpha(c)) {
            ++j;
        } else if (c == u'_' || KyWide::isAlnum(c)) {
            notAWord = true;
            // An apostrophe needs a character of the run before it and a letter after it. "don't"
            // stays whole, while "dogs' " gives "dogs" and leaves the apostrophe to the caller.
            ++j;
        } else if (isApostrophe(c) && j > i && j + 1 < text.size() && KyWide::isAlpha(text[j + 1])) {
            ++j;
        } else {
            break;
        }
    }
    // The whole run is consumed, so "mp3" does not yield "mp". Its characters still count: "mp3"
    // adds 1 to counter A, "foo_bar" adds 1 to both counters.
    if (notAWord) {
        for (size_t k = i; k < j; ++k) pass(text[k]);
        i = j;
        return false;
    }
    offset = i;
    length = j - i;
    i = j;
    return true;
}

// st.raw was set when the tag's name was read, so a script or style start tag leads into
// RawContent and other tags lead back to Text.
void KySpellWordWalk::endTag()
{
    st.mode = st.raw != RawNone ? RawContent : Text;
    st.readable = false;
    st.quote = 0;
}

// A state machine over st.mode in which a turn of the loop moves i, changes the mode or returns.
// On a found word i stands just behind it and the mode is kept, so the next call simply continues.
bool KySpellWordWalk::next(size_t& offset, size_t& length)
{
    const size_t n = text.size();
    const bool markup = !(options & PlainText);
    while (i < n) {
        const char16_t c = text[i];
        switch (st.mode) {
            case Text:
                // Only a '<' with a fitting character behind it opens markup; in "a < b" or "<3"
                // it falls through and is passed as ordinary text.
                if (markup && c == u'<' && i + 1 < n) {
                    const char16_t d = text[i + 1];
                    if (KyWide::isAsciiAlpha(d)) {
                        st.mode = TagName;
                        endTagName = false;
                        nameStart = ++i;
                        continue;
                    }
                    if (d == u'/' && i + 2 < n && KyWide::isAsciiAlpha(text[i + 2])) {
                        st.mode = TagName;
                        endTagName = true;
                        nameStart = i += 2;
                        continue;
                    }
                    // Must come before the test for '!', or a comment would be taken for a
                    // declaration and end at its first '>'.
                    if (startsWithNoCase(i, u"<!--")) {
                        st.mode = Comment;
                        i += 4;
                        continue;
                    }
                    if (d == u'!' || d == u'?') {
                        st.mode = Declaration;
                        i += 2;
                        continue;
                    }
                }
                if (c == u'&') {
                    skipReference();
                } else if (KyWide::isAlnum(c) || c == u'_') {
                    if (textWord(offset, length, false)) return true;
                } else {
                    pass(c);
                    ++i;
                }
                break;
            case TagName: {
                while (i < n && isNameChar(text[i])) ++i;
                if (i == n) return false;
                const std::u16string_view name = text.substr(nameStart, i - nameStart);
                // An end tag always gives RawNone; otherwise the '>' of "</script>" would start
                // script content again.
                st.raw = endTagName ? RawNone : KyWide::sameNoCase(name, u"script") ? RawScript
                                                : KyWide::sameNoCase(name, u"style") ? RawStyle : RawNone;
                st.mode = Tag;
                break;
            }
            case Tag:
                if (c == u'>') {
                    endTag();
                    ++i;
                } else if (c == u'/' || KyWide::isSpace(c) || c == u'"' || c == u'\'' || c == u'=') {
                    ++i;
                } else {
                    st.mode = AttrName;
                    nameStart = i;
                }
                break;
            case AttrName:
                while (i < n && !KyWide::isSpace(text[i]) && text[i] != u'=' && text[i] != u'>' && text[i] != u'/') ++i;
                st.readable = i < n && isReadableAttribute(text.substr(nameStart, i - nameStart));
                st.mode = AfterAttrName;
                break;
            case AfterAttrName:
                if (KyWide::isSpace(c)) {
                    ++i;
                } else if (c == u'=') {
                    st.mode = BeforeValue;
                    ++i;
                } else {
                    // An attribute without a value, such as "disabled". The character is not
                    // consumed, because it may be the '>' or the start of the next name, which the
                    // Tag case handles.
                    st.mode = Tag;
                    st.readable = false;
                }
                break;
            case BeforeValue:
                if (KyWide::isSpace(c)) {
                    ++i;
                } else if (c == u'"' || c == u'\'') {
                    st.quote = c;
                    st.mode = Value;
                    ++i;
                } else if (c == u'>') {
                    endTag();
                    ++i;
                } else {
                    // The character already belongs to the unquoted value, so i stays. Quote 0
                    // tells the Value case to end at white space or '>'.
                    st.quote = 0;
                    st.mode = Value;
                }
                break;
            case Value:
                // A closing quote is consumed here. The white space or '>' behind an unquoted
                // value is left for the Tag case, which needs to see the '>' to end the tag.
                if (st.quote ? c == st.quote : (KyWide::isSpace(c) || c == u'>')) {
                    st.mode = Tag;
                    st.readable = false;
                    if (st.quote) ++i;
                    st.quote = 0;
                } else if (!st.readable) {
                    ++i;
                } else if (c == u'&') {
                    skipReference();
                } else if (KyWide::isAlnum(c) || c == u'_') {
                    if (textWord(offset, length, true)) return true;
                } else {
                    pass(c);
                    ++i;
                }
                break;
            case Comment: {
                const size_t end = text.find(u"-->", i);
                if (end == std::u16string_view::npos) {
                    // The mode stays Comment, so a walk started on the next line with this state
                    // goes on looking for the "-->".
                    i = n;
                    return false;
                }
                i = end + 3;
                st.mode = Text;
                break;
            }
            case Declaration: {
                const size_t end = text.find(u'>', i);
                if (end == std::u16string_view::npos) {
                    i = n;
                    return false;
                }
                i = end + 1;
                st.mode = Text;
                break;
            }
            case RawContent: {
                const std::u16string_view close = st.raw == RawScript ? u"</script" : u"</style";
                // Other end tags, such as a "</b>" inside a script's string, do not end the
                // content; the search goes on behind them until the element's own end tag.
                size_t at = text.find(u"</", i);
                while (at != std::u16string_view::npos && !startsWithNoCase(at, close)) at = text.find(u"</", at + 2);
                if (at == std::u16string_view::npos) {
                    i = n;
                    return false;
                }
                st.mode = TagName;
                st.raw = RawNone;
                endTagName = true;
                // Stands on the name behind "</", as the Text case leaves it, so TagName reads
                // this end tag like any other.
                nameStart = i = at + 2;
                break;
            }
        }
    }
    if (i >= n) i = n;
    return false;
}

std::u16string KySpellWordWalk::pageLanguage(std::u16string_view text)
{
    // The html element stands near the top; a page that opens with more is not searched through.
    text = text.substr(0, 65536);
    size_t at = 0;
    for (;;) {
        at = text.find(u'<', at);
        if (at == std::u16string_view::npos) return {};
        // The character behind the name must be white space or '>', so a longer name such as
        // "<html5" is not taken for the element.
        if (KyWide::sameNoCase(text.substr(at + 1, 4), u"html") && at + 5 < text.size() &&
            (KyWide::isSpace(text[at + 5]) || text[at + 5] == u'>'))
            break;
        ++at;
    }
    // Without a '>' find gives npos, and min turns that into the end of the text.
    const size_t end = std::min(text.find(u'>', at), text.size());
    for (size_t k = at + 5; k + 4 < end; ++k) {
        // White space or ':' must stand before the name: "lang" and "xml:lang" match, "hreflang"
        // does not. k - 1 is valid because k starts behind the element's name.
        if (!KyWide::sameNoCase(text.substr(k, 4), u"lang") || !(KyWide::isSpace(text[k - 1]) || text[k - 1] == u':')) continue;
        size_t v = k + 4;
        while (v < end && KyWide::isSpace(text[v])) ++v;
        if (v >= end || text[v] != u'=') continue;
        ++v;
        while (v < end && KyWide::isSpace(text[v])) ++v;
        const char16_t quote = v < end && (text[v] == u'"' || text[v] == u'\'') ? text[v++] : 0;
        // For lang="en-GB" v stands on the 'e' and stop on the closing quote, giving "en-GB". An
        // unquoted value ends at white space or at the tag's end.
        size_t stop = v;
        while (stop < end && (quote ? text[stop] != quote : !KyWide::isSpace(text[stop]))) ++stop;
        return std::u16string(text.substr(v, stop - v));
    }
    return {};
}
