// The Open Documents window: a click selects the row's document, a column click sorts, the popup
// enables its items by the row under it and closes or copies the path of that row's document, and
// the File menu's path commands copy a path or open the folder (through the desktop's launcher),
// refusing an Untitled document and one that is no local file; the caption counts the documents.
#include "DocumentTabsTestSupport.h"

#include "KyFakeServices.h"
#include "KyResultsViews.h"
#include "KyViewLayout.h"
#include "TResultsWindow.h"
#include "interfaceclass.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

using namespace coretest;

namespace {

// Fixture with two saved documents open in tab group 1 and the window's list already showing a row
// for each. Tests go from a document to its row through the record pointer the row carries, so
// they hold whatever order a sort or a close leaves. Commands are triggered by name, and the fakes
// show what reached the clipboard or the launcher.
class OpenDocumentsWindow : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        makeShownForm();
        pathA = writeDocument("a.html", "<p>a</p>");
        pathB = writeDocument("b.html", "<p>b</p>");
        storeLastOpenFiles({{pathA, -1}, {pathB, -1}});
        // The stored files become documents while this idle pass runs, so the records can be
        // looked up only after it.
        idle(1);
        a = documentAt(1, 0);
        b = documentAt(1, 1);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs with a
        // null document.
        ASSERT_TRUE(a && b);
        list = form->resultsWindow->views.openedList;
        ASSERT_EQ(list->topLevelItemCount(), 2);
    }
    QTreeWidgetItem* rowOf(const fileinfoclass* document) const
    {
        // Rows are compared by record address, not by name. A document with no row gives null,
        // which is how a closed one shows.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (KyResultsViews::rowData(list->topLevelItem(i)) == document) return list->topLevelItem(i);
        return nullptr;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(list->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    // The popup's enabled items when it opens over that row (null: an empty part of the list).
    std::vector<bool> popupOver(const fileinfoclass* document)
    {
        QTreeWidgetItem* row = document ? rowOf(document) : nullptr;
        // The empty part is a point 5 pixels from the left and 2 above the viewport's bottom edge.
        // It hits no row as long as the few rows end above it.
        const QPoint at = row ? list->visualItemRect(row).center() : QPoint(5, list->viewport()->height() - 2);
        // Emitting the signal presses no mouse button, so the row that a real right click would
        // make current is set by hand.
        if (row) list->setCurrentItem(row);
        Q_EMIT list->customContextMenuRequested(at);
        QMenu* popup = form->commands().menu(u"OpenDocsPopup");
        // The menu is hidden again and aboutToShow emitted by hand, so the enabled states read
        // below are those worked out for this row and not left from an earlier popup.
        popup->hide();
        Q_EMIT popup->aboutToShow();
        std::vector<bool> out;
        // The order of the result is save, close, copy path; the tests' expected vectors rely on
        // it.
        for (const char16_t* name : {u"OpenedSave", u"OpenedClose", u"OpenedCopyPath"})
            out.push_back(form->commands().find(name)->isEnabled());
        return out;
    }
    // As members, the fakes are built before SetUp makes the form and outlive TearDown, so they
    // are in place for as long as commands can run.
    KyFakeClipboard clipboard;
    KyFakeLauncher launcher;
    std::u16string pathA, pathB;
    // Borrowed pointers: the fixture never deletes them, and a test must not use one after closing
    // its document.
    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
    QTreeWidget* list = nullptr;
};

TEST_F(OpenDocumentsWindow, AClickSelectsTheRowsDocumentAndAColumnClickSorts)
{
    // Starting on the other document is what makes the click on the second row a visible change.
    ASSERT_EQ(form->getActiveFileInfoClassPtr(), a);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(rowOf(b)).center());
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), b);
    EXPECT_TRUE(form->LMDEdit1->hasFocus()) << "the editor has the focus again";

    list->header()->setSortIndicatorShown(true);
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(list->header()->sectionViewportPosition(0) + 5, 5));
    // Only the relation between the two orders counts, not which comes first: if one click gives
    // a.html, b.html, the next must give b.html, a.html.
    const std::vector<std::string> once = names();
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(list->header()->sectionViewportPosition(0) + 5, 5));
    std::vector<std::string> reversed = names();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(once, reversed) << "the second click sorts the other way";
}

