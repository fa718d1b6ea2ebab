// F6 in the main window on a document with about 10,000 messages (the engine's error limit raised),
// until the results lists are filled, against the engine's run alone on the same lines (QXERunJob)
// in the same process. The goal: F6 takes at most 1.3 times the run. EditorF6AfterEdit is F6 after a
// change of the text, which takes over nothing of the last result (the change itself not timed).
//
// Memory (EditorMemory, one iteration): the heap the editor holds after F6 beyond the engine's own
// result (the message array, its marks, the list rows) against that result; goal at most 2 times.
// Ten more validations must not grow the heap (the idle clean-up runs after each, as in the
// program). The step counters say where the editor's share goes. All threads allocate from one arena here, so the
// heap counters see the engine's parsing thread too.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QTreeView>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "EngineBenchSupport.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyEditDocument.h"
#include "KyResultsViews.h"
#include "KyValidationRuns.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"

#include "TQMVQEForm.h"

namespace {

// One arena for every thread: set before any thread starts.
const int oneArena = mallopt(M_ARENA_MAX, 1);

constexpr int Lines = 2500;  // four messages a line

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Setup {
    std::unique_ptr<QApplication> app;
    coretest::ProgramSandbox sandbox;
    std::unique_ptr<TQMVQEForm> form;
    fileinfoclass* page = nullptr;
    std::vector<std::u16string> lines;
    int64_t configuration = -1;

    Setup()
    {
        (void)oneArena;
        app = coretest::makeBenchApplication();
        prgclass& program = sandbox.make();
        program.runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
        program.installFolder.setString(KyWide::fromUtf8(std::string(QM_TEST_DATA) + "/../../documents").c_str());
        form = std::make_unique<TQMVQEForm>();
        form->resize(1000, 800);
        form->show();
        QCoreApplication::processEvents();
        program.runtime.startupComplete = 1;
        program.interfaceRecord->setDefaultJobSubtype(0);  // full validation, as the engine's run
        configuration = program.runtime.getEditorConfiguration();
        if (configuration < 0) std::abort();
        QXESetInteger(configuration, QXEConfigIntMaxErrors, 1000000);

        // Lines like the engine's many-errors fixture: an unknown element and an image each.
        std::string utf8 = "<!DOCTYPE html>\n<html>\n<head><title>Many</title></head>\n<body>\n";
        for (int i = 0; i < Lines; ++i)
            utf8 += "<p>line " + std::to_string(i) + " <bogus" + std::to_string(i) + ">x</bogus" + std::to_string(i)
                    + "> <img src=\"i" + std::to_string(i) + ".png\"></p>\n";
        utf8 += "</body>\n</html>\n";
        const std::string path = sandbox.sandbox.path("home") + "/many.html";
        std::ofstream(path, std::ios::binary) << utf8;
        if (form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0) != 0) std::abort();
        page = form->getActiveFileInfoClassPtr();
        lines = mwbench::splitLines(KyWide::fromUtf8(utf8));
    }
    ~Setup()
    {
        form.reset();
        QXEFreeHandle(0, QXEFreeAll);
    }
    // The engine's run alone, in full mode as F6 runs it; the result handle, which the caller frees.
    int64_t engineRun() const { return mwbench::runEngineJob(configuration, lines, QXEModeFull); }
    // A change of the text (a space typed and taken back), so that nothing of the last result's
    // marks can be taken over.
    void edit()
    {
        const int64_t end = page->editDoc->length();
        page->editDoc->insertText(end, u" ");
        page->editDoc->deleteRange(end, 1);
    }
    // F6 until the lists are filled.
    [[gnu::noinline]] int f6()
    {
        form->actions.find(u"validateCurrentItem")->trigger();
        QCoreApplication::processEvents();
        // What the idle pass does next: free the structure documents the last result left behind.
        form->cleanUp();
        return form->resultsWindow->views.resultsList->model()->rowCount();
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void EngineRunJob(benchmark::State& state)
{
    Setup& s = setup();
    int64_t messages = 0;
    for (auto _ : state) {
        const int64_t results = s.engineRun();
        messages = QXEGetIntegerEZ(results, QXEResultIntMessages);
        QXEFreeHandle(results, 0);
    }
    state.counters["messages"] = static_cast<double>(messages);
}

void EditorF6(benchmark::State& state)
{
    Setup& s = setup();
    int rows = 0;
    for (auto _ : state)
        rows = s.f6();
    state.counters["rows"] = rows;
    state.counters["messages"] = static_cast<double>(QXEGetIntegerEZ(s.page->results, QXEResultIntMessages));
}

// The edit itself is not timed (the control's own bookkeeping of a change, which a keystroke costs
// the same without F6); editMs says what it took.
void EditorF6AfterEdit(benchmark::State& state)
{
    Setup& s = setup();
    int rows = 0;
    double editSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        s.edit();
        editSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
        rows = s.f6();
    }
    state.counters["rows"] = rows;
    state.counters["editMs"] = state.iterations() ? editSeconds * 1e3 / static_cast<double>(state.iterations()) : 0;
}

void EditorMemory(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        // Runs first: the document has no result yet.
        malloc_trim(0);
        const size_t before = heapInUse();
        const int64_t results = s.engineRun();
        const size_t engineResult = heapInUse() - before;
        QXEFreeHandle(results, 0);
        malloc_trim(0);

        const size_t beforeF6 = heapInUse();
        s.f6();
        const size_t afterF6 = heapInUse();
        // The first validation again frees the first result: the ten are counted from there.
        s.f6();
        s.form->cleanUp();
        malloc_trim(0);
        const size_t again = heapInUse();
        const int64_t handlesBefore = QXEGetNumberOfHandles();
        for (int i = 0; i < 10; ++i)
            s.f6();
        state.counters["handlesAddedByTen"] = static_cast<double>(QXEGetNumberOfHandles() - handlesBefore);
        // What the event loop deletes later is gone before the next user event in the program.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s.form->cleanUp();
        malloc_trim(0);
        const size_t afterTen = heapInUse();
        for (int i = 0; i < 10; ++i)
            s.f6();
        s.form->cleanUp();
        malloc_trim(0);
        state.counters["growthNextTenMB"] = (static_cast<double>(heapInUse()) - static_cast<double>(afterTen)) / 1e6;
        const double editorAdds = static_cast<double>(afterF6 - beforeF6) - static_cast<double>(engineResult);
        state.counters["engineResultMB"] = static_cast<double>(engineResult) / 1e6;
        state.counters["editorAddsMB"] = editorAdds / 1e6;
        state.counters["addsPerResult"] = editorAdds / static_cast<double>(engineResult);
        state.counters["growthAfterTenMB"] = (static_cast<double>(afterTen) - static_cast<double>(again)) / 1e6;

        // Where the editor's share goes, step by step from a document without a result.
        s.page->reset_Handles(1);
        s.page->updateResults(2);
        s.form->cleanUp();
        malloc_trim(0);
        size_t last = heapInUse();
        auto share = [&](const char* name) {
            s.form->cleanUp();
            malloc_trim(0);
            const size_t now = heapInUse();
            state.counters[name] = (static_cast<double>(now) - static_cast<double>(last)) / 1e6;
            last = now;
        };
        runValidation(s.page, -1, KyValidate::ReportFlag);
        share("resultMB");
        s.page->update_msginfoarray();
        share("messageArrayMB");
        s.page->update2(fileinfoclass::Update2Links | fileinfoclass::Update2KeepLinks);
        share("linksMB");
        fileinfoclass::loadLinkArrayIntoValidator(s.page->links);
        share("linksHandedOverMB");
        s.page->updateMessageResults(s.form->resultsWindow->views.resultsList, 0);
        share("mainListMB");
        s.page->updateStructureResults(0);
        share("structureMB");
    }
}

}  // namespace

// QM_BENCH_ITERATIONS fixes the runs of the two timed benchmarks (2 or 3 for a profiler's run);
// without it each runs for three seconds.
void timed(benchmark::internal::Benchmark* b)
{
    const char* given = std::getenv("QM_BENCH_ITERATIONS");
    const int n = given ? std::atoi(given) : 0;
    b->Unit(benchmark::kMillisecond);
    if (n > 0)
        b->Iterations(n);
    else
        b->MinTime(3.0);
}

BENCHMARK(EditorMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EngineRunJob)->Apply(timed);
BENCHMARK(EditorF6)->Apply(timed);
BENCHMARK(EditorF6AfterEdit)->Apply(timed);
