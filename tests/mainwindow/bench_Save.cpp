// Saving from the main window against the document record's write alone, in one run: Ctrl+S of a
// 20 MB document against saveToFileNormal of it, and Save All over 200 modified small documents
// against 200 saveToFileNormal calls. The goal: at most 1.2 times the write alone, each.
#include <benchmark/benchmark.h>

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "KyEditDocument.h"
#include "KyWide.h"
#include "fileinfoclass.h"
#include "prgclass.h"

#include "KyEditView.h"
#include "KyEditorPane.h"
#include "TQMVQEForm.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds one real main window on a temporary work folder and times saves through it in two pairs,
// a direct write and the same write reached through the user interface. All four benchmarks share
// the lazily built Setup, so both halves of a pair work on the same open documents. Each iteration
// first marks its documents modified, then saves, then checks the return code or the modified
// flag. The 200 small tabs are opened only when the third benchmark asks for them.
constexpr size_t BigBytes = 20u * 1024 * 1024;
constexpr int SmallCount = 200;

struct Setup {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<coretest::ProgramSandbox> sandbox;
    std::unique_ptr<TQMVQEForm> form;
    fs::path work;
    fileinfoclass* big = nullptr;
    std::vector<fileinfoclass*> small;

    // The order matters: the application exists before any widget, the engine folder is set before
    // readRegistryInfo, and the files are written before a tab opens them. A failed step aborts,
    // as no timing would mean anything after it.
    Setup()
    {
        app = coretest::makeBenchApplication();
        sandbox = std::make_unique<coretest::ProgramSandbox>();
        prgclass& program = sandbox->make();
        program.runtime.engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
        if (!program.readRegistryInfo()) std::abort();
        work = sandbox->sandbox.root / "work";
        fs::create_directories(work);
        {
            // The inner scope closes the stream, so the whole file is flushed before addNewFileTab
            // reads it.
            std::ofstream out(work / "big.html", std::ios::binary);
            out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Big</title></head><body>\n";
            // Only row bytes count towards the size. Row 0 takes 102 bytes and six-digit rows 107,
            // so the loop ends after about 197,000 rows, slightly above 20 MB with head and foot.
            size_t written = 0;
            for (int n = 0; written < BigBytes; ++n) {
                const std::string line = "<p>Row " + std::to_string(n)
                                         + ": some text of the row, caf\xc3\xa9, and more "
                                           "text to make the line about a hundred bytes long.</p>\n";
                out << line;
                written += line.size();
            }
            out << "</body></html>\n";
        }
        for (int i = 0; i < SmallCount; ++i) {
            std::ofstream out(work / ("s" + std::to_string(i) + ".html"), std::ios::binary);
            out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>S</title></head><body><p>small " << i
                << "</p></body></html>\n";
        }
        form = std::make_unique<TQMVQEForm>();
        program.runtime.startupComplete = 1;
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get())) std::abort();
        const std::u16string path = KyWide::fromUtf8((work / "big.html").string());
        if (form->file().addNewFileTab(path.c_str()) != 0) std::abort();
        big = form->getActiveFileInfoClassPtr();
        // Half the byte count is a loose floor that catches an empty or cut-off load without
        // depending on how length() counts the two-byte é.
        if (!big || big->editDoc->length() < static_cast<int64_t>(BigBytes / 2)) std::abort();
    }
    ~Setup()
    {
        form.reset();
        sandbox.reset();
        // The application outlives the test library's input devices at exit, and its destructor
        // would touch them: the process ends without it.
        (void)app.release();
    }
    // The 200 small documents, opened after the big document's measurements.
    void openSmall()
    {
        // The library may call a benchmark function several times to find its iteration count, and
        // two benchmarks call this; the tabs must open once.
        if (!small.empty()) return;
        for (int i = 0; i < SmallCount; ++i) {
            const std::u16string path = KyWide::fromUtf8((work / ("s" + std::to_string(i) + ".html")).string());
            if (form->file().addNewFileTab(path.c_str()) != 0) std::abort();
            small.push_back(form->getActiveFileInfoClassPtr());
        }
        // Keeps the 20 MB document out of the modified set, so Save All is measured on the small
        // ones alone.
        big->editDoc->setModified(false);
    }
};

Setup& setup()
{
    // Built on the first call, which each benchmark makes before its timed loop.
    static Setup s;
    return s;
}

void markAll(const std::vector<fileinfoclass*>& documents)
{
    for (fileinfoclass* document : documents)
        document->editDoc->setModified(true);
}

// ---- one 20 MB document ----

void SaveToFileNormal_20MB(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        s.big->editDoc->setModified(true);
        if (s.big->saveToFileNormal() != 0) state.SkipWithError("write failed");
    }
}

void CtrlS_20MB(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        s.big->editDoc->setModified(true);
        // A key click returns no save result, so the cleared modified flag is the proof.
        QTest::keyClick(s.form->LMDEdit1, Qt::Key_S, Qt::ControlModifier);
        if (s.big->editDoc->isModified()) state.SkipWithError("not saved");
    }
}

// ---- 200 small documents ----

void SaveToFileNormal_200Small(benchmark::State& state)
{
    Setup& s = setup();
    s.openSmall();
    for (auto _ : state) {
        // Marking is timed here and in SaveAll_200Small alike, so it doesn't favour either side.
        markAll(s.small);
        for (fileinfoclass* document : s.small)
            if (document->saveToFileNormal() != 0) state.SkipWithError("write failed");
    }
}

void SaveAll_200Small(benchmark::State& state)
{
    Setup& s = setup();
    s.openSmall();
    for (auto _ : state) {
        markAll(s.small);
        s.form->file().saveALLFiles();
        for (fileinfoclass* document : s.small)
            if (document->editDoc->isModified()) state.SkipWithError("not saved");
    }
}

}  // namespace

// Registration order is run order: the big document is measured while its tab is the only one
// these benchmarks have opened. The ratio is left to the reader: 100 ms here allows 120 ms for
// CtrlS_20MB.
BENCHMARK(SaveToFileNormal_20MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(CtrlS_20MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SaveToFileNormal_200Small)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SaveAll_200Small)->Unit(benchmark::kMillisecond)->MinTime(2.0);
