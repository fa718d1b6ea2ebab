// A run of opens (reopening, the start-up file list) leaves the window as the same opens one by one
// would: the tabs of both panes, the selected tab and the document shown, the caption, the message
// panel and the Open Documents rows in their order. Meanwhile the tab rows are hidden and the status
// bar paints nothing at once; a dialog of the run sees the rows, and so does a document validated as
// it opens.
#include "DocumentTabsTestSupport.h"
#include "KyViewLayout.h"

#include "AddNewFileTabArgsClass.h"
#include "KyEditView.h"
#include "KyMessageBox.h"
#include "KyResultsViews.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"

#include <QTreeWidget>

using namespace coretest;

namespace {

using Args = AddNewFileTabArgsClass;

// What the window shows after the opens.
struct Shown {
    // Tab texts from left to right, so a changed order counts as a difference as much as a lost
    // tab.
    std::vector<std::string> pane1, pane2;
    int selected1 = -1, selected2 = -1;
    // Path of the record whose document the editor holds; stays empty when no record matches.
    std::string shownDocument;
    std::string caption;
    std::string message;
    std::vector<std::string> openRows;
    bool rowsVisible = false;
    int tabsShown = 0;  // tabs shown in both rows
    // Covers each member by itself; a field added here must be added to the printing below by
    // hand, or a mismatch in it fails without being seen in the output.
    bool operator==(const Shown&) const = default;
};

// GoogleTest prints both sides of a failed EXPECT_EQ through this.
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    out << "pane1:";
    for (const std::string& t : s.pane1) out << " " << t;
    out << " | selected " << s.selected1 << "/" << s.selected2 << " | shown " << s.shownDocument << " | caption "
        << s.caption << " | message " << s.message << " | rows:";
    for (const std::string& r : s.openRows) out << " " << r;
    return out << " | visible " << s.rowsVisible << " | tabs shown " << s.tabsShown;
}

class OpenRun : public mwtest::DocumentTabsTest {
protected:
    // Gives each pass a window without earlier tabs. If a form exists, it is destroyed before
    // program is pointed at a new sandbox; without one, the current program is used. The split
    // view flag is set before the form is made.
    void freshWindow()
    {
        if (form) {
            form.reset();
            program = &sandbox.make();
            mwtest::useSpyEngine(*program);
        }
        // Both panes' tab rows show: split view.
        program->interfaceRecord->flags40 |= interfaceclass::Flags40SplitView;
        makeShownForm();
    }
    // The names are deliberately out of alphabetical order, so that rows or tabs sorted by name
    // cannot pass for rows in order of opening.
    std::vector<std::u16string> files()
    {
        std::vector<std::u16string> out;
        for (const char* name : {"c.html", "a.html", "e.html", "b.html", "d.html"})
            out.push_back(writeDocument(name, std::string("<p>") + name + "</p>"));
        return out;
    }
    // Returns the result of addNewFileTab: the tests expect 0 for an opened file and -6 for a
    // missing one.
    int open(const std::u16string& file, unsigned int flags)
    {
        Args request;
        request.set_filename(file.c_str());
        request.flags = flags;
        return form->file().addNewFileTab(request);
    }
    // Copies everything into plain values, so the result can still be compared after the window it
    // came from is gone.
    Shown shown()
    {
        Shown s;
        s.pane1 = tabTexts(tabs(1));
        s.pane2 = tabTexts(tabs(2));
        s.selected1 = tabs(1)->currentIndex();
        s.selected2 = tabs(2)->currentIndex();
        for (size_t i = 0; i < KyGetMainWindowTabs()->documentRecords()->size(); ++i) {
            // Records are matched to the editor by document pointer, not by path or selected tab,
            // so this tells what is really displayed even if the selection disagrees.
            fileinfoclass* document = KyGetMainWindowTabs()->documentRecords()->at(i);
            if (document->editDoc == form->LMDEdit1->editDocument()) s.shownDocument = u8(document->path);
        }
        s.caption = caption();
        s.message = messagePanel();
        QTreeWidget* list = form->resultsWindow->views.openedList;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            s.openRows.push_back(list->topLevelItem(i)->text(0).toStdString());
        s.rowsVisible = tabs(1)->isVisible() && tabs(2)->isVisible();
        // Counts each tab's own visible flag, which is separate from the visibility of the row: a
        // tab left hidden in a visible row lowers the sum.
        for (int pane : {1, 2})
            for (int i = 0; i < tabs(pane)->count(); ++i) s.tabsShown += tabs(pane)->isTabVisible(i) ? 1 : 0;
        return s;
    }
};

