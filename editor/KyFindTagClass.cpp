/*
 * Scans a document from one position, made of line, text and cur, which move together. The first
 * scan loads it from line and column; later finds go on from where the last one stopped, so the
 * order of calls matters. Forward finds leave cur just after the "<" or character found and
 * backward finds just before it, so a repeated call does not meet it again. Results are left in
 * flags, tagName and the column fields, where the next find overwrites them. A find that fails may
 * have moved the position, but findTagInTag puts it back.
 */
#include "KyFindTagClass.h"

#include <algorithm>

namespace {

bool isWhite(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v';
}

}  // namespace

KyStringLines::KyStringLines(std::u16string_view text)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // CR LF is one line end: in "a\r\nb" the CR at 1 closes "a", the LF is stepped over and
        // the next line starts at 3.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // The rest is added even when empty, so an empty text has one line and a text ending in a line
    // end has an empty last line.
    lines.emplace_back(text.substr(start));
}

std::u16string KyStringLines::lineText(int64_t index) const
{
    if (index < 0 || index >= lineCount()) return {};
    return lines[static_cast<size_t>(index)];
}

bool KyFindTagClass::isSelfMatching(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u',' || c == u'.' || c == u';' || c == u'=';
}

bool KyFindTagClass::isLetter(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
    // Letters of the Latin supplements and beyond; the symbols among them cannot start a tag name
    // in practice, and a wrong guess only lengthens a name.
    return c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0xD800 && c <= 0xDFFF);
}

bool KyFindTagClass::isTagNameChar(char16_t c)
{
    return isLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u':';
}

char16_t KyFindTagClass::at(int64_t i) const
{
    // Answering 0 outside the line lets callers look at neighbours of cur without bounds tests,
    // and it ends the loops that run over names and blanks.
    if (i < 0 || i >= static_cast<int64_t>(text.size())) return 0;
    return text[static_cast<size_t>(i)];
}

void KyFindTagClass::ensureLoaded()
{
    // Once loaded, a change of column no longer moves cur; only goToGT reads column again.
    if (flags & FlagLoaded) return;
    text = doc->lineText(line);
    // -1 is allowed: "just before the line", so a backward scan starts on the line above.
    cur = std::clamp<int64_t>(column, -1, static_cast<int64_t>(text.size()));
    flags |= FlagLoaded;
}

bool KyFindTagClass::gotoNextLine()
{
    // On the last line nothing is changed, so the position stays valid after a false.
    if (static_cast<int64_t>(line) + 1 >= doc->lineCount()) return false;
    ++line;
    text = doc->lineText(line);
    cur = 0;
    return true;
}

bool KyFindTagClass::gotoPreviousLine()
{
    // The search runs on a copy, so line, text and cur stay as they were when only empty lines lie
    // above.
    uint32_t at = line;
    for (;;) {
        if (at == 0) return false;
        --at;
        std::u16string t = doc->lineText(at);
        // In a bracket search the line is cut at its first "//": "f(); // (" becomes "f(); ", and
        // a line holding only such a comment counts as empty. text then keeps the shortened line.
        if (flags & FlagBracketSearch) {
            const size_t slashes = t.find(u"//");
            if (slashes != std::u16string::npos) t.resize(slashes);
        }
        if (t.empty()) continue;
        line = at;
        text = std::move(t);
        cur = static_cast<int64_t>(text.size()) - 1;
        return true;
    }
}

bool KyFindTagClass::settleForwards()
{
    if (cur < 0) cur = 0;
    // A loop, because an empty line leaves cur 0 at its end again and has to be passed as well.
    while (cur >= static_cast<int64_t>(text.size()))
        if (!gotoNextLine()) return false;
    return true;
}

bool KyFindTagClass::stepBackwards()
{
    --cur;
    // A position at or past the line end moves to the last character; on an empty line that is -1,
    // which leads to the line above.
    if (cur >= static_cast<int64_t>(text.size())) cur = static_cast<int64_t>(text.size()) - 1;
    while (cur < 0)
        if (!gotoPreviousLine()) return false;
    return true;
}

void KyFindTagClass::readName(int64_t from)
{
    // `from` may be at most the text's length, or substr throws; callers pass the place right
    // after "<" or "</". The name can be empty, and nameEnd is one past its last character.
    int64_t i = from;
    while (isTagNameChar(at(i))) ++i;
    nameStart = from;
    nameEnd = i;
    nameEndColumn = i;
    tagName = text.substr(static_cast<size_t>(from), static_cast<size_t>(i - from));
}

// ---- classifying the caret ----

