// InterpreterW: the text built-ins: prefix and suffix tests, searches, comparisons, substrings,
// replacement, trimming, case, plural endings, HTML escaping and URL encoding.
#include <algorithm>
#include <cstdint>
#include <string>

#include "InterpreterW.h"
#include "KyErrorNumbers.h"
#include "KyWide.h"

using namespace KyToken;

namespace {

// " for name()", or the shared form of a family of built-ins: the context of their syntax errors.
const char16_t* contextOf(const KyTokenClass* t)
{
    switch (t->kind) {
    case kw_beginsWithCase: case kw_beginsWithNoCase: return u" for beginsWith()";
    case kw_endsWithCase: case kw_endsWithNoCase: return u" for endsWith()";
    case kw_strcmp: case kw_stricmp: case kw_strncmp: case kw_strnicmp: return u" for str[ni]cmp()";
    case kw_replaceStringCase: case kw_replaceStringNoCase: return u" for replaceString[No]Case()";
    case kw_strpos: return u" for strpos()";
    case kw_stripos: return t->text.length == 6 ? u" for stripos()" : u" for getStringStartIndex()";
    case kw_strlen: return u" for strlen()";
    case kw_getMidString: return u" for getMidString()";
    case kw_getStringBetween: return u" for getStringBetween()";
    case kw_ltrim: return u" for ltrim()";
    case kw_rtrim: return u" for rtrim()";
    case kw_trim: return u" for trim()";
    case kw_toLower: return u" for toLower()";
    case kw_toUpper: return u" for toUpper()";
    case kw_pluralize: return u" for pluralize()";
    case kw_htmlspecialchars: return u" for htmlspecialchars()";
    case kw_encodeUrl: return u" for encodeUrl()";
    case kw_decodeUrl: return u" for decodeUrl()";
    default: return u"";
    }
}

bool nextIs(const KyProgramStore& prg, KyTokenType kind)
{
    // A quoted token does not count: the text "," as an argument must not be taken for the
    // separator.
    const KyTokenClass* next = prg.getTokenAt(prg.cursor);
    return next && !next->isQuoted() && next->kind == kind;
}

// The scripts' case-insensitive equality of count units (both texts hold at least count): units
// are equal when their upper-case or their lower-case mappings are, which KyWide::sameNoCase's
// lower-case forms alone do not say.
bool sameInEitherCase(const char16_t* a, const char16_t* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Equal upper-case forms settle the unit; the lower-case forms are consulted only when
        // those differ. The units must match one to one, so no mapping that changes the length is
        // considered.
        if (a[i] == b[i] || KyWide::toUpper(a[i]) == KyWide::toUpper(b[i])) continue;
        if (KyWide::toLower(a[i]) != KyWide::toLower(b[i])) return false;
    }
    return true;
}

bool sameUnits(const char16_t* a, const char16_t* b, size_t count, bool noCase)
{
    if (noCase) return sameInEitherCase(a, b, count);
    // Zero units are equal by definition, without looking at either pointer. This is why an empty
    // candidate matches in testEnds.
    return count == 0 || std::char_traits<char16_t>::compare(a, b, count) == 0;
}

// Three-way comparison as the C wide functions give it; limit SIZE_MAX compares whole texts.
int compareTexts(const StrStore& a, const StrStore& b, bool noCase, size_t limit)
{
    // Only the units both texts have, and at most limit of them, are compared one by one.
    const size_t n = std::min({a.length, b.length, limit});
    for (size_t i = 0; i < n; ++i) {
        // Without case the order is that of the lower-case forms. This shows with characters
        // between the two alphabets: "_" (0x5F) sorts before "A", which is compared as "a" (0x61),
        // though it sorts after it when case counts.
        const char16_t x = noCase ? KyWide::toLower(a.buffer[i]) : a.buffer[i];
        const char16_t y = noCase ? KyWide::toLower(b.buffer[i]) : b.buffer[i];
        if (x != y) return x < y ? -1 : 1;
    }
    // Reaching the limit means equal, whatever follows: "abcd" and "abxy" with limit 2 give 0.
    // Otherwise a shared beginning leaves the decision to the length, so "ab" against "abc" gives
    // -1. A limit of 0 always gives 0.
    if (n == limit || a.length == b.length) return 0;
    return a.length < b.length ? -1 : 1;
}

void setText(VarStore& result, const StrStore& text)
{
    result.setValue(&text);
}

}  // namespace

// ---- argument lists ----