TEST_F(OpenRun, EndsAsTheSameOpensOneByOne)
{
    const std::vector<std::u16string> list = files();
    for (const unsigned int flags : {0u, KyFileFeature::ReopenRequestFlags}) {
        SCOPED_TRACE(flags);
        freshWindow();
        for (const std::u16string& file : list) ASSERT_EQ(open(file, flags), 0);
        const Shown oneByOne = shown();

        freshWindow();
        // Set inside the block, because the run ends with the guard's scope and the rows are back
        // after it.
        bool hiddenMeanwhile = false;
        {
            const KyOpenRunGuard run(form.get());
            for (const std::u16string& file : list) ASSERT_EQ(open(file, flags), 0);
            hiddenMeanwhile = !tabs(1)->isVisible() && !tabs(2)->isVisible();
            EXPECT_EQ(tabs(1)->count(), 5) << "the tabs are there, only not shown";
        }
        EXPECT_TRUE(hiddenMeanwhile);
        EXPECT_EQ(shown(), oneByOne);
        // The reference is checked on its own too, since two equally empty windows would also
        // compare equal.
        EXPECT_EQ(oneByOne.pane1, (std::vector<std::string>{"c.html", "a.html", "e.html", "b.html", "d.html"}));
        EXPECT_TRUE(oneByOne.rowsVisible);
        // Five documents with a tab in each of two panes: 5 x 2 = 10.
        EXPECT_EQ(oneByOne.tabsShown, 10);
        if (flags == 0) {
            // The record holds a path, so the name is searched for in it.
            EXPECT_NE(oneByOne.shownDocument.find("d.html"), std::string::npos) << "the last one shows";
        }
    }
}

TEST_F(OpenRun, RunsNestAndOnlyTheOutermostEndsThem)
{
    const std::vector<std::u16string> list = files();
    freshWindow();
    {
        const KyOpenRunGuard outer(form.get());
        {
            const KyOpenRunGuard inner(form.get());
            ASSERT_EQ(open(list[0], 0), 0);
        }
        // The inner guard is gone here, yet the run goes on and the next open still belongs to it.
        EXPECT_TRUE(form->file().inOpenRun());
        EXPECT_FALSE(tabs(1)->isVisible());
        ASSERT_EQ(open(list[1], 0), 0);
    }
    EXPECT_FALSE(form->file().inOpenRun());
    EXPECT_TRUE(tabs(1)->isVisible());
    // Index 1 is list[1], opened after the inner guard ended; tab and editor must both have
    // followed it.
    EXPECT_EQ(tabs(1)->currentIndex(), 1);
    EXPECT_EQ(form->LMDEdit1->editDocument(), KyGetMainWindowTabs()->documentRecords()->at(1)->editDoc);
}

TEST_F(OpenRun, ADialogAndAValidationSeeTheTabRows)
{
    const std::vector<std::u16string> list = files();
    freshWindow();
    // One entry per box, so the comparison at the end also proves that exactly one box appeared.
    std::vector<bool> visibleAtBox;
    const KyMessageBoxHandler previous = KyMessageBoxSetHandler([&](KyMessageBoxContent&) {
        // Shown and measured: every tab has its width.
        bool measured = true;
        // A row can be visible before its tabs are laid out, hence the check of widths as well.
        for (int i = 0; i < tabs(1)->count(); ++i) measured = measured && tabs(1)->tabRect(i).width() > 0;
        visibleAtBox.push_back(tabs(1)->isVisible() && measured);
        return IDCANCEL;
    });
    {
        const KyOpenRunGuard run(form.get());
        ASSERT_EQ(open(list[0], KyFileFeature::ReopenRequestFlags), 0);
        ASSERT_EQ(open(list[2], KyFileFeature::ReopenRequestFlags), 0);
        // Proves the row was still hidden just before the failing open, so the box itself must
        // bring it up.
        EXPECT_FALSE(tabs(1)->isVisible());
        // Only gone.html is written; the path with the suffix names no file, so the load fails.
        EXPECT_EQ(open(writeDocument("gone.html", "") + u"-missing", Args::FlagNoTypeCheck), -6);
        // A document validated as it opens is shown with its tab at once.
        program->interfaceRecord->flags2 |= 0x2;
        ASSERT_EQ(open(list[1], Args::FlagNoTypeCheck), 0);
        EXPECT_TRUE(tabs(1)->isVisible());
        // Index 2, because the failed open left no record: c.html is 0, e.html 1, a.html 2.
        EXPECT_EQ(form->LMDEdit1->editDocument(), KyGetMainWindowTabs()->documentRecords()->at(2)->editDoc);
    }
    KyMessageBoxSetHandler(previous);
    EXPECT_EQ(visibleAtBox, std::vector<bool>{true}) << "the load failure's box";
    EXPECT_TRUE(tabs(1)->isVisible());
    EXPECT_EQ(tabTexts(tabs(1)), (std::vector<std::string>{"c.html", "e.html", "a.html"}));
    // The row being visible says nothing about single tabs, so each one is checked after the
    // interrupted run.
    for (int i = 0; i < tabs(1)->count(); ++i) EXPECT_TRUE(tabs(1)->isTabVisible(i)) << i;
}

}  // namespace

QM_GUI_TEST_MAIN()
