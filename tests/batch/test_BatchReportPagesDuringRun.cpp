// A validation run over files writes each full report page while the run goes on, with the page
// count it expects, and puts it in place with the rest of the report. The report's files are those
// a run that writes every page at its end gives (a run with user functions does), whether the run
// had the reports it expected or fewer, and two runs of one list give the same files; a run that
// ends without a report (dropped or failed) leaves none of its pages behind and the previous report
// as it was.
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "BatchEngineSupport.h"

using namespace batchtest;

namespace {

class ReportPagesDuringRun : public EngineBatchSandbox {
protected:
    void SetUp() override
    {
        EngineBatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagMultiplePages;
        // The reports' times do not depend on how busy the machine is.
        clock.timeStands = true;
    }

    std::vector<std::string> documents(bool withMissing)
    {
        const std::string folder = fixture("validation-counts");
        std::vector<std::string> out = {folder + "/errors.html", folder + "/warnings.html", folder + "/style.css",
                                        folder + "/valid.html", folder + "/errors.html"};
        // A missing file counts as a report to come until its engine run fails.
        if (withMissing) out.insert(out.begin() + 2, temp("missing.html"));
        return out;
    }

    // The report's files after a run over files into the folder (times and dates as "#"); with
    // functions, the window's list names user functions that change nothing in the report.
    std::map<std::string, std::string> run(FakeWindow& window, const std::vector<std::string>& files,
                                           const std::string& folder, bool functions)
    {
        std::filesystem::create_directories(temp(folder));
        BatchWizClass::of(program->batchOptions)
            ->setString(w(temp(folder + "/out.html")).c_str(), BatchWizClass::SetReportFile);
        if (functions) {
            const std::string source = temp("nothing.qms");
            writeFile(source, "function nothing() { }\n");
            delete BatchWizClass::batch2;
            BatchWizClass::batch2 = new batchwizclass2();
            BatchWizClass::batch2->setFunctionsFilename(w(source).c_str());
            window.options = BatchWizClass::batch2;
        }
        addFiles(window, files);
        startRun(window);
        EXPECT_TRUE(waitForRun());
        // Times and dates as "#".
        static const std::regex variable(R"(\d+:\d+:\d+( [AP]M)?|\d+\.\d+ seconds?|\d+ seconds?|Created [^<]* at)");
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(temp(folder)))
            out[entry.path().filename().string()] = std::regex_replace(readFile(entry.path()), variable, "#");
        return out;
    }
};

TEST_F(ReportPagesDuringRun, TheReportIsThatOfARunThatWritesEveryPageAtItsEnd)
{
    struct Case {
        int perPage;
        bool missing;
        bool onlyBad;
        size_t files;  // the report's
    };
    // Five reports of five documents; with only documents with problems reported, three; a missing
    // file was expected to give one more. The pages written during the run stand in the first two
    // cases and the last; in the others the run had fewer pages than it expected, and they are
    // written again.
    for (const Case& c : {Case{2, false, false, 4}, Case{2, true, false, 4}, Case{1, true, false, 6},
                          Case{1, false, true, 4}, Case{2, false, true, 3}, Case{3, true, true, 2}}) {
        SCOPED_TRACE("per page " + std::to_string(c.perPage) + (c.missing ? ", missing file" : "")
                     + (c.onlyBad ? ", only bad" : ""));
        BatchWizClass::of(program->batchOptions)->reportsPerPage = c.perPage;
        if (c.onlyBad)
            BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagMessageReportsOnlyBad;
        else
            BatchWizClass::of(program->batchOptions)->flags40 &= ~BatchWizClass::FlagMessageReportsOnlyBad;
        const std::string name = std::to_string(c.perPage) + (c.missing ? "m" : "") + (c.onlyBad ? "b" : "");
        FakeWindow during;
        const auto written = run(during, documents(c.missing), "during-" + name, false);
        FakeWindow atEnd;
        const auto reference = run(atEnd, documents(c.missing), "end-" + name, true);
        EXPECT_EQ(written.size(), c.files);
        ASSERT_EQ(written.size(), reference.size());
        for (const auto& [file, text] : reference) {
            SCOPED_TRACE(file);
            ASSERT_EQ(written.count(file), 1u);
            const std::string& got = written.at(file);
            const size_t differ =
                std::mismatch(got.begin(), got.end(), text.begin(), text.end()).first - got.begin();
            EXPECT_EQ(got.size(), text.size());
            EXPECT_EQ(got.substr(differ > 80 ? differ - 80 : 0, 200), text.substr(differ > 80 ? differ - 80 : 0, 200));
        }
        EXPECT_EQ(during.count("Report created in "), 1);
        EXPECT_EQ(during.count("*** Error"), 0);
        delete BatchWizClass::batch2;
        BatchWizClass::batch2 = nullptr;
    }
}

