// Typing at the end of a large HTML document as the user does: the document opened into a shown
// main window, the caret put at its end with Ctrl+End, then keys typed into the pane one by one,
// each timed by the wall clock until the window has handled it and painted; against a bare
// Scintilla editor with the same text and the HTML lexer doing the same.
//
// Counters: key_ms (ours, the mean of a key), key_max_ms (ours, the slowest key), bare_key_ms (the
// bare editor), ratio. QM_BENCH_MB sets the size (default 50); QM_BENCH_KEYS the keys typed
// (default 20).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include "KyQsci.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "KyEditView.h"
#include "KyWide.h"
#include "LargePageBenchSupport.h"
#include "prgclass.h"

#include "AddNewFileTabArgsClass.h"
#include "TQMVQEForm.h"

namespace {

using largepage::envNumber;
using largepage::msSince;

// Types the keys into the widget, each until handled and painted: the mean and the slowest key.
template <class Widget>
std::pair<double, double> typeKeys(Widget* target, QWidget* window, int keys)
{
    double total = 0, slowest = 0;
    for (int i = 0; i < keys; ++i) {
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(target, static_cast<char>('a' + i % 26));
        QApplication::processEvents();
        (void)window->grab();
        const double ms = msSince(start);
        total += ms;
        slowest = std::max(slowest, ms);
    }
    return {total / keys, slowest};
}

void BM_TypeAtLargeDocumentEnd(benchmark::State& state)
{
    largepage::Setup& s = largepage::shared(50);
    const int keys = envNumber("QM_BENCH_KEYS", 20);
    double ours = 0, oursMax = 0, bare = 0;
    for (auto _ : state) {
        {
            std::unique_ptr<TQMVQEForm> form = largepage::shownWindow(s);
            form->activateWindow();
            if (!largepage::openPage(*form, s)) state.SkipWithError("the open failed");
            QApplication::processEvents();
            KyEditView* pane = form->LMDEdit1;
            pane->setFocus();
            QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
            QApplication::processEvents();
            const auto [mean, slowest] = typeKeys(pane, form.get(), keys);
            ours += mean;
            oursMax = std::max(oursMax, slowest);
            form.reset();
            s.sandbox.program.reset();
        }
        {
            QsciScintillaBase view;
            view.resize(1000, 700);
            view.show();
            if (!largepage::readIntoBareControl(view, s)) state.SkipWithError("the file cannot be read");
            view.setFocus();
            QApplication::processEvents();
            QTest::keyClick(view.viewport(), Qt::Key_End, Qt::ControlModifier);
            QApplication::processEvents();
            bare += typeKeys(view.viewport(), &view, keys).first;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["key_ms"] = ours / n;
    state.counters["key_max_ms"] = oursMax;
    state.counters["bare_key_ms"] = bare / n;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_TypeAtLargeDocumentEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
