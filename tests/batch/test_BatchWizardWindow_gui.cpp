// The Batch Wizard window offscreen: a run started from its toolbar through the confirmation
// dialog over pages validated by the engine (lines, colours, captions, report); pause, resume and
// stop through the control word with the commands' state; the progress history's bound and line
// styles through the hand-over; captions and column widths; the editor's "-b" command starting a
// run and the commands that arrive meanwhile.
#include <cstdlib>
#include <filesystem>

#include "../editor/GuiTestSupport.h"
#include "../editor/TaskDialogKeys.h"
#include "BatchRunSupport.h"
#include "CommandArgumentStuff.h"
#include "KyBatchProgressView.h"
#include "KyBatchWizardOpener.h"
#include "KyBatchWizardProgram.h"
#include "KyCommandWord.h"
#include "KyFakeServices.h"
#include "KyHelpPages.h"
#include "KyMainWindowRoles.h"
#include "batchwizclass2.h"
#include "QXEBinding.h"
#include "TBatchWizardForm.h"
#include "KyEditDocument.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <set>

using namespace batchtest;

namespace {

std::string text(const std::u16string& s)
{
    return u8(s);
}

// The roles a main window carries for the Batch Wizard: the opener over the installed maker.
class OpenerWindow : public KyMainWindowStatus {
public:
    OpenerWindow()
    {
        KyMainWindowRoles roles = KyMainWindowRoles::of(this);
        roles.batchWizardOpener = &opener;
        KySetMainWindowRoles(roles);
        KySetBatchWizardMaker(&TBatchWizardForm::showBatchWizard);
    }
    ~OpenerWindow() override
    {
        KySetBatchWizardMaker(nullptr);
        KySetMainWindowRoles({});
    }
    bool isActiveForm() const override { return false; }
    QWidget* activeForm() const override { return nullptr; }
    uintptr_t applicationWindow() const override { return 0; }
    int currentDPI() const override { return 96; }
    int fontPointSize() const override { return 9; }
    int displayMessage(const char16_t*, const char16_t*, unsigned int, const char16_t*, KyTDInfo*) override { return 0; }
    void setStatusBarText(const char16_t*, unsigned int) override {}
    void updateStatusBarText() override {}
    KyBatchWizardMakerOpener opener{nullptr};
};

class BatchWizardWindow : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        BatchWizClass::of(program->batchOptions)->setMessageVerbosity(2);
        BatchWizClass::of(program->batchOptions)->tool = BatchWizClass::ToolValidate;
        // Runs ask the editor's engine for the validation mode.
        program->runtime.engineFolder.setString(w(QXE_ENGINE_DIR).c_str());
        ASSERT_GE(program->runtime.loadDLLConfig(), 0);
        form = new TBatchWizardForm(nullptr);
        form->resize(800, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    void TearDown() override
    {
        ASSERT_TRUE(waitFor([this] { return TBatchJobThread::liveThreads() == 0 && !form->runActive(); }));
        delete form;
        BatchSandbox::TearDown();
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < form->LMDBatchProgressEdit->lineCount(); ++i)
            out.push_back(text(form->LMDBatchProgressEdit->lineText(i)));
        return out;
    }
    int countLines(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& line : lines()) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string out;
        for (const std::string& line : lines) out += line + "\n";
        return out;
    }
    int lineOf(const std::string& part) const
    {
        const std::vector<std::string> all = lines();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    std::string status() const { return form->BatchWizardStatusBar->currentMessage().toStdString(); }
    bool enabled(const char* name) const { return form->action(name)->isEnabled(); }
    // Runs the window's idle refresh as the event loop does between events.
    void idle()
    {
        form->lastSelectionRefreshTick = 0;
        form->OnIdle();
    }

    TBatchWizardForm* form = nullptr;
    KyFakeKeyState keys;
};

// ---- a run from the toolbar over pages through the engine ----