bool InterpreterW::openArguments(KyProgramStore& prg, const KyTokenClass* t, const char16_t* context)
{
    if (prg.isError()) return false;
    // For these calls the left parenthesis is no longer among the tokens, so the cursor already
    // stands on the first argument and a check would fail on it.
    if (t->isCall && compilerRemovesLeftPar(t->kind)) return true;
    return prg.checkForLeftPar(context);
}

bool InterpreterW::readTexts(KyProgramStore& prg, const KyTokenClass* t, std::initializer_list<StrStore*> texts)
{
    const char16_t* context = contextOf(t);
    if (!openArguments(prg, t, context)) return false;
    bool first = true;
    // Commas are demanded between the texts but not after the last one. The cursor is left behind
    // that text, so the caller decides whether a comma or the right parenthesis must follow. On
    // failure the earlier texts are already filled in.
    for (StrStore* text : texts) {
        if (!first && !expectComma(prg, context)) return false;
        first = false;
        getString(*text, prg);
        if (prg.isError()) return false;
    }
    return true;
}

long long InterpreterW::optionalInteger(KyProgramStore& prg, long long absent)
{
    // A pending error also gives the default, so no further argument is evaluated after a failure.
    if (prg.isError() || !nextIsComma(prg)) return absent;
    return getInteger(prg);
}

// ---- prefix and suffix tests ----

bool InterpreterW::process_beginsWith(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    return testEnds(result, prg, t, t->kind == kw_beginsWithNoCase, false);
}

bool InterpreterW::process_endsWith(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    return testEnds(result, prg, t, t->kind == kw_endsWithNoCase, true);
}

bool InterpreterW::testEnds(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool noCase, bool suffix)
{
    // Zero means no match and is set first, so that it also stands after a syntax error. A match
    // gives the candidate's position counted from 1, which a script can use both as a truth value
    // and as an index.
    result.setValueInt(0);
    const char16_t* context = contextOf(t);
    if (!openArguments(prg, t, context)) return false;
    StrStore subject(0, 0, 0);
    getString(subject, prg);
    StrStore evaluated(0, 0, 0);
    // The position advances for skipped candidates too. In endsWith("photo.jpg", ".png", ".jpg")
    // the subject has 9 units and the candidate 4, so the comparison starts at unit 5; the first
    // candidate fails, the second matches and the result is 2.
    for (long long position = 1; !prg.isError() && nextIs(prg, tkComma); ++position) {
        ++prg.cursor;
        // A string constant before "," or ")" is taken as it stands.
        const StrStore* candidate = &evaluated;
        const KyTokenClass* next = prg.getTokenAt(prg.cursor);
        if (next && next->kind == tkString && (next->flags & KyTokenClass::FlagStringBeforeSep)) {
            // Points into the token instead of copying its text, which spares an evaluation for
            // the usual list of constants.
            candidate = &next->text;
            ++prg.cursor;
        } else {
            getString(evaluated, prg);
            if (prg.isError()) return false;
        }
        const size_t n = candidate->length;
        // A candidate longer than the subject cannot match. Leaving it here also keeps the
        // subtraction for the suffix offset from wrapping below zero.
        if (n > subject.length) continue;
        const char16_t* at = subject.c_str() + (suffix ? subject.length - n : 0);
        if (sameUnits(at, candidate->c_str(), n, noCase)) {
            // The remaining candidates are not evaluated.
            prg.skipBlockUntilFast(u')', u'(');
            if (prg.isError()) return false;
            result.setValueInt(position);
            return true;
        }
    }
    return prg.checkForRightPar(context);
}

// ---- searching, measuring and comparing ----

bool InterpreterW::process_strpos(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    return searchText(result, prg, t, false);
}

bool InterpreterW::process_stripos(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    return searchText(result, prg, t, true);
}

bool InterpreterW::searchText(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool noCase)
{
    // -1 stands for not found, because 0 is a valid position: a match at the very start.
    result.setValueInt(-1);
    StrStore text(0, 0, 0), needle(0, 0, 0);
    if (!readTexts(prg, t, {&text, &needle}) || !prg.checkForRightPar(contextOf(t))) return false;
    // An empty needle counts as not found, unlike in the C search functions, which find it at the
    // start.
    if (needle.length == 0 || needle.length > text.length) return true;
    // The sum is compared rather than a difference of unsigned lengths. With 5 units of text and a
    // needle of 2, i runs from 0 to 3. The first match wins, and its position counts from 0.
    for (size_t i = 0; i + needle.length <= text.length; ++i) {
        if (sameUnits(text.buffer + i, needle.buffer, needle.length, noCase)) {
            result.setValueInt(static_cast<long long>(i));
            break;
        }
    }
    return true;
}

