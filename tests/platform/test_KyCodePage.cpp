/*
 * Checks the conversion between bytes in numbered code pages and UTF-16, in both directions. The
 * helpers dec and enc wrap the string calls decode and encode, while the buffer calls
 * multiByteToWideChar and wideCharToMultiByte are used directly where counts, room and flags
 * matter. A failed buffer call returns 0 and a failed string call returns false; the cause is then
 * read from lastError, so it has to be read before another conversion runs. Expected results come
 * from literal tables, from iconv and from KyWide::fromUtf8.
 */
#include "KyCodePage.h"
#include "KyWide.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>

using namespace KyCodePage;

namespace {

// Records a failed decode with EXPECT, since the fatal ASSERT macros cannot be used in a function
// that returns a value; the caller then compares whatever out holds. The size is passed
// explicitly, so NUL bytes inside the string reach the converter.
std::u16string dec(codepage_t cp, const std::string& bytes, uint32_t flags = 0)
{
    std::u16string out;
    EXPECT_TRUE(decode(cp, flags, bytes.data(), bytes.size(), out)) << "code page " << cp << " error " << lastError();
    return out;
}

// A null used means that the caller does not ask whether the default character was needed. The
// pointer is handed on unchanged because its mere presence matters: for UTF-8 a non-null one makes
// the conversion fail.
std::string enc(codepage_t cp, const std::u16string& text, uint32_t flags = 0, bool* used = nullptr)
{
    std::string out;
    EXPECT_TRUE(encode(cp, flags, text.data(), text.size(), out, nullptr, used)) << "code page " << cp;
    return out;
}

}  // namespace

// Every text here holds only characters its code page can express, so encoding and decoding must
// give back the same UTF-16 and the default character must not be needed.
TEST(KyCodePage, RoundTripsOfTextsThatFit)
{
    struct Case { codepage_t cp; std::u16string text; };
    const Case cases[] = {
        {1252, u"Caf\u00e9 \u20ac5 \u201cquoted\u201d \u0152uvre \u2122"},
        {1250, u"\u017blu\u0165ou\u010dk\u00fd k\u016f\u0148 \u0150\u0171"},
        {1251, u"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! \u0451\u0401"},
        {932, u"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 ABC \uff71\uff72"},
        {936, u"\u4e2d\u6587\u6587\u672c abc"},
        {949, u"\ud55c\uad6d\uc5b4 \ud14d\uc2a4\ud2b8"},
        {950, u"\u7e41\u9ad4\u4e2d\u6587"},
        {65001, u"mixed \u00e9 \u4e2d \U0001F600 end"},
        {54936, u"\u4e2d \U0001F600 \u00e9"},
        {28591, u"Latin-1 \u00ff\u00e9\u0080"},
        {20127, u"plain ascii ~"},
        {437, u"\u00e9\u2502\u2591"},
        {20932, u"\u65e5\u672c"},
        {65000, u"A\u00e9\u4e2d+"},
    };
    for (const auto& c : cases) {
        // Starts as true so that the check for false proves encode wrote to it. For 65001 and
        // 65000 no pointer is passed, the value stays true, and the check is left out.
        bool used = true;
        std::string bytes = enc(c.cp, c.text, 0, c.cp == 65001 || c.cp == 65000 ? nullptr : &used);
        if (c.cp != 65001 && c.cp != 65000) {
            EXPECT_FALSE(used) << c.cp;
        }
        EXPECT_EQ(dec(c.cp, bytes), c.text) << "code page " << c.cp;
    }
}