// The window's caption counts the open documents after every open and close.
TEST_F(OpenDocumentsWindow, TheCaptionCountsTheDocumentsOnEveryOpenAndClose)
{
    // The flag is cleared whatever the settings held, so the command starts from a known state and
    // must leave the panel visible.
    program->interfaceRecord->flags3 &= ~interfaceclass::Flags3OpenDocumentsWindow;
    form->commands().find(u"ViewOpenDocuments")->trigger();
    QDockWidget* panel = form->OpenDockablePanelSPX;
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "(2) Open Documents");
    const std::u16string pathC = writeDocument("c.html", "<p>c</p>");
    // The count goes from 2 to 3 here, then back to 2 and 1 as the first two documents close and
    // only c.html is left. A return of 0 means success.
    ASSERT_EQ(form->file().addNewFileTab(pathC.c_str()), 0);
    EXPECT_EQ(panel->windowTitle().toStdString(), "(3) Open Documents");
    // Closing without asking keeps a question from standing between the call and the caption
    // check. The record is not touched again after this.
    ASSERT_EQ(form->file().closeFileTab(tabs(1), a, KyFileFeature::CloseWithoutAsking), 0);
    EXPECT_EQ(panel->windowTitle().toStdString(), "(2) Open Documents");
    ASSERT_EQ(form->file().closeFileTab(tabs(1), b, KyFileFeature::CloseWithoutAsking), 0);
    EXPECT_EQ(panel->windowTitle().toStdString(), "(1) Open Documents");
}

TEST_F(OpenDocumentsWindow, ThePopupActsOnTheRowUnderIt)
{
    EXPECT_EQ(popupOver(b), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(popupOver(nullptr), (std::vector<bool>{false, false, false})) << "over an empty part";

    // The popup was last opened over the empty part, so it is opened over the row again: the
    // commands below act on the row of the latest popup.
    popupOver(b);
    form->commands().find(u"OpenedCopyPath")->trigger();
    EXPECT_EQ(clipboard.content, pathB);
    EXPECT_NE(messagePanel().find("Path copied."), std::string::npos);

    // No new popup is needed, as the row is still the one chosen above. The document must leave
    // both the records and the list, which moves the other row to index 0.
    form->commands().find(u"OpenedClose")->trigger();
    EXPECT_EQ(KyGetMainWindowTabs()->documentRecords()->size(), 1u);
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(rowOf(a), list->topLevelItem(0));

    form->commands().find(u"OpenedAutoSize")->trigger();
    EXPECT_GT(list->columnWidth(0), 0);
    // Refreshing must neither double the remaining row nor lose it.
    form->commands().find(u"OpenedRefresh")->trigger();
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

TEST_F(OpenDocumentsWindow, ThePathCommandsRefuseWhatHasNoLocalPath)
{
    form->commands().find(u"FileOpenFileLocation")->trigger();
    // The folder is the path up to its last slash, without the slash: /x/y/a.html gives /x/y.
    const std::u16string folder = pathA.substr(0, pathA.rfind(u'/'));
    // Comparing the whole vector also proves that the launcher was called just once.
    EXPECT_EQ(launcher.opened, std::vector<std::u16string>{folder});
    form->commands().find(u"FileCopyPathToClipboard")->trigger();
    EXPECT_EQ(clipboard.content, pathA);

    form->file().FileNewClick(nullptr);
    fileinfoclass* untitled = form->getActiveFileInfoClassPtr();
    ASSERT_FALSE(untitled->localFile);
    // The path copied above would still be there, so the clipboard is emptied first; staying empty
    // then proves that nothing was copied.
    clipboard.content.clear();
    form->commands().find(u"FileCopyPathToClipboard")->trigger();
    EXPECT_TRUE(clipboard.content.empty());
    EXPECT_NE(messagePanel().find("Path NOT copied. Is a full path available?"), std::string::npos);
    form->commands().find(u"FileOpenFileLocation")->trigger();
    EXPECT_NE(messagePanel().find("Can't get the path. Is a full path available?"), std::string::npos);
    // The one entry is from the first document; the refused command added none.
    EXPECT_EQ(launcher.opened.size(), 1u);

    // A document whose name is an address is not a local file.
    untitled->path.setString(u"https://example.com/page.html");
    // The record is passed directly. It now has a path text but is still no local file, so this
    // refusal has another message than the one for a missing path.
    form->file().openFileLocation(untitled);
    EXPECT_NE(messagePanel().find("Not a local file."), std::string::npos) << messagePanel();
    EXPECT_EQ(launcher.opened.size(), 1u);
}

}  // namespace

QM_GUI_TEST_MAIN()