TEST_F(BatchWizardWindow, ARunFromThePlayButtonConfirmsShowsALineOfEachTargetAndOpensItsReport)
{
    // Thirty pages like a site's: every fifth has an error, every third a warning.
    const std::string site = temp("site");
    std::filesystem::create_directories(site);
    std::vector<std::string> pages;
    for (int i = 0; i < 30; ++i) {
        std::string body = "<p>Page " + std::to_string(i) + " of the site.</p>";
        if (i % 5 == 0) body += "<p><b>unclosed</p>";
        if (i % 3 == 0) body += "<img src=\"a.png\">";
        char name[32];
        std::snprintf(name, sizeof name, "/page%02d.html", i);
        pages.push_back(site + name);
        writeFile(pages.back(), "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Page " + std::to_string(i)
                                    + "</title></head><body>" + body + "</body></html>\n");
        ASSERT_NE(BatchWizardJobClass::addTarget(nullptr, form->listTargets(), w(pages.back()).c_str(), 0x8), nullptr);
    }
    // A full validation: the pages' warnings give them report sections.
    BatchWizClass::of(program->batchOptions)->jobSubtype.setString(u"Full");
    form->fillListView();
    form->updateStatusBar(TBatchWizardForm::StatusTargetCount);
    EXPECT_EQ(form->BatchWizardPageControl->tabText(0).toStdString(), "Target List (30)");
    EXPECT_EQ(status(), "30 targets.");
    idle();
    ASSERT_TRUE(form->PlayBtn->isEnabled());

    std::vector<std::string> captions;
    QObject::connect(form, &QWidget::windowTitleChanged, form,
                     [&](const QString& title) { captions.push_back(title.toStdString()); });
    // Start processing now; the check box stays checked.
    sandbox.boxes.script({100, true, std::nullopt});
    QTest::mouseClick(form->PlayBtn, Qt::LeftButton);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    const KyMessageBoxContent& box = sandbox.boxes.boxes[0];
    EXPECT_EQ(text(box.caption), "Quillmark: Confirm Job");
    EXPECT_EQ(text(box.mainInstruction), "Please confirm this job.");
    EXPECT_EQ(text(box.text), text(TBatchWizardForm::confirmJobText()));
    // Start is the first of the custom buttons; no OK says the same beside it.
    EXPECT_TRUE(
        std::none_of(box.buttons.begin(), box.buttons.end(), [](const KyMessageBoxButton& b) { return b.id == IDOK; }));
    EXPECT_TRUE(std::any_of(box.buttons.begin(), box.buttons.end(),
                            [](const KyMessageBoxButton& b) { return b.id == IDCANCEL; }));
    EXPECT_NE(text(box.text).find("Job: Validate ("), std::string::npos);
    EXPECT_TRUE(KyBatchWizardProgram::confirmJob());
    EXPECT_EQ(form->BatchWizardPageControl->currentWidget(), form->BatchProgressSheet);

    ASSERT_TRUE(waitFor([this] { return TBatchJobThread::liveThreads() == 0; }));
    idle();
    EXPECT_FALSE(form->runActive());

    // The run's lines: a line of each target after processing starts, in the order the work
    // thread took them (a target queued after its first take fills the first slot it emptied, so
    // it may go before targets queued earlier); the error lines in the error style.
    const std::vector<std::string> all = lines();
    ASSERT_FALSE(all.empty());
    EXPECT_NE(all.back().find("Processing complete"), std::string::npos) << all.back();
    const int processing = lineOf("Processing targets...");
    ASSERT_GE(processing, 0) << joined(all);
    std::set<int> targetLines;
    for (const std::string& page : pages) {
        const std::string name = page.substr(page.rfind('/') + 1);
        const int at = lineOf(name);
        ASSERT_GE(at, 0) << name;
        EXPECT_GT(at, processing) << name << " in the run's lines:\n" << joined(all);
        EXPECT_TRUE(targetLines.insert(at).second) << name;
    }
    std::vector<std::string> errorStyled;
    for (int i = 0; i < form->LMDBatchProgressEdit->lineCount(); ++i)
        if (form->LMDBatchProgressEdit->lineStyle(i) == KyBatchProgressView::StyleError) errorStyled.push_back(all[i]);
    // The pages' problems are in the report; the internal style sheet's note is no error line, so a
    // clean run counts none.
    EXPECT_EQ(errorStyled, std::vector<std::string>{}) << joined(all);
    EXPECT_EQ(countLines("Error messages: "), countLines("Error messages: 0 "));
    EXPECT_EQ(countLines("*** Processing aborted"), 0);

    // The caption showed the progress and came back.
    EXPECT_TRUE(std::any_of(captions.begin(), captions.end(),
                            [](const std::string& c) { return c.rfind("Overall: ", 0) == 0; }));
    // The targets added to the new list are not saved yet: the caption keeps the mark.
    EXPECT_EQ(form->windowTitle().toStdString(), "* Batch Wizard - Quillmark Orvane");
    EXPECT_EQ(status(), "Processing complete.");
    EXPECT_EQ(form->BatchProgressBar->value(), 100) << "a finished run's bar ends full";
    // Every page with an error or a warning has its report section, and the count says so.
    EXPECT_EQ(countLines("30 targets validated, 14 target reports generated."), 1) << [&] {
        std::string a;
        for (auto& l : all)
            a += l + "\n";
        return a;
    }();

    // The report was written and went to the opener; Reopen Last Report opens it again.
    ASSERT_EQ(openedReports().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(openedReports()[0]));
    EXPECT_TRUE(enabled("FileReopenLastReport"));
    form->action("FileReopenLastReport")->trigger();
    ASSERT_EQ(openedReports().size(), 2u);
    EXPECT_EQ(openedReports()[1], openedReports()[0]);

    // The commands are back in the editing state.
    EXPECT_TRUE(enabled("FileStartProcessing"));
    EXPECT_FALSE(enabled("FileStopProcessing"));
    EXPECT_TRUE(form->BatchWizardPageControl->isTabEnabled(0));
    EXPECT_EQ(form->PlayBtn->text().toStdString(), "Start");
}

// A report the desktop's program does not open (a browser that refuses to start) goes to the
// editor's own browser; without that browser the user is told why, instead of seeing nothing.
TEST_F(BatchWizardWindow, ReopenLastReportFallsBackToTheEditorsBrowserWhenTheDesktopFails)
{
    const std::string report = temp("report.html");
    writeFile(report, "<p>report</p>");
    BatchWizClass* current = BatchWizClass::current();
    ASSERT_NE(current, nullptr);
    launcher.answer = false;
    std::vector<std::u16string> shown;
    const struct {
        const char* name;
        bool browser;
    } cases[] = {{"the editor's browser", true}, {"no browser", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        sandbox.boxes.boxes.clear();
        if (c.browser)
            KySetHelpPageShower([&](const std::u16string& address) {
                shown.push_back(address);
                return true;
            });
        else
            KySetHelpPageShower(nullptr);
        current->lastReportFile.setString(w(report).c_str());
        form->FileReopenLastReportClick();
        EXPECT_EQ(launcher.opened, std::vector<std::u16string>{w(report)}) << "the desktop was not asked first";
        launcher.opened.clear();
        if (c.browser) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(u8(shown[0]), "file://" + report);
            EXPECT_TRUE(sandbox.boxes.boxes.empty());
        } else {
            ASSERT_EQ(sandbox.boxes.boxes.size(), 1u) << "nothing shown and nothing said";
            EXPECT_NE(u8(sandbox.boxes.boxes[0].text).find("could not be shown"), std::string::npos);
        }
    }
    KySetHelpPageShower(nullptr);
}

