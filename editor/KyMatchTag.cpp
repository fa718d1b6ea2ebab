/*
 * Finds the partner of the tag or character at a caret position by walking the document with
 * KyFindTagClass scanners. kyFindMatch sets one scanner on the caret, sorts out what it stands on
 * and hands that scanner and the half-filled result to the matcher for that kind. The matcher
 * starts a second scanner from there and, for tags and brackets, keeps a depth: an item of the
 * caret's own direction raises it, an opposite one lowers it, and an opposite one met at depth 0
 * is the partner.
 */
#include "KyMatchTag.h"

#include "KyFindTagClass.h"

#include <algorithm>

namespace {

// Folds A to Z only, so names that differ in the case of other letters do not pair.
char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool sameName(const std::u16string& a, const std::u16string& b)
{
    // The sizes must be compared first: this form of std::equal reads as many characters of b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return foldAscii(x) == foldAscii(y); });
}

void matchFromEndTag(const KyTextLines& doc, const KyFindTagClass& at, KyTagMatch& r)
{
    KyFindTagClass back(doc, at.line, at.rightColumn - 1);
    int depth = 0;
    while (back.findBackwards_Tag()) {
        // Tags of other names leave the depth alone, so badly nested elements in between do not
        // disturb the count.
        if (!sameName(back.tagName, r.name)) continue;
        if (back.isEndTag()) {
            // Keeps the peak depth. From the last end tag of b-b-/b-b-/b-/b the depth goes 1, 0,
            // 1, 0 and then the first b matches: skipped is 1 although two elements were passed.
            r.skipped = std::max(r.skipped, ++depth);
        } else if (depth > 0) {
            --depth;
        } else {
            r.outcome = KyTagMatch::Outcome::Found;
            r.matchLine = back.line;
            r.matchColumn = back.nameStart;
            return;
        }
    }
    r.outcome = KyTagMatch::Outcome::NotFound;
}

void matchFromStartTag(const KyTextLines& doc, KyFindTagClass& at, KyTagMatch& r)
{
    at.column = at.nameEndColumn;
    // The end of the start tag is settled first, because a self-closing tag has no partner to look
    // for and the forward scan begins at at.cur as goToGT leaves it.
    if (!at.goToGT()) {
        r.outcome = KyTagMatch::Outcome::NoTagEnd;
        return;
    }
    if (at.isSelfClosing()) {
        r.outcome = KyTagMatch::Outcome::SelfClosing;
        return;
    }
    KyFindTagClass ahead(doc, at.line, at.cur);
    int depth = 0;
    while (ahead.findForwards_Tag()) {
        if (!sameName(ahead.tagName, r.name)) continue;
        if (!ahead.isEndTag()) {
            r.skipped = std::max(r.skipped, ++depth);
        } else if (depth > 0) {
            --depth;
        } else {
            r.outcome = KyTagMatch::Outcome::Found;
            r.matchLine = ahead.line;
            r.matchColumn = ahead.nameStart;
            return;
        }
    }
    r.outcome = KyTagMatch::Outcome::NotFound;
}

void matchCharacter(const KyTextLines& doc, const KyFindTagClass& at, KyTagMatch& r)
{
    // Preset, so a scan below that runs out can simply return.
    r.outcome = KyTagMatch::Outcome::NotFound;
    if (r.kind == KyTagMatch::Kind::SelfMatching) {
        KyFindTagClass ahead(doc, at.line, at.leftColumn + 1);
        ahead.setPunc_Left(r.character);
        if (ahead.findForwards_Other()) {
            r.outcome = KyTagMatch::Outcome::Found;
            r.matchLine = ahead.line;
            // A forward scan leaves cur one past the character it found, hence - 1; the backward
            // scan below leaves it one before, hence + 1.
            r.matchColumn = ahead.cur - 1;
        }
        return;
    }
    int depth = 0;
    if (r.kind == KyTagMatch::Kind::OpeningBracket) {
        KyFindTagClass ahead(doc, at.line, at.leftColumn + 1);
        ahead.setPunc_Left(r.character);
        while (ahead.findForwards_Punc()) {
            // For "(a(b)c)" from the first bracket: the inner "(" makes the depth 1, the next ")"
            // brings it to 0 and the last ")" is the partner.
            if (ahead.flags & KyFindTagClass::FlagOpening) {
                ++depth;
            } else if (depth > 0) {
                --depth;
            } else {
                r.outcome = KyTagMatch::Outcome::Found;
                r.matchLine = ahead.line;
                r.matchColumn = ahead.cur - 1;
                return;
            }
        }
        return;
    }
    KyFindTagClass back(doc, at.line, at.rightColumn - 1);
    back.setPunc_Right(r.character);
    while (back.findBackwards_Punc()) {
        // Walking backwards the roles swap: closing brackets nest and an opening one at depth 0
        // matches.
        if (back.flags & KyFindTagClass::FlagClosing) {
            ++depth;
        } else if (depth > 0) {
            --depth;
        } else {
            r.outcome = KyTagMatch::Outcome::Found;
            r.matchLine = back.line;
            r.matchColumn = back.cur + 1;
            return;
        }
    }
}

}  // namespace

KyTagMatch kyFindMatch(const KyTextLines& document, uint32_t line, int64_t column)
{
    KyTagMatch r;
    KyFindTagClass at(document, line, column);
    if (!at.findTagInTag(KyFindTagClass::ModeAnyPlace)) return r;
    r.caretLine = at.line;
    if (at.flags & (KyFindTagClass::FlagOpening | KyFindTagClass::FlagClosing | KyFindTagClass::FlagSelfMatching)) {
        if (at.flags & KyFindTagClass::FlagSelfMatching) {
            r.kind = KyTagMatch::Kind::SelfMatching;
            r.character = at.puncLeft;
        } else if (at.flags & KyFindTagClass::FlagOpening) {
            r.kind = KyTagMatch::Kind::OpeningBracket;
            r.character = at.puncLeft;
        } else {
            r.kind = KyTagMatch::Kind::ClosingBracket;
            r.character = at.puncRight;
        }
        r.caretColumn = at.cur;
        matchCharacter(document, at, r);
        return r;
    }
    // The outcome stays NothingAtCaret here although caretLine is already set, so callers must go
    // by the outcome.
    if (at.tagName.empty()) return r;
    r.name = at.tagName;
    r.caretColumn = at.nameStart;
    if (at.isEndTag()) {
        r.kind = KyTagMatch::Kind::EndTag;
        matchFromEndTag(document, at, r);
    } else {
        r.kind = KyTagMatch::Kind::StartTag;
        matchFromStartTag(document, at, r);
    }
    return r;
}
