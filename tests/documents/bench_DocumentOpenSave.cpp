// Opening and saving a 20 MB HTML document through the document record (code-page guess, encoding
// check, edit document; save through a temporary file and rename) against a bare QsciScintilla fed
// by QFile (setText, text()). The goal: the record takes at most 1.5 times the bare time each way.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "../editor/GuiTestSupport.h"
#include "KyEditDocument.h"
#include "KyQsci.h"
#include "KyWide.h"
#include "fileinfoclass.h"

namespace {

// A lower bound for the generated text, 20,971,520 bytes: whole rows are added until it is
// reached, so the file is slightly larger. All four byte rates are reckoned from this figure.
constexpr size_t DocumentBytes = 20u * 1024 * 1024;

// Shared by the four benchmarks and built once. The destructor body removes the folder before the
// members, and with them the application, go.
struct Setup {
    std::unique_ptr<QApplication> app;
    std::filesystem::path folder;
    std::string source;
    Setup()
    {
        app = coretest::makeBenchApplication();
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("qm-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(folder);
        source = (folder / "big.html").string();
        std::string text = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>Big</title></head><body>\r\n";
        int n = 0;
        // Each row mixes ASCII with two-byte and three-byte UTF-8 characters, so decoding and
        // encoding have more to do than copy bytes.
        while (text.size() < DocumentBytes)
            text += "<p class=\"row\">Row " + std::to_string(++n) + ": caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x93 text &amp; more</p>\r\n";
        text += "</body></html>\r\n";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a benchmark reads it. Binary mode keeps the CR LF pairs as written.
        std::ofstream(source, std::ios::binary) << text;
    }
    ~Setup()
    {
        std::error_code ec;
        // The error_code form reports a failure instead of throwing, since an exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(folder, ec);
    }
};

Setup& setup()
{
    // Built at the first call, which each benchmark makes ahead of its timed loop, so generating
    // the file is not measured.
    static Setup s;
    return s;
}

void RecordOpen(benchmark::State& state)
{
    Setup& s = setup();
    fileinfoclass record(nullptr);
    record.localFile = true;
    record.path.setString(KyWide::fromUtf8(s.source).c_str());
    for (auto _ : state) {
        // reload() answers 1 on success, unlike the loading step, which answers 0.
        if (record.reload() != 1) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentBytes));
}

void BareOpen(benchmark::State& state)
{
    Setup& s = setup();
    QsciScintilla editor;
    editor.setUtf8(true);
    for (auto _ : state) {
        QFile file(QString::fromStdString(s.source));
        file.open(QIODevice::ReadOnly);
        editor.setText(QString::fromUtf8(file.readAll()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentBytes));
}

void RecordSave(benchmark::State& state)
{
    Setup& s = setup();
    fileinfoclass record(nullptr);
    record.localFile = true;
    record.path.setString(KyWide::fromUtf8(s.source).c_str());
    // Loaded outside the loop, so only saving is timed; the loop writes another file and leaves
    // the source as it was.
    record.reload();
    const std::u16string target = KyWide::fromUtf8((s.folder / "saved-record.html").string());
    for (auto _ : state) record.saveToFileEx(target.c_str(), record.sourceCodePage, record.sourceBom, 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentBytes));
}

void BareSave(benchmark::State& state)
{
    Setup& s = setup();
    QsciScintilla editor;
    editor.setUtf8(true);
    QFile in(QString::fromStdString(s.source));
    in.open(QIODevice::ReadOnly);
    editor.setText(QString::fromUtf8(in.readAll()));
    const QString target = QString::fromStdString((s.folder / "saved-bare.html").string());
    for (auto _ : state) {
        // Truncates and rewrites the target in place, without the record's temporary file and
        // rename.
        QFile file(target);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(editor.text().toUtf8());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentBytes));
}

}  // namespace

BENCHMARK(BareOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RecordOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BareSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RecordSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
