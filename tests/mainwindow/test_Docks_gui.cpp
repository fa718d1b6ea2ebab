// The frame's docks and splitters: which window each dock takes and the size it arrives with, the
// results splitter's limits, the Links columns' widths, the Validate button's fixed items, the
// toolbar lock before and after start-up stage 5, a toolbar moved during start-up not counting as
// moved, and a dock closed by the user clearing its bit.
#include "MainWindowTestSupport.h"

#include "KyActionRegistry.h"
#include "KyClockService.h"
#include "KyException.h"
#include "interfaceclass.h"

#include "KyDocks.h"
#include "KyViewLayout.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>

#include <string>
#include <vector>

using namespace coretest;

namespace {

using D = KyDocks;
using Site = KyDocks::Site;
using Win = KyDocks::Window;

// Pure table test of the rule function, with no window built. The pairs show that the answer
// depends on both sides: the shell is refused at the editors' top and bottom but taken at their
// left, and the browser is refused by the menu bar but taken at the bottom and the right.
TEST(DockRules, EachDockTakesItsWindows)
{
    struct Case {
        Site site;
        Win window;
        bool accepted;
    };
    const Case cases[] = {
        {Site::MenuBar, Win::WebBrowser, false},   {Site::MenuBar, Win::Other, true},
        {Site::EditorTop, Win::Shell, false},      {Site::EditorBottom, Win::Shell, false},
        {Site::EditorBottom, Win::WebBrowser, true}, {Site::EditorLeft, Win::Shell, true},
        {Site::EditorRight, Win::WebBrowser, true}, {Site::EditorToolbar, Win::EditorToolbar, true},
        {Site::EditorToolbar, Win::Other, false},  {Site::ResultsRight, Win::MessageWindow, true},
        {Site::ResultsLeft, Win::Other, false},    {Site::LinksToolbar, Win::LinksToolbar, true},
        {Site::LinksToolbar, Win::EditorToolbar, false},
    };
    // The enum values are printed as plain integers, because a scoped enum has no stream output of
    // its own. A failure message therefore gives positions in Site and Window, not names.
    for (const Case& c : cases)
        EXPECT_EQ(D::accepts(c.site, c.window), c.accepted)
            << static_cast<int>(c.site) << " takes " << static_cast<int>(c.window);
}

// Top and bottom sites take a share of the height, left and right ones a share of the width. The
// browser gets half (600 gives 300, 1000 gives 500), other windows a quarter (800 gives 200). The
// Message Window at the bottom gets 15 percent: 500 gives 75, raised to 100, or to 150 at 144 dpi,
// while a height of 150 gives 22 and stays there. The answer is -1 where no size applies: for a
// window the site refuses, and also for a toolbar in its own accepted site.
TEST(DockRules, AWindowArrivesWithItsDefaultSize)
{
    struct Case {
        Site site;
        Win window;
        int width, height, dpi, size;
    };
    const Case cases[] = {
        {Site::EditorTop, Win::WebBrowser, 900, 600, 96, 300},
        {Site::EditorBottom, Win::MessageWindow, 900, 500, 96, 100},   // 75 raised to the smallest
        {Site::EditorBottom, Win::MessageWindow, 900, 150, 96, 22},    // too little room for the smallest
        {Site::EditorBottom, Win::MessageWindow, 900, 500, 144, 150},  // the smallest scaled
        {Site::EditorBottom, Win::Other, 900, 800, 96, 200},
        {Site::EditorRight, Win::WebBrowser, 1000, 600, 96, 500},
        {Site::EditorLeft, Win::Other, 1000, 600, 96, 250},
        {Site::MenuBar, Win::Other, 1000, 600, 96, 150},
        {Site::ResultsRight, Win::MessageWindow, 800, 200, 96, 200},
        {Site::EditorTop, Win::Shell, 900, 600, 96, -1},
        {Site::EditorToolbar, Win::EditorToolbar, 900, 600, 96, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(D::defaultDockedSize(c.site, c.window, c.width, c.height, c.dpi), c.size)
            << static_cast<int>(c.site) << "/" << static_cast<int>(c.window) << " in " << c.width << "x" << c.height;
}

// The arguments are the wanted height and the whole height. 150 is raised to the floor of 200, 300
// lies between the limits and passes unchanged, and 900 is cut to 850, which is 85 percent of
// 1000.
TEST(DockRules, TheResultsWindowKeepsItsLimits)
{
    EXPECT_EQ(D::limitResultsHeight(150, 1000), 200);
    EXPECT_EQ(D::limitResultsHeight(300, 1000), 300);
    EXPECT_EQ(D::limitResultsHeight(900, 1000), 850);
}

// The arguments are column, shown, present width and dpi. A shown column with a width keeps it,
// and a hidden one goes to 0. A shown column of width 0 gets its default scaled by dpi, so column
// 1 with a default of 150 becomes 150 * 144 / 96 = 225. The answer -1 tells the caller to leave
// the column alone.
TEST(DockRules, LinksColumnsKeepAUsersWidthAndScaleTheirDefault)
{
    EXPECT_EQ(D::linksColumnWidth(1, true, 80, 96), 80);
    EXPECT_EQ(D::linksColumnWidth(1, false, 80, 96), 0);
    EXPECT_EQ(D::linksColumnWidth(1, true, 0, 144), 225);
    EXPECT_EQ(D::linksColumnWidth(7, true, 0, 96), 600);
    EXPECT_EQ(D::linksColumnWidth(3, false, 80, 96), -1) << "column 3 is never touched";

    QTreeWidget list;
    list.setColumnCount(8);
    QHeaderView* header = list.header();
    // Without this the last section would stretch to fill the header, and widths would no longer
    // be just what the test and updateLinksColumns set.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    // Every column starts at 0 so that a default is recognisable: column 6 can only reach 150
    // through the update. Columns 1 and 3 then get widths that match no default, 80 as a user's
    // width and 33 as one that must survive untouched.
    for (int column = 0; column < 8; ++column) header->resizeSection(column, 0);
    header->resizeSection(1, 80);
    header->resizeSection(3, 33);
    // Columns 1, 3 (never touched) and 6 shown; 0 hidden.
    D::updateLinksColumns(header, interfaceclass::Flags3ContentTypeColumn, interfaceclass::Flags4LinkColumn, 96);
    EXPECT_EQ(header->sectionSize(0), 0);
    EXPECT_EQ(header->sectionSize(1), 80);
    EXPECT_EQ(header->sectionSize(3), 33);
    EXPECT_EQ(header->sectionSize(6), 150);
}

// The caller's flag word remembers that the items were added, so the test passes its own word and
// reads the bit back. An empty callback means there is no style-sheet tool, and its item is then
// left out.
TEST(DockRules, TheValidateButtonGetsItsFixedItemsOnce)
{
    QObject owner;
    KyActionRegistry actions(&owner);
    std::u16string error;
    ASSERT_TRUE(actions.add({{u"validateCurrentItem", u"Validate &Current Document", "F6", [] {}},
                             {u"ToolsValidateAll", u"Validate &All Open Documents", "", [] {}},
                             {u"validateWithBatchItem", u"Validate with Batch &Wizard", "Shift+F2", [] {}},
                             {u"validateAllWithBatchItem", u"Validate All with Batch Wi&zard", "", [] {}}},
                            &error));
    auto texts = [](const QMenu& menu) {
        std::vector<std::string> out;
        for (QAction* action : menu.actions())
            out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return out;
    };
    QMenu modes(QStringLiteral("Set Default &Validation Mode"));
    QMenu menu;
    uint32_t flags = 0;
    D::addValidateItems(&menu, actions, flags, &modes, {});
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"-", "Validate &Current Document", "Validate &All Open Documents",
                                                     "Validate with Batch &Wizard", "Validate All with Batch Wi&zard",
                                                     "-", "Set Default &Validation Mode"}))
        << "no style-sheet item and no separator for it";
    // The action was registered above with an empty shortcut, so Alt+F6 is not part of its
    // registration. The status tip likewise ends with the shortcut's text.
    EXPECT_EQ(actions.find(u"ToolsValidateAll")->shortcut(), QKeySequence(QStringLiteral("Alt+F6")));
    EXPECT_EQ(actions.find(u"validateCurrentItem")->statusTip().toStdString(),
              "Validate (check syntax) current document. (F6)");
    EXPECT_NE(flags & KyFormParts::FormFlagValidateItemsBuilt, 0u);
    // The bit set by the first call makes the second one throw. ADD_FAILURE is reached only when
    // nothing was thrown.
    try {
        D::addValidateItems(&menu, actions, flags, &modes, {});
        ADD_FAILURE() << "a second call must throw";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), u"items already added");
    }

    QMenu withStyle;
    // A fresh flag word lets the same registered actions go into a second menu, since the guard
    // lies in the word and not in the registry. With a callback given there are nine entries
    // instead of seven: the style-sheet item and one more separator.
    uint32_t fresh = 0;
    int styled = 0;
    D::addValidateItems(&withStyle, actions, fresh, &modes, [&styled] { ++styled; });
    const std::vector<std::string> items = texts(withStyle);
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[5], "-");
    EXPECT_EQ(items[6], "Validate Style Sheet with TopStyle");
    withStyle.actions()[6]->trigger();
    EXPECT_EQ(styled, 1);
}

