/*
 * Checks how character references such as &amp; and &#x41; are decoded by StrStore, how StrStore
 * and KyStuff encode characters back into references, and the name tables and hexadecimal tests
 * that go with them. Decoding is covered from a whole text down to one reference, one name and the
 * index where a reference ends. Most tests walk a table of cases under SCOPED_TRACE, so a failure
 * names its row. Flag bits belong to the function called: 0x20 limits the names in
 * replaceCharacterReferences, while 0x01 does so in replaceEntitiesAux. Output variables often
 * start with an improbable value, which shows whether a call wrote to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibraryTestText.h"
#include "KyCharRef.h"
#include "KyEntityTable.h"
#include "KyWide.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"

namespace {

using librarytest::text;
// Trace messages are byte strings, so UTF-16 text has to become UTF-8 before it can be printed or
// joined to a flag number.
std::string show(const std::u16string& s) { return KyWide::toUtf8(s); }

// ---- in-place decoding ----

struct DecodeCase {
    const char16_t* input;
    unsigned int flags;         // 0x08 and 0x20 of replaceCharacterReferences
    const char16_t* expected;
    // Expected return value when 0x02 is added to the flags: candidates that could not be decoded
    // and stay in the text as written.
    long long failures;
    // Expected return value when 0x10 is added instead: references that were replaced.
    long long replacements;
};

// A reference counts as a failure only if it looks like one. "&foo bar" has neither a ';' nor a
// legacy name as prefix and counts 0, while "&amp b" starts with the legacy name amp and counts 1.
// In "x &lt; y &bogus; z &gt;" the unknown name stays, giving 1 failure beside 2 replacements.
// With 0x20, copy is refused while the five XML names still decode; with 0x08, the named forms of
// U+00A0 become a plain space but the numeric &#160; does not.
const DecodeCase DecodeCases[] = {
    {u"a &amp; b", 0, u"a & b", 0, 1},
    {u"&amp;amp;", 0, u"&amp;", 0, 1},                 // the replacement is not scanned again
    {u"&AMP;", 0, u"&", 0, 1},
    {u"&Amp;", 0, u"&Amp;", 1, 0},
    {u"&amp b", 0, u"&amp b", 1, 0},                   // legacy prefix without ';'
    {u"&ampx", 0, u"&ampx", 1, 0},
    {u"&notit; &not", 0, u"&notit; &not", 2, 0},
    {u"&foo bar", 0, u"&foo bar", 0, 0},               // not a candidate at all
    {u"a & b", 0, u"a & b", 0, 0},
    {u"&&amp;&", 0, u"&&&", 0, 1},
    {u"&#65;", 0, u"A", 0, 1},
    {u"&#x41;", 0, u"A", 0, 1},
    {u"&#X41;", 0, u"A", 0, 1},
    {u"&#0;", 0, u"&#0;", 1, 0},
    {u"&#;", 0, u"&#;", 1, 0},
    {u"&#x;", 0, u"&#x;", 1, 0},
    {u"&#65 and no semicolon", 0, u"&#65 and no semicolon", 1, 0},
    {u"&#65 ;", 0, u"&#65 ;", 1, 0},
    {u"&#128512;", 0, u"\xD83D\xDE00", 0, 1},
    {u"&#x10FFFF;", 0, u"\xDBFF\xDFFF", 0, 1},
    {u"&#1114112;", 0, u"&#1114112;", 1, 0},           // above U+10FFFF: refused, not wrapped
    {u"&#x110041;", 0, u"&#x110041;", 1, 0},
    {u"&#99999999999;", 0, u"&#99999999999;", 1, 0},   // saturates, then refused
    {u"&#1;&#xD800;", 0, u"\x0001\xD800", 0, 2},        // unchecked without the check bit
    {u"&acE;", 0, u"\x223E\x0333", 0, 1},
    {u"x &lt; y &bogus; z &gt;", 0, u"x < y &bogus; z >", 1, 2},
    {u"&amp;&lt", 0, u"&&lt", 1, 1},
    {u"&nbsp;&NonBreakingSpace;&#160;", 0, u"\x00A0\x00A0\x00A0", 0, 3},
    {u"&nbsp;&NonBreakingSpace;&#160;", 0x08, u"  \x00A0", 0, 3},
    {u"&apos;&amp;&lt;&gt;&quot;", 0x20, u"'&<>\"", 0, 5},
    {u"&copy;&apos;", 0x20, u"&copy;'", 1, 1},
    {u"&ampx;&amp;", 0x20, u"&ampx;&", 1, 1},
    {u"&copy;", 0, u"\x00A9", 0, 1},
};

TEST(CharRef, DecodesInPlaceWithCounts)
{
    // The call rewrites its own store, so each row is run on three fresh copies. The counting bits
    // may change the return value but not the resulting text.
    for (const DecodeCase& c : DecodeCases) {
        SCOPED_TRACE(show(c.input));
        StrStore failures(c.input);
        EXPECT_EQ(failures.replaceCharacterReferences(c.flags | 0x02), c.failures);
        EXPECT_EQ(text(failures), c.expected);

        StrStore replaced(c.input);
        EXPECT_EQ(replaced.replaceCharacterReferences(c.flags | 0x10), c.replacements);
        EXPECT_EQ(text(replaced), c.expected);

        // With neither counting bit the return value is 0, even if references were replaced or
        // refused.
        StrStore plain(c.input);
        EXPECT_EQ(plain.replaceCharacterReferences(c.flags), 0);
        EXPECT_EQ(text(plain), c.expected);
    }
}

TEST(CharRef, TextWithoutCandidatesIsLeftAsItIs)
{
    // Comparing the buffer address as well as the text proves that a text with nothing to decode
    // is neither copied nor reallocated.
    StrStore s(u"a & b &c d");
    const char16_t* before = s.buffer;
    EXPECT_EQ(s.replaceCharacterReferences(0x02), 0);
    EXPECT_EQ(s.buffer, before);
    EXPECT_EQ(text(s), u"a & b &c d");

    // An empty store must come back empty with a count of 0.
    StrStore empty(0, 0, 0);
    EXPECT_EQ(empty.replaceCharacterReferences(0x10), 0);
    EXPECT_EQ(empty.length, 0u);
}

TEST(CharRef, CandidateTest)
{
    struct Case {
        const char16_t* text;    // starts at the '&'
        bool nonAmbiguous;
        // On a true result, next points at the last character already examined, not behind it. For
        // "&foo bar" that is index 3, the final 'o', and for "& x" it is index 0, the '&' itself.
        size_t next;             // index of next when not a candidate
    };
    // A run closed by ';' stays a candidate even if it could not decode, as "&12;" does, and so
    // does any "&#". Without the ';' a legacy name at the start is enough, as in "&ampx".
    const Case cases[] = {
        {u"&amp;", false, 0},   {u"&12;", false, 0},  {u"&#", false, 0},    {u"&ampx", false, 0},
        {u"&foo bar", true, 3}, {u"&a b", true, 1},   {u"& x", true, 0},    {u"&", true, 0},
        {u"&9amp", true, 4},    // a run that starts with a digit needs its ';'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.text));
        const char16_t* next = nullptr;
        EXPECT_EQ(StrStore::replaceCharacterReferences_IsNonAmbiguous(c.text, next), c.nonAmbiguous);
        if (c.nonAmbiguous) {
            EXPECT_EQ(next, c.text + c.next);
        }
    }

    // The '&' at index 2 stands before a space and the one at index 6 starts "c" with no ';', so
    // both are passed over and the first candidate is "&lt;" at index 11. The position is
    // optional, and a null text simply has no references.
    const char16_t* first = nullptr;
    const char16_t* s = u"a & b &c d &lt; e";
    EXPECT_TRUE(StrStore::replaceCharacterReferences_HasReferences(s, &first));
    EXPECT_EQ(first, s + 11);
    EXPECT_TRUE(StrStore::replaceCharacterReferences_HasReferences(s, nullptr));
    EXPECT_FALSE(StrStore::replaceCharacterReferences_HasReferences(u"a & b", &first));
    EXPECT_FALSE(StrStore::replaceCharacterReferences_HasReferences(nullptr, &first));
}

// ---- one reference ----

struct AuxCase {
    // The text behind the '&', which the caller has already passed.
    const char16_t* body;
    // In these rows 0x80 refuses a capital X in "#X41;", 0x01 accepts apos but not copy, 0x08
    // turns nbsp into a space, and 0x40 checks whether the code point is acceptable.
    unsigned int flags;
    bool ok;
    const char16_t* out;
    long long consumed;   // -1: left untouched
    // 1 means a complete numeric reference whose code point was refused; an unknown name or a
    // missing ';' leaves 0.
    unsigned int status;
};

// The consumed count runs from behind the '&' through the ';', so "amp;rest" gives 4. A refused
// number is still consumed, as "#1;" shows with 3 and status 1, which lets a caller step over it.
// A malformed one such as "#65" leaves the count untouched.
const AuxCase AuxCases[] = {
    {u"amp;rest", 0, true, u"&", 4, 0},
    {u"#x41;", 0x80, true, u"A", 5, 0},
    {u"#X41;", 0x80, false, u"", -1, 0},
    {u"#X41;", 0, true, u"A", 5, 0},
    {u"#65", 0, false, u"", -1, 0},
    {u"apos;", 0x01, true, u"'", 5, 0},
    {u"copy;", 0x01, false, u"", -1, 0},
    {u"nbsp;", 0x08, true, u" ", 5, 0},
    // the refusal set of the check bit
    {u"#1;", 0x40, false, u"", 3, 1},
    {u"#13;", 0x40, false, u"", 4, 1},
    {u"#x85;", 0x40, false, u"", 5, 1},
    {u"#xFFFE;", 0x40, false, u"", 7, 1},
    {u"#x10FFFF;", 0x40, false, u"", 9, 1},
    {u"#xFDD0;", 0x40, false, u"", 7, 1},
    {u"#x378;", 0x40, false, u"", 6, 1},     // unassigned below U+0800
    {u"#9;", 0x40, true, u"\t", 3, 0},
    {u"#xD800;", 0x40, true, u"\xD800", 7, 0},
    {u"#x1F600;", 0x40, true, u"\xD83D\xDE00", 8, 0},
    // beyond U+10FFFF with and without the check bit
    {u"#x110000;", 0, false, u"", 9, 1},
    {u"#x110000;", 0x40, false, u"", 9, 1},
    {u"#2147483648;", 0, false, u"", 12, 1},
};

TEST(CharRef, DecodesOneReference)
{
    for (const AuxCase& c : AuxCases) {
        SCOPED_TRACE(show(c.body) + " flags " + std::to_string(c.flags));
        // The "<" already in the store shows that a decoded character is appended and that a
        // refusal adds nothing.
        StrStore out(u"<");
        long long consumed = -1;
        // The status is written on failure too: rows that fail with an untouched count still
        // expect 0 here, not 0xFF.
        unsigned int status = 0xFF;
        EXPECT_EQ(StrStore::replaceEntitiesAux(out, c.body, consumed, c.flags, &status), c.ok);
        EXPECT_EQ(text(out), std::u16string(u"<") + c.out);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(status, c.status);
    }
    StrStore out;
    long long consumed = -1;
    // The status pointer may be null.
    EXPECT_TRUE(StrStore::replaceEntitiesAux(out, u"lt;", consumed, 0, nullptr));
    EXPECT_EQ(text(out), u"<");
}

TEST(CharRef, NameHelpers)
{
    // The name must be followed directly by ';', which is included in the count: "amp;x" consumes
    // 4. "ampx;" and the shorter "am" fail and leave the count at -1.
    long long consumed = -1;
    char16_t c = 0;
    EXPECT_TRUE(StrStore::replaceEntitiesAux2(u"amp", u'&', u"amp;x", consumed, c));
    EXPECT_EQ(consumed, 4);
    EXPECT_EQ(c, u'&');
    consumed = -1;
    EXPECT_FALSE(StrStore::replaceEntitiesAux2(u"amp", u'&', u"ampx;", consumed, c));
    EXPECT_FALSE(StrStore::replaceEntitiesAux2(u"amp", u'&', u"am", consumed, c));
    EXPECT_EQ(consumed, -1);

    // The lookup takes the bare name without '&' or ';' and hands back a pointer to the
    // characters. It is case-sensitive, so "Amp" is not found although "amp" is.
    const char16_t* chars = nullptr;
    EXPECT_TRUE(StrStore::getHTMLEntityCodePoint(StrStore(u"amp"), chars, 0));
    EXPECT_EQ(std::u16string(chars), u"&");
    EXPECT_TRUE(StrStore::getHTMLEntityCodePoint(StrStore(u"nbsp"), chars, 0));
    EXPECT_EQ(std::u16string(chars), u"\x00A0");
    EXPECT_TRUE(StrStore::getHTMLEntityCodePoint(StrStore(u"nbsp"), chars, 0x08));
    EXPECT_EQ(std::u16string(chars), u" ");
    EXPECT_FALSE(StrStore::getHTMLEntityCodePoint(StrStore(u"Amp"), chars, 0));
}

TEST(CharRef, ReferenceStartEndIndex)
{
    struct Case {
        const char16_t* text;
        long long start;
        unsigned int flags;
        // The index of the reference's last character, not the one behind it. In "x&a-b.c1;y" from
        // start 1 this is the ';' at index 8.
        long long end;
        long long length;
    };
    // The length includes the '&' even when 0x1 says that start is already behind it: "&amp;" from
    // 1 ends at 4 with length 5. With 0x2 a name may begin with a digit, so "&41;" is taken whole
    // instead of ending at its '&'. With 0x4 the scan does not stop at a second '#': "&#x1F#x9;"
    // ends at 8 rather than 4.
    const Case cases[] = {
        {u"&amp;", 0, 0, 4, 5},         {u"&amp b", 0, 0, 3, 4},      {u"x&a-b.c1;y", 1, 0, 8, 8},
        {u"&#x41;", 0, 0, 5, 6},        {u"&#65x", 0, 0, 3, 4},       {u"&#xZ", 0, 0, 2, 3},
        {u"&amp;", 1, 0x1, 4, 5},       {u"&41;", 0, 0, 0, 1},        {u"&41;", 0, 0x2, 3, 4},
        {u"&X4g;", 0, 0x2, 4, 5},       {u"&#x1F#x9;", 0, 0x4, 8, 9}, {u"&#x1F#x9;", 0, 0, 4, 5},
        {u"&", 0, 0, 0, 1},             {u"& b", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.text) + " flags " + std::to_string(c.flags));
        long long start = c.start, end = -7, length = -7;
        StrStore::getReferenceStartEndIndex(c.text, start, end, &length, c.flags);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(length, c.length);
        // The start index is passed as a variable but must keep its value.
        EXPECT_EQ(start, c.start);
    }
    long long start = 0, end = -7;
    // A null text leaves the end index as it was, and the length pointer may be null.
    StrStore::getReferenceStartEndIndex(nullptr, start, end, nullptr, 0);
    EXPECT_EQ(end, -7);
}

TEST(CharRef, SimpleReplacements)
{
    // The simple form handles the names chosen by the flags. With the ampersand alone "&amp;lt;"
    // becomes "&lt;", but with all four it ends as "<", because the '&' just produced counts as
    // the start of "&lt;". replaceCharacterReferences does not scan its replacements again.
    StrStore s;
    s.replaceEntitiesSimple(u"&amp;lt; &lt;&gt;&quot;", StrStore::EntityAmp);
    EXPECT_EQ(text(s), u"&lt; &lt;&gt;&quot;");
    s.replaceEntitiesSimple(u"&amp;lt; &lt;&gt;&quot;",
                            StrStore::EntityAmp | StrStore::EntityLt | StrStore::EntityGt | StrStore::EntityQuot);
    EXPECT_EQ(text(s), u"< <>\"");
    // Names must match in case, so neither "&AMP;" nor "&Lt;" changes.
    s.replaceEntitiesSimple(u"&AMP;&Lt;",
                            StrStore::EntityAmp | StrStore::EntityLt | StrStore::EntityGt | StrStore::EntityQuot);
    EXPECT_EQ(text(s), u"&AMP;&Lt;");

    const StrStore source(u"a&amp;b&gt;");
    StrStore* created = nullptr;
    // EntityNewTarget makes the call allocate a store and put it into the pointer; the caller then
    // has to delete it.
    StrStore::replaceEntitiesSimpleEx(created, source, StrStore::EntityAmp | StrStore::EntityNewTarget);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(text(*created), u"a&b&gt;");
    delete created;

    StrStore existing(u"old");
    StrStore* target = &existing;
    // Without that flag the result overwrites the store the pointer already names, and the pointer
    // itself stays the same.
    StrStore::replaceEntitiesSimpleEx(target, source, StrStore::EntityGt);
    EXPECT_EQ(target, &existing);
    EXPECT_EQ(text(existing), u"a&amp;b>");

    StrStore* none = nullptr;
    // A null target without EntityNewTarget is left null and nothing is written.
    StrStore::replaceEntitiesSimpleEx(none, source, StrStore::EntityAmp);
    EXPECT_EQ(none, nullptr);
}

// ---- encoding ----

TEST(CharRef, ReplaceWithReferences)
{
    struct Case {
        const char16_t* source;
        // Given explicitly because a source may hold a NUL in the middle, where a terminated
        // string would end.
        size_t sourceLength;
        unsigned int flags;
        const char16_t* expected;
        unsigned long long count;
    };
    // With 0x1 the '!' is kept, without it even '!' becomes "&#33;". A NUL in the source is
    // dropped and not counted. The count goes by 16-bit units, so the two units D83D and DE00
    // count as 2.
    const Case cases[] = {
        {u"\x00E9!", 2, 0x1, u"&#233;!", 1},
        {u"\x00E9!", 2, 0, u"&#233;&#33;", 2},
        {u"a\xD83D\xDE00", 3, 0x1, u"a&#55357;&#56832;", 2},
        {u"a\0b\x0080", 4, 0x1, u"ab&#128;", 1},
        {u"", 0, 0, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.expected));
        StrStore source;
        source.setStringAndStringLength_NoTerminatingNull(c.source, c.sourceLength);
        // The earlier content has to disappear, as the result replaces the store instead of being
        // appended.
        StrStore out(u"previous");
        unsigned long long count = 99;
        StrStore::replaceWithReferences(out, source, &count, c.flags);
        EXPECT_EQ(text(out), c.expected);
        EXPECT_EQ(count, c.count);
    }
    StrStore same(u"\x00E9!");
    // Source and target may be the same store, and the count pointer may be null.
    StrStore::replaceWithReferences(same, same, nullptr, 0x1);
    EXPECT_EQ(text(same), u"&#233;!");
}

TEST(CharRef, ReplaceHTMLSpecialCharsExFlagMatrix)
{
    struct Case {
        // The '&' is replaced in all rows. 0x02 keeps '<' and '>', and 0x08 added to it brings
        // back '<' alone. 0x04 keeps the double quote. 0x10 writes the apostrophe as "&#39;", or
        // as "&apos;" together with 0x20, but has no effect beside 0x04. 0x08 and 0x20 change
        // nothing by themselves.
        unsigned int flags;
        const char16_t* expected;
        unsigned long long count;
    };
    // The source holds each special character once: a<b>&c'"
    const Case cases[] = {
        {0x00, u"a&lt;b&gt;&amp;c'&quot;", 4},        {0x02, u"a<b>&amp;c'&quot;", 2},
        {0x08, u"a&lt;b&gt;&amp;c'&quot;", 4},        {0x0A, u"a&lt;b>&amp;c'&quot;", 3},
        {0x04, u"a&lt;b&gt;&amp;c'\"", 3},            {0x06, u"a<b>&amp;c'\"", 1},
        {0x0E, u"a&lt;b>&amp;c'\"", 2},               {0x10, u"a&lt;b&gt;&amp;c&#39;&quot;", 5},
        {0x30, u"a&lt;b&gt;&amp;c&apos;&quot;", 5},   {0x20, u"a&lt;b&gt;&amp;c'&quot;", 4},
        {0x14, u"a&lt;b&gt;&amp;c'\"", 3},            {0x12, u"a<b>&amp;c&#39;&quot;", 3},
    };
    const StrStore source(u"a<b>&c'\"");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        StrStore out(u"previous");
        unsigned long long count = 99;
        EXPECT_EQ(&KyStuff::replaceHTMLSpecialCharsEx(out, source, &count, c.flags), &out);
        EXPECT_EQ(text(out), c.expected);
        EXPECT_EQ(count, c.count);

        // The same flags must give the same text when source and target are one store.
        StrStore inPlace(source);
        KyStuff::replaceHTMLSpecialCharsEx(inPlace, inPlace, nullptr, c.flags);
        EXPECT_EQ(text(inPlace), c.expected);
    }

    StrStore out;
    unsigned long long count = 99;
    KyStuff::replaceHTMLSpecialCharsEx(out, StrStore(u"a<b>&c'"), &count, 0);
    EXPECT_EQ(text(out), u"a&lt;b&gt;&amp;c'");
    EXPECT_EQ(count, 3u);

    // The overload for KyStuff::String. Text that already holds a reference is encoded again, so
    // "&amp;" becomes "&amp;amp;".
    KyStuff::String small;
    small.setString(u"&amp;");
    KyStuff::replaceHTMLSpecialCharsEx(out, small, &count, 0);
    EXPECT_EQ(text(out), u"&amp;amp;");
    EXPECT_EQ(count, 1u);

    out.setString(u"previous");
    // An empty source still clears the target and sets the count to 0.
    KyStuff::replaceHTMLSpecialCharsEx(out, StrStore(u""), &count, 0);
    EXPECT_EQ(text(out), u"");
    EXPECT_EQ(count, 0u);
    KyStuff::replaceHTMLSpecialCharsEx(out, StrStore(u"plain"), &count, 0);
    EXPECT_EQ(text(out), u"plain");
    EXPECT_EQ(count, 0u);
}

// ---- tables and advice ----

std::u16string charsOfCodePoints(const char16_t* codePoints)
{
    // Turns a list such as "U+1D504" or "U+02242 U+00338" into UTF-16, to compare it with the
    // characters of the other table. For 1D504, taking off 10000 leaves D504; its upper bits give
    // D835 and its lower ten bits DD04.
    std::u16string out;
    for (const char16_t* p = codePoints; *p;) {
        EXPECT_EQ(KyWide::ncmp(p, u"U+", 2), 0);
        const char16_t* end = nullptr;
        const uint32_t cp = KyWide::toULong(p + 2, &end, 16);
        // Each entry is padded to five digits, so another width means a malformed row.
        EXPECT_EQ(end - (p + 2), 5);
        if (cp > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        // Steps over the single space between entries; at the end p rests on the terminator and
        // the loop stops.
        p = *end == u' ' ? end + 1 : end;
    }
    return out;
}

TEST(CharRef, NameTables)
{
    size_t legacy = 0;
    // Both name tables end with an empty name, which is what stops these loops.
    for (; *StrStore::entity_legacy[legacy]; ++legacy) {
        SCOPED_TRACE(show(StrStore::entity_legacy[legacy]));
        EXPECT_NE(HTMLEntityClass::getHTMLEntityChars(StrStore::entity_legacy[legacy]), nullptr);
    }
    EXPECT_EQ(legacy, 106u);

    size_t rows = 0;
    for (; *StrStore::entity_newHTML5[rows].name(); ++rows) {
        const auto& row = StrStore::entity_newHTML5[rows];
        SCOPED_TRACE(show(row.name()));
        const char16_t* chars = HTMLEntityClass::getHTMLEntityChars(row.name());
        ASSERT_NE(chars, nullptr);
        // The code points listed here must agree with the characters that the general lookup
        // returns for the same name.
        EXPECT_EQ(charsOfCodePoints(row.codePoints()), chars);
        if (rows) {
            const char16_t* previous = StrStore::entity_newHTML5[rows - 1].name();
            // Rows are sorted without regard to case first, and by code unit among names that
            // differ only in case. So "Abreve" comes before "abreve", and a new row has to keep
            // this order.
            const int order = KyWide::icmp(previous, row.name());
            EXPECT_TRUE(order < 0 || (order == 0 && KyWide::cmp(previous, row.name()) < 0));
        }
    }
    EXPECT_EQ(rows, 1873u);
    // The 252 names outside this table and its 1873 rows together make up HtmlEntityCount; adding
    // a row changes both numbers.
    EXPECT_EQ(rows + 252, KyUnicode::HtmlEntityCount);
    EXPECT_EQ(std::u16string(StrStore::entity_newHTML5[1].name()), u"abreve");
    EXPECT_EQ(std::u16string(StrStore::entity_newHTML5[0].name()), u"Abreve");

    for (size_t i = 0; i < 5; ++i) {
        StrStore out;
        long long consumed = 0;
        // The two XML arrays run in parallel: the name at index i must decode to the character at
        // index i. Index 5 is the end mark, an empty name with 0xFFFF.
        const std::u16string body = std::u16string(entarray_XML[i]) + u";";
        ASSERT_TRUE(StrStore::replaceEntitiesAux(out, body.c_str(), consumed, 0, nullptr));
        EXPECT_EQ(out.buffer[0], entintarray_XML[i]);
    }
    EXPECT_EQ(*entarray_XML[5], 0);
    EXPECT_EQ(entintarray_XML[5], 0xFFFF);
}

TEST(CharRef, NewerNamesAndAdvice)
{
    struct Case {
        const char16_t* name;
        bool named;
        const char16_t* proper;   // null: left untouched
    };
    // Only an exact spelling counts as named. A name that differs in case alone gives false and
    // reports a listed spelling, so "copy" leads to "COPY" although copy itself is not in this
    // table. An unknown name leaves the pointer alone.
    const Case cases[] = {
        {u"Abreve", true, nullptr}, {u"ABREVE", false, u"Abreve"}, {u"AMP", true, nullptr},
        {u"amp", false, u"AMP"},    {u"apos", true, nullptr},     {u"nosuch", false, nullptr},
        {u"copy", false, u"COPY"},  {u"acE", true, nullptr},      {u"ACE", false, u"acE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.name));
        const char16_t* proper = u"untouched";
        EXPECT_EQ(StrStore::isEntityNamed_NewHTML5(c.name, &proper), c.named);
        EXPECT_EQ(std::u16string(proper), c.proper ? c.proper : u"untouched");
    }
    EXPECT_FALSE(StrStore::isEntityNamed_NewHTML5(nullptr, nullptr));

    StrStore advice(u"previous");
    // A name that is not among the newer ones clears the target, so an empty text means there is
    // no advice.
    EXPECT_EQ(&advice.getString_NewHTML5RefConsider(StrStore(u"amp")), &advice);
    EXPECT_EQ(text(advice), u"");
    advice.getString_NewHTML5RefConsider(StrStore(u"AMP"));
    EXPECT_EQ(text(advice), u"For better compatibility, consider using \"&#38;\" or \"&#x26;\" instead.");
    // A name standing for two code points is spelled as two references in a row, first decimal and
    // then hexadecimal.
    advice.getString_NewHTML5RefConsider(StrStore(u"NotEqualTilde"));
    EXPECT_EQ(text(advice),
              u"For better compatibility, consider using \"&#8770;&#824;\" or \"&#x2242;&#x338;\" instead.");
    // A code point above U+FFFF is written as one number, 120068, and not as its two UTF-16
    // halves.
    advice.getString_NewHTML5RefConsider(StrStore(u"Afr"));
    EXPECT_EQ(text(advice), u"For better compatibility, consider using \"&#120068;\" or \"&#x1D504;\" instead.");
    advice.getString_NewHTML5RefConsider(StrStore(u"abreve"));
    EXPECT_EQ(text(advice), u"For better compatibility, consider using \"&#259;\" or \"&#x103;\" instead.");
}

// ---- hexadecimal text ----

TEST(CharRef, UnicodeCodepointHex)
{
    struct Case {
        const char16_t* text;
        unsigned int flags;
        bool expected;
    };
    const Case cases[] = {
        {u"41", 0, true},         {u"10FFFF", 0, true},    {u"110000", 0, false},  {u"1234567", 0, false},
        {u"fffff", 0, true},      {u"", 0, false},         {u"4?", 0, false},      {u"4??", 1, true},
        {u"1?????", 1, true},     {u"2?????", 1, false},   {u"?????", 1, true},    {u"??????", 1, false},
        {u"4?x", 1, false},       {u"4x", 1, false},       {u"10????", 1, true},   {u"10FFF?", 1, true},
        // six characters must be able to stay below U+110000
        {u"11????", 1, false},    {u"FF????", 1, false},   {u"11000?", 1, false},  {u"1234???", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.text));
        EXPECT_EQ(StrStore(c.text).isUnicodeCodepoint_Hex(c.flags), c.expected);
    }
    EXPECT_FALSE(StrStore(0, 0, 0).isUnicodeCodepoint_Hex(1));
}

TEST(CharRef, HexString)
{
    struct Case {
        const char16_t* text;
        unsigned int flags;
        bool expected;
        // Digits read before the scan stopped; filled in even when the result is false.
        unsigned long long count;
        unsigned int info;
    };
    // Without 0x2 trailing text is allowed, so "ab cd" passes with 2 digits, and with it the same
    // text fails. 0x80 wants exactly three digits and 0x8 six. 0x10 counts the letter O as a
    // digit, which info reports in bit 0x1.
    const Case cases[] = {
        {u"#FFOOOO", 0x10, true, 6, 0x3},  {u"#FFOOOO", 0x30, false, 6, 0x3}, {u"FFOOOO", 0x1, true, 2, 0},
        {u"FFOOOO", 0x3, false, 2, 0},     {u"abc", 0x80, true, 3, 0},        {u"abcd", 0x80, false, 4, 0},
        {u"##fff", 0x4, true, 3, 0x2},     {u"#fff", 0x4, false, 0, 0},       {u"##", 0x4, false, 0, 0},
        {u"###fff", 0x4, false, 0, 0x2},   {u"#", 0x10, false, 0, 0x2},       {u"fff", 0x200, false, 0, 0},
        {u"#fff", 0x200, true, 3, 0x2},    {u"fff", 0x40, false, 3, 0},       {u"fff", 0x140, true, 3, 0x2},
        {u"abcdef", 0x8, true, 6, 0},      {u"abcde", 0x8, false, 5, 0},      {u"ab cd", 0x2, false, 2, 0},
        {u"ab cd", 0, true, 2, 0},         {u"#abc", 0, false, 0, 0},         {u"", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.text) + " flags " + std::to_string(c.flags));
        unsigned long long count = 99;
        unsigned int info = 99;
        EXPECT_EQ(KyStuff::isHexString(c.text, &count, &info, c.flags), c.expected);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(info, c.info);
    }
    EXPECT_FALSE(KyStuff::isHexString(nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(KyStuff::isHexString(u"abc", nullptr, nullptr, KyStuff::HexToEnd));
}

TEST(CharRef, UnresolvedReferenceRecord)
{
    PointerArrayManagerT<SpecificLocationExW> unresolved(true);
    // Reserving makes room without adding entries, so the size is 1 after the single add.
    unresolved.reserve(4);
    unresolved.add(new SpecificLocationExW(SpecificLocation(5, 2, 7), StrStore(u"&bogus;")));
    ASSERT_EQ(unresolved.size(), 1u);
    EXPECT_EQ(unresolved.at(0)->location, SpecificLocation(5, 2, 7));
    EXPECT_EQ(text(unresolved.at(0)->referenceText), u"&bogus;");
}

}  // namespace
