// The Batch Wizard window's target list offscreen: rows and their order under the sort word (each
// column's first click, the reversal, unchecked results last, the array keeping its own order);
// dropped files (the question above 1,000, a dropped list); deleting a selection; the flag commands
// that change nothing; the unsaved-list question's three answers.
#include <cstdlib>
#include <filesystem>

#include "../editor/GuiTestSupport.h"
#include "../core/DialogWaiter.h"
#include "BatchWindowSupport.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

using namespace batchtest;

namespace {

using Target = BatchWizTargetClass;
constexpr unsigned int AddURL = 0x20;
constexpr unsigned int AddFolder = 0x10;
constexpr unsigned int AddFile = 0x8;

// Adds the mixed list and the sort word to the window fixture. googletest builds a new fixture
// object for each test, so the members one test changes do not reach the next; within a test the
// steps do build on each other.
class TargetListView : public BatchWindowTest {
protected:
    // Two URLs, a folder, two files; one file checked with results, one URL not processed.
    void addMixedTargets()
    {
        // The order of adding (z, y, site, b, A) differs from the sorted one (y, z, site, A, b),
        // so a view that simply showed the targets as they were added would fail the first check.
        add("http://b.example/z.html", AddURL);
        add("http://a.example/y.html", AddURL)->flags &= ~Target::FlagProcess;
        add("/srv/site", AddFolder);
        Target* checked = add("/srv/a/b.html", AddFile);
        add("/srv/a/A.html", AddFile);
        // These counts give the Results text "02e,01w,..." that the order test reads; the other
        // four targets get no results and so serve as the unchecked rows.
        checked->errorCount = 2;
        checked->warningCount = 1;
        checked->misspellingCount = 0;
        form->fillListView();
    }
    int32_t sortWord() const { return BatchWizClass::of(program->batchOptions)->sortflags; }
};

// ---- order ----

TEST_F(TargetListView, EachColumnStartsWithItsOwnDirectionAndASecondClickReverses)
{
    addMixedTargets();
    const std::vector<std::string> arrayBefore = arrayOrder();
    ASSERT_EQ(column(KyBatchTargetModel::ColumnFullTarget),
              (std::vector<std::string>{"http://a.example/y.html", "http://b.example/z.html", "/srv/site",
                                        "/srv/a/A.html", "/srv/a/b.html"}))
        << "the default word sorts by Full Target, ascending";
    struct Click {
        int column;
        // The sort word expected after the click: bit 0 is set for ascending, and one higher bit,
        // 0x2 << column, names the column. Column 2 ascending gives 0x8 + 0x1 = 0x9; column 3
        // descending gives 0x10 alone.
        int32_t word;
        std::vector<std::string> firstColumnTexts;  // the Target column after the click
    };
    // The entries are one running sequence, not separate cases: ties take over the order the
    // previous click left, so moving an entry changes the texts expected after it. For instance
    // y.html is the one target not processed; 0x4 puts it last and 0x5 first, while the other four
    // stay b, A, site, z both times.
    const Click clicks[] = {
        {0, 0x3, {"y.html", "z.html", "site", "A.html", "b.html"}},   // URLs, folders, files; ascending
        {0, 0x2, {"b.html", "A.html", "site", "z.html", "y.html"}},   // reversed
        // Rows that compare equal keep the order the view had.
        {1, 0x4, {"b.html", "A.html", "site", "z.html", "y.html"}},   // Proc starts descending: Yes first
        {1, 0x5, {"y.html", "b.html", "A.html", "site", "z.html"}},
        {2, 0x9, {"site", "b.html", "A.html", "y.html", "z.html"}},   // Flags ascending: "D" < "F" < "U"
        {3, 0x10, {"b.html", "site", "A.html", "y.html", "z.html"}},  // Results descending, unchecked last
        {3, 0x11, {"b.html", "site", "A.html", "y.html", "z.html"}},  // ascending, unchecked still last
        {4, 0x21, {"y.html", "z.html", "site", "A.html", "b.html"}},
        {4, 0x20, {"b.html", "A.html", "site", "z.html", "y.html"}},
    };
    for (const Click& click : clicks) {
        form->TargetListViewColumnClick(click.column);
        EXPECT_EQ(sortWord(), click.word) << "column " << click.column;
        EXPECT_EQ(column(KyBatchTargetModel::ColumnTarget), click.firstColumnTexts) << "word " << click.word;
    }
    EXPECT_EQ(arrayOrder(), arrayBefore) << "the array keeps the target order whatever the view shows";
    // The last click left Full Target descending (b, A, site, z, y), so row 0 is the checked file
    // and row 2 the folder.
    EXPECT_EQ(column(KyBatchTargetModel::ColumnResults)[0], "02e,01w,00b,00m");
    EXPECT_EQ(column(KyBatchTargetModel::ColumnFlags)[2], "D");

    // The header's own click goes the same way.
    QHeaderView* header = form->TargetListView->header();
    // A few pixels inside the section, since a press on a header border can start a resize instead
    // of a click.
    const int x = header->sectionViewportPosition(KyBatchTargetModel::ColumnProc) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    // The word stood at 0x20, another column, so this counts as a first click on Proc and gives
    // descending, as in the table.
    EXPECT_EQ(sortWord(), 0x4);
    EXPECT_EQ(status(), "5 targets.");
}

TEST_F(TargetListView, TenThousandRowsFillAndSortAndAddedTargetsTakeTheirPlace)
{
    // Numbers from 10000 to 19999 all have five digits, so text order equals number order; the
    // rows expected below rest on that.
    for (int i = 0; i < 10000; ++i)
        BatchWizardJobClass::addTarget(nullptr, &list(), w("/big/p" + std::to_string(10000 + i) + ".html").c_str(),
                                       AddFile | BatchWizardJobClass::AddNoWindow);
    form->fillListView();
    EXPECT_EQ(form->targetModel->rowCount(), 10000);
    form->TargetListViewColumnClick(KyBatchTargetModel::ColumnFullTarget);  // now descending
    EXPECT_EQ(column(KyBatchTargetModel::ColumnTarget).front(), "p19999.html");
    // A target added for the window is placed by the current word at once.
    add("/big/p15000x.html", AddFile);
    EXPECT_EQ(form->targetModel->rowCount(), 10001);
    // Descending, p19999 is row 0 and p15001 row 4998. "p15000x" sorts above "p15000." because x
    // comes after the dot, so the new target takes row 4999 and pushes p15000.html to 5000.
    EXPECT_EQ(column(KyBatchTargetModel::ColumnTarget)[4999], "p15000x.html");
}

// ---- drops ----

TEST_F(TargetListView, MoreThanAThousandDroppedFilesAskFirst)
{
    QStringList thousand;
    for (int i = 0; i < 1000; ++i) thousand.push_back(QStringLiteral("/drop/a%1.html").arg(i));
    form->addDroppedFiles(thousand);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(list().size(), 1000u);
    EXPECT_FALSE(list().isSaved());

    QStringList more;
    for (int i = 0; i < 1001; ++i) more.push_back(QStringLiteral("/drop/b%1.html").arg(i));
    sandbox.boxes.answer(IDNO);
    form->addDroppedFiles(more);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark Batch Wizard: Add 1001 targets?");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction),
              "You dropped 1001 files onto the Batch Wizard. Are you sure you want to add all these as targets?");
    EXPECT_EQ(list().size(), 1000u);
    sandbox.boxes.answer(IDYES);
    form->addDroppedFiles(more);
    EXPECT_EQ(list().size(), 2001u);
    EXPECT_EQ(form->targetModel->rowCount(), 2001);
    EXPECT_EQ(status(), "2001 targets.");
}