// Fixture for tests on a real main window. Each test changes the settings bits through ui() and
// then calls updateView or updateView2, which carries them over to the widgets.
class Docks : public mwtest::MainWindowTest {
protected:
    // Tall enough that the editors' and results window's smallest sizes leave the rules room.
    void makeWindow(int height = 800)
    {
        showForm(1000, height);
        // A fatal failure inside showForm only leaves showForm itself, so it has to be checked
        // here before the window is used.
        if (HasFatalFailure()) return;
        program->runtime.startupComplete = 1;
    }
    interfaceclass& ui() { return *program->interfaceRecord; }
};

TEST_F(Docks, TheShellsStayBesideTheEditorsAndTheBrowserGoesAnywhere)
{
    makeWindow();
    for (QDockWidget* shell : {form->Shell1DockablePanelSPX, form->Shell2DockablePanelSPX}) {
        EXPECT_FALSE(shell->isAreaAllowed(Qt::TopDockWidgetArea));
        EXPECT_FALSE(shell->isAreaAllowed(Qt::BottomDockWidgetArea));
        EXPECT_TRUE(shell->isAreaAllowed(Qt::LeftDockWidgetArea));
    }
    EXPECT_EQ(form->WebBrowserPanelSPX->allowedAreas(), Qt::AllDockWidgetAreas);
}

