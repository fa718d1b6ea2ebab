// Opening a large HTML document as the user does (File > Open: addNewFileTab into a shown main
// window, the tab selected, the view showing the top of the text in the HTML colours, painted),
// against a bare Scintilla editor doing what a Scintilla-based editor does: the file read, the text
// set, the control's HTML lexer chosen with a few style colours, and the view painted. Both sides are timed by the wall clock until their first paint is done.
//
// Counters: open_ms (ours), bare_ms (the bare editor), ratio. QM_BENCH_MB sets the size (default
// 20); QM_BENCH_ITERATIONS the runs (default 3).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include "KyQsci.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "KyWide.h"
#include "LargePageBenchSupport.h"
#include "prgclass.h"

#include "AddNewFileTabArgsClass.h"
#include "TQMVQEForm.h"

namespace {

using largepage::envNumber;
using largepage::msSince;

void BM_OpenLargeDocument(benchmark::State& state)
{
    largepage::Setup& s = largepage::shared(20);
    double ours = 0, bare = 0;
    for (auto _ : state) {
        {
            const std::unique_ptr<TQMVQEForm> form = largepage::shownWindow(s);
            const auto start = std::chrono::steady_clock::now();
            if (!largepage::openPage(*form, s)) state.SkipWithError("the open failed");
            QApplication::processEvents();
            (void)form->grab();
            ours += msSince(start);
        }
        {
            QsciScintillaBase view;
            view.resize(1000, 700);
            view.show();
            QApplication::processEvents();
            const auto start = std::chrono::steady_clock::now();
            if (!largepage::readIntoBareControl(view, s)) state.SkipWithError("the file cannot be read");
            // Tags, attributes, values, comments and entities in their colours.
            const std::pair<int, QColor> styles[] = {{1, Qt::darkBlue}, {3, Qt::darkCyan}, {6, Qt::darkMagenta},
                                                     {9, Qt::darkGreen}, {10, Qt::darkRed}};
            for (const auto& [style, colour] : styles)
                view.SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, static_cast<unsigned long>(style), colour);
            QApplication::processEvents();
            (void)view.grab();
            bare += msSince(start);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = ours / n;
    state.counters["bare_ms"] = bare / n;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_OpenLargeDocument)->Unit(benchmark::kMillisecond)->Iterations(envNumber("QM_BENCH_ITERATIONS", 3));

}  // namespace