TEST_F(TargetListView, ADroppedListOpensAloneAndIsATargetAmongOthers)
{
    BatchWizTargetList saved(true);
    for (const char16_t* path : {u"/site/page0.html", u"/site/page1.html"})
        BatchWizardJobClass::addTarget(nullptr, &saved, path, AddFile | BatchWizardJobClass::AddNoWindow);
    StrStore file(w(temp("Site.LST")).c_str());
    ASSERT_EQ(BatchWizTargetClass::saveArray(saved, file, BatchWizTargetClass::ListWriteXML), 0);

    // A desktop drop of URLs: a path longer than 255 characters is taken whole.
    const std::string longName = "/drop/" + std::string(300, 'n') + ".html";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(temp("Site.LST"))),
                  QUrl::fromLocalFile(QString::fromStdString(longName))});
    // Dropped together with another file, the list file is added as a target and is not opened.
    // The long name comes first in the array though it was dropped second.
    form->addDroppedFiles(TBatchWizardForm::droppedPaths(data));
    QMimeData text;
    // Plain text gives one path per line: the blanks around the second are trimmed and the empty
    // line gives nothing. droppedPaths just reads the data; the target list is unchanged by it.
    text.setText(QStringLiteral("/t/one.html\n  http://t.example/two.html \n\n"));
    EXPECT_EQ(TBatchWizardForm::droppedPaths(text),
              (QStringList{QStringLiteral("/t/one.html"), QStringLiteral("http://t.example/two.html")}));
    EXPECT_EQ(arrayOrder(), (std::vector<std::string>{longName, temp("Site.LST")}));

    // Opening a list replaces the current one, so the two targets are marked saved first; an
    // unsaved list is what checkSaved asks about.
    list().setSaved(true);
    // Alone, the same path is opened: its two pages take the place of the former targets, and it
    // becomes the open list file named in the title.
    form->addDroppedFiles({QString::fromStdString(temp("Site.LST"))});
    EXPECT_EQ(arrayOrder(), (std::vector<std::string>{"/site/page0.html", "/site/page1.html"}));
    EXPECT_EQ(u8(BatchWizClass::of(program->batchOptions)->openListFile), temp("Site.LST"));
    EXPECT_EQ(title(), temp("Site.LST") + " - Batch Wizard - Quillmark Orvane");
}