// A run over open documents validates the editor's texts as they were when it started: a saved
// page with unsaved edits and an untitled page, in the editor's order, reported like file targets.
TEST_F(BatchWizardWindow, ARunOverOpenDocumentsReportsTheirTextsAsTheyWereWhenItStarted)
{
    const std::string saved = temp("saved.html");
    const std::string clean =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Saved</title></head><body><p>Saved.</p></body></html>\n";
    writeFile(saved, clean);
    fileinfoclass edited(nullptr);
    edited.localFile = true;
    edited.path.setString(w(saved).c_str());
    // The edit the user has not saved: an unclosed b.
    edited.editDoc->setText(
        u"<!DOCTYPE html>\n<html lang=\"en\"><head><title>Saved</title></head><body><p><b>Edited</p></body></html>\n");
    fileinfoclass untitled(nullptr);
    untitled.editDoc->setText(u"<!DOCTYPE html>\n<html lang=\"en\"><head><title>New</title></head><body><p>New "
                              u"page<img src=\"a.png\"></p></body></html>\n");
    PointerArrayManagerT<fileinfoclass> documents(false);
    documents.add(&edited);
    documents.add(&untitled);

    form->goProcess(nullptr, &documents, TBatchWizardForm::ProcessDocuments);
    // A run over documents asks nothing; edits after its start are not its concern.
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    edited.editDoc->setText(w(clean));
    ASSERT_TRUE(waitFor([this] { return TBatchJobThread::liveThreads() == 0; }));
    idle();

    const std::vector<std::string> all = lines();
    EXPECT_EQ(countLines("*** Processing aborted"), 0);
    EXPECT_GE(lineOf("2 initial targets to process."), 0);
    const int first = lineOf("Validating: \"" + saved + "\"");
    const int second = lineOf("Validating: \"[Untitled]\"");
    ASSERT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_NE(all.back().find("Processing complete"), std::string::npos) << all.back();

    ASSERT_EQ(openedReports().size(), 1u);
    const std::string report = readFile(openedReports()[0]);
    // Both have errors (an unclosed b, an image without alt): the saved page those of its edited
    // text, in the editor's order.
    const size_t warnings = report.find("1. Documents with errors (2 listed)");
    ASSERT_NE(warnings, std::string::npos) << report;
    EXPECT_LT(report.find(saved + "</a> (1)", warnings), report.find("[Untitled]</a> (1)", warnings));
    EXPECT_NE(report.find("Total documents processed</td><td class=\"grandtotaldata2\" colspan=\"3\">2 documents"),
              std::string::npos);
    const std::string page = readFile(temp("batchreport-1.html"));
    const size_t savedSection = page.find(saved + "</a></h3>");
    const size_t untitledSection = page.find("[Untitled]</a></h3>");
    ASSERT_NE(savedSection, std::string::npos) << page;
    ASSERT_NE(untitledSection, std::string::npos) << page;
    const std::string edits = page.substr(savedSection, untitledSection - savedSection);
    EXPECT_NE(edits.find("End tag &quot;p&quot; seen, but there were open elements."), std::string::npos) << edits;
    EXPECT_NE(page.find("&lt;img&gt;", untitledSection), std::string::npos) << page.substr(untitledSection);
}

