// The editor's document commands together, as a user meets them in the real window offscreen, on
// fixtures copied to a temporary folder: documents given on the command line open into both panes
// and the Open Documents window, are cycled, marked, made and closed with the mouse; typing,
// Ctrl+S, Save As and Ctrl+W write and close as answered, and so does closing the window; the
// documents a run leaves open come back in the next window with their code pages; a file changed
// on disk is named in the close question; F6 with the real engine fills the results window, and
// Alt+Down/Alt+Up walk its messages with the caret. Every box is answered by the recorder.
#include "MainWindowTestSupport.h"

#include "CommandArgumentStuff.h"
#include "KyCommandWord.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyFileWatch.h"
#include "KyResultsViews.h"
#include "QMVStartup.h"
#include "QXEWrappers.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "msginfoclass.h"
#include "prgconfigclass.h"
#include "tabinfoclass.h"

#include "AddNewFileTabArgsClass.h"
#include "BrowserTestSupport.h"
#include "KyBrowserFeature.h"
#include "KyEditorPane.h"
#include "KyProcess.h"
#include "KyResultsFeature.h"
#include "KyStatusBar.h"
#include "TFileEncodingDlg.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <QTreeView>

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace coretest;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

constexpr int Save = 100;
constexpr int DontSave = 101;

const std::string Suffix = " - Quillmark Orvane 2022";
const std::string ChangedOnDisk =
    "This file has also changed on disk. If you save, then the changes on disk will be lost.";

std::string green(const std::string& text)
{
    return "<b><font color=\"#008000\">" + text + "</font></b>";
}

class EndToEnd : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Closing the window runs the real shut-down.
        QMVGetEditorLinks().shutdown = nullptr;
        // The command queue runs through the editor's command processor, as in qmv.
        QMVGetEditorLinks().processCommands = CommandArgumentStuff::process;
        folder = sandbox.sandbox.root / "docs";
        mwtest::copyFixtures("editor_end_to_end", folder);
    }
    void TearDown() override
    {
        TFileEncodingDlg::modalRunner = nullptr;
        MainWindowTest::TearDown();
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    std::string fixture(const std::string& name) const
    {
        return readFile((fs::path(QM_TEST_DATA) / "fixtures" / "editor_end_to_end" / name).string());
    }
    // Starts as "qmv name..." starts: the names as the start-up file list, the settings read, the
    // window shown and active, its idle stages run until the documents are open.
    void start(const Names& names)
    {
        std::u16string line;
        for (const std::string& name : names)
            KyCommandWord::append(line, KyWide::fromUtf8(path(name)));
        if (!line.empty()) {
            program->runtime.commandLine.setString(line.c_str());
            program->runtime.commandLineGiven = 1;
            ASSERT_EQ(RunArgs(nullptr, line.c_str()), 1);
        }
        ASSERT_TRUE(program->readRegistryInfo());
        form = std::make_unique<TQMVQEForm>();
        form->resize(1000, 800);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_TRUE(mwtest::runUntil(
            [&] { return form->isStartupComplete() && program->runtime.queuedCommands().size() == 0; }, 10000));
    }
    // The next window on the same settings (a new program object reads them again).
    void restart(const Names& names)
    {
        form.reset();
        program = &sandbox.make();
        mwtest::useSpyEngine(*program);
        start(names);
    }

    QTabBar* tabs(int pane) const { return pane == 1 ? form->pane1->tabs : form->pane2->tabs; }
    Names tabTexts(int pane) const
    {
        Names out;
        for (int i = 0; i < tabs(pane)->count(); ++i)
            out.push_back(tabs(pane)->tabText(i).toStdString());
        return out;
    }
    fileinfoclass* documentAt(int pane, int index) const
    {
        return tabinfoclass::getFileInfoClassPtr(tabs(pane), index);
    }
    fileinfoclass* byName(const std::string& name) const
    {
        for (int i = 0; i < tabs(1)->count(); ++i)
            if (fileinfoclass* document = documentAt(1, i))
                if (u8(document->path) == path(name)) return document;
        return nullptr;
    }
    std::string caption() const { return form->windowTitle().toStdString(); }
    // The Open Documents window's rows in name order: each row's caption, and whether its record
    // is open.
    Names openRows() const
    {
        Names out;
        QTreeWidget* list = form->resultsWindow->views.openedList;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const void* record = KyResultsViews::rowData(list->topLevelItem(i));
            bool open = false;
            for (size_t d = 0; d < KyGetMainWindowTabs()->documentRecords()->size(); ++d)
                open |= KyGetMainWindowTabs()->documentRecords()->at(d) == record;
            out.push_back(list->topLevelItem(i)->text(0).toStdString() + (open ? "" : " (closed)"));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string changedPanel() const { return form->HTMLStatusBar->panelText(2).toStdString(); }
    std::string status() const { return form->HTMLStatusBar->panelText(3).toStdString(); }
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> out;
        for (const auto& box : sandbox.boxes.boxes)
            out.push_back(u8(box.text));
        return out;
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form->activeEdit, static_cast<Qt::Key>(key), modifiers);
    }
    void type(const char* text)
    {
        form->activeEdit->setFocus();
        QTest::keyClicks(form->activeEdit, QString::fromUtf8(text));
    }
    void middleClick(int pane, int index)
    {
        QTest::mouseClick(tabs(pane), Qt::MiddleButton, Qt::NoModifier, tabs(pane)->tabRect(index).center());
    }
    // Closes the window as its close button does; true once it has gone.
    bool closeWindow()
    {
        form->close();
        return QTest::qWaitFor([this] { return !form->isVisible(); }, 5000);
    }

    fs::path folder;
};

