// What the benchmarks on a large page share: numbers from the environment, the wall clock, and the
// page (rows of about 100 characters: a division with an id, a paragraph, bold text and a link)
// written once into a sandbox beside the application object.
#pragma once

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "AddNewFileTabArgsClass.h"
#include "KyWide.h"
#include "TQMVQEForm.h"
#include "prgclass.h"

#include "KyQsci.h"

#include <QApplication>
#include <QFile>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace largepage {

inline int envNumber(const char* name, int fallback)
{
    const char* given = std::getenv(name);
    const int n = given ? std::atoi(given) : 0;
    return n > 0 ? n : fallback;
}

inline double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Writes a page of about the megabytes given.
inline void write(const std::filesystem::path& file, int megabytes)
{
    const size_t bytes = static_cast<size_t>(megabytes) << 20;
    std::ofstream out(file, std::ios::binary);
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Large</title>\n"
           "<style>p { margin: 0 }</style></head>\n<body>\n";
    size_t written = 0;
    for (int n = 0; written < bytes; ++n) {
        const std::string row = "<div class=\"row\" id=\"r" + std::to_string(n) + "\"><p>Row <b>" + std::to_string(n)
                                + "</b> of a large page, with <a href=\"page.html#r" + std::to_string(n)
                                + "\">a link</a> &amp; some text.</p></div>\n";
        out << row;
        written += row.size();
    }
    out << "</body>\n</html>\n";
}

// The application, the sandbox and the page of QM_BENCH_MB megabytes (the default given).
struct Setup {
    std::unique_ptr<QApplication> app = coretest::makeBenchApplication();
    coretest::ProgramSandbox sandbox;
    std::filesystem::path file;

    explicit Setup(int defaultMegabytes)
    {
        file = sandbox.sandbox.root / "large.html";
        write(file, envNumber("QM_BENCH_MB", defaultMegabytes));
    }
    ~Setup()
    {
        sandbox.program.reset();
        (void)app.release();
    }
    // A program object for the next window, on the spy engine.
    void program()
    {
        prgclass& p = sandbox.make();
        p.runtime.engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
    }
};

// The set-up of a program, made once with the page of the default megabytes.
inline Setup& shared(int defaultMegabytes)
{
    static Setup s(defaultMegabytes);
    return s;
}

// A window of 1000 by 700 shown, on a new program object.
inline std::unique_ptr<TQMVQEForm> shownWindow(Setup& s)
{
    s.program();
    auto form = std::make_unique<TQMVQEForm>();
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
    return form;
}

// The page opened as File > Open does it; false when the open failed.
inline bool openPage(TQMVQEForm& form, const Setup& s)
{
    AddNewFileTabArgsClass request;
    const std::u16string name = KyWide::fromUtf8(s.file.string());
    request.set_filename(name.c_str());
    return form.file().addNewFileTab(request) == 0;
}

// The page read into a bare control as a Scintilla-based editor does, with the control's HTML
// lexer; false when the file cannot be read.
inline bool readIntoBareControl(QsciScintillaBase& view, const Setup& s)
{
    QFile in(QString::fromStdString(s.file.string()));
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    view.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
    view.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, bytes.constData());
    view.SendScintilla(QsciScintillaBase::SCI_SETLEXER, QsciScintillaBase::SCLEX_HTML);
    return true;
}

}  // namespace largepage
