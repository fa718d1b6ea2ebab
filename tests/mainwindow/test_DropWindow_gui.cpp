// Dropped files and outside programs: each dropped file is processed with the tool, validated, or
// both in that order, pausing between validations; a failure on the last file is only reported and
// on an earlier one asked about; without an action nothing is processed. Dropped names keep their
// full length. The drop window comes back from a negative position, the default-tool dialog writes
// its choice only on OK, the external viewer's save-before decisions, and the outside editor
// started with the document as one argument, its bare program name looked up on PATH.
#include "MainWindowTestSupport.h"

#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "toolsclass.h"
#include "KyRegistryExW.h"

#include "KyDropProcessing.h"
#include "KyExternalViewer.h"
#include "KyOutsideProgramsFeature.h"
#include "TDragDropForms.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <filesystem>
#include <fstream>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

using KyDropProcessing::UseTool;
using KyDropProcessing::UseValidator;

class DropProcessing : public ::testing::Test {
protected:
    // The names in failing have the same form as the entries in calls, for example "validate
    // /d/c.html", so one file can fail in one step and pass in the other. Any nonzero result
    // counts as a failure here, -1 from the tool or -3 from the validator. The callbacks hold
    // this, so they must not outlive the fixture.
    KyDropSteps steps(std::set<std::string> failing = {})
    {
        KyDropSteps s;
        s.runTool = [this, failing](const std::u16string& file) {
            calls.push_back("tool " + u8(file));
            return failing.count("tool " + u8(file)) ? -1 : 0;
        };
        s.validate = [this, failing](const std::u16string& file) {
            calls.push_back("validate " + u8(file));
            return failing.count("validate " + u8(file)) ? -3 : 0;
        };
        s.progress = [this](const std::u16string& text) { progress.push_back(u8(text)); };
        s.pauseBetweenValidations = [] { return true; };
        // The pause is only noted, not waited for, which keeps the test quick and puts the pause
        // in its place among the other calls.
        s.sleep = [this](unsigned int ms) { calls.push_back("pause " + std::to_string(ms)); };
        return s;
    }
    KyMessageBoxRecorder boxes;
    std::vector<std::string> calls;
    std::vector<std::string> progress;
    const std::vector<std::u16string> files{u"/d/a.html", u"/d/b.html", u"/d/c.html"};
};

// The result is the number of files. Three validations give two pauses, none after the last, and
// none between the tool and the validator on one file. With the tool alone there is no pause at
// all, although the pause setting still answers true. The progress text holds position, count and
// the name without its folder.
TEST_F(DropProcessing, EachFileGoesToTheToolThenTheValidatorInOrder)
{
    EXPECT_EQ(KyDropProcessing::processDroppedFiles(nullptr, files, UseTool | UseValidator, steps()), 3);
    const std::vector<std::string> expected{"tool /d/a.html", "validate /d/a.html", "pause 1500",
                                            "tool /d/b.html", "validate /d/b.html", "pause 1500",
                                            "tool /d/c.html", "validate /d/c.html"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(progress, (std::vector<std::string>{"[1<>3] a.html", "[2<>3] b.html", "[3<>3] c.html"}));
    EXPECT_TRUE(boxes.boxes.empty());

    calls.clear();
    EXPECT_EQ(KyDropProcessing::processDroppedFiles(nullptr, files, UseTool, steps()), 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"tool /d/a.html", "tool /d/b.html", "tool /d/c.html"}));
}

// The missing action is found before any file is touched: the result is -1, one message is shown
// and no step has run.
TEST_F(DropProcessing, WithoutAnActionNothingIsProcessed)
{
    EXPECT_EQ(KyDropProcessing::processDroppedFiles(nullptr, files, 0, steps()), -1);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(boxes.boxes[0].mainInstruction), "Need to specify drag and drop action.");
}