// ---- tabs: the start-up list, cycling, marks, New, the middle click ----

TEST_F(EndToEnd, TheStartUpListOpensIntoBothPanesAndTheTabsCycleMarkAndClose)
{
    start({"a.html", "b.html"});
    for (int pane : {1, 2})
        EXPECT_EQ(tabTexts(pane), (Names{"a.html", "b.html"})) << "pane " << pane;
    ASSERT_EQ(KyGetMainWindowTabs()->documentRecords()->size(), 2u) << "the placeholder made way";
    for (size_t i = 0; i < KyGetMainWindowTabs()->documentRecords()->size(); ++i)
        EXPECT_EQ(KyGetMainWindowTabs()->documentRecords()->at(i)->state & fileinfoclass::FIS_UNTITLED_PLACEHOLDER, 0u);
    fileinfoclass* a = byName("a.html");
    fileinfoclass* b = byName("b.html");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(form->LMDEdit1->editDocument(), b->editDoc) << "the last one opened is shown";
    EXPECT_EQ(openRows(), (Names{"a.html", "b.html"})) << "the Open Documents window";

    // Ctrl+Tab and Ctrl+Shift+Tab wrap at both ends; the view and the caption follow.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int index;
    } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, 0},
                 {Qt::Key_Tab, Qt::ControlModifier, 1},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
                 {Qt::Key_Tab, Qt::ControlModifier, 0}};
    for (const auto& step : steps) {
        press(step.key, step.modifiers);
        EXPECT_EQ(tabs(1)->currentIndex(), step.index);
        EXPECT_EQ(form->LMDEdit1->editDocument(), documentAt(1, step.index)->editDoc);
        EXPECT_EQ(caption(), path(step.index ? "b.html" : "a.html") + Suffix);
    }

    // Typing marks a everywhere; undo back to the save point takes the marks away.
    type("<!-- x -->");
    for (int pane : {1, 2})
        EXPECT_EQ(tabTexts(pane), (Names{"a.html**", "b.html"})) << "pane " << pane;
    EXPECT_EQ(caption(), path("a.html") + "**" + Suffix);
    EXPECT_EQ(changedPanel(), "CHANGED");
    while (a->editDoc->isModified() && a->editDoc->canUndo())
        press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(u8(a->editDoc->text()), fixture("a.html"));
    EXPECT_EQ(tabTexts(1), (Names{"a.html", "b.html"}));
    EXPECT_EQ(caption(), path("a.html") + Suffix);
    EXPECT_EQ(changedPanel(), "UNCHANGED");

    // Ctrl+N: a new Untitled document, selected.
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(tabTexts(1), (Names{"a.html", "b.html", "[Untitled]"}));
    EXPECT_EQ(tabs(1)->currentIndex(), 2);
    EXPECT_EQ(caption(), "[Untitled]" + Suffix);

    // A middle click closes the unchanged b unasked and says so.
    middleClick(1, 1);
    EXPECT_EQ(tabTexts(1), (Names{"a.html", "[Untitled]"}));
    EXPECT_EQ(tabTexts(2), (Names{"a.html", "[Untitled]"}));
    EXPECT_EQ(status(), green("Closed \"b.html\"."));
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(openRows(), (Names{"[Untitled]", "a.html"}));

    // A changed a is asked about; Cancel keeps it and its text.
    press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(form->LMDEdit1->editDocument(), a->editDoc);
    type("y");
    sandbox.boxes.answer(IDCANCEL);
    middleClick(2, 0);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Save changes to \"a.html\"?"});
    EXPECT_EQ(tabTexts(1), (Names{"a.html**", "[Untitled]"}));
    EXPECT_EQ(byName("a.html"), a);
    EXPECT_EQ(u8(a->editDoc->text()), "y" + fixture("a.html"));
    EXPECT_EQ(readFile(path("a.html")), fixture("a.html"));
    EXPECT_FALSE(isBlank(form->grab().toImage()));
}

