/*
 * Checks how KyURL turns parsed records back into text, how it converts between file paths and
 * file URLs, and how it finds web addresses in running text and links them. The serialiser tests
 * parse first and then serialise, and several results are fed back in to show that they are stable
 * or can be reversed. createPathFromUrl and linkLinksEx rewrite their argument in place, so the
 * tests give them a StrStore they can afford to lose. Outputs preset to "stale" reveal whether a
 * failing call clears the text or leaves it alone, which differs between the functions.
 */
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestText.h"
#include "KyURL.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

using librarytest::utf8;

using librarytest::textUtf8;

// Parses and serialises in one step. EXPECT is used because a fatal ASSERT needs a function
// returning void, so a failed parse is reported and the helper still goes on to serialise. The
// start value 99 shows that serialize itself writes 0 to outFlags; data URLs, which give 3, do not
// fit this helper.
std::string serialized(const char16_t* input, unsigned int flags = 0)
{
    KyURL url;
    EXPECT_TRUE(url.parse(input, nullptr)) << utf8(input);
    StrStore out(u"stale");
    unsigned int outFlags = 99;
    url.serialize(out, flags, &outFlags);
    EXPECT_EQ(outFlags, 0u);
    return textUtf8(out);
}

TEST(KyURLSerialize, RoundTrips)
{
    struct Row {
        const char16_t* input;
        const char* output;
    };
    // In the second row port 0080 is read as 80, the default for http, and dropped, while 8080
    // further down stays. The path /a/./b/../c loses "./" and then "b/../", leaving /a/c. Empty
    // parts that were written remain visible, as "?", "#" and ":@" show, and a missing path
    // becomes "/". Windows paths are accepted as input and come out as file URLs.
    const Row rows[] = {
        {u"http://h/a b", "http://h/a%20b"},
        {u"HTTP://Example.COM:0080/a/./b/../c?q=1#f", "http://example.com/a/c?q=1#f"},
        {u"https://u:p@h:8080/x", "https://u:p@h:8080/x"},
        {u"http://:@h/", "http://:@h/"},
        {u"http://u@h/", "http://u@h/"},
        {u"http://h", "http://h/"},
        {u"http://h//a/", "http://h//a/"},
        {u"http://h/?", "http://h/?"},
        {u"http://h/#", "http://h/#"},
        {u"http://h/~u", "http://h/%7Eu"},
        {u"mailto:x?y", "mailto:x?y"},
        {u"javascript:void(0)", "javascript:void(0)"},
        {u"http://[::ffff:192.168.0.1]:81/", "http://[::ffff:c0a8:1]:81/"},
        {u"http://\U0001F600.ws/\U0001F600", "http://xn--e28h.ws/%F0%9F%98%80"},
        {u"http://h/?\U0001F600#\U0001F600", "http://h/?%F0%9F%98%80#%F0%9F%98%80"},
        {u"file:///home/a%20b/x.html", "file:///home/a%20b/x.html"},
        {u"file:///C:/dir/f.htm", "file:///C:/dir/f.htm"},
        {u"C:\\dir\\f.htm", "file:///C:/dir/f.htm"},
        {u"\\\\srv\\share\\f", "file://srv/share/f"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf8(row.input));
        const std::string once = serialized(row.input);
        EXPECT_EQ(once, row.output);
        // The serialised form is a fixed point.
        EXPECT_EQ(serialized(KyWide::fromUtf8(once).c_str()), once);

        // The static form parses the text itself and must give the same result as parse followed
        // by the member function.
        StrStore viaText(u"stale");
        EXPECT_TRUE(KyURL::serialize(viaText, StrStore(row.input)));
        EXPECT_EQ(textUtf8(viaText), row.output);
    }
}

