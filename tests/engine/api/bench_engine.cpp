// Validating a 10 KB and a 1 MB HTML document through the binding and the engine, against
// libtidy called directly on the same file (read, parse, clean, diagnose, collect messages).
#include "EngineTestSupport.h"

#include <benchmark/benchmark.h>
#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <map>
#include <memory>

using namespace enginetest;

namespace {

// A page-like block with a few faults in it, repeated up to the size asked for.
std::string makeDocument(size_t bytes)
{
    // The head declares UTF-8, which matches the two bytes C3 A9 (é) in the block and the utf8
    // input encoding the direct benchmark sets.
    const std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                             "<title>Benchmark page</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n";
    const std::string block =
        "<div class=\"section\">\n<h2>Section heading</h2>\n"
        "<p>Some text with <a href=\"page.html\">a link</a>, <b>bold</b> and <i>italic</i> words, "
        "and a caf\xC3\xA9 too.</p>\n"
        "<p>An unclosed paragraph with <b>unclosed bold\n<p>Next paragraph &amp; an entity.</p>\n"
        "<img src=\"picture.png\">\n"
        "<ul>\n<li>One</li>\n<li>Two <a href=\"/other.html\">other</a></li>\n<li>Three</li>\n</ul>\n"
        "<table>\n<tr><td>cell</td><td>cell</td></tr>\n<tr><td>cell<td>cell</tr>\n</table>\n"
        "\t<span>tabbed</span> <foo>unknown</foo>\n</div>\n";
    std::string doc = head;
    // The closing tags come after this test, so the result only approximates the size asked for:
    // up to 15 bytes over it, or short of it by less than one block. Callers therefore take
    // doc.size() as the true length.
    while (doc.size() + block.size() < bytes)
        doc += block;
    doc += "</body>\n</html>\n";
    return doc;
}

// Both maps are keyed by the nominal size in KB, the same number that a benchmark receives as its
// argument.
struct Files {
    TempDir dir;
    std::map<int64_t, std::string> paths;
    std::map<int64_t, int64_t> sizes;
    Files()
    {
        for (int64_t kb : {10, 1024}) {
            const std::string doc = makeDocument(size_t(kb) * 1024);
            paths[kb] = dir.write("doc" + std::to_string(kb) + ".html", doc);
            sizes[kb] = int64_t(doc.size());
        }
    }
};

// Built on the first call and kept until exit. The initialiser of ready calls files() before
// engine(), so the engine object is destroyed first and the documents after it.
Files& files()
{
    static Files f;
    return f;
}

// Members are initialised in the order declared, and configuration is made by a call through an
// entry point that engine binds, so it has to stay last. Both engine benchmarks share this one
// handle.
struct Engine {
    ConfigFolder folder;
    BoundEngine engine{engineFileIn(QXE_ENGINE_DIR)};
    int64_t configuration = QXEGetNewHandle(QXEKindCommandLineConfiguration);
};

Engine& engine()
{
    static Engine e;
    return e;
}

// Documents are written and the engine is loaded before any benchmark runs.
const bool ready = (files(), engine(), true);

void BM_EngineThroughBinding(benchmark::State& state)
{
    Engine& e = engine();
    if (!e.engine.ok()) {
        state.SkipWithError("engine not loaded");
        return;
    }
    const std::u16string path = u16(files().paths[state.range(0)]);
    int64_t messages = 0;
    for (auto _ : state) {
        // Job and results are made and freed inside the timed loop, so handle costs count and no
        // handles pile up over many iterations.
        const int64_t job = QXEGetNewHandle(QXEKindJob);
        QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate);
        QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
        QXESetStringW(job, QXEJobTextFile, path.c_str());
        const int64_t results = QXERunJob(0, e.configuration, job, 0);
        // Counts are read before the results handle is freed. The value is overwritten each time
        // round, so the counter shows the last run, not a sum.
        messages = QXEGetIntegerEZ(results, QXEResultIntMessages);
        benchmark::DoNotOptimize(QXEGetIntegerEZ(results, QXEResultIntErrors) +
                                 QXEGetIntegerEZ(results, QXEResultIntWarnings));
        QXEFreeHandle(results, QXEFreeOne);
        QXEFreeHandle(job, QXEFreeOne);
    }
    state.counters["messages"] = double(messages);
    // Uses the real document length rather than the nominal one, so the bytes-per-second figure is
    // exact.
    state.SetBytesProcessed(int64_t(state.iterations()) * files().sizes[state.range(0)]);
}