bool InterpreterW::process_strlen(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    // Stays as the result if the argument cannot be read, so a failure differs from the length 0
    // of an empty text.
    result.setValueInt(-1);
    StrStore text(0, 0, 0);
    if (!readTexts(prg, t, {&text}) || !prg.checkForRightPar(contextOf(t))) return false;
    // Counts UTF-16 units, so a character outside the basic plane counts as 2.
    result.setValueInt(static_cast<long long>(text.length));
    return true;
}

bool InterpreterW::process_strcmp(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.setValueInt(0);
    // The four keywords differ in two independent choices, case and a count, so one function
    // serves them all.
    const bool noCase = t->kind == kw_stricmp || t->kind == kw_strnicmp;
    const bool counted = t->kind == kw_strncmp || t->kind == kw_strnicmp;
    const char16_t* context = contextOf(t);
    StrStore a(0, 0, 0), b(0, 0, 0);
    if (!readTexts(prg, t, {&a, &b})) return false;
    // Without a count argument this value is never reached, so compareTexts goes by the full
    // lengths.
    size_t limit = SIZE_MAX;
    if (counted) {
        if (!expectComma(prg, context)) return false;
        // A negative count is taken as a huge one, as the wide function's unsigned parameter does.
        limit = static_cast<size_t>(getInteger(prg));
    }
    if (!prg.checkForRightPar(context)) return false;
    result.setValueInt(compareTexts(a, b, noCase, limit));
    return true;
}

// ---- substrings and replacement ----

bool InterpreterW::process_getMidString(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    // Cleared first, so that a syntax error in the arguments leaves an undefined value and not
    // that of an earlier evaluation.
    result.reset();
    const char16_t* context = contextOf(t);
    StrStore text(0, 0, 0);
    if (!readTexts(prg, t, {&text}) || !expectComma(prg, context)) return false;
    const long long start = getInteger(prg);
    if (!expectComma(prg, context)) return false;
    const long long count = getInteger(prg);
    if (!prg.checkForRightPar(context)) return false;
    StrStore part(0, 0, 0);
    // Start and count go on as the script gave them; range handling is left to
    // getMidString_WithLength.
    text.getMidString_WithLength(part, start, count);
    setText(result, part);
    return true;
}

bool InterpreterW::process_getStringBetween(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    StrStore text(0, 0, 0), start(0, 0, 0), end(0, 0, 0);
    if (!readTexts(prg, t, {&text, &start, &end})) return false;
    const long long flags = optionalInteger(prg, 0);
    if (!prg.checkForRightPar(contextOf(t))) return false;
    StrStore between(0, 0, 0);
    // If either marker is empty the search is not made, and the result is an empty text rather
    // than an undefined value. Only the lowest bit of the optional flags is passed on.
    if (start.length != 0 && end.length != 0) text.getStringBetween(between, start, end, flags & 1 ? 1 : 0);
    setText(result, between);
    return true;
}

bool InterpreterW::process_replaceString(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    StrStore subject(0, 0, 0), search(0, 0, 0), replacement(0, 0, 0);
    if (!readTexts(prg, t, {&subject, &search, &replacement})) return false;
    // The replacement is made in the local copy of the subject, and only the keyword with Case in
    // its name compares exactly.
    subject.replaceStringEx(search, replacement, t->kind == kw_replaceStringCase, 0);
    // The result is set before the right parenthesis is checked, so after a missing one it holds
    // the replaced text although false is returned.
    setText(result, subject);
    return prg.checkForRightPar(contextOf(t));
}

// ---- trimming and case ----

bool InterpreterW::process_ltrim(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    return changeText(result, prg, t);
}

bool InterpreterW::process_rtrim(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    return changeText(result, prg, t);
}

bool InterpreterW::process_trim(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    return changeText(result, prg, t);
}

bool InterpreterW::process_toLower(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    return changeText(result, prg, t);
}

bool InterpreterW::process_toUpper(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    return changeText(result, prg, t);
}

