// Helpers of the Batch Wizard report tests: a job whose targets the test fills as processing would
// (counts and section text), compiled into a report folder of the sandbox.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BatchRunSupport.h"
#include "FileStore.h"
#include "KyCharRef.h"

namespace batchtest {

// A script that would change the page's title, with the characters that need escaping.
inline const std::string ScriptText = "<script>document.title='pwned'</script>&\"";

class ReportJob : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        dir = temp("reports");
        std::filesystem::create_directories(dir);
        job = std::make_unique<BatchWizardJobClass>(window, -1);
        job->optionFlags = BatchWizClass::of(program->batchOptions)->flags40;
        job->optionFlags2 = BatchWizClass::of(program->batchOptions)->flags2;
        job->tool = BatchWizClass::ToolValidate;
        std::lock_guard lock(job->jobVarsMutex);
        job->setJobVar_WithKey(u"2026-12-14", u"startdate");
        job->setJobVar_WithKey(u"21:30:00", u"starttime");
        job->setJobVarInt_WithKey(0, u"list_good_docs_in_summary", true);
    }
    void TearDown() override
    {
        job.reset();
        BatchSandbox::TearDown();
    }
    void setMultiplePages(bool on, int perPage = 10)
    {
        BatchWizClass::of(program->batchOptions)->reportsPerPage = perPage;
        if (on)
            job->optionFlags |= 0x10;
        else
            job->optionFlags &= ~0x10u;
    }
    void setReportFile(const std::string& name) { job->setReportFilename(StrStore(w(dir + "/" + name))); }
    // A processed file target with its counts and a section holding one paragraph.
    BatchWizTargetClass* addTarget(const std::string& path, long long errors, long long warnings)
    {
        auto* target = new BatchWizTargetClass(job.get());
        target->target.setString(w(path).c_str());
        target->flags =
            BatchWizTargetClass::FlagFile | BatchWizTargetClass::FlagProcess | BatchWizTargetClass::FlagStarted;
        target->errorCount = errors;
        target->warningCount = warnings;
        job->targets.add(target);
        target->report_Prepare();
        if (target->reportText) target->reportText->addLine_Raw(StrStore(u"<p>Messages of the document.</p>"));
        return target;
    }
    void addTargets(int count, long long errors = 1, long long warnings = 0)
    {
        for (int i = 0; i < count; ++i)
            addTarget("/site/page" + std::to_string(i) + ".html", errors, warnings);
    }
    // A one-file report "out.html" with one document; its text.
    std::string compileOneFile()
    {
        setMultiplePages(false);
        setReportFile("out.html");
        addTargets(1);
        job->reports_Compile_All();
        return page("out.html");
    }
    // The list file name and the start date hold text (a script that would change the page's title).
    void setListAndDate(const std::string& text)
    {
        job->listFileName.setString(w(text + "list.lst").c_str());
        KyStuff::replaceHTMLSpecialCharsEx(job->listFileNameHTML, job->listFileName, nullptr, 0);
        std::lock_guard lock(job->jobVarsMutex);
        job->setJobVar_WithKey(w(text).c_str(), u"startdate");
    }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    std::string page(const std::string& name) const { return readFile(file(name)); }
    std::vector<std::string> lines() { return drainLines(*job); }
    std::vector<std::string> folderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    FakeClock clock;
    FakeWindow window;
    std::string dir;
    std::unique_ptr<BatchWizardJobClass> job;
};

inline size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

}  // namespace batchtest
