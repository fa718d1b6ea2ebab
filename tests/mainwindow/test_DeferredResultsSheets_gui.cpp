// The editor's own start leaves the views of the results window's hidden sheets: every sheet and
// tab is there, the Main list, the Message Window, the open-documents list and the Document
// Structure view too; the others come when a sheet shows or with the first idle pass of a run that
// goes on, placed and bound as a window made whole would have them; a start that only closes
// never makes them.
#include "MainWindowTestSupport.h"
#include "KyEditView.h"
#include "KyResultsViews.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

using namespace coretest;

namespace {

using Sheet = KyResultsViews::Sheet;

class DeferredResultsSheets : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        TQMVQEForm::deferResultsSheets = true;
    }
    void TearDown() override
    {
        TQMVQEForm::deferResultsSheets = false;
        MainWindowTest::TearDown();
    }
    KyResultsViews& views() { return form->resultsWindow->views; }

    // The views a sheet holds, by class name (the Links sheet holds an empty page).
    static QStringList content(const KyResultsViews& v, Sheet sheet)
    {
        QStringList names;
        for (QWidget* child : v.sheets[sheet]->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            names << QString::fromLatin1(child->metaObject()->className());
        return names;
    }
    static std::vector<QObject*> deferred(const KyResultsViews& v)
    {
        return {v.errorsList, v.warningsList, v.lineList, v.groupedTree, v.accessibilityTree, v.styleTree,
                v.tagCountList, v.structureEdit, v.structureSplitter, v.progressEdit};
    }
};

TEST_F(DeferredResultsSheets, OnlyTheViewsOnShowAreMadeWithTheWindow)
{
    form = std::make_unique<TQMVQEForm>();
    EXPECT_FALSE(form->resultsWindow->viewsComplete());
    for (QObject* view : deferred(views())) EXPECT_EQ(view, nullptr);
    for (QObject* view : std::initializer_list<QObject*>{views().resultsList, views().messageEdit, views().openedList,
                                                         views().structureEdit2, views().messagesPanel})
        EXPECT_NE(view, nullptr);
    ASSERT_EQ(views().pageControl->count(), 11);
    EXPECT_EQ(views().pageControl->tabText(1), QStringLiteral("Errors ()"));
    EXPECT_EQ(views().activeSheet(), KyResultsViews::MainSheet);
    EXPECT_TRUE(views().sheets[KyResultsViews::ErrorsSheet]->findChildren<QWidget*>().isEmpty());
}

TEST_F(DeferredResultsSheets, TheFirstIdlePassMakesThemAsAWholeWindowHasThem)
{
    TQMVQEForm::deferResultsSheets = false;
    auto whole = std::make_unique<TQMVQEForm>();
    std::vector<QStringList> expected;
    for (int s = 0; s < KyResultsViews::SheetCount; ++s)
        expected.push_back(content(whole->resultsWindow->views, static_cast<Sheet>(s)));
    const bool responseReadOnly = whole->resultsWindow->views.progressEdit->isReadOnly();
    whole.reset();

    TQMVQEForm::deferResultsSheets = true;
    form = std::make_unique<TQMVQEForm>();
    idle(1);
    ASSERT_TRUE(form->resultsWindow->viewsComplete());
    for (int s = 0; s < KyResultsViews::SheetCount; ++s)
        EXPECT_EQ(content(views(), static_cast<Sheet>(s)), expected[static_cast<size_t>(s)]) << "sheet " << s;
    for (QObject* view : deferred(views())) ASSERT_NE(view, nullptr);
    // Bound as the navigation binds the views of a whole window: once each.
    for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{views().resultsList, views().errorsList,
                                                                             views().groupedTree, views().styleTree})
        EXPECT_TRUE(list->property("NavigationHooked").toBool());
    EXPECT_TRUE(views().structureEdit->property("NavigationHooked").toBool());
    EXPECT_EQ(form->resultsWindow->completeViews(), false) << "made once";
    // The response view shows a text of its own, as in a whole window.
    EXPECT_NE(views().progressEdit->editDocument(), nullptr);
    EXPECT_EQ(views().progressEdit->isReadOnly(), responseReadOnly);
    // A header click sorts through the record the list shows, as in a whole window.
    EXPECT_TRUE(views().errorsList->header()->sectionsClickable());
    EXPECT_TRUE(views().tagCountList->header()->sectionsClickable());
}

TEST_F(DeferredResultsSheets, ASheetThatShowsMakesThemBeforeTheWindowHearsOfIt)
{
    form = std::make_unique<TQMVQEForm>();
    form->show();
    views().setActiveSheet(KyResultsViews::ErrorsSheet);
    EXPECT_TRUE(form->resultsWindow->viewsComplete());
    EXPECT_EQ(views().activeSheet(), KyResultsViews::ErrorsSheet);
    EXPECT_TRUE(views().errorsList->isVisible());
    views().setActiveSheet(KyResultsViews::MainSheet);
    EXPECT_FALSE(views().errorsList->isVisible());
    EXPECT_TRUE(views().resultsList->isVisible());
}

TEST_F(DeferredResultsSheets, AStartThatOnlyClosesNeverMakesThem)
{
    program->runtime.addCommand(u"-Quit", 0);
    form = std::make_unique<TQMVQEForm>();
    form->show();
    idle(2);
    EXPECT_FALSE(form->isVisible()) << "closed";
    EXPECT_GE(closeQueries, 1);
    EXPECT_FALSE(form->resultsWindow->viewsComplete());
    form.reset();   // goes without them
}

TEST_F(DeferredResultsSheets, AQueueThatGoesOnMakesThemBeforeItsFirstCommand)
{
    bool completeWhenRun = false;
    QMVGetEditorLinks().processCommands = [&] {
        completeWhenRun = form->resultsWindow->viewsComplete();
        program->runtime.clearCommands();
    };
    program->runtime.addCommand(u"page.html", 0);
    program->runtime.addCommand(u"-Quit", 0);
    form = std::make_unique<TQMVQEForm>();
    idle(1);
    EXPECT_TRUE(completeWhenRun);
}

}  // namespace

QM_GUI_TEST_MAIN()
