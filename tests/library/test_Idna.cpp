/*
 * Checks the conversion of domain names to ASCII on three levels: the whole conversion in
 * KyUnicode::toASCII, the in-place KyUnicode::convertToPunycode, and the bare Punycode coder in
 * KyIdn. The table-driven toASCII cases run through the helper toAscii, which turns output text
 * and error record into one comparable Result. The Samples table serves twice, first for the coder
 * alone and then for the whole conversion. Error records belong to the caller: toASCII sets the
 * pointer it is handed, adds its message if a record is already there, and the test deletes the
 * record.
 */
#include <gtest/gtest.h>

#include <string>

#include "ErrorStore2.h"
#include "KyIdn.h"
#include "KyIdna.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

// Turns a missing record into a fixed text, so that "no record" and "record with an empty message"
// compare as different strings.
std::u16string errorText(const ErrorStore2* e)
{
    if (!e) return u"(no error)";
    StrStore out;
    e->getError(out);
    return out.c_str();
}

// Folds only A to Z and does not depend on the locale; other bytes pass through. The by-value
// parameter is the working copy.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Code points from U+10000 up become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper
// bits give 0x3D and its lower ten 0x200, hence D83D DE00. Values are not validated.
std::u16string utf16(const std::u32string& cps)
{
    std::u16string out;
    for (char32_t c : cps) {
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

struct Result {
    bool ok;
    std::u16string out;
    std::u16string error;
};

// Runs one conversion with a fresh error pointer. The output starts as "stale", so a call that
// leaves it untouched is noticed: refused names are expected to give an empty string, not the old
// text.
Result toAscii(const char16_t* domain, bool std3 = false, bool verify = true)
{
    StrStore out(u"stale");
    ErrorStore2* errors = nullptr;
    bool ok = KyUnicode::toASCII(out, domain, std3, verify, 0, &errors);
    // Takes the text by its stored length, so a wrong length shows up in the comparison. The
    // message has to be copied here, before the record is deleted.
    Result r{ok, std::u16string(out.c_str(), out.length), errorText(errors)};
    delete errors;
    return r;
}

// Joins count copies of a label with dots between them and none at the end. labels(u'a', 63, 3)
// has 3 * 63 + 2 = 191 characters; a count of 0 gives an empty string.
std::u16string labels(char16_t c, size_t length, size_t count)
{
    std::u16string label(length, c), out;
    for (size_t i = 0; i < count; ++i) out += (i ? u"." : u"") + label;
    return out;
}

// ---------------------------------------------------------------- toASCII

TEST(Idna, ToAsciiConvertsLabelsThatAreNotAscii)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // A label that needs encoding is prepared first, which is why the capital B comes out as b in
    // "xn--bcher-kva". Labels are handled one by one: in the third case "www" stays as it is
    // between encoded neighbours.
    const Case cases[] = {
        {u"B\u00FCcher.example", u"xn--bcher-kva.example"},
        {u"EXAMPLE.Com", u"example.com"},   // ASCII labels as the preparation leaves them
        {u"www.\u00E9xample.\u00EDdn", u"www.xn--xample-9ua.xn--dn-mja"},
        {u"\u4F8B\u3002\u30C6\u30B9\u30C8", u"xn--fsq.xn--zckzah"},   // U+3002 separates labels
        {u"stra\u00DFe.de", u"strasse.de"},                              // nameprep maps sharp s
        {u"a_b.example", u"a_b.example"},                                // STD3 rules not asked for
        {u"x\u00AD.example", u"x.example"},                              // soft hyphen mapped to nothing
    };
    for (const Case& c : cases) {
        Result r = toAscii(c.in);
        EXPECT_TRUE(r.ok) << KyWide::toUtf8(c.in) << ": " << KyWide::toUtf8(r.error);
        EXPECT_EQ(r.out, c.out) << KyWide::toUtf8(c.in);
        EXPECT_EQ(r.error, u"(no error)");
    }
}

// The limits apply to the converted name. A trailing dot is refused too, because it leaves an
// empty last label.
TEST(Idna, ToAsciiLengthRules)
{
    struct Case {
        std::u16string in;
        const char16_t* error;   // null: accepted
    };
    const char16_t* zero = u"domain contains a label of 0 length (perhaps an invalid '..' sequence)";
    const char16_t* label63 = u"domain contains a label greater than 63 characters";
    const char16_t* domain253 = u"domain length (excluding root label and its dot) exceeds 253 characters";
    // The single-letter rows count 127 + 126 = 253 and 128 + 127 = 255. The last row lands exactly
    // on the label limit: "xn--" (4), 55 letters, a hyphen and three Punycode digits make 63.
    const Case cases[] = {
        {u"", zero},
        {u"a..b", zero},
        {u"example.com.", zero},
        {u".example", zero},
        {labels(u'a', 63, 1), nullptr},
        {labels(u'a', 64, 1), label63},
        {u"x." + labels(u'a', 64, 1) + u".y", label63},
        // 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253 and one more.
        {labels(u'a', 63, 3) + u"." + std::u16string(61, u'b'), nullptr},
        {labels(u'a', 63, 3) + u"." + std::u16string(62, u'b'), domain253},
        {labels(u'a', 1, 127), nullptr},   // 127 labels and 126 dots
        {labels(u'a', 1, 128), domain253},
        // The label length is that of its ASCII form.
        {u"\u00FC" + std::u16string(55, u'a'), nullptr},
    };
    for (const Case& c : cases) {
        Result r = toAscii(c.in.c_str());
        // Only the first 20 characters and the full length go into the failure message, which
        // keeps names of 250 characters readable.
        std::string label = KyWide::toUtf8(c.in.substr(0, 20)) + " (" + std::to_string(c.in.size()) + ")";
        if (c.error) {
            EXPECT_FALSE(r.ok) << label;
            EXPECT_EQ(r.error, c.error) << label;
            EXPECT_EQ(r.out, u"") << label;
        } else {
            EXPECT_TRUE(r.ok) << label << ": " << KyWide::toUtf8(r.error);
        }
    }
    // Without the length check the same domains pass as they are.
    for (const char16_t* in : {u"", u"a..b", u"example.com."}) {
        // For the empty domain this also shows that the output is cleared, since toAscii hands
        // over a buffer that holds "stale".
        Result r = toAscii(in, false, false);
        EXPECT_TRUE(r.ok) << KyWide::toUtf8(in);
        EXPECT_EQ(r.out, in);
    }
    EXPECT_TRUE(toAscii(labels(u'a', 64, 1).c_str(), false, false).ok);
}

// The two messages tell which step refused the name: preparation, or the encoding of a label that
// had passed preparation.
TEST(Idna, ToAsciiRefusals)
{
    struct Case {
        std::u16string in;
        bool std3;
        const char16_t* error;
    };
    const char16_t* prep = u"error in domain name";
    const char16_t* puny = u"punycode conversion of a label failed";
    // The escape \xD800 ends at the dot because a hex escape takes every hex digit that follows
    // it. In the last two rows the encoded labels would have 4 + 60 + 1 + 3 = 68 and 4 + 58 + 1 +
    // 3 = 66 characters.
    const Case cases[] = {
        {u"a\uE000b.example", false, prep},                     // private use is prohibited
        {u"a\u200Eb.example", false, prep},                     // so are direction marks
        {u"\u0221.example", false, prep},                        // unassigned in Unicode 3.2
        {std::u16string(u"a\xD800.example"), false, prep},     // lone surrogate
        {u"\u05D0a.example", false, prep},                       // right-to-left label mixing directions
        {u"a_b.example", true, prep},                            // STD3: only letters, digits, hyphen
        {u"-ab.example", true, prep},                            // STD3: no leading hyphen
        {u"ab-.example", true, prep},
        {u"\u00FC" + std::u16string(60, u'a'), false, puny},   // ASCII form above 63 characters
        {std::u16string(58, u'a') + u"\u00FC", false, puny},
    };
    for (const Case& c : cases) {
        Result r = toAscii(c.in.c_str(), c.std3);
        EXPECT_FALSE(r.ok) << KyWide::toUtf8(c.in);
        EXPECT_EQ(r.error, c.error) << KyWide::toUtf8(c.in);
        EXPECT_EQ(r.out, u"") << KyWide::toUtf8(c.in);
    }
    // A hyphen inside a label is still fine under the STD3 rules; only the ends are barred.
    EXPECT_TRUE(toAscii(u"a-b.example", true).ok);

    StrStore out;
    ErrorStore2* errors = nullptr;
    // A null domain is reported as a preparation error. The record is kept afterwards, so the next
    // call starts with a non-null pointer.
    EXPECT_FALSE(KyUnicode::toASCII(out, nullptr, false, true, 0, &errors));
    EXPECT_EQ(errorText(errors), prep);
    // Text-only errors chain.
    EXPECT_FALSE(KyUnicode::toASCII(out, u"a..b", false, true, 0, &errors));
    // Messages appear in the order of the calls, joined by "; ".
    EXPECT_EQ(errorText(errors), std::u16string(prep) + u"; " +
                                     u"domain contains a label of 0 length (perhaps an invalid '..' sequence)");
    EXPECT_EQ(errors->number, ErrorStore2::TextOnly);
    delete errors;
    // A null record pointer only loses the message.
    EXPECT_FALSE(KyUnicode::toASCII(out, u"a..b", false, true, 0, nullptr));
}

// Works in place on one StrStore, and a refusal leaves the text as it was, whereas toASCII empties
// its output.
TEST(Idna, ConvertToPunycode)
{
    // Labels that are ASCII already are left alone by this conversion.
    StrStore text(u"B\u00FCcher.Example");
    EXPECT_TRUE(KyUnicode::convertToPunycode(text, false));
    // "Example" keeps its capital here, while toASCII would give "example". The encoded label is
    // in lower case because it went through preparation.
    EXPECT_EQ(std::u16string(text.c_str()), u"xn--bcher-kva.Example");

    StrStore bad(u"a\uE000b");
    EXPECT_FALSE(KyUnicode::convertToPunycode(bad, false));
    EXPECT_EQ(std::u16string(bad.c_str()), u"a\uE000b");

    StrStore std3(u"a_b.example");
    // An all-ASCII label is still checked against the STD3 rules, although its text would not be
    // changed. The call below can reuse the store because this one did not alter it.
    EXPECT_FALSE(KyUnicode::convertToPunycode(std3, true));
    EXPECT_EQ(std::u16string(std3.c_str()), u"a_b.example");
    EXPECT_TRUE(KyUnicode::convertToPunycode(std3, false));
}

// ---------------------------------------------------------------- Punycode (RFC 3492, section 7.1)

struct Sample {
    // Also serves as a key: SamplesThroughToAscii looks for "S" and "H Korean", so renaming those
    // entries changes what it expects.
    const char* name;
    std::u32string codePoints;
    // Without the "xn--" prefix, which belongs to domain labels and not to Punycode itself.
    const char* punycode;
};

const Sample Samples[] = {
    {"A Arabic", U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"B Chinese simplified", U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
    {"C Chinese traditional", U"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587", "ihqwctvzc91f659drss3x8bo0yb"},
    {"D Czech", U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a"},
    {"E Hebrew",
     U"\u05DC\u05DE\u05D4\u05D4\u05DD\u05E4\u05E9\u05D5\u05D8\u05DC\u05D0\u05DE\u05D3\u05D1\u05E8\u05D9\u05DD\u05E2"
     U"\u05D1\u05E8\u05D9\u05EA",
     "4dbcagdahymbxekheh6e0a7fei0b"},
    {"F Hindi",
     U"\u092F\u0939\u0932\u094B\u0917\u0939\u093F\u0928\u094D\u0926\u0940\u0915\u094D\u092F\u094B\u0902\u0928\u0939"
     U"\u0940\u0902\u092C\u094B\u0932\u0938\u0915\u0924\u0947\u0939\u0948\u0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
    {"G Japanese",
     U"\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C\u306A\u3044\u306E\u304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
    {"H Korean",
     U"\uC138\uACC4\uC758\uBAA8\uB4E0\uC0AC\uB78C\uB4E4\uC774\uD55C\uAD6D\uC5B4\uB97C\uC774\uD574\uD55C\uB2E4\uBA74"
     U"\uC5BC\uB9C8\uB098\uC88B\uC744\uAE4C",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},
    {"I Russian",
     U"\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438\u043D\u0435\u0433\u043E\u0432\u043E\u0440"
     U"\u044F\u0442\u043F\u043E\u0440\u0443\u0441\u0441\u043A\u0438",
     "b1abfaaepdrnnbgefbaDotcwatmq2g4l"},
    {"J Spanish", U"Porqu\u00E9nopuedensimplementehablarenEspa\u00F1ol", "PorqunopuedensimplementehablarenEspaol-fmd56a"},
    {"K Vietnamese", U"T\u1EA1isaoh\u1ECDkh\u00F4ngth\u1EC3ch\u1EC9n\u00F3iti\u1EBFngVi\u1EC7t",
     "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
    {"L", U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
    {"M", U"\u5B89\u5BA4\u5948\u7F8E\u6075-with-SUPER-MONKEYS", "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"N", U"Hello-Another-Way-\u305D\u308C\u305E\u308C\u306E\u5834\u6240", "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
    {"O", U"\u3072\u3068\u3064\u5C4B\u6839\u306E\u4E0B2", "2-u9tlzr9756bt3uc0v"},
    {"P", U"Maji\u3067Koi\u3059\u308B5\u79D2\u524D", "MajiKoi5-783gue6qz075azm5e"},
    {"Q", U"\u30D1\u30D5\u30A3\u30FCde\u30EB\u30F3\u30D0", "de-jg4avhby1noc0d"},
    {"R", U"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067", "d9juau41awczczp"},
    {"S", U"-> $1.00 <-", "-> $1.00 <--"},
};

TEST(Punycode, Rfc3492Samples)
{
    for (const Sample& s : Samples) {
        std::string encoded;
        ASSERT_TRUE(KyIdn::punycodeEncode(s.codePoints, encoded)) << s.name;
        // The samples mark case on some encoded digits; the encoder writes them in lower case.
        EXPECT_EQ(lower(encoded), lower(s.punycode)) << s.name;
        // Decodes the table's string and not the encoder's result, so the decoder also meets
        // capital digits, as in sample I. The comparison is exact: the case of basic characters
        // must survive.
        std::u32string decoded;
        ASSERT_TRUE(KyIdn::punycodeDecode(s.punycode, decoded)) << s.name;
        EXPECT_EQ(decoded, s.codePoints) << s.name;
    }
    std::u32string decoded;
    // The "!" after the delimiter is not a Punycode digit. In the next input each 9 has the value
    // 35, above the largest threshold of 26, so the number never ends and outgrows its range.
    EXPECT_FALSE(KyIdn::punycodeDecode("abc-!", decoded));
    EXPECT_FALSE(KyIdn::punycodeDecode("99999999999999999", decoded));   // overflow
}

TEST(Punycode, SamplesThroughToAscii)
{
    // Every sample label that is not plain ASCII comes out as "xn--" and its Punycode, in lower
    // case after preparation; the Korean one is longer than a label may be.
    for (const Sample& s : Samples) {
        if (std::string(s.name) == "S") continue;   // ASCII, and holds a dot
        Result r = toAscii(utf16(s.codePoints).c_str());
        // Its Punycode has 69 characters, so with the prefix the label would need 73 of the 63
        // allowed.
        if (std::string(s.name) == "H Korean") {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, u"punycode conversion of a label failed");
            continue;
        }
        EXPECT_TRUE(r.ok) << s.name << ": " << KyWide::toUtf8(r.error);
        EXPECT_EQ(KyWide::toUtf8(r.out), "xn--" + lower(s.punycode)) << s.name;
    }
}

}  // namespace

// U+1F600 came after Unicode 3.2, the version the preparation knows, so it is refused like U+0221
// above unless AllowUnassigned is passed.
TEST(Idna, UnassignedCodePointsOnlyWithTheirFlag)
{
    StrStore out;
    ErrorStore2* errors = nullptr;
    EXPECT_FALSE(KyUnicode::toASCII(out, u"\U0001F600.ws", false, true, 0, &errors));
    ASSERT_NE(errors, nullptr);
    delete errors;
    // Must be reset after the delete: toASCII would take the dangling pointer for a record to
    // extend. A null also lets the last check show that success creates no record.
    errors = nullptr;
    EXPECT_TRUE(KyUnicode::toASCII(out, u"\U0001F600.ws", false, true, KyUnicode::AllowUnassigned, &errors));
    EXPECT_EQ(std::u16string(out.c_str()), u"xn--e28h.ws");
    EXPECT_EQ(errors, nullptr);
}