TEST(KyURLSerialize, FlagsLeaveOutPartsOrKeepHostCase)
{
    KyURL url;
    ASSERT_TRUE(url.parse(u"http://h/p?q#f", nullptr));
    StrStore out;
    // serialize returns the text it wrote. The same string is reused without clearing, so a call
    // has to replace the previous result rather than add to it.
    EXPECT_EQ(textUtf8(url.serialize(out, KyURL::SerializeNoFragment, nullptr)), "http://h/p?q");
    EXPECT_EQ(textUtf8(url.serialize(out, KyURL::SerializeNoQuery, nullptr)), "http://h/p#f");
    EXPECT_EQ(textUtf8(url.serialize(out, KyURL::SerializeNoFragment | KyURL::SerializeNoQuery, nullptr)), "http://h/p");

    const StrStore mixed(u"My.Host");
    url.setHost(&mixed);
    // The host comes out in lower case unless SerializeHostAsWritten is given, so the record must
    // not lose the spelling that was passed to setHost.
    EXPECT_EQ(textUtf8(url.serialize(out, 0, nullptr)), "http://my.host/p?q#f");
    EXPECT_EQ(textUtf8(url.serialize(out, KyURL::SerializeNoFragment | KyURL::SerializeHostAsWritten, nullptr)),
              "http://My.Host/p?q");

    // A host set without brackets that is an IPv6 address gets them.
    const StrStore v6(u"0:0::1");
    url.setHost(&v6);
    // The address is shortened as well: 0:0::1 is seven zero pieces and a 1, so it becomes ::1
    // inside the brackets.
    EXPECT_EQ(textUtf8(url.serialize(out, KyURL::SerializeNoFragment | KyURL::SerializeNoQuery, nullptr)),
              "http://[::1]/p");
}

TEST(KyURLSerialize, RecordWithoutSchemeOrParts)
{
    KyURL url;
    StrStore out(u"stale");
    // The colon after the scheme is written even when there is no scheme, and nothing follows it
    // for a record without parts.
    EXPECT_EQ(textUtf8(url.serialize(out, 0, nullptr)), ":");
    const StrStore query(u"q");
    url.setQuery(&query);
    url.appendPath(u"ignored");   // the path belongs to relative URLs only
    EXPECT_EQ(textUtf8(url.serialize(out, 0, nullptr)), ":?q");
}

TEST(KyURLSerialize, DataUrlsAndFailedParses)
{
    KyURL url;
    ASSERT_TRUE(url.parse(u"data:text/plain,x", nullptr));
    StrStore out(u"stale");
    unsigned int outFlags = 0;
    url.serialize(out, 0, &outFlags);
    // A data URL is not written out: outFlags becomes 3 and the output is emptied. A caller that
    // needs to know why the text is empty has to look at outFlags.
    EXPECT_EQ(outFlags, 3u);
    EXPECT_EQ(out.length, 0u);

    // The static form: a data URL empties out, a failed parse leaves it alone, recoverable
    // messages still give a result.
    StrStore viaText(u"stale");
    EXPECT_FALSE(KyURL::serialize(viaText, StrStore(u"DATA:,x")));
    EXPECT_EQ(viaText.length, 0u);
    // Put back because the data URL call has just emptied the string; the next two checks rely on
    // seeing this text survive.
    viaText.setString(u"stale");
    // The port "8x" is not a number, which makes the parse fail. The next input fails because it
    // has no scheme and there is no base URL to complete it.
    EXPECT_FALSE(KyURL::serialize(viaText, StrStore(u"http://h:8x/")));
    EXPECT_EQ(textUtf8(viaText), "stale");
    EXPECT_FALSE(KyURL::serialize(viaText, StrStore(u"relative/only")));
    EXPECT_EQ(textUtf8(viaText), "stale");
    // A space and "<" are not fatal: they are escaped to %20 and %3C, and the call succeeds.
    EXPECT_TRUE(KyURL::serialize(viaText, StrStore(u"http://h/a b<c")));
    EXPECT_EQ(textUtf8(viaText), "http://h/a%20b%3Cc");
}

TEST(KyURLSerialize, IsAbsolute)
{
    struct Row {
        const char16_t* input;
        bool absolute;
    };
    // The answer depends on a known scheme followed by a colon, not on a usable URL: "file:" alone
    // passes, "http" without the colon does not. Case is ignored, but nothing may stand before the
    // scheme, not even a space. mailto and data give false although the parser accepts both.
    const Row rows[] = {
        {u"HTTPS:x", true},   {u"http://h/", true}, {u"file:", true},      {u"Ws:x", true},
        {u"gopher:x", true},  {u"mailto:x", false}, {u"data:x", false},    {u"", false},
        {u"http", false},     {u"httpx:y", false},  {u" http:x", false},   {u"1http:x", false},
        {u"/http:x", false},  {u"htt:x", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf8(row.input));
        EXPECT_EQ(KyURL::isAbsolute(StrStore(row.input)), row.absolute);
    }
    EXPECT_FALSE(KyURL::isAbsolute(StrStore(0, 0, 0)));
}

