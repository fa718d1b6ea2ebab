// Decoding 10 MB of byte text to UTF-16: the code-page layer (size query, then conversion, as the
// string class does) against one plain iconv pass into a buffer that is already large enough.
#include "KyCodePage.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Each benchmark takes a number from 0 to 2, which input(), codePageOf() and iconvNameOf() turn
// into a text and the encoding to decode it from, so the three must agree on what a number means.
// The texts come from generators with fixed seeds and are built on the first input() call, which
// each benchmark makes before its timed loop. Throughput is counted in input bytes, not in the
// UTF-16 units produced.
constexpr size_t TenMB = 10 * 1024 * 1024;

// Western prose: mostly ASCII words, some accented letters and typographic quotes.
std::string western1252()
{
    // The literals are split after \x80 and \xdf to end the hex escape there: unsplit, the digits
    // 10 and the letter e would be read as part of it.
    static const char* words[] = {"the", "document", "validation", "caf\xe9", "na\xefve", "r\xe9sum\xe9",
                                  "\x93quoted\x94", "M\xfcller", "\x80" "10", "attribute", "element",
                                  "stra\xdf" "e", "se\xf1or", "<p>", "</div>", "\x96", "end."};
    std::mt19937 rng(1);
    std::string s;
    // The last round starts below TenMB and adds at most 11 bytes ("validation" and a separator),
    // so 32 spare bytes are enough to avoid a reallocation; the resize below cuts the excess.
    s.reserve(TenMB + 32);
    while (s.size() < TenMB) {
        s += words[rng() % (sizeof words / sizeof *words)];
        s += (rng() % 12 == 0) ? '\n' : ' ';
    }
    s.resize(TenMB);
    return s;
}

std::string toUtf8(const std::string& cp1252)
{
    std::u16string w;
    KyCodePage::decode(1252, 0, cp1252.data(), cp1252.size(), w);
    std::string s;
    KyCodePage::encode(65001, 0, w.data(), w.size(), s);
    return s;
}

std::string cjkUtf8()
{
    std::mt19937 rng(2);
    std::u16string w;
    while (w.size() < TenMB / 3) {
        // The units run from 0x4E00 to 0x9DFF, below the surrogates at 0xD800, so each is a whole
        // character and takes three bytes in UTF-8.
        w += static_cast<char16_t>(0x4E00 + rng() % 0x5000);
        if (rng() % 8 == 0) w += u' ';
    }
    std::string s;
    KyCodePage::encode(65001, 0, w.data(), w.size(), s);
    s.resize(TenMB / 3 * 3 - 3);   // whole characters only
    return s;
}

const std::string& input(int which)
{
    // The order matters, as wUtf8 is converted from w1252. The first call builds all three,
    // whichever is asked for.
    static const std::string w1252 = western1252();
    static const std::string wUtf8 = toUtf8(w1252);
    static const std::string cjk = cjkUtf8();
    return which == 0 ? w1252 : which == 1 ? wUtf8 : cjk;
}

codepage_t codePageOf(int which) { return which == 0 ? 1252 : 65001; }
const char* iconvNameOf(int which) { return which == 0 ? "CP1252" : "UTF-8"; }

void BM_CodePageLayer(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const std::string& in = input(which);
    // One unit per input byte is enough: a 1252 byte gives one unit, three UTF-8 bytes give one,
    // and four give a surrogate pair.
    std::vector<char16_t> out(in.size() + 1);
    for (auto _ : state) {
        size_t need = KyCodePage::multiByteToWideChar(codePageOf(which), 0, in.data(),
                                                      static_cast<long long>(in.size()), nullptr, 0);
        size_t n = KyCodePage::multiByteToWideChar(codePageOf(which), 0, in.data(),
                                                   static_cast<long long>(in.size()), out.data(), need);
        if (n != need) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

void BM_PlainIconv(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const std::string& in = input(which);
    std::vector<char16_t> out(in.size() + 1);
    iconv_t cd = iconv_open("UTF-16LE", iconvNameOf(which));
    for (auto _ : state) {
        // Puts the reused descriptor back in its initial state. The pointers and counts below are
        // set anew for each pass because iconv advances them as it converts.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in.data());
        size_t il = in.size();
        char* op = reinterpret_cast<char*>(out.data());
        size_t ol = out.size() * sizeof(char16_t);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) state.SkipWithError("iconv failed");
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

// The one-pass form the string class uses: a buffer as large as the byte count, then one conversion.
void BM_CodePageLayerOnePass(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const std::string& in = input(which);
    std::vector<char16_t> out(in.size() + 16);
    for (auto _ : state) {
        size_t n = KyCodePage::multiByteToWideChar(codePageOf(which), 0, in.data(),
                                                   static_cast<long long>(in.size()), out.data(), out.size());
        // There is no queried size to compare with here, so only a result of 0 counts as a
        // failure.
        if (!n) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

// 0: western text in 1252; 1: the same text in UTF-8; 2: Chinese text in UTF-8.
BENCHMARK(BM_CodePageLayer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodePageLayerOnePass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainIconv)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