// Runs over open documents check their links, resolved against each document's file: a missing
// page is a bad link of the master link report, as in a run over the same files; an Untitled
// document's relative links cannot be checked and the report says why. Alt+F2 hands over every
// open document, Shift+F2 the active one.
TEST_F(BatchWizardWindow, RunsOverOpenDocumentsCheckTheirLinksAgainstTheDocumentsFiles)
{
    const std::string folder = temp("docs");
    std::filesystem::create_directories(folder);
    const auto page = [](const std::string& title, const std::string& body) {
        return "<!DOCTYPE html>\n<html lang=\"en\"><head><title>" + title + "</title></head><body><p>" + body
               + "</p></body></html>\n";
    };
    writeFile(folder + "/a.html", page("A", "<a href=\"b.html\">b</a> <a href=\"missing.html\">gone</a>"));
    writeFile(folder + "/b.html", page("B", "<a href=\"a.html\">a</a>"));
    BatchWizClass& o = *BatchWizClass::of(program->batchOptions);
    o.flags40 |= BatchWizClass::FlagLinkChecking | BatchWizClass::FlagMultiplePages;
    o.flags2 |= BatchWizClass::Flag2MasterLinkReport;
    // Every page's link table, the links not checked listed.
    o.flags40 |= BatchWizClass::FlagAlwaysLinkReport | BatchWizClass::FlagLinksNotChecked;

    fileinfoclass a(nullptr), b(nullptr), untitled(nullptr);
    for (auto [document, name] : {std::pair{&a, "a.html"}, std::pair{&b, "b.html"}}) {
        document->localFile = true;
        document->path.setString(w(folder + "/" + name).c_str());
        document->editDoc->setText(w(readFile(folder + "/" + name)));
    }
    untitled.editDoc->setText(w(page("New", "<a href=\"c.html\">c</a>")));
    const struct {
        const char* command;
        std::vector<fileinfoclass*> documents;
    } cases[] = {{"Alt+F2", {&a, &b, &untitled}}, {"Shift+F2", {&a}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        PointerArrayManagerT<fileinfoclass> documents(false);
        for (fileinfoclass* document : c.documents) documents.add(document);
        const size_t reportsBefore = openedReports().size();
        // What the editor left out of the run is its first line.
        form->noteLeftOut(u"Left out of this run: \"[Untitled]\" (empty).");
        form->goProcess(nullptr, &documents, TBatchWizardForm::ProcessDocuments);
        ASSERT_TRUE(waitFor([this] { return TBatchJobThread::liveThreads() == 0; }));
        idle();
        ASSERT_EQ(openedReports().size(), reportsBefore + 1);
        ASSERT_FALSE(lines().empty());
        EXPECT_EQ(lines().front(), "Left out of this run: \"[Untitled]\" (empty).");
        const std::string mlr = readFile(temp("batchreport_MLR.html"));
        if (std::getenv("BATCH_DOC_DUMP"))
            for (const std::string& line : lines()) std::printf("%s\n", line.c_str());
        const std::string missing = "file://" + folder + "/missing.html";
        EXPECT_NE(mlr.find("<a href=\"" + missing + "\">"), std::string::npos) << mlr;
        EXPECT_EQ(mlr.find("No bad links to report"), std::string::npos) << mlr;
        EXPECT_NE(mlr.find("Bad Links (1)"), std::string::npos) << mlr;
        const std::string summary = readFile(openedReports().back());
        EXPECT_EQ(summary.find("Bad links</td><td class=\"grandtotaldata\">0"), std::string::npos);
        const std::string pages = readFile(temp("batchreport-1.html"));
        if (c.documents.size() == 3) {
            // The Untitled page's relative link, with the reason it was not checked.
            const size_t untitledSection = pages.find("[Untitled]</a></h3>");
            ASSERT_NE(untitledSection, std::string::npos) << pages;
            // Its heading links nowhere: there is no file to link to.
            const size_t heading = pages.rfind("<h3", untitledSection);
            ASSERT_NE(heading, std::string::npos);
            EXPECT_EQ(pages.substr(heading, untitledSection - heading).find("href"), std::string::npos)
                << pages.substr(heading, untitledSection - heading);
            EXPECT_NE(pages.find("A relative link of an Untitled document cannot be checked", untitledSection),
                      std::string::npos)
                << pages.substr(untitledSection);
            EXPECT_EQ(countLines("The 1 relative link of \"[Untitled]\" cannot be checked: an Untitled document has "
                                 "no file to resolve it against. Save the document to check it."),
                      1);
        }
    }
}

// The line under the list shows the options the run uses: a run set up by a list's BWO file
// validates in Full mode with link checking, and says so while it runs; afterwards the program's
// options are shown again.
TEST_F(BatchWizardWindow, TheToolLineShowsTheOptionsTheRunUses)
{
    const auto toolLine = [this] { return form->ToolHTMLabel->text().toStdString(); };
    EXPECT_NE(toolLine().find("<b>Tool:</b> Validate (Errors only), <b>Link Checking:</b> Disabled"),
              std::string::npos)
        << toolLine();
    BatchWizClass fromFile(*BatchWizClass::of(program->batchOptions));
    fromFile.jobSubtype.setString(u"Full");
    fromFile.flags40 |= BatchWizClass::FlagLinkChecking;
    const std::string bwo = temp("full.bwo");
    ASSERT_EQ(fromFile.saveBWOFile(StrStore(w(bwo).c_str())), 0);
    ASSERT_NE(form->listOptions(), nullptr);
    form->listOptions()->bwofilename.setString(w(bwo).c_str());
    writeFile(temp("page.html"), "<!DOCTYPE html>\n<html lang=\"en\"><head><title>P</title></head><body><p>P</p></body></html>\n");
    BatchWizardJobClass::addTarget(nullptr, form->listTargets(), w(temp("page.html")).c_str(),
                                   0x8 | BatchWizardJobClass::AddNoWindow);
    FakeStep step(form);
    Gate gate;
    std::atomic<bool> blocked{false};
    step.block = [&] {
        blocked = true;
        gate.wait();
    };
    form->FileStartProcessingClick(nullptr);
    ASSERT_TRUE(waitFor([&] { return blocked.load(); }));
    idle();
    EXPECT_NE(toolLine().find("<b>Tool:</b> Validate (Full), <b>Link Checking:</b> Enabled"), std::string::npos)
        << toolLine();
    gate.open();
    ASSERT_TRUE(waitFor([this] { return TBatchJobThread::liveThreads() == 0; }));
    idle();
    EXPECT_GE(lineOf("Using BWO (Batch Wizard options) file"), 0);
    EXPECT_NE(toolLine().find("<b>Tool:</b> Validate (Errors only), <b>Link Checking:</b> Disabled"),
              std::string::npos)
        << toolLine();
}

TEST_F(BatchWizardWindow, CancellingTheConfirmationStartsNothingAndTheUncheckedBoxIsKept)
{
    addFileTargets(*form->listTargets(), 2);
    idle();
    sandbox.boxes.script({IDCANCEL, false, std::nullopt});
    form->action("FileStartProcessing")->trigger();
    EXPECT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_FALSE(form->runActive());
    EXPECT_FALSE(KyBatchWizardProgram::confirmJob());
    // The confirmation has a bit of its own: the results window's Styles tab stays shown.
    ASSERT_NE(program->interfaceRecord, nullptr);
    EXPECT_NE(program->interfaceRecord->flags3 & interfaceclass::Flags3StylesTab, 0u);
    EXPECT_EQ(program->interfaceRecord->flags5 & interfaceclass::Flags5ConfirmBatchJob, 0u);
    // With the option off the dialog comes only with Shift held.
    FakeStep step;
    FakeClock clock;
    form->action("FileStartProcessing")->trigger();
    EXPECT_EQ(sandbox.boxes.boxes.size(), 1u);
    ASSERT_TRUE(waitFor([this] { return TBatchJobThread::liveThreads() == 0; }));
    idle();
    keys.held = Qt::ShiftModifier;
    sandbox.boxes.script({IDCANCEL, false, std::nullopt});
    form->action("FileStartProcessing")->trigger();
    EXPECT_EQ(sandbox.boxes.boxes.size(), 2u);
}

// ---- pause, resume, stop and the command state ----

TEST_F(BatchWizardWindow, PauseIsRefusedInTheLinkCheckThenPausesResumesAndStopEndsWithOneAbortLine)
{
    addFileTargets(*form->listTargets(), 40);
    FakeStep step(form);
    FakeClock clock;
    Gate gate;
    std::atomic<bool> blocked{false};
    step.block = [&] {
        blocked = true;
        gate.wait();
    };
    // A start by command: no dialog.
    form->FileStartProcessingClick(nullptr);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    ASSERT_TRUE(waitFor([&] { return blocked.load() && form->job() != nullptr; }));
    idle();
    // Processing: the editing commands are off, the run's on.
    for (const char* name : {"FileNew", "FileOpen", "FileSaveAs", "FileClose", "FileExit", "FileStartProcessing"})
        EXPECT_FALSE(enabled(name)) << name;
    for (const char* name : {"FilePauseProcessing", "FileStopProcessing"}) EXPECT_TRUE(enabled(name)) << name;
    EXPECT_TRUE(form->StopBtn->isEnabled());
    EXPECT_EQ(form->PlayBtn->text().toStdString(), "Pause");
    EXPECT_FALSE(form->BatchWizardPageControl->isTabEnabled(0));
    // Closing the window during a run is refused.
    form->close();
    EXPECT_TRUE(form->isVisible());

    form->controlWord.fetch_or(KyBatchWizardWindow::ControlLinkCheckPhase);
    form->FilePauseProcessingClick();
    EXPECT_FALSE(form->controlWord.load() & KyBatchWizardWindow::ControlPause);
    EXPECT_EQ(text(form->LMDBatchProgressEdit->lineText(form->LMDBatchProgressEdit->lineCount() - 1)),
              "Sorry, can't pause a link check.");
    EXPECT_EQ(status(), "Sorry, can't pause a link check.");
    form->controlWord.fetch_and(~KyBatchWizardWindow::ControlLinkCheckPhase);

    QTest::mouseClick(form->PlayBtn, Qt::LeftButton);  // Pause
    EXPECT_TRUE(form->controlWord.load() & KyBatchWizardWindow::ControlPause);
    EXPECT_EQ(status(), "Pausing...");
    form->FilePauseProcessingClick();
    EXPECT_EQ(status(), "Already paused. Start processing to resume.");
    idle();
    EXPECT_EQ(form->PlayBtn->text().toStdString(), "Resume");
    EXPECT_TRUE(enabled("FileStartProcessing"));
    form->action("FileStartProcessing")->trigger();  // Resume
    EXPECT_FALSE(form->controlWord.load() & KyBatchWizardWindow::ControlPause);
    EXPECT_EQ(status(), "Resuming...");

    // No to the stop question leaves the run; Yes stops it.
    sandbox.boxes.answer(IDNO);
    form->action("FileStopProcessing")->trigger();
    EXPECT_FALSE(form->controlWord.load() & KyBatchWizardWindow::ControlStop);
    sandbox.boxes.answer(IDYES);
    form->action("FileStopProcessing")->trigger();
    // (Without an engine the run's start reports it first.)
    const std::vector<std::string> asked = boxTexts();
    EXPECT_EQ(std::count(asked.begin(), asked.end(),
                         "Quillmark Batch Wizard: Stop Processing? | Are you sure you want to stop processing?"),
              2);
    EXPECT_TRUE(form->controlWord.load() & KyBatchWizardWindow::ControlStop);
    EXPECT_EQ(status(), "Aborting target list processing... please wait...");
    gate.open();
    ASSERT_TRUE(waitFor([this] { return TBatchJobThread::liveThreads() == 0; }));
    idle();
    EXPECT_EQ(countLines("*** Processing aborted due to problem or by user request. ***"), 1);
    EXPECT_LT(step.started.load(), 40);
    EXPECT_EQ(step.jobGone.load(), 0);
    // Back to editing.
    for (const char* name : {"FileNew", "FileOpen", "FileStartProcessing"}) EXPECT_TRUE(enabled(name)) << name;
    for (const char* name : {"FilePauseProcessing", "FileStopProcessing"}) EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(form->BatchWizardPageControl->isTabEnabled(0));
}

// The stop question as the user meets it: the window's own dialog, answered by keys. Return,
// Escape and "&No" let the run go on; only "&Yes" stops it.
TEST_F(BatchWizardWindow, TheStopQuestionByReturnEscapeAndAccessKeysStopsOnlyOnYes)
{
    addFileTargets(*form->listTargets(), 40);
    FakeStep step(form);
    FakeClock clock;
    Gate gate;
    std::atomic<bool> blocked{false};
    step.block = [&] {
        blocked = true;
        gate.wait();
    };
    form->FileStartProcessingClick(nullptr);
    ASSERT_TRUE(waitFor([&] { return blocked.load() && form->job() != nullptr; }));
    idle();
    coretest::TaskDialogKeys keys;
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool stops;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, false},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
        {"Alt+N", Qt::Key_N, Qt::AltModifier, false},
        {"Alt+Y", Qt::Key_Y, Qt::AltModifier, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = keys.shown.size();
        keys.press(c.key, c.modifiers);
        form->action("FileStopProcessing")->trigger();
        ASSERT_EQ(keys.shown.size(), before + 1);
        const KyMessageBoxContent& box = keys.shown.back().box;
        EXPECT_EQ(text(box.mainInstruction), "Are you sure you want to stop processing?");
        EXPECT_EQ(box.defaultButton, IDNO) << "Enter lets the run go on";
        EXPECT_EQ(keys.keysLeftOpen, 0);
        EXPECT_EQ((form->controlWord.load() & KyBatchWizardWindow::ControlStop) != 0, c.stops);
        EXPECT_EQ(form->runActive(), true) << "the run winds down only once its step returns";
    }
    EXPECT_EQ(status(), "Aborting target list processing... please wait...");
    gate.open();
    ASSERT_TRUE(waitFor([] { return TBatchJobThread::liveThreads() == 0; }));
    idle();
    EXPECT_EQ(countLines("*** Processing aborted due to problem or by user request. ***"), 1);
    EXPECT_LT(step.started.load(), 40) << "not every target was processed";
}

