/*
 * Checks how the string class turns bytes into UTF-16 and back, looks up charset names, formats
 * numbers from caller-supplied formats, changes case, prepends, sorts and searches lists.
 * Conversions are tested in both directions, with the characters that a code page cannot hold. The
 * failure cases also fix what remains in the string, since some calls leave the old text alone
 * while others replace or empty it. Several cases pass a pointer into the string's own buffer,
 * where the source has to be read before it is overwritten.
 */
#include "LibraryTestText.h"
#include "KyCharset.h"
#include "KyCodePage.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"
#include "StrStore_WithCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using librarytest::text;

}  // namespace

// ---------------------------------------------------------------- charset table

TEST(Charset, LookupsBothWays)
{
    // Names are matched without regard to case and must be in the table as spelled: "utf-8" is
    // found but "utf8" is not, and gives -1 like an empty or null name.
    struct Case { const char16_t* name; codepage_t cp; };
    const Case cases[] = {
        {u"utf-8", 65001}, {u"UTF-8", 65001}, {u"Utf-16", 1201}, {u"UTF-16LE", 1200},
        {u"shift-jis", 932}, {u"SHIFT_JIS", 932}, {u"MS932", 932}, {u"Big5", 950},
        {u"ISO-8859-15", 28605}, {u"US-ASCII", 20127}, {u"CSEUCPKDFMTJAPANESE", 20932},
        {u"csISO2022JP", 50221}, {u"x-cp50227", 50227}, {u"windows-1252", 1252},
        {u"latin1", -1}, {u"utf8", -1}, {u"", -1}, {nullptr, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(StrStore::getCodePageFromString(c.name), c.cp);

    // In this direction several names may share a number, and one canonical name is returned: 932
    // is reached from "MS932" too but gives "shift_jis".
    EXPECT_EQ(std::u16string(StrStore::getCodePageName(1201)), u"utf-16");
    EXPECT_EQ(std::u16string(StrStore::getCodePageName(932)), u"shift_jis");
    EXPECT_EQ(std::u16string(StrStore::getCodePageName(12001)), u"utf-32");
    EXPECT_EQ(std::u16string(StrStore::getCodePageName(20932)), u"euc-jp");
    EXPECT_EQ(std::u16string(StrStore::getCodePageName(65001)), u"utf-8");
    // 437 has no row, so the result is null and must be tested before it is used as text.
    EXPECT_EQ(StrStore::getCodePageName(437), nullptr);
    EXPECT_EQ(StrStore::getCodePageName(-1), nullptr);
}

TEST(Charset, EveryRowIsCanonicalOrAnAliasAndConvertible)
{
    // The fixed count makes an added or lost row show up here, as the loop below would accept a
    // shorter table without complaint.
    ASSERT_EQ(KyCharset::RowCount, 39u);
    for (const auto& row : KyCharset::table) {
        // The name leads back to its own row's code page, whose canonical name is the first row's.
        EXPECT_EQ(StrStore::getCodePageFromString(row.name), row.codePage);
        const char16_t* canonical = StrStore::getCodePageName(row.codePage);
        // A fatal check, because the next line would otherwise look up a null name.
        ASSERT_NE(canonical, nullptr);
        EXPECT_EQ(StrStore::getCodePageFromString(canonical), row.codePage);
        // Every byte code page of the table has a converter; the UTF-16 and UTF-32 ones are wide.
        const bool wide = row.codePage == 1200 || row.codePage == 1201 || row.codePage == 12000 || row.codePage == 12001;
        EXPECT_EQ(KyCodePage::isValidCodePage(row.codePage), !wide) << row.codePage;
    }
}

// ---------------------------------------------------------------- setStringFromCodePage

TEST(StrStoreConvert, Utf8MarkIsSkippedWhateverTheCodePage)
{
    // The literal is split because A, B and C are hex digits: written together, they would be read
    // as part of the last escape.
    const char bytes[] = "\xEF\xBB\xBF" "ABC";
    for (codepage_t cp : {65001, 1252, 932, 28591, 0}) {
        StrStore s(u"old");
        // Six bytes lose the three of the mark, and the return value is the resulting length, 3.
        // The buffer is then exactly 3 + 1, even though the old text had a larger one.
        EXPECT_EQ(s.setStringFromCodePage(bytes, 6, cp, 0), 3) << cp;
        EXPECT_EQ(text(s), u"ABC") << cp;
        EXPECT_EQ(s.capacity, 4u);
    }
    // With bit 1 the mark is text: U+FEFF in UTF-8, three letters in 1252.
    StrStore s;
    // The same bytes now count in full: UTF-8 reads the mark as one character, 1 + 3 = 4, and 1252
    // reads each byte as one, 6.
    EXPECT_EQ(s.setStringFromCodePage(bytes, 6, 65001, StrStore::CodePageBomHandled), 4);
    EXPECT_EQ(text(s), u"\uFEFFABC");
    EXPECT_EQ(s.setStringFromCodePage(bytes, 6, 1252, StrStore::CodePageBomHandled), 6);
    EXPECT_EQ(text(s), u"\u00EF\u00BB\u00BFABC");
    // Only the mark: nothing is left to convert.
    EXPECT_EQ(s.setStringFromCodePage(bytes, 3, 65001, 0), 0);
    EXPECT_EQ(s.length, 0u);
    // A count of -1 reads up to the NUL.
    EXPECT_EQ(s.setStringFromCodePage(bytes, -1, 65001, 0), 3);
    EXPECT_EQ(text(s), u"ABC");
}

TEST(StrStoreConvert, AppendEmptyAndFailure)
{
    StrStore s(u"head:");
    // The five bytes hold three characters. The return value is the length of the whole text, 5 +
    // 3 = 8, not the number appended.
    EXPECT_EQ(s.setStringFromCodePage("\xC3\xA9t\xC3\xA9", 5, 65001, StrStore::CodePageAppend), 8);
    EXPECT_EQ(text(s), u"head:\u00E9t\u00E9");
    // Empty input empties the text, also when appending.
    EXPECT_EQ(s.setStringFromCodePage("", 0, 65001, StrStore::CodePageAppend), 0);
    EXPECT_EQ(s.length, 0u);
    s.setString(u"x");
    // A null source counts as empty input despite the count of 10, and the old text goes.
    EXPECT_EQ(s.setStringFromCodePage(nullptr, 10, 1252, 0), 0);
    EXPECT_EQ(s.length, 0u);
    // A code page the byte converter does not take: the bytes are kept, read as ANSI.
    for (codepage_t cp : {1200, 1201, 12345, 57002}) {
        s.setString(u"previous");
        // A result of -1 does not mean that the string is unchanged: "previous" has been replaced
        // by the bytes read as code page 1252.
        EXPECT_EQ(s.setStringFromCodePage("ab\x80", 3, cp, 0), -1) << cp;
        EXPECT_EQ(text(s), u"ab\u20AC") << cp;
    }
}

TEST(StrStoreConvert, RoundTripsAndQuestionMarks)
{
    // fits survives the round trip in its code page; misfit holds a character that the code page
    // lacks, which comes back as a question mark while its neighbours are kept.
    struct Case { codepage_t cp; std::u16string fits; std::u16string misfit; std::u16string expectedMisfit; };
    const Case cases[] = {
        {1252, u"Fa\u00E7ade \u20AC \u201Cok\u201D", u"\u0416x", u"?x"},
        {1250, u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD", u"\u4E2D", u"?"},
        {1251, u"\u0421\u044A\u0435\u0448\u044C \u0436\u0435", u"\u05D0b", u"?b"},
        {932, u"\u3053\u3093\u306B\u3061\u306F \u30C6\u30B9\u30C8", u"\u05D0", u"?"},
        {936, u"\u4F60\u597D\u4E16\u754C", u"\u0E01", u"?"},
        {949, u"\uC548\uB155\uD558\uC138\uC694", u"\u0E01", u"?"},
        {950, u"\u4F60\u597D\u4E16\u754C", u"\u0E01", u"?"},
        {65001, u"\u00E9\u4E2D\U0001F600", u"", u""},
    };
    for (const auto& c : cases) {
        StrStore s(c.fits.c_str());
        std::unique_ptr<char[]> cache;
        // The bytes belong to cache, not to the string, so the pointer is used up before the next
        // getStringA call on the same cache may replace it.
        const char* bytes = s.getStringA(cache, static_cast<unsigned int>(c.cp));
        StrStore back;
        // strlen is enough to measure the result, since these encodings use no zero byte inside a
        // text.
        EXPECT_GT(back.setStringFromCodePage(bytes, static_cast<long long>(std::strlen(bytes)), c.cp, 0), 0);
        EXPECT_EQ(text(back), c.fits) << c.cp;
        // UTF-8 can encode the characters of any such text, so its row has no misfit to try.
        if (c.misfit.empty()) continue;
        StrStore m(c.misfit.c_str());
        const char* mb = m.getStringA(cache, static_cast<unsigned int>(c.cp));
        back.setStringFromCodePage(mb, static_cast<long long>(std::strlen(mb)), c.cp, 0);
        EXPECT_EQ(text(back), c.expectedMisfit) << c.cp;
    }
}

TEST(StrStoreConvert, The1252BytesIconvRejectsReadAsThemselves)
{
    StrStore s;
    // One byte gives one character here, so the count stays at 6, also for the five bytes that
    // 1252 leaves unassigned.
    EXPECT_EQ(s.setStringFromCodePage("\x81\x8D\x8F\x90\x9D\x80", 6, 1252, 0), 6);
    EXPECT_EQ(text(s), u"\u0081\u008D\u008F\u0090\u009D\u20AC");
    std::unique_ptr<char[]> cache;
    // The way back must restore the same bytes and not question marks. Code page 0 gives the same
    // result as 1252 here.
    EXPECT_STREQ(s.getStringA(cache, 1252), "\x81\x8D\x8F\x90\x9D\x80");
    EXPECT_STREQ(s.getStringA(cache, 0), "\x81\x8D\x8F\x90\x9D\x80");
}

// ---------------------------------------------------------------- getStringA

TEST(StrStoreConvert, GetStringAKeepsOneStablePointer)
{
    StrStore s(u"caf\u00E9");
    std::unique_ptr<char[]> cache;
    const char* first = s.getStringA(cache, 65001);
    EXPECT_STREQ(first, "caf\xC3\xA9");
    // The address is compared, not just the text: a caller may still hold the first pointer while
    // it asks again.
    EXPECT_EQ(s.getStringA(cache, 65001), first);   // the same text: the cached one
    s.setString(u"other");
    // The cached bytes no longer match the string, so they are converted anew; first must not be
    // read from here on.
    EXPECT_STREQ(s.getStringA(cache, 0), "other");
    // An empty text gives "" and leaves the cache alone.
    StrStore empty(0, 0, 0);
    const char* held = cache.get();
    // The "" that comes back is not stored in the cache, so whatever cache already holds stays
    // valid.
    EXPECT_STREQ(empty.getStringA(cache, 0), "");
    EXPECT_EQ(cache.get(), held);

    // This form keeps its cache in a raw pointer of the caller, which has to start as null and is
    // freed with delete[] at the end.
    const char* old = nullptr;
    const char* p = s.getStringA_Old(old, 1252);
    EXPECT_STREQ(p, "other");
    EXPECT_EQ(s.getStringA_Old(old, 1252), p);
    s.setString(u"\u0416");
    // The changed text replaces the cached bytes, so p is out of date from here on. The Cyrillic
    // letter is not in 1252 and turns into a question mark.
    EXPECT_STREQ(s.getStringA_Old(old, 1252), "?");
    delete[] old;

    try {
        // An unsupported code page is reported by an exception and not by an empty result;
        // reaching the next line would be the failure.
        s.getStringA(cache, 1200);
        FAIL() << "UTF-16 is no byte code page";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), u"StrStore::getStringA(): WideCharToMultiByte() failed");
        EXPECT_EQ(std::u16string(e.ClassName()), u"Exception");
    }
}

// ---------------------------------------------------------------- small byte-text helpers

TEST(StrStoreConvert, SetStringAAndTheByteOperator)
{
    const char* bytes = "abc\x80xyz";
    StrStore s(u"old");
    // The end pointer names the last byte taken, so bytes to bytes + 3 is four bytes, and the
    // fourth, 80, becomes the euro sign.
    s.setStringA(bytes, bytes + 3);   // both ends included
    EXPECT_EQ(text(s), u"abc\u20AC");
    // A null end reads up to the NUL, whereas a null start, tried next, empties the string.
    s.setStringA(bytes, nullptr);
    EXPECT_EQ(text(s), u"abc\u20ACxyz");
    s.setStringA(nullptr, bytes);
    EXPECT_EQ(s.length, 0u);

    StrStore big(0, static_cast<size_t>(4000));
    big.setString(u"something");
    // Even without any text to set, the 4000 units fall to 1024, as they do for the short text in
    // big2.
    big.setStringA(bytes + 2, bytes);   // end before start: empty, and the buffer shrinks
    EXPECT_EQ(big.length, 0u);
    EXPECT_EQ(big.capacity, 1024u);
    StrStore big2(0, static_cast<size_t>(4000));
    big2.setStringA(bytes, bytes + 1);
    EXPECT_EQ(text(big2), u"ab");
    EXPECT_EQ(big2.capacity, 1024u);

    StrStore t(u"x=");
    // A byte string goes through the same 1252 reading, so E9 becomes U+00E9.
    t << "1\xE9";
    EXPECT_EQ(text(t), u"x=1\u00E9");
}

TEST(StrStoreConvert, GetCharset)
{
    // The value starts right after "charset=", found in either case, and runs over letters, digits
    // and hyphens. A quote at the start therefore gives an empty result, and "shift_jis" is cut to
    // "shift".
    struct Case { const char16_t* in; const char16_t* out; };
    const Case cases[] = {
        {u"text/html; charset=UTF-8; x=y", u"UTF-8"},
        {u"text/html;CHARSET=iso-8859-1", u"iso-8859-1"},
        {u"text/html; charset=\"utf-8\"", u""},
        {u"text/plain", u""},
        {u"charset=", u""},
        {u"a charset=shift_jis", u"shift"},   // '_' ends the run
    };
    for (const auto& c : cases) {
        // The old content makes sure that the string is replaced even if no charset is found.
        StrStore s(u"stale");
        s.getCharset(c.in);
        EXPECT_EQ(text(s), c.out) << KyWide::toUtf8(c.in);
    }
    StrStore self(u"type; charset=windows-1252");
    // The argument lies in the string's own buffer, so the value has to be located and copied
    // before the old text is lost.
    self.getCharset(self.c_str());
    EXPECT_EQ(text(self), u"windows-1252");
}

TEST(StrStoreConvert, SwapBytes)
{
    char16_t t[] = {0x1234, 0xFF00, 0x0041};
    // The count is in 16-bit units, and the bytes change places inside each: 1234 becomes 3412.
    // The null call at the end must simply do nothing.
    StrStore::swapBytes(t, 3);
    EXPECT_EQ(t[0], 0x3412);
    EXPECT_EQ(t[1], 0x00FF);
    EXPECT_EQ(t[2], 0x4100);
    StrStore::swapBytes(nullptr, 3);
}

// ---------------------------------------------------------------- numbers

TEST(StrStoreConvert, Hex)
{
    StrStore s(u"");
    // The number is padded to four digits, but a longer one is not cut: 12345 keeps its five
    // digits and follows the first number directly.
    s.appendHex(10);
    EXPECT_EQ(text(s), u"000A");
    s.appendHex(0x12345);
    EXPECT_EQ(text(s), u"000A12345");
}

TEST(StrStoreConvert, OutsideFormatsTakeOneNumberOnly)
{
    // The format comes from the caller and is handed just one number, so it must hold exactly one
    // integer conversion. The doubled percent sign takes no argument and may be added, and a
    // length prefix decides how much is seen: with h, 12345 in hex is cut to 2345.
    struct Case { const char16_t* format; unsigned long long value; const char16_t* expected; };
    const Case good[] = {
        {u"%I64X", 0xABCDEF0123ull, u"ABCDEF0123"},
        {u"0x%08x!", 255, u"0x000000ff!"},
        {u"%llu", 18446744073709551615ull, u"18446744073709551615"},
        {u"%X", 0x1FFFFFFFFull, u"FFFFFFFF"},   // a 32-bit conversion sees 32 bits
        {u"%hX", 0x12345, u"2345"},
        {u"%% %o", 8, u"% 10"},
        {u"%-6d|", 42, u"42    |"},
    };
    for (const auto& c : good) {
        StrStore s(u"");
        EXPECT_TRUE(s.appendHexEx(c.value, c.format)) << KyWide::toUtf8(c.format);
        EXPECT_EQ(text(s), c.expected);
    }
    // These would read an argument that is not there or of another type, write through a pointer,
    // or print no number. A star counts as well, since it takes the width from an argument of its
    // own.
    const char16_t* bad[] = {u"%s", u"%n", u"%x%n", u"%d %d", u"plain", u"%*d", u"%.*d", u"%f", u"%Lx", u"%", nullptr};
    // The formats include a null pointer, so the failure message must not convert it to UTF-8.
    for (const char16_t* f : bad) {
        StrStore s(u"keep");
        EXPECT_FALSE(s.appendHexEx(1, f)) << (f ? KyWide::toUtf8(f) : "null");
        EXPECT_EQ(text(s), u"keep");
    }
    // Whatever the width, the result stays under 128 characters.
    StrStore wide(u"");
    // The width asks for 100000 characters, but the output is cut at 127 and the call still
    // succeeds.
    EXPECT_TRUE(wide.appendHexEx(1, u"%100000X"));
    EXPECT_EQ(wide.length, 127u);
}

TEST(StrStoreConvert, FloatFormats)
{
    StrStore s;
    EXPECT_TRUE(s.setStringToFloat(3.14159, u"%.2f"));
    EXPECT_EQ(text(s), u"3.14");
    EXPECT_TRUE(s.setStringToFloat(1500.0, u"v=%g"));
    EXPECT_EQ(text(s), u"v=1500");
    // The L prefix would make a plain printf expect a long double. The value passed is a double,
    // and the result must still be right.
    EXPECT_TRUE(s.setStringToFloat(0.5, u"%Lf"));
    EXPECT_EQ(text(s), u"0.500000");
    EXPECT_TRUE(s.setStringToFloat(1e300, u"%f"));
    // The full output would be 308 characters. This form cuts it at 63 and reports success, unlike
    // the one with a reason argument.
    EXPECT_EQ(s.length, 63u);
    EXPECT_TRUE(s.setStringToFloat(1.0, u"%500.3f"));
    EXPECT_EQ(s.length, 63u);
    for (const char16_t* f : {u"%s", u"%d", u"%f%f", u"%n", u"%I64f", u"%*f"}) {
        StrStore k(u"keep");
        EXPECT_FALSE(k.setStringToFloat(1.0, f));
        EXPECT_EQ(text(k), u"keep");
    }
}

TEST(StrStoreConvert, FloatFormatsAtAnyLengthWithTheReasonOfARefusal)
{
    StrStore s;
    StrStore reason;
    EXPECT_TRUE(s.setStringToFloat(1e300, u"%f", reason));
    // With the third argument the result is not cut, so the same number and format give the full
    // length.
    EXPECT_EQ(s.length, 308u);   // 301 digits, a point and six decimals
    // The number takes five characters and is padded on the right to eight, inside the brackets.
    EXPECT_TRUE(s.setStringToFloat(0.125, u"[%-8.3f]", reason));
    EXPECT_EQ(text(s), u"[0.125   ]");
    const struct {
        const char16_t* format;
        const char16_t* reason;
    } refused[] = {
        {u"%s", u"a conversion other than one floating-point number (e, E, f, F, g, G)"},
        {u"%n", u"a conversion other than one floating-point number (e, E, f, F, g, G)"},
        {u"%d%d", u"a conversion other than one floating-point number (e, E, f, F, g, G)"},
        {u"%f and %f", u"more than one conversion"},
        {u"100%%", u"no conversion"},
        {nullptr, u"no format"},
    };
    // "%d%d" is refused for the kind of its conversion and not for their number, so the first
    // fault met decides the reason. The text stays as it was in each case.
    for (const auto& r : refused) {
        StrStore kept(u"keep");
        EXPECT_FALSE(kept.setStringToFloat(1.0, r.format, reason));
        EXPECT_EQ(text(kept), u"keep");
        EXPECT_EQ(text(reason), r.reason);
    }
}

// ---------------------------------------------------------------- case

TEST(StrStoreConvert, CaseOperations)
{
    StrStore s(u"aB1");
    // The return value counts the characters that changed: two letters here, while the digit is
    // left alone.
    EXPECT_EQ(s.convertToInvertedEx(), 2);
    EXPECT_EQ(text(s), u"Ab1");
    s.setString(u"Hello W\u00F6rld");
    // Eight of the ten letters were in lower case, H and W were not. The way back changes all ten,
    // the accented one included.
    EXPECT_EQ(s.convertToUpperEx(), 8);
    EXPECT_EQ(text(s), u"HELLO W\u00D6RLD");
    EXPECT_EQ(s.convertToLowerEx(), 10);
    EXPECT_EQ(text(s), u"hello w\u00F6rld");
    StrStore none(0, 0, 0);
    EXPECT_EQ(none.convertToUpperEx(), 0);
    EXPECT_EQ(none.convertToInvertedEx(), 0);
    none.capitalizeEachWord();
    // An object without a buffer is accepted by the case functions and does not get one from them.
    EXPECT_EQ(none.buffer, nullptr);

    s.setString(u"hELLO wORLD\t2nd  \u00E9T\u00C9");
    // A word starts after a space or a tab, and its other letters are lowered. In "2nd" the digit
    // is the first character, so the n stays small.
    s.capitalizeEachWord();
    EXPECT_EQ(text(s), u"Hello World\t2nd  \u00C9t\u00E9");
    s.setString(u"1abc");
    // With 1 just the first character is considered, and a digit there ends the matter. With 0 the
    // first letter is looked for, so "1abc" becomes "1Abc".
    s.capitalize(1);
    EXPECT_EQ(text(s), u"1abc");
    s.capitalize(0);
    EXPECT_EQ(text(s), u"1Abc");
    s.setString(u"xyz");
    s.capitalize(1);
    EXPECT_EQ(text(s), u"Xyz");
}

// ---------------------------------------------------------------- prepending

TEST(StrStoreConvert, Prepend)
{
    StrStore s(u"abc");
    s.prepend(u"12");
    EXPECT_EQ(text(s), u"12abc");
    // The buffer is rebuilt with room for both parts and 32 units to spare, 37 in total.
    EXPECT_EQ(s.capacity, 2u + 3u + 32u);
    s.prepend(nullptr);
    EXPECT_EQ(text(s), u"12abc");
    // Offset 3 of "12abc" is "bc". The source moves when the old text is shifted, so it must be
    // taken before that or followed to its new place.
    s.prepend(s.c_str() + 3);   // a piece of its own text
    EXPECT_EQ(text(s), u"bc12abc");

    // A space goes between the parts unless the added one ends, or the old one starts, with white
    // space. An empty old text needs none, but an empty addition still puts a space before "abc".
    struct Case { const char16_t* old; const char16_t* add; const char16_t* expected; };
    const Case cases[] = {
        {u"abc", u"", u" abc"},
        {u"\tabc", u"x", u"x\tabc"},
        {u"abc", u"x ", u"x abc"},
        {u"abc", u"x", u"x abc"},
        {u"", u"x", u"x"},
        {u"abc", u"x\n", u"x\nabc"},
    };
    for (const auto& c : cases) {
        StrStore t(c.old);
        t.prepend_WithSpace(c.add);
        EXPECT_EQ(text(t), c.expected);
    }
}

// ---------------------------------------------------------------- sorting

TEST(StrStoreConvert, SortCallbacks)
{
    StrStore a(u"apple"), b(u"Banana"), none(0, 0, 0);
    // The capital B has a lower code than a, so this order holds only if case is ignored.
    EXPECT_LT(StrStore::sortFunction1NoCase(&a, &b), 0);
    EXPECT_EQ(StrStore::sortFunction1NoCase(&none, &none), 0);
    // A string without a buffer compares like an empty one: equal to its kind and ahead of text.
    EXPECT_GT(StrStore::sortFunction1NoCase(&a, &none), 0);

    StrStore_WithCounter x(u"beta", 2), y(u"alpha", 5), z(u"Alpha2", 2), w(u"gamma", 5);
    StrStore_WithCounter* items[] = {&x, &y, &z, &w};
    // qsort passes the addresses of the array elements, so this callback receives pointers to
    // pointers, unlike the one above, which gets the objects.
    std::qsort(items, 4, sizeof items[0], StrStore_WithCounter::sortFunctionCountDescendingQsort);
    EXPECT_EQ(items[0], &y);   // 5 before 2, equal counters by text
    EXPECT_EQ(items[1], &w);
    EXPECT_EQ(items[2], &z);
    EXPECT_EQ(items[3], &x);
    // Only the order of the counters turns round; equal counters are still sorted by rising text,
    // so "Alpha2" stays before "beta".
    std::qsort(items, 4, sizeof items[0], StrStore_WithCounter::sortFunctionCountQsort);
    EXPECT_EQ(items[0], &z);
    EXPECT_EQ(items[1], &x);
    EXPECT_EQ(items[2], &y);
    EXPECT_EQ(items[3], &w);

    // A copy carries text and counter.
    StrStore_WithCounter* copy = PointerArrayManagerT<StrStore_WithCounter>::copyPointer(&y);
    EXPECT_EQ(text(*copy), u"alpha");
    EXPECT_EQ(copy->counter, 5u);
    // The copy is a separate object that belongs to the caller.
    delete copy;
}

// ---------------------------------------------------------------- lists

TEST(StrStoreConvert, ListHelpers)
{
    // No count is passed with the list, so the empty string at the end marks where it stops.
    const char16_t* list[] = {u"http:", u"MAILTO:", u"ftp:", u""};
    // The result is the list's own pointer and not the searched text. The whole entry has to
    // match, so "mail" finds nothing, and an empty search does not match the end mark.
    EXPECT_EQ(StrStore::getStringInArrayNoCase(u"mailto:", list), list[1]);
    EXPECT_EQ(StrStore::getStringInArrayNoCase(u"mail", list), nullptr);
    EXPECT_EQ(StrStore::getStringInArrayNoCase(u"", list), nullptr);
    EXPECT_TRUE(StrStore::isArrayStringStartWithStringNoCase(u"FTP://host", list));
    EXPECT_FALSE(StrStore::isArrayStringStartWithStringNoCase(u"file:", list));
    EXPECT_FALSE(StrStore::isArrayStringStartWithStringNoCase(nullptr, list));

    // Bit 0 of the last argument asks for exact case. Bit 1 asks for the index of the entry
    // instead of yes or no.
    EXPECT_EQ(StrStore::isArrayStringContainedInString(u"see mailto:x", list, 0), 1);
    EXPECT_EQ(StrStore::isArrayStringContainedInString(u"see mailto:x", list, 1), 0);   // exact: case differs
    // With both bits set the 1 is an index, the place of "MAILTO:" in the list, and not a yes.
    EXPECT_EQ(StrStore::isArrayStringContainedInString(u"see MAILTO:x", list, 3), 1);
    EXPECT_EQ(StrStore::isArrayStringContainedInString(u"a ftp: b", list, 2), 2);
    // Index 0 is a valid hit, so a miss has to be -1, and a null list is told apart as -2. Without
    // bit 1 both are simply 0.
    EXPECT_EQ(StrStore::isArrayStringContainedInString(u"nothing", list, 2), -1);
    EXPECT_EQ(StrStore::isArrayStringContainedInString(u"nothing", nullptr, 2), -2);
    EXPECT_EQ(StrStore::isArrayStringContainedInString(u"nothing", nullptr, 0), 0);

    // The result is the offset of a whole entry in characters, not its number in the list. In
    // "a,bb,b" the entry b is found at 5, past the two letters of bb, and in "xb,b" at 3.
    struct Case { const char16_t* text; const char16_t* item; unsigned flags; long long expected; };
    const Case cases[] = {
        {u"a,bb,b", u"b", 0, 5},
        {u"a,bb,b", u"c", 0, -1},
        {u"a,bb,b", u"A", 0, 0},
        {u"a,bb,b", u"BB", 0, 2},
        {u"xb,b", u"b", 0, 3},
        {u"A,BB,B", u"b", 1, 5},   // a text held in upper case
        {u"", u"b", 0, -1},
        {u"b", u"", 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrStore::getStringIndexWithDelimNoCase(c.text, c.item, u',', c.flags), c.expected)
            << KyWide::toUtf8(c.text) << " " << KyWide::toUtf8(c.item);
}