// Two fallbacks are told apart: a character with a similar one in the code page becomes that one,
// as U+00E9 becomes "e" in 1251, and one without becomes a single "?".
TEST(KyCodePage, QuestionMarkWhereTheTextDoesNotFit)
{
    struct Case { codepage_t cp; std::u16string text; std::string expected; };
    const Case cases[] = {
        {1252, u"a\u0416b", "a?b"},                 // Cyrillic in Western
        {1250, u"x\u4e2d", "x?"},
        {1251, u"\u00e9t\u00e9", "ete"},            // best fit: the base letters
        {932, u"\u0416\u00ff", "\x84\x47y"},        // 932 has Cyrillic; no y-diaeresis but its base
        {936, u"\u05d0", "?"},                      // Hebrew in GBK
        {949, u"a\U0001F600b", "a?b"},              // one default character for the surrogate pair
        {950, u"\u0e01", "?"},
        {20127, u"na\u00efve \u00c5", "naive A"},
        {28591, u"\u20ac", "?"},
        {1252, u"\uff21\uff42", "Ab"},               // full-width forms fit as their base letters
        {1252, u"\xd800x", "?x"},                    // lone surrogate
    };
    for (const auto& c : cases) {
        std::string got = enc(c.cp, c.text);
        EXPECT_EQ(got, c.expected) << "code page " << c.cp;
    }
    // The default character is reported; a best fit is not.
    bool used = false;
    // The three calls share one flag and expect true, false, true, so each result differs from the
    // value left by the call before and a conversion that forgot to set it would be noticed.
    EXPECT_EQ(enc(1252, u"\u0416", 0, &used), "?");
    EXPECT_TRUE(used);
    EXPECT_EQ(enc(1252, u"\u0100", 0, &used), "A");
    EXPECT_FALSE(used);
    // The same U+0100 that gave "A" above now gives "?", because the flag forbids the similar
    // letter, and this time the replacement is reported.
    EXPECT_EQ(enc(1252, u"\u0100", WC_NO_BEST_FIT_CHARS, &used), "?");
    EXPECT_TRUE(used);
    // A caller's default character.
    std::string out;
    // The length 2 counts UTF-16 units. The replacement is passed as a string, and only the unit
    // that does not fit is replaced by it.
    ASSERT_TRUE(encode(1252, 0, u"a\u0416", 2, out, "*", &used));
    EXPECT_EQ(out, "a*");
}

// Each of these bytes stands for the control character of the same number: 0x81 becomes U+0081 and
// goes back to 0x81. They count as valid, so even MB_ERR_INVALID_CHARS must not reject them, and
// encoding them must not report the default character.
TEST(KyCodePage, The1252BytesThatIconvRejects)
{
    const unsigned char bytes[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (unsigned char b : bytes) {
        for (uint32_t flags : {0u, MB_PRECOMPOSED, MB_ERR_INVALID_CHARS}) {
            char16_t w = 0;
            ASSERT_EQ(multiByteToWideChar(1252, flags, reinterpret_cast<const char*>(&b), 1, &w, 1), 1u);
            EXPECT_EQ(w, b);
        }
        char back = 0;
        bool used = true;
        const char16_t w = b;
        ASSERT_EQ(wideCharToMultiByte(1252, 0, &w, 1, &back, 1, nullptr, &used), 1u);
        EXPECT_EQ(static_cast<unsigned char>(back), b);
        EXPECT_FALSE(used);
    }
    // The system ANSI code page is 1252.
    EXPECT_EQ(dec(CP_ACP, "\x80\x81\x9f"), u"\u20ac\u0081\u0178");
}

TEST(KyCodePage, OwnTablesAgreeWithIconv)
{
    // 1252 and Latin-1 are decoded without iconv: every byte iconv knows must read the same.
    for (auto [cp, name] : {std::pair<codepage_t, const char*>{1252, "CP1252"}, {28591, "ISO-8859-1"}, {20127, "ASCII"}}) {
        // Naming the byte order keeps iconv from writing a byte order mark, so one character fits
        // in the two bytes of ref. Reading ref as a char16_t relies on a little-endian machine.
        iconv_t cd = iconv_open("UTF-16LE", name);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        for (int b = 1; b < 256; ++b) {
            char in = static_cast<char>(b);
            char16_t ref = 0;
            // iconv moves both pointers and lowers both counts, so all four are set up afresh for
            // each byte.
            char* ip = &in;
            size_t il = 1;
            char* op = reinterpret_cast<char*>(&ref);
            size_t ol = 2;
            bool known = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1);
            char16_t mine = 0;
            size_t n = multiByteToWideChar(cp, 0, &in, 1, &mine, 1);
            ASSERT_EQ(n, 1u);
            if (known) {
                EXPECT_EQ(mine, ref) << name << " byte " << b;
                char back = 0;
                ASSERT_EQ(wideCharToMultiByte(cp, 0, &mine, 1, &back, 1), 1u);
                EXPECT_EQ(static_cast<unsigned char>(back), b) << name;
            } else if (cp == 1252) {
                EXPECT_EQ(mine, b);
            } else {
                // Reached for ASCII only, with bytes from 0x80 up: without MB_ERR_INVALID_CHARS
                // they decode to U+FFFD instead of failing.
                EXPECT_EQ(mine, 0xFFFD);
            }
        }
        iconv_close(cd);
    }
}