// A run that ends while "Stop Processing?" is open is left as it ended: Yes then changes nothing,
// and the status keeps what the run said last.
TEST_F(BatchWizardWindow, YesToTheStopQuestionAfterTheRunEndedChangesNothing)
{
    addFileTargets(*form->listTargets(), 3);
    FakeStep step(form);
    FakeClock clock;
    Gate gate;
    std::atomic<bool> blocked{false};
    step.block = [&] {
        blocked = true;
        gate.wait();
    };
    form->FileStartProcessingClick(nullptr);
    ASSERT_TRUE(waitFor([&] { return blocked.load() && form->job() != nullptr; }));
    idle();
    std::string statusAtEnd;
    bool endedWhileAsked = false;
    // The question is open: the run goes on to its end meanwhile, then the user says Yes.
    sandbox.boxes.shown = [&](const KyMessageBoxRecorder::Box&) {
        gate.open();
        endedWhileAsked = waitFor([this] { return TBatchJobThread::liveThreads() == 0 && !form->job(); });
        form->Progress_DumpTimer();
        statusAtEnd = status();
    };
    sandbox.boxes.answer(IDYES);
    form->action("FileStopProcessing")->trigger();
    sandbox.boxes.shown = nullptr;
    ASSERT_TRUE(endedWhileAsked);
    EXPECT_EQ(statusAtEnd, "Processing complete.");
    EXPECT_EQ(status(), "Processing complete.");
    EXPECT_FALSE(form->controlWord.load() & KyBatchWizardWindow::ControlStop);
    idle();
    EXPECT_EQ(status(), "Processing complete.");
    EXPECT_EQ(countLines("*** Processing aborted"), 0);
    EXPECT_EQ(step.started.load(), 3);
    EXPECT_TRUE(enabled("FileStartProcessing"));
}

