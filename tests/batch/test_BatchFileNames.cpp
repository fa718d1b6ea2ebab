// File names through a whole run: a list saved and read again names the same files, the engine
// validates each, and the report links each, whether its name is UTF-8, holds a "\" (part of a name
// here) or has bytes that are not UTF-8.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "BatchEngineSupport.h"
#include "BatchReportSupport.h"
#include "BatchWizardJobClass.h"
#include "KyPath.h"

using namespace batchtest;

namespace {

namespace fs = std::filesystem;

// The bytes a file URL of the report names (its escapes and "&amp;" undone).
std::string pathOfHref(const std::string& href)
{
    std::string text = std::regex_replace(href, std::regex("&amp;"), "&");
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

class FileNames : public EngineBatchSandbox {
protected:
    int save(BatchWizTargetList& list, const std::string& path)
    {
        StrStore name(w(path));
        return BatchWizTargetClass::saveArray(list, name, BatchWizTargetClass::ListWriteXML);
    }
    int read(BatchWizTargetList& list, const std::string& path)
    {
        ErrorStore2 errors;
        return BatchWizTargetClass::loadArrayAux(list, StrStore(w(path)), nullptr, errors);
    }
};

TEST_F(FileNames, ARunOverAFolderOfOddNamesValidatesAndLinksEveryFile)
{
    // A folder "café été" with a UTF-8 name, a name holding "\" and a Latin-1 name ("été"); the
    // report goes to a folder "été".
    const fs::path folder = temp("caf\xC3\xA9 \xC3\xA9t\xC3\xA9");
    fs::create_directories(folder);
    const std::vector<std::string> names = {"na\xC3\xAFve.html", "a\\b.html", "\xE9t\xE9.html"};
    std::set<std::string> files;
    for (const std::string& name : names) {
        // No document type and no title: messages, so each gets a section of the report.
        writeFile((folder / name).string(), "<html>\n<body>\n<p>" + name + "\n</body>\n</html>\n");
        files.insert((folder / name).string());
    }
    const fs::path reports = temp("\xC3\xA9t\xC3\xA9");
    fs::create_directories(reports);

    // The list as the window saves and opens it.
    FakeWindow window;
    window.configuration = configuration;
    window.holdJob = true;
    BatchWizTargetList list(true);
    ASSERT_NE(BatchWizardJobClass::addTarget(nullptr, &list, w(folder.string()).c_str(),
                                             0x11 | BatchWizardJobClass::AddNoWindow),
              nullptr);
    BatchWizClass::batch2 = new batchwizclass2();
    BatchWizClass::batch2->htmlreportfilename.setString(w((reports / "report.html").string()).c_str());
    const std::string listFile = temp("names.lst");
    ASSERT_EQ(save(list, listFile), 0);
    ASSERT_EQ(read(window.targets, listFile), 0);
    window.options = BatchWizClass::batch2;

    startRun(window);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(window.count("*** "), 0);
    EXPECT_EQ(window.count("3 targets validated, 3 target reports generated."), 1);
    EXPECT_EQ(window.count("Report created in "), 1);
    ASSERT_TRUE(window.held);
    size_t validated = 0;
    for (size_t i = 0; i < window.held->targets.size(); ++i) {
        const BatchWizTargetClass* t = window.held->targets.at(i);
        if (!t || !(t->flags & BatchWizTargetClass::FlagFile)) continue;
        SCOPED_TRACE(u8(t->target));
        EXPECT_TRUE(files.count(KyPath::toBytes(t->target.c_str())));
        EXPECT_TRUE(t->flags & BatchWizTargetClass::FlagStarted);
        ++validated;
    }
    EXPECT_EQ(validated, files.size());
    window.held.reset();

    // Every file link of the report names one of the files, and each file is linked.
    std::set<std::string> linked;
    static const std::regex href("href=\"file://([^\"]*)\"");
    for (const auto& entry : fs::directory_iterator(reports)) {
        const std::string html = readFile(entry.path());
        for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it) {
            const std::string path = pathOfHref((*it)[1]);
            EXPECT_TRUE(fs::exists(path)) << path;
            linked.insert(path);
        }
    }
    EXPECT_EQ(linked, files);

    // Saved and read three times, the list is byte-identical from the first save on.
    std::vector<std::string> saved;
    for (int round = 0; round < 3; ++round) {
        const std::string file = temp("names" + std::to_string(round) + ".lst");
        ASSERT_EQ(save(window.targets, file), 0);
        saved.push_back(readFile(file));
        const std::string check = std::string(BATCH_XMLLINT_PROGRAM) + " --noout '" + file + "' 2>/dev/null";
        EXPECT_EQ(std::system(check.c_str()), 0) << saved.back();
        ASSERT_EQ(read(window.targets, file), 0);
    }
    EXPECT_EQ(saved[1], saved[0]);
    EXPECT_EQ(saved[2], saved[0]);
}

class ReportNames : public ReportJob {};

TEST_F(ReportNames, PagesOfAReportWhoseNameIsNotUtf8LinkEachOther)
{
    // "résumé" in Latin-1: the pages' names hold those bytes, and so do the links between them.
    setMultiplePages(true, 1);
    job->setReportFilename(StrStore(KyPath::fromBytes(dir + "/r\xE9sum\xE9.html").c_str()));
    addTargets(3);
    job->reports_Compile_All();
    size_t links = 0;
    static const std::regex href("href=\"([^\"#:]+)[\"#]");
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string html = readFile(entry.path());
        for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it) {
            const std::string name = pathOfHref((*it)[1]);
            EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
            ++links;
        }
    }
    EXPECT_GT(links, 3u);
}

}  // namespace