struct Collected {
    int level, line, column;
    std::string text;
};

// Finds its list through the application data attached to the document. Returning no tells tidy
// not to print the message itself.
Bool TIDY_CALL collect(TidyMessage m)
{
    auto* list = static_cast<std::vector<Collected>*>(tidyGetAppData(tidyGetMessageDoc(m)));
    // Messages without a position, such as summaries, are dropped, so the counter holds only those
    // tied to a line.
    if (tidyGetMessageLine(m) > 0)
        list->push_back(Collected{tidyGetMessageLevel(m), tidyGetMessageLine(m), tidyGetMessageColumn(m),
                                  tidyGetMessageDefault(m)});
    return no;
}

void BM_LibtidyDirect(benchmark::State& state)
{
    tidySetLanguage("en");
    const std::string path = files().paths[state.range(0)];
    size_t messages = 0;
    for (auto _ : state) {
        // Read inside the loop because the engine benchmark, too, is given only a path. The string
        // must outlive the parse, since the attached buffer points into it without copying.
        const std::string bytes = readFile(path);
        std::vector<Collected> list;
        TidyDoc doc = tidyCreate();
        tidySetAppData(doc, &list);
        tidySetMessageCallback(doc, collect);
        tidySetInCharEncoding(doc, "utf8");
        tidyOptSetBool(doc, TidyMark, no);
        TidyBuffer in;
        tidyBufInit(&in);
        tidyBufAttach(&in, reinterpret_cast<byte*>(const_cast<char*>(bytes.data())), uint(bytes.size()));
        int rc = tidyParseBuffer(doc, &in);
        // Tidy returns 0, 1 for warnings or 2 for errors, and a negative value only on severe
        // failure, so a faulty page still goes through all three steps.
        if (rc >= 0)
            rc = tidyCleanAndRepair(doc);
        if (rc >= 0)
            rc = tidyRunDiagnostics(doc);
        // Detaching drops the pointer without freeing it, because the memory belongs to bytes.
        tidyBufDetach(&in);
        benchmark::DoNotOptimize(tidyErrorCount(doc) + tidyWarningCount(doc));
        tidyRelease(doc);
        messages = list.size();
    }
    state.counters["messages"] = double(messages);
    state.SetBytesProcessed(int64_t(state.iterations()) * files().sizes[state.range(0)]);
}

// The editor's road: the document's lines are sent one by one.
void BM_EngineLinesInMemory(benchmark::State& state)
{
    Engine& e = engine();
    if (!e.engine.ok()) {
        state.SkipWithError("engine not loaded");
        return;
    }
    std::vector<std::u16string> lines;
    {
        // Reading, converting and splitting happen once, outside the timed loop, so only the
        // engine calls are measured.
        const std::u16string text = u16(readFile(files().paths[state.range(0)]));
        size_t start = 0;
        // Running i up to size() makes the end of the text act as a line break: "a\nb" gives "a"
        // at i = 1 and "b" at i = 3. A text ending in a newline, as these documents do, yields one
        // more, empty line.
        for (size_t i = 0; i <= text.size(); ++i)
            if (i == text.size() || text[i] == u'\n') {
                lines.push_back(text.substr(start, i - start));
                start = i + 1;
            }
    }
    for (auto _ : state) {
        const int64_t job = QXEGetNewHandle(QXEKindJob);
        QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate);
        QXESetInteger(job, QXEJobIntSourceOption, 0);
        for (const auto& l : lines)
            QXESetStringW(job, QXEJobTextAppendLines, l.c_str());
        // The job carries its text in the appended lines, so this field holds a plain string
        // instead of a path and QXEJobOptSourceIsFile is not set.
        QXESetStringW(job, QXEJobTextFile, u"Not Available");
        const int64_t results = QXERunJob(0, e.configuration, job, 0);
        benchmark::DoNotOptimize(QXEGetIntegerEZ(results, QXEResultIntMessages));
        QXEFreeHandle(results, QXEFreeOne);
        QXEFreeHandle(job, QXEFreeOne);
    }
}

}  // namespace

// The arguments must be sizes that Files has written: looking up another number in its maps would
// add an empty path and a size of 0.
BENCHMARK(BM_LibtidyDirect)->Arg(10)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineThroughBinding)->Arg(10)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineLinesInMemory)->Arg(10)->Arg(1024)->Unit(benchmark::kMillisecond);