// ---- progress lines through the hand-over ----

class BatchWizardProgress : public BatchWizardWindow {
protected:
    // Hands the lines to the window as a job's hand-over does.
    void handOver(BatchWizardJobClass& job, const std::vector<std::pair<std::u16string, uint32_t>>& given)
    {
        for (const auto& [line, flags] : given) job.progress_AddLine(BatchWizardJobClass::KindAlways, line.c_str(), flags);
        std::lock_guard lock(job.progressMutex);
        form->progress_DumpCache_SyncMe(job);
    }
};

TEST_F(BatchWizardProgress, LinesTakeTheirStylesAndAPercentLineReplacesTheOneBefore)
{
    form->windowFlags.fetch_or(KyBatchWizardWindow::WindowProcessing);
    BatchWizardJobClass job(*form, -1);
    form->LMDBatchProgressEdit->clearLines();
    using J = BatchWizardJobClass;
    handOver(job, {{u"plain", J::LinePlain},
                   {u"bad", J::LineError},
                   {u"marked", J::LineHighlighted},
                   {u"10% complete", J::LinePercentage},
                   {u"20% complete", J::LinePercentage}});
    handOver(job, {{u"30% Complete", J::LinePercentage}, {u"from a user function", J::LineUserFunction}});
    handOver(job, {{u"after", J::LinePercentage}});
    EXPECT_EQ(lines(), (std::vector<std::string>{"plain", "bad", "marked", "30% Complete", "User: from a user function",
                                                 "after"}));
    const std::vector<int> styles = {0, 1, 3, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(form->LMDBatchProgressEdit->lineStyle(i), styles[i]) << i;
    // White on maroon for the error line.
    const QTextBlock bad = form->LMDBatchProgressEdit->document()->findBlockByNumber(1);
    EXPECT_EQ(bad.blockFormat().background().color(), QColor(128, 0, 0));
    form->windowFlags.fetch_and(~KyBatchWizardWindow::WindowProcessing);
}

TEST_F(BatchWizardProgress, TheHistoryKeepsElevenThousandLinesAndThenDropsTheFirstThousand)
{
    form->windowFlags.fetch_or(KyBatchWizardWindow::WindowProcessing);
    BatchWizardJobClass job(*form, -1);
    form->LMDBatchProgressEdit->clearLines();
    std::vector<std::pair<std::u16string, uint32_t>> batch;
    for (int i = 0; i < 11000; ++i)
        batch.emplace_back(u"line " + KyWide::fromUtf8(std::to_string(i)),
                           i == 1000 ? BatchWizardJobClass::LineError : BatchWizardJobClass::LinePlain);
    handOver(job, batch);
    EXPECT_EQ(form->LMDBatchProgressEdit->lineCount(), 11000);
    EXPECT_EQ(text(form->LMDBatchProgressEdit->lineText(0)), "line 0");
    handOver(job, {{u"line 11000", BatchWizardJobClass::LinePlain}});
    EXPECT_EQ(form->LMDBatchProgressEdit->lineCount(), 10002);
    EXPECT_EQ(text(form->LMDBatchProgressEdit->lineText(0)), "line 1000");
    EXPECT_EQ(form->LMDBatchProgressEdit->lineStyle(0), KyBatchProgressView::StyleError);
    EXPECT_EQ(form->LMDBatchProgressEdit->lineStyle(1), 0);
    EXPECT_EQ(text(form->LMDBatchProgressEdit->lineText(10001)), "Deleted first 1000 lines of progress history.");
    form->windowFlags.fetch_and(~KyBatchWizardWindow::WindowProcessing);
}

TEST_F(BatchWizardProgress, CountsInTheMainPhaseGiveTheOverallCaptionAndPauseMarksIt)
{
    form->windowFlags.fetch_or(KyBatchWizardWindow::WindowProcessing);
    BatchWizardJobClass job(*form, -1);
    addFileTargets(job.targets, 8);
    job.jobFlags.fetch_or(BatchWizardJobClass::JobMainPhase);
    job.targetsStarted = 4;
    handOver(job, {});
    EXPECT_EQ(form->windowTitle().toStdString(), "Overall: 55% [4<>8]");
    EXPECT_EQ(form->BatchProgressBar->value(), 55);
    form->controlWord.fetch_or(KyBatchWizardWindow::ControlPause);
    handOver(job, {});
    EXPECT_EQ(form->windowTitle().toStdString(), "Overall: 55% [4<>8] (Paused)");
    form->controlWord = 0;
    job.jobFlags.fetch_and(~BatchWizardJobClass::JobMainPhase);
    job.progress_SetOverall(0, BatchWizardJobClass::OverallFull);
    handOver(job, {});
    EXPECT_EQ(form->windowTitle().toStdString(), "Batch Wizard - Quillmark Orvane");
    form->windowFlags.fetch_and(~KyBatchWizardWindow::WindowProcessing);
}

// ---- frame ----

// The window opens wholly on the screen: at its stored place moved onto the screen, and without
// one centred rather than wherever the window manager would put it.
TEST_F(BatchWizardWindow, TheWindowOpensWhollyOnTheScreen)
{
    const QRect area = form->screen()->availableGeometry();
    form->resize(600, 500);
    form->move(area.x() + 10, area.bottom() - 100);
    form->hide();   // stores the place
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(form->frameGeometry())) << "stored partly below the screen";

    form->hide();
    program->interfaceRecord->batchWizardFormPosition.setString(u"");
    form->move(area.x() + 10, area.bottom() - 100);
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(form->frameGeometry())) << "nothing stored";
    EXPECT_LE((form->frameGeometry().center() - area.center()).manhattanLength(), 4);
}