// ---- saving and closing ----

TEST_F(EndToEnd, TypedTextIsSavedSavedAsAndClosedAsAnswered)
{
    fs::remove(folder / "b.html");
    start({"a.html", "latin1.html"});
    KyFakeDialogs dialogs;
    press(Qt::Key_Tab, Qt::ControlModifier);
    fileinfoclass* a = byName("a.html");
    ASSERT_EQ(form->LMDEdit1->editDocument(), a->editDoc);

    // Ctrl+S writes the typed text; the marks go from tab and caption.
    type("<!-- one -->");
    EXPECT_EQ(tabTexts(1), (Names{"a.html**", "latin1.html"}));
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile(path("a.html")), "<!-- one -->" + fixture("a.html"));
    EXPECT_EQ(tabTexts(1), (Names{"a.html", "latin1.html"}));
    EXPECT_EQ(tabTexts(2), (Names{"a.html", "latin1.html"}));
    EXPECT_EQ(caption(), path("a.html") + Suffix);
    EXPECT_EQ(changedPanel(), "UNCHANGED");
    StrStore codePage;
    a->getSourceCodePageString(codePage, 11);
    EXPECT_EQ(status(), green("Saved \"a.html\"" + u8(codePage)));

    // Ctrl+Shift+S (Shift held: the name and the encoding are asked together) to b.html.
    type("<!-- two -->");
    std::vector<QString> titles;
    TFileEncodingDlg::modalRunner = [&](TFileEncodingDlg& dialog) {
        titles.push_back(dialog.windowTitle());
        dialog.edPath->selectAll();
        QTest::keyClicks(dialog.edPath, QString::fromStdString(path("b.html")));
        return static_cast<int>(QDialog::Accepted);
    };
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(titles, std::vector<QString>{QStringLiteral("Save File with Encoding")});
    EXPECT_EQ(readFile(path("b.html")), "<!-- one --><!-- two -->" + fixture("a.html"));
    EXPECT_EQ(readFile(path("a.html")), "<!-- one -->" + fixture("a.html")) << "the old name keeps its file";
    EXPECT_EQ(tabTexts(1), (Names{"b.html", "latin1.html"}));
    EXPECT_EQ(caption(), path("b.html") + Suffix);
    const std::vector<std::string> recent = texts(program->interfaceRecord->recentFiles);
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.front(), path("b.html"));
    EXPECT_TRUE(sandbox.boxes.boxes.empty());

    // Ctrl+W on the changed document, Don't Save: closed, the file as it was.
    type("<!-- three -->");
    sandbox.boxes.answer(DontSave);
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Save changes to \"b.html\"?"});
    EXPECT_EQ(tabTexts(1), Names{"latin1.html"});
    EXPECT_EQ(readFile(path("b.html")), "<!-- one --><!-- two -->" + fixture("a.html"));
    EXPECT_EQ(status(), green("Closed \"b.html\"."));

    // Closing the window with a changed document: Cancel keeps window and text ...
    fileinfoclass* latin = byName("latin1.html");
    ASSERT_EQ(form->LMDEdit1->editDocument(), latin->editDoc);
    type("<!-- four -->");
    sandbox.boxes.boxes.clear();
    sandbox.boxes.answer(IDCANCEL);
    form->close();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Save changes to \"latin1.html\"?"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(byName("latin1.html"), latin);
    EXPECT_EQ(u8(latin->editDoc->text()).rfind("<!-- four --><!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(readFile(path("latin1.html")), fixture("latin1.html"));
    EXPECT_FALSE(isBlank(form->grab().toImage()));

    // ... Save writes (in the document's own code page) and the window goes.
    sandbox.boxes.answer(Save);
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(readFile(path("latin1.html")), "<!-- four -->" + fixture("latin1.html"));
}

// Another program writes the file while the user types: Ctrl+W names that in its question, and
// Don't Save leaves the other program's bytes.
TEST_F(EndToEnd, AFileChangedOnDiskIsNamedInTheCloseQuestion)
{
    start({"a.html"});
    fileinfoclass* a = byName("a.html");
    ASSERT_NE(a, nullptr);
    // The watch's own reload question is another behaviour: here the change goes unheard until the
    // close asks.
    form->file().fileWatch()->onChange = [] {};
    const std::string other = fixture("a.html") + "<!-- another program -->\n";
    std::ofstream(path("a.html"), std::ios::binary | std::ios::trunc) << other;
    // The file's time is looked at no more than twice a second: the documents' clock moves past that.
    KyFakeClock clock(KyClockService::current().milliseconds());
    clock.advance(fileinfoclass::FileCheckInterval + 1);
    type("<!-- typed -->");

    sandbox.boxes.answer(IDCANCEL);
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u) << u8(sandbox.boxes.boxes[0].mainInstruction);
    const KyMessageBoxContent& box = sandbox.boxes.boxes[0];
    EXPECT_EQ(u8(box.text), "Save changes to \"a.html\"?");
    EXPECT_EQ(u8(box.mainInstruction), "Save changes?\n\n" + ChangedOnDisk);
    EXPECT_EQ(u8(box.footer), ChangedOnDisk);
    EXPECT_EQ(byName("a.html"), a);

    clock.advance(fileinfoclass::FileCheckInterval + 1);
    sandbox.boxes.answer(DontSave);
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[1].footer), ChangedOnDisk) << "still changed on disk";
    EXPECT_EQ(byName("a.html"), nullptr);
    EXPECT_EQ(readFile(path("a.html")), other);
}

