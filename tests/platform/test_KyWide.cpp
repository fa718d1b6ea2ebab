/*
 * Pins down the UTF-16 text functions of KyWide: comparison, character classes, case mapping,
 * number parsing, printf-like formatting and conversion to and from UTF-8. Functions with many
 * edge cases are driven by tables of inputs and expected results, the others by single
 * expectations. The tests stand alone and run in any order; the one that switches the process-wide
 * numeric locale puts it back at its end.
 */
#include "KyWide.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>

using namespace KyWide;

TEST(KyWide, CompareWithAndWithoutCase)
{
    EXPECT_EQ(cmp(u"abc", u"abc"), 0);
    EXPECT_LT(cmp(u"ab", u"abc"), 0);
    EXPECT_GT(cmp(u"\u00e9", u"z"), 0);  // code-unit order
    EXPECT_EQ(icmp(u"HeLLo", u"hello"), 0);
    EXPECT_EQ(icmp(u"\u00c9T\u00c9", u"\u00e9t\u00e9"), 0);
    EXPECT_EQ(icmp(u"\u0416", u"\u0436"), 0);  // Cyrillic Zhe
    // Folding decides the sign here: by code units 'a' (0x61) sorts after 'B' (0x42), and cmp
    // would give the opposite order.
    EXPECT_LT(icmp(u"apple", u"Banana"), 0);
    // The first three units fold to the same "abc"; with a count of 4 the next line also compares
    // 'd' with 'x'.
    EXPECT_EQ(nicmp(u"ABCdef", u"abcxyz", 3), 0);
    EXPECT_NE(nicmp(u"ABCdef", u"abcxyz", 4), 0);
    // A count beyond both texts must stop at their ends and still report equality.
    EXPECT_EQ(ncmp(u"ab", u"ab", 10), 0);
    EXPECT_EQ(icmpA("Content-Type", "content-type"), 0);
}

// The layers' one set of case-folding "starts with", "ends with" and byte comparisons.
TEST(KyWide, StartsEndsAndBytesWithoutCase)
{
    struct Case {
        std::u16string_view text, part;
        bool starts, ends;
    };
    const Case cases[] = {
        {u"HTTP://example.org", u"http:", true, false},
        {u"page.XML", u".xml", false, true},
        {u"\u00c9t\u00e9", u"\u00e9T\u00c9", true, true},  // beyond ASCII, as sameNoCase
        {u"ab", u"abc", false, false},                       // the part longer than the text
        {u"", u"", true, true},
        {u"https:", u"http:", false, false},
    };
    // The loop variable has to be a reference: &c - cases yields the case's index only while c is
    // the array element itself.
    for (const Case& c : cases) {
        EXPECT_EQ(startsWithNoCase(c.text, c.part), c.starts) << "case " << (&c - cases);
        EXPECT_EQ(endsWithNoCase(c.text, c.part), c.ends) << "case " << (&c - cases);
    }
    EXPECT_TRUE(sameAsciiNoCase("Content-Length", "content-length"));
    EXPECT_FALSE(sameAsciiNoCase("Content-Length", "Content-Lengths"));
    EXPECT_FALSE(sameAsciiNoCase("\xc9", "\xe9"));  // bytes: ASCII letters only
    EXPECT_EQ(lowerAsciiCopy("No_Proxy.EXAMPLE"), "no_proxy.example");
}