bool KyFindTagClass::findTagInTag(uint32_t mode)
{
    ensureLoaded();
    const char16_t c = at(cur);
    const char16_t p = cur > 0 ? at(cur - 1) : 0;
    const int64_t startCur = cur;

    auto bracketAt = [this](char16_t ch, int64_t col) {
        if (isOpeningBracket(ch)) {
            flags |= FlagOpening | FlagBracketSearch;
            leftColumn = col;
            puncLeft = ch;
        } else {
            flags |= FlagClosing | FlagBracketSearch;
            rightColumn = col;
            puncRight = ch;
        }
        cur = col;
        return true;
    };
    // The character after the caret goes before the one in front of it: with the caret between "("
    // and ")", the ")" is taken.
    if (isOpeningBracket(c) || isClosingBracket(c)) return bracketAt(c, cur);
    if (isOpeningBracket(p) || isClosingBracket(p)) return bracketAt(p, cur - 1);
    if (isSelfMatching(c) || isSelfMatching(p)) {
        // Only the character before the caret matches, so cur moves onto it.
        if (!isSelfMatching(c)) --cur;
        flags |= FlagSelfMatching;
        leftColumn = cur;
        puncLeft = at(cur);
        return true;
    }

    // The search for "<" can cross lines, so the position is kept for giving up.
    const uint32_t savedLine = line;
    const std::u16string savedText = text;
    auto giveUp = [&]() {
        line = savedLine;
        text = savedText;
        cur = startCur;
        return false;
    };
    // The caret's own character is looked at first: a caret just before a tag's ">" is still in it.
    if (cur >= static_cast<int64_t>(text.size()) && !stepBackwards()) return giveUp();
    bool first = true;
    for (;;) {
        const char16_t ch = at(cur);
        // A "<" followed by anything else, as in "a < b" or "<!--", does not start a tag and is
        // passed.
        if (ch == u'<' && (isLetter(at(cur + 1)) || at(cur + 1) == u'/')) break;
        // Only a ">" directly under the caret is exempt. In "<b>" a caret at 2 is still in the
        // tag; at 3 the step back has already moved cur off startCur, so the same ">" ends the
        // search.
        if ((mode & ModeInsideTagOnly) && ch == u'>' && !(first && cur == startCur && line == savedLine))
            return giveUp();
        first = false;
        if (!stepBackwards()) return giveUp();
    }
    // For tags rightColumn holds the "<", and goToGT puts the ">" into leftColumn. cur stays on
    // the "<", so a forward find from here meets this tag again.
    rightColumn = cur;
    if (at(cur + 1) == u'/') {
        flags |= FlagEndTag;
        readName(cur + 2);
    } else {
        flags &= ~FlagEndTag;
        readName(cur + 1);
    }
    return true;
}

// ---- tags ----

bool KyFindTagClass::skipForwardsPast(std::u16string_view closer)
{
    for (;;) {
        // The closer is looked for within single lines. max covers a cur of -1, and a start beyond
        // the text finds nothing.
        const size_t end = text.find(closer, static_cast<size_t>(std::max<int64_t>(cur, 0)));
        if (end != std::u16string::npos) {
            cur = static_cast<int64_t>(end + closer.size());
            return true;
        }
        if (!gotoNextLine()) return false;
    }
}

bool KyFindTagClass::skipBackwardsTo(std::u16string_view opener, int64_t limit, int64_t landing)
{
    for (;;) {
        // limit is the last column where the opener may start; when negative, this line has no
        // room for it and the search goes on above.
        if (limit >= 0) {
            const size_t start = text.rfind(opener, static_cast<size_t>(limit));
            if (start != std::u16string::npos) {
                cur = static_cast<int64_t>(start) + landing;
                return true;
            }
        }
        if (!gotoPreviousLine()) return false;
        // On the lines above, the whole text may hold the opener.
        limit = static_cast<int64_t>(text.size());
    }
}

bool KyFindTagClass::skipComment_Forwards()
{
    return skipForwardsPast(u"-->");
}

bool KyFindTagClass::skipComment_Backwards()
{
    // cur is on the '>' of "-->"; the "<!--" must begin before its "--".
    return skipBackwardsTo(u"<!--", cur - 3, -1);
}

