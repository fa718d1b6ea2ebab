// What shows the current document follows it. The active pane follows the focus: with a document
// selected in the second pane and the user typing there, Ctrl+S saves that document, F6 validates
// it, Ctrl+W closes it, and the caption, the CHANGED panel and the results views show it; back in
// the first pane everything shows the first pane's document again. Closing the last document
// leaves nothing of it in the views; after Save As and validations the Open Documents row shows the
// new name and counts. Real widgets offscreen, keys and clicks sent to the views, files on disk.
#include "DocumentTabsTestSupport.h"

#include "KyFakeServices.h"
#include "KyResultsViews.h"
#include "TResultsWindow.h"

#include <QTreeWidget>

#include <filesystem>

using namespace coretest;

namespace {

class CurrentDocument : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        pathA = writeDocument("a.html", "<p>a</p>\n");
        pathB = writeDocument("b.html", "<p>b <bogus>x</bogus></p>\n");
        storeLastOpenFiles({{pathA, -1}, {pathB, -1}});
        makeShownForm();
        bindSpy();
        idle(1);
        ASSERT_EQ(tabTexts(tabs(2)), (std::vector<std::string>{"a.html", "b.html"}));
        a = documentAt(1, 0);
        b = documentAt(1, 1);
    }
    // A click into a pane's text, as a user moves there.
    void clickInto(KyEditView* view) { QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }
    void press(KyEditView* view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view, key, modifiers);
    }
    static std::string onDisk(const std::u16string& path) { return readFile(KyWide::toUtf8(path)); }
    std::string title(const std::u16string& path, bool changed) const
    {
        return KyWide::toUtf8(path) + (changed ? "**" : "") + " - Quillmark Orvane 2022";
    }

    // Saving asks for an encoding while Shift is down: the keys the test sends hold none.
    KyFakeKeyState keys;
    std::u16string pathA, pathB;
    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
};

