// Every file of a one-file and of a multiple page Batch Wizard report is a valid document: it
// starts with a UTF-8 byte-order mark, the validator (qmvcmd -R1) finds no error in it, and tidy
// reports at most warnings.
#include "BatchReportSupport.h"

#include <cstdlib>
#include <sys/wait.h>

using namespace batchtest;

namespace {

class ReportValidity : public ReportJob {
protected:
    // The exit status of a shell command whose output goes to a file of the sandbox.
    int run(const std::string& command, std::string& output)
    {
        const std::string log = temp("command.log");
        const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
        output = readFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void expectValid(const std::string& name)
    {
        const std::string path = file(name);
        EXPECT_EQ(page(name).rfind("\xEF\xBB\xBF<!DOCTYPE html>", 0), 0u) << name;
        std::string output;
        EXPECT_EQ(run(std::string("'") + QMVCMD_PROGRAM + "' -R1 '-E(stdout)' '" + path + "'", output), 0) << name << "\n" << output;
        const int tidy = run(std::string("'") + QMVCMD_TIDY_PROGRAM + "' -e -q '" + path + "'", output);
        EXPECT_LT(tidy, 2) << name << "\n" << output;
        if (!output.empty()) std::printf("tidy on %s:\n%s", name.c_str(), output.c_str());
    }
    void addDocuments()
    {
        addTarget("/site/a b.html", 3, 1);
        addTarget("/site/ok.html", 0, 0);
        addTarget("https://example.org/page?x=1&y=<2>", 0, 2);
        addTarget("/site/&amp;.html", 1, 0);
        addTarget(Unlinkable, 0, 1);
    }
    // A URL no page may link to (its port is out of range): the report names it as text.
    static constexpr const char* Unlinkable = "http://127.0.0.1:99999/";
    void expectNamedAsText(const std::string& name)
    {
        const std::string text = page(name);
        EXPECT_EQ(text.find(std::string("href=\"") + Unlinkable), std::string::npos) << name;
        EXPECT_NE(text.find(std::string(">") + Unlinkable + "</a></h3>"), std::string::npos) << name;
    }
};

TEST_F(ReportValidity, AOneFileReportIsValid)
{
    setMultiplePages(false);
    setReportFile("one.html");
    job->listFileName.setString(u"site & more.lst");
    KyStuff::replaceHTMLSpecialCharsEx(job->listFileNameHTML, job->listFileName, nullptr, 0);
    BatchWizClass::of(program->batchOptions)->flags40 &= ~0x8u;  // every document gets a section
    addDocuments();
    job->reports_Compile_All();
    expectValid("one.html");
    expectNamedAsText("one.html");
}

TEST_F(ReportValidity, EveryFileOfAReportWithAnExternalStyleSheetIsValid)
{
    writeFile(temp("site.css"), "body { color: navy; }\n");
    BatchWizClass::of(program->batchOptions)->setString(w(temp("site.css")).c_str(), BatchWizClass::SetStyleSheet);
    setMultiplePages(true, 2);
    setReportFile("styled.html");
    job->process_InitializePart1_StyleSheet();
    addDocuments();
    job->reports_Compile_All();
    for (const char* name : {"styled.html", "styled-1.html", "styled-2.html"}) {
        EXPECT_NE(page(name).find("<link rel=\"stylesheet\" href=\"styled.css\""), std::string::npos) << name;
        expectValid(name);
    }
}

TEST_F(ReportValidity, EveryFileOfAMultiplePageReportIsValid)
{
    setMultiplePages(true, 2);
    setReportFile("multi.html");
    addDocuments();
    job->reports_Compile_All();
    for (const char* name : {"multi.html", "multi-1.html", "multi-2.html"})
        expectValid(name);
}

}  // namespace