// ---- the next start ----

// Closing the window runs the shut-down passes (ask, list, close); the next window on the same
// settings opens the listed documents again in their order and code pages, in both panes.
TEST_F(EndToEnd, TheDocumentsLeftOpenComeBackInTheNextWindow)
{
    start({"b.html", "a.html"});
    // Opened in an encoding of the user's choice, as the open dialog's encoding list asks for.
    AddNewFileTabArgsClass request;
    request.set_filename(KyWide::fromUtf8(path("latin1.html")).c_str());
    request.codepage = 28605;
    ASSERT_EQ(form->file().addNewFileTab(request), 0);
    const Names order = {"b.html", "a.html", "latin1.html"};
    ASSERT_EQ(tabTexts(1), order);
    std::vector<codepage_t> codePages;
    for (const std::string& name : order)
        codePages.push_back(byName(name)->codePage);
    EXPECT_EQ(codePages[2], 28605);
    press(Qt::Key_N, Qt::ControlModifier);
    type("<!-- nobody saves this -->");

    // The first pass asks about the changed documents (last tab first) and closes none.
    press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(form->LMDEdit1->editDocument(), byName("b.html")->editDoc);
    type("<!-- changed -->");
    sandbox.boxes.answer(DontSave);
    sandbox.boxes.answer(DontSave);
    ASSERT_TRUE(closeWindow());
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Save changes to \"[Untitled]\"?", "Save changes to \"b.html\"?"}));
    EXPECT_EQ(readFile(path("b.html")), fixture("b.html"));
    EXPECT_EQ(KyGetMainWindowTabs()->documentRecords()->size(), 0u) << "the last pass closed every document";

    sandbox.boxes.boxes.clear();
    restart({});
    for (int pane : {1, 2})
        EXPECT_EQ(tabTexts(pane), order) << "pane " << pane;
    for (size_t i = 0; i < order.size(); ++i) {
        fileinfoclass* document = byName(order[i]);
        ASSERT_NE(document, nullptr) << order[i];
        EXPECT_EQ(document->codePage, codePages[i]) << order[i];
        EXPECT_FALSE(document->editDoc->isModified()) << order[i];
    }
    EXPECT_NE(u8(byName("latin1.html")->editDoc->text()).find("<p>Caf\xc3\xa9 c.</p>"), std::string::npos);
    EXPECT_EQ(u8(byName("b.html")->editDoc->text()), fixture("b.html"));
    EXPECT_EQ(form->LMDEdit1->editDocument(), byName("b.html")->editDoc) << "each pane shows its first tab";
    EXPECT_EQ(caption(), path("b.html") + Suffix);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    int guard = -1;
    EXPECT_TRUE(readSetting(KyFileFeature::EditorKey, KyFileFeature::ReopeningLastDocsValue, guard));
    EXPECT_EQ(guard, 0);
}

// ---- validating ----

// A tool with the real engine: its output is an unsaved version, which the tab, the caption and the
// status bar all show. Undo right after asks once whether to undo the tool (the output is unsaved
// but holds no edit of the user's to lose); answered Yes, the text before the tool is back.
TEST_F(EndToEnd, ToolOutputShowsChangedEverywhereAndUndoAsksBeforeLosingIt)
{
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    start({"a.html"});
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    fileinfoclass* before = byName("a.html");
    ASSERT_NE(before, nullptr);
    const std::u16string original = before->editDoc->text();
    EXPECT_EQ(changedPanel(), "UNCHANGED");
    form->actions.find(u"ToolsUppercase")->trigger();
    fileinfoclass* after = form->getActiveFileInfoClassPtr();
    ASSERT_NE(after, before) << status();
    EXPECT_NE(after->editDoc->text().find(u"<P>Page a.</P>"), std::u16string::npos);
    EXPECT_EQ(tabTexts(1), (Names{"a.html**"}));
    EXPECT_EQ(caption(), path("a.html") + "**" + Suffix);
    EXPECT_EQ(changedPanel(), "CHANGED");

    sandbox.boxes.boxes.clear();
    sandbox.boxes.answer(IDYES);
    form->LMDEdit1->setFocus();
    // The idle pass that comes before the user's next key enables Undo for the tool's snapshot.
    form->ApplicationEvents1Idle();
    form->actions.find(u"EditUndo")->trigger();
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Undo the last major change or tool?");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), "Are you sure you want to undo \"Uppercase\"?");
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), before);
    EXPECT_EQ(before->editDoc->text(), original);
    EXPECT_EQ(tabTexts(1), (Names{"a.html**"}));
    EXPECT_EQ(changedPanel(), "CHANGED");
}

