// URL parsing of 100,000 varied URLs (absolute, relative against a base, IPv6 and international
// hosts, credentials, ports, dot segments, escapes, spaces, emoji, mailto and data URLs), each
// followed by serialising it back to its href. Reported as ns per URL.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KyURL.h"
#include "StrStore.h"

namespace {

// Times parsing a fixed, pseudo-random list of URL texts, with and without writing each result
// back as text; the difference between the two is the cost of serialising. Both benchmarks build
// the same list and parse the base before timing starts, then reuse one KyURL for every text. What
// parse returns does not steer the loops, so a text that fails to parse counts like the others.
constexpr size_t UrlCount = 100000;

std::vector<std::u16string> makeUrls()
{
    static const char16_t* const schemes[] = {u"http://", u"https://", u"HTTP://", u"ftp://", u"ws://", u"file:///"};
    static const char16_t* const hosts[] = {u"example.com", u"www.Example.org", u"a.b.c.d.e.example.net",
                                            u"[2001:db8::1]", u"[::ffff:192.168.0.1]", u"b\u00fccher.de",
                                            u"u:pw@host.example", u"localhost", u"xn--g6h.ws", u"h"};
    // Repeated empty entries weight the draw: three of six give no port, and below two of six give
    // no query and two of five no fragment.
    static const char16_t* const ports[] = {u"", u"", u"", u":8080", u":0080", u":443"};
    static const char16_t* const segments[] = {u"index.html", u"a", u"b c", u"..", u".", u"%2e", u"caf\u00e9",
                                               u"\U0001F600", u"~user", u"img%20x.png", u"deep", u"x<y>"};
    static const char16_t* const queries[] = {u"", u"", u"?q=1", u"?a=b&c=d e", u"?s=\u00e9t\u00e9", u"?"};
    static const char16_t* const fragments[] = {u"", u"", u"#top", u"#sec-2", u"#\U0001F600"};
    static const char16_t* const others[] = {u"mailto:someone@example.com?subject=hi there", u"data:text/plain,hello",
                                             u"javascript:void(0)", u"../up/x.html", u"?only", u"#frag",
                                             u"//other.example/p", u"rel/path/file.htm", u"C:\\dir\\f.htm"};

    std::vector<std::u16string> urls;
    urls.reserve(UrlCount);
    uint32_t seed = 12345;
    // A linear congruential generator whose uint32_t arithmetic wraps modulo 2^32, so each run
    // gets the same list. The low bits of such a generator repeat quickly, hence the shift before
    // the remainder.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    while (urls.size() < UrlCount) {
        // About one text in eight is taken whole from others, which includes the relative forms
        // that need the base.
        if (next(8) == 0) {
            urls.emplace_back(others[next(std::size(others))]);
            continue;
        }
        std::u16string url = schemes[next(std::size(schemes))];
        // The file scheme's entry already ends in the slash that starts the path, so it takes no
        // host, port or further slash.
        if (url != u"file:///") {
            url += hosts[next(std::size(hosts))];
            url += ports[next(std::size(ports))];
            url += u'/';
        }
        // Zero to four segments with slashes only between them: depth 3 may add a/../deep, while
        // depth 0 leaves the path at its first slash.
        const uint32_t depth = next(5);
        for (uint32_t i = 0; i < depth; ++i) {
            if (i) url += u'/';
            url += segments[next(std::size(segments))];
        }
        url += queries[next(std::size(queries))];
        url += fragments[next(std::size(fragments))];
        urls.push_back(std::move(url));
    }
    return urls;
}

// The href as the serialiser writes it.
void readHref(const KyURL& url, StrStore& out)
{
    url.serialize(out, 0, nullptr);
}

void UrlParser_ParseAndHref(benchmark::State& state)
{
    const std::vector<std::u16string> urls = makeUrls();
    KyURL base;
    base.parse(u"http://base.example/dir/page.html?x", nullptr);
    KyURL url;
    StrStore href(0, size_t{256});
    for (auto _ : state) {
        for (const std::u16string& text : urls) {
            url.parse(text.c_str(), &base);
            readHref(url, href);
            benchmark::DoNotOptimize(href.length);
        }
    }
    // The value is in billions of URLs; kIsRate divides it by the elapsed seconds and kInvert
    // turns the result into nanoseconds per URL. One round in 50 ms gives 1e-4 / 0.05 = 0.002,
    // inverted 500 ns.
    state.counters["ns_per_url"] = benchmark::Counter(static_cast<double>(state.iterations() * UrlCount) * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * UrlCount));
}

void UrlParser_ParseOnly(benchmark::State& state)
{
    const std::vector<std::u16string> urls = makeUrls();
    KyURL base;
    base.parse(u"http://base.example/dir/page.html?x", nullptr);
    KyURL url;
    for (auto _ : state) {
        // Handing the result to DoNotOptimize keeps the compiler from dropping it as unused, since
        // nothing else reads it here.
        for (const std::u16string& text : urls) benchmark::DoNotOptimize(url.parse(text.c_str(), &base));
    }
    state.counters["ns_per_url"] = benchmark::Counter(static_cast<double>(state.iterations() * UrlCount) * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * UrlCount));
}

}  // namespace

BENCHMARK(UrlParser_ParseAndHref)->Unit(benchmark::kMillisecond);
BENCHMARK(UrlParser_ParseOnly)->Unit(benchmark::kMillisecond);