bool InterpreterW::changeText(VarStore& result, KyProgramStore& prg, const KyTokenClass* t)
{
    const char16_t* context = contextOf(t);
    if (!openArguments(prg, t, context)) return false;
    result.reset();
    // Reads the value with its type instead of calling getString, so a number or another value
    // that is no text comes out unchanged rather than converted to text.
    getVar(result, prg, true);
    if (prg.isError()) return false;
    // The text inside the result is edited in place. Null for other types, which is why each case
    // below tests it first.
    StrStore* text = result.type == VarStore::DATATYPE_STRING ? result.text : nullptr;
    switch (t->kind) {
    case kw_ltrim:
        if (text) text->chopSpaces_HTML5(StrStore::ChopStart);
        break;
    case kw_rtrim:
        if (text) text->rtrim_HTML5();
        break;
    case kw_trim:
        if (text) text->chopSpaces_HTML5(StrStore::ChopBoth);
        else if (result.type == VarStore::DATATYPE_ARRAY) result.arrayOp(2);
        break;
    case kw_toLower:
        if (text) KyWide::lowerInPlace(text->buffer, text->length);
        break;
    case kw_toUpper:
        if (text) KyWide::upperInPlace(text->buffer, text->length);
        break;
    default: break;
    }
    return prg.checkForRightPar(context);
}

// ---- plural endings, HTML escaping and URL encoding ----

bool InterpreterW::process_pluralize(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    const char16_t* context = contextOf(t);
    StrStore word(0, 0, 0);
    if (!readTexts(prg, t, {&word}) || !expectComma(prg, context)) return false;
    const long long count = getInteger(prg);
    const long long mode = optionalInteger(prg, 0);
    if (!prg.checkForRightPar(context)) return false;
    // Mode 1 is for words in -y, given without that letter: "cit" becomes "city" for a count of 1
    // and "cities" for any other. In mode 0 a count of 1 leaves the word alone, while 0 and
    // negative counts take the plural: "file" gives "files" and "bus" gives "buses". Any other
    // mode returns the word unchanged.
    if (mode == 1) {
        word << (count == 1 ? u"y" : u"ies");
    } else if (mode == 0 && count != 1) {
        // Only a lower-case "s" takes "es": an upper-case word is taken for an abbreviation.
        word << (word.length > 0 && word.buffer[word.length - 1] == u's' ? u"es" : u"s");
    }
    setText(result, word);
    return true;
}

bool InterpreterW::process_htmlspecialchars(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    // Flag bits of the script's htmlspecialchars: angle brackets stay (2), quotation marks and
    // apostrophes stay (4), an apostrophe becomes "&apos;" instead of "&#39;" (0x20).
    constexpr long long KeepAngles = 0x2, KeepQuotes = 0x4, NamedApostrophe = 0x20;
    result.reset();
    const char16_t* context = contextOf(t);
    if (!openArguments(prg, t, context)) return false;
    // The flags come first in the argument list and are required, unlike the trailing optional
    // flags of getStringBetween.
    const long long flags = getInteger(prg);
    if (!expectComma(prg, context)) return false;
    StrStore text(0, 0, 0);
    getString(text, prg);
    if (!prg.checkForRightPar(context)) return false;
    // Starts an eighth larger than the text, 91 for 80 units, to leave some room for the
    // replacements. This is an estimate, as a single quotation mark grows to 6 units.
    StrStore escaped(0, text.length + text.length / 8 + 1);
    for (size_t i = 0; i < text.length; ++i) {
        const char16_t c = text.buffer[i];
        // No flag spares the ampersand, so text that is already escaped is escaped again: "&lt;"
        // becomes "&amp;lt;". Since the loop reads the source and writes to another text, the
        // ampersands it inserts are not escaped themselves.
        if (c == u'&') escaped << u"&amp;";
        else if (c == u'<' && !(flags & KeepAngles)) escaped << u"&lt;";
        else if (c == u'>' && !(flags & KeepAngles)) escaped << u"&gt;";
        else if (c == u'"' && !(flags & KeepQuotes)) escaped << u"&quot;";
        else if (c == u'\'' && !(flags & KeepQuotes)) escaped << (flags & NamedApostrophe ? u"&apos;" : u"&#39;");
        else escaped.append(&c, 1);
    }
    setText(result, escaped);
    return true;
}

bool InterpreterW::process_encodeUrl(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    StrStore text(0, 0, 0);
    if (!readTexts(prg, t, {&text}) || !prg.checkForRightPar(contextOf(t))) return false;
    StrStore encoded(0, 0, 0);
    // Encoding writes to a second text, whereas decodeUrl below changes the argument's own local
    // copy.
    encoded.encodeURL(text.c_str(), 0);
    setText(result, encoded);
    return true;
}

bool InterpreterW::process_decodeUrl(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    StrStore text(0, 0, 0);
    if (!readTexts(prg, t, {&text}) || !prg.checkForRightPar(contextOf(t))) return false;
    // The argument list is complete by now, so only a well-formed call is decoded; otherwise the
    // result stays undefined.
    text.percentDecode_utf8(StrStore::PercentDecodeZeroByte);
    setText(result, text);
    return true;
}
