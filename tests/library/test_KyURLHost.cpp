/*
 * Feeds literal inputs to the IPv6 and host functions of KyIPv6Address and KyURL and compares the
 * resulting text, the success value and the error message with fixed expectations. The checks
 * build upwards: the address parser by itself, then parse_host, which takes bracketed addresses as
 * well as names, then serialize_host and domainToASCII, and last whole URLs through KyURL::parse.
 * Tables of rows drive the larger tests, and SCOPED_TRACE names the row that failed. The tests
 * share no state. Output strings often start as "stale", so a call that forgets to replace or
 * clear them shows up.
 */
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestText.h"
#include "ErrorStore2.h"
#include "KyIdna.h"
#include "KyURL.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

using librarytest::textUtf8;

// A null record gives the same empty text as a record with an empty message, so a table row with
// "" as its message can stand for success without a separate null check.
std::string errorText(const ErrorStore2* errors)
{
    if (!errors) return "";
    StrStore out;
    errors->getError(out);
    return textUtf8(out);
}

}  // namespace

TEST(KyIPv6, ParseAndCompressedSerialisation)
{
    struct Row {
        const char16_t* input;
        const char* compressed;
    };
    // RFC 5952's recommendations: lower case, no leading zeros, the first longest run of two or
    // more zero pieces becomes "::", a single zero piece stays.
    const Row rows[] = {
        {u"2001:db8:0:0:0:0:2:1", "2001:db8::2:1"},
        {u"2001:0db8::0001", "2001:db8::1"},
        {u"2001:db8::0:1", "2001:db8::1"},
        {u"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
        {u"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {u"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},
        {u"2001:DB8::AAAA:0:0:1", "2001:db8::aaaa:0:0:1"},
        {u"1:0:0:2:0:0:0:3", "1:0:0:2::3"},
        {u"::", "::"},
        {u"::1", "::1"},
        {u"1::", "1::"},
        {u"0:0:0:0:0:0:0:0", "::"},
        {u"1:0:0:0:0:0:0:0", "1::"},
        {u"0:0:0:0:0:0:0:1", "::1"},
        {u"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {u"1:2:3:4:5:6::", "1:2:3:4:5:6::"},
        {u"ffff::ffff", "ffff::ffff"},
        {u"::ffff:192.168.0.1", "::ffff:c0a8:1"},
        {u"::1.2.3.4", "::102:304"},
        {u"1:2:3:4:5:6:0.0.0.0", "1:2:3:4:5:6::"},
        {u"1:2:3:4:5:6:255.255.255.255", "1:2:3:4:5:6:ffff:ffff"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(KyWide::toUtf8(row.input));
        KyIPv6Address address;
        ErrorStore2* errors = nullptr;
        ASSERT_TRUE(KyIPv6Address::parse(address, row.input, &errors)) << errorText(errors);
        EXPECT_EQ(errors, nullptr);
        StrStore out(u"stale");
        KyIPv6Address::serialize(out, address, 0);
        EXPECT_EQ(textUtf8(out), row.compressed);
        // The last argument 1 wraps the address in brackets, the form a URL host needs; 0 leaves
        // it bare.
        KyIPv6Address::serialize(out, address, 1);
        EXPECT_EQ(textUtf8(out), std::string("[") + row.compressed + "]");
        // This overload takes text and does the parsing itself, so it must agree with the two-step
        // route above.
        KyIPv6Address::serialize(out, row.input, 0);
        EXPECT_EQ(textUtf8(out), row.compressed);
    }

    KyIPv6Address address;
    // The three written pieces leave 8 - 3 = 5 for "::", so 1 and 2 land at the front, 8 in the
    // last place and zeros between them. The loop checks the stored numbers, which the serialised
    // text shows only indirectly.
    ASSERT_TRUE(KyIPv6Address::parse(address, u"1:2::8", nullptr));
    const uint32_t expected[8] = {1, 2, 0, 0, 0, 0, 0, 8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(address.pieces[i], expected[i]) << i;
}

TEST(KyIPv6, ParseErrors)
{
    struct Row {
        const char16_t* input;
        const char* message;
    };
    const Row rows[] = {
        {u"", "IPv6 address does not have 8 pieces"},
        {u"1:2:3", "IPv6 address does not have 8 pieces"},
        {u":1", "IPv6 address starts with \":\" instead of \"::\""},
        {u"1:2:3:4:5:6:7:8:9", "IPv6 address has too many pieces"},
        {u"1::2::3", "IPv6 address has invalid ':' character"},
        {u"1:::2", "IPv6 address has invalid ':' character"},
        {u"1:2:", "IPv6 address has invalid ':' at end"},
        {u"12345::", "IPv6 address has invalid character"},
        {u"g::", "IPv6 address has invalid character"},
        {u"1:.2.3.4", "IPv6 address has invalid '.' character"},
        {u"1 ::", "IPv6 address has invalid character"},
        {u"1:2:3:4:5:6:7:1.2.3.4", "IPv6 address has too many pieces"},
        {u"::1.2.3.04", "an IPv4 part of IPv6 address has a leading zero or is greater than 255"},
        {u"::1.2.3.256", "an IPv4 part of IPv6 address has a leading zero or is greater than 255"},
        {u"::1.2.3", "IPv4 part of IPv6 address does not have enough dots"},
        {u"::1.2.3.4.5", "parse error in IPv4 part of IPv6 address"},
        {u"::1.2.3.4x", "parse error in IPv4 part of IPv6 address"},
        {u"::1.2..4", "IPv6 address has invalid character where ASCII digit expected"},
        // A missing fourth number is not read as nothing.
        {u"::1.2.3.", "IPv6 address has invalid character where ASCII digit expected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(KyWide::toUtf8(row.input));
        KyIPv6Address address;
        // The pointer starts null for each row, and a failing parse fills in a record that the
        // caller must delete. Starting afresh keeps an old message from answering for a new row.
        ErrorStore2* errors = nullptr;
        EXPECT_FALSE(KyIPv6Address::parse(address, row.input, &errors));
        EXPECT_EQ(errorText(errors), row.message);
        delete errors;
        StrStore out(u"stale");
        // Flag 1 asks for brackets, yet text that does not parse gives an empty string rather than
        // "[]", and the old content is gone.
        KyIPv6Address::serialize(out, row.input, 1);
        EXPECT_EQ(out.length, 0u);
    }
    // Without a record nothing is recorded.
    KyIPv6Address address;
    EXPECT_FALSE(KyIPv6Address::parse(address, u"::g", nullptr));
}

TEST(KyURLHost, ParseHost)
{
    struct Row {
        const char16_t* input;
        bool ok;
        const char* host;
        const char* message;
    };
    // Percent escapes are decoded before the name is judged: B%C3%BCcher.de becomes the same name
    // as its Unicode spelling, while a%20b and a%40b fail for the space and the "@" they decode
    // to. A colon is refused outside brackets, so a port cannot be passed along with the name.
    // Failed rows carry an empty host because the output must be cleared.
    const Row rows[] = {
        {u"example.com", true, "example.com", ""},
        {u"EXAMPLE.Com", true, "example.com", ""},
        {u"b\u00fccher.de", true, "xn--bcher-kva.de", ""},
        {u"B%C3%BCcher.de", true, "xn--bcher-kva.de", ""},
        {u"\u2665.ws", true, "xn--g6h.ws", ""},
        {u"a+b", true, "a+b", ""},
        // No IPv4 number parsing.
        {u"0x7f.1", true, "0x7f.1", ""},
        {u"[::1]", true, "[::1]", ""},
        {u"[0:0::1]", true, "[::1]", ""},
        {u"[::FFFF:192.168.0.1]", true, "[::ffff:c0a8:1]", ""},
        {u"[::1", false, "", "host starts with '[' but has missing ']'"},
        {u"[", false, "", "host starts with '[' but has missing ']'"},
        {u"[]", false, "", "IPv6 address does not have 8 pieces"},
        {u"[1:2:3:4:5:6:7:8:9]", false, "", "IPv6 address has too many pieces"},
        {u"[::1.2.3.04]", false, "", "an IPv4 part of IPv6 address has a leading zero or is greater than 255"},
        {u"[::1.2.3]", false, "", "IPv4 part of IPv6 address does not have enough dots"},
        {u"", false, "", "host is missing"},
        {nullptr, false, "", "host is missing"},
        {u"a%zzb", false, "", "host contains bad % encoding(s)"},
        {u"a%", false, "", "host contains bad % encoding(s)"},
        {u"a%20b", false, "", "host contains invalid character"},
        {u"a%40b", false, "", "host contains invalid character"},
        {u"a:b", false, "", "host contains invalid character"},
        {u"a]", false, "", "host contains invalid character"},
        {u"a..b", false, "", "domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
    };
    for (const Row& row : rows) {
        // One row has a null input, so the trace gets a fixed word instead of a converted string.
        SCOPED_TRACE(row.input ? KyWide::toUtf8(row.input) : "(null)");
        StrStore out(u"stale");
        ErrorStore2* errors = nullptr;
        EXPECT_EQ(KyURL::parse_host(out, row.input, &errors), row.ok);
        EXPECT_EQ(textUtf8(out), row.host);
        EXPECT_EQ(errorText(errors), row.message);
        delete errors;
    }
}

TEST(KyURLHost, PlainNamesMatchTheIdnaConversion)
{
    // Plain names skip the IDNA conversion; the result and the messages must be the same.
    const std::u16string label63(63, u'a');
    // 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253 characters, the longest name DNS allows in text form.
    // Adding "c" below makes 254 while the last label grows only to 62, so just the total is over;
    // label63 + u"a" instead breaks the limit of 63 for a single label.
    const std::u16string long253 = label63 + u"." + label63 + u"." + label63 + u"." + std::u16string(61, u'b');
    const std::u16string names[] = {
        u"Example.COM", u"a-b_c.x1", u"xn--bcher-kva.DE", u"a", u"0x7f.1", label63, label63 + u"a",
        long253, long253 + u"c", u"a..b", u".a", u"a.", u"-a-.b",
    };
    for (const std::u16string& name : names) {
        SCOPED_TRACE(KyWide::toUtf8(name));
        StrStore viaHost, viaIdna;
        ErrorStore2 *hostErrors = nullptr, *idnaErrors = nullptr;
        const bool hostOk = KyURL::parse_host(viaHost, name.c_str(), &hostErrors);
        // These options have to select the same rules that parse_host applies, otherwise the
        // results could differ for reasons that have nothing to do with the shortcut.
        const bool idnaOk = KyUnicode::toASCII(viaIdna, name.c_str(), false, true, 1, &idnaErrors);
        // Agreement is what counts, so names that fail belong in the list as much as names that
        // pass.
        EXPECT_EQ(hostOk, idnaOk);
        EXPECT_EQ(textUtf8(viaHost), textUtf8(viaIdna));
        EXPECT_EQ(errorText(hostErrors), errorText(idnaErrors));
        delete hostErrors;
        delete idnaErrors;
    }
}

TEST(KyURLHost, SerializeHost)
{
    StrStore out(u"stale");
    StrStore v6(u"::1");
    KyURL::serialize_host(out, &v6, 0);
    EXPECT_EQ(textUtf8(out), "[::1]");
    StrStore bracketed(u"[::1]");
    KyURL::serialize_host(out, &bracketed, 0);
    EXPECT_EQ(textUtf8(out), "[::1]");
    StrStore domain(u"Example.com");
    // A host that is not an IPv6 address passes through unchanged, capitals included.
    KyURL::serialize_host(out, &domain, 0);
    EXPECT_EQ(textUtf8(out), "Example.com");
    // Flag 1 appends.
    out.setString(u"http://");
    KyURL::serialize_host(out, &v6, KyURL::HostAppend);
    EXPECT_EQ(textUtf8(out), "http://[::1]");
    // A null host adds nothing in append mode; without the flag it still clears the output, as the
    // last call shows.
    KyURL::serialize_host(out, nullptr, KyURL::HostAppend);
    EXPECT_EQ(textUtf8(out), "http://[::1]");
    KyURL::serialize_host(out, nullptr, 0);
    EXPECT_EQ(textUtf8(out), "");
}

TEST(KyURLHost, DomainToAscii)
{
    StrStore out(u"stale");
    ErrorStore2* errors = nullptr;
    EXPECT_TRUE(KyURL::domainToASCII(out, u"b\u00fccher.de", &errors));
    EXPECT_EQ(textUtf8(out), "xn--bcher-kva.de");
    // The output still holds the first result here, so the length check below proves that a failed
    // conversion clears it.
    EXPECT_FALSE(KyURL::domainToASCII(out, u"a..b", &errors));
    EXPECT_EQ(out.length, 0u);
    EXPECT_NE(errors, nullptr);
    delete errors;
}

TEST(KyURLHost, UrlHostsThroughTheParser)
{
    KyURL url;
    ASSERT_TRUE(url.parse(u"http://[::ffff:192.168.0.1]/", nullptr));
    EXPECT_EQ(textUtf8(*url.host), "[::ffff:c0a8:1]");
    // This compares pointers, not text: for a host already in lower case both members refer to one
    // StrStore, so code that releases them must not do so twice.
    EXPECT_EQ(url.hostLower, url.host);
    ASSERT_TRUE(url.parse(u"http://B%C3%BCcher.de/", nullptr));
    EXPECT_EQ(textUtf8(*url.host), "xn--bcher-kva.de");
    KyURL failed;
    // With no error pointer passed in, the message is read from the object's own errors member,
    // and host stays null after the failure.
    EXPECT_FALSE(failed.parse(u"http://[::1.2.3]/", nullptr));
    EXPECT_EQ(errorText(failed.errors), "IPv4 part of IPv6 address does not have enough dots");
    EXPECT_EQ(failed.host, nullptr);
}
