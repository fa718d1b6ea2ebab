// Opening 300 small documents through the open pipeline (addNewFileTab with the flags the reopening
// at start-up uses, in one run of opens as reopening makes, its end and the tab rows' layout
// counted) against loading the same files into document records alone (fileinfoclass::load), in
// the same run. The goals: the pipeline takes at most 1.5 times the loads,
// and a late open (around the 300th) is no slower than twice an early one (around the 10th).
//
// Counters: pipeline_ms and load_ms (the 300 opens, the 300 loads), ratio; early_us and late_us
// (medians of opens 6-15 and 291-300), late_ratio; records_ms, what making the 300 records costs
// the baseline before it loads (not part of load_ms), and ratio_with_records against both. The
// argument adds request flags: 0 as reopening opens them (a status text each), 0x1000 quiet.
// QM_BENCH_ITERATIONS sets the runs per argument (1 for a profiler run; default 5). Times are the
// thread's processor time.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "KyWide.h"
#include "PointerArrayManagerT.h"
#include "fileinfoclass.h"
#include "prgclass.h"
#include "tabinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "KyEditorPane.h"
#include "TQMVQEForm.h"

namespace {

constexpr int Documents = 300;
// As reopening opens them: one of many, no recent entry, not selected, no preview, no validation,
// no file-type check.
constexpr unsigned int ReopenFlags = 0x10748;

// The thread's processor time: the work is all on this thread, and the machine is shared with other
// builds, whose turns would count in the wall-clock time of either side.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Setup {
    std::unique_ptr<QApplication> app = coretest::makeBenchApplication();
    coretest::ProgramSandbox sandbox;
    std::vector<std::u16string> files;

    Setup()
    {
        const std::filesystem::path folder = sandbox.sandbox.root / "docs";
        std::filesystem::create_directories(folder);
        for (int i = 0; i < Documents; ++i) {
            const std::filesystem::path file = folder / ("page" + std::to_string(i) + ".html");
            std::ofstream out(file, std::ios::binary);
            out << "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Page " << i << "</title></head><body>\n";
            for (int line = 0; line < 20; ++line)
                out << "<p>Line " << line << " of a small page, with some text.</p>\n";
            out << "</body></html>\n";
            files.push_back(KyWide::fromUtf8(file.string()));
        }
    }
    // The application outlives the exit handlers (Qt's own statics go first there).
    ~Setup()
    {
        sandbox.program.reset();
        (void)app.release();
    }
    prgclass& program()
    {
        prgclass& p = sandbox.make();
        p.runtime.engineFolder.setString(KyWide::fromUtf8(QXE_SPY_ENGINE_DIR).c_str());
        p.installFolder.setString(KyWide::fromUtf8(std::string(QM_TEST_DATA) + "/../../documents").c_str());
        return p;
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void BM_Open300(benchmark::State& state)
{
    Setup& s = setup();
    const unsigned int extra = static_cast<unsigned int>(state.range(0));
    double pipelineTotal = 0, loadTotal = 0, recordsTotal = 0, earlyTotal = 0, lateTotal = 0;
    for (auto _ : state) {
        // Through the pipeline, into a shown window.
        s.program();
        auto form = std::make_unique<TQMVQEForm>();
        form->show();
        QApplication::processEvents();
        std::vector<double> each;
        const Clock::time_point start = Clock::now();
        {
            // In one run, as reopening opens them; its end (the window's one refresh) is counted.
            const KyOpenRunGuard run(form.get());
            for (const std::u16string& file : s.files) {
                const Clock::time_point one = Clock::now();
                AddNewFileTabArgsClass request;
                request.set_filename(file.c_str());
                request.flags = ReopenFlags | extra;
                if (form->file().addNewFileTab(request) != 0) state.SkipWithError("an open failed");
                each.push_back(microseconds(Clock::now() - one));
            }
        }
        // The tab rows laid out, as their next paint needs them.
        for (KyDocumentTabBar* tabs : {form->pane1->tabs, form->pane2->tabs}) (void)tabs->tabRect(0);
        const double pipeline = microseconds(Clock::now() - start);
        form.reset();

        // The loads alone, into records made beforehand.
        s.program();
        PointerArrayManagerT<fileinfoclass> list(true);
        const Clock::time_point made = Clock::now();
        for (int i = 0; i < Documents; ++i) list.add(new fileinfoclass(&list));
        const double records = microseconds(Clock::now() - made);
        const Clock::time_point loads = Clock::now();
        for (int i = 0; i < Documents; ++i) {
            fileinfoclass* record = list.at(static_cast<size_t>(i));
            record->path.setString(s.files[static_cast<size_t>(i)].c_str());
            record->localFile = true;
            fileinfoclass::LoadArgsClass args;
            args.fileName = s.files[static_cast<size_t>(i)].c_str();
            if (record->load(args) != 0) state.SkipWithError("a load failed");
        }
        const double load = microseconds(Clock::now() - loads);
        list.clear();

        pipelineTotal += pipeline;
        loadTotal += load;
        recordsTotal += records;
        earlyTotal += median(std::vector<double>(each.begin() + 5, each.begin() + 15));
        lateTotal += median(std::vector<double>(each.end() - 10, each.end()));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pipeline_ms"] = pipelineTotal / n / 1000;
    state.counters["load_ms"] = loadTotal / n / 1000;
    state.counters["records_ms"] = recordsTotal / n / 1000;
    state.counters["ratio"] = loadTotal > 0 ? pipelineTotal / loadTotal : 0;
    state.counters["ratio_with_records"] = pipelineTotal / (loadTotal + recordsTotal);
    state.counters["early_us"] = earlyTotal / n;
    state.counters["late_us"] = lateTotal / n;
    state.counters["late_ratio"] = earlyTotal > 0 ? lateTotal / earlyTotal : 0;
}
// 0: as reopening opens them, a status text each; 0x1000: quiet.
int iterations()
{
    const char* given = std::getenv("QM_BENCH_ITERATIONS");
    const int n = given ? std::atoi(given) : 0;
    return n > 0 ? n : 5;
}
BENCHMARK(BM_Open300)->Unit(benchmark::kMillisecond)->Iterations(iterations())->Arg(0)->Arg(0x1000);

}  // namespace