TEST_F(BatchWizardWindow, CaptionsColumnWidthsAndTheToolLine)
{
    EXPECT_EQ(form->windowTitle().toStdString(), "Batch Wizard - Quillmark Orvane");
    BatchWizClass::of(program->batchOptions)->openListFile.setString(u"/lists/site.lst");
    form->updateCaption(0);
    EXPECT_EQ(form->windowTitle().toStdString(), "/lists/site.lst - Batch Wizard - Quillmark Orvane");
    form->updateCaption(TBatchWizardForm::CaptionNoFileName);
    EXPECT_EQ(form->windowTitle().toStdString(), "Batch Wizard - Quillmark Orvane");
    program->runtime.setMessageWindowName(StrStore(u"second"));
    form->updateCaption(0);
    EXPECT_EQ(form->windowTitle().toStdString(), "(second) /lists/site.lst - Batch Wizard - Quillmark Orvane");

    EXPECT_EQ(TBatchWizardForm::columnMinimumWidths(96), (std::array<int, 5>{100, 40, 45, 55, 200}));
    EXPECT_EQ(TBatchWizardForm::columnMinimumWidths(144), (std::array<int, 5>{150, 60, 67, 82, 300}));

    BatchWizClass::of(program->batchOptions)->flags40 |= BatchWizClass::FlagLinkChecking;
    form->updateStatusBar2(nullptr, KyBatchWizardLink::StatusClear);
    EXPECT_NE(form->ToolHTMLabel->text().toStdString().find("<b>Link Checking:</b> Enabled"), std::string::npos);
    EXPECT_NE(form->ToolHTMLabel->text().toStdString().find("Online Batch Wizard Help"), std::string::npos);
    BatchWizClass::of(program->batchOptions)->tool = BatchWizClass::ToolUppercase;
    form->updateStatusBar2(nullptr, KyBatchWizardLink::StatusClear);
    EXPECT_NE(form->ToolHTMLabel->text().toStdString().find("<b>Link Checking:</b> NA"), std::string::npos);
    EXPECT_EQ(text(TBatchWizardForm::confirmJobText()).find("\nLink checking: (not relevant)\nReport format: (no "
                                                            "report generated for this job type)")
                  != std::string::npos,
              true);
    // The toolbar follows the option.
    BatchWizClass::of(program->batchOptions)->flags40 &= ~BatchWizClass::FlagToolbar;
    form->updateStuff(TBatchWizardForm::StuffToolbar);
    EXPECT_FALSE(form->WiardToolBar->isVisible());
    form->action("ViewToolbar")->trigger();
    EXPECT_TRUE(form->WiardToolBar->isVisible());
}

