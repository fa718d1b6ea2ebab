/*
 * Exercises text validation at three levels: the Unicode range table with its two lookup maps, the
 * byte-level UTF-8 scanner, and the encoding check, which takes bytes from memory, a stream or a
 * file and tests them against a code page. The scanner yields an offset, a fault kind and a
 * message, and the encoding check builds its longer report around them, so a change of wording
 * breaks tests at both levels. Most encoding tests go through the check helper, which uses a new
 * argument object per call; tests of reuse, repair or streams build the object themselves. The
 * last group covers conversions into a buffer that the function may replace and the test finally
 * releases.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ErrorStore2.h"
#include "KyException.h"
#include "KyMemoryStream.h"
#include "KyUtf8Check.h"
#include "KyWide.h"
#include "StrStore.h"
#include "UniCodeRangeClass.h"

namespace {

using Bytes = std::vector<unsigned char>;
using KyUnicode::CheckEncodingArgsClass;

// A null pointer can't initialise a string, so a message that is unexpectedly null becomes
// "(null)" and shows up as a mismatch instead of a crash.
std::u16string str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// A missing record gives its own text, so a comparison against an expected message fails readably.
// The result is copied out of the local StrStore before that goes out of scope.
std::u16string errorText(const ErrorStore2* e)
{
    if (!e) return u"(no record)";
    StrStore out;
    e->getError(out);
    return out.c_str();
}

// QM_TEST_DATA comes from the build. An empty name gives the fixture folder itself, which the
// unreadable-file test relies on.
std::string encodingFixture(const char* name) { return std::string(QM_TEST_DATA) + "/fixtures/encoding-check/" + name; }

// ---------------------------------------------------------------- the range table and maps

bool inRanges(uint32_t cp)
{
    // A plain linear scan, deliberately independent of the maps and of isValidCodePointAux, so
    // that it can serve as the reference for both.
    for (size_t i = 0; i < UniCodeRangeClass::RangeCount; ++i)
        if (UniCodeRangeClass::ranges[i].first <= cp && cp <= UniCodeRangeClass::ranges[i].last) return true;
    return false;
}

// Runs first in this program, before anything calls initialize: the maps are constant data.
TEST(UniCodeRanges, MapsAreValidWithoutInitialize)
{
    // 0x41 lies in the run 0x20 to 0x7E, while 0x0B falls in the gap between the runs 9 to 10 and
    // 12 to 13.
    EXPECT_EQ(UniCodeRangeClass::map[0x41], 1);
    EXPECT_EQ(UniCodeRangeClass::map[0x0B], 0);
    EXPECT_EQ(UniCodeRangeClass::map_disallowed[0x00], 1);
    EXPECT_EQ(UniCodeRangeClass::map_disallowed[0x41], 0);
}

// The table holds 678 real runs and a closing {0, 0} entry at index 678. The loops below stop
// before that entry, because it would break the ascending order.
TEST(UniCodeRanges, TableHasTheExpectedShape)
{
    const auto& r = UniCodeRangeClass::ranges;
    ASSERT_EQ(r.size(), 679u);
    EXPECT_EQ(r[678].first, 0u);
    EXPECT_EQ(r[678].last, 0u);

    const std::pair<uint32_t, uint32_t> first[] = {{9, 10}, {12, 13}, {0x20, 0x7E}, {0xA0, 0x377}, {0x37A, 0x37F}};
    for (size_t i = 0; i < std::size(first); ++i) {
        EXPECT_EQ(r[i].first, first[i].first) << i;
        EXPECT_EQ(r[i].last, first[i].second) << i;
    }
    const std::pair<uint32_t, uint32_t> last[] = {
        {0x30000, 0x3134A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF}};
    // Four entries starting at index 674 end at 677, the last real run.
    for (size_t i = 0; i < std::size(last); ++i) {
        EXPECT_EQ(r[674 + i].first, last[i].first) << i;
        EXPECT_EQ(r[674 + i].last, last[i].second) << i;
    }
    // Ascending, disjoint and never adjacent: every pair is a maximal run.
    for (size_t i = 0; i < 678; ++i) {
        ASSERT_LE(r[i].first, r[i].last) << i;
        if (i) {
            // The + 1 rules out runs that merely touch: after 9 to 10 the next run may start at
            // 12, since 12 > 11, but a run starting at 11 should have been merged. The first entry
            // has no predecessor to compare with.
            ASSERT_GT(r[i].first, r[i - 1].last + 1) << i;
        }
    }
    // Surrogates and the private-use area lie in one run.
    EXPECT_TRUE(inRanges(0xD800));
    bool found = false;
    // Because this one run starts at 0xD800, a lone surrogate counts as a valid code point here.
    // Pairing is a separate question, which convertToValidUTF16 settles.
    for (size_t i = 0; i < 678; ++i) found = found || (r[i].first == 0xD800 && r[i].last == 0xFA6D);
    EXPECT_TRUE(found);
}

TEST(UniCodeRanges, MapsMatchTheTable)
{
    UniCodeRangeClass::initialize();   // kept for start-up code; changes nothing
    // The map answers for code points below 0x800 only. ASSERT stops at the first difference, so
    // one wrong run doesn't produce hundreds of failures.
    for (uint32_t cp = 0; cp < 0x800; ++cp) ASSERT_EQ(UniCodeRangeClass::map[cp] != 0, inRanges(cp)) << cp;
    for (uint32_t cp = 0; cp < 0xA0; ++cp) {
        // Tab, line feed and form feed are the only control characters below 0x20 that are let
        // through. The second half covers 0x7F to 0x9F, its upper end coming from the loop bound.
        bool disallowed = (cp < 0x20 && cp != 9 && cp != 10 && cp != 12) || cp >= 0x7F;
        ASSERT_EQ(UniCodeRangeClass::map_disallowed[cp] != 0, disallowed) << cp;
    }
    // Carriage return is in the table's run 12 to 13 and yet is marked here, so the two maps are
    // not each other's negation and one can't be derived from the other.
    EXPECT_EQ(UniCodeRangeClass::map_disallowed[0x0D], 1);
}

TEST(UniCodeRanges, ValidCodePoints)
{
    struct Case {
        char32_t cp;
        bool valid;
    };
    // The values sit on both sides of run ends, such as 0xFA6D and 0xFA6E or 0xE01EF and 0xE01F0,
    // where an off-by-one in the lookup would show. Code points assigned only in later Unicode
    // versions count as invalid, so extending the table means changing these rows too.
    const Case cases[] = {
        {0x0800, true},     {0x0D7F, true},    // assigned
        {0x061D, false},    {0x0870, false},   // first assigned in Unicode 14.0
        {0x32FF, true},                        // assigned in 12.1
        {0xD800, true},     {0xDFFF, true},    {0xE000, true},  {0xF8FF, true}, {0xFA6D, true},
        {0xFA6E, false},    {0xFDD0, false},   {0xFDEF, false}, {0xFFFD, true}, {0xFFFE, false},
        {0xFFFF, false},    {0x1F600, true},   {0x1FFFE, false},
        {0x3134A, true},    {0x3134B, false},  {0x31350, false},   // Extension H came in 15.0
        {0xE0001, true},    {0xE0002, false},  {0xE01EF, true},    {0xE01F0, false},
        {0xF0000, false},   {0x10FFFD, false}, {0x10FFFF, false}, {0x110000, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UniCodeRangeClass::isValidCodePointAux(c.cp), c.valid) << std::hex << uint32_t(c.cp);
        // The second comparison separates two causes: if only the first check fails, the table
        // itself differs from the expectation; if this one fails, the lookup disagrees with the
        // table.
        EXPECT_EQ(UniCodeRangeClass::isValidCodePointAux(c.cp), inRanges(c.cp)) << std::hex << uint32_t(c.cp);
    }
}

TEST(UniCodeRanges, Noncharacters)
{
    // The total is 32 code points from FDD0 to FDEF plus the last two of each of the 17 planes, so
    // 32 + 34 = 66.
    size_t count = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp)
        if (KyUnicode::isNoncharacter(cp)) ++count;
    EXPECT_EQ(count, 66u);
    for (char32_t cp : {0xFDD0u, 0xFDEFu, 0xFFFEu, 0xFFFFu, 0x1FFFEu, 0x10FFFFu}) EXPECT_TRUE(KyUnicode::isNoncharacter(cp));
    // 0x11FFFE ends in FFFE like a noncharacter but lies above 0x10FFFF, so testing the low 16
    // bits alone would accept it.
    for (char32_t cp : {0xFDCFu, 0xFDF0u, 0xFFFDu, 0x10FFFDu, 0x11FFFEu}) EXPECT_FALSE(KyUnicode::isNoncharacter(cp));
}

TEST(UniCodeRanges, LooksLikeLittleEndian)
{
    // The function looks for a unit equal to U+0020 as a sign that the byte order is right. A null
    // pointer gives false even with a non-zero count.
    EXPECT_FALSE(KyUnicode::looksLikeLittleEndian(nullptr, 10));
    EXPECT_TRUE(KyUnicode::looksLikeLittleEndian(u"ab c", 4));
    EXPECT_FALSE(KyUnicode::looksLikeLittleEndian(u"ab c", 2));   // only count units are read
    EXPECT_FALSE(KyUnicode::looksLikeLittleEndian(u"\u2000\u2000", 2));   // a space in the other byte order
    // This pins the search window to the first 1024 units: a space at index 1024 goes unseen,
    // while one at index 1023 is found.
    std::u16string late(1024, u'x');
    late += u' ';
    EXPECT_FALSE(KyUnicode::looksLikeLittleEndian(late.c_str(), late.size()));
    late[1023] = u' ';
    EXPECT_TRUE(KyUnicode::looksLikeLittleEndian(late.c_str(), late.size()));
}

TEST(UniCodeRanges, ConvertToValidUTF16)
{
    struct Case {
        std::u16string in, out;
        uint64_t replaced;
    };
    // The literal with lone surrogates is split in two because a hexadecimal escape takes in every
    // hex digit that follows, so the "a" and "b" would become part of \xDC00. Its length of 4 is
    // given explicitly.
    const Case cases[] = {
        {u"plain text", u"plain text", 0},
        {std::u16string(u"\xDC00" u"ab\xD800", 4), u"?ab?", 2},   // lone low first, lone high last
        {u"a\u000Bb\u0085c\uFFFEd", u"a?b?c?d", 3},
        {u"\t\n\f\r\uE000\U0001F600", u"\t\n\f\r\uE000\U0001F600", 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        StrStore s(cases[i].in);
        // Starting at 99 shows that the function writes the counter even when nothing was
        // replaced, instead of leaving the caller's value.
        uint64_t replaced = 99;
        KyUnicode::convertToValidUTF16(s, &replaced);
        EXPECT_EQ(std::u16string(s.c_str(), s.length), cases[i].out) << i;
        EXPECT_EQ(replaced, cases[i].replaced) << i;
    }
    // Noncharacters, unassigned BMP code points, NUL, and a high surrogate before a non-surrogate.
    std::u16string in(u"\uFDD0\uFFFF\u0378x\0y\xD83D" u"z", 8);
    StrStore s;
    // The length must be passed because the text holds a NUL. Of the 8 units, FDD0, FFFF, 0378,
    // the NUL and the lone D83D are replaced, which gives 5; x, y and z stay.
    s.setStringAndStringLength(in.c_str(), static_cast<long long>(in.size()));
    uint64_t replaced = 0;
    KyUnicode::convertToValidUTF16(s, &replaced);
    EXPECT_EQ(std::u16string(s.c_str(), s.length), u"???x?y?z");
    EXPECT_EQ(replaced, 5u);

    StrStore withNull(u"\uFFFE");
    // The counter is optional, and replacement works the same without it.
    KyUnicode::convertToValidUTF16(withNull, nullptr);
    EXPECT_EQ(std::u16string(withNull.c_str()), u"?");

    // A StrStore without a buffer is left as it is and the counter isn't written, so a caller must
    // set the counter beforehand if it reads it afterwards.
    StrStore none(0, 0, 0);
    uint64_t untouched = 7;
    KyUnicode::convertToValidUTF16(none, &untouched);
    EXPECT_EQ(untouched, 7u);
    EXPECT_EQ(none.buffer, nullptr);
}

// ---------------------------------------------------------------- is_utf8

struct Utf8Case {
    // One input for the scanner with everything it should report.
    Bytes bytes;
    // Position of the first byte of the faulty sequence, not of the byte that broke it. It is also
    // 0 for well-formed input, so the kind has to be read to tell the two apart.
    uint64_t offset;
    // 0 means well-formed. 1 means a byte that can't start a sequence, or too few bytes left for
    // the one it starts. 2, 3 and 4 name the byte within the sequence that is out of range.
    int kind;
    const char16_t* message;   // null with kind 0
};

// Messages are compared letter for letter, so editing one in the scanner means editing its row
// here.
TEST(Utf8, EveryFaultKindAndMessage)
{
    // The length is judged before the content: E1 41 is kind 1 although 41 couldn't follow E1
    // anyway. The narrower limits on a second byte have reasons: after E0 it starts at A0 and
    // after F0 at 90, to exclude overlong forms; after ED it ends at 9F, because ED A0 80 would
    // decode to the surrogate D800; after F4 it ends at 8F, to stay within 10FFFF. In the row with
    // offset 9, sequences of 2, 3 and 4 bytes come before the stray BF.
    const Utf8Case cases[] = {
        {{0xC2}, 0, 1, u"After a first byte between C2 and DF, expecting a 2nd byte."},
        {{0xDF, 0x7F}, 0, 2, u"After a first byte between C2 and DF, expecting a 2nd byte between 80 and BF"},
        {{0xE0, 0xA0}, 0, 1, u"After a first byte of E0, expecting two following bytes."},
        {{0xE0, 0x9F, 0x80}, 0, 2, u"After a first byte of E0, expecting a 2nd byte between A0 and BF."},
        {{0xE0, 0xA0, 0xC0}, 0, 3, u"After a first byte of E0, expecting a 3nd byte between 80 and BF."},
        {{0xE1}, 0, 1, u"After a first byte between E1 and EC, expecting two following bytes."},
        {{0xEC, 0xC0, 0x80}, 0, 2, u"After a first byte between E1 and EC, expecting the 2nd byte between 80 and BF."},
        {{0xE5, 0x80, 0x7F}, 0, 3, u"After a first byte between E1 and EC, expecting the 3rd byte between 80 and BF."},
        {{0xED, 0x80}, 0, 1, u"After a first byte of ED, expecting two following bytes."},
        {{0xED, 0xA0, 0x80}, 0, 2, u"After a first byte of ED, expecting 2nd byte between 80 and 9F."},
        {{0xED, 0x9F, 0x41}, 0, 3, u"After a first byte of ED, expecting 3rd byte between 80 and BF."},
        {{0xEE}, 0, 1, u"After a first byte between EE and EF, two following bytes."},
        {{0xEF, 0x7F, 0x80}, 0, 2, u"After a first byte between EE and EF, expecting 2nd byte between 80 and BF."},
        {{0xEF, 0xBF, 0xC0}, 0, 3, u"After a first byte between EE and EF, expecting 3rd byte between 80 and BF."},
        {{0xF0, 0x90, 0x80}, 0, 1, u"After a first byte of F0, expecting three following bytes."},
        {{0xF0, 0x8F, 0x80, 0x80}, 0, 2, u"After a first byte of F0, expecting 2nd byte between 90 and BF."},
        {{0xF0, 0x90, 0x7F, 0x80}, 0, 3, u"After a first byte of F0, expecting 3rd byte between 80 and BF."},
        {{0xF0, 0x90, 0x80, 0xC0}, 0, 4, u"After a first byte of F0, expecting 4th byte between 80 and BF."},
        {{0xF2, 0x80}, 0, 1, u"After a first byte of F1, F2, or F3, expecting three following bytes."},
        {{0xF1, 0xC0, 0x80, 0x80}, 0, 2, u"After a first byte of F1, F2, or F3, expecting a 2nd byte between 80 and BF."},
        {{0xF3, 0x80, 0x00, 0x80}, 0, 3, u"After a first byte of F1, F2, or F3, expecting a 3rd byte between 80 and BF."},
        {{0xF3, 0xBF, 0xBF, 0xFF}, 0, 4, u"After a first byte of F1, F2, or F3, expecting a 4th byte between 80 and BF."},
        {{0xF4, 0x8F, 0xBF}, 0, 1, u"After a first byte of F4, expecting three following bytes."},
        {{0xF4, 0x90, 0x80, 0x80}, 0, 2, u"After a first byte of F4, expecting 2nd byte between 80 and 8F."},
        {{0xF4, 0x80, 0x20, 0x80}, 0, 3, u"After a first byte of F4, expecting 3rd byte between 80 and BF."},
        {{0xF4, 0x80, 0x80, 0x7F}, 0, 4, u"After a first byte of F4, expecting 4th byte between 80 and BF."},
        {{0x80}, 0, 1, u"Expecting bytes in the following ranges: 00..7F C2..F4."},
        // Edge cases: overlong lead, fault after good text, encoded surrogate, short data.
        {{0xC0, 0x80}, 0, 1, u"Expecting bytes in the following ranges: 00..7F C2..F4."},
        {{0xC1, 0xBF}, 0, 1, u"Expecting bytes in the following ranges: 00..7F C2..F4."},
        {{0xF5, 0x80, 0x80, 0x80}, 0, 1, u"Expecting bytes in the following ranges: 00..7F C2..F4."},
        {{0xFF}, 0, 1, u"Expecting bytes in the following ranges: 00..7F C2..F4."},
        {{0x61, 0x62, 0xE0, 0x80, 0x80}, 2, 2, u"After a first byte of E0, expecting a 2nd byte between A0 and BF."},
        {{0x61, 0xF0, 0x90, 0x80}, 1, 1, u"After a first byte of F0, expecting three following bytes."},
        {{0xE1, 0x41}, 0, 1, u"After a first byte between E1 and EC, expecting two following bytes."},
        {{0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9D, 0x84, 0x9E, 0xBF}, 9, 1,
         u"Expecting bytes in the following ranges: 00..7F C2..F4."},
        // Well-formed: empty, NUL bytes, every sequence length at its limits.
        {{}, 0, 0, nullptr},
        {{0x00, 0x41, 0x00}, 0, 0, nullptr},
        {{0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xED, 0x9F, 0xBF, 0xEF, 0xBF, 0xBF}, 0, 0, nullptr},
        {{0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF, 0x7F}, 0, 0, nullptr},
    };
    for (const Utf8Case& c : cases) {
        // Both outputs start with values that no case expects, so well-formed input passes only if
        // the scanner itself resets them to null and 0.
        const char16_t* message = u"stale";
        int kind = -1;
        uint64_t offset = KyUnicode::is_utf8(c.bytes.data(), c.bytes.size(), &message, &kind);
        // The first byte appears in decimal, so a failure in a row starting with E0 is labelled
        // 224.
        std::string label = "case with " + std::to_string(c.bytes.size()) + " bytes, first " +
                            (c.bytes.empty() ? std::string("-") : std::to_string(c.bytes[0]));
        EXPECT_EQ(offset, c.offset) << label;
        EXPECT_EQ(kind, c.kind) << label;
        if (c.message)
            EXPECT_EQ(str(message), c.message) << label;
        else
            EXPECT_EQ(message, nullptr) << label;
    }
}

TEST(Utf8, NothingAfterTheFirstFaultIsExamined)
{
    // C2 at offset 1 needs a following byte from 80 to BF and finds 41, which gives kind 2. The
    // two FF bytes would be kind 1 if the scan went on.
    const Bytes bytes = {0x41, 0xC2, 0x41, 0xFF, 0xFF};
    const char16_t* message = nullptr;
    int kind = 0;
    EXPECT_EQ(KyUnicode::is_utf8(bytes.data(), bytes.size(), &message, &kind), 1u);
    EXPECT_EQ(kind, 2);
    // Null data counts as empty whatever the size says, and the outputs left by the previous call
    // are reset.
    EXPECT_EQ(KyUnicode::is_utf8(nullptr, 5, &message, &kind), 0u);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(message, nullptr);
}

// ---------------------------------------------------------------- the encoding check

struct Checked {
    // Results of one check, copied out so that they outlive the argument object. Without an error
    // record the text is empty and the number is 0, and a check may succeed while a record exists.
    bool ok;
    std::u16string error;
    int number;
    int32_t resultFlags;
};

// Runs one check on bytes in memory. With workOnly set it calls checkEncodingWork directly,
// leaving out what checkEncoding does after it.
Checked check(const Bytes& bytes, int32_t codePage, uint32_t flags = 0, bool workOnly = false)
{
    CheckEncodingArgsClass args;
    args.data = reinterpret_cast<const char*>(bytes.data());
    args.dataSize = bytes.size();
    args.codePage = codePage;
    args.flags = flags;
    bool ok = workOnly ? args.checkEncodingWork() : args.checkEncoding();
    return {ok, args.errors ? errorText(args.errors) : u"", args.errors ? args.errors->number : 0, args.resultFlags};
}

// The length comes from strlen, so the text ends at its first NUL. Input with NUL bytes has to be
// written as a list of bytes.
Bytes ascii(const char* s) { return Bytes(s, s + std::strlen(s)); }

TEST(CheckEncoding, Utf8MessageWithByteDump)
{
    // Fault at offset 5 of 8 bytes: the dump starts one byte before it and stops at the end.
    Checked c = check({0x61, 0x62, 0x63, 0x64, 0x65, 0x80, 0x66, 0x67}, 65001);
    // The failed check must come with a text-only record, and its message is compared in full,
    // including the printable form of the bytes in brackets.
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.error,
              u"UTF-8 encoding problem found. Found bad byte(s) at position 5 (0x5). Expecting bytes in the "
              u"following ranges: 00..7F C2..F4. 10 bytes starting at position 5: 65 80 66 67 (e.fg).");
    EXPECT_EQ(c.number, ErrorStore2::TextOnly);

    // A fault at the first byte has nothing before it to dump.
    c = check({0x80, 0x41}, 65001);
    EXPECT_EQ(c.error, u"UTF-8 encoding problem found. Found bad byte(s) at position 0 (0x0). Expecting bytes in "
                       u"the following ranges: 00..7F C2..F4.");

    // Flag 0x1 drops the lead-in; the offset is also given in upper-case hexadecimal; at most ten
    // bytes are dumped, non-printable ones as ".".
    std::string longText(300, 'A');
    // After 300 letters the tab is at offset 300 and E9 at 301, which is 0x12D. The dump covers
    // offsets 300 to 309, so F and G no longer appear in it. The literal is split after \x7F
    // because the letters A to F would otherwise be read as more hex digits.
    longText += "\x09\xE9\x20\x7E\x7F" "ABCDEFG";
    c = check(ascii(longText.c_str()), 65001, CheckEncodingArgsClass::FlagNoLeadIn);
    EXPECT_EQ(c.error, u"Found bad byte(s) at position 301 (0x12D). After a first byte between E1 and EC, expecting "
                       u"the 2nd byte between 80 and BF. 10 bytes starting at position 301: 09 E9 20 7E 7F 41 42 43 "
                       u"44 45 (.. ~.ABCDE).");

    // checkEncodingWork leaves the same message without the final step.
    Checked work = check({0x61, 0x62, 0x63, 0x64, 0x65, 0x80, 0x66, 0x67}, 65001, 0, true);
    EXPECT_FALSE(work.ok);
    // For plain UTF-8 faults the final step of checkEncoding must leave the wording alone, so both
    // calls are compared with each other.
    EXPECT_EQ(work.error, check({0x61, 0x62, 0x63, 0x64, 0x65, 0x80, 0x66, 0x67}, 65001).error);
}

TEST(CheckEncoding, Utf16AndUtf32HoldWholeCharactersOnly)
{
    // Code pages 1200 and 1201 are UTF-16 in little-endian and big-endian order, 12000 and 12001
    // the same for UTF-32. Positions count bytes from the start of the data, byte order mark
    // included: in FE FF 00 41 00 the leftover byte is at 4. 3D D8 00 DE reads as the pair D83D
    // DE00, and 00110000 is one above the highest code point, 10FFFF.
    struct Case {
        Bytes bytes;
        int32_t codePage;
        const char16_t* error;   // null: the bytes pass
    } cases[] = {
        {{0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, 1200, nullptr},   // A and a surrogate pair
        {{0xFE, 0xFF, 0x00, 0x41, 0x00}, 1201,
         u"UTF-16 encoding problem found. The document ends inside a character: 1 byte(s) at position 4 (0x4) make "
         u"no whole UTF-16 code unit."},
        {{0x41, 0x00, 0x00, 0xD8, 0x42, 0x00}, 1200,
         u"UTF-16 encoding problem found. Found an unpaired surrogate D800 at position 2 (0x2)."},
        {{0xFE, 0xFF, 0xDC, 0x00, 0x00, 0x41}, 1201,
         u"UTF-16 encoding problem found. Found an unpaired surrogate DC00 at position 2 (0x2)."},
        {{0x41, 0x00, 0x3D, 0xD8}, 1200, u"UTF-16 encoding problem found. Found an unpaired surrogate D83D at position 2 (0x2)."},
        {{0xFF, 0xFE, 0x00, 0x00, 0x00, 0xF6, 0x01, 0x00}, 12000, nullptr},
        {{0x00, 0x00, 0xFE, 0xFF, 0x00, 0x11, 0x00, 0x00}, 12001,
         u"UTF-32 encoding problem found. Found the value 0x00110000, which is no Unicode character, at position 4 (0x4)."},
        {{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, 12000,
         u"UTF-32 encoding problem found. The document ends inside a character: 2 byte(s) at position 4 (0x4) make no "
         u"whole UTF-32 code unit."},
        {{}, 1200, nullptr},
    };
    for (const Case& c : cases) {
        const Checked r = check(c.bytes, c.codePage);
        EXPECT_EQ(r.ok, c.error == nullptr) << c.codePage;
        // A case that passes must also leave no error text behind.
        EXPECT_EQ(r.error, c.error ? std::u16string(c.error) : u"") << c.codePage;
    }
    // The flag that drops the lead-in works for UTF-16 as well, so the message starts with its
    // second sentence.
    EXPECT_EQ(check({0x41}, 1200, CheckEncodingArgsClass::FlagNoLeadIn).error,
              u"The document ends inside a character: 1 byte(s) at position 0 (0x0) make no whole UTF-16 code unit.");
}

TEST(CheckEncoding, CodePagesAndTheNulTest)
{
    // The same four bytes serve all rows. As UTF-16 they are two ordinary units in either byte
    // order, 0041 0042 or 4100 4200, so 1200 and 1201 pass.
    const Bytes withNul = {0x41, 0x00, 0x42, 0x00};   // whole UTF-16 units
    struct Case {
        int32_t codePage;
        bool ok;
    };
    // The NUL test applies to a fixed set of code pages, not to every single-byte one: 1252 and
    // 28606 are in it, while 1250 and 28602 are not. A rejected document is also marked by
    // resultFlags 1.
    const Case cases[] = {
        {0, false},     {1252, false},  {1251, false}, {1258, false}, {20127, false}, {28591, false},
        {28606, false}, {28602, true},  {1250, true},  {1200, true},  {1201, true},   {932, true},
        {65001, true},  // NUL is well-formed UTF-8
    };
    for (const Case& c : cases) {
        Checked r = check(withNul, c.codePage);
        EXPECT_EQ(r.ok, c.ok) << c.codePage;
        if (!c.ok) {
            EXPECT_EQ(r.error, u"The document contains one or more NULL bytes.") << c.codePage;
            EXPECT_EQ(r.resultFlags, 1) << c.codePage;
        } else {
            EXPECT_EQ(r.error, u"") << c.codePage;
            EXPECT_EQ(r.resultFlags, 0) << c.codePage;
        }
    }
    // For 1252 only NUL bytes matter, so a lone E9, which would be a fault in UTF-8, passes.
    EXPECT_TRUE(check(ascii("no nul here \xE9"), 1252).ok);
    EXPECT_TRUE(check({}, 1252).ok);
    EXPECT_TRUE(check({}, 65001).ok);
    // Other code pages never look at the bytes.
    EXPECT_TRUE(check({0x80, 0xFF}, 936).ok);

    // The size limits the search: with 1 only the 41 is seen. Null data or size 0 gives false.
    EXPECT_TRUE(KyStuff::containsNull(withNul.data(), withNul.size()));
    EXPECT_FALSE(KyStuff::containsNull(withNul.data(), 1));
    EXPECT_FALSE(KyStuff::containsNull(nullptr, 5));
    EXPECT_FALSE(KyStuff::containsNull(withNul.data(), 0));
}

TEST(CheckEncoding, GzipSignatureGivesItsOwnMessage)
{
    // 1F 8B opens a gzip stream. Scanned as UTF-8, 8B would be a stray byte at position 1, but the
    // signature gives this more useful message instead of a position and a dump.
    Checked c = check({0x1F, 0x8B, 0x08, 0x00}, 65001);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.error, u"There appears to be a problem with this document's encoding. It looks like this document "
                       u"is gzipped (is it gzipped twice?).");
    EXPECT_EQ(c.number, ErrorStore2::TextOnly);
}

TEST(CheckEncoding, RepairKeepsTheMessageAndYieldsRepairedBytes)
{
    // E9 is followed by 62 instead of a continuation byte. Only E9 is replaced, by EF BF BD for
    // U+FFFD, while 62 and the correct pair C3 A9 stay, so 5 bytes become 7.
    const Bytes bad = {0x61, 0xE9, 0x62, 0xC3, 0xA9};
    CheckEncodingArgsClass args;
    args.data = reinterpret_cast<const char*>(bad.data());
    args.dataSize = bad.size();
    args.codePage = 65001;
    args.flags = CheckEncodingArgsClass::FlagRepairUtf8;
    // With repair the check succeeds and still keeps its error record. A caller must therefore go
    // by the return value and not by whether errors is null.
    EXPECT_TRUE(args.checkEncoding());
    EXPECT_EQ(errorText(args.errors).substr(0, 30), u"UTF-8 encoding problem found. ");
    KyMemoryStream* repaired = args.getStreamToLoad();
    ASSERT_NE(repaired, nullptr);
    // The repaired stream stands at its start, so a loader can read it without seeking first.
    EXPECT_EQ(repaired->Position(), 0u);
    const Bytes expected = {0x61, 0xEF, 0xBF, 0xBD, 0x62, 0xC3, 0xA9};
    ASSERT_EQ(repaired->Size(), expected.size());
    EXPECT_EQ(std::memcmp(repaired->Memory(), expected.data(), expected.size()), 0);

    // Without the flag the same bytes fail, and nothing is repaired.
    CheckEncodingArgsClass plain;
    // This object reads the same memory as the first. That it still fails shows the repair went
    // into a separate stream and left the caller's bytes alone.
    plain.data = args.data;
    plain.dataSize = args.dataSize;
    plain.codePage = 65001;
    EXPECT_FALSE(plain.checkEncoding());
    EXPECT_EQ(plain.getStreamToLoad(), nullptr);
}

TEST(CheckEncoding, SecondCallStartsAfresh)
{
    const Bytes withNul = {0x41, 0x00};
    CheckEncodingArgsClass args;
    args.data = reinterpret_cast<const char*>(withNul.data());
    args.dataSize = withNul.size();
    args.codePage = 1252;
    EXPECT_FALSE(args.checkEncoding());
    EXPECT_EQ(args.resultFlags, 1);
    // With the size cut to 1 only the 41 is left. The flag and the record of the first call must
    // be gone, or an object used twice would report an old fault.
    args.dataSize = 1;
    EXPECT_TRUE(args.checkEncoding());
    EXPECT_EQ(args.resultFlags, 0);
    EXPECT_EQ(args.errors, nullptr);
}

TEST(CheckEncoding, BytesFromStreamAndFile)
{
    // data takes precedence over a stream.
    KyMemoryStream stream;
    // The stream is a local variable that the argument object only borrows, so it has to outlive
    // the checks below.
    stream.Write("ok", 2);
    const Bytes bad = {0xFF};
    CheckEncodingArgsClass args;
    args.stream = &stream;
    args.codePage = 65001;
    EXPECT_TRUE(args.checkEncoding());
    EXPECT_EQ(args.getStreamToCheck(), &stream);
    EXPECT_EQ(args.getStreamToLoad(), nullptr);   // the caller loads from its own stream
    // The stream stays set while data is added. The check now fails on FF instead of passing on
    // "ok", and getStreamToCheck gives null because no stream is used.
    args.data = reinterpret_cast<const char*>(bad.data());
    args.dataSize = bad.size();
    EXPECT_FALSE(args.checkEncoding());
    EXPECT_EQ(args.getStreamToCheck(), nullptr);

    // The path is kept in a named variable because the object receives only a pointer to its text,
    // which must stay valid through the calls below.
    std::u16string good = KyWide::fromUtf8(encodingFixture("good-utf8.txt"));
    CheckEncodingArgsClass file;
    file.fileName = good.c_str();
    file.codePage = 65001;
    EXPECT_TRUE(file.checkEncoding());
    // For a file the object does offer a stream to load from, holding the bytes it read, so the
    // file needn't be opened again.
    ASSERT_NE(file.getStreamToLoad(), nullptr);
    EXPECT_EQ(file.getStreamToLoad()->Size(), 14u);
    EXPECT_EQ(file.getDataToCheck_Size(), 14u);

    std::u16string latin1 = KyWide::fromUtf8(encodingFixture("latin1-in-utf8.txt"));
    CheckEncodingArgsClass wrong;
    wrong.fileName = latin1.c_str();
    wrong.codePage = 65001;
    EXPECT_FALSE(wrong.checkEncoding());
    // E9 at offset 3 is followed by a space, 20, which is outside 80 to BF. The dump starts one
    // byte earlier, at the letter f, and stops after ten bytes.
    EXPECT_EQ(errorText(wrong.errors),
              u"UTF-8 encoding problem found. Found bad byte(s) at position 3 (0x3). After a first byte between E1 "
              u"and EC, expecting the 2nd byte between 80 and BF. 10 bytes starting at position 3: 66 E9 20 61 75 20 "
              u"6C 61 69 74 (f. au lait).");
}

TEST(CheckEncoding, UnreadableFileFailsWithTheReason)
{
    std::u16string missing = KyWide::fromUtf8(encodingFixture("no-such-file.txt"));
    std::u16string folder = KyWide::fromUtf8(encodingFixture(""));
    // The two names fail differently: a missing file gets no added reason, a folder does. Both
    // code pages need the bytes, one for the UTF-8 scan and the other for the NUL test, so neither
    // may pass unread input.
    for (const auto& [name, reason] : {std::pair{missing, std::u16string()}, std::pair{folder, std::u16string(u": it is a folder")}}) {
        for (int32_t codePage : {65001, 1252}) {
            CheckEncodingArgsClass args;
            args.fileName = name.c_str();
            args.codePage = codePage;
            EXPECT_FALSE(args.checkEncodingWork()) << codePage;
            // The second call runs on the same object on purpose: it must fail again and not treat
            // the earlier failed load as an empty, and therefore valid, document.
            EXPECT_FALSE(args.checkEncoding()) << codePage;
            EXPECT_EQ(errorText(args.errors), u"Cannot open file \"" + name + u"\"" + reason + u".") << codePage;
            EXPECT_EQ(args.getStreamToLoad(), nullptr);
            // A failed load leaves nothing behind that a second look would take for an empty file.
            EXPECT_THROW(args.getStreamToCheck(), Exception);
        }
    }
    // With repair asked for there is still nothing to repair.
    CheckEncodingArgsClass repair;
    repair.fileName = missing.c_str();
    repair.codePage = 65001;
    repair.flags = CheckEncodingArgsClass::FlagRepairUtf8;
    // The repair flag turns a fault in the bytes into success, but not a failure to read them.
    EXPECT_FALSE(repair.checkEncoding());
    EXPECT_EQ(repair.getStreamToLoad(), nullptr);
}

// ---------------------------------------------------------------- conversions into byte buffers

TEST(ByteBuffers, Utf8IntoCallerBuffer)
{
    char* buffer = nullptr;
    int capacity = -1;
    // Null text gives -1 before anything is allocated, so the buffer pointer stays null.
    EXPECT_EQ(KyUnicode::convertUnicodeToUtf8_NewAlloc(nullptr, buffer, &capacity, -1, 0), -1);
    EXPECT_EQ(buffer, nullptr);

    // a, e-acute, euro, G clef: 1 + 2 + 3 + 4 bytes and the NUL.
    const char16_t* text = u"a\u00E9\u20AC\U0001D11E";
    // The result counts the terminating NUL: 10 bytes of text and 1 more. The G clef is a
    // surrogate pair, so the text has 5 units, and the new capacity is 5 x 4 + 1025 = 1045.
    EXPECT_EQ(KyUnicode::convertUnicodeToUtf8_NewAlloc(text, buffer, &capacity, -1, 0), 11);
    EXPECT_STREQ(buffer, "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E");
    EXPECT_EQ(capacity, 5 * 4 + 1025);

    // Large enough: the same buffer is used again.
    char* before = buffer;
    // The count of 2 limits the input to "xy", giving 3 bytes with the NUL. Callers that keep the
    // pointer between calls depend on no new buffer being made here.
    EXPECT_EQ(KyUnicode::convertUnicodeToUtf8_NewAlloc(u"xyz", buffer, &capacity, 2, 0), 3);
    EXPECT_EQ(buffer, before);
    EXPECT_STREQ(buffer, "xy");

    // Too small: replaced, with the exact size under flag 0x1.
    capacity = 4;
    EXPECT_EQ(KyUnicode::convertUnicodeToUtf8_NewAlloc(u"abcd", buffer, &capacity, -1, 0x1), 5);
    EXPECT_EQ(capacity, 17);
    EXPECT_STREQ(buffer, "abcd");

    // A lone surrogate is written as U+FFFD.
    EXPECT_EQ(KyUnicode::convertUnicodeToUtf8_NewAlloc(u"\xD800", buffer, &capacity, 1, 0), 4);
    EXPECT_STREQ(buffer, "\xEF\xBF\xBD");

    // Unlike a null text pointer, a StrStore without a buffer isn't an error: it yields an empty
    // string, whose only byte is the NUL.
    StrStore none(0, 0, 0);
    EXPECT_EQ(KyUnicode::convertToUtf8_NewAlloc(none, buffer, &capacity, 0), 1);
    EXPECT_STREQ(buffer, "");
    StrStore s(u"\u00FC");
    EXPECT_EQ(KyUnicode::convertToUtf8_NewAlloc(s, buffer, &capacity, 0), 3);
    delete[] buffer;
}

TEST(ByteBuffers, SizesThatDoNotFitAnIntAreRefused)
{
    // length x 4 + 1,025 is far above INT_MAX: computed in int it wrapped to a small buffer.
    char* buffer = nullptr;
    int capacity = -1;
    const char16_t dummy[1] = {0};
    try {
        // The exact sum is 1,073,741,823 x 4 + 1,025 = 4,294,968,317, which wraps to 1021 in 32
        // bits. The text has a single unit, so the size has to be refused before any of it is
        // read.
        KyUnicode::convertUnicodeToUtf8_NewAlloc(dummy, buffer, &capacity, INT_MAX / 2, 0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), u"StrStore::convertUnicodeToUtf8(): new char[] failed");
        EXPECT_EQ(std::u16string(e.ClassName()), u"Exception");
    }
    EXPECT_EQ(buffer, nullptr);
    // Just below the limit the size is computed right (and not allocated here: the buffer is big enough).
    std::vector<char> big(600);
    buffer = big.data();
    capacity = 600;
    EXPECT_EQ(KyUnicode::convertUnicodeToUtf8_NewAlloc(u"ok", buffer, &capacity, 2, 0), 3);
    EXPECT_EQ(buffer, big.data());
}

TEST(ByteBuffers, CodePageIntoCallerBuffer)
{
    char* buffer = nullptr;
    int capacity = -1;
    // Bad arguments give different codes: -4 for a negative code page, -1 for null text.
    EXPECT_EQ(KyUnicode::convertWideCharToMultiByte_NewAlloc(u"x", buffer, -1, &capacity, -1, 0), -4);
    EXPECT_EQ(KyUnicode::convertWideCharToMultiByte_NewAlloc(nullptr, buffer, 1252, &capacity, -1, 0), -1);
    EXPECT_EQ(buffer, nullptr);

    // Here the result leaves the NUL out, so four characters give 4. The UTF-8 function above
    // counts it, and the two results can't be used interchangeably.
    EXPECT_EQ(KyUnicode::convertWideCharToMultiByte_NewAlloc(u"caf\u00E9", buffer, 1252, &capacity, -1, 0), 4);
    EXPECT_EQ(capacity, 4 + 1026);
    EXPECT_EQ(std::string(buffer, 4), "caf\xE9");

    capacity = 2;   // too small now: exact size under flag 0x1
    // The count of 1 takes only the first euro sign, which is 80 in code page 1252. Under flag 0x1
    // the capacity is 1 + 2 = 3.
    EXPECT_EQ(KyUnicode::convertWideCharToMultiByte_NewAlloc(u"\u20AC\u20AC", buffer, 1252, &capacity, 1, 0x1), 1);
    EXPECT_EQ(capacity, 3);
    EXPECT_EQ(buffer[0], '\x80');

    // Code page 65001 goes through the same function and follows its convention: 2 bytes reported
    // for e-acute, without the NUL.
    EXPECT_EQ(KyUnicode::convertWideCharToMultiByte_NewAlloc(u"\u00E9", buffer, 65001, &capacity, -1, 0), 2);
    EXPECT_EQ(std::string(buffer, 2), "\xC3\xA9");
    delete[] buffer;
}

}  // namespace