// F6 with the real engine: the results window shows the engine's counts, the caret goes to the
// first message, Alt+Down/Alt+Up and a click walk the messages with the caret, the warning's line
// is marked yellow, and after a fix F6 counts fewer.
TEST_F(EndToEnd, F6FillsTheResultsWindowAndTheMessagesAreWalkedWithTheCaret)
{
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    start({"checked.html"});
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    // Full validation (the stored default reports errors only); flashes end soon.
    program->interfaceRecord->setDefaultJobSubtype(0);
    program->configRecord->focusTime = 200;
    fileinfoclass* page = byName("checked.html");
    ASSERT_NE(page, nullptr);
    KyResultsViews& views = form->resultsWindow->views;
    auto sheetCaption = [&](KyResultsViews::Sheet sheet) {
        return views.pageControl->tabText(views.tabIndex(sheet)).toStdString();
    };
    auto message = [](const QModelIndex& row) {
        return static_cast<const msginfoclass*>(KyResultsViews::rowData(row));
    };
    auto rowOf = [](const QAbstractItemView* list, int at) { return list->model()->index(at, 0); };
    auto caretLine = [&] {
        int line = 0, index = 0;
        form->LMDEdit1->getCursorPosition(&line, &index);
        return line + 1;
    };
    QTreeView* list = views.resultsList;
    auto selected = [&] {
        const QModelIndex row = KyResultsViews::selectedRow(list);
        return row.isValid() ? row.row() : -1;
    };

    press(Qt::Key_F6);
    ASSERT_GE(page->results, 0) << "F6 validated the page";
    EXPECT_FALSE(form->ResultsPanel->isHidden()) << "the results window shows";
    const int64_t errors = QXEGetIntegerEZ(page->results, QXEResultIntErrors);
    const int64_t warnings = QXEGetIntegerEZ(page->results, QXEResultIntWarnings);
    const int64_t all = QXEGetIntegerEZ(page->results, QXEResultIntMessages);
    EXPECT_EQ(errors, 2) << "<zz> and <yy>: an unknown element is one error each";
    EXPECT_GE(warnings, 1) << "the obsolete name beside the image";
    EXPECT_EQ(sheetCaption(KyResultsViews::MainSheet), "Main (" + std::to_string(all) + ")");
    EXPECT_EQ(sheetCaption(KyResultsViews::ErrorsSheet), "Errors (" + std::to_string(errors) + ")");
    ASSERT_EQ(list->model()->rowCount(), all);
    EXPECT_NE(status().find("#008000"), std::string::npos) << status();
    EXPECT_NE(status().find(std::to_string(errors) + " errors, " + std::to_string(warnings) + " warning"),
              std::string::npos)
        << status();
    // The first message is the error on line 6; the caret stands there, its row selected.
    ASSERT_EQ(message(rowOf(list, 0))->line, 6);
    EXPECT_EQ(message(rowOf(list, 0))->type, QXETypeError);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(caretLine(), 6);

    // Alt+Down and Alt+Up move the list's selection and the caret together.
    std::vector<int> rows;
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        press(key, Qt::AltModifier);
        rows.push_back(selected());
        ASSERT_GE(rows.back(), 0);
        EXPECT_EQ(caretLine(), message(rowOf(list, rows.back()))->line) << "row " << rows.back();
        EXPECT_EQ(page->currentMessage, message(rowOf(list, rows.back())));
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(message(rowOf(list, 1))->line, 8) << "the walk left the first line";

    // A click on the Errors row of <yy> (after the one of <zz>) jumps to its line.
    views.pageControl->setCurrentIndex(views.tabIndex(KyResultsViews::ErrorsSheet));
    QTreeView* errorRows = views.errorsList;
    ASSERT_EQ(errorRows->model()->rowCount(), errors);
    const QModelIndex second = rowOf(errorRows, 1);
    {
        // Past the jump's de-bounce on the documents' clock.
        KyFakeClock clock(KyClockService::current().milliseconds());
        clock.advance(KyResultsFeature::JumpRepeatMs + 1);
        QTest::mouseClick(errorRows->viewport(), Qt::LeftButton, {}, errorRows->visualRect(second).center());
    }
    EXPECT_EQ(caretLine(), message(second)->line);
    EXPECT_EQ(message(second)->line, 10);

    // The image's line (8) holds only a warning: it is drawn on yellow once the flashes are over.
    const int warningLine = 8;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        if (message(rowOf(list, i))->line == warningLine) {
            EXPECT_EQ(message(rowOf(list, i))->type, QXETypeWarning);
        }
    }
    KyEditView* view = form->LMDEdit1;
    const long position =
        view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(warningLine - 1));
    const long y =
        view->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, position)
        + view->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(warningLine - 1)) / 2;
    const auto lineColour = [&] {
        view->viewport()->grab();  // the first paint pushes the line colours
        const QImage image = view->viewport()->grab().toImage();
        return image.pixelColor(image.width() - 8, static_cast<int>(y));
    };
    // The flashes end after focusTime: wait for that (ten times as long at most).
    EXPECT_TRUE(QTest::qWaitFor([&] { return lineColour() == QColor(0xFF, 0xFF, 0x00); },
                                10 * program->configRecord->focusTime));
    EXPECT_FALSE(isBlank(form->grab().toImage()));

    // The fix: <zz> goes; F6 counts its error fewer.
    std::u16string text = page->editDoc->text();
    const size_t bogus = text.find(u"<zz>x</zz>");
    ASSERT_NE(bogus, std::u16string::npos);
    form->LMDEdit1->setFocus();
    page->editDoc->setText(text.substr(0, bogus) + u"x" + text.substr(bogus + 10));
    press(Qt::Key_F6);
    EXPECT_EQ(QXEGetIntegerEZ(page->results, QXEResultIntErrors), errors - 1);
    EXPECT_EQ(sheetCaption(KyResultsViews::ErrorsSheet), "Errors (" + std::to_string(errors - 1) + ")");
    EXPECT_EQ(sheetCaption(KyResultsViews::MainSheet),
              "Main (" + std::to_string(QXEGetIntegerEZ(page->results, QXEResultIntMessages)) + ")");
    EXPECT_LT(QXEGetIntegerEZ(page->results, QXEResultIntMessages), all);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
}

