// The nesting scan's speed on a page-like document, and the stack libtidy needs per level the scan
// counts, for the constructs that nest deepest (the figures behind the stack size of
// QxeTidyStack.cpp: rerun after a libtidy upgrade). The stack is measured on a thread with a stack
// of fresh pages: the pages libtidy touched are the stack it used.
#include "NestingTestSupport.h"

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/mman.h>
#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace nestingtest;

namespace {

// The document is built before the timed loop, so only the scan is measured. The argument is a
// size in KB: it is divided by the block's length and rounded down to whole blocks, so the
// throughput is taken from the real length of the document.
void BM_NestingScan(benchmark::State& state)
{
    const std::string block =
        "<div class=\"section\">\n<h2>Heading</h2>\n<p>Text with <a href=\"page.html\">a link</a>, <b>bold</b> "
        "and <i>italic</i> words.\n<p>An unclosed paragraph with <b>unclosed bold\n<img src=\"x.png\">\n"
        "<ul>\n<li>One\n<li>Two</li>\n</ul>\n<table>\n<tr><td>cell<td>cell\n</table>\n"
        "<script>if (a < b) document.write(\"<p>\");</script>\n<!-- a comment -->\n</div>\n";
    const std::string html = Head + repeated(block, size_t(state.range(0)) * 1024 / block.size()) + Tail;
    for (auto _ : state)
        benchmark::DoNotOptimize(qxe::nestingBeyond(html));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size()));
}
BENCHMARK(BM_NestingScan)->Arg(10)->Arg(1024)->Unit(benchmark::kMicrosecond);

// Carries the input to the measuring thread and its result back. The stack field is the low end of
// the mapping, and used stays 0 if the thread never starts.
struct Run {
    const std::string* html;
    bool accessibility;
    char* stack;
    size_t size;
    size_t used;
};

void* tidyOnFreshStack(void* p)
{
    auto* run = static_cast<Run*>(p);
    TidyDoc doc = tidyCreate();
    TidyBuffer errors, output;
    tidyBufInit(&errors);
    tidyBufInit(&output);
    tidySetErrorBuffer(doc, &errors);
    if (run->accessibility)
        tidyOptSetInt(doc, TidyAccessibilityCheckLevel, 1);
    if (tidyParseString(doc, run->html->c_str()) >= 0 && tidyCleanAndRepair(doc) >= 0)
        tidyRunDiagnostics(doc);
    tidySaveBuffer(doc, &output);
    // Releasing the document comes before the pages are counted, so the stack that saving and
    // releasing take is part of the figure too.
    tidyRelease(doc);
    tidyBufFree(&errors);
    tidyBufFree(&output);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(run->size / page);
    mincore(run->stack, run->size, resident.data());
    // The stack grows down, so the untouched pages lie at the low end, and the first resident page
    // from there marks the deepest point reached. With 4 KB pages, 512 MB is 131,072 pages; if the
    // first 131,000 are untouched, 72 pages or 294,912 bytes were used.
    size_t lowest = 0;
    while (lowest < resident.size() && !(resident[lowest] & 1))
        ++lowest;
    run->used = (resident.size() - lowest) * page;
    return nullptr;
}

size_t stackUsed(const std::string& html, bool accessibility)
{
    Run run{&html, accessibility, nullptr, size_t(512) << 20, 0};
    // Each call maps its own stack, so pages touched by an earlier run cannot count. The size is
    // mostly address space: a page takes memory once it is touched.
    void* stack = mmap(nullptr, run.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (stack == MAP_FAILED)
        return 0;
    run.stack = static_cast<char*>(stack);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, run.size);
    pthread_t thread;
    if (pthread_create(&thread, &attr, tidyOnFreshStack, &run) == 0)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    munmap(stack, run.size);
    return run.used;
}

const char* const Units[] = {"<div>x",       "<ul><li>x",  "<table><tr><td>x", "<td><div>x", "<b><i>x</b>",
                              "<p><font>x</p>", "<dl>",      "<caption>",        "<svg>",      "<ol>x<aside>"};

// Bytes of stack per level the scan counts, from the growth between 1,000 and 2,000 units.
void BM_TidyStackPerLevel(benchmark::State& state)
{
    tidySetLanguage("en");
    const std::string unit = Units[state.range(0)];
    const bool accessibility = state.range(1) != 0;
    state.SetLabel(unit + (accessibility ? " (accessibility)" : ""));
    const std::string small = Head + repeated(unit, 1000) + Tail, large = Head + repeated(unit, 2000) + Tail;
    const double levels = double(deepest(large) - deepest(small));
    double perLevel = 0;
    // Subtracting the two runs cancels the stack that does not depend on depth. Converting to
    // double first keeps a smaller second figure, such as the 0 of a failed mapping, from wrapping
    // around.
    for (auto _ : state)
        perLevel = double(stackUsed(large, accessibility)) - double(stackUsed(small, accessibility));
    state.counters["bytes_per_level"] = levels > 0 ? perLevel / levels : 0;
    // The documents differ by 1,000 units: 2,000 more levels give 2 per unit.
    state.counters["levels_per_unit"] = levels / 1000;
}
BENCHMARK(BM_TidyStackPerLevel)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(sizeof(Units) / sizeof(Units[0])) - 1, 1), {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