// The window is 1400 high so that smallest sizes do not eat into the half. The docking area is
// read after the events have run, since the layout settles only then, and the comparison allows 12
// pixels of difference.
TEST_F(Docks, ADockedBrowserTakesHalfTheHeight)
{
    makeWindow(1400);
    QDockWidget* browser = form->WebBrowserPanelSPX;
    browser->show();
    form->addDockWidget(Qt::TopDockWidgetArea, browser);
    QCoreApplication::processEvents();
    const int area = form->layout().docks().dockingArea().height();
    EXPECT_NEAR(browser->height(), area / 2, 12) << "of " << area;
}

TEST_F(Docks, TheResultsSplitterKeepsTheResultsWindowWithinItsLimits)
{
    makeWindow(1400);
    ui().flags40 |= interfaceclass::Flags40ResultsWindow;
    form->updateView(0);
    QCoreApplication::processEvents();
    QSplitter* splitter = form->EditorResultsSplitter;
    const int whole = splitter->sizes()[0] + splitter->sizes()[1];
    const int area = form->centralWidget()->height();

    splitter->setSizes({whole - 150, 150});
    // QSplitter sends splitterMoved for a drag but not for setSizes, so the test sends it by hand
    // to run the handler that applies the limits. The stored position is the height of the results
    // panel, here 200, not the distance from the top.
    Q_EMIT splitter->splitterMoved(whole - 150, 1);
    EXPECT_EQ(form->ResultsPanel->height(), 200);
    EXPECT_EQ(ui().horzSplit1Position, 200);

    splitter->setSizes({10, whole - 10});
    Q_EMIT splitter->splitterMoved(10, 1);
    // The upper limit is 85 percent of the central widget's height, cut to a whole number. The
    // stored value must match it exactly, while the panel itself may end up one pixel smaller.
    EXPECT_EQ(ui().horzSplit1Position, static_cast<int>(0.85 * area));
    EXPECT_LE(form->ResultsPanel->height(), static_cast<int>(0.85 * area));
    EXPECT_GE(form->ResultsPanel->height(), static_cast<int>(0.85 * area) - 1);
}

// The lock depends on the stage 5 bit in formFlags, not on startupComplete, which makeWindow has
// already set to 1. With the bit set, View2AllowDrag still frees the toolbars for that update, and
// without the setting they are movable anyway.
TEST_F(Docks, TheToolbarLockHoldsOnlyAfterStage5)
{
    makeWindow();
    ui().flags4 |= interfaceclass::Flags4ToolbarsLocked;
    form->formFlags &= ~KyFormParts::FormFlagStage5Passed;
    form->updateView2(KyViewLayout::View2ToolbarLock);
    EXPECT_TRUE(form->MainToolbarSPX->isMovable()) << "start-up still arranges the toolbars";
    form->formFlags |= KyFormParts::FormFlagStage5Passed;
    form->updateView2(KyViewLayout::View2ToolbarLock);
    EXPECT_FALSE(form->MainToolbarSPX->isMovable());
    EXPECT_FALSE(form->FileToolbarSPX->isMovable());
    form->updateView2(KyViewLayout::View2ToolbarLock | KyViewLayout::View2AllowDrag);
    EXPECT_TRUE(form->MainToolbarSPX->isMovable());
    ui().flags4 &= ~interfaceclass::Flags4ToolbarsLocked;
    form->updateView2(KyViewLayout::View2ToolbarLock);
    EXPECT_TRUE(form->MainToolbarSPX->isMovable());
}