// When the first of three files fails, No ends the run at once, while Yes goes on with the usual
// pause and the two remaining files. When the third fails there is nothing left to continue with,
// so the message is a plain report.
TEST_F(DropProcessing, TheLastFilesErrorIsReportedAnEarlierOneAskedAbout)
{
    struct Case {
        const char* failing;
        int answer;                 // to the question (0: none asked)
        const char* instruction;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"validate /d/c.html", 0, "Error validating document.",
         {"validate /d/a.html", "pause 1500", "validate /d/b.html", "pause 1500", "validate /d/c.html"}},
        {"validate /d/a.html", IDNO, "Continue processing?", {"validate /d/a.html"}},
        {"validate /d/a.html", IDYES, "Continue processing?",
         {"validate /d/a.html", "pause 1500", "validate /d/b.html", "pause 1500", "validate /d/c.html"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        boxes.boxes.clear();
        // An answer is queued only for the rows that ask a question. The plain report needs none.
        if (c.answer) boxes.answer(c.answer);
        KyDropProcessing::processDroppedFiles(nullptr, files, UseValidator, steps({c.failing}));
        EXPECT_EQ(calls, c.calls) << c.failing;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.failing;
        EXPECT_EQ(u8(boxes.boxes[0].mainInstruction), c.instruction);
        EXPECT_EQ(u8(boxes.boxes[0].caption), "Quillmark: Error Using Validator On Dropped File");
        // Adding 9 skips "validate " with its blank, so "validate /d/c.html" becomes "/d/c.html",
        // the full path that the message must show in quotes and followed by a full stop.
        EXPECT_NE(u8(boxes.boxes[0].text).find(std::string("\"") + (c.failing + 9) + "\"."), std::string::npos);
    }
    calls.clear();
    boxes.boxes.clear();
    // A single file is also the last one, so its failure is reported without a question. This run
    // also covers the wording for the tool.
    KyDropProcessing::processDroppedFiles(nullptr, {u"/d/only.html"}, UseTool, steps({"tool /d/only.html"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(boxes.boxes[0].mainInstruction), "Error using tool.");
}

TEST(DroppedNames, KeepTheirFullLength)
{
    // The path is 326 characters long and is never created on disk, so the result depends on the
    // URL alone. Its blanks must come back as blanks, and the https address is dropped from the
    // list.
    const std::string longName = "/tmp/" + std::string(300, 'n') + "/page with blank.html";
    const std::vector<std::u16string> files = TDragDropForm::droppedFiles(
        {QUrl::fromLocalFile(QString::fromStdString(longName)), QUrl(QStringLiteral("https://example.org/x.html"))});
    ASSERT_EQ(files.size(), 1u) << "only local files";
    EXPECT_EQ(u8(files[0]), longName);
}

// Each row starts from a document state and lists the steps view must take. A local file without
// an extension stops at the message before the question about saving, even when modified. Don't
// Save opens nothing, but a ticked box still turns automatic saving on, because autoSave is passed
// by reference.
TEST(ExternalViewer, SavesAsksOpensOrNamesTheMissingExtension)
{
    struct Case {
        const char* name;
        KyViewerDocument before;
        bool autoSave;
        bool saveWorks;          // a save leaves a local file, saved, with an extension when it had one
        int answer;              // 1 Save, 2 Don't Save, 0 no question expected
        bool tick;
        std::string expected;    // the steps, in order
        bool autoSaveAfter;
    };
    // The three values are: is a local file, is modified, has an extension.
    const KyViewerDocument clean{true, false, true};
    const KyViewerDocument modified{true, true, true};
    const KyViewerDocument noExtension{true, false, false};
    const KyViewerDocument modifiedNoExtension{true, true, false};
    const KyViewerDocument untitled{false, true, false};
    const Case cases[] = {
        {"saved file opens", clean, false, true, 0, false, "open", false},
        {"saved file without extension", noExtension, false, true, 0, false, "extension", false},
        {"modified, automatic saving", modified, true, true, 0, false, "save open", true},
        {"modified, automatic save fails", modified, true, false, 0, false, "save", true},
        {"modified without extension: no question", modifiedNoExtension, false, true, 0, false, "extension", false},
        {"modified, Save", modified, false, true, 1, false, "ask save open", false},
        {"modified, Don't Save", modified, false, true, 2, false, "ask", false},
        {"Don't Save with the box ticked", modified, false, true, 2, true, "ask", true},
        {"untitled, Save gives a name", untitled, false, true, 1, false, "ask save open", false},
        {"untitled, Don't Save", untitled, false, true, 2, false, "ask", false},
    };
    for (const Case& c : cases) {
        KyViewerDocument state = c.before;
        std::string done;
        auto step = [&done](const char* name) { done += done.empty() ? name : std::string(" ") + name; };
        KyViewerSteps steps;
        // The state is handed out through a callback, so view can ask again after a save and see
        // what the save changed.
        steps.document = [&state] { return state; };
        steps.save = [&] {
            step("save");
            // A save that fails returns nothing and leaves the document modified. view can notice
            // this only by reading the state again, and the expected steps are then "save" without
            // "open".
            if (!c.saveWorks) return;
            state.modified = false;
            // Saving an untitled document gives it a local name with an extension, so the viewer
            // can open it straight afterwards.
            if (!state.localFile) state = {true, false, true};
        };
        steps.askSave = [&](bool& ticked) {
            step("ask");
            ticked = c.tick;
            return c.answer == 1;
        };
        steps.open = [&] { step("open"); };
        steps.extensionMessage = [&] { step("extension"); };
        bool autoSave = c.autoSave;
        KyExternalViewer::view(autoSave, steps);
        EXPECT_EQ(done, c.expected) << c.name;
        EXPECT_EQ(autoSave, c.autoSaveAfter) << c.name;
        // Ties the two columns together: a question must appear exactly in the rows that carry an
        // answer.
        EXPECT_EQ(done.find("ask") != std::string::npos, c.answer != 0) << c.name;
    }
}

class OutsidePrograms : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        showForm();
        program->runtime.startupComplete = 1;
    }
    KyOutsideProgramsFeature& outside() { return *form->features.outside; }
};

// The stored place (the default 20,20 at first) would put the drop window over the main window's
// File menu: it shows at the screen's lower right corner instead. A place clear of the menus stays.
TEST_F(OutsidePrograms, DropWindowDoesNotCoverTheMainWindowsMenus)
{
    interfaceclass& ui = *program->interfaceRecord;
    // With the main window in the screen's corner, the stored place 20,20 falls on its menus. That
    // is the situation the test needs, and the two checks on 20 make sure the defaults still
    // produce it.
    form->move(0, 0);
    ASSERT_EQ(ui.dragDropWindowLeft, 20);
    ASSERT_EQ(ui.dragDropWindowTop, 20);
    ui.flags40 &= ~interfaceclass::Flags40DropWindow;
    form->actions.find(u"DragDropViewDragDropWindow")->trigger();
    ASSERT_NE(outside().DragDropForm, nullptr);
    // The menu bar's rectangle is turned into screen coordinates, because the drop window's frame
    // geometry is given in them.
    const QRect menus(form->menuBar()->mapToGlobal(QPoint(0, 0)), form->menuBar()->size());
    EXPECT_FALSE(outside().DragDropForm->frameGeometry().intersects(menus))
        << outside().DragDropForm->x() << "," << outside().DragDropForm->y();
    EXPECT_NE(outside().DragDropForm->pos(), QPoint(20, 20));
    outside().HideDragDropWindowClick();

    // This point lies 200 pixels below the menu bar, so dropWindowPlace has no reason to change it
    // and must return it as it is.
    const QPoint clear(300, menus.bottom() + 200);
    EXPECT_EQ(outside().dropWindowPlace(clear), clear);
}

TEST_F(OutsidePrograms, DropWindowComesBackFromANegativePositionAndStoresItsPlace)
{
    interfaceclass& ui = *program->interfaceRecord;
    ui.flags40 &= ~interfaceclass::Flags40DropWindow;
    // Each coordinate is corrected separately, -40 and -7 both to 0, and the corrected values are
    // written back to the settings as soon as the window shows.
    ui.dragDropWindowTop = -40;
    ui.dragDropWindowLeft = -7;
    form->actions.find(u"DragDropViewDragDropWindow")->trigger();
    ASSERT_NE(outside().DragDropForm, nullptr);
    EXPECT_TRUE(outside().DragDropForm->isVisible());
    EXPECT_EQ(ui.dragDropWindowTop, 0);
    EXPECT_EQ(ui.dragDropWindowLeft, 0);
    outside().DragDropForm->move(30, 50);
    // Hiding is the moment when the place is stored: x goes to the left value and y to the top
    // one. It also clears the bit that says the window is on show.
    outside().HideDragDropWindowClick();
    EXPECT_FALSE(outside().DragDropForm->isVisible());
    EXPECT_EQ(ui.dragDropWindowLeft, 30);
    EXPECT_EQ(ui.dragDropWindowTop, 50);
    EXPECT_FALSE(ui.flags40 & interfaceclass::Flags40DropWindow);

    // The drop window's toggles and the menu bar's check marks agree.
    program->configRecord->flags40 &= ~prgconfigclass::Flags40ValidateDroppedFiles;
    outside().DragDropUseValidatorClick();
    // The menu is never opened in the test, so aboutToShow is sent by hand. That is when the check
    // marks are brought in line with the settings the drop window has just changed.
    Q_EMIT form->actions.find(u"DragAndDropMenu")->menu()->aboutToShow();
    EXPECT_TRUE(form->actions.find(u"DragDropUseValidator")->isChecked());
}

// Runs the same dialog twice, first cancelled and then confirmed. Tool numbers do not follow the
// order of the radio buttons: 11 is at index 2 and 12 at index 6. The flags start with the lowest
// bit set, so the box begins ticked, and the click on it clears that bit only after OK.
TEST_F(OutsidePrograms, ToolDialogWritesItsChoiceOnlyOnOk)
{
    toolsclass& tools = *program->toolSettings;
    tools.defaultDragAndDropTool = 11;
    tools.flags40 = 0x3FFF0001;
    for (bool ok : {false, true}) {
        // Takes the place of the modal run, so no event loop waits for a user. The button's click
        // sets the result that is returned. The inner form is the dialog and hides the fixture's
        // main window of the same name.
        outside().runDialog = [ok](QDialog& dialog) {
            auto& form = static_cast<TDragDropToolForm&>(dialog);
            form.show();
            EXPECT_TRUE(form.ToolSelectRadioGroup[2]->isChecked()) << "tool 11 is the third item";
            EXPECT_TRUE(form.ShowDragDropToolDialogCheckBox->isChecked());
            form.ToolSelectRadioGroup[6]->setChecked(true);
            form.ShowDragDropToolDialogCheckBox->click();
            (ok ? form.OKBtn : form.CancelBtn)->click();
            return form.result();
        };
        outside().ShowDragDropToolForm(form.get());
        EXPECT_EQ(tools.defaultDragAndDropTool, ok ? 12 : 11);
        EXPECT_EQ(tools.flags40 & toolsclass::Flags40ShowOnDrop, ok ? 0u : 1u);
        // Puts the starting values back, so the second round does not build on what the first one
        // left.
        tools.defaultDragAndDropTool = 11;
        tools.flags40 = 0x3FFF0001;
    }
}

TEST_F(OutsidePrograms, OutsideEditorGetsTheDocumentAsOneArgument)
{
    const fs::path bin = sandbox.sandbox.path("bin");
    fs::create_directories(bin);
    const fs::path out = sandbox.sandbox.path("arguments.txt");
    const fs::path script = bin / "fake-outside-editor";
    // The script stands in for the editor and writes each argument on a line of its own, so an
    // argument split in two would show up as two lines.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    // The script's folder comes first on PATH, which is how the bare program name stored below
    // turns into the script's full path.
    sandbox.sandbox.env.set("PATH", bin.string() + ":/usr/bin:/bin");

    // Not set: the not-found message.
    form->actions.find(u"EditWithUltraEdit")->trigger();
    ASSERT_FALSE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(u8(sandbox.boxes.boxes.back().caption), "Quillmark: UltraEdit/UEStudio Not Found");

    KyRegistryExW registry;
    ASSERT_TRUE(registry.OpenKey(u"Software\\Brightfold\\Quillmark v4\\Editor\\Options", true));
    ASSERT_TRUE(registry.WriteString(u"UltraEditPath", StrStore(u"fake-outside-editor"), 0));
    registry.CloseKey();
    EXPECT_EQ(u8(outside().getUltraEditPath()), script.string());

    // The blanks and the semicolon would break the name apart if a shell read it, so the single
    // expected line shows that the path was passed whole.
    const fs::path page = sandbox.sandbox.path("a page; rm -rf.html");
    std::ofstream(page) << "<p>x</p>\n";
    ASSERT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(page.string()).c_str()), 0);
    form->actions.find(u"EditWithUltraEdit")->trigger();
    // The editor is a separate process, so its output has to be waited for. The shell creates the
    // file before anything is printed, hence the test on size and not just on existence.
    ASSERT_TRUE(mwtest::runUntil([&] { return fs::exists(out) && fs::file_size(out) > 0; }, 5000));
    std::ifstream in(out);
    std::string line;
    std::vector<std::string> arguments;
    while (std::getline(in, line)) arguments.push_back(line);
    EXPECT_EQ(arguments, std::vector<std::string>{page.string()});
}

}  // namespace

QM_GUI_TEST_MAIN()