TEST(KyWide, CharacterClasses)
{
    struct Case { char16_t c; bool alpha, space, digit, upper, print; };
    const Case cases[] = {
        {u'a', true, false, false, false, true},
        {u'Z', true, false, false, true, true},
        {u'5', false, false, true, false, true},
        {u'\t', false, true, false, false, false},
        {u'\v', false, true, false, false, false},
        {u' ', false, true, false, false, true},
        {0x0085, false, false, false, false, false},  // NEL is not a space here
        {0x00A0, false, false, false, false, true},   // nor is NBSP
        {0x00C9, true, false, false, true, true},
        {0x00D7, false, false, false, false, true},   // multiplication sign
        {0x0661, false, false, false, false, true},   // Arabic-Indic one is no iswdigit
        {0x2007, false, false, false, false, true},   // figure space: a no-break space
        {0x202F, false, false, false, false, true},   // narrow no-break space
        {0x3000, false, true, false, false, true},    // ideographic space
        {0x4E2D, true, false, false, false, true},
        {0xD800, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The cast makes a failure show the code unit as a number, readable for controls and the
        // lone surrogate too.
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(isAlpha(c.c), c.alpha);
        EXPECT_EQ(isSpace(c.c), c.space);
        EXPECT_EQ(isDigit(c.c), c.digit);
        EXPECT_EQ(isUpper(c.c), c.upper);
        EXPECT_EQ(isPrint(c.c), c.print);
    }
    EXPECT_TRUE(isXDigit(u'f'));
    EXPECT_FALSE(isXDigit(u'g'));
}

TEST(KyWide, CaseMapping)
{
    EXPECT_EQ(toUpper(u'a'), u'A');
    EXPECT_EQ(toUpper(0x00E9), 0x00C9);
    // The capital lies outside Latin-1, so the usual distance of 0x20 does not hold: 0x00FF - 0x20
    // would give 0x00DF, the sharp s.
    EXPECT_EQ(toUpper(0x00FF), 0x0178);
    EXPECT_EQ(toLower(0x0130), u'i');
    EXPECT_EQ(toUpper(0x00DF), 0x00DF);  // sharp s has no one-unit capital
    // An array, not a pointer to the literal, because upperInPlace writes into it.
    char16_t s[] = u"Stra\u00dfe \u00e9t\u00e9";
    upperInPlace(s);
    EXPECT_EQ(std::u16string(s), u"STRA\u00dfE \u00c9T\u00c9");
}

TEST(KyWide, IntegerParsingSaturatesAt32Bits)
{
    // consumed counts leading blanks, sign and prefix along with the digits: "  -17xyz" gives 2 +
    // 1 + 2 = 5. Digits past the overflow are still consumed, while a text without digits consumes
    // nothing, not even its lone sign. Base 0 takes the base from the prefix, so "017" is octal, 1
    // * 8 + 7 = 15.
    struct Case { const char16_t* text; int base; int32_t value; size_t consumed; };
    const Case cases[] = {
        {u"42", 10, 42, 2},
        {u"  -17xyz", 10, -17, 5},
        {u"+8", 10, 8, 2},
        {u"2147483647", 10, INT32_MAX, 10},
        {u"2147483648", 10, INT32_MAX, 10},
        {u"-2147483648", 10, INT32_MIN, 11},
        {u"-99999999999999999999", 10, INT32_MIN, 21},
        {u"0x1F", 16, 31, 4},
        {u"0x1F", 0, 31, 4},
        {u"017", 0, 15, 3},
        {u"ff", 16, 255, 2},
        {u"abc", 10, 0, 0},
        {u"", 10, 0, 0},
        {u"-", 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        const char16_t* end = nullptr;
        EXPECT_EQ(toLong(c.text, &end, c.base), c.value);
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed);
    }
    EXPECT_EQ(toLongLong(u"9223372036854775807"), INT64_MAX);
    EXPECT_EQ(toLongLong(u"9223372036854775808"), INT64_MAX);
    EXPECT_EQ(toLongLong(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(toULong(u"4294967295"), UINT32_MAX);
    EXPECT_EQ(toULong(u"4294967296"), UINT32_MAX);
}

TEST(KyWide, DoubleParsingIgnoresTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, since the next setlocale call may overwrite the string that old points to.
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may not exist; the result must not depend on it
    EXPECT_DOUBLE_EQ(toDouble(u"3.25"), 3.25);
    EXPECT_DOUBLE_EQ(toDouble(u"  -1e3abc"), -1000.0);
    EXPECT_DOUBLE_EQ(toDouble(u".5"), 0.5);
    EXPECT_DOUBLE_EQ(toDouble(u"x"), 0.0);
    EXPECT_TRUE(std::isinf(toDouble(u"1e999")));
    const char16_t* text = u"12.5px";
    const char16_t* end = nullptr;
    EXPECT_DOUBLE_EQ(toDouble(text, &end), 12.5);
    EXPECT_EQ(end - text, 4);
    EXPECT_EQ(format(u"%.2f", 1.5), u"1.50");
    // The checks above are EXPECTs, which do not leave the test on failure, so this restore is
    // still reached.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(KyWide, WindowsFormatStrings)
{
    EXPECT_EQ(format(u"%d|%5d|%-5d|%05d", -3, 42, 42, 42), u"-3|   42|42   |00042");
    EXPECT_EQ(format(u"%I64d %I64u", static_cast<long long>(-5000000000LL), 18446744073709551615ULL),
              u"-5000000000 18446744073709551615");
    EXPECT_EQ(format(u"%lld %llu %zu", -1LL, 2ULL, static_cast<size_t>(3)), u"-1 2 3");
    EXPECT_EQ(format(u"%02X%02x", 0xAB, 0x0c), u"AB0c");
    // %s takes UTF-16 text and %S a byte string, so swapping the two would misread the argument.
    EXPECT_EQ(format(u"%s and %s", u"\u00e9t\u00e9", u"\u4e2d"), u"\u00e9t\u00e9 and \u4e2d");
    EXPECT_EQ(format(u"[%5s][%-4s][%.2s]", u"ab", u"cd", u"xyz"), u"[   ab][cd  ][xy]");
    EXPECT_EQ(format(u"%S", "bytes"), u"bytes");
    EXPECT_EQ(format(u"%c%c", u'x', 0x4E2D), u"x\u4e2d");
    EXPECT_EQ(format(u"%.15g", 0.1), u"0.1");
    EXPECT_EQ(format(u"%lf", 2.5), u"2.500000");
    EXPECT_EQ(format(u"%*d", 4, 7), u"   7");
    EXPECT_EQ(format(u"100%%"), u"100%");
    // The cast gives the variadic argument the pointer type that %s reads.
    EXPECT_EQ(format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
    // %n is never honoured.
    EXPECT_EQ(format(u"a%nb"), u"a%nb");
}

TEST(KyWide, BoundedFormattingNeverOverflows)
{
    char16_t buf[8];
    // The filler shows any write past the capacity passed to formatTo.
    for (char16_t& c : buf) c = u'#';
    // The full text "abcdef-12345" has 12 units, and that is returned although a capacity of 5
    // keeps four units and the terminator.
    size_t need = formatTo(buf, 5, u"%s-%d", u"abcdef", 12345);
    EXPECT_EQ(need, 12u);
    EXPECT_EQ(std::u16string(buf), u"abcd");
    EXPECT_EQ(buf[5], u'#');
    // With capacity 0 not even a terminator is written, so buf[0] keeps the 'a' of the previous
    // call.
    EXPECT_EQ(formatTo(buf, 0, u"xyz"), 3u);
    EXPECT_EQ(buf[0], u'a');
    std::u16string big = format(u"%0500d", 1);
    EXPECT_EQ(big.size(), 500u);
}

TEST(KyWide, Utf8RoundTripAndRepair)
{
    // One character for each UTF-8 length from one to four bytes; the last is a surrogate pair in
    // UTF-16.
    std::u16string text = u"A\u00e9\u4e2d\U0001F600";
    std::string utf8 = toUtf8(text);
    EXPECT_EQ(utf8, "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(fromUtf8(utf8), text);
    // Overlong, surrogate and truncated sequences become U+FFFD.
    EXPECT_EQ(fromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");
    // These bytes would encode the surrogate U+D800 and are replaced one by one, whereas the
    // truncated but otherwise valid start on the next line becomes a single U+FFFD.
    EXPECT_EQ(fromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(fromUtf8("a\xE4\xB8"), u"a\uFFFD");
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(toUtf8(static_cast<const char16_t*>(nullptr)), "");
    // ASCII runs before, between and after other characters and broken sequences.
    const std::u16string mixed = u"ab\u00e9cd\U0001F600ef\u4e2d";
    // The literal is split because a hex escape takes all hex digits that follow: "\xA9cd" would
    // be read as one escape.
    EXPECT_EQ(toUtf8(mixed), "ab\xC3\xA9" "cd\xF0\x9F\x98\x80" "ef\xE4\xB8\xAD");
    EXPECT_EQ(fromUtf8(toUtf8(mixed)), mixed);
    EXPECT_EQ(toUtf8(u"x" + std::u16string(1, char16_t(0xDC00)) + u"yz"), "x\xEF\xBF\xBDyz");
    // The 'z' that breaks the sequence must survive, not be swallowed as its third byte.
    EXPECT_EQ(fromUtf8("\xE4\xB8z q"), u"\uFFFDz q");
    // The explicit lengths keep the embedded zero, at which a plain literal would end.
    EXPECT_EQ(fromUtf8(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(KyWide, LongNumberTextsReadExactly)
{
    std::u16string tiny = u"0." + std::u16string(400, u'0') + u"1";
    EXPECT_EQ(toDouble(tiny.c_str()), 0.0);  // underflows to zero, never to infinity
    // The digits alone mean 1e600, beyond the range of double, so the exponent must count before
    // overflow is judged: 600 - 595 = 5.
    std::u16string scaled = u"1" + std::u16string(600, u'0') + u"e-595";
    EXPECT_DOUBLE_EQ(toDouble(scaled.c_str()), 1e5);
    const char16_t* end = nullptr;
    EXPECT_DOUBLE_EQ(toDouble(scaled.c_str(), &end), 1e5);
    EXPECT_EQ(static_cast<size_t>(end - scaled.c_str()), scaled.size());
    EXPECT_TRUE(std::isinf(toDouble(u"-1e400")));
}