TEST_F(Docks, AToolbarMovedDuringStartUpIsNotMarkedMoved)
{
    makeWindow();
    // The time is read once and startupTick is placed relative to it, so no waiting is needed. A
    // move right at the start tick is not marked, and one 4000 milliseconds after it is.
    const int64_t now = KyClockService::current().milliseconds();
    form->startupTick = now;
    form->formFlags &= ~KyFormParts::FormFlagToolbarMoved;
    Q_EMIT form->MainToolbarSPX->topLevelChanged(true);
    EXPECT_EQ(form->formFlags & KyFormParts::FormFlagToolbarMoved, 0u);
    form->startupTick = now - 4000;
    Q_EMIT form->MainToolbarSPX->topLevelChanged(false);
    EXPECT_NE(form->formFlags & KyFormParts::FormFlagToolbarMoved, 0u);
}

TEST_F(Docks, ADockClosedByTheUserClearsItsBit)
{
    makeWindow();
    ui().flags3 |= interfaceclass::Flags3OpenDocumentsWindow;
    form->updateView(0);
    // The dock must really be on show first, as closing a hidden one would prove nothing about the
    // bit.
    ASSERT_FALSE(form->OpenDockablePanelSPX->isHidden());
    form->OpenDockablePanelSPX->close();
    EXPECT_EQ(ui().flags3 & interfaceclass::Flags3OpenDocumentsWindow, 0u);
    EXPECT_TRUE(form->OpenDockablePanelSPX->isHidden());
    // The layout's own changes are no user's.
    ui().flags3 |= interfaceclass::Flags3OpenDocumentsWindow;
    form->updateView(0);
    EXPECT_NE(ui().flags3 & interfaceclass::Flags3OpenDocumentsWindow, 0u);
    EXPECT_FALSE(form->OpenDockablePanelSPX->isHidden());
}

TEST_F(Docks, TheTabRowFollowsTheSheetAndWhereTheBrowserIs)
{
    makeWindow();
    QDockWidget* browser = form->WebBrowserPanelSPX;
    // Choosing the sheet on the page control must do two things: move the tab row along and
    // reparent the browser dock onto the sheet.
    form->MainPageControl->setCurrentIndex(2);
    EXPECT_EQ(form->MainTabControl->currentIndex(), 2) << "the browser sheet";
    // The sheet shows the browser window, and the layout keeps it there.
    EXPECT_EQ(browser->parentWidget(), form->MainPageControl->widget(2));
    form->updateView2(KyViewLayout::View2Browser);
    EXPECT_EQ(form->MainTabControl->currentIndex(), 2);
    // Without the browser window on it the sheet has nothing to show: the editors come back.
    ui().flags40 &= ~interfaceclass::Flags40WebBrowser;
    browser->hide();
    form->updateView2(KyViewLayout::View2Browser);
    EXPECT_EQ(form->MainPageControl->currentIndex(), 0);
    EXPECT_EQ(form->MainTabControl->currentIndex(), 0);
    // Leaving the sheet must also hand the window back to the main window's dock layout, otherwise
    // it would remain a child of a page that no longer shows it.
    EXPECT_NE(form->dockWidgetArea(browser), Qt::NoDockWidgetArea) << "back among the docks";

    // Shown beside the editors: the tab row says so without moving the window again.
    form->addDockWidget(Qt::RightDockWidgetArea, browser);
    browser->show();
    ui().flags40 |= interfaceclass::Flags40WebBrowser;
    // The queue is emptied first, so a command found after the update can only come from the
    // update itself.
    program->runtime.clearCommands();
    form->updateView2(KyViewLayout::View2Browser);
    EXPECT_EQ(form->MainTabControl->currentIndex(), 3);
    EXPECT_TRUE(program->runtime.queuedCommands().empty());
    // Hidden, it asks for no split view.
    form->MainTabControl->setCurrentIndex(0);
    // Only the window is hidden here, and its settings bit stays set. The tab row must therefore
    // go by what is visible, not by the bit alone.
    browser->hide();
    form->updateView2(KyViewLayout::View2Browser);
    EXPECT_EQ(form->MainTabControl->currentIndex(), 0);
}

}  // namespace

QM_GUI_TEST_MAIN()