// F6 on a page whose style element and style attribute have faults: the Styles tab lists them
// under their categories, and a click on one puts the caret on its line.
TEST_F(EndToEnd, TheStylesTabListsThePagesCssMessagesAndJumpsToThem)
{
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    start({"styled.html"});
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    program->interfaceRecord->setDefaultJobSubtype(0);
    fileinfoclass* page = byName("styled.html");
    ASSERT_NE(page, nullptr);
    press(Qt::Key_F6);
    ASSERT_GE(page->results, 0);
    KyResultsViews& views = form->resultsWindow->views;
    views.pageControl->setCurrentIndex(views.tabIndex(KyResultsViews::StylesSheet));
    QTreeWidget* tree = views.styleTree;
    ASSERT_NE(tree, nullptr);
    std::vector<std::pair<int64_t, QTreeWidgetItem*>> rows;  // the messages' lines and their rows
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = tree->topLevelItem(c);
        EXPECT_NE(category->text(0).indexOf(QStringLiteral("Properties and values")), -1) << category->text(0).toStdString();
        for (int i = 0; i < category->childCount(); ++i) {
            const auto* m = static_cast<const msginfoclass*>(category->child(i)->data(0, KyResultsViews::RoleData).value<void*>());
            ASSERT_NE(m, nullptr);
            EXPECT_NE(m->flags & msginfoclass::FlagStyle, 0u);
            rows.emplace_back(m->line, category->child(i));
        }
    }
    ASSERT_EQ(rows.size(), 2u) << "colr in the style element, 10 px in the style attribute";
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(rows[0].first, 7);
    EXPECT_EQ(rows[1].first, 12);
    auto caretLine = [&] {
        int line = 0, index = 0;
        form->LMDEdit1->getCursorPosition(&line, &index);
        return line + 1;
    };
    for (const auto& [line, item] : rows) {
        tree->expandItem(item->parent());
        tree->scrollToItem(item);
        KyFakeClock clock(KyClockService::current().milliseconds());
        clock.advance(KyResultsFeature::JumpRepeatMs + 1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        EXPECT_EQ(caretLine(), line);
    }
}