// The input is always the plain letters "ab", which give two units in every code page listed, so
// only the flags decide between a result of 2 and a failure with ErrorInvalidFlags.
TEST(KyCodePage, FlagsRulePerCodePage)
{
    struct Case { codepage_t cp; uint32_t flags; bool ok; };
    const Case cases[] = {
        {1252, MB_PRECOMPOSED, true},
        {1252, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS, true},
        {1252, MB_PRECOMPOSED | MB_COMPOSITE, false},
        {1252, 0x100, false},
        {65001, 0, true},
        {65001, MB_ERR_INVALID_CHARS, true},
        {65001, MB_PRECOMPOSED, false},
        {54936, MB_ERR_INVALID_CHARS, true},
        {54936, MB_PRECOMPOSED, false},
        {42, MB_PRECOMPOSED, false},
        {42, 0, true},
        {50220, MB_PRECOMPOSED, false},
        {50221, MB_ERR_INVALID_CHARS, false},
        {50222, MB_PRECOMPOSED, false},
        {50225, MB_PRECOMPOSED, false},
        {50227, MB_PRECOMPOSED, false},
        {50229, MB_PRECOMPOSED, false},
        {57002, MB_PRECOMPOSED, false},
        {57011, MB_PRECOMPOSED, false},
        {65000, MB_PRECOMPOSED, false},
        {50220, 0, true},
        {65000, 0, true},
        {932, MB_PRECOMPOSED, true},
    };
    for (const auto& c : cases) {
        char16_t w[8];
        size_t n = multiByteToWideChar(c.cp, c.flags, "ab", 2, w, 8);
        if (c.ok) {
            EXPECT_EQ(n, 2u) << c.cp << " flags " << c.flags;
        } else {
            EXPECT_EQ(n, 0u) << c.cp << " flags " << c.flags;
            EXPECT_EQ(lastError(), ErrorInvalidFlags) << c.cp;
        }
    }
    // Encoding: the error flag only for UTF-8 and GB18030.
    char b[8];
    EXPECT_EQ(wideCharToMultiByte(65001, WC_ERR_INVALID_CHARS, u"ab", 2, b, 8), 2u);
    EXPECT_EQ(wideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"ab", 2, b, 8), 0u);
    EXPECT_EQ(lastError(), ErrorInvalidFlags);
    EXPECT_EQ(wideCharToMultiByte(50220, WC_NO_BEST_FIT_CHARS, u"ab", 2, b, 8), 0u);
    EXPECT_EQ(lastError(), ErrorInvalidFlags);
    // UTF-8 takes no default character.
    bool used;
    // Only the address of used matters here, not its value: asking for the report at all is
    // refused, and as a bad parameter rather than as bad flags.
    EXPECT_EQ(wideCharToMultiByte(65001, 0, u"ab", 2, b, 8, nullptr, &used), 0u);
    EXPECT_EQ(lastError(), ErrorInvalidParameter);
}

// The UTF-16 and UTF-32 code pages have no byte string form here, so they fail exactly as the
// unknown number 12345 does, and isValidCodePage denies them too.
TEST(KyCodePage, WideCodePagesFailInTheByteConverter)
{
    for (codepage_t cp : {1200, 1201, 12000, 12001}) {
        char16_t w[4];
        EXPECT_EQ(multiByteToWideChar(cp, 0, "ab", 2, w, 4), 0u) << cp;
        EXPECT_EQ(lastError(), ErrorInvalidParameter);
        char b[8];
        EXPECT_EQ(wideCharToMultiByte(cp, 0, u"ab", 2, b, 8), 0u) << cp;
        EXPECT_EQ(lastError(), ErrorInvalidParameter);
        EXPECT_FALSE(isValidCodePage(cp));
    }
    EXPECT_EQ(multiByteToWideChar(12345, 0, "ab", 2, nullptr, 0), 0u);
    EXPECT_EQ(lastError(), ErrorInvalidParameter);
    EXPECT_FALSE(isValidCodePage(12345));
    EXPECT_FALSE(isValidCodePage(-1));
    for (codepage_t cp : {0, 1, 2, 3, 42, 437, 850, 874, 932, 1250, 1258, 20127, 20932, 28591, 28605, 50220, 54936, 65000, 65001})
        EXPECT_TRUE(isValidCodePage(cp)) << cp;
}

