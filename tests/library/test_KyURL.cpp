/*
 * Checks how KyURL splits, repairs and refuses URL text, and how its setters, percent encoding and
 * path conversion behave. The parse tables run through checkCases, which compares the answer, the
 * parts, the flag word and the joined messages of each row; describe and messages turn a parsed
 * URL into plain text for that. The first table has no base, and later ones resolve references
 * against a base parsed beforehand. Other tests look at the objects behind the parts, since
 * strings may be shared between URLs or kept from one parse to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibraryTestText.h"
#include "ErrorStore2.h"
#include "KyIdna.h"
#include "KyURL.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

using librarytest::utf8;

using librarytest::textUtf8;

// The parts that are present, in a fixed order; absent parts are left out, empty ones show as "x=".
std::string describe(const KyURL& url)
{
    std::string out;
    auto part = [&out](const char* name, const KyStuff::StringBase* value) {
        if (!value) return;
        if (!out.empty()) out += ' ';
        out += name;
        out += '=';
        out += textUtf8(*value);
    };
    part("scheme", url.scheme);
    part("data", url.schemeData);
    part("user", url.username);
    part("pass", url.password);
    part("host", url.host);
    part("port", url.port);
    if (url.path) {
        if (!out.empty()) out += ' ';
        out += "path=";
        // Each segment gets its own slash, so "path=" is a list without segments and "path=/" is
        // one empty segment. "/b//c" is three segments, the middle one empty.
        for (size_t i = 0; i < url.path->inarray; ++i) out += "/" + textUtf8(*url.path->at(i));
    }
    part("query", url.query);
    part("frag", url.fragment);
    return out;
}

std::string messages(const KyURL& url)
{
    // A missing error object and one that holds no error both give an empty text, so the tables do
    // not tell them apart.
    if (!url.errors || !url.errors->hasError()) return "";
    StrStore out;
    url.errors->getError(out);
    return textUtf8(out);
}

// One table row: parts is in the form that describe returns, flags is compared as a whole word,
// and messages holds the texts in the order they were reported, joined by "; ".
struct Case {
    const char16_t* input;
    bool ok;
    const char* parts;
    uint32_t flags;
    const char* messages;
};

void checkCases(const std::vector<Case>& cases, const KyURL* base)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.input));
        // A new object for each row. Reusing one would leave emptied parts behind, which describe
        // would show as present, as ReparseResetsButKeepsObjects demonstrates.
        KyURL url;
        EXPECT_EQ(url.parse(c.input, base), c.ok);
        EXPECT_EQ(describe(url), c.parts);
        EXPECT_EQ(url.flags, c.flags);
        EXPECT_EQ(messages(url), c.messages);
        if (url.errors && url.errors->hasError()) {
            EXPECT_EQ(url.errors->number, ErrorStore2::TextOnly);
        }
    }
}

}  // namespace

TEST(KyURLParse, MessagesAndFlagsWithoutBase)
{
    // Dots are resolved while the path is read. In "/b/../c/./d" the ".." removes b and the "."
    // adds nothing, which leaves "/c/d". At the end of a path, ".." leaves an empty last segment,
    // so "/b/c/.." becomes "/b/". "%2E" counts as a dot in either case of the letter. A port of
    // "000" loses its zeros but keeps one digit.
    checkCases({
        {u"", true, "", 0, ""},
        {u"http:", true, "scheme=http", 0x01, "missing first '/' in authority"},
        {u"http://", true, "scheme=http", 0x01, ""},
        {u"http://host", true, "scheme=http host=host", 0x01, ""},
        {u"http://host/", true, "scheme=http host=host path=/", 0x01, ""},
        {u"http:h/p", true, "scheme=http host=h path=/p", 0x01, "missing first '/' in authority"},
        {u"http:/h/p", true, "scheme=http host=h path=/p", 0x01, "missing second '/' in authority"},
        {u"http:///h/p", true, "scheme=http host=h path=/p", 0x21,
         "encountered bad '/' or '\\' character in authority"},
        {u"http:\\\\h", true, "scheme=http host=h", 0x21,
         "missing first '/' in authority; encountered bad '/' or '\\' character in authority; "
         "encountered bad '/' or '\\' character in authority"},
        // The port loses its leading zeros and then equals the default: present and empty.
        {u"http://h:0080/a", true, "scheme=http host=h port= path=/a", 0x01, ""},
        {u"http://h:8080", true, "scheme=http host=h port=8080", 0x01, ""},
        {u"http://h:000", true, "scheme=http host=h port=0", 0x01, ""},
        {u"https://h:443/", true, "scheme=https host=h port= path=/", 0x01, ""},
        {u"ftp://h:80/", true, "scheme=ftp host=h port=80 path=/", 0x01, ""},
        {u"http://h:8\t0/", true, "scheme=http host=h port= path=/", 0x21, "invalid TAB, LF, or CR character in port"},
        {u"http://h:8x/", false, "scheme=http host=h", 0x21, "invalid character in port; fatal error"},
        {u"HTTP://x/", true, "scheme=http host=x path=/", 0x11, ""},
        {u"hTtP://x/", true, "scheme=http host=x path=/", 0x11, ""},
        // A digit ends the scheme: the text is a reference that needs a base.
        {u"h2x:foo", false, "", 0, "base URL not available so can't compute URL"},
        {u"foo", false, "", 0, "base URL not available so can't compute URL"},
        {u"data:text/plain,x y", true, "scheme=data", 0, ""},
        {u"DATA:whatever", true, "scheme=data", 0, ""},
        {u"mailto:x?a b  c", true, "scheme=mailto data=x query=a%20b%20%20c", 0x60,
         "invalid space character(s) in query (encode space characters as %20)"},
        {u"news:x?a b", true, "scheme=news data=x query=a%20b", 0x60,
         "invalid space character(s) in query (encode space characters as %20 or '+')"},
        {u"mailto:a b c", true, "scheme=mailto data=a b c", 0x60,
         "invalid space character(s) in scheme data section (use %20 for a space character)"},
        {u"mailto:<a>", true, "scheme=mailto data=<a>", 0x20,
         "invalid '<' character in scheme data section; invalid '>' character in scheme data section"},
        {u"mailto:a\tb^c", true, "scheme=mailto data=ab^c", 0x20, "invalid character(s) in scheme data section"},
        {u"mailto:a%zb%41", true, "scheme=mailto data=a%zb%41", 0x20,
         "bad '%' encoding sequence in scheme data section"},
        {u"mailto:x#f", true, "scheme=mailto data=x frag=f", 0, ""},
        // Spaces in a path: one message, each one encoded.
        {u"http://a/a b  c", true, "scheme=http host=a path=/a%20b%20%20c", 0x61,
         "invalid space character(s) in path (use %20 for a space character)"},
        // "~" is encoded in both sets.
        {u"http://a/~x#~y", true, "scheme=http host=a path=/%7Ex frag=%7Ey", 0x01, ""},
        {u"http://a/x<y>", true, "scheme=http host=a path=/x%3Cy%3E", 0x21,
         "invalid '<' character in path; invalid '>' character in path"},
        {u"http://a/x^y\"", true, "scheme=http host=a path=/x^y%22", 0x21,
         "invalid URL character in path; invalid URL character in path"},
        {u"http://a/%zz%4", true, "scheme=http host=a path=/%zz%4", 0x21,
         "bad '%' encoding sequence in path; bad '%' encoding sequence in path"},
        {u"http://a/x\\y", true, "scheme=http host=a path=/x/y", 0x21,
         "invalid backslash ('\\') character in path (should be '/')"},
        {u"http://a/x\ty\n", true, "scheme=http host=a path=/xy", 0x21,
         "invalid TAB, LF, or CR character in path; invalid TAB, LF, or CR character in path"},
        {u"http://a/b/../c/./d", true, "scheme=http host=a path=/c/d", 0x01, ""},
        {u"http://a/b/c/..", true, "scheme=http host=a path=/b/", 0x01, ""},
        {u"http://a/b/%2E%2e/c/.%2e", true, "scheme=http host=a path=/", 0x01, ""},
        {u"http://a/b//c", true, "scheme=http host=a path=/b//c", 0x01, ""},
        {u"http://a/?q=1 2#f", true, "scheme=http host=a path=/ query=q=1%202 frag=f", 0x61,
         "invalid space character(s) in query (encode space characters as %20 or '+')"},
        {u"http://a?x=\"<>`\u00e9", true, "scheme=http host=a path=/ query=x=%22%3C%3E%60%C3%A9", 0x21,
         "invalid URL character(s) in query"},
        {u"http://a?%g#%", true, "scheme=http host=a path=/ query=%g frag=%", 0x21,
         "bad '%' encoding sequence in query; bad '%' encoding sequence in fragment"},
        {u"http://a?\t#\t\t^^", true, "scheme=http host=a path=/ query= frag=^^", 0x21,
         "invalid TAB, LF, or CR character in query; invalid TAB, LF, or CR character(s) in fragment; "
         "invalid URL character(s) in fragment"},
        {u"http://u:p@h/", true, "scheme=http user=u pass=p host=h path=/", 0x03, ""},
        {u"http://:@h/", true, "scheme=http user= pass= host=h path=/", 0x03, ""},
        {u"http://u:p:q@h/", true, "scheme=http user=u pass=p:q host=h path=/", 0x03, ""},
        {u"http://a@b@h/", true, "scheme=http user=a%40b host=h path=/", 0x23, "extra '@' in authority"},
        {u"http://a b%zz@h/", true, "scheme=http user=a%20b%zz host=h path=/", 0x23,
         "invalid character; bad '%' encoding sequence in authority"},
        {u"http://a\tb@h/", true, "scheme=http user=ab host=h path=/", 0x23,
         "invalid TAB, LF, or CR character in authority"},
        {u"http://h\t\n/x", true, "scheme=http host=h path=/x", 0x21,
         "invalid TAB, LF, or CR character in hostname; invalid TAB, LF, or CR character in hostname"},
        {u"http://[::1]:80/", true, "scheme=http host=[::1] port= path=/", 0x01, ""},
        {u"http://[0:0::1]:81", true, "scheme=http host=[::1] port=81", 0x01, ""},
        {u"ws://h:80/", true, "scheme=ws host=h port= path=/", 0x01, ""},
        {u"wss://h:443/", true, "scheme=wss host=h port= path=/", 0x01, ""},
        {u"gopher://h:70/", true, "scheme=gopher host=h port= path=/", 0x01, ""},
        {u"http://h/a\\", true, "scheme=http host=h path=/a/", 0x21,
         "invalid backslash ('\\') character in path (should be '/')"},
        // Failed hosts.
        {u"http://:80/", false, "scheme=http", 0x01, "host is missing"},
        {u"http://a%zzb/", false, "scheme=http", 0x01, "host contains bad % encoding(s)"},
        {u"http://a%40b/", false, "scheme=http", 0x01, "host contains invalid character"},
        {u"http://[::1/", false, "scheme=http", 0x05, "host starts with '[' but has missing ']'"},
        // File URLs.
        {u"file:///C:/x", true, "scheme=file path=/C:/x", 0x01, ""},
        {u"file:///C|/x", true, "scheme=file path=/C:/x", 0x21, "invalid URL character in path"},
        {u"file://C:", true, "scheme=file", 0x01, ""},
        {u"file://C|/x", true, "scheme=file path=/C:/x", 0x01, ""},
        {u"file://srv/share/f", true, "scheme=file host=srv path=/share/f", 0x01, ""},
        {u"file:\\\\srv\\f", true, "scheme=file host=srv path=/f", 0x21,
         "invalid backslash ('\\') character (should be '/'); invalid backslash ('\\') character (should be '/'); "
         "invalid '\\' character at start of relative path (should be '/')"},
        {u"file://h\t/x", true, "scheme=file host=h path=/x", 0x21, "invalid TAB, LF, or CR character in file host"},
        {u"file:x", false, "scheme=file", 0x01, "base URL not available"},
        {u"file:", false, "scheme=file", 0x01, "base URL not available"},
        // A Windows path becomes a file URL; without a backslash the letter is a scheme.
        {u"C:\\dir\\f.htm", true, "scheme=file path=/C:/dir/f.htm", 0x01, ""},
        {u"C:\\a b\\#1.htm", true, "scheme=file path=/C:/a%20b/%231.htm", 0x01, ""},
        {u"\\\\srv\\share\\f.htm", true, "scheme=file host=srv path=/share/f.htm", 0x01, ""},
        {u"C:/dir/f.htm", true, "scheme=c data=/dir/f.htm", 0x10, ""},
        {u"javascript:alert(1)", true, "scheme=javascript data=alert(1)", 0, ""},
    }, nullptr);
}

TEST(KyURLParse, NullTextFails)
{
    // Both entry points are called, so parse_Main has to refuse null text by itself and cannot
    // count on parse to do it.
    KyURL url;
    EXPECT_FALSE(url.parse(nullptr, nullptr));
    EXPECT_FALSE(url.parse_Main(nullptr, nullptr));
}

TEST(KyURLParse, ResolvesAgainstBase)
{
    KyURL base;
    // The base must parse without a message, because one that holds an error is not used. Its path
    // has the segments b and c. "foo" replaces the last one, giving "/b/foo"; "?q" keeps the path
    // and drops the old query; "#f" keeps both. "../x" removes c and b, and further ".." have
    // nothing left to remove. With the base's own scheme, "http:foo" is still a reference, while
    // in "https:foo" the text is read as a host.
    ASSERT_TRUE(base.parse(u"http://a/b/c?x", nullptr));
    checkCases({
        {u"foo", true, "scheme=http host=a path=/b/foo", 0x01, ""},
        {u"?q", true, "scheme=http host=a path=/b/c query=q", 0x01, ""},
        {u"#f", true, "scheme=http host=a path=/b/c query=x frag=f", 0x01, ""},
        {u"../x", true, "scheme=http host=a path=/x", 0x01, ""},
        {u"../../../x", true, "scheme=http host=a path=/x", 0x01, ""},
        {u"//h/p", true, "scheme=http host=h path=/p", 0x01, ""},
        {u"/p", true, "scheme=http host=a path=/p", 0x01, ""},
        {u".", true, "scheme=http host=a path=/b/", 0x01, ""},
        {u"..", true, "scheme=http host=a path=/", 0x01, ""},
        {u"\\p", true, "scheme=http host=a path=/p", 0x21, "invalid backslash ('\\') character (should be '/')"},
        // The empty reference stops before the relative state takes anything.
        {u"", true, "", 0, ""},
        {u"http:foo", true, "scheme=http host=a path=/b/foo", 0x01, "missing //"},
        {u"http://h2/", true, "scheme=http host=h2 path=/", 0x01, ""},
        {u"https:foo", true, "scheme=https host=foo", 0x01, "missing first '/' in authority"},
        {u"g:h", true, "scheme=g data=h", 0, ""},
        {u"a b", true, "scheme=http host=a path=/b/a%20b", 0x61,
         "invalid space character(s) in path (use %20 for a space character)"},
    }, &base);

    KyURL withPort;
    ASSERT_TRUE(withPort.parse(u"http://a:81/b", nullptr));
    KyURL url;
    // Without an authority of its own, the reference takes over host and port together: "c"
    // replaces b and port 81 stays.
    ASSERT_TRUE(url.parse(u"c", &withPort));
    EXPECT_EQ(describe(url), "scheme=http host=a port=81 path=/c");
    // The base's port does not survive a reference with its own authority.
    KyURL other;
    ASSERT_TRUE(other.parse(u"//h/", &withPort));
    EXPECT_EQ(describe(other), "scheme=http host=h path=/");
}

TEST(KyURLParse, BaseHoldingAnErrorIsNotUsed)
{
    KyURL base;
    // The blank is repaired, so parse answers true, yet the message remains in errors. Success
    // alone does not make a URL usable as a base.
    ASSERT_TRUE(base.parse(u"http://a/b c", nullptr));
    ASSERT_NE(base.errors, nullptr);
    KyURL url;
    // url is parsed again further down, and the single message there shows that each parse starts
    // with no errors from the one before.
    EXPECT_FALSE(url.parse(u"foo", &base));
    EXPECT_EQ(messages(url), "base URL not available so can't compute URL");

    // A message that sets no flag counts too.
    ASSERT_TRUE(base.parse(u"http:/a/b", nullptr));
    // The error bit is clear here although a message was stored. The test for a usable base
    // therefore has to ask the error object, and the flags alone would let this base through.
    EXPECT_EQ(base.flags & KyURL::FlagParseError, 0u);
    EXPECT_FALSE(url.parse(u"foo", &base));
    EXPECT_EQ(messages(url), "base URL not available so can't compute URL");
}

TEST(KyURLParse, BaseThatCannotResolve)
{
    KyURL mailto;
    ASSERT_TRUE(mailto.parse(u"mailto:x", nullptr));
    KyURL url;
    // A parsed base of the wrong kind and a base with no scheme fail with different messages:
    // mailto is there but has nothing to resolve against, while the empty URL counts as not
    // available.
    EXPECT_FALSE(url.parse(u"foo", &mailto));
    EXPECT_EQ(messages(url), "base URL is not a relative scheme so can't compute URL");

    KyURL empty;
    EXPECT_FALSE(url.parse(u"foo", &empty));
    EXPECT_EQ(messages(url), "base URL not available so can't compute URL");

    KyURL fileBase;
    ASSERT_TRUE(fileBase.parse(u"file:///a/b", nullptr));
    // "file:x" fails without a base, as the first table shows. With a file base it is a reference
    // like the bare "x": b is replaced and both give "/a/x".
    ASSERT_TRUE(url.parse(u"file:x", &fileBase));
    EXPECT_EQ(describe(url), "scheme=file path=/a/x");
    ASSERT_TRUE(url.parse(u"x", &fileBase));
    EXPECT_EQ(describe(url), "scheme=file path=/a/x");
}

// The input is UTF-16, so U+1F600 arrives as the pair D83D DE00 and has to be joined before it is
// tested or encoded. Taken unit by unit, each half would be reported and written as %EF%BF%BD, as
// the lone halves further down are.
TEST(KyURLParse, SupplementaryCharactersAreOneCodePoint)
{
    // U+1F600 is one URL code point, written as its four UTF-8 bytes.
    checkCases({
        {u"http://h/\U0001F600", true, "scheme=http host=h path=/%F0%9F%98%80", 0x01, ""},
        {u"http://h/?\U0001F600#\U0001F600", true, "scheme=http host=h path=/ query=%F0%9F%98%80 frag=%F0%9F%98%80",
         0x01, ""},
        {u"mailto:\U0001F600", true, "scheme=mailto data=%F0%9F%98%80", 0, ""},
        {u"http://\U0001F600@h/", true, "scheme=http user=%F0%9F%98%80 host=h path=/", 0x03, ""},
        // Plane 14 below U+E1000 and the plane-end non-characters are no URL code points.
        {u"http://h/\U000E0001", true, "scheme=http host=h path=/%F3%A0%80%81", 0x21, "invalid URL character in path"},
        {u"http://h/\U0001FFFE", true, "scheme=http host=h path=/%F0%9F%BF%BE", 0x21, "invalid URL character in path"},
    }, nullptr);

    // A lone surrogate stays an error and is written as U+FFFD.
    const char16_t lone[] = {u'h', u't', u't', u'p', u':', u'/', u'/', u'h', u'/', 0xD83D, u'x', 0xDE00, 0};
    KyURL url;
    ASSERT_TRUE(url.parse(lone, nullptr));
    EXPECT_EQ(describe(url), "scheme=http host=h path=/%EF%BF%BDx%EF%BF%BD");
    EXPECT_EQ(messages(url), "invalid URL character in path; invalid URL character in path");
    const char16_t loneQuery[] = {u'h', u't', u't', u'p', u':', u'/', u'/', u'h', u'?', 0xDC00, 0};
    ASSERT_TRUE(url.parse(loneQuery, nullptr));
    EXPECT_EQ(describe(url), "scheme=http host=h path=/ query=%EF%BF%BD");
    EXPECT_EQ(messages(url), "invalid URL character(s) in query");
}

// The same character gets a different form by its place: a punycode label in the host,
// percent-encoded UTF-8 in the path. A host that is already in "xn--" form comes through
// unchanged.
TEST(KyURLParse, EmojiHostBecomesPunycode)
{
    KyURL url;
    ASSERT_TRUE(url.parse(u"http://xn--i-7iq.ws/\U0001F600", nullptr)) << messages(url);
    EXPECT_EQ(describe(url), "scheme=http host=xn--i-7iq.ws path=/%F0%9F%98%80");
    ASSERT_TRUE(url.parse(u"http://\u2665.ws/", nullptr)) << messages(url);
    EXPECT_EQ(describe(url), "scheme=http host=xn--g6h.ws path=/");

    // U+1F600 was unassigned in the Unicode version IDNA 2003 fixes: the parser asks the IDNA
    // layer to let it through.
    ASSERT_TRUE(url.parse(u"http://\U0001F600.ws/\U0001F600", nullptr)) << messages(url);
    EXPECT_EQ(describe(url), "scheme=http host=xn--e28h.ws path=/%F0%9F%98%80");
}

TEST(KyURLParse, ReparseResetsButKeepsObjects)
{
    KyURL url;
    ASSERT_TRUE(url.parse(u"http://u:p@Host:81/a/b?q#f", nullptr));
    EXPECT_EQ(describe(url), "scheme=http user=u pass=p host=host port=81 path=/a/b query=q frag=f");
    // The addresses are kept to show that reset empties these objects and does not replace them.
    // Pointers to host and path stay valid over a reset, but their content does not.
    StrStore* host = url.host;
    auto* path = url.path;
    url.reset();
    // User, host, port and path are emptied but still there, while scheme, password, query and
    // fragment are gone. After reuse, a part that is not null may simply be empty: the mailto
    // parse below still shows "host=", so code has to look at the content as well.
    EXPECT_EQ(describe(url), "user= host= port= path=");
    EXPECT_EQ(url.host, host);
    EXPECT_EQ(url.hostLower, host);
    EXPECT_EQ(url.path, path);
    EXPECT_EQ(url.flags, 0u);
    EXPECT_EQ(url.errors, nullptr);
    ASSERT_TRUE(url.parse(u"mailto:x", nullptr));
    EXPECT_EQ(describe(url), "scheme=mailto data=x user= host= port= path=");
}

TEST(KyURLParse, SchemesArePooled)
{
    KyURL a, b;
    ASSERT_TRUE(a.parse(u"http://x/", nullptr));
    ASSERT_TRUE(b.parse(u"HTTP://y/", nullptr));
    // Compares pointers, not text: both URLs refer to one pooled string although the second was
    // written in capitals. No single URL owns its scheme, and parsing b again must leave the
    // scheme of a alone.
    EXPECT_EQ(a.scheme, b.scheme);
    EXPECT_TRUE(a.isRelativeScheme());
    EXPECT_EQ(KyWide::cmp(a.getDefaultPort(), u"80"), 0);
    ASSERT_TRUE(b.parse(u"file:///x", nullptr));
    EXPECT_TRUE(b.isRelativeScheme());
    // File is a relative scheme without a default port. A null port is also the answer for mailto
    // and for a URL with no scheme, so a caller has to test for null before comparing.
    EXPECT_EQ(b.getDefaultPort(), nullptr);
    ASSERT_TRUE(b.parse(u"mailto:x", nullptr));
    EXPECT_FALSE(b.isRelativeScheme());
    EXPECT_EQ(b.getDefaultPort(), nullptr);
    KyURL none;
    EXPECT_FALSE(none.isRelativeScheme());
    EXPECT_EQ(none.getDefaultPort(), nullptr);
}

TEST(KyURLSetters, HostLowerIsSharedOnlyWithoutUpperCase)
{
    KyURL url;
    StrStore mixed(u"My.Host");
    url.setHost(&mixed);
    EXPECT_EQ(textUtf8(*url.host), "My.Host");
    // With capitals in the host, hostLower is a second string; without them it is the same object
    // as host. Code that frees or changes one of the two has to check for this sharing first. The
    // calls here go from two objects to one and then to none, which covers each change between the
    // states.
    ASSERT_NE(url.hostLower, url.host);
    EXPECT_EQ(textUtf8(*url.hostLower), "my.host");
    StrStore lower(u"my.host");
    url.setHost(&lower);
    EXPECT_EQ(url.hostLower, url.host);
    url.setHost(nullptr);
    EXPECT_EQ(url.host, nullptr);
    EXPECT_EQ(url.hostLower, nullptr);
}

TEST(KyURLSetters, PathQueryPortAndErrors)
{
    KyURL source;
    source.appendPath(u"a");
    source.appendPath(StrStore(u"b c"));
    KyURL url;
    url.setPath(source.path);
    ASSERT_NE(url.path, nullptr);
    ASSERT_EQ(url.path->inarray, 2u);
    EXPECT_NE(url.path->at(0), source.path->at(0));   // deep copy
    // appendPath and setPath store the text as given: the blank in "b c" stays, whereas the parser
    // would write it as %20.
    EXPECT_EQ(describe(url), "path=/a/b c");
    url.setPath(nullptr);
    EXPECT_EQ(url.path, nullptr);

    StrStore q(u"x=1");
    url.setQuery(&q);
    EXPECT_EQ(textUtf8(*url.query), "x=1");
    url.setQuery(nullptr);
    EXPECT_EQ(url.query, nullptr);
    url.setPort(StrStore(u"8080"));
    EXPECT_EQ(textUtf8(*url.port), "8080");

    // A null or empty text is ignored completely: no error object is made, and the second argument
    // has no effect either.
    url.addParseError(nullptr, 1);
    url.addParseError(u"", 1);
    EXPECT_EQ(url.errors, nullptr);
    // The second argument decides which flags a message sets. 0 sets none, 2 sets 0x20, and 4 then
    // brings the word to 0x60. Bits add up and are not cleared by later messages, and the texts
    // are joined in the order of the calls.
    url.addParseError(u"one", 0);
    EXPECT_EQ(url.flags, 0u);
    url.addParseError(u"two", 2);
    EXPECT_EQ(url.flags, 0x20u);
    url.addParseError(u"three", 4);
    EXPECT_EQ(url.flags, 0x60u);
    EXPECT_EQ(messages(url), "one; two; three");

    // Giving back spare memory must leave the text as it was.
    url.shrink_to_fit();
    EXPECT_EQ(textUtf8(*url.port), "8080");
    EXPECT_EQ(StrStore::copyStrStoreW(nullptr), nullptr);
}

TEST(KyURLEncoding, PercentEncodeSets)
{
    // c is an unsigned int because a code point may exceed 16 bits. The two sets differ in these
    // rows for the double quote, #, <, >, ? and the backquote, which only the default set encodes.
    // U+00E9 becomes the bytes C3 A9, each written as % and two digits. A lone surrogate is
    // written as U+FFFD, and 0 adds nothing.
    struct Row {
        unsigned int c;
        const char* defaultSet;
        const char* simpleSet;
    };
    const Row rows[] = {
        {u'a', "a", "a"},       {u'!', "!", "!"},       {u'"', "%22", "\""},    {u'#', "%23", "#"},
        {u'$', "$", "$"},       {u';', ";", ";"},       {u'<', "%3C", "<"},     {u'=', "=", "="},
        {u'>', "%3E", ">"},     {u'?', "%3F", "?"},     {u'@', "@", "@"},       {u'_', "_", "_"},
        {u'`', "%60", "`"},     {u'}', "}", "}"},       {u'~', "%7E", "%7E"},   {u' ', "%20", " "},
        {0x1F, "%1F", "%1F"},   {0x7F, "%7F", "%7F"},   {0xE9, "%C3%A9", "%C3%A9"},
        {0x20AC, "%E2%82%AC", "%E2%82%AC"}, {0x1F600, "%F0%9F%98%80", "%F0%9F%98%80"},
        {0xD800, "%EF%BF%BD", "%EF%BF%BD"}, {0, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.c);
        StrStore out;
        KyURL::appendPercentEncoded(row.c, out, 0);
        EXPECT_EQ(textUtf8(out), row.defaultSet);
        // The encoder appends, so the first result has to be cleared before the second set is
        // tried.
        out.reset();
        KyURL::appendPercentEncoded(row.c, out, 1);
        EXPECT_EQ(textUtf8(out), row.simpleSet);
    }
    StrStore bytes;
    // Bytes below 0x10 keep their leading zero, and the digits are capitals.
    bytes.append_Byte_PercentEncode(0x0A);
    bytes.append_Byte_PercentEncode(0xFF);
    EXPECT_EQ(textUtf8(bytes), "%0A%FF");
}

TEST(KyURLEncoding, UrlCodePoints)
{
    for (unsigned int c : {u'!', u'$', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/', u':', u';', u'=',
                           u'?', u'@', u'_', u'~'})
        EXPECT_TRUE(KyURL::isURLcodepointAux(c)) << c;
    // These are the ends of the allowed ranges, where an off-by-one mistake would show. The gaps
    // between them are the surrogates from D800 to DFFF, the non-characters from FDD0 to FDEF, and
    // the last two code points of a plane.
    for (unsigned int c : {0xA0u, 0xD7FFu, 0xE000u, 0xFDCFu, 0xFDF0u, 0xFFFDu, 0x10000u, 0x1FFFDu, 0x20000u,
                           0xDFFFDu, 0xE1000u, 0xEFFFDu, 0xF0000u, 0x10FFFDu})
        EXPECT_TRUE(KyURL::isURLcodepointAux(c)) << std::hex << c;
    // Holds the neighbours just outside those ranges, up to 0x110000, the first number past
    // Unicode. Letters and digits are refused too: this function answers only for the other
    // characters, so a caller has to accept a to z and 0 to 9 itself. The list type is written out
    // because char16_t and unsigned int elements together do not let the compiler deduce one.
    for (unsigned int c : std::initializer_list<unsigned int>{u'a', u'0', u' ', u'"', u'#', u'%', u'<', u'>', u'[',
                           u'\\', u']', u'^', u'`', u'{', u'|', u'}', 0x7Fu, 0x9Fu, 0xD800u, 0xDFFFu, 0xFDD0u, 0xFFFEu, 0x1FFFEu, 0xE0000u, 0xE0FFFu,
                           0x10FFFEu, 0x110000u})
        EXPECT_FALSE(KyURL::isURLcodepointAux(c)) << std::hex << c;
}

TEST(KyURLPaths, WindowsAndPosixPathsToFileUrls)
{
    // result is 0 for a path that was converted, 1 for text that already is a URL and is passed on
    // unchanged, and -1 for text that is neither, such as a relative path. A server name becomes
    // the host, so it follows two slashes; a drive path has no host and gets three. % and # must
    // be encoded, or they would be read as an escape and as the start of a fragment.
    struct Row {
        const char16_t* path;
        int result;
        const char* url;
    };
    const Row rows[] = {
        {u"C:\\dir\\f.htm", 0, "file:///C:/dir/f.htm"},
        {u"c:/a b/x%#.htm", 0, "file:///c:/a%20b/x%25%23.htm"},
        {u"\\\\srv\\share\\f", 0, "file://srv/share/f"},
        {u"/home/a b/x.html", 0, "file:///home/a%20b/x.html"},
        {u"/home/\u00e9t\u00e9", 0, "file:///home/\xc3\xa9t\xc3\xa9"},
        {u"http://x/y", 1, "http://x/y"},
        {u"dir\\f.htm", -1, ""},
        {u"", -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf8(row.path));
        // The old text shows that out is replaced in all cases: with -1 it has to end up empty,
        // not stale.
        StrStore out(u"stale");
        EXPECT_EQ(KyURL::urlCreateFromPathW(out, row.path), row.result);
        EXPECT_EQ(textUtf8(out), row.url);
    }
}