bool KyFindTagClass::findForwards_Tag()
{
    ensureLoaded();
    flags &= ~FlagSelfClosing;
    for (;;) {
        if (!settleForwards()) return false;
        if (at(cur) != u'<') {
            ++cur;
            continue;
        }
        if (text.compare(static_cast<size_t>(cur), 4, u"<!--") == 0) {
            // Starting behind the "<!--" keeps its own dashes from counting as part of "-->".
            cur += 4;
            if (!skipComment_Forwards()) return false;
            continue;
        }
        // Any other "<" is reported, so a caller has to expect an empty tagName, as for "< b" or
        // "<!DOCTYPE".
        rightColumn = cur;
        if (at(cur + 1) == u'/') {
            flags |= FlagEndTag;
            readName(cur + 2);
        } else {
            flags &= ~FlagEndTag;
            readName(cur + 1);
        }
        ++cur;
        return true;
    }
}

bool KyFindTagClass::findBackwards_Tag()
{
    ensureLoaded();
    flags &= ~FlagSelfClosing;
    bool inTag = false;   // after a tag's '>': quotes are tracked
    char16_t quote = 0;
    if (cur >= static_cast<int64_t>(text.size())) cur = static_cast<int64_t>(text.size());
    ++cur;   // stepBackwards moves onto the first character to look at
    for (;;) {
        if (!stepBackwards()) return false;
        const char16_t ch = at(cur);
        // Inside a quoted value brackets mean nothing: in <a title="x>y"> the inner ">" is passed
        // and the search ends at the "<" of "a".
        if (quote) {
            if (ch == quote) quote = 0;
            continue;
        }
        if (inTag && (ch == u'"' || ch == u'\'')) {
            quote = ch;
            continue;
        }
        if (ch == u'>') {
            if (at(cur - 1) == u'-' && at(cur - 2) == u'-') {
                if (!skipComment_Backwards()) return false;
                ++cur;   // the character before "<!--" is looked at next
                continue;
            }
            // A ">" in running text must not switch on quote tracking, or an apostrophe before it
            // would hide the tags in front.
            if (looksLikeTagEnd()) {
                inTag = true;
                flags &= ~FlagSelfClosing;
                // Blanks between the slash and ">" are allowed, so "<br / >" counts as
                // self-closing; the look back stays on this line.
                int64_t k = cur - 1;
                while (isWhite(at(k))) --k;
                if (at(k) == u'/') flags |= FlagSelfClosing;
            }
            continue;
        }
        if (ch != u'<') continue;
        const int64_t lt = cur;
        if (at(lt + 1) == u'/') {
            flags |= FlagEndTag;
            readName(lt + 2);
        } else {
            readName(lt + 1);
            // FlagEndTag is cleared only once a name is accepted.
            if (tagName.empty()) continue;   // "<!DOCTYPE", a "<" in text
            flags &= ~FlagEndTag;
        }
        rightColumn = lt;
        cur = lt - 1;
        return true;
    }
}

bool KyFindTagClass::looksLikeTagEnd()
{
    // The test walks back over lines, so everything it moves is put back and the caller goes on
    // from the same ">".
    const uint32_t savedLine = line;
    const std::u16string savedText = text;
    const int64_t savedCur = cur;
    const uint32_t savedFlags = flags;
    const bool result = looksLikeTagEnd_Work();
    line = savedLine;
    text = savedText;
    cur = savedCur;
    flags = savedFlags;
    return result;
}

bool KyFindTagClass::looksLikeTagEnd_Work()
{
    for (;;) {
        if (!stepBackwards()) return false;
        const char16_t ch = at(cur);
        // A quoted stretch is jumped as a whole and must follow "=", blanks allowed: <a href="x">
        // passes, while say "hi"> is refused.
        if (ch == u'"' || ch == u'\'') {
            do {
                if (!stepBackwards()) return false;
            } while (at(cur) != ch);
            do {
                if (!stepBackwards()) return false;
            } while (isWhite(at(cur)));
            if (at(cur) != u'=') return false;
            continue;
        }
        if (ch == u'<') return true;
        // Another ">" before any "<" means plain text, as for the last ">" in "<p> a > b".
        if (ch == u'>') return false;
    }
}

bool KyFindTagClass::goToGT()
{
    ensureLoaded();
    flags &= ~FlagSelfClosing;
    char16_t quote = 0;   // carried across lines: a quoted value may hold line ends
    // The scan starts at column on the current line, not at cur, so column must be set after a
    // find. It must not lie inside a quoted value, or the closing quote would be taken for an
    // opening one.
    int64_t i = std::clamp<int64_t>(column, 0, static_cast<int64_t>(text.size()));
    for (;;) {
        for (; i < static_cast<int64_t>(text.size()); ++i) {
            const char16_t ch = at(i);
            // From column 0 of <a title="x>y"> the ">" at 11 is quoted and passed; leftColumn
            // becomes 14 and cur 15.
            if (quote) {
                if (ch == quote) quote = 0;
            } else if (ch == u'"' || ch == u'\'') {
                quote = ch;
            } else if (ch == u'>') {
                leftColumn = i;
                int64_t k = i - 1;
                while (isWhite(at(k))) --k;
                if (at(k) == u'/') flags |= FlagSelfClosing;
                cur = i + 1;
                return true;
            }
        }
        if (!gotoNextLine()) return false;
        i = 0;
    }
}