TEST(KyCodePage, SizesCountsAndBuffers)
{
    // -1 converts the NUL too.
    EXPECT_EQ(multiByteToWideChar(65001, 0, "abc", -1, nullptr, 0), 4u);
    EXPECT_EQ(multiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4u);
    // Four bytes: two for the kanji, one for the letter and one for the NUL.
    EXPECT_EQ(wideCharToMultiByte(932, 0, u"\u65e5a", -1, nullptr, 0), 4u);
    // A size query, then the conversion into exactly that room.
    const char* utf8 = "\xe4\xb8\xad\xf0\x9f\x98\x80x";
    // The eight bytes are characters of three, four and one byte. They need 1 + 2 + 1 = 4 units,
    // as the second one becomes a surrogate pair.
    size_t need = multiByteToWideChar(65001, 0, utf8, 8, nullptr, 0);
    ASSERT_EQ(need, 4u);
    char16_t w[4];
    EXPECT_EQ(multiByteToWideChar(65001, 0, utf8, 8, w, 4), 4u);
    EXPECT_EQ(std::u16string(w, 4), u"\u4e2d\U0001F600x");
    // Too small a buffer fails with 122, for every kind of converter.
    for (codepage_t cp : {1252, 65001, 932}) {
        // Four letters do not fit in three units, and the call returns 0 rather than the number
        // that would have fitted.
        EXPECT_EQ(multiByteToWideChar(cp, 0, "abcd", 4, w, 3), 0u) << cp;
        EXPECT_EQ(lastError(), ErrorInsufficientBuffer) << cp;
        char b[3];
        EXPECT_EQ(wideCharToMultiByte(cp, 0, u"abcd", 4, b, 3), 0u) << cp;
        EXPECT_EQ(lastError(), ErrorInsufficientBuffer) << cp;
    }
    // Bad arguments.
    EXPECT_EQ(multiByteToWideChar(1252, 0, nullptr, 3, nullptr, 0), 0u);
    EXPECT_EQ(lastError(), ErrorInvalidParameter);
    // A length of zero is an error, not an empty result. The next call fails for another reason:
    // it claims room for five units but gives no buffer.
    EXPECT_EQ(multiByteToWideChar(1252, 0, "a", 0, nullptr, 0), 0u);
    EXPECT_EQ(lastError(), ErrorInvalidParameter);
    EXPECT_EQ(multiByteToWideChar(1252, 0, "a", 1, nullptr, 5), 0u);
    EXPECT_EQ(lastError(), ErrorInvalidParameter);
    // Embedded NULs are converted like any other byte.
    EXPECT_EQ(dec(1252, std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

// One U+FFFD replaces each longest start of a valid sequence, or each single byte that cannot
// start one. E4 B8 could have gone on, so together they give one mark; after E0 the byte 80 is not
// allowed, so E0 80 80 gives three.
TEST(KyCodePage, IllFormedUtf8)
{
    struct Case { std::string bytes; std::u16string text; };
    const Case cases[] = {
        {"a\x80z", u"a\ufffdz"},
        {"\xc0\xaf", u"\ufffd\ufffd"},                    // overlong lead bytes
        {"\xe0\x80\x80", u"\ufffd\ufffd\ufffd"},
        {"\xe4\xb8", u"\ufffd"},                         // truncated at the end: one subpart
        {"\xe4\xb8z", u"\ufffdz"},
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},         // encoded surrogate
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
        {"\xf0\x9f\x98", u"\ufffd"},
        {"\xff\xfe", u"\ufffd\ufffd"},
        {"\xef\xbb\xbf" "a", u"\ufeffa"},                // the mark is a character here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dec(65001, c.bytes), c.text) << c.bytes;
        // A mark in the expected text means the bytes were ill-formed, so the strict flag must
        // make the same input fail. The row with the byte order mark is well-formed and is passed
        // over.
        if (c.text.find(u'\ufffd') != std::u16string::npos) {
            std::u16string out;
            EXPECT_FALSE(decode(65001, MB_ERR_INVALID_CHARS, c.bytes.data(), c.bytes.size(), out));
            EXPECT_EQ(lastError(), ErrorNoUnicodeTranslation);
        }
    }
    // Random bytes read the same as the text layer's UTF-8 reader, which follows the same practice.
    std::mt19937 rng(7);
    // The fixed seed gives the same 300 strings on each run. Their length is 1 to 70, never 0,
    // which the buffer call would refuse.
    for (int round = 0; round < 300; ++round) {
        std::string s(static_cast<size_t>(rng() % 70 + 1), '\0');
        for (auto& ch : s) {
            unsigned r = rng() % 9;
            // Of nine draws, six give a letter, one a continuation byte 0x80 to 0xBF and two a
            // byte from 0xC0 to 0xFF, so whole, broken and impossible sequences all turn up among
            // readable text.
            ch = static_cast<char>(r < 6 ? 'a' + rng() % 26 : r == 6 ? 0x80 + rng() % 64 : 0xC0 + rng() % 64);
        }
        const std::u16string expected = KyWide::fromUtf8(s);
        EXPECT_EQ(dec(65001, s), expected);
        // The same through a size query and a buffer of exactly that size.
        size_t need = multiByteToWideChar(65001, 0, s.data(), static_cast<long long>(s.size()), nullptr, 0);
        ASSERT_EQ(need, expected.size());
        std::u16string exact(need, u'\0');
        EXPECT_EQ(multiByteToWideChar(65001, 0, s.data(), static_cast<long long>(s.size()), exact.data(), need), need);
        EXPECT_EQ(exact, expected);
    }
}

TEST(KyCodePage, Utf8Output)
{
    EXPECT_EQ(enc(65001, u"a\u00e9\u4e2d\U0001F600"), "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
    EXPECT_EQ(enc(65001, u"x\xdc00y"), "x\xef\xbf\xbdy");   // lone surrogate
    // The high surrogate is the last unit, so the converter must not look for its partner past the
    // end. EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(enc(65001, u"x\xd800"), "x\xef\xbf\xbd");
    std::string out;
    EXPECT_FALSE(encode(65001, WC_ERR_INVALID_CHARS, u"x\xd800", 2, out));
    EXPECT_EQ(lastError(), ErrorNoUnicodeTranslation);
}

TEST(KyCodePage, InvalidBytesInIconvCodePages)
{
    // A lead byte of 932 without its trail byte.
    EXPECT_EQ(dec(932, "a\x82"), u"a\ufffd");
    std::u16string out;
    EXPECT_FALSE(decode(932, MB_ERR_INVALID_CHARS, "a\x82", 2, out));
    EXPECT_EQ(lastError(), ErrorNoUnicodeTranslation);
    // A byte ISO-8859-3 leaves undefined.
    EXPECT_EQ(dec(28593, "a\xa5z"), u"a\ufffdz");
}

TEST(KyCodePage, StatefulCodePagesShiftBackAroundReplacements)
{
    // ISO-2022-JP: kanji, a character it lacks, kanji again, then ASCII.
    std::string bytes = enc(50220, u"\u65e5\u05d0\u672cz");
    EXPECT_EQ(dec(50220, bytes), u"\u65e5?\u672cz");
    // Ends in ASCII, as a file must.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x1b(Bz");
    std::string custom;
    ASSERT_TRUE(encode(50220, 0, u"\u65e5\u05d0\u672c", 3, custom, "#"));
    EXPECT_EQ(dec(50220, custom), u"\u65e5#\u672c");
}

TEST(KyCodePage, SymbolAndOemCodePages)
{
    // Code page 42 keeps bytes below 0x20 and adds 0xF000 to the others: the space 0x20 becomes
    // U+F020 and "A", 0x41, becomes U+F041.
    EXPECT_EQ(dec(42, "\x01 A\xff"), u"\x01\uf020\uf041\uf0ff");
    EXPECT_EQ(enc(42, u"\uf041\x01"), "A\x01");
    EXPECT_EQ(dec(CP_OEMCP, "\x82\xb3"), u"\u00e9\u2502");
    // The symbolic numbers turn into real code pages, while a real number such as 932 comes back
    // unchanged.
    EXPECT_EQ(resolve(CP_ACP), 1252);
    EXPECT_EQ(resolve(CP_THREAD_ACP), 1252);
    EXPECT_EQ(resolve(CP_OEMCP), 437);
    EXPECT_EQ(resolve(932), 932);
}