// ---- delete ----

TEST_F(TargetListView, DeletingKeepsTheRowAtTheFirstIndexSelectedOrTheNewLastRow)
{
    for (const char* path : {"/d/1.html", "/d/2.html", "/d/3.html", "/d/4.html", "/d/5.html"}) add(path, AddFile);
    list().setSaved(true);
    form->KySelectTab(TBatchWizardForm::PageTargets);

    form->TargetDeleteClick();
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: First Select Targets to Delete");

    struct Step {
        std::vector<int> selected;
        // 100 is the button that deletes; 101 and IDCANCEL both leave rows and selection as they
        // were.
        int answer;
        std::string caption;
        std::vector<std::string> left;
        std::vector<int> selectedAfter;
    };
    // Each step starts from the rows the one before left. Deleting rows 1 and 2 of five leaves 1,
    // 4, 5 and selects row 1, now 4.html; deleting row 2 then leaves two rows, so the selection
    // falls back to the new last row, 1. Emptying the list leaves no selection.
    const Step steps[] = {
        {{1, 2}, 101, "Quillmark: Delete 2 Selected Targets?", {"1.html", "2.html", "3.html", "4.html", "5.html"}, {1, 2}},
        {{1, 2}, IDCANCEL, "Quillmark: Delete 2 Selected Targets?", {"1.html", "2.html", "3.html", "4.html", "5.html"},
         {1, 2}},
        {{1, 2}, 100, "Quillmark: Delete 2 Selected Targets?", {"1.html", "4.html", "5.html"}, {1}},
        {{2}, 100, "Quillmark: Delete Target?", {"1.html", "4.html"}, {1}},
        {{0, 1}, 100, "Quillmark: Delete 2 Selected Targets?", {}, {}},
    };
    for (const Step& step : steps) {
        sandbox.boxes.boxes.clear();
        selectRows(step.selected);
        sandbox.boxes.answer(step.answer);
        form->TargetDeleteClick();
        ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
        EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), step.caption);
        EXPECT_EQ(column(KyBatchTargetModel::ColumnTarget), step.left);
        EXPECT_EQ(selectedRows(), step.selectedAfter);
        EXPECT_EQ(list().size(), step.left.size());
    }
    EXPECT_FALSE(list().isSaved());
    EXPECT_EQ(status(), "0 targets.");
}

// ---- flags ----