TEST(KyURLFiles, FileUrlsToPaths)
{
    struct Row {
        const char16_t* url;
        const char16_t* path;   // null: the conversion fails
    };
    // Query and fragment are cut off before escapes are decoded, which is why x%25%23%3F.htm keeps
    // "#" and "?" in its name. The drive form c| becomes c:, the host srv turns into a \\srv path,
    // and localhost is dropped. %ED%A0%80 fails after a drive letter because it would encode a
    // surrogate, which is not valid UTF-8.
    const Row rows[] = {
        // Windows forms.
        {u"file:///C:/a%20b/f.htm", u"C:\\a b\\f.htm"},
        {u"file:///c|/x", u"c:\\x"},
        {u"file://C:/x/y", u"C:\\x\\y"},
        {u"file:///D:", u"D:\\"},
        {u"file://srv/share/f%20g", u"\\\\srv\\share\\f g"},
        // POSIX forms.
        {u"file:///home/a%20b/x.html", u"/home/a b/x.html"},
        {u"FILE://localhost/etc/hosts", u"/etc/hosts"},
        {u"file:/tmp/x", u"/tmp/x"},
        {u"file:///home/x.html?q=1#sec", u"/home/x.html"},
        {u"file:///home/x%25%23%3F.htm", u"/home/x%#?.htm"},
        {u"file:///home/%F0%9F%98%80.html", u"/home/\U0001F600.html"},
        {u"file:///home/\U0001F600%20\u00e9.html", u"/home/\U0001F600 \u00e9.html"},
        // Not a file URL, or escapes that name no file.
        {u"http://h/x", nullptr},
        {u"file:relative/x", nullptr},
        {u"file://", nullptr},
        {u"file:///home/%zz", nullptr},
        {u"file:///home/%4", nullptr},
        {u"file:///home/a%00b", nullptr},
        {u"file:///C:/%FF", nullptr},
        {u"file://srv/share/%C3", nullptr},
        {u"file:///C:/%ED%A0%80", nullptr},
        {u"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf8(row.url));
        StrStore t(row.url);
        EXPECT_EQ(KyURL::createPathFromUrl(t), row.path != nullptr);
        // A failed conversion has to leave the text as it was, so the expected value falls back to
        // the input URL.
        EXPECT_EQ(textUtf8(t), utf8(row.path ? row.path : row.url));
    }
    StrStore absent(0, 0, 0);
    EXPECT_FALSE(KyURL::createPathFromUrl(absent));
}

TEST(KyURLFiles, PathsToFileUrlsAndBack)
{
    struct Row {
        const char16_t* path;
        const char* url;
    };
    const Row rows[] = {
        {u"C:\\a b\\f.htm", "file:///C:/a%20b/f.htm"},
        {u"\\\\srv\\share\\f", "file://srv/share/f"},
        {u"/home/a b/x.html", "file:///home/a%20b/x.html"},
        {u"/home/x%#?.htm", "file:///home/x%25%23%3F.htm"},
        {u"/home/\U0001F600 x.html", "file:///home/\xF0\x9F\x98\x80%20x.html"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf8(row.path));
        StrStore url(u"stale");
        ASSERT_TRUE(KyURL::createUrlFromPath(url, row.path));
        EXPECT_EQ(textUtf8(url), row.url);

        // The conversion overwrites its argument and url is needed again below, so it works on a
        // copy.
        StrStore back(url);
        ASSERT_TRUE(KyURL::createPathFromUrl(back));
        EXPECT_EQ(textUtf8(back), utf8(row.path));

        // Through the parser and serialiser too: non-ASCII is percent-encoded on the way.
        StrStore normal;
        // The emoji stands unescaped in url and becomes %F0%9F%98%80 here; both spellings must
        // lead back to the same path.
        ASSERT_TRUE(KyURL::serialize(normal, url));
        ASSERT_TRUE(KyURL::createPathFromUrl(normal));
        EXPECT_EQ(textUtf8(normal), utf8(row.path));
    }

    StrStore out(u"stale");
    // Text that is already an http URL is accepted and handed back unchanged.
    EXPECT_TRUE(KyURL::createUrlFromPath(out, u"http://x/y"));
    EXPECT_EQ(textUtf8(out), "http://x/y");
    // The cast gives nullptr the same type as the literals, because the braced list must deduce
    // one element type. Null, empty and relative paths clear the output, unlike a failed
    // createPathFromUrl, which keeps its text.
    for (const char16_t* bad : {static_cast<const char16_t*>(nullptr), u"", u"dir\\f.htm", u"rel/x"}) {
        out.setString(u"stale");
        EXPECT_FALSE(KyURL::createUrlFromPath(out, bad));
        EXPECT_EQ(out.length, 0u);
    }
    // One slash and 2100 letters make 2101 characters, more than the function accepts. The result
    // is cleared, not cut short.
    const std::u16string longPath = u"/" + std::u16string(2100, u'a');
    out.setString(u"stale");
    EXPECT_FALSE(KyURL::createUrlFromPath(out, longPath.c_str()));
    EXPECT_EQ(out.length, 0u);
}

TEST(KyURLFiles, POSIXNamesAreBytesAndABackslashIsPartOfAName)
{
    // A byte that is not UTF-8 stands in the name as U+DC00 + byte: in the URL as that byte
    // percent-encoded, and back. In a Windows path "\\" still separates.
    struct Row {
        std::u16string path;
        const char* url;
    };
    const Row rows[] = {
        {u"/srv/a\\b.html", "file:///srv/a%5Cb.html"},
        {u"/srv/\xDCE9t\xDCE9/caf\u00e9.html", "file:///srv/%E9t%E9/caf\xC3\xA9.html"},
        {u"/srv/\xDCFF\xDCC3 %.html", "file:///srv/%FF%C3%20%25.html"},
        {u"/srv/\xDCED\xDCA0\xDC80", "file:///srv/%ED%A0%80"},
        {u"C:\\a\\b.htm", "file:///C:/a/b.htm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        StrStore url;
        ASSERT_TRUE(KyURL::createUrlFromPath(url, row.path.c_str()));
        EXPECT_EQ(textUtf8(url), row.url);
        StrStore back(url);
        // Here %ED%A0%80 comes back as three separate units, one per byte, whereas the same
        // escapes after a drive letter are refused in the FileUrlsToPaths table.
        ASSERT_TRUE(KyURL::createPathFromUrl(back));
        // Compared unit by unit, since lone surrogates have no valid UTF-8 form through which they
        // could be compared.
        EXPECT_EQ(std::u16string(back.c_str(), back.length), row.path);
    }
}

TEST(KyURLLinks, FindsWebAddresses)
{
    struct Row {
        const char16_t* input;
        unsigned long long from;
        long long start;
        const char16_t* link;
    };
    const Row rows[] = {
        {u"See http://h/x.", 0, 4, u"http://h/x"},
        {u"(http://h/a)", 0, 1, u"http://h/a"},
        {u"HTTPS://H/a,b, c", 0, 0, u"HTTPS://H/a,b"},
        {u"x https://a/#b#c", 0, 2, u"https://a/#b"},
        {u"http://a/%41%zz", 0, 0, u"http://a/%41"},
        {u"http://a/b%4", 0, 0, u"http://a/b"},
        {u"http://a/b<c", 0, 0, u"http://a/b"},
        {u"http://a/b\"c", 0, 0, u"http://a/b"},
        {u"http://a/x?p=1&q='2';", 0, 0, u"http://a/x?p=1&q='2'"},
        {u"go http://\U0001F600.ws/\U0001F600 now", 0, 3, u"http://\U0001F600.ws/\U0001F600"},
        {u"http://a/\U000E0001", 0, 0, u"http://a/"},
        {u"http://", 0, 0, u"http://"},
        {u"http://a http://b", 1, 9, u"http://b"},
        {u"https://a http://b", 0, 0, u"https://a"},
        {u"no link http:/x or http", 0, -1, nullptr},
        {u"http://a", 8, -1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf8(row.input));
        const StrStore t(row.input);
        const char16_t* last = nullptr;
        const long long start = KyURL::getLinkStartIndex(t, row.from, last);
        ASSERT_EQ(start, row.start);
        // Without a find there is no link text to compare, so the row ends here.
        if (start < 0) continue;
        EXPECT_EQ(utf8(std::u16string(static_cast<const char16_t*>(t.buffer) + start, last + 1)), utf8(row.link));
    }
}

TEST(KyURLLinks, LinksWebAddressesEscaped)
{
    struct Row {
        const char16_t* input;
        unsigned int flags;
        const char* output;
    };
    const Row rows[] = {
        {u"See http://h/x.", 0, "See <a href=\"http://h/x\">http://h/x</a>."},
        {u"(http://h/a)", 1, "(<a href=\"http://h/a\">http://h/a</a>)"},
        {u"http://h/", 2, "<a href=\"http://h/\" title=\"Opens in new window\" target=\"_blank\">http://h/</a>"},
        {u"A HTTP://a.b/ and https://c.d/x", 0,
         "A <a href=\"HTTP://a.b/\">HTTP://a.b/</a> and <a href=\"https://c.d/x\">https://c.d/x</a>"},
        // The address and its text are escaped whatever the flags.
        {u"Go http://h/?a=1&b=2 now", 0, "Go <a href=\"http://h/?a=1&amp;b=2\">http://h/?a=1&amp;b=2</a> now"},
        {u"Go http://h/?a=1&b=2 now", 1, "Go <a href=\"http://h/?a=1&amp;b=2\">http://h/?a=1&amp;b=2</a> now"},
        {u"http://h/?x&copy=1", 0, "<a href=\"http://h/?x&amp;copy=1\">http://h/?x&amp;copy=1</a>"},
        // A message the caller escaped already is not escaped twice.
        {u"http://h/?a=1&amp;b=&lt;2&#39;x", 2,
         "<a href=\"http://h/?a=1&amp;b=&lt;2&#39;x\" title=\"Opens in new window\" target=\"_blank\">"
         "http://h/?a=1&amp;b=&lt;2&#39;x</a>"},
        // ... also when the ";" that ends the address is left out of it.
        {u"http://h/?a=&#39; b", 0, "<a href=\"http://h/?a=&#39\">http://h/?a=&#39</a>; b"},
        // A quote or "<" ends the address, so it cannot leave the attribute.
        {u"http://h/x\"onclick=y", 0, "<a href=\"http://h/x\">http://h/x</a>\"onclick=y"},
        {u"http://h/\U0001F600 x", 0, "<a href=\"http://h/\U0001F600\">http://h/\U0001F600</a> x"},
        // Bare scheme texts stay as they are.
        {u"http:// and https://.", 0, "http:// and https://."},
        {u"http:// and http://a", 0, "http:// and <a href=\"http://a\">http://a</a>"},
        {u"no address here", 0, "no address here"},
        // An address no connection can have stays text: a report page linking it is invalid.
        {u"Bad http://127.0.0.1:99999/x here", 0, "Bad http://127.0.0.1:99999/x here"},
        {u"Port http://h:99999/ <", 4, "Port http://h:99999/ &lt;"},
        {u"http://h:65535/", 0, "<a href=\"http://h:65535/\">http://h:65535/</a>"},
        // Plain text: everything is escaped, and quotes still end an address.
        {u"Bad \"http://h/a?b=1&c\" in <a> &amp;", 4,
         "Bad &quot;<a href=\"http://h/a?b=1&amp;c\">http://h/a?b=1&amp;c</a>&quot; in &lt;a&gt; &amp;amp;"},
        {u"x < \"y\" & z", 4, "x &lt; &quot;y&quot; &amp; z"},
        {u"http://h/?q=&amp;", 4, "<a href=\"http://h/?q=&amp;amp\">http://h/?q=&amp;amp</a>;"},
        {u"", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf8(row.input));
        StrStore t(row.input);
        // The call rewrites t itself, which is why the loop builds a new StrStore for each row.
        KyURL::linkLinksEx(t, row.flags);
        EXPECT_EQ(textUtf8(t), row.output);
    }
    StrStore absent(0, 0, 0);
    // A StrStore without text is a valid argument and stays empty.
    KyURL::linkLinksEx(absent, 0);
    EXPECT_EQ(absent.length, 0u);
}

}  // namespace