TEST_F(ReportPagesDuringRun, TwoRunsOfOneListGiveTheSamePages)
{
    // Enough documents that the engine finishes them in another order now and then.
    BatchWizClass::of(program->batchOptions)->reportsPerPage = 3;
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        for (const std::string& file : documents(i % 2 == 1))
            files.push_back(file);
    FakeWindow first, second;
    const auto one = run(first, files, "first", false);
    const auto two = run(second, files, "second", false);
    EXPECT_GE(one.size(), 4u);
    ASSERT_EQ(one.size(), two.size());
    for (const auto& [file, text] : one) {
        SCOPED_TRACE(file);
        ASSERT_EQ(two.count(file), 1u);
        EXPECT_TRUE(text == two.at(file));
    }
}

TEST_F(ReportPagesDuringRun, ARunThatEndsWithoutAReportLeavesThePreviousReport)
{
    BatchWizClass::of(program->batchOptions)->reportsPerPage = 1;
    BatchWizClass::of(program->batchOptions)->flags2 |= BatchWizClass::Flag2DeleteOldReports;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        for (const std::string& file : documents(false))
            files.push_back(file);
    const std::string late = "Validating: \"" + files[12] + "\"";
    const std::string ours = "\xEF\xBB\xBF<!DOCTYPE html>\n\n<!-- Created by Quillmark Orvane 2022 (v22.0300). -->\n";
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "aborted" : "failed");
        const std::string folder = abort ? "kept-aborted" : "kept-failed";
        std::filesystem::create_directories(temp(folder));
        std::map<std::string, std::string> previous;
        for (const char* name : {"out.html", "out-1.html", "out-2.html", "out-25.html"})
            writeFile(temp(folder + "/" + name), previous[name] = ours + "the previous report: " + name + "\n");
        StoppingWindow window;
        window.bits = KyBatchWizardWindow::ControlStop | KyBatchWizardWindow::ControlAbort;
        (abort ? window.stopAt : window.throwOnLine) = late;
        EXPECT_EQ(run(window, files, folder, false), previous);
        EXPECT_GE(window.count("Validating: "), 13);
        EXPECT_EQ(window.count("Processing complete. No report was written."), 1);
        EXPECT_EQ(window.count("Processing complete. Tip:"), 0);
    }
}

TEST_F(ReportPagesDuringRun, ARunThatEndsWithoutAReportLeavesNoPageBehind)
{
    BatchWizClass::of(program->batchOptions)->reportsPerPage = 1;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        for (const std::string& file : documents(false))
            files.push_back(file);
    const std::string late = "Validating: \"" + files[12] + "\"";
    // Stopped with its report dropped, and failed: the window's progress view went away.
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "aborted" : "failed");
        StoppingWindow window;
        window.bits = KyBatchWizardWindow::ControlStop | KyBatchWizardWindow::ControlAbort;
        (abort ? window.stopAt : window.throwOnLine) = late;
        const auto written = run(window, files, abort ? "aborted" : "failed", false);
        EXPECT_GE(window.count("Validating: "), 13);
        EXPECT_EQ(window.count("Creating report"), 0);
        // The report file itself was made when the run checked that it can be written.
        for (const auto& [file, text] : written)
            EXPECT_EQ(file, "out.html");
    }
}

}  // namespace