// ---- brackets and self-matching characters ----

void KyFindTagClass::setPunc_Left(char16_t c)
{
    flags |= FlagBracketSearch;
    puncLeft = c;
    switch (c) {
    case u'(': puncRight = u')'; break;
    case u'[': puncRight = u']'; break;
    case u'{': puncRight = u'}'; break;
    default:
        // A self-matching character is its own partner; for other characters puncRight keeps its
        // former value.
        if (isSelfMatching(c)) puncRight = c;
        break;
    }
}

void KyFindTagClass::setPunc_Right(char16_t c)
{
    flags |= FlagBracketSearch;
    puncRight = c;
    switch (c) {
    case u')': puncLeft = u'('; break;
    case u']': puncLeft = u'['; break;
    case u'}': puncLeft = u'{'; break;
    default: break;
    }
}

bool KyFindTagClass::looksLikeComment_DoubleSlash() const
{
    const char16_t before = at(cur - 1);
    return before != u':' && before != u'\\';
}

bool KyFindTagClass::skipComment_Forwards_Punc()
{
    return skipForwardsPast(u"*/");
}

bool KyFindTagClass::skipComment_Backwards_Punc()
{
    // cur is on the '*' of "*/"; the "/*" must begin before it.
    return skipBackwardsTo(u"/*", cur - 1, 0);
}

bool KyFindTagClass::findForwards_Punc()
{
    ensureLoaded();
    flags &= ~(FlagOpening | FlagClosing);
    for (;;) {
        if (!settleForwards()) return false;
        const char16_t ch = at(cur);
        if (ch == puncLeft || ch == puncRight) {
            // The closing character is tested first, so when both are the same the find is
            // reported as closing.
            flags |= ch == puncRight ? FlagClosing : FlagOpening;
            ++cur;
            return true;
        }
        if (ch == u'/' && at(cur + 1) == u'*') {
            cur += 2;
            if (!skipComment_Forwards_Punc()) return false;
            continue;
        }
        if (ch == u'/' && at(cur + 1) == u'/' && (flags & FlagBracketSearch) && looksLikeComment_DoubleSlash()) {
            // At the line end settleForwards moves on to the next line.
            cur = static_cast<int64_t>(text.size());
            continue;
        }
        ++cur;
    }
}

bool KyFindTagClass::findBackwards_Punc()
{
    ensureLoaded();
    flags &= ~(FlagOpening | FlagClosing);
    if (cur >= static_cast<int64_t>(text.size())) cur = static_cast<int64_t>(text.size());
    ++cur;
    for (;;) {
        if (!stepBackwards()) return false;
        const char16_t ch = at(cur);
        // Read backwards, a comment is met at its final slash; cur moves to the "*", and after the
        // skip it is on the opening slash, which the next step leaves.
        if (ch == u'/' && at(cur - 1) == u'*') {
            --cur;
            if (!skipComment_Backwards_Punc()) return false;
            continue;
        }
        if (ch != puncLeft && ch != puncRight) continue;
        flags |= ch == puncRight ? FlagClosing : FlagOpening;
        // cur stays on the found character's line (at -1 when it was the first), so that the
        // caller reads the find at (line, cur + 1).
        --cur;
        if (cur < 0) {
            // gotoPreviousLine serves only as a probe here: it fails when no line with text to
            // scan lies above, and the position is restored either way.
            const uint32_t savedLine = line;
            std::u16string savedText = text;
            if (!gotoPreviousLine()) flags |= FlagAtDocStart;
            line = savedLine;
            text = std::move(savedText);
            cur = -1;
        }
        return true;
    }
}

bool KyFindTagClass::findForwards_Other()
{
    ensureLoaded();
    flags &= ~FlagSelfMatching;
    for (;;) {
        if (!settleForwards()) return false;
        // Only puncLeft is compared and comments are not skipped. The character under cur counts
        // too, so after findTagInTag the caller must first move past the starting one.
        if (at(cur) == puncLeft) {
            flags |= FlagSelfMatching;
            ++cur;
            return true;
        }
        ++cur;
    }
}