TEST_F(TargetListView, FlagCommandsThatChangeNothingLeaveTheListSaved)
{
    add("/f/a.html", AddFile)->flags &= ~Target::FlagProcess;
    add("/f/b.html", AddFile)->flags &= ~Target::FlagProcess;
    add("/f/dir", AddFolder)->flags &= ~Target::FlagProcess;
    form->fillListView();
    list().setSaved(true);
    selectRows({1, 2});  // the two files (folders sort first)
    form->WizardPopupSetIFlagClick(true);  // no folder selected
    form->action("TargetAllNotProcess")->trigger();
    form->TargetAllProcessClick(false);
    EXPECT_TRUE(list().isSaved());

    // The process flag of the selection, the I flag of its folder, the N flag of every kind.
    selectRows({0, 1, 2});
    form->action("SetProcesstoYes1")->trigger();
    form->action("SetIFlagIncludeSubdirectories1")->trigger();
    form->action("SetNFlagNeverValidateTarget1")->trigger();
    EXPECT_EQ(column(KyBatchTargetModel::ColumnProc), (std::vector<std::string>{"Yes", "Yes", "Yes"}));
    EXPECT_EQ(column(KyBatchTargetModel::ColumnFlags), (std::vector<std::string>{"DIN", "FN", "FN"}));
    EXPECT_FALSE(list().isSaved());
}

// ---- the unsaved-list question ----

TEST_F(TargetListView, CheckSavedCancelsDiscardsOrSaves)
{
    struct Case {
        int answer;
        std::string fileChosen;  // empty: the save dialog is cancelled
        // 0 lets the caller go on, 1 stops it. Discarding (101) gives 0 with the list still
        // unsaved; choosing to save (100) and then cancelling the file dialog gives 1, like
        // cancelling the question.
        int result;
        bool savedAfter;
    };
    const Case cases[] = {
        {IDCANCEL, "", 1, false},
        {101, "", 0, false},
        {100, "", 1, false},
        {100, "chosen.lst", 0, true},
    };
    for (const Case& c : cases) {
        add("/c/a.html", AddFile);
        // With no list file open, saving has to ask for a name, which brings the scripted file
        // dialog in.
        BatchWizClass::of(program->batchOptions)->openListFile.setString(u"");
        ASSERT_FALSE(list().isSaved());
        sandbox.boxes.boxes.clear();
        sandbox.boxes.answer(c.answer);
        dialogs->answer = c.fileChosen.empty() ? "" : temp(c.fileChosen);
        EXPECT_EQ(form->checkSaved(), c.result) << c.answer;
        ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
        EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Save Batch Wizard Target List?");
        EXPECT_EQ(u8(sandbox.boxes.boxes[0].footer), "Changes will be lost if not saved.");
        EXPECT_EQ(list().isSaved(), c.savedAfter);
        if (c.savedAfter) {
            EXPECT_TRUE(std::filesystem::exists(temp(c.fileChosen)));
            EXPECT_EQ(title(), temp(c.fileChosen) + " - Batch Wizard - Quillmark Orvane");
        }
        list().setSaved(false);
    }
    // A saved list asks nothing.
    list().setSaved(true);
    sandbox.boxes.boxes.clear();
    EXPECT_EQ(form->checkSaved(), 0);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
}

// ---- the real dialog ----

// Add Folder through the desktop's own folder dialog (no fake): the folder typed into it becomes a
// target, and the next choice starts there.
TEST_F(TargetListView, AddFolderThroughTheRealDialogAddsTheTypedFolder)
{
    const std::string folder = temp("site");
    std::filesystem::create_directories(folder);
    // The dialog starts in this directory, which is how the bare name "site" typed into it leads
    // to the folder above.
    BatchWizClass::of(program->batchOptions)->lastAddDirectory.setString(w(temp("")).c_str());
    KyDialogs* scripted = KyDialogs::install(nullptr);
    bool shown = false;
    coretest::answerNextFileDialog(QStringLiteral("site"), shown);
    form->action("TargetAddFolder")->trigger();
    // Put back ahead of the ASSERTs, since a failing one leaves the test at once and the scripted
    // dialogs would stay uninstalled.
    KyDialogs::install(scripted);
    ASSERT_TRUE(shown);
    ASSERT_EQ(list().size(), 1u);
    // rfind(folder, 0) == 0 tests for a prefix, so a separator after the folder name does not
    // matter.
    EXPECT_EQ(u8(list().at(0)->target).rfind(folder, 0), 0u) << u8(list().at(0)->target);
    EXPECT_EQ(u8(BatchWizClass::of(program->batchOptions)->lastAddDirectory).rfind(folder, 0), 0u);
}

}  // namespace

QM_GUI_TEST_MAIN()