TEST_F(EndToEnd, AClickOnADocumentStructureLineMovesTheCaretToItsElement)
{
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    start({"checked.html"});
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    fileinfoclass* page = byName("checked.html");
    ASSERT_NE(page, nullptr);
    press(Qt::Key_F6);
    ASSERT_GE(page->results, 0);
    KyResultsViews& views = form->resultsWindow->views;
    views.setActiveSheet(KyResultsViews::StructureSheet);
    page->updateResults(0x11);
    KyEditView* structure = views.structureEdit;
    auto clickLine = [&](int64_t line) {
        const long position =
            structure->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const QPoint at(
            static_cast<int>(structure->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, position)) + 4,
            static_cast<int>(structure->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, position)) + 2);
        QTest::mouseClick(structure->viewport(), Qt::LeftButton, {}, at);
    };
    auto outlineLine = [&](const std::string& tag) {
        for (int64_t i = 0; i < structure->editDocument()->lineCount(); ++i)
            if (KyWide::toUtf8(structure->editDocument()->line(i)).find(tag) != std::string::npos) return i;
        return int64_t(-1);
    };
    auto caret = [&] {
        int line = 0, index = 0;
        form->LMDEdit1->getCursorPosition(&line, &index);
        return std::pair<int, int>(line + 1, index + 1);
    };
    // The caret goes to the start tag: line and character from 1.
    const struct {
        std::string tag;
        std::pair<int, int> place;
    } cases[] = {{"<title>", {3, 7}}, {"<img>", {8, 1}}, {"<body>", {4, 1}}, {"<html", {2, 1}}};
    for (const auto& c : cases) {
        const int64_t line = outlineLine(c.tag);
        ASSERT_GE(line, 0) << c.tag;
        clickLine(line);
        EXPECT_EQ(caret(), c.place) << c.tag;
    }
}

TEST_F(EndToEnd, HelpPagesOfTheManualOpenInTheBrowserOrTheDesktops)
{
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    const std::string help = "file://" + std::string(QXE_ENGINE_DIR) + "/help/";
    {
        mwtest::FakeWebViews webViews;
        start({"checked.html"});
        ASSERT_TRUE(program->runtime.isEngineLoaded());
        program->interfaceRecord->flags2 |= interfaceclass::Flags2PreviewMode;
        // Help > Help: the browser shows the page, in browse mode.
        form->actions.find(u"HelpContents")->trigger();
        ASSERT_NE(webViews.last, nullptr);
        ASSERT_FALSE(webViews.last->navigations.empty());
        EXPECT_EQ(webViews.last->navigations.back().toString().toStdString(), help + "getting-started.html#start");
        EXPECT_TRUE(form->WebBrowserPanelSPX->isVisible());
        EXPECT_FALSE(program->interfaceRecord->flags2 & interfaceclass::Flags2PreviewMode);

        // Quick Help on the selected message (the unknown element of line 6) explains its group.
        fileinfoclass* page = byName("checked.html");
        press(Qt::Key_F6);
        ASSERT_GE(page->results, 0);
        KyResultsViews& views = form->resultsWindow->views;
        views.pageControl->setCurrentIndex(views.tabIndex(KyResultsViews::MainSheet));
        QTreeView* list = views.resultsList;
        ASSERT_GT(list->model()->rowCount(), 0);
        list->setCurrentIndex(list->model()->index(0, 0));
        ASSERT_EQ(static_cast<const msginfoclass*>(KyResultsViews::rowData(list->currentIndex()))->line, 6);
        form->actions.find(u"ResultsPopupQuickHelp")->trigger();
        EXPECT_EQ(webViews.last->navigations.back().toString().toStdString(), help + "validation.html#msg-elements");
        form.reset();
    }
    // Where no browser control can be made, the desktop's opener gets the page.
    const std::string log = (sandbox.sandbox.root / "opened.txt").string();
    const std::string opener = (sandbox.sandbox.root / "opener.sh").string();
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    const std::u16string previous = KyProcess::setDesktopOpener(KyWide::fromUtf8(opener));
    program = &sandbox.make();
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    start({"checked.html"});
    form->actions.find(u"ToolsHelp")->trigger();
    KyProcess::setDesktopOpener(previous);
    EXPECT_EQ(readFile(log), help + "editor.html#tools\n");
    EXPECT_FALSE(form->WebBrowserPanelSPX->isVisible()) << "the panel stays as it was";
}

