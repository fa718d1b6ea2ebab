// Loading and saving a large HTML document through the text file store, in UTF-8, windows-1252 and
// UTF-16 LE, next to iconv and cat on the same files. Throughput is bytes of the file per second.
//
// The documents (50 MB each) are generated at start in $TMPDIR (default /tmp) and removed at exit.
// The scaling runs load 6.25 to 100 MB of UTF-8 and fit the time to the size, which must stay O(N).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "FileStore.h"
#include "KyCodePage.h"
#include "KyWide.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t DocumentBytes = 50u << 20;

struct Document {
    const char* name;
    const char* charset;        // declared in the document
    codepage_t codePage;
    const char* iconvName;
    std::string path;
    uint64_t bytes = 0;
};

Document documents[] = {
    {"utf8", "utf-8", 65001, "UTF-8", {}, 0},
    {"cp1252", "windows-1252", 1252, "CP1252", {}, 0},
    {"utf16le", "utf-16le", 1200, "UTF-16LE", {}, 0},
};

// The folder is made on first use and removed when the program ends.
std::string folder()
{
    static const std::string* made = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-bench-filestore-XXXXXX";
        auto* path = new std::string(::mkdtemp(pattern.data()) ? pattern : std::string());
        std::atexit([] {
            std::error_code ignored;
            if (!folder().empty()) fs::remove_all(folder(), ignored);
        });
        return path;
    }();
    return *made;
}

// An HTML page of about `bytes` characters with the accented letters and signs a 1252 page holds.
std::u16string makePage(size_t bytes, const char* charset)
{
    std::u16string page = u"<!DOCTYPE html>\r\n<html lang=\"de\">\r\n<head>\r\n<meta charset=\"" +
                          KyWide::fromAscii(charset) + u"\">\r\n<title>Preisliste</title>\r\n</head>\r\n<body>\r\n<table>\r\n";
    page.reserve(bytes + 256);
    for (unsigned long row = 0; page.size() < bytes; ++row) {
        page += u"<tr class=\"r";
        page += KyWide::fromAscii(std::to_string(row % 97).c_str());
        page += u"\"><td>Z\u00fcrich caf\u00e9 \u2014 Stra\u00dfe ";
        page += KyWide::fromAscii(std::to_string(row).c_str());
        page += u"</td><td class=\"num\">";
        page += KyWide::fromAscii(std::to_string(row * 37 % 10000).c_str());
        page += u",50 \u20ac</td><td>&nbsp;na\u00efve r\u00e9sum\u00e9</td></tr>\r\n";
    }
    page += u"</table>\r\n</body>\r\n</html>\r\n";
    return page;
}

void writeDocument(Document& d, const std::u16string& page)
{
    d.path = folder() + "/page-" + d.name + ".html";
    std::string bytes;
    if (d.codePage == 1200) {
        bytes = "\xFF\xFE";
        bytes.append(reinterpret_cast<const char*>(page.data()), page.size() * 2);
    } else {
        KyCodePage::encode(d.codePage, 0, page.data(), page.size(), bytes);
    }
    std::ofstream(d.path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    d.bytes = bytes.size();
}

Document& document(int index)
{
    Document& d = documents[index];
    if (d.path.empty()) writeDocument(d, makePage(DocumentBytes, d.charset));
    return d;
}

// A UTF-8 page of the given size, made once per size.
const std::string& scalingFile(size_t bytes)
{
    static std::map<size_t, std::string> made;
    std::string& path = made[bytes];
    if (path.empty()) {
        const std::u16string page = makePage(bytes, "utf-8");
        std::string utf8;
        KyCodePage::encode(65001, 0, page.data(), page.size(), utf8);
        path = folder() + "/scale-" + std::to_string(bytes) + ".html";
        std::ofstream(path, std::ios::binary).write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    }
    return path;
}

void runShell(benchmark::State& state, const std::string& command)
{
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

}  // namespace

// Load: read, detect (the declaration search is on), check, decode and split into lines.
namespace {
void BM_Load(benchmark::State& state)
{
    const Document& d = document(static_cast<int>(state.range(0)));
    state.SetLabel(d.name);
    const std::u16string path = KyWide::fromUtf8(d.path);
    size_t lines = 0;
    for (auto _ : state) {
        FileStore store;
        if (store.loadFileEx(path.c_str(), u"rb", -1, FileStore::LoadFindDeclaration) != FileStore::LoadSucceeded
            || store.codePage != d.codePage)
            state.SkipWithError("load failed or wrong code page");
        lines = store.lines.size();
        benchmark::DoNotOptimize(store.lines.items);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes));
}
}  // namespace
BENCHMARK(BM_Load)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Save: encode every line back into the document's code page and put the file in place.
namespace {
void BM_Save(benchmark::State& state)
{
    const Document& d = document(static_cast<int>(state.range(0)));
    state.SetLabel(d.name);
    FileStore store;
    if (store.loadFileEx(KyWide::fromUtf8(d.path).c_str(), u"rb", -1, FileStore::LoadFindDeclaration)
        != FileStore::LoadSucceeded) {
        state.SkipWithError("load failed");
        return;
    }
    const StrStore target(KyWide::fromUtf8(folder() + "/saved-" + d.name + ".html"));
    for (auto _ : state) {
        if (store.writeFile(target, u"\r\n", 0) != 0) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes));
}
}  // namespace
BENCHMARK(BM_Save)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files through cat (reading only) and iconv (decoding into UTF-16 LE, and encoding back).
namespace {
void BM_Cat(benchmark::State& state)
{
    const Document& d = document(static_cast<int>(state.range(0)));
    state.SetLabel(d.name);
    for (auto _ : state) runShell(state, "cat '" + d.path + "' > /dev/null");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes));
}
}  // namespace
BENCHMARK(BM_Cat)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
void BM_IconvDecode(benchmark::State& state)
{
    const Document& d = document(static_cast<int>(state.range(0)));
    state.SetLabel(d.name);
    const std::string command =
        std::string("iconv -f ") + d.iconvName + " -t UTF-16LE '" + d.path + "' > /dev/null";
    for (auto _ : state) runShell(state, command);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes));
}
}  // namespace
BENCHMARK(BM_IconvDecode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
void BM_IconvEncode(benchmark::State& state)
{
    const Document& d = document(static_cast<int>(state.range(0)));
    const Document& wide = document(2);
    state.SetLabel(d.name);
    const std::string out = folder() + "/iconv-" + d.name + ".html";
    const std::string command =
        std::string("iconv -f UTF-16 -t ") + d.iconvName + " '" + wide.path + "' > '" + out + "'";
    for (auto _ : state) runShell(state, command);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes));
}
}  // namespace
BENCHMARK(BM_IconvEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading stays linear in the file size.
namespace {
void BM_LoadScaling(benchmark::State& state)
{
    const std::string& path = scalingFile(static_cast<size_t>(state.range(0)));
    const std::u16string wide = KyWide::fromUtf8(path);
    for (auto _ : state) {
        FileStore store;
        if (store.loadFileEx(wide.c_str(), u"rb", 65001, 0) != FileStore::LoadSucceeded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(store.lines.items);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
}
}  // namespace
BENCHMARK(BM_LoadScaling)
    ->RangeMultiplier(2)
    ->Range(DocumentBytes / 8, DocumentBytes * 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);
