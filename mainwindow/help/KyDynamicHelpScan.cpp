// The dynamic help's scan of the caret line.
#include "KyDynamicHelpScan.h"

#include "KyWide.h"
#include "qxeapi.h"

namespace {

// Finds the word near the caret that help can be shown for. scan() walks outwards and hands each
// position to testPosition(), which takes the word beside a '(', ':', '<' or '=' and decides,
// mostly through the known callback, whether it counts. The flags that scan() carries for each
// direction close off contexts once certain characters have been passed. Because '-' belongs to a
// word here, names such as margin-top stay whole.
bool isWordChar(char16_t c)
{
    return KyWide::isAlpha(c) || KyWide::isDigit(c) || c == u'-';
}

}  // namespace

// For "color : red" and pos 6, end steps back from 5 to 4 and start from 5 to 0, giving "color".
// If only white space comes before pos, end stops at 0 and start at 1, so the length is 0.
std::u16string KyDynamicHelpScan::wordBefore(const std::u16string& line, int64_t pos)
{
    int64_t end = pos - 1;
    if (end < 0 || end >= static_cast<int64_t>(line.size())) return {};
    while (end > 0 && KyWide::isSpace(line[static_cast<size_t>(end)])) --end;
    int64_t start = end + 1;
    while (start > 0 && isWordChar(line[static_cast<size_t>(start - 1)])) --start;
    return line.substr(static_cast<size_t>(start), static_cast<size_t>(end + 1 - start));
}

// "</div>" gives "div" and "<!DOCTYPE" gives "!DOCTYPE". True may still come with an empty name,
// as for "<=", so the caller has to test for that as well.
bool KyDynamicHelpScan::nameAfter(const std::u16string& line, int64_t pos, std::u16string& name)
{
    size_t at = static_cast<size_t>(pos) + 1;
    while (at < line.size() && KyWide::isSpace(line[at])) ++at;
    if (at >= line.size()) return false;
    if (line[at] == u'/') ++at;
    name.clear();
    if (at < line.size() && line[at] == u'!') {
        name += line[at++];
        while (at < line.size() && line[at] == u'-') name += line[at++];
    }
    while (at < line.size() && (isWordChar(line[at]) || line[at] == u':')) name += line[at++];
    return true;
}

bool KyDynamicHelpScan::testPosition(const std::u16string& line, int64_t pos, unsigned int flags, Found& found) const
{
    if (pos < 0 || pos >= static_cast<int64_t>(line.size())) return false;
    std::u16string word;
    int kind = KindNone;
    switch (line[static_cast<size_t>(pos)]) {
    case u'(':
        if (flags & SkipCallAndColon) return false;
        word = wordBefore(line, pos);
        if (!word.empty() && known(QXENameFunction, word)) kind = KindFunction;
        break;
    case u':':
        if (flags & SkipCallAndColon) return false;
        word = wordBefore(line, pos);
        if (word.empty()) return false;
        // A name the engine knows in both roles is reported as a CSS property, because that query
        // comes first.
        if (known(QXENameCssProperty, word))
            kind = KindCssProperty;
        else if (known(QXENameBeforeColon, word))
            kind = KindBeforeColon;
        break;
    case u'<':
        if ((flags & SkipTagStart) || !nameAfter(line, pos, word) || word.empty()) return false;
        if (known(QXENameKnownElement, word) || KyWide::icmp(word.c_str(), u"!DOCTYPE") == 0
            || KyWide::icmp(word.c_str(), u"!--") == 0)
            kind = KindElement;
        break;
    case u'=':
        if (flags & SkipAttribute) return false;
        word = wordBefore(line, pos);
        // An "aria-" name needs the engine's consent, "role" is accepted in any case, and other
        // attributes leave KindNone, so the scan goes on past them.
        if (KyWide::startsWithNoCase(word, u"aria-") ? known(QXENameAriaAttribute, word) : KyWide::icmp(word.c_str(), u"role") == 0)
            kind = KindAria;
        break;
    default: return false;
    }
    if (kind == KindNone) return false;
    found.word = word;
    found.kind = kind;
    return true;
}

// In "color: red; top: 0" with the caret at 8, the forward walk meets the ';' at 10, which rules
// out the ':' of top at 15; the backward walk then reaches the ':' at 5 and finds "color".
bool KyDynamicHelpScan::scan(const std::u16string& line, int64_t caret, Found& found) const
{
    const int64_t length = static_cast<int64_t>(line.size());
    if (length == 0 || caret < 0) return false;
    if (testPosition(line, caret, 0, found)) return true;
    const char16_t atCaret = caret < length ? line[static_cast<size_t>(caret)] : u'\0';
    int64_t back = 1;
    unsigned int backFlags = 0;
    int64_t ahead = 1;
    unsigned int aheadFlags = atCaret == u'>' ? SkipTagStart : 0u;
    bool insideWord = true;
    bool backActive = true;
    bool aheadActive = true;
    while (backActive || aheadActive) {
        // Backward waits while forward is still inside the caret's word, so a '(' or ':' that ends
        // this word wins over anything before it.
        if (backActive && !(aheadActive && insideWord)) {
            if (caret - back < 0) {
                backActive = false;
            } else {
                const char16_t ch = line[static_cast<size_t>(caret - back)];
                const unsigned int flags = backFlags | (ch == u';' ? SkipCallAndColon : 0u);
                if (testPosition(line, caret - back, flags, found)) return true;
                // Set after the test, so the '=' just reached is still tried and only those
                // further out are skipped.
                backFlags = flags | (ch == u'=' ? SkipAttribute : 0u);
                ++back;
            }
        }
        if (aheadActive) {
            if (caret + ahead >= length) {
                aheadActive = false;
            } else {
                const char16_t ch = line[static_cast<size_t>(caret + ahead)];
                if (ch == u'>')
                    aheadFlags |= SkipTagStart;
                else if (ch == u';')
                    aheadFlags |= SkipCallAndColon;
                if (insideWord && !isWordChar(ch)) insideWord = false;
                if (testPosition(line, caret + ahead, aheadFlags, found)) return true;
                if (ch == u'=') aheadFlags |= SkipAttribute;
                ++ahead;
            }
        }
    }
    return false;
}