TEST_F(EndToEnd, ConvertTextFileFormatWritesTheEncodingAndLineEndsChosenInTheEnginesDialog)
{
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    start({"checked.html"});
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    const std::string picked = path("legacy.txt");
    KyFakeDialogs dialogs;
    // Picks the file, then answers the engine's dialog: the encoding and line-end items, Convert
    // (or Cancel with -1).
    auto convert = [&](int encoding, int lineEnds) {
        KyFakeDialogs::Answer answer;
        answer.files = {KyWide::fromUtf8(picked)};
        dialogs.script.push_back(answer);
        const auto answered = mwtest::answerDialog(QStringLiteral("ConvertFormatDialog"), [=](QDialog& dialog) {
            if (encoding < 0) {
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
                return;
            }
            dialog.findChild<QComboBox*>(QStringLiteral("EncodingBox"))->setCurrentIndex(encoding);
            dialog.findChild<QComboBox*>(QStringLiteral("LineEndBox"))->setCurrentIndex(lineEnds);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
        });
        form->actions.find(u"ToolsConvert")->trigger();
        EXPECT_TRUE(*answered) << "the engine asked";
    };
    // Each case: the file's bytes, the encoding and line-end items chosen, the bytes written.
    const struct {
        std::string before;
        int encoding, lineEnds;
        std::string after;
    } cases[] = {
        {"caf\xC3\xA9\r\nna\xC3\xAFve\r\n", 4, 0, "caf\xE9\nna\xEFve\n"},                       // Windows-1252, LF
        {"caf\xE9\nx\n", 3, 1, std::string("\xFE\xFF\0c\0a\0f\0\xE9\0\r\0\n\0x\0\r\0\n", 20)},  // UTF-16 BE, CR LF
        {"a\nb\n", 1, 2,
         "\xEF\xBB\xBF"
         "a\rb\r"},  // UTF-8 with mark, CR
    };
    for (const auto& c : cases) {
        std::ofstream(picked, std::ios::binary | std::ios::trunc) << c.before;
        convert(c.encoding, c.lineEnds);
        EXPECT_EQ(readFile(picked), c.after) << c.encoding << " " << c.lineEnds;
    }
    // Characters Latin-1 cannot hold: nothing is written, and the status bar says why.
    const std::string euro = "price: 5 \xE2\x82\xAC\n";
    std::ofstream(picked, std::ios::binary | std::ios::trunc) << euro;
    convert(5, 0);
    EXPECT_EQ(readFile(picked), euro);
    EXPECT_NE(status().find("ISO-8859-1 cannot write"), std::string::npos) << status();
    // Cancel converts nothing.
    std::ofstream(picked, std::ios::binary | std::ios::trunc) << "a\r\n";
    convert(-1, 0);
    EXPECT_EQ(readFile(picked), "a\r\n");
    // The dialog starts from the last choice.
    KyFakeDialogs::Answer answer;
    answer.files = {KyWide::fromUtf8(picked)};
    dialogs.script.push_back(answer);
    int shownEncoding = -1;
    const auto answered = mwtest::answerDialog(QStringLiteral("ConvertFormatDialog"), [&](QDialog& dialog) {
        shownEncoding = dialog.findChild<QComboBox*>(QStringLiteral("EncodingBox"))->currentIndex();
        dialog.reject();
    });
    form->actions.find(u"ToolsConvert")->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(shownEncoding, 5);
}

// F6 again and again on a page with many links, as a user checks a page while mending it: what the
// window and the engine keep stays the same size (each validation hands the page's links over to
// the engine's link checker again).
TEST_F(EndToEnd, RepeatedF6OnAPageWithManyLinksKeepsTheHeapFlat)
{
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    std::string page = "<!DOCTYPE html>\n<html>\n<head><title>Links</title></head>\n<body>\n";
    for (int i = 0; i < 1500; ++i) {
        const std::string n = std::to_string(i);
        page += "<p><a href=\"chapter-" + n + ".html\">" + n + "</a> <img src=\"picture-" + n + ".png\"></p>\n";
    }
    page += "</body>\n</html>\n";
    std::ofstream(path("links.html"), std::ios::binary) << page;
    start({"links.html"});
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    program->interfaceRecord->setDefaultJobSubtype(0);
    fileinfoclass* document = byName("links.html");
    ASSERT_NE(document, nullptr);
    auto validate = [&] {
        press(Qt::Key_F6);
        // What the window's idle pass does after a validation.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form->cleanUp();
    };
    auto heapInUse = [] {
        malloc_trim(0);
        const struct mallinfo2 info = mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);
    };
    for (int i = 0; i < 4; ++i)
        validate();
    ASSERT_GE(document->results, 0);
    // An error for each image without alt, up to the engine's default limit of 1000 errors.
    ASSERT_GE(QXEGetIntegerEZ(document->results, QXEResultIntMessages), 1000) << "an error for each image";
    const double before = heapInUse();
    for (int i = 0; i < 10; ++i)
        validate();
    const double grown = heapInUse() - before;
    // Each validation kept about 1.4 MB here while the links piled up in the engine.
    EXPECT_LT(grown, 1.5e6) << "ten more validations kept " << grown / 1e6 << " MB";
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
}

}  // namespace

QM_GUI_TEST_MAIN()
