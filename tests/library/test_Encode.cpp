/*
 * Runs tables of inputs through the JSON, URL, link, base64 and scrambling routines and compares
 * the results with fixed text. Strings are turned into UTF-8 first, so a mismatch can be read in
 * the log, and the streamed input tells which row failed. Output stores and status variables often
 * start with leftovers such as "old" or 99, so a call that forgets to set its result is noticed.
 * Several tests also pass one object as both source and target, which requires the routine to
 * finish reading before it overwrites. Scrambled output differs from call to call, so it is tested
 * by its frame and by turning it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ErrorStore2.h"
#include "KyEncode.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

// UTF-8 so that failures print readably.
std::string text8(const StrStore& s)
{
    // Passing the length keeps a zero character inside the text; building the view from the
    // pointer alone would stop there and hide the difference.
    return KyWide::toUtf8(std::u16string_view(s.c_str(), s.length));
}

std::string text8(const char16_t* s)
{
    return KyWide::toUtf8(s);
}

// A store without a recorded error is expected to give an empty string, which is what the valid
// base64 rows compare with.
std::string errorText(const ErrorStore2& errors)
{
    StrStore out;
    errors.getError(out);
    return text8(out);
}

using FreeChars = std::unique_ptr<char, decltype(&std::free)>;
using FreeBytes = std::unique_ptr<unsigned char, decltype(&std::free)>;

// The encoder hands over a buffer that must be released with std::free. The string is built from
// the reported length, so the result doesn't depend on a terminator. Empty input must still give a
// non-null buffer and a length of 0.
std::string encode64(const std::string& bytes)
{
    uint64_t n = 12345;
    FreeChars out(base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &n), &std::free);
    EXPECT_NE(out, nullptr);
    return out ? std::string(out.get(), n) : std::string();
}

}  // namespace

// ---- JSON ----

TEST(EncodeJSON, EncodeCharsEscapesOnceInEitherMode)
{
    // Option 0 escapes quote, slash, backslash and the five short control escapes. Option 1 leaves
    // quote and slash alone, but doubles the backslash and writes the \a control as a backslash
    // and a letter.
    struct Case {
        const char16_t* text;
        unsigned options;
        const char16_t* expected;
    } cases[] = {
        {u"a\\b\"c/d\ne", 0, u"a\\\\b\\\"c\\/d\\ne"},
        {u"\b\f\n\r\t", 0, u"\\b\\f\\n\\r\\t"},
        {u"\a\x01", 0, u"\a\x01"},   // other controls stay in JSON mode
        {u"\"/\a\\", 1, u"\"/\\a\\\\"},
        {u"plain", 0, u"plain"},
        {u"", 0, u""},
    };
    for (const auto& c : cases) {
        StrStore s(c.text);
        // Encoding is in place and must not escape the backslashes it adds itself: in the first
        // row the quote becomes two characters, not three.
        s.JSON_encode_chars(c.options);
        EXPECT_EQ(text8(s), text8(c.expected)) << text8(c.text) << " options " << c.options;
    }
}

TEST(EncodeJSON, GetStringResultsStatusAndEnd)
{
    constexpr long long NoEnd = -1;
    // Status 0 goes with success and also with input where no string starts, 1 with a missing
    // closing quote or a raw control character, and 2 with a bad escape. On success the end lies
    // just past the closing quote: with two leading spaces, the quote of the first row closes at
    // offset 12, so the end is 13. On failure it points at the offending character, or at the
    // terminator if the text ran out.
    struct Case {
        const char16_t* text;
        // Flag 1 makes an unknown escape an error; with 0 it is copied as it stands. Without an
        // output store the same escape is an error even with 0.
        unsigned flags;
        bool withOut;
        bool result;
        const char16_t* expected;
        unsigned status;
        long long endOffset;   // from the text's start
    } cases[] = {
        {u"  \"caf\\u00e9\" rest", 0, true, true, u"café", 0, 13},
        {u"\"a\\u0000b\"", 0, true, true, u"ab", 0, 10},
        {u"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", 0, true, true, u"\"/\\\b\f\n\r\t", 0, 18},
        {u"\"\\ud83d\\ude00\"", 0, true, true, u"\U0001F600", 0, 14},
        {u"\"a\\xb\"", 0, true, true, u"a\\xb", 0, 6},
        {u"\"a\\xb\"", 1, true, false, u"a", 2, 2},
        {u"\"a\\xb\"", 0, false, false, u"", 2, 2},
        {u"\"a\\u12\"", 0, true, false, u"a", 2, 2},
        {u"\"a\\u00o1\"", 0, true, false, u"a", 2, 2},   // 'o' is no digit here
        {u"\"abc", 0, true, false, u"abc", 1, 4},
        {u"\"a\nb\"", 0, true, false, u"a", 1, 2},
        {u"\"a\u0085b\"", 0, true, false, u"a", 1, 2},
        {u"x\"a\"", 0, true, false, u"", 0, NoEnd},
        {u"\"ok\"", 0, false, true, u"", 0, 4},
    };
    for (const auto& c : cases) {
        StrStore out(u"old");
        // A non-null start value shows that the call really stores null when the text doesn't
        // begin with a string.
        const char16_t* end = u"sentinel";
        unsigned status = 99;
        const bool result = StrStore::JSON_get_string(c.withOut ? &out : nullptr, c.text, &end, &status, c.flags);
        EXPECT_EQ(result, c.result) << text8(c.text);
        EXPECT_EQ(status, c.status) << text8(c.text);
        if (c.endOffset == NoEnd) {
            EXPECT_EQ(end, nullptr) << text8(c.text);
        } else {
            EXPECT_EQ(end - c.text, c.endOffset) << text8(c.text);
        }
        // The text is compared only after success; what a failed call leaves in the store is not
        // checked.
        if (c.withOut && c.result) {
            EXPECT_EQ(text8(out), text8(c.expected)) << text8(c.text);
        }
    }
    // Null input counts as "no string here": false, a null end and status 0, with both earlier
    // values overwritten.
    const char16_t* end = u"x";
    unsigned status = 5;
    EXPECT_FALSE(StrStore::JSON_get_string(nullptr, nullptr, &end, &status, 0));
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(status, 0u);
}

// The samples sit on the edges of the excluded ranges: below 0x20, the quote 0x22, the backslash
// 0x5C, and 0x7F to 0x9F. This agrees with the JSON_get_string row in which a raw 0x85 ends the
// string with status 1.
TEST(EncodeJSON, IsChar)
{
    for (unsigned c : {0x20u, 0x41u, 0x7Eu, 0xA0u, 0xE9u, 0xFFFFu}) EXPECT_TRUE(StrStore::JSON_is_char(c)) << c;
    for (unsigned c : {0x0u, 0x1Fu, 0x22u, 0x5Cu, 0x7Fu, 0x85u, 0x9Fu}) EXPECT_FALSE(StrStore::JSON_is_char(c)) << c;
}

// ---- URLs ----

TEST(EncodeURL, EncodesUtf8Bytes)
{
    // Flag 1 writes a space as %20 instead of a plus. A surrogate pair has to be joined before
    // conversion, so the emoji gives the four bytes F0 9F 98 80. Null input empties the store just
    // as an empty string does.
    struct Case {
        const char16_t* text;
        unsigned flags;
        const char16_t* expected;
    } cases[] = {
        {u"a b", 0, u"a+b"},
        {u"a b", 1, u"a%20b"},
        {u"é", 0, u"%C3%A9"},
        {u"~-._Az09", 0, u"~-._Az09"},
        {u"a/b?c=d&e+f", 0, u"a%2Fb%3Fc%3Dd%26e%2Bf"},
        {u"€\U0001F600", 0, u"%E2%82%AC%F0%9F%98%80"},
        {u"\n", 1, u"%0A"},
        {u"", 0, u""},
        {nullptr, 0, u""},
    };
    for (const auto& c : cases) {
        StrStore s(u"previous");
        s.encodeURL(c.text, c.flags);
        EXPECT_EQ(text8(s), text8(c.expected)) << text8(c.text);
    }
    // The argument points into the store's own buffer, so the result must be complete before that
    // buffer is changed or released.
    StrStore self(u"a é");
    self.encodeURL(self.c_str(), 0);
    EXPECT_EQ(text8(self), "a+%C3%A9");
}

TEST(EncodeURL, PercentDecodeUtf8)
{
    // Flag 1 keeps a plus as it is, 2 returns the number of replacements, and 4 rejects malformed
    // escapes. For example, a%20b%20c+d with flag 2 gives 3: two escapes and one plus. With flag 8
    // the text a+b is refused although plus is a base64 character, because it would decode to a
    // space; adding 0x10 permits white space.
    struct Case {
        const char16_t* text;
        unsigned flags;
        const char16_t* expected;
        long long result;
    } cases[] = {
        {u"a%20b", 0, u"a b", 1},
        {u"a+b", 0, u"a b", 1},
        {u"a+b", 1, u"a+b", 1},
        {u"%C3%A9", 0, u"é", 1},
        {u"%c3%a9", 0, u"é", 1},
        {u"%zz", 0, u"%zz", 1},
        {u"%zz", 4, u"%zz", 0},
        {u"%00", 0, u"%00", 1},
        {u"%00", 4, u"%00", 0},
        {u"100%", 0, u"100%", 1},
        {u"no escapes", 2, u"no escapes", 0},
        {u"a%20b%20c+d", 2, u"a b c d", 3},
        {u"a%20b", 4, u"a b", 1},
        // Text outside ASCII beside an escape keeps its characters.
        {u"é%20x", 0, u"é x", 1},
        {u"Ωmega%20x", 0, u"Ωmega x", 1},
        {u"€%2B\U0001F600", 0, u"€+\U0001F600", 1},
        {u"Ω%20", 4, u"Ω ", 1},
        {u"ÿ+%E2%82%AC", 0, u"ÿ €", 1},
        {u"\xD800%20", 4, u"\xD800%20", 0},
        {u"%FF", 0, u"\xFFFD", 1},
        {u"%EF%BB%BFa", 0, u"\xFEFF" u"a", 1},
        // Decoded bytes restricted to base64 characters (and HTML white space with 0x10).
        {u"YW%3D%3D", 8, u"YW==", 1},
        {u"YW%2B%2F", 8, u"YW+/", 1},
        {u"a%20b", 8, u"a%20b", 0},
        {u"a+b", 8, u"a+b", 0},
        {u"a%20b%0A", 0x18, u"a b\n", 1},
        {u"a%21", 0x18, u"a%21", 0},
    };
    for (const auto& c : cases) {
        StrStore s(c.text);
        // Decoding is in place. Where a row expects 0, the text must come back unchanged, so a
        // refused value is not left half decoded.
        EXPECT_EQ(s.percentDecode_utf8(c.flags), c.result) << text8(c.text) << " flags " << c.flags;
        EXPECT_EQ(text8(s), text8(c.expected)) << text8(c.text) << " flags " << c.flags;
    }
}

TEST(EncodeURL, TheZeroByteEscapeDecodesOnlyWhenAsked)
{
    using namespace std::string_literals;
    const unsigned zero = StrStore::PercentDecodeZeroByte;
    // The strings carry their own length because the expected texts contain zero characters; a
    // plain pointer would cut "a\0b" down to "a".
    const struct {
        std::u16string text;
        unsigned flags;
        std::u16string expected;
        long long result;
    } cases[] = {
        {u"a%00b", zero, u"a\0b"s, 1},
        {u"%00", zero | 4, u"\0"s, 1},
        {u"%00%41+", zero | 2, u"\0A "s, 3},
        {u"%00", zero | 8, u"%00", 0},   // not a base64 character
        {u"%0", zero, u"%0", 1},
        {u"a%00b", 0, u"a%00b", 1},
    };
    for (const auto& c : cases) {
        StrStore s(c.text);
        EXPECT_EQ(s.percentDecode_utf8(c.flags), c.result) << text8(c.text.c_str()) << " flags " << c.flags;
        // Compared by length and not through a terminated string, so the text after a decoded zero
        // is checked too.
        EXPECT_EQ(std::u16string(s.c_str(), s.length), c.expected) << text8(c.text.c_str()) << " flags " << c.flags;
    }
}

TEST(EncodeURL, EncodeThenDecodeRoundTrips)
{
    // The first text holds a plus and a percent sign of its own. They must be encoded as %2B and
    // %25, or decoding would turn the plus into a space and could misread the percent sign.
    const char16_t* texts[] = {u"a b+c%d", u"Grüße aus Köln", u"ÿ\u0100€\U0001F600 /?#&=", u"~"};
    for (const char16_t* t : texts) {
        // Both spellings of a space, plus and %20, must be undone by the same decoding flags.
        for (unsigned flags : {0u, 1u}) {
            StrStore s;
            s.encodeURL(t, flags);
            s.percentDecode_utf8(0);
            EXPECT_EQ(text8(s), text8(t)) << "flags " << flags;
        }
    }
}

TEST(EncodeURL, DecodeAuxAndCheck)
{
    // The second argument receives how many further characters the escape takes up: 2 after the
    // percent sign of %4a, 0 for a plus. A return of 0 stands both for a malformed escape and for
    // %00, so a caller can't tell them apart from the result.
    unsigned long long skip = 7;
    EXPECT_EQ(StrStore::percentDecode_utf8Aux(u"%4a", skip), 0x4A);
    EXPECT_EQ(skip, 2u);
    EXPECT_EQ(StrStore::percentDecode_utf8Aux(u"+", skip), 32);
    EXPECT_EQ(skip, 0u);
    EXPECT_EQ(StrStore::percentDecode_utf8Aux(u"%4", skip), 0);
    EXPECT_EQ(StrStore::percentDecode_utf8Aux(u"%00", skip), 0);

    // Counts percent signs that lack two hex digits. Here %2 followed by a space, %zz and the
    // final percent sign count, while %41 does not, which makes 3.
    EXPECT_EQ(StrStore(u"a%2 %zz%41%").percentDecodeCheck(), 3);
    EXPECT_EQ(StrStore(u"%41%42").percentDecodeCheck(), 0);
    EXPECT_EQ(StrStore().percentDecodeCheck(), 0);
}

// ---- links ----

TEST(EncodeLinks, ProcessLink)
{
    // Flag 1 looks for openWindow behind a javascript: prefix and flag 2 for linkPage, both
    // without regard to case in the names tested. The target is the first quoted argument, so a
    // missing opening or closing quote or parenthesis means no link.
    struct Case {
        const char16_t* text;
        unsigned flags;
        const char16_t* expected;   // null: no link
    } cases[] = {
        {u"javascript:openWindow('page.html', 'w')", 1, u"page.html"},
        {u"  JavaScript:void(0);OPENWINDOW (\"a b.htm\")", 1, u"a b.htm"},
        {u"javascript:openWindow('page.html", 1, nullptr},
        {u"javascript:openWindow(page.html)", 1, nullptr},
        {u"javascript:openWindow'x'", 1, nullptr},
        {u"javascript:alert('x')", 1, nullptr},
        {u"http://x/openwindow('a')", 1, nullptr},
        {u"javascript:openWindow('a')", 1, u""},   // shorter than two characters
        {u"linkPage('target.html')", 2, u"target.html"},
        {u"linkpage('target.html')", 1, nullptr},
        {u"javascript:openWindow('page.html')", 0, nullptr},
    };
    for (const auto& c : cases) {
        StrStore out(u"old");
        StrStore* result = StrStore::processLink(c.text, &out, c.flags);
        if (!c.expected) {
            EXPECT_EQ(result, nullptr) << text8(c.text);
        } else {
            // The returned pointer is the caller's own store. It tells a link with an empty
            // target, as for 'a', from no link at all, which gives null.
            EXPECT_EQ(result, &out) << text8(c.text);
            EXPECT_EQ(text8(out), text8(c.expected)) << text8(c.text);
        }
    }
    StrStore out;
    EXPECT_EQ(StrStore::processLink(nullptr, &out, StrStore::LinkOpenWindow), nullptr);
}

TEST(EncodeLinks, HTMLLinkEscapesAddressAndText)
{
    // Flag 2 builds the anchor; with 0 the text is passed on without markup or escaping. Paths
    // become file addresses in href only, while the visible text keeps its backslashes and spaces.
    // Quotes and angle brackets are escaped in both places, so an address can't close the
    // attribute and start a new element.
    struct Case {
        const char16_t* text;
        const char16_t* attributes;
        unsigned flags;
        const char16_t* expected;
    } cases[] = {
        {u"C:\\a b.html", nullptr, 2, u"<a href=\"file:///C:/a%20b.html\">C:\\a b.html</a>"},
        {u"/tmp/a b.html", nullptr, 2, u"<a href=\"file:///tmp/a%20b.html\">/tmp/a b.html</a>"},
        {u"http://x/", u"class=\"k\"", 2, u"<a class=\"k\" href=\"http://x/\">http://x/</a>"},
        {u"http://x/", u"", 2, u"<a href=\"http://x/\">http://x/</a>"},
        {u"http://x/?a=1&b=\"><script>", nullptr, 2,
         u"<a href=\"http://x/?a=1&amp;b=&quot;&gt;&lt;script&gt;\">http://x/?a=1&amp;b=&quot;&gt;&lt;script&gt;</a>"},
        {u"http://x/?a&b", nullptr, 0, u"http://x/?a&b"},
    };
    for (const auto& c : cases) {
        StrStore out(u"old");
        StrStore(c.text).getHTMLLinkEx(out, c.attributes, c.flags);
        EXPECT_EQ(text8(out), text8(c.expected)) << text8(c.text);
    }
    // Flag 1 added to 2 appends, so the list tag already in the store must remain in front.
    StrStore out(u"<li>");
    StrStore(u"http://y/").getHTMLLinkEx(out, nullptr, 3);
    EXPECT_EQ(text8(out), "<li><a href=\"http://y/\">http://y/</a>");

    // The source text is needed twice, for the address and for the visible part, so it must
    // outlive the writing of the result into the same store.
    StrStore self(u"http://z/");
    self.getHTMLLinkEx(self, nullptr, 2);
    EXPECT_EQ(text8(self), "<a href=\"http://z/\">http://z/</a>");
}

TEST(EncodeLinks, FileProtocolAndOldURLTest)
{
    // Both forms end up with three slashes after the scheme's colon. A path starting with a slash
    // supplies the third itself; a drive path needs it added.
    StrStore windows(u"C:\\dir\\f.htm");
    windows.convertToFileProtocol();
    EXPECT_EQ(text8(windows), "file:///C:/dir/f.htm");
    StrStore posix(u"/home/u/f.htm");
    posix.convertToFileProtocol();
    EXPECT_EQ(text8(posix), "file:///home/u/f.htm");

    // With 0 only the http row is accepted; 1 adds https and gopher, but not file. The scheme may
    // be in either case.
    EXPECT_TRUE(StrStore::isURL_Old(u"HTTP://x", 0));
    EXPECT_FALSE(StrStore::isURL_Old(u"https://x", 0));
    EXPECT_TRUE(StrStore::isURL_Old(u"https://x", 1));
    EXPECT_TRUE(StrStore::isURL_Old(u"Gopher:x", 1));
    EXPECT_FALSE(StrStore::isURL_Old(u"file:///x", 1));
    EXPECT_FALSE(StrStore::isURL_Old(nullptr, 1));
}

// ---- base64 ----

TEST(EncodeBase64, Rfc4648Vectors)
{
    // The lengths cover the three possible remainders modulo 3. "f" is 0x66, bits 01100110: the
    // first six give 25, Z, the other two filled with zeros give 32, g, and two padding signs
    // complete the group.
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
        {"ab", "YWI="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode64(c.plain), c.encoded);
        uint64_t n = 12345;
        FreeBytes decoded(base64_decode(c.encoded, std::strlen(c.encoded), &n), &std::free);
        ASSERT_NE(decoded, nullptr) << c.encoded;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.get()), n), c.plain);
    }
}

TEST(EncodeBase64, DecodeEdgeCases)
{
    // A length that isn't a multiple of 4 is refused with null before the length variable is
    // written.
    uint64_t n = 77;
    EXPECT_EQ(base64_decode("YWJ", 3, &n), nullptr);
    EXPECT_EQ(n, 77u);   // untouched

    // Bytes from 0x80 up are outside the alphabet; they decode to something without harm.
    const char high[] = "\xff\xfe\x80\x81";
    // Four characters without padding decode to three bytes, whatever they hold. The length is
    // passed as 4 to leave out the array's terminator.
    FreeBytes odd(base64_decode(high, 4, &n), &std::free);
    EXPECT_NE(odd, nullptr);
    EXPECT_EQ(n, 3u);

    // Every byte value survives a round trip, also after the table was freed.
    std::string all;
    // 256 bytes are 85 full groups of three and one byte over, so the 344 characters also end in
    // two padding signs.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    const std::string encoded = encode64(all);
    for (int pass = 0; pass < 2; ++pass) {
        FreeBytes back(base64_decode(encoded.data(), encoded.size(), &n), &std::free);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.get()), n), all);
        // Called after decoding, so the second pass has to decode correctly once the shared table
        // is gone.
        StrStore::exiting();
    }
}

TEST(EncodeBase64, IsValidBase64Messages)
{
    // Flag 1 leaves white space out of the count: "YW I" counts as 3. "YW* j" counts as 4, passes
    // the length test and fails on the star. Padding may only be the last one or two characters.
    struct Case {
        const char16_t* text;
        unsigned flags;
        bool valid;
        const char* message;
    } cases[] = {
        {u"YWI=", 0, true, ""},
        {u"YW==", 0, true, ""},
        {u"", 0, true, ""},
        {u"YW=", 0, false, "base64 string length is 3 but it must be a multiple of 4"},
        {u"Y===", 0, false, "invalid base64 string"},
        {u"====", 0, false, "invalid base64 string"},
        {u"YW=a", 0, false, "invalid base64 string"},
        {u"YWJ*", 0, false, "invalid base64 string"},
        {u"YWJj\nYWI=", 0, false, "base64 string length is 9 but it must be a multiple of 4"},
        {u"YWJj\nYWI=", 1, true, ""},
        {u" YWJj\r\n\tYWI= ", 1, true, ""},
        {u"YW I", 1, false, "base64 string length (excluding whitespace) is 3 but it must be a multiple of 4"},
        {u"YW* j", 1, false, "invalid base64 string"},
    };
    for (const auto& c : cases) {
        ErrorStore2 errors;
        EXPECT_EQ(StrStore(c.text).isValidBase64(&errors, c.flags), c.valid) << text8(c.text);
        EXPECT_EQ(errorText(errors), c.message) << text8(c.text);
        // The error store is optional; without it the verdict must be the same.
        EXPECT_EQ(StrStore(c.text).isValidBase64(nullptr, c.flags), c.valid) << text8(c.text);
    }
}

// ---- the stored-value scrambler ----

TEST(EncodeScramble, RoundTripsAndDiffers)
{
    // The long text spans many base64 groups, and "tE8y" looks like an empty frame itself, yet
    // must come back as ordinary text.
    std::u16string longText;
    for (int i = 0; i < 1000; ++i) longText.push_back(static_cast<char16_t>(u'a' + i % 26));
    const std::u16string texts[] = {u"", u"a", u"password", u"pässwörd €\U0001F600", u"tE8y", longText};
    for (const auto& t : texts) {
        const StrStore plain(t);
        StrStore scrambled;
        plain.scramble(scrambled);
        // The frame is tE8, the payload, then y. The length test has to come first, as it guards
        // the read of the last character.
        EXPECT_TRUE(scrambled.length >= 4 && text8(scrambled).rfind("tE8", 0) == 0 && scrambled.buffer[scrambled.length - 1] == u'y');
        StrStore back(u"old");
        unsigned status = 99;
        scrambled.unscramble(back, &status);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(text8(back), text8(plain));

        StrStore again;
        plain.scramble(again);
        // Scrambling the same text twice must differ, even for the empty text, so scrambled values
        // can't be compared to find equal plain ones.
        EXPECT_NE(text8(again), text8(scrambled));

        scrambled.unscramble(scrambled, nullptr);   // in place, no status
        EXPECT_EQ(text8(scrambled), text8(plain));
    }
}

TEST(EncodeScramble, PlainAndDamagedValuesPassThrough)
{
    // Status 1 means "not scrambled" and hands the input back. The rows lack one part of the
    // frame, have an empty payload, or, like the last one, have a proper frame around valid base64
    // that fails the inner check.
    for (const char16_t* t : {u"plain", u"", u"tE8", u"tE8y", u"tE8Zm9v", u"xtE8Zm9vy", u"tE8Zm9vYmFyy"}) {
        StrStore out(u"old");
        unsigned status = 0;
        StrStore(t).unscramble(out, &status);
        EXPECT_EQ(status, 1u) << text8(t);
        EXPECT_EQ(text8(out), text8(t));
    }

    StrStore scrambled;
    StrStore(u"secret value").scramble(scrambled);
    const std::u16string framed(scrambled.c_str(), scrambled.length);

    // Cut short by one base64 group.
    const std::u16string shorter = framed.substr(0, framed.size() - 5) + u"y";
    StrStore out;
    unsigned status = 0;
    StrStore(shorter).unscramble(out, &status);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(text8(out), text8(shorter.c_str()));

    // Any one altered character either breaks the check (value passes through) or touched only a
    // random byte; it never yields a different text.
    int rejected = 0;
    // Starts after tE8 and stops before the final y, so only payload characters are altered.
    for (size_t i = 3; i + 1 < framed.size(); ++i) {
        std::u16string altered = framed;
        // Falls back to B where the character is already A, so the value is changed at every
        // position.
        altered[i] = altered[i] == u'A' ? u'B' : u'A';
        StrStore result;
        StrStore(altered).unscramble(result, &status);
        if (status == 1) {
            EXPECT_EQ(text8(result), text8(altered.c_str())) << i;
            ++rejected;
        } else {
            EXPECT_EQ(text8(result), "secret value") << i;
        }
    }
    // Without this lower bound the loop would also pass if unscrambling ignored the changes and
    // reported status 0 throughout.
    EXPECT_GT(rejected, static_cast<int>(framed.size()) / 2);
}