// The pages the engine's help entry was asked to show.
std::vector<std::string>& helpPagesShown()
{
    static std::vector<std::string> pages;
    return pages;
}

int32_t recordHelpPage(const char16_t* address)
{
    helpPagesShown().push_back(text(address));
    return 1;
}

// Help > Batch Wizard Help (F1, the toolbar's Help Contents) opens the section of the page shown;
// Help > Batch Wizard Tips the tips.
TEST_F(BatchWizardWindow, HelpOpensTheSectionOfThePageShownAndTheTips)
{
    ASSERT_EQ(QXESetPointer(QXECallbackShowPage, reinterpret_cast<void*>(&recordHelpPage)), 0);
    const struct {
        QWidget* page;
        std::function<void()> ask;
        std::string section;
    } cases[] = {
        {form->TargetSheet, [this] { form->action("HelpWizard")->trigger(); }, "/help/batch-wizard.html#wizard"},
        {form->TargetOptionsSheet, [this] { form->action("HelpWizard")->trigger(); },
         "/help/batch-wizard.html#list-options"},
        {form->AdvancedSheet,
         [this] { QTest::mouseClick(form->WiardToolBar->findChild<QToolButton*>(QStringLiteral("HelpContentsBtn")),
                                    Qt::LeftButton); },
         "/help/batch-wizard.html#list-options"},
        {form->TargetSheet, [this] { form->action("HelpWizardTips")->trigger(); }, "/help/batch-wizard.html#tips"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        form->BatchWizardPageControl->setCurrentWidget(c.page);
        helpPagesShown().clear();
        c.ask();
        ASSERT_EQ(helpPagesShown().size(), 1u);
        const std::string& shown = helpPagesShown()[0];
        EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), c.section.size())), c.section) << shown;
    }
    QXESetPointer(QXECallbackShowPage, nullptr);
}

// ---- the editor's commands ----

TEST_F(BatchWizardWindow, TheBCommandLoadsAListAndStartsItsRunAndCommandsMeanwhileWaitOnce)
{
    delete form;
    form = nullptr;
    OpenerWindow main;
    // A list of three files.
    BatchWizTargetList list(true);
    addFileTargets(list, 3);
    StrStore listFile(w(temp("site.lst")).c_str());
    ASSERT_EQ(BatchWizTargetClass::saveArray(list, listFile, BatchWizTargetClass::ListWriteXML), 0);
    FakeStep step;
    FakeClock clock;
    Gate gate;
    std::atomic<bool> blocked{false};
    step.block = [&] {
        blocked = true;
        gate.wait();
    };
    program->runtime.addCommand((u"-b " + KyCommandWord::quote(w(temp("site.lst")))).c_str(), 0);
    CommandArgumentStuff::process();
    form = TBatchWizardForm::current();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(sandbox.boxes.boxes.empty()) << "a command's start asks nothing";
    ASSERT_TRUE(waitFor([&] { return blocked.load(); }));
    EXPECT_EQ(form->listTargets()->size(), 3u);
    // Commands that arrive during the run wait, each once.
    for (const char16_t* command : {u"/one.html", u"/two.html", u"/one.html"}) program->runtime.addCommand(command, 0);
    CommandArgumentStuff::process();
    EXPECT_EQ(program->runtime.commandCount(), 0u);
    EXPECT_GE(form->pendingCommands.getCount(), 2u);
    gate.open();
    ASSERT_TRUE(waitFor([this] { return TBatchJobThread::liveThreads() == 0; }));
    idle();
    EXPECT_EQ(program->runtime.queuedCommands(), (std::vector<std::u16string>{u"/one.html", u"/two.html"}));
    EXPECT_EQ(form->pendingCommands.getCount(), 0u);
    EXPECT_EQ(step.all().size(), 3u);
}

}  // namespace

QM_GUI_TEST_MAIN()
