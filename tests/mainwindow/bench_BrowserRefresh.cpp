// The browser preview's refresh after an edit of a 200 KB page, against loading that file into a
// bare QWebEngineView, in one run and one web engine: the editor's side edits the document and
// presses Refresh (the preview copy is written again and the browser navigates to it), until the
// page has loaded; the peer loads the same file again, until loadFinished. The goal: at most 1.5
// times the peer. The engine draws on an X display: run it under xvfb-run (offscreen works too
// where the engine starts there).
#include <benchmark/benchmark.h>

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "KyEditDocument.h"
#include "KyWide.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyBrowserFeature.h"
#include "KyWebEngineView.h"
#include "TQMVQEForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Feature = KyBrowserFeature;
constexpr size_t PageBytes = 200u * 1024;

// Runs the event loop until done() or the time is up; false on time-out.
bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

struct Setup {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<coretest::ProgramSandbox> sandbox;
    std::unique_ptr<TQMVQEForm> form;
    std::unique_ptr<QWebEngineView> bare;
    fs::path page;
    fileinfoclass* document = nullptr;
    int loads = 0;

    Setup()
    {
        KyWebEngineView::install(QString::fromUtf8(QM_WEBENGINE_MODULE));
        app = coretest::makeBenchApplication();
        sandbox = std::make_unique<coretest::ProgramSandbox>();
        prgclass& program = sandbox->make();
        program.runtime.engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
        if (!program.readRegistryInfo()) std::abort();
        const fs::path work = sandbox->sandbox.root / "work";
        fs::create_directories(work);
        page = work / "page.html";
        {
            std::ofstream out(page, std::ios::binary);
            out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Page</title></head><body>\n";
            size_t written = 0;
            for (int n = 0; written < PageBytes; ++n) {
                const std::string line = "<p>Row " + std::to_string(n) + ": <b>some</b> text of the row, caf\xc3\xa9, and "
                                         "<a href=\"#r" + std::to_string(n) + "\">a link</a> to fill it.</p>\n";
                out << line;
                written += line.size();
            }
            out << "</body></html>\n";
        }
        form = std::make_unique<TQMVQEForm>();
        program.runtime.startupComplete = 1;
        form->resize(1200, 800);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) std::abort();
        if (form->file().addNewFileTab(KyWide::fromUtf8(page.string()).c_str()) != 0) std::abort();
        document = form->getActiveFileInfoClassPtr();
        program.interfaceRecord->flags2 |= interfaceclass::Flags2PreviewMode;
        program.interfaceRecord->flags40 |= interfaceclass::Flags40WebBrowser;
        form->features.browser->WBUpdateView(0);
        KyWebView* view = form->features.browser->edgeBrowser();
        if (!view) std::abort();
        auto completed = view->onNavigationCompleted;
        view->onNavigationCompleted = [this, completed](bool ok) {
            ++loads;
            completed(ok);
        };
        if (!waitFor([this] { return loads > 0; })) std::abort();

        bare = std::make_unique<QWebEngineView>();
        bare->resize(600, 800);
        bare->show();
        QObject::connect(bare.get(), &QWebEngineView::loadFinished, [this] { ++loads; });
    }
    ~Setup()
    {
        bare.reset();
        form.reset();
        sandbox.reset();
        (void)app.release();
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void BareViewLoadsThePage(benchmark::State& state)
{
    Setup& s = setup();
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(s.page.string()));
    for (auto _ : state) {
        const int before = s.loads;
        s.bare->load(url);
        if (!waitFor([&] { return s.loads > before; })) state.SkipWithError("the page did not load");
    }
}

void PreviewRefreshAfterAnEdit(benchmark::State& state)
{
    Setup& s = setup();
    Feature& browser = *s.form->features.browser;
    for (auto _ : state) {
        state.PauseTiming();
        // One character typed at the end of the first line.
        s.document->editDoc->insertText(0, u" ");
        state.ResumeTiming();
        const int before = s.loads;
        browser.WBRefreshBtnClick();
        if (!waitFor([&] { return s.loads > before; })) state.SkipWithError("the preview did not load");
    }
}

BENCHMARK(BareViewLoadsThePage)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(PreviewRefreshAfterAnEdit)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
