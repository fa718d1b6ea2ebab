// A validation in the editor of a 1 MB document with about 10,000 messages (runValidation, the
// message array with its marks, the Main list and the sheet captions) against the engine's run
// alone on the same lines (QXERunJob). The goal: the editor takes at most 1.5 times the run.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "../core/CoreTestSupport.h"
#include "../editor/GuiTestSupport.h"
#include "EngineBenchSupport.h"
#include "KyDynLib.h"
#include "KyEditDocument.h"
#include "KyResultsViews.h"
#include "KyValidationRuns.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "prgclass.h"

#include <QTreeView>

namespace {

constexpr size_t DocumentBytes = 1024u * 1024;

struct Setup {
    std::unique_ptr<QApplication> app;
    coretest::Sandbox sandbox;
    std::unique_ptr<prgclass> program;
    std::unique_ptr<TResultsWindow> window;
    KyDynLib::Handle module = nullptr;
    std::u16string text;
    std::vector<std::u16string> lines;
    int64_t configuration = -1;

    Setup()
    {
        app = coretest::makeBenchApplication();
        std::filesystem::create_directories(sandbox.root / "engine");
        sandbox.env.set("QXE_CONFIG_DIR", sandbox.path("engine"));
        module = KyDynLib::load(std::string(QXE_ENGINE_DIR) + "/qxevalidatorV220-x64.so");
        if (!module || QXEInitializeDLLPointers(module) != 0) std::abort();
        program = std::make_unique<prgclass>();
        configuration = QXEGetNewHandle(QXEKindEditorConfiguration);
        program->runtime.configurationHandle = configuration;
        window = std::make_unique<TResultsWindow>();
        window->views.setActiveSheet(KyResultsViews::MainSheet);
        // Every line: an image without alt text (one warning).
        std::string utf8 = "<!DOCTYPE html>\n<html><head><title>Big</title></head><body>\n";
        int n = 0;
        while (utf8.size() < DocumentBytes - 200)
            utf8 += "<p>Row " + std::to_string(++n) + ": <img src=\"r.png\"> some text of the row to make it longer "
                    "and longer and longer still, so</p>\n";
        utf8 += "</body></html>\n";
        text = KyWide::fromUtf8(utf8);
        lines = mwbench::splitLines(text);
    }
    ~Setup()
    {
        window.reset();
        program.reset();
        QXEFreeHandle(0, QXEFreeAll);
        QXEResetDLLPointers();
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// The engine alone: a job with the same lines, run and freed.
void EngineRunJob(benchmark::State& state)
{
    Setup& s = setup();
    int64_t messages = 0;
    for (auto _ : state) {
        const int64_t results = mwbench::runEngineJob(s.configuration, s.lines);
        messages = QXEGetIntegerEZ(results, QXEResultIntMessages);
        QXEFreeHandle(results, 0);
    }
    state.counters["messages"] = static_cast<double>(messages);
}

// The editor: validation, message array and marks, the Main list and the captions.
void EditorValidation(benchmark::State& state)
{
    Setup& s = setup();
    fileinfoclass record(nullptr);
    record.forcedKind = fileinfoclass::KindHTML;
    record.editDoc->setText(s.text);
    int rows = 0;
    for (auto _ : state) {
        if (runValidation(&record, 0, 0) != 0) state.SkipWithError("validation failed");
        record.updateResults(0);
        rows = s.window->views.resultsList->model()->rowCount();
    }
    state.counters["messages"] = record.messageCounter(fileinfoclass::CounterMessages);
    state.counters["rows"] = rows;
    state.counters["marks"] = static_cast<double>(record.editDoc->markerCount(KyEditDocument::MarkerSetMessages));
}

}  // namespace

BENCHMARK(EngineRunJob)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(EditorValidation)->Unit(benchmark::kMillisecond)->MinTime(2.0);