TEST_F(CurrentDocument, CommandsActOnTheDocumentOfThePaneTypedIn)
{
    // The second document in the second pane, picked with the mouse; then a click into its text.
    QTest::mouseClick(tabs(2), Qt::LeftButton, Qt::NoModifier, tabs(2)->tabRect(1).center());
    ASSERT_EQ(form->LMDEdit2->editDocument(), b->editDoc);
    ASSERT_EQ(form->LMDEdit1->editDocument(), a->editDoc);
    clickInto(form->LMDEdit2);
    EXPECT_EQ(form->activeEdit, form->LMDEdit2);
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), b);
    EXPECT_EQ(caption(), title(pathB, false));

    QTest::keyClick(form->LMDEdit2, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(form->LMDEdit2, QStringLiteral("typed"));
    EXPECT_TRUE(b->editDoc->isModified());
    EXPECT_EQ(caption(), title(pathB, true));
    EXPECT_EQ(changedPanel(), "CHANGED");

    press(form->LMDEdit2, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(onDisk(pathB), "typed<p>b <bogus>x</bogus></p>\n");
    EXPECT_EQ(onDisk(pathA), "<p>a</p>\n");
    EXPECT_FALSE(b->editDoc->isModified());
    EXPECT_EQ(caption(), title(pathB, false));
    EXPECT_EQ(changedPanel(), "UNCHANGED");

    press(form->LMDEdit2, Qt::Key_F6);
    EXPECT_GE(b->results, 0) << "F6 validates the second pane's document";
    EXPECT_LT(a->results, 0);
    KyResultsViews& views = form->resultsWindow->views;
    EXPECT_GT(views.resultsList->model()->rowCount(), 0) << "b's messages show";

    // Back in the first pane: its document is the current one again, the views follow.
    clickInto(form->LMDEdit1);
    EXPECT_EQ(form->activeEdit, form->LMDEdit1);
    EXPECT_EQ(caption(), title(pathA, false));
    EXPECT_EQ(views.resultsList->model()->rowCount(), 0) << "a was never validated";
    clickInto(form->LMDEdit2);
    EXPECT_GT(views.resultsList->model()->rowCount(), 0);

    // Ctrl+W in the second pane closes its document, not the first pane's.
    press(form->LMDEdit2, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(tabTexts(tabs(1)), std::vector<std::string>{"a.html"});
    EXPECT_EQ(tabTexts(tabs(2)), std::vector<std::string>{"a.html"});
    EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(CurrentDocument, AChangedDocumentOfTheSecondPaneIsTheOneAskedAboutAndSaved)
{
    QTest::mouseClick(tabs(2), Qt::LeftButton, Qt::NoModifier, tabs(2)->tabRect(1).center());
    clickInto(form->LMDEdit2);
    QTest::keyClick(form->LMDEdit2, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(form->LMDEdit2, QStringLiteral("more"));
    sandbox.boxes.answer(100);
    press(form->LMDEdit2, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Quillmark: Save Changes?: Save changes to \"b.html\"?"});
    EXPECT_EQ(onDisk(pathB), "more<p>b <bogus>x</bogus></p>\n");
    EXPECT_EQ(tabTexts(tabs(1)), std::vector<std::string>{"a.html"});
}

// ---- the views of the current document ----

TEST_F(CurrentDocument, ClosingTheLastDocumentLeavesNothingOfItInTheViews)
{
    clickInto(form->LMDEdit1);
    press(form->LMDEdit1, Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(tabTexts(tabs(1)), std::vector<std::string>{"b.html"});
    press(form->LMDEdit1, Qt::Key_F6);
    ASSERT_GE(b->results, 0);
    KyResultsViews& views = form->resultsWindow->views;
    ASSERT_GT(views.resultsList->model()->rowCount(), 0);
    ASSERT_FALSE(views.messageEdit->text().isEmpty()) << "the first message shows in the Message Window";
    QTest::keyClicks(form->LMDEdit1, QStringLiteral("x"));
    ASSERT_EQ(changedPanel(), "CHANGED");

    sandbox.boxes.answer(101);  // "Do&n't Save"
    press(form->LMDEdit1, Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(tabTexts(tabs(1)), std::vector<std::string>{"[Untitled]"});
    EXPECT_EQ(caption(), "[Untitled] - Quillmark Orvane 2022");
    EXPECT_EQ(changedPanel(), "UNCHANGED");
    EXPECT_EQ(views.resultsList->model()->rowCount(), 0);
    EXPECT_TRUE(views.messageEdit->text().isEmpty()) << views.messageEdit->text().toStdString();
    const std::string mainTab = views.pageControl->tabText(views.tabIndex(KyResultsViews::MainSheet)).toStdString();
    EXPECT_EQ(mainTab.find_first_of("0123456789"), std::string::npos) << "no counts on the Main tab: " << mainTab;
}

TEST_F(CurrentDocument, TheOpenDocumentsRowFollowsSaveAsAndValidation)
{
    QTreeWidget* list = form->resultsWindow->views.openedList;
    const auto row = [list](fileinfoclass* document) -> QTreeWidgetItem* {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (KyResultsViews::rowData(list->topLevelItem(i)) == document) return list->topLevelItem(i);
        return nullptr;
    };
    ASSERT_NE(row(a), nullptr);
    ASSERT_NE(row(b), nullptr);

    // F6 on b: its Results column shows the counts at once.
    form->selectTab(tabs(1), b, 0);
    press(form->LMDEdit1, Qt::Key_F6);
    ASSERT_GE(b->results, 0);
    StrStore counts;
    b->getOpenDocs_Results(counts);
    ASSERT_GT(counts.getLength(), 0u);
    EXPECT_EQ(row(b)->text(1).toStdU16String(), std::u16string(counts.c_str()));

    // Validate All: a's row too.
    press(form->LMDEdit1, Qt::Key_F6, Qt::AltModifier);
    ASSERT_GE(a->results, 0);
    a->getOpenDocs_Results(counts);
    EXPECT_EQ(row(a)->text(1).toStdU16String(), std::u16string(counts.c_str()));

    // Save As of the unchanged a: the row names the new file.
    form->selectTab(tabs(1), a, 0);
    KyFakeDialogs dialogs;
    KyFakeDialogs::Answer answer;
    const std::filesystem::path renamed = std::filesystem::path(KyWide::toUtf8(pathA)).parent_path() / "renamed.html";
    answer.files = {KyWide::fromUtf8(renamed.string())};
    dialogs.script.push_back(answer);
    press(form->LMDEdit1, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(std::filesystem::exists(renamed));
    EXPECT_EQ(row(a)->text(0).toStdString(), "renamed.html");
    EXPECT_EQ(row(a)->text(3).toStdString(), renamed.string());
    EXPECT_EQ(list->topLevelItemCount(), 2);
}

}  // namespace

QM_GUI_TEST_MAIN()
