// Replace All of a three-letter word in a 20 MB document from the main window's Replace dialog,
// against the control's own find-and-replace loop on the same text (SCI_SEARCHINTARGET and
// SCI_REPLACETARGET inside one undo action, what a user of the control would write), in one run.
// The goal: at most 1.5 times the control's loop, with the window shown (the document in both
// panes) and hidden. The control's loop turns its change notices off (SCI_SETMODEVENTMASK 0), as
// anyone changing a large text in bulk does: each notice makes the control count the characters
// up to the change for its accessibility, and the loop would take time growing with the square
// of the text (at 20 MB, hours).
#include <benchmark/benchmark.h>

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "KyEditDocument.h"
#include "KyWide.h"
#include "fileinfoclass.h"
#include "prgclass.h"

#include "KyEditView.h"
#include "KyFindReplaceDialog.h"
#include "tabinfoclass.h"
#include "KyEditorPane.h"
#include "KySearchFeature.h"
#include "TQMVQEForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// QM_BENCH_MB sets another size (a quick run on a busy machine).
size_t bigBytes()
{
    const char* mb = std::getenv("QM_BENCH_MB");
    return static_cast<size_t>((mb ? std::strtod(mb, nullptr) : 20.0) * 1024 * 1024);
}

struct Setup {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<coretest::ProgramSandbox> sandbox;
    std::unique_ptr<TQMVQEForm> form;
    std::string text;   // the document's bytes
    size_t words = 0;   // how often "cat" occurs
    fileinfoclass* big = nullptr;
    std::unique_ptr<QsciScintilla> control;   // the baseline's control

    Setup()
    {
        app = coretest::makeBenchApplication();
        sandbox = std::make_unique<coretest::ProgramSandbox>();
        prgclass& program = sandbox->make();
        program.runtime.engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
        if (!program.readRegistryInfo()) std::abort();
        const fs::path work = sandbox->sandbox.root / "work";
        fs::create_directories(work);
        const size_t BigBytes = bigBytes();
        for (int n = 0; text.size() < BigBytes; ++n) {
            text += "<p>Row " + std::to_string(n) + ": the cat sat on the mat, caf\xc3\xa9, concatenated; a cat again.</p>\n";
            words += 3;
        }
        std::ofstream(work / "big.html", std::ios::binary) << text;

        form = std::make_unique<TQMVQEForm>();
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get())) std::abort();
        form->ApplicationEvents1Idle();
        const std::u16string path = KyWide::fromUtf8((work / "big.html").string());
        if (form->file().addNewFileTab(path.c_str()) != 0) std::abort();
        big = form->getActiveFileInfoClassPtr();
        if (!big || big->editDoc->length() < static_cast<int64_t>(BigBytes / 2)) std::abort();
        form->LMDEdit1->setFocus();
        // The user's choices: "cat" by "dog", case sensitive, Replace All.
        form->search().runDialog = [](KyFindReplaceDialog& dialog) {
            dialog.findChild<QComboBox*>("FindText")->setEditText(QStringLiteral("cat"));
            dialog.findChild<QComboBox*>("ReplaceText")->setEditText(QStringLiteral("dog"));
            for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                box->setChecked(box->objectName() == QLatin1String("CaseSensitive"));
            dialog.findChild<QPushButton*>("ReplaceAllButton")->click();
        };

        control = std::make_unique<QsciScintilla>();
        control->setUtf8(true);
    }
    ~Setup()
    {
        control.reset();
        form.reset();
        sandbox.reset();
        // The application outlives the test library's input devices at exit, and its destructor
        // would touch them: the process ends without it.
        (void)app.release();
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// ---- the control's own loop ----

void ControlSearchReplaceLoop_20MB(benchmark::State& state)
{
    Setup& s = setup();
    QsciScintilla& c = *s.control;
    const std::string needle = "cat", by = "dog";
    for (auto _ : state) {
        state.PauseTiming();
        c.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
        c.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, s.text.c_str());
        c.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
        c.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        state.ResumeTiming();
        size_t count = 0;
        c.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
        c.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
        c.SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, QsciScintillaBase::SCFIND_MATCHCASE);
        long at = 0;
        long end = c.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        for (;;) {
            c.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(at), end);
            const long found = c.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, needle.size(), needle.c_str());
            if (found < 0) break;
            c.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, by.size(), by.c_str());
            at = found + static_cast<long>(by.size());
            ++count;
        }
        c.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
        if (count != s.words) state.SkipWithError("wrong count");
    }
}

// ---- the window's Replace All ----

// Argument 1: the window shown with the document in both panes; 0: the window hidden.
void ReplaceDialogReplaceAll_20MB(benchmark::State& state)
{
    Setup& s = setup();
    const bool shown = state.range(0) != 0;
    s.form->setVisible(shown);
    if (shown) {
        s.form->activateWindow();
        s.form->selectTab(s.form->pane2->tabs, s.big, 0);
        s.form->LMDEdit1->setFocus();
    }
    KyEditDocument& document = *s.big->editDoc;
    const std::u16string original = KyWide::fromUtf8(s.text);
    for (auto _ : state) {
        state.PauseTiming();
        document.setText(original);
        s.sandbox->boxes.boxes.clear();
        state.ResumeTiming();
        // Hidden, no control has the focus: the active pane is the command's editor.
        s.form->search().SearchReplaceClick(nullptr);
        state.PauseTiming();
        if (s.form->search().searchDlgOptions.LastNumberOfReplacements != static_cast<int>(s.words))
            state.SkipWithError("wrong count");
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(ControlSearchReplaceLoop_20MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReplaceDialogReplaceAll_20MB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
